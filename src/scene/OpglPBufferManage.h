#pragma once
// The off-screen pixel buffer for picture export: one single-buffered RGBA 8-8-8-8 pbuffer with a 16-bit
// depth buffer and its own GL context. The context is created with the context current at
// CreatePBuffer as its share context, so it sees that context's display lists and textures (EGL shares
// only at creation; the shell's later share step only checks).
//
// When the driver offers no pbuffer of the size (no pbuffer config, or beyond its pbuffer limit), the
// buffer is a framebuffer object of the same format in the buffer's own context, made current without a
// surface: SetActive, PBufferValid, the sizes and DeletePBuffer behave the same, and making the caller's
// context current again ends the export as before. hPBuffer and WGLDC are null then.
#include <cstdint>

#include "platform/EglContext.h"
#include "utility/ServiceTemplate.h"

// The one buffer. On this platform the pbuffer surface serves as its own device context: hPBuffer and
// WGLDC hold the same surface.
struct TPBuffer {
  TEglSurface hPBuffer;
  TEglSurface WGLDC;
  TEglContext WGLRC;
  int32_t bWidth;
  int32_t bHeight;
};

class TOpglPBufferManager;
extern TOpglPBufferManager* OpglPBufferManager;

class TOpglPBufferManager : public TService<TOpglPBufferManager, &OpglPBufferManager> {
  RV_SERVICE(TOpglPBufferManager, OpglPBufferManager)

 public:
  static constexpr const char* UnitName = "OpglPBufferManage";

  // Whether the display of the current context can make pbuffers (false without a current context).
  bool PBufferSupported() const;
  bool WGLInitialized() const { return FWGLInitialized; }
  const TPBuffer& PBufferInfo() const { return FPBufferInfo; }
  // False without a buffer; else whether its surface and context still answer.
  bool PBufferValid() const;
  int32_t BufferWidth() const { return HasBuffer() ? FPBufferInfo.bWidth : 0; }
  int32_t BufferHeight() const { return HasBuffer() ? FPBufferInfo.bHeight : 0; }
  // Whether the buffer is a framebuffer object (the driver had no pbuffer for it).
  bool IsFramebufferObject() const { return FFramebuffer != 0; }

  // Whether the entry points the buffer needs are there: a context must be current, so that its display
  // is known. Does not set WGLInitialized.
  bool InitialWglExtensions();
  // Deletes the present buffer, then makes one of the given size on the display of the current context,
  // with a context sharing the current one's lists and textures; the current context stays current.
  // False with a message when no context is current, no config fits or neither a pbuffer nor a
  // framebuffer object of the size can be made (the buffer is then absent); false with a message, the
  // buffer kept, when the driver grants another size.
  bool CreatePBuffer(int32_t aBufferWidth, int32_t aBufferHeight);
  // Makes the buffer's context current on it; false without a buffer or on failure.
  bool SetActive();
  // Releases the buffer and its context. When the buffer's context was current, none is afterwards;
  // another current context stays current.
  void DeletePBuffer();

 private:
  TOpglPBufferManager() = default;
  ~TOpglPBufferManager() { DeletePBuffer(); }

  bool HasBuffer() const { return FPBufferInfo.hPBuffer != nullptr || FFramebuffer != 0; }
  bool CreateFramebufferObject(TEglDisplay aDisplay, TEglContext aShare, int32_t aWidth, int32_t aHeight);

  TPBuffer FPBufferInfo{};
  bool FWGLInitialized = false;
  // The framebuffer object and its colour and depth renderbuffers, names in the buffer's context.
  uint32_t FFramebuffer = 0;
  uint32_t FRenderbuffers[2] = {0, 0};
};

void OpglPBufferManageStartup();
void OpglPBufferManageShutdown();
