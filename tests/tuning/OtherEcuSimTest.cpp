// Work made for one ECU reaches only that ECU. The program reads an ECU; while it is
// away the tuner steps three fuel cells with Page Up ("3 changes not in the ECU").
// Then the ECU changes behind the program: another ECU answers at the same address or
// at another one, the ECU comes back on another firmware, the same ECU comes back
// re-flashed (its own bytes changed elsewhere), or it was only taken off line and
// back. The work then has five ways to reach it: a cell committed with Page Up after
// Cancel, a map command (Copy to Map 2) after Cancel, a setting with settings worked
// out from it (the cylinder count on ECU Setup) after Cancel, the default answer of
// the question asked as it comes back, and a whole write. Read from the simulator's memory: the ECU ends holding exactly its own bytes
// plus the tuner's changes, or nothing changes and the tuner was asked; a whole tune
// goes into another ECU only when the tuner chose it in a question naming both.
#include <gtest/gtest.h>

#include "OtherEcuFixture.h"


#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "AuxOutputs.h"
#include "DemoTune.h"
#include "FrmCreateGrid.h"
#include "FrmBreachList.h"
#include "FrmHeadings.h"
#include "FrmMain.h"
#include "FuelTestUtil.h"
#include "GuiTestUtil.h"
#include "IgnitionTune.h"
#include "LinkWaits.h"
#include "BoundWidgetUtil.h"
#include "ConfigWindows.h"
#include "MapSimSeed.h"
#include "ParamImage.h"
#include "ModalRunner.h"
#include "SetupScreen.h"
#include "ShellWindowsFixture.h"
#include "TuningWindows.h"
#include "UdpEndpoint.h"
#include "VykCombo.h"
#include "VykGrid.h"
#include "link/accessors/AccessorRecord.h"

namespace other_ecu_sim_test {

using namespace ecuways;

// AntiLagMap [5, 0], outside its record where a case plants 255 there.
constexpr uint32_t kOutsidePlanted = 36352 + 5;

enum class Reach { CellCommit, MapCommand, DerivedSetting, OfferDefault, WriteToEcu };

struct Case
{
    Change What;
    Reach How;
};

std::string NameOf(const Case &C)
{
    static const char *const changes[] = {"OtherEcuSameAddress", "OtherEcuOtherAddress", "OtherFirmware", "SameReflashed",
                                          "OffAndOnLine"};
    static const char *const ways[] = {"CellCommitAfterCancel", "MapCommandAfterCancel", "DerivedSettingAfterCancel",
                                       "OfferDefault", "WriteToEcu"};
    return std::string(changes[int(C.What)]) + "Then" + ways[int(C.How)];
}

std::vector<Case> Cases()
{
    std::vector<Case> out;
    for (const Change c : {Change::OtherEcuSameAddress, Change::OtherEcuOtherAddress, Change::OtherFirmware,
                           Change::SameReflashed, Change::OffAndOnLine})
        for (const Reach r : {Reach::CellCommit, Reach::MapCommand, Reach::DerivedSetting, Reach::OfferDefault,
                              Reach::WriteToEcu})
            out.push_back({c, r});
    return out;
}

class OtherEcu : public OtherEcuBase, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override { Start(GetParam().What == Change::OtherEcuOtherAddress); }
};

TEST_P(OtherEcu, PendingWorkReachesOnlyItsOwnEcuAndAnotherIsAskedAbout)
{
    const Case c = GetParam();
    const bool another = Another(c.What);
    GoAway(c.What);
    if (HasFatalFailure()) return;

    // Three cells stepped while the ECU is away: shown as not in it.
    StepCells(3, 2, 3);
    std::vector<uint32_t> changed{CellAddress(3, 2), CellAddress(4, 2), CellAddress(5, 2)};
    ASSERT_NE(Count(), nullptr);
    ASSERT_EQ(Count()->text(), QStringLiteral("3 changes not in the ECU"));

    // The answers: Cancel to leave it; the offer's default (Yes); Write To ECU: for
    // another ECU the question's "write the whole tune", for the same the command.
    switch (c.How) {
    case Reach::CellCommit:
    case Reach::MapCommand:
    case Reach::DerivedSetting: dialogs.Answers = {TMsgResult::Cancel}; break;
    case Reach::OfferDefault: dialogs.Answers = {TMsgResult::Yes}; break;
    case Reach::WriteToEcu: dialogs.Answers = {another ? TMsgResult::No : TMsgResult::Cancel}; break;
    }
    dialogs.Messages.clear();
    ChangeAndComeBack(c.What);
    if (HasFatalFailure()) return;
    const QString told = dialogs.Texts().join('|');
    // The questions asked (warnings of the firmware or the rev limits aside).
    const QStringList asked = dialogs.Texts().filter(QRegularExpression(QStringLiteral("^(Another ECU answers|The ECU is on line again|Do you want to read)")));

    if (another) {
        // Asked, naming both ECUs and the work made for the first.
        ASSERT_EQ(asked.size(), 1) << told.toStdString();
        if (c.What == Change::OtherEcuSameAddress && c.How == Reach::OfferDefault) Snapshot(asked[0], "OtherEcuQuestion");
        const QString serial = c.What == Change::OtherFirmware ? firstSerial : QStringLiteral("25.12345");
        const QString firmware = c.What == Change::OtherFirmware ? QStringLiteral("20.0") : QStringLiteral("22.0");
        EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Another ECU answers: serial %1, firmware %2").arg(serial, firmware)))
            << told.toStdString();
        EXPECT_TRUE(asked[0].contains(QStringLiteral("3 changes were made for serial %1, firmware 22.0").arg(firstSerial)))
            << told.toStdString();
    } else {
        EXPECT_EQ(asked, QStringList{TDMVyk1::ChangedWhileAwayQuestion()}) << told.toStdString();
    }

    switch (c.How) {
    case Reach::CellCommit:
        // Cancel: another ECU is left off line, the same one as it is. One more cell
        // stepped: it goes, with the work made for this ECU, or nowhere.
        if (another) {
            EXPECT_FALSE(port().ComPortOpen()) << told.toStdString();
            EXPECT_FALSE(dm->EcuCommandsEnabled());
            // Off line stays off line: nothing watches for the ECU or searches again.
            EXPECT_FALSE(port().WatchDogTimer()->isActive());
            EXPECT_FALSE(port().ReconnectTimer()->isActive());
            EXPECT_FALSE(port().PendingWorkEcuAttached());
        }
        dialogs.Messages.clear();
        StepCells(6, 2, 1);
        changed.push_back(CellAddress(6, 2));
        if (another) {
            EXPECT_EQ(MemoryOf(*sim), own) << Differences(own, MemoryOf(*sim));
            EXPECT_EQ(Count()->text(), QStringLiteral("4 changes not in the ECU"));
            ExpectEcuDiffers("another ECU kept off line: the tune's changes stay for their own ECU");
        } else {
            EXPECT_EQ(MemoryOf(*sim), OwnPlusChanges(changed)) << Differences(OwnPlusChanges(changed), MemoryOf(*sim));
            EXPECT_EQ(port().UnsentBytes(), 0u);
            if (c.What == Change::SameReflashed) ExpectEcuDiffers("the ECU's own re-flashed map 2 and settings stay its own");
        }
        break;
    case Reach::MapCommand:
    case Reach::DerivedSetting: {
        // Cancel, then the command or the setting (the command's question answered Yes):
        // it goes with the work made for this ECU, or nothing reaches another.
        dialogs.Messages.clear();
        if (c.How == Reach::MapCommand) {
            dialogs.Answers = {TMsgResult::Yes};
            QAction *copy = fueltest::ScreenMenuItem(fuel, "Copy to Map 2");
            ASSERT_NE(copy, nullptr);
            ASSERT_TRUE(copy->isEnabled());
            copy->trigger();
            QCoreApplication::processEvents();
            ASSERT_TRUE(dialogs.Texts().join('|').contains("This will overwrite map 2")) << dialogs.Texts().join('|').toStdString();
        } else {
            ASSERT_TRUE(ChooseAnotherCylinderCount());
        }
        const QString after = dialogs.Texts().join('|');
        if (another) {
            EXPECT_FALSE(port().ComPortOpen()) << after.toStdString();
            EXPECT_EQ(MemoryOf(*sim), own) << Differences(own, MemoryOf(*sim));
            EXPECT_GT(port().UnsentBytes(), 3u) << "the new work is pending with the old";
            ExpectEcuDiffers("another ECU kept off line: the tune's changes stay for their own ECU");
        } else {
            const Memory want = OwnPlusImageChanges();
            EXPECT_NE(want, own);
            EXPECT_EQ(MemoryOf(*sim), want) << Differences(want, MemoryOf(*sim)) << after.toStdString();
            EXPECT_EQ(port().UnsentBytes(), 0u) << after.toStdString();
            if (c.What == Change::SameReflashed) ExpectEcuDiffers("the ECU's own re-flashed map 2 and settings stay its own");
        }
        break;
    }
    case Reach::OfferDefault:
        if (another) {
            // This ECU read: nothing of the first's work reaches it, and the screens show it.
            EXPECT_EQ(MemoryOf(*sim), own) << Differences(own, MemoryOf(*sim));
            EXPECT_EQ(port().UnsentBytes(), 0u);
            EXPECT_EQ(port().MapImage[changed[0]], own.Off[changed[0]]);
            EXPECT_TRUE(port().PendingWorkEcuAttached()) << "read, it is the tune's ECU now";
        } else {
            // The changes themselves go, not a whole tune.
            EXPECT_EQ(MemoryOf(*sim), OwnPlusChanges(changed)) << Differences(OwnPlusChanges(changed), MemoryOf(*sim));
            EXPECT_EQ(sim->CountRequests(20), 0) << "no on-chip block was written";
            EXPECT_EQ(port().UnsentBytes(), 0u);
            if (c.What == Change::SameReflashed) ExpectEcuDiffers("the ECU's own re-flashed map 2 and settings stay its own");
        }
        break;
    case Reach::WriteToEcu:
        if (!another) {
            dialogs.Messages.clear();
            main().SaveToECU1->trigger();
        }
        // The whole tune, asked for: the ECU holds the image (the teardown's check).
        EXPECT_EQ(sim->ReadByte(Space::OffChip, changed[0]), port().MapImage[changed[0]]) << dialogs.Texts().join('|').toStdString();
        EXPECT_EQ(port().UnsentBytes(), 0u);
        EXPECT_TRUE(port().PendingWorkEcuAttached()) << "written, it is the tune's ECU now";
        break;
    }
    if (first) first->ClearLog();
}

INSTANTIATE_TEST_SUITE_P(WaysAnEcuChanges, OtherEcu, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case> &I) { return NameOf(I.param); });

// Another ECU answers where nothing is pending: asked whether to read it, as any new
// ECU is, and taken as the tune's whatever the answer. Work made for it afterwards
// (a cell stepped while it is away) is offered to it when it comes back, and reaches it.
class AnotherEcuNothingPending : public OtherEcuBase
{
protected:
    void SetUp() override { Start(false); }
};

TEST_F(AnotherEcuNothingPending, IsAskedToBeReadAndThenTakesTheWorkMadeForIt)
{
    EcuGoesSilent();
    AnotherIdentity(*sim);
    dialogs.Answers = {TMsgResult::No};
    EcuAnswersAgain();
    EXPECT_EQ(dialogs.Texts().filter(QStringLiteral("Do you want to read from the ECU ?")).size(), 1)
        << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(dialogs.Texts().filter(QStringLiteral("Another ECU answers")).isEmpty());
    EXPECT_TRUE(port().PendingWorkEcuAttached()) << "taken as the tune's";

    EcuGoesSilent();
    StepCells(3, 2, 1);
    const uint32_t cell = CellAddress(3, 2);
    ASSERT_EQ(Count()->text(), QStringLiteral("1 change not in the ECU"));
    dialogs.Answers = {TMsgResult::Yes};
    EcuAnswersAgain();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.Texts().filter(QRegularExpression(QStringLiteral("^(Another ECU answers|The ECU is on line again|Do you want to read)"))),
              QStringList{TDMVyk1::ChangedWhileAwayQuestion()})
        << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(sim->ReadByte(Space::OffChip, cell), port().MapImage[cell]);
    EXPECT_EQ(port().UnsentBytes(), 0u);
}

// A tune opened while the ECU is away is work made for that ECU as much as a cell
// stepped: another ECU that answers then is asked about by name (not only whether to
// read it), and Cancel leaves it off line, untouched and not the tune's.
TEST_F(AnotherEcuNothingPending, ATuneOpenedWhileAwayMakesItAskAboutTheOtherEcu)
{
    QTemporaryDir folder;
    ASSERT_NO_FATAL_FAILURE(OpenAnEarlierTuneWhileAway(folder));
    ASSERT_EQ(port().UnsentBytes(), 0u) << "opened, the tune is no change of the ECU's";

    AnotherIdentity(*sim);
    OwnTune(*sim, 0, 1536, qa::row_FuelMap1);
    EcuChangedBehindTheProgram("another ECU in the first's place");
    own = MemoryOf(*sim);
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Cancel};
    EcuAnswersAgain();
    QCoreApplication::processEvents();
    const QString told = dialogs.Texts().join('|');
    const QStringList asked = dialogs.Texts().filter(QRegularExpression(QStringLiteral("^(Another ECU answers|The ECU is on line again|Do you want to read)")));
    ASSERT_EQ(asked.size(), 1) << told.toStdString();
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Another ECU answers: serial 25.12345"))) << told.toStdString();
    EXPECT_TRUE(asked[0].contains(QStringLiteral("for serial %1").arg(firstSerial))) << told.toStdString();
    EXPECT_FALSE(port().ComPortOpen()) << told.toStdString();
    EXPECT_FALSE(port().PendingWorkEcuAttached());
    EXPECT_EQ(MemoryOf(*sim), own) << Differences(own, MemoryOf(*sim));
    ExpectEcuDiffers("another ECU kept off line: the tune opened was made for the first");
}

// A change no screen here lists (a translation record's byte: the auxiliaries screen is
// not made), stored before the ECU went away and not sent, is pending work all the same:
// another ECU is asked about by name, and with Cancel nothing reaches it.
TEST_F(AnotherEcuNothingPending, AChangeNoScreenListsStillMakesItAskAboutTheOtherEcu)
{
    const uint32_t at = TVykComPort::TranslationFirstLoc + 5;
    const uint8_t before = sim->ReadByte(Space::OffChip, at);
    port().TranslationData[5] = uint8_t(port().TranslationData[5] ^ 1);
    port().NoteTranslationStored(at, std::span<const uint8_t>(&port().TranslationData[5], 1));
    EcuGoesSilent();
    ASSERT_GT(port().UnsentBytes(), 0u);
    int listed = 0;
    (void)dm->UnsentWork(&listed);
    ASSERT_EQ(listed, 0) << "no screen here lists it";
    AnotherIdentity(*sim);
    dialogs.Answers = {TMsgResult::Cancel};
    EcuAnswersAgain();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.Texts().filter(QStringLiteral("Another ECU answers")).size(), 1) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(dialogs.Texts().filter(QStringLiteral("Do you want to read from the ECU ?")).isEmpty());
    EXPECT_EQ(sim->ReadByte(Space::OffChip, at), before);
    EXPECT_GT(port().UnsentBytes(), 0u);
    ExpectEcuDiffers("the change made for the first ECU is not sent to this one");
}

// Another ECU answers where work is pending, and the tuner's "No: write the whole tune"
// is refused (the tune holds a value outside its record this ECU is not known to hold):
// it stays on line, not the tune's. Nothing made for the first ECU reaches it, nor do
// its values come into the tune as if they were what the changes replace: Drop
// Changes, a change of rows made while the first was away (settled by the next
// commit), and a cell stepped now each leave this ECU as it was, and the tuner is told.
class AnotherEcuAfterARefusedWholeWrite : public OtherEcuBase
{
protected:
    void SetUp() override
    {
        // Maps of 12 speeds and 9 loads (room for rows and columns); AntiLagMap [5, 0]
        // outside its record (255): a whole write of the tune read from this ECU is
        // refused on an ECU not known to hold it.
        SeedMore = [this] {
            fueltest::SeedTwelveByNineMaps(*sim);
            sim->WriteByte(Space::OffChip, kOutsidePlanted, 255);
        };
        Start(false);
        if (HasFatalFailure()) return;
        EcuGoesSilent();
    }
    // Another ECU at the same address; the whole write refused.
    void AnotherEcuAnswers()
    {
        AnotherIdentity(*sim);
        OwnTune(*sim, 0, 1536, qa::row_FuelMap1);
        EcuChangedBehindTheProgram("another ECU in the first's place");
        own = MemoryOf(*sim);
        dialogs.Answers = {TMsgResult::No};
        dialogs.Messages.clear();
        EcuAnswersAgain();
        QCoreApplication::processEvents();
        const QString told = dialogs.Texts().join('|');
        ASSERT_TRUE(told.contains("Another ECU answers")) << told.toStdString();
        ASSERT_TRUE(told.contains("The tune was not written to the ECU")) << told.toStdString();
        ASSERT_TRUE(port().UnitAttached());
        ASSERT_TRUE(dm->EcuCommandsEnabled());
        ASSERT_EQ(MemoryOf(*sim), own) << Differences(own, MemoryOf(*sim));
        dialogs.Messages.clear();
        sim->ClearLog();
        ExpectEcuDiffers("another ECU, not the tune's: it holds its own tune");
    }
};

TEST_F(AnotherEcuAfterARefusedWholeWrite, DropChangesTakesNoValueOfIt)
{
    StepCells(3, 2, 3);
    ASSERT_EQ(Count()->text(), QStringLiteral("3 changes not in the ECU"));
    AnotherEcuAnswers();
    if (HasFatalFailure()) return;
    const std::vector<uint8_t> image(port().MapImage.begin(), port().MapImage.end());
    // The button, answered Yes should it ask.
    dialogs.Answers = {TMsgResult::Yes, TMsgResult::Yes};
    ASSERT_TRUE(main().DropUnsent->isVisible());
    QTest::mouseClick(main().DropUnsent, Qt::LeftButton);
    QCoreApplication::processEvents();
    const QString told = dialogs.Texts().join('|');
    EXPECT_TRUE(std::equal(image.begin(), image.end(), port().MapImage.begin())) << "the tune keeps the changes";
    EXPECT_EQ(port().MapImage[CellAddress(3, 2)], image[CellAddress(3, 2)]);
    EXPECT_EQ(Count()->text(), QStringLiteral("3 changes not in the ECU")) << told.toStdString();
    EXPECT_TRUE(told.contains("nothing was dropped")) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("were made for serial %1").arg(firstSerial))) << told.toStdString();
    EXPECT_EQ(MemoryOf(*sim), own) << Differences(own, MemoryOf(*sim));
}

TEST_F(AnotherEcuAfterARefusedWholeWrite, ARowChangeMadeForTheFirstAndACellStepNowReachNothing)
{
    // A row inserted while the first ECU is away: pending as one change.
    map->SetCol(3);
    map->SetRow(5);
    const int rows = map->RowCount();
    dialogs.Answers = {TMsgResult::Yes};
    QAction *insert = fueltest::ScreenMenuItem(fuel, "Insert Row");
    ASSERT_NE(insert, nullptr);
    insert->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(map->RowCount(), rows + 1) << dialogs.Texts().join('|').toStdString();
    ASSERT_TRUE(map->ChangePending());
    AnotherEcuAnswers();
    if (HasFatalFailure()) return;

    // One cell stepped: the next commit, which settles the pending column change.
    StepCells(1, 1, 1);
    const QString told = dialogs.Texts().join('|');
    EXPECT_EQ(MemoryOf(*sim), own) << Differences(own, MemoryOf(*sim)) << told.toStdString();
    EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22), 0) << told.toStdString();
    EXPECT_TRUE(map->ChangePending()) << "the row change waits for its own ECU";
    EXPECT_TRUE(told.contains("nothing was sent to this ECU")) << told.toStdString();
    EXPECT_GT(port().UnsentBytes(), 0u);

    // Sending it on purpose (the quit question's way, or the send on an offer) sends
    // nothing here either.
    EXPECT_FALSE(dm->SendUnsentWork());
    EXPECT_EQ(MemoryOf(*sim), own) << Differences(own, MemoryOf(*sim));
    EXPECT_TRUE(map->ChangePending());
}

// A setting chosen while this ECU (not the tune's) is on line reaches nothing, and the
// tuner is told why it stays red, once and nothing else; the same for a cell stepped.
// (A single value's write once went into whatever ECU was on the line, with no word.)
class AnotherEcuValueAtOnce : public AnotherEcuAfterARefusedWholeWrite, public ::testing::WithParamInterface<bool>
{
};

TEST_P(AnotherEcuValueAtOnce, IsToldItWentNowhere)
{
    const bool setting = GetParam();
    // Work made for the first ECU while it is away.
    StepCells(3, 2, 3);
    ASSERT_EQ(Count()->text(), QStringLiteral("3 changes not in the ECU"));
    AnotherEcuAnswers();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(port().OtherEcuAttached());
    EXPECT_FALSE(port().PendingWorkEcuAttached());
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Yes};
    const size_t before = port().UnsentBytes();
    if (setting) ASSERT_TRUE(ChooseAnotherCylinderCount());
    else StepCells(4, 3, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.Texts(), QStringList{TVykComPort::OtherEcuKeepsChangesText(port().AttachedEcuText(), port().OwnerEcuText())});
    EXPECT_TRUE(dialogs.Texts().join('|').contains(QStringLiteral("were made for serial %1").arg(firstSerial)));
    EXPECT_GT(port().UnsentBytes(), before) << "kept for the tune's own ECU";
    EXPECT_EQ(MemoryOf(*sim), own) << Differences(own, MemoryOf(*sim));
    EXPECT_EQ(sim->CountRequests(5) + sim->CountRequests(6) + sim->CountRequests(7) + sim->CountRequests(8), 0)
        << "no value written, nor a restart";
}

INSTANTIATE_TEST_SUITE_P(Values, AnotherEcuValueAtOnce, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &I) {
    return std::string(I.param ? "CylinderCountOnEcuSetup" : "CellStepped");
});

// The other ways a tuner's command writes into the ECU on line, taken while this ECU
// (not the tune's) answers after its whole write was refused: each through the
// tuner's own command, and each leaves this ECU as it was, keeps the work for the
// tune's own ECU and tells the tuner why, once.
enum class OtherWay { SelectionStep, InsertRow, CreateGrid, AuxMode };

std::string WayName(OtherWay W)
{
    static const char *const names[] = {"ThreeByTwoStep", "InsertRow", "CreateGrid", "AuxMode"};
    return names[int(W)];
}

class AnotherEcuWays : public AnotherEcuAfterARefusedWholeWrite, public ::testing::WithParamInterface<OtherWay>
{
protected:
    // Another mode for aux output 1, picked on its combo as the tuner picks it, and Enter.
    bool ChooseAnotherAuxMode()
    {
        TVykCombo *combo = aux->ModeCombos[0];
        const QString now = combo->currentText();
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->itemText(i) == now) continue;
            aux->show();
            aux->PageControl1->setCurrentIndex(0);
            boundtest::ChooseAndEnter(combo, i);
            return true;
        }
        return false;
    }
};

TEST_P(AnotherEcuWays, LeaveItAsItWasAndSayWhyOnce)
{
    StepCells(3, 2, 3);
    ASSERT_EQ(Count()->text(), QStringLiteral("3 changes not in the ECU"));
    AnotherEcuAnswers();
    if (HasFatalFailure()) return;
    const size_t before = port().UnsentBytes();
    dialogs.Answers = {TMsgResult::Yes, TMsgResult::Yes};
    switch (GetParam()) {
    case OtherWay::SelectionStep: StepCells(3, 2, 3, 2); break;
    case OtherWay::InsertRow: {
        map->SetCol(3);
        map->SetRow(5);
        QAction *insert = fueltest::ScreenMenuItem(fuel, "Insert Row");
        ASSERT_NE(insert, nullptr);
        insert->trigger();
        QCoreApplication::processEvents();
        break;
    }
    case OtherWay::CreateGrid: {
        int shown = 0;
        const quillon::bound::TScopedModalRunner runner([&](QDialog &D) {
            auto &form = dynamic_cast<TfrmCreateGrid &>(D);
            ++shown;
            form.show();
            QTest::keyClick(form.CheckBox1, Qt::Key_Space);
            QTest::keyClick(form.CheckBox1, Qt::Key_Return);
            form.hide();
        });
        map->SetCol(3);
        map->SetRow(2);
        QAction *create = fueltest::ScreenMenuItem(fuel, "Create New Tuning Grid");
        ASSERT_NE(create, nullptr);
        create->trigger();
        QCoreApplication::processEvents();
        ASSERT_EQ(shown, 1) << "the menu item opens the form";
        break;
    }
    case OtherWay::AuxMode: ASSERT_TRUE(ChooseAnotherAuxMode()); break;
    }
    const QString told = dialogs.Texts().join('|');
    EXPECT_EQ(MemoryOf(*sim), own) << Differences(own, MemoryOf(*sim)) << told.toStdString();
    EXPECT_EQ(sim->CountRequests(5) + sim->CountRequests(6) + sim->CountRequests(7) + sim->CountRequests(8) +
                  sim->CountRequests(20) + sim->CountRequests(22),
              0)
        << told.toStdString();
    EXPECT_EQ(dialogs.Texts().count(TVykComPort::OtherEcuKeepsChangesText(port().AttachedEcuText(), port().OwnerEcuText())), 1)
        << told.toStdString();
    EXPECT_GE(port().UnsentBytes(), before) << "kept for the tune's own ECU";
    ExpectEcuDiffers("another ECU, not the tune's: nothing of the tune's work reaches it");
}

INSTANTIATE_TEST_SUITE_P(Ways, AnotherEcuWays,
                         ::testing::Values(OtherWay::SelectionStep, OtherWay::InsertRow, OtherWay::CreateGrid, OtherWay::AuxMode),
                         [](const ::testing::TestParamInfo<OtherWay> &I) { return WayName(I.param); });

// Another ECU answers where work is pending, and the tuner answers "No: write the whole
// tune into this ECU". The whole write replaces every value the rule checks with others
// (axis orders, an aux output's mode and its fields, the rev limits), so they are judged
// against the tune it writes, not against this ECU's bytes nobody read: the demo tune,
// inside its records, goes whole with the changes. A tune with one value outside its
// record sends nothing; the message names the value and says nothing went, and gives
// no advice to read the ECU (a read drops the changes the answer was meant to keep).
class AnotherEcuTakesTheWholeTune : public OtherEcuBase, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        SeedMore = [this] {
            quillon::ecusim::LoadDemoBaseTune(*sim);
            if (GetParam()) sim->WriteByte(Space::OffChip, kOutsidePlanted, 255);
        };
        Start(false);
    }
};

TEST_P(AnotherEcuTakesTheWholeTune, ThroughTheQuestionsWriteAnswer)
{
    const bool outside = GetParam();
    EcuGoesSilent();
    StepCells(3, 2, 3);
    ASSERT_EQ(Count()->text(), QStringLiteral("3 changes not in the ECU"));
    const std::vector<uint32_t> changed{CellAddress(3, 2), CellAddress(4, 2), CellAddress(5, 2)};
    AnotherIdentity(*sim);
    OwnTune(*sim, 0, 1536, qa::row_FuelMap1);
    own = MemoryOf(*sim);
    dialogs.Answers = {TMsgResult::No};
    dialogs.Messages.clear();
    const int restarts = sim->ResetCount();
    EcuAnswersAgain();
    QCoreApplication::processEvents();
    const QString told = dialogs.Texts().join('|');
    ASSERT_EQ(dialogs.Texts().filter("Another ECU answers").size(), 1) << told.toStdString();
    // The ECU runs the tune it took only once restarted; one that took nothing is not
    // restarted.
    EXPECT_EQ(sim->ResetCount() - restarts, outside ? 0 : 1) << told.toStdString();
    EXPECT_FALSE(told.contains("read the ECU first")) << told.toStdString();
    EXPECT_FALSE(told.contains("not known")) << told.toStdString();
    if (!outside) {
        const Memory image = ImageOf(port_());
        EXPECT_EQ(MemoryOf(*sim), image) << Differences(image, MemoryOf(*sim)) << told.toStdString();
        for (const uint32_t a : changed) EXPECT_NE(sim->ReadByte(Space::OffChip, a), own.Off[a]) << "the change at " << a;
        EXPECT_EQ(port().UnsentBytes(), 0u) << told.toStdString();
        EXPECT_TRUE(port().PendingWorkEcuAttached()) << "written, it is the tune's ECU now";
    } else {
        EXPECT_EQ(MemoryOf(*sim), own) << Differences(own, MemoryOf(*sim)) << told.toStdString();
        EXPECT_TRUE(told.contains("AntiLagMap [5, 0] holds 255")) << told.toStdString();
        EXPECT_TRUE(told.contains("Nothing was sent to this ECU")) << told.toStdString();
        // It names the ECU on line as the one that took nothing, and the tune's own (the
        // first ECU read) as the one the changes stay for.
        EXPECT_TRUE(port().AttachedEcuText().contains(SerialOf(*sim))) << port().AttachedEcuText().toStdString();
        EXPECT_TRUE(port().OwnerEcuText().contains(firstSerial)) << port().OwnerEcuText().toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("Nothing was sent to this ECU (%1)").arg(port().AttachedEcuText())))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("stay for %1, shown in red").arg(port().OwnerEcuText()))) << told.toStdString();
        Snapshot(dialogs.Texts().back(), "OtherEcuWholeWriteRefused");
        EXPECT_EQ(Count()->text(), QStringLiteral("3 changes not in the ECU"));
        EXPECT_FALSE(port().PendingWorkEcuAttached());
        ExpectEcuDiffers("another ECU, the whole write refused: it keeps its own tune");
    }
}

INSTANTIATE_TEST_SUITE_P(Tunes, AnotherEcuTakesTheWholeTune, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &I) {
    return std::string(I.param ? "OneValueOutsideItsRecord" : "InsideItsRecords");
});

// The same ECU back after an outage, the program on the demo tune: the offer's default
// sends the one change made meanwhile (not the whole tune), and a refusal where only
// the ECU's bytes are not known says so.
class EcuBackOnTheDemoTune : public ShellFixture
{
protected:
    void SetUp() override
    {
        MakeSim("127.0.8.44");
        quillon::ecusim::LoadDemoBaseTune(*sim);
        WithoutScreens = {QStringLiteral("TfrmFuelTune")};
        StartDM();
        quillon::shell::RegisterTuningWindows(*dm);
        dm->Windows.CreateAll();
        fuel = dm->Windows.As<TfrmFuelTune>("TfrmFuelTune");
        ASSERT_NE(fuel, nullptr);
        MakeLinkQuick({.WatchDogMs = 40});
        ASSERT_NO_FATAL_FAILURE(ConnectAndRead());
        main().show();
        fuel->resize(1280, 800);
        fuel->show();
        map = fuel->LoadGrid;
        dialogs.Messages.clear();
        dialogs.Answers.clear();
    }
    TfrmFuelTune *fuel = nullptr;
    TVykGrid *map = nullptr;
};

TEST_F(EcuBackOnTheDemoTune, TheOffersDefaultSendsTheOneCellChangedWhileTheEcuWasAway)
{
    EcuGoesSilent();
    map->SetCol(3);
    map->SetRow(2);
    map->SetSelection({3, 2, 3, 2});
    QTest::keyClick(map, Qt::Key_PageUp);
    QCoreApplication::processEvents();
    const uint32_t cell = uint32_t(48 * map->EcuRow(2) + map->EcuColumn(3));
    const uint8_t was = sim->ReadByte(Space::OffChip, cell);
    ASSERT_EQ(port().MapImage[cell], was + 1);
    ASSERT_GT(port().UnsentBytes(), 0u);
    const Memory before = MemoryOf(*sim);

    // Back: the question's first answer is its default.
    dialogs.Answers = {TMsgResult::Yes};
    sim->ClearLog();
    EcuAnswersAgain();
    QCoreApplication::processEvents();
    const QString told = dialogs.Texts().join('|');
    EXPECT_EQ(dialogs.Texts().value(0), TDMVyk1::ChangedWhileAwayQuestion());
    EXPECT_EQ(dialogs.Texts().size(), 1) << told.toStdString();
    EXPECT_TRUE(TDMVyk1::ChangedWhileAwayQuestion().contains("Yes: send the changes to the ECU."));
    Memory want = before;
    want.Off[cell] = uint8_t(was + 1);
    EXPECT_EQ(MemoryOf(*sim), want) << Differences(want, MemoryOf(*sim)) << told.toStdString();
    EXPECT_EQ(sim->CountRequests(20), 0) << "the change itself, not the whole tune: no on-chip block was written";
    EXPECT_EQ(port().UnsentBytes(), 0u);
    // No tune was opened meanwhile: the main window does not say the ECU holds another.
    EXPECT_FALSE(main().EcuDiffers->isVisibleTo(&main())) << main().EcuDiffers->text().toStdString();
}

TEST_F(EcuBackOnTheDemoTune, ABreakpointRefusedWhereTheEcuIsNotKnownSaysSoAndNotOutsideItsRecord)
{
    EcuGoesSilent();
    dialogs.Answers = {TMsgResult::Cancel};
    EcuAnswersAgain(); // nothing changed meanwhile: nothing asked
    dialogs.Messages.clear();
    // The load of the third row from the bottom, half-way to the one above, in the
    // heading form as the tuner types it.
    const int row = map->RowCount() - 3;
    const quillon::bound::TScopedModalRunner runner([&](QDialog &D) {
        auto *form = qobject_cast<TfrmHeadings *>(&D);
        ASSERT_NE(form, nullptr);
        form->RxSpinEdit2->setValue((form->RxSpinEdit2->value() + form->RxSpinEdit2->maximum()) / 2);
        form->BitBtn1->click();
    });
    map->SetCol(1);
    map->SetRow(row);
    const Memory before = MemoryOf(*sim);
    fueltest::ScreenMenuItem(fuel, "Change Headings")->trigger();
    QCoreApplication::processEvents();
    const QString told = dialogs.Texts().join('|');
    // Refused (the order of the loads is checked against loads not read since the
    // loss), and named as what it is.
    EXPECT_EQ(MemoryOf(*sim), before) << Differences(before, MemoryOf(*sim));
    ASSERT_FALSE(dm->Breaches.empty()) << told.toStdString();
    for (const quillon::gate::TBreach &b : dm->Breaches) EXPECT_TRUE(b.Unknown) << b.Text().toStdString();
    EXPECT_TRUE(told.contains("Nothing was sent to the ECU: the write would change 1 value checked with others not known: "
                              "read the ECU first."))
        << told.toStdString();
    EXPECT_FALSE(told.contains("outside its record")) << told.toStdString();
    ExpectEcuDiffers("the refused breakpoint is not in the ECU");
}

} // namespace other_ecu_sim_test

namespace other_ecu_sim_test {

// The same ECU back after an outage, re-flashed with another tune in fuel map 1 while
// it was away; a row was inserted into the map meanwhile. The question as it comes back
// says the ECU holds another tune there, and each answer does what it says: Yes reads
// the ECU's tune (nothing written), No lays the changes over the ECU's map, Cancel
// leaves it off line with the changes kept.
class ReflashedMaps : public OtherEcuBase
{
protected:
    void SetUp() override
    {
        SeedMore = [this] {
            fueltest::SeedTwelveByNineMaps(*sim);
            // Rows that differ, so that a row inserted moves values.
            for (uint32_t r = 0; r < 9; ++r)
                for (uint32_t c = 0; c < 12; ++c) sim->WriteByte(Space::OffChip, 48 * r + c, uint8_t(10 + 5 * r + c));
        };
        Start(false);
    }
};

// OtherBetween: another ECU answered in its place first, and was kept off line.
struct ReflashedCase
{
    TMsgResult Answer;
    bool OtherBetween;
};

void PrintTo(const ReflashedCase &C, std::ostream *Out)
{
    *Out << (C.Answer == TMsgResult::Yes ? "Yes" : C.Answer == TMsgResult::No ? "No" : "Cancel")
         << (C.OtherBetween ? ", another ECU between" : "");
}

class SameEcuReflashed : public ReflashedMaps, public ::testing::WithParamInterface<ReflashedCase>
{
};

TEST_P(SameEcuReflashed, TheQuestionSaysTheEcuHoldsAnotherTuneWhereTheChangesGo)
{
    const TMsgResult answer = GetParam().Answer;
    const bool otherBetween = GetParam().OtherBetween;
    EcuGoesSilent();
    map->SetCol(3);
    map->SetRow(5);
    const int rows = map->RowCount();
    dialogs.Answers = {TMsgResult::Yes};
    QAction *insert = fueltest::ScreenMenuItem(fuel, "Insert Row");
    ASSERT_NE(insert, nullptr);
    insert->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(map->RowCount(), rows + 1) << dialogs.Texts().join('|').toStdString();
    ASSERT_GT(port().UnsentBytes(), 0u);

    // What a send would carry: every byte the tune changed since the ECU was read, and
    // every byte stored while it was away (the ledger's).
    const std::vector<std::pair<bool, uint32_t>> pending = port().UnsentAddresses(SIZE_MAX);
    if (otherBetween) {
        const std::vector<uint8_t> ownOff = sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize);
        const std::vector<uint8_t> ownOn = sim->ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize);
        AnotherIdentity(*sim);
        OwnTune(*sim, 0, 1536, qa::row_FuelMap1);
        EcuChangedBehindTheProgram("another ECU in the first's place");
        dialogs.Answers = {TMsgResult::Cancel};
        EcuAnswersAgain();
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs.Texts().filter(QStringLiteral("Another ECU answers")).size(), 1) << dialogs.Texts().join('|').toStdString();
        ASSERT_FALSE(port().ComPortOpen());
        sim->WriteBytes(Space::OffChip, 0, ownOff);
        sim->WriteBytes(Space::OnChip, 0, ownOn);
    }
    // Re-flashed: the same identity, every cell of fuel map 1 another value, and the
    // maps' load breakpoints (each one 10 higher).
    OwnTune(*sim, 0, 1536, qa::row_FuelMap1);
    for (uint32_t load : {15360u, 15616u})
        for (uint32_t r = 0; r < 9; ++r) sim->WriteWordBE(Space::OffChip, load + 2 * r, uint16_t(70 + 40 * r));
    EcuChangedBehindTheProgram("the ECU re-flashed while off line");
    own = MemoryOf(*sim);
    sim->ClearLog();
    dialogs.Answers = {answer};
    dialogs.Messages.clear();
    if (otherBetween) {
        main().OnLine1->trigger();
        ASSERT_TRUE(Connect());
    } else {
        EcuAnswersAgain();
    }
    QCoreApplication::processEvents();
    const QString told = dialogs.Texts().join('|');
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    const QString asked = dialogs.Texts().front();
    EXPECT_TRUE(asked.startsWith("The ECU is on line again, the same ECU, but it holds another tune where the changes "
                                 "made while it was off line go: "))
        << told.toStdString();
    EXPECT_TRUE(asked.contains(" other values than before it went off line.")) << told.toStdString();
    EXPECT_TRUE(asked.endsWith("Yes: read the tune the ECU holds now (the changes not in the ECU are dropped).\n"
                               "No: send the changes over the ECU's tune.\nCancel: stay off line."))
        << asked.toStdString();
    if (answer == TMsgResult::Yes && !otherBetween) Snapshot(asked, "OtherTuneInEcuQuestion");

    switch (answer) {
    case TMsgResult::Yes:
        EXPECT_EQ(MemoryOf(*sim), own) << Differences(own, MemoryOf(*sim));
        EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22), 0) << told.toStdString();
        EXPECT_EQ(port().UnsentBytes(), 0u);
        EXPECT_EQ(ImageOf(port_()).Off, own.Off) << "the screens show the ECU's map";
        break;
    case TMsgResult::No: {
        Memory want = OwnPlusImageChanges();
        const Memory image = ImageOf(port_());
        for (const auto &[onChip, at] : pending) {
            if (!onChip && at < kMapsEnd) want.Off[at] = image.Off[at];
            else if (onChip && at >= kOnFirst && at < kOnEnd) want.On[at - kOnFirst] = image.On[at - kOnFirst];
        }
        EXPECT_EQ(MemoryOf(*sim), want) << Differences(want, MemoryOf(*sim)) << told.toStdString();
        EXPECT_EQ(port().UnsentBytes(), 0u) << told.toStdString();
        ExpectEcuDiffers("the ECU's own re-flashed cells around the changes stay its own");
        break;
    }
    default:
        EXPECT_EQ(MemoryOf(*sim), own) << Differences(own, MemoryOf(*sim));
        EXPECT_FALSE(port().ComPortOpen()) << told.toStdString();
        EXPECT_FALSE(dm->EcuCommandsEnabled());
        EXPECT_GT(port().UnsentBytes(), 0u) << "the changes are kept";
        // On line again: asked the same.
        dialogs.Answers = {TMsgResult::Cancel};
        dialogs.Messages.clear();
        main().OnLine1->setChecked(true);
        main().OnLine1Click();
        ASSERT_TRUE(Connect());
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.Texts().value(0), asked) << dialogs.Texts().join('|').toStdString();
        EXPECT_EQ(MemoryOf(*sim), own) << Differences(own, MemoryOf(*sim));
        ExpectEcuDiffers("left off line: the changes wait");
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, SameEcuReflashed,
                         ::testing::Values(ReflashedCase{TMsgResult::Yes, false}, ReflashedCase{TMsgResult::No, false},
                                           ReflashedCase{TMsgResult::Cancel, false}, ReflashedCase{TMsgResult::No, true}),
                         [](const ::testing::TestParamInfo<ReflashedCase> &I) {
                             return std::string(I.param.Answer == TMsgResult::Yes  ? "ReadIt"
                                                : I.param.Answer == TMsgResult::No ? "SendOverIt"
                                                                                   : "StayOffLine") +
                                    (I.param.OtherBetween ? "AfterAnotherEcuKeptOffLine" : "");
                         });

// A cell stepped as the ECU falls silent, before the link has noticed: the ECU does not
// take it, and the tune kept as the ECU went holds it already. Another ECU answers in
// its place, the tuner has the whole tune written into it, and the write is refused
// (AntiLagMap [5, 0] outside its record): it stays on line, not the tune's, and goes.
// The tune's own ECU back, the offer comes for that cell, and its Yes sends it.
class WriteLostAsTheEcuWent : public OtherEcuBase
{
protected:
    void SetUp() override
    {
        SeedMore = [this] { sim->WriteByte(Space::OffChip, kOutsidePlanted, 255); };
        Start(false);
    }
};

TEST_F(WriteLostAsTheEcuWent, IsOfferedWhenTheOwnEcuComesBackAfterAnother)
{
    const uint32_t cell = CellAddress(3, 2);
    stream->Stop();
    // Silent, and every request lost on its way: the step never reaches the ECU.
    std::vector<int> lost(200);
    std::iota(lost.begin(), lost.end(), 1);
    sim->SetFaults({.Silent = true, .LoseRequests = lost});
    StepCells(3, 2, 1);
    ASSERT_TRUE(WaitFor([&] { return !port().UnitAttached(); }));
    ASSERT_NE(sim->ReadByte(Space::OffChip, cell), ImageOf(port_()).Off[cell]) << "the ECU did not take the step";
    ASSERT_GT(port().UnsentBytes(), 0u);

    const std::vector<uint8_t> ownOff = sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize);
    const std::vector<uint8_t> ownOn = sim->ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize);
    AnotherIdentity(*sim);
    OwnTune(*sim, 0, 1536, qa::row_FuelMap1);
    EcuChangedBehindTheProgram("another ECU in the first's place");
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::No};
    EcuAnswersAgain();
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialogs.Texts().join('|').contains("The tune was not written to the ECU")) << dialogs.Texts().join('|').toStdString();
    ASSERT_TRUE(port().OtherEcuAttached());
    EcuGoesSilent();
    sim->WriteBytes(Space::OffChip, 0, ownOff);
    sim->WriteBytes(Space::OnChip, 0, ownOn);

    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Yes};
    EcuAnswersAgain();
    QCoreApplication::processEvents();
    const QString told = dialogs.Texts().join('|');
    EXPECT_EQ(dialogs.Texts().value(0), TDMVyk1::ChangedWhileAwayQuestion()) << told.toStdString();
    EXPECT_EQ(sim->ReadByte(Space::OffChip, cell), ImageOf(port_()).Off[cell]) << told.toStdString();
    EXPECT_EQ(port().UnsentBytes(), 0u) << told.toStdString();
}

// The same ECU back, answering everything but its off-chip reads: the changes made
// while it was away cannot be laid over what it holds around them. Sent by the offer's
// Yes, or with a 3x2 step over them after Cancel (a block write), nothing goes, the
// changes stay counted, and the tuner is told why, once.
class EcuBackWithoutOffChipReads : public OtherEcuBase, public ::testing::WithParamInterface<Reach>
{
protected:
    void SetUp() override { Start(false); }
};

TEST_P(EcuBackWithoutOffChipReads, NothingGoesAndTheTunerIsToldWhy)
{
    const Reach how = GetParam();
    EcuGoesSilent();
    StepCells(3, 2, 3);
    ASSERT_EQ(Count()->text(), QStringLiteral("3 changes not in the ECU"));
    own = MemoryOf(*sim);
    dialogs.Answers = {how == Reach::OfferDefault ? TMsgResult::Yes : TMsgResult::Cancel};
    dialogs.Messages.clear();
    // Back, leaving every off-chip read unanswered (a block, a byte, a word).
    std::vector<std::pair<uint8_t, EcuSim::Handler>> reads;
    for (const uint8_t c : {uint8_t(21), uint8_t(2), uint8_t(4)}) {
        reads.emplace_back(c, sim->HandlerOf(c));
        sim->SetHandler(c, [](EcuSim &, const quillon::ecusim::Request &) -> std::optional<QByteArray> { return std::nullopt; });
    }
    sim->ClearFaults();
    StreamIdle();
    ASSERT_TRUE(Connect());
    QCoreApplication::processEvents();
    if (how == Reach::CellCommit) {
        ASSERT_EQ(dialogs.Texts().filter("The ECU is on line again").size(), 1) << dialogs.Texts().join('|').toStdString();
        dialogs.Messages.clear();
        StepCells(3, 2, 3, 2);
    }
    const QString told = dialogs.Texts().join('|');
    EXPECT_EQ(MemoryOf(*sim), own) << Differences(own, MemoryOf(*sim));
    EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22), 0) << told.toStdString();
    EXPECT_EQ(dialogs.Texts().count("Nothing was sent to the ECU: what the ECU holds around the changes could not be "
                                    "read (the ECU did not answer). The changes stay shown in red, to send once the ECU "
                                    "answers."),
              1)
        << told.toStdString();
    EXPECT_EQ(Count()->text(), how == Reach::CellCommit ? QStringLiteral("6 changes not in the ECU")
                                                         : QStringLiteral("3 changes not in the ECU"));
    for (const auto &[c, handler] : reads) sim->SetHandler(c, handler);
    ExpectEcuDiffers("the changes could not go");
}

INSTANTIATE_TEST_SUITE_P(Ways, EcuBackWithoutOffChipReads, ::testing::Values(Reach::OfferDefault, Reach::CellCommit),
                         [](const ::testing::TestParamInfo<Reach> &I) {
                             return std::string(I.param == Reach::OfferDefault ? "OfferYes" : "CellStepAfterCancel");
                         });

// A new tuning grid made on fuel map 1 while the ECU is away (20 speeds for its 48:
// the places freed cleared, every map of the axis laid out anew): none of it reached the ECU,
// so it waits as one change. Back, the offer's default sends it as the layout is
// sent: the cells, then the axes, then one restart onto them.
class SameEcuBack : public OtherEcuBase
{
protected:
    void SetUp() override { Start(false); }
};

TEST_F(SameEcuBack, ANewGridMadeWhileItWasAwayGoesAsOneChangeWithItsRestart)
{
    EcuGoesSilent();
    ASSERT_EQ(map->ColCount(), 49);
    const quillon::bound::TScopedModalRunner runner([](QDialog &D) {
        auto &d = dynamic_cast<TfrmCreateGrid &>(D);
        d.CheckBox1->setChecked(true);
        d.RxSpinEdit1->setValue(20);
        d.RxSpinEdit2->setValue(7600);
        d.CheckBox2->setChecked(false);
        d.accept();
    });
    map->setFocus();
    fueltest::ScreenMenuItem(fuel, "Create New Tuning Grid")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(map->ColCount(), 21) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(map->ChangePending()) << "nothing of it reached the ECU: one change waits";
    ASSERT_GT(port().UnsentBytes(), 0u);

    const int restarts = sim->ResetCount();
    dialogs.Answers = {TMsgResult::Yes};
    dialogs.Messages.clear();
    EcuAnswersAgain();
    QCoreApplication::processEvents();
    const QString told = dialogs.Texts().join('|');
    EXPECT_EQ(dialogs.Texts().value(0), TDMVyk1::ChangedWhileAwayQuestion()) << told.toStdString();
    EXPECT_EQ(port().UnsentBytes(), 0u) << told.toStdString();
    EXPECT_FALSE(map->ChangePending());
    EXPECT_EQ(sim->ReadWordBE(Space::OffChip, 15424 + 2 * 19), 7600) << "the ECU's last speed";
    EXPECT_EQ(sim->ReadWordBE(Space::OffChip, 15424 + 2 * 20), 0xFFFF) << "the ECU's end marker";
    EXPECT_EQ(sim->ResetCount() - restarts, 1) << "the ECU restarts once, onto the new axis" << told.toStdString();
}

// A tune opened while the ECU is away (saved before three cells were stepped on line):
// the ECU holds those cells, the tune does not. Back, the offer's Yes sends the tune
// opened wherever the ECU holds other values, with a cell stepped after the opening or
// without one: the ECU ends holding the tune shown. Cancel leaves the ECU as it is, and
// the main window says it holds other values than the tune shown. Re-flashed while
// away, the ECU is first kept off line ("Cancel: stay off line"); on line again, the
// question's "No: send the changes over the ECU's tune" still sends the tune opened.
struct OpenedCase
{
    bool CellAfter;
    TMsgResult Answer;
    bool ReflashedKeptOffLine = false;
};

void PrintTo(const OpenedCase &C, std::ostream *Out)
{
    *Out << (C.CellAfter ? "a cell stepped after opening, " : "nothing more, ")
         << (C.ReflashedKeptOffLine ? "re-flashed and kept off line, " : "")
         << (C.Answer == TMsgResult::Yes ? "Yes" : C.Answer == TMsgResult::No ? "No" : "Cancel");
}

class SameEcuBackToAnOpenedTune : public OtherEcuBase, public ::testing::WithParamInterface<OpenedCase>
{
protected:
    void SetUp() override { Start(false); }
};

TEST_P(SameEcuBackToAnOpenedTune, TheOffersAnswerDoesWhatItSays)
{
    const OpenedCase c = GetParam();
    QTemporaryDir folder;
    ASSERT_NO_FATAL_FAILURE(OpenAnEarlierTuneWhileAway(folder));
    EcuChangedBehindTheProgram("a tune opened while the ECU was away: the ECU holds its own until the offer is answered");
    if (c.CellAfter) {
        StepCells(6, 4, 1);
        ASSERT_GT(port().UnsentBytes(), 0u);
    }
    if (c.ReflashedKeptOffLine) {
        OwnTune(*sim, 0, 1536, qa::row_FuelMap1);
        EcuChangedBehindTheProgram("the ECU re-flashed while off line");
    }
    own = MemoryOf(*sim);

    dialogs.Messages.clear();
    if (c.ReflashedKeptOffLine) {
        dialogs.Answers = {TMsgResult::Cancel};
        EcuAnswersAgain();
        QCoreApplication::processEvents();
        ASSERT_TRUE(dialogs.Texts().value(0).startsWith("The ECU is on line again, the same ECU, but it holds another tune"))
            << dialogs.Texts().join('|').toStdString();
        ASSERT_FALSE(port().ComPortOpen());
        dialogs.Messages.clear();
        dialogs.Answers = {c.Answer};
        main().OnLine1->setChecked(true);
        main().OnLine1Click();
        ASSERT_TRUE(Connect());
    } else {
        dialogs.Answers = {c.Answer};
        EcuAnswersAgain();
    }
    QCoreApplication::processEvents();
    const QString told = dialogs.Texts().join('|');
    if (c.ReflashedKeptOffLine)
        EXPECT_TRUE(dialogs.Texts().value(0).endsWith("No: send the changes over the ECU's tune.\nCancel: stay off line."))
            << told.toStdString();
    else
        EXPECT_EQ(dialogs.Texts().value(0), TDMVyk1::ChangedWhileAwayQuestion()) << told.toStdString();
    QLabel *differs = main().EcuDiffers;
    if (c.Answer == (c.ReflashedKeptOffLine ? TMsgResult::No : TMsgResult::Yes)) {
        const Memory image = ImageOf(port_());
        EXPECT_EQ(MemoryOf(*sim), image) << Differences(image, MemoryOf(*sim)) << told.toStdString();
        EXPECT_EQ(port().UnsentBytes(), 0u) << told.toStdString();
        EXPECT_FALSE(differs->isVisibleTo(&main()));
    } else {
        EXPECT_EQ(MemoryOf(*sim), own) << Differences(own, MemoryOf(*sim)) << told.toStdString();
        EXPECT_EQ(port().UnsentBytes() > 0, c.CellAfter);
        EXPECT_TRUE(differs->isVisibleTo(&main())) << "the ECU holds other values than the tune shown";
        EXPECT_EQ(differs->text(), TDMVyk1::EcuHoldsOtherTuneText());
        ExpectEcuDiffers("left as it was: the tune opened is not in the ECU");
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, SameEcuBackToAnOpenedTune,
                         ::testing::Values(OpenedCase{false, TMsgResult::Yes}, OpenedCase{true, TMsgResult::Yes},
                                           OpenedCase{true, TMsgResult::Cancel}, OpenedCase{true, TMsgResult::No, true}),
                         [](const ::testing::TestParamInfo<OpenedCase> &I) {
                             return std::string(I.param.CellAfter ? "ACellSteppedAfterOpening" : "NothingMore") +
                                    (I.param.ReflashedKeptOffLine ? "ReflashedKeptOffLineThen" : "") +
                                    (I.param.Answer == TMsgResult::Yes  ? "Yes"
                                     : I.param.Answer == TMsgResult::No ? "No"
                                                                        : "Cancel");
                         });

// Drop Changes while the program is off line, however it got there (another ECU kept
// off line with "Cancel: stay off line", or the On Line menu item unticked): the tuner
// is told the ECU is off line, not that another ECU answers, and nothing changes.
class DropChangesOffLine : public OtherEcuBase, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override { Start(false); }
};

TEST_P(DropChangesOffLine, SaysTheEcuIsOffLine)
{
    if (GetParam()) {
        EcuGoesSilent();
        StepCells(3, 2, 1);
        AnotherIdentity(*sim);
        dialogs.Answers = {TMsgResult::Cancel};
        EcuAnswersAgain();
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs.Texts().filter("Another ECU answers").size(), 1) << dialogs.Texts().join('|').toStdString();
    } else {
        main().OnLine1->setChecked(false);
        main().OnLine1Click();
        StepCells(3, 2, 1);
    }
    ASSERT_FALSE(port().ComPortOpen());
    ASSERT_EQ(Count()->text(), QStringLiteral("1 change not in the ECU"));
    const std::vector<uint8_t> image(port().MapImage.begin(), port().MapImage.end());
    own = MemoryOf(*sim);
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Yes};
    ASSERT_TRUE(main().DropUnsent->isVisible());
    QTest::mouseClick(main().DropUnsent, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.Texts(), QStringList{TDMVyk1::DropUnsentOffLineText()});
    EXPECT_TRUE(std::equal(image.begin(), image.end(), port().MapImage.begin())) << "the tune keeps the change";
    EXPECT_EQ(Count()->text(), QStringLiteral("1 change not in the ECU"));
    EXPECT_EQ(MemoryOf(*sim), own) << Differences(own, MemoryOf(*sim));
    ExpectEcuDiffers("off line: the change waits");
}

INSTANTIATE_TEST_SUITE_P(Ways, DropChangesOffLine, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &I) {
    return std::string(I.param ? "AnotherEcuKeptOffLine" : "OnLineUnticked");
});

// Quitting with "Yes" to sending the changes while another ECU answers (its whole write
// refused): nothing reaches it, the program stays open, and the tuner is told why.
TEST_F(AnotherEcuAfterARefusedWholeWrite, QuittingWithSendTellsWhyNothingWentToIt)
{
    StepCells(3, 2, 3);
    AnotherEcuAnswers();
    if (HasFatalFailure()) return;
    dialogs.Answers = {TMsgResult::Yes};
    main().close();
    QCoreApplication::processEvents();
    const QString told = dialogs.Texts().join('|');
    ASSERT_GE(dialogs.Texts().size(), 2) << told.toStdString();
    EXPECT_TRUE(dialogs.Texts()[0].contains("Do you want to send them to the ECU before quitting ?")) << told.toStdString();
    EXPECT_EQ(dialogs.Texts()[1], TVykComPort::OtherEcuKeepsChangesText(port().AttachedEcuText(), port().OwnerEcuText()))
        << told.toStdString();
    EXPECT_TRUE(main().isVisible()) << "the program stays open";
    EXPECT_EQ(MemoryOf(*sim), own) << Differences(own, MemoryOf(*sim));
    EXPECT_EQ(Count()->text(), QStringLiteral("3 changes not in the ECU"));
}

} // namespace other_ecu_sim_test

namespace other_ecu_sim_test {

// A change of the maps' layout the write rule refuses, then dropped: Ctrl+Right on
// ignition map 1 would move the anti-lag map's blank 0 (a cell the ECU holds) where
// the ECU does not hold it, and the tuner answers No to keeping the change. The maps
// show the ECU's layout again, and the refusal, which named the anti-lag cell, goes
// with the change: the data module lists nothing, and the main window's list of
// values outside their records is emptied and closed (no screen holds what it named).
constexpr uint32_t kAntiLagMap = 36352;

class RefusedLayoutDropped : public OtherEcuBase
{
protected:
    void SetUp() override
    {
        SeedMore = [this] { fueltest::SeedTwelveByNineMaps(*sim); };
        WithoutScreens = {QStringLiteral("TfrmIgnitionTune")};
        Start(false);
    }
};

TEST_F(RefusedLayoutDropped, TheRefusalsListGoesWithTheChange)
{
    auto *ignition = dm->Windows.As<TfrmIgnitionTune>("TfrmIgnitionTune");
    ASSERT_NE(ignition, nullptr);
    TVykGrid *map1 = ignition->IgnitionGrid, *antiLag = ignition->AntiLagGrid;
    ASSERT_NE(map1, nullptr);
    ASSERT_NE(antiLag, nullptr);
    const int c = antiLag->ECU_DescendingCols() ? 2 : 5, r = 3;
    sim->WriteByte(Space::OffChip, kAntiLagMap + 48 * uint32_t(antiLag->EcuRow(r)) + uint32_t(antiLag->EcuColumn(c)), 0);
    dialogs.Answers = {TMsgResult::Yes};
    ASSERT_TRUE(dm->ReadTuneFromECU(false));
    ignition->show();
    ASSERT_EQ(antiLag->GetBaseValue(c, r), 0);
    ASSERT_EQ(map1->ColCount(), 13);
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Yes, TMsgResult::No};
    const Memory before = MemoryOf(*sim);
    // What the list names as the refusal is told.
    QStringList listed;
    QObject::connect(dm.get(), &TDMVyk1::BreachesTold, dm.get(), [&] {
        for (const quillon::gate::TBreach &b : dm->Breaches) listed << b.Text();
    });
    map1->setFocus();
    map1->SetCol(3);
    map1->SetRow(3);
    QTest::keyClick(map1, Qt::Key_Right, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([] { return !quillon::TLinkWaits::Waiting(); }));
    QCoreApplication::processEvents();
    const QString told = dialogs.Texts().join('|');
    ASSERT_TRUE(told.contains("Nothing was sent to the ECU")) << told.toStdString();
    ASSERT_TRUE(listed.join('|').contains("AntiLagMap")) << listed.join('|').toStdString();
    EXPECT_TRUE(dialogs.Answers.empty()) << "the keep-or-drop question was asked: " << told.toStdString();
    EXPECT_EQ(MemoryOf(*sim), before) << Differences(before, MemoryOf(*sim));
    EXPECT_EQ(map1->ColCount(), 13) << "dropped: the ECU's layout";
    EXPECT_TRUE(dm->Breaches.empty()) << dm->BreachTitle.toStdString();
    if (TfrmBreachList *list = main().BreachListWindow()) {
        EXPECT_EQ(list->List->rowCount(), 0);
        EXPECT_FALSE(list->isVisible());
    }
}

} // namespace other_ecu_sim_test

namespace other_ecu_sim_test {

// The same ECU lost twice: back on line in between, the tuner steps one cell (the only
// byte the program then knows of it), and it goes again. While it is away the second
// time a row is inserted into fuel map 1, and the ECU is re-flashed with another tune
// there (the stepped cell kept). As it comes back the question still says it holds
// another tune where the changes go: what was known of it before the first loss is
// kept through the second, not replaced by the little known since.
class SameEcuReflashedAfterABriefReturn : public ReflashedMaps
{
};

TEST_F(SameEcuReflashedAfterABriefReturn, TheQuestionStillSaysTheEcuHoldsAnotherTune)
{
    EcuGoesSilent();
    dialogs.Answers.clear();
    EcuAnswersAgain(); // nothing changed meanwhile: nothing asked
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
    StepCells(2, 2, 1);
    ASSERT_EQ(port().UnsentBytes(), 0u) << dialogs.Texts().join('|').toStdString();
    const uint32_t stepped = CellAddress(2, 2);
    const uint8_t steppedValue = sim->ReadByte(Space::OffChip, stepped);
    EcuGoesSilent();

    map->SetCol(3);
    map->SetRow(5);
    const int rows = map->RowCount();
    dialogs.Answers = {TMsgResult::Yes};
    fueltest::ScreenMenuItem(fuel, "Insert Row")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(map->RowCount(), rows + 1) << dialogs.Texts().join('|').toStdString();
    ASSERT_GT(port().UnsentBytes(), 0u);
    OwnTune(*sim, 0, 1536, qa::row_FuelMap1);
    sim->WriteByte(Space::OffChip, stepped, steppedValue);
    EcuChangedBehindTheProgram("the ECU re-flashed while off line");
    own = MemoryOf(*sim);

    dialogs.Answers = {TMsgResult::Cancel};
    dialogs.Messages.clear();
    EcuAnswersAgain();
    QCoreApplication::processEvents();
    const QString told = dialogs.Texts().join('|');
    EXPECT_TRUE(dialogs.Texts().value(0).startsWith("The ECU is on line again, the same ECU, but it holds another tune "
                                                   "where the changes made while it was off line go: "))
        << told.toStdString();
    EXPECT_EQ(MemoryOf(*sim), own) << Differences(own, MemoryOf(*sim));
    ExpectEcuDiffers("left off line: the changes wait");
}

} // namespace other_ecu_sim_test

namespace other_ecu_sim_test {

// A change of one screen's map-1 columns that the write rule refused, kept on the
// screens (Ctrl+Right at column 3 would move a value outside its record that the ECU
// holds: the anti-lag map's blank 0 on the ignition maps' axis, a cam map's 251 on the
// fuel maps'); meanwhile the tuner steps a cell of the OTHER screen's map 1 in ECU row
// 0, its first 256-byte block of map memory, while the ECU is away. The kept change
// holds back the blocks of its own maps and axis, nothing else: the step reaches the
// ECU with the next step made on line, with the ECU-back offer's Yes, and with the
// quit question's "Yes: send them"; and a kept change dropped (No at the keep-or-drop question) puts back its own
// maps only, the step made while the ECU was away still the tuner's, pending, and sent
// with the next commit. Before, the held-back axis block was block 0 of map memory
// whatever the map: an ignition change held back fuel map 1's rows 0 to 5, and its
// drop put the ECU's bytes back over the tuner's step there.
constexpr uint32_t kCamMap = 6144, kFuelMap1 = 0, kIgnMap1 = 12288;

enum class HeldWay { NextStep, OfferYes, QuitSend, DroppedAtTheQuestion };

struct HeldCase
{
    const char *Name;
    bool FuelRefused;  // the refused change is on fuel map 1 (else on ignition map 1)
    HeldWay Way;
    uint8_t Model;
};

void PrintTo(const HeldCase &Case, std::ostream *Out) { *Out << Case.Name; }

class RefusedLayoutHoldsOnlyItsMaps : public OtherEcuBase, public ::testing::WithParamInterface<HeldCase>
{
protected:
    void SetUp() override
    {
        Model = GetParam().Model;
        Version = Model == 81 ? 7 : 22;
        Address = "127.0.8.94";
        SeedMore = [this] { fueltest::SeedTwelveByNineMaps(*sim); };
        WithoutScreens = {QStringLiteral("TfrmIgnitionTune")};
        Start(false);
        if (HasFatalFailure()) return;
        ignition = dm->Windows.As<TfrmIgnitionTune>("TfrmIgnitionTune");
        ASSERT_NE(ignition, nullptr);
        ignition->show();
    }
    // Ctrl+Right at column 3 of Map: Yes to the new column, then Keep (or not) at the
    // keep-or-drop question that follows its refusal.
    void RefusedColumn(TVykGrid *Map, bool Keep, quillon::test::TStepAt At = QUILLON_STEP_AT)
    {
        Map->window()->show();
        Map->setFocus();
        Map->SetCol(3);
        Map->SetRow(3);
        dialogs.Messages.clear();
        dialogs.Answers = {TMsgResult::Yes, Keep ? TMsgResult::Yes : TMsgResult::No};
        QTest::keyClick(Map, Qt::Key_Right, Qt::ControlModifier);
        quillon::test::CheckEcuStep(quillon::test::StepName("Ctrl+Right", At));
        ASSERT_TRUE(WaitFor([] { return !quillon::TLinkWaits::Waiting(); }));
        QCoreApplication::processEvents();
        const QString told = dialogs.Texts().join('|');
        ASSERT_TRUE(told.contains("Nothing was sent to the ECU")) << told.toStdString();
        ASSERT_TRUE(dialogs.Answers.empty()) << "the keep-or-drop question was asked: " << told.toStdString();
        ASSERT_EQ(Map->ChangeRefused(), Keep) << told.toStdString();
    }
    // A refused column change kept on Refused; then, the ECU away, a step of (Col, Row) on
    // Other, which stays unsent when the ECU answers again and the offer is cancelled.
    void StepKeptWhileAway(TVykGrid *Refused, TVykGrid *Other, int Col, int Row)
    {
        ASSERT_NO_FATAL_FAILURE(RefusedColumn(Refused, true));
        ASSERT_NO_FATAL_FAILURE(EcuGoesSilent());
        Step(Other, Col, Row);
        dialogs.Answers = {TMsgResult::Cancel}; // back: the step kept, not sent
        ASSERT_NO_FATAL_FAILURE(EcuAnswersAgain());
        QCoreApplication::processEvents();
        ASSERT_GT(port().UnsentBytes(), 0u);
    }
    // Page Up on cell (Col, Row) of Map, as the tuner steps it.
    static void Step(TVykGrid *Map, int Col, int Row, quillon::test::TStepAt At = QUILLON_STEP_AT)
    {
        Map->window()->show();
        Map->SetCol(Col);
        Map->SetRow(Row);
        Map->SetSelection({Col, Row, Col, Row});
        QTest::keyClick(Map, Qt::Key_PageUp);
        QCoreApplication::processEvents();
        quillon::test::CheckEcuStep(quillon::test::StepName("Page Up", At));
    }
    TfrmIgnitionTune *ignition = nullptr;
};

TEST_P(RefusedLayoutHoldsOnlyItsMaps, AStepOfTheOtherMapsFirstBlockGoes)
{
    const HeldCase k = GetParam();
    TVykGrid *refused = k.FuelRefused ? fuel->LoadGrid : ignition->IgnitionGrid;
    TVykGrid *other = k.FuelRefused ? ignition->IgnitionGrid : fuel->LoadGrid;
    TVykGrid *outside = k.FuelRefused ? fuel->ICamGrid : ignition->AntiLagGrid;
    ASSERT_TRUE(refused && other && outside);
    // The value outside its record, at the cell the new column moves; read in.
    const int oc = outside->ECU_DescendingCols() ? 2 : 5, orow = 3;
    sim->WriteByte(Space::OffChip,
                   (k.FuelRefused ? kCamMap : kAntiLagMap) + 48 * uint32_t(outside->EcuRow(orow)) +
                       uint32_t(outside->EcuColumn(oc)),
                   k.FuelRefused ? 251 : 0);
    dialogs.Answers = {TMsgResult::Yes};
    ASSERT_TRUE(dm->ReadTuneFromECU(false));
    QCoreApplication::processEvents();
    ASSERT_EQ(refused->ColCount(), 13);
    // The other map's cells in ECU row 0: the first block of its map memory.
    int row = 0;
    for (int r = 1; r < other->RowCount(); ++r)
        if (other->EcuRow(r) == 0) row = r;
    ASSERT_GT(row, 0);
    const int col = 4, col2 = 6;
    const uint32_t base = k.FuelRefused ? kIgnMap1 : kFuelMap1;
    const auto at = [&](int C) { return base + uint32_t(other->EcuColumn(C)); };
    dialogs.DefaultAnswer = TMsgResult::Yes;

    switch (k.Way) {
    case HeldWay::NextStep:
        // The step made while the ECU was away goes with the next one made on line.
        ASSERT_NO_FATAL_FAILURE(StepKeptWhileAway(refused, other, col, row));
        Step(other, col2, row);
        break;
    case HeldWay::OfferYes:
        ASSERT_NO_FATAL_FAILURE(RefusedColumn(refused, true));
        ASSERT_NO_FATAL_FAILURE(EcuGoesSilent());
        Step(other, col, row);
        ASSERT_GT(port().UnsentBytes(), 0u);
        dialogs.Answers = {TMsgResult::Yes};
        ASSERT_NO_FATAL_FAILURE(EcuAnswersAgain());
        ASSERT_TRUE(WaitFor([] { return !quillon::TLinkWaits::Waiting(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.Texts().value(0), TDMVyk1::ChangedWhileAwayQuestion()) << dialogs.Texts().join('|').toStdString();
        break;
    case HeldWay::QuitSend:
        ASSERT_NO_FATAL_FAILURE(StepKeptWhileAway(refused, other, col, row));
        dialogs.Messages.clear();
        dialogs.Answers = {TMsgResult::Yes, TMsgResult::No};
        dialogs.DefaultAnswer = TMsgResult::No;
        main().Exit1->trigger();
        QCoreApplication::processEvents();
        quillon::test::CheckEcuStep("File > Exit, Yes: send them");
        EXPECT_TRUE(main().isVisible()) << "the refused change keeps the program open";
        break;
    case HeldWay::DroppedAtTheQuestion: {
        ASSERT_NO_FATAL_FAILURE(EcuGoesSilent());
        Step(other, col, row);
        const uint8_t stepped = port().MapImage[at(col)];
        dialogs.Answers = {TMsgResult::Cancel};
        ASSERT_NO_FATAL_FAILURE(EcuAnswersAgain());
        QCoreApplication::processEvents();
        ASSERT_NE(sim->ReadByte(Space::OffChip, at(col)), stepped);
        ASSERT_NO_FATAL_FAILURE(RefusedColumn(refused, false));
        EXPECT_EQ(refused->ColCount(), 13) << "dropped: the ECU's layout";
        // The step is still the tuner's: in the image, shown, and not in the ECU yet.
        EXPECT_EQ(port().MapImage[at(col)], stepped);
        EXPECT_EQ(other->GetBaseValue(col, row), stepped);
        EXPECT_TRUE(other->CellUnsent(col, row));
        // The next commit of that map sends it.
        Step(other, col2, row);
        break;
    }
    }
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitFor([] { return !quillon::TLinkWaits::Waiting(); }));
    const std::string told = dialogs.Texts().join('|').toStdString();
    for (const int c : {col, col2}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(sim->ReadByte(Space::OffChip, at(c)), port().MapImage[at(c)]) << told;
        EXPECT_EQ(other->GetBaseValue(c, row), port().MapImage[at(c)]);
        EXPECT_FALSE(other->CellUnsent(c, row)) << told;
    }
    EXPECT_EQ(other->UnsentCells(), 0) << told;
    const bool kept = k.Way != HeldWay::DroppedAtTheQuestion;
    EXPECT_EQ(refused->ChangeRefused(), kept) << told;
    EXPECT_FALSE(other->ChangePending()) << told;
    if (kept) ExpectEcuDiffers("the refused change of columns stays kept, not sent");
}

// The ignition maps' change on both models; the fuel maps' (a cam map's value holds it
// back, a map model 81 does not have) on model 161.
const HeldCase kHeldCases[] = {
    {"IgnitionRefused_NextStep_Model81", false, HeldWay::NextStep, 81},
    {"IgnitionRefused_NextStep_Model161", false, HeldWay::NextStep, 161},
    {"IgnitionRefused_OfferYes_Model81", false, HeldWay::OfferYes, 81},
    {"IgnitionRefused_OfferYes_Model161", false, HeldWay::OfferYes, 161},
    {"IgnitionRefused_QuitSend_Model81", false, HeldWay::QuitSend, 81},
    {"IgnitionRefused_QuitSend_Model161", false, HeldWay::QuitSend, 161},
    {"IgnitionRefused_Dropped_Model81", false, HeldWay::DroppedAtTheQuestion, 81},
    {"IgnitionRefused_Dropped_Model161", false, HeldWay::DroppedAtTheQuestion, 161},
    {"FuelRefused_NextStep_Model161", true, HeldWay::NextStep, 161},
    {"FuelRefused_OfferYes_Model161", true, HeldWay::OfferYes, 161},
    {"FuelRefused_QuitSend_Model161", true, HeldWay::QuitSend, 161},
    {"FuelRefused_Dropped_Model161", true, HeldWay::DroppedAtTheQuestion, 161},
};

INSTANTIATE_TEST_SUITE_P(Cases, RefusedLayoutHoldsOnlyItsMaps, ::testing::ValuesIn(kHeldCases),
                         [](const ::testing::TestParamInfo<HeldCase> &Info) { return std::string(Info.param.Name); });

} // namespace other_ecu_sim_test
