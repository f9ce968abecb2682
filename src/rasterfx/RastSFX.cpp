/*
 * Creates and frees the effects service, starts it with interpolation off, and computes the polar
 * angle of a point.
 */
#include "rasterfx/RastSFX.h"

#include <cmath>

TRastSFXer* RastSFXer = nullptr;

void TRastSFXer::RegisterUnitName() {
  TService::RegisterUnitName();
  FUseInterpolation = false;
}

float TRastSFXer::PolarAngle(float x, float y) {
  constexpr float HalfPi = 1.5707964f;
  if (std::fabs(double(x)) <= 1e-8) return (y > 0.0f || std::isnan(y)) ? HalfPi : -HalfPi;
  const float a = std::atan(y / x);
  // Left of the axis atan is half a turn off: (-1, 1) gives -pi/4, plus pi is 3pi/4.
  return x >= 0.0f ? a : float(double(a) + M_PI);
}

void RastSFXStartup() { RastSFXer = TRastSFXer::Create(); }
void RastSFXShutdown() { RastSFXer->Free(); }
