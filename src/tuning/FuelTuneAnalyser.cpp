// The fuel screen's tune analyser: live sampling while "Run Analyser" is down (one
// step per live datagram), the pass over a log, the live correction of one cell
// ("Auto Tune"), "Apply changes", the exclusions, the read-outs and cell marks of
// the maps, and the target air/fuel file. The decisions are in FuelAnalyser.h.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "DataStore.h"
#include "DialogService.h"
#include "FuelAnalyser.h"
#include "FuelTune.h"
#include "IgnitionScreenLogic.h"
#include "MemTable.h"
#include "NumberFormat.h"
#include "VykComPort.h"
#include "VykGrid.h"

using namespace quillon::tuning;

namespace {

// Shared by the save and open dialogs of the target air/fuel file, so both offer the same filter.
const QString TargetAfrFilter = QStringLiteral("VYK Target AF Files|*.JAF");

// A checkable tool button's state without running its click handler.
void SetDown(QToolButton *B, bool Down)
{
    // The blocker silences every signal of B until the function returns, so toggled listeners see
    // nothing. setChecked never emits clicked, so the click handlers only ever run for a user's
    // press.
    const QSignalBlocker block(B);
    B->setChecked(Down);
}

} // namespace

// ---------------------------------------------------------------- wiring

void TfrmFuelTune::WireAnalyser()
{
    const auto tool = [this](const char *Name) { return Components.As<QToolButton>(QLatin1String(Name)); };
    const auto button = [this](const char *Name) { return Components.As<QPushButton>(QLatin1String(Name)); };
    SpeedButton6 = tool("SpeedButton6");
    SpeedButton14 = tool("SpeedButton14");
    Fastread = Components.As<QCheckBox>(QStringLiteral("Fastread"));
    // Both buttons must be checkable: their click handlers read isChecked() to tell a press that
    // starts a run or Auto Tune from one that stops it.
    for (QToolButton *b : {SpeedButton6, SpeedButton14}) b->setCheckable(true);
    // clicked arrives after Qt has flipped the checked state, so SpeedButton6Click sees the state
    // the press asked for.
    connect(SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(); });
    connect(SpeedButton14, &QToolButton::clicked, this, [this] { SpeedButton14Click(); });
    connect(tool("SpeedButton4"), &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    // The press only forwards to the host; without a ToggleAutoTuneWindow callback it does
    // nothing.
    connect(button("BitBtn1"), &QPushButton::clicked, this, [this] {
        if (FHost.ToggleAutoTuneWindow) FHost.ToggleAutoTuneWindow();
    });
    connect(button("BitBtn2"), &QPushButton::clicked, this, [this] { ApplyTune(); });
    // Each exclusion acts on the cursor cell of the grid it is given; for the maps, focus goes
    // back to the map so keys keep acting on it.
    connect(button("BitBtn3"), &QPushButton::clicked, this, [this] { ExcludeCell(ActualGrid); });
    connect(button("BitBtn4"), &QPushButton::clicked, this, [this] {
        ExcludeCell(LoadGrid);
        if (LoadGrid->isVisible()) LoadGrid->setFocus();
    });
    connect(button("BitBtn5"), &QPushButton::clicked, this, [this] {
        ExcludeCell(LoadGrid2);
        if (LoadGrid2->isEnabled()) LoadGrid2->setFocus();
    });
    connect(button("Button1"), &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(button("Button2"), &QPushButton::clicked, this, [this] { Button2Click(); });

    // Read-outs of the maps and of the analyser's own grids; the cell marks.
    for (TVykGrid *g : {LoadGrid, LoadGrid2}) {
        // The handler already installed is kept and called first. Wiring order therefore decides
        // which handler runs first, and later wiring (the chart's) chains onto this one in the
        // same way.
        auto before = g->OnSelectCell;
        g->OnSelectCell = [this, g, before](int ACol, int ARow) {
            if (before) before(ACol, ARow);
            MapReadOuts(g, ACol, ARow);
        };
        // The draw handler is replaced outright, not chained: the maps' cell marks come only from
        // LoadGridDrawCell.
        g->OnDrawCell = [this, g](int ACol, int ARow, QPainter &Canvas, const QRect &Rect, bool) {
            LoadGridDrawCell(g, ACol, ARow, Canvas, Rect);
        };
    }
    QLineEdit *readCount = Components.As<QLineEdit>(QStringLiteral("lbReadCount"));
    // On the analyser's own grids, the read-out shows only the sample count of the cell.
    for (TVykGrid *g : {AutoTuneGrid, ActualGrid}) {
        auto before = g->OnSelectCell;
        g->OnSelectCell = [this, before, readCount](int ACol, int ARow) {
            if (before) before(ACol, ARow);
            ShowReadOut(readCount, QString::number(FCells.Count(ACol, ARow)));
            // LoadGrid's cursor is moved only when it sits elsewhere, so a cursor already on the
            // cell is not set again.
            if (LoadGrid->Col() != ACol || LoadGrid->Row() != ARow) LoadGrid->Grid().SetCurrent(ACol, ARow);
            PositionDot();
        };
    }
    // Space on map 1 tunes its cursor cell only while Auto Tune is down; otherwise the key does
    // nothing here.
    LoadGrid->OnSpaceBarPressed = [this] {
        if (SpeedButton14->isChecked()) TuneCell();
    };
}

// Connects only actions whose text is exactly "Show Tune Analyser", and skips a LoadGrid2PopUp
// menu that is not found. Showing either panel refreshes the read-outs from map 1's cursor,
// because MapReadOuts fills Panel5's edits.
void TfrmFuelTune::WireAnalyserMenus()
{
    // "Show Tune Analyser" of each map's menu shows its map's panel.
    const std::pair<QMenu *, const char *> items[] = {{PopupMenu1, "Panel5"},
                                                       {findChild<QMenu *>(QStringLiteral("LoadGrid2PopUp")), "Panel31"}};
    for (const auto &[menu, panel] : items) {
        if (!menu) continue;
        QWidget *p = Components.Widget(QLatin1String(panel));
        for (QAction *a : menu->actions())
            if (a->text() == QLatin1String("Show Tune Analyser"))
                connect(a, &QAction::toggled, p, [this, p](bool On) {
                    p->setVisible(On);
                    if (On) MapReadOuts(LoadGrid, LoadGrid->Col(), LoadGrid->Row());
                });
    }
}

// ---------------------------------------------------------------- helpers

TVykGrid *TfrmFuelTune::ActiveMap() const
{
    // Activemap returning 1 selects map 2. Any other value, or no callback at all, selects map 1.
    return FHost.Activemap && FHost.Activemap() == 1 ? LoadGrid2 : LoadGrid;
}

// Without a host callback the analyser counts as aoOff, which both the Run and the Auto Tune
// buttons refuse.
int TfrmFuelTune::AnalyserOption() const { return FHost.AnalyserOption ? FHost.AnalyserOption() : aoOff; }

// Clamps Raw to ActualGrid's ECU limits, then writes it only if the value differs or the cell
// shows no text. The result tells callers whether anything changed, so they repaint only changed
// cells. With limits 10..200, for example, Raw 250 becomes 200; if the cell already holds 200 and
// shows text, nothing is written and the result is false.
bool TfrmFuelTune::StoreActualCell(int ACol, int ARow, int Raw)
{
    const int v = std::clamp(Raw, int(ActualGrid->ECU_LowerLimit()), int(ActualGrid->ECU_UpperLimit()));
    if (ActualGrid->GetBaseValue(ACol, ARow) == v && !ActualGrid->Cells(ACol, ARow).isEmpty()) return false;
    ActualGrid->SetBaseValue(ACol, ARow, uint16_t(v));
    ActualGrid->WriteToECU(ACol, ARow, false);
    return true;
}

// Unlike Sample, this repaints the cell on both maps whether or not the store changed anything.
void TfrmFuelTune::SetActualCell(int ACol, int ARow, int Raw)
{
    StoreActualCell(ACol, ARow, Raw);
    for (TVykGrid *g : {LoadGrid, LoadGrid2}) g->InvalidateCell(ACol, ARow);
}

// Copies every cell of the active map into its hold values. MapReadOuts later computes its delta
// from the hold value against the map's current value, so this marks the start point of a run or
// log pass.
void TfrmFuelTune::SnapshotHoldValues()
{
    TVykGrid *g = ActiveMap();
    for (int c = 1; c <= quillon::bound::TVykGridLogic::MaxColumns; ++c)
        for (int r = 1; r <= quillon::bound::TVykGridLogic::MaxRows; ++r) g->SetHoldValue(c, r, g->GetBaseValue(c, r));
}

// ---------------------------------------------------------------- "Run Analyser"

void TfrmFuelTune::SpeedButton6Click()
{
    TVykComPort &port = *ComPort1();
    // Without a channel to read, a run would count samples that hold no reading.
    if (SpeedButton6->isChecked() && AnalyserOption() <= aoOff) {
        SetDown(SpeedButton6, false);
        quillon::Dialogs().ShowMessage(NoO2ChannelText());
        return;
    }
    // With a log loaded, a press runs the whole pass synchronously. Afterwards the button is
    // released and the hold values are snapshot, whatever the pass returned.
    if (port.AnaliserMode()) {
        // A log is one pass, run by the press; the button comes back up when it ends.
        if (SpeedButton6->isChecked()) AutoTuneFromLog();
        SetDown(SpeedButton6, false);
        SnapshotHoldValues();
        return;
    }
    // This is only a warning: the live run still starts.
    if (FlexFuel()) quillon::Dialogs().Warning(QStringLiteral("Warning: Tune Analizer is not functional if flex fuel is active."));
    // A live run and Auto Tune exclude each other, so Auto Tune is released and both maps stop
    // auto tuning whether the run starts or stops.
    SetDown(SpeedButton14, false);
    SetAutoTuning(false);
    if (SpeedButton6->isChecked()) {
        if (port.UnitAttached()) {
            // Restarts the settle count that AutoTuneStep consults before each sample.
            FCells.SettleCounter = 0;
        } else {
            quillon::Dialogs().ShowMessage(QStringLiteral("ECU not connected"));
            SetDown(SpeedButton6, false);
        }
        return;
    }
    // Only releasing a live run reaches here; the map as tuned at that point becomes the new hold
    // values.
    SnapshotHoldValues();
}

void TfrmFuelTune::AutoTuneStep()
{
    // Runs once per live datagram. Nothing happens unless Run is down, a unit is attached and no
    // log is loaded.
    if (!SpeedButton6 || !SpeedButton6->isChecked()) return;
    TVykComPort &port = *ComPort1();
    if (port.AnaliserMode() || !port.UnitAttached()) return;
    // The active map's cursor goes to the live cell; ActualGrid's follows.
    TVykGrid *map = ActiveMap();
    map->KeyPress(u' ');
    const int c = map->Col(), r = map->Row();
    // The cursors follow the engine even when Settle refuses the sample below, so the grids keep
    // tracking between samples.
    if (ActualGrid->Col() != c || ActualGrid->Row() != r) ActualGrid->Grid().SetCurrent(c, r);
    if (!FCells.Settle(port.ReadGaugeData(RpmChannel), Fastread->isChecked())) return;
    // Both sensors are read only after the speed has settled; SampleAfr decides which of them
    // counts.
    Sample(c, r, port.ReadGaugeData(Afr1Channel), port.ReadGaugeData(Afr2Channel));
}

double TfrmFuelTune::LeanestReading() const
{
    // The AFR of ActualGrid's highest raw value, passed to SampleAfr with every reading. A log
    // pass computes it once; a live sample computes it each time.
    return ComPort1()->Convert_To_AFR(uint16_t(ActualGrid->CellRange().Max));
}

void TfrmFuelTune::Sample(int ACol, int ARow, double Afr1, double Afr2)
{
    // SampleAfr yields either one reading or none. Add returns an average only in some cases, and
    // only then is the cell stored, after conversion back to a raw value.
    const std::optional<double> reading = SampleAfr(AnalyserOption(), Afr1, Afr2, LeanestReading());
    if (!reading) return;
    if (const std::optional<double> average = FCells.Add(ACol, ARow, *reading))
        // A live sample mostly leaves the average where it was: the maps' marks of the
        // cell change only with it, and only where the cell shows its strip (the live
        // cell is mostly a visited one, framed).
        if (StoreActualCell(ACol, ARow, ComPort1()->Convert_From_AFR(*average)))
            for (TVykGrid *g : {LoadGrid, LoadGrid2})
                if (ShowsActualStrip(*g, ACol, ARow)) g->InvalidateCell(ACol, ARow);
}

bool TfrmFuelTune::AutoTuneFromLog()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor on every return, including both early false returns.
    struct TRestore
    {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    TkbmMemTable *log = FHost.AutoTuneLogData ? FHost.AutoTuneLogData() : nullptr;
    // With no active log, the pass returns false before touching any grid.
    if (!log || !log->Active()) return false;

    // Every field the pass reads, before any row is.
    TField *load = log->FindField(QStringLiteral("Manifold_Press"));
    // Fuel_Map_Load stands in for a missing Manifold_Press, but the warning below still names
    // Manifold_Press.
    if (!load) load = log->FindField(QStringLiteral("Fuel_Map_Load"));
    TField *tps = log->FindField(QStringLiteral("TPS"));
    TField *rpm = log->FindField(QStringLiteral("RPM"));
    TField *afr1 = log->FindField(QStringLiteral("AFR1"));
    TField *afr2 = log->FindField(QStringLiteral("AFR2"));
    // AFR2 is not required: a log without it still passes, and its rows read 0 for the second
    // sensor.
    const std::pair<TField *, const char *> needed[] = {
        {load, "Manifold_Press"}, {tps, "TPS"}, {rpm, "RPM"}, {afr1, "AFR1"}};
    for (const auto &[field, name] : needed)
        if (!field) {
            quillon::Dialogs().Warning(QStringLiteral("The log has no field %1: the tune analyser cannot read it.")
                                           .arg(QLatin1String(name)));
            return false;
        }

    TVykComPort &port = *ComPort1();
    TVykGrid *map = ActiveMap();
    // A value below 3 takes the load field through Convert_From_Pressure; any other value takes
    // TPS times ten as the raw row value.
    const uint8_t loadType = Param(map->LoadSource() == 1 ? LocIgnLoadType : LocFuelLoadType);
    const int option = AnalyserOption();
    const double leanest = LeanestReading();
    // From here on, the TControls destructor rewinds the log to its first row and re-enables
    // controls on every exit.
    log->DisableControls();
    const struct TControls
    {
        TkbmMemTable *Log;
        ~TControls()
        {
            Log->First();
            Log->EnableControls();
        }
    } controls{log};

    // Rows are gathered per cell and the grids changed once at the end: a row costs
    // its field reads and two look-ups. A cell's column depends on the speed alone and
    // its row on the load alone, both whole raw numbers: each is placed once.
    std::vector<int8_t> colOf(65536, -1), rowOf(65536, -1);
    // A slot of -1 means "not yet placed". The first row with a given raw value calls
    // LocateLivePoint with the other axis at 0, and later rows read the cache. Only the cache
    // index is clamped to 0..65535; LocateLivePoint gets the raw value itself. A speed of 3000,
    // for example, is located once however many rows carry it.
    const auto cellOf = [map](std::vector<int8_t> &Cache, int Raw, bool Column) {
        int8_t &c = Cache[size_t(std::clamp(Raw, 0, 65535))];
        if (c < 0) {
            const auto p = Column ? map->LocateLivePoint(Raw, 0, false) : map->LocateLivePoint(0, Raw, false);
            c = int8_t(Column ? p.Col : p.Row);
        }
        return int(c);
    };
    // Visits are kept flat, column-major, at (c-1)*Rows + (r-1): with Rows = R, cell (2,3) sits at
    // index R + 2.
    std::array<uint16_t, TAnalyserCells::Columns * TAnalyserCells::Rows> visits{};
    // Starting from the map's cursor means a log with no usable row leaves the cursor where it
    // was.
    int lastCol = map->Col(), lastRow = map->Row();
    // A logged speed is mostly a float column: read as AsInteger does (to nearest, half
    // to even), straight from the column rather than through a variant per row.
    const bool rpmIsFloat = quillon::IsFloatType(rpm->DataType());
    for (log->First(); !log->Eof(); log->Next()) {
        // A row whose speed or load is no number places no sample.
        const std::optional<int> speed = rpmIsFloat ? LoggedSpeed(rpm->AsFloat()) : LoggedSpeed(rpm->AsInteger());
        const double loadValue = loadType < 3 ? load->AsFloat() : tps->AsFloat();
        if (!speed || !std::isfinite(loadValue)) continue;
        const int rawPressure = loadType < 3 ? port.Convert_From_Pressure(loadValue) : 0;
        // The throttle is truncated after scaling: 45.67 becomes raw 456, and values outside
        // 0..65535 are clamped.
        const int rawThrottle = loadType < 3 ? 0 : int(std::clamp<int64_t>(quillon::Trunc(loadValue * 10), 0, 65535));
        const int c = cellOf(colOf, *speed, true);
        const int r = cellOf(rowOf, loadType < 3 ? rawPressure : rawThrottle, false);
        // Every placed row passes through SettleLogRow, even one whose sensors yield no reading.
        FCells.SettleLogRow(*speed);
        const double a2 = afr2 ? afr2->AsFloat() : 0;
        const std::optional<double> reading = SampleAfr(option, afr1->AsFloat(), a2, leanest);
        // A visit is counted only when Add returns an average, matching the live path's condition
        // for storing.
        if (reading && FCells.Add(c, r, *reading)) ++visits[size_t(c - 1) * TAnalyserCells::Rows + size_t(r - 1)];
        lastCol = c;
        lastRow = r;
    }
    // Visits are added to the trace values already held, so repeated passes accumulate on the map.
    for (int c = 1; c <= TAnalyserCells::Columns; ++c)
        for (int r = 1; r <= TAnalyserCells::Rows; ++r)
            if (const uint16_t v = visits[size_t(c - 1) * TAnalyserCells::Rows + size_t(r - 1)])
                map->SetTraceValue(c, r, uint16_t(map->GetTraceValue(c, r) + v));
    // Cells sampled before this pass change too; both maps are drawn again once.
    for (int c = 1; c <= TAnalyserCells::Columns; ++c)
        for (int r = 1; r <= TAnalyserCells::Rows; ++r)
            if (FCells.Count(c, r) > 0)
                StoreActualCell(c, r, port.Convert_From_AFR(FCells.Sum(c, r) / FCells.Count(c, r)));
    // Both cursors end on the cell of the last placed row.
    map->Grid().SetCurrent(lastCol, lastRow);
    ActualGrid->Grid().SetCurrent(lastCol, lastRow);
    for (TVykGrid *g : {LoadGrid, LoadGrid2}) g->InvalidateGrid();
    return true;
}

// ---------------------------------------------------------------- "Auto Tune"

void TfrmFuelTune::SpeedButton14Click()
{
    // Auto Tune needs an analyser option above 0. Pressing it releases Run; without an option the
    // button is forced back up, so SetAutoTuning below receives false.
    if (AnalyserOption() > 0) {
        SetDown(SpeedButton6, false);
    } else {
        SetDown(SpeedButton14, false);
        quillon::Dialogs().ShowMessage(NoO2ChannelText());
    }
    SetAutoTuning(SpeedButton14->isChecked());
}

// Only the active map can auto tune; the other is always switched off. Both maps are repainted
// because ShowsActualStrip depends on AutoTuning.
void TfrmFuelTune::SetAutoTuning(bool On)
{
    TVykGrid *active = ActiveMap();
    active->SetAutoTuning(On);
    (active == LoadGrid ? LoadGrid2 : LoadGrid)->SetAutoTuning(false);
    for (TVykGrid *g : {LoadGrid, LoadGrid2}) g->InvalidateGrid();
}

// Gathers the live inputs for the cursor cell of the active map. FTuneCell carries state from one
// press to the next, and TuneCellStep makes every decision.
void TfrmFuelTune::TuneCell()
{
    TVykComPort &port = *ComPort1();
    TVykGrid *map = ActiveMap();
    TTuneCellInput in;
    in.Rpm = port.ReadGaugeData(RpmChannel);
    in.Option = AnalyserOption();
    const double afr1 = port.ReadGaugeData(Afr1Channel), afr2 = port.ReadGaugeData(Afr2Channel);
    in.Reading = SampleAfr(in.Option, afr1, afr2, LeanestReading()).has_value();
    // Without a valid reading, both raw values are passed as 0.
    in.Raw1 = in.Reading ? port.Convert_From_AFR(afr1) : 0;
    in.Raw2 = in.Reading ? port.Convert_From_AFR(afr2) : 0;
    in.Col = map->Col();
    in.Row = map->Row();
    in.ColumnCenter = map->ColumnCenter();
    in.RowCenter = map->RowCenter();
    in.Target = AutoTuneGrid->GetBaseValue(in.Col, in.Row);
    in.Map = map->GetBaseValue(in.Col, in.Row);
    in.Lower = map->ECU_LowerLimit();
    in.Upper = map->ECU_UpperLimit();
    const TTuneCellResult r = TuneCellStep(FTuneCell, in);
    if (r.Averaged) SetActualCell(in.Col, in.Row, r.Average);
    // The map is written to the ECU only when the new value differs from the current one.
    if (r.NewMap && *r.NewMap != in.Map) {
        map->SetBaseValue(in.Col, in.Row, *r.NewMap);
        map->WriteToECU(in.Col, in.Row, true);
    }
    if (r.Compared) RefreshChart();
}

// ---------------------------------------------------------------- "Apply changes", "Clear Actual", exclusions

void TfrmFuelTune::ApplyTune()
{
    // Only an explicit Yes applies; any other answer leaves the map as it was.
    if (quillon::Dialogs().Message(QStringLiteral("This will change the current fuel map. Click YES to apply the changes"),
                                   quillon::TMsgKind::Warning, quillon::TMsgButtons::YesNo) != quillon::TMsgResult::Yes)
        return;
    TVykGrid *map = ActiveMap();
    // Cells run from 1 to ColCount-1 and RowCount-1. ApplyTuneCell returns none for a cell it
    // leaves alone, and an unchanged value causes no ECU write.
    for (int c = 1; c < map->ColCount(); ++c)
        for (int r = 1; r < map->RowCount(); ++r) {
            const int m = map->GetBaseValue(c, r);
            const std::optional<uint16_t> v = ApplyTuneCell(m, ActualGrid->GetBaseValue(c, r), AutoTuneGrid->GetBaseValue(c, r),
                                                            map->ECU_LowerLimit(), map->ECU_UpperLimit());
            if (!v || *v == m) continue;
            map->SetBaseValue(c, r, *v);
            map->WriteToECU(c, r, true);
        }
    RefreshChart();
}

// Clears the samples, ActualGrid's values and the port's ActualMapTable, but only after a Yes.
// Trace values are left as they are.
void TfrmFuelTune::SpeedButton4Click()
{
    if (quillon::Dialogs().Message(QStringLiteral("Click YES to reset all actual A/F readings"), quillon::TMsgKind::Warning,
                                   quillon::TMsgButtons::YesNo) != quillon::TMsgResult::Yes)
        return;
    FCells.Clear();
    for (int c = 1; c <= TAnalyserCells::Columns; ++c)
        for (int r = 1; r <= TAnalyserCells::Rows; ++r) ActualGrid->SetBaseValue(c, r, 0);
    ComPort1()->ActualMapTable.fill(0);
    for (TVykGrid *g : {LoadGrid, LoadGrid2}) g->InvalidateGrid();
}

// Heading cells are ignored. Target and actual are zeroed and the cell's samples are dropped, so
// later readings start the cell afresh.
void TfrmFuelTune::ExcludeCell(TVykGrid *Map)
{
    const int c = Map->Col(), r = Map->Row();
    if (!Map->IsDataCell(c, r)) return;
    // The target cell only looks empty: the ECU keeps its target.
    AutoTuneGrid->SetBaseValue(c, r, 0);
    SetActualCell(c, r, 0);
    FCells.ClearCell(c, r);
    // ActualGrid is no map, so its exclusion updates no map read-out.
    if (Map != ActualGrid) MapReadOuts(Map, c, r);
}

// Zeroes every data cell of tunedcells, then repaints AutoTuneGrid and map 1 only.
void TfrmFuelTune::ClearTunedCells()
{
    for (int c = 1; c < tunedcells->ColCount(); ++c)
        for (int r = 1; r < tunedcells->RowCount(); ++r) tunedcells->SetBaseValue(c, r, 0);
    AutoTuneGrid->InvalidateGrid();
    LoadGrid->InvalidateGrid();
}

// ---------------------------------------------------------------- read-outs and marks

void TfrmFuelTune::MapReadOuts(TVykGrid *Map, int ACol, int ARow)
{
    // The read-outs are map 1's panel's; they are brought up to date when it shows.
    if (FlexFuel() || Components.Widget(QStringLiteral("Panel5"))->isHidden()) return;
    // Each read-out goes through ShowReadOut, so unchanged text is not set again.
    const auto show = [this](const char *Name, const QString &Text) {
        ShowReadOut(Components.As<QLineEdit>(QLatin1String(Name)), Text);
    };
    const int actual = ActualGrid->GetBaseValue(ACol, ARow), target = AutoTuneGrid->GetBaseValue(ACol, ARow);
    show("lbRead", QString::number(FCells.Count(ACol, ARow)));
    show("lbAF", ActualGrid->Cells(ACol, ARow));
    show("lbTarget", AutoTuneGrid->Cells(ACol, ARow));
    // The delta compares the hold value with the map's current value, alongside actual and target.
    show("lbDelta", DeltaText(Map->GetHoldValue(ACol, ARow), actual, target, Map->GetBaseValue(ACol, ARow)));
}

void TfrmFuelTune::ShowReadOut(QLineEdit *Edit, const QString &Text)
{
    // The live cursor passes here with every move of several grids, mostly with the
    // text shown already: setting it again lays the text out and repaints the box.
    if (Edit->text() != Text) Edit->setText(Text);
}

// A data cell shows the strip when no log has visited it (trace 0), or while its map auto tunes;
// other visited cells get the green frame instead.
bool TfrmFuelTune::ShowsActualStrip(const TVykGrid &Map, int ACol, int ARow)
{
    return Map.IsDataCell(ACol, ARow) && (Map.GetTraceValue(ACol, ARow) == 0 || Map.AutoTuning());
}

// Saves and restores the painter's pen and brush, so the marks leave the painter as it was found.
void TfrmFuelTune::LoadGridDrawCell(TVykGrid *Map, int ACol, int ARow, QPainter &Canvas, const QRect &Rect)
{
    if (FlexFuel() || !Map->IsDataCell(ACol, ARow)) return;
    const QBrush brush = Canvas.brush();
    const QPen pen = Canvas.pen();
    if (!ShowsActualStrip(*Map, ACol, ARow)) {
        Canvas.setPen(QPen(QColor(0, 128, 0), 1));
        Canvas.setBrush(Qt::NoBrush);
        Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
    } else {
        const int actual = ActualGrid->GetBaseValue(ACol, ARow), target = AutoTuneGrid->GetBaseValue(ACol, ARow);
        // No strip appears while either value is 0, that is, for an unsampled or excluded cell.
        if (actual != 0 && target != 0) {
            // The strip turns green within one raw step of the target: actual 147 against target
            // 148 is green, 150 is red.
            const bool onTarget = std::abs(actual - target) <= 1;
            Canvas.fillRect(QRect(Rect.left(), Rect.bottom() - 3, Rect.width(), 4),
                            onTarget ? QColor(0, 255, 0) : QColor(255, 0, 0));
        }
    }
    Canvas.setBrush(brush);
    Canvas.setPen(pen);
}

// ---------------------------------------------------------------- the target air/fuel file

void TfrmFuelTune::Button1Click()
{
    // A grid with two or fewer columns is treated as an empty map, and nothing is saved.
    if (ActualGrid->ColCount() <= 2) {
        quillon::Dialogs().ShowMessage(QStringLiteral("Can Not save file from an empty MAP"));
        return;
    }
    quillon::TFileDialogOptions o;
    o.Filter = TargetAfrFilter;
    o.DefaultExt = QStringLiteral(".JAF");
    o.Folder = FHost.ProgramFolder ? FHost.ProgramFolder() : QString();
    o.FileName = FTargetAfrFileName;
    o.OverwritePrompt = true;
    const std::optional<QString> chosen = quillon::Dialogs().SaveFile(o);
    if (!chosen) return;
    const QString name = TargetAfrFileName(*chosen);
    // The target map goes into the file with the actual one: the target the ECU
    // holds, not the grid's cells (an excluded cell only shows empty).
    TVykComPort &port = *ComPort1();
    // The port's target map is filled from the ECU's values before the host saves. An empty error
    // string means success, and only then is the name remembered.
    for (int c = 1; c < AutoTuneGrid->ColCount(); ++c)
        for (int r = 1; r < AutoTuneGrid->RowCount(); ++r)
            port.SetTargetMap(AutoTuneGrid->EcuColumn(c), AutoTuneGrid->EcuRow(r), AutoTuneGrid->ReadECUValue(c, r), false);
    const QString error = FHost.SaveAutoTuneToFile ? FHost.SaveAutoTuneToFile(name) : QStringLiteral("No store");
    if (!error.isEmpty()) {
        quillon::Dialogs().Error(QStringLiteral("The target A/F file %1 could not be saved: %2").arg(name, error));
        return;
    }
    FTargetAfrFileName = name;
}

void TfrmFuelTune::Button2Click()
{
    if (ActualGrid->ColCount() <= 2) {
        quillon::Dialogs().ShowMessage(QStringLiteral("Can Not load file into an empty MAP"));
        return;
    }
    quillon::TFileDialogOptions o;
    o.Filter = TargetAfrFilter;
    o.DefaultExt = QStringLiteral(".JAF");
    o.Folder = FHost.ProgramFolder ? FHost.ProgramFolder() : QString();
    const std::optional<QString> chosen = quillon::Dialogs().OpenFile(o);
    // A cancelled dialog, or a file IsTargetAfrFile rejects, returns silently.
    if (!chosen || !IsTargetAfrFile(*chosen)) return;
    // The file's maps are held to the grids' ranges before anything changes; a target
    // map of zeros (files without one) is no value at all.
    const auto check = [this](std::span<const uint8_t> AutoTune) -> QString {
        const size_t half = AutoTune.size() / 2;
        const auto cellsOutside = [&](TVykGrid &Grid, std::span<const uint8_t> Map, bool ZeroIsEmpty) -> QString {
            const quillon::bound::TValueRange range = Grid.CellRange();
            for (int c = 1; c < Grid.ColCount(); ++c)
                for (int r = 1; r < Grid.RowCount(); ++r) {
                    // The offset comes from the cell's ECU row and column. Offsets beyond the span
                    // are skipped, not reported.
                    const size_t at = size_t(48 * Grid.EcuRow(r) + Grid.EcuColumn(c));
                    if (at >= Map.size()) continue;
                    const uint8_t v = Map[at];
                    if ((ZeroIsEmpty && v == 0) || range.Contains(v)) continue;
                    return QStringLiteral("%1 holds %2 in column %3, row %4, outside %5 to %6")
                        .arg(Grid.objectName())
                        .arg(v)
                        .arg(c)
                        .arg(r)
                        .arg(range.Min)
                        .arg(range.Max);
                }
            return {};
        };
        const std::span<const uint8_t> target = AutoTune.subspan(half);
        // A target half of all zeros is accepted without checking its range.
        const bool noTarget = std::all_of(target.begin(), target.end(), [](uint8_t b) { return b == 0; });
        if (QString p = cellsOutside(*ActualGrid, AutoTune.first(half), true); !p.isEmpty()) return p;
        if (noTarget) return {};
        return cellsOutside(*AutoTuneGrid, target, false);
    };
    const QString error = FHost.ReadAutoTuneFromFile ? FHost.ReadAutoTuneFromFile(*chosen, check) : QStringLiteral("No store");
    if (!error.isEmpty()) {
        quillon::Dialogs().Error(QStringLiteral("The target A/F file %1 could not be read: %2").arg(*chosen, error));
        return;
    }
    FTargetAfrFileName = *chosen;
    // On success the name is remembered and ActualGrid is refreshed through ReadGridFromECU.
    ActualGrid->ReadGridFromECU();
    // A file's target map goes to the ECU; an empty one (older files) changes nothing.
    TVykComPort &port = *ComPort1();
    // Any non-zero byte in the port's target table counts as a target map.
    const bool hasTarget = std::any_of(port.TargetMapTable.begin(), port.TargetMapTable.end(), [](uint8_t b) { return b != 0; });
    if (hasTarget) {
        for (int c = 1; c < AutoTuneGrid->ColCount(); ++c)
            for (int r = 1; r < AutoTuneGrid->RowCount(); ++r) {
                uint16_t v = 0;
                port.GetTargetMap(AutoTuneGrid->EcuColumn(c), AutoTuneGrid->EcuRow(r), v);
                // Each target is clamped to the grid's ECU limits before it is written: with an
                // upper limit of 200, a file value of 230 is written as 200.
                const uint16_t held = uint16_t(std::clamp<int>(v, AutoTuneGrid->ECU_LowerLimit(), AutoTuneGrid->ECU_UpperLimit()));
                AutoTuneGrid->SetBaseValue(c, r, held);
                AutoTuneGrid->WriteToECU(c, r, true);
            }
    } else {
        // Without a target in the file, AutoTuneGrid is only re-read, and the ECU keeps its
        // target.
        AutoTuneGrid->ReadGridFromECU();
    }
    for (TVykGrid *g : {LoadGrid, LoadGrid2}) g->InvalidateGrid();
    RefreshChart();
}
