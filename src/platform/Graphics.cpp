// Tests: tests/platform/BitmapTest.cpp tests/rasterio/QelGifImageTest.cpp
#include "platform/Graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Supplies colour resolution, immutable shared palettes, fixed colour tables and nearest-colour
// searches. The fixed tables are built once, on first use, and the stock palettes are copies of
// them made through CreatePalette. Nearest-colour lookup compares squared RGB distances and lets
// the lowest index win a tie, whichever route answers. TNearestColorIndex starts with a plain
// search and moves on to a memo backed by candidate lists per colour cell, all filled during
// lookups, so one object must not be used by several threads at once without a lock.
constexpr PALETTEENTRY PE(uint8_t r, uint8_t g, uint8_t b) { return PALETTEENTRY{r, g, b, 0}; }

// A light theme for the system colours, indexed by the low byte of the colour (0..30).
constexpr TColor kSystemColors[31] = {0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
                                      0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
                                      0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
                                      0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xD77800, 0xF0F0F0};

}  // namespace

TColor ColorToRGB(TColor aColor) {
  // Must come before the mask below, which would turn clNone (0x1FFFFFFF) into white.
  if (aColor == clNone || aColor == clDefault) return clBlack;
  if (aColor < 0) {
    // clWindow is 0xFF000005, so its index is 5 and the table gives white. An index past the table
    // gives black.
    const int32_t index = aColor & 0xFF;
    return index < 31 ? kSystemColors[index] : clBlack;
  }
  return aColor & 0xFFFFFF;
}

HPALETTE CreatePalette(const TMaxLogPalette& aPal) {
  const uint16_t n = std::min<uint16_t>(aPal.palNumEntries, 256);
  if (n == 0) return nullptr;
  auto pal = std::make_shared<TMaxLogPalette>();
  // Entries from n up to 255 stay zero, whatever aPal held there.
  std::memset(pal.get(), 0, sizeof(TMaxLogPalette));
  pal->palVersion = aPal.palVersion;
  pal->palNumEntries = n;
  std::memcpy(pal->palPalEntry, aPal.palPalEntry, n * sizeof(PALETTEENTRY));
  return pal;
}

uint32_t GetPaletteEntries(const HPALETTE& aPal, uint32_t aStart, uint32_t aCount, PALETTEENTRY* aEntries) {
  // Checking aStart first keeps the subtraction below from wrapping around. With 256 entries, a
  // start of 250 and a count of 10, six are copied.
  if (!aPal || aStart >= aPal->palNumEntries) return 0;
  const uint32_t n = std::min<uint32_t>(aCount, aPal->palNumEntries - aStart);
  std::memcpy(aEntries, aPal->palPalEntry + aStart, n * sizeof(PALETTEENTRY));
  return n;
}

void DeleteObject(HPALETTE& aPal) { aPal.reset(); }

uint32_t GetNearestPaletteIndex(const HPALETTE& aPal, TColor aColor) {
  if (!aPal || aPal->palNumEntries == 0) return CLR_INVALID;
  const TColor c = ColorToRGB(aColor);
  const int32_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  uint32_t best = 0;
  // Larger than any real distance, which is at most 3 * 255 * 255 = 195075, so the first entry is
  // always taken.
  int32_t bestDist = 1 << 30;
  for (uint32_t i = 0; i < aPal->palNumEntries; ++i) {
    const PALETTEENTRY& e = aPal->palPalEntry[i];
    const int32_t dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
    const int32_t d = dr * dr + dg * dg + db * db;
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

TNearestColorIndex::TNearestColorIndex(const RGBQUAD* aTable, int32_t aCount) {
  // Index is a byte, so table entries past the first 256 are left out.
  for (int32_t i = 0; i < std::min(aCount, 256); ++i)
    FEntries.push_back(TEntry{aTable[i].rgbRed, aTable[i].rgbGreen, aTable[i].rgbBlue, uint8_t(i)});
  std::stable_sort(FEntries.begin(), FEntries.end(), [](const TEntry& a, const TEntry& b) { return a.R < b.R; });
}

uint8_t TNearestColorIndex::Search(uint8_t r, uint8_t g, uint8_t b) const {
  // Entries sorted by red: walk outwards from r and stop on each side once the red distance alone
  // exceeds the best distance found (an equal one may still win a tie by its lower index).
  int32_t best = 1 << 30, bestIndex = 256;
  auto consider = [&](const TEntry& e) {
    const int32_t dr = e.R - r, dg = e.G - g, db = e.B - b;
    const int32_t d = dr * dr + dg * dg + db * db;
    // The walk visits entries in order of red, not of index, so a tie has to be settled by
    // comparing indexes.
    if (d < best || (d == best && e.Index < bestIndex)) best = d, bestIndex = e.Index;
  };
  // The first entry whose red is at least r. The loops go up from it and down from the one before
  // it, so no entry is considered twice.
  const auto mid =
      std::lower_bound(FEntries.begin(), FEntries.end(), r, [](const TEntry& e, uint8_t v) { return e.R < v; });
  for (auto it = mid; it != FEntries.end(); ++it) {
    const int32_t dr = it->R - r;
    // With a best squared distance of 25, a red difference of 5 is still considered and one of 6
    // (36) ends this side, since reds only get further away.
    if (dr * dr > best) break;
    consider(*it);
  }
  for (auto it = mid; it != FEntries.begin();) {
    --it;
    const int32_t dr = r - it->R;
    if (dr * dr > best) break;
    consider(*it);
  }
  return static_cast<uint8_t>(bestIndex);
}

uint8_t TNearestColorIndex::CellSearch(uint8_t r, uint8_t g, uint8_t b) {
  if (FCellFirst.empty()) {
    // One slot for each of the 32 * 32 * 32 cells, allocated when the first cell search needs
    // them.
    FCellFirst.assign(32768, -1);
    FCellCount.assign(32768, 0);
  }
  // The top five bits of each channel: (200, 100, 50) gives 25, 12 and 6, hence cell 25 * 1024 +
  // 12 * 32 + 6 = 25990.
  const uint32_t cell = uint32_t(r >> 3) << 10 | uint32_t(g >> 3) << 5 | uint32_t(b >> 3);
  if (FCellFirst[cell] < 0) {
    // An entry can be nearest to a colour of the cell only if its least distance to the cell is at
    // most the smallest greatest distance of any entry; ties keep their place, as the list is in
    // index order.
    const int32_t lo[3] = {r & 0xF8, g & 0xF8, b & 0xF8};
    // Yields the squared least and greatest distance from an entry to the cell. For a channel
    // value of 90 and a cell side from 96 to 103, the least is 6 and the greatest 13; a value
    // inside the side has a least of 0.
    auto span = [&](const TEntry& e, int32_t& aMin, int32_t& aMax) {
      aMin = aMax = 0;
      const int32_t v[3] = {e.R, e.G, e.B};
      for (int c = 0; c < 3; ++c) {
        const int32_t below = lo[c] - v[c], above = v[c] - (lo[c] + 7);
        const int32_t out = below > 0 ? below : (above > 0 ? above : 0);
        const int32_t far = std::max(std::abs(v[c] - lo[c]), std::abs(v[c] - lo[c] - 7));
        aMin += out * out;
        aMax += far * far;
      }
    };
    int32_t bound = 1 << 30;
    for (const TEntry& e : FEntries) {
      int32_t dMin, dMax;
      span(e, dMin, dMax);
      bound = std::min(bound, dMax);
    }
    const size_t first = FCandidates.size();
    for (const TEntry& e : FEntries) {
      int32_t dMin, dMax;
      span(e, dMin, dMax);
      if (dMin <= bound) FCandidates.push_back(e);
    }
    // Sorts only the part just added. The lists of earlier cells lie before it and must keep their
    // places.
    std::sort(FCandidates.begin() + std::ptrdiff_t(first), FCandidates.end(),
              [](const TEntry& a, const TEntry& b) { return a.Index < b.Index; });
    // An offset is kept rather than a pointer, because FCandidates may move in memory when a later
    // cell adds to it.
    FCellFirst[cell] = int32_t(first);
    FCellCount[cell] = uint16_t(FCandidates.size() - first);
  }
  const TEntry* e = FCandidates.data() + FCellFirst[cell];
  const TEntry* end = e + FCellCount[cell];
  int32_t best = 1 << 30;
  uint8_t bestIndex = 0;
  for (; e != end; ++e) {
    const int32_t dr = e->R - r, dg = e->G - g, db = e->B - b;
    const int32_t d = dr * dr + dg * dg + db * db;
    // The strict comparison gives ties to the lowest index, as the candidates are in index order.
    if (d < best) best = d, bestIndex = e->Index;
  }
  return bestIndex;
}

uint8_t TNearestColorIndex::Find(uint8_t r, uint8_t g, uint8_t b) {
  if (FEntries.empty()) return 0;
  // Single lookups go straight to the search; bulk use gets a memo, since images hold few colours.
  if (FMemoKeys.empty()) {
    // The first 15 lookups search directly; the 16th allocates the memo and is the first to use
    // it.
    if (++FLookups < 16) return Search(r, g, b);
    FMemoKeys.assign(4096, 0);
    FMemoValues.assign(4096, 0);
  }
  // Adding 1 makes black's key 1, so 0 can mark an empty slot.
  const uint32_t key = (uint32_t(r) << 16 | uint32_t(g) << 8 | b) + 1;
  const uint32_t slot = (key * 2654435761u) >> 20;  // 12-bit hash
  // Different colours can share a slot, so the full key is compared; on a mismatch the newer
  // colour takes the slot over.
  if (FMemoKeys[slot] == key) return FMemoValues[slot];
  const uint8_t found = CellSearch(r, g, b);
  FMemoKeys[slot] = key;
  FMemoValues[slot] = found;
  return found;
}

const std::array<PALETTEENTRY, 20>& DefaultPaletteEntries() {
  static const std::array<PALETTEENTRY, 20> table = {
      PE(0, 0, 0),       PE(128, 0, 0),     PE(0, 128, 0),     PE(128, 128, 0),   PE(0, 0, 128),
      PE(128, 0, 128),   PE(0, 128, 128),   PE(192, 192, 192), PE(192, 220, 192), PE(166, 202, 240),
      PE(255, 251, 240), PE(160, 160, 164), PE(128, 128, 128), PE(255, 0, 0),     PE(0, 255, 0),
      PE(255, 255, 0),   PE(0, 0, 255),     PE(255, 0, 255),   PE(0, 255, 255),   PE(255, 255, 255)};
  return table;
}

const std::array<PALETTEENTRY, 16>& SystemPalette16Entries() {
  static const std::array<PALETTEENTRY, 16> table = {
      PE(0, 0, 0),     PE(128, 0, 0),     PE(0, 128, 0),     PE(128, 128, 0),  PE(0, 0, 128), PE(128, 0, 128),
      PE(0, 128, 128), PE(192, 192, 192), PE(128, 128, 128), PE(255, 0, 0),    PE(0, 255, 0), PE(255, 255, 0),
      PE(0, 0, 255),   PE(255, 0, 255),   PE(0, 255, 255),   PE(255, 255, 255)};
  return table;
}

const std::array<PALETTEENTRY, 256>& HalftonePaletteEntries() {
  static const std::array<PALETTEENTRY, 256> table = [] {
    std::array<PALETTEENTRY, 256> t{};
    const auto& stat = DefaultPaletteEntries();
    int n = 0;
    for (int i = 0; i < 10; ++i) t[n++] = stat[i];
    // Red varies fastest, so a cube colour sits at 10 + r + 6 * g + 36 * b: levels 1, 2, 3 give
    // entry 131, the colour (51, 102, 153).
    for (int b = 0; b < 6; ++b)
      for (int g = 0; g < 6; ++g)
        for (int r = 0; r < 6; ++r) t[n++] = PE(r * 51, g * 51, b * 51);
    // Greys between the cube's six levels.
    for (int k = 1; k <= 20; ++k) {
      // Divides 0 to 255 into 21 steps, the 10 rounding to nearest: k = 1 gives 12 and k = 20
      // gives 243. Black and white are already in the table.
      const uint8_t v = static_cast<uint8_t>((k * 255 + 10) / 21);
      t[n++] = PE(v, v, v);
    }
    // Fills the last ten places: 10 + 216 + 20 + 10 = 256.
    for (int i = 10; i < 20; ++i) t[n++] = stat[i];
    return t;
  }();
  return table;
}

const std::array<PALETTEENTRY, 216>& WebSafePaletteEntries() {
  static const std::array<PALETTEENTRY, 216> table = [] {
    std::array<PALETTEENTRY, 216> t{};
    int n = 0;
    for (int b = 0; b < 6; ++b)
      for (int g = 0; g < 6; ++g)
        for (int r = 0; r < 6; ++r) t[n++] = PE(r * 51, g * 51, b * 51);
    return t;
  }();
  return table;
}

namespace {
// N must not exceed 256, the room in palPalEntry; the copy itself does not check.
template <size_t N>
HPALETTE MakePalette(const std::array<PALETTEENTRY, N>& aEntries) {
  TMaxLogPalette p{};
  p.palVersion = 0x300;
  p.palNumEntries = N;
  std::copy(aEntries.begin(), aEntries.end(), p.palPalEntry);
  return CreatePalette(p);
}
}  // namespace

// Makes a new palette on each call, unlike the two stock palettes below, which hand out one shared
// object.
HPALETTE CreateHalftonePalette() { return MakePalette(HalftonePaletteEntries()); }
HPALETTE DEFAULT_PALETTE() {
  // The static keeps its own reference, so a caller's DeleteObject drops only the caller's.
  static const HPALETTE pal = MakePalette(DefaultPaletteEntries());
  return pal;
}
HPALETTE SystemPalette16() {
  static const HPALETTE pal = MakePalette(SystemPalette16Entries());
  return pal;
}

uint32_t GetSystemPaletteEntries(uint32_t aStart, uint32_t aCount, PALETTEENTRY* aEntries) {
  const auto& t = HalftonePaletteEntries();
  // Keeps the subtraction below from wrapping; a start at or past 256 copies nothing.
  if (aStart >= t.size()) return 0;
  const uint32_t n = std::min<uint32_t>(aCount, t.size() - aStart);
  std::copy(t.begin() + aStart, t.begin() + aStart + n, aEntries);
  return n;
}

int32_t PixelFormatBits(TPixelFormat aFormat) {
  switch (aFormat) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pfDevice:
    case pf32bit: return 32;
    default: return 0;
  }
}
