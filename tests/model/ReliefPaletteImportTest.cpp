// Palette pictures through the relief import, read from files as the window reads them: palette PNGs
// of 2 to 256 entries at 1, 2, 4 and 8 bits, palette BMPs and GIFs, grey PNGs of 8 and 16 bits and
// 24- and 32-bit PNGs, each in every processing mode. Every import makes a relief, and each picture's
// relief is the relief of its twin, the same colours as a 24-bit PNG. The pictures are written here:
// the PNGs with libpng, the BMPs and GIFs byte by byte.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/ReliefImportCases.h"
#include "common/TestEnv.h"
#include "model/OpglModelReliefImport.h"
#include "platform/Bitmap.h"
#include "raster/RastManage.h"
#include "rasterio/RastFileManage.h"
#include "scene/OpglMaterialManage.h"

namespace {

constexpr int32_t kW = 160, kH = 120;

struct TRgb {
  uint8_t R, G, B;
};

// A picture as indices into a colour table.
struct TIndexed {
  std::vector<TRgb> Table;
  std::vector<uint8_t> Index;  // kW * kH, row by row from the top
};

// 0..1 over the picture: a bright oval with a dark hole on a shaded ground, a near-black band at the
// bottom and a fine ripple, so that every level of a long table has pixels.
double Field(int32_t x, int32_t y) {
  const double dx = (x - 80) / 55.0, dy = (y - 55) / 40.0, r = dx * dx + dy * dy;
  double v = r < 1 ? 0.95 - x / 600.0 : 0.2 + (x + 2 * y) / 900.0;
  if (r < 0.08) v = 0.12;
  if (y >= 110) v = 0.01;
  v += 0.04 * std::sin(x * 0.7) * std::cos(y * 0.9);
  return std::clamp(v, 0.0, 1.0);
}

// A colour table of aEntries entries that is no grey ramp: entry 0 is not black, the entries are
// not in order of brightness, none is grey and every second one has little blue (an entry's blue
// is not its grey); a warm table has no blue at all. Level l (darkest first) lies at entry
// (5 l + 3) mod aEntries.
TIndexed PalettePicture(int aEntries, bool aWarm) {
  TIndexed p;
  p.Table.resize(size_t(aEntries));
  auto entryOf = [&](int aLevel) { return (5 * aLevel + 3) % aEntries; };
  for (int l = 0; l < aEntries; ++l) {
    const int b = 25 + 215 * l / (aEntries - 1);
    int blue = l % 2 ? std::max(0, b - 60) : b / 3;
    if (aWarm) blue = 0;
    p.Table[size_t(entryOf(l))] = TRgb{uint8_t(std::min(255, b + 20)), uint8_t(b), uint8_t(blue)};
  }
  p.Index.resize(size_t(kW) * kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const int level = std::min(aEntries - 1, int(Field(x, y) * aEntries));
      p.Index[size_t(y) * kW + x] = uint8_t(entryOf(level));
    }
  return p;
}

// A grey picture: the table is the grey ramp.
TIndexed GreyPicture() {
  TIndexed p;
  for (int i = 0; i < 256; ++i) p.Table.push_back(TRgb{uint8_t(i), uint8_t(i), uint8_t(i)});
  p.Index.resize(size_t(kW) * kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) p.Index[size_t(y) * kW + x] = uint8_t(std::lround(Field(x, y) * 255));
  return p;
}

void WriteAll(const std::string& aFile, const std::vector<uint8_t>& aData) {
  FILE* f = std::fopen(aFile.c_str(), "wb");
  ASSERT_NE(f, nullptr) << aFile;
  ASSERT_EQ(std::fwrite(aData.data(), 1, aData.size(), f), aData.size());
  std::fclose(f);
}

// ---- PNG through libpng ----

enum class TPngKind { Palette, Grey8, Grey16, Rgb, Rgba };

bool WritePngRows(png_structp png, png_infop info, FILE* f, const TIndexed& p, TPngKind aKind, int aBits) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  const int type = aKind == TPngKind::Palette                              ? PNG_COLOR_TYPE_PALETTE
                   : aKind == TPngKind::Grey8 || aKind == TPngKind::Grey16 ? PNG_COLOR_TYPE_GRAY
                   : aKind == TPngKind::Rgb                                ? PNG_COLOR_TYPE_RGB
                                                                           : PNG_COLOR_TYPE_RGB_ALPHA;
  const int depth = aKind == TPngKind::Palette ? aBits : aKind == TPngKind::Grey16 ? 16 : 8;
  png_set_IHDR(png, info, kW, kH, depth, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> plte;
  if (aKind == TPngKind::Palette) {
    for (const TRgb& c : p.Table) plte.push_back(png_color{c.R, c.G, c.B});
    png_set_PLTE(png, info, plte.data(), int(plte.size()));
  }
  png_write_info(png, info);
  if (aKind == TPngKind::Palette && aBits < 8) png_set_packing(png);  // rows of one index a byte
  std::vector<uint8_t> row(size_t(kW) * 8);
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      const uint8_t i = p.Index[size_t(y) * kW + x];
      const TRgb c = p.Table[i];
      switch (aKind) {
        case TPngKind::Palette:
        case TPngKind::Grey8: row[size_t(x)] = i; break;
        case TPngKind::Grey16: row[2 * size_t(x)] = row[2 * size_t(x) + 1] = i; break;  // i * 257
        case TPngKind::Rgb: std::memcpy(&row[3 * size_t(x)], &c, 3); break;
        case TPngKind::Rgba:
          std::memcpy(&row[4 * size_t(x)], &c, 3);
          row[4 * size_t(x) + 3] = 255;
          break;
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  return true;
}

void WritePng(const std::string& aFile, const TIndexed& p, TPngKind aKind, int aBits = 8) {
  FILE* f = std::fopen(aFile.c_str(), "wb");
  ASSERT_NE(f, nullptr) << aFile;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const bool ok = WritePngRows(png, info, f, p, aKind, aBits);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  ASSERT_TRUE(ok) << aFile;
}

// ---- BMP, byte by byte: BI_RGB at 1, 4 or 8 bits, bottom-up, with as many table entries as used ----

void Put16(std::vector<uint8_t>& d, uint32_t v) { d.push_back(uint8_t(v)), d.push_back(uint8_t(v >> 8)); }
void Put32(std::vector<uint8_t>& d, uint32_t v) { Put16(d, v & 0xFFFF), Put16(d, v >> 16); }

void WriteBmp(const std::string& aFile, const TIndexed& p, int aBits) {
  const uint32_t rowBytes = (uint32_t(kW) * aBits + 31) / 32 * 4;
  const uint32_t entries = uint32_t(p.Table.size());
  const uint32_t offset = 14 + 40 + 4 * entries;
  std::vector<uint8_t> d;
  d.push_back('B'), d.push_back('M');
  Put32(d, offset + rowBytes * kH), Put32(d, 0), Put32(d, offset);
  Put32(d, 40), Put32(d, kW), Put32(d, kH), Put16(d, 1), Put16(d, uint32_t(aBits)), Put32(d, 0);
  Put32(d, rowBytes * kH), Put32(d, 2835), Put32(d, 2835), Put32(d, entries), Put32(d, 0);
  for (const TRgb& c : p.Table) d.push_back(c.B), d.push_back(c.G), d.push_back(c.R), d.push_back(0);
  for (int32_t y = kH - 1; y >= 0; --y) {
    std::vector<uint8_t> row(rowBytes, 0);
    for (int32_t x = 0; x < kW; ++x) {
      const uint32_t bit = uint32_t(x) * aBits;
      row[bit / 8] |= uint8_t(p.Index[size_t(y) * kW + x] << (8 - aBits - bit % 8));
    }
    d.insert(d.end(), row.begin(), row.end());
  }
  WriteAll(aFile, d);
}

// ---- GIF, byte by byte: LZW at a fixed code width, a clear code before the table would widen ----

void WriteGif(const std::string& aFile, const TIndexed& p) {
  int bits = 1;
  while ((1u << bits) < p.Table.size()) ++bits;
  std::vector<uint8_t> d = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(d, kW), Put16(d, kH);
  d.push_back(uint8_t(0x80 | (bits - 1) << 4 | (bits - 1))), d.push_back(0), d.push_back(0);
  for (uint32_t i = 0; i < (1u << bits); ++i) {
    const TRgb c = i < p.Table.size() ? p.Table[i] : TRgb{0, 0, 0};
    d.push_back(c.R), d.push_back(c.G), d.push_back(c.B);
  }
  d.push_back(0x2C), Put16(d, 0), Put16(d, 0), Put16(d, kW), Put16(d, kH), d.push_back(0);
  const int minCode = std::max(2, bits), width = minCode + 1;
  const uint32_t clear = 1u << minCode;
  d.push_back(uint8_t(minCode));
  std::vector<uint8_t> stream;
  uint32_t acc = 0;
  int have = 0;
  auto emit = [&](uint32_t aCode) {
    acc |= aCode << have;
    for (have += width; have >= 8; have -= 8, acc >>= 8) stream.push_back(uint8_t(acc));
  };
  // Each code after the first adds a table entry; the width stays while the table has fewer than
  // 2^width - 1 entries (the decoder widens on reaching 2^width).
  const uint32_t run = (1u << width) - clear - 2 - 1;
  uint32_t sinceClear = run;
  for (uint8_t i : p.Index) {
    if (sinceClear == run) emit(clear), sinceClear = 0;
    emit(i), ++sinceClear;
  }
  emit(clear + 1);
  if (have > 0) stream.push_back(uint8_t(acc));
  for (size_t at = 0; at < stream.size(); at += 255) {
    const size_t n = std::min<size_t>(255, stream.size() - at);
    d.push_back(uint8_t(n));
    d.insert(d.end(), stream.begin() + long(at), stream.begin() + long(at + n));
  }
  d.push_back(0), d.push_back(0x3B);
  WriteAll(aFile, d);
}

// ---- The picture kinds ----

enum class TFile { Png, Bmp, Gif };

struct TKind {
  const char* Name;
  TFile File;
  TPngKind Png;  // for PNGs
  int Entries;   // the palette's entries; 0 for a grey picture
  int Bits;      // bits an index takes in the file
  const char* Ext;
  bool Warm = false;  // a table without blue
};

void PrintTo(const TKind& k, std::ostream* os) { *os << k.Name; }

// clang-format off
const TKind kKinds[] = {
  {"Png2At1Bit",    TFile::Png, TPngKind::Palette, 2,   1, "png"},
  {"Png2At2Bits",   TFile::Png, TPngKind::Palette, 2,   2, "png"},
  {"Png2At4Bits",   TFile::Png, TPngKind::Palette, 2,   4, "png"},
  {"Png2At8Bits",   TFile::Png, TPngKind::Palette, 2,   8, "png"},
  {"Png4At2Bits",   TFile::Png, TPngKind::Palette, 4,   2, "png"},
  {"Png16At4Bits",  TFile::Png, TPngKind::Palette, 16,  4, "png"},
  {"Png16At8Bits",  TFile::Png, TPngKind::Palette, 16,  8, "png"},
  {"Png64At8Bits",  TFile::Png, TPngKind::Palette, 64,  8, "png"},
  {"Png256At8Bits", TFile::Png, TPngKind::Palette, 256, 8, "png"},
  {"Png16WarmAt4Bits",  TFile::Png, TPngKind::Palette, 16,  4, "png", true},
  {"Png256WarmAt8Bits", TFile::Png, TPngKind::Palette, 256, 8, "png", true},
  {"Bmp2At1Bit",    TFile::Bmp, TPngKind::Palette, 2,   1, "bmp"},
  {"Bmp16At4Bits",  TFile::Bmp, TPngKind::Palette, 16,  4, "bmp"},
  {"Bmp64At8Bits",  TFile::Bmp, TPngKind::Palette, 64,  8, "bmp"},
  {"Bmp256At8Bits", TFile::Bmp, TPngKind::Palette, 256, 8, "bmp"},
  {"Bmp64WarmAt8Bits", TFile::Bmp, TPngKind::Palette, 64, 8, "bmp", true},
  {"Gif2",          TFile::Gif, TPngKind::Palette, 2,   1, "gif"},
  {"Gif64",         TFile::Gif, TPngKind::Palette, 64,  6, "gif"},
  {"Gif256",        TFile::Gif, TPngKind::Palette, 256, 8, "gif"},
  {"Gif256Warm",    TFile::Gif, TPngKind::Palette, 256, 8, "gif", true},
  {"GreyPng8Bits",  TFile::Png, TPngKind::Grey8,   0,   8, "png"},
  {"GreyPng16Bits", TFile::Png, TPngKind::Grey16,  0,   16, "png"},
  {"Png24Bits",     TFile::Png, TPngKind::Rgb,     64,  24, "png"},
  {"Png32Bits",     TFile::Png, TPngKind::Rgba,    64,  32, "png"},
};
// clang-format on

TIndexed PictureOf(const TKind& k) { return k.Entries == 0 ? GreyPicture() : PalettePicture(k.Entries, k.Warm); }

// The picture of aKind written as its kind, and its twin written as a 24-bit PNG; returns the files.
std::pair<std::string, std::string> WriteKind(const TKind& k) {
  static const std::string dir = MakeTempDir("palette");
  const std::string file = dir + "/" + k.Name + "." + k.Ext;
  const std::string twin = dir + "/" + k.Name + "-twin.png";
  const TIndexed p = PictureOf(k);
  if (!std::filesystem::exists(file)) {
    switch (k.File) {
      case TFile::Png: WritePng(file, p, k.Png, k.Bits); break;
      case TFile::Bmp: WriteBmp(file, p, k.Bits); break;
      case TFile::Gif: WriteGif(file, p); break;
    }
    WritePng(twin, p, TPngKind::Rgb);
  }
  return {file, twin};
}

// ---- The processing modes ----

struct TMode {
  const char* Name;
  TColorMode Mode;
  uint8_t ColorNum;
  bool Invert;
  uint8_t Blur;
  bool Frame;
  bool Ok;  // processed (the dialog's OK) or not (Cancel)
};

// clang-format off
const TMode kModes[] = {
  {"Mono",             cmMono,  16, false, 0, true,  true},
  {"MonoInvertBlur2",  cmMono,  16, true,  2, true,  true},
  {"MonoNoFrame",      cmMono,  16, false, 0, false, true},
  {"Gray16",           cmGray,  16, false, 0, true,  true},
  {"Gray5Blur1",       cmGray,  5,  false, 1, true,  true},
  {"Gray3NoFrame",     cmGray,  3,  false, 0, false, true},
  {"Color2",           cmColor, 2,  false, 0, true,  true},
  {"Color6",           cmColor, 6,  false, 0, true,  true},
  {"Color16Invert",    cmColor, 16, true,  0, true,  true},
  {"Unprocessed",        cmMono,  16, false, 0, true,  false},
  {"UnprocessedNoFrame", cmMono,  16, false, 0, false, false},
};
// clang-format on

struct TRelief {
  bool Made = false;
  uint8_t Threshold = 0;
  uint32_t Vertices = 0, Faces = 0;
  uint64_t Checksum = 0;
};

std::ostream& operator<<(std::ostream& os, const TRelief& r) {
  return os << (r.Made ? "" : "no relief, ") << "threshold " << int(r.Threshold) << ", " << r.Vertices << " vertices, "
            << r.Faces << " faces, checksum " << r.Checksum;
}

bool operator==(const TRelief& a, const TRelief& b) {
  return a.Made == b.Made && a.Threshold == b.Threshold && a.Vertices == b.Vertices && a.Faces == b.Faces &&
         a.Checksum == b.Checksum;
}

// The import of aFile as the window makes it: read, the starting choices, the mode's changes to them.
TRelief Import(const std::string& aFile, const TMode& aMode, TPixelFormat* aLoadedAs = nullptr) {
  TRelief r;
  auto picture = std::make_unique<TBitmap>();
  if (!RastFileManager->LoadRasterFile(aFile, picture.get(), true) || picture->Empty()) return r;
  if (aLoadedAs) *aLoadedAs = picture->PixelFormat();
  TReliefImportSettings s = ReliefImportDefaults(picture.get());
  r.Threshold = s.Processing.DichotomyValue;
  s.Frame = aMode.Frame;
  s.Process = s.CropTexture = aMode.Ok;
  s.Processing.ColorMode = aMode.Mode;
  s.Processing.ColorNum = aMode.ColorNum;
  s.Processing.Invert = aMode.Invert;
  s.Processing.BlurPixel = aMode.Blur;
  T3dModels models;
  TGLMaterials materials;
  r.Made = PictureToRelief(*picture, s, models, materials) && models.size() == 1;
  if (r.Made) {
    r.Vertices = models[0].VerticeNum;
    r.Faces = models[0].FaceNum;
    r.Checksum = PositionChecksum(models[0]);
  }
  OpglModelManager->ReleaseModels(models);
  OpglMaterialManager->ReleaseMaterials(materials, true);
  return r;
}

class ReliefPaletteImport : public testing::TestWithParam<std::tuple<TKind, TMode>> {};

TEST_P(ReliefPaletteImport, MakesTheReliefOfItsTwentyFourBitTwin) {
  const auto& [kind, mode] = GetParam();
  const auto [file, twin] = WriteKind(kind);
  TPixelFormat loadedAs = pfCustom;
  const TRelief got = Import(file, mode, &loadedAs);
  // The readers hand over palette pictures as 8-bit (BMPs of 1 bit as 1-bit) and grey ones as 8-bit.
  if (kind.Png == TPngKind::Palette || kind.Entries == 0) {
    EXPECT_TRUE(loadedAs == pf8bit || loadedAs == pf1bit) << "loaded as format " << int(loadedAs);
  }
  ASSERT_TRUE(got.Made) << got;
  EXPECT_GT(got.Vertices, 0u);
  TPixelFormat twinAs = pfCustom;
  const TRelief want = Import(twin, mode, &twinAs);
  ASSERT_EQ(twinAs, pf24bit);
  EXPECT_EQ(got, want) << "the picture gives " << got << "\nits 24-bit twin gives " << want;
}

INSTANTIATE_TEST_SUITE_P(KindsAndModes, ReliefPaletteImport,
                         testing::Combine(testing::ValuesIn(kKinds), testing::ValuesIn(kModes)),
                         [](const testing::TestParamInfo<std::tuple<TKind, TMode>>& i) {
                           return std::string(std::get<0>(i.param).Name) + "_" + std::get<1>(i.param).Name;
                         });

// The twins differ from one another: the comparison above would not pass on reliefs that ignore the
// picture. Pictures of different palettes give different reliefs in every processing mode but Color2
// (two colours of a dark and a bright half may well agree).
TEST(ReliefPaletteImportTwins, DifferentPicturesGiveDifferentReliefs) {
  for (const TMode& mode : kModes) {
    std::map<uint64_t, std::string> seen;
    for (const char* name : {"Png2At8Bits", "Png16At8Bits", "Png256At8Bits", "GreyPng8Bits"}) {
      const TKind* k = std::find_if(std::begin(kKinds), std::end(kKinds),
                                    [&](const TKind& c) { return std::string(c.Name) == name; });
      const TRelief r = Import(WriteKind(*k).second, mode);
      ASSERT_TRUE(r.Made) << name << " " << mode.Name;
      if (std::string(mode.Name) == "Color2") continue;
      const auto [at, fresh] = seen.emplace(r.Checksum, name);
      EXPECT_TRUE(fresh) << mode.Name << ": " << name << " gives the relief of " << at->second;
    }
  }
}

// The pinned 8-bit rows of the import (tests/common/ReliefImportCases.h) are the reliefs of the same
// grey picture in 24 bits.
TEST(ReliefPaletteImportTwins, PinnedEightBitRowsAreTheirTwentyFourBitTwins) {
  for (const TReliefImportCase& c : kReliefImportCases) {
    if (!c.EightBit) continue;
    TBitmap eight, twin;
    MakeReliefImportPicture(eight, true);
    twin.Assign(&eight);
    twin.SetPixelFormat(pf24bit);
    uint64_t sums[2] = {};
    int n = 0;
    for (TBitmap* picture : {&eight, &twin}) {
      const TReliefImportSettings s = ReliefImportSettingsOf(c, picture);
      T3dModels models;
      TGLMaterials materials;
      ASSERT_TRUE(PictureToRelief(*picture, s, models, materials)) << c.Name;
      sums[n++] = PositionChecksum(models[0]);
      OpglModelManager->ReleaseModels(models);
      OpglMaterialManager->ReleaseMaterials(materials, true);
    }
    EXPECT_EQ(sums[0], sums[1]) << c.Name;
    EXPECT_EQ(sums[0], c.Checksum) << c.Name;
  }
}

}  // namespace
