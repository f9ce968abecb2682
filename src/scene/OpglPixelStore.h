#pragma once
// For the scene library's own sources: GL's pixel-store state set for our raw buffers for one scope.
#include <GL/gl.h>

// Our buffers' rows are padded to 4 bytes and packed otherwise; other code (the fonts) leaves an
// alignment of 1 behind. The caller's pixel-store state comes back at the end of the scope.
class TPixelStoreScope {
 public:
  TPixelStoreScope() {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    for (GLenum p : {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_PACK_ROW_LENGTH,
                     GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS})
      glPixelStorei(p, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
  }
  ~TPixelStoreScope() { glPopClientAttrib(); }
  TPixelStoreScope(const TPixelStoreScope&) = delete;
  TPixelStoreScope& operator=(const TPixelStoreScope&) = delete;
};
