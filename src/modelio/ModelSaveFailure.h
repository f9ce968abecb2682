#pragma once
// Why a model save failed, as a code with its values rather than as text, so that a window words it
// in its own language; the model writers' English (SaveFailureNote, TOpglModelLoader::LastError) is
// the same rule worded with the English words of this list. Below, the kind of fault a read failed on.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Errors.h"

// X(word, English text): the faults' sentences and the parts a 3DS refusal is put together from. No
// text starts or ends with a blank, which a language file would not keep.
#define RV_MODEL_SAVE_WORDS(X)                                                                                         \
  X(SaveNoModel, "there is no model to save")                                                                          \
  X(SaveNoSuchModel, "there is no model %d among the %d models")                                                       \
  X(SaveFaceVertexMissing,                                                                                             \
    "model \"%s\" has a face whose vertex it does not have (face %d names vertex %d, and the model has %d)")           \
  X(SaveVertexNotFinite, "model \"%s\" has a vertex that is not a finite number (vertex %d)")                          \
  X(SaveNormalNotFinite, "model \"%s\" has a normal that is not a finite number (normal %d)")                          \
  X(SaveTextureCoordNotFinite,                                                                                         \
    "model \"%s\" has a texture coordinate that is not a finite number (texture coordinate %d)")                       \
  X(SaveFaceMaterialMissing,                                                                                           \
    "model \"%s\" has a face whose material the list does not have (face %d names material %d, and there are %d)")     \
  X(SaveNoSuchMaterial, "there is no material %d among the %d materials")                                              \
  X(SaveNoFirstMaterial, "the faces are written with the first material, and there is none")                           \
  X(SaveNoFolder, "its folder cannot be found")                                                                        \
  X(SaveMtlIsTheFile, "its material file would be the file itself: give it the extension .obj")                        \
  X(SaveSideFileIsTheFile, "its material side file would be the file itself: give it the extension .3ds")              \
  X(Save3dsObjectTooLarge,                                                                                             \
    "model \"%s\" has %s, and a 3DS object holds at most %s: split the model first, or save it as STL, OBJ or SMF")    \
  X(Save3dsObjectTooLargeSplit,                                                                                        \
    "model \"%s\" has %s (its %d vertices are written once for each texture coordinate their corners take), and a "    \
    "3DS object holds at most %s: split the model first, or save it as STL, OBJ or SMF")                               \
  X(Save3dsFaces, "%d faces")                                                                                          \
  X(Save3dsVertices, "%d vertices")                                                                                    \
  X(Save3dsTextureCoords, "%d texture coordinates")                                                                    \
  X(Save3dsListComma, "%s, %s")                                                                                        \
  X(Save3dsListAnd, "%s and %s")                                                                                       \
  X(Save3dsMostOfEach, "65535 of each")                                                                                \
  X(Save3dsMostFaces, "65535 faces")                                                                                   \
  X(Save3dsMostVertices, "65535 vertices")                                                                             \
  X(Save3dsMostTextureCoords, "65535 texture coordinates")                                                             \
  X(Save3dsTooLarge, "a 3DS file holds at most 4 GB, and these models take %d bytes")                                  \
  X(SaveMd2FaceCoordMissing, "model \"%s\" has a face whose texture coordinate it does not have")                      \
  X(SaveMd2TooMany,                                                                                                    \
    "an MD2 file holds at most 65536 vertices and 65536 texture coordinates, and the models have %d vertices and "     \
    "%d texture coordinates; save a model this big as STL, OBJ or SMF")                                                \
  X(SaveMd2TooLarge, "an MD2 file holds at most 2 GB, and these models would take %d bytes")                           \
  X(SaveMd2CoordOutside, "a texture coordinate lies too far outside the picture for an MD2 file's 16-bit skin pixels") \
  X(SaveStlTooMany,                                                                                                    \
    "a binary STL file holds at most 4294967295 facets, and the models have %d; save them as ASCII STL")               \
  X(SaveNoExtension, "it has no extension naming a model file type")                                                   \
  X(SaveNotWritten, "this program writes no %s files")                                                                 \
  X(SaveNotWrittenAs, "it could not be written as a %s file")                                                          \
  X(SaveNoMemory, "there is not enough memory for it")

enum class TModelSaveWord : uint8_t {
#define RV_MODEL_SAVE_WORD_ID(aKey, aEnglish) aKey,
  RV_MODEL_SAVE_WORDS(RV_MODEL_SAVE_WORD_ID)
#undef RV_MODEL_SAVE_WORD_ID
};

// What refused a save. The values each fault fills are named beside it.
enum class TModelSaveFault : uint8_t {
  None,
  NoModel,
  NoSuchModel,            // N[0] the model asked for, N[1] the count
  FaceVertexMissing,      // Model; N[0] face, N[1] vertex (both from 1), N[2] vertices
  VertexNotFinite,        // Model; N[0] vertex (from 1)
  NormalNotFinite,        // Model; N[0] normal (from 1)
  TextureCoordNotFinite,  // Model; N[0] texture coordinate (from 1)
  FaceMaterialMissing,    // Model; N[0] face (from 1), N[1] the material it names, N[2] materials
  NoSuchMaterial,         // N[0] the material asked for, N[1] the count
  NoFirstMaterial,
  NoFolder,
  MtlIsTheFile,
  SideFileIsTheFile,
  ObjectTooLarge3ds,    // Model; N[0] faces, N[1] vertices written, N[2] texture coordinates, N[3] vertices
  FileTooLarge3ds,      // N[0] bytes
  Md2FaceCoordMissing,  // Model
  Md2TooMany,           // N[0] vertices, N[1] texture coordinates
  Md2TooLarge,          // N[0] bytes
  Md2CoordOutside,
  StlTooMany,  // N[0] facets
  NoExtension,
  NotWritten,    // Text: the extension without its dot
  NotWrittenAs,  // Text: the extension without its dot
  NoMemory,
  Failed,  // Text: what was raised, in ErrorReason's words; File: what the system refused
};

struct TModelSaveFailure {
  TModelSaveFault Fault = TModelSaveFault::None;
  std::string Model;
  int64_t N[4] = {};
  std::string Text;
  TFileFailure File;
};

// The text of a word: English, or the window's.
using TModelSaveWords = std::function<std::string(TModelSaveWord)>;
// The English text of aWord.
std::string EnglishModelSaveWord(TModelSaveWord aWord);
// Why aFailure's save failed in the words aWords gives, following "File [name] not Saved: "; "" for
// None. A Failed save says its Text: the system's refusals are worded from File by the caller.
std::string ModelSaveFailureText(const TModelSaveFailure& aFailure, const TModelSaveWords& aWords);
// The same in English.
std::string ModelSaveFailureText(const TModelSaveFailure& aFailure);
// Why a model file did not open, as far as a window words it itself: the kind of fault, and the format
// it concerns (the extension without its dot, or the foreign file's kind: "PNG"). A reader's detail
// (the line, the count) stays in its English (TOpglModelLoader::LastError).
enum class TModelReadFault : uint8_t {
  None,
  Missing,
  NoFormat,    // no reader for the extension (Format)
  NotRegular,  // a pipe, a device, a folder
  Empty,
  Picture,  // a picture, an archive or a document under a model's extension (Format)
  Archive,
  Document,
  NoFaces,  // the file was read, or read up to where it says, and brought no faces (Format)
  Damaged,  // the reader refused it: cut short, damaged, not in its format (Format)
};

struct TModelReadFailure {
  TModelReadFault Fault = TModelReadFault::None;
  std::string Format;
};

// The reason a read that brought no faces starts with.
constexpr const char* kNoFaces = "no faces were found in it";

// The 3DS object limit of a writer: 65535 faces, vertices and texture coordinates.
constexpr int64_t kMost3dsObjectCount = 65535;
