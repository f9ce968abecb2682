#pragma once
// What the OBJ reader, the MTL reader and the OBJ writer share: the lines and words of a text file read
// in blocks, numbers, the one exception a fault of the file raises, and the MTL reader's entry.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "modelio/ModelFileSupport.h"
#include "platform/Errors.h"
#include "scene/OpglMaterialManage.h"

namespace objtext {

using std::string_view;

// Every fault of the file ends the read through this one exception; its message says what is wrong in
// words that follow "not Opened: ".
struct EObjCorrupt : EStreamError {
  explicit EObjCorrupt(const std::string& aWhat) : EStreamError(aWhat) {}
};

// Only blanks and tabs lead and separate words. Any other byte, a control byte too, belongs to its word,
// so a stray one makes the word what it is: "-2\v.5" is no number, not -2.
inline bool IsBlank(char c) {
  constexpr uint64_t kBlanks = (uint64_t{1} << ' ') | (uint64_t{1} << '\t');
  const auto u = static_cast<unsigned char>(c);
  return u <= ' ' && ((uint64_t{1} << u) & kBlanks) != 0;
}

inline bool AboveBlank(char c) { return static_cast<unsigned char>(c) > ' '; }

// A byte below the blank other than the tab, or DEL: no keyword holds one and no editor types one.
inline bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u < ' ' && c != '\t') || u == 0x7F;
}

// The keyword of a line's first word: the word up to its first control byte, control bytes before it
// passed over. aGlued is set when a control byte stands before or right after it: the line is one of
// that keyword, damaged. Read as a word of its own it would be an unknown statement, passed over in
// silence, and every later point would take the number of the one after it.
inline string_view KeywordOf(string_view aWord, bool& aGlued) {
  std::size_t b = 0;
  while (b < aWord.size() && IsControl(aWord[b])) ++b;
  std::size_t e = b;
  while (e < aWord.size() && !IsControl(aWord[e])) ++e;
  aGlued = b > 0 || e < aWord.size();
  return aWord.substr(b, e - b);
}

// The unread rest of one line.
struct TCursor {
  const char* P = nullptr;
  const char* E = nullptr;

  void SkipBlanks() {
    while (P < E && IsBlank(*P)) ++P;
  }
  // The next word; empty at the end of the line.
  string_view Word() {
    SkipBlanks();
    const char* b = P;
    for (;;) {
      // Most bytes lie above the blank: one comparison passes them.
      while (P < E && AboveBlank(*P)) ++P;
      if (P == E || IsBlank(*P)) break;
      ++P;
    }
    return {b, static_cast<std::size_t>(P - b)};
  }
  // The next word of a list of numbers; empty at the end of the line and where a comment ('#') starts.
  string_view Value() {
    const string_view w = Word();
    if (w.empty() || w[0] != '#') return w;
    P = E;
    return {};
  }
  // Everything left, without blanks at either end (names may hold blanks).
  string_view Rest() {
    SkipBlanks();
    const char* e = E;
    while (e > P && IsBlank(e[-1])) --e;
    return {P, static_cast<std::size_t>(e - P)};
  }
};

// The lines of a file, each ended by LF, CRLF or a lone CR (files of old Mac tools), so that a text reads
// the same whichever system wrote it. The file is read in blocks into one buffer that is used again and
// again (a longer line widens it): a buffer for the whole file would cost a fresh, cleared page of
// memory for every page of the file, which for a large file takes as long as half the parse. A text in
// UTF-16 or UTF-32 is decoded block by block, and any text is checked for NUL characters and byte-order
// marks inside it.
class TFileLines {
 public:
  // False when the file is not a regular file (a pipe would block) or cannot be opened; OpenFault()
  // then says why.
  bool Open(const std::string& aPath) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(aPath, ec);
    if (!std::filesystem::is_regular_file(status)) {
      FOpenFault = std::filesystem::is_directory(status) ? "it is a folder"
                   : std::filesystem::exists(status)     ? "it is not a regular file"
                                                         : "it is not there";
      return false;
    }
    errno = 0;
    FIn.open(aPath, std::ios::binary);
    const int err = errno;
    FSize = static_cast<std::size_t>(std::filesystem::file_size(aPath, ec));
    if (ec) FSize = 0;
    if (!FIn.is_open()) {
      FOpenFault = err == EACCES ? "its permissions do not let it be read"
                   : err != 0    ? std::string("it cannot be opened (") + std::strerror(err) + ")"
                                 : "it cannot be opened";
      return false;
    }
    char head[kEncodingHeadBytes];
    FIn.read(head, sizeof head);
    std::size_t mark = 0;
    const TTextEncoding encoding = TextEncodingOf(std::string_view(head, static_cast<std::size_t>(FIn.gcount())), mark);
    FIn.clear();
    FIn.seekg(static_cast<std::streamoff>(mark));
    FRead = mark;
    FDecoder = std::make_unique<TTextDecoder>(encoding, mark);
    return true;
  }
  const std::string& OpenFault() const { return FOpenFault; }
  // Called after every block read with the bytes read so far and the file's size.
  std::function<void(std::size_t aDone, std::size_t aSize)> OnBlock;
  // The next line, without its line end; false after the last one. A read error raises EObjCorrupt.
  bool Next(TCursor& aLine) {
    for (;;) {
      if (FPos < FEnd) {
        // Each is found once for all the lines before it: a file of one kind of line end would
        // otherwise be searched to the block's end for the other once a line.
        if (FLf == nullptr || FLf < FPos) FLf = Find('\n');
        if (FCr == nullptr || FCr < FPos) FCr = Find('\r');
        const char* end = std::min(FLf, FCr);
        if (end < FEnd) {
          const char* next = end + 1;
          if (*end == '\r') {
            // The LF of a CRLF may start the next block.
            if (next == FEnd && !FEof) {
              Refill();
              continue;
            }
            if (next < FEnd && *next == '\n') ++next;
          }
          aLine.P = FPos;
          aLine.E = end;
          FPos = next;
          return true;
        }
        if (FEof) {
          aLine.P = FPos;
          aLine.E = FEnd;
          FPos = FEnd;
          return true;
        }
      } else if (FEof) {
        return false;
      }
      Refill();
    }
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{4} << 20;

  // The first aByte from FPos on, or FEnd.
  const char* Find(char aByte) const {
    const void* at = std::memchr(FPos, aByte, static_cast<std::size_t>(FEnd - FPos));
    return at != nullptr ? static_cast<const char*>(at) : FEnd;
  }

  // Moves the unfinished line to the front (widening the buffer when it fills it) and reads behind it.
  void Refill() {
    FLf = FCr = nullptr;
    const std::size_t keep = static_cast<std::size_t>(FEnd - FPos);
    if (FBuffer.empty()) {
      // A small file gets a small buffer: clearing 4 MB would cost more than reading it.
      FBuffer.resize(std::min(kBlock, std::max<std::size_t>(FSize + 1, 4096)));
    } else if (keep > FBuffer.size() / 2) {
      std::vector<char> wider(FBuffer.size() * 2);
      std::memcpy(wider.data(), FPos, keep);
      FBuffer.swap(wider);
      FPos = FBuffer.data();
    }
    if (keep > 0) std::memmove(FBuffer.data(), FPos, keep);
    const std::size_t room = FBuffer.size() - keep;
    std::size_t got = 0;
    if (FDecoder->Wide()) {
      got = ReadDecoded(FBuffer.data() + keep, room);
    } else {
      got = ReadRaw(FBuffer.data() + keep, room);
      // Plain text is checked where it lies, without a copy.
      if (!FDecoder->Check(std::string_view(FBuffer.data() + keep, got), got < room))
        throw EObjCorrupt(FDecoder->Fault());
    }
    FEof = got < room;
    FPos = FBuffer.data();
    FEnd = FPos + keep + got;
    if (OnBlock) OnBlock(FRead, FSize);
  }

  // Up to aRoom bytes of the file at aTo; fewer only at its end.
  std::size_t ReadRaw(char* aTo, std::size_t aRoom) {
    FIn.read(aTo, static_cast<std::streamsize>(aRoom));
    const std::size_t got = static_cast<std::size_t>(FIn.gcount());
    if (FIn.bad()) throw EObjCorrupt("it could not be read to its end");
    FRead += got;
    return got;
  }

  // Up to aRoom bytes of the decoded text at aTo; fewer only at its end.
  std::size_t ReadDecoded(char* aTo, std::size_t aRoom) {
    while (FDecoded.size() - FHanded < aRoom && !FRawEof) {
      std::vector<char>& raw = FRaw;
      raw.resize(std::min(kBlock, std::max<std::size_t>(aRoom, 4096)));
      const std::size_t got = ReadRaw(raw.data(), raw.size());
      FRawEof = got < raw.size();
      FDecoded.erase(0, FHanded);
      FHanded = 0;
      if (!FDecoder->Decode(std::string_view(raw.data(), got), FDecoded, FRawEof)) throw EObjCorrupt(FDecoder->Fault());
    }
    const std::size_t n = std::min(aRoom, FDecoded.size() - FHanded);
    std::memcpy(aTo, FDecoded.data() + FHanded, n);
    FHanded += n;
    return n;
  }

  std::ifstream FIn;
  std::unique_ptr<TTextDecoder> FDecoder;  // decodes UTF-16 and UTF-32, checks the rest
  std::vector<char> FRaw;                  // a block of the file before decoding
  std::string FDecoded;                    // decoded text, handed out from FHanded on
  std::size_t FHanded = 0;
  bool FRawEof = false;
  std::vector<char> FBuffer;
  const char* FPos = nullptr;
  const char* FEnd = nullptr;
  const char* FLf = nullptr;  // the next LF from some earlier FPos on, or FEnd; nullptr: not looked for
  const char* FCr = nullptr;  // the same for CR
  bool FEof = false;
  std::size_t FSize = 0, FRead = 0;
  std::string FOpenFault;
};

inline bool SameWord(string_view aWord, const char* aLower) {
  const std::size_t n = std::strlen(aLower);
  if (aWord.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = aWord[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != aLower[i]) return false;
  }
  return true;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

enum class TNumber : uint8_t { kRead, kNotANumber, kTooLarge };

// A decimal number (optional sign, digits with '.', optional exponent) over the whole word, as
// TryModelFloat reads it; aValue is set only when read. A number beyond float's range is kTooLarge.
inline TNumber ReadNumber(string_view w, float& aValue) {
  const char* b = w.data();
  const char* e = b + w.size();
  if (b < e && *b == '+') ++b;
  const char* s = b < e && *b == '-' ? b + 1 : b;
  // Names such as inf or nan are not numbers here, nor is "+-1".
  if (s == e || !(IsDigit(*s) || *s == '.') || (s > b && b > w.data())) return TNumber::kNotANumber;
  if (ReadPlainDecimal(w.data(), e, aValue) || TryModelFloat(w, aValue)) return TNumber::kRead;
  // A whole decimal number that did not read lies beyond float's range.
  double v = 0;
  const auto [ptr, ec] = std::from_chars(b, e, v, std::chars_format::general);
  return ptr == e && (ec == std::errc() || ec == std::errc::result_out_of_range) ? TNumber::kTooLarge
                                                                                 : TNumber::kNotANumber;
}

// A number of an MTL line: one beyond float's range only leaves that line unread.
inline bool ParseNumber(string_view w, float& aValue) { return ReadNumber(w, aValue) == TNumber::kRead; }

// A texture picture a material is to get: loaded once the whole model file was read.
struct TPendingTexture {
  std::size_t Material;
  std::string Path;
};

constexpr std::size_t kMaxMaterials = 65536;

// What an MTL file could not give: lines that could not be read (a colour or number that is none, a
// keyword with a control byte glued to it), each skipped; "map_Kd" pictures not found, each leaving its
// material's plain colour.
struct TMtlLosses {
  uint64_t Lines = 0;
  uint64_t FirstLine = 0;
  uint64_t MissingPictures = 0;
  uint64_t FirstMissingLine = 0;
  std::string FirstMissing;  // as the file names it
};

// Reads every material of an MTL file into aMaterials. Pictures go to aPending when given, else they
// are loaded here; what the file could not give is counted in aLosses when given, also when the read
// fails part way. False when a line could not be read. Raises EObjCorrupt saying why when the file
// cannot be opened (nothing appended) or read to its end (the materials read whole before the fault
// stay, with their pictures), and when the file would bring the list beyond 65536 materials.
bool ReadMtlFile(const std::string& aPath, TGLMaterials& aMaterials, std::vector<TPendingTexture>* aPending,
                 TMtlLosses* aLosses = nullptr);

// The absolute, normalised form of a path, or "" when there is none.
std::string AbsolutePath(const std::string& aFileName);

}  // namespace objtext
