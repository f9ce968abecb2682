/*
 * Keeps a set of light records in FLights and pushes their values into fixed-function OpenGL. A
 * setter for one light finds its record through LightAt, which reduces and checks the index,
 * stores the value and then makes the matching GL call. Changes to the whole set edit the records
 * first and let ApplyAllLights send them. The order matters for the type: Tp has to be stored
 * before a cut-off is sent, because SetLightCutOff reads it. GL calls act on whichever context is
 * current, so ReCallAll exists to send the remembered state again.
 */
#include "scene/OpglLight.h"

#include <GL/gl.h>

#include <array>
#include <chrono>
#include <cmath>

#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/ProcessInfo.h"
#include "platform/Rounding.h"
#include "platform/SysUtils.h"
#include "utility/MscUtility.h"
#include "utility/WinFileManage.h"

TOpglLighter* OpglLighter = nullptr;

namespace {

constexpr TGLColor kDefaultLightColor{{0.2f, 0.2f, 0.2f, 1}};

// Reseeds the shared generator from a high-resolution clock.
void Randomize() {
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  // Folding the upper half of the tick count into the lower lets both halves affect the 32-bit
  // seed. Without this reseed, draws would continue from the fixed seeds set in MakeLightColors
  // and InitialLights.
  SetRandomSeed(static_cast<uint32_t>(ticks) ^ static_cast<uint32_t>(static_cast<uint64_t>(ticks) >> 32));
}

float Limit(float v, float lo, float hi, float nanValue) {
  // NaN must be caught first: both comparisons below are false for it, so it would pass through
  // unchanged.
  if (std::isnan(v)) return nanValue;
  return v < lo ? lo : (v > hi ? hi : v);
}

// Corner signs of the cube placement, by light position mod 8.
constexpr int8_t kCornerSigns[8][3] = {{1, 1, 1},   {1, 1, -1}, {-1, -1, -1}, {-1, 1, 1},
                                       {-1, 1, -1}, {1, -1, 1}, {1, -1, -1},  {-1, -1, 1}};

// Turns a position into the direction from there to the world origin; W is carried over unchanged.
T3dPoint Negated(const T3dPoint& p) { return Make3dPoint4(-p.X, -p.Y, -p.Z, p.W); }

}  // namespace

// ---- life cycle ----

void TOpglLighter::CreateObjects() {
  // A set that already has lights is kept. Otherwise the defaults go around the origin, 20 units
  // away on each axis for the radius of 10.
  if (FLights.empty()) InitialLights(FLights, Make3dPoint(0, 0, 0), 10);
  FLightModelAmbient = TGLColor{{1, 1, 1, 1}};
  FLightModelLocal = false;
  FLightModelTwoSide = true;
  FLighting = true;
  FShowRadiance = true;
  // Bulbs start visible only when the program runs under a debugger; SetShowLightBulb can change
  // that later.
  FShowLightBulb = DebuggerAttached();
  FLightBulbWidth = 10;
  FShowLightNumber = false;
}

void TOpglLighter::LoadIniSettings() {
  const std::unique_ptr<TIniFile> ini = ReadProgramSettings();
  // With no settings to read, the bulb width keeps its current value.
  if (!ini) return;
  FLightBulbWidth = static_cast<float>(ini->ReadFloat(IniSection, "FLightBulbWidth", 10));
}

void TOpglLighter::SaveIniSettings() {
  // A program folder that cannot be written loses the settings rather than failing the shutdown.
  try {
    TIniFile ini(ProgramSettingsFileName());
    ini.WriteFloat(IniSection, "FLightBulbWidth", FLightBulbWidth);
    // Stores the highest index rather than the count: eight lights give 7, an empty set gives -1.
    ini.WriteInteger(IniSection, "LightNum", static_cast<int32_t>(FLights.size()) - 1);
    ini.UpdateFile();
  } catch (const EInOutError&) {
  }
}

// ---- numbering ----

uint8_t TOpglLighter::LightNum() const {
  // n starts at 0 because a failed query leaves it untouched, and LightAt and GetLightGLID take 0
  // to mean that there are no lights.
  GLint n = 0;
  glGetIntegerv(GL_MAX_LIGHTS, &n);
  return static_cast<uint8_t>(n);
}

uint32_t TOpglLighter::GetLightGLID(int32_t Index) const {
  const int32_t n = LightNum();
  // Also keeps the modulo below from dividing by zero. With eight lights, index 9 gives GL_LIGHT0
  // + 1.
  if (n == 0) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(GL_LIGHT0) + Index % n);
}

TGLLight* TOpglLighter::LightAt(int32_t Index, int32_t& aReduced) {
  const int32_t n = LightNum();
  if (n == 0 || FLights.empty()) return nullptr;
  // With eight GL lights, index 10 addresses record 2, while -1 stays -1 and raises. In a set of
  // three records, index 5 raises too, although GL has such a light.
  aReduced = Index % n;
  if (aReduced < 0 || static_cast<size_t>(aReduced) >= FLights.size()) throw ERangeError();
  return &FLights[static_cast<size_t>(aReduced)];
}

const TGLLight* TOpglLighter::LightAt(int32_t Index) const {
  int32_t reduced = 0;
  // The cast is sound because the other overload only looks the record up and changes nothing in
  // the object.
  return const_cast<TOpglLighter*>(this)->LightAt(Index, reduced);
}

// ---- one light ----

bool TOpglLighter::GetLightEnabled(int32_t Index) {
  int32_t i = 0;
  TGLLight* light = LightAt(Index, i);
  if (light == nullptr) return false;
  // GL is the authority here: its switch overwrites the stored one, so a mere query can change the
  // record. That is why this getter is not const.
  light->Enabled = glIsEnabled(GL_LIGHT0 + static_cast<GLenum>(i)) != 0;
  return light->Enabled;
}

void TOpglLighter::SetLightEnabled(int32_t Index, bool Value) {
  int32_t i = 0;
  TGLLight* light = LightAt(Index, i);
  if (light == nullptr) return;
  light->Enabled = Value;
  // The setters below write into this same record, so they are fed from a copy that cannot change
  // under them. Position and spot direction are not sent here.
  const TGLLight copy = *light;
  SetLightAmbientColor(Index, copy.AmbientColor);
  SetLightDiffuseColor(Index, copy.DiffuseColor);
  SetLightSpecularColor(Index, copy.SpecularColor);
  SetLightCutOff(Index, copy.CutOff);
  SetLightFallOff(Index, copy.FallOff);
  if (Value)
    glEnable(GL_LIGHT0 + static_cast<GLenum>(i));
  else
    glDisable(GL_LIGHT0 + static_cast<GLenum>(i));
}

TGLColor TOpglLighter::GetLightColor(int32_t Index) const { return GetLightDiffuseColor(Index); }

void TOpglLighter::SetLightColor(int32_t Index, const TGLColor& Value) {
  int32_t i = 0;
  TGLLight* light = LightAt(Index, i);
  if (light == nullptr) return;
  const TGLColor c = Value;
  light->AmbientColor = light->DiffuseColor = light->SpecularColor = c;
  const GLenum id = GL_LIGHT0 + static_cast<GLenum>(i);
  glLightfv(id, GL_AMBIENT, c.data());
  glLightfv(id, GL_DIFFUSE, c.data());
  glLightfv(id, GL_SPECULAR, c.data());
}

// aField and aName must name the same colour, such as DiffuseColor with GL_DIFFUSE; nothing checks
// the pair, and a mismatch would make record and GL disagree.
void TOpglLighter::SetOneLightColor(int32_t Index, TGLColor TGLLight::*aField, uint32_t aName, const TGLColor& Value) {
  int32_t i = 0;
  TGLLight* light = LightAt(Index, i);
  if (light == nullptr) return;
  light->*aField = Value;
  glLightfv(GL_LIGHT0 + static_cast<GLenum>(i), aName, (light->*aField).data());
}

TGLColor TOpglLighter::GetLightAmbientColor(int32_t Index) const {
  const TGLLight* light = LightAt(Index);
  return light == nullptr ? kDefaultLightColor : light->AmbientColor;
}

void TOpglLighter::SetLightAmbientColor(int32_t Index, const TGLColor& Value) {
  SetOneLightColor(Index, &TGLLight::AmbientColor, GL_AMBIENT, Value);
}

TGLColor TOpglLighter::GetLightDiffuseColor(int32_t Index) const {
  const TGLLight* light = LightAt(Index);
  return light == nullptr ? kDefaultLightColor : light->DiffuseColor;
}

void TOpglLighter::SetLightDiffuseColor(int32_t Index, const TGLColor& Value) {
  SetOneLightColor(Index, &TGLLight::DiffuseColor, GL_DIFFUSE, Value);
}

TGLColor TOpglLighter::GetLightSpecularColor(int32_t Index) const {
  const TGLLight* light = LightAt(Index);
  return light == nullptr ? kDefaultLightColor : light->SpecularColor;
}

void TOpglLighter::SetLightSpecularColor(int32_t Index, const TGLColor& Value) {
  SetOneLightColor(Index, &TGLLight::SpecularColor, GL_SPECULAR, Value);
}

TLightType TOpglLighter::GetLightType(int32_t Index) const {
  const TGLLight* light = LightAt(Index);
  return light == nullptr ? ltOmit : light->Tp;
}

void TOpglLighter::SetLightType(int32_t Index, TLightType Value) {
  int32_t i = 0;
  TGLLight* light = LightAt(Index, i);
  if (light == nullptr) return;
  light->Tp = Value;
  switch (Value) {
    case ltDirect:
    case ltOmit:
      // W follows the homogeneous convention: 0 marks a direction, 1 a place. This branch changes
      // the record only, without a GL call.
      light->Position.W = Value == ltDirect ? 0 : 1;
      light->CutOff = 180;
      light->FallOff = 0;
      break;
    case ltSpot: {
      light->Position.W = 1;
      // A light that was not a spot usually arrives with a cut-off of 180, which becomes 30 here;
      // a spot already at 20 keeps 20.
      light->CutOff = Limit(light->CutOff, 0, 30, 30);
      light->FallOff = Limit(light->FallOff, 0, 20, 20);
      // The spot is aimed from its position at the world origin, replacing the direction it had.
      light->SpotToVector = Negated(light->Position);
      const TGLLight copy = *light;
      // Tp is already ltSpot at this point, so SetLightCutOff keeps the angle instead of forcing
      // 180.
      SetLightCutOff(Index, copy.CutOff);
      SetLightFallOff(Index, copy.FallOff);
      SetLightDirection(Index, copy.SpotToVector);
      break;
    }
    default: break;
  }
}

T3dPoint TOpglLighter::GetLightPosition(int32_t Index) const {
  const TGLLight* light = LightAt(Index);
  return light == nullptr ? Make3dPoint4(0, 0, 0, 1) : light->Position;
}

void TOpglLighter::SetLightPosition(int32_t Index, const T3dPoint& Value) {
  int32_t i = 0;
  TGLLight* light = LightAt(Index, i);
  // No GL call, because GL transforms a light position by the model-view matrix current at that
  // moment; PlaceAllLights and PositionAllLights send it under the right one.
  if (light != nullptr) light->Position = Value;
}

T3dPoint TOpglLighter::GetLightDirection(int32_t Index) const {
  const TGLLight* light = LightAt(Index);
  return light == nullptr ? Make3dPoint4(0, 0, 0, -1) : light->SpotToVector;
}

void TOpglLighter::SetLightDirection(int32_t Index, const T3dPoint& Value) {
  int32_t i = 0;
  TGLLight* light = LightAt(Index, i);
  if (light == nullptr) return;
  light->SpotToVector = Value;
  // GL transforms the direction by the current model-view too, so PlaceAllLights sends it again
  // under the frame's camera. GL reads three values and ignores W.
  glLightfv(GL_LIGHT0 + static_cast<GLenum>(i), GL_SPOT_DIRECTION, light->SpotToVector.Values);
}

float TOpglLighter::GetLightCutOff(int32_t Index) const {
  const TGLLight* light = LightAt(Index);
  return light == nullptr ? 10 : light->CutOff;
}

void TOpglLighter::SetLightCutOff(int32_t Index, float Value) {
  int32_t i = 0;
  TGLLight* light = LightAt(Index, i);
  if (light == nullptr) return;
  // GL accepts 0 to 90 or the special value 180, which means no cone. A request for 120 thus
  // becomes 90 on a spot and 180 on another type.
  light->CutOff = light->Tp == ltSpot ? Limit(Value, 0, 90, 0) : 180;
  glLightf(GL_LIGHT0 + static_cast<GLenum>(i), GL_SPOT_CUTOFF, light->CutOff);
}

float TOpglLighter::GetLightFallOff(int32_t Index) const {
  const TGLLight* light = LightAt(Index);
  return light == nullptr ? 0 : light->FallOff;
}

void TOpglLighter::SetLightFallOff(int32_t Index, float Value) {
  int32_t i = 0;
  TGLLight* light = LightAt(Index, i);
  if (light == nullptr) return;
  // GL's spot exponent range is 0 to 128, so 200 is stored and sent as 128.
  light->FallOff = Limit(Value, 0, 128, 0);
  glLightf(GL_LIGHT0 + static_cast<GLenum>(i), GL_SPOT_EXPONENT, light->FallOff);
}

// ---- the whole set ----

void TOpglLighter::SendLightModel() const {
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, FLightModelTwoSide ? 1 : 0);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, FLightModelAmbient.data());
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, FLightModelLocal ? 1 : 0);
}

void TOpglLighter::ApplyAllLights() {
  // An empty set returns before SendLightModel, so the light model is not sent either.
  if (FLights.empty()) return;
  for (size_t n = 0; n < FLights.size(); ++n) {
    const int32_t i = static_cast<int32_t>(n);
    // Works on a copy because the setters store their limited values back into FLights[n] while
    // the loop is still reading it.
    const TGLLight light = FLights[n];
    SetLightAmbientColor(i, light.AmbientColor);
    SetLightDiffuseColor(i, light.DiffuseColor);
    SetLightSpecularColor(i, light.SpecularColor);
    SetLightCutOff(i, light.CutOff);
    SetLightFallOff(i, light.FallOff);
    if (light.Tp == ltSpot) SetLightDirection(i, light.SpotToVector);
    if (light.Enabled)
      glEnable(GL_LIGHT0 + static_cast<GLenum>(n));
    else
      glDisable(GL_LIGHT0 + static_cast<GLenum>(n));
  }
  SendLightModel();
}

void TOpglLighter::SetupLights(const TGLLights& aLights) {
  if (aLights.empty()) return;
  FLights = aLights;  // a self-assignment from LightOn keeps the set as it is
  // SetLighting(true) sends the set once more after turning on GL_LIGHTING and also records the
  // switch in FLighting.
  ApplyAllLights();
  SetLighting(true);
}

void TOpglLighter::AllLightsOff() {
  // Only the single lights go dark; GL_LIGHTING stays as it was, so an enabled scene is still lit
  // by the light model's ambient colour.
  for (TGLLight& light : FLights) light.Enabled = false;
  ApplyAllLights();
}

void TOpglLighter::AllLightsOn() {
  for (TGLLight& light : FLights) light.Enabled = true;
  ApplyAllLights();
  SetLighting(true);
}

// FLighting is left alone, unlike in SetLighting(false), so the remembered switch survives.
void TOpglLighter::LightOff() { glDisable(GL_LIGHTING); }

void TOpglLighter::LightOn() {
  glEnable(GL_LIGHTING);
  const TGLLights lights = FLights;
  // For a set with lights this also makes FLighting true; for an empty one only the GL switch
  // above changes.
  SetupLights(lights);
}

bool TOpglLighter::IsLighting() const { return glIsEnabled(GL_LIGHTING) != 0; }

void TOpglLighter::SetLighting(bool aValue) {
  FLighting = aValue;
  if (aValue) {
    glEnable(GL_LIGHTING);
    ApplyAllLights();
  } else {
    glDisable(GL_LIGHTING);
  }
}

void TOpglLighter::SetLightModelAmbient(const TGLColor& aValue) {
  FLightModelAmbient = aValue;
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, FLightModelAmbient.data());
}

void TOpglLighter::SetLightModelLocal(bool aValue) {
  FLightModelLocal = aValue;
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, aValue ? 1 : 0);
}

void TOpglLighter::SetLightModelTwoSide(bool aValue) {
  FLightModelTwoSide = aValue;
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, aValue ? 1 : 0);
}

void TOpglLighter::ReCallAll() {
  // The three model setters are needed for an empty set, where ApplyAllLights sends no model.
  // LightOn comes last and turns lighting on even if FLighting was false.
  SetLighting(FLighting);
  SetLightModelTwoSide(FLightModelTwoSide);
  SetLightModelAmbient(FLightModelAmbient);
  SetLightModelLocal(FLightModelLocal);
  LightOn();
}

void TOpglLighter::MakeLightColors(std::vector<TColor>& colors, int32_t N) const {
  colors.assign(static_cast<size_t>(N > 0 ? N : 0), 0);
  if (N <= 0) return;
  int32_t counts[3] = {N / 3, N / 3, N / 3};
  // The remainder goes to red first, then green: N = 8 gives counts of 3, 3 and 2, and a step of
  // 255 / 3 = 85.
  for (int32_t r = 0; r < N % 3; ++r) ++counts[r];
  const int32_t step = counts[0] > 0 ? 255 / counts[0] : 0;
  // The fixed seed gives the same colours on every run, at the price of resetting the shared
  // generator for other users.
  SetRandomSeed(1000);
  for (TColor& c : colors) {
    // Adding 1 keeps a channel from being zero. For N = 8, red and green can reach 3 * 85 = 255
    // and blue 170, so each fits its byte.
    const int32_t red = (RandomValue(counts[0]) + 1) * step;
    const int32_t green = (RandomValue(counts[1]) + 1) * step;
    const int32_t blue = (RandomValue(counts[2]) + 1) * step;
    c = static_cast<TColor>(red + green * 256 + blue * 65536);
  }
}

void TOpglLighter::InitialLights(TGLLights& aLights, const T3dPoint& objCenter, float LightRadius) {
  int32_t n = LightNum();
  // The set has eight records whatever GL reports, so it can be built without a context, and the
  // four fixed colours below have records to go to.
  if (n != 8) n = 8;
  std::vector<TColor> colors;
  MakeLightColors(colors, n);
  SetRandomSeed(1200);
  aLights.resize(static_cast<size_t>(n));
  const float d = static_cast<float>(RoundToInt32(2.0 * LightRadius));
  for (int32_t i = 0; i < n; ++i) {
    TGLLight& light = aLights[static_cast<size_t>(i)];
    light.LightID = GL_LIGHT0 + static_cast<uint32_t>(i);
    light.AmbientColor = light.DiffuseColor = light.SpecularColor = TColorToGLColor(colors[static_cast<size_t>(i)]);
    const int8_t* s = kCornerSigns[i % 8];
    // A radius of 10 gives d = 20, which puts light 2 with signs (-1, -1, -1) at (-20, -20, -20)
    // around a zero centre and aims it along (20, 20, 20).
    light.Position = Make3dPoint4(objCenter.X + s[0] * d, objCenter.Y + s[1] * d, objCenter.Z + s[2] * d, 1);
    light.Tp = i == 0 ? ltDirect : (i == 2 ? ltSpot : ltOmit);
    if (light.Tp == ltDirect) light.Position.W = 0;
    if (light.Tp == ltSpot) {
      light.CutOff = 60;
      light.FallOff = 7;
      light.SpotToVector = Negated(light.Position);
    } else {
      light.CutOff = 180;
      light.FallOff = 0;
    }
  }
  // Acts on FLights, not on aLights. When both are the same set, the new records are sent to GL
  // switched off, and the four lights enabled below stay in the records until the next send.
  AllLightsOff();
  const TColor fixed[4] = {clRed, clGreen, clBlue, clLime};
  for (size_t i = 0; i < 4; ++i) {
    aLights[i].Enabled = true;
    aLights[i].AmbientColor = aLights[i].DiffuseColor = aLights[i].SpecularColor = TColorToGLColor(fixed[i]);
  }
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, FLightModelAmbient.data());
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, FLightModelLocal ? 1 : 0);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, FLightModelTwoSide ? 1 : 0);
}

void TOpglLighter::ResetLightsPositionToCenter(TGLLights& aLights, const T3dPoint& center, float LightToCenterDist) {
  const int32_t k = RoundToInt32(6.0 * LightToCenterDist);
  const float f = 4 * LightToCenterDist;
  for (size_t i = 0; i < aLights.size(); ++i) {
    TGLLight& light = aLights[i];
    // A distance of 10 gives k = 60, so the raw angle starts at 60 and may pass 90. SetLightCutOff
    // limits it for spots, and forces 180 on other types, when the set is next sent.
    light.CutOff = static_cast<float>(k + RandomValue(k));
    light.FallOff = 20;
    const int8_t* s = kCornerSigns[i % 8];
    light.Position = Make3dPoint4(center.X + s[0] * f, center.Y + s[1] * f, center.Z + s[2] * f, 1);
    if (light.Tp == ltSpot) light.SpotToVector = Negated(light.Position);
  }
}

void TOpglLighter::ResetLightsPositionToCenter(const T3dPoint& center, float LightToCenterDist) {
  ResetLightsPositionToCenter(FLights, center, LightToCenterDist);
}

void TOpglLighter::TranslateAllLights(TGLLights& aLights, float dx, float dy, float dz) const {
  for (TGLLight& light : aLights) {
    // Only the records move, and SpotToVector is untouched, so a spot keeps its direction instead
    // of following its old target.
    light.Position.X += dx;
    light.Position.Y += dy;
    light.Position.Z += dz;
  }
}

void TOpglLighter::RandomEnableLights(TGLLights& aLights) {
  if (aLights.empty()) return;
  Randomize();
  int32_t c = RandomValue(8);
  // Raises small draws to 3, leaving 3 to 7 marks. Marks may fall on the same light, so fewer
  // lights than c can end up on, but at least one of the eight positions is marked.
  if (c < 3) c = 3;
  std::array<bool, 8> marked{};
  for (int32_t draw = 0; draw < c; ++draw) marked[static_cast<size_t>(RandomValue(8))] = true;
  for (size_t i = 0; i < aLights.size(); ++i) {
    const GLenum id = GL_LIGHT0 + static_cast<GLenum>(i);
    if (i < marked.size() && marked[i]) {
      aLights[i].Enabled = true;
      glEnable(id);
    } else {
      glDisable(id);
      aLights[i].Enabled = false;
    }
  }
}

void TOpglLighter::RandomLightOn() { RandomEnableLights(FLights); }

void TOpglLighter::RandomLightsColor() {
  if (FLights.empty()) return;
  Randomize();
  for (TGLLight& light : FLights) {
    const uint8_t r = static_cast<uint8_t>(RandomValue(255));
    const uint8_t g = static_cast<uint8_t>(RandomValue(255));
    const uint8_t b = static_cast<uint8_t>(RandomValue(255));
    light.AmbientColor = light.DiffuseColor = light.SpecularColor = RGBBytesToGLColor(r, g, b);
  }
  ApplyAllLights();
}

void TOpglLighter::ChangeLightsColor(TColor color) {
  if (FLights.empty()) return;
  for (TGLLight& light : FLights) {
    // Only the diffuse part takes the colour; dim grey ambient and white specular keep shading and
    // highlights neutral.
    light.AmbientColor = TGLColor{{0.3f, 0.3f, 0.3f, 1}};
    light.DiffuseColor = TColorToGLColor(color);
    light.SpecularColor = TGLColor{{1, 1, 1, 1}};
  }
  ApplyAllLights();
}

std::string TOpglLighter::GetLightInfo(uint32_t LightID) const {
  // With no GL lights the range is empty, so this returns before querying GL.
  if (LightID < GL_LIGHT0 || LightID >= GL_LIGHT0 + static_cast<uint32_t>(LightNum())) return "";
  std::string info;
  // Parameters with fewer than four values leave the rest of the buffer as the previous one left it.
  float buffer[4] = {};
  for (uint32_t k = 0; k < 10; ++k) {
    // The ten light parameters have consecutive values from GL_AMBIENT to
    // GL_QUADRATIC_ATTENUATION, and GLLightParamNames must follow that order. The cut-off line,
    // for example, shows its angle followed by leftover y and z of the spot direction.
    GetLightInfo(LightID, GL_AMBIENT + k, buffer);
    info += Format("  %s :  (%.1f, %.1f, %.1f, %.1f)%s",
                   {GLLightParamNames[k], buffer[0], buffer[1], buffer[2], buffer[3], "\r"});
  }
  return info;
}

void TOpglLighter::GetLightInfo(uint32_t light, uint32_t pname, float* params) const {
  glGetLightfv(light, pname, params);
}

// ---- colour conversions ----

void TOpglLighter::TColorToRGBA(TColor color, float& R, float& G, float& B, float& A) const {
  const uint32_t v = static_cast<uint32_t>(color);
  // Red sits in the lowest byte: 0xFF8000 gives R 0, G about 0.502 and B 1. The top byte is
  // ignored and alpha is fixed at 0.5.
  R = static_cast<float>((v & 0xFF) / 255.0);
  G = static_cast<float>(((v >> 8) & 0xFF) / 255.0);
  B = static_cast<float>(((v >> 16) & 0xFF) / 255.0);
  A = 0.5f;
}

TGLColor TOpglLighter::TColorToGLColor(TColor color) const {
  TGLColor c{};
  TColorToRGBA(color, c[0], c[1], c[2], c[3]);
  return c;
}

TColor TOpglLighter::RGBAToTColor(float R, float G, float B, float A, TColor& Color) const {
  int32_t channels[4];
  const float values[4] = {R, G, B, A};
  for (size_t i = 0; i < 4; ++i) {
    channels[i] = RoundToInt32(static_cast<double>(values[i]) * 255);
    // The check follows rounding, so 1.001 still passes as 255 while 1.01 becomes 258 and raises.
    // Alpha is checked but not packed, and Color stays untouched on an error.
    if (channels[i] < 0 || channels[i] > 255) throw ERangeError();
  }
  Color = static_cast<TColor>(channels[0] + channels[1] * 256 + channels[2] * 65536);
  return Color;
}

TColor TOpglLighter::GLColorToTColor(const TGLColor& glColor) const {
  TColor c = 0;
  // Passing 1 for alpha keeps the colour's own alpha from raising a range error.
  return RGBAToTColor(glColor[0], glColor[1], glColor[2], 1, c);
}

TGLMaterial LightBulbMaterial{};
TGLMaterial RadianceMaterial{};

void OpglLightStartup() {
  OpglLighter = TOpglLighter::Create();
  // Copies SelfIllumMaterial as it stands now, so it must be filled before this start-up runs.
  LightBulbMaterial = SelfIllumMaterial;
  RadianceMaterial = SelfIllumMaterial;
}

void OpglLightShutdown() {
  // The check allows a shutdown when no service exists.
  if (OpglLighter != nullptr) OpglLighter->Free();
}
