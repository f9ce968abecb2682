// The memory a relief import is said to need, held to what the program took importing real photos
// (bench/relief-memory-limit.sh; the figures are in model/OpglModelReliefCost.cpp): within 10 % either
// way at every size measured; and the work image's size, which the estimate shares with the relief.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "model/OpglModelReliefCost.h"

namespace {

struct TMeasuredImport {
  const char* Name;
  int32_t Width, Height;
  double TakenMb;  // the larger of the VmPeak and VmHWM rise, the median of the runs
};

void PrintTo(const TMeasuredImport& c, std::ostream* os) { *os << c.Name; }

class ReliefCost : public testing::TestWithParam<TMeasuredImport> {};

TEST_P(ReliefCost, IsWhatTheImportTookWithinTenPercent) {
  const TMeasuredImport& c = GetParam();
  const double mb = static_cast<double>(ReliefImportBytes(c.Width, c.Height)) / (1024.0 * 1024.0);
  EXPECT_GE(mb, c.TakenMb * 0.9);
  EXPECT_LE(mb, c.TakenMb * 1.1);
}

// Shapes whose sides round to different powers of two (the panorama, the tall picture) keep the work
// image's and the textures' two sides apart.
INSTANTIATE_TEST_SUITE_P(RealPhotos, ReliefCost,
                         testing::Values(TMeasuredImport{"Vga", 640, 480, 229},
                                         TMeasuredImport{"TallThreeMegapixels", 1000, 3000, 401},
                                         TMeasuredImport{"PanoramaFourByOne", 4000, 1000, 402},
                                         TMeasuredImport{"FourMegapixelsSixteenByTen", 2560, 1600, 403},
                                         TMeasuredImport{"TwelveMegapixels", 4000, 3000, 447},
                                         TMeasuredImport{"FifteenMegapixelsProgressive", 5120, 2880, 353},
                                         TMeasuredImport{"TwentyFourMegapixels", 6000, 4000, 534},
                                         TMeasuredImport{"FortyEightMegapixels", 8000, 6000, 782}),
                         [](const testing::TestParamInfo<TMeasuredImport>& aInfo) {
                           return std::string(aInfo.param.Name);
                         });

TEST(ReliefCost, PictureWithoutPixelsCostsNothing) {
  EXPECT_EQ(ReliefImportBytes(0, 480), 0u);
  EXPECT_EQ(ReliefImportBytes(640, -1), 0u);
}

// The relief's own cases: a picture of up to a million pixels keeps its size, a larger one comes down
// to about a million in its proportions.
TEST(ReliefCost, WorkImageIsAboutAMillionPixels) {
  const struct {
    int32_t W, H, WorkW, WorkH;
  } rows[] = {{640, 480, 640, 480}, {2000, 1000, 1414, 707}, {4000, 3000, 1155, 866}, {100000, 20, 70711, 14}};
  for (const auto& r : rows) {
    int32_t w = 0, h = 0;
    ReliefWorkSize(r.W, r.H, w, h);
    EXPECT_EQ(w, r.WorkW) << r.W << " x " << r.H;
    EXPECT_EQ(h, r.WorkH) << r.W << " x " << r.H;
  }
}

}  // namespace
