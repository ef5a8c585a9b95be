// Tune, screen template, target air/fuel and calibration files.
//
// All four kinds are client datasets with one record schema: one record per memory
// block, found by ("RecordType", "RecID"), with "DataSize"/"Data" and
// "Datasize1"/"Data1", "Datasize2"/"Data2" carrying the block bytes. Files are
// outside input: every copy into an image is bounded by the stored size, the block
// size and the real length of the stored bytes, and a file that cannot be read or
// lacks the schema is refused before anything changes.

#include "DMVyk1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

#include "ByteCodec.h"
#include "ImageGate.h"
#include "RevLimits.h"
#include "TranslationRecord.h"
#include "EcuRecords.h"
#include "GaugeRecord.h"
#include "TranslationConvert.h"

using namespace quillon::shell;

namespace {

constexpr int DataFieldSize = 32768;
constexpr int SoftwareVersionCurrent = 2;
constexpr int DataVersionCurrent = 1;

const QString FRecordType = QStringLiteral("RecordType");
const QString FRecID = QStringLiteral("RecID");
const QString KeyFields = QStringLiteral("RecordType;RecID");

// Off-chip areas 1 to 4 of MapImage as the tune stores them.
struct OffChipArea
{
    const char *type;
    size_t first;
    size_t size;
};
constexpr OffChipArea OffChipAreas[] = {
    {"ECUOFFCHIP", 0, 16384},
    {"ECUOFFCHIP2", 16384, 19968},
    {"ECUOFFCHIP3", 36352, 13824},
    {"ECUOFFCHIP4", 50176, 13824},
};

// The configuration image is stored in two fields: its first 32768 bytes, then the
// remaining 23552.
constexpr size_t ConfigFirstHalf = 32768;
constexpr size_t ConfigSecondHalf = 23552;

// One size/data pair to write.
struct Part
{
    const char *sizeField;
    const char *dataField;
    std::span<const uint8_t> bytes;
};

struct RecordOut
{
    QString type;
    std::optional<int> model;   // "ECUModel", "ECUVersion": not written when empty
    std::optional<int> version;
    int features1 = 0;          // written where the dataset has the field
    std::vector<Part> parts;
};

void SetIfPresent(TDataSet &ds, const QString &name, const QVariant &v)
{
    if (TField *f = ds.FindField(name)) f->SetValue(v);
}

bool Find(TDataSet &ds, const QString &type)
{
    return ds.Locate(KeyFields, QVariantList{type, 1});
}

// Locates the record (type, 1) and edits it, or inserts it; sets the fields; posts.
void WriteRecord(TDataSet &ds, const RecordOut &r)
{
    if (Find(ds, r.type)) {
        ds.Edit();
    } else {
        ds.Insert();
        ds.FieldByName(FRecID)->SetAsInteger(1);
        ds.FieldByName(FRecordType)->SetAsString(r.type);
    }
    if (r.model) SetIfPresent(ds, QStringLiteral("ECUModel"), *r.model);
    if (r.version) SetIfPresent(ds, QStringLiteral("ECUVersion"), *r.version);
    SetIfPresent(ds, QStringLiteral("Features1"), r.features1);
    SetIfPresent(ds, QStringLiteral("Features2"), 0);
    SetIfPresent(ds, QStringLiteral("SoftwareVersion"), SoftwareVersionCurrent);
    SetIfPresent(ds, QStringLiteral("DataVersion"), DataVersionCurrent);
    for (const Part &p : r.parts) {
        ds.FieldByName(QString::fromLatin1(p.sizeField))->SetAsInteger(int(p.bytes.size()));
        ds.FieldByName(QString::fromLatin1(p.dataField))
            ->SetAsBytes(QByteArray(reinterpret_cast<const char *>(p.bytes.data()), qsizetype(p.bytes.size())));
    }
    ds.Post();
}

int IntField(const TDataSet &ds, const QString &name)
{
    const TField *f = ds.FindField(name);
    return (f && !f->IsNull()) ? f->AsInteger() : 0;
}

// A stored size as a count of bytes: read at full width, so a size field of an
// unsigned type holds sizes up to 2^32 - 1; an empty or negative size is none.
uint64_t StoredSize(const TDataSet &ds, const QString &name)
{
    const TField *f = ds.FindField(name);
    const qint64 v = (f && !f->IsNull()) ? f->Value().toLongLong() : 0;
    return v > 0 ? uint64_t(v) : 0;
}

// Copies a stored field into a block: the stored size's number of bytes, never more
// than the block, taken from the stored bytes and zero where they fall short. Bytes
// of the block past the stored size keep their values.
void CopyOut(const TDataSet &ds, const char *sizeField, const char *dataField, std::span<uint8_t> block)
{
    const size_t n = size_t(std::min<uint64_t>(StoredSize(ds, QString::fromLatin1(sizeField)), block.size()));
    QByteArray bytes;
    if (const TField *f = ds.FindField(QString::fromLatin1(dataField)); f && !f->IsNull()) bytes = f->AsBytes();
    const size_t m = std::min(n, size_t(bytes.size()));
    if (m > 0) std::memcpy(block.data(), bytes.constData(), m);
    std::fill(block.begin() + std::ptrdiff_t(m), block.begin() + std::ptrdiff_t(n), uint8_t(0));
}

// The gauge fields of a template outside the gauge record's schema, one line each
// ("screen 1, gauge 3: NumberofTicks = ..."): the template's image bytes laid over
// the current image, as ReadConfigFromFile would copy them.
QStringList TemplateGaugeProblems(TDataSet &ds, std::span<const uint8_t> current)
{
    QStringList out;
    if (!Find(ds, QStringLiteral("ECUCONFIG"))) return out;
    std::vector<uint8_t> image(current.begin(), current.end());
    const std::span<uint8_t> config(image);
    CopyOut(ds, "DataSize", "Data", config.first(ConfigFirstHalf));
    CopyOut(ds, "Datasize1", "Data1", config.subspan(ConfigFirstHalf, ConfigSecondHalf));
    for (size_t form = 0; form < ConfigFormCount; ++form)
        for (const quillon::gauges::TGaugeFieldProblem &p :
             quillon::gauges::CheckGaugeSlots(config.subspan(GaugePropertiesOffset(form, 0), ConfigScreenStride)))
            out << QStringLiteral("screen %1, %2").arg(form).arg(p.Text());
    return out;
}

// Both analyser maps or nothing: a part of them would leave the target map the image
// held before beside the file's measured one.
bool HoldsWholeAutoTune(TDataSet &ds, size_t size)
{
    const TField *data = Find(ds, QStringLiteral("ECUAUTOTUNE")) ? ds.FindField(QStringLiteral("Data")) : nullptr;
    const QByteArray bytes = data && !data->IsNull() ? data->AsBytes() : QByteArray();
    return data && StoredSize(ds, QStringLiteral("DataSize")) >= size && size_t(bytes.size()) >= size;
}

enum class FieldClass { Text, Integer, Boolean, Bytes };

FieldClass ClassOf(TFieldType t)
{
    switch (t) {
    case ftString:
    case ftWideMemo: return FieldClass::Text;
    case ftBoolean: return FieldClass::Boolean;
    case ftBytes:
    case ftBlob: return FieldClass::Bytes;
    default: return FieldClass::Integer;
    }
}

bool IsIntegerType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLongWord;
}

// What is wrong with a loaded dataset's schema for the kind; empty when it fits.
// Every field of the record schema is a plain stored field: one the file marks
// calculated would be left out of the next save, with every block it carries.
QString SchemaProblem(const TFieldDefs &have, bool tune)
{
    TFieldDefs want;
    TDMVyk1::DefineTuneFields(want, tune);
    for (const TFieldDef &w : want.Items()) {
        const int i = have.IndexOf(w.Name);
        if (i < 0) return QStringLiteral("the field \"%1\" is missing").arg(w.Name);
        const TFieldDef &h = have[i];
        if (h.FieldKind != fkData) return QStringLiteral("the field \"%1\" is not a stored field").arg(w.Name);
        const FieldClass c = ClassOf(w.DataType);
        bool ok = false;
        switch (c) {
        case FieldClass::Text: ok = h.DataType == ftString || h.DataType == ftWideMemo; break;
        case FieldClass::Boolean: ok = h.DataType == ftBoolean; break;
        case FieldClass::Integer: ok = IsIntegerType(h.DataType); break;
        case FieldClass::Bytes:
            ok = h.DataType == ftBlob || (h.DataType == ftBytes && h.Size >= DataFieldSize);
            break;
        }
        if (!ok) return QStringLiteral("the field \"%1\" has the wrong type").arg(w.Name);
    }
    return {};
}

QString KindName(TDMVyk1::TFileKind k)
{
    switch (k) {
    case TDMVyk1::TFileKind::Tune: return QStringLiteral("tune");
    case TDMVyk1::TFileKind::Template: return QStringLiteral("screen template");
    case TDMVyk1::TFileKind::AutoTune: return QStringLiteral("target air/fuel or calibration");
    }
    return {};
}

QString Quoted(const QString &fileName) { return QLatin1Char('"') + QFileInfo(fileName).fileName() + QLatin1Char('"'); }

uint16_t Word(const std::array<uint8_t, 1024> &img, uint32_t loc)
{
    return quillon::GetU16LE(img, loc - TVykComPort::ParameterFirstLoc);
}
void SetWord(std::array<uint8_t, 1024> &img, uint32_t loc, uint16_t v)
{
    quillon::SetU16LE(img, loc - TVykComPort::ParameterFirstLoc, v);
}

// ---------------------------------------------------------------- record sizes

// A size/data pair of a record and the number of bytes its block takes.
struct SizedPart
{
    const char *sizeField;
    const char *dataField;
    size_t size;
};

// What is wrong with one size/data pair of the current record; empty when it is
// absent (no size and no data: the block keeps what it holds) or holds exactly its
// block. A size other than the block's, or data shorter than the size, would load
// part of a block or fill it with zeros.
QString PartProblem(const TDataSet &ds, const QString &type, const SizedPart &part, bool required = false)
{
    const TField *size = ds.FindField(QString::fromLatin1(part.sizeField));
    const TField *data = ds.FindField(QString::fromLatin1(part.dataField));
    const qsizetype have = data && !data->IsNull() ? data->AsBytes().size() : 0;
    const bool noSize = !size || size->IsNull();
    if (noSize && have == 0) {
        if (!required) return {};
        return QStringLiteral("its %1 record holds nothing in %2 where the block takes %3 bytes")
            .arg(type, QString::fromLatin1(part.dataField))
            .arg(part.size);
    }
    const qint64 stored = noSize ? 0 : size->Value().toLongLong();
    if (stored != qint64(part.size))
        return QStringLiteral("its %1 record gives %2 %3 bytes where the block takes %4")
            .arg(type, QString::fromLatin1(part.sizeField))
            .arg(stored)
            .arg(part.size);
    if (have < qsizetype(part.size))
        return QStringLiteral("its %1 record holds %2 bytes in %3 where %4 says %5")
            .arg(type)
            .arg(have)
            .arg(QString::fromLatin1(part.dataField), QString::fromLatin1(part.sizeField))
            .arg(part.size);
    return {};
}

// A model or version that is no byte would become another model.
QString IdentityProblem(const TDataSet &ds, const QString &type)
{
    for (const char *name : {"ECUModel", "ECUVersion"}) {
        const TField *f = ds.FindField(QString::fromLatin1(name));
        if (!f || f->IsNull()) continue;
        const qint64 v = f->Value().toLongLong();
        if (v < 0 || v > 255)
            return QStringLiteral("its %1 record gives %2 %3, outside 0 to 255").arg(type, QString::fromLatin1(name)).arg(v);
    }
    return {};
}

} // namespace

// The sizes of every record a tune may hold, checked before anything is read.
QString TDMVyk1::TuneRecordProblem(TDataSet &ds)
{
    TVykComPort &p = *ComPort1;
    struct Rec
    {
        QString type;
        std::vector<SizedPart> parts;
    };
    std::vector<Rec> recs = {
        {QStringLiteral("ECUONCHIP"),
         {{"DataSize", "Data", p.ParameterImage.size()},
          {"Datasize1", "Data1", p.OnChipBlock2Image.size()},
          {"Datasize2", "Data2", p.OnChipBlock3Image.size()}}},
        {QStringLiteral("AUXNOTES"), {{"DataSize", "Data", AuxNotesImage().size()}}},
        {QStringLiteral("ECUAUTOTUNE"), {{"DataSize", "Data", AutoTuneImageSize}}},
        {QStringLiteral("ECUCONFIG"), {{"DataSize", "Data", ConfigFirstHalf}, {"Datasize1", "Data1", ConfigSecondHalf}}},
    };
    for (const OffChipArea &a : OffChipAreas) recs.push_back({QString::fromLatin1(a.type), {{"DataSize", "Data", a.size}}});
    for (const Rec &r : recs) {
        if (!Find(ds, r.type)) continue;
        if (QString problem = IdentityProblem(ds, r.type); !problem.isEmpty()) return problem;
        // The parameter block is cleared before a tune is read: an on-chip record that
        // gives none of it would leave zeros (no cylinders) in its place. The other
        // blocks keep what they hold when a record gives none.
        for (const SizedPart &part : r.parts) {
            const bool required = r.type == QLatin1String("ECUONCHIP") && part.dataField == std::string_view("Data");
            if (QString problem = PartProblem(ds, r.type, part, required); !problem.isEmpty()) return problem;
        }
    }
    if (Find(ds, QStringLiteral("ECUTRANS"))) {
        // The older layout of the translation records is smaller.
        const bool current = IntField(ds, QStringLiteral("SoftwareVersion")) == SoftwareVersionCurrent;
        const SizedPart part{"DataSize", "Data", current ? TranslationData().size() : TranslationDataOld().size()};
        if (QString problem = IdentityProblem(ds, QStringLiteral("ECUTRANS")); !problem.isEmpty()) return problem;
        if (QString problem = PartProblem(ds, QStringLiteral("ECUTRANS"), part); !problem.isEmpty()) return problem;
    }
    return {};
}

namespace {

// Everything reading a tune changes, kept so that a refused tune can be undone.
struct TuneSnapshot
{
    explicit TuneSnapshot(TDMVyk1 &dm)
        : parameter(dm.ComPort1->ParameterImage), block2(dm.ComPort1->OnChipBlock2Image),
          block3(dm.ComPort1->OnChipBlock3Image), map(dm.ComPort1->MapImage), config(dm.ComPort1->ConfigImage),
          trans(dm.ComPort1->TranslationData), transOld(dm.ComPort1->TranslationDataOld),
          version(dm.ComPort1->VersionBlockImage), tail(dm.ComPort1->VersionBlockTail),
          notes(dm.AuxNotesImage().begin(), dm.AuxNotesImage().end()), autoTune(dm.AutoTuneImage()),
          fileModel(dm.ComPort1->FileECUModel()), readFromECU(dm.ComPort1->AlreadyReadFromECU),
          scale1(dm.LoadedInjectScale1), scale2(dm.LoadedInjectScale2)
    {
    }
    void Restore(TDMVyk1 &dm) const
    {
        TVykComPort &p = *dm.ComPort1;
        p.ParameterImage = parameter;
        p.OnChipBlock2Image = block2;
        p.OnChipBlock3Image = block3;
        p.MapImage = map;
        p.ConfigImage = config;
        p.TranslationData = trans;
        p.TranslationDataOld = transOld;
        p.VersionBlockImage = version;
        p.VersionBlockTail = tail;
        std::copy(notes.begin(), notes.end(), dm.AuxNotesImage().begin());
        dm.SetAutoTuneImage(autoTune);
        p.SetFileECUModel(fileModel);
        p.AlreadyReadFromECU = readFromECU;
        dm.LoadedInjectScale1 = scale1;
        dm.LoadedInjectScale2 = scale2;
    }
    decltype(TVykComPort::ParameterImage) parameter;
    decltype(TVykComPort::OnChipBlock2Image) block2;
    decltype(TVykComPort::OnChipBlock3Image) block3;
    decltype(TVykComPort::MapImage) map;
    decltype(TVykComPort::ConfigImage) config;
    decltype(TVykComPort::TranslationData) trans;
    decltype(TVykComPort::TranslationDataOld) transOld;
    decltype(TVykComPort::VersionBlockImage) version;
    decltype(TVykComPort::VersionBlockTail) tail;
    std::vector<uint8_t> notes;
    std::array<uint8_t, AutoTuneImageSize> autoTune;
    uint16_t fileModel;
    bool readFromECU;
    uint8_t scale1, scale2;
};

} // namespace

void TDMVyk1::DefineTuneFields(TFieldDefs &Defs, bool WithFeatures)
{
    Defs.Clear();
    Defs.Add(QStringLiteral("RecordType"), ftString, 20);
    Defs.Add(QStringLiteral("RecID"), ftInteger);
    Defs.Add(QStringLiteral("ECUModel"), ftInteger);
    Defs.Add(QStringLiteral("ECUVersion"), ftInteger);
    Defs.Add(QStringLiteral("ECURelease"), ftInteger);
    Defs.Add(QStringLiteral("SoftwareVersion"), ftInteger);
    Defs.Add(QStringLiteral("DataVersion"), ftInteger);
    if (WithFeatures) {
        Defs.Add(QStringLiteral("Features1"), ftWord);
        Defs.Add(QStringLiteral("Features2"), ftWord);
    }
    Defs.Add(QStringLiteral("ShowForm"), ftBoolean);
    Defs.Add(QStringLiteral("DataSize"), ftInteger);
    for (int i = 1; i <= 5; ++i) Defs.Add(QStringLiteral("Datasize%1").arg(i), ftInteger);
    Defs.Add(QStringLiteral("Data"), ftBytes, DataFieldSize);
    for (int i = 1; i <= 5; ++i) Defs.Add(QStringLiteral("Data%1").arg(i), ftBytes, DataFieldSize);
}

std::unique_ptr<TClientDataSet> TDMVyk1::LoadChecked(const QString &FileName, TFileKind Kind)
{
    auto ds = std::make_unique<TClientDataSet>();
    try {
        ds->LoadFromFile(FileName);
    } catch (const EDatabaseError &e) {
        LastFileError = QStringLiteral("%1 cannot be opened as a %2 file: %3")
                            .arg(Quoted(FileName), KindName(Kind), e.Message);
        return nullptr;
    } catch (const std::bad_alloc &) {
        LastFileError = QStringLiteral("%1 cannot be opened as a %2 file: not enough memory")
                            .arg(Quoted(FileName), KindName(Kind));
        return nullptr;
    }
    const QString problem = SchemaProblem(ds->FieldDefs(), Kind == TFileKind::Tune);
    if (!problem.isEmpty()) {
        LastFileError = QStringLiteral("%1 is not a %2 file: %3").arg(Quoted(FileName), KindName(Kind), problem);
        return nullptr;
    }
    // The writers leave fields of the schema empty ("ECURelease", "ShowForm"): a file
    // that marks any field required must not make every later save fail.
    for (TFieldDef &d : ds->FieldDefs().Items()) d.Required = false;
    LastFileError.clear();
    return ds;
}

bool TDMVyk1::SaveDataSet(TClientDataSet &DataSet, const QString &FileName)
{
    try {
        DataSet.SaveToFile(FileName);
    } catch (const EDatabaseError &e) {
        LastFileError = QStringLiteral("%1 could not be saved: %2").arg(Quoted(FileName), e.Message);
        return false;
    }
    LastFileError.clear();
    return true;
}

bool TDMVyk1::LoadTuneFile(const QString &FileName)
{
    auto ds = LoadChecked(FileName, TFileKind::Tune);
    if (!ds) return false;
    PreviousDataTable = std::move(DataTable);
    DataTable = std::move(ds);
    LoadedTuneFileName = FileName;
    return true;
}

bool TDMVyk1::LoadTemplateFile(const QString &FileName)
{
    auto ds = LoadChecked(FileName, TFileKind::Template);
    if (!ds) return false;
    if (Find(*ds, QStringLiteral("ECUCONFIG"))) {
        for (const SizedPart &part : {SizedPart{"DataSize", "Data", ConfigFirstHalf}, SizedPart{"Datasize1", "Data1", ConfigSecondHalf}}) {
            if (const QString problem = PartProblem(*ds, QStringLiteral("ECUCONFIG"), part); !problem.isEmpty()) {
                LastFileError = QStringLiteral("The screen template %1 was not opened: %2").arg(Quoted(FileName), problem);
                return false;
            }
        }
    }
    // Checked whole before anything changes: a template with a gauge out of its
    // schema is refused.
    const QStringList problems = TemplateGaugeProblems(*ds, ComPort1->ConfigImage);
    if (!problems.isEmpty()) {
        LastFileError = QStringLiteral("%1 is not a screen template file: %2").arg(Quoted(FileName), problems.front());
        return false;
    }
    TemplateData = std::move(ds);
    return true;
}

void TDMVyk1::LoadDefaultTemplate()
{
    TemplateData = std::make_unique<TClientDataSet>();
    DefineTuneFields(TemplateData->FieldDefs(), false);
    TemplateData->CreateDataSet();
    // A default template that cannot be read counts as none. One whose gauges hold
    // values out of their ranges is used with those fields at their defaults
    // (ReadConfigFromFile), and says so once the program shows.
    if (QFileInfo::exists(DefaultTemplateFileName)) {
        if (auto ds = LoadChecked(DefaultTemplateFileName, TFileKind::Template)) {
            QStringList problems = TemplateGaugeProblems(*ds, ComPort1->ConfigImage);
            if (!problems.isEmpty()) {
                constexpr qsizetype shown = 10;
                const qsizetype more = problems.size() - shown;
                if (more > 0) problems = problems.first(shown) << QStringLiteral("and %1 more").arg(more);
                StartupWarnings << QStringLiteral("%1 holds gauge settings out of their ranges; their defaults are used:\n%2")
                                       .arg(Quoted(DefaultTemplateFileName), problems.join(QLatin1Char('\n')));
            }
            TemplateData = std::move(ds);
        }
    }
    ReadConfigFromFile();
}

bool TDMVyk1::SaveTuneToFile(bool SaveConfig, const QString &FileName)
{
    if (!DataTable || !DataTable->Active()) return false;
    TVykComPort &p = *ComPort1;

    // The rev limits go inside what the restriction level allows; traction control's
    // limit is cleared. The values stay in the image, so the next ECU write carries
    // them, and what changed is told.
    LastSaveCapped.clear();
    const uint8_t level = RestrictionLevel();
    std::vector<quillon::revlimits::TSetting> capped;
    LastSaveCapped = quillon::revlimits::CapImage(p.ParameterImage, level, &capped);
    // A limit the save changed is now behind the ECU (unless the ECU already holds the
    // new value): pending, shown so. The limits it left alone are what they were, sent
    // or not, so the message names every change it made and nothing else turns red.
    for (const quillon::revlimits::TSetting &s : capped)
        p.NoteStored(s.Location, true, true, quillon::GetU16LE(p.ParameterImage, s.Location - TVykComPort::ParameterFirstLoc));

    const int model = p.ECUModel();
    const int version = p.ECUVersion();
    try {
        TDataSet &ds = *DataTable;
        WriteRecord(ds, {QStringLiteral("ECUONCHIP"), model, version, level,
                         {{"DataSize", "Data", p.ParameterImage},
                          {"Datasize1", "Data1", p.OnChipBlock2Image},
                          {"Datasize2", "Data2", p.OnChipBlock3Image}}});
        WriteRecord(ds, {QStringLiteral("ECUTRANS"), model, version, 0, {{"DataSize", "Data", TranslationData()}}});
        for (const OffChipArea &a : OffChipAreas) {
            WriteRecord(ds, {QString::fromLatin1(a.type), model, version, 0,
                             {{"DataSize", "Data", std::span<const uint8_t>(p.MapImage).subspan(a.first, a.size)}}});
        }
        WriteRecord(ds, {QStringLiteral("AUXNOTES"), model, version, 0, {{"DataSize", "Data", AuxNotesImage()}}});
        const auto autoTune = AutoTuneImage();
        WriteRecord(ds, {QStringLiteral("ECUAUTOTUNE"), model, version, 0, {{"DataSize", "Data", autoTune}}});
        if (SaveConfig) {
            const std::span<const uint8_t> config(p.ConfigImage);
            WriteRecord(ds, {QStringLiteral("ECUCONFIG"), model, version, 0,
                             {{"DataSize", "Data", config.first(ConfigFirstHalf)},
                              {"Datasize1", "Data1", config.subspan(ConfigFirstHalf, ConfigSecondHalf)}}});
        }
    } catch (const EDatabaseError &e) {
        LastFileError = QStringLiteral("%1 could not be saved: %2").arg(Quoted(FileName), e.Message);
        return false;
    }
    if (!SaveDataSet(*DataTable, FileName)) return false;
    p.SetECUUpdated(false);
    return true;
}

bool TDMVyk1::ReadTuneFromFile(bool ReadConfig, bool TuneOnly)
{
    LastFileError.clear();
    LastFileNotice.clear();
    LastFileBreaches.clear();
    // The tune this one replaces goes once this one is taken; a refused one gives it back.
    auto refuse = [this](const QString &Problem) {
        LastFileError = QStringLiteral("The tune file %1 was not opened: %2").arg(Quoted(LoadedTuneFileName), Problem);
        if (PreviousDataTable) DataTable = std::move(PreviousDataTable);
        return false;
    };
    if (DataTable && DataTable->Active())
        if (const QString problem = TuneRecordProblem(*DataTable); !problem.isEmpty()) return refuse(problem);
    const TuneSnapshot before(*this);
    // On line, the ECU keeps what it holds until Write To ECU: the first tune opened
    // over it remembers what that was.
    std::optional<TVykComPort::TTuneImage> ecuHolds = FTuneEcuHolds;
    if (!ecuHolds && EcuCommandsEnabled()) ecuHolds = ComPort1->TuneImage();
    const bool result = CopyTuneIn(ReadConfig, TuneOnly);
    if (DataTable && DataTable->Active()) {
        // The gate looks at the blocks the file gave, after the older tunes' repairs.
        TDataSet &ds = *DataTable;
        TVykComPort &p = *ComPort1;
        quillon::gate::TImageParts parts;
        // The model and firmware the image will be for: the attached ECU's, else (the
        // version block having taken the file's identity) those the version block now names.
        parts.Model = p.UnitAttached() ? p.ECUModel() : p.VersionBlockImage[0];
        parts.Version = p.UnitAttached() ? p.ECUVersion() : p.VersionBlockImage[1];
        if (!TuneOnly && Find(ds, QStringLiteral("ECUONCHIP"))) {
            parts.Parameter = p.ParameterImage;
            parts.Block2 = p.OnChipBlock2Image;
            parts.Block3 = p.OnChipBlock3Image;
        }
        if (Find(ds, QStringLiteral("ECUTRANS"))) {
            // An older tune gives the first records only; the others keep what they held.
            const bool current = IntField(ds, QStringLiteral("SoftwareVersion")) == SoftwareVersionCurrent;
            const size_t given = current ? p.TranslationData.size()
                                         : size_t(TTranslationMemoryOld::Count) * quillon::translation::RecordSize;
            parts.Translations = std::span<const uint8_t>(p.TranslationData).first(given);
        }
        // A translation record outside its schema (its switch, mode, text lengths,
        // point counts, numbers that are no number) is a broken record, not a value:
        // the file is refused.
        quillon::gate::TImageParts records;
        records.Model = parts.Model;
        records.Translations = parts.Translations;
        const auto broken = quillon::gate::CheckImage(records);
        parts.Translations = {};
        // The off-chip areas the file gave; the others hold what clearing left. Areas
        // that follow one another are looked at in one pass, so a whole tune's list
        // comes in the order a read of the ECU tells it.
        std::vector<std::pair<size_t, size_t>> windows;
        for (const OffChipArea &a : OffChipAreas) {
            if (!Find(ds, QString::fromLatin1(a.type))) continue;
            if (!windows.empty() && windows.back().second == a.first) windows.back().second = a.first + a.size;
            else windows.emplace_back(a.first, a.first + a.size);
        }
        std::vector<quillon::gate::TBreach> outside;
        for (size_t w = 0; w < std::max<size_t>(windows.size(), 1); ++w) {
            quillon::gate::TImageParts area = parts;
            if (w > 0) area.Parameter = area.Block2 = area.Block3 = {};
            if (w < windows.size()) {
                area.Map = p.MapImage;
                area.MapFirst = windows[w].first;
                area.MapEnd = windows[w].second;
            }
            for (auto &b : quillon::gate::CheckImage(area)) outside.push_back(std::move(b));
        }
        // The screen layouts it gives, through the gauge record's schema, as a
        // template's are.
        QStringList gauges;
        if (ReadConfig && Find(ds, QStringLiteral("ECUCONFIG"))) {
            const std::span<const uint8_t> config(p.ConfigImage);
            for (size_t form = 0; form < ConfigFormCount; ++form)
                for (const quillon::gauges::TGaugeFieldProblem &g :
                     quillon::gauges::CheckGaugeSlots(config.subspan(GaugePropertiesOffset(form, 0), ConfigScreenStride)))
                    gauges << QStringLiteral("screen %1, %2").arg(form).arg(g.Text());
        }
        // Refused, the images go back as they were; nothing has been announced yet,
        // so the link's identity and the screens have not moved.
        if (!broken.empty()) {
            before.Restore(*this);
            LastFileBreaches = broken;
            return refuse(QStringLiteral("its sensor translation records hold values outside their schema.\n") +
                          ListedText(broken.size()));
        }
        if (!gauges.isEmpty()) {
            before.Restore(*this);
            return refuse(QStringLiteral("its screen layouts hold gauge settings out of their ranges:\n") +
                          gauges.join(QLatin1Char('\n')));
        }
        // Values outside their records open as they are, as a read of the ECU holding
        // them does (a backup of that ECU reopens): the list is told, the controls show
        // them as they are, and Write To ECU refuses the tune until they are mended.
        if (!outside.empty()) {
            LastFileNotice = QStringLiteral("The tune file %1 holds values no entry could give. Correct them before "
                                            "writing to the ECU.\n")
                                 .arg(Quoted(LoadedTuneFileName)) +
                             ListedText(outside.size());
            LastFileBreaches = std::move(outside);
        }
        p.InitUnitVersion();
        // The opened tune replaced what the ECU had not taken yet.
        p.ForgetUnsent();
        if (FTuneWhenEcuLeft) FTuneOpenedWhileAway = true;
        CheckLoadSources();
        // The image is the file's whole tune: nothing to save until it changes. (The
        // ECU, on line, may hold another: the quit question about it is another one.)
        if (result && !TuneOnly) p.SetECUUpdated(false);
    }
    PreviousDataTable.reset();
    FTuneEcuHolds = std::move(ecuHolds);
    AnnounceEcuTuneDiffers();
    return result;
}

bool TDMVyk1::CopyTuneIn(bool ReadConfig, bool TuneOnly)
{
    TVykComPort &p = *ComPort1;
    p.ClearECUBuffer(ReadConfig);
    p.AlreadyReadFromECU = false;
    if (!DataTable || !DataTable->Active()) {
        CheckLoadSources();
        return false;
    }
    TDataSet &ds = *DataTable;
    bool result = false;

    if (!TuneOnly && Find(ds, QStringLiteral("ECUONCHIP"))) {
        CopyOut(ds, "DataSize", "Data", p.ParameterImage);
        CopyOut(ds, "Datasize1", "Data1", p.OnChipBlock2Image);
        CopyOut(ds, "Datasize2", "Data2", p.OnChipBlock3Image);
        const int fileModel = IntField(ds, QStringLiteral("ECUModel"));
        const int fileVersion = IntField(ds, QStringLiteral("ECUVersion"));
        if (!p.UnitAttached()) {
            p.VersionBlockImage[0] = uint8_t(fileModel);
            p.VersionBlockImage[1] = uint8_t(fileVersion);
        }
        p.VersionBlockTail[0] = uint8_t(fileModel);
        p.VersionBlockTail[1] = uint8_t(fileVersion);
        p.SetFileECUModel(uint16_t(fileModel));
        result = true;
        // Injector scales count in tenths from firmware 7 on: bring the tune's to the
        // attached ECU's. With no ECU the tune itself becomes the image's identity (the
        // version block above, then InitUnitVersion), so its scales stay as stored;
        // converting them to whatever was open before would save them wrongly scaled.
        if (p.UnitAttached() && p.ECUModel() < 100) {
            if (p.ECUVersion() > 6 && fileVersion < 7) FixInjectorScaleTo70();
            else if (p.ECUVersion() < 7 && fileVersion > 6) FixInjectorScaleFrom70();
        }
    }

    for (const OffChipArea &a : OffChipAreas) {
        if (Find(ds, QString::fromLatin1(a.type)))
            CopyOut(ds, "DataSize", "Data", std::span<uint8_t>(p.MapImage).subspan(a.first, a.size));
    }

    const std::span<uint8_t> notes = AuxNotesImage();
    for (size_t i = 0; i < AuxNoteCount; ++i) notes[i * AuxNoteSize] = 0;
    if (Find(ds, QStringLiteral("AUXNOTES"))) CopyOut(ds, "DataSize", "Data", notes);

    if (Find(ds, QStringLiteral("ECUTRANS"))) {
        if (IntField(ds, QStringLiteral("SoftwareVersion")) == SoftwareVersionCurrent) {
            CopyOut(ds, "DataSize", "Data", TranslationData());
        } else {
            // The older layout: six 512-byte records, carried into the first six
            // current records; the other ten keep their contents.
            const std::span<uint8_t> old = TranslationDataOld();
            CopyOut(ds, "DataSize", "Data", old);
            ConvertOldTranslationBytes(old, TranslationData());
        }
    }

    if (Find(ds, QStringLiteral("ECUAUTOTUNE"))) {
        auto autoTune = AutoTuneImage();
        CopyOut(ds, "DataSize", "Data", autoTune);
        SetAutoTuneImage(autoTune);
    }

    if (ReadConfig && Find(ds, QStringLiteral("ECUCONFIG"))) {
        const std::span<uint8_t> config(p.ConfigImage);
        CopyOut(ds, "DataSize", "Data", config.first(ConfigFirstHalf));
        CopyOut(ds, "Datasize1", "Data1", config.subspan(ConfigFirstHalf, ConfigSecondHalf));
    }

    LoadedInjectScale1 = p.ParameterImage[LocInjectorScale - TVykComPort::ParameterFirstLoc];
    LoadedInjectScale2 = p.ParameterImage[LocInjectorScale2 - TVykComPort::ParameterFirstLoc];
    p.AlreadyReadFromECU = true;

    // Settings out of range in older tunes.
    auto &img = p.ParameterImage;
    auto byte = [&img](uint32_t loc) -> uint8_t & { return img[loc - TVykComPort::ParameterFirstLoc]; };
    if (Word(img, LocStaticTiming) > 3600 && byte(LocNumberOfIgniters) == byte(LocNumberOfCylinders) / 2)
        SetWord(img, LocStaticTiming, 3600);
    if (byte(LocNumberOfIgniters) == 1 && Word(img, LocStaticTiming) > 300) SetWord(img, LocStaticTiming, 300);
    if (Word(img, LocEngCapacity) > 20000) SetWord(img, LocEngCapacity, 2000);
    if (Word(img, LocInjCCPerMin) > 20000) SetWord(img, LocInjCCPerMin, 400);
    if (byte(LocStaticTooth) == 0 || byte(LocStaticTooth) > 60) byte(LocStaticTooth) = 1;

    // The link's identity and the load sources follow once the gate has taken the
    // tune (ReadTuneFromFile).
    return result;
}

bool TDMVyk1::SaveTemplateToFile(const QString &FileName)
{
    if (!TemplateData->Active()) TemplateData->CreateDataSet();
    const std::span<const uint8_t> config(ComPort1->ConfigImage);
    try {
        WriteRecord(*TemplateData, {QStringLiteral("ECUCONFIG"), std::nullopt, std::nullopt, 0,
                                    {{"DataSize", "Data", config.first(ConfigFirstHalf)},
                                     {"Datasize1", "Data1", config.subspan(ConfigFirstHalf, ConfigSecondHalf)}}});
    } catch (const EDatabaseError &e) {
        LastFileError = QStringLiteral("%1 could not be saved: %2").arg(Quoted(FileName), e.Message);
        return false;
    }
    return SaveDataSet(*TemplateData, FileName);
}

void TDMVyk1::ReadConfigFromFile()
{
    if (!TemplateData || !TemplateData->Active() || !Find(*TemplateData, QStringLiteral("ECUCONFIG"))) return;
    const std::span<uint8_t> config(ComPort1->ConfigImage);
    CopyOut(*TemplateData, "DataSize", "Data", config.first(ConfigFirstHalf));
    CopyOut(*TemplateData, "Datasize1", "Data1", config.subspan(ConfigFirstHalf, ConfigSecondHalf));
    // Only the default template can hold gauges out of range (LoadDefaultTemplate has
    // warned of them): they take their defaults.
    for (size_t form = 0; form < ConfigFormCount; ++form)
        quillon::gauges::RepairGaugeSlots(config.subspan(GaugePropertiesOffset(form, 0), ConfigScreenStride));
}

bool TDMVyk1::SaveAutoTuneToFile(const QString &FileName)
{
    if (!AutoTuneTable->Active()) {
        DefineTuneFields(AutoTuneTable->FieldDefs(), false);
        AutoTuneTable->CreateDataSet();
    }
    const auto autoTune = AutoTuneImage();
    try {
        WriteRecord(*AutoTuneTable, {QStringLiteral("ECUAUTOTUNE"), std::nullopt, std::nullopt, 0,
                                     {{"DataSize", "Data", autoTune}}});
    } catch (const EDatabaseError &e) {
        LastFileError = QStringLiteral("%1 could not be saved: %2").arg(Quoted(FileName), e.Message);
        return false;
    }
    return SaveDataSet(*AutoTuneTable, FileName);
}

bool TDMVyk1::ReadAutoTuneFromFile(const QString &FileName, const std::function<QString(std::span<const uint8_t>)> &Check)
{
    if (FileName.trimmed().isEmpty()) return true;
    TClientDataSet scratch;
    ConvertFile(FileName, scratch, TFileKind::AutoTune);
    if (!LastFileError.isEmpty()) return false;
    auto ds = LoadChecked(FileName, TFileKind::AutoTune);
    if (!ds) return false;
    // Both maps or nothing: a part of them would leave the target map the image held
    // before beside the file's measured one.
    auto autoTune = AutoTuneImage();
    if (!HoldsWholeAutoTune(*ds, autoTune.size())) {
        LastFileError = QStringLiteral("%1 holds no target air/fuel map (%2 bytes of measured and target map)")
                            .arg(Quoted(FileName))
                            .arg(autoTune.size());
        return false;
    }
    CopyOut(*ds, "DataSize", "Data", autoTune);
    if (Check) {
        if (const QString problem = Check(autoTune); !problem.isEmpty()) {
            LastFileError = QStringLiteral("%1 was not loaded: %2").arg(Quoted(FileName), problem);
            return false;
        }
    }
    AutoTuneTable = std::move(ds);
    SetAutoTuneImage(autoTune);
    return true;
}

bool TDMVyk1::SaveCalibrationToFile(const QString &FileName)
{
    if (!AutoTuneTable->Active()) {
        DefineTuneFields(AutoTuneTable->FieldDefs(), false);
        AutoTuneTable->CreateDataSet();
    }
    const auto calibration = CalibrationWorkTable();
    try {
        WriteRecord(*AutoTuneTable, {QStringLiteral("ECUCALIBRATE"), 1, 1, 0,
                                     {{"DataSize", "Data", calibration}}});
    } catch (const EDatabaseError &e) {
        LastFileError = QStringLiteral("%1 could not be saved: %2").arg(Quoted(FileName), e.Message);
        return false;
    }
    return SaveDataSet(*AutoTuneTable, FileName);
}

bool TDMVyk1::ReadCalibrationFromFile(const QString &FileName, const std::function<QString(std::span<const uint8_t>)> &Check)
{
    if (FileName.trimmed().isEmpty()) return true;
    auto ds = LoadChecked(FileName, TFileKind::AutoTune);
    if (!ds) return false;
    // The words the file would give are checked before the work table or the dataset
    // the next save writes change.
    std::optional<std::array<uint8_t, CalibrationWorkTableSize>> calibration;
    if (Find(*ds, QStringLiteral("ECUCALIBRATE"))) {
        calibration = CalibrationWorkTable();
        CopyOut(*ds, "DataSize", "Data", *calibration);
    }
    if (Check) {
        std::swap(AutoTuneTable, ds);
        const QString problem = Check(calibration ? std::span<const uint8_t>(*calibration) : std::span<const uint8_t>());
        if (!problem.isEmpty()) {
            std::swap(AutoTuneTable, ds);
            LastFileError = problem;
            return false;
        }
        std::swap(AutoTuneTable, ds);
    }
    AutoTuneTable = std::move(ds);
    if (calibration) SetCalibrationWorkTable(*calibration);
    return true;
}

std::optional<int> TDMVyk1::LoadedCalibrationWords()
{
    if (!AutoTuneTable || !AutoTuneTable->Active() || !Find(*AutoTuneTable, QStringLiteral("ECUCALIBRATE")))
        return std::nullopt;
    const TField *size = AutoTuneTable->FindField(QStringLiteral("DataSize"));
    const TField *data = AutoTuneTable->FindField(QStringLiteral("Data"));
    const qint64 stored = size && !size->IsNull() ? size->Value().toLongLong() : 0;
    const qint64 bytes = data && !data->IsNull() ? qint64(data->AsBytes().size()) : 0;
    return int(std::clamp<qint64>(std::min(stored, bytes), 0, qint64(quillon::shell::CalibrationWorkTableSize)) / 2);
}

bool TDMVyk1::ConvertFile(const QString &FileName, TClientDataSet &NewTable, TFileKind Kind)
{
    LastFileError.clear();
    QString currentError;
    try {
        NewTable.LoadFromFile(FileName);
        NewTable.Close();
        return true;
    } catch (const EDatabaseError &e) {
        currentError = e.Message;
    }

    // The older table format: copy definitions and rows into a client dataset, write
    // that to a temporary file beside the old one, check it reads back with the
    // kind's record schema, and only then put it in the old file's place. A file
    // refused on the way is left exactly as it was.
    const QString temp = FileName + QStringLiteral(".converting");
    QString problem;
    try {
        OldTable->LoadFromFile(FileName);
        OldTable->First();
        NewTable.Close();
        NewTable.FieldDefs().Clear();
        for (TFieldDef d : OldTable->FieldDefs().Items()) {
            d.Required = false; // as on every load: flags from files are not enforced
            if (d.FieldKind == fkData) NewTable.FieldDefs().Items().push_back(d);
        }
        NewTable.CreateDataSet();
        OldTable->SaveToDataSet(NewTable);
        OldTable->Close();
        NewTable.SaveToFile(temp);
        NewTable.Close();
        TClientDataSet check;
        check.LoadFromFile(temp);
        problem = SchemaProblem(check.FieldDefs(), Kind == TFileKind::Tune);
        // A file the load would refuse stays as it was: it is not converted either.
        if (problem.isEmpty() && Kind == TFileKind::AutoTune && !HoldsWholeAutoTune(check, AutoTuneImage().size()))
            problem = QStringLiteral("it holds no target air/fuel map");
    } catch (const EDatabaseError &) {
        OldTable->Close();
        NewTable.Close();
        QFile::remove(temp);
        LastFileError = QStringLiteral("%1 cannot be opened: %2").arg(Quoted(FileName), currentError);
        return false;
    }
    if (!problem.isEmpty()) {
        QFile::remove(temp);
        LastFileError = QStringLiteral("%1 is not a %2 file: %3").arg(Quoted(FileName), KindName(Kind), problem);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temp).toStdString()),
                            std::filesystem::path(QFile::encodeName(FileName).toStdString()), ec);
    if (ec) {
        QFile::remove(temp);
        LastFileError = QStringLiteral("%1 could not be converted: %2")
                            .arg(Quoted(FileName), QString::fromStdString(ec.message()));
    }
    return false;
}

void TDMVyk1::FixInjectorScaleTo70()
{
    // The ECU stores the scale in 8 bits: a scale past 25.5 stops at the largest
    // value instead of wrapping round to a small one.
    for (uint32_t loc : {LocInjectorScale, LocInjectorScale2}) {
        uint8_t &b = ComPort1->ParameterImage[loc - TVykComPort::ParameterFirstLoc];
        b = uint8_t(std::min(b * 10, 255));
    }
}

void TDMVyk1::FixInjectorScaleFrom70()
{
    for (uint32_t loc : {LocInjectorScale, LocInjectorScale2}) {
        uint8_t &b = ComPort1->ParameterImage[loc - TVykComPort::ParameterFirstLoc];
        b = uint8_t(b / 10);
    }
}
