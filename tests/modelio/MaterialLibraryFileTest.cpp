// The material library file (".MatLib"): what is counted is read in index order, damage and hostile
// files leave the caller's library as it was, every cut of a valid file fails or reads a whole first
// part of it, and bytes after it change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/FixtureRoot.h"
#include "common/TestEnv.h"
#include "modelio/MaterialLibraryFile.h"
#include "modelio/OpglModelLoad3DS.h"
#include "platform/SysUtils.h"
#include "scene/OpglMaterialDefine.h"

namespace {

// Starts from a preset so that each field not set here holds a real value. Name and red diffuse
// value are what set one record apart from another in these tests.
TGLMaterial Named(const std::string& aName, float aDiffuseRed) {
  TGLMaterial m = DefaultGLMaterials[0];
  m.mtName = aName;
  m.dR = aDiffuseRed;
  return m;
}

// Keeps the library's order, so comparing the result with a list checks the reading order as well
// as which records were read.
std::vector<std::string> Names(const TGLMaterials& aMaterials) {
  std::vector<std::string> names;
  for (const TGLMaterial& m : aMaterials) names.push_back(m.mtName.str());
  return names;
}

// Compares raw bytes, so a float differing in its last bit counts as a difference. The empty test
// comes first because data() of an empty vector may be null, which memcmp must not be given.
bool SameRecords(const TGLMaterials& a, const TGLMaterials& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(TGLMaterial)) == 0);
}

// Binary mode writes line ends and zero bytes unchanged. The temporary stream closes at the end of
// the statement, so the file is complete before a test reads it.
void WriteFile(const std::string& aFileName, const std::string& aText) {
  std::ofstream(aFileName, std::ios::binary | std::ios::trunc) << aText;
}

struct TLibraryFileCase {
  const char* Name;
  std::string Text;  // "%0" and "%1" stand for two valid records
  bool Result;
  std::vector<std::string> Names;  // the library afterwards (it starts as "Old")
};

class LibraryFileRead : public testing::TestWithParam<TLibraryFileCase> {};

TEST_P(LibraryFileRead, ReadsWhatIsCountedAndRefusesDamage) {
  std::string text = GetParam().Text;
  for (const auto& [mark, name] : {std::pair{"%0", "First"}, std::pair{"%1", "Second"}}) {
    const std::string record = MaterialToHexRecord(Named(name, 0.5f));
    // The search restarts at the front after each replacement, so it ends only because a record of
    // hex digits can't contain a mark.
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 2, record);
  }
  const std::string file = MakeTempDir("matlib") + "/case.MatLib";
  WriteFile(file, text);
  // One old entry tells the outcomes apart: a refused file leaves "Old", while a successful read
  // without merging replaces it, even with nothing when no record is found.
  TGLMaterials library = {Named("Old", 1)};
  EXPECT_EQ(ReadMaterialLibrary(file, library, false), GetParam().Result);
  EXPECT_EQ(Names(library), GetParam().Names);
}

// Rows with a true result and no names are files that read well but hold no counted record.
// Mat4294967296 is 2^32: wrapped to 32 bits it would become index 0, below the count of 2, and
// "Second" would wrongly appear. HugeCount has two records under a count of 2147483647, so the
// work must follow the keys present, not the count.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryFileRead,
    testing::Values(
        TLibraryFileCase{"Plain", "[TMaterialSetDlg]\nMaterialNum=2\nMat0=%0\nMat1=%1\n", true, {"First", "Second"}},
        TLibraryFileCase{
            "KeysOutOfOrder", "[TMaterialSetDlg]\nMaterialNum=2\nMat1=%1\nMat0=%0\n", true, {"First", "Second"}},
        TLibraryFileCase{
            "AbsentAndEmptySkipped", "[TMaterialSetDlg]\nMaterialNum=4\nMat0=\nMat2=%1\n", true, {"Second"}},
        TLibraryFileCase{"OnlyTheCountedOnes", "[TMaterialSetDlg]\nMaterialNum=1\nMat0=%0\nMat1=%1\n", true, {"First"}},
        TLibraryFileCase{"HugeCount",
                         "[TMaterialSetDlg]\nMaterialNum=2147483647\nMat0=%0\nMat2000000000=%1\n",
                         true,
                         {"First", "Second"}},
        TLibraryFileCase{"NoCount", "[TMaterialSetDlg]\nMat0=%0\n", true, {}},
        TLibraryFileCase{"NegativeCount", "[TMaterialSetDlg]\nMaterialNum=-1\nMat0=%0\n", true, {}},
        TLibraryFileCase{"LeadingZeroIsNoKey", "[TMaterialSetDlg]\nMaterialNum=2\nMat01=%1\n", true, {}},
        TLibraryFileCase{"KeyPastInt32IsNoKey", "[TMaterialSetDlg]\nMaterialNum=2\nMat4294967296=%1\n", true, {}},
        TLibraryFileCase{"KeyInAnyCase", "[tmaterialsetdlg]\nmaterialnum=1\nMAT0=%0\n", true, {"First"}},
        TLibraryFileCase{
            "FirstOfATwiceNamedKey", "[TMaterialSetDlg]\nMaterialNum=1\nMat0=%0\nMat0=%1\n", true, {"First"}},
        TLibraryFileCase{"OtherSectionIsNotRead", "[Other]\nMaterialNum=1\nMat0=%0\n", true, {}},
        TLibraryFileCase{"ShortRecord", "[TMaterialSetDlg]\nMaterialNum=2\nMat0=%0\nMat1=00FF\n", false, {"Old"}},
        TLibraryFileCase{"TextAfterARecord", "[TMaterialSetDlg]\nMaterialNum=1\nMat0=%0 and more\n", true, {"First"}},
        TLibraryFileCase{"EmptyFile", "", true, {}}),
    [](const testing::TestParamInfo<TLibraryFileCase>& aInfo) { return std::string(aInfo.param.Name); });

TEST(MaterialLibraryFile, DamagedOrMissingFileLeavesTheLibrary) {
  const std::string dir = MakeTempDir("matlib");
  std::string damaged = MaterialToHexRecord(Named("X", 0));
  // 'G' is no hex digit, and the record keeps its full length, so the refusal must come from the
  // digit check; the ShortRecord row covers length.
  damaged[100] = 'G';
  WriteFile(dir + "/bad.MatLib", "[TMaterialSetDlg]\nMaterialNum=1\nMat0=" + damaged + "\n");
  TGLMaterials library = {Named("Old", 1)};
  EXPECT_FALSE(ReadMaterialLibrary(dir + "/bad.MatLib", library, false));
  EXPECT_FALSE(ReadMaterialLibrary(dir + "/none.MatLib", library, false));
  // The same library goes through all three failures, this one with merging on, so the checks
  // below cover each of them.
  EXPECT_FALSE(ReadMaterialLibrary(dir, library, true)) << "a folder";
  ASSERT_EQ(library.size(), 1u);
  EXPECT_EQ(library[0].mtName.str(), "Old");
}

// The fixture is the preset library as the writer writes it: the fuzz target's seed.
TEST(MaterialLibraryFile, PresetsFixtureIsTheWritersText) {
  const TGLMaterials presets(DefaultGLMaterials, DefaultGLMaterials + DefaultGLMaterialCount);
  const std::string fixture = FixtureRoot() + "/matlib/presets.MatLib";
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(fixture, bytes));
  // The comparison is byte for byte: a change to the presets, the record layout or the writer's
  // format needs a new fixture.
  EXPECT_EQ(bytes, MaterialLibraryText(presets));
  TGLMaterials read = {Named("Old", 1)};
  ASSERT_TRUE(ReadMaterialLibrary(fixture, read, true));
  // Merging appends: "Old" stays at the front and the presets follow it, hence the one extra entry
  // and the comparison from begin() + 1.
  ASSERT_EQ(read.size(), presets.size() + 1);
  EXPECT_TRUE(SameRecords(TGLMaterials(read.begin() + 1, read.end()), presets));
}

// Every cut of a valid library: a record cut inside its digits refuses the file and leaves the
// library; any other cut reads the records wholly before it.
TEST(MaterialLibraryFile, EveryCutFailsOrReadsAWholeFirstPart) {
  const TGLMaterials library = {Named("A", 0.1f), Named("B", 0.2f)};
  const std::string text = MaterialLibraryText(library);
  // Where each record's digits start and end.
  std::vector<std::pair<size_t, size_t>> digits;
  for (size_t i = 0; i < library.size(); ++i) {
    // The 5 is the length of "Mat0=", so this holds only for one-digit indexes, that is up to ten
    // records.
    const size_t from = text.find("Mat" + std::to_string(i) + "=") + 5;
    // Each byte of a record is written as two hex digits.
    digits.emplace_back(from, from + 2 * sizeof(TGLMaterial));
  }
  const std::string file = MakeTempDir("matlib") + "/cut.MatLib";
  for (size_t cut = 0; cut < text.size(); ++cut) {
    SCOPED_TRACE(cut);
    WriteFile(file, text.substr(0, cut));
    size_t whole = 0;
    bool cutInRecord = false;
    for (const auto& [from, to] : digits) {
      if (cut >= to) ++whole;
      // Both ends are left out on purpose. A cut at from leaves "Mat0=" with an empty value, which
      // is skipped, and a cut at to keeps all digits. A cut at from + 2 leaves one valid byte, but
      // the record is short and the file is refused.
      cutInRecord = cutInRecord || (cut > from && cut < to);
    }
    TGLMaterials read = {Named("Old", 1)};
    const bool ok = ReadMaterialLibrary(file, read, false);
    if (cutInRecord) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(Names(read), std::vector<std::string>{"Old"});
    } else {
      EXPECT_TRUE(ok);
      // A successful read replaces "Old", so a cut before the end of the first record's digits
      // that is not inside them must give an empty library.
      EXPECT_TRUE(SameRecords(read, TGLMaterials(library.begin(), library.begin() + static_cast<long>(whole))));
    }
  }
}

// Bytes after a whole library: the records read are its own.
TEST(MaterialLibraryFile, TrailingBytesChangeNothing) {
  const TGLMaterials library = {Named("A", 0.1f), Named("B", 0.2f)};
  const std::string text = MaterialLibraryText(library);
  const std::string file = MakeTempDir("matlib") + "/tail.MatLib";
  // The tails that repeat Mat0, Mat1 or MaterialNum rely on the first of a twice named key being
  // the one that counts, so even their bad values refuse nothing. The explicit length of 9 keeps
  // the leading zero byte, which would otherwise end the string at once.
  for (const std::string& tail :
       {std::string("\0\xff\xfe junk", 9), std::string("[Other]\nMat0=00\n"), std::string("Mat0=0\nMat1=zz\n"),
        std::string("MaterialNum=9\n"), std::string(70000, 'x'), std::string("\r\r\n;\n=\n")}) {
    // Shortened so that the tail of 70000 characters doesn't flood a failure message.
    SCOPED_TRACE(tail.substr(0, 20));
    WriteFile(file, text + tail);
    TGLMaterials read;
    ASSERT_TRUE(ReadMaterialLibrary(file, read, false));
    EXPECT_TRUE(SameRecords(read, library));
  }
}

TEST(MaterialLibraryFile, KeyIndexTakesMatAndDecimalDigitsOnly) {
  // 2147483647 is the largest int32_t and is taken; one more is refused rather than wrapped.
  // Refusing leading zeros gives each index a single spelling, apart from letter case.
  const struct {
    const char* Key;
    bool Taken;
    int32_t Index;
  } kRows[] = {{"Mat0", true, 0},           {"mAT12", true, 12}, {"Mat2147483647", true, 2147483647},
               {"Mat2147483648", false, 0}, {"Mat00", false, 0}, {"Mat01", false, 0},
               {"Mat", false, 0},           {"Mat-1", false, 0}, {"Mat+1", false, 0},
               {"Mat1 ", false, 0},         {"Mats1", false, 0}, {"Mat99999999999", false, 0}};
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.Key);
    // No key can yield -7, since a sign is refused, so finding it afterwards shows that a refused
    // key left the output untouched.
    int32_t index = -7;
    EXPECT_EQ(MaterialLibraryKeyIndex(row.Key, index), row.Taken);
    EXPECT_EQ(index, row.Taken ? row.Index : -7);
  }
}

}  // namespace
