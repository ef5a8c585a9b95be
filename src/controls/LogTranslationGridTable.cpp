// The translation grid's table saved to and loaded from rows of a dataset (the
// translation-table file): row 0 the raw counts with the point count, row 1 the
// translated values, point q in the q-th point field from "Col_0".
#include <algorithm>
#include <cmath>

#include "LogTranslationGridLogic.h"
#include "TranslationRecord.h"
#include "TranslationTableRows.h"
#include "VykComPort.h"
#include "platform/ByteCodec.h"
#include "platform/DataSet.h"
#include "platform/NumberFormat.h"

namespace quillon::bound {

namespace tr = quillon::translation;

namespace {
// A table of the older layout has no point count: its points end at a count above
// the largest A/D count, or at an empty field, and it holds at most 20 of them.
constexpr double kOlderLayoutEnd = 4096;

uint16_t FieldCount(const TField &Field)
{
    return uint16_t(std::clamp<int64_t>(quillon::Trunc(Field.AsFloat()), 0, 0xFFFF));
}
} // namespace

bool TLogTranslationGridLogic::WriteToTable()
{
    if (!FLOG_MemTable || FLOG_RecordType.trimmed().isEmpty()) return false;
    return RunReportingErrors([&] {
        TDataSet &table = *FLOG_MemTable;
        EnsureColumnCountField(table);
        const TRecordTypeScope scope(table, FLOG_RecordType);
        const std::vector<TField *> points = PointFields(table);
        // Refused before any row changes: a table without room for every point would
        // lose the last ones.
        if (int(points.size()) < ColCount() - 1)
            throw EDatabaseError(QStringLiteral("The table has room for %1 points; the grid holds %2.")
                                     .arg(points.size())
                                     .arg(ColCount() - 1));
        if (FixedRows() == 0) WriteRow(table, points, 0);
        WriteRow(table, points, 1);
    });
}

void TLogTranslationGridLogic::WriteRow(TDataSet &Table, const std::vector<TField *> &Points, int RowNumber)
{
    EditRow(Table, FLOG_RecordType, RowNumber);
    try {
        // The field after the last point holds 0 as well.
        const size_t zeroed = std::min(size_t(ColCount()), Points.size());
        for (size_t i = 0; i < zeroed; ++i) Points[i]->SetAsFloat(0);
        for (int q = 0; q < ColCount() - 1; ++q) {
            double value = CellNumberValue(q + 1, RowNumber);
            if (RowNumber == 1) {
                // The file takes the value the ECU holds, as the cell shows it; a cell
                // holds only the points beyond the record.
                if (const std::optional<float> stored = ImageValue(q + 1)) {
                    float shown = std::isnan(*stored) ? 0.0f : *stored;
                    if (OnCalcCellValue && !std::isnan(*stored)) OnCalcCellValue(q + 1, 1, *stored, shown);
                    value = double(shown);
                }
            } else {
                // A heading that shows its stored count saves that count: converting the
                // rounded text back would lose a count on many points at every save.
                if (Cells(q + 1, 0) == ColHeadingText(q + 1)) value = GetColumnRange(q + 1);
                else if (OnUnCalcCellValue) OnUnCalcCellValue(q + 1, 0, Cells(q + 1, 0), value);
                else value = double(quillon::Trunc(value));
            }
            Points[size_t(q)]->SetAsFloat(value);
        }
        if (RowNumber == 0) Table.FieldByName(kColumnCountField)->SetAsInteger(ColCount() - 1);
        Table.Post();
    } catch (...) {
        Table.Cancel();
        throw;
    }
}

bool TLogTranslationGridLogic::ReadFromTable()
{
    if (!FLOG_MemTable || FLOG_RecordType.trimmed().isEmpty()) return false;
    bool loaded = false, stopped = false;
    const bool ran = RunReportingErrors([&] {
        TDataSet &table = *FLOG_MemTable;
        const TRecordTypeScope scope(table, FLOG_RecordType);
        if (table.IsEmpty()) return;
        const std::vector<TField *> points = PointFields(table);
        bool rawRead = false, valuesRead = false;
        {
            const TStringGrid::TUpdateScope update(Grid());
            if (FParentGrid) {
                SetColCount(std::min<int>(FParentGrid->ColCount(), MaxPoints + 1));
                for (int q = 1; q <= FMaxColumns; ++q) FColumnRange[size_t(q)] = FParentGrid->FColumnRange[size_t(q)];
                for (int q = 1; q < ColCount(); ++q) SetColHeading(q);
            } else {
                StopWatchDog();
                stopped = true;
                if (FixedRows() == 0 && FindRow(table, 0)) {
                    ReadRawPoints(table, points);
                    rawRead = true;
                }
            }
            WriteRowCaptions();
            if (FindRow(table, 1)) {
                ReadValues(table, points);
                valuesRead = true;
            }
        }
        if (HasRecord()) {
            if (OnWriteAnaloguetoECU) {
                // The count goes in the record sent below, not ahead of its points.
                if (OnWriteColCountToECU)
                    OnWriteColCountToECU(Index(), uint16_t(std::min(ColCount() - 1, RecordPoints)), false);
                FECU_ComPort->SetTranslationResolution(uint8_t(FChannel));
            }
            // What the load wrote into the record: the points it read (the count and the
            // resolution are noted by their setters).
            const size_t n = size_t(std::clamp(ColCount() - 1, 0, RecordPoints));
            std::vector<TVykComPort::TRecordBytes> written;
            if (rawRead) written.push_back({tr::OffDigitalValue, 2 * n});
            if (valuesRead) written.push_back({tr::OffTranslationValue, 4 * n});
            FECU_ComPort->SetTranslationCh(FChannel, written);
        }
        StartWatchDog();
        RefreshChart();
        loaded = true;
    });
    // A load that failed half-way still hands the link its watchdog back, or a lost
    // ECU would go unnoticed.
    if (!ran && stopped) StartWatchDog();
    return ran && loaded;
}

void TLogTranslationGridLogic::ReadRawPoints(TDataSet &Table, const std::vector<TField *> &Points)
{
    const int room = std::min<int>(MaxPoints, int(Points.size()));
    int count = 0;
    if (const TField *stored = Table.FindField(kColumnCountField)) {
        // A count read from a file is held to what the grid and the table can keep.
        count = std::clamp(stored->IsNull() ? 0 : stored->AsInteger(), 0, room);
        for (int q = 1; q <= count; ++q) FColumnRange[size_t(q)] = FieldCount(*Points[size_t(q - 1)]);
    } else {
        const int most = std::min(room, RecordPoints);
        while (count < most) {
            const TField &field = *Points[size_t(count)];
            if (field.IsNull() || field.AsFloat() > kOlderLayoutEnd) break;
            FColumnRange[size_t(count + 1)] = FieldCount(field);
            ++count;
        }
    }
    SetColCount(count + 1);
    for (int q = 1; q <= count; ++q) SetColHeading(q);
    if (!HasRecord()) return;
    const std::span<uint8_t> record = Record();
    for (int q = 1; q <= std::min(count, RecordPoints); ++q)
        quillon::SetU16LE(record, tr::OffDigitalValue + 2 * size_t(q - 1), FColumnRange[size_t(q)]);
}

void TLogTranslationGridLogic::ReadValues(TDataSet &, const std::vector<TField *> &Points)
{
    const bool record = HasRecord();
    for (int q = ColCount() - 1; q >= 1; --q) {
        const TField *field = size_t(q - 1) < Points.size() ? Points[size_t(q - 1)] : nullptr;
        double value = 0;
        if (!field || field->IsNull()) {
            SetCells(q, 1, QStringLiteral("0.0"));
        } else {
            value = field->AsFloat();
            SetCells(q, 1, quillon::FormatFloat(QStringLiteral("####0.00"), value));
        }
        if (record && q <= RecordPoints)
            quillon::SetF32LE(Record(), tr::OffTranslationValue + 4 * size_t(q - 1), float(value));
        else if (FChannel < 0)
            FTranslationValues[size_t(q - 1)] = float(value);
        if (FixedRows() == 1) SetCellValue(q, 1, float(value));
    }
}

} // namespace quillon::bound
