// JPEG photos come upright however the camera was held: the reader takes the EXIF orientation (tag
// 0x0112 of IFD0) from the APP1 block and turns the picture as it says. A damaged block is ignored and
// the picture loads as stored; the pictures we write carry no orientation, so a saved photo is not
// turned twice. The photos in tests/fixtures/pictures-exif are made by make-exif-fixtures.sh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/FixtureRoot.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/Picture.h"
#include "platform/PictureSupport.h"
#include "platform/PictureTestSupport.h"

using namespace picturetest;

namespace {

std::string ExifFixture(const std::string& aName) { return FixtureRoot() + "/pictures-exif/" + aName; }

// Where the parts of ExifBlock lie: "Exif\0\0", the TIFF header, IFD0 (count, a Make entry, the
// orientation entry) and IFD0's link to the next IFD.
constexpr size_t kTiff = 6, kIfd0 = kTiff + 8, kOrientationEntry = kIfd0 + 2 + 12, kLink = kOrientationEntry + 12;

// Stores aBytes bytes of aValue at aAt in the block's byte order.
void Put(std::vector<uint8_t>& b, bool aBigEndian, size_t aAt, uint32_t aValue, int aBytes) {
  for (int i = 0; i < aBytes; ++i) b[aAt + size_t(aBigEndian ? aBytes - 1 - i : i)] = uint8_t(aValue >> (8 * i));
}

// An EXIF block as a camera writes it, with the orientation after another tag of IFD0.
std::vector<uint8_t> ExifBlock(bool aBigEndian, uint32_t aOrientation) {
  std::vector<uint8_t> b(kLink + 4, 0);
  std::memcpy(b.data(), "Exif\0\0", 6);
  b[kTiff] = b[kTiff + 1] = aBigEndian ? 'M' : 'I';
  Put(b, aBigEndian, kTiff + 2, 42, 2);
  Put(b, aBigEndian, kTiff + 4, 8, 4);
  Put(b, aBigEndian, kIfd0, 2, 2);
  Put(b, aBigEndian, kIfd0 + 2, 0x010F, 2);  // Make, ASCII, "Rv" in the value field
  Put(b, aBigEndian, kIfd0 + 4, 2, 2);
  Put(b, aBigEndian, kIfd0 + 6, 3, 4);
  b[kIfd0 + 10] = 'R';
  b[kIfd0 + 11] = 'v';
  Put(b, aBigEndian, kOrientationEntry, 0x0112, 2);
  Put(b, aBigEndian, kOrientationEntry + 2, 3, 2);  // SHORT
  Put(b, aBigEndian, kOrientationEntry + 4, 1, 4);
  Put(b, aBigEndian, kOrientationEntry + 8, aOrientation, 2);
  return b;
}

// ExifOrientation on a copy of exactly the block's size, so that the sanitizers see a read past it.
int32_t OrientationOf(const std::vector<uint8_t>& aBlock) {
  const std::unique_ptr<uint8_t[]> copy(new uint8_t[aBlock.size()]);
  if (!aBlock.empty()) std::memcpy(copy.get(), aBlock.data(), aBlock.size());
  return rvpicture::ExifOrientation(copy.get(), aBlock.size());
}

TEST(ExifOrientation, ReadsEveryValueInEitherByteOrder) {
  for (const bool bigEndian : {false, true})
    for (uint32_t o = 1; o <= 8; ++o) EXPECT_EQ(OrientationOf(ExifBlock(bigEndian, o)), int32_t(o)) << bigEndian;
}

TEST(ExifOrientation, PrefixWithoutTheWholeEntryIsUpright) {
  const std::vector<uint8_t> whole = ExifBlock(true, 6);
  for (size_t n = 0; n <= whole.size(); ++n)
    EXPECT_EQ(OrientationOf(std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(n))), n >= kLink ? 6 : 1)
        << "prefix of " << n << " bytes";
  EXPECT_EQ(rvpicture::ExifOrientation(nullptr, whole.size()), 1);
}

// A damaged block: each spoils a block that reads 6, which must then read 1.
struct THostileBlock {
  const char* Name;
  std::function<void(std::vector<uint8_t>&)> Spoil;
};

void PrintTo(const THostileBlock& c, std::ostream* os) { *os << c.Name; }

class ExifHostileBlock : public testing::TestWithParam<THostileBlock> {};

TEST_P(ExifHostileBlock, CountsAsUpright) {
  std::vector<uint8_t> b = ExifBlock(true, 6);
  ASSERT_EQ(OrientationOf(b), 6);
  GetParam().Spoil(b);
  EXPECT_EQ(OrientationOf(b), 1);
}

void SetU16(std::vector<uint8_t>& b, size_t aAt, uint32_t aValue) { Put(b, true, aAt, aValue, 2); }
void SetU32(std::vector<uint8_t>& b, size_t aAt, uint32_t aValue) { Put(b, true, aAt, aValue, 4); }

const THostileBlock kHostileBlocks[] = {
    {"Empty", [](auto& b) { b.clear(); }},
    {"ExifHeaderWithoutTiffHeader", [](auto& b) { b.resize(kTiff); }},
    {"TiffHeaderCutShort", [](auto& b) { b.resize(kTiff + 7); }},
    {"NotExif", [](auto& b) { b[0] = 'e'; }},
    {"ExifHeaderWithoutItsNulls", [](auto& b) { b[5] = 'x'; }},
    {"UnknownByteOrder", [](auto& b) { b[kTiff + 1] = 'I'; }},
    {"Not42", [](auto& b) { SetU16(b, kTiff + 2, 43); }},
    {"FortyTwoInTheOtherByteOrder", [](auto& b) { Put(b, false, kTiff + 2, 42, 2); }},
    {"IfdAtTheTiffHeader", [](auto& b) { SetU32(b, kTiff + 4, 0); }},
    {"IfdInsideTheTiffHeader", [](auto& b) { SetU32(b, kTiff + 4, 4); }},
    {"IfdOnTheLastByte", [](auto& b) { SetU32(b, kTiff + 4, uint32_t(b.size() - kTiff - 1)); }},
    {"IfdPastTheEnd", [](auto& b) { SetU32(b, kTiff + 4, 0x7FFFFFF0); }},
    {"IfdOffsetThatWraps", [](auto& b) { SetU32(b, kTiff + 4, 0xFFFFFFFF); }},
    {"EntryCountHuge", [](auto& b) { SetU16(b, kIfd0, 0xFFFF); }},
    {"EntryCountOneTooMany", [](auto& b) { SetU16(b, kIfd0, 3); }},
    {"EntryCountZero", [](auto& b) { SetU16(b, kIfd0, 0); }},
    {"OrientationEntryCutShort", [](auto& b) { b.resize(kOrientationEntry + 10); }},
    {"TypeLong",
     [](auto& b) {
       SetU16(b, kOrientationEntry + 2, 4);
       SetU32(b, kOrientationEntry + 8, 6);
     }},
    {"TypeSignedShort", [](auto& b) { SetU16(b, kOrientationEntry + 2, 8); }},
    {"ValueCountZero", [](auto& b) { SetU32(b, kOrientationEntry + 4, 0); }},
    {"ValueCountTwo", [](auto& b) { SetU32(b, kOrientationEntry + 4, 2); }},
    {"ValueCountHuge", [](auto& b) { SetU32(b, kOrientationEntry + 4, 0xFFFFFFFF); }},
    {"ValueZero", [](auto& b) { SetU16(b, kOrientationEntry + 8, 0); }},
    {"ValueNine", [](auto& b) { SetU16(b, kOrientationEntry + 8, 9); }},
    {"Value65535", [](auto& b) { SetU16(b, kOrientationEntry + 8, 65535); }},
    // IFD0 without the tag, linked to an IFD1 that has it: links are not followed.
    {"OnlyInTheNextIfd",
     [](auto& b) {
       SetU16(b, kOrientationEntry, 0x0113);
       SetU32(b, kLink, uint32_t(b.size() - kTiff));
       const std::vector<uint8_t> ifd1(b.begin() + kIfd0, b.end());
       b.insert(b.end(), ifd1.begin(), ifd1.end());
       SetU16(b, b.size() - 4 - 12, 0x0112);
     }},
    // IFD0 without the tag, linked to itself.
    {"IfdLinkedToItself",
     [](auto& b) {
       SetU16(b, kOrientationEntry, 0x0113);
       SetU32(b, kLink, 8);
     }},
};

INSTANTIATE_TEST_SUITE_P(Blocks, ExifHostileBlock, testing::ValuesIn(kHostileBlocks),
                         [](const testing::TestParamInfo<THostileBlock>& i) { return std::string(i.param.Name); });

// aJpeg with aBlock as an APP1 segment right after its start marker.
std::vector<uint8_t> WithApp1(const std::vector<uint8_t>& aJpeg, const std::vector<uint8_t>& aBlock) {
  std::vector<uint8_t> out(aJpeg.begin(), aJpeg.begin() + 2);
  const size_t length = aBlock.size() + 2;
  out.insert(out.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)});
  out.insert(out.end(), aBlock.begin(), aBlock.end());
  out.insert(out.end(), aJpeg.begin() + 2, aJpeg.end());
  return out;
}

// True when a segment before the scan is an APP1.
bool HasApp1(const std::vector<uint8_t>& aJpeg) {
  for (size_t p = 2; p + 4 <= aJpeg.size() && aJpeg[p] == 0xFF && aJpeg[p + 1] != 0xDA;
       p += 2 + (size_t(aJpeg[p + 2]) << 8 | aJpeg[p + 3]))
    if (aJpeg[p + 1] == 0xE1) return true;
  return false;
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
  return a.PixelFormat() == b.PixelFormat() && a.Width() == b.Width() && a.Height() == b.Height() &&
         FromBitmap(a).Pixels == FromBitmap(b).Pixels;
}

double MeanAbsDiff(const TRgbaImage& a, const TRgbaImage& b) {
  double sum = 0;
  for (size_t i = 0; i < a.Pixels.size(); ++i) sum += std::abs(int(a.Pixels[i]) - int(b.Pixels[i]));
  return sum / double(a.Pixels.size());
}

// Each orientation on each kind of JPEG the reader decodes on its own road (colour, grey, CMYK,
// progressive, and a picture of many rows with odd sides): the picture with the block must decode to
// exactly the picture without it, turned whole.
struct TJpegSource {
  const char* Name;
  const char* File;  // in tests/fixtures/pictures; nullptr: a 61 x 45 picture saved by EncodeJpeg
};

std::vector<uint8_t> SourceBytes(const TJpegSource& aSource) {
  if (aSource.File) return ReadBytes(FixturePath(aSource.File));
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(61, 45);
  for (int32_t y = 0; y < bmp.Height(); ++y)
    for (int32_t x = 0; x < bmp.Width() * 3; ++x) bmp.ScanLine(y)[x] = uint8_t(x * 5 + y * 11 + (x * y) % 7);
  return rvpicture::EncodeJpeg(bmp, 90);
}

class ExifInJpeg : public testing::TestWithParam<std::tuple<TJpegSource, int32_t>> {};

TEST_P(ExifInJpeg, DecodesAsTheStoredPictureTurnedWhole) {
  const auto& [source, orientation] = GetParam();
  const std::vector<uint8_t> plain = SourceBytes(source);
  ASSERT_FALSE(plain.empty());
  TBitmap want;
  rvpicture::DecodeJpeg(plain.data(), plain.size(), want);
  rvpicture::OrientBitmap(want, orientation);
  for (const bool bigEndian : {false, true}) {
    const std::vector<uint8_t> tagged = WithApp1(plain, ExifBlock(bigEndian, uint32_t(orientation)));
    TBitmap got;
    ASSERT_NO_THROW(rvpicture::DecodeJpeg(tagged.data(), tagged.size(), got));
    EXPECT_TRUE(SamePixels(got, want)) << got.Width() << " x " << got.Height() << (bigEndian ? ", MM" : ", II");
  }
}

const TJpegSource kJpegSources[] = {{"Colour", "jpg-colour.jpg"},
                                    {"Grey", "jpg-grey.jpg"},
                                    {"Cmyk", "jpg-cmyk.jpg"},
                                    {"Progressive", "jpg-progressive.jpg"},
                                    {"ManyRows", nullptr}};

INSTANTIATE_TEST_SUITE_P(Kinds, ExifInJpeg, testing::Combine(testing::ValuesIn(kJpegSources), testing::Range(1, 9)),
                         [](const testing::TestParamInfo<std::tuple<TJpegSource, int32_t>>& i) {
                           return std::string(std::get<0>(i.param).Name) + "_" + std::to_string(std::get<1>(i.param));
                         });

// The photos exiftool tagged, loaded through the picture door as a user's file is.
struct TPhotoCase {
  const char* Name;
  const char* File;
};

void PrintTo(const TPhotoCase& c, std::ostream* os) { *os << c.File; }

// aBmp shows the upright picture: the same size, each quarter's colour where the upright picture has
// it, and on average within aMeanDiff of it (JPEG's losses).
void ExpectUpright(const TBitmap& aBmp, double aMeanDiff) {
  const TRgbaImage got = FromBitmap(aBmp);
  const TRgbaImage want = ReadPam(ExifFixture("exif-upright.pam"));
  ASSERT_EQ(want.Width, 32);
  ASSERT_EQ(got.Width, want.Width);
  ASSERT_EQ(got.Height, want.Height);
  const struct {
    const char* Name;
    int32_t X, Y;
  } quarters[] = {{"top left", 8, 12}, {"top right", 24, 12}, {"bottom left", 8, 36}, {"bottom right", 24, 36}};
  for (const auto& q : quarters)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got.At(q.X, q.Y)[c], want.At(q.X, q.Y)[c], 8) << q.Name << ", sample " << c;
  EXPECT_LT(MeanAbsDiff(got, want), aMeanDiff);
}

class ExifPhoto : public testing::TestWithParam<TPhotoCase> {};

TEST_P(ExifPhoto, LoadsUpright) {
  TPicture pic;
  ASSERT_NO_THROW(pic.LoadFromFile(ExifFixture(GetParam().File)));
  TBitmap bmp;
  pic.AssignTo(&bmp);
  ExpectUpright(bmp, 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    Photos, ExifPhoto,
    testing::Values(TPhotoCase{"Orientation1", "exif-1.jpg"}, TPhotoCase{"Orientation2", "exif-2.jpg"},
                    TPhotoCase{"Orientation3", "exif-3.jpg"}, TPhotoCase{"Orientation4", "exif-4.jpg"},
                    TPhotoCase{"Orientation5", "exif-5.jpg"}, TPhotoCase{"Orientation6", "exif-6.jpg"},
                    TPhotoCase{"Orientation7", "exif-7.jpg"}, TPhotoCase{"Orientation8", "exif-8.jpg"},
                    TPhotoCase{"Orientation6Intel", "exif-6-intel.jpg"}),
    [](const testing::TestParamInfo<TPhotoCase>& i) { return std::string(i.param.Name); });

// Orientation 6's photo with its block damaged: the picture loads as stored, which turned as 6 says
// is exactly the photo with the good block.
class ExifDamagedPhoto : public testing::TestWithParam<TPhotoCase> {};

TEST_P(ExifDamagedPhoto, LoadsAsStored) {
  TPicture damaged, good;
  ASSERT_NO_THROW(damaged.LoadFromFile(ExifFixture(GetParam().File)));
  ASSERT_NO_THROW(good.LoadFromFile(ExifFixture("exif-6.jpg")));
  TBitmap stored, upright;
  damaged.AssignTo(&stored);
  good.AssignTo(&upright);
  EXPECT_EQ(stored.Width(), 48);
  EXPECT_EQ(stored.Height(), 32);
  rvpicture::OrientBitmap(stored, 6);
  EXPECT_TRUE(SamePixels(stored, upright));
}

INSTANTIATE_TEST_SUITE_P(Photos, ExifDamagedPhoto,
                         testing::Values(TPhotoCase{"HugeEntryCount", "exif-hostile-count.jpg"},
                                         TPhotoCase{"IfdPastTheBlock", "exif-hostile-offset.jpg"}),
                         [](const testing::TestParamInfo<TPhotoCase>& i) { return std::string(i.param.Name); });

TEST(ExifPhotoFile, EveryTruncatedPrefixFailsCleanly) {
  const std::vector<uint8_t> whole = ReadBytes(ExifFixture("exif-6.jpg"));
  ASSERT_TRUE(HasApp1(whole));
  TJPEGImage jpg;
  for (size_t n = 0; n < whole.size(); ++n) {
    const std::string failure = FailureOf(jpg, std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(n)));
    ASSERT_NE(failure[0], '!') << "prefix of " << n << " bytes: " << failure.substr(1);
  }
}

TEST(ExifPhotoFile, SavedPhotoIsUprightWithoutAnOrientation) {
  TPicture pic;
  ASSERT_NO_THROW(pic.LoadFromFile(ExifFixture("exif-6.jpg")));
  TBitmap upright;
  pic.AssignTo(&upright);
  TJPEGImage jpg;
  jpg.CompressionQuality = 95;
  jpg.Assign(&upright);
  const std::vector<uint8_t> saved = jpg.SaveToBuffer();
  EXPECT_FALSE(HasApp1(saved));
  TJPEGImage again;
  ASSERT_NO_THROW(again.LoadFromBuffer(saved.data(), saved.size()));
  TBitmap back;
  again.AssignTo(&back);
  // Turned once more, it would be 48 x 32; our encoder's 4:2:0 colour blurs the quarters' edges a little.
  ExpectUpright(back, 4.0);
}

}  // namespace
