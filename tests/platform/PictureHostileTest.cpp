// Hostile input for every picture reader: every truncated prefix of a good file, trailing bytes, and
// headers that lie about sizes, counts and offsets. A reader must fail with EInvalidGraphic and keep
// the picture it had; the sanitizer build runs these too.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/Errors.h"
#include "platform/Picture.h"
#include "platform/PictureTestSupport.h"

using namespace picturetest;

namespace {

// Only the extension matters here: no file is opened, so the lying-header cases can pass a made-up
// name such as "x.png". A name with no reader is recorded as a test failure, but the null pointer
// is still returned to the caller.
std::unique_ptr<TGraphic> GraphicFor(const std::string& aFile) {
  std::unique_ptr<TGraphic> g = TPicture::CreateGraphicForFile(aFile);
  EXPECT_NE(g, nullptr) << aFile;
  return g;
}

// Loads aData into a graphic that already holds a 3 x 2 picture; true when the load failed cleanly
// and left that picture.
::testing::AssertionResult FailsCleanly(TGraphic& g, const std::vector<uint8_t>& aData) {
  // FailureOf reports through one string: a leading '!' marks an unwanted outcome and the rest is
  // the message for the test log. Any other text, the empty string included, counts as the
  // expected failure. Index 0 of an empty std::string is its terminator, so the check needs no
  // length test.
  const std::string failure = FailureOf(g, aData);
  if (failure[0] != '!') return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << failure.substr(1);
}

// File does double duty: it names the fixture to read and its extension picks the reader under
// test. Name becomes the test's suffix, so it must be unique within the suite and hold only
// letters, digits or underscores.
struct TTruncationCase {
  const char* Name;
  const char* File;
  // Bytes at the end a reader may do without (a tail it never needs), so prefixes that still
  // hold everything else may load.
  size_t OptionalTail;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const TTruncationCase& c, std::ostream* os) { *os << c.File; }

class PictureTruncation : public testing::TestWithParam<TTruncationCase> {};

TEST_P(PictureTruncation, EveryTruncatedPrefixFailsCleanly) {
  const TTruncationCase& c = GetParam();
  const std::vector<uint8_t> whole = ReadBytes(FixturePath(c.File));
  // The loop bound below subtracts unsigned sizes; a tail longer than the file would wrap to a
  // huge count. The strict comparison also ensures that at least the empty prefix is tried.
  ASSERT_GT(whole.size(), c.OptionalTail);
  std::unique_ptr<TGraphic> g = GraphicFor(c.File);
  // Starts with no bytes at all and stops before the optional tail: a 1000-byte file with a tail
  // of 64 is tried at lengths 0 to 935. One graphic serves all the lengths, so each load also
  // follows earlier failed ones.
  for (size_t n = 0; n < whole.size() - c.OptionalTail; ++n) {
    // A copy of exactly n bytes rather than a shorter length over the whole file. A read past the
    // prefix then leaves the heap block, where the sanitizer build can notice it, instead of
    // landing on the real bytes that follow.
    const std::vector<uint8_t> prefix(whole.begin(), whole.begin() + std::ptrdiff_t(n));
    ASSERT_TRUE(FailsCleanly(*g, prefix)) << "prefix of " << n << " bytes";
  }
}

TEST_P(PictureTruncation, TrailingBytesAreIgnored) {
  const TTruncationCase& c = GetParam();
  std::vector<uint8_t> data = ReadBytes(FixturePath(c.File));
  std::unique_ptr<TGraphic> g = GraphicFor(c.File);
  // The untouched file gives the reference size. The longer data goes into a second, fresh
  // graphic, so a size left over from this load cannot make the comparison pass.
  g->LoadFromBuffer(data.data(), data.size());
  const int32_t w = g->Width(), h = g->Height();
  data.insert(data.end(), 1000, 0xC7);
  std::unique_ptr<TGraphic> g2 = GraphicFor(c.File);
  ASSERT_NO_THROW(g2->LoadFromBuffer(data.data(), data.size()));
  EXPECT_EQ(g2->Width(), w);
  EXPECT_EQ(g2->Height(), h);
}

// A tail of 0 demands that losing even the last byte is an error. A larger tail only leaves those
// lengths untried; it does not claim that they load. The PCX palette's 769 is one marker byte plus
// 256 entries of 3 bytes.
INSTANTIATE_TEST_SUITE_P(
    Readers, PictureTruncation,
    testing::Values(TTruncationCase{"Png", "png-rgba.png", 0}, TTruncationCase{"PngPalette", "png-palette.png", 0},
                    TTruncationCase{"PngInterlaced", "png-interlaced.png", 0},
                    TTruncationCase{"Jpeg", "jpg-colour.jpg", 0},
                    TTruncationCase{"JpegProgressive", "jpg-progressive.jpg", 0},
                    TTruncationCase{"Tiff", "tif-rgb.tif", 64},  // tags the reader does not use,
                    TTruncationCase{"TiffRgba", "tif-rgba.tif", 64}, TTruncationCase{"TgaRaw", "tga-top.tga", 0},
                    TTruncationCase{"TgaRle", "tga-rgba-rle.tga", 0},
                    TTruncationCase{"TgaMappedRle", "tga-netpbm.tga", 0}, TTruncationCase{"PcxRgb", "pcx-rgb.pcx", 0},
                    TTruncationCase{"PcxPlanes", "pcx-planes.pcx", 0},
                    TTruncationCase{"PcxPalette", "pcx-palette.pcx", 769},  // without it: greys
                    TTruncationCase{"PnmPlain", "pnm-p3.ppm", 4},           // the last number may lose digits
                    TTruncationCase{"PnmPlainBits", "pnm-p1.pbm", 1}, TTruncationCase{"PnmRaw", "pnm-p6.ppm", 0},
                    TTruncationCase{"PnmRaw16", "pnm-p6-16bit.ppm", 0},
                    TTruncationCase{"IcoBmp", "ico-bmp.ico", 64},  // the AND mask: opaque without it
                    TTruncationCase{"IcoPng", "ico-png.ico", 0}),
    [](const testing::TestParamInfo<TTruncationCase>& i) { return std::string(i.param.Name); });

// ---- Lying headers ----

uint32_t Crc32(const uint8_t* p, size_t n) {
  // The bitwise, reflected CRC-32 that PNG chunks use, without a table. It starts from all ones
  // and is inverted at the end, so zero bytes of input give 0.
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // One step per bit, lowest first. 0u - (c & 1) is all ones when the bit about to be shifted
    // out is set and zero otherwise, so the polynomial is mixed in only for a set bit, without a
    // branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}
// A string literal passed here is converted up to its first zero byte, so a case that needs a zero
// in its data must build the vector another way.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Make is called in the test body, so fixtures are read and files built when the case runs, not
// while the suite is being registered.
struct TLyingCase {
  const char* Name;
  const char* Ext;
  std::function<std::vector<uint8_t>()> Make;
};

void PrintTo(const TLyingCase& c, std::ostream* os) { *os << c.Name; }

class PictureLyingHeader : public testing::TestWithParam<TLyingCase> {};

TEST_P(PictureLyingHeader, FailsCleanly) {
  std::unique_ptr<TGraphic> g = GraphicFor(std::string("x") + GetParam().Ext);
  EXPECT_TRUE(FailsCleanly(*g, GetParam().Make()));
}

std::vector<uint8_t> Fixture(const char* aFile) { return ReadBytes(FixturePath(aFile)); }

// A PNG whose header says aWidth x aHeight, with a correct checksum.
std::vector<uint8_t> PngSized(uint32_t aWidth, uint32_t aHeight) {
  std::vector<uint8_t> d = Fixture("png-rgb.png");
  // A PNG starts with an 8-byte signature, then the header chunk: length at 8, type at 12, width
  // at 16, height at 20, checksum at 29. The numbers are big-endian.
  PutBe32(d, 16, aWidth);
  PutBe32(d, 20, aHeight);
  // The checksum covers the 4 type bytes and the 13 data bytes, hence 17 from offset 12. It must
  // come after both sizes are written; with a stale one the reader could reject the file for its
  // checksum and never look at the size.
  PutBe32(d, 29, Crc32(&d[12], 17));
  return d;
}

// A JPEG whose frame header says aWidth x aHeight.
std::vector<uint8_t> JpegSized(uint16_t aWidth, uint16_t aHeight) {
  std::vector<uint8_t> d = Fixture("jpg-colour.jpg");
  // Starts after the two-byte start marker and looks for a baseline (C0) or progressive (C2) frame
  // header. The bound keeps i + 8, the last byte written, inside the data. With no match the file
  // comes back unchanged.
  for (size_t i = 2; i + 9 < d.size(); ++i) {
    if (d[i] == 0xFF && (d[i + 1] == 0xC0 || d[i + 1] == 0xC2)) {
      // After the marker come a 2-byte length and a precision byte, then height before width, both
      // big-endian. A height of 4000 is 0x0FA0, stored as 0x0F and 0xA0.
      d[i + 5] = uint8_t(aHeight >> 8);
      d[i + 6] = uint8_t(aHeight);
      d[i + 7] = uint8_t(aWidth >> 8);
      d[i + 8] = uint8_t(aWidth);
      break;
    }
  }
  return d;
}

// A 2 x 1 true-colour run-length TGA whose one packet covers aRun pixels.
std::vector<uint8_t> TgaRun(uint8_t aRun) {
  std::vector<uint8_t> d(18, 0);
  // Type 10 is run-length true colour. The zero bytes left in the header mean no identification
  // text and no colour map, so the packet starts right at offset 18.
  d[2] = 10;
  Put16(d, 12, 2);
  Put16(d, 14, 1);
  d[16] = 24;
  // The top bit marks a run and the low seven bits hold its length less one, so aRun must be 1 to
  // 128. TgaRun(3) writes 0x82, three pixels for an image of two.
  d.push_back(uint8_t(0x80 | (aRun - 1)));
  d.insert(d.end(), {1, 2, 3});
  return d;
}

// A 2 x 1 8-bit PCX whose one run covers aRun bytes (the line holds 2).
std::vector<uint8_t> PcxRun(uint8_t aRun) {
  std::vector<uint8_t> d(128, 0);
  d[0] = 0x0A;
  d[1] = 5;
  d[2] = 1;
  d[3] = 8;
  // The limits are inclusive: xMin 0 and xMax 1 give a width of 2, and the zero yMin and yMax give
  // one line.
  Put16(d, 8, 1);  // xMax
  d[65] = 1;
  Put16(d, 66, 2);
  // Two set top bits mark a run and the low six hold its count, so aRun must stay below 64.
  // PcxRun(3) writes 0xC3, and the next byte is the value to repeat.
  d.push_back(uint8_t(0xC0 | aRun));
  d.push_back(7);
  return d;
}

// A 4 x 3 uncompressed RGB TIFF with its directory first and one strip per row, so that cutting the
// file loses only pixel data.
constexpr uint32_t kTiffWidth = 4, kTiffHeight = 3;
// An 8-byte header, a 2-byte entry count, then 12-byte entries with the value 8 bytes into each.
// The width's value is thus at 18 and the height's, one entry later, at 30. Nine entries and the
// 4-byte link to a next directory put the strip offsets at 122.
constexpr size_t kTiffWidthAt = 8 + 2 + 8, kTiffOffsetsAt = 8 + 2 + 9 * 12 + 4;
std::vector<uint8_t> TiffStrips() {
  // With three strips the offsets lie at 122, the byte counts at 134 and the pixels at 146. Each
  // row takes 12 bytes, so the file is 182 bytes long.
  const uint32_t rowBytes = kTiffWidth * 3, dataAt = uint32_t(kTiffOffsetsAt) + 8 * kTiffHeight;
  const uint32_t offsets = uint32_t(kTiffOffsetsAt), counts = offsets + 4 * kTiffHeight;
  // Tag, type (3 short, 4 long), count, value or offset.
  const uint32_t entries[9][4] = {{256, 3, 1, kTiffWidth}, {257, 3, 1, kTiffHeight}, {258, 3, 1, 8},
                                  {259, 3, 1, 1},          {262, 3, 1, 2},           {273, 4, kTiffHeight, offsets},
                                  {277, 3, 1, 3},          {278, 3, 1, 1},           {279, 4, kTiffHeight, counts}};
  // Everything before dataAt is overwritten below, so the fill value survives only as pixel data.
  std::vector<uint8_t> d(dataAt + rowBytes * kTiffHeight, 0x5C);
  d[0] = d[1] = 'I';
  Put16(d, 2, 42);
  // The directory follows the header directly, at offset 8, and begins with its count of nine
  // entries.
  Put32(d, 4, 8);
  Put16(d, 8, 9);
  for (size_t i = 0; i < 9; ++i) {
    const size_t at = 10 + i * 12;
    Put16(d, at, entries[i][0]);
    Put16(d, at + 2, entries[i][1]);
    Put32(d, at + 4, entries[i][2]);
    Put32(d, at + 8, entries[i][3]);  // short values sit in the low half, little-endian
  }
  // A zero link ends the chain of directories.
  Put32(d, 10 + 9 * 12, 0);
  for (uint32_t y = 0; y < kTiffHeight; ++y) {
    // Strip y starts at 146 + 12 * y, so the three lie at 146, 158 and 170, back to back up to the
    // end of the file.
    Put32(d, kTiffOffsetsAt + 4 * y, dataAt + y * rowBytes);
    Put32(d, kTiffOffsetsAt + 4 * (kTiffHeight + y), rowBytes);
  }
  return d;
}

// The control for the TIFF cases below: the unaltered file must load, or their failures would
// prove nothing about the fields they change.
TEST(PictureTiff, DirectoryFirstFileLoadsWhole) {
  const std::vector<uint8_t> d = TiffStrips();
  TTiffImage tiff;
  ASSERT_NO_THROW(tiff.LoadFromBuffer(d.data(), d.size()));
  EXPECT_EQ(tiff.Width(), int32_t(kTiffWidth));
  EXPECT_EQ(tiff.Height(), int32_t(kTiffHeight));
}

INSTANTIATE_TEST_SUITE_P(
    Readers, PictureLyingHeader,
    testing::Values(TLyingCase{"PngHugeSize", ".png", [] { return PngSized(0x7FFFFFFF, 0x7FFFFFFF); }},
                    TLyingCase{"PngMorePixelsThanTheLimit", ".png", [] { return PngSized(20000, 20000); }},
                    TLyingCase{"PngTallerThanItsData", ".png", [] { return PngSized(9, 5000); }},
                    TLyingCase{"PngHugeSizeWithLittleData", ".png", [] { return PngSized(16000, 16000); }},
                    TLyingCase{"JpegHugeSize", ".jpg", [] { return JpegSized(65500, 65500); }},
                    TLyingCase{"JpegTallerThanItsData", ".jpg", [] { return JpegSized(9, 4000); }},
                    TLyingCase{"TiffLastStripCut", ".tif",
                               [] {
                                 auto d = TiffStrips();
                                 // Leaves 177 of 182 bytes. The last strip starts at 170, so the
                                 // first two rows remain whole and only the third is short.
                                 d.resize(d.size() - 5);
                                 return d;
                               }},
                    TLyingCase{"TiffStripPastTheEnd", ".tif",
                               [] {
                                 auto d = TiffStrips();
                                 // Changes the second strip's offset only. Adding its 12 bytes
                                 // still fits in 32 bits, so this tests a plain position past the
                                 // end, not a wrapped sum.
                                 Put32(d, kTiffOffsetsAt + 4, 0xFFFFFF00u);
                                 return d;
                               }},
                    TLyingCase{"TiffHugeSize", ".tif",
                               [] {
                                 auto d = TiffStrips();
                                 // 65535 x 65535 pixels of 3 bytes come to about 12.9 billion
                                 // bytes, which overflows a 32-bit size.
                                 Put16(d, kTiffWidthAt, 0xFFFF);
                                 Put16(d, kTiffWidthAt + 12, 0xFFFF);
                                 return d;
                               }},
                    TLyingCase{"TgaHugeSize", ".tga",
                               [] {
                                 auto d = Fixture("tga-top.tga");
                                 Put16(d, 12, 0xFFFF);
                                 Put16(d, 14, 0xFFFF);
                                 return d;
                               }},
                    TLyingCase{"TgaRleSizeBeyondItsData", ".tga",
                               [] {
                                 auto d = Fixture("tga-rle.tga");
                                 // A packet covers at most 128 pixels, so these 256 million would
                                 // need at least two million packets.
                                 Put16(d, 12, 16000);
                                 Put16(d, 14, 16000);
                                 return d;
                               }},
                    TLyingCase{"TgaColourMapPastTheEnd", ".tga",
                               [] {
                                 auto d = Fixture("tga-mapped.tga");
                                 // Bytes 5 and 6 hold the number of colour map entries.
                                 Put16(d, 5, 0xFFFF);
                                 return d;
                               }},
                    TLyingCase{"TgaRunPastTheImage", ".tga", [] { return TgaRun(3); }},
                    TLyingCase{"TgaZeroWidth", ".tga",
                               [] {
                                 auto d = Fixture("tga-top.tga");
                                 Put16(d, 12, 0);
                                 return d;
                               }},
                    TLyingCase{"PcxHugeSize", ".pcx",
                               [] {
                                 auto d = Fixture("pcx-rgb.pcx");
                                 // With a minimum of 0, a maximum of 65535 means 65536 pixels, one
                                 // more than a 16-bit width can hold.
                                 Put16(d, 8, 0xFFFF);
                                 Put16(d, 10, 0xFFFF);
                                 return d;
                               }},
                    TLyingCase{"PcxLineShorterThanTheWidth", ".pcx",
                               [] {
                                 auto d = Fixture("pcx-rgb.pcx");
                                 // Offset 66 is the number of bytes per line in each plane.
                                 Put16(d, 66, 1);
                                 return d;
                               }},
                    TLyingCase{"PcxRunPastTheImage", ".pcx", [] { return PcxRun(3); }},
                    TLyingCase{"PnmHugeSize", ".ppm", [] { return Bytes("P6\n100000 100000\n255\n\x01\x02\x03"); }},
                    TLyingCase{"PnmSizeBeyondInt", ".pgm", [] { return Bytes("P5 99999999999 1 255\n\x01"); }},
                    TLyingCase{"PnmDataShorterThanTheSize", ".pgm", [] { return Bytes("P5 4 4 255\n\x01\x02\x03"); }},
                    TLyingCase{"PnmSampleAboveMaximum", ".pgm", [] { return Bytes("P2 2 1 15 3 16"); }},
                    TLyingCase{"PnmMaximumZero", ".pgm", [] { return Bytes("P2 1 1 0 0"); }},
                    TLyingCase{"PnmNotADigit", ".pbm", [] { return Bytes("P1 2 1 1 x"); }},
                    TLyingCase{"IcoCountPastTheDirectory", ".ico",
                               [] {
                                 auto d = Fixture("ico-bmp.ico");
                                 // Each entry takes 16 bytes after the 6-byte header, so 5000 of
                                 // them claim a directory of 80006 bytes.
                                 Put16(d, 4, 5000);
                                 return d;
                               }},
                    TLyingCase{"IcoImagePastTheEnd", ".ico",
                               [] {
                                 auto d = Fixture("ico-bmp.ico");
                                 // Offset 18 is the first entry's image position. Adding an image
                                 // size of 16 or more wraps past 32 bits to a small number, so a
                                 // bounds check done by 32-bit addition would let it through.
                                 Put32(d, 18, 0xFFFFFFF0u);
                                 return d;
                               }},
                    TLyingCase{"IcoImageHugeSize", ".ico",
                               [] {
                                 auto d = Fixture("ico-bmp.ico");
                                 // Follows the first entry's little-endian offset to its bitmap
                                 // header, where width and height are at 4 and 8. Only three of
                                 // the four offset bytes are read, enough for a position below 16
                                 // MB.
                                 const size_t at = d[18] | d[19] << 8 | d[20] << 16;
                                 // At 4 bytes per pixel a row of 0x40000000 pixels is exactly 2 to
                                 // the power 32 bytes, which is 0 in 32-bit arithmetic.
                                 Put32(d, at + 4, 0x40000000);
                                 Put32(d, at + 8, 0x40000000);
                                 return d;
                               }},
                    TLyingCase{"IcoPngInside", ".ico",
                               [] {
                                 auto d = Fixture("ico-png.ico");
                                 // With one directory entry the PNG starts at 6 + 16 = 22, and its
                                 // width at 16 within it. Flipping the highest byte of a small
                                 // width makes it 0xFF000000 or more. The checksum is not renewed,
                                 // so the reader may refuse the file on either ground.
                                 d[22 + 16] ^= 0xFF;  // the PNG's width
                                 return d;
                               }}),
    [](const testing::TestParamInfo<TLyingCase>& i) { return std::string(i.param.Name); });

}  // namespace
