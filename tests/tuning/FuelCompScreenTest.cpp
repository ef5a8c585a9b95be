// The compensation tables, injection timing and cams on the fuel screen built
// offscreen, off line: typed values through the real grids and spin edits, the
// injector presets on the user's choice, the throttle-transient choices, the
// temperature axes and their live crosshairs in every unit, the cam tables' live
// rows, and the injection-cycle chart from the valve profile and the live data.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QTabWidget>
#include <QTest>

#include <memory>

#include "BoundWidgetUtil.h"
#include "ChartKit.h"
#include "FuelTestUtil.h"
#include "InjectionChart.h"
#include "NumberFormat.h"
#include "RoundTrip.h"
#include "ScriptedDialogs.h"
#include "VYKSpinEdit.h"
#include "VykCombo.h"

using namespace fueltest;
using namespace quillon::tuning;

namespace {

class FuelComp : public ::testing::Test
{
protected:
    void Make()
    {
        Param(port, LocFuelLoadType) = 1;
        FillMap1(port, 20, 16);
        screen = std::make_unique<TfrmFuelTune>(&port, host.Host());
        ASSERT_TRUE(screen->Problems.empty());
    }
    TfrmFuelTune &S() { return *screen; }
    template <class T> T *As(const char *Name) { return S().Components.As<T>(QLatin1String(Name)); }
    // The user types Text into a cell and enters it.
    static void Enter(TVykGrid *G, int ACol, int ARow, const QString &Text)
    {
        G->Grid().SetCurrent(ACol, ARow);
        G->SetCells(ACol, ARow, Text);
        boundtest::PressEnter(G);
    }
    // The user opens a combo's list and clicks an item.
    static void ChooseItem(QComboBox *Combo, int Item)
    {
        Combo->showPopup();
        QAbstractItemView *list = Combo->view();
        const QRect at = list->visualRect(list->model()->index(Item, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
        QApplication::processEvents();
    }
    // The user types a value into a spin edit and presses Enter.
    void EnterSpin(const char *Name, double Value)
    {
        auto *spin = As<TVYKSpinEdit>(Name);
        spin->SetValue(Value);
        boundtest::PressEnter(spin);
    }
    uint8_t Byte(uint32_t Location) { return Param(port, Location); }

    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    HostState host;
    std::unique_ptr<TfrmFuelTune> screen;
};

} // namespace

TEST_F(FuelComp, TypedCellsInEachTablesUnit)
{
    port.SetECUVersion(9);
    Make();
    S().ReadECUBuffer();
    struct Case { const char *grid; int col, row; const char *typed; uint16_t stored; const char *shown; };
    const Case cases[] = {
        {"FuelOveride", 3, 1, "-1.5", 98, "-2"},
        {"ThrottleGrid", 3, 3, "-1.5", 99, "-1"},
        {"BaroCompGrid", 1, 1, "2.5", 102, "2"},
        {"BaroCompGrid", 2, 1, "3.5", 104, "4"},
        {"FuelFuelTempGrid", 4, 1, "-2.5", 102, "-2.5"},
        {"BatVoltComp", 2, 1, "1.0", 15, "0.96"},
        {"EthanolComp", 5, 1, "10", 110, "10"},
        {"FuelAirTempGrid", 6, 1, "5.9", 105, "5"},
        {"PoststartGrid", 2, 1, "100", 33, "99"},
        {"PoststartGrid", 2, 2, "12", 12, "12"},
        {"SeqInjGrid", 2, 2, "360", 128, "360"},
        {"SeqInjGrid", 3, 2, "0", 0, "720"},
        {"SeqInjGrid", 4, 2, "720", 0, "720"},
        {"ICamGrid", 2, 2, "10.1", 50, "10.0"},
        {"ICam1Grid", 2, 2, "12.3", 25, "12.5"},
        {"ECam2Grid", 13, 9, "100", 200, "100.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.grid) + " " + c.typed);
        auto *g = As<TVykGrid>(c.grid);
        ASSERT_NE(g, nullptr);
        Enter(g, c.col, c.row, QLatin1String(c.typed));
        EXPECT_EQ(g->GetBaseValue(c.col, c.row), c.stored);
        EXPECT_EQ(g->Cells(c.col, c.row), QLatin1String(c.shown));
    }
    EXPECT_TRUE(dialogs.Messages.empty());
    // The fuel row of the post-start table reads raw 40 as 120; on firmware 8 as 40.
    S().PoststartGrid->SetBaseValue(3, 1, 40);
    EXPECT_EQ(S().PoststartGrid->Cells(3, 1), "120");
    port.SetECUVersion(8);
    S().PoststartGrid->SetCellValue(3, 1);
    EXPECT_EQ(S().PoststartGrid->Cells(3, 1), "40");
}

TEST_F(FuelComp, AnInjectionAngleOutsideTheCycleOrANegativePrimerIsRefusedWithItsRange)
{
    Make();
    int writes = 0;
    const auto write = S().SeqInjGrid->OnWritetoECU;
    S().SeqInjGrid->OnWritetoECU = [&writes, write](uint8_t C, uint8_t R, uint16_t V, bool U) {
        ++writes;
        write(C, R, V, U);
    };
    S().SeqInjGrid->SetBaseValue(2, 2, 64);
    for (const char *typed : {"800", "-10", "720.5"}) {
        SCOPED_TRACE(typed);
        dialogs.Messages.clear();
        Enter(S().SeqInjGrid, 2, 2, QLatin1String(typed));
        EXPECT_EQ(S().SeqInjGrid->GetBaseValue(2, 2), 64) << "the cell keeps its value";
        EXPECT_EQ(S().SeqInjGrid->Cells(2, 2), "180");
        EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Enter a value from 0 to 720")});
    }
    EXPECT_EQ(writes, 0) << "a refused angle writes nothing";
    dialogs.Messages.clear();
    Enter(S().SeqInjGrid, 2, 2, QStringLiteral("360"));
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(dialogs.Messages.empty());

    // A negative primer: the range, and the setting keeps its value.
    dialogs.Messages.clear();
    EnterSpin("Primer1", 9);
    EnterSpin("Primer1", -3);
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Enter a value from 0 to 765")});
    uint16_t raw = 0;
    As<TVYKSpinEdit>("Primer1")->OnReadFromECU(raw);
    EXPECT_EQ(raw, 3);
}

// A change by an amount moves an injection angle by that many degrees, held to the
// cycle; raw 0 shows the cycle's end (720), so the angles do not rise with the raw
// value over the whole byte.
TEST_F(FuelComp, AChangeByAnAmountMovesInjectionAnglesWithinTheCycle)
{
    Make();
    struct Case
    {
        uint16_t raw;
        double amount;
        uint16_t stored;
        const char *shown;
    };
    const Case cases[] = {
        {64, 10, 68, "191"},    // 180 + 10: the nearest count, 191.25 (188.4 would be further)
        {64, -10, 60, "169"},
        {64, -200, 0, "720"},   // held at 0, the same angle as 720
        {249, 30, 0, "720"},    // 700 + 30 held at 720
        {0, -20, 249, "700"},   // 720 - 20
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.raw << " " << c.amount);
        S().SeqInjGrid->SetBaseValue(2, 2, c.raw);
        S().SeqInjGrid->SetSelection({2, 2, 2, 2});
        S().SeqInjGrid->AdjustGridbyValue(c.amount);
        EXPECT_EQ(S().SeqInjGrid->GetBaseValue(2, 2), c.stored);
        EXPECT_EQ(S().SeqInjGrid->Cells(2, 2), QLatin1String(c.shown));
    }
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(FuelComp, SpinEditsReadAndTakeTheirUnits)
{
    Make();
    // Raw settings in the image, shown in their units.
    struct Shown { const char *control; const char *accessor; uint16_t raw; double value; };
    const Shown shown[] = {
        {"CamP", "CamP", 155, 1.0},           {"CamI", "CamI", 44, 0.44},
        {"CamControlTime", "CamControlTime", 252, 3}, {"CamMaxLimit", "CamMaxLimit", 200, 100},
        {"ICamStop", "ICamStop", 100, 20},    {"CAMTiming2", "CAMTiming2", 1234, 123.4},
        {"Primer1", "Primer1", 3, 9},         {"VYKSpinEdit2", "StagedLoad", 400, 100.0},
    };
    for (const Shown &c : shown) {
        SCOPED_TRACE(c.control);
        auto *spin = As<TVYKSpinEdit>(c.control);
        spin->OnWritetoECU(c.raw);
        spin->ReadFromECU();
        EXPECT_NEAR(spin->Value(), c.value, 1e-9);
    }

    // Typed values, and where they land: a value outside a spin edit's span is refused
    // with the span, to the edit's decimals, and nothing is written; the cam limits,
    // the primers and the transient settings hold their entries at their ends.
    struct Typed { const char *control; double typed; double shown; const char *message; };
    const char *gain = "Enter a value from 0.00 to 2.55";
    const Typed typed[] = {
        {"CamP", 1.5, 1.5, nullptr},          {"CamP", 3, 3, gain},
        {"CamI", 3, 3, gain},                 {"CamI", 0.44, 0.44, nullptr},
        {"CamControlTime", 5, 5, nullptr},    {"CamMaxLimit", 120, 100, nullptr},
        {"CamMinLimit", -2, 0, nullptr},      {"ICamStop", 60, 60, "Enter a value from 0.0 to 51.0"},
        {"CAMTiming1", 800, 800, "Enter a value from 0.0 to 720.0"},
        {"Primer2", 10, 9, nullptr},          {"Primer2", 900, 765, nullptr},
        {"VYKSpinEdit2", 150, 150, nullptr},  {"VYKSpinEdit2", -150, -150, "Enter a value from -100.0 to 32667.5"},
        {"AccPumpTime", 400, 255, nullptr},   {"AccPumpTime", -3, 0, nullptr},
        {"AccPump", 400, 255, nullptr},
    };
    for (const Typed &c : typed) {
        SCOPED_TRACE(std::string(c.control) + " " + std::to_string(c.typed));
        dialogs.Messages.clear();
        // A refused value is not shown: the spin edit shows what the image holds.
        auto *spin = As<TVYKSpinEdit>(c.control);
        spin->ReadFromECU();
        const double held = spin->Value();
        EnterSpin(c.control, c.typed);
        EXPECT_NEAR(spin->Value(), c.message ? held : c.shown, 1e-9);
        const QStringList expected = c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{};
        EXPECT_EQ(dialogs.Texts(), expected);
    }
    // The raw values behind them.
    uint16_t raw = 0;
    As<TVYKSpinEdit>("CamI")->OnReadFromECU(raw);
    EXPECT_EQ(raw, 44);
    As<TVYKSpinEdit>("ICamStop")->OnReadFromECU(raw);
    EXPECT_EQ(raw, 100) << "60 refused: the stop stays at 20";
    As<TVYKSpinEdit>("Primer2")->OnReadFromECU(raw);
    EXPECT_EQ(raw, 255);
    As<TVYKSpinEdit>("VYKSpinEdit2")->OnReadFromECU(raw);
    EXPECT_EQ(raw, 500) << "-150 kPa refused: 150 kPa stays";

    // A negative primer entry is refused: nothing is written.
    dialogs.Messages.clear();
    As<TVYKSpinEdit>("Primer1")->OnWritetoECU(7);
    EnterSpin("Primer1", -3);
    As<TVYKSpinEdit>("Primer1")->OnReadFromECU(raw);
    EXPECT_EQ(raw, 7);
    EXPECT_EQ(dialogs.Messages.size(), 1u);
}

TEST_F(FuelComp, EveryConvertedSettingShownAndEnteredAgainKeepsItsRaw)
{
    Make();
    struct Case { const char *name; int press; int first, last, stride; };
    const Case cases[] = {
        {"CamP", 0, 0, 255, 1},          {"CamI", 0, 0, 255, 1},         {"CamMaxLimit", 0, 0, 200, 1},
        {"ICamStop", 0, 0, 255, 1},      {"CAMTiming1", 0, 0, 7200, 1},  {"CamControlTime", 0, 250, 255, 1},
        // The injector scales up to the spin edits' own maximum (25.0 in tenths).
        {"Primer1", 0, 0, 255, 1},         {"InjectScale", 0, 0, 250, 1},  {"injectscale2", 0, 0, 250, 1},
        // The staged pressure, a word: every value up to 250 kPa, then a sample.
        {"VYKSpinEdit2", 0, 0, 700, 1},  {"VYKSpinEdit2", 1, 0, 700, 1}, {"VYKSpinEdit2", 2, 0, 700, 1},
        {"VYKSpinEdit2", 3, 0, 700, 1},  {"VYKSpinEdit2", 0, 700, 65535, 97}, {"VYKSpinEdit2", 1, 700, 65535, 97},
        {"VYKSpinEdit2", 2, 700, 65535, 97}, {"VYKSpinEdit2", 3, 700, 65535, 97},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " unit " + std::to_string(c.press));
        port.SetPressConversion(c.press);
        auto *spin = As<TVYKSpinEdit>(c.name);
        ASSERT_FALSE(spin->isReadOnly());
        EXPECT_EQ(screentest::RoundTripFaults(*spin, c.first, c.last, c.stride), "");
    }
    port.SetPressConversion(0);
}

TEST_F(FuelComp, TextOrAFractionInACellOfWholeCountsIsSaidSoAndWritesNothing)
{
    port.SetECUVersion(9);
    Make();
    S().ReadECUBuffer();
    S().PoststartGrid->SetBaseValue(2, 2, 12);
    S().PoststartGrid->SetBaseValue(3, 1, 20);
    struct Case { int col, row; const char *typed; uint16_t kept; const char *shown; };
    const Case cases[] = {{2, 2, "12.5", 12, "12"}, {2, 2, "abc", 12, "12"}, {3, 1, "6.5", 20, "60"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.Messages.clear();
        Enter(S().PoststartGrid, c.col, c.row, QLatin1String(c.typed));
        EXPECT_EQ(S().PoststartGrid->GetBaseValue(c.col, c.row), c.kept);
        EXPECT_EQ(S().PoststartGrid->Cells(c.col, c.row), QLatin1String(c.shown));
        EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("'%1' is not a valid number").arg(QLatin1String(c.typed))});
    }
}

TEST_F(FuelComp, APresetLoadsOnTheUsersChoiceOnly)
{
    Make();
    auto *ohms = As<TVykCombo>("Ohms");
    for (uint32_t c = 0; c < 11; ++c) Param(port, 3456 + c) = 50;
    S().ReadECUBuffer();
    // Closing the list without a choice, or choosing the first item, changes nothing.
    S().show();
    ohms->showPopup();
    ohms->hidePopup();
    ChooseItem(ohms, 0);
    boundtest::PressEnter(ohms);
    for (int c = 1; c <= 11; ++c) EXPECT_EQ(S().BatVoltComp->GetBaseValue(c, 1), 50) << c;
    // "2.0 ohms" chosen and not sent, then dropped: the table stays as it was.
    ChooseItem(ohms, 3);
    EXPECT_EQ(ohms->currentText(), "2.0 ohms");
    for (int c = 1; c <= 11; ++c) EXPECT_EQ(S().BatVoltComp->GetBaseValue(c, 1), 50) << c;
    S().SettleUnsentChoices(false);
    EXPECT_EQ(ohms->ItemIndex(), 0);
    for (int c = 1; c <= 11; ++c) EXPECT_EQ(Byte(3456 + uint32_t(c) - 1), 50) << c;
    // Chosen again and sent: eleven dead times, shown in ms, in the image.
    ChooseItem(ohms, 3);
    boundtest::PressEnter(ohms);
    EXPECT_EQ(Byte(3485), 3);
    const uint8_t expected[] = {20, 15, 11, 8, 5, 5, 3, 3, 2, 1, 1};
    for (int c = 1; c <= 11; ++c) {
        EXPECT_EQ(S().BatVoltComp->GetBaseValue(c, 1), expected[c - 1]) << c;
        EXPECT_EQ(Byte(3456 + uint32_t(c) - 1), expected[c - 1]) << c;
    }
    EXPECT_EQ(S().BatVoltComp->Cells(1, 1), "1.28");
    EXPECT_EQ(S().BatVoltComp->Cells(11, 1), "0.064");
    S().hide();
}

TEST_F(FuelComp, TheTransientChoicesFollowTheThrottleSensor)
{
    Make();
    auto *sensor = As<TVykCombo>("UseThrSensor");
    auto *aspiration = As<TVykCombo>("Aspiration");
    const auto enabled = [this](const char *Name) { return S().Components.Widget(QLatin1String(Name))->isEnabled(); };
    struct Case { uint8_t tps, aspiration; bool choices, boost; };
    const Case cases[] = {{0, 1, false, false}, {0, 0, false, false}, {1, 0, true, false}, {1, 1, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.tps) * 10 + c.aspiration);
        Param(port, row_TPSUsed) = c.tps;
        Param(port, row_Aspiration) = c.aspiration;
        S().ReadECUBuffer();
        EXPECT_EQ(sensor->ItemIndex(), c.tps);
        EXPECT_EQ(enabled("Aspiration"), c.choices);
        EXPECT_EQ(enabled("Sensitivity"), c.choices);
        EXPECT_EQ(enabled("SChargerBoost"), c.boost);
    }
    // A written choice applies the rule too.
    aspiration->SetItemIndex(0);
    boundtest::PressEnter(aspiration);
    EXPECT_FALSE(enabled("SChargerBoost"));
}

TEST_F(FuelComp, TemperatureAxesAndTheirLiveCrosshairs)
{
    Make();
    // Breakpoints are temperature bytes, headings the temperatures.
    EXPECT_EQ(S().FuelAirTempGrid->GetColumnRange(1), 0);
    EXPECT_EQ(S().FuelAirTempGrid->GetColumnRange(18), 170);
    EXPECT_EQ(S().FuelAirTempGrid->Cells(1, 0), "-20 Deg C");
    EXPECT_EQ(S().FuelFuelTempGrid->Cells(1, 0), "-40 Deg C");
    S().ReadECUBuffer();
    EXPECT_EQ(S().MainETC->ColCount(), 19);
    EXPECT_EQ(S().MainETC->Cells(1, 0), "-20");
    EXPECT_EQ(S().MainETC->Cells(18, 0), "150");
    EXPECT_EQ(S().MainETC->Cells(0, 16), S().LoadGrid->Cells(0, 16)) << "map 1's load rows";

    S().show();
    const int w = S().FuelAirTempGrid->DefaultColWidth();
    const struct { int unit; double live; const char *first; } units[] = {
        {0, 25, "-20"}, {1, 77, "-4"}, {2, 298, "253"}};
    for (const auto &u : units) {
        SCOPED_TRACE(u.unit);
        port.SetTempConversion(u.unit);
        S().SetupEditFields();
        S().SetGridDisplay();
        EXPECT_TRUE(S().MainETC->Cells(1, 0).startsWith(QLatin1String(u.first)));
        // 25 C lies half-way between the 20 C and 30 C columns of each table (the fuel
        // table's headings are 20 lower: its live byte is 20 higher).
        for (int ch : {3, 4, 5}) port.SetGaugeData(ch, int(u.live));
        struct Table { const char *page; const char *sub; TVykGrid *grid; };
        const Table tables[] = {{"TabSheet6", nullptr, S().FuelAirTempGrid},
                                {"TabSheet8", nullptr, S().FuelFuelTempGrid},
                                {"TabSheet12", nullptr, S().PoststartGrid}};
        for (const Table &t : tables) {
            S().PageControl2->setCurrentWidget(S().Components.Widget(QLatin1String(t.page)));
            QApplication::processEvents();
            S().ReadChannelData();
            const quillon::bound::TLivePoint p = t.grid->LivePoint();
            EXPECT_TRUE(p.Shown && p.Vertical && !p.Horizontal) << t.page;
            const int column = t.grid == S().PoststartGrid ? 3 : t.grid == S().FuelFuelTempGrid ? 7 : 5;
            if (t.grid == S().PoststartGrid) {
                // Post start: 20 C and 40 C lie at bytes 40 and 60; 45 is a quarter on.
                EXPECT_EQ(p.Col, column) << t.page;
            } else {
                EXPECT_NEAR(p.X, column * w, 1) << t.page;
            }
        }
    }
    S().hide();
}

TEST_F(FuelComp, CamTablesTakeTheEngineTemperatureForTheirRows)
{
    Make();
    S().show();
    EXPECT_EQ(S().ICam1Grid->Cells(0, 1), "140") << "160 read as a temperature";
    EXPECT_EQ(S().ICam1Grid->Cells(0, 9), "-20");
    EXPECT_EQ(S().ICam1Grid->Cells(13, 0), "12000");
    S().PageControl2->setCurrentIndex(3);
    S().PageControl7->setCurrentIndex(2);
    QApplication::processEvents();
    port.SetGaugeData(38, 3000);
    port.SetGaugeData(4, 85);
    S().ReadChannelData();
    const quillon::bound::TLivePoint p = S().ICam1Grid->LivePoint();
    ASSERT_TRUE(p.Shown);
    EXPECT_EQ(p.Col, 4) << "3000 rpm";
    EXPECT_EQ(p.Row, 4) << "85 C is byte 105, nearest the 80 C row (byte 100)";
    S().hide();
}

TEST_F(FuelComp, TheCycleChartFromTheProfileAndTheLiveData)
{
    Make();
    // At creation, from the profile at rest.
    EXPECT_EQ(S().CycleState(), (TCycleState{-11, 235, 246, -22, 225, 247}));
    ASSERT_NE(S().chtSequential, nullptr);
    EXPECT_EQ(S().chtSequential->Chart(), RestChart(S().CycleState()));
    EXPECT_EQ(S().GraphPage->findChild<TInjectionChart *>("chtSequential"), S().chtSequential);

    // Live data moves it only while it is the chart page.
    port.MSPerRev = 0.01;
    port.CurrentInjMS = 5.0;
    port.SetGaugeData(9, 300);
    port.SetGaugeData(113, 40);
    port.SetGaugeData(115, 30);
    S().GraphPage->setCurrentIndex(0);
    S().CalcInjectStart();
    EXPECT_EQ(S().chtSequential->Chart(), RestChart(S().CycleState())) << "chart page 0: nothing";
    S().PageControl2->setCurrentIndex(2);
    EXPECT_EQ(S().GraphPage->currentIndex(), 1);
    // The data module's per-datagram step (once per datagram, not inside ReadChannelData).
    S().CalcInjectStart();
    EXPECT_EQ(S().chtSequential->Chart().Injector, (TCycleRing{300, 540, 180}));
    EXPECT_EQ(S().chtSequential->Chart().Inlet.Rotation, 301) << "model 180 moves the cams";

    // A bad profile entry is named and changes nothing; a blank around a number is fine.
    auto *open = As<QLineEdit>("edOpenAng");
    open->setText(QStringLiteral("2x"));
    S().SetInjectionChart();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(dialogs.Messages[0].Text.contains("CAM 1/2 Open Angle"));
    EXPECT_EQ(S().CycleState().INOpenAngle, -11);
    open->setText(QStringLiteral("30 "));
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(open, &out);
    EXPECT_EQ(S().CycleState().INOpenAngle, -15);
    // An opening longer than the cycle is refused.
    dialogs.Messages.clear();
    As<QLineEdit>("edCloseAng")->setText(QStringLiteral("700"));
    S().SetInjectionChart();
    EXPECT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(S().CycleState().InCloseAngle, 239);
}

TEST_F(FuelComp, SpaceInTheProfileMovesTheInjectionMapsCursor)
{
    Make();
    S().ReadECUBuffer();
    S().show();
    S().PageControl2->setCurrentIndex(3);
    S().PageControl7->setCurrentIndex(5);
    port.RawRPMValue = 6000;
    port.FuelLoad = 200;
    auto *open = As<QLineEdit>("edOpenAng");
    open->setFocus();
    boundtest::PressKey(open, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(S().SeqInjGrid->Col(), 12) << "6000 rpm";
    EXPECT_EQ(S().SeqInjGrid->GetTraceValue(12, S().SeqInjGrid->Row()), 1);
    // The space the edit took does not spoil the profile.
    dialogs.Messages.clear();
    S().SetInjectionChart();
    EXPECT_TRUE(dialogs.Messages.empty());
    S().hide();
}

TEST_F(FuelComp, TheCamMapsCornersNameTheDirection)
{
    Make();
    As<TVykCombo>("ICamReverse")->SetItemIndex(1);
    As<TVykCombo>("ECamReverse")->SetItemIndex(0);
    EXPECT_EQ(S().ICamGrid->Cells(0, 0), "Retard");
    EXPECT_EQ(S().ECamGrid->Cells(0, 0), "Advance");
    S().ReadECUBuffer();
    EXPECT_FALSE(S().ICamGrid->Cells(0, 0).contains('/')) << "a read keeps the direction in the corner";
}

TEST_F(FuelComp, ClickingTheOverrideCurveRedrawsMapOne)
{
    // Map 1 in milliseconds on the manifold-pressure load type: its times depend on
    // the override curve.
    host.MAPUnits = 1;
    Make();
    Param(port, LocFuelLoadType) = 0;
    Param(port, LocInjectorScale1) = 100;
    for (int i = 0; i < 24; ++i) quillon::SetU16LE(port.MapImage, 16284 + 2 * i, 100);
    S().ReadECUBuffer();
    S().show();
    TVykGrid *map1 = S().LoadGrid;
    const int row = map1->RowCount() - 1;  // raw load 200: 0 kPa
    const QString before = map1->Cells(2, row);
    // The curve doubles; map 1 shows it once the user clicks the curve.
    for (int i = 0; i < 24; ++i) quillon::SetU16LE(port.MapImage, 16284 + 2 * i, 200);
    EXPECT_EQ(map1->Cells(2, row), before);
    QTest::mouseClick(S().FuelOveride->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_NEAR(map1->CellNumberValue(2, row), 2 * quillon::StrToFloat(before).value_or(0), 0.011);
    EXPECT_NE(map1->Cells(2, row), before);
    S().hide();
}

TEST_F(FuelComp, TheOneRowTablesDrawTheirLineCharts)
{
    Make();
    for (uint32_t i = 0; i < 18; ++i) Param(port, Loc(row_FuelAirTempComp) + i) = uint8_t(110 - i);
    S().ReadECUBuffer();
    const std::pair<const char *, TVykGrid *> charts[] = {
        {"Chart_AIR", S().FuelAirTempGrid}, {"Chart_Baro", S().BaroCompGrid}, {"Chart_FuelTmp", S().FuelFuelTempGrid},
        {"Chart_BatComp", S().BatVoltComp}, {"Chart_Eth", S().EthanolComp},   {"Chart_Ovr", S().FuelOveride}};
    for (const auto &[name, grid] : charts) {
        SCOPED_TRACE(name);
        auto *chart = S().GraphPage->findChild<quillon::chart::TChartKit *>(QLatin1String(name));
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(grid->DisplayChart(), chart);
        EXPECT_EQ(chart->PointCount(), grid->ColCount() - 1);
    }
    // The air temperature chart shows the table in its units and follows an edit.
    auto *air = S().GraphPage->findChild<quillon::chart::TChartKit *>("Chart_AIR");
    EXPECT_EQ(air->PointValue(0), 10);
    EXPECT_EQ(air->PointValue(17), -7);
    EXPECT_EQ(air->PointLabel(0), "-20 Deg C");
    Enter(S().FuelAirTempGrid, 1, 1, "25");
    EXPECT_EQ(air->PointValue(0), 25);
}
