// Live data: every decoded datagram goes to the screens that show live data, and
// the PC-side recorder copies the channels into the log table while acquisition is
// on and the engine runs above the start speed.

#include "DMVyk1.h"

#include <cmath>

#include "FrmMain.h"
#include "FrmWarning.h"
#include "LogTableFields.h"
#include "NumberFormat.h"
#include "ScreenProtocol.h"

using namespace quillon::shell;

namespace {

// The screens served per datagram while they show, in this order.
const char *const LiveScreens[] = {"TfrmDisplayGauges", "TfrmIgnitionTune", "TfrmFuelTune",
                                   "TfrmAuxilaries",    "TfrmAuxOutputs",   "TfrmTempCal"};

const QString ThrottleWarning = QStringLiteral("Injectors not activating because throttle position is at 100%");

} // namespace

void TDMVyk1::ComPort1ReadStream(const TIdBytes &DataStream)
{
    (void)DataStream;
    TVykComPort &p = *ComPort1;
    for (const char *name : LiveScreens) {
        const QString n = QString::fromLatin1(name);
        if (!Windows.Showing(n)) continue;
        if (TScreenProtocol *s = Windows.Screen(n)) s->ReadChannelData();
    }
    const double rpm = p.ReadGaugeData(38);
    p.MSPerRev = rpm > 0 ? 1.0 / (rpm / 60.0) : 0.0;
    if (TScreenProtocol *fuel = Windows.Screen(QStringLiteral("TfrmFuelTune"))) fuel->CalcInjectStart();
    // Map 1 is the active fuel map; the maps show it.
    Activemap = 0;
    for (const char *name : {"TfrmFuelTune", "TfrmIgnitionTune"})
        if (TScreenProtocol *s = Windows.Screen(QString::fromLatin1(name))) s->InitialiseMaps();
    GotGaugeData = true;
    if (AutoTraceActive)
        if (TScreenProtocol *ign = Windows.Screen(QStringLiteral("TfrmIgnitionTune"))) ign->AutoTraceKeyPress();

    // The recorder. The packet that starts a recording adds no row, nor does the one that ends it.
    TfrmMain *main = MainForm();
    if (LogStarted) {
        if (!LoggingActive || rpm < double(StopRPM)) {
            LogStarted = false;
            SaveLogData();
            if (main) main->Label9->hide();
        } else {
            RecordLog();
        }
    } else if (LoggingActive && rpm >= double(StartRPM)) {
        CreateDataTable();
        p.GSpeed.fill(0);
        p.GDistance.fill(0);
        LogStarted = true;
        if (main) main->Label9->show();
    }

    // A full throttle with the engine stopped keeps the injectors off: say so.
    if (p.ParameterImage[LocTPSUsed - TVykComPort::ParameterFirstLoc] == 1) {
        if (rpm < 400 && p.ReadGaugeData(40) > 98) ShowComWarning(ThrottleWarning);
        else HideComWarning();
    }
}

bool TDMVyk1::StartLogging(bool Start)
{
    // No recording while the analyser replays a log through the channels.
    LoggingActive = Start && !ComPort1->AnaliserMode();
    if (TfrmMain *main = MainForm()) main->ShowAcquisition(LoggingActive);
    return LoggingActive;
}

void TDMVyk1::CreateDataTable()
{
    RecordKey = 0;
    TkbmMemTable &t = ExLogData();
    t.Close();
    TFieldDefs &defs = t.FieldDefs();
    defs.Clear();
    for (const TLogHeaderField &f : LogHeaderFields()) defs.Add(f.Name, f.Type, f.Size);
    for (const TLogChannelField &f : LogChannelFields(ComPort1->ECUModel())) defs.Add(f.Name, f.Type);
    t.CreateTable();
    t.Append();
    t.FieldByName(QStringLiteral("RecordType"))->SetAsInteger(2);
    t.FieldByName(QStringLiteral("ReadingID"))->SetAsInteger(0);
    t.Post();
}

void TDMVyk1::RecordLog()
{
    TVykComPort &p = *ComPort1;
    TkbmMemTable &t = ExLogData();
    // A table closed meanwhile (the analyser loaded it) takes no rows.
    if (p.AnaliserMode() || !t.Active()) return;
    ++RecordKey;
    try {
        t.Append();
        t.FieldByName(QStringLiteral("RecordType"))->SetAsInteger(1);
        t.FieldByName(QStringLiteral("ReadingID"))->SetAsInteger(int(RecordKey));
        for (const TLogChannelField &f : LogChannelFields(p.ECUModel())) {
            TField *field = t.FindField(f.Name);
            if (!field) continue; // the model changed during the recording
            const double v = p.ReadGaugeData(f.Channel);
            if (f.Type == ftInteger) field->SetAsInteger(int(f.Rounded ? quillon::Round(v) : quillon::Trunc(v)));
            else field->SetAsFloat(v);
        }
        t.Post();
    } catch (const EDatabaseError &) {
        // The table refused the row: the recording goes on with the next packet.
        if (t.State() == dsInsert) t.Cancel();
    }
}

void TDMVyk1::SaveLogData()
{
    if (AnalyserShowing)
        if (auto *analyser = Windows.As<TLogAnalyserProtocol>(QStringLiteral("TMainForm"))) {
            analyser->ClearLogs();
            analyser->LoadLogFile();
        }
    StartLogging(false);
}
