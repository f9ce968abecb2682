// Tests: tests/app/xvfb/MaterialDialogTest.cpp
#include "gui/DialogGLFrame.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gui/GLPaintBoxWidget.h"
#include "platform/EglContext.h"
#include "scene/OpglCamera.h"

// The previous surface and context are read in the initialiser list, before MakeCurrent replaces
// them. After an early return FActive stays false and the destructor pops and swaps nothing.
TDialogGLFrame::TDialogGLFrame(TGLPaintBoxWidget& aWidget, TGLView& aGLView)
    : FWidget(aWidget), FPreviousSurface(EglCurrentSurface()), FPreviousContext(EglCurrentContext()) {
  if (!aWidget.HasRenderContext() || OpglCamerer == nullptr || !aWidget.MakeCurrent()) return;
  FActive = true;
  const qreal ratio = aWidget.devicePixelRatioF();
  aGLView.PortLeft = 0;
  aGLView.PortBottom = 0;
  // Layout units become pixels: a width of 333 at ratio 1.5 is 499.5, rounded to 500. A collapsed
  // widget still gets one pixel.
  aGLView.PortWidth = std::max(1, static_cast<int32_t>(std::lround(aWidget.width() * ratio)));
  aGLView.PortHeight = std::max(1, static_cast<int32_t>(std::lround(aWidget.height() * ratio)));
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  // The attribute stack does not hold matrices, so each matrix stack is pushed by itself.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // The main view may leave its scissor box on.
  glDisable(GL_SCISSOR_TEST);
  OpglCamerer->SetupProjection(aGLView);
  OpglCamerer->SetupModelView(aGLView);
}

TDialogGLFrame::~TDialogGLFrame() {
  if (FActive) {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    // The swap needs the dialog's surface still current, so it precedes the switch back.
    FWidget.SwapBuffers();
  }
  if (FPreviousContext != nullptr &&
      (EglCurrentContext() != FPreviousContext || EglCurrentSurface() != FPreviousSurface))
    EglMakeCurrent(FPreviousSurface, FPreviousContext);
}
