// Edit shapes: builders, copies, moves, sorting and deletion in lists, the one-line text form and the
// settings-list form in an INI section.
//
// Numbers in the text and settings forms are always written with '.' whatever the user's number format,
// so a file saved under one locale loads the same under another.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "math2d/M2dShapeDecode.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/List.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "utility/StringManage.h"
#include "utility/UtyDataManage.h"

namespace {

// Edit shapes are tagged records whose geometry fields share storage with dummyIntegers, while a
// polygon keeps there a pointer to a point list it owns. Builders prepare the record for its new
// type, then set name, type, box and geometry; the list versions do so in a separate record and
// append it when finished. Shape lists own their records, so removal goes through one release
// helper that also frees polygon points. Saving turns each shape into a line of text plus grouped
// point keys in an INI section. Loading rebuilds the shapes in a side list and hands them over
// only after the whole section has been read.
constexpr const char* kDefaultSection = "TEditShapeList";
// The loader splits each stored group by its separators and does not use this number, so changing
// it keeps existing files readable.
constexpr int kPointLinesPerGroup = 5;

// The enum value is the index into the table, so the names must stay in the order of
// TEditShapeType. Values above esDummyType give an empty name.
const char* ShapeTypeName(TEditShapeType aType) {
  static constexpr const char* kNames[] = {"esNone",   "esPoint",     "esLine",    "esArc",
                                           "esCircle", "esRectangle", "esPolygon", "esDummyType"};
  return aType <= esDummyType ? kNames[aType] : "";
}

std::string NameOr(const std::string& sName, TEditShapeType aType) {
  return sName.empty() ? std::string(ShapeTypeName(aType)) : sName;
}

// This also resets fPointLst, which lies in the same storage. A polygon's list must be freed or
// handed on before the call, or its address is lost.
void ZeroGeometry(TEditShape& editShp) { std::memset(editShp.dummyIntegers, 0, sizeof editShp.dummyIntegers); }

// Works on a copy, so the stored box of a shape keeps its own layout.
TFRect NormalisedYUp(const TFRect& aRect) {
  TFRect r = aRect;
  M2dManager->Regular_TFRect(r, true);
  return r;
}

// The shape's point list, created when it has none.
TList* PointList(TEditShape& editShp) {
  // Call this only for a record that is, or is just becoming, a polygon with its geometry zeroed.
  // In other types these bytes hold coordinates and would be taken for an address.
  if (!editShp.fPointLst) editShp.fPointLst = new TList;
  return editShp.fPointLst;
}

// Makes the record ready for a shape of type aNewType: a polygon's points go when it becomes something
// else, and a shape becoming a polygon does not mistake its old geometry for a point list.
void PrepareFor(TEditShape& editShp, TEditShapeType aNewType) {
  if (editShp.esShapeTp == esPolygon && aNewType != esPolygon) {
    // Clearing wipes the name too, so it is put back. A builder may have been given the shape's
    // own esName as its new name, and that reference must still read the old text afterwards.
    const std::string name = editShp.esName;
    M2dManager->Clear_TEditShape(editShp);
    editShp.esName = name;
  } else if (editShp.esShapeTp != esPolygon && aNewType == esPolygon) {
    ZeroGeometry(editShp);
  }
}

// The numbers of a bracketed field such as "(1,2,3)".
int32_t SplitNumbers(const std::string& aField, T256Strings& aParts) {
  // Brackets and commas are passed together as separators, so "(1,2,3)" yields three parts.
  // Callers use the count to detect a field that is too short.
  int32_t n = 0;
  StringManager->GetT256Strings(aField, "(,)", n, aParts, false);
  return n;
}

// Owns the records of a list of edit shapes while it is built aside.
struct TShapeListAside {
  // When building fails, the destructor frees the shapes gathered so far. After MoveShapes the
  // list is empty and nothing is left to free.
  TList List;
  ~TShapeListAside() { M2dManager->Clear_TEditShapeList(&List); }
};

void AppendShape(TList* aLst, std::unique_ptr<TEditShape> aShape) {
  // Ownership is given up only after Add has succeeded; if Add throws, the unique_ptr still frees
  // the record.
  aLst->Add(aShape.get());
  aShape.release();
}

// Hands every record of aFrom over to aTo, in order.
void MoveShapes(TList& aFrom, TList* aTo) {
  for (int32_t i = 0; i < aFrom.Count(); ++i) {
    aTo->Add(aFrom.Items(i));
    // Each slot is nulled as soon as its record has moved. If a later Add throws, moved shapes
    // belong to aTo alone and the rest are still freed with aFrom, as ReleaseShape skips null
    // entries.
    aFrom.Put(i, nullptr);
  }
  aFrom.Clear();
}

void ReleaseShape(TEditShape* aShape) {
  if (!aShape) return;
  // The polygon's point list has to go first, since the record holds the pointer to it.
  M2dManager->Clear_TEditShape(*aShape);
  delete aShape;
}

}  // namespace

// ---- Building and copying ----

void TM2dManager::Initial_TEditShape(TEditShape& editShp, TEditShapeType shpTp) {
  // Clearing first frees the points of a former polygon. A new polygon starts with an empty list
  // of its own.
  Clear_TEditShape(editShp);
  editShp.esShapeTp = shpTp;
  if (shpTp == esPolygon) editShp.fPointLst = new TList;
}

// The old type and list pointer are read before they are reset, so the record must already be
// initialised, not raw memory. Calling it twice is harmless, because the first call leaves type
// esNone.
void TM2dManager::Clear_TEditShape(TEditShape& editShp) {
  if (editShp.esShapeTp == esPolygon && editShp.fPointLst) {
    Clear_TFPointList(editShp.fPointLst, true);
    delete editShp.fPointLst;
  }
  // Swapping with an empty string also gives back the name's memory, which clear() may keep.
  std::string().swap(editShp.esName);
  editShp.esShapeTp = esNone;
  editShp.esMinMax = TFRect{};
  editShp.esExtraID = 0;
  editShp.esDummyInt = 0;
  editShp.esDummyFloat = 0;
  editShp.esDummyPointer = nullptr;
  // Must follow the delete above: it wipes the pointer to the freed list along with the old
  // coordinates.
  ZeroGeometry(editShp);
}

// Derives default geometry from a box. For a box from (0,0) to (30,40) the centre is (15,20) and a
// line runs along the diagonal of length 50 with lineRad 6.25. pGetShapeMinMax is written for
// circles, rectangles and polygons only.
void TM2dManager::Assign_TEditShape(TEditShape& editShp, const TFRect& aMinMax, TEditShapeType shpTp,
                                    const std::string& sName, TFRect* pGetShapeMinMax) {
  PrepareFor(editShp, shpTp);
  editShp.esName = NameOr(sName, shpTp);
  editShp.esShapeTp = shpTp;
  editShp.esMinMax = aMinMax;
  const double cx = (aMinMax.Left + aMinMax.Right) / 2, cy = (aMinMax.Top + aMinMax.Bottom) / 2;
  switch (shpTp) {
    case esPoint: editShp.ptXY = TFPoint{cx, cy}; break;
    case esLine:
      editShp.lineSXY = aMinMax.LeftTop;
      editShp.lineEXY = aMinMax.RightBottom;
      editShp.lineRad = M2dQueryer->Distance(aMinMax.LeftTop, aMinMax.RightBottom) / 8;
      break;
    case esArc:
      // A half circle from the middle of the top side to the middle of the bottom side. With a
      // height of 40 its radius is 20 and arcLineRad 2.5.
      editShp.arcSXY = TFPoint{cx, aMinMax.Top};
      editShp.arcEXY = TFPoint{cx, aMinMax.Bottom};
      editShp.arcCXY = TFPoint{cx, cy};
      editShp.arcOrnt = oCCW;
      editShp.arcLineRad = M2dQueryer->Distance(editShp.arcSXY, editShp.arcCXY) / 8;
      break;
    case esCircle: {
      // The circle passes through the corners of the box, so its own box is larger than the one
      // given: (0,0)-(30,40) gives radius 25 and a box from (-10,-5) to (40,45). That is why
      // esMinMax is replaced here.
      const double r = M2dQueryer->Distance(aMinMax.LeftTop, aMinMax.RightBottom) / 2;
      editShp.cirCXY = TFPoint{cx, cy};
      editShp.cirRad = r;
      editShp.esMinMax = TFRect{cx - r, cy - r, cx + r, cy + r};
      if (pGetShapeMinMax) *pGetShapeMinMax = editShp.esMinMax;
      break;
    }
    case esRectangle:
      if (pGetShapeMinMax) *pGetShapeMinMax = aMinMax;
      editShp.rectCXY = TFPoint{cx, cy};
      editShp.rectRadX = std::fabs(aMinMax.Right - aMinMax.Left) / 2;
      editShp.rectRadY = std::fabs(aMinMax.Bottom - aMinMax.Top) / 2;
      break;
    case esPolygon: {
      if (pGetShapeMinMax) *pGetShapeMinMax = aMinMax;
      TList* pts = PointList(editShp);
      // Four corners in ring order; the first is not repeated at the end.
      Add_TFPointList(pts, aMinMax.Left, aMinMax.Top);
      Add_TFPointList(pts, aMinMax.Left, aMinMax.Bottom);
      Add_TFPointList(pts, aMinMax.Right, aMinMax.Bottom);
      Add_TFPointList(pts, aMinMax.Right, aMinMax.Top);
      break;
    }
    default: break;
  }
}

void TM2dManager::Assign_TEditShape(TEditShape& editShp, const TFPoint& aCirCXY, double aCirRad,
                                    const std::string& sName, TFRect* pGetShapeMinMax) {
  PrepareFor(editShp, esCircle);
  editShp.esName = NameOr(sName, esCircle);
  editShp.esShapeTp = esCircle;
  editShp.cirCXY = aCirCXY;
  editShp.cirRad = aCirRad;
  editShp.esMinMax = TFRect{aCirCXY.X - aCirRad, aCirCXY.Y - aCirRad, aCirCXY.X + aCirRad, aCirCXY.Y + aCirRad};
  if (pGetShapeMinMax) *pGetShapeMinMax = editShp.esMinMax;
}

void TM2dManager::Assign_TEditShape(TEditShape& editShp, const TList* ptLst, const std::string& sName,
                                    TFRect* pGetShapeMinMax) {
  // Without points the shape keeps its former type, name and geometry.
  if (!ptLst || ptLst->Count() == 0) return;
  PrepareFor(editShp, esPolygon);
  editShp.esName = NameOr(sName, esPolygon);
  editShp.esShapeTp = esPolygon;
  M2dQueryer->GetMinMax_TFPointList(ptLst, editShp.esMinMax);
  if (pGetShapeMinMax) *pGetShapeMinMax = editShp.esMinMax;
  Copy_TFPointList(const_cast<TList*>(ptLst), PointList(editShp), true);
}

void TM2dManager::Assign_TEditShape(TEditShape& editShp, const TFPoint& sXY, const TFPoint& eXY, double aLineRad,
                                    const std::string& sName, TFRect* pGetShapeMinMax) {
  PrepareFor(editShp, esLine);
  editShp.esName = sName;
  editShp.esShapeTp = esLine;
  TFPoint outline[4];
  int32_t n = 0;
  // The box comes from the corners of the widened line. aLineRad is half the line's width, hence
  // the doubling.
  M2dShapeDecoder->SqrLineToPolygon_NoExtend(sXY.X, sXY.Y, eXY.X, eXY.Y, 2 * aLineRad, TOpenArray<TFPoint>(outline, 3),
                                             n, 0);
  // Starting from the first corner means no artificial limits are needed for the search.
  double minX = outline[0].X, minY = outline[0].Y, maxX = minX, maxY = minY;
  for (const TFPoint& p : outline) {
    minX = std::fmin(minX, p.X);
    minY = std::fmin(minY, p.Y);
    maxX = std::fmax(maxX, p.X);
    maxY = std::fmax(maxY, p.Y);
  }
  editShp.esMinMax = TFRect{minX, minY, maxX, maxY};
  if (pGetShapeMinMax) *pGetShapeMinMax = editShp.esMinMax;
  editShp.lineSXY = sXY;
  editShp.lineEXY = eXY;
  editShp.lineRad = aLineRad;
}

void TM2dManager::Assign_TEditShape_Arc(TEditShape& editShp, const TFPoint& arcStart, const TFPoint& arcEnd,
                                        const TFPoint& arcCenter, TRotateOrient arcOrient, double arcLnRad,
                                        const std::string& sName, TFRect* pGetShapeMinMax) {
  PrepareFor(editShp, esArc);
  editShp.esName = NameOr(sName, esArc);
  editShp.esShapeTp = esArc;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  // GetMinMax_Arc expects the full width and halves it again, so the box grows by arcLnRad on each
  // side. Unless the arc's ends coincide, the call also overwrites the shared GlobalFPoints
  // buffer.
  M2dQueryer->GetMinMax_Arc(arcStart, arcEnd, arcCenter, arcOrient, 2 * arcLnRad, minX, minY, maxX, maxY);
  editShp.esMinMax = TFRect{minX, minY, maxX, maxY};
  if (pGetShapeMinMax) *pGetShapeMinMax = editShp.esMinMax;
  editShp.arcSXY = arcStart;
  editShp.arcEXY = arcEnd;
  editShp.arcCXY = arcCenter;
  editShp.arcOrnt = arcOrient;
  editShp.arcLineRad = arcLnRad;
}

void TM2dManager::Assign_TEditShape_esPoint(TEditShape& editShp, const TFPoint& aPtXY, double aPtRad,
                                            const std::string& sName, TFRect* /*pGetShapeMinMax*/) {
  PrepareFor(editShp, esPoint);
  editShp.esName = sName;
  editShp.esShapeTp = esPoint;
  editShp.ptXY = aPtXY;
  editShp.ptRad = aPtRad;
  editShp.esMinMax = TFRect{aPtXY.X - aPtRad, aPtXY.Y - aPtRad, aPtXY.X + aPtRad, aPtXY.Y + aPtRad};
}

void TM2dManager::Assign_TEditShape(const TEditShape& frEditShp, TEditShape& toEditShp) {
  // Clearing the target would otherwise destroy the source before it is copied.
  if (&frEditShp == &toEditShp) return;
  Clear_TEditShape(toEditShp);
  const TEditShapeType tp = frEditShp.esShapeTp;
  // A source of type esNone or esDummyType passes on its name only; the target otherwise stays
  // cleared.
  if (tp >= esPoint && tp <= esPolygon) {
    toEditShp = frEditShp;
    if (tp == esPolygon) {
      // The record copy also duplicated the source's list pointer. It is dropped so that PointList
      // creates a separate list; otherwise both shapes would free the same points.
      toEditShp.fPointLst = nullptr;
      if (frEditShp.fPointLst) Copy_TFPointList(frEditShp.fPointLst, PointList(toEditShp), true);
    }
  }
  toEditShp.esName = frEditShp.esName;
}

void TM2dManager::Add_esPolygon_Point(TEditShape& editShp, double aPtX, double aPtY) {
  // A shape of another type is reset completely, name included, before it becomes a polygon.
  if (editShp.esShapeTp != esPolygon) Initial_TEditShape(editShp, esPolygon);
  TList* pts = PointList(editShp);
  const TFPoint p{aPtX, aPtY};
  // A point equal to the last one within tolerance is skipped, so repeated input adds no
  // zero-length edge. esMinMax is not adjusted here; Update_TEditShape_esMinMax brings it up to
  // date.
  if (pts->Count() > 0 && M2dQueryer->IsEqual_TFPoint(*static_cast<const TFPoint*>(pts->Last()), p)) return;
  Add_TFPointList(pts, p);
}

void TM2dManager::Add_TEditShapeList(TList* editShpLst, const TFRect& aMinMax, TEditShapeType shpTp,
                                     const std::string& sName, TFRect* pGetShapeMinMax) {
  if (!editShpLst) return;
  auto shape = std::make_unique<TEditShape>();
  Clear_TEditShape(*shape);
  // The number is the position the shape will take: in a list of two, an unnamed circle becomes
  // "esCircle_3". It is not a unique key, since numbers can recur after deletions.
  const std::string name = sName.empty() ? Format("%s_%d", {ShapeTypeName(shpTp), editShpLst->Count() + 1}) : sName;
  Assign_TEditShape(*shape, aMinMax, shpTp, name, pGetShapeMinMax);
  AppendShape(editShpLst, std::move(shape));
}

void TM2dManager::Add_TEditShapeList(TList* editShpLst, const TFPoint& aCirCXY, double aCirRad,
                                     const std::string& sName, TFRect* pGetShapeMinMax) {
  if (!editShpLst) return;
  auto shape = std::make_unique<TEditShape>();
  Clear_TEditShape(*shape);
  const std::string name = sName.empty() ? Format("%s_%d", {ShapeTypeName(esCircle), editShpLst->Count() + 1}) : sName;
  Assign_TEditShape(*shape, aCirCXY, aCirRad, name, pGetShapeMinMax);
  AppendShape(editShpLst, std::move(shape));
}

void TM2dManager::Add_TEditShapeList(TList* editShpLst, const TList* ptLst, const std::string& sName,
                                     TFRect* pGetShapeMinMax) {
  if (!editShpLst) return;
  auto shape = std::make_unique<TEditShape>();
  Clear_TEditShape(*shape);
  // The name is set before the assignment because that returns early without points. A null or
  // empty ptLst therefore appends a shape that has a name but type esNone, which the text form
  // skips.
  shape->esName = sName.empty() ? Format("%s_%d", {ShapeTypeName(esPolygon), editShpLst->Count() + 1}) : sName;
  Assign_TEditShape(*shape, ptLst, shape->esName, pGetShapeMinMax);
  AppendShape(editShpLst, std::move(shape));
}

void TM2dManager::Add_TEditShapeList(TList* editShpLst, const TEditShape& editShp) {
  if (!editShpLst) return;
  auto shape = std::make_unique<TEditShape>();
  Clear_TEditShape(*shape);
  // Makes a deep copy, so the caller keeps ownership of editShp and its points.
  Assign_TEditShape(editShp, *shape);
  AppendShape(editShpLst, std::move(shape));
}

// ---- Changing, sorting, deleting, clearing ----

void TM2dManager::Shift_TEditShape(TEditShape& editShp, double shiftX, double shiftY) {
  auto move = [&](TFPoint& p) {
    p.X += shiftX;
    p.Y += shiftY;
  };
  editShp.esMinMax.Left += shiftX;
  editShp.esMinMax.Right += shiftX;
  editShp.esMinMax.Top += shiftY;
  editShp.esMinMax.Bottom += shiftY;
  switch (editShp.esShapeTp) {
    case esPoint: move(editShp.ptXY); break;
    case esCircle: move(editShp.cirCXY); break;
    case esRectangle: move(editShp.rectCXY); break;
    case esLine:
      move(editShp.lineSXY);
      move(editShp.lineEXY);
      break;
    case esArc:
      move(editShp.arcSXY);
      move(editShp.arcEXY);
      move(editShp.arcCXY);
      break;
    case esPolygon:
      if (editShp.fPointLst)
        for (int32_t i = 0; i < editShp.fPointLst->Count(); ++i)
          move(*static_cast<TFPoint*>(editShp.fPointLst->Items(i)));
      break;
    default: break;
  }
}

// Recomputes the box from the geometry, for use after fields were changed directly. Types without
// geometry keep the box they have.
void TM2dManager::Update_TEditShape_esMinMax(TEditShape& editShp) {
  auto around = [&](const TFPoint& c, double r) { editShp.esMinMax = TFRect{c.X - r, c.Y - r, c.X + r, c.Y + r}; };
  switch (editShp.esShapeTp) {
    case esPoint: around(editShp.ptXY, editShp.ptRad); break;
    case esCircle: around(editShp.cirCXY, editShp.cirRad); break;
    case esLine: {
      // The radius is added on all four sides: a line from (0,0) to (10,4) with lineRad 1 gets the
      // box (-1,-1) to (11,5).
      const TFPoint s = editShp.lineSXY, e = editShp.lineEXY;
      const double r = editShp.lineRad;
      editShp.esMinMax =
          TFRect{std::fmin(s.X, e.X) - r, std::fmin(s.Y, e.Y) - r, std::fmax(s.X, e.X) + r, std::fmax(s.Y, e.Y) + r};
      break;
    }
    case esArc: {
      double minX = 0, minY = 0, maxX = 0, maxY = 0;
      M2dQueryer->GetMinMax_Arc(editShp.arcSXY, editShp.arcEXY, editShp.arcCXY, editShp.arcOrnt, 2 * editShp.arcLineRad,
                                minX, minY, maxX, maxY);
      editShp.esMinMax = TFRect{minX, minY, maxX, maxY};
      break;
    }
    case esRectangle: {
      const TFPoint c = editShp.rectCXY;
      editShp.esMinMax =
          TFRect{c.X - editShp.rectRadX, c.Y - editShp.rectRadY, c.X + editShp.rectRadX, c.Y + editShp.rectRadY};
      break;
    }
    case esPolygon: M2dQueryer->GetMinMax_TFPointList(editShp.fPointLst, editShp.esMinMax); break;
    default: break;
  }
}

// Sorts by box area, so the boxes must be current and the list free of null entries. The area is
// stored in esDummyFloat, replacing any value kept there, and that field is also written to the
// text form.
void TM2dManager::Sort_TEditShapeList_esMinMax(TList* edShpLst, bool blIncSort) {
  if (!edShpLst || edShpLst->Count() == 0) return;
  for (int32_t i = 0; i < edShpLst->Count(); ++i) {
    auto* s = static_cast<TEditShape*>(edShpLst->Items(i));
    // Absolute differences give the same area whether Top is the smaller or the larger y.
    s->esDummyFloat = std::fabs(s->esMinMax.Right - s->esMinMax.Left) * std::fabs(s->esMinMax.Bottom - s->esMinMax.Top);
  }
  // The sorter finds its key by byte offset within each record, so the compiler cannot notice if
  // the field's type no longer fits.
  const auto offset = static_cast<int32_t>(offsetof(TEditShape, esDummyFloat));
  if (blIncSort)
    UtyDataManager->IncSortDataByFloatMember(edShpLst, offset, nullptr, nullptr);
  else
    UtyDataManager->DecSortDataByFloatMember(edShpLst, offset, nullptr, nullptr);
}

// The boxes are compared in y-up layout after normalising, so the image-order boxes of points, lines,
// arcs, circles and rectangles and the y-up boxes of polygons are tested alike.
void TM2dManager::Delete_TEditShapeList(TList* editShpLst, const TFRect& insideImgMinMax) {
  if (!editShpLst) return;
  const TFRect area = NormalisedYUp(insideImgMinMax);
  // The index advances only when nothing was removed, because Delete moves the next shape into
  // slot i.
  for (int32_t i = 0; i < editShpLst->Count();) {
    auto* s = static_cast<TEditShape*>(editShpLst->Items(i));
    if (s && M2dQueryer->IntersectedOrInSide_TFRect(NormalisedYUp(s->esMinMax), area, nullptr, 0, false)) {
      // The shape leaves the list before it is freed, so the list never holds a dangling pointer.
      editShpLst->Delete(i);
      ReleaseShape(s);
    } else {
      ++i;
    }
  }
}

// Removes at most one shape: the first in search order whose box, not its exact outline, contains
// the point.
void TM2dManager::Delete_TEditShapeList(TList* editShpLst, const TFPoint& atImgXY, bool deleteFromBegin) {
  if (!editShpLst) return;
  const int32_t n = editShpLst->Count();
  for (int32_t k = 0; k < n; ++k) {
    // Searching from the end visits 3, 2, 1, 0 in a list of four, so of overlapping shapes the one
    // added last goes first.
    const int32_t i = deleteFromBegin ? k : n - 1 - k;
    auto* s = static_cast<TEditShape*>(editShpLst->Items(i));
    if (s && M2dQueryer->InSideTFRect(atImgXY, NormalisedYUp(s->esMinMax))) {
      editShpLst->Delete(i);
      ReleaseShape(s);
      return;
    }
  }
}

void TM2dManager::Delete_TEditShapeList(TList* edShpLst, int32_t delId) {
  if (!edShpLst || delId < 0 || delId >= edShpLst->Count()) return;
  auto* s = static_cast<TEditShape*>(edShpLst->Items(delId));
  edShpLst->Delete(delId);
  ReleaseShape(s);
}

void TM2dManager::Delete_TEditShapeList(TList* edShpLst, TEditShape* pDelEdtShp) {
  if (!edShpLst || !pDelEdtShp) return;
  // Only a shape found in this list is freed; a pointer from elsewhere stays with its owner.
  if (edShpLst->Remove(pDelEdtShp) >= 0) ReleaseShape(pDelEdtShp);
}

void TM2dManager::Clear_TEditShapeList(TList* editShpLst) {
  if (!editShpLst) return;
  for (int32_t i = 0; i < editShpLst->Count(); ++i) {
    ReleaseShape(static_cast<TEditShape*>(editShpLst->Items(i)));
    // Nulling the slot keeps the list free of dangling pointers while the remaining shapes are
    // released. The list object itself survives.
    editShpLst->Put(i, nullptr);
  }
  editShpLst->Clear();
}

void TM2dManager::Clear_TDynEditShapes(TDynEditShapes& editShps) {
  // Each shape is cleared before the array drops it, so that polygon point lists are freed.
  for (TEditShape& s : editShps) Clear_TEditShape(s);
  editShps.clear();
}

// ---- Text form ----

bool TM2dManager::Convert_TEditShapeToString(const TEditShape& editShp, std::string& sShp, TStringList* extraStrs,
                                             bool blGetPolyPoints) {
  // Both outputs are emptied before anything can return, so a caller reusing them for several
  // shapes does not see the previous shape's points.
  if (extraStrs) extraStrs->Clear();
  sShp.clear();
  if (editShp.esShapeTp == esNone) return false;
  const TFRect& b = editShp.esMinMax;
  // The fields are name, type, box, extra ID, integer and float, followed by the geometry. The
  // name must not contain ':', as that character separates fields on reading.
  sShp = Format("%s:%d:(%.f,%.f,%.f,%.f):%d:%d:%.f:",
                {editShp.esName.empty() ? std::string("N") : editShp.esName, int(editShp.esShapeTp), b.Left, b.Top,
                 b.Right, b.Bottom, int(editShp.esExtraID), editShp.esDummyInt, editShp.esDummyFloat});
  if (editShp.esShapeTp != esPolygon) {
    sShp += '(';
    // The geometry is written as raw 32-bit words, so coordinates come back bit for bit. This ties
    // the text to the record's memory layout: moving geometry fields changes the meaning of saved
    // shapes.
    for (int32_t w : editShp.dummyIntegers) sShp += Format("%d,", {w});
    sShp += "):";
  } else {
    const TList* pts = editShp.fPointLst;
    // The count is zero when points were not requested. The reader does not rely on it, as the
    // points travel separately through extraStrs.
    sShp += Format("(%d):", {blGetPolyPoints && pts ? pts->Count() : 0});
    // Every point goes out as a line, whatever the count, so the polygon loads back whole.
    if (blGetPolyPoints && pts && extraStrs)
      for (int32_t i = 0; i < pts->Count(); ++i) {
        const TFPoint& p = *static_cast<const TFPoint*>(pts->Items(i));
        extraStrs->Add(Format("%.f,%f", {p.X, p.Y}));
      }
  }
  return !sShp.empty();
}

// The shape is filled field by field, so after a false result or an exception it may be partly set
// and the caller has to clear it. Clearing works even for a polygon whose list was not yet
// created, because its pointer was zeroed at the start.
bool TM2dManager::Convert_StringToTEditShape(const std::string& sShp, TEditShape& editShp) {
  Clear_TEditShape(editShp);
  T256Strings fields, parts;
  int32_t n = 0;
  StringManager->GetT256Strings(sShp, ":", n, fields, false);
  // Seven fields are required: name, type, box, extra ID, integer, float and geometry.
  if (n < 7) return false;
  editShp.esName = fields[0];
  editShp.esShapeTp = static_cast<TEditShapeType>(StrToInt(fields[1]));
  if (editShp.esShapeTp == esNone) return false;
  if (SplitNumbers(fields[2], parts) < 4) return false;
  editShp.esMinMax.Left = StrToFloat(parts[0]);
  editShp.esMinMax.Top = StrToFloat(parts[1]);
  editShp.esMinMax.Right = StrToFloat(parts[2]);
  editShp.esMinMax.Bottom = StrToFloat(parts[3]);
  const int32_t extraID = StrToInt(fields[3]);
  // The field is a single byte, so a value such as 256 would silently become 0 without this check.
  if (extraID < 0 || extraID > 255) throw ERangeError();
  editShp.esExtraID = static_cast<uint8_t>(extraID);
  editShp.esDummyInt = StrToInt(fields[4]);
  editShp.esDummyFloat = StrToFloat(fields[5]);
  if (editShp.esShapeTp == esPolygon) {
    // Only an empty list is created here; the settings loader adds the points from their own keys.
    PointList(editShp);
  } else if (editShp.esShapeTp <= esDummyType) {
    const int32_t words = SplitNumbers(fields[6], parts);
    // Words beyond the 21st are ignored, and missing ones stay zero from the initial clear.
    for (int32_t i = 0; i < words && i < 21; ++i) editShp.dummyIntegers[i] = StrToInt(parts[size_t(i)]);
  }
  return true;
}

// ---- Settings list ----

bool TM2dManager::Save_TEditShapeList(TIniFile* inif, const TList* edShpLst, const std::string& sSection,
                                      bool blSavePolyPoints) {
  if (!inif || !edShpLst || edShpLst->Count() == 0) return false;
  const std::string section = sSection.empty() ? kDefaultSection : sSection;
  // Without this, keys of a longer list saved earlier would remain beside the new ones.
  inif->EraseSection(section);
  inif->WriteInteger(section, "RoiCount", edShpLst->Count());
  TStringList lines;
  std::string text;
  for (int32_t i = 0; i < edShpLst->Count(); ++i) {
    const auto* s = static_cast<const TEditShape*>(edShpLst->Items(i));
    // A skipped entry leaves a gap in the numbering: keys follow list positions and RoiCount
    // includes it. The loader passes over missing keys.
    if (!s || !Convert_TEditShapeToString(*s, text, &lines, blSavePolyPoints)) continue;
    inif->WriteString(section, Format("Roi%d", {i}), text);
    if (s->esShapeTp != esPolygon || lines.Count() == 0) continue;
    // Rounds up, so 12 points need (12 + 4) / 5 = 3 groups of 5, 5 and 2 points, while 10 points
    // need 2.
    const int32_t groups = (lines.Count() + kPointLinesPerGroup - 1) / kPointLinesPerGroup;
    inif->WriteInteger(section, Format("Roi%d_ExtraInfoCount", {i}), groups);
    for (int32_t g = 0; g < groups; ++g) {
      std::string value;
      for (int32_t k = g * kPointLinesPerGroup; k < lines.Count() && k < (g + 1) * kPointLinesPerGroup; ++k)
        value += lines[k] + ":";
      inif->WriteString(section, Format("Roi%d_ExtraInfo%d", {i, g}), value);
    }
  }
  return true;
}

// The section is written into a copy of the file, which then replaces it: a failure half-way never
// leaves a half-written list behind.
bool TM2dManager::Save_TEditShapeList(const std::string& fn, const TList* edShpLst, const std::string& sSection,
                                      bool blSavePolyPoints) {
  // An empty list gets past this check, but the inner save then reports false and the existing
  // file stays unchanged.
  if (!edShpLst || fn.empty()) return false;
  const std::string dir = ExtractFileDir(fn);
  std::error_code ec;
  // Creates one missing directory level at most. The error code is not examined, because the
  // existence test that follows decides.
  if (!dir.empty() && !DirectoryExists(dir)) std::filesystem::create_directory(dir, ec);
  if (dir.empty() || !DirectoryExists(dir)) return false;
  const std::string temp = fn + ".~save";
  std::string old;
  // A file that exists but cannot be read stops the save, since replacing it would lose its other
  // sections.
  if (FileExists(fn) && !ReadWholeFile(fn, old)) return false;
  // The temporary file starts with the old content, so sections other than the one rewritten are
  // carried over.
  AtomicWriteFile(temp, old.data(), old.size());
  bool saved = false;
  try {
    TIniFile ini(temp);
    saved = Save_TEditShapeList(&ini, edShpLst, sSection, blSavePolyPoints);
  } catch (...) {
    // The temporary file is removed on every failing path, here before the exception travels on.
    DeleteFile(temp);
    throw;
  }
  if (!saved || !RenameFile(temp, fn)) {
    DeleteFile(temp);
    return false;
  }
  return true;
}

// A hostile file cannot make the loader spin: no more entries or groups are read than the section has keys.
bool TM2dManager::Load_TEditShapeList(TIniFile* inif, TList* edShpLst, const std::string& sSection) {
  if (!inif || !edShpLst) return false;
  const std::string section = sSection.empty() ? kDefaultSection : sSection;
  if (!inif->SectionExists(section)) return false;
  TStringList keys;
  inif->ReadSection(section, keys);
  const int32_t keyCount = keys.Count();
  const int32_t count = std::min(inif->ReadInteger(section, "RoiCount", 0), keyCount);
  // Shapes gather here first, so a failure in any entry leaves edShpLst unchanged. On success they
  // are appended to what edShpLst already holds.
  TShapeListAside loaded;
  // One scratch shape serves all entries: the conversion clears it at the start of each, and the
  // list receives a deep copy.
  TEditShape work{};
  Clear_TEditShape(work);
  try {
    T256Strings items, nums;
    for (int32_t i = 0; i < count; ++i) {
      const std::string key = Format("Roi%d", {i});
      if (!inif->ValueExists(section, key)) continue;
      // A line with too few fields or type esNone is skipped, whereas text that fails number
      // conversion throws and ends the whole load.
      if (!Convert_StringToTEditShape(inif->ReadString(section, key, ""), work)) continue;
      Add_TEditShapeList(&loaded.List, work);
      // Points must go into the copy held by the list, because work is wiped for the next entry.
      auto* entry = static_cast<TEditShape*>(loaded.List.Last());
      const std::string countKey = Format("Roi%d_ExtraInfoCount", {i});
      if (entry->esShapeTp != esPolygon || !entry->fPointLst || !inif->ValueExists(section, countKey)) continue;
      const int32_t groups = std::min(inif->ReadInteger(section, countKey, 0), keyCount);
      for (int32_t g = 0; g < groups; ++g) {
        const std::string groupKey = Format("Roi%d_ExtraInfo%d", {i, g});
        if (!inif->ValueExists(section, groupKey)) continue;
        int32_t itemNum = 0;
        StringManager->GetT256Strings(inif->ReadString(section, groupKey, ""), ":", itemNum, items, false);
        for (int32_t k = 0; k < itemNum; ++k) {
          int32_t numCount = 0;
          StringManager->GetT256Strings(items[size_t(k)], ",", numCount, nums, false);
          // Items with fewer than two numbers are passed over and do not fail the load.
          if (numCount >= 2) Add_TFPointList(entry->fPointLst, StrToFloat(nums[0]), StrToFloat(nums[1]));
        }
      }
    }
  } catch (const EConvertError&) {
    // work may own a point list at this moment, so every way out clears it. The shapes already
    // gathered are freed by the destructor of loaded.
    Clear_TEditShape(work);
    return false;
  } catch (const ERangeError&) {
    Clear_TEditShape(work);
    return false;
  } catch (...) {
    Clear_TEditShape(work);
    throw;
  }
  Clear_TEditShape(work);
  MoveShapes(loaded.List, edShpLst);
  return true;
}

bool TM2dManager::Load_TEditShapeList(const std::string& fn, TList* edShpLst, const std::string& sSection) {
  if (!edShpLst) return false;
  if (!FileExists(fn)) {
    // A missing file counts as an empty list, although the result is false.
    Clear_TEditShapeList(edShpLst);
    return false;
  }
  TIniFile ini(fn);
  // A file without the section loads an empty list; a damaged one leaves the list as it was.
  if (!ini.SectionExists(sSection.empty() ? kDefaultSection : sSection)) {
    Clear_TEditShapeList(edShpLst);
    return false;
  }
  // The inner loader appends, so it fills a side list; the old shapes are cleared only once the
  // load has succeeded.
  TShapeListAside loaded;
  if (!Load_TEditShapeList(&ini, &loaded.List, sSection)) return false;
  Clear_TEditShapeList(edShpLst);
  MoveShapes(loaded.List, edShpLst);
  return true;
}

// ---- Box of one shape (query service) ----

bool TM2dQueryer::GetMinMax_TEditShape(TEditShape& edShp, TFRect& aMinMax) {
  M2dManager->Update_TEditShape_esMinMax(edShp);
  aMinMax = edShp.esMinMax;
  return std::fabs(aMinMax.Right - aMinMax.Left) > 0;
}
