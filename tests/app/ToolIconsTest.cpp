// The tool buttons' pictures: every button of the three tool bars gets its own visible picture at the
// tool bar's size and at the high-dpi size; other names get a blank one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <string>
#include <vector>

#include "app/ToolIcons.h"

namespace {

const char* const kButtons[] = {
    "tbOpenFile",      "tbSaveModels", "tbCharity",     "tbHelp",  "tbLanguages", "tbRefresh",   "tbViewSide",
    "tbHome",          "tbZoomIn",     "tbZoomOut",     "tbWidth", "tbMaskRGBA",  "tbShowModes", "tbSettings",
    "tbInitialLights", "tbLighting",   "tbRotateLight", "tbLit0",  "tbLit1",      "tbLit2",      "tbLit3",
    "tbLit4",          "tbLit5",       "tbLit6",        "tbLit7",
};

QImage Picture(const QIcon& aIcon, qreal aDevicePixelRatio) {
  return aIcon.pixmap(QSize(30, 30), aDevicePixelRatio).toImage().convertToFormat(QImage::Format_ARGB32);
}

int OpaquePixels(const QImage& aImage) {
  int count = 0;
  for (int y = 0; y < aImage.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(aImage.constScanLine(y));
    for (int x = 0; x < aImage.width(); ++x) count += qAlpha(row[x]) == 255 ? 1 : 0;
  }
  return count;
}

bool FullyTransparent(const QImage& aImage) {
  for (int y = 0; y < aImage.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(aImage.constScanLine(y));
    for (int x = 0; x < aImage.width(); ++x) {
      if (qAlpha(row[x]) != 0) return false;
    }
  }
  return true;
}

class ToolIconOf : public testing::TestWithParam<const char*> {};

TEST_P(ToolIconOf, DrawsVisiblePictureAtToolBarSize) {
  const QIcon icon = ToolIcon(QString::fromLatin1(GetParam()));
  ASSERT_FALSE(icon.isNull());
  const QImage picture = Picture(icon, 1.0);
  ASSERT_EQ(picture.size(), QSize(30, 30));
  EXPECT_GE(OpaquePixels(picture), 20);
  // The background shows through: the picture is not a filled square.
  EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
}

TEST_P(ToolIconOf, HasHighDpiPicture) {
  const QImage picture = Picture(ToolIcon(QString::fromLatin1(GetParam())), 2.0);
  ASSERT_EQ(picture.size(), QSize(60, 60));
  EXPECT_GE(OpaquePixels(picture), 80);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ToolIconOf, testing::ValuesIn(kButtons),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

class ToolIcons : public testing::Test {};

// A name mixed up in the table would give two buttons the same picture.
TEST_F(ToolIcons, EveryButtonLooksDifferent) {
  std::vector<QImage> pictures;
  for (const char* name : kButtons) pictures.push_back(Picture(ToolIcon(QString::fromLatin1(name)), 1.0));
  for (size_t i = 0; i < pictures.size(); ++i) {
    for (size_t j = i + 1; j < pictures.size(); ++j) {
      EXPECT_NE(pictures[i], pictures[j]) << kButtons[i] << " and " << kButtons[j];
    }
  }
}

TEST_F(ToolIcons, UnknownNamesAreBlank) {
  for (const char* name : {"", "tbNothing", "tbLit8", "tbLit", "tbLit01", "tblit0", "tbOpenFile "}) {
    const QIcon icon = ToolIcon(QString::fromLatin1(name));
    if (icon.isNull()) continue;
    const QImage picture = Picture(icon, 1.0);
    EXPECT_TRUE(picture.isNull() || FullyTransparent(picture)) << '"' << name << '"';
  }
}

}  // namespace
