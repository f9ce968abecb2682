#pragma once
// Room for large arrays that are filled right after they are made. A page's first touch costs more
// than filling it, so the pages of a large block are asked for in one call rather than met one fault
// at a time, as 2 MB pages where the system grants them (one fault where 4 KB pages take 512).
// Advice only: where the system declines, the pages come by faults as usual.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// Asks for the pages of [aData, aData + aBytes); nothing for blocks under 64 KB, which come from
// memory the process holds already.
void PrepareForFill(const void* aData, std::size_t aBytes);

// Faults in the pages of a block (4 MB and more) on a second thread, lowest address first, while the
// caller fills the block from its high end (bottom-up bitmaps are decoded top row first): the system
// clears those pages beside the decoder instead of in its way. The destructor waits for the thread.
// Without a thread to spare it does nothing.
class TBackgroundFault {
 public:
  TBackgroundFault(void* aData, std::size_t aBytes);
  ~TBackgroundFault();
  TBackgroundFault(const TBackgroundFault&) = delete;
  TBackgroundFault& operator=(const TBackgroundFault&) = delete;

 private:
  std::thread FThread;
};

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

// Zeroed memory for a block that is about to be written: small blocks from calloc, large ones (1 MB and
// more) straight from the system as 2 MB pages where it grants them, which come zeroed, so nothing
// is filled twice and a 36 MB picture takes 18 page faults rather than 9,000. Release with the same
// size. Raises std::bad_alloc when there is no memory.
void* AllocateZeroed(std::size_t aBytes);
void FreeZeroed(void* aData, std::size_t aBytes) noexcept;
// Tests: when set, called before each AllocateZeroed; a probe that raises std::bad_alloc stands for
// memory that ran out (the pixel blocks do not come from operator new, which a test can replace).
extern void (*ZeroedAllocationProbe)();

// An allocator for pixel blocks over AllocateZeroed: elements made without a value are left as they
// are, so a block reads as zeros without a fill that the decoder would overwrite anyway.
template <class T>
struct TZeroedAllocator {
  using value_type = T;
  TZeroedAllocator() = default;
  template <class U>
  TZeroedAllocator(const TZeroedAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateZeroed(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { FreeZeroed(p, n * sizeof(T)); }
  // Default-initialisation: the calloc'ed bytes stay, and they are zeros (only in fresh storage: a
  // resize within the capacity leaves the old bytes).
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  friend bool operator==(const TZeroedAllocator&, const TZeroedAllocator&) { return true; }
};
