// The library's relief import: the pinned rows (the window's import is held to the same ones in
// tests/app), the choices it starts from, the stages it reports, and an empty picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/AllocationFailure.h"
#include "common/BitmapCompare.h"
#include "common/ReliefImportCases.h"
#include "model/OpglModelManage.h"
#include "model/OpglModelReliefImport.h"
#include "raster/RastManage.h"
#include "scene/OpglMaterialManage.h"

namespace {

// Each row of kReliefImportCases gives the picture's kind, the choices and the expected counts and
// checksum. TReliefImportSettings is made from the row together with the picture, so the picture
// has to be filled first.
class ReliefImport : public testing::TestWithParam<TReliefImportCase> {};

TEST_P(ReliefImport, GivesThePinnedRelief) {
  const TReliefImportCase& c = GetParam();
  TBitmap picture;
  MakeReliefImportPicture(picture, c.EightBit);
  const TReliefImportSettings s = ReliefImportSettingsOf(c, &picture);
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(PictureToRelief(picture, s, models, materials));
  // Stops here unless exactly one model was appended, since the checks below index models[0].
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(materials.size(), 1u);
  EXPECT_EQ(models[0].VerticeNum, c.Vertices);
  EXPECT_EQ(models[0].FaceNum, c.Faces);
  // The checksum pins the vertex positions, which the two counts alone would not. On a mismatch
  // the value found is printed with its literal suffix, in the form a C++ constant takes.
  EXPECT_EQ(PositionChecksum(models[0]), c.Checksum) << PositionChecksum(models[0]) << "ull";
  OpglModelManager->ReleaseModels(models);
  OpglMaterialManager->ReleaseMaterials(materials, true);
}

// Name becomes the test's suffix, so gtest needs it unique in the table and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Choices, ReliefImport, testing::ValuesIn(kReliefImportCases),
                         [](const testing::TestParamInfo<TReliefImportCase>& aInfo) {
                           return std::string(aInfo.param.Name);
                         });

TEST(ReliefImportDefaults, AreWhatTheImportOpensWith) {
  TBitmap picture;
  MakeReliefImportPicture(picture, false);
  uint8_t threshold = 0;
  // The expected threshold is worked out from the same picture rather than written as a number, so
  // the check follows the picture if its contents change.
  ASSERT_TRUE(RastManager->Threashold_Bayes1(&picture, threshold, nullptr));
  const TReliefImportSettings s = ReliefImportDefaults(&picture);
  // A crop whose right lies left of its left edge is an empty rectangle, which stands for no crop
  // at all.
  EXPECT_LT(s.Crop.Right, s.Crop.Left) << "the whole picture";
  EXPECT_TRUE(s.Frame);
  EXPECT_TRUE(s.Process);
  EXPECT_TRUE(s.CropTexture);
  EXPECT_FALSE(s.Processing.Invert);
  EXPECT_EQ(s.Processing.BlurPixel, 0);
  EXPECT_EQ(s.Processing.ColorMode, cmMono);
  EXPECT_EQ(s.Processing.DichotomyValue, threshold);
  EXPECT_EQ(s.Processing.ColorNum, 16);
  EXPECT_EQ(s.WidthMm, 100.0f);
  EXPECT_EQ(s.HeightMm, 13.5f);
  EXPECT_EQ(s.BaseMm, 2.0f);
  EXPECT_EQ(s.Smoothness, 5);
  EXPECT_FALSE(s.Face);
  // Without a picture there is nothing to take a threshold from, and the default is the fixed 128.
  EXPECT_EQ(ReliefImportDefaults(nullptr).Processing.DichotomyValue, 128);
}

struct TStageCase {
  const char* Name;
  bool Process;
  std::vector<std::string> Stages;
};

class ReliefImportStages : public testing::TestWithParam<TStageCase> {};

// Compares the whole list, so a missing, repeated or swapped stage fails. Only Process differs
// from the defaults: the frame stage stays in both rows, while invert, blur and reduce go when it
// is off. With it on, invert and blur are reported even though the defaults neither invert nor
// blur.
TEST_P(ReliefImportStages, AreReportedInOrder) {
  TBitmap picture;
  MakeReliefImportPicture(picture, false);
  TReliefImportSettings s = ReliefImportDefaults(&picture);
  s.Process = GetParam().Process;
  std::vector<std::string> stages;
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(PictureToRelief(picture, s, models, materials, [&](const char* aStage) { stages.push_back(aStage); }));
  EXPECT_EQ(stages, GetParam().Stages);
  OpglModelManager->ReleaseModels(models);
  OpglMaterialManager->ReleaseMaterials(materials, true);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReliefImportStages,
    testing::Values(TStageCase{"Processed", true, {"crop", "frame", "invert", "blur", "reduce", "texture", "relief"}},
                    TStageCase{"Unprocessed", false, {"crop", "frame", "texture", "relief"}}),
    [](const testing::TestParamInfo<TStageCase>& aInfo) { return std::string(aInfo.param.Name); });

TEST(ReliefImport, EmptyPictureAppendsNothing) {
  TBitmap picture;
  T3dModels models;
  TGLMaterials materials;
  std::string reason;
  // The defaults are taken from the empty picture too, so both calls have to cope with one. The
  // empty braces pass no stage callback.
  EXPECT_FALSE(PictureToRelief(picture, ReliefImportDefaults(&picture), models, materials, {}, &reason));
  EXPECT_EQ(reason, "the picture is empty");
  EXPECT_TRUE(models.empty());
  EXPECT_TRUE(materials.empty());
}

// A relief the memory cannot hold is refused for memory, not for its picture, and appends nothing.
TEST(ReliefImport, OutOfMemoryNamesMemory) {
  TBitmap picture;
  MakeReliefImportPicture(picture, false);
  const TReliefImportSettings s = ReliefImportSettingsOf(kReliefImportCases[0], &picture);
  T3dModels models;
  TGLMaterials materials;
  std::string reason;
  // The manager is shared by the tests of this program, so the field must go back to 0 before the
  // test ends. The check in between is an EXPECT, which carries on to the reset when it fails.
  OpglModelManager->FailReliefsForMemory = 1;
  EXPECT_FALSE(PictureToRelief(picture, s, models, materials, {}, &reason));
  OpglModelManager->FailReliefsForMemory = 0;
  EXPECT_EQ(reason, "there is not enough memory for it");
  EXPECT_TRUE(models.empty());
  EXPECT_TRUE(materials.empty());
}

// Each allocation of an import fails in turn, from the picture's copy to the mesh: the import gives
// the row's relief or is refused for memory, appending nothing and raising nothing, and no bitmap it
// worked on is left sized without its pixels (the relief read such a work image and crashed).
class ReliefImportOutOfMemory : public testing::TestWithParam<TReliefImportCase> {};

// The three lambdas set up a run, import, and check the result; they share the locals above, so
// the set-up has to renew whatever an earlier run left behind.
TEST_P(ReliefImportOutOfMemory, BuildsTheReliefOrSaysMemoryRanOut) {
  const TReliefImportCase& c = GetParam();
  std::unique_ptr<TBitmap> picture;
  TReliefImportSettings settings;
  T3dModels models;
  TGLMaterials materials;
  bool built = false;
  std::string reason;
  int64_t refused = 0;
  const int64_t failures = FailEachAllocation(
      [&] {
        picture = std::make_unique<TBitmap>();
        MakeReliefImportPicture(*picture, c.EightBit);
        settings = ReliefImportSettingsOf(c, picture.get());
        // One model and one material are there beforehand: a refusal must leave both lists at size
        // 1, and a relief must land at index 1 behind the kept model.
        models.assign(1, T3DModel());
        models[0].Name = "Kept";
        materials.assign(1, TGLMaterial());
        // Cleared for each run because an import that raised would never assign it, leaving the
        // previous run's answer.
        built = false;
      },
      [&] { built = PictureToRelief(*picture, settings, models, materials, {}, &reason); },
      [&](const TFailedRun& aRun) {
        // An ASSERT in this lambda leaves only the lambda, not the whole test.
        ASSERT_FALSE(aRun.Raised) << "allocation " << aRun.Nth;
        ASSERT_TRUE(HoldsItsPixels(*picture)) << "allocation " << aRun.Nth;
        ASSERT_EQ(models[0].Name, "Kept");
        // An import may get over a failed allocation, but then it owes the full relief with the
        // row's checksum, not a poorer one.
        if (built) {
          ASSERT_EQ(models.size(), 2u) << "allocation " << aRun.Nth;
          EXPECT_EQ(materials.size(), 2u);
          EXPECT_EQ(PositionChecksum(models[1]), c.Checksum) << "allocation " << aRun.Nth;
        } else {
          ++refused;
          EXPECT_EQ(reason, "there is not enough memory for it") << "allocation " << aRun.Nth;
          EXPECT_EQ(models.size(), 1u) << "allocation " << aRun.Nth;
          EXPECT_EQ(materials.size(), 1u) << "allocation " << aRun.Nth;
        }
        OpglModelManager->ReleaseModels(models);
        OpglMaterialManager->ReleaseMaterials(materials, true);
      });
  // Still holds the result of the last run, after which no further allocation was made to fail.
  EXPECT_TRUE(built) << "the last run did not build the relief";
  // At least one failure must have led to a refusal, or the refusal branch above was never tried.
  // Runs that built the relief despite a failure are not in refused, so failures may be the
  // larger.
  EXPECT_GT(refused, 0);
  EXPECT_GE(failures, refused);
}

// Rows are picked by position, so reordering kReliefImportCases changes which ones run here, and
// the table needs at least seven.
INSTANTIATE_TEST_SUITE_P(Choices, ReliefImportOutOfMemory,
                         testing::Values(kReliefImportCases[1], kReliefImportCases[4], kReliefImportCases[6]),
                         [](const testing::TestParamInfo<TReliefImportCase>& aInfo) {
                           return std::string(aInfo.param.Name);
                         });

}  // namespace
