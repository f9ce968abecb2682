#include "scene/OpglPBufferManage.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/UiServices.h"
#include "scene/OpglEntryPoints.h"

TOpglPBufferManager* OpglPBufferManager = nullptr;

namespace {

// Makes another context current for a while and puts the caller's back afterwards.
class TContextSwitch {
 public:
  TContextSwitch() : FSurface(EglCurrentSurface()), FContext(EglCurrentContext()) {}
  ~TContextSwitch() {
    if (FContext != nullptr)
      EglMakeCurrent(FSurface, FContext);
    else
      EglReleaseCurrent();
  }

 private:
  TEglSurface FSurface;
  TEglContext FContext;
};

}  // namespace

bool TOpglPBufferManager::PBufferSupported() const { return EglHasPbufferConfig(EglCurrentDisplay()); }

bool TOpglPBufferManager::PBufferValid() const {
  if (!HasBuffer()) return false;
  // EGL has no "lost" state: a buffer is valid while its surface and context answer.
  if (FFramebuffer != 0) return EglContextValid(FPBufferInfo.WGLRC);
  return EglSurfaceValid(FPBufferInfo.hPBuffer) && EglContextValid(FPBufferInfo.WGLRC);
}

bool TOpglPBufferManager::InitialWglExtensions() {
  // The pbuffer calls are core EGL; what can be missing is a display to make them on.
  return EglCurrentDisplay() != nullptr && EglCurrentContext() != nullptr;
}

bool TOpglPBufferManager::CreatePBuffer(int32_t aBufferWidth, int32_t aBufferHeight) {
  DeletePBuffer();
  if (!FWGLInitialized) {
    InitialWglExtensions();
    FWGLInitialized = true;
  }
  TEglDisplay display = EglCurrentDisplay();
  TEglContext share = EglCurrentContext();
  FPBufferInfo.hPBuffer = nullptr;
  FPBufferInfo.bWidth = aBufferWidth;
  FPBufferInfo.bHeight = aBufferHeight;
  if (share == nullptr) {
    UiServices().ShowMessageCentred("Could not find an acceptable pixel format!");
    return false;
  }

  TEglConfigRequest request;
  request.DepthBits = 16;
  request.StencilBits = 0;
  request.Window = false;
  request.Pbuffer = true;
  TEglConfig config = EglChooseConfig(display, request);
  // Each step is checked and undone on failure, so a refused buffer leaves nothing behind.
  TEglSurface surface = config ? EglCreatePbufferSurface(display, config, aBufferWidth, aBufferHeight) : nullptr;
  TEglContext context = surface ? EglCreateContext(display, config, share) : nullptr;
  if (context == nullptr) {
    EglDestroySurface(surface);
    if (CreateFramebufferObject(display, share, aBufferWidth, aBufferHeight)) return true;
    UiServices().ShowMessageCentred(config ? "Could not create the p-buffer"
                                           : "Could not find an acceptable pixel format!");
    return false;
  }
  FPBufferInfo.hPBuffer = surface;
  FPBufferInfo.WGLDC = surface;
  FPBufferInfo.WGLRC = context;

  int32_t width = 0, height = 0;
  if (EglQuerySurfaceSize(surface, width, height) && width == aBufferWidth && height == aBufferHeight) return true;
  UiServices().ShowMessageCentred("The width and height of the created p-buffer don't match the requirements");
  return false;
}

bool TOpglPBufferManager::CreateFramebufferObject(TEglDisplay aDisplay, TEglContext aShare, int32_t aWidth,
                                                  int32_t aHeight) {
  if (aWidth <= 0 || aHeight <= 0) return false;
  TEglConfigRequest request;
  request.DepthBits = 0;
  request.Window = false;
  request.Pbuffer = false;
  TEglConfig config = EglChooseConfig(aDisplay, request);
  TEglContext context = config ? EglCreateContext(aDisplay, config, aShare) : nullptr;
  if (context == nullptr) return false;

  bool made = false;
  {
    TContextSwitch back;
    const TGLEntryPoints& gl = GLEntryPoints();
    GLint maxSize = 0;
    if (EglMakeCurrent(nullptr, context) && gl.HasFramebuffers()) {
      glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
      while (glGetError() != GL_NO_ERROR) {
      }
    }
    if (maxSize >= aWidth && maxSize >= aHeight) {
      gl.GenFramebuffers(1, &FFramebuffer);
      gl.BindFramebuffer(GL_FRAMEBUFFER, FFramebuffer);
      gl.GenRenderbuffers(2, FRenderbuffers);
      gl.BindRenderbuffer(GL_RENDERBUFFER, FRenderbuffers[0]);
      gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, aWidth, aHeight);
      gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, FRenderbuffers[0]);
      gl.BindRenderbuffer(GL_RENDERBUFFER, FRenderbuffers[1]);
      gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, aWidth, aHeight);
      gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, FRenderbuffers[1]);
      glDrawBuffer(GL_COLOR_ATTACHMENT0);
      glReadBuffer(GL_COLOR_ATTACHMENT0);
      // Storage the driver cannot give shows as an error or an incomplete framebuffer.
      const bool noError = glGetError() == GL_NO_ERROR;
      made = noError && gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      glViewport(0, 0, aWidth, aHeight);
      if (!made) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.DeleteRenderbuffers(2, FRenderbuffers);
        gl.DeleteFramebuffers(1, &FFramebuffer);
        FFramebuffer = FRenderbuffers[0] = FRenderbuffers[1] = 0;
        while (glGetError() != GL_NO_ERROR) {
        }
      }
    }
  }
  if (!made) {
    EglDestroyContext(context);
    return false;
  }
  FPBufferInfo.hPBuffer = nullptr;
  FPBufferInfo.WGLDC = nullptr;
  FPBufferInfo.WGLRC = context;
  return true;
}

bool TOpglPBufferManager::SetActive() {
  if (!HasBuffer()) return false;
  // The framebuffer object stays bound in the buffer's context, so making that current suffices.
  return EglMakeCurrent(FPBufferInfo.WGLDC, FPBufferInfo.WGLRC);
}

void TOpglPBufferManager::DeletePBuffer() {
  if (FFramebuffer != 0) {
    {
      // GL names die with their context, but only deleting them frees the storage at once.
      TContextSwitch back;
      const TGLEntryPoints& gl = GLEntryPoints();
      if (EglMakeCurrent(nullptr, FPBufferInfo.WGLRC) && gl.HasFramebuffers()) {
        gl.DeleteRenderbuffers(2, FRenderbuffers);
        gl.DeleteFramebuffers(1, &FFramebuffer);
      }
    }
    FFramebuffer = FRenderbuffers[0] = FRenderbuffers[1] = 0;
    EglDestroyContext(FPBufferInfo.WGLRC);  // released first when it is the current one
  } else if (FPBufferInfo.hPBuffer != nullptr) {
    // Only the buffer's own context is let go: dropping the caller's would make the next CreatePBuffer,
    // which starts with this delete, find no context to share with.
    if (EglCurrentContext() == FPBufferInfo.WGLRC) EglReleaseCurrent();
    EglDestroyContext(FPBufferInfo.WGLRC);
    EglDestroySurface(FPBufferInfo.hPBuffer);
  }
  FPBufferInfo.WGLRC = nullptr;
  FPBufferInfo.WGLDC = nullptr;
  FPBufferInfo.hPBuffer = nullptr;
}

void OpglPBufferManageStartup() { OpglPBufferManager = TOpglPBufferManager::Create(); }

void OpglPBufferManageShutdown() {
  if (OpglPBufferManager != nullptr) OpglPBufferManager->Free();
}
