#include "scene/OpglContextState.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Errors.h"
#include "scene/OpglEntryPoints.h"

// Sections:
//   The table: one list per kind of row (switches, parameters of an object, values, client arrays), each
//     row with how it is read and written and what it is to a split pass.
//   Carrying a row: one row read from the current context or written to it, where its walker says.
//   The walk: every kind in the order Apply writes them, a step a kind (the renewal's bulk, lights and
//     clip planes, the material, each texture unit, a pass's arrays, the context's values, switches and
//     matrices), reading or writing the rows its walker takes; Capture and Apply of every user go through
//     it, so a row is the whole of what carrying a state takes.
//   The walkers: the renewal's (every row, in a vector, rows the driver lacks left out), a pass's (the
//     rows of one use, in storage sized here) and the defaults' check (puDefault rows, against a new
//     context's).
namespace {

// ---- The table ----

struct TSwitch {
  GLenum Cap;
  TGLPassUse Pass;
  const char* Name;
};
#define RV_SWITCH(x, use) \
  TSwitch { x, use, #x }

// Switches of the whole context: every one of GL 2.1's and those later versions and the driver's
// extensions add. Lights and clip planes are walked apart; a switch the driver lacks is left out when read.
// A pass draws filled triangles from arrays: switches of points, lines and evaluators it does not read,
// and cube maps are refused on every unit.
constexpr TSwitch kCaps[] = {
    RV_SWITCH(GL_ALPHA_TEST, puPass),
    RV_SWITCH(GL_AUTO_NORMAL, puUnread),
    RV_SWITCH(GL_BLEND, puDefault),  // the merge keeps the nearest share: it cannot blend them
    RV_SWITCH(GL_COLOR_LOGIC_OP, puDefault),
    RV_SWITCH(GL_COLOR_MATERIAL, puPass),
    RV_SWITCH(GL_COLOR_SUM, puPass),
    RV_SWITCH(GL_CULL_FACE, puPass),
    RV_SWITCH(GL_DEPTH_TEST, puPass),
    RV_SWITCH(GL_DITHER, puPass),
    RV_SWITCH(GL_FOG, puDefault),
    RV_SWITCH(GL_INDEX_LOGIC_OP, puDefault),
    RV_SWITCH(GL_LIGHTING, puPass),
    RV_SWITCH(GL_LINE_SMOOTH, puUnread),
    RV_SWITCH(GL_LINE_STIPPLE, puUnread),
    RV_SWITCH(GL_MAP1_COLOR_4, puUnread),
    RV_SWITCH(GL_MAP1_INDEX, puUnread),
    RV_SWITCH(GL_MAP1_NORMAL, puUnread),
    RV_SWITCH(GL_MAP1_TEXTURE_COORD_1, puUnread),
    RV_SWITCH(GL_MAP1_TEXTURE_COORD_2, puUnread),
    RV_SWITCH(GL_MAP1_TEXTURE_COORD_3, puUnread),
    RV_SWITCH(GL_MAP1_TEXTURE_COORD_4, puUnread),
    RV_SWITCH(GL_MAP1_VERTEX_3, puUnread),
    RV_SWITCH(GL_MAP1_VERTEX_4, puUnread),
    RV_SWITCH(GL_MAP2_COLOR_4, puUnread),
    RV_SWITCH(GL_MAP2_INDEX, puUnread),
    RV_SWITCH(GL_MAP2_NORMAL, puUnread),
    RV_SWITCH(GL_MAP2_TEXTURE_COORD_1, puUnread),
    RV_SWITCH(GL_MAP2_TEXTURE_COORD_2, puUnread),
    RV_SWITCH(GL_MAP2_TEXTURE_COORD_3, puUnread),
    RV_SWITCH(GL_MAP2_TEXTURE_COORD_4, puUnread),
    RV_SWITCH(GL_MAP2_VERTEX_3, puUnread),
    RV_SWITCH(GL_MAP2_VERTEX_4, puUnread),
    RV_SWITCH(GL_MULTISAMPLE, puPass),
    RV_SWITCH(GL_NORMALIZE, puPass),
    RV_SWITCH(GL_POINT_SMOOTH, puUnread),
    RV_SWITCH(GL_POINT_SPRITE, puUnread),
    RV_SWITCH(GL_POLYGON_OFFSET_FILL, puPass),
    RV_SWITCH(GL_POLYGON_OFFSET_LINE, puUnread),
    RV_SWITCH(GL_POLYGON_OFFSET_POINT, puUnread),
    RV_SWITCH(GL_POLYGON_SMOOTH, puPass),
    RV_SWITCH(GL_POLYGON_STIPPLE, puDefault),
    RV_SWITCH(GL_RESCALE_NORMAL, puPass),
    RV_SWITCH(GL_SAMPLE_ALPHA_TO_COVERAGE, puDefault),
    RV_SWITCH(GL_SAMPLE_ALPHA_TO_ONE, puDefault),
    RV_SWITCH(GL_SAMPLE_COVERAGE, puDefault),
    RV_SWITCH(GL_SAMPLE_COVERAGE_INVERT, puDefault),  // Mesa takes it as a switch too: one bit with the value
    RV_SWITCH(GL_SCISSOR_TEST, puPass),
    RV_SWITCH(GL_STENCIL_TEST, puDefault),  // the helpers mark their pixels with the stencil
    RV_SWITCH(GL_VERTEX_PROGRAM_POINT_SIZE, puUnread),
    RV_SWITCH(GL_VERTEX_PROGRAM_TWO_SIDE, puDefault),
    RV_SWITCH(GL_DEPTH_CLAMP, puDefault),
    RV_SWITCH(GL_FRAMEBUFFER_SRGB, puDefault),
    RV_SWITCH(GL_PRIMITIVE_RESTART, puDefault),
    RV_SWITCH(GL_PRIMITIVE_RESTART_FIXED_INDEX, puDefault),
    RV_SWITCH(GL_RASTERIZER_DISCARD, puDefault),
    RV_SWITCH(GL_SAMPLE_MASK, puDefault),
    RV_SWITCH(GL_SAMPLE_SHADING, puDefault),
    RV_SWITCH(GL_TEXTURE_CUBE_MAP_SEAMLESS, puUnread),
    RV_SWITCH(GL_DEBUG_OUTPUT, puUnread),
    RV_SWITCH(GL_DEBUG_OUTPUT_SYNCHRONOUS, puUnread),
    RV_SWITCH(GL_BLEND_ADVANCED_COHERENT_KHR, puDefault),
    RV_SWITCH(GL_VERTEX_PROGRAM_ARB, puDefault),
    RV_SWITCH(GL_FRAGMENT_PROGRAM_ARB, puDefault),
    RV_SWITCH(GL_FRAGMENT_SHADER_ATI, puDefault),
    RV_SWITCH(GL_STENCIL_TEST_TWO_SIDE_EXT, puDefault),
};

// A parameter of an object of the context (a light, a clip plane, a material face, a unit's environment
// or coordinate generation): read with glGet...v, written with gl...v under the same names.
struct TParam {
  GLenum Target;  // the environment or coordinate; unused for lights, planes and materials
  GLenum Name;
  int32_t Count;
  TGLPassUse Pass;
};

// Light i's switch is GL_LIGHT0 + i, clip plane i's GL_CLIP_PLANE0 + i.
constexpr TSwitch kLightSwitch[] = {RV_SWITCH(GL_LIGHT0, puPass)};
constexpr TParam kLightParams[] = {{0, GL_AMBIENT, 4, puPass},
                                   {0, GL_DIFFUSE, 4, puPass},
                                   {0, GL_SPECULAR, 4, puPass},
                                   // Eye coordinates: written under an identity model-view, they stay as read.
                                   {0, GL_POSITION, 4, puPass},
                                   {0, GL_SPOT_DIRECTION, 3, puPass},
                                   {0, GL_SPOT_EXPONENT, 1, puPass},
                                   {0, GL_SPOT_CUTOFF, 1, puPass},
                                   {0, GL_CONSTANT_ATTENUATION, 1, puPass},
                                   {0, GL_LINEAR_ATTENUATION, 1, puPass},
                                   {0, GL_QUADRATIC_ATTENUATION, 1, puPass}};
constexpr TSwitch kPlaneSwitch[] = {RV_SWITCH(GL_CLIP_PLANE0, puPass)};
constexpr TParam kPlaneEquation[] = {{0, GL_CLIP_PLANE0, 4, puPass}};  // in eye coordinates, as light positions
// Colour indexes act in colour-index mode only, which no context here has.
constexpr TParam kMaterialParams[] = {{0, GL_AMBIENT, 4, puSelection},   {0, GL_DIFFUSE, 4, puSelection},
                                      {0, GL_SPECULAR, 4, puSelection},  {0, GL_EMISSION, 4, puSelection},
                                      {0, GL_SHININESS, 1, puSelection}, {0, GL_COLOR_INDEXES, 3, puUnread}};

// Switches of each texture unit. A pass carries 2D texturing on its units and refuses every other target
// and coordinate generation.
constexpr TSwitch kUnitCaps[] = {RV_SWITCH(GL_TEXTURE_1D, puDefault),        RV_SWITCH(GL_TEXTURE_2D, puSelection),
                                 RV_SWITCH(GL_TEXTURE_3D, puDefault),        RV_SWITCH(GL_TEXTURE_CUBE_MAP, puDefault),
                                 RV_SWITCH(GL_TEXTURE_RECTANGLE, puDefault), RV_SWITCH(GL_TEXTURE_GEN_S, puDefault),
                                 RV_SWITCH(GL_TEXTURE_GEN_T, puDefault),     RV_SWITCH(GL_TEXTURE_GEN_R, puDefault),
                                 RV_SWITCH(GL_TEXTURE_GEN_Q, puDefault)};
// The bindings of each unit by target; a target's binding is read only under its switch.
struct TBinding {
  GLenum Target, Binding;
  TGLPassUse Pass;
};
constexpr TBinding kUnitBindings[] = {{GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D, puUnread},
                                      {GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D, puSelection},
                                      {GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D, puUnread},
                                      {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP, puUnread},
                                      {GL_TEXTURE_RECTANGLE, GL_TEXTURE_BINDING_RECTANGLE, puUnread}};
// The combiner's settings act only under GL_COMBINE, which a pass refuses (model/OpglModelSplitState.cpp);
// sprite coordinates only on points.
constexpr TParam kUnitEnvParams[] = {{GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, 1, puPass},
                                     {GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, 4, puPass},
                                     {GL_TEXTURE_ENV, GL_COMBINE_RGB, 1, puUnread},
                                     {GL_TEXTURE_ENV, GL_COMBINE_ALPHA, 1, puUnread},
                                     {GL_TEXTURE_ENV, GL_SRC0_RGB, 1, puUnread},
                                     {GL_TEXTURE_ENV, GL_SRC1_RGB, 1, puUnread},
                                     {GL_TEXTURE_ENV, GL_SRC2_RGB, 1, puUnread},
                                     {GL_TEXTURE_ENV, GL_SRC0_ALPHA, 1, puUnread},
                                     {GL_TEXTURE_ENV, GL_SRC1_ALPHA, 1, puUnread},
                                     {GL_TEXTURE_ENV, GL_SRC2_ALPHA, 1, puUnread},
                                     {GL_TEXTURE_ENV, GL_OPERAND0_RGB, 1, puUnread},
                                     {GL_TEXTURE_ENV, GL_OPERAND1_RGB, 1, puUnread},
                                     {GL_TEXTURE_ENV, GL_OPERAND2_RGB, 1, puUnread},
                                     {GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, 1, puUnread},
                                     {GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, 1, puUnread},
                                     {GL_TEXTURE_ENV, GL_OPERAND2_ALPHA, 1, puUnread},
                                     {GL_TEXTURE_ENV, GL_RGB_SCALE, 1, puUnread},
                                     {GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1, puUnread},
                                     {GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 1, puPass},
                                     {GL_POINT_SPRITE, GL_COORD_REPLACE, 1, puUnread}};
// Eye planes come back in eye coordinates, as light positions do; all act only under generation's
// switches.
constexpr TParam kUnitGenParams[] = {
    {GL_S, GL_TEXTURE_GEN_MODE, 1, puUnread}, {GL_S, GL_OBJECT_PLANE, 4, puUnread}, {GL_S, GL_EYE_PLANE, 4, puUnread},
    {GL_T, GL_TEXTURE_GEN_MODE, 1, puUnread}, {GL_T, GL_OBJECT_PLANE, 4, puUnread}, {GL_T, GL_EYE_PLANE, 4, puUnread},
    {GL_R, GL_TEXTURE_GEN_MODE, 1, puUnread}, {GL_R, GL_OBJECT_PLANE, 4, puUnread}, {GL_R, GL_EYE_PLANE, 4, puUnread},
    {GL_Q, GL_TEXTURE_GEN_MODE, 1, puUnread}, {GL_Q, GL_OBJECT_PLANE, 4, puUnread}, {GL_Q, GL_EYE_PLANE, 4, puUnread}};
// A unit's matrix and current coordinates, read with glGetFloatv.
constexpr TParam kUnitValues[] = {{0, GL_TEXTURE_MATRIX, 16, puPass}, {0, GL_CURRENT_TEXTURE_COORDS, 4, puPass}};

// A value of the context read in up to four queries, written by one call. Each query is read as GL keeps
// it: an integer (enums, counts, masks, switches), a float or a double, so that it comes back exact and by
// GL's cheapest way for each (a pass reads them on every frame).
enum TRead : uint8_t { rdInt, rdFloat, rdDouble };
struct TPart {
  GLenum Name;
  int32_t Count;
  TRead Read;
  const char* Text;
};
#define RV_INT(x, n) \
  TPart { x, n, rdInt, #x }
#define RV_FLOAT(x, n) \
  TPart { x, n, rdFloat, #x }
#define RV_DOUBLE(x, n) \
  TPart { x, n, rdDouble, #x }
using TSetter = void (*)(GLenum aFirst, const GLdouble* aValues);
struct TValue {
  TSetter Set;
  TPart Parts[4];
  TGLPassUse Pass;
  bool Late = false;  // written through an entry point of egContextState
};

GLenum E(GLdouble aValue) { return static_cast<GLenum>(aValue); }
GLint I(GLdouble aValue) { return static_cast<GLint>(aValue); }
// Masks come back as 0..2^32-1, or as -1 from drivers that keep them signed.
GLuint U(GLdouble aValue) { return static_cast<GLuint>(static_cast<int64_t>(aValue)); }
GLboolean B(GLdouble aValue) { return aValue != 0 ? GL_TRUE : GL_FALSE; }
// aCount (up to 16) values into aOut, by a loop of fixed length for the counts rows have: a pass converts
// a few hundred on every frame.
template <class TTo, class TFrom>
[[gnu::always_inline]] inline void Convert(TTo* aOut, const TFrom* aIn, int32_t aCount) {
  const auto copy = [&](auto aFixed) {
    for (int32_t i = 0; i < decltype(aFixed)::value; ++i) aOut[i] = static_cast<TTo>(aIn[i]);
  };
  switch (aCount) {
    case 1: copy(std::integral_constant<int32_t, 1>{}); break;
    case 3: copy(std::integral_constant<int32_t, 3>{}); break;
    case 4: copy(std::integral_constant<int32_t, 4>{}); break;
    case 16: copy(std::integral_constant<int32_t, 16>{}); break;
    default:
      for (int32_t i = 0; i < aCount && i < 16; ++i) aOut[i] = static_cast<TTo>(aIn[i]);
  }
}
std::array<GLfloat, 16> Floats(const GLdouble* aValues, int32_t aCount) {
  std::array<GLfloat, 16> f;
  Convert(f.data(), aValues, aCount);
  return f;
}
const TGLEntryPoints& Gl() { return GLEntryPoints(); }

void SetHint(GLenum aName, const GLdouble* v) { glHint(aName, E(v[0])); }
void SetPixelStore(GLenum aName, const GLdouble* v) { glPixelStorei(aName, I(v[0])); }
void SetPixelTransfer(GLenum aName, const GLdouble* v) { glPixelTransferf(aName, static_cast<GLfloat>(v[0])); }
void SetFog(GLenum aName, const GLdouble* v) { glFogfv(aName, Floats(v, 4).data()); }
void SetLightModel(GLenum aName, const GLdouble* v) { glLightModelfv(aName, Floats(v, 4).data()); }
void SetPointParameter(GLenum aName, const GLdouble* v) { Gl().PointParameterfv(aName, Floats(v, 3).data()); }

// Current values come before the switches in Apply: colour material is off while they are written. For a
// pass: hints that act on texture uploads and programs, pixel stores and transfers, fog, points and lines,
// evaluators, clears, buffers and lists it does not read; stencil, blending, logic and sample coverage act
// under puDefault switches; the colour is a material selection's.
constexpr TValue kValues[] = {
    {SetHint, {RV_INT(GL_PERSPECTIVE_CORRECTION_HINT, 1)}, puPass},
    {SetHint, {RV_INT(GL_POINT_SMOOTH_HINT, 1)}, puPass},
    {SetHint, {RV_INT(GL_LINE_SMOOTH_HINT, 1)}, puPass},
    {SetHint, {RV_INT(GL_POLYGON_SMOOTH_HINT, 1)}, puPass},
    {SetHint, {RV_INT(GL_FOG_HINT, 1)}, puPass},
    {SetHint, {RV_INT(GL_GENERATE_MIPMAP_HINT, 1)}, puUnread},
    {SetHint, {RV_INT(GL_TEXTURE_COMPRESSION_HINT, 1)}, puUnread},
    {SetHint, {RV_INT(GL_FRAGMENT_SHADER_DERIVATIVE_HINT, 1)}, puUnread},
    {SetPixelStore, {RV_INT(GL_UNPACK_SWAP_BYTES, 1)}, puUnread},
    {SetPixelStore, {RV_INT(GL_UNPACK_LSB_FIRST, 1)}, puUnread},
    {SetPixelStore, {RV_INT(GL_UNPACK_ROW_LENGTH, 1)}, puUnread},
    {SetPixelStore, {RV_INT(GL_UNPACK_IMAGE_HEIGHT, 1)}, puUnread},
    {SetPixelStore, {RV_INT(GL_UNPACK_SKIP_ROWS, 1)}, puUnread},
    {SetPixelStore, {RV_INT(GL_UNPACK_SKIP_PIXELS, 1)}, puUnread},
    {SetPixelStore, {RV_INT(GL_UNPACK_SKIP_IMAGES, 1)}, puUnread},
    {SetPixelStore, {RV_INT(GL_UNPACK_ALIGNMENT, 1)}, puUnread},
    {SetPixelStore, {RV_INT(GL_PACK_SWAP_BYTES, 1)}, puUnread},
    {SetPixelStore, {RV_INT(GL_PACK_LSB_FIRST, 1)}, puUnread},
    {SetPixelStore, {RV_INT(GL_PACK_ROW_LENGTH, 1)}, puUnread},
    {SetPixelStore, {RV_INT(GL_PACK_IMAGE_HEIGHT, 1)}, puUnread},
    {SetPixelStore, {RV_INT(GL_PACK_SKIP_ROWS, 1)}, puUnread},
    {SetPixelStore, {RV_INT(GL_PACK_SKIP_PIXELS, 1)}, puUnread},
    {SetPixelStore, {RV_INT(GL_PACK_SKIP_IMAGES, 1)}, puUnread},
    {SetPixelStore, {RV_INT(GL_PACK_ALIGNMENT, 1)}, puUnread},
    {SetPixelTransfer, {RV_INT(GL_MAP_COLOR, 1)}, puUnread},
    {SetPixelTransfer, {RV_INT(GL_MAP_STENCIL, 1)}, puUnread},
    {SetPixelTransfer, {RV_INT(GL_INDEX_SHIFT, 1)}, puUnread},
    {SetPixelTransfer, {RV_INT(GL_INDEX_OFFSET, 1)}, puUnread},
    {SetPixelTransfer, {RV_FLOAT(GL_RED_SCALE, 1)}, puUnread},
    {SetPixelTransfer, {RV_FLOAT(GL_RED_BIAS, 1)}, puUnread},
    {SetPixelTransfer, {RV_FLOAT(GL_GREEN_SCALE, 1)}, puUnread},
    {SetPixelTransfer, {RV_FLOAT(GL_GREEN_BIAS, 1)}, puUnread},
    {SetPixelTransfer, {RV_FLOAT(GL_BLUE_SCALE, 1)}, puUnread},
    {SetPixelTransfer, {RV_FLOAT(GL_BLUE_BIAS, 1)}, puUnread},
    {SetPixelTransfer, {RV_FLOAT(GL_ALPHA_SCALE, 1)}, puUnread},
    {SetPixelTransfer, {RV_FLOAT(GL_ALPHA_BIAS, 1)}, puUnread},
    {SetPixelTransfer, {RV_FLOAT(GL_DEPTH_SCALE, 1)}, puUnread},
    {SetPixelTransfer, {RV_FLOAT(GL_DEPTH_BIAS, 1)}, puUnread},
    {[](GLenum, const GLdouble* v) { glPixelZoom(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1])); },
     {RV_FLOAT(GL_ZOOM_X, 1), RV_FLOAT(GL_ZOOM_Y, 1)},
     puUnread},
    {SetFog, {RV_INT(GL_FOG_MODE, 1)}, puUnread},
    {SetFog, {RV_FLOAT(GL_FOG_DENSITY, 1)}, puUnread},
    {SetFog, {RV_FLOAT(GL_FOG_START, 1)}, puUnread},
    {SetFog, {RV_FLOAT(GL_FOG_END, 1)}, puUnread},
    {SetFog, {RV_FLOAT(GL_FOG_INDEX, 1)}, puUnread},
    {SetFog, {RV_FLOAT(GL_FOG_COLOR, 4)}, puUnread},
    {SetFog, {RV_INT(GL_FOG_COORD_SRC, 1)}, puUnread},
    {SetLightModel, {RV_FLOAT(GL_LIGHT_MODEL_AMBIENT, 4)}, puPass},
    {SetLightModel, {RV_INT(GL_LIGHT_MODEL_LOCAL_VIEWER, 1)}, puPass},
    {SetLightModel, {RV_INT(GL_LIGHT_MODEL_TWO_SIDE, 1)}, puPass},
    {SetLightModel, {RV_INT(GL_LIGHT_MODEL_COLOR_CONTROL, 1)}, puPass},
    {[](GLenum, const GLdouble* v) { glColorMaterial(E(v[0]), E(v[1])); },
     {RV_INT(GL_COLOR_MATERIAL_FACE, 1), RV_INT(GL_COLOR_MATERIAL_PARAMETER, 1)},
     puPass},
    {[](GLenum, const GLdouble* v) { glShadeModel(E(v[0])); }, {RV_INT(GL_SHADE_MODEL, 1)}, puPass},
    {[](GLenum, const GLdouble* v) { Gl().ProvokingVertex(E(v[0])); }, {RV_INT(GL_PROVOKING_VERTEX, 1)}, puPass, true},
    {SetPointParameter, {RV_FLOAT(GL_POINT_SIZE_MIN, 1)}, puUnread, true},
    {SetPointParameter, {RV_FLOAT(GL_POINT_SIZE_MAX, 1)}, puUnread, true},
    {SetPointParameter, {RV_FLOAT(GL_POINT_FADE_THRESHOLD_SIZE, 1)}, puUnread, true},
    {SetPointParameter, {RV_FLOAT(GL_POINT_DISTANCE_ATTENUATION, 3)}, puUnread, true},
    {SetPointParameter, {RV_INT(GL_POINT_SPRITE_COORD_ORIGIN, 1)}, puUnread, true},
    {[](GLenum, const GLdouble* v) { glPointSize(static_cast<GLfloat>(v[0])); },
     {RV_FLOAT(GL_POINT_SIZE, 1)},
     puUnread},
    {[](GLenum, const GLdouble* v) { glLineWidth(static_cast<GLfloat>(v[0])); },
     {RV_FLOAT(GL_LINE_WIDTH, 1)},
     puUnread},
    {[](GLenum, const GLdouble* v) { glLineStipple(I(v[0]), static_cast<GLushort>(v[1])); },
     {RV_INT(GL_LINE_STIPPLE_REPEAT, 1), RV_INT(GL_LINE_STIPPLE_PATTERN, 1)},
     puUnread},
    // A pass draws filled polygons only.
    {[](GLenum, const GLdouble* v) {
       glPolygonMode(GL_FRONT, E(v[0]));
       glPolygonMode(GL_BACK, E(v[1]));
     },
     {RV_INT(GL_POLYGON_MODE, 2)},
     puDefault},
    {[](GLenum, const GLdouble* v) { glPolygonOffset(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1])); },
     {RV_FLOAT(GL_POLYGON_OFFSET_FACTOR, 1), RV_FLOAT(GL_POLYGON_OFFSET_UNITS, 1)},
     puPass},
    {[](GLenum, const GLdouble* v) { glCullFace(E(v[0])); }, {RV_INT(GL_CULL_FACE_MODE, 1)}, puPass},
    {[](GLenum, const GLdouble* v) { glFrontFace(E(v[0])); }, {RV_INT(GL_FRONT_FACE, 1)}, puPass},
    {[](GLenum, const GLdouble* v) { Gl().SampleCoverage(static_cast<GLfloat>(v[0]), B(v[1])); },
     {RV_FLOAT(GL_SAMPLE_COVERAGE_VALUE, 1), RV_INT(GL_SAMPLE_COVERAGE_INVERT, 1)},
     puUnread,
     true},
    {[](GLenum, const GLdouble* v) { glScissor(I(v[0]), I(v[1]), I(v[2]), I(v[3])); },
     {RV_INT(GL_SCISSOR_BOX, 4)},
     puPass},
    {[](GLenum, const GLdouble* v) { glViewport(I(v[0]), I(v[1]), I(v[2]), I(v[3])); },
     {RV_INT(GL_VIEWPORT, 4)},
     puPass},
    {[](GLenum, const GLdouble* v) { glDepthRange(v[0], v[1]); }, {RV_DOUBLE(GL_DEPTH_RANGE, 2)}, puPass},
    {[](GLenum, const GLdouble* v) { glAlphaFunc(E(v[0]), static_cast<GLfloat>(v[1])); },
     {RV_INT(GL_ALPHA_TEST_FUNC, 1), RV_FLOAT(GL_ALPHA_TEST_REF, 1)},
     puPass},
    {[](GLenum, const GLdouble* v) { Gl().StencilFuncSeparate(GL_FRONT, E(v[0]), I(v[1]), U(v[2])); },
     {RV_INT(GL_STENCIL_FUNC, 1), RV_INT(GL_STENCIL_REF, 1), RV_INT(GL_STENCIL_VALUE_MASK, 1)},
     puUnread,
     true},
    {[](GLenum, const GLdouble* v) { Gl().StencilFuncSeparate(GL_BACK, E(v[0]), I(v[1]), U(v[2])); },
     {RV_INT(GL_STENCIL_BACK_FUNC, 1), RV_INT(GL_STENCIL_BACK_REF, 1), RV_INT(GL_STENCIL_BACK_VALUE_MASK, 1)},
     puUnread,
     true},
    {[](GLenum, const GLdouble* v) { Gl().StencilOpSeparate(GL_FRONT, E(v[0]), E(v[1]), E(v[2])); },
     {RV_INT(GL_STENCIL_FAIL, 1), RV_INT(GL_STENCIL_PASS_DEPTH_FAIL, 1), RV_INT(GL_STENCIL_PASS_DEPTH_PASS, 1)},
     puUnread,
     true},
    {[](GLenum, const GLdouble* v) { Gl().StencilOpSeparate(GL_BACK, E(v[0]), E(v[1]), E(v[2])); },
     {RV_INT(GL_STENCIL_BACK_FAIL, 1), RV_INT(GL_STENCIL_BACK_PASS_DEPTH_FAIL, 1),
      RV_INT(GL_STENCIL_BACK_PASS_DEPTH_PASS, 1)},
     puUnread,
     true},
    {[](GLenum, const GLdouble* v) { Gl().StencilMaskSeparate(GL_FRONT, U(v[0])); },
     {RV_INT(GL_STENCIL_WRITEMASK, 1)},
     puUnread,
     true},
    {[](GLenum, const GLdouble* v) { Gl().StencilMaskSeparate(GL_BACK, U(v[0])); },
     {RV_INT(GL_STENCIL_BACK_WRITEMASK, 1)},
     puUnread,
     true},
    {[](GLenum, const GLdouble* v) { glDepthFunc(E(v[0])); }, {RV_INT(GL_DEPTH_FUNC, 1)}, puPass},
    // A pass writes depths: the merge keeps the nearest share by them.
    {[](GLenum, const GLdouble* v) { glDepthMask(B(v[0])); }, {RV_INT(GL_DEPTH_WRITEMASK, 1)}, puDefault},
    {[](GLenum, const GLdouble* v) { Gl().BlendFuncSeparate(E(v[0]), E(v[1]), E(v[2]), E(v[3])); },
     {RV_INT(GL_BLEND_SRC_RGB, 1), RV_INT(GL_BLEND_DST_RGB, 1), RV_INT(GL_BLEND_SRC_ALPHA, 1),
      RV_INT(GL_BLEND_DST_ALPHA, 1)},
     puUnread,
     true},
    {[](GLenum, const GLdouble* v) { Gl().BlendEquationSeparate(E(v[0]), E(v[1])); },
     {RV_INT(GL_BLEND_EQUATION_RGB, 1), RV_INT(GL_BLEND_EQUATION_ALPHA, 1)},
     puUnread,
     true},
    {[](GLenum, const GLdouble* v) {
       Gl().BlendColor(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]), static_cast<GLfloat>(v[2]),
                       static_cast<GLfloat>(v[3]));
     },
     {RV_FLOAT(GL_BLEND_COLOR, 4)},
     puUnread,
     true},
    {[](GLenum, const GLdouble* v) { glLogicOp(E(v[0])); }, {RV_INT(GL_LOGIC_OP_MODE, 1)}, puUnread},
    {[](GLenum, const GLdouble* v) { glColorMask(B(v[0]), B(v[1]), B(v[2]), B(v[3])); },
     {RV_INT(GL_COLOR_WRITEMASK, 4)},
     puPass},
    {[](GLenum, const GLdouble* v) { glIndexMask(U(v[0])); }, {RV_INT(GL_INDEX_WRITEMASK, 1)}, puUnread},
    {[](GLenum, const GLdouble* v) {
       glClearColor(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]), static_cast<GLfloat>(v[2]),
                    static_cast<GLfloat>(v[3]));
     },
     {RV_FLOAT(GL_COLOR_CLEAR_VALUE, 4)},
     puUnread},
    {[](GLenum, const GLdouble* v) { glClearIndex(static_cast<GLfloat>(v[0])); },
     {RV_FLOAT(GL_INDEX_CLEAR_VALUE, 1)},
     puUnread},
    {[](GLenum, const GLdouble* v) { glClearDepth(v[0]); }, {RV_DOUBLE(GL_DEPTH_CLEAR_VALUE, 1)}, puUnread},
    {[](GLenum, const GLdouble* v) { glClearStencil(I(v[0])); }, {RV_INT(GL_STENCIL_CLEAR_VALUE, 1)}, puUnread},
    {[](GLenum, const GLdouble* v) {
       glClearAccum(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]), static_cast<GLfloat>(v[2]),
                    static_cast<GLfloat>(v[3]));
     },
     {RV_FLOAT(GL_ACCUM_CLEAR_VALUE, 4)},
     puUnread},
    {[](GLenum, const GLdouble* v) { glDrawBuffer(E(v[0])); }, {RV_INT(GL_DRAW_BUFFER, 1)}, puUnread},
    {[](GLenum, const GLdouble* v) { glReadBuffer(E(v[0])); }, {RV_INT(GL_READ_BUFFER, 1)}, puUnread},
    {[](GLenum, const GLdouble* v) { glListBase(U(v[0])); }, {RV_INT(GL_LIST_BASE, 1)}, puUnread},
    {[](GLenum, const GLdouble* v) { glMapGrid1d(I(v[0]), v[1], v[2]); },
     {RV_INT(GL_MAP1_GRID_SEGMENTS, 1), RV_DOUBLE(GL_MAP1_GRID_DOMAIN, 2)},
     puUnread},
    {[](GLenum, const GLdouble* v) { glMapGrid2d(I(v[0]), v[2], v[3], I(v[1]), v[4], v[5]); },
     {RV_INT(GL_MAP2_GRID_SEGMENTS, 2), RV_DOUBLE(GL_MAP2_GRID_DOMAIN, 4)},
     puUnread},
    {[](GLenum, const GLdouble* v) { glColor4fv(Floats(v, 4).data()); }, {RV_FLOAT(GL_CURRENT_COLOR, 4)}, puSelection},
    {[](GLenum, const GLdouble* v) { Gl().SecondaryColor3fv(Floats(v, 3).data()); },
     {RV_FLOAT(GL_CURRENT_SECONDARY_COLOR, 4)},
     puPass,
     true},
    {[](GLenum, const GLdouble* v) { glIndexd(v[0]); }, {RV_FLOAT(GL_CURRENT_INDEX, 1)}, puUnread},
    {[](GLenum, const GLdouble* v) { glNormal3fv(Floats(v, 3).data()); }, {RV_FLOAT(GL_CURRENT_NORMAL, 3)}, puPass},
    {[](GLenum, const GLdouble* v) { Gl().FogCoordf(static_cast<GLfloat>(v[0])); },
     {RV_FLOAT(GL_CURRENT_FOG_COORD, 1)},
     puUnread,
     true},
    // Edges show only in polygons drawn as lines or points.
    {[](GLenum, const GLdouble* v) { glEdgeFlag(B(v[0])); }, {RV_INT(GL_EDGE_FLAG, 1)}, puUnread},
};

// The matrices, written last; a pass sets its own matrix mode.
constexpr TValue kMatrices[] = {
    {[](GLenum, const GLdouble* v) {
       glMatrixMode(GL_PROJECTION);
       glLoadMatrixd(v);
     },
     {RV_FLOAT(GL_PROJECTION_MATRIX, 16)},
     puPass},
    {[](GLenum, const GLdouble* v) {
       glMatrixMode(GL_MODELVIEW);
       glLoadMatrixd(v);
     },
     {RV_FLOAT(GL_MODELVIEW_MATRIX, 16)},
     puPass},
    {[](GLenum, const GLdouble* v) { glMatrixMode(E(v[0])); }, {RV_INT(GL_MATRIX_MODE, 1)}, puUnread}};

// Client arrays: a pass draws from the vertex, normal and units' coordinate arrays, in buffers, and
// refuses the others; the renewal carries none (their pointers may name memory a release has freed).
struct TArray {
  GLenum Cap;
  GLenum Size, Type, Stride, Buffer, Pointer;  // Size 0: three components (normals)
  TGLPassUse Pass;
  const char* Name;
};
#define RV_ARRAY(x, size, type, stride, buffer, pointer, use) \
  TArray { x, size, type, stride, buffer, pointer, use, #x }
constexpr TArray kArrays[] = {
    RV_ARRAY(GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE,
             GL_VERTEX_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_POINTER, puPass),
    RV_ARRAY(GL_NORMAL_ARRAY, 0, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE, GL_NORMAL_ARRAY_BUFFER_BINDING,
             GL_NORMAL_ARRAY_POINTER, puPass),
    RV_ARRAY(GL_COLOR_ARRAY, 0, 0, 0, 0, 0, puDefault),
    RV_ARRAY(GL_SECONDARY_COLOR_ARRAY, 0, 0, 0, 0, 0, puDefault),
    RV_ARRAY(GL_FOG_COORD_ARRAY, 0, 0, 0, 0, 0, puDefault),
    RV_ARRAY(GL_EDGE_FLAG_ARRAY, 0, 0, 0, 0, 0, puDefault),
    RV_ARRAY(GL_INDEX_ARRAY, 0, 0, 0, 0, 0, puDefault)};
constexpr TArray kUnitArrays[] = {RV_ARRAY(
    GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE,
    GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING, GL_TEXTURE_COORD_ARRAY_POINTER, puPass)};
constexpr TValue kArrayBindings[] = {
    {[](GLenum, const GLdouble* v) { Gl().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, U(v[0])); },
     {RV_INT(GL_ELEMENT_ARRAY_BUFFER_BINDING, 1)},
     puPass}};
// A carried array: on, size, type, stride, buffer, pointer (as a number: an offset into its buffer).
constexpr int32_t kArrayWidth = 6;

// Evaluator maps with their components a control point, and the pixel maps: the renewal's alone.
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

// ---- The rows each use takes, worked out when compiling ----

constexpr int32_t Width(const TSwitch&) { return 1; }
constexpr int32_t Width(const TParam& aRow) { return aRow.Count; }
constexpr int32_t Width(const TBinding&) { return 1; }
constexpr int32_t Width(const TArray&) { return kArrayWidth; }
constexpr int32_t Width(const TValue& aRow) {
  int32_t n = 0;
  for (const TPart& p : aRow.Parts) n += p.Count;
  return n;
}

// The steps of a walk are inlined into it, row by row: a pass walks on every frame, and its rows are few
// calls each.
#define RV_STEP [[gnu::always_inline]] inline
#define RV_ROW __attribute__((always_inline))

// The indices of the rows of a list that a pass takes as aUse, and of all of them.
template <const auto& Rows, TGLPassUse Use>
constexpr auto kRowsFor = [] {
  constexpr size_t n = [] {
    size_t count = 0;
    for (const auto& r : Rows) count += r.Pass == Use ? 1 : 0;
    return count;
  }();
  std::array<uint8_t, n> out{};
  size_t at = 0;
  for (size_t i = 0; i < std::size(Rows); ++i)
    if (Rows[i].Pass == Use) out[at++] = static_cast<uint8_t>(i);
  return out;
}();
template <const auto& Rows>
constexpr auto kAllRows = [] {
  static_assert(std::size(Rows) <= 256);
  std::array<uint8_t, std::size(Rows)> out{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i);
  return out;
}();

template <const auto& Rows>
constexpr auto kWidths = [] {
  std::array<int32_t, std::size(Rows)> out{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = Width(Rows[i]);
  return out;
}();

// aStep for each row of Indices, the row's index a constant: the walk of a pass is straight code, as if
// written out row by row.
template <const auto& Indices, class TStep>
RV_STEP void Expand(TStep& aStep) {
  [&]<size_t... I>(std::index_sequence<I...>) RV_ROW { (aStep(std::integral_constant<size_t, Indices[I]>{}), ...); }
  (std::make_index_sequence<Indices.size()>{});
}

template <const auto& Rows, TGLPassUse Use>
constexpr size_t kWidthFor = [] {
  size_t n = 0;
  for (uint8_t i : kRowsFor<Rows, Use>) n += static_cast<size_t>(Width(Rows[i]));
  return n;
}();

// The kinds of rows, each a block of a pass's storage.
enum TKind : uint8_t { kdLight, kdPlane, kdMaterial, kdUnit, kdArray, kdValue, kdSwitch, kdMatrix, kdBulk, kdCount };

// How many numbers each kind of a pass's rows of aUse takes, for the lights, planes and units a pass carries.
template <TGLPassUse Use>
constexpr std::array<size_t, kdCount> kKindWidths = [] {
  constexpr size_t lights = kGLPassLights, planes = kGLPassClipPlanes, units = kGLPassUnits;
  std::array<size_t, kdCount> w{};
  w[kdLight] = lights * (kWidthFor<kLightSwitch, Use> + kWidthFor<kLightParams, Use>);
  w[kdPlane] = planes * (kWidthFor<kPlaneSwitch, Use> + kWidthFor<kPlaneEquation, Use>);
  w[kdMaterial] = 2 * kWidthFor<kMaterialParams, Use>;
  w[kdUnit] = units * (kWidthFor<kUnitCaps, Use> + kWidthFor<kUnitBindings, Use> + kWidthFor<kUnitEnvParams, Use> +
                       kWidthFor<kUnitGenParams, Use> + kWidthFor<kUnitValues, Use>);
  w[kdArray] = kWidthFor<kArrays, Use> + units * kWidthFor<kUnitArrays, Use> + kWidthFor<kArrayBindings, Use>;
  w[kdValue] = kWidthFor<kValues, Use>;
  w[kdSwitch] = kWidthFor<kCaps, Use>;
  w[kdMatrix] = kWidthFor<kMatrices, Use>;
  return w;
}();
template <TGLPassUse Use>
constexpr std::array<size_t, kdCount + 1> kKindStarts = [] {
  std::array<size_t, kdCount + 1> starts{};
  for (size_t k = 0; k < kdCount; ++k) starts[k + 1] = starts[k] + kKindWidths<Use>[k];
  return starts;
}();
static_assert(kKindStarts<puPass>[kdCount] == kGLPassRoom, "kGLPassRoom is not what the pass rows take");
static_assert(kKindStarts<puSelection>[kdCount] == kGLSelectionRoom,
              "kGLSelectionRoom is not what the selection rows take");

// ---- Carrying a row ----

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

// Reads up to 16 floats through aGet into aCount doubles.
template <class TGet>
RV_STEP void ReadFloats(GLdouble* aOut, int32_t aCount, TGet aGet) {
  GLfloat f[16];
  aGet(f);
  Convert(aOut, f, aCount);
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

// A walker gives the walk, for each kind, how many objects (lights, units...) it walks and which rows of
// each list it takes, and for each row where its values go: Next gives the row's storage, Open (once a row)
// whether to read or write it, Close records what a read took. Name and Unit say which row it is, for the
// defaults' check. A walker's kReads says whether the walk reads the current context or writes it.
template <class TIO>
using TValues = std::conditional_t<TIO::kReads, GLdouble*, const GLdouble*>;

// One row: aRead fills its aCount values from the current context, aWrite writes them to it.
template <class TIO, class TRead, class TWrite>
RV_STEP void Carry(TIO& io, TKind aKind, int32_t aCount, bool aCallable, TRead aRead, TWrite aWrite) {
  const TValues<TIO> v = io.Next(aKind, static_cast<size_t>(aCount));
  const bool open = io.Open() && aCallable;
  if constexpr (TIO::kReads) {
    if (open) aRead(v);
    io.Close(open);
  } else {
    if (open) aWrite(v);
  }
}

template <class TIO>
RV_STEP bool CarrySwitch(TIO& io, TKind aKind, GLenum aCap, const char* aName) {
  io.Name(aName);
  io.Switch(aCap);
  bool on = false;
  Carry(
      io, aKind, 1, true,
      [&](GLdouble* v) {
        on = glIsEnabled(aCap) == GL_TRUE;
        v[0] = on ? 1 : 0;
      },
      [&](const GLdouble* v) {
        on = v[0] != 0;
        SetCap(aCap, on);
      });
  return on;
}

// A value row's queries, read as GL keeps each; most rows are one integer.
RV_STEP void ReadValue(const TValue& aRow, GLdouble* v) {
  if (aRow.Parts[0].Read == rdInt && aRow.Parts[0].Count == 1 && aRow.Parts[1].Count == 0) {
    GLint read = 0;
    glGetIntegerv(aRow.Parts[0].Name, &read);
    v[0] = read;
    return;
  }
  for (const TPart& part : aRow.Parts) {
    if (part.Count == 0) break;
    if (part.Read == rdInt) {
      GLint read[16];
      glGetIntegerv(part.Name, read);
      Convert(v, read, part.Count);
    } else if (part.Read == rdFloat) {
      ReadFloats(v, part.Count, [&](GLfloat* f) { glGetFloatv(part.Name, f); });
    } else {
      glGetDoublev(part.Name, v);
    }
    v += part.Count;
  }
}

template <class TIO>
RV_STEP void CarryValue(TIO& io, TKind aKind, const TValue& aRow, int32_t aWidth, bool aLate) {
  io.Name(aRow.Parts[0].Text);
  io.Query(aRow);
  Carry(
      io, aKind, aWidth, !aRow.Late || aLate, [&](GLdouble* v) { ReadValue(aRow, v); },
      [&](const GLdouble* v) { aRow.Set(aRow.Parts[0].Name, v); });
}

// A client array: its switch, and where it points when the walker carries arrays.
template <class TIO>
RV_STEP void CarryArray(TIO& io, const TArray& aRow) {
  io.Name(aRow.Name);
  io.ClientSwitch(aRow.Cap);
  if constexpr (!TIO::kArrays) {
    Carry(
        io, kdArray, 1, true, [&](GLdouble* v) { v[0] = glIsEnabled(aRow.Cap) == GL_TRUE ? 1 : 0; },
        [](const GLdouble*) {});
  } else {
    Carry(
        io, kdArray, kArrayWidth, true,
        [&](GLdouble* v) {
          v[0] = glIsEnabled(aRow.Cap) == GL_TRUE ? 1 : 0;
          // An array switched off keeps nothing of the last pass's: passes compare by what draws.
          if (v[0] == 0) {
            std::fill(v + 1, v + kArrayWidth, 0.0);
            return;
          }
          v[1] = aRow.Size == 0 ? 3 : Integer(aRow.Size);
          v[2] = Integer(aRow.Type);
          v[3] = Integer(aRow.Stride);
          v[4] = Integer(aRow.Buffer);
          void* pointer = nullptr;
          glGetPointerv(aRow.Pointer, &pointer);
          v[5] = static_cast<GLdouble>(reinterpret_cast<uintptr_t>(pointer));
        },
        [&](const GLdouble* v) {
          if (v[0] == 0) {
            glDisableClientState(aRow.Cap);
            return;
          }
          glEnableClientState(aRow.Cap);
          GLEntryPoints().BindBuffer(GL_ARRAY_BUFFER, U(v[4]));
          const auto* pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(v[5]));
          if (aRow.Cap == GL_VERTEX_ARRAY)
            glVertexPointer(I(v[1]), E(v[2]), I(v[3]), pointer);
          else if (aRow.Cap == GL_NORMAL_ARRAY)
            glNormalPointer(E(v[2]), I(v[3]), pointer);
          else
            glTexCoordPointer(I(v[1]), E(v[2]), I(v[3]), pointer);
        });
  }
}

// ---- The walk ----
// A step walks the rows of one kind in the order of their block of a pass's storage, each row through
// Carry, which neither reads nor writes a row the driver lacks (its entry point missing, or GL refused it
// when the renewal read it). Reading, a step changes nothing but the active or client-active unit, which
// EndUnits puts back, and the errors the renewal's and the defaults' reads take off row by row.

// The polygon stipple's 128 bytes, packed and unpacked as GL starts. Leaves the client pixel store as it
// found it.
template <class TIO>
void WalkStipple(TIO& io) {
  TDefaultPixelStore store;
  const TValues<TIO> v = io.Next(kdBulk, 128);
  GLubyte stipple[128] = {};
  if constexpr (TIO::kReads) {
    glGetPolygonStipple(stipple);
    for (size_t i = 0; i < 128; ++i) v[i] = stipple[i];
  } else {
    for (size_t i = 0; i < 128; ++i) stipple[i] = static_cast<GLubyte>(v[i]);
    glPolygonStipple(stipple);
  }
}

// Each pixel map's size (a count the walker keeps), then its values.
template <class TIO>
void WalkPixelMaps(TIO& io) {
  for (GLenum map : kPixelMaps) {
    const int32_t n = io.Count(kdBulk, [&] { return Integer(map + kPixelMapSizeOffset); });
    const TValues<TIO> v = io.Next(kdBulk, static_cast<size_t>(n));
    std::vector<GLfloat> values(static_cast<size_t>(n));
    if constexpr (TIO::kReads) {
      glGetPixelMapfv(map, values.data());
      std::copy(values.begin(), values.end(), v);
    } else {
      std::copy(v, v + n, values.begin());
      glPixelMapfv(map, n, values.data());
    }
  }
}

// Each one-dimensional evaluator map: its order (a count the walker keeps), domain and control points.
// Writing, the first texture unit must be active.
template <class TIO>
void WalkMap1s(TIO& io) {
  for (const auto& [mapTarget, components] : kMap1s) {
    const GLenum target = mapTarget;  // clang 14 cannot capture a structured binding
    const int32_t order = io.Count(kdBulk, [&] {
      GLint n = 1;
      glGetMapiv(target, GL_ORDER, &n);
      return n;
    });
    const TValues<TIO> domain = io.Next(kdBulk, 2);
    if constexpr (TIO::kReads) glGetMapdv(target, GL_DOMAIN, domain);
    const std::array<GLdouble, 2> d = {domain[0], domain[1]};
    const TValues<TIO> points = io.Next(kdBulk, static_cast<size_t>(order * components));
    if constexpr (TIO::kReads)
      glGetMapdv(target, GL_COEFF, points);
    else
      glMap1d(target, d[0], d[1], components, order, points);
  }
}

// Each two-dimensional evaluator map: its orders in u and v (counts the walker keeps), domain and control
// points. Writing, the first texture unit must be active.
template <class TIO>
void WalkMap2s(TIO& io) {
  for (const auto& [target, components] : kMap2s) {
    GLint orders[2] = {1, 1};
    if constexpr (TIO::kReads) glGetMapiv(target, GL_ORDER, orders);
    const int32_t u = io.Count(kdBulk, [&] { return orders[0]; });
    const int32_t v = io.Count(kdBulk, [&] { return orders[1]; });
    const TValues<TIO> domain = io.Next(kdBulk, 4);
    if constexpr (TIO::kReads) glGetMapdv(target, GL_DOMAIN, domain);
    const std::array<GLdouble, 4> d = {domain[0], domain[1], domain[2], domain[3]};
    const TValues<TIO> points = io.Next(kdBulk, static_cast<size_t>(u * v * components));
    if constexpr (TIO::kReads)
      glGetMapdv(target, GL_COEFF, points);
    else
      glMap2d(target, d[0], d[1], components * v, u, d[2], d[3], components, v, points);
  }
}

// What the renewal alone carries. Writing, leaves the first texture unit active (BeginUnits keeps the one
// to put back).
template <class TIO>
void WalkBulk(TIO& io, bool aMultitexture) {
  WalkStipple(io);
  // GL takes evaluator maps on the first texture unit only.
  if (!TIO::kReads && aMultitexture) GLEntryPoints().ActiveTexture(GL_TEXTURE0);
  WalkPixelMaps(io);
  WalkMap1s(io);
  WalkMap2s(io);
}

// The entry points do not change once looked up; a pass walks on every frame.
struct TGroups {
  bool Multitexture, Late;
};
const TGroups& Groups() {
  static const TGroups groups{GLEntryPoints().HasMultitexture(), GLEntryPoints().HasGroups(egContextState)};
  return groups;
}

// How many lights and clip planes the walk takes (counts the walker keeps).
struct TEyeObjects {
  int32_t Lights, Planes;
};

// Reads the counts. Writing any light or plane (the renewal: always), leaves the model-view matrix current
// and at the identity: lights, clip planes and eye planes were read in eye coordinates, and an identity
// model-view keeps them as read. The matrices, written last, put back the one read.
template <class TIO>
RV_STEP TEyeObjects BeginEyeSpace(TIO& io) {
  const int32_t lights = io.Count(kdLight, [] { return Integer(GL_MAX_LIGHTS); });
  const int32_t planes = io.Count(kdPlane, [] { return Integer(GL_MAX_CLIP_PLANES); });
  if (!TIO::kReads && (TIO::kWhole || lights > 0 || planes > 0)) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  return {lights, planes};
}

// Light aLight's switch, then its parameters. A walker that takes parameters only under their switch (a
// pass's) passes those of a light that is off, which lights nothing, the helpers' stale ones with it; a
// read leaves zeros for them. Writing needs BeginEyeSpace's identity.
template <class TIO>
RV_STEP void WalkLight(TIO& io, int32_t aLight) {
  const auto light = static_cast<GLenum>(GL_LIGHT0 + aLight);
  bool on = true;
  io.template ForEach<kLightSwitch>(-1, [&](auto r) { on = CarrySwitch(io, kdLight, light, kLightSwitch[r].Name); });
  if constexpr (TIO::kUnderSwitches) {
    if (!on) {
      io.template Skip<kLightParams>(kdLight);
      return;
    }
  }
  io.template ForEach<kLightParams>(-1, [&](auto r) {
    const TParam& p = kLightParams[r];
    Carry(
        io, kdLight, p.Count, true,
        [&](GLdouble* v) { ReadFloats(v, p.Count, [&](GLfloat* f) { glGetLightfv(light, p.Name, f); }); },
        [&](const GLdouble* v) { glLightfv(light, p.Name, Floats(v, p.Count).data()); });
  });
}

// Clip plane aPlane's switch, then its equation, passed as a light's parameters are. Writing needs
// BeginEyeSpace's identity.
template <class TIO>
RV_STEP void WalkClipPlane(TIO& io, int32_t aPlane) {
  const auto plane = static_cast<GLenum>(GL_CLIP_PLANE0 + aPlane);
  bool on = true;
  io.template ForEach<kPlaneSwitch>(-1, [&](auto r) { on = CarrySwitch(io, kdPlane, plane, kPlaneSwitch[r].Name); });
  if constexpr (TIO::kUnderSwitches) {
    if (!on) {
      io.template Skip<kPlaneEquation>(kdPlane);
      return;
    }
  }
  io.template ForEach<kPlaneEquation>(-1, [&](auto) {
    Carry(
        io, kdPlane, 4, true, [&](GLdouble* v) { glGetClipPlane(plane, v); },
        [&](const GLdouble* v) { glClipPlane(plane, v); });
  });
}

// Both faces' material. Colour material would overwrite it from the current colour: the renewal writes it
// with the switch off and leaves it off, for WalkContextRows to switch on again after the current colour,
// which leaves the tracked material as it was. A pass writes its selections' material and then their
// colour, under the pass's switch, as the window selected them.
template <class TIO>
RV_STEP void WalkMaterial(TIO& io) {
  if constexpr (TIO::kWhole && !TIO::kReads) glDisable(GL_COLOR_MATERIAL);
  const int32_t faces = io.Count(kdMaterial, [] { return 2; });
  for (int32_t f = 0; f < faces; ++f) {
    const GLenum face = f == 0 ? GL_FRONT : GL_BACK;
    io.template ForEach<kMaterialParams>(-1, [&](auto r) {
      const TParam& p = kMaterialParams[r];
      Carry(
          io, kdMaterial, p.Count, true,
          [&](GLdouble* v) { ReadFloats(v, p.Count, [&](GLfloat* g) { glGetMaterialfv(face, p.Name, g); }); },
          [&](const GLdouble* v) { glMaterialfv(face, p.Name, Floats(v, p.Count).data()); });
    });
  }
}

// The texture units the walk takes, and the active and client-active units to leave at its end.
struct TUnitWalk {
  int32_t Units, ArrayUnits;   // units walked, and units whose coordinate arrays are walked
  GLint Active, ClientActive;  // GL_TEXTURE0 + i
};

// Reads the counts (counts the walker keeps): the fixed-function units, those with both an environment and
// coordinates, and the active units, which the renewal keeps with its values too and writes back from
// them. Changes nothing.
template <class TIO>
RV_STEP TUnitWalk BeginUnits(TIO& io, bool aMultitexture) {
  const int32_t units = io.Count(kdUnit, [&] {
    return aMultitexture ? std::min(Integer(GL_MAX_TEXTURE_UNITS), Integer(GL_MAX_TEXTURE_COORDS)) : 1;
  });
  const int32_t arrayUnits = io.Count(kdArray, [&] { return units; });
  GLint found[2] = {GL_TEXTURE0, GL_TEXTURE0};  // active and client-active units
  if (aMultitexture && units > 0) found[0] = Integer(GL_ACTIVE_TEXTURE);
  if (aMultitexture && (TIO::kWhole || arrayUnits > 0)) found[1] = Integer(GL_CLIENT_ACTIVE_TEXTURE);
  if constexpr (TIO::kWhole) {
    const TValues<TIO> v = io.Next(kdUnit, 2);
    if constexpr (TIO::kReads) {
      v[0] = found[0];
      v[1] = found[1];
    } else {
      found[0] = I(v[0]);
      found[1] = I(v[1]);
    }
  }
  return {units, arrayUnits, found[0], found[1]};
}

// The active unit's switches (its targets and coordinate generation), then its bindings.
template <class TIO>
RV_STEP void WalkUnitTargets(TIO& io, int32_t aUnit) {
  io.template ForEach<kUnitCaps>(aUnit, [&](auto r) { CarrySwitch(io, kdUnit, kUnitCaps[r].Cap, kUnitCaps[r].Name); });
  io.template ForEach<kUnitBindings>(aUnit, [&](auto r) {
    const TBinding& b = kUnitBindings[r];
    Carry(
        io, kdUnit, 1, true, [&](GLdouble* v) { v[0] = Integer(b.Binding); },
        [&](const GLdouble* v) { glBindTexture(b.Target, U(v[0])); });
  });
}

// The active unit's environment, then its coordinate generation. Writing eye planes needs BeginEyeSpace's
// identity.
template <class TIO>
RV_STEP void WalkUnitEnvironment(TIO& io, int32_t aUnit) {
  io.template ForEach<kUnitEnvParams>(aUnit, [&](auto r) {
    const TParam& p = kUnitEnvParams[r];
    Carry(
        io, kdUnit, p.Count, true,
        [&](GLdouble* v) { ReadFloats(v, p.Count, [&](GLfloat* f) { glGetTexEnvfv(p.Target, p.Name, f); }); },
        [&](const GLdouble* v) { glTexEnvfv(p.Target, p.Name, Floats(v, p.Count).data()); });
  });
  io.template ForEach<kUnitGenParams>(aUnit, [&](auto r) {
    const TParam& p = kUnitGenParams[r];
    Carry(
        io, kdUnit, p.Count, true,
        [&](GLdouble* v) { ReadFloats(v, p.Count, [&](GLfloat* f) { glGetTexGenfv(p.Target, p.Name, f); }); },
        [&](const GLdouble* v) { glTexGenfv(p.Target, p.Name, Floats(v, p.Count).data()); });
  });
}

// The active unit's matrix and current coordinates. Writing the matrix leaves GL_TEXTURE the matrix mode.
template <class TIO>
RV_STEP void WalkUnitValues(TIO& io, int32_t aUnit, bool aMultitexture) {
  const auto unit = static_cast<GLenum>(GL_TEXTURE0 + aUnit);
  io.template ForEach<kUnitValues>(aUnit, [&](auto r) {
    const TParam& p = kUnitValues[r];
    Carry(
        io, kdUnit, p.Count, true,
        [&](GLdouble* v) { ReadFloats(v, p.Count, [&](GLfloat* f) { glGetFloatv(p.Name, f); }); },
        [&](const GLdouble* v) {
          if (p.Name == GL_TEXTURE_MATRIX) {
            glMatrixMode(GL_TEXTURE);
            glLoadMatrixf(Floats(v, 16).data());
          } else if (aMultitexture) {
            GLEntryPoints().MultiTexCoord4fv(unit, Floats(v, 4).data());
          } else {
            glTexCoord4fv(Floats(v, 4).data());
          }
        });
  });
}

// Texture unit aUnit, made active (EndUnits puts back the one found).
template <class TIO>
RV_STEP void WalkUnit(TIO& io, int32_t aUnit, bool aMultitexture) {
  io.Unit(aUnit);
  if (aMultitexture) GLEntryPoints().ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + aUnit));
  WalkUnitTargets(io, aUnit);
  WalkUnitEnvironment(io, aUnit);
  WalkUnitValues(io, aUnit, aMultitexture);
}

// The client arrays, which the renewal does not carry: the context's, each unit's coordinate array with
// the unit client-active (EndUnits puts back the one found), then the element buffer's binding. Writing,
// each array binds its own buffer to set its pointer, and no array buffer is left bound.
template <class TIO>
RV_STEP void WalkArrays(TIO& io, int32_t aArrayUnits, bool aMultitexture, bool aLate) {
  io.template ForEach<kArrays>(-1, [&](auto r) { CarryArray(io, kArrays[r]); });
  for (int32_t u = 0; u < aArrayUnits; ++u) {
    io.Unit(u);
    if (!io.template Any<kUnitArrays>(u)) continue;
    if (aMultitexture) GLEntryPoints().ClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    io.template ForEach<kUnitArrays>(u, [&](auto r) { CarryArray(io, kUnitArrays[r]); });
  }
  io.Unit(-1);
  io.template ForEach<kArrayBindings>(
      -1, [&](auto r) { CarryValue(io, kdArray, kArrayBindings[r], kWidths<kArrayBindings>[r], aLate); });
  if constexpr (!TIO::kReads && TIO::kArrays) GLEntryPoints().BindBuffer(GL_ARRAY_BUFFER, 0);
}

// Makes the units BeginUnits found (the renewal: read) active and client-active again.
template <class TIO>
RV_STEP void EndUnits(TIO& io, const TUnitWalk& aWalk, bool aMultitexture) {
  const TGLEntryPoints& gl = GLEntryPoints();
  if (aMultitexture && aWalk.Units > 0) gl.ActiveTexture(static_cast<GLenum>(aWalk.Active));
  if (aMultitexture && (TIO::kWhole || aWalk.ArrayUnits > 0))
    gl.ClientActiveTexture(static_cast<GLenum>(aWalk.ClientActive));
  io.Unit(-1);
}

// The context's values, then its switches, then the matrices. The current values come before the switches,
// so that the renewal writes them with colour material off (WalkMaterial); the matrices come last, after
// every row written under BeginEyeSpace's identity, and leave the matrix mode read (a pass: GL_MODELVIEW,
// as it sets its own).
template <class TIO>
RV_STEP void WalkContextRows(TIO& io, bool aLate) {
  io.template ForEach<kValues>(-1, [&](auto r) { CarryValue(io, kdValue, kValues[r], kWidths<kValues>[r], aLate); });
  io.template ForEach<kCaps>(-1, [&](auto r) { CarrySwitch(io, kdSwitch, kCaps[r].Cap, kCaps[r].Name); });
  io.template ForEach<kMatrices>(-1,
                                 [&](auto r) { CarryValue(io, kdMatrix, kMatrices[r], kWidths<kMatrices>[r], aLate); });
}

// Every kind in the order Apply writes them. Reading, the context is left as it was found; writing, the
// active texture units are the ones read (the renewal) or the ones found (a pass).
template <class TIO>
void Walk(TIO& io) {
  const bool multitexture = Groups().Multitexture, late = Groups().Late;
  if constexpr (TIO::kWhole) WalkBulk(io, multitexture);
  const TEyeObjects eye = BeginEyeSpace(io);
  for (int32_t i = 0; i < eye.Lights; ++i) WalkLight(io, i);
  for (int32_t i = 0; i < eye.Planes; ++i) WalkClipPlane(io, i);
  WalkMaterial(io);
  const TUnitWalk units = BeginUnits(io, multitexture);
  for (int32_t u = 0; u < units.Units; ++u) WalkUnit(io, u, multitexture);
  if constexpr (!TIO::kWhole) WalkArrays(io, units.ArrayUnits, multitexture, late);
  EndUnits(io, units, multitexture);
  WalkContextRows(io, late);
}

// ---- The walkers ----

// The renewal's: every row, its values appended as read, with whether GL took each row's queries.
template <bool Read>
class TWholeIO {
 public:
  static constexpr bool kReads = Read, kWhole = true, kArrays = false, kUnderSwitches = false;
  using TStore = std::conditional_t<Read, std::vector<GLdouble>, const std::vector<GLdouble>>;
  using TTaken = std::conditional_t<Read, std::vector<bool>, const std::vector<bool>>;
  TWholeIO(TStore& aValues, TTaken& aTaken) : FValues(aValues), FTaken(aTaken) {}

  template <const auto& List, class TStep>
  void ForEach(int32_t, TStep aStep) {
    for (size_t r = 0; r < std::size(List); ++r) aStep(r);
  }
  template <const auto& List>
  static bool Any(int32_t) {
    return std::size(List) > 0;
  }
  template <class TRead>
  int32_t Count(TKind, TRead aRead) {
    if constexpr (Read) {
      const int32_t n = std::max<int32_t>(aRead(), 0);
      FValues.push_back(n);
      return n;
    } else {
      return FAt < FValues.size() ? static_cast<int32_t>(FValues[FAt++]) : 0;
    }
  }
  TValues<TWholeIO> Next(TKind, size_t aCount) {
    if constexpr (Read) {
      FValues.resize(FValues.size() + aCount);
      return FValues.data() + FValues.size() - aCount;
    } else {
      const GLdouble* v = FValues.data() + FAt;
      FAt += aCount;
      return v;
    }
  }
  bool Open() {
    if constexpr (Read)
      return true;
    else
      return FRow < FTaken.size() && FTaken[FRow++];
  }
  void Close(bool aRead) { FTaken.push_back(aRead && Took()); }
  void Name(const char*) {}
  void Unit(int32_t) {}
  void Switch(GLenum) {}
  void ClientSwitch(GLenum) {}
  void Query(const TValue&) {}

 private:
  TStore& FValues;
  TTaken& FTaken;
  size_t FAt = 0, FRow = 0;
};

// A pass's: the rows of one use, each kind in its block of storage sized when compiling.
template <TGLPassUse Use, bool Read>
class TPassIO {
 public:
  static constexpr bool kReads = Read, kWhole = false, kArrays = true, kUnderSwitches = true;
  explicit TPassIO(TValues<TPassIO> aValues) : FValues(aValues) {}

  template <const auto& List, class TStep>
  RV_STEP void ForEach(int32_t, TStep aStep) {
    Expand<kRowsFor<List, Use>>(aStep);
  }
  template <const auto& List>
  static bool Any(int32_t) {
    return !kRowsFor<List, Use>.empty();
  }
  template <class TRead>
  int32_t Count(TKind aKind, TRead) const {
    if (kKindWidths<Use>[aKind] == 0) return 0;
    switch (aKind) {
      case kdLight: return kGLPassLights;
      case kdPlane: return kGLPassClipPlanes;
      case kdMaterial: return 2;
      case kdUnit: return kGLPassUnits;
      case kdArray: return kWidthFor<kUnitArrays, Use> == 0 ? 0 : kGLPassUnits;
      default: return 0;
    }
  }
  // The walk takes the kinds in the order of their blocks, so a row's values follow the last row's.
  RV_STEP TValues<TPassIO> Next(TKind aKind, size_t aCount) {
    if (aKind != FKind) {
      FKind = aKind;
      FInPlace = FInPlace && FAt == kKindStarts<Use>[aKind];
    }
    const TValues<TPassIO> v = FValues + FAt;
    FAt += aCount;
    return v;
  }
  static bool Open() { return true; }
  static void Close(bool) {}
  static void Name(const char*) {}
  static void Unit(int32_t) {}
  static void Switch(GLenum) {}
  static void ClientSwitch(GLenum) {}
  static void Query(const TValue&) {}
  // Passes a switched-off object's rows of List; a read leaves zeros, so that passes compare by what draws.
  template <const auto& List>
  RV_STEP void Skip(TKind aKind) {
    constexpr size_t width = kWidthFor<List, Use>;
    const TValues<TPassIO> v = Next(aKind, width);
    if constexpr (Read) std::fill(v, v + width, 0.0);
  }
  // Every block began where the widths above put it and the last ended at the room's end.
  bool Filled() const { return FInPlace && FAt == kKindStarts<Use>[kdCount]; }

 private:
  TValues<TPassIO> FValues;
  size_t FAt = 0;
  TKind FKind = kdCount;
  bool FInPlace = true;
};

}  // namespace

// ---- The renewal ----

struct TGLContextState::TImpl {
  bool Captured = false;
  std::vector<GLdouble> Values;
  std::vector<bool> Taken;  // a row a walk opened, whether GL took its queries
};

TGLContextState::TGLContextState() : F(std::make_unique<TImpl>()) {}
TGLContextState::~TGLContextState() = default;

void TGLContextState::Capture() {
  TImpl& s = *F;
  s = TImpl{};
  Took();
  TWholeIO<true> io(s.Values, s.Taken);
  Walk(io);
  Took();
  s.Captured = true;
}

void TGLContextState::Apply() const {
  const TImpl& s = *F;
  if (!s.Captured) return;
  TWholeIO<false> io(s.Values, s.Taken);
  Walk(io);
}

// ---- A pass ----

template <TGLPassUse Use, size_t Room>
void TGLPassRows<Use, Room>::Capture() {
  TPassIO<Use, true> io(FValues.data());
  Walk(io);
  RvAssert(io.Filled(), "the pass's rows took other than their storage's room");
}

template <TGLPassUse Use, size_t Room>
void TGLPassRows<Use, Room>::Apply() const {
  TPassIO<Use, false> io(FValues.data());
  Walk(io);
}

template class TGLPassRows<puPass, kGLPassRoom>;
template class TGLPassRows<puSelection, kGLSelectionRoom>;

namespace {

constexpr GLenum FirstName(const TValue& aRow) { return aRow.Parts[0].Name; }
constexpr GLenum FirstName(const TSwitch& aRow) { return aRow.Cap; }
constexpr GLenum FirstName(const TArray& aRow) { return aRow.Cap; }

// Where a pass keeps the values of its rows of the whole context, by their first query's name.
template <const auto& Rows, TKind Kind, size_t N>
constexpr void Place(std::array<std::pair<GLenum, size_t>, N>& aOut, size_t& aAt) {
  size_t offset = kKindStarts<puPass>[Kind];
  for (uint8_t i : kRowsFor<Rows, puPass>) {
    aOut[aAt++] = {FirstName(Rows[i]), offset};
    offset += static_cast<size_t>(Width(Rows[i]));
  }
}
constexpr auto kPassPlaces = [] {
  std::array<std::pair<GLenum, size_t>, kRowsFor<kValues, puPass>.size() + kRowsFor<kMatrices, puPass>.size() +
                                            kRowsFor<kCaps, puPass>.size() + kRowsFor<kArrays, puPass>.size()>
      out{};
  size_t at = 0;
  Place<kValues, kdValue>(out, at);
  Place<kMatrices, kdMatrix>(out, at);
  Place<kCaps, kdSwitch>(out, at);
  Place<kArrays, kdArray>(out, at);  // first in their block, as the walk takes them
  std::sort(out.begin(), out.end());
  return out;
}();

}  // namespace

size_t TGLPassState::Place(GLenum aName) {
  const auto* it = std::lower_bound(kPassPlaces.begin(), kPassPlaces.end(), std::pair<GLenum, size_t>{aName, 0});
  return it != kPassPlaces.end() && it->first == aName ? it->second : kNoPlace;
}

bool TGLPassState::ArraysInBuffers() const {
  constexpr size_t count = kRowsFor<kArrays, puPass>.size() + kGLPassUnits * kRowsFor<kUnitArrays, puPass>.size();
  const GLdouble* v = FValues.data() + kKindStarts<puPass>[kdArray];
  for (size_t i = 0; i < count; ++i, v += kArrayWidth)
    if (v[0] != 0 && v[4] == 0) return false;
  return true;
}

bool GLPassRowsCallable() { return GLEntryPoints().HasGroups(egMultitexture | egBuffers | egContextState); }

// ---- The defaults' check ----

namespace {

// The per-unit lists whose every row is puDefault past a pass's units.
template <const auto& Rows>
constexpr bool kUnitSwitches = false;
template <>
constexpr bool kUnitSwitches<kUnitCaps> = true;
template <>
constexpr bool kUnitSwitches<kUnitArrays> = true;

// A row a pass needs as a new context holds it, as the probe found it: read again by itself on every pass.
struct TDefaultRow {
  enum TWhat : uint8_t { dwSwitch, dwClientSwitch, dwValue } What;
  uint8_t Count;                 // values read
  int32_t Unit;                  // the texture unit it is read on (-1: any)
  GLenum Cap;                    // a switch's
  const TValue* Query;           // a value's
  std::array<GLdouble, 4> Want;  // as a new context holds it
};
static_assert([] {
  for (uint8_t i : kRowsFor<kValues, puDefault>)
    if (Width(kValues[i]) > 4) return false;
  return true;
}());

// Reads puDefault rows, and every switch and coordinate array of the units past a pass's, on a context at
// GL's defaults, keeping those GL took with what they read.
class TDefaultsProbe {
 public:
  static constexpr bool kReads = true, kWhole = false, kArrays = false, kUnderSwitches = false;
  TDefaultsProbe(std::vector<TDefaultRow>& aRows, std::vector<std::string>& aNames, int32_t& aUnits)
      : FRows(aRows), FNames(aNames), FUnits(aUnits) {}

  template <const auto& List, class TStep>
  RV_STEP void ForEach(int32_t aUnit, TStep aStep) {
    if (aUnit < kGLPassUnits)
      Expand<kRowsFor<List, puDefault>>(aStep);
    else if constexpr (kUnitSwitches<List>)
      Expand<kAllRows<List>>(aStep);
  }
  template <const auto& List>
  static bool Any(int32_t aUnit) {
    return aUnit < kGLPassUnits ? !kRowsFor<List, puDefault>.empty() : kUnitSwitches<List>;
  }
  template <class TRead>
  int32_t Count(TKind aKind, TRead aRead) {
    if (aKind == kdUnit) FUnits = std::max<int32_t>(aRead(), 0);
    return aKind == kdUnit || aKind == kdArray ? FUnits : 0;
  }
  GLdouble* Next(TKind, size_t aCount) {
    FRow.Count = static_cast<uint8_t>(std::min(aCount, FRow.Want.size()));
    return FRead;
  }
  // An error left by what came before (a count the driver refused) is not the row's.
  static bool Open() {
    Took();
    return true;
  }
  void Close(bool aRead) {
    if (!aRead || !Took()) return;
    TDefaultRow& r = FRows.emplace_back(FRow);
    std::copy(FRead, FRead + r.Count, r.Want.begin());
    r.Unit = FUnit;
    FNames.push_back((FUnit >= 0 ? "unit " + std::to_string(FUnit) + " " : std::string()) + FName);
  }
  void Name(const char* aName) { FName = aName; }
  void Unit(int32_t aUnit) { FUnit = aUnit; }
  void Switch(GLenum aCap) { FRow = {TDefaultRow::dwSwitch, 0, -1, aCap, nullptr, {}}; }
  void ClientSwitch(GLenum aCap) { FRow = {TDefaultRow::dwClientSwitch, 0, -1, aCap, nullptr, {}}; }
  void Query(const TValue& aRow) { FRow = {TDefaultRow::dwValue, 0, -1, 0, &aRow, {}}; }

 private:
  std::vector<TDefaultRow>& FRows;
  std::vector<std::string>& FNames;
  int32_t& FUnits;
  TDefaultRow FRow{};
  const char* FName = "";
  int32_t FUnit = -1;
  GLdouble FRead[16] = {};
};

}  // namespace

// A switch to find as a new context holds it, and the name of its row.
struct TSwitchCheck {
  GLenum Cap;
  bool Want;
  uint32_t Name;
};

struct TGLPassDefaults::TImpl {
  bool Captured = false;
  int32_t UnitCount = 0;
  std::vector<TDefaultRow> Rows;   // as the probe read them
  std::vector<std::string> Names;  // a row's
  // The rows by where they are read: switches of the whole context and its values, switches of each
  // texture unit (active) and coordinate arrays of each (client-active).
  std::vector<TSwitchCheck> Context;
  std::vector<uint32_t> Values;
  std::vector<std::vector<TSwitchCheck>> Units, ClientUnits;
};

TGLPassDefaults::TGLPassDefaults() : F(std::make_unique<TImpl>()) {}
TGLPassDefaults::~TGLPassDefaults() = default;
TGLPassDefaults::TGLPassDefaults(TGLPassDefaults&&) noexcept = default;
TGLPassDefaults& TGLPassDefaults::operator=(TGLPassDefaults&&) noexcept = default;

void TGLPassDefaults::Capture() {
  TImpl& s = *F;
  s = TImpl{};
  Took();
  TDefaultsProbe io(s.Rows, s.Names, s.UnitCount);
  Walk(io);
  Took();
  s.Units.resize(static_cast<size_t>(s.UnitCount));
  s.ClientUnits.resize(static_cast<size_t>(s.UnitCount));
  for (uint32_t i = 0; i < s.Rows.size(); ++i) {
    const TDefaultRow& r = s.Rows[i];
    const TSwitchCheck check{r.Cap, r.Want[0] != 0, i};
    if (r.What == TDefaultRow::dwValue)
      s.Values.push_back(i);
    else if (r.Unit < 0)
      s.Context.push_back(check);
    else if (r.What == TDefaultRow::dwClientSwitch)
      s.ClientUnits[static_cast<size_t>(r.Unit)].push_back(check);
    else
      s.Units[static_cast<size_t>(r.Unit)].push_back(check);
  }
  s.Captured = true;
}

// The context's rows first, then each unit's with the unit active; the check stops at the first found
// otherwise.
const char* TGLPassDefaults::Away(TUnitCheck aUnitCheck) const {
  const TImpl& s = *F;
  if (!s.Captured) return "";
  const auto away = [&s](const std::vector<TSwitchCheck>& aChecks) -> const char* {
    for (const TSwitchCheck& c : aChecks)
      if ((glIsEnabled(c.Cap) == GL_TRUE) != c.Want) return s.Names[c.Name].c_str();
    return "";
  };
  if (const char* found = away(s.Context); *found != '\0') return found;
  for (uint32_t i : s.Values) {
    const TDefaultRow& r = s.Rows[i];
    GLdouble now[16];
    ReadValue(*r.Query, now);
    if (!std::equal(now, now + r.Count, r.Want.begin())) return s.Names[i].c_str();
  }
  const TGLEntryPoints& gl = GLEntryPoints();
  if (!Groups().Multitexture) return s.Units.empty() ? "" : away(s.Units.front());
  const GLint active = Integer(GL_ACTIVE_TEXTURE), clientActive = Integer(GL_CLIENT_ACTIVE_TEXTURE);
  const char* found = "";
  for (size_t u = 0; u < s.Units.size() && *found == '\0'; ++u) {
    gl.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    found = away(s.Units[u]);
    if (*found == '\0' && aUnitCheck != nullptr) found = aUnitCheck(static_cast<int32_t>(u));
  }
  gl.ActiveTexture(static_cast<GLenum>(active));
  for (size_t u = 0; u < s.ClientUnits.size() && *found == '\0'; ++u)
    if (!s.ClientUnits[u].empty()) {
      gl.ClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
      found = away(s.ClientUnits[u]);
    }
  gl.ClientActiveTexture(static_cast<GLenum>(clientActive));
  return found;
}

bool GLStateHoldsSwitch(GLenum aCap) {
  const auto holds = [aCap](const auto& aRows) {
    return std::any_of(std::begin(aRows), std::end(aRows), [aCap](const auto& r) { return r.Cap == aCap; });
  };
  if (holds(kCaps) || holds(kUnitCaps) || holds(kArrays) || holds(kUnitArrays)) return true;
  const auto lights = static_cast<GLenum>(Integer(GL_MAX_LIGHTS));
  const auto planes = static_cast<GLenum>(Integer(GL_MAX_CLIP_PLANES));
  return (aCap >= GL_LIGHT0 && aCap < GL_LIGHT0 + lights) || (aCap >= GL_CLIP_PLANE0 && aCap < GL_CLIP_PLANE0 + planes);
}
