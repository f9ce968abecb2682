// The GIF unit's foundations: stream helpers, block list, DIB accessors, colour lookups, ditherers,
// the octree quantizer and the colour reductions.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include "platform/Streams.h"
#include "platform/StringList.h"
#include "rasterio/QelGifImage.h"

namespace {

// ---- Helpers ----

TEST(GifHelpers, BitsForColorCount) {
  // The result is the smallest b with 2^b >= count, except that one colour still takes a bit and
  // none takes zero. Five colours need 3 bits because 4 < 5 <= 8. The value is not capped at 8:
  // 257 gives 9.
  const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {1, 1},   {2, 1},   {3, 2},  {4, 2},
                                               {5, 3}, {255, 8}, {256, 8}, {257, 9}};
  for (auto [count, bits] : cases) EXPECT_EQ(BitsForColorCount(count), bits) << count;
}

TEST(GifHelpers, WebSafePalette) {
  // An entry's index is 36 * r + 6 * g + b with levels 0 to 5, and a level is worth 51. Index 1 is
  // therefore one step of blue, 36 one step of red, and 215 = 180 + 30 + 5 is white.
  HPALETTE p = CreateWebSafePalette();
  ASSERT_EQ(p->palNumEntries, 216);
  auto rgb = [&](int i) {
    return std::array<int, 3>{p->palPalEntry[i].peRed, p->palPalEntry[i].peGreen, p->palPalEntry[i].peBlue};
  };
  EXPECT_EQ(rgb(215), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(rgb(1), (std::array<int, 3>{0, 0, 51}));
  EXPECT_EQ(rgb(36), (std::array<int, 3>{51, 0, 0}));
}

TEST(GifHelpers, SubBlocksOfAText) {
  TStringList lines;
  lines.SetText(std::string(299, 'x'));  // 300 bytes with the line break
  TMemoryStream s;
  WriteSubBlockStrings(s, lines);
  // A sub-block holds at most 255 bytes, so the 300 go out as 255 + 45. Two size bytes and the
  // zero terminator bring the total to 303. The second size byte sits at 1 + 255 = 256 and the
  // terminator at 302.
  ASSERT_EQ(s.Size(), 303);
  const auto* d = static_cast<const uint8_t*>(s.Memory());
  EXPECT_EQ(d[0], 255);
  EXPECT_EQ(d[256], 45);
  EXPECT_EQ(d[302], 0);
  // Writing left the position at the end of the stream, so it has to go back before the text can
  // be read.
  s.SetPosition(0);
  TStringList back;
  ReadSubBlockStrings(s, back);
  EXPECT_EQ(back.Text(), lines.Text());
}

TEST(GifHelpers, ReadsBlocksUntilTheTerminatorOrTheEnd) {
  TStringList out;
  TMemoryStream s;
  // The boundary between two blocks is not a line break: AB and C join into one line, and the
  // break at the end comes from the list's text form.
  const uint8_t two[] = {2, 'A', 'B', 1, 'C', 0};
  s.WriteBuffer(two, sizeof two);
  s.SetPosition(0);
  ReadSubBlockStrings(s, out);
  EXPECT_EQ(out.Text(), "ABC\n");

  TMemoryStream open;  // no terminator: the text read so far stays
  const uint8_t noEnd[] = {2, 'A', 'B'};
  open.WriteBuffer(noEnd, sizeof noEnd);
  open.SetPosition(0);
  // The list still holds ABC from the read before. Reading replaces its contents rather than
  // appending to them.
  ReadSubBlockStrings(open, out);
  EXPECT_EQ(out.Text(), "AB\n");

  TMemoryStream cut;  // a block shorter than its size byte
  // The size byte promises five bytes and two follow. Unlike a missing terminator, this is an
  // error and not a quiet end of the text.
  const uint8_t shortBlock[] = {5, 'A', 'B'};
  cut.WriteBuffer(shortBlock, sizeof shortBlock);
  cut.SetPosition(0);
  EXPECT_THROW(ReadSubBlockStrings(cut, out), GIFException);

  TMemoryStream empty;
  ReadSubBlockStrings(empty, out);
  EXPECT_EQ(out.Count(), 0);
  // At the end of the stream the byte helper returns 0 instead of throwing, the same value as a
  // block terminator.
  EXPECT_EQ(ReadByteFromStream(empty), 0);
}

// ---- Block list ----

int gLiveItems = 0;
// Counts its live instances through constructor and destructor, so a test can see who freed what.
// It saves exactly one byte, which makes the size of a saved stream equal to the number of items
// written.
class TCountedItem : public TGIFItem {
 public:
  TCountedItem() : TGIFItem(nullptr) { ++gLiveItems; }
  ~TCountedItem() override { --gLiveItems; }
  void SaveToStream(TStream& s) override { WriteByteToStream(s, 7); }
  void LoadFromStream(TStream&) override {}
};
class TTestList : public TGIFList {
 public:
  TGIFWarningTarget* GetImage() const override { return nullptr; }
  void LoadFromStream(TStream&) override {}
};

TEST(GifList, OwnsItsItemsButRemoveHandsThemBack) {
  gLiveItems = 0;
  // Created outside the inner scope because it has to outlive the list; after Remove the test owns
  // it and deletes it itself.
  auto* kept = new TCountedItem;
  {
    TTestList list;
    auto* a = new TCountedItem;
    EXPECT_EQ(list.Add(a), 0);
    EXPECT_EQ(list.Add(kept), 1);
    // Adding an item that is already in the list returns its existing index and stores no second
    // entry. Otherwise the list would hold the same pointer twice and free it twice.
    EXPECT_EQ(list.Add(a), 0);
    EXPECT_EQ(list.Count(), 2);
    TMemoryStream s;
    list.SaveToStream(s);
    EXPECT_EQ(s.Size(), 2);
    // Remove returns the index the item had and does not delete it, so the live count stays at 2.
    EXPECT_EQ(list.Remove(kept), 1);
    EXPECT_EQ(gLiveItems, 2);
    // The new item takes index 1, the place kept has left. It raises the live count to 3, and
    // Delete, unlike Remove, frees it and brings the count back to 2.
    list.Add(new TCountedItem);
    list.Delete(1);
    EXPECT_EQ(gLiveItems, 2);
  }
  EXPECT_EQ(gLiveItems, 1);  // the list freed a; kept was handed back
  delete kept;
}

// ---- DIB accessors ----

HPALETTE Palette(std::initializer_list<std::array<uint8_t, 3>> aColors) {
  // Zero-initialised because palNumEntries serves as the running index in the loop below and has
  // to start at 0.
  TMaxLogPalette p{};
  p.palVersion = 0x300;
  for (const auto& c : aColors) p.palPalEntry[p.palNumEntries++] = PALETTEENTRY{c[0], c[1], c[2], 0};
  return CreatePalette(p);
}

TEST(DIBWriter, EightBitRowsTableAndOrientation) {
  TBitmap bmp;
  {
    // The writer lives in its own scope because its destructor loads the pixels into the bitmap;
    // the checks that follow depend on that having happened.
    TDIBWriter w(&bmp, pf8bit, 5, 3, Palette({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}));
    // Five one-byte pixels are padded to a multiple of four, giving 8. Rows lie bottom-up in
    // memory, so row 1 is at the lower address.
    EXPECT_EQ(w.GetScanline(1), static_cast<uint8_t*>(w.GetScanline(0)) - 8);  // stride 8, bottom-up
    auto* row0 = static_cast<uint8_t*>(w.GetScanline(0));
    row0[0] = 2;
    EXPECT_THROW(w.GetScanline(3), EInvalidGraphicOperation);
    w.UpdateBitmap();
    row0[1] = 1;  // written after an update: the writer's end still loads it
  }
  ASSERT_EQ(bmp.PixelFormat(), pf8bit);
  ASSERT_EQ(bmp.Width(), 5);
  // The table is filled up to 256 entries although the palette has three. The entries from 3 on
  // are black, which the sums at the end check at 3 and 255.
  ASSERT_EQ(bmp.ColorTableCount(), 256);
  EXPECT_EQ(bmp.Canvas().Pixels(0, 0), clBlue);
  // Index 1 was stored after UpdateBitmap, so lime shows here only because the destructor loaded
  // the pixels once more.
  EXPECT_EQ(bmp.Canvas().Pixels(1, 0), clLime);
  RGBQUAD t[256];
  bmp.GetColorTable(0, 256, t);
  EXPECT_EQ(t[0].rgbRed, 255);
  EXPECT_EQ(t[3].rgbRed + t[3].rgbGreen + t[3].rgbBlue + t[255].rgbRed, 0);
}

TEST(DIBWriter, RefusesBadArgumentsAndLeavesAnUnusedTargetAlone) {
  TBitmap bmp;
  bmp.SetSize(2, 2);
  EXPECT_THROW(TDIBWriter(&bmp, pf32bit, 2, 2, nullptr), GIFException);
  EXPECT_THROW(TDIBWriter(&bmp, pf8bit, 0, 2, nullptr), GIFException);
  { TDIBWriter unused(&bmp, pf24bit, 5, 5, nullptr); }
  EXPECT_EQ(bmp.Width(), 2);
  // Declared after bmp and therefore destroyed before it, which matters because a used writer
  // still stores into its bitmap at its end.
  TDIBWriter w24(&bmp, pf24bit, 5, 1, nullptr);
  w24.GetScanline(0);
  // Five pixels of three bytes are 15, padded to 16.
  EXPECT_EQ(w24.RowStride(), 16);
}

// ---- Colour lookups ----

TEST(ColorLookup, CubeGreyAndMonochrome) {
  TNetscapeColorLookup cube(nullptr);
  TGrayScaleLookup grey(nullptr);
  TMonochromeLookup mono(nullptr);
  uint8_t r, g, b;
  // The cube does not round to the nearest level: 47 still maps to level 0 although 51 is closer,
  // and 48 is the first value of level 1. Likewise 98 stays at level 1 and 252 is already level 5.
  // Red's level counts 36, hence 36 and 180.
  EXPECT_EQ(cube.Lookup(47, 0, 0, r, g, b), 0);
  EXPECT_EQ(cube.Lookup(48, 0, 0, r, g, b), 36);
  EXPECT_EQ(r, 51);
  EXPECT_EQ(cube.Lookup(98, 0, 0, r, g, b), 36);
  EXPECT_EQ(cube.Lookup(252, 0, 0, r, g, b), 180);
  EXPECT_EQ(cube.Lookup(255, 255, 255, r, g, b), 215);
  EXPECT_EQ(grey.Lookup(255, 255, 255, r, g, b), 255);
  EXPECT_EQ(grey.Lookup(0, 0, 0, r, g, b), 0);
  // The threshold lies between 127 and 128. The return value is the palette index, while r, g and
  // b receive the colour of that entry, here 255.
  EXPECT_EQ(mono.Lookup(128, 128, 128, r, g, b), 1);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(mono.Lookup(127, 127, 127, r, g, b), 0);
  EXPECT_EQ(cube.Colors() + grey.Colors() + mono.Colors(), 216 + 256 + 2);
}

TEST(ColorLookup, NearestEntryMatchesBruteForce) {
  // The fixed seed makes the palette and the 2000 probes the same on each run, so a failure can be
  // reproduced.
  std::mt19937 rng(3);
  TMaxLogPalette p{};
  p.palVersion = 0x300;
  p.palNumEntries = 40;
  for (int i = 0; i < 40; ++i) p.palPalEntry[i] = PALETTEENTRY{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0};
  p.palPalEntry[39] = p.palPalEntry[3];  // a twin: the lower index wins
  TSlowColorLookup slow(CreatePalette(p));
  EXPECT_EQ(slow.Colors(), 40);
  for (int k = 0; k < 2000; ++k) {
    const uint8_t c[3] = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    // The starting distance exceeds the largest possible one, 3 * 255 * 255 = 195075, so the first
    // entry is accepted. The strict comparison below keeps the lower index on a tie, the rule the
    // lookup has to share for entries 3 and 39.
    int best = 0, bestD = 1 << 30;
    for (int i = 0; i < 40; ++i) {
      const int dr = c[0] - p.palPalEntry[i].peRed, dg = c[1] - p.palPalEntry[i].peGreen,
                db = c[2] - p.palPalEntry[i].peBlue;
      if (dr * dr + dg * dg + db * db < bestD) bestD = dr * dr + dg * dg + db * db, best = i;
    }
    uint8_t r, g, b;
    ASSERT_EQ(slow.Lookup(c[0], c[1], c[2], r, g, b), best);
    EXPECT_EQ(r, p.palPalEntry[best].peRed);
  }
}

// ---- Ditherers ----

TEST(Ditherer, SerpentineOrder) {
  TGrayScaleLookup grey(nullptr);
  TDitherEngine d(4, &grey);
  d.Reset();
  std::vector<int> visited;
  uint8_t r, g, b;
  for (int row = 0; row < 2; ++row) {
    // Dither itself moves the column on, and the direction changes from row to row. A row thus
    // ends at 4 when walked rightwards and at -1 when walked leftwards, so both bounds are tested.
    // NextLine turns round and steps back inside.
    while (d.Column() >= 0 && d.Column() < 4) {
      visited.push_back(d.Column());
      d.Dither(1, 2, 3, r, g, b);
    }
    EXPECT_EQ(d.Column(), row == 0 ? 4 : -1);
    d.NextLine();
  }
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 3, 2, 1, 0}));
}

TEST(Ditherer, ErrorLimitTables) {
  TGrayScaleLookup grey(nullptr);
  TFloydSteinbergDitherer fs(2, &grey);
  // Errors pass unchanged up to 16, then at half slope up to 48, and stay at 32 beyond that. For
  // example 47 gives 16 + 31 / 2 = 31 with the fraction dropped. Negative errors mirror the
  // positive ones.
  const std::pair<int, int> fsCases[] = {{15, 15}, {16, 16},  {17, 16},   {18, 17},   {47, 31},
                                         {48, 32}, {255, 32}, {-17, -16}, {-255, -32}};
  for (auto [i, v] : fsCases) EXPECT_EQ(fs.ErrorLimit(i), v) << i;
  TStuckiDitherer stucki(2, &grey);
  // The same shape with a knee at 8 fits these values: 9 gives 8 + 1 / 2 = 8 and 31 gives 8 + 23 /
  // 2 = 19.
  EXPECT_EQ(stucki.ErrorLimit(9), 8);
  EXPECT_EQ(stucki.ErrorLimit(31), 19);
  EXPECT_EQ(stucki.ErrorLimit(32), 20);
  TSteveArcheDitherer sa(2, &grey);
  EXPECT_EQ(sa.ErrorLimit(15), 11);
  EXPECT_EQ(sa.ErrorLimit(-200), -12);
  TDitherEngine plain(2, &grey);
  // The base engine sets no limit, so the error comes back as it went in.
  EXPECT_EQ(plain.ErrorLimit(-200), -200);
}

// Maps a w x h grey image through the ditherer and returns the chosen grey levels.
std::vector<uint8_t> DitherImage(TDitherEngine& d, int32_t w, int32_t h,
                                 const std::function<uint8_t(int, int)>& aGrey) {
  std::vector<uint8_t> out(size_t(w) * h);
  // Reset drops the state of an earlier image, so one ditherer can map several in turn.
  d.Reset();
  uint8_t r, g, b;
  for (int32_t y = 0; y < h; ++y) {
    // The ditherer decides the order of the columns and the loop only follows it. Results are
    // stored by x, so the output runs left to right even for rows walked backwards.
    for (int32_t x = d.Column(); x >= 0 && x < w; x = d.Column()) {
      const uint8_t v = aGrey(x, y);
      d.Dither(v, v, v, r, g, b);
      out[size_t(y) * w + x] = r;
    }
    d.NextLine();
  }
  return out;
}

class DitherModes : public testing::TestWithParam<TDitherMode> {};

TEST_P(DitherModes, BlockMeansFollowAGradient) {
  // Nearest of levels 51 apart: errors within the reach of every ditherer's error limit.
  TSlowColorLookup cube(CreateWebSafePalette());
  const int32_t w = 64, h = 32;
  std::unique_ptr<TDitherEngine> d = CreateDitherer(GetParam(), w, &cube);
  // The largest value is 63 * 4 + 1 = 253, so the ramp does not wrap in its byte.
  auto ramp = [](int x, int y) { return uint8_t(x * 4 + y % 2); };
  const std::vector<uint8_t> out = DitherImage(*d, w, h, ramp);
  // Without error spreading a pixel can be off by half a step, 25.5, and so can the mean of a
  // block. The spreading modes must come within 6. The outermost 8 columns on either side are not
  // compared.
  const int tolerance = GetParam() == dmNearest ? 26 : 6;
  for (int by = 0; by < h; by += 8)
    for (int bx = 8; bx < w - 8; bx += 8) {
      int got = 0, want = 0;
      for (int y = by; y < by + 8; ++y)
        for (int x = bx; x < bx + 8; ++x) got += out[size_t(y) * w + x], want += ramp(x, y);
      EXPECT_NEAR(got / 64.0, want / 64.0, tolerance) << bx << "," << by;
    }
  // Width 1: only the margins take the spread errors.
  std::unique_ptr<TDitherEngine> narrow = CreateDitherer(GetParam(), 1, &cube);
  EXPECT_EQ(DitherImage(*narrow, 1, 5, [](int, int) { return uint8_t(100); }).size(), 5u);
}

std::string ModeName(const testing::TestParamInfo<TDitherMode>& i) {
  // Indexed by the enumerator's value, so the order has to follow the declaration of TDitherMode,
  // and a new mode needs a name here.
  static const char* const names[] = {"Nearest", "FloydSteinberg", "Stucki", "Sierra",
                                      "JaJuNi",  "SteveArche",     "Burkes"};
  return names[i.param];
}

INSTANTIATE_TEST_SUITE_P(All, DitherModes,
                         testing::Values(dmNearest, dmFloydSteinberg, dmStucki, dmSierra, dmJaJuNI, dmSteveArche,
                                         dmBurkes),
                         ModeName);

TEST(Ditherer, FloydSteinbergExactAndHalfGrey) {
  TMonochromeLookup mono(nullptr);
  TFloydSteinbergDitherer fs(16, &mono);
  const std::vector<uint8_t> white = DitherImage(fs, 16, 4, [](int, int) { return uint8_t(255); });
  EXPECT_EQ(std::count(white.begin(), white.end(), 255), 64);
  // Taken alone, 127 maps to black, so any white pixel comes from spread error. About half of each
  // row should turn white, and 5 to 11 of 16 are accepted.
  const std::vector<uint8_t> half = DitherImage(fs, 16, 4, [](int, int) { return uint8_t(127); });
  for (int y = 0; y < 4; ++y) {
    const auto row = half.begin() + y * 16;
    const auto whites = std::count(row, row + 16, 255);
    EXPECT_GT(whites, 4) << y;
    EXPECT_LT(whites, 12) << y;
  }
}

// A zero error still moves the pending sums on, and each pixel takes the sum of its own column: with a
// first pixel that is exact, the error of the second lands under the second and not under the first.
TEST(Ditherer, FloydSteinbergZeroErrorKeepsColumns) {
  TSlowColorLookup bw(CreateBlackWhitePalette());
  TFloydSteinbergDitherer fs(2, &bw);
  std::vector<uint8_t> out =
      DitherImage(fs, 2, 2, [](int x, int y) { return uint8_t(y == 0 ? (x == 0 ? 0 : 100) : 110); });
  // Row 0: 0 exact, 100 -> black (error 100). Row 1 (right to left) starts at x = 1 with 5/16 of the
  // error above it (31, limited to 23): 110 + 23 comes out white; without it 110 stays black.
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  // This is row 1, column 1, the first pixel visited in that row. Its 133 lies 122 from white and
  // 133 from black.
  EXPECT_EQ(out[3], 255);
}

// ---- Octree and reductions ----

// The colours differ in every channel so that a reader taking the pixels' bytes in the wrong order
// shows in both the order and the values.
TEST(Octree, FewColoursGiveTheRequestedCountLeavesFirst) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(3, 1);
  bmp.Canvas().SetPixels(0, 0, RGB(220, 10, 70));  // red's top bit: child 4
  bmp.Canvas().SetPixels(1, 0, RGB(20, 180, 90));  // green's: child 2
  bmp.Canvas().SetPixels(2, 0, RGB(30, 60, 200));  // blue's: child 1
  TDIBReader reader(&bmp, pf24bit);
  HPALETTE p = BuildOctreePalette(reader, 16, 6, false);
  // The palette has the 16 entries asked for and not the three found; the surplus ones are black.
  ASSERT_EQ(p->palNumEntries, 16);
  auto entry = [&](int i) {
    const PALETTEENTRY& e = p->palPalEntry[i];
    return std::array<int, 3>{e.peRed, e.peGreen, e.peBlue};
  };
  // Depth-first over the children.
  EXPECT_EQ(entry(0), (std::array<int, 3>{30, 60, 200}));
  EXPECT_EQ(entry(1), (std::array<int, 3>{20, 180, 90}));
  EXPECT_EQ(entry(2), (std::array<int, 3>{220, 10, 70}));
  for (int i = 3; i < 16; ++i) EXPECT_EQ(entry(i), (std::array<int, 3>{0, 0, 0})) << i;
}

TEST(Octree, LowBitTwinsShareALeafWithTheTruncatedMean) {
  // Six bits per channel are compared, and 100 to 103 all give 25 when shifted right by two, so
  // both colours reach the same leaf. Its colour is the mean of the full values: 203 / 2 = 101,
  // 202 / 2 = 101 and 201 / 2 = 100.
  TColorQuantizer q(16, 6);
  q.InsertColor(100, 100, 100);
  q.InsertColor(103, 102, 101);
  EXPECT_EQ(q.ColorCount(), 1);
  TRGBQuadArray t{};
  q.GetColorTable(t);
  EXPECT_EQ(t[0].rgbRed, 101);
  EXPECT_EQ(t[0].rgbGreen, 101);
  EXPECT_EQ(t[0].rgbBlue, 100);
  EXPECT_THROW(TColorQuantizer(4, 9), EAssertionFailed);
}

TEST(Octree, MergesTheDeepestLastMadeNodeFirst) {
  TColorQuantizer q(2, 6);
  q.InsertColor(0, 0, 0);
  // With six bits, 0 and 4 become 0 and 1 and part only at the last level. White then makes a
  // third leaf where two are allowed, and the pair is folded into one with blue (0 + 4) / 2 = 2.
  q.InsertColor(0, 0, 4);  // a twin of black at the deepest level
  q.InsertColor(255, 255, 255);
  EXPECT_EQ(q.ColorCount(), 2);  // the 0/4 pair merged, white kept
  TRGBQuadArray t{};
  q.GetColorTable(t);
  EXPECT_EQ(t[0].rgbBlue, 2);
  EXPECT_EQ(t[1].rgbRed, 255);
}

TEST(Octree, LeafSumsDoNotOverflow) {
  TColorQuantizer q(4, 6);
  // The sum per channel is 9,000,000 * 255 = 2,295,000,000, above the signed 32-bit maximum of
  // 2,147,483,647. A sum that wrapped would spoil the mean.
  for (int i = 0; i < 9'000'000; ++i) q.InsertColor(255, 255, 255);
  TRGBQuadArray t{};
  q.GetColorTable(t);
  EXPECT_EQ(t[0].rgbRed, 255);
}

// Fills blue, green and red, in the byte order of a 32-bit bitmap. At 40 x 30 blue rises by at
// least 6 per column and green by at least 8 per row, so all 1200 pixels differ and a palette of
// 256 forces merging.
void Photo(TBitmap& bmp, int32_t w, int32_t h) {
  bmp.SetPixelFormat(pf32bit);
  bmp.SetSize(w, h);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = bmp.ScanLine(y);
    for (int32_t x = 0; x < w; ++x) {
      row[4 * x] = uint8_t(x * 255 / w);
      row[4 * x + 1] = uint8_t(y * 255 / h);
      row[4 * x + 2] = uint8_t((x * y) % 256);
    }
  }
}

TEST(ReduceColorsToPalette, RaisesSmallCountsReportsThePaletteAndLeavesTheSource24Bit) {
  TBitmap src;
  Photo(src, 40, 30);
  // The count goes in as a request and comes back as the number used: 0 is raised to 2, and 1000
  // further down is lowered to 256. The entries pointer may be null.
  int32_t count = 0;
  std::unique_ptr<TBitmap> two = ReduceColorsToPalette(&src, count, nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(two->PixelFormat(), pf8bit);
  EXPECT_EQ(src.PixelFormat(), pf24bit);

  count = 16;
  PALETTEENTRY entries[256];
  // Filled with a non-zero pattern so that the zeros found from entry 16 on must have been written
  // by the call.
  std::memset(entries, 0x5A, sizeof entries);
  std::unique_ptr<TBitmap> sixteen = ReduceColorsToPalette(&src, count, entries);
  EXPECT_EQ(count, 16);
  EXPECT_EQ(sixteen->Width(), 40);
  for (int i = 16; i < 256; ++i)
    ASSERT_EQ(entries[i].peRed | entries[i].peGreen | entries[i].peBlue | entries[i].peFlags, 0) << i;
  // Every pixel carries an index below 16.
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) ASSERT_LT(sixteen->ScanLine(y)[x], 16);
  count = 1000;
  EXPECT_NO_THROW(ReduceColorsToPalette(&src, count, entries));
  EXPECT_EQ(count, 256);

  // Fewer colours than entries come through exact, each pixel indexing its own colour.
  const TColor blocks[4] = {RGB(220, 10, 70), RGB(20, 180, 90), RGB(30, 60, 200), RGB(250, 240, 5)};
  TBitmap four;
  four.SetPixelFormat(pf24bit);
  four.SetSize(8, 2);
  for (int32_t x = 0; x < 8; ++x)
    for (int32_t y = 0; y < 2; ++y) four.Canvas().SetPixels(x, y, blocks[x / 2]);
  count = 16;
  // Four colours fit into 16 entries, so nothing is merged. Looking up a pixel's index in entries
  // has to give back the colour that was painted.
  std::unique_ptr<TBitmap> exact = ReduceColorsToPalette(&four, count, entries);
  for (int32_t x = 0; x < 8; ++x) {
    const PALETTEENTRY& e = entries[exact->ScanLine(1)[x]];
    EXPECT_EQ(RGB(e.peRed, e.peGreen, e.peBlue), blocks[x / 2]) << x;
  }
}

TEST(ReduceBitmapColors, NoneCopiesAndOthersConvertTheSource) {
  TBitmap src;
  Photo(src, 20, 10);
  // This call has to come first: it leaves the source at 32 bits, whereas the next one turns it
  // into 24 bits for the rest of the test.
  std::unique_ptr<TBitmap> copy = ReduceBitmapColors(&src, rmNone, dmNearest, 8, nullptr);
  EXPECT_EQ(copy->PixelFormat(), pf24bit);
  EXPECT_EQ(src.PixelFormat(), pf32bit);
  std::unique_ptr<TBitmap> windows = ReduceBitmapColors(&src, rmQuantizeWindows, dmFloydSteinberg, 8, nullptr);
  EXPECT_EQ(src.PixelFormat(), pf24bit);
  EXPECT_EQ(windows->PixelFormat(), pf8bit);
  HPALETTE p = windows->Palette();
  ASSERT_TRUE(p);
  EXPECT_EQ(windows->ColorTableCount(), 256);
  // The custom palette mode cannot work without a palette, so null is refused with an exception.
  EXPECT_THROW(ReduceBitmapColors(&src, rmPalette, dmNearest, 8, nullptr), GIFException);
  for (TColorReduction r :
       {rmWindows20, rmWindows256, rmWindowsGray, rmMonochrome, rmGrayScale, rmNetscape, rmQuantize})
    EXPECT_EQ(ReduceBitmapColors(&src, r, dmStucki, 4, nullptr)->Width(), 20) << int(r);
}

// Blocks of red, blue, white and black through every fixed reduction: colour palettes keep red red
// and blue blue, grey ones give greys (by luminance, red the lighter), all keep white and black.
TEST(ReduceBitmapColors, EveryModeKeepsWhatItsPaletteCanShow) {
  const TColor blocks[4] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 255, 255), RGB(0, 0, 0)};
  TBitmap src;
  src.SetPixelFormat(pf24bit);
  src.SetSize(16, 4);
  for (int32_t x = 0; x < 16; ++x)
    for (int32_t y = 0; y < 4; ++y) src.Canvas().SetPixels(x, y, blocks[x / 4]);
  for (TColorReduction r :
       {rmWindows20, rmWindows256, rmWindowsGray, rmMonochrome, rmGrayScale, rmNetscape, rmQuantize}) {
    // A fresh copy per mode, because the reduction may convert the bitmap it is given.
    TBitmap copy;
    copy.Assign(&src);
    std::unique_ptr<TBitmap> out = ReduceBitmapColors(&copy, r, dmNearest, 16, nullptr);
    // Samples one pixel inside the block, at column block * 4 + 1. Nearest mapping spreads no
    // error between blocks, so that pixel can stand for the whole block.
    auto at = [&](int block) {
      const TColor c = ColorToRGB(out->Canvas().Pixels(block * 4 + 1, 1));
      return std::array<int, 3>{GetRValue(c), GetGValue(c), GetBValue(c)};
    };
    EXPECT_EQ(at(2), (std::array<int, 3>{255, 255, 255})) << int(r);
    EXPECT_EQ(at(3), (std::array<int, 3>{0, 0, 0})) << int(r);
    if (r == rmMonochrome) continue;
    const auto red = at(0), blue = at(1);
    if (r == rmWindowsGray || r == rmGrayScale) {
      EXPECT_TRUE(red[0] == red[1] && red[1] == red[2]) << int(r);
      // The four Windows greys are matched by colour distance, which cannot tell red from blue.
      if (r == rmGrayScale) {
        EXPECT_GT(red[0], blue[0]);
      }
    } else {
      // A margin and not an exact value, since the palettes need not contain pure red or blue.
      EXPECT_GT(red[0], red[2] + 100) << int(r);
      EXPECT_GT(blue[2], blue[0] + 100) << int(r);
    }
  }
}

}  // namespace
