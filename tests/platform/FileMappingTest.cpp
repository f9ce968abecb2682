// Files mapped for the picture readers, and the picture front end over them: what cannot be mapped (no
// file, a folder, a FIFO that would wait for a writer) fails at once as a stream error, an empty file
// reaches the reader as no bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "platform/Errors.h"
#include "platform/FileMapping.h"
#include "platform/Picture.h"
#include "platform/PictureTestSupport.h"

namespace {

std::string WriteFile(const std::string& aName, const std::vector<uint8_t>& aBytes) {
  const std::string fn = MakeTempDir() + "/" + aName;
  std::ofstream(fn, std::ios::binary)
      .write(reinterpret_cast<const char*>(aBytes.data()), std::streamsize(aBytes.size()));
  return fn;
}

TEST(FileMapping, MapsTheWholeFileAndReadsAtOffsets) {
  std::vector<uint8_t> bytes(10000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 256);
  TFileMapping f;
  ASSERT_TRUE(f.Open(WriteFile("a.bin", bytes)));
  ASSERT_EQ(f.Size(), bytes.size());
  ASSERT_NE(f.Data(), nullptr);
  EXPECT_EQ(std::memcmp(f.Data(), bytes.data(), bytes.size()), 0);
  uint8_t part[100];
  ASSERT_EQ(f.ReadAt(part, sizeof part, 5000), 100);
  EXPECT_EQ(std::memcmp(part, bytes.data() + 5000, sizeof part), 0);
  EXPECT_EQ(f.ReadAt(part, sizeof part, 9950), 50) << "a read stops at the end";
  EXPECT_EQ(f.ReadAt(part, sizeof part, 10000), 0);
}

TEST(FileMapping, EmptyFileMapsToNoBytes) {
  TFileMapping f;
  ASSERT_TRUE(f.Open(WriteFile("empty.bin", {})));
  EXPECT_EQ(f.Size(), 0u);
  EXPECT_NE(f.Data(), nullptr);
}

struct TNoFileCase {
  const char* Name;
  std::function<std::string()> Make;  // the path to open
};

void PrintTo(const TNoFileCase& c, std::ostream* os) { *os << c.Name; }

class FileMappingRefuses : public testing::TestWithParam<TNoFileCase> {};

// Each fails at once; a FIFO would block an open or a read that waited for a writer.
TEST_P(FileMappingRefuses, WhatIsNoRegularFile) {
  const std::string path = GetParam().Make();
  TFileMapping f;
  EXPECT_FALSE(f.Open(path));
  TPicture pic;
  EXPECT_THROW(pic.LoadFromFile(path), EStreamError);
}

INSTANTIATE_TEST_SUITE_P(Paths, FileMappingRefuses,
                         testing::Values(TNoFileCase{"Missing", [] { return MakeTempDir() + "/none.tif"; }},
                                         TNoFileCase{"Folder",
                                                     [] {
                                                       const std::string d = MakeTempDir() + "/dir.tif";
                                                       mkdir(d.c_str(), 0700);
                                                       return d;
                                                     }},
                                         TNoFileCase{"Fifo",
                                                     [] {
                                                       const std::string p = MakeTempDir() + "/fifo.tif";
                                                       mkfifo(p.c_str(), 0600);
                                                       return p;
                                                     }}),
                         [](const testing::TestParamInfo<TNoFileCase>& i) { return std::string(i.param.Name); });

// An empty file is the reader's to refuse, as a picture it cannot read.
TEST(PictureFrontEnd, EmptyFileIsRefusedByItsReader) {
  for (const char* ext : {".tif", ".png", ".jpg", ".bmp"}) {
    SCOPED_TRACE(ext);
    TPicture pic;
    EXPECT_THROW(pic.LoadFromFile(WriteFile(std::string("empty") + ext, {})), EInvalidGraphic);
  }
}

// The front end hands every reader the same bytes as a load from memory.
TEST(PictureFrontEnd, FileLoadsAsFromMemory) {
  for (const char* name : {"png-rgba.png", "jpg-colour.jpg", "tif-rgba.tif", "tga-rle.tga"}) {
    SCOPED_TRACE(name);
    const std::string path = picturetest::FixturePath(name);
    TPicture fromFile;
    ASSERT_NO_THROW(fromFile.LoadFromFile(path));
    TBitmap a;
    fromFile.AssignTo(&a);
    const std::vector<uint8_t> data = picturetest::ReadBytes(path);
    std::unique_ptr<TGraphic> g = TPicture::CreateGraphicForFile(path);
    ASSERT_TRUE(g);
    ASSERT_NO_THROW(g->LoadFromBuffer(data.data(), data.size()));
    TBitmap b;
    g->AssignTo(&b);
    const picturetest::TRgbaImage ia = picturetest::FromBitmap(a), ib = picturetest::FromBitmap(b);
    EXPECT_EQ(ia.Width, ib.Width);
    EXPECT_EQ(ia.Height, ib.Height);
    EXPECT_EQ(ia.Pixels, ib.Pixels);
  }
}

}  // namespace
