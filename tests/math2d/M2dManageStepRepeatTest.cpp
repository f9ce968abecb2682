/*
 * Exercises the manager's operations on placement records (TStepRepeat), lists of them, and edit
 * pieces that group placements under a name, outline, box and datum. Most tests build input with
 * Placement and Piece, call the global M2dManager, which fills a caller-owned output, and then
 * compare whole records bytewise or field by field. Outputs often start with stale content, so the
 * checks also show that a call replaces rather than appends. The later tests cover flattening
 * pieces into a placement list and regrouping a list into pieces. The random test joins the two:
 * it regroups, flattens and compares the order with an independent sort.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"

namespace {

// Starting from DefaultStepRepeat keeps the fields without an argument at their default values.
// The mirror flag is stored as the raw integer, which lets tests mark a mirrored placement with
// either 1 or -1.
TStepRepeat Placement(double aRot, int32_t aMirror, double aShiftX, double aShiftY, TFPoint aDatum = {0, 0}) {
  TStepRepeat r = DefaultStepRepeat;
  r.srDatumnXY = aDatum;
  r.srCcwRotDeg = aRot;
  r.srMirrorX = aMirror;
  r.srShiftXY = {aShiftX, aShiftY};
  return r;
}

// A bytewise comparison is stricter than comparing fields with ==: 0.0 and -0.0 differ, and any
// padding counts too. It fits records that are expected to be copied whole.
bool SameBytes(const TStepRepeat& a, const TStepRepeat& b) { return std::memcmp(&a, &b, sizeof(TStepRepeat)) == 0; }

// Placement i is shifted by (i, 10 * i), so three placements sit at (0,0), (1,10) and (2,20) and
// the shift tells the index. Two pieces of the same size hold equal placements, so tests that
// depend on piece order use different sizes.
TEditStepRepeat Piece(const char* aName, int aPlacements) {
  TEditStepRepeat e{};
  e.esPieceName = aName;
  e.esPiecePoints = {{0, 0}, {1, 0}, {1, 1}};
  e.esPieceCcwRotDeg = 30;
  for (int i = 0; i < aPlacements; ++i) e.esStepRepeats.push_back(Placement(0, 0, i, 10 * i));
  return e;
}

TEST(M2dManageStepRepeat, StepRepeatSetsPlacementAndIdentityArray) {
  // The boolean mirror argument is stored as -1 when set and 0 when not, as the checks on
  // srMirrorX show.
  const TStepRepeat r = M2dManager->StepRepeat({1, 2}, 45, true, {3, 4});
  EXPECT_EQ(r.srDatumnXY.X, 1);
  EXPECT_EQ(r.srDatumnXY.Y, 2);
  EXPECT_EQ(r.srCcwRotDeg, 45);
  EXPECT_EQ(r.srMirrorX, -1);
  EXPECT_EQ(r.srShiftXY.X, 3);
  EXPECT_EQ(r.srShiftXY.Y, 4);
  // The array fields are not arguments: they get the identity's one copy without pitch.
  EXPECT_EQ(r.srNX, 1);
  EXPECT_EQ(r.srNY, 1);
  EXPECT_EQ(r.srDX, 0);
  EXPECT_EQ(r.srDY, 0);
  EXPECT_EQ(M2dManager->StepRepeat({0, 0}, 0, false, {0, 0}).srMirrorX, 0);
}

TEST(M2dManageStepRepeat, ReleaseZeroesEveryFieldCountsIncluded) {
  TStepRepeat r = M2dManager->StepRepeat({1, 2}, 45, true, {3, 4});
  M2dManager->Release_TStepRepeat(r);
  EXPECT_TRUE(SameBytes(r, TStepRepeat{}));
  // Released counts are 0, whereas StepRepeat gives 1, so a released record is not the identity
  // placement and must be filled again before use as one.
  EXPECT_EQ(r.srNX, 0);
  EXPECT_EQ(r.srNY, 0);

  TDynStepRepeats rs{Placement(1, 0, 1, 1), Placement(2, -1, 2, 2)};
  M2dManager->Release_TDynStepRepeats(rs);
  EXPECT_TRUE(rs.empty());
  // The list is refilled because the release has just emptied it; otherwise the clear would have
  // nothing to remove.
  rs = {Placement(1, 0, 1, 1)};
  M2dManager->Clear_TDynStepRepeats(rs);
  EXPECT_TRUE(rs.empty());
}

TEST(M2dManageStepRepeat, CopiesAreDeepAndSelfCopiesKeepTheData) {
  TDynStepRepeats from{Placement(1, 0, 1, 1), Placement(2, -1, 2, 2)};
  // The target is longer than the source, three against two, so a copy that overwrote entries
  // without shrinking the list would leave size 3.
  TDynStepRepeats to{Placement(9, 0, 9, 9), Placement(9, 0, 9, 9), Placement(9, 0, 9, 9)};
  M2dManager->Copy_TDynStepRepeats(from, to);
  ASSERT_EQ(to.size(), 2u);
  EXPECT_TRUE(SameBytes(to[1], from[1]));
  // Source and target are the same list here. A copy that cleared its target before reading would
  // end with size 0.
  M2dManager->Copy_TDynStepRepeats(to, to);
  EXPECT_EQ(to.size(), 2u);

  TDynEditStepRepeats pieces{Piece("a", 2), Piece("b", 3)};
  TDynEditStepRepeats copies{Piece("old", 1)};
  M2dManager->Copy_TDynEditStepRepeats(pieces, copies);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[1].esPieceName, "b");
  EXPECT_EQ(copies[1].esStepRepeats.size(), 3u);
  EXPECT_EQ(copies[1].esPieceCcwRotDeg, 30);
  // Writing 77 into the copy's inner arrays would show up in the source piece if the two shared
  // storage; the source must still read 0.
  copies[1].esStepRepeats[0].srShiftXY.X = 77;
  copies[1].esPiecePoints[0].X = 77;
  EXPECT_EQ(pieces[1].esStepRepeats[0].srShiftXY.X, 0);
  EXPECT_EQ(pieces[1].esPiecePoints[0].X, 0);
  M2dManager->Copy_TDynEditStepRepeats(pieces, pieces);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[1].esStepRepeats.size(), 3u);
  M2dManager->Copy_TEditStepRepeat(pieces[0], pieces[0]);
  EXPECT_EQ(pieces[0].esStepRepeats.size(), 2u);
}

TEST(M2dManageStepRepeat, ClearEmptiesArraysAndKeepsTheOtherFields) {
  TEditStepRepeat e = Piece("a", 2);
  M2dManager->Clear_TEditStepRepeat(e);
  EXPECT_TRUE(e.esPiecePoints.empty());
  EXPECT_TRUE(e.esStepRepeats.empty());
  EXPECT_EQ(e.esPieceName, "a");
  EXPECT_EQ(e.esPieceCcwRotDeg, 30);
  TDynEditStepRepeats pieces{Piece("a", 2), Piece("b", 1)};
  M2dManager->Clear_TDynEditStepRepeats(pieces);
  EXPECT_TRUE(pieces.empty());
}

TEST(M2dManageStepRepeat, AddPieceAppendsAZeroPieceAndGivesItsIndex) {
  TDynEditStepRepeats pieces{Piece("a", 2)};
  // No index can be -5, so reading 1 afterwards proves the call wrote the id. The new index equals
  // the old size, here 1.
  int32_t id = -5;
  M2dManager->AddPiece_TDynEditStepRepeats(pieces, id);
  EXPECT_EQ(id, 1);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_TRUE(pieces[1].esPieceName.empty());
  EXPECT_TRUE(pieces[1].esStepRepeats.empty());
  EXPECT_EQ(pieces[1].esPieceCcwRotDeg, 0);
  // The count is 0 rather than 1: the appended piece is zeroed, not given the identity placement.
  EXPECT_EQ(pieces[1].esOldPieceStpRpt.srNX, 0);
}

TEST(M2dManageStepRepeat, PiecesFlattenInPieceOrder) {
  const TDynEditStepRepeats pieces{Piece("a", 2), Piece("b", 3)};
  // One stale placement waits in the output. The size of 5 is 2 + 3, so the stale one must have
  // gone.
  TDynStepRepeats out{Placement(9, 0, 9, 9)};
  M2dManager->Convert_TDynEditStepRepeat_To_TDynStepRepeat(pieces, out);
  ASSERT_EQ(out.size(), 5u);
  // Piece a fills indices 0 and 1, and piece b fills 2 to 4. With the pieces swapped, out[2] would
  // hold shift (2,20) instead of b's first shift (0,0).
  EXPECT_TRUE(SameBytes(out[1], pieces[0].esStepRepeats[1]));
  EXPECT_TRUE(SameBytes(out[2], pieces[1].esStepRepeats[0]));
  EXPECT_TRUE(SameBytes(out[4], pieces[1].esStepRepeats[2]));

  // Pieces exist but hold no placements, and the output still carries five from the call before.
  // It must be emptied, not left alone.
  M2dManager->Convert_TDynEditStepRepeat_To_TDynStepRepeat(TDynEditStepRepeats{Piece("a", 0), Piece("b", 0)}, out);
  EXPECT_TRUE(out.empty());

  M2dManager->Convert_TEditStepRepeat_To_TDynStepRepeats(pieces[1], out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(SameBytes(out[2], pieces[1].esStepRepeats[2]));
}

TEST(M2dManageStepRepeat, PlacementsBecomeOnePiece) {
  TEditStepRepeat e = Piece("a", 1);
  e.esPieceDatumn = {5, 5};
  const TFRect box{{{1, 2, 3, 4}}};
  const TDynStepRepeats src{Placement(0, 0, 7, 8), Placement(90, -1, 1, 2)};
  // The piece arrives with one placement, three outline points and datum (5,5). The call replaces
  // the placements, drops the outline, takes the box and overwrites the datum, but leaves the
  // name.
  M2dManager->Convert_TDynStepRepeats_To_TEditStepRepeat(src, box, e);
  ASSERT_EQ(e.esStepRepeats.size(), 2u);
  EXPECT_TRUE(SameBytes(e.esStepRepeats[1], src[1]));
  EXPECT_TRUE(e.esPiecePoints.empty());
  EXPECT_EQ(e.esPieceMinMax.Right, 3);
  EXPECT_EQ(e.esPieceDatumn.X, 0);
  EXPECT_EQ(e.esPieceName, "a");

  // The piece's own placements as the source survive the clear.
  M2dManager->Convert_TDynStepRepeats_To_TEditStepRepeat(e.esStepRepeats, box, e);
  EXPECT_EQ(e.esStepRepeats.size(), 2u);

  // An empty source leaves a cleared piece with its other fields.
  e.esPieceDatumn = {5, 5};
  // The box passed here is zero, yet Right stays 3 and the datum stays 5: with no placements,
  // neither field is taken over.
  M2dManager->Convert_TDynStepRepeats_To_TEditStepRepeat(TDynStepRepeats{}, TFRect{}, e);
  EXPECT_TRUE(e.esStepRepeats.empty());
  EXPECT_EQ(e.esPieceDatumn.X, 5);
  EXPECT_EQ(e.esPieceMinMax.Right, 3);
}

TEST(M2dManageStepRepeat, RegroupsByRotationThenSortsByShiftYThenX) {
  const TFRect box{{{0, 10, 10, 0}}};
  // The datums 1 to 4 label the placements. Rotation 0 comes first, although the source starts
  // with 90. Within it, shift Y 1 precedes the two with Y 2, and those are ordered by X, 1 before
  // 3, which gives src[3], src[2], src[1].
  const TDynStepRepeats src{Placement(90, 0, 5, 5, {1, 1}), Placement(0, 0, 3, 2, {2, 2}),
                            Placement(0, 0, 1, 2, {3, 3}), Placement(0, 0, 9, 1, {4, 4})};
  TDynEditStepRepeats pieces{Piece("stale", 4)};
  M2dManager->Convert_TDynStepRepeats_To_TDynEditStepRepeats(src, box, pieces);
  ASSERT_EQ(pieces.size(), 2u);
  ASSERT_EQ(pieces[0].esStepRepeats.size(), 3u);
  EXPECT_TRUE(SameBytes(pieces[0].esStepRepeats[0], src[3]));
  EXPECT_TRUE(SameBytes(pieces[0].esStepRepeats[1], src[2]));
  EXPECT_TRUE(SameBytes(pieces[0].esStepRepeats[2], src[1]));
  EXPECT_EQ(pieces[0].esPieceDatumn.X, 4);  // the first sorted placement's datum
  EXPECT_EQ(pieces[0].esPieceMinMax.Top, 10);
  EXPECT_TRUE(pieces[0].esPieceName.empty());
  EXPECT_EQ(pieces[0].esPieceCcwRotDeg, 0);
  ASSERT_EQ(pieces[1].esStepRepeats.size(), 1u);
  EXPECT_TRUE(SameBytes(pieces[1].esStepRepeats[0], src[0]));
  EXPECT_EQ(pieces[1].esPieceDatumn.X, 1);

  M2dManager->Convert_TDynStepRepeats_To_TDynEditStepRepeats(TDynStepRepeats{}, box, pieces);
  EXPECT_TRUE(pieces.empty());
}

TEST(M2dManageStepRepeat, RegroupingMatchesAnExactKeySortOnRandomPlacements) {
  // Rotations, mirrors and shifts on a coarse grid, so that tolerant runs are exact runs.
  std::mt19937 rng(7);
  // The grid offers 4 * 2 * 7 * 7 = 392 different keys for 200 placements, so equal keys are
  // likely and ties get exercised.
  std::uniform_int_distribution<int> rot(0, 3), mir(0, 1), sh(-3, 3);
  TDynStepRepeats src;
  // The loop index goes into the datum, which identifies each placement even when keys are equal.
  // Arguments may be evaluated in any order, so the drawn data can vary between compilers; the
  // expectation is computed from the same src and does not depend on it.
  for (int i = 0; i < 200; ++i)
    src.push_back(Placement(90.0 * rot(rng), mir(rng) ? -1 : 0, sh(rng), sh(rng), {double(i), 0}));
  TDynEditStepRepeats pieces;
  M2dManager->Convert_TDynStepRepeats_To_TDynEditStepRepeats(src, TFRect{}, pieces);

  // Rotation is the leading key, then mirror, shift Y and shift X. A mirror value of -1 sorts
  // before 0, which agrees with mirrored pieces coming first.
  auto key = [](const TStepRepeat& s) {
    return std::make_tuple(s.srCcwRotDeg, s.srMirrorX, s.srShiftXY.Y, s.srShiftXY.X);
  };
  TDynStepRepeats expect = src;
  std::stable_sort(expect.begin(), expect.end(),
                   [&](const TStepRepeat& a, const TStepRepeat& b) { return key(a) < key(b); });
  TDynStepRepeats flat;
  M2dManager->Convert_TDynEditStepRepeat_To_TDynStepRepeat(pieces, flat);
  ASSERT_EQ(flat.size(), expect.size());
  // Keys are compared rather than whole records, so the order among placements with equal keys is
  // left open.
  for (size_t i = 0; i < flat.size(); ++i) EXPECT_EQ(key(flat[i]), key(expect[i])) << i;

  EXPECT_EQ(pieces.size(), 8u);  // every (rotation, mirror) pair occurs
  for (const TEditStepRepeat& p : pieces) {
    ASSERT_FALSE(p.esStepRepeats.empty());
    // Datum X is unique in this data, so equality shows that the piece's datum came from its own
    // first placement and not from another with the same key.
    EXPECT_EQ(p.esPieceDatumn.X, p.esStepRepeats[0].srDatumnXY.X);
    for (const TStepRepeat& s : p.esStepRepeats) {
      EXPECT_EQ(s.srCcwRotDeg, p.esStepRepeats[0].srCcwRotDeg);
      EXPECT_EQ(s.srMirrorX, p.esStepRepeats[0].srMirrorX);
    }
  }
}

TEST(M2dManageStepRepeat, RegroupingJoinsTolerantRotationsAndAnySetMirrorFlag) {
  // The rotations differ by 1e-9 and count as equal, and the flags 1 and -1 both count as
  // mirrored. The first two placements therefore share a piece, sorted to shift Y 1 then 3, and
  // the unmirrored one with Y 2 stands alone. Comparing either field exactly would split the
  // mirrored pair.
  const TDynStepRepeats src{Placement(45, 1, 0, 3), Placement(45 + 1e-9, -1, 0, 1), Placement(45, 0, 0, 2)};
  TDynEditStepRepeats pieces;
  M2dManager->Convert_TDynStepRepeats_To_TDynEditStepRepeats(src, TFRect{}, pieces);
  ASSERT_EQ(pieces.size(), 2u);
  // Mirrored placements (set first) form one piece whatever non-zero value marks them.
  ASSERT_EQ(pieces[0].esStepRepeats.size(), 2u);
  EXPECT_EQ(pieces[0].esStepRepeats[0].srShiftXY.Y, 1);
  EXPECT_EQ(pieces[0].esStepRepeats[1].srShiftXY.Y, 3);
  EXPECT_EQ(pieces[0].esStepRepeats[1].srMirrorX, 1);  // stored as given
  ASSERT_EQ(pieces[1].esStepRepeats.size(), 1u);
  EXPECT_EQ(pieces[1].esStepRepeats[0].srMirrorX, 0);
}

}  // namespace
