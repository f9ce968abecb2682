// Tests: tests/scene/OpglUniFontManageTest.cpp tests/scene/OpglTxtFontManageTest.cpp
#include "scene/OpglFontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

namespace {

// Flattens one outline into polygons (font units scaled by aScale).
struct TFlattener {
  std::vector<std::vector<TOutlinePoint>>* Contours;
  double Scale;
  double Tolerance;  // in font units
  // Kept unscaled, since the curve callbacks start from it and compare their deviation with
  // Tolerance in the same units.
  TOutlinePoint Last{0, 0};

  TOutlinePoint P(const FT_Vector* v) const { return {double(v->x), double(v->y)}; }
  void Add(const TOutlinePoint& p) {
    Contours->back().push_back({p.X * Scale, p.Y * Scale});
    Last = p;
  }
  // Segments for a curve whose control polygon strays aDeviation from its chord: the error of n
  // uniform steps falls with n squared.
  int Steps(double aDeviation) const {
    if (!(aDeviation > Tolerance)) return 1;
    // With Tolerance 2, a deviation of 18 gives sqrt(9) = 3 steps. The cap bounds the points one
    // curve can add, so past 4096 times Tolerance the error may exceed it.
    return std::clamp(static_cast<int>(std::ceil(std::sqrt(aDeviation / Tolerance))), 1, 64);
  }

  static int MoveTo(const FT_Vector* to, void* user) {
    auto* f = static_cast<TFlattener*>(user);
    // Add writes to the last contour, so one must exist before the first point goes in.
    f->Contours->emplace_back();
    f->Add(f->P(to));
    return 0;
  }
  static int LineTo(const FT_Vector* to, void* user) {
    auto* f = static_cast<TFlattener*>(user);
    f->Add(f->P(to));
    return 0;
  }
  static int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* f = static_cast<TFlattener*>(user);
    // The start is copied because Add overwrites Last on each step.
    const TOutlinePoint p0 = f->Last, p1 = f->P(c), p2 = f->P(to);
    // A quadratic strays furthest at t = 1/2: (0,0), (50,100), (100,0) gives 200 / 4 = 50.
    const double dev = std::hypot(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y) / 4;
    const int n = f->Steps(dev);
    // Starts at 1 because the contour already holds p0; i = n lands on p2.
    for (int i = 1; i <= n; ++i) {
      const double t = double(i) / n, u = 1 - t;
      f->Add({u * u * p0.X + 2 * u * t * p1.X + t * t * p2.X, u * u * p0.Y + 2 * u * t * p1.Y + t * t * p2.Y});
    }
    return 0;
  }
  static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* f = static_cast<TFlattener*>(user);
    const TOutlinePoint p0 = f->Last, p1 = f->P(c1), p2 = f->P(c2), p3 = f->P(to);
    // An upper bound: the second derivative is at most 6 times the larger difference, and the
    // chord error at most an eighth of that.
    const double dev = 0.75 * std::max(std::hypot(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y),
                                       std::hypot(p1.X - 2 * p2.X + p3.X, p1.Y - 2 * p2.Y + p3.Y));
    const int n = f->Steps(dev);
    for (int i = 1; i <= n; ++i) {
      const double t = double(i) / n, u = 1 - t;
      const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      f->Add({a * p0.X + b * p1.X + c * p2.X + d * p3.X, a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y});
    }
    return 0;
  }
};

// Drops repeated points and the closing point, and contours too small to enclose anything.
void CleanContours(std::vector<std::vector<TOutlinePoint>>& aContours) {
  constexpr double kEps = 1e-9;
  auto same = [](const TOutlinePoint& a, const TOutlinePoint& b) {
    return std::fabs(a.X - b.X) < kEps && std::fabs(a.Y - b.Y) < kEps;
  };
  for (auto& c : aContours) {
    std::vector<TOutlinePoint> out;
    out.reserve(c.size());
    for (const TOutlinePoint& p : c)
      if (out.empty() || !same(out.back(), p)) out.push_back(p);
    while (out.size() > 1 && same(out.front(), out.back())) out.pop_back();
    c.swap(out);
  }
  // Runs after the repeats are gone, so a contour needs three points left to stay.
  aContours.erase(std::remove_if(aContours.begin(), aContours.end(), [](const auto& c) { return c.size() < 3; }),
                  aContours.end());
}

}  // namespace

bool TFontFace::GetOutline(uint32_t aCode, double aTolerance, TOutlineGlyph& aGlyph) {
  aGlyph = TOutlineGlyph{};
  FT_Face face = NativeFace();
  if (!face || face->units_per_EM == 0) return false;
  // Unscaled loading keeps coordinates in font units, so the result does not depend on a pixel
  // size set on the face.
  if (!LoadGlyph(aCode, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  const double em = face->units_per_EM;
  FT_Outline& outline = slot->outline;
  // Done before the orientation, contours and box are read, so all three see the thickened
  // outline. An em of 2048 gives 85 units.
  if (SynthesisedBold()) FT_Outline_Embolden(&outline, static_cast<FT_Pos>(em / 24));

  const FT_Orientation orientation = FT_Outline_Get_Orientation(&outline);
  aGlyph.FillOnRight = orientation != FT_ORIENTATION_FILL_LEFT;
  // A tolerance of 0.001 on an em of 2048 becomes 2.048 font units; the floor keeps Steps from
  // dividing by zero.
  TFlattener flat{&aGlyph.Contours, 1 / em, std::max(aTolerance, 1e-4) * em};
  FT_Outline_Funcs funcs{};
  funcs.move_to = &TFlattener::MoveTo;
  funcs.line_to = &TFlattener::LineTo;
  funcs.conic_to = &TFlattener::ConicTo;
  funcs.cubic_to = &TFlattener::CubicTo;
  // A glyph without contours, such as a space, skips this and still succeeds with its advance.
  if (outline.n_contours > 0 && FT_Outline_Decompose(&outline, &funcs, &flat) != 0) {
    aGlyph.Contours.clear();
    return false;
  }
  CleanContours(aGlyph.Contours);

  FT_BBox box{};
  // The control box also encloses off-curve points, so it can be larger than the drawn shape.
  FT_Outline_Get_CBox(&outline, &box);
  if (aGlyph.Contours.empty()) box = FT_BBox{0, 0, 0, 0};
  aGlyph.BlackBoxX = static_cast<float>((box.xMax - box.xMin) / em);
  aGlyph.BlackBoxY = static_cast<float>((box.yMax - box.yMin) / em);
  aGlyph.OriginX = static_cast<float>(box.xMin / em);
  aGlyph.OriginY = static_cast<float>(box.yMax / em);
  FT_Pos advance = slot->metrics.horiAdvance;
  // Emboldening changed the outline but not the slot's metrics, so the advance grows here by the
  // same amount.
  if (SynthesisedBold()) advance += static_cast<FT_Pos>(em / 24);
  aGlyph.AdvanceX = static_cast<float>(advance / em);
  aGlyph.AdvanceY = 0;
  return true;
}
