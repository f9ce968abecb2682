// Whole GIF streams: files made by ImageMagick, giflib and netpbm decode to the pixels those tools
// decode; the files our encoder writes decode with giflib to the pictures written; hostile and cut
// files fail cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>

#include "common/FixtureRoot.h"
#include "rasterio/QelGifCodecTestSupport.h"

namespace {

// Ends in a slash, so callers append the bare file stem and extension.
const std::string kDir = FixtureRoot() + "/gif/";

// Reads to the end of the stream. A file that cannot be opened gives an empty vector rather than
// an error, so a missing fixture shows up later as a failed comparison or frame count.
std::vector<uint8_t> ReadFile(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& Path) { return std::ifstream(Path).good(); }

// One image of a PAM file (several may follow one another).
struct TPamImage {
  // Depth is the number of bytes per pixel, as ReadPams takes one byte per sample; at depth 4 the
  // fourth byte is the alpha.
  int32_t Width = 0, Height = 0, Depth = 0;
  std::vector<uint8_t> Data;
  // Rows follow each other without padding and nothing checks the range. For Width 10 and Depth 4,
  // pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92. The cast comes first so that the product is
  // formed in size_t.
  const uint8_t* Pixel(int32_t x, int32_t y) const { return Data.data() + (size_t(y) * Width + x) * Depth; }
};

// Walks the file with one cursor, header then pixels, until the bytes run out. A header that is
// not P7 or an image cut short ends the walk without an error, and the images read so far are
// returned; the caller has to compare their number with the number it expects.
std::vector<TPamImage> ReadPams(const std::string& Path) {
  const std::vector<uint8_t> bytes = ReadFile(Path);
  std::vector<TPamImage> images;
  size_t pos = 0;
  // Returns the text up to the newline and steps over it. At the end of the file the cursor lands
  // one past the size, which is why the loops test pos < bytes.size() and not equality.
  auto line = [&] {
    std::string s;
    while (pos < bytes.size() && bytes[pos] != '\n') s += char(bytes[pos++]);
    ++pos;
    return s;
  };
  while (pos < bytes.size()) {
    if (line() != "P7") break;
    TPamImage image;
    // Header lines other than the three sizes are skipped. The position test ends the loop when
    // ENDHDR never comes.
    for (std::string s = line(); s != "ENDHDR" && pos < bytes.size(); s = line()) {
      // rfind with start 0 can match only at the beginning, so this is a prefix test; substr then
      // skips the keyword and its space.
      if (s.rfind("WIDTH ", 0) == 0) image.Width = std::stoi(s.substr(6));
      if (s.rfind("HEIGHT ", 0) == 0) image.Height = std::stoi(s.substr(7));
      if (s.rfind("DEPTH ", 0) == 0) image.Depth = std::stoi(s.substr(6));
    }
    const size_t size = size_t(image.Width) * image.Height * image.Depth;
    // Checked before the copy, since the iterators below would otherwise run past the end of the
    // buffer.
    if (pos + size > bytes.size()) break;
    image.Data.assign(bytes.begin() + pos, bytes.begin() + pos + size);
    pos += size;
    images.push_back(std::move(image));
  }
  return images;
}

// The logical screen as gif2rgb dumps it: the background index, then every frame's pixels (also
// transparent ones) in order, all through the last frame's map (the global one when it has none).
std::vector<uint8_t> Gif2RgbScreen(TGIFStreamImage& Gif) {
  const int32_t W = Gif.GetWidth(), H = Gif.GetHeight();
  // Pixels that no frame covers keep this index. It is turned into a colour only at the end,
  // through the same map as the frames' pixels.
  std::vector<uint8_t> indices(size_t(W) * H, Gif.Header().BackgroundColorIndex());
  for (int32_t i = 0; i < Gif.Count(); ++i) {
    // Frames are painted without clipping, so each must lie wholly on the screen, and a later
    // frame overwrites an earlier one.
    TGIFFrame& f = *Gif.Frames(i);
    for (int32_t y = 0; y < f.Height(); ++y)
      for (int32_t x = 0; x < f.Width(); ++x) indices[size_t(f.Top() + y) * W + f.Left() + x] = f.GetPixel(x, y);
  }
  // Needs at least one frame: with none, the index would be -1.
  TGIFColorMap& map = Gif.Frames(Gif.Count() - 1)->ActiveColorMap();
  std::vector<uint8_t> rgb;
  for (const uint8_t i : indices) {
    const TGIFColor c = map.Data()[i];
    rgb.insert(rgb.end(), {c.Red, c.Green, c.Blue});
  }
  return rgb;
}

// ---- Files made by other tools ----

class GifToolFiles : public testing::TestWithParam<const char*> {};

// Compares three views of each frame with the reference: the indices looked up in the frame's map,
// the rendered bitmap and the mask. Indices themselves are not compared with the reference, as the
// PAM holds only colours.
TEST_P(GifToolFiles, DecodeToTheToolsPixels) {
  const std::string name = GetParam();
  TRecordingGif gif;
  gif.LoadFromFile(kDir + name + ".gif");
  EXPECT_TRUE(gif.Warnings.empty()) << gif.Warnings.front();
  const std::vector<TPamImage> frames = ReadPams(kDir + name + ".pam");
  // Has to stop the test on a difference, because the loop indexes the reference frames by the
  // GIF's frame number.
  ASSERT_EQ(gif.Count(), int32_t(frames.size()));
  for (int32_t i = 0; i < gif.Count(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    TGIFFrame& f = *gif.Frames(i);
    const TPamImage& ref = frames[size_t(i)];
    ASSERT_EQ(f.Width(), ref.Width);
    ASSERT_EQ(f.Height(), ref.Height);
    // ImageMagick's pixels, and the frame's rendered bitmap and mask, pixel by pixel.
    TBitmap* bitmap = f.Bitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->PixelFormat(), pf8bit);
    const TBitmap* mask = f.Mask();
    int32_t mismatches = 0;
    for (int32_t y = 0; y < f.Height(); ++y)
      for (int32_t x = 0; x < f.Width(); ++x) {
        const uint8_t* p = ref.Pixel(x, y);
        const bool clear = ref.Depth == 4 && p[3] == 0;
        // Transparent() is tested first, so the control extension is dereferenced only for a frame
        // that says it is transparent.
        const bool ours = f.Transparent() && f.GetPixel(x, y) == f.GraphicControlExtension()->TransparentColorIndex();
        // One bit per pixel, the leftmost in the high bit, and a set bit means transparent. For x
        // = 10 this is byte 1 and 0x80 >> 2 = 0x20. A frame without a mask counts as opaque
        // throughout.
        const bool masked = mask && (mask->ScanLine(y)[x >> 3] & (0x80 >> (x & 7)));
        const TColor drawn = bitmap->Canvas().Pixels(x, y);
        const auto rgb = PixelRGB(f, x, y);
        // For a transparent pixel the colours are left out of the comparison; index and mask must
        // both mark it. For an opaque one neither may mark it, and both the map colour and the
        // drawn colour must match.
        const bool same = clear ? ours && masked
                                : !ours && !masked && rgb == std::array<uint8_t, 3>{p[0], p[1], p[2]} &&
                                      drawn == RGB(p[0], p[1], p[2]);
        // Reports at most five pixels per frame, so a badly decoded picture does not flood the
        // log. One report is enough to fail the test.
        if (!same && mismatches++ < 5)
          ADD_FAILURE() << "pixel " << x << "," << y << ": ours " << int(rgb[0]) << " " << int(rgb[1]) << " "
                        << int(rgb[2]) << (ours ? " transparent" : "") << ", ImageMagick " << int(p[0]) << " "
                        << int(p[1]) << " " << int(p[2]) << (clear ? " transparent" : "");
      }
  }
  // giflib's decoding of single-frame files: the whole logical screen.
  if (FileExists(kDir + name + ".rgb")) {
    // Runs only for fixtures that have an .rgb file beside them; the others rest on the PAM
    // comparison alone.
    EXPECT_EQ(Gif2RgbScreen(gif), ReadFile(kDir + name + ".rgb"));
  }
}

// A file saved again and read back gives the same frames, maps and extensions.
TEST_P(GifToolFiles, SurviveARoundTrip) {
  TRecordingGif gif;
  gif.LoadFromFile(kDir + std::string(GetParam()) + ".gif");
  // The first save is the reference for the rest: its bytes are loaded again, compared frame by
  // frame with the original, and finally compared with a second save.
  const std::vector<uint8_t> saved = SaveGif(gif);
  TRecordingGif back;
  LoadGif(back, saved);
  EXPECT_TRUE(back.Warnings.empty());
  ASSERT_EQ(back.Count(), gif.Count());
  EXPECT_EQ(back.GetWidth(), gif.GetWidth());
  EXPECT_EQ(back.GetHeight(), gif.GetHeight());
  for (int32_t i = 0; i < gif.Count(); ++i) {
    TGIFFrame &a = *gif.Frames(i), &b = *back.Frames(i);
    EXPECT_EQ(b.BoundsRect(), a.BoundsRect());
    EXPECT_EQ(b.Interlaced(), a.Interlaced());
    // The sizes must agree before the vectors below are built, so that the contents are compared
    // over the same length.
    ASSERT_EQ(b.DataSize(), a.DataSize());
    EXPECT_EQ(std::vector<uint8_t>(b.Data(), b.Data() + b.DataSize()),
              std::vector<uint8_t>(a.Data(), a.Data() + a.DataSize()));
    EXPECT_EQ(b.ActiveColorMap().Count(), a.ActiveColorMap().Count());
    ASSERT_EQ(b.Extensions().Count(), a.Extensions().Count());
    for (int32_t e = 0; e < a.Extensions().Count(); ++e)
      EXPECT_EQ(b.Extensions().GetExtension(e)->ExtensionType(), a.Extensions().GetExtension(e)->ExtensionType());
  }
  // Written again, the bytes do not change.
  EXPECT_EQ(SaveGif(back), saved);
}

INSTANTIATE_TEST_SUITE_P(, GifToolFiles,
                         testing::Values("im-256", "im-2colour", "im-interlaced", "im-transparent", "im-animated",
                                         "giflib-build", "giflib-quantized", "netpbm-noise",
                                         "netpbm-interlaced-transparent", "netpbm-mono", "netpbm-nolzw",
                                         "netpbm-sorted"),
                         [](const auto& info) {
                           // googletest allows only letters, digits and underscores in test names,
                           // so "im-256" becomes "im_256".
                           std::string s = info.param;
                           for (char& c : s)
                             if (c == '-') c = '_';
                           return s;
                         });

// Extensions belong to the frame that follows them in the stream and keep their order, so each is
// fetched by its position. The casts double as type checks: a block read as another class gives a
// null pointer and stops the test.
TEST(GifGiflibStream, KeepsEveryExtension) {
  TRecordingGif gif;
  gif.LoadFromFile(kDir + "giflib-build.gif");
  ASSERT_EQ(gif.Count(), 2);
  TGIFExtensionList& first = gif.Frames(0)->Extensions();
  ASSERT_EQ(first.Count(), 3);
  auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(first.GetExtension(0));
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->Loops(), 3);
  auto* comment = dynamic_cast<TGIFCommentExtension*>(first.GetExtension(1));
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->Text().Text(), "made by gifbuild\n");
  auto* unknown = dynamic_cast<TGIFUnknownAppExtension*>(first.GetExtension(2));
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->Identifier(), "RVFIXTUR");
  EXPECT_EQ(unknown->Authentication(), "1.0");
  ASSERT_EQ(unknown->Blocks().size(), 1u);

  TGIFFrame& second = *gif.Frames(1);
  ASSERT_EQ(second.Extensions().Count(), 3);
  ASSERT_NE(second.GraphicControlExtension(), nullptr);
  // GIF delays count hundredths of a second, so 10 is a tenth of a second.
  EXPECT_EQ(second.GraphicControlExtension()->Delay(), 10);
  EXPECT_EQ(second.GraphicControlExtension()->Disposal(), dmNoDisposal);
  auto* text = dynamic_cast<TGIFTextExtension*>(second.Extensions().GetExtension(1));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GridWidth(), 12);
  EXPECT_EQ(text->CharHeight(), 8);
  EXPECT_EQ(text->PlainTextExtension().TextFGColorIndex, 1);
  EXPECT_EQ(text->Text().Text(), "Hi\n");
  // A block whose label has no class of its own is kept as a generic extension, and its label must
  // survive as the extension type.
  auto* raw = dynamic_cast<TGIFUnknownExtension*>(second.Extensions().GetExtension(2));
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->ExtensionType(), 0x42);
  EXPECT_TRUE(second.Interlaced());
  EXPECT_EQ(second.ColorMap().Count(), 8);
  EXPECT_EQ(gif.Version(), gv89a);
}

// ---- Files our encoder writes ----

// Pictures built through the frame interface; the script writes them to files for giflib to decode.
struct TWrittenCase {
  // Also the stem of the committed .gif and .rgb files, so renaming a case means renaming its
  // fixtures.
  const char* Name;
  std::function<void(TGIFStreamImage&)> Build;
};

// Components wrap at 256. With Seed 5, entry 0 is (5, 255, 15) and entry 1 is (42, 244, 22). As 37
// is odd, the red values of up to 256 entries all differ, so no colour occurs twice.
void AddColors(TGIFColorMap& Map, int32_t Count, uint32_t Seed) {
  for (int32_t i = 0; i < Count; ++i)
    Map.Add(RGB(uint8_t(i * 37 + Seed), uint8_t(255 - i * 11), uint8_t((i * 7 + Seed * 3) & 255)));
}

// Passing the image to the constructor is what attaches the frame; no add call follows and callers
// do not delete the result. The bounds are set before the pixels are written, because Data() must
// hold W * H bytes. The remainder by Colors keeps every index within a map of that many entries.
TGIFFrame* AddFrame(TGIFStreamImage& Gif, int32_t L, int32_t T, int32_t W, int32_t H, int32_t Colors,
                    const std::function<uint8_t(int32_t, int32_t)>& Pixel) {
  auto* f = new TGIFFrame(&Gif);
  f->SetBounds(L, T, W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) f->Data()[y * W + x] = uint8_t(Pixel(x, y) % Colors);
  return f;
}

// The bytes of these pictures are compared with committed files, so changing a size, seed, formula
// or the order of calls means making the fixtures again.
const TWrittenCase kWritten[] = {
    {"ours-256",
     [](TGIFStreamImage& g) {
       AddColors(g.GlobalColorMap(), 256, 1);
       AddFrame(g, 0, 0, 40, 30, 256, [](int32_t x, int32_t y) { return uint8_t(x * 7 + y * 13); });
     }},
    {"ours-2colour",
     [](TGIFStreamImage& g) {
       AddColors(g.GlobalColorMap(), 2, 5);
       AddFrame(g, 0, 0, 9, 7, 2, [](int32_t x, int32_t y) { return uint8_t((x * y + x) % 3 == 0); });
     }},
    {"ours-local-interlaced",
     [](TGIFStreamImage& g) {
       // There is no global map in this case: the frame's own five colours are the only ones, so
       // the local map has to be written and found again.
       TGIFFrame* f = AddFrame(g, 0, 0, 17, 13, 5, [](int32_t x, int32_t y) { return uint8_t(x + 2 * y); });
       AddColors(f->ColorMap(), 5, 9);
       f->SetInterlaced(true);
     }},
    {"ours-noise",
     [](TGIFStreamImage& g) {
       AddColors(g.GlobalColorMap(), 256, 3);
       // The C++ standard fixes this generator's output for a given seed, so the noise is the same
       // on every platform. The top byte is taken directly because the results of the standard
       // distributions may differ between libraries.
       std::mt19937 random(20);
       AddFrame(g, 0, 0, 96, 64, 256, [&](int32_t, int32_t) { return uint8_t(random() >> 24); });
     }},
    {"ours-animated",
     [](TGIFStreamImage& g) {
       AddColors(g.GlobalColorMap(), 16, 7);
       // The screen must hold every frame, as Gif2RgbScreen does not clip. The third frame reaches
       // its corner exactly: 13 + 11 = 24 and 9 + 9 = 18.
       g.SetWidth(24);
       g.SetHeight(18);
       g.Header().SetBackgroundColorIndex(3);
       TGIFFrame* first = AddFrame(g, 0, 0, 24, 18, 16, [](int32_t x, int32_t y) { return uint8_t(x / 3 + y); });
       (new TGIFAppExtNSLoop(first))->SetLoops(0);
       (new TGIFCommentExtension(first))->Text().Add("written by the codec tests");
       TGIFFrame* second = AddFrame(g, 5, 4, 10, 7, 16, [](int32_t x, int32_t y) { return uint8_t(x * y); });
       second->SetInterlaced(true);
       auto* gce = new TGIFGraphicControlExtension(second);
       gce->SetDelay(25);
       gce->SetDisposal(dmBackground);
       // Index 0 occurs in the first row and column, where x * y is 0, and wherever the product is
       // a multiple of 16, as at (4, 4). Gif2RgbScreen still paints these pixels.
       gce->SetTransparentColorIndex(0);
       gce->SetTransparent(true);
       TGIFFrame* third = AddFrame(g, 13, 9, 11, 9, 16, [](int32_t x, int32_t y) { return uint8_t(15 - x + y); });
       (new TGIFGraphicControlExtension(third))->SetDelay(50);
     }},
};

// googletest finds this by argument-dependent lookup and shows the name in messages instead of the
// bytes of the struct.
void PrintTo(const TWrittenCase& c, std::ostream* os) { *os << c.Name; }

class GifWriterFixtures : public testing::TestWithParam<TWrittenCase> {};

// Checks the encoder from three sides: its bytes against the committed file, its picture against
// giflib's decoding of that file, and its output read back by our own decoder.
TEST_P(GifWriterFixtures, MatchCommittedFilesAndGiflibDecodes) {
  const TWrittenCase& c = GetParam();
  TRecordingGif gif;
  c.Build(gif);
  const std::vector<uint8_t> bytes = SaveGif(gif);
  // With the variable set, the test writes the .gif into that directory and returns before any
  // comparison. The .rgb files are not made here.
  if (const char* out = std::getenv("RV_WRITE_GIF_FIXTURES")) {
    std::ofstream(std::string(out) + "/" + c.Name + ".gif", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return;
  }
  // The committed file is what this encoder writes today (else make-gif-fixtures.sh runs again) ...
  EXPECT_EQ(bytes, ReadFile(kDir + c.Name + ".gif"));
  // ... and giflib's gif2rgb decoded it to the picture written.
  EXPECT_EQ(ReadFile(kDir + c.Name + ".rgb"), Gif2RgbScreen(gif));
  // We read it back to the same frames too.
  TRecordingGif back;
  LoadGif(back, bytes);
  EXPECT_TRUE(back.Warnings.empty());
  ASSERT_EQ(back.Count(), gif.Count());
  for (int32_t i = 0; i < gif.Count(); ++i) {
    EXPECT_EQ(back.Frames(i)->BoundsRect(), gif.Frames(i)->BoundsRect());
    EXPECT_EQ(0, std::memcmp(back.Frames(i)->Data(), gif.Frames(i)->Data(), size_t(gif.Frames(i)->DataSize())));
  }
}

INSTANTIATE_TEST_SUITE_P(, GifWriterFixtures, testing::ValuesIn(kWritten), [](const auto& info) {
  std::string s = info.param.Name;
  for (char& c : s)
    if (c == '-') c = '_';
  return s;
});

// ---- Hostile and cut files ----

// A 4 x 3 file: global map of 4 colours, one frame, trailer.
std::vector<uint8_t> SmallGif() {
  // The tests below patch this file at fixed offsets, so four colours (12 map bytes) and a frame
  // without extensions are part of the contract: another map size or a block before the frame
  // would move the descriptor.
  TGIFStreamImage gif;
  AddColors(gif.GlobalColorMap(), 4, 2);
  AddFrame(gif, 0, 0, 4, 3, 4, [](int32_t x, int32_t y) { return uint8_t(x + y); });
  return SaveGif(gif);
}

TEST(GifDamagedFiles, EveryCutOfAFileFailsCleanlyOrKeepsWhatItRead) {
  const std::vector<uint8_t> whole = ReadFile(kDir + "giflib-build.gif");
  // Runs from the empty file to the file without its last byte. Each length must end either in a
  // GIFException or in an image that passes the checks below.
  for (size_t n = 0; n < whole.size(); ++n) {
    TRecordingGif gif;
    TMemoryStream s;
    s << std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(n));
    s.SetPosition(0);
    try {
      gif.LoadFromStream(s);
    } catch (const GIFException&) {
      EXPECT_EQ(s.Position(), 0) << n;  // the stream goes back where it was
      // After an exception the contents of gif are not examined; only the stream position is
      // promised.
      continue;
    }
    // What was read is whole: frames with their pixels, or extensions only.
    for (int32_t i = 0; i < gif.Count(); ++i) {
      TGIFFrame& f = *gif.Frames(i);
      // The extensions come before the frame they belong to, so a cut between them leaves a frame
      // without pixels. That is accepted only if it carries an extension; any other frame must
      // have its full pixel buffer, even when the data ran out.
      EXPECT_TRUE(f.Empty() ? f.Extensions().Count() > 0 : f.DataSize() == f.Width() * f.Height()) << n;
    }
  }
}

TEST(GifDamagedFiles, TrailingBytesAreLeftAlone) {
  std::vector<uint8_t> bytes = SmallGif();
  const size_t size = bytes.size();
  bytes.insert(bytes.end(), {'x', 'y', 'z'});
  TRecordingGif gif;
  TMemoryStream s;
  s << bytes;
  s.SetPosition(0);
  gif.LoadFromStream(s);
  // The loader must stop right after the trailer, so that a GIF inside a longer stream leaves the
  // reader at the next byte.
  EXPECT_EQ(s.Position(), int64_t(size));
  EXPECT_EQ(gif.Count(), 1);
}

// Offsets into SmallGif(): descriptor at 25 (after 13 header bytes and 12 map bytes).
constexpr size_t kDescriptor = 6 + 7 + 12;

// GIF words are stored low byte first: 60000 is 0xEA60 and is written as 0x60, 0xEA. It overwrites
// in place, so no later offset moves.
void PutWord(std::vector<uint8_t>& Bytes, size_t At, uint16_t Value) {
  Bytes[At] = uint8_t(Value);
  Bytes[At + 1] = uint8_t(Value >> 8);
}

struct THostileCase {
  const char* Name;
  std::function<void(std::vector<uint8_t>&)> Edit;
  // When this is set, Warning and Bounds are ignored, as the test ends with the exception.
  const char* Error;    // the GIFException expected, or nullptr
  const char* Warning;  // a warning expected, or nullptr
  // All zeros stands for an image without frames, so a frame expected to survive needs a bounds
  // that is not all zeros.
  TRect Bounds;         // of the first frame when the file loads; empty when no frame is left
};

void PrintTo(const THostileCase& c, std::ostream* os) { *os << c.Name; }

class GifHostileFiles : public testing::TestWithParam<THostileCase> {};

TEST_P(GifHostileFiles, FailCleanly) {
  const THostileCase& c = GetParam();
  std::vector<uint8_t> bytes = SmallGif();
  c.Edit(bytes);
  TRecordingGif gif;
  if (c.Error) {
    try {
      LoadGif(gif, bytes);
      // Returns from the test without throwing, so the handler below does not see it.
      FAIL() << "no error";
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), c.Error);
    }
    return;
  }
  LoadGif(gif, bytes);
  // A null Warning means that warnings are not checked, not that there must be none.
  if (c.Warning) {
    EXPECT_TRUE(gif.Warned(c.Warning)) << (gif.Warnings.empty() ? "none" : gif.Warnings.front());
  }
  if (c.Bounds == TRect{0, 0, 0, 0}) {
    EXPECT_EQ(gif.Count(), 0);
    return;
  }
  ASSERT_GE(gif.Count(), 1);
  TGIFFrame& f = *gif.Frames(0);
  EXPECT_EQ(f.BoundsRect(), c.Bounds);
  EXPECT_EQ(f.DataSize(), f.Width() * f.Height());
}

// Offsets from kDescriptor: 1 left, 3 top, 5 width, 7 height, 10 the LZW code size and 11 the
// length of the first data block. Screen width and height are at 6 and 8 from the start of the
// file.
const THostileCase kHostile[] = {
    {"FrameLargerThanTheScreenKeepsThePartOnIt",
     [](std::vector<uint8_t>& b) {
       PutWord(b, 0 + 6, 3);  // screen 3 x 2: the 4 x 3 frame sticks out
       PutWord(b, 0 + 8, 2);
     },
     nullptr, "Image exceeds Logical Screen size", TRect{0, 0, 3, 2}},
    {"FrameOffTheScreen", [](std::vector<uint8_t>& b) { PutWord(b, kDescriptor + 1, 60000); }, nullptr,
     "Image exceeds Logical Screen size", TRect{0, 0, 0, 0}},
    {"ZeroSizeFrameTakesTheScreen", [](std::vector<uint8_t>& b) { PutWord(b, kDescriptor + 5, 0); }, nullptr,
     "Image exceeds Logical Screen size", TRect{0, 0, 4, 3}},
    {"FrameOfGigabytesOnAGreatScreen",
     [](std::vector<uint8_t>& b) {
       for (size_t at : {size_t(6), size_t(8), kDescriptor + 5, kDescriptor + 7}) PutWord(b, at, 65535);
     },
     "Invalid image size",
     nullptr,
     {}},
    {"FrameOfGigabytesWithoutAScreen",
     [](std::vector<uint8_t>& b) {
       for (size_t at : {size_t(6), size_t(8)}) PutWord(b, at, 0);
       // 40000 * 40000 = 1,600,000,000 still fits a signed 32-bit integer, so this refusal cannot
       // come from an overflow test alone.
       for (size_t at : {kDescriptor + 5, kDescriptor + 7}) PutWord(b, at, 40000);
     },
     "Invalid image size",
     nullptr,
     {}},
    {"GreatScreenWithATinyFrame",
     [](std::vector<uint8_t>& b) {
       for (size_t at : {size_t(6), size_t(8)}) PutWord(b, at, 16384);  // 2^28 pixels for 12
     },
     "Invalid image size",
     nullptr,
     {}},
    {"ScreenAtTheBlankLimitWithATinyFrame",
     [](std::vector<uint8_t>& b) {
       // 4096 * 4096 = 2^24 pixels is still accepted for a frame of only 12.
       for (size_t at : {size_t(6), size_t(8)}) PutWord(b, at, 4096);
     },
     nullptr, nullptr, TRect{0, 0, 4, 3}},
    {"GreatScreenCoveredByItsFrame",
     [](std::vector<uint8_t>& b) {
       // 4097 * 4096 is just above the 2^24 pixels of the case before, yet it loads because the
       // frame fills the screen. The data still codes only 12 pixels, but the frame keeps its full
       // bounds.
       for (size_t at : {size_t(6), kDescriptor + 5}) PutWord(b, at, 4097);
       for (size_t at : {size_t(8), kDescriptor + 7}) PutWord(b, at, 4096);
     },
     nullptr, nullptr, TRect{0, 0, 4097, 4096}},
    {"ZeroSizeFrameOnAGreatScreen",
     [](std::vector<uint8_t>& b) {
       // A frame of zero width takes the screen's size, here 2^28 pixels. Unlike a frame that
       // states its full size itself, it must not make the great screen acceptable.
       for (size_t at : {size_t(6), size_t(8)}) PutWord(b, at, 16384);
       PutWord(b, kDescriptor + 5, 0);
     },
     "Invalid image size",
     nullptr,
     {}},
    {"TinyFrameFarOutRaisesAScreenOfNoSize",
     [](std::vector<uint8_t>& b) {
       // With no screen size given, the frame's far corner sets it: 16004 by 16003, about 256
       // million pixels for a frame of 12.
       for (size_t at : {size_t(6), size_t(8)}) PutWord(b, at, 0);
       for (size_t at : {kDescriptor + 1, kDescriptor + 3}) PutWord(b, at, 16000);
     },
     "Invalid image size",
     nullptr,
     {}},
    {"CodeSizeOfTwelve", [](std::vector<uint8_t>& b) { b[kDescriptor + 10] = 12; }, nullptr, "Invalid GIF data",
     TRect{0, 0, 0, 0}},
    {"SubBlockCutShort",
     [](std::vector<uint8_t>& b) {
       b[kDescriptor + 11] = 200;  // the data's length byte claims more than the file holds
     },
     nullptr, "Premature end of data", TRect{0, 0, 4, 3}},
    {"BadSeparator",
     [](std::vector<uint8_t>& b) {
       // An empty comment extension goes in before the descriptor, so the stray byte 0x77 stands
       // where the reader, already past one valid block, expects the next to begin.
       b.insert(b.begin() + kDescriptor, {0x21, 0xFE, 0, 0x77});
     },
     "Invalid GIF data",
     nullptr,
     {}},
    {"NotAGif", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "Invalid GIF signature", nullptr, {}},
};

// The names are used as they stand, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(, GifHostileFiles, testing::ValuesIn(kHostile),
                         [](const auto& info) { return info.param.Name; });

TEST(GifDamagedFiles, CodesPastTheTableEndTheFrame) {
  // 2-bit codes (3 bits wide): clear, pixel 1, then 7 where the next free code is 6.
  std::vector<uint8_t> bytes = SmallGif();
  // Codes are packed from the low bit up. With 2-bit pixels, 4 is clear, 5 is end and 6 is the
  // first free code; the first code after a clear adds no entry, so 6 is the highest that could be
  // valid here and 7 is not. The value is 0x1CC, stored as 0xCC, 0x01.
  const uint32_t bits = 4u | 1u << 3 | 7u << 6;
  // Keeps everything up to and including the code size byte, then adds one data block of two
  // bytes, its terminator and the trailer.
  bytes.resize(kDescriptor + 11);
  bytes.insert(bytes.end(), {2, uint8_t(bits), uint8_t(bits >> 8), 0, 0x3B});
  TRecordingGif gif;
  LoadGif(gif, bytes);
  // Bad codes give a warning and not an exception: the pixel decoded before them stays and the
  // rest of the frame keeps its fill.
  EXPECT_TRUE(gif.Warned("Invalid GIF data"));
  ASSERT_EQ(gif.Count(), 1);
  EXPECT_EQ(gif.Frames(0)->GetPixel(0, 0), 1);
  EXPECT_EQ(gif.Frames(0)->GetPixel(1, 0), 0);  // the fill value
}

}  // namespace
