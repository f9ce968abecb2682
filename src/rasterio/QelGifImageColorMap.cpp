// GIF colour tables (global and local) and the header: signature, logical screen descriptor and
// global colour table.
// Tests: tests/rasterio/QelGifCodecTest.cpp
#include <cctype>
#include <climits>

#include "rasterio/QelGifImage.h"

// ---- TGIFColorMap ----

void TGIFColorMap::Clear() {
  // The array itself is emptied, so the next SetCapacity value-initialises its slots again.
  // Callers that replace the whole map run this first, which also drops the sorted flag.
  FColorMap.clear();
  FCount = 0;
  FOptimized = false;
}

// The array only grows here, and FCount is left alone, so its size is spare room and not the
// number of colours. Requests up to 16 give 16 slots and larger ones get 31 extra, capped at 256:
// 17 gives 48, and 230 gives 256. Callers keep Size at 256 or less.
void TGIFColorMap::SetCapacity(int32_t Size) {
  if (int32_t(FColorMap.size()) >= Size) return;
  FColorMap.resize(size_t(std::min(Size <= 16 ? 16 : Size + 31, 256)));
}

// An empty map writes nothing, which matches TGIFHeader::Prepare leaving the table bit clear when
// Count() is 0.
void TGIFColorMap::SaveToStream(TStream& Stream) const {
  if (FCount == 0) return;
  // One write: the entries, then zero entries up to the power of two the format needs.
  std::vector<TGIFColor> table(size_t(1) << BitsPerPixel(), TGIFColor{0, 0, 0});
  std::copy_n(FColorMap.begin(), FCount, table.begin());
  Stream.WriteBuffer(table.data(), int32_t(table.size() * sizeof(TGIFColor)));
}

// The bytes go straight into the array, so TGIFColor must have the same layout as an entry in the
// stream. FCount is set only after the read succeeds; a short stream leaves an empty map, not a
// half-filled one, and the exception goes on to the caller.
void TGIFColorMap::LoadFromStream(TStream& Stream, int32_t ACount) {
  Clear();
  ACount = std::clamp(ACount, 0, 256);
  SetCapacity(ACount);
  try {
    ReadExact(Stream, FColorMap.data(), ACount * int32_t(sizeof(TGIFColor)));
  } catch (...) {
    Clear();
    throw;
  }
  FCount = ACount;
}

int32_t TGIFColorMap::IndexOf(TColor Color) const {
  const TGIFColor c = Color2RGB(Color);
  auto same = [&](int32_t i) {
    return FColorMap[size_t(i)].Red == c.Red && FColorMap[size_t(i)].Green == c.Green &&
           FColorMap[size_t(i)].Blue == c.Blue;
  };
  // In a map sorted by use the frequent colours come first, so the search starts at the front;
  // otherwise it starts at the newest entry. With duplicate colours this decides the result: the
  // lowest index when sorted, the highest when not.
  if (FOptimized) {
    for (int32_t i = 0; i < FCount; ++i)
      if (same(i)) return i;
  } else {
    for (int32_t i = FCount - 1; i >= 0; --i)
      if (same(i)) return i;
  }
  return -1;
}

void TGIFColorMap::ImportPalette(const HPALETTE& Palette) {
  Clear();
  PALETTEENTRY entries[256];
  const int32_t n = int32_t(GetPaletteEntries(Palette, 0, 256, entries));
  if (n == 0) return;
  SetCapacity(n);
  for (int32_t i = 0; i < n; ++i)
    FColorMap[size_t(i)] = TGIFColor{entries[i].peRed, entries[i].peGreen, entries[i].peBlue};
  FCount = n;
  Changed();
}

// Map must not be this object's own array, because Clear would empty it before the copy; Assign
// guards against that case. The count is limited by the request, by the source's size and by 256,
// and a zero or negative result leaves the map empty.
void TGIFColorMap::ImportColorMap(const TColorMap& Map, int32_t ACount) {
  Clear();
  ACount = std::min({ACount, int32_t(Map.size()), 256});
  if (ACount <= 0) return;
  SetCapacity(ACount);
  std::copy_n(Map.begin(), ACount, FColorMap.begin());
  FCount = ACount;
  Changed();
}

void TGIFColorMap::ImportColorTable(const RGBQUAD* Pal, int32_t ACount) {
  Clear();
  if (ACount <= 0) return;
  // The map has already been cleared here, so a caller that catches this error finds it empty.
  if (ACount > 256) throw ERangeError();
  SetCapacity(ACount);
  for (int32_t i = 0; i < ACount; ++i) FColorMap[size_t(i)] = TGIFColor{Pal[i].rgbRed, Pal[i].rgbGreen, Pal[i].rgbBlue};
  FCount = ACount;
  Changed();
}

void TGIFColorMap::ImportDIBColors(const TBitmap* Bitmap) {
  Clear();
  RGBQUAD table[256];
  const int32_t n = Bitmap ? int32_t(Bitmap->GetColorTable(0, 256, table)) : 0;
  ImportColorTable(table, n);
  // ImportColorTable returns without notifying when there are no entries, so this call is what
  // reports a map that was emptied by a null or colourless bitmap.
  Changed();
}

HPALETTE TGIFColorMap::ExportPalette() const {
  if (FCount == 0) return nullptr;
  TMaxLogPalette p{};
  p.palVersion = 0x300;
  p.palNumEntries = uint16_t(FCount);
  // This flag asks Windows to give the entry its own system palette slot instead of matching it to
  // an existing colour.
  constexpr uint8_t PC_NOCOLLAPSE = 0x04;
  for (int32_t i = 0; i < FCount; ++i) {
    const TGIFColor& c = FColorMap[size_t(i)];
    p.palPalEntry[i] = PALETTEENTRY{c.Red, c.Green, c.Blue, PC_NOCOLLAPSE};
  }
  return CreatePalette(p);
}

int32_t TGIFColorMap::Add(TColor Color) {
  if (FCount >= 256) RaiseGIFError("Color table overflow");
  SetCapacity(FCount + 1);
  FColorMap[size_t(FCount)] = Color2RGB(Color);
  const int32_t index = FCount++;
  // The new colour goes at the end whatever its use, so the map no longer counts as sorted.
  FOptimized = false;
  Changed();
  return index;
}

// A full map still succeeds for a colour it already holds; only a new 257th colour makes Add
// raise.
int32_t TGIFColorMap::AddUnique(TColor Color) {
  const int32_t i = IndexOf(Color);
  return i >= 0 ? i : Add(Color);
}

void TGIFColorMap::Delete(int32_t Index) {
  if (Index < 0 || Index >= FCount) RaiseGIFError("Invalid color index");
  --FCount;
  // FCount is already lowered, so FCount + 1 is the old end. Deleting index 1 of 5 copies entries
  // 2 to 4 onto 1 to 3.
  std::copy(FColorMap.begin() + Index + 1, FColorMap.begin() + FCount + 1, FColorMap.begin() + Index);
  FOptimized = false;
  Changed();
}

// Reading is lenient where SetColor is strict: a bad index gives a warning and the colour of entry
// 0. Only an empty map, which has no entry to fall back on, raises.
TColor TGIFColorMap::GetColor(int32_t Index) {
  if (Index < 0 || Index >= FCount) {
    ReportWarning(gsWarning, "Invalid color index");
    if (FCount == 0) RaiseGIFError("Color table is empty");
    Index = 0;
  }
  return RGB2Color(FColorMap[size_t(Index)]);
}

void TGIFColorMap::SetColor(int32_t Index, TColor Value) {
  if (Index < 0 || Index >= FCount) RaiseGIFError("Invalid color index");
  FColorMap[size_t(Index)] = Color2RGB(Value);
  Changed();
}

void TGIFColorMap::Assign(const TGIFColorMap& Source) {
  if (&Source == this) return;
  ImportColorMap(Source.Data(), Source.Count());
  // ImportColorMap resets the flag through Clear, so it has to be copied afterwards.
  FOptimized = Source.Optimized();
  Changed();
}

// Counts are added to what Use already holds, so the global map can total several frames. The sum
// stops at INT32_MAX instead of wrapping.
void TGIFColorMap::CountFramePixels(const TGIFFrame& Frame, TColorUseArray& Use) {
  const uint8_t* p = Frame.Data();
  if (!p) return;
  // One pass into plain counters; 64-bit so that a huge frame cannot overflow them.
  std::array<int64_t, 256> counts{};
  for (int32_t i = 0, n = Frame.DataSize(); i < n; ++i) ++counts[p[i]];
  for (size_t i = 0; i < 256; ++i)
    Use[i].Count = int32_t(std::min<int64_t>(int64_t(Use[i].Count) + counts[i], INT32_MAX));
}

void TGIFColorMap::RemapPixelsOf(TGIFFrame& Frame, const TColorRemap& Map) {
  uint8_t* p = Frame.Data();
  for (int32_t i = 0, n = Frame.DataSize(); i < n; ++i) p[i] = Map[p[i]];
  if (Frame.Transparent()) {
    TGIFGCERec& gce = Frame.GraphicControlExtension()->FGCExtension;
    // The transparent index must go through the same map as the pixels, or a different colour
    // would become the transparent one.
    gce.TransparentColorIndex = Map[gce.TransparentColorIndex];
  }
  Frame.Dormant();
}

// Sorts the colours by falling pixel count and renumbers pixels to match. With counts 2, 0, 5 the
// order becomes old entries 2, 0, 1, so newIndex is 1, 2, 0 and, after the move, the unused last
// entry is cut, leaving FCount at 2.
bool TGIFColorMap::OptimizeByUse() {
  if (FCount <= 1) return false;
  FOptimized = true;
  // Entries past the count stay zero: pixels beyond the map are counted there and never sorted.
  TColorUseArray use{};
  CountColorUse(use);

  // The sort as the format's writers have always done it: equal counts keep this partition's order.
  auto sort = [&use](auto& self, int32_t L, int32_t R) -> void {
    int32_t I;
    do {
      I = L;
      int32_t J = R;
      const int32_t P = use[size_t((L + R) >> 1)].Count;
      do {
        while (use[size_t(I)].Count > P) ++I;
        while (use[size_t(J)].Count < P) --J;
        // Equal positions also count, so both indexes step past each other and the inner loop
        // ends.
        if (I <= J) {
          std::swap(use[size_t(I)], use[size_t(J)]);
          ++I;
          --J;
        }
      } while (I <= J);
      // Only the left part recurses; the outer loop carries on with the right part from I.
      if (L < J) self(self, L, J);
      L = I;
    } while (I < R);
  };
  sort(sort, 0, FCount - 1);

  bool moved = false;
  for (int32_t p = 0; p < FCount; ++p) moved |= use[size_t(p)].Index != p;
  if (!moved) return true;

  // Identity first: pixels past the map keep their values.
  TColorRemap newIndex;
  for (size_t i = 0; i < 256; ++i) newIndex[i] = uint8_t(i);
  // This inverts the sorted list: use[p].Index is the old position and p the new one.
  for (int32_t p = 0; p < FCount; ++p) newIndex[size_t(use[size_t(p)].Index)] = uint8_t(p);
  RemapFramePixels(newIndex);

  // The moves overwrite entries that are still to be read, so they need a copy as their source.
  const TColorMap old(FColorMap);
  for (int32_t p = 0; p < FCount; ++p) FColorMap[newIndex[size_t(p)]] = old[size_t(p)];
  for (int32_t p = 0; p < FCount; ++p)
    if (use[size_t(p)].Count == 0) {
      // Counts fall from front to back, so everything after the first zero is unused too.
      FCount = p;
      break;
    }
  Changed();
  return true;
}

// ---- TGIFGlobalColorMap ----

TGIFImageOwner* TGIFGlobalColorMap::Image() const { return FHeader ? FHeader->Image() : nullptr; }

void TGIFGlobalColorMap::ReportWarning(TGIFSeverity Severity, const std::string& Msg) {
  if (TGIFImageOwner* image = Image()) image->Warning(this, Severity, Msg);
}

void TGIFGlobalColorMap::CountColorUse(TColorUseArray& Use) {
  // Each entry remembers its original index, which is how OptimizeByUse traces a colour after
  // sorting.
  for (int32_t i = 0; i < FCount; ++i) Use[size_t(i)] = ColorUseEntry{0, i};
  TGIFImageOwner* image = Image();
  if (!image) return;
  TGIFImageList& frames = image->Images();
  for (int32_t i = 0; i < frames.Count(); ++i)
    if (&frames.GetFrame(i)->ActiveColorMap() == this) CountFramePixels(*frames.GetFrame(i), Use);
}

// The frames chosen here must be the same ones CountColorUse counted: those that draw with this
// map. Frames with another active map keep their pixel values.
void TGIFGlobalColorMap::RemapFramePixels(const TColorRemap& Map) {
  TGIFImageOwner* image = Image();
  if (!image) return;
  TGIFImageList& frames = image->Images();
  for (int32_t i = 0; i < frames.Count(); ++i)
    if (&frames.GetFrame(i)->ActiveColorMap() == this) RemapPixelsOf(*frames.GetFrame(i), Map);
}

bool TGIFGlobalColorMap::Optimize() {
  TGIFImageOwner* image = Image();
  // Without frames there is no use to sort by.
  if (!image || image->Images().Count() == 0) return false;
  return OptimizeByUse();
}

void TGIFGlobalColorMap::Changed() {
  if (TGIFImageOwner* image = Image()) image->SetPalette(nullptr);
}

// ---- TGIFLocalColorMap ----

void TGIFLocalColorMap::ReportWarning(TGIFSeverity Severity, const std::string& Msg) {
  if (TGIFImageOwner* image = FFrame ? FFrame->Image() : nullptr) image->Warning(this, Severity, Msg);
}

void TGIFLocalColorMap::CountColorUse(TColorUseArray& Use) {
  for (int32_t i = 0; i < FCount; ++i) Use[size_t(i)] = ColorUseEntry{0, i};
  if (FFrame) CountFramePixels(*FFrame, Use);
}

void TGIFLocalColorMap::RemapFramePixels(const TColorRemap& Map) {
  if (FFrame) RemapPixelsOf(*FFrame, Map);
}

bool TGIFLocalColorMap::Optimize() { return OptimizeByUse(); }

void TGIFLocalColorMap::Changed() {
  if (FFrame) FFrame->SetPalette(nullptr);
}

// ---- TGIFHeader ----

TGIFHeader::TGIFHeader(TGIFImageOwner* GIFImage)
    : TGIFItem(GIFImage), FColorMap(std::make_unique<TGIFGlobalColorMap>(this)) {
  // FColorMap must already exist here, which the initialiser list ensures.
  Clear();
}

TGIFHeader::~TGIFHeader() = default;

void TGIFHeader::Clear() {
  FColorMap->Clear();
  FLogicalScreenDescriptor = TLogicalScreenDescriptor{};
}

void TGIFHeader::Assign(const TGIFHeader& Source) {
  if (&Source == this) return;
  FColorMap->Assign(Source.ColorMap());
  FLogicalScreenDescriptor = Source.FLogicalScreenDescriptor;
}

void TGIFHeader::Assign(const TGIFColorMap& Source) {
  // This resets the whole screen descriptor too, including size and background index. Source must
  // not be this header's own map, since it is emptied first.
  Clear();
  FColorMap->Assign(Source);
}

void TGIFHeader::Prepare() {
  // Bit 0x80 says a table follows and 0x08 that it is sorted. With ColorResolution() 7 and
  // BitsPerPixel() 8, a filled unsorted map gives 0xF7 and a sorted one 0xFF.
  const uint32_t g = FColorMap->Count() == 0 ? 0 : FColorMap->Optimized() ? 0x88 : 0x80;
  FLogicalScreenDescriptor.PackedFields =
      uint8_t(((uint32_t(ColorResolution()) << 4) & 0x70) | g | (uint32_t(BitsPerPixel() - 1) & 7));
}

TGIFVersion TGIFHeader::GetVersion() const { return FColorMap->Optimized() || AspectRatio() != 0 ? gv89a : gv87a; }

void TGIFHeader::SaveToStream(TStream& Stream) {
  // Without an image the header decides alone, and GetVersion never gives gvUnknown, so the error
  // below can only arise from the image's answer.
  const TGIFVersion version = FImage ? FImage->Version() : GetVersion();
  if (version == gvUnknown) RaiseGIFError("Cannot save empty GIF");
  // The sort flag and the aspect ratio exist from 89a on: the header's own needs count too.
  const char* signature = std::max(version, GetVersion()) == gv89a ? "GIF89a" : "GIF87a";
  Stream.WriteBuffer(signature, 6);
  // This must run before the descriptor bytes are gathered, as both they and the table test below
  // use PackedFields.
  Prepare();
  const TLogicalScreenDescriptor& d = FLogicalScreenDescriptor;
  // Sizes are written low byte first whatever the machine's byte order: a width of 800 (0x0320)
  // becomes 0x20, 0x03.
  const uint8_t bytes[7] = {uint8_t(d.ScreenWidth),
                            uint8_t(d.ScreenWidth >> 8),
                            uint8_t(d.ScreenHeight),
                            uint8_t(d.ScreenHeight >> 8),
                            d.PackedFields,
                            d.BackgroundColorIndex,
                            d.AspectRatio};
  Stream.WriteBuffer(bytes, 7);
  if (d.PackedFields & 0x80) FColorMap->SaveToStream(Stream);
}

void TGIFHeader::LoadFromStream(TStream& Stream) {
  const int64_t start = Stream.Position();
  char signature[6];
  // Only the three letters are compared, in either case; the version characters are not checked.
  auto isGif = [&] {
    return std::toupper(uint8_t(signature[0])) == 'G' && std::toupper(uint8_t(signature[1])) == 'I' &&
           std::toupper(uint8_t(signature[2])) == 'F';
  };
  ReadExact(Stream, signature, 6);
  if (!isGif()) {
    // A GIF stream may follow 4 bytes of other data.
    Stream.SetPosition(start + 4);
    ReadExact(Stream, signature, 6);
    if (!isGif()) RaiseGIFError("Invalid GIF signature");
  }
  uint8_t b[7];
  ReadExact(Stream, b, 7);
  TLogicalScreenDescriptor& d = FLogicalScreenDescriptor;
  d.ScreenWidth = uint16_t(b[0] | b[1] << 8);
  d.ScreenHeight = uint16_t(b[2] | b[3] << 8);
  d.PackedFields = b[4];
  d.BackgroundColorIndex = b[5];
  d.AspectRatio = b[6];
  // The low three bits hold the table size as an exponent: 0 means 2 entries and 7 means 256.
  if (d.PackedFields & 0x80)
    FColorMap->LoadFromStream(Stream, 2 << (d.PackedFields & 7));
  else
    FColorMap->Clear();
}

void TGIFHeader::SetBackgroundColorIndex(uint8_t Value) {
  // With an empty map there is no range to check against, so any index is kept.
  if (FColorMap->Count() > 0 && Value >= FColorMap->Count()) {
    ReportWarning(gsWarning, "Invalid color index");
    Value = 0;
  }
  FLogicalScreenDescriptor.BackgroundColorIndex = Value;
  if (FImage) FImage->Changed(this);
}

TColor TGIFHeader::GetBackgroundColor() { return FColorMap->GetColor(BackgroundColorIndex()); }

// The colour is added to the map if it is not there, so this raises when the map is full and the
// colour is new. Indexes stay below 256, so the cast loses nothing.
void TGIFHeader::SetBackgroundColor(TColor Value) { SetBackgroundColorIndex(uint8_t(FColorMap->AddUnique(Value))); }
