#pragma once
// The model loader: the model file front door, which reads and writes a model file by its extension
// through the reader or writer of that format. It also hosts the STL reader and writer
// (OpglModelLoadSTL.cpp), the CSV point-list reader (OpglModelLoadCSV.cpp) and the number parser the
// text readers share.
//
// STL files are Z-up; the scene is Y-up. Readers turn points and facet normals into the scene's axes
// (x, z, -y) and writers back (x, -z, y), so a model saved and opened again is the same model.
// Readers build the model aside and append it (with one gray material, which its faces use) only
// when the whole file was read; a failed read leaves the caller's lists as they were, apart from the
// marks of the models already there, which every read of an existing file clears.
#include <cstdint>
#include <span>
#include <string>

#include "math2d/M2dTypeDefine.h"
#include "model/OpglModelManage.h"
#include "modelio/ModelSaveFailure.h"
#include "platform/Errors.h"
#include "scene/OpglMaterialManage.h"
#include "utility/ServiceTemplate.h"
#include "utility/StringManage.h"

class TAbstractOpglModelLoader {
 protected:
  virtual ~TAbstractOpglModelLoader() = default;
};

class TOpglModelLoader;
extern TOpglModelLoader* OpglModelLoader;

class TOpglModelLoader : public TAbstractOpglModelLoader, public TService<TOpglModelLoader, &OpglModelLoader> {
  RV_SERVICE(TOpglModelLoader, OpglModelLoader)

 public:
  static constexpr const char* UnitName = "OpglModelLoad";

  // Set by the shell and handed on to the format services. The door itself reports the start and the
  // end of every load and save through them, so that the shell's progress bar moves.
  TProgressEndEvent FOnProgressEnd;
  TProgressEvent FOnProgress;

  // ---- the front door ----
  // Reads FileName with the reader of its extension (.3DS .CPP .SMF .OBJ .MD2 .STL .CSV, any case) and
  // appends what it reads. False for a missing or empty file, another extension, a picture or archive
  // under a model's extension, a failed read, or a read that brings no faces; a failed load leaves the
  // lists, their names and marks and the texture list as they were, and LastError says why. A reader's
  // exception passes through (LastError holds its message), also with everything put back.
  bool LoadFromFile(const std::string& FileName, T3dModels& aModels, TGLMaterials& aMaterials);
  // Tests: this many next reads raise std::bad_alloc as their reader starts, as a read too big for the
  // memory left does.
  int32_t FailReadsForMemory = 0;
  // Why the last LoadFromFile failed, in words that follow "File [name] not Opened: " ("it is empty",
  // "no faces were found in it"), or why the last SaveToFile failed, in words that follow "File [name]
  // not Saved: " (a limit of the format, or the system's reason); cleared when a load or save starts.
  const std::string& LastError() const;
  // The kind of fault behind the last failed LoadFromFile's LastError, for a window that words it in its
  // own language; the reader's detail is only in LastError's English.
  const TModelReadFailure& LastReadFailure() const { return FLastReadFailure; }
  // The file operation and error code behind the last failed save's LastError, when the system refused
  // the file; Op None for a save the writer refused itself.
  const TFileFailure& LastFileFailure() const { return FLastSaveFailure.File; }
  // Why the last SaveToFile failed, as a code a window words in its language (LastError is its English).
  const TModelSaveFailure& LastSaveFailure() const { return FLastSaveFailure; }
  // What the last LoadFromFile, which succeeded, could not take from the files beside the model, in
  // words that follow "File [name] opened, but " (a damaged 3DS material side file and the values it
  // kept); "" when nothing was left out or the load failed. Cleared when a load starts.
  const std::string& LastWarning() const;
  // Writes the whole list with the writer of the extension (.3DS .SMF .OBJ .MD2 .STL); aOutputBinaryFile
  // chooses the STL form. False, with no file made, for an empty list or another extension (.CPP and
  // .CSV included), when the writer refuses a model its format cannot hold or no format can (a face
  // naming a vertex its model does not have, a coordinate that is not a finite number), and when the
  // system refuses the write (a missing folder, a full disk); the old file then stays as it was and
  // LastError says why, with the system's reason. Nothing is raised.
  bool SaveToFile(const std::string& FileName, T3dModels& aModels, const TGLMaterials& aMaterials,
                  bool aOutputBinaryFile);
  // Hands FOnProgress and FOnProgressEnd on to the format services.
  void AssignProgressEvents();

  // A number of a text file ('.' as decimal separator). A text holding the letter "e" (either case)
  // that is not a number gives 1.0; any other text that is not a number raises EConvertError.
  float TextToSingle(const std::string& s) const;

  // ---- STL ----
  // The ASCII or the binary reader, chosen by IsAscii_STL.
  bool LoadFromFile_STL(const std::string& fn, T3dModels& aModels, TGLMaterials& aMaterials);
  // Told by content: true for a file whose first 64 KB are text with a "facet normal" or "vertex" line.
  // Otherwise false when the file's size holds the records its count at bytes 80 to 83 gives (bytes after
  // the last record allowed), whatever its header starts with; else true for a text (by its decoding or
  // its byte-order mark) and for facet lines after a NUL or a bad byte, so that a text's faults are told.
  bool IsAscii_STL(const std::string& fn);
  // False for a missing file, an empty text, one without a whole facet, or one that is not in the encoding its
  // byte-order mark names (UTF-8, UTF-16 and UTF-32 are read) or holds a NUL or a mark inside. A damaged facet (a line
  // that cannot be read or a word out of place in it, too few or too many corners, no "endfacet" before the next facet)
  // is skipped whole (a "vertex" or "facet normal" line with words past its three numbers is damaged), and the read's
  // warning says how many were and names the first one's line, once, after the read; nothing is shown while it reads. A
  // file that ends after a whole facet without "endsolid", or inside a facet (that facet left out, the line of the cut
  // said), opens with a warning.
  bool LoadFromFile_STL_Ascii(const std::string& fn, T3dModels& aModels, TGLMaterials& aMaterials);
  // False, with nothing changed, for a missing file, one shorter than its 84-byte header, a count of 0,
  // a count that the file's size cannot hold (bytes after the last record are allowed), or a facet
  // with a corner that is not a finite number (the first such facet is named). A normal that is not
  // finite gives way to the facet's own, as exporters write one for a facet without area.
  bool LoadFromFile_STL_Binary(const std::string& fn, T3dModels& aModels, TGLMaterials& aMaterials);
  // One solid of every non-empty model (or only the model at *pSaveOnlyModelId). False, with nothing
  // written and the reason noted, for an empty list, a model number beyond it, a face naming a vertex
  // its model does not have or one that is not a finite number, or (binary) more facets than 32 bits
  // count. Written through a temporary file; a write the system refuses gives false with its reason
  // noted and keeps the old file.
  bool SaveToFile_STL_Ascii(const std::string& fn, T3dModels& aModels, const TGLMaterials& aMaterials,
                            const int32_t* pSaveOnlyModelId);
  bool SaveToFile_STL_Binary(const std::string& fn, T3dModels& aModels, const TGLMaterials& aMaterials,
                             const int32_t* pSaveOnlyModelId);
  // ---- CSV point lists ----
  // Keys "mtl", "scl", "dtm", "ptRad", "v" (any case), in a text decoded by its byte-order mark as the
  // other text readers' are; every point becomes a cube of 8 corners and 12
  // faces. Appends "Polished_Gold" and a white material, then one model whose first cubes use the first
  // of the two; "mtl" cycles through the whole material list. False, with nothing appended, for a
  // missing or unreadable file or one without a point. A line with a bad number is shown (centred
  // message) and skipped.
  bool LoadFromFile_CSV(const std::string& fn, T3dModels& aModels, TGLMaterials& aMaterials);

  // Trims blanks and tabs at both ends and splits at divStr (a run of dividers counts as one); when
  // divStr is a blank, a tab counts as one too.
  // The readers cut their own lines with textscan (ModelTextScan.h); nothing in the program calls this.
  void DivideLine(const std::string& divStr, const std::string& s, TStringArray& Strs) const;

 private:
  TOpglModelLoader() = default;
  ~TOpglModelLoader() override = default;

  std::string FLastError;
  TModelSaveFailure FLastSaveFailure;
  TModelReadFailure FLastReadFailure;
  std::string FLastWarning;
};

// One row of the door's format table: an extension, its reader and writer, and what the window's file
// dialogs show for it. A format written in two forms (STL: binary and ASCII) has a row for each; the
// dialogs list the rows in table order, each extension once when opening.
struct TModelFileFormat {
  const char* Extension;    // upper case, with the dot
  const char* SaveCaption;  // the save dialog's entry ("Binary STL (*.STL)"); nullptr when not written
  const char* SavePattern;  // the save dialog's pattern for that entry
  bool BinaryForm;          // the binary one of a format's two written forms
  bool RenamesRepeats;      // the reader makes the names in the lists it appends to unique
  bool (*Load)(TOpglModelLoader& aDoor, const std::string& aFileName, T3dModels& aModels,
               TGLMaterials& aMaterials);  // nullptr: not read
  bool (*Save)(TOpglModelLoader& aDoor, const std::string& aFileName, T3dModels& aModels,
               const TGLMaterials& aMaterials);  // nullptr: not written
};
// The table LoadFromFile and SaveToFile dispatch through.
std::span<const TModelFileFormat> ModelFileFormats();
// The row that reads aExt (with the dot, any case); nullptr when no reader does.
const TModelFileFormat* ModelReadFormatOf(const std::string& aExt);
// The row that writes aExt (any case) in the form aBinary asks for, or in the one form the format has;
// nullptr when no writer does.
const TModelFileFormat* ModelSaveFormatOf(const std::string& aExt, bool aBinary);

void OpglModelLoadStartup();
void OpglModelLoadShutdown();
