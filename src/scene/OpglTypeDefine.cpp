/*
 * Holds the name tables and the small conversions that the scene's points and colours share. The
 * point builders all end in Make3dPoint4. Colours go from a packed TColor or separate bytes to
 * floats by division or scaling by 255. The way back passes through ChannelToByte, which raises an
 * error for a channel that does not fit in a byte. ClampedGLColorToColor limits the channels first
 * and so avoids that error.
 */
#include "scene/OpglTypeDefine.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/Errors.h"
#include "platform/Rounding.h"

// The entries follow the enumerator order of TBoxSide, so a side's value is its index: bsFront is
// 2 and finds "Front". The tables below pair with their enumerations in the same way.
const char* const BoxSideNames[6] = {"Left", "Right", "Front", "Back", "Bottom", "Top"};
const char* const ViewSideNames[7] = {"User", "Front", "Back", "Right", "Left", "Top", "Bottom"};
const char* const ProjectionModeNames[4] = {"Ortho2D", "Ortho", "Frustum", "Perspective"};
const char* const LightTypeNames[4] = {"Direct Light", "Omit Light", "Spot Light", ""};
// Indexed by TGLBuffer, which turns a buffer's small ordinal into its GL clear mask bit.
const uint32_t GLBufferBits[4] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT, GL_ACCUM_BUFFER_BIT};
const char* const GLLightParamNames[10] = {"Light Ambient",
                                           "Light Diffuse",
                                           "Light Specular",
                                           "Light Position",
                                           "Light Direction",
                                           "Light Exponent(FallOff)",
                                           "Light CutOff",
                                           "Light Const Attenuation",
                                           "Light Linear Attenuation",
                                           "Light Quaratic Attenuation"};

T3dPoint Make3dPoint(float X, float Y, float Z) { return Make3dPoint4(X, Y, Z, 1); }

T3dPoint Make3dPoint4(float X, float Y, float Z, float W) {
  T3dPoint p;
  p.X = X;
  p.Y = Y;
  p.Z = Z;
  p.W = W;
  return p;
}

T3dPoint IntsTo3dPoint(int32_t X, int32_t Y, int32_t Z, int32_t W) {
  return Make3dPoint4(static_cast<float>(X), static_cast<float>(Y), static_cast<float>(Z), static_cast<float>(W));
}

T3dPoint Make3dVector(float x1, float y1, float z1, float x2, float y2, float z2) {
  return Make3dPoint(x2 - x1, y2 - y1, z2 - z1);
}

T3dPoint GetVector3d(const T3dPoint& p1, const T3dPoint& p2) {
  return Make3dVector(p1.X, p1.Y, p1.Z, p2.X, p2.Y, p2.Z);
}

TGLColor MakeGLColor(float R, float G, float B, float A) { return TGLColor{{R, G, B, A}}; }

TGLColor ColorToGLColor(TColor aColor) {
  TGLColor c;
  ColorToRGBAFloats(aColor, c[0], c[1], c[2], c[3]);
  return c;
}

void ColorToRGBAFloats(TColor aColor, float& R, float& G, float& B, float& A) {
  const uint32_t v = static_cast<uint32_t>(aColor);
  // A quotient of two exact floats is rounded once: the exact quotient stored as a float.
  R = static_cast<float>(v & 0xFF) / 255.0f;
  G = static_cast<float>((v >> 8) & 0xFF) / 255.0f;
  B = static_cast<float>((v >> 16) & 0xFF) / 255.0f;
  A = 0.5f;
}

TGLColor ColorToGLColorOpaque(const TRGBBytes& aRGB) {
  constexpr float kInv255 = 1.0f / 255.0f;
  // byte x float is exact in double; one rounding to float, as the extended product stored.
  auto ch = [](uint8_t b) { return static_cast<float>(b * static_cast<double>(kInv255)); };
  return TGLColor{{ch(aRGB.R), ch(aRGB.G), ch(aRGB.B), 1.0f}};
}

TGLColor RGBBytesToGLColor(uint8_t R, uint8_t G, uint8_t B) { return ColorToGLColorOpaque(TRGBBytes{R, G, B}); }

namespace {

// The range is tested after rounding, so slight overshoots pass: -0.001 gives -0.255 and rounds to
// 0, while 1.002 gives 255.51, rounds to 256 and raises.
uint8_t ChannelToByte(float aChannel) {
  const int32_t v = RoundToInt32(static_cast<long double>(aChannel) * 255.0L);
  if (v < 0 || v > 255) throw ERangeError();
  return static_cast<uint8_t>(v);
}

}  // namespace

TColor GLColorToColor(const TGLColor& aColor) { return RGBToColor(aColor[0], aColor[1], aColor[2], aColor[3]); }

TColor ClampedGLColorToColor(const TGLColor& aColor) {
  TGLColor c = aColor;
  // std::clamp would hand a NaN back unchanged, so it is replaced before the clamp.
  for (float& v : c.Values) v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
  return GLColorToColor(c);
}

TColor RGBToColor(float R, float G, float B, float /*A*/) {
  const uint8_t r = ChannelToByte(R), g = ChannelToByte(G), b = ChannelToByte(B);
  // Red ends up in the lowest byte: (1, 0.5, 0) becomes bytes 255, 128, 0 and packs to 0x0080FF.
  return static_cast<TColor>((uint32_t{b} << 16) | (uint32_t{g} << 8) | r);
}

void GLColorToRGBBytes(const TGLColor& aColor, TRGBBytes& aRGB) {
  // Built in a local first, so aRGB keeps its old value when a channel raises.
  const TRGBBytes rgb{ChannelToByte(aColor[0]), ChannelToByte(aColor[1]), ChannelToByte(aColor[2])};
  aRGB = rgb;
}

TGLColor MixGLColors(const TGLColor& c1, const TGLColor& c2, float w1, float w2) {
  const float s = w1 + w2;
  // Only the ratio of the weights matters: 1 and 3 give 0.25 and 0.75, so red mixed with blue
  // becomes (0.25, 0, 0.75).
  const float k1 = w1 / s;
  const float k2 = w2 / s;
  TGLColor r;
  for (int i = 0; i < 3; ++i)
    r[i] = static_cast<float>(static_cast<double>(c1[i]) * k1 + static_cast<double>(c2[i]) * k2);
  r[3] = 0.5f;
  return r;
}

uint16_t NextPolygonMode(uint16_t aMode) {
  // Relies on the three modes having consecutive values. GL_FILL is 2 above GL_POINT, so (2 + 1) %
  // 3 is 0 and the cycle returns to GL_POINT.
  const int32_t next = ((static_cast<int32_t>(aMode) - GL_POINT + 1) % 3) + GL_POINT;
  return static_cast<uint16_t>(next);
}
