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

// Reads a whole regular file; false when it is not one or cannot be read (aData is left as it was).
bool ReadWholeFile(const std::string& aFileName, std::string& aData);

// Separators for numbers shown to a person; file formats never use them.
struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
};
extern TFormatSettings FormatSettings;
