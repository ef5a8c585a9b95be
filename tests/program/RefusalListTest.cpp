// The whole program with every screen on a simulated ECU: every refusal of values
// outside their records (a grid's commit, a bound control's write, a tune opened) fills
// the one list window whole, each value as its screen shows it (its unit, its label, its
// cell as [row, column] counted from 1, row 1 at the top as the grid draws it) with where it is
// set; the message says how many there are and points to the window; "Go To" and a
// double-click open the screen on the value's cell.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "RevLimits.h"
#include "DemoTune.h"
#include "FrmBreachList.h"
#include "FrmMain.h"
#include "GuiTestUtil.h"
#include "LinkWaits.h"
#include "ProgramOnSimulator.h"
#include "VEInjectorScale.h"
#include "VYKSpinEdit.h"
#include "VYKEdit.h"
#include "VykGrid.h"
#include "link/accessors/AccessorRecord.h"
#include "PendingChanges.h"

using namespace shelltest;

namespace refusal_list_test {

using quillon::TMsgResult;
using quillon::ecusim::Space;
namespace qa = quillon::accessors;

// The anti-lag map's record as literals: 2 to 190, shown as (raw - 127) x 0.5 degrees
// to two places; a blank 0 (shown -63.50) is a value a write may not leave unless the ECU holds it.
constexpr uint32_t kAntiLag = 36352;
constexpr int kPlanted = 7;

class RefusalList : public programtest::ProgramOnSimulator
{
protected:
    void SetUp() override
    {
        // The ECU holds 100 in the anti-lag cells the tests plant blanks in.
        ASSERT_NO_FATAL_FAILURE(StartProgram("127.0.6.83", TMsgResult::Yes, true, [this] {
            for (uint32_t k = 0; k < uint32_t(kPlanted); ++k) sim->WriteByte(Space::OffChip, kAntiLag + k, 100);
        }));
        ignition = dm->Windows.ScreenInSlot(SlotIgnition).Window;
        ASSERT_NE(ignition, nullptr);
        grid = ignition->findChild<TVykGrid *>(QStringLiteral("AntiLagGrid"));
        ASSERT_NE(grid, nullptr);
        ASSERT_GE(grid->ColCount(), 12);
        ASSERT_GE(grid->RowCount(), 3);
    }
    // The grid cell showing the ECU's column and row, found by the grid's own mapping.
    std::pair<int, int> CellOf(int EcuColumn, int EcuRow) const
    {
        int col = -1, row = -1;
        for (int c = 1; c < grid->ColCount(); ++c)
            if (grid->EcuColumn(c) == EcuColumn) col = c;
        for (int r = 1; r < grid->RowCount(); ++r)
            if (grid->EcuRow(r) == EcuRow) row = r;
        return {col, row};
    }
    TfrmBreachList *List() { return main().BreachListWindow(); }
    QString Field(int Row, int Column) { return List()->List->item(Row, Column)->text(); }

    QWidget *ignition = nullptr;
    TVykGrid *grid = nullptr;
};

TEST_F(RefusalList, AGridCommitRefusingSevenCellsListsEveryOneAsTheGridShowsIt)
{
    EXPECT_EQ(qa::RowOf(qa::row_AntiLagMap).Location, kAntiLag);
    EXPECT_EQ(qa::RangeOf(qa::row_AntiLagMap), (qa::RawRange{2, 190}));
    // Seven blanks the ECU does not hold, in the first block of the map.
    // They are the tuner's changes (a partial write carries no other bytes of the image).
    for (uint32_t k = 0; k < uint32_t(kPlanted); ++k) port().MapImage[kAntiLag + k] = 0;
    port().PendingChanges().NoteChange(false, kAntiLag, kPlanted, true);
    const auto before = sim->ReadBytes(Space::OffChip, kAntiLag, 256);
    // Page Up on three by two cells beside them (ECU columns 8 to 10 of rows 0 and 1):
    // a selection committed by its block, which holds the blanks.
    const auto [c8, r0] = CellOf(8, 0);
    const auto [c10, r1] = CellOf(10, 1);
    ASSERT_TRUE(c8 > 0 && c10 > 0 && r0 > 0 && r1 > 0);
    ignition->show();
    grid->SetCol(c8);
    grid->SetRow(r1);
    grid->SetSelection({std::min(c8, c10), std::min(r0, r1), std::max(c8, c10), std::max(r0, r1)});
    sim->ClearLog();
    QTest::keyClick(grid, Qt::Key_PageUp);
    EXPECT_EQ(sim->ReadBytes(Space::OffChip, kAntiLag, 256), before) << "nothing reached the ECU";

    // One message: how many, and where they are listed; no value is named there.
    ASSERT_EQ(dialogs.Messages.size(), 1u) << dialogs.Texts().join('|').toStdString();
    const QString told = dialogs.Messages[0].Text;
    EXPECT_TRUE(told.contains("7 values")) << told.toStdString();
    EXPECT_TRUE(told.contains("\"Values outside their records\"")) << told.toStdString();
    EXPECT_FALSE(told.contains("more")) << told.toStdString();

    // The window lists all seven, as the anti-lag grid shows them.
    ASSERT_NE(List(), nullptr);
    EXPECT_TRUE(List()->isVisible());
    ASSERT_EQ(List()->List->rowCount(), kPlanted);
    EXPECT_TRUE(List()->TitleLabel->text().endsWith("7 values:")) << List()->TitleLabel->text().toStdString();
    for (int k = 0; k < kPlanted; ++k) {
        SCOPED_TRACE(k);
        const auto [c, r] = CellOf(k, 0);
        ASSERT_TRUE(c > 0 && r > 0);
        EXPECT_EQ(Field(k, 0), QStringLiteral("Ignition Timing (F4) > Turbo Anti Lag"));
        EXPECT_EQ(Field(k, 1), QStringLiteral("Turbo Anti Lag"));
        // Counted from 1, row 1 at the top: the ECU's row 0 is the grid's last row.
        EXPECT_EQ(Field(k, 2), QStringLiteral("[%1, %2]").arg(r).arg(c));
        EXPECT_EQ(Field(k, 2), QStringLiteral("[%1, %2]").arg(grid->RowCount() - 1).arg(k + 1));
        EXPECT_EQ(Field(k, 3), QStringLiteral("-63.50"));
        EXPECT_EQ(Field(k, 4), QStringLiteral("-62.50 to 31.50"));
    }
    quillon::test::SaveSnapshot(List(), QStringLiteral("RefusalList_GridCommit"));

    // Go To on the fifth: the ignition screen in front, the anti-lag page showing and
    // the cell selected.
    List()->List->setCurrentCell(4, 0);
    ASSERT_TRUE(List()->GoToButton->isEnabled());
    QTest::mouseClick(List()->GoToButton, Qt::LeftButton);
    const auto [c4, r04] = CellOf(4, 0);
    EXPECT_TRUE(ignition->isVisible());
    EXPECT_TRUE(grid->isVisible()) << "the anti-lag page is the one showing";
    EXPECT_EQ(grid->Col(), c4);
    EXPECT_EQ(grid->Row(), r04);
    EXPECT_EQ(grid->Selection().Left, c4);
    EXPECT_EQ(grid->Selection().Top, r04);
    // A double-click on the second does the same.
    grid->SetCol(c8);
    const QRect second = List()->List->visualItemRect(List()->List->item(1, 2));
    ASSERT_TRUE(List()->List->viewport()->rect().contains(second.center()));
    QTest::mouseClick(List()->List->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(grid->Col(), c8) << "a click only selects the row";
    QTest::mouseDClick(List()->List->viewport(), Qt::LeftButton, {}, second.center());
    const auto [c1, r01] = CellOf(1, 0);
    EXPECT_EQ(grid->Col(), c1);
    EXPECT_EQ(grid->Row(), r01);
    ExpectEcuDiffers("the refused step of the six cells is not in the ECU");
}

// A bound control's write the link refuses: the ignition delay (record 0 to 25, shown
// on the ECU Setup screen four times the raw value) written 26 by an edit of its own.
TEST_F(RefusalList, ABoundControlsRefusalIsListedInTheScreensUnits)
{
    const qa::Row &delay = qa::RowOf(qa::row_IgnitionDelay);
    EXPECT_EQ(qa::RangeOf(delay), (qa::RawRange{0, 25}));
    const uint8_t held = port().ParameterImage[delay.Location - TVykComPort::ParameterFirstLoc];
    TVYKEdit edit;
    edit.SetECU_ComPort(&port());
    edit.SetECU_MemLocation(uint16_t(delay.Location));
    edit.setText(QStringLiteral("26"));
    edit.show();
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(port().ParameterImage[delay.Location - TVykComPort::ParameterFirstLoc], held);

    ASSERT_EQ(dialogs.Messages.size(), 1u) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(dialogs.Messages[0].Text.contains("1 value outside its record")) << dialogs.Messages[0].Text.toStdString();
    EXPECT_TRUE(dialogs.Messages[0].Text.contains("\"Values outside their records\""));
    ASSERT_NE(List(), nullptr);
    ASSERT_EQ(List()->List->rowCount(), 1);
    EXPECT_TRUE(Field(0, 0).startsWith("ECU Setup (F2) > ")) << Field(0, 0).toStdString();
    EXPECT_EQ(Field(0, 2), QString());
    EXPECT_EQ(Field(0, 3), QStringLiteral("104"));
    EXPECT_EQ(Field(0, 4), QStringLiteral("0 to 100"));
    // Go To opens the ECU Setup screen on the control.
    QWidget *setup = dm->Windows.ScreenInSlot(SlotSetup).Window;
    ASSERT_TRUE(List()->GoToRow(0));
    EXPECT_TRUE(setup->isVisible());
    QWidget *control = setup->findChild<QWidget *>(QStringLiteral("ignDelay"));
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->isVisible()) << "its page is the one showing";
}

// The injector scale for 100 % efficiency is not worked out from a cylinder count
// outside its record: the warning counts it and points to the one list, which shows it
// where the screens set it.
TEST_F(RefusalList, AComputationStoppedByAValueOutsideItsRecordListsIt)
{
    const uint32_t cylinders = qa::RowOf(qa::row_NumberOfCylinders).Location - TVykComPort::ParameterFirstLoc;
    const uint8_t held = port().ParameterImage[cylinders];
    {
        // A count no screen could give, put in the image for the computation to meet.
        const auto poked = ecuCheck.AllowEcuDifferenceWhile(quillon::ecusim::Space::OnChip, 0x13FC00 + cylinders, 1,
                                                            "a cylinder count put in the image only");
        port().ParameterImage[cylinders] = 5;
        TVYKSpinEdit scale;
        const quillon::screens::TCalcInjScale calc = [](double, double, double, uint16_t, uint16_t) { return 10.0; };
        dialogs.Messages.clear();
        EXPECT_FALSE(quillon::screens::WriteVEInjectorScale(scale, port(), calc, true));
        port().ParameterImage[cylinders] = held;
    }
    ASSERT_EQ(dialogs.Messages.size(), 1u) << dialogs.Texts().join('|').toStdString();
    const QString told = dialogs.Messages[0].Text;
    EXPECT_TRUE(told.startsWith("The injector scale for 100 % efficiency")) << told.toStdString();
    EXPECT_TRUE(told.contains("It is listed in the window \"Values outside their records\".")) << told.toStdString();
    EXPECT_FALSE(told.contains("NumberOfCylinders")) << "named in the list as the screen names it";
    ASSERT_NE(List(), nullptr);
    ASSERT_EQ(List()->List->rowCount(), 1);
    EXPECT_TRUE(Field(0, 0).startsWith("ECU Setup (F2) > ")) << Field(0, 0).toStdString();
    EXPECT_TRUE(Field(0, 3).startsWith(QStringLiteral("5 "))) << Field(0, 3).toStdString(); // not an item of the list
}

// A tune opened with twelve anti-lag values outside their record: the window lists all
// twelve in the grid's degrees and cells; the message only counts them.
TEST_F(RefusalList, ATuneOpenedListsEveryValueAsTheGridShowsIt)
{
    for (uint32_t c = 0; c < 12; ++c) port().MapImage[kAntiLag + c] = uint8_t(191 + c);
    const QString tune = QDir(dir.path()).filePath(QStringLiteral("twelve.JTN"));
    // Rev limits as the level allows already: the save changes nothing else.
    quillon::revlimits::CapImage(port().ParameterImage, port().ECUPELLAM());
    ASSERT_TRUE(dm->SaveTuneToFile(false, tune)) << dm->LastFileError.toStdString();
    ASSERT_TRUE(dm->LastSaveCapped.isEmpty());
    for (uint32_t c = 0; c < 12; ++c) port().MapImage[kAntiLag + c] = 100;
    dialogs.Messages.clear();
    dialogs.Files = {tune};
    dialogs.DefaultAnswer = TMsgResult::No;
    ExpectEcuDiffers("a tune opened on line only loads until Write To ECU");
    main().OpenTuneFile1->trigger();
    QStringList texts = dialogs.Texts().filter("holds values no entry could give");
    ASSERT_EQ(texts.size(), 1) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(texts[0].contains("All 12 are listed")) << texts[0].toStdString();
    EXPECT_FALSE(texts[0].contains("AntiLagMap")) << texts[0].toStdString();
    ASSERT_NE(List(), nullptr);
    ASSERT_EQ(List()->List->rowCount(), 12);
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        const auto [c, r] = CellOf(k, 0);
        EXPECT_EQ(Field(k, 2), QStringLiteral("[%1, %2]").arg(r).arg(c));
        // (191 + k - 127) x 0.5
        EXPECT_EQ(Field(k, 3), QString::number(32.0 + 0.5 * k, 'f', 2));
        // A tune may hold the blank.
        EXPECT_EQ(Field(k, 4), QStringLiteral("-62.50 to 31.50 (or -63.50)"));
    }
}

// The quit question's send with two changes of columns kept after their refusal, one
// on each screen's maps, each refused for a value outside its record that the ECU
// holds only where the change moves it from (the anti-lag map's blank, a cam map's
// 251): the send makes both refused writes, reading the ECU before each. One command,
// one message, and the list holds both values.
TEST_F(RefusalList, OneCommandWhoseWritesAreRefusedOneAfterAnotherTellsThemInOneMessage)
{
    QWidget *fuelScreen = dm->Windows.ScreenInSlot(SlotFuel).Window;
    ASSERT_NE(fuelScreen, nullptr);
    TVykGrid *fuelMap = fuelScreen->findChild<TVykGrid *>(QStringLiteral("LoadGrid"));
    TVykGrid *cams = fuelScreen->findChild<TVykGrid *>(QStringLiteral("ICamGrid"));
    TVykGrid *ignMap = ignition->findChild<TVykGrid *>(QStringLiteral("IgnitionGrid"));
    ASSERT_TRUE(fuelMap && cams && ignMap);
    ASSERT_GE(fuelMap->ColCount(), 7);
    ASSERT_GE(ignMap->ColCount(), 7);
    // A cell right of column 3, which an insertion at column 3 moves to another ECU column.
    const auto ecuCell = [](TVykGrid *G, uint32_t Base) {
        const int c = G->ECU_DescendingCols() ? 2 : 5, r = 3;
        return Base + 48 * uint32_t(G->EcuRow(r)) + uint32_t(G->EcuColumn(c));
    };
    constexpr uint32_t kCams = 6144;
    EXPECT_EQ(qa::RangeOf(qa::row_ICamMap), (qa::RawRange{0, 250}));
    sim->WriteByte(Space::OffChip, ecuCell(grid, kAntiLag), 0);
    sim->WriteByte(Space::OffChip, ecuCell(cams, kCams), 251);
    dialogs.DefaultAnswer = TMsgResult::Yes;
    main().ReadFromECU1->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(port().MapImage[ecuCell(cams, kCams)], 251) << dialogs.Texts().join('|').toStdString();
    ASSERT_EQ(port().MapImage[ecuCell(grid, kAntiLag)], 0);

    // Insert Column at column 3 of each screen's map 1, refused, and kept.
    for (TVykGrid *map : {fuelMap, ignMap}) {
        SCOPED_TRACE(map->objectName().toStdString());
        map->window()->show();
        map->setFocus();
        map->SetCol(3);
        map->SetRow(3);
        dialogs.Messages.clear();
        QTest::keyClick(map, Qt::Key_Right, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialogs.Texts().join('|').contains("Nothing was sent to the ECU")) << dialogs.Texts().join('|').toStdString();
        ASSERT_TRUE(map->ChangeRefused());
    }
    ASSERT_TRUE(fuelMap->ChangeRefused()) << "still kept";
    ASSERT_EQ(quillon::bound::TVykGridLogic::PendingChanges().size(), 2u);

    // A pause, as between a tuner's commands: the program idle, and what it read for
    // them no longer taken as what the ECU holds now.
    ASSERT_TRUE(WaitFor([&] {
        return !quillon::TLinkWaits::Waiting() && !port().Session().Current(false, ecuCell(cams, kCams)) &&
               !port().Session().Current(false, ecuCell(grid, kAntiLag));
    }));
    // Quit, and send what the ECU does not hold: each change reads the ECU around it
    // (the reads' waits run the event loop), then is refused.
    dialogs.Messages.clear();
    EXPECT_FALSE(main().close());
    const QStringList refused = dialogs.Texts().filter(QStringLiteral("\"Values outside their records\""));
    EXPECT_EQ(refused.size(), 1) << dialogs.Texts().join('|').toStdString();
    // The list holds both.
    ASSERT_NE(List(), nullptr);
    ASSERT_EQ(List()->List->rowCount(), 2);
    const QString listed = Field(0, 1) + '|' + Field(1, 1);
    EXPECT_TRUE(listed.contains("Turbo Anti Lag")) << listed.toStdString();
    EXPECT_TRUE(listed.contains("CAM")) << listed.toStdString();
    for (TVykGrid *map : {fuelMap, ignMap}) EXPECT_TRUE(map->ChangeRefused()) << map->objectName().toStdString();
    ExpectEcuDiffers("both changes of columns kept, refused, and not sent");
}

} // namespace refusal_list_test
