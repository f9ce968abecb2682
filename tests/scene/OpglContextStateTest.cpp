// Every context the program makes takes the window's state through the one table of GL state: the view's
// context made anew after a release (TGLContextState) and the split draw's helpers (TSplitFrameState and
// TSplitMaterialState, over the table's pass rows). These tests read the whole fixed-function state
// through their own lists, not the table's: every switch the driver has (found by asking GL about every
// enum), every hint, pixel-store and pixel-transfer value, every light, material, texture unit, evaluator
// and pixel map, set all of it away from GL's defaults, and check that a new context given the copy reads
// the same, entry by entry. A helper need not read back what a split pass does not draw with: the tests'
// own list names those entries with the reason, and every switch a helper does not take must keep a pass
// on one context. A state a copy leaves out fails here by name.
#include "scene/OpglContextState.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/GlFixture.h"
#include "model/OpglModelSplitState.h"
#include "platform/EglContext.h"
#include "scene/OpglEntryPoints.h"

namespace {

struct TNamedEnum {
  GLenum Value;
  const char* Name;
};
#define RV_ENUM(x) \
  TNamedEnum { x, #x }

// GL 2.1's switches of the whole context (lights and clip planes apart) and of a texture unit. The
// driver's scan below must find every one of them; it finds those later versions add as well.
constexpr TNamedEnum kSwitches21[] = {
    RV_ENUM(GL_ALPHA_TEST),
    RV_ENUM(GL_AUTO_NORMAL),
    RV_ENUM(GL_BLEND),
    RV_ENUM(GL_COLOR_LOGIC_OP),
    RV_ENUM(GL_COLOR_MATERIAL),
    RV_ENUM(GL_COLOR_SUM),
    RV_ENUM(GL_CULL_FACE),
    RV_ENUM(GL_DEPTH_TEST),
    RV_ENUM(GL_DITHER),
    RV_ENUM(GL_FOG),
    RV_ENUM(GL_INDEX_LOGIC_OP),
    RV_ENUM(GL_LIGHTING),
    RV_ENUM(GL_LINE_SMOOTH),
    RV_ENUM(GL_LINE_STIPPLE),
    RV_ENUM(GL_MAP1_COLOR_4),
    RV_ENUM(GL_MAP1_INDEX),
    RV_ENUM(GL_MAP1_NORMAL),
    RV_ENUM(GL_MAP1_TEXTURE_COORD_1),
    RV_ENUM(GL_MAP1_TEXTURE_COORD_2),
    RV_ENUM(GL_MAP1_TEXTURE_COORD_3),
    RV_ENUM(GL_MAP1_TEXTURE_COORD_4),
    RV_ENUM(GL_MAP1_VERTEX_3),
    RV_ENUM(GL_MAP1_VERTEX_4),
    RV_ENUM(GL_MAP2_COLOR_4),
    RV_ENUM(GL_MAP2_INDEX),
    RV_ENUM(GL_MAP2_NORMAL),
    RV_ENUM(GL_MAP2_TEXTURE_COORD_1),
    RV_ENUM(GL_MAP2_TEXTURE_COORD_2),
    RV_ENUM(GL_MAP2_TEXTURE_COORD_3),
    RV_ENUM(GL_MAP2_TEXTURE_COORD_4),
    RV_ENUM(GL_MAP2_VERTEX_3),
    RV_ENUM(GL_MAP2_VERTEX_4),
    RV_ENUM(GL_MULTISAMPLE),
    RV_ENUM(GL_NORMALIZE),
    RV_ENUM(GL_POINT_SMOOTH),
    RV_ENUM(GL_POINT_SPRITE),
    RV_ENUM(GL_POLYGON_OFFSET_FILL),
    RV_ENUM(GL_POLYGON_OFFSET_LINE),
    RV_ENUM(GL_POLYGON_OFFSET_POINT),
    RV_ENUM(GL_POLYGON_SMOOTH),
    RV_ENUM(GL_POLYGON_STIPPLE),
    RV_ENUM(GL_RESCALE_NORMAL),
    RV_ENUM(GL_SAMPLE_ALPHA_TO_COVERAGE),
    RV_ENUM(GL_SAMPLE_ALPHA_TO_ONE),
    RV_ENUM(GL_SAMPLE_COVERAGE),
    RV_ENUM(GL_SCISSOR_TEST),
    RV_ENUM(GL_STENCIL_TEST),
    RV_ENUM(GL_VERTEX_PROGRAM_POINT_SIZE),
    RV_ENUM(GL_VERTEX_PROGRAM_TWO_SIDE),
    RV_ENUM(GL_TEXTURE_1D),
    RV_ENUM(GL_TEXTURE_2D),
    RV_ENUM(GL_TEXTURE_3D),
    RV_ENUM(GL_TEXTURE_CUBE_MAP),
    RV_ENUM(GL_TEXTURE_GEN_S),
    RV_ENUM(GL_TEXTURE_GEN_T),
    RV_ENUM(GL_TEXTURE_GEN_R),
    RV_ENUM(GL_TEXTURE_GEN_Q),
};

// Names for the later switches the scan finds on Mesa; others are named by number.
constexpr TNamedEnum kLaterSwitches[] = {
    RV_ENUM(GL_DEPTH_CLAMP),
    RV_ENUM(GL_FRAMEBUFFER_SRGB),
    RV_ENUM(GL_PRIMITIVE_RESTART),
    RV_ENUM(GL_PRIMITIVE_RESTART_FIXED_INDEX),
    RV_ENUM(GL_RASTERIZER_DISCARD),
    RV_ENUM(GL_SAMPLE_MASK),
    RV_ENUM(GL_SAMPLE_SHADING),
    RV_ENUM(GL_TEXTURE_CUBE_MAP_SEAMLESS),
    RV_ENUM(GL_TEXTURE_RECTANGLE),
    RV_ENUM(GL_DEBUG_OUTPUT),
    RV_ENUM(GL_DEBUG_OUTPUT_SYNCHRONOUS),
    RV_ENUM(GL_BLEND_ADVANCED_COHERENT_KHR),
    RV_ENUM(GL_VERTEX_PROGRAM_ARB),
    RV_ENUM(GL_FRAGMENT_PROGRAM_ARB),
    RV_ENUM(GL_FRAGMENT_SHADER_ATI),
    RV_ENUM(GL_STENCIL_TEST_TWO_SIDE_EXT),
    RV_ENUM(GL_SAMPLE_COVERAGE_INVERT),
};

// Switches glIsEnabled reports that are client state, set around each draw: not carried.
constexpr GLenum kClientSwitches[] = {GL_VERTEX_ARRAY,    GL_NORMAL_ARRAY,          GL_COLOR_ARRAY,
                                      GL_INDEX_ARRAY,     GL_TEXTURE_COORD_ARRAY,   GL_EDGE_FLAG_ARRAY,
                                      GL_FOG_COORD_ARRAY, GL_SECONDARY_COLOR_ARRAY, GL_PRIMITIVE_RESTART_NV};

// Values of the whole context, each read with glGetDoublev.
struct TQuery {
  GLenum Name;
  int32_t Count;
  const char* Text;
};
#define RV_QUERY(x, n) \
  TQuery { x, n, #x }
constexpr TQuery kQueries[] = {
    RV_QUERY(GL_PERSPECTIVE_CORRECTION_HINT, 1),
    RV_QUERY(GL_POINT_SMOOTH_HINT, 1),
    RV_QUERY(GL_LINE_SMOOTH_HINT, 1),
    RV_QUERY(GL_POLYGON_SMOOTH_HINT, 1),
    RV_QUERY(GL_FOG_HINT, 1),
    RV_QUERY(GL_GENERATE_MIPMAP_HINT, 1),
    RV_QUERY(GL_TEXTURE_COMPRESSION_HINT, 1),
    RV_QUERY(GL_FRAGMENT_SHADER_DERIVATIVE_HINT, 1),
    RV_QUERY(GL_UNPACK_SWAP_BYTES, 1),
    RV_QUERY(GL_UNPACK_LSB_FIRST, 1),
    RV_QUERY(GL_UNPACK_ROW_LENGTH, 1),
    RV_QUERY(GL_UNPACK_IMAGE_HEIGHT, 1),
    RV_QUERY(GL_UNPACK_SKIP_ROWS, 1),
    RV_QUERY(GL_UNPACK_SKIP_PIXELS, 1),
    RV_QUERY(GL_UNPACK_SKIP_IMAGES, 1),
    RV_QUERY(GL_UNPACK_ALIGNMENT, 1),
    RV_QUERY(GL_PACK_SWAP_BYTES, 1),
    RV_QUERY(GL_PACK_LSB_FIRST, 1),
    RV_QUERY(GL_PACK_ROW_LENGTH, 1),
    RV_QUERY(GL_PACK_IMAGE_HEIGHT, 1),
    RV_QUERY(GL_PACK_SKIP_ROWS, 1),
    RV_QUERY(GL_PACK_SKIP_PIXELS, 1),
    RV_QUERY(GL_PACK_SKIP_IMAGES, 1),
    RV_QUERY(GL_PACK_ALIGNMENT, 1),
    RV_QUERY(GL_MAP_COLOR, 1),
    RV_QUERY(GL_MAP_STENCIL, 1),
    RV_QUERY(GL_INDEX_SHIFT, 1),
    RV_QUERY(GL_INDEX_OFFSET, 1),
    RV_QUERY(GL_RED_SCALE, 1),
    RV_QUERY(GL_RED_BIAS, 1),
    RV_QUERY(GL_GREEN_SCALE, 1),
    RV_QUERY(GL_GREEN_BIAS, 1),
    RV_QUERY(GL_BLUE_SCALE, 1),
    RV_QUERY(GL_BLUE_BIAS, 1),
    RV_QUERY(GL_ALPHA_SCALE, 1),
    RV_QUERY(GL_ALPHA_BIAS, 1),
    RV_QUERY(GL_DEPTH_SCALE, 1),
    RV_QUERY(GL_DEPTH_BIAS, 1),
    RV_QUERY(GL_ZOOM_X, 1),
    RV_QUERY(GL_ZOOM_Y, 1),
    RV_QUERY(GL_FOG_MODE, 1),
    RV_QUERY(GL_FOG_DENSITY, 1),
    RV_QUERY(GL_FOG_START, 1),
    RV_QUERY(GL_FOG_END, 1),
    RV_QUERY(GL_FOG_INDEX, 1),
    RV_QUERY(GL_FOG_COLOR, 4),
    RV_QUERY(GL_FOG_COORD_SRC, 1),
    RV_QUERY(GL_LIGHT_MODEL_AMBIENT, 4),
    RV_QUERY(GL_LIGHT_MODEL_LOCAL_VIEWER, 1),
    RV_QUERY(GL_LIGHT_MODEL_TWO_SIDE, 1),
    RV_QUERY(GL_LIGHT_MODEL_COLOR_CONTROL, 1),
    RV_QUERY(GL_COLOR_MATERIAL_FACE, 1),
    RV_QUERY(GL_COLOR_MATERIAL_PARAMETER, 1),
    RV_QUERY(GL_SHADE_MODEL, 1),
    RV_QUERY(GL_PROVOKING_VERTEX, 1),
    RV_QUERY(GL_POINT_SIZE, 1),
    RV_QUERY(GL_POINT_SIZE_MIN, 1),
    RV_QUERY(GL_POINT_SIZE_MAX, 1),
    RV_QUERY(GL_POINT_FADE_THRESHOLD_SIZE, 1),
    RV_QUERY(GL_POINT_DISTANCE_ATTENUATION, 3),
    RV_QUERY(GL_POINT_SPRITE_COORD_ORIGIN, 1),
    RV_QUERY(GL_LINE_WIDTH, 1),
    RV_QUERY(GL_LINE_STIPPLE_REPEAT, 1),
    RV_QUERY(GL_LINE_STIPPLE_PATTERN, 1),
    RV_QUERY(GL_POLYGON_MODE, 2),
    RV_QUERY(GL_POLYGON_OFFSET_FACTOR, 1),
    RV_QUERY(GL_POLYGON_OFFSET_UNITS, 1),
    RV_QUERY(GL_CULL_FACE_MODE, 1),
    RV_QUERY(GL_FRONT_FACE, 1),
    RV_QUERY(GL_SAMPLE_COVERAGE_VALUE, 1),
    RV_QUERY(GL_SAMPLE_COVERAGE_INVERT, 1),
    RV_QUERY(GL_SCISSOR_BOX, 4),
    RV_QUERY(GL_VIEWPORT, 4),
    RV_QUERY(GL_DEPTH_RANGE, 2),
    RV_QUERY(GL_ALPHA_TEST_FUNC, 1),
    RV_QUERY(GL_ALPHA_TEST_REF, 1),
    RV_QUERY(GL_STENCIL_FUNC, 1),
    RV_QUERY(GL_STENCIL_REF, 1),
    RV_QUERY(GL_STENCIL_VALUE_MASK, 1),
    RV_QUERY(GL_STENCIL_FAIL, 1),
    RV_QUERY(GL_STENCIL_PASS_DEPTH_FAIL, 1),
    RV_QUERY(GL_STENCIL_PASS_DEPTH_PASS, 1),
    RV_QUERY(GL_STENCIL_WRITEMASK, 1),
    RV_QUERY(GL_STENCIL_BACK_FUNC, 1),
    RV_QUERY(GL_STENCIL_BACK_REF, 1),
    RV_QUERY(GL_STENCIL_BACK_VALUE_MASK, 1),
    RV_QUERY(GL_STENCIL_BACK_FAIL, 1),
    RV_QUERY(GL_STENCIL_BACK_PASS_DEPTH_FAIL, 1),
    RV_QUERY(GL_STENCIL_BACK_PASS_DEPTH_PASS, 1),
    RV_QUERY(GL_STENCIL_BACK_WRITEMASK, 1),
    RV_QUERY(GL_DEPTH_FUNC, 1),
    RV_QUERY(GL_DEPTH_WRITEMASK, 1),
    RV_QUERY(GL_BLEND_SRC_RGB, 1),
    RV_QUERY(GL_BLEND_DST_RGB, 1),
    RV_QUERY(GL_BLEND_SRC_ALPHA, 1),
    RV_QUERY(GL_BLEND_DST_ALPHA, 1),
    RV_QUERY(GL_BLEND_EQUATION_RGB, 1),
    RV_QUERY(GL_BLEND_EQUATION_ALPHA, 1),
    RV_QUERY(GL_BLEND_COLOR, 4),
    RV_QUERY(GL_LOGIC_OP_MODE, 1),
    RV_QUERY(GL_COLOR_WRITEMASK, 4),
    RV_QUERY(GL_INDEX_WRITEMASK, 1),
    RV_QUERY(GL_COLOR_CLEAR_VALUE, 4),
    RV_QUERY(GL_INDEX_CLEAR_VALUE, 1),
    RV_QUERY(GL_DEPTH_CLEAR_VALUE, 1),
    RV_QUERY(GL_STENCIL_CLEAR_VALUE, 1),
    RV_QUERY(GL_ACCUM_CLEAR_VALUE, 4),
    RV_QUERY(GL_DRAW_BUFFER, 1),
    RV_QUERY(GL_READ_BUFFER, 1),
    RV_QUERY(GL_LIST_BASE, 1),
    RV_QUERY(GL_MAP1_GRID_SEGMENTS, 1),
    RV_QUERY(GL_MAP1_GRID_DOMAIN, 2),
    RV_QUERY(GL_MAP2_GRID_SEGMENTS, 2),
    RV_QUERY(GL_MAP2_GRID_DOMAIN, 4),
    RV_QUERY(GL_CURRENT_COLOR, 4),
    RV_QUERY(GL_CURRENT_SECONDARY_COLOR, 4),
    RV_QUERY(GL_CURRENT_INDEX, 1),
    RV_QUERY(GL_CURRENT_NORMAL, 3),
    RV_QUERY(GL_CURRENT_FOG_COORD, 1),
    RV_QUERY(GL_EDGE_FLAG, 1),
    RV_QUERY(GL_ACTIVE_TEXTURE, 1),
    RV_QUERY(GL_CLIENT_ACTIVE_TEXTURE, 1),
    RV_QUERY(GL_MATRIX_MODE, 1),
    RV_QUERY(GL_MODELVIEW_MATRIX, 16),
    RV_QUERY(GL_PROJECTION_MATRIX, 16),
};

// A light's and a material's parameters.
constexpr TQuery kLightQueries[] = {RV_QUERY(GL_AMBIENT, 4),
                                    RV_QUERY(GL_DIFFUSE, 4),
                                    RV_QUERY(GL_SPECULAR, 4),
                                    RV_QUERY(GL_POSITION, 4),
                                    RV_QUERY(GL_SPOT_DIRECTION, 3),
                                    RV_QUERY(GL_SPOT_EXPONENT, 1),
                                    RV_QUERY(GL_SPOT_CUTOFF, 1),
                                    RV_QUERY(GL_CONSTANT_ATTENUATION, 1),
                                    RV_QUERY(GL_LINEAR_ATTENUATION, 1),
                                    RV_QUERY(GL_QUADRATIC_ATTENUATION, 1)};
constexpr TQuery kMaterialQueries[] = {RV_QUERY(GL_AMBIENT, 4),   RV_QUERY(GL_DIFFUSE, 4),
                                       RV_QUERY(GL_SPECULAR, 4),  RV_QUERY(GL_EMISSION, 4),
                                       RV_QUERY(GL_SHININESS, 1), RV_QUERY(GL_COLOR_INDEXES, 3)};

// A texture unit's environment: (target, parameter).
constexpr std::pair<GLenum, TQuery> kEnvQueries[] = {
    {GL_TEXTURE_ENV, RV_QUERY(GL_TEXTURE_ENV_MODE, 1)},
    {GL_TEXTURE_ENV, RV_QUERY(GL_TEXTURE_ENV_COLOR, 4)},
    {GL_TEXTURE_ENV, RV_QUERY(GL_COMBINE_RGB, 1)},
    {GL_TEXTURE_ENV, RV_QUERY(GL_COMBINE_ALPHA, 1)},
    {GL_TEXTURE_ENV, RV_QUERY(GL_SRC0_RGB, 1)},
    {GL_TEXTURE_ENV, RV_QUERY(GL_SRC1_RGB, 1)},
    {GL_TEXTURE_ENV, RV_QUERY(GL_SRC2_RGB, 1)},
    {GL_TEXTURE_ENV, RV_QUERY(GL_SRC0_ALPHA, 1)},
    {GL_TEXTURE_ENV, RV_QUERY(GL_SRC1_ALPHA, 1)},
    {GL_TEXTURE_ENV, RV_QUERY(GL_SRC2_ALPHA, 1)},
    {GL_TEXTURE_ENV, RV_QUERY(GL_OPERAND0_RGB, 1)},
    {GL_TEXTURE_ENV, RV_QUERY(GL_OPERAND1_RGB, 1)},
    {GL_TEXTURE_ENV, RV_QUERY(GL_OPERAND2_RGB, 1)},
    {GL_TEXTURE_ENV, RV_QUERY(GL_OPERAND0_ALPHA, 1)},
    {GL_TEXTURE_ENV, RV_QUERY(GL_OPERAND1_ALPHA, 1)},
    {GL_TEXTURE_ENV, RV_QUERY(GL_OPERAND2_ALPHA, 1)},
    {GL_TEXTURE_ENV, RV_QUERY(GL_RGB_SCALE, 1)},
    {GL_TEXTURE_ENV, RV_QUERY(GL_ALPHA_SCALE, 1)},
    {GL_TEXTURE_FILTER_CONTROL, RV_QUERY(GL_TEXTURE_LOD_BIAS, 1)},
    {GL_POINT_SPRITE, RV_QUERY(GL_COORD_REPLACE, 1)},
};
constexpr TNamedEnum kGenCoords[] = {RV_ENUM(GL_S), RV_ENUM(GL_T), RV_ENUM(GL_R), RV_ENUM(GL_Q)};
constexpr TQuery kGenQueries[] = {RV_QUERY(GL_TEXTURE_GEN_MODE, 1), RV_QUERY(GL_OBJECT_PLANE, 4),
                                  RV_QUERY(GL_EYE_PLANE, 4)};
// A unit's other values, read with the unit active.
constexpr TQuery kUnitQueries[] = {RV_QUERY(GL_TEXTURE_BINDING_1D, 1),        RV_QUERY(GL_TEXTURE_BINDING_2D, 1),
                                   RV_QUERY(GL_TEXTURE_BINDING_3D, 1),        RV_QUERY(GL_TEXTURE_BINDING_CUBE_MAP, 1),
                                   RV_QUERY(GL_TEXTURE_BINDING_RECTANGLE, 1), RV_QUERY(GL_TEXTURE_MATRIX, 16),
                                   RV_QUERY(GL_CURRENT_TEXTURE_COORDS, 4)};
// The targets bound per unit, with the bindings above.
constexpr GLenum kBoundTargets[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP,
                                    GL_TEXTURE_RECTANGLE};

// Evaluator maps with their components a control point.
struct TMapKind {
  TNamedEnum Target;
  int32_t Components;
};
constexpr TMapKind kMaps[] = {
    {RV_ENUM(GL_MAP1_COLOR_4), 4},         {RV_ENUM(GL_MAP1_INDEX), 1},           {RV_ENUM(GL_MAP1_NORMAL), 3},
    {RV_ENUM(GL_MAP1_TEXTURE_COORD_1), 1}, {RV_ENUM(GL_MAP1_TEXTURE_COORD_2), 2}, {RV_ENUM(GL_MAP1_TEXTURE_COORD_3), 3},
    {RV_ENUM(GL_MAP1_TEXTURE_COORD_4), 4}, {RV_ENUM(GL_MAP1_VERTEX_3), 3},        {RV_ENUM(GL_MAP1_VERTEX_4), 4},
    {RV_ENUM(GL_MAP2_COLOR_4), 4},         {RV_ENUM(GL_MAP2_INDEX), 1},           {RV_ENUM(GL_MAP2_NORMAL), 3},
    {RV_ENUM(GL_MAP2_TEXTURE_COORD_1), 1}, {RV_ENUM(GL_MAP2_TEXTURE_COORD_2), 2}, {RV_ENUM(GL_MAP2_TEXTURE_COORD_3), 3},
    {RV_ENUM(GL_MAP2_TEXTURE_COORD_4), 4}, {RV_ENUM(GL_MAP2_VERTEX_3), 3},        {RV_ENUM(GL_MAP2_VERTEX_4), 4}};
bool IsMap2(GLenum aTarget) { return aTarget >= GL_MAP2_COLOR_4 && aTarget <= GL_MAP2_VERTEX_4; }

// Pixel maps with the query of their sizes.
constexpr std::pair<TNamedEnum, GLenum> kPixelMaps[] = {
    {RV_ENUM(GL_PIXEL_MAP_I_TO_I), GL_PIXEL_MAP_I_TO_I_SIZE}, {RV_ENUM(GL_PIXEL_MAP_S_TO_S), GL_PIXEL_MAP_S_TO_S_SIZE},
    {RV_ENUM(GL_PIXEL_MAP_I_TO_R), GL_PIXEL_MAP_I_TO_R_SIZE}, {RV_ENUM(GL_PIXEL_MAP_I_TO_G), GL_PIXEL_MAP_I_TO_G_SIZE},
    {RV_ENUM(GL_PIXEL_MAP_I_TO_B), GL_PIXEL_MAP_I_TO_B_SIZE}, {RV_ENUM(GL_PIXEL_MAP_I_TO_A), GL_PIXEL_MAP_I_TO_A_SIZE},
    {RV_ENUM(GL_PIXEL_MAP_R_TO_R), GL_PIXEL_MAP_R_TO_R_SIZE}, {RV_ENUM(GL_PIXEL_MAP_G_TO_G), GL_PIXEL_MAP_G_TO_G_SIZE},
    {RV_ENUM(GL_PIXEL_MAP_B_TO_B), GL_PIXEL_MAP_B_TO_B_SIZE}, {RV_ENUM(GL_PIXEL_MAP_A_TO_A), GL_PIXEL_MAP_A_TO_A_SIZE}};

GLint Integer(GLenum aName) {
  GLint v = 0;
  glGetIntegerv(aName, &v);
  return v;
}

std::string SwitchName(GLenum aCap) {
  for (const auto& list : {std::vector<TNamedEnum>(std::begin(kSwitches21), std::end(kSwitches21)),
                           std::vector<TNamedEnum>(std::begin(kLaterSwitches), std::end(kLaterSwitches))})
    for (const TNamedEnum& e : list)
      if (e.Value == aCap) return e.Name;
  const GLint lights = Integer(GL_MAX_LIGHTS), planes = Integer(GL_MAX_CLIP_PLANES);
  if (aCap >= GL_LIGHT0 && aCap < GL_LIGHT0 + static_cast<GLenum>(lights))
    return "GL_LIGHT" + std::to_string(aCap - GL_LIGHT0);
  if (aCap >= GL_CLIP_PLANE0 && aCap < GL_CLIP_PLANE0 + static_cast<GLenum>(planes))
    return "GL_CLIP_PLANE" + std::to_string(aCap - GL_CLIP_PLANE0);
  char text[32];
  std::snprintf(text, sizeof text, "switch 0x%04X", aCap);
  return text;
}

// The switches of this driver with their defaults: every enum glIsEnabled takes, client state left out;
// a switch is a unit's when flipping it on one unit leaves another as it was. Read on a context at GL's
// defaults.
struct TSwitchScan {
  std::vector<std::pair<GLenum, bool>> Context, Unit;
};

TSwitchScan ScanSwitches() {
  const TGLEntryPoints& gl = GLEntryPoints();
  TSwitchScan scan;
  while (glGetError() != GL_NO_ERROR) {
  }
  std::vector<GLenum> found;
  for (GLenum e = 0; e < 0x10000; ++e) {
    glIsEnabled(e);
    if (glGetError() == GL_NO_ERROR &&
        std::find(std::begin(kClientSwitches), std::end(kClientSwitches), e) == std::end(kClientSwitches))
      found.push_back(e);
  }
  for (GLenum cap : found) {
    const GLboolean on = glIsEnabled(cap);
    gl.ActiveTexture(GL_TEXTURE1);
    on ? glDisable(cap) : glEnable(cap);
    gl.ActiveTexture(GL_TEXTURE0);
    const bool unit = glIsEnabled(cap) == on;
    gl.ActiveTexture(GL_TEXTURE1);
    on ? glEnable(cap) : glDisable(cap);
    gl.ActiveTexture(GL_TEXTURE0);
    (unit ? scan.Unit : scan.Context).emplace_back(cap, on == GL_TRUE);
  }
  return scan;
}

// The whole state as named entries, in a fixed order.
struct TEntry {
  std::string Name;
  std::vector<double> Values;
  GLenum Switch = 0;  // the entry is this switch
  GLint Unit = -1;    // of this texture unit
};
using TRecord = std::vector<TEntry>;

std::string Text(const std::vector<double>& aValues) {
  std::ostringstream out;
  out.precision(9);
  for (size_t i = 0; i < aValues.size(); ++i) out << (i ? " " : "") << aValues[i];
  return out.str();
}

TRecord ReadState(const TSwitchScan& aScan) {
  const TGLEntryPoints& gl = GLEntryPoints();
  TRecord r;
  GLint unitOf = -1;
  auto add = [&](std::string aName, const double* aValues, int32_t aCount, GLenum aSwitch = 0) {
    r.push_back({std::move(aName), std::vector<double>(aValues, aValues + aCount), aSwitch, unitOf});
  };
  for (const auto& sw : aScan.Context) {
    const double on = glIsEnabled(sw.first) == GL_TRUE;
    add(SwitchName(sw.first), &on, 1, sw.first);
  }
  for (const TQuery& q : kQueries) {
    GLdouble v[16] = {};
    glGetDoublev(q.Name, v);
    add(q.Text, v, q.Count);
  }
  const GLint lights = Integer(GL_MAX_LIGHTS);
  for (GLint i = 0; i < lights; ++i)
    for (const TQuery& q : kLightQueries) {
      GLfloat f[4] = {};
      glGetLightfv(static_cast<GLenum>(GL_LIGHT0 + i), q.Name, f);
      const double v[4] = {f[0], f[1], f[2], f[3]};
      add("GL_LIGHT" + std::to_string(i) + " " + q.Text, v, q.Count);
    }
  const GLint planes = Integer(GL_MAX_CLIP_PLANES);
  for (GLint i = 0; i < planes; ++i) {
    GLdouble v[4] = {};
    glGetClipPlane(static_cast<GLenum>(GL_CLIP_PLANE0 + i), v);
    add("GL_CLIP_PLANE" + std::to_string(i) + " equation", v, 4);
  }
  for (const TNamedEnum& face : {RV_ENUM(GL_FRONT), RV_ENUM(GL_BACK)})
    for (const TQuery& q : kMaterialQueries) {
      GLfloat f[4] = {};
      glGetMaterialfv(face.Value, q.Name, f);
      const double v[4] = {f[0], f[1], f[2], f[3]};
      add(std::string("material ") + face.Name + " " + q.Text, v, q.Count);
    }
  const GLint active = Integer(GL_ACTIVE_TEXTURE);
  const GLint units = std::min(Integer(GL_MAX_TEXTURE_UNITS), Integer(GL_MAX_TEXTURE_COORDS));
  for (GLint u = 0; u < units; ++u) {
    gl.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    unitOf = u;
    const std::string unit = "unit " + std::to_string(u) + " ";
    for (const auto& sw : aScan.Unit) {
      const double on = glIsEnabled(sw.first) == GL_TRUE;
      add(unit + SwitchName(sw.first), &on, 1, sw.first);
    }
    for (const auto& [target, q] : kEnvQueries) {
      GLfloat f[4] = {};
      glGetTexEnvfv(target, q.Name, f);
      const double v[4] = {f[0], f[1], f[2], f[3]};
      add(unit + q.Text, v, q.Count);
    }
    for (const TNamedEnum& coord : kGenCoords)
      for (const TQuery& q : kGenQueries) {
        GLdouble v[4] = {};
        glGetTexGendv(coord.Value, q.Name, v);
        add(unit + coord.Name + " " + q.Text, v, q.Count);
      }
    for (const TQuery& q : kUnitQueries) {
      GLdouble v[16] = {};
      glGetDoublev(q.Name, v);
      add(unit + q.Text, v, q.Count);
    }
  }
  gl.ActiveTexture(static_cast<GLenum>(active));
  unitOf = -1;
  for (const TMapKind& m : kMaps) {
    GLint order[2] = {1, 1};
    GLdouble domain[4] = {};
    glGetMapiv(m.Target.Value, GL_ORDER, order);
    glGetMapdv(m.Target.Value, GL_DOMAIN, domain);
    const bool two = IsMap2(m.Target.Value);
    std::vector<GLdouble> points(static_cast<size_t>(order[0] * (two ? order[1] : 1) * m.Components));
    glGetMapdv(m.Target.Value, GL_COEFF, points.data());
    const double o[2] = {static_cast<double>(order[0]), static_cast<double>(order[1])};
    add(std::string(m.Target.Name) + " order", o, two ? 2 : 1);
    add(std::string(m.Target.Name) + " domain", domain, two ? 4 : 2);
    add(std::string(m.Target.Name) + " points", points.data(), static_cast<int32_t>(points.size()));
  }
  for (const auto& [map, size] : kPixelMaps) {
    std::vector<GLfloat> f(static_cast<size_t>(Integer(size)));
    glGetPixelMapfv(map.Value, f.data());
    add(map.Name, std::vector<double>(f.begin(), f.end()).data(), static_cast<int32_t>(f.size()));
  }
  {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    for (GLenum p : {GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS})
      glPixelStorei(p, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    GLubyte stipple[128] = {};
    glGetPolygonStipple(stipple);
    glPopClientAttrib();
    add("polygon stipple", std::vector<double>(stipple, stipple + 128).data(), 128);
  }
  return r;
}

// Every entry set away from GL's defaults, with values that differ between lights, planes and units.
// Lights, planes and eye planes are given under a model-view that is not the identity.
void SetEverythingAwayFromDefaults(const TSwitchScan& aScan, std::vector<GLuint>& aTextures) {
  const TGLEntryPoints& gl = GLEntryPoints();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1, -2, 3);
  glRotatef(30, 1, 2, 3);

  for (GLenum hint :
       {GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT, GL_POLYGON_SMOOTH_HINT, GL_FOG_HINT,
        GL_GENERATE_MIPMAP_HINT, GL_TEXTURE_COMPRESSION_HINT, GL_FRAGMENT_SHADER_DERIVATIVE_HINT})
    glHint(hint, GL_NICEST);
  const std::pair<GLenum, GLint> store[] = {
      {GL_UNPACK_SWAP_BYTES, 1}, {GL_UNPACK_LSB_FIRST, 1},   {GL_UNPACK_ROW_LENGTH, 7},  {GL_UNPACK_IMAGE_HEIGHT, 5},
      {GL_UNPACK_SKIP_ROWS, 2},  {GL_UNPACK_SKIP_PIXELS, 3}, {GL_UNPACK_SKIP_IMAGES, 1}, {GL_UNPACK_ALIGNMENT, 2},
      {GL_PACK_SWAP_BYTES, 1},   {GL_PACK_LSB_FIRST, 1},     {GL_PACK_ROW_LENGTH, 9},    {GL_PACK_IMAGE_HEIGHT, 6},
      {GL_PACK_SKIP_ROWS, 4},    {GL_PACK_SKIP_PIXELS, 5},   {GL_PACK_SKIP_IMAGES, 2},   {GL_PACK_ALIGNMENT, 8}};
  // The stipple and the maps first: they are read with the pixel store, which comes after them.
  GLubyte stipple[128];
  for (int i = 0; i < 128; ++i) stipple[i] = static_cast<GLubyte>(i * 7 + 1);
  glPolygonStipple(stipple);
  for (size_t i = 0; i < std::size(kPixelMaps); ++i) {
    const GLenum map = kPixelMaps[i].first.Value;
    const bool indices = map == GL_PIXEL_MAP_I_TO_I || map == GL_PIXEL_MAP_S_TO_S;
    const GLfloat values[4] = {indices ? 3.0f : 0.25f, indices ? 1.0f : 0.5f, indices ? 2.0f : 0.75f,
                               static_cast<GLfloat>(i) / 16};
    glPixelMapfv(map, 4, values);
  }
  for (const TMapKind& m : kMaps) {
    std::vector<GLdouble> points(static_cast<size_t>(2 * 3 * m.Components));
    for (size_t i = 0; i < points.size(); ++i) points[i] = 0.125 * static_cast<double>(i + 1) + m.Target.Value % 7;
    if (IsMap2(m.Target.Value))
      glMap2d(m.Target.Value, 0.1, 0.9, 3 * m.Components, 2, 0.2, 0.8, m.Components, 3, points.data());
    else
      glMap1d(m.Target.Value, 0.5, 2, m.Components, 3, points.data());
  }
  for (const auto& [name, value] : store) glPixelStorei(name, value);

  glPixelTransferi(GL_MAP_COLOR, GL_TRUE);
  glPixelTransferi(GL_MAP_STENCIL, GL_TRUE);
  glPixelTransferi(GL_INDEX_SHIFT, 2);
  glPixelTransferi(GL_INDEX_OFFSET, 3);
  float scale = 1.25f;
  for (GLenum p : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE, GL_DEPTH_SCALE})
    glPixelTransferf(p, scale += 0.25f);
  float bias = 0.0f;
  for (GLenum p : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS, GL_DEPTH_BIAS})
    glPixelTransferf(p, bias += 0.125f);
  glPixelZoom(2, -1.5f);

  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_DENSITY, 0.5f);
  glFogf(GL_FOG_START, 2);
  glFogf(GL_FOG_END, 9);
  glFogf(GL_FOG_INDEX, 4);
  const GLfloat fogColor[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  glFogfv(GL_FOG_COLOR, fogColor);
  glFogi(GL_FOG_COORD_SRC, GL_FOG_COORD);
  const GLfloat ambient[4] = {0.3f, 0.1f, 0.2f, 0.5f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glShadeModel(GL_FLAT);
  gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);

  glPointSize(3);
  gl.PointParameterfv(GL_POINT_SIZE_MIN, std::vector<GLfloat>{2}.data());
  gl.PointParameterfv(GL_POINT_SIZE_MAX, std::vector<GLfloat>{40}.data());
  gl.PointParameterfv(GL_POINT_FADE_THRESHOLD_SIZE, std::vector<GLfloat>{2.5f}.data());
  gl.PointParameterfv(GL_POINT_DISTANCE_ATTENUATION, std::vector<GLfloat>{1, 0.5f, 0.25f}.data());
  gl.PointParameterfv(GL_POINT_SPRITE_COORD_ORIGIN, std::vector<GLfloat>{GL_LOWER_LEFT}.data());
  glLineWidth(2.5f);
  glLineStipple(3, 0xAAAA);
  glPolygonMode(GL_FRONT, GL_LINE);
  glPolygonMode(GL_BACK, GL_POINT);
  glPolygonOffset(1.5f, 2.5f);
  glCullFace(GL_FRONT);
  glFrontFace(GL_CW);
  gl.SampleCoverage(0.5f, GL_TRUE);
  glScissor(1, 2, 30, 40);
  glViewport(3, 4, 50, 20);
  glDepthRange(0.25, 0.75);
  glAlphaFunc(GL_GREATER, 0.5f);
  gl.StencilFuncSeparate(GL_FRONT, GL_LESS, 3, 0x0F);
  gl.StencilFuncSeparate(GL_BACK, GL_GEQUAL, 2, 0xF0);
  gl.StencilOpSeparate(GL_FRONT, GL_INCR, GL_DECR, GL_INVERT);
  gl.StencilOpSeparate(GL_BACK, GL_REPLACE, GL_ZERO, GL_INCR_WRAP);
  gl.StencilMaskSeparate(GL_FRONT, 0x12);
  gl.StencilMaskSeparate(GL_BACK, 0x34);
  glDepthFunc(GL_GEQUAL);
  glDepthMask(GL_FALSE);
  gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR, GL_ONE);
  gl.BlendEquationSeparate(GL_FUNC_SUBTRACT, GL_MAX);
  gl.BlendColor(0.1f, 0.2f, 0.3f, 0.4f);
  glLogicOp(GL_XOR);
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
  glIndexMask(5);
  glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
  glClearIndex(3);
  glClearDepth(0.5);
  glClearStencil(5);
  glClearAccum(0.5f, 0.4f, 0.3f, 0.2f);
  glDrawBuffer(GL_FRONT);
  glReadBuffer(GL_NONE);
  glListBase(7);
  glMapGrid1d(5, 0.2, 0.8);
  glMapGrid2d(4, 0.1, 0.9, 6, 0.3, 0.7);

  const GLint lights = Integer(GL_MAX_LIGHTS);
  for (GLint i = 0; i < lights; ++i) {
    const auto light = static_cast<GLenum>(GL_LIGHT0 + i);
    const GLfloat k = static_cast<GLfloat>(i) / 16;
    const GLfloat ambientL[4] = {0.1f + k, 0.2f, 0.3f, 0.4f}, diffuse[4] = {0.5f, 0.6f + k, 0.7f, 0.8f},
                  specular[4] = {0.9f, 0.8f, 0.7f + k, 0.6f}, position[4] = {1.0f + k, 2, 3, 1},
                  direction[3] = {0, -1, k};
    glLightfv(light, GL_AMBIENT, ambientL);
    glLightfv(light, GL_DIFFUSE, diffuse);
    glLightfv(light, GL_SPECULAR, specular);
    glLightfv(light, GL_POSITION, position);
    glLightfv(light, GL_SPOT_DIRECTION, direction);
    glLightf(light, GL_SPOT_EXPONENT, 2 + k);
    glLightf(light, GL_SPOT_CUTOFF, 30 + k);
    glLightf(light, GL_CONSTANT_ATTENUATION, 2 + k);
    glLightf(light, GL_LINEAR_ATTENUATION, 0.5f + k);
    glLightf(light, GL_QUADRATIC_ATTENUATION, 0.25f + k);
  }
  const GLint planes = Integer(GL_MAX_CLIP_PLANES);
  for (GLint i = 0; i < planes; ++i) {
    const GLdouble equation[4] = {1, static_cast<double>(i), 2, 3};
    glClipPlane(static_cast<GLenum>(GL_CLIP_PLANE0 + i), equation);
  }
  for (GLenum face : {GL_FRONT, GL_BACK}) {
    const GLfloat k = face == GL_FRONT ? 0.0f : 0.05f;
    const GLfloat a[4] = {0.1f + k, 0.2f, 0.3f, 0.4f}, d[4] = {0.5f, 0.6f + k, 0.7f, 0.8f},
                  s[4] = {0.9f, 0.8f, 0.7f + k, 0.6f}, e[4] = {0.2f, 0.3f, 0.4f + k, 0.5f}, indexes[3] = {1, 2, 3 + k};
    glMaterialfv(face, GL_AMBIENT, a);
    glMaterialfv(face, GL_DIFFUSE, d);
    glMaterialfv(face, GL_SPECULAR, s);
    glMaterialfv(face, GL_EMISSION, e);
    glMaterialf(face, GL_SHININESS, 10 + 100 * k);
    glMaterialfv(face, GL_COLOR_INDEXES, indexes);
  }
  glColor4f(0.9f, 0.8f, 0.7f, 0.6f);
  gl.SecondaryColor3fv(std::vector<GLfloat>{0.1f, 0.2f, 0.3f}.data());
  glIndexf(5);
  glNormal3f(0, 1, 0);
  gl.FogCoordf(2);
  glEdgeFlag(GL_FALSE);
  // The tracked back specular takes the current colour.
  glColorMaterial(GL_BACK, GL_SPECULAR);

  const GLint units = std::min(Integer(GL_MAX_TEXTURE_UNITS), Integer(GL_MAX_TEXTURE_COORDS));
  for (GLint u = 0; u < units; ++u) {
    const auto unit = static_cast<GLenum>(GL_TEXTURE0 + u);
    const auto k = static_cast<GLfloat>(u) / 16;
    gl.ActiveTexture(unit);
    for (GLenum target : kBoundTargets) {
      GLuint name = 0;
      glGenTextures(1, &name);
      glBindTexture(target, name);
      aTextures.push_back(name);
    }
    const std::pair<GLenum, GLint> env[] = {{GL_TEXTURE_ENV_MODE, GL_COMBINE},
                                            {GL_COMBINE_RGB, GL_INTERPOLATE},
                                            {GL_COMBINE_ALPHA, GL_ADD},
                                            {GL_SRC0_RGB, GL_PREVIOUS},
                                            {GL_SRC1_RGB, GL_CONSTANT},
                                            {GL_SRC2_RGB, GL_TEXTURE},
                                            {GL_SRC0_ALPHA, GL_PREVIOUS},
                                            {GL_SRC1_ALPHA, GL_CONSTANT},
                                            {GL_SRC2_ALPHA, GL_TEXTURE},
                                            {GL_OPERAND0_RGB, GL_ONE_MINUS_SRC_COLOR},
                                            {GL_OPERAND1_RGB, GL_SRC_ALPHA},
                                            {GL_OPERAND2_RGB, GL_SRC_COLOR},
                                            {GL_OPERAND0_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                                            {GL_OPERAND1_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                                            {GL_OPERAND2_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                                            {GL_RGB_SCALE, 2},
                                            {GL_ALPHA_SCALE, 4}};
    for (const auto& [name, value] : env) glTexEnvi(GL_TEXTURE_ENV, name, value);
    const GLfloat envColor[4] = {0.1f + k, 0.2f, 0.3f, 0.4f};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColor);
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 0.5f + k);
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
    for (const TNamedEnum& coord : kGenCoords) {
      const GLdouble object[4] = {1.0 + k, 2, static_cast<double>(coord.Value % 5), 4};
      const GLdouble eye[4] = {4, 3.0 + k, 2, static_cast<double>(coord.Value % 7)};
      glTexGeni(coord.Value, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
      glTexGendv(coord.Value, GL_OBJECT_PLANE, object);
      glTexGendv(coord.Value, GL_EYE_PLANE, eye);
    }
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(1 + k, 2, 3);
    glMatrixMode(GL_MODELVIEW);
    gl.MultiTexCoord4fv(unit, std::vector<GLfloat>{k, 0.5f, 0.25f, 2}.data());
    for (const auto& [cap, on] : aScan.Unit) on ? glDisable(cap) : glEnable(cap);
  }
  gl.ActiveTexture(GL_TEXTURE3);
  gl.ClientActiveTexture(GL_TEXTURE5);

  // Switches last: colour material then takes the current colour, as it would in the program.
  for (const auto& [cap, on] : aScan.Context) on ? glDisable(cap) : glEnable(cap);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-2, 3, -4, 5, 1, 20);
  glMatrixMode(GL_TEXTURE);
}

// The entries of aGot that differ from aWant's, one line each: what a renewal lost.
std::string Differences(const TRecord& aWant, const TRecord& aGot, bool aWantEqual) {
  std::string out;
  for (size_t i = 0; i < aWant.size() && i < aGot.size(); ++i)
    if ((aWant[i].Values == aGot[i].Values) != aWantEqual)
      out += aWant[i].Name + ": " + Text(aWant[i].Values) + (aWantEqual ? " became " : " is still ") +
             Text(aGot[i].Values) + "\n";
  return out;
}

// What a pass split over helper contexts leaves to the window's context, by the entry's name (or the start
// of a name, ending in '_'), and why: it draws filled triangles from arrays in buffers, 2D-textured on
// units 0 and 1 with a plain environment, into targets of the helpers' own, and refuses to split under
// every switch it does not take (checked apart); values acting only under such a switch go with it.
struct TLeft {
  const char* Name;
  const char* Why;
};
constexpr TLeft kLeftByAPass[] = {
    {"GL_GENERATE_MIPMAP_HINT", "texture uploads"},
    {"GL_TEXTURE_COMPRESSION_HINT", "texture uploads"},
    {"GL_FRAGMENT_SHADER_DERIVATIVE_HINT", "programs, which a pass refuses"},
    {"GL_UNPACK_", "pixel transfers, which a pass makes none of"},
    {"GL_PACK_", "pixel transfers"},
    {"GL_MAP_COLOR", "pixel transfers"},
    {"GL_MAP_STENCIL", "pixel transfers"},
    {"GL_INDEX_SHIFT", "pixel transfers"},
    {"GL_INDEX_OFFSET", "pixel transfers"},
    {"GL_RED_SCALE", "pixel transfers"},
    {"GL_RED_BIAS", "pixel transfers"},
    {"GL_GREEN_SCALE", "pixel transfers"},
    {"GL_GREEN_BIAS", "pixel transfers"},
    {"GL_BLUE_SCALE", "pixel transfers"},
    {"GL_BLUE_BIAS", "pixel transfers"},
    {"GL_ALPHA_SCALE", "pixel transfers"},
    {"GL_ALPHA_BIAS", "pixel transfers"},
    {"GL_DEPTH_SCALE", "pixel transfers"},
    {"GL_DEPTH_BIAS", "pixel transfers"},
    {"GL_ZOOM_X", "pixel transfers"},
    {"GL_ZOOM_Y", "pixel transfers"},
    {"GL_PIXEL_MAP_", "pixel transfers"},
    {"GL_FOG_MODE", "under GL_FOG"},
    {"GL_FOG_DENSITY", "under GL_FOG"},
    {"GL_FOG_START", "under GL_FOG"},
    {"GL_FOG_END", "under GL_FOG"},
    {"GL_FOG_INDEX", "under GL_FOG"},
    {"GL_FOG_COLOR", "under GL_FOG"},
    {"GL_FOG_COORD_SRC", "under GL_FOG"},
    {"GL_CURRENT_FOG_COORD", "under GL_FOG"},
    {"GL_POINT_SMOOTH", "points"},
    {"GL_POINT_SPRITE", "points"},
    {"GL_POINT_SIZE", "points"},
    {"GL_POINT_SIZE_MIN", "points"},
    {"GL_POINT_SIZE_MAX", "points"},
    {"GL_POINT_FADE_THRESHOLD_SIZE", "points"},
    {"GL_POINT_DISTANCE_ATTENUATION", "points"},
    {"GL_POINT_SPRITE_COORD_ORIGIN", "points"},
    {"GL_VERTEX_PROGRAM_POINT_SIZE", "points"},
    {"GL_POLYGON_OFFSET_POINT", "points"},
    {"GL_LINE_SMOOTH", "lines"},
    {"GL_LINE_STIPPLE", "lines"},
    {"GL_LINE_WIDTH", "lines"},
    {"GL_LINE_STIPPLE_REPEAT", "lines"},
    {"GL_LINE_STIPPLE_PATTERN", "lines"},
    {"GL_POLYGON_OFFSET_LINE", "lines"},
    {"GL_EDGE_FLAG", "polygons drawn as lines or points"},
    {"GL_POLYGON_MODE", "a pass splits only with polygons filled"},
    {"GL_AUTO_NORMAL", "evaluators"},
    {"GL_MAP1_", "evaluators"},
    {"GL_MAP2_", "evaluators"},
    {"GL_TEXTURE_CUBE_MAP_SEAMLESS", "cube maps, which a pass refuses on every unit"},
    {"GL_DEBUG_OUTPUT", "debug messages"},
    {"GL_DEBUG_OUTPUT_SYNCHRONOUS", "debug messages"},
    {"GL_SAMPLE_COVERAGE_VALUE", "under GL_SAMPLE_COVERAGE"},
    {"GL_SAMPLE_COVERAGE_INVERT", "under GL_SAMPLE_COVERAGE"},
    {"GL_STENCIL_FUNC", "under GL_STENCIL_TEST, which the helpers set for their marks"},
    {"GL_STENCIL_REF", "under GL_STENCIL_TEST"},
    {"GL_STENCIL_VALUE_MASK", "under GL_STENCIL_TEST"},
    {"GL_STENCIL_FAIL", "under GL_STENCIL_TEST"},
    {"GL_STENCIL_PASS_DEPTH_FAIL", "under GL_STENCIL_TEST"},
    {"GL_STENCIL_PASS_DEPTH_PASS", "under GL_STENCIL_TEST"},
    {"GL_STENCIL_WRITEMASK", "under GL_STENCIL_TEST"},
    {"GL_STENCIL_BACK_", "under GL_STENCIL_TEST"},
    {"GL_DEPTH_WRITEMASK", "a pass splits only with depth writes"},
    {"GL_BLEND_SRC_RGB", "under GL_BLEND"},
    {"GL_BLEND_DST_RGB", "under GL_BLEND"},
    {"GL_BLEND_SRC_ALPHA", "under GL_BLEND"},
    {"GL_BLEND_DST_ALPHA", "under GL_BLEND"},
    {"GL_BLEND_EQUATION_RGB", "under GL_BLEND"},
    {"GL_BLEND_EQUATION_ALPHA", "under GL_BLEND"},
    {"GL_BLEND_COLOR", "under GL_BLEND"},
    {"GL_LOGIC_OP_MODE", "under GL_COLOR_LOGIC_OP"},
    {"GL_INDEX_WRITEMASK", "colour-index mode, which no context here has"},
    {"GL_CURRENT_INDEX", "colour-index mode"},
    {"GL_COLOR_INDEXES", "colour-index mode"},
    {"GL_COLOR_CLEAR_VALUE", "clears: the helpers clear their own targets"},
    {"GL_INDEX_CLEAR_VALUE", "clears"},
    {"GL_DEPTH_CLEAR_VALUE", "clears"},
    {"GL_STENCIL_CLEAR_VALUE", "clears"},
    {"GL_ACCUM_CLEAR_VALUE", "clears"},
    {"GL_DRAW_BUFFER", "the helpers draw into targets of their own"},
    {"GL_READ_BUFFER", "the helpers draw into targets of their own"},
    {"GL_LIST_BASE", "display lists, which a pass calls none of"},
    {"GL_ACTIVE_TEXTURE", "a selector a pass sets for itself"},
    {"GL_CLIENT_ACTIVE_TEXTURE", "a selector a pass sets for itself"},
    {"GL_MATRIX_MODE", "a selector a pass sets for itself"},
    {"polygon stipple", "under GL_POLYGON_STIPPLE"},
};
// The same for an entry of texture unit 0 or 1; units past them must not texture.
constexpr TLeft kLeftOnAUnit[] = {
    {"GL_COMBINE_RGB", "the combiner's, under GL_COMBINE, which a pass refuses"},
    {"GL_COMBINE_ALPHA", "the combiner's"},
    {"GL_SRC0_", "the combiner's"},
    {"GL_SRC1_", "the combiner's"},
    {"GL_SRC2_", "the combiner's"},
    {"GL_OPERAND0_", "the combiner's"},
    {"GL_OPERAND1_", "the combiner's"},
    {"GL_OPERAND2_", "the combiner's"},
    {"GL_RGB_SCALE", "the combiner's"},
    {"GL_ALPHA_SCALE", "the combiner's"},
    {"GL_COORD_REPLACE", "points"},
    {"GL_S ", "under coordinate generation, which a pass refuses"},
    {"GL_T ", "under coordinate generation"},
    {"GL_R ", "under coordinate generation"},
    {"GL_Q ", "under coordinate generation"},
    {"GL_TEXTURE_BINDING_1D", "under its target's switch, which a pass refuses"},
    {"GL_TEXTURE_BINDING_3D", "under its target's switch"},
    {"GL_TEXTURE_BINDING_CUBE_MAP", "under its target's switch"},
    {"GL_TEXTURE_BINDING_RECTANGLE", "under its target's switch"},
};

// Why a split pass leaves aEntry to the window's context ("" when its helpers must carry it).
std::string LeftByAPass(const TEntry& aEntry) {
  std::string name = aEntry.Name;
  for (const char* prefix : {"material GL_FRONT ", "material GL_BACK "})
    if (name.rfind(prefix, 0) == 0) name = name.substr(std::strlen(prefix));
  const auto named = [&name](const TLeft& l) {
    const size_t n = std::strlen(l.Name);
    return name == l.Name || ((l.Name[n - 1] == '_' || l.Name[n - 1] == ' ') && name.rfind(l.Name, 0) == 0);
  };
  if (aEntry.Unit >= 0) {
    if (aEntry.Switch == 0 && aEntry.Unit >= kGLPassUnits) return "a unit past those a pass textures with";
    name = name.substr(name.find(' ', 5) + 1);  // past "unit N "
    for (const TLeft& l : kLeftOnAUnit)
      if (named(l)) return l.Why;
  }
  for (const TLeft& l : kLeftByAPass)
    if (named(l)) return l.Why;
  return "";
}

const TEntry* Find(const TRecord& aRecord, const std::string& aName, bool aSwitch) {
  for (const TEntry& e : aRecord)
    if (e.Name == aName && (e.Switch != 0) == aSwitch) return &e;
  return nullptr;
}

// Whether aEntry is a material parameter that colour material tracks in aRecord: drawn from the current
// colour, whatever the material holds. A helper writes a selection's material and then its colour, so it
// holds the colour there where the window may still hold the material it had when the switch went on.
bool Tracked(const TRecord& aRecord, const TEntry& aEntry) {
  const TEntry* on = Find(aRecord, "GL_COLOR_MATERIAL", true);
  const TEntry* face = Find(aRecord, "GL_COLOR_MATERIAL_FACE", false);
  const TEntry* parameter = Find(aRecord, "GL_COLOR_MATERIAL_PARAMETER", false);
  if (on == nullptr || on->Values[0] == 0 || face == nullptr || parameter == nullptr) return false;
  const auto f = static_cast<GLenum>(face->Values[0]), p = static_cast<GLenum>(parameter->Values[0]);
  for (const TNamedEnum& side : {RV_ENUM(GL_FRONT), RV_ENUM(GL_BACK)}) {
    if (f != side.Value && f != GL_FRONT_AND_BACK) continue;
    for (const TNamedEnum& name :
         {RV_ENUM(GL_AMBIENT), RV_ENUM(GL_DIFFUSE), RV_ENUM(GL_SPECULAR), RV_ENUM(GL_EMISSION)}) {
      const bool tracked =
          p == name.Value || (p == GL_AMBIENT_AND_DIFFUSE && (name.Value == GL_AMBIENT || name.Value == GL_DIFFUSE));
      if (tracked && aEntry.Name == std::string("material ") + side.Name + " " + name.Name) return true;
    }
  }
  return false;
}

// The entries of aGot that differ from aWant's and that a split pass draws with, one line each: what the
// helpers lost. The switches they did not take go to aSwitches, to be checked to keep a pass on one context.
std::string HelpersLost(const TRecord& aWant, const TRecord& aGot, std::vector<TEntry>& aSwitches) {
  std::string out;
  const TEntry* colour = Find(aWant, "GL_CURRENT_COLOR", false);
  for (size_t i = 0; i < aWant.size() && i < aGot.size(); ++i) {
    if (aWant[i].Values == aGot[i].Values || !LeftByAPass(aWant[i]).empty()) continue;
    if (colour != nullptr && Tracked(aWant, aWant[i]) && aGot[i].Values == colour->Values) continue;
    if (aWant[i].Switch != 0)
      aSwitches.push_back(aWant[i]);
    else
      out += aWant[i].Name + ": " + Text(aWant[i].Values) + " became " + Text(aGot[i].Values) + "\n";
  }
  return out;
}

// Flips a switch, of a unit if it is one's.
void Flip(const TEntry& aSwitch) {
  const TGLEntryPoints& gl = GLEntryPoints();
  if (aSwitch.Unit >= 0) gl.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + aSwitch.Unit));
  glIsEnabled(aSwitch.Switch) ? glDisable(aSwitch.Switch) : glEnable(aSwitch.Switch);
  gl.ActiveTexture(GL_TEXTURE0);
}

// The old context draws to a pbuffer with a stencil buffer: without one GL reads the stencil references
// back as 0 whatever was set.
class OpglContextStateTest : public TGlFixture {
 protected:
  void SetUp() override {
    TGlFixture::SetUp();
    TEglConfigRequest request;
    request.StencilBits = 8;
    FConfig = EglChooseConfig(Display(), request);
    ASSERT_NE(FConfig, nullptr) << "no config with a stencil buffer";
    FOld = EglCreateContext(Display(), FConfig);
    FSurface = EglCreatePbufferSurface(Display(), FConfig, kWidth, kHeight);
    ASSERT_TRUE(FOld != nullptr && FSurface != nullptr) << EglErrorText();
    ASSERT_TRUE(EglMakeCurrent(FSurface, FOld)) << EglErrorText();
  }

  void TearDown() override {
    if (FOld != nullptr && FSurface != nullptr && EglMakeCurrent(FSurface, FOld) && !FTextures.empty())
      glDeleteTextures(static_cast<GLsizei>(FTextures.size()), FTextures.data());
    for (TEglContext c : {FFresh, FRenewed, FOld})
      if (c != nullptr) EglDestroyContext(c);
    if (FSurface != nullptr) EglDestroySurface(FSurface);
    TGlFixture::TearDown();
  }

  // A context in the old one's share group, made current on its pbuffer, as the view's is.
  void RenewContext(TEglContext& aContext) {
    aContext = EglCreateContext(Display(), FConfig, FOld);
    ASSERT_NE(aContext, nullptr) << EglErrorText();
    ASSERT_TRUE(EglMakeCurrent(FSurface, aContext)) << EglErrorText();
  }

  TEglConfig FConfig = nullptr;
  TEglContext FOld = nullptr, FRenewed = nullptr, FFresh = nullptr;
  TEglSurface FSurface = nullptr;
  std::vector<GLuint> FTextures;
};

struct TCopyCase {
  const char* Name;
  bool Helpers;    // the split's helpers take the copy, not the renewal
  bool TargetSet;  // the new context is set away from the defaults before the copy is written
};

void PrintTo(const TCopyCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class OpglContextStateCopy : public OpglContextStateTest, public testing::WithParamInterface<TCopyCase> {};

TEST_P(OpglContextStateCopy, ANewContextGivenTheCopyReadsAsTheOldOne) {
  const bool helpers = GetParam().Helpers;
  ASSERT_TRUE(GLEntryPoints().HasGroups(egMultitexture | egContextState));
  const TSwitchScan scan = ScanSwitches();
  for (const TNamedEnum& e : kSwitches21) {
    const auto named = [&](const auto& aSwitch) { return aSwitch.first == e.Value; };
    EXPECT_TRUE(std::any_of(scan.Context.begin(), scan.Context.end(), named) ||
                std::any_of(scan.Unit.begin(), scan.Unit.end(), named))
        << e.Name << " is not among the driver's switches";
  }
  const TRecord defaults = ReadState(scan);
  ASSERT_TRUE(NoGlError());

  SetEverythingAwayFromDefaults(scan, FTextures);
  ASSERT_TRUE(NoGlError());
  const TRecord before = ReadState(scan);
  ASSERT_EQ(before.size(), defaults.size());
  // The set-up reaches every entry, so none can be carried by chance.
  EXPECT_EQ(Differences(defaults, before, false), "") << "entries the set-up leaves at GL's defaults";

  TGLContextState state;
  TSplitFrameState frame;
  TSplitMaterialState selection;
  if (helpers) {
    frame.Capture(kWidth, kHeight);
    selection.Capture();
  } else {
    state.Capture();
  }
  ASSERT_NO_FATAL_FAILURE(RenewContext(FRenewed));
  if (GetParam().TargetSet) {
    // A model-view that is not the identity, colour material on for another material, a pixel store that
    // is not GL's, a unit other than the first active: the copy must not depend on the target being fresh.
    SetEverythingAwayFromDefaults(scan, FTextures);
    glMatrixMode(GL_MODELVIEW);
    glRotatef(45, 0, 0, 1);
    glColorMaterial(GL_FRONT, GL_AMBIENT);
  } else {
    EXPECT_EQ(Differences(before, ReadState(scan), false), "") << "the new context did not start from the defaults";
  }
  if (helpers) {
    frame.Apply();
    selection.Apply();
  } else {
    state.Apply();
  }
  EXPECT_TRUE(NoGlError());
  const TRecord after = ReadState(scan);
  ASSERT_EQ(after.size(), before.size());
  if (!helpers) {
    EXPECT_EQ(Differences(before, after, true), "") << "entries the renewal lost";
    return;
  }
  std::vector<TEntry> switches;
  EXPECT_EQ(HelpersLost(before, after, switches), "") << "entries the split's helpers lost";
  // Each switch they did not take keeps a pass on one context, alone on a context a pass splits under.
  ASSERT_NO_FATAL_FAILURE(RenewContext(FFresh));
  glEnable(GL_DEPTH_TEST);
  ASSERT_STREQ(SplitStateUncopied(), "");
  for (const TEntry& e : switches) {
    Flip(e);
    EXPECT_STRNE(SplitStateUncopied(), "") << e.Name << ": the helpers do not take it, yet a pass under it splits";
    Flip(e);
  }
}

INSTANTIATE_TEST_SUITE_P(Copy, OpglContextStateCopy,
                         testing::Values(TCopyCase{"RenewalFreshContext", false, false},
                                         TCopyCase{"RenewalContextAlreadySet", false, true},
                                         TCopyCase{"SplitHelperFreshContext", true, false},
                                         TCopyCase{"SplitHelperAlreadySet", true, true}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// The renewal's capture and the split's (once a pass, and at a material selection).
TEST_F(OpglContextStateTest, CaptureLeavesTheContextAsItWas) {
  const TSwitchScan scan = ScanSwitches();
  SetEverythingAwayFromDefaults(scan, FTextures);
  const TRecord before = ReadState(scan);
  TGLContextState state;
  state.Capture();
  EXPECT_EQ(Differences(before, ReadState(scan), true), "");
  TSplitFrameState frame;
  frame.Capture(kWidth, kHeight);
  TSplitMaterialState selection;
  selection.Capture();
  EXPECT_EQ(Differences(before, ReadState(scan), true), "");
  EXPECT_TRUE(NoGlError());
}

// A pass's state read again into the same storage equals one read afresh: an array switched off since
// keeps nothing of where it pointed (the split's checking mode compares passes so).
TEST_F(OpglContextStateTest, APassReadAgainKeepsNothingOfAnArraySwitchedOff) {
  const TGLEntryPoints& gl = GLEntryPoints();
  GLuint buffer = 0;
  gl.GenBuffers(1, &buffer);
  gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
  const GLfloat points[18] = {};
  gl.BufferData(GL_ARRAY_BUFFER, sizeof points, points, GL_STATIC_DRAW);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glEnableClientState(GL_NORMAL_ARRAY);
  glNormalPointer(GL_FLOAT, 12, reinterpret_cast<const void*>(36));
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  TSplitFrameState reused, fresh;
  EXPECT_TRUE(reused.Capture(kWidth, kHeight));
  glDisableClientState(GL_NORMAL_ARRAY);
  EXPECT_TRUE(reused.Capture(kWidth, kHeight));
  EXPECT_TRUE(fresh.Capture(kWidth, kHeight));
  EXPECT_TRUE(reused == fresh);
  glDisableClientState(GL_VERTEX_ARRAY);
  gl.DeleteBuffers(1, &buffer);
}

// An OpenGL ES 1.1 context of the test's display, current on a pbuffer of its own while it lives: a
// fixed-function driver that lacks some of the rows the defaults' check reads (polygon stipple and mode,
// index logic, the ARB programs, most client arrays). The thread is left on no context and the desktop
// API.
class TEs1Context {
 public:
  explicit TEs1Context(TEglDisplay aDisplay) : FDisplay(aDisplay) {
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint want[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_NONE};
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    const EGLint size[] = {EGL_WIDTH, 4, EGL_HEIGHT, 4, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(FDisplay, want, &config, 1, &count) && count == 1) {
      FContext = eglCreateContext(FDisplay, config, EGL_NO_CONTEXT, version);
      FSurface = eglCreatePbufferSurface(FDisplay, config, size);
    }
  }
  ~TEs1Context() {
    eglMakeCurrent(FDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (FSurface != EGL_NO_SURFACE) eglDestroySurface(FDisplay, FSurface);
    if (FContext != EGL_NO_CONTEXT) eglDestroyContext(FDisplay, FContext);
    eglBindAPI(EGL_OPENGL_API);
  }
  TEs1Context(const TEs1Context&) = delete;
  TEs1Context& operator=(const TEs1Context&) = delete;
  bool MakeCurrent() const {
    return FContext != EGL_NO_CONTEXT && FSurface != EGL_NO_SURFACE &&
           eglMakeCurrent(FDisplay, FSurface, FSurface, FContext) == EGL_TRUE;
  }

 private:
  EGLDisplay FDisplay;
  EGLContext FContext = EGL_NO_CONTEXT;
  EGLSurface FSurface = EGL_NO_SURFACE;
};

// The defaults' check keeps only the rows GL took when it read them: on a driver that lacks some, it asks
// about none of those on every pass (each would leave an error in the caller's context), and the rows the
// driver has are still checked, a row read after a refused query too.
TEST_F(OpglContextStateTest, TheDefaultsCheckLeavesOutTheRowsTheDriverLacks) {
  ASSERT_TRUE(GLEntryPoints().HasGroups(egMultitexture));
  TEs1Context es1(Display());
  ASSERT_TRUE(es1.MakeCurrent()) << "no OpenGL ES 1.1 context: " << EglErrorText();
  glIsEnabled(GL_POLYGON_STIPPLE);
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM)) << "the driver has the rows this test leaves out";
  TGLPassDefaults defaults;
  defaults.Capture();
  EXPECT_TRUE(NoGlError());
  EXPECT_STREQ(defaults.Away(), "");
  EXPECT_TRUE(NoGlError()) << "the check asked about a row GL did not take";
  struct TTaken {
    const char* Name;
    void (*Set)(bool aAway);
  };
  const TTaken taken[] = {
      {"GL_BLEND", [](bool aAway) { aAway ? glEnable(GL_BLEND) : glDisable(GL_BLEND); }},
      {"GL_STENCIL_TEST", [](bool aAway) { aAway ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST); }},
      {"GL_DEPTH_WRITEMASK", [](bool aAway) { glDepthMask(aAway ? GL_FALSE : GL_TRUE); }},
      // Read just after a count this driver refuses (GL_MAX_TEXTURE_COORDS): that error is not its own.
      {"GL_COLOR_ARRAY",
       [](bool aAway) { aAway ? glEnableClientState(GL_COLOR_ARRAY) : glDisableClientState(GL_COLOR_ARRAY); }},
  };
  for (const TTaken& t : taken) {
    t.Set(true);
    EXPECT_STREQ(defaults.Away(), t.Name);
    t.Set(false);
  }
  EXPECT_STREQ(defaults.Away(), "");
  EXPECT_TRUE(NoGlError());
}

TEST_F(OpglContextStateTest, ApplyBeforeAnyCaptureChangesNothing) {
  const TSwitchScan scan = ScanSwitches();
  const TRecord before = ReadState(scan);
  TGLContextState state;
  state.Apply();
  EXPECT_EQ(Differences(before, ReadState(scan), true), "");
  EXPECT_TRUE(NoGlError());
}

}  // namespace
