/*
 * Reads and writes settings files by holding the file as a list of lines, each with its original
 * text and, for headers and keys, the parsed name and value. Each public read or write first
 * reloads that list from disk through Refresh and Parse, then looks up lines by index with
 * FindSection and FindKey. Writers change a copy of the list and pass it to Save, which rebuilds
 * the whole file from the line texts, so comments and unknown lines survive. Indexes hold only
 * until the next Refresh. The shared list has no lock, and even reads replace it.
 */
#include "platform/IniFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace {

// Takes off one matching pair only: "a" in double quotes gives a, while a value that opens with
// one kind of quote and ends with the other stays as it is. The size test keeps a lone quote
// character from counting as both ends.
std::string Unquote(const std::string& aValue) {
  if (aValue.size() >= 2 && (aValue.front() == '"' || aValue.front() == '\'') && aValue.back() == aValue.front())
    return aValue.substr(1, aValue.size() - 2);
  return aValue;
}

[[noreturn]] void RaiseWriteError(const std::string& aFileName, const std::string& aReason) {
  throw EInOutError("Unable to write to \"" + aFileName + "\". " + aReason);
}

}  // namespace

TIniFile::TIniFile(const std::string& FileName) : FFileName(FileName) {}

bool TIniFile::Refresh() {
  // Always the file as it is now: a cache keyed on size and time could miss a change made within
  // one clock tick and then write stale contents back over it.
  std::string text;
  FLines.clear();
  FBom = false;
  struct stat st;
  // No name, no such file or a folder counts as an empty file and not as a failure, so a first
  // write can go on to create the file.
  if (FFileName.empty() || stat(FFileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return true;
  if (!ReadWholeFile(FFileName, text)) return false;
  Parse(text);
  return true;
}

void TIniFile::Parse(const std::string& aText) {
  FLines.clear();
  std::size_t i = 0;
  // The mark is remembered so that Save can put it back, and skipped so that it does not become
  // part of the first line.
  FBom = aText.compare(0, 3, "\xEF\xBB\xBF") == 0;
  if (FBom) i = 3;
  FLineBreak = "\n";
  bool breakSeen = false;
  const std::size_t n = aText.size();
  while (i < n) {
    std::size_t end = i;
    while (end < n && aText[end] != '\n' && aText[end] != '\r') ++end;
    TLine line;
    line.Text = aText.substr(i, end - i);
    std::size_t next = end;
    if (end < n) {
      // CR LF must count as one break, or each such line would be followed by an empty one. In
      // "a\r\nb" the first line ends at 1 and the next starts at 3.
      const bool crlf = aText[end] == '\r' && end + 1 < n && aText[end + 1] == '\n';
      // The first break decides the style for the whole file when it is saved; a lone CR counts as
      // LF here.
      if (!breakSeen) FLineBreak = crlf ? "\r\n" : "\n";
      breakSeen = true;
      next = end + (crlf ? 2 : 1);
    }
    const std::string trimmed = Trim(line.Text);
    if (!trimmed.empty() && trimmed[0] == '[') {
      line.Kind = lkSection;
      const std::size_t close = trimmed.find(']');
      // For "[ab]" close is 3, so two characters from index 1 give "ab". Without a closing bracket
      // the rest of the line is the name; text after the bracket is ignored.
      line.Name = Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    } else if (!trimmed.empty() && trimmed[0] != ';') {
      // Only the first '=' splits, so "a=b=c" has the value "b=c". A line without one stays
      // lkOther: no lookup finds it, but Save still writes it.
      const std::size_t eq = trimmed.find('=');
      if (eq != std::string::npos) {
        line.Kind = lkKey;
        line.Name = Trim(trimmed.substr(0, eq));
        line.Value = Trim(trimmed.substr(eq + 1));
      }
    }
    FLines.push_back(std::move(line));
    i = next;
  }
}

// aEnd is one past the section's last line, that is the next header of any name or the end of the
// file. When nothing matches it is 0.
int64_t TIniFile::FindSection(const std::string& aSection, std::size_t& aEnd) const {
  for (std::size_t i = 0; i < FLines.size(); ++i) {
    if (FLines[i].Kind != lkSection || !SameText(FLines[i].Name, aSection)) continue;
    aEnd = i + 1;
    while (aEnd < FLines.size() && FLines[aEnd].Kind != lkSection) ++aEnd;
    return static_cast<int64_t>(i);
  }
  aEnd = 0;
  return -1;
}

int64_t TIniFile::FindKey(const std::string& aSection, const std::string& aIdent) const {
  std::size_t end;
  const int64_t at = FindSection(aSection, end);
  if (at < 0) return -1;
  for (std::size_t i = static_cast<std::size_t>(at) + 1; i < end; ++i)
    if (FLines[i].Kind == lkKey && SameText(FLines[i].Name, aIdent)) return static_cast<int64_t>(i);
  return -1;
}

// A file that cannot be read leaves no lines, so it gives Default just like a missing key.
std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) {
  Refresh();
  const int64_t at = FindKey(Section, Ident);
  return at < 0 ? Default : Unquote(FLines[static_cast<std::size_t>(at)].Value);
}

// Call this before changing anything: it reloads FLines, so indexes found earlier no longer hold.
void TIniFile::PrepareWrite(const std::string& aSection, const std::string& aIdent) {
  if (Trim(aSection).empty() || Trim(aIdent).empty()) RaiseWriteError(FFileName, "Empty section or key name.");
  // Never replace a file whose contents could not be read: that would lose them.
  if (!Refresh()) RaiseWriteError(FFileName, "The file cannot be read.");
}

// Each line gets a break, so a last line that had none gains one. aLines receives the old list in
// the swap.
void TIniFile::Save(std::vector<TLine>& aLines) {
  std::string text = FBom ? "\xEF\xBB\xBF" : "";
  for (const TLine& line : aLines) {
    text += line.Text;
    text += FLineBreak;
  }
  // Written before the swap: if this throws, FLines still holds what was read from the file.
  AtomicWriteFile(FFileName, text.data(), text.size());
  FLines.swap(aLines);
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  PrepareWrite(Section, Ident);
  std::string value = Value;
  // A raw line break would split the value, and its second half would be parsed as a line of its
  // own at the next read.
  for (char& c : value)
    if (c == '\n' || c == '\r') c = ' ';
  // The copy has the same indexes as FLines, so results of FindKey and FindSection apply to both
  // until a line is inserted.
  std::vector<TLine> lines = FLines;
  const int64_t keyAt = FindKey(Section, Ident);
  if (keyAt >= 0) {
    TLine& line = lines[static_cast<std::size_t>(keyAt)];
    // Keeps the key's spelling from the file, not the caller's; blanks around the '=' are dropped.
    line.Text = line.Name + "=" + value;
    line.Value = Trim(value);
  } else {
    TLine line;
    line.Kind = lkKey;
    line.Name = Trim(Ident);
    line.Value = Trim(value);
    line.Text = line.Name + "=" + value;
    std::size_t end;
    const int64_t sectionAt = FindSection(Section, end);
    if (sectionAt < 0) {
      TLine header;
      header.Kind = lkSection;
      header.Name = Trim(Section);
      header.Text = "[" + header.Name + "]";
      lines.push_back(std::move(header));
      lines.push_back(std::move(line));
    } else {
      // After the section's last non-blank line, so blank lines stay between sections.
      std::size_t insertAt = end;
      while (insertAt > static_cast<std::size_t>(sectionAt) + 1 && Trim(lines[insertAt - 1].Text).empty()) --insertAt;
      // With the header at 4, keys at 5 and 6, a blank line at 7 and end 8, the new key goes in at
      // 7, before the blank. In a section without keys or comments it lands right after the
      // header.
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
    }
  }
  Save(lines);
}

int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) {
  return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  // Default goes through as 1 or 0 so that one conversion serves both cases. Text such as "yes" is
  // no integer and gives Default.
  return StrToIntDef(ReadString(Section, Ident, ""), Default ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

double TIniFile::ReadFloat(const std::string& Section, const std::string& Ident, double Default) {
  return StrToFloatDef(ReadString(Section, Ident, ""), Default);
}

void TIniFile::WriteFloat(const std::string& Section, const std::string& Ident, double Value) {
  WriteString(Section, Ident, FloatToStr(Value));
}

void TIniFile::ReadSection(const std::string& Section, TStringList& Strings) {
  Strings.Clear();
  Refresh();
  for (std::size_t i : UniqueKeyLines(Section)) Strings.Add(FLines[i].Name);
}

void TIniFile::ReadSections(TStringList& Strings) {
  Strings.Clear();
  Refresh();
  // Names are compared in upper case, but the list gets the spelling of the first occurrence.
  std::unordered_set<std::string> seen;
  for (const TLine& line : FLines)
    if (line.Kind == lkSection && seen.insert(UpperCase(line.Name)).second) Strings.Add(line.Name);
}

void TIniFile::ReadSectionValues(const std::string& Section, TStringList& Strings) {
  Strings.Clear();
  Refresh();
  for (std::size_t i : UniqueKeyLines(Section)) Strings.Add(FLines[i].Name + "=" + Unquote(FLines[i].Value));
}

// Keeps the first line of each name, the same one FindKey would pick, so listings agree with
// single reads. For the keys A, b, a it returns the lines of A and b.
std::vector<std::size_t> TIniFile::UniqueKeyLines(const std::string& aSection) const {
  std::vector<std::size_t> result;
  std::size_t end;
  const int64_t at = FindSection(aSection, end);
  if (at < 0) return result;
  std::unordered_set<std::string> seen;
  for (std::size_t i = static_cast<std::size_t>(at) + 1; i < end; ++i)
    if (FLines[i].Kind == lkKey && seen.insert(UpperCase(FLines[i].Name)).second) result.push_back(i);
  return result;
}

bool TIniFile::SectionExists(const std::string& Section) {
  Refresh();
  std::size_t end;
  const int64_t at = FindSection(Section, end);
  if (at < 0) return false;
  for (std::size_t i = static_cast<std::size_t>(at) + 1; i < end; ++i)
    if (FLines[i].Kind == lkKey) return true;
  return false;
}

bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) {
  Refresh();
  return FindKey(Section, Ident) >= 0;
}

// Looks before it writes, so the file is left untouched when there is no such section.
void TIniFile::EraseSection(const std::string& Section) {
  Refresh();
  std::size_t end;
  if (FindSection(Section, end) < 0) return;
  // The dash only satisfies the check for an empty key name; no such key is looked up or written.
  PrepareWrite(Section, "-");
  std::vector<TLine> lines;
  bool erasing = false;
  for (const TLine& line : FLines) {
    // Decided anew at each header, so later sections of the same name go as well. Comments and
    // blank lines below an erased header go with it, while lines before the first header stay.
    if (line.Kind == lkSection) erasing = SameText(line.Name, Section);
    if (!erasing) lines.push_back(line);
  }
  Save(lines);
}

// An unreadable file leaves FLines empty, so no key is found and Save is never reached with lost
// contents.
void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  Refresh();
  const int64_t at = FindKey(Section, Ident);
  if (at < 0) return;
  std::vector<TLine> lines = FLines;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
  Save(lines);
}
