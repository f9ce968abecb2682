/*
 * Runs the raw scanline operations of RastManager (allocation, row alignment, flips, turns,
 * scaling, copies into bitmaps, thumbnails) on small blocks whose results are worked out by hand.
 * Table cases hold input and expected bytes; for turns, ToBlock and FromBlock translate between
 * packed rows, top first, and a block with its own stride and row order. Progress tests hook a spy
 * into the global display callback and read the recorded calls from gCalls, so the fixture has to
 * put the globals back before a test that expects no display. Refusal tests also check what a
 * failed call leaves in its outputs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Sanitizer.h"
#include "math2d/M2dGVariable.h"
#include "raster/RastManage.h"
#include "raster/RastViewControl.h"

namespace {

// ---- A spy on the outside progress display ----

struct TProgressCall {
  // The percentage and both texts are copied during the call, so they stay readable after the
  // reporter's own buffers are gone.
  int Percent;
  std::string Caption;
  std::string Text;
};

std::vector<TProgressCall> gCalls;
int gThrowOnCall = -1;  // the call number (0-based) that raises, -1 for none

// Both texts are turned into std::string, so neither may be null. The first argument is ignored.
void SpyProgress(uint8_t*, uint8_t* aPercent, const char* aCaption, const char* aText) {
  gCalls.push_back({*aPercent, aCaption, aText});
  // The call is recorded before the throw, so a raising report still counts in gCalls. The last
  // index is at least 0 here, which is why -1 never matches.
  if (int(gCalls.size()) - 1 == gThrowOnCall) throw std::runtime_error("display failed");
}

// Attaches the spy for one test and restores the globals afterwards.
class RastManageBlockProgress : public testing::Test {
 protected:
  // The old callback and texts are saved before the spy goes in; the other way round, TearDown
  // would put the spy back.
  void SetUp() override {
    gCalls.clear();
    gThrowOnCall = -1;
    FOldProc = ExternalProgressProc;
    FOldCaption = ExternalProgressMainCaption;
    FOldText = ExternalProgressSubCaption;
    ExternalProgressProc = SpyProgress;
  }
  // Runs after a failed ASSERT as well, so a broken progress test does not leave the spy attached
  // for the tests that follow.
  void TearDown() override {
    ExternalProgressProc = FOldProc;
    ExternalProgressMainCaption = FOldCaption;
    ExternalProgressSubCaption = FOldText;
  }

 private:
  TExternalProgressProc FOldProc = nullptr;
  std::string FOldCaption, FOldText;
};

// ---- Allocation ----

struct TAllocCase {
  const char* Name;
  int32_t Width, Height;
  uint8_t Bits;
  bool Align;
  // The expected bytes per row. 10 pixels at 24 bits take 30 bytes, or 32 when aligned to 4. At 1
  // bit, width 10 gives 2 bytes even with Align set, so such rows are rounded to whole bytes and
  // not to 4.
  int32_t Stride;
};

class RastManageBlockAllocate : public testing::TestWithParam<TAllocCase> {};

TEST_P(RastManageBlockAllocate, GivesStrideAndSize) {
  const TAllocCase& c = GetParam();
  // The buffer starts with old contents and the stride at -1, so a call that succeeds without
  // setting its outputs is noticed.
  TDynBytes rows(5, 7);
  int32_t stride = -1;
  ASSERT_TRUE(RastManager->Allocate_Scanlines(rows, c.Width, c.Height, c.Bits, stride, c.Align));
  EXPECT_EQ(stride, c.Stride);
  EXPECT_EQ(rows.size(), size_t(c.Stride) * c.Height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RastManageBlockAllocate,
    testing::Values(TAllocCase{"Rgb24Aligned", 10, 3, 24, true, 32}, TAllocCase{"Rgb24Unaligned", 10, 3, 24, false, 30},
                    TAllocCase{"Bit1Width10", 10, 2, 1, true, 2}, TAllocCase{"Bit1Width16", 16, 2, 1, false, 2},
                    TAllocCase{"Gray8Width5Aligned", 5, 1, 8, true, 8}, TAllocCase{"Rgb32", 3, 4, 32, true, 12}),
    [](const auto& i) { return std::string(i.param.Name); });

TEST(RastManageBlock, AllocateRefusesEmptySidesAndOddDepths) {
  TDynBytes rows(3, 9);
  int32_t stride = 77;
  EXPECT_FALSE(RastManager->Allocate_Scanlines(rows, 0, 3, 24, stride, true));
  EXPECT_FALSE(RastManager->Allocate_Scanlines(rows, 3, 0, 24, stride, true));
  EXPECT_FALSE(RastManager->Allocate_Scanlines(rows, 3, 3, 4, stride, true));
  EXPECT_FALSE(RastManager->Allocate_Scanlines(rows, 3, 3, 0, stride, true));
  // A refused allocation keeps the caller's stride and buffer as they were. Scanlines_Align4Bytes
  // and the turns behave differently: they clear their outputs when they refuse.
  EXPECT_EQ(stride, 77);
  EXPECT_EQ(rows, TDynBytes(3, 9));
}

TEST(RastManageBlock, AllocateReportsFailureWhenMemoryRunsOut) {
#if defined(RV_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the address sanitizer aborts on an allocation this size instead of failing it";
#endif
  TDynBytes rows(3, 9);
  int32_t stride = 77;
  // 2^31-4 bytes a row times 2^31-1 rows: no machine gives that.
  EXPECT_FALSE(RastManager->Allocate_Scanlines(rows, 536870911, INT32_MAX, 32, stride, true));
  // Running out of memory follows the same rule as a refused size: false is returned, no exception
  // escapes, and the old buffer survives.
  EXPECT_EQ(stride, 77);
  EXPECT_EQ(rows, TDynBytes(3, 9));
}

// ---- Alignment ----

TEST(RastManageBlock, AlignPadsTightRowsWithZeros) {
  // Width 3, 24 bits, rows of 9 bytes: the aligned rows have 12, the last 3 zero.
  std::vector<uint8_t> src(18);
  // The bytes run from 1 to 18 and are never 0, so a zero in the result can only be padding.
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i + 1);
  TDynBytes out(4, 1);
  int32_t w = 0, stride = 0;
  ASSERT_TRUE(RastManager->Scanlines_Align4Bytes(src.data(), 9, 3, 2, 24, out, w, stride));
  EXPECT_EQ(stride, 12);
  // The returned width is the number of pixels that fit the new stride, not the picture width: 12
  // / 3 = 4 here. In the two tests below, 4 bytes at 8 bits give 4, and 2 bytes at 1 bit give 16.
  EXPECT_EQ(w, 4);
  const TDynBytes expected{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
  EXPECT_EQ(out, expected);
}

TEST(RastManageBlock, AlignCutsAWiderPaddedRowAtTheNewStride) {
  // Width 2, 8 bits, rows padded to 8 bytes: each new row takes the first 4 bytes of its old row.
  std::vector<uint8_t> src{1, 2, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 3, 4, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD};
  TDynBytes out;
  int32_t w = 0, stride = 0;
  ASSERT_TRUE(RastManager->Scanlines_Align4Bytes(src.data(), 8, 2, 2, 8, out, w, stride));
  EXPECT_EQ(stride, 4);
  EXPECT_EQ(w, 4);
  // The old padding bytes 0xEE and 0xDD are carried over because the old row is longer than the
  // new stride of 4. Zeros are filled in when the old row is shorter, as in the test above.
  EXPECT_EQ(out, (TDynBytes{1, 2, 0xEE, 0xEE, 3, 4, 0xDD, 0xDD}));
}

TEST(RastManageBlock, AlignCountsOneBitWidthsInBits) {
  std::vector<uint8_t> src{0xA5, 0xC0, 0x5A, 0x40};
  TDynBytes out;
  int32_t w = 0, stride = 0;
  ASSERT_TRUE(RastManager->Scanlines_Align4Bytes(src.data(), 2, 10, 2, 1, out, w, stride));
  // 10 bits round up to 2 bytes and the row stays at that length, so this block comes out
  // unchanged.
  EXPECT_EQ(stride, 2);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(out, (TDynBytes{0xA5, 0xC0, 0x5A, 0x40}));
}

TEST(RastManageBlock, AlignRefusesWhatItCannotWalk) {
  std::vector<uint8_t> src(64, 1);
  TDynBytes out(3, 3);
  int32_t w = 5, stride = 5;
  EXPECT_FALSE(RastManager->Scanlines_Align4Bytes(nullptr, 12, 3, 2, 24, out, w, stride));
  // A refusal empties the output and zeroes the stride, so a caller cannot go on with an old
  // block.
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(stride, 0);
  // 3 pixels at 24 bits need 9 bytes, one more than the stride of 8.
  EXPECT_FALSE(RastManager->Scanlines_Align4Bytes(src.data(), 8, 3, 2, 24, out, w, stride));  // row too short
  EXPECT_FALSE(RastManager->Scanlines_Align4Bytes(src.data(), 12, 3, 2, 4, out, w, stride));  // 4 bits
  EXPECT_FALSE(RastManager->Scanlines_Align4Bytes(src.data(), 12, 0, 2, 24, out, w, stride));
}

// ---- Flips ----

struct TFlipCase {
  const char* Name;
  int32_t Width, Height, Bits, Stride;
  bool FlipX;
  // Whole blocks including padding, Stride * Height bytes each. FlipX leaves the padding where it
  // is, while FlipY moves entire rows and takes the padding along.
  std::vector<uint8_t> Before, After;
};

class RastManageBlockFlip : public testing::TestWithParam<TFlipCase> {};

TEST_P(RastManageBlockFlip, MatchesTheHandArray) {
  const TFlipCase& c = GetParam();
  std::vector<uint8_t> block = c.Before;
  // Guards the table: a Before array that is too short would let the flip run past the end of the
  // vector.
  ASSERT_EQ(block.size(), size_t(c.Stride) * c.Height);
  const bool ok = c.FlipX ? RastManager->Scanlines_FlipX(block.data(), c.Stride, c.Width, c.Height, c.Bits)
                          : RastManager->Scanlines_FlipY(block.data(), c.Stride, c.Width, c.Height, c.Bits);
  ASSERT_TRUE(ok);
  EXPECT_EQ(block, c.After);
}

// At 1 bit the whole row is mirrored, so the bytes change places and the bits inside each are
// reversed too: {1, 2} becomes {64, 128}, where 64 is 2 reversed and 128 is 1 reversed. With 3
// rows the middle one stays in place under FlipY.
INSTANTIATE_TEST_SUITE_P(
    Cases, RastManageBlockFlip,
    testing::Values(
        TFlipCase{"X8bit", 4, 1, 8, 4, true, {1, 2, 3, 4}, {4, 3, 2, 1}},
        TFlipCase{"X8bitPaddingStays", 3, 2, 8, 4, true, {1, 2, 3, 9, 4, 5, 6, 8}, {3, 2, 1, 9, 6, 5, 4, 8}},
        TFlipCase{"X24bitKeepsPixelBytes",
                  3,
                  1,
                  24,
                  12,
                  true,
                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAA, 0xBB, 0xCC},
                  {7, 8, 9, 4, 5, 6, 1, 2, 3, 0xAA, 0xBB, 0xCC}},
        TFlipCase{"X32bit", 2, 1, 32, 8, true, {1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 7, 8, 1, 2, 3, 4}},
        TFlipCase{"X1bitFullBytes", 16, 1, 1, 2, true, {1, 2}, {64, 128}},
        // Width 10: pixels 0..9 are 1,0,1,0,0,1,0,1,1,0 and bits beyond the width stay as they are.
        TFlipCase{"X1bitWidth10", 10, 1, 1, 4, true, {0xA5, 0xBF, 0x77, 0x77}, {0x69, 0x7F, 0x77, 0x77}},
        TFlipCase{"YOddHeight",
                  2,
                  3,
                  8,
                  4,
                  false,
                  {1, 1, 0, 0, 2, 2, 0, 0, 3, 3, 9, 9},
                  {3, 3, 9, 9, 2, 2, 0, 0, 1, 1, 0, 0}},
        TFlipCase{"YEvenHeight24bit", 1, 2, 24, 4, false, {1, 2, 3, 0, 4, 5, 6, 0}, {4, 5, 6, 0, 1, 2, 3, 0}}),
    [](const auto& i) { return std::string(i.param.Name); });

TEST(RastManageBlock, FlipsRefuseBlocksTheyCannotWalk) {
  std::vector<uint8_t> block(16, 5);
  EXPECT_FALSE(RastManager->Scanlines_FlipX(nullptr, 4, 4, 4, 8));
  EXPECT_FALSE(RastManager->Scanlines_FlipX(block.data(), 4, 0, 4, 8));
  EXPECT_FALSE(RastManager->Scanlines_FlipX(block.data(), 4, 2, 4, 24));  // 6 bytes do not fit 4
  EXPECT_FALSE(RastManager->Scanlines_FlipX(block.data(), 4, 4, 4, 0));
  EXPECT_FALSE(RastManager->Scanlines_FlipY(block.data(), 0, 4, 4, 8));
  EXPECT_FALSE(RastManager->Scanlines_FlipY(block.data(), 4, 4, 0, 8));
  // Each refused call has to return before it writes anything, since the flips work in place and
  // there is no second copy.
  EXPECT_EQ(block, std::vector<uint8_t>(16, 5));
}

// ---- Bits ----

TEST(RastManageBlock, SwapBitValueReversesTheBits) {
  // Bit 0 trades places with bit 7, bit 1 with bit 6 and so on: 6 is 00000110 and becomes
  // 01100000, which is 96. 0x81 reads the same both ways.
  const std::pair<uint8_t, uint8_t> cases[] = {{1, 128}, {6, 96}, {255, 255}, {0, 0}, {0xA0, 0x05}, {0x81, 0x81}};
  for (auto [in, out] : cases) {
    uint8_t v = in;
    RastManager->Swap_BitValue(v);
    EXPECT_EQ(v, out) << int(in);
  }
}

// ---- Progress ----

TEST_F(RastManageBlockProgress, FlipsReportBeforeAndAfter) {
  std::vector<uint8_t> block(1048576 / 2, 0);  // stride 1024 x 512 rows: 0.5 MiB
  ASSERT_TRUE(RastManager->Scanlines_FlipX(block.data(), 1024, 1024, 512, 8));
  // A flip reports twice, at 50 before the work and at 100 after it. The list is not cleared
  // before FlipY, so its reports are numbers 2 and 3.
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[0].Percent, 50);
  EXPECT_EQ(gCalls[0].Text, "FlipX Image (0.500MB)...");
  EXPECT_EQ(gCalls[1].Percent, 100);
  EXPECT_EQ(gCalls[1].Text, "Finish FlipX Image (0.500MB)...");
  ASSERT_TRUE(RastManager->Scanlines_FlipY(block.data(), 1024, 1024, 512, 8));
  ASSERT_EQ(gCalls.size(), 4u);
  EXPECT_EQ(gCalls[2].Text, "FlipY Image (0.500MB)...");
  EXPECT_EQ(gCalls[3].Text, "Finish FlipY Image (0.500MB)...");
  EXPECT_EQ(gCalls[3].Percent, 100);
}

TEST_F(RastManageBlockProgress, CaptionIsKeptWhileTextsChange) {
  ExternalProgressMainCaption = "Loading";
  TDynBytes rows;
  int32_t stride = 0;
  ASSERT_TRUE(RastManager->Allocate_Scanlines(rows, 10, 3, 24, stride, true));
  // Allocation makes a single report and no closing one. Its 3 rows of 32 bytes are 96 bytes,
  // which prints as 0.000MB.
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].Percent, 50);
  EXPECT_EQ(gCalls[0].Caption, "Loading");
  EXPECT_EQ(gCalls[0].Text, "Allocate Scanlines (0.000MB)...");
}

class RastManageBlockProgressError : public RastManageBlockProgress, public testing::WithParamInterface<int> {};

TEST_P(RastManageBlockProgressError, FlipsCloseTheReportWhenTheDisplayFails) {
  // Only call 0 raises, so the closing report that follows can go through and be recorded.
  gThrowOnCall = 0;  // the opening report raises
  std::vector<uint8_t> block{1, 2, 3, 4};
  const bool flipX = GetParam() == 0;
  // The same four bytes serve as one row of four pixels for FlipX and as four rows of one pixel
  // for FlipY.
  EXPECT_THROW(flipX ? RastManager->Scanlines_FlipX(block.data(), 4, 4, 1, 8)
                     : RastManager->Scanlines_FlipY(block.data(), 1, 1, 4, 8),
               std::runtime_error);
  // The raising report and the closing one are both recorded: the flip still announces 100 percent
  // before the exception reaches the caller, so a display is not left open at 50.
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[1].Percent, 100);
  EXPECT_EQ(gCalls[1].Text, flipX ? "Finish FlipX Image (0.000MB)..." : "Finish FlipY Image (0.000MB)...");
}

INSTANTIATE_TEST_SUITE_P(Cases, RastManageBlockProgressError, testing::Values(0, 1),
                         [](const auto& i) { return std::string(i.param == 0 ? "FlipX" : "FlipY"); });

TEST_F(RastManageBlockProgress, TurnsAndScalesReportTheNewBlock) {
  std::vector<uint8_t> block(1024 * 256, 0);  // 1024 x 256 at 8 bits
  TDynBytes out;
  int32_t stride = 0, w = 0, h = 0;
  // The quarter turn gives 256 x 1024 at 8 bits, 262144 bytes or 0.250MB. The new block is
  // allocated first, so the allocation report comes ahead of the opening and closing ones.
  ASSERT_TRUE(RastManager->Scanlines_Rotate(block.data(), 1024, 1024, 256, 8, 90, out, stride, w, h, true, true));
  ASSERT_EQ(gCalls.size(), 3u);
  EXPECT_EQ(gCalls[0].Text, "Allocate Scanlines (0.250MB)...");
  EXPECT_EQ(gCalls[1].Text, "Rotate Image (0.250MB)...");
  EXPECT_EQ(gCalls[1].Percent, 50);
  EXPECT_EQ(gCalls[2].Text, "Finish Rotate Image (0.250MB)...");
  EXPECT_EQ(gCalls[2].Percent, 100);
  gCalls.clear();
  ASSERT_TRUE(RastManager->Scanlines_Scale(block.data(), 1024, 1024, 256, 8, 2, out, stride, w, h, true, true));
  ASSERT_EQ(gCalls.size(), 3u);
  // Twice the size is 2048 x 512, exactly 1048576 bytes. The source is 0.250MB, so 1.000MB shows
  // that the text gives the size of the new block.
  EXPECT_EQ(gCalls[1].Text, "Image Scale (1.000MB)...");
  EXPECT_EQ(gCalls[2].Text, "Finish Image Scale (1.000MB)...");
}

TEST(RastManageBlock, WorksWithoutAProgressDisplay) {
  // A precondition: it fails if an earlier test left a display attached.
  ASSERT_EQ(ExternalProgressProc, nullptr);
  std::vector<uint8_t> block{1, 2, 3, 4};
  EXPECT_TRUE(RastManager->Scanlines_FlipX(block.data(), 4, 4, 1, 8));
  EXPECT_EQ(block, (std::vector<uint8_t>{4, 3, 2, 1}));
}

// ---- Turns and scaling ----

struct TTurnCase {
  const char* Name;
  int32_t Width, Height, Bits;
  double Degree;
  // True means that the bottom row comes first in memory. Source and result have separate flags,
  // so a turn may also change the row order.
  bool SrcUp, DstUp;
  std::vector<uint8_t> Picture;  // source pixels, top row first, rows packed
  int32_t NewWidth, NewHeight;
  std::vector<uint8_t> Expected;  // turned pixels, top row first, rows packed
};

// Lays packed rows top first into a block with the given stride and row order, and back.
std::vector<uint8_t> ToBlock(const std::vector<uint8_t>& aRows, int32_t aRowLen, int32_t aStride, int32_t aHeight,
                             bool aUp) {
  // Padding is filled with 0xCD and not zero, so padding that gets copied as pixels shows in a
  // comparison.
  std::vector<uint8_t> b(size_t(aStride) * aHeight, 0xCD);
  for (int32_t y = 0; y < aHeight; ++y)
    std::memcpy(b.data() + size_t(aUp ? aHeight - 1 - y : y) * aStride, aRows.data() + size_t(y) * aRowLen, aRowLen);
  return b;
}
// Undoes ToBlock when given the same aUp, and drops the padding behind each row.
std::vector<uint8_t> FromBlock(const uint8_t* aBlock, int32_t aRowLen, int32_t aStride, int32_t aHeight, bool aUp) {
  std::vector<uint8_t> rows(size_t(aRowLen) * aHeight);
  for (int32_t y = 0; y < aHeight; ++y)
    std::memcpy(rows.data() + size_t(y) * aRowLen, aBlock + size_t(aUp ? aHeight - 1 - y : y) * aStride, aRowLen);
  return rows;
}

class RastManageBlockTurn : public testing::TestWithParam<TTurnCase> {};

TEST_P(RastManageBlockTurn, MatchesTheHandArray) {
  const TTurnCase& c = GetParam();
  // Whole bytes per pixel are assumed, so a 1 bit case cannot go into this table: bpp would be 0.
  const int32_t bpp = c.Bits / 8, rowLen = c.Width * bpp;
  // The source stride is the packed row length, for example 5 bytes for 5 pixels at 8 bits. The
  // turn must therefore accept source rows that are not aligned, while the result below has to be
  // aligned to 4.
  const std::vector<uint8_t> src = ToBlock(c.Picture, rowLen, rowLen, c.Height, c.SrcUp);
  TDynBytes out{9, 9};
  int32_t stride = -1, w = -1, h = -1;
  ASSERT_TRUE(RastManager->Scanlines_Rotate(src.data(), rowLen, c.Width, c.Height, c.Bits, c.Degree, out, stride, w, h,
                                            c.DstUp, c.SrcUp));
  ASSERT_EQ(w, c.NewWidth);
  ASSERT_EQ(h, c.NewHeight);
  EXPECT_EQ(stride % 4, 0);
  ASSERT_EQ(out.size(), size_t(stride) * h);
  EXPECT_EQ(FromBlock(out.data(), w * bpp, stride, h, c.DstUp), c.Expected);
}

// Positive angles turn clockwise: 1 2 3 over 4 5 6 becomes 4 1, 5 2, 6 3 from the top, so the left
// column, read upwards, is the new top row. -90 and 270 both turn the other way. The cases mix
// both row orders, and the expected picture does not depend on them.
INSTANTIATE_TEST_SUITE_P(
    Cases, RastManageBlockTurn,
    testing::Values(
        TTurnCase{"NoTurn5x3",
                  5,
                  3,
                  8,
                  0,
                  false,
                  false,
                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                  5,
                  3,
                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        TTurnCase{"Quarter3x2", 3, 2, 8, 90, false, false, {1, 2, 3, 4, 5, 6}, 2, 3, {4, 1, 5, 2, 6, 3}},
        TTurnCase{"Quarter5x3",
                  5,
                  3,
                  8,
                  90,
                  true,
                  true,
                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                  3,
                  5,
                  {11, 6, 1, 12, 7, 2, 13, 8, 3, 14, 9, 4, 15, 10, 5}},
        TTurnCase{"Half4x2", 4, 2, 8, 180, false, true, {1, 2, 3, 4, 5, 6, 7, 8}, 4, 2, {8, 7, 6, 5, 4, 3, 2, 1}},
        TTurnCase{"ThreeQuarters3x2", 3, 2, 8, 270, true, false, {1, 2, 3, 4, 5, 6}, 2, 3, {3, 6, 2, 5, 1, 4}},
        TTurnCase{
            "BackQuarter4x2", 4, 2, 8, -90, false, false, {1, 2, 3, 4, 5, 6, 7, 8}, 2, 4, {4, 8, 3, 7, 2, 6, 1, 5}},
        TTurnCase{"Quarter24bit2x2",
                  2,
                  2,
                  24,
                  90,
                  true,
                  false,
                  {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4},
                  2,
                  2,
                  {3, 3, 3, 1, 1, 1, 4, 4, 4, 2, 2, 2}},
        TTurnCase{
            "Half32bit2x1", 2, 1, 32, 180, false, false, {1, 2, 3, 4, 5, 6, 7, 8}, 2, 1, {5, 6, 7, 8, 1, 2, 3, 4}}),
    [](const auto& i) { return std::string(i.param.Name); });

// A scaled copy of a top-down block.
struct TScaled {
  bool Ok = false;
  TDynBytes Rows;
  int32_t Stride = 0, Width = 0, Height = 0;
};
TScaled ScaleBlock(const std::vector<uint8_t>& aSrc, int32_t aStride, int32_t aWidth, int32_t aHeight, int32_t aBits,
                   double aScale) {
  TScaled r;
  // Both row order flags are false, so source and result have their top row first. The other
  // fields mean something only if Ok is true.
  r.Ok = RastManager->Scanlines_Scale(aSrc.data(), aStride, aWidth, aHeight, aBits, aScale, r.Rows, r.Stride, r.Width,
                                      r.Height, false, false);
  return r;
}

TEST(RastManageBlock, ScaleByAWholeOddFactorRepeatsEachPixel) {
  const std::vector<uint8_t> src{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};  // 3 x 3 at 8 bits, stride 4
  const TScaled s = ScaleBlock(src, 4, 3, 3, 8, 3);
  ASSERT_TRUE(s.Ok);
  ASSERT_EQ(s.Width, 9);
  ASSERT_EQ(s.Height, 9);
  EXPECT_EQ(s.Stride, 12);
  const TDynBytes& out = s.Rows;
  // The painter fills the canvas between the centres of the outer image pixels (canvas 1..7); the
  // outermost canvas ring stays 0.
  const uint8_t rows[3][7] = {{1, 1, 2, 2, 2, 3, 3}, {4, 4, 5, 5, 5, 6, 6}, {7, 7, 8, 8, 8, 9, 9}};
  for (int y = 1; y <= 7; ++y) {
    // The two comparisons add up to the source row: canvas rows 1 and 2 give 0, rows 3 to 5 give
    // 1, rows 6 and 7 give 2.
    const uint8_t* want = rows[(y >= 3) + (y >= 6)];
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + y * 12 + 1, out.begin() + y * 12 + 8),
              std::vector<uint8_t>(want, want + 7))
        << y;
  }
}

TEST(RastManageBlock, ScaleGivesTheRoundedSize) {
  std::vector<uint8_t> src(12 * 10);  // 4 x 10 at 24 bits
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 13);
  const TScaled half = ScaleBlock(src, 12, 4, 10, 24, 0.5);
  ASSERT_TRUE(half.Ok);
  EXPECT_EQ(half.Width, 2);
  EXPECT_EQ(half.Height, 5);
  // 2 pixels at 24 bits take 6 bytes, padded to 8.
  EXPECT_EQ(half.Stride, 8);
  const TScaled same = ScaleBlock(src, 12, 4, 10, 24, 1);
  ASSERT_TRUE(same.Ok);
  // Scale 1 must give back the source byte for byte. That works as a whole-block comparison
  // because the source stride of 12 is already a multiple of 4.
  EXPECT_EQ(same.Rows, TDynBytes(src.begin(), src.end()));
}

TEST(RastManageBlock, TurnsAndScalesRefuseOneBitBlocksAndBadSizes) {
  std::vector<uint8_t> src(16, 1);
  TDynBytes out{1, 2};
  int32_t stride = 5, w = 5, h = 5;
  EXPECT_FALSE(RastManager->Scanlines_Rotate(src.data(), 4, 8, 4, 1, 90, out, stride, w, h, true, true));
  EXPECT_TRUE(out.empty());
  // All three start at 5, so the sum also shows that a refusal resets them.
  EXPECT_EQ(stride + w + h, 0);
  EXPECT_FALSE(RastManager->Scanlines_Scale(src.data(), 4, 8, 4, 1, 2, out, stride, w, h, true, true));
  EXPECT_FALSE(RastManager->Scanlines_Rotate(nullptr, 4, 4, 4, 8, 90, out, stride, w, h, true, true));
  EXPECT_FALSE(RastManager->Scanlines_Scale(src.data(), 4, 4, 4, 8, 0, out, stride, w, h, true, true));
  EXPECT_FALSE(RastManager->Scanlines_Scale(src.data(), 4, 4, 4, 8, -2, out, stride, w, h, true, true));
  EXPECT_FALSE(RastManager->Scanlines_Scale(src.data(), 4, 4, 4, 8, 0.1, out, stride, w, h, true, true));  // 0 x 0
  // 4 * 1e12 pixels do not fit a 32-bit size, so the scaled size has to be checked before it is
  // converted.
  EXPECT_FALSE(RastManager->Scanlines_Scale(src.data(), 4, 4, 4, 8, 1e12, out, stride, w, h, true, true));
  EXPECT_EQ(src, std::vector<uint8_t>(16, 1));
}

// ---- Blocks into bitmaps, thumbnails ----

std::vector<uint8_t> BitmapRow(TBitmap& b, int32_t y, int32_t aBytes) {
  return std::vector<uint8_t>(b.ScanLine(y), b.ScanLine(y) + aBytes);
}

TEST(RastManageBlock, BlockIntoANewBitmapTakesItsFormatAndPixels) {
  // 3 x 2 at 24 bits, top row first in memory, stride 12.
  const std::vector<uint8_t> rows{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  const std::vector<uint8_t> block = ToBlock(rows, 9, 12, 2, false);
  TBitmap bmp;
  // Depth is given here in bytes per pixel, 3, and not in bits as for the flips and turns. The
  // closing false matches the top-first order chosen in ToBlock.
  ASSERT_TRUE(RastManager->ConvertScan0_ToTBitmap(block.data(), 12, 3, 2, 3, &bmp, false));
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  ASSERT_EQ(bmp.Width(), 3);
  ASSERT_EQ(bmp.Height(), 2);
  EXPECT_EQ(BitmapRow(bmp, 0, 9), std::vector<uint8_t>(rows.begin(), rows.begin() + 9));
  EXPECT_EQ(BitmapRow(bmp, 1, 9), std::vector<uint8_t>(rows.begin() + 9, rows.end()));
}

TEST(RastManageBlock, BlockIntoA32BitBitmapGetsAnOpaqueFourthByte) {
  const std::vector<uint8_t> block{1, 2, 3, 4, 5, 6, 0, 0};  // 2 x 1 at 24 bits
  TBitmap bmp;
  // A format set beforehand is kept and the block is converted to it; the new bitmap in the test
  // above took the format of the block.
  bmp.SetPixelFormat(pf32bit);
  ASSERT_TRUE(RastManager->ConvertScan0_ToTBitmap(block.data(), 8, 2, 1, 3, &bmp, true));
  EXPECT_EQ(BitmapRow(bmp, 0, 8), (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST(RastManageBlock, BlockDownSizedGivesItsView) {
  std::vector<uint8_t> block(16 * 8);  // 16 x 8 at 8 bits, top row first
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i);
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  TRastView view;
  // A width of 4 for 16 pixels gives the scale 0.25, and the height follows as 8 * 0.25 = 2.
  ASSERT_TRUE(RastManager->ConvertScan0_ToTBitmap(block.data(), 16, 16, 8, 1, 4, &bmp, false, &view));
  EXPECT_EQ(bmp.Width(), 4);
  EXPECT_EQ(bmp.Height(), 2);
  EXPECT_FLOAT_EQ(view.ScaleCanvasDivReal, 0.25f);
  // Both maxima are inclusive last indices: 3 for 4 canvas columns and 15 for 16 source columns.
  EXPECT_EQ(view.ZCnvMaxX, 3);
  EXPECT_EQ(view.VMaxX, 15);
  // A thin picture keeps at least one row.
  ASSERT_TRUE(RastManager->ConvertScan0_ToTBitmap(block.data(), 16, 16, 1, 1, 2, &bmp, false, nullptr));
  // 1 * 2 / 16 is 0.125 and would round to no rows at all.
  EXPECT_EQ(bmp.Height(), 1);
}

TEST(RastManageBlock, BlockIntoBitmapRefusals) {
  const std::vector<uint8_t> block(64, 3);
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(7, 5);
  EXPECT_FALSE(RastManager->ConvertScan0_ToTBitmap(nullptr, 12, 4, 4, 3, &bmp, true));
  EXPECT_FALSE(RastManager->ConvertScan0_ToTBitmap(block.data(), 12, 4, 4, 3, nullptr, true));
  EXPECT_FALSE(RastManager->ConvertScan0_ToTBitmap(block.data(), 12, 0, 4, 3, &bmp, true));
  EXPECT_FALSE(RastManager->ConvertScan0_ToTBitmap(block.data(), 12, 0, 4, 3, 2, &bmp, true, nullptr));
  EXPECT_FALSE(RastManager->ConvertScan0_ToTBitmap(block.data(), 12, 4, 4, 2, &bmp, true));  // 2 bytes a pixel
  EXPECT_FALSE(RastManager->ConvertScan0_ToTBitmap(block.data(), 8, 4, 4, 3, &bmp, true));   // rows too short
  bmp.SetPixelFormat(pf1bit);
  EXPECT_FALSE(RastManager->ConvertScan0_ToTBitmap(block.data(), 12, 4, 4, 3, &bmp, true));
  // The bitmap had this size before the first call, so none of the refusals resized it.
  EXPECT_EQ(bmp.Width(), 7);
  EXPECT_EQ(bmp.Height(), 5);
}

TEST(RastManageBlock, ThumbnailPaintsTheWholeSourceSmaller) {
  TBitmap src;
  src.SetPixelFormat(pf24bit);
  src.SetSize(4, 2);
  // Byte i of row y is 10 * y + i, so a thumbnail byte tells where it came from: 3, 4, 5 is column
  // 1 of row 0, while row 1 would give 13, 14, 15.
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 12; ++i) src.ScanLine(y)[i] = uint8_t(10 * y + i);
  TBitmap thumb;
  TRastView view;
  ASSERT_TRUE(RastManager->Get_ThumbImage(&src, 2, &thumb, &view, nullptr));
  EXPECT_EQ(thumb.PixelFormat(), pf24bit);
  ASSERT_EQ(thumb.Width(), 2);
  ASSERT_EQ(thumb.Height(), 1);
  EXPECT_FLOAT_EQ(view.ScaleCanvasDivReal, 0.5f);
  // Canvas column x shows source column Nearest(ZCX + (x - ZCnvCX) / 0.5): 1 and 3.
  EXPECT_EQ(BitmapRow(thumb, 0, 6), (std::vector<uint8_t>{3, 4, 5, 9, 10, 11}));
  // A height passed by pointer replaces the proportional one, which would be 1 again. Null means
  // that the height follows from the width, so 0 is not a way to ask for that and is refused in
  // the next test.
  const int32_t height = 3;
  ASSERT_TRUE(RastManager->Get_ThumbImage(&src, 2, &thumb, nullptr, &height));
  EXPECT_EQ(thumb.Height(), 3);
}

TEST(RastManageBlock, ThumbnailRefusals) {
  TBitmap src, thumb, empty;
  src.SetPixelFormat(pf24bit);
  src.SetSize(4, 2);
  thumb.SetSize(5, 5);
  const int32_t zero = 0;
  EXPECT_FALSE(RastManager->Get_ThumbImage(&empty, 2, &thumb, nullptr, nullptr));
  EXPECT_FALSE(RastManager->Get_ThumbImage(nullptr, 2, &thumb, nullptr, nullptr));
  EXPECT_FALSE(RastManager->Get_ThumbImage(&src, 0, &thumb, nullptr, nullptr));
  EXPECT_FALSE(RastManager->Get_ThumbImage(&src, 2, nullptr, nullptr, nullptr));
  EXPECT_FALSE(RastManager->Get_ThumbImage(&src, 2, &thumb, nullptr, &zero));
  src.SetSize(0, 3);  // a side of 0 but not empty
  EXPECT_FALSE(RastManager->Get_ThumbImage(&src, 2, &thumb, nullptr, nullptr));
  // The thumbnail keeps its 5 columns through all the refusals, so the arguments are checked
  // before the target is resized.
  EXPECT_EQ(thumb.Width(), 5);
}

}  // namespace
