// Saves that cannot be made: a write that fails half way (the file-size limit stands for a full disk)
// and a model the format cannot hold. Either way the old file stays byte for byte, no temporary file
// is left behind, and the loader says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "common/SaveRefusals.h"
#include "common/TestEnv.h"
#include "modelio/ModelFileSupport.h"
#include "modelio/ModelTestSupport.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/OpglModelLoad3DS.h"
#include "modelio/OpglModelLoadMD2.h"
#include "modelio/OpglModelLoadOBJA.h"
#include "modelio/OpglModelLoadSMF.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"

namespace {

// A side x side grid of shared vertices with a normal each, all faces of material 0.
T3DModel Grid(const std::string& aName, uint32_t aSide) {
  T3DModel m;
  m.Name = aName;
  for (uint32_t y = 0; y < aSide; ++y)
    for (uint32_t x = 0; x < aSide; ++x) {
      const float px = static_cast<float>(x) * 0.37f, py = static_cast<float>((x * y) % 7);
      m.Vertices.push_back(T3dPoint{{{px, py, -static_cast<float>(y) * 0.53f, 1}}});
      m.Normals.push_back(T3dPoint{{{0, 1, 0, 1}}});
    }
  for (uint32_t y = 0; y + 1 < aSide; ++y)
    for (uint32_t x = 0; x + 1 < aSide; ++x) {
      const uint32_t a = y * aSide + x, b = a + 1, c = a + aSide, d = c + 1;
      TTriangle f{};
      f.V1 = f.N1 = a, f.V2 = f.N2 = c, f.V3 = f.N3 = b;
      m.Faces.push_back(f);
      f.V1 = f.N1 = b, f.V2 = f.N2 = c, f.V3 = f.N3 = d;
      m.Faces.push_back(f);
    }
  m.VerticeNum = m.NormalNum = static_cast<uint32_t>(m.Vertices.size());
  m.FaceNum = static_cast<uint32_t>(m.Faces.size());
  return m;
}

std::vector<std::string> Listing(const std::string& aDir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(aDir)) names.push_back(e.path().filename().string());
  return names;
}

bool AnyTemporary(const std::string& aDir) {
  for (const std::string& n : Listing(aDir))
    if (n.ends_with(".tmp")) return true;
  return false;
}

// The door's save, which raises nothing: true when it saved; aReason gets LastError.
bool Save(const std::string& aFile, T3dModels& aModels, const TGLMaterials& aMaterials, bool aBinary,
          std::string& aReason) {
  bool saved = false;
  EXPECT_NO_THROW(saved = OpglModelLoader->SaveToFile(aFile, aModels, aMaterials, aBinary));
  aReason = OpglModelLoader->LastError();
  return saved;
}

struct TWriterRow {
  const char* Name;
  const char* File;
  bool Binary;
};
void PrintTo(const TWriterRow& r, std::ostream* os) { *os << r.Name; }

class SaveCutShort : public testing::TestWithParam<TWriterRow> {};

// Every file the grid makes is several times the limit, so the write fails in the middle of the model.
TEST_P(SaveCutShort, KeepsTheOldFileAndLeavesNoTemporaryFile) {
  const std::string dir = MakeTempDir("cut");
  const std::string file = dir + "/" + GetParam().File;
  const std::string old = "the old file\r\n";
  std::ofstream(file, std::ios::binary) << old;
  T3dModels models{Grid("Grid", 150)};
  TGLMaterials materials = OneMaterial("M");
  TParallelProcessorsScope processors(3);
  TUiScope ui;
  std::string reason;
  bool saved = true;
  {
    TFileSizeLimit limit(256 * 1024);
    saved = Save(file, models, materials, GetParam().Binary, reason);
  }
  EXPECT_FALSE(saved);
  EXPECT_NE(reason.find("File too large"), std::string::npos) << reason;
  EXPECT_EQ(ReadFile(file), old);
  EXPECT_FALSE(AnyTemporary(dir));
  // Without the limit the same save goes through, over the old file.
  ASSERT_TRUE(Save(file, models, materials, GetParam().Binary, reason)) << reason;
  EXPECT_GT(ReadFile(file).size(), 256u * 1024);
  EXPECT_FALSE(AnyTemporary(dir));
}

INSTANTIATE_TEST_SUITE_P(Writers, SaveCutShort,
                         testing::Values(TWriterRow{"AsciiStl", "g.stl", false}, TWriterRow{"BinaryStl", "g.stl", true},
                                         TWriterRow{"Obj", "g.obj", true}, TWriterRow{"Smf", "g.smf", true},
                                         TWriterRow{"Md2", "g.md2", true}, TWriterRow{"ThreeDs", "g.3ds", true}),
                         [](const testing::TestParamInfo<TWriterRow>& i) { return std::string(i.param.Name); });

struct TRefusalRow {
  const char* Name;
  const char* File;
  const char* Reason;  // a part of the message
};
void PrintTo(const TRefusalRow& r, std::ostream* os) { *os << r.Name; }

class SaveRefused : public testing::TestWithParam<TRefusalRow> {};

// A 270 x 270 grid has 72,900 vertices: more than MD2 can number and a 3DS object can hold.
TEST_P(SaveRefused, SaysWhyAndWritesNothing) {
  const std::string dir = MakeTempDir("refused");
  const std::string file = dir + "/" + GetParam().File;
  const std::string old = "the old file\r\n";
  std::ofstream(file, std::ios::binary) << old;
  T3dModels models{Grid("Grid", 270)};
  TGLMaterials materials = OneMaterial("M");
  TUiScope ui;
  std::string reason;
  EXPECT_FALSE(Save(file, models, materials, true, reason));
  EXPECT_NE(reason.find(GetParam().Reason), std::string::npos) << reason;
  EXPECT_TRUE(ui.Notices().empty()) << "the reason goes into the save's message, not a box of its own";
  EXPECT_EQ(ReadFile(file), old);
  EXPECT_EQ(Listing(dir), std::vector<std::string>{GetParam().File});
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveRefused,
                         testing::Values(TRefusalRow{"Md2", "g.md2",
                                                     "at most 65536 vertices and 65536 texture coordinates, and the "
                                                     "models have 72900 vertices"},
                                         TRefusalRow{"ThreeDs", "g.3ds",
                                                     "has 144722 faces and 72900 vertices, and a 3DS object holds at "
                                                     "most 65535 of each"}),
                         [](const testing::TestParamInfo<TRefusalRow>& i) { return std::string(i.param.Name); });

// ---- a model no writer can write ----

struct TBrokenRow {
  const char* Name;
  const char* File;
  bool Binary;
  bool Pack;  // the OBJ writer's one-group form, which the window calls past the door
};
void PrintTo(const TBrokenRow& r, std::ostream* os) { *os << r.Name; }

class SaveBrokenModel : public testing::TestWithParam<TBrokenRow> {};

// The second model's face names a vertex it does not have: every writer refuses it the same way, before
// it writes anything, and says why.
TEST_P(SaveBrokenModel, IsRefusedWithTheReasonAndWritesNothing) {
  const TBrokenRow& row = GetParam();
  const std::string dir = MakeTempDir("broken");
  const std::string file = dir + "/" + row.File;
  const std::string old = "the old file\r\n";
  std::ofstream(file, std::ios::binary) << old;
  T3dModels models{Grid("Fine", 4), Grid("Broken", 3)};
  models[1].Faces[5].V3 = 9;
  TGLMaterials materials = OneMaterial("M");
  TUiScope ui;
  std::string reason;
  bool saved = true;
  if (row.Pack) {
    ClearSaveFailureNote();
    EXPECT_NO_THROW(saved = OpglModelLoadObjAer->SaveToFile_Pack(file, models, materials));
    reason = SaveFailureNote();
  } else {
    EXPECT_NO_THROW(saved = OpglModelLoader->SaveToFile(file, models, materials, row.Binary));
    reason = OpglModelLoader->LastError();
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(reason,
            "model \"Broken\" has a face whose vertex it does not have (face 6 names vertex 10, and the model has 9)");
  EXPECT_TRUE(ui.Notices().empty()) << "the reason goes into the save's message, not a box of its own";
  EXPECT_EQ(ReadFile(file), old);
  EXPECT_EQ(Listing(dir), std::vector<std::string>{row.File});
}

INSTANTIATE_TEST_SUITE_P(
    Writers, SaveBrokenModel,
    testing::Values(TBrokenRow{"Obj", "b.obj", false, false}, TBrokenRow{"ObjPack", "b.obj", false, true},
                    TBrokenRow{"Smf", "b.smf", false, false}, TBrokenRow{"ThreeDs", "b.3ds", false, false},
                    TBrokenRow{"Md2", "b.md2", false, false}, TBrokenRow{"BinaryStl", "b.stl", true, false},
                    TBrokenRow{"AsciiStl", "b.stl", false, false}),
    [](const testing::TestParamInfo<TBrokenRow>& i) { return std::string(i.param.Name); });

// A model big enough that its faces are checked in parts (split as on a four-processor machine): the
// reason is the first fault in face order, whichever part holds it, and a model without one is written.
TEST(SaveBrokenModel, BigModelIsRefusedForItsFirstFaultInFaceOrder) {
  const TParallelProcessorsScope split(4);
  const std::string dir = MakeTempDir("big-broken");
  const std::string file = dir + "/big.stl";
  TGLMaterials materials = OneMaterial("M");
  TUiScope ui;
  T3dModels models{Grid("Big", 300)};  // 178,802 faces
  T3DModel& m = models[0];
  const size_t late = m.Faces.size() - 10, later = m.Faces.size() - 3;
  m.Faces[later].V1 = static_cast<uint32_t>(m.Vertices.size());
  EXPECT_FALSE(OpglModelLoader->SaveToFile(file, models, materials, true));
  EXPECT_EQ(OpglModelLoader->LastError(), "model \"Big\" has a face whose vertex it does not have (face " +
                                              std::to_string(later + 1) +
                                              " names vertex 90001, and the model has 90000)");
  m.Vertices[m.Faces[late].V2].Y = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(OpglModelLoader->SaveToFile(file, models, materials, true));
  EXPECT_EQ(OpglModelLoader->LastError(), "model \"Big\" has a vertex that is not a finite number (vertex " +
                                              std::to_string(m.Faces[late].V2 + 1) + ")");
  EXPECT_TRUE(Listing(dir).empty());
  m.Faces[later].V1 = 0;
  m.Vertices[m.Faces[late].V2].Y = 1;
  EXPECT_TRUE(OpglModelLoader->SaveToFile(file, models, materials, true)) << OpglModelLoader->LastError();
}

// Every row of the door's table that writes is in the table above.
TEST(SaveBrokenModel, EveryWriterOfTheDoorIsARow) {
  std::size_t writers = 0;
  for (const TModelFileFormat& f : ModelFileFormats()) writers += f.Save != nullptr;
  EXPECT_EQ(writers, 6u);
}

// ---- writes the system refuses ----

// Every writer as the window or the door calls it; true when it saved.
struct TDirectWriter {
  const char* Name;
  const char* File;
  bool (*Save)(const std::string& aFile, T3dModels& aModels, const TGLMaterials& aMaterials);
};
void PrintTo(const TDirectWriter& r, std::ostream* os) { *os << r.Name; }

const TDirectWriter kDirectWriters[] = {
    {"ThreeDs", "g.3ds",
     [](const std::string& f, T3dModels& m, const TGLMaterials& mt) {
       return OpglModelLoad3DSer->SaveToFile(f, m, mt);
     }},
    {"Obj", "g.obj",
     [](const std::string& f, T3dModels& m, const TGLMaterials& mt) {
       return OpglModelLoadObjAer->SaveToFile(f, m, mt, nullptr);
     }},
    {"ObjPack", "g.obj",
     [](const std::string& f, T3dModels& m, const TGLMaterials& mt) {
       return OpglModelLoadObjAer->SaveToFile_Pack(f, m, mt);
     }},
    {"Smf", "g.smf",
     [](const std::string& f, T3dModels& m, const TGLMaterials&) { return OpglModelLoadSmfer->SaveToFile(f, m); }},
    {"Md2", "g.md2",
     [](const std::string& f, T3dModels& m, const TGLMaterials& mt) {
       return OpglModelLoadMd2er->SaveToFile(f, m, mt);
     }},
    {"AsciiStl", "g.stl",
     [](const std::string& f, T3dModels& m, const TGLMaterials& mt) {
       return OpglModelLoader->SaveToFile_STL_Ascii(f, m, mt, nullptr);
     }},
    {"BinaryStl", "g.stl",
     [](const std::string& f, T3dModels& m, const TGLMaterials& mt) {
       return OpglModelLoader->SaveToFile_STL_Binary(f, m, mt, nullptr);
     }},
};

// A folder that does not exist, or one of the shared places where the system refuses a save.
struct TPlaceRow {
  const char* Name;
  bool Missing;  // a folder that does not exist; else Kind
  TSaveRefusal Kind;
  const char* SystemReason;
};
void PrintTo(const TPlaceRow& r, std::ostream* os) { *os << r.Name; }

std::vector<TPlaceRow> Places() {
  std::vector<TPlaceRow> rows{{"MissingFolder", true, TSaveRefusal::FullDisk, "No such file or directory"}};
  for (const TSaveRefusalCase& c : kSaveRefusals) rows.push_back({c.Name, false, c.Kind, c.SystemReason});
  return rows;
}

class SaveSystemRefusal : public testing::TestWithParam<std::tuple<TDirectWriter, TPlaceRow>> {};

// No writer raises: each gives false with the system's reason noted, keeps the old file and leaves no
// temporary file. A missing folder is told by the name of the file asked for, not of a file beside it.
TEST_P(SaveSystemRefusal, GivesFalseWithTheSystemsReason) {
  const auto& [writer, place] = GetParam();
  const std::string dir = MakeTempDir("sysrefused");
  T3dModels models{Grid("Grid", 4)};
  TGLMaterials materials = OneMaterial("M");
  TUiScope ui;
  ClearSaveFailureNote();
  bool saved = true;
  if (place.Missing) {
    EXPECT_NO_THROW(saved = writer.Save(dir + "/no/such/folder/" + writer.File, models, materials));
    EXPECT_TRUE(Listing(dir).empty());
    EXPECT_NE(SaveFailureNote().find("/" + std::string(writer.File) + "\""), std::string::npos) << SaveFailureNote();
  } else {
    TRefusedSavePlace at(place.Kind, dir, writer.File, "the old file\r\n");
    ASSERT_TRUE(at.Refuses()) << "root's override of file modes could not be lowered";
    at.Arm();
    EXPECT_NO_THROW(saved = writer.Save(at.Target(), models, materials));
    at.Disarm();
    EXPECT_EQ(ReadFile(at.Kept()), at.Old());
    EXPECT_FALSE(AnyTemporary(ExtractFileDir(at.Kept())));
  }
  EXPECT_FALSE(saved);
  EXPECT_NE(SaveFailureNote().find(place.SystemReason), std::string::npos) << SaveFailureNote();
  EXPECT_TRUE(ui.Notices().empty()) << "the reason goes into the save's message, not a box of its own";
}

INSTANTIATE_TEST_SUITE_P(Writers, SaveSystemRefusal,
                         testing::Combine(testing::ValuesIn(kDirectWriters), testing::ValuesIn(Places())),
                         [](const testing::TestParamInfo<std::tuple<TDirectWriter, TPlaceRow>>& i) {
                           return std::string(std::get<0>(i.param).Name) + "_" + std::get<1>(i.param).Name;
                         });

// What a writer's catch turns each kind of failure into, in the program's one wording of a failure's
// reason (CurrentErrorReason): our errors (which carry the system's reason) stand as they are, memory
// and anything else get the words every command uses.
TEST(SaveSystemRefusal, EveryFailureBecomesAReason) {
  const struct {
    const char* Name;
    void (*Raise)();
    const char* Reason;
  } rows[] = {
      {"Memory", [] { throw std::bad_alloc(); }, "there is not enough memory for it"},
      {"System", [] { throw EInOutError("Cannot write file x: No space left on device"); },
       "Cannot write file x: No space left on device"},
      {"Library", [] { throw std::runtime_error("bad state"); }, "it stopped on an unexpected error (bad state)"},
      {"Unknown", [] { throw 7; }, "it stopped on an unexpected error"},
  };
  for (const auto& r : rows) {
    ClearSaveFailureNote();
    bool saved = true;
    try {
      r.Raise();
    } catch (...) {
      saved = RefuseFailedSave();
    }
    EXPECT_FALSE(saved) << r.Name;
    EXPECT_EQ(SaveFailureNote(), r.Reason) << r.Name;
  }
  ClearSaveFailureNote();
}

// The door says the same through LastError, for every row that writes.
TEST(SaveSystemRefusal, DoorGivesFalseWithTheReasonForEveryWriter) {
  const std::string dir = MakeTempDir("doorrefused");
  for (const TModelFileFormat& f : ModelFileFormats()) {
    if (f.Save == nullptr) continue;
    SCOPED_TRACE(f.SaveCaption);
    T3dModels models{Grid("Grid", 4)};
    std::string reason;
    EXPECT_FALSE(
        Save(dir + "/no/such/folder/g" + LowerCase(f.Extension), models, OneMaterial("M"), f.BinaryForm, reason));
    EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
  }
  EXPECT_TRUE(Listing(dir).empty());
}

// ---- one model of several ----

struct TOneModelWriter {
  const char* Name;
  const char* File;
  bool (*Save)(const std::string& aFile, T3dModels& aModels, const TGLMaterials& aMaterials, const int32_t* aOnly);
};
void PrintTo(const TOneModelWriter& r, std::ostream* os) { *os << r.Name; }

class SaveOneModel : public testing::TestWithParam<TOneModelWriter> {};

// Only the model written is checked: a broken model beside it does not stop its save, and is refused
// when it is the one asked for.
TEST_P(SaveOneModel, ChecksOnlyTheModelItWrites) {
  const std::string dir = MakeTempDir("onemodel");
  T3dModels models{Grid("Broken", 3), Grid("Fine", 4)};
  models[0].Faces[5].V3 = 9;
  const TGLMaterials materials = OneMaterial("M");
  const int32_t broken = 0, fine = 1;
  ClearSaveFailureNote();
  EXPECT_TRUE(GetParam().Save(dir + "/fine" + GetParam().File, models, materials, &fine)) << SaveFailureNote();
  EXPECT_TRUE(FileExists(dir + "/fine" + GetParam().File));
  ClearSaveFailureNote();
  EXPECT_FALSE(GetParam().Save(dir + "/broken" + GetParam().File, models, materials, &broken));
  EXPECT_EQ(SaveFailureNote(),
            "model \"Broken\" has a face whose vertex it does not have (face 6 names vertex 10, and the model has 9)");
  EXPECT_FALSE(FileExists(dir + "/broken" + GetParam().File));
}

INSTANTIATE_TEST_SUITE_P(
    Writers, SaveOneModel,
    testing::Values(
        TOneModelWriter{"Obj", ".obj",
                        [](const std::string& f, T3dModels& m, const TGLMaterials& mt, const int32_t* only) {
                          return OpglModelLoadObjAer->SaveToFile(f, m, mt, only);
                        }},
        TOneModelWriter{"AsciiStl", ".stl",
                        [](const std::string& f, T3dModels& m, const TGLMaterials& mt, const int32_t* only) {
                          return OpglModelLoader->SaveToFile_STL_Ascii(f, m, mt, only);
                        }},
        TOneModelWriter{"BinaryStl", ".stl",
                        [](const std::string& f, T3dModels& m, const TGLMaterials& mt, const int32_t* only) {
                          return OpglModelLoader->SaveToFile_STL_Binary(f, m, mt, only);
                        }}),
    [](const testing::TestParamInfo<TOneModelWriter>& i) { return std::string(i.param.Name); });

}  // namespace
