#pragma once
// The reader of models written as C source: static arrays of materials, texture file names, face
// indices, vertices, normals, texture coordinates and material references, one brace-enclosed
// element per group of values.
//
// The reader does not parse C: it knows an array by words on its declaration line and reads values
// by cutting each data line into runs of number characters and other characters, walking braces and
// commas. Lines and blanks are those of every text reader (modelio/ModelTextScan.h): any line end, a
// tab as a blank. A read gives one model named after the file and the file's materials (a visible
// "WhitePlastic" when the file has none). It is built aside and appended only when the whole file
// was read: a failed read leaves the caller's lists as they were, apart from the marks of the models
// already there, which every read of an existing file clears.
#include <cstdint>
#include <string>

#include "math2d/M2dTypeDefine.h"
#include "model/OpglModelManage.h"
#include "scene/OpglMaterialManage.h"
#include "utility/ServiceTemplate.h"

class TAbstractOpglModelLoadCpper {
 protected:
  virtual ~TAbstractOpglModelLoadCpper() = default;
};

class TOpglModelLoadCpper;
extern TOpglModelLoadCpper* OpglModelLoadCpper;

class TOpglModelLoadCpper : public TAbstractOpglModelLoadCpper,
                            public TService<TOpglModelLoadCpper, &OpglModelLoadCpper> {
  RV_SERVICE(TOpglModelLoadCpper, OpglModelLoadCpper)

 public:
  static constexpr const char* UnitName = "OpglModelLoadCPP";

  // Set by the model loader's AssignProgressEvents; nothing here calls them.
  TProgressEndEvent FOnProgressEnd;
  TProgressEvent FOnProgress;

  // Appends one model and its materials; faces keep the file's normals and texture coordinates, moved
  // to their vertices' positions (a file without normals gets smooth ones). A value is the text
  // between two of "{", "," and "}", and one that is no number keeps its place. A vertex holding such
  // a value or fewer than three values, or lying beyond the declared count, is not read: the faces
  // that use it are left out. Number characters with an "e" that are no number read as 1.0, the
  // exporters' rule, and values an element does not take are passed over. All of it is said once,
  // after the read, in the read's note (NoteReadLoss). False, with nothing appended, for a missing
  // file, no declared or no held vertices or faces, every face left out, a value missing after "{"
  // or ",", a face value that is no integer, a normal, texture or colour value that is no number, a
  // face, normal or texture coordinate short of values, more elements than declared (vertices
  // excepted) or over 65536 material records, a material's opacity or shine missing, a face value at
  // or beyond the elements held of its kind, a material reference beyond the materials or the faces,
  // a texture-name line without its quotes and number, or a text that is not in the encoding its
  // byte-order mark names (UTF-8, UTF-16 and UTF-32 are read). A file that exists but cannot be read
  // raises EInOutError.
  bool LoadFromFile(const std::string& FileName, T3dModels& aModels, TGLMaterials& aMaterials);
  // The declared lengths of the arrays (the number in the first square brackets of each "static"
  // line); true when vertices and faces are both declared with a length above 0.
  bool GetFileInfo(const std::string& fn, uint32_t& NumMaterial, uint32_t& NumVertice, uint32_t& NumNormal,
                   uint32_t& NumTextureCoord, uint32_t& NumFace);

 private:
  TOpglModelLoadCpper() = default;
  ~TOpglModelLoadCpper() override = default;
};

void OpglModelLoadCPPStartup();
void OpglModelLoadCPPShutdown();
