// The image gate: every row of the accessor table with an image, and the sensor
// translation records, checked against their records.

#include "ImageGate.h"

#include <QStringList>

#include <cmath>
#include <optional>

#include "ByteCodec.h"
#include "TranslationRecord.h"
#include "VykComPort.h"
#include "accessors/AccessorRecord.h"
#include "accessors/AccessorRules.h"

namespace quillon::gate {

namespace {

namespace qa = quillon::accessors;
namespace tr = quillon::translation;

QString RangeText(const qa::RawRange &r) { return QStringLiteral("%1 to %2").arg(r.low).arg(r.high); }

// What the record allows on the model and version: its range, or its list of values.
QString RecordText(const qa::Row &r, uint16_t Model, uint16_t Version, bool Blank)
{
    const QString blank = Blank && r.rules.limit.blank ? QStringLiteral(" (or 0)") : QString();
    if (r.rules.list.empty()) return RangeText(qa::RangeOn(r, Version)) + blank;
    QStringList values;
    for (const uint16_t v : qa::ListOn(r, Model)) values << QString::number(v);
    return QStringLiteral("one of %1").arg(values.join(QStringLiteral(", "))) + blank;
}

// Where a row's value lies in the parts: its part and the offset of its first byte;
// an empty part when the parts do not hold it.
struct TPlace
{
    std::span<const uint8_t> Part;
    size_t Offset = 0;
    TPart Id = TPart::None;
};

TPlace PlaceOf(const TImageParts &P, const qa::Row &r, uint32_t Location)
{
    switch (r.kind) {
    case qa::Kind::ON8:
    case qa::Kind::ON16:
        if (Location >= qa::kBlock2First) return {P.Block2, Location - qa::kBlock2First, TPart::Block2};
        if (Location >= qa::kBlock3First) return {P.Block3, Location - qa::kBlock3First, TPart::Block3};
        if (Location >= qa::kParamFirst && Location <= qa::kParamLast)
            return {P.Parameter, Location - qa::kParamFirst, TPart::Parameter};
        return {};
    case qa::Kind::OFF8:
    case qa::Kind::OFF16:
        if (Location < P.MapFirst || Location >= P.MapEnd) return {};
        return {P.Map, Location, TPart::Map};
    case qa::Kind::PC:
        switch (r.Location) {
        case qa::PcActualMap: return {P.AutoTune, Location - r.Location, TPart::AutoTune};
        case qa::PcTargetMap: return {P.AutoTune, 48 * 32 + Location - r.Location, TPart::AutoTune};
        case qa::PcCalibration: return {P.Calibration, 2 * (Location - r.Location), TPart::Calibration};
        default: return {};
        }
    case qa::Kind::VERSION:
    case qa::Kind::NONE: break;
    }
    return {};
}

bool IsWordRow(const qa::Row &r)
{
    return qa::IsWord(r.kind) || (r.kind == qa::Kind::PC && r.Location == qa::PcCalibration);
}

// The value at a place, when the part holds all of it.
std::optional<uint32_t> ValueAt(const TPlace &At, bool Word)
{
    const size_t n = Word ? 2 : 1;
    if (At.Part.empty() || At.Offset + n > At.Part.size()) return std::nullopt;
    return Word ? uint32_t(quillon::GetU16LE(At.Part, At.Offset)) : uint32_t(At.Part[At.Offset]);
}

class TChecker
{
public:
    TChecker(const TImageParts &Parts, size_t Most) : P(Parts), FMost(Most) {}

    bool Full() const { return Out.size() >= FMost; }

    void Add(QString Name, QString Value, QString Range, TPart Part = TPart::None, size_t Offset = 0, size_t Bytes = 0)
    {
        if (Full()) return;
        TBreach b;
        b.Name = std::move(Name);
        b.Value = std::move(Value);
        b.Range = std::move(Range);
        b.Part = Part;
        b.Offset = Offset;
        b.Bytes = Bytes;
        Out.push_back(std::move(b));
    }
    // A parameter's value: the breach knows its parameter, cell, raw value and range.
    void AddValue(const qa::Row &r, uint32_t a, uint32_t b, uint32_t v, QString Name, QString Range, TPart Part,
                  size_t Offset, size_t Bytes, bool OneRange)
    {
        if (Full()) return;
        Add(std::move(Name), QString::number(v), std::move(Range), Part, Offset, Bytes);
        TBreach &out = Out.back();
        out.Parameter = QString::fromLatin1(qa::RowName(r).data(), qsizetype(qa::RowName(r).size()));
        if (r.form != qa::Form::Value) out.Index1 = int(a);
        if (r.form == qa::Form::Cell && r.shape.rows > 0) out.Index2 = int(b);
        out.Raw = v;
        if (OneRange) {
            const qa::RawRange range = qa::RangeOn(r, P.Version);
            out.Allowed = std::pair(uint32_t(range.low), uint32_t(range.high));
            out.BlankAllowed = !P.BlankIsValue && r.rules.limit.blank;
        }
    }

    // A value whose rule looks at bytes of the ECU nobody knows.
    void AddUnknown(QString Name, TPart Part, size_t Offset, size_t Bytes)
    {
        if (Full()) return;
        Add(std::move(Name), QStringLiteral("not known"), QStringLiteral("read the ECU first"), Part, Offset, Bytes);
        Out.back().Unknown = true;
    }

    // ---- a write judged on the ECU after it (P.After) ----
    bool Judging() const { return P.After != nullptr; }
    bool InWrite(const TPlace &At) const { return Judging() && At.Id == P.After->Part && !At.Part.empty(); }
    bool AnyMarked(std::span<const uint8_t> Marks, const TPlace &At, size_t N, uint8_t Mark) const
    {
        for (size_t i = At.Offset; i < At.Offset + N && i < Marks.size(); ++i)
            if (Marks[i] == Mark) return true;
        return false;
    }
    // Whether the write may change one of the bytes.
    bool Changed(const TPlace &At, size_t N) const { return InWrite(At) && AnyMarked(P.After->Changed, At, N, 1); }
    // Whether what the ECU holds in one of the bytes after the write is not known.
    bool Unknown(const TPlace &At, size_t N) const { return InWrite(At) && AnyMarked(P.After->Known, At, N, 0); }

    // Whether the record takes the value; a blank 0 only while blanks are not values.
    bool Allowed(const qa::Row &r, uint32_t v) const
    {
        if (!P.BlankIsValue || v != 0 || !r.rules.limit.blank) return qa::Allows(r, P.Model, P.Version, v);
        qa::Row strict = r;
        strict.rules.limit.blank = false;
        return qa::Allows(strict, P.Model, P.Version, v);
    }

    // Whether the row has a location the parts' Only asks for.
    bool Wanted(const qa::Row &r, uint32_t columns, uint32_t rows, bool word) const
    {
        if (!P.Only.Set) return true;
        const bool on = r.kind == qa::Kind::ON8 || r.kind == qa::Kind::ON16;
        const bool off = r.kind == qa::Kind::OFF8 || r.kind == qa::Kind::OFF16;
        if (!(on && P.Only.OnChip) && !(off && !P.Only.OnChip)) return false;
        const uint32_t last = r.Location + r.shape.step1 * (columns - 1) + r.shape.step2 * (rows - 1) + (word ? 1 : 0);
        return r.Location < P.Only.End && last >= P.Only.First;
    }

    void Row(const qa::Row &r)
    {
        const bool word = IsWordRow(r);
        const size_t bytes = word ? 2 : 1;
        const uint32_t columns = r.form == qa::Form::Value ? 1 : r.shape.columns;
        const uint32_t rows = r.form == qa::Form::Cell && r.shape.rows > 0 ? r.shape.rows : 1;
        if (!Wanted(r, columns, rows, word)) return;
        if (!qa::HasImage(r) || !qa::TakesValuesOn(r, P.Model)) return;
        const qa::RawRange range = qa::RangeOf(r);
        const bool ordered = r.rules.order == qa::Order::RisingToEnd;
        // A row whose every value its kind can hold is in range, and which has no
        // order to keep, cannot be outside its record.
        if (range == qa::KindRange(r) && !ordered && r.rules.list.empty()) return;
        const auto placeOf = [&](uint32_t a, uint32_t b) {
            return PlaceOf(P, r, r.Location + r.shape.step1 * a + r.shape.step2 * b);
        };
        // An idle-control field means something only while its output is in idle mode.
        // Judging a write, a mode the ECU's copy does not know leaves the field to its
        // own record, and a field outside it to a read of the ECU.
        TPlace modeAt;
        bool modeUnknown = false;
        if (r.rules.idleRecordLoc) {
            modeAt = PlaceOf(P, r, r.rules.idleRecordLoc);
            const std::optional<uint32_t> mode = ValueAt(modeAt, false);
            if (!mode) return;
            modeUnknown = Unknown(modeAt, 1);
            if (!modeUnknown && *mode != qa::kIdleControlMode) return;
        }
        // Judging a write, an order is looked at only where the write changes one of
        // its points.
        if (ordered && Judging()) {
            bool any = false;
            for (uint32_t b = 0; b < rows && !any; ++b)
                for (uint32_t a = 0; a < columns && !any; ++a) any = Changed(placeOf(a, b), bytes);
            if (!any) return;
        }
        // A value's name is made only for a breach: most rows and cells have none.
        const auto where = [&r](uint32_t a, uint32_t b) {
            const QString name = QString::fromLatin1(qa::RowName(r).data(), qsizetype(qa::RowName(r).size()));
            if (r.form == qa::Form::Value) return name;
            if (r.form == qa::Form::Cell && r.shape.rows > 0) return QStringLiteral("%1 [%2, %3]").arg(name).arg(a).arg(b);
            return QStringLiteral("%1 [%2]").arg(name).arg(a);
        };
        std::optional<uint32_t> before;
        TPlace beforeAt;
        for (uint32_t b = 0; b < rows && !Full(); ++b) {
            for (uint32_t a = 0; a < columns && !Full(); ++a) {
                const TPlace at = placeOf(a, b);
                const std::optional<uint32_t> v = ValueAt(at, word);
                if (!v) continue;
                if (ordered) {
                    if (before && *before == qa::kAxisEnd) continue;
                    // A point the ECU's copy does not know: the order past it cannot be judged.
                    if (Unknown(at, bytes)) {
                        AddUnknown(where(a, b), at.Id, at.Offset, bytes);
                        return;
                    }
                    const bool own = !Judging() || Changed(at, bytes);
                    if (*v != qa::kAxisEnd && before && *v < *before) {
                        if (own || Changed(beforeAt, bytes)) {
                            AddValue(r, a, b, *v, where(a, b),
                                     QStringLiteral("%1 (the point before it) to %2, or the end marker %3")
                                         .arg(*before)
                                         .arg(range.high)
                                         .arg(qa::kAxisEnd),
                                     at.Id, at.Offset, bytes, false);
                            Out.back().Allowed = std::pair(uint32_t(*before), uint32_t(range.high));
                        }
                    } else if (*v != qa::kAxisEnd && !range.Contains(*v) && own) {
                        AddValue(r, a, b, *v, where(a, b), RangeText(range), at.Id, at.Offset, bytes, false);
                        Out.back().Allowed = std::pair(uint32_t(range.low), uint32_t(range.high));
                    }
                    before = *v;
                    beforeAt = at;
                    continue;
                }
                if (Judging()) {
                    if (!Changed(at, bytes) && !(r.rules.idleRecordLoc && Changed(modeAt, 1))) continue;
                    if (Unknown(at, bytes)) {
                        AddUnknown(where(a, b), at.Id, at.Offset, bytes);
                        continue;
                    }
                }
                if (!Allowed(r, *v)) {
                    if (modeUnknown) AddUnknown(where(a, b), at.Id, at.Offset, bytes);
                    else
                        AddValue(r, a, b, *v, where(a, b), RecordText(r, P.Model, P.Version, !P.BlankIsValue), at.Id,
                                 at.Offset, bytes, r.rules.list.empty());
                }
            }
        }
    }

    // Every field of each of the 16 translation records (TranslationRecord.h): the
    // switch, the mode, the two texts' lengths, the operands, the point count and the
    // points in use; an active record's counts also rise within the input's counts.
    void Translations()
    {
        const uint16_t counts = InputCountLimit(P.Model);
        const QString limitText = QStringLiteral("%1 to %2").arg(-tr::ValueLimit, 0, 'f', 2).arg(tr::ValueLimit, 0, 'f', 2);
        for (size_t i = 0; i < tr::RecordCount && !Full(); ++i) {
            const size_t at = i * tr::RecordSize;
            if (at + tr::RecordSize > P.Translations.size()) return;
            const auto rec = P.Translations.subspan(at, tr::RecordSize);
            const auto place = [&](size_t Off) { return TPlace{P.Translations, at + Off, TPart::Translations}; };
            // Judging a write, a record is looked at only where the write changes it, and
            // a field only where the write changes a byte its rule looks at.
            if (Judging() && !Changed(place(0), tr::RecordSize)) continue;
            const auto looks = [&](std::initializer_list<std::pair<size_t, size_t>> Bytes) {
                if (!Judging()) return true;
                for (const auto &[off, n] : Bytes)
                    if (Changed(place(off), n)) return true;
                return false;
            };
            const auto unknown = [&](std::initializer_list<std::pair<size_t, size_t>> Bytes) {
                for (const auto &[off, n] : Bytes)
                    if (Unknown(place(off), n)) return true;
                return false;
            };
            const QString name = QStringLiteral("Translation %1").arg(i + 1);
            const uint8_t active = rec[tr::OffActive];
            const auto add = [&](QString What, QString Value, QString Range, size_t Off, size_t Bytes) {
                Add(std::move(What), std::move(Value), std::move(Range), TPart::Translations, at + Off, Bytes);
            };
            if (active > 1 && looks({{tr::OffActive, 1}}))
                add(name + QStringLiteral(" active"), QString::number(active), QStringLiteral("0 to 1"), tr::OffActive, 1);
            const uint8_t mode = rec[tr::OffTranslationMode];
            if (mode > tr::HighestMode && looks({{tr::OffTranslationMode, 1}}))
                add(name + QStringLiteral(" mode"), QString::number(mode), QStringLiteral("0 to %1").arg(tr::HighestMode),
                    tr::OffTranslationMode, 1);
            const std::pair<size_t, size_t> texts[] = {{tr::OffName, tr::NameCapacity}, {tr::OffUOM, tr::UOMCapacity}};
            for (const auto &[off, capacity] : texts)
                if (rec[off] > capacity && looks({{off, 1}}))
                    add(name + (off == tr::OffName ? QStringLiteral(" name length") : QStringLiteral(" unit length")),
                        QString::number(rec[off]), QStringLiteral("0 to %1").arg(capacity), off, 1);
            for (const size_t off : {tr::OffValueA, tr::OffValueB}) {
                const float v = quillon::GetF32LE(rec, off);
                if (!std::isfinite(v) && looks({{off, 4}}))
                    add(name + (off == tr::OffValueA ? QStringLiteral(" Value_A") : QStringLiteral(" Value_B")),
                        QString::number(double(v)), QStringLiteral("a finite number"), off, 4);
            }
            // The switch and the point count decide which points are in use and how
            // they are held: where the ECU's copy does not know them, a change of the
            // count or of a point cannot be judged.
            const size_t countsBytes = 2 * size_t(TranslationMaxPoints), valuesBytes = 4 * size_t(TranslationMaxPoints);
            const bool pointsChanged = looks({{tr::OffColumnCount, 1},
                                              {tr::OffActive, 1},
                                              {tr::OffDigitalValue, countsBytes},
                                              {tr::OffTranslationValue, valuesBytes}});
            if (unknown({{tr::OffActive, 1}, {tr::OffColumnCount, 1}})) {
                if (pointsChanged) AddUnknown(name + QStringLiteral(" points"), TPart::Translations, at + tr::OffColumnCount, 1);
                continue;
            }
            const int points = rec[tr::OffColumnCount];
            const int fewest = active != 0 ? TranslationMinPoints : 0;
            if (points < fewest || points > TranslationMaxPoints) {
                if (looks({{tr::OffColumnCount, 1}, {tr::OffActive, 1}}))
                    add(name + QStringLiteral(" points"), QString::number(points),
                        QStringLiteral("%1 to %2").arg(fewest).arg(TranslationMaxPoints), tr::OffColumnCount, 1);
                continue;
            }
            std::optional<uint16_t> before;
            bool countsLost = false; // a count the ECU's copy does not know: the order past it is not judged
            for (int q = 0; q < points && !Full(); ++q) {
                const auto where = [&] { return QStringLiteral("%1 point %2").arg(name).arg(q + 1); };
                const std::pair<size_t, size_t> governing[] = {{tr::OffColumnCount, 1}, {tr::OffActive, 1}};
                // The counts of a record that is off are not used, so only its values
                // (which the grid shows) are held to the record.
                if (active != 0 && !countsLost) {
                    const size_t countAt = tr::OffDigitalValue + 2 * size_t(q);
                    const uint16_t count = quillon::GetU16LE(rec, countAt);
                    const size_t beforeAt = q > 0 ? countAt - 2 : countAt;
                    if (unknown({{countAt, 2}})) {
                        if (looks({{countAt, 2}, {beforeAt, 2}, governing[0], governing[1]}) ||
                            looks({{countAt + 2, 2 * size_t(points - q - 1)}}))
                            AddUnknown(where() + QStringLiteral(" count"), TPart::Translations, at + countAt, 2);
                        countsLost = true;
                    } else if (count > counts) {
                        if (looks({{countAt, 2}, governing[0], governing[1]}))
                            add(where() + QStringLiteral(" count"), QString::number(count),
                                QStringLiteral("0 to %1").arg(counts), countAt, 2);
                    } else if (before && count <= *before) {
                        if (looks({{countAt, 2}, {beforeAt, 2}, governing[0], governing[1]}))
                            add(where() + QStringLiteral(" count"), QString::number(count),
                                QStringLiteral("above the point before it (%1)").arg(*before), countAt, 2);
                    }
                    before = count;
                }
                const size_t valueAt = tr::OffTranslationValue + 4 * size_t(q);
                if (!looks({{valueAt, 4}, governing[0]})) continue;
                if (unknown({{valueAt, 4}})) {
                    AddUnknown(where() + QStringLiteral(" value"), TPart::Translations, at + valueAt, 4);
                    continue;
                }
                const float value = quillon::GetF32LE(rec, valueAt);
                if (!std::isfinite(value))
                    add(where() + QStringLiteral(" value"), QString::number(double(value)), QStringLiteral("a finite number"),
                        valueAt, 4);
                // Compared as the Single the record holds: 99999.99 stored is
                // 99999.9921875.
                else if (std::abs(value) > float(tr::ValueLimit))
                    add(where() + QStringLiteral(" value"), QString::number(double(value)), limitText, valueAt, 4);
            }
        }
    }

    std::vector<TBreach> Out;

private:
    const TImageParts &P;
    size_t FMost;
};

} // namespace

QString TBreach::Text() const
{
    if (Unknown)
        return QStringLiteral("%1 is checked with values the program does not know the ECU holds: read the ECU first")
            .arg(Name);
    return QStringLiteral("%1 holds %2, outside %3").arg(Name, Value, Range);
}

std::vector<TBreach> CheckImage(const TImageParts &Parts, size_t Most)
{
    TChecker c(Parts, Most);
    for (const qa::Row &r : qa::kRows) {
        if (c.Full()) break;
        c.Row(r);
    }
    if (!c.Full()) c.Translations();
    return std::move(c.Out);
}

std::vector<TBreach> CheckRow(const TImageParts &Parts, const qa::Row &Row)
{
    TChecker c(Parts, std::numeric_limits<size_t>::max());
    c.Row(Row);
    return std::move(c.Out);
}

TImageParts PartsOf(const TVykComPort &Port)
{
    TImageParts p;
    p.Parameter = Port.ParameterImage;
    p.Block2 = Port.OnChipBlock2Image;
    p.Block3 = Port.OnChipBlock3Image;
    p.Map = Port.MapImage;
    p.Translations = Port.TranslationData;
    p.Model = Port.ECUModel();
    p.Version = Port.ECUVersion();
    return p;
}

QString BreachList(const std::vector<TBreach> &Breaches)
{
    QStringList lines;
    for (const TBreach &b : Breaches) lines << b.Text();
    return lines.join(QLatin1Char('\n'));
}

QString ValueCount(size_t Count)
{
    return Count == 1 ? QStringLiteral("1 value") : QStringLiteral("%1 values").arg(Count);
}

QString ParameterAt(bool OnChip, uint32_t Location)
{
    for (const qa::Row &r : qa::kRows) {
        const bool on = r.kind == qa::Kind::ON8 || r.kind == qa::Kind::ON16;
        const bool off = r.kind == qa::Kind::OFF8 || r.kind == qa::Kind::OFF16;
        if (!(OnChip ? on : off) || !qa::HasImage(r)) continue;
        const uint32_t bytes = qa::IsWord(r.kind) ? 2 : 1;
        const uint32_t columns = r.form == qa::Form::Value ? 1 : std::max<uint32_t>(r.shape.columns, 1);
        const uint32_t rows = r.form == qa::Form::Cell && r.shape.rows > 0 ? r.shape.rows : 1;
        if (Location < r.Location) continue;
        for (uint32_t b = 0; b < rows; ++b)
            for (uint32_t a = 0; a < columns; ++a) {
                const uint32_t at = r.Location + r.shape.step1 * a + r.shape.step2 * b;
                if (Location < at || Location >= at + bytes) continue;
                const QString name = QString::fromLatin1(qa::RowName(r).data(), qsizetype(qa::RowName(r).size()));
                if (r.form == qa::Form::Value) return name;
                if (r.form == qa::Form::Cell && r.shape.rows > 0) return QStringLiteral("%1 [%2, %3]").arg(name).arg(a).arg(b);
                return QStringLiteral("%1 [%2]").arg(name).arg(a);
            }
    }
    return {};
}

} // namespace quillon::gate
