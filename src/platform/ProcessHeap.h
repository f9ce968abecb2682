#pragma once
// The process's heap policy (glibc malloc): how many arenas threads share, what freed memory the heap
// keeps, and giving it back after big releases.
#include <cstdint>

// What ConfigureProcessHeap set.
struct TProcessHeapSettings {
  int32_t ArenaMax = 0;       // M_ARENA_MAX
  int32_t MmapThreshold = 0;  // M_MMAP_THRESHOLD, bytes
  int32_t TrimThreshold = 0;  // M_TRIM_THRESHOLD, bytes
  int32_t TopPad = 0;         // M_TOP_PAD, bytes
};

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
