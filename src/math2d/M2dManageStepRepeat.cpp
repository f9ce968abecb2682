// Step-and-repeat housekeeping of the builder service: placement records, arrays of placements and
// pieces, and the regrouping of placements into one piece per orientation.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "math2d/M2dStepRepeat.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "utility/UtyDataManage.h"

namespace {

// A placement in the regrouping's working list. The mirror key is the flag as -1 (set) or 0 (clear),
// so that every set flag, whatever its stored value, sorts into one run.
struct TSortedStepRepeat {
  TStepRepeat sr;
  int32_t mirrorKey;
};

constexpr int32_t kRotOffset = offsetof(TSortedStepRepeat, sr) + offsetof(TStepRepeat, srCcwRotDeg);
constexpr int32_t kShiftYOffset =
    offsetof(TSortedStepRepeat, sr) + offsetof(TStepRepeat, srShiftXY) + offsetof(TFPoint, Y);
constexpr int32_t kShiftXOffset =
    offsetof(TSortedStepRepeat, sr) + offsetof(TStepRepeat, srShiftXY) + offsetof(TFPoint, X);
constexpr int32_t kMirrorOffset = offsetof(TSortedStepRepeat, mirrorKey);

const TSortedStepRepeat& ItemAt(const TList& aLst, int32_t i) {
  return *static_cast<const TSortedStepRepeat*>(aLst.Items(i));
}

// The end of the run that starts at aFirst within [aFirst, aLast]: the last entry that aSameRun
// accepts against the run's first.
template <class TSame>
int32_t RunEnd(const TList& aLst, int32_t aFirst, int32_t aLast, TSame aSameRun) {
  int32_t e = aFirst;
  while (e < aLast && aSameRun(ItemAt(aLst, aFirst), ItemAt(aLst, e + 1))) ++e;
  return e;
}

// Calls aEach(first, last) for every run of [aFirst, aLast].
template <class TSame, class TEach>
void ForEachRun(const TList& aLst, int32_t aFirst, int32_t aLast, TSame aSameRun, TEach aEach) {
  for (int32_t s = aFirst; s <= aLast;) {
    const int32_t e = RunEnd(aLst, s, aLast, aSameRun);
    aEach(s, e);
    s = e + 1;
  }
}

}  // namespace

TStepRepeat TM2dManager::StepRepeat(const TFPoint& datumnXY, double ccwDeg, bool mirrorX, const TFPoint& shiftXY) {
  // The array fields get the identity's values: one copy, no pitch.
  TStepRepeat r = DefaultStepRepeat;
  r.srDatumnXY = datumnXY;
  r.srCcwRotDeg = ccwDeg;
  r.srMirrorX = MirrorFlag(mirrorX);
  r.srShiftXY = shiftXY;
  return r;
}

void TM2dManager::Release_TStepRepeat(TStepRepeat& aStpRpt) { aStpRpt = TStepRepeat{}; }

void TM2dManager::Release_TDynStepRepeats(TDynStepRepeats& aStpRpts) {
  for (TStepRepeat& sr : aStpRpts) Release_TStepRepeat(sr);
  aStpRpts.clear();
}

void TM2dManager::Clear_TDynStepRepeats(TDynStepRepeats& aStpRpts) { aStpRpts.clear(); }

void TM2dManager::Copy_TDynStepRepeats(const TDynStepRepeats& frStpRpts, TDynStepRepeats& toStpRpts) {
  toStpRpts = frStpRpts;  // a copy onto itself keeps the array
}

void TM2dManager::Clear_TEditStepRepeat(TEditStepRepeat& aEdStpRpt) {
  aEdStpRpt.esPiecePoints.clear();
  aEdStpRpt.esStepRepeats.clear();
}

void TM2dManager::Clear_TDynEditStepRepeats(TDynEditStepRepeats& aEdStpRpts) {
  for (TEditStepRepeat& e : aEdStpRpts) Clear_TEditStepRepeat(e);
  aEdStpRpts.clear();
}

void TM2dManager::Copy_TEditStepRepeat(const TEditStepRepeat& frEdStpRpt, TEditStepRepeat& toEdStpRpt) {
  toEdStpRpt = frEdStpRpt;
}

void TM2dManager::Copy_TDynEditStepRepeats(const TDynEditStepRepeats& frEdStpRpts, TDynEditStepRepeats& toEdStpRpts) {
  if (&frEdStpRpts == &toEdStpRpts) return;
  Clear_TDynEditStepRepeats(toEdStpRpts);
  toEdStpRpts.resize(frEdStpRpts.size());
  for (size_t i = 0; i < frEdStpRpts.size(); ++i) Copy_TEditStepRepeat(frEdStpRpts[i], toEdStpRpts[i]);
}

void TM2dManager::AddPiece_TDynEditStepRepeats(TDynEditStepRepeats& aEdStpRpts, int32_t& newId) {
  if (aEdStpRpts.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw EIntOverflow();
  aEdStpRpts.push_back(TEditStepRepeat{});
  newId = static_cast<int32_t>(aEdStpRpts.size() - 1);
}

void TM2dManager::Convert_TDynEditStepRepeat_To_TDynStepRepeat(const TDynEditStepRepeats& aEdStpRpts,
                                                               TDynStepRepeats& aStpRpts) {
  size_t total = 0;
  for (const TEditStepRepeat& e : aEdStpRpts) total += e.esStepRepeats.size();
  if (total > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw EIntOverflow();
  aStpRpts.clear();
  aStpRpts.reserve(total);
  for (const TEditStepRepeat& e : aEdStpRpts)
    aStpRpts.insert(aStpRpts.end(), e.esStepRepeats.begin(), e.esStepRepeats.end());
}

void TM2dManager::Convert_TEditStepRepeat_To_TDynStepRepeats(const TEditStepRepeat& aEditStpRpt,
                                                             TDynStepRepeats& aStpRpts) {
  aStpRpts = aEditStpRpt.esStepRepeats;
}

void TM2dManager::Convert_TDynStepRepeats_To_TEditStepRepeat(const TDynStepRepeats& aStpRpts, const TFRect& aPceMinMax,
                                                             TEditStepRepeat& aEditStpRpt) {
  // Taken before the clear: the source may be the target's own placements.
  TDynStepRepeats source = aStpRpts;
  Clear_TEditStepRepeat(aEditStpRpt);
  if (source.empty()) return;
  aEditStpRpt.esStepRepeats = std::move(source);
  aEditStpRpt.esPieceMinMax = aPceMinMax;
  aEditStpRpt.esPieceDatumn = ZeroFPoint;
}

void TM2dManager::Convert_TDynStepRepeats_To_TDynEditStepRepeats(const TDynStepRepeats& aStpRpts,
                                                                 const TFRect& aPceMinMax,
                                                                 TDynEditStepRepeats& aEdStpRpts) {
  // The working copies are taken before the clear: the source may live inside the target.
  std::vector<TSortedStepRepeat> items;
  items.reserve(aStpRpts.size());
  for (const TStepRepeat& sr : aStpRpts) items.push_back({sr, MirrorFlag(IsMirrored(sr))});
  Clear_TDynEditStepRepeats(aEdStpRpts);
  if (items.empty()) return;

  TList lst;
  for (TSortedStepRepeat& it : items) lst.Add(&it);
  const int32_t last = lst.Count() - 1;
  auto sortRange = [&](int32_t aOffset, bool aInt, int32_t s, int32_t e) {
    if (aInt)
      UtyDataManager->IncSortDataByIntMember(&lst, aOffset, &s, &e);
    else
      UtyDataManager->IncSortDataByFloatMember(&lst, aOffset, &s, &e);
  };
  auto sameRot = [](const TSortedStepRepeat& a, const TSortedStepRepeat& b) {
    return M2dQueryer->IsEqual_Float(a.sr.srCcwRotDeg, b.sr.srCcwRotDeg);
  };
  auto sameMirror = [](const TSortedStepRepeat& a, const TSortedStepRepeat& b) { return a.mirrorKey == b.mirrorKey; };
  auto sameShiftY = [](const TSortedStepRepeat& a, const TSortedStepRepeat& b) {
    return M2dQueryer->IsEqual_Float(a.sr.srShiftXY.Y, b.sr.srShiftXY.Y);
  };

  // Each key orders the runs of equal values of the keys before it.
  sortRange(kRotOffset, false, 0, last);
  ForEachRun(lst, 0, last, sameRot, [&](int32_t rs, int32_t re) {
    sortRange(kMirrorOffset, true, rs, re);
    ForEachRun(lst, rs, re, sameMirror, [&](int32_t ms, int32_t me) {
      sortRange(kShiftYOffset, false, ms, me);
      ForEachRun(lst, ms, me, sameShiftY, [&](int32_t ys, int32_t ye) { sortRange(kShiftXOffset, false, ys, ye); });
    });
  });

  // One piece per run of equal (rotation, mirror), its reference the run's first placement.
  const TSortedStepRepeat* ref = nullptr;
  int32_t pieceId = -1;
  for (int32_t i = 0; i <= last; ++i) {
    const TSortedStepRepeat& it = ItemAt(lst, i);
    if (!ref || !sameRot(*ref, it) || !sameMirror(*ref, it)) {
      AddPiece_TDynEditStepRepeats(aEdStpRpts, pieceId);
      aEdStpRpts[pieceId].esPieceMinMax = aPceMinMax;
      aEdStpRpts[pieceId].esPieceDatumn = it.sr.srDatumnXY;
      ref = &it;
    }
    aEdStpRpts[pieceId].esStepRepeats.push_back(it.sr);
  }
}
