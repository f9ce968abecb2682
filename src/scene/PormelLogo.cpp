// Tests: tests/scene/OpglLogoTest.cpp
#include "scene/PormelLogo.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/Rounding.h"
#include "platform/SysUtils.h"
#include "scene/OpglGVariable.h"
#include "scene/OpglMaterialDefine.h"
#include "utility/WinFileManage.h"

// Null until PormelLogoStartup creates the service.
TGLPormelLogo* GLPormelLogo = nullptr;

namespace {

// GL refuses a shininess outside 0..128 and would keep the previous material's.
float ClampShininess(float aValue) {
  if (!(aValue >= 0)) return 0;  // NaN too
  return aValue > 128 ? 128 : aValue;
}

// Sets front colours only; shininess and emission are left to the callers. While GL_COLOR_MATERIAL
// tracks the diffuse colour, GL ignores the diffuse value given here.
void FrontColours(const TGLColor& aAmbient, const TGLColor& aDiffuse, const TGLColor& aSpecular) {
  glMaterialfv(GL_FRONT, GL_AMBIENT, aAmbient.data());
  glMaterialfv(GL_FRONT, GL_DIFFUSE, aDiffuse.data());
  glMaterialfv(GL_FRONT, GL_SPECULAR, aSpecular.data());
}

// Pops the matrix pushed for a part and gives GL_NORMALIZE back, also when the material raises.
class TPartScope {
 public:
  TPartScope() : FNormalize(glIsEnabled(GL_NORMALIZE) == GL_TRUE) { glPushMatrix(); }
  ~TPartScope() {
    glPopMatrix();
    // Only switches off what was off before, so a caller that had normalising enabled keeps it.
    if (!FNormalize) glDisable(GL_NORMALIZE);
  }
  // A copy would pop the matrix a second time.
  TPartScope(const TPartScope&) = delete;
  TPartScope& operator=(const TPartScope&) = delete;

 private:
  bool FNormalize;
};

void RotateAbout(float angle, TRotateAxisSet axes) {
  const float ax = axes.Contains(raX) ? 1.0f : 0.0f;
  const float ay = axes.Contains(raY) ? 1.0f : 0.0f;
  const float az = axes.Contains(raZ) ? 1.0f : 0.0f;
  // An empty set means no turn; a zero axis gives glRotatef no direction. Several axes make one
  // turn about their diagonal, so raX with raY turns about (1, 1, 0) and not about X and then Y.
  if (ax == 0 && ay == 0 && az == 0) return;
  glRotatef(angle, ax, ay, az);
}

void V(float x, float y, float z) { glVertex3f(x, y, z); }

}  // namespace

float LogoPartAngle(float degree) {
  if (!std::isfinite(degree)) return 0;
  // The remainder is exact, and unlike steps of 360 it ends for any size of angle.
  if (degree > 360) {
    const double r = std::fmod(static_cast<double>(degree), 360.0);
    // Whole turns stay at 360 instead of becoming 0: 725 gives 5, 720 gives 360, and on the
    // negative side -450 gives -90.
    return r == 0 ? 360.0f : static_cast<float>(r);
  }
  if (degree < -360) {
    const double r = std::fmod(static_cast<double>(degree), 360.0);
    return r == 0 ? -360.0f : static_cast<float>(r);
  }
  return degree;
}

// Does not wrap like LogoPartAngle: 725 gives 0 here, not 5. NaN fails the comparison and gives 0
// as well.
float LogoBallAngle(float degree) { return std::fabs(degree) <= 360 ? degree : 0.0f; }

// ---- life cycle ----

void TGLPormelLogo::RegisterUnitName() {
  // The defaults are in place before the base class registers the service.
  InitialValues();
  TService::RegisterUnitName();
}

void TGLPormelLogo::InitialValues() {
  FLogoWidth = 20;
  FScale = 1;
  FAngleDegree = 0;
  // With this type the FClr colours and FShinese below are used; FMaterial and the mixing settings
  // count only for mtOthers.
  FMaterialID = mtUserDefine;
  FMaterial = DefaultGLMaterials[6];  // "Gold"
  FEnableColorMaterial = true;
  FMixLogoColor = false;
  FMixRate = 0.3f;
  FClrAmbient = TGLColor{{0.02f, 0.02f, 0.02f, 0.5f}};
  FClrDiffuse = TGLColor{{0.7f, 0.7f, 0.7f, 0.5f}};
  FClrSpecular = TGLColor{{0.7f, 0.7f, 0.7f, 0.5f}};
  FClrEmission = TGLColor{{0.1f, 0.1f, 0.1f, 0.5f}};
  FShinese = 30;
  FFrameRotateAxies = TRotateAxisSet{raX};
  FChipRotateAxies = TRotateAxisSet{raY};
}

void TGLPormelLogo::LoadIniSettings() {
  const std::unique_ptr<TIniFile> ini = ReadProgramSettings();
  // Without settings the fields keep their present values. The fallbacks below repeat those of
  // InitialValues, so a changed default must be changed in both places.
  if (!ini) return;
  FLogoWidth = static_cast<float>(ini->ReadFloat(IniSection, "FLogoWidth", 20));
  FScale = static_cast<float>(ini->ReadFloat(IniSection, "FScale", 1));
  FMixLogoColor = ini->ReadBool(IniSection, "FMixLogoColor", false);
  FMixRate = static_cast<float>(ini->ReadFloat(IniSection, "FMixRate", 0.3));
}

void TGLPormelLogo::SaveIniSettings() {
  // A program folder that cannot be written loses the settings rather than failing the shutdown.
  try {
    TIniFile ini(ProgramSettingsFileName());
    // Section and key names must match those in LoadIniSettings, or a saved value is not found
    // again. Only these four fields are kept between runs.
    ini.WriteFloat(IniSection, "FLogoWidth", FLogoWidth);
    ini.WriteFloat(IniSection, "FScale", FScale);
    ini.WriteBool(IniSection, "FMixLogoColor", FMixLogoColor);
    ini.WriteFloat(IniSection, "FMixRate", FMixRate);
    ini.UpdateFile();
  } catch (const EInOutError&) {
  }
}

// ---- materials ----

void TGLPormelLogo::SetObjMaterial(const TGLMaterial& mat, const TGLColor& mtColor) {
  if (FEnableColorMaterial) {
    // The tracked property is chosen before tracking is enabled; otherwise the current colour
    // would at once be written into whatever property was selected before.
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    // From here the front diffuse follows the part's colour, and the diffuse set by the material
    // routines below has no effect. The alpha of mtColor is not passed on and becomes 1.
    glColor3f(mtColor[0], mtColor[1], mtColor[2]);
  } else {
    glColor4fv(GLColorBlack.data());
    // Tracking must be off before the material is applied, since GL would otherwise ignore its
    // diffuse colour.
    glDisable(GL_COLOR_MATERIAL);
  }
  if (FMaterialID == mtOthers)
    ApplyMixedMaterial(mat, mtColor);
  else
    ApplyTypeMaterial();
}

void TGLPormelLogo::ApplyTypeMaterial() {
  switch (FMaterialID) {
    case mtUserDefine:
      FrontColours(FClrAmbient, FClrDiffuse, FClrSpecular);
      glMaterialf(GL_FRONT, GL_SHININESS, ClampShininess(FShinese));
      break;
    case mtNormal:
      FrontColours(GLColorBlack, GLColorWhite, GLColorBlack);
      glMaterialf(GL_FRONT, GL_SHININESS, ShininessHigh);
      break;
    case mtPhone:
      FrontColours(GLColorBlack, GLColorWhite, GLColorWhite);
      glMaterialf(GL_FRONT, GL_SHININESS, ShininessLow);
      break;
    case mtMetal:
      FrontColours(GLColorBlack, GLColorWhite, GLColorWhite);
      glMaterialf(GL_FRONT, GL_SHININESS, ShininessMid);
      break;
    case mtPlastic:
      FrontColours(GLColorBlack, GLColorBlack, GLColorGray);
      glMaterialf(GL_FRONT, GL_SHININESS, ShininessMid);
      break;
    // Other types leave the front colours and shininess as they are, but still receive the
    // emission and back colours below.
    default: break;
  }
  glMaterialfv(GL_FRONT, GL_EMISSION, FClrEmission.data());
  glMaterialfv(GL_BACK, GL_AMBIENT_AND_DIFFUSE, GLColorBlue.data());
}

void TGLPormelLogo::ApplyMixedMaterial(const TGLMaterial& mat, const TGLColor& mtColor) {
  // Range-checked before any GL change, so a bad fraction leaves the material as it was.
  const int32_t shininess = RoundToInt32(static_cast<double>(mat.mtShinePercent) * 128);
  // The two weights add up to 1: with FMixRate 0.3 the part's colour gets 0.3 and the material's
  // own diffuse 0.7.
  const TGLColor diffuse = FMixLogoColor ? MixGLColors(mtColor, mat.mtDiffuse, FMixRate, 1 - FMixRate) : mat.mtDiffuse;
  FrontColours(mat.mtAmbient, diffuse, mat.mtSpecular);
  // A fraction of 0.5 gives 64; 1.5 gives 192 and is held at 128.
  glMateriali(GL_FRONT, GL_SHININESS, shininess < 0 ? 0 : (shininess > 128 ? 128 : shininess));
  glMaterialfv(GL_FRONT, GL_EMISSION, FClrEmission.data());
  glMaterialfv(GL_BACK, GL_AMBIENT_AND_DIFFUSE, GLColorBlue.data());
}

// ---- drawing ----

void TGLPormelLogo::DrawPart(float angle, TRotateAxisSet axes, const TGLColor& aColor,
                             void (TGLPormelLogo::*aGeometry)()) {
  // Declared first so that the turn and scale below vanish when the part is finished.
  TPartScope scope;
  RotateAbout(angle, axes);
  // The scale changes the length of the normals, and the geometry passes some such as (1, 1, 0)
  // that are not unit length; lighting needs them normalised.
  glEnable(GL_NORMALIZE);
  glScalef(FScale, FScale, FScale);
  // Must precede the geometry, because these state changes are not allowed between glBegin and
  // glEnd.
  SetObjMaterial(FMaterial, aColor);
  (this->*aGeometry)();
}

void TGLPormelLogo::DrawFrame(float degree) {
  DrawPart(LogoPartAngle(degree), FFrameRotateAxies, LogoFrameColor, &TGLPormelLogo::DrawFrameRing);
}

void TGLPormelLogo::DrawChip(float degree) {
  // The negated angle makes the chip turn against the frame for the same input.
  DrawPart(-LogoPartAngle(degree), FChipRotateAxies, LogoChipColor, &TGLPormelLogo::DrawChipBars);
}

void TGLPormelLogo::DrawBall(float degree) {
  SetObjMaterial(FMaterial, FClrDiffuse);
  const float angle = LogoBallAngle(degree);
  // The scale sits inside the pushed matrix: undoing it with 1 / Scale would leave rounding in the
  // caller's matrix, and NaN for Scale 0.
  TPartScope scope;
  glEnable(GL_NORMALIZE);
  glScalef(FScale, FScale, FScale);
  // The inner pair confines the turn to the sphere, leaving the scaled matrix beneath it.
  glPushMatrix();
  RotateAbout(angle, FFrameRotateAxies);
  // The radius is a third of the logo width before scaling, about 6.67 for width 20. GlobalQuadric
  // must have been created by then.
  gluSphere(GlobalQuadric, FLogoWidth / 3.0, 30, 30);
  glPopMatrix();
}

void TGLPormelLogo::DrawFrameRing() {
  // A square ring standing on a corner, with its corners on the X and Y axes. For width 20 the
  // outer corners lie at 10, the inner ones at 8, and the ring reaches from z = -1 to 1.
  const float h = FLogoWidth / 2, i = 0.8f * h, d = 0.1f * h;
  glBegin(GL_QUADS);
  // Outer sides, counter-clockwise seen from outside.
  glNormal3f(1, 1, 0);
  V(h, 0, d);
  V(h, 0, -d);
  V(0, h, -d);
  V(0, h, d);
  glNormal3f(-1, 1, 0);
  V(0, h, d);
  V(0, h, -d);
  V(-h, 0, -d);
  V(-h, 0, d);
  glNormal3f(-1, -1, 0);
  V(-h, 0, d);
  V(-h, 0, -d);
  V(0, -h, -d);
  V(0, -h, d);
  glNormal3f(1, -1, 0);
  V(0, -h, d);
  V(0, -h, -d);
  V(h, 0, -d);
  V(h, 0, d);
  // Inner sides, facing the hole.
  glNormal3f(-1, -1, 0);
  // The corners run the opposite way round from the outer sides, so these faces front towards the
  // centre.
  V(i, 0, d);
  V(0, i, d);
  V(0, i, -d);
  V(i, 0, -d);
  glNormal3f(1, -1, 0);
  V(0, i, d);
  V(-i, 0, d);
  V(-i, 0, -d);
  V(0, i, -d);
  glNormal3f(1, 1, 0);
  V(-i, 0, d);
  V(0, -i, d);
  V(0, -i, -d);
  V(-i, 0, -d);
  glNormal3f(-1, 1, 0);
  V(0, -i, d);
  V(i, 0, d);
  V(i, 0, -d);
  V(0, -i, -d);
  glEnd();

  // The first corner is repeated to close the strip: five pairs of points make four quads.
  const float ring[5][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}};
  glBegin(GL_QUAD_STRIP);
  glNormal3f(0, 0, 1);
  for (const auto& c : ring) {
    V(c[0] * i, c[1] * i, d);
    V(c[0] * h, c[1] * h, d);
  }
  glEnd();
  glBegin(GL_QUAD_STRIP);
  glNormal3f(0, 0, -1);
  for (const auto& c : ring) {
    // Outer before inner, the reverse of the front strip, which turns the winding towards -Z.
    V(c[0] * h, c[1] * h, -d);
    V(c[0] * i, c[1] * i, -d);
  }
  glEnd();
}

void TGLPormelLogo::DrawChipBars() {
  const float h = FLogoWidth / 2;
  // Each move is relative to the previous bar: three rows of 3, 2 and 3 bars.
  const float moves[8][2] = {{-0.4f, 0.2f}, {0.3f, 0},       {0.3f, 0}, {-0.45f, -0.2f},
                             {0.3f, 0},     {-0.45f, -0.2f}, {0.3f, 0}, {0.3f, 0}};
  // For width 20 the bars start at x = -4, -1, 2 in the top row, -2.5 and 0.5 in the middle, and
  // -4, -1, 2 again at the bottom. The order matters, as the moves add up.
  for (const auto& m : moves) DrawChipBar(m[0] * h, m[1] * h);
}

void TGLPormelLogo::DrawChipBar(float dx, float dy) {
  // Left in the matrix on purpose for the next bar; the scope in DrawPart removes the accumulated
  // moves.
  glTranslatef(dx, dy, 0);
  // For width 20 this gives s = 2, m = 1.5, n = 1 and k = 0.5: a bar 2 wide and 2 high, reaching
  // from z = -1 to 1.
  const float s = FLogoWidth / 10, m = 3 * s / 4, n = s / 2, k = s / 4;
  // The hexagon counter-clockwise seen from +Z; side j joins corner j to corner j + 1.
  const float hex[6][2] = {{s, 0}, {m, n}, {k, n}, {0, 0}, {k, -n}, {m, -n}};
  // Entry j belongs to side j, so this table must keep the order of hex.
  const float sideNormals[6][2] = {{1, 1}, {0, 1}, {-1, 1}, {-1, -1}, {0, -1}, {1, -1}};
  glBegin(GL_POLYGON);
  glNormal3f(0, 0, 1);
  for (const auto& c : hex) V(c[0], c[1], n);
  glEnd();
  glBegin(GL_POLYGON);
  glNormal3f(0, 0, -1);
  V(hex[0][0], hex[0][1], -n);
  // Runs backwards through the corners so that the rear face is counter-clockwise seen from -Z.
  for (int j = 5; j >= 1; --j) V(hex[j][0], hex[j][1], -n);
  glEnd();
  glBegin(GL_QUADS);
  for (int j = 0; j < 6; ++j) {
    const auto& a = hex[j];
    // The remainder joins the last side back to corner 0.
    const auto& b = hex[(j + 1) % 6];
    glNormal3f(sideNormals[j][0], sideNormals[j][1], 0);
    V(a[0], a[1], n);
    V(a[0], a[1], -n);
    V(b[0], b[1], -n);
    V(b[0], b[1], n);
  }
  glEnd();
}

void PormelLogoStartup() { GLPormelLogo = TGLPormelLogo::Create(); }

void PormelLogoShutdown() {
  // Does nothing when start-up did not create the logo.
  if (GLPormelLogo != nullptr) GLPormelLogo->Free();
}
