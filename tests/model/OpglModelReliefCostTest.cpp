// The memory a relief import is said to need, held to what the program took importing real photos
// (bench/relief-memory-limit.sh; the figures are in model/OpglModelReliefCost.cpp): within 10 % either
// way at every size measured; and the work image's size, which the estimate shares with the relief.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "model/OpglModelReliefCost.h"

namespace {

struct TMeasuredImport {
  const char* Name;
  int32_t Width, Height;
  double PeakMb, ResidentMb;  // how far VmPeak and VmHWM rose, the median of the runs
};

void PrintTo(const TMeasuredImport& c, std::ostream* os) { *os << c.Name; }

class ReliefCost : public testing::TestWithParam<TMeasuredImport> {};

testing::AssertionResult WithinTenPercent(uint64_t aBytes, double aTakenMb) {
  const double mb = static_cast<double>(aBytes) / (1024.0 * 1024.0);
  if (mb >= aTakenMb * 0.9 && mb <= aTakenMb * 1.1) return testing::AssertionSuccess();
  return testing::AssertionFailure() << mb << " MB said, " << aTakenMb << " MB taken";
}

TEST_P(ReliefCost, IsWhatTheImportTookWithinTenPercent) {
  const TMeasuredImport& c = GetParam();
  EXPECT_TRUE(WithinTenPercent(ReliefImportAddressBytes(c.Width, c.Height), c.PeakMb)) << "address space";
  EXPECT_TRUE(WithinTenPercent(ReliefImportResidentBytes(c.Width, c.Height), c.ResidentMb)) << "resident";
  EXPECT_TRUE(WithinTenPercent(ReliefImportBytes(c.Width, c.Height), std::max(c.PeakMb, c.ResidentMb)));
}

// Shapes whose sides round to different powers of two (the panorama, the tall picture) keep the work
// image's and the textures' two sides apart.
INSTANTIATE_TEST_SUITE_P(RealPhotos, ReliefCost,
                         testing::Values(TMeasuredImport{"Vga", 640, 480, 197, 224},
                                         TMeasuredImport{"TallThreeMegapixels", 1000, 3000, 359, 383},
                                         TMeasuredImport{"PanoramaFourByOne", 4000, 1000, 380, 402},
                                         TMeasuredImport{"FourMegapixelsSixteenByTen", 2560, 1600, 380, 404},
                                         TMeasuredImport{"TwelveMegapixels", 4000, 3000, 423, 446},
                                         TMeasuredImport{"FifteenMegapixelsProgressive", 5120, 2880, 326, 353},
                                         TMeasuredImport{"TwentyFourMegapixels", 6000, 4000, 508, 532},
                                         TMeasuredImport{"FortyEightMegapixels", 8000, 6000, 784, 729}),
                         [](const testing::TestParamInfo<TMeasuredImport>& aInfo) {
                           return std::string(aInfo.param.Name);
                         });

// An import fits only where both its address space and its memory do.
TEST(ReliefCost, FitsOnlyWhereBothRoomsHoldIt) {
  const uint64_t address = ReliefImportAddressBytes(4000, 3000), resident = ReliefImportResidentBytes(4000, 3000);
  EXPECT_TRUE(ReliefImportFits(4000, 3000, address, resident));
  EXPECT_FALSE(ReliefImportFits(4000, 3000, address - 1, UINT64_MAX));
  EXPECT_FALSE(ReliefImportFits(4000, 3000, UINT64_MAX, resident - 1));
}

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
