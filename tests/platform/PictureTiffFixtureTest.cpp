// The TIFF reader against ImageMagick's decoding of files written by ImageMagick, tiffcp and python3
// (tests/fixtures/tiff, made by tests/fixtures/make-tiff-fixtures.sh): grey of 1 to 16 bits either way
// round, palettes, colour of 8 and 16 bits, CMYK, CIE Lab and subsampled YCbCr, alpha straight and
// premultiplied, strips, tiles cut at the edges or larger than the picture, planes apart, every
// compression and all eight orientations. Each file is read from its path and from memory, and must come
// out upright with ImageMagick's colours and alpha (where ImageMagick reads a kind wrong, the script says
// what stands in for its reading).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/FixtureRoot.h"
#include "common/TestEnv.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/Picture.h"
#include "platform/PictureTestSupport.h"

using namespace picturetest;

namespace {

struct TTiffFixture {
  const char* File;  // without ".tif"
  int Tolerance;     // on colour samples: 0 where the conversion is exact
};

void PrintTo(const TTiffFixture& c, std::ostream* os) { *os << c.File; }

std::string TiffFixturePath(const std::string& aName) { return FixtureRoot() + "/tiff/" + aName; }

// "rgb8-none-strips4" as "Rgb8NoneStrips4".
std::string RowName(const char* aFile) {
  std::string name;
  bool upper = true;
  for (const char* c = aFile; *c; ++c) {
    if (*c == '-') {
      upper = true;
      continue;
    }
    name += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
    upper = false;
  }
  return name;
}

// Where aGot differs from aWant: colours by more than aTolerance, alpha at all; empty when nowhere.
std::string Differences(const TRgbaImage& aGot, const TRgbaImage& aWant, int aTolerance) {
  if (aGot.Width != aWant.Width || aGot.Height != aWant.Height)
    return "size " + std::to_string(aGot.Width) + " x " + std::to_string(aGot.Height) + ", want " +
           std::to_string(aWant.Width) + " x " + std::to_string(aWant.Height);
  if (aGot.HasAlpha != aWant.HasAlpha) return aWant.HasAlpha ? "alpha lost" : "alpha made up";
  int64_t colours = 0, alphas = 0;
  int worst = 0;
  std::string first;
  for (int32_t y = 0; y < aWant.Height; ++y)
    for (int32_t x = 0; x < aWant.Width; ++x) {
      const uint8_t *g = aGot.At(x, y), *w = aWant.At(x, y);
      bool off = false;
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(int(g[c]) - int(w[c]));
        worst = std::max(worst, d);
        off = off || d > aTolerance;
      }
      colours += off;
      alphas += g[3] != w[3];
      if ((off || g[3] != w[3]) && first.empty())
        first = "first at " + std::to_string(x) + ", " + std::to_string(y) + ": " + std::to_string(g[0]) + " " +
                std::to_string(g[1]) + " " + std::to_string(g[2]) + " " + std::to_string(g[3]) + ", want " +
                std::to_string(w[0]) + " " + std::to_string(w[1]) + " " + std::to_string(w[2]) + " " +
                std::to_string(w[3]);
    }
  if (colours == 0 && alphas == 0) return "";
  return std::to_string(colours) + " colours (up to " + std::to_string(worst) + " off) and " + std::to_string(alphas) +
         " alphas differ; " + first;
}

class TiffFixture : public testing::TestWithParam<TTiffFixture> {};

TEST_P(TiffFixture, ReadsUprightAsImageMagickDoes) {
  const TTiffFixture& c = GetParam();
  const TRgbaImage want = ReadPam(TiffFixturePath(std::string(c.File) + ".pam"));
  ASSERT_GT(want.Width, 0) << "no reference for " << c.File;
  const std::string path = TiffFixturePath(std::string(c.File) + ".tif");

  TPicture fromFile;
  ASSERT_NO_THROW(fromFile.LoadFromFile(path));
  TBitmap a;
  fromFile.ReleaseTo(&a);
  EXPECT_EQ(a.PixelFormat(), want.HasAlpha ? pf32bit : pf24bit);
  EXPECT_EQ(Differences(FromBitmap(a), want, c.Tolerance), "") << "from the file";

  const std::vector<uint8_t> data = ReadBytes(path);
  TTiffImage fromMemory;
  ASSERT_NO_THROW(fromMemory.LoadFromBuffer(data.data(), data.size()));
  TBitmap b;
  fromMemory.ReleaseTo(&b);
  EXPECT_EQ(Differences(FromBitmap(b), want, c.Tolerance), "") << "from memory";
}

INSTANTIATE_TEST_SUITE_P(
    Files, TiffFixture,
    testing::Values(
        // Colour: strips, tiles cut at the edges, planes apart, every compression, both byte orders.
        TTiffFixture{"rgb8-none-strips4", 0}, TTiffFixture{"rgb8-lzw", 0}, TTiffFixture{"rgb8-zip-planes", 0},
        TTiffFixture{"rgb8-packbits-tiles", 0}, TTiffFixture{"rgb8-lzw-tiles-planes", 0}, TTiffFixture{"rgb16-zip", 0},
        TTiffFixture{"rgb16-planes-strips3", 0}, TTiffFixture{"rgb16-bigendian-tiles", 0},
        // Colour and alpha: libtiff's conversion premultiplies straight alpha and back (colours at alpha
        // 1 end up to 127 off) and drops the colour of transparent pixels.
        TTiffFixture{"rgba8-unassoc", 0}, TTiffFixture{"rgba8-unassoc-tiles-planes", 0}, TTiffFixture{"rgba8-assoc", 0},
        TTiffFixture{"rgba16-unassoc", 0}, TTiffFixture{"rgba16-assoc-tiles", 0},
        // Grey of 1 to 16 bits; libtiff's conversion spoils the last tile column of 16-bit tiles.
        TTiffFixture{"grey1-packbits", 0}, TTiffFixture{"grey1-miniswhite", 0}, TTiffFixture{"grey1-fax4", 0},
        TTiffFixture{"grey2", 0}, TTiffFixture{"grey4-miniswhite-lzw", 0}, TTiffFixture{"grey8-zip-tiles", 0},
        TTiffFixture{"grey8-miniswhite", 0}, TTiffFixture{"grey16-strips5", 0}, TTiffFixture{"grey16-tiles", 0},
        TTiffFixture{"grey16-miniswhite-tiles", 0},
        // Grey and alpha: libtiff's conversion brightens straight 8-bit grey, loses 16-bit alpha and the
        // rows of a tile larger than the picture.
        TTiffFixture{"greya8", 0}, TTiffFixture{"greya8-assoc", 0}, TTiffFixture{"greya8-planes", 0},
        TTiffFixture{"greya8-big-tile", 0}, TTiffFixture{"greya16", 0}, TTiffFixture{"greya16-big-tile", 0},
        // Palettes of 1 to 8 bits.
        TTiffFixture{"palette1", 0}, TTiffFixture{"palette2", 0}, TTiffFixture{"palette4-packbits", 0},
        TTiffFixture{"palette8-tiles", 0},
        // Orientations 1 to 8 (5 to 8 on their side), in strips and in tiles with planes apart.
        TTiffFixture{"rgb8-orient1", 0}, TTiffFixture{"rgb8-orient2", 0}, TTiffFixture{"rgb8-orient3", 0},
        TTiffFixture{"rgb8-orient4", 0}, TTiffFixture{"rgb8-orient5", 0}, TTiffFixture{"rgb8-orient6", 0},
        TTiffFixture{"rgb8-orient7", 0}, TTiffFixture{"rgb8-orient8", 0}, TTiffFixture{"rgba8-tiles-planes-orient1", 0},
        TTiffFixture{"rgba8-tiles-planes-orient2", 0}, TTiffFixture{"rgba8-tiles-planes-orient3", 0},
        TTiffFixture{"rgba8-tiles-planes-orient4", 0}, TTiffFixture{"rgba8-tiles-planes-orient5", 0},
        TTiffFixture{"rgba8-tiles-planes-orient6", 0}, TTiffFixture{"rgba8-tiles-planes-orient7", 0},
        TTiffFixture{"rgba8-tiles-planes-orient8", 0}, TTiffFixture{"grey1-orient6", 0},
        TTiffFixture{"palette4-orient7", 0}, TTiffFixture{"greya16-tiles-orient5", 0},
        // CMYK, with its alpha straight or premultiplied (libtiff's conversion drops it).
        TTiffFixture{"cmyk", 0}, TTiffFixture{"cmyka8-unassoc", 0}, TTiffFixture{"cmyka8-assoc", 0},
        TTiffFixture{"cmyka16-tiles-planes", 0},
        // CIE Lab of 8 and 16 bits, with a grey ramp (libtiff's conversion is up to 40 off and makes
        // dark greys black).
        TTiffFixture{"lab8", 0}, TTiffFixture{"lab16", 0}, TTiffFixture{"laba8", 0},
        // Subsampled YCbCr in tiles cut at the edges (libtiff's conversion misplaces 4 x 4 blocks there).
        TTiffFixture{"ycbcr44-tiles", 0}, TTiffFixture{"ycbcr22-tiles-zip", 0},
        // JPEG-compressed YCbCr, left to libtiff's own conversion.
        TTiffFixture{"ycbcr-jpeg", 0}),
    [](const testing::TestParamInfo<TTiffFixture>& i) { return RowName(i.param.File); });

// Files whose layout the reader cannot show as their samples say: refused with the reason, from the
// header alone (the fax file's 65280 samples a pixel would cost 100 MB a row), and the picture left as
// it was.
struct TTiffRefusal {
  const char* File;  // without ".tif"
  const char* Message;
};

void PrintTo(const TTiffRefusal& c, std::ostream* os) { *os << c.File; }

class TiffRefusal : public testing::TestWithParam<TTiffRefusal> {};

TEST_P(TiffRefusal, IsRefusedWithItsReason) {
  const std::string path = TiffFixturePath(std::string(GetParam().File) + ".tif");
  TPicture pic;
  try {
    pic.LoadFromFile(path);
    ADD_FAILURE() << "loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), GetParam().Message);
  }
  EXPECT_EQ(pic.Graphic(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, TiffRefusal,
                         testing::Values(TTiffRefusal{"fax3-samples-65280",
                                                      "Unsupported TIFF file: fax data of 65280 samples per pixel"},
                                         TTiffRefusal{"laba8-assoc", "Unsupported TIFF file: premultiplied CIE Lab"}),
                         [](const testing::TestParamInfo<TTiffRefusal>& i) { return RowName(i.param.File); });

// Read from its path, every cut of a file before its directory (ImageMagick writes it last) fails as a
// picture that cannot be read and leaves the picture as it was: the reader reads the file at offsets,
// and a short read is a short file.
TEST(TiffFixtureFile, EveryCutFileFailsCleanly) {
  for (const char* name : {"greya8-planes", "grey1-orient6"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> data = ReadBytes(TiffFixturePath(std::string(name) + ".tif"));
    ASSERT_GT(data.size(), 8u);
    const size_t directory = size_t(data[4] | data[5] << 8 | data[6] << 16 | data[7] << 24);
    ASSERT_LT(directory, data.size());
    const std::string cut = MakeTempDir() + "/cut.tif";
    for (size_t n = 0; n <= directory; ++n) {
      std::ofstream(cut, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(data.data()), std::streamsize(n));
      TPicture pic;
      EXPECT_THROW(pic.LoadFromFile(cut), EInvalidGraphic) << n;
      ASSERT_EQ(pic.Graphic(), nullptr) << n;
    }
  }
}

}  // namespace
