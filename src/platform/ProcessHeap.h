#pragma once
// The process's heap policy (glibc malloc): how many arenas threads share, what freed memory the heap
// keeps, and giving it back after big releases.
#include <cstddef>
#include <cstdint>
#include <thread>

// What ConfigureProcessHeap set.
struct TProcessHeapSettings {
  int32_t ArenaMax = 0;       // M_ARENA_MAX
  int32_t MmapThreshold = 0;  // M_MMAP_THRESHOLD, bytes
  int32_t TrimThreshold = 0;  // M_TRIM_THRESHOLD, bytes
  int32_t TopPad = 0;         // M_TOP_PAD, bytes
};

// Blocks of this size and more are mapped by the C library on their own (M_MMAP_THRESHOLD).
inline constexpr std::size_t kHeapMappedBlockBytes = std::size_t{32} << 20;
// Asks for a block the C library has just mapped on its own to come in 2 MB pages where the system grants
// them, before it is first touched: on a virtual machine each 4 KB page's first touch costs an exit,
// and a fresh 40 MB block took ten times as long to fill in 4 KB pages as in 2 MB ones. Smaller blocks
// (the heap's, used again) are left alone. The allocator's entry points call it (ThreadHeap.cpp).
void AdviseLargePages(void* aBlock, std::size_t aBytes) noexcept;
// Sets the heap policy once per process; later calls do nothing. The program calls it first in main,
// before any thread starts (an arena cap does not take back arenas made before it); EglOpenDisplay calls it
// for library users.
void ConfigureProcessHeap();
// Whether ConfigureProcessHeap has run, and what it set (all zero before).
bool ProcessHeapConfigured();
TProcessHeapSettings ProcessHeapSettings();

// Gives the heap's free pages back to the system (malloc_trim). For once after a big release, when the
// released memory is free: the heap keeps freed memory for the next draw otherwise. Returns whether any
// memory went back.
bool ReturnFreeMemory();
// How many times ReturnFreeMemory has run in this process (for tests).
uint64_t ReturnFreeMemoryCount();

// ReturnFreeMemory on a thread of its own, so that the caller (the drawing thread) does not wait while it
// walks every arena, which takes from 50 ms to seconds on a busy machine. Requests made before that
// thread starts its next walk are one; a request made during a walk brings one more walk after it, as
// what was freed meanwhile may lie in an arena already walked. Where no thread can be started the caller
// walks itself, and that is said once on stderr.
void ReturnFreeMemoryLater();
// While one lives, requests only wait; when the last ends they go as one. For a release that ends
// several things, each of which asks.
class TFreeMemoryHold {
 public:
  TFreeMemoryHold();
  ~TFreeMemoryHold();
  TFreeMemoryHold(const TFreeMemoryHold&) = delete;
  TFreeMemoryHold& operator=(const TFreeMemoryHold&) = delete;
};
// Waits until every request made so far has been carried out (at once while a hold keeps them).
void AwaitFreeMemoryReturns();
// How many requests have been made in this process (for tests: several may be one walk).
uint64_t FreeMemoryReturnsAsked();
// The thread the last ReturnFreeMemory ran on (for tests: none before the first).
std::thread::id LastFreeMemoryReturnThread();
// For tests: while set, the thread of ReturnFreeMemoryLater cannot start.
void FailFreeMemoryThread(bool aFail);
