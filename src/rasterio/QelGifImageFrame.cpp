// GIF frames (descriptor, local colour map, pixels, extensions; rendering, masks and drawing), the
// frame's extension list, the image list with the block loop of a GIF stream, the trailer, and
// TGIFStreamImage, which reads and writes whole streams.
// Tests: tests/rasterio/QelGifCodec*Test.cpp tests/rasterio/QelGifImageConvertTest.cpp
#include <cstring>

#include "raster/RastManage.h"
#include "rasterio/QelGifImage.h"

namespace {

// Loaders read one of these bytes to choose the next block, then step back with Seek(-1), so the
// block's own reader meets the byte again.
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;

// Item, already in List, reads itself; when that fails it leaves the list and is freed, and the
// error passes on.
void LoadOrFree(TGIFList& List, TGIFItem* Item, TStream& Stream) {
  try {
    Item->LoadFromStream(Stream);
  } catch (...) {
    List.Remove(Item);
    delete Item;
    throw;
  }
}

uint8_t StreamPercentOf(TStream& Stream) {
  // A stream of size 0 reports 0 percent, which also avoids the division. Position 50 in 200 bytes
  // gives 25.
  const int64_t size = Stream.Size();
  return size > 0 ? uint8_t(std::clamp<int64_t>(Stream.Position() * 100 / size, 0, 100)) : 0;
}

}  // namespace

// ---- TGIFFrame ----

TGIFFrame::TGIFFrame(TGIFImageOwner* GIFImage)
    : TGIFItem(GIFImage),
      FColorMap(std::make_unique<TGIFLocalColorMap>(this)),
      FExtensions(std::make_unique<TGIFExtensionList>(this)) {
  // A frame with an owner enters that owner's list by itself, so callers must add only frames
  // built without one. The destructor takes it out again.
  if (FImage) FImage->Images().Add(this);
}

TGIFFrame::~TGIFFrame() {
  if (FImage) FImage->Images().Remove(this);
  Clear();
}

void TGIFFrame::Clear() {
  FExtensions->Clear();
  FColorMap->Clear();
  FreeImageData();
  FImageDescriptor = TImageDescriptor{};
  // Transparent() and the renderers read through FGCE, so it is nulled together with the extension
  // list.
  FGCE = nullptr;
  Dormant();
}

// Drops the rendered forms but keeps the pixels, descriptor and extensions, so the next Bitmap()
// call can render the frame again.
void TGIFFrame::Dormant() {
  FreeBitmap();
  FreeMask();
  FreePalette();
}

// Swapping with an empty vector gives the memory back; clear() would keep the capacity.
void TGIFFrame::FreeImageData() { std::vector<uint8_t>().swap(FData); }
void TGIFFrame::FreeBitmap() { FBitmap.reset(); }
void TGIFFrame::FreePalette() { FLocalPalette.reset(); }

// FNeedMask says the mask has not been worked out since the last change. A null FMask alone can't
// say that, because a frame without transparent pixels also ends up with none.
void TGIFFrame::FreeMask() {
  FMask.reset();
  FNeedMask = true;
}

void TGIFFrame::AllocateImageData() {
  FreeImageData();
  // Rows are stored without padding, one byte per pixel, so row y starts at y * Width(). A frame
  // with a zero side keeps FData empty.
  const size_t size = size_t(Width()) * size_t(Height());
  if (size > 0) FData.resize(size);
}

void TGIFFrame::ClearImageData() {
  std::fill(FData.begin(), FData.end(), Transparent() ? FGCE->TransparentColorIndex() : uint8_t(0));
}

// Pixels are allocated on first use, filled with the transparent index or 0. A frame with a zero
// side still has none afterwards and raises the error.
void TGIFFrame::NeedImageData() {
  if (FData.empty()) {
    AllocateImageData();
    ClearImageData();
  }
  if (FData.empty()) RaiseGIFError("Image is empty");
}

// The pointer holds only until the pixel buffer is reallocated, as SetBounds does on a change of
// size. Writing through it leaves a rendered bitmap and mask in place; SetPixel is the route that
// drops them.
uint8_t* TGIFFrame::GetScanline(int32_t y) {
  if (y < 0 || y >= Height()) RaiseGIFError("Invalid pixel coordinates");
  NeedImageData();
  return FData.data() + size_t(y) * size_t(Width());
}

uint8_t TGIFFrame::GetPixel(int32_t x, int32_t y) {
  if (x < 0 || x >= Width()) RaiseGIFError("Invalid pixel coordinates");
  return GetScanline(y)[x];
}

void TGIFFrame::SetPixel(int32_t x, int32_t y, uint8_t Value) {
  if (x < 0 || x >= Width()) RaiseGIFError("Invalid pixel coordinates");
  uint8_t& pixel = GetScanline(y)[x];
  // An unchanged pixel returns before the colour check and keeps the rendered bitmap. The check in
  // turn comes before anything is freed, so a refused value leaves the frame as it was.
  if (pixel == Value) return;
  if (Value >= ActiveColorMap().Count()) RaiseGIFError("Color not in color table");
  FreeBitmap();
  FreeMask();
  pixel = Value;
}

bool TGIFFrame::Transparent() const { return FGCE && FGCE->Transparent(); }

void TGIFFrame::SetInterlaced(bool Value) {
  FImageDescriptor.PackedFields =
      uint8_t(Value ? FImageDescriptor.PackedFields | 0x40 : FImageDescriptor.PackedFields & ~0x40u);
}

// The local table wins, then the picture's global one. With neither, the empty local table is
// returned, so the reference is valid but Count() can be 0.
TGIFColorMap& TGIFFrame::ActiveColorMap() {
  if (FColorMap->Count() > 0) return *FColorMap;
  if (FImage && FImage->Header().ColorMap().Count() != 0) return FImage->Header().ColorMap();
  return *FColorMap;
}

TGIFVersion TGIFFrame::GetVersion() const {
  // An optimized local table already calls for 89a. Otherwise the highest version among the
  // extensions decides, and the loop stops once 89a is reached, as nothing ranks above it here.
  TGIFVersion v = FColorMap->Optimized() ? gv89a : gv87a;
  for (int32_t i = 0; i < FExtensions->Count() && v != gv89a; ++i) v = std::max(v, FExtensions->GetItem(i)->Version());
  return v;
}

void TGIFFrame::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // The edges are summed in 64 bits so that large arguments can't wrap past the check. Everything
  // is checked before the descriptor changes, so a refused call alters nothing.
  const int64_t right = int64_t(ALeft) + AWidth, bottom = int64_t(ATop) + AHeight;
  if (ALeft < 0 || ATop < 0 || AWidth < 0 || AHeight < 0 || right > 65535 || bottom > 65535 ||
      int64_t(AWidth) * AHeight > TBitmap::MaxPixels)
    RaiseGIFError("Invalid image size");
  const bool resized = AWidth != Width() || AHeight != Height();
  FImageDescriptor.Left = uint16_t(ALeft);
  FImageDescriptor.Top = uint16_t(ATop);
  FImageDescriptor.Width = uint16_t(AWidth);
  FImageDescriptor.Height = uint16_t(AHeight);
  // A new size discards the old pixels and starts from the fill value. Moving the frame, or
  // passing the size it already has, keeps them; LoadFromStream relies on this after decoding.
  if (resized) {
    FreeBitmap();
    FreeMask();
    AllocateImageData();
    ClearImageData();
  }
  if (!FImage) return;
  // The logical screen only grows here. The warning is for a screen that already had a size: a
  // side of 0 takes the frame's edge silently, while a screen 100 wide stretched to 120 is
  // reported.
  bool grew = false;
  if (FImage->GetWidth() < right) {
    grew |= FImage->GetWidth() > 0;
    FImage->SetWidth(int32_t(right));
  }
  if (FImage->GetHeight() < bottom) {
    grew |= FImage->GetHeight() > 0;
    FImage->SetHeight(int32_t(bottom));
  }
  if (grew) ReportWarning(gsWarning, "Image exceeds Logical Screen size");
}

void TGIFFrame::PrepareDescriptor() {
  // Only the interlace flag 0x40 and bit 0x10 survive; the colour table bits are derived afresh
  // from the local table. 0x80 says a table follows, 0x20 that it is sorted, and the low three
  // bits give its size.
  uint8_t packed = FImageDescriptor.PackedFields & (0x40 | 0x10);
  if (FColorMap->Count() > 0) {
    packed |= 0x80;
    if (FColorMap->Optimized()) packed |= 0x20;
    packed |= uint8_t(ColorResolution() & 7);
  }
  FImageDescriptor.PackedFields = packed;
}

void TGIFFrame::SaveToStream(TStream& Stream) {
  // Extensions precede the image they belong to. A frame without pixels writes nothing more, and
  // LoadFromStream accepts such an extensions-only frame.
  FExtensions->SaveToStream(Stream);
  if (Empty()) return;
  PrepareDescriptor();
  const TImageDescriptor& d = FImageDescriptor;
  // 16-bit fields go out low byte first: a width of 300 is written as 0x2C, 0x01.
  const uint8_t bytes[10] = {kImageSeparator,        uint8_t(d.Left),  uint8_t(d.Left >> 8),  uint8_t(d.Top),
                             uint8_t(d.Top >> 8),    uint8_t(d.Width), uint8_t(d.Width >> 8), uint8_t(d.Height),
                             uint8_t(d.Height >> 8), d.PackedFields};
  Stream.WriteBuffer(bytes, 10);
  FColorMap->SaveToStream(Stream);
  EncodeFrameData(*this, Stream);
}

void TGIFFrame::LoadFromStream(TStream& Stream) {
  Clear();
  FExtensions->LoadFromStream(Stream);
  uint8_t next = 0;
  // A stream that ends after the extensions is no error; the frame simply has no image. Otherwise
  // the byte is put back, for the descriptor read below or for the list, which looks for the
  // trailer itself.
  if (Stream.Read(&next, 1) != 1) return;
  Stream.Seek(-1, soCurrent);
  if (next == kTrailer || next == 0) return;  // extensions only

  uint8_t b[10];
  ReadExact(Stream, b, 10);
  if (b[0] != kImageSeparator) RaiseGIFError("Invalid GIF data");
  TImageDescriptor d{b[0],
                     uint16_t(b[1] | b[2] << 8),
                     uint16_t(b[3] | b[4] << 8),
                     uint16_t(b[5] | b[6] << 8),
                     uint16_t(b[7] | b[8] << 8),
                     b[9]};
  int32_t W = d.Width, H = d.Height;
  const int32_t screenW = FImage ? FImage->GetWidth() : 0, screenH = FImage ? FImage->GetHeight() : 0;
  if (W == 0 || H == 0) {
    // Such a frame has no size of its own: only a screen that needs no justifying lends it its own.
    if (int64_t(screenW) * screenH > GIFMaxBlankScreenPixels) RaiseGIFError("Invalid image size");
    W = screenW;
    H = screenH;
    ReportWarning(gsWarning, "Image exceeds Logical Screen size");
  }
  // The stream's rows are W wide and H high; what is kept is bounded by the logical screen (by
  // 65535 where the screen has no size) and by the pixel limit, checked before anything is allocated.
  const int32_t streamW = W, streamH = H;
  const int32_t maxRight = screenW > 0 ? screenW : 65535, maxBottom = screenH > 0 ? screenH : 65535;
  if (d.Left + W > maxRight || d.Top + H > maxBottom) {
    // On a screen 100 wide, a frame at Left 80 with width 40 keeps 20 columns, and one at Left 120
    // keeps 0. The decoder still gets the unclipped 40 as streamW, because the compressed data
    // holds full rows.
    W = std::clamp(maxRight - d.Left, 0, W);
    H = std::clamp(maxBottom - d.Top, 0, H);
    ReportWarning(gsWarning, screenW > 0 || screenH > 0 ? "Image exceeds Logical Screen size" : "Invalid image size");
  }
  if (int64_t(W) * H > TBitmap::MaxPixels) RaiseGIFError("Invalid image size");
  d.Width = uint16_t(W);
  d.Height = uint16_t(H);
  FImageDescriptor = d;
  // The low three bits n stand for 2 << n entries: 0 gives 2 and 7 gives 256.
  if (d.PackedFields & 0x80) FColorMap->LoadFromStream(Stream, 2 << (d.PackedFields & 7));
  DecodeFrameData(*this, Stream, streamW, streamH);
  if (!Empty()) {
    // The size is the one already stored, so the decoded pixels stay. The call serves to give a
    // screen side that was 0 the frame's extent.
    SetBounds(Left(), Top(), Width(), Height());
    if (RenderFramesOnLoad) Bitmap();
  }
}

// ---- Rendering ----

void TGIFFrame::RenderProgress(TProgressStage Stage, uint8_t Percent, bool RedrawNow) {
  if (FImage) FImage->NotifyProgress(this, Stage, Percent, RedrawNow, TRect{0, 0, 0, 0}, "Rendering");
}

TBitmap* TGIFFrame::Bitmap() {
  // The rendered bitmap is cached and remains the frame's property. An empty frame gives null,
  // which callers have to expect.
  if (FBitmap || Empty()) return FBitmap.get();
  RenderProgress(psStarting, 0, false);
  FBitmap = FImage && FImage->ShouldDither() ? RenderDitheredBitmap() : RenderIndexedBitmap();
  RenderProgress(psEnding, 100, FImage && FImage->PaletteModified());
  return FBitmap.get();
}

void TGIFFrame::SetHasBitmap(bool Value) {
  if (Value)
    Bitmap();
  else
    FreeBitmap();
}

bool TGIFFrame::HasMask() {
  // The mask is a by-product of rendering, so a bitmap that is already cached must be dropped
  // first, or Bitmap() would return it without building a mask. The result is false when no pixel
  // uses the transparent index.
  if (FNeedMask && Transparent()) {
    FreeBitmap();
    Bitmap();
  }
  return FMask != nullptr;
}

std::unique_ptr<TBitmap> TGIFFrame::NewBitmap() {
  auto bitmap = std::make_unique<TBitmap>();
  // Sizing a large bitmap costs little at 1 bit.
  if (int64_t(Width()) * Height() > LargeBitmapPixelThreshold) SetBitmapPixelFormat(bitmap.get(), pf1bit);
  return bitmap;
}

void TGIFFrame::StartMask(std::vector<uint8_t>& Rows) const {
  // Mask rows are one bit per pixel, rounded up to 16 bits: a width of 20 takes 4 bytes.
  // FinishMask and both renderers compute the same stride, so the formula must change in all of
  // them together.
  Rows.assign(size_t((Width() + 15) / 16 * 2) * size_t(Height()), 0);
}

void TGIFFrame::FinishMask(const std::vector<uint8_t>& Rows, bool AnySet) {
  // Clearing the flag even when no bit was set keeps HasMask from rendering again on every call.
  FNeedMask = false;
  if (!AnySet) return;
  auto mask = std::make_unique<TBitmap>();
  SetBitmapPixelFormat(mask.get(), pf1bit);
  mask->SetSize(Width(), Height());
  // Bit 0 shows as black and bit 1, a transparent pixel, as white. MaskedStretchBlt depends on
  // this, taking the source only where the mask is black.
  const RGBQUAD table[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  mask->SetColorTable(0, 2, table);
  const size_t stride = size_t((Width() + 15) / 16 * 2);
  for (int32_t y = 0; y < Height(); ++y) std::memcpy(mask->ScanLine(y), Rows.data() + size_t(y) * stride, stride);
  FMask = std::move(mask);
}

std::unique_ptr<TBitmap> TGIFFrame::RenderIndexedBitmap() {
  auto bitmap = NewBitmap();
  const int32_t W = Width(), H = Height();
  // The mask is built only if it is still due, so a new rendering after FreeBitmap() alone keeps
  // the existing one.
  const bool building = FNeedMask && Transparent();
  const uint8_t transparent = Transparent() ? FGCE->TransparentColorIndex() : 0;
  const size_t maskStride = size_t((W + 15) / 16 * 2);
  std::vector<uint8_t> mask;
  bool anySet = false;
  if (building) StartMask(mask);
  {
    TDIBWriter writer(bitmap.get(), pf8bit, W, H, Palette());
    for (int32_t y = 0; y < H; ++y) {
      const uint8_t* src = FData.data() + size_t(y) * size_t(W);
      // Pixels are copied as plain indices; the palette given to the writer supplies their
      // colours.
      std::memcpy(writer.Scanline(y), src, size_t(W));
      if (building) {
        uint8_t* m = mask.data() + size_t(y) * maskStride;
        for (int32_t x = 0; x < W; ++x)
          if (src[x] == transparent) {
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
            m[x >> 3] |= uint8_t(0x80 >> (x & 7));
            anySet = true;
          }
      }
      // Progress is reported every 32 rows; row 64 of 200 gives 32 percent.
      if ((y & 31) == 0) RenderProgress(psRunning, uint8_t(int64_t(y) * 100 / H), false);
    }
  }
  FNeedMask = false;
  if (building) FinishMask(mask, anySet);
  return bitmap;
}

std::unique_ptr<TBitmap> TGIFFrame::RenderDitheredBitmap() {
  auto bitmap = NewBitmap();
  const int32_t W = Width(), H = Height();
  const HPALETTE palette = Palette();
  TNetscapeColorLookup lookup(palette);
  TFloydSteinbergDitherer ditherer(W, &lookup);
  ditherer.Reset();
  const bool transparent = Transparent();
  const uint8_t transparentIndex = transparent ? FGCE->TransparentColorIndex() : 0;
  const bool building = FNeedMask && transparent;
  const size_t maskStride = size_t((W + 15) / 16 * 2);
  std::vector<uint8_t> mask;
  bool anySet = false;
  uint8_t fill = 0;
  TGIFColorMap& map = ActiveColorMap();
  if (building) {
    StartMask(mask);
    const TColor c = map.GetColor(transparentIndex);
    // Transparent pixels are skipped by the dithering below, so the row is first filled with one
    // index derived from the transparent colour. Black gives 1, white gives 180 + 30 + 5 + 1 =
    // 216, and red 102, green 51, blue 204 give 72 + 6 + 4 + 1 = 83.
    fill = uint8_t(MulDiv(36, GetRValue(c), 51) + MulDiv(6, GetGValue(c), 51) + GetBValue(c) / 51 + 1);
  }
  {
    TDIBWriter writer(bitmap.get(), pf8bit, W, H, palette);
    for (int32_t y = 0; y < H; ++y) {
      const uint8_t* src = FData.data() + size_t(y) * size_t(W);
      uint8_t* dst = writer.Scanline(y);
      uint8_t* m = building ? mask.data() + size_t(y) * maskStride : nullptr;
      if (building) std::memset(dst, fill, size_t(W));
      for (int32_t i = 0; i < W; ++i) {
        // The column comes from the ditherer, while i only counts the steps, so the ditherer
        // decides the order in which a row is walked. Using i as the column would break that.
        const int32_t x = ditherer.Column();
        const uint8_t p = src[x];
        if (transparent && p == transparentIndex) {
          // Left as it is; only the column moves on, the error is not diffused.
          if (m) {
            m[x >> 3] |= uint8_t(0x80 >> (x & 7));
            anySet = true;
          }
          ditherer.NextColumn();
          continue;
        }
        // An index beyond the table goes through GetColor instead of reading past the end of the
        // table's data.
        const TGIFColor c = p < map.Count() ? map.Data()[p] : TGIFColorMap::Color2RGB(map.GetColor(p));
        uint8_t r, g, b;
        dst[x] = ditherer.Dither(c.Red, c.Green, c.Blue, r, g, b);
      }
      ditherer.NextLine();
      if ((y & 31) == 0) RenderProgress(psRunning, uint8_t(int64_t(y) * 100 / H), false);
    }
  }
  FNeedMask = false;
  if (building) FinishMask(mask, anySet);
  return bitmap;
}

HPALETTE TGIFFrame::Palette() {
  // The rendered bitmap's palette comes first, then one set or cached earlier. When dithering, the
  // web-safe palette replaces the colour tables. A frame without a local table asks the picture
  // and does not cache the answer, so a later change of the picture's palette is seen.
  if (FBitmap && FBitmap->Palette()) return FBitmap->Palette();
  if (FLocalPalette) return FLocalPalette;
  if (FImage && FImage->ShouldDither()) return FLocalPalette = CreateWebSafePalette();
  if (FColorMap->Count() == 0) return FImage ? FImage->GetPalette() : nullptr;
  return FLocalPalette = FColorMap->ExportPalette();
}

void TGIFFrame::SetPalette(const HPALETTE& Value) {
  if (Value == FLocalPalette) return;
  FLocalPalette = Value;
  // Palette() prefers the bitmap's own palette, so a bitmap rendered with another one must go, or
  // the new value would stay hidden behind it.
  if (FBitmap && FBitmap->Palette() != Value) {
    FreeBitmap();
    if (FImage) {
      FImage->SetPaletteModified(true);
      FImage->Changed(this);
    }
  }
}

void TGIFFrame::AssignTo(TBitmap* Dest) {
  if (Dest) Dest->Assign(Bitmap());
}

// ---- Drawing ----

TRect TGIFFrame::ScaleRect(const TRect& DestRect) {
  const int32_t W = DestRect.Right - DestRect.Left, H = DestRect.Bottom - DestRect.Top;
  // Without a picture the frame's own extent stands for the logical screen.
  int32_t IW = FImage ? FImage->GetWidth() : 0, IH = FImage ? FImage->GetHeight() : 0;
  if (IW <= 0) IW = std::max(Left() + Width(), 1);
  if (IH <= 0) IH = std::max(Top() + Height(), 1);
  // Both edges are scaled, not the width, so frames that touch on the screen also touch after
  // rounding. With a screen 200 wide, a frame at Left 50 with width 100 drawn into 0..400 lands on
  // 100..300.
  return TRect{DestRect.Left + MulDiv(Left(), W, IW), DestRect.Top + MulDiv(Top(), H, IH),
               DestRect.Left + MulDiv(Left() + Width(), W, IW), DestRect.Top + MulDiv(Top() + Height(), H, IH)};
}

void TGIFFrame::Draw(TCanvas& ACanvas, const TRect& Rect, bool DoTransparent, bool DoTile) {
  // Tiling gets the unscaled rectangle because StretchDraw adds the frame's offset to each copy
  // itself.
  StretchDraw(ACanvas, DoTile ? Rect : ScaleRect(Rect), DoTransparent, DoTile);
}

void TGIFFrame::StretchDraw(TCanvas& ACanvas, const TRect& Rect, bool DoTransparent, bool DoTile) {
  // HasMask() has to run before the bitmap pointer is taken: it may free the cached bitmap and
  // render a new one, which would leave an earlier pointer dangling.
  const bool masked = DoTransparent && Transparent() && HasMask();
  const TBitmap* bitmap = Bitmap();
  if (!bitmap) return;
  auto place = [&](const TRect& r) {
    if (masked)
      MaskedStretchBlt(ACanvas, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, *bitmap, 0, 0, Width(), Height(),
                       *FMask, 0, 0);
    else
      ACanvas.StretchDraw(r, bitmap);
  };
  if (!DoTile) {
    place(Rect);
    return;
  }
  // Copies at the frame's own size, one logical screen apart.
  const int32_t stepX = std::max(FImage && FImage->GetWidth() > 0 ? FImage->GetWidth() : int32_t(Width()), 1);
  const int32_t stepY = std::max(FImage && FImage->GetHeight() > 0 ? FImage->GetHeight() : int32_t(Height()), 1);
  // The 64-bit counters can't overflow when a step passes the rectangle's edge. Each copy starts
  // before the right and bottom edges but may extend beyond them.
  for (int64_t y = int64_t(Rect.Top) + Top(); y < Rect.Bottom; y += stepY)
    for (int64_t x = int64_t(Rect.Left) + Left(); x < Rect.Right; x += stepX)
      place(TRect{int32_t(x), int32_t(y), int32_t(x) + Width(), int32_t(y) + Height()});
}

bool MaskedStretchBlt(TCanvas& Dest, int32_t X, int32_t Y, int32_t W, int32_t H, const TBitmap& Source, int32_t SX,
                      int32_t SY, int32_t SW, int32_t SH, const TBitmap& Mask, int32_t MX, int32_t MY) {
  const TBitmap& target = Dest.Bitmap();
  // Work is limited to the part of the target that is actually covered, so the scratch bitmaps
  // never exceed the target's size. An area that is empty or wholly outside counts as success.
  const int32_t x0 = std::max(X, 0), y0 = std::max(Y, 0);
  const int32_t x1 = int32_t(std::min<int64_t>(int64_t(X) + W, target.Width()));
  const int32_t y1 = int32_t(std::min<int64_t>(int64_t(Y) + H, target.Height()));
  if (W <= 0 || H <= 0 || SW <= 0 || SH <= 0 || x0 >= x1 || y0 >= y1) return true;
  const int32_t cw = x1 - x0, ch = y1 - y0;
  // The part of a bitmap at (AX, AY), AW x AH (the bitmap itself when that is all of it).
  auto part = [](const TBitmap& Bitmap, int32_t AX, int32_t AY, int32_t AW, int32_t AH, TBitmap& Scratch) {
    // The result may point into Scratch, which is why both scratch bitmaps are declared by the
    // caller and live until the blending is done.
    if (AX == 0 && AY == 0 && AW == Bitmap.Width() && AH == Bitmap.Height()) return &Bitmap;
    SetBitmapPixelFormat(&Scratch, pf32bit);
    Scratch.SetSize(AW, AH);
    Scratch.Canvas().Draw(-AX, -AY, &Bitmap);
    return static_cast<const TBitmap*>(&Scratch);
  };
  TBitmap sourcePart, maskPart;
  const TBitmap* source = part(Source, SX, SY, SW, SH, sourcePart);
  const TBitmap* mask = part(Mask, MX, MY, SW, SH, maskPart);
  // The destination's pixels, the stretched source and the stretched mask over the same area.
  TBitmap back, front, cover;
  for (TBitmap* b : {&back, &front, &cover}) {
    SetBitmapPixelFormat(b, pf32bit);
    b->SetSize(cw, ch);
  }
  back.Canvas().Draw(-x0, -y0, &target);
  // The full rectangle is kept, only shifted, so clipping does not change the scale. With X = -10,
  // W = 50 and a target 30 wide, the scratch is 30 wide and the image is stretched over -10..40.
  const TRect at{X - x0, Y - y0, X - x0 + W, Y - y0 + H};
  front.Canvas().StretchDraw(at, source);
  cover.Canvas().StretchDraw(at, mask);
  for (int32_t y = 0; y < ch; ++y) {
    auto* b = reinterpret_cast<RGBQUAD*>(back.ScanLine(y));
    const auto* f = reinterpret_cast<const RGBQUAD*>(front.ScanLine(y));
    const auto* c = reinterpret_cast<const RGBQUAD*>(cover.ScanLine(y));
    // The source replaces the destination only where the mask is exactly black; any other value
    // keeps what was there.
    for (int32_t x = 0; x < cw; ++x)
      if (c[x].rgbRed == 0 && c[x].rgbGreen == 0 && c[x].rgbBlue == 0) b[x] = f[x];
  }
  Dest.Draw(x0, y0, &back);
  return true;
}

// ---- TGIFExtensionList ----

TGIFImageOwner* TGIFExtensionList::GetImage() const { return FFrame ? FFrame->Image() : nullptr; }

void TGIFExtensionList::LoadFromStream(TStream& Stream) {
  uint8_t b = 0;
  if (Stream.Read(&b, 1) != 1) return;
  while (b != kImageSeparator && b != kTrailer) {
    if (b != kExtensionIntroducer) {
      // The list ends here without an error. The offending byte is put back after the loop, and
      // the frame's loader decides what to make of it.
      ReportWarning(gsWarning, "Invalid extension introducer");
      break;
    }
    const TGIFExtensionClass found = TGIFExtension::FindExtension(Stream);
    // Finding the class moved past the label, so one byte is given back for the extension's own
    // loader to read.
    Stream.Seek(-1, soCurrent);
    // A label nobody registered is kept as raw sub-blocks.
    TGIFExtension* extension = found ? found->Create(FFrame) : new TGIFUnknownExtension(FFrame);
    // The extension joins the list before it loads, as LoadOrFree takes it out again on failure.
    Add(extension);
    LoadOrFree(*this, extension, Stream);
    if (Stream.Read(&b, 1) != 1) return;
  }
  Stream.Seek(-1, soCurrent);
}

void TGIFExtensionList::Assign(TGIFExtensionList& Source) {
  if (&Source != this) CopyThroughStream(Source, *this);
}

// ---- TGIFImageList ----

void TGIFImageList::LoadFromStream(TStream& Stream) {
  uint8_t b = 0;
  // Zero bytes between blocks are tolerated as padding. The helper leaves the first other byte in
  // b, or returns false at the end of the stream, which ends the list quietly.
  auto skipZeros = [&] {
    do
      if (Stream.Read(&b, 1) != 1) return false;
    while (b == 0);
    return true;
  };
  if (!skipZeros()) return;
  while (b != kTrailer) {
    Stream.Seek(-1, soCurrent);
    if (b != kExtensionIntroducer && b != kImageSeparator) {
      // Frames read so far are kept. The unknown byte has been put back, so the trailer's loader
      // meets it next and gives its own warning.
      ReportWarning(gsWarning, "Unknown GIF block type");
      return;
    }
    auto* frame = new TGIFFrame(FImage);  // joins its picture's list, which is this one
    if (!FImage) Add(frame);
    LoadOrFree(*this, frame, Stream);
    if (FImage)
      FImage->NotifyProgress(this, psRunning, StreamPercentOf(Stream), RenderFramesOnLoad, TRect{0, 0, 0, 0},
                             "Loading");
    // A frame with neither pixels nor extensions carries nothing worth saving. It is removed
    // explicitly because the destructor leaves a list only through an owner, and there may be
    // none.
    if (frame->Empty() && frame->Extensions().Count() == 0) {
      Remove(frame);
      delete frame;
    }
    if (!skipZeros()) return;
  }
  // The trailer byte is put back for TGIFTrailer to read.
  Stream.Seek(-1, soCurrent);
}

void TGIFImageList::SaveToStream(TStream& Stream) {
  for (int32_t i = 0; i < Count(); ++i) {
    GetFrame(i)->SaveToStream(Stream);
    if (FImage)
      FImage->NotifyProgress(this, psRunning, uint8_t((i + 1) * 100 / Count()), false, TRect{0, 0, 0, 0}, "Saving");
  }
}

// ---- TGIFTrailer ----

void TGIFTrailer::SaveToStream(TStream& Stream) { WriteByteToStream(Stream, kTrailer); }

void TGIFTrailer::LoadFromStream(TStream& Stream) {
  uint8_t b = 0;
  // A stream that ends without a trailer is accepted silently, and a wrong byte brings only a
  // warning.
  if (Stream.Read(&b, 1) == 1 && b != kTrailer) ReportWarning(gsWarning, "Invalid Image trailer");
}

// ---- TGIFStreamImage ----

TGIFStreamImage::TGIFStreamImage()
    : FImages(std::make_unique<TGIFImageList>(this)), FHeader(std::make_unique<TGIFHeader>(this)) {}

TGIFStreamImage::~TGIFStreamImage() {
  // The frames leave the list as they go: free them while it is whole.
  FImages->Clear();
}

void TGIFStreamImage::Clear() {
  FImages->Clear();
  FHeader->Clear();
  FGlobalPalette.reset();
}

void TGIFStreamImage::LoadFromStream(TStream& Stream) {
  NotifyProgress(this, psStarting, 0, false, TRect{0, 0, 0, 0}, "Loading");
  // The previous picture is dropped before reading, so a failed load does not bring it back. What
  // the catch block restores is the stream position.
  Clear();
  const int64_t start = Stream.Position();
  try {
    FHeader->LoadFromStream(Stream);
    FImages->LoadFromStream(Stream);
    // This has to follow the images, since it weighs the screen against the pixels the frames
    // hold.
    CheckScreenSize();
    TGIFTrailer trailer(this);
    trailer.LoadFromStream(Stream);
    Changed(this);
  } catch (...) {
    Stream.SetPosition(start);
    NotifyProgress(this, psEnding, 0, true, TRect{0, 0, 0, 0}, "Loading");
    throw;
  }
  NotifyProgress(this, psEnding, 100, true, TRect{0, 0, 0, 0}, "Loading");
}

void TGIFStreamImage::SaveToStream(TStream& Stream) { WriteStream(Stream); }

void TGIFStreamImage::LoadFromFile(const std::string& FileName) {
  TMemoryStream s;
  s.LoadFromFile(FileName);
  LoadFromStream(s);
}

void TGIFStreamImage::SaveToFile(const std::string& FileName) {
  // The whole picture is encoded in memory first, so an encoding error leaves an existing file
  // untouched.
  TMemoryStream s;
  SaveToStream(s);
  s.SaveToFile(FileName);
}

void TGIFStreamImage::SetWidth(int32_t Value) {
  // ScreenSide may raise the requested value to keep every frame inside, and the comparison uses
  // the raised one. Asking for 50 when a frame ends at 120 and the screen is 120 wide changes
  // nothing and notifies nobody.
  if ((Value = ScreenSide(Value, true)) == GetWidth()) return;
  FHeader->SetWidth(uint16_t(Value));
  Changed(this);
}

void TGIFStreamImage::SetHeight(int32_t Value) {
  if ((Value = ScreenSide(Value, false)) == GetHeight()) return;
  FHeader->SetHeight(uint16_t(Value));
  Changed(this);
}

TGIFVersion TGIFStreamImage::Version() { return FramesVersion(); }

int32_t TGIFStreamImage::BitsPerPixel() { return LargestBitsPerPixel(); }

HPALETTE TGIFStreamImage::GetPalette() { return TablePalette(FInsideGetPalette, FGlobalPalette); }

// ---- TGIFImageOwner ----

void TGIFImageOwner::WriteStream(TStream& Stream) {
  NotifyProgress(this, psStarting, 0, false, TRect{0, 0, 0, 0}, "Saving");
  try {
    Header().SaveToStream(Stream);
    Images().SaveToStream(Stream);
    TGIFTrailer trailer(this);
    trailer.SaveToStream(Stream);
  } catch (...) {
    NotifyProgress(this, psEnding, 0, false, TRect{0, 0, 0, 0}, "Saving");
    throw;
  }
  NotifyProgress(this, psEnding, 100, false, TRect{0, 0, 0, 0}, "Saving");
}

int32_t TGIFImageOwner::ScreenSide(int32_t Value, bool Across) {
  // A value out of range counts as 0 and is then raised to the furthest frame edge: -1 with frames
  // ending at 80 and 120 gives 120, and without frames 0.
  if (Value < 0 || Value > 65535) Value = 0;
  TGIFImageList& frames = Images();
  for (int32_t i = 0; i < frames.Count(); ++i) {
    const TRect r = frames.GetFrame(i)->BoundsRect();
    Value = std::max(Value, Across ? r.Right : r.Bottom);
  }
  return Value;
}

void TGIFImageOwner::CheckScreenSize() {
  // A large screen must be backed by pixel data, with the frames' sizes added up even where they
  // overlap. If 10000 x 10000 is above the limit, the frames need 100,000,000 bytes between them.
  // Smaller screens pass unchecked.
  const int64_t screen = int64_t(GetWidth()) * GetHeight();
  if (screen <= GIFMaxBlankScreenPixels) return;
  TGIFImageList& frames = Images();
  int64_t covered = 0;
  for (int32_t i = 0; i < frames.Count() && covered < screen; ++i) covered += frames.GetFrame(i)->DataSize();
  if (covered < screen) RaiseGIFError("Invalid image size");
}

TGIFVersion TGIFImageOwner::FramesVersion() {
  TGIFImageList& frames = Images();
  // Without frames the result stays gvUnknown.
  TGIFVersion v = gvUnknown;
  for (int32_t i = 0; i < frames.Count() && v != gv89a; ++i) v = std::max(v, frames.GetFrame(i)->Version());
  return v;
}

int32_t TGIFImageOwner::LargestBitsPerPixel() {
  TGIFImageList& frames = Images();
  int32_t bits = Header().BitsPerPixel();
  for (int32_t i = 0; i < frames.Count(); ++i) bits = std::max(bits, frames.GetFrame(i)->BitsPerPixel());
  return bits;
}

HPALETTE TGIFImageOwner::TablePalette(bool& Inside, HPALETTE& Cached, const HPALETTE& Preferred) {
  // The first frame without colours of its own asks back here: that cycle means there are none.
  if (Inside) RaiseGIFError("No global or local color table defined");
  Inside = true;
  // The guard resets the flag on every way out, including an exception from the nested call. That
  // nested call raises before it has a guard of its own, so only the outermost call clears the
  // flag.
  struct TGuard {
    bool& Flag;
    ~TGuard() { Flag = false; }
  } guard{Inside};
  // The preferred palette is returned without being cached. Below it, the web-safe and global
  // palettes are cached, while one borrowed from the first frame is asked for anew each time.
  if (Preferred) return Preferred;
  if (Cached) return Cached;
  if (ShouldDither()) return Cached = CreateWebSafePalette();
  TGIFColorMap& global = Header().ColorMap();
  if (global.Count() > 0) return Cached = global.ExportPalette();
  return Images().Count() > 0 ? Images().GetFrame(0)->Palette() : nullptr;
}

void TGIFStreamImage::NotifyProgress(const void* Sender, TProgressStage Stage, uint8_t PercentDone, bool, const TRect&,
                                     const std::string& Msg) {
  if (OnProgress) OnProgress(Sender, Stage, PercentDone, Msg);
}

void TGIFStreamImage::Warning(const void* Sender, TGIFSeverity Severity, const std::string& Msg) {
  // With a handler set, even an error is only reported and the caller goes on. Without one, an
  // error raises and milder messages are dropped.
  if (OnWarning)
    OnWarning(Sender, Severity, Msg);
  else if (Severity == gsError)
    RaiseGIFError(Msg);
}
