/*
 * Checks the model manager through the one OpglModelManager object, using small hand-built models
 * whose results can be worked out on paper. Model and Materials build the inputs, and Names
 * reduces a list to its names so that order and content are compared in one assertion. Most tests
 * call one operation and then look at both what it changed and what it had to leave alone,
 * including empty, out-of-range and failing input. Because the manager object is shared, a setting
 * changed in one test would still be in force in the next.
 */
#include "model/OpglModelManage.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/AllocationFailure.h"
#include "platform/Errors.h"

namespace {

// The counts are taken from the arrays, so VerticeNum and FaceNum agree with them from the start.
// One face is made per material index, with its vertex indices left at 0; a test that needs real
// corners sets V1 to V3 itself. Normals and texture coordinates stay empty.
T3DModel Model(const std::string& aName, std::vector<T3dPoint> aVertices, std::vector<int32_t> aMatIDs = {}) {
  T3DModel m;
  m.Name = aName;
  m.Vertices = std::move(aVertices);
  m.VerticeNum = static_cast<uint32_t>(m.Vertices.size());
  for (int32_t id : aMatIDs) {
    TTriangle f{};
    f.MatID = id;
    m.Faces.push_back(f);
  }
  m.FaceNum = static_cast<uint32_t>(m.Faces.size());
  return m;
}

TGLMaterials Materials(std::initializer_list<const char*> aNames) {
  TGLMaterials list;
  for (const char* n : aNames) {
    TGLMaterial m;
    // The name is assigned after the material is initialised, so nothing the initialisation writes
    // can replace it.
    OpglMaterialManager->InitialGLMaterial(m);
    m.mtName = n;
    list.push_back(m);
  }
  return list;
}

std::vector<std::string> Names(const T3dModels& aModels) {
  std::vector<std::string> names;
  for (const T3DModel& m : aModels) names.push_back(m.Name);
  return names;
}

}  // namespace

TEST(OpglModelManage, InitialModelKeepsNameAndZeroesTheRest) {
  T3DModel m;
  m.Name = "Plate";
  m.Position = Make3dPoint(1, 2, 3);
  m.RotX = 4;
  m.CoordSystem = csWorld;
  m.ModelStates = TObjStates{osSelected};
  // The sizes go in as vertices, normals, texture coordinates and faces. Four different numbers
  // are used so that a mix-up between two of the arrays would show.
  OpglModelManager->InitialModel(m, 4, 2, 3, 5);
  EXPECT_EQ(m.Name, "Plate");
  EXPECT_EQ(m.Position.X, 0);
  EXPECT_EQ(m.Position.W, 0);
  EXPECT_EQ(m.RotX, 0);
  EXPECT_EQ(m.CoordSystem, csLocal);
  EXPECT_TRUE(m.ModelStates.Empty());
  EXPECT_EQ(m.VerticeNum, 4u);
  EXPECT_EQ(m.Vertices.size(), 4u);
  EXPECT_EQ(m.Normals.size(), 2u);
  EXPECT_EQ(m.TextureCoords.size(), 3u);
  ASSERT_EQ(m.Faces.size(), 5u);
  // The last of the five faces is read to show that the zeroing reaches the end of the array.
  EXPECT_EQ(m.Faces[4].MatID, 0);
  EXPECT_EQ(m.Faces[4].T3, 0u);
}

TEST(OpglModelManage, ReleaseModelsEmptiesArraysAndList) {
  T3dModels list{Model("A", {Make3dPoint(1, 1, 1)}, {0})};
  // This refers to an element of list, so it may be used only until ReleaseModels empties the list
  // below.
  T3DModel& m = list[0];
  m.ModelStates = TObjStates{osHide};
  OpglModelManager->ReleaseModel(m);
  EXPECT_TRUE(OpglModelManager->IsEmpty(m));
  EXPECT_EQ(m.VerticeNum + m.FaceNum, 0u);
  // Releasing one model drops its arrays and counts, but its name and states survive.
  EXPECT_EQ(m.Name, "A");
  EXPECT_TRUE(m.ModelStates.Contains(osHide));
  OpglModelManager->ReleaseModels(list);
  EXPECT_TRUE(OpglModelManager->IsEmpty(list));
  // The cast makes this a call with a pointer to a list; a null list counts as empty.
  EXPECT_TRUE(OpglModelManager->IsEmpty(static_cast<P3dModels>(nullptr)));
}

TEST(OpglModelManage, AppendModelsRebasesMaterialIndicesAndMovesArrays) {
  T3dModels to{Model("Old", {Make3dPoint(0, 0, 0)}, {4})};
  TGLMaterials toMats = Materials({"m0", "m1", "m2", "m3", "m4"});
  T3dModels from{Model("New1", {Make3dPoint(1, 0, 0)}, {0, 2}), Model("New2", {Make3dPoint(2, 0, 0)}, {1})};
  TGLMaterials fromMats = Materials({"f0", "f1", "f2"});
  // The addresses are taken before the call because from is empty afterwards. Finding the same
  // addresses in to proves that the arrays were moved.
  const T3dPoint* vertices0 = from[0].Vertices.data();
  const TTriangle* faces1 = from[1].Faces.data();

  OpglModelManager->AppendModels(to, toMats, from, fromMats);

  EXPECT_TRUE(from.empty());
  EXPECT_TRUE(fromMats.empty());
  ASSERT_EQ(toMats.size(), 8u);
  EXPECT_EQ(toMats[5].mtName.str(), "f0");
  EXPECT_EQ(toMats[7].mtName.str(), "f2");
  ASSERT_EQ(Names(to), (std::vector<std::string>{"Old", "New1", "New2"}));
  EXPECT_EQ(to[0].Faces[0].MatID, 4);  // the caller's own faces keep their indices
  // Five materials were already there, so each appended index grows by 5: 0 becomes 5, 2 becomes
  // 7, and in the second model 1 becomes 6.
  EXPECT_EQ(to[1].Faces[0].MatID, 5);
  EXPECT_EQ(to[1].Faces[1].MatID, 7);
  EXPECT_EQ(to[2].Faces[0].MatID, 6);
  // Appended models take over the arrays they were given; no element was copied.
  EXPECT_EQ(to[1].Vertices.data(), vertices0);
  EXPECT_EQ(to[2].Faces.data(), faces1);
}

TEST(OpglModelManage, AppendModelsWithBothModelListsEmptyChangesNothing) {
  T3dModels to, from;
  TGLMaterials toMats = Materials({"a"});
  TGLMaterials fromMats = Materials({"b", "c"});
  OpglModelManager->AppendModels(to, toMats, from, fromMats);
  // With no model on either side the materials stay put as well: still 1 and 2, not 3 and 0.
  EXPECT_EQ(toMats.size(), 1u);
  EXPECT_EQ(fromMats.size(), 2u);
}

TEST(OpglModelManage, AppendModelsThatWouldOverflowAnIndexChangesNothing) {
  T3dModels to{Model("Old", {Make3dPoint(0, 0, 0)})};
  TGLMaterials toMats = Materials({"a", "b"});
  // Two materials are already present, so the second face would need INT32_MAX + 2, which an
  // int32_t can't hold. The first face is harmless and comes first on purpose, to reveal a partly
  // done append.
  T3dModels from{Model("Bad", {Make3dPoint(1, 0, 0)}, {0, INT32_MAX})};
  TGLMaterials fromMats = Materials({"c"});
  EXPECT_THROW(OpglModelManager->AppendModels(to, toMats, from, fromMats), EIntOverflow);
  EXPECT_EQ(to.size(), 1u);
  EXPECT_EQ(toMats.size(), 2u);
  ASSERT_EQ(from.size(), 1u);
  EXPECT_EQ(fromMats.size(), 1u);
  // Still 0 and not 2: the overflow is found before any face is rewritten.
  EXPECT_EQ(from[0].Faces[0].MatID, 0);
}

// Each allocation of an append fails in turn: the scene it appends to is as it was, or has it all.
TEST(OpglModelManage, AppendModelsWithoutMemoryLeavesTheSceneAsItWas) {
  T3dModels to, from;
  TGLMaterials toMats, fromMats;
  const int64_t failures = FailEachAllocation(
      [&] {
        // All four lists are assigned afresh, so nothing left by an earlier run, whether it failed
        // or succeeded, leaks into the next one.
        to.assign(1, Model("Old", {Make3dPoint(0, 0, 0)}, {1}));
        toMats = Materials({"a", "b"});
        from.assign(1, Model("New", {Make3dPoint(1, 0, 0)}, {0}));
        fromMats = Materials({"c"});
      },
      [&] { OpglModelManager->AppendModels(to, toMats, from, fromMats); },
      [&](const TFailedRun& aRun) {
        if (aRun.Raised) {
          EXPECT_EQ(Names(to), std::vector<std::string>{"Old"}) << "allocation " << aRun.Nth;
          EXPECT_EQ(toMats.size(), 2u) << "allocation " << aRun.Nth;
          return;
        }
        EXPECT_EQ(Names(to), (std::vector<std::string>{"Old", "New"})) << "allocation " << aRun.Nth;
        ASSERT_EQ(toMats.size(), 3u) << "allocation " << aRun.Nth;
        // The new face pointed at material 0 of its own list, which now sits behind the two old
        // ones at index 2.
        EXPECT_EQ(to[1].Faces[0].MatID, 2);
      });
  // With no failed allocation the Raised branch would never have run and the test would pass
  // without proving anything.
  EXPECT_GT(failures, 0);
}

TEST(OpglModelManage, AppendModelsWithNoNewModelsStillMovesTheMaterials) {
  T3dModels to{Model("Old", {Make3dPoint(0, 0, 0)})}, from;
  TGLMaterials toMats = Materials({"a"});
  TGLMaterials fromMats = Materials({"b", "c"});
  OpglModelManager->AppendModels(to, toMats, from, fromMats);
  // Unlike the case where both model lists are empty, one existing model is enough for the
  // materials to move: 1 + 2 = 3.
  EXPECT_EQ(toMats.size(), 3u);
  EXPECT_TRUE(fromMats.empty());
  EXPECT_EQ(to.size(), 1u);
}

// Label becomes part of the generated test name, so it must be unique among the rows and hold only
// letters, digits and underscores. After lists the expected names position by position.
struct TRenameRow {
  const char* Label;
  std::vector<std::string> Before;
  std::vector<std::string> After;
};

class OpglModelRename : public testing::TestWithParam<TRenameRow> {};

// A name that repeats an earlier one, ignoring case, becomes "Mat" plus the model's zero-based
// position in the list. The first holder keeps its name.
TEST_P(OpglModelRename, RenamesLaterDuplicatesByPosition) {
  T3dModels list;
  for (const std::string& n : GetParam().Before) OpglModelManager->NewOneModel(list, n);
  OpglModelManager->RenameDuplicateName(list);
  EXPECT_EQ(Names(list), GetParam().After);
}

// Two rows pin down the order of work. In NewNameMayRepeat the second A, at position 2, becomes
// Mat2 although position 1 already has that name. In NewNameCountsForLaterOnes the second X
// becomes Mat1 first, so the Mat1 stored at position 2 now counts as a duplicate and turns into
// Mat2.
INSTANTIATE_TEST_SUITE_P(Names, OpglModelRename,
                         testing::Values(TRenameRow{"CaseVariants", {"Box", "box", "BOX"}, {"Box", "Mat1", "Mat2"}},
                                         TRenameRow{"NewNameMayRepeat", {"A", "Mat2", "A"}, {"A", "Mat2", "Mat2"}},
                                         TRenameRow{
                                             "NewNameCountsForLaterOnes", {"X", "X", "Mat1"}, {"X", "Mat1", "Mat2"}},
                                         TRenameRow{"EmptyNamesAreEqual", {"", ""}, {"", "Mat1"}},
                                         TRenameRow{"DistinctStay", {"A", "B"}, {"A", "B"}}),
                         [](const testing::TestParamInfo<TRenameRow>& i) { return i.param.Label; });

TEST(OpglModelManage, SingleModelStatesSkipEmptyModelsListFormsDoNot) {
  T3dModels list{Model("Full", {Make3dPoint(0, 0, 0)}), T3DModel{}};
  list[1].ModelStates = TObjStates{osHide};
  for (T3DModel& m : list) OpglModelManager->SetModelStates(m, TObjStates{osSelected});
  EXPECT_EQ(list[0].ModelStates, TObjStates{osSelected});
  // The second model has no geometry, so the single-model call passed it over and its old mark
  // remains.
  EXPECT_EQ(list[1].ModelStates, TObjStates{osHide});
  OpglModelManager->AddModelStates(list[0], TObjStates{osHide});
  EXPECT_EQ(list[0].ModelStates, (TObjStates{osSelected, osHide}));
  OpglModelManager->DelModelStates(list[0], TObjStates{osSelected});
  EXPECT_EQ(list[0].ModelStates, TObjStates{osHide});

  OpglModelManager->AddModelsStates(list, TObjStates{osDeleted});
  EXPECT_TRUE(list[1].ModelStates.Contains(osDeleted));
  OpglModelManager->DelModelsStates(list, TObjStates{osHide});
  EXPECT_EQ(list[1].ModelStates, TObjStates{osDeleted});
  OpglModelManager->SetModelsStates(list, TObjStates{osNone});
  // osNone is itself a member with bit 0, so a set holding it has the value 1 and is not an empty
  // set.
  EXPECT_EQ(list[1].ModelStates.Bits(), 1);
}

TEST(OpglModelManage, ModelBoxIsTheRawVertexBox) {
  T3DModel m = Model("M", {Make3dPoint(1, -2, 3), Make3dPoint(-4, 5, 0.5f)});
  m.Position = Make3dPoint(100, 100, 100);  // placement is not applied
  float x0, y0, z0, x1, y1, z1;
  OpglModelManager->GetModelMinMax(m, x0, y0, z0, x1, y1, z1);
  // Each axis takes its extremes independently: x from -4 to 1, y from -2 to 5, z from 0.5 to 3.
  // The size is therefore 5, 7, 2.5, and the centre is the midpoint, for example (-4 + 1) / 2 =
  // -1.5.
  EXPECT_EQ((std::vector<float>{x0, y0, z0, x1, y1, z1}), (std::vector<float>{-4, -2, 0.5f, 1, 5, 3}));
  float w, h, d;
  OpglModelManager->GetModelSize(m, w, h, d);
  EXPECT_EQ((std::vector<float>{w, h, d}), (std::vector<float>{5, 7, 2.5f}));
  T3dPoint c;
  OpglModelManager->GetModelMinMaxCenter(m, c);
  EXPECT_EQ((std::vector<float>{c.X, c.Y, c.Z, c.W}), (std::vector<float>{-1.5f, 1.5f, 1.75f, 1}));
}

// Empty input is answered differently by each call: the box of an empty model leaves the outputs
// unwritten, its size is 1 on each axis, its centre is the origin with W = 1, and an empty list
// gives a box of zeros. Callers of the model box must set their variables beforehand.
TEST(OpglModelManage, EmptyModelAndListExtents) {
  T3DModel empty;
  float v[6] = {7, 7, 7, 7, 7, 7};
  OpglModelManager->GetModelMinMax(empty, v[0], v[1], v[2], v[3], v[4], v[5]);
  for (float f : v) EXPECT_EQ(f, 7);  // untouched
  float w, h, d;
  OpglModelManager->GetModelSize(empty, w, h, d);
  EXPECT_EQ((std::vector<float>{w, h, d}), (std::vector<float>{1, 1, 1}));
  T3dPoint c = Make3dPoint4(9, 9, 9, 9);
  OpglModelManager->GetModelMinMaxCenter(empty, c);
  EXPECT_EQ((std::vector<float>{c.X, c.Y, c.Z, c.W}), (std::vector<float>{0, 0, 0, 1}));
  // The array still holds the sevens here, so the zeros must have been written by this call.
  OpglModelManager->GetModelsMinMax(T3dModels{}, v[0], v[1], v[2], v[3], v[4], v[5]);
  for (float f : v) EXPECT_EQ(f, 0);
}

TEST(OpglModelManage, StateBoxTakesOnlyFacesCarryingTheState) {
  T3DModel m =
      Model("M", {Make3dPoint(0, 0, 0), Make3dPoint(1, 1, 1), Make3dPoint(2, 2, 2), Make3dPoint(9, 9, 9)}, {0, 0});
  // The two faces share vertices 1 and 2, and only the second reaches vertex 3 at 9. A maximum of
  // 2 or 9 therefore tells which faces were counted.
  m.Faces[0].V1 = 0, m.Faces[0].V2 = 1, m.Faces[0].V3 = 2;
  m.Faces[1].V1 = 1, m.Faces[1].V2 = 2, m.Faces[1].V3 = 3;
  float x0, y0, z0, x1, y1, z1;
  OpglModelManager->GetModelMinMax(m, osSelected, x0, y0, z0, x1, y1, z1);
  // No face is selected yet, so the box keeps its starting values of plus and minus 2^31. The
  // minimum lies above the maximum, which is how a caller can recognise that nothing matched.
  EXPECT_EQ(x0, 2147483648.0f);
  EXPECT_EQ(z1, -2147483648.0f);

  m.Faces[0].mStates = TObjStates{osSelected};
  OpglModelManager->GetModelMinMax(m, osSelected, x0, y0, z0, x1, y1, z1);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(x1, 2);
  // osNone also takes in the second face, whose state set is empty, so the maximum rises from 2 to
  // 9.
  OpglModelManager->GetModelMinMax(m, osNone, x0, y0, z0, x1, y1, z1);
  EXPECT_EQ(x1, 9);

  // There are four vertices, so 4 is the first index past the end.
  m.Faces[0].V3 = 4;  // outside the vertices
  EXPECT_THROW(OpglModelManager->GetModelMinMax(m, osSelected, x0, y0, z0, x1, y1, z1), ERangeError);
}

TEST(OpglModelManage, ListBoxOverARangeInEitherOrder) {
  T3dModels list;
  for (int i = 0; i < 5; ++i) list.push_back(Model("M", {Make3dPoint(float(i), float(-i), 0)}));
  // The insertion shifts the later models up by one: index 2 is empty, index 3 holds x = 2 and
  // index 5 holds x = 4.
  list.insert(list.begin() + 2, T3DModel{});  // an empty model adds nothing
  float a[6], b[6];
  OpglModelManager->GetModelsMinMax(list, 3, 1, a[0], a[1], a[2], a[3], a[4], a[5]);
  OpglModelManager->GetModelsMinMax(list, 1, 3, b[0], b[1], b[2], b[3], b[4], b[5]);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i], b[i]);
  EXPECT_EQ(a[0], 1);  // models 1 and 3 hold x = 1 and x = 2
  EXPECT_EQ(a[3], 2);
  EXPECT_EQ(a[1], -2);

  // The list has six models, so 6 is one past the last index. The result is a box of zeros and not
  // an exception.
  OpglModelManager->GetModelsMinMax(list, 0, 6, a[0], a[1], a[2], a[3], a[4], a[5]);
  for (float f : a) EXPECT_EQ(f, 0);
  OpglModelManager->GetModelsMinMax(list, a[0], a[1], a[2], a[3], a[4], a[5]);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[3], 4);
  EXPECT_EQ(a[1], -4);
}

TEST(OpglModelManage, CopyNamesTheCopyAndDropsStates) {
  T3DModel hull = Model("Hull", {Make3dPoint(1, 2, 3)}, {2});
  hull.ModelStates = TObjStates{osSelected};
  hull.RotZ = 30;
  hull.CoordSystem = csWorld;
  T3DModel copy;
  OpglModelManager->Copy(hull, copy);
  EXPECT_EQ(copy.Name, "Hull_copy");
  EXPECT_TRUE(copy.ModelStates.Empty());
  EXPECT_EQ(copy.RotZ, 30);
  EXPECT_EQ(copy.CoordSystem, csWorld);
  EXPECT_EQ(copy.VerticeNum, 1u);
  EXPECT_EQ(copy.Faces[0].MatID, 2);
  // The copy owns its own arrays, so editing one model can't alter the other.
  EXPECT_NE(copy.Vertices.data(), hull.Vertices.data());

  // Copying from an empty model does nothing, so the target keeps both its name and its vertex.
  T3DModel target = Model("Keep", {Make3dPoint(5, 5, 5)});
  OpglModelManager->Copy(T3DModel{}, target);
  EXPECT_EQ(target.Name, "Keep");
  EXPECT_EQ(target.Vertices.size(), 1u);
}

TEST(OpglModelManage, AxisConversionMatchesTheExampleAndRoundTripsExactly) {
  const T3dPoint p = OpglModelManager->LeftToRightHandCoord(Make3dPoint(1, 2, 3));
  // X stays, the old Z becomes Y, and the old Y becomes Z with its sign turned: (1, 2, 3) gives
  // (1, 3, -2).
  EXPECT_EQ((std::vector<float>{p.X, p.Y, p.Z}), (std::vector<float>{1, 3, -2}));
  const T3dPoint q = OpglModelManager->RightToLeftHandCoord(p);
  EXPECT_EQ((std::vector<float>{q.X, q.Y, q.Z, q.W}), (std::vector<float>{1, 2, 3, 1}));

  // The fixed seed makes each run use the same points. Exact equality is a fair demand because
  // swapping and negating floats doesn't round, and both orders of the two conversions are tried.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dist(-1e6f, 1e6f);
  for (int i = 0; i < 1000; ++i) {
    const T3dPoint a = Make3dPoint4(dist(rng), dist(rng), dist(rng), dist(rng));
    for (const T3dPoint& b : {OpglModelManager->RightToLeftHandCoord(OpglModelManager->LeftToRightHandCoord(a)),
                              OpglModelManager->LeftToRightHandCoord(OpglModelManager->RightToLeftHandCoord(a))}) {
      ASSERT_EQ(b.X, a.X);
      ASSERT_EQ(b.Y, a.Y);
      ASSERT_EQ(b.Z, a.Z);
      ASSERT_EQ(b.W, a.W);
    }
  }
}

TEST(OpglModelManage, StoredFormsOfMarksAndExtensions) {
  // The four marks fill the low four bits, with osSelected as bit 2 and so the value 4. Reordering
  // the enumeration would change these numbers.
  EXPECT_EQ((TObjStates{osNone, osHide, osSelected, osDeleted}).Bits(), 0x0F);
  EXPECT_EQ((TObjStates{osSelected}).Bits(), 4);
  EXPECT_EQ(std::string(RasFileExts[rfJpg]), ".jpg");
  EXPECT_EQ(std::string(RasFileExts[rfBmp]), ".bmp");
  // These two read the manager's current settings, so they hold only while no earlier test in the
  // same process has changed them.
  EXPECT_EQ(OpglModelManager->RasFileExt(), rfBmp);
  EXPECT_TRUE(OpglModelManager->AutoCreateSortSpace());
}
