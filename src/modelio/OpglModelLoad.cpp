// The model loader's front door: loading and saving by extension, and the number parser the text
// readers share. The STL reader and writers are in OpglModelLoadSTL.cpp.
#include "modelio/OpglModelLoad.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "modelio/ModelFileSupport.h"
#include "modelio/OpglModelLoad3DS.h"
#include "modelio/OpglModelLoadCPP.h"
#include "modelio/OpglModelLoadMD2.h"
#include "modelio/OpglModelLoadOBJA.h"
#include "modelio/OpglModelLoadSMF.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"
#include "scene/OpglTextureManage.h"

TOpglModelLoader* OpglModelLoader = nullptr;

// ---- the format table ----

namespace {

using TDoor = TOpglModelLoader;

// Open lists the readable extensions in this order, Save the written rows; language files and the
// remembered filter index rely on both orders.
constexpr TModelFileFormat kModelFileFormats[] = {
    {".3DS", "3DS (*.3DS)", "*.3ds", false, true,
     [](TDoor&, const std::string& f, T3dModels& m, TGLMaterials& mt) {
       return OpglModelLoad3DSer->LoadFromFile(f, m, mt);
     },
     [](TDoor&, const std::string& f, T3dModels& m, const TGLMaterials& mt) {
       return OpglModelLoad3DSer->SaveToFile(f, m, mt);
     }},
    {".SMF", "SMF File(*.SMF)", "*.smf", false, true,
     [](TDoor&, const std::string& f, T3dModels& m, TGLMaterials& mt) {
       return OpglModelLoadSmfer->LoadFromFile(f, m, mt);
     },
     [](TDoor&, const std::string& f, T3dModels& m, const TGLMaterials&) {
       return OpglModelLoadSmfer->SaveToFile(f, m);
     }},
    {".CPP", nullptr, nullptr, false, true,
     [](TDoor&, const std::string& f, T3dModels& m, TGLMaterials& mt) {
       return OpglModelLoadCpper->LoadFromFile(f, m, mt);
     },
     nullptr},
    {".OBJ", "OBJ (*.OBJ)", "*.obj", false, true,
     [](TDoor&, const std::string& f, T3dModels& m, TGLMaterials& mt) {
       return OpglModelLoadObjAer->LoadFromFile(f, m, mt);
     },
     [](TDoor&, const std::string& f, T3dModels& m, const TGLMaterials& mt) {
       return OpglModelLoadObjAer->SaveToFile(f, m, mt, nullptr);
     }},
    {".MD2", "MD2 (*.MD2)", "*.md2", false, true,
     [](TDoor&, const std::string& f, T3dModels& m, TGLMaterials& mt) {
       return OpglModelLoadMd2er->LoadFromFile(f, m, mt);
     },
     [](TDoor&, const std::string& f, T3dModels& m, const TGLMaterials& mt) {
       return OpglModelLoadMd2er->SaveToFile(f, m, mt);
     }},
    // The STL reader tells the two forms apart by content; the writer is chosen by the row.
    {".STL", "Binary STL (*.STL)", "*.STL", true, false,
     [](TDoor& d, const std::string& f, T3dModels& m, TGLMaterials& mt) { return d.LoadFromFile_STL(f, m, mt); },
     [](TDoor& d, const std::string& f, T3dModels& m, const TGLMaterials& mt) {
       return d.SaveToFile_STL_Binary(f, m, mt, nullptr);
     }},
    {".STL", "ASCII STL (*.STL)", "*.STL", false, false,
     [](TDoor& d, const std::string& f, T3dModels& m, TGLMaterials& mt) { return d.LoadFromFile_STL(f, m, mt); },
     [](TDoor& d, const std::string& f, T3dModels& m, const TGLMaterials& mt) {
       return d.SaveToFile_STL_Ascii(f, m, mt, nullptr);
     }},
    {".CSV", nullptr, nullptr, false, false,
     [](TDoor& d, const std::string& f, T3dModels& m, TGLMaterials& mt) { return d.LoadFromFile_CSV(f, m, mt); },
     nullptr},
};

// Every readable extension once, sorted: " (.3DS .CPP ...)" for the refusal of another extension.
std::string ReadableKinds() {
  std::vector<std::string> exts;
  for (const TModelFileFormat& f : kModelFileFormats)
    if (f.Load != nullptr) exts.emplace_back(f.Extension);
  std::sort(exts.begin(), exts.end());
  exts.erase(std::unique(exts.begin(), exts.end()), exts.end());
  std::string out;
  for (const std::string& e : exts) out += (out.empty() ? " (" : " ") + e;
  return out + ")";
}

}  // namespace

std::span<const TModelFileFormat> ModelFileFormats() { return kModelFileFormats; }

const TModelFileFormat* ModelReadFormatOf(const std::string& aExt) {
  for (const TModelFileFormat& f : kModelFileFormats)
    if (f.Load != nullptr && SameText(aExt, f.Extension)) return &f;
  return nullptr;
}

const TModelFileFormat* ModelSaveFormatOf(const std::string& aExt, bool aBinary) {
  const TModelFileFormat* found = nullptr;
  for (const TModelFileFormat& f : kModelFileFormats) {
    if (f.Save == nullptr || !SameText(aExt, f.Extension)) continue;
    if (found == nullptr || (found->BinaryForm != aBinary && f.BinaryForm == aBinary)) found = &f;
  }
  return found;
}

// ---- number parser ----

float TOpglModelLoader::TextToSingle(const std::string& s) const {
  float v = 0;
  if (TryModelValue(s, v) == TModelValue::kNoNumber)
    throw EConvertError("'" + s + "' is not a valid floating point value");
  return v;
}

void TOpglModelLoader::DivideLine(const std::string& divStr, const std::string& s, TStringArray& Strs) const {
  DivideTrimmed(divStr, s, Strs);
}

// ---- the front door ----

namespace {

// The extension of the file-name part, dot included, upper-cased.
std::string UpperExt(const std::string& aFileName) { return UpperCase(ExtractFileExt(aFileName)); }

// What a load may change in the caller's lists, so that a failed load can put it back: their lengths,
// the names (appending renames repeated ones), the marks (readers clear them) and the length of the
// texture list (pictures a reader loaded).
class TSceneMark {
 public:
  TSceneMark(const T3dModels& aModels, const TGLMaterials& aMaterials)
      : FModels(aModels.size()),
        FMaterials(aMaterials.size()),
        FTextures(OpglTextureManager != nullptr ? OpglTextureManager->Count() : 0) {
    FModelNames.reserve(aModels.size());
    FStates.reserve(aModels.size());
    for (const T3DModel& m : aModels) {
      FModelNames.push_back(m.Name);
      FStates.push_back(m.ModelStates);
    }
    FMaterialNames.reserve(aMaterials.size());
    for (const TGLMaterial& m : aMaterials) FMaterialNames.push_back(m.mtName.str());
  }

  bool FacesAppended(const T3dModels& aModels) const {
    for (std::size_t i = FModels; i < aModels.size(); ++i)
      if (!aModels[i].Faces.empty()) return true;
    return false;
  }

  void Restore(T3dModels& aModels, TGLMaterials& aMaterials) const {
    if (aModels.size() > FModels) aModels.erase(aModels.begin() + static_cast<std::ptrdiff_t>(FModels), aModels.end());
    if (aMaterials.size() > FMaterials)
      aMaterials.erase(aMaterials.begin() + static_cast<std::ptrdiff_t>(FMaterials), aMaterials.end());
    for (std::size_t i = 0; i < aModels.size() && i < FModels; ++i) {
      aModels[i].Name = FModelNames[i];
      aModels[i].ModelStates = FStates[i];
    }
    for (std::size_t i = 0; i < aMaterials.size() && i < FMaterials; ++i) aMaterials[i].mtName = FMaterialNames[i];
    // New textures are listed behind the old ones.
    if (OpglTextureManager != nullptr)
      for (int32_t k = OpglTextureManager->Count() - 1; k >= FTextures; --k) OpglTextureManager->Delete(k);
  }

 private:
  std::size_t FModels, FMaterials;
  int32_t FTextures;
  std::vector<std::string> FModelNames, FMaterialNames;
  std::vector<TObjStates> FStates;
};

// Pictures and archives start with marks no model file starts with. Such a file is named at once
// instead of being taken apart as a model: a photo's header can pass for a small binary STL.
struct TForeignKind {
  std::string_view Mark;
  const char* Kind;
  const char* Format;
  TModelReadFault Fault;
};

const TForeignKind* ForeignKindOf(const std::string& aFileName) {
  static constexpr TForeignKind kKinds[] = {{"\xFF\xD8\xFF", "a JPEG picture", "JPEG", TModelReadFault::Picture},
                                            {"\x89PNG\r\n\x1A\n", "a PNG picture", "PNG", TModelReadFault::Picture},
                                            {"GIF87a", "a GIF picture", "GIF", TModelReadFault::Picture},
                                            {"GIF89a", "a GIF picture", "GIF", TModelReadFault::Picture},
                                            {"PK\x03\x04", "a ZIP archive", "ZIP", TModelReadFault::Archive},
                                            {"%PDF-", "a PDF document", "PDF", TModelReadFault::Document}};
  char head[8] = {};
  std::ifstream in(aFileName, std::ios::binary);
  in.read(head, sizeof head);
  const std::string_view got(head, static_cast<std::size_t>(in.gcount()));
  for (const auto& k : kKinds)
    if (got.substr(0, k.Mark.size()) == k.Mark) return &k;
  return nullptr;
}

// Runs one load or save between reports of its start and end through the shell's handlers; the end
// is reported also when the reader or writer raises.
bool RunReported(TOpglModelLoader& aDoor, const std::string& aTask, const std::string& aFileName,
                 const std::function<bool()>& aWork) {
  const std::string caption = aTask + " " + ExtractFileName(aFileName);
  // On the work clock: a box a reader shows does not count while it waits for the person.
  const uint32_t start = WorkTickCount();
  const auto reportEnd = [&](bool aOk) {
    const uint32_t ms = WorkTickCount() - start;  // wraps like the tick count
    if (aDoor.FOnProgressEnd)
      aDoor.FOnProgressEnd(&aDoor, caption + (aOk ? "" : " failed"),
                           static_cast<int32_t>(std::min<uint32_t>(ms, std::numeric_limits<int32_t>::max())));
  };
  if (aDoor.FOnProgress) aDoor.FOnProgress(&aDoor, aTask, caption, caption, 0, 0);
  bool ok = false;
  try {
    ok = aWork();
  } catch (...) {
    reportEnd(false);
    throw;
  }
  if (aDoor.FOnProgress) aDoor.FOnProgress(&aDoor, aTask, caption, caption, 100, 100);
  reportEnd(ok);
  return ok;
}

}  // namespace

const std::string& TOpglModelLoader::LastError() const { return FLastError; }

const std::string& TOpglModelLoader::LastWarning() const { return FLastWarning; }

bool TOpglModelLoader::LoadFromFile(const std::string& FileName, T3dModels& aModels, TGLMaterials& aMaterials) {
  FLastError.clear();
  FLastWarning.clear();
  FLastReadFailure = {};
  ClearReadFailureNote();
  ClearReadWarningNote();
  const std::string ext = UpperExt(FileName);
  const auto refuse = [&](TModelReadFault aFault, const std::string& aFormat, const std::string& aReason) {
    FLastReadFailure = {aFault, aFormat};
    FLastError = aReason;
    return false;
  };
  if (!FileExists(FileName)) return refuse(TModelReadFault::Missing, {}, "it does not exist");
  const TModelFileFormat* format = ModelReadFormatOf(ext);
  if (format == nullptr)
    return refuse(TModelReadFault::NoFormat, ext.empty() ? ext : ext.substr(1),
                  (ext.empty() ? std::string("it has no extension naming a model file type")
                               : "its extension " + ext + " names no model file type this program reads") +
                      ReadableKinds());
  // A pipe or device would block the readers or never end.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FileName, ec))
    return refuse(TModelReadFault::NotRegular, {}, "it is not a regular file");
  if (std::filesystem::file_size(FileName, ec) == 0 && !ec) return refuse(TModelReadFault::Empty, {}, "it is empty");
  if (const TForeignKind* kind = ForeignKindOf(FileName))
    return refuse(kind->Fault, kind->Format, std::string("it is ") + kind->Kind + ", not a model file");
  const TSceneMark mark(aModels, aMaterials);
  const auto fail = [&](const std::string& aReason) {
    // The reader's own words say more; a window that words the file itself has the kind of fault.
    const bool noFaces = aReason.rfind(kNoFaces, 0) == 0;
    FLastReadFailure = {noFaces ? TModelReadFault::NoFaces : TModelReadFault::Damaged, ext.substr(1)};
    FLastError = aReason;
    mark.Restore(aModels, aMaterials);
  };
  const auto checked = [&] {
    try {
      if (FailReadsForMemory > 0) {
        --FailReadsForMemory;
        throw std::bad_alloc();
      }
      bool ok = format->Load(*this, FileName, aModels, aMaterials);
      if (ok && !mark.FacesAppended(aModels)) {
        NoteReadFailure(kNoFaces);
        ok = false;
      }
      if (!ok) {
        const std::string& note = ReadFailureNote();
        fail(note.empty() ? "it could not be read as a " + ext.substr(1) + " file" : note);
      } else {
        FLastWarning = ReadWarningNote();
      }
      return ok;
    } catch (const std::exception& e) {
      fail(ErrorReason(e));
      throw;
    } catch (...) {
      fail(CurrentErrorReason());
      throw;
    }
  };
  return RunReported(*this, "Load", FileName, checked);
}

bool TOpglModelLoader::SaveToFile(const std::string& FileName, T3dModels& aModels, const TGLMaterials& aMaterials,
                                  bool aOutputBinaryFile) {
  FLastError.clear();
  FLastSaveFailure = {};
  ClearSaveFailureNote();
  const auto refuse = [&](TModelSaveFault aFault, const std::string& aText) {
    FLastSaveFailure.Fault = aFault;
    FLastSaveFailure.Text = aText;
    FLastError = ModelSaveFailureText(FLastSaveFailure);
    return false;
  };
  if (OpglModelManager->IsEmpty(aModels)) return refuse(TModelSaveFault::NoModel, {});
  const std::string ext = UpperExt(FileName);
  const TModelFileFormat* format = ModelSaveFormatOf(ext, aOutputBinaryFile);
  if (format == nullptr)
    return ext.empty() ? refuse(TModelSaveFault::NoExtension, {}) : refuse(TModelSaveFault::NotWritten, ext.substr(1));
  const auto checked = [&] {
    bool ok = false;
    try {
      ok = format->Save(*this, FileName, aModels, aMaterials);
    } catch (...) {
      // Writers refuse their own failures; this catches what a writer's preparations raise.
      ok = RefuseFailedSave();
    }
    if (ok) return true;
    if (SaveFailure().Fault == TModelSaveFault::None) return refuse(TModelSaveFault::NotWrittenAs, ext.substr(1));
    FLastSaveFailure = SaveFailure();
    FLastError = SaveFailureNote();
    return false;
  };
  return RunReported(*this, "Save", FileName, checked);
}

void TOpglModelLoader::AssignProgressEvents() {
  auto assign = [this](auto* aService) {
    aService->FOnProgress = FOnProgress;
    aService->FOnProgressEnd = FOnProgressEnd;
  };
  assign(OpglModelLoad3DSer);
  assign(OpglModelLoadCpper);
  assign(OpglModelLoadMd2er);
  assign(OpglModelLoadSmfer);
  assign(OpglModelLoadObjAer);
}

void OpglModelLoadStartup() { OpglModelLoader = TOpglModelLoader::Create(); }

void OpglModelLoadShutdown() {
  if (OpglModelLoader != nullptr) OpglModelLoader->Free();
}
