#pragma once
// Shared set-up for the scene tests that draw through the render-context service.
#include "scene/OpglManage.h"

// Gives the render-context service its remembered defaults on a freshly initialised context and hands
// them to GL.
inline void ResetRenderContextDefaults() {
  OpglManager->SetBlend(false);
  OpglManager->SetSmoothShade(true);
  OpglManager->SetAntiAliasing(false);
  OpglManager->SetSmoothPoint(false);
  OpglManager->SetSmoothLine(false);
  OpglManager->SetSmoothPolygon(false);
  OpglManager->SetPolygonMode(0);
  OpglManager->SetLineWidth(1);
  OpglManager->SetMaskColorChanels(TGLRGBAs{glR, glG, glB, glA});
  OpglManager->SetBackColor(0);
  OpglManager->ReCallAll();
}
