// How much a big model on screen slows a relief import: the real main window on an X server (run it
// through bench/relief-busy-scene.sh, which starts a virtual one), Import > Raster Image of a 320 x 200
// PNG answered by a script, with an empty scene and with a relief of about 2,100,000 facets on screen,
// turn about, the window's timers running as they do by default (rotation timer, turning lights).
// The build is timed from the last answer (after it the person waits) to the end of the last task on
// the progress bar; "from OK" adds the image dialog's close, whose hole in the view is drawn while the
// person answers the size questions; "command" runs from OK until the relief is placed in the scene.
// Prints one line
//   scene facets F, relief facets R, build ms empty E with scene S, ratio S/E, frames during builds a/b;
//   build cpu ms empty PE with scene PS, ratio PS/PE; from OK ms empty OE with scene OS; command ms
//   empty CE with scene CS
// (medians over the runs; frames drawn during the build, empty and with the scene; the process's CPU
// time, the rasteriser's threads included, which a loaded machine disturbs less than the clock), or
// "failed" with exit status 1; each run's figures and the time of one idle frame of the scene go to
// stderr.
// Usage: bench_relief_busy_scene [--runs N] [--side S] [--picture WxH] [--walk]
//   --walk: the painter walks every face in immediate mode instead of drawing from its buffers;
//   N runs of each (default 11); S the big relief's picture width (default 1024, height 3/4 of it);
//   WxH the imported picture (default 320x200).
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/AppModules.h"
#include "app/MainForm.h"
#include "common/ModalDriver.h"
#include "common/PhotoLike.h"
#include "gui/GLPaintBoxWidget.h"
#include "gui/VectImageProcess.h"
#include "model/OpglModelManage.h"
#include "model/OpglModelPaint.h"
#include "platform/Bitmap.h"
#include "platform/Modules.h"
#include "platform/ProcessInfo.h"
#include "platform/UiServices.h"
#include "rasterio/RastFileManage.h"

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point aStart) {
  return std::chrono::duration<double, std::milli>(TClock::now() - aStart).count();
}

// CPU time of the whole process (the rasteriser's threads included), in ms: on a shared machine it
// says more than the wall clock about the work done.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Lets the window run its event loop for aMs.
void RunEvents(int aMs) {
  const TClock::time_point start = TClock::now();
  while (MsSince(start) < aMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A private HOME and program folder (the shipped data linked beside a program name the process takes
// as its own), so that the run writes nothing into the user's folders or the build.
bool PrepareFolders(std::string& aRoot) {
  std::string tmpl = (fs::temp_directory_path() / "rvbench-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) return false;
  aRoot = tmpl;
  std::error_code ec;
  for (const char* sub : {"home/.config", "home/.local/share", "home/.cache", "run", "bin"})
    fs::create_directories(aRoot + "/" + sub, ec);
  fs::permissions(aRoot + "/run", fs::perms::owner_all, fs::perm_options::replace, ec);
  setenv("HOME", (aRoot + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (aRoot + "/home/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (aRoot + "/home/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (aRoot + "/home/.cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (aRoot + "/run").c_str(), 1);
  for (const char* item : {"DemoFile", "SkyBox", "FontFile"})
    fs::create_symlink(fs::path(RV_APP_DIR) / item, fs::path(aRoot) / "bin" / item, ec);
  SetExecutableFileName(aRoot + "/bin/ReliefViewer");
  return !ec;
}

uint64_t FacetCount(const T3dModels& aModels) {
  uint64_t n = 0;
  for (const T3DModel& m : aModels) n += m.FaceNum;
  return n;
}

// The script's answers, with the time and frame count of the last one given.
class TTimedScript : public TScriptedUiServices {
 public:
  explicit TTimedScript(const TMainForm*& aForm) : FForm(aForm) {}
  bool AskYesNo(const std::string& aCaption, const std::string& aQuestion) override {
    Mark();
    return TScriptedUiServices::AskYesNo(aCaption, aQuestion);
  }
  bool InputQuery(const std::string& aCaption, const std::string& aPrompt, std::string& aValue) override {
    Mark();
    return TScriptedUiServices::InputQuery(aCaption, aPrompt, aValue);
  }
  TClock::time_point LastAnswer{};
  double CpuAtLastAnswer = 0;
  int64_t FramesAtLastAnswer = 0;

 private:
  void Mark() {
    LastAnswer = TClock::now();
    CpuAtLastAnswer = ProcessCpuMs();
    FramesAtLastAnswer = FForm != nullptr ? FForm->FrameCount() : 0;
  }
  const TMainForm*& FForm;
};

struct TRun {
  double Ms = -1;         // from the last answer to the end of the last task on the progress bar: the build
  double FromOkMs = -1;   // from the image dialog's OK: its repaint of the view under it, the answers, the build
  double CommandMs = -1;  // from OK to the command's return, the relief placed in the scene
  double CpuMs = -1;      // the process's CPU time during the build
  int64_t Frames = 0;     // frames drawn during the build
  uint64_t ReliefFacets = 0;
};

// Import > Raster Image of aPicture, answered as a person would: keep the scene, OK in the image dialog,
// 10 x 1.35 x 0.2 cm, smoothness 5, not a face. The relief is taken out of the scene again afterwards.
TRun TimedImport(TMainForm& aForm, TTimedScript& aUi, const std::string& aPicture) {
  TRun run;
  aUi.Reset();
  aUi.PushText(aPicture);
  if (!aForm.Models().empty()) aUi.PushAnswer(false);
  for (const char* text : {"10", "1.35", "0.2", "5"}) aUi.PushText(text);
  aUi.PushAnswer(false);
  const size_t kept = aForm.Models().size();
  TClock::time_point ok{}, start{}, workEnd{};
  int64_t framesAtStart = 0, framesAtWorkEnd = 0;
  double cpuAtStart = 0, cpuAtWorkEnd = 0;
  bool clicked = false, reported = false;
  TModalDriver<TVectImageProcessDlg> driver(
      20,
      [&](TVectImageProcessDlg& aDialog) {
        clicked = true;
        ok = TClock::now();
        aDialog.findChild<QPushButton*>("OKBtn")->click();
      },
      [](TVectImageProcessDlg& aDialog) { return aDialog.findChild<QPushButton*>("OKBtn") != nullptr; });
  // The first report of the work follows the last answer; a task's end puts the bar back to 0.
  const QMetaObject::Connection bar =
      QObject::connect(aForm.ProgressBar(), &QProgressBar::valueChanged, [&](int aValue) {
        if (!clicked) return;
        if (!reported) {
          reported = true;
          start = aUi.LastAnswer;
          framesAtStart = aUi.FramesAtLastAnswer;
          cpuAtStart = aUi.CpuAtLastAnswer;
        }
        if (aValue != 0) return;
        workEnd = TClock::now();
        cpuAtWorkEnd = ProcessCpuMs();
        framesAtWorkEnd = aForm.FrameCount();
      });
  aForm.RasterImage2Click();
  driver.Stop();
  QObject::disconnect(bar);
  if (!clicked || !reported || aForm.Models().size() <= kept || aUi.PendingAnswers() != 0) return run;
  const auto ms = [](TClock::time_point a, TClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  run.Ms = ms(start, workEnd);
  run.FromOkMs = ms(ok, workEnd);
  run.CommandMs = MsSince(ok);
  run.Frames = framesAtWorkEnd - framesAtStart;
  run.CpuMs = cpuAtWorkEnd - cpuAtStart;
  T3dModels relief(std::make_move_iterator(aForm.Models().begin() + static_cast<std::ptrdiff_t>(kept)),
                   std::make_move_iterator(aForm.Models().end()));
  aForm.Models().resize(kept);
  run.ReliefFacets = FacetCount(relief);
  OpglModelManager->ReleaseModels(relief);
  return run;
}

template <typename T, typename F>
double Median(const std::vector<T>& aRuns, F aValue) {
  std::vector<double> v;
  for (const T& r : aRuns) v.push_back(static_cast<double>(aValue(r)));
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

int Fail(const char* aWhy) {
  std::fprintf(stderr, "%s\n", aWhy);
  std::puts("failed");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 11;
  int32_t side = 1024, pictureWidth = 320, pictureHeight = 200;
  bool walk = false;
  for (int i = 1; i < argc; i += 2) {
    if (std::strcmp(argv[i], "--walk") == 0) {
      walk = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) break;
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--side") == 0) side = std::clamp(std::atoi(argv[i + 1]), 16, 4096);
    if (std::strcmp(argv[i], "--picture") == 0 &&
        std::sscanf(argv[i + 1], "%dx%d", &pictureWidth, &pictureHeight) == 2) {
      pictureWidth = std::clamp(pictureWidth, 2, 8192);
      pictureHeight = std::clamp(pictureHeight, 2, 8192);
    }
  }
  std::string root;
  if (!PrepareFolders(root)) return Fail("the private folders could not be made");
  RegisterProgramModules();
  StartupModules();
  OpglModelPainter->UseBuffers = !walk;
  int rc = 0;
  {
    int qargc = 1;
    char name[] = "bench_relief_busy_scene";
    char* qargv[] = {name, nullptr};
    QApplication app(qargc, qargv);
    const TMainForm* shownForm = nullptr;
    TTimedScript ui(shownForm);
    TUiServices* previous = SetUiServices(&ui);
    [&] {
      if (QGuiApplication::platformName() != "xcb") {
        rc = Fail("needs an X server: run it through bench/relief-busy-scene.sh");
        return;
      }
      auto form = std::make_unique<TMainForm>();
      shownForm = form.get();
      form->ShowMaximizedOnScreen();
      const TClock::time_point shown = TClock::now();
      while (form->FrameCount() == 0 && MsSince(shown) < 20000) RunEvents(50);
      if (form->FrameCount() == 0 || !form->PaintBoxWidget()->HasRenderContext()) {
        rc = Fail("the window drew no frame");
        return;
      }
      const std::string picture = root + "/photo.png";
      TBitmap small;
      PaintPhoto(small, pictureWidth, pictureHeight);
      if (!RastFileManager->SaveRasterFile(picture, &small)) {
        rc = Fail("the picture could not be written");
        return;
      }
      // The demo scene goes; the big relief, as the import would place it, is seen from the home position.
      ui.Reset();
      ui.PushAnswer(true);
      form->CloseAll1Click();
      TBitmap big;
      PaintPhoto(big, side, side * 3 / 4);
      T3dModels relief;
      TGLMaterials reliefMaterials;
      if (!OpglModelManager->RasterToModel(&big, relief, reliefMaterials, nullptr, 0.1f, 13.5f, 2, 5, false)) {
        rc = Fail("the big relief was not built");
        return;
      }
      OpglModelManager->AppendModels(form->Models(), form->Materials(), relief, reliefMaterials);
      form->Home1Click();
      // The first frames build the painter's buffers and start its helpers: the idle frame is timed after.
      RunEvents(2000);
      const int64_t framesBefore = form->FrameCount();
      const TClock::time_point settle = TClock::now();
      RunEvents(3000);
      const double frameMs =
          MsSince(settle) / static_cast<double>(std::max<int64_t>(1, form->FrameCount() - framesBefore));
      const uint64_t sceneFacets = FacetCount(form->Models());
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      std::fprintf(stderr, "with the scene on screen: peak memory %.0f MB, painter's buffers %.0f MB\n",
                   static_cast<double>(usage.ru_maxrss) / 1024,
                   static_cast<double>(OpglModelPainter->BufferBytes()) / 1e6);
      // The big relief is put aside for the empty runs and back for the others, turn about, so that a
      // change in the machine's load touches both alike.
      T3dModels aside;
      const auto showScene = [&](bool aShown) {
        if (aShown == form->Models().empty()) aside.swap(form->Models());
        if (aShown) form->Home1Click();
        form->PaintBoxWidget()->update();
        RunEvents(300);
      };
      std::vector<TRun> empty, busy;
      showScene(false);
      TimedImport(*form, ui, picture);  // warms the caches and the code paths
      for (int i = 0; i < runs; ++i) {
        showScene(false);
        empty.push_back(TimedImport(*form, ui, picture));
        showScene(true);
        busy.push_back(TimedImport(*form, ui, picture));
      }
      for (const std::vector<TRun>* set : {&empty, &busy})
        for (const TRun& r : *set)
          if (r.Ms < 0) {
            rc = Fail("an import did not end with a relief");
            return;
          }
      const auto median = [&](const std::vector<TRun>& aSet, double TRun::*aField) {
        return Median(aSet, [aField](const TRun& r) { return r.*aField; });
      };
      std::fprintf(stderr,
                   "idle frame with the scene: %.0f ms; build / from OK / command ms, build cpu ms, frames:", frameMs);
      for (const std::vector<TRun>* set : {&empty, &busy})
        for (const TRun& r : *set)
          std::fprintf(stderr, " %s %.0f / %.0f / %.0f, %.0f, %lld;", set == &empty ? "empty" : "scene", r.Ms,
                       r.FromOkMs, r.CommandMs, r.CpuMs, static_cast<long long>(r.Frames));
      std::fprintf(stderr, "\n");
      const double e = median(empty, &TRun::Ms), s = median(busy, &TRun::Ms);
      const double ce = median(empty, &TRun::CpuMs), cs = median(busy, &TRun::CpuMs);
      std::printf(
          "scene facets %llu, relief facets %llu, build ms empty %.0f with scene %.0f, ratio %.2f, frames during "
          "builds %.0f/%.0f; build cpu ms empty %.0f with scene %.0f, ratio %.2f; from OK ms empty %.0f with scene "
          "%.0f; command ms empty %.0f with scene %.0f\n",
          static_cast<unsigned long long>(sceneFacets), static_cast<unsigned long long>(busy.front().ReliefFacets), e,
          s, e > 0 ? s / e : 0.0, Median(empty, [](const TRun& r) { return r.Frames; }),
          Median(busy, [](const TRun& r) { return r.Frames; }), ce, cs, ce > 0 ? cs / ce : 0.0,
          median(empty, &TRun::FromOkMs), median(busy, &TRun::FromOkMs), median(empty, &TRun::CommandMs),
          median(busy, &TRun::CommandMs));
      form->close();
      shownForm = nullptr;
      form.reset();
    }();
    SetUiServices(previous);
  }
  ShutdownModules();
  std::error_code ec;
  fs::remove_all(root, ec);
  return rc;
}
