/*
 * Checks the order in which module names come out of a TModuleList after the register functions
 * have filled it. One fixed list of names is the yardstick: the full registration has to reproduce
 * it exactly, even when registrations are repeated, and a partial one has to give its names in the
 * same relative order. Each test fills a list of its own, so nothing carries over from one to the
 * next. The comparisons look at names alone and start no module.
 */
#include "app/AppModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/Modules.h"

namespace {

// The program's start-up order: the 2D types and globals, the foundation services, the raster lookup
// tables and services, the project registry (it lists only services started after it), the file
// services, the scene, model and loader services, and the main window last.
const std::vector<std::string> kProgramOrder = {
    "M2dTypeDefine",
    "M2dGVariable",
    "MscMessageDefine",
    "StringManage",
    "WinFileManage",
    "UtyDataManage",
    "M2dUnitSwitch",
    "M2dManage",
    "M2dQuery",
    "M2dPolygonManage",
    "M2dVectorFit",
    "M2dEdit",
    "M2dShapeDecode",
    "M2dStepRepeat",
    "M2dQuadTreeManage",
    "RastTypeDefine",
    "RastGVariable",
    "QelGifImage",
    "RastFilt",
    "RastViewControl",
    "RastPaint",
    "RastCanvasPaint",
    "RastShapePaint",
    "RastQuery",
    "RastBitmapPaint",
    "RastTransform",
    "RastManage",
    "RastProcess",
    "RastSFX",
    "MscUtility",
    "DevtoolProjectManage",
    "CrsFileBrowse",
    "CrsFileManage",
    "UpdateManage",
    "RastBmpFileManage",
    "RastFileManage",
    "MscLanguageTranslate",
    "OpglGVariable",
    "OpglManage",
    "OpglQuery",
    "OpglPBufferManage",
    "OpglVectorManage",
    "OpglCamera",
    "OpglUtility",
    "OpglPaint",
    "OpglLight",
    "GLPaintBox",
    "OpglTextureManage",
    "OpglMaterialManage",
    "OpglMaterialDefine",
    "OpglRasPaint",
    "OpglUniFontManage",
    "OpglTxtFontManage",
    "PormelLogo",
    "OpglModelManage",
    "OpglModelPaint",
    "OpglModelPick",
    "OpglModelTextureMap",
    "OpglModelCreate",
    "OpglModelLoad3DS",
    "OpglModelLoadOBJA",
    "OpglModelLoadMD2",
    "OpglModelLoadCPP",
    "OpglModelLoadSMF",
    "OpglModelLoad",
    "OpglSkyBox",
    "MainForm",
};

// Whole vectors are compared, so a module that is missing, extra or moved fails the test. A module
// added to the program must also be entered in kProgramOrder at its place.
TEST(ProgramModules, EveryLibraryRegisteredGivesTheProgramsStartUpOrder) {
  TModuleList list;
  RegisterProgramModules(list);
  EXPECT_EQ(list.Names(), kProgramOrder);
}

TEST(ProgramModules, RegisteringAgainChangesNothing) {
  // A test fixture registers a library a second time over the test main's registration.
  TModuleList list;
  RegisterProgramModules(list);
  // A part and then the whole are registered over a list that is already full. A name appended
  // twice or moved to the end would make the vectors differ.
  RegisterSceneModules(list);
  RegisterProgramModules(list);
  EXPECT_EQ(list.Names(), kProgramOrder);
}

// The test mains and tools register only the libraries they link: the modules keep the program's
// relative order.
struct TLayerCase {
  // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* Name;
  std::function<void(TModuleList&)> Register;
};

class ProgramModulesLayer : public testing::TestWithParam<TLayerCase> {};

TEST_P(ProgramModulesLayer, KeepsTheProgramsRelativeOrder) {
  TModuleList list;
  GetParam().Register(list);
  const std::vector<std::string> names = list.Names();
  // The expectation is kProgramOrder reduced to the names this layer registered, so no layer needs
  // a list of its own. If a layer gave MainForm before MscUtility, the filter would still yield
  // MscUtility first and the comparison would fail. A duplicate or a name unknown to kProgramOrder
  // fails too, as the filter does not reproduce it.
  std::vector<std::string> expected;
  std::copy_if(kProgramOrder.begin(), kProgramOrder.end(), std::back_inserter(expected),
               [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); });
  EXPECT_EQ(names, expected);
  // Two empty vectors are equal, so a layer that registered nothing would pass the comparison
  // above.
  EXPECT_FALSE(names.empty());
}

INSTANTIATE_TEST_SUITE_P(Layers, ProgramModulesLayer,
                         testing::Values(TLayerCase{"Foundation", [](TModuleList& l) { RegisterFoundationModules(l); }},
                                         TLayerCase{"Raster",
                                                    [](TModuleList& l) {
                                                      RegisterFoundationModules(l);
                                                      RegisterRasterModules(l);
                                                    }},
                                         TLayerCase{"Scene",
                                                    [](TModuleList& l) {
                                                      RegisterFoundationModules(l);
                                                      RegisterRasterModules(l);
                                                      RegisterSceneModules(l);
                                                    }},
                                         TLayerCase{"SceneAndMainWindow",
                                                    [](TModuleList& l) {
                                                      RegisterFoundationModules(l);
                                                      RegisterRasterModules(l);
                                                      RegisterSceneModules(l);
                                                      // The order depends on the name alone, so the main
                                                      // window is entered with null for the other two
                                                      // arguments.
                                                      l.Register("MainForm", nullptr, nullptr);
                                                    }}),
                         [](const testing::TestParamInfo<TLayerCase>& aInfo) { return std::string(aInfo.param.Name); });

}  // namespace
