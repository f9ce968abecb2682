// Export > All Textures on the offscreen platform (no render context, so no texture can be read back):
// Cancel in its folder dialog ends it with nothing asked or written after it, and the textures that
// could not be read back are named in its closing message.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/MainFormFixture.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglTextureManage.h"

namespace {

class AllTexturesTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    ASSERT_NE(OpglTextureManager, nullptr);
    // Two materials whose textures are listed but cannot be drawn back into pictures.
    FHandles = AddUndrawnTextures(Form(), {"stone", "bark"}, 9000);
    FOut = FDir + "/textures";
    std::filesystem::create_directory(FOut);
  }
  void TearDown() override {
    for (const uint32_t handle : FHandles)
      if (const int32_t i = OpglTextureManager->IndexOf(handle); i >= 0) OpglTextureManager->Delete(i);
    MainFormTest::TearDown();
  }
  std::vector<TUiCallKind> Kinds() const {
    std::vector<TUiCallKind> kinds;
    for (const TUiCall& call : FUi.Calls())
      if (call.Kind != TUiCallKind::SetCursor) kinds.push_back(call.Kind);
    return kinds;
  }
  std::vector<uint32_t> FHandles;
  std::string FOut;
};

// Files in the sandbox, the last save folder among them.
size_t FileCount(const std::string& aDir) {
  size_t n = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(aDir)) n += entry.is_regular_file() ? 1 : 0;
  return n;
}

TEST_F(AllTexturesTest, CancelInTheFolderDialogEndsIt) {
  const size_t before = FileCount(FDir);
  Form().AllTextures1Click();
  EXPECT_EQ(Kinds(), std::vector<TUiCallKind>{TUiCallKind::SelectDirectory});
  EXPECT_EQ(FileCount(FDir), before);
}

TEST_F(AllTexturesTest, NamesTheTexturesItCouldNotReadBack) {
  FUi.PushText(FOut);
  FUi.PushAnswer(false);  // BMP
  Form().AllTextures1Click();
  EXPECT_EQ(Kinds(), (std::vector<TUiCallKind>{TUiCallKind::SelectDirectory, TUiCallKind::AskYesNo,
                                               TUiCallKind::ShowMessageCentred}));
  ASSERT_FALSE(FUi.Calls().empty());
  EXPECT_EQ(FUi.Calls().back().Texts.at(0),
            "0 files saved. The textures of 2 materials, the first [stone], could not be read back, so they were "
            "not saved.");
  EXPECT_TRUE(std::filesystem::is_empty(FOut));
}

TEST_F(AllTexturesTest, NamesTheOneTextureItCouldNotReadBack) {
  Form().Materials().pop_back();
  FUi.PushText(FOut);
  FUi.PushAnswer(true);  // JPEG
  Form().AllTextures1Click();
  ASSERT_FALSE(FUi.Calls().empty());
  EXPECT_EQ(FUi.Calls().back().Texts.at(0),
            "0 files saved. The texture of material [stone] could not be read back, so it was not saved.");
}

}  // namespace
