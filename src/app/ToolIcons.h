#pragma once
// The pictures of the main window's tool buttons, drawn in code: a flat style with 2-pixel strokes on a
// transparent background, laid out on a 30 by 30 grid and drawn again at twice the size for high-dpi
// screens. Needs a QGuiApplication (the light buttons' digits use a font).
#include <QIcon>
#include <QString>

// The icon of a main-window tool button, drawn at 30x30 (and 60x60 for high-dpi) ; a blank icon for an unknown name.
QIcon ToolIcon(const QString& aButtonName);
