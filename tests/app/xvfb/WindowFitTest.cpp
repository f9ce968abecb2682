// What a person sees of the window on a virtual X server: the pick mode's items whole in English and in
// the shipped Chinese, with the real fonts; cubes of 0.001, 1 and 1e6 units opened through Open shown
// whole in wide and tall windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/MainForm.h"
#include "app/xvfb/AppXvfbSupport.h"
#include "common/TestEnv.h"
#include "common/ViewFraming.h"
#include "gui/MscLanguageTranslate.h"
#include "gui/RadioGroup.h"
#include "model/OpglModelManage.h"
#include "platform/UiServices.h"

namespace {

namespace fs = std::filesystem;

// Each item of the group: its text's width in its own font, with the indicator and the gap before the
// text, fits the button, and the button lies inside the settings panel.
void ExpectItemsWhole(TMainForm& aForm, const char* aGroup, const std::string& aLanguage) {
  auto* group = aForm.findChild<TRadioGroup*>(aGroup);
  ASSERT_NE(group, nullptr) << aGroup;
  QWidget* panel = aForm.findChild<QWidget*>("pnlSetting");
  ASSERT_NE(panel, nullptr);
  for (int i = 0; i < group->Count(); ++i) {
    QRadioButton* b = group->Button(i);
    const int indicator = b->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
                          b->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
    const int text = QFontMetrics(b->font()).horizontalAdvance(b->text());
    EXPECT_GE(b->width(), indicator + text)
        << aLanguage << " " << aGroup << " item " << i << " \"" << b->text().toStdString() << "\" is cut";
    const QRect inPanel(b->mapTo(panel, QPoint(0, 0)), b->size());
    EXPECT_TRUE(panel->rect().contains(inPanel))
        << aLanguage << " " << aGroup << " item " << i << " reaches past the panel";
  }
}

TEST(MainWindow, PickModeItemsAreWholeInEveryLanguage) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  const fs::path bin = PrepareProgramFolder();
  // Copies: the translator writes into its folder.
  fs::create_directory(bin / "Languages");
  for (const char* file : {"English.Default", "Traditional Chinese.lang"})
    fs::copy_file(fs::path(RV_APP_DIR) / "Languages" / file, bin / "Languages" / file);
  MscLanguageTranslater = TMscLanguageTranslater::Create();
  MscLanguageTranslater->SetDebuggerProbe([] { return false; });
  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  std::unique_ptr<TMainForm> form;
  ASSERT_NO_FATAL_FAILURE(ShowMainForm(form));
  HoldFrames(*form);
  HandlePendingEvents();
  ExpectItemsWhole(*form, "rdgpWorkFlag", "English");
  ExpectItemsWhole(*form, "rdgpSky", "English");
  SaveScreenshot(*form, "pick-mode-english");

  // As a person does: the item of the Languages drop-down.
  QAction* chinese = nullptr;
  for (QAction* a : form->findChild<QMenu*>("pmLanguages")->actions())
    if (a->text() == "Traditional Chinese") chinese = a;
  ASSERT_NE(chinese, nullptr);
  chinese->trigger();
  auto* pickMode = form->findChild<TRadioGroup*>("rdgpWorkFlag");
  ASSERT_EQ(pickMode->Button(2)->text().toStdString(), "點選多個模型");
  HandlePendingEvents();
  ExpectItemsWhole(*form, "rdgpWorkFlag", "Chinese");
  ExpectItemsWhole(*form, "rdgpSky", "Chinese");
  SaveScreenshot(*form, "pick-mode-chinese");

  form->close();
  form.reset();
  MscLanguageTranslater->Free();
  SetUiServices(previous);
}

// A closed cube of aSide units from the origin, as an ASCII STL.
void WriteCube(const std::string& aFileName, double aSide) {
  const int corners[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                              {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
  std::ofstream out(aFileName);
  out << "solid cube\n";
  for (const auto& f : corners) {
    out << " facet normal 0 0 0\n  outer loop\n";
    for (int c : f)
      out << "   vertex " << (c & 1) * aSide << ' ' << ((c >> 1) & 1) * aSide << ' ' << ((c >> 2) & 1) * aSide << "\n";
    out << "  endloop\n endfacet\n";
  }
  out << "endsolid cube\n";
}

// The cube's box as the scene holds it (the reader may turn the file's axes): inside the viewport and
// between the planes the view was drawn with, and not lost in the middle of the view.
void ExpectCubeWhole(TMainForm& aForm, double aSide, const std::string& aWindow) {
  float minX, minY, minZ, maxX, maxY, maxZ;
  OpglModelManager->GetModelsMinMax(aForm.Models(), minX, minY, minZ, maxX, maxY, maxZ);
  ASSERT_NEAR(maxX - minX, aSide, aSide * 1e-6);
  const TGLView& v = aForm.GLView();
  const TBoxInView box = ProjectBox(v, Make3dPoint(minX, minY, minZ), Make3dPoint(maxX, maxY, maxZ));
  EXPECT_TRUE(box.Inside(v, v.volumeNear)) << aWindow << " " << v.PortWidth << " x " << v.PortHeight << ": "
                                           << box.Describe() << ", planes " << v.volumeNear << ".." << v.volumeFar;
  EXPECT_GT(box.MaxNdc, 0.5) << aWindow << ": the cube is lost in the view: " << box.Describe();
}

// What the view shows in its middle: the cube, not the background of its corner.
void ExpectCubeDrawn(TMainForm& aForm, const std::string& aWindow) {
  aForm.Render();
  HandlePendingEvents();
  const QImage picture = ViewPicture(aForm);
  ASSERT_FALSE(picture.isNull());
  EXPECT_NE(picture.pixel(picture.width() / 2, picture.height() / 2), picture.pixel(2, 2))
      << aWindow << ": the view's middle shows no cube";
}

TEST(MainWindow, OpenedCubesOfAnySizeShowWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  PrepareProgramFolder();
  const std::string folder = MakeTempDir("cube");
  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  std::unique_ptr<TMainForm> form;
  ASSERT_NO_FATAL_FAILURE(ShowMainForm(form));
  HoldFrames(*form);

  // Models in micrometres, millimetres and metres: Open frames each whole, drawn through planes that
  // follow it.
  struct TCube {
    const char* Name;
    double Side;
  };
  const TCube cubes[] = {{"thousandth-cube", 0.001}, {"million-cube", 1e6}, {"unit-cube", 1}};
  const auto open = [&](const TCube& aCube) {
    const std::string file = folder + "/" + aCube.Name + ".stl";
    WriteCube(file, aCube.Side);
    ui.Reset();
    ui.PushFile(file, 1);
    ui.PushAnswer(true);  // release the scene before
    form->Open1Click();
    ASSERT_EQ(form->Models().size(), 1u) << (ui.Calls().empty() ? "" : ui.Calls().back().Texts.at(0));
  };
  for (const TCube& cube : cubes) {
    ASSERT_NO_FATAL_FAILURE(open(cube));
    ASSERT_GT(form->GLView().PortWidth, form->GLView().PortHeight);
    ExpectCubeWhole(*form, cube.Side, std::string("wide ") + cube.Name);
    ExpectCubeDrawn(*form, std::string("wide ") + cube.Name);
    SaveScreenshot(*form, cube.Name);
  }

  // A tall window: the narrower horizontal field frames each cube.
  form->showNormal();
  form->resize(420, 900);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->GLView().PortHeight > form->GLView().PortWidth; }, 5000));
  for (const TCube& cube : cubes) {
    ASSERT_NO_FATAL_FAILURE(open(cube));
    form->Home1Click();
    ExpectCubeWhole(*form, cube.Side, std::string("tall ") + cube.Name);
    ExpectCubeDrawn(*form, std::string("tall ") + cube.Name);
  }

  form->close();
  form.reset();
  SetUiServices(previous);
}

}  // namespace
