#pragma once
// A caller's array passed with its bounds: the data and the highest valid index. Every index is checked,
// so a writer that runs past the end raises ERangeError after the points before it were written.
#include <cstdint>
#include <vector>

#include "platform/Errors.h"

template <class T>
struct TOpenArray {
  T* data = nullptr;
  int32_t high = -1;

  constexpr TOpenArray() = default;
  constexpr TOpenArray(T* aData, int32_t aHigh) : data(aData), high(aHigh) {}
  // A growable array viewed with its present length (the view does not follow a later resize).
  TOpenArray(std::vector<T>& aVector) : data(aVector.data()), high(static_cast<int32_t>(aVector.size()) - 1) {}

  T& operator[](int32_t aIndex) const {
    if (aIndex < 0 || aIndex > high) throw ERangeError();
    return data[aIndex];
  }
  int32_t Length() const { return high + 1; }
  T* begin() const { return data; }
  T* end() const { return data + Length(); }
};
