// TGIFImage: state and settings, drawing, palette, frames, streams, Assign, clipboard, warnings and
// the unit's start-up. Optimize is in QelGifImageOptimize.cpp, the renderers in
// QelGifImageRenderer.cpp, the frame conversions in QelGifImageConvert.cpp.
#include "rasterio/QelGifImageGraphic.h"

#include <atomic>
#include <cstring>

#include "platform/Errors.h"
#include "platform/Streams.h"

namespace {

// Reads a caller's buffer in place: a picture file need not be copied to be read.
class TBufferReadStream : public TStream {
 public:
  // The stream keeps the pointer and never frees it, so the caller's buffer must stay in place
  // until reading is done.
  TBufferReadStream(const void* aData, size_t aSize)
      : FData(static_cast<const uint8_t*>(aData)), FSize(int64_t(aSize)) {}
  int32_t Read(void* Buffer, int32_t Count) override {
    // Seek may leave the position past the end, which makes the difference negative, so it is
    // clamped to zero. With 10 bytes and position 8, a request for 5 yields 2; from position 12 it
    // yields 0. A negative Count is raised to 0 first, which keeps the upper bound from falling
    // below the lower one.
    const int64_t n = std::clamp<int64_t>(FSize - FPosition, 0, std::max(Count, 0));
    if (n > 0) std::memcpy(Buffer, FData + FPosition, size_t(n));
    FPosition += n;
    return int32_t(n);
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    const int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : FSize;
    const int64_t to = base + Offset;
    // A target before the start fails with -1 and leaves the position as it was; one past the end
    // is accepted, and Read then returns 0.
    if (to < 0) return -1;
    return FPosition = to;
  }

 private:
  const uint8_t* FData;
  int64_t FSize;
  int64_t FPosition = 0;
};

const TRect kNoRect{0, 0, 0, 0};

std::atomic<bool> gUnitStarted{false};
bool gFileFormatRegistered = false;

}  // namespace

// ---- Construction and state ----

TGIFImage::TGIFImage()
    : FAnimate(DefaultAnimate),
      FAnimateLoop(DefaultAnimateLoop),
      FDithering(DefaultDithering),
      FImages(std::make_unique<TGIFImageList>(this)),
      FHeader(std::make_unique<TGIFHeader>(this)),
      FColorReduction(DefaultColorReduction),
      FReductionBits(DefaultReductionBits),
      FAnimationSpeed(DefaultAnimationSpeed),
      FDitherMode(DefaultDitherMode) {
  InternalClear();
  FTransparent = true;
}

TGIFImage::~TGIFImage() {
  // The owner's handler goes first, so nothing in the teardown can call back into an owner that is
  // itself being destroyed.
  OnChange = nullptr;
  InternalClear();
}

// Shared by construction, destruction, loading and assigning; it leaves the call of Changed to
// them. The renderer goes before the frames because it holds pointers to them. The bitmap is gone
// by the time SetPalette runs, so that call just drops the palette handle.
void TGIFImage::InternalClear() {
  StopDraw();
  FreeBitmap();
  FImages->Clear();
  FHeader->Clear();
  FHeader->Prepare();
  SetPalette(nullptr);
}

void TGIFImage::Clear() {
  InternalClear();
  Changed(this);
}

void TGIFImage::Dormant() {
  FreeBitmap();
  FreeGlobalPalette();
  for (int32_t i = 0; i < Count(); ++i) Frames(i)->Dormant();
}

void TGIFImage::FreeBitmap() {
  // The renderer goes with the cached bitmap, so each caller of FreeBitmap also ends a running
  // animation.
  StopDraw();
  FBitmap.reset();
}

void TGIFImage::SetScreenSide(int32_t Value, bool Across) {
  Value = ScreenSide(Value, Across);
  // The comparison uses the adjusted value: a request that ends up at the current size after the
  // range and frame-edge rules keeps the renderer and the caches and notifies nobody.
  if (Value == (Across ? GetWidth() : GetHeight())) return;
  StopDraw();
  if (Across)
    FHeader->SetWidth(uint16_t(Value));
  else
    FHeader->SetHeight(uint16_t(Value));
  FreeBitmap();
  Changed(this);
}

void TGIFImage::SetWidth(int32_t Value) { SetScreenSide(Value, true); }
void TGIFImage::SetHeight(int32_t Value) { SetScreenSide(Value, false); }

TGIFVersion TGIFImage::Version() { return FramesVersion(); }

int32_t TGIFImage::ColorResolution() {
  int32_t r = FHeader->ColorResolution();
  for (int32_t i = 0; i < Count(); ++i) r = std::max(r, Frames(i)->ColorResolution());
  return r;
}

int32_t TGIFImage::BitsPerPixel() { return LargestBitsPerPixel(); }

// Asks the frames themselves; FTransparent is a separate setting that says whether transparency is
// honoured when drawing.
bool TGIFImage::IsTransparent() {
  for (int32_t i = 0; i < Count(); ++i)
    if (Frames(i)->Transparent()) return true;
  return false;
}

// gdAuto follows PaletteDisplay, which the unit's start-up sets to false, so it dithers only if
// the program turns that flag on afterwards.
bool TGIFImage::ShouldDither() { return FDithering == gdEnabled || (FDithering == gdAuto && PaletteDisplay); }

// ---- Settings ----

void TGIFImage::Repack(const std::function<void()>& Store) {
  // The renderer is gone before Store changes anything it could be drawing from. Pack then drops
  // the bitmaps and palettes made under the old value. Pack notifies too, so an OnChange handler
  // is called more than once for one setting.
  StopDraw();
  Store();
  Pack();
  Changed(this);
}

void TGIFImage::SetBackgroundColorIndex(uint8_t Value) {
  if (Value != BackgroundColorIndex()) Repack([&] { FHeader->SetBackgroundColorIndex(Value); });
}

// The tests run left to right, so the current colour is looked up only once the index is known to
// lie inside the table. An index outside it counts as a difference, and the new colour is stored.
void TGIFImage::SetBackgroundColor(TColor Value) {
  // An empty table has no background colour to compare with.
  const bool same =
      GlobalColorMap().Count() > 0 && BackgroundColorIndex() < GlobalColorMap().Count() && BackgroundColor() == Value;
  if (!same) Repack([&] { FHeader->SetBackgroundColor(Value); });
}

void TGIFImage::SetAspectRatio(uint8_t Value) {
  if (Value != AspectRatio()) Repack([&] { FHeader->SetAspectRatio(Value); });
}

void TGIFImage::SetDithering(TGIFDithering Value) {
  if (Value != FDithering) Repack([&] { FDithering = Value; });
}

void TGIFImage::SetAnimate(bool Value) {
  if (Value == FAnimate) return;
  // A renderer takes its copy of the flag when it is made, so the old one must go; the next Draw
  // decides afresh between a renderer and the plain first frame.
  StopDraw();
  FAnimate = Value;
  Changed(this);
}

void TGIFImage::SetAnimateLoop(TGIFAnimationLoop Value) {
  if (Value == FAnimateLoop) return;
  FAnimateLoop = Value;
  StopDraw();
  Changed(this);
}

void TGIFImage::SetAnimationSpeed(int32_t Value) {
  // Clamping comes before the comparison, so 1500 on a picture already at 1000 changes nothing.
  // The renderer is paused and resumed here rather than freed, and Changed is not called.
  Value = std::clamp(Value, 0, 1000);
  if (Value == FAnimationSpeed) return;
  SuspendDraw();
  FAnimationSpeed = Value;
  ResumeDraw();
}

void TGIFImage::SetReductionBits(int32_t Value) {
  if (Value < 3 || Value > 8) RaiseGIFError("Invalid Bits Per Pixel value");
  FReductionBits = Value;
}

void TGIFImage::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  StopDraw();
  FTransparent = Value;
  Changed(this);
}

// ---- Drawing ----

void TGIFImage::Draw(TCanvas& ACanvas, const TRect& Rect) {
  // A repaint set off from inside a draw comes back here and returns at once instead of recursing.
  if (IsDrawing || Empty()) return;
  IsDrawing = true;
  struct TGuard {
    bool& Flag;
    // Resets the flag on every way out, exceptions included; otherwise one failed draw would block
    // all later ones.
    ~TGuard() { Flag = false; }
  } guard{IsDrawing};
  if (Count() > 1 && FAnimate) {
    // Made at the first animated draw and kept for the following ones, so the sequence goes on
    // from draw to draw until StopDraw frees it.
    if (!FRenderer) FRenderer = CreateRenderer();
    FRenderer->Draw(ACanvas, Rect);
    return;
  }
  TGIFFrame* first = Frames(0);
  if (!FTransparent && first->Transparent()) {
    const TBrush saved = ACanvas.Brush;
    ACanvas.Brush = TBrush{EffectiveBackgroundColor(), bsSolid};
    ACanvas.FillRect(Rect);
    ACanvas.Brush = saved;
  }
  // Drawn opaque, the transparent pixels show that background, not whatever colour their index has.
  first->Draw(ACanvas, Rect, true, false);
}

std::unique_ptr<TCustomGIFRenderer> TGIFImage::CreateRenderer() {
  // The settings are copied into the renderer, not read live, which is why setters such as
  // SetTransparent call StopDraw: the next Draw builds a renderer with the new values.
  auto renderer = std::make_unique<TGIFRenderer>(this);
  renderer->SetSpeed(FAnimationSpeed);
  renderer->SetTransparent(FTransparent);
  renderer->SetBackgroundColor(EffectiveBackgroundColor());
  renderer->SetAnimate(FAnimate);
  return renderer;
}

void TGIFImage::StopDraw() {
  if (!FRenderer) return;
  FRenderer->StopAnimation();
  // Cleared so that a pending ResumeDraw does not start a later renderer on behalf of this one.
  // The suspend count is left alone, so open SuspendDraw and ResumeDraw pairs still balance.
  FSuspendedAnimation = false;
  FRenderer.reset();
}

void TGIFImage::SuspendDraw() {
  // Just the outermost call records whether the animation ran. For two nested pairs the count goes
  // 0, 1, 2, 1, 0: the first step stops the animation and the last restarts it, if it was running.
  // An inner call would find it stopped already and record the wrong state.
  if (FDrawSuspendCount++ == 0) {
    FSuspendedAnimation = FRenderer && FRenderer->Animating();
    if (FRenderer) FRenderer->StopAnimation();
  }
}

void TGIFImage::ResumeDraw() {
  // A resume without a matching suspend is ignored, so the count cannot go negative and upset the
  // next pair.
  if (FDrawSuspendCount <= 0) return;
  if (--FDrawSuspendCount == 0 && FRenderer && FSuspendedAnimation) FRenderer->StartAnimation();
  if (FDrawSuspendCount == 0) FSuspendedAnimation = false;
}

TColor TGIFImage::EffectiveBackgroundColor() {
  TColor c;
  if (FDrawBackgroundColor != clNone)
    c = ColorToRGB(FDrawBackgroundColor);
  else if (GlobalColorMap().Count() == 0)
    c = ColorToRGB(clWindow);
  else
    c = FHeader->GetBackgroundColor();
  if (ShouldDither()) {
    TNetscapeColorLookup cube(nullptr);
    uint8_t r, g, b;
    cube.Lookup(GetRValue(c), GetGValue(c), GetBValue(c), r, g, b);
    c = RGB(r, g, b);
  }
  return c;
}

// The result belongs to the picture and is valid until FreeBitmap, which many setters reach;
// callers must not keep or delete it.
TBitmap* TGIFImage::Bitmap() {
  if (Empty()) return nullptr;
  if (FBitmap) return FBitmap.get();
  auto bitmap = std::make_unique<TBitmap>();
  TGIFFrame* first = Frames(0);
  // A plain copy will do only when the first frame fills the screen and has no transparent pixels.
  // A 100 by 80 frame on a 120 by 80 screen is drawn onto a screen-sized bitmap instead. ReleaseTo
  // repeats this test and must stay in step with it.
  if (first->Width() == Width() && first->Height() == Height() && !first->Transparent()) {
    bitmap->Assign(first->Bitmap());
  } else {
    if (const TBitmap* frameBitmap = first->Bitmap()) bitmap->SetPalette(frameBitmap->Palette());
    bitmap->SetSize(Width(), Height());
    if (first->Transparent()) {
      bitmap->Canvas().Brush = TBrush{EffectiveBackgroundColor(), bsSolid};
      bitmap->Canvas().FillRect(bitmap->Canvas().ClipRect());
    }
    first->Draw(bitmap->Canvas(), bitmap->Canvas().ClipRect(), true, false);
  }
  // Attached after the painting, so composing the cache does not report a change while later edits
  // to the bitmap do. The cache is stored last, so an exception above leaves no half-drawn bitmap
  // behind.
  bitmap->OnChange = [this](TBitmap*) { Changed(this); };
  FBitmap = std::move(bitmap);
  return FBitmap.get();
}

// ---- Palette ----

HPALETTE TGIFImage::GetPalette() {
  // Offers the palette of a bitmap that already exists; asking for the palette does not cause one
  // to be composed.
  return TablePalette(IsInsideGetPalette, FGlobalPalette, FBitmap ? FBitmap->Palette() : HPALETTE());
}

void TGIFImage::SetPalette(const HPALETTE& Value) {
  if (Value == FGlobalPalette) return;
  StopDraw();
  FGlobalPalette = Value;
  // A cached bitmap with another palette is stale and is dropped, and the change is reported.
  // Without a cached bitmap, or when it already has this palette, the new handle is stored
  // silently.
  if (FBitmap && FBitmap->Palette() != Value) {
    FreeBitmap();
    FPaletteModified = true;
    Changed(this);
  }
}

// ---- Frames ----

namespace {

template <class TSource>
TGIFFrame* NewFrameFrom(TGIFImage* Image, TSource Source) {
  auto* frame = new TGIFFrame(Image);  // joins the picture's list
  try {
    frame->Assign(Source);
  } catch (...) {
    // The frame joined the list on construction, so a failed Assign has to delete it or the
    // picture would keep a frame without content.
    delete frame;
    throw;
  }
  return frame;
}

template <class T>
T* Supported(T* Source) {
  // Returns its argument so that the check can sit inside a call: a null source raises before
  // NewFrameFrom has added anything to the list.
  if (!Source) RaiseGIFError("Object type not supported for operation");
  return Source;
}

}  // namespace

TGIFFrame* TGIFImage::Added(TGIFFrame* Frame) {
  // Also frees the renderer, so the next Draw starts one that knows the longer list.
  FreeBitmap();
  Changed(this);
  return Frame;
}

TGIFFrame* TGIFImage::Add(TGIFImage* Source) {
  TGIFFrame* last = nullptr;
  // Counted first: adding a picture to itself copies the frames it had.
  for (int32_t i = 0, n = Supported(Source)->Count(); i < n; ++i) last = NewFrameFrom(this, Source->Frames(i));
  return Added(last);
}

TGIFFrame* TGIFImage::Add(TGIFFrame* Source) { return Added(NewFrameFrom(this, Supported(Source))); }

TGIFFrame* TGIFImage::Add(const TGraphic* Source) {
  // A GIF source goes to the overload that copies frame by frame; treated as a plain graphic it
  // would yield a single frame.
  if (auto* gif = dynamic_cast<const TGIFImage*>(Supported(Source))) return Add(const_cast<TGIFImage*>(gif));
  return Added(NewFrameFrom(this, Source));
}

TGIFFrame* TGIFImage::Add(const TBitmap* Source) { return Added(NewFrameFrom(this, Supported(Source))); }

void TGIFImage::Pack() {
  FreeBitmap();
  SetPalette(nullptr);
  for (int32_t i = 0; i < Count(); ++i) {
    Frames(i)->FreeBitmap();
    Frames(i)->FreePalette();
  }
  // With one frame and no global table, the local table can move up unchanged. Each colour keeps
  // its index, so pixel value 5 still means the same colour and no pixel is rewritten. The copy
  // must come before the Clear.
  if (GlobalColorMap().Count() == 0 && Count() == 1) {
    TGIFFrame* only = Frames(0);
    GlobalColorMap().Assign(only->ColorMap());
    only->ColorMap().Clear();
    only->FreePalette();
  }
  Changed(this);
}

void TGIFImage::OptimizeColorMap() {
  TColorMapOptimizer optimizer(this);
  optimizer.Optimize();
  Changed(this);
}

// ---- Streams ----

void TGIFImage::ReadStream(TStream& Stream) {
  // The calls follow the layout of a GIF stream: header, frames, trailer. The screen size is
  // checked after the frames because their extents are not known earlier.
  FHeader->LoadFromStream(Stream);
  FImages->LoadFromStream(Stream);
  CheckScreenSize();
  TGIFTrailer trailer(this);
  trailer.LoadFromStream(Stream);
}

// Appends to the frame list, so the caller must have emptied this picture first. Each frame is
// given its own local table as the map, which keeps frames that rely on the global table that way.
void TGIFImage::TakeContent(TGIFImage& Source) {
  FHeader->Assign(*Source.FHeader);
  for (int32_t i = 0; i < Source.Count(); ++i) {
    TGIFFrame& from = *Source.Frames(i);
    CopyGIFFrame(*new TGIFFrame(this), from, from.ColorMap());
  }
}

void TGIFImage::LoadFromStream(TStream& Stream) {
  NotifyProgress(this, psStarting, 0, false, kNoRect, "Loading");
  const int64_t start = Stream.Position();
  const TLogicalScreenDescriptor& d = FHeader->LogicalScreenDescriptor();
  // A picture with nothing to keep reads in place; any other reads aside and takes the result only
  // once the whole stream was read.
  const bool pristine = Empty() && GlobalColorMap().Count() == 0 && d.ScreenWidth == 0 && d.ScreenHeight == 0 &&
                        d.BackgroundColorIndex == 0 && d.AspectRatio == 0;
  try {
    if (pristine) {
      InternalClear();
      ReadStream(Stream);
    } else {
      TGIFImage fresh;
      // Warnings met while reading aside go through this picture's own rule: with no handler here,
      // an error raises and ends the load before the current content is touched.
      fresh.OnWarning = [this](const void* Sender, TGIFSeverity Severity, const std::string& Msg) {
        Warning(Sender, Severity, Msg);
      };
      fresh.OnProgress = [this](TGraphic*, TProgressStage Stage, uint8_t Percent, bool RedrawNow, const TRect& R,
                                const std::string& Msg) { NotifyProgress(this, Stage, Percent, RedrawNow, R, Msg); };
      fresh.ReadStream(Stream);
      // The old content is given up here, after the whole stream has been read into the temporary
      // picture.
      InternalClear();
      TakeContent(fresh);
    }
    Changed(this);
  } catch (...) {
    // Reading in place may have left a header and some frames; they are removed so that the
    // picture is empty again. In the other case there is no partly read content in this picture.
    if (pristine) InternalClear();
    Stream.SetPosition(start);
    NotifyProgress(this, psEnding, 0, true, kNoRect, "Loading");
    throw;
  }
  NotifyProgress(this, psEnding, 100, true, kNoRect, "Loading");
}

void TGIFImage::LoadFromBuffer(const void* aData, std::size_t aSize) {
  // A null pointer is treated as an empty stream whatever size comes with it.
  TBufferReadStream stream(aData, aData ? aSize : 0);
  LoadFromStream(stream);
}

void TGIFImage::SaveToStream(TStream& Stream) {
  WriteStream(Stream);
  // Reached only if writing succeeded; after an exception the picture still counts as modified.
  FModified = false;
}

std::vector<uint8_t> TGIFImage::SaveToBuffer() const {
  TMemoryStream stream;
  // Writing prepares the descriptors it writes; the picture stays the same.
  const_cast<TGIFImage*>(this)->SaveToStream(stream);
  const auto* p = static_cast<const uint8_t*>(stream.Memory());
  return std::vector<uint8_t>(p, p + stream.Size());
}

void TGIFImage::WriteData(TStream& Stream) {
  // Works on this picture, not on a copy, so its frames and colour tables stay optimized after the
  // write.
  if (OptimizeOnDataWrite) Optimize({ooCrop, ooMerge, ooCleanup, ooColorMap}, rmNone, dmNearest, 8);
  SaveToStream(Stream);
}

// ---- Assign ----

void TGIFImage::Assign(const TBitmap* aBitmap) {
  // The old content goes before the bitmap is read, so aBitmap must not be one this picture owns,
  // such as the result of Bitmap().
  InternalClear();
  if (aBitmap) NewFrameFrom(this, aBitmap);
  Changed(this);
}

void TGIFImage::Assign(TGIFImage* Source) {
  // Going on would clear the very frames that are to be copied.
  if (Source == this) return;
  if (!Source) {
    Assign(nullptr);
    return;
  }
  InternalClear();
  // The source's handlers serve the copy; this picture's own come back afterwards.
  struct THandlers {
    TGIFImage& Image;
    TPictureProgressEvent Progress;
    TGIFWarning Warn;
    // Runs on return and on an exception alike. The handlers were copied into this object before
    // being replaced, and it also covers the notice sent from the catch block.
    ~THandlers() {
      Image.OnProgress = std::move(Progress);
      Image.OnWarning = std::move(Warn);
    }
  } saved{*this, OnProgress, OnWarning};
  OnProgress = Source->OnProgress;
  OnWarning = Source->OnWarning;
  NotifyProgress(this, psStarting, 0, false, kNoRect, "Copying");
  try {
    FHeader->Assign(*Source->FHeader);
    FDrawBackgroundColor = Source->FDrawBackgroundColor;
    FAnimate = Source->FAnimate;
    FAnimationSpeed = Source->FAnimationSpeed;
    FTransparent = Source->FTransparent;
    FDithering = Source->FDithering;
    FAnimateLoop = Source->FAnimateLoop;
    FColorReduction = Source->FColorReduction;
    FDitherMode = Source->FDitherMode;
    const int32_t n = Source->Count();
    for (int32_t i = 0; i < n; ++i) {
      NewFrameFrom(this, Source->Frames(i));
      // Three frames report 33, 66 and 100. The quotient cannot exceed 100, so it fits the byte,
      // and an empty source never reaches the division.
      NotifyProgress(this, psRunning, uint8_t((i + 1) * 100 / n), false, kNoRect, "Copying");
    }
  } catch (...) {
    NotifyProgress(this, psEnding, 0, false, kNoRect, "Copying");
    throw;
  }
  NotifyProgress(this, psEnding, 100, false, kNoRect, "Copying");
  Changed(this);
}

void TGIFImage::Assign(const TGraphic* Source) {
  if (Source == this) return;
  if (!Source) {
    Assign(nullptr);
    return;
  }
  if (auto* gif = dynamic_cast<const TGIFImage*>(Source)) {
    Assign(const_cast<TGIFImage*>(gif));
    return;
  }
  // Cleared before the conversion, so a graphic that cannot be converted leaves the picture empty.
  // Only EConvertError gets the new text; other exceptions pass through unchanged.
  InternalClear();
  try {
    NewFrameFrom(this, Source);
  } catch (const EConvertError&) {
    throw EConvertError("Cannot assign this picture to a TGIFImage");
  }
  Changed(this);
}

void TGIFImage::Assign(const TPicture* Source) {
  if (!Source || !Source->Graphic()) {
    Assign(nullptr);
    return;
  }
  Assign(static_cast<const TGraphic*>(Source->Graphic()));
}

void TGIFImage::AssignFromClipboard(TClipboard& AClipboard) {
  std::unique_ptr<TGraphic> graphic = GraphicFromClipboard(AClipboard);
  // Raised before anything is cleared, so the picture keeps its content when the clipboard holds
  // no usable graphic.
  if (!graphic) throw EConvertError("Cannot assign a TClipboard to a TGIFImage");
  Assign(static_cast<const TGraphic*>(graphic.get()));
}

void TGIFImage::AssignTo(TBitmap* aBitmap) const {
  if (aBitmap) aBitmap->Assign(const_cast<TGIFImage*>(this)->Bitmap());
}

void TGIFImage::ReleaseTo(TBitmap* aBitmap) {
  if (!aBitmap) return;
  // An existing composite is handed over further down. Without one, moving the covering frame's
  // bitmap saves composing a second copy; the frame then drops its emptied cache.
  if (!FBitmap && !Empty()) {
    // Bitmap() would be a copy of this frame's bitmap: take that one instead.
    TGIFFrame* first = Frames(0);
    if (first->Width() == Width() && first->Height() == Height() && !first->Transparent()) {
      if (TBitmap* frameBitmap = first->Bitmap()) {
        aBitmap->TakeFrom(*frameBitmap);
        first->FreeBitmap();
        return;
      }
    }
  }
  TBitmap* composite = Bitmap();
  if (!composite) {
    aBitmap->Assign(nullptr);
    return;
  }
  aBitmap->TakeFrom(*composite);
  // The composite has been moved out, so the emptied bitmap must not stay behind as a valid cache.
  FreeBitmap();
}

void TGIFImage::AssignTo(TGraphic* aDest) const {
  if (aDest) aDest->Assign(const_cast<TGIFImage*>(this)->Bitmap());
}

// ---- Clipboard ----

void TGIFImage::LoadFromClipboardFormat(uint16_t AFormat, const std::vector<uint8_t>* AData, const HPALETTE&) {
  std::vector<uint8_t> fetched;
  if (!AData) {
    TClipboard& clipboard = Clipboard();
    // The opener lives just for this block, so the clipboard is closed again before decoding
    // starts. If the fetch fails, AData stays null and the call ends in the error below.
    const TClipboardOpener open(clipboard);
    if (clipboard.GetAsHandle(AFormat, fetched)) AData = &fetched;
  }
  // CF_GIF is 0 until the unit's start-up, so without the zero test a format of 0 would pass for
  // GIF data.
  if (AData && AFormat != 0 && AFormat == CF_GIF) {
    TBufferReadStream stream(AData->data(), AData->size());
    LoadFromStream(stream);
    return;
  }
  if (AData && AFormat == CF_BITMAP) {
    // Read into a temporary bitmap first: a failure while reading it leaves the picture untouched.
    TBitmap bitmap;
    bitmap.LoadFromBuffer(AData->data(), AData->size());
    Assign(&bitmap);
    return;
  }
  RaiseGIFError("Unsupported clipboard format");
}

void TGIFImage::SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AData, HPALETTE& APalette) {
  APalette = nullptr;
  // Handled here because saving a picture without frames raises an error.
  if (Empty()) {
    AFormat = 0;
    AData.clear();
    return;
  }
  AFormat = CF_GIF;
  AData = SaveToBuffer();
}

// ---- Notifications ----

void TGIFImage::Changed(const void* Sender) {
  FModified = true;
  if (OnChange) OnChange(Sender);
}

void TGIFImage::NotifyProgress(const void*, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow, const TRect& R,
                               const std::string& Msg) {
  // Handlers receive this picture as the sender, even when a frame or another part reported the
  // progress.
  if (OnProgress) OnProgress(this, Stage, PercentDone, RedrawNow, R, Msg);
}

void TGIFImage::Warning(const void* Sender, TGIFSeverity Severity, const std::string& Msg) {
  if (OnWarning)
    OnWarning(Sender, Severity, Msg);
  else if (Severity == gsError)
    RaiseGIFError(Msg);
}

// ---- Unit start-up ----

void QelGifImageStartup() {
  gUnitStarted = true;
  // The registry has no removal: the class registers once and makes pictures only while the unit runs.
  if (!gFileFormatRegistered) {
    TPicture::RegisterFileFormat(".gif", "GIF Image", []() -> std::unique_ptr<TGraphic> {
      // Tested each time a picture is requested, not at registration, so the permanent entry
      // yields null after shutdown and works again after a restart.
      if (!gUnitStarted) return nullptr;
      return std::make_unique<TGIFImage>();
    });
    gFileFormatRegistered = true;
  }
  CF_GIF = RegisterClipboardFormat("GIF Image");
  RegisterClipboardGraphic(CF_GIF, [](const std::vector<uint8_t>& aData) -> std::unique_ptr<TGraphic> {
    auto gif = std::make_unique<TGIFImage>();
    // The bytes are passed along, so the clipboard is not opened a second time.
    gif->LoadFromClipboardFormat(CF_GIF, &aData, nullptr);
    return gif;
  });
  // True-colour screens only: no palette to dither for.
  PaletteDisplay = false;
}

void QelGifImageShutdown() {
  FreeExtensionRegistries();
  UnregisterClipboardGraphic(CF_GIF);
  // gFileFormatRegistered stays true on purpose: a later start-up sets this flag again without
  // adding a second ".gif" entry.
  gUnitStarted = false;
}
