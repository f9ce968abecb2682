/*
 * Checks the off-screen buffer behind OpglPBufferManager by creating it, drawing into it and
 * reading pixels back, and by watching which EGL context is current after each step. The manager
 * is shared by the tests, so the fixture deletes its buffer after each one. A test that draws goes
 * through CreatePBuffer with a context current, then SetActive, then GL calls that land in the
 * buffer. Refused requests are checked through the return value, the message recorded by the
 * scripted UI services and the empty state left behind.
 */
#include "scene/OpglPBufferManage.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "common/GlFixture.h"
#include "platform/UiServices.h"
#include "scene/OpglManage.h"

namespace {

class OpglPBufferTest : public TGlFixture {
 protected:
  void SetUp() override {
    TGlFixture::SetUp();
    // The scripted services are reached through a global accessor and not owned by the fixture, so
    // they are reset before LastMessage is used to judge this test.
    Ui().Reset();
  }
  void TearDown() override {
    // Runs even when an ASSERT ended the test early, and must come before the base class takes its
    // context down. Tests that already deleted the buffer are covered too, since a second delete
    // does nothing.
    OpglPBufferManager->DeletePBuffer();
    TGlFixture::TearDown();
  }
  // The cast to a reference throws std::bad_cast if some other UI service is installed, so a wrong
  // setup fails loudly.
  static TScriptedUiServices& Ui() { return dynamic_cast<TScriptedUiServices&>(UiServices()); }
  // Takes the first text of the latest recorded call, or an empty string when nothing was
  // recorded. A call recorded without texts makes at(0) throw.
  static std::string LastMessage() { return Ui().Calls().empty() ? "" : Ui().Calls().back().Texts.at(0); }
};

// Loading identity into both matrices makes -1..1 span the whole viewport. When compiled into a
// display list, the matrix and colour calls are recorded as well, so the list fills whatever
// viewport it is replayed in and leaves both matrices at identity and its colour current.
void FillViewport(float r, float g, float b) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(r, g, b);
  glRectf(-1, -1, 1, 1);
}

TEST_F(OpglPBufferTest, ExportBufferOf4096x3200IsRenderedAndReadBack) {
  ASSERT_TRUE(OpglPBufferManager->CreatePBuffer(4096, 3200)) << LastMessage();
  EXPECT_EQ(OpglPBufferManager->BufferWidth(), 4096);
  EXPECT_EQ(OpglPBufferManager->BufferHeight(), 3200);
  ASSERT_TRUE(OpglPBufferManager->SetActive());
  ASSERT_TRUE(OpglPBufferManager->PBufferValid());
  // The export gives the buffer the main context's remembered state: filled polygons, all channels.
  OpglManager->SetPolygonMode(GL_FILL);
  OpglManager->SetMaskColorChanels(TGLRGBAs{glR, glG, glB, glA});
  OpglManager->SetBlend(false);
  OpglManager->SetAntiAliasing(false);
  OpglManager->ReCallAll();
  glViewport(0, 0, OpglPBufferManager->BufferWidth(), OpglPBufferManager->BufferHeight());
  OpglManager->ClearAllCanvas(0x000000);
  // The lower half blue: probes at the far corners tell the whole size was drawn.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glColor3f(0, 0, 1);
  // With identity projection, y from -1 to 0 covers rows 0 to 1599 of 3200; the rows above keep
  // the black of the clear.
  glRectf(-1, -1, 1, 0);
  EXPECT_TRUE(NoGlError());
  EXPECT_TRUE(PixelNear(2, 2, 0, 0, 255, 2, 4096, 3200));
  EXPECT_TRUE(PixelNear(4093, 2, 0, 0, 255, 2, 4096, 3200));
  // Last column, one row below the blue area's top row 1599, so a small rounding difference at the
  // border does not matter.
  EXPECT_TRUE(PixelNear(4095, 1598, 0, 0, 255, 2, 4096, 3200));
  EXPECT_TRUE(PixelNear(2, 3199, 0, 0, 0, 2, 4096, 3200));
  EXPECT_TRUE(PixelNear(4095, 3199, 0, 0, 0, 2, 4096, 3200));
  const std::vector<uint8_t> all = ReadRgbaPixels(4096, 3200);
  EXPECT_EQ(all.size(), 4096u * 3200u * 4u);
}

TEST_F(OpglPBufferTest, SharesListsAndTexturesWithTheCreatingContext) {
  // A display list and a texture made in the main context...
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  FillViewport(0, 1, 0);
  glEndList();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const uint8_t texel[4] = {255, 128, 0, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  ASSERT_TRUE(NoGlError());

  ASSERT_TRUE(OpglPBufferManager->CreatePBuffer(32, 16));
  EXPECT_EQ(OpglPBufferManager->PBufferInfo().WGLDC, OpglPBufferManager->PBufferInfo().hPBuffer);
  ASSERT_TRUE(OpglPBufferManager->SetActive());
  // SetActive must have switched to the buffer's own context; otherwise the drawing below would
  // prove nothing about sharing.
  EXPECT_EQ(EglCurrentContext(), OpglPBufferManager->PBufferInfo().WGLRC);
  glViewport(0, 0, 32, 16);
  glDisable(GL_DEPTH_TEST);
  // ...are used in the buffer's context: the list on the left half, the texture on the right.
  glEnable(GL_SCISSOR_TEST);
  // The list fills the whole viewport, so the scissor box is what confines it to columns 0 to 15;
  // the next box leaves columns 16 to 31 to the texture.
  glScissor(0, 0, 16, 16);
  glCallList(list);
  glScissor(16, 0, 16, 16);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The list left green as the current colour. The default modulate mode would multiply the texel
  // by it and give (0, 128, 0); replace shows the texel itself.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glBegin(GL_QUADS);
  // One coordinate serves all four vertices, so every fragment samples the middle of the single
  // texel.
  glTexCoord2f(0.5f, 0.5f);
  // No matrix is set here: the quad fills the viewport because the list left both matrices at
  // identity.
  glVertex2f(-1, -1), glVertex2f(1, -1), glVertex2f(1, 1), glVertex2f(-1, 1);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_SCISSOR_TEST);
  EXPECT_TRUE(NoGlError());
  EXPECT_TRUE(PixelNear(8, 8, 0, 255, 0, 2, 32, 16));
  EXPECT_TRUE(PixelNear(24, 8, 255, 128, 0, 2, 32, 16));
}

TEST_F(OpglPBufferTest, BeyondThePbufferLimitAFramebufferObjectServes) {
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  FillViewport(1, 0, 1);
  glEndList();
  // llvmpipe makes pbuffers up to 4096 wide; its renderbuffers go to 16384.
  ASSERT_TRUE(OpglPBufferManager->CreatePBuffer(8192, 16)) << LastMessage();
  EXPECT_TRUE(OpglPBufferManager->IsFramebufferObject());
  EXPECT_EQ(OpglPBufferManager->BufferWidth(), 8192);
  EXPECT_EQ(OpglPBufferManager->BufferHeight(), 16);
  EXPECT_EQ(EglCurrentContext(), Context());  // the caller's context stays current
  EXPECT_TRUE(OpglPBufferManager->PBufferValid());
  ASSERT_TRUE(OpglPBufferManager->SetActive());
  OpglManager->SetPolygonMode(GL_FILL);
  OpglManager->SetMaskColorChanels(TGLRGBAs{glR, glG, glB, glA});
  OpglManager->ReCallAll();
  glViewport(0, 0, 8192, 16);
  OpglManager->ClearAllCanvas(0x000000);
  glCallList(list);
  EXPECT_TRUE(NoGlError());
  EXPECT_TRUE(PixelNear(1, 1, 255, 0, 255, 2, 8192, 16));
  // Column 8190 lies far beyond 4096, so a buffer quietly cut to the pbuffer limit would fail
  // here.
  EXPECT_TRUE(PixelNear(8190, 14, 255, 0, 255, 2, 8192, 16));
  // Goes back to the caller's context before deleting, because the last check expects that context
  // to be current still.
  MakeCurrent();
  OpglPBufferManager->DeletePBuffer();
  EXPECT_FALSE(OpglPBufferManager->IsFramebufferObject());
  EXPECT_EQ(OpglPBufferManager->BufferWidth(), 0);
  EXPECT_FALSE(OpglPBufferManager->SetActive());
  EXPECT_EQ(EglCurrentContext(), Context());
}

TEST_F(OpglPBufferTest, CreatingAgainReleasesTheFirstBuffer) {
  ASSERT_TRUE(OpglPBufferManager->CreatePBuffer(16, 16));
  // A copy, so the first buffer's handle is still at hand after the manager has moved on to the
  // second.
  const TPBuffer first = OpglPBufferManager->PBufferInfo();
  ASSERT_TRUE(OpglPBufferManager->CreatePBuffer(24, 8)) << LastMessage();
  EXPECT_EQ(OpglPBufferManager->BufferWidth(), 24);
  EXPECT_EQ(OpglPBufferManager->BufferHeight(), 8);
  int32_t w = 0, h = 0;
  const bool answers = EglQuerySurfaceSize(first.hPBuffer, w, h);
  // An answer alone is no failure: the old handle value may have been given to the new 24 x 8
  // surface. Only an answer of 16 x 16 means the first buffer survived.
  EXPECT_FALSE(answers && w == 16 && h == 16) << "the first buffer is still alive";
}

TEST_F(OpglPBufferTest, DeleteWhileInactiveKeepsTheCallersContext) {
  ASSERT_TRUE(OpglPBufferManager->CreatePBuffer(16, 16));
  OpglPBufferManager->DeletePBuffer();
  EXPECT_EQ(OpglPBufferManager->BufferWidth(), 0);
  EXPECT_EQ(EglCurrentContext(), Context());
}

TEST_F(OpglPBufferTest, DeleteLeavesNoBufferAndNoCurrentContext) {
  ASSERT_TRUE(OpglPBufferManager->CreatePBuffer(16, 16));
  EXPECT_TRUE(OpglPBufferManager->PBufferValid());
  ASSERT_TRUE(OpglPBufferManager->SetActive());
  OpglPBufferManager->DeletePBuffer();
  EXPECT_EQ(OpglPBufferManager->BufferWidth(), 0);
  EXPECT_EQ(OpglPBufferManager->BufferHeight(), 0);
  EXPECT_EQ(OpglPBufferManager->PBufferInfo().WGLRC, nullptr);
  EXPECT_FALSE(OpglPBufferManager->PBufferValid());
  EXPECT_FALSE(OpglPBufferManager->SetActive());
  // Unlike the delete of an inactive buffer, deleting the active one takes the current context
  // with it and does not switch back to the caller's. Code that goes on drawing has to make a
  // context current itself.
  EXPECT_EQ(EglCurrentContext(), nullptr);
  OpglPBufferManager->DeletePBuffer();  // a second delete does nothing
  EXPECT_EQ(OpglPBufferManager->BufferWidth(), 0);
}

TEST_F(OpglPBufferTest, WithoutACurrentContextNothingIsMade) {
  EglReleaseCurrent();
  EXPECT_FALSE(OpglPBufferManager->PBufferSupported());
  EXPECT_FALSE(OpglPBufferManager->InitialWglExtensions());
  EXPECT_FALSE(OpglPBufferManager->CreatePBuffer(16, 16));
  EXPECT_EQ(LastMessage(), "Could not find an acceptable pixel format!");
  EXPECT_EQ(OpglPBufferManager->BufferWidth(), 0);
  EXPECT_TRUE(OpglPBufferManager->WGLInitialized());
  // The same queries must succeed once a context is back, so the earlier refusal may not be
  // remembered.
  MakeCurrent();
  EXPECT_TRUE(OpglPBufferManager->PBufferSupported());
  EXPECT_TRUE(OpglPBufferManager->InitialWglExtensions());
}

struct RefusedSize {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // be unique in the table.
  const char* Name;
  int32_t Width, Height;
};
// Test names show the row name, not the bytes.
void PrintTo(const RefusedSize& c, std::ostream* os) { *os << c.Name; }

class OpglPBufferRefusedTest : public OpglPBufferTest, public testing::WithParamInterface<RefusedSize> {};

TEST_P(OpglPBufferRefusedTest, RefusedSizeLeavesNoBuffer) {
  EXPECT_FALSE(OpglPBufferManager->CreatePBuffer(GetParam().Width, GetParam().Height));
  // A different message from the one given without a context: here the request fails over its
  // size.
  EXPECT_EQ(LastMessage(), "Could not create the p-buffer");
  EXPECT_EQ(OpglPBufferManager->PBufferInfo().hPBuffer, nullptr);
  EXPECT_EQ(OpglPBufferManager->PBufferInfo().WGLRC, nullptr);
  EXPECT_EQ(OpglPBufferManager->BufferWidth(), 0);
  EXPECT_FALSE(OpglPBufferManager->SetActive());
  EXPECT_EQ(EglCurrentContext(), Context());  // the caller's context stays current
}

// The last row exceeds both the pbuffer limit and the 16384 of the renderbuffers, so the
// framebuffer object cannot step in either.
INSTANTIATE_TEST_SUITE_P(Table, OpglPBufferRefusedTest,
                         testing::Values(RefusedSize{"ZeroWidth", 0, 16}, RefusedSize{"NegativeHeight", 16, -5},
                                         RefusedSize{"BeyondTheDriverLimit", 100000, 100000}),
                         [](const testing::TestParamInfo<RefusedSize>& info) { return std::string(info.param.Name); });

}  // namespace
