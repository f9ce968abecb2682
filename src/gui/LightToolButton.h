#pragma once
// A light button of a lights tool bar (the main window's and the material dialog's): a checkable tool
// button that, over its usual look, draws a small mark in its light's diffuse colour (rectangle for a
// direct light, ellipse for an omni light, triangle for a spot) and the light's index. Any mouse press
// reports the button's tag first, so that the context menu opened by a right press knows its light.
#include <QToolButton>
#include <functional>

#include "platform/Graphics.h"
#include "scene/OpglTypeDefine.h"

struct TLightGlyph {
  TColor Color = 0;  // the light's diffuse colour
  TLightType Tp = ltDirect;
};

// The glyph of light aTag as the light service holds it: its diffuse colour (each channel kept within
// 0..1 first) and its type. False without the service or when it has no such light.
bool LighterGlyph(int aTag, TLightGlyph& aGlyph);

class TLightToolButton : public QToolButton {
  Q_OBJECT

 public:
  // The glyph comes from the light service (LighterGlyph) unless another source is set.
  TLightToolButton(int aTag, QWidget* aParent = nullptr);

  int Tag() const { return FTag; }
  // Where the mark's colour and type come from; without a source no mark is drawn. A source that
  // returns false draws no mark either.
  void SetGlyphSource(std::function<bool(int aTag, TLightGlyph& aGlyph)> aSource) { FGlyphSource = std::move(aSource); }

 signals:
  // Emitted on every mouse press, with any button, before the press is handled.
  void Pressed(int aTag);

 protected:
  void paintEvent(QPaintEvent* aEvent) override;
  void mousePressEvent(QMouseEvent* aEvent) override;

 private:
  int FTag;
  std::function<bool(int, TLightGlyph&)> FGlyphSource;
};
