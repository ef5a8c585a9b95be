/*
 * Implements the logger data module TQLG_Data: its constructor links the SD card, translations,
 * settings, maths channels and log reader to one another, and it builds the memory tables of a
 * card log and fills them row by row as the log reader raises its events. Maths channels are
 * computed into each row while it is posted. It also moves the screen template, the dash screens
 * and the card backup between files, the card and memory. The handlers the constructor assigns to
 * LogFile define the table when a log file opens, append one row per race-dash record and report
 * the end of extraction.
 */
#include "LoggerDataModule.h"

#include "DialogService.h"
#include "LinkWaits.h"
#include "LogTables.h"
#include "NumberFormat.h"
#include "ShortString.h"
#include "UdpEndpoint.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <numeric>

using namespace quillon;
using namespace quillon::logger;

namespace {

// One field or a numbered run of fields ("Alarm%1" with Count 5: Alarm1 .. Alarm5).
struct Run
{
    // A plain field name when Count is 0, otherwise a format whose %1 takes 1 to Count.
    const char *Name;
    int Count = 0;
    TFieldType Type = ftFloat;
};

// Appends without clearing, so the runs follow whatever Defs already holds; {"Alarm%1", 5} adds
// Alarm1 to Alarm5.
void AddRuns(TFieldDefs &Defs, std::initializer_list<Run> Runs)
{
    for (const Run &r : Runs) {
        if (r.Count == 0) Defs.Add(QString::fromLatin1(r.Name), r.Type);
        else
            for (int i = 1; i <= r.Count; ++i) Defs.Add(QString::fromLatin1(r.Name).arg(i), r.Type);
    }
}

// The channels a type-1 card logs for the device of its log.
void AddDeviceChannels(TFieldDefs &Defs, uint8_t Device)
{
    // The three checks are independent; any other Device value adds no channels at all.
    if (Device == 70)
        AddRuns(Defs, {{"BattVolts"}, {"AFR1"}, {"AirTemp"}, {"EngTemp"}, {"FuelTemp"}, {"EthanolPercent"},
                       {"Barometer"}, {"EOI_Angle"}, {"Ign_Timing"}, {"Ign_Time_Cyl_%1", 4}, {"PWM_Duty_%1", 4},
                       {"Trigger"}, {"Sync1"}, {"Alarm%1", 5}, {"RPM"}, {"Ign_Map_Load"}, {"Fuel_Map_Load"},
                       {"TPS"}, {"Inj_Ms"}, {"Inj_Ms_Cyl_%1", 4}, {"Analogue_%1", 4},
                       {"Digital_%1", 4, ftInteger}});
    if (Device == 80)
        AddRuns(Defs, {{"BattVolts"}, {"AFR1"}, {"AirTemp"}, {"EngTemp"}, {"FuelTemp"}, {"EthanolPercent"},
                       {"Barometer"}, {"EOI_Angle"}, {"Ign_Timing"}, {"Ign_Time_Cyl_%1", 4}, {"PWM_Duty_%1", 5},
                       {"Trigger"}, {"Sync1"}, {"Sync2"}, {"Alarm%1", 5}, {"RPM"}, {"Ign_Map_Load"},
                       {"Fuel_Map_Load"}, {"TPS"}, {"Inj_Ms"}, {"Inj_Ms_Cyl_%1", 8}, {"Analogue_%1", 6},
                       {"Digital_%1", 6, ftInteger}, {"X G-Force"}, {"Y G-Force"}, {"Z G-Force"}});
    if (Device == 100)
        AddRuns(Defs, {{"BattVolts"}, {"AFR1"}, {"AFR2"}, {"AirTemp"}, {"EngTemp"}, {"FuelTemp"},
                       {"EthanolPercent"}, {"Barometer"}, {"EOI_Angle"}, {"Ign_Timing"}, {"Ign_Time_Cyl_%1", 8},
                       {"PWM_Duty_%1", 8}, {"Trigger"}, {"Sync%1", 4}, {"Alarm%1", 5}, {"RPM"},
                       {"Ign_Map_Load"}, {"Fuel_Map_Load"}, {"TPS"}, {"Inj_Ms"}, {"Inj_Ms_Cyl_%1", 8},
                       {"Analogue_%1", 14}, {"Digital_%1", 8, ftInteger}, {"X G-Force"}, {"Y G-Force"},
                       {"Z G-Force"}});
}

// The primary index is named "ReadingID" whatever its fields are, and it is made current so the
// rows are ordered by it.
void SetupLogTable(TkbmMemTable &t, const QString &indexFields)
{
    t.IndexDefs().Add(QStringLiteral("ReadingID"), indexFields, ixPrimary);
    t.SetIndexName(QStringLiteral("ReadingID"));
}

// The table is created from its current field definitions, so all fields must be defined before
// this call; the first row posted is the session header (RecordType 2, ReadingID 0).
void PostSessionHeader(TkbmMemTable &t)
{
    t.CreateTable();
    t.Append();
    t.FieldByName(QStringLiteral("RecordType"))->SetAsInteger(SessionHeaderRow);
    t.FieldByName(QStringLiteral("ReadingID"))->SetAsInteger(0);
    t.Post();
}

// Section i of the dash screens is card sector ScreenFirstSector + i.
constexpr int ScreenFirstSector = 71;
// Offset in ConfigImage where the template's Data1 part starts; Data holds the bytes before it.
constexpr size_t ConfigSecondHalf = 32768;
// Upper bound on the bytes copied out of one template part.
constexpr int TemplateBufferSize = 131072;

} // namespace

TQLG_Data::TQLG_Data(QObject *AOwner) : QObject(AOwner)
{
    // One before-post handler serves LogDataTable, Maths and LogHeaderX, and it always reads and
    // writes LogDataTable's fields.
    const auto beforePost = [this](TDataSet &d) { LogDataTableBeforePost(d); };
    SetupLogTable(LogDataTable, QStringLiteral("ReadingID"));
    LogDataTable.BeforePost = beforePost;
    // ExLogData is ordered by RecordType first, then ReadingID.
    SetupLogTable(ExLogData, QStringLiteral("RecordType;ReadingID"));

    TFieldDefs &map = MapTable.FieldDefs();
    map.Add(QStringLiteral("ReadingID"), ftAutoInc);
    map.Add(QStringLiteral("GPS Longitude"), ftFloat);
    map.Add(QStringLiteral("GPS Latitude"), ftFloat);
    map.Add(QStringLiteral("GPS Altitude"), ftFloat);
    MapTable.IndexDefs().Add(QStringLiteral("Reading"), QStringLiteral("ReadingID"), ixPrimary | ixUnique);

    TFieldDefs &track = TrackTable.FieldDefs();
    track.Add(QStringLiteral("RecType"), ftWord);
    for (const char *name : {"X1", "Y1", "X2", "Y2", "Slope", "distance"}) track.Add(QString::fromLatin1(name), ftFloat);
    track.Add(QStringLiteral("Trigger"), ftWord);
    track.Add(QStringLiteral("Description"), ftString, 31);
    TrackTable.IndexDefs().Add(QStringLiteral("Reading"), QStringLiteral("ReadingID"), ixPrimary | ixUnique);

    Formulas.FieldDefs().Add(QStringLiteral("FormulaName"), ftString, 20).DisplayLabel = QStringLiteral("Formula Name");
    Formulas.FieldDefs().Add(QStringLiteral("Formula"), ftBlob, 2048);

    for (TkbmMemTable *t : {&Maths, &LogHeaderX}) {
        t->IndexDefs().Add(QStringLiteral("ReadingID"), QStringLiteral("ReadingID"), ixPrimary);
        t->BeforePost = beforePost;
    }

    CardID.FieldDefs().Add(QStringLiteral("Date"), ftDate);
    CardID.FieldDefs().Add(QStringLiteral("CardID"), ftString);
    CardID.FieldDefs().Add(QStringLiteral("Folder"), ftString, 255);
    CardID.IndexDefs().Add(QStringLiteral("CardID_IX"), QStringLiteral("CardID"));

    // The card, settings, maths channels and log reader share SDCard1 and Translations1, so all of
    // them see the same open card and the same tables.
    SDCard1.SetDeviceType(CardLayout::RaceDashDevice);
    Translations1.SetSDCard(&SDCard1);
    // The settings start as a logger without a dash on a logger-only ECU model;
    // their link to the logger (Port) stays empty.
    QLGSettings.SetModel(NoDash);
    QLGSettings.SetFeature(160);
    QLGSettings.SetECUMake(160);
    QLGSettings.SetECUModel(160);
    QLGSettings.SetECUFeature(160);
    QLGSettings.SetSDCard(&SDCard1);
    QLGSettings.SetTranslation(&Translations1);
    MathsChannels1.SetSDCard(&SDCard1);
    LogFile.SetSDCard(&SDCard1);
    LogFile.SetTranslation(&Translations1);
    LogFile.SetSettings(&QLGSettings);
    // These handlers are how a log read through LogFile reaches the tables below.
    LogFile.AfterOpenLog = [this] { LogFileAfterOpenLog(); };
    LogFile.OnEndOfLog = [this](const TLogHeader &h) { LogFileEndOfLog(h); };
    LogFile.OnReadLogDataV3 = [this](const TlogDataV3 &d) { ReadLogDataV3(d); };
}

TQLG_Data::~TQLG_Data() = default;

// ---- maths channels ----

std::vector<int> TQLG_Data::LoadVariables(int n)
{
    // Callers pass n no larger than vars.size(), so names holds exactly n entries.
    const QStringList names = vars.mid(0, n);
    std::vector<int> where(static_cast<size_t>(n));
    // When the evaluator already holds these names in this order, slots 0 to n-1 are reused;
    // otherwise it is cleared and each name takes the slot AddVar returns.
    bool same = F.VarCount() == n;
    for (int i = 0; same && i < n; ++i) same = F.VarName(i) == names[i];
    if (same) {
        std::iota(where.begin(), where.end(), 0);
    } else {
        F.ClearVars();
        for (int i = 0; i < n; ++i) where[size_t(i)] = F.AddVar(names[i]);
    }
    // A variable with no entry in vals is set to 0.
    for (int i = 0; i < n; ++i) F.SetVar(where[size_t(i)], size_t(i) < vals.size() ? vals[size_t(i)] : 0.0);
    // where[i] is the evaluator slot of vars[i].
    return where;
}

void TQLG_Data::LogDataTableBeforePost(TDataSet &)
{
    // With no variables the formulas are not computed for the row.
    const int n = std::min<int>(Num, int(vars.size()));
    if (n <= 0) return;
    // vals is padded with zeros so that every variable has a value.
    if (vals.size() < size_t(n)) vals.resize(size_t(n), 0.0);
    // A variable whose field the table lacks keeps its value from the previous row.
    for (int i = 0; i < n; ++i)
        if (const TField *f = LogDataTable.FindField(vars[i])) vals[size_t(i)] = f->AsFloat();
    const std::vector<int> where = LoadVariables(n);
    // Each formula into the field of its name; one that fails leaves its field empty.
    MathsChannels1.ComputeFormulas(F, [this](const QString &Name, std::optional<double> Value) {
        TField *target = LogDataTable.FieldByName(Name);
        if (Value) target->SetAsFloat(*Value);
        else target->Clear();
        // The value handed back is what the field holds after the set, NaN when it was cleared, so
        // a formula that reads a failed channel gets NaN.
        return target->IsNull() ? std::nan("") : target->AsFloat();
    });
    // The evaluator's values are copied back, so the next posted row starts from them.
    for (int i = 0; i < n; ++i)
        if (where[size_t(i)] >= 0) vals[size_t(i)] = F.Var(where[size_t(i)]);
}

QString TQLG_Data::TestFormula(const QString &Formula, int &ErrorCode)
{
    // Without variables nothing is tested, an empty string is returned and ErrorCode is left as it
    // was.
    const int n = std::min<int>(Num, int(vars.size()));
    if (n <= 0) return QString();
    LoadVariables(n);
    const bool valid = F.Test(Formula);
    // ErrorCode is set even when the formula is valid.
    ErrorCode = F.ErrorPosition();
    if (!valid) return F.ErrorText();
    // Test values for the variables the formula uses that hold none yet; they go
    // to the evaluator only, never into vals.
    for (const QString &symbol : F.UsedVariables(Formula)) {
        const int v = F.FindVar(symbol);
        // A variable the evaluator does not know, or one that is already nonzero, gets no prompt;
        // zero counts as holding no value.
        if (v < 0 || F.Var(v) != 0) continue;
        const std::optional<QString> entry =
            Dialogs().InputText(QStringLiteral("Enter Value"), QStringLiteral("Enter Test value for : ") + F.VarName(v),
                                QStringLiteral("0.0"), false);
        // On cancel the values entered so far stay in the evaluator.
        if (!entry) return QStringLiteral("Operation was Canceled");
        // Text that is not a number is taken as 0.
        F.SetVar(v, StrToFloatDef(*entry, 0));
    }
    try {
        // An evaluation error overwrites ErrorCode with the error's own position.
        return QStringLiteral("Channel Value = ") + F.ComputeStr(Formula);
    } catch (const EFormulaError &e) {
        ErrorCode = e.Position;
        return QStringLiteral("%1 at position %2").arg(e.Message).arg(e.Position);
    }
}

// ---- card-log tables ----

void TQLG_Data::CreateLogHeaderTable()
{
    // The header is closed before its definitions are replaced.
    LogHeader.Close();
    DefineCardLogHeaderFields(LogHeader.FieldDefs());
    LogHeader.CreateDataSet();
}

void TQLG_Data::CreateLogDataTable()
{
    // ChannelList and FChannelSlots are emptied so that they name only the fields defined below; a
    // card of any other type leaves the table with no fields and not created.
    RecordKey = 0;
    LogDataTable.Close();
    TFieldDefs &defs = LogDataTable.FieldDefs();
    defs.Clear();
    CreateLogHeaderTable();
    ChannelList.clear();
    FChannelSlots.clear();
    const uint8_t cardType = SDCard1.SDCardheader.CardType;
    // An ECU-logger card gets RecordType, ReadingID and the fixed channel list of the card's
    // current device.
    if (cardType == CardLayout::CardTypeECULogger) {
        defs.Add(QStringLiteral("RecordType"), ftInteger);
        defs.Add(QStringLiteral("ReadingID"), ftInteger);
        AddDeviceChannels(defs, SDCard1.CurrentDevice);
        PostSessionHeader(LogDataTable);
    } else if (cardType == CardLayout::CardTypeRaceDash) {
        // A race-dash card gets fixed lap, sector and GPS fields, then one float field per used
        // slot of the settings' data dictionary.
        AddRuns(defs, {{"RecordType", 0, ftInteger}, {"ReadingID", 0, ftInteger}, {"Lap_Counter", 0, ftInteger},
                       {"Lap_Number", 0, ftInteger}, {"Lap_Marker", 0, ftInteger}, {"Lap_Time"}, {"Lap_Running_Time"},
                       {"Lap_Difference"}, {"Sector_Number"}, {"Sector_Marker"}, {"Sector_Time"},
                       {"Sector_Running_Time"}, {"Sector_Difference"}, {"Log_Time"}, {"GPSLat", 0, ftInteger},
                       {"GPSLong", 0, ftInteger}, {"GPSAlt", 0, ftInteger}, {"LapID", 0, ftInteger},
                       {"GPS_Lap_Distance"}, {"GPSSpeed"}});
        const TDataDictionaryV3 &dict = QLGSettings.QLGMemBlock1.DataDict;
        // The slot count is bounded by both NumberOfChannels and the array, so a larger
        // NumberOfChannels reads no further than the array.
        const size_t count = std::min<size_t>(dict.NumberOfChannels, dict.LogChannels.size());
        for (size_t i = 0; i < count; ++i) {
            const uint8_t channel = dict.LogChannels[i];
            if (channel == TDataDictionaryV3::EmptySlot) continue;
            QString name;
            if (channel < Translations1.TranslationTablesV3.size()) {
                const auto &raw = Translations1.TranslationTablesV3[channel].Name;
                // The text starts after the name's first byte and runs Length() bytes; a channel
                // number beyond the translation tables leaves the name empty.
                name = FromWin1252(std::span<const uint8_t>(raw.Raw.data() + 1, raw.Length()));
            }
            name.replace(QLatin1Char(' '), QLatin1Char('_'));
            // A channel whose translation carries no name still has its data.
            if (name.trimmed().isEmpty()) name = QStringLiteral("Channel_%1").arg(channel);
            // A name already defined gets its slot appended: two slots 3 and 7 named "RPM" give
            // "RPM" and "RPM_7".
            if (defs.IndexOf(name) >= 0) name += QStringLiteral("_%1").arg(i);
            defs.Add(name, ftFloat);
            ChannelList << name;
            // FChannelSlots[k] is the dictionary slot of ChannelList[k]; ReadLogDataV3 depends on
            // this parallel order.
            FChannelSlots.push_back(int(i));
        }
        PostSessionHeader(LogDataTable);
    }
}

void TQLG_Data::ReadLogDataV3(const TlogDataV3 &Data)
{
    // Only race-dash records are stored; the table is built on the first record if it is not open.
    if (SDCard1.SDCardheader.CardType != CardLayout::CardTypeRaceDash) return;
    if (!LogDataTable.Active()) CreateLogDataTable();
    TkbmMemTable &t = LogDataTable;
    const auto set = [&t](const char *name, double v) { t.FieldByName(QString::fromLatin1(name))->SetAsFloat(v); };
    t.Append();
    t.FieldByName(QStringLiteral("ReadingID"))->SetAsInteger(int(Data.RecordID));
    t.FieldByName(QStringLiteral("RecordType"))->SetAsInteger(SampleRow);
    // Lap_Counter is always 1, and the difference and distance fields are always 0.
    t.FieldByName(QStringLiteral("Lap_Counter"))->SetAsInteger(1);
    t.FieldByName(QStringLiteral("Lap_Number"))->SetAsInteger(Data.LapNumber);
    t.FieldByName(QStringLiteral("Lap_Marker"))->SetAsInteger(Data.LapMarker);
    set("Lap_Time", Data.LapTime);
    set("Lap_Running_Time", Data.TrackTime);
    set("Lap_Difference", 0);
    set("Sector_Number", Data.SectorNumber);
    set("Sector_Marker", Data.SectorMarker);
    set("Sector_Time", Data.SectorTime);
    set("Sector_Running_Time", Data.TrackTime);
    set("Sector_Difference", 0);
    set("Log_Time", Data.TrackTime);
    // The GPS values are stored as integers, matching their field types.
    t.FieldByName(QStringLiteral("GPSLat"))->SetAsInteger(Data.GPSLat);
    t.FieldByName(QStringLiteral("GPSLong"))->SetAsInteger(Data.GPSLong);
    t.FieldByName(QStringLiteral("GPSAlt"))->SetAsInteger(Data.GPSAlt);
    set("GPS_Lap_Distance", 0);
    set("GPSSpeed", Data.Speed);
    // Each slot into the field defined for it (a repeated name has its own field).
    for (size_t k = 0; k < FChannelSlots.size() && k < size_t(ChannelList.size()); ++k)
        t.FieldByName(ChannelList[qsizetype(k)])->SetAsFloat(Data.ChannelData[size_t(FChannelSlots[k])]);
    // Posting runs LogDataTableBeforePost, which computes the maths channels into this row.
    t.Post();
}

void TQLG_Data::LogFileAfterOpenLog()
{
    // Defines the fields of a log file's table but neither creates nor opens it; ChannelList gets
    // every fixed field except RecordType, Sector_Number and GPSSpeed.
    LogDataTable.Close();
    LogHeader.Close();
    ChannelList.clear();
    FChannelSlots.clear();
    TFieldDefs &defs = LogDataTable.FieldDefs();
    defs.Clear();
    const std::pair<const char *, TFieldType> fields[] = {
        {"RecordType", ftInteger},       {"GPSLat", ftInteger},           {"GPSLong", ftInteger},
        {"GPSAlt", ftInteger},           {"Lap_Marker", ftInteger},       {"Sector_Marker", ftInteger},
        {"Lap_Counter", ftInteger},      {"Lap_Number", ftInteger},       {"Lap_Time", ftFloat},
        {"Lap_Running_Time", ftFloat},   {"Lap_Difference", ftFloat},     {"Sector_Number", ftInteger},
        {"Sector_Time", ftFloat},        {"Sector_Running_Time", ftFloat}, {"Sector_Difference", ftFloat},
        {"Log_Time", ftFloat},           {"ReadingID", ftInteger},        {"LapID", ftInteger},
        {"GPS_Lap_Distance", ftFloat},   {"GPSSpeed", ftFloat}};
    for (const auto &[name, type] : fields) {
        const QString n = QString::fromLatin1(name);
        defs.Add(n, type);
        if (n != QLatin1String("RecordType") && n != QLatin1String("Sector_Number") && n != QLatin1String("GPSSpeed"))
            ChannelList << n;
    }
    // The header takes the session fields only: Driver to Lane.
    TFieldDefs &header = LogHeader.FieldDefs();
    DefineCardLogHeaderFields(header);
    auto &items = header.Items();
    // The Driver cut comes first, and Lane is then searched in the shortened list; of the card
    // header's fields, Driver to Lane inclusive leaves 22.
    items.erase(items.begin(), items.begin() + header.IndexOf(QStringLiteral("Driver")));
    items.erase(items.begin() + header.IndexOf(QStringLiteral("Lane")) + 1, items.end());

    QHash<QString, int> repeats; // lower-case name -> repeats so far
    for (const auto &[slot, raw] : LogFile.NamedChannels()) {
        // A stored name equal to a field already defined is skipped, and the check uses the name
        // before it is cleaned.
        if (defs.IndexOf(raw) >= 0) continue;
        QString name = raw;
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        name.remove(QLatin1Char('.'));
        name.replace(QLatin1Char('-'), QLatin1Char('_'));
        // A name made only of the characters removed above still names a channel.
        if (name.trimmed().isEmpty()) name = QStringLiteral("Channel_%1").arg(slot + 1);
        // Repeats are counted per cleaned lower-case name, case ignored: two slots named "Oil
        // Temp" give "Oil_Temp" and then "Oil_Temp_1".
        if (ChannelList.contains(name, Qt::CaseInsensitive)) name += QStringLiteral("_%1").arg(++repeats[name.toLower()]);
        ChannelList << name;
        defs.Add(name, ftFloat);
    }
}

void TQLG_Data::LogFileEndOfLog(const TLogHeader &) { Dialogs().ShowMessage(QStringLiteral("Log Extraction Complete")); }

// ---- extra log tables ----

int TQLG_Data::AddLogTable(const QString &FileName)
{
    // LogCount rises on every call, including the calls turned away below.
    ++LogCount;
    if (OpenLogs.contains(FileName)) return -1;
    // Slots 1 to 4 hold the extra tables; a fifth has no place.
    if (LogCount < 1 || LogCount >= LogSlots) return -1;
    auto table = std::make_unique<TkbmMemTable>();
    // The table is loaded and stored at index LogCount, which is returned.
    table->LoadFromFile(FileName);
    LogDataArray[size_t(LogCount)] = std::move(table);
    OpenLogs << FileName;
    return LogCount;
}

int TQLG_Data::RemoveLogTable(int LogIndex)
{
    // The slot gets a new empty table rather than being erased, so the indexes of the other tables
    // stay valid; LogCount is not changed.
    if (LogIndex > LogCount) return -1;
    if (LogIndex >= 1 && LogIndex < LogSlots) LogDataArray[size_t(LogIndex)] = std::make_unique<TkbmMemTable>();
    return LogCount;
}

// ---- screen template record ----

void TQLG_Data::ReadConfigFromFile()
{
    // Only the record with RecordType "ECUCONFIG" and RecID 1 is read; without it ConfigImage is
    // left as it was.
    if (!TemplateData.Active()
        || !TemplateData.Locate(QStringLiteral("RecordType;RecID"), QVariantList{QStringLiteral("ECUCONFIG"), 1}))
        return;
    const auto copyOut = [this](const char *sizeField, const char *dataField, size_t offset) {
        // A part whose offset lies beyond the image is skipped.
        if (offset >= ConfigImage.size()) return;
        const TField *size = TemplateData.FindField(QString::fromLatin1(sizeField));
        const TField *data = TemplateData.FindField(QString::fromLatin1(dataField));
        if (!size || !data) return;
        const QByteArray bytes = data->AsBytes();
        // Never more than the record holds, the buffer takes or the image has room for.
        const qsizetype n = std::min<qsizetype>({qsizetype(std::max(size->AsInteger(), 0)), bytes.size(),
                                                 qsizetype(TemplateBufferSize), qsizetype(ConfigImage.size() - offset)});
        // Example: DataSize1 says 30000 but the blob holds 23552 bytes, so 23552 are copied; a
        // negative size copies nothing.
        std::copy_n(bytes.constData(), n, ConfigImage.begin() + ptrdiff_t(offset));
    };
    copyOut("DataSize", "Data", 0);
    // Data1 fills the image from byte 32768 on.
    copyOut("DataSize1", "Data1", ConfigSecondHalf);
}

void TQLG_Data::SaveTemplateToFile(const QString &FileName)
{
    if (!TemplateData.Active()) return;
    // The existing record is updated, otherwise a new one is appended with its keys set.
    if (TemplateData.Locate(QStringLiteral("RecordType;RecID"), QVariantList{QStringLiteral("ECUCONFIG"), 1})) {
        TemplateData.Edit();
    } else {
        TemplateData.Append();
        TemplateData.FieldByName(QStringLiteral("RecID"))->SetAsInteger(1);
        TemplateData.FieldByName(QStringLiteral("RecordType"))->SetAsString(QStringLiteral("ECUCONFIG"));
    }
    const auto part = [this](size_t offset, size_t size) {
        // A part is cut to the bytes the image has from its offset on.
        if (offset >= ConfigImage.size()) return QByteArray();
        const size_t n = std::min(size, ConfigImage.size() - offset);
        return QByteArray(reinterpret_cast<const char *>(ConfigImage.data() + offset), qsizetype(n));
    };
    TemplateData.FieldByName(QStringLiteral("SoftwareVersion"))->SetAsInteger(1);
    TemplateData.FieldByName(QStringLiteral("DataVersion"))->SetAsInteger(1);
    // The sizes written are fixed rather than the lengths of the parts: Data holds bytes 0 to
    // 32767, Data1 the next 23552, ending at 56320.
    TemplateData.FieldByName(QStringLiteral("DataSize"))->SetAsInteger(32768);
    TemplateData.FieldByName(QStringLiteral("DataSize1"))->SetAsInteger(23552);
    TemplateData.FieldByName(QStringLiteral("RecID"))->SetAsInteger(1);
    TemplateData.FieldByName(QStringLiteral("Data"))->SetAsBytes(part(0, ConfigSecondHalf));
    TemplateData.FieldByName(QStringLiteral("Data1"))->SetAsBytes(part(ConfigSecondHalf, 23552));
    TemplateData.Post();
    // The whole dataset is saved, not only this record.
    TemplateData.SaveToFile(FileName);
}

// ---- dash screens on the card ----

void TQLG_Data::LoadScreens()
{
    // The current screen bytes are the starting point, so a section not copied keeps its old
    // content; section i is sector 71 + i and lands at byte i * SectorSize, and the bytes are
    // parsed back into ScreenData at the end.
    auto bytes = ScreenData.ToBytes();
    std::array<uint8_t, CardLayout::SectorSize> sector{};
    for (size_t i = 0; i < TQLGScreens::SectionCount; ++i)
        if (!SDCard1.ReadSDCardSectors(0, ScreenFirstSector + int64_t(i), sector))
            std::copy(sector.begin(), sector.end(), bytes.begin() + ptrdiff_t(i * CardLayout::SectorSize));
    ScreenData = TQLGScreens::Read(bytes);
}

void TQLG_Data::SaveScreens()
{
    auto bytes = ScreenData.ToBytes();
    const uint8_t delay = QLGSettings.QLGMemBlock1.Settings.ScreenDelay;
    // The settings' screen delay goes into byte 110 of the first and of the second
    // TFormParameters-sized block; the bytes are then parsed back so ScreenData holds it too.
    bytes[110] = delay;
    bytes[TFormParameters::Size + 110] = delay;
    ScreenData = TQLGScreens::Read(bytes);
    // Each section is written to its own sector, then the card header is saved.
    for (size_t i = 0; i < TQLGScreens::SectionCount; ++i)
        SDCard1.WriteSDCardSectors(0, ScreenFirstSector + int64_t(i),
                                   CBytes(bytes.data() + i * CardLayout::SectorSize, CardLayout::SectorSize));
    SDCard1.SaveHeader(true, false, false, false);
}

// ---- card backups ----

void TQLG_Data::RemoveBackup()
{
    // Without a backup folder there is nothing of the card's to delete.
    if (QLGCardIDBackup.isEmpty()) return;
    const QDir folder(QLGCardIDBackup);
    // The pauses between the files hold the tuner's input as every wait does.
    const quillon::TLinkWaitScope wait([] { return QStringLiteral("the card's backup to be removed"); });
    // The eight files of a card backup inside its folder.
    const char *const files[] = {"GaugeParam.prm", "PWMLoop.prm", "Settings.prm", "Translation.prm",
                                 "Maths.prm",      "Screen1.scn", "Screen2.scn",  "Screen3.scn"};
    for (size_t i = 0; i < std::size(files); ++i) {
        QFile::remove(folder.filePath(QString::fromLatin1(files[i])));
        // 500 ms between files and none after the last: seven pauses for eight files, about 3.5 s.
        if (i + 1 < std::size(files)) UdpEndpoint::WaitMs(500);
    }
    // The current CardID row is deleted and the list is saved to CardIDFile when that name is set.
    if (CardID.Active() && !CardID.IsEmpty()) CardID.Delete();
    if (CardID.Active() && !CardIDFile.isEmpty()) CardID.SaveToFile(CardIDFile);
    // Both names are cleared, so a later call returns at the top.
    QLGCardIDBackup.clear();
    QLGCardID.clear();
}

#include "moc_LoggerDataModule.cpp"
