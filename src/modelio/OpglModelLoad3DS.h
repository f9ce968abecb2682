#pragma once
// The 3DS reader and the material side file that travels with a 3DS file.
//
// 3DS files are Z-up; the scene is Y-up: a file point (x, y, z) becomes (x, z, -y). The reader builds
// the file's models and materials aside, checks every chunk length, count and index against the chunk
// that holds it, makes the normals itself, and appends to the caller's lists only when the whole file
// was read: a failed read leaves the caller's lists as they were (apart from their cleared states).
// The side file (the 3DS file's name with ".3dsex" in the case of its extension: x.3DS has x.3DSEX,
// x.3ds x.3dsex) keeps what 3DS cannot: colour alphas and emission.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "math2d/M2dTypeDefine.h"
#include "model/OpglModelManage.h"
#include "scene/OpglMaterialManage.h"
#include "utility/ServiceTemplate.h"

enum T3DSFileType : uint8_t { ftLocalVertices, ftWorldVertices };
enum TFileNamingMethod : uint8_t { nmSameTo3dsFile, nmFromTextureImageName };

class TAbstractOpglModelLoad3DSer {
 protected:
  virtual ~TAbstractOpglModelLoad3DSer() = default;
};

class TOpglModelLoad3DSer;
extern TOpglModelLoad3DSer* OpglModelLoad3DSer;

class TOpglModelLoad3DSer : public TAbstractOpglModelLoad3DSer,
                            public TService<TOpglModelLoad3DSer, &OpglModelLoad3DSer> {
  RV_SERVICE(TOpglModelLoad3DSer, OpglModelLoad3DSer)

 public:
  static constexpr const char* UnitName = "OpglModelLoad3DS";

  // Appends the file's models and materials; False for a missing, foreign, damaged or truncated file
  // or one without faces (nothing appended, no picture loaded; the reason is noted). A version above 3
  // shows a message and is read anyway. A material without a transparency chunk is opaque. Texture
  // pictures are looked up beside the file, without regard to case when not found as named, and loaded
  // once the whole file was read. The side file is the one SideFileOf names, or where there is none the
  // one older saves wrote beside every 3DS file (x.3DSEX), unless another 3DS file (x.3DS) beside it
  // now owns that name. A damaged side file is not applied at all: the read succeeds with the 3DS
  // file's own material values and notes (NoteReadWarning) which values were left out. A side file
  // without a "Materials" section is ignored.
  bool LoadFromFile(const std::string& FileName, T3dModels& aModels, TGLMaterials& aMaterials);

  // Writes every model as an object with the materials it uses (names cut to 8 characters and kept
  // unique within the file), texture pictures beside the file and the side file. Pictures are named
  // after the file and the material's name in the file within 8.3 (see TPictureNamer: a longer name is
  // cut and hashed) and written by every save, over a stale file of that name, so the model read back
  // and saved again under the same name replaces its pictures. False, with the reason noted, for an
  // empty list, a face naming a vertex its model does not have, a model over 65535 faces, vertices or
  // texture coordinates as written (a vertex once per distinct texture coordinate of its corners, each
  // with its own; normals are not stored and do not count; the reason names the counts over), a file
  // whose side file would be itself, or a file, picture or side file that cannot be written (a missing
  // folder is told by the 3DS file's name, a read-only file is kept). Every file is written whole to a
  // temporary file and all are renamed together, the 3DS file last (TAtomicFileSet): a failed save
  // keeps the old 3DS file, side file and pictures as they were.
  bool SaveToFile(const std::string& FileName, T3dModels& aModels, const TGLMaterials& aMaterials);
  // The side file of a 3DS file: its name with ".3dsex" in the case of its extension (SideFileName),
  // so that 3DS files whose names differ only in case have side files of their own.
  static std::string SideFileOf(const std::string& aFileName);
  // The side file: MaterialNum and each material's 336-byte record in hexadecimal, keyed by the name
  // the 3DS file gives the material. Written whole, over what an older save left; an empty list of
  // models or materials removes the file. Raises EInOutError when it cannot be written.
  void WriteMaterialSideFile(const std::string& FileName, const T3dModels& aModels,
                             const TGLMaterials& aMaterials) const;
  // The names materials get in a 3DS file: at most 8 characters, unique without regard to case.
  static std::vector<std::string> WrittenMaterialNames(const TGLMaterials& aMaterials);

  // Applies the side file's colour alphas and emission to the materials aFirstMaterial.. of aMaterials
  // (the range a read appended), keyed by material name. Nothing when the file does not exist or lists
  // no material; a damaged record (shorter than one material record, or not hexadecimal) raises
  // EConvertError with none of the file's values applied.
  void ReadMaterialSideFile(const std::string& FileName, T3dModels& aModels, TGLMaterials& aMaterials,
                            std::size_t aFirstMaterial = 0) const;

  // Set by the model loader's AssignProgressEvents; the reader and writer report through the door.
  TProgressEndEvent FOnProgressEnd;
  TProgressEvent FOnProgress;

  uint32_t FActMaterialID = 0;
  uint32_t FActModelID = 0;
  std::string FActFileName;
  std::string FActFilePath;
  T3DSFileType F3dsFileType = ftWorldVertices;
  // Kept for the settings; pictures are named after the 3DS file either way (see SaveToFile).
  TFileNamingMethod FRasFileNaming = nmFromTextureImageName;
  bool FEnableMatrix = false;

 private:
  // The side file's text, "" when it keeps nothing (no models or no materials).
  static std::string SideFileText(const T3dModels& aModels, const TGLMaterials& aMaterials);
  TOpglModelLoad3DSer() = default;
  ~TOpglModelLoad3DSer() override = default;
};

// A material record in its stored text form, the side file's and the material library's: the 336 bytes
// in hexadecimal, upper-case digits.
std::string MaterialToHexRecord(const TGLMaterial& aMaterial);
// Back from that text: false (aMaterial untouched) when it is shorter than one record or a character of
// the record is no hexadecimal digit; text after the record is ignored.
bool HexRecordToMaterial(std::string_view aHex, TGLMaterial& aMaterial);

void OpglModelLoad3DSStartup();
void OpglModelLoad3DSShutdown();
