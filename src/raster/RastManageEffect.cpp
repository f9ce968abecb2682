// Image-operation records, their arrays and owning lists, the default operations and sub-mode names.
#include <algorithm>

#include "platform/StringList.h"
#include "raster/RastFilt.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "utility/MscMessageDefine.h"
#include "utility/MscUtility.h"

// Indexed by TImageProcessMode, so the order must follow that enumeration. Modes without sub-modes
// take their record name from here.
const std::array<std::string, ImageProcessModeCount> ImageProcessModeIdents = {
    "ipNone",       "ipFilterBox", "ipGray",        "ipSetRGB",     "ipColorLevel", "ipBriCtrSat", "ipReduceColor",
    "ipMeanMedian", "ipPixel",     "ipEroDilation", "ipInvert",     "ipBlur",       "ipSFX",       "ipDifference",
    "ipDetectSkin", "ipFillHole",  "ipPixelFormat", "ipRgbSegment", "ipAlphaValue"};

// A name's position is its sub-mode number, so each list must keep the order of its enumeration.
// The lists are static, so the returned reference stays valid after the call; modes without
// sub-modes get the empty list.
const std::vector<std::string>& ImageProcessSubModeIdents(TImageProcessMode aMainMode) {
  static const std::vector<std::string> none;
  static const std::vector<std::string> filters = {
      "fmEdgeDetect",  "fmEdgeDetectEX", "fmLaplace",  "fmHipass",        "fmSharpen",  "fmSoften",
      "fmEdgeEnhance", "fmGauss",        "fmDryPaint", "fmDryPaintLight", "fmMonoType", "fmColorPencil",
      "fmColorEmboss", "fmBlur",         "fmBurn",     "fmColorNoise",    "fmBump",     "fmPrewittV",
      "fmPrewittH",    "fmSobelV",       "fmSobelH",   "fmDilation",      "fmMean"};
  static const std::vector<std::string> gray = {"gmDichotomy", "gmGrayScale", "gmGrayLevel", "gmGrayInterval",
                                                "gmGrayWeight"};
  static const std::vector<std::string> setRgb = {"srAdd", "srDelete", "srExtract", "srSmooth", "srAverage"};
  static const std::vector<std::string> briCtrSat = {"bcsBrightness", "bcsContrast", "bcsSaturation"};
  static const std::vector<std::string> reduce = {"rcPalette", "rcPosterize"};
  static const std::vector<std::string> meanMedian = {"mmMean", "mmMedian", "mmMin", "mmMax"};
  static const std::vector<std::string> pixel = {"pmPixelize", "pmNoise", "pmMosaic"};
  static const std::vector<std::string> eroDilation = {"edErosion", "edDilation"};
  static const std::vector<std::string> blur = {"bmGaussian", "bmSplit"};
  static const std::vector<std::string> sfx = {"smSkeleton", "smRipple", "smFishEye", "smOutline",
                                               "smTwist",    "smMelt",   "smShear"};
  static const std::vector<std::string> pixelFormat = {"pfDevice", "pf1bit",  "pf4bit",  "pf8bit",  "pf15bit",
                                                       "pf16bit",  "pf24bit", "pf32bit", "pfCustom"};
  static const std::vector<std::string> segment = {"csRgbTol", "csSqrRgbTol"};
  switch (aMainMode) {
    case ipFilterBox: return filters;
    case ipGray: return gray;
    case ipSetRGB: return setRgb;
    case ipBriCtrSat: return briCtrSat;
    case ipReduceColor: return reduce;
    case ipMeanMedian: return meanMedian;
    case ipPixel: return pixel;
    case ipEroDilation: return eroDilation;
    case ipBlur: return blur;
    case ipSFX: return sfx;
    case ipPixelFormat: return pixelFormat;
    case ipRgbSegment: return segment;
    default: return none;
  }
}

// The record holds its thumbnail by plain pointer, so it has to be cleared before the delete or
// the bitmap would leak. As this goes through RastManager, the manager must outlive every list
// that uses this deleter.
void TImageEffectFree::operator()(TImageEffect* aImgEffect) const {
  if (!aImgEffect) return;
  RastManager->Clear_TImageEffect(*aImgEffect);
  delete aImgEffect;
}

// Same order as for effects: the sprite's bitmap goes first, then the record.
void TRastSpriteFree::operator()(TRastSprite* aRasSprite) const {
  if (!aRasSprite) return;
  RastManager->Clear_TRastSprite(*aRasSprite);
  delete aRasSprite;
}

// ---- Single records ----

void TRastManager::Initial_TImageProcess(TImageProcess& aImgPrc) {
  aImgPrc = TImageProcess{};
  // Every variable is made to hold a byte of value zero instead of whatever a default-constructed
  // one holds.
  aImgPrc.igVars.fill(TImageProcessVar(uint8_t(0)));
}

// Only the name is emptied; modes, states and variables keep their values.
void TRastManager::Clear_TImageProcess(TImageProcess& aImgPrc) { aImgPrc.igName.clear(); }

void TRastManager::Assign_TImageProcess(const TImageProcess& frImgPrc, TImageProcess& toImgPrc) {
  if (&frImgPrc != &toImgPrc) toImgPrc = frImgPrc;
}

namespace {
// A cleared record with its name and a new empty bitmap; a bitmap it held is freed, as records own theirs.
template <class R>
void Reinitialise(R& aRecord, std::string R::*aName, TBitmap* R::*aBmp, const std::string& aValue) {
  // The delete precedes the reset, which would otherwise lose the pointer. The record must
  // therefore arrive with a null or owned bitmap, never with uninitialised memory. aValue must not
  // refer to the record's own name, since the reset empties that before it is read.
  delete (aRecord.*aBmp);
  aRecord = R{};
  aRecord.*aName = aValue;
  aRecord.*aBmp = new TBitmap();
}
}  // namespace

void TRastManager::Initial_TImageEffect(TImageEffect& aImgEffect, const std::string& effname) {
  Reinitialise(aImgEffect, &TImageEffect::ieName, &TImageEffect::ieThumbBmp, effname);
}

void TRastManager::Clear_TImageEffect(TImageEffect& aImgEffect) {
  aImgEffect.ieName.clear();
  delete aImgEffect.ieThumbBmp;
  // Set to null so that a second clear, or the deleter run after this, does not free the bitmap
  // twice.
  aImgEffect.ieThumbBmp = nullptr;
  Clear_TDynImageProcesses(aImgEffect.ieImagePrcs);
}

// A deep copy: afterwards each record owns its own thumbnail. The self-assignment test matters
// because the target's bitmap is deleted before the end.
void TRastManager::Assign_TImageEffect(const TImageEffect& frImgEff, TImageEffect& toImgEff) {
  if (&frImgEff == &toImgEff) return;
  // The thumbnail and the process array are copied before the target is touched, so a failure in
  // either copy leaves toImgEff whole. An empty source thumbnail gives an empty bitmap, not a null
  // pointer.
  auto thumb = std::make_unique<TBitmap>();
  if (!RastQueryer->IsEmpty_TBitmap(frImgEff.ieThumbBmp)) thumb->Assign(frImgEff.ieThumbBmp);
  TDynImageProcesses prcs = frImgEff.ieImagePrcs;
  delete toImgEff.ieThumbBmp;
  toImgEff.ieThumbBmp = thumb.release();
  toImgEff.ieName = frImgEff.ieName;
  toImgEff.ieStates = frImgEff.ieStates;
  toImgEff.ieImagePrcs = std::move(prcs);
}

void TRastManager::Initial_TRastSprite(TRastSprite& aRasSprite, const std::string& sName) {
  Reinitialise(aRasSprite, &TRastSprite::rsName, &TRastSprite::rsBmp, sName);
}

// May be called again on a cleared record, as the bitmap pointer is null by then.
void TRastManager::Clear_TRastSprite(TRastSprite& aRasSprite) {
  aRasSprite.rsFullFileName.clear();
  aRasSprite.rsName.clear();
  delete aRasSprite.rsBmp;
  aRasSprite.rsBmp = nullptr;
}

// ---- Arrays and lists ----

void TRastManager::Add_TImageProcess(TDynImageProcesses& aImgPrcs, const TImageProcess& aImgPrc) {
  aImgPrcs.push_back(aImgPrc);
}

void TRastManager::Delete_TImageProcess(TDynImageProcesses& aImgPrcs, int32_t aDelID) {
  // The sign is tested before the cast, as a negative index would become a huge size_t. Entries
  // after the deleted one move down by one.
  if (aDelID < 0 || size_t(aDelID) >= aImgPrcs.size()) return;
  aImgPrcs.erase(aImgPrcs.begin() + aDelID);
}

void TRastManager::Clear_TDynImageProcesses(TDynImageProcesses& aImgPrcs) { aImgPrcs.clear(); }

void TRastManager::Add_TImageProcess1(TImageProcessList* aImgPrcsLst, const TImageProcess& aImgPrc) {
  // The list stores its own copy, so later changes to aImgPrc do not reach it.
  if (aImgPrcsLst) aImgPrcsLst->push_back(std::make_unique<TImageProcess>(aImgPrc));
}

void TRastManager::Delete_TImageProcess1(TImageProcessList* aImgPrcLst, int32_t aDelID) {
  if (!aImgPrcLst || aDelID < 0 || size_t(aDelID) >= aImgPrcLst->size()) return;
  aImgPrcLst->erase(aImgPrcLst->begin() + aDelID);
}

void TRastManager::Clear_TImageProcessList(TImageProcessList* aImgPrcLst) {
  if (aImgPrcLst) aImgPrcLst->clear();
}

// An empty name is replaced by one made from the current length: with two effects in the list the
// new one is called effect3. Names are not compared with those already there.
void TRastManager::Add_TImageEffect0(TImageEffectList* aImgEffectLst, const TDynImageProcesses& aImgPrcs,
                                     const std::string& effectName) {
  if (!aImgEffectLst) return;
  // Held with the list's own deleter from the start, so an exception before the push frees the
  // thumbnail along with the record.
  std::unique_ptr<TImageEffect, TImageEffectFree> e(new TImageEffect());
  e->ieName = effectName.empty() ? "effect" + std::to_string(aImgEffectLst->size() + 1) : effectName;
  e->ieThumbBmp = new TBitmap();
  e->ieThumbBmp->SetPixelFormat(pf24bit);
  e->ieImagePrcs = aImgPrcs;
  aImgEffectLst->push_back(std::move(e));
}

// The list receives a deep copy, and the caller keeps aImgEffect with its bitmap.
void TRastManager::Add_TImageEffect1(TImageEffectList* aImgEffectLst, const TImageEffect& aImgEffect) {
  if (!aImgEffectLst) return;
  std::unique_ptr<TImageEffect, TImageEffectFree> e(new TImageEffect());
  Assign_TImageEffect(aImgEffect, *e);
  aImgEffectLst->push_back(std::move(e));
}

// Takes the record over instead of copying it: it must come from new, must not be in a list
// already, and the caller must not delete it afterwards. When either argument is null nothing is
// taken and the record stays the caller's.
void TRastManager::Add_TImageEffect2(TImageEffectList* aImgEffectLst, PImageEffect pImgEffect) {
  if (aImgEffectLst && pImgEffect) aImgEffectLst->emplace_back(pImgEffect);
}

void TRastManager::Del_TImageEffect(TImageEffectList* aImgEffectLst, int32_t aDelId) {
  if (!aImgEffectLst || aDelId < 0 || size_t(aDelId) >= aImgEffectLst->size()) return;
  // Erasing the pointer runs TImageEffectFree, so outside pointers to this effect become invalid.
  aImgEffectLst->erase(aImgEffectLst->begin() + aDelId);
}

void TRastManager::Clear_TImageEffectList(TImageEffectList* aImgEffectLst) {
  if (aImgEffectLst) aImgEffectLst->clear();
}

void TRastManager::Clear_TRastSpriteList(TRastSpriteList* aRasSpriteLst) {
  if (aRasSpriteLst) aRasSpriteLst->clear();
}

// ---- Defaults ----

namespace {

// One row of the default table: the sub-mode (-1: not set, the working record keeps its own), whether
// the entry comes with its block whatever sub-modes were asked for, and the parameters it sets from P0.
struct TDefaultEntry {
  TImageProcessMode Mode;
  int32_t SubMode;
  bool Always;
  // Stored from the first variable onwards; a row must not have more parameters than igVars has
  // places.
  std::vector<TImageProcessVar> Params;
};

// The cast makes the variable hold a byte, not an int. It keeps the low eight bits only, so values
// must lie between 0 and 255.
TImageProcessVar B(int v) { return TImageProcessVar(uint8_t(v)); }

// Built once, on the first call. Row order matters twice: it is the order in which defaults are
// appended, and a row inherits what earlier rows left in the working record.
const std::vector<TDefaultEntry>& DefaultEntries() {
  static const std::vector<TDefaultEntry> table = [] {
    // The edge filter is copied row by row out of the constant table into the 3 x 3 box type that
    // a process variable can hold.
    TRasFilterBox edge(3);
    for (int i = 0; i < 3; ++i)
      edge[i].assign(FilterBoxTable[fmEdgeDetect][i].begin(), FilterBoxTable[fmEdgeDetect][i].end());
    return std::vector<TDefaultEntry>{
        {ipFilterBox, -1, true, {edge, B(FilterDivisorTable[fmEdgeDetect])}},
        {ipReduceColor, rcPalette, true, {B(16)}},
        {ipReduceColor, rcPosterize, false, {B(6), B(6), B(6), TImageProcessVar(true), B(7)}},
        {ipRgbSegment, csRgbTol, false, {B(30), B(30), B(30)}},
        {ipRgbSegment, csSqrRgbTol, false, {}},
        {ipDetectSkin, -1, true, {B(3), B(33), B(15), B(250)}},
        {ipGray, gmDichotomy, false, {B(125)}},
        {ipGray, gmGrayInterval, false, {B(50), B(200)}},
        {ipGray, gmGrayLevel, false, {B(5)}},
        {ipBriCtrSat, bcsBrightness, false, {TImageProcessVar(int8_t(-80))}},
        {ipBriCtrSat, bcsContrast, false, {B(70)}},
        {ipBriCtrSat, bcsSaturation, false, {B(90)}},
        {ipSetRGB, srExtract, false, {B(80), B(120), B(60), B(50), B(50), B(50)}},
        {ipSetRGB, srDelete, false, {B(85), B(100), B(65), B(5), B(5), B(10)}},
        {ipSetRGB, srAdd, false, {B(20), B(10), B(30)}},
        {ipSetRGB, srSmooth, false, {B(5)}},
        {ipColorLevel, -1, true, {B(16)}},
        {ipBlur, bmGaussian, false, {B(2)}},
        {ipBlur, bmSplit, false, {B(2)}},
        {ipPixel, pmPixelize, false, {B(5)}},
        {ipPixel, pmMosaic, false, {B(5)}},
        {ipPixel, pmNoise, false, {B(5)}},
        {ipEroDilation, edErosion, false, {B(2)}},
        {ipEroDilation, edDilation, false, {B(2)}},
        {ipInvert, -1, true, {}},
        {ipSFX, smSkeleton, false, {TImageProcessVar(uint32_t(0xFFFFFF))}},
        {ipSFX, smRipple, false, {B(50), B(50)}},
        {ipSFX, smFishEye, false, {B(50)}},
        {ipSFX, smOutline, false, {}},
        {ipSFX, smTwist, false, {B(50)}},
        {ipSFX, smMelt, false, {B(50), B(50)}},
        {ipSFX, smShear, false, {B(50), B(50)}},
        {ipMeanMedian, mmMedian, false, {B(3)}},
        {ipMeanMedian, mmMean, false, {B(3)}},
        {ipMeanMedian, mmMin, false, {B(3)}},
        {ipMeanMedian, mmMax, false, {B(3)}},
    };
  }();
  return table;
}

}  // namespace

// Walks the default table with one working record and appends a copy for each chosen row. The
// result follows the table's order, not the caller's.
void TRastManager::Assign_TDynImageProcess_Default(TDynImageProcesses& aImgPrcs, TImageProcessModes addMainModes,
                                                   const std::vector<int32_t>& addSubModes, bool blClearOld,
                                                   TShapeStates addStates) {
  if (blClearOld) Clear_TDynImageProcesses(aImgPrcs);
  TImageProcess work;
  // Initialised once, outside the loop, so variables carry over. With both rgb-segment rows
  // chosen, csSqrRgbTol sets none of its own and keeps the 30, 30, 30 of csRgbTol.
  Initial_TImageProcess(work);
  work.igStates = work.igStates + addStates;
  for (const TDefaultEntry& e : DefaultEntries()) {
    // An empty set of main modes selects them all.
    if (!addMainModes.Empty() && !addMainModes.Contains(e.Mode)) continue;
    // Sub-modes are compared as bare numbers, so one asked-for value picks the matching row in
    // each allowed main mode. An empty list asks for all of them.
    const bool asked =
        addSubModes.empty() || std::find(addSubModes.begin(), addSubModes.end(), e.SubMode) != addSubModes.end();
    // Rows marked Always ignore the sub-mode request: ipReduceColor with only rcPosterize asked
    // for yields rcPalette as well, and ahead of it.
    if (!e.Always && !asked) continue;
    work.igMainMode = e.Mode;
    // A row with -1 leaves the previous row's sub-mode in place. After edDilation, for example,
    // ipInvert keeps that number.
    if (e.SubMode >= 0) work.igSubMode = uint8_t(e.SubMode);
    // Must come after both modes are set, because the name is looked up from them.
    Get_TImageProcess_SubModeName(work.igMainMode, work.igSubMode, work.igName);
    // Only the places this row names are overwritten; higher ones keep earlier values.
    for (size_t i = 0; i < e.Params.size(); ++i) work.igVars[i] = e.Params[i];
    Add_TImageProcess(aImgPrcs, work);
  }
}

void TRastManager::Assign_TImageProcessList_Default(TImageProcessList* aImgPrcLst, TImageProcessModes addMainModes,
                                                    const std::vector<int32_t>& addSubModes, bool blClearOld,
                                                    TShapeStates addStates) {
  if (!aImgPrcLst) return;
  if (blClearOld) Clear_TImageProcessList(aImgPrcLst);
  // The defaults are built in a temporary array and then copied one by one into the list, which
  // lets both containers share the same selection rules.
  TDynImageProcesses temp;
  // The true clears only the temporary array; whether the list's old entries stay was settled
  // above by blClearOld.
  Assign_TDynImageProcess_Default(temp, addMainModes, addSubModes, true, addStates);
  for (const TImageProcess& p : temp) Add_TImageProcess1(aImgPrcLst, p);
}

// Appends to the list, leaving its existing entries in front.
void TRastManager::Add_TImageProcess2(TImageProcessList* aImgPrcLst, TImageProcessModes addMainModes,
                                      const std::vector<int32_t>& addSubModes, TShapeStates addStates) {
  Assign_TImageProcessList_Default(aImgPrcLst, addMainModes, addSubModes, false, addStates);
}

void TRastManager::Add_TImageProcess_InOrder(TImageProcessList* aImgPrcLst, const TDynImageProcessModes& addMainModes,
                                             const std::vector<int32_t>& addSubModes, TShapeStates addStates) {
  // One call per mode gives the caller's order: ipBlur before ipGray stays so, although the table
  // has ipGray first. A repeated mode is added twice, and each call starts from a fresh working
  // record, so nothing carries over between modes. An empty array adds nothing, whereas an empty
  // set passed to Add_TImageProcess2 means all modes.
  for (TImageProcessMode m : addMainModes)
    Add_TImageProcess2(aImgPrcLst, TImageProcessModes{m}, addSubModes, addStates);
}

// ---- Sub-modes ----

void TRastManager::Get_TImageProcess_SubModeName(uint8_t mainMode, uint8_t subMode, std::string& subName) {
  subName.clear();
  // Guards both the array index and the cast to the enumeration below; an unknown mode gives an
  // empty name.
  if (mainMode >= ImageProcessModeCount) return;
  const std::vector<std::string>& idents = ImageProcessSubModeIdents(TImageProcessMode(mainMode));
  // A mode without sub-modes is named after itself, whatever subMode holds: ipInvert gives
  // "ipInvert". Otherwise ipGray with 1 gives "gmGrayScale", and with 9 the name stays empty.
  if (idents.empty())
    subName = ImageProcessModeIdents[mainMode];
  else if (subMode < idents.size())
    subName = idents[subMode];
}

// Lets the user pick a sub-mode from a list. Without a choice subMode is 0, which is also the
// first item's number, so callers must look at subName to tell the two apart.
void TRastManager::Get_TImageProcess_SubMode(uint8_t mainMode, uint8_t& subMode, std::string& subName) {
  subMode = 0;
  subName.clear();
  // ipFilterBox and ipPixelFormat have name lists too but return here without asking. The modes
  // let through are all valid indices for the caption.
  switch (mainMode) {
    case ipGray:
    case ipSetRGB:
    case ipBriCtrSat:
    case ipReduceColor:
    case ipMeanMedian:
    case ipPixel:
    case ipEroDilation:
    case ipBlur:
    case ipSFX:
    case ipRgbSegment: break;
    default: return;
  }
  TStringList items;
  // Added in list order, so the chosen index is directly the sub-mode number.
  for (const std::string& s : ImageProcessSubModeIdents(TImageProcessMode(mainMode))) items.Add(s);
  const std::string caption = WordVerbs[7] + " " + ImageProcessModeNames[mainMode] + " " + WordNouns[80];
  std::string chosen;
  int32_t index = -1;
  // Both ends of the index are checked before it is narrowed to a byte, so -1 cannot become
  // sub-mode 255.
  if (SelectStringFromList(caption, &items, chosen, index) && index >= 0 && index < items.Count()) {
    subMode = uint8_t(index);
    subName = chosen;
  }
}
