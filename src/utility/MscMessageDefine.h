#pragma once
// The message vocabulary: four constant word tables from which captions, progress texts and log lines
// are composed in English, e.g. Format("%s %s", {WordVerbs[33], WordNouns[34]}) gives "Enter PassWord".
// Callers address words by index, so the order of every table is part of its interface; the odd
// spellings ("Threashold", "Datumn", "Seperate") are kept because callers show them as they are.
#include <cstdint>
#include <string>
#include <string_view>

class TWordTable {
 public:
  constexpr TWordTable(const std::string_view* aWords, int32_t aCount) : FWords(aWords), FCount(aCount) {}
  // The word at aIndex (0-based); ERangeError outside the table.
  std::string operator[](int32_t aIndex) const;
  constexpr int32_t Count() const { return FCount; }

 private:
  const std::string_view* FWords;
  int32_t FCount;
};

extern const TWordTable WordVerbs;       // 82 words
extern const TWordTable WordNouns;       // 109 words
extern const TWordTable WordAdjectives;  // 41 words
extern const TWordTable WordAdverbs;     // 21 words
