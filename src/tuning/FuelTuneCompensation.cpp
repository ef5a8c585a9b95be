// The fuel screen's compensation tables: their cell units, the temperature axes and
// live columns, the injector presets, the throttle-transient choices and the events
// that redraw map 1 and move the surface's dot.
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

#include "DialogService.h"
#include "FuelCompLogic.h"
#include "FuelTune.h"
#include "FuelTuneEvents.h"
#include "FuelTuneUnits.h"
#include "NumberFormat.h"
#include "ScreenView.h"
#include "TableChart.h"
#include "VYKSpinEdit.h"
#include "VykComPort.h"
#include "VykCombo.h"
#include "VykGrid.h"

using namespace quillon::tuning;

void TfrmFuelTune::WireCompensation()
{
    TVykComPort *port = ComPort1();

    // ---- cell units ----
    const TCellUnits percent{QStringLiteral("##0"), [](int, uint16_t Raw) { return PercentShown(Raw); },
                             Number(PercentRaw), {}};
    for (TVykGrid *g : {FuelOveride, EthanolComp, FuelAirTempGrid}) SetUnits(g, percent);
    SetUnits(BaroCompGrid, {QStringLiteral("##0"), [](int, uint16_t Raw) { return PercentShown(Raw); },
                            Number(BaroRaw), {}});
    SetUnits(FuelFuelTempGrid, {QStringLiteral("##0.0"), [](int, uint16_t Raw) { return FuelTempCompShown(Raw); },
                                Number(FuelTempCompRaw), {}});
    SetUnits(BatVoltComp, {QStringLiteral("0.0##"), [](int, uint16_t Raw) { return DeadTimeShown(Raw); },
                           Number(DeadTimeRaw), {}});
    SetUnits(ThrottleGrid, {QStringLiteral("##0"), [](int, uint16_t Raw) { return PercentShown(Raw); },
                            Number(ThrottleRaw), {}});
    // Post start: whole numbers, the fuel row in threes from firmware 9.
    for (TVykGrid *g : {PoststartGrid, EthPostStartGrid})
        SetUnits(g, {QStringLiteral("##0"),
                     [port](int ARow, uint16_t Raw) { return PostStartShown(port->ECUVersion(), ARow, Raw); },
                     [port](int ARow, const QString &Text) { return PostStartRaw(port->ECUVersion(), ARow, Text); },
                     {}});

    // ---- temperature axes: the temperature byte, live at the byte of the live value ----
    const auto liveColumn = [port](TVykGrid *G, int Channel, TLiveTemperature Kind) {
        G->SetRpmGaugeIndex(Channel);
        G->SetchVertical(true);
        G->SetchHorizontal(false);
        G->OnGetRawColumnValue = [port, Kind](double Live, double &Raw) { Raw = LiveTemperatureColumn(Kind, *port, Live); };
    };
    liveColumn(FuelAirTempGrid, 3, TLiveTemperature::Air);
    liveColumn(FuelFuelTempGrid, 5, TLiveTemperature::Fuel);
    for (TVykGrid *g : {PoststartGrid, EthPostStartGrid}) liveColumn(g, EngineTempChannel, TLiveTemperature::Engine);

    // The engine-temperature maps: fixed temperature columns, map 1's load rows.
    const std::vector<int> bytes = TemperatureByteBreakpoints();
    for (TVykGrid *g : {MainETC, EthanolETC}) {
        g->OnGetColumnHeading = [bytes](int ACol, int &Value) {
            Value = ACol >= 1 && ACol <= int(bytes.size()) ? bytes[size_t(ACol - 1)] : quillon::bound::TVykGridLogic::EndMarker;
        };
        // A column heading comes with its breakpoint in RowBase and no row.
        g->OnCalcHeadingValue = [this, port](uint16_t, uint16_t ARow, uint16_t ColBase, uint16_t RowBase,
                                             double &ColValue, double &RowValue) {
            ColValue = TemperatureHeadingValue(*port, ColBase);
            RowValue = ARow == 0 ? TemperatureHeadingValue(*port, RowBase) : LoadHeadingShown(LoadAxis(), RowBase);
        };
        g->OnFormatColHeading = [](int, uint16_t, double Value, QString &Heading) {
            Heading = quillon::FormatFloat(QStringLiteral("###0"), Value);
        };
        g->OnGetRawColumnValue = [port](double Live, double &Raw) {
            Raw = LiveTemperatureColumn(TLiveTemperature::Engine, *port, Live);
        };
        for (int c = 1; c <= int(bytes.size()); ++c) g->SetColumnRange(c, uint16_t(bytes[size_t(c) - 1]));
    }

    // ---- the one-row tables' line charts ----
    const struct
    {
        const char *Chart;
        TVykGrid *Grid;
        const char *X, *Y;
    } charts[] = {{"Chart_AIR", FuelAirTempGrid, "Air temperature", "Compensation %"},
                  {"Chart_Baro", BaroCompGrid, "Barometric pressure", "Compensation %"},
                  {"Chart_FuelTmp", FuelFuelTempGrid, "Fuel temperature", "Compensation %"},
                  {"Chart_BatComp", BatVoltComp, "Battery volts", "Dead time (ms)"},
                  {"Chart_Eth", EthanolComp, "Ethanol", "Compensation %"},
                  {"Chart_Ovr", FuelOveride, "Manifold pressure", "Override %"}};
    for (const auto &c : charts)
        if (QWidget *kept = Components.Widget(QLatin1String(c.Chart)))
            Components.Add(quillon::screens::PlaceTableChart(kept, *c.Grid, QLatin1String(c.X), QLatin1String(c.Y)));

    // ---- the injector presets, on the user's choice once it is sent ----
    // A choice from the list is only shown until Enter or the unsent-choice question
    // sends it; its preset goes with it, so a choice dropped leaves the dead-time table
    // as the ECU holds it, and the table never changes in the image alone.
    auto *ohms = Components.As<TVykCombo>(QStringLiteral("Ohms"));
    connect(ohms, &QComboBox::activated, this, [this](int Item) { FInjectorChosen = Item; });
    ohms->OnAfterWritetoECU = [this, port, ohms] {
        const int chosen = std::exchange(FInjectorChosen, -1);
        // The list's own byte was refused or lost: the table stays as it is too.
        if (port->WriteError || chosen != ohms->ItemIndex()) return;
        LoadInjectorPreset(chosen);
    };
    ohms->OnAfterReadFromECU = [this](int32_t) { FInjectorChosen = -1; };

    // ---- throttle transients ----
    for (const char *name : {"UseThrSensor", "Aspiration"}) {
        auto *combo = Components.As<TVykCombo>(QLatin1String(name));
        combo->OnAfterReadFromECU = [this](int32_t) { ApplyTransientRule(); };
        combo->OnAfterWritetoECU = [this] { ApplyTransientRule(); };
    }

    // ---- the staged pressure in the user's unit ----
    auto *pressure = Components.As<TVYKSpinEdit>(QStringLiteral("VYKSpinEdit2"));
    pressure->OnCalcBaseValue = [port, pressure](uint16_t Raw, QString &Text) {
        pressure->SetDecimal(StagedPressureDecimals(*port));
        Text = StagedPressureText(*port, Raw);
    };
    pressure->OnCalcValueBase = [port](uint16_t &Raw, const QString &Text) {
        const std::optional<double> v = quillon::StrToFloat(Text.trimmed());
        if (!v) throw std::invalid_argument("not a number");
        // A typed pressure beyond what the word carries is refused, not held at its end.
        const int64_t raw = quillon::bound::PressureRaw(*port, *v);
        if (raw < 0 || raw > 0xFFFF)
            throw quillon::bound::ERangeError(quillon::bound::RangeErrorText(
                port->Convert_To_Pressure(0), port->Convert_To_Pressure(0xFFFF), StagedPressureDecimals(*port)));
        Raw = uint16_t(raw);
    };

    // ---- map 1 follows the override curve; the surface's dot follows the maps ----
    // Clicks reach a grid's viewport, keys and the focus the grid itself.
    HookEvents(FuelOveride->viewport(), [this](QEvent *E) {
        if (E->type() == QEvent::MouseButtonRelease) LoadGrid->RefreshGrid();
        return false;
    });
    HookEvents(FuelOveride, [this](QEvent *E) {
        if (E->type() == QEvent::FocusIn || E->type() == QEvent::KeyPress) {
            LoadGrid->RefreshGrid();
            RefreshChart();
        }
        return false;
    });
    for (TVykGrid *g : {MainETC, EthanolETC, ThrottleGrid}) {
        HookEvents(g->viewport(), [this](QEvent *E) {
            if (E->type() == QEvent::MouseButtonRelease) PositionDot();
            return false;
        });
        HookEvents(g, [this, g](QEvent *E) {
            const bool enter = E->type() == QEvent::FocusIn && g != ThrottleGrid;
            if (E->type() == QEvent::KeyPress || enter) PositionDot();
            return false;
        });
    }
}

void TfrmFuelTune::LoadInjectorPreset(int Item)
{
    const auto preset = InjectorPreset(Item);
    if (!preset) return;
    for (int c = 1; c <= PresetColumns; ++c) BatVoltComp->SetBaseValue(c, 1, (*preset)[size_t(c - 1)]);
    BatVoltComp->WriteGridtoECU();
    BatVoltComp->RefreshChart();
}

void TfrmFuelTune::ApplyTransientRule()
{
    uint16_t used = 0;
    ComPort1()->GetTPSUsed(used);
    const bool supercharged = Components.As<TVykCombo>(QStringLiteral("Aspiration"))->ItemIndex() == 1;
    quillon::screens::TViewState state;
    quillon::screens::SetEnabled(state, QStringLiteral("Aspiration"), used != 0);
    quillon::screens::SetEnabled(state, QStringLiteral("Sensitivity"), used != 0);
    quillon::screens::SetEnabled(state, QStringLiteral("SChargerBoost"), used != 0 && supercharged);
    quillon::screens::ApplyViewState(state, Components);
}

void TfrmFuelTune::RefreshShowingTables()
{
    for (TVykGrid *g : {FuelAirTempGrid, FuelFuelTempGrid, PoststartGrid, EthPostStartGrid, MainETC, EthanolETC,
                        ICam1Grid, ICam2Grid, ECam1Grid, ECam2Grid})
        if (g != CurrentGrid() && g->isVisible()) g->Refresh();
}
