// The render-context service's overlays: the labelled world axes and the cross mark at the view's target.
#include <GL/gl.h>

#include "scene/OpglManage.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglTextureManage.h"
#include "scene/OpglUniFontManage.h"

namespace {

struct TAxisPoint {
  float X, Y, Z;
};

void Vertex(const TAxisPoint& p) { glVertex3f(p.X, p.Y, p.Z); }

// Emission is added to the lighting result without needing a light, which lets the overlays show
// pure colours. GL allows this call between glBegin and glEnd, and CornerPlane relies on it.
void FrontEmission(const TGLColor& aColor) { glMaterialfv(GL_FRONT, GL_EMISSION, aColor.data()); }

void Line(const TGLColor& aColor, const TAxisPoint& a, const TAxisPoint& b) {
  FrontEmission(aColor);
  glBegin(GL_LINES);
  Vertex(a);
  Vertex(b);
  glEnd();
}

void SwitchTexturing(bool aOn, uint8_t aUnit) {
  // With no texture manager the units are left as they are.
  if (OpglTextureManager == nullptr) return;
  if (aOn)
    OpglTextureManager->EnableTextureUnit(aUnit);
  else
    OpglTextureManager->DisableTextureUnit(aUnit);
}

void SwitchCap(GLenum aCap, bool aOn) {
  if (aOn)
    glEnable(aCap);
  else
    glDisable(aCap);
}

// One corner plane: a quad whose first two vertices glow in one colour and the last two in another.
void CornerPlane(float nx, float ny, float nz, const TGLColor& c1, const TAxisPoint& p1, const TAxisPoint& p2,
                 const TGLColor& c2, const TAxisPoint& p3, const TAxisPoint& p4) {
  // Runs between the caller's glBegin(GL_QUADS) and glEnd and must emit exactly four vertices, or
  // later quads would be put together from the wrong corners. Under smooth shading the colour
  // fades from the first edge to the second.
  glNormal3f(nx, ny, nz);
  FrontEmission(c1);
  Vertex(p1);
  Vertex(p2);
  FrontEmission(c2);
  Vertex(p3);
  Vertex(p4);
}

// An axis label in 3D, centred on the current origin.
void AxisLabel(const std::string& aLabel, float aScale, const TGLMaterial& aMaterial) {
  // A missing font manager or an empty label leaves the axis unlabelled and is not an error.
  if (OpglUniFontManager == nullptr || aLabel.empty()) return;
  OpglUniFontManager->Write3DText(Utf8ToCodePage(aLabel), aScale, true, &aMaterial);
}

}  // namespace

void TOpglManager::DrawWorldAxis() { DrawWorldAxis(FAxisLength, "+X", "+Y", "+Z"); }

void TOpglManager::DrawWorldAxis(float AxL, const std::string& sAxisX, const std::string& sAxisY,
                                 const std::string& sAxisZ) {
  // A bound texture would tint the lines and planes, so both units go off first.
  SwitchTexturing(false, 0);
  SwitchTexturing(false, 1);
  GLint shadeModel = GL_SMOOTH;
  glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
  glShadeModel(FSmoothShade ? GL_SMOOTH : GL_FLAT);
  const bool colorMaterial = glIsEnabled(GL_COLOR_MATERIAL) == GL_TRUE;
  // While colour material is on, the current colour overrides ambient and diffuse, so the material
  // selected next would not fully apply.
  glDisable(GL_COLOR_MATERIAL);
  if (OpglMaterialManager != nullptr) OpglMaterialManager->SelectMaterial(SelfIllumMaterial, 0.5f, false);

  // With the default length of 20 the corner planes have side 4 and the labels below get scale 1.
  const float s = AxL / 5;
  glPushMatrix();
  const bool stipple = glIsEnabled(GL_LINE_STIPPLE) == GL_TRUE;
  GLint stippleRepeat = 1, stipplePattern = 0xFFFF;
  glGetIntegerv(GL_LINE_STIPPLE_REPEAT, &stippleRepeat);
  glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &stipplePattern);
  glEnable(GL_LINE_STIPPLE);
  // Each pattern bit covers 3 pixels, starting from the lowest bit. 0xAAAA alternates 0 and 1, so
  // a line runs 3 pixels off, 3 pixels on.
  glLineStipple(3, 0xAAAA);
  GLfloat lineWidth = 1;
  // Read as a float so that a fractional width comes back exactly.
  glGetFloatv(GL_LINE_WIDTH, &lineWidth);
  glLineWidth(2);

  const TAxisPoint o{0, 0, 0};
  Line(GLColorRed, o, {AxL, 0, 0});
  Line(GLColorGreen, o, {0, AxL, 0});
  Line(GLColorBlue, o, {0, 0, AxL});

  // Read once, so that saving and restoring the polygon modes follow the same decision.
  const bool planes = FShowPlaneXZ;
  GLint polygonMode[2] = {GL_FILL, GL_FILL};  // front, back
  if (planes) {
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    glPolygonMode(GL_FRONT, GL_FILL);
    // Planes seen from behind show only their outline, drawn with the width and stipple still set
    // for the axes.
    glPolygonMode(GL_BACK, GL_LINE);
    // The planes blend with the caller's factors.
    const bool blend = glIsEnabled(GL_BLEND) == GL_TRUE;
    GLint blendSrc = GL_ONE, blendDst = GL_ZERO;
    glGetIntegerv(GL_BLEND_SRC, &blendSrc);
    glGetIntegerv(GL_BLEND_DST, &blendDst);
    glEnable(GL_BLEND);
    glBegin(GL_QUADS);
    // For s = 4 this quad lies in the plane y = 0, with corners (4,0,0), (0,0,0), (0,0,4) and
    // (4,0,4): red along the X axis, blue at the far edge. The next two lie in z = 0 and x = 0.
    CornerPlane(1, 0, 0, GLColorRed, {s, 0, 0}, o, GLColorBlue, {0, 0, s}, {s, 0, s});
    CornerPlane(0, 0, 1, GLColorRed, {s, 0, 0}, {s, s, 0}, GLColorGreen, {0, s, 0}, o);
    CornerPlane(0, 0, 1, GLColorGreen, {0, s, 0}, {0, s, s}, GLColorBlue, {0, 0, s}, o);
    glEnd();
    // Restored only after glEnd: the planes' outlines still need the wide stippled lines, and GL
    // forbids this call inside glBegin.
    glLineWidth(lineWidth);
    glDisable(GL_LINE_STIPPLE);
    glBlendFunc(static_cast<GLenum>(blendSrc), static_cast<GLenum>(blendDst));
    if (!blend) glDisable(GL_BLEND);
  } else {
    glLineWidth(lineWidth);
  }

  // The rows point at the caller's strings and at the shared materials; nothing is copied, and the
  // table lives only for this call.
  const struct {
    float X, Y, Z;
    const std::string* Label;
    const TGLMaterial* Material;
  } labels[3] = {
      {AxL, 0, 0, &sAxisX, &RedMaterial}, {0, AxL, 0, &sAxisY, &GreenMaterial}, {0, 0, AxL, &sAxisZ, &BlueMaterial}};
  for (const auto& l : labels) {
    // Each label gets its own matrix, otherwise the second would be placed relative to the end of
    // the first axis.
    glPushMatrix();
    glTranslatef(l.X, l.Y, l.Z);
    AxisLabel(*l.Label, AxL / 20, *l.Material);
    glPopMatrix();
  }

  SwitchCap(GL_LINE_STIPPLE, stipple);
  glLineStipple(stippleRepeat, static_cast<GLushort>(stipplePattern));
  glPopMatrix();
  glShadeModel(static_cast<GLenum>(shadeModel));
  // The last emission would otherwise make whatever is drawn next with this material state glow.
  FrontEmission(GLColorBlack);
  SwitchCap(GL_COLOR_MATERIAL, colorMaterial);
  // Each face gets its own mode back (a front mode copied to both faces would lose a differing back mode).
  if (planes) {
    glPolygonMode(GL_FRONT, static_cast<GLenum>(polygonMode[0]));
    glPolygonMode(GL_BACK, static_cast<GLenum>(polygonMode[1]));
  }
  // The labels switch both units on; the axes end with unit 1 off and unit 0 on and active.
  SwitchTexturing(false, 1);
  SwitchTexturing(true, 0);
}

void TOpglManager::DrawCrossMark(const T3dPoint& point, float AxL) {
  SwitchTexturing(false, 0);
  SwitchTexturing(false, 1);
  GLint shadeModel = GL_SMOOTH;
  glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
  if (OpglMaterialManager != nullptr) OpglMaterialManager->SelectMaterial(SelfIllumMaterial, 0.5f, false);
  glShadeModel(FSmoothShade ? GL_SMOOTH : GL_FLAT);
  const bool colorMaterial = glIsEnabled(GL_COLOR_MATERIAL) == GL_TRUE;
  glDisable(GL_COLOR_MATERIAL);
  // With ambient, diffuse and specular black, lights add nothing to the front material and each
  // line shows just its emission colour. This also holds when there is no material manager to
  // select the self-lit material.
  glMaterialfv(GL_FRONT, GL_AMBIENT, GLColorBlack.data());
  glMaterialfv(GL_FRONT, GL_DIFFUSE, GLColorBlack.data());
  glMaterialfv(GL_FRONT, GL_SPECULAR, GLColorBlack.data());
  glMaterialf(GL_FRONT, GL_SHININESS, ShininessHigh);

  glPushMatrix();
  GLfloat lineWidth = 1;
  glGetFloatv(GL_LINE_WIDTH, &lineWidth);
  glLineWidth(1);
  const float x = point.X, y = point.Y, z = point.Z;
  // AxL is the half length: for point (1,2,3) and AxL 5 this line runs from (-4,2,3) to (6,2,3).
  Line(GLColorRed, {x - AxL, y, z}, {x + AxL, y, z});
  Line(GLColorGreen, {x, y - AxL, z}, {x, y + AxL, z});
  Line(GLColorBlue, {x, y, z - AxL}, {x, y, z + AxL});
  glPopMatrix();

  glLineWidth(lineWidth);
  glShadeModel(static_cast<GLenum>(shadeModel));
  FrontEmission(GLColorBlack);
  // Turned back on only after the material calls, which it could otherwise override.
  SwitchCap(GL_COLOR_MATERIAL, colorMaterial);
  SwitchTexturing(true, 0);
  SwitchTexturing(true, 1);
}
