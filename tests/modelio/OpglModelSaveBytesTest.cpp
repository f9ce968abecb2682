// Every writer's files, byte for byte, on the test models, the demo scene and a relief, against
// digests recorded from the writers that built each file whole in memory: writing the files piece by
// piece and over several threads changed none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/FixtureRoot.h"
#include "common/GlFixture.h"
#include "common/TestEnv.h"
#include "model/OpglModelManage.h"
#include "modelio/ModelTestSupport.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/OpglModelLoadOBJA.h"
#include "platform/Bitmap.h"
#include "platform/SysUtils.h"
#include "scene/OpglTextureManage.h"

namespace {

struct TSource {
  const char* Name;
  const char* File;  // under tests/fixtures; "relief" or "big relief" for the relief of a picture drawn here
};
void PrintTo(const TSource& r, std::ostream* os) { *os << r.Name; }

// The writers, each by the file name it saves to.
struct TWriter {
  const char* Name;
  const char* File;
};
constexpr TWriter kWriters[] = {{"3ds", "m.3ds"}, {"obj", "m.obj"},      {"md2", "m.md2"},    {"smf", "m.smf"},
                                {"stl", "m.stl"}, {"stlascii", "m.stl"}, {"objpack", "m.obj"}};

// FNV-1a over the names, sizes and bytes of every file of aDir, in name order.
std::string FolderDigest(const std::string& aDir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(aDir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](const std::string& aBytes) {
    for (unsigned char c : aBytes) h = (h ^ c) * 1099511628211ull;
  };
  for (const std::string& n : names) {
    const std::string data = ReadFile(aDir + "/" + n);
    mix(n + '\0' + std::to_string(data.size()) + '\0');
    mix(data);
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

// Recorded by the writers that held each whole file in memory; "fail" where the writer refuses. The 3DS
// rows of the MD2 models were recorded again when 3DS pictures came to be named after the material's
// name in the file ("WhitePla"), not its full name: only the picture's name changed. The OBJ and SMF
// rows were recorded again when those writers came to give a number the digits its float needs where
// their fixed decimals lose some: only such numbers changed. The OBJ rows were recorded again when
// the OBJ writer came to write its materials into one MTL file named after the OBJ file: the numbered
// MTL files' materials went, in their order, into that one file under the same header, and the OBJ
// file's "mtllib" lines became one. The 3DS rows were recorded again when the side file came to take
// the case of the 3DS file's extension (m.3ds has m.3dsex, no longer m.3DSEX): only its name changed.
const std::map<std::string, std::string> kRecorded = {
    {"Box3ds/3ds", "bb3c6dba7e308ebd"},
    {"Box3ds/obj", "a6f1e5bdb78c81a0"},
    {"Box3ds/md2", "6192203956305cb4"},
    {"Box3ds/smf", "b91dbb946ca79c33"},
    {"Box3ds/stl", "c15196e22fb4bf04"},
    {"Box3ds/stlascii", "0318841da42865ab"},
    {"Box3ds/objpack", "bc6386086b65a5ca"},
    {"Pair3ds/3ds", "68c8b5fa456cde93"},
    {"Pair3ds/obj", "7d62d938d89ef8fb"},
    {"Pair3ds/md2", "8441b150bda1673f"},
    {"Pair3ds/smf", "e3134022768798ee"},
    {"Pair3ds/stl", "d78de9a46ef1e272"},
    {"Pair3ds/stlascii", "1668e61e249c883d"},
    {"Pair3ds/objpack", "17a88a8db8a5036d"},
    {"CrateMd2/3ds", "759ba48c42533fdd"},
    {"CrateMd2/obj", "c54bee67f3916b8a"},
    {"CrateMd2/md2", "711b325d828c1840"},
    {"CrateMd2/smf", "11dafd5a2207608a"},
    {"CrateMd2/stl", "a9b0a5792f09e08c"},
    {"CrateMd2/stlascii", "58b137f376a15211"},
    {"CrateMd2/objpack", "c54bee67f3916b8a"},
    {"PyrMd2/3ds", "178b430aa55e8d50"},
    {"PyrMd2/obj", "cc18a3fe462efb5b"},
    {"PyrMd2/md2", "199e415f3a8dca22"},
    {"PyrMd2/smf", "5700f598202004d2"},
    {"PyrMd2/stl", "08c288160fb03447"},
    {"PyrMd2/stlascii", "92daccd8bae9e3d4"},
    {"PyrMd2/objpack", "cc18a3fe462efb5b"},
    {"BlenderObj/3ds", "859be403a66c970a"},
    {"BlenderObj/obj", "272c22dcb40960b9"},
    {"BlenderObj/md2", "125ec0b337e790b4"},
    {"BlenderObj/smf", "4648b6743642cd88"},
    {"BlenderObj/stl", "5b154bf8a23196b8"},
    {"BlenderObj/stlascii", "a910425025bfeb0a"},
    {"BlenderObj/objpack", "dfaff741afa95322"},
    {"PairObj/3ds", "b4255dd9a77915c1"},
    {"PairObj/obj", "9bd295407344b4cb"},
    {"PairObj/md2", "6f13a331770a6114"},
    {"PairObj/smf", "30c91065147b55bc"},
    {"PairObj/stl", "ab563af9d33d9042"},
    {"PairObj/stlascii", "be5ca37ce46e7f68"},
    {"PairObj/objpack", "9db1250aa4752db3"},
    {"QuadSmf/3ds", "710806fcf0a6294c"},
    {"QuadSmf/obj", "7eab3c16b4febc46"},
    {"QuadSmf/md2", "09768d81b80259ce"},
    {"QuadSmf/smf", "0f4fe86d5920b05a"},
    {"QuadSmf/stl", "254a1c228d58314f"},
    {"QuadSmf/stlascii", "6885e95cefe80feb"},
    {"QuadSmf/objpack", "7eab3c16b4febc46"},
    {"TetraSmf/3ds", "a49ef21e8f48041e"},
    {"TetraSmf/obj", "6351befefd14f084"},
    {"TetraSmf/md2", "ee2ab932474b451d"},
    {"TetraSmf/smf", "72485aa17c6032e1"},
    {"TetraSmf/stl", "b46ef30f5b023285"},
    {"TetraSmf/stlascii", "6d461439a1d5cf89"},
    {"TetraSmf/objpack", "6351befefd14f084"},
    {"BallStl/3ds", "beb837f9d499cea5"},
    {"BallStl/obj", "2833615316d3231b"},
    {"BallStl/md2", "be911984b567e140"},
    {"BallStl/smf", "a8221495249c5d9d"},
    {"BallStl/stl", "8f29cfb5f4703770"},
    {"BallStl/stlascii", "68a9222353b25234"},
    {"BallStl/objpack", "2833615316d3231b"},
    {"TubeAsciiStl/3ds", "dd8fe40e986d4be6"},
    {"TubeAsciiStl/obj", "b96871c7b25d26c7"},
    {"TubeAsciiStl/md2", "9b11c5c6919f2c73"},
    {"TubeAsciiStl/smf", "38e5bf3565b39436"},
    {"TubeAsciiStl/stl", "e9b789c66bcb5a19"},
    {"TubeAsciiStl/stlascii", "ea79dfa00a4db15c"},
    {"TubeAsciiStl/objpack", "b96871c7b25d26c7"},
    {"CubeCpp/3ds", "8b5106436352ee55"},
    {"CubeCpp/obj", "a553152c3408527f"},
    {"CubeCpp/md2", "a252fab43050df6c"},
    {"CubeCpp/smf", "655740870c884cc1"},
    {"CubeCpp/stl", "7469266a1001b774"},
    {"CubeCpp/stlascii", "81de767d317e911d"},
    {"CubeCpp/objpack", "1885b8430545246e"},
    {"Demo/3ds", "76463e80b386c1d9"},
    {"Demo/obj", "1e3bd2f0833fa8ca"},
    {"Demo/md2", "ea4a50b42f905838"},
    {"Demo/smf", "3e8df807494f869a"},
    {"Demo/stl", "2a41cd1acf6afb0f"},
    {"Demo/stlascii", "5c2cd4a98264ae1a"},
    {"Demo/objpack", "20afbd3186ea0fa8"},
    {"Relief/3ds", "4e6cfe8d81fba7ca"},
    {"Relief/obj", "ffd14dd3df2efd4d"},
    {"Relief/md2", "1e18542eb86c829c"},
    {"Relief/smf", "defe6fa3843ff25b"},
    {"Relief/stl", "8c0971ad3f5b8a6a"},
    {"Relief/stlascii", "7b9c1e9cf582914d"},
    {"Relief/objpack", "ffd14dd3df2efd4d"},
    {"BigRelief/3ds", "fd2d01f0f2d667f4"},
    {"BigRelief/obj", "53362702896cfc8c"},
    {"BigRelief/md2", "5ac6274d2e8cd356"},
    {"BigRelief/smf", "98d97b5a8fe9ce30"},
    {"BigRelief/stl", "18184b3fb654569b"},
    {"BigRelief/stlascii", "d550cd7aba12e553"},
    {"BigRelief/objpack", "1274478b6c2f1a49"},
};

class SavedBytes : public TGlFixture, public testing::WithParamInterface<TSource> {
 protected:
  void SetUp() override {
    TGlFixture::SetUp();
    FOldExt = OpglModelManager->RasFileExt();
    OpglModelManager->SetRasFileExt(rfBmp);
  }
  void TearDown() override {
    OpglModelManager->ReleaseModels(FModels);
    OpglMaterialManager->ReleaseMaterials(FMaterials, true);
    OpglModelManager->SetRasFileExt(FOldExt);
    OpglTextureManager->Clear();
    TGlFixture::TearDown();
  }
  // A picture of ramps and steps as a textured relief. The big one has tens of thousands of faces,
  // whose material changes every 777 faces, so that the runs the writers split their text into start
  // inside a material's faces.
  bool MakeRelief(bool aBig) {
    const int32_t w = aBig ? 160 : 48, h = aBig ? 120 : 32;
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* p = picture.ScanLine(y) + 3 * x;
        const int v = 40 + (x * 7 + y * 5) % 180 + ((x / 6 + y / 4) % 2) * 30;
        p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(255 - v), p[2] = static_cast<uint8_t>(x * 5);
      }
    if (!OpglModelManager->RasterToModel(&picture, FModels, FMaterials, nullptr, 1, 2, 1, 0, false)) return false;
    if (aBig && !FModels.empty() && !FMaterials.empty()) {
      FMaterials.push_back(FMaterials[0]);
      FMaterials.back().mtName = "Second";
      FMaterials.back().mtTexture = 0;
      for (std::size_t f = 0; f < FModels[0].Faces.size(); ++f) FModels[0].Faces[f].MatID = (f / 777) % 2;
    }
    return true;
  }
  T3dModels FModels;
  TGLMaterials FMaterials;
  TRasFileExt FOldExt = rfBmp;
};

TEST_P(SavedBytes, EveryWriterWritesTheRecordedBytes) {
  const TSource& source = GetParam();
  // Several runs of text per model for the big relief, on any machine.
  TParallelProcessorsScope processors(3);
  const std::string file = source.File;
  if (file == "relief" || file == "big relief")
    ASSERT_TRUE(MakeRelief(file == "big relief"));
  else
    ASSERT_TRUE(OpglModelLoader->LoadFromFile(FixtureRoot() + "/" + source.File, FModels, FMaterials))
        << OpglModelLoader->LastError();
  TUiScope ui;  // a writer's notices must not block
  for (const TWriter& w : kWriters) {
    const std::string dir = MakeTempDir(w.Name);
    const std::string file = dir + "/" + w.File;
    const std::string name = w.Name;
    bool saved = false;
    if (name == "objpack")
      saved = OpglModelLoadObjAer->SaveToFile_Pack(file, FModels, FMaterials);
    else
      saved = OpglModelLoader->SaveToFile(file, FModels, FMaterials, name != "stlascii");
    const std::string key = std::string(source.Name) + "/" + name;
    const std::string got = saved ? FolderDigest(dir) : "fail";
    const auto want = kRecorded.find(key);
    if (want == kRecorded.end())
      ADD_FAILURE() << "no digest recorded for {\"" << key << "\", \"" << got << "\"},";
    else
      EXPECT_EQ(got, want->second) << key << " (files in " << dir << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Models, SavedBytes,
    testing::Values(TSource{"Box3ds", "3ds/box.3ds"}, TSource{"Pair3ds", "3ds/pair.3ds"},
                    TSource{"CrateMd2", "md2/crate.md2"}, TSource{"PyrMd2", "md2/pyr.md2"},
                    TSource{"BlenderObj", "obj/blender.obj"}, TSource{"PairObj", "obj/pair-assimp.obj"},
                    TSource{"QuadSmf", "smf/quad.smf"}, TSource{"TetraSmf", "smf/tetra.smf"},
                    TSource{"BallStl", "stl/ball-binary.stl"}, TSource{"TubeAsciiStl", "stl/tube-ascii.stl"},
                    TSource{"CubeCpp", "cpp/cube.cpp"}, TSource{"Demo", "../../data/DemoFile/FishWorld.3ds"},
                    TSource{"Relief", "relief"}, TSource{"BigRelief", "big relief"}),
    [](const testing::TestParamInfo<TSource>& i) { return std::string(i.param.Name); });

}  // namespace
