// An LD_PRELOAD probe for start-up benches: it wraps eglSwapBuffers (our program) and glXSwapBuffers
// (f3d through VTK) and acts on the first swap of a window surface, so that a program that takes no
// arguments can be timed from exec to its first frame on screen.
//
//   STARTUP_PROBE_DUMP=<file.ppm>  read the back buffer of that first frame into a PPM before the swap
//   STARTUP_PROBE_LOG=<file>       append "first-swap <ms>" (ms since the probe was loaded, which is after
//                                  the dynamic linker has loaded the program's libraries)
//   STARTUP_PROBE_STAY=1           keep running after the first swap (to look at the window by hand)
//   STARTUP_PROBE_SKIP=<n>         let n window swaps pass first (to look at the frames that follow)
//   STARTUP_PROBE_EVERY=<n>        append "swap <count> <ms>" to the log after every n-th window swap
//                                  (frame rates over a running program; with STARTUP_PROBE_STAY=1)
// Without STARTUP_PROBE_STAY the process ends with status 0 right after the real swap has returned, so
// hyperfine times exec -> first frame swapped.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef unsigned int EGLBoolean;
typedef int32_t EGLint;
typedef intptr_t EGLAttrib;
typedef void* EGLDisplay;
typedef void* EGLSurface;
typedef void* EGLConfig;
typedef unsigned long XID;
typedef struct _XDisplay Display;

enum { kEglHeight = 0x3056, kEglWidth = 0x3057, kGlxWidth = 0x801D, kGlxHeight = 0x801E };
enum { kGlRgb = 0x1907, kGlUnsignedByte = 0x1401, kGlBack = 0x0405, kGlPackAlignment = 0x0D05 };

static struct timespec gLoaded;
static int gFired;
static int gSkipped;
// Window surfaces made so far: pbuffer swaps do not reach the screen and are not counted.
static EGLSurface gWindowSurfaces[16];
static int gWindowSurfaceCount;

__attribute__((constructor)) static void ProbeLoaded(void) { clock_gettime(CLOCK_MONOTONIC, &gLoaded); }

static void* Real(const char* aName) {
  void* f = dlsym(RTLD_NEXT, aName);
  if (f == NULL) {
    fprintf(stderr, "startup probe: %s not found\n", aName);
    _exit(3);
  }
  return f;
}

static void RememberWindowSurface(EGLSurface aSurface) {
  if (aSurface != NULL && gWindowSurfaceCount < 16) gWindowSurfaces[gWindowSurfaceCount++] = aSurface;
}

static int IsWindowSurface(EGLSurface aSurface) {
  for (int i = 0; i < gWindowSurfaceCount; ++i)
    if (gWindowSurfaces[i] == aSurface) return 1;
  return 0;
}

// The frame about to be swapped, read from the back buffer of the current context, bottom row last.
static void DumpBackBuffer(int aWidth, int aHeight) {
  const char* path = getenv("STARTUP_PROBE_DUMP");
  if (path == NULL || *path == 0 || aWidth <= 0 || aHeight <= 0 || aWidth > 16384 || aHeight > 16384) return;
  void (*readBuffer)(unsigned) = (void (*)(unsigned))dlsym(RTLD_DEFAULT, "glReadBuffer");
  void (*pixelStore)(unsigned, int) = (void (*)(unsigned, int))dlsym(RTLD_DEFAULT, "glPixelStorei");
  void (*readPixels)(int, int, int, int, unsigned, unsigned, void*) =
      (void (*)(int, int, int, int, unsigned, unsigned, void*))dlsym(RTLD_DEFAULT, "glReadPixels");
  if (readBuffer == NULL || pixelStore == NULL || readPixels == NULL) return;
  const size_t row = (size_t)aWidth * 3;
  unsigned char* pixels = malloc(row * (size_t)aHeight);
  FILE* file = pixels != NULL ? fopen(path, "wb") : NULL;
  if (file != NULL) {
    readBuffer(kGlBack);
    pixelStore(kGlPackAlignment, 1);
    readPixels(0, 0, aWidth, aHeight, kGlRgb, kGlUnsignedByte, pixels);
    fprintf(file, "P6\n%d %d\n255\n", aWidth, aHeight);
    for (int y = aHeight - 1; y >= 0; --y) fwrite(pixels + row * (size_t)y, 1, row, file);
    fclose(file);
  }
  free(pixels);
}

// Whether this window swap is the one to act on; later ones pass through.
static int TakeSwap(void) {
  if (gFired) return 0;
  const char* skip = getenv("STARTUP_PROBE_SKIP");
  if (skip != NULL && gSkipped < atoi(skip)) {
    ++gSkipped;
    return 0;
  }
  gFired = 1;
  return 1;
}

static double MsSinceLoaded(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - gLoaded.tv_sec) * 1e3 + (now.tv_nsec - gLoaded.tv_nsec) / 1e6;
}

// Counts a window swap that has happened; every n-th goes to the log with its time.
static void CountSwap(void) {
  static long swaps;
  ++swaps;
  const char* every = getenv("STARTUP_PROBE_EVERY");
  const char* log = getenv("STARTUP_PROBE_LOG");
  if (every == NULL || atoi(every) <= 0 || log == NULL || *log == 0 || swaps % atoi(every) != 0) return;
  FILE* file = fopen(log, "a");
  if (file == NULL) return;
  fprintf(file, "swap %ld %.1f\n", swaps, MsSinceLoaded());
  fclose(file);
}

static void AfterFirstSwap(void) {
  const double ms = MsSinceLoaded();
  const char* log = getenv("STARTUP_PROBE_LOG");
  if (log != NULL && *log != 0) {
    FILE* file = fopen(log, "a");
    if (file != NULL) {
      fprintf(file, "first-swap %.1f\n", ms);
      fclose(file);
    }
  }
  const char* stay = getenv("STARTUP_PROBE_STAY");
  if (stay == NULL || *stay == 0 || *stay == '0') _exit(0);
}

EGLSurface eglCreateWindowSurface(EGLDisplay aDisplay, EGLConfig aConfig, uintptr_t aWindow, const EGLint* aAttribs) {
  static EGLSurface (*real)(EGLDisplay, EGLConfig, uintptr_t, const EGLint*);
  if (real == NULL)
    real = (EGLSurface(*)(EGLDisplay, EGLConfig, uintptr_t, const EGLint*))Real("eglCreateWindowSurface");
  EGLSurface surface = real(aDisplay, aConfig, aWindow, aAttribs);
  RememberWindowSurface(surface);
  return surface;
}

EGLSurface eglCreatePlatformWindowSurface(EGLDisplay aDisplay, EGLConfig aConfig, void* aWindow,
                                          const EGLAttrib* aAttribs) {
  static EGLSurface (*real)(EGLDisplay, EGLConfig, void*, const EGLAttrib*);
  if (real == NULL)
    real = (EGLSurface(*)(EGLDisplay, EGLConfig, void*, const EGLAttrib*))Real("eglCreatePlatformWindowSurface");
  EGLSurface surface = real(aDisplay, aConfig, aWindow, aAttribs);
  RememberWindowSurface(surface);
  return surface;
}

EGLBoolean eglSwapBuffers(EGLDisplay aDisplay, EGLSurface aSurface) {
  static EGLBoolean (*real)(EGLDisplay, EGLSurface);
  static EGLBoolean (*query)(EGLDisplay, EGLSurface, EGLint, EGLint*);
  if (real == NULL) real = (EGLBoolean(*)(EGLDisplay, EGLSurface))Real("eglSwapBuffers");
  if (!IsWindowSurface(aSurface)) return real(aDisplay, aSurface);
  if (!TakeSwap()) {
    const EGLBoolean ok = real(aDisplay, aSurface);
    CountSwap();
    return ok;
  }
  if (query == NULL) query = (EGLBoolean(*)(EGLDisplay, EGLSurface, EGLint, EGLint*))Real("eglQuerySurface");
  EGLint width = 0, height = 0;
  if (query(aDisplay, aSurface, kEglWidth, &width) && query(aDisplay, aSurface, kEglHeight, &height))
    DumpBackBuffer(width, height);
  const EGLBoolean ok = real(aDisplay, aSurface);
  CountSwap();
  AfterFirstSwap();
  return ok;
}

void glXSwapBuffers(Display* aDisplay, XID aDrawable) {
  static void (*real)(Display*, XID);
  static void (*query)(Display*, XID, int, unsigned*);
  if (real == NULL) real = (void (*)(Display*, XID))Real("glXSwapBuffers");
  if (!TakeSwap()) {
    real(aDisplay, aDrawable);
    CountSwap();
    return;
  }
  if (query == NULL) query = (void (*)(Display*, XID, int, unsigned*))Real("glXQueryDrawable");
  unsigned width = 0, height = 0;
  query(aDisplay, aDrawable, kGlxWidth, &width);
  query(aDisplay, aDrawable, kGlxHeight, &height);
  DumpBackBuffer((int)width, (int)height);
  real(aDisplay, aDrawable);
  CountSwap();
  AfterFirstSwap();
}
