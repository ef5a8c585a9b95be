// The translation grid's editing: the key handlers, the steps over a selection, copy
// mode and the linear fills.
#include <algorithm>
#include <cmath>
#include <utility>

#include "LogTranslationGridLogic.h"
#include "TranslationRecord.h"
#include "ValueRange.h"
#include "VykComPort.h"
#include "VykGridLogic.h"
#include "platform/DialogService.h"
#include "platform/NumberFormat.h"

namespace quillon::bound {

namespace {
// The A/D counts of a 10-bit input, the range a raw step keeps to.
constexpr double kCountMax = 1023;
const QString kStepFormat = QStringLiteral("###0.00");
const QString kFillFormat = QStringLiteral("####0.00");
// Headings show whole numbers.
const QString kHeadingFormat = QStringLiteral("###0");
} // namespace

// ---------------------------------------------------------------- steps

void TLogTranslationGridLogic::SGKeyPress(QChar Key)
{
    // A step writes through the link, whose waits let further keys in: they are
    // dropped until this one is done.
    if (FWait) return;
    const TBusyScope wait(FWait);
    const bool writes = Key == u'+' || Key == u'-' || Key == u'R';
    const TGridRect s = Selection();
    if (FLOG_ProgressBar) FLOG_ProgressBar->SetMaximum((s.Right - s.Left + 1) * (s.Bottom - s.Top + 1));
    int done = 0;
    bool reported = false;
    for (int c = s.Left; c <= s.Right; ++c)
        for (int r = s.Top; r <= s.Bottom; ++r) {
            double old = 0, value = 0;
            if (!EnterCell(Key, c, r, reported, old, value) || !writes) continue;
            // The cell shows the value first: the screen's conversion reads the text.
            SetCells(c, r, quillon::FormatFloat(kStepFormat, value));
            SetCellValue(c, r, float(value));
            ShowWrittenPoint(c, r);
            SetProgress(++done);
            if (OnSGkeyPressed) OnSGkeyPressed(Key, c, r, old, value);
            FLOG_SaveChanges = false;
        }
    RefreshChart();
    SetProgress(0);
}

bool TLogTranslationGridLogic::EnterCell(QChar Key, int c, int r, bool &Reported, double &Old, double &Value)
{
    // Whatever happens to the cell now, its typed text has been dealt with.
    const auto settled = [&] {
        if (FTypedCell == std::pair(c, r)) FTypedCell.reset();
    };
    // Enter on an emptied cell enters nothing: the cell shows its point again.
    if (Key == u'R' && Cells(c, r).trimmed().isEmpty()) {
        ShowStoredPoint(c, r);
        settled();
        return false;
    }
    if (Cells(c, r).isEmpty()) SetCells(c, r, quillon::FormatFloat(FLOG_CellDisplay, 0));
    const QString text = Cells(c, r);
    const std::optional<double> number = quillon::StrToFloat(text);
    if (!number) {
        // Nothing is written; the cell shows its point again.
        if (!Reported) ReportConversionError(text);
        Reported = true;
        ShowStoredPoint(c, r);
        settled();
        return false;
    }
    Old = *number;
    double value = Old;
    const double step = FAtoDValues ? double(FAtoDInc) : FLOG_CellInc;
    if (Key == u'+') value += step;
    else if (Key == u'-') value -= step;
    // A typed breakpoint is held to the input's counts and to its neighbours.
    if (r == 0 && FixedRows() == 0 && Key == u'R' && !TypedHeadingCount(c, value, text, Reported)) {
        Reported = true;
        ShowStoredPoint(c, r);
        settled();
        return false;
    }
    if (r == 0) {
        if (FAtoDValues) {
            value = std::clamp(value, 0.0, kCountMax);
        } else if (OnUnCalcCellValue) {
            // The screen may bring a count beyond the input's range back to its limit.
            double count = value;
            OnUnCalcCellValue(c, 0, quillon::FloatToStr(value), count);
            if (quillon::Trunc(count) > kCountMax && OnCalcHeadingValue)
                OnCalcHeadingValue(uint16_t(c), 0, 0, uint16_t(kCountMax), count, value);
            if (quillon::Trunc(count) <= 0 && OnCalcHeadingValue) OnCalcHeadingValue(uint16_t(c), 0, 0, 0, count, value);
        }
    }
    if (FLOG_UpperLimit > FLOG_LowerLimit) {
        // A typed value outside the limits is refused (in the places a step shows);
        // a step is held at them.
        if (Key == u'R' && (value < FLOG_LowerLimit || value > FLOG_UpperLimit)) {
            if (!Reported) quillon::Dialogs().Error(RangeErrorText(FLOG_LowerLimit, FLOG_UpperLimit, 2));
            Reported = true;
            ShowStoredPoint(c, r);
            settled();
            return false;
        }
        value = std::clamp(value, FLOG_LowerLimit, FLOG_UpperLimit);
    }
    settled();
    Value = value;
    return true;
}

std::optional<double> TLogTranslationGridLogic::TypedHeadingCount(int ACol, double Value, const QString &Text,
                                                                  bool Reported) const
{
    double count = Value;
    if (!FAtoDValues && OnUnCalcCellValue) OnUnCalcCellValue(ACol, 0, Text, count);
    const double whole = double(quillon::Trunc(count));
    if (Value < 0 || !std::isfinite(count) || !FCountRange.Contains(whole)) {
        if (!Reported) {
            // The range in the unit the headings show.
            const auto shown = [this](double Count) {
                double colValue = Count, rowValue = Count;
                if (!FAtoDValues && OnCalcHeadingValue)
                    OnCalcHeadingValue(0, 0, uint16_t(Count), 0, colValue, rowValue);
                return quillon::FormatFloat(QStringLiteral("###0"), colValue).trimmed();
            };
            quillon::Dialogs().Error(RangeErrorText(shown(FCountRange.Min), shown(FCountRange.Max)));
        }
        return std::nullopt;
    }
    // The points rise from left to right: a count must lie strictly between its
    // neighbours'.
    const bool aboveLeft = ACol <= 1 || whole > double(GetColumnRange(ACol - 1));
    const bool belowRight = ACol + 1 >= ColCount() || whole < double(GetColumnRange(ACol + 1));
    if (!aboveLeft || !belowRight) {
        if (!Reported) quillon::Dialogs().Warning(TVykGridLogic::OutOfSequenceText());
        return std::nullopt;
    }
    return whole;
}

void TLogTranslationGridLogic::ShowWrittenPoint(int ACol, int ARow)
{
    if (!IsHeadingCell(ARow)) return;
    if (FFixedHeadings) SetCells(ACol, ARow, quillon::FormatFloat(kHeadingFormat, CellNumberValue(ACol, ARow)));
    else SetColHeading(ACol);
}

void TLogTranslationGridLogic::ShowStoredPoint(int ACol, int ARow)
{
    if (FTypedCell == std::pair(ACol, ARow)) {
        SetCells(ACol, ARow, FTypedText);
        return;
    }
    if (ARow == 0 && FixedRows() == 0) {
        SetColHeading(ACol);
        return;
    }
    if (ARow != 1) return;
    if (const std::optional<float> v = ImageValue(ACol)) ShowValue(ACol, *v);
    else if (FChannel < 0 && ACol >= 1 && ACol <= MaxPoints) ShowValue(ACol, FTranslationValues[size_t(ACol - 1)]);
}

namespace {
// The text of a cell stepped by one without a write; empty cells count from zero.
QString StepTextByOne(const QString &Text, QChar Key, bool Heading)
{
    double value = quillon::StrToFloat(Text.isEmpty() ? QStringLiteral("0000") : Text).value_or(0.0);
    if (Key == u'+') value += 1;
    else if (Key == u'-') value -= 1;
    return quillon::FormatFloat(Heading ? kHeadingFormat : kFillFormat, value);
}
} // namespace

void TLogTranslationGridLogic::SGCtrlPress(QChar Key)
{
    const TStringGrid::TUpdateScope update(Grid());
    const int r = Row();
    for (int c = 1; c < ColCount(); ++c) SetCells(c, r, StepTextByOne(Cells(c, r), Key, IsHeadingCell(r)));
}

void TLogTranslationGridLogic::SGAltPress(QChar Key)
{
    const TStringGrid::TUpdateScope update(Grid());
    const int c = Col();
    for (int r = FixedRows(); r < RowCount(); ++r) SetCells(c, r, StepTextByOne(Cells(c, r), Key, IsHeadingCell(r)));
}

// ---------------------------------------------------------------- linear fills

void TLogTranslationGridLogic::FillLines(bool AlongRows)
{
    const TGridRect s = Selection();
    // A line runs along a row (across the selected columns) or down a column.
    const int first = AlongRows ? s.Left : s.Top, last = AlongRows ? s.Right : s.Bottom;
    const int from = AlongRows ? s.Top : s.Left, to = AlongRows ? s.Bottom : s.Right;
    const int span = last - first;
    if (span < 2) return;
    for (int line = from; line <= to; ++line) {
        const auto cell = [&](int At) { return AlongRows ? std::pair(At, line) : std::pair(line, At); };
        const double a = CellNumberValue(cell(first).first, cell(first).second);
        const double b = CellNumberValue(cell(last).first, cell(last).second);
        const double step = (b - a) / span;
        double previous = a;
        for (int at = first + 1; at < last; ++at) {
            const auto [c, r] = cell(at);
            SetCells(c, r, quillon::FormatFloat(kFillFormat, previous + step));
            SetCellValue(c, r, float(CellNumberValue(c, r)));
            ShowWrittenPoint(c, r);
            // The next step starts from the value as shown.
            previous = CellNumberValue(c, r);
        }
        if (HasRecord()) FECU_ComPort->SetTranslationResolution(uint8_t(FChannel));
    }
    RefreshChart();
}

void TLogTranslationGridLogic::ExtrapColumnHeadings()
{
    FillBreakpoints(Selection().Left, Selection().Right, [this](int c) { return GetColumnRange(c); },
                    [this](int c, uint16_t v) { SetColumnRange(c, v); });
}

void TLogTranslationGridLogic::ExtrapRowHeadings()
{
    FillBreakpoints(Selection().Top, Selection().Bottom, [this](int r) { return GetRowRange(r); },
                    [this](int r, uint16_t v) { SetRowRange(r, v); });
}

// ---------------------------------------------------------------- key handlers

void TLogTranslationGridLogic::PasteHeld(int ACol, int ARow)
{
    // A pasted text is entered as a typed one: held to the same checks.
    SetCells(ACol, ARow, FHoldValue);
    bool reported = false;
    double old = 0, value = 0;
    if (EnterCell(u'R', ACol, ARow, reported, old, value)) {
        SetCellValue(ACol, ARow, float(CellNumberValue(ACol, ARow)));
        ShowWrittenPoint(ACol, ARow);
    }
    RefreshChart();
}

void TLogTranslationGridLogic::CellSelected(int ACol, int ARow, bool ByUser)
{
    TStringGridLogic::CellSelected(ACol, ARow, ByUser);
    FCellSelect = true;
}

bool TLogTranslationGridLogic::KeyDown(int Key, TShiftState Shift)
{
    bool taken = false;
    if (CopyModeKey(Key, Shift, taken)) return taken;
    if (!(Shift & (ssCtrl | ssAlt))) {
        const QChar step = StepKeyChar(Key, false);
        if (step.isNull()) return false;
        SGKeyPress(step);
        return true;
    }
    return StructureKey(Key, Shift, FAllowinsert);
}

TCharResult TLogTranslationGridLogic::KeyPress(QChar Key)
{
    if (!AcceptedChar(Key)) return TCharResult::DropAndClose;
    if (Key.unicode() == kKeyBackspace) return TCharResult::Pass;
    // The first character typed into a freshly selected cell replaces its text: the
    // editor opens with the cell's text selected, so the cell keeps it until the typed
    // value is entered.
    const bool fresh = FCellSelect;
    FCellSelect = false;
    const QString text = fresh ? QString() : EditorText().value_or(Cells(Col(), Row()));
    // A sign goes only at the start of a value.
    if ((Key == u'+' || Key == u'-') && !text.isEmpty()) return TCharResult::Drop;
    const std::pair cell(Col(), Row());
    if (FTypedCell != cell) {
        FTypedCell = cell;
        FTypedText = Cells(cell.first, cell.second);
    }
    FLOG_SaveChanges = true;
    return TCharResult::Pass;
}

void TLogTranslationGridLogic::EditorClosed(int ACol, int ARow)
{
    if (FTypedCell != std::pair(ACol, ARow)) return;
    ShowStoredPoint(ACol, ARow);
    FTypedCell.reset();
    FLOG_SaveChanges = false;
}

void TLogTranslationGridLogic::KeyUp(int Key, TShiftState Shift)
{
    if ((Key == kKeyAlt || (Shift & ssAlt)) && CopyCell() && !KeyboardCopyMode()) EndCopyMode();
}

} // namespace quillon::bound
