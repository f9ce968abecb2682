// "Set Material" on the offscreen platform: the dialog opens on the picked face's material, OK writes
// the edited material back (every face using it follows), Cancel changes nothing, and without a picked
// model no dialog opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <functional>

#include "app/MainForm.h"
#include "app/MainFormFixture.h"
#include "gui/MaterialSetting.h"
#include "scene/OpglMaterialDefine.h"

namespace {

T3DModel TwoMaterialModel() {
  T3DModel m;
  m.Name = "Quads";
  m.Vertices = {Make3dPoint(0, 0, 0), Make3dPoint(1, 0, 0), Make3dPoint(0, 1, 0), Make3dPoint(1, 1, 0)};
  m.VerticeNum = 4;
  TTriangle f{};
  f.V1 = 0;
  f.V2 = 1;
  f.V3 = 2;
  m.Faces = {f, f, f};
  m.Faces[1].V1 = 3;
  m.Faces[2].MatID = 1;  // faces 0 and 1 share material 0
  m.FaceNum = 3;
  return m;
}

class MainFormMaterialTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    Form().Models() = {TwoMaterialModel()};
    TGLMaterial first = DefaultGLMaterials[0];
    first.mtName = "First";
    TGLMaterial second = DefaultGLMaterials[1];
    second.mtName = "Second";
    Form().Materials() = {first, second};
  }
  // Clicks "Set Material"; aAction runs on the material dialog once it shows. Returns how many dialogs
  // showed (a dialog left open is closed, so a wrong path cannot hang the test).
  int ClickSetMaterial(const std::function<void(TMaterialSetDlg&)>& aAction) {
    int shown = 0;
    // The timer runs inside the dialog's own event loop and goes with this call.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<TMaterialSetDlg*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      ++shown;
      aAction(*dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    poll.start();
    Form().findChild<QPushButton*>("BitBtn2")->click();
    return shown;
  }
};

TEST_F(MainFormMaterialTest, OkWritesTheEditedMaterialForEveryFaceUsingIt) {
  Form().SetActModelID(0);
  ASSERT_EQ(Form().ActFaceID(), -1);
  const bool rotating = Form().RotationTimer()->isActive();
  std::string shownName;
  EXPECT_EQ(ClickSetMaterial([&](TMaterialSetDlg& aDialog) {
              shownName = aDialog.findChild<QLineEdit*>("edMatName")->text().toStdString();
              aDialog.findChild<QLineEdit*>("edMatName")->setText("Changed");
              aDialog.findChild<QScrollBar*>("scbarDR")->setValue(100);
              aDialog.findChild<QPushButton*>("btnOK")->click();
            }),
            1);
  EXPECT_EQ(shownName, "First");
  EXPECT_EQ(Form().ActFaceID(), 0) << "without a picked face, face 0 is taken";
  EXPECT_EQ(Form().Materials()[0].mtName.str(), "Changed");
  EXPECT_FLOAT_EQ(Form().Materials()[0].dR, 1.0f);
  EXPECT_EQ(Form().Materials()[1].mtName.str(), "Second");
  EXPECT_EQ(Form().Models()[0].Faces[1].MatID, 0);
  EXPECT_EQ(Form().RotationTimer()->isActive(), rotating);
}

TEST_F(MainFormMaterialTest, CancelChangesNothingAndThePickedFaceChoosesTheMaterial) {
  Form().SetActModelID(0);
  Form().SetActFaceID(2);
  std::string shownName;
  EXPECT_EQ(ClickSetMaterial([&](TMaterialSetDlg& aDialog) {
              shownName = aDialog.findChild<QLineEdit*>("edMatName")->text().toStdString();
              aDialog.findChild<QLineEdit*>("edMatName")->setText("Changed");
              aDialog.findChild<QPushButton*>("btnCancel")->click();
            }),
            1);
  EXPECT_EQ(shownName, "Second");
  EXPECT_EQ(Form().Materials()[0].mtName.str(), "First");
  EXPECT_EQ(Form().Materials()[1].mtName.str(), "Second");
}

TEST_F(MainFormMaterialTest, NoDialogWithoutAPickedModelAndAnErrorForAFaceOutOfRange) {
  EXPECT_EQ(ClickSetMaterial([](TMaterialSetDlg&) {}), 0);
  Form().SetActModelID(0);
  Form().Models()[0].Faces[0].MatID = 5;  // no such material
  EXPECT_EQ(ClickSetMaterial([](TMaterialSetDlg&) {}), 0);
  ASSERT_FALSE(FUi.Calls().empty());
  EXPECT_EQ(FUi.Calls().back().Kind, TUiCallKind::ShowMessage);
  EXPECT_EQ(Form().Materials()[0].mtName.str(), "First");
}

}  // namespace
