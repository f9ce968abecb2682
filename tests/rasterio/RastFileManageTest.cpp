// The raster file front end: dispatch by extension, failure results, savers and the raw-buffer loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <vector>

#include "common/FixtureRoot.h"
#include "common/SaveRefusals.h"
#include "common/TestEnv.h"
#include "platform/AtomicFile.h"
#include "platform/Bitmap.h"
#include "platform/Picture.h"
#include "platform/SysUtils.h"
#include "raster/RastManage.h"
#include "rasterio/GifWriterStopped.h"
#include "rasterio/RastFileManage.h"

namespace {

std::string Fixture(const std::string& aName) { return FixtureRoot() + "/pictures/" + aName; }

// Opened in binary mode so that line ends stay as they are. A file that cannot be opened gives an
// empty string, which the comparisons in the callers then show.
std::string Slurp(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& aPath, const std::string& aText) {
  AtomicWriteFile(aPath, aText.data(), aText.size());
}

// A copy of a fixture under another name.
std::string CopyAs(const std::string& aFixture, const std::string& aDir, const std::string& aName) {
  const std::string fn = aDir + "/" + aName;
  WriteText(fn, Slurp(Fixture(aFixture)));
  return fn;
}

// The colour depends on the position, so pixel (1, 1) is RGB(40, 60, 90) and a lost or moved
// picture can be told from the original. The casts wrap at 256, at x = 7 for red: 280 becomes 24.
void MakeBitmap(TBitmap& b, TPixelFormat f, int32_t w, int32_t h) {
  b.SetPixelFormat(f);
  b.SetSize(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.Canvas().SetPixels(x, y, RGB(uint8_t(x * 40), uint8_t(y * 60), 90));
}

struct TLoadCase {
  const char* Name;
  const char* Fixture;  // "" writes a few bytes that are no picture
  const char* FileName;
  bool Loads;
  int32_t Width;
};

void PrintTo(const TLoadCase& c, std::ostream* os) { *os << c.FileName; }

class RastFileLoad : public testing::TestWithParam<TLoadCase> {};

TEST_P(RastFileLoad, DispatchesByExtensionIgnoringCase) {
  const TLoadCase& c = GetParam();
  const std::string dir = MakeTempDir();
  const std::string fn = *c.Fixture ? CopyAs(c.Fixture, dir, c.FileName) : dir + "/" + c.FileName;
  if (!*c.Fixture) WriteText(fn, "GIF89a not really");
  TBitmap bmp;
  EXPECT_EQ(RastFileManager->LoadRasterFile(fn, &bmp, true), c.Loads);
  EXPECT_EQ(bmp.Width(), c.Width);
}

// The name alone picks the reader: the PNG file named a.jpg is refused although its content is a
// sound PNG, and the same file loads under .png in three spellings.
INSTANTIATE_TEST_SUITE_P(Extensions, RastFileLoad,
                         testing::Values(TLoadCase{"PngLower", "png-rgb.png", "a.png", true, 9},
                                         TLoadCase{"PngUpper", "png-rgb.png", "a.PNG", true, 9},
                                         TLoadCase{"PngMixed", "png-rgb.png", "a.Png", true, 9},
                                         TLoadCase{"JpegLongName", "jpg-colour.jpg", "a.jpeg", true, 9},
                                         TLoadCase{"TgaUpper", "tga-top.tga", "sky.TGA", true, 9},
                                         TLoadCase{"TiffLong", "tif-rgb.tif", "a.tiff", true, 9},
                                         TLoadCase{"PnmPlain", "pnm-p3.ppm", "a.ppm", true, 9},
                                         TLoadCase{"PngNamedJpg", "png-rgb.png", "a.jpg", false, 0},
                                         TLoadCase{"RlebRefused", "png-rgb.png", "a.rleb", false, 0},
                                         TLoadCase{"GifThatIsNoPicture", "", "a.gif", false, 0},
                                         TLoadCase{"MetafileWithoutReader", "", "a.wmf", false, 0}),
                         [](const testing::TestParamInfo<TLoadCase>& i) { return std::string(i.param.Name); });

TEST(RastFileManage, MissingFileOrNilBitmapGivesFalseAndTouchesNothing) {
  TBitmap bmp;
  MakeBitmap(bmp, pf24bit, 4, 3);
  EXPECT_FALSE(RastFileManager->LoadRasterFile(MakeTempDir() + "/none.png", &bmp, true));
  EXPECT_EQ(bmp.Width(), 4);
  // The cast gives the null a type, so that the overload for bitmaps is the one called and not one
  // of the raw-buffer loads.
  EXPECT_FALSE(RastFileManager->LoadRasterFile(Fixture("png-rgb.png"), static_cast<TBitmap*>(nullptr), true));
}

TEST(RastFileManage, FailedLoadIsFalseEvenWhenTheBitmapKeepsItsPicture) {
  const std::string dir = MakeTempDir();
  for (const char* name : {"bad.png", "bad.tga"}) {
    const std::string fn = dir + "/" + name;
    // The PNG signature is intact and only what follows it is not, while under the .tga name the
    // same bytes are simply wrong data. Both readers have to fail without clearing the bitmap.
    WriteText(fn, "\x89PNG\r\n\x1a\n but not one");
    TBitmap bmp;
    MakeBitmap(bmp, pf24bit, 4, 3);
    EXPECT_FALSE(RastFileManager->LoadRasterFile(fn, &bmp, false)) << name;
    EXPECT_EQ(bmp.Width(), 4) << name;
    // The width alone would also survive a repaint, so one pixel of the old pattern is checked: 1
    // * 40, 1 * 60 and the constant 90.
    EXPECT_EQ(bmp.Canvas().Pixels(1, 1), RGB(40, 60, 90)) << name;
  }
}

TEST(RastFileManage, LastErrorHoldsTheReadersWordsUntilTheNextLoad) {
  const std::string dir = MakeTempDir();
  for (const char* name : {"bad.png", "bad.tga"}) {
    const std::string fn = dir + "/" + name;
    WriteText(fn, "\x89PNG\r\n\x1a\n but not one");
    TBitmap bmp;
    EXPECT_FALSE(RastFileManager->LoadRasterFile(fn, &bmp, true)) << name;
    EXPECT_FALSE(RastFileManager->LastError().empty()) << name;
  }
  TBitmap bmp;
  ASSERT_TRUE(RastFileManager->LoadRasterFile(Fixture("png-rgb.png"), &bmp, true));
  // LastError belongs to the latest load, so a good one has to wipe the text that the failures
  // above left.
  EXPECT_EQ(RastFileManager->LastError(), "");
}

TEST(RastFileManage, ReadableFormatsAreTheRegistryAndTheRunLengthFilesEachOnce) {
  std::vector<std::string> listed;
  for (const TRastFileManager::TReadableFormat& f : RastFileManager->ReadableFormats()) {
    EXPECT_FALSE(f.Description.empty()) << f.Extension;
    listed.push_back(f.Extension);
  }
  // std::unique finds only equal neighbours, so the copy is sorted first; getting end() back means
  // that it removed nothing.
  std::vector<std::string> unique = listed;
  std::sort(unique.begin(), unique.end());
  EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());
  auto has = [&](const std::string& e) { return std::find(listed.begin(), listed.end(), e) != listed.end(); };
  // The list has to contain the whole picture registry, so a format registered there and not
  // listed here fails this loop.
  for (const TPicture::TFileFormatInfo& f : TPicture::FileFormats()) EXPECT_TRUE(has(f.Extension)) << f.Extension;
  for (const char* e : {".png", ".jpg", ".gif", ".tga", ".rle", ".rlex", ".mvi"}) EXPECT_TRUE(has(e)) << e;
  // Dispatched, but read by nothing.
  EXPECT_FALSE(has(".rleb"));
}

TEST(RastFileManage, TextureLoadFillsARawBuffer) {
  // The record starts with stale values, so a type or size that the load forgot to set would show
  // in the checks below.
  TImageRaw dib{itRGBA32, 7, 7, nullptr, 5};
  ASSERT_TRUE(RastFileManager->LoadRasterFile(Fixture("pnm-p6.ppm"), dib, false));
  EXPECT_EQ(dib.ImgTp, itRGB24);
  EXPECT_EQ(dib.ImgW, 9);
  EXPECT_EQ(dib.ImgH, 7);
  ASSERT_NE(dib.pData, nullptr);
  // A successful load leaves the pixel memory to the caller, who gives it back through FreeDIB
  // before the record is used for the next load.
  RastManager->FreeDIB(dib);
  ASSERT_TRUE(RastFileManager->LoadRasterFile(Fixture("png-rgba.png"), dib, false));
  EXPECT_EQ(dib.ImgTp, itRGBA32);
  RastManager->FreeDIB(dib);

  // Missing and damaged files give false and a zeroed record.
  const std::string bad = MakeTempDir() + "/bad.png";
  WriteText(bad, "not a png");
  for (const std::string& fn : {MakeTempDir() + "/missing.png", bad}) {
    dib = TImageRaw{itRGBA32, 7, 7, nullptr, 5};
    EXPECT_FALSE(RastFileManager->LoadRasterFile(fn, dib, true)) << fn;
    EXPECT_EQ(dib.ImgW, 0);
    EXPECT_EQ(dib.ImgH, 0);
    EXPECT_EQ(dib.pData, nullptr);
    EXPECT_EQ(dib.DataByte, 0u);
    EXPECT_EQ(dib.ImgTp, itRGB24);
  }
}

TEST(RastFileManage, ImageWithAlphaImage) {
  TImageRaw dib{};
  // The first file gives the colours and the second the alpha, so a 24-bit picture comes out as
  // RGBA32.
  ASSERT_TRUE(RastFileManager->LoadRasterFile(Fixture("pnm-p6.ppm"), Fixture("pnm-p5.pgm"), dib, false));
  EXPECT_EQ(dib.ImgTp, itRGBA32);
  // Alpha is the grey of the alpha image (0, 4, 8, ... row by row in the fixture); the buffer starts
  // with the bottom row.
  EXPECT_EQ(dib.pData[3], 216);
  // The image is 9 x 7, so the bottom row starts at pixel 6 * 9 = 54 of the fixture, with grey 54
  // * 4 = 216; its neighbour has 55 * 4 = 220. Alpha is the fourth byte of a pixel, hence the + 3.
  EXPECT_EQ(dib.pData[4 + 3], 220);
  RastManager->FreeDIB(dib);

  // A missing alpha file does not fail the load: the picture is delivered without alpha as RGB24.
  ASSERT_TRUE(RastFileManager->LoadRasterFile(Fixture("pnm-p6.ppm"), MakeTempDir() + "/none.pgm", dib, false));
  EXPECT_EQ(dib.ImgTp, itRGB24);
  RastManager->FreeDIB(dib);

  // A damaged image is a false result, not an exception.
  const std::string bad = MakeTempDir() + "/bad.png";
  WriteText(bad, "\x89PNG\r\n\x1a\n");
  EXPECT_FALSE(RastFileManager->LoadRasterFile(bad, Fixture("pnm-p5.pgm"), dib, false));
  EXPECT_EQ(dib.pData, nullptr);
}

// ---- Saving ----

struct TSaveCase {
  const char* Name;
  const char* FileName;
  // Expected of four things at once: Writes, the result of the save, the existence of the file and
  // an empty LastError.
  bool Saves;
};

void PrintTo(const TSaveCase& c, std::ostream* os) { *os << c.FileName; }

class RastFileSave : public testing::TestWithParam<TSaveCase> {};

// Writes tells what the save does: the save dialogs keep a typed extension by it.
TEST_P(RastFileSave, DispatchesByUpperCasedExtension) {
  const TSaveCase& c = GetParam();
  const std::string fn = MakeTempDir() + "/" + c.FileName;
  TBitmap bmp;
  MakeBitmap(bmp, pf24bit, 5, 4);
  EXPECT_EQ(RastFileManager->Writes(ExtractFileExt(fn)), c.Saves);
  EXPECT_EQ(RastFileManager->SaveRasterFile(fn, &bmp), c.Saves);
  EXPECT_EQ(FileExists(fn), c.Saves);
  EXPECT_EQ(RastFileManager->LastError().empty(), c.Saves) << RastFileManager->LastError();
  if (!c.Saves) return;
  TBitmap back;
  // Reading back goes through the dispatch as well, so the file has to be in a format that fits
  // its extension. Only the size is compared, as JPEG does not keep exact pixel values.
  ASSERT_TRUE(RastFileManager->LoadRasterFile(fn, &back, true));
  EXPECT_EQ(back.Width(), 5);
  EXPECT_EQ(back.Height(), 4);
}

// Reading and writing cover different sets: TIFF is read in the load tests yet refused here, and
// so is .mvi, which has a loader but a saver that writes nothing.
INSTANTIATE_TEST_SUITE_P(Extensions, RastFileSave,
                         testing::Values(TSaveCase{"Bmp", "a.bmp", true}, TSaveCase{"BmpUpper", "a.BMP", true},
                                         TSaveCase{"Jpg", "a.Jpg", true}, TSaveCase{"Png", "a.png", true},
                                         TSaveCase{"PngUpper", "a.PNG", true}, TSaveCase{"Jpeg", "a.jpeg", true},
                                         TSaveCase{"TifRefused", "a.tif", false},
                                         TSaveCase{"MviRefused", "a.mvi", false}, TSaveCase{"Gif", "a.gif", true},
                                         TSaveCase{"NoExtension", "a", false}),
                         [](const testing::TestParamInfo<TSaveCase>& i) { return std::string(i.param.Name); });

// The save dialog's rows, in the order its remembered filter index relies on; each is written in
// the format its caption names.
TEST(RastFileManage, SaveDialogFormatsAreWrittenInTheFormatTheyName) {
  const std::vector<TRastFileManager::TSaveDialogFormat> offered = RastFileManager->SaveDialogFormats();
  std::vector<std::string> exts;
  for (const auto& f : offered) exts.push_back(f.Extension);
  // An ASSERT, because the loop below indexes the four signatures by the position in this list.
  ASSERT_EQ(exts, (std::vector<std::string>{".bmp", ".jpg", ".gif", ".png"}));
  // The first bytes of each format, in the same order as the extensions; GIF8 fits both GIF87a and
  // GIF89a.
  const std::string magic[] = {"BM", "\xFF\xD8\xFF", "GIF8", "\x89PNG"};
  const std::string dir = MakeTempDir();
  for (std::size_t i = 0; i < offered.size(); ++i) {
    const auto& f = offered[i];
    EXPECT_NE(f.Caption.find("(*" + f.Extension + ")"), std::string::npos) << f.Caption;
    TBitmap bmp;
    MakeBitmap(bmp, pf24bit, 6, 5);
    // The name gets the extension in upper case, such as offered.BMP, so the dispatch must not
    // depend on the case here either.
    const std::string fn = dir + "/offered" + UpperCase(f.Extension);
    ASSERT_TRUE(RastFileManager->SaveRasterFile(fn, &bmp)) << fn;
    EXPECT_EQ(Slurp(fn).substr(0, magic[i].size()), magic[i]) << fn;
  }
}

TEST(RastFileManage, SaveCreatesMissingFolders) {
  const std::string fn = MakeTempDir() + "/one/two/pic.bmp";
  TBitmap bmp;
  MakeBitmap(bmp, pf8bit, 3, 3);
  ASSERT_TRUE(RastFileManager->SaveRasterFile(fn, &bmp));
  EXPECT_TRUE(FileExists(fn));
  EXPECT_FALSE(RastFileManager->SaveRasterFile(fn, nullptr));
}

TEST(RastFileManage, BareFileNameSavesIntoTheCurrentFolder) {
  TBitmap bmp;
  MakeBitmap(bmp, pf24bit, 2, 2);
  // The name has no folder part, so there is no folder to create and the file lands in the
  // process's current folder instead of a temporary one; hence the deletion at the end.
  ASSERT_TRUE(RastFileManager->SaveRasterFile("bare-name.png", &bmp));
  EXPECT_TRUE(FileExists("bare-name.png"));
  DeleteFile("bare-name.png");
}

TEST(RastFileManage, FailedSaveKeepsTheOldFile) {
  const std::string dir = MakeTempDir();
  TBitmap empty;  // nothing to write: the writers refuse it
  for (const char* name : {"/old.png", "/old.jpg"}) {
    const std::string fn = dir + name;
    WriteText(fn, "the old picture");
    // Writer errors come out of SaveRasterFile as exceptions, unlike a missing writer, which gives
    // false. The target must not have been emptied by then, or the old text would be gone.
    EXPECT_ANY_THROW(RastFileManager->SaveRasterFile(fn, &empty)) << name;
    EXPECT_EQ(Slurp(fn), "the old picture") << name;
  }
}

// A save the system refuses raises as before, and LastError names the file and the system's reason, for
// the window's message; the old file stays.
class RastFileSaveRefused : public testing::TestWithParam<TSaveRefusalCase> {};

TEST_P(RastFileSaveRefused, LastErrorGivesTheSystemsReason) {
  TRefusedSavePlace place(GetParam().Kind, MakeTempDir(), "view.png", "the old picture");
  ASSERT_TRUE(place.Refuses()) << "root's override of file modes could not be lowered";
  TBitmap bmp;
  MakeBitmap(bmp, pf24bit, 6, 5);
  // Only the save itself runs between Arm and Disarm. EXPECT_ANY_THROW catches the exception, so
  // Disarm is reached before the later reads and the save that has to work.
  place.Arm();
  EXPECT_ANY_THROW(RastFileManager->SaveRasterFile(place.Target(), &bmp));
  place.Disarm();
  const std::string& reason = RastFileManager->LastError();
  EXPECT_NE(reason.find(GetParam().SystemReason), std::string::npos) << reason;
  EXPECT_NE(reason.find(ExtractFilePath(place.Target())), std::string::npos) << reason;
  // What failed goes beside the text, for a window that words it itself.
  const TPictureSaveFailure& failure = RastFileManager->LastSaveFailure();
  EXPECT_EQ(failure.Fault, TPictureSaveFault::File);
  EXPECT_EQ(failure.File.Code, GetParam().Code);
  // A full disk still lets the file be created and fails on writing the data; the other kinds fail
  // when it is created.
  EXPECT_EQ(failure.File.Op, GetParam().Kind == TSaveRefusal::FullDisk ? TFileOp::Write : TFileOp::Create);
  EXPECT_EQ(failure.Text, reason);
  EXPECT_EQ(Slurp(place.Kept()), place.Old());
  // The next save that works clears it.
  ASSERT_TRUE(RastFileManager->SaveRasterFile(MakeTempDir() + "/next.png", &bmp));
  EXPECT_EQ(RastFileManager->LastError(), "");
  EXPECT_EQ(RastFileManager->LastSaveFailure().Fault, TPictureSaveFault::None);
}

// This one table drives both TEST_P bodies of the suite, including the WritePictureFile test
// further down.
INSTANTIATE_TEST_SUITE_P(Places, RastFileSaveRefused, testing::ValuesIn(kSaveRefusals),
                         [](const testing::TestParamInfo<TSaveRefusalCase>& i) { return std::string(i.param.Name); });

// The one wording of a failed picture save: the writer's own reason, never a raise, and no file made.
struct TPictureSaveCase {
  const char* Name;
  const char* File;
  // True keeps a TGifWriterStopped alive during the save, so the GIF writer is refused although
  // .gif can be saved otherwise.
  bool GifStopped;
  const char* Reason;
};
void PrintTo(const TPictureSaveCase& c, std::ostream* os) { *os << c.Name; }

class WritePictureFileReasons : public testing::TestWithParam<TPictureSaveCase> {};

TEST_P(WritePictureFileReasons, AreTheWritersOwn) {
  TBitmap bmp;
  MakeBitmap(bmp, pf24bit, 2, 2);
  const std::string dir = MakeTempDir();
  // The optional lets the object be built only for the row that needs it, while it still lives
  // until the end of the test, past the save.
  std::optional<TGifWriterStopped> stopped;
  if (GetParam().GifStopped) stopped.emplace();
  std::string reason = "stale";
  EXPECT_FALSE(WritePictureFile(dir + "/" + GetParam().File, &bmp, reason));
  EXPECT_EQ(reason, GetParam().Reason);
  EXPECT_FALSE(FileExists(dir + "/" + GetParam().File));
}

// The three rows fail at different points: no extension to choose by, an extension without a
// writer, and a writer that exists but cannot start.
INSTANTIATE_TEST_SUITE_P(
    Rows, WritePictureFileReasons,
    testing::Values(TPictureSaveCase{"NoExtension", "a", false, "its name has no extension to tell the picture format"},
                    TPictureSaveCase{"NoWriterForTheExtension", "a.tif", false,
                                     "no picture format is written for the extension .tif"},
                    TPictureSaveCase{"WriterThatCannotStart", "a.gif", true, "the GIF writer is not available"}),
    [](const testing::TestParamInfo<TPictureSaveCase>& i) { return std::string(i.param.Name); });

// A save the system refuses is worded with the system's reason, and the old file stays.
TEST_P(RastFileSaveRefused, WritePictureFileGivesTheSystemsReason) {
  TRefusedSavePlace place(GetParam().Kind, MakeTempDir(), "view.png", "the old picture");
  ASSERT_TRUE(place.Refuses()) << "root's override of file modes could not be lowered";
  TBitmap bmp;
  MakeBitmap(bmp, pf24bit, 6, 5);
  place.Arm();
  std::string reason;
  // Unlike SaveRasterFile, which raises in the same places, this reports the refusal by its result
  // and the text.
  EXPECT_FALSE(WritePictureFile(place.Target(), &bmp, reason));
  place.Disarm();
  EXPECT_NE(reason.find(GetParam().SystemReason), std::string::npos) << reason;
  EXPECT_EQ(Slurp(place.Kept()), place.Old());
}

TEST(RastFileManage, SaveWithoutAWriterSaysWhy) {
  TBitmap bmp;
  MakeBitmap(bmp, pf24bit, 2, 2);
  const std::string dir = MakeTempDir();
  EXPECT_FALSE(RastFileManager->SaveRasterFile(dir + "/a.tif", &bmp));
  EXPECT_EQ(RastFileManager->LastError(), "no picture format is written for the extension .tif");
  EXPECT_FALSE(RastFileManager->SaveRasterFile(dir + "/a", &bmp));
  EXPECT_EQ(RastFileManager->LastError(), "its name has no extension to tell the picture format");
  // The extension has a writer here, so the message can only come from the missing bitmap.
  EXPECT_FALSE(RastFileManager->SaveRasterFile(dir + "/a.png", nullptr));
  EXPECT_EQ(RastFileManager->LastError(), "there is no picture to write");
}

TEST(RastFileManage, SavePngWritesAlphaOnlyFor32Bit) {
  const std::string dir = MakeTempDir();
  TBitmap bmp;
  bmp.SetPixelFormat(pf32bit);
  // Wider than 65,536 pixels: no row limit.
  bmp.SetSize(70000, 2);
  for (int32_t y = 0; y < 2; ++y) {
    uint8_t* row = bmp.ScanLine(y);
    for (int32_t x = 0; x < 70000; ++x) {
      row[4 * x] = 10;
      row[4 * x + 1] = 20;
      row[4 * x + 2] = 30;
      // Only the last pixel of a row is transparent. If column numbers wrapped at 65,536, column
      // 69999 would fall on 4463, where alpha is 200, and the check for 0 would fail.
      row[4 * x + 3] = x == 69999 ? 0 : 200;
    }
  }
  ASSERT_TRUE(RastFileManager->SavePng(dir + "/a.png", &bmp));
  TPngImage png;
  png.LoadFromFile(dir + "/a.png");
  ASSERT_TRUE(png.HasAlpha());
  EXPECT_EQ(png.AlphaScanline(1)[69999], 0);
  EXPECT_EQ(png.AlphaScanline(1)[0], 200);
  EXPECT_EQ(png.Scanline(0)[2], 30);

  TBitmap rgb;
  MakeBitmap(rgb, pf24bit, 3, 2);
  ASSERT_TRUE(RastFileManager->SavePng(dir + "/b.png", &rgb));
  TPngImage opaque;
  opaque.LoadFromFile(dir + "/b.png");
  EXPECT_FALSE(opaque.HasAlpha());
}

TEST(RastFileManage, ProgressCallsEndWithAReset) {
  std::vector<std::pair<std::string, int>> calls;
  RastFileManager->SetOnRunningProgress([&](const std::string& c, uint8_t p, uint32_t* e, uint32_t* r) {
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(r, nullptr);
    calls.emplace_back(c, p);
  });
  TBitmap bmp;
  const bool ok = RastFileManager->LoadRasterFile(Fixture("tga-top.tga"), &bmp, true);
  // The handler holds a reference to a local of this test, so it is removed before the first
  // ASSERT can leave the function.
  RastFileManager->SetOnRunningProgress(nullptr);
  ASSERT_TRUE(ok);
  // Two calls at least, so that front and back are not the same entry.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.front(), std::make_pair(std::string("Open Image..."), 50));
  EXPECT_EQ(calls.back(), std::make_pair(std::string(""), 0));
}

}  // namespace
