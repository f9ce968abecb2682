#pragma once
// Small helpers the model reader tests share.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/FixtureRoot.h"
#include "common/TestEnv.h"
#include "model/OpglModelManage.h"
#include "modelio/OpglModelLoad.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "scene/OpglMaterialManage.h"

// Writes aData to a file aName in a fresh folder and returns its path.
inline std::string WriteTempFile(const std::string& aHint, const std::string& aName, const std::string& aData) {
  const std::string path = MakeTempDir(aHint) + "/" + aName;
  std::ofstream(path, std::ios::binary).write(aData.data(), static_cast<std::streamsize>(aData.size()));
  return path;
}

inline std::string ReadFile(const std::string& fn) {
  std::string data;
  ReadWholeFile(fn, data);
  return data;
}

inline TGLMaterials OneMaterial(const std::string& aName) {
  TGLMaterials m(1);
  OpglMaterialManager->InitialGLMaterial(m[0]);
  m[0].mtName = aName;
  return m;
}

// The lines of an ASCII STL of aCount facets of normal (1, 0, 0), facet i at x = i + 1, solid aName. One
// element a line: line 1 is "solid", facet i's lines are 2 + 7i (facet) to 8 + 7i (endfacet), and the
// last line is "endsolid".
inline std::vector<std::string> StlFacetLines(int aCount, const std::string& aName) {
  std::vector<std::string> l{"solid " + aName};
  for (int i = 0; i < aCount; ++i) {
    const std::string x = std::to_string(i + 1);
    for (const std::string& s : {std::string("  facet normal 1 0 0"), std::string("    outer loop"),
                                 "      vertex " + x + " 0 0", "      vertex " + x + " 1 0",
                                 "      vertex " + x + " 0 1", std::string("    endloop"), std::string("  endfacet")})
      l.push_back(s);
  }
  l.push_back("endsolid " + aName);
  return l;
}

// Index in StlFacetLines of facet i's line k (0 facet, 1 outer, 2 to 4 vertices, 5 endloop, 6 endfacet).
inline std::size_t StlLineAt(int i, int k) { return static_cast<std::size_t>(1 + 7 * i + k); }

// The lines, each ended by aEnd.
inline std::string JoinedLines(const std::vector<std::string>& aLines, const std::string& aEnd = "\n") {
  std::string s;
  for (const std::string& l : aLines) s += l + aEnd;
  return s;
}

// What a read through the model loader's front door gave: the lists it filled, and what it said.
struct TLoaderRead {
  bool Ok = false;
  T3dModels Models;
  TGLMaterials Materials;
  std::string Error, Warning;
};

inline TLoaderRead ReadThroughLoader(const std::string& aPath) {
  TLoaderRead r;
  r.Ok = OpglModelLoader->LoadFromFile(aPath, r.Models, r.Materials);
  r.Error = OpglModelLoader->LastError();
  r.Warning = OpglModelLoader->LastWarning();
  return r;
}

// Records the notices a read shows, for the length of a test.
struct TUiScope {
  TScriptedUiServices Ui;
  TUiServices* Old;
  TUiScope() : Old(SetUiServices(&Ui)) {}
  ~TUiScope() { SetUiServices(Old); }
  TUiScope(const TUiScope&) = delete;
  TUiScope& operator=(const TUiScope&) = delete;
  std::vector<std::string> Notices() const {
    std::vector<std::string> out;
    for (const TUiCall& c : Ui.Calls())
      if (c.Kind == TUiCallKind::ShowMessageCentred || c.Kind == TUiCallKind::ShowMessage) out.push_back(c.Texts.at(0));
    return out;
  }
};

// ---- fixtures made by other tools ----

// One line of tests/fixtures/<folder>/expected.txt: a fixture file and what another tool reads in it,
// "file vertices faces materials minx miny minz maxx maxy maxz" (the folder's script says how each
// count is taken).
struct TExpectedModel {
  std::string File;
  uint32_t Vertices = 0, Faces = 0, Materials = 0;
  float Box[6] = {};
};
inline void PrintTo(const TExpectedModel& r, std::ostream* os) { *os << r.File; }

inline std::vector<TExpectedModel> ReadExpectedModels(const std::string& aFolder) {
  std::vector<TExpectedModel> rows;
  std::ifstream in(FixtureRoot() + "/" + aFolder + "/expected.txt");
  TExpectedModel r;
  while (in >> r.File >> r.Vertices >> r.Faces >> r.Materials >> r.Box[0] >> r.Box[1] >> r.Box[2] >> r.Box[3] >>
         r.Box[4] >> r.Box[5])
    rows.push_back(r);
  return rows;
}

// Row names for INSTANTIATE_TEST_SUITE_P: the file name without its extension.
inline std::string ExpectedModelName(const testing::TestParamInfo<TExpectedModel>& aInfo) {
  return aInfo.param.File.substr(0, aInfo.param.File.find('.'));
}

// Whether the models' box (min x y z, max x y z) is aBox, every value within aTolerance.
inline testing::AssertionResult ModelsBoxNear(const T3dModels& aModels, const float (&aBox)[6], double aTolerance) {
  float b[6];
  OpglModelManager->GetModelsMinMax(aModels, b[0], b[1], b[2], b[3], b[4], b[5]);
  std::ostringstream wrong;
  for (int k = 0; k < 6; ++k)
    if (!(std::fabs(static_cast<double>(b[k]) - aBox[k]) <= aTolerance))
      wrong << "box value " << k << " is " << b[k] << ", expected " << aBox[k] << "\n";
  if (wrong.str().empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << wrong.str();
}

// Every proper prefix of aGood, saved as a file with extension aExt and read by aReader, must fail and
// leave the lists empty. aReader: a model reader service (LoadFromFile(name, models, materials)).
template <class TReader>
testing::AssertionResult EveryPrefixFailsCleanly(TReader* aReader, const std::string& aGood, const std::string& aExt) {
  const std::string path = MakeTempDir("prefix") + "/p" + aExt;
  for (std::size_t n = 0; n < aGood.size(); ++n) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(aGood.data(), static_cast<std::streamsize>(n));
    T3dModels models;
    TGLMaterials materials;
    if (aReader->LoadFromFile(path, models, materials))
      return testing::AssertionFailure() << "prefix " << n << " of " << aGood.size() << " bytes was read";
    if (!models.empty() || !materials.empty())
      return testing::AssertionFailure() << "prefix " << n << " left " << models.size() << " models and "
                                         << materials.size() << " materials";
  }
  return testing::AssertionSuccess();
}

// Initial materials under the given names, in order.
inline TGLMaterials NamedMaterials(std::initializer_list<const char*> aNames) {
  TGLMaterials list;
  for (const char* n : aNames) {
    list.emplace_back();
    OpglMaterialManager->InitialGLMaterial(list.back());
    list.back().mtName = n;
  }
  return list;
}

// A selected model named "Keep" and one material named "Keep": what a failed read must leave alone.
struct TKeepScene {
  T3dModels Models;
  TGLMaterials Materials = OneMaterial("Keep");
  TKeepScene() {
    Models.resize(1);
    Models[0].Name = "Keep";
    OpglModelManager->InitialModel(Models[0], 3, 0, 0, 1);
    Models[0].Faces[0].V2 = 1;
    Models[0].Faces[0].V3 = 2;
    OpglModelManager->SetModelStates(Models[0], TObjStates{osSelected});
  }
  bool Untouched() const {
    return Models.size() == 1 && Models[0].Name == "Keep" && Materials.size() == 1 &&
           Materials[0].mtName.str() == "Keep";
  }
  bool Selected() const { return Models[0].ModelStates.Contains(osSelected); }
};
