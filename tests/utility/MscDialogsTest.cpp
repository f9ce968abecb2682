// The code-built dialogs without a toolkit: their layout arithmetic, what reaches the UI services,
// and TZqObject. The Qt forms themselves are tested in tests/gui.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/StringList.h"
#include "platform/UiServices.h"
#include "utility/MscUtility.h"

namespace {

// ---- Layout -----------------------------------------------------------------------------------

struct TInputLayoutCase {
  // The expected client width is the prompt width plus 70, but at least 194, and the client height
  // is the edit height plus 115.
  const char* Name;
  int32_t PromptWidth;
  int32_t EditHeight;
  int32_t ClientWidth;
  int32_t ClientHeight;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const TInputLayoutCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class InputFormLayout : public testing::TestWithParam<TInputLayoutCase> {};

TEST_P(InputFormLayout, SizesFollowThePromptAndTheEdit) {
  const TInputLayoutCase& c = GetParam();
  TInputFormMetrics metrics;
  metrics.PromptWidth = c.PromptWidth;
  metrics.EditHeight = c.EditHeight;
  // The null position is what makes the form centred.
  const TInputForm form = LayoutInputForm("Caption", "Prompt", 0, metrics, nullptr);
  EXPECT_EQ(form.ClientWidth, c.ClientWidth);
  EXPECT_EQ(form.ClientHeight, c.ClientHeight);
  EXPECT_EQ(form.Label.Width, c.PromptWidth + 20);
  EXPECT_EQ(form.Edit.Width, c.ClientWidth - 20);
  EXPECT_EQ(form.OkButton.Top, 60 + c.EditHeight + 10);
  EXPECT_EQ(form.CancelButton.Left, 115);
  EXPECT_TRUE(form.Centred);
}

// The two middle cases sit on either side of the minimum: 124 + 70 = 194 still equals it, while
// 125 + 70 = 195 is the first width to exceed it.
INSTANTIATE_TEST_SUITE_P(Prompts, InputFormLayout,
                         testing::Values(TInputLayoutCase{"ShortPrompt", 40, 21, 194, 136},
                                         TInputLayoutCase{"WidestAtMinimum", 124, 21, 194, 136},
                                         TInputLayoutCase{"OnePixelWider", 125, 21, 195, 136},
                                         TInputLayoutCase{"Prompt300", 300, 24, 370, 139}),
                         [](const testing::TestParamInfo<TInputLayoutCase>& i) { return i.param.Name; });

TEST(InputFormLayout, PositionIsKeptOnTheScreen) {
  TInputFormMetrics metrics;
  metrics.PromptWidth = 40;
  metrics.EditHeight = 21;
  // The frame is added to the client size when the form is kept on the screen, so both are given
  // values that would show up if left out.
  metrics.FrameWidth = 8;
  metrics.FrameHeight = 30;
  metrics.ScreenWidth = 1024;
  metrics.ScreenHeight = 768;
  const TPoint inside{100, 50};
  TInputForm form = LayoutInputForm("", "", 0, metrics, &inside);
  EXPECT_FALSE(form.Centred);
  EXPECT_EQ(form.Position, (TPoint{100, 50}));
  // Far outside, the form is moved back until its lower right corner meets the screen's: 1024 -
  // 194 - 8 = 822 and 768 - 136 - 30 = 602.
  const TPoint outside{5000, 5000};
  form = LayoutInputForm("", "", 0, metrics, &outside);
  EXPECT_EQ(form.Position, (TPoint{1024 - 194 - 8, 768 - 136 - 30}));
}

TEST(InputFormLayout, AbsurdPromptWidthRaisesOverflow) {
  TInputFormMetrics metrics;
  // The label alone is 20 wider than the prompt, which no longer fits in 32 bits. The layout must
  // raise an error instead of wrapping round to a negative width.
  metrics.PromptWidth = INT32_MAX - 10;
  EXPECT_THROW(LayoutInputForm("", "", 0, metrics, nullptr), EIntOverflow);
}

struct TListLayoutCase {
  const char* Name;
  int32_t Count;
  int32_t ClientHeight;
};
void PrintTo(const TListLayoutCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class ListFormLayout : public testing::TestWithParam<TListLayoutCase> {};

// The list and the buttons hang on the client height, so they move with it: at 177 the list is 107
// high and the OK button stands at 137.
TEST_P(ListFormLayout, HeightFollowsTheItemCountWithinBounds) {
  const TListForm form = LayoutListForm("Caption", GetParam().Count);
  const int32_t h = GetParam().ClientHeight;
  EXPECT_EQ(form.ClientWidth, 314);
  EXPECT_EQ(form.ClientHeight, h);
  EXPECT_EQ(form.List.Height, h - 70);
  EXPECT_EQ(form.OkButton.Top, h - 40);
  EXPECT_EQ(form.CancelButton.Left, 189);
}

// The height is 77 plus 20 for each item, with the count held between 5 and 25. Three items
// therefore get the height of five, 177, six get 197, and forty stop at the 577 of twenty-five.
INSTANTIATE_TEST_SUITE_P(Counts, ListFormLayout,
                         testing::Values(TListLayoutCase{"Three", 3, 177}, TListLayoutCase{"Five", 5, 177},
                                         TListLayoutCase{"Six", 6, 197}, TListLayoutCase{"TwentyFive", 25, 577},
                                         TListLayoutCase{"Forty", 40, 577}),
                         [](const testing::TestParamInfo<TListLayoutCase>& i) { return i.param.Name; });

// ---- Through the UI services ------------------------------------------------------------------

// UI services that also show laid-out forms: they record what they were given and act as a person
// who types FTyped and presses FPress.
class TFormUi : public TScriptedUiServices, public TCodeBuiltDialogs {
 public:
  // Returns fixed sizes, so the layout is predictable: a prompt of 300 gives a form 370 wide. The
  // font size is noted because it is the one input that the caller's settings reach.
  TInputFormMetrics MeasureInputForm(const std::string& /*aPrompt*/, int32_t aFontSize) override {
    MeasuredFontSize = aFontSize;
    TInputFormMetrics m;
    m.PromptWidth = 300;
    m.EditHeight = 24;
    m.ScreenWidth = 800;
    m.ScreenHeight = 600;
    return m;
  }
  TModalResult ShowInputForm(const TInputForm& aForm, std::string& aText) override {
    Input = aForm;
    // The incoming text is saved before it is overwritten, as it is the default the form was
    // opened with.
    Default = aText;
    aText = Typed;
    // A copy is needed because the form is const and the callback takes a sender it may change.
    // The click is reported before the result is returned, as with a real button that closes its
    // form.
    TDialogButton button = Press == mrOk ? aForm.Ok : aForm.Cancel;
    if (aForm.OnButtonClick) aForm.OnButtonClick(button, aText);
    return Press;
  }
  TModalResult ShowListForm(const TListForm& aForm, TDynBooleans& aSelected, int32_t& aItemIndex) override {
    List = aForm;
    if (Press != mrOk) return Press;
    aSelected = Selected;
    aItemIndex = ItemIndex;
    return mrOk;
  }

  // -1 is not a size the tests pass, so it shows when no measuring took place.
  int32_t MeasuredFontSize = -1;
  TInputForm Input;
  TListForm List;
  std::string Default;
  std::string Typed;
  TModalResult Press = mrOk;
  TDynBooleans Selected;
  int32_t ItemIndex = -1;
};

// In these dialogs Tag is 1 for OK and 0 for Cancel.
struct TClick {
  int32_t Tag;
  std::string Text;
};

class MscDialogs : public testing::Test {
 protected:
  // Starts with the plain services, which cannot show laid-out forms. The fake clock takes the
  // pause that follows an input form, so the tests do not really wait.
  void SetUp() override {
    FPreviousUi = SetUiServices(&FUi);
    FPreviousClock = SetClock(&FClock);
  }
  void TearDown() override {
    SetClock(FPreviousClock);
    SetUiServices(FPreviousUi);
  }
  // The returned services are dropped on purpose: they are FUi, and FPreviousUi already holds the
  // ones that TearDown must restore.
  void UseForms() { SetUiServices(&FForms); }

  // The sender arrives as an untyped pointer and is taken for a TDialogButton, so the callback may
  // be invoked with nothing else. It captures the fixture, whose click list it fills.
  TSetStringProc Recorder() {
    return [this](void* aSender, const std::string& aText) {
      FClicks.push_back({static_cast<TDialogButton*>(aSender)->Tag, aText});
    };
  }

  static TStringList Items(int32_t aCount) {
    TStringList list;
    for (int32_t i = 0; i < aCount; ++i) list.Add("Item " + std::to_string(i));
    return list;
  }

  TScriptedUiServices FUi;
  TFormUi FForms;
  TFakeClock FClock;
  std::vector<TClick> FClicks;

 private:
  TUiServices* FPreviousUi = nullptr;
  TClock* FPreviousClock = nullptr;
};

// With forms, Cancel still hands back what was typed; the flag alone tells the caller to ignore
// it. Font size and position are passed by pointer, and the position is kept as given because a
// form 370 wide at 20 fits a screen of 800.
TEST_F(MscDialogs, CancelAfterEditingReturnsTheEditedText) {
  UseForms();
  FForms.Typed = "12";
  FForms.Press = mrCancel;
  bool ok = true;
  std::string text;
  const int32_t fontSize = 14;
  const TPoint at{20, 30};
  ShowInputQuery("Relief", "Smoothness:", "10", &ok, &fontSize, &at, Recorder(), text);
  EXPECT_EQ(text, "12");
  EXPECT_FALSE(ok);
  EXPECT_EQ(FForms.Default, "10");
  EXPECT_EQ(FForms.MeasuredFontSize, 14);
  EXPECT_EQ(FForms.Input.FontSize, 14);
  EXPECT_EQ(FForms.Input.ClientWidth, 370);
  EXPECT_EQ(FForms.Input.Position, (TPoint{20, 30}));
  ASSERT_EQ(FClicks.size(), 1u);
  EXPECT_EQ(FClicks[0].Tag, 0);
  EXPECT_EQ(FClicks[0].Text, "12");
  // The pause is read from the fake clock.
  EXPECT_EQ(FClock.SleptMilliseconds(), 50u);
}

// The pointers are optional. Without a font size the form is measured with 0, and without a
// position it is centred.
TEST_F(MscDialogs, OkWithoutFlagPointerStillReturnsTheText) {
  UseForms();
  FForms.Typed = "5";
  std::string text;
  ShowInputQuery("Relief", "Width:", "5", nullptr, nullptr, nullptr, nullptr, text);
  EXPECT_EQ(text, "5");
  EXPECT_EQ(FForms.MeasuredFontSize, 0);
  EXPECT_TRUE(FForms.Input.Centred);
}

// Services that cannot show forms get a simple input query, and the callback is still told which
// button the answer amounts to. The single pushed text is used up by the first query, so the
// second one finds no answer.
TEST_F(MscDialogs, PlainServicesAnswerTheInputQuery) {
  FUi.PushText("7.5");
  bool ok = false;
  std::string text;
  ShowInputQuery("Relief", "Height:", "3", &ok, nullptr, nullptr, Recorder(), text);
  EXPECT_TRUE(ok);
  EXPECT_EQ(text, "7.5");
  ASSERT_EQ(FUi.Calls().size(), 1u);
  EXPECT_EQ(FUi.Calls()[0].Kind, TUiCallKind::InputQuery);
  EXPECT_EQ(FUi.Calls()[0].Texts, (std::vector<std::string>{"Relief", "Height:", "3"}));
  ASSERT_EQ(FClicks.size(), 1u);
  EXPECT_EQ(FClicks[0].Tag, 1);

  // No answer is Cancel: the default comes back with the flag false.
  ShowInputQuery("Relief", "Height:", "3", &ok, nullptr, nullptr, Recorder(), text);
  EXPECT_FALSE(ok);
  // This differs from the form path, where a cancelled query returns the edited text.
  EXPECT_EQ(text, "3");
  EXPECT_EQ(FClicks.back().Tag, 0);
}

// The query itself makes the first click and the direct call the second. The label is ignored, and
// "tbutton" counts, since the class name is compared without case. The last query has no callback,
// which replaces the stored one, so the count stays at 3.
TEST_F(MscDialogs, CallbackIsKeptUntilTheNextQuery) {
  UseForms();
  std::string text;
  ShowInputQuery("", "", "", nullptr, nullptr, nullptr, Recorder(), text);
  TDialogButton button{"TButton", "OK", 1};
  ZqObject->InputButtonClick(&button);
  EXPECT_EQ(FClicks.size(), 2u);
  TDialogButton label{"TLabel", "", 1};
  ZqObject->InputButtonClick(&label);
  EXPECT_EQ(FClicks.size(), 2u) << "only buttons call back";
  TDialogButton lower{"tbutton", "", 0};
  ZqObject->InputButtonClick(&lower);
  EXPECT_EQ(FClicks.size(), 3u);
  ShowInputQuery("", "", "", nullptr, nullptr, nullptr, nullptr, text);
  ZqObject->InputButtonClick(&button);
  EXPECT_EQ(FClicks.size(), 3u);
}

// An empty list and a null one are refused before a form is built: the recorded form still has no
// items and the caller's index is unchanged.
TEST_F(MscDialogs, ListDialogIsNotShownForAnEmptyList) {
  UseForms();
  const TStringList empty;
  int32_t index = 3;
  TDynBooleans selected{1};
  EXPECT_FALSE(ShowListSelectDialog("Choose", &empty, index, selected, false, true));
  EXPECT_FALSE(ShowListSelectDialog("Choose", nullptr, index, selected, false, true));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(FForms.List.Items.size(), 0u);
}

// PreSelected is the item marked as chosen and ItemIndex the one the list is positioned on; they
// part when the index is out of range or the list is for show only.
struct TPreselectCase {
  const char* Name;
  int32_t Index;
  bool MultiSelect, Selectable;
  int32_t PreSelected, ItemIndex, FontSize;
};
void PrintTo(const TPreselectCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class ListPreselection : public MscDialogs, public testing::WithParamInterface<TPreselectCase> {};

// Cancel lets the form's starting state be examined without a choice. The flags are still sized to
// the list and cleared, while the index keeps its value even when it is out of range.
TEST_P(ListPreselection, FormStartsWithTheRightItem) {
  UseForms();
  FForms.Press = mrCancel;
  const TPreselectCase& c = GetParam();
  const TStringList list = Items(5);
  int32_t index = c.Index;
  TDynBooleans selected;
  EXPECT_FALSE(ShowListSelectDialog("Choose", &list, index, selected, c.MultiSelect, c.Selectable));
  EXPECT_EQ(FForms.List.PreSelected, c.PreSelected);
  EXPECT_EQ(FForms.List.ItemIndex, c.ItemIndex);
  EXPECT_EQ(FForms.List.ListFontSize, c.FontSize);
  EXPECT_EQ(FForms.List.Selectable, c.Selectable);
  EXPECT_EQ(FForms.List.Items.size(), 5u);
  EXPECT_EQ(index, c.Index);
  EXPECT_EQ(selected, (TDynBooleans{0, 0, 0, 0, 0}));
}

// Index 7 of 5 items preselects nothing and positions the list on item 0. A show-only list has no
// position and uses font size 12; it keeps the preselection in multiple mode and drops it in
// single mode.
INSTANTIATE_TEST_SUITE_P(Cases, ListPreselection,
                         testing::Values(TPreselectCase{"InRange", 2, false, true, 2, 2, 0},
                                         TPreselectCase{"BeyondTheEnd", 7, false, true, -1, 0, 0},
                                         TPreselectCase{"Negative", -1, true, true, -1, 0, 0},
                                         TPreselectCase{"ShowOnlySingle", 2, false, false, -1, -1, 12},
                                         TPreselectCase{"ShowOnlyMultiple", 2, true, false, 2, -1, 12}),
                         [](const testing::TestParamInfo<TPreselectCase>& i) { return i.param.Name; });

// The flags and the index are two separate results, and both are taken over on OK. Four items
// still give the minimum height of 177.
TEST_F(MscDialogs, ListOkReportsFlagsAndIndex) {
  UseForms();
  FForms.Selected = {0, 1, 1, 0};
  FForms.ItemIndex = 2;
  const TStringList list = Items(4);
  int32_t index = 0;
  TDynBooleans selected;
  ASSERT_TRUE(ShowListSelectDialog("Choose", &list, index, selected, true, true));
  EXPECT_EQ(selected, (TDynBooleans{0, 1, 1, 0}));
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(FForms.List.MultiSelect);
  EXPECT_EQ(FForms.List.ClientHeight, 177);
}

// The caller passes 7, so a result of -1 can be told apart from the index merely coming back
// unchanged.
TEST_F(MscDialogs, SelectItemIndexFromListGivesMinusOneOnCancel) {
  UseForms();
  FForms.Press = mrCancel;
  const TStringList list = Items(5);
  TDynBooleans selected;
  EXPECT_EQ(SelectItemIndexFromList("Choose", &list, 7, selected, false, true), -1);
  EXPECT_EQ(FForms.List.ItemIndex, 0);
}

// One index is pushed, so the first call is answered and the second counts as Cancel. Cancel also
// empties the string, and a caller that wants to keep its old choice has to save it first.
TEST_F(MscDialogs, SelectStringFromListThroughPlainServices) {
  const TStringList list = Items(3);
  FUi.PushIndex(1);
  std::string chosen = "old";
  int32_t index = 0;
  EXPECT_TRUE(SelectStringFromList("Choose", &list, chosen, index));
  EXPECT_EQ(chosen, "Item 1");
  EXPECT_EQ(index, 1);
  ASSERT_EQ(FUi.Calls().size(), 1u);
  EXPECT_EQ(FUi.Calls()[0].Texts, (std::vector<std::string>{"Choose", "Item 0", "Item 1", "Item 2"}));

  // Cancel: no string, index -1.
  EXPECT_FALSE(SelectStringFromList("Choose", &list, chosen, index));
  EXPECT_EQ(chosen, "");
  EXPECT_EQ(index, -1);
}

// ---- TZqObject --------------------------------------------------------------------------------

TEST_F(MscDialogs, AskConfirmedAsksYesNo) {
  // One answer is queued for two questions; with none left, the second counts as No. The field
  // follows the latest answer, so it does not stay true.
  FUi.PushAnswer(true);
  EXPECT_TRUE(ZqObject->Ask_Confirmed("Delete the model?"));
  EXPECT_TRUE(ZqObject->FBooleanResult);
  EXPECT_FALSE(ZqObject->Ask_Confirmed("Delete the model?"));
  EXPECT_FALSE(ZqObject->FBooleanResult);
  ASSERT_EQ(FUi.Calls().size(), 2u);
  EXPECT_EQ(FUi.Calls()[0].Kind, TUiCallKind::AskYesNo);
  EXPECT_EQ(FUi.Calls()[0].Texts[1], "Delete the model?");
}

// The result goes to the global and to the field, and both are set again on Cancel instead of
// keeping the earlier OK.
TEST_F(MscDialogs, ModalResultOkIsConfirmation) {
  ZqObject->Ask_ModalResult_FAskConfirmed(nullptr, mrOk);
  EXPECT_TRUE(AskConfirmedResult);
  EXPECT_TRUE(ZqObject->FBooleanResult);
  ZqObject->Ask_ModalResult_FAskConfirmed(nullptr, mrCancel);
  EXPECT_FALSE(AskConfirmedResult);
  EXPECT_FALSE(ZqObject->FBooleanResult);
}

TEST_F(MscDialogs, InputValuesAreStoredTrimmed) {
  // Blanks, tabs, line ends and other control characters are cut at both ends, while the blank
  // inside "a b" stays. The bytes of é are above 0x7f and must not be taken for control
  // characters. The second literal is split because "\x01a" would be read as a single escape.
  ZqObject->Event_InputValue(mrOk, {"  12 \t",
                                    "\x01"
                                    "a b\r\n",
                                    "\xC3\xA9"});
  EXPECT_TRUE(ZqObject->FBooleanResult);
  EXPECT_EQ(InputValues[0], "12");
  EXPECT_EQ(InputValues[1], "a b");
  EXPECT_EQ(InputValues[2], "\xC3\xA9");

  // Cancel clears the result but leaves the stored values of the previous OK in place.
  ZqObject->Event_InputValue(mrCancel, {"other"});
  EXPECT_FALSE(ZqObject->FBooleanResult);
  EXPECT_EQ(InputValues[0], "12");
}

// There are 20 slots, 0 to 19. The values are stored one by one, so the first twenty are already
// in place when v20 is refused, and the refusal is a message and a false result, not an exception.
TEST_F(MscDialogs, TwentyFirstValueStopsWithAMessage) {
  TDynStrings values;
  for (int i = 0; i < 21; ++i) values.push_back("v" + std::to_string(i));
  ZqObject->Event_InputValue(mrOk, values);
  EXPECT_FALSE(ZqObject->FBooleanResult);
  EXPECT_EQ(InputValues[19], "v19");
  ASSERT_EQ(FUi.Calls().size(), 1u);
  EXPECT_EQ(FUi.Calls()[0].Kind, TUiCallKind::ShowMessage);
  EXPECT_EQ(FUi.Calls()[0].Texts[0], "Range check error");
}

// Both calls refuse without showing a dialog and leave the caller's variables alone, yet the
// password call still clears the first stored value. Two labels for one value are refused in the
// same way as a matching pair.
TEST_F(MscDialogs, PasswordAndValueInputAreNotOffered) {
  InputValues[0] = "secret";
  std::string password = "unchanged";
  EXPECT_FALSE(ZqObject->Input_Password("", "", password));
  EXPECT_EQ(password, "unchanged");
  EXPECT_EQ(InputValues[0], "");
  TDynStrings values{"a"};
  EXPECT_FALSE(ZqObject->Input_Values("Values", {"x"}, values));
  EXPECT_FALSE(ZqObject->Input_Values("Values", {"x", "y"}, values));
  EXPECT_EQ(values, (TDynStrings{"a"}));
  EXPECT_TRUE(FUi.Calls().empty());
}

}  // namespace
