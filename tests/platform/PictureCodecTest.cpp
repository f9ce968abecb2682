// The picture codecs against files written by ImageMagick and netpbm (tests/fixtures/pictures, made
// by tests/fixtures/make-picture-fixtures.sh), round trips through every writer, and the registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "common/TestEnv.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/Picture.h"
#include "platform/PictureTestSupport.h"
#include "platform/SysUtils.h"

using namespace picturetest;

namespace {

// Loads pictures through TPicture and compares the pixels with a reference, which is a .pam file
// for the fixtures and the painted bitmap itself for the round trips. Both tables carry a PSNR
// floor in which 0 switches to exact comparison. Bitmaps are turned into TRgbaImage first, so that
// pictures of different depth can be compared in one layout. The remaining tests cover PNG alpha,
// saves that fail, and the format registry. The registry is static state of TPicture, so a format
// registered by one test can still be there for the next, and the two tests that register formats
// use different extensions.
struct TFixtureCase {
  const char* Name;
  const char* File;
  TPixelFormat Format;  // what the reader hands over
  double MinPsnr;       // 0: must match ImageMagick exactly
};

// gtest finds this by argument-dependent lookup when it prints a parameter, so it has to stay in
// the namespace of the type; without it a failing row would be shown as raw bytes.
void PrintTo(const TFixtureCase& c, std::ostream* os) { *os << c.File; }

class PictureFixture : public testing::TestWithParam<TFixtureCase> {};

TEST_P(PictureFixture, MatchesImageMagicksDecoding) {
  const TFixtureCase& c = GetParam();
  TPicture pic;
  ASSERT_NO_THROW(pic.LoadFromFile(FixturePath(c.File)));
  TBitmap bmp;
  pic.AssignTo(&bmp);
  // The depth needs its own check, because the same colours fit in more than one format: a grey
  // picture comes as pf8bit from the PNG reader but as pf24bit from the TIFF reader.
  EXPECT_EQ(bmp.PixelFormat(), c.Format);
  // Cuts at the last dot, so "tif-rgb.tif" is compared with "tif-rgb.pam". Fixtures that differ
  // only in their extension would share one reference.
  const std::string ref = std::string(c.File).substr(0, std::string(c.File).rfind('.')) + ".pam";
  const TRgbaImage want = ReadPam(FixturePath(ref));
  ASSERT_GT(want.Width, 0) << ref;
  TRgbaImage got = FromBitmap(bmp);
  // The colour of a fully transparent pixel carries nothing (libtiff, for one, drops it).
  for (size_t i = 0; want.HasAlpha && got.HasAlpha && i < got.Pixels.size(); i += 4)
    if (want.Pixels[i + 3] == 0) std::copy_n(&want.Pixels[i], 3, &got.Pixels[i]);
  // The sizes are asserted, not just expected, because the alpha loop below walks both pixel
  // arrays with one index.
  ASSERT_EQ(got.Width, want.Width);
  ASSERT_EQ(got.Height, want.Height);
  // Only the JPEG rows and TiffRgbaZip give a floor, from 35 to 45 dB; the other rows allow no
  // difference in any colour sample.
  if (c.MinPsnr == 0) {
    EXPECT_EQ(MaxColorDiff(got, want), 0);
  } else {
    EXPECT_GE(Psnr(got, want), c.MinPsnr);
  }
  // Alpha survives exactly wherever the file has it.
  ASSERT_EQ(got.HasAlpha, want.HasAlpha);
  // Starts at the alpha byte of the first pixel and steps by whole pixels, so i / 4 in the message
  // is the pixel's index: i = 11 is the alpha of pixel 2.
  for (size_t i = 3; want.HasAlpha && i < got.Pixels.size(); i += 4) ASSERT_EQ(got.Pixels[i], want.Pixels[i]) << i / 4;
}

// The last argument names each test after its row. gtest takes only letters, digits and
// underscores there and wants no duplicates, so the file names, with their dashes and dots, could
// not serve.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureFixture,
    testing::Values(
        TFixtureCase{"PngRgba", "png-rgba.png", pf32bit, 0}, TFixtureCase{"PngRgb", "png-rgb.png", pf24bit, 0},
        TFixtureCase{"PngPalette", "png-palette.png", pf8bit, 0}, TFixtureCase{"PngGrey", "png-grey.png", pf8bit, 0},
        TFixtureCase{"PngRgb16", "png-rgb16.png", pf24bit, 0}, TFixtureCase{"PngMono", "png-mono.png", pf8bit, 0},
        TFixtureCase{"PngInterlaced", "png-interlaced.png", pf32bit, 0},
        TFixtureCase{"PngNetpbm", "png-netpbm.png", pf8bit, 0},
        TFixtureCase{"JpegColour", "jpg-colour.jpg", pf24bit, 40}, TFixtureCase{"JpegGrey", "jpg-grey.jpg", pf8bit, 40},
        TFixtureCase{"JpegCmyk", "jpg-cmyk.jpg", pf24bit, 35},
        TFixtureCase{"JpegProgressive", "jpg-progressive.jpg", pf24bit, 40},
        TFixtureCase{"JpegNetpbm", "jpg-netpbm.jpg", pf24bit, 40},
        TFixtureCase{"TiffRgbLzw", "tif-rgb.tif", pf24bit, 0}, TFixtureCase{"TiffRgbaZip", "tif-rgba.tif", pf32bit, 45},
        TFixtureCase{"TiffGrey", "tif-grey.tif", pf24bit, 0},
        TFixtureCase{"TiffPalette", "tif-palette.tif", pf24bit, 0},
        TFixtureCase{"TiffNetpbm", "tif-netpbm.tif", pf24bit, 0},
        TFixtureCase{"TgaBottomUp", "tga-bottom.tga", pf24bit, 0},
        TFixtureCase{"TgaTopDown", "tga-top.tga", pf24bit, 0}, TFixtureCase{"TgaRle", "tga-rle.tga", pf24bit, 0},
        TFixtureCase{"TgaTopDownRle", "tga-top-rle.tga", pf24bit, 0},
        TFixtureCase{"TgaRgbaRle", "tga-rgba-rle.tga", pf32bit, 0},
        TFixtureCase{"TgaMapped", "tga-mapped.tga", pf8bit, 0},
        TFixtureCase{"TgaMappedRleNetpbm", "tga-netpbm.tga", pf8bit, 0},
        TFixtureCase{"TgaGrey", "tga-grey.tga", pf8bit, 0}, TFixtureCase{"PcxRgb", "pcx-rgb.pcx", pf24bit, 0},
        TFixtureCase{"PcxPalette", "pcx-palette.pcx", pf8bit, 0},
        TFixtureCase{"PcxMonoNetpbm", "pcx-mono.pcx", pf1bit, 0},
        TFixtureCase{"PcxBilevelAsRgb", "pcx-bilevel-rgb.pcx", pf24bit, 0},
        TFixtureCase{"PcxPlanesNetpbm", "pcx-planes.pcx", pf8bit, 0},
        TFixtureCase{"Pcx8bitNetpbm", "pcx-netpbm8.pcx", pf8bit, 0}, TFixtureCase{"PnmP1", "pnm-p1.pbm", pf1bit, 0},
        TFixtureCase{"PnmP2", "pnm-p2.pgm", pf8bit, 0}, TFixtureCase{"PnmP3", "pnm-p3.ppm", pf24bit, 0},
        TFixtureCase{"PnmP4", "pnm-p4.pbm", pf1bit, 0}, TFixtureCase{"PnmP5", "pnm-p5.pgm", pf8bit, 0},
        TFixtureCase{"PnmP6", "pnm-p6.ppm", pf24bit, 0}, TFixtureCase{"PnmP6Max65535", "pnm-p6-16bit.ppm", pf24bit, 0},
        TFixtureCase{"PnmP2Max15", "pnm-p2-max15.pgm", pf8bit, 0},
        TFixtureCase{"IcoBmpWithMask", "ico-bmp.ico", pf32bit, 0}, TFixtureCase{"IcoPng", "ico-png.ico", pf32bit, 0}),
    [](const testing::TestParamInfo<TFixtureCase>& i) { return std::string(i.param.Name); });

// ---- Round trips through the writers ----

// A 13 x 5 picture with every byte different enough to catch swapped channels and rows.
void Paint(TBitmap& aBmp) {
  // At 13 x 5 no sample wraps in its byte: red ends at 12 * 19 = 228, green at 4 * 50 = 200, and
  // blue falls from 200 to 200 - 84 - 12 = 104. A larger picture would need other factors.
  for (int32_t y = 0; y < aBmp.Height(); ++y)
    for (int32_t x = 0; x < aBmp.Width(); ++x)
      aBmp.Canvas().SetPixels(x, y, RGB(uint8_t(x * 19), uint8_t(y * 50), uint8_t(200 - x * 7 - y * 3)));
}

struct TRoundTripCase {
  const char* Name;
  TPixelFormat Format;
  // Needs its dot, since it is appended to the file name; it picks the writer and, on the way
  // back, the reader.
  const char* Ext;
  double MinPsnr;  // 0: exact
};

void PrintTo(const TRoundTripCase& c, std::ostream* os) { *os << c.Name; }

class PictureRoundTrip : public testing::TestWithParam<TRoundTripCase> {};

TEST_P(PictureRoundTrip, ReadsBackWhatItWrote) {
  const TRoundTripCase& c = GetParam();
  TBitmap src;
  src.SetPixelFormat(c.Format);
  // 13 is no multiple of 4 or 8, so BMP rows need padding: 39 bytes become 40 at 24 bits, and 13
  // bits become 4 bytes at 1 bit.
  src.SetSize(13, 5);
  Paint(src);
  const std::string fn = MakeTempDir() + "/pic" + c.Ext;
  std::unique_ptr<TGraphic> out = TPicture::CreateGraphicForFile(fn);
  // Stops here for a format that can only be read, which would otherwise show up as an exception
  // from SaveToFile.
  ASSERT_TRUE(out && out->CanSave());
  out->Assign(&src);
  out->SaveToFile(fn);

  TPicture back;
  back.LoadFromFile(fn);
  TBitmap got;
  back.AssignTo(&got);
  // The reference is what src holds after painting, not the formula in Paint: a pf1bit bitmap
  // cannot keep 65 different colours, and that loss is not the writer's.
  const TRgbaImage want = FromBitmap(src), have = FromBitmap(got);
  ASSERT_EQ(have.Width, 13);
  ASSERT_EQ(have.Height, 5);
  if (c.MinPsnr == 0)
    EXPECT_EQ(MaxColorDiff(have, want), 0);
  else
    EXPECT_GE(Psnr(have, want), c.MinPsnr);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, PictureRoundTrip,
    testing::Values(TRoundTripCase{"Bmp1bit", pf1bit, ".bmp", 0}, TRoundTripCase{"Bmp8bit", pf8bit, ".bmp", 0},
                    TRoundTripCase{"Bmp24bit", pf24bit, ".bmp", 0}, TRoundTripCase{"Bmp32bit", pf32bit, ".bmp", 0},
                    TRoundTripCase{"Png8bit", pf8bit, ".png", 0}, TRoundTripCase{"Png24bit", pf24bit, ".png", 0},
                    TRoundTripCase{"Jpeg24bit", pf24bit, ".jpg", 30}),
    [](const testing::TestParamInfo<TRoundTripCase>& i) { return std::string(i.param.Name); });

TEST(PngImage, BlankWithAlphaRoundTripsEveryAlphaValue) {
  TPngImage png;
  // Colour type 6 is PNG's true colour with alpha, here with 8 bits a sample. The 256 columns let
  // x run through all alpha values in each row.
  png.CreateBlank(6, 8, 256, 3);
  ASSERT_TRUE(png.HasAlpha());
  for (int32_t y = 0; y < 3; ++y) {
    uint8_t* row = png.Scanline(y);
    uint8_t* alpha = png.AlphaScanline(y);
    for (int32_t x = 0; x < 256; ++x) {
      row[3 * x] = uint8_t(x);            // blue
      row[3 * x + 1] = uint8_t(y * 60);   // green
      row[3 * x + 2] = uint8_t(255 - x);  // red
      alpha[x] = uint8_t(x);
    }
  }
  const std::string fn = MakeTempDir() + "/alpha.png";
  png.SaveToFile(fn);
  TPngImage back;
  back.LoadFromFile(fn);
  TBitmap bmp;
  back.AssignTo(&bmp);
  ASSERT_EQ(bmp.PixelFormat(), pf32bit);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      // Colour and alpha were filled in through separate rows but come back interleaved. Column 10
      // of row 2 was written as 10, 120, 245 at bytes 30 to 32 and alpha 10 at byte 10; here it is
      // bytes 40 to 43.
      const uint8_t* p = bmp.ScanLine(y) + 4 * x;
      ASSERT_EQ(p[0], x);
      ASSERT_EQ(p[1], y * 60);
      // Column 0 has alpha 0 and red 255, so colour multiplied by alpha, or dropped under full
      // transparency, fails here.
      ASSERT_EQ(p[2], 255 - x);
      ASSERT_EQ(p[3], x);
    }
}

TEST(PngImage, CreateBlankRefusesOtherTypes) {
  TPngImage png;
  EXPECT_THROW(png.CreateBlank(3, 8, 4, 4), EInvalidGraphicOperation);
  EXPECT_THROW(png.CreateBlank(6, 16, 4, 4), EInvalidGraphicOperation);
  // After the refused calls there are no alpha rows, and the answer is null, which a caller has to
  // check before writing through it.
  EXPECT_EQ(png.AlphaScanline(0), nullptr);
}

TEST(PictureSave, FailedSaveKeepsTheOldFile) {
  const std::string fn = MakeTempDir() + "/keep.png";
  const std::string old = "the old contents";
  AtomicWriteFile(fn, old.data(), old.size());
  TPngImage empty;  // nothing to write: the save fails before the file is touched
  EXPECT_THROW(empty.SaveToFile(fn), EInvalidGraphicOperation);
  TTiffImage tiff;  // a read-only format
  EXPECT_THROW(tiff.SaveToFile(fn), EInvalidGraphicOperation);
  std::string now;
  // Read after both failed saves, so one comparison covers the empty picture and the read-only
  // format.
  ASSERT_TRUE(ReadWholeFile(fn, now));
  EXPECT_EQ(now, old);
}

// ---- The registry ----

class TMarkerGraphic : public TGraphic {
 public:
  explicit TMarkerGraphic(int32_t aWidth) : FMarkWidth(aWidth) {}
  // Ignores the data and makes a picture FMarkWidth pixels wide, so the width after a load tells
  // which registered factory was used.
  void LoadFromBuffer(const void*, std::size_t) override { FImage->SetSize(FMarkWidth, 1); }

 private:
  int32_t FMarkWidth;
};

TEST(PictureRegistry, ExtensionIgnoresCaseAndLastRegistrationWins) {
  const std::string dir = MakeTempDir();
  for (const char* name : {"/a.mark", "/b.MARK", "/c.MaRk"}) {
    const std::string fn = dir + name;
    AtomicWriteFile(fn, "x", 1);
  }
  TPicture::RegisterFileFormat(".mark", "first", [] { return std::make_unique<TMarkerGraphic>(1); });
  // Written without the dot and in capitals, yet it must replace ".mark": both spellings have to
  // end up as the same key.
  TPicture::RegisterFileFormat("MARK", "second", [] { return std::make_unique<TMarkerGraphic>(2); });
  for (const char* name : {"/a.mark", "/b.MARK", "/c.MaRk"}) {
    TPicture pic;
    pic.LoadFromFile(dir + name);
    EXPECT_EQ(pic.Width(), 2) << name;
  }
  // The standard formats answer to any case too.
  EXPECT_NE(dynamic_cast<TPngImage*>(TPicture::CreateGraphicForFile("x.PnG").get()), nullptr);
  // The dot in the directory name must not be taken for the start of the extension.
  EXPECT_NE(dynamic_cast<TJPEGImage*>(TPicture::CreateGraphicForFile("/a.b/x.JPEG").get()), nullptr);
  EXPECT_NE(dynamic_cast<TTargaImage*>(TPicture::CreateGraphicForFile("sky.TGA").get()), nullptr);
}

TEST(PictureRegistry, FileFormatsNameEachExtensionOnceWithTheWinningDescription) {
  TPicture::RegisterFileFormat(".mark2", "first", [] { return std::make_unique<TMarkerGraphic>(1); });
  TPicture::RegisterFileFormat("MARK2", "second", [] { return std::make_unique<TMarkerGraphic>(2); });
  const std::vector<TPicture::TFileFormatInfo> formats = TPicture::FileFormats();
  // Compares exactly, so an entry registered as "MARK2" is counted only if the list gives it in
  // lower case with its dot.
  auto count = [&](const std::string& e) {
    return std::count_if(formats.begin(), formats.end(), [&](const auto& f) { return f.Extension == e; });
  };
  for (const char* e : {".bmp", ".png", ".jpg", ".jpeg", ".tif", ".tga", ".pcx", ".ppm", ".psd", ".ico", ".sgi"})
    EXPECT_EQ(count(e), 1) << e;
  // Asserted because mark is dereferenced below; with no such entry find_if would return end().
  ASSERT_EQ(count(".mark2"), 1);
  const auto mark = std::find_if(formats.begin(), formats.end(), [](const auto& f) { return f.Extension == ".mark2"; });
  EXPECT_EQ(mark->Description, "second");
  EXPECT_EQ(formats.front().Extension, ".bmp");
}

TEST(PictureRegistry, UnknownExtensionFailsAndKeepsThePicture) {
  const std::string dir = MakeTempDir();
  TPicture pic;
  pic.LoadFromFile(FixturePath("pnm-p6.ppm"));
  // "/dir.d/file" has a dot only in its directory and so counts as having no extension.
  // PictureBombTest loads .wmf files, so that name has a reader, and there it is the contents that
  // must be refused.
  for (const char* name : {"/x.gif", "/x.wmf", "/noextension", "/dir.d/file"}) {
    const std::string fn = dir + name;
    // Needed for "/dir.d/file", whose directory does not exist yet.
    ForceDirectories(ExtractFilePath(fn));
    AtomicWriteFile(fn, "GIF89a", 6);
    EXPECT_THROW(pic.LoadFromFile(fn), EInvalidGraphic) << name;
    // 9 is the width of pnm-p6.ppm. The same pic goes through all the failing loads, so each must
    // leave the earlier picture in place.
    EXPECT_EQ(pic.Width(), 9) << name;
  }
  // An extension without a reader gives null here, while LoadFromFile throws for it.
  EXPECT_EQ(TPicture::CreateGraphicForFile("a.gif"), nullptr);
}

TEST(PictureRegistry, ReportsProgressAroundALoad) {
  // Declared before pic, so it outlives the callback that holds a reference to it.
  std::vector<TProgressStage> stages;
  TPicture pic;
  pic.OnProgress = [&](TGraphic*, TProgressStage s, uint8_t, bool, const TRect&, const std::string&) {
    stages.push_back(s);
  };
  pic.LoadFromFile(FixturePath("png-rgb.png"));
  // Comparing the whole list also rules out repeated stages and any stage in between.
  EXPECT_EQ(stages, (std::vector<TProgressStage>{psStarting, psEnding}));
}

}  // namespace
