#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "common/SystemTree.h"
#include "platform/SystemQueries.h"

namespace {

constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();

// What the process maps, read here rather than through the code under test.
uint64_t MappedBytes() {
  std::ifstream in("/proc/self/status");
  std::string key;
  uint64_t kib = 0;
  while (in >> key)
    if (key == "VmSize:" && in >> kib) return kib * 1024;
  return 0;
}

struct QuotaCase {
  const char* Name;
  std::vector<std::pair<std::string, std::string>> Files;
  const char* SelfCgroup;
  double Processors;  // 0: no quota
  uint64_t Room;      // kNone: no limit
};

class CgroupLimits : public testing::TestWithParam<QuotaCase> {};

TEST_P(CgroupLimits, ReadsQuotaAndRoomOnEveryLevel) {
  const QuotaCase& c = GetParam();
  const std::string root = MakeTree(c.Files, "cgroup");
  EXPECT_DOUBLE_EQ(CgroupProcessorQuota(root, c.SelfCgroup), c.Processors);
  EXPECT_EQ(CgroupMemoryRoom(root, c.SelfCgroup), c.Room);
}

const QuotaCase kQuotaCases[] = {
    {"UnifiedUnlimited", {{"app/cpu.max", "max 100000"}, {"app/memory.max", "max"}}, "0::/app\n", 0, kNone},
    {"UnifiedQuota",
     {{"app/cpu.max", "150000 100000"}, {"app/memory.max", "1000000"}, {"app/memory.current", "400000"}},
     "0::/app\n",
     1.5,
     600000},
    // A tighter parent holds whatever the group itself says.
    {"UnifiedParentTighter",
     {{"a/cpu.max", "50000 100000"},
      {"a/memory.max", "300000"},
      {"a/memory.current", "250000"},
      {"a/b/cpu.max", "400000 100000"},
      {"a/b/memory.max", "max"}},
     "0::/a/b\n",
     0.5,
     50000},
    // Both levels limited: the tighter room holds, the group's own or its parent's, each level's usage
    // less its page cache not in active use.
    {"UnifiedChildTighter",
     {{"a/memory.max", "100000"},
      {"a/memory.current", "30000"},
      {"a/memory.stat", "inactive_file 10000"},
      {"a/b/memory.max", "50000"},
      {"a/b/memory.current", "25000"},
      {"a/b/memory.stat", "inactive_file 5000"}},
     "0::/a/b\n",
     0,
     30000},
    {"UnifiedParentTighterBothLimited",
     {{"a/memory.max", "60000"},
      {"a/memory.current", "40000"},
      {"a/memory.stat", "inactive_file 5000"},
      {"a/b/memory.max", "90000"},
      {"a/b/memory.current", "30000"},
      {"a/b/memory.stat", "inactive_file 5000"}},
     "0::/a/b\n",
     0,
     25000},
    {"SeparateChildTighter",
     {{"memory/memory.limit_in_bytes", "9223372036854771712"},
      {"memory/a/memory.limit_in_bytes", "100000"},
      {"memory/a/memory.usage_in_bytes", "30000"},
      {"memory/a/memory.stat", "total_inactive_file 10000"},
      {"memory/a/b/memory.limit_in_bytes", "50000"},
      {"memory/a/b/memory.usage_in_bytes", "25000"},
      {"memory/a/b/memory.stat", "total_inactive_file 5000"}},
     "4:memory:/a/b\n",
     0,
     30000},
    {"SeparateParentTighter",
     {{"memory/memory.limit_in_bytes", "9223372036854771712"},
      {"memory/a/memory.limit_in_bytes", "60000"},
      {"memory/a/memory.usage_in_bytes", "40000"},
      {"memory/a/memory.stat", "total_inactive_file 5000"},
      {"memory/a/b/memory.limit_in_bytes", "90000"},
      {"memory/a/b/memory.usage_in_bytes", "30000"},
      {"memory/a/b/memory.stat", "total_inactive_file 5000"}},
     "4:memory:/a/b\n",
     0,
     25000},
    {"UnifiedOverLimitLeavesNoRoom", {{"app/memory.max", "1000"}, {"app/memory.current", "1200"}}, "0::/app\n", 0, 0},
    {"SeparateHierarchies",
     {{"cpu,cpuacct/job/cpu.cfs_quota_us", "200000"},
      {"cpu,cpuacct/job/cpu.cfs_period_us", "100000"},
      {"memory/job/memory.limit_in_bytes", "5000"},
      {"memory/job/memory.usage_in_bytes", "1000"}},
     "4:memory:/job\n2:cpu,cpuacct:/job\n1:name=systemd:/\n",
     2,
     4000},
    {"SeparateUnlimited",
     {{"cpu/cpu.cfs_quota_us", "-1"},
      {"cpu/cpu.cfs_period_us", "100000"},
      {"memory/memory.limit_in_bytes", "9223372036854771712"},
      {"memory/memory.usage_in_bytes", "123"}},
     "4:memory:/\n1:cpu:/\n",
     0,
     kNone},
    // Inside a cgroup namespace the named group is not under the mount: the mount's folder stands for it.
    {"NamespacedPathMissing",
     {{"memory/memory.limit_in_bytes", "8000"}, {"memory/memory.usage_in_bytes", "3000"}},
     "4:memory:/outside/job\n",
     0,
     5000},
    {"NothingReadable", {}, "garbage\n0:\n", 0, kNone},
    // Page cache not in active use is room: usage less the inactive file pages.
    {"SeparatePageCacheIsRoom",
     {{"memory/job/memory.limit_in_bytes", "10000"},
      {"memory/job/memory.usage_in_bytes", "9000"},
      {"memory/job/memory.stat", "cache 7000\ninactive_file 1000\ntotal_active_file 500\ntotal_inactive_file 6000"}},
     "4:memory:/job\n",
     0,
     7000},
    {"UnifiedPageCacheIsRoom",
     {{"app/memory.max", "10000"},
      {"app/memory.current", "12000"},
      {"app/memory.stat", "anon 3000\nfile 9000\nactive_file 500\ninactive_file 8500"}},
     "0::/app\n",
     0,
     6500},
    // A running program's mapped code and data, and pages still to be written, are not dropped at once:
    // only the rest of the inactive file pages is room.
    {"SeparateMappedAndDirtyCacheIsNoRoom",
     {{"memory/job/memory.limit_in_bytes", "10000"},
      {"memory/job/memory.usage_in_bytes", "9000"},
      {"memory/job/memory.stat",
       "mapped_file 9999\ntotal_inactive_file 6000\ntotal_mapped_file 3000\ntotal_dirty 1000\ntotal_writeback 500"}},
     "4:memory:/job\n",
     0,
     2500},
    {"UnifiedMappedCacheIsNoRoom",
     {{"app/memory.max", "10000"},
      {"app/memory.current", "9000"},
      {"app/memory.stat", "inactive_file 6000\nfile_mapped 4000\nfile_dirty 1500\nfile_writeback 500"}},
     "0::/app\n",
     0,
     1000},
    {"UnifiedCacheAllMapped",
     {{"app/memory.max", "10000"},
      {"app/memory.current", "9000"},
      {"app/memory.stat", "inactive_file 6000\nfile_mapped 8000"}},
     "0::/app\n",
     0,
     1000},
};

INSTANTIATE_TEST_SUITE_P(Table, CgroupLimits, testing::ValuesIn(kQuotaCases),
                         [](const testing::TestParamInfo<QuotaCase>& info) { return info.param.Name; });

// The readings under given roots: MemAvailable and the self cgroup come from the fake /proc.
TEST(ProcessLimits, RootsAreReadThroughTheGivenFolders) {
  const std::string root = MakeTree({{"proc/meminfo", "MemTotal: 9000 kB\nMemAvailable:     5000 kB"},
                                     {"proc/self/cgroup", "0::/app"},
                                     {"cgroup/app/cpu.max", "250000 100000"},
                                     {"cgroup/app/memory.max", "8192000"},
                                     {"cgroup/app/memory.current", "4096000"}});
  TSystemRoots roots;
  roots.Proc = root + "/proc";
  roots.Cgroup = root + "/cgroup";
  EXPECT_EQ(UsableProcessorCount(roots, 8), 3u);  // 2.5 processors of quota keep 3 busy
  EXPECT_EQ(UsableProcessorCount(roots, 2), 2u);
  EXPECT_EQ(UsableMemoryBytes(roots), 4096000u);  // the group's room, under MemAvailable's 5,120,000
  roots.Cgroup = root + "/none";
  EXPECT_EQ(UsableMemoryBytes(roots), 5000u * 1024);
  roots.Proc = root + "/none";
  EXPECT_EQ(UsableMemoryBytes(roots), kNone);
  EXPECT_EQ(UsableProcessorCount(roots, 0), 1u);
  // A figure too big to be bytes does not wrap round to a small room.
  const std::string huge = MakeTree({{"proc/meminfo", "MemAvailable: 999999999999999999999999 kB"}});
  roots.Proc = huge + "/proc";
  EXPECT_EQ(UsableMemoryBytes(roots), kNone);
}

TEST(ProcessLimits, ProcessorsFollowTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  const uint32_t before = UsableProcessorCount();
  EXPECT_GE(before, 1u);
  EXPECT_LE(before, static_cast<uint32_t>(CPU_COUNT(&all)));
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int i = 0; i < CPU_SETSIZE; ++i)
    if (CPU_ISSET(i, &all)) {
      CPU_SET(i, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const uint32_t pinned = UsableProcessorCount();
  sched_setaffinity(0, sizeof all, &all);
  EXPECT_EQ(pinned, 1u);
}

TEST(ProcessLimits, AddressSpaceLeftFollowsTheLimit) {
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  if (old.rlim_cur == RLIM_INFINITY) {
    EXPECT_EQ(AddressSpaceLeftBytes(), kNone);
  }
  // A limit some way above what the process maps now leaves about that margin. The limit is set from what is
  // mapped, since a sanitizer's shadow alone can map more than any fixed limit.
  const uint64_t mapped = MappedBytes();
  ASSERT_GT(mapped, 0u);
  constexpr uint64_t kMargin = uint64_t{1} << 32;
  if (old.rlim_max != RLIM_INFINITY && old.rlim_max < mapped + kMargin) GTEST_SKIP() << "hard limit too low";
  rlimit tight = old;
  tight.rlim_cur = mapped + kMargin;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  const uint64_t left = AddressSpaceLeftBytes();
  setrlimit(RLIMIT_AS, &old);
  EXPECT_LE(left, kMargin);
  EXPECT_GT(left, kMargin / 2);
  // Over the limit there is nothing left, not a wrapped count.
  tight.rlim_cur = mapped / 2;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  const uint64_t none = AddressSpaceLeftBytes();
  setrlimit(RLIMIT_AS, &old);
  EXPECT_EQ(none, 0u);
}

// Idle and iowait ticks of the listed processors, the total line and other lines left out.
TEST(ProcessLimits, IdleTicksOfTheListedProcessors) {
  const std::string stat =
      "cpu  900 0 900 9000 90 0 0 0 0 0\n"
      "cpu0 100 0 100 1000 10 0 0 0 0 0\n"
      "cpu1 100 0 100 2000 20 0 0 0 0 0\n"
      "cpu12 100 0 100 4000\n"
      "intr 5 6 7\n"
      "cpufreq 1 2 3 4 5\n";
  EXPECT_EQ(ProcStatIdleTicks(stat, {}), 1010u + 2020u + 4000u);
  EXPECT_EQ(ProcStatIdleTicks(stat, {1, 12}), 2020u + 4000u);
  EXPECT_EQ(ProcStatIdleTicks(stat, {2}), 0u);
  EXPECT_EQ(ProcStatIdleTicks("", {}), 0u);
  EXPECT_EQ(ProcStatIdleTicks("cpu3 1 2\n", {}), 0u);
}

// The live readings: the affinity mask's processors, an idle clock that never runs back, none without
// /proc/stat.
TEST(ProcessLimits, IdleProcessorTimeIsReadOnTheLiveSystem) {
  EXPECT_EQ(AffinityProcessors().size(), AffinityProcessorCount());
  const double first = IdleProcessorMs(), second = IdleProcessorMs();
  EXPECT_GE(first, 0);
  EXPECT_GE(second, first);
  TSystemRoots none;
  none.Proc = MakeTree({{"proc/meminfo", "MemAvailable: 5000 kB"}}) + "/proc";
  EXPECT_LT(IdleProcessorMs(none), 0);
}

// The live system: MemAvailable moves between two reads while other processes run, so the
// min rule is checked on the fixed tree above and here only that a real room is read.
TEST(ProcessLimits, UsableMemoryIsReadOnTheLiveSystem) {
  const uint64_t usable = UsableMemoryBytes();
  EXPECT_GT(usable, 0u);
  if (AvailableMemoryBytes() > 0) {
    EXPECT_NE(usable, kNone);
  }
}

}  // namespace
