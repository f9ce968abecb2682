#pragma once
// The Wavefront OBJ reader and writer, with the MTL material files that travel with an OBJ file.
//
// The scene is Y-up and takes OBJ files as Z-up: a file point (x, y, z) becomes (x, z, -y), and the
// writer turns points back (x, -z, y), so a model saved and opened again is the same model.
//
// The reader makes two passes over the file, each reading it in large blocks: the first counts
// elements and groups (so every array is sized once), the second fills them. It builds the file's
// models and materials aside and appends them to the caller's lists only when the whole file was read:
// a failed read leaves the caller's lists as they were (apart from their cleared states).
#include <cstdint>
#include <string>

#include "math2d/M2dTypeDefine.h"
#include "model/OpglModelManage.h"
#include "scene/OpglMaterialManage.h"
#include "utility/ServiceTemplate.h"
#include "utility/StringManage.h"

class TAbstractOpglModelLoadObjAer {
 protected:
  virtual ~TAbstractOpglModelLoadObjAer() = default;
};

class TOpglModelLoadObjAer;
extern TOpglModelLoadObjAer* OpglModelLoadObjAer;

class TOpglModelLoadObjAer : public TAbstractOpglModelLoadObjAer,
                             public TService<TOpglModelLoadObjAer, &OpglModelLoadObjAer> {
  RV_SERVICE(TOpglModelLoadObjAer, OpglModelLoadObjAer)

 public:
  static constexpr const char* UnitName = "OpglModelLoadOBJA";

  // Set by the model loader's AssignProgressEvents; nothing here calls them.
  TProgressEndEvent FOnProgressEnd;
  TProgressEvent FOnProgress;

  // ---- reading ----
  // Appends the file's models and materials: one model per group ("g" lines; in a file without them,
  // one per "o" line; faces before any of these form a group named after the "o" line before them or
  // the file), faces of any corner count cut into triangles that lie inside them and turn as they do
  // (a convex face as the fan (0,1,2),(2,3,0) or (0,i,i+1); see ModelPolygonTriangulate.h; a face
  // naming a vertex after its line is cut once every vertex is read), negative (relative) numbers resolved,
  // every material of every MTL file the file names, the built-in "GrayMaterial" first (for faces
  // without a known material; when a file's material has that name, in any case, the name and the
  // faces naming it stay the file's material's, and the built-in one becomes "GrayMaterial-2", ...).
  // Each model holds only the elements its faces use; models whose faces give no normal
  // numbers get smooth normals. Lines end at LF, CRLF or a lone CR; only blanks and tabs separate words.
  // An "f" line of fewer than three corners is an edge, as exporters write loose edges: like an "l" line
  // it gives no face, and its numbers are not read. A "v", "vn" or "vt" line that cannot be read (too
  // few numbers, a word that is no number, a value beyond float's range, a control byte glued to its
  // keyword) keeps its number, and every face that uses it is left out; words a point line holds beyond
  // its numbers are passed over, and so is a "g", "o", "usemtl" or "mtllib" line with a control byte
  // glued to its keyword. "usemtl" takes the material of exactly its name, else one of that name in
  // another case, else the built-in default. An MTL file that cannot be read (no regular file, no
  // permission, a fault of its text, more than 65536 materials with it) never fails the read: the
  // materials read before the fault stay. What a read left out or passed over (faces, damaged lines no
  // face uses, extra words, such lines, MTL files not there or that cannot be read, damaged MTL lines,
  // "map_Kd" pictures not found (each name once), names no MTL file defines) is noted once after it
  // (NoteReadWarning), each kind with its count and first line. False, with nothing appended, for a
  // missing file, a file without any face of three corners or more (points, lines and edges alone are
  // no model) or all of whose faces were left out, a face line that cannot be read (a face number that is 0, not an
  // integer or beyond the file's elements, a control byte glued to its keyword), or an OBJ file that is not in the
  // encoding its byte-order mark names (UTF-8, UTF-16 and UTF-32 are read); the reason is noted with the
  // line it was found on.
  bool LoadFromFile(const std::string& FileName, T3dModels& aModels, TGLMaterials& aMaterials);
  // The counting pass alone: replaces the lists' contents with one model per group (named, its faces
  // sized and zero) and "GrayMaterial", and gives the numbers of "v", "vn" and "vt" lines and of
  // triangles. False for a missing file or one without any group.
  bool InitialModels(const std::string& fn, T3dModels& aModels, TGLMaterials& aMaterials, uint32_t& vNum,
                     uint32_t& nNum, uint32_t& tNum, uint32_t& fNum);
  // Appends every material of the MTL file ("newmtl" starts one; lines before the first one write into
  // the first; a file without "newmtl" gives one material). "map_Kd" pictures are looked up beside the
  // MTL file, without regard to case when not found as named. False for a missing file or one that
  // cannot be opened (nothing appended), when a line could not be read (that line is skipped; the rest
  // is read), when the file cannot be read to its end, and when it would bring the list beyond 65536
  // materials (the rest of the file is not read).
  bool LoadMaterialFile(const std::string& fn, TGLMaterials& aMaterials);
  // Trims blanks and tabs at both ends and splits at divStr (a run of dividers counts as one); with a
  // blank, tabs part the words too, as the reader sees them.
  // The reader cuts its own lines with textscan (ModelTextScan.h); nothing in the program calls this.
  void DoDivideString(const std::string& divStr, const std::string& Str, TStringArray& Strs) const;

  // ---- writing ----
  // Writes every non-empty model (or only the model at *pSaveModelId) as one group, and one MTL file
  // (the file's name with ".mtl" in the case of its extension: part.obj has part.mtl, part.OBJ part.MTL,
  // so no save of another name writes it) holding every material the faces of the whole list use, under
  // names unique without regard to case, without blanks at their ends and never empty (a name met
  // before gets "-2", "-3", ...; an empty one is "Material-2", ...), with their texture pictures beside
  // it, named after the file and the material (<name>_<material>.bmp, see TPictureNamer) and written by
  // every save, over a stale file of that name. Every file is written whole to a temporary file and all
  // are renamed together, the OBJ file last (TAtomicFileSet): a failed save keeps the old OBJ file, MTL
  // file and pictures as they were. Numbers keep 4 (colours 5) decimals where those read back as the
  // same float, else get the digits the float needs. False, with nothing written, for an empty list, a
  // model number outside the list, a face whose material or vertex lies outside its list, a file name
  // ending in ".mtl"; False when a file or picture cannot be written (a missing folder is told by the
  // OBJ file's name, a read-only file is kept). Every refusal notes its reason (SaveFailureNote).
  bool SaveToFile(const std::string& FileName, T3dModels& aModels, const TGLMaterials& aMaterials,
                  const int32_t* pSaveModelId = nullptr);
  // Writes the material at matID as an MTL file, with its texture picture beside it, named after the
  // MTL file and the material, all or nothing as SaveToFile. False, with the reason noted, for a matID
  // outside the list or a file or picture that cannot be written.
  bool SaveMaterialFile(const std::string& fn, const TGLMaterials& aMaterials, int32_t matID);
  // Writes every non-empty model as one group using the first material of the list (written to the
  // file's name with ".mtl"). False as SaveToFile, and for an empty material list when faces exist.
  bool SaveToFile_Pack(const std::string& fn, const T3dModels& aModels, const TGLMaterials& aMaterials);
  // Counts the "v", "vn", "vt" and "f" lines (one face per "f" line of three corners or more; edges
  // are no faces). True when the file has vertices and faces.
  bool GetFileInfo(const std::string& fn, uint32_t& NumVertice, uint32_t& NumNormal, uint32_t& NumTexture,
                   uint32_t& NumFace);

 private:
  TOpglModelLoadObjAer() = default;
  ~TOpglModelLoadObjAer() override = default;
};

void OpglModelLoadOBJAStartup();
void OpglModelLoadOBJAShutdown();
