// Tests: tests/modelio/OpglModelSave*Test.cpp tests/modelio/OpglModelLoadEncodingTest.cpp
// tests/modelio/OpglModelNonFiniteTest.cpp
#include "modelio/ModelFileSupport.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "modelio/ModelTextScan.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/Parallel.h"
#include "platform/Picture.h"
#include "platform/SysUtils.h"
#include "scene/OpglTextureManage.h"
#include "utility/StringManage.h"

namespace {

// The text of a number without a leading '+', or false for one that is no decimal number's: empty,
// "+-", or holding letters other than an exponent's (inf, nan, hexadecimal).
bool NumberText(std::string_view& s) {
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s[0] == '-') return false;
  }
  if (s.empty()) return false;
  for (char c : s)
    if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && c != 'e' && c != 'E') return false;
  return true;
}

// Whether a decimal number's text that from_chars found out of range names a value too small rather
// than too large: the power of ten of its first significant digit, plus its exponent, is negative.
bool TooSmall(std::string_view s) {
  int64_t power = 0;  // of the first significant digit, before the exponent
  bool seen = false, point = false;
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    if (s[i] == '.') {
      point = true;
    } else if (!seen && s[i] == '0') {
      if (point) --power;
    } else if (!seen) {
      seen = true;
      if (point) --power;
    } else if (!point) {
      ++power;
    }
  }
  if (!seen) return true;  // all zeros: from_chars would not have said so, but zero is small
  int64_t exponent = 0;
  if (i < s.size()) {
    ++i;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    // Saturates: any exponent past a few thousand decides alone.
    for (; i < s.size(); ++i) exponent = std::min<int64_t>(exponent * 10 + (s[i] - '0'), 1000000);
    if (negative) exponent = -exponent;
  }
  return power + exponent < 0;
}

template <class TFloat>
bool TryDecimal(std::string_view s, TFloat& aValue) {
  if (!NumberText(s)) return false;
  TFloat v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ptr != s.data() + s.size()) return false;
  if (ec == std::errc::result_out_of_range) {
    if (!TooSmall(s)) return false;
    aValue = s[0] == '-' ? -TFloat(0) : TFloat(0);
    return true;
  }
  if (ec != std::errc()) return false;
  aValue = v;
  return true;
}

}  // namespace

void DivideTrimmed(const std::string& divStr, const std::string& s, std::vector<std::string>& aPieces) {
  if (divStr == " ") return textscan::SplitWords(s, aPieces);
  // Another divider parts the text the scanner trims, of the same blanks and tabs.
  const std::string t(textscan::TCursor(s).Rest());
  aPieces.clear();
  if (!t.empty()) StringManager->DivideString(divStr, t, aPieces);
}

bool TryModelNumber(std::string_view s, double& aValue) {
  double v = 0;
  // The range is the float's the reader rounds to, not the double's.
  if (!TryDecimal(s, v) || !std::isfinite(static_cast<float>(v))) return false;
  aValue = v;
  return true;
}

bool TryModelFloat(std::string_view s, float& aValue) {
  return ReadPlainDecimal(s.data(), s.data() + s.size(), aValue) || TryDecimal(s, aValue);
}

TModelValue TryModelValue(std::string_view s, float& aValue) {
  if (TryModelFloat(s, aValue)) return TModelValue::kNumber;
  if (s.find_first_of("eE") == std::string_view::npos) return TModelValue::kNoNumber;
  aValue = 1.0f;
  return TModelValue::kOneForE;
}

// ---- text model files ----

namespace {

bool IsAsciiText(unsigned char c) { return (c >= ' ' && c < 0x7F) || c == '\t' || c == '\n' || c == '\r'; }

// Whether aHead's first units of two bytes are printable ASCII with the NUL byte first (big-endian) or
// second (little-endian).
bool LooksUtf16(std::string_view aHead, bool aBigEndian) {
  const std::size_t n = std::min(aHead.size(), kEncodingHeadBytes) & ~std::size_t{1};
  if (n < 4) return false;
  for (std::size_t i = 0; i < n; i += 2) {
    const unsigned char high = static_cast<unsigned char>(aHead[aBigEndian ? i : i + 1]);
    const unsigned char low = static_cast<unsigned char>(aHead[aBigEndian ? i + 1 : i]);
    if (high != 0 || low == 0 || !IsAsciiText(low)) return false;
  }
  return true;
}

}  // namespace

TTextEncoding TextEncodingAt(std::istream& aIn, std::size_t& aMarkBytes) {
  char head[kEncodingHeadBytes];
  aIn.read(head, sizeof head);
  aMarkBytes = 0;
  const TTextEncoding encoding =
      TextEncodingOf(std::string_view(head, static_cast<std::size_t>(aIn.gcount())), aMarkBytes);
  aIn.clear();
  aIn.seekg(static_cast<std::streamoff>(aMarkBytes));
  return encoding;
}

TTextEncoding TextEncodingOf(std::string_view aHead, std::size_t& aMarkBytes) {
  static constexpr struct {
    std::string_view Mark;
    TTextEncoding Encoding;
  } kMarks[] = {// UTF-32's little-endian mark starts with UTF-16's: it is looked for first.
                {std::string_view("\xFF\xFE\0\0", 4), TTextEncoding::kUtf32LE},
                {std::string_view("\0\0\xFE\xFF", 4), TTextEncoding::kUtf32BE},
                {"\xEF\xBB\xBF", TTextEncoding::kUtf8},
                {"\xFF\xFE", TTextEncoding::kUtf16LE},
                {"\xFE\xFF", TTextEncoding::kUtf16BE}};
  for (const auto& m : kMarks)
    if (aHead.starts_with(m.Mark)) {
      aMarkBytes = m.Mark.size();
      return m.Encoding;
    }
  aMarkBytes = 0;
  if (LooksUtf16(aHead, false)) return TTextEncoding::kUtf16LE;
  if (LooksUtf16(aHead, true)) return TTextEncoding::kUtf16BE;
  return TTextEncoding::kPlain;
}

namespace {

bool IsWide(TTextEncoding e) { return e != TTextEncoding::kPlain && e != TTextEncoding::kUtf8; }

const char* EncodingName(TTextEncoding e) {
  switch (e) {
    case TTextEncoding::kUtf16LE: return "UTF-16LE";
    case TTextEncoding::kUtf16BE: return "UTF-16BE";
    case TTextEncoding::kUtf32LE: return "UTF-32LE";
    case TTextEncoding::kUtf32BE: return "UTF-32BE";
    default: return "UTF-8";
  }
}

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The first code unit of aIn, which starts at a character, that is NUL (0) or a byte-order mark
// (U+FEFF): its byte offset in aIn, or npos; aNul tells which. No unit of a surrogate pair is either.
std::size_t FirstForbiddenUnit(std::string_view aIn, TTextEncoding e, bool& aNul) {
  const bool four = e == TTextEncoding::kUtf32LE || e == TTextEncoding::kUtf32BE;
  const bool big = e == TTextEncoding::kUtf16BE || e == TTextEncoding::kUtf32BE;
  const std::size_t unit = four ? 4 : 2;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(aIn.data());
  for (std::size_t i = 0; i + unit <= aIn.size(); i += unit) {
    uint32_t v = 0;
    for (std::size_t k = 0; k < unit; ++k) v |= uint32_t{p[i + k]} << (8 * (big ? unit - 1 - k : k));
    if (v == 0 || v == 0xFEFF) {
      aNul = v == 0;
      return i;
    }
  }
  return std::string_view::npos;
}

std::string InnerFault(bool aNul, uint64_t aOffset) {
  return aNul ? "it holds a NUL character at offset " + std::to_string(aOffset) + ", which no text model holds"
              : "it holds a byte-order mark inside its text, at offset " + std::to_string(aOffset) +
                    " (two files joined?)";
}

}  // namespace

struct TTextDecoder::TState {
  iconv_t Converter = kNoConverter;
};

TTextDecoder::TTextDecoder(TTextEncoding aEncoding, std::size_t aMarkBytes)
    : FEncoding(aEncoding), FMarked(aMarkBytes > 0), FState(std::make_unique<TState>()), FOffset(aMarkBytes) {
  if (!IsWide(aEncoding)) return;
  FState->Converter = iconv_open("UTF-8", EncodingName(aEncoding));
  if (FState->Converter == kNoConverter)
    FFault = std::string("it is ") + EncodingName(aEncoding) + " text, which this system cannot convert";
}

TTextDecoder::~TTextDecoder() {
  if (FState->Converter != kNoConverter) iconv_close(FState->Converter);
}

bool TTextDecoder::Wide() const { return IsWide(FEncoding); }

bool TTextDecoder::Fail(std::string aFault, uint64_t aAt) {
  FFault = std::move(aFault);
  FFaultAt = aAt;
  return false;
}

bool TTextDecoder::Check(std::string_view aIn, bool aLast) {
  if (!FFault.empty()) return false;
  // A mark begun at the end of the last piece, in FPending, and the bytes that may finish it.
  if (!FPending.empty()) {
    const uint64_t at = FOffset - FPending.size();
    std::size_t i = 0;
    while (FPending.size() + i < kUtf8Mark.size() && i < aIn.size() && aIn[i] == kUtf8Mark[FPending.size() + i]) ++i;
    if (FPending.size() + i == kUtf8Mark.size()) {
      return Fail(InnerFault(false, at), at);
    }
    if (i == aIn.size() && !aLast) {
      FPending.append(aIn);
      FOffset += aIn.size();
      return true;
    }
    FPending.clear();
  }
  const char* const b = aIn.data();
  const std::size_t n = aIn.size();
  const void* nul = n == 0 ? nullptr : std::memchr(b, '\0', n);
  const std::size_t end = nul == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(nul) - b);
  for (std::size_t i = 0; i < end;) {
    const void* ef = std::memchr(b + i, kUtf8Mark[0], end - i);
    if (ef == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const char*>(ef) - b);
    const std::string_view rest = aIn.substr(i, kUtf8Mark.size());
    if (rest == kUtf8Mark) {
      return Fail(InnerFault(false, FOffset + i), FOffset + i);
    }
    // The piece ends inside what may be a mark: the next piece tells.
    if (nul == nullptr && i + rest.size() == n && kUtf8Mark.starts_with(rest) && !aLast) FPending.assign(rest);
    ++i;
  }
  if (nul != nullptr) {
    return Fail(InnerFault(true, FOffset + end), FOffset + end);
  }
  FOffset += n;
  return true;
}

bool TTextDecoder::Decode(std::string_view aIn, std::string& aOut, bool aLast) {
  if (IsWide(FEncoding)) return DecodeWide(aIn, aOut, aLast);
  if (!Check(aIn, aLast)) return false;
  aOut.append(aIn);
  return true;
}

bool TTextDecoder::DecodeWide(std::string_view aIn, std::string& aOut, bool aLast) {
  if (!FFault.empty()) return false;
  std::string joined;
  if (!FPending.empty()) {
    joined = FPending;
    joined.append(aIn);
    aIn = joined;
  }
  // Only the text before a NUL or a mark is converted: a fault before it is told first.
  bool nul = false;
  const std::size_t forbidden = FirstForbiddenUnit(aIn, FEncoding, nul);
  const std::string_view part = aIn.substr(0, forbidden);
  // Two bytes of UTF-16 make at most three of UTF-8, four bytes of either at most four.
  const std::size_t at = aOut.size();
  aOut.resize(at + part.size() / 2 * 3 + 8);
  char* in = const_cast<char*>(part.data());  // iconv reads its input only
  std::size_t inLeft = part.size();
  char* out = aOut.data() + at;
  std::size_t outLeft = aOut.size() - at;
  const bool failed = iconv(FState->Converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1);
  const int error = errno;
  aOut.resize(static_cast<std::size_t>(out - aOut.data()));
  FOffset += part.size() - inLeft;
  const std::string kind = std::string("it is ") + EncodingName(FEncoding) +
                           (FMarked ? " text by its byte-order mark, but " : " text by its first bytes, but ");
  // EINVAL: the input ends inside a character; before a NUL or a mark, that character is cut there.
  if ((failed && error != EINVAL) || (forbidden != std::string_view::npos && inLeft > 0)) {
    return Fail(
        kind + "the bytes at offset " + std::to_string(FOffset) + " are no " + EncodingName(FEncoding) + " character",
        FOffset);
  }
  if (forbidden != std::string_view::npos) {
    return Fail(InnerFault(nul, FOffset), FOffset);
  }
  FPending.assign(in, inLeft);
  if (aLast && !FPending.empty()) {
    return Fail(kind + "it ends inside a character", FOffset);
  }
  return true;
}

bool TryDecodeModelText(std::string& aText, bool aCut, std::string& aFault) {
  std::size_t mark = 0;
  const TTextEncoding encoding = TextEncodingOf(aText, mark);
  TTextDecoder decoder(encoding, mark);
  if (!IsWide(encoding)) {
    if (!decoder.Check(std::string_view(aText).substr(mark), !aCut)) {
      aFault = decoder.Fault();
      return false;
    }
    aText.erase(0, mark);
    return true;
  }
  std::string utf8;
  if (!decoder.Decode(std::string_view(aText).substr(mark), utf8, !aCut)) {
    aFault = decoder.Fault();
    return false;
  }
  aText.swap(utf8);
  return true;
}

bool DecodeModelText(std::string& aText) {
  std::string fault;
  if (TryDecodeModelText(aText, false, fault)) return true;
  NoteReadFailure(fault);
  return false;
}

// ---- numbers of text model files ----

namespace {

// Whether aText reads back as aValue, as the text readers read it.
bool ReadsBack(std::string_view aText, float aValue) {
  float back = 0;
  return TryModelFloat(aText, back) && back == aValue;
}

}  // namespace

void AppendModelNumber(std::string& aOut, float aValue, int aDecimals, bool aMinusOnZero) {
  char buf[128];
  const auto fixed =
      std::to_chars(buf, buf + sizeof buf, static_cast<double>(aValue), std::chars_format::fixed, aDecimals);
  if (fixed.ec == std::errc()) {
    const char* b = buf;
    const char* const e = fixed.ptr;
    if (!aMinusOnZero && *b == '-' && std::all_of(b + 1, e, [](char c) { return c == '0' || c == '.'; })) ++b;
    if (ReadsBack(std::string_view(b, static_cast<std::size_t>(e - b)), aValue)) {
      aOut.append(b, e);
      return;
    }
  }
  // The shortest text of the float; should reading it through a double round it to another float,
  // the shortest of the double, which reads back exactly.
  const auto shortest = std::to_chars(buf, buf + sizeof buf, aValue);
  if (shortest.ec == std::errc() &&
      ReadsBack(std::string_view(buf, static_cast<std::size_t>(shortest.ptr - buf)), aValue)) {
    aOut.append(buf, shortest.ptr);
    return;
  }
  const auto exact = std::to_chars(buf, buf + sizeof buf, static_cast<double>(aValue));
  aOut.append(buf, exact.ptr);
}

std::string ModelNameOf(const std::string& aFileName) { return ChangeFileExt(ExtractFileName(aFileName), ""); }

TGLMaterial OpaqueGrayMaterial() {
  TGLMaterial m = GrayMaterial;
  m.mtAlpha = 1;
  m.mtTexture = 0;
  m.mtTexture2 = 0;
  return m;
}

std::string AbsolutePath(const std::string& aFileName) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(aFileName, ec);
  return ec ? std::string() : p.lexically_normal().string();
}

std::string CutName(const std::string& s, std::size_t n) {
  if (s.size() <= n) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

std::string TModelFileFinder::Find(std::string aName) {
  std::replace(aName.begin(), aName.end(), '\\', '/');
  if (aName.empty()) return {};
  if (aName[0] == '/') {
    if (const std::string p = InFolder(aName); !p.empty()) return p;
  } else if (const std::string p = InFolder(FFolder + aName); !p.empty()) {
    return p;
  }
  return FindBare(aName);
}

std::string TModelFileFinder::FindBare(std::string aName) {
  std::replace(aName.begin(), aName.end(), '\\', '/');
  const std::string bare = ExtractFileName(aName);
  if (bare.empty() || bare == "." || bare == "..") return {};
  return InFolder(FFolder + bare);
}

std::string TModelFileFinder::InFolder(const std::string& aPath) {
  if (FileExists(aPath)) return aPath;
  const std::filesystem::path wanted(aPath);
  const std::string folder = wanted.parent_path().string();
  auto [listing, isNew] = FListings.try_emplace(folder);
  if (isNew) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec))
        listing->second.try_emplace(LowerCase(it->path().filename().string()), it->path().string());
  }
  const auto found = listing->second.find(LowerCase(wanted.filename().string()));
  return found == listing->second.end() ? std::string() : found->second;
}

// ---- picture names of a save ----

namespace {

// Blanks, control characters and what other systems reserve in file names ('#' starts a comment in
// material files, '~' marks a cut name) are replaced; UTF-8 sequences stay.
bool KeptInName(unsigned char c) { return c > ' ' && c != 0x7F && std::strchr("\\/:*?\"<>|#~", c) == nullptr; }

std::string SafePart(const std::string& aText, char aReplacement, bool aMaterial) {
  std::string s = aText;
  for (char& c : s)
    if (!KeptInName(static_cast<unsigned char>(c)) || (aMaterial && c == '_')) c = aReplacement;
  // A name's first part: a leading '-' reads as an option in material files, a leading '.' hides the file.
  if (!aMaterial && !s.empty() && (s[0] == '-' || s[0] == '.')) s[0] = aReplacement;
  return s;
}

// Four base-36 characters of a 32-bit FNV-1a hash.
std::string Hash4(const std::string& aText) {
  uint32_t h = 2166136261u;
  for (unsigned char c : aText) h = (h ^ c) * 16777619u;
  std::string s(4, '0');
  for (char& c : s) {
    c = "0123456789abcdefghijklmnopqrstuvwxyz"[h % 36];
    h /= 36;
  }
  return s;
}

// The model file's part of its pictures' names: the bare name where it is safe as it stands and the
// extension is in lower case, so the usual names stay as they were; else the safe form, '~' (in no
// safe name) and a hash of the whole name, which differs beyond letter case: the texture list and
// other systems compare picture names without regard to case, and part.Obj and part.oBJ must not meet.
std::string PictureStem(const std::string& aModelFile) {
  const std::string file = ExtractFileName(aModelFile);
  const std::string stem = ModelNameOf(file), ext = ExtractFileExt(file);
  const std::string safe = SafePart(stem, '_', false);
  if (safe == stem && ext == LowerCase(ext)) return stem;
  return safe + "~" + Hash4(file);
}

// A material named after its texture's picture file ("cordo-kitcar.png", as exporters name them) gives
// that name without the picture's extension, which the saved picture's own follows; any other name
// stands ("Material.001").
std::string MaterialPart(const std::string& aMaterial) {
  const std::string ext = LowerCase(ExtractFileExt(aMaterial));
  if (ext.size() < 2) return aMaterial;
  for (const TPicture::TFileFormatInfo& f : TPicture::FileFormats())
    if (f.Extension == ext) return ChangeFileExt(aMaterial, "");
  return aMaterial;
}

}  // namespace

TPictureNamer::TPictureNamer(const std::string& aModelFile, std::string aExt, std::size_t aMaxBase)
    : FStem(PictureStem(aModelFile)), FExt(std::move(aExt)), FMaxBase(aMaxBase) {}

std::string TPictureNamer::NameOf(int32_t aTexture, const std::string& aMaterial, bool& aIsNew) {
  aIsNew = false;
  if (const auto it = FByTexture.find(aTexture); it != FByTexture.end()) return it->second;
  const std::string named = MaterialPart(aMaterial);
  const std::string material = named.empty() ? std::string("Texture") : named;
  const std::string whole = FStem + "_" + SafePart(material, '-', true);
  std::string name = FTaken.TakeFree([&](int n) {
    const std::string base = n == 1 ? whole : whole + "-" + std::to_string(n);
    if (FMaxBase == 0 || base.size() <= FMaxBase) return base + FExt;
    // The hash is of the names as given, so names made alike by the cut stay apart.
    return CutName(base, FMaxBase - 5) + "~" + Hash4(FStem + '\0' + material + '\0' + std::to_string(n)) + FExt;
  });
  FByTexture.emplace(aTexture, name);
  aIsNew = true;
  return name;
}

void SaveTexturePicture(int32_t aTexture, const std::string& aPath, TAtomicFileSet& aFiles) {
  // Reserved first, so that a read-only picture or an unwritable folder is told before any work.
  const std::string temp = aFiles.AddMadeElsewhere(aPath);
  if (OpglTextureManager == nullptr) throw EInOutError("Cannot write the texture picture " + aPath);
  // The picture writer names the file it was given, the temporary one: the user chose the other.
  if (!OpglTextureManager->SaveToFile(aTexture, temp))
    throw EInOutError("Cannot write the texture picture " + aPath + ": " +
                          StringReplace(OpglTextureManager->SaveError(), temp, aPath, rfReplaceAll),
                      OpglTextureManager->SaveFileFailure().Code, OpglTextureManager->SaveFileFailure().Op);
}

// ---- the reason a read failed, and what a read left out ----

namespace {
thread_local std::string gReadFailure;
thread_local TModelSaveFailure gSaveFailure;
thread_local std::string gSaveFailureText;
thread_local std::string gReadWarning;
}  // namespace

void NoteReadFailure(const std::string& aReason) {
  if (gReadFailure.empty()) gReadFailure = aReason;
}

const std::string& ReadFailureNote() { return gReadFailure; }

void ClearReadFailureNote() { gReadFailure.clear(); }

void NoteSaveFailure(const TModelSaveFailure& aFailure) {
  if (gSaveFailure.Fault != TModelSaveFault::None) return;
  gSaveFailure = aFailure;
  gSaveFailureText = ModelSaveFailureText(aFailure);
}

const TModelSaveFailure& SaveFailure() { return gSaveFailure; }

const std::string& SaveFailureNote() { return gSaveFailureText; }

bool RefuseSave(TModelSaveFault aFault, const std::string& aModel, std::initializer_list<int64_t> aValues) {
  TModelSaveFailure f;
  f.Fault = aFault;
  f.Model = aModel;
  size_t i = 0;
  for (const int64_t v : aValues)
    if (i < std::size(f.N)) f.N[i++] = v;
  NoteSaveFailure(f);
  return false;
}

bool RefuseFailedSave() {
  // The first note stands, and the file failure with it.
  if (gSaveFailure.Fault != TModelSaveFault::None) return false;
  TModelSaveFailure f;
  f.Fault = TModelSaveFault::Failed;
  try {
    throw;
  } catch (const std::bad_alloc&) {
    f.Fault = TModelSaveFault::NoMemory;
  } catch (const std::length_error&) {
    f.Fault = TModelSaveFault::NoMemory;
  } catch (const std::exception& e) {
    f.File = FileFailureOf(e);
    f.Text = ErrorReason(e);
  } catch (...) {
    f.Text = CurrentErrorReason();
  }
  NoteSaveFailure(f);
  return false;
}

const TFileFailure& SaveFileFailureNote() { return gSaveFailure.File; }

namespace {

bool Finite(const T3dPoint& p) { return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z); }
bool Finite(const TTextureST& t) { return std::isfinite(t.tS) && std::isfinite(t.tT); }

// The first element of aList that is not finite, or aList.size().
template <class T>
std::size_t FirstNotFinite(const std::vector<T>& aList) {
  for (std::size_t i = 0; i < aList.size(); ++i)
    if (!Finite(aList[i])) return i;
  return aList.size();
}

bool RefuseNotFinite(const T3DModel& m, TModelSaveFault aKind, std::size_t aIndex) {
  return RefuseSave(aKind, m.Name, {static_cast<int64_t>(aIndex) + 1});
}

}  // namespace

bool ModelsWritable(const T3dModels& aModels, const int32_t* aOnly, unsigned aValues) {
  if (aModels.empty()) return RefuseSave(TModelSaveFault::NoModel);
  if (aOnly != nullptr && (*aOnly < 0 || static_cast<std::size_t>(*aOnly) >= aModels.size()))
    return RefuseSave(TModelSaveFault::NoSuchModel, {}, {*aOnly, static_cast<int64_t>(aModels.size())});
  for (std::size_t i = 0; i < aModels.size(); ++i) {
    if (aOnly != nullptr && static_cast<std::size_t>(*aOnly) != i) continue;
    const T3DModel& m = aModels[i];
    // The corners are swept side by side first; only a model with a fault is walked in order, for the
    // first one.
    std::atomic<bool> fault{false};
    ParallelFor(m.Faces.size(), 65536, [&](std::size_t aBegin, std::size_t aEnd, std::size_t) {
      bool bad = false;
      for (std::size_t f = aBegin; f < aEnd && !bad; ++f)
        for (uint32_t v : m.Faces[f].VertexIDs)
          bad = bad || v >= m.Vertices.size() || ((aValues & wvFaceVertices) != 0 && !Finite(m.Vertices[v]));
      if (bad) fault.store(true, std::memory_order_relaxed);
    });
    for (std::size_t f = 0; fault.load() && f < m.Faces.size(); ++f)
      for (uint32_t v : m.Faces[f].VertexIDs) {
        if (v >= m.Vertices.size())
          return RefuseSave(TModelSaveFault::FaceVertexMissing, m.Name,
                            {static_cast<int64_t>(f) + 1, int64_t{v} + 1, static_cast<int64_t>(m.Vertices.size())});
        if ((aValues & wvFaceVertices) != 0 && !Finite(m.Vertices[v]))
          return RefuseNotFinite(m, TModelSaveFault::VertexNotFinite, v);
      }
    if ((aValues & wvVertices) != 0)
      if (const std::size_t k = FirstNotFinite(m.Vertices); k < m.Vertices.size())
        return RefuseNotFinite(m, TModelSaveFault::VertexNotFinite, k);
    if ((aValues & wvNormals) != 0)
      if (const std::size_t k = FirstNotFinite(m.Normals); k < m.Normals.size())
        return RefuseNotFinite(m, TModelSaveFault::NormalNotFinite, k);
    if ((aValues & wvTextureCoords) != 0)
      if (const std::size_t k = FirstNotFinite(m.TextureCoords); k < m.TextureCoords.size())
        return RefuseNotFinite(m, TModelSaveFault::TextureCoordNotFinite, k);
  }
  return true;
}

void ClearSaveFailureNote() {
  gSaveFailure = {};
  gSaveFailureText.clear();
}

void NoteReadWarning(const std::string& aWarning) {
  if (aWarning.empty()) return;
  gReadWarning += (gReadWarning.empty() ? "" : "; ") + aWarning;
}

const std::string& ReadWarningNote() { return gReadWarning; }

void ClearReadWarningNote() { gReadWarning.clear(); }

std::string FaceNumberOutOfRange(std::string_view aNumber, uint64_t aCount, const char* aOne, const char* aMany) {
  // A number of hundreds of digits is shown by its head.
  const std::string shown = aNumber.size() <= 24 ? std::string(aNumber) : std::string(aNumber.substr(0, 21)) + "...";
  return std::string("a face names ") + aOne + " " + shown + ", which is out of range (the file has " +
         Counted(aCount, aOne, aMany) + ", numbered from 1)";
}

void NoteReadLoss(uint64_t aCount, const std::string& aOne, const std::string& aMany, uint64_t aFirstLine) {
  if (aCount == 0) return;
  if (aCount == 1)
    NoteReadWarning("1 " + aOne + " (at line " + std::to_string(aFirstLine) + ")");
  else
    NoteReadWarning(std::to_string(aCount) + " " + aMany + " (the first at line " + std::to_string(aFirstLine) + ")");
}

void NoteDamagedPointLoss(uint64_t aFacesLeftOut, const std::string& aUsedKinds, uint64_t aFirstUsedLine,
                          uint64_t aUnusedLines, const std::string& aUnusedKinds, uint64_t aFirstUnusedLine) {
  NoteReadLoss(aFacesLeftOut, "face that uses a damaged " + aUsedKinds + " was left out",
               "faces that use a damaged " + aUsedKinds + " were left out", aFirstUsedLine);
  NoteReadLoss(aUnusedLines, "damaged " + aUnusedKinds + " line that no face uses was passed over",
               "damaged " + aUnusedKinds + " lines that no face uses were passed over", aFirstUnusedLine);
}

void NoteExtraWordLoss(uint64_t aLines, const std::string& aKinds, uint64_t aFirstLine) {
  NoteReadLoss(aLines, aKinds + " line has words beyond its numbers, which were passed over",
               aKinds + " lines have words beyond their numbers, which were passed over", aFirstLine);
}

std::string Counted(uint64_t aCount, const char* aOne, const char* aMany) {
  return std::to_string(aCount) + " " + (aCount == 1 ? aOne : aMany);
}

bool SizeHoldsHeader(const std::string& aPath, uint64_t aHeader, const std::string& aKind, uint64_t& aSize) {
  std::error_code ec;
  aSize = std::filesystem::file_size(aPath, ec);
  if (ec) {
    NoteReadFailure("it cannot be read");
    return false;
  }
  if (aSize < aHeader) {
    NoteReadFailure("it is not " + aKind + ": it has " + std::to_string(aSize) + " bytes, fewer than the " +
                    std::to_string(aHeader) + " bytes of its header alone");
    return false;
  }
  return true;
}

void WriteItemsInOrder(TAtomicFileWriter& aOut, std::size_t aCount, std::size_t aGrain,
                       const std::function<void(std::size_t, std::size_t, std::string&)>& aFormat,
                       TSaveProgress* aProgress) {
  if (aCount == 0) return;
  aGrain = std::max<std::size_t>(aGrain, 1);
  const std::size_t parts = ParallelParts(aCount, aGrain);
  std::vector<std::string> texts(parts);
  for (std::size_t base = 0; base < aCount;) {
    const std::size_t n = std::min(aCount - base, parts * aGrain);
    for (std::string& t : texts) t.clear();
    ParallelFor(n, aGrain, [&](std::size_t aBegin, std::size_t aEnd, std::size_t aPart) {
      aFormat(base + aBegin, base + aEnd, texts[aPart]);
    });
    for (const std::string& t : texts) aOut.Write(t);
    base += n;
    if (aProgress != nullptr) aProgress->Progress.Report(aProgress->Done + base, aProgress->Total);
  }
  if (aProgress != nullptr) aProgress->Done += aCount;
}
