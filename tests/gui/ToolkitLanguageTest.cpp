// The toolkit's own words in the chosen language: the texts Qt's translations lack come from the language
// file's "Toolkit" section, nothing else is answered from there, and the file dialogs write their
// sizes and dates in the chosen language's locale, not the system's.
#include "gui/ToolkitLanguage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QLocale>
#include <QTest>
#include <QTranslator>
#include <QTreeView>

#include <fstream>
#include <memory>
#include <string>

#include "common/TestEnv.h"
#include "gui/LanguageFixture.h"
#include "platform/SysUtils.h"

namespace {

QString Ask(const char* aContext, const char* aSource, const char* aDisambiguation = nullptr) {
  return QCoreApplication::translate(aContext, aSource, aDisambiguation);
}

TEST(ToolkitTextTranslator, AnswersOnlyItsOwnTexts) {
  const std::unique_ptr<QTranslator> words = MakeToolkitTextTranslator({{"FOLDERTYPE", "資料夾"}, {"OTHER", "x"}});
  ASSERT_NE(words, nullptr);
  QCoreApplication::installTranslator(words.get());
  EXPECT_EQ(Ask("QAbstractFileIconProvider", "Folder", "All other platforms"), QString("資料夾"));
  // Another disambiguation, another context, a text it has no words for: Qt's own answer.
  EXPECT_EQ(Ask("QAbstractFileIconProvider", "Folder", "Match Windows Explorer"), QString("Folder"));
  EXPECT_EQ(Ask("QFileDialog", "Folder"), QString("Folder"));
  EXPECT_EQ(Ask("QAbstractFileIconProvider", "Drive"), QString("Drive"));
  QCoreApplication::removeTranslator(words.get());
}

TEST(ToolkitTextTranslator, NoneWithoutWords) {
  EXPECT_EQ(MakeToolkitTextTranslator({}), nullptr);
  EXPECT_EQ(MakeToolkitTextTranslator({{"FOLDERTYPE", ""}, {"Other", "x"}}), nullptr);
}

// Every text has a key of its own: the generator writes one line per key.
TEST(ToolkitTexts, KeysAreUnique) {
  const std::vector<TToolkitText>& texts = ToolkitTexts();
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (std::size_t j = i + 1; j < texts.size(); ++j) EXPECT_STRNE(texts[i].Key, texts[j].Key);
}

struct TDateCase {
  const char* Name;
  const char* Locale;
  const char* Written;
};
void PrintTo(const TDateCase& aCase, std::ostream* aOs) { *aOs << aCase.Name; }

class FileListDates : public testing::TestWithParam<TDateCase> {};

TEST_P(FileListDates, AreWrittenInTheLocalesShortForm) {
  const QLocale locale(GetParam().Locale);
  const QDateTime at(QDate(2026, 12, 17), QTime(14, 30, 5));
  EXPECT_EQ(locale.toString(at, FileListDateTimeFormat(locale)).toStdString(), GetParam().Written);
}

INSTANTIATE_TEST_SUITE_P(Locales, FileListDates,
                         testing::Values(TDateCase{"TraditionalChinese", "zh_TW", "2026/12/17 下午2:30"},
                                         TDateCase{"English", "en", "12/17/26 2:30 PM"}),
                         [](const testing::TestParamInfo<TDateCase>& aInfo) { return std::string(aInfo.param.Name); });

// A file dialog under a language that names the type of a folder: the list says it in those words,
// and writes the sizes and dates in that language's locale.
class ToolkitDialog : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    FLocale = QLocale();
  }
  void TearDown() override {
    StopTranslater();
    QLocale::setDefault(FLocale);
    LanguageTest::TearDown();
  }
  QLocale FLocale;
};

TEST_F(ToolkitDialog, ListsFoldersSizesAndDatesInTheChosenLanguage) {
  const std::string folder = MakeTempDir("listed");
  ASSERT_TRUE(ForceDirectories(folder + "/sub"));
  { std::ofstream(folder + "/a.txt") << std::string(2048, 'x'); }
  const QDateTime at(QDate(2026, 3, 4), QTime(9, 5));
  utimbuf times{at.toSecsSinceEpoch(), at.toSecsSinceEpoch()};
  ASSERT_EQ(utime((folder + "/a.txt").c_str(), &times), 0);
  QWidget form;
  T->SwitchLanguage(&form, Write("Chinese.lang", "[Application]\nLocale=zh_TW\n[Toolkit]\nFolderType=資料夾\n"), false);
  const QLocale chinese("zh_TW");

  std::vector<std::vector<QString>> rows;
  WhenModalShown([&](QWidget* aDialog) {
    auto* list = aDialog->findChild<QTreeView*>("treeView");
    ASSERT_NE(list, nullptr);
    // The list fills from a thread of Qt's: its rows come as the events are handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 2; }));
    for (int row = 0; row < 2; ++row) {
      std::vector<QString> columns;
      for (int column = 0; column < 4; ++column)
        columns.push_back(list->model()->index(row, column, list->rootIndex()).data().toString());
      rows.push_back(columns);
    }
    static_cast<QDialog*>(aDialog)->reject();
  });
  TFileDialogOptions options;
  options.InitialDir = folder;
  std::string name;
  EXPECT_FALSE(FServices.OpenFileDialog(options, name));
  ASSERT_EQ(rows.size(), 2u);
  const auto& folderRow = rows[0][0] == "sub" ? rows[0] : rows[1];
  const auto& fileRow = rows[0][0] == "sub" ? rows[1] : rows[0];
  EXPECT_EQ(folderRow[2], QString("資料夾"));
  EXPECT_EQ(fileRow[1], chinese.formattedDataSize(2048));
  EXPECT_EQ(fileRow[3], QString("2026/3/4 上午9:05"));
}

}  // namespace
