// Texture-coordinate generation: planar, spherical and cylindrical generators, and the scale, offset and
// mirror of existing coordinates.
#include <algorithm>
#include <cstdint>

#include "model/OpglModelTextureMap.h"
#include "platform/Errors.h"

namespace {

using namespace texmap;

// Marks of a coordinate no face has set yet: values no generated coordinate takes.
constexpr float kSphericalMark = -2147483648.0f;
constexpr float kCylindricalMark = 100.0f;

// Vertex, normal and texture ids are 32 bits wide, so a larger count throws here instead of being
// cut to a wrong id.
uint32_t Length32(std::size_t n) {
  if (n > UINT32_MAX) throw ERangeError();
  return static_cast<uint32_t>(n);
}

// a / b, and 0 for a model with no extent on that axis.
float Ratio(double a, double b) { return b == 0 ? 0.0f : static_cast<float>(a / b); }

// The generators index the arrays with the faces' ids without a check of their own, so this has to
// run before them. An id equal to the size is already refused.
void CheckIndices(const T3DModel& aModel) {
  const std::size_t nv = aModel.Vertices.size(), nn = aModel.Normals.size();
  for (const TTriangle& f : aModel.Faces)
    for (int k = 0; k < 3; ++k)
      // Without normals a vertex copy takes a zero normal, so the normal ids are not read.
      if (f.VertexIDs[k] >= nv || (nn > 0 && f.NormalIDs[k] >= nn)) throw ERangeError();
}

// One coordinate per vertex, each face's texture ids equal to its vertex ids.
void OneCoordinatePerVertex(T3DModel& aModel) {
  // Coordinate v belongs to vertex v from here on, which lets the planar generator write by vertex
  // id and the wrap generator find a corner another face has already set.
  aModel.TextureCoords.resize(aModel.Vertices.size());
  aModel.TextureCoordNum = Length32(aModel.TextureCoords.size());
  for (TTriangle& f : aModel.Faces) std::copy(f.VertexIDs, f.VertexIDs + 3, f.TextureIDs);
}

// The spherical and cylindrical generators' walk over the faces.
class TWrapGenerator {
 public:
  // The cylinder takes the middle of the bounding box as its centre and also needs the lowest Y
  // and the height for T. The sphere takes the centre the manager computes and leaves FMinY and
  // FDY at 0, since its T comes from the angle.
  TWrapGenerator(const TOpglModelTextureMapper& aMapper, T3DModel& aModel, bool aSymmetrical, bool aCylindrical,
                 bool aExpand)
      : FMapper(aMapper), FModel(aModel), FSymmetrical(aSymmetrical), FCylindrical(aCylindrical), FExpand(aExpand) {
    float minx, miny, minz, maxx, maxy, maxz;
    OpglModelManager->GetModelMinMax(aModel, minx, miny, minz, maxx, maxy, maxz);
    if (aCylindrical) {
      FCenter = Make3dPoint((minx + maxx) / 2, (miny + maxy) / 2, (minz + maxz) / 2);
      FMinY = miny;
      FDY = double(maxy) - miny;
    } else {
      OpglModelManager->GetModelMinMaxCenter(aModel, FCenter);
    }
  }

  // The marks go in after the coordinates are resized, so each vertex starts as unset. DoFace may
  // append vertices, normals and coordinates but no faces, so the loop's reference to a face stays
  // valid.
  void Run() {
    const float mark = FCylindrical ? kCylindricalMark : kSphericalMark;
    SetPoleTolerance(FModel.Vertices.size());
    OneCoordinatePerVertex(FModel);
    std::fill(FModel.TextureCoords.begin(), FModel.TextureCoords.end(), TTextureST{{{mark, mark}}});
    for (TTriangle& f : FModel.Faces) DoFace(f, mark);
  }

 private:
  // The generator's T for a point at the corner.
  float TOf(const TSphereCoord& c, const T3dPoint& aVertex) const {
    // On a cylinder T is the height above the lowest point: Y = 3 in a model from 1 to 9 gives
    // 0.25. On a sphere T falls as scPhiY grows: 0 gives 1, a quarter of pi gives 0.75, pi gives
    // 0.
    return FCylindrical ? Ratio(double(aVertex.Y) - FMinY, FDY) : static_cast<float>((kPi - c.scPhiY) / kPi);
  }

  // Appends a copy of the corner's vertex and normal and the coordinate (s, T); the corner's three ids
  // then point at the new last entries. A model without normals stays without: its normal ids are
  // never read, and appended normals would make the painter take them as real ones.
  void CopyCorner(TTriangle& f, int k, float s, float t) {
    // The old vertex stays in place for the other faces that use it. Vertices and coordinates grow
    // by one together, so a corner's vertex id and texture id remain equal; normals have their own
    // count.
    const T3dPoint v = FModel.Vertices[f.VertexIDs[k]];
    FModel.Vertices.push_back(v);
    FModel.VerticeNum = Length32(FModel.Vertices.size());
    f.VertexIDs[k] = FModel.VerticeNum - 1;
    if (FHasNormals) {
      const T3dPoint n = FModel.Normals[f.NormalIDs[k]];
      FModel.Normals.push_back(n);
      FModel.NormalNum = Length32(FModel.Normals.size());
      f.NormalIDs[k] = FModel.NormalNum - 1;
    }
    FModel.TextureCoords.push_back(TTextureST{{{s, t}}});
    FModel.TextureCoordNum = Length32(FModel.TextureCoords.size());
    f.TextureIDs[k] = FModel.TextureCoordNum - 1;
  }

  // The reference lasts only until the next CopyCorner, whose push_back may move the coordinates.
  float& SOf(const TTriangle& f, int k) { return FModel.TextureCoords[f.TextureIDs[k]].tS; }

  // Sets the corners no earlier face has set, lets WrapFace correct a face on the seam, and
  // settles the pole last. The result therefore depends on the order of the faces.
  void DoFace(TTriangle& f, float mark) {
    TSphereCoord c[3];
    bool isNew[3], onPole[3];
    int pole = -1;
    for (int k = 0; k < 3; ++k) {
      const T3dPoint& v = FModel.Vertices[f.VertexIDs[k]];
      c[k] = FMapper.T3dPointToTSphericCoord(FCenter, v);
      // Folds the second half turn back onto the first: 1.5 pi becomes 0.5 pi, so S is 0.25 on
      // both sides. Angles then end at pi, no face meets a seam, and WrapFace is not needed.
      if (FSymmetrical && c[k].scThetaZ > kPi) c[k].scThetaZ = static_cast<float>(2 * kPi - c[k].scThetaZ);
      onPole[k] = IsPole(c[k].scPhiY);
      // With more than one corner on a pole the last one is kept, and only that one gets the
      // averaged S.
      if (onPole[k]) pole = k;
      TTextureST& st = FModel.TextureCoords[f.TextureIDs[k]];
      // Must be read before the coordinate is written. The exact comparison works because the mark
      // is stored and compared as the same float.
      isNew[k] = st.tS == mark && st.tT == mark;
      if (isNew[k]) st = TTextureST{{{static_cast<float>(c[k].scThetaZ / (2 * kPi)), TOf(c[k], v)}}};
    }
    // Has to come before the pole's average: it may point the corners at new entries and change
    // their S, and the average must read and write those.
    if (!FSymmetrical) WrapFace(f, c, isNew, onPole);
    // A pole has no angle of its own: it sits between the corners that share its face.
    if (pole >= 0) SOf(f, pole) = (SOf(f, (pole + 1) % 3) + SOf(f, (pole + 2) % 3)) / 2;
  }

  void WrapFace(TTriangle& f, const TSphereCoord (&c)[3], const bool (&isNew)[3], const bool (&onPole)[3]) {
    float minX = FModel.Vertices[f.V1].X, maxX = minX;
    for (int k = 1; k < 3; ++k) {
      minX = std::min(minX, FModel.Vertices[f.VertexIDs[k]].X);
      maxX = std::max(maxX, FModel.Vertices[f.VertexIDs[k]].X);
    }
    // A pole's angle would distort the range, so poles are left out. If all three corners are
    // poles the difference stays negative and the face counts as not crossing the seam.
    double thetaMin = 2147483648.0, thetaMax = 0;
    for (int k = 0; k < 3; ++k) {
      if (onPole[k]) continue;
      thetaMin = std::min<double>(thetaMin, c[k].scThetaZ);
      thetaMax = std::max<double>(thetaMax, c[k].scThetaZ);
    }
    // Angles of 0.1 and 6.2 lie 6.1 apart, more than pi, so the face is taken to go the short way
    // across the seam; 1 and 2 do not cross.
    if (thetaMax - thetaMin <= kPi) {
      // A pole vertex that an earlier face set keeps that face's S: this face gets its own copy.
      for (int k = 0; k < 3; ++k)
        if (!isNew[k] && onPole[k])
          CopyCorner(f, k, static_cast<float>(c[k].scThetaZ / (2 * kPi)), TOf(c[k], FModel.Vertices[f.VertexIDs[k]]));
      return;
    }
    // The face crosses the seam where the angle wraps from 2 pi to 0.
    T3dPoint corners[3];
    // Copied by value, because CopyCorner may move the vertex array while the positions are still
    // needed.
    for (int k = 0; k < 3; ++k) corners[k] = FModel.Vertices[f.VertexIDs[k]];
    // With FExpand each corner gets its own entry, so the S written below reaches no other face.
    // Without it the S goes into entries that neighbouring faces may share.
    if (FExpand)
      for (int k = 0; k < 3; ++k)
        CopyCorner(f, k, static_cast<float>((c[k].scThetaZ - thetaMin) / (2 * kPi)), TOf(c[k], corners[k]));
    const T3dPoint mean =
        Make3dPoint((corners[0].X + corners[1].X + corners[2].X) / 3, (corners[0].Y + corners[1].Y + corners[2].Y) / 3,
                    (corners[0].Z + corners[1].Z + corners[2].Z) / 3);
    const double faceTheta = FMapper.T3dPointToTSphericCoord(FCenter, mean).scThetaZ;
    // The part of a full turn the face covers across the seam. With the largest angle at 0.95 of a
    // turn and the smallest at 0.05, it is 1 - 0.95 + 0.05 = 0.1.
    const double span = (2 * kPi - thetaMax + thetaMin) / (2 * kPi);
    for (int k = 0; k < 3; ++k) {
      const double x = corners[k].X, th = c[k].scThetaZ;
      double s;
      // The angle of the face's middle picks the end of the texture: below a quarter turn S runs
      // up from 0, otherwise down from 1. With a span of 0.1 the outer corners get 0 and 0.1, or
      // 0.9 and 1. The X comparisons are exact because minX and maxX were taken from these same
      // floats.
      if (faceTheta < kHalfPi) {
        if (x == minX)
          s = 0;
        else if (x == maxX)
          s = span;
        else if (th > kPi)
          s = (2 * kPi - th) / (2 * kPi);
        else
          s = (2 * kPi - thetaMax + th) / (2 * kPi);
      } else {
        if (x == maxX)
          s = 1;
        else if (x == minX)
          s = 1 - span;
        else if (th > kPi)
          s = 1 - (2 * kPi - th + thetaMin) / (2 * kPi);
        else
          s = 1 - (thetaMax - th) / (2 * kPi);
      }
      SOf(f, k) = static_cast<float>(s);
    }
  }

  const TOpglModelTextureMapper& FMapper;
  T3DModel& FModel;
  const bool FSymmetrical, FCylindrical, FExpand;
  // Fixed before any corner is copied. It reads FModel, so it must stay declared after it.
  const bool FHasNormals = !FModel.Normals.empty();
  T3dPoint FCenter{{{0, 0, 0, 1}}};
  double FMinY = 0, FDY = 0;
};

}  // namespace

void TOpglModelTextureMapper::ComputeTextureCoordinates(T3DModel& aModel, const TGLMaterials& aMaterials,
                                                        TTextureMappingMode MappingMode) const {
  EditModel(aModel);
  if (OpglModelManager->IsEmpty(aModel) || aMaterials.empty()) return;
  switch (MappingMode) {
    case tmPlanar: ComputeTextureCoordinates_Planar(aModel, aMaterials); break;
    case tmSpherical:
    case tmSymSpherical: ComputeTextureCoordinates_Spherical(aModel, aMaterials, MappingMode == tmSymSpherical); break;
    case tmCylindrical:
    case tmSymCylindrical:
      ComputeTextureCoordinates_Cylindrical(aModel, aMaterials, MappingMode == tmSymCylindrical);
      break;
  }
}

void TOpglModelTextureMapper::ComputeTextureCoordinates(T3dModels& aModels, const TGLMaterials& aMaterials,
                                                        TTextureMappingMode MappingMode) const {
  if (aModels.empty() || aMaterials.empty()) return;
  for (T3DModel& m : aModels) ComputeTextureCoordinates(m, aMaterials, MappingMode);
}

void TOpglModelTextureMapper::ComputeTextureCoordinates_Planar(T3DModel& aModel, const TGLMaterials& aMaterials) const {
  EditModel(aModel);
  if (OpglModelManager->IsEmpty(aModel) || aMaterials.empty()) return;
  CheckIndices(aModel);
  float minx, miny, minz, maxx, maxy, maxz;
  OpglModelManager->GetModelMinMax(aModel, minx, miny, minz, maxx, maxy, maxz);
  const double dX = double(maxx) - minx, dY = double(maxy) - miny;
  OneCoordinatePerVertex(aModel);
  // Z is ignored, so points with equal X and Y get the same coordinate. X = 2 in a model from 0 to
  // 8 gives S = 0.25. A vertex shared by several faces is simply computed again with the same
  // result; one that no face uses is not set here.
  for (const TTriangle& f : aModel.Faces)
    for (uint32_t v : f.VertexIDs) {
      const T3dPoint& p = aModel.Vertices[v];
      aModel.TextureCoords[v] = TTextureST{{{Ratio(double(p.X) - minx, dX), Ratio(double(p.Y) - miny, dY)}}};
    }
}

void TOpglModelTextureMapper::SphericalOrCylindrical(T3DModel& aModel, const TGLMaterials& aMaterials, bool Symmetrical,
                                                     bool Cylindrical) const {
  EditModel(aModel);
  if (OpglModelManager->IsEmpty(aModel) || aMaterials.empty()) return;
  // Checked before the merge below changes anything.
  CheckIndices(aModel);
  OpglModelManager->DeleteDuplicateOnes(aModel);
  // Built only after the merge, because the constructor already reads the extents, the centre and
  // whether there are normals.
  TWrapGenerator(*this, aModel, Symmetrical, Cylindrical, FExpandTexCoordMode == etExpand).Run();
  // Negates S once all faces are done: 0.25 becomes -0.25.
  if (Cylindrical) TextureCoordinatesMirror(aModel, TMirrors{mmMirrorX});
}

void TOpglModelTextureMapper::ComputeTextureCoordinates_Spherical(T3DModel& aModel, const TGLMaterials& aMaterials,
                                                                  bool Symmetrical) const {
  SphericalOrCylindrical(aModel, aMaterials, Symmetrical, false);
}

void TOpglModelTextureMapper::ComputeTextureCoordinates_Cylindrical(T3DModel& aModel, const TGLMaterials& aMaterials,
                                                                    bool Symmetrical) const {
  SphericalOrCylindrical(aModel, aMaterials, Symmetrical, true);
}

void TOpglModelTextureMapper::TextureCoordinatesScale(T3DModel& aModel, float ScaleS, float ScaleT) const {
  EditModel(aModel);
  if (OpglModelManager->IsEmpty(aModel)) return;
  // A factor of 0 means no change on that axis; it would otherwise collapse all coordinates onto
  // one value.
  if (ScaleS == 0) ScaleS = 1;
  if (ScaleT == 0) ScaleT = 1;
  for (TTextureST& st : aModel.TextureCoords) {
    if (ScaleS != 1) st.tS *= ScaleS;
    if (ScaleT != 1) st.tT *= ScaleT;
  }
}

void TOpglModelTextureMapper::TextureCoordinatesOffset(T3DModel& aModel, float OffsetS, float OffsetT) const {
  EditModel(aModel);
  if (OpglModelManager->IsEmpty(aModel)) return;
  // Goes over the coordinates rather than the faces, so an entry shared by several corners moves
  // only once.
  for (TTextureST& st : aModel.TextureCoords) {
    st.tS += OffsetS;
    st.tT += OffsetT;
  }
}

void TOpglModelTextureMapper::TextureCoordinatesMirror(T3DModel& aModel, TMirrors Mirrors) const {
  EditModel(aModel);
  if (OpglModelManager->IsEmpty(aModel) || Mirrors.Empty()) return;
  const bool s = Mirrors.Contains(mmMirrorX), t = Mirrors.Contains(mmMirrorY);
  // Mirrors about 0, not about the middle of the texture: 0.25 becomes -0.25, not 0.75. A second
  // call with the same mirrors restores the values.
  for (TTextureST& st : aModel.TextureCoords) {
    if (s) st.tS = -st.tS;
    if (t) st.tT = -st.tT;
  }
}
