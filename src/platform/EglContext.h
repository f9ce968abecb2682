#pragma once
// Our layer in place of WGL: EGL displays, exact 8-bit configs, desktop GL contexts with the
// compatibility profile, window and pbuffer surfaces. Handles are opaque pointers so that neither EGL
// nor X11 headers reach the code above; a null handle means "none". Every GL call of the libraries works
// on the context that is current on the calling thread.
//
// Displays are opened once per platform and native display and kept until the process ends:
// eglTerminate would pull a display from under every other user of it. Contexts and surfaces remember
// their display, so the calls below take only their handles.
#include <cstdint>
#include <string>

using TEglDisplay = void*;  // an initialised EGL display with the desktop GL API bound
using TEglConfig = void*;
using TEglContext = void*;
using TEglSurface = void*;

enum class TEglPlatform : uint8_t {
  epSurfaceless,  // no window system: pbuffers only (tests, no DISPLAY needed)
  epX11,          // windows on an X11 display (the native Display* comes from the shell)
};

// The display of the platform, or nullptr when EGL cannot give one. epX11 needs aNativeDisplay (an X11
// Display*); epSurfaceless ignores it.
TEglDisplay EglOpenDisplay(TEglPlatform aPlatform, void* aNativeDisplay = nullptr);

// The X11 Display* that window contexts are made on. The shell sets it from its toolkit before the first
// window context; nullptr (the default) means windows cannot get contexts.
void EglSetNativeWindowDisplay(void* aX11Display);
void* EglNativeWindowDisplay();

struct TEglConfigRequest {
  int32_t AlphaBits = 8;       // exactly this many (8 or 0); red, green and blue are always 8
  int32_t DepthBits = 24;      // at least this many; the smallest that fits wins
  int32_t StencilBits = 0;     // at least this many
  bool Window = false;         // must draw to windows
  bool Pbuffer = true;         // must draw to pbuffers
  int32_t NativeVisualID = 0;  // 0: any; else the X visual the window was made with
};

// The best config with exactly 8 bits of red, green and blue, the requested alpha bits, no
// multisampling, desktop GL rendering and the requested surface kinds and sizes; nullptr when none fits.
TEglConfig EglChooseConfig(TEglDisplay aDisplay, const TEglConfigRequest& aRequest);
// Whether any config of the display can draw to pbuffers (false for nullptr).
bool EglHasPbufferConfig(TEglDisplay aDisplay);

// A desktop GL context with no version or profile requested, which gives the compatibility profile and
// so the whole fixed-function pipeline. aShare (nullptr: none) must live on the same display; the new
// context then sees its display lists and textures. EGL shares only here, at creation.
TEglContext EglCreateContext(TEglDisplay aDisplay, TEglConfig aConfig, TEglContext aShare = nullptr);
// The config a context made here was made with; nullptr for unknown handles.
TEglConfig EglConfigOf(TEglContext aContext);
// Destroys a context made here; it is released first when it is current on this thread.
void EglDestroyContext(TEglContext aContext);
// The display a context or surface made here lives on; nullptr for unknown handles.
TEglDisplay EglDisplayOf(void* aContextOrSurface);

// Textures and display lists belong to a share group: a context and those made sharing with it. GL
// names are unique only within a group, and the group's objects go with its last context, after which
// the driver hands the same names out again.
using TEglShareGroup = const void*;
// The share group of a context made here; nullptr for unknown handles.
TEglShareGroup EglShareGroupOf(TEglContext aContext);
// aListener runs (on the destroying thread) when the last context of a share group is destroyed, so
// that lists of GL names can forget the group's. Returns a key for EglRemoveShareGroupListener.
using TEglShareGroupListener = void (*)(void* aData, TEglShareGroup aGroup);
int32_t EglAddShareGroupListener(TEglShareGroupListener aListener, void* aData);
void EglRemoveShareGroupListener(int32_t aKey);
// aListener runs (on the destroying thread, before anything is destroyed) whenever a context made here
// is about to be destroyed, so that helpers sharing with it can let go first. Returns a key for
// EglRemoveContextListener.
using TEglContextListener = void (*)(void* aData, TEglContext aContext);
int32_t EglAddContextListener(TEglContextListener aListener, void* aData);
void EglRemoveContextListener(int32_t aKey);

// A double-buffered window surface on an X11 window (an XID). The config is chosen here to match the
// window's visual; when no config of the visual has 8 alpha bits, one without alpha serves (as the
// closest pixel format would). Returns nullptr when the display is not X11, the window is gone or
// nothing fits; aConfig receives the config used.
TEglSurface EglCreateWindowSurface(TEglDisplay aDisplay, uintptr_t aNativeWindow, const TEglConfigRequest& aRequest,
                                   TEglConfig& aConfig);
// A further window surface for an existing context, so that the program's one context can render into
// every view: made with the context's own config, given swap interval 0, and the caller's current
// binding left as it was. Returns nullptr when the context was not made here on an X11 display, the
// window is gone or its visual differs from the context's.
TEglSurface EglCreateWindowSurfaceFor(TEglContext aContext, uintptr_t aNativeWindow);
// A single-buffered off-screen surface; nullptr when the size is not positive, exceeds the config's
// pbuffer limits (4096 x 4096 on llvmpipe) or the driver refuses it.
TEglSurface EglCreatePbufferSurface(TEglDisplay aDisplay, TEglConfig aConfig, int32_t aWidth, int32_t aHeight);
// Destroys a surface made here; a surface current on this thread is released first.
void EglDestroySurface(TEglSurface aSurface);
// The size the driver gave the surface; false for an unknown or broken surface.
bool EglQuerySurfaceSize(TEglSurface aSurface, int32_t& aWidth, int32_t& aHeight);
// Whether the context and surface still answer queries (EGL has no "lost" state).
bool EglContextValid(TEglContext aContext);
bool EglSurfaceValid(TEglSurface aSurface);

// Makes aContext current on aSurface (nullptr: no surface, where the display allows it); false on failure.
bool EglMakeCurrent(TEglSurface aSurface, TEglContext aContext);
// Leaves the calling thread with no current context.
void EglReleaseCurrent();
TEglDisplay EglCurrentDisplay();
TEglContext EglCurrentContext();
TEglSurface EglCurrentSurface();

// Shows the back buffer of a window surface; its content is undefined afterwards, so read pixels first,
// unless the surface keeps it (EglKeepBackBuffer).
bool EglSwapBuffers(TEglSurface aSurface);
// Asks a window surface to keep its back buffer over a swap (EGL_BUFFER_PRESERVED), so that a swap with
// nothing drawn shows the last picture again; false where its config cannot keep it.
bool EglKeepBackBuffer(TEglSurface aSurface);
// The swap interval of the surface current on this thread (0: never wait for the display).
bool EglSwapInterval(int32_t aInterval);

// The display's extension string; "" for nullptr.
std::string EglExtensions(TEglDisplay aDisplay);
// A GL or EGL entry point by name; nullptr when absent.
void* EglGetProcAddress(const char* aName);
// The last EGL error of the thread as text ("EGL_SUCCESS", "EGL_BAD_MATCH", ...).
std::string EglErrorText();
