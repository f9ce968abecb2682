/*
 * Checks the memory and file streams, first through the TStream interface they share, then each
 * kind alone: gaps, copying, loading and saving for the memory stream, open modes and failures for
 * the file stream. The StreamKinds tests run once for each kind on a fresh stream from Make.
 * ReadText and WriteText reach the files through the standard library, so that a fault in the
 * streams under test cannot hide itself.
 */
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/SaveRefusals.h"
#include "common/TestEnv.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"

namespace {

std::string ReadText(const std::string& aFileName) {
  std::ifstream in(aFileName, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& aFileName, const std::string& aText) {
  std::ofstream(aFileName, std::ios::binary) << aText;
}

// Takes the whole block from its start, so a check neither depends on the stream's position nor
// moves it. The explicit length keeps zero bytes in the result.
std::string Contents(TMemoryStream& aStream) {
  return std::string(static_cast<const char*>(aStream.Memory()), static_cast<std::size_t>(aStream.Size()));
}

// Both stream kinds must behave alike for reading, writing and seeking.
class StreamKinds : public testing::TestWithParam<const char*> {
 protected:
  // Any parameter but "Memory" gives a file stream. The tests write and then read back through the
  // same object, so fmCreate has to allow both.
  std::unique_ptr<TStream> Make() {
    if (std::string(GetParam()) == "Memory") return std::make_unique<TMemoryStream>();
    return std::make_unique<TFileStream>(MakeTempDir() + "/s.bin", fmCreate);
  }
};

TEST_P(StreamKinds, WriteSeekAndReadBack) {
  auto s = Make();
  s->WriteBuffer("hello world", 11);
  EXPECT_EQ(s->Position(), 11);
  EXPECT_EQ(s->Size(), 11);
  EXPECT_EQ(s->Position(), 11) << "Size does not move the position";
  // 11 - 5 = 6, where "world" starts. The read asks for 16 bytes and gets the 5 that are left; the
  // zeroed buffer supplies the terminator for the comparison.
  EXPECT_EQ(s->Seek(-5, soFromEnd), 6);
  char buf[16] = {};
  EXPECT_EQ(s->Read(buf, 16), 5) << "a read stops at the end";
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(s->Read(buf, 4), 0);
  EXPECT_EQ(s->Seek(0, soFromBeginning), 0);
  EXPECT_EQ(s->Seek(2, soFromCurrent), 2);
  // Written at position 2, inside the contents: the two bytes replace "ll" and nothing after them
  // shifts.
  s->WriteBuffer("LL", 2);
  s->SetPosition(0);
  std::memset(buf, 0, sizeof buf);
  s->ReadBuffer(buf, 11);
  EXPECT_STREQ(buf, "heLLo world");
}

// Read returns a short count, ReadBuffer raises: from position 1 only "bc" is left when 3 bytes
// are asked for. Zero bytes at the very end are no short read, and a negative count reads nothing.
TEST_P(StreamKinds, ShortReadRaisesStreamError) {
  auto s = Make();
  s->WriteBuffer("abc", 3);
  s->SetPosition(1);
  char buf[8];
  EXPECT_THROW(s->ReadBuffer(buf, 3), EStreamError);
  s->SetPosition(3);
  EXPECT_NO_THROW(s->ReadBuffer(buf, 0));
  EXPECT_EQ(s->Read(buf, -1), 0);
}

TEST_P(StreamKinds, SetSizeTruncatesAndKeepsThePositionInside) {
  auto s = Make();
  s->WriteBuffer("0123456789", 10);
  // The position was 10, past the new end, and is drawn back to 4.
  s->SetSize(4);
  EXPECT_EQ(s->Size(), 4);
  EXPECT_EQ(s->Position(), 4);
  // Bytes 4 and 5 held "45" before the cut; growing again must not bring them back.
  s->SetSize(6);
  s->SetPosition(0);
  char buf[6];
  s->ReadBuffer(buf, 6);
  EXPECT_EQ(std::string(buf, 6), std::string("0123\0\0", 6)) << "growth fills with zeros";
}

INSTANTIATE_TEST_SUITE_P(Kinds, StreamKinds, testing::Values("Memory", "File"));

TEST(TMemoryStream, WritingPastTheEndFillsTheGapWithZeros) {
  TMemoryStream s;
  // Seeking past the end is allowed; the write that follows fills positions 0 to 2 with zeros and
  // puts its byte at 3.
  EXPECT_EQ(s.Seek(3, soFromBeginning), 3);
  s.WriteBuffer("x", 1);
  EXPECT_EQ(Contents(s), std::string("\0\0\0x", 4));
  EXPECT_EQ(s.Seek(-10, soFromCurrent), -1) << "no position before the start";
  EXPECT_EQ(s.Position(), 4);
  // A seek this far succeeds, but 3 more bytes would carry the end past INT64_MAX. Write reports 0
  // and the size stays 4.
  EXPECT_EQ(s.Seek(INT64_MAX - 1, soFromBeginning), INT64_MAX - 1);
  EXPECT_EQ(s.Write("abc", 3), 0) << "a write that cannot fit moves nothing";
  EXPECT_EQ(s.Size(), 4);
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
}

TEST(TMemoryStream, CopyFromWithZeroCopiesAllOfTheSource) {
  TMemoryStream source;
  std::string big(200000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  source.WriteBuffer(big.data(), static_cast<int32_t>(big.size()));
  TMemoryStream target;
  target.WriteBuffer(">", 1);
  // The source stands at its end after the write above, so a count of zero has to start from its
  // beginning. The copy lands at the target's position, after ">".
  EXPECT_EQ(target.CopyFrom(source, 0), 200000);
  EXPECT_EQ(Contents(target), ">" + big);
  source.SetPosition(10);
  TMemoryStream part;
  EXPECT_EQ(part.CopyFrom(source, 5), 5);
  EXPECT_EQ(Contents(part), big.substr(10, 5));
  // One byte is left where two are asked for.
  source.SetPosition(199999);
  EXPECT_THROW(part.CopyFrom(source, 2), EStreamError) << "the source runs out";
}

TEST(TMemoryStream, FileRoundTripReplacesTheFileAtomically) {
  const std::string dir = MakeTempDir();
  const std::string name = dir + "/data.bin";
  WriteText(name, "old");
  struct stat before;
  ASSERT_EQ(stat(name.c_str(), &before), 0);
  TMemoryStream s;
  s.WriteBuffer("new\0bytes", 9);
  s.SaveToFile(name);
  struct stat after;
  ASSERT_EQ(stat(name.c_str(), &after), 0);
  // A new inode shows that another file took over the name; rewriting the old file in place would
  // have kept the number.
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(ReadText(name), std::string("new\0bytes", 9));
  TMemoryStream loaded;
  // Loading must replace these bytes, not append to them, and leave the position at the start.
  loaded.WriteBuffer("zz", 2);
  loaded.LoadFromFile(name);
  EXPECT_EQ(loaded.Position(), 0);
  EXPECT_EQ(Contents(loaded), std::string("new\0bytes", 9));
}

TEST(TMemoryStream, FailedLoadKeepsTheContents) {
  TMemoryStream s;
  s.WriteBuffer("keep", 4);
  const std::string missing = MakeTempDir() + "/missing.bin";
  try {
    s.LoadFromFile(missing);
    // FAIL() leaves the test, so the checks below run only after the expected exception.
    FAIL();
  } catch (const EStreamError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot open file \"" + missing + "\""), std::string::npos) << e.what();
  }
  EXPECT_EQ(Contents(s), "keep");
  EXPECT_THROW(s.LoadFromFile(MakeTempDir()), EStreamError) << "a folder is not a file";
  EXPECT_EQ(Contents(s), "keep");
}

TEST(TMemoryStream, SaveIntoMissingFolderRaisesAndCreatesNothing) {
  TMemoryStream s;
  s.WriteBuffer("x", 1);
  const std::string dir = MakeTempDir();
  EXPECT_THROW(s.SaveToFile(dir + "/no/such/file.bin"), EStreamError);
  // Neither the missing folders nor a temporary file may be left behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(TFileStream, OpenModes) {
  const std::string name = MakeTempDir() + "/f.txt";
  try {
    TFileStream missing(name, fmOpenRead);
    FAIL();
  } catch (const EStreamError& e) {
    EXPECT_NE(std::string(e.what()).find(name), std::string::npos);
  }
  EXPECT_FALSE(FileExists(name)) << "opening for reading creates nothing";
  EXPECT_THROW(TFileStream(name, fmOpenReadWrite), EStreamError);
  {
    TFileStream created(name, fmCreate);
    created.WriteBuffer("abcdef", 6);
    EXPECT_EQ(created.FileName(), name);
  }
  {
    TFileStream reader(name, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(reader.Size(), 6);
    EXPECT_THROW(reader.WriteBuffer("x", 1), EStreamError) << "read-only stream";
  }
  {
    // Writing starts at position 0 without truncating, so "X" replaces only the "a".
    TFileStream writer(name, fmOpenWrite);
    writer.WriteBuffer("X", 1);
    char c;
    EXPECT_EQ(writer.Read(&c, 1), 0) << "write-only stream";
  }
  EXPECT_EQ(ReadText(name), "Xbcdef") << "opening for writing keeps the contents";
  { TFileStream truncating(name, fmCreate); }
  EXPECT_EQ(ReadText(name), "") << "fmCreate truncates";
}

TEST(TFileStream, CreateInMissingFolderNamesTheFile) {
  const std::string name = MakeTempDir() + "/none/f.txt";
  try {
    TFileStream s(name, fmCreate);
    FAIL();
  } catch (const EStreamError& e) {
    // rfind with position 0 matches only at the start, so the message must begin with this text;
    // more may follow it.
    EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + name + "\".", 0), 0u) << e.what();
    EXPECT_EQ(FileFailureOf(e).Op, TFileOp::Create);
    EXPECT_EQ(FileFailureOf(e).Code, ENOENT);
  }
  try {
    TFileStream s(name, fmOpenRead);
    FAIL();
  } catch (const EStreamError& e) {
    // The error code is ENOENT both times; only Op tells a failed open from a failed create.
    EXPECT_EQ(FileFailureOf(e).Op, TFileOp::Open);
    EXPECT_EQ(FileFailureOf(e).Code, ENOENT);
  }
}

// Places fmCreate cannot replace raise before anything changes, and the old file stays whole: a
// file made read-only (also for root), a folder, a folder that is a regular file.
TEST(TFileStream, CreateThatCannotReplaceKeepsTheOldFile) {
  for (const TSaveRefusal kind : {TSaveRefusal::ReadOnlyFile, TSaveRefusal::FolderIsAFile}) {
    TRefusedSavePlace place(kind, MakeTempDir(), "f.bin", "old contents");
    EXPECT_THROW(TFileStream(place.Target(), fmCreate), EStreamError);
    EXPECT_EQ(ReadText(place.Kept()), place.Old());
  }
  const std::string dir = MakeTempDir();
  EXPECT_THROW(TFileStream(dir, fmCreate), EStreamError);
  EXPECT_TRUE(DirectoryExists(dir));
}

// Once made, the stream writes in place: a full disk makes WriteBuffer raise, with the bytes before it
// in the file. The caller that keeps the old file whole writes a TMemoryStream and SaveToFile.
TEST(TFileStream, FullDiskRaisesWithTheBytesBeforeInTheFile) {
  const std::string name = MakeTempDir() + "/f.bin";
  WriteText(name, "old contents");
  const std::string data(5000, 'd');
  TMemoryStream memory;
  memory.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
  {
    // The limit plays the full disk: 4096 of the 5000 bytes fit. SaveToFile goes first, while the
    // old contents are still there to be kept; fmCreate then empties the file.
    TFileSizeLimit full(4096);
    EXPECT_THROW(memory.SaveToFile(name), EStreamError);
    EXPECT_EQ(ReadText(name), "old contents");
    TFileStream s(name, fmCreate);
    EXPECT_THROW(s.WriteBuffer(data.data(), static_cast<int32_t>(data.size())), EStreamError);
  }
  EXPECT_EQ(ReadText(name), data.substr(0, 4096));
}

}  // namespace
