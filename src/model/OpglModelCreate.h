#pragma once
// Primitive meshes: sphere, cube (plain or with subdivided sides), capped cylinder and box, each a
// closed mesh wound counter-clockwise seen from outside, with per-vertex normals and no texture
// coordinates; and the closed-form areas and volumes of box, cylinder and sphere.
//
// Every builder replaces the model's content: the record is zeroed (csLocal, no states, no rotation),
// Name is set, vertices (W = 1) and faces (MatID 0, only V1..V3 set) are filled, then normals are made.
// Counts that do not fit in int32 raise EIntOverflow before the model changes.
#include <cstdint>

#include "model/OpglModelManage.h"
#include "scene/OpglTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TAbstractOpglModelCreator {
 protected:
  virtual ~TAbstractOpglModelCreator() = default;
};

class TOpglModelCreator;
extern TOpglModelCreator* OpglModelCreator;

class TOpglModelCreator : public TAbstractOpglModelCreator, public TService<TOpglModelCreator, &OpglModelCreator> {
  RV_SERVICE(TOpglModelCreator, OpglModelCreator)

 public:
  static constexpr const char* UnitName = "OpglModelCreate";

  // "Sph_<T>x<P>": T x (P - 1) + 2 vertices about the origin, Position = Center. Radius 0 counts as 1,
  // negatives by absolute value; ThetaSegment by absolute value and at least 3, PhiSegment at least 2.
  // A failed build leaves the model released.
  void CreateSphere(T3DModel& aModel, const T3dPoint& Center, float Radius, int32_t ThetaSegment,
                    int32_t PhiSegment) const;
  // "Cube": the eight corners at their absolute coordinates, Position at the origin, 12 triangles.
  void CreateCube(T3DModel& aModel, float minx, float miny, float minz, float maxx, float maxy, float maxz) const;
  // The corner form with min = center - W/2 and max = center + W/2.
  void CreateCube(T3DModel& aModel, const T3dPoint& center, float WX, float WY, float WZ) const;
  // "Cube_<n>": every side an n x n grid (n = |nSegment|, 1 for 0), 6 (n + 1)^2 vertices built about the
  // origin with Position at the box centre. Corners given in either order per axis.
  void CreateCube(T3DModel& aModel, float minx, float miny, float minz, float maxx, float maxy, float maxz,
                  int32_t nSegment) const;
  // The segmented form with min = Center - Size/2 and max = Center + Size/2 on all three axes.
  void CreateCube(T3DModel& aModel, const T3dPoint& Center, float Size, int32_t nSegment) const;
  // "Cyl_<T>x<H>" about the Y axis, aHeight high (0 counts as 1; a negative height mirrors it top to
  // bottom, faces then turned inward), T x (H + 1) + 2 vertices about the origin, Position = Center.
  // T by absolute value and at least 3, H at least 1. A failed build leaves the model released.
  void CreateCylinder(T3DModel& aModel, const T3dPoint& Center, float Radius, float aHeight, int32_t ThetaSegment,
                      int32_t HeightSegment) const;
  // "Box_<W>x<H>x<D>": sides cut into SegW x SegH x SegD (0 counts as 1, negatives by absolute value),
  // sizes likewise; built about the origin with Position = Center. A failed build leaves the model
  // released.
  void CreateBox(T3DModel& aModel, const T3dPoint& Center, float WidthX, float HeightY, float DepthZ, int32_t SegW,
                 int32_t SegH, int32_t SegD) const;

  float Area_Box(float W, float H, float D) const;
  float Area_Cylinder(float Radius, float Height) const;
  float Area_Sphere(float Radius) const;
  float Volume_Box(float W, float H, float D) const;
  float Volume_Cylinder(float Radius, float Height) const;
  float Volume_Sphere(float Radius) const;

 private:
  TOpglModelCreator() = default;
  ~TOpglModelCreator() override = default;
};

void OpglModelCreateStartup();
void OpglModelCreateShutdown();
