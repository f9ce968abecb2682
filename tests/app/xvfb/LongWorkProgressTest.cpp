// Long work on the main window under a virtual X server: a relief of a 1500 x 1125 photo runs the
// status bar's progress bar under the busy cursor while the window handles its events, the view and
// its animations waiting until the work ends; a model save and load and the exports reach the same bar;
// the time each tells at its end runs until its result, boxes and dialogs that wait left out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QEvent>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/StatusPanels.h"
#include "app/xvfb/AppXvfbSupport.h"
#include "common/ModalDriver.h"
#include "common/PhotoLike.h"
#include "common/TestEnv.h"
#include "gui/QtUiServices.h"
#include "gui/VectImageProcess.h"
#include "model/OpglModelBuffer.h"
#include "model/OpglModelManage.h"
#include "model/OpglModelManageProgress.h"
#include "model/OpglModelPaint.h"
#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "rasterio/RastFileManage.h"
#include "scene/GLPaintBox.h"
#include "scene/OpglLight.h"

namespace {

bool SamePoint(const T3dPoint& a, const T3dPoint& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

// Scripted answers, but the cursor goes to the screen as in the program; OnQuestion sees each question
// and OnDialog each other dialog (a file or folder dialog, a text prompt) before it is answered. With
// RealBoxes the messages are the program's own modal boxes.
class TScriptedUiWithCursor : public TScriptedUiServices {
 public:
  void ShowMessageCentred(const std::string& aMsg) override {
    TScriptedUiServices::ShowMessageCentred(aMsg);
    if (RealBoxes) FScreen.ShowMessageCentred(aMsg);
  }
  int32_t SetCursor(int32_t aCursor) override {
    TScriptedUiServices::SetCursor(aCursor);
    return FScreen.SetCursor(aCursor);
  }
  bool AskYesNo(const std::string& aCaption, const std::string& aQuestion) override {
    if (OnQuestion) OnQuestion(aQuestion);
    return TScriptedUiServices::AskYesNo(aCaption, aQuestion);
  }
  bool InputQuery(const std::string& aCaption, const std::string& aPrompt, std::string& aValue) override {
    if (OnDialog) OnDialog();
    return TScriptedUiServices::InputQuery(aCaption, aPrompt, aValue);
  }
  bool SelectDirectory(const std::string& aCaption, std::string& aDirectory) override {
    if (OnDialog) OnDialog();
    return TScriptedUiServices::SelectDirectory(aCaption, aDirectory);
  }
  bool OpenFileDialog(const TFileDialogOptions& aOptions, std::string& aFileName) override {
    if (OnDialog) OnDialog();
    return TScriptedUiServices::OpenFileDialog(aOptions, aFileName);
  }
  bool SaveFileDialog(const TFileDialogOptions& aOptions, std::string& aFileName) override {
    if (OnDialog) OnDialog();
    return TScriptedUiServices::SaveFileDialog(aOptions, aFileName);
  }
  std::function<void(const std::string&)> OnQuestion;
  std::function<void()> OnDialog;
  bool RealBoxes = false;

 private:
  TQtUiServices FScreen;
};

void WritePhoto(const std::string& aFileName, int32_t aWidth, int32_t aHeight) {
  TBitmap bmp;
  PaintPhoto(bmp, aWidth, aHeight);
  ASSERT_TRUE(RastFileManager->SaveRasterFile(aFileName, &bmp));
}

// Counts the events posted to it that the window handles while the bar is shown, that is while the
// work runs: paints, exposes and timers wait in the same queue.
class TEventProbe : public QObject {
 public:
  TEventProbe(QObject* aParent, const QProgressBar* aBar) : QObject(aParent), FBar(aBar) {}
  int HandledDuringWork = 0;

 protected:
  void customEvent(QEvent*) override {
    if (FBar->isVisible()) ++HandledDuringWork;
  }

 private:
  const QProgressBar* FBar;
};

// Notes whether an event posted to it was handled.
class TPostedProbe : public QObject {
 public:
  bool Handled = false;

 protected:
  void customEvent(QEvent*) override { Handled = true; }
};

// Runs OnText with the status text each time the status bar paints a new one.
class TStatusWatch : public QObject {
 public:
  explicit TStatusWatch(TStatusPanels* aPanels) : FPanels(aPanels) { aPanels->installEventFilter(this); }
  ~TStatusWatch() override { FPanels->removeEventFilter(this); }
  TStatusWatch(const TStatusWatch&) = delete;
  TStatusWatch& operator=(const TStatusWatch&) = delete;
  std::function<void(const std::string&)> OnText;

 protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override {
    if (aEvent->type() == QEvent::Paint && FPanels->PanelText(2) != FLast) {
      FLast = FPanels->PanelText(2);
      if (OnText) OnText(FLast);
    }
    return QObject::eventFilter(aWatched, aEvent);
  }

 private:
  TStatusPanels* FPanels;
  std::string FLast;
};

// Runs OnShow each time the watched widget is shown.
class TShowWatch : public QObject {
 public:
  std::function<void()> OnShow;

 protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override {
    if (aEvent->type() == QEvent::Show && OnShow) OnShow();
    return QObject::eventFilter(aWatched, aEvent);
  }
};

// What the bar went through: each value it took, with the cursor and its visibility at that moment,
// and the view's frame count at the first and the last value under way; and each status text the
// window painted.
struct TBarLog {
  std::vector<int> Values;
  std::vector<std::string> Texts;
  bool AlwaysBusy = true;   // the wait cursor at every value under way
  bool AlwaysShown = true;  // the bar visible at every value under way
  int64_t FirstFrame = -1, LastFrame = -1;
  void Clear() { *this = TBarLog(); }
  std::set<int> Between() const {
    std::set<int> between;
    for (int v : Values)
      if (v > 0 && v < 100) between.insert(v);
    return between;
  }
};

class LongWork {
 public:
  void Start() {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
    PrepareProgramFolder();
    FPrevious = SetUiServices(&Ui);
    Form = std::make_unique<TMainForm>();
    Form->ShowMaximizedOnScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Ui.Reset();
    QProgressBar* bar = Form->ProgressBar();
    ASSERT_NE(bar, nullptr);
    Probe = new TEventProbe(Form.get(), bar);
    Status = std::make_unique<TStatusWatch>(Form->StatusPanels());
    Status->OnText = [this](const std::string& aText) { Log.Texts.push_back(aText); };
    QObject::connect(bar, &QProgressBar::valueChanged, Probe, [this, bar](int aValue) {
      Log.Values.push_back(aValue);
      if (aValue <= 0 || aValue >= 100) return;
      const QCursor* cursor = QGuiApplication::overrideCursor();
      if (cursor == nullptr || cursor->shape() != Qt::WaitCursor) Log.AlwaysBusy = false;
      if (!bar->isVisible()) Log.AlwaysShown = false;
      if (Log.FirstFrame < 0) Log.FirstFrame = Form->FrameCount();
      Log.LastFrame = Form->FrameCount();
      QCoreApplication::postEvent(Probe, new QEvent(QEvent::User));
    });
  }
  // Import > Raster Image: the photo, Yes to releasing the demo scene, the four sizes and No to
  // "Is this a face?" (OK in the image-process dialog is the caller's).
  void PushReliefAnswers(const std::string& aPhoto) {
    Ui.PushText(aPhoto);
    Ui.PushAnswer(true);
    for (const char* text : {"10", "1.35", "0.2", "5"}) Ui.PushText(text);
    Ui.PushAnswer(false);
  }
  void Stop() {
    Status.reset();
    if (Form) Form->close();
    Form.reset();
    SetUiServices(FPrevious);
  }

  TScriptedUiWithCursor Ui;
  std::unique_ptr<TMainForm> Form;
  TEventProbe* Probe = nullptr;
  std::unique_ptr<TStatusWatch> Status;
  TBarLog Log;

 private:
  TUiServices* FPrevious = nullptr;
};

TEST(MainWindow, ReliefImportShowsProgress) {
  LongWork work;
  ASSERT_NO_FATAL_FAILURE(work.Start());
  const std::string photo = MakeTempDir("progress") + "/photo.jpg";
  ASSERT_NO_FATAL_FAILURE(WritePhoto(photo, 1500, 1125));

  work.PushReliefAnswers(photo);
  TModalDriver<TVectImageProcessDlg> driver(20, [](TVectImageProcessDlg& aDialog) {
    QTest::mouseClick(aDialog.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  });
  // The person closes the window halfway: the close waits until the work has ended.
  bool closeAsked = false;
  QObject::connect(work.Form->ProgressBar(), &QProgressBar::valueChanged, work.Probe, [&](int aValue) {
    if (closeAsked || aValue < 50 || aValue >= 100) return;
    closeAsked = true;
    QCoreApplication::postEvent(work.Form.get(), new QCloseEvent);
  });
  work.Form->RasterImage2Click();
  driver.Stop();
  ASSERT_TRUE(driver.Seen());
  EXPECT_TRUE(closeAsked);
  EXPECT_TRUE(work.Form->isVisible()) << "the window closed in the middle of the work";
  EXPECT_EQ(work.Ui.PendingAnswers(), 0u);
  ASSERT_EQ(work.Form->Models().size(), 1u) << "no relief";
  EXPECT_GT(work.Form->Models()[0].FaceNum, 2000000u) << "a 1024 x 1024 grid";

  // The bar rose through the work, reached 100 and went back to 0 when it ended.
  const TBarLog& log = work.Log;
  ASSERT_GE(log.Values.size(), 3u);
  EXPECT_GE(log.Between().size(), 5u);
  EXPECT_EQ(log.Values.back(), 0);
  const auto end = log.Values.end() - 1;
  EXPECT_TRUE(std::is_sorted(log.Values.begin(), end)) << "the bar went back during the work";
  EXPECT_EQ(*(end - 1), 100);
  EXPECT_TRUE(log.AlwaysBusy) << "no wait cursor while the relief was built";
  EXPECT_TRUE(log.AlwaysShown);
  EXPECT_GT(work.Probe->HandledDuringWork, 0) << "the window handled no events during the work";
  // A frame of a big scene costs more than the work: the view waits for its end.
  EXPECT_EQ(log.LastFrame, log.FirstFrame) << "the view drew during the work";
  // Afterwards: the bar hidden, the cursor back, the task's time in the status bar, the view drawing.
  EXPECT_FALSE(work.Form->ProgressBar()->isVisible());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(work.Form->StatusPanels()->PanelText(2).rfind("Relief of photo.jpg (", 0), 0u)
      << work.Form->StatusPanels()->PanelText(2);
  EXPECT_TRUE(QTest::qWaitFor([&] { return work.Form->FrameCount() > log.LastFrame; }, 10000))
      << "the view did not draw after the work";
  work.Stop();
}

// A closed question stays on the window until it paints, and during the work the view does not draw:
// after the face question, the last, the window handles its waiting events and the view draws a frame
// before the relief's first report shows the bar. The window has handled all that the closed
// image-process dialog asked for and its timers are stopped, so no other frame comes in between.
// From the last answer to its end, the relief import draws one frame, the relief's, whose buffers are
// built once: the view already showed its scene, so nothing is drawn before the work (the window's
// waiting events are still handled), and the context made anew after the release keeps the buffers.
TEST(MainWindow, ReliefImportDrawsItsReliefOnce) {
  LongWork work;
  ASSERT_NO_FATAL_FAILURE(work.Start());
  TMainForm& form = *work.Form;
  ASSERT_TRUE(form.PaintBoxWidget()->HasRenderContext());
  form.RotationTimer()->stop();
  form.SelfTimer()->stop();
  const std::string photo = MakeTempDir("paint") + "/photo.jpg";
  ASSERT_NO_FATAL_FAILURE(WritePhoto(photo, 320, 240));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();

  TPostedProbe probe;
  int64_t framesAtAnswer = -1;
  uint64_t buildsAtAnswer = 0;
  work.Ui.OnQuestion = [&](const std::string& aQuestion) {
    if (aQuestion != "Is this a face?") return;
    QGuiApplication::sync();
    framesAtAnswer = form.FrameCount();
    buildsAtAnswer = OpglModelPainter->BufferStore().Builds();
    QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
  };
  int64_t framesAtWork = -1;
  bool handledAtWork = false;
  TShowWatch watch;
  watch.OnShow = [&] {
    // The bar of the picture's read came before the questions.
    if (framesAtWork >= 0 || framesAtAnswer < 0) return;
    framesAtWork = form.FrameCount();
    handledAtWork = probe.Handled;
  };
  ASSERT_FALSE(form.ProgressBar()->isVisible());
  form.ProgressBar()->installEventFilter(&watch);

  work.PushReliefAnswers(photo);
  TModalDriver<TVectImageProcessDlg> driver(20, [](TVectImageProcessDlg& aDialog) {
    QTest::mouseClick(aDialog.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  });
  form.RasterImage2Click();
  driver.Stop();
  form.ProgressBar()->removeEventFilter(&watch);
  ASSERT_TRUE(driver.Seen());
  EXPECT_EQ(work.Ui.PendingAnswers(), 0u);
  ASSERT_EQ(form.Models().size(), 1u) << "no relief";
  ASSERT_GE(framesAtAnswer, 0) << "the face question was not asked";
  ASSERT_GE(framesAtWork, 0) << "the work showed no bar";
  EXPECT_EQ(framesAtWork, framesAtAnswer) << "the view drew a frame before the work";
  EXPECT_TRUE(handledAtWork) << "the window's waiting events were not handled before the work";
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(form.FrameCount(), framesAtAnswer + 1) << "the import did not draw its relief exactly once";
  EXPECT_EQ(OpglModelPainter->BufferStore().Builds(), buildsAtAnswer + 1) << "the relief's buffers were not built once";
  // The next frames draw from the same buffers.
  form.Render();
  form.Render();
  EXPECT_EQ(OpglModelPainter->BufferStore().Builds(), buildsAtAnswer + 1) << "the relief's buffers were built again";
  work.Stop();
}

// Save after its file dialog, and Open after its release question: from a view that shows its scene,
// nothing is drawn between the last answer and the end of the save, nor before an Open's read that keeps
// the scene; an Open that releases the scene draws before its read, so that the released models leave
// the view (their buffers go with that frame). The timers are stopped, so no other frame comes.
TEST(MainWindow, SaveFromAnUnchangedViewDrawsNoFrame) {
  LongWork work;
  ASSERT_NO_FATAL_FAILURE(work.Start());
  TMainForm& form = *work.Form;
  ASSERT_TRUE(form.PaintBoxWidget()->HasRenderContext());
  ASSERT_FALSE(form.Models().empty()) << "the demo scene is not there to save";
  form.RotationTimer()->stop();
  form.SelfTimer()->stop();
  const std::string file = MakeTempDir("paintfile") + "/scene.STL";

  int64_t framesAtAnswer = -1, framesAtWork = -1;
  const auto answered = [&] {
    QGuiApplication::sync();
    framesAtAnswer = form.FrameCount();
  };
  work.Ui.OnQuestion = [&](const std::string&) { answered(); };
  work.Ui.OnDialog = answered;
  TShowWatch watch;
  watch.OnShow = [&] {
    if (framesAtWork < 0) framesAtWork = form.FrameCount();
  };
  form.ProgressBar()->installEventFilter(&watch);
  const struct {
    const char* Name;
    std::function<bool()> Run;
    // The release shows its stage before the frame: -1 leaves that count out.
    int64_t FramesBeforeWork, FramesAfter;
  } rows[] = {
      {"Save",
       [&] {
         work.Ui.PushFile(file, 5);
         form.Save1Click();
         return FileExists(file);
       },
       0, 0},
      {"Open keeping the scene",
       [&] {
         work.Ui.PushAnswer(false);
         return form.OpenFile(file);
       },
       0, 1},
      {"Open releasing the scene",
       [&] {
         work.Ui.PushAnswer(true);
         return form.OpenFile(file);
       },
       -1, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    framesAtAnswer = framesAtWork = -1;
    EXPECT_TRUE(row.Run());
    EXPECT_EQ(work.Ui.PendingAnswers(), 0u);
    ASSERT_GE(framesAtAnswer, 0) << "nothing was asked";
    ASSERT_GE(framesAtWork, 0) << "the work showed no bar";
    if (row.FramesBeforeWork >= 0) {
      EXPECT_EQ(framesAtWork - framesAtAnswer, row.FramesBeforeWork) << "frames between the last answer and the work";
    }
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    // An Open shows what it read in one frame; a release drew one before its read.
    EXPECT_EQ(form.FrameCount() - framesAtAnswer, row.FramesAfter) << "frames from the last answer on";
    work.Ui.Reset();
  }
  form.ProgressBar()->removeEventFilter(&watch);
  work.Stop();
}

// A dialog closed over the view before a save: the exposed view shows its kept picture again, with no
// frame drawn, before the file is written.
TEST(MainWindow, ViewExposedBeforeASaveShowsItsPictureAgain) {
  LongWork work;
  ASSERT_NO_FATAL_FAILURE(work.Start());
  TMainForm& form = *work.Form;
  TGLPaintBoxWidget& view = *form.PaintBoxWidget();
  ASSERT_TRUE(view.HasRenderContext());
  form.RotationTimer()->stop();
  form.SelfTimer()->stop();
  const std::string file = MakeTempDir("exposed") + "/scene.STL";
  form.Render();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();

  int64_t framesAtAnswer = -1, framesAtWork = -1;
  uint64_t shownAtAnswer = 0, shownAtWork = 0;
  work.Ui.OnDialog = [&] {
    // The file dialog: a window over the middle of the view, closed by the answer.
    QWidget cover(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    const QPoint middle = view.mapToGlobal(view.rect().center());
    cover.setGeometry(middle.x() - 150, middle.y() - 100, 300, 200);
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    QGuiApplication::sync();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    framesAtAnswer = form.FrameCount();
    shownAtAnswer = view.PicturesShownAgain();
  };
  TShowWatch watch;
  watch.OnShow = [&] {
    if (framesAtWork >= 0) return;
    framesAtWork = form.FrameCount();
    shownAtWork = view.PicturesShownAgain();
  };
  form.ProgressBar()->installEventFilter(&watch);
  work.Ui.PushFile(file, 5);
  form.Save1Click();
  form.ProgressBar()->removeEventFilter(&watch);
  EXPECT_TRUE(FileExists(file));
  ASSERT_GE(framesAtAnswer, 0) << "no file dialog";
  ASSERT_GE(framesAtWork, 0) << "the work showed no bar";
  EXPECT_GT(shownAtWork, shownAtAnswer) << "the exposed view was not shown again before the work";
  EXPECT_EQ(framesAtWork, framesAtAnswer) << "the view drew a frame for its exposure";
  work.Stop();
}

// The five exports after their last answer (a file, a folder, the grid's sizes, the textures' format),
// from a view that shows its scene: no frame is drawn before the first picture is written, as for Save.
// Each export writes into a folder of its own, so a frame that came only after the work finds pictures
// there.
TEST(MainWindow, ExportsFromAnUnchangedViewDrawNoFrameBeforeTheWork) {
  LongWork work;
  ASSERT_NO_FATAL_FAILURE(work.Start());
  TMainForm& form = *work.Form;
  ASSERT_TRUE(form.PaintBoxWidget()->HasRenderContext());
  ASSERT_FALSE(form.Models().empty()) << "the demo scene is not there to export";
  form.RotationTimer()->stop();
  form.SelfTimer()->stop();
  // A textured model beside the demo scene, for the textures' export.
  const std::string textured = MakeTempDir("textured");
  TBitmap bark;
  bark.SetPixelFormat(pf24bit);
  bark.SetSize(8, 8);
  bark.SaveToFile(textured + "/bark.bmp");
  std::ofstream(textured + "/bark.mtl") << "newmtl Bark\nmap_Kd bark.bmp\n";
  std::ofstream(textured + "/leaf.obj") << "mtllib bark.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                                           "usemtl Bark\nf 1/1 2/2 3/3\n";
  work.Ui.PushAnswer(false);  // keeps the demo scene
  ASSERT_TRUE(form.OpenFile(textured + "/leaf.obj"));
  work.Ui.Reset();
  form.SetActModelID(0);  // the unwraps lay out the picked model

  std::string folder;
  const auto files = [&] {
    return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
  };
  int64_t framesAtAnswer = -1;
  std::ptrdiff_t filesAtFirstFrame = -1;  // in the folder at the first frame after the last answer
  const auto answered = [&] {
    if (files() > 0) return;  // a question after the work
    QGuiApplication::sync();
    framesAtAnswer = form.FrameCount();
    filesAtFirstFrame = -1;
  };
  work.Ui.OnQuestion = [&](const std::string&) { answered(); };
  work.Ui.OnDialog = answered;
  TGLPaintBox& box = form.PaintBox();
  const TRenderEvent render = box.OnRender;
  box.OnRender = [&](TGLPaintBox* aSender) {
    render(aSender);
    if (framesAtAnswer >= 0 && filesAtFirstFrame < 0 && form.FrameCount() > framesAtAnswer) filesAtFirstFrame = files();
  };
  const struct {
    const char* Name;
    std::function<void()> Run;
  } rows[] = {
      {"Raster Image",
       [&] {
         work.Ui.PushFile(folder + "/view.bmp", 1);
         form.RasterImage1Click();
       }},
      {"All Textures",
       [&] {
         work.Ui.PushText(folder);
         work.Ui.PushAnswer(false);  // BMP
         form.AllTextures1Click();
       }},
      {"Grid",
       [&] {
         for (const char* text : {"8", "4"}) work.Ui.PushText(text);
         work.Ui.PushFile(folder + "/grid.bmp", 1);
         form.ExportGridBmp1Click();
       }},
      {"Planar unwrap",
       [&] {
         work.Ui.PushText(folder);
         form.Planar1Click();
       }},
      {"Spherical unwrap",
       [&] {
         work.Ui.PushText(folder);
         form.Spherical1Click();
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    folder = MakeTempDir("export");
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    framesAtAnswer = filesAtFirstFrame = -1;
    row.Run();
    EXPECT_EQ(work.Ui.PendingAnswers(), 0u);
    EXPECT_GT(files(), 0) << "nothing was exported";
    ASSERT_GE(framesAtAnswer, 0) << "nothing was asked";
    EXPECT_NE(filesAtFirstFrame, 0) << "the view drew a frame between the last answer and the work";
    work.Ui.Reset();
  }
  box.OnRender = render;
  work.Stop();
}

// Many reports of one long work, each with a repaint of the view asked for and the rotation and light
// timers due at every pass of the event loop: the window handles its events at the reports, but the
// view draws no frame, the view does not turn and the lights do not move until the work ends; then one
// frame shows the scene.
TEST(MainWindow, ViewAndAnimationsWaitForTheEndOfLongWork) {
  LongWork work;
  ASSERT_NO_FATAL_FAILURE(work.Start());
  TMainForm& form = *work.Form;
  ASSERT_TRUE(form.PaintBoxWidget()->HasRenderContext());
  auto* turnView = form.findChild<QCheckBox*>("ckbxView");
  ASSERT_NE(turnView, nullptr);
  turnView->setChecked(true);
  ASSERT_TRUE(form.RotationTimer()->isActive());
  ASSERT_TRUE(form.SelfTimer()->isActive()) << "the lights turn by default";
  form.RotationTimer()->setInterval(0);
  form.SelfTimer()->setInterval(0);
  // The timers draw: the window is up and has had its exposes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.FrameCount() > 10; }, 10000));
  int ticksDuringWork = 0;
  QObject::connect(form.RotationTimer(), &QTimer::timeout, work.Probe, [&] {
    if (form.ProgressBar()->isVisible()) ++ticksDuringWork;
  });
  QObject::connect(form.SelfTimer(), &QTimer::timeout, work.Probe, [&] {
    if (form.ProgressBar()->isVisible()) ++ticksDuringWork;
  });

  const int64_t frames = form.FrameCount();
  const T3dPoint eye = form.GLView().EyePoint;
  const T3dPoint light = OpglLighter->GetLightPosition(0);
  {
    TModelProgress progress(OpglModelManager->FOnProgress, OpglModelManager->FOnProgressEnd, OpglModelManager, "Relief",
                            "Long work", true);
    for (int i = 1; i <= 200; ++i) {
      form.PaintBoxWidget()->update();
      QCoreApplication::postEvent(work.Probe, new QEvent(QEvent::User));
      progress.Report(static_cast<std::size_t>(i), 200);
    }
    EXPECT_GE(work.Log.Between().size(), 90u) << "the bar did not follow the reports";
    EXPECT_GT(work.Probe->HandledDuringWork, 0) << "the window handled no events during the work";
    EXPECT_GT(ticksDuringWork, 0) << "the timers' events were not handled during the work";
    EXPECT_EQ(form.FrameCount(), frames) << "the view drew during the work";
    EXPECT_TRUE(SamePoint(form.GLView().EyePoint, eye)) << "the view turned during the work";
    EXPECT_TRUE(SamePoint(OpglLighter->GetLightPosition(0), light)) << "the lights moved during the work";
    // Without the timers, the frame the work held back is the only one to come.
    form.RotationTimer()->stop();
    form.SelfTimer()->stop();
    progress.Finish(true);
  }
  EXPECT_FALSE(form.ProgressBar()->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.FrameCount() > frames; }, 10000))
      << "the frame held back was not drawn after the work";
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(form.FrameCount(), frames + 1) << "not exactly one frame after the work";
  // The timers go on where they stopped.
  form.RotationTimer()->start();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !SamePoint(form.GLView().EyePoint, eye); }, 10000));
  work.Stop();
}

TEST(MainWindow, ModelSaveAndLoadShowProgress) {
  LongWork work;
  ASSERT_NO_FATAL_FAILURE(work.Start());
  const std::string file = MakeTempDir("progress") + "/relief.STL";
  // A relief of about 530,000 faces beside the demo scene, built while the window is up.
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(512, 512);
  for (int32_t y = 0; y < 512; ++y) {
    uint8_t* p = picture.ScanLine(y);
    for (int32_t i = 0; i < 3 * 512; ++i) p[i] = static_cast<uint8_t>((y + i) & 0xFF);
  }
  T3dModels relief;
  TGLMaterials reliefMaterials;
  ASSERT_TRUE(OpglModelManager->RasterToModel(&picture, relief, reliefMaterials, nullptr, 0.2f, 5, 1, 0, false));
  ASSERT_GT(relief[0].FaceNum, 500000u);
  EXPECT_GE(work.Log.Between().size(), 5u) << "building";
  OpglModelManager->AppendModels(work.Form->Models(), work.Form->Materials(), relief, reliefMaterials);
  uint32_t faces = 0;
  for (const T3DModel& m : work.Form->Models()) faces += m.FaceNum;
  work.Log.Clear();

  // Save as binary STL: the save starts and ends on the bar.
  work.Ui.PushFile(file, 5);
  work.Form->Save1Click();
  ASSERT_FALSE(work.Ui.Calls().empty());
  const std::string saved = work.Ui.Calls().back().Texts.at(0);
  ASSERT_NE(saved.find("] saved."), std::string::npos) << saved;
  EXPECT_NE(std::find(work.Log.Values.begin(), work.Log.Values.end(), 100), work.Log.Values.end()) << "saving";
  EXPECT_EQ(work.Log.Values.back(), 0);
  work.Ui.Reset();
  work.Log.Clear();
  work.Probe->HandledDuringWork = 0;

  // Open it again in place of the relief: the reader's percents reach the bar.
  work.Ui.PushAnswer(true);
  ASSERT_TRUE(work.Form->OpenFile(file)) << saved << "\n"
                                         << (work.Ui.Calls().empty() ? "" : work.Ui.Calls().back().Texts.at(0));
  ASSERT_EQ(work.Form->Models().size(), 1u);
  EXPECT_EQ(work.Form->Models()[0].FaceNum, faces);
  EXPECT_GE(work.Log.Between().size(), 5u) << "loading";
  EXPECT_TRUE(work.Log.AlwaysBusy) << "no wait cursor while the file was read";
  EXPECT_GT(work.Probe->HandledDuringWork, 0) << "the window handled no events during the load";
  EXPECT_TRUE(work.Log.AlwaysShown);
  EXPECT_EQ(work.Log.Values.back(), 0);
  EXPECT_FALSE(work.Form->ProgressBar()->isVisible());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  work.Stop();
}

bool EndsWith(const std::string& aText, const std::string& aEnd) {
  return aText.size() >= aEnd.size() && aText.compare(aText.size() - aEnd.size(), aEnd.size(), aEnd) == 0;
}

// The installed clock for one test: time moves only when the test says, so the times the status tells
// are known.
class TTestClock {
 public:
  TTestClock() : FPrevious(SetClock(&Clock)) {}
  ~TTestClock() { SetClock(FPrevious); }
  TTestClock(const TTestClock&) = delete;
  TTestClock& operator=(const TTestClock&) = delete;
  TFakeClock Clock;

 private:
  TClock* FPrevious;
};

// Each export, on the demo scene: the status names its stages as the bar moves, the bar ends full, and
// the end gives the time from the click to the written file (61 s of work here, on the test's clock).
TEST(MainWindow, ExportsShowTheirStagesAndEndWithTheirTime) {
  LongWork work;
  ASSERT_NO_FATAL_FAILURE(work.Start());
  TMainForm& form = *work.Form;
  TTestClock clock;
  const std::string dir = MakeTempDir("exports");
  form.SetActModelID(0);
  TShowWatch watch;
  bool started = false;
  watch.OnShow = [&] {
    if (!started) clock.Clock.Advance(61000);
    started = true;
  };
  form.ProgressBar()->installEventFilter(&watch);
  const struct {
    const char* Name;
    std::function<void()> Run;
    const char* Stage;     // a status text on the way starts so
    std::string EndStart;  // the end's status text starts so
    const char* EndEnd;    // and ends so
  } rows[] = {
      {"RasterImage",
       [&] {
         work.Ui.PushFile(dir + "/view.bmp", 1);
         form.RasterImage1Click();
       },
       "Writing view.bmp", "Export view.bmp (1:1\")", ""},
      {"AllTextures",
       [&] {
         work.Ui.PushText(dir);
         work.Ui.PushAnswer(false);  // BMP
         form.AllTextures1Click();
       },
       "Writing the textures (1 of ", "Export ", " textures (1:1\")"},
      {"GridBmp",
       [&] {
         work.Ui.PushText("20");
         work.Ui.PushText("20");
         work.Ui.PushFile(dir + "/grid.bmp", 1);
         form.ExportGridBmp1Click();
       },
       "Writing grid.bmp", "Export grid.bmp (1:1\")", ""},
      {"PlanarUnwrap",
       [&] {
         work.Ui.PushText(dir);
         form.Planar1Click();
       },
       "Unwrapping the Left side", "Export 6 unwrap pictures (1:1\")", ""},
      {"SphericalUnwrap",
       [&] {
         work.Ui.PushText(dir);
         form.Spherical1Click();
       },
       "Unwrapping the model", "Export SymSphere.bmp (1:1\")", ""},
      {"RenderToPBuffer", [&] { form.RenderToPBuffer1Click(); }, "Writing pBuffer.bmp", "Export pBuffer.bmp (1:1\")",
       ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    work.Log.Clear();
    work.Ui.Reset();
    started = false;
    row.Run();
    EXPECT_EQ(work.Ui.PendingAnswers(), 0u);
    const std::string end = form.StatusPanels()->PanelText(2);
    EXPECT_EQ(end.rfind(row.EndStart, 0), 0u) << end;
    EXPECT_TRUE(EndsWith(end, row.EndEnd)) << end;
    EXPECT_TRUE(std::any_of(work.Log.Texts.begin(), work.Log.Texts.end(),
                            [&](const std::string& t) { return t.rfind(row.Stage, 0) == 0; }))
        << "no stage " << row.Stage;
    ASSERT_GE(work.Log.Values.size(), 2u);
    EXPECT_EQ(work.Log.Values.back(), 0);
    EXPECT_EQ(*(work.Log.Values.end() - 2), 100);
    EXPECT_TRUE(std::is_sorted(work.Log.Values.begin(), work.Log.Values.end() - 1));
    EXPECT_TRUE(work.Log.AlwaysBusy);
    EXPECT_FALSE(form.ProgressBar()->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
  form.ProgressBar()->removeEventFilter(&watch);
  work.Stop();
}

// The time a relief import tells runs from the click until the relief is on screen: the release of
// the old models and the frame that builds the relief's buffers count, the image-process dialog's wait
// does not. On the test's clock the release takes 5 s, the frame 40 s and the dialog waits 100 s.
TEST(MainWindow, ReliefImportTimeRunsUntilTheReliefIsOnScreen) {
  LongWork work;
  ASSERT_NO_FATAL_FAILURE(work.Start());
  TMainForm& form = *work.Form;
  TTestClock clock;
  const std::string photo = MakeTempDir("onscreen") + "/photo.jpg";
  ASSERT_NO_FATAL_FAILURE(WritePhoto(photo, 320, 240));
  const auto startsWith = [](const std::string& aText, const char* aStart) { return aText.rfind(aStart, 0) == 0; };
  bool released = false, drawn = false;
  int64_t framesAtDraw = -1, framesAtEnd = -1;
  uint64_t buildsAtDraw = 0, buildsAtEnd = 0;
  QObject::connect(form.ProgressBar(), &QProgressBar::valueChanged, work.Probe, [&](int aValue) {
    if (aValue != 0) return;
    framesAtEnd = form.FrameCount();
    buildsAtEnd = OpglModelPainter->BufferStore().Builds();
  });
  work.Status->OnText = [&](const std::string& aText) {
    if (!released && startsWith(aText, "Releasing")) {
      released = true;
      clock.Clock.Advance(5000);
    } else if (!drawn && startsWith(aText, "Drawing the view")) {
      drawn = true;
      framesAtDraw = form.FrameCount();
      buildsAtDraw = OpglModelPainter->BufferStore().Builds();
      clock.Clock.Advance(40000);
    }
  };
  work.PushReliefAnswers(photo);
  TModalDriver<TVectImageProcessDlg> driver(20, [&](TVectImageProcessDlg& aDialog) {
    clock.Clock.Advance(100000);
    QTest::mouseClick(aDialog.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  });
  form.RasterImage2Click();
  driver.Stop();
  ASSERT_TRUE(driver.Seen());
  ASSERT_EQ(form.Models().size(), 1u) << "no relief";
  EXPECT_TRUE(released) << "the release showed no stage";
  ASSERT_TRUE(drawn) << "the frame showed no stage";
  EXPECT_GT(framesAtEnd, framesAtDraw) << "the end came before the frame";
  EXPECT_GT(buildsAtEnd, buildsAtDraw) << "the end came before the relief's buffers";
  EXPECT_EQ(form.StatusPanels()->PanelText(2), "Relief of photo.jpg (0:45\")");
  work.Stop();
}

// A load that shows a box, after the read (a damaged ASCII STL's left-out facet) or in the middle of it
// (a CSV line that is not a point): the box waits 30 s for the person, the read takes 2 s, and the
// time the status tells is the read's.
TEST(MainWindow, LoadTimeLeavesOutTheWaitOfItsBox) {
  LongWork work;
  ASSERT_NO_FATAL_FAILURE(work.Start());
  TMainForm& form = *work.Form;
  TTestClock clock;
  const std::string dir = MakeTempDir("boxes");
  const auto facet = [](const char* aSecondCorner) {
    return std::string("facet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex ") + aSecondCorner +
           "\n  vertex 0 1 0\n endloop\nendfacet\n";
  };
  const struct {
    const char* Name;
    std::string Text;
  } rows[] = {
      {"bad20.stl", "solid t\n" + facet("1 0 0") + facet("1 x 0") + "endsolid t\n"},
      {"points.csv", "v,1,2,3\nv,1,x,3\n"},
  };
  work.Ui.RealBoxes = true;
  TShowWatch watch;
  bool started = false;
  watch.OnShow = [&] {
    if (!started) clock.Clock.Advance(2000);
    started = true;
  };
  form.ProgressBar()->installEventFilter(&watch);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::string file = dir + "/" + row.Name;
    std::ofstream(file, std::ios::binary) << row.Text;
    work.Ui.Reset();
    started = false;
    TModalDriver<QMessageBox> box(20, [&](QMessageBox& aBox) {
      clock.Clock.Advance(30000);
      aBox.accept();
    });
    work.Ui.PushAnswer(false);  // keep the scene
    EXPECT_TRUE(form.OpenFile(file));
    box.Stop();
    EXPECT_TRUE(box.Seen()) << "no box";
    EXPECT_EQ(form.StatusPanels()->PanelText(2), "Load " + std::string(row.Name) + " (0:2\")");
  }
  form.ProgressBar()->removeEventFilter(&watch);
  work.Stop();
}

}  // namespace
