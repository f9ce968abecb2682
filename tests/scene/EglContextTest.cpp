/*
 * Runs the EGL wrapper from config choice through context and pbuffer creation to making them
 * current and tearing them down. The fixture tests start with a current context, so GL state can
 * be read at once; the last test opens its own surfaceless display and passes arguments that must
 * be refused. Refusals show as null, false or an empty string.
 */
#include "platform/EglContext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "common/GlFixture.h"

namespace {

using EglContextTest = TGlFixture;

// Starting at -1 tells a query that GL rejected, which leaves the variable alone, from a real
// answer such as 0 bits.
GLint GetInt(GLenum aName) {
  GLint v = -1;
  glGetIntegerv(aName, &v);
  return v;
}

TEST_F(EglContextTest, ConfigsHaveExact8BitChannelsAndTheSmallestFittingDepth) {
  // Mesa lists deeper colour formats first; the fixture's surface must still be 8-8-8-8.
  for (GLenum bits : {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS}) EXPECT_EQ(GetInt(bits), 8) << bits;
  TEglConfigRequest request;
  // A deeper buffer, say 24 bits, would also satisfy this request, so the check for exactly 16
  // below proves that the smallest fit was taken.
  request.DepthBits = 16;
  TEglConfig config = EglChooseConfig(Display(), request);
  ASSERT_NE(config, nullptr);
  TEglContext context = EglCreateContext(Display(), config, Context());
  TEglSurface surface = EglCreatePbufferSurface(Display(), config, 4, 4);
  ASSERT_TRUE(EglMakeCurrent(surface, context));
  EXPECT_EQ(GetInt(GL_DEPTH_BITS), 16);
  EXPECT_EQ(GetInt(GL_RED_BITS), 8);
  EXPECT_EQ(EglCurrentSurface(), surface);
  EXPECT_EQ(EglCurrentDisplay(), Display());
  EXPECT_EQ(EglDisplayOf(context), Display());
  EglDestroySurface(surface);  // current: released first
  // With its surface gone no context is current, yet the context itself lives on until its own
  // destroy call.
  EXPECT_EQ(EglCurrentContext(), nullptr);
  EglDestroyContext(context);
  EXPECT_EQ(EglDisplayOf(context), nullptr);
}

TEST_F(EglContextTest, ContextsHaveTheFixedFunctionPipeline) {
  const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // Core profiles lack the matrix stack and display lists used below.
  EXPECT_NE(version.find("Compatibility"), std::string::npos) << version;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glPopMatrix();
  const GLuint list = glGenLists(1);
  EXPECT_NE(list, 0u);
  glDeleteLists(list, 1);
  EXPECT_TRUE(NoGlError());
}

TEST(EglContext, RefusesWhatCannotBeMade) {
  EXPECT_EQ(EglOpenDisplay(TEglPlatform::epX11, nullptr), nullptr);
  TEglDisplay display = EglOpenDisplay(TEglPlatform::epSurfaceless);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(EglOpenDisplay(TEglPlatform::epSurfaceless), display);  // opened once
  EXPECT_EQ(EglChooseConfig(nullptr, TEglConfigRequest{}), nullptr);
  TEglConfigRequest impossible;
  impossible.DepthBits = 99;
  EXPECT_EQ(EglChooseConfig(display, impossible), nullptr);
  TEglConfig config = EglChooseConfig(display, TEglConfigRequest{});
  ASSERT_NE(config, nullptr);
  // Passed in as a valid config so that the null afterwards can only come from the failed call.
  TEglConfig used = config;
  // A surfaceless display has no windows.
  EXPECT_EQ(EglCreateWindowSurface(display, 0x400001, TEglConfigRequest{}, used), nullptr);
  EXPECT_EQ(used, nullptr);
  EXPECT_EQ(EglCreatePbufferSurface(display, config, 0, 4), nullptr);
  EXPECT_EQ(EglCreatePbufferSurface(display, nullptr, 4, 4), nullptr);
  EXPECT_FALSE(EglMakeCurrent(nullptr, reinterpret_cast<TEglContext>(0x10)));  // unknown handle
  int32_t w = 0, h = 0;
  EXPECT_FALSE(EglQuerySurfaceSize(reinterpret_cast<TEglSurface>(0x10), w, h));
  EglDestroySurface(reinterpret_cast<TEglSurface>(0x10));  // unknown handles are ignored
  EglDestroyContext(reinterpret_cast<TEglContext>(0x10));
  EXPECT_NE(EglExtensions(display).find("EGL_KHR_surfaceless_context"), std::string::npos);
  EXPECT_EQ(EglExtensions(nullptr), "");
  EXPECT_NE(EglGetProcAddress("glActiveTextureARB"), nullptr);
}

}  // namespace
