// Open where pictures become GL textures: a file read again after "release current models?" lists its
// texture once, and a file whose reader listed a texture before it failed leaves no texture of its own
// behind and the scene as the answer left it.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/MainForm.h"
#include "app/xvfb/AppXvfbSupport.h"
#include "common/TestEnv.h"
#include "platform/Bitmap.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglTextureManage.h"

namespace {

void WritePicture(const std::string& aFileName, TColor aColour) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(16, 16);
  bmp.Canvas().Brush.Color = aColour;
  bmp.Canvas().FillRect(TRect{0, 0, 16, 16});
  bmp.SaveToFile(aFileName);
}

// A chunk: id, length (header included), data.
std::string Chunk(uint16_t aId, const std::string& aData, uint32_t aLength = 0) {
  const uint32_t length = aLength != 0 ? aLength : static_cast<uint32_t>(aData.size() + 6);
  std::string c(reinterpret_cast<const char*>(&aId), 2);
  c.append(reinterpret_cast<const char*>(&length), 4);
  return c + aData;
}

// A 3DS file whose material maps bark.bmp and whose object chunk then claims more than the file holds:
// the reader has listed the texture by the time it fails.
std::string BrokenTextured3ds() {
  const std::string material = Chunk(
      0xAFFF, Chunk(0xA000, std::string("Bark") + '\0') + Chunk(0xA200, Chunk(0xA300, std::string("bark.bmp") + '\0')));
  const std::string object = Chunk(0x4000, std::string("Box") + '\0', 4000);
  const std::string editor = Chunk(0x3D3D, material + object);
  return Chunk(0x4D4D, editor);
}

std::string Scene(TMainForm& aForm) {
  std::ostringstream s;
  s << "models:";
  for (const T3DModel& m : aForm.Models()) s << ' ' << m.Name << '/' << m.Faces.size();
  s << "; materials:";
  for (const TGLMaterial& m : aForm.Materials()) s << ' ' << m.mtName.str() << '/' << m.mtTexture;
  s << "; textures:";
  for (int32_t i = 0; i < OpglTextureManager->Count(); ++i) {
    const pGLTexture t = OpglTextureManager->GetTexture(i);
    s << ' ' << ExtractFileName(t->ImageFn) << '=' << t->hTxtObj;
  }
  return s.str();
}

// The texture of the material named aName, or 0.
uint32_t TextureOf(TMainForm& aForm, const std::string& aName) {
  for (const TGLMaterial& m : aForm.Materials())
    if (m.mtName.str() == aName) return m.mtTexture;
  return 0;
}

TEST(MainWindow, OpenKeepsTextures) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  PrepareProgramFolder();
  const std::string dir = MakeTempDir("open");
  WritePicture(dir + "/wood.bmp", clYellow);
  WritePicture(dir + "/bark.bmp", clMaroon);
  std::ofstream(dir + "/crate.mtl") << "newmtl Wood\nKd 1 1 1\nmap_Kd wood.bmp\n";
  std::ofstream(dir + "/crate.obj") << "mtllib crate.mtl\no crate\nv 0 0 0\nv 10 0 0\nv 0 10 0\nv 10 10 0\n"
                                    << "vt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\nusemtl Wood\nf 1/1 2/2 3/3\nf 2/2 4/4 3/3\n";
  std::ofstream(dir + "/broken.3ds", std::ios::binary) << BrokenTextured3ds();

  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  std::unique_ptr<TMainForm> form;
  ASSERT_NO_FATAL_FAILURE(ShowMainForm(form));
  ui.Reset();

  // The crate in place of the demo scene, its texture listed.
  ui.PushAnswer(true);
  ASSERT_TRUE(form->OpenFile(dir + "/crate.obj")) << (ui.Calls().empty() ? "" : ui.Calls().back().Texts.at(0));
  const uint32_t first = TextureOf(*form, "Wood");
  ASSERT_NE(first, 0u) << Scene(*form);
  ASSERT_GE(OpglTextureManager->IndexOf(first), 0);
  const int32_t textures = OpglTextureManager->Count();

  // Read again, in place of itself: the old texture went with its material and the read listed its own.
  ui.PushAnswer(true);
  ASSERT_TRUE(form->OpenFile(dir + "/crate.obj"));
  ASSERT_EQ(form->Models().size(), 1u);
  const uint32_t second = TextureOf(*form, "Wood");
  EXPECT_NE(second, 0u);
  EXPECT_GE(OpglTextureManager->IndexOf(second), 0) << "the material names a texture that was deleted";
  EXPECT_EQ(OpglTextureManager->Count(), textures);

  // A failed read with Yes: the scene is as the answer left it, empty, with the crate's texture released
  // with its material, and the texture the read listed on its way is gone too.
  ui.Reset();
  ui.PushAnswer(true);
  EXPECT_FALSE(form->OpenFile(dir + "/broken.3ds"));
  EXPECT_TRUE(form->Models().empty()) << Scene(*form);
  EXPECT_TRUE(form->Materials().empty()) << Scene(*form);
  EXPECT_LT(OpglTextureManager->IndexOf(second), 0) << Scene(*form);
  EXPECT_EQ(OpglTextureManager->Count(), textures - 1) << Scene(*form);
  EXPECT_EQ(Scene(*form).find("bark.bmp"), std::string::npos) << Scene(*form);
  ASSERT_FALSE(ui.Calls().empty());
  EXPECT_EQ(ui.Calls().back().Texts.at(0).rfind("File [" + dir + "/broken.3ds] not Opened: ", 0), 0u)
      << ui.Calls().back().Texts.at(0);

  form.reset();
  SetUiServices(previous);
}

}  // namespace
