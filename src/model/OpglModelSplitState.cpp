// Tests: tests/modelgl/ModelSplitTest.cpp tests/scene/OpglContextStateTest.cpp
#include "model/OpglModelSplitState.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/EglContext.h"
#include "platform/Errors.h"
#include "scene/OpglEntryPoints.h"

namespace {

bool HasExtension(const char* aName) {
  const GLint count = SplitInteger(GL_NUM_EXTENSIONS);
  for (GLint i = 0; i < count; ++i) {
    const auto* name = reinterpret_cast<const char*>(GLEntryPoints().GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (name != nullptr && std::strcmp(name, aName) == 0) return true;
  }
  return false;
}

struct TNamed {
  GLenum Name;
  const char* Text;
};
#define RV_NAMED(x) \
  TNamed { x, #x }

// What the table does not hold that a pass must find as GL starts: the render mode, programs, target and
// vertex processing the helpers cannot take (the merge writes one target's pixels, of fixed-function
// colours).
struct TNamedValue {
  GLenum Name;
  GLint Value;
  const char* Text;
};
#define RV_VALUE(x, v) \
  TNamedValue { x, v, #x }
constexpr TNamedValue kDefaultValues[] = {RV_VALUE(GL_RENDER_MODE, GL_RENDER),
                                          RV_VALUE(GL_CURRENT_PROGRAM, 0),
                                          RV_VALUE(GL_PROGRAM_PIPELINE_BINDING, 0),
                                          RV_VALUE(GL_DRAW_FRAMEBUFFER_BINDING, 0),
                                          RV_VALUE(GL_SAMPLE_BUFFERS, 0),
                                          RV_VALUE(GL_CLAMP_VERTEX_COLOR, GL_TRUE),
                                          RV_VALUE(GL_CLAMP_FRAGMENT_COLOR, GL_FIXED_ONLY),
                                          RV_VALUE(GL_CLIP_ORIGIN, GL_LOWER_LEFT),
                                          RV_VALUE(GL_CLIP_DEPTH_MODE, GL_NEGATIVE_ONE_TO_ONE),
                                          RV_VALUE(GL_TRANSFORM_FEEDBACK_BUFFER_ACTIVE, GL_FALSE)};

// Queries whose counts the helpers' fragments would miss.
constexpr TNamed kIdleQueries[] = {RV_NAMED(GL_SAMPLES_PASSED), RV_NAMED(GL_ANY_SAMPLES_PASSED),
                                   RV_NAMED(GL_ANY_SAMPLES_PASSED_CONSERVATIVE), RV_NAMED(GL_PRIMITIVES_GENERATED)};

// Texture environment modes the copy draws alike; the combiners' many settings are not carried.
constexpr GLint kCopiedEnvModes[] = {GL_MODULATE, GL_REPLACE, GL_DECAL, GL_BLEND, GL_ADD};

struct TCapability {
  GLenum Cap;
  GLboolean Default;
};
// What a pass checks of the driver's state, found once per display.
struct TDriverState {
  bool Found = false;
  // The driver has the lights and clip planes the pass rows carry, and no more.
  bool Counts = false;
  std::vector<TCapability> Unheld;  // switches the table does not hold, with their defaults
  TGLPassDefaults Defaults;
};

// Every enum glIsEnabled takes without an error that the table does not hold, and the table's puDefault
// rows, with their values in a new context: probed on a thread and context of their own, so that the
// caller's state and pending errors stay as they are.
TDriverState ProbeDriver(TEglDisplay aDisplay) {
  TDriverState found;
  auto probe = [&] {
    TEglConfigRequest request;
    request.Pbuffer = true;
    const TEglConfig config = EglChooseConfig(aDisplay, request);
    const TEglContext context = EglCreateContext(aDisplay, config);
    const TEglSurface surface = EglCreatePbufferSurface(aDisplay, config, 1, 1);
    if (context != nullptr && surface != nullptr && EglMakeCurrent(surface, context)) {
      while (glGetError() != GL_NO_ERROR) {
      }
      found.Counts =
          SplitInteger(GL_MAX_LIGHTS) == kGLPassLights && SplitInteger(GL_MAX_CLIP_PLANES) == kGLPassClipPlanes;
      for (GLenum e = 0; e < 0x10000; ++e) {
        const GLboolean on = glIsEnabled(e);
        if (glGetError() == GL_NO_ERROR && !GLStateHoldsSwitch(e)) found.Unheld.push_back({e, on});
      }
      found.Defaults.Capture();
      found.Found = true;
      EglReleaseCurrent();
    }
    EglDestroySurface(surface);
    EglDestroyContext(context);
  };
  try {
    std::thread(probe).join();
  } catch (const std::system_error&) {
    found.Found = false;  // no thread: the passes stay on one context
  }
  return found;
}

// No unit may use the combiner, whose many settings are not carried, or a sampler object.
const char* UnitUncopied(int32_t aUnit) {
  if (aUnit < kGLPassUnits) {
    GLint mode = GL_MODULATE;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    if (std::find(std::begin(kCopiedEnvModes), std::end(kCopiedEnvModes), mode) == std::end(kCopiedEnvModes))
      return "GL_TEXTURE_ENV_MODE";
  }
  return SplitInteger(GL_SAMPLER_BINDING) != 0 ? "GL_SAMPLER_BINDING" : "";
}

const TDriverState& DriverState() {
  static std::mutex lock;
  static std::map<TEglDisplay, TDriverState> displays;
  const TEglDisplay display = EglDisplayOf(EglCurrentContext());
  std::lock_guard<std::mutex> guard(lock);
  auto it = displays.find(display);
  if (it == displays.end())
    it = displays.emplace(display, display != nullptr ? ProbeDriver(display) : TDriverState{}).first;
  return it->second;
}

}  // namespace

const char* SplitStateUncopied() {
  const TGLEntryPoints& p = GLEntryPoints();
  if (!GLPassRowsCallable()) return "the entry points the pass rows call";
  const TDriverState& driver = DriverState();
  if (!driver.Found) return "the driver's capabilities (not found)";
  if (!driver.Counts) return "GL_MAX_LIGHTS or GL_MAX_CLIP_PLANES";
  if (const char* away = driver.Defaults.Away(UnitUncopied); *away != '\0') return away;
  for (const TCapability& c : driver.Unheld)
    if (glIsEnabled(c.Cap) != c.Default) {
      thread_local char name[32];
      std::snprintf(name, sizeof name, "capability 0x%04X", c.Cap);
      return name;
    }
  for (const TNamedValue& v : kDefaultValues)
    if (SplitInteger(v.Name) != v.Value) return v.Text;
  if (glIsEnabled(GL_DEPTH_TEST) != GL_TRUE) return "GL_DEPTH_TEST";
  const GLint func = SplitInteger(GL_DEPTH_FUNC);
  if (func != GL_LESS && func != GL_LEQUAL) return "GL_DEPTH_FUNC";
  static const bool depthBounds = HasExtension("GL_EXT_depth_bounds_test");
  if (depthBounds && glIsEnabled(GL_DEPTH_BOUNDS_TEST_EXT) == GL_TRUE) return "GL_DEPTH_BOUNDS_TEST_EXT";
  static const bool offsetClamp =
      HasExtension("GL_ARB_polygon_offset_clamp") || HasExtension("GL_EXT_polygon_offset_clamp");
  if (offsetClamp) {
    GLfloat clamp = 0;
    glGetFloatv(GL_POLYGON_OFFSET_CLAMP, &clamp);
    if (clamp != 0) return "GL_POLYGON_OFFSET_CLAMP";
  }
  for (const TNamed& q : kIdleQueries) {
    GLint current = 0;
    p.GetQueryiv(q.Name, GL_CURRENT_QUERY, &current);
    if (current != 0) return q.Text;
  }
  const GLint attributes = SplitInteger(GL_MAX_VERTEX_ATTRIBS);
  for (GLint i = 0; i < attributes; ++i) {
    GLint on = GL_FALSE;
    p.GetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
    if (on != GL_FALSE) return "GL_VERTEX_ATTRIB_ARRAY_ENABLED";
  }
  return "";
}

namespace {

// Where the pass rows keep a value, found once: a table that stopped taking it fails here by name.
size_t PassPlace(GLenum aName, const char* aText) {
  const size_t at = TGLPassState::Place(aName);
  if (at == TGLPassState::kNoPlace)
    throw EAssertionFailed(std::string("the pass rows do not take ") + aText, __FILE__, __LINE__);
  return at;
}
#define RV_PASS_VALUE(state, x)                   \
  (state).At([] {                                 \
    static const size_t place = PassPlace(x, #x); \
    return place;                                 \
  }())

}  // namespace

bool TSplitFrameState::Capture(GLint aWidth, GLint aHeight) {
  Width = aWidth;
  Height = aHeight;
  State.Capture();
  const GLdouble* viewport = RV_PASS_VALUE(State, GL_VIEWPORT);
  const GLdouble* box = RV_PASS_VALUE(State, GL_SCISSOR_BOX);
  for (int i = 0; i < 4; ++i) Viewport[i] = static_cast<GLint>(viewport[i]);
  DepthFunc = static_cast<GLint>(*RV_PASS_VALUE(State, GL_DEPTH_FUNC));
  const GLdouble* projection = RV_PASS_VALUE(State, GL_PROJECTION_MATRIX);
  const GLdouble* modelView = RV_PASS_VALUE(State, GL_MODELVIEW_MATRIX);
  for (int i = 0; i < 16; ++i) {
    Projection[i] = static_cast<GLfloat>(projection[i]);
    ModelView[i] = static_cast<GLfloat>(modelView[i]);
  }
  if (*RV_PASS_VALUE(State, GL_VERTEX_ARRAY) == 0 || !State.ArraysInBuffers()) return false;

  GLint x0 = std::max(Viewport[0], 0), y0 = std::max(Viewport[1], 0);
  GLint x1 = std::min(Viewport[0] + Viewport[2], Width), y1 = std::min(Viewport[1] + Viewport[3], Height);
  if (*RV_PASS_VALUE(State, GL_SCISSOR_TEST) != 0) {
    x0 = std::max(x0, static_cast<GLint>(box[0]));
    y0 = std::max(y0, static_cast<GLint>(box[1]));
    x1 = std::min(x1, static_cast<GLint>(box[0] + box[2]));
    y1 = std::min(y1, static_cast<GLint>(box[1] + box[3]));
  }
  AreaX = x0;
  AreaY = y0;
  AreaW = std::max(x1 - x0, 0);
  AreaH = std::max(y1 - y0, 0);
  return true;
}

void TSplitFrameState::Narrow(const float aLow[3], const float aHigh[3]) {
  // Projection times model-view, column-major as GL keeps them.
  double m[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += static_cast<double>(Projection[k * 4 + r]) * ModelView[c * 4 + k];
      m[c * 4 + r] = sum;
    }
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  for (int corner = 0; corner < 8; ++corner) {
    const double p[3] = {(corner & 1) != 0 ? aHigh[0] : aLow[0], (corner & 2) != 0 ? aHigh[1] : aLow[1],
                         (corner & 4) != 0 ? aHigh[2] : aLow[2]};
    double clip[4];
    for (int r = 0; r < 4; ++r) clip[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    // Near the eye's plane a corner projects anywhere: the whole area stays.
    if (!(clip[3] > 1e-6 * (std::abs(clip[0]) + std::abs(clip[1]) + std::abs(clip[2]))) || !std::isfinite(clip[0]) ||
        !std::isfinite(clip[1]))
      return;
    const double x = Viewport[0] + (clip[0] / clip[3] + 1) * 0.5 * Viewport[2];
    const double y = Viewport[1] + (clip[1] / clip[3] + 1) * 0.5 * Viewport[3];
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  // A pixel is drawn when its centre is inside a face; one more on each side covers rounding.
  const double left = std::max<double>(AreaX, std::floor(x0) - 1), bottom = std::max<double>(AreaY, std::floor(y0) - 1);
  const double right = std::min<double>(AreaX + AreaW, std::ceil(x1) + 1);
  const double top = std::min<double>(AreaY + AreaH, std::ceil(y1) + 1);
  if (!(left < right && bottom < top)) {
    AreaW = AreaH = 0;
    return;
  }
  AreaX = static_cast<GLint>(left);
  AreaY = static_cast<GLint>(bottom);
  AreaW = static_cast<GLint>(right - left);
  AreaH = static_cast<GLint>(top - bottom);
}

void TSplitFrameState::Apply() const {
  State.Apply();
  glDepthMask(GL_TRUE);
  // Marks every pixel a fragment of the share was written to.
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 1, 0xff);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glStencilMask(0xff);
}
