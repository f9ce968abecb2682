// The split draw's budget: how many helpers fit what the process may use, from the numbers and from
// the files of /proc and the control groups.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/SystemTree.h"
#include "model/OpglModelSplitBudget.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr int64_t kViewPixels = 1024 * 768;

struct TBudgetCase {
  const char* Name;
  std::function<TSplitBudget()> Make;
  int32_t Helpers;
};

TSplitBudget Machine(uint32_t aProcessors) {
  TSplitBudget b;
  b.Processors = aProcessors;
  b.Pixels = kViewPixels;
  return b;
}

void PrintTo(const TBudgetCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class SplitBudget : public testing::TestWithParam<TBudgetCase> {};

TEST_P(SplitBudget, HelpersFitWhatTheProcessMayUse) {
  EXPECT_EQ(SplitHelperCount(GetParam().Make()), GetParam().Helpers);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitBudget,
    testing::Values(TBudgetCase{"EightProcessors", [] { return Machine(8); }, 3},
                    TBudgetCase{"SevenProcessors", [] { return Machine(7); }, 2},
                    TBudgetCase{"SixProcessors", [] { return Machine(6); }, 2},
                    TBudgetCase{"FiveProcessors", [] { return Machine(5); }, 1},
                    TBudgetCase{"FourProcessors", [] { return Machine(4); }, 1},
                    TBudgetCase{"ThreeProcessors", [] { return Machine(3); }, 1},
                    TBudgetCase{"TwoProcessors", [] { return Machine(2); }, 1},
                    TBudgetCase{"OneProcessor", [] { return Machine(1); }, 0},
                    TBudgetCase{"ManyProcessorsStillFew", [] { return Machine(64); }, 3},
                    TBudgetCase{"AskedForIsCapped",
                                [] {
                                  TSplitBudget b = Machine(64);
                                  b.Asked = 40;
                                  return b;
                                },
                                kSplitMostAsked},
                    // Helpers never outnumber the processors, whatever is asked.
                    TBudgetCase{"AskedForIsCappedByProcessors",
                                [] {
                                  TSplitBudget b = Machine(6);
                                  b.Asked = 64;
                                  return b;
                                },
                                6},
                    TBudgetCase{"AskedOnOneProcessor",
                                [] {
                                  TSplitBudget b = Machine(1);
                                  b.Asked = 8;
                                  return b;
                                },
                                1},
                    // Memory for two helpers past the room kept for the rest of the program.
                    TBudgetCase{"MemoryForTwo",
                                [] {
                                  TSplitBudget b = Machine(8);
                                  b.MemoryRoom = kSplitMemoryReserve + 2 * SplitHelperMemory(kViewPixels) + 1;
                                  return b;
                                },
                                2},
                    TBudgetCase{"MemoryForNone",
                                [] {
                                  TSplitBudget b = Machine(8);
                                  b.Asked = 16;
                                  b.MemoryRoom = kSplitMemoryReserve;
                                  return b;
                                },
                                0},
                    // Running helpers hold their memory already: it is not asked for again.
                    TBudgetCase{"RunningHelpersKeepTheirPlace",
                                [] {
                                  TSplitBudget b = Machine(8);
                                  b.MemoryRoom = kSplitMemoryReserve;
                                  b.Running = 3;
                                  return b;
                                },
                                3},
                    TBudgetCase{"AddressSpaceForOne",
                                [] {
                                  TSplitBudget b = Machine(8);
                                  b.Asked = 16;
                                  b.AddressRoom = kSplitAddressReserve + SplitHelperAddressSpace(kViewPixels) + 1;
                                  return b;
                                },
                                1},
                    // A helper's targets take 20 bytes a pixel: 78 MiB at 2560 x 1600.
                    TBudgetCase{"BigTargetMemoryForTwo",
                                [] {
                                  TSplitBudget b = Machine(8);
                                  b.Pixels = 2560 * 1600;
                                  b.MemoryRoom =
                                      kSplitMemoryReserve + 2 * (kSplitHelperFixedMemory + 20 * 2560 * 1600) + kMiB;
                                  return b;
                                },
                                2},
                    // On 2M faces a helper's fenced batches are full: 33 MiB each, where three of the
                    // 28 MiB that targets and context alone would take fit.
                    TBudgetCase{"BigModelMemoryForTwo",
                                [] {
                                  TSplitBudget b = Machine(8);
                                  b.Faces = 2000000;
                                  b.MemoryRoom = kSplitMemoryReserve + 3 * 28 * kMiB;
                                  return b;
                                },
                                2},
                    // 120,000 faces over 8 helpers leave each 13,333 in hand (24.2 MiB): all 8 fit,
                    // where at one helper's share (60,000: 32 MiB) only 6 would.
                    TBudgetCase{"SmallSharesHoldMoreHelpers",
                                [] {
                                  TSplitBudget b = Machine(8);
                                  b.Asked = 8;
                                  b.Faces = 120000;
                                  b.MemoryRoom = kSplitMemoryReserve + 196 * kMiB;
                                  return b;
                                },
                                8},
                    // Past the first reading the count stands while a helper's cost is
                    // free, and rises only with one helper's cost to spare.
                    TBudgetCase{"HoldsWithoutAHelperToSpare",
                                [] {
                                  TSplitBudget b = Machine(8);
                                  b.MemoryRoom = kSplitMemoryReserve + SplitHelperMemory(kViewPixels) + 1;
                                  b.Running = 1;
                                  b.Last = 1;
                                  return b;
                                },
                                1},
                    TBudgetCase{"RisesWithAHelperToSpare",
                                [] {
                                  TSplitBudget b = Machine(8);
                                  b.MemoryRoom = kSplitMemoryReserve + 2 * SplitHelperMemory(kViewPixels) + 1;
                                  b.Running = 1;
                                  b.Last = 1;
                                  return b;
                                },
                                2},
                    TBudgetCase{"HoldsOnceTheReserveIsTaken",
                                [] {
                                  TSplitBudget b = Machine(8);
                                  b.MemoryRoom = SplitHelperMemory(kViewPixels) + 1;
                                  b.Running = 3;
                                  b.Last = 3;
                                  return b;
                                },
                                3},
                    // With less than one helper's cost free the count falls at once to what a first
                    // reading gives, the running helpers' memory counted as room and the reserve kept:
                    // of three helpers at 1024 x 768, none.
                    TBudgetCase{"FallsAtOnceWithLessThanAHelperFree",
                                [] {
                                  TSplitBudget b = Machine(8);
                                  b.MemoryRoom = SplitHelperMemory(kViewPixels) / 2;
                                  b.Running = 3;
                                  b.Last = 3;
                                  return b;
                                },
                                0},
                    // Eight helpers of 22 MiB and 11 free: 187 MiB, of which two fit past the 128 MiB
                    // reserve; six end in one reading.
                    TBudgetCase{"FallsToWhatTheRoomHoldsInOneReading",
                                [] {
                                  TSplitBudget b = Machine(8);
                                  b.Asked = 8;
                                  b.MemoryRoom = SplitHelperMemory(kViewPixels) / 2;
                                  b.Running = 8;
                                  b.Last = 8;
                                  return b;
                                },
                                2},
                    // Each of 3 helpers on 120,000 faces holds 30,000 in hand (27 MiB): with 30 MiB free
                    // the count stands, reckoned at what each holds, not at one helper's larger share.
                    TBudgetCase{"StandsReckonedAtTheShareHeld",
                                [] {
                                  TSplitBudget b = Machine(8);
                                  b.Faces = 120000;
                                  b.MemoryRoom = 30 * kMiB;
                                  b.Running = 3;
                                  b.Last = 3;
                                  return b;
                                },
                                3},
                    TBudgetCase{"AfterNoneNeedsAHelperToSpare",
                                [] {
                                  TSplitBudget b = Machine(8);
                                  b.AddressRoom = kSplitAddressReserve + SplitHelperAddressSpace(kViewPixels) + 1;
                                  b.Last = 0;
                                  return b;
                                },
                                0},
                    TBudgetCase{"FirstReadingTakesWhatFits",
                                [] {
                                  TSplitBudget b = Machine(8);
                                  b.AddressRoom = kSplitAddressReserve + SplitHelperAddressSpace(kViewPixels) + 1;
                                  return b;
                                },
                                1}),
    [](const testing::TestParamInfo<TBudgetCase>& i) { return std::string(i.param.Name); });

std::string Bytes(uint64_t aBytes) { return std::to_string(aBytes); }

// The room a view's helpers fit in, whole, past the reserve: n helpers and half of one more.
uint64_t RoomFor(int aHelpers) {
  return kSplitMemoryReserve + aHelpers * SplitHelperMemory(kViewPixels) + SplitHelperMemory(kViewPixels) / 2;
}

struct TRootsCase {
  const char* Name;
  uint32_t Affinity;
  std::vector<std::pair<std::string, std::string>> Files;  // under proc/ and cgroup/
  int32_t Helpers;
};

void PrintTo(const TRootsCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class SplitBudgetRoots : public testing::TestWithParam<TRootsCase> {};

// From the files of /proc and the control groups through to the count, for a 1024 x 768 view. Address
// space is left out: its limit is the process's own.
TEST_P(SplitBudgetRoots, CountFollowsTheSystemFiles) {
  const TRootsCase& c = GetParam();
  std::vector<std::pair<std::string, std::string>> files = {{"proc/meminfo", "MemAvailable:   16000000 kB"}};
  files.insert(files.end(), c.Files.begin(), c.Files.end());
  TSplitBudget b = ReadSplitBudget(RootsOf(MakeTree(files)), c.Affinity, kViewPixels);
  b.AddressRoom = UINT64_MAX;
  EXPECT_EQ(SplitHelperCount(b), c.Helpers);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitBudgetRoots,
    testing::Values(
        TRootsCase{"NoCgroup", 8, {}, 3}, TRootsCase{"NoCgroupFiveProcessors", 5, {}, 1},
        TRootsCase{"MemAvailableForOne", 8, {{"proc/meminfo", "MemAvailable: " + Bytes(RoomFor(1) / 1024) + " kB"}}, 1},
        // 1.5 processors of quota keep two busy: one helper.
        TRootsCase{"UnifiedQuotaOneAndAHalf",
                   8,
                   {{"proc/self/cgroup", "0::/app"}, {"cgroup/app/cpu.max", "150000 100000"}},
                   1},
        TRootsCase{"SeparateMemoryForTwo",
                   8,
                   {{"proc/self/cgroup", "4:memory:/job\n2:cpu,cpuacct:/job"},
                    {"cgroup/memory/job/memory.limit_in_bytes", Bytes(RoomFor(2) + 100 * kMiB)},
                    {"cgroup/memory/job/memory.usage_in_bytes", Bytes(100 * kMiB)}},
                   2},
        TRootsCase{"UnifiedParentTighter",
                   8,
                   {{"proc/self/cgroup", "0::/a/b"},
                    {"cgroup/a/memory.max", Bytes(RoomFor(1) + 50 * kMiB)},
                    {"cgroup/a/memory.current", Bytes(50 * kMiB)},
                    {"cgroup/a/b/memory.max", "max"},
                    {"cgroup/a/b/memory.current", Bytes(50 * kMiB)}},
                   1},
        // Both levels limited: the tighter room counts, whether it is the group's own or its parent's
        // (page cache not in active use counted as room on each).
        TRootsCase{"UnifiedChildTighter",
                   8,
                   {{"proc/self/cgroup", "0::/a/b"},
                    {"cgroup/a/memory.max", Bytes(RoomFor(3) + 500 * kMiB)},
                    {"cgroup/a/memory.current", Bytes(600 * kMiB)},
                    {"cgroup/a/memory.stat", "inactive_file " + Bytes(100 * kMiB)},
                    {"cgroup/a/b/memory.max", Bytes(RoomFor(1) + 400 * kMiB)},
                    {"cgroup/a/b/memory.current", Bytes(450 * kMiB)},
                    {"cgroup/a/b/memory.stat", "inactive_file " + Bytes(50 * kMiB)}},
                   1},
        TRootsCase{"UnifiedParentTighterBothLimited",
                   8,
                   {{"proc/self/cgroup", "0::/a/b"},
                    {"cgroup/a/memory.max", Bytes(RoomFor(1) + 500 * kMiB)},
                    {"cgroup/a/memory.current", Bytes(600 * kMiB)},
                    {"cgroup/a/memory.stat", "inactive_file " + Bytes(100 * kMiB)},
                    {"cgroup/a/b/memory.max", Bytes(RoomFor(3) + 400 * kMiB)},
                    {"cgroup/a/b/memory.current", Bytes(450 * kMiB)},
                    {"cgroup/a/b/memory.stat", "inactive_file " + Bytes(50 * kMiB)}},
                   1},
        TRootsCase{"SeparateChildTighter",
                   8,
                   {{"proc/self/cgroup", "4:memory:/a/b"},
                    {"cgroup/memory/memory.limit_in_bytes", "9223372036854771712"},
                    {"cgroup/memory/a/memory.limit_in_bytes", Bytes(RoomFor(2) + 500 * kMiB)},
                    {"cgroup/memory/a/memory.usage_in_bytes", Bytes(600 * kMiB)},
                    {"cgroup/memory/a/memory.stat", "total_inactive_file " + Bytes(100 * kMiB)},
                    {"cgroup/memory/a/b/memory.limit_in_bytes", Bytes(RoomFor(1) + 400 * kMiB)},
                    {"cgroup/memory/a/b/memory.usage_in_bytes", Bytes(450 * kMiB)},
                    {"cgroup/memory/a/b/memory.stat", "total_inactive_file " + Bytes(50 * kMiB)}},
                   1},
        TRootsCase{"SeparateParentTighter",
                   8,
                   {{"proc/self/cgroup", "4:memory:/a/b"},
                    {"cgroup/memory/memory.limit_in_bytes", "9223372036854771712"},
                    {"cgroup/memory/a/memory.limit_in_bytes", Bytes(RoomFor(1) + 500 * kMiB)},
                    {"cgroup/memory/a/memory.usage_in_bytes", Bytes(600 * kMiB)},
                    {"cgroup/memory/a/memory.stat", "total_inactive_file " + Bytes(100 * kMiB)},
                    {"cgroup/memory/a/b/memory.limit_in_bytes", Bytes(RoomFor(2) + 400 * kMiB)},
                    {"cgroup/memory/a/b/memory.usage_in_bytes", Bytes(450 * kMiB)},
                    {"cgroup/memory/a/b/memory.stat", "total_inactive_file " + Bytes(50 * kMiB)}},
                   1},
        // In a cgroup namespace the group's path is not under the mount: the mount's own limit holds.
        TRootsCase{"NamespacedPathMissing",
                   8,
                   {{"proc/self/cgroup", "4:memory:/outside/job"},
                    {"cgroup/memory/memory.limit_in_bytes", Bytes(RoomFor(1))},
                    {"cgroup/memory/memory.usage_in_bytes", "0"}},
                   1},
        // Page cache not in active use is room: a group full of it still holds three helpers.
        TRootsCase{"SeparatePageCache",
                   8,
                   {{"proc/self/cgroup", "4:memory:/job"},
                    {"cgroup/memory/job/memory.limit_in_bytes", Bytes(RoomFor(3) + 600 * kMiB)},
                    {"cgroup/memory/job/memory.usage_in_bytes", Bytes(RoomFor(3) + 500 * kMiB)},
                    {"cgroup/memory/job/memory.stat", "total_inactive_file " + Bytes(RoomFor(3) + 100 * kMiB)}},
                   3},
        TRootsCase{"UnifiedPageCache",
                   8,
                   {{"proc/self/cgroup", "0::/app"},
                    {"cgroup/app/memory.max", Bytes(RoomFor(3) + 600 * kMiB)},
                    {"cgroup/app/memory.current", Bytes(RoomFor(3) + 500 * kMiB)},
                    {"cgroup/app/memory.stat", "active_file 1000\ninactive_file " + Bytes(RoomFor(3) + 100 * kMiB)}},
                   3}),
    [](const testing::TestParamInfo<TRootsCase>& i) { return std::string(i.param.Name); });

struct TFitsCase {
  const char* Name;
  uint64_t MemoryRoom;
  uint64_t AddressRoom;
  bool Fits;
};

// Rooms exactly at one helper's cost and the reserve, or a byte short, for a 1024 x 768 view.
const uint64_t kMemoryEdge = SplitHelperMemory(kViewPixels) + kSplitMemoryReserve;
const uint64_t kAddressEdge = SplitHelperAddressSpace(kViewPixels) + kSplitAddressReserve;

void PrintTo(const TFitsCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class SplitHelperFitsRoom : public testing::TestWithParam<TFitsCase> {};

TEST_P(SplitHelperFitsRoom, OneMoreHelperFitsWithTheReserveLeft) {
  EXPECT_EQ(SplitHelperFits(GetParam().MemoryRoom, GetParam().AddressRoom, kViewPixels), GetParam().Fits);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitHelperFitsRoom,
    testing::Values(TFitsCase{"NoLimits", UINT64_MAX, UINT64_MAX, true},
                    TFitsCase{"BothAtTheEdge", kMemoryEdge, kAddressEdge, true},
                    TFitsCase{"MemoryAtTheEdge", kMemoryEdge, UINT64_MAX, true},
                    TFitsCase{"AddressAtTheEdge", UINT64_MAX, kAddressEdge, true},
                    TFitsCase{"MemoryAByteShort", kMemoryEdge - 1, UINT64_MAX, false},
                    TFitsCase{"AddressAByteShort", UINT64_MAX, kAddressEdge - 1, false},
                    TFitsCase{"MemoryShortAddressPlenty", kMemoryEdge - 1, kAddressEdge * 4, false},
                    TFitsCase{"AddressShortMemoryPlenty", kMemoryEdge * 4, kAddressEdge - 1, false},
                    // Less than the reserve alone: no wrap round to a big room.
                    TFitsCase{"MemoryUnderTheReserve", kSplitMemoryReserve - 1, UINT64_MAX, false},
                    TFitsCase{"AddressUnderTheReserve", UINT64_MAX, kSplitAddressReserve - 1, false},
                    TFitsCase{"NoRoom", 0, 0, false}),
    [](const testing::TestParamInfo<TFitsCase>& i) { return std::string(i.param.Name); });

// A helper fits a first reading's rooms exactly when the count would give at least one.
TEST(SplitHelperFitsCount, AgreesWithTheFirstCount) {
  for (const uint64_t memory : {kMemoryEdge - 1, kMemoryEdge, kMemoryEdge + 1, UINT64_MAX})
    for (const uint64_t address : {kAddressEdge - 1, kAddressEdge, UINT64_MAX}) {
      TSplitBudget b = Machine(8);
      b.MemoryRoom = memory;
      b.AddressRoom = address;
      EXPECT_EQ(SplitHelperFits(memory, address, kViewPixels), SplitHelperCount(b) >= 1)
          << "memory " << memory << ", address " << address;
    }
}

struct TCostCase {
  const char* Name;
  int64_t Faces;
  int32_t Helpers;
  // What each of that many helpers added to the bench's peak, in MiB, from one helper on (as
  // `CASES=cost bench/split-fit.sh` measured it: peaks of 589 MB at one helper on 2M faces, 656 at 3 and
  // 821 at 8; 246, 309 and 420 on 401k), and how far above it the budget's figure may lie.
  double Measured;
  double Above;
};

void PrintTo(const TCostCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class SplitHelperCost : public testing::TestWithParam<TCostCase> {};

// A helper's figure at the bench's 1024 x 768 follows the model's size as measured: within 1.5 MiB of
// it, and never less where the process grew less than a helper holds (its share below its fenced
// batches, the window's context holding fewer faces).
TEST_P(SplitHelperCost, FigureIsTheMeasuredCost) {
  const TCostCase& c = GetParam();
  const double figure =
      static_cast<double>(SplitHelperMemory(kViewPixels, SplitHelperFacesInHand(c.Faces, c.Helpers))) / kMiB;
  EXPECT_GE(figure, c.Measured - 1.5);
  EXPECT_LE(figure, c.Measured + c.Above);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitHelperCost,
                         testing::Values(TCostCase{"TwoMillionFacesThreeHelpers", 2000000, 3, (656 - 589) / 2.0, 1.5},
                                         TCostCase{"TwoMillionFacesEightHelpers", 2000000, 8, (821 - 589) / 7.0, 1.5},
                                         TCostCase{"FourHundredKFacesThreeHelpers", 401408, 3, (309 - 246) / 2.0, 1.5},
                                         TCostCase{"FourHundredKFacesEightHelpers", 401408, 8, (420 - 246) / 7.0, 5}),
                         [](const testing::TestParamInfo<TCostCase>& i) { return std::string(i.param.Name); });

}  // namespace

struct TAtOnceCase {
  const char* Name;
  uint64_t Memory, Address;  // room read
  int32_t Running, Count;
  int32_t AtOnce;
};

class SplitHelpersAtOnce : public testing::TestWithParam<TAtOnceCase> {};

// Helpers start together only where the room holds them twice over besides what is kept; else one a
// reading, so that each reading sees the one before.
TEST_P(SplitHelpersAtOnce, StartTogetherOnlyWithRoomTwiceOver) {
  const TAtOnceCase& c = GetParam();
  TSplitBudget b = Machine(8);
  b.MemoryRoom = c.Memory;
  b.AddressRoom = c.Address;
  b.Running = c.Running;
  EXPECT_EQ(SplitHelpersToStartAtOnce(b, c.Count), c.AtOnce);
}

const uint64_t kEach = SplitHelperMemory(kViewPixels), kEachAddress = SplitHelperAddressSpace(kViewPixels);

INSTANTIATE_TEST_SUITE_P(
    Table, SplitHelpersAtOnce,
    testing::Values(TAtOnceCase{"NoLimits", UINT64_MAX, UINT64_MAX, 0, 3, 3},
                    TAtOnceCase{"TwiceOver", kSplitMemoryReserve + 6 * kEach, UINT64_MAX, 0, 3, 3},
                    TAtOnceCase{"AByteShortOfTwiceOver", kSplitMemoryReserve + 6 * kEach - 2, UINT64_MAX, 0, 3, 1},
                    TAtOnceCase{"AddressShortOfTwiceOver", UINT64_MAX, kSplitAddressReserve + 5 * kEachAddress, 0, 3,
                                1},
                    TAtOnceCase{"TheRestOfARunningCount", kSplitMemoryReserve + 2 * kEach, UINT64_MAX, 2, 3, 1},
                    TAtOnceCase{"TwoMoreWithRoom", kSplitMemoryReserve + 4 * kEach, UINT64_MAX, 1, 3, 2},
                    TAtOnceCase{"NoneMore", 0, 0, 3, 3, 0}, TAtOnceCase{"Fewer", 0, 0, 3, 1, 0}),
    [](const testing::TestParamInfo<TAtOnceCase>& i) { return std::string(i.param.Name); });
