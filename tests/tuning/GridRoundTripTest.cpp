// Every converted cell of the fuel and ignition screens' grids in every unit it can
// show: each raw value the cell holds, shown and entered again unchanged through the
// grid's Enter key, stores the same raw value. The volumetric-efficiency cells go
// through the data module's own maths.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTemporaryDir>

#include <array>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BoundWidgetUtil.h"
#include "FrmInput.h"
#include "FuelTestUtil.h"
#include "GuiTestUtil.h"
#include "IgnitionScreenLogic.h"
#include "IgnitionTune.h"
#include "ModalRunner.h"
#include "NumberFormat.h"
#include "RoundTrip.h"
#include "ScriptedDialogs.h"
#include "ShellTestUtil.h"
#include "VykGrid.h"

namespace grid_round_trip_test_cases {

using namespace fueltest;
using namespace quillon::tuning;

namespace {

// The data module and both screens on it, built as every case starts.
struct Screens
{
    QTemporaryDir dir;
    std::unique_ptr<TDMVyk1> dm;
    HostState host;
    std::unique_ptr<TfrmFuelTune> fuel;
    std::unique_ptr<TfrmIgnitionTune> ignition;

    TVykComPort &port() { return *dm->ComPort1; }

    void Build()
    {
        ASSERT_TRUE(dir.isValid());
        dm = std::make_unique<TDMVyk1>(nullptr, dir.path());
        LoopbackLink(*dm);
        TVykComPort &p = port();
        p.SetECUVersion(16);
        p.SetUnitType(180);
        // A small map 1: a key in the override curve redraws all of map 1 (its
        // milliseconds follow the curve), and the sweeps type tens of thousands of keys.
        FillMap1(p, 6, 8);
        FillTimingAndTemperatureMaps(p);
        Param(p, LocInjectorScale1) = 100;
        Param(p, LocInjectorScale2) = 100;
        SetParamWord(p, LocInjCCPerMin, 550);
        SetParamWord(p, LocEngCapacity, 1998);
        Param(p, LocCylinders) = 4;
        // The manifold pressure compensation of the loads (the pressure load type).
        for (int i = 0; i < 24; ++i) quillon::SetU16LE(p.MapImage, 16284 + 2 * i, uint16_t(60 + 5 * i));
        // Every target cell a ratio of 14.7 (the efficiency cells read it).
        for (size_t i = 0; i < 48 * 32; ++i) p.MapImage[25600 + i] = 147;
        TFuelScreenHost h = host.Host();
        h.Calc_To_Efficiency = [this](double InjSize, double Capacity, double Cylinders, uint16_t ECUInj,
                                      uint16_t Load, uint16_t DesiredAFR) {
            return dm->Calc_To_Efficiency(InjSize, Capacity, Cylinders, ECUInj, Load, DesiredAFR);
        };
        h.Calc_From_Efficiency = [this](double InjSize, double Capacity, double Cylinders, double Value,
                                        uint16_t Load, uint16_t DesiredAFR) {
            return dm->Calc_From_Efficiency(InjSize, Capacity, Cylinders, Value, Load, DesiredAFR);
        };
        fuel = std::make_unique<TfrmFuelTune>(&p, h);
        ASSERT_TRUE(fuel->Problems.empty());
        TIgnitionScreenHost ih;
        ih.AutoTraceActive = [] { return false; };
        ih.SetAutoTraceActive = [](bool) {};
        ih.ChangeFeatures = [] {};
        ignition = std::make_unique<TfrmIgnitionTune>(&p, ih);
        built = Saved::Of(*this);
    }

    // Everything a case may change and the screens read back: the host's settings,
    // the link's firmware version and mixture unit, and the images.
    struct Saved
    {
        HostState host;
        uint16_t version = 0;
        int afr = 0;
        std::array<uint8_t, 1024> parameters{};
        std::array<uint8_t, 1078> block2{};
        std::array<uint8_t, 1024> block3{};
        std::array<uint8_t, 71680> maps{};
        std::array<uint8_t, 56320> config{};
        std::array<uint8_t, 4096> translations{};
        std::array<uint8_t, 16 * 65> notes{};
        std::array<uint8_t, 48 * 32> targets{}, actuals{};

        static std::unique_ptr<Saved> Of(Screens &S)
        {
            TVykComPort &p = S.port();
            auto v = std::make_unique<Saved>();
            v->host = S.host;
            v->version = p.ECUVersion();
            v->afr = p.AFRConversion();
            v->parameters = p.ParameterImage;
            v->block2 = p.OnChipBlock2Image;
            v->block3 = p.OnChipBlock3Image;
            v->maps = p.MapImage;
            v->config = p.ConfigImage;
            v->translations = p.TranslationData;
            v->notes = p.AuxNotesImage;
            v->targets = p.TargetMapTable;
            v->actuals = p.ActualMapTable;
            return v;
        }
        void Into(Screens &S) const
        {
            TVykComPort &p = S.port();
            S.host = host;
            p.SetECUVersion(version);
            p.SetAFRConversion(afr);
            p.ParameterImage = parameters;
            p.OnChipBlock2Image = block2;
            p.OnChipBlock3Image = block3;
            p.MapImage = maps;
            p.ConfigImage = config;
            p.TranslationData = translations;
            p.AuxNotesImage = notes;
            p.TargetMapTable = targets;
            p.ActualMapTable = actuals;
        }
    };
    // As built: a case on screens an earlier case used starts from here.
    void Restore() { built->Into(*this); }
    std::unique_ptr<Saved> built;
};

class GridRoundTrip : public ::testing::Test
{
public:
    void SetUp() override
    {
        own = std::make_unique<Screens>();
        own->Build();
        s = own.get();
    }
    TVykComPort &port() { return s->port(); }
    HostState &host() { return s->host; }
    TfrmFuelTune &Fuel() { return *s->fuel; }
    // Both screens take the image's settings and cells again.
    void Refresh()
    {
        RefreshFuel();
        RefreshIgnition();
    }
    void RefreshFuel()
    {
        s->fuel->SetGridDisplay();
        s->fuel->ReadECUBuffer();
        s->fuel->InitialiseMaps();
    }
    void RefreshIgnition()
    {
        s->ignition->SetGridDisplay();
        s->ignition->ReadECUBuffer();
    }
    // A fuel screen's grid, or the ignition screen's ("ign:" before its name).
    TVykGrid *Grid(const QString &Name)
    {
        if (Name.startsWith(QLatin1String("ign:"))) return s->ignition->Components.As<TVykGrid>(Name.mid(4));
        return s->fuel->Components.As<TVykGrid>(Name);
    }

    quillon::test::ScriptedDialogs dialogs;
    std::unique_ptr<Screens> own;
    Screens *s = nullptr;
};

} // namespace

// A unit: what the settings are while the cells are walked.
struct Unit
{
    const char *name;
    std::function<void(GridRoundTrip &)> set;
};
struct Case
{
    const char *grid;
    int col, row;
    Unit unit;
    int part = 0, parts = 1; // a slice of a wide range, so no one test walks it all
};

// Each case is a test of its own, so the sharded and sanitizer runs spread them.
const std::vector<Case> &Cases()
{
    const auto settings = [](int32_t MapUnits, int32_t MapUnits2, uint8_t Flex, uint8_t LoadType, uint8_t Scale) {
        return [=](GridRoundTrip &T) {
            T.host().MAPUnits = MapUnits;
            T.host().MAPUnits2 = MapUnits2;
            T.host().FlexFuel = Flex != 0;
            Param(T.port(), LocFlexFuel) = Flex;
            Param(T.port(), LocFuelLoadType) = LoadType;
            Param(T.port(), LocIgnLoadType) = LoadType;
            Param(T.port(), LocInjectorScale1) = Scale;
            Param(T.port(), LocInjectorScale2) = Scale;
        };
    };
    const auto mixture = [](int Conversion) {
        return [=](GridRoundTrip &T) { T.port().SetAFRConversion(Conversion); };
    };
    const auto firmware = [](uint16_t Version) { return [=](GridRoundTrip &T) { T.port().SetECUVersion(Version); }; };
    static const std::vector<Case> cases = {
        // Fuel map 1: raw, milliseconds (a scale of 10.0, of 0.7, and with the pressure
        // compensation of a row's load), volumetric efficiency.
        {"LoadGrid", 2, 2, {"raw", settings(0, 0, 0, 1, 100)}},
        {"LoadGrid", 2, 2, {"ms, scale 10.0", settings(1, 0, 0, 1, 100)}},
        {"LoadGrid", 2, 2, {"ms, scale 0.7", settings(1, 0, 0, 1, 7)}},
        {"LoadGrid", 3, 5, {"ms, pressure compensated", settings(1, 0, 0, 0, 110)}},
        {"LoadGrid", 3, 5, {"efficiency", settings(2, 0, 0, 0, 110)}},
        // Fuel map 2: raw, milliseconds, flex fuel.
        {"LoadGrid2", 2, 2, {"raw", settings(0, 0, 0, 1, 100)}},
        {"LoadGrid2", 2, 2, {"ms", settings(0, 1, 0, 1, 100)}},
        {"LoadGrid2", 2, 2, {"flex fuel", settings(0, 0, 1, 1, 100)}},
        // The target and measured air/fuel maps in every mixture unit.
        {"AutoTuneGrid", 2, 2, {"lambda", mixture(0)}},
        {"AutoTuneGrid", 2, 2, {"petrol", mixture(1)}},
        {"ActualGrid", 2, 2, {"lambda", mixture(0)}},
        {"ActualGrid", 2, 2, {"petrol", mixture(1)}},
        {"ActualGrid", 2, 2, {"LPG", mixture(2)}},
        {"ActualGrid", 2, 2, {"methanol", mixture(3)}},
        {"ActualGrid", 2, 2, {"ethanol", mixture(4)}},
        {"ActualGrid", 2, 2, {"CNG", mixture(5)}},
        {"ActualGrid", 2, 2, {"diesel", mixture(6)}},
        // Compensation tables.
        {"FuelOveride", 2, 1, {"percent", {}}, 0, 4},
        {"FuelOveride", 2, 1, {"percent", {}}, 1, 4},
        {"FuelOveride", 2, 1, {"percent", {}}, 2, 4},
        {"FuelOveride", 2, 1, {"percent", {}}, 3, 4},
        {"EthanolComp", 2, 1, {"percent", {}}},
        {"FuelAirTempGrid", 2, 1, {"percent", {}}},
        {"BaroCompGrid", 2, 1, {"percent", {}}},
        {"FuelFuelTempGrid", 2, 1, {"tenths of a percent", {}}},
        {"BatVoltComp", 2, 1, {"dead time", {}}},
        {"ThrottleGrid", 2, 2, {"percent", {}}},
        {"PoststartGrid", 2, 1, {"fuel in threes", firmware(16)}},
        {"PoststartGrid", 2, 2, {"decay", firmware(16)}},
        {"PoststartGrid", 2, 1, {"fuel before firmware 9", firmware(8)}},
        {"EthPostStartGrid", 2, 1, {"fuel in threes", firmware(16)}},
        // Injection timing and cams.
        {"SeqInjGrid", 2, 2, {"crank degrees", firmware(16)}},
        {"ICamGrid", 2, 2, {"cam degrees", {}}},
        {"ECamGrid", 2, 2, {"cam degrees", {}}},
        {"ICam1Grid", 2, 2, {"half degrees", {}}},
        {"ECam2Grid", 2, 2, {"half degrees", {}}},
        // Ignition: the maps (map 2 in both of its units), anti-lag, the trims.
        {"ign:IgnitionGrid", 2, 2, {"advance", settings(0, 0, 0, 1, 100)}},
        {"ign:IgnitionGrid2", 2, 2, {"advance", settings(0, 0, 0, 1, 100)}},
        {"ign:IgnitionGrid2", 2, 2, {"flex fuel", settings(0, 0, 1, 1, 100)}},
        {"ign:AntiLagGrid", 2, 2, {"retard", settings(0, 0, 0, 1, 100)}},
        {"ign:IgnOveride", 2, 1, {"degrees", {}}},
        {"ign:IgnAirTempGrid", 2, 1, {"degrees", {}}},
        {"ign:IgnWaterTempGrid", 2, 1, {"degrees", {}}},
        {"ign:EthanolComp", 2, 1, {"quarter degrees", firmware(16)}},
    };
    return cases;
}

// Building the data module and the screens costs more than many a sweep, so the
// cases share one set, each starting from the settings and images as built: a case
// sets the unit it walks in, and the sweep writes every raw value before it reads
// the cell.
class GridRoundTripCell : public GridRoundTrip, public ::testing::WithParamInterface<size_t>
{
public:
    static void TearDownTestSuite() { Shared().reset(); }
    void SetUp() override
    {
        std::unique_ptr<Screens> &shared = Shared();
        if (!shared) {
            shared = std::make_unique<Screens>();
            shared->Build();
            if (HasFatalFailure()) {
                shared.reset();
                return;
            }
        } else {
            shared->Restore();
        }
        s = shared.get();
    }

    // The case's grid, its unit set and its screen refreshed (the other screen's grids
    // are not looked at: refreshing it too doubled the cost of every case).
    TVykGrid *InUnit(const Case &C)
    {
        if (C.unit.set) C.unit.set(*this);
        const QLatin1String name(C.grid);
        if (name.startsWith(QLatin1String("ign:"))) RefreshIgnition();
        else RefreshFuel();
        return Grid(name);
    }

private:
    static std::unique_ptr<Screens> &Shared()
    {
        static std::unique_ptr<Screens> screens;
        return screens;
    }
};

TEST_P(GridRoundTripCell, ShownAndEnteredAgainStoresTheSameRaw)
{
    const Case &c = Cases()[GetParam()];
    SCOPED_TRACE(std::string(c.grid) + " in " + c.unit.name);
    TVykGrid *g = InUnit(c);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->IsDataCell(c.col, c.row));
    EXPECT_EQ(screentest::GridRoundTripFaults(*g, c.col, c.row, 1, 5, c.part, c.parts), "");
}

namespace {

// The text a cell's own format gives a raw value (the raw text on an unconverted grid).
QString FormatText(TVykGrid &G, int ACol, int ARow, int Raw)
{
    if (!G.Milliseconds() || !G.OnCalcCellValue) return quillon::FormatFloat(QStringLiteral("0000"), Raw);
    double v = 0;
    G.OnCalcCellValue(ACol, ARow, Raw, v);
    return quillon::FormatFloat(G.ECU_CellDisplay(), v);
}

double Shown(TVykGrid &G, int ACol, int ARow, int Raw)
{
    double v = Raw;
    if (G.OnCalcCellValue) G.OnCalcCellValue(ACol, ARow, Raw, v);
    return v;
}

// Puts a raw value into the image and the cell, and makes the cell the selection.
void ShowRaw(TVykGrid &G, int ACol, int ARow, int Raw)
{
    G.OnWritetoECU(uint8_t(G.EcuColumn(ACol)), uint8_t(G.EcuRow(ARow)), uint16_t(Raw), false);
    G.ReadFromECU(ACol, ARow);
    G.SetCol(ACol);
    G.SetRow(ARow);
    G.SetSelection({ACol, ARow, ACol, ARow});
}

} // namespace

// As the tuner types it: the text a cell shows, typed key by key into the cell's
// editor and entered, stores the raw value shown. Where the cell's format tells a
// value from both neighbours, the cell shows the format's own text of it: a
// conversion that truncates what is typed would store the count below for that text,
// and a cell showing another text to make up for it shows a value a place off.
TEST_P(GridRoundTripCell, TypedInTheCellEditorAsShownStoresTheSameRaw)
{
    const Case &c = Cases()[GetParam()];
    if (c.part != 0) GTEST_SKIP() << "the first slice's case walks a sample of the whole range";
    SCOPED_TRACE(std::string(c.grid) + " in " + c.unit.name);
    TVykGrid *g = InUnit(c);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->IsDataCell(c.col, c.row));
    const int low = int(g->CellRange().Min), high = int(g->CellRange().Max);
    const int stride = std::max(1, (high - low + 1) / 300);
    std::string faults;
    int count = 0;
    for (int raw = low; raw <= high; raw = raw == high ? high + 1 : std::min(raw + stride, high)) {
        dialogs.Messages.clear();
        ShowRaw(*g, c.col, c.row, raw);
        const QString shown = g->Cells(c.col, c.row);
        const QString own = FormatText(*g, c.col, c.row, raw);
        const bool apart = (raw == low || FormatText(*g, c.col, c.row, raw - 1) != own) &&
                           (raw == high || FormatText(*g, c.col, c.row, raw + 1) != own);
        ASSERT_FALSE(shown.isEmpty());
        boundtest::PressKey(g, shown[0].unicode(), shown.left(1));
        auto *editor = g->viewport()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr) << "the first key opens the cell's editor";
        boundtest::TypeText(editor, shown.mid(1));
        boundtest::PressEnter(editor);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const int stored = g->ReadECUValue(c.col, c.row);
        if ((apart && shown != own) || stored != raw || !dialogs.Messages.empty()) {
            if (++count <= 5)
                faults += std::to_string(raw) + " shows '" + shown.toStdString() + "' (its format: '" +
                          own.toStdString() + "'), typed stores " + std::to_string(stored) + "; ";
        }
    }
    if (count > 5) faults += std::to_string(count) + " in all";
    EXPECT_EQ(faults, "");
}

// "+" with an amount of a step and four tenths, up and down, through the value-entry
// dialog: the cell moves to the value nearest the amount's end (within a step of it),
// whatever the table's unit; a fraction never leaves it as it was, unsaid.
TEST_P(GridRoundTripCell, AFractionalAmountChangesTheCellInItsUnit)
{
    const Case &c = Cases()[GetParam()];
    if (c.part != 0) GTEST_SKIP() << "one case a table";
    SCOPED_TRACE(std::string(c.grid) + " in " + c.unit.name);
    TVykGrid *g = InUnit(c);
    ASSERT_NE(g, nullptr);
    const int low = int(g->CellRange().Min), high = int(g->CellRange().Max);
    const int mid = low + (high - low) / 2;
    // One step: to the next raw value shown apart (a measured ratio's codes may share one).
    double step = 0;
    for (int k = 1; step == 0 && mid + k <= high; ++k) step = std::abs(Shown(*g, c.col, c.row, mid + k) - Shown(*g, c.col, c.row, mid));
    ASSERT_GT(step, 0);
    for (const int sign : {1, -1}) {
        SCOPED_TRACE(sign > 0 ? "up" : "down");
        // What the dialog takes: three places, at least a step and four tenths.
        const double amount = sign * std::ceil(step * 1.4 * 1000 - 1e-6) / 1000;
        ShowRaw(*g, c.col, c.row, mid);
        dialogs.Messages.clear();
        const quillon::bound::TScopedModalRunner runner([&](QDialog &D) {
            auto &input = dynamic_cast<TfrmInput &>(D);
            input.RxCalcEdit1->setValue(amount);
            QTest::keyClick(&input, Qt::Key_Return);
        });
        QTest::keyClick(g, Qt::Key_Plus, Qt::NoModifier);
        EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join(u'|').toStdString();
        const int now = g->GetBaseValue(c.col, c.row);
        EXPECT_NE(now, mid) << "+ " << amount << " on " << Shown(*g, c.col, c.row, mid);
        EXPECT_LT(std::abs(Shown(*g, c.col, c.row, now) - (Shown(*g, c.col, c.row, mid) + amount)), step)
            << "+ " << amount << " on " << Shown(*g, c.col, c.row, mid) << " gave " << Shown(*g, c.col, c.row, now);
        EXPECT_EQ(g->ReadECUValue(c.col, c.row), now) << "the image holds it";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryConvertedCellInEveryUnit, GridRoundTripCell, ::testing::Range(size_t(0), Cases().size()),
                         [](const ::testing::TestParamInfo<size_t> &Info) {
                             const Case &c = Cases()[Info.param];
                             std::string name = std::to_string(Info.param) + "_" + c.grid + "_" + c.unit.name;
                             if (c.parts > 1) name += "_part" + std::to_string(c.part + 1);
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// As the tuner sees it: measured lambdas, a place more only where two decimals would
// read back as a neighbouring code.
TEST_F(GridRoundTrip, MeasuredLambdasShowAPlaceMoreOnlyWhereItMatters)
{
    port().SetAFRConversion(0);
    FillMap1(port(), 20, 16); // the measured map has map 1's rows
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 48; ++c) port().SetActualMap(uint8_t(c), uint8_t(r), uint16_t(140 + c + r), false);
    Refresh();
    Fuel().resize(1100, 760);
    Fuel().show();
    Fuel().PageControl2->setCurrentWidget(Fuel().Components.Widget(QStringLiteral("TabSheet2")));
    QApplication::processEvents();
    EXPECT_EQ(Fuel().ActualGrid->Cells(1, 16), QStringLiteral("0.95"));  // code 140
    EXPECT_EQ(Fuel().ActualGrid->Cells(10, 16), QStringLiteral("1.011")); // code 149: "1.01" is 148
    quillon::test::SaveSnapshot(&Fuel(), QStringLiteral("GridRoundTrip-lambda"));
}

} // namespace grid_round_trip_test_cases
