// The fuel screen's injection timing and cams: the units of the injection-start and
// cam maps and of the cam temperature tables, the injection-cycle chart built from
// the valve profile at rest and moved by the live data, and the cams' direction texts.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "DialogService.h"
#include "FuelCompLogic.h"
#include "FuelTune.h"
#include "FuelTuneEvents.h"
#include "FuelTuneUnits.h"
#include "InjectionChart.h"
#include "TableChart.h"
#include "VykComPort.h"
#include "VykCombo.h"
#include "VykGrid.h"

using namespace quillon::tuning;

namespace {

// The valve profile's edits with their captions, in the order the chart reads them.
const std::pair<const char *, const char *> ProfileEdits[] = {{"edOpenAng", "CAM 1/2 Open Angle"},
                                                              {"edCloseAng", "CAM 1/2 Close Angle"},
                                                              {"edExOpenAng", "CAM 3/4 Open Angle"},
                                                              {"edExCloseAng", "CAM 3/4 Close Angle"}};

// Live channels of the cycle chart.
constexpr int StartOfInjectionChannel = 9;
constexpr int InletCamChannel = 113;
constexpr int ExhaustCamChannel = 115;
constexpr int CycleChartPage = 1;

} // namespace

void TfrmFuelTune::WireInjectionTiming()
{
    TVykComPort *port = ComPort1();

    // The cycle chart takes the place kept for it on its chart page.
    if (QWidget *kept = Components.Widget(QStringLiteral("chtSequential"))) {
        chtSequential = new TInjectionChart;
        quillon::screens::ReplacePlaceholder(kept, chtSequential);
        Components.Add(chtSequential);
    }

    // ---- units ----
    SetUnits(SeqInjGrid, {QStringLiteral("##0"), [](int, uint16_t Raw) { return SeqInjShown(Raw); },
                          OptionalNumber(SeqInjRaw), quillon::bound::TValueRange{0, SeqInjShownMax}});
    for (TVykGrid *g : {ICamGrid, ECamGrid})
        SetUnits(g, {QStringLiteral("#0.0"), [](int, uint16_t Raw) { return CamAngleShown(Raw); },
                     Number(CamAngleRaw)});
    for (TVykGrid *g : {ICam1Grid, ICam2Grid, ECam1Grid, ECam2Grid}) {
        SetUnits(g, {QStringLiteral("##0.0"), [](int, uint16_t Raw) { return CamTempShown(Raw); }, Number(CamTempRaw)});
        // Engine speed across as it is, the engine temperature down in the user's unit.
        g->OnCalcHeadingValue = [port](uint16_t, uint16_t ARow, uint16_t, uint16_t RowBase, double &,
                                       double &RowValue) {
            RowValue = ARow == 0 ? double(RowBase) : TemperatureHeadingValue(*port, RowBase);
        };
        g->SetRpmGaugeIndex(RpmChannel);
        g->SetLoadGaugeIndex(EngineTempChannel);
        g->OnGetRawRowValue = [port](double Live, double &Raw) {
            Raw = LiveTemperatureColumn(TLiveTemperature::Engine, *port, Live);
        };
        g->SetchHorizontal(true);
        g->SetchVertical(true);
    }

    // ---- the valve profile: the chart on leaving an edit; Space hands over to the map ----
    for (const auto &[name, caption] : ProfileEdits) {
        auto *edit = Components.As<QLineEdit>(QLatin1String(name));
        HookEvents(edit, [this](QEvent *E) {
            if (E->type() == QEvent::FocusOut) SetInjectionChart();
            if (E->type() == QEvent::KeyRelease) {
                const auto *k = static_cast<QKeyEvent *>(E);
                if (k->key() == Qt::Key_Space && !k->isAutoRepeat()) {
                    SeqInjGrid->setFocus();
                    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                    QApplication::sendEvent(SeqInjGrid, &space);
                }
            }
            return false;
        });
    }
    // The injection map's cursor moves the live window.
    HookEvents(SeqInjGrid, [this](QEvent *E) {
        if (E->type() == QEvent::KeyRelease) CalcInjectStart();
        return false;
    });
    SeqInjGrid->OnSelectCell = [this](int, int) { CalcInjectStart(); };

    // ---- the cams' direction of movement in the maps' corners ----
    for (const char *name : {"ICamReverse", "ECamReverse"})
        connect(Components.As<TVykCombo>(QLatin1String(name)), &QComboBox::currentIndexChanged, this,
                [this] { ShowCamDirections(); });
}

void TfrmFuelTune::ShowCamDirections()
{
    const std::pair<const char *, TVykGrid *> cams[] = {{"ICamReverse", ICamGrid}, {"ECamReverse", ECamGrid}};
    for (const auto &[name, grid] : cams) {
        const QString text = Components.As<TVykCombo>(QLatin1String(name))->currentText();
        if (!text.isEmpty()) grid->SetCells(0, 0, text);
    }
}

void TfrmFuelTune::SetInjectionChart()
{
    // All four first: a chart half built from a profile with a bad entry would show
    // valve events that belong to no engine.
    int angles[4] = {};
    for (int i = 0; i < 4; ++i) {
        const auto &[name, caption] = ProfileEdits[i];
        const QString text = Components.As<QLineEdit>(QLatin1String(name))->text();
        const std::optional<int64_t> v = WholeNumber(text);
        if (!v || *v < -720 || *v > 720) {
            quillon::Dialogs().Error(QStringLiteral("%1: '%2' is not a whole number of crank degrees.")
                                         .arg(QLatin1String(caption), text.trimmed()));
            return;
        }
        angles[i] = int(*v);
    }
    const TCycleState state = CycleFromProfile(angles[0], angles[1], angles[2], angles[3]);
    const std::pair<int, const char *> arcs[] = {{state.InArc, "CAM 1/2"}, {state.ExArc, "CAM 3/4"}};
    for (const auto &[arc, cam] : arcs)
        if (arc < 0 || arc > 720) {
            quillon::Dialogs().Error(
                QStringLiteral("%1 Open and Close Angles give an opening of %2 degrees; it must lie within 0 to 720.")
                    .arg(QLatin1String(cam))
                    .arg(arc));
            return;
        }
    FCycle = state;
    if (chtSequential) chtSequential->SetChart(RestChart(FCycle));
}

void TfrmFuelTune::CalcInjectStart()
{
    if (!chtSequential || !GraphPage || GraphPage->currentIndex() != CycleChartPage) return;
    const TVykComPort &port = *ComPort1();
    TLiveCycleInput in;
    in.MSPerRev = port.MSPerRev;
    in.InjMS = port.CurrentInjMS;
    in.StartAngle = port.ReadGaugeData(StartOfInjectionChannel);
    in.InletCam = port.ReadGaugeData(InletCamChannel);
    in.ExhaustCam = port.ReadGaugeData(ExhaustCamChannel);
    in.Model = port.ECUModel();
    TCycleChart chart = chtSequential->Chart();
    ApplyLiveCycle(chart, FCycle, in);
    chtSequential->SetChart(chart);
}
