// The entry-point table from a made-up lookup: every member takes its own name's address, the extension
// name stands in for a missing core one, and a group check is false when any one of its entries is
// missing and only then. The split draw's group is what the split's sources call, read from them.
#include "scene/OpglEntryPoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/FixtureRoot.h"

namespace {

// Hands out a distinct address per name, except for the names it is told to lack.
struct TFakeLookup {
  std::set<std::string> Missing;
  bool ExtensionsOnly = false;
  std::map<std::string, char> Addresses;

  static void* Find(const char* aName, void* aData) {
    auto& self = *static_cast<TFakeLookup*>(aData);
    const std::string name = aName;
    if (self.Missing.count(name) != 0) return nullptr;
    const bool extension = name.ends_with("ARB") || name.ends_with("EXT");
    if (self.ExtensionsOnly && !extension) return nullptr;
    return &self.Addresses[name];
  }
  void* AddressOf(const char* aName) { return &Addresses[aName]; }
};

struct TEntry {
  const char* Member;
  const char* Name;
  const char* Extension;
  uint32_t Groups;
};

std::vector<TEntry> ListedEntries() {
  std::vector<TEntry> entries;
#define RV_TEST_ENTRY(type, member, name, extension, groups) entries.push_back({#member, name, extension, groups});
  RV_GL_ENTRY_POINTS(RV_TEST_ENTRY)
#undef RV_TEST_ENTRY
  return entries;
}

// The source tree's src/model, beside the fixtures.
std::filesystem::path ModelSources() { return std::filesystem::path(FixtureRoot()) / ".." / ".." / "src" / "model"; }

// The split draw's sources: every src/model/OpglModelSplit*.cpp.
std::vector<std::filesystem::path> SplitSources() {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(ModelSources())) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("OpglModelSplit") && e.path().extension() == ".cpp") files.push_back(e.path());
  }
  return files;
}

// aText with its comments blanked out; string and character literals kept whole.
std::string WithoutComments(const std::string& aText) {
  std::string out = aText;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '"' || out[i] == '\'') {
      const char quote = out[i];
      for (++i; i < out.size() && out[i] != quote; ++i)
        if (out[i] == '\\') ++i;
    } else if (out.compare(i, 2, "//") == 0) {
      for (; i < out.size() && out[i] != '\n'; ++i) out[i] = ' ';
    } else if (out.compare(i, 2, "/*") == 0) {
      const size_t end = std::min(out.find("*/", i + 2), out.size() - 2) + 2;
      for (; i < end; ++i)
        if (out[i] != '\n') out[i] = ' ';
      --i;
    }
  }
  return out;
}

// The members of the table that aSource calls, as p.Name( (p being GLEntryPoints()) or
// GLEntryPoints().Name(; comments left out.
std::set<std::string> CalledMembers(const std::string& aSource) {
  const std::string text = WithoutComments(aSource);
  std::set<std::string> members;
  for (const TEntry& e : ListedEntries()) members.insert(e.Member);
  const std::regex call(R"((?:\bp|\bGLEntryPoints\s*\(\s*\))\s*\.\s*([A-Za-z_]\w*)\s*\()");
  std::set<std::string> called;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
    if (members.count((*it)[1]) != 0) called.insert((*it)[1]);
  return called;
}

// What the split draw calls, over all its sources.
std::set<std::string> SplitDrawCalls() {
  std::set<std::string> called;
  for (const std::filesystem::path& file : SplitSources()) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    called.merge(CalledMembers(text.str()));
  }
  return called;
}

// What each group needs, written out here on its own so that an entry dropped from a group shows.
const std::set<std::string> kMultitexture = {"glActiveTexture", "glClientActiveTexture", "glMultiTexCoord2f",
                                             "glMultiTexCoord4fv"};
const std::set<std::string> kBuffers = {"glGenBuffers", "glDeleteBuffers", "glBindBuffer",
                                        "glBufferData", "glMapBuffer",     "glUnmapBuffer"};
const std::set<std::string> kFramebuffers = {
    "glGenFramebuffers",         "glDeleteFramebuffers",     "glBindFramebuffer",  "glFramebufferTexture2D",
    "glFramebufferRenderbuffer", "glCheckFramebufferStatus", "glGenRenderbuffers", "glDeleteRenderbuffers",
    "glBindRenderbuffer",        "glRenderbufferStorage"};

TEST(GLEntryPoints, EveryMemberHoldsItsOwnNamesAddress) {
  TFakeLookup lookup;
  const TGLEntryPoints table = LookUpGLEntryPoints(&TFakeLookup::Find, &lookup);
#define RV_TEST_ADDRESS(type, member, name, extension, groups) \
  EXPECT_EQ(reinterpret_cast<void*>(table.member), lookup.AddressOf(name)) << name;
  RV_GL_ENTRY_POINTS(RV_TEST_ADDRESS)
#undef RV_TEST_ADDRESS
  EXPECT_TRUE(table.HasMultitexture());
  EXPECT_TRUE(table.HasBuffers());
  EXPECT_TRUE(table.HasFramebuffers());
  EXPECT_TRUE(table.HasSplitDraw());
}

TEST(GLEntryPoints, ExtensionNameStandsInForTheCoreOne) {
  TFakeLookup lookup;
  lookup.ExtensionsOnly = true;
  const TGLEntryPoints table = LookUpGLEntryPoints(&TFakeLookup::Find, &lookup);
  EXPECT_EQ(reinterpret_cast<void*>(table.ActiveTexture), lookup.AddressOf("glActiveTextureARB"));
  EXPECT_EQ(reinterpret_cast<void*>(table.GenFramebuffers), lookup.AddressOf("glGenFramebuffersEXT"));
  EXPECT_EQ(table.CreateShader, nullptr);  // core only
  EXPECT_TRUE(table.HasMultitexture());
  EXPECT_TRUE(table.HasBuffers());
  EXPECT_TRUE(table.HasFramebuffers());
  EXPECT_FALSE(table.HasSplitDraw());
}

TEST(GLEntryPoints, GroupWithOneEntryMissingIsFalse) {
  const std::vector<TEntry> entries = ListedEntries();
  std::set<std::string> listed;
  for (const TEntry& e : entries) listed.insert(e.Name);
  for (const auto* group : {&kMultitexture, &kBuffers, &kFramebuffers})
    for (const std::string& name : *group) EXPECT_EQ(listed.count(name), 1u) << name << " is not in the list";

  const std::set<std::string> splitCalls = SplitDrawCalls();
  for (const TEntry& e : entries) {
    SCOPED_TRACE(e.Name);
    TFakeLookup lookup;
    lookup.Missing.insert(e.Name);
    if (e.Extension != nullptr) {
      // Found under its extension name it still counts.
      const TGLEntryPoints found = LookUpGLEntryPoints(&TFakeLookup::Find, &lookup);
      EXPECT_TRUE(found.HasSplitDraw());
      lookup.Missing.insert(e.Extension);
    }
    const TGLEntryPoints table = LookUpGLEntryPoints(&TFakeLookup::Find, &lookup);
    EXPECT_EQ(table.HasMultitexture(), kMultitexture.count(e.Name) == 0);
    EXPECT_EQ(table.HasBuffers(), kBuffers.count(e.Name) == 0);
    EXPECT_EQ(table.HasFramebuffers(), kFramebuffers.count(e.Name) == 0);
    EXPECT_EQ(table.HasSplitDraw(), splitCalls.count(e.Member) == 0);
  }
}

TEST(GLEntryPoints, CallsAreReadInEverySpelling) {
  EXPECT_EQ(CalledMembers("const TGLEntryPoints& p = GLEntryPoints();\n"
                          "p.BindBuffer(GL_ARRAY_BUFFER, 0);\n"
                          "GLEntryPoints().DeleteSync(fence);\n"
                          "GLEntryPoints ( ) . FenceSync (GL_SYNC_GPU_COMMANDS_COMPLETE, 0);\n"
                          "if (GLEntryPoints().HasSplitDraw()) {}\n"  // a group check, not an entry point
                          "// p.MapBuffer(GL_ARRAY_BUFFER, GL_READ_ONLY);\n"
                          "/* p.UnmapBuffer(GL_ARRAY_BUFFER); */\n"
                          "std::puts(\"// not a comment\"); p.GenFramebuffers(1, &f);\n"
                          "gp.GenBuffers(1, &name); p.Passes(); p.GenRenderbuffers;\n"),
            (std::set<std::string>{"BindBuffer", "DeleteSync", "FenceSync", "GenFramebuffers"}));
}

// egSplitDraw holds exactly the entry points the split's sources call: a tag too many makes a driver that
// lacks it lose the split for nothing, a missing one lets the split call a null entry.
TEST(GLEntryPoints, SplitDrawGroupIsWhatTheSplitCalls) {
  ASSERT_FALSE(SplitSources().empty()) << ModelSources() << " holds no OpglModelSplit*.cpp";
  const std::set<std::string> called = SplitDrawCalls();
  ASSERT_FALSE(called.empty()) << "no p.Name( or GLEntryPoints().Name( call read from the split's sources";
  for (const TEntry& e : ListedEntries()) {
    const bool tagged = (e.Groups & egSplitDraw) != 0;
    if (tagged && called.count(e.Member) == 0)
      ADD_FAILURE() << e.Member << " is tagged egSplitDraw but the split draw does not call it";
    if (!tagged && called.count(e.Member) != 0)
      ADD_FAILURE() << e.Member << " is called by the split draw but not tagged egSplitDraw";
  }
}

}  // namespace
