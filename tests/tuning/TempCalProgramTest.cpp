// The calibration screen and the injector size calculator in the program: registered
// with the data module as the program registers them, reached from the main window's
// tree (pages by index) and menu, and the calibration files through the data
// module's real file code: a saved curve opens again, and a file without a
// calibration record is refused.
#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QTabWidget>
#include <QTest>

#include "FrmMain.h"
#include "ScriptedDialogs.h"
#include "ShellWindowsFixture.h"
#include "TuningWindows.h"
#include "VykGrid.h"

using namespace shelltest;
using namespace quillon::tuning;

namespace {

class CalibrationInTheProgram : public ShellFixture
{
protected:
    void Start()
    {
        WithoutScreens = {"TfrmTempCal"};
        StartDM({});
        quillon::shell::RegisterTuningWindows(*dm);
        dm->Windows.CreateAll();
        main().show();
    }
    TfrmTempCal &Cal() { return *dm->Windows.As<TfrmTempCal>("TfrmTempCal"); }
    QTreeWidgetItem *Node(const char *Text) { return TfrmMain::FindTreeNode(main().ActiveTree, Text, false); }
};

} // namespace

TEST_F(CalibrationInTheProgram, TheTreeReachesEveryPageAndTheMenuTheCalculator)
{
    Start();
    ASSERT_NE(dm->Windows.As<TfrmTempCal>("TfrmTempCal"), nullptr);
    QTreeWidgetItem *root = Node("Sensor Calibration (F7)");
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < root->childCount(); ++i) {
        main().ClickNode(root->child(i), false);
        EXPECT_TRUE(Cal().isVisible()) << i;
        EXPECT_EQ(Cal().PageControl12->currentIndex(), i) << root->child(i)->text(0).toStdString();
    }

    QAction *item = nullptr;
    for (QAction *a : main().MenuActions())
        if (a->text() == QStringLiteral("Injector Size Calculator")) item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    auto *calc = dm->Windows.As<TfrmInjectorCalc>("TfrmInjectorCalc");
    ASSERT_NE(calc, nullptr);
    EXPECT_TRUE(calc->isVisible());
    QTest::mouseClick(calc->Button2, Qt::LeftButton);
    EXPECT_FALSE(calc->isVisible());
}

TEST_F(CalibrationInTheProgram, CalibrationFilesRoundTripAndAFileWithoutTheRecordIsRefused)
{
    Start();
    quillon::test::ScriptedDialogs dialogs;
    Cal().show();
    Cal().PageControl12->setCurrentIndex(cpLoad);
    for (int c = 1; c <= 21; ++c) Cal().LoadCalGrid->SetBaseValue(c, 1, uint16_t(30 * c));
    const QString folder = dir.path();
    dialogs.Files.push_back(folder + QStringLiteral("/baro"));
    QTest::mouseClick(Cal().Components.As<QAbstractButton>(QStringLiteral("SaveLoad")), Qt::LeftButton);
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/baro.JCL"))) << dialogs.Texts().join(' ').toStdString();
    EXPECT_EQ(dialogs.FileRequests.back().Folder, dm->CalibrationFolder);

    for (int c = 1; c <= 21; ++c) Cal().LoadCalGrid->SetBaseValue(c, 1, 0);
    dialogs.Files.push_back(folder + QStringLiteral("/baro.JCL"));
    QTest::mouseClick(Cal().Components.As<QAbstractButton>(QStringLiteral("OpenLoad")), Qt::LeftButton);
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join(' ').toStdString();
    EXPECT_EQ(Cal().LoadCalGrid->GetBaseValue(21, 1), 630);

    // A target air/fuel file renamed: it loads, but holds no calibration.
    QTemporaryDir other;
    dm->AutoTuneTable->Close();
    ASSERT_TRUE(dm->SaveAutoTuneToFile(other.path() + QStringLiteral("/afr.JCL")));
    dialogs.Files.push_back(other.path() + QStringLiteral("/afr.JCL"));
    QTest::mouseClick(Cal().Components.As<QAbstractButton>(QStringLiteral("OpenLoad")), Qt::LeftButton);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(dialogs.Messages[0].Text.contains(QStringLiteral("holds no calibration")));
    EXPECT_EQ(Cal().LoadCalGrid->GetBaseValue(21, 1), 630);
}
