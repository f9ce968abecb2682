/*
 * Checks edit shapes: their one-line text form, saving and loading lists of them in an ini
 * section, and the calls that build, copy, sort and delete them. A polygon keeps its points in a
 * separate fPointLst that belongs to the record, so copies must be deep and replaced or deleted
 * shapes must release it; TShape and TShapeList do the final clearing. The saved form splits a
 * polygon between its shape line and extra lines of points, and loading must join them again.
 * Polygon boxes are y-up, whereas rectangle and circle boxes are in image order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "M2dChainFixture.h"
#include "common/TestEnv.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/List.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace {

// A shape record cleared at the end of the test.
struct TShape {
  TEditShape S{};
  // Puts the record into its cleared, shapeless state before a test uses it, the state in which
  // converting to text gives false.
  TShape() { M2dManager->Clear_TEditShape(S); }
  ~TShape() { M2dManager->Clear_TEditShape(S); }
};

// A list of edit shapes released at the end of the test.
struct TShapeList {
  TList List;
  ~TShapeList() { M2dManager->Clear_TEditShapeList(&List); }
  TEditShape& operator[](int32_t i) const { return *static_cast<TEditShape*>(List.Items(i)); }
  int32_t Count() const { return List.Count(); }
  // Gives -1 when the record has no point list, so that this cannot be mistaken for an empty list.
  int32_t PointCount(int32_t i) const { return (*this)[i].fPointLst ? (*this)[i].fPointLst->Count() : -1; }
};

TFRect Box(double l, double t, double r, double b) { return TFRect{l, t, r, b}; }

// ---- Text form ----

TEST(M2dEditShapeText, CircleGoldenLineAndBitExactRoundTrip) {
  TShape c, back;
  M2dManager->Assign_TEditShape(c.S, TFPoint{10, 20}, 5, "C1", nullptr);
  std::string line;
  ASSERT_TRUE(M2dManager->Convert_TEditShapeToString(c.S, line, nullptr, true));
  // The box is 10 -/+ 5 and 20 -/+ 5. In the last field each double is written as two 32-bit
  // integers, low half first: centre X = 10 is 0,1076101120, then come Y = 20 and the radius 5.
  EXPECT_EQ(line, "C1:4:(5,15,15,25):0:0:0:(0,1076101120,0,1077149696,0,1075052544,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,):");

  // None of these three values has a short exact decimal form, so they would show any loss in the
  // text. They are compared by their bytes below.
  c.S.cirCXY = {0.1, -1.0 / 3};
  c.S.cirRad = 1e-300;
  // The box and esDummyFloat are written as whole numbers, so they do not survive unchanged: 2.4
  // comes back as 2, 2.6 as 3 and 0.4 as 0.
  c.S.esMinMax = Box(2.4, 2.6, 0, 0);
  c.S.esDummyFloat = 0.4;
  c.S.esExtraID = 200;
  c.S.esDummyInt = -7;
  ASSERT_TRUE(M2dManager->Convert_TEditShapeToString(c.S, line, nullptr, true));
  ASSERT_TRUE(M2dManager->Convert_StringToTEditShape(line, back.S));
  EXPECT_EQ(back.S.esName, "C1");
  EXPECT_EQ(back.S.esShapeTp, esCircle);
  EXPECT_EQ(std::memcmp(&back.S.cirCXY, &c.S.cirCXY, sizeof(TFPoint)), 0);
  EXPECT_EQ(std::memcmp(&back.S.cirRad, &c.S.cirRad, sizeof(double)), 0);
  EXPECT_EQ(back.S.esMinMax.Left, 2);
  EXPECT_EQ(back.S.esMinMax.Top, 3);
  EXPECT_EQ(back.S.esDummyFloat, 0);
  EXPECT_EQ(back.S.esExtraID, 200);
  EXPECT_EQ(back.S.esDummyInt, -7);
}

TEST(M2dEditShapeText, EmptyNameIsNAndNoShapeGivesNoText) {
  TShape s;
  // The old text must be removed even when the conversion fails.
  std::string line = "old";
  EXPECT_FALSE(M2dManager->Convert_TEditShapeToString(s.S, line, nullptr, true));
  EXPECT_EQ(line, "");
  M2dManager->Assign_TEditShape_esPoint(s.S, {1, 1}, 1, "", nullptr);
  ASSERT_TRUE(M2dManager->Convert_TEditShapeToString(s.S, line, nullptr, true));
  EXPECT_EQ(line.substr(0, 4), "N:1:");
}

struct TBadText {
  const char* Name;
  const char* Text;
  // Text with missing parts or without a shape type gives false, a part that is not a number
  // raises EConvertError, and a number too large for its field raises ERangeError. Callers have to
  // handle both ways of failing.
  enum { kFalse, kConvert, kRange } Outcome;
};
void PrintTo(const TBadText& c, std::ostream* os) { *os << c.Name; }

class M2dEditShapeBadText : public testing::TestWithParam<TBadText> {};

TEST_P(M2dEditShapeBadText, FailsWithTheStatedOutcome) {
  const TBadText& c = GetParam();
  TShape s;
  switch (c.Outcome) {
    case TBadText::kFalse: EXPECT_FALSE(M2dManager->Convert_StringToTEditShape(c.Text, s.S)); break;
    case TBadText::kConvert: EXPECT_THROW(M2dManager->Convert_StringToTEditShape(c.Text, s.S), EConvertError); break;
    case TBadText::kRange: EXPECT_THROW(M2dManager->Convert_StringToTEditShape(c.Text, s.S), ERangeError); break;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, M2dEditShapeBadText,
                         testing::Values(TBadText{"SixFields", "A:4:(1,2,3,4):0:0:0:", TBadText::kFalse},
                                         TBadText{"TypeZero", "A:0:(1,2,3,4):0:0:0:(1,):", TBadText::kFalse},
                                         TBadText{"ShortBox", "A:4:(1,2,3):0:0:0:(1,):", TBadText::kFalse},
                                         TBadText{"BadType", "A:x:(1,2,3,4):0:0:0:(1,):", TBadText::kConvert},
                                         TBadText{"BadWord", "A:4:(1,2,3,4):0:0:0:(1,z,):", TBadText::kConvert},
                                         TBadText{"BadBoxNumber", "A:4:(1,2,3,4q):0:0:0:(1,):", TBadText::kConvert},
                                         TBadText{"ExtraIdOutOfByte", "A:4:(1,2,3,4):300:0:0:(1,):", TBadText::kRange}),
                         [](const testing::TestParamInfo<TBadText>& i) { return std::string(i.param.Name); });

// ---- Settings list ----

std::vector<TFPoint> Polygon(int n) {
  std::vector<TFPoint> p;
  // The fractions are quarters, exact both in binary and with two decimals, so points written as
  // text load back equal. For i = 3 this is (9, 3.75), for i = 4 it is (12, 4).
  for (int i = 0; i < n; ++i) p.push_back({double(i * 3), i + 0.25 * (i % 4)});
  return p;
}

// Entries: 3-point polygon, no shape, 7-point polygon, 2-point polygon, circle.
void FillList(TShapeList& aList) {
  TFPointListOf p3(Polygon(3)), p7(Polygon(7)), p2(Polygon(2)), none;
  M2dManager->Add_TEditShapeList(&aList.List, &p3.List, "P3", nullptr);
  // An empty point list still adds an entry, one of type esNone, so the later entries keep their
  // positions.
  M2dManager->Add_TEditShapeList(&aList.List, &none.List, "Nothing", nullptr);
  M2dManager->Add_TEditShapeList(&aList.List, &p7.List, "P7", nullptr);
  M2dManager->Add_TEditShapeList(&aList.List, &p2.List, "P2", nullptr);
  M2dManager->Add_TEditShapeList(&aList.List, TFPoint{10, 20}, 5, "C1", nullptr);
}

// RoiCount counts all five entries, but the one without a shape has no line, leaving a gap at
// Roi1. Polygon points go five to a line, so seven points need two lines, and the shape line holds
// just the number of points. Halves in the boxes go up here: the top 2.5 of P3 is written as 3 and
// the 6.5 of P7 as 7.
constexpr const char* kGoldenIni =
    "[TEditShapeList]\n"
    "RoiCount=5\n"
    "Roi0=P3:6:(0,3,6,0):0:0:0:(3):\n"
    "Roi0_ExtraInfoCount=1\n"
    "Roi0_ExtraInfo0=0,0.00:3,1.25:6,2.50:\n"
    "Roi2=P7:6:(0,7,18,0):0:0:0:(7):\n"
    "Roi2_ExtraInfoCount=2\n"
    "Roi2_ExtraInfo0=0,0.00:3,1.25:6,2.50:9,3.75:12,4.00:\n"
    "Roi2_ExtraInfo1=15,5.25:18,6.50:\n"
    "Roi3=P2:6:(0,1,3,0):0:0:0:(2):\n"
    "Roi3_ExtraInfoCount=1\n"
    "Roi3_ExtraInfo0=0,0.00:3,1.25:\n"
    "Roi4=C1:4:(5,15,15,25):0:0:0:(0,1076101120,0,1077149696,0,1075052544,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,):\n";

TEST(M2dEditShapeList, SavesTheGoldenSectionWhateverTheDecimalSeparator) {
  TShapeList list;
  FillList(list);
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list[1].esShapeTp, esNone);
  const std::string dir = MakeTempDir("editshape");
  ASSERT_TRUE(M2dManager->Save_TEditShapeList(dir + "/a.ini", &list.List, "", true));
  std::string text;
  ASSERT_TRUE(ReadWholeFile(dir + "/a.ini", text));
  EXPECT_EQ(text, kGoldenIni);

  const char saved = FormatSettings.DecimalSeparator;
  FormatSettings.DecimalSeparator = ',';
  const bool ok = M2dManager->Save_TEditShapeList(dir + "/b.ini", &list.List, "", true);
  // The separator is global, so it is restored before the first assertion that could leave the
  // test.
  FormatSettings.DecimalSeparator = saved;
  ASSERT_TRUE(ok);
  std::string comma;
  ASSERT_TRUE(ReadWholeFile(dir + "/b.ini", comma));
  EXPECT_EQ(comma, text);
}

TEST(M2dEditShapeList, LoadsBackEveryPolygonWhole) {
  TShapeList list, back;
  FillList(list);
  const std::string fn = MakeTempDir("editshape") + "/sub/list.ini";  // the folder is created
  ASSERT_TRUE(M2dManager->Save_TEditShapeList(fn, &list.List, "Rois", true));
  M2dManager->Add_TEditShapeList(&back.List, TFPoint{0, 0}, 1, "old", nullptr);
  ASSERT_TRUE(M2dManager->Load_TEditShapeList(fn, &back.List, "Rois"));
  // Loading has to step over the gap at Roi1 and go on to Roi2; stopping at the first absent key
  // would return P3 alone.
  ASSERT_EQ(back.Count(), 4);  // the old entry is gone, the empty entry is not stored
  EXPECT_EQ(back[0].esName, "P3");
  EXPECT_EQ(back.PointCount(0), 3);
  EXPECT_EQ(back.PointCount(1), 7);
  EXPECT_EQ(back.PointCount(2), 2);
  const std::vector<TFPoint> p7 = Polygon(7);
  for (int i = 0; i < 7; ++i) {
    const TFPoint& q = *static_cast<TFPoint*>(back[1].fPointLst->Items(i));
    EXPECT_EQ(q.X, p7[size_t(i)].X);
    EXPECT_EQ(q.Y, p7[size_t(i)].Y);
  }
  EXPECT_EQ(back[3].cirRad, 5);
}

TEST(M2dEditShapeList, DamagedFilesLeaveTheListAsItWas) {
  const std::string dir = MakeTempDir("editshape");
  TShapeList list;
  M2dManager->Add_TEditShapeList(&list.List, TFPoint{0, 0}, 1, "keep", nullptr);
  {
    // The writer lives in its own block and is gone before the file is loaded.
    TIniFile ini(dir + "/bad.ini");
    ini.WriteInteger("TEditShapeList", "RoiCount", 2);
    ini.WriteString("TEditShapeList", "Roi0", "A:4:(1,2,3,4):0:0:0:(1,):");
    // The first entry is valid and the second is not. Since the list must keep its old content,
    // nothing may be put into it, or removed from it, until the whole section has been read.
    ini.WriteString("TEditShapeList", "Roi1", "B:4:(1,2,3,4):0:0:0:(1,oops,):");
    ini.WriteInteger("Huge", "RoiCount", 2000000000);
    ini.WriteString("Huge", "Roi0", "A:6:(1,2,3,4):0:0:0:(1):");
    // The shape line announces one point, but the extra line holds two, and two are expected
    // below. The points really present decide, not the stated numbers.
    ini.WriteInteger("Huge", "Roi0_ExtraInfoCount", 2000000000);
    ini.WriteString("Huge", "Roi0_ExtraInfo0", "1,2:3,4:");
  }
  EXPECT_FALSE(M2dManager->Load_TEditShapeList(dir + "/bad.ini", &list.List, ""));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0].esName, "keep");
  // Counts far beyond the keys present are read only as far as keys exist.
  TIniFile ini(dir + "/bad.ini");
  ASSERT_TRUE(M2dManager->Load_TEditShapeList(&ini, &list.List, "Huge"));
  // This overload takes an open ini file and adds to the list, so "keep" stays at index 0. The
  // overload with a file name replaced the old entries.
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.PointCount(1), 2);
  // A missing file empties the list; a bare file name saves nothing.
  EXPECT_FALSE(M2dManager->Load_TEditShapeList(dir + "/missing.ini", &list.List, ""));
  EXPECT_EQ(list.Count(), 0);
  M2dManager->Add_TEditShapeList(&list.List, TFPoint{0, 0}, 1, "", nullptr);
  EXPECT_FALSE(M2dManager->Save_TEditShapeList("bare.ini", &list.List, "", true));
  EXPECT_FALSE(FileExists("bare.ini"));
}

// ---- Builders, lists and boxes ----

TEST(M2dEditShapeBuild, DefaultNamesAndBoxes) {
  TShapeList list;
  TFRect got{};
  M2dManager->Add_TEditShapeList(&list.List, Box(0, 0, 4, 2), esRectangle, "", &got);
  M2dManager->Add_TEditShapeList(&list.List, Box(0, 0, 6, 8), esLine, "", nullptr);
  M2dManager->Add_TEditShapeList(&list.List, Box(0, 0, 6, 8), esCircle, "", &got);
  // A default name is the shape type and the entry's position counted from 1, so the circle in
  // third place gets 3.
  EXPECT_EQ(list[0].esName, "esRectangle_1");
  EXPECT_EQ(list[2].esName, "esCircle_3");
  EXPECT_EQ(list[0].rectRadX, 2);
  // A line made from a box follows its diagonal, here hypot(6, 8) = 10, and takes an eighth of
  // that as its radius. The circle takes half of it, 5, around the middle of the box.
  EXPECT_EQ(list[1].lineRad, 10.0 / 8);
  EXPECT_EQ(list[2].cirRad, 5);
  EXPECT_EQ(got.Left, -2);  // the circle's box around (3, 4)

  TShape line, arc;
  M2dManager->Assign_TEditShape(line.S, TFPoint{0, 0}, TFPoint{10, 0}, 1, "L", &got);
  // The radius widens the box across the line, to -1..1 in Y, but Left stays at the end point and
  // is not moved out to -1.
  EXPECT_EQ(got.Left, 0);
  EXPECT_EQ(got.Top, -1);
  EXPECT_EQ(got.Bottom, 1);
  M2dManager->Assign_TEditShape_Arc(arc.S, {10, 0}, {0, 10}, {0, 0}, oCCW, 1, "", &got);
  // Outside a list there is no position, so the default name has no number.
  EXPECT_EQ(arc.S.esName, "esArc");
  EXPECT_DOUBLE_EQ(got.Top, -1);
  EXPECT_DOUBLE_EQ(got.Bottom, 11);
  TFRect box{};
  // With the stored box zeroed, the right answer can come just from the arc itself, so the query
  // must not rely on esMinMax.
  arc.S.esMinMax = Box(0, 0, 0, 0);
  EXPECT_TRUE(M2dQueryer->GetMinMax_TEditShape(arc.S, box));
  EXPECT_DOUBLE_EQ(box.Right, 11);
}

TEST(M2dEditShapeBuild, DeepCopyAndPointAppendOwnTheirPoints) {
  TShape poly, copy;
  M2dManager->Add_esPolygon_Point(poly.S, 1, 1);  // a non-polygon becomes one
  M2dManager->Add_esPolygon_Point(poly.S, 1, 1);  // a repeat of the last point is skipped
  M2dManager->Add_esPolygon_Point(poly.S, 5, 2);
  ASSERT_EQ(poly.S.esShapeTp, esPolygon);
  ASSERT_EQ(poly.S.fPointLst->Count(), 2);
  // This overload takes the source first and the target second, whereas the other assignments take
  // the target first.
  M2dManager->Assign_TEditShape(poly.S, copy.S);
  ASSERT_NE(copy.S.fPointLst, poly.S.fPointLst);
  // Shifting the copy moves its first point from 1 to 11 while the original stays at 1, which
  // would fail if the two shared their points.
  M2dManager->Shift_TEditShape(copy.S, 10, 0);
  EXPECT_EQ(static_cast<TFPoint*>(copy.S.fPointLst->Items(0))->X, 11);
  EXPECT_EQ(static_cast<TFPoint*>(poly.S.fPointLst->Items(0))->X, 1);
  // A circle assigned over the polygon releases its points (the sanitizer build checks the leak).
  M2dManager->Assign_TEditShape(copy.S, TFPoint{0, 0}, 2, "", nullptr);
  EXPECT_EQ(copy.S.esShapeTp, esCircle);
  // A point list assigned over a circle starts a fresh list instead of reading the circle as one.
  TFPointListOf pts({{0, 0}, {4, 3}});
  M2dManager->Assign_TEditShape(copy.S, &pts.List, "", nullptr);
  EXPECT_EQ(copy.S.fPointLst->Count(), 2);
  EXPECT_EQ(copy.S.esMinMax.Top, 3);  // polygons keep y-up boxes
}

TEST(M2dEditShapeBuild, SortByAreaAndDeletions) {
  TShapeList list;
  M2dManager->Add_TEditShapeList(&list.List, Box(0, 0, 4, 4), esRectangle, "big", nullptr);
  M2dManager->Add_TEditShapeList(&list.List, Box(10, 10, 11, 11), esRectangle, "small", nullptr);
  TFPointListOf tri({{20, 20}, {22, 20}, {21, 23}});
  M2dManager->Add_TEditShapeList(&list.List, &tri.List, "tri", nullptr);
  M2dManager->Sort_TEditShapeList_esMinMax(&list.List, true);
  EXPECT_EQ(list[0].esName, "small");
  EXPECT_EQ(list[2].esName, "big");
  // Sorting leaves the area in esDummyFloat, 4 * 4 = 16 for this one, so a value kept there
  // earlier is lost.
  EXPECT_EQ(list[2].esDummyFloat, 16);
  M2dManager->Sort_TEditShapeList_esMinMax(&list.List, false);
  EXPECT_EQ(list[0].esName, "big");

  // By point inside a y-up polygon box, by rectangle touching an image-order box, by index, by record.
  M2dManager->Delete_TEditShapeList(&list.List, TFPoint{21, 21}, true);
  ASSERT_EQ(list.Count(), 2);
  // The rectangle meets "big" just at its corner (4, 4), so touching is enough to delete.
  M2dManager->Delete_TEditShapeList(&list.List, Box(4, 4, 6, 6));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0].esName, "small");
  // An index past the end is ignored, and so is a record that is not in the list, as the next
  // deletion shows.
  M2dManager->Delete_TEditShapeList(&list.List, 5);
  EXPECT_EQ(list.Count(), 1);
  TEditShape stranger{};
  M2dManager->Delete_TEditShapeList(&list.List, &stranger);
  EXPECT_EQ(list.Count(), 1);
  M2dManager->Delete_TEditShapeList(&list.List, &list[0]);
  EXPECT_EQ(list.Count(), 0);
  M2dManager->Add_TEditShapeList(&list.List, &tri.List, "", nullptr);
  M2dManager->Delete_TEditShapeList(&list.List, 0);  // releases the point list as well
  EXPECT_EQ(list.Count(), 0);

  TDynEditShapes arr(2);
  for (TEditShape& s : arr) {
    M2dManager->Clear_TEditShape(s);
    M2dManager->Add_esPolygon_Point(s, 1, 2);
  }
  // Each element has a point list of its own, which has to be released before the array is
  // emptied; the check below sees just the emptying.
  M2dManager->Clear_TDynEditShapes(arr);
  EXPECT_TRUE(arr.empty());
}

}  // namespace
