#pragma once
// The GIF graphic class TGIFImage: the picture registry's class for ".gif" and the clipboard format
// "GIF Image". It reads and writes GIF87a and GIF89a streams, draws itself (animated through a
// renderer when it has several frames), turns bitmaps and other pictures into frames, and offers a
// lossless clean-up of the frame sequence (Optimize) and the merge of all colour tables into one
// (OptimizeColorMap, done by TColorMapOptimizer).
//
// Sections: settings; animation timer; TGIFImage; renderers; colour-map optimizer; unit start-up.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Clipboard.h"
#include "platform/EnumSet.h"
#include "rasterio/QelGifImage.h"

// ---- Settings ----

enum TGIFAnimationLoop : uint8_t { glDisabled, glEnabled, glContinously };
enum TGIFDithering : uint8_t { gdDisabled, gdEnabled, gdAuto };
enum TGIFOptimizeOption : uint8_t { ooCrop, ooMerge, ooCleanup, ooColorMap };
using TGIFOptimizeOptions = TEnumSet<TGIFOptimizeOption>;

// Unit settings, changeable at run time: the defaults of a new picture.
inline bool DefaultAnimate = false;
inline TGIFAnimationLoop DefaultAnimateLoop = glEnabled;
inline TGIFDithering DefaultDithering = gdDisabled;
inline TColorReduction DefaultColorReduction = rmQuantize;
inline int32_t DefaultReductionBits = 8;
inline TDitherMode DefaultDitherMode = dmFloydSteinberg;
inline int32_t DefaultAnimationSpeed = 100;
// WriteData optimizes first.
inline bool OptimizeOnDataWrite = false;
// The screen shows colours through a palette (never on this platform's true-colour screens).
inline bool PaletteDisplay = false;
// The clipboard format "GIF Image"; set by the unit's start-up.
inline uint16_t CF_GIF = 0;

// Renderer settings: milliseconds per delay unit (hundredths of a second played a little slower, as
// browsers do), and the delays in units a frame is held.
inline int32_t FrameDelayUnit = 12;
inline int32_t DefaultFrameDelay = 10;
inline int32_t MinimumFrameDelay = 3;
inline int32_t MaximumFrameDelay = 1000;
// The area of the last frame is cleared when the sequence starts over.
inline bool ClearOnLoop = true;

// ---- Animation timer ----

// A timer whose ticks arrive in the thread that draws. The program installs a factory for timers of
// its event loop; until one is installed, timers tick from DispatchGIFTimers.
class TGIFTimer {
 public:
  virtual ~TGIFTimer() = default;
  // Milliseconds from enabling to the tick; a disabled timer does not tick.
  virtual void SetInterval(uint32_t aMilliseconds) = 0;
  virtual uint32_t Interval() const = 0;
  virtual void SetEnabled(bool aValue) = 0;
  virtual bool Enabled() const = 0;
  // Called at each tick; a tick may destroy the timer.
  std::function<void()> OnTimer;
};

using TGIFTimerFactory = std::function<std::unique_ptr<TGIFTimer>()>;
// Installs aFactory (an empty one restores the default) and returns the one installed before.
TGIFTimerFactory SetGIFTimerFactory(TGIFTimerFactory aFactory);
std::unique_ptr<TGIFTimer> CreateGIFTimer();
// Ticks every enabled default timer whose interval has passed on the installed clock (GetTickCount);
// a timer that ticked runs its interval again from now.
void DispatchGIFTimers();

// ---- TGIFImage ----

class TCustomGIFRenderer;

class TGIFImage : public TGraphic, public TGIFImageOwner {
 public:
  TGIFImage();
  ~TGIFImage() override;

  // -- The registry's side (TGraphic) --
  // A failed load raises GIFException (an EInvalidGraphic) and keeps the picture as it was.
  void LoadFromBuffer(const void* aData, std::size_t aSize) override;
  bool CanSave() const override { return true; }
  // "Cannot save empty GIF" for a picture without frames.
  std::vector<uint8_t> SaveToBuffer() const override;
  // A null bitmap empties the picture; otherwise the picture becomes one frame made from it.
  void Assign(const TBitmap* aBitmap) override;
  // The destination takes Bitmap (emptied for an empty picture).
  void AssignTo(TBitmap* aBitmap) const override;
  // The same picture as AssignTo, moved out of the picture's (or the covering first frame's) bitmap,
  // which is rendered again when next asked for.
  void ReleaseTo(TBitmap* aBitmap) override;
  void AssignTo(TGraphic* aDest) const;
  // The logical screen: these hide TGraphic's, which see only its bitmap.
  int32_t Width() const { return FHeader->Width(); }
  int32_t Height() const { return FHeader->Height(); }
  bool Empty() const { return FImages->Count() == 0; }

  // -- Whole pictures --
  void Assign(std::nullptr_t) { Assign(static_cast<const TBitmap*>(nullptr)); }
  // Header, settings (not ReductionBits) and every frame of Source.
  void Assign(TGIFImage* Source);
  // One frame made from the graphic (TPicture: its graphic).
  void Assign(const TGraphic* Source);
  void Assign(const TPicture* Source);
  // The picture on the clipboard, in the most recently registered format it holds. Without one, the
  // conversion error EConvertError.
  void AssignFromClipboard(TClipboard& AClipboard);
  void Clear();
  void Dormant();
  // The stream forms of LoadFromBuffer and SaveToBuffer. A failed load puts the stream back where it
  // was and keeps the picture as it was.
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream);
  // The picture as the data of a stored property: optimized first when OptimizeOnDataWrite.
  void WriteData(TStream& Stream);
  bool Modified() const { return FModified; }
  bool Equals(const TGIFImage* Graphic) const { return Graphic == this; }

  // -- Frames --
  // New frames assigned from Source: one per frame of a picture (the last returned; null when it has
  // none), one for a frame, graphic or bitmap.
  TGIFFrame* Add(TGIFImage* Source);
  TGIFFrame* Add(TGIFFrame* Source);
  TGIFFrame* Add(const TGraphic* Source);
  TGIFFrame* Add(const TBitmap* Source);
  int32_t Count() const { return FImages->Count(); }
  TGIFFrame* Frames(int32_t Index) const { return FImages->GetFrame(Index); }
  // Drops the caches; a single frame's local table becomes the global one when there is none.
  void Pack();
  // One global table of the colours in use (TColorMapOptimizer).
  void OptimizeColorMap();
  // The last three arguments are not used.
  void Optimize(TGIFOptimizeOptions Options, TColorReduction ColorReduction = rmNone,
                TDitherMode DitherMode = dmNearest, int32_t ReductionBits = 8);

  // -- Drawing --
  // The first frame scaled to Rect as part of the logical screen, or, for several frames with Animate
  // on, the renderer's current picture.
  void Draw(TCanvas& ACanvas, const TRect& Rect);
  virtual std::unique_ptr<TCustomGIFRenderer> CreateRenderer();
  TCustomGIFRenderer* Renderer() const { return FRenderer.get(); }
  // Frees the renderer.
  void StopDraw();
  // Pairs nest: the renderer's animation stops at the first and starts again at the last.
  void SuspendDraw();
  void ResumeDraw();
  // DrawBackgroundColor, else the window colour without a global table, else the header's; snapped
  // to the 216-colour cube when dithering.
  TColor EffectiveBackgroundColor();
  // The first frame on the logical screen (a cache); null for an empty picture.
  TBitmap* Bitmap();

  // -- Clipboard --
  // CF_GIF data is a GIF stream, CF_BITMAP a BMP file; AData null fetches it from the clipboard.
  // "Unsupported clipboard format" otherwise.
  void LoadFromClipboardFormat(uint16_t AFormat, const std::vector<uint8_t>* AData, const HPALETTE& APalette);
  // CF_GIF and the GIF stream; format 0 and no data for an empty picture.
  void SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AData, HPALETTE& APalette);

  // -- Settings --
  TGIFColorMap& GlobalColorMap() { return FHeader->ColorMap(); }
  int32_t ColorResolution();
  uint8_t BackgroundColorIndex() const { return FHeader->BackgroundColorIndex(); }
  void SetBackgroundColorIndex(uint8_t Value);
  TColor BackgroundColor() { return FHeader->GetBackgroundColor(); }
  void SetBackgroundColor(TColor Value);
  uint8_t AspectRatio() const { return FHeader->AspectRatio(); }
  void SetAspectRatio(uint8_t Value);
  // Some frame is transparent.
  bool IsTransparent();
  TColor DrawBackgroundColor() const { return FDrawBackgroundColor; }
  void SetDrawBackgroundColor(TColor Value) { FDrawBackgroundColor = Value; }
  TColorReduction ColorReduction() const { return FColorReduction; }
  void SetColorReduction(TColorReduction Value) { FColorReduction = Value; }
  int32_t ReductionBits() const { return FReductionBits; }
  // "Invalid Bits Per Pixel value" outside 3..8.
  void SetReductionBits(int32_t Value);
  TDitherMode DitherMode() const { return FDitherMode; }
  void SetDitherMode(TDitherMode Value) { FDitherMode = Value; }
  int32_t AnimationSpeed() const { return FAnimationSpeed; }
  // Clamped to 0..1000; a running renderer keeps its speed until the next one is made.
  void SetAnimationSpeed(int32_t Value);
  bool Animate() const { return FAnimate; }
  void SetAnimate(bool Value);
  TGIFAnimationLoop AnimateLoop() const { return FAnimateLoop; }
  void SetAnimateLoop(TGIFAnimationLoop Value);
  TGIFDithering Dithering() const { return FDithering; }
  void SetDithering(TGIFDithering Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);

  TGIFWarning OnWarning;
  // The picture changed (the renderer's ticks come here too): its owner repaints.
  std::function<void(const void* Sender)> OnChange;
  // Held for the owner; the unit raises none of them.
  std::function<void(const void*Sender)> OnStartPaint, OnPaint, OnAfterPaint, OnLoop, OnEndPaint;

  // -- What the frames need (TGIFImageOwner) --
  TGIFHeader& Header() override { return *FHeader; }
  TGIFImageList& Images() override { return *FImages; }
  int32_t GetWidth() override { return FHeader->Width(); }
  int32_t GetHeight() override { return FHeader->Height(); }
  // 0..65535 (else 0), raised to every frame's edge.
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;
  TGIFVersion Version() override;
  int32_t BitsPerPixel() override;
  bool ShouldDither() override;
  // "No global or local color table defined" when asked again from within (no table anywhere).
  HPALETTE GetPalette() override;
  void SetPalette(const HPALETTE& Value) override;
  bool PaletteModified() override { return FPaletteModified; }
  void SetPaletteModified(bool Value) override { FPaletteModified = Value; }
  void Changed(const void* Sender) override;
  void NotifyProgress(const void* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow, const TRect& R,
                      const std::string& Msg) override;
  // To OnWarning; without one, gsError raises GIFException and the others are dropped.
  void Warning(const void* Sender, TGIFSeverity Severity, const std::string& Msg) override;

 private:
  void InternalClear();
  // A change of how the picture draws: the renderer and caches go, Store makes the change.
  void Repack(const std::function<void()>& Store);
  // The caches go after a frame was added; returns Frame.
  TGIFFrame* Added(TGIFFrame* Frame);
  void SetScreenSide(int32_t Value, bool Across);
  void FreeBitmap();
  void FreeGlobalPalette() { FGlobalPalette.reset(); }
  // Header, frames and trailer into this (empty) picture.
  void ReadStream(TStream& Stream);
  // This picture becomes an exact copy of Source's header and frames (settings stay).
  void TakeContent(TGIFImage& Source);
  void OptimizeCleanupTransparency(int32_t& Step);
  void OptimizeCleanupExtensions();
  void OptimizeCrop(int32_t& Step);
  void OptimizeCleanupGCE();

  bool FAnimate;
  TGIFAnimationLoop FAnimateLoop;
  TGIFDithering FDithering;
  bool IsDrawing = false;
  bool IsInsideGetPalette = false;
  std::unique_ptr<TGIFImageList> FImages;
  std::unique_ptr<TGIFHeader> FHeader;
  HPALETTE FGlobalPalette;
  TColorReduction FColorReduction;
  int32_t FReductionBits;
  std::unique_ptr<TBitmap> FBitmap;
  int32_t FAnimationSpeed;
  TColor FDrawBackgroundColor = clNone;
  std::unique_ptr<TCustomGIFRenderer> FRenderer;
  TDitherMode FDitherMode;
  int32_t FDrawSuspendCount = 0;
  bool FSuspendedAnimation = false;
  bool FTransparent = false;
  bool FPaletteModified = false;
  bool FModified = false;
};

// Dest, a frame without content, becomes a copy of Source with Map as its local colour table:
// descriptor, pixels and extensions.
void CopyGIFFrame(TGIFFrame& Dest, TGIFFrame& Source, const TGIFColorMap& Map);

// ---- Renderers ----

// Sequences the frames of a picture: the current frame, loop counting, the halt at the loop limit
// and the reset when anything changes. Drawing goes through Bitmap.
class TCustomGIFRenderer {
 public:
  explicit TCustomGIFRenderer(TGIFImage* AImage);
  virtual ~TCustomGIFRenderer() = default;
  TCustomGIFRenderer(const TCustomGIFRenderer&) = delete;
  TCustomGIFRenderer& operator=(const TCustomGIFRenderer&) = delete;

  int32_t Speed() const { return FSpeed; }
  virtual void SetSpeed(int32_t Value);
  bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool Value);
  TColor BackgroundColor() const { return FBackgroundColor; }
  virtual void SetBackgroundColor(TColor Value);
  bool Animate() const { return FAnimate; }
  virtual void SetAnimate(bool Value);
  int32_t FrameIndex() const { return FFrameIndex; }
  virtual void SetFrameIndex(int32_t Value);
  TGIFImage* Image() const { return FImage; }
  TCanvas* TargetCanvas() const { return FCanvas; }
  const TRect& TargetRect() const { return FDestRect; }
  TGIFFrame* Frame() const { return FFrame; }
  int32_t LoopMax() const { return FLoopMax; }
  void SetLoopMax(int32_t Value) { FLoopMax = Value; }
  int32_t LoopCount() const { return FLoopCount; }
  bool Animating() const { return FAnimating; }
  TBitmap* Bitmap() { return GetBitmap(); }

  // A new canvas or rectangle starts over at the first frame; then Bitmap is stretched into Rect.
  virtual void Draw(TCanvas& ACanvas, const TRect& Rect);
  virtual void NextFrame();
  virtual void StartAnimation() { FAnimating = true; }
  virtual void StopAnimation() { FAnimating = false; }
  virtual void HaltAnimation() {}

 protected:
  virtual void SetFrame(int32_t Index);
  virtual TBitmap* GetBitmap() = 0;
  virtual void MarkChanged();
  virtual void ApplyChanges();
  virtual void Reset();
  virtual void DoLoop() {}
  virtual void DoNextFrame();
  virtual void Setup();
  // A setting's new value starts the sequence over.
  template <class T>
  void ChangeSetting(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    MarkChanged();
  }

  bool FTransparent = false;
  bool FAnimate = false;
  TGIFImage* FImage;
  TCanvas* FCanvas = nullptr;
  TRect FDestRect{0, 0, 0, 0};
  TColor FBackgroundColor = clNone;
  int32_t FSpeed = 100;
  TGIFFrame* FFrame = nullptr;
  int32_t FFrameIndex = -1;
  bool FChanged = false;
  int32_t FLoopMax = 0;
  int32_t FLoopCount = 0;
  bool FAnimating = false;
};

// Composes the frames in a buffer of the target's size with the GIF89a disposal methods, and advances
// them with a timer by their delays.
class TGIFRenderer : public TCustomGIFRenderer {
 public:
  explicit TGIFRenderer(TGIFImage* AImage);
  ~TGIFRenderer() override;

  TBitmap* Background() const { return FBackground.get(); }
  // Milliseconds the current frame stays.
  int32_t FrameDelay() const { return FFrameDelay; }
  TDisposalMethod Disposal() const { return FDisposal; }
  TDisposalMethod PrevDisposal() const { return FPrevDisposal; }
  TGIFFrame* PrevFrame() const { return FPrevFrame; }
  // Null while not animating.
  TGIFTimer* AnimationTimer() const { return FAnimationTimer.get(); }

  // The frame's delay counts from the start of the draw that shows it.
  void Draw(TCanvas& ACanvas, const TRect& Rect) override;
  void StartAnimation() override;
  void StopAnimation() override;
  // Stands still on the current frame: the timer stays, disarmed.
  void HaltAnimation() override;

 protected:
  TBitmap* GetBitmap() override;
  void Reset() override;
  void DoLoop() override;
  void DoNextFrame() override;
  void Setup() override;

 private:
  void Render();
  void RestoreBackground();
  void FreeBuffers();
  void StartTimer(int32_t Interval);
  void PauseTimer();
  void AnimationTimerTick();
  void CopyFromTarget(TBitmap& Dest);

  std::unique_ptr<TBitmap> FBackground;
  TDisposalMethod FDisposal = dmNoDisposal;
  TDisposalMethod FPrevDisposal = dmNoDisposal;
  TGIFFrame* FPrevFrame = nullptr;
  std::unique_ptr<TBitmap> FPreviousBuffer;
  std::unique_ptr<TBitmap> FBuffer;
  int32_t FFrameDelay = 0;
  bool FNeedRender = false;
  std::unique_ptr<TGIFTimer> FAnimationTimer;
  bool FNeedTimer = false;
};

// ---- Colour-map optimizer ----

// One colour of a colour table being counted.
struct TOptimizeEntry {
  // Pixels using the colour; -1 once pruned; 0 once merged into another entry.
  int32_t UseCount;
  int32_t OldIndex;
  // In the new global table; 256 while unmapped.
  int32_t NewIndex;
  // Red in the lowest byte, then green and blue.
  uint32_t ColorValue;
  // The entry that took over this one's count.
  TOptimizeEntry* MergedInto;
};

// The use of one colour table's colours by the frames drawn with it.
class THistogram {
 public:
  explicit THistogram(TGIFColorMap& AColorMap);
  THistogram(const THistogram&) = delete;
  THistogram& operator=(const THistogram&) = delete;

  int32_t Count() const { return FCount; }
  TGIFColorMap& ColorMap() const { return FColorMap; }
  std::vector<TOptimizeEntry*>& List() { return FList; }
  // Counts the frame's pixels; false for an empty frame (not listed). A pixel outside the table
  // becomes 0 ("Color not in color table", once per frame). True when the frame shows transparency;
  // a transparent frame that shows none stops being transparent.
  bool ProcessFrame(TGIFFrame* Image);
  // Drops the unused entries, most used first; returns the entries left.
  int32_t Prune();
  // Renumbers the counted frames to the entries' new indices.
  void MapImages(bool UseTransparency, uint8_t NewTransparentColorIndex);

 private:
  std::vector<TOptimizeEntry> PHistogram;
  int32_t FCount;
  TGIFColorMap& FColorMap;
  std::vector<TOptimizeEntry*> FList;
  std::vector<TGIFFrame*> FImages;
};

// Replaces every colour table of a picture by one global table of the colours the frames use, most
// used first, duplicates merged, at most 256 entries (255 and a transparent one when a frame shows
// transparency); colours beyond that map to the nearest kept one.
class TColorMapOptimizer {
 public:
  explicit TColorMapOptimizer(TGIFImage* AImage) : FImage(AImage) {}
  void Optimize();
  int32_t FinalCount() const { return FFinalCount; }

 private:
  void ProcessImages();
  void MergeColors();
  void BuildColorMap();
  void ReplaceColorMaps();

  TGIFImage* FImage;
  std::vector<std::unique_ptr<THistogram>> FHistogramList;
  std::vector<TOptimizeEntry*> FHistogram;
  TColorMap FColorMap;
  int32_t FFinalCount = 0;
  bool FUseTransparency = false;
  uint8_t FNewTransparentColorIndex = 0;
};

// ---- Unit start-up ----

// Registers TGIFImage for ".gif" and the clipboard format "GIF Image" (CF_GIF).
void QelGifImageStartup();
// Frees the extension registries; the picture registry no longer makes GIF pictures.
void QelGifImageShutdown();
