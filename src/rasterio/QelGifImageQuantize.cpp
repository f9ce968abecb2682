// The octree quantizer, the fixed palettes and the two colour reductions.
// Tests: tests/rasterio/QelGifImageTest.cpp
#include <cstring>

#include "rasterio/QelGifImage.h"

// ---- Octree ----

TOctreeNode::TOctreeNode(int32_t Level, int32_t ColorBits, int32_t& LeafCount, TReducibleNodes& ReducibleNodes) {
  // Level ColorBits holds the leaves. With ColorBits 6, levels 0 to 5 are inner nodes and each
  // path ends at level 6.
  IsLeaf = Level == ColorBits;
  if (IsLeaf) {
    // The new leaf is counted here, so whoever removes leaves must lower the same counter;
    // MergeDeepestNode does.
    ++LeafCount;
  } else {
    if (Level < 0 || Level > 7) throw ERangeError("Range check error");
    // The node goes to the head of its level's list, linked through Next. MergeDeepestNode pops
    // from the head, so the newest inner node of a level is merged first.
    Next = ReducibleNodes[size_t(Level)];
    ReducibleNodes[size_t(Level)] = this;
  }
}

// Deleting the children recursively frees the whole subtree. Next is not followed, because the
// level lists only link nodes that their parents own.
TOctreeNode::~TOctreeNode() {
  for (int i = 7; i >= 0; --i) delete Child[size_t(i)];
}

namespace {

void InsertIntoNode(TOctreeNode*& Node, uint8_t Red, uint8_t Green, uint8_t Blue, int32_t ColorBits, int32_t Level,
                    int32_t& LeafCount, TReducibleNodes& ReducibleNodes) {
  // Iterative descent: at most ColorBits + 1 levels.
  TOctreeNode** slot = &Node;
  // Node comes in by reference to the root pointer, so the first colour inserted also creates the
  // root. A node turned into a leaf by a merge ends the descent early and takes the pixel itself.
  for (;;) {
    if (!*slot) *slot = new TOctreeNode(Level, ColorBits, LeafCount, ReducibleNodes);
    TOctreeNode* n = *slot;
    if (n->IsLeaf) {
      ++n->PixelCount;
      n->RedSum += Red;
      n->GreenSum += Green;
      n->BlueSum += Blue;
      return;
    }
    const int shift = 7 - Level;
    const int mask = 0x80 >> Level;
    // One bit of each channel, highest first, picks the child. For red 200, green 100, blue 50,
    // level 0 reads bits 1, 0, 0 and gives index 4; level 1 reads 1, 1, 0 and gives index 6.
    const int index = ((Red & mask) >> shift) * 4 + ((Green & mask) >> shift) * 2 + ((Blue & mask) >> shift);
    slot = &n->Child[size_t(index)];
    ++Level;
  }
}

// Folds the children of one inner node into it, which trades several leaves for one. It returns
// without change when no inner node is left.
void MergeDeepestNode(int32_t ColorBits, int32_t& LeafCount, TReducibleNodes& ReducibleNodes) {
  // The search starts at the deepest level that can hold inner nodes and moves up. As the lists
  // below the level found are empty, each child of the chosen node is a leaf with complete sums.
  int32_t i = ColorBits - 1;
  while (i > 0 && !ReducibleNodes[size_t(i)]) --i;
  TOctreeNode* node = ReducibleNodes[size_t(i)];
  if (!node) return;
  // The node must leave the list before it becomes a leaf, or a later merge would pick it again.
  ReducibleNodes[size_t(i)] = node->Next;
  int64_t r = 0, g = 0, b = 0;
  int32_t children = 0;
  for (TOctreeNode*& c : node->Child) {
    if (!c) continue;
    r += c->RedSum;
    g += c->GreenSum;
    b += c->BlueSum;
    node->PixelCount += c->PixelCount;
    delete c;
    c = nullptr;
    ++children;
  }
  node->IsLeaf = true;
  node->RedSum = r;
  node->GreenSum = g;
  node->BlueSum = b;
  // The children vanish and the node itself becomes a leaf: three children lower the count by 2, a
  // single child leaves it unchanged.
  LeafCount -= children - 1;
}

// Walks depth first, child 0 to 7, and gives each leaf the next table entry. Index is shared
// through the recursion and ends as the number of entries filled.
void CollectLeafColors(const TOctreeNode* Node, TRGBQuadArray& Table, int32_t& Index) {
  if (Node->IsLeaf) {
    if (Index > 255) throw ERangeError("Range check error");
    RGBQUAD& q = Table[size_t(Index)];
    if (Node->PixelCount > 0) {
      // The entry is the mean of the leaf's pixels, rounded down: a red sum of 500 over 3 pixels
      // gives 166.
      q = RGBQUAD{uint8_t(Node->BlueSum / Node->PixelCount), uint8_t(Node->GreenSum / Node->PixelCount),
                  uint8_t(Node->RedSum / Node->PixelCount), 0};
    } else {
      q = RGBQUAD{0, 0, 0, 0};
    }
    ++Index;
    return;
  }
  for (const TOctreeNode* c : Node->Child)
    if (c) CollectLeafColors(c, Table, Index);
}

}  // namespace

TColorQuantizer::TColorQuantizer(int32_t MaxColors, int32_t ColorBits) : FMaxColors(MaxColors), FColorBits(ColorBits) {
  // A channel has 8 bits and the lists cover levels 0 to 7, so a deeper tree would have neither
  // bits nor lists to work with.
  RvAssert(ColorBits <= 8, "ColorBits must be 8 or less");
}

TColorQuantizer::~TColorQuantizer() { delete FTree; }

void TColorQuantizer::InsertColor(uint8_t Red, uint8_t Green, uint8_t Blue) {
  InsertIntoNode(FTree, Red, Green, Blue, FColorBits, 0, FLeafCount, FReducibleNodes);
  // An insertion adds at most one leaf, but merging a node with a single child removes none, so
  // one merge may not be enough.
  while (FLeafCount > FMaxColors) {
    const int32_t before = FLeafCount;
    MergeDeepestNode(FColorBits, FLeafCount, FReducibleNodes);
    // With a maximum of 0 the root itself ends up as the only leaf and the count stays at 1;
    // without this exit the loop would not end.
    if (FLeafCount == before && !FReducibleNodes[0]) break;  // nothing left to merge
  }
}

// Entries after the last leaf keep what the caller put there, and an empty tree changes nothing.
void TColorQuantizer::GetColorTable(TRGBQuadArray& RGBQuadArray) const {
  int32_t index = 0;
  if (FTree) CollectLeafColors(FTree, RGBQuadArray, index);
}

bool TDIBQuantizer::ProcessImage(TDIBReader& DIB) {
  TBitmap* bmp = DIB.Bitmap();
  const int32_t w = bmp->Width();
  for (int32_t y = 0; y < bmp->Height(); ++y) {
    const uint8_t* p = DIB.Scanline(y);
    // The pixels are read as blue, green, red in 3-byte steps, so the reader has to deliver 24-bit
    // rows.
    for (int32_t x = 0; x < w; ++x, p += 3) InsertColor(p[2], p[1], p[0]);
  }
  return true;
}

// ---- Palettes ----

HPALETTE CreatePaletteFromRGBQuads(const RGBQUAD* Colors, int32_t Count, bool IncludeSystemColors) {
  TMaxLogPalette p{};
  p.palVersion = 0x300;
  // A palette has at most 256 entries; the 20 system colours leave room for 236.
  Count = std::clamp(Count, 0, IncludeSystemColors ? 236 : 256);
  int32_t first = 0;
  if (IncludeSystemColors) {
    const auto& sys = DefaultPaletteEntries();
    for (int i = 0; i < 20; ++i) p.palPalEntry[i] = sys[size_t(i)];
    // Colour i lands at entry 20 + i when the system colours come first.
    first = 20;
  }
  for (int32_t i = 0; i < Count; ++i)
    p.palPalEntry[first + i] =
        PALETTEENTRY{Colors[i].rgbRed, Colors[i].rgbGreen, Colors[i].rgbBlue, Colors[i].rgbReserved};
  p.palNumEntries = uint16_t(first + Count);
  return CreatePalette(p);
}

HPALETTE BuildOctreePalette(TDIBReader& DIB, int32_t ColorCount, int32_t ColorBits, bool IncludeSystemColors) {
  // The limit applies before quantizing, so the tree merges down to the number of colours the
  // palette can really take: 256 becomes 236 with system colours.
  ColorCount = std::clamp(ColorCount, 0, IncludeSystemColors ? 236 : 256);
  TRGBQuadArray table{};  // entries past the last leaf stay black
  {
    TDIBQuantizer q(ColorCount, ColorBits);
    q.ProcessImage(DIB);
    q.GetColorTable(table);
  }
  // The palette gets ColorCount entries even if the picture has fewer colours.
  return CreatePaletteFromRGBQuads(table.data(), ColorCount, IncludeSystemColors);
}

namespace {

constexpr uint8_t PC_NOCOLLAPSE = 4;

HPALETTE GreyPalette(std::initializer_list<uint8_t> aLevels) {
  TMaxLogPalette p{};
  p.palVersion = 0x300;
  // palNumEntries serves as write position and, after the loop, as the final count.
  for (uint8_t v : aLevels) p.palPalEntry[p.palNumEntries++] = PALETTEENTRY{v, v, v, PC_NOCOLLAPSE};
  return CreatePalette(p);
}

}  // namespace

HPALETTE CreateGray256Palette() {
  TMaxLogPalette p{};
  p.palVersion = 0x300;
  p.palNumEntries = 256;
  for (int i = 0; i < 256; ++i) p.palPalEntry[i] = PALETTEENTRY{uint8_t(i), uint8_t(i), uint8_t(i), PC_NOCOLLAPSE};
  return CreatePalette(p);
}

HPALETTE CreateBlackWhitePalette() { return GreyPalette({0, 255}); }
HPALETTE CreateGray4Palette() { return GreyPalette({0, 128, 192, 255}); }
HPALETTE CreateScreenHalftonePalette() { return CheckGDIHandle(CreateHalftonePalette()); }

HPALETTE CreateReductionPalette(TColorReduction ColorReduction, const HPALETTE& CustomPalette) {
  switch (ColorReduction) {
    case rmWindows20: return DEFAULT_PALETTE();
    case rmWindows256: return CreateScreenHalftonePalette();
    case rmWindowsGray: return CreateGray4Palette();
    case rmMonochrome: return CreateBlackWhitePalette();
    case rmGrayScale: return CreateGray256Palette();
    case rmNetscape: return CreateWebSafePalette();
    case rmPalette: {
      // The result is a new palette, so the caller's custom palette is neither handed on nor
      // changed.
      HPALETTE copy = CustomPalette ? CreatePalette(*CustomPalette) : nullptr;
      if (!copy) RaiseGIFError("Missing, invalid or empty palette");
      return copy;
    }
    default: return nullptr;
  }
}

// The cases must stay in step with CreateReductionPalette: rmNetscape, for example, gets the
// web-safe palette there and its own lookup here.
std::unique_ptr<TColorLookup> CreateColorLookup(const HPALETTE& Palette, TColorReduction ColorReduction) {
  switch (ColorReduction) {
    case rmMonochrome: return std::make_unique<TMonochromeLookup>(Palette);
    case rmGrayScale: return std::make_unique<TGrayScaleLookup>(Palette);
    case rmNetscape: return std::make_unique<TNetscapeColorLookup>(Palette);
    default: return std::make_unique<TSlowColorLookup>(Palette);
  }
}

std::unique_ptr<TDitherEngine> CreateDitherer(TDitherMode DitherMode, int32_t Width, TColorLookup* Lookup) {
  switch (DitherMode) {
    case dmNearest: return std::make_unique<TDitherEngine>(Width, Lookup);
    case dmFloydSteinberg: return std::make_unique<TFloydSteinbergDitherer>(Width, Lookup);
    case dmStucki: return std::make_unique<TStuckiDitherer>(Width, Lookup);
    case dmSierra: return std::make_unique<TSierraDitherer>(Width, Lookup);
    case dmJaJuNI: return std::make_unique<TJaJuNiDitherer>(Width, Lookup);
    case dmSteveArche: return std::make_unique<TSteveArcheDitherer>(Width, Lookup);
    case dmBurkes: return std::make_unique<TBurkesDitherer>(Width, Lookup);
  }
  // A mode outside the cases gives null, which ReduceBitmapColors tests for.
  return nullptr;
}

// ---- Reductions ----

namespace {

// The serpentine mapping of every pixel of the 24-bit reader's rows into the 8-bit writer's rows.
void MapRows(TDIBReader& aReader, TDIBWriter& aWriter, TDitherEngine& aDitherer, int32_t w, int32_t h) {
  aDitherer.Reset();
  uint8_t r, g, b;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = aReader.Scanline(y);
    uint8_t* dst = aWriter.Scanline(y);
    // The ditherer decides which pixel comes next, and the row ends when its column leaves 0 to w
    // - 1 on either side. Dither has to move the column on, as nothing else in the loop does.
    for (int32_t x = aDitherer.Column(); x >= 0 && x < w; x = aDitherer.Column()) {
      const uint8_t* p = src + 3 * size_t(x);
      dst[x] = aDitherer.Dither(p[2], p[1], p[0], r, g, b);
    }
    aDitherer.NextLine();
  }
}

}  // namespace

std::unique_ptr<TBitmap> ReduceBitmapColors(TBitmap* Bitmap, TColorReduction ColorReduction, TDitherMode DitherMode,
                                            int32_t ReductionBits, const HPALETTE& CustomPalette) {
  auto result = std::make_unique<TBitmap>();
  if (ColorReduction == rmNone) {
    result->Assign(Bitmap);
    SetBitmapPixelFormat(result.get(), pf24bit);
    return result;
  }
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  // The product is taken in 64 bits: 60000 by 60000 is 3.6 billion, more than an int32_t holds.
  if (int64_t(w) * h > LargeBitmapPixelThreshold) SetBitmapPixelFormat(result.get(), pf1bit);
  TDIBReader reader(Bitmap, pf24bit);
  HPALETTE palette;
  // ReductionBits 4 asks for 16 colours. The tree depth of 6 ignores the two lowest bits of each
  // channel, so red 200 and 203 fall into the same leaf.
  if (ColorReduction == rmQuantize || ColorReduction == rmQuantizeWindows)
    palette = BuildOctreePalette(reader, 1 << std::clamp(ReductionBits, 0, 8), 6, ColorReduction == rmQuantizeWindows);
  else
    palette = CreateReductionPalette(ColorReduction, CustomPalette);
  std::unique_ptr<TColorLookup> lookup = CreateColorLookup(palette, ColorReduction);
  if (lookup->Colors() == 0) return result;
  // The ditherer gets a plain pointer to the lookup, which is declared first and so destroyed
  // after it.
  std::unique_ptr<TDitherEngine> ditherer = CreateDitherer(DitherMode, w, lookup.get());
  if (!ditherer) return result;
  TDIBWriter writer(result.get(), pf8bit, w, h, palette);
  MapRows(reader, writer, *ditherer, w, h);
  writer.UpdateBitmap();
  return result;
}

std::unique_ptr<TBitmap> ReduceColorsToPalette(TBitmap* Bitmap, int32_t& ColorCount, PALETTEENTRY* PaletteEntries,
                                               void*, void*) {
  auto result = std::make_unique<TBitmap>();
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (int64_t(w) * h > LargeBitmapPixelThreshold) SetBitmapPixelFormat(result.get(), pf1bit);
  // ColorCount is both input and output: the caller sees the clamped value, or the palette's entry
  // count if it passed PaletteEntries.
  ColorCount = std::clamp(ColorCount, 2, 256);
  TDIBReader reader(Bitmap, pf24bit);
  HPALETTE palette = BuildOctreePalette(reader, ColorCount, 6, false);
  std::unique_ptr<TColorLookup> lookup = CreateColorLookup(palette, rmQuantize);
  if (lookup->Colors() == 0) return result;
  std::unique_ptr<TDitherEngine> ditherer = CreateDitherer(dmNearest, w, lookup.get());
  TDIBWriter writer(result.get(), pf8bit, w, h, palette);
  MapRows(reader, writer, *ditherer, w, h);
  if (PaletteEntries) {
    ColorCount = palette ? palette->palNumEntries : 0;
    if (ColorCount != 0) {
      GetPaletteEntries(palette, 0, uint32_t(ColorCount), PaletteEntries);
      // PaletteEntries must have room for 256 entries, since the unused ones are cleared: with 16
      // colours, the last 240.
      if (ColorCount <= 255)
        std::memset(PaletteEntries + ColorCount, 0, size_t(256 - ColorCount) * sizeof(PALETTEENTRY));
    }
  }
  writer.UpdateBitmap();
  return result;
}
