#pragma once
// Work over large arrays split across the processors. Each part gets one contiguous range, so a
// part's own results can be combined in part order and come out as one pass would give them.
#include <cstddef>
#include <functional>

// How many parts ParallelFor makes of n items when no part is to have fewer than aGrain items:
// at least 1, at most the processor count.
std::size_t ParallelParts(std::size_t n, std::size_t aGrain);

// Runs aWork(begin, end, part) on each of ParallelParts(n, aGrain) ranges that together cover
// [0, n), the last on the calling thread, and returns when all are done. An exception of a part is
// raised here once every part has ended (the first part's first).
void ParallelFor(std::size_t n, std::size_t aGrain,
                 const std::function<void(std::size_t aBegin, std::size_t aEnd, std::size_t aPart)>& aWork);

// For tests: the processor count that ParallelParts splits by, in place of the machine's, so that a
// split is tested on a machine of any size; 0 gives back the machine's. Returns the count set before.
std::size_t SetParallelProcessors(std::size_t aCount);
