// The entry-point table from a made-up lookup: every member takes its own name's address, the extension
// name stands in for a missing core one, and a group check is false when any one of its entries is
// missing and only then.
#include "scene/OpglEntryPoints.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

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
  const char* Name;
  const char* Extension;
};

std::vector<TEntry> ListedEntries() {
  std::vector<TEntry> entries;
#define RV_TEST_ENTRY(type, member, name, extension, groups) entries.push_back({name, extension});
  RV_GL_ENTRY_POINTS(RV_TEST_ENTRY)
#undef RV_TEST_ENTRY
  return entries;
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
    EXPECT_FALSE(table.HasSplitDraw()) << "the split draw calls every entry point";
  }
}

}  // namespace
