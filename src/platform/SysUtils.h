#pragma once
// String, number and path helpers with the conventions the rest of the code relies on: 1-based byte
// positions, ASCII-only case folding, '.' as decimal separator in every file, '/' as path delimiter.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// Conversions. Failures raise EConvertError ("'%s' is not a valid integer value" and
// "'%s' is not a valid floating point value"); the Def/Try forms never raise.
std::string IntToStr(int32_t aValue);
std::string IntToStr(int64_t aValue);
// Accepts leading blanks, an optional sign, decimal digits or '$'/'0x' followed by hex digits; no
// trailing characters. Values outside int32 are errors.
int32_t StrToInt(const std::string& s);
int32_t StrToIntDef(const std::string& s, int32_t aDefault);
bool TryStrToInt(const std::string& s, int32_t& aValue);
int64_t StrToInt64(const std::string& s);
bool TryStrToInt64(const std::string& s, int64_t& aValue);
// General format with 15 significant digits: "0.1", "100", "1E20", "1.5E-7"; always '.'.
std::string FloatToStr(double aValue);
// Accepts leading and trailing blanks, a sign, digits with '.', an exponent; "INF"/"NAN" are errors.
double StrToFloat(const std::string& s);
double StrToFloatDef(const std::string& s, double aDefault);
bool TryStrToFloat(const std::string& s, double& aValue);

// ASCII case folding and comparisons (other bytes compare as they are).
std::string UpperCase(const std::string& s);
std::string LowerCase(const std::string& s);
bool SameText(const std::string& a, const std::string& b);
// < 0, 0 or > 0.
int32_t CompareText(const std::string& a, const std::string& b);
// Names given so far, told apart without regard to ASCII case, as readers look names up and as other
// systems compare file names.
class TNameSet {
 public:
  void Reserve(std::size_t aCount) { FTaken.reserve(aCount); }
  // Takes aName; false when it was taken before, in any case.
  bool Take(const std::string& aName);
  bool Has(const std::string& aName) const;
  // The one way a free name is found: the first of aCandidate(1), aCandidate(2), ... that is not taken,
  // now taken. aCandidate(1) is usually the name wanted, the later ones that name with a number.
  std::string TakeFree(const std::function<std::string(int aNumber)>& aCandidate);

 private:
  std::unordered_set<std::string> FTaken;  // lower case
};
// One pass over aCount names in order: a name that equals (ASCII case ignored) the name an earlier
// entry ended with gets aRename(j), which returns its new name; that name is not checked again, so
// duplicates may remain. Linear time.
void RenameRepeatedNames(std::size_t aCount, const std::function<std::string(std::size_t)>& aName,
                         const std::function<std::string(std::size_t)>& aRename);
int32_t CompareStr(const std::string& a, const std::string& b);

// Remove characters <= ' ' (controls and blanks) from the ends.
std::string Trim(const std::string& s);
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
// 'abc' with inner quotes doubled.
std::string QuotedStr(const std::string& s);

enum TReplaceFlag : uint8_t { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = uint8_t;
std::string StringReplace(const std::string& s, const std::string& aOld, const std::string& aNew, TReplaceFlags aFlags);

// 1-based position of aSub in s, 0 when absent (an empty aSub is absent).
int32_t Pos(const std::string& aSub, const std::string& s);
// aCount bytes from 1-based aIndex; an index below 1 counts as 1, ranges are clamped to the string.
std::string Copy(const std::string& s, int32_t aIndex, int32_t aCount);

// Paths, '/' only.
constexpr char PathDelim = '/';
std::string IncludeTrailingPathDelimiter(const std::string& s);
std::string ExcludeTrailingPathDelimiter(const std::string& s);
// Folder part including the trailing '/' ("" when there is none).
std::string ExtractFilePath(const std::string& aFileName);
// Folder part without the trailing '/' (except for the root "/").
std::string ExtractFileDir(const std::string& aFileName);
std::string ExtractFileName(const std::string& aFileName);
// ".ext" of the last name part, with the dot; "" when the name has none.
std::string ExtractFileExt(const std::string& aFileName);
// Replaces (or appends) the extension; aExt includes its dot or is "" to remove it.
std::string ChangeFileExt(const std::string& aFileName, const std::string& aExt);
// A typed file name made to end in aExt: as typed when its extension is aExt in any letter case (names
// are case-sensitive, and a script looks for the name it was given), else ChangeFileExt's.
std::string WithFileExt(const std::string& aFileName, const std::string& aExt);
// The name of a file that travels with aFileName (the material file beside a model file). When
// aFileName's extension is aExt in any letter case, aSideExt takes its place written in its case letter
// by letter (past its end, in the case of its last letter), so that files whose names differ only in
// case get side files of their own: part.obj gives part.mtl, part.OBJ part.MTL, part.Obj part.Mtl, and
// x.3ds x.3dsex. Another extension is replaced by aSideExt as it is given.
std::string SideFileName(const std::string& aFileName, const std::string& aExt, const std::string& aSideExt);
bool FileExists(const std::string& aFileName);
bool DirectoryExists(const std::string& aDir);
// Creates aDir and its missing parents; false when it cannot.
bool ForceDirectories(const std::string& aDir);
bool DeleteFile(const std::string& aFileName);
bool RenameFile(const std::string& aOldName, const std::string& aNewName);

// Writes aData to a temporary file beside aFileName, flushes it and renames it over aFileName, so a
// failed write leaves the old file intact. Raises EInOutError with the file name when the folder is
// missing, the file is read-only or cannot be written.
void AtomicWriteFile(const std::string& aFileName, const void* aData, std::size_t aSize);

// AtomicWriteFile for a file made piece by piece: bytes go through a buffer into a temporary file
// beside aFileName, and Commit renames it over aFileName. Until then the old file stays as it was;
// a writer destroyed without Commit (a failed or cancelled save) removes its temporary file. A file
// already at aFileName keeps its permissions; one made read-only (no write permission at all, or none
// for this user) is not replaced, not even by root. Every failure raises EInOutError naming aFileName
// and the system's reason.
class TAtomicFileWriter {
 public:
  explicit TAtomicFileWriter(const std::string& aFileName, std::size_t aBufferBytes = std::size_t{4} << 20);
  ~TAtomicFileWriter();
  TAtomicFileWriter(const TAtomicFileWriter&) = delete;
  TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

  // The buffer, for callers that format text straight into it; Spill writes it out once it holds
  // a buffer's worth, so appending a line and then calling Spill keeps memory bounded.
  std::string& Text() { return FBuffer; }
  void Spill() {
    if (FBuffer.size() >= FBufferBytes) Flush();
  }
  void Write(const void* aData, std::size_t aSize);
  void Write(std::string_view aText) { Write(aText.data(), aText.size()); }
  // Bytes written so far, buffered ones included.
  uint64_t Position() const { return FWritten + FBuffer.size(); }
  // Overwrites aSize bytes at aOffset, which must lie wholly before Position() (a length field
  // whose value is known only later).
  void Patch(uint64_t aOffset, const void* aData, std::size_t aSize);
  // Reads back aSize bytes written at aOffset, which must lie wholly before Position(); false when
  // the system cannot read them.
  bool ReadBack(uint64_t aOffset, void* aData, std::size_t aSize) const;
  // Writes out the rest and flushes the file to disk under its temporary name; nothing more can be
  // written. A TAtomicFileSet puts the file in place with the others of its save.
  void Finish();
  // Finish, then renames the file over the target.
  void Commit();

 private:
  friend class TAtomicFileSet;
  // aKeepExt: the temporary name ends in aFileName's extension, for writers that pick the format by it.
  TAtomicFileWriter(const std::string& aFileName, std::size_t aBufferBytes, bool aKeepExt);
  void Flush();
  [[noreturn]] void Fail(int aErr);
  std::string FFileName, FTemp;
  std::string FBuffer;
  std::size_t FBufferBytes;
  uint64_t FWritten = 0;
  int FFd = -1;
  int FMode = -1;          // the permissions of the file replaced, -1 when there is none
  bool FOwnsTemp = false;  // the temporary file is there and is to be removed unless put in place
};

// The files of one save, put in place together: a save writes every file it was asked for, or none.
// Each file is written whole to a temporary file beside it; Commit then renames them all, the first
// file added last (a save adds its own file first, so that a folder it cannot write is told by that
// file's name, and the file that names the others goes in place once they are there). A rename that
// fails puts back what the renames before it replaced, where the file system can swap two names;
// dropped without Commit, the set removes its temporary files and changes nothing.
class TAtomicFileSet {
 public:
  TAtomicFileSet();
  ~TAtomicFileSet();
  TAtomicFileSet(const TAtomicFileSet&) = delete;
  TAtomicFileSet& operator=(const TAtomicFileSet&) = delete;

  // A file written through its writer, which lives as long as the set. Raises as TAtomicFileWriter.
  TAtomicFileWriter& Add(const std::string& aFileName, std::size_t aBufferBytes = std::size_t{4} << 20);
  // A file another writer makes whole (a picture writer picks the format by the extension): the
  // temporary name to write it to, beside aFileName and ending in its extension.
  std::string AddMadeElsewhere(const std::string& aFileName);
  // A file the save takes away, when it is there. Raises EInOutError when it is read-only.
  void Remove(const std::string& aFileName);
  void Commit();

 private:
  struct TEntry;
  void Place(TEntry& e);
  void Undo(TEntry& e);
  std::vector<std::unique_ptr<TEntry>> FEntries;
};
// Reads a whole regular file; false when it is not one or cannot be read (aData is left as it was).
bool ReadWholeFile(const std::string& aFileName, std::string& aData);

// Separators for numbers shown to a person; file formats never use them.
struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
};
extern TFormatSettings FormatSettings;
