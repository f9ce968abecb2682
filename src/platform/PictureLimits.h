#pragma once
// How much memory one decoded picture may take. Every picture reader asks before it allocates, so a
// small file that declares a huge picture is refused at once instead of freezing the program.
#include <cstdint>
#include <string>

namespace rvpicture {

// The cap on one picture's pixel memory in bytes: the smaller of the settable cap (default 768 MiB,
// enough for 16384 x 16384 at 24 bits) and a quarter of the machine's memory.
int64_t MaxImageBytes();
// Sets the settable cap; 0 or less restores the default.
void SetMaxImageBytes(int64_t aBytes);
// Why a picture of aWidth x aHeight at aBits bits per pixel does not fit under MaxImageBytes ("image
// too large for memory (...)"), or empty when it fits; for readers that report failures themselves.
std::string ImageBytesRefusal(int64_t aWidth, int64_t aHeight, int32_t aBits);

// Metafiles (WMF, EMF, EPS previews) render at their bounds' size up to this many pixels, and are
// scaled into it beyond.
constexpr int64_t MaxMetafilePixels = int64_t(1) << 23;
// The scale (at most 1) that fits a drawing of aWidth x aHeight into MaxMetafilePixels, each side at
// most 16384.
double MetafileScale(int64_t aWidth, int64_t aHeight);

}  // namespace rvpicture
