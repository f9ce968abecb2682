// The OBJ writer: the models as groups of one OBJ file, their materials in one MTL file beside it and
// the texture pictures those name.
// Tests: tests/modelio/OpglModelSave*Test.cpp tests/modelio/OpglModelLoadObjTest.cpp
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "modelio/ModelFileSupport.h"
#include "modelio/OpglModelLoadOBJA.h"
#include "modelio/OpglModelLoadProgress.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"
#include "scene/OpglTextureManage.h"

namespace {

const char* const kMaker = "# Maker: ReliefViewer";
// Picture names stay well inside the 255 bytes file systems allow.
constexpr std::size_t kPictureNameBytes = 200;

// A name as one line of its own: control characters (a line feed would start a line of its own)
// become '_'.
std::string OneLine(std::string aName) {
  for (char& c : aName)
    if (static_cast<unsigned char>(c) < ' ') c = '_';
  return aName;
}

void AppendInt(std::string& aOut, uint64_t aValue) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, aValue);
  aOut.append(buf, r.ptr);
}

void AppendPoint(std::string& aOut, const char* aKey, const T3dPoint& p) {
  // Scene axes back to the file's: (x, -z, y).
  aOut += aKey;
  AppendModelNumber(aOut, p.X, 4);
  aOut += ' ';
  AppendModelNumber(aOut, -p.Z, 4);
  aOut += ' ';
  AppendModelNumber(aOut, p.Y, 4);
  aOut += "\r\n";
}

// The texture pictures of one save, named after the file saved: no other save writes these names.
struct TPictures {
  TPictureNamer Names;
  std::string Folder;
  std::vector<std::pair<int32_t, std::string>> ToWrite;  // texture index, path

  explicit TPictures(const std::string& aPath)
      : Names(aPath, RasFileExts[OpglModelManager->RasFileExt()], kPictureNameBytes), Folder(ExtractFilePath(aPath)) {}
  // Files of the save: a picture that cannot be written fails it.
  void Write(TAtomicFileSet& aFiles) const {
    for (const auto& [texture, path] : ToWrite) SaveTexturePicture(texture, path, aFiles);
  }
};

// The names the materials go under in an MTL file, by material number (only those of aIds get one):
// one line each, without blanks at the ends (readers trim them) and never empty, and unique without
// regard to case, as "usemtl" finds them. A name met before gets "-2", "-3", ...; the first material
// of the list with a name keeps it, and one without a name becomes "Material-2", ...
std::vector<std::string> WrittenMaterialNames(const TGLMaterials& aMaterials, TIntegers aIds) {
  std::sort(aIds.begin(), aIds.end());
  std::vector<std::string> names(aMaterials.size());
  TNameSet taken;
  std::vector<int32_t> again;
  for (const int32_t id : aIds) {
    std::string name = OneLine(Trim(aMaterials[id].mtName.str()));
    // A material without a name takes none from one that has it.
    const bool unnamed = name.empty();
    if (unnamed) name = "Material";
    if (unnamed || !taken.Take(name)) again.push_back(id);
    names[id] = std::move(name);
  }
  // Every name a material keeps is taken before the others look for a free one.
  for (const int32_t id : again) {
    const std::string base = names[id];
    names[id] = taken.TakeFree([&](int n) { return base + "-" + std::to_string(n + 1); });
  }
  return names;
}

std::string MaterialFileHead() {
  std::string s = "# Wavefront Material MTL file\r\n#\r\n# Writer: TOpglModelLoadObjAer\r\n";
  s += kMaker;
  s += "\r\n#\r\n";
  return s;
}

// One material of an MTL file under aName; its texture picture joins the pictures to write.
void AppendMaterial(std::string& s, const TGLMaterial& m, const std::string& aName, TPictures& aPictures) {
  s += "newmtl ";
  s += aName;
  s += "\r\n";
  auto colour = [&s](const char* aKey, const TGLColor& c) {
    s += '\t';
    s += aKey;
    for (int k = 0; k < 3; ++k) {
      s += ' ';
      AppendModelNumber(s, c[k], 5);
    }
    s += "\r\n";
  };
  colour("Ka", m.mtAmbient);
  colour("Kd", m.mtDiffuse);
  colour("Ks", m.mtSpecular);
  // The emission grey goes out as "illum" (percent), the shine on the scale "Ns" is read with.
  const double illum = std::nearbyint(static_cast<double>(m.mtEmission[0]) * 100);
  s += "\tillum ";
  s += std::to_string(std::isfinite(illum) ? static_cast<long long>(std::clamp(illum, -1e9, 1e9)) : 0LL);
  s += "\r\n\tNs ";
  AppendModelNumber(s, m.mtShinePercent * 128, 4);
  s += "\r\n";
  if (OpglTextureManager != nullptr && m.mtTexture != 0) {
    const int32_t k = OpglTextureManager->IndexOf(m.mtTexture);
    if (k >= 0 && OpglTextureManager->GetTexture(k) != nullptr) {
      bool isNew = false;
      const std::string name = aPictures.Names.NameOf(k, m.mtName.str(), isNew);
      s += "\tmap_Kd ";
      s += name;
      s += "\r\n";
      if (isNew) aPictures.ToWrite.emplace_back(k, aPictures.Folder + name);
    }
  }
}

// The MTL file aMtlPath of the materials aIds, under the names aNames gives them, and the texture
// pictures it names (after the file aPicturesOf), as files of the save aFiles.
void AddMaterialFile(TAtomicFileSet& aFiles, const std::string& aMtlPath, const std::string& aPicturesOf,
                     const TGLMaterials& aMaterials, const TIntegers& aIds, const std::vector<std::string>& aNames) {
  TAtomicFileWriter& mtl = aFiles.Add(aMtlPath, 4096);
  TPictures pictures(aPicturesOf);
  std::string s = MaterialFileHead();
  for (const int32_t id : aIds) AppendMaterial(s, aMaterials[id], aNames[id], pictures);
  pictures.Write(aFiles);
  mtl.Write(s);
}

// How a model's corners are written: texture and normal numbers only when the model has those elements
// and every face's numbers lie inside them (a reference to a missing element breaks other readers).
struct TCornerForm {
  bool T, N;
};

TCornerForm CornerFormOf(const T3DModel& m) {
  TCornerForm form{!m.TextureCoords.empty(), !m.Normals.empty()};
  for (const TTriangle& f : m.Faces)
    for (int k = 0; k < 3; ++k) {
      form.T = form.T && f.TextureIDs[k] < m.TextureCoords.size();
      form.N = form.N && f.NormalIDs[k] < m.Normals.size();
    }
  return form;
}

// What the next model's corner numbers start after: the elements of the models written before it.
struct TOffsets {
  uint64_t V = 0, T = 0, N = 0;
  void Pass(const T3DModel& m) {
    V += m.Vertices.size();
    T += m.TextureCoords.size();
    N += m.Normals.size();
  }
};

void AppendTexCoord(std::string& aOut, const TTextureST& t) {
  aOut += "vt ";
  AppendModelNumber(aOut, t.tS, 4);
  aOut += ' ';
  AppendModelNumber(aOut, t.tT, 4);
  aOut += "\r\n";
}

void AppendFace(std::string& s, const TTriangle& f, const TCornerForm& aForm, const TOffsets& o) {
  s += 'f';
  for (int k = 0; k < 3; ++k) {
    s += ' ';
    AppendInt(s, f.VertexIDs[k] + o.V + 1);
    if (aForm.T || aForm.N) s += '/';
    if (aForm.T) AppendInt(s, f.TextureIDs[k] + o.T + 1);
    if (aForm.N) {
      s += '/';
      AppendInt(s, f.NormalIDs[k] + o.N + 1);
    }
  }
  s += "\r\n";
}

// Elements or faces per run of text one thread formats (a few hundred kilobytes).
constexpr std::size_t kObjGrain = 8192;

template <class TItem, class TAppend>
void WriteEach(TAtomicFileWriter& w, const std::vector<TItem>& aItems, TSaveProgress& aProgress, TAppend aAppend) {
  WriteItemsInOrder(
      w, aItems.size(), kObjGrain,
      [&](std::size_t aBegin, std::size_t aEnd, std::string& s) {
        for (std::size_t i = aBegin; i < aEnd; ++i) aAppend(s, aItems[i]);
      },
      &aProgress);
}

void WriteVertices(TAtomicFileWriter& w, const T3DModel& m, TSaveProgress& aProgress) {
  WriteEach(w, m.Vertices, aProgress, [](std::string& s, const T3dPoint& p) { AppendPoint(s, "v ", p); });
}
void WriteNormals(TAtomicFileWriter& w, const T3DModel& m, TSaveProgress& aProgress) {
  WriteEach(w, m.Normals, aProgress, [](std::string& s, const T3dPoint& p) { AppendPoint(s, "vn ", p); });
}
void WriteTexCoords(TAtomicFileWriter& w, const T3DModel& m, TSaveProgress& aProgress) {
  WriteEach(w, m.TextureCoords, aProgress, AppendTexCoord);
}

// The faces of one model numbered after the models before it, then o moved past it. With aNames (the
// written material names by material number) a "usemtl" line goes before every face whose material
// differs from aLastMaterial (the last one named).
void WriteFaces(TAtomicFileWriter& w, const T3DModel& m, TOffsets& o, const std::vector<std::string>* aNames,
                int32_t& aLastMaterial, TSaveProgress& aProgress) {
  const TCornerForm form = CornerFormOf(m);
  const int32_t before = aLastMaterial;
  WriteItemsInOrder(
      w, m.Faces.size(), kObjGrain,
      [&](std::size_t aBegin, std::size_t aEnd, std::string& s) {
        // A run that starts inside the model continues from the material of the face before it.
        int32_t last = aBegin == 0 ? before : m.Faces[aBegin - 1].MatID;
        for (std::size_t i = aBegin; i < aEnd; ++i) {
          const TTriangle& f = m.Faces[i];
          if (aNames != nullptr && f.MatID != last) {
            s += "usemtl ";
            s += (*aNames)[f.MatID];
            s += "\r\n";
            last = f.MatID;
          }
          AppendFace(s, f, form, o);
        }
      },
      &aProgress);
  if (aNames != nullptr && !m.Faces.empty()) aLastMaterial = m.Faces.back().MatID;
  o.Pass(m);
}

void AppendObject(std::string& s, const std::string& aName) {
  s += "# Object " + OneLine(aName) + "\r\ng " + OneLine(aName) + "\r\n";
}

// The vertices, normals, texture coordinates and faces of a save: its progress counts them all.
std::size_t ItemsOf(const std::vector<const T3DModel*>& aWritten) {
  std::size_t n = 0;
  for (const T3DModel* m : aWritten)
    if (!OpglModelManager->IsEmpty(*m))
      n += m->Vertices.size() + m->Normals.size() + m->TextureCoords.size() + m->Faces.size();
  return n;
}

void AppendHeader(std::string& s, std::size_t aModelTotal, const std::vector<const T3DModel*>& aWritten) {
  uint64_t v = 0, n = 0, t = 0, f = 0;
  for (const T3DModel* m : aWritten) {
    v += m->Vertices.size();
    n += m->Normals.size();
    t += m->TextureCoords.size();
    f += m->Faces.size();
  }
  s += "# Wavefront OBJ file\r\n# Total Models ";
  AppendInt(s, aModelTotal);
  s += "\r\n# Total Vertices ";
  AppendInt(s, v);
  s += "\r\n# Total Normals ";
  AppendInt(s, n);
  s += "\r\n# Total Texturecoords ";
  AppendInt(s, t);
  s += "\r\n# Total Faces ";
  AppendInt(s, f);
  s += "\r\n#\r\n# Writer: TOpglModelLoadObjAer\r\n";
  s += kMaker;
  s += "\r\n#\r\n";
}

// The material files cover the whole list, so every face of it must name a material.
bool MaterialsInside(const T3dModels& aModels, const TGLMaterials& aMaterials) {
  for (const T3DModel& m : aModels)
    for (std::size_t f = 0; f < m.Faces.size(); ++f)
      if (const int32_t id = m.Faces[f].MatID; id < 0 || static_cast<std::size_t>(id) >= aMaterials.size())
        return RefuseSave(TModelSaveFault::FaceMaterialMissing, m.Name,
                          {static_cast<int64_t>(f) + 1, id, static_cast<int64_t>(aMaterials.size())});
  return true;
}

// The absolute form of a save's path, or "" with the save refused.
std::string SavePath(const std::string& aFileName) {
  const std::string path = AbsolutePath(aFileName);
  if (path.empty()) RefuseSave(TModelSaveFault::NoFolder);
  return path;
}

// The one MTL file a save writes: the OBJ file's name with ".mtl" in the case of its extension
// (SideFileName), which no save of another name writes. "" with the save refused when that is the OBJ
// file itself.
std::string MaterialLibraryPath(const std::string& aPath) {
  const std::string mtl = SideFileName(aPath, ".obj", ".mtl");
  if (!SameText(mtl, aPath)) return mtl;
  RefuseSave(TModelSaveFault::MtlIsTheFile);
  return std::string();
}

}  // namespace

bool TOpglModelLoadObjAer::SaveToFile(const std::string& FileName, T3dModels& aModels, const TGLMaterials& aMaterials,
                                      const int32_t* pSaveModelId) {
  if (!ModelsWritable(aModels, pSaveModelId, wvVertices | wvNormals | wvTextureCoords) ||
      !MaterialsInside(aModels, aMaterials))
    return false;
  std::vector<const T3DModel*> written;
  for (std::size_t i = 0; i < aModels.size(); ++i)
    if (pSaveModelId == nullptr || static_cast<std::size_t>(*pSaveModelId) == i) written.push_back(&aModels[i]);
  const std::string path = SavePath(FileName);
  if (path.empty()) return false;
  const std::string mtlPath = MaterialLibraryPath(path);
  if (mtlPath.empty()) return false;
  TIntegers used;
  OpglModelManager->GetUsedMaterialID(aModels, aMaterials, used);
  const std::vector<std::string> names = WrittenMaterialNames(aMaterials, used);
  try {
    // The model file first, so that a folder the save cannot write is told by its name; it goes in
    // place last, with the files it names.
    TAtomicFileSet files;
    TAtomicFileWriter& w = files.Add(path);
    if (!used.empty()) AddMaterialFile(files, mtlPath, path, aMaterials, used, names);
    std::string& s = w.Text();
    AppendHeader(s, aModels.size(), written);
    if (!used.empty()) {
      s += "mtllib ";
      s += ExtractFileName(mtlPath);
      s += "\r\n";
    }
    TModelLoadProgress report(FOnProgress, this, "Writing " + ExtractFileName(path), "Save");
    TSaveProgress progress{report, ItemsOf(written)};
    TOffsets o;
    int32_t lastMaterial = -1;
    for (const T3DModel* m : written) {
      if (OpglModelManager->IsEmpty(*m)) continue;
      AppendObject(w.Text(), m->Name);
      WriteVertices(w, *m, progress);
      WriteNormals(w, *m, progress);
      WriteTexCoords(w, *m, progress);
      WriteFaces(w, *m, o, &names, lastMaterial, progress);
    }
    files.Commit();
  } catch (...) {
    return RefuseFailedSave();
  }
  return true;
}

bool TOpglModelLoadObjAer::SaveMaterialFile(const std::string& fn, const TGLMaterials& aMaterials, int32_t matID) {
  if (matID < 0 || static_cast<std::size_t>(matID) >= aMaterials.size())
    return RefuseSave(TModelSaveFault::NoSuchMaterial, {}, {matID, static_cast<int64_t>(aMaterials.size())});
  const std::string path = SavePath(fn);
  if (path.empty()) return false;
  try {
    TAtomicFileSet files;
    const TIntegers one{matID};
    AddMaterialFile(files, path, path, aMaterials, one, WrittenMaterialNames(aMaterials, one));
    files.Commit();
  } catch (...) {
    return RefuseFailedSave();
  }
  return true;
}

bool TOpglModelLoadObjAer::SaveToFile_Pack(const std::string& fn, const T3dModels& aModels,
                                           const TGLMaterials& aMaterials) {
  if (!ModelsWritable(aModels, nullptr, wvVertices | wvNormals | wvTextureCoords)) return false;
  std::vector<const T3DModel*> written;
  bool faces = false;
  for (const T3DModel& m : aModels) {
    faces = faces || !m.Faces.empty();
    written.push_back(&m);
  }
  if (faces && aMaterials.empty()) return RefuseSave(TModelSaveFault::NoFirstMaterial);
  const std::string path = SavePath(fn);
  if (path.empty()) return false;
  const std::string mtlPath = MaterialLibraryPath(path);
  if (mtlPath.empty()) return false;
  try {
    TIntegers used;
    OpglModelManager->GetUsedMaterialID(aModels, aMaterials, used);
    // Every face goes out with the first material.
    const TIntegers first{0};
    const std::vector<std::string> names =
        aMaterials.empty() ? std::vector<std::string>() : WrittenMaterialNames(aMaterials, first);
    TAtomicFileSet files;
    TAtomicFileWriter& w = files.Add(path);
    if (!used.empty()) AddMaterialFile(files, mtlPath, path, aMaterials, first, names);
    std::string& s = w.Text();
    AppendHeader(s, 1, written);
    if (!used.empty()) s += "mtllib " + ExtractFileName(mtlPath) + "\r\n";
    AppendObject(s, aModels[0].Name);
    TModelLoadProgress report(FOnProgress, this, "Writing " + ExtractFileName(path), "Save");
    TSaveProgress progress{report, ItemsOf(written)};
    std::vector<const T3DModel*> drawn;
    for (const T3DModel* m : written)
      if (!OpglModelManager->IsEmpty(*m)) drawn.push_back(m);
    for (const T3DModel* m : drawn) WriteVertices(w, *m, progress);
    for (const T3DModel* m : drawn) WriteNormals(w, *m, progress);
    for (const T3DModel* m : drawn) WriteTexCoords(w, *m, progress);
    if (!aMaterials.empty()) w.Text() += "usemtl " + names[0] + "\r\n";
    TOffsets o;
    int32_t noMaterial = -1;
    for (const T3DModel* m : drawn) WriteFaces(w, *m, o, nullptr, noMaterial, progress);
    files.Commit();
  } catch (...) {
    return RefuseFailedSave();
  }
  return true;
}
