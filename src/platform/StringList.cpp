/*
 * Keeps strings with an attached pointer each in one vector, either in the caller's order or
 * sorted. Adding one string, parsing text and parsing delimited text all end in AddObject, which
 * asks Find for the place on a sorted list, so loaded text obeys the same order and duplicates
 * rule as a single Add. Find is a binary search and trusts the items to be in the order of
 * CompareStrings; therefore switching Sorted on, or changing the case rule of a sorted list, sorts
 * again, while Insert, Put and Move refuse a sorted list. Loading and saving files build on
 * SetText and Text.
 */
#include "platform/StringList.h"

#include <algorithm>
#include <numeric>

#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"

namespace {

[[noreturn]] void ListIndexError(int32_t aIndex) {
  throw EListError("List index out of bounds (" + std::to_string(aIndex) + ")");
}

[[noreturn]] void SortedListError() { throw EListError("Operation not allowed on sorted list"); }

// Blanks and control characters end an unquoted item unless the delimiter is strict.
bool IsBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

}  // namespace

void TStringList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
}

// The case rule changes the order and not just equality: without case "a" comes before "B", with
// case "B" (66) comes before "a" (97).
int32_t TStringList::CompareStrings(const std::string& S1, const std::string& S2) const {
  return FCaseSensitive ? CompareStr(S1, S2) : CompareText(S1, S2);
}

// Index must already lie in 0..Count, since nothing is checked here. The new item copies S before
// the vector shifts its elements, so S may refer to a string of this list.
void TStringList::InsertItem(int32_t Index, const std::string& S, void* AObject) {
  FItems.insert(FItems.begin() + Index, TStringItem{S, AObject});
}

int32_t TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

int32_t TStringList::AddObject(const std::string& S, void* AObject) {
  // An unsorted list keeps this value and appends. On a sorted list Find overwrites it, found or
  // not, with the place where S belongs.
  int32_t index = Count();
  // The duplicates rule is reached only when the list is sorted; an unsorted list takes equal
  // strings whatever FDuplicates says.
  if (FSorted && Find(S, index)) {
    switch (FDuplicates) {
      case dupIgnore: return index;
      case dupError: throw EListError("String list does not allow duplicates");
      // Index is that of the first equal item, so the newcomer lands in front of its equals.
      case dupAccept: break;
    }
  }
  InsertItem(index, S, AObject);
  return index;
}

void TStringList::AddStrings(const TStringList& Strings) {
  // A copy first: Strings may be this list.
  const std::vector<TStringItem> items = Strings.FItems;
  // A sorted list places each item and applies its duplicates rule. With dupError a clash raises
  // midway, and the items added before it stay.
  for (const TStringItem& item : items) AddObject(item.FString, item.FObject);
}

void TStringList::Assign(const TStringList& Source) {
  if (&Source == this) return;
  FItems = Source.FItems;
  // The items arrive in Source's order, which may be unsorted or follow the other case rule, and
  // Find needs this list's own order.
  if (FSorted) Sort();
}

void TStringList::Insert(int32_t Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int32_t Index, const std::string& S, void* AObject) {
  if (FSorted) SortedListError();
  // Index equal to Count is allowed here, unlike in CheckIndex, and appends.
  if (Index < 0 || Index > Count()) ListIndexError(Index);
  InsertItem(Index, S, AObject);
}

void TStringList::Delete(int32_t Index) {
  CheckIndex(Index);
  FItems.erase(FItems.begin() + Index);
}

void TStringList::Clear() { FItems.clear(); }

const std::string& TStringList::Get(int32_t Index) const {
  CheckIndex(Index);
  return FItems[Index].FString;
}

void TStringList::Put(int32_t Index, const std::string& S) {
  if (FSorted) SortedListError();
  CheckIndex(Index);
  FItems[Index].FString = S;
}

void* TStringList::Objects(int32_t Index) const {
  CheckIndex(Index);
  return FItems[Index].FObject;
}

// Allowed on a sorted list too, because the pointer plays no part in the order.
void TStringList::PutObject(int32_t Index, void* AObject) {
  CheckIndex(Index);
  FItems[Index].FObject = AObject;
}

int32_t TStringList::IndexOf(const std::string& S) const {
  if (FSorted) {
    int32_t index = -1;
    return Find(S, index) ? index : -1;
  }
  for (int32_t i = 0; i < Count(); ++i)
    if (CompareStrings(FItems[i].FString, S) == 0) return i;
  return -1;
}

int32_t TStringList::IndexOfObject(const void* AObject) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (FItems[i].FObject == AObject) return i;
  return -1;
}

// Scans from the start even when sorted: the order is that of whole lines, not of name parts.
// "a-b=1" sorts before "a=1" because '-' (45) is below '=' (61).
int32_t TStringList::IndexOfName(const std::string& Name) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const std::string& s = FItems[i].FString;
    const size_t sep = s.find('=');
    if (sep != std::string::npos && CompareStrings(s.substr(0, sep), Name) == 0) return i;
  }
  return -1;
}

std::string TStringList::Names(int32_t Index) const {
  const std::string& s = Get(Index);
  const size_t sep = s.find('=');
  return sep == std::string::npos ? std::string() : s.substr(0, sep);
}

std::string TStringList::ValueFromIndex(int32_t Index) const {
  const std::string& s = Get(Index);
  const size_t sep = s.find('=');
  // Only the first '=' separates, so "a=b=c" has the name "a" and the value "b=c".
  return sep == std::string::npos ? std::string() : s.substr(sep + 1);
}

std::string TStringList::Values(const std::string& Name) const {
  const int32_t index = IndexOfName(Name);
  return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStringList::SetValue(const std::string& Name, const std::string& Value) {
  const int32_t index = IndexOfName(Name);
  // No entry is stored for an empty value, and a name that is not in the list is left at that.
  if (Value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  const std::string line = Name + "=" + Value;
  if (index < 0) {
    Add(line);
  } else if (FSorted) {
    // The new line sorts where the old one did only by chance: delete and add again.
    void* obj = FItems[index].FObject;
    Delete(index);
    AddObject(line, obj);
  } else {
    // Changing the string in place keeps both the position and the object pointer.
    FItems[index].FString = line;
  }
}

// Narrows lo..hi until they cross; lo is then the first item not below S. In a, b, b, c the search
// for "b" hits index 1, goes on left, rejects index 0 and ends with Index 1 and true. The search
// for "bb" ends with Index 3, the place before "c", and false. An empty list gives 0 and false.
bool TStringList::Find(const std::string& S, int32_t& Index) const {
  int32_t lo = 0;
  int32_t hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t c = CompareStrings(FItems[mid].FString, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) found = true;  // keep searching left for the first equal item
    }
  }
  Index = lo;
  return found;
}

void TStringList::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(), [this](const TStringItem& a, const TStringItem& b) {
    return CompareStrings(a.FString, b.FString) < 0;
  });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  // The compare function sees the list by index, so sort a permutation and apply it afterwards.
  std::vector<int32_t> order(FItems.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return Compare(this, a, b) < 0; });
  std::vector<TStringItem> sorted;
  sorted.reserve(FItems.size());
  // order holds each index once, so no item is moved from twice. The moves wait until sorting is
  // over because Compare reads the strings through this list.
  for (int32_t i : order) sorted.push_back(std::move(FItems[i]));
  FItems = std::move(sorted);
}

void TStringList::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FItems[Index1], FItems[Index2]);
}

void TStringList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  if (FSorted) SortedListError();
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  TStringItem item = std::move(FItems[CurIndex]);
  FItems.erase(FItems.begin() + CurIndex);
  // NewIndex counts in the list without the item, which makes it the item's final index: moving 0
  // to 2 in A, B, C, D leaves B, C, D and then gives B, C, A, D.
  FItems.insert(FItems.begin() + NewIndex, std::move(item));
}

void TStringList::SetSorted(bool Value) {
  // Switching off leaves the items in their sorted order.
  if (Value && !FSorted) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  // Items placed under the old case rule may be out of order under the new one, and Find would
  // then miss strings that are present.
  if (FSorted) Sort();
}

std::string TStringList::Text() const {
  std::string result;
  size_t size = 0;
  // One extra byte per string for its line feed, so the result is allocated once.
  for (const TStringItem& item : FItems) size += item.FString.size() + 1;
  result.reserve(size);
  for (const TStringItem& item : FItems) {
    result += item.FString;
    result += '\n';
  }
  return result;
}

void TStringList::SetText(const std::string& Value) {
  Clear();
  size_t start = 0;
  const size_t n = Value.size();
  while (start < n) {
    size_t end = start;
    while (end < n && Value[end] != '\r' && Value[end] != '\n') ++end;
    Add(Value.substr(start, end - start));
    // CR is tested before LF so that the pair counts as one break. In "a\n\rb" the two are
    // separate breaks and an empty string comes between "a" and "b".
    if (end < n && Value[end] == '\r') ++end;
    if (end < n && Value[end] == '\n') ++end;
    start = end;
  }
}

std::string TStringList::JoinDelimited(const std::vector<TStringItem>& Items, char Delim, char Quote, bool Strict) {
  // A single empty string would otherwise join to empty text, which SplitDelimited reads back as
  // no items at all.
  if (Items.size() == 1 && Items[0].FString.empty()) return std::string(2, Quote);
  std::string result;
  for (size_t i = 0; i < Items.size(); ++i) {
    const std::string& s = Items[i].FString;
    const bool quote =
        std::any_of(s.begin(), s.end(), [&](char c) { return c == Quote || c == Delim || (!Strict && IsBlank(c)); });
    if (i > 0) result += Delim;
    if (quote) {
      result += Quote;
      for (char c : s) {
        result += c;
        // Doubling an inner quote lets SplitDelimited tell it from the closing one: a"b is written
        // as "a""b".
        if (c == Quote) result += Quote;
      }
      result += Quote;
    } else {
      result += s;
    }
  }
  return result;
}

void TStringList::SplitDelimited(const std::string& Value, char Delim, char Quote) {
  // Text ends at a NUL byte, as it did for the original's null-terminated strings.
  const std::string text = Value.substr(0, Value.find('\0'));
  const bool strict = FStrictDelimiter;
  const size_t n = text.size();
  size_t p = 0;
  // Does nothing in strict mode, where blanks belong to the items.
  auto skipBlanks = [&] {
    if (!strict)
      while (p < n && IsBlank(text[p])) ++p;
  };
  Clear();
  skipBlanks();
  // Each round reads one item and at most one delimiter after it. Without strict mode a blank
  // separates items as well, so a "b c",d yields the three strings a, b c and d.
  while (p < n) {
    std::string s;
    if (text[p] == Quote) {
      // Quoted item: a doubled quote stands for one; an unclosed quote takes the rest.
      ++p;
      while (p < n) {
        if (text[p] == Quote) {
          if (p + 1 < n && text[p + 1] == Quote) {
            s += Quote;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        s += text[p++];
      }
    } else {
      const size_t start = p;
      while (p < n && text[p] != Delim && (strict || !IsBlank(text[p]))) ++p;
      s = text.substr(start, p - start);
    }
    Add(s);
    skipBlanks();
    if (p < n && text[p] == Delim) {
      // A delimiter at the very end announces one more, empty item that the loop would not reach:
      // "a," gives "a" and "".
      if (p + 1 == n) Add(std::string());
      ++p;
      skipBlanks();
    }
  }
}

std::string TStringList::DelimitedText() const {
  return JoinDelimited(FItems, FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TStringList::SetDelimitedText(const std::string& Value) { SplitDelimited(Value, FDelimiter, FQuoteChar); }

// The separator and the quote are fixed, but FStrictDelimiter still decides whether blanks force
// quoting.
std::string TStringList::CommaText() const { return JoinDelimited(FItems, ',', '"', FStrictDelimiter); }

void TStringList::SetCommaText(const std::string& Value) { SplitDelimited(Value, ',', '"'); }

void TStringList::LoadFromFile(const std::string& FileName) {
  std::string data;
  // Reads into a local string first, so a failure raises before SetText clears the list.
  if (!ReadWholeFile(FileName, data)) throw EStreamError("Cannot open file \"" + FileName + "\"");
  if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
  SetText(data);
}

void TStringList::SaveToFile(const std::string& FileName) const {
  const std::string data = Text();
  try {
    AtomicWriteFile(FileName, data.data(), data.size());
  } catch (const EInOutError& e) {
    // Callers see the same exception type from saving as from loading.
    throw EStreamError(e.what());
  }
}
