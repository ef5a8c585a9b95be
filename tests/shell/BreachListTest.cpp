// The list of values outside their records: every value, in a window the tuner can keep
// open beside the screens or copy, with where each is set. It opens beside the message
// that says how many there are and points to it, wherever the program tells such a list
// (a tune opened, a refused write), and is painted whole at 1280 x 800. With no screen
// that shows them (the fake screens here), the values are named as the ECU names them.

#include "ShellWindowsFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "FrmBreachList.h"
#include "GuiTestUtil.h"
#include "RecordImage.h"

namespace breach_list_test {

using namespace shelltest;
namespace qa = quillon::accessors;

class BreachListTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        StartDM();
        dm->SettingPlace = [](const QString &Name) { return QStringLiteral("Screen of ") + Name.section(QLatin1Char(' '), 0, 0); };
        // The image was never read from an ECU: its blank settings, which a write counts
        // as values, are brought inside their records first, so only the values each
        // test plants are listed.
        quillon::test::KeepToRecords(port());
    }
};

TEST_F(BreachListTest, EveryValueIsListedWithItsPlaceAndCanBeCopied)
{
    // A tune with twelve anti-lag cells outside their record (2 to 190, or the blank 0).
    const uint32_t antiLag = qa::RowOf(qa::row_AntiLagMap).Location;
    for (uint32_t c = 0; c < 12; ++c) port().MapImage[antiLag + c] = uint8_t(191 + c);
    port().AlreadyReadFromFile = true;
    const QString tune = QDir(dir.path()).filePath(QStringLiteral("twelve.JTN"));
    ASSERT_TRUE(dm->SaveTuneToFile(false, tune)) << dm->LastFileError.toStdString();
    for (uint32_t c = 0; c < 12; ++c) port().MapImage[antiLag + c] = 100;

    main().show();
    dialogs.Messages.clear();
    dialogs.Files = {tune};
    main().OpenTuneFile1->trigger();
    // The message says how many and where they are listed, and names none of them.
    ASSERT_EQ(dialogs.Messages.size(), 1u) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(dialogs.Messages[0].Text.startsWith("The tune file")) << dialogs.Messages[0].Text.toStdString();
    EXPECT_EQ(dialogs.Messages[0].Text.count(QLatin1Char('\n')), 1) << dialogs.Messages[0].Text.toStdString();
    EXPECT_TRUE(dialogs.Messages[0].Text.endsWith("All 12 are listed in the window \"Values outside their records\"."))
        << dialogs.Messages[0].Text.toStdString();
    EXPECT_FALSE(dialogs.Messages[0].Text.contains("AntiLagMap")) << dialogs.Messages[0].Text.toStdString();

    // The window lists all twelve, each with its place.
    TfrmBreachList *list = main().BreachListWindow();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(list->isModal());
    EXPECT_TRUE(list->TitleLabel->text().startsWith(dialogs.Messages[0].Text.section(QLatin1Char('\n'), 0, 0)))
        << list->TitleLabel->text().toStdString();
    EXPECT_TRUE(list->TitleLabel->text().endsWith("12 values:")) << list->TitleLabel->text().toStdString();
    ASSERT_EQ(list->List->rowCount(), 12);
    for (int r = 0; r < 12; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(list->List->item(r, 0)->text(), QStringLiteral("Screen of AntiLagMap"));
        EXPECT_EQ(list->List->item(r, 1)->text(), QStringLiteral("AntiLagMap [%1, 0]").arg(r));
        EXPECT_EQ(list->List->item(r, 2)->text(), QString());
        EXPECT_EQ(list->List->item(r, 3)->text(), QString::number(191 + r));
        EXPECT_EQ(list->List->item(r, 4)->text(), QStringLiteral("2 to 190 (or 0)"));
    }

    // Copy: the whole list as lines of tab-separated fields, under a heading.
    QApplication::clipboard()->clear();
    QTest::mouseClick(list->CopyButton, Qt::LeftButton);
    QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], QStringLiteral("Where it is set\tSetting\tCell [row, column]\tHolds\tAllowed"));
    EXPECT_EQ(lines[12], QStringLiteral("Screen of AntiLagMap\tAntiLagMap [11, 0]\t\t202\t2 to 190 (or 0)"));
    // The selected rows only, with the key.
    list->List->selectRow(3);
    QTest::keyClick(list->List, Qt::Key_C, Qt::ControlModifier);
    lines = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith("Screen of AntiLagMap\tAntiLagMap [3, 0]\t\t194\t")) << lines[1].toStdString();
    // No screen shows these values: there is nowhere to go.
    EXPECT_FALSE(list->GoToButton->isEnabled());

    // Painted whole, and it fits a laptop's screen.
    EXPECT_LE(list->width(), 1280);
    EXPECT_LE(list->height(), 800);
    EXPECT_LE(list->minimumWidth(), 1280);
    EXPECT_LE(list->minimumHeight(), 800);
    quillon::test::SaveSnapshot(list, QStringLiteral("BreachList_TuneOpened"));

    // Closed, it comes back with the next list: Write To ECU refuses the tune.
    QTest::mouseClick(list->CloseButton, Qt::LeftButton);
    EXPECT_FALSE(list->isVisible());
    dialogs.Messages.clear();
    EXPECT_FALSE(dm->WriteTuneToECU());
    ASSERT_EQ(dialogs.Messages.size(), 1u) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(dialogs.Messages[0].Text.contains("All 12 are listed in the window \"Values outside their records\"."))
        << dialogs.Messages[0].Text.toStdString();
    // The ECU holds none of them, as far as the program knows: it was never read.
    EXPECT_TRUE(dialogs.Messages[0].Text.endsWith(TVykComPort::ReadEcuFirstText())) << dialogs.Messages[0].Text.toStdString();
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->TitleLabel->text().startsWith("The tune was not written to the ECU")) << list->TitleLabel->text().toStdString();
    EXPECT_EQ(list->List->rowCount(), 12);
}

// One value: the list says so in the singular.
TEST_F(BreachListTest, OneValueIsListedToo)
{
    const uint32_t antiLag = qa::RowOf(qa::row_AntiLagMap).Location;
    port().MapImage[antiLag + 5] = 255;
    port().AlreadyReadFromFile = true;
    dialogs.Messages.clear();
    EXPECT_FALSE(dm->WriteTuneToECU());
    TfrmBreachList *list = main().BreachListWindow();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->List->rowCount(), 1);
    EXPECT_EQ(list->List->item(0, 1)->text(), QStringLiteral("AntiLagMap [5, 0]"));
    EXPECT_TRUE(dialogs.Messages[0].Text.contains("It is listed in the window \"Values outside their records\"."))
        << dialogs.Messages[0].Text.toStdString();
    EXPECT_TRUE(list->TitleLabel->text().endsWith("1 value:")) << list->TitleLabel->text().toStdString();
}

} // namespace breach_list_test
