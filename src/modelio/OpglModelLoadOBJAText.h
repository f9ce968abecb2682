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
#include "modelio/ModelTextScan.h"
#include "platform/Errors.h"
#include "scene/OpglMaterialManage.h"

namespace objtext {

using std::string_view;

// Every fault of the file ends the read through this one exception; its message says what is wrong in
// words that follow "not Opened: ".
struct EObjCorrupt : EStreamError {
  explicit EObjCorrupt(const std::string& aWhat) : EStreamError(aWhat) {}
};

using textscan::IsBlank;
using textscan::IsControl;
using textscan::KeywordOf;
using textscan::SameWord;
using textscan::TCursor;

// The lines of a file, each ended by LF, CRLF or a lone CR (files of old Mac tools), so that a text reads
// the same whichever system wrote it. The file is read in blocks into one buffer that is used again and
// again (a longer line widens it): a buffer for the whole file would cost a fresh, cleared page of
// memory for every page of the file, which for a large file takes as long as half the parse. A text in
// UTF-16 or UTF-32 is decoded block by block, and any text is checked for NUL characters and byte-order
// marks inside it: the lines before such a fault are handed out, and the line that holds it raises.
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
    std::size_t mark = 0;
    const TTextEncoding encoding = TextEncodingAt(FIn, mark);
    FRead = mark;
    FDecoder = std::make_unique<TTextDecoder>(encoding, mark);
    return true;
  }
  const std::string& OpenFault() const { return FOpenFault; }
  // Called after every block read with the bytes read so far and the file's size.
  std::function<void(std::size_t aDone, std::size_t aSize)> OnBlock;
  // The next line, without its line end; false after the last one. A line that ends in a backslash
  // (blanks after it allowed) goes on with the next, as the format joins them, the backslash read as a
  // blank; a comment's does not, so that a path in a comment cannot swallow the line after it. A read
  // error, or a fault of the text (at the line that holds it), raises EObjCorrupt.
  bool Next(TCursor& aLine) {
    if (!NextRaw(aLine)) return false;
    FLine = ++FLines;
    if (ContinuedAt(aLine) == nullptr || IsComment(aLine)) [[likely]]
      return true;
    return Join(aLine);
  }
  // The file's number of the first line of the last line handed out, and of the line after it.
  uint64_t Line() const { return FLine; }
  uint64_t NextLine() const { return FLines + 1; }

 private:
  // The backslash that continues aLine, or null.
  static const char* ContinuedAt(const TCursor& aLine) {
    const char* e = aLine.E;
    while (e > aLine.P && IsBlank(e[-1])) --e;
    return e > aLine.P && e[-1] == '\\' ? e - 1 : nullptr;
  }
  static bool IsComment(TCursor aLine) {
    aLine.SkipBlanks();
    return aLine.P < aLine.E && *aLine.P == '#';
  }
  // aLine and the lines that continue it, as one line; a file that ends on a backslash ends the line.
  [[gnu::noinline]] bool Join(TCursor& aLine) {
    FJoined.assign(aLine.P, ContinuedAt(aLine));
    FJoined += ' ';
    TCursor next;
    while (NextRaw(next)) {
      ++FLines;
      const char* at = ContinuedAt(next);
      FJoined.append(next.P, at != nullptr ? at : next.E);
      if (at == nullptr) break;
      FJoined += ' ';
    }
    aLine = TCursor(FJoined.data(), FJoined.data() + FJoined.size());
    return true;
  }

  bool NextRaw(TCursor& aLine) {
    for (;;) {
      if (FPos < FEnd) {
        const char* end = FEnds.EndOf(FPos, FEnd);
        if (end < FEnd) {
          // The LF of a CRLF may start the next block.
          if (*end == '\r' && end + 1 == FEnd && !FEof) {
            Refill();
            continue;
          }
          aLine.P = FPos;
          aLine.E = end;
          FPos = textscan::TLineEnds::After(end, FEnd);
          return true;
        }
        if (FEof) return Last(aLine);
      } else if (FEof) {
        return Last(aLine);
      }
      Refill();
    }
  }

  static constexpr std::size_t kBlock = std::size_t{4} << 20;

  // Next at the end of the text: the line without a line end there, if any, unless a fault of the text
  // stands behind it. Out of line, so that Next stays small enough to be inlined into the loops.
  [[gnu::noinline]] bool Last(TCursor& aLine) {
    if (!FFault.empty()) throw EObjCorrupt(FFault);
    if (FPos == FEnd) return false;
    aLine.P = FPos;
    aLine.E = FEnd;
    FPos = FEnd;
    return true;
  }

  // Moves the unfinished line to the front (widening the buffer when it fills it) and reads behind it.
  void Refill() {
    FEnds.Forget();
    std::size_t keep = static_cast<std::size_t>(FEnd - FPos);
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
    bool textEnds = false;
    if (FDecoder->Wide()) {
      got = ReadDecoded(FBuffer.data() + keep, room);
    } else {
      got = ReadRaw(FBuffer.data() + keep, room);
      // Plain text is checked where it lies, without a copy. Its text ends at a fault, which may lie in
      // the kept line (a mark begun at the end of the last block).
      if (!FDecoder->Check(std::string_view(FBuffer.data() + keep, got), got < room)) {
        FFault = FDecoder->Fault();
        const uint64_t bufferAt = FRead - got - keep;  // the file offset of the buffer's first byte
        got = static_cast<std::size_t>(FDecoder->FaultOffset() - bufferAt);
        keep = 0;
        textEnds = true;
      }
    }
    FEof = got < room || textEnds;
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
      // The text decoded before a fault is sound: it is handed out before the fault is raised.
      if (!FDecoder->Decode(std::string_view(raw.data(), got), FDecoded, FRawEof)) {
        FFault = FDecoder->Fault();
        FRawEof = true;
      }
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
  textscan::TLineEnds FEnds;
  bool FEof = false;
  std::size_t FSize = 0, FRead = 0;
  std::string FOpenFault;
  std::string FFault;              // of the text behind the last line there is: raised when that line is asked for
  uint64_t FLines = 0, FLine = 0;  // the file's lines handed out; the first of the last line handed out
  std::string FJoined;             // a line continued over several of the file's
};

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
  // The pictures not found, each name as the file gives it once, in the order the file first names
  // them; the first is named at FirstMissingLine.
  std::vector<std::string> MissingPictures;
  uint64_t FirstMissingLine = 0;
};

// Reads every material of an MTL file into aMaterials. Pictures go to aPending when given, else they
// are loaded here; what the file could not give is counted in aLosses when given, also when the read
// fails part way. False when a line could not be read. Raises EObjCorrupt saying why when the file
// cannot be opened (nothing appended) or read to its end (the materials read whole before the fault
// stay, with their pictures), and when the file would bring the list beyond 65536 materials.
bool ReadMtlFile(const std::string& aPath, TGLMaterials& aMaterials, std::vector<TPendingTexture>* aPending,
                 TMtlLosses* aLosses = nullptr);

}  // namespace objtext
