// The TIFF reader over the layouts a file can have (strips of a few rows, one strip larger than the
// reader decodes at once, PackBits runs that end with each row or cross rows, planes stored apart,
// tiles clipped at the picture's edges) and every orientation: each pixel lands where the upright
// picture has it. Pictures are built here, each pixel a colour of its own. Then subsampled YCbCr in
// strips and tiles, 16-bit samples against ImageMagick's rounding, and headers refused before anything
// is decoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/Picture.h"

namespace {

// Large enough that a one-strip picture is read a few rows at a time (over 4 MB of samples), with
// tiles of 1024 clipped on the right and at the bottom.
constexpr uint32_t kWidth = 1280, kHeight = 1200;

struct TLayout {
  const char* Name;
  uint32_t RowsPerStrip;  // 0 for tiles
  uint32_t Tile;
  bool Separate;
  bool PackBits;
  bool RunsAcrossRows = false;  // PackBits runs over the strip's bytes as one stream, as writers may have them
  bool LsbFirst = false;        // stored bytes with their bits reversed (fill order 2)
};

void PrintTo(const TLayout& l, std::ostream* os) { *os << l.Name; }

// Red, green and blue of pixel (x, y): distinct for every pixel up to 4096 x 4096.
uint8_t Sample(uint32_t x, uint32_t y, int c) { return uint8_t(c == 0 ? x : c == 1 ? y : (x >> 8) | (y >> 8) << 4); }

void Put16(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  d[at] = uint8_t(v);
  d[at + 1] = uint8_t(v >> 8);
}

void Put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (8 * i));
}

// aData as PackBits, appended to aOut: literal runs of at most aLiteral bytes and, when aRepeats, a
// replicate run wherever a byte repeats.
void PackBits(const std::vector<uint8_t>& aData, size_t aLiteral, bool aRepeats, std::vector<uint8_t>& aOut) {
  for (size_t i = 0; i < aData.size();) {
    size_t same = 1;
    while (aRepeats && same < 128 && i + same < aData.size() && aData[i + same] == aData[i]) ++same;
    if (same > 1) {
      aOut.push_back(uint8_t(1 - int(same)));
      aOut.push_back(aData[i]);
      i += same;
      continue;
    }
    size_t n = 1;
    while (n < aLiteral && i + n < aData.size() &&
           !(aRepeats && i + n + 1 < aData.size() && aData[i + n] == aData[i + n + 1]))
      ++n;
    aOut.push_back(uint8_t(n - 1));
    aOut.insert(aOut.end(), aData.begin() + long(i), aData.begin() + long(i + n));
    i += n;
  }
}

// The samples of one strip or tile of one plane (all three planes when aPlane is -1), row by row;
// PackBits as literal runs that end with each row, as the format wants, or as runs of 125 bytes and
// repeats over the whole strip, which cross rows, after a no-op code.
std::vector<uint8_t> Chunk(const TLayout& l, uint32_t aX, uint32_t aY, uint32_t aWidth, uint32_t aRows, int aPlane) {
  std::vector<uint8_t> out, all;
  std::vector<uint8_t> row;
  for (uint32_t y = aY; y < aY + aRows; ++y) {
    row.clear();
    for (uint32_t x = aX; x < aX + aWidth; ++x)
      for (int c = 0; c < 3; ++c)
        if (aPlane < 0 || aPlane == c) row.push_back(x < kWidth && y < kHeight ? Sample(x, y, c) : 0);
    if (!l.PackBits || l.RunsAcrossRows)
      out.insert(out.end(), row.begin(), row.end());
    else
      PackBits(row, 128, false, out);
  }
  if (l.RunsAcrossRows) {
    all.push_back(0x80);
    PackBits(out, 125, true, all);
    out = std::move(all);
  }
  if (l.LsbFirst)
    for (uint8_t& b : out) {
      uint8_t r = 0;
      for (int i = 0; i < 8; ++i) r = uint8_t(r | ((b >> i) & 1) << (7 - i));
      b = r;
    }
  return out;
}

// A TIFF's one directory, appended to d and pointed to from the header: tag, type (3 short, 4 long),
// count, value or offset, in tag order.
void AppendIfd(std::vector<uint8_t>& d, const std::vector<std::array<uint32_t, 4>>& aTags) {
  const size_t ifd = d.size();
  Put32(d, 4, uint32_t(ifd));
  d.resize(ifd + 2 + aTags.size() * 12 + 4, 0);
  Put16(d, ifd, uint32_t(aTags.size()));
  for (size_t i = 0; i < aTags.size(); ++i) {
    const size_t at = ifd + 2 + i * 12;
    Put16(d, at, aTags[i][0]);
    Put16(d, at + 2, aTags[i][1]);
    Put32(d, at + 4, aTags[i][2]);
    Put32(d, at + 8, aTags[i][3]);  // a short value sits in the low half, little-endian
  }
}

// A little-endian RGB TIFF of kWidth x kHeight in the layout, with aOrientation in its tag.
std::vector<uint8_t> MakeTiff(const TLayout& l, uint16_t aOrientation) {
  std::vector<uint8_t> d(8, 0);
  d[0] = d[1] = 'I';
  d[2] = 42;
  std::vector<uint32_t> offsets, counts;
  const int planes = l.Separate ? 3 : 1;
  for (int p = 0; p < planes; ++p) {
    const int plane = l.Separate ? p : -1;
    auto add = [&](std::vector<uint8_t> c) {
      offsets.push_back(uint32_t(d.size()));
      counts.push_back(uint32_t(c.size()));
      d.insert(d.end(), c.begin(), c.end());
    };
    if (l.Tile) {
      for (uint32_t y = 0; y < kHeight; y += l.Tile)
        for (uint32_t x = 0; x < kWidth; x += l.Tile) add(Chunk(l, x, y, l.Tile, l.Tile, plane));
    } else {
      for (uint32_t y = 0; y < kHeight; y += l.RowsPerStrip)
        add(Chunk(l, 0, y, kWidth, std::min(l.RowsPerStrip, kHeight - y), plane));
    }
  }
  auto array = [&](const std::vector<uint32_t>& v) {
    const uint32_t at = uint32_t(d.size());
    for (uint32_t x : v) {
      d.resize(d.size() + 4);
      Put32(d, d.size() - 4, x);
    }
    return at;
  };
  std::vector<std::array<uint32_t, 4>> tags;
  const uint32_t bits = uint32_t(d.size());
  d.insert(d.end(), {8, 0, 8, 0, 8, 0});
  const uint32_t n = uint32_t(offsets.size());
  const uint32_t offsetsAt = n > 1 ? array(offsets) : offsets[0], countsAt = n > 1 ? array(counts) : counts[0];
  tags.push_back({256, 4, 1, kWidth});
  tags.push_back({257, 4, 1, kHeight});
  tags.push_back({258, 3, 3, bits});
  tags.push_back({259, 3, 1, l.PackBits ? 32773u : 1u});
  tags.push_back({262, 3, 1, 2});
  if (l.LsbFirst) tags.push_back({266, 3, 1, 2});
  if (!l.Tile) tags.push_back({273, 4, n, offsetsAt});
  tags.push_back({274, 3, 1, aOrientation});
  tags.push_back({277, 3, 1, 3});
  if (!l.Tile) tags.push_back({278, 4, 1, l.RowsPerStrip});
  if (!l.Tile) tags.push_back({279, 4, n, countsAt});
  tags.push_back({284, 3, 1, l.Separate ? 2u : 1u});
  if (l.Tile) {
    tags.push_back({322, 3, 1, l.Tile});
    tags.push_back({323, 3, 1, l.Tile});
    tags.push_back({324, 4, n, offsetsAt});
    tags.push_back({325, 4, n, countsAt});
  }
  AppendIfd(d, tags);
  return d;
}

class TiffLayout : public testing::TestWithParam<TLayout> {};

// Orientations 2 to 4 mirror the stored picture or turn it half way, 5 to 8 store it on its side
// (stored rows are upright columns).
TEST_P(TiffLayout, EveryOrientationPutsEachPixelInPlace) {
  for (uint16_t o = 1; o <= 8; ++o) {
    SCOPED_TRACE("orientation " + std::to_string(o));
    const std::vector<uint8_t> file = MakeTiff(GetParam(), o);
    TTiffImage tiff;
    ASSERT_NO_THROW(tiff.LoadFromBuffer(file.data(), file.size()));
    TBitmap b;
    tiff.ReleaseTo(&b);
    const bool onSide = o >= 5;
    const uint32_t width = onSide ? kHeight : kWidth, height = onSide ? kWidth : kHeight;
    ASSERT_EQ(b.Width(), int32_t(width));
    ASSERT_EQ(b.Height(), int32_t(height));
    ASSERT_EQ(b.PixelFormat(), pf24bit);
    // The stored column and row of upright pixel (x, y), by orientation.
    const auto stored = [o](uint32_t x, uint32_t y) -> std::array<uint32_t, 2> {
      const uint32_t w = kWidth - 1, h = kHeight - 1;
      switch (o) {
        case 2: return {w - x, y};
        case 3: return {w - x, h - y};
        case 4: return {x, h - y};
        case 5: return {y, x};
        case 6: return {y, h - x};
        case 7: return {w - y, h - x};
        case 8: return {w - y, x};
        default: return {x, y};
      }
    };
    int64_t wrong = 0;
    std::string first;
    for (uint32_t y = 0; y < height; ++y) {
      const uint8_t* row = b.ScanLine(int32_t(y));
      for (uint32_t x = 0; x < width; ++x) {
        const auto [sx, sy] = stored(x, y);
        const uint8_t* p = row + size_t(x) * 3;
        if (p[2] == Sample(sx, sy, 0) && p[1] == Sample(sx, sy, 1) && p[0] == Sample(sx, sy, 2)) continue;
        if (wrong++ == 0) first = std::to_string(x) + ", " + std::to_string(y);
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels out of place, the first at " << first;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TiffLayout,
    testing::Values(TLayout{"StripsOfSevenRows", 7, 0, false, false},
                    TLayout{"OneStripReadByRows", kHeight, 0, false, true},
                    TLayout{"PlanesApartInStrips", 16, 0, true, false},
                    TLayout{"PlanesApartInOneStripEach", kHeight, 0, true, true},
                    TLayout{"ClippedTiles", 0, 1024, false, false}, TLayout{"PlanesApartInTiles", 0, 256, true, true},
                    // Runs across rows in strips read a few rows at a time.
                    TLayout{"OneStripRunsAcrossRows", kHeight, 0, false, true, true},
                    TLayout{"PlanesApartRunsAcrossRows", kHeight, 0, true, true, true},
                    TLayout{"OneStripRunsAcrossRowsLsbFirst", kHeight, 0, false, true, true, true}),
    [](const testing::TestParamInfo<TLayout>& i) { return std::string(i.param.Name); });

// A large PackBits strip whose runs end before the picture does fails as bad data, however far it got:
// its byte count halved, or its start moved to the last bytes of the file.
TEST(TiffPackBits, StripCutShortFails) {
  const TLayout layout{"OneStripRunsAcrossRows", kHeight, 0, false, true, true};
  for (const uint16_t tag : {279, 273}) {
    SCOPED_TRACE(tag == 279 ? "byte count halved" : "start near the end of the file");
    std::vector<uint8_t> file = MakeTiff(layout, 1);
    const size_t ifd = size_t(file[4] | file[5] << 8 | file[6] << 16 | file[7] << 24);
    for (size_t at = ifd + 2; at + 12 <= file.size(); at += 12) {
      if ((file[at] | file[at + 1] << 8) != tag) continue;
      const uint32_t value = uint32_t(file[at + 8] | file[at + 9] << 8 | file[at + 10] << 16 | file[at + 11] << 24);
      Put32(file, at + 8, tag == 279 ? value / 2 : uint32_t(file.size() - 100));
    }
    TTiffImage tiff;
    try {
      tiff.LoadFromBuffer(file.data(), file.size());
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "Corrupt TIFF file: bad image data");
    }
  }
}

// YCbCr subsampled as cameras and scanners store it: per block of Across x Down pixels the lumas, then
// one Cb and one Cr. Luma is x * 5 + y * 3, chroma one pair a block; odd sides leave the last blocks
// partly outside the picture, or tiles partly empty. Strips over 4 MB are read a few block rows at a time.
struct TYccCase {
  const char* Name;
  uint32_t Width, Height, RowsPerStrip;  // RowsPerStrip 0: in tiles
  uint32_t Across = 2, Down = 2;
  bool Deflate = false;  // else uncompressed, or PackBits
  uint32_t Tile = 0;     // tiles' side
  bool PackBits = false;
};
void PrintTo(const TYccCase& c, std::ostream* os) { *os << c.Name; }

uint8_t Luma(uint32_t x, uint32_t y) { return uint8_t(x * 5 + y * 3); }
uint8_t Cb(uint32_t bx, uint32_t by) { return uint8_t(96 + (bx * 7 + by * 3) % 64); }
uint8_t Cr(uint32_t bx, uint32_t by) { return uint8_t(96 + (bx * 3 + by * 11) % 64); }

// aData as a zlib stream of stored deflate blocks: what libtiff's deflate decoder reads, made without
// a compressor.
std::vector<uint8_t> StoredDeflate(const std::vector<uint8_t>& aData) {
  std::vector<uint8_t> z{0x78, 0x01};
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(65535, aData.size() - at);
    z.push_back(at + n == aData.size() ? 1 : 0);
    z.insert(z.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
    z.insert(z.end(), aData.begin() + long(at), aData.begin() + long(at + n));
    at += n;
  } while (at < aData.size());
  uint32_t a = 1, b = 0;
  for (uint8_t v : aData) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  const uint32_t adler = b << 16 | a;
  z.insert(z.end(), {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)});
  return z;
}

std::vector<uint8_t> MakeYccTiff(const TYccCase& c) {
  std::vector<uint8_t> d(8, 0);
  d[0] = d[1] = 'I';
  d[2] = 42;
  std::vector<uint32_t> offsets, counts;
  std::vector<uint8_t> chunk;
  // The blocks of aWidth x aRows pixels from (aLeft, aTop), a strip or a tile.
  auto add = [&](uint32_t aLeft, uint32_t aTop, uint32_t aWidth, uint32_t aRows) {
    chunk.clear();
    for (uint32_t by = aTop; by < aTop + aRows; by += c.Down)
      for (uint32_t bx = aLeft; bx < aLeft + aWidth; bx += c.Across) {
        for (uint32_t y = by; y < by + c.Down; ++y)
          for (uint32_t x = bx; x < bx + c.Across; ++x)
            chunk.push_back(Luma(std::min(x, c.Width - 1), std::min(y, c.Height - 1)));
        chunk.push_back(Cb(bx / c.Across, by / c.Down));
        chunk.push_back(Cr(bx / c.Across, by / c.Down));
      }
    if (c.Deflate) chunk = StoredDeflate(chunk);
    if (c.PackBits) {
      std::vector<uint8_t> packed;
      PackBits(chunk, 125, true, packed);
      chunk = std::move(packed);
    }
    offsets.push_back(uint32_t(d.size()));
    counts.push_back(uint32_t(chunk.size()));
    d.insert(d.end(), chunk.begin(), chunk.end());
  };
  if (c.Tile)
    for (uint32_t top = 0; top < c.Height; top += c.Tile)
      for (uint32_t left = 0; left < c.Width; left += c.Tile) add(left, top, c.Tile, c.Tile);
  else
    for (uint32_t top = 0; top < c.Height; top += c.RowsPerStrip)
      add(0, top, c.Width, std::min(top + c.RowsPerStrip, c.Height) - top);
  auto array = [&](const std::vector<uint32_t>& v) {
    if (v.size() == 1) return v[0];
    const uint32_t at = uint32_t(d.size());
    for (uint32_t x : v) {
      d.resize(d.size() + 4);
      Put32(d, d.size() - 4, x);
    }
    return at;
  };
  const uint32_t bits = uint32_t(d.size());
  d.insert(d.end(), {8, 0, 8, 0, 8, 0});
  const uint32_t n = uint32_t(offsets.size()), offsetsAt = array(offsets), countsAt = array(counts);
  std::vector<std::array<uint32_t, 4>> tags{{256, 4, 1, c.Width},
                                            {257, 4, 1, c.Height},
                                            {258, 3, 3, bits},
                                            {259, 3, 1,
                                             c.Deflate    ? 8u
                                             : c.PackBits ? 32773u
                                                          : 1u},
                                            {262, 3, 1, 6}};
  if (!c.Tile) tags.push_back({273, 4, n, offsetsAt});
  tags.push_back({277, 3, 1, 3});
  if (!c.Tile) tags.insert(tags.end(), {{278, 4, 1, c.RowsPerStrip}, {279, 4, n, countsAt}});
  tags.push_back({284, 3, 1, 1});
  if (c.Tile)
    tags.insert(tags.end(), {{322, 3, 1, c.Tile}, {323, 3, 1, c.Tile}, {324, 4, n, offsetsAt}, {325, 4, n, countsAt}});
  tags.push_back({530, 3, 2, c.Across | c.Down << 16});
  AppendIfd(d, tags);
  return d;
}

class TiffYcc : public testing::TestWithParam<TYccCase> {};

TEST_P(TiffYcc, SubsampledIsReadWithItsColours) {
  const TYccCase& c = GetParam();
  const std::vector<uint8_t> file = MakeYccTiff(c);
  TTiffImage tiff;
  ASSERT_NO_THROW(tiff.LoadFromBuffer(file.data(), file.size()));
  TBitmap b;
  tiff.ReleaseTo(&b);
  ASSERT_EQ(b.Width(), int32_t(c.Width));
  ASSERT_EQ(b.Height(), int32_t(c.Height));
  // The standard conversion (full-range luma and chroma), within libtiff's integer rounding.
  int64_t wrong = 0;
  std::string first;
  for (uint32_t y = 0; y < c.Height; ++y)
    for (uint32_t x = 0; x < c.Width; ++x) {
      const uint32_t bx = x / c.Across, by = y / c.Down;
      const double l = Luma(x, y), cb = Cb(bx, by) - 128.0, cr = Cr(bx, by) - 128.0;
      const double want[3] = {l + 1.402 * cr, l - 0.344136 * cb - 0.714136 * cr, l + 1.772 * cb};
      const uint8_t* p = b.ScanLine(int32_t(y)) + size_t(x) * 3;
      const uint8_t got[3] = {p[2], p[1], p[0]};
      bool near = true;
      for (int k = 0; k < 3; ++k) near = near && std::abs(got[k] - std::clamp(want[k], 0.0, 255.0)) <= 2;
      if (near) continue;
      if (wrong++ == 0) first = std::to_string(x) + ", " + std::to_string(y);
    }
  EXPECT_EQ(wrong, 0) << "pixels off their colour, the first at " << first;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TiffYcc,
    testing::Values(TYccCase{"EvenSidesInStripsOfFourRows", 40, 24, 4}, TYccCase{"OddSidesInOneStrip", 37, 23, 23},
                    TYccCase{"OddSidesInStripsOfTwoRows", 37, 23, 2},
                    TYccCase{"FourByFourOddSidesInOneStrip", 37, 23, 23, 4, 4},
                    TYccCase{"FourByTwoDeflateInStripsOfTwoRows", 37, 23, 2, 4, 2, true},
                    // Large strips, read by block rows: odd sides, and 4 x 4 blocks whose
                    // row of blocks is no whole number of libtiff's rows.
                    TYccCase{"LargeDeflateStripOddHeight", 2000, 1501, 1501, 2, 2, true},
                    TYccCase{"LargeDeflateStripFourByFour", 2001, 2003, 2003, 4, 4, true},
                    TYccCase{"LargeUncompressedStripsFourByFour", 2001, 4001, 2000, 4, 4},
                    TYccCase{"LargePackBitsStripFourByFour", 2001, 2003, 2003, 4, 4, false, 0, true},
                    // Tiles that the picture does not fill on the right and at the bottom.
                    TYccCase{"FourByFourInTiles", 37, 23, 0, 4, 4, false, 16},
                    TYccCase{"FourByTwoInTiles", 37, 23, 0, 4, 2, false, 16},
                    TYccCase{"TwoByTwoDeflateInTiles", 37, 23, 0, 2, 2, true, 16},
                    TYccCase{"FourByFourInLargeTiles", 1001, 999, 0, 4, 4, false, 512}),
    [](const testing::TestParamInfo<TYccCase>& i) { return std::string(i.param.Name); });

// 16-bit samples in 8, each value of 0 to 65535 once per channel: the nearest level, exactly, for colour
// and alpha alike.
struct TSixteenCase {
  const char* Name;
  uint16_t Photometric;  // 0 min-is-white, 1 min-is-black, 2 RGB
  uint16_t Samples;      // alpha last when it is 2 or 4
};
void PrintTo(const TSixteenCase& c, std::ostream* os) { *os << c.Name; }

uint16_t Sample16(uint32_t i, int c) {
  return uint16_t(c == 0 ? i : c == 1 ? i * 40503u : c == 2 ? 65535 - i : i * 7919u);
}

uint8_t Scale16(uint32_t q) { return uint8_t(std::lround(q * 255.0 / 65535)); }

class TiffSixteen : public testing::TestWithParam<TSixteenCase> {};

TEST_P(TiffSixteen, SamplesRoundToTheNearestLevel) {
  const TSixteenCase& c = GetParam();
  constexpr uint32_t kSide = 256;
  std::vector<uint8_t> d(8, 0);
  d[0] = d[1] = 'I';
  d[2] = 42;
  const uint32_t dataAt = uint32_t(d.size()), bytes = kSide * kSide * c.Samples * 2;
  for (uint32_t i = 0; i < kSide * kSide; ++i)
    for (int s = 0; s < c.Samples; ++s) {
      const uint16_t v = Sample16(i, c.Samples == 2 && s == 1 ? 3 : s);
      d.insert(d.end(), {uint8_t(v), uint8_t(v >> 8)});
    }
  const uint32_t bitsAt = uint32_t(d.size());
  for (int s = 0; s < c.Samples; ++s) d.insert(d.end(), {16, 0});
  const bool alpha = c.Samples == 2 || c.Samples == 4;
  std::vector<std::array<uint32_t, 4>> tags{
      {256, 4, 1, kSide},     {257, 4, 1, kSide},         {258, 3, c.Samples, c.Samples > 2 ? bitsAt : 16u | 16u << 16},
      {259, 3, 1, 1},         {262, 3, 1, c.Photometric}, {273, 4, 1, dataAt},
      {277, 3, 1, c.Samples}, {278, 4, 1, kSide},         {279, 4, 1, bytes}};
  if (alpha) tags.push_back({338, 3, 1, 2});
  AppendIfd(d, tags);
  TTiffImage tiff;
  ASSERT_NO_THROW(tiff.LoadFromBuffer(d.data(), d.size()));
  TBitmap b;
  tiff.ReleaseTo(&b);
  ASSERT_EQ(b.PixelFormat(), alpha ? pf32bit : pf24bit);
  const size_t step = alpha ? 4 : 3;
  int64_t wrong = 0;
  std::string first;
  for (uint32_t i = 0; i < kSide * kSide; ++i) {
    const uint8_t* p = b.ScanLine(int32_t(i / kSide)) + size_t(i % kSide) * step;
    uint8_t want[4];
    if (c.Photometric == 2) {
      for (int k = 0; k < 3; ++k) want[k] = Scale16(Sample16(i, k));
    } else {
      want[0] = want[1] = want[2] = Scale16(c.Photometric == 0 ? 65535 - Sample16(i, 0) : Sample16(i, 0));
    }
    want[3] = Scale16(Sample16(i, 3));
    if (p[2] == want[0] && p[1] == want[1] && p[0] == want[2] && (!alpha || p[3] == want[3])) continue;
    if (wrong++ == 0) first = std::to_string(i);
  }
  EXPECT_EQ(wrong, 0) << "pixels off the nearest level, the first pixel " << first;
}

INSTANTIATE_TEST_SUITE_P(Kinds, TiffSixteen,
                         testing::Values(TSixteenCase{"Rgb", 2, 3}, TSixteenCase{"RgbAndAlpha", 2, 4},
                                         TSixteenCase{"Grey", 1, 1}, TSixteenCase{"MinIsWhiteGrey", 0, 1},
                                         TSixteenCase{"GreyAndAlpha", 1, 2}),
                         [](const testing::TestParamInfo<TSixteenCase>& i) { return std::string(i.param.Name); });

// Headers whose fields cannot go together are refused before anything is decoded or allocated, with the
// reason: fax data is one bilevel sample a pixel, whatever samples per pixel and bits the header
// declares (libtiff would size its rows by them, 100 MB a row for 65280 samples of 12288 pixels).
struct TFieldsCase {
  const char* Name;
  uint16_t Compression;
  uint16_t Bits, Samples;
  const char* Message;
};
void PrintTo(const TFieldsCase& c, std::ostream* os) { *os << c.Name; }

class TiffFields : public testing::TestWithParam<TFieldsCase> {};

TEST_P(TiffFields, AreRefusedFromTheHeader) {
  const TFieldsCase& c = GetParam();
  // 12288 x 30 of white fax rows that libtiff would read: 0 bytes, then EOLs; the data never matters.
  std::vector<uint8_t> d(8, 0);
  d[0] = d[1] = 'I';
  d[2] = 42;
  const uint32_t dataAt = uint32_t(d.size());
  d.insert(d.end(), 4096, 0);
  AppendIfd(d, {{256, 4, 1, 12288},
                {257, 4, 1, 30},
                {258, 3, 1, c.Bits},
                {259, 3, 1, c.Compression},
                {262, 3, 1, 0},
                {273, 4, 1, dataAt},
                {277, 3, 1, c.Samples},
                {278, 4, 1, 30},
                {279, 4, 1, 4096}});
  TTiffImage tiff;
  try {
    tiff.LoadFromBuffer(d.data(), d.size());
    ADD_FAILURE() << "loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), c.Message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, TiffFields,
    testing::Values(
        TFieldsCase{"FaxOf65280Samples", 3, 1, 65280, "Unsupported TIFF file: fax data of 65280 samples per pixel"},
        TFieldsCase{"FaxOfThreeSamples", 4, 1, 3, "Unsupported TIFF file: fax data of 3 samples per pixel"},
        TFieldsCase{"FaxOfEightBits", 2, 8, 1, "Unsupported TIFF file: fax data of 8 bits per sample"},
        TFieldsCase{"RlewOfTwoSamples", 32771, 1, 2, "Unsupported TIFF file: fax data of 2 samples per pixel"}),
    [](const testing::TestParamInfo<TFieldsCase>& i) { return std::string(i.param.Name); });

}  // namespace
