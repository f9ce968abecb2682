#pragma once
// The main window's status bar: five painted panels in fixed pastel colours, each with a text, and a
// progress bar that lies over panel 3 while it is visible. A text too long for its panel is shortened
// in its middle with an ellipsis, before a tail that always shows whole (a duration, a point's figures),
// and shows whole in the panel's tool tip. A panel grows to hold its tail; the room it takes past the
// bar's width comes from the other panels' texts, down to their own tails.
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "platform/Graphics.h"

class QProgressBar;

// A coordinate as the panels show it: one decimal, unless that shows a value other than zero as 0.0;
// then three significant digits ("0.000333"), in exponent form below 0.0001 ("3.33e-07", "1e-09").
std::string CoordinateText(double aValue);
// "(x,y,z)" of CoordinateText.
std::string PointText(double aX, double aY, double aZ);

class TStatusPanels : public QWidget {
  Q_OBJECT

 public:
  static constexpr int ProgressPanel = 3;
  // The panel colours, chosen by the panel's index mod 9 (red in the low byte).
  static constexpr std::array<TColor, 9> PanelColors = {0xFF7D7D, 0x7DFF7D, 0x7D7DFF, 0xAA7DFF, 0xAAFF7D,
                                                        0x7DAAFF, 0x7DFFAA, 0xFFAA7D, 0xFF7DAA};

  explicit TStatusPanels(QWidget* aParent = nullptr);

  int PanelCount() const { return static_cast<int>(FWidths.size()); }
  // The whole text, tail included.
  std::string PanelText(int aIndex) const;
  void SetPanelText(int aIndex, const std::string& aText) { SetPanelText(aIndex, aText, ""); }
  void SetPanelText(int aIndex, const std::string& aText, const std::string& aTail);
  // What the panel shows of its text in the widget's font.
  QString ShownText(int aIndex) const;
  // The panel's rectangle in this widget.
  QRect PanelRect(int aIndex) const;
  // The progress bar laid over panel 3 while visible (owned by this widget).
  void SetProgressBar(QProgressBar* aBar);
  // The panel colour as a Qt colour.
  static QColor PanelColor(int aIndex);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* aEvent) override;
  void resizeEvent(QResizeEvent* aEvent) override;
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
  bool event(QEvent* aEvent) override;

 private:
  void PlaceProgressBar();
  // The rectangle a panel's text is drawn in.
  QRect TextRect(int aIndex) const;
  // Each panel's width now: its own, widened to hold its tail, less what the bar's width cannot hold.
  std::vector<int> LaidOutWidths() const;

  std::vector<int> FWidths{350, 200, 200, 200, 200};
  std::vector<std::string> FTexts;
  std::vector<std::string> FTails;
  QProgressBar* FProgressBar = nullptr;
};
