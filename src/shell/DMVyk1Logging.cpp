// Live data: every decoded datagram is announced, goes to the screens through their
// protocol objects, and the PC-side recorder copies the channels into the log table
// while acquisition is on and the engine runs above the start speed.

#include "DMVyk1.h"

#include <QTimer>

#include <cmath>

#include "LogTableFields.h"
#include "NumberFormat.h"
#include "ScreenProtocol.h"

using namespace quillon::shell;

namespace {

const QString ThrottleWarning = QStringLiteral("Injectors not activating because throttle position is at 100%");

} // namespace

void TDMVyk1::ServeScreens()
{
    // Every screen in creation order, by its protocol: the showing ones refresh their
    // live display; the per-datagram services run shown or not (a screen without
    // them ignores the call). Each step runs once per screen and datagram.
    const std::vector<TWindowRegistry::TScreenEntry> screens = Windows.Screens();
    for (const auto &s : screens)
        if (s.Showing()) s.Screen->ReadChannelData();
    for (const auto &s : screens) s.Screen->CalcInjectStart();
    // Map 1 is the active fuel map; the maps show it.
    Activemap = 0;
    for (const auto &s : screens) s.Screen->InitialiseMaps();
    if (AutoTraceActive)
        for (const auto &s : screens) s.Screen->AutoTraceKeyPress();
}

void TDMVyk1::ComPort1ReadStream(const TIdBytes &DataStream)
{
    TVykComPort &p = *ComPort1;
    const double rpm = p.ReadGaugeData(38);
    p.MSPerRev = rpm > 0 ? 1.0 / (rpm / 60.0) : 0.0;
    emit DatagramDecoded(DataStream);
    // A whole-tune transfer is replacing the images the screens read: they wait for it.
    if (!FTransferRunning) ServeScreens();
    GotGaugeData = true;

    // The recorder. The packet that starts a recording adds no row, nor does the one that ends it.
    if (LogStarted) {
        const bool full = RecordKey >= MaxRecordingRows;
        if (!LoggingActive || rpm < double(StopRPM) || full) {
            LogStarted = false;
            SaveLogData();
            emit RecordingChanged(false);
            // Told once the datagram is handled: a modal message must not run inside it.
            if (full)
                QTimer::singleShot(0, this, [this, rows = RecordKey] {
                    Dialogs().Warning(QStringLiteral("The recording stopped at %1 rows, the most one recording holds. "
                                                     "Data acquisition is off; the rows recorded are kept.")
                                          .arg(rows));
                });
        } else {
            RecordLog();
        }
    } else if (LoggingActive && rpm >= double(StartRPM)) {
        CreateDataTable();
        p.GSpeed.fill(0);
        p.GDistance.fill(0);
        LogStarted = true;
        emit RecordingChanged(true);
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
    emit AcquisitionChanged(LoggingActive);
    return LoggingActive;
}

void TDMVyk1::CreateDataTable()
{
    // A recording still waiting for the analyser goes there first: the new one
    // would replace it.
    HandRecordingToAnalyser();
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
        if (auto *analyser = Windows.First<TLogAnalyserProtocol>()) {
            analyser->ClearLogs();
            analyser->LoadLogFile();
        }
    StartLogging(false);
}

TLogAnalyserProtocol *TDMVyk1::LogAnalyser() const
{
    return Windows.First<TLogAnalyserProtocol>();
}

void TDMVyk1::HandRecordingToAnalyser()
{
    if (LogStarted || !ExLogData().Active()) return;
    if (TLogAnalyserProtocol *analyser = LogAnalyser()) analyser->LoadLogFile();
}

bool TDMVyk1::RecordingUnsaved()
{
    if (LogStarted || ExLogData().Active()) return true;
    const TLogAnalyserProtocol *analyser = LogAnalyser();
    return analyser && analyser->HoldsUnsavedRecording();
}

bool TDMVyk1::SaveRecordings()
{
    if (LogStarted) {
        LogStarted = false;
        SaveLogData();
        emit RecordingChanged(false);
    }
    HandRecordingToAnalyser();
    TLogAnalyserProtocol *analyser = LogAnalyser();
    return !analyser || analyser->SaveRecordings();
}
