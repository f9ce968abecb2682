#pragma once
// Small pictures for the raster-processor tests: bitmaps filled from a function, pixel reads, and
// binary PPM files (the ImageMagick references under tests/fixtures/rasterfx).
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/FixtureRoot.h"
#include "platform/Bitmap.h"
#include "raster/RastManage.h"

namespace rastfxtest {

using TBgra = std::array<uint8_t, 4>;  // blue, green, red, fourth byte (0 for 24-bit pixels)

inline int BytesOf(const TBitmap& b) { return b.BitsPerPixel() / 8; }

// A 24- or 32-bit bitmap whose pixel (x, y) is aColour(x, y) (the fourth byte is used at 32 bits).
inline void Make(TBitmap& b, TPixelFormat f, int w, int h, const std::function<TBgra(int, int)>& aColour) {
  b.SetPixelFormat(f);
  b.SetSize(w, h);
  const int n = BytesOf(b);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TBgra c = aColour(x, y);
      std::memcpy(b.ScanLine(y) + x * n, c.data(), size_t(n));
    }
}

inline TBgra Px(TBitmap& b, int x, int y) {
  TBgra c{0, 0, 0, 0};
  std::memcpy(c.data(), b.ScanLine(y) + x * BytesOf(b), size_t(BytesOf(b)));
  return c;
}

inline std::vector<uint8_t> Bytes(TBitmap& b) {
  std::vector<uint8_t> v;
  for (int y = 0; y < b.Height(); ++y) v.insert(v.end(), b.ScanLine(y), b.ScanLine(y) + b.RowBytes());
  return v;
}

// A binary PPM (P6, maxval 255) into a 24-bit bitmap; false when the file is not one.
inline bool LoadPpm(const std::string& aFile, TBitmap& b) {
  std::ifstream in(aFile, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  if (!(in >> magic >> w >> h >> maxval) || magic != "P6" || maxval != 255 || w < 1 || h < 1) return false;
  in.get();
  std::vector<char> rgb(size_t(w) * h * 3);
  if (!in.read(rgb.data(), std::streamsize(rgb.size()))) return false;
  Make(b, pf24bit, w, h, [&](int x, int y) {
    const char* p = &rgb[(size_t(y) * w + x) * 3];
    return TBgra{uint8_t(p[2]), uint8_t(p[1]), uint8_t(p[0]), 0};
  });
  return true;
}

// The fourth byte RandomDots gives pixel (x, y); a coordinate code makes moved or rewritten fourth bytes show.
using TFourthByte = std::function<uint8_t(int x, int y)>;

// An 8-, 24- or 32-bit bitmap of random colours drawn from seed (blue, green, red in that order; one draw for all
// three when aGrey), with the fourth byte from aFourth, or a fourth draw when aFourth is empty. 8-bit pictures get
// the grey palette.
inline void RandomDots(TBitmap& b, TPixelFormat f, int w, int h, unsigned seed, const TFourthByte& aFourth = {},
                       bool aGrey = false) {
  std::mt19937 rng(seed);
  Make(b, f, w, h, [&](int x, int y) {
    TBgra c;
    c[0] = uint8_t(rng());
    c[1] = aGrey ? c[0] : uint8_t(rng());
    c[2] = aGrey ? c[0] : uint8_t(rng());
    c[3] = aFourth ? aFourth(x, y) : uint8_t(rng());
    return c;
  });
  if (f == pf8bit) RastManager->AssignGrayLevePalette(&b);
}

inline std::string Fixture(const std::string& aName) { return FixtureRoot() + "/rasterfx/" + aName; }

}  // namespace rastfxtest
