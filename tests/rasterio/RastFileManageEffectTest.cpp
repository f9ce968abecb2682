// Image-effect text files, effect lists and the bitmap-list header.
#include <gtest/gtest.h>

#include <fstream>
#include <variant>

#include "common/TestEnv.h"
#include "platform/AtomicFile.h"
#include "platform/Bitmap.h"
#include "platform/List.h"
#include "platform/SysUtils.h"
#include "raster/RastFilt.h"
#include "raster/RastTestPixels.h"
#include "rasterio/RastFileManage.h"

namespace {

// Tests how RastFileManager stores image effects as text, lists of them, and the header of a
// bitmap list. Most tests build an effect through RastManager, save it, check some of the text and
// load it into a second effect for comparison. Others write the text by hand with WriteText, to
// see which lines the loader takes and which it passes over. The text format is one
// comma-separated line per item, and a thumbnail of a single effect goes to a bitmap file next to
// the text.
std::string WriteText(const std::string& aName, const std::string& aText) {
  const std::string fn = MakeTempDir() + "/" + aName;
  AtomicWriteFile(fn, aText.data(), aText.size());
  return fn;
}

std::string ReadText(const std::string& fn) {
  std::string s;
  ReadWholeFile(fn, s);
  return s;
}

// Pairs the set-up and release calls with the object's lifetime, so the effect is also released
// when a failing ASSERT leaves the test early.
struct TEffect {
  TImageEffect E;
  TEffect() { RastManager->Initial_TImageEffect(E, ""); }
  ~TEffect() { RastManager->Clear_TImageEffect(E); }
};

TEST(RastFileManageEffect, DefaultsRoundTripWithEveryValue) {
  TEffect src, back;
  RastManager->Assign_TDynImageProcess_Default(src.E.ieImagePrcs, {}, {}, true, {ssSel, ssMarked});
  // Gives one operation a channel set of its own, so that a loader that filled in a fixed set
  // would be noticed.
  src.E.ieImagePrcs[3].igRGBChannels = TRGBChannels{chRed, chBlue};
  const std::string fn = MakeTempDir() + "/Defaults.txt";
  ASSERT_TRUE(RastFileManager->SaveFile_TImageEffect(fn, src.E, false));
  // After the key and the name come the main mode, the states and the channels, then the
  // parameters. 33 is binary 100001, one bit for each of the two states set above.
  EXPECT_NE(ReadText(fn).find("ieIP,bcsBrightness,5,33,0,-80,"), std::string::npos);
  EXPECT_NE(ReadText(fn).find("ieIP,smSkeleton,12,33,0,16777215,"), std::string::npos);
  ASSERT_TRUE(RastFileManager->LoadFile_TImageEffect(fn, back.E));
  // The name comes from the file name without its extension.
  EXPECT_EQ(back.E.ieName, "Defaults");
  ASSERT_EQ(back.E.ieImagePrcs.size(), 36u);
  for (size_t i = 0; i < 36; ++i) {
    const TImageProcess &a = src.E.ieImagePrcs[i], &b = back.E.ieImagePrcs[i];
    SCOPED_TRACE(a.igName);
    EXPECT_EQ(b.igName, a.igName);
    EXPECT_EQ(b.igMainMode, a.igMainMode);
    EXPECT_TRUE(b.igStates == a.igStates);
    EXPECT_TRUE(b.igRGBChannels == a.igRGBChannels);
    // A filter box line has the mark FB where other lines have the sub mode, so there is no sub
    // mode to compare.
    if (a.igMainMode != ipFilterBox) {
      EXPECT_EQ(b.igSubMode, a.igSubMode);
    }
    // The first parameter of a filter box holds a weight table and not a number, so the loop
    // starts at 1 for it; the table is compared after the loop.
    for (int k = a.igMainMode == ipFilterBox ? 1 : 0; k < 6; ++k)
      EXPECT_EQ(ParamNumber(b.igVars[k]), ParamNumber(a.igVars[k]));
  }
  EXPECT_EQ(std::get<TRasFilterBox>(back.E.ieImagePrcs[0].igVars[0]),
            std::get<TRasFilterBox>(src.E.ieImagePrcs[0].igVars[0]));
}

TEST(RastFileManageEffect, OnlySelectedOperationsAndTheFileNameAreWritten) {
  TEffect src, back;
  src.E.ieName = "whatever";
  src.E.ieImagePrcs.resize(3);
  for (auto& p : src.E.ieImagePrcs) RastManager->Initial_TImageProcess(p);
  src.E.ieImagePrcs[1].igName = "chosen";
  src.E.ieImagePrcs[1].igMainMode = ipInvert;
  // Only this operation is marked as selected, so with false as the last argument only it is
  // written.
  src.E.ieImagePrcs[1].igStates = TShapeStates{ssSel};
  const std::string fn = MakeTempDir() + "/Sharp.txt";
  ASSERT_TRUE(RastFileManager->SaveFile_TImageEffect(fn, src.E, false));
  const std::string text = ReadText(fn);
  EXPECT_NE(text.find("\nieName,Sharp\n"), std::string::npos);
  // The count covers the three operations of the effect although one line follows. Loading gives
  // one operation, so the loader goes by the lines it finds.
  EXPECT_NE(text.find("\nieIPNum,3\n"), std::string::npos);
  ASSERT_TRUE(RastFileManager->LoadFile_TImageEffect(fn, back.E));
  EXPECT_EQ(back.E.ieName, "Sharp");
  ASSERT_EQ(back.E.ieImagePrcs.size(), 1u);
  EXPECT_EQ(back.E.ieImagePrcs[0].igName, "chosen");
  src.E.ieImagePrcs.clear();
  // An effect without operations is refused, also when the last argument is true.
  EXPECT_FALSE(RastFileManager->SaveFile_TImageEffect(MakeTempDir() + "/none.txt", src.E, true));
}

// Ops is 0 for a line that must be skipped, and P0 is then not looked at.
struct TLineCase {
  const char* Name;
  std::string Line;
  int Ops;  // operations read from the line
  long P0;  // their first parameter (filter boxes: the top-left weight)
};

class RastFileManageEffectLines : public testing::TestWithParam<TLineCase> {};

TEST_P(RastFileManageEffectLines, ReadsOrSkipsTheLine) {
  // A good line follows the tested one. It must still be read, which shows that a bad line is
  // skipped and does not end the load.
  const std::string text = "//c\nieName,x\nieIPNum,1\n" + GetParam().Line + "\nieIP,tail,10,0,0,0,0,0,0,0,0,0,\n";
  TEffect e;
  ASSERT_TRUE(RastFileManager->LoadFile_TImageEffect(WriteText("e.txt", text), e.E));
  ASSERT_EQ(int(e.E.ieImagePrcs.size()), GetParam().Ops + 1);
  EXPECT_EQ(e.E.ieImagePrcs.back().igName, "tail");
  // With no operation from the tested line, the first entry is the tail, which has no expected
  // value in the case.
  if (GetParam().Ops == 0) return;
  const TImageProcess& p = e.E.ieImagePrcs[0];
  if (p.igMainMode == ipFilterBox)
    EXPECT_EQ(std::get<TRasFilterBox>(p.igVars[0])[0][0], GetParam().P0);
  else
    EXPECT_EQ(ParamNumber(p.igVars[0]), GetParam().P0);
}

// Counting the key as field 0, the main mode is field 2, the six parameters are fields 5 to 10 and
// the sub mode or FB is field 11. Nine weights follow FB in fields 12 to 20; when the ninth is
// left out, the line still loads but with other weights, the first being 2. A parameter of
// 4294967295 is the largest unsigned 32-bit value and loads, while one more makes the line
// invalid.
INSTANTIATE_TEST_SUITE_P(
    Lines, RastFileManageEffectLines,
    testing::Values(TLineCase{"FilterWeights", "ieIP,s,1,1,7,0,1,0,0,0,0,FB,0,-1,0,-1,5,-1,0,-1,0,", 1, 0},
                    TLineCase{"FilterCutAfterField20Softens", "ieIP,s,1,1,7,0,1,0,0,0,0,FB,0,-1,0,-1,5,-1,0,-1,", 1, 2},
                    TLineCase{"KeysInAnyCase", "IEIP,g,2,0,0,-80,0,0,0,0,0,3,", 1, -80},
                    TLineCase{"FullColour", "ieip,g,12,0,0,4294967295,0,0,0,0,0,0,", 1, 4294967295L},
                    TLineCase{"HugeOperationCount", "ieIPNum,2000000000", 0, 0},
                    TLineCase{"ModeBeyondTheEnumeration", "ieIP,g,19,0,0,1,0,0,0,0,0,0,", 0, 0},
                    TLineCase{"NegativeMode", "ieIP,g,-1,0,0,1,0,0,0,0,0,0,", 0, 0},
                    TLineCase{"SubModeBeyondItsEnumeration", "ieIP,g,2,0,0,1,0,0,0,0,0,5,", 0, 0},
                    TLineCase{"SubModeAboveAByte", "ieIP,g,10,0,0,1,0,0,0,0,0,256,", 0, 0},
                    TLineCase{"MissingSubMode", "ieIP,g,2,0,0,1,0,0,0,0,0,", 0, 0},
                    TLineCase{"NotANumber", "ieIP,g,2,0,0,1x,0,0,0,0,0,0,", 0, 0},
                    TLineCase{"ParameterBeyond32Bits", "ieIP,g,2,0,0,4294967296,0,0,0,0,0,0,", 0, 0},
                    TLineCase{"WeightBeyond16Bits", "ieIP,s,1,0,0,0,1,0,0,0,0,FB,40000,0,0,0,0,0,0,0,0,", 0, 0},
                    TLineCase{"TooFewFields", "ieIP,g,2,0,0,1,", 0, 0},
                    TLineCase{"NotAKey", "xIP,g,2,0,0,1,0,0,0,0,0,0,", 0, 0}),
    [](const testing::TestParamInfo<TLineCase>& i) { return i.param.Name; });

TEST(RastFileManageEffect, EveryPrefixOfAFileLoads) {
  TEffect src;
  RastManager->Assign_TDynImageProcess_Default(src.E.ieImagePrcs, {ipFilterBox, ipGray, ipSFX}, {}, true, {ssSel});
  const std::string fn = MakeTempDir() + "/full.txt";
  ASSERT_TRUE(RastFileManager->SaveFile_TImageEffect(fn, src.E, true));
  const std::string text = ReadText(fn);
  const std::string cut = MakeTempDir() + "/p.txt";
  // Runs from the empty file to the complete text. A cut may lose operations but must not make the
  // load fail or add any.
  for (size_t n = 0; n <= text.size(); ++n) {
    std::ofstream(cut, std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(n));
    TEffect e;
    ASSERT_TRUE(RastFileManager->LoadFile_TImageEffect(cut, e.E));
    ASSERT_LE(e.E.ieImagePrcs.size(), src.E.ieImagePrcs.size());
  }
}

// A file that cannot be found gives false and keeps the old name and operations. A null list gives
// false as well.
TEST(RastFileManageEffect, MissingFileLeavesTheEffect) {
  TEffect e;
  e.E.ieName = "kept";
  e.E.ieImagePrcs.resize(2);
  EXPECT_FALSE(RastFileManager->LoadFile_TImageEffect(MakeTempDir() + "/missing.txt", e.E));
  EXPECT_EQ(e.E.ieName, "kept");
  EXPECT_EQ(e.E.ieImagePrcs.size(), 2u);
  TImageEffectList list;
  EXPECT_FALSE(RastFileManager->LoadFile_TImageEffectList(MakeTempDir() + "/missing.txt", &list));
  EXPECT_FALSE(RastFileManager->LoadFile_TImageEffectList(MakeTempDir() + "/missing.txt", nullptr));
}

TEST(RastFileManageEffect, ListsKeepEachThumbnailAndSkipUnclosedEffects) {
  TImageEffectList list, back;
  for (int i = 0; i < 2; ++i) {
    TDynImageProcesses prcs;
    RastManager->Assign_TDynImageProcess_Default(prcs, {i == 0 ? ipGray : ipBlur}, {}, true, {});
    RastManager->Add_TImageEffect0(&list, prcs, i == 0 ? "" : "second");
    // The widths 3 and 4 differ, so a thumbnail attached to the wrong effect would be noticed.
    list.back()->ieThumbBmp->SetSize(3 + i, 2);
  }
  RastManager->Add_TImageEffect0(&list, {}, "empty");  // no operations: not written
  const std::string fn = MakeTempDir() + "/list.txt";
  ASSERT_TRUE(RastFileManager->SaveFile_TImageEffectList(fn, &list));
  // Loading appends: this entry stays first and the two effects from the file follow it, which
  // makes three.
  RastManager->Add_TImageEffect0(&back, {}, "already");
  ASSERT_TRUE(RastFileManager->LoadFile_TImageEffectList(fn, &back));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0]->ieName, "already");
  // The effect added with an empty name comes back as effect1.
  EXPECT_EQ(back[1]->ieName, "effect1");
  EXPECT_EQ(back[2]->ieName, "second");
  EXPECT_EQ(back[1]->ieImagePrcs.size(), 3u);
  EXPECT_EQ(back[2]->ieImagePrcs.size(), 2u);
  ASSERT_NE(back[2]->ieThumbBmp, nullptr);
  EXPECT_EQ(back[1]->ieThumbBmp->Width(), 3);
  EXPECT_EQ(back[2]->ieThumbBmp->Width(), 4);
  EXPECT_FALSE(RastFileManager->SaveFile_TImageEffectList(fn, nullptr));

  // An effect in a list stands between IES and IEE. Without the closing line its two operations
  // are dropped; with it they load as one effect.
  const std::string open = "IES\nieName,a\nieIP,g,10,0,0,0,0,0,0,0,0,0,\nieIP,h,10,0,0,0,0,0,0,0,0,0,\n";
  TImageEffectList none;
  ASSERT_TRUE(RastFileManager->LoadFile_TImageEffectList(WriteText("open.txt", open), &none));
  EXPECT_TRUE(none.empty());
  TImageEffectList one;
  ASSERT_TRUE(RastFileManager->LoadFile_TImageEffectList(WriteText("closed.txt", open + "IEE\n"), &one));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]->ieImagePrcs.size(), 2u);
}

TEST(RastFileManageEffect, SingleEffectThumbnailComesBack) {
  TEffect src, back;
  src.E.ieThumbBmp->SetPixelFormat(pf24bit);
  src.E.ieThumbBmp->SetSize(5, 4);
  // The three bytes of the colour differ and the pixel is off the middle of the 4 rows, so swapped
  // channels or flipped rows would change the result.
  src.E.ieThumbBmp->Canvas().SetPixels(1, 1, TColor(0x123456));
  RastManager->Assign_TDynImageProcess_Default(src.E.ieImagePrcs, {ipInvert}, {}, true, {ssSel});
  const std::string dir = MakeTempDir();
  ASSERT_TRUE(RastFileManager->SaveFile_TImageEffect(dir + "/thumb.txt", src.E, false));
  EXPECT_TRUE(FileExists(dir + "/thumb.bmp"));
  ASSERT_TRUE(RastFileManager->LoadFile_TImageEffect(dir + "/thumb.txt", back.E));
  ASSERT_EQ(back.E.ieThumbBmp->Width(), 5);
  EXPECT_EQ(back.E.ieThumbBmp->Canvas().Pixels(1, 1), TColor(0x123456));
}

TEST(RastFileManageEffect, BitmapListHeader) {
  TList list;
  // Only the addresses of these two are used, as entries to be counted.
  int a = 0, b = 0;
  list.Add(&a);
  list.Add(&b);
  const std::string fn = MakeTempDir() + "/list.rbl";
  EXPECT_FALSE(RastFileManager->SaveFile_TRastBitmapList(fn, &list));  // the header only
  const std::string bytes = ReadText(fn);
  ASSERT_EQ(bytes.size(), 316u);
  // The first two bytes, low byte first, give 60 + 1 * 256 = 316, the same as the size of the
  // file.
  EXPECT_EQ(bytes[0], char(60));
  EXPECT_EQ(bytes[1], char(1));
  EXPECT_EQ(bytes[4], char(1));
  // Offset 272 holds the number of entries, 2 for this list.
  EXPECT_EQ(bytes[272], char(2));
  EXPECT_TRUE(RastFileManager->LoadFile_TRastBitmapList(fn, &list));
  EXPECT_EQ(list.Count(), 2);
  // One byte less than the 316 of the header is enough for the load to fail.
  EXPECT_FALSE(RastFileManager->LoadFile_TRastBitmapList(WriteText("short.rbl", bytes.substr(0, 315)), &list));
  EXPECT_FALSE(RastFileManager->LoadFile_TRastBitmapList(fn, nullptr));
  TList empty;
  // An empty list returns false like the list above, so the result alone does not tell whether a
  // header was written.
  EXPECT_FALSE(RastFileManager->SaveFile_TRastBitmapList(MakeTempDir() + "/e.rbl", &empty));
}

}  // namespace
