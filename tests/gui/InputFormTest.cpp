// The code-built input form as a person meets it: sizes, caret, OK and Cancel, Escape, the button
// callback, font size and position.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/GuiFixture.h"
#include "platform/Errors.h"
#include "utility/MscUtility.h"

namespace {

// One call of the button callback, copied out of the sender so that it can be checked after the
// form has closed.
struct TClick {
  int32_t Tag;
  std::string Text;
  std::string ClassName;
};

// Each test passes Ask a function that acts on the open form; the results are checked after Ask
// returns, from the text, the OK flag and the recorded clicks.
class InputForm : public TGuiTest {
 protected:
  // Runs ShowInputQuery; aAct plays the person's part on the shown form.
  std::string Ask(const std::string& aPrompt, const std::string& aDefault, bool& aOk,
                  std::function<void(QWidget*)> aAct, const int32_t* aFontSize = nullptr,
                  const TPoint* aPosition = nullptr) {
    // Has to be queued first: ShowInputQuery does not return until the form closes.
    WhenModalShown(std::move(aAct));
    // Would show up in the result if the form never wrote its text back.
    std::string text = "untouched";
    const TSetStringProc record = [this](void* aSender, const std::string& aText) {
      const auto* button = static_cast<const TDialogButton*>(aSender);
      FClicks.push_back({button->Tag, aText, button->ClassName});
    };
    ShowInputQuery("Caption", aPrompt, aDefault, &aOk, aFontSize, aPosition, record, text);
    return text;
  }

  std::vector<TClick> FClicks;
};

TEST_F(InputForm, ShortPromptGivesTheMinimumClientWidth) {
  bool ok = false;
  QRect formRect, editRect, okRect, cancelRect;
  int editHint = 0;
  // Geometry is copied while the form is up, and OK is clicked last because that ends it.
  Ask("Width:", "1", ok, [&](QWidget* form) {
    formRect = form->geometry();
    QLineEdit* edit = Child<QLineEdit>(form, "Edit");
    editRect = edit->geometry();
    editHint = edit->sizeHint().height();
    okRect = Child<QPushButton>(form, "OK")->geometry();
    cancelRect = Child<QPushButton>(form, "Cancel")->geometry();
    Child<QPushButton>(form, "OK")->click();
  });
  EXPECT_EQ(formRect.width(), 194);
  // 174 is the form's 194 less a margin of 10 on both sides. The edit's height depends on the
  // font, so it is taken from the size hint and everything below is reckoned from it.
  EXPECT_EQ(editRect, QRect(10, 60, 174, editHint));
  const int buttonTop = 60 + editHint + 10;
  EXPECT_EQ(okRect, QRect(20, buttonTop, 75, 25));
  EXPECT_EQ(cancelRect, QRect(115, buttonTop, 75, 25));
  EXPECT_EQ(formRect.height(), buttonTop + 25 + 20);
}

TEST_F(InputForm, LongPromptWidensTheForm) {
  const std::string prompt = "Base thickness of the relief in millimetres, measured from below:";
  const int promptWidth = QFontMetrics(QApplication::font()).horizontalAdvance(QString::fromStdString(prompt));
  // The form is the prompt's width plus 70, at least 194, so a prompt of up to 124 would not widen
  // it.
  ASSERT_GT(promptWidth, 124) << "the prompt must be wider than the minimum form allows";
  bool ok = false;
  int formWidth = 0;
  int labelWidth = 0;
  Ask(prompt, "", ok, [&](QWidget* form) {
    formWidth = form->width();
    labelWidth = Child<QLabel>(form, "Prompt")->width();
    Child<QPushButton>(form, "OK")->click();
  });
  EXPECT_EQ(formWidth, promptWidth + 70);
  EXPECT_EQ(labelWidth, promptWidth + 20);
}

TEST_F(InputForm, CancelAfterEditingReturnsTheEditedText) {
  // Starts true, so that the false expected below must have been written by the form.
  bool ok = true;
  const std::string text = Ask("Smoothness:", "10", ok, [](QWidget* form) {
    QLineEdit* edit = Child<QLineEdit>(form, "Edit");
    // The caret starts behind the default; without the selection the typing would give "1012".
    edit->selectAll();
    QTest::keyClicks(edit, "12");
    Child<QPushButton>(form, "Cancel")->click();
  });
  // The edited text comes back even on Cancel, so a caller has to look at the flag before using
  // it.
  EXPECT_EQ(text, "12");
  EXPECT_FALSE(ok);
  ASSERT_EQ(FClicks.size(), 1u);
  EXPECT_EQ(FClicks[0].Tag, 0);
  EXPECT_EQ(FClicks[0].Text, "12");
  EXPECT_EQ(FClicks[0].ClassName, "TButton");
}

TEST_F(InputForm, EnterAtOnceKeepsTheDefaultWithTheCaretAfterIt) {
  bool ok = false;
  // Both start values are the opposite of what is expected, so they cannot pass by themselves.
  int caret = -1;
  bool selected = true;
  const std::string text = Ask("Height:", "5", ok, [&](QWidget* form) {
    QLineEdit* edit = Child<QLineEdit>(form, "Edit");
    caret = edit->cursorPosition();
    selected = edit->hasSelectedText();
    QTest::keyClick(edit, Qt::Key_Return);
  });
  EXPECT_EQ(text, "5");
  EXPECT_TRUE(ok);
  EXPECT_EQ(caret, 1);
  EXPECT_FALSE(selected);
  ASSERT_EQ(FClicks.size(), 1u);
  // Return in the edit counts as one click of OK, whose Tag is 1; Cancel's is 0.
  EXPECT_EQ(FClicks[0].Tag, 1);
}

TEST_F(InputForm, EscapeCancelsThroughTheCancelButton) {
  bool ok = true;
  const std::string text =
      Ask("Width:", "7", ok, [](QWidget* form) { QTest::keyClick(Child<QLineEdit>(form, "Edit"), Qt::Key_Escape); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(text, "7");
  ASSERT_EQ(FClicks.size(), 1u);
  // Escape runs the callback just as a click on Cancel does, unlike closing the window.
  EXPECT_EQ(FClicks[0].Tag, 0);
}

TEST_F(InputForm, ClosingTheWindowIsNotOk) {
  bool ok = true;
  const std::string text = Ask("Width:", "3", ok, [](QWidget* form) {
    Child<QLineEdit>(form, "Edit")->setText("4");
    // Closing goes past both buttons: no callback runs, yet the edited text is still returned.
    form->close();
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(text, "4");
  EXPECT_TRUE(FClicks.empty());
}

TEST_F(InputForm, FontSizeAndPositionAreApplied) {
  const int32_t fontSize = 17;
  const TPoint position{40, 30};
  bool ok = false;
  int pointSize = 0;
  QPoint topLeft;
  Ask(
      "Width:", "", ok,
      [&](QWidget* form) {
        pointSize = Child<QLineEdit>(form, "Edit")->font().pointSize();
        // The position applies to the window's frame, not to its client area.
        topLeft = form->frameGeometry().topLeft();
        Child<QPushButton>(form, "OK")->click();
      },
      &fontSize, &position);
  EXPECT_EQ(pointSize, 17);
  EXPECT_EQ(topLeft, QPoint(40, 30));
}

TEST_F(InputForm, PositionIsKeptOnTheScreen) {
  const TInputFormMetrics metrics = FServices.MeasureInputForm("Width:", 0);
  ASSERT_GT(metrics.ScreenWidth, 0);
  // 500 beyond the right and bottom edges, so both coordinates have to be pulled back.
  const TPoint position{metrics.ScreenWidth + 500, metrics.ScreenHeight + 500};
  bool ok = false;
  QRect frame;
  Ask(
      "Width:", "", ok,
      [&](QWidget* form) {
        frame = form->frameGeometry();
        Child<QPushButton>(form, "OK")->click();
      },
      nullptr, &position);
  // QRect's right() is left + width - 1, hence the + 1: the frame ends flush with the screen's
  // edge.
  EXPECT_EQ(frame.right() + 1, metrics.ScreenWidth);
  EXPECT_EQ(frame.bottom() + 1, metrics.ScreenHeight);
}

TEST_F(InputForm, ErrorInTheCallbackClosesTheFormAndReachesTheCaller) {
  WhenModalShown([](QWidget* form) { Child<QPushButton>(form, "OK")->click(); });
  // Thrown from within the button's click, while the form's event loop runs; it must still come
  // out of ShowInputQuery, with no window left visible.
  const TSetStringProc failing = [](void*, const std::string&) { throw ERangeError(); };
  bool ok = false;
  std::string text;
  EXPECT_THROW(ShowInputQuery("Caption", "Width:", "1", &ok, nullptr, nullptr, failing, text), ERangeError);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
}

TEST_F(InputForm, QtServicesInputQueryLeavesTheValueOnCancel) {
  WhenModalShown([](QWidget* form) {
    Child<QLineEdit>(form, "Edit")->setText("changed");
    Child<QPushButton>(form, "Cancel")->click();
  });
  std::string value = "kept";
  EXPECT_FALSE(UiServices().InputQuery("Caption", "Name:", value));
  // InputQuery, unlike ShowInputQuery, drops the edited text on Cancel.
  EXPECT_EQ(value, "kept");

  // Each WhenModalShown serves one dialog, so the second query needs its own.
  WhenModalShown([](QWidget* form) {
    Child<QLineEdit>(form, "Edit")->setText("new");
    Child<QPushButton>(form, "OK")->click();
  });
  EXPECT_TRUE(UiServices().InputQuery("Caption", "Name:", value));
  EXPECT_EQ(value, "new");
}

}  // namespace
