// Runs under a virtual X server (xvfb-run): a native X window gets an EGL window surface and a context
// through the render-context service, and shows the cleared colour.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "common/GlFixture.h"
#include "platform/EglContext.h"
#include "scene/OpglManage.h"
#include "scene/OpglPBufferManage.h"

// Last: Xlib's macros (None, Bool, Status) clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

// The process's one connection to the X server, as in the program. It stays open: EGL keeps a display
// per native connection for the whole process, so a later connection at a reused address would meet a
// stale one, and the server resets when its last client leaves, refusing the next test's connection.
Display* ProcessDisplay() {
  static Display* const display = XOpenDisplay(nullptr);
  return display;
}

// The test's mapped windows on the process's X connection, handed to the EGL layer as the native
// display; the windows are given back when the test ends, also when an assertion ends it early.
class TX11Windows {
 public:
  TX11Windows() : FDisplay(ProcessDisplay()) {
    if (FDisplay) EglSetNativeWindowDisplay(FDisplay);
  }
  ~TX11Windows() {
    if (!FDisplay) return;
    EglSetNativeWindowDisplay(nullptr);
    for (Window w : FWindows) XDestroyWindow(FDisplay, w);
    XSync(FDisplay, False);
  }
  bool Open() const { return FDisplay != nullptr; }
  Window Add(int aLeft, int aTop, unsigned aWidth, unsigned aHeight) {
    const Window w = XCreateSimpleWindow(FDisplay, DefaultRootWindow(FDisplay), aLeft, aTop, aWidth, aHeight, 0, 0, 0);
    XMapWindow(FDisplay, w);
    XSync(FDisplay, False);
    FWindows.push_back(w);
    return w;
  }

 private:
  Display* FDisplay;
  std::vector<Window> FWindows;
};

TEST(EglWindow, ClearedColourShowsOnNativeWindow) {
  TX11Windows x11;
  ASSERT_TRUE(x11.Open()) << "no X server: run under xvfb-run";
  const Window window = x11.Add(0, 0, 96, 64);

  TGLRenderCanvas canvas{};
  ASSERT_TRUE(OpglManager->CreateRenderContext(window, canvas)) << EglErrorText();
  EXPECT_EQ(canvas.GLHandle, window);
  EXPECT_NE(canvas.GLDC, nullptr);
  EXPECT_EQ(EglCurrentContext(), canvas.GLRC);
  // The initial state clears with alpha 1; later writes of the back colour use 0.5.
  GLfloat clear[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[3], 1.0f);
  GLboolean doubleBuffer = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffer);
  EXPECT_TRUE(doubleBuffer);
  GLint bits[5] = {};
  for (int i = 0; i < 5; ++i)
    glGetIntegerv(std::array<GLenum, 5>{GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS}[i],
                  &bits[i]);
  EXPECT_EQ(bits[0], 8);
  EXPECT_EQ(bits[1], 8);
  EXPECT_EQ(bits[2], 8);
  EXPECT_EQ(bits[3], 8);
  EXPECT_EQ(bits[4], 24);

  glViewport(0, 0, 96, 64);
  OpglManager->ClearAllCanvas(0x3366CC);
  // Read before the swap: the back buffer is undefined afterwards.
  const std::vector<uint8_t> rgba = ReadRgbaPixels(96, 64);
  for (size_t at : {size_t{0}, size_t{(32 * 96 + 48) * 4}, rgba.size() - 4}) {
    EXPECT_NEAR(rgba[at], 0xCC, 2) << at;
    EXPECT_NEAR(rgba[at + 1], 0x66, 2) << at;
    EXPECT_NEAR(rgba[at + 2], 0x33, 2) << at;
  }
  EXPECT_TRUE(EglSwapBuffers(canvas.GLDC));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  OpglManager->DeleteRenderContext(canvas);
  EXPECT_EQ(canvas.GLHandle, window);
  EXPECT_EQ(canvas.GLDC, nullptr);
  EXPECT_EQ(canvas.GLRC, nullptr);
  EXPECT_EQ(EglCurrentContext(), nullptr);
  // The kept handle lets the same window get a context again.
  ASSERT_TRUE(OpglManager->RestoreCanvas(canvas));
  EXPECT_EQ(EglCurrentContext(), canvas.GLRC);
  OpglManager->StoreCanvase(canvas);
  EXPECT_EQ(canvas.GLRC, nullptr);
}

// The views of the program share its one context: each gets a surface of its own, and the context
// made current on a view's surface draws there with the lists it already holds.
TEST(EglWindow, OneContextRendersIntoSeveralWindows) {
  TX11Windows x11;
  ASSERT_TRUE(x11.Open()) << "no X server: run under xvfb-run";
  const Window main = x11.Add(0, 0, 32, 32);
  const Window view = x11.Add(40, 0, 32, 32);

  TGLRenderCanvas canvas{};
  ASSERT_TRUE(OpglManager->CreateRenderContext(main, canvas)) << EglErrorText();
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEndList();

  TEglSurface second = EglCreateWindowSurfaceFor(canvas.GLRC, view);
  ASSERT_NE(second, nullptr) << EglErrorText();
  EXPECT_EQ(EglCurrentSurface(), canvas.GLDC);  // the caller's binding is kept
  ASSERT_TRUE(EglMakeCurrent(second, canvas.GLRC));
  glViewport(0, 0, 32, 32);
  glCallList(list);
  std::vector<uint8_t> rgba = ReadRgbaPixels(32, 32);
  EXPECT_EQ(rgba[(16 * 32 + 16) * 4 + 1], 255);
  EXPECT_EQ(rgba[(16 * 32 + 16) * 4], 0);
  EXPECT_TRUE(EglSwapBuffers(second));

  ASSERT_TRUE(EglMakeCurrent(canvas.GLDC, canvas.GLRC));
  OpglManager->ClearAllCanvas(0x0000FF);
  rgba = ReadRgbaPixels(32, 32);
  EXPECT_EQ(rgba[(16 * 32 + 16) * 4], 255);
  EXPECT_EQ(rgba[(16 * 32 + 16) * 4 + 1], 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // A window that is gone, or a context that is not ours, gets no surface and ends nothing.
  EXPECT_EQ(EglCreateWindowSurfaceFor(canvas.GLRC, 0x7FFFFFF0), nullptr);
  EXPECT_EQ(EglCreateWindowSurfaceFor(nullptr, view), nullptr);
  EXPECT_EQ(EglCurrentSurface(), canvas.GLDC);

  EglDestroySurface(second);
  OpglManager->DeleteRenderContext(canvas);
}

// The shell's start-up and export: with its window's context current it makes the 4096 x 3200 buffer on
// the same X11 display, and a display list made in the window's context draws in the buffer's.
TEST(EglWindow, ExportBufferOnTheWindowsDisplaySharesItsLists) {
  TX11Windows x11;
  ASSERT_TRUE(x11.Open()) << "no X server: run under xvfb-run";
  const Window window = x11.Add(0, 0, 32, 32);

  TGLRenderCanvas canvas{};
  ASSERT_TRUE(OpglManager->CreateRenderContext(window, canvas)) << EglErrorText();
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(1, 0.5f, 0);
  glRectf(-1, -1, 1, 0);  // the lower half
  glEndList();

  ASSERT_TRUE(OpglPBufferManager->CreatePBuffer(4096, 3200));
  EXPECT_EQ(EglDisplayOf(OpglPBufferManager->PBufferInfo().WGLRC), EglDisplayOf(canvas.GLRC));
  EXPECT_FALSE(OpglPBufferManager->IsFramebufferObject());
  EXPECT_EQ(EglCurrentContext(), canvas.GLRC);  // the window's context stays current

  ASSERT_TRUE(OpglPBufferManager->SetActive());
  ASSERT_TRUE(OpglPBufferManager->PBufferValid());
  OpglManager->ReCallAll();
  glViewport(0, 0, OpglPBufferManager->BufferWidth(), OpglPBufferManager->BufferHeight());
  OpglManager->ClearAllCanvas(0x000000);
  glDisable(GL_DEPTH_TEST);
  glCallList(list);
  std::array<uint8_t, 4> low{}, high{};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(4095, 1599, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, low.data());
  glReadPixels(4095, 1600, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, high.data());
  EXPECT_EQ(low[0], 255);
  EXPECT_NEAR(low[1], 128, 1);
  EXPECT_EQ(low[2], 0);
  EXPECT_EQ(high[0], 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // The export ends by making the window's context current again.
  ASSERT_TRUE(EglMakeCurrent(canvas.GLDC, canvas.GLRC));
  OpglPBufferManager->DeletePBuffer();
  EXPECT_EQ(EglCurrentContext(), canvas.GLRC);
  OpglManager->DeleteRenderContext(canvas);
}

}  // namespace
