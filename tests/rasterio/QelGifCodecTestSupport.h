#pragma once
// What the GIF codec tests share: a picture that records its warnings, and stream helpers.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Streams.h"
#include "rasterio/QelGifImage.h"

// A stream picture whose warnings are kept in Warnings, one message each.
class TRecordingGif : public TGIFStreamImage {
 public:
  TRecordingGif() {
    OnWarning = [this](const void*, TGIFSeverity, const std::string& Msg) { Warnings.push_back(Msg); };
  }
  bool Warned(const std::string& Msg) const {
    for (const std::string& w : Warnings)
      if (w == Msg) return true;
    return false;
  }
  std::vector<std::string> Warnings;
};

inline TMemoryStream& operator<<(TMemoryStream& s, const std::vector<uint8_t>& Bytes) {
  s.WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
  return s;
}

// A memory stream holding Bytes, positioned at its start.
class TBytesStream : public TMemoryStream {
 public:
  explicit TBytesStream(const std::vector<uint8_t>& Bytes) {
    *this << Bytes;
    SetPosition(0);
  }
};

inline std::vector<uint8_t> BytesOf(TMemoryStream& s) {
  const auto* p = static_cast<const uint8_t*>(s.Memory());
  return std::vector<uint8_t>(p, p + s.Size());
}

inline std::vector<uint8_t> SaveGif(TGIFStreamImage& Gif) {
  TMemoryStream s;
  Gif.SaveToStream(s);
  return BytesOf(s);
}

// Loads Bytes into Gif from a stream positioned at its start.
inline void LoadGif(TGIFStreamImage& Gif, const std::vector<uint8_t>& Bytes) {
  TBytesStream s(Bytes);
  Gif.LoadFromStream(s);
}

// The RGB of a frame's pixel through its active colour map.
inline std::array<uint8_t, 3> PixelRGB(TGIFFrame& Frame, int32_t x, int32_t y) {
  const TGIFColor c = TGIFColorMap::Color2RGB(Frame.ActiveColorMap().GetColor(Frame.GetPixel(x, y)));
  return {c.Red, c.Green, c.Blue};
}
