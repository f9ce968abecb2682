/*
 * Writes and reads palette files and moves colour tables between bitmaps and palette records,
 * checking exact bytes and entries. File tests work in a temporary directory and go through
 * SavePaletteFile and LoadPaletteFile; the others change a bitmap's table and read it back through
 * a different call. Entries that a call does not set must keep their earlier values, so several
 * tests fill the target with recognisable values first.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/TestEnv.h"
#include "raster/RastManage.h"

namespace {

// Binary mode keeps the carriage returns, which text mode would drop on Windows and so hide a
// wrong line ending.
std::string ReadAll(const std::string& fn) {
  std::ifstream in(fn, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RastManagePalette, GrayLevelPaletteFileByteForByte) {
  const std::string fn = MakeTempDir() + "/grey.pal";
  ASSERT_TRUE(RastManager->SavePaletteFile(fn, GrayLevelPalette));
  std::string want = "Skelvarin-Palette\r\n768\r\n256\r\n";
  for (int i = 0; i < 256; ++i) want += std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i) + "\r\n";
  EXPECT_EQ(ReadAll(fn), want);
  TMaxLogPalette back{};
  ASSERT_TRUE(RastManager->LoadPaletteFile(fn, back));
  for (int i = 0; i < 256; ++i) ASSERT_EQ(back.palPalEntry[i].peGreen, i);
  EXPECT_EQ(back.palNumEntries, 0);  // the header lines are not read into the record
}

struct TParseCase {
  const char* Name;
  const char* Body;  // lines after the three header lines
  PALETTEENTRY Entry0;
  PALETTEENTRY Entry1;
};

class RastManagePaletteParse : public testing::TestWithParam<TParseCase> {};

TEST_P(RastManagePaletteParse, EntryLines) {
  const std::string fn = MakeTempDir() + "/p.pal";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(fn, std::ios::binary) << "Skelvarin-Palette\r\n768\r\n256\r\n" << GetParam().Body;
  TMaxLogPalette p{};
  // Marks the entries so that an untouched one reads 9, 9, 9 and a changed flag byte would show.
  for (auto& e : p.palPalEntry) e = PALETTEENTRY{9, 9, 9, 7};
  ASSERT_TRUE(RastManager->LoadPaletteFile(fn, p));
  for (int i = 0; i < 2; ++i) {
    const PALETTEENTRY want = i ? GetParam().Entry1 : GetParam().Entry0;
    EXPECT_EQ(p.palPalEntry[i].peBlue, want.peBlue) << i;
    EXPECT_EQ(p.palPalEntry[i].peGreen, want.peGreen) << i;
    EXPECT_EQ(p.palPalEntry[i].peRed, want.peRed) << i;
    EXPECT_EQ(p.palPalEntry[i].peFlags, 7) << i;  // flags unchanged
  }
}

// A rejected line uses up no entry, so the next good line still fills entry 0. A number above 255
// keeps its low byte, 300 - 256 = 44, but one too large for 32 bits rejects its line. Bare line
// feeds and a last line without an ending are accepted.
INSTANTIATE_TEST_SUITE_P(
    Rules, RastManagePaletteParse,
    testing::Values(TParseCase{"TwoNumbersSkipped", "10 20\r\n1 2 3\r\n", {3, 2, 1, 0}, {9, 9, 9, 0}},
                    TParseCase{"LowByteKept", "300 20 30\n4 5 6\n", {30, 20, 44, 0}, {6, 5, 4, 0}},
                    TParseCase{"NotWholeNumberSkipped", "1.5 2 3\r\n7 8 9\r\n", {9, 8, 7, 0}, {9, 9, 9, 0}},
                    TParseCase{"TooLargeSkipped", "99999999999 1 1\r\n7 8 9", {9, 8, 7, 0}, {9, 9, 9, 0}},
                    TParseCase{"TextAroundNumbers", "b=1 g=2 r=3\r\n", {3, 2, 1, 0}, {9, 9, 9, 0}}),
    [](const testing::TestParamInfo<TParseCase>& i) { return i.param.Name; });

TEST(RastManagePalette, MissingFileLeavesThePaletteAlone) {
  TMaxLogPalette p{};
  p.palPalEntry[0].peRed = 5;
  EXPECT_FALSE(RastManager->LoadPaletteFile(MakeTempDir() + "/none.pal", p));
  EXPECT_EQ(p.palPalEntry[0].peRed, 5);
}

TEST(RastManagePalette, ColourTablesOfEightBitImages) {
  TBitmap b;
  b.SetPixelFormat(pf4bit);
  b.SetSize(2, 2);
  b.SetPixelFormat(pf8bit);  // keeps the 16-entry table
  TColorTable t{};
  int32_t count = 0;
  RastManager->GetTColorTable(&b, t, count);
  EXPECT_EQ(count, 16);
  // The reserved byte is 255 in the whole table, also beyond the 16 entries reported.
  for (const RGBQUAD& q : t) ASSERT_EQ(q.rgbReserved, 255);
  TColorTable viaCanvas{};
  RastManager->GetTColorTable(&b.Canvas(), viaCanvas, count);  // the handle form keeps reserved bytes
  EXPECT_EQ(count, 16);
  EXPECT_EQ(viaCanvas[15].rgbRed, 255);
  EXPECT_EQ(viaCanvas[15].rgbReserved, 0);
  RastManager->AssignPaletteColor(&b, 256, clWhite);  // out of range: nothing
  RastManager->AssignPaletteColor(&b, 3, RGB(1, 2, 3));
  RGBQUAD q;
  b.GetColorTable(3, 1, &q);
  EXPECT_EQ(q.rgbRed, 1);
  EXPECT_EQ(q.rgbBlue, 3);
  TMaxLogPalette pal{};
  ASSERT_TRUE(RastManager->GetPalette_TBitmap(&b, pal));
  // The palette record reports 256 entries although the bitmap started with 16 colours.
  EXPECT_EQ(pal.palNumEntries, 256);
  EXPECT_EQ(pal.palPalEntry[3].peGreen, 2);
}

TEST(RastManagePalette, GreyPaletteAndNearestIndexWithTies) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(3, 2);
  b.ScanLine(0)[0] = 42;
  RastManager->AssignGrayLevePalette(&b);
  EXPECT_TRUE(b.PaletteModified);
  EXPECT_EQ(b.Canvas().Pixels(0, 0), RGB(42, 42, 42));
  EXPECT_EQ(RastManager->Get8bitColorIndex(&b, RGB(100, 100, 100)), 100);
  // Grey 101 is off by 1 in red only, grey 100 by 1 in both green and blue, so 101 is nearer.
  EXPECT_EQ(RastManager->Get8bitColorIndex(&b, RGB(100, 101, 101)), 101);
  EXPECT_EQ(b.ScanLine(0)[0], 42);  // the borrowed pixel is restored
  // Ties go to the lower index: a table of 0, 10, 20 and a grey of 15.
  TColorTable t{};
  for (int i = 0; i < 256; ++i)
    t[i] = RGBQUAD{uint8_t(i < 3 ? i * 10 : 255), uint8_t(i < 3 ? i * 10 : 255), uint8_t(i < 3 ? i * 10 : 255), 0};
  RastManager->AssignPalette_TColorTable(&b, t);
  // Grey 15 is 5 away from both entry 1 (10) and entry 2 (20).
  EXPECT_EQ(RastManager->Get8bitColorIndex(&b, RGB(15, 15, 15)), 1);
  TBitmap empty;
  EXPECT_EQ(RastManager->Get8bitColorIndex(&empty, clWhite), 0);
}

TEST(RastManagePalette, SystemPaletteIsTheHalftoneTable) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(1, 1);
  RastManager->AssignSystemPalette(&b);
  RGBQUAD q;
  b.GetColorTable(255, 1, &q);
  // The bitwise and is 255 only if all three channels are 255, so the last entry must be white.
  EXPECT_EQ(q.rgbRed & q.rgbGreen & q.rgbBlue, 255);
  ASSERT_TRUE(b.Palette());
  EXPECT_EQ(b.Palette()->palNumEntries, 256);
}

}  // namespace
