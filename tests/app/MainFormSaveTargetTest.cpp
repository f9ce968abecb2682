// A save or an export whose file cannot be made says so at once, before it draws, reads back or writes
// out anything and before it asks anything more: the box comes straight after the file or folder is
// chosen, in the words the writer itself uses for that place, and the place is left as it was. A folder
// the picture writer makes is no refusal. Only a folder a save or export wrote into becomes the folder
// the save dialogs start in, now and at the next start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/MainForm.h"
#include "app/MainFormFixture.h"
#include "app/SaveReasons.h"
#include "common/RootOverride.h"
#include "modelio/OpglModelLoad.h"
#include "platform/Bitmap.h"
#include "platform/SysUtils.h"
#include "rasterio/RastFileManage.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglTextureManage.h"

namespace {

// Places where no file can be made, root or not.
enum class TPlace { Proc, MissingUnderProc, FolderIsAFile, ReadOnlyFolder, ReadOnlyFile };

struct TPlaceRow {
  const char* Name;
  TPlace Place;
};

void PrintTo(const TPlaceRow& aRow, std::ostream* aOs) { *aOs << aRow.Name; }

const TPlaceRow kPlaces[] = {{"UnderProc", TPlace::Proc},
                             {"MissingFolderUnderProc", TPlace::MissingUnderProc},
                             {"FolderIsAFile", TPlace::FolderIsAFile},
                             {"ReadOnlyFolder", TPlace::ReadOnlyFolder},
                             {"ReadOnlyFile", TPlace::ReadOnlyFile}};

// A failed save's box: one sentence for models and pictures alike.
std::string NotSavedBox(const std::string& aFile, const std::string& aReason) {
  return "File [" + aFile + "] not Saved: " + aReason + ".";
}

// A command that writes into a folder chosen in its dialog.
struct TCommandRow {
  const char* Name;
  bool Model;  // the model writer writes it, else the picture writer
  // Its files, by their names in the folder; aTextures: the picture names of the textured materials.
  std::vector<std::string> (*Files)(const std::vector<std::string>& aTextures);
  // Scripts the answers, aFolder chosen, and runs it.
  void (*Run)(TMainForm& aForm, TScriptedUiServices& aUi, const std::string& aFolder);
  // Its boxes, from the paths of its files, the writer's reason and whether the folder takes no file at all.
  std::vector<std::string> (*Boxes)(const std::vector<std::string>& aPaths, const std::string& aReason,
                                    bool aFolderRefused);
};

void PrintTo(const TCommandRow& aRow, std::ostream* aOs) { *aOs << aRow.Name; }

std::vector<std::string> OneBox(const std::vector<std::string>& aPaths, const std::string& aReason, bool) {
  return {NotSavedBox(aPaths[0], aReason)};
}

const TCommandRow kCommands[] = {
    {"RasterImage", false, [](const std::vector<std::string>&) { return std::vector<std::string>{"view.png"}; },
     [](TMainForm& f, TScriptedUiServices& ui, const std::string& d) {
       ui.PushFile(d + "/view.png", 4);
       f.RasterImage1Click();
     },
     OneBox},
    // A folder that takes no file is told before the pictures' type is asked; one that does is asked,
    // and each picture it cannot take is told.
    {"AllTextures", false, [](const std::vector<std::string>& t) { return t; },
     [](TMainForm& f, TScriptedUiServices& ui, const std::string& d) {
       ui.PushText(d);
       ui.PushAnswer(false);  // BMP
       f.AllTextures1Click();
     },
     [](const std::vector<std::string>& p, const std::string& r, bool aFolderRefused) {
       if (aFolderRefused)
         return std::vector<std::string>{"Nothing can be saved in [" + ExtractFilePath(p[0]) + "]: " + r + "."};
       return std::vector<std::string>{"0 files saved. " + NotSavedBox(p[0], r)};
     }},
    // A name typed without its extension gets the type's: the file of that name is not asked about
    // before the refusal.
    {"RasterImageNamedWithoutExtension", false,
     [](const std::vector<std::string>&) { return std::vector<std::string>{"view.png"}; },
     [](TMainForm& f, TScriptedUiServices& ui, const std::string& d) {
       ui.PushFile(d + "/view", 4);
       ui.PushAnswer(true);  // replace view.png, were it asked
       f.RasterImage1Click();
     },
     OneBox},
    {"Save", true, [](const std::vector<std::string>&) { return std::vector<std::string>{"scene.obj"}; },
     [](TMainForm& f, TScriptedUiServices& ui, const std::string& d) {
       ui.PushFile(d + "/scene.obj", 3);
       f.Save1Click();
     },
     OneBox},
    {"SaveNamedWithoutExtension", true,
     [](const std::vector<std::string>&) { return std::vector<std::string>{"scene.OBJ"}; },
     [](TMainForm& f, TScriptedUiServices& ui, const std::string& d) {
       ui.PushFile(d + "/scene", 3);
       ui.PushAnswer(true);  // replace scene.obj, were it asked
       f.Save1Click();
     },
     OneBox},
    {"GridPictureNamedWithoutExtension", false,
     [](const std::vector<std::string>&) { return std::vector<std::string>{"grid.png"}; },
     [](TMainForm& f, TScriptedUiServices& ui, const std::string& d) {
       ui.PushText("10");  // cell width
       ui.PushText("4");   // cells on each side
       ui.PushFile(d + "/grid", 4);
       ui.PushAnswer(true);  // replace grid.png, were it asked
       f.ExportGridBmp1Click();
     },
     OneBox},
    {"GridPicture", false, [](const std::vector<std::string>&) { return std::vector<std::string>{"grid.png"}; },
     [](TMainForm& f, TScriptedUiServices& ui, const std::string& d) {
       ui.PushText("10");  // cell width
       ui.PushText("4");   // cells on each side
       ui.PushFile(d + "/grid.png", 4);
       f.ExportGridBmp1Click();
     },
     OneBox},
    {"PlanarLayouts", false,
     [](const std::vector<std::string>&) {
       return std::vector<std::string>{"Left.bmp", "Right.bmp", "Front.bmp", "Back.bmp", "Bottom.bmp", "Top.bmp"};
     },
     [](TMainForm& f, TScriptedUiServices& ui, const std::string& d) {
       ui.PushText(d);
       f.Planar1Click();
     },
     [](const std::vector<std::string>& p, const std::string& r, bool) {
       std::vector<std::string> boxes;
       for (const std::string& file : p) boxes.push_back(NotSavedBox(file, r));
       return boxes;
     }},
    {"SphericalLayout", false,
     [](const std::vector<std::string>&) { return std::vector<std::string>{"SymSphere.bmp"}; },
     [](TMainForm& f, TScriptedUiServices& ui, const std::string& d) {
       ui.PushText(d);
       f.Spherical1Click();
     },
     OneBox},
};

// Every entry under aDir with its size and mode: what a refused command must leave as it was.
std::vector<std::string> Tree(const std::string& aDir) {
  std::vector<std::string> entries;
  for (const auto& e : std::filesystem::recursive_directory_iterator(aDir)) {
    struct stat st {};
    stat(e.path().c_str(), &st);
    entries.push_back(e.path().string() + " " + std::to_string(st.st_mode) + " " +
                      (e.is_regular_file() ? std::to_string(e.file_size()) : "/"));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Where the model and the picture save dialogs start now: both are opened and cancelled.
std::vector<std::string> DialogStarts(TMainForm& aForm, TScriptedUiServices& aUi) {
  aUi.Reset();
  aForm.Save1Click();
  aForm.RasterImage1Click();
  std::vector<std::string> starts;
  for (const TUiCall& call : aUi.Calls())
    if (call.Kind == TUiCallKind::SaveFileDialog) starts.push_back(call.Texts.at(2));
  aUi.Reset();
  return starts;
}

bool IsQuestion(TUiCallKind aKind) {
  return aKind == TUiCallKind::SaveFileDialog || aKind == TUiCallKind::SelectDirectory ||
         aKind == TUiCallKind::AskYesNo || aKind == TUiCallKind::InputQuery;
}

class SaveTargetRefused : public MainFormTest, public testing::WithParamInterface<std::tuple<TPlaceRow, TCommandRow>> {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    ASSERT_NE(OpglTextureManager, nullptr);
    // Two materials whose textures are listed; offscreen, none can be drawn back into a picture.
    FHandles = AddUndrawnTextures(Form(), {"stone", "bark"}, 9100);
    FTextures = {"stone" + std::to_string(OpglTextureManager->IndexOf(FHandles[0])) + ".bmp",
                 "bark" + std::to_string(OpglTextureManager->IndexOf(FHandles[1])) + ".bmp"};
    Form().Models().push_back(Triangle("picked", 0));
    Form().SetActModelID(0);
  }
  void TearDown() override {
    for (const uint32_t handle : FHandles)
      if (const int32_t i = OpglTextureManager->IndexOf(handle); i >= 0) OpglTextureManager->Delete(i);
    FModes.reset();
    for (const std::string& name : FLocked) chmod(name.c_str(), 0755);
    MainFormTest::TearDown();
  }

  // Makes the place for aFiles and gives the folder to choose.
  std::string MakePlace(TPlace aPlace, const std::vector<std::string>& aFiles) {
    switch (aPlace) {
      case TPlace::Proc: return "/proc";
      case TPlace::MissingUnderProc: return "/proc/missing";
      case TPlace::FolderIsAFile: std::ofstream(FDir + "/plain") << "a file"; return FDir + "/plain";
      case TPlace::ReadOnlyFolder: {
        const std::string folder = FDir + "/readonly";
        mkdir(folder.c_str(), 0755);
        std::ofstream(folder + "/" + aFiles[0]) << "old";
        chmod(folder.c_str(), 0555);
        FLocked.push_back(folder);
        FModes.emplace();
        return folder;
      }
      case TPlace::ReadOnlyFile: {
        const std::string folder = FDir + "/kept";
        mkdir(folder.c_str(), 0755);
        for (const std::string& name : aFiles) {
          std::ofstream(folder + "/" + name) << "old";
          chmod((folder + "/" + name).c_str(), 0444);
        }
        return folder;
      }
    }
    return {};
  }

  // Why the writer itself refuses aPath.
  std::string WritersReason(bool aModel, const std::string& aPath) {
    if (aModel) {
      T3dModels models = {Triangle("t", 0)};
      TGLMaterials materials(1);
      OpglMaterialManager->InitialGLMaterial(materials[0]);
      EXPECT_FALSE(OpglModelLoader->SaveToFile(aPath, models, materials, false)) << aPath;
      return ModelSaveReason(OpglModelLoader->LastSaveFailure());
    }
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(4, 4);
    TPictureSaveFailure failure;
    EXPECT_FALSE(WritePictureFile(aPath, &bmp, failure)) << aPath;
    return PictureSaveReason(failure);
  }

  std::vector<uint32_t> FHandles;
  std::vector<std::string> FTextures;
  std::vector<std::string> FLocked;
  std::optional<TWithoutRootOverride> FModes;
};

TEST_P(SaveTargetRefused, SaysSoBeforeAnyWork) {
  const TPlace place = std::get<0>(GetParam()).Place;
  const TCommandRow& command = std::get<1>(GetParam());
  const std::vector<std::string> files = command.Files(FTextures);
  const std::string folder = MakePlace(place, files);
  if (place == TPlace::ReadOnlyFolder) {
    ASSERT_TRUE(TWithoutRootOverride::ModesHold()) << "root's override of file modes could not be lowered";
  }
  std::vector<std::string> paths;
  for (const std::string& name : files) paths.push_back(folder + "/" + name);
  const std::string reason = WritersReason(command.Model, paths[0]);
  ASSERT_EQ(reason.rfind("the file could not be created: ", 0), 0u) << reason;

  // The writers, watched: a picture writer reports at its end, the model writer at its start and end.
  int pictureWrites = 0, modelWrites = 0;
  const TRunningProgressProc pictureShell = RastFileManager->OnRunningProgress();
  RastFileManager->SetOnRunningProgress([&](const std::string&, uint8_t, uint32_t*, uint32_t*) { ++pictureWrites; });
  const TProgressEndEvent modelShell = OpglModelLoader->FOnProgressEnd;
  OpglModelLoader->FOnProgressEnd = [&](void* aSender, const std::string& aTask, int32_t aMs) {
    ++modelWrites;
    if (modelShell) modelShell(aSender, aTask, aMs);
  };
  const std::vector<std::string> starts = DialogStarts(Form(), FUi);
  const std::vector<std::string> before = Tree(FDir);
  FUi.Reset();
  command.Run(Form(), FUi, folder);
  const std::vector<TUiCall> run = FUi.Calls();
  RastFileManager->SetOnRunningProgress(pictureShell);
  OpglModelLoader->FOnProgressEnd = modelShell;

  EXPECT_EQ(pictureWrites, 0) << "a picture was encoded for a file that cannot be made";
  EXPECT_EQ(modelWrites, 0) << "the model was written out for a file that cannot be made";
  // After the last question, no stage of work began (each sets the wait cursor): only the boxes came.
  const std::vector<TUiCall>& calls = FUi.Calls();
  const auto last = std::find_if(calls.rbegin(), calls.rend(), [](const TUiCall& c) { return IsQuestion(c.Kind); });
  ASSERT_NE(last, calls.rend());
  std::vector<std::string> boxes;
  for (auto it = calls.begin() + (calls.rend() - last); it != calls.end(); ++it) {
    if (it->Kind == TUiCallKind::ShowMessageCentred)
      boxes.push_back(it->Texts.at(0));
    else
      EXPECT_FALSE(it->Kind == TUiCallKind::SetCursor && it->Texts.at(0) == std::to_string(crHourGlass))
          << "work began before the refusal was told";
  }
  // The writer's own words; the view or the textures were never asked for their pictures.
  EXPECT_EQ(boxes, command.Boxes(paths, reason, place != TPlace::ReadOnlyFile));
  // Once the place is chosen, the refusal comes before anything else is asked (the type of the
  // textures, whether to replace the file a name without its extension would become).
  const auto chosen = std::find_if(run.begin(), run.end(), [](const TUiCall& c) {
    return c.Kind == TUiCallKind::SaveFileDialog || c.Kind == TUiCallKind::SelectDirectory;
  });
  ASSERT_NE(chosen, run.end());
  const auto asked = std::find_if(chosen + 1, run.end(), [](const TUiCall& c) { return IsQuestion(c.Kind); });
  const auto told =
      std::find_if(chosen + 1, run.end(), [](const TUiCall& c) { return c.Kind == TUiCallKind::ShowMessageCentred; });
  // (Textures in a folder that takes files are asked their type first: their names follow from it.)
  if (place != TPlace::ReadOnlyFile || std::string(command.Name) != "AllTextures") {
    EXPECT_TRUE(asked == run.end() || told < asked) << "asked " << asked->Texts.at(1) << " before the refusal";
  }
  FModes.reset();
  EXPECT_EQ(Tree(FDir), before) << "the refused command left something behind";
  // The dialogs start where they did, also at the next start: the refused place is not remembered.
  EXPECT_EQ(DialogStarts(Form(), FUi), starts);
  CloseForm();
  EXPECT_EQ(TIniFile(IniName()).ReadString("TMainForm", "FLastSaveRoot", ""), starts.at(0));
  if (place == TPlace::ReadOnlyFile) {
    for (const std::string& path : paths) {
      std::ifstream in(path);
      std::string content;
      std::getline(in, content);
      EXPECT_EQ(content, "old") << path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, SaveTargetRefused,
                         testing::Combine(testing::ValuesIn(kPlaces), testing::ValuesIn(kCommands)),
                         [](const testing::TestParamInfo<std::tuple<TPlaceRow, TCommandRow>>& aInfo) {
                           return std::string(std::get<1>(aInfo.param).Name) + "_" + std::get<0>(aInfo.param).Name;
                         });

using SaveTarget = MainFormTest;

// The picture writer makes a missing folder: an export into one is not refused, and the trial leaves no
// folder behind when the export ends before it writes (offscreen, the view cannot be drawn).
TEST_F(SaveTarget, MissingFolderThePictureWriterMakesIsNoRefusal) {
  Form().Models().push_back(Triangle("picked", 0));
  const std::string target = FDir + "/new/deeper/view.png";
  FUi.PushFile(target, 4);
  Form().RasterImage1Click();
  ASSERT_FALSE(FUi.Calls().empty());
  EXPECT_EQ(FUi.Calls().back().Texts.at(0), "File [" + target + "] not Saved: the view could not be drawn off-screen.");
  EXPECT_FALSE(std::filesystem::exists(FDir + "/new"));

  FUi.Reset();
  FUi.PushText("10");
  FUi.PushText("4");
  FUi.PushFile(FDir + "/made/grid.png", 4);
  Form().ExportGridBmp1Click();
  EXPECT_TRUE(FileExists(FDir + "/made/grid.png"));
}

// The model writers make no folder: a save into a missing one is refused at once, in their words.
TEST_F(SaveTarget, MissingFolderOfAModelIsRefusedAtOnce) {
  Form().Models().push_back(Triangle("t", 0));
  Form().Materials().resize(1);
  OpglMaterialManager->InitialGLMaterial(Form().Materials()[0]);
  const std::string target = FDir + "/missing/scene.stl";
  FUi.PushFile(target, 5);
  Form().Save1Click();
  ASSERT_FALSE(FUi.Calls().empty());
  EXPECT_EQ(FUi.Calls().back().Texts.at(0),
            "File [" + target + "] not Saved: the file could not be created: there is no such folder or file.");
  for (const TUiCall& call : FUi.Calls())
    EXPECT_FALSE(call.Kind == TUiCallKind::SetCursor && call.Texts.at(0) == std::to_string(crHourGlass));
  EXPECT_FALSE(std::filesystem::exists(FDir + "/missing"));
}

// A picture of the developer's goes into the last folder saved into: one that has stopped taking files
// since is told at once, before the view is drawn.
TEST_F(SaveTarget, PBufferPictureInAFolderThatNoLongerTakesFilesIsRefusedAtOnce) {
  Form().Models().push_back(Triangle("t", 0));
  Form().Materials().resize(1);
  OpglMaterialManager->InitialGLMaterial(Form().Materials()[0]);
  const std::string folder = FDir + "/later";
  ASSERT_TRUE(ForceDirectories(folder));
  FUi.PushFile(folder + "/scene.obj", 3);
  Form().Save1Click();
  ASSERT_TRUE(FileExists(folder + "/scene.obj"));
  chmod(folder.c_str(), 0555);
  {
    TWithoutRootOverride modes;
    ASSERT_TRUE(TWithoutRootOverride::ModesHold()) << "root's override of file modes could not be lowered";
    const std::string target = folder + "/pBuffer.bmp";
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(4, 4);
    TPictureSaveFailure failure;
    EXPECT_FALSE(WritePictureFile(target, &bmp, failure));
    FUi.Reset();
    Form().RenderToPBuffer1Click();
    std::vector<std::string> boxes;
    for (const TUiCall& call : FUi.Calls()) {
      if (call.Kind == TUiCallKind::ShowMessageCentred) boxes.push_back(call.Texts.at(0));
      EXPECT_FALSE(call.Kind == TUiCallKind::SetCursor && call.Texts.at(0) == std::to_string(crHourGlass));
    }
    EXPECT_EQ(boxes, std::vector<std::string>{NotSavedBox(target, PictureSaveReason(failure))});
  }
  chmod(folder.c_str(), 0755);
}

// A save that wrote moves its dialog to its folder; one that did not moves nothing. At the next start
// both dialogs begin where the last model was saved.
TEST_F(SaveTarget, OnlyAFolderWrittenIntoBecomesTheDialogsFolder) {
  Form().Models().push_back(Triangle("t", 0));
  Form().Materials().resize(1);
  OpglMaterialManager->InitialGLMaterial(Form().Materials()[0]);
  const std::vector<std::string> starts = DialogStarts(Form(), FUi);
  ASSERT_EQ(starts.size(), 2u);
  ASSERT_TRUE(ForceDirectories(FDir + "/models"));
  FUi.PushFile(FDir + "/models/scene.stl", 5);
  Form().Save1Click();
  ASSERT_TRUE(FileExists(FDir + "/models/scene.stl"));
  EXPECT_EQ(DialogStarts(Form(), FUi), (std::vector<std::string>{FDir + "/models/", starts[1]}));
  // Offscreen the view cannot be drawn: the export fails and its folder is not taken.
  FUi.PushFile(FDir + "/views/view.png", 4);
  Form().RasterImage1Click();
  EXPECT_EQ(DialogStarts(Form(), FUi), (std::vector<std::string>{FDir + "/models/", starts[1]}));
  FUi.PushFile("/proc/scene.stl", 5);
  Form().Save1Click();
  EXPECT_EQ(DialogStarts(Form(), FUi), (std::vector<std::string>{FDir + "/models/", starts[1]}));
  FUi.PushText("10");
  FUi.PushText("4");
  FUi.PushFile(FDir + "/grids/grid.png", 4);
  Form().ExportGridBmp1Click();
  ASSERT_TRUE(FileExists(FDir + "/grids/grid.png"));
  EXPECT_EQ(DialogStarts(Form(), FUi), (std::vector<std::string>{FDir + "/models/", FDir + "/grids/"}));
  CloseForm();
  EXPECT_EQ(DialogStarts(Form(), FUi), std::vector<std::string>(2, FDir + "/models/"));
}

// With no model to save, that is what is told, wherever the file was to go.
TEST_F(SaveTarget, NothingToSaveIsToldBeforeThePlace) {
  FUi.PushFile("/proc/scene.obj", 3);
  Form().Save1Click();
  ASSERT_FALSE(FUi.Calls().empty());
  EXPECT_EQ(FUi.Calls().back().Texts.at(0), "File [/proc/scene.obj] not Saved: there is no model to save.");
}

// ---- sources that cannot be read ----

enum class TSource { Missing, Folder, Unreadable, Pipe };

// A read whose source cannot be read, and what it is told.
struct TSourceCase {
  const char* Name;
  TSource Source;
  const char* Ext;
  void (*Run)(TMainForm& aForm);
  const char* Reason;
};
void PrintTo(const TSourceCase& aCase, std::ostream* aOs) { *aOs << aCase.Name; }

void ImportPicture(TMainForm& aForm) { aForm.RasterImage2Click(); }
void Open(TMainForm& aForm) { aForm.Open1Click(); }

constexpr char kNoSuchFile[] = "it does not exist";
constexpr char kNotPermitted[] = "the file could not be opened: permission is denied";
constexpr char kNotRegular[] = "it is not a regular file";

const TSourceCase kSources[] = {
    {"ImportMissingPicture", TSource::Missing, ".bmp", ImportPicture, kNoSuchFile},
    {"ImportFolderNamedAsAPicture", TSource::Folder, ".bmp", ImportPicture, kNoSuchFile},
    {"ImportUnreadablePicture", TSource::Unreadable, ".bmp", ImportPicture, kNotPermitted},
    {"OpenMissingPicture", TSource::Missing, ".png", Open, kNoSuchFile},
    {"OpenUnreadablePicture", TSource::Unreadable, ".png", Open, kNotPermitted},
    {"OpenMissingModel", TSource::Missing, ".stl", Open, kNoSuchFile},
    {"OpenFolderNamedAsAModel", TSource::Folder, ".obj", Open, kNoSuchFile},
    {"OpenUnreadableModel", TSource::Unreadable, ".stl", Open, kNotPermitted},
    {"OpenPipeNamedAsAModel", TSource::Pipe, ".obj", Open, kNotRegular},
};

class SourceUnreadable : public MainFormTest, public testing::WithParamInterface<TSourceCase> {};

// Told before anything is read, asked or released: the box is all that follows the file dialog, and
// the scene stays.
TEST_P(SourceUnreadable, SaysSoBeforeAnyWork) {
  const TSourceCase& c = GetParam();
  Form().Models().push_back(Triangle("kept", 0));
  const std::string source = FDir + "/source" + c.Ext;
  std::optional<TWithoutRootOverride> modes;
  if (c.Source == TSource::Folder) {
    ASSERT_TRUE(ForceDirectories(source));
  }
  if (c.Source == TSource::Pipe) {
    ASSERT_EQ(mkfifo(source.c_str(), 0644), 0);
  }
  if (c.Source == TSource::Unreadable) {
    // A whole file of its kind, which would open were it readable.
    if (TMainForm::IsModelFileExt(c.Ext)) {
      T3dModels models = {Triangle("unread", 0)};
      TGLMaterials materials = {WhiteMaterial};
      ASSERT_TRUE(OpglModelLoader->SaveToFile(source, models, materials, true));
    } else {
      TBitmap bmp;
      bmp.SetPixelFormat(pf24bit);
      bmp.SetSize(8, 8);
      ASSERT_TRUE(RastFileManager->SaveRasterFile(source, &bmp));
    }
    ASSERT_EQ(chmod(source.c_str(), 0), 0);
    modes.emplace();
    ASSERT_TRUE(TWithoutRootOverride::ModesHold()) << "root's override of file modes could not be lowered";
  }
  FUi.Reset();  // the model writer's busy cursor, while the source was made
  FUi.PushFile(source, 1);
  FUi.PushAnswer(true);  // release the scene, were it asked
  c.Run(Form());
  modes.reset();
  std::vector<TUiCallKind> kinds;
  for (const TUiCall& call : FUi.Calls()) kinds.push_back(call.Kind);
  EXPECT_EQ(kinds, (std::vector<TUiCallKind>{TUiCallKind::OpenFileDialog, TUiCallKind::ShowMessageCentred}));
  ASSERT_FALSE(FUi.Calls().empty());
  EXPECT_EQ(FUi.Calls().back().Texts.at(0), "File [" + source + "] not Opened: " + c.Reason + ".");
  ASSERT_EQ(Form().Models().size(), 1u);
  EXPECT_EQ(Form().Models()[0].Name, "kept");
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceUnreadable, testing::ValuesIn(kSources),
                         [](const testing::TestParamInfo<TSourceCase>& aInfo) {
                           return std::string(aInfo.param.Name);
                         });

}  // namespace
