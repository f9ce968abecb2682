// Small files that declare huge pictures (tests/fixtures/bombs, made by make-fixtures.py): each must
// fail, or load at a bounded size, without the memory its header asks for. Each load runs in a child
// process whose address space is capped at 256 MB above what it already has, so any large
// allocation (ours, libtiff's or GraphicsMagick's) fails there and shows as a wrong outcome; the child
// loads the file once with room to spare first, so that a library that goes on when its allocation
// is refused (libpng skips a chunk it cannot hold) shows too, as an outcome that depends on memory.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/FixtureRoot.h"
#include "platform/Errors.h"
#include "platform/Picture.h"
#include "platform/PictureLimits.h"
#include "platform/PictureTestSupport.h"

namespace {

struct TBombCase {
  const char* Name;
  const char* File;
  // A regular expression for the outcome the child prints: the reader's message, or "loaded W x H".
  const char* Outcome;
};

void PrintTo(const TBombCase& c, std::ostream* os) { *os << c.File; }

int64_t AddressSpaceBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t pages = 0;
  statm >> pages;
  return pages * sysconf(_SC_PAGE_SIZE);
}

std::vector<uint8_t> BombBytes(const char* aFile) { return picturetest::ReadBytes(FixtureRoot() + "/bombs/" + aFile); }

// Caps the process's address space at aHeadroom bytes above what it has now.
void CapAddressSpace(int64_t aHeadroom) {
  const rlimit limit{rlim_t(AddressSpaceBytes() + aHeadroom), RLIM_INFINITY};
  setrlimit(RLIMIT_AS, &limit);
}

// What loading the file gives with aHeadroom bytes of address space to spare.
std::string LoadOutcome(const TBombCase& c, const std::vector<uint8_t>& aData, int64_t aHeadroom) {
  std::unique_ptr<TGraphic> g = TPicture::CreateGraphicForFile(c.File);
  if (!g) return "no reader";
  CapAddressSpace(aHeadroom);
  std::string outcome;
  try {
    g->LoadFromBuffer(aData.data(), aData.size());
    outcome = "loaded " + std::to_string(g->Width()) + " x " + std::to_string(g->Height());
    if (int64_t(g->Width()) * g->Height() > rvpicture::MaxMetafilePixels * 2) outcome += " (too large)";
  } catch (const EInvalidGraphic& e) {
    outcome = e.what();
  } catch (const std::bad_alloc&) {
    outcome = "out of memory";
  }
  return outcome;
}

[[noreturn]] void LoadUnderMemoryLimit(const TBombCase& c) {
  const std::vector<uint8_t> data = BombBytes(c.File);
  if (data.empty()) {
    std::fprintf(stderr, "no fixture\n");
    _exit(2);
  }
  // One malloc arena: each further one would reserve 64 MB of address space for nothing.
  mallopt(M_ARENA_MAX, 1);
  const std::string roomy = LoadOutcome(c, data, int64_t(2) << 30);
  const std::string capped = LoadOutcome(c, data, int64_t(256) << 20);
  // Said first, so that the row's expected outcome, anchored at the start, cannot match.
  if (capped != roomy) std::fprintf(stderr, "the outcome depends on memory; with 2 GB to spare: %s\n", roomy.c_str());
  std::fprintf(stderr, "%s\n", capped.c_str());
  _exit(0);
}

class PictureBomb : public testing::TestWithParam<TBombCase> {};

TEST_P(PictureBomb, FailsOrLoadsWithoutTheDeclaredMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LoadUnderMemoryLimit(GetParam()), testing::ExitedWithCode(0), GetParam().Outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, PictureBomb,
    testing::Values(
        // Metafiles render scaled into the cap, whatever bounds their header declares.
        TBombCase{"EpsWmfPreview", "eps-wmf-preview.eps", "^loaded 35[0-9][0-9] x 23[0-9][0-9]\n"},
        TBombCase{"Wmf", "wmf-huge.wmf", "^loaded 289[0-9] x 289[0-9]\n"},
        TBombCase{"WmfOverTheMemoryCap", "wmf-over-cap.wmf", "^loaded 359[0-9] x 233[0-9]\n"},
        TBombCase{"EmfDrawing", "emf-drawing.emf", "^loaded 359[0-9] x 233[0-9]\n"},
        TBombCase{"IcoRle4", "ico-rle4.ico", "^Corrupt ICO file: pixel data too short for the image size"},
        TBombCase{"TiffOneStrip", "tif-one-strip.tif", "^Corrupt TIFF file: pixel data too short for the image size"},
        TBombCase{"EmfHeaderOnly", "emf-header-only.emf", "^Corrupt EMF file: truncated record"},
        TBombCase{"BmpRle8", "bmp-rle8.bmp", "^Corrupt BMP file: pixel data too short for the image size"},
        TBombCase{"PcxRle", "pcx-rle.pcx", "^Corrupt PCX file: truncated image data"},
        TBombCase{"TgaRle", "tga-rle.tga", "^Corrupt TGA file: truncated image data"},
        // libpng would ask for the text chunk's gigabyte before finding the file short, and when that
        // fails it skips the chunk and goes on (as with 2 GB to spare it would not).
        TBombCase{"PngLongText", "png-long-text.png", "^Corrupt PNG file: a chunk runs past the end of the file"}),
    [](const testing::TestParamInfo<TBombCase>& i) { return std::string(i.param.Name); });

// Real pictures whose data compresses a thousandfold (make-fixtures.py): a bilevel fax picture of
// 8192 x 8192 in one strip and in one-row strips, and the same drawing at 4096 x 4096 in two colours,
// LZW in one strip. Each loads in a child capped at its 24-bit picture and 32 MB, which an RGBA copy
// of the picture (4 bytes a pixel) would exceed, with the pixels of the one-row-strip file: the
// colour one sampled at every second row and column, black and white in its two colours.
struct TBandCase {
  const char* Name;
  const char* File;
  bool Colours;  // the 4096 x 4096 two-colour picture
};

void PrintTo(const TBandCase& c, std::ostream* os) { *os << c.File; }

constexpr int32_t kBandSide = 8192;
// The LZW picture's colours where the fax picture is black and where it is white, as blue, green, red.
constexpr uint8_t kInk[3] = {160, 96, 32}, kPaper[3] = {200, 240, 250};

// FNV-1a over the bytes of each row.
struct TDigest {
  uint64_t Value = 14695981039346656037ull;
  void Add(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) Value = (Value ^ p[i]) * 1099511628211ull;
  }
  std::string Hex() const {
    char s[17];
    std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(Value));
    return s;
  }
};

std::string PictureDigest(const TBitmap& b) {
  TDigest d;
  for (int32_t y = 0; y < b.Height(); ++y) d.Add(b.ScanLine(y), size_t(b.Width()) * 3);
  return d.Hex();
}

std::unique_ptr<TBitmap> LoadBombPicture(const char* aFile) {
  const std::vector<uint8_t> data = BombBytes(aFile);
  std::unique_ptr<TGraphic> g = TPicture::CreateGraphicForFile(aFile);
  auto b = std::make_unique<TBitmap>();
  g->LoadFromBuffer(data.data(), data.size());
  g->ReleaseTo(b.get());
  return b;
}

// The one-row-strip file's digests, whole and as the colour picture; decoded once per process.
struct TReference {
  std::string Whole = "no reference", Colours = "no reference";
};

const TReference& Reference() {
  static const TReference r = [] {
    TReference ref;
    const std::unique_ptr<TBitmap> b = LoadBombPicture("tif-g4-8192-row-strips.tif");
    if (b->Width() != kBandSide || b->Height() != kBandSide || b->PixelFormat() != pf24bit) return ref;
    ref.Whole = PictureDigest(*b);
    TDigest d;
    std::vector<uint8_t> row(size_t(kBandSide / 2) * 3);
    for (int32_t y = 0; y < kBandSide; y += 2) {
      const uint8_t* s = b->ScanLine(y);
      for (int32_t x = 0; x < kBandSide; x += 2) {
        const uint8_t* p = s + size_t(x) * 3;
        // Anything but black or white stays as it is, and so cannot match.
        const uint8_t* c = p[0] == 0 && p[1] == 0 && p[2] == 0         ? kInk
                           : p[0] == 255 && p[1] == 255 && p[2] == 255 ? kPaper
                                                                       : p;
        std::copy(c, c + 3, row.begin() + size_t(x / 2) * 3);
      }
      d.Add(row.data(), row.size());
    }
    ref.Colours = d.Hex();
    return ref;
  }();
  return r;
}

[[noreturn]] void LoadBandedUnderMemoryLimit(const TBandCase& c) {
  const std::vector<uint8_t> data = BombBytes(c.File);
  std::unique_ptr<TGraphic> g = TPicture::CreateGraphicForFile(c.File);
  const int64_t side = c.Colours ? kBandSide / 2 : kBandSide;
  mallopt(M_ARENA_MAX, 1);
  CapAddressSpace(side * side * 3 + (int64_t(32) << 20));
  std::string outcome;
  try {
    g->LoadFromBuffer(data.data(), data.size());
    TBitmap b;
    g->ReleaseTo(&b);
    outcome =
        "loaded " + std::to_string(b.Width()) + " x " + std::to_string(b.Height()) + " digest " + PictureDigest(b);
  } catch (const EInvalidGraphic& e) {
    outcome = e.what();
  } catch (const std::bad_alloc&) {
    outcome = "out of memory";
  }
  std::fprintf(stderr, "%s\n", outcome.c_str());
  _exit(0);
}

class TiffBands : public testing::TestWithParam<TBandCase> {};

TEST_P(TiffBands, LoadInBoundedMemoryWithTheRowStripPixels) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TBandCase& c = GetParam();
  const std::string side = std::to_string(c.Colours ? kBandSide / 2 : kBandSide);
  EXPECT_EXIT(
      LoadBandedUnderMemoryLimit(c), testing::ExitedWithCode(0),
      "^loaded " + side + " x " + side + " digest " + (c.Colours ? Reference().Colours : Reference().Whole) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TiffBands,
                         testing::Values(TBandCase{"FaxOneStrip", "tif-g4-8192-one-strip.tif", false},
                                         TBandCase{"FaxRowStrips", "tif-g4-8192-row-strips.tif", false},
                                         TBandCase{"LzwColourOneStrip", "tif-lzw-4096-one-strip.tif", true}),
                         [](const testing::TestParamInfo<TBandCase>& i) { return std::string(i.param.Name); });

// The reference itself: a rectangle near the top left, a triangle near the bottom right whose
// slanted side runs from its top right corner down to the left.
TEST(TiffBands, RowStripFileHoldsTheDrawing) {
  const std::unique_ptr<TBitmap> b = LoadBombPicture("tif-g4-8192-row-strips.tif");
  ASSERT_EQ(b->Width(), kBandSide);
  ASSERT_EQ(b->Height(), kBandSide);
  const int32_t n = kBandSide, right = n - n / 8;
  const struct {
    int32_t X, Y;
    TColor Colour;
  } probes[] = {{n / 16, n / 8, clBlack},
                {n / 16 + n / 4 - 1, n / 4 - 1, clBlack},
                {n / 16 - 1, n / 8, clWhite},
                {n / 16 + n / 4, n / 4 - 1, clWhite},
                {n / 16, n / 8 - 1, clWhite},
                {n - n / 16, n / 8, clWhite},
                {right - 1, n / 2 + 1, clBlack},
                {right - 2, n / 2 + 1, clWhite},
                {right, n / 2 + 1, clWhite},
                {right - (n - n / 8 - 1 - n / 2), n - n / 8 - 1, clBlack},
                {right - (n - n / 8 - 1 - n / 2) - 1, n - n / 8 - 1, clWhite},
                {right - 1, n - n / 8, clWhite},
                {n / 16, n - n / 8 - 1, clWhite}};
  for (const auto& p : probes) EXPECT_EQ(b->Canvas().Pixels(p.X, p.Y), p.Colour) << p.X << ", " << p.Y;
}

// An enhanced metafile whose bounds exceed the cap is drawn scaled, its shapes where they belong: a
// black rectangle over the second quarter of 20000 x 13000 bounds.
TEST(MetafileScale, ScaledDrawingKeepsItsLayout) {
  const std::vector<uint8_t> data = picturetest::ReadBytes(FixtureRoot() + "/bombs/emf-drawing.emf");
  std::unique_ptr<TGraphic> g = TPicture::CreateGraphicForFile("a.emf");
  ASSERT_TRUE(g);
  g->LoadFromBuffer(data.data(), data.size());
  TBitmap b;
  g->AssignTo(&b);
  ASSERT_GT(b.Width(), 3000);
  const double s = b.Width() / 20000.0;
  auto at = [&](double x, double y) { return b.Canvas().Pixels(int32_t(x * s), int32_t(y * s)); };
  EXPECT_EQ(at(7500, 4875), clBlack);
  EXPECT_EQ(at(5100, 3350), clBlack);
  EXPECT_EQ(at(9900, 6400), clBlack);
  EXPECT_EQ(at(2000, 2000), clWhite);
  EXPECT_EQ(at(12000, 8000), clWhite);
}

// The run-length readers decode a row at a time: packets that go on into the next row must come out
// as if the image had been decoded whole.
struct TRowRunCase {
  const char* Name;
  const char* Ext;
  std::vector<uint8_t> Data;
  std::vector<TColor> Pixels;  // row by row, top row first
};

void PrintTo(const TRowRunCase& c, std::ostream* os) { *os << c.Name; }

class RunsAcrossRows : public testing::TestWithParam<TRowRunCase> {};

TEST_P(RunsAcrossRows, DecodeAsOneStream) {
  const TRowRunCase& c = GetParam();
  std::unique_ptr<TGraphic> g = TPicture::CreateGraphicForFile(std::string("a") + c.Ext);
  ASSERT_TRUE(g);
  g->LoadFromBuffer(c.Data.data(), c.Data.size());
  TBitmap b;
  g->AssignTo(&b);
  ASSERT_EQ(b.Width(), 3);
  ASSERT_EQ(b.Height(), 2);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(b.Canvas().Pixels(i % 3, i / 3), c.Pixels[size_t(i)]) << "pixel " << i;
}

std::vector<uint8_t> Pcx8(std::vector<uint8_t> aRuns) {
  // 3 x 2, 8 bits in one plane, 4 bytes a line; no palette, so indices are greys.
  std::vector<uint8_t> d(128, 0);
  d[0] = 10, d[1] = 5, d[2] = 1, d[3] = 8, d[8] = 2, d[10] = 1, d[65] = 1, d[66] = 4;
  d.insert(d.end(), aRuns.begin(), aRuns.end());
  return d;
}

std::vector<uint8_t> TgaRle24(std::vector<uint8_t> aPackets) {
  // 3 x 2 true colour, run-length, top row first.
  std::vector<uint8_t> d = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0x20};
  d.insert(d.end(), aPackets.begin(), aPackets.end());
  return d;
}

constexpr TColor kGrey7 = 0x070707, kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

INSTANTIATE_TEST_SUITE_P(
    Readers, RunsAcrossRows,
    testing::Values(
        // A run of 5 over the 4-byte first line, then 3 literal bytes.
        TRowRunCase{"Pcx", ".pcx", Pcx8({0xC5, 7, 1, 2, 3}), {kGrey7, kGrey7, kGrey7, kGrey7, 0x010101, 0x020202}},
        // A repeated red pixel covering 4, then 2 raw pixels (blue, green, red bytes each).
        TRowRunCase{"TgaRepeat",
                    ".tga",
                    TgaRle24({0x83, 0, 0, 255, 0x01, 0, 255, 0, 255, 0, 0}),
                    {kRed, kRed, kRed, kRed, kGreen, kBlue}},
        // A raw packet of 4 across the rows, then a repeated pixel for the last 2.
        TRowRunCase{"TgaRaw",
                    ".tga",
                    TgaRle24({0x03, 0, 255, 0, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0x81, 255, 0, 0}),
                    {kGreen, kBlue, kRed, kGreen, kBlue, kBlue}}),
    [](const testing::TestParamInfo<TRowRunCase>& i) { return std::string(i.param.Name); });

// The memory cap refuses a picture whose data is all there, before allocating it, with a message that
// names the size and the limit; raising the cap lets it load.
TEST(PictureMemoryCap, RefusesAPictureOverTheCapAndLoadsItUnder) {
  // A 2000 x 1000 24-bit BMP: 6 MB of pixels.
  const int32_t w = 2000, h = 1000;
  const uint32_t stride = w * 3, bytes = stride * h;
  std::vector<uint8_t> bmp(54 + size_t(bytes), 0x40);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = uint8_t(v >> (8 * i));
  };
  bmp[0] = 'B', bmp[1] = 'M';
  put32(2, uint32_t(bmp.size())), put32(6, 0), put32(10, 54), put32(14, 40), put32(18, w), put32(22, h);
  put32(26, 1 | 24 << 16), put32(30, 0), put32(34, bytes), put32(38, 0), put32(42, 0), put32(46, 0), put32(50, 0);
  TBitmap b;
  rvpicture::SetMaxImageBytes(4 << 20);
  try {
    b.LoadFromBuffer(bmp.data(), bmp.size());
    ADD_FAILURE() << "loaded over the cap";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(),
                 "Unsupported BMP file: image too large for memory (2000 x 1000 pixels need 6 MB, the limit is 4 MB)");
  }
  EXPECT_TRUE(b.Empty());
  rvpicture::SetMaxImageBytes(0);
  b.LoadFromBuffer(bmp.data(), bmp.size());
  EXPECT_EQ(b.Width(), w);
  EXPECT_EQ(b.Height(), h);
}

TEST(PictureMemoryCap, DefaultHolds16kBy16kAt24BitsOnALargeMachineOnly) {
  const int64_t share = int64_t(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE) / 4;
  EXPECT_EQ(rvpicture::MaxImageBytes(), std::min<int64_t>(int64_t(768) << 20, share));
}

// A drawing larger than the cap keeps its proportions when it is scaled into it.
TEST(MetafileScale, FitsLargeBoundsIntoTheCapKeepingProportions) {
  EXPECT_EQ(rvpicture::MetafileScale(1000, 800), 1.0);
  const double s = rvpicture::MetafileScale(16383, 16383);
  EXPECT_LE(16383 * s * 16383 * s, double(rvpicture::MaxMetafilePixels));
  EXPECT_GT(16383 * s * 16383 * s, 0.99 * double(rvpicture::MaxMetafilePixels));
  EXPECT_LE(rvpicture::MetafileScale(5701692, 40) * 5701692, 16384.0);
}

}  // namespace
