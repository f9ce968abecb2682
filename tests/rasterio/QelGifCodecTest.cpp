// The GIF codec's parts: colour maps and header, sub-block streams, the LZW coder, extensions and
// frames.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "rasterio/QelGifCodecTestSupport.h"

namespace {

// A frame of the picture with the given size and pixels from Pixel(x, y).
TGIFFrame* NewFrame(TGIFStreamImage& Gif, int32_t W, int32_t H, const std::function<uint8_t(int32_t, int32_t)>& Pixel) {
  // Passing &Gif to the constructor is what attaches the frame to the picture. The caller gets a
  // plain pointer to fill in further, and the tests neither add the frame again nor delete it.
  auto* f = new TGIFFrame(&Gif);
  // The bounds come first because they size the pixel buffer written below, which holds W * H
  // bytes row by row without padding. They also grow a logical screen that is still smaller than
  // the frame.
  f->SetBounds(0, 0, W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) f->Data()[y * W + x] = Pixel(x, y);
  return f;
}

// Entry i becomes the grey (i, i, i) when the map starts empty, so a colour read back later tells
// which index it had before a sort or a deletion.
void AddGreys(TGIFColorMap& Map, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) Map.Add(RGB(uint8_t(i), uint8_t(i), uint8_t(i)));
}

// ---- Colour maps ----

TEST(GifColorMap, SavesPaddedToAPowerOfTwo) {
  TRecordingGif gif;
  TGIFColorMap& map = gif.GlobalColorMap();
  // Pairs of entry count and expected bytes, at three bytes an entry after rounding up to a power
  // of two: 3 entries become 4 and give 12 bytes, 5 become 8 and give 24. An empty map writes
  // nothing.
  const std::pair<int32_t, int64_t> cases[] = {{0, 0}, {2, 6}, {3, 12}, {5, 24}, {256, 768}};
  for (auto [count, bytes] : cases) {
    map.Clear();
    for (int32_t i = 0; i < count; ++i) map.Add(RGB(1, 2, uint8_t(i)));
    TMemoryStream s;
    map.SaveToStream(s);
    ASSERT_EQ(s.Size(), bytes) << count;
    // Entry 2 occupies bytes 6 to 8 as red, green, blue, and bytes 9 to 11 are the padding entry,
    // which must be black.
    if (count == 3) {
      const auto* d = static_cast<const uint8_t*>(s.Memory());
      EXPECT_EQ(d[6], 1);
      EXPECT_EQ(d[8], 2);
      EXPECT_EQ((std::vector<uint8_t>(d + 9, d + 12)), (std::vector<uint8_t>{0, 0, 0}));
    }
  }
}

TEST(GifColorMap, IndexOfSearchesByOptimizedFlag) {
  TRecordingGif gif;
  TGIFColorMap& map = gif.GlobalColorMap();
  for (TColor c : {clRed, clBlue, clRed, clLime}) map.Add(c);
  // Red stands at indices 0 and 2. Without the optimized flag the search reports the last match,
  // with it the first. Setting the flag moves no entry, as blue is still found at 1 afterwards.
  EXPECT_EQ(map.IndexOf(clRed), 2);
  map.SetOptimized(true);
  EXPECT_EQ(map.IndexOf(clRed), 0);
  EXPECT_EQ(map.IndexOf(clWhite), -1);
  // Blue is already present, so AddUnique returns its index and appends nothing.
  EXPECT_EQ(map.AddUnique(clBlue), 1);
}

TEST(GifColorMap, ErrorsAndWarnings) {
  TRecordingGif gif;
  TGIFColorMap& map = gif.GlobalColorMap();
  // An empty map has no entry 0 to fall back on, so the bad index throws here as well as warning.
  // With a filled map the same mistake further down just warns.
  EXPECT_THROW(map.GetColor(0), GIFException);
  EXPECT_TRUE(gif.Warned("Invalid color index"));
  AddGreys(map, 256);
  // The map is full at 256 entries, since a pixel is one byte and could not address another.
  EXPECT_THROW(map.Add(clRed), GIFException);
  EXPECT_THROW(map.Delete(256), GIFException);
  EXPECT_THROW(map.SetColor(-1, clRed), GIFException);
  // The next check waits for the same message as the one already recorded, so the old one has to
  // go or the check would pass without a new warning.
  gif.Warnings.clear();
  EXPECT_EQ(map.GetColor(300), RGB(0, 0, 0));  // entry 0, with a warning
  EXPECT_TRUE(gif.Warned("Invalid color index"));
  // Deleting closes the gap: the former entry 1 moves to index 0, and the pixel values that refer
  // to the map are not part of this check.
  map.Delete(0);
  EXPECT_EQ(map.Count(), 255);
  EXPECT_EQ(map.GetColor(0), RGB(1, 1, 1));
}

TEST(GifColorMap, OptimizeSortsByUseAndRenumbersThePixels) {
  TRecordingGif gif;
  AddGreys(gif.GlobalColorMap(), 6);
  // Colours 3 and 5 only, 5 more often; the transparent index is 3.
  TGIFFrame* f = NewFrame(gif, 4, 2, [](int32_t x, int32_t) { return x == 0 ? 3 : 5; });
  auto* gce = new TGIFGraphicControlExtension(f);
  // The map has to hold its six colours before this call, because an index past the map is not
  // stored as given.
  gce->SetTransparentColorIndex(3);
  gce->SetTransparent(true);
  // Index 5 is used by six pixels and index 3 by two, so 5 becomes 0, 3 becomes 1, and the four
  // unused entries are dropped. Pixels and transparent index must be renumbered together with the
  // map, otherwise the picture would change its colours or its transparent area.
  ASSERT_TRUE(gif.GlobalColorMap().Optimize());
  EXPECT_EQ(gif.GlobalColorMap().Count(), 2);
  EXPECT_EQ(gif.GlobalColorMap().GetColor(0), RGB(5, 5, 5));
  EXPECT_EQ(gif.GlobalColorMap().GetColor(1), RGB(3, 3, 3));
  EXPECT_EQ(f->GetPixel(0, 1), 1);
  EXPECT_EQ(f->GetPixel(3, 1), 0);
  EXPECT_EQ(gce->TransparentColorIndex(), 1);
  EXPECT_EQ(gif.Header().GetVersion(), gv89a);  // the sort flag
}

TEST(GifColorMap, OptimizeLeavesASortedMapAndPixelsPastTheMap) {
  TRecordingGif gif;
  AddGreys(gif.GlobalColorMap(), 3);
  // Uses 3, 2 and 1 times: already in order. Pixel value 7 lies past the map.
  const uint8_t pixels[] = {0, 0, 0, 1, 1, 2, 7, 7};
  TGIFFrame* f = NewFrame(gif, 8, 1, [&](int32_t x, int32_t) { return pixels[x]; });
  EXPECT_TRUE(gif.GlobalColorMap().Optimize());
  EXPECT_EQ(gif.GlobalColorMap().Count(), 3);
  EXPECT_EQ(std::vector<uint8_t>(f->Data(), f->Data() + 8), std::vector<uint8_t>(pixels, pixels + 8));

  // Reversed use: the colours swap, the pixels follow, and 7 stays 7.
  TRecordingGif other;
  AddGreys(other.GlobalColorMap(), 2);
  // Index 0 is used once and index 1 twice, so they trade places: the pixels {0, 1, 1, 7} have to
  // become {1, 0, 0, 7}.
  TGIFFrame* g = NewFrame(other, 4, 1, [](int32_t x, int32_t) { return x == 0 ? 0 : x == 3 ? 7 : 1; });
  EXPECT_TRUE(other.GlobalColorMap().Optimize());
  EXPECT_EQ(other.GlobalColorMap().GetColor(0), RGB(1, 1, 1));
  EXPECT_EQ(std::vector<uint8_t>(g->Data(), g->Data() + 4), (std::vector<uint8_t>{1, 0, 0, 7}));
}

// ---- Header ----

TEST(GifHeader, VersionAndPackedFields) {
  TRecordingGif gif;
  NewFrame(gif, 1, 1, [](int32_t, int32_t) { return 0; });
  AddGreys(gif.GlobalColorMap(), 16);
  gif.Header().Prepare();
  // 0xB3 is 1 011 0 011 in bits: map present, colour resolution 3, not sorted, size 3. Size n
  // stands for 2^(n+1) entries, so 3 means the 16 colours added above.
  EXPECT_EQ(gif.Header().LogicalScreenDescriptor().PackedFields, 0xB3);
  // Byte 4 is the digit that tells GIF87a from GIF89a. The saved version follows from the features
  // in use and rises to 89a when one of them needs it.
  EXPECT_EQ(SaveGif(gif)[4], '7');
  gif.GlobalColorMap().SetOptimized(true);
  gif.Header().Prepare();
  // The optimized flag adds the sort bit 0x08 to 0xB3, and the sort bit exists just in GIF89a.
  EXPECT_EQ(gif.Header().LogicalScreenDescriptor().PackedFields, 0xBB);
  EXPECT_EQ(SaveGif(gif)[4], '9');
  // The sort flag is cleared again so that the aspect ratio alone has to account for the 9.
  gif.GlobalColorMap().SetOptimized(false);
  gif.Header().SetAspectRatio(49);
  EXPECT_EQ(SaveGif(gif)[4], '9');
  gif.GlobalColorMap().Clear();
  gif.Header().Prepare();
  // With the map cleared the top bit is off, while the resolution and size fields both hold 7.
  EXPECT_EQ(gif.Header().LogicalScreenDescriptor().PackedFields, 0x77);

  TRecordingGif empty;
  EXPECT_THROW(SaveGif(empty), GIFException);
}

struct THeaderCase {
  const char* Name;
  std::vector<uint8_t> Bytes;
  int32_t Colors;  // -1: the load fails
};

// GoogleTest finds this overload by argument-dependent lookup and prints a failing case by its
// name. Without it the parameter would be shown as a dump of its bytes.
void PrintTo(const THeaderCase& c, std::ostream* os) { *os << c.Name; }

class GifHeaderLoad : public testing::TestWithParam<THeaderCase> {};

TEST_P(GifHeaderLoad, ReadsSignatureScreenAndMap) {
  const THeaderCase& c = GetParam();
  TBytesStream s(c.Bytes);
  TRecordingGif gif;
  if (c.Colors < 0) {
    EXPECT_THROW(gif.Header().LoadFromStream(s), GIFException);
    return;
  }
  gif.Header().LoadFromStream(s);
  // The two width bytes are 0x02, 0x01 with the low byte first, so a reader that swapped them
  // would give 0x0201 instead.
  EXPECT_EQ(gif.Header().Width(), 0x0102);
  EXPECT_EQ(gif.Header().Height(), 3);
  EXPECT_EQ(gif.GlobalColorMap().Count(), c.Colors);
}

// Builds a signature, the seven-byte screen descriptor (width 0x0102, height 3, Packed, background
// 0, aspect 0) and MapBytes bytes of map data. MapBytes is independent of Packed, so a case can
// announce a larger map than it delivers.
std::vector<uint8_t> Header(const char* Signature, uint8_t Packed, int32_t MapBytes) {
  std::vector<uint8_t> b(Signature, Signature + 6);
  b.insert(b.end(), {0x02, 0x01, 3, 0, Packed, 0, 0});
  b.resize(b.size() + size_t(MapBytes), 7);
  return b;
}

// The low three bits of Packed fix the map size: 0x81 means 4 entries or 12 bytes, 0xF7 means 256
// entries or 768 bytes, so 700 bytes cut the map short. A signature in lower case or behind four
// foreign bytes still loads.
const THeaderCase kHeaders[] = {
    {"Plain", Header("GIF87a", 0x00, 0), 0},
    {"TwoColours", Header("GIF89a", 0x80, 6), 2},
    {"FullMap", Header("GIF89a", 0xF7, 768), 256},
    {"LowerCase", Header("gif89a", 0x81, 12), 4},
    {"AfterFourBytes",
     [] {
       std::vector<uint8_t> b{'a', 'b', 'c', 'd'};
       const auto h = Header("GIF87a", 0x80, 6);
       b.insert(b.end(), h.begin(), h.end());
       return b;
     }(),
     2},
    {"BadSignature", Header("JFIF89", 0x00, 0), -1},
    {"MapCutShort", Header("GIF89a", 0xF7, 700), -1},
    {"DescriptorCutShort", std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 1, 0}, -1},
};

// The Name of a case becomes part of the test's name, so it must be unique within the table and
// consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(, GifHeaderLoad, testing::ValuesIn(kHeaders),
                         [](const auto& info) { return info.param.Name; });

TEST(GifHeader, BackgroundIndexOutsideTheMapWarns) {
  TRecordingGif gif;
  AddGreys(gif.GlobalColorMap(), 4);
  // Index 9 lies past the four greys, so the setter warns and stores 0 instead of throwing.
  gif.Header().SetBackgroundColorIndex(9);
  EXPECT_TRUE(gif.Warned("Invalid color index"));
  EXPECT_EQ(gif.Header().BackgroundColorIndex(), 0);
  // Red is not among the greys. Setting the background by colour therefore appends it, which gives
  // index 4.
  gif.Header().SetBackgroundColor(clRed);
  EXPECT_EQ(gif.Header().BackgroundColorIndex(), 4);
  EXPECT_EQ(gif.Header().GetBackgroundColor(), clRed);
}

// ---- Sub-block streams ----

TEST(GifStreams, WriterCutsBlocksOf255) {
  for (const int32_t n : {1, 255, 256, 600}) {
    TMemoryStream s;
    {
      // The inner scope destroys the writer before the stream is measured, so bytes it writes out
      // at the end of its life are counted too.
      TGIFWriter w(s);
      std::vector<uint8_t> data(size_t(n), 9);
      w.Write(data.data(), n);
    }
    const std::vector<uint8_t> b = BytesOf(s);
    // The term (n + 254) / 255 is n / 255 rounded up, one length byte for each block. For 256 that
    // makes 258 bytes: a block of 255 and, with its length at index 256, a block of 1. No
    // terminator is included.
    ASSERT_EQ(int32_t(b.size()), n + (n + 254) / 255) << n;
    EXPECT_EQ(b[0], std::min(n, 255));
    if (n == 256) {
      EXPECT_EQ(b[256], 1);
    }
  }
}

TEST(GifStreams, ReaderJoinsBlocksAndStopsAtTheTerminator) {
  // Two blocks of 3 and 2 bytes, the zero terminator, and a byte that belongs to whoever reads the
  // stream next.
  TBytesStream s(std::vector<uint8_t>{3, 'a', 'b', 'c', 2, 'd', 'e', 0, 'X'});
  TGIFReader r(s, 4096);
  char buffer[16] = {};
  EXPECT_EQ(r.Read(buffer, 16), 5);
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_TRUE(r.Eof());
  // Getting 'X' here proves that the reader consumed the terminator and nothing behind it. Code
  // that goes on parsing the GIF after a block relies on this position.
  EXPECT_EQ(ReadByteFromStream(s), 'X');
  // The reader works forward only and for reading only, so seeking and writing throw rather than
  // being ignored.
  EXPECT_THROW(r.Seek(0, soBeginning), GIFException);
  EXPECT_THROW(r.Write(buffer, 1), GIFException);
}

TEST(GifStreams, SkipDataLeavesTheStreamBehindTheTerminator) {
  TBytesStream s(std::vector<uint8_t>{2, 1, 2, 3, 7, 7, 7, 0, 'X'});
  TGIFReader r(s, 256);
  uint8_t one;
  // One byte is taken so that SkipData starts in the middle of a block: it has to drop the rest of
  // that block, the three 7s of the next one and the terminator.
  r.Read(&one, 1);
  r.SkipData();
  EXPECT_TRUE(r.Eof());
  EXPECT_EQ(ReadByteFromStream(s), 'X');
}

TEST(GifStreams, ShortBlockWarnsAndKeepsItsBytes) {
  TBytesStream s(std::vector<uint8_t>{10, 'a', 'b'});
  TGIFReader r(s, 4096);
  std::vector<std::string> warnings;
  r.OnWarning = [&](const void*, TGIFSeverity, const std::string& m) { warnings.push_back(m); };
  char buffer[16] = {};
  // The block announces 10 bytes but two follow. The reader hands over what it has and reports the
  // loss through OnWarning, so a damaged picture can still be shown in part.
  EXPECT_EQ(r.Read(buffer, 16), 2);
  EXPECT_EQ(warnings, std::vector<std::string>{"Premature end of data"});
}

// ---- LZW coder ----

// Encodes W x H pixels and decodes them again through a frame of the same size.
std::vector<uint8_t> RoundTrip(const std::vector<uint8_t>& Pixels, int32_t Bits, int32_t W, int32_t H, bool Interlace,
                               TRecordingGif& Gif) {
  TMemoryStream s;
  TLZWEncoder encoder;
  encoder.Compress(s, Bits, W, H, Interlace, Pixels.data(), 1 << Bits);
  // The marker sits right behind the encoded data. Reading it after the decode shows that the
  // encoder wrote a terminator and that the decoder stopped exactly there.
  WriteByteToStream(s, 'X');
  s.SetPosition(0);
  auto* f = new TGIFFrame(&Gif);
  f->SetBounds(0, 0, W, H);
  // The pixel data does not say whether its rows are interlaced. The frame must have the same
  // setting and size as the encoder got, or the rows would land in the wrong places.
  f->SetInterlaced(Interlace);
  DecodeFrameData(*f, s);
  EXPECT_EQ(ReadByteFromStream(s), 'X');  // behind the terminator
  return std::vector<uint8_t>(f->Data(), f->Data() + f->DataSize());
}

struct TLzwCase {
  const char* Name;
  int32_t Bits, Width, Height;
  bool Interlace;
  int32_t Runs;  // 1: noise; n: runs of n equal pixels
};

void PrintTo(const TLzwCase& c, std::ostream* os) { *os << c.Name; }

class GifLzw : public testing::TestWithParam<TLzwCase> {};

TEST_P(GifLzw, RoundTrips) {
  const TLzwCase& c = GetParam();
  // The seed depends on the case alone and the generator's sequence is fixed by the C++ standard,
  // so a failing case produces the same pixels on every run.
  std::mt19937 random(uint32_t(c.Width * 7 + c.Bits));
  std::vector<uint8_t> pixels(size_t(c.Width) * size_t(c.Height));
  uint8_t v = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    // With Runs at 1 a new value is drawn for each pixel, with 5000 at pixels 0, 5000, 10000 and
    // so on. Neighbouring runs may draw the same value and merge.
    if (i % size_t(c.Runs) == 0) v = uint8_t(random() % (1u << c.Bits));
    pixels[i] = v;
  }
  TRecordingGif gif;
  EXPECT_EQ(RoundTrip(pixels, c.Bits, c.Width, c.Height, c.Interlace, gif), pixels);
  EXPECT_TRUE(gif.Warnings.empty());
}

// The sizes aim at the coder's limits. GIF codes end at 12 bits, so the 90000 noise pixels of
// Noise256ForcesClears fill the table of 4096 codes again and again. The interlaced frame of
// height 3 has a pass without rows.
const TLzwCase kLzw[] = {
    {"OnePixel", 2, 1, 1, false, 1},
    {"TwoColoursNoise", 1, 61, 37, false, 1},
    {"FourColoursRuns", 2, 100, 100, true, 9},
    {"SixteenNoise", 4, 300, 300, false, 1},
    {"SixtyFourInterlaced", 6, 33, 3, true, 1},
    {"Noise256ForcesClears", 8, 300, 300, false, 1},
    {"Runs256Interlaced", 8, 257, 190, true, 40},
    {"LongRuns", 8, 300, 300, false, 5000},
    {"OneColumn", 3, 1, 300, true, 1},
};

INSTANTIATE_TEST_SUITE_P(, GifLzw, testing::ValuesIn(kLzw), [](const auto& info) { return info.param.Name; });

TEST(GifLzwEncoder, CodeSizeAtLeastTwoAndColoursChecked) {
  TMemoryStream s;
  const uint8_t pixels[] = {0, 1, 1, 0};
  // One bit per pixel would be enough for two colours, but the GIF format asks for a minimum code
  // size of 2, and that is the first byte written.
  TLZWEncoder().Compress(s, 1, 2, 2, false, pixels, 2);
  EXPECT_EQ(BytesOf(s)[0], 2);
  // With two colours the valid pixel values are 0 and 1, so the 2 must stop the encoder.
  const uint8_t bad[] = {0, 2};
  TMemoryStream t;
  try {
    TLZWEncoder().Compress(t, 1, 2, 1, false, bad, 2);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color not in color table");
  }
}

TEST(GifLzwEncoder, InterlacedRowsGoInPassOrder) {
  // Height 3: rows 0, 2, 1 in the stream.
  const uint8_t pixels[] = {1, 1, 2, 2, 3, 3};
  TMemoryStream s;
  // The passes start at rows 0, 4, 2 and 1, and row 4 does not exist here, hence the order 0, 2,
  // 1. Reading the data back as not interlaced leaves the rows in stream order and makes it
  // visible.
  TLZWEncoder().Compress(s, 2, 2, 3, true, pixels, 4);
  s.SetPosition(0);
  TRecordingGif gif;
  auto* f = new TGIFFrame(&gif);
  f->SetBounds(0, 0, 2, 3);  // read as if not interlaced
  DecodeFrameData(*f, s);
  EXPECT_EQ(std::vector<uint8_t>(f->Data(), f->Data() + 6), (std::vector<uint8_t>{1, 1, 3, 3, 2, 2}));
}

// Packs codes LSB first at the given widths into sub-blocks with a terminator.
std::vector<uint8_t> Codes(uint8_t CodeSize, const std::vector<std::pair<uint32_t, int32_t>>& CodesAndWidths) {
  std::vector<uint8_t> data;
  uint32_t bucket = 0;
  int32_t bits = 0;
  for (auto [code, width] : CodesAndWidths) {
    // A new code goes above the bits still waiting, and full bytes leave at the bottom. For the
    // case Plain the codes 4, 1, 2, 6 at 3 bits and 5 at 4 bits give the bytes 0x8C, 0x5C.
    bucket |= code << bits;
    bits += width;
    while (bits >= 8) {
      data.push_back(uint8_t(bucket));
      bucket >>= 8;
      bits -= 8;
    }
  }
  // Bits left over go out in a last byte whose upper bits are zero.
  if (bits > 0) data.push_back(uint8_t(bucket));
  // The data goes into a single sub-block with a one-byte length, so it must stay within 255
  // bytes.
  std::vector<uint8_t> out{CodeSize, uint8_t(data.size())};
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), {0, 'X'});
  return out;
}

struct TDecodeCase {
  const char* Name;
  std::vector<uint8_t> Stream;
  std::vector<uint8_t> Pixels;  // of a 4 x 1 frame filled with 3
  const char* Warning;
};

void PrintTo(const TDecodeCase& c, std::ostream* os) { *os << c.Name; }

class GifLzwDecoder : public testing::TestWithParam<TDecodeCase> {};

TEST_P(GifLzwDecoder, DecodesOrEndsCleanly) {
  const TDecodeCase& c = GetParam();
  TRecordingGif gif;
  AddGreys(gif.GlobalColorMap(), 4);
  auto* f = new TGIFFrame(&gif);
  auto* gce = new TGIFGraphicControlExtension(f);
  // Index 3 is made transparent before the frame gets its bounds and data. Pixels that the stream
  // does not reach then show up as 3 in the expected rows, apart from the decoded 0, 1 and 2.
  gce->SetTransparentColorIndex(3);
  gce->SetTransparent(true);
  f->SetBounds(0, 0, 4, 1);
  TBytesStream s(c.Stream);
  // In Plain, code 2 defines string 6 and code 6 defines string 7, which uses up the 3-bit codes,
  // so the end code is read with 4 bits. In NextFreeCodeRepeatsTheOldString, code 6 arrives before
  // it is defined and means the previous string plus its own first pixel: 1 becomes 1, 1.
  DecodeFrameData(*f, s);
  EXPECT_EQ(std::vector<uint8_t>(f->Data(), f->Data() + 4), c.Pixels);
  if (!c.Stream.empty()) {
    // The marker must come next after bad or early-ending data as well: the decoder skips what is
    // left up to the terminator, so the next block of the file can still be read.
    EXPECT_EQ(ReadByteFromStream(s), 'X');
  }
  if (c.Warning)
    EXPECT_TRUE(gif.Warned(c.Warning));
  else
    EXPECT_TRUE(gif.Warnings.empty()) << gif.Warnings.front();
}

// Code size 2: clear 4, end 5, first free code 6, 3 bits wide.
const TDecodeCase kDecode[] = {
    {"Plain", Codes(2, {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {5, 4}}), {1, 2, 1, 2}, nullptr},
    {"NextFreeCodeRepeatsTheOldString", Codes(2, {{4, 3}, {1, 3}, {6, 3}, {0, 3}, {5, 4}}), {1, 1, 1, 0}, nullptr},
    {"NoClearCodeFirst", Codes(2, {{2, 3}, {2, 3}, {1, 3}, {0, 4}, {5, 4}}), {2, 2, 1, 0}, nullptr},
    {"EndCodeEarly", Codes(2, {{4, 3}, {1, 3}, {5, 3}}), {1, 3, 3, 3}, nullptr},
    {"EndCodeRightAfterClear", Codes(2, {{4, 3}, {5, 3}, {1, 3}}), {3, 3, 3, 3}, nullptr},
    {"CodePastTheTable", Codes(2, {{4, 3}, {1, 3}, {7, 3}, {1, 3}}), {1, 3, 3, 3}, "Invalid GIF data"},
    {"StringCodeAfterClear", Codes(2, {{4, 3}, {6, 3}, {1, 3}}), {3, 3, 3, 3}, "Invalid GIF data"},
    {"DataRunsOut", Codes(2, {{4, 3}, {1, 3}}), {1, 3, 3, 3}, "Decoder bit buffer under-run"},
    // The last code ends exactly on a byte boundary and no end code follows: all of it counts.
    {"LastCodeOnTheByteBoundary", Codes(2, {{4, 3}, {1, 3}, {2, 3}, {1, 3}, {2, 4}}), {1, 2, 1, 2}, nullptr},
    {"MissingCodeSize", std::vector<uint8_t>{}, {3, 3, 3, 3}, "Premature end of data"},
};

INSTANTIATE_TEST_SUITE_P(, GifLzwDecoder, testing::ValuesIn(kDecode), [](const auto& info) { return info.param.Name; });

TEST(GifFrameData, RoundTripOfAFrameSavedWithItsMap) {
  TRecordingGif gif;
  TGIFFrame* f = NewFrame(gif, 5, 3, [](int32_t x, int32_t y) { return uint8_t(x + y); });
  // The largest pixel value is 4 + 2 = 6, so seven colours cover the frame.
  AddGreys(f->ColorMap(), 7);
  TMemoryStream s;
  f->SaveToStream(s);
  s.SetPosition(0);
  TRecordingGif other;
  // A global map of two colours would be too small for these pixels, so the frame has to bring its
  // own map along.
  AddGreys(other.GlobalColorMap(), 2);
  auto* g = new TGIFFrame(&other);
  g->LoadFromStream(s);
  EXPECT_EQ(g->ColorMap().Count(), 8);  // 7 padded to 8
  EXPECT_EQ(std::vector<uint8_t>(g->Data(), g->Data() + 15), std::vector<uint8_t>(f->Data(), f->Data() + 15));
  EXPECT_EQ(other.GetWidth(), 5);  // the screen grew from 0 x 0, silently
  EXPECT_TRUE(other.Warnings.empty());
}

// ---- Extensions ----

struct TExtensionCase {
  const char* Name;
  std::vector<uint8_t> Bytes;
  uint8_t Label;
};

void PrintTo(const TExtensionCase& c, std::ostream* os) { *os << c.Name; }

class GifExtensionBytes : public testing::TestWithParam<TExtensionCase> {};

TEST_P(GifExtensionBytes, RoundTripByteForByte) {
  const TExtensionCase& c = GetParam();
  TRecordingGif gif;
  auto* f = new TGIFFrame(&gif);
  std::vector<uint8_t> bytes = c.Bytes;
  // The trailer byte 0x3B is no extension introducer. It ends the list and must stay unread for
  // the caller, which is checked below.
  bytes.push_back(0x3B);
  TBytesStream s(bytes);
  f->Extensions().LoadFromStream(s);
  ASSERT_EQ(f->Extensions().Count(), 1);
  EXPECT_EQ(f->Extensions().GetExtension(0)->ExtensionType(), c.Label);
  EXPECT_EQ(ReadByteFromStream(s), 0x3B);
  TMemoryStream out;
  f->Extensions().SaveToStream(out);
  EXPECT_EQ(BytesOf(out), c.Bytes);
  // Extension blocks came with GIF89a, so a single one raises the version the frame asks for.
  EXPECT_EQ(f->Version(), gv89a);
}

// The blocks start with 0x21 and a label, followed by sub-blocks and a zero. In GraphicControl,
// 0x0D holds disposal 3 and the transparent flag, the delay is 0x1234, and index 7 is kept though
// the picture has no map. In Looping, the sub-block 3, 1, 5, 0 means five loops.
const TExtensionCase kExtensions[] = {
    {"GraphicControl", {0x21, 0xF9, 4, 0x0D, 0x34, 0x12, 7, 0}, 0xF9},
    // Texts come back as lines, each with its line break.
    {"Comment", {0x21, 0xFE, 4, 'a', 'b', 'c', '\n', 0}, 0xFE},
    {"PlainText", {0x21, 0x01, 12, 1, 0, 2, 0, 30, 0, 8, 0, 6, 8, 1, 0, 3, 'H', 'i', '\n', 0}, 0x01},
    {"Looping", {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 5, 0, 0}, 0xFF},
    {"LoopingWithBuffer",
     {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 5, 2, 1, 2, 3, 4, 0},
     0xFF},
    {"AnimExts", {0x21, 0xFF, 11, 'A', 'N', 'I', 'M', 'E', 'X', 'T', 'S', '1', '.', '0', 3, 1, 2, 0, 0}, 0xFF},
    {"UnknownApplication",
     {0x21, 0xFF, 11, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', '9', '9', '9', 2, 7, 8, 1, 9, 0},
     0xFF},
    {"PrivateLabel", {0x21, 0x42, 3, 1, 2, 3, 0}, 0x42},
};

INSTANTIATE_TEST_SUITE_P(, GifExtensionBytes, testing::ValuesIn(kExtensions),
                         [](const auto& info) { return info.param.Name; });

TEST(GifExtensions, GraphicControlIsWrittenAsAValidBlock) {
  // Size 5 and a terminator of 9 read as they come; written back as the format's 4 and 0.
  TRecordingGif gif;
  auto* f = new TGIFFrame(&gif);
  TBytesStream s(std::vector<uint8_t>{0x21, 0xF9, 5, 0x0D, 0x34, 0x12, 7, 9, 0x2C});
  f->Extensions().LoadFromStream(s);
  ASSERT_NE(f->GraphicControlExtension(), nullptr);
  EXPECT_EQ(f->GraphicControlExtension()->Delay(), 0x1234);
  TMemoryStream out;
  f->Extensions().SaveToStream(out);
  EXPECT_EQ(BytesOf(out), (std::vector<uint8_t>{0x21, 0xF9, 4, 0x0D, 0x34, 0x12, 7, 0}));
}

TEST(GifExtensions, ApplicationBlockOfTenIsKeptAsUnknown) {
  TRecordingGif gif;
  auto* f = new TGIFFrame(&gif);
  // The block declares 10 bytes, while identifier and authentication take 8 and 3. The third
  // authentication byte is thus the 1 that follows the block, and the stream must still end up
  // behind the terminator.
  TBytesStream s(std::vector<uint8_t>{0x21, 0xFF, 10, 'S', 'H', 'O', 'R', 'T', 'I', 'D', 'X', '1', '2', 1, 9, 0, 0x2C});
  f->Extensions().LoadFromStream(s);
  ASSERT_EQ(f->Extensions().Count(), 1);
  auto* app = dynamic_cast<TGIFUnknownAppExtension*>(f->Extensions().GetExtension(0));
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->Identifier(), "SHORTIDX");
  EXPECT_EQ(app->Authentication(), std::string("12\x01", 3));
  EXPECT_EQ(ReadByteFromStream(s), 0x2C);
}

TEST(GifExtensions, LoopingBlockReadsItsCountAndWritesNoEmptyBuffer) {
  TRecordingGif gif;
  auto* loop = new TGIFAppExtNSLoop(new TGIFFrame(&gif));
  TBytesStream s(
      std::vector<uint8_t>{0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
  // A value other than the stream's 0 is set first, so that a load which left the count alone
  // would be noticed.
  loop->SetLoops(9);
  loop->LoadFromStream(s);
  EXPECT_EQ(loop->Loops(), 0);
  EXPECT_EQ(loop->Identifier(), "NETSCAPE");
  TMemoryStream out;
  loop->SaveToStream(out);
  // Three bytes up to the block length, 11 of name, four for the loop sub-block and the terminator
  // make 19. A buffer sub-block would add to this.
  EXPECT_EQ(out.Size(), 19);
  // A loop sub-block of 2 bytes has no room for its identifier and a two-byte count, and it is
  // rejected with an exception.
  TBytesStream bad(
      std::vector<uint8_t>{0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 2, 1, 0, 0});
  EXPECT_THROW(loop->LoadFromStream(bad), GIFException);
}

TEST(GifExtensions, TransparentIndexPastTheMap) {
  TRecordingGif gif;
  AddGreys(gif.GlobalColorMap(), 4);
  auto* gce = new TGIFGraphicControlExtension(new TGIFFrame(&gif));
  gce->SetTransparentColorIndex(4);  // the count itself: one black entry more
  EXPECT_EQ(gce->TransparentColorIndex(), 4);
  EXPECT_EQ(gif.GlobalColorMap().Count(), 5);
  EXPECT_EQ(gif.GlobalColorMap().GetColor(4), clBlack);
  EXPECT_TRUE(gif.Warned("Invalid color index - color map expanded"));
  // The map now has 5 entries and 9 is beyond even the next free one, so the index falls back to
  // 0. Warned compares whole messages, so the longer warning from before cannot satisfy the last
  // check.
  gce->SetTransparentColorIndex(9);
  EXPECT_EQ(gce->TransparentColorIndex(), 0);
  EXPECT_TRUE(gif.Warned("Invalid color index"));
}

TEST(GifExtensions, SecondGraphicControlIsKeptButNotUsed) {
  TRecordingGif gif;
  auto* f = new TGIFFrame(&gif);
  TBytesStream s(std::vector<uint8_t>{0x21, 0xF9, 4, 1, 0, 0, 2, 0, 0x21, 0xF9, 4, 0, 9, 0, 0, 0, 0x2C});
  f->Extensions().LoadFromStream(s);
  EXPECT_EQ(f->Extensions().Count(), 2);
  ASSERT_NE(f->GraphicControlExtension(), nullptr);
  EXPECT_EQ(f->GraphicControlExtension(), f->Extensions().GetExtension(0));
  EXPECT_TRUE(gif.Warned("Frame contains multiple Graphic Control Extension blocks"));
  // The extension unregisters itself when it is deleted. The second block stays in the list but is
  // not promoted to be the frame's graphic control.
  delete f->Extensions().GetExtension(0);  // leaves the list and the frame
  EXPECT_EQ(f->GraphicControlExtension(), nullptr);
  EXPECT_EQ(f->Extensions().Count(), 1);
}

// Adds no behaviour. It is a distinct type so that the test can tell by dynamic_cast which class
// the registry created.
class TUpperComment : public TGIFCommentExtension {
 public:
  using TGIFCommentExtension::TGIFCommentExtension;
};

TEST(GifExtensions, LastRegistrationOfALabelWins) {
  const TGIFExtensionClass mine = GIFExtensionClass<TUpperComment>();
  TGIFExtension::RegisterExtension(0xFE, mine);
  TRecordingGif gif;
  auto* f = new TGIFFrame(&gif);
  TBytesStream s(std::vector<uint8_t>{0x21, 0xFE, 1, 'a', 0, 0x2C});
  f->Extensions().LoadFromStream(s);
  // The registry outlives this test, so the class is taken out before the assertion below, which
  // returns on failure. Left registered, it would be created for comments in later tests too.
  ExtensionRegistry().Remove(mine);
  ASSERT_EQ(f->Extensions().Count(), 1);
  EXPECT_NE(dynamic_cast<TUpperComment*>(f->Extensions().GetExtension(0)), nullptr);
}

TEST(GifExtensions, StrayByteEndsTheListWithAWarning) {
  TRecordingGif gif;
  auto* f = new TGIFFrame(&gif);
  TBytesStream s(std::vector<uint8_t>{0x21, 0xFE, 1, 'a', 0, 0, 0x2C});
  f->Extensions().LoadFromStream(s);
  EXPECT_EQ(f->Extensions().Count(), 1);
  EXPECT_TRUE(gif.Warned("Invalid extension introducer"));
  // The stray zero is still in the stream: the list stops in front of a byte it does not know and
  // leaves it to the caller.
  EXPECT_EQ(ReadByteFromStream(s), 0);
}

// ---- Frames ----

TEST(GifFrame, BoundsPixelsAndCaches) {
  TRecordingGif gif;
  AddGreys(gif.GlobalColorMap(), 4);
  TGIFFrame* f = NewFrame(gif, 6, 5, [](int32_t x, int32_t) { return uint8_t(x % 4); });
  // Setting the bounds to what they already are must not reallocate or clear the pixels.
  f->SetBoundsRect(f->BoundsRect());
  EXPECT_EQ(f->GetPixel(5, 4), 1);  // pixels kept
  const TBitmap* bitmap = f->Bitmap();
  f->SetPixel(5, 4, 1);
  EXPECT_EQ(f->Bitmap(), bitmap);  // same value: the cached bitmap stays
  // A changed pixel makes the cached rendering stale, so the bitmap pointer taken above is not
  // used from here on.
  f->SetPixel(5, 4, 2);
  EXPECT_EQ(f->GetPixel(5, 4), 2);
  // The map has four colours, so 4 is the first invalid pixel value.
  EXPECT_THROW(f->SetPixel(0, 0, 4), GIFException);
  EXPECT_THROW(f->GetPixel(6, 0), GIFException);
  EXPECT_THROW(f->GetScanline(-1), GIFException);
  // The right edge would be 65000 + 600 = 65600, more than the 16-bit fields of a GIF can hold.
  EXPECT_THROW(f->SetBounds(65000, 0, 600, 1), GIFException);
  EXPECT_THROW(f->SetBounds(0, 0, 20000, 20000), GIFException);  // past the pixel limit
  // A rejected call must leave the frame as it was.
  EXPECT_EQ(f->BoundsRect(), (TRect{0, 0, 6, 5}));
  EXPECT_TRUE(gif.Warnings.empty());
  f->SetBounds(2, 3, 6, 5);  // the screen grows from 6 x 5, with a warning
  EXPECT_EQ(gif.GetWidth(), 8);
  EXPECT_TRUE(gif.Warned("Image exceeds Logical Screen size"));
}

TEST(GifFrame, LargeFrameRendersEightBit) {
  TRecordingGif gif;
  AddGreys(gif.GlobalColorMap(), 2);
  TGIFFrame* f = NewFrame(gif, 600, 1000, [](int32_t x, int32_t y) { return uint8_t((x + y) & 1); });
  TBitmap* b = f->Bitmap();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->PixelFormat(), pf8bit);
  EXPECT_EQ(b->Width(), 600);
  // 599 + 998 is odd, so this pixel has index 1 in the checkerboard.
  EXPECT_EQ(b->Canvas().Pixels(599, 998), RGB(1, 1, 1));
}

TEST(GifFrame, MaskMarksTheTransparentIndex) {
  TRecordingGif gif;
  AddGreys(gif.GlobalColorMap(), 4);
  // The transparent pixels are at x = 0, 8 and 16 in rows 0, 1 and 2. Each is the highest bit of
  // another mask byte, where a mistake in bit order or row width would show.
  TGIFFrame* f = NewFrame(gif, 17, 3, [](int32_t x, int32_t y) { return uint8_t(x == y * 8 ? 2 : 1); });
  EXPECT_FALSE(f->HasMask());
  auto* gce = new TGIFGraphicControlExtension(f);
  gce->SetTransparentColorIndex(2);
  gce->SetTransparent(true);
  ASSERT_TRUE(f->HasMask());
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 17; ++x)
      EXPECT_EQ((f->Mask()->ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1, x == y * 8 ? 1 : 0) << x << "," << y;
}

TEST(GifFrame, DitheredRenderingUsesTheWebPaletteAndKeepsTheMaskInPlace) {
  TRecordingGif gif;
  gif.Dithering = true;
  gif.GlobalColorMap().Add(RGB(255, 0, 0));
  gif.GlobalColorMap().Add(RGB(0, 0, 255));
  // Row 1 runs right to left: its transparent pixel must stay at column 1.
  TGIFFrame* f = NewFrame(gif, 5, 2, [](int32_t x, int32_t y) { return uint8_t(y == 1 && x == 1); });
  auto* gce = new TGIFGraphicControlExtension(f);
  gce->SetTransparentColorIndex(1);
  gce->SetTransparent(true);
  TBitmap* b = f->Bitmap();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Canvas().Pixels(0, 0), RGB(255, 0, 0));
  // The cube index is red * 36 + green * 6 + blue with levels from 0 to 5, so pure red is 5 * 36 =
  // 180.
  EXPECT_EQ(b->ScanLine(0)[0], 5 * 36);  // red in the 6 x 6 x 6 cube
  ASSERT_NE(f->Mask(), nullptr);
  // 0x40 is the second bit from the left, column 1. Had the mask been mirrored with the row of
  // five, column 3 and 0x10 would result.
  EXPECT_EQ(f->Mask()->ScanLine(1)[0], 0x40);
  EXPECT_EQ(f->Mask()->ScanLine(0)[0], 0);
}

TEST(GifFrame, DrawsThroughTheMaskScaledToTheScreen) {
  TRecordingGif gif;
  gif.GlobalColorMap().Add(clRed);
  gif.GlobalColorMap().Add(clBlue);
  gif.SetWidth(4);
  gif.SetHeight(2);
  auto* f = new TGIFFrame(&gif);
  f->SetBounds(2, 0, 2, 2);
  f->Data()[0] = 1;  // the other three pixels are 0, the transparent index
  auto* gce = new TGIFGraphicControlExtension(f);
  gce->SetTransparent(true);
  TBitmap canvas;
  SetBitmapPixelFormat(&canvas, pf24bit);
  canvas.SetSize(8, 4);
  canvas.Canvas().Brush.Color = clLime;
  canvas.Canvas().FillRect(TRect{0, 0, 8, 4});
  // The target rectangle stands for the whole 4 x 2 screen, not for the frame. Frame pixel (0, 0)
  // lies at screen x = 2, so at double size it covers x 4 to 5 and y 0 to 1, the one blue area.
  f->Draw(canvas.Canvas(), TRect{0, 0, 8, 4}, true, false);  // twice the screen's size
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x)
      EXPECT_EQ(canvas.Canvas().Pixels(x, y), x >= 4 && x < 6 && y < 2 ? clBlue : clLime) << x << "," << y;
  f->Draw(canvas.Canvas(), TRect{0, 0, 8, 4}, false, false);  // opaque: the whole frame
  EXPECT_EQ(canvas.Canvas().Pixels(7, 3), clRed);
}

TEST(GifFrame, StreamOfExtensionsOnlyGivesAFrameWithoutPixels) {
  // Header, a frame, zero bytes, then a comment and the end of the stream.
  TRecordingGif source;
  AddGreys(source.GlobalColorMap(), 2);
  NewFrame(source, 2, 2, [](int32_t x, int32_t) { return uint8_t(x); });
  std::vector<uint8_t> bytes = SaveGif(source);
  bytes.pop_back();  // the trailer
  // Two zero bytes between blocks are passed over without a warning. The comment has no image
  // behind it, so it ends up in a second frame, and the missing trailer is accepted too.
  bytes.insert(bytes.end(), {0, 0, 0x21, 0xFE, 3, 'h', 'i', '\n', 0});
  TRecordingGif gif;
  LoadGif(gif, bytes);
  ASSERT_EQ(gif.Count(), 2);
  EXPECT_FALSE(gif.Frames(0)->Empty());
  EXPECT_TRUE(gif.Frames(1)->Empty());
  EXPECT_EQ(gif.Frames(1)->Extensions().Count(), 1);
  EXPECT_TRUE(gif.Warnings.empty());
  // Saved again: the comment follows the image, then the trailer.
  const std::vector<uint8_t> again = SaveGif(gif);
  EXPECT_EQ(std::vector<uint8_t>(again.end() - 8, again.end()),
            (std::vector<uint8_t>{0x21, 0xFE, 3, 'h', 'i', '\n', 0, 0x3B}));
}

TEST(GifImage, UnknownBlockAndBadTrailerAreWarnings) {
  TRecordingGif source;
  AddGreys(source.GlobalColorMap(), 2);
  NewFrame(source, 2, 2, [](int32_t x, int32_t) { return uint8_t(x); });
  std::vector<uint8_t> bytes = SaveGif(source);
  // '!' is 0x21, the extension introducer, so the former trailer and the byte after it now read as
  // the start of an extension.
  bytes.back() = '!';
  bytes.push_back(0x77);
  TRecordingGif gif;
  TBytesStream s(bytes);
  gif.LoadFromStream(s);  // 0x21 0x77: an extension of a private label, read to the end
  EXPECT_EQ(gif.Count(), 2);
  // 0x3A is neither an introducer, an image separator nor a trailer, so the loader meets a block
  // type it does not know and stops with the first frame intact.
  bytes.back() = 0x3A;
  bytes[bytes.size() - 2] = 0x3A;
  TRecordingGif other;
  LoadGif(other, bytes);
  EXPECT_TRUE(other.Warned("Unknown GIF block type"));
  TGIFStreamImage quiet;  // without a handler warnings pass silently
  LoadGif(quiet, bytes);
  EXPECT_EQ(quiet.Count(), 1);
}

TEST(GifImage, PaletteNeedsSomeColourTable) {
  TGIFStreamImage gif;
  NewFrame(gif, 2, 2, [](int32_t, int32_t) { return uint8_t(0); });
  EXPECT_THROW(gif.GetPalette(), GIFException);
  // Dithering draws with the fixed cube of 6 * 6 * 6 = 216 colours, so a palette exists even
  // without a colour map.
  gif.Dithering = true;
  EXPECT_EQ(gif.GetPalette()->palNumEntries, 216);
}

}  // namespace
