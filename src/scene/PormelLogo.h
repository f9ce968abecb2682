#pragma once
// The logo object: a 3D emblem of three parts drawn separately at the origin of the current model-view
// matrix: a diamond ring standing on one corner (the frame), a chip of eight hexagonal bars in three rows,
// and a ball. Each part turns about its own set of axes by the angle the caller passes and is lit with one
// of five built-in schemes or with a material, optionally mixed with the part's own colour.
//
// Drawing leaves colour tracking, the current colour and the front and back material as it set them; the
// model-view matrix and GL_NORMALIZE end as they were. Scale must not be 0 (nothing visible is drawn).
#include <cstdint>

#include "platform/EnumSet.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglTypeDefine.h"
#include "utility/ServiceTemplate.h"

enum TMaterialType : uint8_t { mtUserDefine, mtNormal, mtPhone, mtMetal, mtPlastic, mtOthers };
enum TRotateAxis : uint8_t { raX, raY, raZ };
using TRotateAxisSet = TEnumSet<TRotateAxis>;

// The part colours: blue for the frame, red for the chip (the ball uses DiffuseColor).
inline constexpr TGLColor LogoFrameColor{{0, 0, 0.8f, 0.5f}};
inline constexpr TGLColor LogoChipColor{{0.8f, 0, 0, 0.5f}};

// The angle the frame and the chip turn by: brought into -360..360 in steps of 360 (725 -> 5, -725 -> -5;
// 360 and -360 stay as they are). An infinite or not-a-number angle gives 0: the part is drawn unturned.
float LogoPartAngle(float degree);
// The angle the ball turns by: 0 when its magnitude exceeds 360 or it is not a number.
float LogoBallAngle(float degree);

class TAbstractGLPormelLogo {
 protected:
  virtual ~TAbstractGLPormelLogo() = default;
};

class TGLPormelLogo;
extern TGLPormelLogo* GLPormelLogo;

class TGLPormelLogo : public TAbstractGLPormelLogo, public TService<TGLPormelLogo, &GLPormelLogo> {
  RV_SERVICE(TGLPormelLogo, GLPormelLogo)

 public:
  static constexpr const char* UnitName = "PormelLogo";
  static constexpr const char* IniSection = "TGLPormelLogo";

  // One part at the origin, turned about its axes (the frame by degree, the chip by -degree, the ball by
  // degree about the frame's axes), scaled by Scale. Needs a current context.
  void DrawFrame(float degree);
  void DrawChip(float degree);
  void DrawBall(float degree);
  // Colour tracking of the front diffuse colour with mtColor when EnableColorMaterial (else black and no
  // tracking), then the front material of MaterialID: the type's scheme, or for mtOthers mat itself
  // (its diffuse mixed with mtColor when MixLogoColor). Front emission EmissionColor, back ambient and
  // diffuse blue. ERangeError when mat's shine x 128 does not fit an integer.
  void SetObjMaterial(const TGLMaterial& mat, const TGLColor& mtColor);

  // ---- properties (plain fields) ----
  float LogoWidth() const { return FLogoWidth; }
  void SetLogoWidth(float aValue) { FLogoWidth = aValue; }
  float Scale() const { return FScale; }
  void SetScale(float aValue) { FScale = aValue; }
  int32_t AngleDegree() const { return FAngleDegree; }
  void SetAngleDegree(int32_t aValue) { FAngleDegree = aValue; }
  TMaterialType MaterialID() const { return FMaterialID; }
  void SetMaterialID(TMaterialType aValue) { FMaterialID = aValue; }
  const TGLMaterial& LogoMaterial() const { return FMaterial; }
  void SetLogoMaterial(const TGLMaterial& aValue) { FMaterial = aValue; }
  bool EnableColorMaterial() const { return FEnableColorMaterial; }
  void SetEnableColorMaterial(bool aValue) { FEnableColorMaterial = aValue; }
  bool MixLogoColor() const { return FMixLogoColor; }
  void SetMixLogoColor(bool aValue) { FMixLogoColor = aValue; }
  float MixRate() const { return FMixRate; }
  void SetMixRate(float aValue) { FMixRate = aValue; }
  TGLColor AmbientColor() const { return FClrAmbient; }
  void SetAmbientColor(const TGLColor& aValue) { FClrAmbient = aValue; }
  TGLColor DiffuseColor() const { return FClrDiffuse; }
  void SetDiffuseColor(const TGLColor& aValue) { FClrDiffuse = aValue; }
  TGLColor SpecularColor() const { return FClrSpecular; }
  void SetSpecularColor(const TGLColor& aValue) { FClrSpecular = aValue; }
  TGLColor EmissionColor() const { return FClrEmission; }
  void SetEmissionColor(const TGLColor& aValue) { FClrEmission = aValue; }
  float Shiness() const { return FShinese; }
  void SetShiness(float aValue) { FShinese = aValue; }
  TRotateAxisSet FrameRotateAxies() const { return FFrameRotateAxies; }
  void SetFrameRotateAxies(TRotateAxisSet aValue) { FFrameRotateAxies = aValue; }
  TRotateAxisSet ChipRotateAxies() const { return FChipRotateAxies; }
  void SetChipRotateAxies(TRotateAxisSet aValue) { FChipRotateAxies = aValue; }

 private:
  TGLPormelLogo() = default;
  ~TGLPormelLogo() override = default;

  // The template's name step also sets the defaults.
  void RegisterUnitName();
  void InitialValues();
  void LoadIniSettings();
  void SaveIniSettings();

  void ApplyTypeMaterial();
  void ApplyMixedMaterial(const TGLMaterial& mat, const TGLColor& mtColor);
  // Frame and chip: push, turn, scale, material, geometry, pop.
  void DrawPart(float angle, TRotateAxisSet axes, const TGLColor& aColor, void (TGLPormelLogo::*aGeometry)());
  void DrawFrameRing();
  void DrawChipBars();
  void DrawChipBar(float dx, float dy);

  float FLogoWidth = 20;
  float FScale = 1;
  int32_t FAngleDegree = 0;
  TMaterialType FMaterialID = mtUserDefine;
  TGLMaterial FMaterial{};
  bool FEnableColorMaterial = true;
  bool FMixLogoColor = false;
  float FMixRate = 0.3f;
  TGLColor FClrAmbient{{0.02f, 0.02f, 0.02f, 0.5f}};
  TGLColor FClrDiffuse{{0.7f, 0.7f, 0.7f, 0.5f}};
  TGLColor FClrSpecular{{0.7f, 0.7f, 0.7f, 0.5f}};
  TGLColor FClrEmission{{0.1f, 0.1f, 0.1f, 0.5f}};
  float FShinese = 30;
  TRotateAxisSet FFrameRotateAxies{raX};
  TRotateAxisSet FChipRotateAxies{raY};
};

// Module start-up and shutdown (registered in SceneModules.cpp).
void PormelLogoStartup();
void PormelLogoShutdown();
