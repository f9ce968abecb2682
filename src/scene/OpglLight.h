#pragma once
// The light service: keeps the current set of up to eight GL lights and mirrors it into GL (colours,
// spot cut-off, exponent and direction, on/off, the light model and the lighting switch); builds the
// default set around a box, changes types and colours, switches lights at random and reports a light's
// GL parameters as text. Positions reach GL only when the lights are positioned each frame.
//
// Indexed accessors reduce the index modulo LightNum (sign of the dividend, so a negative index stays
// negative) and raise ERangeError when the result is no position of the set. With no GL lights (no
// current context) or an empty set, getters return their defaults and setters do nothing.
#include <cstdint>
#include <string>

#include "platform/Graphics.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TAbstractOpglLighter {
 protected:
  virtual ~TAbstractOpglLighter() = default;
};

class TOpglLighter;
extern TOpglLighter* OpglLighter;

class TOpglLighter : public TAbstractOpglLighter, public TService<TOpglLighter, &OpglLighter> {
  RV_SERVICE(TOpglLighter, OpglLighter)

 public:
  static constexpr const char* UnitName = "OpglLight";
  static constexpr const char* IniSection = "TOpglLighter";

  const TGLLights& Lights() const { return FLights; }
  // GL: GL_MAX_LIGHTS as a byte; 0 when no context is current.
  uint8_t LightNum() const;
  // 0 when LightNum is 0, else GL_LIGHT0 + Index mod LightNum.
  uint32_t GetLightGLID(int32_t Index) const;

  // ---- one light ----
  bool GetLightEnabled(int32_t Index);  // GL; the answer is written into the record
  // Stores the switch, sends the light's colours, cut-off and exponent, then switches the GL light.
  void SetLightEnabled(int32_t Index, bool Value);
  TGLColor GetLightColor(int32_t Index) const;               // the diffuse colour
  void SetLightColor(int32_t Index, const TGLColor& Value);  // all three colours
  TGLColor GetLightAmbientColor(int32_t Index) const;
  void SetLightAmbientColor(int32_t Index, const TGLColor& Value);
  TGLColor GetLightDiffuseColor(int32_t Index) const;
  void SetLightDiffuseColor(int32_t Index, const TGLColor& Value);
  TGLColor GetLightSpecularColor(int32_t Index) const;
  void SetLightSpecularColor(int32_t Index, const TGLColor& Value);
  TLightType GetLightType(int32_t Index) const;
  void SetLightType(int32_t Index, TLightType Value);
  T3dPoint GetLightPosition(int32_t Index) const;
  void SetLightPosition(int32_t Index, const T3dPoint& Value);  // record only
  T3dPoint GetLightDirection(int32_t Index) const;
  void SetLightDirection(int32_t Index, const T3dPoint& Value);
  float GetLightCutOff(int32_t Index) const;
  // Spot lights keep Value within 0..90 (NaN: 0); every other light gets 180.
  void SetLightCutOff(int32_t Index, float Value);
  float GetLightFallOff(int32_t Index) const;
  // Value within 0..128 (NaN: 0).
  void SetLightFallOff(int32_t Index, float Value);

  // ---- the whole set ----
  // A copy of aLights becomes the set, is sent to GL, and lighting is switched on; an empty array
  // changes nothing.
  void SetupLights(const TGLLights& aLights);
  void RestoreLights(const TGLLights& aLights) { SetupLights(aLights); }
  void StoreLights(TGLLights& aLights) const { aLights = FLights; }
  void AllLightsOff();
  void AllLightsOn();
  void LightOff();
  void LightOn();
  bool IsLighting() const;
  // Sends every remembered setting to the current context; always ends with lighting on.
  void ReCallAll();
  // The default set of eight lights on the corners of a cube around objCenter, 2 x LightRadius
  // (rounded) from it on each axis; lights 0 to 3 on in red, half green, blue and lime.
  void InitialLights(TGLLights& aLights, const T3dPoint& objCenter, float LightRadius);
  void ResetLightsPositionToCenter(TGLLights& aLights, const T3dPoint& center, float LightToCenterDist);
  void ResetLightsPositionToCenter(const T3dPoint& center, float LightToCenterDist);
  void TranslateAllLights(TGLLights& aLights, float dx, float dy, float dz) const;
  void RandomLightOn();
  void RandomLightsColor();
  void ChangeLightsColor(TColor color);
  // GL's parameters of one GL light, one CR-terminated line each; "" outside GL_LIGHT0..+LightNum.
  std::string GetLightInfo(uint32_t LightID) const;
  void GetLightInfo(uint32_t light, uint32_t pname, float* params) const;

  // ---- gizmos (OpglLightGizmo.cpp) ----
  // Once per frame with the scene's model-view matrix current: puts every switched-on GL light at its
  // Position as a positional light (W is not used) and, with ShowLightBulb, draws each light's bulb
  // (box prism toward the origin for a direct light, sphere for an omni light, cone along a spot's
  // direction), its "Light %d [%s]" label when ShowLightNumber, a direction line for spot and direct
  // lights, and with ShowRadiance ten translucent shells around the bulb. Nothing is positioned or drawn
  // while lighting is off. Blending, its factors, colour material and the texture units end as they
  // were, also when an error interrupts; depth writes end on; the matrix stacks stay balanced.
  void PositionAllLights();
  // Puts every switched-on GL light at its Position (and a spot's direction) under the current
  // model-view, drawing nothing: a frame calls it with its own camera before its models are drawn.
  void PlaceAllLights();
  // Only stores ShowLightBulb and LightBulbWidth; neither positions nor draws.
  void PositionAllLights(bool aShowLight, float aLightBulbW);

  // ---- colour conversions ----
  void TColorToRGBA(TColor color, float& R, float& G, float& B, float& A) const;
  TGLColor TColorToGLColor(TColor color) const;
  // Channels x 255 rounded (ties to even); ERangeError for a channel outside 0..255, alpha included.
  TColor RGBAToTColor(float R, float G, float B, float A, TColor& Color) const;
  TColor GLColorToTColor(const TGLColor& glColor) const;

  // ---- properties ----
  TGLColor LightModelAmbient() const { return FLightModelAmbient; }
  void SetLightModelAmbient(const TGLColor& aValue);
  bool LightModelLocal() const { return FLightModelLocal; }
  void SetLightModelLocal(bool aValue);
  bool LightModelTwoSide() const { return FLightModelTwoSide; }
  void SetLightModelTwoSide(bool aValue);
  bool Lighting() const { return IsLighting(); }  // GL
  void SetLighting(bool aValue);
  float LightBulbWidth() const { return FLightBulbWidth; }
  void SetLightBulbWidth(float aValue) { FLightBulbWidth = aValue; }
  bool ShowRadiance() const { return FShowRadiance; }
  void SetShowRadiance(bool aValue) { FShowRadiance = aValue; }
  bool ShowLightBulb() const { return FShowLightBulb; }
  void SetShowLightBulb(bool aValue) { FShowLightBulb = aValue; }
  bool ShowLightNumber() const { return FShowLightNumber; }
  void SetShowLightNumber(bool aValue) { FShowLightNumber = aValue; }

 private:
  TOpglLighter() = default;
  ~TOpglLighter() override = default;

  void CreateObjects();
  void LoadIniSettings();
  void SaveIniSettings();
  void ReleaseObjects() { FLights.clear(); }

  // The light an index addresses, nullptr when there are no GL lights or no set; ERangeError when
  // the reduced index is no position of the set.
  TGLLight* LightAt(int32_t Index, int32_t& aReduced);
  // One colour of a light: stored in the record and sent to GL.
  void SetOneLightColor(int32_t Index, TGLColor TGLLight::*aField, uint32_t aName, const TGLColor& Value);
  const TGLLight* LightAt(int32_t Index) const;
  void ApplyAllLights();
  void SendLightModel() const;
  void MakeLightColors(std::vector<TColor>& colors, int32_t N) const;
  void RandomEnableLights(TGLLights& aLights);
  // Turns the current matrix so that axis (always (0, 0, 1)) points along dir: first about Y toward
  // dir's horizontal direction, then about X up or down. A zero dir turns nothing.
  void DrawLightBulbDirection(const T3dPoint& axis, const T3dPoint& dir);
  // One bulb or shell of the light's type, W x aScale wide, at the current origin.
  void DrawLightBulbShape(const TGLLight& aLight, const T3dPoint& aPosition, float aScale);

  TGLLights FLights;
  TGLColor FLightModelAmbient{{1, 1, 1, 1}};
  bool FLightModelLocal = false;
  bool FLightModelTwoSide = true;
  bool FLighting = true;
  bool FShowRadiance = true;
  bool FShowLightBulb = false;
  float FLightBulbWidth = 10;
  bool FShowLightNumber = false;
};

// The materials of the bulbs and of the radiance shells: copies of SelfIllumMaterial from the module's
// start, recoloured for every bulb and shell (they keep the last light's colours between frames).
extern TGLMaterial LightBulbMaterial;
extern TGLMaterial RadianceMaterial;

// Module start-up and shutdown (registered in SceneModules.cpp).
void OpglLightStartup();
void OpglLightShutdown();
