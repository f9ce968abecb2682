/*
 * Cuts mixed text into fields, numbers and words, and trims or normalises it. The scanners share
 * one protocol: the caller holds a 1-based startID, each call reads the piece there, stores in
 * startID where scanning may go on, and returns false when the piece is empty, so a caller can
 * loop on the result. The list-building methods sit on top of this: GetT256Strings and
 * DivideString02 loop over GetNextField, while the DivideStringNum forms normalise with
 * RegularString and then cut with CutRuns. The methods keep nothing between calls, so all scan
 * state lives in the caller's variables.
 */
#include "utility/StringManage.h"

#include <algorithm>

#include "platform/Errors.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

// Null until StringManageStartup has run, and null again once the last holder is freed, because
// TService clears it through its template argument.
TStringManager* StringManager = nullptr;

void StringManageStartup() { StringManager = TStringManager::Create(); }
// Goes through the pointer, so start-up must have run first. It gives back one holder only; the
// object lives on while others are counted.
void StringManageShutdown() { StringManager->Free(); }

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSign(char c) { return c == '+' || c == '-'; }
bool IsNumberChar(char c) { return IsDigit(c) || IsSign(c) || c == '.'; }
bool IsNumberCharE(char c) { return IsNumberChar(c) || c == 'e'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsIn(char c, const std::string& aChars) { return aChars.find(c) != std::string::npos; }

int32_t Len(const std::string& s) { return static_cast<int32_t>(s.size()); }

// The character at 1-based position aPos (the caller keeps it within 1..length).
char At(const std::string& s, int32_t aPos) { return s[static_cast<size_t>(aPos) - 1]; }

// Characters aFrom..aTo-1 (1-based).
std::string Range(const std::string& s, int32_t aFrom, int32_t aTo) {
  // The test keeps an empty or reversed range from wrapping to a huge unsigned length. For "ab12",
  // positions 3 to 5 become substr(2, 2), which is "12".
  return aTo > aFrom ? s.substr(static_cast<size_t>(aFrom) - 1, static_cast<size_t>(aTo - aFrom)) : std::string();
}

// True when a scan from startID has nothing to read; a start before the text raises the range
// error the original's checked indexing raised.
bool NothingAt(const std::string& s, int32_t startID) {
  // This test must stay ahead of the range check, so that an empty text ends the scan quietly even
  // with a startID of 0.
  if (s.empty() || startID > Len(s)) return true;
  if (startID < 1) throw ERangeError();
  return false;
}

// The first position after aPos whose character satisfies aPred, or 0.
template <class TPred>
int32_t FindAfter(const std::string& s, int32_t aPos, TPred aPred) {
  // The character at aPos itself is not tested. 0 can mean "none" because positions start at 1.
  for (int32_t j = aPos + 1; j <= Len(s); ++j)
    if (aPred(At(s, j))) return j;
  return 0;
}

// Step shared by the word scanners: where startID goes once the scan stopped at aStop.
void NextWordStart(const std::string& s, int32_t aStop, int32_t& startID, bool (*aStartsWord)(char)) {
  // The character at aStop has just ended the word, so the search begins behind it: in "ab12cd"
  // the scan stops at 3 and startID becomes 5. With no further word startID goes to length + 1,
  // where NothingAt ends the caller's loop.
  const int32_t next = aStop < Len(s) ? FindAfter(s, aStop, aStartsWord) : 0;
  startID = next > 0 ? next : Len(s) + 1;
}

bool NotNumberChar(char c) { return !IsNumberChar(c); }

// Cuts the normalised text into runs of one class; the first run's class is aFirstIsNumber.
template <class TAdd>
void CutRuns(const std::string& aText, bool aFirstIsNumber, bool (*aIsNumber)(char), TAdd aAdd) {
  // The pieces alternate strictly between the two classes, so a piece's class follows from its
  // index and aFirstIsNumber. If the first character is of the other class, an empty run is added
  // first to keep that alternation.
  bool number = aFirstIsNumber;
  std::string run;
  for (char c : aText) {
    if (aIsNumber(c) != number) {
      aAdd(run);
      run.clear();
      number = !number;
    }
    run += c;
  }
  // No change of class follows the last run, so it is handed over here.
  if (!aText.empty()) aAdd(run);
}

// aText without tabs and characters aCh at both ends.
std::string TrimEnds(const std::string& aText, int aCh) {
  // aCh is an int so that -1 can mean "no character". The cast to unsigned char keeps bytes above
  // 127 in 128..255, where they cannot be mistaken for it.
  auto removable = [aCh](char c) { return c == '\t' || static_cast<unsigned char>(c) == aCh; };
  size_t first = 0;
  while (first < aText.size() && removable(aText[first])) ++first;
  size_t end = aText.size();
  while (end > first && removable(aText[end - 1])) --end;
  return aText.substr(first, end - first);
}

// The pieces of DivideString: runs of a one-character divider collapsed, the last piece trimmed.
TStringArray DividePieces(const std::string& divStr, const std::string& Str) {
  TStringArray pieces;
  std::string text;
  if (divStr.size() == 1) {
    const char d = divStr[0];
    text.reserve(Str.size());
    // Each character is compared with its neighbour in Str, so "a,,,b" becomes "a,b". A leading
    // run still leaves one divider, and ",,a" therefore yields an empty first piece.
    for (size_t i = 0; i < Str.size(); ++i)
      if (!(Str[i] == d && i > 0 && Str[i - 1] == d)) text += Str[i];
  } else {
    // Longer dividers are not collapsed: "a----b" cut at "--" gives "a", "", "b".
    text = Str;
  }
  size_t from = 0;
  // divStr must not be empty here: find would match at from again and again and the loop would
  // never end. Both callers return early for an empty divider.
  for (size_t at = text.find(divStr); at != std::string::npos; at = text.find(divStr, from)) {
    pieces.push_back(text.substr(from, at - from));
    from = at + divStr.size();
  }
  // Runs even when the text ends in a divider, so the result has at least one element.
  pieces.push_back(TrimEnds(text.substr(from), ' '));
  return pieces;
}

}  // namespace

bool TStringManager::GetNextField(const std::string& sMix, const std::string& sDivide, int32_t& startID,
                                  std::string& sField, bool JumpToNextFieldStart) {
  sField.clear();
  if (NothingAt(sMix, startID)) return false;
  const int32_t len = Len(sMix);
  while (startID <= len && IsIn(At(sMix, startID), sDivide)) ++startID;
  int32_t i = startID;
  while (i <= len && !IsIn(At(sMix, i), sDivide)) ++i;
  sField = Range(sMix, startID, i);
  startID = i;
  // When no further field exists, startID stays on the divider. The next call skips the remaining
  // dividers, reads an empty field and returns false, which ends a caller's loop.
  if (JumpToNextFieldStart && startID < len) {
    const int32_t next = FindAfter(sMix, startID, [&](char c) { return !IsIn(c, sDivide); });
    if (next > 0) startID = next;
  }
  return !sField.empty();
}

bool TStringManager::GetNextNumber(const std::string& sMix, int32_t& startID, std::string& sNumber,
                                   bool JumpToNextNumberStart, bool JumpToNextStartID) {
  sNumber.clear();
  if (NothingAt(sMix, startID)) return false;
  const int32_t len = Len(sMix);
  int32_t i = startID;
  // The first character may be a sign, a point or a digit; after it a sign ends the number, so
  // "1-2" reads as "1". Points are not counted, and "1.2.3" is read whole.
  if (IsNumberChar(At(sMix, i))) ++i;  // a sign only at the start
  while (i <= len && (IsDigit(At(sMix, i)) || At(sMix, i) == '.')) ++i;
  sNumber = Range(sMix, startID, i);
  startID = JumpToNextStartID ? i : i - 1;
  if (JumpToNextNumberStart && i < len) {
    const int32_t next = FindAfter(sMix, i, IsNumberChar);
    if (next > 0) startID = next;
  }
  return !sNumber.empty();
}

bool TStringManager::GetNextNumber01(const std::string& sMix, int32_t& startID, std::string& sNumber,
                                     bool JumpToNextNumberStart, bool JumpToNextStartID) {
  int32_t scanStart = startID;
  if (!GetNextNumber(sMix, startID, sNumber, JumpToNextNumberStart, JumpToNextStartID)) return false;
  std::string sign;
  // Each pass replaces the remembered sign, so of several lone signs the last one counts. For "-
  // 12" the first read gives "-", JumpToNextNumberStart moves startID to 3, and the next read
  // gives "12". Without that jump the next read starts on the blank and the result is false.
  while (sNumber == "+" || sNumber == "-") {
    sign = sNumber;
    // Without either jump startID stays on the sign; scan on after it rather than read it forever.
    if (startID <= scanStart) startID = scanStart + 1;
    scanStart = startID;
    if (!GetNextNumber(sMix, startID, sNumber, JumpToNextNumberStart, JumpToNextStartID)) {
      sNumber.clear();  // a sign with no number after it is no number
      return false;
    }
  }
  // A number that brings its own sign keeps it: "- +5" gives "+5". sNumber is not empty here,
  // because the last GetNextNumber returned true.
  if (!sign.empty() && !IsSign(sNumber[0])) sNumber.insert(0, sign);
  return true;
}

bool TStringManager::GetNextAlphabet(const std::string& sMix, int32_t& startID, std::string& sAlphabet,
                                     bool JumpToNextAlphabetStart, bool JumpToNextStartID) {
  sAlphabet.clear();
  if (NothingAt(sMix, startID)) return false;
  const int32_t len = Len(sMix);
  int32_t i = startID;
  while (i <= len) {
    const char c = At(sMix, i);
    // A sign without a digit behind it belongs to the word: "a-b" is read whole, while "ab-12"
    // stops at 3. A point ends the word whatever follows.
    if (IsDigit(c) || c == '.' || (IsSign(c) && i < len && IsDigit(At(sMix, i + 1)))) break;
    ++i;
  }
  sAlphabet = Range(sMix, startID, i);
  startID = JumpToNextStartID ? i : i - 1;
  // Overrides the startID set just above, whichever way JumpToNextStartID chose it.
  if (JumpToNextAlphabetStart) NextWordStart(sMix, i, startID, NotNumberChar);
  return !sAlphabet.empty();
}

bool TStringManager::GetNextAlphabet_A2Z(const std::string& sMix, int32_t& startID, std::string& sAlphabet,
                                         bool JumpToNextAlphabetStart, bool JumpToNextStartID) {
  sAlphabet.clear();
  if (NothingAt(sMix, startID)) return false;
  const int32_t len = Len(sMix);
  // If startID is not on a letter the word is empty and the result false, yet the jump still moves
  // startID: from 1 in "12ab" it goes to 3, where the next call reads "ab".
  int32_t i = startID;
  while (i <= len && IsLetter(At(sMix, i))) ++i;
  sAlphabet = Range(sMix, startID, i);
  startID = JumpToNextStartID ? i : i - 1;
  if (JumpToNextAlphabetStart) NextWordStart(sMix, i, startID, IsLetter);
  return !sAlphabet.empty();
}

bool TStringManager::GetNextAlphabet01(const std::string& sMix, int32_t& startID, std::string& sAlphabet,
                                       const std::string& sExtraDiv, bool JumpToNextAlphabetStart,
                                       bool JumpToNextStartID) {
  sAlphabet.clear();
  if (NothingAt(sMix, startID)) return false;
  const int32_t len = Len(sMix);
  auto digitAfter = [&](int32_t p) { return p < len && IsDigit(At(sMix, p + 1)); };
  int32_t p = startID;
  while (p <= len) {
    const char c = At(sMix, p);
    // The same test decides what is skipped here and what ends the word below, so the two must
    // change together. With "," as sExtraDiv, "12,ab.c-3" gives p = 4 and i = 8, hence "ab.c": the
    // point stays because a letter follows it, and the sign ends the word because a digit does.
    if (!(IsDigit(c) || IsIn(c, sExtraDiv) || ((IsSign(c) || c == '.') && digitAfter(p)))) break;
    ++p;
  }
  int32_t i = p;
  while (i <= len) {
    const char c = At(sMix, i);
    if (IsDigit(c) || IsIn(c, sExtraDiv) || ((IsSign(c) || c == '.') && digitAfter(i))) break;
    ++i;
  }
  sAlphabet = Range(sMix, p, i);
  if (JumpToNextStartID) {
    int32_t k = i;
    while (k <= len && IsIn(At(sMix, k), sExtraDiv)) ++k;
    startID = k;
  } else {
    startID = i - 1;
  }
  if (JumpToNextAlphabetStart) NextWordStart(sMix, i, startID, NotNumberChar);
  return !sAlphabet.empty();
}

bool TStringManager::IsNumber(const std::string& str) {
  return !str.empty() && std::all_of(str.begin(), str.end(), IsNumberChar);
}

bool TStringManager::GetT256Strings(const std::string& mixStr, const std::string& sDiv, int32_t& incNum,
                                    T256Strings& aStrs, bool addDivStr) {
  incNum = 0;
  for (std::string& s : aStrs) s.clear();
  int32_t startID = 1;
  std::string field;
  // The count is tested before the read, so incNum never indexes past the array. Moving field out
  // is fine, since GetNextField clears it first.
  while (incNum < static_cast<int32_t>(aStrs.size()) && GetNextField(mixStr, sDiv, startID, field, true))
    aStrs[incNum++] = std::move(field);
  if (addDivStr && incNum > 0) {
    // sDiv splits as a set of characters, but is compared and inserted here as one text. With "#",
    // "#a#b" gives "#a", "#b", and "a#b" gives "a", "#b".
    const bool leading = mixStr.compare(0, sDiv.size(), sDiv) == 0;
    for (int32_t i = leading ? 0 : 1; i < incNum; ++i) aStrs[i].insert(0, sDiv);
  }
  return incNum > 0;
}

void TStringManager::Delete_DuplicateT256Strings(T256Strings& a256s, int32_t& strNum) {
  if (strNum > static_cast<int32_t>(a256s.size())) throw ERangeError();
  int32_t kept = 0;
  // Compacts in place: entries 0..kept-1 are the survivors so far and kept never passes i, so no
  // unread entry is overwritten. "A", "a", "B" leaves "A", "B" and strNum = 2; entries from strNum
  // on keep their old text.
  for (int32_t i = 0; i < strNum; ++i) {
    bool seen = false;
    for (int32_t j = 0; j < kept && !seen; ++j) seen = SameText(a256s[j], a256s[i]);
    if (seen) continue;
    if (kept != i) a256s[kept] = a256s[i];
    ++kept;
  }
  strNum = kept;
}

void TStringManager::DivideString(const std::string& divStr, const std::string& Str, TStringArray& Strs) {
  Strs.clear();
  if (divStr.empty() || Str.empty()) return;
  if (Str.find(divStr) == std::string::npos) {
    Strs.push_back(Str);
    return;
  }
  Strs = DividePieces(divStr, Str);
}

void TStringManager::DivideString01(const std::string& divStr, const std::string& Str, TStringList* aStrs) {
  if (aStrs == nullptr) return;
  aStrs->Clear();
  if (divStr.empty() || Str.empty()) return;
  if (Str.find(divStr) == std::string::npos) {
    aStrs->Add(Str);
    return;
  }
  TStringArray pieces = DividePieces(divStr, Str);
  // back() is valid because DividePieces returns at least one piece. Only the last piece is
  // dropped when empty: "a," gives "a", but ",a" gives "", "a".
  if (pieces.back().empty()) pieces.pop_back();
  for (const std::string& s : pieces) aStrs->Add(s);
}

void TStringManager::DivideString02(const std::string& sDivideChars, const std::string& Str, TStringList* aStrs) {
  if (aStrs == nullptr) return;
  aStrs->Clear();
  if (sDivideChars.empty() || Str.empty()) return;
  int32_t startID = 1;
  std::string field;
  while (GetNextField(Str, sDivideChars, startID, field, true)) aStrs->Add(field);
}

void TStringManager::DivideStringNum(const std::string& str, TStringList*& Strs) {
  // The list is emptied or created before the test for an empty str, so the caller gets an empty
  // list in that case, not a stale or null one. The reference to the pointer carries a new list
  // back.
  if (Strs == nullptr)
    Strs = new TStringList();
  else
    Strs->Clear();
  if (str.empty()) return;
  std::string text = str;
  RegularString(text);
  TStringList* list = Strs;
  // The class comes from str, not text, because normalising may have removed leading spaces.
  CutRuns(text, IsNumberChar(str[0]), IsNumberChar, [list](const std::string& s) { list->Add(s); });
}

void TStringManager::DivideStringNum(const std::string& str, TStringArray& Strs) {
  if (str.empty()) return;
  std::string text = str;
  RegularString(text);
  Strs.clear();
  CutRuns(text, IsNumberChar(str[0]), IsNumberChar, [&Strs](const std::string& s) { Strs.push_back(s); });
}

void TStringManager::DivideStringNum_e(const std::string& str, TStringArray& Strs) {
  if (str.empty()) return;
  std::string text = str;
  RegularString(text);
  Strs.clear();
  // Counting 'e' keeps "1e5" in one run where DivideStringNum gives "1", "e", "5". It also cuts
  // ordinary words: "red" becomes "r", "e", "d".
  CutRuns(text, IsNumberCharE(str[0]), IsNumberCharE, [&Strs](const std::string& s) { Strs.push_back(s); });
}

void TStringManager::RegularString(std::string& str) {
  if (str.empty()) return;
  const size_t first = str.find_first_not_of(' ');
  if (first == std::string::npos) {
    str = " ";
    return;
  }
  const size_t last = str.find_last_not_of(' ');
  std::string result;
  result.reserve(last - first + 1);
  // str[i - 1] is read only when str[i] is a space, and str[first] is not one, so the index never
  // falls below 0. "  a   b " has first = 2 and last = 6 and becomes "a b".
  for (size_t i = first; i <= last; ++i)
    if (!(str[i] == ' ' && str[i - 1] == ' ')) result += str[i];
  str = std::move(result);
}

void TStringManager::TrimLeadTailBlank(std::string& str) { str = TrimEnds(str, ' '); }

void TStringManager::TrimLeadTailChar(std::string& str, const std::string& delCh) {
  // A delCh of several characters equals no single character: only tabs go.
  str = TrimEnds(str, delCh.size() == 1 ? static_cast<unsigned char>(delCh[0]) : -1);
}

void TStringManager::DeleteAllBlank(std::string& str) { DeleteCharacter(str, " "); }

void TStringManager::DeleteCharacter(std::string& str, const std::string& delCh) {
  if (delCh.size() != 1) return;  // one character never equals a longer or empty text
  str.erase(std::remove(str.begin(), str.end(), delCh[0]), str.end());
}

int32_t TStringManager::PosEx(const std::string& subStr, const std::string& str, int32_t frId, int32_t toId) {
  toId = std::min(toId, Len(str));
  // Tested before frId is raised to 1, so an empty window is judged by the caller's own start.
  if (frId > toId) return -1;
  const int32_t from = std::max(frId, 1);
  if (subStr.empty() || from > toId) return 0;
  const size_t at = str.find(subStr, static_cast<size_t>(from) - 1);
  // The whole match must lie inside the window; at + size is the 1-based position of its last
  // character. Testing the first match is enough, since a later one would end even further right.
  if (at == std::string::npos || at + subStr.size() > static_cast<size_t>(toId)) return 0;
  // at + 1 is the position in str, and + 1 - from makes it relative to the window. For "c" in
  // "abcabc" with frId 4, at is 5 and the result is 3.
  return static_cast<int32_t>(at) + 2 - from;
}

bool TStringManager::GetSubString(const std::string& subStr, const std::string& str, int32_t& subSTrL, int32_t& atId,
                                  const int32_t* pSttId, const int32_t* pEndId) {
  subSTrL = 0;
  atId = -1;
  if (subStr.empty() || str.empty()) return false;
  // Set before the window is checked, so the length is reported even when the search fails.
  subSTrL = Len(subStr);
  const int32_t stt = std::max(pSttId ? *pSttId : 1, 1);
  const int32_t end = pEndId ? *pEndId : Len(str);
  if (stt > end || end > Len(str)) return false;
  const size_t at = str.find(subStr, static_cast<size_t>(stt) - 1);
  // Unlike PosEx, the position counts from the start of str: "c" in "abcabc" searched from 4 gives
  // 6, not 3.
  atId = (at == std::string::npos || at + subStr.size() > static_cast<size_t>(end)) ? 0 : static_cast<int32_t>(at) + 1;
  return atId > 0;
}
