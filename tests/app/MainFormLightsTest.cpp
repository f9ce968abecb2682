// The light tool bar and its menus: buttons drawn in their lights' colours and types, the light chosen
// by the last press, the switches of "Initial Lights" and "GLLighter", lights switched, coloured, typed
// and randomised (also by the handler no control uses), and the light information split in two boxes.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QToolBar>
#include <algorithm>

#include "app/MainFormMenuFixture.h"

namespace {

using LightMenuTest = MainFormMenuTest;

// Compares all four components exactly, without tolerance. Callers can afford this because they
// compare stored colours with one another, or with expected values such as 0, 1 and 0.5, which a
// float holds exactly.
bool Same(const TGLColor& a, const TGLColor& b) { return std::equal(a.Values, a.Values + 4, b.Values); }

// Reads the checked state of the button, which stands for the light being on. It is not the
// widget's own isEnabled().
bool ButtonEnabled(TMainForm& aForm, int i) { return aForm.LightButton(i)->isChecked(); }

// The button as drawn, and whether a point of its mark shows the colour.
QImage Picture(QToolButton* aButton) {
  // A new QImage holds undefined pixels, so it is filled with white before the button renders over
  // it. The image takes the button's current size, so a test that probes fixed points resizes the
  // button first.
  QImage image(aButton->size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  aButton->render(&image);
  return image;
}

// Masks off the top byte, so only red, green and blue are compared, and these must match exactly.
// The point has to lie inside the image.
bool Shows(const QImage& aImage, int x, int y, QRgb aColor) {
  return (aImage.pixel(x, y) & 0xFFFFFF) == (aColor & 0xFFFFFF);
}

// ---- glyphs and the light menu's light

struct GlyphRow {
  // Becomes the suffix of the generated test's name, so it must be unique in the table and made of
  // characters gtest accepts there.
  const char* Name;
  const char* Item;
  TLightType Tp;
  bool Corner;  // (3, 3), inside the rectangle and the triangle only
  bool Far;     // (6, 6), inside the rectangle and the ellipse only
};

class LightTypeItems : public LightMenuTest, public testing::WithParamInterface<GlyphRow> {};

// The right press chooses light 3, and the menu item clicked afterwards acts on that choice. The
// new type is then looked for in four places: the lighter, the form's own lights, the item's check
// mark and the drawn button.
TEST_P(LightTypeItems, RightPressedButtonsLightTakesTheTypeAndItsButtonTheMark) {
  const GlyphRow& row = GetParam();
  TMainForm& form = FormWithLights();
  // The components are whole 255ths, so the colour converts back to exactly qRgb(10, 200, 250),
  // the value the pixels are compared with.
  OpglLighter->SetLightDiffuseColor(3, TGLColor{{10 / 255.f, 200 / 255.f, 250 / 255.f, 1}});
  QToolButton* button = form.LightButton(3);
  // A fixed size keeps the probed points meaningful whatever the layout chose, and makes (20, 18)
  // the centre of the button.
  button->resize(40, 36);
  QTest::mousePress(button, Qt::RightButton, Qt::NoModifier, QPoint(20, 18));
  EXPECT_EQ(MainFormState().LightMenuIndex, 3);
  Click(row.Item);
  EXPECT_EQ(OpglLighter->GetLightType(3), row.Tp);
  EXPECT_EQ(form.Lights()[3].Tp, row.Tp);
  Open("LightType1");
  EXPECT_TRUE(Item(row.Item)->isChecked());

  const QRgb color = qRgb(10, 200, 250);
  const QImage image = Picture(button);
  // Point (4, 4) lies in all three marks, so it proves the colour alone. (3, 3) and (6, 6) then
  // tell the shapes apart: both coloured is the rectangle, only (6, 6) the ellipse, only (3, 3)
  // the triangle. (12, 12) lies beyond the mark and rules out a button filled with the colour.
  EXPECT_TRUE(Shows(image, 4, 4, color));
  EXPECT_EQ(Shows(image, 3, 3, color), row.Corner);
  EXPECT_EQ(Shows(image, 6, 6, color), row.Far);
  EXPECT_FALSE(Shows(image, 12, 12, color));
}

INSTANTIATE_TEST_SUITE_P(Items, LightTypeItems,
                         testing::Values(GlyphRow{"Direct", "DirectLight1", ltDirect, true, true},
                                         GlyphRow{"Omit", "OmitLight1", ltOmit, false, true},
                                         GlyphRow{"Spot", "SpotLight1", ltSpot, true, false}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// The index is read while the button is still down, so the choice has to be made on the press and
// not on the finished click. Left and middle are tried here; the right button is covered by the
// tests that go on to use the menu.
TEST_F(LightMenuTest, AnyPressChoosesTheLightOfTheMenu) {
  TMainForm& form = FormWithLights();
  QTest::mousePress(form.LightButton(6), Qt::LeftButton);
  EXPECT_EQ(MainFormState().LightMenuIndex, 6);
  QTest::mouseRelease(form.LightButton(6), Qt::LeftButton);
  QTest::mousePress(form.LightButton(1), Qt::MiddleButton);
  EXPECT_EQ(MainFormState().LightMenuIndex, 1);
}

// ---- switching lights

TEST_F(LightMenuTest, AfterAllOffEveryLightFollowsItsOwnButton) {
  TMainForm& form = FormWithLights();
  Click("AllLightsOff1");
  for (int i = 0; i < 8; ++i) {
    EXPECT_FALSE(ButtonEnabled(form, i)) << i;
    EXPECT_FALSE(OpglLighter->GetLightEnabled(i)) << i;
  }
  // Starting from all off, one click must switch on light 5 and no other, so a button wired to the
  // wrong light would show up in the loop below.
  QTest::mouseClick(form.LightButton(5), Qt::LeftButton);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(OpglLighter->GetLightEnabled(i), i == 5) << i;
  EXPECT_TRUE(form.Lights()[5].Enabled);
  Click("AllLightsOn1");
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(ButtonEnabled(form, i) && OpglLighter->GetLightEnabled(i)) << i;
}

// Clicking an item flips its light: from 0 to 3 on, Light02 switches 2 off and Light06 switches 6
// on, which leaves 0, 1, 3 and 6. The lighter and the tool bar buttons must both agree with that.
TEST_F(LightMenuTest, LightsOnOffItemsShowAndSetEachLight) {
  TMainForm& form = FormWithLights();  // lights 0 to 3 on
  Open("LightsOnOff1");
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Item(("Light0" + std::to_string(i)).c_str())->isChecked(), i < 4) << i;
  Click("Light02");
  Click("Light06");
  for (int i = 0; i < 8; ++i) {
    const bool on = i == 0 || i == 1 || i == 3 || i == 6;
    EXPECT_EQ(OpglLighter->GetLightEnabled(i), on) << i;
    EXPECT_EQ(ButtonEnabled(form, i), on) << i;
  }
}

// The outcome is random, so no particular pattern is expected, only that each button agrees with
// its light.
TEST_F(LightMenuTest, RandomLightsLeaveTheButtonsMatchingTheLights) {
  TMainForm& form = FormWithLights();
  Click("RandomLightsOnOff1");
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ButtonEnabled(form, i), OpglLighter->GetLightEnabled(i)) << i;
  const TGLLights before = OpglLighter->Lights();
  Click("RandomLightsColor1");
  int changed = 0;
  // Each differing light adds one. The test asks for at least one change and not eight, because a
  // random draw may repeat a light's earlier colour.
  for (size_t i = 0; i < 8; ++i) changed += !Same(OpglLighter->Lights()[i].DiffuseColor, before[i].DiffuseColor);
  EXPECT_GT(changed, 0);
  EXPECT_TRUE(Same(form.Lights()[7].DiffuseColor, OpglLighter->Lights()[7].DiffuseColor));
}

// No control is wired to it: it is reached by its name, as a published handler is.
TEST_F(LightMenuTest, RandomLightsHandlerByNameRecoloursTheLightsTheirButtonsAndRenders) {
  TMainForm& form = FormWithLights();
  const TGLLights before = OpglLighter->Lights();
  int renders = 0;
  auto previous = form.PaintBox().OnRender;
  // Stands in for the form's own render callback while the handler runs, so nothing is drawn and
  // the calls are merely counted. The handler must ask for exactly one render, not one for each
  // light.
  form.PaintBox().OnRender = [&](TGLPaintBox*) { ++renders; };
  // invokeMethod returns false when the form has no invokable method of this name, and the test
  // then stops here.
  ASSERT_TRUE(QMetaObject::invokeMethod(&form, "tbRandomLightsClick"));
  form.PaintBox().OnRender = previous;
  EXPECT_EQ(renders, 1);
  int changed = 0;
  for (size_t i = 0; i < 8; ++i) changed += !Same(OpglLighter->Lights()[i].DiffuseColor, before[i].DiffuseColor);
  EXPECT_GT(changed, 0);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_TRUE(Same(form.Lights()[i].DiffuseColor, OpglLighter->Lights()[i].DiffuseColor)) << i;
    // Recolouring must leave every light switched as it was.
    EXPECT_EQ(form.Lights()[i].Enabled, before[i].Enabled) << i;
  }
  // Button 0 shows light 0's new colour.
  const TGLColor c = OpglLighter->Lights()[0].DiffuseColor;
  QToolButton* button = form.LightButton(0);
  button->resize(40, 36);
  const QImage image = Picture(button);
  // Components from 0 to 1 are scaled to 255 and rounded, so 0.5 gives 127.5 and then 128. Point
  // (4, 4) is inside the mark of every type, so the type of light 0 does not matter.
  EXPECT_TRUE(Shows(image, 4, 4, qRgb(qRound(c[0] * 255), qRound(c[1] * 255), qRound(c[2] * 255))))
      << std::hex << image.pixel(4, 4);
}

// ---- switches

struct SwitchRow {
  const char* Name;
  const char* Menu;  // opened first: it shows the current state
  const char* Item;
  // A pointer to a const member function, so the table can be built before any lighter exists; the
  // test applies it to OpglLighter.
  bool (TOpglLighter::*Getter)() const;
};

class SwitchItems : public LightMenuTest, public testing::WithParamInterface<SwitchRow> {};

// Two rounds cover both directions, on to off and off to on, without assuming the starting value.
// The menu is opened again in each round, so the check mark is read after the previous flip.
TEST_P(SwitchItems, ItemShowsTheSwitchAndClickingFlipsIt) {
  const SwitchRow& row = GetParam();
  FormWithLights();
  for (int round = 0; round < 2; ++round) {
    const bool before = (OpglLighter->*row.Getter)();
    Open(row.Menu);
    EXPECT_EQ(Item(row.Item)->isChecked(), before);
    Click(row.Item);
    EXPECT_EQ((OpglLighter->*row.Getter)(), !before);
  }
}

// Lighting, two-sided and local light each appear twice, since an item in either menu drives the
// same switch.
INSTANTIATE_TEST_SUITE_P(
    Items, SwitchItems,
    testing::Values(SwitchRow{"Lighting", "pmLightSetting", "Lighting1", &TOpglLighter::Lighting},
                    SwitchRow{"TwoSide", "pmLightSetting", "LightTwoSide1", &TOpglLighter::LightModelTwoSide},
                    SwitchRow{"Local", "pmLightSetting", "EnableLocalLight1", &TOpglLighter::LightModelLocal},
                    SwitchRow{"Bulb", "pmLightSetting", "ShowLightBulb1", &TOpglLighter::ShowLightBulb},
                    SwitchRow{"Radiance", "pmLightSetting", "ShowRadiance1", &TOpglLighter::ShowRadiance},
                    SwitchRow{"Number", "pmLightSetting", "ShowLightNumber1", &TOpglLighter::ShowLightNumber},
                    SwitchRow{"DebugLighting", "GLLighter1", "Lighting2", &TOpglLighter::Lighting},
                    SwitchRow{"DebugTwoSide", "GLLighter1", "LightTwoSide2", &TOpglLighter::LightModelTwoSide},
                    SwitchRow{"DebugLocal", "GLLighter1", "EnableLocalLight2", &TOpglLighter::LightModelLocal}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(LightMenuTest, LightingItemMovesTheLightingButton) {
  FormWithLights();
  Open("pmLightSetting");
  Click("Lighting1");
  EXPECT_EQ(Button("tbLighting")->isChecked(), OpglLighter->Lighting());
}

// The state is first moved away from the defaults: lights off, light 4 a spot, bulb shown, local
// light off. The reset must then restore the switches and leave the lights alone.
TEST_F(LightMenuTest, InitialLightsResetsTheSwitchesButNotTheLights) {
  TMainForm& form = FormWithLights();
  Click("AllLightsOff1");
  Open("LightType1");
  // Chooses light 4 directly, in place of a press on its button, so that SpotLight1 applies to it.
  MainFormState().LightMenuIndex = 4;
  Click("SpotLight1");
  OpglLighter->SetShowLightBulb(true);
  OpglLighter->SetLightModelLocal(false);
  // Taken after the changes above, so a reset that also touched the lights would differ from it.
  const TGLLights before = OpglLighter->Lights();
  Button("tbInitialLights")->click();
  EXPECT_TRUE(OpglLighter->LightModelLocal() && OpglLighter->LightModelTwoSide() && OpglLighter->Lighting());
  EXPECT_FALSE(OpglLighter->ShowLightBulb() || OpglLighter->ShowRadiance() || OpglLighter->ShowLightNumber());
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(OpglLighter->Lights()[i].Enabled, before[i].Enabled) << i;
    EXPECT_EQ(OpglLighter->Lights()[i].Tp, before[i].Tp) << i;
    EXPECT_TRUE(Same(OpglLighter->Lights()[i].DiffuseColor, before[i].DiffuseColor)) << i;
  }
  EXPECT_FALSE(ButtonEnabled(form, 0));
}

// ---- colours

struct LightColorRow {
  const char* Name;
  const char* Item;
  // A false flag is checked too: that colour must not have become the chosen one.
  bool Ambient, Diffuse, Specular;  // which colours take the choice
};

class LightColorItems : public LightMenuTest, public testing::WithParamInterface<LightColorRow> {};

TEST_P(LightColorItems, ConfirmedColourGoesToTheChosenLightOnly) {
  const LightColorRow& row = GetParam();
  TMainForm& form = FormWithLights();
  QTest::mousePress(form.LightButton(2), Qt::RightButton);
  const TGLLights before = OpglLighter->Lights();
  // The colour value holds red in its lowest byte, so 0x0000FF is red and 0x00FF00 is green.
  AnswerColor(0x0000FF, false);  // red, cancelled
  Click(row.Item);
  // Proves that the dialog was really asked, so the unchanged colour below comes from the cancel
  // and not from an item that did nothing.
  EXPECT_EQ(FColorAsked, 1);
  EXPECT_TRUE(Same(OpglLighter->Lights()[2].DiffuseColor, before[2].DiffuseColor));
  AnswerColor(0x0000FF);
  Click(row.Item);
  // The confirmed colour is expected with an alpha of 0.5.
  const TGLColor red{{1, 0, 0, 0.5f}};
  const TGLLight& light = OpglLighter->Lights()[2];
  EXPECT_EQ(Same(light.AmbientColor, red), row.Ambient);
  EXPECT_EQ(Same(light.DiffuseColor, red), row.Diffuse);
  EXPECT_EQ(Same(light.SpecularColor, red), row.Specular);
  EXPECT_TRUE(Same(form.Lights()[2].AmbientColor, light.AmbientColor));
  for (size_t i : {0u, 1u, 3u}) EXPECT_TRUE(Same(OpglLighter->Lights()[i].DiffuseColor, before[i].DiffuseColor)) << i;
}

INSTANTIATE_TEST_SUITE_P(Items, LightColorItems,
                         testing::Values(LightColorRow{"All", "Color1", true, true, true},
                                         LightColorRow{"Ambient", "AmbientColor1", true, false, false},
                                         LightColorRow{"Diffuse", "DiffuseColor1", false, true, false},
                                         LightColorRow{"Specular", "SpecularColor1", false, false, true}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(LightMenuTest, GlobalAmbientColourFromEitherMenuShowsInTheDeveloperCaption) {
  FormWithLights();
  for (const char* item : {"LightGlobalAmbientColor1", "LightGlobalAmbientColor2"}) {
    // Back to white before each item, otherwise the second could pass on the green left by the
    // first.
    OpglLighter->SetLightModelAmbient(TGLColor{{1, 1, 1, 1}});
    AnswerColor(0x00FF00);  // green
    Click(item);
    EXPECT_TRUE(Same(OpglLighter->LightModelAmbient(), TGLColor{{0, 1, 0, 0.5f}})) << item;
  }
  // The caption is read after the menu has been opened, and gives the four components with two
  // decimals.
  Open("GLLighter1");
  EXPECT_EQ(Item("LightGlobalAmbientColor2")->text(), "Global Ambient Light Color: (0.00, 1.00, 0.00, 0.50)");
}

// ---- information

TEST_F(LightMenuTest, LightInformationComesInTwoBoxes) {
  FormWithLights();
  ASSERT_EQ(OpglLighter->LightNum(), 8);
  Click("GetLightsInfomation1");
  // Must hold before the loop, which indexes both calls.
  ASSERT_EQ(FUi.Calls().size(), 2u);
  for (int box = 0; box < 2; ++box) {
    const TUiCall& call = FUi.Calls()[static_cast<size_t>(box)];
    EXPECT_EQ(call.Kind, TUiCallKind::ShowMessageCentred);
    for (int i = 0; i < 8; ++i) {
      // True when the light belongs in this box: 0 to 3 in the first, 4 to 7 in the second. For
      // light 5, box 0 gives false == true, so it must be absent, and box 1 gives false == false,
      // so it must be present.
      const bool here = (i < 4) == (box == 0);
      EXPECT_EQ(call.Texts.at(0).find("LightGLID[" + std::to_string(i) + "] :") != std::string::npos, here)
          << "box " << box << " light " << i;
    }
  }
}

}  // namespace
