// The streaming BMP writer and reader: exact bytes, tiles, raw buffers, ImageMagick's view of what is
// written, ImageMagick-written files read back, and hostile headers.
#include "rasterio/RastBmpFileManage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "common/FixtureRoot.h"
#include "common/SaveRefusals.h"
#include "common/TestEnv.h"
#include "platform/AtomicFile.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"
#include "raster/RastTestPixels.h"

namespace {

// Exercises the bitmap writer and reader behind RastBmpFileManager by saving pictures and then
// checking the bytes on the disk, the picture read back, or the output of another decoder. A
// streamed file goes through CreateFile, some row or tile writes and CloseFile, and the old file
// at that name stays until the close; SaveToFile does the same work in one call. The manager is
// shared state that holds one open file at a time, so the tests close what they open and put back
// the limit they change. Files that must be refused come from fixtures or from a good file with
// one header field overwritten, and the caller's data must then stay as it was.
std::string Bytes(const std::string& fn) {
  std::string s;
  ReadWholeFile(fn, s);
  return s;
}

// Copies the four bytes because a header field such as the one at offset 2 need not be aligned.
// The value comes out in the host's byte order, which matches the file's on a little-endian
// machine. The caller must make sure that at + 4 lies inside the string.
uint32_t U32(const std::string& s, size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// Needed for the height at offset 22, whose sign tells the row order: -10 means ten rows, top row
// first.
int32_t I32(const std::string& s, size_t at) { return int32_t(U32(s, at)); }

// Compares colours through the canvas and not raw rows, so padding bytes play no part. The sizes
// are compared first, which keeps x and y valid for both bitmaps.
bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (const_cast<TBitmap&>(a).Canvas().Pixels(x, y) != const_cast<TBitmap&>(b).Canvas().Pixels(x, y)) return false;
  return true;
}

// The picture as ImageMagick decodes it: "R G B" per pixel, top row first; "" when ImageMagick is missing.
std::string MagickRgb(const std::string& fn) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) return "";
  std::string out;
  // The rgb:- output has no header, just three bytes per pixel, so it can be compared directly
  // with the string from OurRgb.
  if (FILE* p = popen(("convert '" + fn + "' -depth 8 rgb:- 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Builds the same layout as MagickRgb, red, green, blue from the top row down, so that the two
// strings can be compared as they are.
std::string OurRgb(TBitmap& b) {
  std::string s;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TColor c = b.Canvas().Pixels(x, y);
      s += char(GetRValue(c)), s += char(GetGValue(c)), s += char(GetBValue(c));
    }
  return s;
}

// The directory iterator gives names in no fixed order, so they are sorted before a test compares
// them with a literal list.
std::vector<std::string> Entries(const std::string& aDir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(aDir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RastBmpFileManage, SmallFilesAreExactAndImageMagickReadsThem) {
  const std::string dir = MakeTempDir();
  TBitmap rgb;
  RandomPixels(rgb, pf24bit, 3, 2, 1);
  ASSERT_TRUE(RastBmpFileManager->SaveToFile(dir + "/rgb.bmp", &rgb));
  const std::string a = Bytes(dir + "/rgb.bmp");
  // Three pixels take 9 bytes and are padded to 12, so the file has 54 + 2 * 12 = 78 bytes.
  ASSERT_EQ(a.size(), 78u);
  EXPECT_EQ(a.substr(0, 2), "BM");
  EXPECT_EQ(U32(a, 2), 78u);
  EXPECT_EQ(U32(a, 10), 54u);
  EXPECT_EQ(I32(a, 22), 2);   // bottom row first
  EXPECT_EQ(U32(a, 46), 0u);  // no colour table
  EXPECT_EQ(a.substr(54, 9), std::string(reinterpret_cast<const char*>(rgb.ScanLine(1)), 9));
  EXPECT_EQ(a.substr(63, 3), std::string(3, '\0'));

  TBitmap mono;
  RandomPixels(mono, pf1bit, 33, 3, 2);
  ASSERT_TRUE(RastBmpFileManager->SaveToFile(dir + "/mono.bmp", &mono));
  const std::string m = Bytes(dir + "/mono.bmp");
  // Two colour entries of 4 bytes follow the 54 header bytes, which puts the pixels at 62.
  EXPECT_EQ(U32(m, 10), 62u);
  EXPECT_EQ(U32(m, 46), 2u);
  EXPECT_EQ(U32(m, 54), 0u);
  EXPECT_EQ(U32(m, 58), 0x00FFFFFFu);
  // 33 pixels need 5 bytes, padded to 8. The width is one past 32 so that the last pixel falls
  // into a second group of four bytes.
  EXPECT_EQ(m.size(), 62u + 3 * 8);

  TBitmap pal;
  RandomPixels(pal, pf8bit, 5, 4, 3);
  ASSERT_TRUE(RastBmpFileManager->SaveToFile(dir + "/pal.bmp", &pal));
  for (auto [name, bmp] : {std::pair{"rgb", &rgb}, std::pair{"mono", &mono}, std::pair{"pal", &pal}}) {
    const std::string magick = MagickRgb(dir + "/" + name + ".bmp");
    // The skip leaves the test at once, but the byte checks above have run by then, so they count
    // even without ImageMagick.
    if (magick.empty()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    EXPECT_EQ(magick, OurRgb(*bmp)) << name;
  }
}

TEST(RastBmpFileManage, DownwardRowsGiveANegativeHeightAndReadBackTheSame) {
  const std::string fn = MakeTempDir() + "/down.bmp";
  TBitmap src, back;
  RandomPixels(src, pf24bit, 7, 10, 4);
  // With null size pointers the file takes its size from the bitmap, here 7 x 10.
  ASSERT_TRUE(RastBmpFileManager->CreateFile(fn, &src, nullptr, nullptr, nullptr, false));
  // The two numbers are the last and the first row. This call writes rows 0 to 3 and the next one
  // rows 4 to 9, so together they cover the ten rows without a gap.
  RastBmpFileManager->WriteImageData_DownWard02(&src, 3, 0);
  RastBmpFileManager->WriteImageData_DownWard02(&src, 100, 4);  // clamped to the last row
  EXPECT_EQ(RastBmpFileManager->ImageHeight(), 10);
  RastBmpFileManager->CloseFile();
  EXPECT_EQ(I32(Bytes(fn), 22), -10);
  ASSERT_TRUE(RastBmpFileManager->LoadFromFile(fn, &back));
  EXPECT_TRUE(SamePixels(src, back));  // scan line 0 holds the file's first row
  // 21 bytes are the 7 pixels of 3 bytes; the padding after them is left out of the comparison.
  EXPECT_EQ(std::memcmp(back.ScanLine(0), src.ScanLine(0), 21), 0);
}

// Writes one picture both at once and as nine tiles and expects identical files. Comparing whole
// files covers the headers and the padding too, since a row of 27 bytes is stored as 28.
TEST(RastBmpFileManage, TilesMakeTheSameFileAsADirectSave) {
  const std::string dir = MakeTempDir();
  TBitmap whole;
  RandomPixels(whole, pf24bit, 9, 7, 5);
  ASSERT_TRUE(RastBmpFileManager->SaveToFile(dir + "/direct.bmp", &whole));
  int32_t w = 9, h = 7;
  // The size pointers give the size of the whole picture, while the bitmap passed along gives the
  // pixel format.
  ASSERT_TRUE(RastBmpFileManager->CreateFile(dir + "/tiles.bmp", &whole, &w, &h, nullptr, false));
  // A 3 x 3 grid of tiles of 3 x 3, 3 x 3 and 3 x 1 rows, each taken from its own small bitmap.
  for (int ty = 2; ty >= 0; --ty)
    for (int tx = 0; tx < 3; ++tx) {
      TBitmap tile;
      tile.SetPixelFormat(pf24bit);
      // Seven rows split into 3 + 3 + 1, so the tiles with ty == 2 are one row high. They are
      // written first, because ty counts down and the file stores the bottom row first.
      const int th = ty == 2 ? 1 : 3;
      tile.SetSize(3, th);
      // 9 * tx skips the tiles to the left, each 3 pixels of 3 bytes wide.
      for (int y = 0; y < th; ++y) std::memcpy(tile.ScanLine(y), whole.ScanLine(3 * ty + y) + 9 * tx, 9);
      // The tile's left and top position is counted from the picture's top left corner, followed
      // by the full picture size.
      RastBmpFileManager->WriteImageData_UpWard03(&tile, 3 * tx, 3 * ty, 9, 7, nullptr, nullptr, nullptr, nullptr);
    }
  RastBmpFileManager->CloseFile();
  EXPECT_EQ(Bytes(dir + "/tiles.bmp"), Bytes(dir + "/direct.bmp"));
}

// A tile that starts one byte before the file's end overwrites that byte: the file does not grow.
TEST(RastBmpFileManage, ATileOnTheLastByteOverwritesIt) {
  const std::string fn = MakeTempDir() + "/last.bmp";
  TBitmap tile;
  RandomPixels(tile, pf8bit, 1, 1, 8);
  int32_t w = 4, h = 2;  // rows of 4 bytes, no padding: the top row's last pixel is the file's last byte
  ASSERT_TRUE(RastBmpFileManager->CreateFile(fn, &tile, &w, &h, nullptr, false));
  // Row 0 is the top row and is stored last, so the pixel lands at 1078 + 4 + 3 = 1085, the last
  // offset in a file of 1086 bytes.
  RastBmpFileManager->WriteImageData_UpWard03(&tile, 3, 0, 4, 2, nullptr, nullptr, nullptr, nullptr);
  RastBmpFileManager->CloseFile();
  const std::string f = Bytes(fn);
  // The 1024 bytes are the colour table of an 8-bit file, 256 entries of 4 bytes.
  ASSERT_EQ(f.size(), 54u + 1024 + 2 * 4);
  EXPECT_EQ(uint8_t(f.back()), tile.ScanLine(0)[0]);
  // The seven pixels that no tile covered read as zeros.
  EXPECT_EQ(f.substr(f.size() - 8, 7), std::string(7, '\0'));
}

// A tile that crosses the left, top or right edge is clipped, but one that reaches below the
// bottom row is dropped whole. The picture is 6 x 5 and the tile 4 x 4, so a tile placed at row 2
// would need a row 5 that does not exist.
TEST(RastBmpFileManage, TilesStayInsideTheFileImage) {
  const std::string fn = MakeTempDir() + "/t.bmp";
  TBitmap tile;
  RandomPixels(tile, pf8bit, 4, 4, 6);
  int32_t w = 6, h = 5;
  ASSERT_TRUE(RastBmpFileManager->CreateFile(fn, &tile, &w, &h, nullptr, false));
  RastBmpFileManager->WriteImageData_UpWard03(&tile, 0, 2, 6, 5, nullptr, nullptr, nullptr, nullptr);  // reaches below
  EXPECT_EQ(RastBmpFileManager->CurStreamPosition(), 54 + 1024);  // nothing written, file not extended
  RastBmpFileManager->WriteImageData_UpWard03(&tile, -2, -1, 6, 5, nullptr, nullptr, nullptr, nullptr);
  RastBmpFileManager->WriteImageData_UpWard03(&tile, 4, 1, 6, 5, nullptr, nullptr, nullptr, nullptr);
  RastBmpFileManager->CloseFile();
  const std::string f = Bytes(fn);
  // A row of 6 bytes is stored as 8.
  ASSERT_EQ(f.size(), 54u + 1024 + 5 * 8);
  EXPECT_EQ(f.substr(0, 2), "BM");
  TBitmap back;
  ASSERT_TRUE(RastBmpFileManager->LoadFromFile(fn, &back));
  ASSERT_EQ(back.Height(), 5);
  // The first tile lost its two left columns and its top row; the second its two right columns.
  EXPECT_EQ(std::memcmp(back.ScanLine(0), tile.ScanLine(1) + 2, 2), 0);
  // The first tile starts at row -1, so picture row 2 holds tile row 3, and its column -2 means
  // that the first two bytes of the tile row are skipped.
  EXPECT_EQ(std::memcmp(back.ScanLine(2), tile.ScanLine(3) + 2, 2), 0);
  // The second tile starts at column 4 and row 1, so its first two pixels fill columns 4 and 5
  // there.
  EXPECT_EQ(std::memcmp(back.ScanLine(1) + 4, tile.ScanLine(0), 2), 0);
  EXPECT_EQ(back.ScanLine(4)[0], 0);  // never written: zeros
}

TEST(RastBmpFileManage, RawBuffersUpAndDownGiveTheSameFile) {
  const std::string dir = MakeTempDir();
  // An unpadded 5 x 4 24-bit picture, once bottom row first and once top row first.
  std::vector<uint8_t> up(15 * 4), down(15 * 4);
  std::mt19937 rng(7);
  for (auto& b : up) b = uint8_t(rng());
  // Row r of one buffer is row 3 - r of the other, so both describe the same picture.
  for (int r = 0; r < 4; ++r) std::memcpy(down.data() + 15 * r, up.data() + 15 * (3 - r), 15);
  // The numbers are width, height, buffer size, bytes per row and bits per pixel, and the flag
  // after them says whether the buffer starts with the bottom row. The name ends in .raw, yet the
  // file is written with the extension .bmp, as the reads below show.
  ASSERT_TRUE(
      RastBmpFileManager->SaveToFile(dir + "/up.raw", up.data(), 5, 4, up.size(), 15, 24, true, nullptr, false));
  ASSERT_TRUE(
      RastBmpFileManager->SaveToFile(dir + "/down.raw", down.data(), 5, 4, down.size(), 15, 24, false, nullptr, false));
  const std::string a = Bytes(dir + "/up.bmp");
  // The rows have 15 bytes in memory but 16 in the file, so the writer adds the padding itself.
  ASSERT_EQ(a.size(), 54u + 4 * 16);
  EXPECT_EQ(a, Bytes(dir + "/down.bmp"));
  EXPECT_EQ(a.substr(54, 15), std::string(reinterpret_cast<char*>(up.data()), 15));
  // A buffer smaller than its rows claim is refused.
  EXPECT_FALSE(RastBmpFileManager->SaveToFile(dir + "/x.raw", up.data(), 5, 4, 50, 15, 24, true, nullptr, false));
  // Four rows of 15 bytes need 60, more than the 50 that were passed.
  EXPECT_FALSE(RastBmpFileManager->FileOpen());
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"down.bmp", "up.bmp"}));  // no x.bmp, nothing half made

  // The streaming forms: down-ward writes the last row in memory first and marks the file top-down.
  ASSERT_TRUE(RastBmpFileManager->CreateFile_ImageScan0(dir + "/s.bmp", up.data(), 5, 4, 0, 15, 24, true, nullptr,
                                                        nullptr, nullptr, false));
  ASSERT_TRUE(RastBmpFileManager->WriteImageData_DownWard_ImageScan0(up.data(), 5, 4, 0, 15, 24));
  RastBmpFileManager->CloseFile();
  TDynBytes rows;
  int32_t w = 0, h = 0, stride = 0;
  uint8_t bits = 0;
  // Starts with the opposite of the expected answer, so the check below passes only if the reader
  // sets it.
  bool upWard = true;
  ASSERT_TRUE(RastBmpFileManager->LoadFromFile(dir + "/s.bmp", rows, w, h, stride, bits, upWard, nullptr));
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(stride, 16);
  EXPECT_EQ(bits, 24);
  EXPECT_FALSE(upWard);
  // Offset 45 is 3 * 15, the last row in memory, which must be the first row read from the file.
  EXPECT_EQ(std::memcmp(rows.data(), up.data() + 45, 15), 0);
}

TEST(RastBmpFileManage, CreatingWhileOpenClosesTheFirstFile) {
  const std::string dir = MakeTempDir();
  TBitmap a;
  RandomPixels(a, pf32bit, 2, 2, 8);
  ASSERT_TRUE(RastBmpFileManager->CreateFile(dir + "/first.bmp", &a, nullptr, nullptr, nullptr, false));
  RastBmpFileManager->WriteImageData_UpWard01(&a);
  // There is no CloseFile before this call. The manager must finish the first file itself, or the
  // checks of first.bmp below would fail.
  ASSERT_TRUE(RastBmpFileManager->CreateFile(dir + "/second.bmp", &a, nullptr, nullptr, nullptr, false));
  RastBmpFileManager->CloseFile();
  const std::string first = Bytes(dir + "/first.bmp");
  // Two rows of 2 pixels at 4 bytes make 16 bytes, with no padding.
  ASSERT_EQ(first.size(), 54u + 16);
  EXPECT_EQ(I32(first, 22), 2);
  EXPECT_FALSE(RastBmpFileManager->FileOpen());
}

// A file at the name stays as it was until CloseFile, which replaces it keeping its permissions and
// leaves nothing beside it.
TEST(RastBmpFileManage, ReplacesAnOldFileAtCloseKeepingItsPermissions) {
  const std::string dir = MakeTempDir();
  const std::string fn = dir + "/pic.bmp";
  std::ofstream(fn, std::ios::binary) << "old bytes";
  ASSERT_EQ(chmod(fn.c_str(), 0640), 0);
  TBitmap src, back;
  RandomPixels(src, pf24bit, 5, 3, 11);
  ASSERT_TRUE(RastBmpFileManager->CreateFile(fn, &src, nullptr, nullptr, nullptr, false));
  RastBmpFileManager->WriteImageData_UpWard01(&src);
  // The writer is still open here, so a reader of this name must see the old content and not a
  // half-written picture.
  EXPECT_EQ(Bytes(fn), "old bytes");
  RastBmpFileManager->CloseFile();
  ASSERT_TRUE(RastBmpFileManager->LoadFromFile(fn, &back));
  EXPECT_TRUE(SamePixels(src, back));
  struct stat st;
  ASSERT_EQ(stat(fn.c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"pic.bmp"});
}

// Rows read back and rewritten while the file is open: rows gone to the disk already (more rows than
// the writer keeps in memory) and rows still held, and only rows that were written.
TEST(RastBmpFileManage, ByteRowsReadAndRewriteWrittenRows) {
  const std::string fn = MakeTempDir() + "/rows.bmp";
  TBitmap src, back;
  RandomPixels(src, pf8bit, 4096, 1100, 12);
  ASSERT_TRUE(RastBmpFileManager->CreateFile(fn, &src, nullptr, nullptr, nullptr, false));
  // No row has been written yet, so there is nothing to read back, although the header already
  // gives 1100 rows.
  EXPECT_TRUE(RastBmpFileManager->ByteRow(0).empty());
  RastBmpFileManager->WriteImageData_UpWard01(&src);  // file row i is the bitmap's row 1099 - i
  for (int32_t i : {0, 1, 600, 1099}) {
    const TDynBytes row = RastBmpFileManager->ByteRow(i);
    ASSERT_EQ(row.size(), 4096u) << i;
    EXPECT_EQ(std::memcmp(row.data(), src.ScanLine(1099 - i), 4096), 0) << i;
  }
  // The file has rows 0 to 1099, so an index just past them gives an empty result.
  EXPECT_TRUE(RastBmpFileManager->ByteRow(1100).empty());
  const std::vector<uint8_t> mark(4096, 0xAB);
  // Row 1100 does not exist and must be ignored: the position checked below would otherwise be
  // beyond the end.
  for (int32_t i : {0, 1099, 1100}) RastBmpFileManager->SetByteRow(i, mark.data());
  EXPECT_EQ(RastBmpFileManager->ByteRow(0), TDynBytes(mark.begin(), mark.end()));
  const int64_t end = 1078 + int64_t(4096) * 1100;
  // Reading and rewriting rows must leave the write position at the end, 1078 bytes of headers and
  // table plus 1100 rows of 4096.
  EXPECT_EQ(RastBmpFileManager->CurStreamPosition(), end);
  RastBmpFileManager->CloseFile();
  EXPECT_EQ(Bytes(fn).size(), size_t(end));
  ASSERT_TRUE(RastBmpFileManager->LoadFromFile(fn, &back));
  ASSERT_EQ(back.Height(), 1100);
  EXPECT_EQ(std::memcmp(back.ScanLine(1099), mark.data(), 4096), 0);
  EXPECT_EQ(std::memcmp(back.ScanLine(0), mark.data(), 4096), 0);
  for (int32_t y : {1, 500, 1098}) EXPECT_EQ(std::memcmp(back.ScanLine(y), src.ScanLine(y), 4096), 0) << y;
}

struct TRefusedStreamCase {
  const char* Name;
  TSaveRefusal Kind;
  bool Raw;      // the raw-buffer save, else the bitmap save
  int32_t Rows;  // of 1024 bytes: more than the writer gathers (64 KB) fail while the rows are written
  // GoogleTest finds this function by its argument type and prints the case's name instead of the
  // bytes of the struct.
  friend void PrintTo(const TRefusedStreamCase& c, std::ostream* os) { *os << c.Name; }
};

class RefusedBmpStream : public testing::TestWithParam<TRefusedStreamCase> {};

// A save the system refuses when the file is made, while the rows go out or when it is closed: the
// old file keeps its bytes, nothing is left beside it and no file stays open.
TEST_P(RefusedBmpStream, KeepsTheOldFileAndLeavesNothingBeside) {
  const TRefusedStreamCase& c = GetParam();
  TRefusedSavePlace place(c.Kind, MakeTempDir("refused"), "pic.bmp", "old bytes");
  ASSERT_TRUE(place.Refuses()) << "root's override of file modes could not be lowered";
  TBitmap src;
  RandomPixels(src, pf8bit, 1024, c.Rows, 13);
  // The cast makes the product a size_t before it is used as the length.
  const std::vector<uint8_t> raw(size_t(1024) * c.Rows, 0x5A);
  place.Arm();
  bool saved = false;
  // A refusal may come back as false or as EInOutError. In both cases saved stays false, and an
  // exception has to name the target file in its message.
  try {
    saved = c.Raw ? RastBmpFileManager->SaveToFile(place.Target(), raw.data(), 1024, c.Rows, raw.size(), 1024, 8, true,
                                                   nullptr, false)
                  : RastBmpFileManager->SaveToFile(place.Target(), &src);
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find(place.Target()), std::string::npos) << e.what();
  }
  // Disarmed before the checks, so that the folder is read and listed outside the refusing state.
  place.Disarm();
  EXPECT_FALSE(saved);
  EXPECT_FALSE(RastBmpFileManager->FileOpen());
  EXPECT_EQ(Bytes(place.Kept()), "old bytes");
  EXPECT_EQ(Entries(ExtractFileDir(place.Kept())), std::vector<std::string>{ExtractFileName(place.Kept())});
}

// Four rows are 4096 bytes and stay within the 64 KB that the writer gathers, so the full disk
// shows at the close. 200 rows are 204800 bytes and must go out earlier, while rows are still
// being written.
INSTANTIATE_TEST_SUITE_P(Places, RefusedBmpStream,
                         testing::Values(TRefusedStreamCase{"FullDiskAtClose", TSaveRefusal::FullDisk, false, 4},
                                         TRefusedStreamCase{"FullDiskWhileWriting", TSaveRefusal::FullDisk, false, 200},
                                         TRefusedStreamCase{"RawFullDiskWhileWriting", TSaveRefusal::FullDisk, true,
                                                            200},
                                         TRefusedStreamCase{"ReadOnlyFolder", TSaveRefusal::ReadOnlyFolder, false, 4},
                                         TRefusedStreamCase{"ReadOnlyFile", TSaveRefusal::ReadOnlyFile, false, 4},
                                         TRefusedStreamCase{"FolderIsAFile", TSaveRefusal::FolderIsAFile, false, 4}),
                         [](const testing::TestParamInfo<TRefusedStreamCase>& i) { return std::string(i.param.Name); });

TEST(RastBmpFileManage, ReadingLowersTheHeightToTheLimit) {
  const std::string fn = MakeTempDir() + "/tall.bmp";
  TBitmap src, back;
  RandomPixels(src, pf8bit, 8, 10, 9);
  ASSERT_TRUE(RastBmpFileManager->SaveToFile(fn, &src));
  // The limit belongs to the shared manager. It is put back before the first ASSERT on the result,
  // since a failing ASSERT leaves the test and later tests would read with the small limit.
  const int64_t keep = RastBmpFileManager->FMaxReadBytes;
  // A row takes 8 bytes, so ten rows need 80 and eight need 64, both above the limit of 48, while
  // six rows fit exactly.
  RastBmpFileManager->FMaxReadBytes = 6 * 8;  // 10 rows -> 8 -> 6
  const bool ok = RastBmpFileManager->LoadFromFile(fn, &back);
  RastBmpFileManager->FMaxReadBytes = keep;
  ASSERT_TRUE(ok);
  ASSERT_EQ(back.Height(), 6);
  EXPECT_EQ(back.PixelFormat(), pf8bit);
  // The rows stored first: the picture's bottom rows.
  for (int y = 0; y < 6; ++y) EXPECT_EQ(std::memcmp(back.ScanLine(y), src.ScanLine(4 + y), 8), 0);
}

// Reads tells whether the file must load; with false the loader has to refuse it and leave the
// bitmap alone.
struct TFixtureCase {
  const char* Name;
  const char* File;
  bool Reads;
};

class RastBmpFileManageFixtures : public testing::TestWithParam<TFixtureCase> {};

TEST_P(RastBmpFileManageFixtures, ReadsWhatImageMagickWroteOrRefuses) {
  const std::string fn = FixtureRoot() + "/bmp/" + GetParam().File;
  TBitmap ours, platform;
  // A size set beforehand lets the refused cases show that the bitmap was not touched.
  ours.SetSize(2, 2);
  EXPECT_EQ(RastBmpFileManager->LoadFromFile(fn, &ours), GetParam().Reads);
  if (!GetParam().Reads) {
    EXPECT_EQ(ours.Width(), 2);  // untouched
    return;
  }
  // The platform bitmap's own loader serves as the reference, for the pixel depth as well as the
  // colours.
  platform.LoadFromFile(fn);
  EXPECT_EQ(ours.BitsPerPixel(), platform.BitsPerPixel());
  EXPECT_TRUE(SamePixels(ours, platform));
}

// Files with 24, 8 and 1 bits load. The 4-bit, run-length, bit-field, 16-bit and core-header files
// must be refused and not read wrongly.
INSTANTIATE_TEST_SUITE_P(
    ImageMagick, RastBmpFileManageFixtures,
    testing::Values(TFixtureCase{"Rgb24", "rgb24.bmp", true}, TFixtureCase{"Palette8", "pal8.bmp", true},
                    TFixtureCase{"Mono1", "mono1.bmp", true}, TFixtureCase{"Palette4", "pal4.bmp", false},
                    TFixtureCase{"Rle8", "rle8.bmp", false}, TFixtureCase{"Bitfields32", "argb32.bmp", false},
                    TFixtureCase{"Rgb565", "rgb565.bmp", false}, TFixtureCase{"CoreHeader", "core24.bmp", false}),
    [](const testing::TestParamInfo<TFixtureCase>& i) { return i.param.Name; });

// A valid 8-bit file with a colour table of 256 entries, 6 x 3.
std::string ValidFile() {
  // The file is built once, on the first call, and callers get a copy that they can alter without
  // changing the next case.
  static const std::string bytes = [] {
    TBitmap b;
    RandomPixels(b, pf8bit, 6, 3, 10);
    const std::string fn = MakeTempDir() + "/valid.bmp";
    RastBmpFileManager->SaveToFile(fn, &b);
    return Bytes(fn);
  }();
  return bytes;
}

// One change to the valid file: the low Size bytes of Value replace those at offset At.
struct THostileCase {
  const char* Name;
  size_t At;
  uint32_t Value;
  int Size;  // bytes written at At
};

class RastBmpFileManageHostile : public testing::TestWithParam<THostileCase> {};

TEST_P(RastBmpFileManageHostile, FailsAndLeavesTheCallersData) {
  std::string f = ValidFile();
  // Copies the low bytes first on a little-endian machine, so 0x4142 with size 2 turns the leading
  // BM into BA.
  std::memcpy(f.data() + GetParam().At, &GetParam().Value, GetParam().Size);
  const std::string fn = MakeTempDir() + "/bad.bmp";
  AtomicWriteFile(fn, f.data(), f.size());
  TBitmap b;
  b.SetSize(3, 3);
  EXPECT_FALSE(RastBmpFileManager->LoadFromFile(fn, &b));
  EXPECT_EQ(b.Width(), 3);
  // The outputs start with values that a successful read would replace, so the checks after the
  // call show whether a refused file changed them.
  TDynBytes rows(5, 1);
  int32_t w = -1, h = -1, stride = -1;
  uint8_t bits = 0;
  bool up = false;
  EXPECT_FALSE(RastBmpFileManager->LoadFromFile(fn, rows, w, h, stride, bits, up, nullptr));
  EXPECT_EQ(rows.size(), 5u);
  EXPECT_EQ(w, -1);
}

// The valid file has 1078 + 3 * 8 = 1102 bytes. A height of 4 therefore needs 8 bytes more than it
// has, and a pixel offset of 100 falls inside the colour table. The height 0x80000000 is the one
// negative value whose positive form does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Headers, RastBmpFileManageHostile,
    testing::Values(THostileCase{"NotBM", 0, 0x4142, 2}, THostileCase{"InfoHeaderTooSmall", 14, 12, 4},
                    THostileCase{"InfoHeaderBeyondTheFile", 14, 0x7FFFFFF0, 4}, THostileCase{"ZeroWidth", 18, 0, 4},
                    THostileCase{"NegativeWidth", 18, uint32_t(-6), 4}, THostileCase{"HugeWidth", 18, 0x7FFFFFFF, 4},
                    THostileCase{"ZeroHeight", 22, 0, 4}, THostileCase{"LowestHeight", 22, 0x80000000u, 4},
                    THostileCase{"RowsBeyondTheFile", 22, 4, 4}, THostileCase{"TwoPlanes", 26, 2, 2},
                    THostileCase{"SixteenBits", 28, 16, 2}, THostileCase{"SixtyFourBits", 28, 64, 2},
                    THostileCase{"Compressed", 30, 1, 4}, THostileCase{"MoreThan256Colours", 46, 257, 4},
                    THostileCase{"PixelsInsideTheTable", 10, 100, 4},
                    THostileCase{"PixelsBeyondTheFile", 10, 0xFFFFFF00u, 4}),
    [](const testing::TestParamInfo<THostileCase>& i) { return i.param.Name; });

// Cuts the file at lengths 0 to 1101, which covers a cut in the headers, in the colour table and
// in the last row.
TEST(RastBmpFileManage, EveryTruncatedPrefixFailsCleanly) {
  const std::string f = ValidFile();
  const std::string fn = MakeTempDir() + "/cut.bmp";
  for (size_t n = 0; n < f.size(); ++n) {
    // The stream is a temporary, so it is closed at the end of this statement and the load below
    // sees the n bytes.
    std::ofstream(fn, std::ios::binary | std::ios::trunc).write(f.data(), std::streamsize(n));  // no flush to disk
    TBitmap b;
    ASSERT_FALSE(RastBmpFileManager->LoadFromFile(fn, &b)) << n;
  }
  // Trailing bytes are ignored.
  const std::string more = f + "trailing";
  AtomicWriteFile(fn, more.data(), more.size());
  TBitmap b;
  EXPECT_TRUE(RastBmpFileManager->LoadFromFile(fn, &b));
  EXPECT_FALSE(RastBmpFileManager->LoadFromFile(MakeTempDir() + "/missing.bmp", &b));
}

}  // namespace
