// What the split draw spends on GL state for each pass it splits, on the drawing thread: the check that
// nothing the helpers leave out is in use, the capture of the pass's state and of one material selection,
// and a helper's apply of both. The context is set up as the window's opaque pass draws: lit by three
// lights, depth-tested, a 2D texture on unit 0, vertices and normals from buffers, off-screen at
// 1024 x 768 (surfaceless EGL and a pbuffer). bench_split_state [Google Benchmark options]
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>

#define RV_BENCH_SCENE
#include "BenchMain.h"
#include "model/OpglModelSplitState.h"
#include "platform/EglContext.h"
#include "scene/OpglEntryPoints.h"

namespace {

constexpr int32_t kWidth = 1024, kHeight = 768;

// The context the passes are captured on, made once for every benchmark.
bool SetUpContext() {
  static const bool made = [] {
    const TEglDisplay display = EglOpenDisplay(TEglPlatform::epSurfaceless);
    if (display == nullptr) return false;
    TEglConfigRequest request;
    request.Pbuffer = true;
    const TEglConfig config = EglChooseConfig(display, request);
    if (config == nullptr) return false;
    const TEglContext context = EglCreateContext(display, config);
    const TEglSurface surface = EglCreatePbufferSurface(display, config, kWidth, kHeight);
    if (context == nullptr || surface == nullptr || !EglMakeCurrent(surface, context)) return false;
    const TGLEntryPoints& gl = GLEntryPoints();
    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glEnable(GL_CULL_FACE);
    for (GLenum light : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2}) {
      glEnable(light);
      const GLfloat position[4] = {1, 2, 3, 0};
      glLightfv(light, GL_POSITION, position);
    }
    glMatrixMode(GL_PROJECTION);
    glFrustum(-1, 1, -0.75, 0.75, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0, 0, -5);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    GLuint buffer = 0;
    gl.GenBuffers(1, &buffer);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLfloat points[18] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    gl.BufferData(GL_ARRAY_BUFFER, sizeof points, points, GL_STATIC_DRAW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, reinterpret_cast<const void*>(9 * sizeof(GLfloat)));
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    if (*SplitStateUncopied() != '\0') {
      std::fprintf(stderr, "the set-up keeps a pass on one context: %s\n", SplitStateUncopied());
      return false;
    }
    return glGetError() == GL_NO_ERROR;
  }();
  return made;
}

// Everything the drawing thread reads of GL state for one split pass with one material selection.
void BM_SplitPassCapture(benchmark::State& aState) {
  if (!SetUpContext()) {
    aState.SkipWithError("no GL context for the split's state");
    return;
  }
  TSplitFrameState frame;
  TSplitMaterialState selection;
  for (auto _ : aState) {
    benchmark::DoNotOptimize(SplitStateUncopied());
    benchmark::DoNotOptimize(frame.Capture(kWidth, kHeight));
    selection.Capture();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SplitPassCapture);

// The pass's state alone, as read again at each material selection of a pass in checking mode.
void BM_SplitFrameCapture(benchmark::State& aState) {
  if (!SetUpContext()) {
    aState.SkipWithError("no GL context for the split's state");
    return;
  }
  TSplitFrameState frame;
  for (auto _ : aState) {
    benchmark::DoNotOptimize(frame.Capture(kWidth, kHeight));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SplitFrameCapture);

// What a helper writes before it draws its share (here on the same context, which it leaves as it was
// but for the stencil marks).
void BM_SplitPassApply(benchmark::State& aState) {
  if (!SetUpContext()) {
    aState.SkipWithError("no GL context for the split's state");
    return;
  }
  TSplitFrameState frame;
  TSplitMaterialState selection;
  frame.Capture(kWidth, kHeight);
  selection.Capture();
  for (auto _ : aState) {
    frame.Apply();
    selection.Apply();
    glDisable(GL_STENCIL_TEST);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SplitPassApply);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithModules(argc, argv); }
