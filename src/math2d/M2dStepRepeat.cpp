/*
 * Places points by step-and-repeat records: a turn about a datum, then an optional mirror in X
 * about that datum, then a shift; the reverse methods undo these in the opposite order. A chain of
 * records is reduced to one by sending three fixed points through it and solving for the single
 * turn, mirror and shift that give the same images. The point transforms also serve point arrays,
 * bounding boxes and the splitting of turned or mirrored placements into ready-turned pieces with
 * plain shifts. Records can be written as text and read back. The work relies on the global
 * M2dManager and M2dQueryer, which must exist first.
 */
#include "math2d/M2dStepRepeat.h"

#include <cmath>
#include <cstddef>
#include <tuple>
#include <utility>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"
#include "utility/StringManage.h"

// Null until M2dStepRepeatStartup has run.
TM2dStepRepeater* M2dStepRepeater = nullptr;

namespace {

// The three reference points every collapse and merge carries through the placements.
constexpr TFPoint kRef1{0, 0};
// The reference points form a right angle, so their cross product is far from zero and its sign
// shows a mirror clearly. The direction from kRef1 to kRef2 is 0 degrees, so the solved turn is
// read straight from the image's angle.
constexpr TFPoint kRef2{1000, 0};
constexpr TFPoint kRef3{0, 1000};

// The capacity of the fixed record array, and so the largest chain length that GetSimpleStepRepeat
// accepts.
constexpr int32_t kMaxLevels = static_cast<int32_t>(std::tuple_size_v<TConstStepRepeats>);

void CosSinOfDegree(double aDegree, double& aCos, double& aSin) {
  const double r = M2dManager->DegreeToRadian(aDegree);
  aCos = std::cos(r);
  aSin = std::sin(r);
}

TFPoint Sub(const TFPoint& a, const TFPoint& b) { return {a.X - b.X, a.Y - b.Y}; }

}  // namespace

// The base versions do nothing but throw, so a class that is to be called through them needs its
// own.
void TAbstractM2dStepRepeater::M2dStepRepeaterProc(int32_t) { throw EAbstractError(); }

bool TAbstractM2dStepRepeater::M2dStepRepeaterFunc(int32_t) { throw EAbstractError(); }

// ---- Point transforms ----

TFPoint TM2dStepRepeater::GetStepRepeatXY_Quick(const TFPoint& aXY, const TFPoint& datumnXY, double CosA, double SinA,
                                                bool mirrorX, const TFPoint& shiftXY) {
  double tx = aXY.X - datumnXY.X;
  double ty = aXY.Y - datumnXY.Y;
  // Only the cosine is tested: a value of 1 means no turn, and SinA is then ignored.
  if (!M2dQueryer->IsEqual_Float(CosA, 1)) {
    // tx is overwritten before ty is worked out, so the old X offset has to be kept for the second
    // formula.
    const double dx = tx;
    tx = CosA * dx - SinA * ty;
    ty = SinA * dx + CosA * ty;
  }
  // The mirror acts on the offset after the turn, so the order matters. Point (3,1), datum (1,0),
  // a turn of 90 degrees, mirror and shift (10,0): the offset (2,1) turns into (-1,2), and the
  // result is (11 + 1, 2) = (12,2). Without the mirror it would be (10,2).
  const double bx = datumnXY.X + shiftXY.X;
  return {mirrorX ? bx - tx : bx + tx, datumnXY.Y + shiftXY.Y + ty};
}

TFPoint TM2dStepRepeater::GetStepRepeatXY(const TFPoint& aXY, const TFPoint& datumnXY, double CosA, double SinA,
                                          bool mirrorX, const TFPoint& shiftXY) {
  return GetStepRepeatXY_Quick(aXY, datumnXY, CosA, SinA, mirrorX, shiftXY);
}

// Has the same parameters as GetStepRepeatXY so that UpdateStepRepeatValue can hand out either
// one; the cosine and sine are ignored, but the mirror still applies.
TFPoint TM2dStepRepeater::GetOnlyShiftXY(const TFPoint& aXY, const TFPoint& datumnXY, double, double, bool mirrorX,
                                         const TFPoint& shiftXY) {
  return GetShiftXY(aXY, datumnXY, mirrorX, shiftXY);
}

TFPoint TM2dStepRepeater::GetNonStepRepeatXY(const TFPoint& aXY, const TFPoint&, double, double, bool, const TFPoint&) {
  return aXY;
}

// The short form for records without a turn. Only the datum's X matters, since its Y cancels out:
// X = 7 mirrored about 5 and shifted by 10 gives 10 + 10 - 7 = 13.
TFPoint TM2dStepRepeater::GetShiftXY(const TFPoint& aXY, const TFPoint& datumnXY, bool mirrorX,
                                     const TFPoint& shiftXY) {
  return {shiftXY.X + (mirrorX ? 2 * datumnXY.X - aXY.X : aXY.X), shiftXY.Y + aXY.Y};
}

TFPoint TM2dStepRepeater::GetStepRepeatXY0(const TFPoint& aXY, const TFPoint& datumnXY, double ccwRotDeg, bool mirrorX,
                                           const TFPoint& shiftXY) {
  double c = 0, s = 0;
  CosSinOfDegree(ccwRotDeg, c, s);
  return GetStepRepeatXY_Quick(aXY, datumnXY, c, s, mirrorX, shiftXY);
}

TFPoint TM2dStepRepeater::GetStepRepeatXY1(const TFPoint& aXY, const TStepRepeat& aStpRpt) {
  return GetStepRepeatXY0(aXY, aStpRpt.srDatumnXY, aStpRpt.srCcwRotDeg, IsMirrored(aStpRpt), aStpRpt.srShiftXY);
}

// Collapses the chain anew on each call. For many points it is cheaper to call GetSimpleStepRepeat
// once and then GetStepRepeatXY1 for each point.
TFPoint TM2dStepRepeater::GetStepRepeatXY2(const TFPoint& aXY, const TConstStepRepeats& aStpRpts, int32_t aStpRptNum) {
  TStepRepeat simple{};
  GetSimpleStepRepeat(aStpRpts, aStpRptNum, simple);
  return GetStepRepeatXY1(aXY, simple);
}

// Undoes the shift, then the mirror, then the turn. With datum (1,0), 90 degrees, mirror and shift
// (10,0), the point (12,2) goes to (2,2), then (0,2), and a turn of -90 degrees about the datum
// gives back (3,1).
TFPoint TM2dStepRepeater::GetReverseStepRepeatXY0(const TFPoint& aStpRptXY, const TFPoint& datumnXY, double ccwRotDeg,
                                                  bool mirrorX, const TFPoint& shiftXY) {
  TFPoint q = Sub(aStpRptXY, shiftXY);
  if (mirrorX) q.X = 2 * datumnXY.X - q.X;
  if (!M2dQueryer->IsEqual_Float(ccwRotDeg, 0)) {
    double c = 0, s = 0;
    CosSinOfDegree(-ccwRotDeg, c, s);
    M2dManager->RotateXY(datumnXY.X, datumnXY.Y, q.X, q.Y, c, s, q.X, q.Y);
  }
  return q;
}

TFPoint TM2dStepRepeater::GetReverseStepRepeatXY1(const TFPoint& aStpRptXY, const TStepRepeat& aStpRpt) {
  return GetReverseStepRepeatXY0(aStpRptXY, aStpRpt.srDatumnXY, aStpRpt.srCcwRotDeg, IsMirrored(aStpRpt),
                                 aStpRpt.srShiftXY);
}

TFPoint TM2dStepRepeater::GetReverseStepRepeatXY2(const TFPoint& aStpRptXY, const TConstStepRepeats& aStpRpts,
                                                  int32_t aStpRptNum) {
  if (aStpRptNum <= 0) return aStpRptXY;
  TStepRepeat simple{};
  GetSimpleStepRepeat(aStpRpts, aStpRptNum, simple);
  return GetReverseStepRepeatXY1(aStpRptXY, simple);
}

// ---- Records and helpers ----

bool TM2dStepRepeater::GetQuickStepRepeatCosSin(const TStepRepeat& aStpRpt, double& aCosA, double& aSinA) {
  // An unturned record gets exactly 1 and 0, which lets GetStepRepeatXY_Quick skip its rotation.
  if (M2dQueryer->IsEqual_Float(aStpRpt.srCcwRotDeg, 0)) {
    aCosA = 1;
    aSinA = 0;
  } else {
    CosSinOfDegree(aStpRpt.srCcwRotDeg, aCosA, aSinA);
  }
  return true;
}

// Unpacks a record into loose values and the cheapest matching transform, for callers that place
// many points. A null record yields the identity. aCcwRotDeg is assigned only when the record has
// a turn; otherwise it keeps the caller's value.
void TM2dStepRepeater::UpdateStepRepeatValue(const TStepRepeat* pStpRpt, TGetStepRepeatXYFunc& aFuncGetXY,
                                             double& aCosA, double& aSinA, TFPoint& aDatumnXY, TFPoint& aShiftXY,
                                             double& aCcwRotDeg, bool& aMirrorX) {
  const auto bind = [this](TFPoint (TM2dStepRepeater::*aFunc)(const TFPoint&, const TFPoint&, double, double, bool,
                                                              const TFPoint&)) -> TGetStepRepeatXYFunc {
    // The returned function captures this, so it must not be called after the repeater is gone.
    return [this, aFunc](const TFPoint& a, const TFPoint& d, double c, double s, bool m, const TFPoint& sh) {
      return (this->*aFunc)(a, d, c, s, m, sh);
    };
  };
  aFuncGetXY = bind(&TM2dStepRepeater::GetNonStepRepeatXY);
  aDatumnXY = ZeroFPoint;
  aShiftXY = ZeroFPoint;
  aMirrorX = false;
  aCosA = 1;
  aSinA = 0;
  if (!pStpRpt) return;
  if (M2dQueryer->IsEqual_Float(pStpRpt->srCcwRotDeg, 0)) {
    aFuncGetXY = bind(&TM2dStepRepeater::GetOnlyShiftXY);
  } else {
    aCcwRotDeg = pStpRpt->srCcwRotDeg;
    CosSinOfDegree(aCcwRotDeg, aCosA, aSinA);
    aFuncGetXY = bind(&TM2dStepRepeater::GetStepRepeatXY);
  }
  aDatumnXY = pStpRpt->srDatumnXY;
  aMirrorX = IsMirrored(*pStpRpt);
  aShiftXY = pStpRpt->srShiftXY;
}

// Finds the turn, mirror and shift about DatumnXY that carry the org triangle onto the new one. It
// expects the new triangle to be a rigid, possibly mirrored, image of the first; new3 and org3
// serve only to detect the mirror.
void TM2dStepRepeater::GetStepRepeatInfo0(const TFPoint& DatumnXY, const TFPoint& org1, const TFPoint& org2,
                                          const TFPoint& org3, const TFPoint& new1, const TFPoint& new2,
                                          const TFPoint& new3, double& ccwRotDeg, bool& MirrorX, TFPoint& shiftXY) {
  // Working with edges instead of points removes the unknown shift from the angle calculation.
  const TFPoint d1 = Sub(org2, org1), d2 = Sub(org3, org1);
  const TFPoint e1 = Sub(new2, new1), e2 = Sub(new3, new1);
  // A mirror flips the orientation of the triangle.
  double orgCross = 0, newCross = 0;
  M2dManager->VectorCrossProduct(d1.X, d1.Y, d2.X, d2.Y, orgCross);
  M2dManager->VectorCrossProduct(e1.X, e1.Y, e2.X, e2.Y, newCross);
  // Opposite signs mean that the triangle was turned over. Points on one line give a product of 0
  // and count as not mirrored.
  const bool mirrored = orgCross * newCross < 0;
  double alpha = 0, beta = 0;
  M2dManager->VectorAngle_Degree(d1.X, d1.Y, alpha);
  M2dManager->VectorAngle_Degree(e1.X, e1.Y, beta);
  // Mirrored, the image direction is 180 - (alpha + theta): reflect beta to solve for theta alike.
  if (mirrored) beta = beta < 180 ? 180 - beta : 540 - beta;
  double theta;
  // The turn is beta minus alpha kept from going negative: alpha 30 and beta 10 give 340. In the
  // mirrored case an alpha of 0 and an image angle of 150 give beta = 30, and so a turn of 30.
  if (M2dQueryer->IsEqual_Float(alpha, 0))
    theta = beta;
  else
    theta = alpha >= beta ? 360 - (alpha - beta) : beta - alpha;
  // Equal non-zero angles come out above as 360, so the angle is normalised before it is used and
  // stored.
  M2dManager->RegularDegree_Float(theta);

  // Turning and mirroring org1 about the datum without a shift shows where it would land; the
  // remaining distance to new1 is the shift. The shift is therefore valid only together with this
  // datum.
  TFPoint n{};
  M2dManager->RotateXY_Degree(DatumnXY.X, DatumnXY.Y, org1.X, org1.Y, theta, n.X, n.Y);
  if (mirrored) n.X = 2 * DatumnXY.X - n.X;
  ccwRotDeg = theta;
  MirrorX = mirrored;
  shiftXY = Sub(new1, n);
}

TStepRepeat TM2dStepRepeater::GetStepRepeatInfo1(const TFPoint& DatumnXY, const TFPoint& org1, const TFPoint& org2,
                                                 const TFPoint& org3, const TFPoint& new1, const TFPoint& new2,
                                                 const TFPoint& new3) {
  double rot = 0;
  bool mirror = false;
  TFPoint shift{};
  GetStepRepeatInfo0(DatumnXY, org1, org2, org3, new1, new2, new3, rot, mirror, shift);
  return GetStepRepeatInfo2(DatumnXY, rot, mirror, shift);
}

TStepRepeat TM2dStepRepeater::GetStepRepeatInfo2(const TFPoint& DatumnXY, double ccwRotDeg, bool MirrorX,
                                                 const TFPoint& shiftXY) {
  return M2dManager->StepRepeat(DatumnXY, ccwRotDeg, MirrorX, shiftXY);
}

// Reduces the first aStpRptNum records to one equivalent record. A count of zero or less gives a
// blank record, and a count above the array's capacity throws before any record is read.
void TM2dStepRepeater::GetSimpleStepRepeat(const TConstStepRepeats& aStpRpts, int32_t aStpRptNum,
                                           TStepRepeat& aSimpleStepRepeat) {
  if (aStpRptNum > kMaxLevels) throw ERangeError();
  TStepRepeat r{};
  if (aStpRptNum > 0) {
    // The first record's datum is kept as the pivot of the result; the solved shift makes up for
    // the differing datums of later records.
    r.srDatumnXY = aStpRpts[0].srDatumnXY;
    TFPoint n1 = kRef1, n2 = kRef2, n3 = kRef3;
    // Each record works on the previous one's result, starting at index 0. Turns and mirrors do
    // not commute, so another order would give another placement.
    for (int32_t i = 0; i < aStpRptNum; ++i) {
      n1 = GetStepRepeatXY1(n1, aStpRpts[i]);
      n2 = GetStepRepeatXY1(n2, aStpRpts[i]);
      n3 = GetStepRepeatXY1(n3, aStpRpts[i]);
    }
    bool mirror = false;
    GetStepRepeatInfo0(r.srDatumnXY, kRef1, kRef2, kRef3, n1, n2, n3, r.srCcwRotDeg, mirror, r.srShiftXY);
    r.srMirrorX = MirrorFlag(mirror);
  }
  // Assigned last from a local, so the target may itself be one of the records being read.
  aSimpleStepRepeat = r;
}

// Gives the one record that equals applying frStpRpt first and toStpRpt second. Two turns of 90
// degrees become one of 180, and two mirrors cancel because the triangle is turned over twice.
TStepRepeat TM2dStepRepeater::MergeTwoStepRepeats(const TStepRepeat& frStpRpt, const TStepRepeat& toStpRpt) {
  TStepRepeat r = DefaultStepRepeat;
  r.srDatumnXY = frStpRpt.srDatumnXY;
  const TFPoint n1 = GetStepRepeatXY1(GetStepRepeatXY1(kRef1, frStpRpt), toStpRpt);
  const TFPoint n2 = GetStepRepeatXY1(GetStepRepeatXY1(kRef2, frStpRpt), toStpRpt);
  const TFPoint n3 = GetStepRepeatXY1(GetStepRepeatXY1(kRef3, frStpRpt), toStpRpt);
  bool mirror = false;
  GetStepRepeatInfo0(r.srDatumnXY, kRef1, kRef2, kRef3, n1, n2, n3, r.srCcwRotDeg, mirror, r.srShiftXY);
  r.srMirrorX = MirrorFlag(mirror);
  return r;
}

// Returns the upright box round the placed rectangle, and hands the cosine and sine back for
// reuse. All four corners are needed, since a turn can make a different one the extreme: 0..2 by
// 0..1 turned by 90 degrees about the origin gives -1..0 by 0..2.
TFRect TM2dStepRepeater::GetStepRepeatMinMax(const TFRect& aMinMax, const TStepRepeat& aStpRpt, double& aRotCosA,
                                             double& aRotSinA) {
  const TFPoint corners[4] = {{aMinMax.Left, aMinMax.Bottom},
                              {aMinMax.Right, aMinMax.Bottom},
                              {aMinMax.Right, aMinMax.Top},
                              {aMinMax.Left, aMinMax.Top}};
  const bool turns = !M2dQueryer->IsEqual_Float(aStpRpt.srCcwRotDeg, 0);
  if (turns) {
    CosSinOfDegree(aStpRpt.srCcwRotDeg, aRotCosA, aRotSinA);
  } else {
    aRotCosA = 1;
    aRotSinA = 0;
  }
  TFRect r{};
  for (int i = 0; i < 4; ++i) {
    const TFPoint p = turns ? GetStepRepeatXY_Quick(corners[i], aStpRpt.srDatumnXY, aRotCosA, aRotSinA,
                                                    IsMirrored(aStpRpt), aStpRpt.srShiftXY)
                            : GetShiftXY(corners[i], aStpRpt.srDatumnXY, IsMirrored(aStpRpt), aStpRpt.srShiftXY);
    // The first corner seeds the box; starting from the zero rectangle would wrongly draw the
    // origin into it.
    if (i == 0) {
      r.Left = r.Right = p.X;
      r.Bottom = r.Top = p.Y;
      continue;
    }
    r.Left = std::fmin(r.Left, p.X);
    r.Right = std::fmax(r.Right, p.X);
    r.Bottom = std::fmin(r.Bottom, p.Y);
    r.Top = std::fmax(r.Top, p.Y);
  }
  return r;
}

// False for a record that only shifts, which is what Convert_Break_MirrorRotate leaves as it is.
bool TM2dStepRepeater::Has_MrX_Rotate_TStepRepeat(const TStepRepeat& aStpRpt) {
  return !M2dQueryer->IsEqual_Float(aStpRpt.srCcwRotDeg, 0) || IsMirrored(aStpRpt);
}

bool TM2dStepRepeater::Has_MrX_Rotate_TDynStepRepeats(const TDynStepRepeats& aSrs) {
  for (const TStepRepeat& sr : aSrs)
    if (Has_MrX_Rotate_TStepRepeat(sr)) return true;
  return false;
}

bool TM2dStepRepeater::Has_MrX_Rotate_TEditStepRepeat(const TEditStepRepeat& aEdSr) {
  return Has_MrX_Rotate_TDynStepRepeats(aEdSr.esStepRepeats);
}

bool TM2dStepRepeater::Has_MrX_Rotate_TDynEditStepRepeats(const TDynEditStepRepeats& aEdSrs) {
  for (const TEditStepRepeat& e : aEdSrs)
    if (Has_MrX_Rotate_TEditStepRepeat(e)) return true;
  return false;
}

// ---- Point sets ----

void TM2dStepRepeater::StepRepeat_TConstFPoints(TOpenArray<TFPoint> aPolygon, int32_t stId, int32_t endID,
                                                const TStepRepeat& aStpRpt) {
  // An empty range returns before the bounds check, so a count of 0, passed on as an endID of -1,
  // is harmless.
  if (endID < stId || M2dQueryer->IsEmpty_TStepRepeat(aStpRpt)) return;
  // endID is inclusive and is compared with the array's last index, before any point has been
  // changed.
  if (stId < 0 || endID > aPolygon.high) throw ERangeError();
  const bool mirror = IsMirrored(aStpRpt);
  // The turn is tested once and its cosine and sine computed once for the whole set.
  if (M2dQueryer->IsEqual_Float(aStpRpt.srCcwRotDeg, 0)) {
    for (int32_t i = stId; i <= endID; ++i)
      aPolygon.data[i] = GetShiftXY(aPolygon.data[i], aStpRpt.srDatumnXY, mirror, aStpRpt.srShiftXY);
  } else {
    double c = 0, s = 0;
    CosSinOfDegree(aStpRpt.srCcwRotDeg, c, s);
    for (int32_t i = stId; i <= endID; ++i)
      aPolygon.data[i] = GetStepRepeatXY_Quick(aPolygon.data[i], aStpRpt.srDatumnXY, c, s, mirror, aStpRpt.srShiftXY);
  }
}

void TM2dStepRepeater::StepRepeat_TConstFPoints(TOpenArray<TFPoint> aPolygon, int32_t aPtNum,
                                                const TStepRepeat& aStpRpt) {
  StepRepeat_TConstFPoints(aPolygon, 0, aPtNum - 1, aStpRpt);
}

void TM2dStepRepeater::StepRepeat_TDynFPoints(TDynFPoints& aPolygon, const TStepRepeat& aStpRpt) {
  if (aPolygon.empty()) return;
  StepRepeat_TConstFPoints(TOpenArray<TFPoint>(aPolygon), 0, static_cast<int32_t>(aPolygon.size()) - 1, aStpRpt);
}

void TM2dStepRepeater::StepRepeat_TDynDynFPoints(TDynDynFPoints& aPolygons, const TStepRepeat& aStpRpt) {
  for (TDynFPoints& p : aPolygons) StepRepeat_TDynFPoints(p, aStpRpt);
}

// ---- Pieces and text ----

bool TM2dStepRepeater::Convert_Break_MirrorRotate(const TDynEditStepRepeats& oEdStpRpts,
                                                  TDynEditStepRepeats& nEdStpRpts) {
  // The source is read after the target is emptied: keep it apart when both are one array.
  TDynEditStepRepeats sameArray;
  const TDynEditStepRepeats* src = &oEdStpRpts;
  if (&oEdStpRpts == &nEdStpRpts) {
    sameArray = oEdStpRpts;
    src = &sameArray;
  }
  M2dManager->Clear_TDynEditStepRepeats(nEdStpRpts);
  // False means there was nothing to break up, which includes a source whose placements only
  // shift; the target is then left empty.
  if (src->empty() || !Has_MrX_Rotate_TDynEditStepRepeats(*src)) return false;

  for (const TEditStepRepeat& piece : *src) {
    // The base piece keeps its original points and collects the shift-only placements. It is
    // stored even if none turn up.
    TEditStepRepeat base = piece;
    base.esStepRepeats.clear();
    nEdStpRpts.push_back(std::move(base));
    // Kept as an index because a later push_back may move the elements and leave a reference
    // dangling.
    const size_t b = nEdStpRpts.size() - 1;
    for (const TStepRepeat& s : piece.esStepRepeats) {
      if (!Has_MrX_Rotate_TStepRepeat(s)) {
        nEdStpRpts[b].esStepRepeats.push_back(s);
        continue;
      }
      TStepRepeat shiftOnly = s;
      shiftOnly.srCcwRotDeg = 0;
      shiftOnly.srMirrorX = 0;
      // A copy made for the same turn, mirror and datum already holds the points so placed, shifted
      // by its own placement's shift: the rest of this placement is the difference of the shifts.
      size_t found = 0;
      // Starts behind the base piece, so only copies made from this same piece can match. That
      // also leaves 0 free to mean not found.
      for (size_t k = b + 1; k < nEdStpRpts.size() && found == 0; ++k) {
        const TStepRepeat& ref = nEdStpRpts[k].esOldPieceStpRpt;
        if (M2dQueryer->IsEqual_Float(ref.srCcwRotDeg, s.srCcwRotDeg) && IsMirrored(ref) == IsMirrored(s) &&
            M2dQueryer->IsEqual_TFPoint(ref.srDatumnXY, s.srDatumnXY))
          found = k;
      }
      if (found != 0) {
        // If the copy was made with shift (10,0) and this placement has (25,5), the copy needs a
        // further (15,5).
        shiftOnly.srShiftXY = Sub(s.srShiftXY, nEdStpRpts[found].esOldPieceStpRpt.srShiftXY);
        nEdStpRpts[found].esStepRepeats.push_back(shiftOnly);
        continue;
      }
      TEditStepRepeat placed = piece;
      placed.esStepRepeats.clear();
      // The whole placement, shift included, goes into the copy's points, so the copy's own first
      // placement below has a zero shift.
      StepRepeat_TDynFPoints(placed.esPiecePoints, s);
      M2dQueryer->GetMinMax_TDynFPoints1(placed.esPiecePoints, placed.esPieceMinMax);
      placed.esPieceDatumn = s.srDatumnXY;
      // The source's box and full record stay with the copy; the search above compares later
      // placements with this record.
      placed.esOldPieceMinMax = piece.esPieceMinMax;
      placed.esOldPieceStpRpt = s;
      shiftOnly.srShiftXY = ZeroFPoint;
      placed.esStepRepeats.push_back(shiftOnly);
      nEdStpRpts.push_back(std::move(placed));
    }
  }
  return !nEdStpRpts.empty();
}

bool TM2dStepRepeater::TStepRepeatToString(const TStepRepeat& aStpRpt, std::string& sStpRpt, const std::string& sSplit,
                                           uint8_t aNumDecimal) {
  // Always '.' as the decimal separator, whatever the user's number format: a text written under one
  // locale reads back under another, and a ',' separator cannot split a number. The rotation always
  // has one decimal.
  const int d = aNumDecimal;
  // Writes datum X and Y, turn, mirror flag, and shift X and Y, each followed by the separator,
  // the last one too. With two decimals and ',' a record may read 1.00,2.00,90.0,1,3.00,4.00, in
  // full.
  sStpRpt = Format(
      "%.*f%s%.*f%s%.*f%s%d%s%.*f%s%.*f%s",
      {d, aStpRpt.srDatumnXY.X, sSplit, d, aStpRpt.srDatumnXY.Y, sSplit, 1, aStpRpt.srCcwRotDeg, sSplit,
       static_cast<int>(aStpRpt.srMirrorX), sSplit, d, aStpRpt.srShiftXY.X, sSplit, d, aStpRpt.srShiftXY.Y, sSplit});
  return !sStpRpt.empty();
}

bool TM2dStepRepeater::StringToTStepRepeat(const std::string& sStpRpt, TStepRepeat& aStpRpt,
                                           const std::string& sSplit) {
  // Empty text resets the record to the default and reports false.
  if (sStpRpt.empty()) {
    aStpRpt = DefaultStepRepeat;
    return false;
  }
  // An empty field between two separators becomes a blank one, which then fails as a number instead
  // of being skipped and shifting the fields after it.
  std::string text;
  const std::size_t k = sSplit.size();
  for (std::size_t i = 0; i < sStpRpt.size();) {
    // An empty separator would match at every position without moving i forward, so the text is
    // then copied one character at a time.
    if (k == 0 || sStpRpt.compare(i, k, sSplit) != 0) {
      text += sStpRpt[i++];
      continue;
    }
    text += sSplit;
    i += k;
    // With ',' as separator, "1,,3" becomes "1, ,3". At the end of the text the comparison finds
    // nothing, so a trailing separator adds no blank.
    if (sStpRpt.compare(i, k, sSplit) == 0) text += ' ';
  }
  T256Strings fields;
  int32_t n = 0;
  StringManager->GetT256Strings(text, sSplit, n, fields, false);

  // Built aside: a field that is not a number raises before the caller's record changes.
  TStepRepeat r = DefaultStepRepeat;
  // Shorter texts are accepted in stages: two fields set the datum, a third the turn and a fourth
  // the mirror. The shift needs both of its fields, so with five the fifth is ignored and the
  // default shift stays.
  if (n >= 2) r.srDatumnXY = {StrToFloat(fields[0]), StrToFloat(fields[1])};
  if (n >= 3) r.srCcwRotDeg = StrToFloat(fields[2]);
  // The writer writes the flag's whole value: any non-zero value reads back as set.
  if (n >= 4) r.srMirrorX = MirrorFlag(StrToInt(fields[3]) != 0);
  if (n >= 6) r.srShiftXY = {StrToFloat(fields[4]), StrToFloat(fields[5])};
  aStpRpt = r;
  // With fewer than two fields the caller's record has become the default one and the result is
  // false.
  return n >= 2;
}

// Has to run before anything uses the global repeater.
void M2dStepRepeatStartup() { M2dStepRepeater = TM2dStepRepeater::Create(); }

// After this the global repeater must not be used until startup has run again.
void M2dStepRepeatShutdown() { M2dStepRepeater->Free(); }
