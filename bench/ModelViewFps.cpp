// Frames per second while the view turns around a model of about a million triangles. The model painter
// draws it through the main window's own two passes (DrawModelsInPasses: the opaque pass, then the
// transparent pass blended without depth writes), lit by the default lights, off-screen at 1024 x 768
// (surfaceless EGL and a pbuffer), with glFinish after every frame. Prints
//   frames N, triangles T, ms per frame X, fps Y
// or "failed" with exit status 1. Set-up times (model, normals, first frame) and the CPU time per frame
// of the drawing thread and of all threads go to stderr.
//
// The painter draws from the buffers it keeps per model, and splits the opaque pass of a model this big
// over helper contexts (the drawing thread then mostly waits: all threads' CPU time tells the work);
// RV_SPLIT_DRAW=0 in the environment keeps it on one context. The split steps back to one context while
// that is faster (the passes split, the probes on one context and the passes stepped back are printed
// with the peak memory, and what the split's budget reckons a helper at); RV_SPLIT_PACE=0 splits every
// frame. --walk makes it send every corner of every
// face in immediate mode instead, its reference way (and its only way until it kept buffers).
//
// Two prototypes of what the painter could do instead of sending every corner again each frame:
// --display-list compiles the same two passes into one display list once and calls the list each frame;
// --vertex-arrays draws the opaque pass from the model's own vertex and normal arrays with one indexed
// glDrawElements (the model has one material), so that a vertex shared by six faces could be lit once
// rather than six times (valid where normal indices equal vertex indices, as after the readers'
// smoothing). Both together compile the indexed draw into a list. All modes draw the same picture;
// --picture saves the last frame as a binary PPM picture to compare them. --file draws the first model
// of a model file (as the program reads it) instead of the torus. --trace prints, after the first frame,
// the last and every frame that changed the split's helper count, the count, the frame's ms, the resident
// size, the usage of the process's memory control group, how often ended helpers asked for their memory to
// go back and the ms those asks took on the drawing thread, and how often the heap was walked; then every
// frame's ms, the drawing thread's processor and system ms and minor faults in it, and the process's major
// faults (what a slow frame spent).
// Each frame's time is kept: the stdout line ends with the median frame, which a few slow frames (the
// split's start, a frame that ended helpers) do not move, and --trace gives the frames that changed the
// count their time beside the median.
// --hold-after-first <file> waits after the first frame until the file exists (at most a minute), so that a
// harness can change the process's limits between the first frame and the next.
// Usage: bench_model_view_fps [--frames N] [--walk] [--display-list] [--vertex-arrays] [--picture <file.ppm>] [--file
// <model>] [--trace] [--hold-after-first <file>]
#include <GL/gl.h>

#include <sys/resource.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "ProcStatus.h"
#include "RippledTorus.h"
#include "math2d/FoundationModules.h"
#include "model/OpglModelManage.h"
#include "model/OpglModelPaint.h"
#include "model/OpglModelSplitBudget.h"
#include "model/OpglModelSplitDraw.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/SceneModules.h"
#include "platform/EglContext.h"
#include "platform/Modules.h"
#include "platform/ProcessHeap.h"
#include "rasterfx/RasterModules.h"
#include "scene/OpglCamera.h"
#include "scene/OpglLight.h"
#include "scene/OpglManage.h"
#include "scene/OpglMaterialDefine.h"

namespace {

constexpr int32_t kWidth = 1024, kHeight = 768;

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point aStart) {
  return std::chrono::duration<double, std::milli>(TClock::now() - aStart).count();
}

// How often ended split helpers gave their memory back, and the ms that took (--trace).
int GiveBacks = 0;
double GiveBackMs = 0;

// CPU time of this thread or of the whole process (the rasteriser's threads included), in ms: on a
// shared machine these say more than the wall clock about the work a frame takes.
double CpuMs(clockid_t aClock) {
  timespec t{};
  clock_gettime(aClock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The main window's show modes at start.
const TShowModes kShowModes{asTransparent, asOpaque, asTextured, asPerPixelShade};

// The opaque pass from arrays: the painter's material and culling, then one indexed draw.
void DrawArrays(const T3DModel& aModel, const TGLMaterials& aMaterials, const std::vector<uint32_t>& aIndices) {
  OpglModelPainter->SelectMaterial(aMaterials[aModel.Faces.front().MatID], true);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, sizeof(T3dPoint), &aModel.Vertices.front().X);
  glNormalPointer(GL_FLOAT, sizeof(T3dPoint), &aModel.Normals.front().X);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(aIndices.size()), GL_UNSIGNED_INT, aIndices.data());
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

struct TRun {
  int Frames = 30;
  bool Walk = false;
  bool DisplayList = false;
  bool VertexArrays = false;
  bool Trace = false;
  std::string HoldAfterFirst;
  std::string Picture;
  std::string File;
};

bool SavePicture(const std::string& aFile) {
  std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  std::FILE* f = std::fopen(aFile.c_str(), "wb");
  if (f == nullptr) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
  for (int32_t y = kHeight - 1; y >= 0; --y) std::fwrite(&rgb[static_cast<size_t>(y) * kWidth * 3], 1, kWidth * 3, f);
  return std::fclose(f) == 0;
}

bool Run(const TRun& aRun) {
  const TEglDisplay display = EglOpenDisplay(TEglPlatform::epSurfaceless);
  if (display == nullptr) return false;
  const TEglConfig config = EglChooseConfig(display, TEglConfigRequest{});
  if (config == nullptr) return false;
  const TEglContext context = EglCreateContext(display, config);
  const TEglSurface surface = EglCreatePbufferSurface(display, config, kWidth, kHeight);
  if (context == nullptr || surface == nullptr || !EglMakeCurrent(surface, context)) return false;

  OpglModelPainter->UseBuffers = !aRun.Walk;
  auto start = TClock::now();
  T3dModels models;
  TGLMaterials materials{DefaultGLMaterials[6]};  // "Gold"
  if (aRun.File.empty()) {
    models.push_back(MakeRippledTorus());
    std::fprintf(stderr, "model %.0f ms\n", MsSince(start));
    start = TClock::now();
    OpglModelManager->ComputeNormals(models.front());
    std::fprintf(stderr, "normals %.0f ms\n", MsSince(start));
  } else {
    materials.clear();
    if (!OpglModelLoader->LoadFromFile(aRun.File, models, materials) || models.empty()) return false;
    std::fprintf(stderr, "model read in %.0f ms, %zu vertices\n", MsSince(start), models.front().Vertices.size());
  }

  float minx, miny, minz, maxx, maxy, maxz;
  OpglModelManager->GetModelsMinMax(models, minx, miny, minz, maxx, maxy, maxz);
  const float extent = std::max({maxx - minx, maxy - miny, maxz - minz});
  TGLView view{};
  OpglCamerer->InitialView(view, pmPerspective, vsUser, Make3dPoint4(0, 0, extent, 1), Make3dPoint4(0, 0, 0, 1),
                           2 * extent);
  OpglCamerer->RefreshView(view, 0, 0, kWidth, kHeight);
  OpglCamerer->Home(view, minx, miny, minz, maxx, maxy, maxz);
  OpglCamerer->RotateAlongSideNormal(view, -30);
  TGLLights lights;
  OpglLighter->InitialLights(lights, Make3dPoint4(0, 0, 0, 1), extent / 2);
  OpglLighter->SetupLights(lights);
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glEnable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  // The blend factors a render context starts with (TOpglManager::InitialGLStates): the transparent pass
  // blends with the GL state service's.
  OpglManager->SetBlendSrc(GL_SRC_ALPHA);
  OpglManager->SetBlendDst(GL_ONE_MINUS_SRC_ALPHA);

  std::vector<uint32_t> indices;
  if (aRun.VertexArrays) {
    indices.reserve(models.front().Faces.size() * 3);
    for (const TTriangle& f : models.front().Faces) indices.insert(indices.end(), {f.V1, f.V2, f.V3});
  }
  auto draw = [&] {
    if (aRun.VertexArrays)
      DrawArrays(models.front(), materials, indices);
    else
      OpglModelPainter->DrawModelsInPasses(models, materials, kShowModes);
  };
  GLuint list = 0;
  if (aRun.DisplayList) {
    start = TClock::now();
    list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    draw();
    glEndList();
    glFinish();
    std::fprintf(stderr, "display list compiled in %.0f ms\n", MsSince(start));
  }
  auto frame = [&] {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    OpglCamerer->SetupProjection(view);
    OpglCamerer->SetupModelView(view);
    OpglLighter->PositionAllLights();
    if (aRun.DisplayList)
      glCallList(list);
    else
      draw();
    glFinish();
    OpglCamerer->RotateAlongY(view, 3);
  };
  TModelSplitDrawer& split = OpglModelPainter->SplitDrawer();
  int32_t helpers = 0;
  if (aRun.Trace)
    split.GiveBack = [giveBack = split.GiveBack] {
      const auto at = TClock::now();
      if (giveBack) giveBack();
      GiveBackMs += MsSince(at);
      ++GiveBacks;
    };
  auto trace = [&](int aFrame, double aMs) {
    if (!aRun.Trace || (aFrame > 0 && aFrame < aRun.Frames && split.Running() == helpers)) return;
    std::fprintf(stderr,
                 "frame %d: split helpers %d, frame ms %.1f, resident %.0f MB, group usage %.0f MB, gave back %d "
                 "times in %.1f ms, heap walked %llu times\n",
                 aFrame, split.Running(), aMs, StatusMb("VmRSS"), GroupUsageMb(), GiveBacks, GiveBackMs,
                 static_cast<unsigned long long>(ReturnFreeMemoryCount()));
    helpers = split.Running();
  };
  start = TClock::now();
  frame();  // the first frame also compiles the rasteriser's shaders
  trace(0, MsSince(start));
  std::fprintf(stderr, "first frame %.0f ms, buffers %.1f MB\n", MsSince(start),
               static_cast<double>(OpglModelPainter->BufferBytes()) / 1e6);
  // A harness that changes the process's limits after the first frame does so before the next one.
  if (!aRun.HoldAfterFirst.empty())
    for (int waited = 0; waited < 60000 && !std::filesystem::exists(aRun.HoldAfterFirst); waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  start = TClock::now();
  const double thread0 = CpuMs(CLOCK_THREAD_CPUTIME_ID), process0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
  std::vector<double> frameMs, drawingMs, systemMs;
  std::vector<long> minorFaults, majorFaults;
  const auto systemOf = [](const rusage& aUse) {
    return static_cast<double>(aUse.ru_stime.tv_sec) * 1e3 + static_cast<double>(aUse.ru_stime.tv_usec) * 1e-3;
  };
  for (int i = 0; i < aRun.Frames; ++i) {
    const auto at = TClock::now();
    const double ran = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    rusage before{}, after{}, ownBefore{}, ownAfter{};
    getrusage(RUSAGE_SELF, &before);
    getrusage(RUSAGE_THREAD, &ownBefore);
    frame();
    frameMs.push_back(MsSince(at));
    drawingMs.push_back(CpuMs(CLOCK_THREAD_CPUTIME_ID) - ran);
    getrusage(RUSAGE_SELF, &after);
    getrusage(RUSAGE_THREAD, &ownAfter);
    systemMs.push_back(systemOf(ownAfter) - systemOf(ownBefore));
    minorFaults.push_back(ownAfter.ru_minflt - ownBefore.ru_minflt);
    majorFaults.push_back(after.ru_majflt - before.ru_majflt);
    trace(i + 1, frameMs.back());
  }
  const double ms = MsSince(start) / aRun.Frames;
  if (aRun.Trace) {
    std::fprintf(stderr, "frame ms:");
    for (const double f : frameMs) std::fprintf(stderr, " %.1f", f);
    std::fprintf(stderr, "\ndrawing thread ms:");
    for (const double f : drawingMs) std::fprintf(stderr, " %.1f", f);
    std::fprintf(stderr, "\ndrawing thread system ms:");
    for (const double f : systemMs) std::fprintf(stderr, " %.1f", f);
    std::fprintf(stderr, "\ndrawing thread minor faults:");
    for (const long f : minorFaults) std::fprintf(stderr, " %ld", f);
    std::fprintf(stderr, "\nmajor faults:");
    for (const long f : majorFaults) std::fprintf(stderr, " %ld", f);
    std::fprintf(stderr, "\n");
  }
  std::vector<double> sorted = frameMs;
  std::sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  const double median = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  std::fprintf(stderr, "cpu ms per frame: drawing thread %.1f, all threads %.1f\n",
               (CpuMs(CLOCK_THREAD_CPUTIME_ID) - thread0) / aRun.Frames,
               (CpuMs(CLOCK_PROCESS_CPUTIME_ID) - process0) / aRun.Frames);
  std::fprintf(stderr,
               "peak memory %.0f MB, peak address space %.0f MB, split helpers %d, split passes %llu, probes %llu, "
               "stepped back %llu\n",
               StatusMb("VmHWM"), StatusMb("VmPeak"), split.Running(),
               static_cast<unsigned long long>(split.Pace().SplitPasses()),
               static_cast<unsigned long long>(split.Pace().Probes()),
               static_cast<unsigned long long>(split.Pace().SteppedBack()));
  // What the split's budget reckons one of its helpers at, for this pass (the model's faces) and count.
  if (split.Running() > 0) {
    const auto faces = static_cast<int64_t>(models.front().Faces.size());
    const int64_t inHand = SplitHelperFacesInHand(faces, split.Running());
    std::fprintf(stderr, "split budget: a helper reckoned at %.1f MB, %lld faces in hand\n",
                 static_cast<double>(SplitHelperMemory(int64_t{kWidth} * kHeight, inHand)) / 1048576.0,
                 static_cast<long long>(inHand));
  }
  const bool ok = glGetError() == GL_NO_ERROR && (aRun.Picture.empty() || SavePicture(aRun.Picture));
  if (list != 0) glDeleteLists(list, 1);
  EglReleaseCurrent();
  EglDestroySurface(surface);
  EglDestroyContext(context);
  if (!ok) return false;
  std::printf("frames %d, triangles %zu, ms per frame %.1f, fps %.2f, median frame ms %.1f\n", aRun.Frames,
              models.front().Faces.size(), ms, 1000 / ms, median);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  TRun run;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--walk") {
      run.Walk = true;
    } else if (a == "--display-list") {
      run.DisplayList = true;
    } else if (a == "--vertex-arrays") {
      run.VertexArrays = true;
    } else if (a == "--trace") {
      run.Trace = true;
    } else if (a == "--file" && i + 1 < argc) {
      run.File = argv[++i];
    } else if (a == "--hold-after-first" && i + 1 < argc) {
      run.HoldAfterFirst = argv[++i];
    } else if (a == "--picture" && i + 1 < argc) {
      run.Picture = argv[++i];
    } else if (a == "--frames" && i + 1 < argc) {
      run.Frames = std::atoi(argv[++i]);
    } else {
      run.Frames = 0;
      break;
    }
  }
  if (run.Frames < 1) {
    std::fprintf(
        stderr,
        "usage: %s [--frames N] [--walk] [--display-list] [--vertex-arrays] [--picture <file.ppm>] [--file <model>] "
        "[--trace] [--hold-after-first <file>]\n",
        argv[0]);
    return 2;
  }
  RegisterFoundationModules();
  RegisterRasterModules();
  RegisterSceneModules();
  StartupModules();
  bool ok = false;
  try {
    ok = Run(run);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  if (!ok) std::printf("failed\n");
  ShutdownModules();
  return ok ? 0 : 1;
}
