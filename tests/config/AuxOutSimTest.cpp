// The aux outputs screen against the ECU simulator: a refresh after a whole read shows
// the ECU's settings and writes nothing; a mode picked with Enter changes one ECU
// location; a divisor that is no row turns its combo red; the throttle sensor
// buttons; an auto span that follows the ECU's status word to the re-read.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

#include <atomic>
#include <memory>
#include <optional>
#include <set>

#include "BoundColour.h"
#include "AuxOutLogic.h"
#include "AuxOutTable.h"
#include "AuxOutTestUtil.h"
#include "AuxOutputs.h"
#include "BoundWidgetUtil.h"
#include "EcuImagesFixture.h"
#include "GuiTestUtil.h"
#include "ParamImage.h"
#include "ScriptedDialogs.h"
#include "VYKCheckBox.h"
#include "VYKSpinEdit.h"
#include "VykCombo.h"
#include "VykGrid.h"

using namespace quillon::config;
using quillon::ecusim::Space;

namespace {

using enum quillon::accessors::RowId;
using quillon::test::EcuAddress;
using quillon::test::Loc;

// A field of an output's record, the records 48 locations apart from output 1's mode.
uint32_t SimAuxField(int Output, int Offset) { return EcuAddress(Loc(row_AuxOut1Mode) + 48 * uint32_t(Output - 1) + uint32_t(Offset)); }

class AuxOutOnSimulator : public FilledEcu
{
protected:
    // Every single-value write the ECU received.
    int Writes()
    {
        int n = 0;
        for (uint8_t c : {5, 6, 7, 8, 20, 22}) n += sim.CountRequests(c);
        return n;
    }
    std::vector<uint8_t> Memory() { return sim.ReadBytes(Space::OnChip, 0x13F400, 0xC00); }
    static std::set<uint32_t> Changed(const std::vector<uint8_t> &A, const std::vector<uint8_t> &B)
    {
        std::set<uint32_t> d;
        for (size_t i = 0; i < A.size(); ++i)
            if (A[i] != B[i]) d.insert(uint32_t(0x13F400 + i));
        return d;
    }
    template <class T> T *As(TfrmAuxOutputs &S, const QString &Name) { return S.Components.As<T>(Name); }
    void PressEnter(QWidget *W) { QTest::keyClick(W, Qt::Key_Return); }
    quillon::test::ScriptedDialogs dialogs;
};

} // namespace

TEST_F(AuxOutOnSimulator, ARefreshShowsTheEcuAndWritesNothing)
{
    sim.WriteByte(Space::OnChip, SimAuxField(1, 0), 5);
    sim.WriteByte(Space::OnChip, SimAuxField(1, 13), 60);   // on above 3000 RPM
    sim.WriteByte(Space::OnChip, SimAuxField(1, 20), 100);  // off below load raw 100
    sim.WriteByte(Space::OnChip, SimAuxField(1, 1), 1);
    sim.WriteByte(Space::OnChip, SimAuxField(2, 0), 9);
    for (int k = 0; k < 26; ++k) sim.WriteByte(Space::OnChip, SimAuxField(2, 22 + k), uint8_t(10 * k));
    sim.WriteByte(Space::OnChip, EcuAddress(row_Aux9Mode) + 10, 3);      // output 10: TPS
    sim.WriteByte(Space::OnChip, EcuAddress(row_Aux9Mode) + 10 + 3, 42); // on below 42 %
    sim.WriteWordBE(Space::OnChip, EcuAddress(row_TPS_A_Start1), 812);   // TPS A sensor 1 closed
    ASSERT_TRUE(port.GetECUMem(false));
    TfrmAuxOutputs screen(&port);
    ASSERT_TRUE(screen.Problems.empty());
    screen.InitializeForm(161, 20);
    sim.ClearLog();
    EXPECT_TRUE(screen.ReadECUBuffer());
    EXPECT_EQ(Writes(), 0);

    const TAuxOutputNames &one = AuxOutputNames(1);
    EXPECT_EQ(screen.ModeOf(1), 5);
    EXPECT_EQ(As<TVykCombo>(screen, one.Thresholds[0])->currentText(), QStringLiteral("3000 RPM"));
    EXPECT_EQ(As<TVykCombo>(screen, one.Thresholds[7])->currentText(), QStringLiteral("100 Kpa"));
    EXPECT_TRUE(As<TVYKCheckBox>(screen, one.RevAct)->isChecked());
    EXPECT_EQ(screen.ModeOf(2), 9);
    for (int c = 1; c <= 26; ++c) EXPECT_EQ(screen.PWMGrids[1]->GetBaseValue(c, 1), 10 * (c - 1)) << c;
    EXPECT_EQ(screen.PWMGrids[1]->Cells(26, 0), QStringLiteral("12500"));
    EXPECT_EQ(screen.ModeOf(10), 3);
    EXPECT_EQ(As<TVykCombo>(screen, AuxOutputNames(10).Thresholds[1])->currentText(), QStringLiteral("42%"));
    EXPECT_EQ(As<TVYKSpinEdit>(screen, QStringLiteral("TPSASensorStart1"))->text(), QStringLiteral("812"));
}

TEST_F(AuxOutOnSimulator, AModeChosenWithEnterWritesOneLocation)
{
    sim.WriteByte(Space::OnChip, SimAuxField(2, 0), 0);
    ASSERT_TRUE(port.GetECUMem(false));
    TfrmAuxOutputs screen(&port);
    screen.ReadECUBuffer();
    const std::vector<uint8_t> before = Memory();
    sim.ClearLog();

    TVykCombo *mode = screen.ModeCombos[1];
    mode->setCurrentIndex(6); // "6 - RPM & TPS activated relay"
    PressEnter(mode);
    EXPECT_EQ(Writes(), 1);
    EXPECT_EQ(Changed(before, Memory()), (std::set<uint32_t>{SimAuxField(2, 0)}));
    EXPECT_EQ(sim.ReadByte(Space::OnChip, SimAuxField(2, 0)), 6);
    EXPECT_EQ(screen.Components.CaptionLabel(AuxOutputNames(2).Thresholds[4])->text(), QStringLiteral("On above TPS"));
    EXPECT_EQ(As<TVykCombo>(screen, AuxOutputNames(2).Thresholds[4])->count(), 101);
    // The new lists select the bytes the ECU holds.
    const uint8_t onAboveB = sim.ReadByte(Space::OnChip, SimAuxField(2, 17));
    EXPECT_EQ(As<TVykCombo>(screen, AuxOutputNames(2).Thresholds[4])->ItemIndex(), onAboveB <= 100 ? onAboveB : -1);
}

TEST_F(AuxOutOnSimulator, ADivisorThatIsNoRowTurnsTheFrequencyRed)
{
    sim.WriteByte(Space::OnChip, SimAuxField(1, 21), 254);
    ASSERT_TRUE(port.GetECUMem(false));
    TfrmAuxOutputs screen(&port);
    screen.InitializeForm(161, 20);
    screen.ReadECUBuffer();
    TVykCombo *f = As<TVykCombo>(screen, QStringLiteral("AuxFrequ"));
    EXPECT_EQ(f->count(), 96);
    EXPECT_EQ(f->Color(), quillon::bound::clOutsideRecord);
    // Shown as it is (no row chosen), never as a neighbouring row.
    EXPECT_EQ(f->currentIndex(), -1);
    EXPECT_EQ(f->placeholderText(), QStringLiteral("254"));
    EXPECT_EQ(sim.ReadByte(Space::OnChip, SimAuxField(1, 21)), 254);

    f->setCurrentIndex(f->findText(QStringLiteral("260 Hertz")));
    PressEnter(f);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, SimAuxField(1, 21)), 15);
    EXPECT_EQ(f->Color(), quillon::clWhite);

    // The base frequency stores its row: rows 0 and 1 read alike.
    TVykCombo *base = screen.PWMBaseFrq;
    EXPECT_EQ(base->itemText(0), base->itemText(1));
    base->setCurrentIndex(2);
    PressEnter(base);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(row_BasePWM)), 2);
}

TEST_F(AuxOutOnSimulator, ThrottleABodySensorButtonsSetTheMainThrottleInQuarters)
{
    sim.WriteWordBE(Space::OnChip, EcuAddress(8742), 1000);
    sim.WriteWordBE(Space::OnChip, EcuAddress(row_TPSClosed), 77);
    ASSERT_TRUE(port.GetECUMem(false));
    TfrmAuxOutputs screen(&port);
    screen.ReadECUBuffer();

    QTest::mouseClick(As<QAbstractButton>(screen, QStringLiteral("Button25")), Qt::LeftButton);
    EXPECT_EQ(As<TVYKSpinEdit>(screen, QStringLiteral("TPSASensorStart1"))->text(), QStringLiteral("1000"));
    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, EcuAddress(row_TPS_A_Start1)), 1000);
    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, EcuAddress(row_TPSClosed)), 250);

    // The open position goes to the open calibration; the closed one stays.
    sim.WriteWordBE(Space::OnChip, EcuAddress(8742), 3600);
    QTest::mouseClick(As<QAbstractButton>(screen, QStringLiteral("Button26")), Qt::LeftButton);
    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, EcuAddress(row_TPS_A_End1)), 3600);
    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, EcuAddress(row_TPSOpened)), 900);
    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, EcuAddress(row_TPSClosed)), 250);

    // No answer from the ECU: the edit turns red and nothing is written.
    sim.ClearLog();
    sim.SetFaults({.Silent = true});
    QTest::mouseClick(As<QAbstractButton>(screen, QStringLiteral("Button25")), Qt::LeftButton);
    sim.ClearFaults();
    EXPECT_EQ(As<TVYKSpinEdit>(screen, QStringLiteral("TPSASensorStart1"))->Color(), quillon::clRed);
    EXPECT_EQ(Writes(), 0);
}

TEST_F(AuxOutOnSimulator, AnalogueSensorButtonsNeedFreshLiveData)
{
    ASSERT_TRUE(port.GetECUMem(false));
    TfrmAuxOutputs screen(&port);
    screen.ReadECUBuffer();
    port.RawAtoD[60] = 431;
    sim.ClearLog();
    QTest::mouseClick(As<QAbstractButton>(screen, QStringLiteral("Button19")), Qt::LeftButton);
    EXPECT_EQ(Writes(), 0);
    ASSERT_EQ(dialogs.Texts().size(), 1);
    EXPECT_TRUE(dialogs.Texts()[0].contains(QStringLiteral("not read")));

    screen.ReadChannelData();
    QTest::mouseClick(As<QAbstractButton>(screen, QStringLiteral("Button19")), Qt::LeftButton);
    EXPECT_EQ(As<TVYKSpinEdit>(screen, QStringLiteral("PedalSensorStart1"))->text(), QStringLiteral("431"));
    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, 0x13F400), 431);
    EXPECT_EQ(Writes(), 1);
}

TEST_F(AuxOutOnSimulator, AutoSpanFollowsTheEcuStatusToTheReRead)
{
    ASSERT_TRUE(port.GetECUMem(false));
    TfrmAuxOutputs screen(&port);
    screen.ReadECUBuffer();
    auto clock = std::make_unique<auxtest::FakeClock>();
    auxtest::FakeClock &c = *clock;
    screen.SetThrottleClock(std::move(clock));

    // The ECU works on the command for two polls, then has spanned the throttle: the
    // command word reads 0 and the new positions are in block 3.
    std::atomic<int> polls{0};
    sim.SetHandler(1, [&polls](quillon::ecusim::EcuSim &s, const quillon::ecusim::Request &r) -> std::optional<QByteArray> {
        uint32_t v = s.ReadByte(Space::OnChip, r.Address);
        if (r.Address == ThrottleCommandAddress && v == tcAutoSpanA) {
            if (++polls >= 3) {
                s.WriteByte(Space::OnChip, ThrottleCommandAddress, 0);
                s.WriteWordBE(Space::OnChip, EcuAddress(row_TPS_A_Start1), 700);
                s.WriteWordBE(Space::OnChip, EcuAddress(row_TPS_A_End1), 3900);
                v = 0;
            } else {
                v = 2;
            }
        }
        QByteArray out(9, '\0');
        out[0] = char(r.Command);
        for (int i = 0; i < 4; ++i) out[1 + i] = char(r.Address >> (24 - 8 * i));
        for (int i = 0; i < 4; ++i) out[5 + i] = char(v >> (24 - 8 * i));
        return out;
    });

    auto *span = As<QAbstractButton>(screen, QStringLiteral("AutoSpanA"));
    QTest::mouseClick(span, Qt::LeftButton);
    EXPECT_EQ(screen.Label222->text(), QStringLiteral("Auto Spanning"));
    EXPECT_FALSE(span->isEnabled());
    EXPECT_EQ(sim.ReadByte(Space::OnChip, ThrottleCommandAddress), tcAutoSpanA);
    c.Advance(2250);
    EXPECT_EQ(polls.load(), 3);
    EXPECT_EQ(screen.Label222->text(), QStringLiteral("Completed successfully"));
    EXPECT_TRUE(span->isEnabled());
    c.Advance(4000);
    EXPECT_EQ(As<TVYKSpinEdit>(screen, QStringLiteral("TPSASensorStart1"))->text(), QStringLiteral("700"));
    EXPECT_EQ(As<TVYKSpinEdit>(screen, QStringLiteral("TPSASensorEnd1"))->text(), QStringLiteral("3900"));
    EXPECT_EQ(screen.Label222->text(), QString());
}

TEST_F(AuxOutOnSimulator, ACloseCountsDownOnTheScreenAndClearsTheCommand)
{
    ASSERT_TRUE(port.GetECUMem(false));
    TfrmAuxOutputs screen(&port);
    auto clock = std::make_unique<auxtest::FakeClock>();
    auxtest::FakeClock &c = *clock;
    screen.SetThrottleClock(std::move(clock));
    QTest::mouseClick(As<QAbstractButton>(screen, QStringLiteral("CloseThrottleB")), Qt::LeftButton);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, ThrottleCommandAddress), tcCloseB);
    // The word reads back 4, "still working": taken at the first poll, 500 ms on.
    c.Advance(1499);
    EXPECT_EQ(screen.Label220->text(), QString());
    c.Advance(1);
    EXPECT_EQ(screen.Label220->text(), QStringLiteral("Press Read Closed Pos for sensor 1 then 2 :10"));
    c.Advance(10000);
    EXPECT_EQ(screen.Label220->text(), QString());
    EXPECT_EQ(sim.ReadByte(Space::OnChip, ThrottleCommandAddress), 0);
}

TEST_F(AuxOutOnSimulator, TypedValuesOutsideTheirRangesAreRefusedAndSendNothing)
{
    sim.WriteByte(Space::OnChip, SimAuxField(1, 0), 12);
    ASSERT_TRUE(port.GetECUMem(false));
    TfrmAuxOutputs screen(&port);
    screen.ReadECUBuffer();
    struct Case
    {
        const char *Control;
        int Press;
        double Typed;
        uint32_t Address;
        bool Word;
        uint16_t Ecu;          // what the ECU holds afterwards
        const char *Message;   // nullptr: taken, one write
    };
    const Case cases[] = {
        {"IdlePG", 0, 0.5, EcuAddress(row_IdlePG), false, 205, nullptr},
        // A gain of 3 is refused (it used to wrap to 211, a gain of 0.44, then was held at 2.55).
        {"IdlePG", 0, 3, EcuAddress(row_IdlePG), false, 205, "Enter a value from 0.00 to 2.55"},
        {"MaxBias", 0, 7.5, EcuAddress(row_MaxBias), false, 8, nullptr},
        {"VYKEdit2", 0, 0, SimAuxField(1, 23), true, 200, nullptr},
        // -50 psi is below a vacuum: refused, neither no pressure nor full boost.
        {"VYKEdit2", 1, -50, SimAuxField(1, 23), true, 200, "Enter a value from -14.50 to 59.68"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Control << " " << c.Typed);
        port.SetPressConversion(c.Press);
        const std::vector<uint8_t> before = Memory();
        sim.ClearLog();
        dialogs.Messages.clear();
        auto *spin = As<TVYKSpinEdit>(screen, QLatin1String(c.Control));
        spin->SetValue(c.Typed);
        boundtest::PressEnter(spin);
        EXPECT_EQ(Writes(), c.Message ? 0 : 1);
        EXPECT_EQ(dialogs.Texts(), c.Message ? QStringList{QString::fromLatin1(c.Message)} : QStringList{});
        EXPECT_EQ(c.Word ? sim.ReadWordBE(Space::OnChip, c.Address) : sim.ReadByte(Space::OnChip, c.Address), c.Ecu);
        for (uint32_t a : Changed(before, Memory())) EXPECT_TRUE(a == c.Address || (c.Word && a == c.Address + 1)) << a;
    }
}

namespace {

// The ECU answers reads of the throttle command word from Script, one entry a read,
// the last for ever (no value: no reply); a 0 also clears the word, as the ECU does
// when it has finished. Every read covering the word counts, whichever way the link
// asks (the byte, the word from it, a block from it); everything else is answered from
// memory.
void ScriptThrottleWord(quillon::ecusim::EcuSim &Sim, std::vector<std::optional<uint32_t>> Script)
{
    auto next = std::make_shared<size_t>(0);
    for (const uint8_t command : {uint8_t(1), uint8_t(3), uint8_t(19)}) {
        Sim.SetHandler(command, [Script, next, command](quillon::ecusim::EcuSim &s,
                                                        const quillon::ecusim::Request &r) -> std::optional<QByteArray> {
            const uint32_t length = command == 1 ? 1 : command == 3 ? 2 : 64;
            const bool status = r.Address <= ThrottleCommandAddress && ThrottleCommandAddress < r.Address + length;
            std::optional<uint8_t> scripted;
            if (status) {
                const std::optional<uint32_t> a = Script[std::min(*next, Script.size() - 1)];
                ++*next;
                if (!a) return std::nullopt;
                scripted = uint8_t(*a);
                if (*a == 0) s.WriteByte(Space::OnChip, ThrottleCommandAddress, 0);
            }
            const size_t size = command == 19 ? 71 : 9;
            QByteArray out(qsizetype(size), '\0');
            out[0] = char(r.Command);
            for (int i = 0; i < 4; ++i) out[1 + i] = char(r.Address >> (24 - 8 * i));
            if (command == 19) {
                out[5] = 0;
                out[6] = 64;
                const std::vector<uint8_t> bytes = s.ReadBytes(Space::OnChip, r.Address, 64);
                for (size_t i = 0; i < 64; ++i) out[qsizetype(7 + i)] = char(bytes[i]);
                if (scripted) out[qsizetype(7 + ThrottleCommandAddress - r.Address)] = char(*scripted);
            } else {
                uint32_t v = command == 3 ? s.ReadWordBE(Space::OnChip, r.Address) : s.ReadByte(Space::OnChip, r.Address);
                if (scripted) v = command == 3 ? (uint32_t(*scripted) << 8 | (v & 0xFF)) : *scripted;
                for (int i = 0; i < 4; ++i) out[5 + i] = char(v >> (24 - 8 * i));
            }
            return out;
        });
    }
}

} // namespace

// Each calibration command against each way the ECU answers: the status line, what the
// user is told and the command word the ECU is left with.
TEST_F(AuxOutOnSimulator, EveryThrottleOutcomeIsShownAndTold)
{
    ASSERT_TRUE(port.GetECUMem(false));
    // Half the outcomes leave reads unanswered, each costing the whole receive wait;
    // the script answers the others at once, and the read's retry count, not the
    // wait's length, decides when the ECU counts as silent.
    SetReceiveTimeout(5);
    // Each command takes a way of reading the word that no request within the reply
    // horizon took. The simulator sends no reply late (an unanswered poll stays
    // unanswered, an answered one is served before its receive gives up), so the
    // horizon guards against nothing here: a tenth of a second.
    SetReplyHorizon(100);
    TfrmAuxOutputs screen(&port);
    screen.InitializeForm(161, 20);
    screen.ReadECUBuffer();
    auto clock = std::make_unique<auxtest::FakeClock>();
    auxtest::FakeClock &c = *clock;
    screen.SetThrottleClock(std::move(clock));
    screen.resize(1100, 760);
    screen.show();
    screen.PageControl1->setCurrentWidget(screen.Components.Widget(QLatin1String(ThrottleTabName)));
    struct Command
    {
        const char *Button;
        QLabel *Status;
        bool Span;
        const char *Action;
    };
    const Command commands[] = {
        {"OpenthrottleA", screen.Label222, false, "open throttle A"},
        {"CloseThrottleA", screen.Label222, false, "close throttle A"},
        {"OPenThrottleB", screen.Label220, false, "open throttle B"},
        {"CloseThrottleB", screen.Label220, false, "close throttle B"},
        {"AutoSpanA", screen.Label222, true, "auto span throttle A"},
        {"AutoSpanB", screen.Label220, true, "auto span throttle B"},
    };
    struct Outcome
    {
        const char *Name;
        std::vector<std::optional<uint32_t>> Script;
        const char *Status;     // open and close
        const char *SpanStatus; // auto span
        const char *Message;    // none: accepted
    };
    const Outcome outcomes[] = {
        {"accepted", {7, 0}, nullptr, "Completed successfully", nullptr},
        {"engine running", {200}, "Engine is running", "Engine is running", "The ECU refused to %1: Engine is running."},
        {"no sensor", {128}, "No TPS Sensor Found", "No TPS Sensor Found", "The ECU refused to %1: No TPS Sensor Found."},
        // Whether the clear is confirmed hangs on the last clear's age: with its echo
        // possibly a copy of that one's, only a read of the word (silent here) would.
        {"silence", {std::nullopt}, "Un-determined Response", "Un-determined Response",
         "The ECU did not answer the command to %1. The command "},
        {"silent mid-way", {1, 1, std::nullopt}, "Un-determined Response", "Auto Span did not finish",
         "The ECU stopped answering while it was asked to %1. The command "},
    };
    for (const Command &cmd : commands)
        for (const Outcome &o : outcomes) {
            SCOPED_TRACE(testing::Message() << cmd.Button << ", " << o.Name);
            ScriptThrottleWord(sim, o.Script);
            dialogs.Messages.clear();
            auto *button = As<QAbstractButton>(screen, QLatin1String(cmd.Button));
            ASSERT_TRUE(button->isEnabled());
            // A command waits for a way of reading the word that no request within the
            // horizon took; the clock here is the test's, so the test waits for it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return port.CommandWordWaitMs(ThrottleCommandAddress) == 0; }, 5000));
            QTest::mouseClick(button, Qt::LeftButton);
            if (!o.Message && !cmd.Span) {
                // Accepted: the prompt for the position the action leaves counts down.
                c.Advance(1600);
                const bool open = QLatin1String(cmd.Action).startsWith(QLatin1String("open"));
                EXPECT_TRUE(cmd.Status->text().startsWith(open ? QLatin1String(ThrottleOpenWaitMessage)
                                                               : QLatin1String(ThrottleWaitMessage)))
                    << cmd.Status->text().toStdString();
                EXPECT_TRUE(dialogs.Texts().isEmpty());
                if (QLatin1String(cmd.Button) == QLatin1String("CloseThrottleA"))
                    quillon::test::SaveSnapshot(&screen, QStringLiteral("AuxOutputs_ThrottleCountdown"));
                c.Advance(12000);
                EXPECT_EQ(cmd.Status->text(), QString());
            } else if (!o.Message) {
                c.Advance(1600);
                EXPECT_EQ(cmd.Status->text(), QLatin1String(o.SpanStatus));
                EXPECT_TRUE(dialogs.Texts().isEmpty());
                c.Advance(12000);
            } else {
                c.Advance(20000);
                EXPECT_EQ(cmd.Status->text(), QLatin1String(cmd.Span ? o.SpanStatus : o.Status));
                ASSERT_EQ(dialogs.Texts().size(), 1);
                EXPECT_TRUE(dialogs.Texts()[0].startsWith(QString::fromLatin1(o.Message).arg(QLatin1String(cmd.Action))))
                    << dialogs.Texts()[0].toStdString();
            }
            EXPECT_TRUE(button->isEnabled());
            // The ECU is left with no command running.
            EXPECT_EQ(sim.ReadByte(Space::OnChip, ThrottleCommandAddress), 0);
            EXPECT_TRUE(c.Idle());
            cmd.Status->clear();
        }
    screen.hide();
}

TEST_F(AuxOutOnSimulator, SnapshotOfTheThrottlePageAfterARefusal)
{
    ASSERT_TRUE(port.GetECUMem(false));
    TfrmAuxOutputs screen(&port);
    screen.InitializeForm(161, 20);
    screen.ReadECUBuffer();
    auto clock = std::make_unique<auxtest::FakeClock>();
    auxtest::FakeClock &c = *clock;
    screen.SetThrottleClock(std::move(clock));
    screen.resize(1100, 760);
    screen.show();
    screen.PageControl1->setCurrentWidget(screen.Components.Widget(QLatin1String(ThrottleTabName)));
    ScriptThrottleWord(sim, {200});
    QTest::mouseClick(As<QAbstractButton>(screen, QStringLiteral("OpenthrottleA")), Qt::LeftButton);
    ScriptThrottleWord(sim, {1, 1, std::nullopt});
    QTest::mouseClick(As<QAbstractButton>(screen, QStringLiteral("AutoSpanB")), Qt::LeftButton);
    c.Advance(20000);
    QApplication::processEvents();
    EXPECT_EQ(screen.Label222->text(), QStringLiteral("Engine is running"));
    EXPECT_EQ(screen.Label220->text(), QStringLiteral("Auto Span did not finish"));
    EXPECT_EQ(dialogs.Texts().size(), 2);
    quillon::test::SaveSnapshot(&screen, QStringLiteral("AuxOutputs_ThrottleRefused"));
    screen.hide();
}
