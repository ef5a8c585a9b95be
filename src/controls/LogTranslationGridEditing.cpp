// The translation grid's editing: the key handlers, the steps over a selection, copy
// mode and the linear fills.
#include <algorithm>
#include <utility>

#include "LogTranslationGridLogic.h"
#include "TranslationRecord.h"
#include "ValueRange.h"
#include "VykComPort.h"
#include "platform/DialogService.h"
#include "platform/NumberFormat.h"

namespace quillon::bound {

namespace {
// The A/D counts of a 10-bit input, the range a raw step keeps to.
constexpr double kCountMax = 1023;
const QString kStepFormat = QStringLiteral("###0.00");
const QString kFillFormat = QStringLiteral("####0.00");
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
            if (Cells(c, r).isEmpty()) SetCells(c, r, quillon::FormatFloat(FLOG_CellDisplay, 0));
            const QString text = Cells(c, r);
            const std::optional<double> number = quillon::StrToFloat(text);
            if (!number) {
                // Nothing is written; a raw count shows its stored value again.
                if (!reported) ReportConversionError(text);
                reported = true;
                if (r == 0) SetColHeading(c);
                continue;
            }
            const double old = *number;
            double value = old;
            const double step = FAtoDValues ? double(FAtoDInc) : FLOG_CellInc;
            if (Key == u'+') value += step;
            else if (Key == u'-') value -= step;
            if (r == 0) {
                if (FAtoDValues) {
                    value = std::clamp(value, 0.0, kCountMax);
                } else if (OnUnCalcCellValue) {
                    // The screen may bring a count beyond the input's range back to its limit.
                    double count = value;
                    OnUnCalcCellValue(c, 0, quillon::FloatToStr(value), count);
                    if (quillon::Trunc(count) > kCountMax && OnCalcHeadingValue)
                        OnCalcHeadingValue(uint16_t(c), 0, 0, uint16_t(kCountMax), count, value);
                    if (quillon::Trunc(count) <= 0 && OnCalcHeadingValue)
                        OnCalcHeadingValue(uint16_t(c), 0, 0, 0, count, value);
                }
            }
            if (FLOG_UpperLimit > FLOG_LowerLimit) {
                // A typed value outside the limits is refused (in the places a step
                // shows); a step is held at them.
                if (Key == u'R' && (value < FLOG_LowerLimit || value > FLOG_UpperLimit)) {
                    if (!reported) quillon::Dialogs().Error(RangeErrorText(FLOG_LowerLimit, FLOG_UpperLimit, 2));
                    reported = true;
                    continue;
                }
                value = std::clamp(value, FLOG_LowerLimit, FLOG_UpperLimit);
            }
            if (!writes) continue;
            // The cell shows the value first: the screen's conversion reads the text.
            SetCells(c, r, quillon::FormatFloat(kStepFormat, value));
            SetCellValue(c, r, float(value));
            SetProgress(++done);
            if (OnSGkeyPressed) OnSGkeyPressed(Key, c, r, old, value);
            FLOG_SaveChanges = false;
        }
    RefreshChart();
    SetProgress(0);
}

namespace {
// The text of a cell stepped by one without a write; empty cells count from zero.
QString StepTextByOne(const QString &Text, QChar Key)
{
    double value = quillon::StrToFloat(Text.isEmpty() ? QStringLiteral("0000") : Text).value_or(0.0);
    if (Key == u'+') value += 1;
    else if (Key == u'-') value -= 1;
    return quillon::FormatFloat(kFillFormat, value);
}
} // namespace

void TLogTranslationGridLogic::SGCtrlPress(QChar Key)
{
    const TStringGrid::TUpdateScope update(Grid());
    const int r = Row();
    for (int c = 1; c < ColCount(); ++c) SetCells(c, r, StepTextByOne(Cells(c, r), Key));
}

void TLogTranslationGridLogic::SGAltPress(QChar Key)
{
    const TStringGrid::TUpdateScope update(Grid());
    const int c = Col();
    for (int r = FixedRows(); r < RowCount(); ++r) SetCells(c, r, StepTextByOne(Cells(c, r), Key));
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
            // The next step starts from the value as shown.
            previous = CellNumberValue(c, r);
            SetCellValue(c, r, float(previous));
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
    SetCells(ACol, ARow, FHoldValue);
    SetCellValue(ACol, ARow, float(CellNumberValue(ACol, ARow)));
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
    // The first character typed into a freshly selected cell replaces its text.
    const bool fresh = FCellSelect;
    if (fresh) SetCells(Col(), Row(), QString());
    FCellSelect = false;
    const QString text = fresh ? QString() : EditorText().value_or(Cells(Col(), Row()));
    // A sign goes only at the start of a value.
    if ((Key == u'+' || Key == u'-') && !text.isEmpty()) return TCharResult::Drop;
    FLOG_SaveChanges = true;
    return TCharResult::Pass;
}

void TLogTranslationGridLogic::KeyUp(int Key, TShiftState Shift)
{
    if ((Key == kKeyAlt || (Shift & ssAlt)) && CopyCell() && !KeyboardCopyMode()) EndCopyMode();
}

} // namespace quillon::bound
