// Change Headings on map 1 of the fuel and ignition screens, through the grid's
// Ctrl+Alt+H and the form answered with keys, with the ECU in each state a tuner meets:
// the tune's own ECU on line, the ECU away, another ECU on line (not the tune's), and
// the tune's own ECU back after it was away or after another answered in its place. A
// changed breakpoint is followed by the byte that tells the ECU its headings changed
// (255 at on-chip 568). Read from the simulator's memory: the tune's own ECU ends
// holding the breakpoint and the byte, as soon as it is there; another ECU gets
// neither; a change made while away or kept from another ECU stays pending, the byte
// with it, and both arrive when the own ECU comes back.
#include <gtest/gtest.h>

#include <QAction>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTest>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "FrmHeadings.h"
#include "IgnitionTune.h"
#include "ModalRunner.h"
#include "OtherEcuFixture.h"

namespace headings_flag_sim_test {

using namespace ecuways;

// The byte that tells the ECU the maps' headings changed, and what says so.
constexpr uint32_t kHeadingsChanged = 568;
constexpr uint8_t kChanged = 255;
// AntiLagMap [5, 0], outside its record (255): a whole write of the tune read from the
// first ECU is refused on another, which then stays on line, not the tune's.
constexpr uint32_t kOutsidePlanted = 36352 + 5;

// FlagLost: on line, the breakpoint goes but the flag's request is lost on its way.
enum class EcuState { OwnOnLine, Away, AnotherOnLine, OwnBackAfterAway, OwnBackAfterAnother, FlagLost };
enum class Screen { Fuel, Ignition };

struct Case
{
    EcuState State;
    Screen On;
};

std::string NameOf(const Case &C)
{
    static const char *const states[] = {"OwnEcuOnLine", "EcuAway", "AnotherEcuOnLine", "OwnEcuBackAfterAway",
                                         "OwnEcuBackAfterAnother", "FlagLostOnItsWay"};
    return std::string(C.On == Screen::Fuel ? "FuelMap1" : "IgnitionMap1") + states[int(C.State)];
}

void PrintTo(const Case &C, std::ostream *Out) { *Out << NameOf(C); }

class HeadingsFlag : public OtherEcuBase, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        MoreScreens = {QStringLiteral("TfrmIgnitionTune")};
        SeedMore = [this] {
            fueltest::SeedTwelveByNineMaps(*sim);
            sim->WriteByte(Space::OffChip, kOutsidePlanted, 255);
            sim->WriteByte(Space::OnChip, kHeadingsChanged, 0);
        };
        Start(false);
        if (HasFatalFailure()) return;
        ignition = dm->Windows.As<TfrmIgnitionTune>("TfrmIgnitionTune");
        ASSERT_NE(ignition, nullptr);
        if (GetParam().On == Screen::Ignition) {
            ignition->show();
            grid = ignition->IgnitionGrid;
            loads = 15616;
        } else {
            grid = map;
            loads = 15360;
        }
        ASSERT_NE(grid, nullptr);
    }

    // Another ECU answers in the first's place after work was made while the first was
    // away; asked, the tuner chooses to write the whole tune into it, which is refused:
    // it stays on line, not the tune's ECU. The first ECU's memory is kept (ownOff,
    // ownOn) for it to come back as it went.
    void AnotherEcuOnLine()
    {
        EcuGoesSilent();
        StepCells(3, 2, 3);
        ASSERT_EQ(Count()->text(), QStringLiteral("3 changes not in the ECU"));
        ownOff = sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize);
        ownOn = sim->ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize);
        AnotherIdentity(*sim);
        OwnTune(*sim, 0, 1536, qa::row_FuelMap1);
        EcuChangedBehindTheProgram("another ECU in the first's place");
        dialogs.Answers = {TMsgResult::No};
        dialogs.Messages.clear();
        EcuAnswersAgain();
        QCoreApplication::processEvents();
        const QString told = dialogs.Texts().join('|');
        ASSERT_TRUE(told.contains("Another ECU answers")) << told.toStdString();
        ASSERT_TRUE(told.contains("The tune was not written to the ECU")) << told.toStdString();
        ASSERT_TRUE(port().OtherEcuAttached());
        ASSERT_TRUE(dm->EcuCommandsEnabled());
        dialogs.Messages.clear();
    }

    // The third load from the bottom (raw 140), in column 3, changed half-way to the
    // load above it: the cell clicked, Ctrl+Alt+H on the grid, the new value typed over
    // the row value and Enter. Returns the raw breakpoint the grid now holds.
    int ChangeTheLoad()
    {
        const int row = grid->RowCount() - 3;
        EXPECT_EQ(grid->GetRowRange(row), 140);
        int forms = 0;
        const quillon::bound::TScopedModalRunner runner([&forms](QDialog &D) {
            auto *form = qobject_cast<TfrmHeadings *>(&D);
            ASSERT_NE(form, nullptr) << "only the heading form opens";
            ++forms;
            form->show();
            QDoubleSpinBox *load = form->RxSpinEdit2;
            const double typed = (load->value() + load->maximum()) / 2;
            load->setFocus();
            load->selectAll();
            QTest::keyClicks(load, load->textFromValue(typed));
            QTest::keyClick(load, Qt::Key_Return);
            form->hide();
        });
        grid->SetCol(3);
        grid->SetRow(row);
        // The key as the window system gives it: the screen active, the grid focused.
        QWidget *screen = grid->window();
        screen->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(screen));
        grid->setFocus();
        QTest::keyPress(grid, Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(forms, 1) << "Ctrl+Alt+H opens the heading form";
        EXPECT_NE(grid->GetRowRange(row), 140) << "the form's OK took the typed load";
        return grid->GetRowRange(row);
    }

    uint16_t EcuLoad() const { return sim->ReadWordBE(Space::OffChip, loads + 2 * 2); }
    uint8_t EcuFlag() const { return sim->ReadByte(Space::OnChip, kHeadingsChanged); }

    TfrmIgnitionTune *ignition = nullptr;
    TVykGrid *grid = nullptr;
    uint32_t loads = 0; // the map's load breakpoints in the ECU's map memory
    std::vector<uint8_t> ownOff, ownOn;
};

TEST_P(HeadingsFlag, TheOwnEcuTakesTheBreakpointAndTheFlagAnotherNeither)
{
    const Case c = GetParam();
    switch (c.State) {
    case EcuState::OwnOnLine: {
        const int load = ChangeTheLoad();
        const QString told = dialogs.Texts().join('|');
        EXPECT_EQ(EcuLoad(), load) << told.toStdString();
        EXPECT_EQ(EcuFlag(), kChanged) << told.toStdString();
        EXPECT_EQ(port().UnsentBytes(), 0u) << told.toStdString();
        EXPECT_TRUE(dialogs.Texts().isEmpty()) << told.toStdString();
        break;
    }
    case EcuState::FlagLost: {
        // The ECU takes every on-chip byte write but the flag's, which it never sees.
        const EcuSim::Handler byteWrite = sim->HandlerOf(5);
        ASSERT_TRUE(byteWrite);
        sim->SetHandler(5, [byteWrite](EcuSim &S, const quillon::ecusim::Request &R) -> std::optional<QByteArray> {
            if (R.Address == kHeadingsChanged) return std::nullopt;
            return byteWrite(S, R);
        });
        const int load = ChangeTheLoad();
        EXPECT_EQ(EcuLoad(), load);
        EXPECT_EQ(EcuFlag(), 0);
        // The next cell the tuner steps on line carries what the ECU missed.
        sim->SetHandler(5, byteWrite);
        dialogs.Answers = {TMsgResult::Yes};
        dialogs.Messages.clear();
        if (!port().UnitAttached()) {
            ASSERT_NO_FATAL_FAILURE(EcuAnswersAgain());
        }
        const uint32_t cell = CellAddress(3, 2);
        const uint8_t was = sim->ReadByte(Space::OffChip, cell);
        StepCells(3, 2, 1);
        const QString told = dialogs.Texts().join('|');
        EXPECT_EQ(sim->ReadByte(Space::OffChip, cell), was + 1) << told.toStdString();
        EXPECT_EQ(EcuFlag(), kChanged) << told.toStdString();
        EXPECT_EQ(EcuLoad(), load) << told.toStdString();
        break;
    }
    case EcuState::Away:
    case EcuState::OwnBackAfterAway: {
        EcuGoesSilent();
        const Memory before = MemoryOf(*sim);
        const int load = ChangeTheLoad();
        EXPECT_EQ(MemoryOf(*sim), before) << Differences(before, MemoryOf(*sim));
        EXPECT_EQ(EcuFlag(), 0);
        EXPECT_GT(port().UnsentBytes(), 0u) << "the breakpoint stays pending";
        if (c.State == EcuState::Away) {
            ExpectEcuDiffers("the breakpoint waits for the ECU");
            break;
        }
        // Back: the question's default sends the changes, the flag after them.
        dialogs.Answers = {TMsgResult::Yes};
        dialogs.Messages.clear();
        sim->ClearLog();
        EcuAnswersAgain();
        QCoreApplication::processEvents();
        const QString told = dialogs.Texts().join('|');
        EXPECT_EQ(dialogs.Texts().value(0), TDMVyk1::ChangedWhileAwayQuestion()) << told.toStdString();
        EXPECT_EQ(EcuLoad(), load) << told.toStdString();
        EXPECT_EQ(EcuFlag(), kChanged) << told.toStdString();
        EXPECT_EQ(port().UnsentBytes(), 0u) << told.toStdString();
        break;
    }
    case EcuState::AnotherOnLine:
    case EcuState::OwnBackAfterAnother: {
        AnotherEcuOnLine();
        if (HasFatalFailure()) return;
        const Memory before = MemoryOf(*sim);
        const size_t unsent = port().UnsentBytes();
        sim->ClearLog();
        const int load = ChangeTheLoad();
        const QString told = dialogs.Texts().join('|');
        EXPECT_EQ(MemoryOf(*sim), before) << Differences(before, MemoryOf(*sim)) << told.toStdString();
        EXPECT_EQ(EcuFlag(), 0) << told.toStdString();
        EXPECT_EQ(sim->CountRequests(5) + sim->CountRequests(6) + sim->CountRequests(7) + sim->CountRequests(8) +
                      sim->CountRequests(20) + sim->CountRequests(22),
                  0)
            << "nothing written into another ECU: " << told.toStdString();
        EXPECT_GT(port().UnsentBytes(), unsent) << "the breakpoint is kept for the tune's own ECU";
        EXPECT_EQ(dialogs.Texts().count(TVykComPort::OtherEcuKeepsChangesText(port().AttachedEcuText(), port().OwnerEcuText())), 1)
            << told.toStdString();
        if (c.State == EcuState::AnotherOnLine) {
            ExpectEcuDiffers("another ECU, not the tune's: it holds its own tune");
            break;
        }
        // The other ECU is lost; the tune's own answers again as it went, and the
        // question's default sends what was kept for it, the flag after the breakpoint.
        EcuGoesSilent();
        sim->WriteBytes(Space::OffChip, 0, ownOff);
        sim->WriteBytes(Space::OnChip, 0, ownOn);
        EcuChangedBehindTheProgram("the tune's own ECU in the other's place again");
        dialogs.Answers = {TMsgResult::Yes};
        dialogs.Messages.clear();
        EcuAnswersAgain();
        QCoreApplication::processEvents();
        const QString back = dialogs.Texts().join('|');
        EXPECT_EQ(dialogs.Texts().value(0), TDMVyk1::ChangedWhileAwayQuestion()) << back.toStdString();
        EXPECT_EQ(EcuLoad(), load) << back.toStdString();
        EXPECT_EQ(EcuFlag(), kChanged) << back.toStdString();
        EXPECT_EQ(port().UnsentBytes(), 0u) << back.toStdString();
        break;
    }
    }
}

std::vector<Case> Cases()
{
    std::vector<Case> out;
    for (const Screen s : {Screen::Fuel, Screen::Ignition})
        for (const EcuState e : {EcuState::OwnOnLine, EcuState::Away, EcuState::AnotherOnLine, EcuState::OwnBackAfterAway,
                                 EcuState::OwnBackAfterAnother, EcuState::FlagLost})
            out.push_back({e, s});
    return out;
}

INSTANTIATE_TEST_SUITE_P(States, HeadingsFlag, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case> &I) { return NameOf(I.param); });

} // namespace headings_flag_sim_test
