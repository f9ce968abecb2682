// The view controller's view lists and view-history files (".vhi"): one view a line, 23 fields each
// followed by a comma, CR LF line breaks.
// Tests: tests/rasterio/RastViewHistoryTest.cpp
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/List.h"
#include "platform/Rounding.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "raster/RastViewControl.h"
#include "utility/CrsFileManage.h"
#include "utility/MscMessageDefine.h"
#include "utility/MscUtility.h"
#include "utility/StringManage.h"

namespace {

constexpr int32_t kFieldCount = 23;
constexpr int32_t kMaxFieldsSplit = 50;
// No line of a real history file comes near this; longer lines are malformed and not kept in memory.
constexpr std::size_t kMaxLineLength = 64 * 1024;
// A hostile file of many bad lines must not bury the person under message boxes.
constexpr int32_t kMaxLineMessages = 10;
constexpr std::size_t kMaxShownLineLength = 200;
constexpr int32_t kProgressLineStep = 5000;

// Fields 1..20 of a line, in file order.
std::array<int32_t*, 20> IntFields(TRastView& v) {
  return {&v.VMinX,    &v.VMinY,    &v.VMaxX, &v.VMaxY, &v.ZMinX,  &v.ZMinY,    &v.ZMaxX,
          &v.ZMaxY,    &v.ZW,       &v.ZH,    &v.ZCX,   &v.ZCY,    &v.ZCnvMinX, &v.ZCnvMinY,
          &v.ZCnvMaxX, &v.ZCnvMaxY, &v.ZCnvW, &v.ZCnvH, &v.ZCnvCX, &v.ZCnvCY};
}

TRastView* Entry(TList* aList, int32_t i) { return static_cast<TRastView*>(aList->Get(i)); }

// Reads up to the next LF (a CR before it is dropped). Lines longer than kMaxLineLength are consumed
// but not stored; aLength still counts all their characters. False at the end of the input.
bool NextLine(std::streambuf& aBuf, std::string& aLine, std::size_t& aLength, bool& aTooLong) {
  aLine.clear();
  aLength = 0;
  aTooLong = false;
  int c = aBuf.sbumpc();
  if (c == std::char_traits<char>::eof()) return false;
  for (; c != std::char_traits<char>::eof() && c != '\n'; c = aBuf.sbumpc()) {
    ++aLength;
    if (aLength > kMaxLineLength)
      aTooLong = true;
    else
      aLine.push_back(static_cast<char>(c));
  }
  if (!aTooLong && !aLine.empty() && aLine.back() == '\r') {
    aLine.pop_back();
    --aLength;
  }
  return true;
}

// "%.5f"; a positive scale too small for five decimals gets as many as it needs to read back above 0,
// so a saved view can always be loaded again.
std::string ScaleText(float aScale) {
  constexpr int32_t kMaxDecimals = 60;  // float's smallest denormal needs 45
  int32_t decimals = 5;
  std::string text = Format("%.*f", {decimals, static_cast<double>(aScale)});
  double back;
  while (aScale > 0 && decimals < kMaxDecimals && !(TryStrToFloat(text, back) && static_cast<float>(back) > 0))
    text = Format("%.*f", {++decimals, static_cast<double>(aScale)});
  return text;
}

std::string ShownLine(const std::string& aLine) {
  if (aLine.size() <= kMaxShownLineLength) return aLine;
  return aLine.substr(0, kMaxShownLineLength) + "...";
}

}  // namespace

// ---- Lists ----

void TRastViewControler::Add_TRastView(TList* aViewList, const TRastView& aView, bool blDeleteExistOld,
                                       const int32_t* pLimitCount) {
  if (aViewList == nullptr) return;
  int32_t existId;
  if (Exists_TRastView(aViewList, aView, existId) && blDeleteExistOld) Del_TRastView(aViewList, existId);
  aViewList->Add(new TRastView(aView));
  if (pLimitCount != nullptr) {
    const int32_t n = std::max(*pLimitCount, 0);
    while (aViewList->Count() > n) Del_TRastView(aViewList, 0);
  }
}

void TRastViewControler::Del_TRastView(TList* aViewList, int32_t aDelID) {
  if (aViewList == nullptr || aDelID < 0 || aDelID >= aViewList->Count()) return;
  delete Entry(aViewList, aDelID);
  aViewList->Delete(aDelID);
}

void TRastViewControler::Clear_TRastViewList(TList* aViewList) {
  if (aViewList == nullptr) return;
  for (int32_t i = 0; i < aViewList->Count(); ++i) delete Entry(aViewList, i);
  aViewList->Clear();
}

bool TRastViewControler::Exists_TRastView(TList* aViewList, const TRastView& aView, int32_t& existId) {
  existId = -1;
  if (aViewList == nullptr) return false;
  for (int32_t i = 0; i < aViewList->Count(); ++i) {
    const TRastView* e = Entry(aViewList, i);
    if (e == nullptr) continue;
    // 64-bit differences: centres of loaded views may lie anywhere in the plane.
    const double dx = static_cast<double>(int64_t{e->ZCX} - aView.ZCX);
    const double dy = static_cast<double>(int64_t{e->ZCY} - aView.ZCY);
    const int64_t d = RoundToInt64(std::hypot(dx, dy));
    const int64_t w = std::abs(int64_t{e->ZW} - aView.ZW);
    const double a = std::fabs(static_cast<double>(e->ViewDegree) - aView.ViewDegree);
    if (d < 50 && w < 50 && !(a >= 2.0)) {
      existId = i;
      return true;
    }
  }
  return false;
}

// ---- Lines ----

std::string TRastViewControler::FormatViewHistryLine(const TRastView& aView) {
  TRastView v = aView;
  std::string s;
  for (const int32_t* f : IntFields(v)) s += IntToStr(*f) + ",";
  s += ScaleText(v.ScaleCanvasDivReal) + ",";
  s += Format("%.*f,%d,", {5, static_cast<double>(v.ViewDegree), v.ViewMirrorX});
  return s;
}

bool TRastViewControler::ParseViewHistryLine(const std::string& aLine, TRastView& aView) {
  std::vector<std::string> fields;
  int32_t at = 1;
  std::string field;
  while (static_cast<int32_t>(fields.size()) < kMaxFieldsSplit &&
         StringManager->GetNextField(aLine, ",", at, field, true))
    fields.push_back(field);
  if (static_cast<int32_t>(fields.size()) < kFieldCount) return false;

  TRastView v;
  const std::array<int32_t*, 20> ints = IntFields(v);
  for (std::size_t i = 0; i < ints.size(); ++i)
    if (!TryStrToInt(fields[i], *ints[i])) return false;
  // '.' is the decimal separator whatever the process's locale: the fields are split at commas.
  double scale, degree;
  if (!TryStrToFloat(fields[20], scale) || !TryStrToFloat(fields[21], degree)) return false;
  if (!TryStrToInt(fields[22], v.ViewMirrorX)) return false;
  constexpr double kMaxSingle = std::numeric_limits<float>::max();
  if (!(std::fabs(scale) <= kMaxSingle) || !(std::fabs(degree) <= kMaxSingle)) return false;
  v.ScaleCanvasDivReal = static_cast<float>(scale);
  v.ViewDegree = static_cast<float>(degree);
  // Every mapping divides by the scale.
  if (!(v.ScaleCanvasDivReal > 0)) return false;
  aView = v;
  return true;
}

// ---- Files ----

namespace {

// Runs aBody, then the progress-finished call, also when aBody raises.
template <class Body>
bool WithProgressEnd(const TRunningProgressProc& aProgress, Body aBody) {
  const auto finish = [&] {
    if (aProgress) aProgress("", 0, nullptr, nullptr);
  };
  bool result;
  try {
    result = aBody();
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return result;
}

// "Open View File" or "Save View File".
TFileDialogOptions ViewFileDialog(const std::string& aVerb) {
  TFileDialogOptions options;
  options.Title = Format("%s %s %s", {aVerb, "View", WordNouns[0]});
  options.Filter = "View File(*.VHI)|*.vhi";
  options.FilterIndex = 1;
  return options;
}

}  // namespace

bool TRastViewControler::LoadViewHistry0(TList* aViewList, const std::string& aFn) {
  if (aViewList == nullptr) return false;
  // The list keeps its views unless the file gives at least one.
  if (!CrsFileManager->CrsFileExists(aFn)) return false;
  TBusyCursor busy;
  std::vector<TRastView> views;
  WithProgressEnd(FOnRunningProgress, [&] {
    std::ifstream in(aFn, std::ios::binary);
    if (!in.is_open() || in.rdbuf() == nullptr) return false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(aFn, ec);
    const double fileBytes = ec ? 0.0 : static_cast<double>(size);
    const std::string caption = Format("%s %s...", {WordVerbs[0], "VHI"});
    std::string line;
    std::size_t length;
    bool tooLong;
    double charsRead = 0;
    int64_t lineCount = 0;
    int32_t badLines = 0;
    TRastView v;
    while (NextLine(*in.rdbuf(), line, length, tooLong)) {
      charsRead += static_cast<double>(length);
      ++lineCount;
      if (FOnRunningProgress && lineCount % kProgressLineStep == 0) {
        const double pct = fileBytes > 0 ? std::min(charsRead / fileBytes * 100, 100.0) : 100.0;
        FOnRunningProgress(caption, static_cast<uint8_t>(RoundToInt32(pct) + 1), nullptr, nullptr);
      }
      if (!tooLong && ParseViewHistryLine(line, v)) {
        views.push_back(v);
        continue;
      }
      if (++badLines <= kMaxLineMessages) UiServices().ShowMessage(ShownLine(line));
    }
    if (badLines > kMaxLineMessages)
      UiServices().ShowMessage(Format("%d more lines of %s could not be read", {badLines - kMaxLineMessages, aFn}));
    return true;
  });
  if (views.empty()) return false;
  Clear_TRastViewList(aViewList);
  for (const TRastView& view : views) aViewList->Add(new TRastView(view));
  return true;
}

bool TRastViewControler::LoadViewHistry1(TList* aViewList, std::string& aFn) {
  aFn.clear();
  std::string chosen;
  if (!UiServices().OpenFileDialog(ViewFileDialog(WordVerbs[0]), chosen)) return false;
  aFn = chosen;
  return LoadViewHistry0(aViewList, aFn);
}

bool TRastViewControler::SaveViewHistry0(TList* aViewList, const std::string& aFn) {
  if (aViewList == nullptr || aViewList->Count() == 0) return false;
  TBusyCursor busy;
  return WithProgressEnd(FOnRunningProgress, [&] {
    if (FOnOutputLogInfo) FOnOutputLogInfo(Format("*** %s [ %s %s ] -> %s", {WordVerbs[1], "View", WordNouns[3], aFn}));
    const uint32_t start = GetSystemTickCount();
    std::string text;
    for (int32_t i = 0; i < aViewList->Count(); ++i) {
      const TRastView* v = Entry(aViewList, i);
      if (v != nullptr) text += FormatViewHistryLine(*v) + "\r\n";
    }
    AtomicWriteFile(aFn, text.data(), text.size());
    if (FOnOutputLogInfo) {
      const uint32_t elapsed = GetSystemTickCount() - start;
      uint16_t hours, minutes, seconds, millis;
      DecodeMilliSeconds(static_cast<int32_t>(std::min<uint32_t>(elapsed, INT32_MAX)), hours, minutes, seconds, millis);
      FOnOutputLogInfo("    T: " + Format("%.*d:%.*d\"%.*d", {2, int(minutes), 2, int(seconds), 3, int(millis)}));
      FOnOutputLogInfo(Format("*** %s %s %s", {WordVerbs[1], aFn, WordAdjectives[4]}));
      FOnOutputLogInfo(" ");
    }
    return true;
  });
}

bool TRastViewControler::SaveViewHistry1(TList* aViewList, std::string& aFn) {
  aFn.clear();
  std::string chosen;
  if (!UiServices().SaveFileDialog(ViewFileDialog(WordVerbs[1]), chosen)) return false;
  aFn = WithFileExt(chosen, ".vhi");
  // The command ends here, so the person learns why the file was not written; the old file stays.
  try {
    return SaveViewHistry0(aViewList, aFn);
  } catch (const std::exception& e) {
    UiServices().ShowMessageCentred(Format("[ %s ] Save Failed: %s.", {aFn, ErrorReason(e)}));
    return false;
  }
}
