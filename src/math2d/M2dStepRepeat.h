#pragma once
// The 2D library's step-and-repeat service: applies the placement of a TStepRepeat to points and point
// sets, inverts it, collapses nested placements into one, solves a placement from three point pairs,
// bounds a placed rectangle, splits pieces whose placements turn or mirror them, and reads and writes
// a placement as one line of text.
//
// The placement P maps p to datum + M(R(p - datum)) + shift: R turns counter-clockwise (y up) by
// srCcwRotDeg, M negates x when srMirrorX is set (any non-zero value; this service stores -1). The
// array fields (srNX, srNY, srDX, srDY) are carried and copied, never applied.
#include <cstdint>
#include <functional>
#include <string>

#include "math2d/M2dTypeDefine.h"
#include "platform/OpenArray.h"
#include "utility/ServiceTemplate.h"

// The mirror flag read as set for any non-zero value, and written as -1.
inline bool IsMirrored(const TStepRepeat& aSr) { return aSr.srMirrorX != 0; }
inline int32_t MirrorFlag(bool aMirrorX) { return aMirrorX ? -1 : 0; }

// One of GetNonStepRepeatXY, GetOnlyShiftXY or GetStepRepeatXY bound to the service.
using TGetStepRepeatXYFunc = std::function<TFPoint(const TFPoint& aXY, const TFPoint& datumnXY, double CosA,
                                                   double SinA, bool mirrorX, const TFPoint& shiftXY)>;

class TAbstractM2dStepRepeater {
 public:
  // Declared for descendants; this library implements neither, so a call raises EAbstractError.
  virtual void M2dStepRepeaterProc(int32_t x);
  virtual bool M2dStepRepeaterFunc(int32_t x);

 protected:
  virtual ~TAbstractM2dStepRepeater() = default;
};

class TM2dStepRepeater;
extern TM2dStepRepeater* M2dStepRepeater;

class TM2dStepRepeater : public TAbstractM2dStepRepeater, public TService<TM2dStepRepeater, &M2dStepRepeater> {
  RV_SERVICE(TM2dStepRepeater, M2dStepRepeater)

 public:
  static constexpr const char* UnitName = "M2dStepRepeat";

  // ---- Point transforms ----
  // P(aXY) with the given cosine and sine; a cosine of 1 (IsEqual_Float) skips the turn.
  TFPoint GetStepRepeatXY_Quick(const TFPoint& aXY, const TFPoint& datumnXY, double CosA, double SinA, bool mirrorX,
                                const TFPoint& shiftXY);
  TFPoint GetStepRepeatXY(const TFPoint& aXY, const TFPoint& datumnXY, double CosA, double SinA, bool mirrorX,
                          const TFPoint& shiftXY);
  // GetShiftXY; the cosine and sine are ignored.
  TFPoint GetOnlyShiftXY(const TFPoint& aXY, const TFPoint& datumnXY, double CosA, double SinA, bool mirrorX,
                         const TFPoint& shiftXY);
  // aXY unchanged.
  TFPoint GetNonStepRepeatXY(const TFPoint& aXY, const TFPoint& datumnXY, double CosA, double SinA, bool mirrorX,
                             const TFPoint& shiftXY);
  // Mirror and shift only.
  TFPoint GetShiftXY(const TFPoint& aXY, const TFPoint& datumnXY, bool mirrorX, const TFPoint& shiftXY);
  TFPoint GetStepRepeatXY0(const TFPoint& aXY, const TFPoint& datumnXY, double ccwRotDeg, bool mirrorX,
                           const TFPoint& shiftXY);
  TFPoint GetStepRepeatXY1(const TFPoint& aXY, const TStepRepeat& aStpRpt);
  // Through the levels 0 to aStpRptNum - 1 collapsed into one (GetSimpleStepRepeat).
  TFPoint GetStepRepeatXY2(const TFPoint& aXY, const TConstStepRepeats& aStpRpts, int32_t aStpRptNum);
  // The inverse of P: unshift, unmirror, turn back.
  TFPoint GetReverseStepRepeatXY0(const TFPoint& aStpRptXY, const TFPoint& datumnXY, double ccwRotDeg, bool mirrorX,
                                  const TFPoint& shiftXY);
  TFPoint GetReverseStepRepeatXY1(const TFPoint& aStpRptXY, const TStepRepeat& aStpRpt);
  // aStpRptXY itself when aStpRptNum <= 0.
  TFPoint GetReverseStepRepeatXY2(const TFPoint& aStpRptXY, const TConstStepRepeats& aStpRpts, int32_t aStpRptNum);

  // ---- Records and helpers ----
  // Cosine 1 and sine 0 for no turn (IsEqual_Float), else those of the rotation. Always true.
  bool GetQuickStepRepeatCosSin(const TStepRepeat& aStpRpt, double& aCosA, double& aSinA);
  // Prepares a loop over many points: the function to call per point and its arguments. Without a
  // record: GetNonStepRepeatXY with an identity; a record without turn: GetOnlyShiftXY (aCcwRotDeg
  // left as it is); else GetStepRepeatXY with the rotation's cosine and sine.
  void UpdateStepRepeatValue(const TStepRepeat* pStpRpt, TGetStepRepeatXYFunc& aFuncGetXY, double& aCosA, double& aSinA,
                             TFPoint& aDatumnXY, TFPoint& aShiftXY, double& aCcwRotDeg, bool& aMirrorX);
  // The placement about DatumnXY that carries org1..org3 to new1..new3 (a congruent pair of triangles):
  // the mirror from the triangles' orientations, the rotation in [0, 360), then the shift.
  void GetStepRepeatInfo0(const TFPoint& DatumnXY, const TFPoint& org1, const TFPoint& org2, const TFPoint& org3,
                          const TFPoint& new1, const TFPoint& new2, const TFPoint& new3, double& ccwRotDeg,
                          bool& MirrorX, TFPoint& shiftXY);
  // The same as a record; array fields as in DefaultStepRepeat.
  TStepRepeat GetStepRepeatInfo1(const TFPoint& DatumnXY, const TFPoint& org1, const TFPoint& org2, const TFPoint& org3,
                                 const TFPoint& new1, const TFPoint& new2, const TFPoint& new3);
  TStepRepeat GetStepRepeatInfo2(const TFPoint& DatumnXY, double ccwRotDeg, bool MirrorX, const TFPoint& shiftXY);
  // One record equivalent to levels 0 to aStpRptNum - 1 applied in turn, about level 0's datum. All zero
  // (counts too) for aStpRptNum <= 0; ERangeError above 50.
  void GetSimpleStepRepeat(const TConstStepRepeats& aStpRpts, int32_t aStpRptNum, TStepRepeat& aSimpleStepRepeat);
  // One record equivalent to frStpRpt followed by toStpRpt, about frStpRpt's datum; one copy, no pitch.
  TStepRepeat MergeTwoStepRepeats(const TStepRepeat& frStpRpt, const TStepRepeat& toStpRpt);
  // The y-up bounding rectangle of aMinMax placed by the record, with the cosine and sine used.
  TFRect GetStepRepeatMinMax(const TFRect& aMinMax, const TStepRepeat& aStpRpt, double& aRotCosA, double& aRotSinA);
  // The placement turns or mirrors.
  bool Has_MrX_Rotate_TStepRepeat(const TStepRepeat& aStpRpt);
  bool Has_MrX_Rotate_TDynStepRepeats(const TDynStepRepeats& aSrs);
  bool Has_MrX_Rotate_TEditStepRepeat(const TEditStepRepeat& aEdSr);
  bool Has_MrX_Rotate_TDynEditStepRepeats(const TDynEditStepRepeats& aEdSrs);

  // ---- Point sets, placed in place; nothing for an empty set or the identity (IsEmpty_TStepRepeat) ----
  void StepRepeat_TDynFPoints(TDynFPoints& aPolygon, const TStepRepeat& aStpRpt);
  void StepRepeat_TDynDynFPoints(TDynDynFPoints& aPolygons, const TStepRepeat& aStpRpt);
  // Points stId to endID inclusive; nothing when endID < stId. ERangeError, before anything is
  // written, for an index outside the buffer.
  void StepRepeat_TConstFPoints(TOpenArray<TFPoint> aPolygon, int32_t stId, int32_t endID, const TStepRepeat& aStpRpt);
  // Points 0 to aPtNum - 1.
  void StepRepeat_TConstFPoints(TOpenArray<TFPoint> aPolygon, int32_t aPtNum, const TStepRepeat& aStpRpt);

  // ---- Pieces and text ----
  // Rewrites pieces so that they are placed by shifts only: each piece keeps its shift-only placements;
  // its turning or mirroring placements go to copies of the piece whose points are placed by the
  // turn and mirror, one copy per (rotation, mirror, datum), each listing shift-only placements. False,
  // with nEdStpRpts empty, when no placement turns or mirrors.
  bool Convert_Break_MirrorRotate(const TDynEditStepRepeats& oEdStpRpts, TDynEditStepRepeats& nEdStpRpts);
  // "x;y;rot;mirror;shiftx;shifty;" with sSplit after every field, the rotation with one decimal, the
  // other numbers with aNumDecimal decimals, always with '.', the mirror flag as its integer value.
  // The array fields are not written.
  bool TStepRepeatToString(const TStepRepeat& aStpRpt, std::string& sStpRpt, const std::string& sSplit,
                           uint8_t aNumDecimal);
  // Reads the text form; fields missing at the end keep DefaultStepRepeat's values. True when the datum
  // at least was read; an empty text gives DefaultStepRepeat and false. A field that is not a number
  // (an empty one between two separators too) raises EConvertError and leaves aStpRpt as it was.
  bool StringToTStepRepeat(const std::string& sStpRpt, TStepRepeat& aStpRpt, const std::string& sSplit);

 private:
  TM2dStepRepeater() = default;
  ~TM2dStepRepeater() override = default;
};

void M2dStepRepeatStartup();
void M2dStepRepeatShutdown();
