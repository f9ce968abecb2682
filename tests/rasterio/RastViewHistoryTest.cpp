// View lists and view-history files (".vhi"): the list rules, the file format, refused saves and
// hostile files.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <locale>
#include <memory>
#include <string>
#include <vector>

#include "common/RowText.h"
#include "common/SaveRefusals.h"
#include "common/TestEnv.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "raster/RastViewControl.h"
#include "raster/RastViewTestSupport.h"

namespace {

// 23 fields, each followed by a comma: twenty whole numbers, then the scale, ViewDegree and one
// more whole number. The line end is left out, since the tests add CR LF, LF or nothing.
const char* const kInitialLine =
    "0,0,800,600,0,0,800,600,801,601,400,300,0,0,800,600,801,601,400,300,1.00000,0.00000,0,";

// A view centred on (cx, cy) with the initial sizes.
TRastView At(int32_t cx, int32_t cy, float degree = 0) {
  TRastView v = Initial();
  Ctl().ViewAt(v, TPoint{cx, cy});
  v.ViewDegree = degree;
  return v;
}

// A list that releases its views.
struct TViewList {
  TList List;
  // The list holds bare pointers, so the views have to be released through the control; this runs
  // also when an ASSERT leaves a test early.
  ~TViewList() { Ctl().Clear_TRastViewList(&List); }
  int32_t Count() const { return List.Count(); }
  const TRastView& operator[](int32_t i) const { return *static_cast<const TRastView*>(List.Get(i)); }
};

std::string WriteFile(const std::string& aData, const std::string& aName = "v.vhi") {
  const std::string fn = MakeTempDir("vhi") + "/" + aName;
  AtomicWriteFile(fn, aData.data(), aData.size());
  return fn;
}

std::string ReadFile(const std::string& fn) {
  std::string s;
  EXPECT_TRUE(ReadWholeFile(fn, s)) << fn;
  return s;
}

class ViewHistory : public testing::Test {
 protected:
  // Swaps the scripted services in for the current ones and remembers the old, which TearDown must
  // put back: Ui dies with the fixture.
  void SetUp() override { FPrevious = SetUiServices(&Ui); }
  void TearDown() override {
    SetUiServices(FPrevious);
    // The handlers the tests install capture their local variables, and the control outlives them,
    // so both are removed after each test.
    Ctl().SetOnRunningProgress(nullptr);
    Ctl().SetOnOutputLogInfo(nullptr);
  }
  // Only ShowMessage counts here; the message of a refused save may come as ShowMessageCentred and
  // is collected separately in its own test.
  std::vector<std::string> Messages() const {
    std::vector<std::string> m;
    for (const TUiCall& c : Ui.Calls())
      if (c.Kind == TUiCallKind::ShowMessage) m.push_back(c.Texts.at(0));
    return m;
  }
  TScriptedUiServices Ui;
  TUiServices* FPrevious = nullptr;
};

// ---- Lists ----

struct TLimitCase {
  const char* Name;
  // False passes a null pointer as the limit, and Limit is then ignored.
  bool HasLimit;
  int32_t Limit;
  std::vector<int32_t> WantCentresX;  // of the views left, oldest first
};

void PrintTo(const TLimitCase& c, std::ostream* os) { *os << c.Name; }

class ViewListLimit : public testing::TestWithParam<TLimitCase> {};

TEST_P(ViewListLimit, CutsTheOldestEntries) {
  const TLimitCase& c = GetParam();
  TViewList l;
  // The views lie 1000 apart, far beyond the nearness limit, so none replaces another. They go in
  // without a limit, and the single call for x = 3000 does all the cutting.
  for (int32_t x : {0, 1000, 2000}) Ctl().Add_TRastView(&l.List, At(x, 0), true, nullptr);
  Ctl().Add_TRastView(&l.List, At(3000, 0), true, c.HasLimit ? &c.Limit : nullptr);
  std::vector<int32_t> got;
  for (int32_t i = 0; i < l.Count(); ++i) got.push_back(l[i].ZCX);
  EXPECT_EQ(got, c.WantCentresX);
}

// The cut takes the new view into account, so limit 3 drops only x = 0, and limits 0 and -1 leave
// nothing, not even the view just added.
INSTANTIATE_TEST_SUITE_P(Limits, ViewListLimit,
                         testing::Values(TLimitCase{"NoLimit", false, 0, {0, 1000, 2000, 3000}},
                                         TLimitCase{"LimitThree", true, 3, {1000, 2000, 3000}},
                                         TLimitCase{"LimitOne", true, 1, {3000}}, TLimitCase{"LimitZero", true, 0, {}},
                                         TLimitCase{"LimitMinusOneCountsAsZero", true, -1, {}},
                                         TLimitCase{"LimitAboveCount", true, 9, {0, 1000, 2000, 3000}}),
                         [](const testing::TestParamInfo<TLimitCase>& i) { return std::string(i.param.Name); });

TEST(ViewList, NearDuplicatesAreReplacedOrKept) {
  TViewList l;
  Ctl().Add_TRastView(&l.List, At(0, 0), true, nullptr);
  Ctl().Add_TRastView(&l.List, At(500, 0), true, nullptr);
  // (10, 10) is about 14 away from (0, 0) and 1.5 degrees off, within both limits. The old entry
  // goes and the new one stands at the end, so the view at 500 moves to index 0.
  Ctl().Add_TRastView(&l.List, At(10, 10, 1.5f), true, nullptr);  // near the first: replaces it
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l[0].ZCX, 500);
  EXPECT_EQ(l[1].ZCX, 10);
  // With false as the third argument nothing is replaced, though (12, 12) is less than 3 away from
  // (10, 10).
  Ctl().Add_TRastView(&l.List, At(12, 12), false, nullptr);  // kept next to the old one
  EXPECT_EQ(l.Count(), 3);
}

TEST(ViewList, NearnessLimitsAreStrict) {
  TViewList l;
  Ctl().Add_TRastView(&l.List, At(0, 0), true, nullptr);
  // A value that is neither a valid index here nor -1, to show that a failed search writes -1.
  int32_t id = 7;
  // The rounded distance must be below 50, not equal to it: 49 * 49 + 8 * 8 = 2465 lands on 50 and
  // fails, 49 * 49 + 7 * 7 = 2450 lands on 49 and passes.
  EXPECT_FALSE(Ctl().Exists_TRastView(&l.List, At(49, 8), id));  // 49.65 rounds to 50
  EXPECT_EQ(id, -1);
  EXPECT_TRUE(Ctl().Exists_TRastView(&l.List, At(49, 7), id));  // 49.50 rounds to 49
  EXPECT_EQ(id, 0);
  // Exactly 2 degrees is already too far, while 1.5 counts as near in the test above.
  EXPECT_FALSE(Ctl().Exists_TRastView(&l.List, At(0, 0, 2.0f), id));
  TRastView wide = At(0, 0);
  // Centre and angle are equal, so the added 50 alone must be enough to make the view count as
  // different.
  wide.ZW += 50;
  EXPECT_FALSE(Ctl().Exists_TRastView(&l.List, wide, id));
  // Centres at opposite ends of the plane do not overflow the distance.
  EXPECT_FALSE(Ctl().Exists_TRastView(&l.List, At(2147483000, -2147483000), id));
  EXPECT_FALSE(Ctl().Exists_TRastView(nullptr, At(0, 0), id));
}

TEST(ViewList, DeleteOutsideTheListDoesNothing) {
  TViewList l;
  Ctl().Add_TRastView(&l.List, At(0, 0), true, nullptr);
  // With one entry, index 1 is the first past the end; both it and -1 must leave the list alone.
  Ctl().Del_TRastView(&l.List, -1);
  Ctl().Del_TRastView(&l.List, 1);
  Ctl().Del_TRastView(nullptr, 0);
  Ctl().Add_TRastView(nullptr, At(0, 0), true, nullptr);
  EXPECT_EQ(l.Count(), 1);
  Ctl().Del_TRastView(&l.List, 0);
  EXPECT_EQ(l.Count(), 0);
}

// ---- Files ----

TEST_F(ViewHistory, InitialViewLineIsByteExact) {
  TViewList l;
  Ctl().Add_TRastView(&l.List, Initial(), true, nullptr);
  const std::string fn = MakeTempDir("vhi") + "/one.vhi";
  ASSERT_TRUE(Ctl().SaveViewHistry0(&l.List, fn));
  EXPECT_EQ(ReadFile(fn), std::string(kInitialLine) + "\r\n");
  EXPECT_EQ(Ui.Cursor(), crDefault);
}

// The saved file carries the name typed in the dialog: ".vhi" in any case stays, anything else gets it.
TEST_F(ViewHistory, SaveDialogKeepsTheTypedName) {
  TViewList l;
  Ctl().Add_TRastView(&l.List, Initial(), true, nullptr);
  const std::string dir = MakeTempDir("vhi");
  const struct {
    std::string Typed, Saved;
  } rows[] = {{dir + "/Views.VHI", dir + "/Views.VHI"}, {dir + "/views", dir + "/views.vhi"}};
  for (const auto& row : rows) {
    // The scripted services answer the next file dialog with this text, so it is queued right
    // before the call.
    Ui.PushText(row.Typed);
    std::string saved;
    ASSERT_TRUE(Ctl().SaveViewHistry1(&l.List, saved)) << row.Typed;
    EXPECT_EQ(saved, row.Saved);
    EXPECT_TRUE(FileExists(row.Saved)) << row.Saved;
  }
}

TEST_F(ViewHistory, RoundTripKeepsFiveDecimals) {
  TViewList l;
  TRastView a = Initial();
  Ctl().RefreshView4(a, 1.0 / 3.0);
  a.ViewDegree = 12.345678f;
  a.ViewMirrorX = -1;
  TRastView b;
  Ctl().RefreshView1(b, -70, 20, 1234, 567, 5, 6, 640, 480);
  b.ViewDegree = 359.999f;
  // Added with false, so that the second view cannot replace the first whatever their distance.
  Ctl().Add_TRastView(&l.List, a, false, nullptr);
  Ctl().Add_TRastView(&l.List, b, false, nullptr);
  const std::string fn = MakeTempDir("vhi") + "/two.vhi";
  ASSERT_TRUE(Ctl().SaveViewHistry0(&l.List, fn));

  TViewList back;
  ASSERT_TRUE(Ctl().LoadViewHistry0(&back.List, fn));
  ASSERT_EQ(back.Count(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    TRastView want = l[i], got = back[i];
    EXPECT_NEAR(got.ScaleCanvasDivReal, want.ScaleCanvasDivReal, 5e-6);
    EXPECT_NEAR(got.ViewDegree, want.ViewDegree, 3e-5);  // Single spacing near 360
    // The two rounded fields were checked with a tolerance, so they are made equal here and the
    // whole-record comparison below tests the other fields exactly.
    got.ScaleCanvasDivReal = want.ScaleCanvasDivReal;
    got.ViewDegree = want.ViewDegree;
    EXPECT_EQ(got, want) << i;
  }
  EXPECT_EQ(back[0].ScaleCanvasDivReal, 0.33333f);
  EXPECT_EQ(back[0].ViewMirrorX, -1);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ViewHistory, ScaleTooSmallForFiveDecimalsStillReadsBack) {
  TViewList l;
  TRastView v = Initial();
  // With five decimals this would be written as 0.00000, and the loader refuses a scale of 0. The
  // file gets 0.0000002 instead, one significant digit, so 1.5e-7 comes back as 2e-7.
  v.ScaleCanvasDivReal = 1.5e-7f;
  Ctl().Add_TRastView(&l.List, v, true, nullptr);
  const std::string fn = MakeTempDir("vhi") + "/tiny.vhi";
  ASSERT_TRUE(Ctl().SaveViewHistry0(&l.List, fn));
  EXPECT_NE(ReadFile(fn).find(",0.0000002,0.00000,"), std::string::npos) << ReadFile(fn);
  TViewList back;
  ASSERT_TRUE(Ctl().LoadViewHistry0(&back.List, fn));
  EXPECT_NEAR(back[0].ScaleCanvasDivReal, 2e-7, 1e-12);
}

TEST_F(ViewHistory, LoadsWithADecimalCommaLocale) {
  // Under de_DE the process formats 0,5; the file must still use and read '.'.
  const std::string previousC = std::setlocale(LC_ALL, nullptr);
  const bool haveGerman = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  struct TCommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  // The locale takes ownership of the facet, so it is not deleted here.
  const std::locale previousCpp = std::locale::global(std::locale(std::locale::classic(), new TCommaPoint));
  TViewList l;
  TRastView v = Initial();
  Ctl().RefreshView4(v, 0.5);
  v.ViewDegree = 22.5f;
  Ctl().Add_TRastView(&l.List, v, true, nullptr);
  const std::string fn = MakeTempDir("vhi") + "/de.vhi";
  // The results are only stored here and asserted after both locales are restored; an ASSERT now
  // would leave the comma in force for the tests that follow.
  const bool saved = Ctl().SaveViewHistry0(&l.List, fn);
  TViewList back;
  const bool loaded = Ctl().LoadViewHistry0(&back.List, fn);
  std::locale::global(previousCpp);
  // This comes second because std::locale::global also sets the C locale when its argument has a
  // name.
  std::setlocale(LC_ALL, previousC.c_str());
  ASSERT_TRUE(saved);
  ASSERT_TRUE(loaded) << "german C locale: " << haveGerman;
  EXPECT_NE(ReadFile(fn).find(",0.50000,22.50000,0,"), std::string::npos) << ReadFile(fn);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back[0], v);
  if (!haveGerman) std::cout << "[ NOTE ] de_DE.UTF-8 is not installed; checked with a comma facet only\n";
}

TEST_F(ViewHistory, EmptyListWritesNoFile) {
  TViewList l;
  const std::string fn = MakeTempDir("vhi") + "/none.vhi";
  EXPECT_FALSE(Ctl().SaveViewHistry0(&l.List, fn));
  EXPECT_FALSE(Ctl().SaveViewHistry0(nullptr, fn));
  EXPECT_FALSE(FileExists(fn));
}

TEST_F(ViewHistory, SaveReportsToTheLogAndEndsItsProgress) {
  std::vector<std::string> log;
  std::vector<std::pair<std::string, int>> progress;
  Ctl().SetOnOutputLogInfo([&](const std::string& s) { log.push_back(s); });
  Ctl().SetOnRunningProgress([&](const std::string& c, uint8_t p, uint32_t* a, uint32_t* b) {
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    progress.emplace_back(c, p);
  });
  TViewList l;
  Ctl().Add_TRastView(&l.List, Initial(), true, nullptr);
  const std::string fn = MakeTempDir("vhi") + "/log.vhi";
  ASSERT_TRUE(Ctl().SaveViewHistry0(&l.List, fn));
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "*** Save [ View Data ] -> " + fn);
  // The time itself varies, so only the shape is tested: ten fixed characters at the start, 16 in
  // all, and a double quote at index 12.
  EXPECT_TRUE(log[1].rfind("    T: 00:", 0) == 0 && log[1].size() == 16 && log[1][12] == '"') << log[1];
  EXPECT_EQ(log[2], "*** Save " + fn + " Success");
  EXPECT_EQ(log[3], " ");
  EXPECT_EQ(progress, (std::vector<std::pair<std::string, int>>{{"", 0}}));
}

TEST_F(ViewHistory, SaveIntoAMissingFolderRaisesAndCleansUp) {
  bool finished = false;
  // Each call overwrites the flag, so at the end it tells whether the last call was the reset with
  // an empty caption and 0.
  Ctl().SetOnRunningProgress(
      [&](const std::string& c, uint8_t p, uint32_t*, uint32_t*) { finished = c.empty() && p == 0; });
  TViewList l;
  Ctl().Add_TRastView(&l.List, Initial(), true, nullptr);
  EXPECT_THROW(Ctl().SaveViewHistry0(&l.List, MakeTempDir("vhi") + "/no/such/folder/x.vhi"), EInOutError);
  EXPECT_TRUE(finished);
  EXPECT_EQ(Ui.Cursor(), crDefault);
}

// ViewHistory already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class RefusedViewHistorySave : public ViewHistory, public testing::WithParamInterface<TSaveRefusalCase> {};

// The save command, refused by the system: the old file keeps its bytes, no temporary file stays, and
// the message carries the system's reason.
TEST_P(RefusedViewHistorySave, KeepsTheOldFileAndSaysWhy) {
  const std::string old = std::string(kInitialLine) + "\r\n";
  TRefusedSavePlace place(GetParam().Kind, MakeTempDir("vhi"), "views.vhi", old);
  ASSERT_TRUE(place.Refuses()) << "root's override of file modes could not be lowered";
  TViewList l;
  Ctl().Add_TRastView(&l.List, At(500, 700, 30), true, nullptr);
  Ctl().Add_TRastView(&l.List, At(-900, 40), true, nullptr);
  Ui.PushText(place.Target());
  std::string fn;
  place.Arm();
  const bool saved = Ctl().SaveViewHistry1(&l.List, fn);
  place.Disarm();
  EXPECT_FALSE(saved);
  // The chosen name is returned even though the save failed.
  EXPECT_EQ(fn, place.Target());
  EXPECT_EQ(ReadFile(place.Kept()), old);
  for (const auto& entry : std::filesystem::directory_iterator(ExtractFileDir(place.Kept())))
    EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
  std::vector<std::string> shown;
  for (const TUiCall& c : Ui.Calls())
    if (c.Kind == TUiCallKind::ShowMessageCentred || c.Kind == TUiCallKind::ShowMessage) shown.push_back(c.Texts.at(0));
  // Both message kinds were collected, so the user sees one text in total, not a second one beside
  // it.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].starts_with("[ " + place.Target() + " ] Save Failed: ")) << shown[0];
  EXPECT_NE(shown[0].find(GetParam().SystemReason), std::string::npos) << shown[0];
  EXPECT_TRUE(shown[0].ends_with(".")) << shown[0];
  EXPECT_EQ(Ui.Cursor(), crDefault);
}

INSTANTIATE_TEST_SUITE_P(Places, RefusedViewHistorySave, testing::ValuesIn(kSaveRefusals),
                         [](const testing::TestParamInfo<TSaveRefusalCase>& aInfo) {
                           return std::string(aInfo.param.Name);
                         });

TEST_F(ViewHistory, LoadReportsProgressEvery5000Lines) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += std::string(kInitialLine) + "\r\n";
  const std::string fn = WriteFile(text);
  std::vector<std::pair<std::string, int>> progress;
  Ctl().SetOnRunningProgress(
      [&](const std::string& c, uint8_t p, uint32_t*, uint32_t*) { progress.emplace_back(c, p); });
  TViewList l;
  ASSERT_TRUE(Ctl().LoadViewHistry0(&l.List, fn));
  // The lines are identical, yet 10000 views come in: loading does not merge near duplicates as
  // adding with true does.
  EXPECT_EQ(l.Count(), 10000);
  ASSERT_EQ(progress.size(), 3u);
  EXPECT_EQ(progress[0].first, "Open VHI...");
  EXPECT_EQ(progress[0].second, 50);  // 49.x % of the characters (line breaks not counted) + 1
  EXPECT_EQ(progress[1].second, 99);
  EXPECT_EQ(progress[2], (std::pair<std::string, int>{"", 0}));
}

TEST_F(ViewHistory, MalformedLinesAreShownAndSkipped) {
  const std::string good = kInitialLine;
  // The decimal comma row shows why the point matters: 1,00000 splits into two fields, so the 23rd
  // field becomes 0.00000, which is not a whole number.
  const std::vector<std::string> bad = {
      ",,1,2,3",                                                                                  // three fields only
      "0,0,800,600,0,0,800,600,801,601,400,300,0,0,800,600,801,601,400,300,0.00000,0.00000,0,",   // scale 0
      "0,0,800,600,0,0,800,600,801,601,400,300,0,0,800,600,801,601,400,300,-1.00000,0.00000,0,",  // negative scale
      "0,0,800,600,0,0,800,600,801,601,400,300,0,0,800,600,801,601,400,300,1,00000,0.00000,0,",   // decimal comma
      "0,0,800,600,0,0,800,600,801,601,400,300,0,0,800,600,801,601,400,300,1.0,0.0,yes,",         // not a number
      "0,0,800,600,0,0,800,600,801,601,400,300,0,0,800,600,801,601,400,300,1e40,0.0,0,",          // beyond Single
      "0,0,800,600,0,0,800,600,801,601,400,300,0,0,800,600,801,601,400,300,1.0,NAN,0,",           // not finite
      "9999999999,0,800,600,0,0,800,600,801,601,400,300,0,0,800,600,801,601,400,300,1.0,0.0,0,",  // beyond int32
      "",                                                                                         // blank line
  };
  std::string text = good + "\r\n";
  for (const std::string& b : bad) text += b + "\r\n";
  text += good + ",extra,fields,are,ignored\n";  // and LF alone ends a line
  TViewList l;
  ASSERT_TRUE(Ctl().LoadViewHistry0(&l.List, WriteFile(text)));
  EXPECT_EQ(l.Count(), 2);
  // Each bad line is shown unchanged and in file order, the blank one included as an empty text.
  EXPECT_EQ(Messages(), bad);
  EXPECT_EQ(Ui.Cursor(), crDefault);
}

TEST_F(ViewHistory, FailedLoadsLeaveTheListAsItWas) {
  TViewList l;
  Ctl().Add_TRastView(&l.List, At(77, 88), true, nullptr);
  EXPECT_FALSE(Ctl().LoadViewHistry0(&l.List, MakeTempDir("vhi") + "/missing.vhi"));
  EXPECT_FALSE(Ctl().LoadViewHistry0(&l.List, WriteFile("1,2,3,\r\nfoo\r\n")));
  EXPECT_FALSE(Ctl().LoadViewHistry0(&l.List, WriteFile("")));
  EXPECT_FALSE(Ctl().LoadViewHistry0(nullptr, WriteFile(kInitialLine)));
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l[0].ZCXY, (TPoint{77, 88}));
  // Only lines that fail to parse are shown; the missing file, the empty file and the null list
  // give false without a message.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"1,2,3,", "foo"}));
  // A good file replaces the content.
  EXPECT_TRUE(Ctl().LoadViewHistry0(&l.List, WriteFile(kInitialLine)));
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l[0], Initial());
}

// ---- Hostile files ----

struct THostileCase {
  const char* Name;
  TRowText Data;
  int32_t WantViews;  // -1: the load fails
  // An upper limit and not an exact count: 100000 bad lines may show no more than 11 messages.
  std::size_t MaxMessages;
};

void PrintTo(const THostileCase& c, std::ostream* os) { *os << c.Name; }

class HostileViewHistory : public ViewHistory, public testing::WithParamInterface<THostileCase> {};

TEST_P(HostileViewHistory, FailsCleanly) {
  const THostileCase& c = GetParam();
  TViewList l;
  Ctl().Add_TRastView(&l.List, At(5, 5), true, nullptr);
  const bool ok = Ctl().LoadViewHistry0(&l.List, WriteFile(c.Data()));
  EXPECT_EQ(ok, c.WantViews >= 0);
  // On failure the one view added above must be the only one left; on success the file's views
  // replace it.
  EXPECT_EQ(l.Count(), c.WantViews >= 0 ? c.WantViews : 1);
  if (!ok) {
    EXPECT_EQ(l[0].ZCXY, (TPoint{5, 5}));
  }
  const std::vector<std::string> m = Messages();
  EXPECT_LE(m.size(), c.MaxMessages);
  // Messages quote the bad line, so one of 5 MB has to be cut before it is shown.
  for (const std::string& s : m) EXPECT_LE(s.size(), 300u);
  for (int32_t i = 0; i < l.Count(); ++i) EXPECT_GT(l[i].ScaleCanvasDivReal, 0);
  EXPECT_EQ(Ui.Cursor(), crDefault);
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// BinaryNoise gives its length of 11 because it starts with a zero byte, where a plain C string
// would end. FieldsAtTheirLimits uses the smallest and largest 32-bit integers and the largest
// finite float and must load without a message, so reading them may not overflow.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileViewHistory,
    testing::Values(
        THostileCase{"OneHugeLine", [] { return std::string(5 << 20, '7'); }, -1, 1},
        THostileCase{"HugeLineThenAGoodOne", [] { return std::string(1 << 20, ',') + "\n" + kInitialLine; }, 1, 1},
        THostileCase{"BinaryNoise", std::string("\0\xff\x01,\r\r\n\x80,,\0", 11), -1, 11},
        THostileCase{"ManyBadLines", [] { return Repeat("1,2,3\r\n", 100000); }, -1, 11},
        THostileCase{"OnlyCommas", [] { return Repeat(",", 10000); }, -1, 1},
        THostileCase{"OnlyLineBreaks", Repeat("\r\n", 1000), -1, 11},
        THostileCase{"FieldsAtTheirLimits",
                     "2147483647,-2147483648,2147483647,-2147483648,2147483647,-2147483648,2147483647,"
                     "-2147483648,2147483647,2147483647,2147483647,-2147483648,-2147483648,-2147483648,"
                     "2147483647,2147483647,1,1,0,0,340282346638528859811704183484516925440.00000,-1e30,-7,",
                     1, 0},
        THostileCase{"NoFinalLineBreakAndNoFinalComma",
                     std::string(kInitialLine).substr(0, std::strlen(kInitialLine) - 1), 1, 0}),
    [](const testing::TestParamInfo<THostileCase>& i) { return std::string(i.param.Name); });

TEST_F(ViewHistory, EveryPrefixOfALineLoadsOrFailsCleanly) {
  const std::string line = kInitialLine;
  // The bound is <=, so the full line is tried too; it and the line without its last comma are the
  // two lengths that load. At length 0 the file is empty.
  for (std::size_t n = 0; n <= line.size(); ++n) {
    TViewList l;
    const bool ok = Ctl().LoadViewHistry0(&l.List, WriteFile(line.substr(0, n)));
    // The 23rd field is complete once its first digit is there.
    EXPECT_EQ(ok, n >= line.size() - 1) << n;
  }
}

// ---- Dialogs ----

TEST_F(ViewHistory, DialogFormsAskForTheFile) {
  TViewList l;
  Ctl().Add_TRastView(&l.List, Initial(), true, nullptr);
  const std::string dir = MakeTempDir("vhi");
  std::string fn = "stale";
  // The typed .txt is replaced by .vhi, not kept in front of it, and fn must hold the final name.
  Ui.PushText(dir + "/chosen.txt");
  ASSERT_TRUE(Ctl().SaveViewHistry1(&l.List, fn));
  EXPECT_EQ(fn, dir + "/chosen.vhi");
  EXPECT_TRUE(FileExists(fn));

  TViewList back;
  std::string loaded = "stale";
  Ui.PushText(fn);
  ASSERT_TRUE(Ctl().LoadViewHistry1(&back.List, loaded));
  EXPECT_EQ(loaded, fn);
  EXPECT_EQ(back.Count(), 1);

  std::string cancelled = "stale";
  EXPECT_FALSE(Ctl().LoadViewHistry1(&back.List, cancelled));  // no answer queued: Cancel
  // Cancel clears the name but leaves the loaded list alone.
  EXPECT_EQ(cancelled, "");
  EXPECT_EQ(back.Count(), 1);

  std::vector<std::vector<std::string>> dialogs;
  // Title and filter of each dialog, in order; the cancelled load asked too, so there are three
  // entries.
  for (const TUiCall& c : Ui.Calls())
    if (c.Kind == TUiCallKind::OpenFileDialog || c.Kind == TUiCallKind::SaveFileDialog)
      dialogs.push_back({c.Texts.at(0), c.Texts.at(1)});
  EXPECT_EQ(dialogs, (std::vector<std::vector<std::string>>{{"Save View File", "View File(*.VHI)|*.vhi"},
                                                            {"Open View File", "View File(*.VHI)|*.vhi"},
                                                            {"Open View File", "View File(*.VHI)|*.vhi"}}));
}

}  // namespace
