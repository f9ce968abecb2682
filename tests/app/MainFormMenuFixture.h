#pragma once
// The main window's menu commands with a GL context of the test's own: offscreen the window has no
// render context, so what the commands hand to the GL state and light services lands in a small
// surfaceless pbuffer, where the tests read it back. The services' switches are put back afterwards.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "app/MainFormFixture.h"
#include "platform/EglContext.h"
#include "scene/OpglLight.h"
#include "scene/OpglManage.h"

class MainFormMenuTest : public MainFormTest {
 protected:
  static constexpr int32_t kSize = 16;

  void SetUp() override {
    MainFormTest::SetUp();
    TEglDisplay display = EglOpenDisplay(TEglPlatform::epSurfaceless);
    ASSERT_NE(display, nullptr) << EglErrorText();
    TEglConfig config = EglChooseConfig(display, TEglConfigRequest{});
    ASSERT_NE(config, nullptr);
    FContext = EglCreateContext(display, config);
    FSurface = EglCreatePbufferSurface(display, config, kSize, kSize);
    ASSERT_TRUE(FContext != nullptr && FSurface != nullptr && EglMakeCurrent(FSurface, FContext)) << EglErrorText();
    glViewport(0, 0, kSize, kSize);
    FLights = OpglLighter->Lights();
    FAmbient = OpglLighter->LightModelAmbient();
    FTwoSide = OpglLighter->LightModelTwoSide();
    FLocal = OpglLighter->LightModelLocal();
    FBulb = OpglLighter->ShowLightBulb();
    FRadiance = OpglLighter->ShowRadiance();
    FNumber = OpglLighter->ShowLightNumber();
  }

  void TearDown() override {
    MainFormTest::TearDown();
    OpglManager->SetPolygonMode(GL_FILL);
    OpglManager->SetMaskColorChanels(TGLRGBAs{glR, glG, glB, glA});
    OpglLighter->SetupLights(FLights);
    OpglLighter->SetLightModelAmbient(FAmbient);
    OpglLighter->SetLightModelTwoSide(FTwoSide);
    OpglLighter->SetLightModelLocal(FLocal);
    OpglLighter->SetShowLightBulb(FBulb);
    OpglLighter->SetShowRadiance(FRadiance);
    OpglLighter->SetShowLightNumber(FNumber);
    EglReleaseCurrent();
    EglDestroySurface(FSurface);
    EglDestroyContext(FContext);
  }

  // The window with the default eight lights handed to the light service.
  TMainForm& FormWithLights() {
    OpglLighter->SetupLights(Form().Lights());
    Form().SyncLightButtons();
    return Form();
  }

  QAction* Item(const char* aName) {
    auto* item = Form().findChild<QAction*>(aName);
    EXPECT_NE(item, nullptr) << aName;
    return item;
  }
  void Click(const char* aName) {
    if (QAction* item = Item(aName)) item->trigger();
  }
  // What opening the menu does before it shows.
  void Open(const char* aName) {
    auto* menu = Form().findChild<QMenu*>(aName);
    ASSERT_NE(menu, nullptr) << aName;
    emit menu->aboutToShow();
  }
  QToolButton* Button(const char* aName) { return Form().findChild<QToolButton*>(aName); }

  // The colour dialog answers aColor (OK), or Cancel when aAccept is false; counts its uses.
  void AnswerColor(TColor aColor, bool aAccept = true) {
    Form().SetColorChooser([this, aColor, aAccept](TColor& aValue) {
      ++FColorAsked;
      if (aAccept) aValue = aColor;
      return aAccept;
    });
  }

  // The pbuffer's pixel (origin bottom left) as 0xRRGGBB.
  static uint32_t PixelRgb(int32_t x, int32_t y) {
    uint8_t p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }

  int FColorAsked = 0;

 private:
  TEglContext FContext = nullptr;
  TEglSurface FSurface = nullptr;
  TGLLights FLights;
  TGLColor FAmbient{};
  bool FTwoSide = false, FLocal = false, FBulb = false, FRadiance = false, FNumber = false;
};
