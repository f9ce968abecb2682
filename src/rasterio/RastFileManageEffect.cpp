// Image-effect text files, effect-list text files and the bitmap-list header.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

#include "math2d/M2dGVariable.h"
#include "platform/AtomicFile.h"
#include "platform/Bitmap.h"
#include "platform/List.h"
#include "platform/Rounding.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "raster/RastFilt.h"
#include "raster/RastQuery.h"
#include "rasterio/RastFileManage.h"
#include "utility/StringManage.h"

namespace {

// ---- Writing ----

std::string CommentHeader() {
  // KeyOf passes these lines over when the file is read back, since they begin with a slash and
  // not with the letter I.
  return "//Exe Name - " + ExtractFileName(ApplicationFullFileName) +
         "\n//Skelvarin Tech\n//Web - https://www.skelvarin.example/\n"
         "//FB - https://www.skelvarin.example/fb\n//YouTube - https://www.skelvarin.example/video\n";
}

// Every integer kind as its value, Booleans as 0 or 1, floating point rounded (halves to even); empty
// parameters and filter boxes as 0.
int64_t VarAsInteger(const TImageProcessVar& v) {
  return std::visit(
      [](const auto& x) -> int64_t {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, TRasFilterBox>) {
          return 0;
        } else if constexpr (std::is_same_v<T, bool>) {
          return x ? 1 : 0;
        } else if constexpr (std::is_same_v<T, double>) {
          // RoundToInt64 raises ERangeError for a value it cannot hold; writing 0 instead lets the
          // rest of the effect be saved.
          try {
            return RoundToInt64(x);
          } catch (const ERangeError&) {
            return 0;
          }
        } else {
          return int64_t(x);
        }
      },
      v);
}

// ParseProcess reads these fields by index, so both must change together: 0 is the key, 1 the
// name, 2 the mode, 3 the states, 4 the channels, 5 to 10 the parameters, 11 "FB" or the sub-mode,
// and 12 to 20 the weights.
std::string ProcessLine(const TImageProcess& p) {
  std::string s = "ieIP," + p.igName + "," + std::to_string(int(p.igMainMode)) + "," +
                  std::to_string(int(p.igStates.Bits())) + "," + std::to_string(int(p.igRGBChannels.Bits())) + ",";
  // A filter box in igVars[0] still takes up a field, written as 0, so that the fields after it
  // keep their indexes.
  for (const TImageProcessVar& v : p.igVars) s += std::to_string(VarAsInteger(v)) + ",";
  if (p.igMainMode == ipFilterBox) {
    s += "FB,";
    // Without a box in igVars[0] the line ends after "FB", and ParseProcess then falls back on the
    // soften box.
    if (const auto* box = std::get_if<TRasFilterBox>(&p.igVars[0]))
      for (const auto& row : *box)
        for (int16_t wt : row) s += std::to_string(wt) + ",";
  } else {
    s += std::to_string(int(p.igSubMode)) + ",";
  }
  return s + "\n";
}

// The thumbnail beside the text file, and its "ieThumb" line; nothing without a thumbnail picture.
std::string ThumbLine(const TBitmap* aThumb, const std::string& aBmpName) {
  if (RastQueryer->IsEmpty_TBitmap(aThumb)) return "";
  // The picture is saved while the text is still being built, so an exception here leaves the text
  // file unwritten.
  aThumb->SaveToFile(aBmpName);
  return "ieThumb,\"" + aBmpName + "\"\n";
}

// ---- Reading ----

std::vector<std::string_view> Lines(std::string_view aText) {
  // The views point into the caller's text, which must outlive them unchanged. "a\r\nb\n" gives
  // "a" and "b": a final line break adds no empty line.
  std::vector<std::string_view> lines;
  while (!aText.empty()) {
    const size_t n = aText.find('\n');
    std::string_view line = aText.substr(0, n);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (n == std::string_view::npos) break;
    aText.remove_prefix(n + 1);
  }
  return lines;
}

// A whole decimal number within [aLo, aHi], blanks around it allowed.
std::optional<int64_t> Whole(const std::string& aField, int64_t aLo, int64_t aHi) {
  const std::string t = Trim(aField);
  // Twenty characters are enough for any 64-bit value, the longest being -9223372036854775808 with
  // its sign.
  if (t.empty() || t.size() > 20) return std::nullopt;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an older error would
  // otherwise reject a good number. The test of *end turns down "12x" and "1.5".
  errno = 0;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < aLo || v > aHi) return std::nullopt;
  return v;
}

// A parameter read back: a 32-bit integer, or an unsigned one above its range (a 32-bit colour).
std::optional<TImageProcessVar> ParamVar(const std::string& aField) {
  const auto v = Whole(aField, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max());
  if (!v) return std::nullopt;
  // The kind a parameter had when saved is not kept: true comes back as the int32_t 1 and 2.5 as
  // 2, while 4278190080 is above 2147483647 and becomes a uint32_t.
  if (*v > std::numeric_limits<int32_t>::max()) return TImageProcessVar(uint32_t(*v));
  return TImageProcessVar(int32_t(*v));
}

std::string Unquoted(const std::string& s) {
  std::string t = Trim(s);
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  return t;
}

// One "ieIP" line of n fields as an operation; nothing when the line does not hold a valid one.
std::optional<TImageProcess> ParseProcess(const T256Strings& f, int32_t n) {
  // Eleven fields cover indexes 0 to 10, the part that both kinds of line share; what follows the
  // parameters is checked further down.
  if (n < 11) return std::nullopt;
  // The range is tested before the cast below, so igMainMode holds only values under
  // ImageProcessModeCount.
  const auto mode = Whole(f[2], 0, ImageProcessModeCount - 1);
  const auto states = Whole(f[3], std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  const auto channels = Whole(f[4], std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  if (!mode || !states || !channels) return std::nullopt;
  TImageProcess p;
  RastManager->Initial_TImageProcess(p);
  p.igName = f[1];
  p.igMainMode = TImageProcessMode(*mode);
  // Any 32-bit number is accepted but only its low byte is used: 259 gives 3 and -1 gives 255.
  p.igStates = TShapeStates::FromByte(uint8_t(*states & 0xFF));
  p.igRGBChannels = TRGBChannels::FromByte(uint8_t(*channels & 0xFF));
  for (int i = 0; i < 6; ++i) {
    const auto v = ParamVar(f[5 + i]);
    // One bad parameter drops the whole operation, not just that parameter.
    if (!v) return std::nullopt;
    p.igVars[i] = *v;
  }
  if (p.igMainMode == ipFilterBox) {
    TRasFilterBox box;
    RastFilter->AssignFilterBox(box, FilterBoxTable[fmSoften]);
    // The nine weights need indexes 12 to 20, hence 21 fields; a shorter line keeps the soften box
    // assigned above.
    if (n >= 21)
      for (int k = 0; k < 9; ++k) {
        const auto wt = Whole(f[12 + k], -32768, 32767);
        if (!wt) return std::nullopt;
        // Rows come first, in the order ProcessLine writes them: k = 5 takes f[17] into box[1][2].
        box[k / 3][k % 3] = int16_t(*wt);
      }
    // Replaces the placeholder number that the loop above read from field 5.
    p.igVars[0] = std::move(box);
    return p;
  }
  // Field 11 is required only here, as a filter box line may end before it.
  if (n < 12) return std::nullopt;
  const auto sub = Whole(f[11], 0, 255);
  if (!sub) return std::nullopt;
  // Modes with a sub-mode enumeration take only its values; others carry any byte.
  const size_t count = ImageProcessSubModeIdents(p.igMainMode).size();
  // With four sub-modes, 0 to 3 pass and 4 drops the line.
  if (count > 0 && size_t(*sub) >= count) return std::nullopt;
  p.igSubMode = uint8_t(*sub);
  return p;
}

// Loads a thumbnail named by an "ieThumb" field into aEffect's bitmap (made when missing); a file
// that does not exist or cannot be read is passed over.
void LoadThumb(TImageEffect& aEffect, const std::string& aField) {
  const std::string name = Unquoted(aField);
  if (name.empty() || !FileExists(name)) return;
  try {
    // The file is read into a local bitmap first, so a damaged one leaves the effect's thumbnail
    // as it was.
    TBitmap bmp;
    bmp.LoadFromFile(name);
    if (!aEffect.ieThumbBmp) aEffect.ieThumbBmp = new TBitmap();
    aEffect.ieThumbBmp->Assign(&bmp);
  } catch (const std::exception&) {
  }
}

// The lines of a text file, or false when it is missing, too large or unreadable.
bool ReadLines(const std::string& fn, std::string& aText, std::vector<std::string_view>& aLines) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(fn, ec);
  // The size is asked for before reading, so an oversized file is never brought into memory;
  // exactly MaxEffectFileBytes still passes. The lines returned are views into aText, so the
  // caller has to keep both together.
  if (ec || size > uint64_t(TRastFileManager::MaxEffectFileBytes) || !ReadWholeFile(fn, aText)) return false;
  aLines = Lines(aText);
  return true;
}

// The key of a line split at ",", or "" for lines the readers pass over.
std::string KeyOf(std::string_view aLine, T256Strings& f, int32_t& n, int32_t aMinFields) {
  // f and n are overwritten on each call, so callers must use the fields before they ask for the
  // next line's key.
  n = 0;
  if (!StringManager->GetT256Strings(std::string(aLine), ",", n, f, false) || n < aMinFields) return "";
  // The first character is tested before trimming: "ieName ,x" gives "IENAME", but a line that
  // starts with a blank is passed over. The cast is needed because toupper is undefined for
  // negative char values.
  if (f[0].empty() || std::toupper(static_cast<unsigned char>(f[0][0])) != 'I') return "";
  return UpperCase(Trim(f[0]));
}

using TEffectPtr = std::unique_ptr<TImageEffect, TImageEffectFree>;

// The deleter frees the effect on each way out of a loader, exceptions included.
TEffectPtr NewEffect() {
  TEffectPtr e(new TImageEffect());
  RastManager->Initial_TImageEffect(*e, "");
  return e;
}

}  // namespace

bool TRastFileManager::SaveFile_TImageEffect(const std::string& fn, const TImageEffect& aImgEffect,
                                             bool aOutputUnUsed) {
  if (aImgEffect.ieImagePrcs.empty()) return false;
  std::string text = CommentHeader();
  // The name written is that of the file, not aImgEffect.ieName: saving to "Glow.txt" stores
  // "Glow".
  text += "ieName," + ChangeFileExt(ExtractFileName(fn), "") + "\n";
  text += ThumbLine(aImgEffect.ieThumbBmp, ChangeFileExt(fn, ".bmp"));
  // The loaders have no branch for this key; they go by the "ieIP" lines they can parse.
  text += "ieIPNum," + std::to_string(aImgEffect.ieImagePrcs.size()) + "\n";
  for (const TImageProcess& p : aImgEffect.ieImagePrcs)
    if (aOutputUnUsed || p.igStates.Contains(ssSel)) text += ProcessLine(p);
  AtomicWriteFile(fn, text.data(), text.size());
  return true;
}

bool TRastFileManager::SaveFile_TImageEffectList(const std::string& fn, const TImageEffectList* aImgEffectLst) {
  if (!aImgEffectLst || aImgEffectLst->empty()) return false;
  std::string text = CommentHeader();
  for (size_t i = 0; i < aImgEffectLst->size(); ++i) {
    const TImageEffect& e = *(*aImgEffectLst)[i];
    // Skipped effects still use up their number: if the second of three has no operations, the
    // thumbnails are "_1.bmp" and "_3.bmp".
    if (e.ieImagePrcs.empty()) continue;
    text += "IES\nieName," + (e.ieName.empty() ? std::string("Img Effect") : e.ieName) + "\n";
    // Numbered, so that each effect keeps its own thumbnail.
    text += ThumbLine(e.ieThumbBmp, ChangeFileExt(fn, "") + "_" + std::to_string(i + 1) + ".bmp");
    text += "ieIPNum," + std::to_string(e.ieImagePrcs.size()) + "\n";
    // Unlike the single-effect save, this writes operations without ssSel too.
    for (const TImageProcess& p : e.ieImagePrcs) text += ProcessLine(p);
    text += "IEE\n";
  }
  AtomicWriteFile(fn, text.data(), text.size());
  return true;
}

bool TRastFileManager::LoadFile_TImageEffect(const std::string& fn, TImageEffect& aImgEffect) {
  std::string text;
  std::vector<std::string_view> lines;
  if (!ReadLines(fn, text, lines)) return false;
  // Lines are gathered in a separate effect, so the caller's stays as it was until the whole file
  // has been gone through. A repeated "ieName" replaces the earlier one, while operations add up.
  TEffectPtr work = NewEffect();
  T256Strings f;
  int32_t n = 0;
  for (std::string_view line : lines) {
    const std::string key = KeyOf(line, f, n, 2);
    if (key == "IENAME")
      work->ieName = f[1];
    else if (key == "IETHUMB")
      LoadThumb(*work, f[1]);
    else if (key == "IEIP")
      if (auto p = ParseProcess(f, n)) work->ieImagePrcs.push_back(std::move(*p));
  }
  // From here on the result is true, even when no line held a valid operation; the caller then
  // gets an effect without any.
  RastManager->Clear_TImageEffect(aImgEffect);
  aImgEffect = std::move(*work);
  work->ieThumbBmp = nullptr;  // handed over with the record
  return true;
}

bool TRastFileManager::LoadFile_TImageEffectList(const std::string& fn, TImageEffectList* aImgEffectLst) {
  if (!aImgEffectLst) return false;
  std::string text;
  std::vector<std::string_view> lines;
  if (!ReadLines(fn, text, lines)) return false;
  TImageEffectList read;
  // One working effect serves the whole file: "IES" clears it, the lines between fill it, and
  // "IEE" adds it to read.
  TEffectPtr work = NewEffect();
  T256Strings f;
  int32_t n = 0;
  for (std::string_view line : lines) {
    // "IES" and "IEE" stand alone on their lines, so one field must do; the branches that use f[1]
    // check n themselves.
    const std::string key = KeyOf(line, f, n, 1);
    if (key == "IES") {
      RastManager->Clear_TImageEffect(*work);
    } else if (key == "IENAME" && n >= 2) {
      // A name starts the effect's operations afresh.
      work->ieName = f[1];
      work->ieImagePrcs.clear();
    } else if (key == "IETHUMB" && n >= 2) {
      LoadThumb(*work, f[1]);
    } else if (key == "IEIP") {
      if (auto p = ParseProcess(f, n)) work->ieImagePrcs.push_back(std::move(*p));
    } else if (key == "IEE") {
      // An effect still open at the end of the file never gets here and is dropped.
      RastManager->Add_TImageEffect1(&read, *work);
    }
  }
  // The caller's list is touched only after the last line, and its earlier entries stay in front.
  for (TEffectPtr& e : read) aImgEffectLst->push_back(std::move(e));
  return true;
}

bool TRastFileManager::SaveFile_TRastBitmapList(const std::string& fn, const TList* aRasBmpLst) {
  if (!aRasBmpLst || aRasBmpLst->Count() == 0) return false;
  const TBusyCursor busy;
  // Zero-filled, as only bytes 0 to 7 and 272 to 275 are set below. The numbers are stored in the
  // machine's own byte order.
  uint8_t header[316] = {};
  const uint32_t size = 316, one = 1, count = uint32_t(aRasBmpLst->Count());
  std::memcpy(header, &size, 4);
  std::memcpy(header + 4, &one, 4);
  std::memcpy(header + 272, &count, 4);
  AtomicWriteFile(fn, header, sizeof header);
  return false;  // the header alone: no bitmap was stored
}

bool TRastFileManager::LoadFile_TRastBitmapList(const std::string& fn, const TList* aRasBmpLst) {
  if (!aRasBmpLst || !FileExists(fn)) return false;
  const TBusyCursor busy;
  try {
    TFileStream file(fn, fmOpenRead | fmShareDenyWrite);
    uint8_t header[316];
    // A file of 315 bytes gives false and one of 316 or more true; the values in the header are
    // not compared with anything.
    return file.Read(header, int32_t(sizeof header)) == int32_t(sizeof header);
  } catch (const std::exception&) {
    return false;
  }
}
