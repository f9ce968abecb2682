#include <gtest/gtest.h>

#include <cstdint>

#include <GL/gl.h>

#include "common/GlFixture.h"
#include "model/OpglModelManage.h"
#include "model/OpglModelPaint.h"
#include "modelgl/ModelGlScene.h"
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

// Drawn from above, the relief shows its picture: both texture units get the surface's coordinates
// (with a unit left without them, one half would be modulated by a texel of the other).
TEST_F(ReliefTextureGl, ReliefShowsItsPictureFromAbove) {
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(16, 16);
  for (int32_t y = 0; y < 16; ++y) {
    uint8_t* p = picture.ScanLine(y);
    for (int32_t x = 0; x < 16; ++x, p += 3) {
      p[0] = x < 8 ? 0 : 255;  // left half red, right half blue
      p[1] = 0;
      p[2] = x < 8 ? 255 : 0;
    }
  }
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelManager->RasterToModel(&picture, models, materials, nullptr, 1.0f / 16, 0.1f, 0.1f, 0, false));
  ASSERT_NE(materials[0].mtTexture2, 0u);
  // As the program starts: both units in use.
  OpglTextureManager->LoadMultiTextureFunctions();
  OpglModelPainter->SetEnableMultiTexture(true);
  // White emission, no lights: the colour is the two textures' product.
  materials[0].mtEmission = {1, 1, 1, 1};
  SetEmissionOnlyOrthoScene();
  OpglModelPainter->DrawModels(models, materials, {asOpaque, asTextured, asPerPixelShade});
  glFinish();
  EXPECT_TRUE(PixelNear(24, 32, 255, 0, 0, 8));
  EXPECT_TRUE(PixelNear(40, 32, 0, 0, 255, 8));
  EXPECT_TRUE(NoGlError());
}

}  // namespace
