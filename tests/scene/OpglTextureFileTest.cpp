#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/GlFixture.h"
#include "common/SaveRefusals.h"
#include "common/TestEnv.h"
#include "platform/AtomicFile.h"
#include "platform/Bitmap.h"
#include "platform/SysUtils.h"
#include "rasterio/GifWriterStopped.h"
#include "rasterio/RastFileManage.h"
#include "scene/OpglTextureManage.h"

namespace {

class OpglTextureFileTest : public TGlFixture {
 protected:
  void SetUp() override {
    TGlFixture::SetUp();
    OpglTextureManager->Clear();
    FDir = MakeTempDir("tex");
  }
  void TearDown() override {
    OpglTextureManager->Clear();
    TGlFixture::TearDown();
  }

  // A picture file of aWidth x aHeight in one colour (blue, green, red, alpha bytes), saved by extension.
  std::string WritePicture(const std::string& aName, TPixelFormat aFormat, int32_t aWidth, int32_t aHeight,
                           const uint8_t aBgra[4]) {
    TBitmap bmp;
    bmp.SetPixelFormat(aFormat);
    bmp.SetSize(aWidth, aHeight);
    const int32_t bpp = aFormat == pf32bit ? 4 : 3;
    for (int32_t y = 0; y < aHeight; ++y)
      for (int32_t x = 0; x < aWidth; ++x) std::memcpy(bmp.ScanLine(y) + x * bpp, aBgra, size_t(bpp));
    const std::string fn = FDir + "/" + aName;
    EXPECT_TRUE(RastFileManager->SaveRasterFile(fn, &bmp)) << fn;
    return fn;
  }

  std::string FDir;
};

const uint8_t kOrange[4] = {0x20, 0x80, 0xF0, 0xFF};

}  // namespace

TEST_F(OpglTextureFileTest, FileIsLoadedOnceWhateverTheLetterCase) {
  const std::string fn = WritePicture("Wall.bmp", pf24bit, 300, 200, kOrange);
  uint32_t h1 = 0, h2 = 0, h3 = 0;
  ASSERT_TRUE(OpglTextureManager->Add(fn, h1));
  ASSERT_NE(h1, 0u);
  const pGLTexture t = OpglTextureManager->GetTexture(0);
  EXPECT_EQ(t->ImageFn, fn);
  EXPECT_EQ(t->TxtName, "Wall");
  EXPECT_EQ(t->TxtWidth, 256);
  EXPECT_EQ(t->TxtHeight, 256);

  ASSERT_TRUE(OpglTextureManager->Add(ChangeFileExt(fn, ".BMP"), h2));
  EXPECT_EQ(h2, h1);
  EXPECT_EQ(OpglTextureManager->Count(), 1);
  // Names are compared as written: the same file by another path is a second texture.
  ASSERT_TRUE(OpglTextureManager->Add(FDir + "/./Wall.bmp", h3));
  EXPECT_NE(h3, h1);
  EXPECT_EQ(OpglTextureManager->Count(), 2);
}

TEST_F(OpglTextureFileTest, MissingOrUnreadableFileListsNothing) {
  uint32_t h = 7;
  EXPECT_FALSE(OpglTextureManager->Add(FDir + "/none.bmp", h));
  EXPECT_EQ(h, 0u);
  const std::string junk = FDir + "/junk.png";
  AtomicWriteFile(junk, "not a picture", 13);
  EXPECT_FALSE(OpglTextureManager->Add(junk, h));
  TGLTexture rec;
  EXPECT_FALSE(OpglTextureManager->Add(junk, rec));
  EXPECT_EQ(OpglTextureManager->Count(), 0);
}

TEST_F(OpglTextureFileTest, AlphaPngKeepsColoursAndAlpha) {
  const uint8_t halfGreen[4] = {0x10, 0xC0, 0x30, 0x80};
  const std::string fn = WritePicture("leaf.png", pf32bit, 4, 4, halfGreen);
  uint32_t h = 0;
  ASSERT_TRUE(OpglTextureManager->Add(fn, h));
  TBitmap back;
  ASSERT_TRUE(OpglTextureManager->TGLTextureToTBitmap(*OpglTextureManager->GetTexture(0), &back));
  ASSERT_EQ(back.PixelFormat(), pf32bit);
  for (int32_t y : {0, 3})
    for (int32_t x : {0, 3}) EXPECT_EQ(std::memcmp(back.ScanLine(y) + 4 * x, halfGreen, 4), 0) << x << "," << y;
  EXPECT_TRUE(OpglTextureManager->SaveToFile(0, FDir + "/leaf.jpg"));  // as the model writers save it
  EXPECT_TRUE(NoGlError());
}

TEST_F(OpglTextureFileTest, SavedTextureLoadsBackAsTheSamePicture) {
  const std::string src = WritePicture("src.bmp", pf24bit, 8, 8, kOrange);
  uint32_t h = 0;
  ASSERT_TRUE(OpglTextureManager->Add(src, h));
  for (const char* ext : {".bmp", ".jpg"}) {
    const std::string out = FDir + "/out/copy" + ext;  // the folder is made on the way
    ASSERT_TRUE(OpglTextureManager->SaveToFile(0, out)) << ext;
    TBitmap back;
    ASSERT_TRUE(RastFileManager->LoadRasterFile(out, &back, true)) << ext;
    const TColor c = back.Canvas().Pixels(4, 4);
    const int tol = ext[1] == 'j' ? 6 : 0;
    EXPECT_NEAR(c & 0xFF, 0xF0, tol) << ext;
    EXPECT_NEAR((c >> 8) & 0xFF, 0x80, tol) << ext;
    EXPECT_NEAR((c >> 16) & 0xFF, 0x20, tol) << ext;
  }
  EXPECT_FALSE(OpglTextureManager->SaveToFile(1, FDir + "/x.bmp"));
  EXPECT_FALSE(OpglTextureManager->SaveToFile(-1, FDir + "/x.bmp"));
  EXPECT_FALSE(OpglTextureManager->SaveToFile(0, FDir + "/x.xyz"));
}

// A texture not saved says why as the export does (WritePictureFile): no writer for the extension only
// when there is none, a writer that cannot start, the system's reason for a folder it refuses.
TEST_F(OpglTextureFileTest, FailedSaveSaysTheWritersReason) {
  uint32_t h = 0;
  ASSERT_TRUE(OpglTextureManager->Add(WritePicture("src.bmp", pf24bit, 4, 4, kOrange), h));
  EXPECT_FALSE(OpglTextureManager->SaveToFile(0, FDir + "/x.xyz"));
  EXPECT_EQ(OpglTextureManager->SaveError(), "no picture format is written for the extension .xyz");
  {
    TGifWriterStopped stopped;
    EXPECT_FALSE(OpglTextureManager->SaveToFile(0, FDir + "/x.gif"));
    EXPECT_EQ(OpglTextureManager->SaveError(), "the GIF writer is not available");
  }
  TRefusedSavePlace place(TSaveRefusal::FolderIsAFile, FDir, "x.png", "a file");
  EXPECT_FALSE(OpglTextureManager->SaveToFile(0, place.Target()));
  EXPECT_NE(OpglTextureManager->SaveError().find("Not a directory"), std::string::npos)
      << OpglTextureManager->SaveError();
  EXPECT_EQ(OpglTextureManager->SaveError(), RastFileManager->LastError());
  ASSERT_TRUE(OpglTextureManager->SaveToFile(0, FDir + "/x.png"));
  EXPECT_EQ(OpglTextureManager->SaveError(), "");
}

TEST_F(OpglTextureFileTest, CallerRecordIsListedItselfAndNeverFreed) {
  const std::string fn = WritePicture("Top.bmp", pf24bit, 4, 4, kOrange);
  TGLTexture sky, other;
  ASSERT_TRUE(OpglTextureManager->Add(fn, sky));
  EXPECT_EQ(OpglTextureManager->GetTexture(0), &sky);
  EXPECT_EQ(sky.TxtName, "Top");
  other.TxtName = "mine";
  ASSERT_TRUE(OpglTextureManager->Add(fn, other));  // reuse: only the name is taken
  EXPECT_EQ(other.hTxtObj, sky.hTxtObj);
  EXPECT_EQ(other.TxtName, "mine");
  EXPECT_EQ(OpglTextureManager->Count(), 1);

  // Reloading a side in place keeps one entry.
  OpglTextureManager->Delete(sky);
  ASSERT_TRUE(OpglTextureManager->Add(fn, sky));
  EXPECT_EQ(OpglTextureManager->Count(), 1);

  const uint32_t name = sky.hTxtObj;
  OpglTextureManager->Delete(0);  // the GL texture goes, the record stays the caller's
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(sky.TxtName, "Top");
  EXPECT_EQ(OpglTextureManager->Count(), 0);
}

TEST_F(OpglTextureFileTest, WithoutCurrentContextTheFileIsNotRead) {
  const std::string fn = WritePicture("a.bmp", pf24bit, 4, 4, kOrange);
  EglReleaseCurrent();
  uint32_t h = 9;
  TGLTexture rec;
  rec.TxtName = "mine";
  EXPECT_FALSE(OpglTextureManager->Add(fn, h));
  EXPECT_EQ(h, 0u);
  EXPECT_FALSE(OpglTextureManager->Add(fn, rec));
  EXPECT_EQ(rec.TxtName, "mine");
  MakeCurrent();
  EXPECT_EQ(OpglTextureManager->Count(), 0);
}

TEST_F(OpglTextureFileTest, RecordReloadedWithAnImageGLRefusesLeavesTheList) {
  const std::string good = WritePicture("Top.bmp", pf24bit, 4, 4, kOrange);
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  const std::string huge = WritePicture("Huge.bmp", pf24bit, maxSize * 2, 2, kOrange);
  TGLTexture sky;
  ASSERT_TRUE(OpglTextureManager->Add(good, sky));
  OpglTextureManager->Delete(sky);
  EXPECT_FALSE(OpglTextureManager->Add(huge, sky));
  EXPECT_EQ(sky.hTxtObj, 0u);
  EXPECT_EQ(OpglTextureManager->Count(), 0);  // no entry without a texture
  NoGlError();                                // takes GL's own complaint off

  EXPECT_FALSE(OpglTextureManager->Add(FDir + "/none.bmp", sky));  // a missing file touches nothing
  EXPECT_EQ(sky.ImageFn, huge);
}

// A second view with a context of its own (not sharing) loads the same picture: GL hands out the same
// names in both, so the list must neither lend the main view the other's name nor keep it once that
// context is gone.
TEST_F(OpglTextureFileTest, TexturesOfAnotherContextAreNeitherLentNorKept) {
  const std::string fn = WritePicture("Wall.bmp", pf24bit, 8, 4, kOrange);
  uint32_t mainName = 0;
  ASSERT_TRUE(OpglTextureManager->Add(fn, mainName));

  TEglConfig config = EglChooseConfig(Display(), TEglConfigRequest{});
  TEglContext other = EglCreateContext(Display(), config);
  TEglSurface surface = EglCreatePbufferSurface(Display(), config, 8, 8);
  ASSERT_TRUE(EglMakeCurrent(surface, other));
  uint32_t otherName = 0;
  ASSERT_TRUE(OpglTextureManager->Add(fn, otherName));
  EXPECT_TRUE(glIsTexture(otherName)) << "a texture made in this context, not the main one's name";
  EXPECT_EQ(OpglTextureManager->Count(), 2);
  TGLTexture record;
  ASSERT_TRUE(OpglTextureManager->Add(WritePicture("Sky.bmp", pf24bit, 4, 4, kOrange), record));

  EglDestroySurface(surface);
  EglDestroyContext(other);
  MakeCurrent();
  EXPECT_EQ(OpglTextureManager->Count(), 1);
  EXPECT_EQ(record.hTxtObj, 0u) << "the caller's record is left empty";
  // The main context's texture and lookup are its own whatever names the other context used.
  EXPECT_EQ(OpglTextureManager->IndexOf(mainName), 0);
  EXPECT_EQ(OpglTextureManager->GetTexture(0)->TxtWidth, 8);
  uint32_t again = 0;
  ASSERT_TRUE(OpglTextureManager->Add(fn, again));
  EXPECT_EQ(again, mainName);
  EXPECT_TRUE(NoGlError());
}
