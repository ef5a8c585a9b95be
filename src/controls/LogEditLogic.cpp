#include "LogEditLogic.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "EditLogic.h"
#include "TranslationTableRows.h"
#include "VykComPort.h"
#include "platform/DataSet.h"
#include "platform/NumberFormat.h"

namespace quillon::bound {

namespace {
// The positions before the data fields: the row's id, record type and row number.
constexpr int kKeyFields = 3;
constexpr uint16_t kEndOfHeadings = 0xFFFF;
const QString kUOM = QStringLiteral("UOM");

// The field of a table operation: by name, else by position after the key fields.
TField &OperationField(const TDataSet &Table, const QString &Name, int32_t Index)
{
    if (!Name.trimmed().isEmpty()) return *Table.FieldByName(Name);
    // Fields() refuses a position outside the table, a negative one included.
    return *Table.Fields(Index > INT_MAX - kKeyFields ? -1 : Index + kKeyFields);
}

// The number of a field that holds one (empty counts as 0); an error otherwise.
double FieldNumber(const TField &Field)
{
    if (Field.IsNull() || HoldsNumber(Field)) return Field.AsFloat();
    const QString text = Field.AsString();
    if (text.trimmed().isEmpty()) return 0;
    const std::optional<double> value = TextToNumber(text);
    if (!value) throw std::runtime_error(ConversionErrorText(text).toStdString());
    return *value;
}
} // namespace

uint16_t TLogEditLogic::GetBaseValue() { return TextBaseValue(ViewText(), OnCalcValueBase); }

QString TLogEditLogic::BaseValueText(uint16_t Value) const
{
    QString text;
    if (OnCalcBaseValue) OnCalcBaseValue(Value, text);
    else text = QString::number(Value);
    return text;
}

void TLogEditLogic::SetBaseValue(uint16_t Value)
{
    SetViewText(BaseValueText(Value));
    if (OnAfterReadField) OnAfterReadField(Value);
}

double TLogEditLogic::GetNumericValue() const
{
    if (!FNumericOnly) return 0;
    const QString text = ViewText().trimmed().isEmpty() ? QStringLiteral("0") : ViewText();
    return TextToNumber(text).value_or(0.0);
}

void TLogEditLogic::SetNumericValue(double Value) { SetViewText(FNumericOnly ? quillon::FloatToStr(Value) : QString()); }

bool TLogEditLogic::ReadFromECU()
{
    if (!FNumericOnly) {
        QString text;
        if (OnReadTextFromECU) OnReadTextFromECU(FChannel, text);
        SetViewText(text);
    }
    // The read forms no number.
    if (OnAfterReadField) OnAfterReadField(0);
    return true;
}

bool TLogEditLogic::WriteToECU()
{
    if (FNumericOnly) {
        // The raw value is formed (the screen's conversion runs) but has nowhere to go.
        GetBaseValue();
        return true;
    }
    if (!OnWriteTextToECU) return true;
    OnWriteTextToECU(FChannel, ViewText(), true);
    // Without a link there is no outcome to look at: the event was the write.
    if (ECU_ComPort() && ECU_ComPort()->WriteError) {
        // A text the ECU lacks shows red until the ECU holds it (the mark goes when it
        // does); any other failure stays red.
        SetColor(ShowsUnsent() ? quillon::clWhite : quillon::clRed);
        return false;
    }
    SetColor(quillon::clWhite);
    return true;
}

// ---------------------------------------------------------------- table

bool TLogEditLogic::TableReady(bool ByNameOnly) const
{
    return FECU_MemTable && !ECU_RecordType().trimmed().isEmpty() && (!ByNameOnly || !ECU_FieldName().trimmed().isEmpty());
}

uint16_t TLogEditLogic::TableRawValue(QString Text) const
{
    if (Text.trimmed().isEmpty()) Text = QStringLiteral("0.0");
    if (OnCalcValueBase) {
        uint16_t raw = 0;
        OnCalcValueBase(raw, Text);
        return raw;
    }
    // Stored as 0, a text that is no number would lose the entry without a word.
    const std::optional<double> value = TextToNumber(Text);
    if (!value) throw std::runtime_error(ConversionErrorText(Text).toStdString());
    // A typed value outside the word is refused, never wrapped.
    if (!kWordRange.Contains(quillon::Trunc(*value))) throw ERangeError(RangeErrorText(kWordRange));
    return TruncToWord(*value);
}

bool TLogEditLogic::StoreInRow(int RowNumber, bool ByNameOnly, uint16_t &Raw)
{
    if (!TableReady(ByNameOnly)) return false;
    return RunReportingErrors([&] {
        // Everything that can fail is settled before the row changes.
        const uint16_t raw = FNumericOnly ? TableRawValue(ViewText()) : 0;
        TDataSet &table = *FECU_MemTable;
        const TRecordTypeScope scope(table, ECU_RecordType());
        TField &field = OperationField(table, ECU_FieldName(), ECU_FieldIndex());
        const bool takes = HoldsText(field) || (FNumericOnly && HoldsNumber(field));
        if (!takes) throw EDatabaseError(NotStringFieldText());
        EditRow(table, ECU_RecordType(), RowNumber);
        try {
            if (!FNumericOnly) field.SetAsString(ViewText());
            else if (HoldsNumber(field)) field.SetAsInteger(raw);
            else field.SetAsString(QString::number(raw));
            table.Post();
        } catch (...) {
            table.Cancel();
            throw;
        }
        Raw = raw;
    });
}

bool TLogEditLogic::ShowFromRow(int RowNumber, bool ByNameOnly, QString &FieldText, uint16_t &Raw)
{
    if (!TableReady(ByNameOnly)) return false;
    bool shown = false;
    RunReportingErrors([&] {
        TDataSet &table = *FECU_MemTable;
        const TRecordTypeScope scope(table, ECU_RecordType());
        if (!FindRow(table, RowNumber)) return;
        const TField &field = OperationField(table, ECU_FieldName(), ECU_FieldIndex());
        if (!HoldsText(field) && !HoldsNumber(field)) throw EDatabaseError(NotStringFieldText());
        FieldText = field.AsString();
        if (FNumericOnly) {
            // The raw value as the write stores it: the whole number in the ECU's word.
            Raw = TruncToWord(FieldNumber(field));
            SetViewText(BaseValueText(Raw));
        } else {
            Raw = 0;
            SetViewText(FieldText);
        }
        shown = true;
    });
    return shown;
}

bool TLogEditLogic::WriteToTable()
{
    uint16_t raw = 0;
    return StoreInRow(ECU_RowIndex(), false, raw);
}

bool TLogEditLogic::ReadFromTable()
{
    if (!TableReady(false)) return false;
    if (FUseTransaltionTable) ReadTranslationTable(true);
    QString text;
    uint16_t raw = 0;
    if (!ShowFromRow(ECU_RowIndex(), false, text, raw)) return false;
    if (OnAfterReadFromSDCard) OnAfterReadFromSDCard(text);
    return true;
}

bool TLogEditLogic::WriteToField()
{
    uint16_t raw = 0;
    if (!StoreInRow(0, true, raw)) return false;
    if (OnAfterWriteField) OnAfterWriteField(raw);
    return true;
}

bool TLogEditLogic::ReadFromField()
{
    if (!TableReady(true)) return false;
    if (FUseTransaltionTable) ReadTranslationTable(true);
    QString text;
    uint16_t raw = 0;
    if (!ShowFromRow(0, true, text, raw)) return false;
    if (OnAfterReadField) OnAfterReadField(raw);
    return true;
}

// ---------------------------------------------------------------- translation table

bool TLogEditLogic::ReadTranslationTable(bool RefreshFromData)
{
    if (!RefreshFromData && FLastHeading >= 0) return true;
    if (!FECU_MemTable || FTranslationRecordType.trimmed().isEmpty()) return false;
    std::array<uint16_t, MaxTranslationPoints + 1> headings{};
    std::array<double, MaxTranslationPoints> values{};
    int points = 0;
    bool rows = false;
    std::optional<QString> unit;
    const bool ran = RunReportingErrors([&] {
        TDataSet &table = *FECU_MemTable;
        const TRecordTypeScope scope(table, FTranslationRecordType);
        if (!FindRow(table, 0)) return;
        // Text fields (the unit among them) carry no point.
        std::vector<int> fields;
        for (int i = kKeyFields; i < table.FieldCount() && points < MaxTranslationPoints; ++i) {
            const TField &field = *table.Fields(i);
            if (!HoldsNumber(field)) continue;
            const double heading = field.IsNull() ? double(kEndOfHeadings) : field.AsFloat();
            if (!(heading >= 0 && heading < kEndOfHeadings)) break;
            headings[size_t(points++)] = uint16_t(quillon::Trunc(heading));
            fields.push_back(i);
        }
        if (!FindRow(table, 1)) return;
        rows = true;
        for (size_t q = 0; q < fields.size(); ++q) values[q] = table.Fields(fields[q])->AsFloat();
        if (const TField *uom = table.FindField(kUOM)) unit = uom->AsString();
    });
    if (!ran) return false;
    if (!rows || points == 0) {
        FLastHeading = -1;
        SetCaptionLabelText(QStringLiteral("No Translation"));
        return false;
    }
    headings[size_t(points)] = kEndOfHeadings;
    FHeadings = headings;
    FValues = values;
    FLastHeading = points - 1;
    if (unit) SetCaptionLabelText(*unit);
    return true;
}

double TLogEditLogic::TranslateAtoD_Value(uint16_t AtoDvalue) const
{
    const uint16_t count = std::min(AtoDvalue, MaxAtoDCount);
    if (FLastHeading < 0) return count;
    if (count <= FHeadings[0]) return FValues[0];
    for (size_t i = 1; i <= size_t(FLastHeading); ++i) {
        if (count > FHeadings[i]) continue;
        if (count == FHeadings[i]) return FValues[i];
        // The count lies above heading i - 1 and below heading i: a span of at least 2,
        // whatever the headings do elsewhere (equal or falling ones are passed over).
        const int span = FHeadings[i] - FHeadings[i - 1];
        return FValues[i - 1] + double(count - FHeadings[i - 1]) * (FValues[i] - FValues[i - 1]) / span;
    }
    return FValues[size_t(FLastHeading)];
}

uint16_t TLogEditLogic::TranslateValue_AtoD(double value) const
{
    uint16_t count = 0;
    if (FLastHeading < 0) {
        count = TruncToWord(value);
    } else {
        const auto last = size_t(FLastHeading);
        std::optional<double> found;
        // Values may rise or fall with the count.
        for (size_t i = 1; i <= last && !found; ++i) {
            const double a = FValues[i - 1], b = FValues[i];
            if (value < std::min(a, b) || value > std::max(a, b)) continue;
            // A level stretch of values gives its first heading.
            found = a == b ? FHeadings[i - 1]
                           : FHeadings[i - 1] + (value - a) * (FHeadings[i] - FHeadings[i - 1]) / (b - a);
        }
        if (!found) found = std::abs(value - FValues[0]) <= std::abs(value - FValues[last]) ? FHeadings[0] : FHeadings[last];
        // Between two headings: within the word.
        count = uint16_t(std::clamp<int64_t>(quillon::Round(*found), 0, 0xFFFF));
    }
    if (MaxValue() > 0 && count > MaxValue()) count = uint16_t(std::min(MaxValue(), 0xFFFF));
    return count;
}

// ---------------------------------------------------------------- keys

bool TLogEditLogic::KeyDown(int Key, const std::function<void()> &BaseHandling)
{
    // A write sends its text byte by byte while the link lets keys in: they wait their
    // turn by being dropped.
    if (FBussy) return false;
    const TBusyScope busy(FBussy);
    if (OnWriteTextToECU) SetColor(quillon::clRed);
    if (Key == kKeyEnter && !ViewReadOnly()) {
        std::optional<QString> clamped;
        if (ClampEnteredText(ViewText(), FMinValue, FMaxValue, clamped)) {
            if (clamped) SetViewText(*clamped);
            if (OnBeforeWriteField) OnBeforeWriteField();
            // A failed write gave its own colour.
            if (WriteToECU()) SetColor(quillon::clWhite);
        }
    }
    if (BaseHandling) BaseHandling();
    return true;
}

bool TLogEditLogic::KeyPress(QChar Char) const { return !FNumericOnly || NumericEditChar(Char); }

void TLogEditLogic::TextChanged()
{
    if (!FNumericOnly || FInTextChanged) return;
    const TBusyScope inside(FInTextChanged);
    if (ViewText().isEmpty()) {
        SetViewText(EmptyNumericText(FMinValue));
        SelectViewText();
    }
    if (const std::optional<QString> clamped = ClampedNumericText(ViewText(), FMinValue, FMaxValue))
        SetViewText(*clamped);
}

} // namespace quillon::bound
