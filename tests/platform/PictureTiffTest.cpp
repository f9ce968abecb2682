// The TIFF reader over the layouts a file can have (strips of a few rows, one strip larger than the
// reader decodes at once, planes stored apart, tiles clipped at the picture's edges) and every
// orientation: each pixel lands where the upright picture has it. Pictures are built here, each
// pixel a colour of its own.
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

// The samples of one strip or tile of one plane (all three planes when aPlane is -1), row by row;
// PackBits as literal runs that end with each row, as the format wants.
std::vector<uint8_t> Chunk(const TLayout& l, uint32_t aX, uint32_t aY, uint32_t aWidth, uint32_t aRows, int aPlane) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> row;
  for (uint32_t y = aY; y < aY + aRows; ++y) {
    row.clear();
    for (uint32_t x = aX; x < aX + aWidth; ++x)
      for (int c = 0; c < 3; ++c)
        if (aPlane < 0 || aPlane == c) row.push_back(x < kWidth && y < kHeight ? Sample(x, y, c) : 0);
    if (!l.PackBits) {
      out.insert(out.end(), row.begin(), row.end());
      continue;
    }
    for (size_t i = 0; i < row.size(); i += 128) {
      const size_t n = std::min<size_t>(128, row.size() - i);
      out.push_back(uint8_t(n - 1));
      out.insert(out.end(), row.begin() + long(i), row.begin() + long(i + n));
    }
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

INSTANTIATE_TEST_SUITE_P(Layouts, TiffLayout,
                         testing::Values(TLayout{"StripsOfSevenRows", 7, 0, false, false},
                                         TLayout{"OneStripReadByRows", kHeight, 0, false, true},
                                         TLayout{"PlanesApartInStrips", 16, 0, true, false},
                                         TLayout{"PlanesApartInOneStripEach", kHeight, 0, true, true},
                                         TLayout{"ClippedTiles", 0, 1024, false, false},
                                         TLayout{"PlanesApartInTiles", 0, 256, true, true}),
                         [](const testing::TestParamInfo<TLayout>& i) { return std::string(i.param.Name); });

// YCbCr subsampled as cameras and scanners store it: per block of Across x Down pixels the lumas, then
// one Cb and one Cr. Luma is x * 5 + y * 3, chroma one pair a block; odd sides leave the last blocks
// partly outside the picture. Strips over 4 MB are read a few block rows at a time.
struct TYccCase {
  const char* Name;
  uint32_t Width, Height, RowsPerStrip;
  uint32_t Across = 2, Down = 2;
  bool Deflate = false;  // else uncompressed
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
  std::vector<uint8_t> strip;
  for (uint32_t top = 0; top < c.Height; top += c.RowsPerStrip) {
    strip.clear();
    const uint32_t bottom = std::min(top + c.RowsPerStrip, c.Height);
    for (uint32_t by = top; by < bottom; by += c.Down)
      for (uint32_t bx = 0; bx < c.Width; bx += c.Across) {
        for (uint32_t y = by; y < by + c.Down; ++y)
          for (uint32_t x = bx; x < bx + c.Across; ++x)
            strip.push_back(Luma(std::min(x, c.Width - 1), std::min(y, c.Height - 1)));
        strip.push_back(Cb(bx / c.Across, by / c.Down));
        strip.push_back(Cr(bx / c.Across, by / c.Down));
      }
    if (c.Deflate) strip = StoredDeflate(strip);
    offsets.push_back(uint32_t(d.size()));
    counts.push_back(uint32_t(strip.size()));
    d.insert(d.end(), strip.begin(), strip.end());
  }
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
  AppendIfd(d, {{256, 4, 1, c.Width},
                {257, 4, 1, c.Height},
                {258, 3, 3, bits},
                {259, 3, 1, c.Deflate ? 8u : 1u},
                {262, 3, 1, 6},
                {273, 4, n, offsetsAt},
                {277, 3, 1, 3},
                {278, 4, 1, c.RowsPerStrip},
                {279, 4, n, countsAt},
                {284, 3, 1, 1},
                {530, 3, 2, c.Across | c.Down << 16}});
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

INSTANTIATE_TEST_SUITE_P(Sizes, TiffYcc,
                         testing::Values(TYccCase{"EvenSidesInStripsOfFourRows", 40, 24, 4},
                                         TYccCase{"OddSidesInOneStrip", 37, 23, 23},
                                         TYccCase{"OddSidesInStripsOfTwoRows", 37, 23, 2},
                                         TYccCase{"FourByFourOddSidesInOneStrip", 37, 23, 23, 4, 4},
                                         TYccCase{"FourByTwoDeflateInStripsOfTwoRows", 37, 23, 2, 4, 2, true},
                                         // Large strips, read by block rows: odd sides, and 4 x 4 blocks whose
                                         // row of blocks is no whole number of libtiff's rows.
                                         TYccCase{"LargeDeflateStripOddHeight", 2000, 1501, 1501, 2, 2, true},
                                         TYccCase{"LargeDeflateStripFourByFour", 2001, 2003, 2003, 4, 4, true},
                                         TYccCase{"LargeUncompressedStripsFourByFour", 2001, 4001, 2000, 4, 4}),
                         [](const testing::TestParamInfo<TYccCase>& i) { return std::string(i.param.Name); });

}  // namespace
