// Picking on big models: the computed picks (PickFace, PickOneModel) against the selection passes they
// stand for (SelectFaces, SelectModels), off-screen at 1024 x 768 (surfaceless EGL and a pbuffer), on a
// rippled torus of exactly 1,000,000 triangles and on the relief of a 1024 x 1024 photo-like picture
// (about 2.1 million facets), each seen from a turned home position. The same points go to both ways;
// their answers are compared. Prints one table:
//   model faces | PickFace ms SelectFaces ms ratio | PickOneModel ms SelectModels ms ratio | agree a/n
// or "failed" with exit status 1.
// Usage: bench_model_pick [--points N] [--select-points M]   (computed picks at N points, selection at
// the first M of them; defaults 25 and 3)
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "RippledTorus.h"
#include "common/PhotoLike.h"
#include "math2d/FoundationModules.h"
#include "model/OpglModelManage.h"
#include "model/OpglModelPick.h"
#include "modelio/SceneModules.h"
#include "platform/Bitmap.h"
#include "platform/EglContext.h"
#include "platform/Modules.h"
#include "rasterfx/RasterModules.h"
#include "scene/OpglCamera.h"
#include "scene/OpglMaterialDefine.h"

namespace {

// Used for the pbuffer, the view and the grid of points alike, so that each point lies inside the
// surface the selection passes draw to.
constexpr int32_t kWidth = 1024, kHeight = 768;

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point aStart) {
  return std::chrono::duration<double, std::milli>(TClock::now() - aStart).count();
}

// One line of the table. The times are means per pick in milliseconds; Compared counts only the
// points that went to both ways, so it can be smaller than the number of computed picks.
struct TRow {
  std::string Name;
  size_t Faces = 0;
  double PickFaceMs = 0, SelectFacesMs = 0, PickModelMs = 0, SelectModelsMs = 0;
  int Agree = 0, Compared = 0;
};

// Times both ways over the points of a 5-wide grid around the middle of the window.
bool TimeModel(const std::string& aName, const T3dModels& aModels, const TGLMaterials& aMaterials, int aPoints,
               int aSelectPoints, TRow& aRow) {
  float minx, miny, minz, maxx, maxy, maxz;
  OpglModelManager->GetModelsMinMax(aModels, minx, miny, minz, maxx, maxy, maxz);
  const float extent = std::max({maxx - minx, maxy - miny, maxz - minz});
  // The camera starts one extent in front of the origin and is then homed on the bounding box. The
  // turn comes after Home, and the view is final before the first pick, since both ways must
  // answer for the same picture.
  TGLView view{};
  OpglCamerer->InitialView(view, pmPerspective, vsUser, Make3dPoint4(0, 0, extent, 1), Make3dPoint4(0, 0, 0, 1),
                           2 * extent);
  OpglCamerer->RefreshView(view, 0, 0, kWidth, kHeight);
  OpglCamerer->Home(view, minx, miny, minz, maxx, maxy, maxz);
  OpglCamerer->RotateAlongSideNormal(view, -30);
  OpglCamerer->SetupProjection(view);
  OpglCamerer->SetupModelView(view);

  std::vector<TPoint> points;
  // Columns and rows run from -2 to 2 steps off the middle, a step being a tenth of the window.
  // Point 0 is (512 - 204, 384 - 153) = (308, 231), point 12 is the middle (512, 384), and from
  // point 25 on the grid repeats.
  for (int i = 0; i < aPoints; ++i)
    points.push_back(TPoint{kWidth / 2 + (i % 5 - 2) * kWidth / 10, kHeight / 2 + (i / 5 % 5 - 2) * kHeight / 10});
  // The comparison below reads the computed answer at the same index, so selection can't go past
  // the computed points.
  aSelectPoints = std::min(aSelectPoints, aPoints);

  std::vector<std::pair<int32_t, int32_t>> faces(points.size());
  std::vector<int32_t> models(points.size());
  // The computed picks are timed as a whole loop and divided by the number of points, which main
  // keeps at 1 or more.
  auto start = TClock::now();
  for (size_t i = 0; i < points.size(); ++i)
    OpglModelPicker->PickFace(aModels, aMaterials, points[i], view, faces[i].first, faces[i].second);
  aRow.PickFaceMs = MsSince(start) / static_cast<double>(points.size());
  start = TClock::now();
  for (size_t i = 0; i < points.size(); ++i)
    OpglModelPicker->PickOneModel(aModels, aMaterials, points[i], view, models[i]);
  aRow.PickModelMs = MsSince(start) / static_cast<double>(points.size());

  // Selection is timed call by call, which keeps making the result lists and comparing the answers
  // out of the figures.
  double facesMs = 0, modelsMs = 0;
  for (int i = 0; i < aSelectPoints; ++i) {
    TModelFaceIDs selected;
    start = TClock::now();
    OpglModelPicker->SelectFaces(aModels, aMaterials, points[static_cast<size_t>(i)], view, selected);
    facesMs += MsSince(start);
    TIntegers ids;
    start = TClock::now();
    OpglModelPicker->SelectModels(aModels, aMaterials, points[static_cast<size_t>(i)], view, ids);
    modelsMs += MsSince(start);
    // An empty selection agrees with a computed model of -1. Otherwise the first selected entry
    // must match in both model and face; further entries are not looked at.
    const bool faceSame = selected.empty()
                              ? faces[static_cast<size_t>(i)].first == -1
                              : static_cast<int32_t>(selected[0].ModelID) == faces[static_cast<size_t>(i)].first &&
                                    static_cast<int32_t>(selected[0].FaceID) == faces[static_cast<size_t>(i)].second;
    const bool modelSame =
        ids.empty() ? models[static_cast<size_t>(i)] == -1 : ids[0] == models[static_cast<size_t>(i)];
    // A point counts once, and only if its face and its model both agree.
    aRow.Agree += faceSame && modelSame ? 1 : 0;
    ++aRow.Compared;
  }
  aRow.SelectFacesMs = facesMs / std::max(aSelectPoints, 1);
  aRow.SelectModelsMs = modelsMs / std::max(aSelectPoints, 1);
  aRow.Name = aName;
  aRow.Faces = 0;
  for (const T3DModel& m : aModels) aRow.Faces += m.Faces.size();
  // GL keeps an error until it is read, so this one call also catches those raised by earlier
  // passes and fails the whole run.
  return glGetError() == GL_NO_ERROR;
}

// Makes the off-screen context current, times the torus and then the relief, and prints the table
// only if both succeeded, so a failure leaves no half table.
bool Run(int aPoints, int aSelectPoints) {
  const TEglDisplay display = EglOpenDisplay(TEglPlatform::epSurfaceless);
  if (display == nullptr) return false;
  const TEglConfig config = EglChooseConfig(display, TEglConfigRequest{});
  if (config == nullptr) return false;
  const TEglContext context = EglCreateContext(display, config);
  const TEglSurface surface = EglCreatePbufferSurface(display, config, kWidth, kHeight);
  if (context == nullptr || surface == nullptr || !EglMakeCurrent(surface, context)) return false;
  // GL state belongs to the current context, so this has to follow EglMakeCurrent.
  glEnable(GL_DEPTH_TEST);

  std::vector<TRow> rows(2);
  bool ok = true;
  {
    const T3dModels torus = {MakeRippledTorus()};
    ok = ok && TimeModel("torus", torus, TGLMaterials{DefaultGLMaterials[6]}, aPoints, aSelectPoints, rows[0]);
  }
  {
    TBitmap photo;
    PaintPhoto(photo, 1024, 1024);
    T3dModels relief;
    TGLMaterials materials;
    // After a failed torus the && skips building the relief as well as timing it.
    ok = ok && OpglModelManager->RasterToModel(&photo, relief, materials, nullptr, 0.1f, 13.5f, 2, 5, false);
    ok = ok && TimeModel("relief", relief, materials, aPoints, aSelectPoints, rows[1]);
  }
  // The context is let go first, because EGL puts off destroying a surface or context that is
  // still current.
  EglReleaseCurrent();
  EglDestroySurface(surface);
  EglDestroyContext(context);
  if (!ok) return false;
  std::printf("%-7s %9s | %9s %12s %7s | %12s %13s %7s | %s\n", "model", "faces", "PickFace", "SelectFaces", "ratio",
              "PickOneModel", "SelectModels", "ratio", "agree");
  // The ratio is selection time over computed time: 120 ms against 0.5 ms prints 240x, and above 1
  // the computed pick is the faster.
  for (const TRow& r : rows)
    std::printf("%-7s %9zu | %7.1f ms %9.1f ms %6.0fx | %9.1f ms %10.1f ms %6.0fx | %d/%d\n", r.Name.c_str(), r.Faces,
                r.PickFaceMs, r.SelectFacesMs, r.SelectFacesMs / r.PickFaceMs, r.PickModelMs, r.SelectModelsMs,
                r.SelectModelsMs / r.PickModelMs, r.Agree, r.Compared);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int points = 25, selectPoints = 3;
  // Options are read as name and value pairs. An unknown name is skipped with its value, and a
  // last name without a value is ignored, leaving the default.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--points") points = std::atoi(argv[i + 1]);
    if (a == "--select-points") selectPoints = std::atoi(argv[i + 1]);
  }
  // atoi gives 0 for text that is no number, so such values end here too.
  if (points < 1 || selectPoints < 1) {
    std::fprintf(stderr, "usage: %s [--points N] [--select-points M]\n", argv[0]);
    return 2;
  }
  RegisterFoundationModules();
  RegisterRasterModules();
  RegisterSceneModules();
  StartupModules();
  bool ok = false;
  // An exception is reported and then counts as a failed run, so that "failed" is still printed
  // and the modules are still shut down.
  try {
    ok = Run(points, selectPoints);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  if (!ok) std::printf("failed\n");
  ShutdownModules();
  return ok ? 0 : 1;
}
