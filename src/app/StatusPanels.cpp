// Tests: tests/app/MainFormTest.cpp tests/app/xvfb/LongWorkProgressTest.cpp
#include "app/StatusPanels.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QProgressBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// TextRect's margins, left and right.
constexpr int kTextMargins = 5;

// aFormat must take an int and then a double, as "%.*f" does, where the star reads aDigits. The
// result is cut at 63 characters.
std::string Printed(const char* aFormat, int aDigits, double aValue) {
  char text[64];
  std::snprintf(text, sizeof text, aFormat, aDigits, aValue);
  return text;
}

}  // namespace

std::string CoordinateText(double aValue) {
  // Negative zero compares equal to 0 too, so it gets no sign.
  if (aValue == 0) return "0.0";
  std::string text = Printed("%.*f", 1, aValue);
  // A small negative value prints as "-0.0", so both spellings of zero go on to the finer forms.
  if (text != "0.0" && text != "-0.0") return text;
  const double size = std::fabs(aValue);
  if (size < 1e-4) return Printed("%.*g", 3, aValue);
  // Three significant digits: for 0.04 the logarithm's floor is -2, giving 4 decimals and
  // "0.0400". Values here need 4 to 6 decimals and hold a digit other than zero, which stops the
  // loop below before the point.
  text = Printed("%.*f", 2 - static_cast<int>(std::floor(std::log10(size))), aValue);
  // Trailing zeros tell nothing: 0.0400 reads 0.04.
  while (text.back() == '0') text.pop_back();
  return text;
}

std::string PointText(double aX, double aY, double aZ) {
  return "(" + CoordinateText(aX) + "," + CoordinateText(aY) + "," + CoordinateText(aZ) + ")";
}

// FTexts and FTails take their size from FWidths, which works because FWidths is declared before
// them and so is initialised first.
TStatusPanels::TStatusPanels(QWidget* aParent) : QWidget(aParent), FTexts(FWidths.size()), FTails(FWidths.size()) {
  setMinimumHeight(20);
}

std::string TStatusPanels::PanelText(int aIndex) const {
  if (aIndex < 0 || aIndex >= PanelCount()) return {};
  return FTexts[static_cast<size_t>(aIndex)] + FTails[static_cast<size_t>(aIndex)];
}

void TStatusPanels::SetPanelText(int aIndex, const std::string& aText, const std::string& aTail) {
  if (aIndex < 0 || aIndex >= PanelCount()) return;
  // Compared before the new tail is stored; afterwards the two would be equal and the layout would
  // not be refreshed.
  const bool widths = FTails[static_cast<size_t>(aIndex)] != aTail;
  FTexts[static_cast<size_t>(aIndex)] = aText;
  FTails[static_cast<size_t>(aIndex)] = aTail;
  // A new tail may move every panel.
  if (widths) {
    update();
    PlaceProgressBar();
  } else {
    update(PanelRect(aIndex));
  }
}

// The 3 on the left and 2 on the right add up to kTextMargins, which LaidOutWidths reserves beside
// a tail; change them together.
QRect TStatusPanels::TextRect(int aIndex) const { return PanelRect(aIndex).adjusted(3, 1, -2, 0); }

// With no tails the widths sum to 1150. In a bar 900 wide the excess is 250: the last panel gives
// its 200 and panel 3 the other 50, leaving 350, 200, 200, 150, 0.
std::vector<int> TStatusPanels::LaidOutWidths() const {
  const QFontMetrics metrics = fontMetrics();
  std::vector<int> widths = FWidths, floors(FWidths.size());
  int total = 0;
  for (size_t i = 0; i < widths.size(); ++i) {
    floors[i] = FTails[i].empty() ? 0 : metrics.horizontalAdvance(QString::fromStdString(FTails[i])) + kTextMargins;
    widths[i] = std::max(widths[i], floors[i]);
    total += widths[i];
  }
  // Past the bar's width the last panels' texts give way first, each down to its tail.
  int excess = total - width();
  // The test comes before the decrement, so the unsigned index runs from the last panel to 0
  // without wrapping. If the tails alone are too wide, some excess remains and the panels run past
  // the right edge.
  for (size_t i = widths.size(); i-- > 0 && excess > 0;) {
    const int give = std::min(excess, widths[i] - floors[i]);
    widths[i] -= give;
    excess -= give;
  }
  return widths;
}

QString TStatusPanels::ShownText(int aIndex) const {
  if (aIndex < 0 || aIndex >= PanelCount()) return {};
  const QFontMetrics metrics = fontMetrics();
  const QString tail = QString::fromStdString(FTails[static_cast<size_t>(aIndex)]);
  // The tail first: what room is left goes to the text, shortened in its middle, where a file name
  // keeps its start and its extension.
  const int room = std::max(0, TextRect(aIndex).width() - metrics.horizontalAdvance(tail));
  return metrics.elidedText(QString::fromStdString(FTexts[static_cast<size_t>(aIndex)]), Qt::ElideMiddle, room) + tail;
}

// An index outside the panels gives a rectangle of width 0.
QRect TStatusPanels::PanelRect(int aIndex) const {
  const std::vector<int> widths = LaidOutWidths();
  int x = 0;
  for (int i = 0; i < aIndex && i < PanelCount(); ++i) x += widths[static_cast<size_t>(i)];
  const int w = aIndex >= 0 && aIndex < PanelCount() ? widths[static_cast<size_t>(aIndex)] : 0;
  return QRect(x, 0, w, height());
}

// aIndex must not be negative. Red is the low byte, so 0xFF7D7D comes out as red 7D, green 7D,
// blue FF, a light blue.
QColor TStatusPanels::PanelColor(int aIndex) {
  const TColor c = PanelColors[static_cast<size_t>(aIndex % 9)];
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The filter is moved from the old bar to the new one, since eventFilter places the bar when it is
// shown. The old bar keeps its parent.
void TStatusPanels::SetProgressBar(QProgressBar* aBar) {
  if (FProgressBar != nullptr) FProgressBar->removeEventFilter(this);
  FProgressBar = aBar;
  if (FProgressBar == nullptr) return;
  FProgressBar->setParent(this);
  FProgressBar->installEventFilter(this);
  PlaceProgressBar();
}

QSize TStatusPanels::sizeHint() const {
  int w = 0;
  for (int pw : FWidths) w += pw;
  return QSize(w, 22);
}

// Runs on a resize, a changed tail and the bar's own Show event, as each can leave the bar off its
// panel.
void TStatusPanels::PlaceProgressBar() {
  if (FProgressBar == nullptr || !FProgressBar->isVisibleTo(this)) return;
  FProgressBar->setGeometry(PanelRect(ProgressPanel).adjusted(1, 1, -1, -1));
  FProgressBar->raise();
}

void TStatusPanels::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A dark text reads well on every pastel panel colour.
  const QColor textColor(0x20, 0x20, 0x20);
  for (int i = 0; i < PanelCount(); ++i) {
    const QRect r = PanelRect(i);
    painter.fillRect(r, PanelColor(i));
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so both are
    // reduced to keep it inside the panel.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.setPen(textColor);
    painter.drawText(TextRect(i), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ShownText(i));
  }
}

void TStatusPanels::resizeEvent(QResizeEvent*) { PlaceProgressBar(); }

bool TStatusPanels::event(QEvent* aEvent) {
  if (aEvent->type() != QEvent::ToolTip) return QWidget::event(aEvent);
  const auto* help = static_cast<QHelpEvent*>(aEvent);
  for (int i = 0; i < PanelCount(); ++i) {
    if (!PanelRect(i).contains(help->pos())) continue;
    const QString whole = QString::fromStdString(PanelText(i));
    // Only a shortened text needs its tip.
    if (ShownText(i) != whole) {
      QToolTip::showText(help->globalPos(), whole, this, PanelRect(i));
      return true;
    }
  }
  // Reached when the pointer is over no panel or over one whose text shows whole; a tip left from
  // another panel is taken down.
  QToolTip::hideText();
  aEvent->ignore();
  return true;
}

// The event is only observed: the base class's answer lets it go on to the bar.
bool TStatusPanels::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == FProgressBar && aEvent->type() == QEvent::Show) PlaceProgressBar();
  return QWidget::eventFilter(aWatched, aEvent);
}
