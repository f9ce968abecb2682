#include "platform/UiServices.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Installs fresh scripted services for one test and restores the previous ones.
class UiServicesTest : public testing::Test {
 protected:
  // SetUiServices hands back the object it replaces, which is what TearDown needs to undo the
  // change.
  void SetUp() override { FPrevious = SetUiServices(&Ui); }
  // Runs before the fixture's members are destroyed, so the installed pointer does not outlive Ui.
  void TearDown() override { SetUiServices(FPrevious); }
  TScriptedUiServices Ui;

 private:
  TUiServices* FPrevious = nullptr;
};

TEST_F(UiServicesTest, RecordsWhatAPersonWouldHaveSeen) {
  UiServices().ShowMessage("File [a.obj] saved.");
  UiServices().ShowMessageCentred("Centred");
  // No answer is queued here, yet the question is still recorded.
  UiServices().AskYesNo("Confirm", "Overwrite?");
  const std::vector<TUiCall>& calls = Ui.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].Kind, TUiCallKind::ShowMessage);
  EXPECT_EQ(calls[0].Texts, std::vector<std::string>{"File [a.obj] saved."});
  EXPECT_EQ(calls[1].Kind, TUiCallKind::ShowMessageCentred);
  EXPECT_EQ(calls[2].Kind, TUiCallKind::AskYesNo);
  EXPECT_EQ(calls[2].Texts, (std::vector<std::string>{"Confirm", "Overwrite?"}));
}

TEST_F(UiServicesTest, AnswersComeFromTheQueueInOrder) {
  Ui.PushAnswer(true);
  Ui.PushText("typed");
  Ui.PushIndex(2);
  // Text answers serve the input box and the folder choice alike; only their place in the queue
  // tells them apart.
  Ui.PushText("/home/u/out");
  EXPECT_TRUE(UiServices().AskYesNo("c", "q"));
  std::string value = "start";
  EXPECT_TRUE(UiServices().InputQuery("Name", "Enter a name", value));
  EXPECT_EQ(value, "typed");
  int32_t index = 0;
  EXPECT_TRUE(UiServices().SelectFromList("Pick", {"a", "b", "c"}, index));
  EXPECT_EQ(index, 2);
  std::string dir = "/tmp";
  EXPECT_TRUE(UiServices().SelectDirectory("Folder", dir));
  EXPECT_EQ(dir, "/home/u/out");
  EXPECT_EQ(Ui.PendingAnswers(), 0u);
  // The third text is the value as it stood when the box opened, "start", not the "typed" that
  // replaced it.
  EXPECT_EQ(Ui.Calls()[1].Texts, (std::vector<std::string>{"Name", "Enter a name", "start"}));
  EXPECT_EQ(Ui.Calls()[2].Texts, (std::vector<std::string>{"Pick", "a", "b", "c"}));
}

TEST_F(UiServicesTest, EmptyQueueAnswersNoOrCancelAndLeavesValuesAlone) {
  std::string value = "keep";
  int32_t index = 1;
  std::string file = "old.obj";
  EXPECT_FALSE(UiServices().AskYesNo("c", "q"));
  EXPECT_FALSE(UiServices().InputQuery("c", "p", value));
  EXPECT_FALSE(UiServices().SelectFromList("c", {"a", "b"}, index));
  EXPECT_FALSE(UiServices().SelectDirectory("c", value));
  EXPECT_FALSE(UiServices().OpenFileDialog(TFileDialogOptions{}, file));
  EXPECT_FALSE(UiServices().SaveFileDialog(TFileDialogOptions{}, file));
  EXPECT_EQ(value, "keep");
  EXPECT_EQ(index, 1);
  EXPECT_EQ(file, "old.obj");
  EXPECT_FALSE(UiServices().StopRequested());
}

TEST_F(UiServicesTest, ListChoiceOutsideTheItemsIsACancel) {
  // Two items allow 0 and 1, so 5 counts as a cancel and the index stays as it was.
  Ui.PushIndex(5);
  int32_t index = 0;
  EXPECT_FALSE(UiServices().SelectFromList("c", {"a", "b"}, index));
  EXPECT_EQ(index, 0);
}

TEST_F(UiServicesTest, FileDialogsRecordTheirOptionsAndAddTheDefaultExtension) {
  TFileDialogOptions options;
  options.Title = "Save model";
  options.Filter = "OBJ files (*.obj)|*.obj";
  options.InitialDir = "/data";
  options.DefaultExt = "obj";
  Ui.PushText("/data/part");
  // A name that already has an extension keeps it, even one other than the default.
  Ui.PushText("/data/part.stl");
  Ui.PushText("/data/in.obj");
  std::string file;
  EXPECT_TRUE(UiServices().SaveFileDialog(options, file));
  EXPECT_EQ(file, "/data/part.obj");
  EXPECT_TRUE(UiServices().SaveFileDialog(options, file));
  EXPECT_EQ(file, "/data/part.stl");
  EXPECT_TRUE(UiServices().OpenFileDialog(options, file));
  EXPECT_EQ(file, "/data/in.obj");
  EXPECT_EQ(Ui.Calls()[0].Kind, TUiCallKind::SaveFileDialog);
  // The last text is the file name passed in, still empty at this first call.
  EXPECT_EQ(Ui.Calls()[0].Texts,
            (std::vector<std::string>{"Save model", "OBJ files (*.obj)|*.obj", "/data", "obj", ""}));
  EXPECT_EQ(Ui.Calls()[2].Kind, TUiCallKind::OpenFileDialog);
}

TEST_F(UiServicesTest, BusyCursorRestoresThePreviousCursorAlsoOnExceptions) {
  {
    TBusyCursor outer;
    EXPECT_EQ(Ui.Cursor(), crHourGlass);
    try {
      TBusyCursor inner;
      // Unwinding destroys inner, which must put back the cursor it found, the hourglass, and not
      // the default one.
      throw std::runtime_error("fails midway");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Ui.Cursor(), crHourGlass) << "the inner guard restores the outer hourglass";
  }
  EXPECT_EQ(Ui.Cursor(), crDefault);
}

TEST_F(UiServicesTest, StopRequestAndPendingEventsAreCounted) {
  // Polls 1 and 2 say no, poll 3 says stop, and poll 4 shows that the request stays on.
  Ui.RequestStopAtPoll(3);
  EXPECT_FALSE(UiServices().StopRequested());
  EXPECT_FALSE(UiServices().StopRequested());
  EXPECT_TRUE(UiServices().StopRequested());
  EXPECT_TRUE(UiServices().StopRequested());
  UiServices().ProcessMessages();
  EXPECT_EQ(Ui.StopPollCount(), 4);
  EXPECT_EQ(Ui.ProcessMessagesCount(), 1);
  // Without the reset clearing the request, the next poll would still say stop.
  Ui.Reset();
  EXPECT_TRUE(Ui.Calls().empty());
  EXPECT_FALSE(UiServices().StopRequested());
}

TEST(UiServicesAccessor, InstallsAndRestoresTheDefault) {
  TUiServices& headless = UiServices();
  TScriptedUiServices mine;
  TUiServices* previous = SetUiServices(&mine);
  EXPECT_EQ(&UiServices(), &mine);
  // The returned pointer shows that mine was the one installed until this call.
  EXPECT_EQ(SetUiServices(previous), &mine);
  EXPECT_EQ(&UiServices(), &headless);
  EXPECT_FALSE(UiServices().AskYesNo("c", "q")) << "the default never blocks and says No";
}

}  // namespace
