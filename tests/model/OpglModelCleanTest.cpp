/*
 * Tests the operations that tidy a mesh: dropping repeated faces and vertices, dropping unused
 * vertices and materials, and merging, splitting and packing models. Small models are built by
 * helpers in which an element's position or name gives away its original index, so the renumbering
 * can be followed afterwards. The rule behind most checks is that arrays, their stored counts and
 * the indices in the faces have to change together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/OpglModelManage.h"
#include "platform/Errors.h"

namespace {

T3dPoint P(float x, float y, float z) {
  T3dPoint p;
  p.X = x;
  p.Y = y;
  p.Z = z;
  p.W = 1;
  return p;
}

TTriangle Face(uint32_t a, uint32_t b, uint32_t c, int32_t aMat = 0) {
  TTriangle f{};
  f.MatID = aMat;
  // One number serves as vertex, normal and texture index, so a test can see whether the three
  // kinds are renumbered alike or separately.
  f.V1 = f.N1 = f.T1 = a;
  f.V2 = f.N2 = f.T2 = b;
  f.V3 = f.N3 = f.T3 = c;
  return f;
}

// A model with n vertices on a line (distinct positions) and the given faces.
T3DModel Line(std::size_t n, std::vector<TTriangle> aFaces, const std::string& aName = "M") {
  T3DModel m;
  m.Name = aName;
  // The x coordinate equals the original index, which lets a test recognise a vertex after it has
  // moved.
  for (std::size_t i = 0; i < n; ++i) m.Vertices.push_back(P(static_cast<float>(i), 0, 0));
  m.VerticeNum = static_cast<uint32_t>(n);
  m.Faces = std::move(aFaces);
  // The count is taken from the model's own list, because aFaces has been moved from by now.
  m.FaceNum = static_cast<uint32_t>(m.Faces.size());
  return m;
}

std::vector<std::vector<uint32_t>> Triples(const T3DModel& m) {
  std::vector<std::vector<uint32_t>> t;
  for (const TTriangle& f : m.Faces) t.push_back({f.V1, f.V2, f.V3});
  return t;
}

TGLMaterials Materials(int n) {
  TGLMaterials list(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    OpglMaterialManager->InitialGLMaterial(list[i]);
    // The name records the original index, so survivors can be identified once the list is
    // shortened.
    list[i].mtName = std::to_string(i);
  }
  return list;
}

}  // namespace

struct DuplicateFaceRow {
  const char* name;
  std::vector<TTriangle> faces;
  std::vector<std::vector<uint32_t>> kept;
};

// GoogleTest finds this by argument lookup, so it must stay in the row type's namespace. Without
// it, a failure would print the row as raw bytes.
void PrintTo(const DuplicateFaceRow& r, std::ostream* os) { *os << r.name; }

class DeleteDuplicateFaces : public ::testing::TestWithParam<DuplicateFaceRow> {};

// Faces count as equal when they use the same three vertices, whatever the rotation or winding:
// (3,1,2) and (1,3,2) both repeat (1,2,3). A face that names a vertex twice, such as (4,4,7), is
// removed even without a repeat.
TEST_P(DeleteDuplicateFaces, KeepsFirstOfEachTripleInOrder) {
  T3DModel m = Line(10, GetParam().faces);
  OpglModelManager->DeleteDuplicateFaces(m);
  EXPECT_EQ(Triples(m), GetParam().kept);
  EXPECT_EQ(m.FaceNum, m.Faces.size());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DeleteDuplicateFaces,
    ::testing::Values(
        DuplicateFaceRow{"Rotated", {Face(1, 2, 3), Face(3, 1, 2)}, {{1, 2, 3}}},
        DuplicateFaceRow{"OtherWinding", {Face(1, 2, 3), Face(1, 3, 2)}, {{1, 2, 3}}},
        DuplicateFaceRow{"Degenerate", {Face(4, 4, 7), Face(1, 2, 3)}, {{1, 2, 3}}},
        // A face sharing a corner in between must not hide the later repeat.
        DuplicateFaceRow{"RepeatAfterNeighbour", {Face(1, 2, 3), Face(1, 4, 5), Face(1, 2, 3)}, {{1, 2, 3}, {1, 4, 5}}},
        DuplicateFaceRow{"Distinct", {Face(1, 2, 3), Face(2, 3, 4)}, {{1, 2, 3}, {2, 3, 4}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModelClean, DuplicateVerticesCollapseSharedEdge) {
  // Two triangles sharing an edge through separate but equal vertices, plus one unused vertex.
  T3DModel m;
  // Vertices 1 and 3 coincide, as do 2 and 5, and no face uses vertex 6. From 7 that leaves 7 - 2
  // - 1 = 4.
  m.Vertices = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0), P(9, 9, 9)};
  m.VerticeNum = 7;
  m.Faces = {Face(0, 1, 2), Face(3, 4, 5)};
  m.FaceNum = 2;
  OpglModelManager->DeleteDuplicateVertices(m);
  ASSERT_EQ(m.Vertices.size(), 4u);
  EXPECT_EQ(m.VerticeNum, 4u);
  EXPECT_EQ(m.Faces[0].V2, m.Faces[1].V1);
  EXPECT_EQ(m.Faces[0].V3, m.Faces[1].V3);
  for (const TTriangle& f : m.Faces)
    for (uint32_t v : f.VertexIDs) ASSERT_LT(v, 4u);
  // Positions are kept under the new numbering.
  EXPECT_FLOAT_EQ(m.Vertices[m.Faces[1].V2].X, 1.0f);
  EXPECT_FLOAT_EQ(m.Vertices[m.Faces[1].V2].Y, 1.0f);
}

TEST(ModelClean, UnusedOnesFollowFirstUse) {
  // New numbers follow first use: 5 becomes 0, 2 becomes 1 and 9 becomes 2, so (9,2,5) turns into
  // (2,1,0).
  T3DModel m = Line(10, {Face(5, 2, 5), Face(9, 2, 5)});
  m.Normals = m.Vertices;
  m.NormalNum = 10;
  OpglModelManager->DeleteUnUsedOnes(m);
  ASSERT_EQ(m.Vertices.size(), 3u);
  EXPECT_FLOAT_EQ(m.Vertices[0].X, 5);
  EXPECT_FLOAT_EQ(m.Vertices[1].X, 2);
  EXPECT_FLOAT_EQ(m.Vertices[2].X, 9);
  EXPECT_EQ(m.NormalNum, 3u);
  EXPECT_TRUE(m.TextureCoords.empty());  // an empty array is left alone
  EXPECT_EQ(Triples(m), (std::vector<std::vector<uint32_t>>{{0, 1, 0}, {2, 1, 0}}));
}

TEST(ModelClean, UsedMaterialsAndPruning) {
  T3dModels models{Line(3, {Face(0, 1, 2, 2), Face(0, 1, 2, 2), Face(0, 1, 2, 0)}),
                   Line(3, {Face(0, 1, 2, 2), Face(0, 1, 2, 1)})};
  TGLMaterials materials = Materials(4);
  // The stale 7 shows that the first call clears the list before filling it.
  TIntegers used{7};
  OpglModelManager->GetUsedMaterialID(models, materials, used);
  EXPECT_EQ(used, (TIntegers{2, 0, 1}));
  // With false the call adds to the list instead of clearing it. This model uses just 2 and 1,
  // both already listed, so nothing changes; clearing would have given {2, 1}.
  OpglModelManager->GetUsedMaterialID(models[1], materials, used, false);
  EXPECT_EQ(used, (TIntegers{2, 0, 1}));
  OpglModelManager->DeleteUnUsedMaterial(models, materials);
  // Material 3 is unused and goes. The rest are stored in order of first use, so old 2, 0 and 1
  // become 0, 1 and 2.
  ASSERT_EQ(materials.size(), 3u);
  EXPECT_EQ(materials[0].mtName.str(), "2");
  EXPECT_EQ(materials[2].mtName.str(), "1");
  std::vector<int32_t> ids;
  for (const T3DModel& m : models)
    for (const TTriangle& f : m.Faces) ids.push_back(f.MatID);
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 0, 1, 0, 2}));
  // A face naming a material beyond the list is a range error and changes nothing.
  models[0].Faces[0].MatID = 3;
  EXPECT_THROW(OpglModelManager->DeleteUnUsedMaterial(models, materials), ERangeError);
  EXPECT_EQ(materials.size(), 3u);
  // Had renumbering begun, material 3 would have come first in use and this 0 would have become 1.
  // The range check therefore has to finish before any face is written.
  EXPECT_EQ(models[0].Faces[1].MatID, 0);
}

TEST(ModelClean, MergeShiftsOnlyIndicesIntoArraysTheSourceHas) {
  T3DModel to = Line(4, {Face(0, 1, 2), Face(1, 2, 3)}, "To");
  to.Normals = to.Vertices;
  to.TextureCoords.assign(4, TTextureST{{{0, 0}}});
  to.NormalNum = to.TextureCoordNum = 4;
  T3DModel from = Line(3, {Face(0, 1, 2)}, "From");
  from.Normals = from.Vertices;
  from.NormalNum = 3;
  OpglModelManager->MergeModels(to, from);
  EXPECT_EQ(to.Vertices.size(), 7u);
  EXPECT_EQ(to.Normals.size(), 7u);
  EXPECT_EQ(to.TextureCoords.size(), 4u);
  ASSERT_EQ(to.FaceNum, 3u);
  // The four vertices already present shift the new face's 0 to 4, and its normal index 2 to 6.
  EXPECT_EQ(to.Faces[2].V1, 4u);
  EXPECT_EQ(to.Faces[2].N3, 6u);
  // The source has no texture coordinates, so its index 2 stays as it is. Shifted by 4 it would be
  // 6, past the end of the four entries.
  EXPECT_LT(to.Faces[2].T3, to.TextureCoords.size());
  EXPECT_TRUE(OpglModelManager->IsEmpty(from));
  EXPECT_EQ(to.Name, "To");
}

TEST(ModelClean, SplitAppendsNamedPiecesAndMayConsumeItsSource) {
  T3dModels models{Line(3, {Face(0, 1, 2)}, "A"), Line(3, {Face(0, 1, 2)}, "B"), T3DModel{}};
  std::vector<TTriangle> faces;
  for (uint32_t i = 0; i < 10; ++i) faces.push_back(Face(i, i + 1, i + 2));
  models[2] = Line(12, faces, "Hull");
  // The source lives in the list that grows: pieces Hull3, Hull4, Hull5, then the source is packed away.
  EXPECT_TRUE(OpglModelManager->SplitModel(models, models[2], 4, true));
  ASSERT_EQ(models.size(), 5u);
  EXPECT_EQ(models[2].Name, "Hull3");
  EXPECT_EQ(models[3].Name, "Hull4");
  EXPECT_EQ(models[4].Name, "Hull5");
  EXPECT_EQ(models[2].FaceNum, 4u);
  EXPECT_EQ(models[4].FaceNum, 2u);
  EXPECT_EQ(models[4].Vertices.size(), 4u);  // faces 8 and 9 use vertices 8..11
  EXPECT_FLOAT_EQ(models[4].Vertices[0].X, 8);
  // Hull was built without normals, so these four are created while splitting.
  EXPECT_EQ(models[4].Normals.size(), 4u);
  // Four faces or fewer: nothing is appended.
  T3DModel small = Line(6, {Face(0, 1, 2), Face(1, 2, 3)}, "S");
  EXPECT_FALSE(OpglModelManager->SplitModel(models, small, 4, false));
  // A group size of 0 is refused rather than used as a divisor or a step.
  EXPECT_FALSE(OpglModelManager->SplitModel(models, small, 0, false));
  EXPECT_EQ(models.size(), 5u);
}

TEST(ModelClean, PackKeepsOrder) {
  T3dModels models{Line(3, {Face(0, 1, 2)}, "A"), T3DModel{}, Line(3, {Face(0, 1, 2)}, "B"), T3DModel{}};
  OpglModelManager->PackModels(models);
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0].Name, "A");
  EXPECT_EQ(models[1].Name, "B");
}

// Corners are compared by position with a small tolerance, so vertex 3 at 1e-9 matches vertex 0.
// Order matters here: a rotated face is different, unlike in the removal of duplicate faces.
TEST(ModelClean, SameComparesCornersInOrder) {
  T3DModel m = Line(4, {});
  m.Vertices[3] = P(1e-9f, 0, 0);
  EXPECT_TRUE(OpglModelManager->Same(m, Face(0, 1, 2), Face(3, 1, 2)));
  EXPECT_FALSE(OpglModelManager->Same(m, Face(0, 1, 2), Face(1, 2, 0)));
}

TEST(ModelClean, UsedIdListsAreAscendingAndDistinct) {
  T3DModel m = Line(10, {Face(7, 2, 5), Face(9, 2, 5)});
  TIntegers ids;
  OpglModelManager->GetUsedVertexID(m, ids);
  EXPECT_EQ(ids, (TIntegers{2, 5, 7, 9}));
  // The texture indices are listed from the faces alone, also where no coordinates are stored.
  m.Faces[1].T1 = 4000000000u;
  OpglModelManager->GetUsedTextureID(m, ids);
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[0], 2);
  // As a signed 32-bit number this index would be negative and sort first. Its place at the end
  // shows that the order is unsigned.
  EXPECT_EQ(static_cast<uint32_t>(ids[3]), 4000000000u);
}
