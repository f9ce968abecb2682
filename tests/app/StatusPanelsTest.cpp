// The status panels' figures: a coordinate keeps its one decimal unless that shows it as 0.0, and a
// point's figures show whole in their panel at every scale, the text before them giving way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

#include <string>

#include "app/StatusPanels.h"

namespace {

struct TFigureCase {
  const char* Name;
  double Value;
  const char* Text;
};

void PrintTo(const TFigureCase& c, std::ostream* os) { *os << c.Name; }

class CoordinateFigure : public testing::TestWithParam<TFigureCase> {};

TEST_P(CoordinateFigure, TellsTheValue) { EXPECT_EQ(CoordinateText(GetParam().Value), GetParam().Text); }

INSTANTIATE_TEST_SUITE_P(
    Values, CoordinateFigure,
    testing::Values(TFigureCase{"Zero", 0, "0.0"}, TFigureCase{"NegativeZero", -0.0, "0.0"},
                    TFigureCase{"OneDecimal", 11.04, "11.0"},
                    TFigureCase{"NegativeOneDecimal", -333333.33, "-333333.3"},
                    TFigureCase{"RoundsUpToATenth", 0.05, "0.1"}, TFigureCase{"HalfAThousandth", 0.0005, "0.0005"},
                    TFigureCase{"AThirdOfAThousandth", -0.000333333, "-0.000333"},
                    TFigureCase{"HundredthsWithoutTrailingZeros", 0.04, "0.04"},
                    TFigureCase{"BelowATenThousandth", 3.3333e-7, "3.33e-07"}, TFigureCase{"Tiny", 1e-9, "1e-09"}),
    [](const testing::TestParamInfo<TFigureCase>& aInfo) { return std::string(aInfo.param.Name); });

TEST(CoordinateFigure, PointJoinsThree) { EXPECT_EQ(PointText(0.0005, 0, -2.25), "(0.0005,0.0,-2.2)"); }

// The panels as the window fills them after a pick, on a bar as wide as the screen or narrower.
struct TPanelsCase {
  const char* Name;
  double Scale;  // the cube's side
  int BarWidth;
};

void PrintTo(const TPanelsCase& c, std::ostream* os) { *os << c.Name; }

class PanelFigures : public testing::TestWithParam<TPanelsCase> {};

TEST_P(PanelFigures, ShowWholeInTheirPanels) {
  const TPanelsCase& c = GetParam();
  const double h = c.Scale / 2;
  TStatusPanels panels;
  panels.resize(c.BarWidth, 22);
  const std::string point = "3D" + PointText(h, -h / 3, h);
  const std::string centre = "FaceCxy" + PointText(2 * h / 3, -h / 3, h);
  const std::string model = PointText(h, h, h) + " F:12, V:8, N:8, T:0 ";
  panels.SetPanelText(0, "Pb(1279,1023), vp(1279,1023), ", point);
  panels.SetPanelText(2, "Load cube.stl (0:2\")");
  panels.SetPanelText(3, "", centre);
  panels.SetPanelText(4, "[a cube with a long name of its own]", model);
  const QFontMetrics metrics = panels.fontMetrics();
  const struct {
    int Panel;
    const std::string& Figures;
  } shown[] = {{0, point}, {3, centre}, {4, model}};
  for (const auto& s : shown) {
    const QString text = panels.ShownText(s.Panel);
    EXPECT_TRUE(text.endsWith(QString::fromStdString(s.Figures))) << text.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(s.Figures)) + 5, panels.PanelRect(s.Panel).width())
        << s.Figures << " in panel " << s.Panel;
    // No figure reads 0.0 where the cube has none at 0.
    for (const char* zero : {"(0.0,", ",0.0,", ",0.0)", "-0.0,", "-0.0)"})
      EXPECT_EQ(s.Figures.find(zero), std::string::npos) << s.Figures;
  }
  EXPECT_LE(panels.PanelRect(4).right(), c.BarWidth);
  // The panels without figures gave way before the model's name did.
  if (panels.PanelRect(1).width() > 0) {
    EXPECT_TRUE(panels.ShownText(4).startsWith("[a cube")) << panels.ShownText(4).toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, PanelFigures,
                         testing::Values(TPanelsCase{"AThousandthOfAUnit", 0.001, 1280}, TPanelsCase{"AUnit", 1, 1280},
                                         TPanelsCase{"AMillionUnits", 1e6, 1280},
                                         TPanelsCase{"AMillionUnitsOnANarrowBar", 1e6, 1000}),
                         [](const testing::TestParamInfo<TPanelsCase>& aInfo) {
                           return std::string(aInfo.param.Name);
                         });

}  // namespace
