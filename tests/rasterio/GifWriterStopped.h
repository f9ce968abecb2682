#pragma once
// While it lasts the GIF writer cannot start: its unit is stopped, as in a program whose GIF unit
// was never started, so that a ".gif" save fails for want of a writer.
#include "rasterio/QelGifImageGraphic.h"

class TGifWriterStopped {
 public:
  TGifWriterStopped() { QelGifImageShutdown(); }
  ~TGifWriterStopped() { QelGifImageStartup(); }
  TGifWriterStopped(const TGifWriterStopped&) = delete;
  TGifWriterStopped& operator=(const TGifWriterStopped&) = delete;
};
