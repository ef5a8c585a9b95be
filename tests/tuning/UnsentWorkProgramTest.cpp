// The program with the fuel screen, its ECU read, then gone: a value typed into a
// bound control and a map cell entered while it is away are not the ECU's. They show
// red, the main window counts them ("2 changes not in the ECU"), the quit question
// and Read From ECU name them by screen and label; they stay so until the ECU holds
// them, and go with the first value it takes once back (read from the simulator's
// memory).
#include <QAction>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "BoundWidgetUtil.h"
#include "FrmHeadings.h"
#include "FuelTestUtil.h"
#include "FrmMain.h"
#include "GuiTestUtil.h"
#include "ModalRunner.h"
#include "ParamImage.h"
#include "ShellWindowsFixture.h"
#include "TuningWindows.h"
#include "VYKSpinEdit.h"
#include "VykGrid.h"

using namespace shelltest;

namespace unsent_work_program_test_cases {

using quillon::TMsgResult;
using quillon::ecusim::Space;

class UnsentWorkProgram : public ShellFixture
{
protected:
    void SetUp() override
    {
        MakeSim("127.0.5.31");
        // The cam control's proportional gain at raw 40 (2.15); maps of 12 by 9 points.
        sim->WriteByte(Space::OnChip, CamP(), 40);
        for (int c = 0; c < 48; ++c) sim->WriteWordBE(Space::OffChip, 15424 + 2 * c, c < 12 ? uint16_t(600 + 400 * c) : 0xFFFF);
        for (int r = 0; r < 32; ++r) sim->WriteWordBE(Space::OffChip, 15360 + 2 * r, r < 9 ? uint16_t(60 + 40 * r) : 0xFFFF);
        WithoutScreens = {"TfrmFuelTune"};
        StartDM();
        quillon::shell::RegisterTuningWindows(*dm);
        dm->Windows.CreateAll();
        fuel = dm->Windows.As<TfrmFuelTune>("TfrmFuelTune");
        ASSERT_NE(fuel, nullptr);
        MakeLinkQuick({.WatchDogMs = 40});
        ASSERT_NO_FATAL_FAILURE(ConnectAndRead());
        main().show();
        fuel->show();
        dialogs.Messages.clear();
        dialogs.Answers.clear();
        gain = fuel->Components.As<TVYKSpinEdit>("CamP");
        ASSERT_NE(gain, nullptr);
        ASSERT_TRUE(gain->isEnabled());
        ASSERT_DOUBLE_EQ(gain->Value(), 2.15);
        inStep = gain->Color();
        ASSERT_NE(inStep, quillon::clRed);
    }
    // The value typed as the tuner types it, then Enter.
    void Type(TVYKSpinEdit *Spin, const QString &Text)
    {
        Spin->SetValue(Text.toDouble());
        boundtest::PressEnter(Spin);
    }
    // The marks and the count follow the ledger once the command is done.
    static void Settle() { QCoreApplication::processEvents(); }
    static uint32_t CamP() { return quillon::test::EcuAddress(quillon::accessors::RowId::row_CamP); }
    uint8_t EcuGain() { return sim->ReadByte(Space::OnChip, CamP()); }
    QLabel *Count() { return main().findChild<QLabel *>(QStringLiteral("UnsentWork")); }
    QPushButton *Drop() { return main().findChild<QPushButton *>(QStringLiteral("DropUnsent")); }
    int Writes() const
    {
        int n = 0;
        for (const uint8_t c : {5, 6, 7, 8, 20, 22}) n += sim->CountRequests(c);
        return n;
    }
    // Whether a map cell is drawn on red, as the tuner sees it (its left edge: the text
    // stands on the right).
    static bool CellDrawnRed(TVykGrid *Map, int ACol, int ARow)
    {
        const QImage picture = Map->viewport()->grab().toImage();
        const QRect cell = Map->CellRect(ACol, ARow);
        const QColor c = picture.pixelColor(cell.left() + 3, cell.center().y());
        return c.red() > 200 && c.green() < 90 && c.blue() < 90;
    }
    // Whether a heading section is drawn on red, as the tuner sees it.
    static bool DrawnRed(QHeaderView *Header, int Section)
    {
        const QImage picture = Header->viewport()->grab().toImage();
        const int at = Header->sectionViewportPosition(Section) + Header->sectionSize(Section) / 2;
        const QColor c = Header->orientation() == Qt::Vertical ? picture.pixelColor(4, at) : picture.pixelColor(at, 4);
        return c.red() > 200 && c.green() < 90 && c.blue() < 90;
    }

    TfrmFuelTune *fuel = nullptr;
    TVYKSpinEdit *gain = nullptr;
    quillon::TColor inStep = quillon::clRed; // the colour of a value the ECU holds
};

// A change of the ledger draws again only the map cells whose mark it changed: none for
// a setting, the stepped cell and the cursor's for a cell. What the window shows is
// what drawing every cell again shows, the mark gone once the ECU holds the cell.
TEST_F(UnsentWorkProgram, AMarkDrawsAgainOnlyTheMapCellsItChanges)
{
    TVykGrid *map = fuel->LoadGrid;
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) Settle();
    };
    const auto showsWhatAFullDrawShows = [map] {
        const QImage onScreen = quillon::test::OnScreen(map->viewport());
        map->InvalidateGrid();
        return onScreen == quillon::test::GrabRgb(map->viewport());
    };
    const auto stepUp = [map](int ACol, int ARow) {
        map->SetCol(ACol);
        map->SetRow(ARow);
        map->SetSelection({ACol, ARow, ACol, ARow});
        QTest::keyClick(map, Qt::Key_PageUp);
    };
    settle();
    ASSERT_TRUE(map->isVisible());
    const int shown = (map->viewport()->width() / map->DefaultColWidth()) *
                      (map->viewport()->height() / map->DefaultRowHeight());
    ASSERT_GT(shown, 40);

    EcuGoesSilent();
    settle();
    long drawn = map->CellsDrawn();
    Type(gain, QStringLiteral("1.5"));
    settle();
    ASSERT_EQ(gain->Color(), quillon::clRed);
    EXPECT_EQ(map->CellsDrawn(), drawn) << "a setting's mark";

    stepUp(3, 2);
    settle();
    drawn = map->CellsDrawn();
    stepUp(3, 3);
    settle();
    ASSERT_TRUE(map->CellUnsent(3, 2));
    ASSERT_TRUE(map->CellUnsent(3, 3));
    EXPECT_LT(map->CellsDrawn() - drawn, shown / 4) << "of " << shown << " cells shown";
    EXPECT_TRUE(showsWhatAFullDrawShows());

    // Back; the next cell the ECU takes is followed by everything it missed.
    dialogs.Answers = {TMsgResult::Cancel};
    EcuAnswersAgain();
    settle();
    stepUp(5, 4);
    settle();
    ASSERT_EQ(port().UnsentBytes(), 0u) << dialogs.Texts().join('|').toStdString();
    EXPECT_FALSE(map->CellUnsent(3, 2));
    EXPECT_TRUE(showsWhatAFullDrawShows());
}

TEST_F(UnsentWorkProgram, WorkDoneWhileTheEcuIsAwayIsShownCountedNamedAndSentOnItsReturn)
{
    EcuGoesSilent();
    Type(gain, QStringLiteral("1.5"));
    EXPECT_DOUBLE_EQ(gain->Value(), 1.5);
    EXPECT_EQ(gain->Color(), quillon::clRed) << "typed while the ECU is away: not sent";
    EXPECT_EQ(EcuGain(), 40);

    // A map cell entered while it is away is marked on its map.
    TVykGrid *map = fuel->LoadGrid;
    map->SetCol(3);
    map->SetRow(2);
    map->SetSelection({3, 2, 3, 2});
    map->SetCells(3, 2, QStringLiteral("0121"));
    map->SGKeyPress(QLatin1Char('R'));
    ASSERT_EQ(map->GetBaseValue(3, 2), 121);
    EXPECT_TRUE(map->CellUnsent(3, 2));
    EXPECT_FALSE(map->CellUnsent(4, 2));
    Settle();
    map->SetCol(5); // off the cell, so it is drawn unselected
    EXPECT_TRUE(CellDrawnRed(map, 3, 2));
    ASSERT_NE(Count(), nullptr);
    EXPECT_TRUE(Count()->isVisibleTo(&main()));
    EXPECT_EQ(Count()->text(), QStringLiteral("2 changes not in the ECU"));

    // The quit question names both, by screen and label; cancelled, nothing goes.
    int values = 0;
    const QStringList named = dm->UnsentWork(&values);
    EXPECT_EQ(values, 2);
    ASSERT_EQ(named.size(), 2) << named.join('|').toStdString();
    EXPECT_TRUE(named.filter(QStringLiteral("Proportional")).size() == 1) << named.join('|').toStdString();
    EXPECT_TRUE(named.filter(QStringLiteral(": 1 cell")).size() == 1) << named.join('|').toStdString();
    dialogs.Answers = {TMsgResult::Cancel};
    EXPECT_FALSE(main().close());
    const QString quit = TDMVyk1::UnsentWorkQuitQuestion(named, 2, false);
    EXPECT_TRUE(quit.startsWith(QStringLiteral("2 changes not in the ECU shown in red")));
    EXPECT_EQ(dialogs.Texts().count(quit), 1) << dialogs.Texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(gain->Value(), 1.5);

    // Back: offered the changes made while it was away, the tuner leaves the ECU as it
    // is. Nothing is sent, and both stay shown and counted: nothing was dropped.
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Cancel};
    EcuAnswersAgain();
    EXPECT_EQ(dialogs.Texts(), QStringList{TDMVyk1::ChangedWhileAwayQuestion()});
    Settle();
    EXPECT_EQ(EcuGain(), 40);
    EXPECT_EQ(gain->Color(), quillon::clRed);
    EXPECT_TRUE(map->CellUnsent(3, 2));
    EXPECT_EQ(Count()->text(), QStringLiteral("2 changes not in the ECU"));

    // The next value the ECU takes (another cell of the map, typed) is followed by
    // everything it missed: the marks and the count go.
    map->SetCol(5);
    map->SetRow(4);
    map->SetSelection({5, 4, 5, 4});
    map->SetCells(5, 4, QStringLiteral("0077"));
    map->SGKeyPress(QLatin1Char('R'));
    Settle();
    EXPECT_EQ(port().UnsentBytes(), 0u);
    EXPECT_EQ(EcuGain(), 105);
    EXPECT_EQ(sim->ReadByte(Space::OffChip, uint32_t(48 * map->EcuRow(2) + map->EcuColumn(3))), 121);
    EXPECT_EQ(sim->ReadByte(Space::OffChip, uint32_t(48 * map->EcuRow(4) + map->EcuColumn(5))), 77);
    EXPECT_EQ(gain->Color(), inStep);
    EXPECT_FALSE(map->CellUnsent(3, 2));
    EXPECT_FALSE(CellDrawnRed(map, 3, 2)) << "the mark goes from the screen too";
    EXPECT_FALSE(Count()->isVisibleTo(&main()));
    EXPECT_TRUE(dm->UnsentWork().isEmpty());
}

TEST_F(UnsentWorkProgram, ReadFromEcuNamesWhatItWouldReplaceAndReadsOnlyWhenTold)
{
    EcuGoesSilent();
    Type(gain, QStringLiteral("1.5"));
    ASSERT_EQ(gain->Color(), quillon::clRed);
    int values = 0;
    const QStringList named = dm->UnsentWork(&values);
    ASSERT_EQ(values, 1);
    // Read From ECU while it is still away is no command; the question is the data
    // module's, asked before any read replaces the image.
    dialogs.Answers = {TMsgResult::No};
    EXPECT_FALSE(dm->AcceptReplacingUnsentWork(QStringLiteral("Read From ECU")));
    EXPECT_EQ(dialogs.Texts(),
              QStringList{TDMVyk1::ReplaceUnsentWorkQuestion(named, 1, QStringLiteral("Read From ECU"))});
    EXPECT_TRUE(dialogs.Texts().front().contains(QStringLiteral("Proportional")));
    EXPECT_DOUBLE_EQ(gain->Value(), 1.5);

    // Back and offered the changes, the tuner reads the ECU's tune: asked once (the
    // offer says what a read does), the value typed is gone and nothing is unsent.
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::No};
    EcuAnswersAgain();
    EXPECT_EQ(dialogs.Texts(), QStringList{TDMVyk1::ChangedWhileAwayQuestion()});
    Settle();
    EXPECT_EQ(port().UnsentBytes(), 0u);
    EXPECT_DOUBLE_EQ(gain->Value(), 2.15);
    EXPECT_EQ(gain->Color(), inStep);
    dialogs.Messages.clear();
    EXPECT_TRUE(dm->AcceptReplacingUnsentWork(QStringLiteral("Read From ECU")));
    EXPECT_TRUE(dialogs.Texts().isEmpty());
}

// Read From ECU with the ECU on line and a change it does not hold: Ctrl+R asks first,
// naming the change; No reads nothing and keeps it, Yes reads the ECU's tune over it.
TEST_F(UnsentWorkProgram, CtrlRAsksBeforeTheReadReplacesAChangeTheEcuDoesNotHold)
{
    EcuGoesSilent();
    Type(gain, QStringLiteral("1.5"));
    ASSERT_EQ(gain->Color(), quillon::clRed);
    const QStringList named = dm->UnsentWork();
    dialogs.Answers = {TMsgResult::Cancel}; // back, the change left as it is
    EcuAnswersAgain();
    Settle();
    ASSERT_EQ(EcuGain(), 40);
    ASSERT_TRUE(main().ReadFromECU1->isEnabled());

    dialogs.Messages.clear();
    sim->ClearLog();
    dialogs.Answers = {TMsgResult::No};
    QTest::keyClick(&main(), Qt::Key_R, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(dialogs.Texts(), QStringList{TDMVyk1::ReplaceUnsentWorkQuestion(named, 1, QStringLiteral("Read From ECU"))});
    EXPECT_EQ(sim->CountRequests(21), 0) << "No: nothing is read";
    EXPECT_DOUBLE_EQ(gain->Value(), 1.5);
    EXPECT_GT(port().UnsentBytes(), 0u);

    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Yes};
    QTest::keyClick(&main(), Qt::Key_R, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(dialogs.Texts().count(TDMVyk1::ReplaceUnsentWorkQuestion(named, 1, QStringLiteral("Read From ECU"))), 1)
        << dialogs.Texts().join('|').toStdString();
    EXPECT_GT(sim->CountRequests(21), 0);
    EXPECT_DOUBLE_EQ(gain->Value(), 2.15);
    EXPECT_EQ(port().UnsentBytes(), 0u);
    EXPECT_EQ(EcuGain(), 40);
}

// Quitting with a change the ECU does not hold, the tuner sends it; the ECU has just
// fallen silent and does not take it: the program stays open with the change shown.
TEST_F(UnsentWorkProgram, AFailedSendAtQuitKeepsTheProgramOpenWithTheChange)
{
    EcuGoesSilent();
    Type(gain, QStringLiteral("1.5"));
    dialogs.Answers = {TMsgResult::Cancel}; // back, the change left as it is
    EcuAnswersAgain();
    Settle();
    ASSERT_TRUE(dm->EcuCommandsEnabled());
    ASSERT_GT(port().UnsentBytes(), 0u);

    sim->SetFaults({.Silent = true});
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Yes}; // send them before quitting
    EXPECT_FALSE(main().close()) << dialogs.Texts().join('|').toStdString();
    sim->ClearFaults();
    EXPECT_TRUE(main().isVisible());
    EXPECT_EQ(dialogs.Texts().count(TDMVyk1::UnsentWorkQuitQuestion(dm->UnsentWork(), 1, true)), 1)
        << dialogs.Texts().join('|').toStdString();
    EXPECT_GT(port().UnsentBytes(), 0u);
    EXPECT_DOUBLE_EQ(gain->Value(), 1.5);
    // Unanswered, the write may have landed or not: it stays the tuner's until the ECU
    // is seen to hold it.
    EXPECT_EQ(gain->Color(), quillon::clRed);
}

// Open Tune over a change the ECU does not hold: asked first; Yes opens the tune and
// nothing of the old change is kept, counted or sent when the ECU answers again.
TEST_F(UnsentWorkProgram, OpenTuneLeavesNothingOfTheOldChange)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString tune = folder.filePath(QStringLiteral("ecu.JTN"));
    ASSERT_TRUE(dm->SaveTuneToFile(true, tune)) << dialogs.Texts().join('|').toStdString();
    EcuGoesSilent();
    Type(gain, QStringLiteral("1.5"));
    ASSERT_GT(port().UnsentBytes(), 0u);

    dialogs.Messages.clear();
    dialogs.Files = {tune};
    dialogs.Answers = {TMsgResult::Yes};
    main().OpenTuneFile1->trigger();
    Settle();
    EXPECT_EQ(dialogs.Texts().filter(QStringLiteral("Open Tune")).size(), 1) << dialogs.Texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(gain->Value(), 2.15);
    EXPECT_EQ(port().UnsentBytes(), 0u);
    EXPECT_TRUE(dm->UnsentWork().isEmpty());
    EXPECT_FALSE(Count()->isVisibleTo(&main()));

    // Back: nothing of the old change goes.
    ExpectEcuDiffers("the tune opened holds what its save held to the ECU's level (the rev limits); the ECU keeps its "
                     "own until Write To ECU");
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Cancel};
    EcuAnswersAgain();
    Settle();
    EXPECT_EQ(EcuGain(), 40);
    EXPECT_EQ(port().UnsentBytes(), 0u);
}

// One change is spoken of as one wherever it is counted: the main window's count, the
// quit question asked away and on line, and Drop Changes.
TEST_F(UnsentWorkProgram, OneChangeIsNamedInTheSingular)
{
    EcuGoesSilent();
    Type(gain, QStringLiteral("1.5"));
    Settle();
    EXPECT_EQ(Count()->text(), QStringLiteral("1 change not in the ECU"));
    const auto quitQuestion = [this] {
        dialogs.Messages.clear();
        dialogs.Answers = {TMsgResult::Cancel};
        EXPECT_FALSE(main().close());
        return dialogs.Texts().filter(QStringLiteral("shown in red")).join('|');
    };
    const QString away = quitQuestion();
    EXPECT_TRUE(away.startsWith(QStringLiteral("1 change not in the ECU shown in red on the screens: the ECU does "
                                               "not hold it yet.\n")))
        << away.toStdString();
    EXPECT_TRUE(away.endsWith(QStringLiteral("Do you want to quit all the same ?"))) << away.toStdString();

    dialogs.Answers = {TMsgResult::Cancel};
    EcuAnswersAgain();
    Settle();
    const QString onLine = quitQuestion();
    EXPECT_TRUE(onLine.contains(QStringLiteral("the ECU does not hold it yet.")) &&
                onLine.endsWith(QStringLiteral("Do you want to send it to the ECU before quitting ?")))
        << onLine.toStdString();
    EXPECT_FALSE(onLine.contains(QStringLiteral("them"))) << onLine.toStdString();

    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::No};
    QTest::mouseClick(Drop(), Qt::LeftButton);
    ASSERT_EQ(dialogs.Texts().size(), 1);
    EXPECT_TRUE(dialogs.Texts().front().startsWith(QStringLiteral("Drop 1 change the ECU does not hold (shown in red)?")))
        << dialogs.Texts().front().toStdString();
    EXPECT_DOUBLE_EQ(gain->Value(), 1.5);
    EXPECT_EQ(EcuGain(), 40) << "nothing sent";
    // Dropped: the screen shows what the ECU holds.
    dialogs.Answers = {TMsgResult::Yes};
    QTest::mouseClick(Drop(), Qt::LeftButton);
    Settle();
    EXPECT_DOUBLE_EQ(gain->Value(), 2.15);
}

// A value, a map cell and a load breakpoint changed while the ECU is away are each
// marked where they show (the breakpoint on its heading) and counted; once the ECU is
// back, Drop Changes puts back what it holds: the screens show the ECU's values,
// nothing is written to it, nothing stays counted.
TEST_F(UnsentWorkProgram, ChangesTheEcuDidNotTakeAreMarkedOnCellsAndHeadingsAndCanBeDropped)
{
    TVykGrid *map = fuel->LoadGrid;
    const int row = map->RowCount() - 3; // the third load from the bottom
    const int last = map->ColCount() - 1; // the last speed
    const uint16_t load = map->GetRowRange(row), speed = map->GetColumnRange(last);
    const uint16_t cell = map->GetBaseValue(last, 2);
    const uint32_t loadAt = 15360 + 2 * uint32_t(map->EcuRow(row)), speedAt = 15424 + 2 * uint32_t(last - 1);
    const uint32_t cellAt = uint32_t(48 * map->EcuRow(2) + map->EcuColumn(last));
    ASSERT_EQ(sim->ReadWordBE(Space::OffChip, loadAt), load);
    ASSERT_EQ(sim->ReadWordBE(Space::OffChip, speedAt), speed);
    EcuGoesSilent();
    Type(gain, QStringLiteral("1.5"));
    map->SetCol(last);
    map->SetRow(2);
    map->SetSelection({last, 2, last, 2});
    map->SetCells(last, 2, QStringLiteral("0121"));
    map->SGKeyPress(QLatin1Char('R'));
    ASSERT_EQ(map->GetBaseValue(last, 2), 121);
    {
        const quillon::bound::TScopedModalRunner runner([](QDialog &D) {
            auto *form = qobject_cast<TfrmHeadings *>(&D);
            ASSERT_NE(form, nullptr);
            form->RxSpinEdit1->setValue((form->RxSpinEdit1->value() + form->RxSpinEdit1->maximum()) / 2);
            form->RxSpinEdit2->setValue((form->RxSpinEdit2->value() + form->RxSpinEdit2->maximum()) / 2);
            form->BitBtn1->click();
        });
        map->SetCol(last);
        map->SetRow(row);
        QAction *headings = fueltest::ScreenMenuItem(fuel, "Change Headings");
        ASSERT_NE(headings, nullptr);
        headings->trigger();
    }
    ASSERT_NE(map->GetRowRange(row), load);
    ASSERT_NE(map->GetColumnRange(last), speed);
    Settle();
    // Each breakpoint is marked on its own heading alone.
    EXPECT_TRUE(map->HeadingUnsent(0, row));
    EXPECT_FALSE(map->HeadingUnsent(0, row - 1));
    EXPECT_FALSE(map->HeadingUnsent(0, row + 1));
    for (int c = 1; c < map->ColCount(); ++c) EXPECT_EQ(map->HeadingUnsent(c, 0), c == last) << c;
    EXPECT_TRUE(DrawnRed(map->verticalHeader(), row - 1));
    EXPECT_FALSE(DrawnRed(map->verticalHeader(), row - 2));
    EXPECT_TRUE(CellDrawnRed(map, last, 2));
    EXPECT_TRUE(DrawnRed(map->horizontalHeader(), last - 1));
    EXPECT_FALSE(DrawnRed(map->horizontalHeader(), last - 2));
    int values = 0;
    const QStringList named = dm->UnsentWork(&values);
    EXPECT_EQ(values, 4) << named.join('|').toStdString();
    EXPECT_EQ(named.filter(QStringLiteral("1 cell, 2 breakpoints")).size(), 1) << named.join('|').toStdString();
    ASSERT_NE(Drop(), nullptr);
    EXPECT_TRUE(Drop()->isVisibleTo(&main()));
    quillon::test::SaveSnapshot(&main(), QStringLiteral("MainWindowWithChangesNotInTheEcu"));
    quillon::test::SaveSnapshot(fuel, QStringLiteral("FuelMapWithUnsentBreakpoints"));

    // Away, what the ECU holds is not known: nothing is dropped.
    dialogs.Messages.clear();
    QTest::mouseClick(Drop(), Qt::LeftButton);
    EXPECT_EQ(dialogs.Texts(), QStringList{TDMVyk1::DropUnsentOffLineText()});
    EXPECT_DOUBLE_EQ(gain->Value(), 1.5);
    EXPECT_EQ(map->GetBaseValue(last, 2), 121);

    // Back, the offer left; then dropped: asked first, nothing written.
    dialogs.Answers = {TMsgResult::Cancel};
    EcuAnswersAgain();
    Settle();
    dm->UnsentWork(&values);
    ASSERT_EQ(values, 4);
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::No};
    QTest::mouseClick(Drop(), Qt::LeftButton);
    EXPECT_EQ(dialogs.Texts(), QStringList{TDMVyk1::DropUnsentWorkQuestion(named, 4)});
    EXPECT_DOUBLE_EQ(gain->Value(), 1.5) << "not dropped when the tuner says No";
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Yes};
    sim->ClearLog();
    QTest::mouseClick(Drop(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(dialogs.Texts().size(), 1) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(Writes(), 0);
    EXPECT_EQ(port().UnsentBytes(), 0u);
    EXPECT_DOUBLE_EQ(gain->Value(), 2.15);
    EXPECT_EQ(gain->Color(), inStep);
    EXPECT_EQ(map->GetBaseValue(last, 2), cell);
    EXPECT_EQ(map->GetRowRange(row), load);
    EXPECT_EQ(map->GetColumnRange(last), speed);
    EXPECT_FALSE(map->HeadingUnsent(0, row));
    EXPECT_FALSE(map->HeadingUnsent(last, 0));
    EXPECT_FALSE(DrawnRed(map->verticalHeader(), row - 1));
    EXPECT_FALSE(DrawnRed(map->horizontalHeader(), last - 1));
    EXPECT_FALSE(CellDrawnRed(map, last, 2));
    EXPECT_EQ(EcuGain(), 40);
    EXPECT_EQ(sim->ReadByte(Space::OffChip, cellAt), cell);
    EXPECT_EQ(sim->ReadWordBE(Space::OffChip, loadAt), load);
    EXPECT_EQ(sim->ReadWordBE(Space::OffChip, speedAt), speed);
    EXPECT_FALSE(Count()->isVisibleTo(&main()));
    EXPECT_FALSE(Drop()->isVisibleTo(&main()));
}

} // namespace unsent_work_program_test_cases
