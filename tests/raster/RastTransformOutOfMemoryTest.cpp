// Resizes the memory cannot hold: each allocation of a resize fails in turn. A resize in place gives the
// resized image or leaves the image as it was; one into another bitmap leaves that bitmap whole and the
// source as it was. No bitmap is ever left sized without its pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/AllocationFailure.h"
#include "common/BitmapCompare.h"
#include "platform/Bitmap.h"
#include "raster/RastTransform.h"

namespace {

void Paint(TBitmap& aBmp, TPixelFormat aFormat, int32_t aWidth, int32_t aHeight) {
  aBmp.SetPixelFormat(aFormat);
  aBmp.SetSize(aWidth, aHeight);
  for (int32_t y = 0; y < aHeight; ++y) {
    uint8_t* row = aBmp.ScanLine(y);
    for (int32_t i = 0; i < aBmp.RowBytes(); ++i) row[i] = uint8_t(11 * y + 5 * i);
  }
}

struct TResizeCase {
  const char* Name;
  TPixelFormat Format;
  TPixelFormat TargetFormat;  // of the other bitmap, for a resize into one
  // Resizes aImage (in place, aOther unused) or aImage into aOther; false when it says it failed.
  bool (*Resize)(TBitmap& aImage, TBitmap& aOther);
  bool InPlace;
};

void PrintTo(const TResizeCase& c, std::ostream* os) { *os << c.Name; }

class RastTransformOutOfMemory : public testing::TestWithParam<TResizeCase> {};

TEST_P(RastTransformOutOfMemory, LeavesEveryBitmapWhole) {
  const TResizeCase& c = GetParam();
  const auto make = [&](std::unique_ptr<TBitmap>& aImage, std::unique_ptr<TBitmap>& aOther) {
    aImage = std::make_unique<TBitmap>();
    aOther = std::make_unique<TBitmap>();
    Paint(*aImage, c.Format, 23, 13);
    Paint(*aOther, c.TargetFormat, 3, 2);
  };
  std::unique_ptr<TBitmap> before, beforeOther, done, doneOther, image, other;
  make(before, beforeOther);
  make(done, doneOther);
  ASSERT_TRUE(c.Resize(*done, *doneOther));
  bool resized = false;
  const int64_t failures = FailEachAllocation(
      [&] {
        make(image, other);
        resized = false;
      },
      [&] { resized = c.Resize(*image, *other); },
      [&](const TFailedRun& aRun) {
        ASSERT_TRUE(HoldsItsPixels(*image)) << "allocation " << aRun.Nth << ": the image lost its pixels";
        ASSERT_TRUE(HoldsItsPixels(*other)) << "allocation " << aRun.Nth << ": the target lost its pixels";
        const bool gave = resized && !aRun.Raised;
        if (c.InPlace) {
          EXPECT_TRUE(SameImage(*image, gave ? *done : *before)) << "allocation " << aRun.Nth;
          return;
        }
        EXPECT_TRUE(SameImage(*image, *before)) << "allocation " << aRun.Nth << ": the source changed";
        if (gave) {
          EXPECT_TRUE(SameImage(*other, *doneOther)) << "allocation " << aRun.Nth;
        }
      });
  EXPECT_GT(failures, 0);
}

// The power-of-two form swallows its failure and says it: false leaves the image of its old size.
bool PowerOf2(TBitmap& aImage, TBitmap&) {
  const int32_t w = aImage.Width();
  const bool resized = RastTransformer->RegularBitmap_PowerOf2(&aImage);
  EXPECT_EQ(resized, aImage.Width() != w);
  return resized;
}

INSTANTIATE_TEST_SUITE_P(
    Resizes, RastTransformOutOfMemory,
    testing::Values(TResizeCase{"PowerOf2", pf24bit, pf24bit, PowerOf2, true},
                    TResizeCase{"PowerOf2Indexed", pf8bit, pf8bit, PowerOf2, true},
                    TResizeCase{"InPlace", pf24bit, pf24bit,
                                [](TBitmap& b, TBitmap&) { return RastTransformer->BmpResize(&b, 40, 9); }, true},
                    // Four bits go through 24 and back, in the image and in its copy.
                    TResizeCase{"InPlaceByScale", pf4bit, pf4bit,
                                [](TBitmap& b, TBitmap&) { return RastTransformer->BmpResize(&b, 1.7); }, true},
                    TResizeCase{"IntoAnother", pf24bit, pf8bit,
                                [](TBitmap& b, TBitmap& o) { return RastTransformer->BmpResize(&b, &o, 40, 9); },
                                false}),
    [](const testing::TestParamInfo<TResizeCase>& i) { return std::string(i.param.Name); });

}  // namespace
