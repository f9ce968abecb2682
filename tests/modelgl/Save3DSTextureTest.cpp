#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/GlFixture.h"
#include "common/TestEnv.h"
#include "model/OpglModelManage.h"
#include "modelio/ModelFileSupport.h"
#include "modelio/OpglModelLoad3DS.h"
#include "platform/Bitmap.h"
#include "platform/SysUtils.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglTextureManage.h"

namespace {

// An 8x8 picture of four flat blocks, so a lossy picture file keeps each block's colour.
const uint8_t kBlocks[4][3] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {240, 240, 20}};

void FillBlocks(TBitmap& aBmp) {
  aBmp.SetPixelFormat(pf24bit);
  aBmp.SetSize(8, 8);
  for (int32_t y = 0; y < 8; ++y) {
    uint8_t* p = aBmp.ScanLine(y);
    for (int32_t x = 0; x < 8; ++x)
      for (int c = 0; c < 3; ++c) p[3 * x + c] = kBlocks[(y / 4) * 2 + x / 4][c];
  }
}

using Save3DSTextureGl = TGlFixture;

}  // namespace

// A textured material goes out as a picture beside the file, named after the 3DS file and the material
// within 8.3, and comes back as a texture with the same texels.
TEST_F(Save3DSTextureGl, TexturePictureBesideTheFileIsReadBack) {
  for (TRasFileExt ext : {rfJpg, rfBmp}) {
    SCOPED_TRACE(RasFileExts[ext]);
    // JPEG halves the chroma resolution, so a block's colour bleeds into its neighbours.
    const int tolerance = ext == rfJpg ? 24 : 0;
    OpglModelManager->SetRasFileExt(ext);
    TBitmap picture;
    FillBlocks(picture);
    T3dModels models(1);
    models[0].Name = "Tile";
    models[0].Vertices = {Make3dPoint4(0, 0, 0, 1), Make3dPoint4(1, 0, 0, 1), Make3dPoint4(1, 1, 0, 1)};
    models[0].TextureCoords = {TTextureST{{{0, 0}}}, TTextureST{{{1, 0}}}, TTextureST{{{1, 1}}}};
    TTriangle f{};
    f.V1 = f.T1 = 0, f.V2 = f.T2 = 1, f.V3 = f.T3 = 2;
    models[0].Faces = {f};
    TGLMaterials materials(1);
    OpglMaterialManager->InitialGLMaterial(materials[0]);
    materials[0].mtName = "Tiles";
    ASSERT_TRUE(OpglTextureManager->Add(&picture, materials[0].mtTexture));
    const pGLTexture made = OpglTextureManager->GetTexture(OpglTextureManager->IndexOf(materials[0].mtTexture));
    ASSERT_NE(made, nullptr);

    const std::string folder = MakeTempDir("tex3ds") + "/";
    ASSERT_TRUE(OpglModelLoad3DSer->SaveToFile(folder + "tile.3ds", models, materials));
    TPictureNamer names(folder + "tile.3ds", RasFileExts[ext], 8);
    bool isNew = false;
    const std::string pictureName = names.NameOf(OpglTextureManager->IndexOf(materials[0].mtTexture), "Tiles", isNew);
    EXPECT_EQ(pictureName.substr(0, 3), "til");
    EXPECT_EQ(pictureName.size(), 8u + 4u) << pictureName;
    EXPECT_TRUE(FileExists(folder + pictureName)) << pictureName;
    std::string data;
    ReadWholeFile(folder + "tile.3ds", data);
    const std::size_t nameAt = data.find(pictureName + std::string(1, '\0'));
    ASSERT_NE(nameAt, std::string::npos) << pictureName;
    // The map's strength chunk right before the name chunk: 0x0030, length 8, 100.
    ASSERT_GE(nameAt, 6u + 8u);
    EXPECT_EQ(data.substr(nameAt - 14, 8), std::string("\x30\x00\x08\x00\x00\x00\x64\x00", 8));

    T3dModels back;
    TGLMaterials backMaterials;
    ASSERT_TRUE(OpglModelLoad3DSer->LoadFromFile(folder + "tile.3ds", back, backMaterials));
    ASSERT_EQ(backMaterials.size(), 1u);
    ASSERT_NE(backMaterials[0].mtTexture, 0u);
    EXPECT_NE(backMaterials[0].mtTexture, materials[0].mtTexture);
    const pGLTexture read = OpglTextureManager->GetTexture(OpglTextureManager->IndexOf(backMaterials[0].mtTexture));
    ASSERT_NE(read, nullptr);
    TBitmap texels;
    ASSERT_TRUE(OpglTextureManager->TGLTextureToTBitmap(*read, &texels));
    ASSERT_EQ(texels.Width(), 8);
    ASSERT_EQ(texels.Height(), 8);
    ASSERT_TRUE(texels.PixelFormat() == pf24bit || texels.PixelFormat() == pf32bit);
    // The centre of each block, in the picture and in what came back.
    for (int32_t y : {1, 6})
      for (int32_t x : {1, 6}) {
        const uint8_t* want = picture.ScanLine(y) + 3 * x;
        const uint8_t* got = texels.ScanLine(y) + (texels.PixelFormat() == pf32bit ? 4 : 3) * x;
        for (int c = 0; c < 3; ++c)
          EXPECT_NEAR(got[c], want[c], tolerance) << "x " << x << " y " << y << " channel " << c;
      }

    // The map names the picture in another case than the file on disk has: still found.
    std::string upper = pictureName;
    for (char& ch : upper) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    ASSERT_NE(upper, pictureName);
    ASSERT_EQ(std::rename((folder + pictureName).c_str(), (folder + upper).c_str()), 0);
    T3dModels again;
    TGLMaterials againMaterials;
    ASSERT_TRUE(OpglModelLoad3DSer->LoadFromFile(folder + "tile.3ds", again, againMaterials));
    EXPECT_NE(againMaterials[0].mtTexture, 0u);
  }
}
