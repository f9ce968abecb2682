#pragma once
// What the model readers and writers share: model names and the plain material, finding the files a
// model file names (texture pictures, material libraries, skins) beside it, the names of the pictures
// a save writes beside it, the encodings of text model files, walking the lines of a text held in
// memory, numbers as the text writers write them, the checks every writer makes, the reason a read or
// a save failed, and the writers' runs of text formatted over several threads.
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/OpglModelManage.h"
#include "modelio/ModelSaveFailure.h"
#include "modelio/OpglModelLoadProgress.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"
#include "scene/OpglMaterialManage.h"

class TAtomicFileSet;
class TAtomicFileWriter;

// The name a model read from a file gets: the file's name without folder and extension.
std::string ModelNameOf(const std::string& aFileName);

// The plain material of a file that names none: opaque gray, no textures.
TGLMaterial OpaqueGrayMaterial();

// At most n bytes of s, not cutting a UTF-8 sequence in two.
std::string CutName(const std::string& s, std::size_t n);
// The absolute, normalised form of a path, or "" when there is none.
std::string AbsolutePath(const std::string& aFileName);

// The pieces of s parted at divStr, blanks and tabs at both ends left out and a run of dividers
// parting once; none for a text of blanks. With divStr " " they are the words every text reader sees
// (textscan::SplitWords), tabs parting them too. DivideLine and the OBJ reader's DoDivideString.
void DivideTrimmed(const std::string& divStr, const std::string& s, std::vector<std::string>& aPieces);

// Files named by a model file, looked up beside it. Names written on other systems may use back
// slashes, absolute folders of the writer's machine or another letter case, so a name not found as it
// stands is looked up without regard to ASCII case, and then by its bare file name in the model's folder.
class TModelFileFinder {
 public:
  // aFolder: the model file's folder, with its trailing '/'.
  explicit TModelFileFinder(std::string aFolder) : FFolder(std::move(aFolder)) {}
  // The file's path, or "" when there is none.
  std::string Find(std::string aName);
  // Only the bare file name, in the model's folder (skins name folders of another machine).
  std::string FindBare(std::string aName);

 private:
  std::string InFolder(const std::string& aPath);
  std::string FFolder;
  // Folder listings by lower-cased file name, made once per folder.
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> FListings;
};

// The names of the texture pictures one save writes beside its model file: "<model part>_<material>"
// and the extension, made safe for other systems and tools (blanks, control and reserved characters
// become '_'). The model part is the model file's name without its extension where that name is safe
// as it stands and the extension is in lower case (part.obj: "part_Wood.bmp"); else the safe form, '~'
// and four characters of a hash of the file's whole name (part.OBJ: "part~ff4m_Wood.bmp", "a b.obj":
// "a_b~p0h2_Wood.bmp"). So no two model files of one folder share a picture, nor have pictures whose
// names differ in case only (the texture list compares names without regard to case). The material part
// holds no '_' (it becomes '-'), so the last '_' parts it from the model part: a save may always write
// its pictures. A material named after its texture's picture file drops that file's extension
// ("cordo-kitcar.png": "part_cordo-kitcar.bmp", not "part_cordo-kitcar.png.bmp"). A texture used by several materials
// gets one picture, named after the first; names are unique within the save without regard to case (another name gets
// "-2", "-3", ...). A name longer than aMaxBase bytes before its extension is cut and ends in '~' and four characters
// of a hash of the names it was made of (two such names meet about once in 1.7 million).
class TPictureNamer {
 public:
  // aModelFile: the model file's path; aMaxBase: 0 for no limit.
  TPictureNamer(const std::string& aModelFile, std::string aExt, std::size_t aMaxBase);
  // The picture of texture aTexture (its index in the texture list), first used by material aMaterial.
  // aIsNew is set when this call made the name (the picture is still to be written).
  std::string NameOf(int32_t aTexture, const std::string& aMaterial, bool& aIsNew);

 private:
  std::string FStem, FExt;
  std::size_t FMaxBase;
  std::unordered_map<int32_t, std::string> FByTexture;
  TNameSet FTaken;
};

// Writes texture aTexture's picture as aPath (its extension picks the format), a file of the save
// aFiles: written to a temporary file beside it and put in place with the others. Raises EInOutError
// naming aPath when the texture service cannot write it.
void SaveTexturePicture(int32_t aTexture, const std::string& aPath, TAtomicFileSet& aFiles);

// Why the model read under way failed, in words that follow "File [name] not Opened: " ("no faces were
// found in it"). A reader notes the cause where it gives up; the first note stands, as later failures
// follow from it. The model loader's front door clears the note before each read.
void NoteReadFailure(const std::string& aReason);
const std::string& ReadFailureNote();
void ClearReadFailureNote();

// Why the save under way failed (ModelSaveFailure.h), a code a window words in its language. The first
// note stands; the front door clears it before each save.
void NoteSaveFailure(const TModelSaveFailure& aFailure);
// The one way a writer refuses a save: notes aFault with the model's name and values, and gives false.
bool RefuseSave(TModelSaveFault aFault, const std::string& aModel = {}, std::initializer_list<int64_t> aValues = {});
// The same for a failure while writing, called from a writer's catch block: a file the system would not
// let it write (a missing folder, a read-only file, a full disk; the system's reason is in the note),
// memory that ran out, in the words of CurrentErrorReason. Writers catch every exception this way, so
// that none reaches the caller.
bool RefuseFailedSave();
// The values of its models a writer writes as numbers; each must be a finite number, as no file holds
// another so that it reads back as itself.
enum TWrittenValues : uint8_t {
  wvVertices = 1,       // every vertex
  wvFaceVertices = 2,   // the vertices its faces name (a writer that writes corners, not lists)
  wvNormals = 4,        // every normal
  wvTextureCoords = 8,  // every texture coordinate
};
// What every writer checks before it writes anything: that there are models, that every face of the
// models it writes (all of them, or the one at *aOnly) names vertices of its own model, and that the
// values aValues says it writes are finite. False, the save refused with the reason noted, when not.
bool ModelsWritable(const T3dModels& aModels, const int32_t* aOnly, unsigned aValues);
// The note, and its English words that follow "File [name] not Saved: " ("an MD2 file holds at most
// 65536 vertices ...").
const TModelSaveFailure& SaveFailure();
const std::string& SaveFailureNote();
// The operation and error code of the file failure the note tells, when RefuseFailedSave noted one.
const TFileFailure& SaveFileFailureNote();
void ClearSaveFailureNote();

// What a read that succeeded could not take from the files it read, in words that follow "File [name]
// opened, but " ("its material side file a.3DSEX is damaged ..."). Notes add up, one sentence part
// each; the model loader's front door clears them before each read and hands them on.
void NoteReadWarning(const std::string& aWarning);
const std::string& ReadWarningNote();
void ClearReadWarningNote();

// Notes, as a read warning, that aCount things of one kind were left out or read past, with the line of
// the first: aOne reads after "1" ("damaged facet was skipped"), aMany after a larger count ("damaged
// facets were skipped"). Nothing is noted for a count of 0. A reader counts while it reads and notes
// each kind once, after the read, so that a user is told once, not line by line.
void NoteReadLoss(uint64_t aCount, const std::string& aOne, const std::string& aMany, uint64_t aFirstLine);
// The notes of a text reader whose point lines (vertices, in OBJ also normals and texture coordinates)
// may be damaged, in the words every such reader uses: the faces left out as they use a damaged point,
// with the first damaged line a face uses, and the damaged lines no face uses. aUsedKinds and
// aUnusedKinds name the kinds of point ("vertex", "vertex or normal").
void NoteDamagedPointLoss(uint64_t aFacesLeftOut, const std::string& aUsedKinds, uint64_t aFirstUsedLine,
                          uint64_t aUnusedLines, const std::string& aUnusedKinds, uint64_t aFirstUnusedLine);
// The note of point lines that hold words beyond the numbers they take, which were passed over.
void NoteExtraWordLoss(uint64_t aLines, const std::string& aKinds, uint64_t aFirstLine);

// What a binary reader adds to a size, count or offset that runs past the end of its file.
inline constexpr char kCutShort[] = " (the file is cut short or damaged)";

// A count with its unit, for a refusal: "1 vertex", "3 vertices".
std::string Counted(uint64_t aCount, const char* aOne, const char* aMany);

// Why a face that names an element by a number outside the file's list is refused, in the words of every
// text reader that numbers from 1: "a face names vertex 0, which is out of range (the file has 3
// vertices, numbered from 1)". aNumber is the number as the file writes it.
std::string FaceNumberOutOfRange(std::string_view aNumber, uint64_t aCount, const char* aOne, const char* aMany);

// The size of a model file whose header takes aHeader bytes, in aSize. False, with the cause noted,
// when the size cannot be read or the file is shorter than its header ("it is not " + aKind + ...).
bool SizeHoldsHeader(const std::string& aPath, uint64_t aHeader, const std::string& aKind, uint64_t& aSize);

// A whole text as a number of a text model file: optional sign, digits with '.', optional exponent.
// Names such as inf or nan are not numbers, nor is a value that rounds beyond the range of a float
// (the largest float's shortest text, 3.4028235e+38, lies above it as a double but rounds to it).
bool TryModelNumber(std::string_view s, double& aValue);
// The float a whole text of a text model file names, rounded once from the decimal text (a double
// between would round twice and miss the float a writer's shortest text names): optional sign, digits
// with '.', optional exponent. A value too small for a float reads as zero of its sign, the float
// nearest to it, in every reader; one beyond the largest float, and names such as inf or nan, are no
// number.
bool TryModelFloat(std::string_view s, float& aValue);
// The float of a plain decimal ("-12.345678": sign, digits, at most one '.') whose digits make an
// integer below 2^53 with at most 22 of them after the point, as TryModelFloat reads it; false for any
// other text. Most numbers of a model file are such, and this costs a tenth of the general reader.
// Integer and power of ten are exact doubles, so their quotient is the decimal rounded once to a
// double; rounding that to a float is rounding the decimal once, unless the double lies halfway
// between two floats, which is left to TryModelFloat.
inline bool ReadPlainDecimal(const char* p, const char* e, float& aValue) {
  static constexpr double kPower[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  bool negative = false;
  if (p < e && (*p == '-' || *p == '+')) negative = *p++ == '-';
  if (e - p > 20) return false;  // 19 digits and a point at most: the integer cannot overflow
  uint64_t m = 0;
  const char* point = nullptr;
  const char* const first = p;
  for (; p < e; ++p) {
    const unsigned d = static_cast<unsigned>(*p - '0');
    if (d <= 9) {
      m = m * 10 + d;
    } else if (*p == '.' && point == nullptr) {
      point = p;
    } else {
      return false;
    }
  }
  const std::ptrdiff_t digits = (e - first) - (point != nullptr ? 1 : 0);
  const std::ptrdiff_t after = point != nullptr ? e - point - 1 : 0;
  if (digits == 0 || digits > 19 || m >= (uint64_t{1} << 53) || after > 22) return false;
  const double v = static_cast<double>(m) / kPower[after];
  // Halfway between two floats: the 29 bits a float drops are 1 and 28 zeros.
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  if ((bits & ((uint64_t{1} << 29) - 1)) == (uint64_t{1} << 28)) return false;
  const float f = static_cast<float>(v);
  aValue = negative ? -f : f;
  return true;
}

// How TryModelValue read a text.
enum class TModelValue : uint8_t {
  kNoNumber,  // a text that is no number and holds no "e"
  kNumber,
  kOneForE,  // 1.0 for a text holding an "e" that is no number: a changed value, which the reader says
};
// The rule of the C-source reader: a number, or 1.0 for a text holding the letter "e" (either case)
// that is not one (exporters wrote such texts; 1e39 and 2e read as 1.0); kNoNumber for any other text.
TModelValue TryModelValue(std::string_view s, float& aValue);

// ---- text model files ----

// How a text model file is encoded, told by the byte-order mark it starts with: without one, as its
// bytes stand (ASCII or UTF-8); with one, UTF-8, UTF-16 or UTF-32 of either byte order.
enum class TTextEncoding : uint8_t { kPlain, kUtf8, kUtf16LE, kUtf16BE, kUtf32LE, kUtf32BE };
// Bytes of a text's start that TextEncodingOf looks at.
constexpr std::size_t kEncodingHeadBytes = 16;
// The encoding of a text that starts with aHead and the bytes of its mark. FF FE 00 00 is UTF-32's
// mark, not UTF-16's followed by a zero character. A text without a mark whose first bytes (up to
// kEncodingHeadBytes, at least four) alternate printable ASCII and NUL is UTF-16 all the same, of the
// byte order the NULs tell; editors on other systems save text so.
TTextEncoding TextEncodingOf(std::string_view aHead, std::size_t& aMarkBytes);
// The same for the file aIn reads from its start, which is left just past the mark.
TTextEncoding TextEncodingAt(std::istream& aIn, std::size_t& aMarkBytes);

// Turns the text of a file in aEncoding, given piece by piece after its mark, into UTF-8, the text the
// readers take. A character cut at the end of one piece is finished by the next. A NUL character or a
// byte-order mark inside the text is a fault whatever the encoding: no text model holds one, and a
// file that does is two files joined, or not text at all.
class TTextDecoder {
 public:
  // aMarkBytes: the mark's length, so that a fault names its offset in the file.
  explicit TTextDecoder(TTextEncoding aEncoding, std::size_t aMarkBytes = 0);
  ~TTextDecoder();
  TTextDecoder(const TTextDecoder&) = delete;
  TTextDecoder& operator=(const TTextDecoder&) = delete;
  // Appends the UTF-8 of aIn to aOut. aLast: aIn ends the text, so a character cut there is a fault;
  // with aLast false its bytes wait for the next piece. False at the first fault, which Fault() then
  // names in words that follow "File [name] not Opened: ".
  bool Decode(std::string_view aIn, std::string& aOut, bool aLast);
  // For a text taken as its bytes stand (plain or UTF-8): the checks of Decode without the copy.
  bool Check(std::string_view aIn, bool aLast);
  // Whether the text is decoded (UTF-16 or UTF-32) rather than taken as its bytes stand.
  bool Wide() const;
  const std::string& Fault() const { return FFault; }
  // The offset in the file of the bad bytes the fault names. The text before them is sound: Decode of a
  // wide text has appended its UTF-8.
  uint64_t FaultOffset() const { return FFaultAt; }

 private:
  struct TState;
  bool Fail(std::string aFault, uint64_t aAt);
  bool DecodeWide(std::string_view aIn, std::string& aOut, bool aLast);
  TTextEncoding FEncoding;
  bool FMarked;  // told by a mark rather than by its first bytes
  std::unique_ptr<TState> FState;
  // UTF-16 and UTF-32: the start of a character cut at the end of the last piece; otherwise the start
  // of a byte-order mark there.
  std::string FPending;
  uint64_t FOffset = 0;  // bytes of the file before the pending ones (the mark included)
  std::string FFault;
  uint64_t FFaultAt = 0;
};

// Makes the whole text of a model file, as read from it, UTF-8: a UTF-8 mark is dropped, UTF-16 and
// UTF-32 are decoded by their mark or their first bytes. aCut: aText is only the file's start, which
// may end inside a character. False when the text is not of the encoding its mark names or holds a NUL
// or a byte-order mark, with aFault saying why.
bool TryDecodeModelText(std::string& aText, bool aCut, std::string& aFault);
// The same for a reader's whole file: false, with the cause noted for the read's message.
bool DecodeModelText(std::string& aText);

// ---- numbers of text model files ----

// Appends aValue with aDecimals decimals, '.' whatever the locale, as long as that text reads back as
// the same float (TryModelNumber, then rounded to float); else the shortest text that does. So small
// values and fine fractions keep every bit, and the usual ones their layout. A zero is written without
// its minus unless aMinusOnZero.
void AppendModelNumber(std::string& aOut, float aValue, int aDecimals, bool aMinusOnZero = false);

// How far a save that writes its items over several calls of WriteItemsInOrder has come.
struct TSaveProgress {
  TModelLoadProgress& Progress;
  std::size_t Total;     // items of the whole save
  std::size_t Done = 0;  // items written by the calls so far
};

// Writes the bytes of items [0, aCount) to aOut in item order. aFormat(begin, end, out) appends the
// bytes of items [begin, end) to out; runs of aGrain items are formatted by several threads at once,
// each into a buffer of its own, and written in turn, so that memory stays at a few runs whatever
// aCount is. aProgress, when given, is told of every round written, on the calling thread.
void WriteItemsInOrder(TAtomicFileWriter& aOut, std::size_t aCount, std::size_t aGrain,
                       const std::function<void(std::size_t aBegin, std::size_t aEnd, std::string& aText)>& aFormat,
                       TSaveProgress* aProgress = nullptr);
