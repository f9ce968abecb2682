#include <gtest/gtest.h>

#include <cstdint>

#include "common/GlFixture.h"
#include "model/OpglModelManage.h"
#include "platform/Bitmap.h"
#include "scene/OpglTextureManage.h"

namespace {

void Fill(TBitmap& aBmp, int32_t aWidth, int32_t aHeight, uint8_t aGrey) {
  aBmp.SetPixelFormat(pf24bit);
  aBmp.SetSize(aWidth, aHeight);
  for (int32_t y = 0; y < aHeight; ++y) {
    uint8_t* p = aBmp.ScanLine(y);
    for (int32_t i = 0; i < 3 * aWidth; ++i) p[i] = static_cast<uint8_t>(aGrey + (i + y) % 7);
  }
}

using ReliefTextureGl = TGlFixture;

// The relief's material carries two textures of the picture: the texture image when one is given,
// else the height image.
TEST_F(ReliefTextureGl, MaterialGetsTwoTexturesOfTheTexturePicture) {
  TBitmap height, texture, empty;
  Fill(height, 20, 12, 60);
  Fill(texture, 8, 8, 200);
  struct {
    TBitmap* Texture;
    int32_t Side;  // the listed texture's width: the picture brought to a power of two
  } cases[] = {{&texture, 8}, {nullptr, 16}, {&empty, 16}};
  for (const auto& c : cases) {
    const int32_t before = OpglTextureManager->Count();
    T3dModels models;
    TGLMaterials materials;
    ASSERT_TRUE(OpglModelManager->RasterToModel(&height, models, materials, c.Texture, 1, 2, 1, 0, false));
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_NE(materials[0].mtTexture, 0u);
    EXPECT_NE(materials[0].mtTexture2, 0u);
    EXPECT_NE(materials[0].mtTexture, materials[0].mtTexture2);
    ASSERT_EQ(OpglTextureManager->Count(), before + 2);
    const pGLTexture listed = OpglTextureManager->GetTexture(OpglTextureManager->IndexOf(materials[0].mtTexture));
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->TxtWidth, c.Side);
  }
}

// A conversion that fails after making its textures deletes them again.
TEST_F(ReliefTextureGl, FailedConversionLeavesNoTextures) {
  TBitmap black;
  black.SetPixelFormat(pf24bit);
  black.SetSize(16, 16);
  const int32_t before = OpglTextureManager->Count();
  T3dModels models;
  TGLMaterials materials;
  EXPECT_FALSE(OpglModelManager->RasterToModel(&black, models, materials, nullptr, 1, 2, 1, 0, false));
  EXPECT_EQ(OpglTextureManager->Count(), before);
  EXPECT_TRUE(models.empty());
  EXPECT_TRUE(materials.empty());
}

}  // namespace
