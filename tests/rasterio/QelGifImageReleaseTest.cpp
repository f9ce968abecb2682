// The GIF graphic handing its picture over: ReleaseTo gives the bitmap AssignTo gives, for pictures
// whose first frame covers the screen, is transparent, is smaller than the screen or is one of several,
// and the picture still draws and saves afterwards.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "common/BitmapCompare.h"
#include "platform/Picture.h"
#include "rasterio/QelGifImageTestSupport.h"

namespace {

using namespace giftest;

class GifReleaseTo : public testing::TestWithParam<const char*> {};

TEST_P(GifReleaseTo, GivesTheBitmapAssignToGives) {
  const std::string path = kGifDir + GetParam();
  TPicture copied, moved;
  ASSERT_NO_THROW(copied.LoadFromFile(path));
  ASSERT_NO_THROW(moved.LoadFromFile(path));
  TBitmap want, got;
  copied.AssignTo(&want);
  moved.ReleaseTo(&got);
  ExpectSamePixels(got, want);
  // What was given away is rendered again when asked for.
  auto* gif = dynamic_cast<TGIFImage*>(moved.Graphic());
  ASSERT_NE(gif, nullptr);
  TBitmap again;
  gif->AssignTo(&again);
  ExpectSamePixels(again, want);
  EXPECT_FALSE(gif->SaveToBuffer().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, GifReleaseTo,
                         testing::Values("im-256.gif", "im-transparent.gif", "im-animated.gif", "im-interlaced.gif",
                                         "netpbm-interlaced-transparent.gif", "ours-local-interlaced.gif",
                                         "ours-animated.gif", "animation/disposal.gif"),
                         [](const testing::TestParamInfo<const char*>& i) {
                           std::string n;
                           for (const char* p = i.param; *p; ++p) n += std::isalnum(uint8_t(*p)) ? *p : '_';
                           return n;
                         });

TEST(GifReleaseTo, AFrameSmallerThanTheScreenIsDrawnOnIt) {
  TGIFImage gif;
  gif.SetWidth(6);
  gif.SetHeight(4);
  AddFrame(gif, 1, 1, 3, 2, {1, 2, 3, 4, 5, 6});
  gif.GlobalColorMap().Add(RGB(10, 20, 30));
  gif.GlobalColorMap().Add(RGB(40, 50, 60));
  TBitmap want, got;
  gif.AssignTo(&want);
  gif.ReleaseTo(&got);
  ExpectSamePixels(got, want);
  EXPECT_EQ(got.Width(), 6);
}

}  // namespace
