// The Options dialog: what it shows at opening, a rejected percentage that stores nothing (so
// Cancel afterwards changes nothing), OK storing everything, colours kept private until OK, the
// start-up drives with an absent drive's choice kept, and the folder verb on and off.
#include "ui/options/OptionsBox.h"

#include "charts/FolderColorsSetting.h"
#include "config/Registry.h"
#include "config/Settings.h"
#include "config/ShellVerb.h"
#include "scan/VolumeInfo.h"
#include "tests/config/RegistryScope.h"
#include "tests/shell/MessageAnswers.h"
#include "tests/support/Fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include "tests/support/LoadedSettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TDataHomeScope {
public:
  TDataHomeScope() : saved_(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", tree_.Root()); }
  ~TDataHomeScope() { qputenv("XDG_DATA_HOME", saved_); }

private:
  TFixtureTree tree_;
  QByteArray saved_;
};

// Drives C and D on folders of their own, a registry and a data folder of the test's own.
struct TOptionsEnv {
  TFixtureTree Folders;
  TRegistryScope Registry;
  TDataHomeScope Data;
  std::unique_ptr<TDriveScope> Drives;
  std::unique_ptr<TLoadedSettings> Settings;
  TOptionsEnv() {
    Folders.Dir("c");
    Folders.Dir("d");
    Drives = std::make_unique<TDriveScope>(
        std::vector<TDriveMapping>{{'C', Folders.Path("c")}, {'D', Folders.Path("d")}});
    Settings = std::make_unique<TLoadedSettings>();
  }
};

bool IsChecked(const TOptionsBox& box, QChar letter) {
  for (int i = 0; i < box.TheDrivesBox->count(); ++i)
    if (box.TheDrivesBox->item(i)->data(Qt::UserRole).toString() == QString(letter))
      return box.TheDrivesBox->item(i)->checkState() == Qt::Checked;
  return false;
}

}  // namespace

TEST(OptionsBoxWidget, OpensWithTheSettings) {
  TOptionsEnv env;
  env.Settings->Change([](TSettingValues& v) {
    v.DrivesToAutoScan = QStringLiteral("d");
    v.AutoCollapse = false;
  });
  TOptionsBox box(*env.Settings, nullptr);
  EXPECT_FALSE(box.Accepted);
  EXPECT_EQ(box.ediMinFileSection->text(), QStringLiteral("0.556"));
  EXPECT_EQ(box.ediMinFolderSection->text(), QStringLiteral("0.278"));
  EXPECT_EQ(box.ediMinTextSection->text(), QStringLiteral("1.389"));
  EXPECT_FALSE(box.chkAutoCollapse->isChecked());
  EXPECT_TRUE(box.chkAutoExpand->isChecked());
  EXPECT_EQ(box.lbColors->count(), PieColorCount);
  EXPECT_EQ(box.ListedLetters(), QStringLiteral("CD"));
  // The drives read as in every other drive list: the display name only, no letter in front.
  ASSERT_EQ(box.TheDrivesBox->count(), 2);
  EXPECT_EQ(box.TheDrivesBox->item(0)->text(), DriveDisplayName(QStringLiteral("C:\\")));
  EXPECT_TRUE(box.TheDrivesBox->item(1)->text().endsWith(QStringLiteral(" (D:)")));
  EXPECT_FALSE(box.TheDrivesBox->item(1)->text().startsWith(QLatin1Char('D')));
  EXPECT_FALSE(IsChecked(box, QLatin1Char('C')));
  EXPECT_TRUE(IsChecked(box, QLatin1Char('D')));
  EXPECT_FALSE(box.chkExplorerMenu->isChecked());  // no verb registered in this registry
}

TEST(OptionsBoxWidget, RejectedPercentageStoresNothing) {
  TOptionsEnv env;
  TMessageAnswers answers;
  TOptionsBox box(*env.Settings, nullptr);
  box.ProgramPath = QStringLiteral("/usr/bin/korvane");
  box.chkAutoExpand->setChecked(false);
  box.ediMinFileSection->setText(QStringLiteral("50"));
  TOptionsBox::SetColorPicker([](TColor) { return std::optional<TColor>(RgbToColor(9, 9, 9)); });
  box.lbColors->setCurrentRow(pcBarChartBars);
  box.TheColorButtonClick();
  TOptionsBox::SetColorPicker({});
  EXPECT_EQ(box.WorkColors[pcBarChartBars], RgbToColor(9, 9, 9));

  for (const char* bad : {"abc", "nan", "inf", "100.5", "-1"}) {
    SCOPED_TRACE(bad);
    answers.Asked.clear();
    box.ediMinFolderSection->setText(QString::fromLatin1(bad));
    box.cmdOKClick();
    ASSERT_EQ(answers.Asked.size(), 1u);
    EXPECT_EQ(answers.Asked[0].Text, QStringLiteral("\"%1\" is not a valid value for \"Show folders larger than\": enter a "
                                                   "percentage of the parent from 0 to 100.").arg(QString::fromLatin1(bad)));
    EXPECT_EQ(answers.Asked[0].Caption, QStringLiteral("Korvane"));
    EXPECT_EQ(answers.Asked[0].Icon, TMessageIcon::Error);
    EXPECT_FALSE(box.Accepted);
    EXPECT_DOUBLE_EQ((*env.Settings)->MinFileSectionAngle, DefaultMinFileSectionAngle);
    EXPECT_TRUE((*env.Settings)->AutoExpand);
    EXPECT_EQ((*env.Settings)->PieColors, DefaultPieColors);
    EXPECT_FALSE(ShellVerbRegistered().value_or(true));
  }
  // Cancel now: everything stays as it was.
  box.reject();
  EXPECT_FALSE(box.Accepted);
  EXPECT_TRUE((*env.Settings)->AutoExpand);
}

TEST(OptionsBoxWidget, OkStoresEverything) {
  TOptionsEnv env;
  TMessageAnswers answers;
  env.Settings->Change([](TSettingValues& v) { v.DrivesToAutoScan = QStringLiteral("T"); });  // a drive not mapped now
  TOptionsBox box(*env.Settings, nullptr);
  box.ProgramPath = QStringLiteral("/usr/bin/korvane");
  box.chkAutoExpand->setChecked(false);
  box.ediMinFileSection->setText(QStringLiteral("100"));
  box.ediMinFolderSection->setText(QStringLiteral("0"));
  box.cmdDefaultValuesClick();
  EXPECT_EQ(box.ediMinFileSection->text(), QStringLiteral("0.556"));
  box.ediMinTextSection->setText(QStringLiteral("25"));
  for (int i = 0; i < box.TheDrivesBox->count(); ++i) box.TheDrivesBox->item(i)->setCheckState(Qt::Checked);
  box.chkExplorerMenu->setChecked(true);
  box.cmdOKClick();
  EXPECT_TRUE(answers.Asked.empty());
  EXPECT_TRUE(box.Accepted);
  EXPECT_FALSE((*env.Settings)->AutoExpand);
  EXPECT_NEAR((*env.Settings)->MinFileSectionAngle, 2.0016, 1e-9);
  EXPECT_DOUBLE_EQ((*env.Settings)->MinTextSectionAngle, 90.0);
  EXPECT_EQ((*env.Settings)->DrivesToAutoScan, QStringLiteral("CDT"));
  EXPECT_EQ(ShellVerbRegistered(), true);
  EXPECT_TRUE(QFile::exists(QString::fromLocal8Bit(ShellVerbDesktopPath())));

  // Unchecking removes both keys and the desktop entry.
  TOptionsBox again(*env.Settings, nullptr);
  EXPECT_TRUE(again.chkExplorerMenu->isChecked());
  again.chkExplorerMenu->setChecked(false);
  again.cmdOKClick();
  EXPECT_EQ(ShellVerbRegistered(), false);
  TRegistry classes(TRegRoot::ClassesRoot);
  EXPECT_FALSE(classes.KeyExists(ShellVerbCommandKey));
  EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(ShellVerbDesktopPath())));
}

TEST(OptionsBoxWidget, DefaultColorsStayPrivateUntilOk) {
  TOptionsEnv env;
  env.Settings->Change([](TSettingValues& v) { v.PieColors[pcBackground] = RgbToColor(1, 1, 1); });
  TOptionsBox box(*env.Settings, nullptr);
  box.Button1Click();
  EXPECT_EQ(box.WorkColors, DefaultPieColors);
  EXPECT_EQ((*env.Settings)->PieColors[pcBackground], RgbToColor(1, 1, 1));
  box.reject();
  EXPECT_EQ((*env.Settings)->PieColors[pcBackground], RgbToColor(1, 1, 1));
  if (qEnvironmentVariableIsSet("KORVANE_GRAB_DIR")) {
    box.show();
    box.grab().save(qEnvironmentVariable("KORVANE_GRAB_DIR") + QStringLiteral("/options.png"));
  }
}

TEST(OptionsBoxWidget, ColourEachFolderIsStoredOnOkOnly) {
  TOptionsEnv env;
  FolderColorsSetting().Load((*env.Settings)->PieColors);
  {
    TOptionsBox box(*env.Settings, nullptr);
    ASSERT_TRUE(box.chkColorEachFolder->isChecked()) << "on for new settings";
    box.chkColorEachFolder->setChecked(false);
    box.reject();
  }
  EXPECT_TRUE(FolderColorsSetting().ColorEachFolder()) << "Cancel keeps it";
  TOptionsBox box(*env.Settings, nullptr);
  box.ProgramPath = QStringLiteral("/usr/bin/korvane");
  box.chkColorEachFolder->setChecked(false);
  box.cmdOKClick();
  ASSERT_TRUE(box.Accepted);
  EXPECT_FALSE(FolderColorsSetting().ColorEachFolder());
  TFolderColorsSetting stored;
  stored.Load(DefaultPieColors);
  EXPECT_FALSE(stored.ColorEachFolder()) << "kept in the settings file";
  EXPECT_EQ((*env.Settings)->PieColors, DefaultPieColors) << "the colour table is not touched";
  FolderColorsSetting().SetColorEachFolder(true);
}

TEST(OptionsBoxWidget, ScanHistoryChoicesAreCheckedStoredAndKept) {
  TOptionsEnv env;
  TMessageAnswers answers;
  TOptionsBox box(*env.Settings, nullptr);
  box.ProgramPath = QStringLiteral("/usr/bin/korvane");
  EXPECT_FALSE(box.chkSaveSnapshotAfterScan->isChecked()) << "off by default";
  EXPECT_TRUE(box.ediHistoryStore->text().isEmpty());
  box.chkSaveSnapshotAfterScan->setChecked(true);
  // A password in the URL is refused without repeating it, and nothing is stored.
  for (const char* bad : {"postgresql://ann:s3cret@db.example/korvane", "ftp://db/x"}) {
    SCOPED_TRACE(bad);
    answers.Asked.clear();
    box.ediHistoryStore->setText(QString::fromLatin1(bad));
    box.cmdOKClick();
    ASSERT_EQ(answers.Asked.size(), 1u);
    EXPECT_TRUE(answers.Asked[0].Text.startsWith(QStringLiteral("The scan history's store cannot be used: ")))
        << answers.Asked[0].Text.toStdString();
    EXPECT_FALSE(answers.Asked[0].Text.contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(box.Accepted);
    EXPECT_FALSE((*env.Settings)->SaveSnapshotAfterScan);
  }
  if (!qEnvironmentVariable("KORVANE_SHOTS_DIR").isEmpty()) {
    box.show();
    QApplication::processEvents();
    box.grab().save(qEnvironmentVariable("KORVANE_SHOTS_DIR") + QStringLiteral("/26-options.png"));
  }
  box.ediHistoryStore->setText(QStringLiteral(" postgresql://ann@db.example/korvane "));
  box.cmdOKClick();
  EXPECT_TRUE(box.Accepted);
  EXPECT_TRUE((*env.Settings)->SaveSnapshotAfterScan);
  EXPECT_EQ((*env.Settings)->HistoryStore, QStringLiteral("postgresql://ann@db.example/korvane"));
  // Saved and read again with the other values.
  env.Settings->Save();
  TSettings reread;
  reread.Load();
  EXPECT_TRUE(reread->SaveSnapshotAfterScan);
  EXPECT_EQ(reread->HistoryStore, QStringLiteral("postgresql://ann@db.example/korvane"));
}

// Opened from a window low on the screen, the dialog opens wholly on the available area, its
// buttons included (it used to be placed at a size it did not show at, its bottom off the screen).
TEST(OptionsBoxWidget, OpensWhollyOnTheAvailableArea) {
  TOptionsEnv env;
  QWidget owner;
  QScreen* screen = owner.screen();
  ASSERT_NE(screen, nullptr);
  const QRect avail = screen->availableGeometry();
  owner.setGeometry(avail.x() + 10, avail.y() + avail.height() - 120, 500, 100);
  TOptionsBox box(*env.Settings, &owner);
  box.show();
  EXPECT_TRUE(avail.contains(box.frameGeometry())) << box.frameGeometry().y() << "+" << box.frameGeometry().height();
  for (QWidget* button : {static_cast<QWidget*>(box.cmdOK), static_cast<QWidget*>(box.cmdHelp)}) {
    const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
    EXPECT_TRUE(avail.contains(onScreen));
  }
}
