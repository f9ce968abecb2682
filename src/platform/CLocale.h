#pragma once
// Number text in files always uses '.', whatever locale the program's shell has set.
#include <locale.h>

// The "C" locale, made once.
locale_t CNumericLocale();

// Switches this thread to the "C" locale for its lifetime (around snprintf and friends).
class TCNumericScope {
 public:
  TCNumericScope();
  ~TCNumericScope();
  TCNumericScope(const TCNumericScope&) = delete;
  TCNumericScope& operator=(const TCNumericScope&) = delete;

 private:
  locale_t FPrevious;
};
