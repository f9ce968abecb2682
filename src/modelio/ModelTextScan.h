#pragma once
// How every text model reader sees its text: lines end at LF, CRLF or a lone CR (files of old Mac
// tools), so that a text reads the same whichever system wrote it; only blanks and tabs lead and part
// words. One rule for all, so that a file reads alike in every format.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace textscan {

using std::string_view;

// Any other byte, a control byte too, belongs to its word, so a stray one makes the word what it is:
// "-2\v.5" is no number, not -2.
inline bool IsBlank(char c) {
  constexpr uint64_t kBlanks = (uint64_t{1} << ' ') | (uint64_t{1} << '\t');
  const auto u = static_cast<unsigned char>(c);
  return u <= ' ' && ((uint64_t{1} << u) & kBlanks) != 0;
}

// A byte below the blank other than the tab, or DEL: no keyword holds one and no editor types one.
inline bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u < ' ' && c != '\t') || u == 0x7F;
}

// The end of the word at p: the first blank or tab from p on, or aEnd. Eight bytes at a time while
// eight are left, as the words of a model are numbers of about that length and every one is walked.
inline const char* WordEnd(const char* p, const char* aEnd) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    while (aEnd - p >= 8) {
      uint64_t x;
      std::memcpy(&x, p, 8);
      // The high bit of each byte below '!' (a blank, a tab or another control byte); the first one
      // found is exact, as a borrow only runs on from a byte found before it.
      const uint64_t low = (x - kOnes * '!') & ~x & kHighs;
      if (low == 0) {
        p += 8;
        continue;
      }
      p += std::countr_zero(low) / 8;
      if (IsBlank(*p)) return p;
      ++p;
    }
  }
  // Most bytes lie above the blank: one comparison passes them.
  while (p != aEnd && (static_cast<unsigned char>(*p) > ' ' || !IsBlank(*p))) ++p;
  return p;
}

// Whether aWord is aLower (lower-case ASCII) in any letter case.
inline bool SameWord(string_view aWord, string_view aLower) {
  if (aWord.size() != aLower.size()) return false;
  for (std::size_t i = 0; i < aLower.size(); ++i) {
    const char c = aWord[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != aLower[i]) return false;
  }
  return true;
}

// The keyword of a line's first word: the word up to its first control byte, control bytes before it
// passed over. aGlued is set when a control byte stands before or right after it: the line is one of
// that keyword, damaged. Read as a word of its own it would be an unknown statement, passed over in
// silence, and every later element would take the number of the one after it.
inline string_view KeywordOf(string_view aWord, bool& aGlued) {
  std::size_t b = 0;
  while (b < aWord.size() && IsControl(aWord[b])) ++b;
  std::size_t e = b;
  while (e < aWord.size() && !IsControl(aWord[e])) ++e;
  aGlued = b > 0 || e < aWord.size();
  return aWord.substr(b, e - b);
}

// The unread rest of one line, word by word.
struct TCursor {
  const char* P = nullptr;
  const char* E = nullptr;

  TCursor() = default;
  TCursor(const char* aP, const char* aE) : P(aP), E(aE) {}
  explicit TCursor(string_view aLine) : TCursor(aLine.data(), aLine.data() + aLine.size()) {}

  void SkipBlanks() {
    while (P < E && IsBlank(*P)) ++P;
  }
  // The next word; empty at the end of the line.
  string_view Word() {
    SkipBlanks();
    const char* b = P;
    P = WordEnd(P, E);
    return {b, static_cast<std::size_t>(P - b)};
  }
  // The next word of a list of numbers; empty at the end of the line and where a comment ('#') starts.
  string_view Value() {
    const string_view w = Word();
    if (w.empty() || w[0] != '#') return w;
    P = E;
    return {};
  }
  // Whether only blanks are left.
  bool AtEnd() {
    SkipBlanks();
    return P == E;
  }
  // Everything left, without blanks at either end (names may hold blanks).
  string_view Rest() {
    SkipBlanks();
    const char* e = E;
    while (e > P && IsBlank(e[-1])) --e;
    return {P, static_cast<std::size_t>(e - P)};
  }
};

// The words of aLine, as TCursor reads them, into aWords (cleared first; any type with clear() and
// emplace_back(string_view)): the one way a whole line is cut into words, for the readers that look at
// a line's words side by side (ASCII STL) and the splitting operations that hand words to their callers.
template <class TWords>
void SplitWords(string_view aLine, TWords& aWords) {
  aWords.clear();
  TCursor c(aLine);
  for (string_view w = c.Word(); !w.empty(); w = c.Word()) aWords.emplace_back(w);
}

// A whole word as a decimal integer, as std::from_chars reads one, a '+' allowed too: an optional sign,
// then digits and nothing else, within int64_t. False, aValue untouched, for anything else: a bare sign,
// a fraction, an exponent, a suffix, a value beyond. Each reader then checks its own range.
inline bool ReadInteger(string_view aWord, int64_t& aValue) {
  const char* p = aWord.data();
  const char* const e = p + aWord.size();
  const bool negative = p != e && *p == '-';
  if (p != e && (*p == '-' || *p == '+')) ++p;
  if (p == e) return false;
  // Below 10^18 another digit cannot overflow 64 bits; at or above it, another one is beyond int64_t.
  constexpr uint64_t kLastRoom = 1000000000000000000u;
  uint64_t n = 0;
  for (; p != e; ++p) {
    const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (d > 9 || n >= kLastRoom) return false;
    n = n * 10 + d;
  }
  // At most 2^63 - 1, or 2^63 below zero: INT64_MIN, which the negation wraps to.
  if (n > (uint64_t{1} << 63) - (negative ? 0 : 1)) return false;
  aValue = static_cast<int64_t>(negative ? 0 - n : n);
  return true;
}

// Where the lines of a text end. The next LF and the next CR are each looked for once for all the lines
// before them: a file of lone CRs would otherwise be searched to its end once a line, and one of LFs
// alone once a line for a CR.
class TLineEnds {
 public:
  // The end of the line that starts at p: its LF or CR, or aEnd when [p, aEnd) holds neither. The
  // text up to aEnd must stay where it is till Forget().
  const char* EndOf(const char* p, const char* aEnd) {
    if (FLf == nullptr || FLf < p) FLf = Find(p, aEnd, '\n');
    if (FCr == nullptr || FCr < p) FCr = Find(p, aEnd, '\r');
    return std::min(FLf, FCr);
  }
  // Where the line after the one ending at aStop (before aEnd) starts: past the LF of a CRLF too.
  static const char* After(const char* aStop, const char* aEnd) {
    const char* next = aStop + 1;
    if (*aStop == '\r' && next < aEnd && *next == '\n') ++next;
    return next;
  }
  // For a text that moved or grew.
  void Forget() { FLf = FCr = nullptr; }

 private:
  static const char* Find(const char* p, const char* aEnd, char aByte) {
    const void* at = std::memchr(p, aByte, static_cast<std::size_t>(aEnd - p));
    return at != nullptr ? static_cast<const char*>(at) : aEnd;
  }
  const char* FLf = nullptr;
  const char* FCr = nullptr;
};

// Calls aLine for every line of aData without its line end.
template <class TLine>
void ForEachLine(string_view aData, TLine aLine) {
  const char* p = aData.data();
  const char* const end = p + aData.size();
  TLineEnds ends;
  while (p < end) {
    const char* const stop = ends.EndOf(p, end);
    aLine(string_view(p, static_cast<std::size_t>(stop - p)));
    p = stop == end ? end : TLineEnds::After(stop, end);
  }
}

}  // namespace textscan
