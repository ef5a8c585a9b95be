// The ECU Setup screen in the program against an ECU that, like a real one, takes
// nothing for half a second after it is told to restart. A change made of several
// settings (the cylinder count with the injection mode, outputs and sequencing bytes
// that follow it; the trigger teeth; the igniters), made on line or while the ECU was
// away and sent with the ECU-back offer's Yes, is written whole and then restarts the
// ECU once; what the tuner does next reaches the ECU only once it answers again. Read
// from the simulator's memory and request log: every byte lands, one restart a change,
// no write while the ECU is deaf.
#include <QTest>

#include <algorithm>

#include "BoundWidgetUtil.h"
#include "ConfigProgramFixture.h"
#include "ParamImage.h"
#include "VYKSpinEdit.h"
#include "VykCombo.h"

using namespace shelltest;

namespace setup_restart_program_test {

using quillon::TMsgResult;
using quillon::ecusim::Space;
using quillon::test::EcuAddress;
using enum quillon::accessors::RowId;

enum class Made { OnLine, AwayThenOffer };

struct RestartCase
{
    const char *Name;
    const char *Control;  // the Setup screen's combo
    const char *Choice;   // the item chosen in it
    Made When;
    // Locations the change sets, with the values the ECU must end holding.
    std::vector<std::pair<uint32_t, uint8_t>> Holds;
    uint16_t Teeth = 60;
};

void PrintTo(const RestartCase &C, std::ostream *Os) { *Os << C.Name; }

// Four cylinders, injection mode 0 (six cylinders need mode 1), "2 Group 720", two
// igniters, 60 teeth a cycle, and the sequencing the ECU worked out for them.
const std::pair<uint32_t, uint8_t> kFourCylinders[] = {{3480, 4},  {3468, 0},  {3196, 2},  {3483, 2},
                                                       {3499, 15}, {3500, 1},  {3501, 0},  {3502, 150},
                                                       {3503, 36}, {3948, 0},  {3949, 0},  {3950, 0},
                                                       {3951, 0}};

// Six cylinders: injection mode 1, one injection event, 60 / 6 teeth, the event table's
// entry for six.
const std::vector<std::pair<uint32_t, uint8_t>> kSixCylinders = {{3480, 6}, {3468, 1},   {3500, 1},  {3499, 10},
                                                                 {3501, 0}, {3502, 100}, {3503, 54}, {3950, 0},
                                                                 {3951, 0}};

class SetupRestartProgram : public configtest::ConfigProgramFixture<TfrmSetup>,
                            public ::testing::WithParamInterface<RestartCase>
{
protected:
    SetupRestartProgram() : ConfigProgramFixture("TfrmSetup") {}
    void SetUp() override
    {
        MakeSim("127.0.7.94");
        SeedEcuInsideRecords();
        for (const auto &[loc, v] : kFourCylinders) sim->WriteByte(Space::OnChip, EcuAddress(loc), v);
        sim->WriteWordBE(Space::OnChip, EcuAddress(row_TriggerTeeth), 60);
        ASSERT_NO_FATAL_FAILURE(StartOnLine({.WatchDogMs = 40, .QuickRestart = true}));
    }
    uint8_t Ecu(uint32_t Loc) const { return sim->ReadByte(Space::OnChip, EcuAddress(Loc)); }
    TVykCombo *Combo(const char *Name) { return Screen().Components.As<TVykCombo>(QString::fromLatin1(Name)); }
    bool Choose(TVykCombo *C, const QString &Text)
    {
        Reveal(C);
        const int i = C->findText(Text);
        if (i < 0) return false;
        C->setFocus();
        C->setCurrentIndex(i);
        boundtest::PressEnter(C);
        QCoreApplication::processEvents();
        return true;
    }
    // The misfire count typed into its edit, as the tuner's next value.
    void TypeMissCount(const char *Text)
    {
        TfrmSetup &setup = Screen();
        Reveal(setup.MissCount);
        setup.MissCount->clear();
        boundtest::TypeText(setup.MissCount, QString::fromLatin1(Text));
        boundtest::PressEnter(setup.MissCount);
        QCoreApplication::processEvents();
    }
    // The requests of the simulator's log that change its memory.
    static bool IsWrite(uint8_t Command) { return (Command >= 5 && Command <= 8) || Command == 20 || Command == 22; }
    static bool IsRestart(const quillon::ecusim::Request &R)
    {
        return R.Command == 5 && R.Address == quillon::ecusim::kResetAddress && uint8_t(R.Value) == 255;
    }
};

TEST_P(SetupRestartProgram, TheChangeLandsWholeThenOneRestartAndNothingGoesWhileTheEcuIsDeaf)
{
    const RestartCase &c = GetParam();
    TVykCombo *control = Combo(c.Control);
    ASSERT_NE(control, nullptr) << c.Control;
    sim->DeafAfterRestartMs = 500;

    // Away: a value typed, and in the cases made away, the change itself.
    EcuGoesSilent();
    TypeMissCount("3");
    if (c.When == Made::AwayThenOffer) {
        ASSERT_TRUE(Choose(control, QString::fromLatin1(c.Choice))) << c.Choice;
    }
    EXPECT_GT(port().UnsentBytes(), 0u);
    sim->ClearLog();
    const int restartsBefore = sim->ResetCount();

    // Back: the offer sends what was made away, or is left and the change made on line
    // (its own value written, then what it carries and what was pending).
    dialogs.Answers = {c.When == Made::AwayThenOffer ? TMsgResult::Yes : TMsgResult::Cancel};
    ASSERT_NO_FATAL_FAILURE(EcuAnswersAgain());
    QCoreApplication::processEvents();
    if (c.When == Made::OnLine) {
        ASSERT_TRUE(Choose(control, QString::fromLatin1(c.Choice))) << c.Choice;
    }
    // The tuner's next value, at once.
    TypeMissCount("5");

    EXPECT_EQ(sim->ResetCount() - restartsBefore, 1) << "one restart for the change";
    int restarts = 0, deafWrites = 0;
    for (const quillon::ecusim::LogEntry &e : sim->RequestLog()) {
        if (IsRestart(e.Req) && !e.WhileDeaf) ++restarts;
        if (e.WhileDeaf && IsWrite(e.Req.Command)) ++deafWrites;
    }
    EXPECT_EQ(restarts, 1) << "one restart request in the log";
    EXPECT_EQ(deafWrites, 0) << "writes sent while the ECU took nothing";
    for (const auto &[loc, v] : c.Holds) EXPECT_EQ(Ecu(loc), v) << "location " << loc;
    EXPECT_EQ(sim->ReadWordBE(Space::OnChip, EcuAddress(row_TriggerTeeth)), c.Teeth);
    EXPECT_EQ(Ecu(3984), 5) << "the next value";
    EXPECT_EQ(port().UnsentBytes(), 0u) << "everything the tuner changed is in the ECU";
    EXPECT_EQ(control->currentText(), QString::fromLatin1(c.Choice));
    // (The fixture's end compares the whole image with the ECU.)
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SetupRestartProgram,
    ::testing::Values(
        RestartCase{"CylindersOnLine", "NoCylinders", "6 Cylinders", Made::OnLine, kSixCylinders},
        RestartCase{"CylindersAwayThenOffer", "NoCylinders", "6 Cylinders", Made::AwayThenOffer, kSixCylinders},
        RestartCase{"TeethOnLine", "TriggTeeth", "36 Teeth", Made::OnLine, {{3499, 9}, {3480, 4}}, 36},
        RestartCase{"TeethAwayThenOffer", "TriggTeeth", "36 Teeth", Made::AwayThenOffer, {{3499, 9}, {3480, 4}}, 36},
        RestartCase{"IgnitersOnLine", "Igniters", "4 Igniters", Made::OnLine, {{3483, 4}, {3499, 15}, {3480, 4}}}),
    [](const ::testing::TestParamInfo<RestartCase> &I) { return std::string(I.param.Name); });

} // namespace setup_restart_program_test
