#pragma once
// The relief import's results pinned for one small picture: each row is a set of choices (the crop,
// frame and processing of the image-process dialog, OK or Cancel, and the sizes asked after it) with
// the relief it gives, as vertex and face counts and a checksum of the vertex positions' bits. The
// window's import and the library's import function are both held to these rows. An 8-bit row gives
// the relief of the same grey picture in 24 bits (tests/model/ReliefPaletteImportTest.cpp).
#include <cstdint>
#include <cstring>

#include "model/OpglModelManage.h"
#include "model/OpglModelReliefImport.h"
#include "platform/Bitmap.h"
#include "raster/RastTypeDefine.h"

struct TReliefImportCase {
  const char* Name;
  bool EightBit;  // the picture as an 8-bit grey-palette picture
  TRect Crop;     // inclusive; Right below Left leaves the whole picture
  bool Frame;
  bool Invert;
  uint8_t Blur;
  TColorMode Mode;
  int32_t Value;  // the threshold (-1: the picture's automatic one) or the colour count
  bool Ok;        // OK in the dialog, or Cancel
  float WidthCm, HeightCm, BaseCm;
  int32_t Smoothness;
  bool Face;
  // The relief:
  uint32_t Vertices, Faces;
  uint64_t Checksum;
};

inline void PrintTo(const TReliefImportCase& c, std::ostream* os) { *os << c.Name; }

// 160 x 120: a bright oval with a dark hole in it on a shaded ground with a near-black band at the
// bottom (the face lift drops it), so that the threshold, the blur, the crop and the frame all show
// in the heights. The 8-bit form keeps a grey entry per level, with pixels at every level.
inline void MakeReliefImportPicture(TBitmap& aBmp, bool aEightBit) {
  aBmp.SetPixelFormat(aEightBit ? pf8bit : pf24bit);
  aBmp.SetSize(160, 120);
  if (aEightBit) {
    RGBQUAD table[256];
    for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    aBmp.SetColorTable(0, 256, table);
  }
  for (int32_t y = 0; y < 120; ++y) {
    uint8_t* p = aBmp.ScanLine(y);
    for (int32_t x = 0; x < 160; ++x) {
      const double dx = (x - 80) / 55.0, dy = (y - 55) / 40.0, r = dx * dx + dy * dy;
      int v = r < 1 ? 240 - x / 3 : 50 + (x + 2 * y) / 3;
      if (r < 0.08) v = 30;
      if (y >= 110) v = 2;
      if (aEightBit) {
        p[x] = static_cast<uint8_t>((v + x % 7) & 0xFF);
      } else {
        p[3 * x] = static_cast<uint8_t>(v / 2);
        p[3 * x + 1] = static_cast<uint8_t>(v);
        p[3 * x + 2] = static_cast<uint8_t>(v < 235 ? v + 20 : 255);
      }
    }
  }
}

// FNV-1a over the bits of every vertex's X, Y and Z, in order.
inline uint64_t PositionChecksum(const T3DModel& aModel) {
  uint64_t h = 14695981039346656037ull;
  for (uint32_t i = 0; i < aModel.VerticeNum; ++i) {
    const float xyz[3] = {aModel.Vertices[i].X, aModel.Vertices[i].Y, aModel.Vertices[i].Z};
    uint8_t bytes[sizeof xyz];
    std::memcpy(bytes, xyz, sizeof xyz);
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  }
  return h;
}

// The import's settings for row aCase on aPicture, as the window turns the dialog's choices and the
// centimetres typed into them.
inline TReliefImportSettings ReliefImportSettingsOf(const TReliefImportCase& aCase, const TBitmap* aPicture) {
  TReliefImportSettings s = ReliefImportDefaults(aPicture);
  s.Crop = aCase.Crop;
  s.Frame = aCase.Frame;
  s.Processing.Invert = aCase.Invert;
  s.Processing.BlurPixel = aCase.Blur;
  s.Processing.ColorMode = aCase.Mode;
  if (aCase.Mode == cmMono && aCase.Value >= 0) s.Processing.DichotomyValue = static_cast<uint8_t>(aCase.Value);
  if (aCase.Mode != cmMono) s.Processing.ColorNum = static_cast<uint8_t>(aCase.Value);
  s.Process = s.CropTexture = aCase.Ok;
  s.WidthMm = aCase.WidthCm * 10;
  s.HeightMm = aCase.HeightCm * 10;
  s.BaseMm = aCase.BaseCm * 10;
  s.Smoothness = aCase.Smoothness;
  s.Face = aCase.Face;
  return s;
}

constexpr TRect kWholePicture{0, 0, -1, -1};

// clang-format off
inline const TReliefImportCase kReliefImportCases[] = {
  // name, 8-bit, crop, frame, invert, blur, mode, value, OK; width, height and base in cm, smoothness, face;
  // the relief's vertices, faces and checksum
  {"Defaults",               false, kWholePicture,      true,  false, 0,  cmMono,  -1,  true,  10,    1.35f, 0.2f, 5, false, 16892, 33780, 11884404518354654707ull},
  {"CropBlurGray",           false, {20, 10, 139, 99},  true,  false, 2,  cmGray,  8,   true,  10,    1.35f, 0.2f, 5, false, 8572,  17140, 9601805625346074562ull},
  {"NoFrameInvertedColour",  false, kWholePicture,      false, true,  1,  cmColor, 6,   true,  8,     2,     0.5f, 0, true,  16892, 33780, 8963302313841952602ull},
  {"HeavyBlurCropped",       false, {10, 5, 149, 114},  false, false, 60, cmGray,  4,   true,  12.5f, 1,     0.3f, 2, false, 16892, 33780, 8993025133933420481ull},
  {"CancelAfterCropAndBlur", false, {30, 20, 129, 109}, true,  true,  3,  cmMono,  100, false, 10,    1.35f, 0.2f, 5, false, 8572,  17140, 3638142806161226439ull},
  {"EightBitMono",           true,  kWholePicture,      true,  false, 0,  cmMono,  120, true,  10,    1.35f, 0.2f, 3, true,  16892, 33780, 7776663852647946719ull},
  {"EightBitGrayCropped",    true,  {0, 0, 99, 79},     true,  false, 0,  cmGray,  5,   true,  10,    1.35f, 0.2f, 5, false, 8572,  17140, 6099000775748093517ull},
};
// clang-format on
