/*
 * Exercises TRegistry, a registry-like store whose keys and values live in an INI-style text file
 * below XDG_CONFIG_HOME. The KeyStoreTest fixture redirects that variable to a temporary folder,
 * so the fixture's tests start without a store file and can read or plant the file directly. A
 * typical test writes through one TRegistry and reads back through another, which proves that the
 * data went through the file and not through the object. The later tests cover the failure rules,
 * case-blind lookup, a damaged file and two processes writing at once.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/TestEnv.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/KeyStore.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace {

// Points the key store at a fresh, empty config folder for one test.
class KeyStoreTest : public testing::Test {
 protected:
  // The old value has to be saved before setenv replaces it. An unset variable is remembered as an
  // empty string and comes back as empty, which the XDG base directory rules treat like unset.
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    FOldConfig = old ? old : "";
    FConfig = MakeTempDir("keystore");
    setenv("XDG_CONFIG_HOME", FConfig.c_str(), 1);
  }
  void TearDown() override { setenv("XDG_CONFIG_HOME", FOldConfig.c_str(), 1); }

  std::string StoreFile() const { return FConfig + "/Skelvarin_Tech/registry/HKEY_CURRENT_USER.ini"; }
  std::string StoreText() const {
    std::string text;
    ReadWholeFile(StoreFile(), text);
    return text;
  }
  // The folder is made first because the temporary config folder starts empty. ASSERT_TRUE returns
  // only from this helper, so the calling test goes on after a failure here.
  void WriteStore(const std::string& aText) {
    ASSERT_TRUE(ForceDirectories(ExtractFileDir(StoreFile())));
    AtomicWriteFile(StoreFile(), aText.data(), aText.size());
  }

  std::string FOldConfig;
  std::string FConfig;
};

TEST_F(KeyStoreTest, LivesInTheMakersFolderOfTheConfigHome) {
  EXPECT_EQ(KeyStoreFileName(HKEY_CURRENT_USER), StoreFile());
  EXPECT_EQ(KeyStoreFileName(HKEY_LOCAL_MACHINE), FConfig + "/Skelvarin_Tech/registry/HKEY_LOCAL_MACHINE.ini");
  // A handle that is no predefined root gives an empty name here, while RootKeyName raises
  // ERangeError for the same handle.
  EXPECT_EQ(KeyStoreFileName(0x80000007u), "");

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Skelvarin_Tech\\Viewer", true));
  reg.WriteString("rVersion", "1.0.1.1");
  // The section name is the full path with a leading backslash, though OpenKey was given none. The
  // file is read while reg still has the key open, so WriteString must have put the value on disk
  // before returning.
  EXPECT_NE(StoreText().find("[\\Software\\Skelvarin_Tech\\Viewer]"), std::string::npos) << StoreText();
  EXPECT_NE(StoreText().find("rVersion=sz:\"1.0.1.1\""), std::string::npos) << StoreText();
}

TEST(KeyStoreRootTest, NamesThePredefinedRootsAndRejectsOthers) {
  EXPECT_EQ(RootKeyName(HKEY_CLASSES_ROOT), "HKEY_CLASSES_ROOT");
  EXPECT_EQ(RootKeyName(HKEY_CURRENT_USER), "HKEY_CURRENT_USER");
  EXPECT_EQ(RootKeyName(HKEY_DYN_DATA), "HKEY_DYN_DATA");
  EXPECT_THROW(RootKeyName(0x7FFFFFFFu), ERangeError);
  EXPECT_THROW(RootKeyName(0x80000007u), ERangeError);
  // An unknown root does not fail in the constructor. It shows only when OpenKey returns false,
  // even with creation allowed.
  TRegistry reg(0x80000007u);
  EXPECT_FALSE(reg.OpenKey("Software", true));
}

// Every value type survives a round trip through the file, read back by a fresh object.
TEST_F(KeyStoreTest, RoundTripsEveryValueType) {
  // The newline, quotes, tab, equals sign, backslash, semicolon, brackets and trailing blanks
  // could each break or shorten a plain INI line, so this text comes back intact only if it is
  // escaped on writing.
  const std::string text = "line one\nline \"two\"\t= \\ ; [x] \xC3\xA9  ";
  const uint8_t bytes[] = {0, 1, 0x7F, 0x80, 0xFF, '=', '"', '\n'};
  {
    // The inner block destroys the writer before the reader is made, so nothing can be answered
    // from the writer's memory.
    TRegistry reg;
    // Backslashes at both ends are ignored: this opens the same key that the reader below opens as
    // Software\Test.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Test\\", true));
    reg.WriteString("Text", text);
    reg.WriteString("Empty", "");
    reg.WriteInteger("Min", std::numeric_limits<int32_t>::min());
    reg.WriteInteger("Max", std::numeric_limits<int32_t>::max());
    reg.WriteBool("Yes", true);
    reg.WriteBool("No", false);
    reg.WriteFloat("Float", -0.1);
    // The smallest positive double becomes 0 if any precision is lost, so it checks that doubles
    // are kept bit for bit.
    reg.WriteFloat("Tiny", std::numeric_limits<double>::denorm_min());
    reg.WriteCurrency("Money", -1234.5678);
    reg.WriteDateTime("When", 45000.75);
    reg.WriteDate("Day", 45000.0);
    reg.WriteTime("Hour", 0.5);
    reg.WriteBinaryData("Bytes", bytes, sizeof(bytes));
    reg.WriteBinaryData("NoBytes", bytes, 0);
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Test", false));
  EXPECT_EQ(reg.ReadString("Text"), text);
  EXPECT_EQ(reg.ReadString("Empty"), "");
  EXPECT_TRUE(reg.ValueExists("Empty"));
  EXPECT_EQ(reg.ReadInteger("Min"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(reg.ReadInteger("Max"), std::numeric_limits<int32_t>::max());
  EXPECT_TRUE(reg.ReadBool("Yes"));
  EXPECT_FALSE(reg.ReadBool("No"));
  // A bool is stored as an integer, so true can also be read as 1.
  EXPECT_EQ(reg.ReadInteger("Yes"), 1);
  EXPECT_EQ(reg.ReadFloat("Float"), -0.1);
  EXPECT_EQ(reg.ReadFloat("Tiny"), std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(reg.ReadCurrency("Money"), -1234.5678);
  EXPECT_EQ(reg.ReadDateTime("When"), 45000.75);
  EXPECT_EQ(reg.ReadDate("Day"), 45000.0);
  EXPECT_EQ(reg.ReadTime("Hour"), 0.5);
  uint8_t back[16] = {};
  // The result is the number of bytes stored, 8 here, and not the 16 bytes of room offered.
  ASSERT_EQ(reg.ReadBinaryData("Bytes", back, sizeof(back)), static_cast<int32_t>(sizeof(bytes)));
  EXPECT_EQ(std::memcmp(back, bytes, sizeof(bytes)), 0);
  EXPECT_EQ(reg.ReadBinaryData("NoBytes", back, sizeof(back)), 0);
  EXPECT_EQ(reg.GetDataType("Text"), rdString);
  EXPECT_EQ(reg.GetDataType("Min"), rdInteger);
  EXPECT_EQ(reg.GetDataType("Float"), rdBinary);
  // The size of a string counts its terminating zero, so it is one more than text.size(). Dates
  // take 8 bytes like any double, and a missing value gives -1 instead of raising.
  EXPECT_EQ(reg.GetDataSize("Text"), static_cast<int32_t>(text.size() + 1));
  EXPECT_EQ(reg.GetDataSize("Min"), 4);
  EXPECT_EQ(reg.GetDataSize("When"), 8);
  EXPECT_EQ(reg.GetDataSize("Missing"), -1);
}

// Value and key names that the INI form cannot hold as they are.
class KeyStoreNameTest : public KeyStoreTest, public testing::WithParamInterface<const char*> {};

// The same awkward name serves as a key name, a value name and string data, because each of the
// three is written to a different place in the file.
TEST_P(KeyStoreNameTest, KeepsTheNameExactly) {
  const std::string name = GetParam();
  {
    TRegistry reg;
    // The empty name puts two backslashes in a row into this path, and the key must still open.
    ASSERT_TRUE(reg.OpenKey("Software\\" + name + "\\Sub", true));
    reg.WriteInteger(name, 42);
    reg.WriteString("other", name);
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\" + name + "\\Sub", false));
  EXPECT_EQ(reg.ReadInteger(name), 42);
  EXPECT_EQ(reg.ReadString("other"), name);
  TStringList values;
  reg.GetValueNames(values);
  ASSERT_EQ(values.Count(), 2);
  // Values are listed in the order they were written, not sorted: the name starting with "tab"
  // would sort after "other", yet it is expected at index 0.
  EXPECT_EQ(values[0], name);
  // An empty name cannot be a path part of its own, so the key listing is checked only for the
  // other names.
  if (!name.empty()) {
    ASSERT_TRUE(reg.OpenKey("\\Software", false));
    TStringList keys;
    reg.GetKeyNames(keys);
    ASSERT_EQ(keys.Count(), 1);
    EXPECT_EQ(keys[0], name);
  }
}

INSTANTIATE_TEST_SUITE_P(Names, KeyStoreNameTest,
                         testing::Values("", "@", "a=b", " padded ", "[section]", ";comment", "100%", "'quoted'",
                                         "\"dq\"", "tab\there", "\xE6\x97\xA5\xE6\x9C\xAC"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // index is used instead of the parameter text.
                           return "Name" + std::to_string(info.index);
                         });

TEST_F(KeyStoreTest, MissingAndMistypedValuesRaiseExceptStringsThatReadEmpty) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Test", true));
  reg.WriteString("Text", "abc");
  reg.WriteInteger("Number", 7);
  // Only a missing string reads as a default. A missing number has no value that could stand for
  // "not there", so it raises.
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryError);
  EXPECT_THROW(reg.ReadFloat("Missing"), ERegistryError);
  EXPECT_THROW(reg.ReadInteger("Text"), ERegistryError);
  EXPECT_THROW(reg.ReadBool("Text"), ERegistryError);
  // Values are not converted between types: the stored 7 does not read as "7".
  EXPECT_THROW(reg.ReadString("Number"), ERegistryError);
  EXPECT_THROW(reg.ReadDateTime("Number"), ERegistryError);
  reg.WriteBinaryData("Four", "abcd", 4);
  EXPECT_THROW(reg.ReadFloat("Four"), ERegistryError);  // not the 8 bytes of a double
  uint8_t buf[2] = {9, 9};
  // A buffer too small for the 4 stored bytes raises before anything is copied, so buf keeps its
  // 9s. A missing value is no error here and returns 0 bytes.
  EXPECT_THROW(reg.ReadBinaryData("Four", buf, 2), ERegistryError);
  EXPECT_EQ(buf[0], 9);
  EXPECT_EQ(reg.ReadBinaryData("Missing", buf, 2), 0);
  try {
    // The throw itself is already checked above, so this block only looks at the message, which
    // must name the value.
    reg.ReadInteger("Text");
  } catch (const ERegistryError& e) {
    EXPECT_STREQ(e.what(), "Invalid data type for 'Text'");
  }
}

TEST_F(KeyStoreTest, WritesNeedAnOpenWritableKey) {
  TRegistry reg;
  EXPECT_THROW(reg.WriteInteger("x", 1), ERegistryError);
  ASSERT_TRUE(reg.CreateKey("Software\\Test"));
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Test"));
  EXPECT_THROW(reg.WriteString("x", "y"), ERegistryError);
  // On a read-only key DeleteValue answers false, where the write above raises.
  EXPECT_FALSE(reg.DeleteValue("x"));
  reg.CloseKey();
  EXPECT_THROW(reg.ReadInteger("x"), ERegistryError);
  EXPECT_FALSE(reg.ValueExists("x"));
}

TEST_F(KeyStoreTest, KeysAreFoundWithoutRegardToCaseAndListedSorted) {
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey("Software\\Maker\\Prog", false));
  EXPECT_FALSE(FileExists(StoreFile()));  // looking creates nothing
  ASSERT_TRUE(reg.OpenKey("Software\\Maker\\Prog", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Maker\\Prog");
  // A leading backslash starts at the root. Without one the path would continue below the open
  // key, as "Child" does.
  ASSERT_TRUE(reg.CreateKey("\\Software\\Maker\\beta"));
  ASSERT_TRUE(reg.CreateKey("\\Software\\Maker\\Alpha\\Deep"));
  ASSERT_TRUE(reg.CreateKey("Child"));  // below the open key
  EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\maker\\prog\\child"));

  ASSERT_TRUE(reg.OpenKey("\\software\\MAKER", false));
  TStringList keys;
  reg.GetKeyNames(keys);
  // Only direct children are listed, so Deep is absent, and Alpha exists because creating
  // Alpha\Deep made it too. The order ignores case: by byte value "Prog" would come before "beta".
  ASSERT_EQ(keys.Count(), 3);
  EXPECT_EQ(keys[0], "Alpha");
  EXPECT_EQ(keys[1], "beta");
  EXPECT_EQ(keys[2], "Prog");
  EXPECT_TRUE(reg.HasSubKeys());
  ASSERT_TRUE(reg.OpenKey("Alpha\\Deep", false));                // relative to the open key
  EXPECT_EQ(reg.CurrentPath(), "software\\MAKER\\Alpha\\Deep");  // as given, like a handle's path
  EXPECT_FALSE(reg.HasSubKeys());
}

TEST_F(KeyStoreTest, DeletesKeysWithEverythingBelowAndSingleValues) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Maker\\Prog\\Deep", true));
  reg.WriteInteger("v", 1);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Maker\\Keep", true));
  reg.WriteInteger("a", 1);
  reg.WriteInteger("b", 2);
  // Value names ignore case as well: "A" removes "a", so the second attempt finds nothing and
  // returns false.
  EXPECT_TRUE(reg.DeleteValue("A"));
  EXPECT_FALSE(reg.DeleteValue("a"));
  EXPECT_FALSE(reg.ValueExists("a"));
  EXPECT_EQ(reg.ReadInteger("b"), 2);

  // With Keep still open, the path below would be taken relative to it. After CloseKey it starts
  // at the root.
  reg.CloseKey();
  EXPECT_TRUE(reg.DeleteKey("Software\\Maker\\PROG"));
  EXPECT_FALSE(reg.KeyExists("Software\\Maker\\Prog\\Deep"));
  EXPECT_FALSE(reg.KeyExists("Software\\Maker\\Prog"));
  EXPECT_TRUE(reg.KeyExists("Software\\Maker\\Keep"));
  EXPECT_FALSE(reg.DeleteKey("Software\\Maker\\Prog"));
  EXPECT_FALSE(reg.DeleteKey(""));  // the root stays
}

// A hand-edited or damaged file: readable values are kept, the rest is left out, nothing crashes.
TEST_F(KeyStoreTest, ReadsWhatItCanOfADamagedFile) {
  // The bad lines break one rule each: digits that are not hex, nine digits for a dword, half a
  // byte, a trailing comma, a missing closing quote, an unknown escape, a \x escape with one
  // digit, and an unknown type.
  WriteStore(
      "garbage before any section\n"
      "[\\Software\\X]\n"
      "good=dword:0000002a\n"
      "bad1=dword:zz\n"
      "bad2=dword:123456789\n"
      "bad3=hex:0\n"
      "bad4=hex:01,\n"
      "bad5=sz:\"unterminated\n"
      "bad6=sz:\"bad escape \\q\"\n"
      "bad7=sz:\"short \\x4\"\n"
      "bad8=unknown:1\n"
      "text=sz:\"fine\"\n"
      "[not a key path]\n"
      "ignored=dword:00000001\n"
      "[\\Software\\X]\n"
      "good=dword:00000001\n"
      "later=hex:ff\n"
      "[\\Software\\Y\n"
      "broken=sz:\"x\"\n");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\X", false));
  TStringList names;
  reg.GetValueNames(names);
  // The second [\Software\X] section is ignored as a whole: "later" is not listed, and "good"
  // stays 0x2a = 2 * 16 + 10 = 42 instead of becoming 1.
  EXPECT_EQ(names.CommaText(), "good,text");
  EXPECT_EQ(reg.ReadInteger("good"), 42);
  EXPECT_EQ(reg.ReadString("text"), "fine");
  EXPECT_THROW(reg.ReadInteger("bad1"), ERegistryError);
  reg.WriteInteger("new", 5);  // a write rewrites the file in the store's own form
  TRegistry again;
  ASSERT_TRUE(again.OpenKey("Software\\X", false));
  EXPECT_EQ(again.ReadInteger("good"), 42);
  EXPECT_EQ(again.ReadInteger("new"), 5);
}

// Two processes writing to one key at the same time keep every write of both.
TEST_F(KeyStoreTest, ConcurrentWritersLoseNothing) {
  constexpr int kWrites = 40;
  {
    TRegistry reg;
    // The key is made before the fork so that both processes can open it without creating it, and
    // the block closes this object so that neither inherits it.
    ASSERT_TRUE(reg.CreateKey("Software\\Shared"));
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // Different prefixes keep the names of the two processes apart, so a lost write shows up as a
  // missing name.
  const std::string prefix = child == 0 ? "child" : "parent";
  {
    TRegistry reg;
    // A plain if is used because a gtest failure in the child would be recorded only in the
    // child's copy of the test state. If the open fails, the count below comes out short.
    if (reg.OpenKey("Software\\Shared", false))
      for (int i = 0; i < kWrites; ++i) reg.WriteInteger(prefix + std::to_string(i), i);
  }
  // _exit ends the child at once, so it does not return into gtest and run the remaining tests a
  // second time.
  if (child == 0) _exit(0);
  int status = 0;
  // The child must have ended before the values are counted, or its last writes could still be on
  // the way.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Shared", false));
  TStringList names;
  reg.GetValueNames(names);
  EXPECT_EQ(names.Count(), 2 * kWrites);
  EXPECT_EQ(reg.ReadInteger("child39"), 39);
  EXPECT_EQ(reg.ReadInteger("parent39"), 39);
}

TEST_F(KeyStoreTest, RejectsCurrencyBeyondItsRange) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Test", true));
  // Currency is a 64-bit count of ten-thousandths, so it ends near 922337203685477.58. 1e16 lies
  // beyond that, and NaN has no place in the range at all.
  EXPECT_THROW(reg.WriteCurrency("c", 1e16), ERangeError);
  EXPECT_THROW(reg.WriteCurrency("c", std::nan("")), ERangeError);
  // The range is checked before storing, so a refused write leaves no value behind.
  EXPECT_FALSE(reg.ValueExists("c"));
  reg.WriteCurrency("c", 922337203685477.0);
  EXPECT_EQ(reg.ReadCurrency("c"), 922337203685477.0);
}

}  // namespace
