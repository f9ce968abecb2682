#pragma once
// The scene's value types: the four-float point, the float colour, the view and render-target records,
// the enumerations with their display names, the shared constants, and the point and colour helpers.
// Nothing here touches OpenGL; GL enumerations are carried as plain unsigned integers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "platform/EglContext.h"
#include "platform/EnumSet.h"
#include "platform/Graphics.h"

// ---- points and arrays ----

// The one type for 3D points, vectors and normals. The builders set W = 1.
struct T3dPoint {
  union {
    struct {
      float X, Y, Z, W;
    };
    float Values[4];
  };
};

using T3DPoints = std::vector<T3dPoint>;
using T3DVectors = std::vector<T3dPoint>;

struct TTextureST {
  union {
    struct {
      float tS, tT;
    };
    float Values[2];
  };
};
using TTextureSTs = std::vector<TTextureST>;

using TIntegers = std::vector<int32_t>;
using TCardinals = std::vector<uint32_t>;
using TBytes = std::vector<uint8_t>;
using TGLFloats = std::vector<float>;

// One 4 x 4 GL matrix, column after column as GL returns it.
using T16GLFloats = float[16];

// The four values GL reports for its viewport.
struct TViewPort {
  int32_t Left, Bottom, Width, Height;
};

// ---- colours ----

// Red, green, blue, alpha, each meant to lie in 0..1; handed to GL as a pointer to the first element.
struct TGLColor {
  float Values[4];
  float& operator[](size_t i) { return Values[i]; }
  const float& operator[](size_t i) const { return Values[i]; }
  float* data() { return Values; }
  const float* data() const { return Values; }
};

// Three bytes red, green, blue: the layout of the low three bytes of a TColor.
struct TRGBBytes {
  uint8_t R, G, B;
};

// ---- enumerations and their name tables ----

enum TBoxSide : uint8_t { bsLeft, bsRight, bsFront, bsBack, bsBottom, bsTop };
enum TViewSide : uint8_t { vsUser, vsFront, vsBack, vsRight, vsLeft, vsTop, vsBottom };
enum TProjectionMode : uint8_t { pmOrtho2D, pmOrtho, pmFrustum, pmPerspective };
enum TLightType : uint8_t { ltDirect, ltOmit, ltSpot, ltFinal };
enum TGLBuffer : uint8_t { bColorBuffer, bDepthBuffer, bStencilBuffer, bAccumBuffer };
enum TRenderQuality : uint8_t { rqQuick, rqQuality, rqDontCare };
enum TGLRGBA : uint8_t { glR, glG, glB, glA };

using TGLBuffers = TEnumSet<TGLBuffer>;
using TGLRGBAs = TEnumSet<TGLRGBA>;

extern const char* const BoxSideNames[6];
extern const char* const ViewSideNames[7];
extern const char* const ProjectionModeNames[4];
extern const char* const LightTypeNames[4];
// GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT, GL_ACCUM_BUFFER_BIT.
extern const uint32_t GLBufferBits[4];
// The GL light parameters from GL_AMBIENT to GL_QUADRATIC_ATTENUATION, indexed from GL_AMBIENT.
extern const char* const GLLightParamNames[10];

// ---- records ----

// The view a window shows; filled by the camera.
struct TGLView {
  TProjectionMode ProjectionMode;
  TViewSide ViewSide;
  int32_t PortLeft, PortBottom, PortWidth, PortHeight;  // GL viewport, origin bottom left
  T3dPoint EyePoint;
  T3dPoint ViewPoint;
  T3dPoint UpVector;
  float FovDegree;
  float volumeLeft, volumeRight, volumeBottom, volumeTop, volumeNear, volumeFar;
};

// The render target of a window. GLHandle is the native window (an X11 window id); GLDC the EGL window
// surface on it and GLRC the context while one exists, else null; GLPalette is always 0 here. GLKeeper
// is a context that never draws and only holds the share group, so that GLRC can be made anew without
// losing textures, lists and buffers.
struct TGLRenderCanvas {
  uintptr_t GLHandle;
  TEglSurface GLDC;
  TEglContext GLRC;
  uintptr_t GLPalette;
  TEglContext GLKeeper;
};

struct TClipPlane {
  union {
    struct {
      double NX, NY, NZ;
    };
    double Normal[3];
  };
  double ClipThick;
};
using TClipPlanes = std::vector<TClipPlane>;

// One GL light (the light service drives it).
struct TGLLight {
  uint32_t LightID;  // GL_LIGHT0 + its position in the set
  bool Enabled;
  TLightType Tp;
  TGLColor AmbientColor;
  TGLColor DiffuseColor;
  TGLColor SpecularColor;
  float CutOff;
  float FallOff;
  T3dPoint Position;  // W = 0 marks a directional light (in the record only)
  T3dPoint SpotToVector;
};
using TGLLights = std::vector<TGLLight>;

// Lets a window adjust the lights before a render.
using TLightEvent = std::function<void(void* Sender, TGLLights& aLights)>;

static_assert(std::is_standard_layout_v<T3dPoint> && sizeof(T3dPoint) == 16);
static_assert(sizeof(TTextureST) == 8 && sizeof(TGLColor) == 16 && sizeof(TRGBBytes) == 3);
static_assert(sizeof(TClipPlane) == 32 && offsetof(TClipPlane, ClipThick) == 24);
static_assert(std::is_standard_layout_v<TGLView> && offsetof(TGLView, PortLeft) == 4 &&
              offsetof(TGLView, EyePoint) == 20 && offsetof(TGLView, FovDegree) == 68 && sizeof(TGLView) == 96);
static_assert(std::is_standard_layout_v<TGLLight> && offsetof(TGLLight, Tp) == 5 &&
              offsetof(TGLLight, AmbientColor) == 8 && offsetof(TGLLight, CutOff) == 56 &&
              offsetof(TGLLight, Position) == 64 && sizeof(TGLLight) == 96);

// ---- shared constants ----

inline constexpr T3dPoint Origin3dPoint{{{0, 0, 0, 1}}};
inline constexpr TGLColor GLColorRed{{1, 0, 0, 0.5f}};
inline constexpr TGLColor GLColorGreen{{0, 1, 0, 0.5f}};
inline constexpr TGLColor GLColorBlue{{0, 0, 1, 0.5f}};
inline constexpr TGLColor GLColorBlack{{0, 0, 0, 0.5f}};
inline constexpr TGLColor GLColorWhite{{1, 1, 1, 0.5f}};
inline constexpr TGLColor GLColorGray{{0.2f, 0.2f, 0.2f, 0.5f}};
inline constexpr float ShininessLow = 5;
inline constexpr float ShininessMid = 20;
inline constexpr float ShininessHigh = 120;

// ---- point builders ----

T3dPoint Make3dPoint(float X, float Y, float Z);
T3dPoint Make3dPoint4(float X, float Y, float Z, float W);
// Each integer converted to the nearest float.
T3dPoint IntsTo3dPoint(int32_t X, int32_t Y, int32_t Z, int32_t W);
// (x2 - x1, y2 - y1, z2 - z1, 1): the vector from the first triple to the second.
T3dPoint Make3dVector(float x1, float y1, float z1, float x2, float y2, float z2);
// p2 - p1 with W = 1; the inputs' W are ignored.
T3dPoint GetVector3d(const T3dPoint& p1, const T3dPoint& p2);

// ---- colour helpers ----

TGLColor MakeGLColor(float R, float G, float B, float A);
// Channels from the low three bytes / 255, alpha 0.5; the top byte is ignored (system colours are not
// resolved).
TGLColor ColorToGLColor(TColor aColor);
void ColorToRGBAFloats(TColor aColor, float& R, float& G, float& B, float& A);
// Each byte times the float 1/255, alpha 1.
TGLColor ColorToGLColorOpaque(const TRGBBytes& aRGB);
TGLColor RGBBytesToGLColor(uint8_t R, uint8_t G, uint8_t B);
// Each channel times 255, rounded to nearest (ties to even); alpha is ignored. A rounded channel
// outside 0..255 raises ERangeError.
TColor GLColorToColor(const TGLColor& aColor);
// GLColorToColor with each channel kept within 0..1 first (NaN as 0): for colours read from records or
// services that may hold anything, where a paint must not raise.
TColor ClampedGLColorToColor(const TGLColor& aColor);
TColor RGBToColor(float R, float G, float B, float A);
void GLColorToRGBBytes(const TGLColor& aColor, TRGBBytes& aRGB);
// c1 * w1/(w1+w2) + c2 * w2/(w1+w2) for red, green and blue; alpha 0.5. Weights summing to 0 give
// infinities or NaN.
TGLColor MixGLColors(const TGLColor& c1, const TGLColor& c2, float w1, float w2);
// GL_POINT -> GL_LINE -> GL_FILL -> GL_POINT.
uint16_t NextPolygonMode(uint16_t aMode);
