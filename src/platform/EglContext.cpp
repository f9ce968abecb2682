/*
 * Opens EGL displays for X11 or for no window system, picks configs, and makes, binds, swaps and
 * destroys contexts and surfaces. A display leads to a config, and a config to a context or
 * surface whose handle is recorded with its display; later calls look the handle up there, so an
 * unknown one is turned away before it reaches EGL. Contexts are also counted by share group, so
 * that destroying a group's last one can be announced to listeners. One lock guards these tables
 * and the listener lists, and listeners run from copies once it is released.
 */
#include "platform/EglContext.h"

#include "platform/ProcessHeap.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>

#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

// Not recursive: Remember, Forget, EglDisplayOf, EglShareGroupOf and NativeX11Display take it
// themselves, so calling one of them with the lock held would deadlock.
std::mutex gLock;
// The displays opened so far, by platform and native display.
std::map<std::pair<int, void*>, EGLDisplay>& Displays() {
  // A local static is built on first use, so the table also works when called from another file's
  // static initialisation. The returned reference is to be used only under gLock.
  static std::map<std::pair<int, void*>, EGLDisplay> displays;
  return displays;
}
// The display of every context and surface made here.
std::unordered_map<void*, EGLDisplay>& Owners() {
  static std::unordered_map<void*, EGLDisplay> owners;
  return owners;
}
// Only stored and handed back here. EglOpenDisplay does not read it, so the caller must pass the
// display itself.
void* gNativeWindowDisplay = nullptr;
// Used as a set: only the presence of a key is tested, and an entry is added together with the one
// in Displays().
std::map<EGLDisplay, bool>& X11Displays() {
  static std::map<EGLDisplay, bool> x11;
  return x11;
}

// Every context's share group (the first context of the group) and the number of live contexts per group.
std::unordered_map<void*, const void*>& Groups() {
  // The group pointer is only a name to compare and is not followed. It goes on naming the group
  // after the first context is destroyed, as long as other members live.
  static std::unordered_map<void*, const void*> groups;
  return groups;
}
// An entry lives from a group's first context to its last, and its count must move in step with
// the entries of Groups().
std::unordered_map<const void*, int32_t>& GroupSizes() {
  static std::unordered_map<const void*, int32_t> sizes;
  return sizes;
}
// One record shape serves both listener lists. Data is handed back as the listener's first
// argument and is neither read nor freed here.
template <class TFunction>
struct TListener {
  int32_t Key;
  TFunction Listener;
  void* Data;
};
using TGroupListener = TListener<TEglShareGroupListener>;
using TContextListener = TListener<TEglContextListener>;
std::vector<TGroupListener>& GroupListeners() {
  static std::vector<TGroupListener> listeners;
  return listeners;
}
std::vector<TContextListener>& ContextListeners() {
  static std::vector<TContextListener> listeners;
  return listeners;
}
// Shared by both lists: if a group listener gets key 1, a context listener added next gets 2. A
// key passed to the wrong remove function therefore matches nothing there.
int32_t gNextListenerKey = 1;

// Called once EGL has made the handle. Assignment rather than insert replaces an entry left under
// the same handle value.
void Remember(void* aHandle, EGLDisplay aDisplay) {
  std::lock_guard<std::mutex> guard(gLock);
  Owners()[aHandle] = aDisplay;
}

// Finds and removes in one locked step, so when a handle is destroyed twice only the first call
// gets its display; the second gets EGL_NO_DISPLAY and stops before EGL.
EGLDisplay Forget(void* aHandle) {
  std::lock_guard<std::mutex> guard(gLock);
  auto it = Owners().find(aHandle);
  if (it == Owners().end()) return EGL_NO_DISPLAY;
  EGLDisplay dpy = it->second;
  Owners().erase(it);
  return dpy;
}

// The -1 of a failed query fails the 8-bit and no-multisampling tests in EglChooseConfig, and
// reads as "no limit declared" in EglCreatePbufferSurface.
EGLint ConfigAttrib(EGLDisplay aDisplay, EGLConfig aConfig, EGLint aName) {
  EGLint value = 0;
  if (!eglGetConfigAttrib(aDisplay, aConfig, aName, &value)) return -1;
  return value;
}

// X errors on a bad window id must not end the process (Xlib's default handler exits).
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The visual of an X11 window, 0 when the window does not exist.
EGLint WindowVisualID(Display* aDisplay, Window aWindow) {
  // Requests are buffered, so errors of earlier ones are brought in now, while the previous
  // handler is still installed to see them.
  XSync(aDisplay, 0);
  auto old = XSetErrorHandler(IgnoreXError);
  XWindowAttributes attrs{};
  const Status ok = XGetWindowAttributes(aDisplay, aWindow, &attrs);
  // Errors of the query itself must arrive before the old handler returns, or they would reach it
  // after all.
  XSync(aDisplay, 0);
  XSetErrorHandler(old);
  if (!ok || attrs.visual == nullptr) return 0;
  return static_cast<EGLint>(XVisualIDFromVisual(attrs.visual));
}

// The X11 Display* an EGL display was opened on; nullptr for other platforms.
Display* NativeX11Display(EGLDisplay aDisplay) {
  std::lock_guard<std::mutex> guard(gLock);
  if (!X11Displays().count(aDisplay)) return nullptr;
  // The table is keyed by native display, so the way back is a search by value; the few displays a
  // process opens keep it short.
  for (const auto& [key, dpy] : Displays())
    if (dpy == aDisplay) return static_cast<Display*>(key.second);
  return nullptr;
}

}  // namespace

TEglDisplay EglOpenDisplay(TEglPlatform aPlatform, void* aNativeDisplay) {
  // Library users get the heap policy the program sets first thing in main.
  ConfigureProcessHeap();
  const bool x11 = aPlatform == TEglPlatform::epX11;
  if (x11 && aNativeDisplay == nullptr) return nullptr;
  // The native pointer is dropped for the surfaceless platform, so all its callers share one entry
  // whatever they pass.
  const auto key = std::make_pair(static_cast<int>(aPlatform), x11 ? aNativeDisplay : nullptr);
  {
    // The lock covers only the lookup, not the slow initialisation. Two threads opening the same
    // display may both go on, but EGL gives both the same handle and initialising it again does no
    // harm, so the second store writes the same value.
    std::lock_guard<std::mutex> guard(gLock);
    auto it = Displays().find(key);
    if (it != Displays().end()) {
      // The bound API is a setting of the thread, not of the display, so a display found in the
      // table still needs it bound for this caller.
      eglBindAPI(EGL_OPENGL_API);
      return it->second;
    }
  }
  // Always name the platform: the default display means X11 in Mesa and fails without a server.
  EGLDisplay dpy = x11 ? eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, aNativeDisplay, nullptr)
                       : eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (dpy == EGL_NO_DISPLAY) return nullptr;
  EGLint major = 0, minor = 0;
  if (!eglInitialize(dpy, &major, &minor)) return nullptr;
  if (!eglBindAPI(EGL_OPENGL_API)) return nullptr;
  // Recorded only after initialising and binding have succeeded, so a failed open is tried afresh
  // by the next call.
  std::lock_guard<std::mutex> guard(gLock);
  Displays()[key] = dpy;
  if (x11) X11Displays()[dpy] = true;
  return dpy;
}

void EglSetNativeWindowDisplay(void* aX11Display) { gNativeWindowDisplay = aX11Display; }
void* EglNativeWindowDisplay() { return gNativeWindowDisplay; }

TEglConfig EglChooseConfig(TEglDisplay aDisplay, const TEglConfigRequest& aRequest) {
  if (aDisplay == nullptr) return nullptr;
  // Left at 0 when neither kind is asked for, which as a mask puts no demand on the surface type.
  EGLint surfaceType = 0;
  if (aRequest.Window) surfaceType |= EGL_WINDOW_BIT;
  if (aRequest.Pbuffer) surfaceType |= EGL_PBUFFER_BIT;
  // Sizes given here are minimums and only narrow the list; the exact tests follow in the loop.
  // The renderable type must be named because EGL's default asks for OpenGL ES.
  const EGLint attribs[] = {EGL_RED_SIZE,
                            8,
                            EGL_GREEN_SIZE,
                            8,
                            EGL_BLUE_SIZE,
                            8,
                            EGL_ALPHA_SIZE,
                            aRequest.AlphaBits,
                            EGL_DEPTH_SIZE,
                            aRequest.DepthBits,
                            EGL_STENCIL_SIZE,
                            aRequest.StencilBits,
                            EGL_SURFACE_TYPE,
                            surfaceType,
                            EGL_RENDERABLE_TYPE,
                            EGL_OPENGL_BIT,
                            EGL_COLOR_BUFFER_TYPE,
                            EGL_RGB_BUFFER,
                            EGL_NONE};
  EGLint count = 0;
  // Asked twice: without an array EGL only reports how many configs match, then the second call
  // fills an array of that size.
  if (!eglChooseConfig(aDisplay, attribs, nullptr, 0, &count) || count <= 0) return nullptr;
  std::vector<EGLConfig> configs(static_cast<size_t>(count));
  if (!eglChooseConfig(aDisplay, attribs, configs.data(), count, &count)) return nullptr;
  // The second call writes count anew, so the array is cut to the entries really filled.
  configs.resize(static_cast<size_t>(count));

  // eglChooseConfig matches "at least": Mesa lists 10-bit and float configs first, so keep exact 8-bit
  // channels without multisampling, then take the smallest depth and stencil that fit.
  EGLConfig best = nullptr;
  EGLint bestDepth = 0, bestStencil = 0;
  for (EGLConfig c : configs) {
    if (ConfigAttrib(aDisplay, c, EGL_RED_SIZE) != 8 || ConfigAttrib(aDisplay, c, EGL_GREEN_SIZE) != 8 ||
        ConfigAttrib(aDisplay, c, EGL_BLUE_SIZE) != 8 ||
        ConfigAttrib(aDisplay, c, EGL_ALPHA_SIZE) != aRequest.AlphaBits ||
        ConfigAttrib(aDisplay, c, EGL_SAMPLES) != 0 || ConfigAttrib(aDisplay, c, EGL_SAMPLE_BUFFERS) != 0)
      continue;
    // An X11 window accepts only a config of its own visual; 0 skips the test for callers without
    // a window.
    if (aRequest.NativeVisualID != 0 && ConfigAttrib(aDisplay, c, EGL_NATIVE_VISUAL_ID) != aRequest.NativeVisualID)
      continue;
    const EGLint depth = ConfigAttrib(aDisplay, c, EGL_DEPTH_SIZE);
    const EGLint stencil = ConfigAttrib(aDisplay, c, EGL_STENCIL_SIZE);
    if (depth < aRequest.DepthBits || stencil < aRequest.StencilBits) continue;
    // Depth is compared first and stencil only on equal depth. For a request of 24 and 0, the
    // pairs (24, 8), (32, 0), (24, 0) in that order end with (24, 0): the second loses on depth
    // and the third wins on stencil. On a full tie the earlier config stays.
    if (best == nullptr || std::tie(depth, stencil) < std::tie(bestDepth, bestStencil)) {
      best = c;
      bestDepth = depth;
      bestStencil = stencil;
    }
  }
  return best;
}

// Asks nothing about colour, depth or samples, so true does not promise that EglChooseConfig finds
// a config for a given request.
bool EglHasPbufferConfig(TEglDisplay aDisplay) {
  if (aDisplay == nullptr) return false;
  const EGLint attribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLint count = 0;
  return eglChooseConfig(aDisplay, attribs, nullptr, 0, &count) && count > 0;
}

TEglContext EglCreateContext(TEglDisplay aDisplay, TEglConfig aConfig, TEglContext aShare) {
  if (aDisplay == nullptr || aConfig == nullptr) return nullptr;
  // An unknown aShare gives nullptr, which cannot equal aDisplay here, so this one test refuses
  // both foreign handles and contexts of another display.
  if (aShare != nullptr && EglDisplayOf(aShare) != aDisplay) return nullptr;
  if (!eglBindAPI(EGL_OPENGL_API)) return nullptr;
  // No version or profile attributes: a core profile would lose the fixed-function pipeline.
  const EGLint attribs[] = {EGL_NONE};
  EGLContext ctx = eglCreateContext(aDisplay, aConfig, aShare ? aShare : EGL_NO_CONTEXT, attribs);
  if (ctx == EGL_NO_CONTEXT) return nullptr;
  // Must come before the guard below, since Remember takes the same lock.
  Remember(ctx, aDisplay);
  std::lock_guard<std::mutex> guard(gLock);
  auto shared = aShare ? Groups().find(aShare) : Groups().end();
  // The group is taken from aShare's entry, not from aShare itself, so chains stay in one group:
  // with A alone, B sharing A and C sharing B, all three are filed under A and its count is 3.
  const void* group = shared != Groups().end() ? shared->second : ctx;
  Groups()[ctx] = group;
  ++GroupSizes()[group];
  return ctx;
}

// EGL reports only the config's id, so the handle is found by choosing with that id as the sole
// condition; an id names one config, hence the demand for exactly one match.
TEglConfig EglConfigOf(TEglContext aContext) {
  EGLDisplay dpy = EglDisplayOf(aContext);
  if (dpy == nullptr) return nullptr;
  EGLint configID = 0, count = 0;
  if (!eglQueryContext(dpy, aContext, EGL_CONFIG_ID, &configID)) return nullptr;
  const EGLint attribs[] = {EGL_CONFIG_ID, configID, EGL_NONE};
  EGLConfig config = nullptr;
  if (!eglChooseConfig(dpy, attribs, &config, 1, &count) || count != 1) return nullptr;
  return config;
}

TEglShareGroup EglShareGroupOf(TEglContext aContext) {
  std::lock_guard<std::mutex> guard(gLock);
  auto it = Groups().find(aContext);
  return it == Groups().end() ? nullptr : it->second;
}

// Duplicates are kept: the same function added twice runs twice, and each key takes away one of
// the two.
int32_t EglAddShareGroupListener(TEglShareGroupListener aListener, void* aData) {
  std::lock_guard<std::mutex> guard(gLock);
  GroupListeners().push_back({gNextListenerKey, aListener, aData});
  return gNextListenerKey++;
}

// An unknown key removes nothing. A destroy already under way walks its own copy of the list, so
// the removal counts from the next one.
void EglRemoveShareGroupListener(int32_t aKey) {
  std::lock_guard<std::mutex> guard(gLock);
  auto& listeners = GroupListeners();
  std::erase_if(listeners, [aKey](const TGroupListener& l) { return l.Key == aKey; });
}

int32_t EglAddContextListener(TEglContextListener aListener, void* aData) {
  std::lock_guard<std::mutex> guard(gLock);
  ContextListeners().push_back({gNextListenerKey, aListener, aData});
  return gNextListenerKey++;
}

void EglRemoveContextListener(int32_t aKey) {
  std::lock_guard<std::mutex> guard(gLock);
  std::erase_if(ContextListeners(), [aKey](const TContextListener& l) { return l.Key == aKey; });
}

// The order matters: context listeners run while the context is still whole, then the handle is
// forgotten, released and destroyed, and group listeners run last, when the group's objects are
// gone.
void EglDestroyContext(TEglContext aContext) {
  if (aContext == nullptr) return;
  std::vector<TContextListener> before;
  {
    std::lock_guard<std::mutex> guard(gLock);
    // Only contexts recorded here are announced; for any other handle the copy stays empty and the
    // call ends at Forget.
    if (Groups().count(aContext) != 0) before = ContextListeners();
  }
  // Outside the lock: a listener may destroy contexts of its own.
  for (const TContextListener& l : before) l.Listener(l.Data, aContext);
  // Only now does the handle become unknown. During the listeners above, EglDisplayOf,
  // EglShareGroupOf and EglMakeCurrent still accept it.
  EGLDisplay dpy = Forget(aContext);
  if (dpy == EGL_NO_DISPLAY) return;
  // EGL puts off destroying a context that is current until it is released, so it is unbound
  // first. This reaches only the calling thread's binding.
  if (eglGetCurrentContext() == aContext) eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(dpy, aContext);
  const void* gone = nullptr;
  std::vector<TGroupListener> listeners;
  {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = Groups().find(aContext);
    if (it == Groups().end()) return;
    const void* group = it->second;
    Groups().erase(it);
    // With three contexts in a group the first two destroys leave 2 and then 1 and return here;
    // the third reaches 0 and goes on to tell the listeners.
    if (--GroupSizes()[group] > 0) return;
    GroupSizes().erase(group);
    gone = group;
    listeners = GroupListeners();
  }
  // Outside the lock: a listener may ask for groups of other contexts.
  for (const TGroupListener& l : listeners) l.Listener(l.Data, gone);
}

// Reads the table only and asks EGL nothing, so it tells where a handle was made, not whether it
// still works; EglContextValid and EglSurfaceValid ask the driver.
TEglDisplay EglDisplayOf(void* aContextOrSurface) {
  std::lock_guard<std::mutex> guard(gLock);
  auto it = Owners().find(aContextOrSurface);
  return it == Owners().end() ? nullptr : it->second;
}

TEglSurface EglCreateWindowSurface(TEglDisplay aDisplay, uintptr_t aNativeWindow, const TEglConfigRequest& aRequest,
                                   TEglConfig& aConfig) {
  // Cleared first, so that every failing return leaves the caller without a config.
  aConfig = nullptr;
  if (aDisplay == nullptr || aNativeWindow == 0) return nullptr;
  Display* x11 = NativeX11Display(aDisplay);
  if (x11 == nullptr) return nullptr;
  const EGLint visual = WindowVisualID(x11, static_cast<Window>(aNativeWindow));
  if (visual == 0) return nullptr;
  // Works on a copy: whatever the caller set for Window and NativeVisualID is overridden by what
  // this window needs.
  TEglConfigRequest request = aRequest;
  request.Window = true;
  request.NativeVisualID = visual;
  EGLConfig config = EglChooseConfig(aDisplay, request);
  // The second try drops only the alpha bits and keeps the visual, depth and stencil demands. A
  // request that already had 0 would merely repeat the same search.
  if (config == nullptr && request.AlphaBits != 0) {
    request.AlphaBits = 0;
    config = EglChooseConfig(aDisplay, request);
  }
  if (config == nullptr) return nullptr;
  EGLNativeWindowType win = static_cast<EGLNativeWindowType>(aNativeWindow);
  EGLSurface surface = eglCreateWindowSurface(aDisplay, config, win, nullptr);
  if (surface == EGL_NO_SURFACE) return nullptr;
  Remember(surface, aDisplay);
  aConfig = config;
  return surface;
}

TEglSurface EglCreateWindowSurfaceFor(TEglContext aContext, uintptr_t aNativeWindow) {
  EGLDisplay dpy = EglDisplayOf(aContext);
  if (dpy == nullptr || aNativeWindow == 0) return nullptr;
  Display* x11 = NativeX11Display(dpy);
  if (x11 == nullptr) return nullptr;
  // The surface must fit the context it will be bound with, so the context's config is looked up
  // instead of choosing a new one.
  EGLConfig config = EglConfigOf(aContext);
  if (config == nullptr) return nullptr;
  // Checked first: a bad window id or a visual of another depth would raise an X error, which ends
  // the process under Xlib's default handler.
  const EGLint visual = WindowVisualID(x11, static_cast<Window>(aNativeWindow));
  if (visual == 0 || visual != ConfigAttrib(dpy, config, EGL_NATIVE_VISUAL_ID)) return nullptr;
  EGLSurface surface = eglCreateWindowSurface(dpy, config, static_cast<EGLNativeWindowType>(aNativeWindow), nullptr);
  if (surface == EGL_NO_SURFACE) return nullptr;
  Remember(surface, dpy);
  // The swap interval belongs to the surface and is set through the current binding.
  EGLDisplay oldDisplay = eglGetCurrentDisplay();
  // Draw and read surfaces are saved separately, as the caller may have bound two different ones.
  EGLContext oldContext = eglGetCurrentContext();
  EGLSurface oldDraw = eglGetCurrentSurface(EGL_DRAW), oldRead = eglGetCurrentSurface(EGL_READ);
  if (eglMakeCurrent(dpy, surface, surface, aContext)) eglSwapInterval(dpy, 0);
  // With no earlier context there is nothing to bind back, and the old display may be
  // EGL_NO_DISPLAY, so the new binding is released on dpy instead.
  if (oldContext != EGL_NO_CONTEXT)
    eglMakeCurrent(oldDisplay, oldDraw, oldRead, oldContext);
  else
    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  return surface;
}

TEglSurface EglCreatePbufferSurface(TEglDisplay aDisplay, TEglConfig aConfig, int32_t aWidth, int32_t aHeight) {
  if (aDisplay == nullptr || aConfig == nullptr || aWidth <= 0 || aHeight <= 0) return nullptr;
  // Mesa makes larger surfaces without complaint and then fails to draw into them (GL_OUT_OF_MEMORY),
  // so the config's declared limits decide.
  const EGLint maxWidth = ConfigAttrib(aDisplay, aConfig, EGL_MAX_PBUFFER_WIDTH);
  const EGLint maxHeight = ConfigAttrib(aDisplay, aConfig, EGL_MAX_PBUFFER_HEIGHT);
  const EGLint maxPixels = ConfigAttrib(aDisplay, aConfig, EGL_MAX_PBUFFER_PIXELS);
  // A limit of 0 or less is taken as not declared. The product is formed in 64 bits because 65536
  // x 65536 is 4294967296, beyond int32_t; the pixel limit can refuse a size whose sides both fit.
  if ((maxWidth > 0 && aWidth > maxWidth) || (maxHeight > 0 && aHeight > maxHeight) ||
      (maxPixels > 0 && static_cast<int64_t>(aWidth) * aHeight > maxPixels))
    return nullptr;
  const EGLint attribs[] = {EGL_WIDTH, aWidth, EGL_HEIGHT, aHeight, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(aDisplay, aConfig, attribs);
  if (surface == EGL_NO_SURFACE) return nullptr;
  Remember(surface, aDisplay);
  return surface;
}

void EglDestroySurface(TEglSurface aSurface) {
  if (aSurface == nullptr) return;
  EGLDisplay dpy = Forget(aSurface);
  if (dpy == EGL_NO_DISPLAY) return;
  // A bound surface would outlive its destruction until released. The release drops the context
  // too, so the thread has none current afterwards.
  if (eglGetCurrentSurface(EGL_DRAW) == aSurface || eglGetCurrentSurface(EGL_READ) == aSurface)
    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroySurface(dpy, aSurface);
}

bool EglQuerySurfaceSize(TEglSurface aSurface, int32_t& aWidth, int32_t& aHeight) {
  EGLDisplay dpy = EglDisplayOf(aSurface);
  if (dpy == nullptr) return false;
  EGLint w = 0, h = 0;
  // Both queries go to locals, so the caller's values stay untouched unless both succeed.
  if (!eglQuerySurface(dpy, aSurface, EGL_WIDTH, &w) || !eglQuerySurface(dpy, aSurface, EGL_HEIGHT, &h)) return false;
  aWidth = w;
  aHeight = h;
  return true;
}

bool EglContextValid(TEglContext aContext) {
  EGLDisplay dpy = EglDisplayOf(aContext);
  EGLint id = 0;
  return dpy != nullptr && eglQueryContext(dpy, aContext, EGL_CONFIG_ID, &id);
}

bool EglSurfaceValid(TEglSurface aSurface) {
  int32_t w = 0, h = 0;
  return EglQuerySurfaceSize(aSurface, w, h);
}

bool EglMakeCurrent(TEglSurface aSurface, TEglContext aContext) {
  // A null context means release: aSurface is ignored and the result is true even when nothing was
  // current.
  if (aContext == nullptr) {
    EglReleaseCurrent();
    return true;
  }
  EGLDisplay dpy = EglDisplayOf(aContext);
  if (dpy == nullptr) return false;
  // Refuses unknown surfaces as well as those of another display, since their lookup gives
  // nullptr.
  if (aSurface != nullptr && EglDisplayOf(aSurface) != dpy) return false;
  // A thread starts out with OpenGL ES bound, so one that never opened a display is switched to
  // desktop GL here.
  eglBindAPI(EGL_OPENGL_API);
  EGLSurface s = aSurface ? aSurface : EGL_NO_SURFACE;
  return eglMakeCurrent(dpy, s, s, aContext) == EGL_TRUE;
}

void EglReleaseCurrent() {
  EGLDisplay dpy = eglGetCurrentDisplay();
  if (dpy != EGL_NO_DISPLAY) eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

TEglDisplay EglCurrentDisplay() {
  EGLDisplay dpy = eglGetCurrentDisplay();
  return dpy == EGL_NO_DISPLAY ? nullptr : dpy;
}

TEglContext EglCurrentContext() {
  EGLContext ctx = eglGetCurrentContext();
  return ctx == EGL_NO_CONTEXT ? nullptr : ctx;
}

TEglSurface EglCurrentSurface() {
  // EglMakeCurrent binds one surface for both drawing and reading, so the draw surface speaks for
  // both.
  EGLSurface s = eglGetCurrentSurface(EGL_DRAW);
  return s == EGL_NO_SURFACE ? nullptr : s;
}

bool EglSwapBuffers(TEglSurface aSurface) {
  // An unknown handle fails without an EGL call, so EglErrorText then tells nothing about this
  // failure.
  EGLDisplay dpy = EglDisplayOf(aSurface);
  return dpy != nullptr && eglSwapBuffers(dpy, aSurface) == EGL_TRUE;
}

bool EglKeepBackBuffer(TEglSurface aSurface) {
  EGLDisplay dpy = EglDisplayOf(aSurface);
  if (dpy == nullptr) return false;
  EGLint configID = 0, count = 0, type = 0;
  if (!eglQuerySurface(dpy, aSurface, EGL_CONFIG_ID, &configID)) return false;
  const EGLint attribs[] = {EGL_CONFIG_ID, configID, EGL_NONE};
  EGLConfig config = nullptr;
  if (!eglChooseConfig(dpy, attribs, &config, 1, &count) || count != 1) return false;
  // Keeping the buffer is an ability of the config, so the surface is traced back to its config
  // and the bit tested before asking; EGL refuses the attribute without it.
  if (!eglGetConfigAttrib(dpy, config, EGL_SURFACE_TYPE, &type) || (type & EGL_SWAP_BEHAVIOR_PRESERVED_BIT) == 0)
    return false;
  return eglSurfaceAttrib(dpy, aSurface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED) == EGL_TRUE;
}

bool EglSwapInterval(int32_t aInterval) {
  EGLDisplay dpy = eglGetCurrentDisplay();
  return dpy != EGL_NO_DISPLAY && eglSwapInterval(dpy, aInterval) == EGL_TRUE;
}

std::string EglExtensions(TEglDisplay aDisplay) {
  if (aDisplay == nullptr) return "";
  const char* s = eglQueryString(aDisplay, EGL_EXTENSIONS);
  // A failed query gives a null pointer, from which a std::string must not be built.
  return s ? s : "";
}

void* EglGetProcAddress(const char* aName) {
  return aName ? reinterpret_cast<void*>(eglGetProcAddress(aName)) : nullptr;
}

// Reading the error also resets it to success, so call this once, right after the failing call and
// before any other EGL call on the thread.
std::string EglErrorText() {
  switch (eglGetError()) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: return "EGL error";
  }
}
