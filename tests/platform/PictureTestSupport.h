#pragma once
// Shared by the picture tests: fixture files, ImageMagick's reference decoding (PAM), a bitmap's
// pixels as RGBA, and loads that must fail.
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/FixtureRoot.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/Picture.h"

namespace picturetest {

inline std::string FixturePath(const std::string& aName) { return FixtureRoot() + "/pictures/" + aName; }

inline std::vector<uint8_t> ReadBytes(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Pixels as red, green, blue, alpha, top row first.
struct TRgbaImage {
  int32_t Width = 0, Height = 0;
  bool HasAlpha = false;
  std::vector<uint8_t> Pixels;
  const uint8_t* At(int32_t x, int32_t y) const { return Pixels.data() + (size_t(y) * Width + x) * 4; }
};

// A PAM file of 8-bit samples (depth 1 to 4) as ImageMagick writes it.
inline TRgbaImage ReadPam(const std::string& aPath) {
  const std::vector<uint8_t> data = ReadBytes(aPath);
  const std::string text(data.begin(), data.end());
  const size_t end = text.find("ENDHDR\n");
  TRgbaImage img;
  if (end == std::string::npos) return img;
  std::istringstream header(text.substr(0, end));
  std::string line;
  int depth = 0;
  while (std::getline(header, line)) {
    std::istringstream l(line);
    std::string key;
    l >> key;
    if (key == "WIDTH") l >> img.Width;
    if (key == "HEIGHT") l >> img.Height;
    if (key == "DEPTH") l >> depth;
  }
  const uint8_t* p = data.data() + end + 7;
  if (data.size() < end + 7 + size_t(img.Width) * img.Height * depth) return TRgbaImage{};
  img.HasAlpha = depth == 2 || depth == 4;
  img.Pixels.resize(size_t(img.Width) * img.Height * 4);
  for (size_t i = 0; i < size_t(img.Width) * img.Height; ++i, p += depth) {
    uint8_t* d = &img.Pixels[i * 4];
    const bool grey = depth <= 2;
    d[0] = p[0];
    d[1] = grey ? p[0] : p[1];
    d[2] = grey ? p[0] : p[2];
    d[3] = img.HasAlpha ? p[depth - 1] : 255;
  }
  return img;
}

// The bitmap's pixels; alpha is the fourth byte of pf32bit bitmaps, else 255.
inline TRgbaImage FromBitmap(const TBitmap& aBmp) {
  TRgbaImage img;
  img.Width = aBmp.Width();
  img.Height = aBmp.Height();
  img.HasAlpha = aBmp.PixelFormat() == pf32bit;
  img.Pixels.resize(size_t(img.Width) * img.Height * 4);
  std::vector<RGBQUAD> table(size_t(aBmp.ColorTableCount()));
  if (!table.empty()) aBmp.GetColorTable(0, uint32_t(table.size()), table.data());
  std::vector<RGBQUAD> row(size_t(img.Width));
  for (int32_t y = 0; y < img.Height; ++y) {
    rvpixel::DecodeRow(aBmp.PixelFormat(), aBmp.ScanLine(y), img.Width, table.data(), int32_t(table.size()),
                       row.data());
    for (int32_t x = 0; x < img.Width; ++x) {
      uint8_t* d = &img.Pixels[(size_t(y) * img.Width + x) * 4];
      d[0] = row[x].rgbRed;
      d[1] = row[x].rgbGreen;
      d[2] = row[x].rgbBlue;
      d[3] = img.HasAlpha ? row[x].rgbReserved : 255;
    }
  }
  return img;
}

// Loads aData into a graphic that holds a 3 x 2 picture: the message of the EInvalidGraphic it raised
// when it failed cleanly and kept that picture, else what went wrong, after a "!".
inline std::string FailureOf(TGraphic& g, const std::vector<uint8_t>& aData) {
  TBitmap keep;
  keep.SetPixelFormat(pf24bit);
  keep.SetSize(3, 2);
  g.Assign(&keep);
  try {
    g.LoadFromBuffer(aData.data(), aData.size());
  } catch (const EInvalidGraphic& e) {
    if (g.Width() == 3 && g.Height() == 2) return e.what();
    return "!the old picture was lost";
  } catch (const std::exception& e) {
    return std::string("!wrong exception: ") + e.what();
  }
  return "!loaded " + std::to_string(g.Width()) + " x " + std::to_string(g.Height());
}

// Little- and big-endian stores into a file's bytes, for lying headers.
inline void Put16(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  d[at] = uint8_t(v);
  d[at + 1] = uint8_t(v >> 8);
}
inline void Put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  Put16(d, at, v);
  Put16(d, at + 2, v >> 16);
}
inline void PutBe16(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  d[at] = uint8_t(v >> 8);
  d[at + 1] = uint8_t(v);
}
inline void PutBe32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  PutBe16(d, at, v >> 16);
  PutBe16(d, at + 2, v);
}

// The largest difference of any colour sample, and the PSNR of the colour samples in dB.
inline int MaxColorDiff(const TRgbaImage& a, const TRgbaImage& b) {
  int worst = 0;
  for (size_t i = 0; i < a.Pixels.size(); ++i)
    if (i % 4 != 3) worst = std::max(worst, std::abs(int(a.Pixels[i]) - int(b.Pixels[i])));
  return worst;
}

inline double Psnr(const TRgbaImage& a, const TRgbaImage& b) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i < a.Pixels.size(); ++i) {
    if (i % 4 == 3) continue;
    const double d = double(a.Pixels[i]) - double(b.Pixels[i]);
    sum += d * d;
    ++n;
  }
  if (sum == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

}  // namespace picturetest
