// The picture formats read through GraphicsMagick (SGI, Photo CD, RLA, CUT, WMF) and by our own small
// readers (PSD, Animator CEL and PIC, Paint Shop Pro, EPS previews, the EMF player): pixels against references
// (tests/fixtures/pictures-more, made by its make-fixtures.sh), every truncated prefix, lying headers,
// and "unsupported" kept apart from "corrupt". The sanitizer build runs these too.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "common/FixtureRoot.h"
#include "platform/Errors.h"
#include "platform/Picture.h"
#include "platform/PictureTestSupport.h"

using namespace picturetest;

namespace {

// Checks picture readers against fixture files from both sides: good files must decode to
// reference pixels, and damaged ones must raise a graphic error while the target keeps its old
// picture. Parameter tables drive three suites, and a value's file name or extension selects the
// reader. Damaged input is built in memory from an intact fixture and passed to FailureOf, whose
// result starts with "!" whenever the load did anything but fail properly. The last tests cover
// the choice of reader by extension. No state passes between tests, so each one loads its own
// fixture bytes.
std::string MorePath(const std::string& aName) { return FixtureRoot() + "/pictures-more/" + aName; }
// A file that cannot be opened yields an empty vector rather than an error, because ReadBytes does
// not test the stream. The truncation test therefore checks the size before it uses the bytes.
std::vector<uint8_t> More(const char* aName) { return ReadBytes(MorePath(aName)); }

// Only the extension of aFile matters to the callers, which also pass made-up names such as
// "x.rla" that have no file behind them.
std::unique_ptr<TGraphic> GraphicFor(const std::string& aFile) {
  std::unique_ptr<TGraphic> g = TPicture::CreateGraphicForFile(aFile);
  // EXPECT rather than ASSERT, since a fatal gtest assertion can only be used in a function
  // returning void. A null result is reported here and still handed to the caller.
  EXPECT_NE(g, nullptr) << aFile;
  return g;
}

// ---- Pixels ----

enum TCompare : uint8_t {
  cmWhole,        // every pixel, within MinPsnr (0: exactly)
  cmInterior,     // the pixels whose 5 x 5 neighbourhood in the reference is of one colour, exactly
  cmBlockMiddles  // a 9 x 7 picture scaled up, at another size in the reference: the blocks' middles
};

// One row of the pixel test. MinPsnr is read for cmWhole and cmBlockMiddles; cmInterior compares
// exactly whatever it holds.
struct TFixtureCase {
  // Becomes the suffix of the gtest name, so it must be unique within the suite and made of
  // letters and digits.
  const char* Name;
  // Also names the reference: the part before the last dot plus ".pam", so two fixtures that
  // differ only in extension would share one.
  const char* File;
  // The format the decoded bitmap must report, which pins that palette files stay pf8bit and that
  // 16-bit samples are reduced to pf24bit.
  TPixelFormat Format;
  TCompare Compare;
  double MinPsnr;
};

// gtest finds this overload by argument lookup and prints the file name for a failing parameter;
// without it the struct would be shown as raw bytes.
void PrintTo(const TFixtureCase& c, std::ostream* os) { *os << c.File; }

class MoreFormatsFixture : public testing::TestWithParam<TFixtureCase> {};

// The 5 x 5 neighbourhood lies inside the picture and is of one colour.
bool Uniform(const TRgbaImage& a, int32_t x, int32_t y) {
  // Pixels within two of an edge never count as uniform, which also keeps the loops below inside
  // the image. In a 9 x 7 picture only x 2 to 6 and y 2 to 4 could qualify.
  if (x < 2 || y < 2 || x + 2 >= a.Width || y + 2 >= a.Height) return false;
  // Compares three bytes per pixel, so differences in alpha do not make an area non-uniform.
  for (int32_t v = y - 2; v <= y + 2; ++v)
    for (int32_t u = x - 2; u <= x + 2; ++u)
      if (!std::equal(a.At(u, v), a.At(u, v) + 3, a.At(x, y))) return false;
  return true;
}

// Loads through TPicture, copies into a TBitmap, expands both sides to RGBA and then takes one of
// three comparison paths. The block and interior paths return early and so skip the alpha checks
// at the end.
TEST_P(MoreFormatsFixture, MatchesTheReference) {
  const TFixtureCase& c = GetParam();
  TPicture pic;
  ASSERT_NO_THROW(pic.LoadFromFile(MorePath(c.File)));
  TBitmap bmp;
  pic.AssignTo(&bmp);
  EXPECT_EQ(bmp.PixelFormat(), c.Format);
  // For example, "sgi-rgb.sgi" gives "sgi-rgb.pam".
  const std::string ref = std::string(c.File).substr(0, std::string(c.File).rfind('.')) + ".pam";
  const TRgbaImage want = ReadPam(MorePath(ref));
  // ReadPam reports a missing header or too few samples as an image of width 0; stopping here
  // keeps the loops below from indexing empty pixel data.
  ASSERT_GT(want.Width, 0) << ref;
  // The loop that follows copies the reference colour over each pixel whose reference alpha is 0,
  // so such pixels cannot add to the colour difference. Alpha itself is left as decoded and is
  // still compared at the end.
  TRgbaImage got = FromBitmap(bmp);
  // The colour of a fully transparent pixel carries nothing.
  for (size_t i = 0; want.HasAlpha && got.HasAlpha && i < got.Pixels.size(); i += 4)
    if (want.Pixels[i + 3] == 0) std::copy_n(&want.Pixels[i], 3, &got.Pixels[i]);
  if (c.Compare == cmBlockMiddles) {
    // The decoded size is fixed here because this path never compares it with the reference, which
    // has another size.
    ASSERT_EQ(got.Width, 768);
    ASSERT_EQ(got.Height, 512);
    TRgbaImage a, b;
    a.Width = b.Width = 9;
    a.Height = b.Height = 7;
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 9; ++x) {
        // Takes the middle of block (x, y) in a 9 x 7 grid: the odd numerator over twice the block
        // count is a half-block position. At width 768, x = 0 gives 768 / 18 = 42 and x = 8 gives
        // 17 * 768 / 18 = 725.
        const uint8_t* g = got.At((2 * x + 1) * got.Width / 18, (2 * y + 1) * got.Height / 14);
        // The same fractions applied to the reference's own size, so both samples come from the
        // same block although the scales differ.
        const uint8_t* w = want.At((2 * x + 1) * want.Width / 18, (2 * y + 1) * want.Height / 14);
        // Appending four bytes per sample, row by row, builds the layout that TRgbaImage::At and
        // Psnr expect.
        a.Pixels.insert(a.Pixels.end(), g, g + 4);
        b.Pixels.insert(b.Pixels.end(), w, w + 4);
      }
    // A floor of 13 dB allows a mean squared error of about 3260, or roughly 57 levels per sample.
    // That tolerates shifted colours, while blocks in the wrong place push the error up.
    EXPECT_GE(Psnr(a, b), c.MinPsnr);
    return;
  }
  // Fatal on purpose: the loops below use the reference's coordinates to index the decoded pixels.
  ASSERT_EQ(got.Width, want.Width);
  ASSERT_EQ(got.Height, want.Height);
  if (c.Compare == cmInterior) {
    int checked = 0;
    for (int32_t y = 0; y < want.Height; ++y)
      for (int32_t x = 0; x < want.Width; ++x)
        if (Uniform(want, x, y)) {
          // Counted so that the check after the loop can tell how much of the picture was really
          // compared.
          ++checked;
          ASSERT_TRUE(std::equal(got.At(x, y), got.At(x, y) + 3, want.At(x, y))) << x << "," << y;
        }
    // Without this floor, a reference with hardly any flat area would pass having compared almost
    // nothing. More than a third of all pixels must have qualified.
    EXPECT_GT(checked, want.Width * want.Height / 3);
    return;
  }
  // Zero selects the exact comparison. Psnr could not express it as a floor of 0, since nearly any
  // picture reaches 0 dB; identical pictures score 99 there.
  if (c.MinPsnr == 0)
    EXPECT_EQ(MaxColorDiff(got, want), 0);
  else
    EXPECT_GE(Psnr(got, want), c.MinPsnr);
  // The decoded side has alpha when the bitmap is pf32bit, the reference when its PAM depth is 2
  // or 4, so a reader that drops or invents alpha fails here.
  ASSERT_EQ(got.HasAlpha, want.HasAlpha);
  // Alpha must match exactly even where the colours have a PSNR tolerance, as for psd-rgba.psd. It
  // is every fourth byte from index 3, and i / 4 turns the byte index into a pixel number for the
  // message.
  for (size_t i = 3; want.HasAlpha && i < got.Pixels.size(); i += 4) ASSERT_EQ(got.Pixels[i], want.Pixels[i]) << i / 4;
}

INSTANTIATE_TEST_SUITE_P(Pictures, MoreFormatsFixture,
                         testing::Values(TFixtureCase{"SgiRaw", "sgi-rgb.sgi", pf24bit, cmWhole, 0},
                                         TFixtureCase{"SgiRle", "sgi-rle.sgi", pf24bit, cmWhole, 0},
                                         TFixtureCase{"SgiRgba", "sgi-rgba.sgi", pf32bit, cmWhole, 0},
                                         TFixtureCase{"SgiGreyNetpbm", "sgi-netpbm.sgi", pf24bit, cmWhole, 0},
                                         // ImageMagick's PhotoYCC coding and GraphicsMagick's decoding do not agree on
                                         // colours (brighter, more saturated); the blocks still land where they belong.
                                         TFixtureCase{"PhotoCd", "pcd-base.pcd", pf24bit, cmBlockMiddles, 13},
                                         TFixtureCase{"Rla", "rla-rgb.rla", pf24bit, cmWhole, 0},
                                         TFixtureCase{"CutGrey", "cut-grey.cut", pf24bit, cmWhole, 0},
                                         TFixtureCase{"PsdRgb", "psd-rgb.psd", pf24bit, cmWhole, 0},
                                         TFixtureCase{"PsdRaw", "psd-raw.psd", pf24bit, cmWhole, 0},
                                         TFixtureCase{"PsdGrey", "psd-grey.psd", pf8bit, cmWhole, 0},
                                         TFixtureCase{"PsdLayersComposite", "psd-layers.psd", pf24bit, cmWhole, 0},
                                         TFixtureCase{"PsdRgbaMattedAgainstWhite", "psd-rgba.psd", pf32bit, cmWhole,
                                                      30},
                                         TFixtureCase{"PsdCmyk", "psd-cmyk.psd", pf24bit, cmWhole, 45},
                                         TFixtureCase{"Psd16bit", "psd-16bit.psd", pf24bit, cmWhole, 0},
                                         TFixtureCase{"PsdPalette", "psd-palette.psd", pf8bit, cmWhole, 45},
                                         TFixtureCase{"AnimatorCel", "cel-colour.cel", pf8bit, cmWhole, 0},
                                         TFixtureCase{"AnimatorPic", "pic-grey.pic", pf8bit, cmWhole, 0},
                                         TFixtureCase{"PspRaw", "psp-raw.psp", pf24bit, cmWhole, 0},
                                         TFixtureCase{"PspRleAfterAThumbnail", "psp-rle.psp", pf24bit, cmWhole, 0},
                                         TFixtureCase{"PspLz77", "psp-lz77.psp", pf24bit, cmWhole, 0},
                                         TFixtureCase{"PspPalette", "psp-palette.psp", pf8bit, cmWhole, 0},
                                         TFixtureCase{"EpsTiffPreview", "eps-tiff.eps", pf24bit, cmWhole, 0},
                                         TFixtureCase{"EpsWmfPreview", "eps-wmf.eps", pf24bit, cmInterior, 0},
                                         TFixtureCase{"Wmf", "wmf-rects.wmf", pf24bit, cmInterior, 0},
                                         TFixtureCase{"Emf", "emf-shapes.emf", pf24bit, cmInterior, 0}),
                         [](const testing::TestParamInfo<TFixtureCase>& i) { return std::string(i.param.Name); });

// ---- Hostile input ----

struct TTruncationCase {
  const char* Name;
  const char* File;
  // With 0, each prefix shorter than the whole file has to be refused, even one that lacks just
  // the last byte.
  size_t OptionalTail;  // bytes at the end the reader may do without
  size_t Step;          // prefixes tried: every one up to 4096 bytes, then every Step-th
};

void PrintTo(const TTruncationCase& c, std::ostream* os) { *os << c.File; }

class MoreFormatsTruncation : public testing::TestWithParam<TTruncationCase> {};

// Starts with the empty prefix and stops one byte short of the required length. A step of 4093
// beyond 4096 tries 4096, 8189, 12282 and so on, which moves the cut against power-of-two
// boundaries instead of hitting the same spot each time.
TEST_P(MoreFormatsTruncation, EveryTruncatedPrefixFailsCleanly) {
  const TTruncationCase& c = GetParam();
  const std::vector<uint8_t> whole = More(c.File);
  // Guards the unsigned subtraction in the loop condition, which would wrap to a huge bound if the
  // file were missing or shorter than the tail.
  ASSERT_GT(whole.size(), c.OptionalTail);
  // One graphic serves all prefixes, because FailureOf puts a fresh 3 x 2 picture into it before
  // each load.
  std::unique_ptr<TGraphic> g = GraphicFor(c.File);
  for (size_t n = 0; n < whole.size() - c.OptionalTail; n += n < 4096 ? 1 : c.Step) {
    const std::string failure = FailureOf(*g, std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(n)));
    // A leading "!" covers a prefix that loaded, a foreign exception type and a lost old picture;
    // any other text is the message of the expected exception.
    ASSERT_NE(failure[0], '!') << failure << " at a prefix of " << n << " bytes";
  }
}

TEST_P(MoreFormatsTruncation, TrailingBytesAreIgnored) {
  const TTruncationCase& c = GetParam();
  std::vector<uint8_t> data = More(c.File);
  std::unique_ptr<TGraphic> g = GraphicFor(c.File);
  // The intact file supplies the expected size. An exception here also fails the test, so a broken
  // fixture is not mistaken for a problem with trailing bytes.
  g->LoadFromBuffer(data.data(), data.size());
  data.insert(data.end(), 1000, 0xC7);
  // A fresh graphic, so that the size compared below cannot be left over from the first load.
  std::unique_ptr<TGraphic> g2 = GraphicFor(c.File);
  ASSERT_NO_THROW(g2->LoadFromBuffer(data.data(), data.size()));
  EXPECT_EQ(g2->Width(), g->Width());
  EXPECT_EQ(g2->Height(), g->Height());
}

INSTANTIATE_TEST_SUITE_P(
    Readers, MoreFormatsTruncation,
    testing::Values(TTruncationCase{"SgiRaw", "sgi-rgb.sgi", 0, 1}, TTruncationCase{"SgiRle", "sgi-rle.sgi", 0, 1},
                    TTruncationCase{"PhotoCd", "pcd-base.pcd", 0, 4093}, TTruncationCase{"Rla", "rla-rgb.rla", 0, 1},
                    TTruncationCase{"Cut", "cut-grey.cut", 0, 1}, TTruncationCase{"PsdLayers", "psd-layers.psd", 0, 1},
                    TTruncationCase{"PsdRaw", "psd-raw.psd", 0, 1}, TTruncationCase{"PsdRgba", "psd-rgba.psd", 0, 1},
                    TTruncationCase{"Animator", "cel-colour.cel", 0, 1}, TTruncationCase{"PspRle", "psp-rle.psp", 0, 1},
                    TTruncationCase{"PspLz77", "psp-lz77.psp", 0, 1},
                    TTruncationCase{"PspPalette", "psp-palette.psp", 0, 1},
                    TTruncationCase{"Eps", "eps-tiff.eps", 0, 1}, TTruncationCase{"EpsWmf", "eps-wmf.eps", 0, 1},
                    TTruncationCase{"Wmf", "wmf-rects.wmf", 0, 1}, TTruncationCase{"Emf", "emf-shapes.emf", 0, 1}),
    [](const testing::TestParamInfo<TTruncationCase>& i) { return std::string(i.param.Name); });

// The offset of the first block with id aId inside [aFrom, end) of a PSP file (its header's start).
size_t PspBlock(const std::vector<uint8_t>& d, uint16_t aId, size_t aFrom = 36) {
  // Scans byte by byte instead of following block lengths, so it also finds nested blocks. A
  // header takes 10 bytes: a 4-byte mark, a 2-byte little-endian id and a 4-byte length at offset
  // 6.
  for (size_t i = aFrom; i + 10 <= d.size(); ++i)
    if (d[i] == '~' && d[i + 1] == 'B' && d[i + 2] == 'K' && d[i + 3] == 0 && (d[i + 4] | d[i + 5] << 8) == aId)
      return i;
  // Stands for "not found", which cannot be confused with a hit when the search starts at 36 or
  // later. Callers use the result as an offset directly, so the fixture must contain the block.
  return 0;
}

// Where a PSD's image data starts: its compression word.
size_t PsdImageData(const std::vector<uint8_t>& d) {
  // The fixed PSD header is 26 bytes long. Three sections follow, each a 4-byte big-endian length
  // and that many bytes; if all three were empty, the result would be 26 + 3 * 4 = 38.
  size_t at = 26;
  for (int section = 0; section < 3; ++section)
    at += 4 + (size_t(d[at]) << 24 | size_t(d[at + 1]) << 16 | size_t(d[at + 2]) << 8 | d[at + 3]);
  return at;
}

// A WMF whose placeable header's bounding box is aWidth x aHeight units at aInch units an inch,
// with its checksum put right.
std::vector<uint8_t> WmfSized(uint16_t aWidth, uint16_t aHeight, uint16_t aInch) {
  std::vector<uint8_t> d = More("wmf-rects.wmf");
  // Offsets 10 and 12 hold the box's right and bottom edges, which equal its width and height as
  // long as left and top are 0.
  Put16(d, 10, aWidth);
  Put16(d, 12, aHeight);
  Put16(d, 14, aInch);
  // The checksum is the XOR of the ten 16-bit words before it. Recomputing it keeps the header
  // consistent, so that the size is the only thing left to object to.
  uint16_t sum = 0;
  for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(d[i] | d[i + 1] << 8);
  Put16(d, 20, sum);
  return d;
}

struct THostileCase {
  const char* Name;
  // Appended to "x" to pick the reader, independently of the fixture that supplies the bytes;
  // SgiOfOtherBytes uses this to feed PSD data to the SGI reader.
  const char* Ext;
  const char* Expect;  // the failure message begins so: "Corrupt" or "Unsupported"
  // Called when the test runs, so registering the cases reads no fixture files.
  std::function<std::vector<uint8_t>()> Make;
};

void PrintTo(const THostileCase& c, std::ostream* os) { *os << c.Name; }

class MoreFormatsHostile : public testing::TestWithParam<THostileCase> {};

TEST_P(MoreFormatsHostile, FailsCleanlyWithTheRightKind) {
  std::unique_ptr<TGraphic> g = GraphicFor(std::string("x") + GetParam().Ext);
  const std::string failure = FailureOf(*g, GetParam().Make());
  // rfind with position 0 can only match at the start, which makes this a prefix test. Results
  // beginning with "!" fail it as well, so it covers the kind of error and the way of failing
  // together.
  EXPECT_EQ(failure.rfind(GetParam().Expect, 0), 0u) << failure;
}

template <class F>
std::function<std::vector<uint8_t>()> Edit(const char* aFile, F aEdit) {
  // Keeps the file name as a pointer, so pass a string literal. Each call reads the fixture anew,
  // and the edit never touches the file on disk.
  return [aFile, aEdit] {
    std::vector<uint8_t> d = More(aFile);
    aEdit(d);
    return d;
  };
}

INSTANTIATE_TEST_SUITE_P(
    Readers, MoreFormatsHostile,
    testing::Values(
        // Sizes beyond the pixel limit are refused before decoding, whoever decodes.
        THostileCase{"SgiHugeSize", ".sgi", "Corrupt",
                     Edit("sgi-rle.sgi", [](auto& d) { PutBe16(d, 6, 0xFFFF), PutBe16(d, 8, 0xFFFF); })},
        THostileCase{"RlaHugeWindow", ".rla", "Corrupt",
                     Edit("rla-rgb.rla", [](auto& d) { PutBe16(d, 10, 0x7FFF), PutBe16(d, 14, 0x7FFF); })},
        THostileCase{"CutHugeSize", ".cut", "Corrupt",
                     Edit("cut-grey.cut", [](auto& d) { Put16(d, 0, 0xFFFF), Put16(d, 2, 0xFFFF); })},
        THostileCase{"WmfHugeBoundingBox", ".wmf", "Corrupt", [] { return WmfSized(0x7FFF, 0x7FFF, 1); }},
        THostileCase{"PsdHugeSize", ".psd", "Corrupt",
                     Edit("psd-rgb.psd", [](auto& d) { PutBe32(d, 14, 30000), PutBe32(d, 18, 30000); })},
        THostileCase{"AnimatorHugeSize", ".cel", "Corrupt",
                     Edit("cel-colour.cel", [](auto& d) {
                       // Both sides become 65535. The 32-bit field at 12 is changed too; it is the
                       // one AnimatorCountDiffers falsifies on its own.
                       Put16(d, 2, 0xFFFF), Put16(d, 4, 0xFFFF), Put32(d, 12, 0);
                     })},
        // Counts, lengths and offsets that point past the data.
        THostileCase{"SgiRowOffsetPastTheEnd", ".sgi", "Corrupt",
                     Edit("sgi-rle.sgi", [](auto& d) { PutBe32(d, 512, 0x7FFFFFF0); })},
        THostileCase{"RlaRowOffsetPastTheEnd", ".rla", "Corrupt",
                     Edit("rla-rgb.rla", [](auto& d) { PutBe32(d, 740, 0x7FFFFFF0); })},
        THostileCase{"PsdRowLengthsBeyondTheData", ".psd", "Corrupt", Edit("psd-rgba.psd", [](auto& d) {
                       // Overwrites the table of packed row lengths behind the 2-byte compression
                       // word: 4 channels of 7 rows, 28 big-endian entries. The writes lie after
                       // the sections PsdImageData walks, so it returns the same offset on each
                       // pass.
                       for (size_t i = 0; i < 4 * 7; ++i) PutBe16(d, PsdImageData(d) + 2 + 2 * i, 0x7FFF);
                     })},
        THostileCase{"PsdRowLongerThanTheWidth", ".psd", "Corrupt", Edit("psd-rgba.psd", [](auto& d) {
                       // The table takes 4 * 7 * 2 = 56 bytes, so first is the opening PackBits
                       // byte of the first row.
                       const size_t rows = PsdImageData(d) + 2, first = rows + 4 * 7 * 2;
                       // PackBits reads a control byte above 128 as a run of 257 minus that byte:
                       // 257 - 129 = 128 copies.
                       d[first] = 0x81;  // a run of 128 in a row of 9
                     })},
        THostileCase{"PsdSectionPastTheEnd", ".psd", "Corrupt",
                     Edit("psd-rgb.psd", [](auto& d) { PutBe32(d, 26, 0x7FFFFFFF); })},
        THostileCase{"AnimatorCountDiffers", ".cel", "Corrupt",
                     Edit("cel-colour.cel", [](auto& d) { Put32(d, 12, 64); })},
        THostileCase{"PspBlockPastTheEnd", ".psp", "Corrupt",
                     Edit("psp-raw.psp", [](auto& d) { Put32(d, PspBlock(d, 16) + 6, 0x7FFFFFFF); })},
        THostileCase{"PspChannelLongerThanThePicture", ".psp", "Corrupt", Edit("psp-raw.psp", [](auto& d) {
                       // Searching for block 5 from block 9 onwards passes over any block 5 that
                       // comes earlier in the file.
                       const size_t c = PspBlock(d, 5, PspBlock(d, 9));
                       // 10 skips the block header and 8 leads to a 32-bit length in the channel's
                       // own header, which now claims 65536 bytes.
                       Put32(d, c + 10 + 8, 0x10000);
                     })},
        THostileCase{"PspRunPastTheChannel", ".psp", "Corrupt", Edit("psp-rle.psp", [](auto& d) {
                       // The inner search finds the first block 9 and adding 10 steps past its
                       // header, so the next search finds the second one. The damage thus lands in
                       // the image after the thumbnail, not in the thumbnail.
                       const size_t c = PspBlock(d, 5, PspBlock(d, 9, PspBlock(d, 9) + 10));
                       // The channel header is 16 bytes, so this is the first data byte; counts
                       // above 128 mean a run of the count less 128, here 255 - 128 = 127.
                       d[c + 10 + 16] = 255;  // the first packet: a run of 127
                     })},
        THostileCase{"PspBadLz77", ".psp", "Corrupt", Edit("psp-lz77.psp", [](auto& d) {
                       const size_t c = PspBlock(d, 5, PspBlock(d, 9));
                       // Skips the 2-byte zlib header and inverts the first byte of the deflate
                       // data, which is certain to change it whatever the fixture holds.
                       d[c + 10 + 16 + 2] ^= 0xFF;
                     })},
        THostileCase{"WmfRecordPastTheEnd", ".wmf", "Corrupt",
                     Edit("wmf-rects.wmf", [](auto& d) { Put32(d, 22 + 18, 0x7FFFFFFF); })},
        THostileCase{"WmfRecordOfNoSize", ".wmf", "Corrupt",
                     Edit("wmf-rects.wmf", [](auto& d) { Put32(d, 22 + 18, 0); })},
        // libwmf ends only at an end record of 3 words and plays on past a longer one.
        THostileCase{"WmfLongEndRecord", ".wmf", "Corrupt", Edit("wmf-rects.wmf", [](auto& d) {
                       // The end record is the file's last 6 bytes, a 32-bit size in words and a
                       // 16-bit function number, so its size field starts 6 bytes from the end.
                       Put32(d, d.size() - 6, 4);
                       // The first two bytes fill the fourth word the end record now claims. The
                       // other six read as a further record of 0x10000000 words with function 1,
                       // far more than the data holds.
                       const uint8_t past[] = {0, 0, 0, 0, 0, 0x10, 1, 0};
                       d.insert(d.end(), std::begin(past), std::end(past));
                     })},
        THostileCase{"EmfHugeBounds", ".emf", "Corrupt",
                     Edit("emf-shapes.emf", [](auto& d) { Put32(d, 16, 0x7FFFFFFF), Put32(d, 20, 0x7FFFFFFF); })},
        THostileCase{"EmfRecordPastTheEnd", ".emf", "Corrupt",
                     Edit("emf-shapes.emf", [](auto& d) { Put32(d, 88 + 4, 0x7FFFFFF0); })},
        THostileCase{"EmfRecordSizeZero", ".emf", "Corrupt",
                     Edit("emf-shapes.emf", [](auto& d) { Put32(d, 88 + 4, 0); })},
        THostileCase{"EmfHandleOutOfRange", ".emf", "Corrupt",
                     Edit("emf-shapes.emf", [](auto& d) { Put16(d, 56, 1); })},
        THostileCase{"EmfMorePointsThanTheRecord", ".emf", "Corrupt", Edit("emf-shapes.emf", [](auto& d) {
                       // Walks the records from the first one after the 88-byte header, stepping
                       // by the low 16 bits of each size, so the fixture's records must be
                       // non-empty and below 64 KiB. Type 86 is a polygon with 16-bit coordinates,
                       // whose point count is at offset 24. At 4 bytes a point, 0x40000000 points
                       // need 2^32 bytes, which is 0 in 32-bit arithmetic.
                       for (size_t at = 88; at + 8 <= d.size(); at += d[at + 4] | d[at + 5] << 8)
                         if (d[at] == 86) Put32(d, at + 24, 0x40000000);
                     })},
        THostileCase{"EpsPreviewPastTheEnd", ".eps", "Corrupt",
                     Edit("eps-tiff.eps", [](auto& d) { Put32(d, 20, 0xFFFFFF00u); })},
        THostileCase{"EpsPreviewNotATiff", ".eps", "Corrupt", Edit("eps-tiff.eps", [](auto& d) { Put32(d, 20, 4); })},
        // Valid files of variants no reader here handles.
        THostileCase{"PsdLargeDocument", ".psd", "Unsupported", Edit("psd-rgb.psd", [](auto& d) { PutBe16(d, 4, 2); })},
        THostileCase{"PsdLabColours", ".psd", "Unsupported", Edit("psd-rgb.psd", [](auto& d) { PutBe16(d, 24, 9); })},
        THostileCase{"Psd32bitSamples", ".psd", "Unsupported",
                     Edit("psd-rgb.psd", [](auto& d) { PutBe16(d, 22, 32); })},
        THostileCase{"AnimatorCompressed", ".pic", "Unsupported", Edit("pic-grey.pic", [](auto& d) { d[11] = 1; })},
        THostileCase{"PspWithoutComposite", ".psp", "Unsupported",
                     Edit("psp-raw.psp", [](auto& d) { d.resize(PspBlock(d, 16)); })},
        THostileCase{"PspVersion3", ".psp", "Unsupported", Edit("psp-raw.psp", [](auto& d) { Put16(d, 32, 3); })},
        THostileCase{"EpsWithoutPreview", ".eps", "Unsupported", [] {
                       // Plain PostScript text from the first byte, without the binary header that
                       // would point to a preview. It is a valid EPS, hence "Unsupported" and not
                       // "Corrupt".
                       const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 9 7\nshowpage\n";
                       return std::vector<uint8_t>(ps.begin(), ps.end());
                     }},
        THostileCase{"EmfMetricMapping", ".emf", "Unsupported",
                     Edit("emf-shapes.emf", [](auto& d) { Put32(d, 88 + 8, 2); })},
        // Nothing of the format at all.
        THostileCase{"SgiOfOtherBytes", ".sgi", "Corrupt", [] { return More("psd-rgb.psd"); }},
        THostileCase{"WmfOfOtherBytes", ".wmf", "Unsupported", [] { return More("psd-rgb.psd"); }}),
    [](const testing::TestParamInfo<THostileCase>& i) { return std::string(i.param.Name); });

TEST(MoreFormatsRegistry, EveryExtensionHasItsReader) {
  for (const char* ext : {".sgi", ".rgb", ".bw", ".psd", ".pcd", ".rla", ".rpf", ".cut", ".cel", ".pic", ".psp",
                          ".pspimage", ".eps", ".wmf", ".emf"})
    EXPECT_NE(TPicture::CreateGraphicForFile(std::string("a") + ext), nullptr) << ext;
}

TEST(MoreFormatsRegistry, TheCoderIsChosenByExtensionNotByContent) {
  // A PNG under a name of a GraphicsMagick format is not read as PNG.
  std::unique_ptr<TGraphic> g = GraphicFor("x.rla");
  // The PNG is intact, so a reader that went by content would load it and FailureOf would return
  // "!loaded".
  const std::string failure = FailureOf(*g, ReadBytes(FixturePath("png-rgb.png")));
  // Accepts either kind of error; what matters is that the load is refused with the graphic
  // exception and the old picture stays.
  EXPECT_NE(failure[0], '!') << failure;
}

}  // namespace
