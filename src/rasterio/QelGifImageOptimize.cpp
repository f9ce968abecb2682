// The picture's optimizations: the merge of all colour tables into one (THistogram,
// TColorMapOptimizer) and the lossless clean-up of the frame sequence (TGIFImage::Optimize).
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/Errors.h"
#include "rasterio/QelGifImageGraphic.h"

namespace {

// Packs the channels with red in the low byte: red 1, green 2, blue 3 give 0x030201. BuildColorMap
// unpacks them in the same order.
uint32_t ColorValueOf(const TGIFColor& c) { return uint32_t(c.Red) | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16; }

// Descending, so unused entries gather at the end, where Prune and BuildColorMap cut them off.
bool ByUseCount(const TOptimizeEntry* a, const TOptimizeEntry* b) { return a->UseCount > b->UseCount; }
bool ByColorValue(const TOptimizeEntry* a, const TOptimizeEntry* b) { return a->ColorValue > b->ColorValue; }

// Resumes drawing when it leaves scope, also on errors.
struct TDrawSuspension {
  explicit TDrawSuspension(TGIFImage& AImage) : Image(AImage) { Image.SuspendDraw(); }
  ~TDrawSuspension() { Image.ResumeDraw(); }
  TGIFImage& Image;
};

}  // namespace

// ---- THistogram ----

THistogram::THistogram(TGIFColorMap& AColorMap) : FCount(AColorMap.Count()), FColorMap(AColorMap) {
  // FList holds pointers into PHistogram, so the vector gets its full size here and must not be
  // resized afterwards. NewIndex starts at 256, which no pixel byte can hold, and so marks an
  // entry not mapped yet.
  PHistogram.resize(size_t(FCount));
  FList.reserve(size_t(FCount));
  for (int32_t i = 0; i < FCount; ++i) {
    PHistogram[size_t(i)] = TOptimizeEntry{0, i, 256, ColorValueOf(AColorMap.Data()[size_t(i)]), nullptr};
    FList.push_back(&PHistogram[size_t(i)]);
  }
}

// Counts how often the frame's pixels use each colour and remembers the frame for MapImages.
// Returns true only if a transparent pixel was found. An empty frame is neither counted nor
// remembered.
bool THistogram::ProcessFrame(TGIFFrame* Image) {
  if (Image->Empty()) return false;
  FImages.push_back(Image);
  const bool transparent = Image->Transparent();
  const uint8_t T = transparent ? Image->GraphicControlExtension()->TransparentColorIndex() : 0;
  bool showsTransparency = false, warned = false;
  uint8_t* p = Image->Data();
  for (int32_t i = 0, n = Image->DataSize(); i < n; ++i) {
    // Tested before the range check, so a transparent index beyond the table is left alone: with 4
    // colours and transparent index 7, a 7 is not a damaged pixel. Transparent pixels are not
    // counted, so they keep no colour alive.
    if (transparent && p[i] == T) {
      showsTransparency = true;
      continue;
    }
    if (p[i] >= FCount) {
      // The pixel itself is changed, not just the count. The lookup below then stays inside
      // PHistogram, and MapImages later finds a valid index.
      p[i] = 0;
      // One warning a frame: a damaged frame could otherwise raise millions.
      if (!warned) Image->ReportWarning(gsWarning, "Color not in color table");
      warned = true;
    }
    TOptimizeEntry& e = PHistogram[p[i]];
    if (e.UseCount == INT_MAX) break;
    ++e.UseCount;
  }
  // A frame that declares transparency without showing any loses the flag, so it does not cost the
  // merged table a slot.
  if (transparent && !showsTransparency) {
    TGIFGraphicControlExtension* gce = Image->GraphicControlExtension();
    gce->SetTransparentColorIndex(0);
    gce->SetTransparent(false);
  }
  return showsTransparency;
}

// Sorts by use and cuts the list at the first unused entry. The entries stay in PHistogram with a
// count of -1, which tells them apart from the 0 that MergeColors gives to merged ones.
int32_t THistogram::Prune() {
  std::sort(FList.begin(), FList.end(), ByUseCount);
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i]->UseCount == 0) {
      for (size_t k = i; k < FList.size(); ++k) FList[k]->UseCount = -1;
      FList.resize(i);
      break;
    }
  FCount = int32_t(FList.size());
  return FCount;
}

// Rewrites the pixels of the remembered frames to the merged table. NewIndex must be final, so
// BuildColorMap has to run first. Run it once only, as the pixels no longer hold old indices
// afterwards.
void THistogram::MapImages(bool UseTransparency, uint8_t NewTransparentColorIndex) {
  TColorRemap table{};
  for (const TOptimizeEntry* e : FList) table[size_t(e->OldIndex)] = uint8_t(e->NewIndex);
  for (TGIFFrame* frame : FImages) {
    const bool transparent = frame->Transparent() && UseTransparency;
    // No byte equals -1, so in a frame without transparency every pixel goes through the table.
    int32_t old = -1;
    if (transparent) {
      TGIFGraphicControlExtension* gce = frame->GraphicControlExtension();
      old = gce->TransparentColorIndex();
      gce->SetTransparentColorIndex(NewTransparentColorIndex);
    }
    uint8_t* p = frame->Data();
    for (int32_t i = 0, n = frame->DataSize(); i < n; ++i) p[i] = p[i] == old ? NewTransparentColorIndex : table[p[i]];
  }
}

// ---- TColorMapOptimizer ----

void TColorMapOptimizer::ProcessImages() {
  FUseTransparency = false;
  TGIFColorMap& global = FImage->GlobalColorMap();
  // Frames without their own table share one histogram over the global table; the second loop
  // gives each other frame a histogram of its own. A global table that no frame uses adds no
  // colours.
  if (global.Count() > 0) {
    auto histogram = std::make_unique<THistogram>(global);
    bool counted = false;
    for (int32_t i = 0; i < FImage->Count(); ++i) {
      TGIFFrame* frame = FImage->Frames(i);
      if (frame->Empty() || frame->ColorMap().Count() > 0) continue;
      // The operator |= does not short-circuit, so ProcessFrame still counts the frame when
      // transparency has already been found.
      FUseTransparency |= histogram->ProcessFrame(frame);
      counted = true;
    }
    if (counted) FHistogramList.push_back(std::move(histogram));
  }
  for (int32_t i = 0; i < FImage->Count(); ++i) {
    TGIFFrame* frame = FImage->Frames(i);
    if (frame->Empty() || frame->ColorMap().Count() == 0) continue;
    FHistogramList.push_back(std::make_unique<THistogram>(frame->ColorMap()));
    FUseTransparency |= FHistogramList.back()->ProcessFrame(frame);
  }
}

// Sorting by value puts equal colours side by side, so one pass finds all duplicates. Each points
// to the first of its group, which is never merged itself, so MergedInto is a single hop. Counts
// 5, 3 and 2 of one colour become 10, 0 and 0.
void TColorMapOptimizer::MergeColors() {
  if (FHistogram.empty()) return;
  std::sort(FHistogram.begin(), FHistogram.end(), ByColorValue);
  TOptimizeEntry* kept = FHistogram[0];
  for (size_t i = 1; i < FHistogram.size(); ++i) {
    TOptimizeEntry* e = FHistogram[i];
    RvAssert(e->UseCount > 0, "Unused entry exported from THistogram");
    if (e->ColorValue == kept->ColorValue) {
      // The sum is taken in 64 bits and capped, as two large counts could overflow an int32_t.
      kept->UseCount = int32_t(std::min<int64_t>(int64_t(kept->UseCount) + e->UseCount, INT_MAX));
      e->UseCount = 0;
      e->MergedInto = kept;
    } else {
      kept = e;
    }
  }
}

void TColorMapOptimizer::BuildColorMap() {
  std::stable_sort(FHistogram.begin(), FHistogram.end(), ByUseCount);
  // Transparency needs one of the 256 slots. With 300 distinct used colours, 255 are kept, 45 go
  // to their nearest match and index 255 becomes the transparent one.
  const int32_t limit = FUseTransparency ? 255 : 256;
  FFinalCount = 0;
  while (FFinalCount < int32_t(FHistogram.size()) && FFinalCount < limit &&
         FHistogram[size_t(FFinalCount)]->UseCount != 0)
    ++FFinalCount;
  FColorMap.assign(256, TGIFColor{0, 0, 0});
  for (int32_t i = 0; i < FFinalCount; ++i) {
    TOptimizeEntry* e = FHistogram[size_t(i)];
    e->NewIndex = i;
    const uint32_t v = e->ColorValue;
    FColorMap[size_t(i)] = TGIFColor{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
  }
  // Used colours beyond the limit come before the merged ones, whose count is 0. A merged entry
  // therefore finds its target already mapped, even if that target missed the limit itself.
  for (size_t i = size_t(FFinalCount); i < FHistogram.size(); ++i) {
    TOptimizeEntry* e = FHistogram[i];
    RvAssert(e->UseCount >= 0, "TColorMapOptimizer: Unused entry exported");
    if (e->UseCount == 0) {
      RvAssert(e->MergedInto && e->MergedInto->NewIndex != 256, "TColorMapOptimizer: Mapping to unmapped color");
      e->NewIndex = e->MergedInto->NewIndex;
      continue;
    }
    // A used colour beyond the limit: the nearest kept one, the first on ties.
    const int32_t r = int32_t(e->ColorValue & 0xFF), g = int32_t(e->ColorValue >> 8 & 0xFF),
                  b = int32_t(e->ColorValue >> 16 & 0xFF);
    // This is the largest possible squared distance, black to white: 195075. If nothing is nearer,
    // index 0 stays.
    int32_t best = 0, bestDistance = 3 * 255 * 255;
    for (int32_t k = 0; k < FFinalCount; ++k) {
      const TGIFColor& c = FColorMap[size_t(k)];
      const int32_t d = (c.Red - r) * (c.Red - r) + (c.Green - g) * (c.Green - g) + (c.Blue - b) * (c.Blue - b);
      if (d < bestDistance) {
        bestDistance = d;
        best = k;
      }
    }
    e->NewIndex = best;
  }
  if (FUseTransparency) {
    // FFinalCount is at most 255 here because of the lower limit, so the index fits a byte and the
    // slot exists.
    FNewTransparentColorIndex = uint8_t(FFinalCount);
    FColorMap[size_t(FFinalCount)] = TGIFColorMap::Color2RGB(TransparentEntryColor);
    ++FFinalCount;
  }
}

void TColorMapOptimizer::ReplaceColorMaps() {
  for (int32_t i = 0; i < FImage->Count(); ++i) FImage->Frames(i)->ColorMap().Clear();
  FImage->GlobalColorMap().ImportColorMap(FColorMap, FFinalCount);
  FImage->GlobalColorMap().SetOptimized(true);
}

// The order matters: count, prune, merge, build, replace the tables, then remap the pixels.
// FHistogram only borrows its entries from the histograms in FHistogramList, which must live until
// MapImages is done. Replacing the tables first does no harm, since the entries carry copies of
// the colour values.
void TColorMapOptimizer::Optimize() {
  const TDrawSuspension suspended(*FImage);
  FImage->StopDraw();
  ProcessImages();
  size_t entries = 0;
  for (auto& h : FHistogramList) entries += size_t(h->Prune());
  FHistogram.reserve(entries);
  for (auto& h : FHistogramList)
    for (TOptimizeEntry* e : h->List()) {
      RvAssert(e->UseCount > 0, "Unused entry exported from THistogram");
      FHistogram.push_back(e);
    }
  MergeColors();
  BuildColorMap();
  ReplaceColorMaps();
  for (auto& h : FHistogramList) h->MapImages(FUseTransparency, FNewTransparentColorIndex);
  for (int32_t i = 0; i < FImage->Count(); ++i) {
    FImage->Frames(i)->FreeBitmap();
    FImage->Frames(i)->FreePalette();
  }
}

// ---- TGIFImage::Optimize ----

namespace {

// Right and bottom are exclusive: spans 0 to 10 and 10 to 20 only touch and do not intersect. The
// result r is written even when the function returns false.
bool Intersect(const TRect& a, const TRect& b, TRect& r) {
  r = TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  return r.Left < r.Right && r.Top < r.Bottom;
}

TDisposalMethod DisposalOf(TGIFFrame* Frame) {
  TGIFGraphicControlExtension* gce = Frame->GraphicControlExtension();
  return gce ? gce->Disposal() : dmNoDisposal;
}

}  // namespace

void TGIFImage::OptimizeCleanupTransparency(int32_t& Step) {
  for (int32_t i = 0; i < Count(); ++i) {
    TGIFFrame* f = Frames(i);
    if (f->Transparent()) {
      const uint8_t t = f->GraphicControlExtension()->TransparentColorIndex();
      // A frame without pixel data counts as showing no transparency.
      const bool shows = f->Data() && std::memchr(f->Data(), t, size_t(f->DataSize())) != nullptr;
      if (!shows) f->GraphicControlExtension()->SetTransparent(false);
    }
    ++Step;
  }
  // The last frame has no successor here, so its disposal is left as it is.
  for (int32_t i = 0; i + 1 < Count(); ++i) {
    TGIFFrame* f = Frames(i);
    const TDisposalMethod d = DisposalOf(f);
    if (d != dmBackground && d != dmPrevious) continue;
    TGIFFrame* next = Frames(i + 1);
    TRect r;
    if (next->Transparent() || !Intersect(f->BoundsRect(), next->BoundsRect(), r)) continue;
    // Only an opaque next frame that covers all of this one hides what the disposal does.
    if (r == f->BoundsRect()) f->GraphicControlExtension()->SetDisposal(dmNone);
    ++Step;
  }
}

void TGIFImage::OptimizeCleanupExtensions() {
  // Both loops run backwards because a deletion shifts only the items already visited.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TGIFFrame* f = Frames(i);
    TGIFExtensionList& extensions = f->Extensions();
    for (int32_t k = extensions.Count() - 1; k >= 0; --k) {
      TGIFExtension* e = extensions.GetExtension(k);
      // A loop extension survives only on the first frame of a picture that still has several
      // frames. Count is read afresh, so frames deleted earlier in this loop are taken into
      // account.
      const bool loop = dynamic_cast<TGIFAppExtNSLoop*>(e) != nullptr;
      if (dynamic_cast<TGIFCommentExtension*>(e) || dynamic_cast<TGIFTextExtension*>(e) ||
          dynamic_cast<TGIFUnknownAppExtension*>(e) || (loop && (i != 0 || Count() == 1)))
        delete e;  // leaves the list
    }
    if (f->Empty() && extensions.Count() == 0) delete f;  // leaves the picture
  }
}

void TGIFImage::OptimizeCrop(int32_t& Step) {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TGIFFrame* f = Frames(i);
    // A frame cleared to the background clears its whole rectangle: cropping would shrink that.
    if (f->Empty() || !f->Transparent() || DisposalOf(f) == dmBackground) continue;
    // Read before cropping, because the frame may be deleted below and its delay handed on.
    const int32_t delay = f->GraphicControlExtension()->Delay();
    f->Crop();
    if (f->Empty()) {
      // The display time moves to the previous frame if that one is transparent. The sum is capped
      // at the 16-bit maximum: 65000 plus 1000 gives 65535.
      if (i > 0 && Frames(i - 1)->Transparent()) {
        TGIFGraphicControlExtension* gce = Frames(i - 1)->GraphicControlExtension();
        gce->SetDelay(uint16_t(std::min(gce->Delay() + delay, 65535)));
      }
      delete f;
    }
    ++Step;
  }
}

// Deletes control extensions that have no effect. In a picture of one frame, delay and disposal do
// not matter, but transparency and user input still keep the extension.
void TGIFImage::OptimizeCleanupGCE() {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TGIFFrame* f = Frames(i);
    TGIFGraphicControlExtension* gce = f->GraphicControlExtension();
    const bool single = Count() == 1;
    if (gce && (gce->Delay() == 0 || single) && !gce->Transparent() && !gce->UserInput() &&
        (gce->Disposal() == dmNone || gce->Disposal() == dmNoDisposal || single))
      delete gce;
    if (f->Empty() && f->Extensions().Count() == 0) delete f;
  }
}

void TGIFImage::Optimize(TGIFOptimizeOptions Options, TColorReduction, TDitherMode, int32_t) {
  if (Empty()) return;
  const TDrawSuspension suspended(*this);
  StopDraw();
  NotifyProgress(this, psStarting, 0, false, TRect{0, 0, 0, 0}, "Optimizing");
  // Fixed at the start, because later steps can delete frames and the progress scale must not
  // shift.
  const int32_t frames = Count();
  int32_t step = 0;
  auto progress = [&] {
    // The work is counted as eight steps a frame: with 10 frames, step 25 gives 2500 / 80 = 31
    // percent. Skipped options add their steps at once.
    const int32_t percent = std::clamp(step * 100 / std::max(8 * frames, 1), 0, 100);
    NotifyProgress(this, psRunning, uint8_t(percent), false, TRect{0, 0, 0, 0}, "Optimizing");
  };
  try {
    if (Options.Contains(ooColorMap)) {
      if (GlobalColorMap().Count() > 0) GlobalColorMap().Optimize();
      for (int32_t i = 0; i < Count(); ++i) {
        if (Frames(i)->ColorMap().Count() > 0) Frames(i)->ColorMap().Optimize();
        ++step;
        progress();
      }
    }
    if (Options.Contains(ooCleanup))
      OptimizeCleanupTransparency(step);
    else
      step += 2 * frames;
    progress();
    if (Options.Contains(ooMerge)) {
      // Last to first, so the earlier frame passed to Merge has not been merged itself yet.
      for (int32_t i = Count() - 1; i >= 1; --i) {
        // A frame disposed with dmPrevious leaves the picture as it was before it, so the search
        // goes further back. If frames 1 and 2 are such frames, frame 3 is merged against frame 0.
        int32_t j = i - 1;
        while (j > 0 && DisposalOf(Frames(j)) == dmPrevious) --j;
        if (j >= 0) Frames(i)->Merge(Frames(j));
        ++step;
        progress();
      }
    } else {
      step += frames;
    }
    step += frames;
    if (Options.Contains(ooCleanup)) OptimizeCleanupExtensions();
    progress();
    if (Options.Contains(ooCrop))
      OptimizeCrop(step);
    else
      step += frames;
    step += frames;
    progress();
    // Comes last, because the earlier steps change the transparency, disposal and delay it tests.
    if (Options.Contains(ooCleanup)) OptimizeCleanupGCE();
    progress();
  } catch (...) {
    // The progress display is closed on errors too, at 0 percent. The error then goes on to the
    // caller, and Changed is not called.
    NotifyProgress(this, psEnding, 0, false, TRect{0, 0, 0, 0}, "Optimizing");
    throw;
  }
  NotifyProgress(this, psEnding, 100, false, TRect{0, 0, 0, 0}, "Optimizing");
  Changed(this);
}
