#pragma once
// The platform's plain geometry records: integer point and rectangle, and the rectangle of floats.
// Integer rectangles are in image order (Top the smaller y) wherever the system stores them.
#include <cstdint>
#include <type_traits>

struct TPoint {
  int32_t X;
  int32_t Y;
};

struct TRect {
  int32_t Left;
  int32_t Top;
  int32_t Right;
  int32_t Bottom;
};

struct TPointF {
  float X;
  float Y;
};

struct TRectF {
  float Left;
  float Top;
  float Right;
  float Bottom;
};

inline constexpr bool operator==(const TPoint& a, const TPoint& b) { return a.X == b.X && a.Y == b.Y; }
inline constexpr bool operator==(const TRect& a, const TRect& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

inline constexpr TPoint Point(int32_t aX, int32_t aY) { return TPoint{aX, aY}; }
inline constexpr TRect Rect(int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom) {
  return TRect{aLeft, aTop, aRight, aBottom};
}

static_assert(std::is_standard_layout_v<TPoint> && sizeof(TPoint) == 8);
static_assert(std::is_standard_layout_v<TRect> && sizeof(TRect) == 16);
static_assert(std::is_standard_layout_v<TPointF> && sizeof(TPointF) == 8);
static_assert(std::is_standard_layout_v<TRectF> && sizeof(TRectF) == 16);
