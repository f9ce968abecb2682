// Image-operation records, their owning lists, the default operations and sub-mode names.
#include <gtest/gtest.h>

#include <variant>

#include "platform/UiServices.h"
#include "raster/RastFilt.h"
#include "raster/RastManage.h"
#include "raster/RastTestPixels.h"

namespace {

// One expected entry: the name, main mode and sub-mode, then the six parameters flattened to
// numbers. A Boolean is written as 1, and a filter box, which has no single number, as 0.
struct TDefault {
  const char* Name;
  TImageProcessMode Mode;
  int Sub;
  std::array<long, 6> P;
};

// All 36 defaults with every parameter, carried values included (the working record is reused).
const std::vector<TDefault> kDefaults = {
    {"fmEdgeDetect", ipFilterBox, 0, {0, 1, 0, 0, 0, 0}},
    {"rcPalette", ipReduceColor, 0, {16, 1, 0, 0, 0, 0}},
    {"rcPosterize", ipReduceColor, 1, {6, 6, 6, 1, 7, 0}},
    {"csRgbTol", ipRgbSegment, 0, {30, 30, 30, 1, 7, 0}},
    {"csSqrRgbTol", ipRgbSegment, 1, {30, 30, 30, 1, 7, 0}},
    {"ipDetectSkin", ipDetectSkin, 1, {3, 33, 15, 250, 7, 0}},
    {"gmDichotomy", ipGray, 0, {125, 33, 15, 250, 7, 0}},
    {"gmGrayInterval", ipGray, 3, {50, 200, 15, 250, 7, 0}},
    {"gmGrayLevel", ipGray, 2, {5, 200, 15, 250, 7, 0}},
    {"bcsBrightness", ipBriCtrSat, 0, {-80, 200, 15, 250, 7, 0}},
    {"bcsContrast", ipBriCtrSat, 1, {70, 200, 15, 250, 7, 0}},
    {"bcsSaturation", ipBriCtrSat, 2, {90, 200, 15, 250, 7, 0}},
    {"srExtract", ipSetRGB, 2, {80, 120, 60, 50, 50, 50}},
    {"srDelete", ipSetRGB, 1, {85, 100, 65, 5, 5, 10}},
    {"srAdd", ipSetRGB, 0, {20, 10, 30, 5, 5, 10}},
    {"srSmooth", ipSetRGB, 3, {5, 10, 30, 5, 5, 10}},
    {"ipColorLevel", ipColorLevel, 3, {16, 10, 30, 5, 5, 10}},
    {"bmGaussian", ipBlur, 0, {2, 10, 30, 5, 5, 10}},
    {"bmSplit", ipBlur, 1, {2, 10, 30, 5, 5, 10}},
    {"pmPixelize", ipPixel, 0, {5, 10, 30, 5, 5, 10}},
    {"pmMosaic", ipPixel, 2, {5, 10, 30, 5, 5, 10}},
    {"pmNoise", ipPixel, 1, {5, 10, 30, 5, 5, 10}},
    {"edErosion", ipEroDilation, 0, {2, 10, 30, 5, 5, 10}},
    {"edDilation", ipEroDilation, 1, {2, 10, 30, 5, 5, 10}},
    {"ipInvert", ipInvert, 1, {2, 10, 30, 5, 5, 10}},
    {"smSkeleton", ipSFX, 0, {0xFFFFFF, 10, 30, 5, 5, 10}},
    {"smRipple", ipSFX, 1, {50, 50, 30, 5, 5, 10}},
    {"smFishEye", ipSFX, 2, {50, 50, 30, 5, 5, 10}},
    {"smOutline", ipSFX, 3, {50, 50, 30, 5, 5, 10}},
    {"smTwist", ipSFX, 4, {50, 50, 30, 5, 5, 10}},
    {"smMelt", ipSFX, 5, {50, 50, 30, 5, 5, 10}},
    {"smShear", ipSFX, 6, {50, 50, 30, 5, 5, 10}},
    {"mmMedian", ipMeanMedian, 1, {3, 50, 30, 5, 5, 10}},
    {"mmMean", ipMeanMedian, 0, {3, 50, 30, 5, 5, 10}},
    {"mmMin", ipMeanMedian, 2, {3, 50, 30, 5, 5, 10}},
    {"mmMax", ipMeanMedian, 3, {3, 50, 30, 5, 5, 10}},
};

// The builder fills one working record and appends a copy for each entry, so a field an entry does
// not set keeps its earlier value. For example, the 7 in P4 from rcPosterize stays until srExtract
// puts 50 there, and ipInvert shows sub-mode 1 left by edDilation. Reordering the entries or
// resetting the record between them would change these results.
TEST(RastManageEffect, DefaultsCarryTheWorkingRecordFromEntryToEntry) {
  TDynImageProcesses prcs(1);  // appended after what is there
  // The empty mode and sub-mode selections mean no filtering, so the whole table is produced. The
  // one element already in the array stays in front, which is why the loop reads prcs[i + 1].
  RastManager->Assign_TDynImageProcess_Default(prcs, {}, {}, false, {ssSel});
  ASSERT_EQ(prcs.size(), kDefaults.size() + 1);
  for (size_t i = 0; i < kDefaults.size(); ++i) {
    const TImageProcess& p = prcs[i + 1];
    const TDefault& d = kDefaults[i];
    SCOPED_TRACE(d.Name);
    EXPECT_EQ(p.igName, d.Name);
    EXPECT_EQ(p.igMainMode, d.Mode);
    EXPECT_EQ(p.igSubMode, d.Sub);
    EXPECT_TRUE(p.igStates.Contains(ssSel));
    for (int k = 0; k < 6; ++k) EXPECT_EQ(ParamNumber(p.igVars[k]), d.P[k]) << "P" << k;
  }
  // Kinds that matter to the effect files: a signed byte, an unsigned 32-bit colour, a Boolean, a box.
  EXPECT_TRUE(std::holds_alternative<int8_t>(prcs[10].igVars[0]));
  // These indexes are one above the position in kDefaults: 26 is smSkeleton with its colour
  // 0xFFFFFF, and 10 is bcsBrightness, whose -80 needs a signed type. ParamNumber hides such
  // differences, so the stored alternative is checked separately.
  EXPECT_TRUE(std::holds_alternative<uint32_t>(prcs[26].igVars[0]));
  EXPECT_TRUE(std::holds_alternative<bool>(prcs[3].igVars[3]));
  // Asserted rather than expected, because std::get on the next line throws if the variant holds
  // another type.
  ASSERT_TRUE(std::holds_alternative<TRasFilterBox>(prcs[1].igVars[0]));
  EXPECT_EQ(std::get<TRasFilterBox>(prcs[1].igVars[0])[1][1], -2);
}

// One selection and the names it must yield, in order. An empty Subs places no limit on the
// sub-modes.
struct TSelectCase {
  const char* Name;
  TImageProcessModes Modes;
  std::vector<int32_t> Subs;
  std::vector<std::string> Names;
  int SkinSub;  // the sub-mode the skin entry carries, -1 without one
};

class RastManageDefaults : public testing::TestWithParam<TSelectCase> {};

TEST_P(RastManageDefaults, SelectsEntriesByModeAndSubMode) {
  TImageProcessList list;
  RastManager->Assign_TImageProcessList_Default(&list, GetParam().Modes, GetParam().Subs, true, {});
  std::vector<std::string> names;
  for (const auto& p : list) {
    names.push_back(p->igName);
    // The skin entry does not set a sub-mode of its own, so its value reveals what ran before it
    // in the same call.
    if (p->igMainMode == ipDetectSkin) {
      EXPECT_EQ(p->igSubMode, GetParam().SkinSub);
    }
  }
  EXPECT_EQ(names, GetParam().Names);
}

// Asking for posterize alone, sub-mode 1, also brings in rcPalette, which is sub-mode 0. The skin
// entry carries 1 when csSqrRgbTol came just before it and 0 when it is built alone. A mode with
// no default entries gives an empty list, not an error.
INSTANTIATE_TEST_SUITE_P(
    Rows, RastManageDefaults,
    testing::Values(TSelectCase{"GrayLevel", {ipGray}, {2}, {"gmGrayLevel"}, -1},
                    TSelectCase{"PosterizeBringsPalette", {ipReduceColor}, {1}, {"rcPalette", "rcPosterize"}, -1},
                    TSelectCase{"SkinAfterSegmentCarriesItsSubMode",
                                {ipRgbSegment, ipDetectSkin},
                                {},
                                {"csRgbTol", "csSqrRgbTol", "ipDetectSkin"},
                                1},
                    TSelectCase{"SkinAlone", {ipDetectSkin}, {}, {"ipDetectSkin"}, 0},
                    TSelectCase{"NoBlockForPixelFormat", {ipPixelFormat}, {}, {}, -1}),
    [](const testing::TestParamInfo<TSelectCase>& i) { return i.param.Name; });

TEST(RastManageEffect, InOrderAppendsModeByMode) {
  TImageProcessList list;
  // The result follows the order of the modes in the call. A single pass over the defaults would
  // put ipColorLevel first, since it precedes ipInvert in kDefaults.
  RastManager->Add_TImageProcess_InOrder(&list, {ipInvert, ipColorLevel}, {}, {});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->igName, "ipInvert");
  EXPECT_EQ(list[1]->igName, "ipColorLevel");
  RastManager->Add_TImageProcess2(nullptr, {}, {}, {});  // a nil list is left alone
}

TEST(RastManageEffect, DeepCopiesShareNothing) {
  TImageEffect src;
  // Creates the thumbnail bitmap that the following lines size. The effect holds it by raw
  // pointer, so a plain member copy would leave two effects sharing one bitmap.
  RastManager->Initial_TImageEffect(src, "orig");
  src.ieThumbBmp->SetPixelFormat(pf24bit);
  src.ieThumbBmp->SetSize(3, 2);
  RastManager->Assign_TDynImageProcess_Default(src.ieImagePrcs, {ipFilterBox}, {}, true, {});
  TImageEffectList list;
  RastManager->Add_TImageEffect1(&list, src);
  TImageEffect& copy = *list[0];
  ASSERT_NE(copy.ieThumbBmp, src.ieThumbBmp);
  EXPECT_EQ(copy.ieThumbBmp->Width(), 3);
  // Changes the copy and then looks at the source: its box corner must still be 1 and its
  // thumbnail still 3 wide. This covers both the parameters inside the variant and the bitmap
  // behind the pointer.
  std::get<TRasFilterBox>(copy.ieImagePrcs[0].igVars[0])[0][0] = 99;
  copy.ieThumbBmp->SetSize(1, 1);
  EXPECT_EQ(std::get<TRasFilterBox>(src.ieImagePrcs[0].igVars[0])[0][0], 1);
  EXPECT_EQ(src.ieThumbBmp->Width(), 3);
  // Clearing the source releases its thumbnail and sets the pointer to null; the copy's own bitmap
  // must remain usable afterwards.
  RastManager->Clear_TImageEffect(src);  // the copy lives on (ASan would see a shared bitmap)
  EXPECT_EQ(src.ieThumbBmp, nullptr);
  EXPECT_EQ(copy.ieName, "orig");
  EXPECT_EQ(copy.ieThumbBmp->Width(), 1);
}

TEST(RastManageEffect, ListsNameDeleteAndOwn) {
  TImageEffectList list;
  RastManager->Add_TImageEffect0(&list, {}, "a");
  RastManager->Add_TImageEffect0(&list, {}, "b");
  RastManager->Add_TImageEffect0(&list, {}, "");
  ASSERT_EQ(list.size(), 3u);
  // An empty name is replaced by "effect" plus the entry's one-based position, so the third entry
  // becomes effect3.
  EXPECT_EQ(list[2]->ieName, "effect3");
  EXPECT_EQ(list[2]->ieThumbBmp->PixelFormat(), pf24bit);
  auto* taken = new TImageEffect();
  RastManager->Initial_TImageEffect(*taken, "taken");
  RastManager->Add_TImageEffect2(&list, taken);
  // Add_TImageEffect2 stores the very pointer it is given and the list becomes its owner, so the
  // test must not delete it. Add_TImageEffect1, by contrast, stores a deep copy.
  EXPECT_EQ(list[3].get(), taken);
  // With four entries the valid indexes are 0 to 3. Both -1 and 4 must be ignored, so that only
  // the following call removes something and the size drops to 3.
  for (int bad : {-1, 4}) RastManager->Del_TImageEffect(&list, bad);
  RastManager->Del_TImageEffect(&list, 0);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->ieName, "b");
  RastManager->Clear_TImageEffectList(&list);
  EXPECT_TRUE(list.empty());

  TDynImageProcesses prcs(2);
  prcs[1].igName = "second";
  // The same rule holds for the plain array of operations: an index equal to the size, here 2,
  // does nothing.
  for (int bad : {-1, 2}) RastManager->Delete_TImageProcess(prcs, bad);
  RastManager->Delete_TImageProcess(prcs, 0);
  ASSERT_EQ(prcs.size(), 1u);
  EXPECT_EQ(prcs[0].igName, "second");

  TRastSpriteList sprites;
  sprites.emplace_back(new TRastSprite());
  RastManager->Initial_TRastSprite(*sprites[0], "s");
  EXPECT_NE(sprites[0]->rsBmp, nullptr);
  // The list owns its sprites, so clearing it also disposes of the sprite allocated above.
  RastManager->Clear_TRastSpriteList(&sprites);
  EXPECT_TRUE(sprites.empty());
}

TEST(RastManageEffect, SubModeNames) {
  // Starts with a leftover value so that an unknown sub-mode has to overwrite it with an empty
  // string; leaving it untouched would show up as a mismatch.
  std::string s = "old";
  const std::vector<std::tuple<TImageProcessMode, int, std::string>> rows = {
      {ipGray, 3, "gmGrayInterval"}, {ipFilterBox, 0, "fmEdgeDetect"},  {ipPixelFormat, 6, "pf24bit"},
      {ipInvert, 0, "ipInvert"},     {ipDetectSkin, 9, "ipDetectSkin"}, {ipGray, 5, ""},
      {ipFilterBox, 23, ""}};
  // The string is reused from row to row. Modes without sub-modes return their own name whatever
  // the number, as ipDetectSkin does with 9, while ipGray with 5 and ipFilterBox with 23 are past
  // their last sub-mode and give an empty name.
  for (const auto& [mode, sub, want] : rows) {
    RastManager->Get_TImageProcess_SubModeName(mode, uint8_t(sub), s);
    EXPECT_EQ(s, want) << int(mode) << "/" << sub;
  }
}

TEST(RastManageEffect, SubModeChosenFromAList) {
  TScriptedUiServices ui;
  TUiServices* old = SetUiServices(&ui);
  uint8_t sub = 7;
  std::string name = "x";
  // Queues a single answer, used by the gray dialog. The later blur dialog finds none left, which
  // counts as cancelling.
  ui.PushIndex(2);
  RastManager->Get_TImageProcess_SubMode(ipGray, sub, name);
  EXPECT_EQ(sub, 2);
  EXPECT_EQ(name, "gmGrayLevel");
  ASSERT_EQ(ui.Calls().size(), 1u);
  EXPECT_EQ(ui.Calls()[0].Texts[0], "Set Gray Level Mode");
  RastManager->Get_TImageProcess_SubMode(ipInvert, sub, name);  // no dialog
  RastManager->Get_TImageProcess_SubMode(ipBlur, sub, name);    // cancelled
  // Three requests but two dialogs: ipInvert has nothing to choose from. After the cancelled one
  // the outputs are 0 and an empty name, not the earlier choice of 2 and gmGrayLevel, so a caller
  // cannot rely on its old values surviving a cancel.
  EXPECT_EQ(ui.Calls().size(), 2u);
  EXPECT_EQ(sub, 0);
  EXPECT_EQ(name, "");
  SetUiServices(old);
}

}  // namespace
