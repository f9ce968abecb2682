#pragma once
// What opening a model file takes of memory, so that an open refused for memory can say how much the
// person must free. The figures behind it, and the command that measures them, are in the .cpp.
#include <cstdint>
#include <string>

// The memory, in bytes, that opening a file of aFileBytes bytes with extension aExt (any case, with its
// dot) takes in the program: the larger of how far the address space and the resident size grow,
// the model it hands over and its drawing buffers included. aBinaryStl tells STL's two forms apart.
// Extensions without figures of their own take the largest per byte.
uint64_t ModelOpenBytes(const std::string& aExt, bool aBinaryStl, uint64_t aFileBytes);
// The same for a file on disk, its form read off it (a binary STL is exactly as long as the count in
// its header says); 0 when the file cannot be sized.
uint64_t ModelOpenBytes(const std::string& aFileName);
