// The memory an open is said to need, held to what the program took opening the bench's files
// (bench/open-memory.sh; the figures are in modelio/OpglModelOpenCost.cpp): never below, at most 10 %
// above, for each form at two sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/TestEnv.h"
#include "modelio/OpglModelOpenCost.h"

namespace {

struct TMeasuredOpen {
  const char* Name;
  const char* Ext;
  bool Binary;
  uint64_t FileBytes;
  double TakenMb;  // the larger of the VmPeak and VmHWM rise
};

void PrintTo(const TMeasuredOpen& c, std::ostream* os) { *os << c.Name; }

class OpenCost : public testing::TestWithParam<TMeasuredOpen> {};

TEST_P(OpenCost, CoversWhatTheOpenTookWithinTenPercent) {
  const TMeasuredOpen& c = GetParam();
  const double mb = static_cast<double>(ModelOpenBytes(c.Ext, c.Binary, c.FileBytes)) / (1024.0 * 1024.0);
  EXPECT_GE(mb, c.TakenMb);
  EXPECT_LE(mb, c.TakenMb * 1.10);
}

INSTANTIATE_TEST_SUITE_P(BenchFiles, OpenCost,
                         testing::Values(TMeasuredOpen{"Stl500k", ".stl", true, 25000084, 282.7},
                                         TMeasuredOpen{"Stl2M", ".STL", true, 105062584, 626.8},
                                         TMeasuredOpen{"Obj500k", ".obj", false, 31602655, 252.4},
                                         TMeasuredOpen{"Obj2M", ".OBJ", false, 133289664, 498.8},
                                         TMeasuredOpen{"ThreeDs500k", ".3ds", true, 7292550, 121.0},
                                         TMeasuredOpen{"ThreeDs2M", ".3DS", true, 28258589, 171.9}),
                         [](const testing::TestParamInfo<TMeasuredOpen>& aInfo) {
                           return std::string(aInfo.param.Name);
                         });

// Below the faces the view's helpers start at, a model costs its read alone: a box is no 176 MB.
TEST(OpenCost, SmallModelCostsItsReadAlone) {
  EXPECT_LT(ModelOpenBytes(".stl", true, 684), 4096u);
  EXPECT_LT(ModelOpenBytes(".obj", false, 1000000), 3000000u);
}

// The helpers come from 250,000 faces on; an OBJ file is taken to hold 33 bytes a face (the bench's grid
// holds 31.7: quads of four numbers, each vertex shared by four). So the helpers' 176 MB start exactly at
// 8,250,000 bytes, between the sizes above: another figure a face moves them and fails here.
TEST(OpenCost, ObjHelpersStartAtThirtyThreeBytesAFace) {
  const uint64_t helpers = uint64_t{176} << 20;
  EXPECT_LT(ModelOpenBytes(".obj", false, 8249999), helpers);
  EXPECT_GE(ModelOpenBytes(".obj", false, 8250000), helpers);
  EXPECT_LT(ModelOpenBytes(".obj", false, 8250000), helpers + 8250000 * 3);
}

// Extensions without figures take the most any form costs: never less than binary STL's.
TEST(OpenCost, OtherFormatsTakeTheLargest) {
  for (const char* ext : {".smf", ".md2", ".csv", ".cpp"})
    EXPECT_GE(ModelOpenBytes(ext, false, 100000000), ModelOpenBytes(".stl", true, 100000000)) << ext;
}

// The file form reads the STL's form off the file: a file exactly as long as its count says is binary.
TEST(OpenCost, FileFormTellsBinaryStlFromText) {
  const std::string dir = MakeTempDir("opencost");
  const uint32_t facets = 2000000;
  {
    std::ofstream binary(dir + "/binary.stl", std::ios::binary);
    binary << std::string(80, ' ');
    binary.write(reinterpret_cast<const char*>(&facets), 4);
  }
  std::filesystem::resize_file(dir + "/binary.stl", 84 + 50ull * facets);
  std::ofstream(dir + "/text.stl") << "solid text\n";
  std::filesystem::resize_file(dir + "/text.stl", 84 + 50ull * facets);
  EXPECT_EQ(ModelOpenBytes(dir + "/binary.stl"), ModelOpenBytes(".STL", true, 84 + 50ull * facets));
  EXPECT_EQ(ModelOpenBytes(dir + "/text.stl"), ModelOpenBytes(".STL", false, 84 + 50ull * facets));
  EXPECT_EQ(ModelOpenBytes(dir + "/missing.stl"), 0u);
}

}  // namespace
