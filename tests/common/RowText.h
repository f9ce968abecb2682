#pragma once
// A parameter row's text or bytes: written out, or made by a function when its test runs. GoogleTest
// makes every table of a binary, and copies each row several times, in every process of that binary
// (one a test under ctest): a row of megabytes written out there costs every test of the binary, its
// recipe nothing. Short rows stay written out; a long one is a lambda without captures.
#include <concepts>
#include <string>
#include <utility>

class TRowText {
 public:
  TRowText(const char* aText) : FText(aText) {}
  TRowText(std::string aText) : FText(std::move(aText)) {}
  template <class F>
  requires std::convertible_to<F, std::string (*)()> TRowText(F aMake) : FMake(aMake) {}

  std::string operator()() const { return FMake ? FMake() : FText; }

 private:
  std::string FText;
  std::string (*FMake)() = nullptr;
};
