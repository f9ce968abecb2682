// Progress of the model service's long work: a relief and the normals of large models report rising
// percents through FOnProgress and one end through FOnProgressEnd, with the busy cursor shown; small
// work stays silent.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/OpglModelManage.h"
#include "model/OpglModelManageProgress.h"
#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/UiServices.h"

namespace {

std::unique_ptr<TBitmap> Gradient(int32_t aWidth, int32_t aHeight, uint8_t aLevel = 200) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(aWidth, aHeight);
  for (int32_t y = 0; y < aHeight; ++y) {
    uint8_t* p = bmp->ScanLine(y);
    for (int32_t x = 0; x < aWidth; ++x, p += 3) {
      p[0] = static_cast<uint8_t>((x + y) * aLevel / (aWidth + aHeight));
      p[1] = static_cast<uint8_t>(x * aLevel / aWidth);
      p[2] = aLevel;
    }
  }
  return bmp;
}

// A relief of a aSide x aSide picture, made while no handler listens.
T3DModel Relief(int32_t aSide) {
  auto bmp = Gradient(aSide, aSide);
  T3dModels models;
  TGLMaterials materials;
  TProgressEvent progress;
  TProgressEndEvent end;
  std::swap(progress, OpglModelManager->FOnProgress);
  std::swap(end, OpglModelManager->FOnProgressEnd);
  EXPECT_TRUE(OpglModelManager->RasterToModel(bmp.get(), models, materials, nullptr, 0.2f, 5, 1, 0, false));
  std::swap(progress, OpglModelManager->FOnProgress);
  std::swap(end, OpglModelManager->FOnProgressEnd);
  return models.empty() ? T3DModel() : std::move(models[0]);
}

// Records the service's reports for one test, with the cursor at each, and takes the handlers off
// again: the service outlives the test.
class ModelProgress : public testing::Test {
 protected:
  void SetUp() override {
    FPrevious = SetUiServices(&FUi);
    OpglModelManager->FOnProgress = [this](void* Sender, const std::string&, const std::string& aMainCaption,
                                           const std::string&, uint8_t aMainPos, uint8_t aSubPos) {
      EXPECT_EQ(Sender, static_cast<void*>(OpglModelManager));
      EXPECT_FALSE(aMainCaption.empty());
      EXPECT_EQ(aMainPos, aSubPos);
      EXPECT_TRUE(FEnds.empty()) << "a report after the end";
      FPercents.push_back(aMainPos);
      FCursors.push_back(FUi.Cursor());
    };
    OpglModelManager->FOnProgressEnd = [this](void* Sender, const std::string& aTaskInfo, int32_t aTotalMsec) {
      EXPECT_EQ(Sender, static_cast<void*>(OpglModelManager));
      EXPECT_GE(aTotalMsec, 0);
      FEnds.push_back(aTaskInfo);
    };
  }
  void TearDown() override {
    OpglModelManager->FOnProgress = nullptr;
    OpglModelManager->FOnProgressEnd = nullptr;
    SetUiServices(FPrevious);
  }

  // From 0 to 100, each percent at most once, at least aBetween of them in between, under the busy
  // cursor, then one end that did not fail and the cursor back.
  void ExpectRisingToOneEnd(size_t aBetween) {
    ASSERT_FALSE(FPercents.empty());
    EXPECT_EQ(FPercents.front(), 0);
    EXPECT_EQ(FPercents.back(), 100);
    size_t between = 0;
    for (size_t i = 0; i < FPercents.size(); ++i) {
      if (i > 0) {
        EXPECT_LT(FPercents[i - 1], FPercents[i]) << "report " << i;
      }
      if (FPercents[i] > 0 && FPercents[i] < 100) ++between;
      EXPECT_EQ(FCursors[i], crHourGlass) << "report " << i;
    }
    EXPECT_GE(between, aBetween);
    ASSERT_EQ(FEnds.size(), 1u);
    EXPECT_EQ(FEnds[0].find("failed"), std::string::npos) << FEnds[0];
    EXPECT_EQ(FUi.Cursor(), crDefault);
  }
  void Clear() {
    FPercents.clear();
    FCursors.clear();
    FEnds.clear();
  }

  TScriptedUiServices FUi;
  TUiServices* FPrevious = nullptr;
  std::vector<int> FPercents;
  std::vector<int32_t> FCursors;
  std::vector<std::string> FEnds;
};

TEST_F(ModelProgress, ReliefReportsRisingPercentsAndOneEnd) {
  auto bmp = Gradient(512, 512);
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelManager->RasterToModel(bmp.get(), models, materials, nullptr, 0.2f, 5, 1, 2, false));
  // Rows and face chunks report as they go, the normals inside the relief's own range.
  ExpectRisingToOneEnd(20);
}

TEST_F(ModelProgress, FailedReliefEndsAsFailedWithoutReachingTheEnd) {
  auto black = Gradient(64, 64, 0);
  T3dModels models;
  TGLMaterials materials;
  ASSERT_FALSE(OpglModelManager->RasterToModel(black.get(), models, materials, nullptr, 0.2f, 5, 1, 0, false));
  ASSERT_FALSE(FPercents.empty());
  EXPECT_LT(FPercents.back(), 100);
  ASSERT_EQ(FEnds.size(), 1u);
  EXPECT_NE(FEnds[0].find("failed"), std::string::npos) << FEnds[0];
  EXPECT_EQ(FUi.Cursor(), crDefault);
}

TEST_F(ModelProgress, RejectedPictureReportsNothing) {
  auto line = Gradient(40, 1);
  T3dModels models;
  TGLMaterials materials;
  ASSERT_FALSE(OpglModelManager->RasterToModel(line.get(), models, materials, nullptr, 0.2f, 5, 1, 0, false));
  EXPECT_TRUE(FPercents.empty());
  EXPECT_TRUE(FEnds.empty());
}

// A box shown during the work waits for the person: the time the end reports leaves that out.
TEST_F(ModelProgress, EndTimeLeavesOutTheWaitForThePerson) {
  TFakeClock clock;
  TClock* previous = SetClock(&clock);
  std::vector<int32_t> times;
  OpglModelManager->FOnProgressEnd = [&](void*, const std::string&, int32_t aMs) { times.push_back(aMs); };
  {
    TModelProgress work(OpglModelManager->FOnProgress, OpglModelManager->FOnProgressEnd, OpglModelManager, "Normals",
                        "Normals", true);
    clock.Advance(700);
    {
      TPersonWait box;
      clock.Advance(30000);
    }
    clock.Advance(300);
    work.Finish(true);
  }
  SetClock(previous);
  EXPECT_EQ(times, std::vector<int32_t>{1000});
}

struct TNormalsCase {
  const char* Name;
  void (*Compute)(T3dModels& aModels);
};

void PrintTo(const TNormalsCase& c, std::ostream* os) { *os << c.Name; }

class ModelProgressNormals : public ModelProgress, public testing::WithParamInterface<TNormalsCase> {};

TEST_P(ModelProgressNormals, LargeModelReportsRisingPercentsAndOneEnd) {
  T3dModels models;
  models.push_back(Relief(512));  // about 530,000 faces
  models.push_back(Relief(256));
  GetParam().Compute(models);
  ExpectRisingToOneEnd(5);
}

TEST_P(ModelProgressNormals, SmallModelStaysSilent) {
  T3dModels models;
  models.push_back(Relief(64));  // about 8,600 faces
  GetParam().Compute(models);
  EXPECT_TRUE(FPercents.empty());
  EXPECT_TRUE(FEnds.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ModelProgressNormals,
    testing::Values(TNormalsCase{"PerIndex", [](T3dModels& m) { OpglModelManager->ComputeNormals(m[0]); }},
                    TNormalsCase{"PerPosition",
                                 [](T3dModels& m) { OpglModelManager->ComputeNormals_ForSameVertices(m[0]); }},
                    TNormalsCase{"WholeList", [](T3dModels& m) { OpglModelManager->ComputeNormals(m); }}),
    [](const testing::TestParamInfo<TNormalsCase>& i) { return std::string(i.param.Name); });

}  // namespace
