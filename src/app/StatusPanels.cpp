// Tests: tests/app/MainFormTest.cpp tests/app/xvfb/LongWorkProgressTest.cpp
#include "app/StatusPanels.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QProgressBar>
#include <QToolTip>
#include <algorithm>

TStatusPanels::TStatusPanels(QWidget* aParent) : QWidget(aParent), FTexts(FWidths.size()), FTails(FWidths.size()) {
  setMinimumHeight(20);
}

std::string TStatusPanels::PanelText(int aIndex) const {
  if (aIndex < 0 || aIndex >= PanelCount()) return {};
  return FTexts[static_cast<size_t>(aIndex)] + FTails[static_cast<size_t>(aIndex)];
}

void TStatusPanels::SetPanelText(int aIndex, const std::string& aText, const std::string& aTail) {
  if (aIndex < 0 || aIndex >= PanelCount()) return;
  FTexts[static_cast<size_t>(aIndex)] = aText;
  FTails[static_cast<size_t>(aIndex)] = aTail;
  update(PanelRect(aIndex));
}

QRect TStatusPanels::TextRect(int aIndex) const { return PanelRect(aIndex).adjusted(3, 1, -2, 0); }

QString TStatusPanels::ShownText(int aIndex) const {
  if (aIndex < 0 || aIndex >= PanelCount()) return {};
  const QFontMetrics metrics = fontMetrics();
  const QString tail = QString::fromStdString(FTails[static_cast<size_t>(aIndex)]);
  // The tail first: what room is left goes to the text, shortened in its middle, where a file name
  // keeps its start and its extension.
  const int room = std::max(0, TextRect(aIndex).width() - metrics.horizontalAdvance(tail));
  return metrics.elidedText(QString::fromStdString(FTexts[static_cast<size_t>(aIndex)]), Qt::ElideMiddle, room) + tail;
}

QRect TStatusPanels::PanelRect(int aIndex) const {
  int x = 0;
  for (int i = 0; i < aIndex && i < PanelCount(); ++i) x += FWidths[static_cast<size_t>(i)];
  const int w = aIndex >= 0 && aIndex < PanelCount() ? FWidths[static_cast<size_t>(aIndex)] : 0;
  return QRect(x, 0, w, height());
}

QColor TStatusPanels::PanelColor(int aIndex) {
  const TColor c = PanelColors[static_cast<size_t>(aIndex % 9)];
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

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
  QToolTip::hideText();
  aEvent->ignore();
  return true;
}

bool TStatusPanels::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == FProgressBar && aEvent->type() == QEvent::Show) PlaceProgressBar();
  return QWidget::eventFilter(aWatched, aEvent);
}
