// A bitmap whose change the memory cannot hold: each allocation of the change fails in turn, and the
// bitmap is left as it was (or, where told, empty), never sized without its pixels; a change that
// moves pixels out of a source leaves that whole too.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/AllocationFailure.h"
#include "common/BitmapCompare.h"
#include "platform/Bitmap.h"

namespace {

// A picture whose every row differs, so that a kept or a copied image shows as such.
void Paint(TBitmap& aBmp, TPixelFormat aFormat, int32_t aWidth, int32_t aHeight, uint8_t aSeed) {
  aBmp.SetPixelFormat(aFormat);
  aBmp.SetSize(aWidth, aHeight);
  for (int32_t y = 0; y < aHeight; ++y) {
    uint8_t* row = aBmp.ScanLine(y);
    for (int32_t i = 0; i < aBmp.RowBytes(); ++i) row[i] = uint8_t(aSeed + 7 * y + 3 * i);
  }
}

struct TChangeCase {
  const char* Name;
  void (*MakeTarget)(TBitmap&);
  void (*MakeSource)(TBitmap&);
  void (*Change)(TBitmap& aTarget, TBitmap& aSource);
};

void PrintTo(const TChangeCase& c, std::ostream* os) { *os << c.Name; }

class BitmapOutOfMemory : public testing::TestWithParam<TChangeCase> {};

TEST_P(BitmapOutOfMemory, LeavesTheBitmapAsItWasOrDone) {
  const TChangeCase& c = GetParam();
  // What the change gives with memory to spare.
  TBitmap doneTarget, doneSource;
  c.MakeTarget(doneTarget);
  c.MakeSource(doneSource);
  c.Change(doneTarget, doneSource);
  TBitmap beforeTarget, beforeSource;
  c.MakeTarget(beforeTarget);
  c.MakeSource(beforeSource);

  // Made afresh for each run, so that no run starts from what the one before left.
  std::unique_ptr<TBitmap> made, madeSource;
  const int64_t failures = FailEachAllocation(
      [&] {
        made = std::make_unique<TBitmap>();
        madeSource = std::make_unique<TBitmap>();
        c.MakeTarget(*made);
        c.MakeSource(*madeSource);
      },
      [&] { c.Change(*made, *madeSource); },
      [&](const TFailedRun& aRun) {
        const TBitmap &target = *made, &source = *madeSource;
        ASSERT_TRUE(HoldsItsPixels(target))
            << "allocation " << aRun.Nth << ": " << target.Width() << " x " << target.Height() << " without pixels";
        ASSERT_TRUE(HoldsItsPixels(source)) << "allocation " << aRun.Nth << ": the source lost its pixels";
        if (aRun.Raised) {
          EXPECT_TRUE(SameImage(target, beforeTarget)) << "allocation " << aRun.Nth << " changed the bitmap";
          EXPECT_TRUE(SameImage(source, beforeSource)) << "allocation " << aRun.Nth << " changed the source";
        } else {
          EXPECT_TRUE(SameImage(target, doneTarget)) << "allocation " << aRun.Nth;
          EXPECT_TRUE(SameImage(source, doneSource)) << "allocation " << aRun.Nth;
        }
      });
  EXPECT_GT(failures, 0) << "the change allocates nothing: the case tests nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, BitmapOutOfMemory,
    testing::Values(
        // A copy larger than the target's block: the old order took the block out before copying.
        TChangeCase{"AssignLarger", [](TBitmap& t) { Paint(t, pf24bit, 8, 6, 1); },
                    [](TBitmap& s) { Paint(s, pf24bit, 40, 30, 2); }, [](TBitmap& t, TBitmap& s) { t.Assign(&s); }},
        TChangeCase{"AssignIndexed", [](TBitmap& t) { Paint(t, pf24bit, 8, 6, 1); },
                    [](TBitmap& s) { Paint(s, pf8bit, 20, 10, 2); }, [](TBitmap& t, TBitmap& s) { t.Assign(&s); }},
        TChangeCase{"AssignIntoEmpty", [](TBitmap& t) { t.FreeImage(); },
                    [](TBitmap& s) { Paint(s, pf4bit, 20, 10, 2); }, [](TBitmap& t, TBitmap& s) { t.Assign(&s); }},
        TChangeCase{"SetSizeLarger", [](TBitmap& t) { Paint(t, pf24bit, 8, 6, 1); }, [](TBitmap&) {},
                    [](TBitmap& t, TBitmap&) { t.SetSize(40, 30); }},
        TChangeCase{"SetSizeIndexed", [](TBitmap& t) { Paint(t, pf8bit, 8, 6, 1); }, [](TBitmap&) {},
                    [](TBitmap& t, TBitmap&) { t.SetSize(3, 30); }},
        TChangeCase{"ToIndexed", [](TBitmap& t) { Paint(t, pf24bit, 8, 6, 1); }, [](TBitmap&) {},
                    [](TBitmap& t, TBitmap&) { t.SetPixelFormat(pf8bit); }},
        TChangeCase{"FromIndexed", [](TBitmap& t) { Paint(t, pf4bit, 8, 6, 1); }, [](TBitmap&) {},
                    [](TBitmap& t, TBitmap&) { t.SetPixelFormat(pf24bit); }}),
    [](const testing::TestParamInfo<TChangeCase>& i) { return std::string(i.param.Name); });

// The hand-over that restores a failed resize, and keeps a resized image, needs no memory at all.
TEST(BitmapOutOfMemory, TakeFromAllocatesNothing) {
  TBitmap target, source, before;
  Paint(target, pf24bit, 8, 6, 1);
  Paint(source, pf8bit, 20, 10, 2);
  before.Assign(&source);
  {
    TAllocationFailure failure(1);
    target.TakeFrom(source);
    EXPECT_FALSE(failure.Happened());
  }
  EXPECT_TRUE(SameImage(target, before));
  EXPECT_EQ(source.Width(), 0);
  EXPECT_EQ(source.Height(), 0);
  EXPECT_TRUE(HoldsItsPixels(source));
}

}  // namespace
