#pragma once
// What the bound string grids share, apart from widgets: the cells (TStringGrid), the
// characters they take while typing, the step keys, the Ctrl+arrow structure keys,
// copy mode and the cell-selection check. The map grid (TVykGrid) and the
// translation-table grid build on it; each keeps its own key handlers and decides
// what a step, a structure change or a paste does.
//
// Copy mode: Alt going down on a cell holds that cell's value; the next cell the user
// selects receives it and copy mode ends (so does Alt going up). Window managers often
// take Alt+click for themselves, so Ctrl+C also holds the current cell: the next cell
// selected by a click or an arrow key receives the value, and Escape ends copy mode
// without pasting. Cursor moves made by the program never paste.
//
// Alt's copy mode lasts only while Alt is held. A short-cut with Alt whose dialog or
// menu takes the key release would otherwise leave it on, and the next click would
// write the held value: so a click pastes only while the keyboard really holds Alt
// (AltHeld), a key arriving without Alt ends it, and leaving the grid (focus going
// elsewhere, a dialog or a menu command) ends either form.

#include <QChar>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "StringGrid.h"

// ---- event shapes of the headings, shared by the string grids ----
using TCalcHeadingValue = std::function<void(uint16_t ACol, uint16_t ARow, uint16_t ColBase, uint16_t RowBase,
                                             double &ColValue, double &RowValue)>;
using TUnCalcHeadingValue = std::function<void(int ACol, int ARow, double ColValue, double RowValue, uint16_t &ColBase,
                                               uint16_t &RowBase)>;
using TFormatHeading = std::function<void(int Index, uint16_t BaseValue, double CalcValue, QString &Heading)>;

namespace quillon::bound {

// The chart whose first series mirrors a grid's row 1 (supplied by the screen).
class TGridChart
{
public:
    virtual ~TGridChart() = default;
    virtual void ClearSeries() = 0;
    virtual void AddPoint(double Value, const QString &Label) = 0;
};

// The progress bar a grid advances while a long operation runs (supplied by the screen).
class TGridProgress
{
public:
    virtual ~TGridProgress() = default;
    virtual void SetMaximum(int Value) = 0;
    virtual void SetPosition(int Value) = 0;
};

// Modifier keys held with a key, as the key handlers see them.
enum TShiftFlag : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = uint8_t;

// Key codes the grids compare with (see KeyCode in BoundControl.h).
constexpr int kKeyBackspace = 8;
constexpr int kKeyAlt = 18;
constexpr int kKeyEscape = 27;
constexpr int kKeyPageUp = 33;
constexpr int kKeyPageDown = 34;
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;
constexpr int kKeyF4 = 115;

// What a grid's character handler did with a typed character.
enum class TCharResult {
    Pass,          // the character goes on into the cell (opening the cell editor)
    Drop,          // the character is dropped
    DropAndClose,  // the character is dropped and the cell editor closes
    Consumed,      // the handler acted on it (a dialog, a cursor move)
};

class TStringGridLogic
{
public:
    virtual ~TStringGridLogic();
    TStringGridLogic(const TStringGridLogic &) = delete;
    TStringGridLogic &operator=(const TStringGridLogic &) = delete;

    TStringGrid &Grid() { return *FGrid; }
    const TStringGrid &Grid() const { return *FGrid; }

    // ---- the string grid's properties ----
    int ColCount() const { return FGrid->ColCount(); }
    int RowCount() const { return FGrid->RowCount(); }
    void SetColCount(int Value) { FGrid->SetColCount(Value); }
    void SetRowCount(int Value) { FGrid->SetRowCount(Value); }
    int FixedRows() const { return FGrid->FixedRows(); }
    void SetFixedRows(int Value) { FGrid->SetFixedRows(Value); }
    QString Cells(int ACol, int ARow) const { return FGrid->Cells(ACol, ARow); }
    void SetCells(int ACol, int ARow, const QString &Text) { FGrid->SetCells(ACol, ARow, Text); }
    int Col() const { return FGrid->Col(); }
    int Row() const { return FGrid->Row(); }
    void SetCol(int Value) { FGrid->SetCol(Value); }
    void SetRow(int Value) { FGrid->SetRow(Value); }
    TGridRect Selection() const { return FGrid->Selection(); }
    void SetSelection(const TGridRect &Rect) { FGrid->SetSelection(Rect); }
    int DefaultColWidth() const { return FGrid->DefaultColWidth(); }
    int DefaultRowHeight() const { return FGrid->DefaultRowHeight(); }
    void SetDefaultColWidth(int Value) { FGrid->SetDefaultColWidth(Value); }
    void SetDefaultRowHeight(int Value) { FGrid->SetDefaultRowHeight(Value); }

    // Notification that a cell became current (by the user or the program).
    std::function<void(int ACol, int ARow)> OnSelectCell;

    // ---- the key handlers the widget feeds ----
    // A key went down. True: the key is taken (it becomes 0) and the widget's own
    // handling does not run.
    virtual bool KeyDown(int Key, TShiftState Shift) = 0;
    // A character was typed.
    virtual TCharResult KeyPress(QChar Key) = 0;
    virtual void KeyUp(int Key, TShiftState Shift) = 0;
    // The cell editor of (ACol, ARow) closed without a key that enters its text (a
    // click on another cell, focus leaving, Escape, a refused character, Tab or an
    // arrow key once the key has moved the cursor).
    virtual void EditorClosed(int ACol, int ARow) { (void)ACol, (void)ARow; }
    // A cell showing a value outside its range: what its tooltip says (the view draws
    // it marked); empty for any other cell.
    virtual QString CellOutsideTip(int ACol, int ARow) const
    {
        (void)ACol, (void)ARow;
        return {};
    }
    // A cell whose value the ECU does not hold yet (the view draws it marked, its
    // tooltip says so).
    virtual bool CellUnsent(int ACol, int ARow) const
    {
        (void)ACol, (void)ARow;
        return false;
    }
    // A heading (column ACol of row 0, or row ARow of column 0) whose breakpoint the ECU
    // does not hold yet; the view marks it as it marks a cell.
    virtual bool HeadingUnsent(int ACol, int ARow) const
    {
        (void)ACol, (void)ARow;
        return false;
    }

    // ---- copy mode ----
    bool CopyCell() const { return FCopyCell; }
    // Ends copy mode without a paste (the grid lost the focus, a command of its menu ran).
    void EndCopyMode() { FCopyCell = FKeyboardCopy = false; }
    // Whether the keyboard holds Alt now, asked of the window system (the widget sets
    // it); unset, Alt counts as held until its key goes up.
    std::function<bool()> AltHeld;

    // The text of the open cell editor, which the cell does not hold until the editor
    // closes; the widget sets it while a character typed into the editor is handled.
    std::optional<QString> EditorText() const { return FEditorText; }
    void SetEditorText(std::optional<QString> Text) { FEditorText = std::move(Text); }

    // Backspace, Enter, "+", "-", the digits and the decimal separator of the number
    // format in use.
    static bool AcceptedChar(QChar Key);
    // The step a key asks for: Enter "R" (enter the typed text), Page Up "+", Page Down
    // "-" (the two swapped with Reverse); a null character for any other key.
    static QChar StepKeyChar(int Key, bool Reverse);

protected:
    TStringGridLogic();

    // Copy mode. Start holds the current cell (HoldCurrentCell); the keyboard form
    // lasts until a cell is selected or Escape.
    void StartCopyMode(bool ByKeyboard);
    bool KeyboardCopyMode() const { return FCopyCell && FKeyboardCopy; }
    virtual void HoldCurrentCell() = 0;
    // The cell (ACol, ARow) receives the held value.
    virtual void PasteHeld(int ACol, int ARow) = 0;
    // The keys copy mode uses: Alt going down, Ctrl+C, and in keyboard copy mode
    // Escape (ends it) and the plain arrow keys (move, which pastes). True when the key
    // was decided here; Taken then tells whether the key becomes 0.
    bool CopyModeKey(int Key, TShiftState Shift, bool &Taken);

    // Ctrl with an arrow key: the structure change of the grid (when Insert allows
    // it) and the cursor move that follows a delete. False for any other key.
    bool StructureKey(int Key, TShiftState Shift, bool Insert);
    virtual void InsertColumn(int ACol) { (void)ACol; }
    virtual void DeleteColumn(int ACol) { (void)ACol; }
    virtual void InsertRow(int ARow) { (void)ARow; }
    virtual void DeleteRow(int ARow) { (void)ARow; }

    // The cell-selection check: runs whenever a cell becomes current. In copy mode a
    // cell the user selects receives the held value. The selection is always allowed.
    virtual void CellSelected(int ACol, int ARow, bool ByUser);

    // Sets the breakpoints strictly between First and Last in whole steps from the one at
    // First toward the one at Last (nothing when fewer than three are given).
    static void FillBreakpoints(int First, int Last, const std::function<uint16_t(int)> &Get,
                                const std::function<void(int, uint16_t)> &Set);

    // Clears the chart's series and adds one point per data column whose row-1 text is
    // a number: the number, labelled with the column's heading text.
    void FillChart(TGridChart &Chart) const;

    // Every selected cell, row by row from the top, left to right.
    template <class F>
    void ForEachSelected(F &&Each) const
    {
        const TGridRect s = Selection();
        for (int r = s.Top; r <= s.Bottom; ++r)
            for (int c = s.Left; c <= s.Right; ++c) Each(c, r);
    }

private:
    std::unique_ptr<TStringGrid> FGrid;
    bool FCopyCell = false;
    bool FKeyboardCopy = false;
    std::optional<QString> FEditorText;
};

} // namespace quillon::bound
