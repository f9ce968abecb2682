#pragma once
// The records, enumerations, sets, arrays and callback types the whole 2D library shares, and the
// names of the length and angle units.
//
// Coordinates, lengths and angles are doubles; integer coordinates are signed 32-bit; every enumeration
// is a 32-bit unsigned value, also inside records; a set of up to eight members is one byte. Records
// with several views of one storage (x1/sx/sXY, Left/LeftTop, ...) hold them in an anonymous union.
// TEditShape and TStepRepeat keep natural alignment: nothing reads them as bytes, and packing them
// would leave doubles misaligned behind every reference to their fields.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/EnumSet.h"
#include "platform/Graphics.h"
#include "platform/Types.h"

class TList;

// ---- Enumerations and their sets ----

enum TEditShapeType : uint32_t { esNone, esPoint, esLine, esArc, esCircle, esRectangle, esPolygon, esDummyType };

enum TShapeState : uint32_t { ssSel, ssHide, ssDel, ssFreezed, ssShowCtrlPt, ssMarked, ssUsed, ssNewCreated };
using TShapeStates = TEnumSet<TShapeState>;

enum TAxisType : uint32_t { axsX, axsY, axsZ };
using TAxisTypes = TEnumSet<TAxisType>;

enum TValueUnit : uint32_t { uInch, uMil, uCM, uMM, uUM, uNM };

enum TM2dAlign : uint32_t {
  maCentral,
  maLeft,
  maTop,
  maRight,
  maBottom,
  maLeftTop,
  maRightTop,
  maLeftBottom,
  maRightBottom
};

enum TCorner : uint32_t { cnUpperRight, cnUpperLeft, cnLowerLeft, cnLowerRight };
using TCorners = TEnumSet<TCorner>;

enum TBezierCurveType : uint32_t { btCubic, btQuadratic, btLinear };

enum TLineEndType : uint32_t { leRound, leSqrExtend, leSqrFlat, leShape };

enum TShapeInterctMode : uint32_t { itmNone, itmIntersected, itmInside };
using TShapeInterctModes = TEnumSet<TShapeInterctMode>;

enum TLineIntersectionMode : uint32_t { lNoIntersection, lTouch, lIntersection, lOverlap };
using TLineIntersectionModes = TEnumSet<TLineIntersectionMode>;

enum TLinesResult : uint32_t { lrCoLine, lrParallel, lrCross };

enum TRotateOrient : uint32_t { oCCW, oCW };
using TRotateOrients = TEnumSet<TRotateOrient>;

enum TLineArcMode : uint32_t { laPts, laArc };

// ---- Records ----

struct TFPoint {
  double X;
  double Y;
};

struct TFRect {
  union {
    struct {
      double Left;
      double Top;
      double Right;
      double Bottom;
    };
    struct {
      TFPoint LeftTop;
      TFPoint RightBottom;
    };
  };
};

// A stroke from (x1, y1) to (x2, y2) of width lnW.
struct TFLine {
  double lnW;
  double dummyFloat;
  union {
    struct {
      double x1;
      double y1;
      double x2;
      double y2;
    };
    struct {
      double sx;
      double sy;
      double ex;
      double ey;
    };
    struct {
      TFPoint sXY;
      TFPoint eXY;
    };
  };
};

// Up to three points (laPts) or an arc by start, end, centre and orientation (laArc).
struct TFLineArc {
  TLineArcMode laType;
  double lnW;
  union {
    struct {
      uint8_t laPtNum;
      TFPoint laPoints[3];
    };
    struct {
      TFPoint laArcSXY;
      TFPoint laArcEXY;
      TFPoint laArcCXY;
      TRotateOrient laArcOrient;
    };
  };
};

struct TVecPoint;
using PVecPoint = TVecPoint*;
// A node of a doubly linked point chain held by a head and a tail pointer.
struct TVecPoint {
  PVecPoint prior;
  PVecPoint next;
  TFPoint XY;
};

struct TBzPoint;
using PBzPoint = TBzPoint*;
// One linked cubic Bezier segment from XY1 to XY2 with control points CP1, CP2.
struct TBzPoint {
  PBzPoint prior;
  PBzPoint next;
  TFPoint XY1;
  TFPoint CP1;
  TFPoint CP2;
  TFPoint XY2;
};

struct TNurbControlPoint;
using PNurbControlPoint = TNurbControlPoint*;
struct TNurbControlPoint {
  PNurbControlPoint prior;
  PNurbControlPoint next;
  TFPoint nbCtrlXY;
  double nbCtrlWeight;
};

struct TVecPolygon {
  TFPoint vpCXY;
  TFRect vpMinMax;  // image order
  PVecPoint vpPolyHead;
  PVecPoint vpPolyTail;
};

// An editable shape; esShapeTp chooses the geometry part.
struct TEditShape {
  std::string esName;
  TEditShapeType esShapeTp;
  TFRect esMinMax;
  uint8_t esExtraID;
  int32_t esDummyInt;
  double esDummyFloat;
  void* esDummyPointer;
  union {
    struct {
      TFPoint ptXY;
      double ptRad;
    };
    struct {
      TFPoint lineSXY;
      TFPoint lineEXY;
      double lineRad;
    };
    struct {
      TFPoint arcSXY;
      TFPoint arcEXY;
      TFPoint arcCXY;
      TRotateOrient arcOrnt;
      double arcLineRad;
    };
    struct {
      TFPoint cirCXY;
      double cirRad;
    };
    struct {
      TFPoint rectCXY;
      double rectRadX;
      double rectRadY;
    };
    struct {
      TList* fPointLst;
    };
    struct {
      int32_t dummyIntegers[21];
    };
  };
};

// A placement: turn counter-clockwise about srDatumnXY by srCcwRotDeg, mirror x about the datum when
// srMirrorX is set (any non-zero value), then shift by srShiftXY; srNX x srNY copies at srDX, srDY.
struct TStepRepeat {
  TFPoint srDatumnXY;
  double srCcwRotDeg;
  int32_t srMirrorX;
  TFPoint srShiftXY;
  union {
    struct {
      uint16_t srNX;
      uint16_t srNY;
    };
    int32_t srStpRptDCode;
  };
  double srDX;
  double srDY;
};

using TDynFPoints = std::vector<TFPoint>;
using TDynStepRepeats = std::vector<TStepRepeat>;

struct TEditStepRepeat {
  std::string esPieceName;
  TFRect esPieceMinMax;
  TDynFPoints esPiecePoints;
  TFPoint esPieceDatumn;
  double esPieceCcwRotDeg;
  int32_t esPieceMirrorX;
  TFPoint esPieceShiftXY;
  TShapeStates esPieceStates;
  TDynStepRepeats esStepRepeats;
  TFRect esOldPieceMinMax;
  TStepRepeat esOldPieceStpRpt;
};

struct TGrid {
  double grdWidth;
  TList* grdObjList;
};

struct TQuadTreeNode;
using TQuadTreeNodes = TQuadTreeNode[4];
using PQuadTreeNodes = TQuadTreeNodes*;
struct TQuadTreeNode {
  TFRect nodeMinMax;
  TList* nodeObjects;
  PQuadTreeNodes nodeChilds;  // nullptr for a leaf
  int32_t nodeIntDummy;
  double nodeFloatDummy;
  double nodeFloatDummy1;
  void* nodeDummyPointer;
};

// ---- Working records of the record lists ----

// One piece of an arc: from arcSXY to arcEXY about arcCXY in the sense arcOrient.
struct TFArc {
  TFPoint arcCXY;
  TFPoint arcSXY;
  TFPoint arcEXY;
  TRotateOrient arcOrient;
};

// A rectangle of a rectangle merge: mmGroupID -1 while it belongs to no group.
struct TMinMaxSortItem {
  TFRect mmMinMax;
  int32_t mmDummyInt;
  int32_t mmGroupID;
  double mmArea;
};

// A point of a travel path with the length travelled to it.
struct TXyTrek {
  TFPoint trkXY;
  double trkLength;
  int32_t trkID;
  void* trkObj;
};

// A group of objects; the record owns its object list (not the objects).
struct TObjGroup {
  TFRect grpMinMax;
  int32_t grpID;
  TList* grpObjList;
};

using PFArc = TFArc*;
using PMinMaxSortItem = TMinMaxSortItem*;
using PXyTrek = TXyTrek*;
using PObjGroup = TObjGroup*;

// ---- Arrays ----

using TDynPoints = std::vector<TPoint>;
using TDynDynPoints = std::vector<TDynPoints>;
using TDynDynFPoints = std::vector<TDynFPoints>;
using TDynFLines = std::vector<TFLine>;
using TDynIntegers = std::vector<int32_t>;
using TDynFloats = std::vector<double>;
using TDynBytes = std::vector<uint8_t>;
using TDynBooleans = std::vector<uint8_t>;  // one-byte Booleans (std::vector<bool> has no element storage)
using TDynStrings = std::vector<std::string>;
using TDynColors = std::vector<TColor>;
using TDynEditShapes = std::vector<TEditShape>;
using TDynEditStepRepeats = std::vector<TEditStepRepeat>;
using TDynGrids = std::vector<TGrid>;
using TDynDynGrids = std::vector<TDynGrids>;

// Exactly 2,000,000 integer points; far too big for the stack, always passed by reference.
using TConstPoints = std::array<TPoint, 2000000>;
// The nested step-and-repeat levels.
using TConstStepRepeats = std::array<TStepRepeat, 50>;

// ---- Pointer types ----

using PFPoint = TFPoint*;
using PFRect = TFRect*;
using PFLine = TFLine*;
using PFLineArc = TFLineArc*;
using PEditShape = TEditShape*;
using PStepRepeat = TStepRepeat*;
using PLineIntersectionMode = TLineIntersectionMode*;
using PLinesResult = TLinesResult*;
using PDynBooleans = TDynBooleans*;
using PDynColors = TDynColors*;
using PDynDynFPoints = TDynDynFPoints*;
using PFloat = double*;

// ---- Callbacks (a caller calls one only when it is assigned) ----

using TRunningProgressProc =
    std::function<void(const std::string& aCaption, uint8_t aPersent, uint32_t* pEllapsedMSec, uint32_t* pRemainMSec)>;
using TOnOutputLogInfoProc = std::function<void(const std::string& sLog)>;
using TSetStringProc = std::function<void(void* Sender, const std::string& aStr)>;
using TProgressEvent =
    std::function<void(void* Sender, const std::string& TaskName, const std::string& aMainCaption,
                       const std::string& aSubCaption, uint8_t MainPos_Of_100, uint8_t SubPos_Of_100)>;
using TProgressEndEvent = std::function<void(void* Sender, const std::string& TaskInfo, int32_t TotalMsec)>;

// ---- Unit names ----

inline constexpr const char* ValueUnitNames[6] = {"Inch", "Mil", "CM", "MM", "UM", "NM"};
inline constexpr const char* AngleUnitNames[2] = {"Degree", "Radian"};

// ---- Layouts other code relies on ----

static_assert(std::is_standard_layout_v<TFPoint> && sizeof(TFPoint) == 16);
static_assert(std::is_standard_layout_v<TFRect> && sizeof(TFRect) == 32);
static_assert(offsetof(TFRect, Right) == 16 && offsetof(TFRect, RightBottom) == 16);
static_assert(std::is_standard_layout_v<TFLine> && sizeof(TFLine) == 48);
static_assert(offsetof(TFLine, x1) == 16 && offsetof(TFLine, eXY) == 32 && offsetof(TFLine, ey) == 40);
static_assert(std::is_standard_layout_v<TFLineArc> && sizeof(TFLineArc) == 72);
static_assert(offsetof(TFLineArc, laPoints) == 24 && offsetof(TFLineArc, laArcOrient) == 64);
static_assert(std::is_standard_layout_v<TVecPoint> && offsetof(TVecPoint, XY) == 16);
static_assert(std::is_trivially_copyable_v<TVecPoint> && std::is_trivially_copyable_v<TBzPoint> &&
              std::is_trivially_copyable_v<TNurbControlPoint> && std::is_trivially_copyable_v<TFLineArc>);
static_assert(std::is_standard_layout_v<TStepRepeat> && sizeof(TStepRepeat) == 72);
static_assert(offsetof(TStepRepeat, srShiftXY) == 32 && offsetof(TStepRepeat, srNY) == 50 &&
              offsetof(TStepRepeat, srStpRptDCode) == 48 && offsetof(TStepRepeat, srDY) == 64);
static_assert(std::is_standard_layout_v<TEditShape>);
static_assert(sizeof(TEditShape::dummyIntegers) == 84, "dummyIntegers spans the whole geometry part");
static_assert(std::is_trivially_copyable_v<TFPoint> && std::is_trivially_copyable_v<TFRect> &&
              std::is_trivially_copyable_v<TFLine> && std::is_trivially_copyable_v<TStepRepeat>);
static_assert(sizeof(TShapeStates) == 1 && sizeof(TValueUnit) == 4);
