#pragma once
// The texture mapper: unwrap layouts (a model's triangle edges laid flat on a bitmap, as a guide for
// painting its texture), generated texture coordinates (planar, spherical, cylindrical) with their
// scale, offset and mirror, and the spherical-coordinate conversions the generators and the sphere
// primitive share. No GL is needed.
//
// Layouts and conversions: OpglModelTextureMap.cpp; coordinate generation: OpglModelTextureMapCoords.cpp.
#include <cstddef>
#include <cstdint>

#include "model/OpglModelManage.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TBitmap;

// A point about a centre: the distance, the angle about the Y axis from +Z towards +X (0 to 2 pi) and
// the angle from +Y (0 at the north pole, pi at the south pole), radians.
struct TSphereCoord {
  float scRad, scThetaZ, scPhiY;
};

enum TTextureMappingMode : uint8_t { tmPlanar, tmSpherical, tmSymSpherical, tmCylindrical, tmSymCylindrical };
// Whether a face crossing the seam of the spherical or cylindrical mapping gets vertex copies of its own.
enum TExpandTexCoordMode : uint8_t { etNoExpand, etExpand };

// The angle within which a corner's scPhiY counts as a pole. Every layout and generator sets it from the
// model's vertex count before use (0.02 above 50 vertices, else 0.5) and leaves it so.
extern double PoleTolerance;

// The nearest power of two, a tie going to the larger one; 1 for anything up to 1. A power beyond
// int32 raises ERangeError.
int32_t NearestPowerOfTwo(int32_t a);

class TAbstractOpglModelTextureMapper {
 protected:
  virtual ~TAbstractOpglModelTextureMapper() = default;
};

class TOpglModelTextureMapper;
extern TOpglModelTextureMapper* OpglModelTextureMapper;

class TOpglModelTextureMapper : public TAbstractOpglModelTextureMapper,
                                public TService<TOpglModelTextureMapper, &OpglModelTextureMapper> {
  RV_SERVICE(TOpglModelTextureMapper, OpglModelTextureMapper)

 public:
  static constexpr const char* UnitName = "OpglModelTextureMap";

  // ---- unwrap layouts ----
  // Each sizes aBmp, makes it 24 bits per pixel, paints it white and draws the face outlines in black,
  // one pixel wide. Nothing happens for an empty model or a null bitmap. A face index outside the
  // vertices, or a corner that maps beyond int32 (a NaN vertex), raises ERangeError; the index check runs
  // before the bitmap is touched.

  // The faces turned towards aSide, projected on that side of the model's box, inside a black frame.
  // The shorter side of the picture is 512, the longer the nearest power of two to the box's aspect;
  // extents under 1 count as 1. A side outside the six leaves a 24-bit bitmap and draws nothing.
  void UnWrapModelToBitmap_Planar(const T3DModel& aModel, TBoxSide aSide, TBitmap* aBmp) const;
  // All faces by their angles about the box centre: 2048 x 512 (1024 x 512 Symmetrical, the -X half
  // folded onto +X); +Z in column 0, the north pole on row 0.
  void UnWrapModelToBitmap_Spherical(const T3DModel& aModel, bool Symmetrical, TBitmap* aBmp) const;
  // All faces by the angle about the vertical axis through the box centre against height (the top on
  // row 0); sized as the spherical layout. A model with no height raises ERangeError and leaves the
  // bitmap untouched.
  void UnWrapModelToBitmap_Cylindrical(const T3DModel& aModel, bool Symmetrical, TBitmap* aBmp) const;

  // ---- spherical coordinates ----
  // Angles within 0.001 of a quarter turn snap to it; a point at the centre gives (0, 0, pi/2).
  TSphereCoord T3dPointToTSphericCoord(const T3dPoint& Center, const T3dPoint& aPt) const;
  T3dPoint TSphericCoordToT3dPoint(const TSphereCoord& sphcoord) const;
  // About the origin, W = 1; exact at the quarter angles.
  T3dPoint TSphericCoordToT3dPoint(float Rad, float ThetaZ, float PhiY) const;

  // ---- texture coordinates (OpglModelTextureMapCoords.cpp) ----
  // The generators need a non-empty model and material list (else nothing happens) and give every
  // vertex one coordinate: TextureCoordNum = VerticeNum and each face's TextureIDs = its VertexIDs.
  // A face index outside its array raises ERangeError before the model changes.
  void ComputeTextureCoordinates(T3DModel& aModel, const TGLMaterials& aMaterials,
                                 TTextureMappingMode MappingMode) const;
  void ComputeTextureCoordinates(T3dModels& aModels, const TGLMaterials& aMaterials,
                                 TTextureMappingMode MappingMode) const;
  // Projection along Z: the box's front fills the unit square. A zero extent gives 0 on that axis.
  void ComputeTextureCoordinates_Planar(T3DModel& aModel, const TGLMaterials& aMaterials) const;
  // S by the angle about Y, T by the angle from the north pole (1 there, 0 at the south pole). Merges
  // coincident vertices first; pole corners and faces across the seam get vertex copies (appended
  // vertex, normal and coordinate; a model without normals keeps none). Symmetrical folds the
  // angle (S in 0..0.5) and copies nothing.
  void ComputeTextureCoordinates_Spherical(T3DModel& aModel, const TGLMaterials& aMaterials, bool Symmetrical) const;
  // As the spherical generator with T = (Y - minY) / dY (0 for a flat model), then S negated. A vertex
  // no face uses ends with (-100, 100).
  void ComputeTextureCoordinates_Cylindrical(T3DModel& aModel, const TGLMaterials& aMaterials, bool Symmetrical) const;
  // These three run over the whole TextureCoords array; nothing for an empty model.
  // A scale of exactly 0 counts as 1.
  void TextureCoordinatesScale(T3DModel& aModel, float ScaleS, float ScaleT) const;
  void TextureCoordinatesOffset(T3DModel& aModel, float OffsetS, float OffsetT) const;
  // mmMirrorX negates S, mmMirrorY negates T, mmMirrorZ does nothing.
  void TextureCoordinatesMirror(T3DModel& aModel, TMirrors Mirrors) const;

  TExpandTexCoordMode ExpandTexCoordMode() const { return FExpandTexCoordMode; }
  void SetExpandTexCoordMode(TExpandTexCoordMode aValue) { FExpandTexCoordMode = aValue; }

 private:
  TOpglModelTextureMapper() = default;
  ~TOpglModelTextureMapper() override = default;
  void InitialDefaults() { FExpandTexCoordMode = etExpand; }
  void SphericalOrCylindrical(T3DModel& aModel, const TGLMaterials& aMaterials, bool Symmetrical,
                              bool Cylindrical) const;

  TExpandTexCoordMode FExpandTexCoordMode = etExpand;
};

// Shared by the mapper's source files.
namespace texmap {
constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = kPi / 2;
// PoleTolerance from the size of a model's vertex array.
void SetPoleTolerance(std::size_t aVertexCount);
// scPhiY within PoleTolerance of 0 or pi (inclusive).
bool IsPole(float aPhiY);
}  // namespace texmap

void OpglModelTextureMapStartup();
void OpglModelTextureMapShutdown();
