// Frames made from other frames, bitmaps, icons and other pictures (TGIFFrame::Assign), and the two
// frame-level optimizations of the picture's Optimize: Crop and Merge.
#include <cstring>

#include "rasterio/QelGifImageGraphic.h"

namespace {

const TRect kNoRect{0, 0, 0, 0};

// A frame that belongs to no picture has nobody to notify, so its progress is dropped silently and
// the conversion runs the same.
void ConvertProgress(TGIFFrame& Frame, TProgressStage Stage, uint8_t Percent, bool RedrawNow = false) {
  if (TGIFImageOwner* image = Frame.Image())
    image->NotifyProgress(&Frame, Stage, Percent, RedrawNow, kNoRect, "Converting");
}

// Reports on one row in 32 to keep notifications cheap. In a 200-row frame, row 32 reports 32 *
// 100 / 200 = 16 percent. The product is taken in 64 bits so that a tall frame cannot overflow it,
// and the division is sound because callers are inside a loop over Height rows.
void RowProgress(TGIFFrame& Frame, int32_t Row) {
  if ((Row & 31) == 0) ConvertProgress(Frame, psRunning, uint8_t(int64_t(Row) * 100 / Frame.Height()));
}

// ---- Import steps: the reader's rows into the frame's pixels and local colour map ----

void Import8Bit(TGIFFrame& Frame, TDIBReader& Reader) {
  Frame.ColorMap().ImportDIBColors(Reader.Bitmap());
  const int32_t W = Frame.Width(), H = Frame.Height();
  uint8_t* pixels = Frame.Data();
  for (int32_t y = 0; y < H; ++y) {
    // Frame pixels are packed Width bytes to a row with no padding, unlike DIB rows, so each row
    // is copied on its own.
    std::memcpy(pixels + size_t(y) * size_t(W), Reader.Scanline(y), size_t(W));
    RowProgress(Frame, y);
  }
  const int32_t count = Frame.ColorMap().Count();
  // With 256 entries a byte cannot point outside the table, so the scan of the pixels is skipped.
  if (count >= 256) return;
  bool invalid = false;
  // Later code uses pixels as indexes into the table. With 16 colours, a pixel of 20 becomes 0,
  // and one warning covers the whole picture however many pixels were changed.
  for (size_t i = 0, n = size_t(W) * size_t(H); i < n; ++i)
    if (pixels[i] >= count) {
      pixels[i] = 0;
      invalid = true;
    }
  if (invalid) Frame.ReportWarning(gsWarning, "Bitmap image is not valid");
}

// Rows of Bits (1 or 4) bits a pixel, the leftmost pixel in the highest bits of its byte.
void ImportPacked(TGIFFrame& Frame, TDIBReader& Reader, int32_t Bits) {
  Frame.ColorMap().ImportDIBColors(Reader.Bitmap());
  const int32_t W = Frame.Width(), H = Frame.Height(), perByte = 8 / Bits, mask = (1 << Bits) - 1;
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* src = Reader.Scanline(y);
    uint8_t* dst = Frame.Data() + size_t(y) * size_t(W);
    // The shift brings pixel x down to the low bits and the mask drops its neighbours. With 4
    // bits, x = 3 reads byte 1 with shift 8 - 4 * 2 = 0, the low half. With 1 bit, x = 10 reads
    // byte 1 with shift 8 - 3 = 5.
    for (int32_t x = 0; x < W; ++x) dst[x] = uint8_t(src[x / perByte] >> (8 - Bits * (x % perByte + 1)) & mask);
    RowProgress(Frame, y);
  }
}

void Import4Bit(TGIFFrame& Frame, TDIBReader& Reader) { ImportPacked(Frame, Reader, 4); }
void Import1Bit(TGIFFrame& Frame, TDIBReader& Reader) { ImportPacked(Frame, Reader, 1); }

// Every distinct colour gets its own entry, in the order the pixels show them; a 257th raises
// "Color table overflow". Pictures repeat the colours just seen, so a ring of the last eight
// (colour, index) pairs answers most pixels before the table is searched.
void Import24Bit(TGIFFrame& Frame, TDIBReader& Reader) {
  struct TSlot {
    TColor Color;
    uint8_t Index;
  };
  TSlot ring[8];
  int32_t filled = 0, recent = 7;
  TGIFColorMap& map = Frame.ColorMap();
  const int32_t W = Frame.Width(), H = Frame.Height();
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* src = Reader.Scanline(y);
    uint8_t* dst = Frame.Data() + size_t(y) * size_t(W);
    for (int32_t x = 0; x < W; ++x, src += 3) {
      // DIB rows store blue first, so the bytes are taken in reverse to build the colour.
      const TColor color = RGB(src[2], src[1], src[0]);
      int32_t hit = -1;
      for (int32_t k = 0, slot = recent; k < filled; ++k, slot = (slot + 7) & 7)
        if (ring[slot].Color == color) {
          hit = slot;
          break;
        }
      if (hit < 0) {
        recent = (recent + 1) & 7;
        ring[recent] = TSlot{color, uint8_t(map.AddUnique(color))};
        filled = std::min(filled + 1, 8);
      } else {
        recent = hit;
      }
      dst[x] = ring[recent].Index;
    }
    RowProgress(Frame, y);
  }
}

// The extension registers itself with the frame in its constructor, so the pointer is not kept
// here. The index is set before the flag because SetTransparent checks the stored index against
// the colour table again.
void AddTransparentGCE(TGIFFrame& Frame, uint8_t Index) {
  auto* gce = new TGIFGraphicControlExtension(&Frame);  // becomes the frame's and joins its list
  gce->SetTransparentColorIndex(Index);
  gce->SetTransparent(true);
}

// Mask has one byte a pixel, not 0 where the frame is to be transparent. A table already full gets
// no transparent entry.
void ApplyMaskBitmap(TGIFFrame& Frame, const std::vector<uint8_t>& Mask) {
  TGIFColorMap& map = Frame.ColorMap();
  map.Optimize();
  // The count is tested after Optimize, so it is the size of the table as it now stands that
  // decides whether an entry can be added. With no room, the frame is left opaque.
  if (map.Count() == 0 || map.Count() == 256) return;
  const int32_t index = map.Add(TransparentEntryColor);
  bool any = false;
  uint8_t* pixels = Frame.Data();
  for (size_t i = 0; i < Mask.size(); ++i)
    if (Mask[i]) {
      pixels[i] = uint8_t(index);
      any = true;
    }
  if (any)
    AddTransparentGCE(Frame, uint8_t(index));
  else
    map.Delete(index);
}

// The pixels of a bitmap whose colour is Color.
std::vector<uint8_t> ColorMask(TBitmap& Bitmap24, TColor Color) {
  const int32_t W = Bitmap24.Width(), H = Bitmap24.Height();
  // A system colour has no channels of its own to compare, so it is resolved to RGB first.
  const TColor rgb = ColorToRGB(Color);
  const uint8_t r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  std::vector<uint8_t> mask(size_t(W) * size_t(H));
  TDIBReader reader(&Bitmap24, pf24bit);
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* p = reader.Scanline(y);
    for (int32_t x = 0; x < W; ++x, p += 3) mask[size_t(y) * W + x] = p[0] == b && p[1] == g && p[2] == r;
  }
  return mask;
}

// An icon's pixels are transparent where its alpha is below half.
void ApplyIconMask(TGIFFrame& Frame, const TBitmap& Icon32) {
  // Without 32-bit pixels there is no alpha byte to read, and with another size the mask would not
  // line up with the frame. In both cases the frame stays opaque.
  if (Icon32.PixelFormat() != pf32bit || Icon32.Width() != Frame.Width() || Icon32.Height() != Frame.Height()) return;
  const int32_t W = Icon32.Width(), H = Icon32.Height();
  std::vector<uint8_t> mask(size_t(W) * size_t(H));
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* p = Icon32.ScanLine(y);
    // Alpha is the fourth byte of each pixel: 127 gives a transparent pixel, 128 an opaque one, as
    // a GIF pixel cannot be partly transparent.
    for (int32_t x = 0; x < W; ++x) mask[size_t(y) * W + x] = p[4 * x + 3] < 128;
  }
  ApplyMaskBitmap(Frame, mask);
}

// The graphic drawn at (0, 0) on a 24-bit bitmap of its size.
void DrawGraphicToBitmap(TBitmap& Bitmap, const TGraphic& Graphic) {
  TBitmap picture;
  Graphic.AssignTo(&picture);
  // The bitmap may hold a partial result from a failed AssignTo in TGIFFrame::Assign, so it is
  // emptied before it gets its format and size.
  Bitmap.FreeImage();
  SetBitmapPixelFormat(&Bitmap, pf24bit);
  Bitmap.SetSize(picture.Width(), picture.Height());
  Bitmap.Canvas().Draw(0, 0, &picture);
}

struct TReductionSettings {
  TColorReduction Reduction;
  TDitherMode Dither;
  int32_t Bits;
};

// A null image or an owner that is not a TGIFImage fails the cast and gets the default settings.
TReductionSettings ReductionOf(TGIFImageOwner* Image) {
  if (auto* gif = dynamic_cast<TGIFImage*>(Image))
    return {gif->ColorReduction(), gif->DitherMode(), gif->ReductionBits()};
  return {DefaultColorReduction, DefaultDitherMode, DefaultReductionBits};
}

// ---- Merge's helpers ----

bool CanAddColor(TGIFFrame& Frame) {
  if (Frame.ColorMap().Count() > 0) return Frame.ColorMap().Count() < 256;
  const int32_t global = Frame.Image() ? Frame.Image()->Header().ColorMap().Count() : 0;
  return global >= 1 && global <= 255;
}

// A new index for the frame's transparency: one another frame of the picture already uses for it
// (only when this frame shows no pixel of that index), else a new entry.
uint8_t AddTransparentColor(TGIFFrame& Frame) {
  TGIFImageOwner* image = Frame.Image();
  if (Frame.ColorMap().Count() == 0 && image) {
    TGIFImageList& frames = image->Images();
    for (int32_t i = 0; i < frames.Count(); ++i) {
      TGIFFrame* other = frames.GetFrame(i);
      // An index can be borrowed only from a frame that also draws with the global table, since in
      // a local table the same number means another colour.
      if (other == &Frame || !other->Transparent() || other->ColorMap().Count() != 0) continue;
      const uint8_t lent = other->GraphicControlExtension()->TransparentColorIndex();
      // A pixel already using the index would vanish once it became transparent. The search ends
      // at the first frame that qualifies, whether or not its index can be lent.
      if (!std::memchr(Frame.Data(), lent, size_t(Frame.DataSize()))) return lent;
      break;
    }
  }
  if (Frame.ColorMap().Count() > 0) return uint8_t(Frame.ColorMap().Add(TransparentEntryColor));
  // Reached only with a picture: for a frame without a table of its own, CanAddColor has already
  // required a global one.
  return uint8_t(image->Header().ColorMap().Add(TransparentEntryColor));
}

// Compares by colour, so that frames with different tables can be matched. An index outside its
// table matches nothing.
bool SameColor(TGIFColorMap& A, uint8_t a, TGIFColorMap& B, uint8_t b) {
  if (a >= A.Count() || b >= B.Count()) return false;
  const TGIFColor& x = A.Data()[a];
  const TGIFColor& y = B.Data()[b];
  return x.Red == y.Red && x.Green == y.Green && x.Blue == y.Blue;
}

}  // namespace

// ---- Assign ----

void CopyGIFFrame(TGIFFrame& Dest, TGIFFrame& Source, const TGIFColorMap& Map) {
  if (!Source.Empty()) {
    Dest.SetBounds(Source.Left(), Source.Top(), Source.Width(), Source.Height());
    Dest.SetInterlaced(Source.Interlaced());
    Dest.ColorMap().Assign(Map);
    Dest.NeedImageData();
    std::memcpy(Dest.Data(), Source.Data(), size_t(Source.DataSize()));
  }
  // Frames of extensions only keep them too.
  Dest.Extensions().Assign(Source.Extensions());
}

void TGIFFrame::Assign(TGIFFrame* Source) {
  // Must come before Clear, which would otherwise destroy the very pixels to be copied.
  if (Source == this) return;
  Clear();
  // The active table may be the source picture's global one. The copy takes it as a local table,
  // so the frame looks the same in another picture.
  if (Source) CopyGIFFrame(*this, *Source, Source->ActiveColorMap());
}

// Indexed bitmaps keep their pixels and table; others are first reduced to a palette with the
// picture's settings. The matching importer then fills the frame, and transparency is added last
// because it needs the finished table. A null or empty source leaves the frame cleared.
void TGIFFrame::Assign(const TBitmap* Source) {
  Clear();
  if (!Source || Source->Width() <= 0 || Source->Height() <= 0) return;
  SetBounds(0, 0, Source->Width(), Source->Height());
  TPixelFormat format = Source->PixelFormat();
  auto bitmap = std::make_unique<TBitmap>();
  // The reduction makes its source 24-bit: it works on a copy, which also serves the mask below.
  TBitmap copy;
  const bool indexed = format == pf1bit || format == pf4bit || format == pf8bit;
  if (indexed) {
    bitmap->Assign(Source);
  } else {
    copy.Assign(Source);
    const TReductionSettings r = ReductionOf(FImage);
    // The source's palette is handed over only for rmPalette; the other reductions get an empty
    // handle.
    bitmap = ReduceBitmapColors(&copy, r.Reduction, r.Dither, r.Bits,
                                r.Reduction == rmPalette ? Source->Palette() : HPALETTE());
    format = bitmap->PixelFormat();
  }
  AllocateImageData();
  ConvertProgress(*this, psStarting, 0);
  // If the reduced bitmap is still not indexed, it is read as 24-bit, and Import24Bit builds the
  // table from its colours.
  if (format != pf1bit && format != pf4bit && format != pf8bit) format = pf24bit;
  {
    TDIBReader reader(bitmap.get(), format);
    switch (format) {
      case pf1bit: Import1Bit(*this, reader); break;
      case pf4bit: Import4Bit(*this, reader); break;
      case pf8bit: Import8Bit(*this, reader); break;
      default: Import24Bit(*this, reader); break;
    }
  }
  if (Source->Transparent) {
    if (indexed) {
      const TColor color = ColorToRGB(Source->TransparentColor());
      // A transparent colour that is not in the table cannot occur in the picture, so no extension
      // is added.
      const int32_t index = ColorMap().IndexOf(color);
      if (index >= 0) {
        // A table may hold the colour more than once: every pixel of that colour is transparent.
        const TGIFColor c = TGIFColorMap::Color2RGB(color);
        const TColorMap& table = ColorMap().Data();
        for (uint8_t& p : FData)
          if (p < ColorMap().Count() && table[p].Red == c.Red && table[p].Green == c.Green && table[p].Blue == c.Blue)
            p = uint8_t(index);
        AddTransparentGCE(*this, uint8_t(index));
      }
    } else {
      // The mask comes from the unreduced copy: reduction may have moved the transparent colour to
      // a neighbouring one, or moved other pixels onto it.
      ApplyMaskBitmap(*this, ColorMask(copy, Source->TransparentColor()));
      if (Transparent()) ColorMap().SetColor(FGCE->TransparentColorIndex(), ColorToRGB(Source->TransparentColor()));
    }
  }
  ConvertProgress(*this, psEnding, 100, FImage && FImage->PaletteModified());
}

// Turns a graphic into a bitmap and passes it to the bitmap overload. A graphic that cannot
// convert itself is drawn on a bitmap instead.
void TGIFFrame::Assign(const TGraphic* Source) {
  Clear();
  if (!Source) return;
  if (auto* gif = dynamic_cast<const TGIFImage*>(Source)) {
    if (gif->Empty()) return;
  } else if (Source->Empty()) {
    return;
  }
  const bool icon = dynamic_cast<const TIcon*>(Source) != nullptr;
  TBitmap bitmap;
  // Icons are drawn so that their colours arrive as a plain 24-bit picture. Their alpha is fetched
  // separately below, after the pixels are in the frame, because ApplyIconMask changes those
  // pixels.
  if (icon) {
    DrawGraphicToBitmap(bitmap, *Source);
  } else {
    try {
      Source->AssignTo(&bitmap);
    } catch (const std::exception&) {
      DrawGraphicToBitmap(bitmap, *Source);
    }
  }
  Assign(&bitmap);
  if (icon) {
    TBitmap withMask;
    Source->AssignTo(&withMask);
    ApplyIconMask(*this, withMask);
  }
}

void TGIFFrame::Assign(const TPicture* Source) {
  Assign(Source ? static_cast<const TGraphic*>(Source->Graphic()) : nullptr);
}

// ---- Crop ----

void TGIFFrame::Crop() {
  if (Empty() || !Transparent()) return;
  const uint8_t T = FGCE->TransparentColorIndex();
  const int32_t W = Width(), H = Height();
  // These start inside out, so the first row with a visible pixel sets all four. If right is still
  // -1 after the loop, the frame shows nothing.
  int32_t left = W, right = -1, top = H, bottom = -1;
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* row = FData.data() + size_t(y) * size_t(W);
    int32_t first = 0, last = W - 1;
    while (first < W && row[first] == T) ++first;
    // A fully transparent row must be left out here: the scan from the right has no bound of its
    // own and relies on a visible pixel to stop it.
    if (first == W) continue;
    while (row[last] == T) --last;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = y;
  }
  if (right < 0) {
    // Nothing to show: a delayed frame (or the only one) keeps a 1 x 1 place, others go.
    const int32_t frames = FImage ? FImage->Images().Count() : 1;
    // A delay still counts in the animation's timing although the frame shows nothing, so such a
    // frame must not disappear.
    if ((frames > 1 && FGCE->Delay() != 0) || frames == 1) {
      FreeImageData();
      FreeBitmap();
      FreeMask();
      SetBounds(0, 0, 1, 1);
      NeedImageData();
    } else {
      Clear();
    }
    return;
  }
  // Both edges are inclusive, hence the + 1: visible columns 3 to 7 give a width of 5.
  const int32_t w = right - left + 1, h = bottom - top + 1;
  std::vector<uint8_t> kept(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(kept.data() + size_t(y) * size_t(w), FData.data() + size_t(top + y) * size_t(W) + left, size_t(w));
  // Left and top are relative to the old frame, so they are added to its position. A frame at 10
  // with its first visible column at 3 moves to 13.
  SetBounds(Left() + left, Top() + top, w, h);
  FData = std::move(kept);
  FreeBitmap();
  FreeMask();
}

// ---- Merge ----

void TGIFFrame::Merge(TGIFFrame* Previous) {
  if (!Previous || Previous == this || Empty() || Previous->Empty()) return;
  // After these disposals Previous is no longer on the screen when this frame is drawn, so a
  // transparent pixel would show something else.
  if (TGIFGraphicControlExtension* gce = Previous->GraphicControlExtension())
    if (gce->Disposal() == dmBackground || gce->Disposal() == dmPrevious) return;
  const TRect a = BoundsRect(), b = Previous->BoundsRect();
  // The intersection in picture coordinates: columns 0 to 10 and 5 to 15 share 5 to 10. Frames
  // that do not overlap give an empty or reversed rectangle, caught by the next test.
  const TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                std::min(a.Bottom, b.Bottom)};
  if (r.Left >= r.Right || r.Top >= r.Bottom) return;
  bool known = Transparent();
  uint8_t T = known ? FGCE->TransparentColorIndex() : 0;
  if (!known && !CanAddColor(*this)) return;
  const bool prevTransparent = Previous->Transparent();
  const uint8_t prevT = prevTransparent ? Previous->GraphicControlExtension()->TransparentColorIndex() : 0;
  TGIFColorMap& map = ActiveColorMap();
  TGIFColorMap& prevMap = Previous->ActiveColorMap();
  const bool sameMap = &map == &prevMap;
  bool made = false;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    // The two frames may lie at different positions, so each pointer is offset by its own frame's
    // Left and Top while x and y stay in picture coordinates.
    uint8_t* q = FData.data() + size_t(y - Top()) * Width() + (r.Left - Left());
    const uint8_t* p = Previous->Data() + size_t(y - Previous->Top()) * Previous->Width() + (r.Left - Previous->Left());
    for (int32_t x = r.Left; x < r.Right; ++x, ++q, ++p) {
      // Where Previous is transparent, an earlier frame shows through and its colour is not known
      // here. This also means that pixels of Previous already merged away no longer match.
      if ((known && *q == T) || (prevTransparent && *p == prevT)) continue;
      if (!((sameMap && *p == *q) || SameColor(prevMap, *p, map, *q))) continue;
      // The index is made only at the first repeated pixel, so a frame with nothing in common gets
      // no extra table entry and no extension.
      if (!known) {
        T = AddTransparentColor(*this);
        known = made = true;
      }
      *q = T;
    }
  }
  FreeBitmap();
  FreeMask();
  // A frame that was transparent from the start already has its extension with this index.
  if (!made) return;
  // The frame may have an extension with the transparency flag off. It is reused, so its delay and
  // disposal survive and no second block is created.
  TGIFGraphicControlExtension* gce = FGCE ? FGCE : new TGIFGraphicControlExtension(this);
  gce->SetTransparentColorIndex(T);
  gce->SetTransparent(true);
}
