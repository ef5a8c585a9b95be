/*
 * Loads logs into the working table LogData, keeps lap and sector rows in TimeData and the
 * optional header file in LogHeader, and mirrors channel names and the current row's values into a
 * string grid, a lap list and a timing tree when those views are set. Open and OpenLogAsLaps take
 * rows from the export table FExLogData; AddLogTable reads a log file record by record. Each path
 * then adds a grid column and lists channels. The callbacks wired in the constructor compute "Run
 * Time", refresh the grid column on scroll and pick up vertical-line settings after a header post.
 */
#include "LogData.h"

#include "DataStore.h"
#include "LogFile.h"
#include "LogTables.h"
#include "NumberFormat.h"

#include <QDir>
#include <QFileInfo>

#include <climits>

using namespace quillon;
using namespace quillon::logger;

namespace {

// Used as the name of the calculated field and of the index over it.
const QString RunTime = QStringLiteral("Run Time");
const QString ValueFormat = QStringLiteral("#####0.###");
const QString TimeFormat = QStringLiteral("00#.00");

// A result equal to the path means the path named no folder. SavePath and LoadHeaderFile branch on
// that.
QString FileNameOnly(const QString &Path) { return QFileInfo(Path).fileName(); }

// Undoes a temporary state when a scope ends, also by an exception.
template <class F>
struct Finally
{
    F f;
    // Runs in the destructor, so the restore also happens when an exception leaves the scope.
    ~Finally() { f(); }
};
// Lets callers write Finally x{lambda} without naming the lambda's type.
template <class F> Finally(F) -> Finally<F>;

// The lap fields a lap table row copies from a log row.
const char *const LapRowFields[] = {"ReadingID",     "LapID",         "Lap_Number",  "Lap_Marker",
                                    "Lap_Time",      "Sector_Number", "Sector_Marker", "Sector_Time",
                                    "GPSSpeed",      "Lap_Difference", "Sector_Difference"};

// The value is converted through the target field's own kind, so an integer lap field receives
// AsInteger of the source.
void CopyValue(TField &To, const TField &From)
{
    if (IsIntegerType(To.DataType())) To.SetAsInteger(From.AsInteger());
    else To.SetAsFloat(From.AsFloat());
}

// A missing field is shown as 0 rather than failing.
QString Number(const TField *f) { return QString::number(f ? f->AsInteger() : 0); }
QString Time(const TField *f) { return FormatFloat(TimeFormat, f ? f->AsFloat() : 0.0); }

} // namespace

// Defines the field sets of the three tables and wires their callbacks. Open sets both filters
// again.
TQLGData::TQLGData(QObject *AOwner) : QObject(AOwner)
{
    DefineInitialWorkingFields(LogData.FieldDefs());
    DefineLapTableFields(TimeData.FieldDefs());
    DefineLogHeaderFields(LogHeader.FieldDefs());
    HeaderFilter = QStringLiteral("RecordType = 2");
    DataFilter = QStringLiteral("RecordType = 1");
    LogData.AfterScroll = [this](TDataSet &d) { XAfterScroll(d); };
    TimeData.AfterScroll = [this](TDataSet &d) { TAfterScroll(d); };
    LogHeader.AfterPost = [this](TDataSet &d) { LogHeaderAfterPost(d); };
}

TQLGData::~TQLGData() = default;

// ---- progress ----

void TQLGData::ResetProgress(int Max)
{
    // Without a progress bar, every progress call does nothing.
    if (!FProgressBar) return;
    FProgressBar->SetMin(0);
    FProgressBar->SetMax(Max);
    FProgressBar->SetPosition(0);
}

void TQLGData::Step(int n)
{
    if (FProgressBar) FProgressBar->StepBy(n);
}

// One progress step per record the working table loads.
void TQLGData::OnRecordProgress(TDataSet &, bool &) { Step(); }

// ---- opening ----

int TQLGData::OpenLogTable(const QString &LogFile) { return Open(LogFile, TOpenKind::Table); }

int TQLGData::OpenLog(const QString &LogFile)
{
    // Only OpenLog rejects an empty name (-1); OpenLogTable passes any name to Open.
    if (LogFile.isEmpty()) return -1;
    return Open(LogFile, TOpenKind::Log);
}

// Where the log is saved and its header file lives: a name without a folder
// (the PC-side recording is "Laptop") belongs in the logs folder as a log file.
QString TQLGData::SavePath() const
{
    if (FileNameOnly(LogFileName) != LogFileName) return LogFileName;
    // A bare name with no logs folder cannot be placed, so saving throws before anything is
    // written.
    if (LogsFolder.isEmpty())
        throw EDatabaseError(QStringLiteral("No folder to keep the log \"%1\" in").arg(LogFileName));
    return QDir(LogsFolder).filePath(WithLogExtension(LogFileName));
}

void TQLGData::LoadHeaderFile(const QString &LogFile, TOpenKind Kind)
{
    QString headerFile;
    // A path keeps its header beside it. A bare name is looked up in the logs folder. With
    // neither, headerFile stays empty and the defaults branch below applies.
    if (FileNameOnly(LogFile) != LogFile) headerFile = LogHeaderFileName(LogFile);
    else if (!LogsFolder.isEmpty()) headerFile = LogHeaderFileName(QDir(LogsFolder).filePath(WithLogExtension(LogFile)));
    // A file counts as a header only if it has both key fields, ChannelName and LogIndex.
    const auto checkKeys = [this](const QString &file) {
        if (!LogHeader.FindField(QStringLiteral("ChannelName")) || !LogHeader.FindField(QStringLiteral("LogIndex")))
            throw EDatabaseError(QStringLiteral("File \"%1\" is not a log header file").arg(file));
    };
    if (!headerFile.isEmpty() && QFileInfo::exists(headerFile)) {
        LogHeader.LoadFromFile(headerFile);
        checkKeys(headerFile);
        // A Log open stops here: ZeroTime is left as it was and no global row is added.
        if (Kind == TOpenKind::Log) return;
        // ZeroPoint of the global row (GlobalHeaderRow, index 0) sets ZeroTime, and a missing
        // ZeroPoint field gives 0. When the row is absent, it is appended so that later lookups
        // find it, and ZeroTime stays unchanged.
        if (LogHeader.Locate(QStringLiteral("ChannelName;LogIndex"), QVariantList{GlobalHeaderRow, 0}, loCaseInsensitive)) {
            const TField *zero = LogHeader.FindField(QStringLiteral("ZeroPoint"));
            ZeroTime = zero ? float(zero->AsFloat()) : 0.0f;
        } else {
            LogHeader.Append();
            LogHeader.FieldByName(QStringLiteral("ChannelName"))->SetAsString(GlobalHeaderRow);
            LogHeader.FieldByName(QStringLiteral("LogIndex"))->SetAsInteger(0);
            LogHeader.Post();
        }
        return;
    }
    // With no header file, a Log open goes on without a header. A table open loads the program
    // folder's defaults, if present, and resets ZeroTime to 0.
    if (Kind == TOpenKind::Log || ProgramFolder.isEmpty()) return;
    const QString defaults = DefaultHeaderFileName(ProgramFolder);
    if (!QFileInfo::exists(defaults)) return;
    LogHeader.LoadFromFile(defaults);
    checkKeys(defaults);
    ZeroTime = 0;
}

int TQLGData::Open(const QString &LogFile, TOpenKind Kind)
{
    // Open needs an active export table; it throws otherwise.
    if (!FExLogData || !FExLogData->Active())
        throw EDatabaseError(QStringLiteral("There is no log to open as \"%1\"").arg(LogFile));
    LogFileName = LogFile;
    LoadHeaderFile(LogFile, Kind);

    // The working table: "Run Time" ahead of the log's own fields, only the
    // sample rows visible, ordered by "Run Time". The rows move over from the
    // export table rather than being copied.
    ResetProgress(FExLogData->RecordCount());
    // Both filters are reset, so a lap filter set by LapListClickCheck does not carry over to a
    // newly opened log.
    DataFilter = QStringLiteral("RecordType = 1");
    HeaderFilter = QStringLiteral("RecordType = 2");
    LogData.Close();
    LogData.IndexDefs().Clear();
    LogData.IndexDefs().Add(RunTime, RunTime);
    LogData.SetIndexFieldNames(RunTime);
    LogData.SetFilter(DataFilter);
    LogData.SetFiltered(true);
    // The callbacks are reattached because OpenLogAsLaps clears OnCalcFields.
    LogData.OnCalcFields = [this](TDataSet &d) { CalculatedFields(d); };
    LogData.OnLoadRecord = [this](TDataSet &d, bool &accept) { OnRecordProgress(d, accept); };
    TFieldDef runTime;
    runTime.Name = RunTime;
    runTime.DataType = ftFloat;
    runTime.FieldKind = fkCalculated;
    // The count and index defs are read before TakeRowsFrom moves the rows out of FExLogData.
    const int rows = FExLogData->RecordCount();
    const TIndexDefs fileIndexDefs = FExLogData->IndexDefs();
    // FRunTime of -1 makes CalculatedFields look up the field positions again. The all-ones
    // generation makes XAfterScroll rebuild FGridRows unless the grid's NamesGeneration equals it.
    FRunTime = -1;
    FGridRowsGeneration = ~quint64(0);
    LogData.TakeRowsFrom(*FExLogData, {runTime});
    FFileIndexDefs = fileIndexDefs;
    // The bar advances by the whole row count at once.
    Step(rows);
    if (!LogHeader.Active()) LogHeader.Open();
    FExLogData->SetFilter(QString());
    FExLogData->SetFiltered(false);

    // A LapID field is what marks a log as having laps.
    const bool laps = LogData.FindField(QStringLiteral("LapID")) != nullptr;
    if (laps) {
        OpenLapTable(QStringLiteral("LapTimes"), QStringLiteral("Lap_Number; LapID"));
        ScanLaps();
        AddLapPage();
    } else {
        // Without laps, the bar is simply filled to the end.
        ResetProgress(LogData.RecordCount());
        Step(LogData.RecordCount());
    }

    AddGridColumn(FileNameOnly(LogFile));
    if (FStringGrid) {
        // Run Time and ReadingID get rows first, when present and not already listed.
        for (const QString &name : {RunTime, QStringLiteral("ReadingID")})
            if (LogData.FindField(name) && FStringGrid->ChannelRow(name) < 0) AppendChannelRow(name);
        const TField *speed = LogData.FindField(QStringLiteral("GPSSpeed"));
        // Listing starts after GPSSpeed for a Log open, at GPSSpeed for a table open, and at
        // PreambleFields when there is no GPSSpeed. For example, GPSSpeed at index 10 starts a Log
        // at 11 and a table at 10.
        const int from = speed ? speed->Index() + (Kind == TOpenKind::Log ? 1 : 0) : PreambleFields;
        ListChannels(from);
        // Clears column 0 of the spare last row that AppendChannelRow always leaves.
        FStringGrid->SetCells(0, FStringGrid->RowCount() - 1, QString());
    }
    if (laps) BuildTimingTree(FileNameOnly(LogFile), false);
    SortOnXLabels();
    return LogNumber;
}

int TQLGData::OpenLogAsLaps(const QString &LogFile, int LapNumber)
{
    if (!FExLogData || !FExLogData->Active())
        throw EDatabaseError(QStringLiteral("There is no log to open as \"%1\"").arg(LogFile));
    LogFileName = LogFile;
    LogData.Close();
    TFieldDefs defs;
    // Only fkData definitions are copied, so the lap view has no calculated Run Time; OnCalcFields
    // is cleared to match.
    for (const TFieldDef &d : FExLogData->FieldDefs().Items())
        if (d.FieldKind == fkData) defs.Items().push_back(d);
    LogData.FieldDefs() = defs;
    LogData.IndexDefs().Clear();
    LogData.IndexDefs().Add(QStringLiteral("LapID"), QStringLiteral("LapID"));
    LogData.SetIndexFieldNames(QStringLiteral("LapID"));
    LogData.SetFiltered(false);
    LogData.OnCalcFields = nullptr;
    LogData.OnLoadRecord = [this](TDataSet &d, bool &accept) { OnRecordProgress(d, accept); };
    FGridRowsGeneration = ~quint64(0);
    ResetProgress(FExLogData->RecordCount());
    LogData.CreateTable();
    // Only sample rows of the chosen lap are loaded, through the export table's filter.
    FExLogData->SetFilter(QStringLiteral("RecordType = 1 and [Lap_Number] = %1").arg(LapNumber));
    FExLogData->SetFiltered(true);
    LogData.LoadFromDataSet(*FExLogData);
    FFileIndexDefs = FExLogData->IndexDefs();
    OpenedAsLaps = true;

    // Lap rows are ordered by lap, then by sector.
    OpenLapTable(QStringLiteral("LapNumbers"), QStringLiteral("Lap_Number;Sector_Number"));
    ScanLaps();

    AddGridColumn(LogFile);
    // Field p goes to grid row p - 24, so field 25 lands in row 1, just under the header row.
    ListAtPositions(25, -24);
    XLabels = QStringLiteral("LapID");
    SortOnXLabels();
    if (LogData.FindField(QStringLiteral("LapID"))) BuildTimingTree(LogFile, true);
    return LogNumber;
}

int TQLGData::AddLogTable(const QString &LogFile)
{
    // Returns -1 when there is no reader or the file did not open.
    if (!FSDLogFile) return -1;
    TLogFile &reader = *FSDLogFile;
    reader.SetLogFileName(LogFile);
    reader.OpenLogFile();
    if (!reader.FActive) return -1;
    // The file is closed on every way out of this function, including exceptions.
    Finally close{[&reader] { reader.CloseLogFile(); }};

    // A float field for every named channel slot in use.
    std::vector<std::pair<int, QString>> channels; // (slot, field)
    LogData.Close();
    // Only names not already fields are added. A named channel whose name is already a field is
    // not written from this file.
    for (const auto &[slot, name] : reader.NamedChannels()) {
        if (LogData.FieldDefs().IndexOf(name) >= 0) continue;
        LogData.FieldDefs().Add(name, ftFloat);
        channels.emplace_back(slot, name);
    }
    FGridRowsGeneration = ~quint64(0);
    LogData.Open();
    if (!TimeData.Active()) TimeData.Open();

    const auto field = [this](const char *name) { return LogData.FieldByName(QString::fromLatin1(name)); };
    int highest = -1;
    // Reads from the first record until the reader sets EOL.
    for (reader.First(); !reader.EOL; reader.ReadLogRecord()) {
        const TLogRecord &r = reader.FLogData;
        LogData.Append();
        field("ReadingID")->SetAsInteger(int(r.RecordID));
        field("LapID")->SetAsInteger(int(r.LapID));
        field("Lap_Number")->SetAsInteger(r.LapNumber);
        field("Lap_Running_Time")->SetAsFloat(r.LapRunningTime);
        field("Sector_Number")->SetAsInteger(r.SectorNumber);
        field("Sector_Running_Time")->SetAsFloat(r.SectorRunningTime);
        // Rounds the track time to three decimals by formatting and parsing back, for example
        // 12.34567 to 12.346; unparseable text gives 0.
        field("Track_Time")->SetAsFloat(StrToFloatDef(FormatFloat(QStringLiteral("###0.000"), r.TrackTime), 0));
        field("GPSLat")->SetAsFloat(r.GPSLat);
        field("GPSLong")->SetAsFloat(r.GPSLong);
        field("GPSAlt")->SetAsFloat(r.GPSAlt);
        field("GPSSpeed")->SetAsFloat(r.GPSSpeed);
        for (const auto &[slot, name] : channels) LogData.FieldByName(name)->SetAsFloat(r.ChannelData[size_t(slot)]);
        // A marker row also adds a lap row. If that row fails, it is cancelled and the log row is
        // still posted.
        if (r.LapMarker == 1 || r.SectorMarker == 1) {
            try {
                TimeData.Append();
                const auto put = [this](const char *name, double v) {
                    TField *f = TimeData.FieldByName(QString::fromLatin1(name));
                    // Integer lap fields take the value truncated, not rounded.
                    if (IsIntegerType(f->DataType())) f->SetAsInteger(int(v));
                    else f->SetAsFloat(v);
                };
                put("ReadingID", r.RecordID);
                put("LapID", r.LapID);
                put("Lap_Number", r.LapNumber);
                put("Lap_Marker", r.LapMarker);
                put("Lap_Time", r.LapTime);
                put("Sector_Number", r.SectorNumber);
                put("Sector_Marker", r.SectorMarker);
                put("Sector_Time", r.SectorTime);
                put("GPSSpeed", r.GPSSpeed);
                put("Lap_Difference", r.LapDifference);
                put("Sector_Difference", r.SectorDifference);
                TimeData.Post();
            } catch (const EDatabaseError &) {
                TimeData.Cancel();
            }
        }
        LogData.Post();
        if (OnAddLogRecord) OnAddLogRecord();
        // An entry is added only for a lap number higher than any seen so far. Laps 1, 2, 1, 3
        // give entries 1, 2 and 3.
        if (int(r.LapNumber) > highest) {
            highest = r.LapNumber;
            LogLaps << QStringLiteral("Lap_Number : %1").arg(r.LapNumber);
        }
    }

    const QString caption = FileNameOnly(LogFile);
    LogFileName = LogFile;
    AddLapPage();
    AddGridColumn(caption);
    // Field p goes to grid row p + 1, below the header row.
    ListAtPositions(0, 1);
    SortOnXLabels();
    return LogNumber;
}

void TQLGData::RemoveLogTable(int)
{
    // Only the column count is lowered and written to cell (0,0); the argument is unused and no
    // column is removed.
    --LogNumber;
    if (FStringGrid) FStringGrid->SetCells(0, 0, QString::number(LogNumber));
}

// ---- the pieces of opening ----

// The lap table, empty, ordered by an index of that name over the fields.
void TQLGData::OpenLapTable(const QString &IndexName, const QString &Fields)
{
    // The table is closed before its index is redefined, then opened empty.
    TimeData.Close();
    TimeData.IndexDefs().Clear();
    TimeData.IndexDefs().Add(IndexName, Fields);
    TimeData.SetIndexFieldNames(Fields);
    TimeData.Open();
}

// The fields from working position From on that column 0 does not name yet, each
// written at row position + RowOffset with one grid row added.
void TQLGData::ListAtPositions(int From, int RowOffset)
{
    if (!FStringGrid) return;
    // A listed field is placed at its own position plus the offset, not appended, and each one
    // still adds a grid row.
    for (int p = From; p < LogData.FieldCount(); ++p) {
        const QString name = LogData.Fields(p)->FieldName();
        if (FStringGrid->ChannelRow(name) >= 0) continue;
        FStringGrid->SetCells(0, p + RowOffset, name);
        FStringGrid->SetRowCount(FStringGrid->RowCount() + 1);
    }
}

// The lap table and lap list from the visible rows of the working table.
void TQLGData::ScanLaps()
{
    ResetProgress(LogData.RecordCount());
    TField *lapMarker = LogData.FindField(QStringLiteral("Lap_Marker"));
    TField *sectorMarker = LogData.FindField(QStringLiteral("Sector_Marker"));
    TField *lapNumber = LogData.FindField(QStringLiteral("Lap_Number"));
    std::vector<std::pair<TField *, TField *>> copy; // (lap table, log), nullptr log field: missing
    for (const char *name : LapRowFields)
        copy.emplace_back(TimeData.FieldByName(QString::fromLatin1(name)), LogData.FindField(QString::fromLatin1(name)));
    // Throws EDatabaseError for a missing field, which the per-row catch below absorbs.
    const auto need = [](const TField *f) {
        if (!f) throw EDatabaseError(QStringLiteral("A lap field is missing"));
        return f;
    };
    int highest = -1;
    for (LogData.First(); !LogData.Eof(); LogData.Next()) {
        // A row whose lap fields are missing or unreadable adds nothing; the scan goes on.
        try {
            // A lap row is written only when the lap or sector marker is 1.
            if (need(lapMarker)->AsInteger() == 1 || need(sectorMarker)->AsInteger() == 1) {
                TimeData.Append();
                // A missing source field throws after Append; the catch cancels the half-filled
                // lap row.
                for (auto &[to, from] : copy) CopyValue(*to, *need(from));
                TimeData.Post();
            }
            // The lap number is read for every row, marker or not, to grow the lap list.
            const int lap = need(lapNumber)->AsInteger();
            if (lap > highest) {
                highest = lap;
                LogLaps << QStringLiteral("Lap_Number : %1").arg(lap);
            }
        } catch (const EDatabaseError &) {
            TimeData.Cancel();
        }
        // Every row steps the bar, including rows that failed.
        Step();
    }
}

void TQLGData::AddLapPage()
{
    // The lap list model is created once and reused. SetItems then shows everything LogLaps holds.
    if (!FLapList) {
        FLapList = new TLapListModel(this);
        FLapList->OnClickCheck = [this](int Row) { LapListClickCheck(FLapList, Row); };
    }
    FLapList->SetItems(LogLaps);
    if (FPageControl) FPageControl->AddPage(FileNameOnly(LogFileName), FLapList);
}

int TQLGData::AddGridColumn(const QString &HeaderText)
{
    // With no grid, LogNumber is 0.
    if (!FStringGrid) {
        LogNumber = 0;
        return LogNumber;
    }
    TLogValueGrid &g = *FStringGrid;
    // Cell (0,0) holds the number of the last log column, and an empty cell is read as "0". For a
    // grid with two columns, the first log keeps the columns and gets number 1. The next log finds
    // "1" > 0, grows to three columns and gets number 2.
    if (g.Cells(0, 0).isEmpty()) g.SetCells(0, 0, QStringLiteral("0"));
    if (g.Cells(0, 0).toInt() > 0) g.SetColCount(g.ColCount() + 1);
    LogNumber = g.ColCount() - 1;
    g.SetCells(0, 0, QString::number(LogNumber));
    g.SetCells(LogNumber, 0, HeaderText);
    return LogNumber;
}

void TQLGData::AppendChannelRow(const QString &Name)
{
    TLogValueGrid &g = *FStringGrid;
    // Writes the name into the last row and adds a new blank row, so the grid always ends with a
    // spare row.
    g.SetCells(0, g.RowCount() - 1, Name);
    g.SetRowCount(g.RowCount() + 1);
}

void TQLGData::ListChannels(int FromPosition)
{
    // Without an active header, no channel is hidden.
    const bool keyed = LogHeader.Active();
    const TField *hide = keyed ? LogHeader.FindField(QStringLiteral("HideChannel")) : nullptr;
    for (int p = std::max(FromPosition, 0); p < LogData.FieldCount(); ++p) {
        const QString name = LogData.Fields(p)->FieldName();
        if (FStringGrid->ChannelRow(name) >= 0) continue;
        // A hidden channel gets no grid row but is still added to DataFieldList.
        const bool hidden = keyed
                         && LogHeader.Locate(QStringLiteral("ChannelName;LogIndex"), QVariantList{name, 0}, loCaseInsensitive)
                         && hide && hide->AsBoolean();
        if (!hidden) AppendChannelRow(name);
        DataFieldList << name;
    }
}

void TQLGData::BuildTimingTree(const QString &TopText, bool LapMarkerChildIsLap)
{
    // No tree is built when there is no view, or when a top node with this text already exists, so
    // reopening the same file adds no second tree.
    if (!FTimeDataView || FTimeDataView->FindTopLevel(TopText).isValid()) return;
    TLogTreeModel &tree = *FTimeDataView;
    const TField *lapNumber = TimeData.FindField(QStringLiteral("Lap_Number"));
    const TField *lapMarker = TimeData.FindField(QStringLiteral("Lap_Marker"));
    const TField *lapTime = TimeData.FindField(QStringLiteral("Lap_Time"));
    const TField *lapDiff = TimeData.FindField(QStringLiteral("Lap_Difference"));
    const TField *sectorNumber = TimeData.FindField(QStringLiteral("Sector_Number"));
    const TField *sectorMarker = TimeData.FindField(QStringLiteral("Sector_Marker"));
    const TField *sectorTime = TimeData.FindField(QStringLiteral("Sector_Time"));
    const TField *sectorDiff = TimeData.FindField(QStringLiteral("Sector_Difference"));
    const QModelIndex top = tree.AddNode({}, TopText);
    QModelIndex lapNode;
    bool first = true;
    int lastLap = 0;
    for (TimeData.First(); !TimeData.Eof(); TimeData.Next()) {
        const int lap = lapNumber ? lapNumber->AsInteger() : 0;
        // A new lap node starts whenever the lap number changes from the previous lap row.
        if (first || lap != lastLap) {
            lapNode = tree.AddNode(top, QStringLiteral("Lap: %1").arg(lap));
            lastLap = lap;
            first = false;
        }
        // Only sector-marker rows add children; a row with only a lap marker adds nothing.
        if (!sectorMarker || sectorMarker->AsInteger() != 1) continue;
        const QString sector = QStringLiteral("Sec: %1 Time: %2").arg(Number(sectorNumber), Time(sectorTime));
        const int marker = lapMarker ? lapMarker->AsInteger() : 0;
        // Marker 0 adds a sector node with its difference. Marker 1 closes the lap: it adds a lap
        // or sector node depending on LapMarkerChildIsLap, appends the lap time to the lap node,
        // and adds the lap difference.
        if (marker == 0) {
            const QModelIndex s = tree.AddNode(lapNode, sector);
            tree.AddNode(s, QStringLiteral("Sector_Difference: ") + Time(sectorDiff));
        } else if (marker == 1) {
            const QModelIndex s = tree.AddNode(
                lapNode, LapMarkerChildIsLap ? QStringLiteral("Lap: %1 Time: %2").arg(lap).arg(Time(lapTime)) : sector);
            tree.SetText(lapNode, tree.Text(lapNode) + QStringLiteral(" Time: ") + Time(lapTime));
            tree.AddNode(s, QStringLiteral("Lap_Difference: ") + Time(lapDiff));
        }
    }
}

// The order the analyser asked for, when the log has that field; the table ends
// at its first visible row, shown in the grid.
void TQLGData::SortOnXLabels()
{
    // The order is applied only when the log has that field; either way the table ends on its
    // first row.
    if (LogData.FindField(XLabels)) LogData.SortOn(XLabels);
    LogData.First();
}

// ---- events ----

void TQLGData::ResolveTimeSources()
{
    FRunTime = LogData.FieldDefs().IndexOf(RunTime);
    FTimeSource = -1;
    // With both Log_Time and ReadingID present, ReadingID is used.
    for (const char *name : {"Log_Time", "Track_Time", "ReadingID"}) {
        const int i = LogData.FieldDefs().IndexOf(QString::fromLatin1(name));
        if (i >= 0) FTimeSource = i; // the last one present wins
    }
}

void TQLGData::CalculatedFields(TDataSet &DataSet)
{
    // Only the working table gets Run Time.
    if (&DataSet != &LogData) return;
    // Positions are looked up lazily after Open resets FRunTime.
    if (FRunTime < 0) ResolveTimeSources();
    if (FRunTime < 0 || FTimeSource < 0) return;
    // Run Time is the source minus ZeroTime. For example, a Track_Time of 125.5 with a ZeroTime of
    // 5 gives 120.5.
    DataSet.Fields(FRunTime)->SetAsFloat(DataSet.Fields(FTimeSource)->AsFloat() - double(ZeroTime));
}

void TQLGData::XAfterScroll(TDataSet &DataSet)
{
    // Nothing is shown until a log column exists.
    if (LogNumber < 0) return;
    // While LapListClickCheck refilters, each scroll only steps the bar.
    if (DisableComponents) {
        Step();
        return;
    }
    if (!FStringGrid || &DataSet != &LogData) return;
    // The field-to-row map is rebuilt only when the grid's channel names have changed.
    if (FGridRowsGeneration != FStringGrid->NamesGeneration()) {
        FGridRows.clear();
        for (int f = 0; f < LogData.FieldCount(); ++f) {
            const int row = FStringGrid->ChannelRow(LogData.Fields(f)->FieldName());
            if (row >= 0) FGridRows.emplace_back(f, row);
        }
        FGridRowsGeneration = FStringGrid->NamesGeneration();
    }
    std::vector<std::pair<int, QString>> cells;
    cells.reserve(FGridRows.size());
    for (const auto &[f, row] : FGridRows) {
        const TField *field = LogData.Fields(f);
        QString text;
        // Binary fields show as text; other fields are formatted as numbers.
        if (IsBinaryType(field->DataType())) text = field->AsString();
        else
            try {
                text = FormatFloat(ValueFormat, field->AsFloat());
            } catch (const EDatabaseError &) {
                text = field->AsString(); // text that is not a number shows as it is
            }
        cells.emplace_back(row, text);
    }
    // All cells of column LogNumber are written in one call.
    FStringGrid->SetColumnCells(LogNumber, cells);
}

void TQLGData::LogHeaderAfterPost(TDataSet &DataSet)
{
    // Times in seconds are stored ×1000 and rounded: 1.2344 becomes 1234. Fields the header lacks
    // leave their line unchanged.
    const char *const times[] = {"ReactTime", "ET60", "ET330", "ET660", "ET1000", "ET1320"};
    for (size_t i = 0; i < VLines.size(); ++i)
        if (const TField *f = DataSet.FindField(QString::fromLatin1(times[i])))
            VLines[i] = int32_t(Round(f->AsFloat() * 1000));
    if (const TField *f = DataSet.FindField(QStringLiteral("VlineActive"))) ShowVlines = f->AsBoolean();
    if (const TField *f = DataSet.FindField(QStringLiteral("VLineColour"))) VLinesColour = uint32_t(f->AsInteger());
}

void TQLGData::LapListClickCheck(TLapListModel *Sender, int Item)
{
    // An index outside the list is ignored.
    if (!Sender || Item < 0 || Item >= Sender->Count()) return;
    const bool checked = Sender->Checked(Item);
    // Clearing every check and re-checking only the clicked item allows at most one checked lap.
    // Clicking the checked lap leaves none checked.
    for (int i = 0; i < Sender->Count(); ++i) Sender->SetChecked(i, false);
    if (checked) Sender->SetChecked(Item, true);

    // DisableComponents and DisableControls stay in effect during the refilter; Finally restores
    // both even if it throws.
    DisableComponents = true;
    LogData.DisableControls();
    Finally restore{[this] {
        DisableComponents = false;
        LogData.EnableControls();
    }};
    if (checked) {
        const QString item = Sender->Items().at(Item);
        // For the item "Lap_Number : 3", value is " 3". The filter uses it as is, while
        // OnLapSelected gets the trimmed integer 3.
        const QString value = item.mid(item.indexOf(QLatin1Char(':')) + 1);
        DataFilter = QStringLiteral("RecordType = 1 and [Lap_Number] = ") + value;
        LogData.SetFilter(DataFilter);
        if (OnLapSelected) OnLapSelected(value.trimmed().toInt());
    } else {
        DataFilter = QStringLiteral("RecordType = 1");
        LogData.SetFilter(DataFilter);
        if (OnLapSelected) OnLapSelected(-1);
    }
    if (FLogChart) FLogChart->RefreshData();
}

// ---- saving ----

void TQLGData::SaveLogFile()
{
    // The target is resolved first, so a missing logs folder throws before LogData is changed.
    const QString target = SavePath();
    std::vector<TField *> session;
    for (const char *name : SessionTextFields) session.push_back(LogData.FieldByName(QString::fromLatin1(name)));
    TField *date = LogData.FieldByName(QStringLiteral("Date"));
    const QString texts[] = {Driver, Track, Event, Weather, TrackCondition, Vehicle, Engine, MemoStr};

    // The filter is lifted so that the session header row can be found; it is turned back on
    // however this function ends.
    LogData.SetFiltered(false);
    Finally refilter{[this] { LogData.SetFiltered(true); }};
    if (!LogData.Locate(QStringLiteral("RecordType"), SessionHeaderRow)) {
        // A log without a session header row gets one, so the session has a place.
        LogData.Append();
        LogData.FieldByName(QStringLiteral("RecordType"))->SetAsInteger(SessionHeaderRow);
        if (TField *id = LogData.FindField(QStringLiteral("ReadingID"))) id->SetAsInteger(0);
        LogData.Post();
    }
    // Edits the current row, which is the located or newly posted session row, filled from Driver
    // to MemoStr in SessionTextFields order.
    LogData.Edit();
    for (size_t i = 0; i < session.size(); ++i) session[i]->SetAsString(texts[i]);
    date->SetAsDateTime(LogDate);
    LogData.Post();
    SaveToLogFile(target);
}

void TQLGData::SaveToLogFile(const QString &FileName)
{
    // Ends any pending edit before the table is written.
    LogData.CheckBrowseMode();
    // Saved with the index definitions taken from the source file when it was opened.
    LogData.SaveToFile(FileName, &FFileIndexDefs);
}

void TQLGData::SaveLogHeader()
{
    if (LogHeader.Active()) LogHeader.CheckBrowseMode();
    // The header is saved beside the log's save path and throws the same way when that cannot be
    // placed.
    LogHeader.SaveToFile(LogHeaderFileName(SavePath()));
}

#include "moc_LogData.cpp"
