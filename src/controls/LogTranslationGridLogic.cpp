// The translation grid's data, display and ECU transfers: reading a channel's table,
// sending single points, and building a table from volt and unit limits.
#include "LogTranslationGridLogic.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "EcuRecords.h"
#include "TranslationRecord.h"
#include "VykComPort.h"
#include "platform/NumberFormat.h"

namespace quillon::bound {

namespace tr = quillon::translation;

namespace {
// A raw count as the ECU's word keeps it: whole, within 0..65535.
uint16_t CountToWord(double Value)
{
    return uint16_t(std::clamp<int64_t>(quillon::Trunc(Value), 0, 0xFFFF));
}
} // namespace

TLogTranslationGridLogic::TLogTranslationGridLogic()
{
    // A channel's table: the raw row and the value row, no fixed row.
    SetFixedRows(0);
    SetRowCount(2);
    SetColCount(2);
    WriteRowCaptions();
}

TLogTranslationGridLogic::~TLogTranslationGridLogic() = default;

bool TLogTranslationGridLogic::HasRecord() const
{
    return FECU_ComPort && FChannel >= 0 && FChannel < int32_t(tr::RecordCount);
}

bool TLogTranslationGridLogic::CellUnsent(int ACol, int ARow) const
{
    if (!OnRecordUnsent || FChannel < 0 || FChannel >= int32_t(tr::RecordCount) || FixedRows() != 0) return false;
    if (ACol < 1 || ACol > RecordPoints) return false;
    const size_t point = size_t(ACol - 1);
    if (ARow == 0) return OnRecordUnsent(tr::OffDigitalValue + 2 * point, 2);
    if (ARow == 1) return OnRecordUnsent(tr::OffTranslationValue + 4 * point, 4);
    return false;
}

int TLogTranslationGridLogic::UnsentPoints() const
{
    if (!OnRecordUnsent || FChannel < 0 || FChannel >= int32_t(tr::RecordCount) || FixedRows() != 0) return 0;
    int n = 0;
    for (int c = 1; c <= RecordPoints; ++c) n += CellUnsent(c, 0) || CellUnsent(c, 1) ? 1 : 0;
    return n;
}

bool TLogTranslationGridLogic::ColCountUnsent() const
{
    return OnRecordUnsent && FChannel >= 0 && FChannel < int32_t(tr::RecordCount) && OnRecordUnsent(tr::OffColumnCount, 1);
}

bool TLogTranslationGridLogic::TableSettingsUnsent() const
{
    if (!OnRecordUnsent || FChannel < 0 || FChannel >= int32_t(tr::RecordCount)) return false;
    // Every byte but the points, the count, the name, the unit and the flag.
    const std::pair<size_t, size_t> rest[] = {{0, 1},
                                              {tr::OffTranslationMode, 1},
                                              {tr::OffUOM + 1 + tr::UOMCapacity, tr::OffColumnCount - (tr::OffUOM + 1 + tr::UOMCapacity)},
                                              {tr::OffColumnCount + 1, tr::OffDigitalValue - (tr::OffColumnCount + 1)},
                                              {tr::OffResolution, tr::RecordSize - tr::OffResolution}};
    return std::any_of(std::begin(rest), std::end(rest), [this](const auto &R) { return OnRecordUnsent(R.first, R.second); });
}

std::span<uint8_t> TLogTranslationGridLogic::Record() const
{
    return std::span<uint8_t>(FECU_ComPort->TranslationData).subspan(size_t(FChannel) * tr::RecordSize, tr::RecordSize);
}

void TLogTranslationGridLogic::WriteRowCaptions()
{
    SetCells(0, 0, FAtoDValues ? QStringLiteral("Digital") : QStringLiteral("mV"));
    SetCells(0, 1, QStringLiteral("Translation"));
}

void TLogTranslationGridLogic::SetAtoDValues(bool Value)
{
    FAtoDValues = Value;
    SetCells(0, 0, Value ? QStringLiteral("Digital") : QStringLiteral("mV"));
    const TStringGrid::TUpdateScope update(Grid());
    for (int c = 1; c < ColCount(); ++c) SetColHeading(c);
}

void TLogTranslationGridLogic::SetProgress(int Position)
{
    FProgress = Position;
    if (FLOG_ProgressBar) FLOG_ProgressBar->SetPosition(Position);
}

void TLogTranslationGridLogic::StopWatchDog()
{
    if (FECU_ComPort) FECU_ComPort->StopWatchDog();
}

void TLogTranslationGridLogic::StartWatchDog()
{
    if (FECU_ComPort) FECU_ComPort->StartWatchDog();
}

// ---------------------------------------------------------------- transfers

bool TLogTranslationGridLogic::ReadFromECU()
{
    bool result = false;
    RunReportingErrors([&] {
        const TStringGrid::TUpdateScope update(Grid());
        WriteRowCaptions();
        if (OnReadDigitalFromECU) {
            if (HasRecord()) {
                const int points = Record()[tr::OffColumnCount];
                // The ECU's record holds 20 points; a larger count is not a table to show.
                if (points > RecordPoints) return;
                SetColCount(points == 0 ? 2 : points + 1);
            }
            for (int c = 0; c < ColCount() - 1; ++c) {
                uint16_t value = 0;
                OnReadDigitalFromECU(uint8_t(c), 0, Index(), value);
                FColumnRange[size_t(c + 1)] = value;
                SetColHeading(c + 1);
            }
        }
        if (OnReadAnalogueFromECU) {
            for (int c = 0; c < ColCount() - 1; ++c) {
                float value = 0;
                OnReadAnalogueFromECU(uint8_t(c), 1, Index(), value);
                ShowValue(c + 1, value);
            }
        }
        RefreshChart();
        result = true;
    });
    return result;
}

void TLogTranslationGridLogic::ShowValue(int ACol, float Value)
{
    if (std::isnan(Value)) {
        SetCells(ACol, 1, QStringLiteral("0.0"));
        return;
    }
    float shown = Value;
    if (OnCalcCellValue) OnCalcCellValue(ACol, 1, Value, shown);
    SetCells(ACol, 1, quillon::FormatFloat(QStringLiteral("####0.00"), shown));
}

std::optional<float> TLogTranslationGridLogic::ImageValue(int ACol) const
{
    // Points beyond the record's 20 live in the grid only.
    if (!OnReadAnalogueFromECU || ACol < 1 || ACol > RecordPoints) return std::nullopt;
    if (FChannel >= 0 && !HasRecord()) return std::nullopt;
    float value = 0;
    OnReadAnalogueFromECU(uint8_t(ACol - 1), 1, Index(), value);
    return value;
}

double TLogTranslationGridLogic::UnCalcCell(int ACol, int ARow, double Value) const
{
    double value = Value;
    // Raw counts in the heading row are the counts themselves: the screen's conversion
    // is for the millivolts shown otherwise.
    if (ARow == 0 && FAtoDValues) return value;
    if (OnUnCalcCellValue) OnUnCalcCellValue(ACol, ARow, Cells(ACol, ARow), value);
    return value;
}

void TLogTranslationGridLogic::SetCellValue(int ACol, int ARow, float NewValue)
{
    if (ACol < 1 || ACol > MaxPoints) return;
    // Points beyond the record's 20 live in the grid and the table file only.
    const bool sends = ACol <= RecordPoints;
    if (ARow == 0) {
        const uint16_t count = CountToWord(UnCalcCell(ACol, 0, NewValue));
        FColumnRange[size_t(ACol)] = count;
        if (sends && OnWriteDigitaltoECU) OnWriteDigitaltoECU(uint8_t(ACol - 1), 0, Index(), count, true);
    } else if (ARow == 1) {
        if (FChannel < 0) FTranslationValues[size_t(ACol - 1)] = NewValue;
        if (!OnWriteAnaloguetoECU) return;
        const double value = UnCalcCell(ACol, 1, NewValue);
        if (sends) OnWriteAnaloguetoECU(uint8_t(ACol - 1), 1, Index(), float(value), true);
    }
}

void TLogTranslationGridLogic::CreateTable(float MaxVolts, float MinVolts, float MaxUnits, float MinUnits, uint8_t Count,
                                           const QString &Name, const QString &UOM, uint16_t Resolution)
{
    // A table needs two points to be spaced, and no more than the grid keeps.
    if (Count < 2 || Count > MaxPoints) return;
    bool stopped = false;
    const bool ran = RunReportingErrors([&] {
        StopWatchDog();
        stopped = true;
        // Counts of the volt limits at Resolution counts for 5000 mV.
        const int64_t top = quillon::Trunc(double(Resolution) * double(MaxVolts) / 5000.0);
        const int64_t bottom = quillon::Trunc(double(Resolution) * double(MinVolts) / 5000.0);
        const float countStep = float(top - bottom) / float(Count - 1);
        const float unitStep = (MaxUnits - MinUnits) / float(Count - 1);
        const int recordPoints = std::min<int>(Count, RecordPoints);
        const bool channel = FChannel >= 0 && FChannel < int32_t(tr::RecordCount);
        if (channel) {
            // Where the record follows as one block the count goes in it: sent alone
            // first, the ECU would run the new count over the points it held before.
            if (OnWriteColCountToECU) OnWriteColCountToECU(Index(), uint16_t(recordPoints), !HasRecord());
            if (OnWriteNameToECU) OnWriteNameToECU(Index(), Name, true);
            if (OnWriteUOMToECU) OnWriteUOMToECU(Index(), UOM, true);
        }
        std::optional<TECUTranslation> record;
        if (HasRecord()) {
            record = TECUTranslation::Read(Record());
            record->ChannelNumber = uint8_t(FChannel);
            record->Active = true;
            record->TranslationMode = 0;
            record->ColumnCount = uint8_t(recordPoints);
            record->BeaconInput = record->Condition_AB = record->Condition_CD = 0;
            record->CalcChannel_A = record->CalcChannel_B = 0;
            record->Value_A = record->Value_B = 0.0f;
            record->Filler[0] = 255;
            record->Filler[1] = 0;
            record->Filler[2] = 0;
            record->Filler[3] = 255;
        }
        {
            const TStringGrid::TUpdateScope update(Grid());
            SetColCount(Count + 1);
            // From the top point down; each count is rounded from the one above it.
            double count = double(top);
            float units = MaxUnits;
            for (int q = Count; q >= 1; --q) {
                const uint16_t point = CountToWord(count);
                SetCells(q, 0, QString::number(point));
                SetCells(q, 1, quillon::FormatFloat(QStringLiteral("##0.00"), units));
                FColumnRange[size_t(q)] = point;
                if (record && q <= RecordPoints) {
                    record->DigitalValue[size_t(q - 1)] = point;
                    record->TranslationValue[size_t(q - 1)] = units;
                }
                count = std::max<double>(0.0, double(quillon::Round(count - double(countStep))));
                // Held to the range asked for: steps of a Single can pass its far end
                // by a hair, which the record's limit would then refuse.
                units = std::clamp(units - unitStep, std::min(MinUnits, MaxUnits), std::max(MinUnits, MaxUnits));
                SetColHeading(q);
            }
        }
        if (record) {
            record->Resolution = TECUTranslation::CurrentResolution;
            record->Write(Record());
            // What the build wrote: the record's head but its name, unit and calculation
            // mode (set above, or left), the points it made, the resolution and the
            // filler's first bytes.
            const size_t points = size_t(recordPoints);
            FECU_ComPort->SetTranslationCh(FChannel, {{0, 3},
                                                      {43, 1},
                                                      {tr::OffColumnCount, 13},
                                                      {tr::OffDigitalValue, 2 * points},
                                                      {tr::OffTranslationValue, 4 * points},
                                                      {tr::OffResolution, 5}});
        }
        StartWatchDog();
        RefreshChart();
    });
    // A build that failed half-way still hands the link its watchdog back.
    if (!ran && stopped) StartWatchDog();
}

// ---------------------------------------------------------------- display

QString TLogTranslationGridLogic::ColHeadingText(int ACol) const
{
    const uint16_t raw = GetColumnRange(ACol);
    QString text = QString::number(raw);
    double colValue = raw, rowValue = raw;
    if (!FAtoDValues && OnCalcHeadingValue) {
        OnCalcHeadingValue(uint16_t(ACol), 0, raw, 0, colValue, rowValue);
        text = quillon::FormatFloat(QStringLiteral("###0"), colValue);
        // Entered again unchanged, the heading keeps its count: where the whole number
        // nearest would read back as another count, the nearest text that does.
        if (OnUnCalcCellValue)
            text = ReadingBackText(colValue, QStringLiteral("###0"), raw, [&](const QString &Text) {
                double count = 0;
                OnUnCalcCellValue(ACol, 0, Text, count);
                return std::isfinite(count) ? std::optional<int64_t>(quillon::Trunc(count)) : std::nullopt;
            });
    }
    if (OnFormatColHeading) OnFormatColHeading(ACol, raw, colValue, text);
    return text;
}

void TLogTranslationGridLogic::SetColHeading(int ACol)
{
    if (FFixedHeadings || ACol < 1 || ACol > MaxPoints) return;
    if (ColCount() <= ACol) SetColCount(ACol + 1);
    SetCells(ACol, 0, ColHeadingText(ACol));
    if (FLinkGrid) FLinkGrid->SetColHeading(ACol);
}

void TLogTranslationGridLogic::SetColHeading_A(int ACol)
{
    if (FFixedHeadings || ACol < 1 || ACol > MaxPoints) return;
    if (ColCount() <= ACol) SetColCount(ACol + 1);
    const uint16_t raw = FColumnRange[size_t(ACol)];
    double colValue = raw, rowValue = raw;
    QString text = QString::number(raw);
    if (OnCalcHeadingValue) OnCalcHeadingValue(uint16_t(ACol), 0, raw, 0, colValue, rowValue);
    if (OnFormatColHeading) OnFormatColHeading(ACol, raw, colValue, text);
    SetCells(ACol, 0, QString::number(raw));
}

void TLogTranslationGridLogic::SetRowHeading(int ARow)
{
    if (ARow < 0 || ARow > MaxPoints) return;
    if (RowCount() <= ARow) SetRowCount(ARow + 1);
    const uint16_t raw = FRowRange[size_t(ARow)];
    if (raw == EndMarker) return;
    double colValue = 0, rowValue = raw;
    if (OnCalcHeadingValue) OnCalcHeadingValue(0, uint16_t(ARow), 0, raw, colValue, rowValue);
    QString text = quillon::FormatFloat(QStringLiteral("###0"), rowValue);
    if (OnFormatRowHeading) OnFormatRowHeading(ARow, raw, rowValue, text);
    SetCells(0, ARow, text);
    if (FLinkGrid) FLinkGrid->SetRowHeading(ARow);
}

void TLogTranslationGridLogic::RefreshChart()
{
    if (FDisplayChart) FillChart(*FDisplayChart);
}

double TLogTranslationGridLogic::CellNumberValue(int ACol, int ARow) const
{
    if (ACol < 1) return 0;
    return quillon::StrToFloat(Cells(ACol, ARow)).value_or(0.0);
}

uint16_t TLogTranslationGridLogic::GetColumnRange(int ACol) const
{
    return ACol >= 1 && ACol <= MaxPoints ? FColumnRange[size_t(ACol)] : 0;
}

void TLogTranslationGridLogic::SetColumnRange(int ACol, uint16_t Value)
{
    if (ACol < 1 || ACol > MaxPoints) return;
    FColumnRange[size_t(ACol)] = Value;
    SetColHeading(ACol);
}

uint16_t TLogTranslationGridLogic::GetRowRange(int ARow) const
{
    return ARow >= 0 && ARow <= MaxPoints ? FRowRange[size_t(ARow)] : 0;
}

void TLogTranslationGridLogic::SetRowRange(int ARow, uint16_t Value)
{
    if (ARow < 0 || ARow > MaxPoints) return;
    FRowRange[size_t(ARow)] = Value;
    SetRowHeading(ARow);
}

double TLogTranslationGridLogic::ColHeadingValue(int ACol) const
{
    double colValue = GetColumnRange(ACol), rowValue = GetRowRange(Row());
    if (OnCalcHeadingValue)
        OnCalcHeadingValue(uint16_t(ACol), uint16_t(Row()), GetColumnRange(ACol), GetRowRange(Row()), colValue, rowValue);
    return colValue;
}

double TLogTranslationGridLogic::RowHeadingValue(int ARow) const
{
    double colValue = GetColumnRange(Col()), rowValue = GetRowRange(ARow);
    if (OnCalcHeadingValue)
        OnCalcHeadingValue(uint16_t(Col()), uint16_t(ARow), GetColumnRange(Col()), GetRowRange(ARow), colValue, rowValue);
    return rowValue;
}

void TLogTranslationGridLogic::SetHeadings(double ColValue, double RowValue)
{
    uint16_t colBase = CountToWord(double(quillon::Round(ColValue)));
    uint16_t rowBase = CountToWord(double(quillon::Round(RowValue)));
    if (OnUnCalcHeadingValue) OnUnCalcHeadingValue(Col(), Row(), ColValue, RowValue, colBase, rowBase);
    const int col = Col();
    SetColumnRange(col, colBase);
    SetRowRange(Row(), rowBase);
    // The column's breakpoint is its point's raw count.
    if (OnWriteDigitaltoECU && col <= RecordPoints) OnWriteDigitaltoECU(uint8_t(col - 1), 0, Index(), colBase, true);
    // The grids of the chain take the same breakpoints without sending them.
    const int row = Row();
    for (TLogTranslationGridLogic *g = FLinkGrid; g; g = g->FLinkGrid) {
        g->SetColumnRange(col, colBase);
        g->SetRowRange(row, rowBase);
    }
}

float TLogTranslationGridLogic::TranslationValue(int Point) const
{
    return Point >= 0 && Point < MaxPoints ? FTranslationValues[size_t(Point)] : 0.0f;
}

void TLogTranslationGridLogic::CellPosition(double ColVal, double RowVal)
{
    (void)RowVal;
    int col = ColCount() - 1;
    while (col > 1 && quillon::Trunc(double(FColumnRange[size_t(col)]) - ColVal) > 0) --col;
    if (col >= 1) SetCol(col);
}

} // namespace quillon::bound
