#include "scene/OpglContextState.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "scene/OpglEntryPoints.h"

// One table per kind of state; Capture reads and Apply writes through the same rows, so a row is the whole
// of what carrying a state takes. Lights, clip planes and the per-unit rows are walked for every light,
// plane and fixed-function unit the driver has.
namespace {

// Switches of the whole context: every one of GL 2.1's and those later versions and the driver's
// extensions add. Lights and clip planes are walked apart; a switch the driver lacks is left out when read.
constexpr GLenum kCaps[] = {
    GL_ALPHA_TEST,
    GL_AUTO_NORMAL,
    GL_BLEND,
    GL_COLOR_LOGIC_OP,
    GL_COLOR_MATERIAL,
    GL_COLOR_SUM,
    GL_CULL_FACE,
    GL_DEPTH_TEST,
    GL_DITHER,
    GL_FOG,
    GL_INDEX_LOGIC_OP,
    GL_LIGHTING,
    GL_LINE_SMOOTH,
    GL_LINE_STIPPLE,
    GL_MAP1_COLOR_4,
    GL_MAP1_INDEX,
    GL_MAP1_NORMAL,
    GL_MAP1_TEXTURE_COORD_1,
    GL_MAP1_TEXTURE_COORD_2,
    GL_MAP1_TEXTURE_COORD_3,
    GL_MAP1_TEXTURE_COORD_4,
    GL_MAP1_VERTEX_3,
    GL_MAP1_VERTEX_4,
    GL_MAP2_COLOR_4,
    GL_MAP2_INDEX,
    GL_MAP2_NORMAL,
    GL_MAP2_TEXTURE_COORD_1,
    GL_MAP2_TEXTURE_COORD_2,
    GL_MAP2_TEXTURE_COORD_3,
    GL_MAP2_TEXTURE_COORD_4,
    GL_MAP2_VERTEX_3,
    GL_MAP2_VERTEX_4,
    GL_MULTISAMPLE,
    GL_NORMALIZE,
    GL_POINT_SMOOTH,
    GL_POINT_SPRITE,
    GL_POLYGON_OFFSET_FILL,
    GL_POLYGON_OFFSET_LINE,
    GL_POLYGON_OFFSET_POINT,
    GL_POLYGON_SMOOTH,
    GL_POLYGON_STIPPLE,
    GL_RESCALE_NORMAL,
    GL_SAMPLE_ALPHA_TO_COVERAGE,
    GL_SAMPLE_ALPHA_TO_ONE,
    GL_SAMPLE_COVERAGE,
    GL_SAMPLE_COVERAGE_INVERT,  // Mesa takes it as a switch too: one bit with the coverage value's invert
    GL_SCISSOR_TEST,
    GL_STENCIL_TEST,
    GL_VERTEX_PROGRAM_POINT_SIZE,
    GL_VERTEX_PROGRAM_TWO_SIDE,
    GL_DEPTH_CLAMP,
    GL_FRAMEBUFFER_SRGB,
    GL_PRIMITIVE_RESTART,
    GL_PRIMITIVE_RESTART_FIXED_INDEX,
    GL_RASTERIZER_DISCARD,
    GL_SAMPLE_MASK,
    GL_SAMPLE_SHADING,
    GL_TEXTURE_CUBE_MAP_SEAMLESS,
    GL_DEBUG_OUTPUT,
    GL_DEBUG_OUTPUT_SYNCHRONOUS,
    GL_BLEND_ADVANCED_COHERENT_KHR,
    GL_VERTEX_PROGRAM_ARB,
    GL_FRAGMENT_PROGRAM_ARB,
    GL_FRAGMENT_SHADER_ATI,
    GL_STENCIL_TEST_TWO_SIDE_EXT,
};

// Switches of each texture unit, and the bindings of each unit by target.
constexpr GLenum kUnitCaps[] = {GL_TEXTURE_1D,       GL_TEXTURE_2D,        GL_TEXTURE_3D,
                                GL_TEXTURE_CUBE_MAP, GL_TEXTURE_RECTANGLE, GL_TEXTURE_GEN_S,
                                GL_TEXTURE_GEN_T,    GL_TEXTURE_GEN_R,     GL_TEXTURE_GEN_Q};
constexpr std::pair<GLenum, GLenum> kUnitBindings[] = {{GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D},
                                                       {GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D},
                                                       {GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D},
                                                       {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP},
                                                       {GL_TEXTURE_RECTANGLE, GL_TEXTURE_BINDING_RECTANGLE}};

// A parameter of an object of the context (a light, a material face, a unit's environment or coordinate
// generation): read with glGet...fv, written with gl...fv under the same names.
struct TParam {
  GLenum Target;  // the environment or coordinate; unused for lights and materials
  GLenum Name;
  int32_t Count;
};
constexpr TParam kLightParams[] = {
    {0, GL_AMBIENT, 4},
    {0, GL_DIFFUSE, 4},
    {0, GL_SPECULAR, 4},
    {0, GL_POSITION, 4},  // eye coordinates: written under an identity model-view, they stay as read
    {0, GL_SPOT_DIRECTION, 3},
    {0, GL_SPOT_EXPONENT, 1},
    {0, GL_SPOT_CUTOFF, 1},
    {0, GL_CONSTANT_ATTENUATION, 1},
    {0, GL_LINEAR_ATTENUATION, 1},
    {0, GL_QUADRATIC_ATTENUATION, 1}};
constexpr TParam kMaterialParams[] = {{0, GL_AMBIENT, 4},  {0, GL_DIFFUSE, 4},   {0, GL_SPECULAR, 4},
                                      {0, GL_EMISSION, 4}, {0, GL_SHININESS, 1}, {0, GL_COLOR_INDEXES, 3}};
constexpr TParam kUnitEnvParams[] = {{GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, 1},
                                     {GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, 4},
                                     {GL_TEXTURE_ENV, GL_COMBINE_RGB, 1},
                                     {GL_TEXTURE_ENV, GL_COMBINE_ALPHA, 1},
                                     {GL_TEXTURE_ENV, GL_SRC0_RGB, 1},
                                     {GL_TEXTURE_ENV, GL_SRC1_RGB, 1},
                                     {GL_TEXTURE_ENV, GL_SRC2_RGB, 1},
                                     {GL_TEXTURE_ENV, GL_SRC0_ALPHA, 1},
                                     {GL_TEXTURE_ENV, GL_SRC1_ALPHA, 1},
                                     {GL_TEXTURE_ENV, GL_SRC2_ALPHA, 1},
                                     {GL_TEXTURE_ENV, GL_OPERAND0_RGB, 1},
                                     {GL_TEXTURE_ENV, GL_OPERAND1_RGB, 1},
                                     {GL_TEXTURE_ENV, GL_OPERAND2_RGB, 1},
                                     {GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, 1},
                                     {GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, 1},
                                     {GL_TEXTURE_ENV, GL_OPERAND2_ALPHA, 1},
                                     {GL_TEXTURE_ENV, GL_RGB_SCALE, 1},
                                     {GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1},
                                     {GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 1},
                                     {GL_POINT_SPRITE, GL_COORD_REPLACE, 1}};
// Eye planes come back in eye coordinates, as light positions do.
constexpr TParam kUnitGenParams[] = {
    {GL_S, GL_TEXTURE_GEN_MODE, 1}, {GL_S, GL_OBJECT_PLANE, 4}, {GL_S, GL_EYE_PLANE, 4},
    {GL_T, GL_TEXTURE_GEN_MODE, 1}, {GL_T, GL_OBJECT_PLANE, 4}, {GL_T, GL_EYE_PLANE, 4},
    {GL_R, GL_TEXTURE_GEN_MODE, 1}, {GL_R, GL_OBJECT_PLANE, 4}, {GL_R, GL_EYE_PLANE, 4},
    {GL_Q, GL_TEXTURE_GEN_MODE, 1}, {GL_Q, GL_OBJECT_PLANE, 4}, {GL_Q, GL_EYE_PLANE, 4}};

// A value of the context read with glGetDoublev (up to four queries), written by one call.
constexpr int32_t kValueMax = 8;
struct TPart {
  GLenum Name;
  int32_t Count;
};
using TSetter = void (*)(GLenum aFirst, const GLdouble* aValues);
struct TValue {
  TSetter Set;
  TPart Parts[4];
  bool Late = false;  // written through an entry point of egContextState
};

GLenum E(GLdouble aValue) { return static_cast<GLenum>(aValue); }
GLint I(GLdouble aValue) { return static_cast<GLint>(aValue); }
// Masks come back as 0..2^32-1, or as -1 from drivers that keep them signed.
GLuint U(GLdouble aValue) { return static_cast<GLuint>(static_cast<int64_t>(aValue)); }
GLboolean B(GLdouble aValue) { return aValue != 0 ? GL_TRUE : GL_FALSE; }
std::array<GLfloat, 16> Floats(const GLdouble* aValues, int32_t aCount) {
  std::array<GLfloat, 16> f{};
  for (int32_t i = 0; i < aCount; ++i) f[static_cast<size_t>(i)] = static_cast<GLfloat>(aValues[i]);
  return f;
}
const TGLEntryPoints& Gl() { return GLEntryPoints(); }

void SetHint(GLenum aName, const GLdouble* v) { glHint(aName, E(v[0])); }
void SetPixelStore(GLenum aName, const GLdouble* v) { glPixelStorei(aName, I(v[0])); }
void SetPixelTransfer(GLenum aName, const GLdouble* v) { glPixelTransferf(aName, static_cast<GLfloat>(v[0])); }
void SetFog(GLenum aName, const GLdouble* v) { glFogfv(aName, Floats(v, 4).data()); }
void SetLightModel(GLenum aName, const GLdouble* v) { glLightModelfv(aName, Floats(v, 4).data()); }
void SetPointParameter(GLenum aName, const GLdouble* v) { Gl().PointParameterfv(aName, Floats(v, 3).data()); }

// Current values come before the switches in Apply: colour material is off while they are written.
constexpr TValue kValues[] = {
    {SetHint, {{GL_PERSPECTIVE_CORRECTION_HINT, 1}}},
    {SetHint, {{GL_POINT_SMOOTH_HINT, 1}}},
    {SetHint, {{GL_LINE_SMOOTH_HINT, 1}}},
    {SetHint, {{GL_POLYGON_SMOOTH_HINT, 1}}},
    {SetHint, {{GL_FOG_HINT, 1}}},
    {SetHint, {{GL_GENERATE_MIPMAP_HINT, 1}}},
    {SetHint, {{GL_TEXTURE_COMPRESSION_HINT, 1}}},
    {SetHint, {{GL_FRAGMENT_SHADER_DERIVATIVE_HINT, 1}}},
    {SetPixelStore, {{GL_UNPACK_SWAP_BYTES, 1}}},
    {SetPixelStore, {{GL_UNPACK_LSB_FIRST, 1}}},
    {SetPixelStore, {{GL_UNPACK_ROW_LENGTH, 1}}},
    {SetPixelStore, {{GL_UNPACK_IMAGE_HEIGHT, 1}}},
    {SetPixelStore, {{GL_UNPACK_SKIP_ROWS, 1}}},
    {SetPixelStore, {{GL_UNPACK_SKIP_PIXELS, 1}}},
    {SetPixelStore, {{GL_UNPACK_SKIP_IMAGES, 1}}},
    {SetPixelStore, {{GL_UNPACK_ALIGNMENT, 1}}},
    {SetPixelStore, {{GL_PACK_SWAP_BYTES, 1}}},
    {SetPixelStore, {{GL_PACK_LSB_FIRST, 1}}},
    {SetPixelStore, {{GL_PACK_ROW_LENGTH, 1}}},
    {SetPixelStore, {{GL_PACK_IMAGE_HEIGHT, 1}}},
    {SetPixelStore, {{GL_PACK_SKIP_ROWS, 1}}},
    {SetPixelStore, {{GL_PACK_SKIP_PIXELS, 1}}},
    {SetPixelStore, {{GL_PACK_SKIP_IMAGES, 1}}},
    {SetPixelStore, {{GL_PACK_ALIGNMENT, 1}}},
    {SetPixelTransfer, {{GL_MAP_COLOR, 1}}},
    {SetPixelTransfer, {{GL_MAP_STENCIL, 1}}},
    {SetPixelTransfer, {{GL_INDEX_SHIFT, 1}}},
    {SetPixelTransfer, {{GL_INDEX_OFFSET, 1}}},
    {SetPixelTransfer, {{GL_RED_SCALE, 1}}},
    {SetPixelTransfer, {{GL_RED_BIAS, 1}}},
    {SetPixelTransfer, {{GL_GREEN_SCALE, 1}}},
    {SetPixelTransfer, {{GL_GREEN_BIAS, 1}}},
    {SetPixelTransfer, {{GL_BLUE_SCALE, 1}}},
    {SetPixelTransfer, {{GL_BLUE_BIAS, 1}}},
    {SetPixelTransfer, {{GL_ALPHA_SCALE, 1}}},
    {SetPixelTransfer, {{GL_ALPHA_BIAS, 1}}},
    {SetPixelTransfer, {{GL_DEPTH_SCALE, 1}}},
    {SetPixelTransfer, {{GL_DEPTH_BIAS, 1}}},
    {[](GLenum, const GLdouble* v) { glPixelZoom(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1])); },
     {{GL_ZOOM_X, 1}, {GL_ZOOM_Y, 1}}},
    {SetFog, {{GL_FOG_MODE, 1}}},
    {SetFog, {{GL_FOG_DENSITY, 1}}},
    {SetFog, {{GL_FOG_START, 1}}},
    {SetFog, {{GL_FOG_END, 1}}},
    {SetFog, {{GL_FOG_INDEX, 1}}},
    {SetFog, {{GL_FOG_COLOR, 4}}},
    {SetFog, {{GL_FOG_COORD_SRC, 1}}},
    {SetLightModel, {{GL_LIGHT_MODEL_AMBIENT, 4}}},
    {SetLightModel, {{GL_LIGHT_MODEL_LOCAL_VIEWER, 1}}},
    {SetLightModel, {{GL_LIGHT_MODEL_TWO_SIDE, 1}}},
    {SetLightModel, {{GL_LIGHT_MODEL_COLOR_CONTROL, 1}}},
    {[](GLenum, const GLdouble* v) { glColorMaterial(E(v[0]), E(v[1])); },
     {{GL_COLOR_MATERIAL_FACE, 1}, {GL_COLOR_MATERIAL_PARAMETER, 1}}},
    {[](GLenum, const GLdouble* v) { glShadeModel(E(v[0])); }, {{GL_SHADE_MODEL, 1}}},
    {[](GLenum, const GLdouble* v) { Gl().ProvokingVertex(E(v[0])); }, {{GL_PROVOKING_VERTEX, 1}}, true},
    {SetPointParameter, {{GL_POINT_SIZE_MIN, 1}}, true},
    {SetPointParameter, {{GL_POINT_SIZE_MAX, 1}}, true},
    {SetPointParameter, {{GL_POINT_FADE_THRESHOLD_SIZE, 1}}, true},
    {SetPointParameter, {{GL_POINT_DISTANCE_ATTENUATION, 3}}, true},
    {SetPointParameter, {{GL_POINT_SPRITE_COORD_ORIGIN, 1}}, true},
    {[](GLenum, const GLdouble* v) { glPointSize(static_cast<GLfloat>(v[0])); }, {{GL_POINT_SIZE, 1}}},
    {[](GLenum, const GLdouble* v) { glLineWidth(static_cast<GLfloat>(v[0])); }, {{GL_LINE_WIDTH, 1}}},
    {[](GLenum, const GLdouble* v) { glLineStipple(I(v[0]), static_cast<GLushort>(v[1])); },
     {{GL_LINE_STIPPLE_REPEAT, 1}, {GL_LINE_STIPPLE_PATTERN, 1}}},
    {[](GLenum, const GLdouble* v) {
       glPolygonMode(GL_FRONT, E(v[0]));
       glPolygonMode(GL_BACK, E(v[1]));
     },
     {{GL_POLYGON_MODE, 2}}},
    {[](GLenum, const GLdouble* v) { glPolygonOffset(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1])); },
     {{GL_POLYGON_OFFSET_FACTOR, 1}, {GL_POLYGON_OFFSET_UNITS, 1}}},
    {[](GLenum, const GLdouble* v) { glCullFace(E(v[0])); }, {{GL_CULL_FACE_MODE, 1}}},
    {[](GLenum, const GLdouble* v) { glFrontFace(E(v[0])); }, {{GL_FRONT_FACE, 1}}},
    {[](GLenum, const GLdouble* v) { Gl().SampleCoverage(static_cast<GLfloat>(v[0]), B(v[1])); },
     {{GL_SAMPLE_COVERAGE_VALUE, 1}, {GL_SAMPLE_COVERAGE_INVERT, 1}},
     true},
    {[](GLenum, const GLdouble* v) { glScissor(I(v[0]), I(v[1]), I(v[2]), I(v[3])); }, {{GL_SCISSOR_BOX, 4}}},
    {[](GLenum, const GLdouble* v) { glViewport(I(v[0]), I(v[1]), I(v[2]), I(v[3])); }, {{GL_VIEWPORT, 4}}},
    {[](GLenum, const GLdouble* v) { glDepthRange(v[0], v[1]); }, {{GL_DEPTH_RANGE, 2}}},
    {[](GLenum, const GLdouble* v) { glAlphaFunc(E(v[0]), static_cast<GLfloat>(v[1])); },
     {{GL_ALPHA_TEST_FUNC, 1}, {GL_ALPHA_TEST_REF, 1}}},
    {[](GLenum, const GLdouble* v) { Gl().StencilFuncSeparate(GL_FRONT, E(v[0]), I(v[1]), U(v[2])); },
     {{GL_STENCIL_FUNC, 1}, {GL_STENCIL_REF, 1}, {GL_STENCIL_VALUE_MASK, 1}},
     true},
    {[](GLenum, const GLdouble* v) { Gl().StencilFuncSeparate(GL_BACK, E(v[0]), I(v[1]), U(v[2])); },
     {{GL_STENCIL_BACK_FUNC, 1}, {GL_STENCIL_BACK_REF, 1}, {GL_STENCIL_BACK_VALUE_MASK, 1}},
     true},
    {[](GLenum, const GLdouble* v) { Gl().StencilOpSeparate(GL_FRONT, E(v[0]), E(v[1]), E(v[2])); },
     {{GL_STENCIL_FAIL, 1}, {GL_STENCIL_PASS_DEPTH_FAIL, 1}, {GL_STENCIL_PASS_DEPTH_PASS, 1}},
     true},
    {[](GLenum, const GLdouble* v) { Gl().StencilOpSeparate(GL_BACK, E(v[0]), E(v[1]), E(v[2])); },
     {{GL_STENCIL_BACK_FAIL, 1}, {GL_STENCIL_BACK_PASS_DEPTH_FAIL, 1}, {GL_STENCIL_BACK_PASS_DEPTH_PASS, 1}},
     true},
    {[](GLenum, const GLdouble* v) { Gl().StencilMaskSeparate(GL_FRONT, U(v[0])); }, {{GL_STENCIL_WRITEMASK, 1}}, true},
    {[](GLenum, const GLdouble* v) { Gl().StencilMaskSeparate(GL_BACK, U(v[0])); },
     {{GL_STENCIL_BACK_WRITEMASK, 1}},
     true},
    {[](GLenum, const GLdouble* v) { glDepthFunc(E(v[0])); }, {{GL_DEPTH_FUNC, 1}}},
    {[](GLenum, const GLdouble* v) { glDepthMask(B(v[0])); }, {{GL_DEPTH_WRITEMASK, 1}}},
    {[](GLenum, const GLdouble* v) { Gl().BlendFuncSeparate(E(v[0]), E(v[1]), E(v[2]), E(v[3])); },
     {{GL_BLEND_SRC_RGB, 1}, {GL_BLEND_DST_RGB, 1}, {GL_BLEND_SRC_ALPHA, 1}, {GL_BLEND_DST_ALPHA, 1}},
     true},
    {[](GLenum, const GLdouble* v) { Gl().BlendEquationSeparate(E(v[0]), E(v[1])); },
     {{GL_BLEND_EQUATION_RGB, 1}, {GL_BLEND_EQUATION_ALPHA, 1}},
     true},
    {[](GLenum, const GLdouble* v) {
       Gl().BlendColor(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]), static_cast<GLfloat>(v[2]),
                       static_cast<GLfloat>(v[3]));
     },
     {{GL_BLEND_COLOR, 4}},
     true},
    {[](GLenum, const GLdouble* v) { glLogicOp(E(v[0])); }, {{GL_LOGIC_OP_MODE, 1}}},
    {[](GLenum, const GLdouble* v) { glColorMask(B(v[0]), B(v[1]), B(v[2]), B(v[3])); }, {{GL_COLOR_WRITEMASK, 4}}},
    {[](GLenum, const GLdouble* v) { glIndexMask(U(v[0])); }, {{GL_INDEX_WRITEMASK, 1}}},
    {[](GLenum, const GLdouble* v) {
       glClearColor(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]), static_cast<GLfloat>(v[2]),
                    static_cast<GLfloat>(v[3]));
     },
     {{GL_COLOR_CLEAR_VALUE, 4}}},
    {[](GLenum, const GLdouble* v) { glClearIndex(static_cast<GLfloat>(v[0])); }, {{GL_INDEX_CLEAR_VALUE, 1}}},
    {[](GLenum, const GLdouble* v) { glClearDepth(v[0]); }, {{GL_DEPTH_CLEAR_VALUE, 1}}},
    {[](GLenum, const GLdouble* v) { glClearStencil(I(v[0])); }, {{GL_STENCIL_CLEAR_VALUE, 1}}},
    {[](GLenum, const GLdouble* v) {
       glClearAccum(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]), static_cast<GLfloat>(v[2]),
                    static_cast<GLfloat>(v[3]));
     },
     {{GL_ACCUM_CLEAR_VALUE, 4}}},
    {[](GLenum, const GLdouble* v) { glDrawBuffer(E(v[0])); }, {{GL_DRAW_BUFFER, 1}}},
    {[](GLenum, const GLdouble* v) { glReadBuffer(E(v[0])); }, {{GL_READ_BUFFER, 1}}},
    {[](GLenum, const GLdouble* v) { glListBase(U(v[0])); }, {{GL_LIST_BASE, 1}}},
    {[](GLenum, const GLdouble* v) { glMapGrid1d(I(v[0]), v[1], v[2]); },
     {{GL_MAP1_GRID_SEGMENTS, 1}, {GL_MAP1_GRID_DOMAIN, 2}}},
    {[](GLenum, const GLdouble* v) { glMapGrid2d(I(v[0]), v[2], v[3], I(v[1]), v[4], v[5]); },
     {{GL_MAP2_GRID_SEGMENTS, 2}, {GL_MAP2_GRID_DOMAIN, 4}}},
    {[](GLenum, const GLdouble* v) { glColor4dv(v); }, {{GL_CURRENT_COLOR, 4}}},
    {[](GLenum, const GLdouble* v) { Gl().SecondaryColor3fv(Floats(v, 3).data()); },
     {{GL_CURRENT_SECONDARY_COLOR, 4}},
     true},
    {[](GLenum, const GLdouble* v) { glIndexd(v[0]); }, {{GL_CURRENT_INDEX, 1}}},
    {[](GLenum, const GLdouble* v) { glNormal3dv(v); }, {{GL_CURRENT_NORMAL, 3}}},
    {[](GLenum, const GLdouble* v) { Gl().FogCoordf(static_cast<GLfloat>(v[0])); }, {{GL_CURRENT_FOG_COORD, 1}}, true},
    {[](GLenum, const GLdouble* v) { glEdgeFlag(B(v[0])); }, {{GL_EDGE_FLAG, 1}}},
};

// Evaluator maps with their components a control point.
constexpr std::pair<GLenum, int32_t> kMap1s[] = {
    {GL_MAP1_COLOR_4, 4},         {GL_MAP1_INDEX, 1},           {GL_MAP1_NORMAL, 3},
    {GL_MAP1_TEXTURE_COORD_1, 1}, {GL_MAP1_TEXTURE_COORD_2, 2}, {GL_MAP1_TEXTURE_COORD_3, 3},
    {GL_MAP1_TEXTURE_COORD_4, 4}, {GL_MAP1_VERTEX_3, 3},        {GL_MAP1_VERTEX_4, 4}};
constexpr std::pair<GLenum, int32_t> kMap2s[] = {
    {GL_MAP2_COLOR_4, 4},         {GL_MAP2_INDEX, 1},           {GL_MAP2_NORMAL, 3},
    {GL_MAP2_TEXTURE_COORD_1, 1}, {GL_MAP2_TEXTURE_COORD_2, 2}, {GL_MAP2_TEXTURE_COORD_3, 3},
    {GL_MAP2_TEXTURE_COORD_4, 4}, {GL_MAP2_VERTEX_3, 3},        {GL_MAP2_VERTEX_4, 4}};

constexpr GLenum kPixelMaps[] = {GL_PIXEL_MAP_I_TO_I, GL_PIXEL_MAP_S_TO_S, GL_PIXEL_MAP_I_TO_R, GL_PIXEL_MAP_I_TO_G,
                                 GL_PIXEL_MAP_I_TO_B, GL_PIXEL_MAP_I_TO_A, GL_PIXEL_MAP_R_TO_R, GL_PIXEL_MAP_G_TO_G,
                                 GL_PIXEL_MAP_B_TO_B, GL_PIXEL_MAP_A_TO_A};
// Each map's size is queried under its own name plus this.
constexpr GLenum kPixelMapSizeOffset = GL_PIXEL_MAP_I_TO_I_SIZE - GL_PIXEL_MAP_I_TO_I;

GLint Integer(GLenum aName) {
  GLint v = 0;
  glGetIntegerv(aName, &v);
  return v;
}

void SetCap(GLenum aCap, bool aOn) {
  if (aOn)
    glEnable(aCap);
  else
    glDisable(aCap);
}

// Whether GL took the calls since the last check; the errors are taken off.
bool Took() {
  bool took = true;
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) took = false;
  return took;
}

using TSwitches = std::vector<std::pair<GLenum, bool>>;

// The switches of aCaps the driver has.
void ReadSwitches(TSwitches& aOut, const GLenum* aCaps, size_t aCount) {
  for (size_t i = 0; i < aCount; ++i) {
    const bool on = glIsEnabled(aCaps[i]) == GL_TRUE;
    if (Took()) aOut.emplace_back(aCaps[i], on);
  }
}

// The parameters of one object, in table order; aGet reads one into its 16 floats.
template <size_t N, class TGet>
std::vector<GLfloat> ReadParams(const TParam (&aParams)[N], TGet aGet) {
  std::vector<GLfloat> out;
  for (const TParam& p : aParams) {
    GLfloat v[16] = {};
    aGet(p, v);
    out.insert(out.end(), v, v + p.Count);
  }
  return out;
}

template <size_t N, class TSet>
void WriteParams(const TParam (&aParams)[N], const std::vector<GLfloat>& aValues, TSet aSet) {
  size_t at = 0;
  for (const TParam& p : aParams) {
    if (at + static_cast<size_t>(p.Count) > aValues.size()) return;
    aSet(p, &aValues[at]);
    at += static_cast<size_t>(p.Count);
  }
}

// Pixel store as GL starts, for the stipple pattern (packed and unpacked like pixels) in this scope.
class TDefaultPixelStore {
 public:
  TDefaultPixelStore() {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    for (const TValue& v : kValues)
      if (v.Set == SetPixelStore) {
        const GLenum name = v.Parts[0].Name;
        glPixelStorei(name, name == GL_PACK_ALIGNMENT || name == GL_UNPACK_ALIGNMENT ? 4 : 0);
      }
  }
  ~TDefaultPixelStore() { glPopClientAttrib(); }
  TDefaultPixelStore(const TDefaultPixelStore&) = delete;
  TDefaultPixelStore& operator=(const TDefaultPixelStore&) = delete;
};

struct TMap {
  GLenum Target;
  int32_t Components;
  GLint Order[2];
  GLdouble Domain[4];
  std::vector<GLdouble> Points;
};

struct TUnit {
  TSwitches Caps;
  std::vector<std::pair<GLenum, GLint>> Bindings;
  std::vector<GLfloat> Env, Gen;
  std::array<GLdouble, 16> Matrix{};
  std::array<GLfloat, 4> TexCoord{};
};

}  // namespace

struct TGLContextState::TImpl {
  bool Captured = false;
  TSwitches Caps;  // the whole context's, lights and clip planes included
  std::vector<std::pair<const TValue*, std::array<GLdouble, kValueMax>>> Values;
  std::vector<std::vector<GLfloat>> Lights;
  std::vector<std::array<GLdouble, 4>> ClipPlanes;
  std::array<std::vector<GLfloat>, 2> Material;  // front, back
  std::vector<TUnit> Units;
  GLint ActiveUnit = GL_TEXTURE0, ClientActiveUnit = GL_TEXTURE0;
  std::vector<TMap> Maps;
  std::vector<std::pair<GLenum, std::vector<GLfloat>>> PixelMaps;
  GLubyte Stipple[128] = {};
  std::array<GLdouble, 16> Projection{}, ModelView{};
  GLint MatrixMode = GL_MODELVIEW;
};

TGLContextState::TGLContextState() : F(std::make_unique<TImpl>()) {}
TGLContextState::~TGLContextState() = default;

void TGLContextState::Capture() {
  TImpl& s = *F;
  s = TImpl{};
  Took();
  const TGLEntryPoints& gl = GLEntryPoints();
  const bool late = gl.HasGroups(egContextState);

  ReadSwitches(s.Caps, kCaps, std::size(kCaps));
  const GLint lights = Integer(GL_MAX_LIGHTS);
  const GLint planes = Integer(GL_MAX_CLIP_PLANES);
  for (GLint i = 0; i < lights; ++i) {
    const auto light = static_cast<GLenum>(GL_LIGHT0 + i);
    ReadSwitches(s.Caps, &light, 1);
    s.Lights.push_back(ReadParams(kLightParams, [&](const TParam& p, GLfloat* v) { glGetLightfv(light, p.Name, v); }));
  }
  for (GLint i = 0; i < planes; ++i) {
    const auto plane = static_cast<GLenum>(GL_CLIP_PLANE0 + i);
    ReadSwitches(s.Caps, &plane, 1);
    s.ClipPlanes.emplace_back();
    glGetClipPlane(plane, s.ClipPlanes.back().data());
  }
  const GLenum faces[2] = {GL_FRONT, GL_BACK};
  for (size_t f = 0; f < 2; ++f)
    s.Material[f] =
        ReadParams(kMaterialParams, [&](const TParam& p, GLfloat* v) { glGetMaterialfv(faces[f], p.Name, v); });

  for (const TValue& value : kValues) {
    if (value.Late && !late) continue;
    std::array<GLdouble, kValueMax> read{};
    size_t at = 0;
    for (const TPart& part : value.Parts) {
      if (part.Count == 0) break;
      GLdouble v[16] = {};
      glGetDoublev(part.Name, v);
      for (int32_t k = 0; k < part.Count && at < read.size(); ++k) read[at++] = v[k];
    }
    if (Took()) s.Values.emplace_back(&value, read);
  }

  const bool multitexture = gl.HasMultitexture();
  s.ActiveUnit = multitexture ? Integer(GL_ACTIVE_TEXTURE) : GL_TEXTURE0;
  s.ClientActiveUnit = multitexture ? Integer(GL_CLIENT_ACTIVE_TEXTURE) : GL_TEXTURE0;
  // The fixed-function units: those with both an environment and coordinates.
  const GLint units = multitexture ? std::min(Integer(GL_MAX_TEXTURE_UNITS), Integer(GL_MAX_TEXTURE_COORDS)) : 1;
  for (GLint u = 0; u < units; ++u) {
    if (multitexture) gl.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    TUnit& t = s.Units.emplace_back();
    ReadSwitches(t.Caps, kUnitCaps, std::size(kUnitCaps));
    for (const auto& [target, binding] : kUnitBindings) {
      const GLint name = Integer(binding);
      if (Took()) t.Bindings.emplace_back(target, name);
    }
    t.Env = ReadParams(kUnitEnvParams, [](const TParam& p, GLfloat* v) { glGetTexEnvfv(p.Target, p.Name, v); });
    t.Gen = ReadParams(kUnitGenParams, [](const TParam& p, GLfloat* v) { glGetTexGenfv(p.Target, p.Name, v); });
    glGetDoublev(GL_TEXTURE_MATRIX, t.Matrix.data());
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, t.TexCoord.data());
  }
  if (multitexture) gl.ActiveTexture(static_cast<GLenum>(s.ActiveUnit));

  for (const auto& [target, components] : kMap1s) {
    TMap& m = s.Maps.emplace_back(TMap{target, components, {1, 1}, {0, 1, 0, 1}, {}});
    glGetMapiv(target, GL_ORDER, m.Order);
    glGetMapdv(target, GL_DOMAIN, m.Domain);
    m.Points.resize(static_cast<size_t>(m.Order[0] * components));
    glGetMapdv(target, GL_COEFF, m.Points.data());
  }
  for (const auto& [target, components] : kMap2s) {
    TMap& m = s.Maps.emplace_back(TMap{target, components, {1, 1}, {0, 1, 0, 1}, {}});
    glGetMapiv(target, GL_ORDER, m.Order);
    glGetMapdv(target, GL_DOMAIN, m.Domain);
    m.Points.resize(static_cast<size_t>(m.Order[0] * m.Order[1] * components));
    glGetMapdv(target, GL_COEFF, m.Points.data());
  }
  for (GLenum map : kPixelMaps) {
    std::vector<GLfloat> values(static_cast<size_t>(Integer(map + kPixelMapSizeOffset)));
    glGetPixelMapfv(map, values.data());
    s.PixelMaps.emplace_back(map, std::move(values));
  }
  {
    TDefaultPixelStore store;
    glGetPolygonStipple(s.Stipple);
  }
  glGetDoublev(GL_PROJECTION_MATRIX, s.Projection.data());
  glGetDoublev(GL_MODELVIEW_MATRIX, s.ModelView.data());
  s.MatrixMode = Integer(GL_MATRIX_MODE);
  Took();
  s.Captured = true;
}

void TGLContextState::Apply() const {
  const TImpl& s = *F;
  if (!s.Captured) return;
  const TGLEntryPoints& gl = GLEntryPoints();
  const bool multitexture = gl.HasMultitexture();

  {
    TDefaultPixelStore store;
    glPolygonStipple(s.Stipple);
  }
  // GL takes evaluator maps on the first texture unit only.
  if (multitexture) gl.ActiveTexture(GL_TEXTURE0);
  for (const auto& [map, values] : s.PixelMaps) glPixelMapfv(map, static_cast<GLsizei>(values.size()), values.data());
  for (const TMap& m : s.Maps) {
    if (m.Target >= GL_MAP2_COLOR_4)
      glMap2d(m.Target, m.Domain[0], m.Domain[1], m.Components * m.Order[1], m.Order[0], m.Domain[2], m.Domain[3],
              m.Components, m.Order[1], m.Points.data());
    else
      glMap1d(m.Target, m.Domain[0], m.Domain[1], m.Components, m.Order[0], m.Points.data());
  }

  // Lights, clip planes and eye planes were read in eye coordinates: an identity model-view keeps them.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  for (size_t i = 0; i < s.Lights.size(); ++i) {
    const auto light = static_cast<GLenum>(GL_LIGHT0 + i);
    WriteParams(kLightParams, s.Lights[i], [&](const TParam& p, const GLfloat* v) { glLightfv(light, p.Name, v); });
  }
  for (size_t i = 0; i < s.ClipPlanes.size(); ++i)
    glClipPlane(static_cast<GLenum>(GL_CLIP_PLANE0 + i), s.ClipPlanes[i].data());
  // Colour material would overwrite the material from the current colour; it is switched on again with the
  // switches, after the current colour is written, which leaves the tracked material as it was.
  glDisable(GL_COLOR_MATERIAL);
  const GLenum faces[2] = {GL_FRONT, GL_BACK};
  for (size_t f = 0; f < 2; ++f)
    WriteParams(kMaterialParams, s.Material[f],
                [&](const TParam& p, const GLfloat* v) { glMaterialfv(faces[f], p.Name, v); });

  for (size_t u = 0; u < s.Units.size(); ++u) {
    const auto unit = static_cast<GLenum>(GL_TEXTURE0 + u);
    if (multitexture) gl.ActiveTexture(unit);
    const TUnit& t = s.Units[u];
    for (const auto& [cap, on] : t.Caps) SetCap(cap, on);
    for (const auto& [target, name] : t.Bindings) glBindTexture(target, static_cast<GLuint>(name));
    WriteParams(kUnitEnvParams, t.Env, [](const TParam& p, const GLfloat* v) { glTexEnvfv(p.Target, p.Name, v); });
    WriteParams(kUnitGenParams, t.Gen, [](const TParam& p, const GLfloat* v) { glTexGenfv(p.Target, p.Name, v); });
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixd(t.Matrix.data());
    if (multitexture)
      gl.MultiTexCoord4fv(unit, t.TexCoord.data());
    else
      glTexCoord4fv(t.TexCoord.data());
  }
  if (multitexture) {
    gl.ActiveTexture(static_cast<GLenum>(s.ActiveUnit));
    gl.ClientActiveTexture(static_cast<GLenum>(s.ClientActiveUnit));
  }

  for (const auto& [value, v] : s.Values) value->Set(value->Parts[0].Name, v.data());
  for (const auto& [cap, on] : s.Caps) SetCap(cap, on);

  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(s.Projection.data());
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(s.ModelView.data());
  glMatrixMode(static_cast<GLenum>(s.MatrixMode));
}
