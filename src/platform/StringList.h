#pragma once
// TStringList: the ordered list of strings with an attached pointer per string, as the VCL class
// behaves. Indices are 0-based; a bad index raises EListError "List index out of bounds (%d)".
// Comparisons (IndexOf, Find, Sort, names) are ASCII case-insensitive unless CaseSensitive is set.
// Properties are methods: the getter carries the property's name, the setter Set<Name>.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;

// Negative, zero or positive as the item at Index1 sorts before, with or after the item at Index2.
using TStringListSortCompare = std::function<int32_t(TStringList* List, int32_t Index1, int32_t Index2)>;

class TStringList {
 public:
  TStringList() = default;
  virtual ~TStringList() = default;
  TStringList(const TStringList&) = default;
  TStringList& operator=(const TStringList&) = default;

  // Adds S (at its sorted place when Sorted) and returns its index. On a sorted list an equal string
  // already present is kept alone with dupIgnore (its index is returned) and raises EListError
  // "String list does not allow duplicates" with dupError.
  int32_t Add(const std::string& S);
  int32_t AddObject(const std::string& S, void* AObject);
  void Append(const std::string& S) { Add(S); }
  void AddStrings(const TStringList& Strings);
  // Replaces the contents and the object pointers with those of Source (settings stay).
  void Assign(const TStringList& Source);

  // Inserts before Index (0..Count). Raises EListError "Operation not allowed on sorted list" when Sorted.
  void Insert(int32_t Index, const std::string& S);
  void InsertObject(int32_t Index, const std::string& S, void* AObject);
  void Delete(int32_t Index);
  void Clear();

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }

  // Strings[Index].
  const std::string& operator[](int32_t Index) const { return Get(Index); }
  const std::string& Strings(int32_t Index) const { return Get(Index); }
  const std::string& Get(int32_t Index) const;
  // Replaces the string at Index (not allowed on a sorted list).
  void Put(int32_t Index, const std::string& S);

  // Objects[Index].
  void* Objects(int32_t Index) const;
  void PutObject(int32_t Index, void* AObject);

  // First index of S, or -1.
  int32_t IndexOf(const std::string& S) const;
  int32_t IndexOfObject(const void* AObject) const;
  // First index whose name part (before the first '=') equals Name, or -1.
  int32_t IndexOfName(const std::string& Name) const;
  // The name part of "name=value" (empty when the string has no '=').
  std::string Names(int32_t Index) const;
  // The value part of "name=value" (empty when the string has no '=').
  std::string ValueFromIndex(int32_t Index) const;
  // Values[Name]: the value of the first string named Name, or empty.
  std::string Values(const std::string& Name) const;
  // Sets Values[Name]: replaces or adds "Name=Value"; an empty Value deletes the entry.
  void SetValue(const std::string& Name, const std::string& Value);

  // Binary search of a sorted list: true when found; Index is the first equal item or the place
  // where S would be inserted. On an unsorted list the result is meaningless, as in the original.
  bool Find(const std::string& S, int32_t& Index) const;
  // Sorts in the list's comparison order (stable).
  void Sort();
  void CustomSort(const TStringListSortCompare& Compare);
  void Exchange(int32_t Index1, int32_t Index2);
  // Moves the item at CurIndex to NewIndex (both checked before anything moves).
  void Move(int32_t CurIndex, int32_t NewIndex);

  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);

  // Each string followed by "\n". Setting splits at CR, LF or CR LF; a final line break adds no line.
  std::string Text() const;
  void SetText(const std::string& Value);

  // Strings joined by Delimiter; a string holding a blank or control character (unless
  // StrictDelimiter), the delimiter or the quote character is quoted with QuoteChar.
  std::string DelimitedText() const;
  void SetDelimitedText(const std::string& Value);
  // DelimitedText with ',' and '"' whatever Delimiter and QuoteChar are.
  std::string CommaText() const;
  void SetCommaText(const std::string& Value);
  char Delimiter() const { return FDelimiter; }
  void SetDelimiter(char Value) { FDelimiter = Value; }
  char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char Value) { FQuoteChar = Value; }
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool Value) { FStrictDelimiter = Value; }

  // Reads a UTF-8 text file (a leading byte-order mark is skipped) as Text. Raises EStreamError
  // "Cannot open file \"%s\"" and leaves the list as it was when the file cannot be read.
  void LoadFromFile(const std::string& FileName);
  // Writes Text to a temporary file beside FileName and renames it over FileName, so a failed save
  // leaves the old file whole. Raises EStreamError "Cannot create file \"%s\"" on failure.
  void SaveToFile(const std::string& FileName) const;

  void BeginUpdate() {}
  void EndUpdate() {}

 protected:
  // Compares two strings as the list does (ASCII case-insensitive unless CaseSensitive).
  int32_t CompareStrings(const std::string& S1, const std::string& S2) const;

 private:
  struct TStringItem {
    std::string FString;
    void* FObject = nullptr;
  };
  void CheckIndex(int32_t Index) const;
  void InsertItem(int32_t Index, const std::string& S, void* AObject);
  static std::string JoinDelimited(const std::vector<TStringItem>& Items, char Delim, char Quote, bool Strict);
  void SplitDelimited(const std::string& Value, char Delim, char Quote);

  std::vector<TStringItem> FItems;
  bool FSorted = false;
  TDuplicates FDuplicates = dupIgnore;
  bool FCaseSensitive = false;
  char FDelimiter = ',';
  char FQuoteChar = '"';
  bool FStrictDelimiter = false;
};
