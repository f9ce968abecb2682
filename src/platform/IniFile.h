#pragma once
// TIniFile: settings files with the semantics of the Windows profile functions.
// - Section and key names compare ASCII case-insensitively; the first matching section, and in it
//   the first matching key, wins. Lines before the first section are ignored.
// - "key=value" lines; key and value are trimmed of blanks and control characters, and one pair of
//   enclosing quotes ('...' or "...") is removed from a value that is read. Lines whose first
//   non-blank character is ';' are comments. A leading UTF-8 byte-order mark is skipped; line breaks
//   may be LF, CR LF or CR.
// - Opening and reading never create the file. Every write re-reads the file (so writes through two
//   TIniFile objects on one file never undo each other), changes the one line, and replaces the file
//   through a temporary file and a rename, keeping comments, order and the line-break style.
//   A write that cannot be made (missing folder, unreadable file, empty section or key name) raises
//   EInOutError naming the file.
// - Reads look at the file as it is now: a change made by someone else is seen at the next call.
#include <cstdint>
#include <string>
#include <vector>

class TStringList;

class TIniFile {
 public:
  explicit TIniFile(const std::string& FileName);
  virtual ~TIniFile() = default;
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return FFileName; }

  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default);
  // Line breaks in Value are written as blanks: a value is one line.
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  // Decimal, "$hex" or "0xhex"; anything else gives Default.
  int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default);
  void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);
  // An integer; non-zero is true. Anything else gives Default.
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
  // "1" or "0".
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
  // '.' as decimal separator whatever the locale; bad text gives Default.
  double ReadFloat(const std::string& Section, const std::string& Ident, double Default);
  void WriteFloat(const std::string& Section, const std::string& Ident, double Value);

  // The key names of Section (each once, in file order); Strings is cleared first.
  void ReadSection(const std::string& Section, TStringList& Strings);
  void ReadSection(const std::string& Section, TStringList* Strings) { ReadSection(Section, *Strings); }
  // The section names (each once, in file order).
  void ReadSections(TStringList& Strings);
  void ReadSections(TStringList* Strings) { ReadSections(*Strings); }
  // "key=value" for each key of Section, with the value ReadString gives.
  void ReadSectionValues(const std::string& Section, TStringList& Strings);
  void ReadSectionValues(const std::string& Section, TStringList* Strings) { ReadSectionValues(Section, *Strings); }

  // True when Section has at least one key (as the original: an empty section does not count).
  bool SectionExists(const std::string& Section);
  bool ValueExists(const std::string& Section, const std::string& Ident);
  // Removes every section of that name with its keys; nothing happens when there is none.
  void EraseSection(const std::string& Section);
  // Removes the key's first line in the section; nothing happens when there is none.
  void DeleteKey(const std::string& Section, const std::string& Ident);
  // Writes are written through at once, so there is nothing to flush; never creates the file.
  void UpdateFile() {}

 private:
  enum TLineKind : uint8_t { lkOther, lkSection, lkKey };
  struct TLine {
    std::string Text;  // the line as in the file, without its line break
    TLineKind Kind = lkOther;
    std::string Name;   // section or key name, trimmed
    std::string Value;  // key value, trimmed
  };
  // Reads the file into FLines. Returns false when it exists but cannot be read (FLines is then empty).
  bool Refresh();
  void Parse(const std::string& aText);
  void Save(std::vector<TLine>& aLines);
  // Index of the first section header named aSection, or -1; aEnd receives the end of its lines.
  int64_t FindSection(const std::string& aSection, std::size_t& aEnd) const;
  int64_t FindKey(const std::string& aSection, const std::string& aIdent) const;
  void PrepareWrite(const std::string& aSection, const std::string& aIdent);
  // The lines of the section's keys, first occurrence of each name only.
  std::vector<std::size_t> UniqueKeyLines(const std::string& aSection) const;

  std::string FFileName;
  std::vector<TLine> FLines;
  bool FBom = false;
  std::string FLineBreak = "\n";
};
