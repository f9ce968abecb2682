// The one rule of every save dialog: the typed name wins, and the chosen type only gives an extension the
// name lacks.
#include "app/SaveFileName.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/SysUtils.h"

namespace {

struct TTypedRow {
  const char* Name;
  const char* Typed;
  const char* Chosen;  // the chosen type's extension
  const char* Written;
};
void PrintTo(const TTypedRow& r, std::ostream* os) { *os << r.Name; }

class TypedSaveName : public testing::TestWithParam<TTypedRow> {};

// A program that writes ".3DS" and ".stl" files.
TEST_P(TypedSaveName, KeepsWhatWasTyped) {
  const auto writes = [](const std::string& aExt) { return SameText(aExt, ".3DS") || SameText(aExt, ".stl"); };
  EXPECT_EQ(TypedSaveFileName(GetParam().Typed, GetParam().Chosen, writes), GetParam().Written);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TypedSaveName,
    testing::Values(TTypedRow{"WrittenExtensionWinsOverTheType", "/t/big-saved.stl", ".3DS", "/t/big-saved.stl"},
                    TTypedRow{"WrittenExtensionKeepsItsCase", "/t/a.STL", ".3DS", "/t/a.STL"},
                    TTypedRow{"TypesOwnExtensionStays", "/t/a.3ds", ".3DS", "/t/a.3ds"},
                    TTypedRow{"NoExtensionGetsTheTypes", "/t/a", ".3DS", "/t/a.3DS"},
                    TTypedRow{"BareDotGetsTheTypes", "/t/a.", ".3DS", "/t/a.3DS"},
                    TTypedRow{"UnwrittenExtensionStaysInTheName", "/t/model.v2", ".3DS", "/t/model.v2.3DS"},
                    TTypedRow{"LongerExtensionIsNotCut", "/t/a.stlx", ".stl", "/t/a.stlx.stl"},
                    TTypedRow{"DotInTheFolderOnly", "/t/v1.2/relief", ".stl", "/t/v1.2/relief.stl"},
                    TTypedRow{"TwoWrittenExtensionsTheLastWins", "/t/a.3ds.stl", ".3DS", "/t/a.3ds.stl"}),
    [](const testing::TestParamInfo<TTypedRow>& i) { return std::string(i.param.Name); });

}  // namespace
