// Tests: tests/app/MainFormLightsTest.cpp tests/gui/MaterialSetDlgTest.cpp
#include "gui/LightToolButton.h"

#include <QMouseEvent>
#include <QPainter>

#include "gui/ListBoxColor.h"
#include "scene/OpglLight.h"

namespace {

// Draws a light's mark and index over a tool button's usual look and reports presses by tag. The
// button keeps no copy of the light: each paint asks the glyph source for colour and type, so a
// changed light shows at the next repaint.
constexpr QRgb kMarkPen = 0x808080;

}  // namespace

bool LighterGlyph(int aTag, TLightGlyph& aGlyph) {
  if (OpglLighter == nullptr || aTag < 0 || aTag >= static_cast<int>(OpglLighter->Lights().size())) return false;
  const TGLLight& light = OpglLighter->Lights()[static_cast<size_t>(aTag)];
  aGlyph.Color = ClampedGLColorToColor(light.DiffuseColor);
  aGlyph.Tp = light.Tp;
  return true;
}

TLightToolButton::TLightToolButton(int aTag, QWidget* aParent)
    : QToolButton(aParent), FTag(aTag), FGlyphSource(LighterGlyph) {}

void TLightToolButton::paintEvent(QPaintEvent* aEvent) {
  QToolButton::paintEvent(aEvent);
  TLightGlyph glyph;
  // Without a glyph the index is left out too, not only the mark.
  if (!FGlyphSource || !FGlyphSource(FTag, glyph)) return;
  QPainter p(this);
  p.setPen(QColor(kMarkPen));
  p.setBrush(ToQColor(glyph.Color));
  // The mark's box runs from (2, 2) up to, not including, (9, 9).
  const QRect box(2, 2, 6, 6);
  switch (glyph.Tp) {
    case ltOmit: p.drawEllipse(box); break;
    case ltSpot: p.drawPolygon(QPolygon({QPoint(2, 2), QPoint(8, 2), QPoint(2, 8)})); break;
    default: p.drawRect(box); break;
  }
  p.setBackgroundMode(Qt::TransparentMode);
  p.setPen(palette().color(QPalette::ButtonText));
  // A larger font starts higher: 9 points give a top of 6, 12 points a top of 3.
  const int top = 15 - font().pointSize();
  p.drawText(QRect(15, top, width() - 15, height() - top), Qt::AlignLeft | Qt::AlignTop, QString::number(FTag));
}

void TLightToolButton::mousePressEvent(QMouseEvent* aEvent) {
  emit Pressed(FTag);
  QToolButton::mousePressEvent(aEvent);
}
