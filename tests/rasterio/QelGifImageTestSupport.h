#pragma once
// What the GIF graphic tests share: pictures built frame by frame, bitmaps from a colour function, a
// timer the test ticks, and ImageMagick's PAM images.
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/FixtureRoot.h"
#include "platform/Bitmap.h"
#include "rasterio/QelGifImageGraphic.h"

namespace giftest {

inline const std::string kGifDir = FixtureRoot() + "/gif/";

// A bitmap of the format whose pixel (x, y) has the colour Color(x, y).
inline std::unique_ptr<TBitmap> MakeBitmap(int32_t W, int32_t H, const std::function<TColor(int32_t, int32_t)>& Color,
                                           TPixelFormat Format = pf24bit) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) b->Canvas().SetPixels(x, y, Color(x, y));
  if (Format != pf24bit) b->SetPixelFormat(Format);
  return b;
}

// A frame of the picture at (Left, Top) holding Pixels (rows top-down); with Delay, Disposal or a
// transparent index (Transparent >= 0) it gets a graphic control extension.
inline TGIFFrame* AddFrame(TGIFImage& Gif, int32_t Left, int32_t Top, int32_t W, int32_t H,
                           const std::vector<uint8_t>& Pixels, int32_t Delay = -1, TDisposalMethod Disposal = dmNone,
                           int32_t Transparent = -1) {
  auto* f = new TGIFFrame(&Gif);
  f->SetBounds(Left, Top, W, H);
  std::copy(Pixels.begin(), Pixels.end(), f->Data());
  if (Delay >= 0 || Disposal != dmNone || Transparent >= 0) {
    auto* gce = new TGIFGraphicControlExtension(f);
    gce->SetDelay(uint16_t(std::max(Delay, 0)));
    gce->SetDisposal(Disposal);
    if (Transparent >= 0) {
      gce->SetTransparentColorIndex(uint8_t(Transparent));
      gce->SetTransparent(true);
    }
  }
  return f;
}

inline void SetGlobalColors(TGIFImage& Gif, const std::vector<TColor>& Colors) {
  for (TColor c : Colors) Gif.GlobalColorMap().Add(c);
}

inline TColor FrameColor(TGIFFrame& F, int32_t x, int32_t y) {
  return TGIFColorMap::RGB2Color(F.ActiveColorMap().Data()[F.GetPixel(x, y)]);
}

// Timers the test ticks; installed for its lifetime.
class TFakeTimers {
 public:
  class TTimer : public TGIFTimer {
   public:
    explicit TTimer(TFakeTimers& AOwner) : Owner(AOwner) { Owner.Live.push_back(this); }
    ~TTimer() override { std::erase(Owner.Live, this); }
    void SetInterval(uint32_t v) override { FInterval = v; }
    uint32_t Interval() const override { return FInterval; }
    void SetEnabled(bool v) override { FEnabled = v; }
    bool Enabled() const override { return FEnabled; }
    TFakeTimers& Owner;

   private:
    uint32_t FInterval = 0;
    bool FEnabled = false;
  };

  TFakeTimers() {
    FSaved = SetGIFTimerFactory([this] { return std::unique_ptr<TGIFTimer>(new TTimer(*this)); });
  }
  ~TFakeTimers() { SetGIFTimerFactory(FSaved); }
  TTimer* Current() const { return Live.empty() ? nullptr : Live.back(); }
  bool Armed() const { return Current() && Current()->Enabled(); }
  // Ticks the armed timer; false when none is armed.
  bool Tick() {
    if (!Armed()) return false;
    const std::function<void()> tick = Current()->OnTimer;
    tick();
    return true;
  }
  std::vector<TTimer*> Live;

 private:
  TGIFTimerFactory FSaved;
};

// One image of a PAM file (several may follow one another).
struct TPam {
  int32_t Width = 0, Height = 0, Depth = 0;
  std::vector<uint8_t> Data;
  const uint8_t* Pixel(int32_t x, int32_t y) const { return Data.data() + (size_t(y) * Width + x) * Depth; }
};

inline std::vector<TPam> LoadPams(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::vector<TPam> images;
  std::string word;
  while (in >> word && word == "P7") {
    TPam p;
    while (in >> word && word != "ENDHDR") {
      if (word == "WIDTH") in >> p.Width;
      if (word == "HEIGHT") in >> p.Height;
      if (word == "DEPTH") in >> p.Depth;
    }
    in.get();  // the line break after ENDHDR
    p.Data.resize(size_t(p.Width) * p.Height * p.Depth);
    if (!in.read(reinterpret_cast<char*>(p.Data.data()), std::streamsize(p.Data.size()))) break;
    images.push_back(std::move(p));
  }
  return images;
}

}  // namespace giftest
