/*
 * Reads strings, limits, buffer sizes and matrices from the current GL context and EGL display.
 * The string getters share one helper that turns a null answer into an empty string, while the
 * integer getters go through GetIntegers, which tells an unanswered query from a real value.
 * Nothing is cached here, so an answer holds only for the context current at the call.
 * OpglQueryStartup must run before the global pointer is used.
 */
#include "scene/OpglQuery.h"

#include <GL/gl.h>

#include "math2d/M2dGVariable.h"
#include "platform/EglContext.h"

TOpglQueryer* OpglQueryer = nullptr;

namespace {

std::string GLString(GLenum aName) {
  const GLubyte* s = glGetString(aName);
  return s ? reinterpret_cast<const char*>(s) : "";
}

// GL writes nothing for a query it does not know and records GL_INVALID_ENUM: answer 0 then, and take
// that error off so that the caller's next check does not see it.
void GetIntegers(GLenum aName, GLint* aValues) {
  // The smallest 32-bit integer marks a slot that GL has not written. It is spelled as a
  // subtraction because 2147483648 does not fit an int.
  constexpr GLint kUnset = -2147483647 - 1;
  aValues[0] = aValues[1] = kUnset;
  glGetIntegerv(aName, aValues);
  if (aValues[0] == kUnset) {
    aValues[0] = aValues[1] = 0;
    glGetError();
  } else if (aValues[1] == kUnset) {
    // A single-valued query fills only the first slot: a depth of 32 leaves {32, kUnset} and comes
    // out as {32, 0}. Viewport dimensions fill both.
    aValues[1] = 0;
  }
}

int32_t GetInteger(GLenum aName) {
  // Two slots for one result, because GetIntegers writes both.
  GLint v[2] = {0, 0};
  GetIntegers(aName, v);
  return v[0];
}

bool GetBoolean(GLenum aName) {
  // Stays false when GL writes no answer.
  GLboolean v = GL_FALSE;
  glGetBooleanv(aName, &v);
  return v == GL_TRUE;
}

}  // namespace

std::string TOpglQueryer::Vendor() const { return GLString(GL_VENDOR); }
std::string TOpglQueryer::Render() const { return GLString(GL_RENDERER); }
std::string TOpglQueryer::Version() const { return GLString(GL_VERSION); }
std::string TOpglQueryer::GLExtensions() const { return GLString(GL_EXTENSIONS); }
std::string TOpglQueryer::WGLExtensions() const { return EglExtensions(EglCurrentDisplay()); }
bool TOpglQueryer::SupportPBuffer() const { return EglHasPbufferConfig(EglCurrentDisplay()); }

int32_t TOpglQueryer::ProjectionStackMatrixNum() const { return GetInteger(GL_MAX_PROJECTION_STACK_DEPTH); }
int32_t TOpglQueryer::ModelViewStackMatrixNum() const { return GetInteger(GL_MAX_MODELVIEW_STACK_DEPTH); }
int32_t TOpglQueryer::ColorStackMatrixNum() const { return GetInteger(GL_MAX_COLOR_MATRIX_STACK_DEPTH); }
int32_t TOpglQueryer::TextureStackMatrixNum() const { return GetInteger(GL_MAX_TEXTURE_STACK_DEPTH); }
int32_t TOpglQueryer::MaxNestedListLevel() const { return GetInteger(GL_MAX_LIST_NESTING); }

int32_t TOpglQueryer::MaxViewPortWidth() const {
  GLint dims[2] = {0, 0};
  // GL gives width and height in one answer; each getter asks for both and picks its own.
  GetIntegers(GL_MAX_VIEWPORT_DIMS, dims);
  return dims[0];
}

int32_t TOpglQueryer::MaxViewPortHeight() const {
  GLint dims[2] = {0, 0};
  GetIntegers(GL_MAX_VIEWPORT_DIMS, dims);
  return dims[1];
}

void TOpglQueryer::GetColorBufferInfo(int32_t& Rbits, int32_t& Gbits, int32_t& Bbits, int32_t& Abits,
                                      int32_t& IndexBits, int32_t& auxBufferNum, bool& SupportStereo,
                                      bool& HasDoubleBuffer) const {
  Rbits = GetInteger(GL_RED_BITS);
  Gbits = GetInteger(GL_GREEN_BITS);
  Bbits = GetInteger(GL_BLUE_BITS);
  Abits = GetInteger(GL_ALPHA_BITS);
  IndexBits = GetInteger(GL_INDEX_BITS);
  auxBufferNum = GetInteger(GL_AUX_BUFFERS);
  SupportStereo = GetBoolean(GL_STEREO);
  HasDoubleBuffer = GetBoolean(GL_DOUBLEBUFFER);
}

void TOpglQueryer::GetDepthBufferInfo(int32_t& DepthBits) const { DepthBits = GetInteger(GL_DEPTH_BITS); }

void TOpglQueryer::GetStencilBufferInfo(int32_t& StencilBits) const { StencilBits = GetInteger(GL_STENCIL_BITS); }

void TOpglQueryer::GetAccumulationBufferInfo(int32_t& Rbits, int32_t& Gbits, int32_t& Bbits, int32_t& Abits) const {
  Rbits = GetInteger(GL_ACCUM_RED_BITS);
  Gbits = GetInteger(GL_ACCUM_GREEN_BITS);
  Bbits = GetInteger(GL_ACCUM_BLUE_BITS);
  Abits = GetInteger(GL_ACCUM_ALPHA_BITS);
}

// GL writes sixteen floats in column-major order, so a translation sits in elements 12 to 14. The
// current matrix mode does not matter.
void TOpglQueryer::GetModelViewMatrix(T16GLFloats& mvMatrix) const { glGetFloatv(GL_MODELVIEW_MATRIX, mvMatrix); }
void TOpglQueryer::GetProjectionMatrix(T16GLFloats& pjMatrix) const { glGetFloatv(GL_PROJECTION_MATRIX, pjMatrix); }
// This is the matrix of the active texture unit.
void TOpglQueryer::GetTextureMatrix(T16GLFloats& txMatrix) const { glGetFloatv(GL_TEXTURE_MATRIX, txMatrix); }

bool TOpglQueryer::IsEqual_T3dPoint(const T3dPoint& pt1, const T3dPoint& pt2, bool blCompareW) const {
  // Stops at the first difference. Without blCompareW, (1, 2, 3, 0) and (1, 2, 3, 1) count as
  // equal.
  return IsEqual(double{pt1.X}, double{pt2.X}) && IsEqual(double{pt1.Y}, double{pt2.Y}) &&
         IsEqual(double{pt1.Z}, double{pt2.Z}) && (!blCompareW || IsEqual(double{pt1.W}, double{pt2.W}));
}

void OpglQueryStartup() { OpglQueryer = TOpglQueryer::Create(); }

void OpglQueryShutdown() {
  if (OpglQueryer != nullptr) OpglQueryer->Free();
}
