// The memory a relief import is said to need, held to what the program took importing real photos
// (bench/relief-memory-table.sh; the figures are in model/OpglModelReliefCost.cpp): never below it and
// at most a tenth above at every size and shape measured; the textures' sides; and the work image's
// size, which the estimate shares with the relief.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "model/OpglModelReliefCost.h"
#include "model/OpglModelSplitBudget.h"

namespace {

struct TMeasuredImport {
  const char* Name;
  int32_t Width, Height;
  double PeakMb, MemoryMb;  // how far VmPeak rose, and VmHWM or the memory cgroup's peak, the mean of the runs
  double WithHelpersMb;     // the memory with three helpers drawing the relief in a view of 1070 x 945
};

void PrintTo(const TMeasuredImport& c, std::ostream* os) { *os << c.Name; }

class ReliefCost : public testing::TestWithParam<TMeasuredImport> {};

testing::AssertionResult Within(uint64_t aBytes, double aTakenMb, double aLow, double aHigh) {
  const double mb = static_cast<double>(aBytes) / (1024.0 * 1024.0);
  if (mb >= aTakenMb * aLow && mb <= aTakenMb * aHigh) return testing::AssertionSuccess();
  return testing::AssertionFailure() << mb << " MB said, " << aTakenMb << " MB taken";
}

// The memory said covers what the import took and is at most a tenth above it, with and without the
// split's helpers; the address space, which only a limit on it asks about, within a tenth either way.
TEST_P(ReliefCost, CoversWhatTheImportTookWithinATenth) {
  const TMeasuredImport& c = GetParam();
  EXPECT_TRUE(Within(ReliefImportAddressBytes(c.Width, c.Height), c.PeakMb, 0.9, 1.1)) << "address space";
  EXPECT_TRUE(Within(ReliefImportResidentBytes(c.Width, c.Height), c.MemoryMb, 1.0, 1.1)) << "memory";
  EXPECT_TRUE(Within(ReliefImportBytes(c.Width, c.Height), c.MemoryMb, 1.0, 1.1)) << "told";
  const uint64_t helpers = ReliefHelpersBytes(c.Width, c.Height, 3, int64_t{1070} * 945);
  EXPECT_TRUE(Within(ReliefImportResidentBytes(c.Width, c.Height) + helpers, c.WithHelpersMb, 1.0, 1.1))
      << "with helpers";
}

// Landscape, portrait and square photos of 1, 4, 12 and 24 megapixels; the shapes whose sides round to
// different powers of two keep the textures' two sides apart.
INSTANTIATE_TEST_SUITE_P(RealPhotos, ReliefCost,
                         testing::Values(TMeasuredImport{"Landscape1", 1155, 866, 323, 330.8, 387.2},
                                         TMeasuredImport{"Portrait1", 866, 1155, 319, 321.5, 383.0},
                                         TMeasuredImport{"Square1", 1000, 1000, 319, 321.2, 382.8},
                                         TMeasuredImport{"Landscape4", 2309, 1732, 355, 360.5, 419.8},
                                         TMeasuredImport{"Portrait4", 1732, 2309, 343, 355.0, 426.8},
                                         TMeasuredImport{"Square4", 2000, 2000, 367, 369.8, 419.0},
                                         TMeasuredImport{"Landscape12", 4000, 3000, 390, 396.2, 465.3},
                                         TMeasuredImport{"Portrait12", 3000, 4000, 370, 378.2, 462.5},
                                         TMeasuredImport{"Square12", 3464, 3464, 459, 465.2, 544.5},
                                         TMeasuredImport{"Landscape24", 5657, 4243, 479.2, 472.8, 547.0},
                                         TMeasuredImport{"Portrait24", 4243, 5657, 473.2, 469.8, 559.8},
                                         TMeasuredImport{"Square24", 4899, 4899, 488.5, 488.8, 548.5}),
                         [](const testing::TestParamInfo<TMeasuredImport>& aInfo) {
                           return std::string(aInfo.param.Name);
                         });

// Helpers add their targets and context each, none for a picture without a relief.
TEST(ReliefCost, HelpersAddTheirTargetsAndContextEach) {
  const int64_t view = int64_t{800} * 600;
  const uint64_t one = ReliefHelpersBytes(4000, 3000, 1, view);
  EXPECT_EQ(one, kSplitHelperBytesPerPixel * view + (uint64_t{5} << 20));
  EXPECT_EQ(ReliefHelpersBytes(4000, 3000, 3, view), 3 * one);
  EXPECT_EQ(ReliefHelpersBytes(4000, 3000, 0, view), 0u);
  EXPECT_EQ(ReliefHelpersBytes(5000, 1, 3, view), 0u);  // too thin for a relief
}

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

// The textures take each side's nearest power of two, never above the largest side the drivers here
// take, however wide the picture.
TEST(ReliefCost, TextureSidesStopAtTheLargestTheDriversTake) {
  const struct {
    int32_t Side, Texture;
  } rows[] = {{1, 1},         {1000, 1024},   {1600, 2048},   {12000, 8192},
              {13000, 16384}, {16384, 16384}, {20000, 16384}, {100000, 16384}};
  for (const auto& r : rows) EXPECT_EQ(ReliefTextureSide(r.Side), r.Texture) << r.Side;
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
