#include "StringGridLogic.h"

#include "platform/NumberFormat.h"

namespace quillon::bound {

TStringGridLogic::TStringGridLogic() : FGrid(std::make_unique<TStringGrid>())
{
    QObject::connect(FGrid.get(), &TStringGrid::CellSelected, FGrid.get(),
                     [this](int ACol, int ARow, bool ByUser) { CellSelected(ACol, ARow, ByUser); });
}

TStringGridLogic::~TStringGridLogic() = default;

bool TStringGridLogic::AcceptedChar(QChar Key)
{
    const char16_t c = Key.unicode();
    if (c == 8 || c == 13 || c == u'+' || c == u'-' || (c >= u'0' && c <= u'9')) return true;
    return Key == quillon::DefaultFormatSettings().DecimalSeparator;
}

QChar TStringGridLogic::StepKeyChar(int Key, bool Reverse)
{
    switch (Key) {
    case 13: return QLatin1Char('R');
    case kKeyPageUp: return QLatin1Char(Reverse ? '-' : '+');
    case kKeyPageDown: return QLatin1Char(Reverse ? '+' : '-');
    default: return {};
    }
}

void TStringGridLogic::StartCopyMode(bool ByKeyboard)
{
    FCopyCell = true;
    FKeyboardCopy = ByKeyboard;
    HoldCurrentCell();
}

bool TStringGridLogic::CopyModeKey(int Key, TShiftState Shift, bool &Taken)
{
    Taken = true;
    if (FCopyCell && !FKeyboardCopy && !(Shift & ssAlt) && Key != kKeyAlt) {
        // A key without Alt: Alt went up where the grid did not see it (a dialog or a
        // menu took the release). Copy mode is over and the key acts as usual.
        EndCopyMode();
    }
    if (FCopyCell) {
        if (FKeyboardCopy && Key == kKeyEscape) {
            EndCopyMode();
            return true;
        }
        // In keyboard copy mode a plain arrow key moves on, and the move pastes.
        const bool arrow = Key >= kKeyLeft && Key <= kKeyDown;
        if (FKeyboardCopy && arrow && !(Shift & (ssCtrl | ssAlt))) Taken = false;
        return true;
    }
    if (Shift & ssAlt) {
        StartCopyMode(false);
        return true;
    }
    // Ctrl+C alone: Shift+Ctrl+C is a command of the grids' menus.
    if ((Shift & ssCtrl) && !(Shift & (ssAlt | ssShift)) && Key == 'C') {
        StartCopyMode(true);
        return true;
    }
    return false;
}

bool TStringGridLogic::StructureKey(int Key, TShiftState Shift, bool Insert)
{
    if (!(Shift & ssCtrl) || (Shift & ssAlt) || Key < kKeyLeft || Key > kKeyDown) return false;
    const int col = Col(), row = Row();
    switch (Key) {
    case kKeyRight:
        if (Insert) InsertColumn(col);
        break;
    case kKeyLeft:
        if (Insert) {
            const bool last = col == ColCount() - 1;
            DeleteColumn(col);
            // The cursor stays on the cell it was on, which moved one place left.
            if (col > 1 && !last) SetCol(col - 1);
        }
        break;
    case kKeyDown:
        if (Insert) InsertRow(row);
        break;
    case kKeyUp:
        if (Insert) {
            const bool last = row == RowCount() - 1;
            DeleteRow(row);
            if (row > 1 && !last) SetRow(row - 1);
        }
        break;
    }
    return true;
}

void TStringGridLogic::FillBreakpoints(int First, int Last, const std::function<uint16_t(int)> &Get,
                                        const std::function<void(int, uint16_t)> &Set)
{
    const int span = Last - First;
    if (span < 2) return;
    const int a = Get(First), b = Get(Last);
    const int step = (b - a) / span;  // toward zero
    for (int k = 1; k < span; ++k) Set(First + k, uint16_t(a + k * step));
}

void TStringGridLogic::FillChart(TGridChart &Chart) const
{
    Chart.ClearSeries();
    for (int c = 1; c < ColCount(); ++c) {
        const QString text = Cells(c, 1);
        if (text.trimmed().isEmpty()) continue;
        if (const std::optional<double> value = quillon::StrToFloat(text)) Chart.AddPoint(*value, Cells(c, 0));
    }
}

void TStringGridLogic::CellSelected(int ACol, int ARow, bool ByUser)
{
    if (FCopyCell && ByUser) {
        // Alt's form pastes only while Alt is really held.
        if (FKeyboardCopy || !AltHeld || AltHeld()) PasteHeld(ACol, ARow);
        EndCopyMode();
    }
    if (OnSelectCell) OnSelectCell(ACol, ARow);
}

} // namespace quillon::bound
