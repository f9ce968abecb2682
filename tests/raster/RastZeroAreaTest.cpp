// A bitmap of width 0 and height 10 (or the reverse) is not "empty", yet has no pixels: every
// operation must treat it safely.
#include <gtest/gtest.h>

#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "raster/RastTransform.h"
#include "rasterfx/RastProcess.h"

namespace {

// Each row has one of W and H at zero and the other above it. Name becomes the end of the test's
// name, so it must be unique here and hold only letters, digits or underscores.
struct TZeroCase {
  const char* Name;
  TPixelFormat Format;
  int32_t W, H;
};

class RastZeroArea : public testing::TestWithParam<TZeroCase> {};

TEST_P(RastZeroArea, EveryOperationIsSafe) {
  const TZeroCase& c = GetParam();
  TBitmap b;
  b.SetPixelFormat(c.Format);
  b.SetSize(c.W, c.H);
  // The premise of the case: if this shape counted as empty, the calls below would no longer be
  // tried on a non-empty bitmap without pixels.
  ASSERT_FALSE(RastQueryer->IsEmpty_TBitmap(&b));
  TRect r{0, 0, 5, 5};
  EXPECT_NO_THROW(RastProcessor->Invert_TBitmap(&b, nullptr, nullptr));
  EXPECT_NO_THROW(RastProcessor->GrayScale_TBitmap(&b, gsRGB, &r, nullptr));
  EXPECT_NO_THROW(RastProcessor->Dichotomy_TBitmap(&b, 100, nullptr, nullptr, false));
  EXPECT_NO_THROW(RastProcessor->GrayScaleWeight_TBitmap(&b, 1.0, nullptr, nullptr));
  THistogramTable h1, h2, h3, h4;
  EXPECT_NO_THROW(RastManager->GetHistogramTable(&b, h1, h2, h3, h4, &r));
  uint8_t t = 0;
  EXPECT_NO_THROW(RastManager->Threashold_Bayes1(&b, t, nullptr));
  TImageRaw dib{itRGB24, 0, 0, nullptr, 0};
  EXPECT_FALSE(RastManager->TBitmapToDIB(&b, dib, true));
  // Starts null, so the check after the call shows that no block was handed out.
  void* block = nullptr;
  RastManager->TBitmapToDIB(&b, block);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(RastManager->Get8bitColorIndex(&b, clWhite), 0);
  EXPECT_FALSE(RastManager->IsPo2Bmp(&b));
  TBitmap other;
  other.SetSize(3, 3);
  EXPECT_NO_THROW(RastTransformer->BmpResize(&b, &other));
  EXPECT_NO_THROW(RastTransformer->BmpResize(&other, &b));
  EXPECT_NO_THROW(RastTransformer->BmpStretch(&b, &other));
  EXPECT_NO_THROW(RastTransformer->RegularBitmap_PowerOf2(&b));
  // Starts null so that the delete below does nothing when the call makes no mask; a mask it does
  // make belongs to the test.
  TBitmap* mask = nullptr;
  EXPECT_NO_THROW(RastTransformer->GetMaskBitmap(&b, clWhite, mask));
  delete mask;
  uint8_t th = 0;
  EXPECT_FALSE(RastQueryer->Threashold_Auto(&b, th, false));
  TBitmap copy;
  RastManager->CopyTBitmap(&b, &copy);
  RastManager->ConvertTBitmap_To24bit01(&copy);
  RastManager->ConvertTBitmap_To32bit01(&copy);
  // By now b has been through the calls above, so the expected size also catches one that reshaped
  // it.
  EXPECT_EQ(copy.Width(), c.W);
  EXPECT_EQ(copy.Height(), c.H);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RastZeroArea,
                         testing::Values(TZeroCase{"NoColumns24", pf24bit, 0, 10},
                                         TZeroCase{"NoRows32", pf32bit, 10, 0}, TZeroCase{"NoColumns8", pf8bit, 0, 4},
                                         TZeroCase{"NoRows8", pf8bit, 4, 0}),
                         [](const testing::TestParamInfo<TZeroCase>& i) { return i.param.Name; });

}  // namespace
