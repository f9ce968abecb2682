#pragma once
// One frame of a dialog's view drawn with the main view's render context (the program has one): for
// its life the dialog's surface is current, the viewport is the widget's pixel area, the view record's
// projection and model-view are set up, and the context's attributes and both matrix stacks are kept
// aside; at its end they come back, the frame is presented and what was current before is current
// again. So the main view finds its context as it left it.
#include "scene/OpglTypeDefine.h"

class TGLPaintBoxWidget;

class TDialogGLFrame {
 public:
  // aGLView's viewport is set to the widget's size before the projection is set up.
  TDialogGLFrame(TGLPaintBoxWidget& aWidget, TGLView& aGLView);
  ~TDialogGLFrame();
  TDialogGLFrame(const TDialogGLFrame&) = delete;
  TDialogGLFrame& operator=(const TDialogGLFrame&) = delete;

  // False when the widget has no render context or it could not be made current: draw nothing then.
  bool Active() const { return FActive; }

 private:
  TGLPaintBoxWidget& FWidget;
  TEglSurface FPreviousSurface = nullptr;
  TEglContext FPreviousContext = nullptr;
  bool FActive = false;
};
