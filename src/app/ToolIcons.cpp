/*
 * Paints button icons in code instead of loading image files. ToolIcon asks PainterOf for the
 * paint function that belongs to a button's name, and Render runs it on a transparent image, once
 * at 30 pixels and once at 60. The paint functions work in units of a 30 by 30 grid, which Render
 * scales to the image, so pen widths and font sizes are grid units too. They share a palette and
 * small drawing helpers. Those helpers leave their pen and brush set on the painter, so code that
 * draws directly afterwards has to set its own first.
 */
#include "app/ToolIcons.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QRadialGradient>
#include <QtMath>

#include <array>
#include <functional>
#include <utility>

namespace {

// Every picture is laid out on this grid and scaled to the size asked for.
constexpr int kGrid = 30;

// A restrained palette: one blue accent, a warm yellow for light, neutrals for the rest.
const QColor kInk(0x3A, 0x46, 0x54);
const QColor kPaper(0xF4, 0xF6, 0xF9);
const QColor kSteel(0xD5, 0xDC, 0xE4);
const QColor kMetal(0x8C, 0x99, 0xA6);
const QColor kBlue(0x2F, 0x7D, 0xE1);
const QColor kBlueLight(0xCF, 0xE2, 0xFB);
const QColor kAmber(0xF0, 0xA8, 0x30);
const QColor kAmberLight(0xFF, 0xD3, 0x6B);
const QColor kRed(0xE5, 0x48, 0x4D);

// The lights' own tints, by light number.
const std::array<QColor, 8> kLightTints = {
    QColor(0xE5, 0x48, 0x4D),  // red
    QColor(0x1F, 0x8F, 0x3A),  // half green
    QColor(0x2F, 0x6F, 0xE4),  // blue
    QColor(0x9B, 0xE2, 0x2D),  // lime
    QColor(0xF5, 0x9B, 0x23),  // orange
    QColor(0x8E, 0x5A, 0xE8),  // violet
    QColor(0x1F, 0xB5, 0xC9),  // cyan
    QColor(0xE4, 0x54, 0xA6),  // pink
};

// Coloured shapes are outlined in a darker shade of their own colour, neutral ones in ink.
QColor Edge(const QColor& aFill) { return aFill.darker(150); }

// A weighted brightness from 0 to 255, with green counting most. Lime (155, 226, 45) gives about
// 184 and is light; blue (47, 111, 228) gives about 105 and is not. PaintLight picks the number's
// colour by it.
bool IsLight(const QColor& aColour) {
  return 0.299 * aColour.red() + 0.587 * aColour.green() + 0.114 * aColour.blue() > 150.0;
}

// Round caps reach half the width beyond a line's ends, so strokes look a little longer than their
// coordinates say.
QPen Stroke(const QColor& aColour, qreal aWidth = 2.0) {
  return QPen(aColour, aWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The outline is centred on the path: half its width lies outside, which counts when a shape comes
// near the grid's edge.
void FillAndOutline(QPainter& p, const QPainterPath& aPath, const QColor& aFill, const QColor& aEdge,
                    qreal aWidth = 2.0) {
  p.setPen(Stroke(aEdge, aWidth));
  p.setBrush(aFill);
  p.drawPath(aPath);
}

void FillAndOutline(QPainter& p, const QPolygonF& aPolygon, const QColor& aFill, const QColor& aEdge,
                    qreal aWidth = 2.0) {
  // addPolygon leaves the path open. Without closeSubpath the shape would be filled, but the edge
  // from the last point to the first would have no outline.
  QPainterPath path;
  path.addPolygon(aPolygon);
  path.closeSubpath();
  FillAndOutline(p, path, aFill, aEdge, aWidth);
}

void Line(QPainter& p, QPointF aFrom, QPointF aTo, const QColor& aColour, qreal aWidth = 2.0) {
  p.setPen(Stroke(aColour, aWidth));
  p.drawLine(aFrom, aTo);
}

// Leaves the painter without a pen, so a shape drawn directly after it gets no outline until a pen
// is set.
void Dot(QPainter& p, QPointF aCentre, qreal aRadius, const QColor& aColour) {
  p.setPen(Qt::NoPen);
  p.setBrush(aColour);
  p.drawEllipse(aCentre, aRadius, aRadius);
}

QRectF CircleBox(QPointF aCentre, qreal aRadius) {
  return QRectF(aCentre.x() - aRadius, aCentre.y() - aRadius, 2 * aRadius, 2 * aRadius);
}

// Degrees run counter-clockwise from 3 o'clock, as in QPainter's arcs. The sine is subtracted
// because y grows downwards: around (15, 15) with radius 12.5, 90 degrees is (15, 2.5), the top.
QPointF OnCircle(QPointF aCentre, qreal aRadius, qreal aDegrees) {
  const qreal a = qDegreesToRadians(aDegrees);
  return {aCentre.x() + aRadius * qCos(a), aCentre.y() - aRadius * qSin(a)};
}

// An arc (angles as QPainter takes them: counter-clockwise from 3 o'clock) with an arrow head at its end
// that points the way the arc turns.
void CircularArrow(QPainter& p, QPointF aCentre, qreal aRadius, qreal aStart, qreal aSweep, const QColor& aColour,
                   qreal aWidth, qreal aHead) {
  // A negative sweep is clockwise; the sign turns both the trim and the head's direction.
  const qreal turn = aSweep < 0 ? -1.0 : 1.0;
  // The arc stops short so that its round cap hides under the head.
  const qreal trim = qRadiansToDegrees(aHead * 0.3 / aRadius) * turn;
  QPainterPath arc;
  arc.arcMoveTo(CircleBox(aCentre, aRadius), aStart);
  // For PaintRefresh, with head 8 and radius 9.5, the trim is about 14.5 degrees, so the line
  // covers 280.5 of the 295 degrees while the head sits at the full sweep.
  arc.arcTo(CircleBox(aCentre, aRadius), aStart, aSweep - trim);
  p.setPen(Stroke(aColour, aWidth));
  p.setBrush(Qt::NoBrush);
  p.drawPath(arc);

  const qreal end = qDegreesToRadians(aStart + aSweep);
  const QPointF tip = OnCircle(aCentre, aRadius, aStart + aSweep);
  // The unit tangent at the arc's end. At 0 degrees, turning counter-clockwise, it is (0, -1),
  // straight up on the screen; side is the same vector after a quarter turn.
  const QPointF ahead = QPointF(-qSin(end), -qCos(end)) * turn;
  const QPointF side(-ahead.y(), ahead.x());
  // The head is aHead long, 0.6 of it ahead of the arc's end and 0.4 behind, and 1.24 times aHead
  // wide at its back.
  const QPolygonF head{tip + ahead * (aHead * 0.6), tip - ahead * (aHead * 0.4) + side * (aHead * 0.62),
                       tip - ahead * (aHead * 0.4) - side * (aHead * 0.62)};
  p.setPen(Stroke(aColour, 1.0));
  p.setBrush(aColour);
  p.drawPolygon(head);
}

// Text filled as outlines, centred on aCentre; glyph outlines scale cleanly to the high-dpi size.
void CentredText(QPainter& p, const QString& aText, QPointF aCentre, int aPixelSize, const QColor& aColour) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  font.setPixelSize(aPixelSize);
  QPainterPath path;
  path.addText(0, 0, font, aText);
  // Centres the box of the outlines themselves, not the font's line box, so a digit sits in the
  // middle whatever the font's ascent and descent are.
  path.translate(aCentre - path.boundingRect().center());
  p.fillPath(path, aColour);
}

// A light bulb: a round glass of radius aRadius around aCentre, narrowing to a screw base below it.
void Bulb(QPainter& p, QPointF aCentre, qreal aRadius, const QColor& aGlass) {
  const qreal x = aCentre.x();
  const qreal y = aCentre.y();
  const qreal r = aRadius;
  // Half the neck's width; the glass and the screw base both use it, so they meet with equal
  // sides.
  const qreal neck = 0.48 * r;
  const qreal neckY = y + 1.3 * r;

  QPainterPath glass;
  // The glass starts at the lower left (225 degrees) and runs clockwise over the top to the lower
  // right (-45). The two curves then narrow it to the neck, the second ending where the arc began.
  glass.arcMoveTo(CircleBox(aCentre, r), 225);
  glass.arcTo(CircleBox(aCentre, r), 225, -270);
  glass.quadTo(QPointF(x + neck, y + r), QPointF(x + neck, neckY));
  glass.lineTo(x - neck, neckY);
  glass.quadTo(QPointF(x - neck, y + r), OnCircle(aCentre, r, 225));
  glass.closeSubpath();

  const qreal baseH = 0.62 * r;
  QPainterPath base;
  base.addRoundedRect(QRectF(x - neck, neckY, 2 * neck, baseH), 1.0, 1.0);
  FillAndOutline(p, base, kMetal, kInk, 1.6);
  Line(p, QPointF(x - neck + 0.8, neckY + baseH * 0.5), QPointF(x + neck - 0.8, neckY + baseH * 0.5), kInk, 1.0);
  Dot(p, QPointF(x, neckY + baseH + 0.9), qMax(1.2, 0.2 * r), kInk);
  // Drawn after the base so that the glass's outline lies over the seam between them.
  FillAndOutline(p, glass, aGlass, Edge(aGlass), 1.8);

  // A glint on the glass.
  QPainterPath glint;
  // A short arc inside the glass at its upper left, from 105 to 160 degrees. The width has a floor
  // of 1.2, which takes effect for the radius 6 bulb, where 0.18 * r would be 1.08.
  glint.arcMoveTo(CircleBox(aCentre, 0.62 * r), 105);
  glint.arcTo(CircleBox(aCentre, 0.62 * r), 105, 55);
  p.setPen(Stroke(QColor(255, 255, 255, 190), qMax(1.2, 0.18 * r)));
  p.setBrush(Qt::NoBrush);
  p.drawPath(glint);
}

// Clears a disc so that a badge drawn on it stands apart from the picture under it.
void ClearDisc(QPainter& p, QPointF aCentre, qreal aRadius) {
  // In Clear mode the disc's pixels become transparent and its colour does not matter. restore
  // brings back the mode as well as the pen and brush; without it later drawing would go on
  // erasing. The image needs an alpha channel for this, which Render gives it.
  p.save();
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  Dot(p, aCentre, aRadius, Qt::black);
  p.restore();
}

void Magnifier(QPainter& p) {
  const QPointF lens(12.5, 12.5);
  // The handle comes first, so the lens drawn over it hides its rounded inner end.
  Line(p, QPointF(19, 19), QPointF(25.5, 25.5), kInk, 4.0);
  p.setPen(Stroke(kInk));
  p.setBrush(kBlueLight);
  p.drawEllipse(lens, 8.5, 8.5);
  // This bar is the minus sign of PaintZoomOut and the level half of the plus in PaintZoomIn.
  Line(p, QPointF(8.5, 12.5), QPointF(16.5, 12.5), kBlue, 2.2);
}

// ---- the buttons ----

void PaintOpenFile(QPainter& p) {
  QPainterPath back;
  back.moveTo(4, 24);
  back.lineTo(4, 8);
  back.quadTo(4, 6, 6, 6);
  back.lineTo(11, 6);
  back.lineTo(13.5, 8.5);
  back.lineTo(22, 8.5);
  back.quadTo(24, 8.5, 24, 10.5);
  back.lineTo(24, 24);
  back.closeSubpath();
  FillAndOutline(p, back, kAmber, Edge(kAmber));
  // The front leaf shares the back's lower left corner and is painted second, so it covers the
  // back's lower part and the folder looks open.
  FillAndOutline(p, QPolygonF{{4, 24}, {9, 13.5}, {28, 13.5}, {23, 24}}, kAmberLight, Edge(kAmber));
}

void PaintSaveModels(QPainter& p) {
  QPainterPath body;
  body.moveTo(7, 4.5);
  body.lineTo(21, 4.5);
  body.lineTo(25.5, 9);
  body.lineTo(25.5, 23.5);
  body.quadTo(25.5, 25.5, 23.5, 25.5);
  body.lineTo(6.5, 25.5);
  body.quadTo(4.5, 25.5, 4.5, 23.5);
  body.lineTo(4.5, 7);
  body.quadTo(4.5, 4.5, 7, 4.5);
  body.closeSubpath();
  FillAndOutline(p, body, kBlue, Edge(kBlue));
  // Shutter with its slot, and the label.
  FillAndOutline(p, QPolygonF{{9.5, 5.5}, {19.5, 5.5}, {19.5, 11.5}, {9.5, 11.5}}, kSteel, Edge(kBlue), 1.6);
  // The shutter's outline pen is still set here; without NoPen the narrow slot would be outlined
  // and grow.
  p.setPen(Qt::NoPen);
  p.setBrush(Edge(kBlue));
  p.drawRect(QRectF(15.5, 7, 2.2, 3));
  QPainterPath label;
  label.addRoundedRect(QRectF(8.5, 15.5, 13, 10), 1.0, 1.0);
  FillAndOutline(p, label, kPaper, Edge(kBlue), 1.6);
  Line(p, QPointF(11, 19), QPointF(19, 19), kMetal, 1.2);
  Line(p, QPointF(11, 22), QPointF(19, 22), kMetal, 1.2);
}

void PaintCharity(QPainter& p) {
  QPainterPath heart;
  // The outline mirrors itself around x = 15: each point at x on the left has its partner at 30 -
  // x, such as 5.8 and 24.2. A change to one side needs the same change on the other.
  heart.moveTo(15, 25.5);
  heart.cubicTo(6, 19.5, 3, 14.5, 3, 10.5);
  heart.cubicTo(3, 6.8, 5.8, 4.5, 9, 4.5);
  heart.cubicTo(11.5, 4.5, 13.5, 6, 15, 8.5);
  heart.cubicTo(16.5, 6, 18.5, 4.5, 21, 4.5);
  heart.cubicTo(24.2, 4.5, 27, 6.8, 27, 10.5);
  heart.cubicTo(27, 14.5, 24, 19.5, 15, 25.5);
  heart.closeSubpath();
  FillAndOutline(p, heart, kRed, Edge(kRed));
  QPainterPath glint;
  glint.arcMoveTo(CircleBox(QPointF(9.5, 10.5), 3.2), 100);
  glint.arcTo(CircleBox(QPointF(9.5, 10.5), 3.2), 100, 70);
  p.setPen(Stroke(QColor(255, 255, 255, 200), 1.6));
  p.setBrush(Qt::NoBrush);
  p.drawPath(glint);
}

void PaintHelp(QPainter& p) {
  p.setPen(Stroke(Edge(kBlue)));
  p.setBrush(kBlue);
  p.drawEllipse(QPointF(15, 15), 12, 12);
  QPainterPath mark;
  // The hook runs clockwise from 160 degrees to -55, the lower right, and the curve then leads it
  // back to the middle line above the dot.
  mark.arcMoveTo(CircleBox(QPointF(15, 11.8), 4), 160);
  mark.arcTo(CircleBox(QPointF(15, 11.8), 4), 160, -215);
  mark.quadTo(QPointF(15, 15.5), QPointF(15, 18));
  p.setPen(Stroke(Qt::white, 2.6));
  p.setBrush(Qt::NoBrush);
  p.drawPath(mark);
  Dot(p, QPointF(15, 22), 1.6, Qt::white);
}

// A speech bubble: a rounded box with a tail from its lower edge.
QPainterPath Bubble(const QRectF& aBox, const QPolygonF& aTail) {
  QPainterPath box;
  box.addRoundedRect(aBox, 3, 3);
  QPainterPath tail;
  tail.addPolygon(aTail);
  tail.closeSubpath();
  // United into one contour, so no line is drawn between box and tail. The tail's base has to
  // reach into the box for that: in PaintLanguages it lies one unit above each box's lower edge.
  return box.united(tail);
}

void PaintLanguages(QPainter& p) {
  // The paper bubble goes first and the blue one overlaps it. Its text lines start at x = 20.5,
  // clear of the blue box, which ends at 18.
  FillAndOutline(p, Bubble(QRectF(12.5, 10.5, 14, 11.5), QPolygonF{{20, 21}, {24.5, 26}, {23.5, 21}}), kPaper, kInk);
  Line(p, QPointF(20.5, 14.5), QPointF(23.5, 14.5), kInk, 1.6);
  Line(p, QPointF(20.5, 18), QPointF(23.5, 18), kInk, 1.6);
  FillAndOutline(p, Bubble(QRectF(3, 3.5, 15, 13.5), QPolygonF{{6, 16}, {5.5, 21.5}, {11, 16}}), kBlue, Edge(kBlue));
  QPainterPath letter;
  letter.moveTo(6.8, 14);
  letter.lineTo(10.5, 6.2);
  letter.lineTo(14.2, 14);
  // A second moveTo keeps the crossbar a stroke of its own, not joined to the letter's leg.
  letter.moveTo(8.2, 11.3);
  letter.lineTo(12.8, 11.3);
  p.setPen(Stroke(Qt::white, 2.0));
  p.setBrush(Qt::NoBrush);
  p.drawPath(letter);
}

// The arrow turns clockwise from 60 degrees to -235, which is 125, leaving a gap of 65 degrees at
// the top.
void PaintRefresh(QPainter& p) { CircularArrow(p, QPointF(15, 15.5), 9.5, 60, -295, kBlue, 2.6, 8); }

void PaintViewSide(QPainter& p) {
  const QPointF top(15, 3.5), right(25.5, 9.5), centre(15, 15.5), left(4.5, 9.5);
  const QPointF bottom(15, 27), rightBottom(25.5, 21), leftBottom(4.5, 21);
  // The three faces share the corner called centre and their outer points form a hexagon, so
  // moving one point means moving it in each face that uses it.
  FillAndOutline(p, QPolygonF{top, right, centre, left}, kPaper, kInk, 1.8);
  FillAndOutline(p, QPolygonF{left, centre, bottom, leftBottom}, kSteel, kInk, 1.8);
  FillAndOutline(p, QPolygonF{centre, right, rightBottom, bottom}, kBlue, kInk, 1.8);
}

void PaintHome(QPainter& p) {
  // The order does the hiding: the roof, painted after the chimney and the walls, covers the
  // chimney's foot and the walls' upper edge.
  FillAndOutline(p, QPolygonF{{19.5, 5}, {22.5, 5}, {22.5, 11}, {19.5, 11}}, kSteel, kInk, 1.6);
  FillAndOutline(p, QPolygonF{{7, 13}, {23, 13}, {23, 26}, {7, 26}}, kPaper, kInk);
  FillAndOutline(p, QPolygonF{{3, 15}, {15, 4}, {27, 15}}, kBlue, Edge(kBlue));
  FillAndOutline(p, QPolygonF{{12.5, 19}, {17.5, 19}, {17.5, 26}, {12.5, 26}}, kAmber, Edge(kAmber), 1.6);
}

void PaintZoomIn(QPainter& p) {
  Magnifier(p);
  Line(p, QPointF(12.5, 8.5), QPointF(12.5, 16.5), kBlue, 2.2);
}

void PaintZoomOut(QPainter& p) { Magnifier(p); }

// A triangle split in four: one part filled, the middle ones as lines, the last as its corner points only.
void PaintPolygonMode(QPainter& p) {
  const QPointF top(15, 4), left(3.5, 25), right(26.5, 25);
  const QPointF midLeft = (top + left) / 2, midRight = (top + right) / 2, midBottom = (left + right) / 2;
  FillAndOutline(p, QPolygonF{left, midLeft, midBottom}, kBlueLight, kBlue);
  // This four-sided shape has no fill, and the line from midLeft to midRight splits it into the
  // top and middle triangles. The lower right triangle gets no edges of its own towards the
  // corner, just the dots, which go last to lie over the line ends.
  FillAndOutline(p, QPolygonF{top, midRight, midBottom, midLeft}, Qt::transparent, kBlue);
  Line(p, midLeft, midRight, kBlue);
  for (const QPointF& v : {top, left, right, midLeft, midRight, midBottom}) Dot(p, v, 2.3, kInk);
}

void PaintMaskRGBA(QPainter& p) {
  const QPointF red(15, 10), green(10.2, 18.3), blue(19.8, 18.3);
  const qreal r = 7.8;
  // Added like light, so the overlaps show the mixed colours.
  p.save();
  // Plus adds the channels and stops at 255. Where red and green overlap, (232, 60, 60) and (60,
  // 190, 80) make (255, 250, 140), a light yellow. The restore below ends this mode before the
  // outline is drawn.
  p.setCompositionMode(QPainter::CompositionMode_Plus);
  Dot(p, red, r, QColor(0xE8, 0x3C, 0x3C));
  Dot(p, green, r, QColor(0x3C, 0xBE, 0x50));
  Dot(p, blue, r, QColor(0x3C, 0x6E, 0xEB));
  p.restore();
  // The discs are joined into one shape so that the ink follows just the outer contour and no arcs
  // cross the mixed colours.
  QPainterPath all;
  for (const QPointF& c : {red, green, blue}) {
    QPainterPath disc;
    disc.addEllipse(c, r, r);
    all = all.united(disc);
  }
  p.setPen(Stroke(kInk, 1.4));
  p.setBrush(Qt::NoBrush);
  p.drawPath(all);
}

// A sphere wrapped in a checker texture: the front half of a longitude/latitude grid projected onto the
// view, shaded from the upper left.
void PaintShowModes(QPainter& p) {
  const QPointF centre(15, 15);
  const qreal r = 11.5;
  // A straight-on view without perspective: latitude and longitude 0 fall on the centre, and
  // longitude 90 on the equator falls on the right edge. Longitudes from -90 to 90 therefore cover
  // the visible half.
  const auto project = [&](qreal aLat, qreal aLon) {
    const qreal lat = qDegreesToRadians(aLat);
    const qreal lon = qDegreesToRadians(aLon);
    return QPointF(centre.x() + r * qCos(lat) * qSin(lon), centre.y() - r * qSin(lat));
  };
  // The paper disc supplies the light squares; the loops add just the blue ones, where i + j is
  // even, in cells of 30 degrees.
  Dot(p, centre, r, kPaper);
  constexpr int kCells = 6;
  constexpr qreal kStep = 180.0 / kCells;
  constexpr int kSteps = 6;
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  for (int i = 0; i < kCells; ++i) {
    for (int j = 0; j < kCells; ++j) {
      if ((i + j) % 2 != 0) continue;
      const qreal lat0 = -90 + i * kStep, lon0 = -90 + j * kStep;
      QPolygonF cell;
      // The four loops walk round the cell: lower edge, right, upper, left. The last two count
      // down so that the outline does not cross itself. The sides need points in between because a
      // line of longitude appears curved.
      for (int s = 0; s <= kSteps; ++s) cell << project(lat0, lon0 + kStep * s / kSteps);
      for (int s = 0; s <= kSteps; ++s) cell << project(lat0 + kStep * s / kSteps, lon0 + kStep);
      for (int s = kSteps; s >= 0; --s) cell << project(lat0 + kStep, lon0 + kStep * s / kSteps);
      for (int s = kSteps; s >= 0; --s) cell << project(lat0 + kStep * s / kSteps, lon0);
      p.drawPolygon(cell);
    }
  }
  // The highlight fades out at 0.4 of the radius, 6.8 units from (11, 10), and darkens from there
  // outwards. It is translucent and painted over the checker, so the squares stay visible.
  QRadialGradient shade(QPointF(11, 10), 17);
  shade.setColorAt(0.0, QColor(255, 255, 255, 170));
  shade.setColorAt(0.4, QColor(255, 255, 255, 0));
  shade.setColorAt(1.0, QColor(0, 0, 0, 120));
  p.setBrush(shade);
  p.drawEllipse(centre, r, r);
  p.setPen(Stroke(kInk, 1.6));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(centre, r, r);
}

void PaintSettings(QPainter& p) {
  const QPointF centre(15, 15);
  constexpr int kTeeth = 8;
  constexpr qreal kOuter = 12.5, kRoot = 9.5;
  QPolygonF outline;
  for (int k = 0; k < kTeeth; ++k) {
    const qreal a = 360.0 * k / kTeeth;
    // Each tooth takes 45 degrees: up from the root at -14 to the tip at -8, across to 8, and down
    // to the root at 14. The point at 22.5 is midway to the next tooth and keeps the valley near
    // the root circle instead of a straight cut.
    outline << OnCircle(centre, kRoot, a - 14) << OnCircle(centre, kOuter, a - 8) << OnCircle(centre, kOuter, a + 8)
            << OnCircle(centre, kRoot, a + 14) << OnCircle(centre, kRoot, a + 22.5);
  }
  QPainterPath gear;
  gear.addPolygon(outline);
  gear.closeSubpath();
  gear.addEllipse(centre, 4, 4);
  // With the odd-even rule the inner circle becomes a hole, whichever way the two outlines run.
  gear.setFillRule(Qt::OddEvenFill);
  FillAndOutline(p, gear, QColor(0x7B, 0x8A, 0x9A), kInk, 1.8);
}

void PaintInitialLights(QPainter& p) {
  Bulb(p, QPointF(12.5, 10.5), 8, kAmberLight);
  const QPointF badge(22.5, 22);
  // Has to come after the bulb and before the arrow: it cuts the badge's place out of the bulb and
  // would erase the arrow if it ran later.
  ClearDisc(p, badge, 7.2);
  CircularArrow(p, badge, 4.6, -60, 260, kBlue, 2.2, 5.5);
}

void PaintLighting(QPainter& p) {
  const QPointF centre(15, 15);
  for (int k = 0; k < 8; ++k) {
    const qreal a = 45.0 * k;
    // The rays start at radius 9, leaving a gap around the disc of radius 6 and its outline.
    Line(p, OnCircle(centre, 9, a), OnCircle(centre, 12.5, a), Edge(kAmber), 2.2);
  }
  p.setPen(Stroke(Edge(kAmber)));
  p.setBrush(kAmberLight);
  p.drawEllipse(centre, 6, 6);
}

void PaintRotateLight(QPainter& p) {
  Bulb(p, QPointF(15, 12.5), 6, kAmberLight);
  const QPointF centre(15, 15);
  // Both arrows turn clockwise through 110 degrees. Their starts, 155 and -25, are half a turn
  // apart, so the pair stays symmetric around the bulb.
  CircularArrow(p, centre, 12.5, 155, -110, kBlue, 2.2, 6);
  CircularArrow(p, centre, 12.5, -25, -110, kBlue, 2.2, 6);
}

void PaintLight(QPainter& p, int aLight) {
  // aLight must be from 0 to 7, as the array access does not check it; PainterOf tests the range
  // before it makes the call.
  const QColor& tint = kLightTints[aLight];
  const QPointF glass(15, 11);
  Bulb(p, glass, 8.5, tint);
  CentredText(p, QString::number(aLight), glass + QPointF(0, 0.5), 11, IsLight(tint) ? kInk : QColor(Qt::white));
}

using TPaint = std::function<void(QPainter&)>;

// Names must match exactly, including case. A name that is neither in the table nor a light's
// gives an empty function, which Render accepts.
TPaint PainterOf(const QString& aButtonName) {
  static const std::pair<const char*, void (*)(QPainter&)> kButtons[] = {
      {"tbOpenFile", PaintOpenFile},
      {"tbSaveModels", PaintSaveModels},
      {"tbCharity", PaintCharity},
      {"tbHelp", PaintHelp},
      {"tbLanguages", PaintLanguages},
      {"tbRefresh", PaintRefresh},
      {"tbViewSide", PaintViewSide},
      {"tbHome", PaintHome},
      {"tbZoomIn", PaintZoomIn},
      {"tbZoomOut", PaintZoomOut},
      {"tbWidth", PaintPolygonMode},
      {"tbMaskRGBA", PaintMaskRGBA},
      {"tbShowModes", PaintShowModes},
      {"tbSettings", PaintSettings},
      {"tbInitialLights", PaintInitialLights},
      {"tbLighting", PaintLighting},
      {"tbRotateLight", PaintRotateLight},
  };
  for (const auto& [name, paint] : kButtons) {
    if (aButtonName == QLatin1String(name)) return paint;
  }
  const QLatin1String lightPrefix("tbLit");
  // Exactly one character may follow the prefix: "tbLit3" gives light 3, while "tbLit12" is too
  // long. A character that is no digit, or "tbLit8", falls outside the tints and is turned down by
  // the range test.
  if (aButtonName.size() == lightPrefix.size() + 1 && aButtonName.startsWith(lightPrefix)) {
    const int light = aButtonName.back().unicode() - '0';
    if (light >= 0 && light < static_cast<int>(kLightTints.size())) {
      // The number is captured by value because the returned function outlives this call.
      return [light](QPainter& p) { PaintLight(p, light); };
    }
  }
  return nullptr;
}

QPixmap Render(const TPaint& aPaint, int aSize) {
  QImage image(aSize, aSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // Without a paint function the image stays transparent but keeps its size. The painter lives in
  // this block so that it has finished with the image before the image is moved into the pixmap.
  if (aPaint) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(qreal(aSize) / kGrid, qreal(aSize) / kGrid);
    aPaint(p);
  }
  return QPixmap::fromImage(std::move(image));
}

}  // namespace

QIcon ToolIcon(const QString& aButtonName) {
  const TPaint paint = PainterOf(aButtonName);
  QIcon icon;
  icon.addPixmap(Render(paint, kGrid));
  // Painted anew at twice the size instead of enlarged, so that a high-dpi screen gets sharp
  // edges.
  icon.addPixmap(Render(paint, 2 * kGrid));
  return icon;
}
