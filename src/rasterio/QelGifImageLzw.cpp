// The data sub-block streams, the bit reader, and the LZW decoder and encoder of GIF image data.
// Tests: tests/rasterio/QelGifCodecTest.cpp
#include <cmath>
#include <cstring>

#include "rasterio/QelGifImage.h"

// ---- TGIFStream ----

int32_t TGIFStream::Read(void*, int32_t) { RaiseGIFError("Invalid stream operation"); }
int32_t TGIFStream::Write(const void*, int32_t) { RaiseGIFError("Invalid stream operation"); }
int64_t TGIFStream::Seek(int64_t, TSeekOrigin) { RaiseGIFError("Invalid stream operation"); }

void TGIFStream::Warning(const void* Sender, TGIFSeverity Severity, const std::string& Msg) {
  if (OnWarning) OnWarning(Sender, Severity, Msg);
}

void TGIFStream::ReportProgress(const void* Sender) {
  if (OnProgress) OnProgress(Sender);
}

// ---- TGIFReader ----

// A sub-block is up to 255 bytes: a smaller buffer could never take one.
TGIFReader::TGIFReader(TStream& aStream, int32_t ABufferSize)
    : TGIFStream(aStream), FBuffer(size_t(std::max(ABufferSize, 256))), FBufferSize(int32_t(FBuffer.size())) {}

void TGIFReader::RefillBuffer() {
  if (FBufferCount > 0 && FData > 0) std::memmove(FBuffer.data(), FBuffer.data() + FData, size_t(FBufferCount));
  FData = 0;
  while (!FEOF && FBufferCount < FBufferSize) {
    uint8_t length = 0;
    if (FStream.Read(&length, 1) != 1 || length == 0) {
      FEOF = true;
      break;
    }
    if (length > FBufferSize - FBufferCount) {
      // Read the length byte again next time, when the block fits.
      FStream.Seek(-1, soCurrent);
      break;
    }
    const int32_t got = std::max(FStream.Read(FBuffer.data() + FBufferCount, length), 0);
    if (got < length) Warning(this, gsWarning, "Premature end of data");
    FBufferCount += got;
  }
}

int32_t TGIFReader::Read(void* Buffer, int32_t Count) {
  auto* out = static_cast<uint8_t*>(Buffer);
  int32_t done = 0;
  while (done < Count) {
    if (FBufferCount == 0) {
      if (FEOF) break;
      RefillBuffer();
      continue;
    }
    const int32_t n = std::min(Count - done, FBufferCount);
    std::memcpy(out + done, FBuffer.data() + FData, size_t(n));
    FData += n;
    FBufferCount -= n;
    done += n;
  }
  return done;
}

void TGIFReader::SkipData() {
  FBufferCount = 0;
  FData = 0;
  if (!FEOF) {
    uint8_t length = 0;
    while (FStream.Read(&length, 1) == 1 && length != 0) FStream.Seek(length, soCurrent);
  }
  FEOF = true;
}

// ---- TGIFWriter ----

TGIFWriter::~TGIFWriter() {
  try {
    Flush();
  } catch (...) {
    // A destructor must not throw; Compress flushes explicitly and sees the error there.
  }
}

int32_t TGIFWriter::Write(const void* Buffer, int32_t Count) {
  const auto* in = static_cast<const uint8_t*>(Buffer);
  for (int32_t left = Count; left > 0;) {
    const int32_t n = std::min(left, 256 - FBufferCount);
    std::memcpy(FBuffer.data() + FBufferCount, in, size_t(n));
    FBufferCount += n;
    FNeedsFlush = true;
    in += n;
    left -= n;
    if (FBufferCount == 256) Flush();
  }
  return std::max(Count, 0);
}

void TGIFWriter::Flush() {
  if (!FNeedsFlush || FBufferCount <= 1) return;
  FBuffer[0] = uint8_t(FBufferCount - 1);
  const int32_t n = FBufferCount;
  FBufferCount = 1;
  FNeedsFlush = false;
  FStream.WriteBuffer(FBuffer.data(), n);
}

// ---- TGIFBitReader ----

TGIFBitReader::TGIFBitReader(TStream& AStream) : FStream(AStream, 4096) {
  FStream.OnWarning = [this](const void* Sender, TGIFSeverity Severity, const std::string& Msg) {
    if (OnWarning) OnWarning(Sender, Severity, Msg);
  };
}

bool TGIFBitReader::Refill(int32_t Bits) {
  if (!FEOF) {
    // The bits not read yet lie in the last two bytes: keep them in front of the new ones.
    FBuffer[0] = FBuffer[FLastByte - 2];
    FBuffer[1] = FBuffer[FLastByte - 1];
    FLastByte = FStream.Read(FBuffer + 2, 254) + 2;
    FStartBit = FStartBit - FLastBit + 16;
    FLastBit = FLastByte * 8;
    if (Bits <= FLastBit - FStartBit) {
      FEOF = FStream.Eof();
      return true;
    }
  }
  if (OnWarning) OnWarning(this, gsWarning, "Decoder bit buffer under-run");
  return false;
}

void TGIFBitReader::SkipData() {
  FStream.SkipData();
  FEOF = true;
}

// ---- Decoder ----

namespace {

// GIF LZW decoding with fixed tables. Strings that fit the output go there directly, back to front;
// the rest waits on the stack for the next call. Codes past the next free one, and anything but a
// root after a clear code, end the data with the warning "Invalid GIF data"; an end code ends it
// quietly.
class TLZWDecoder {
 public:
  TLZWDecoder(TGIFBitReader& Bits, int32_t CodeSize, std::function<void(const std::string&)> Warn)
      : FBits(Bits),
        FInitCodeSize(CodeSize + 1),
        FClearCode(1 << CodeSize),
        FEOFCode(FClearCode + 1),
        FWarn(std::move(Warn)) {
    for (int32_t i = 0; i < FClearCode; ++i) {
      FPrefix[size_t(i)] = 0;
      FSuffix[size_t(i)] = uint8_t(i);
      FLength[size_t(i)] = 1;
    }
    ResetTable();
  }

  // Writes up to Count pixels to Out; fewer only when the data has ended.
  int32_t Decode(uint8_t* Out, int32_t Count) {
    int32_t n = 0;
    while (n < Count) {
      if (FStackTop > 0) {
        const int32_t k = std::min(FStackTop, Count - n);
        for (int32_t i = 0; i < k; ++i) Out[n + i] = FStack[size_t(--FStackTop)];
        n += k;
        continue;
      }
      if (FEnded) break;
      int32_t code;
      if (FStart) {
        FStart = false;
        code = FClearCode;
      } else if ((code = FBits.ReadBits(FCodeSize)) < 0) {
        FEnded = true;
        break;
      }
      if (code == FClearCode) {
        ResetTable();
        do code = FBits.ReadBits(FCodeSize);
        while (code == FClearCode);
        if (code < 0 || code == FEOFCode) {
          FEnded = true;
          break;
        }
        if (code > FClearCode) {
          Invalid();
          break;
        }
        FOldCode = FFirstCode = code;
        Out[n++] = uint8_t(code);
        continue;
      }
      if (code == FEOFCode) {
        FEnded = true;
        break;
      }
      if (code > FFreeCode) {
        Invalid();
        break;
      }
      // Code = next free code: the old string and its own first pixel.
      const bool repeat = code == FFreeCode;
      int32_t cur = repeat ? FOldCode : code;
      const int32_t length = repeat ? FLength[size_t(FOldCode)] + 1 : FLength[size_t(code)];
      if (length <= Count - n) {
        uint8_t* p = Out + n + length - 1;
        if (repeat) *p-- = uint8_t(FFirstCode);
        while (cur >= FClearCode) {
          *p-- = FSuffix[size_t(cur)];
          cur = FPrefix[size_t(cur)];
        }
        *p = uint8_t(cur);
        n += length;
      } else {
        if (repeat) FStack[size_t(FStackTop++)] = uint8_t(FFirstCode);
        while (cur >= FClearCode) {
          FStack[size_t(FStackTop++)] = FSuffix[size_t(cur)];
          cur = FPrefix[size_t(cur)];
        }
        FStack[size_t(FStackTop++)] = uint8_t(cur);
      }
      FFirstCode = cur;
      if (FFreeCode <= 4095) {
        FPrefix[size_t(FFreeCode)] = uint16_t(FOldCode);
        FSuffix[size_t(FFreeCode)] = uint8_t(cur);
        FLength[size_t(FFreeCode)] = uint16_t(FLength[size_t(FOldCode)] + 1);
        if (++FFreeCode >= FLimit && FLimit <= 4095) {
          FLimit <<= 1;
          ++FCodeSize;
        }
      }
      FOldCode = code;
    }
    return n;
  }

 private:
  void ResetTable() {
    FCodeSize = FInitCodeSize;
    FLimit = FClearCode * 2;
    FFreeCode = FClearCode + 2;
    FStackTop = 0;
  }
  void Invalid() {
    FEnded = true;
    FWarn("Invalid GIF data");
  }

  TGIFBitReader& FBits;
  const int32_t FInitCodeSize, FClearCode, FEOFCode;
  int32_t FCodeSize = 0, FLimit = 0, FFreeCode = 0;
  int32_t FOldCode = 0, FFirstCode = 0;
  bool FStart = true, FEnded = false;
  int32_t FStackTop = 0;
  std::function<void(const std::string&)> FWarn;
  // Every string is shorter than 4096 pixels, so the stack never fills.
  std::array<uint16_t, 4096> FPrefix;
  std::array<uint8_t, 4096> FSuffix;
  std::array<uint16_t, 4096> FLength;
  std::array<uint8_t, 8192> FStack;
};

uint8_t StreamPercent(TStream& Stream) {
  const int64_t size = Stream.Size();
  if (size <= 0) return 0;
  return uint8_t(std::clamp<int64_t>(std::llround(double(Stream.Position()) * 100.0 / double(size)), 0, 100));
}

// Row order of an interlaced image: every 8th from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
template <class F>
void ForEachInterlacedRow(int32_t Height, F&& Row) {
  static constexpr int32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int32_t pass = 0; pass < 4; ++pass)
    for (int32_t y = start[pass]; y < Height; y += step[pass])
      if (!Row(y)) return;
}

}  // namespace

void DecodeFrameData(TGIFFrame& Frame, TStream& Stream) {
  DecodeFrameData(Frame, Stream, Frame.Width(), Frame.Height());
}

void DecodeFrameData(TGIFFrame& Frame, TStream& Stream, int32_t StreamWidth, int32_t StreamHeight) {
  uint8_t codeSize = 0;
  if (Stream.Read(&codeSize, 1) != 1) {
    Frame.ReportWarning(gsWarning, "Premature end of data");
    return;
  }
  TGIFImageOwner* image = Frame.Image();
  TGIFBitReader bits(Stream);
  if (image)
    bits.OnWarning = [image](const void* Sender, TGIFSeverity Severity, const std::string& Msg) {
      image->Warning(Sender, Severity, Msg);
    };
  // From 12 bits on the clear code itself lies outside the 4096-entry tables.
  if (codeSize > 11) {
    Frame.ReportWarning(gsWarning, "Invalid GIF data");
    bits.SkipData();
    return;
  }
  Frame.AllocateImageData();
  Frame.ClearImageData();
  const int32_t W = Frame.Width(), H = Frame.Height();
  uint8_t* data = Frame.Data();
  if (data) {
    TLZWDecoder decoder(bits, codeSize, [&Frame](const std::string& Msg) { Frame.ReportWarning(gsWarning, Msg); });
    auto progress = [&] {
      if (image) image->NotifyProgress(&Frame, psRunning, StreamPercent(Stream), false, TRect{0, 0, 0, 0}, "Loading");
    };
    if (!Frame.Interlaced() && StreamWidth == W) {
      // The rows lie one after another: decode in runs of 10000 pixels, with progress after each.
      const int64_t total = int64_t(W) * H;
      for (int64_t done = 0; done < total;) {
        const int32_t want = int32_t(std::min<int64_t>(10000, total - done));
        const int32_t got = decoder.Decode(data + done, want);
        done += got;
        if (got < want) break;
        progress();
      }
    } else {
      // Rows (or columns) past the frame's own size are decoded into a scratch row and dropped.
      std::vector<uint8_t> scratch(StreamWidth != W ? size_t(StreamWidth) : 0);
      int32_t countdown = 10000;
      auto decodeRow = [&](int32_t y) {
        if (y >= H && !Frame.Interlaced()) return false;  // the rest is skipped below
        const bool direct = y < H && StreamWidth == W;
        if (!direct && scratch.empty()) scratch.resize(size_t(StreamWidth));
        uint8_t* dst = direct ? data + size_t(y) * size_t(W) : scratch.data();
        const int32_t got = decoder.Decode(dst, StreamWidth);
        if (!direct && y < H) std::memcpy(data + size_t(y) * size_t(W), dst, size_t(std::min(got, W)));
        if ((countdown -= StreamWidth) <= 0) {
          progress();
          countdown = 10000;
        }
        return got == StreamWidth;
      };
      if (Frame.Interlaced())
        ForEachInterlacedRow(StreamHeight, decodeRow);
      else
        for (int32_t y = 0; y < StreamHeight && decodeRow(y); ++y) {
        }
    }
  }
  bits.SkipData();
}

// ---- Encoder ----

void THashTable::Clear() { std::fill(HashTable.begin(), HashTable.end(), 0xFFFFFFFFu); }

void TGIFEncoder::Compress(TStream& AStream, int32_t ABitsPerPixel, int32_t AWidth, int32_t AHeight, bool AInterlace,
                           const uint8_t* AData, int32_t AMaxColor) {
  MaxColor = AMaxColor;
  // Pixels are bytes: more than 8 bits would only waste codes.
  BitsPerPixel = uint8_t(std::clamp(ABitsPerPixel, 2, 8));
  Stream = &AStream;
  Width = AWidth;
  Height = AHeight;
  Interlace = AInterlace;
  Data = AData;
  InitialBitsPerCode = BitsPerPixel + 1;
  WriteByteToStream(AStream, BitsPerPixel);
  BitsPerCode = InitialBitsPerCode;
  MaxCode = int16_t((1 << BitsPerCode) - 1);
  ClearCode = int16_t(1 << BitsPerPixel);
  EOFCode = int16_t(ClearCode + 1);
  BaseCode = int16_t(EOFCode + 1);
  OutputBucket = 0;
  OutputBits = 0;
  ClearFlag = false;
  Pixel = Data;
  cX = Interlace ? Width : int64_t(Width) * Height;
  Y = 0;
  Pass = 0;
  TGIFWriter writer(AStream);
  writer.OnWarning = Warning;
  GIFStream = &writer;
  try {
    if (Data && Width > 0 && Height > 0) DoCompress();
    Output(EOFCode);
    writer.Flush();
  } catch (...) {
    GIFStream = nullptr;
    throw;
  }
  GIFStream = nullptr;
  WriteByteToStream(AStream, 0);
}

bool TGIFEncoder::NextRun(const uint8_t*& Run, int64_t& Count) {
  if (!Pixel) return false;
  Run = Pixel;
  Count = cX;
  if (!Interlace) {
    Pixel = nullptr;
    return true;
  }
  // Interlaced: one row at a time; passes step 8, 8, 4 and 2 rows from rows 0, 4, 2 and 1.
  static constexpr int32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  Y += step[Pass];
  while (Y >= Height && ++Pass < 4) Y = start[Pass];
  Pixel = Pass < 4 ? Data + size_t(Y) * size_t(Width) : nullptr;
  return true;
}

void TGIFEncoder::Output(int32_t Code) { PutCode(Code); }

void TGIFEncoder::Clear() {
  ClearFlag = true;
  Output(ClearCode);
}

void TLZWEncoder::Output(int32_t Code) { Emit(Code); }

void TLZWEncoder::Clear() {
  TGIFEncoder::Clear();
  HashTable->Clear();
  FreeEntry = int16_t(ClearCode + 2);
}

void TLZWEncoder::DoCompress() {
  THashTable table;
  HashTable = &table;
  struct TReset {
    THashTable*& Table;
    ~TReset() { Table = nullptr; }
  } reset{HashTable};
  Clear();
  const uint8_t* start;
  int64_t count;
  bool first = true;
  // The loop's state lives in locals; every pixel value is allowed from 256 colours on.
  int32_t prefix = 0;
  const int32_t maxColor = MaxColor >= 256 ? 256 : MaxColor;
  while (NextRun(start, count)) {
    const uint8_t* run = start;
    const uint8_t* end = run + count;
    if (first) {
      if (*run >= maxColor) RaiseGIFError("Color not in color table");
      prefix = *run++;
      first = false;
    }
    for (; run < end; ++run) {
      const int32_t pixel = *run;
      if (pixel >= maxColor) RaiseGIFError("Color not in color table");
      const int32_t key = prefix << 8 | pixel;
      const int32_t slot = table.Find(key);
      if (!table.Empty(slot)) {
        prefix = table.CodeAt(slot);
        continue;
      }
      Emit(prefix);
      prefix = pixel;
      if (FreeEntry < 4095)
        table.InsertAt(slot, key, FreeEntry++);
      else
        Clear();
    }
  }
  Prefix = int16_t(prefix);
  Emit(Prefix);
}

void EncodeFrameData(TGIFFrame& Frame, TStream& Stream) {
  int32_t bits, maxColor;
  if (Frame.ColorMap().Count() > 0) {
    bits = Frame.ColorMap().BitsPerPixel();
    maxColor = Frame.ColorMap().Count();
  } else {
    bits = Frame.Image() ? Frame.Image()->BitsPerPixel() : 8;
    maxColor = 1 << std::clamp(bits, 0, 8);
  }
  TLZWEncoder encoder;
  if (TGIFImageOwner* image = Frame.Image())
    encoder.Warning = [image](const void* Sender, TGIFSeverity Severity, const std::string& Msg) {
      image->Warning(Sender, Severity, Msg);
    };
  encoder.Compress(Stream, bits, Frame.Width(), Frame.Height(), Frame.Interlaced(), Frame.Data(), maxColor);
}
