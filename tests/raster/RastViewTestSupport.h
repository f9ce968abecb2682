#pragma once
// What the view controller's tests share.
#include "raster/RastViewControl.h"

inline TRastViewControler& Ctl() { return *RastViewControler; }

// The default view: real and canvas windows 0..800 by 0..600 at scale 1.
inline TRastView Initial() {
  TRastView v;
  Ctl().InitialView(v);
  return v;
}
