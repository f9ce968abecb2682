#pragma once
// The SMF reader and writer: plain text with one vertex per "v" line and one face per "f" line, vertex
// numbers counted from 1, coordinates in the scene's own axes.
//
// A read gives one model named after the file, with one "WhitePlastic" material and smooth normals.
// It is built aside and appended only when the whole file was read: a failed read leaves the caller's
// lists as they were (the marks of the models already there are cleared once the file was counted).
// A write puts every model into one vertex list and one face list; normals, texture coordinates and
// materials are not written.
#include <cstdint>
#include <string>

#include "math2d/M2dTypeDefine.h"
#include "model/OpglModelManage.h"
#include "scene/OpglMaterialManage.h"
#include "utility/ServiceTemplate.h"
#include "utility/StringManage.h"

class TAbstractOpglModelLoadSmfer {
 protected:
  virtual ~TAbstractOpglModelLoadSmfer() = default;
};

class TOpglModelLoadSmfer;
extern TOpglModelLoadSmfer* OpglModelLoadSmfer;

class TOpglModelLoadSmfer : public TAbstractOpglModelLoadSmfer,
                            public TService<TOpglModelLoadSmfer, &OpglModelLoadSmfer> {
  RV_SERVICE(TOpglModelLoadSmfer, OpglModelLoadSmfer)

 public:
  static constexpr const char* UnitName = "OpglModelLoadSMF";

  // Set by the model loader's AssignProgressEvents; nothing here calls them.
  TProgressEndEvent FOnProgressEnd;
  TProgressEvent FOnProgress;

  // Appends one model and one material. A line's first word, blanks and tabs before it aside, tells
  // its kind: one starting with "v" or "V" is a vertex (so are "vn" and "vt"), one starting with "f"
  // or "F" a face, cut into triangles that lie inside it and turn as it does (a convex face as the fan
  // (0,i,i+1) around its first corner; see ModelPolygonTriangulate.h); every other line is skipped.
  // A vertex line whose first three words are not numbers, or whose first word holds a control byte
  // (before its letter too), is damaged: it keeps its place in the numbering, and every face that uses
  // it is left out whole. The read notes once how many faces were left out, with the first damaged line
  // they use, and the damaged lines no face uses (NoteDamagedPointLoss). Words after a vertex's three
  // numbers, and a face's words from the first that does not start as a number, are passed over and
  // noted once. False, with nothing appended, for a missing file, one without vertex or face lines, a
  // face of fewer than three vertex numbers or with a word that starts as a number but is no vertex
  // number (an integer from 1), a face line whose first word holds a control byte, a face number above
  // the vertices of the file, a file whose every face uses a damaged vertex, or a text that is not in
  // the encoding its byte-order mark names (UTF-8, UTF-16 and UTF-32 are read). A file that exists but
  // cannot be read raises EInOutError.
  bool LoadFromFile(const std::string& FileName, T3dModels& aModels, TGLMaterials& aMaterials);
  // Writes the vertices of every non-empty model, then their faces ("%.6f", '.' as separator, or the
  // digits the float needs where six decimals do not read back as the same float). False, with no file
  // written and the reason noted, for an empty list, a face index outside its model's vertices or a
  // vertex that is not a finite number. Written through a temporary file; a write the system refuses
  // gives false with its reason noted and keeps the old file.
  bool SaveToFile(const std::string& FileName, T3dModels& aModels);
  // Counts the vertex lines and the triangles of the face lines; true when both are above 0 (false
  // for a missing file).
  bool GetFileInfo(const std::string& fn, uint32_t& NumVertice, uint32_t& NumFace);
  // Splits Str at divStr without trimming it first. With a blank: the words blanks and tabs part
  // (textscan::SplitWords), and an empty piece first or last where Str starts or ends with a blank or
  // a tab. With another divider: StringManager's DivideString (a run of dividers counts as one, the
  // last piece loses blanks and tabs at its ends, a text without the divider is one piece, unchanged).
  // The reader cuts its own lines with textscan (ModelTextScan.h); nothing in the program calls this.
  void DoDivideString(const std::string& divStr, const std::string& Str, TStringArray& Strs) const;

 private:
  TOpglModelLoadSmfer() = default;
  ~TOpglModelLoadSmfer() override = default;
};

void OpglModelLoadSMFStartup();
void OpglModelLoadSMFShutdown();
