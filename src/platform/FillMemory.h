#pragma once
// Room for large arrays that are filled right after they are made. A page's first touch costs more
// than filling it, so the pages of a large block are asked for in one call rather than met one fault
// at a time, as 2 MB pages where the system grants them (one fault where 4 KB pages take 512).
// Advice only: where the system declines, the pages come by faults as usual.
#include <cstddef>
#include <vector>

// Asks for the pages of [aData, aData + aBytes); nothing for blocks under 64 KB, which come from
// memory the process holds already.
void PrepareForFill(const void* aData, std::size_t aBytes);

// Gives v room for n elements (its elements stay) and prepares that room for filling.
template <class T>
void ReserveForFill(std::vector<T>& v, std::size_t n) {
  v.reserve(n);
  PrepareForFill(v.data(), v.capacity() * sizeof(T));
}

// Empties v and gives it room for n elements, prepared for filling; room v holds already is used
// again (arrays of one pass over several models).
template <class T>
void ClearForFill(std::vector<T>& v, std::size_t n) {
  v.clear();
  if (v.capacity() >= n) return;
  std::vector<T>().swap(v);  // the old block goes before the new one is made
  v.reserve(n);
  PrepareForFill(v.data(), n * sizeof(T));
}
