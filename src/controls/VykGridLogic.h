#pragma once
// The decisions of the map grid TVykGrid, apart from the widget: the raw cells and
// axis breakpoints of one map, their exchange with the ECU through events bound to
// the link's map and axis accessors, the cell and heading texts, the chained grids,
// the live point (cursor and cross-hairs), and the editing keys and operations.
// TVykGrid (the QTableView) inherits it; tests drive it without a display.
//
// Cells are addressed as the grid shows them: data columns 1..ColCount - 1 and data
// rows 1..RowCount - 1; the ECU's indices follow from the descending flags. Storage is
// 48 columns by 32 rows.

#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "BoundControl.h"
#include "StringGridLogic.h"
#include "ValueRange.h"

class TVykComPort;

namespace quillon::bound {
class TVykGridLogic;
}

// ---- event shapes of the map grid ----
// Cells: RPM is the ECU column, Load the ECU row (both from 0).
using TGridReadFromECU = std::function<void(uint8_t RPM, uint8_t Load, uint16_t &DataValue)>;
using TGridWriteToECU = std::function<void(uint8_t RPM, uint8_t Load, uint16_t DataValue, bool UpdateECU)>;
// Breakpoints: the ECU's column or row index (from 0).
using TGridReadHeading = std::function<void(uint8_t Index, uint16_t &DataValue)>;
using TGridWriteHeading = std::function<void(uint8_t Index, uint16_t DataValue, bool UpdateECU)>;
// Where a cell (ECU column and row) or a breakpoint (ECU index) lives in the ECU's
// memory when a write that does not update the ECU leaves it to the block commit;
// nothing when such writes reach the ECU at once (or never).
using TGridCellLocation = std::function<std::optional<uint32_t>(uint8_t RPM, uint8_t Load)>;
using TGridHeadingLocation = std::function<std::optional<uint32_t>(uint8_t Index)>;
using TCalcCellValue = std::function<void(int ACol, int ARow, int BaseValue, double &CalcValue)>;
using TUnCalcCellValue = std::function<void(int ACol, int ARow, const QString &CellValue, int &CalcValue)>;
using TGetRawColumnValue = std::function<void(double ColValue, double &ReturnValue)>;
using TGetColumnHeading = std::function<void(int ACol, int &ReturnValue)>;
using TGridNotify = std::function<void()>;
using TGridCellNotify = std::function<void(int ACol, int ARow)>;
using TGridCellAccept = std::function<void(int ACol, int ARow, bool &Accept)>;
using TGridIndexAccept = std::function<void(int Index, bool &Accept)>;
using TSGKeyPressed = std::function<void(QChar Key, int ACol, int ARow, int OldValue, int NewValue)>;
using TGridInitialise = std::function<void(quillon::bound::TVykGridLogic *Sender)>;
using TBeforeDrawCell = std::function<void(int ACol, int ARow, const QRect &Rect)>;

namespace quillon::bound {

// Where the live operating point lies on the grid. Pixels are counted from the
// top-left corner of data cell (1, 1), cells being DefaultColWidth by
// DefaultRowHeight.
struct TLivePoint
{
    bool Shown = false;     // cross-hairs are drawn (a link and a cross-hair flag)
    bool Horizontal = false;
    bool Vertical = false;
    bool Absolute = false;  // lines inside the cell (Col, Row) only
    bool Framed = false;    // the cell under the point is framed (auto-tuning)
    int Col = 0;            // the cell under the point
    int Row = 0;
    int X = 0;              // the point
    int Y = 0;
    bool operator==(const TLivePoint &) const = default;
};

class TVykGridLogic : public TStringGridLogic
{
public:
    static constexpr int MaxColumns = 48;
    static constexpr int MaxRows = 32;
    static constexpr uint16_t EndMarker = 0xFFFF;
    // Capacity of the load-translation table.
    static constexpr int TranslationPoints = 101;

    TVykGridLogic();
    ~TVykGridLogic() override;

    // ---------------------------------------------------------------- events
    TGridReadFromECU OnReadFromECU;
    TGridWriteToECU OnWritetoECU;
    TGridReadHeading OnReadRPMHeading, OnReadLoadHeading;
    TGridWriteHeading OnWriteRPMHeading, OnWriteLoadHeading;
    TGridCellLocation OnCellLocation;
    // Whether the ECU lacks a cell (ECU column and row) the image holds: the link's
    // ledger of unsent work (set when the grid is bound by name).
    std::function<bool(uint8_t RPM, uint8_t Load)> OnCellUnsent;
    // The same for a breakpoint (the ECU's column or row index, and 0).
    std::function<bool(uint8_t Index, uint8_t)> OnRPMHeadingUnsent, OnLoadHeadingUnsent;
    TGridHeadingLocation OnRPMHeadingLocation, OnLoadHeadingLocation;
    TCalcCellValue OnCalcCellValue;
    TUnCalcCellValue OnUnCalcCellValue;
    TCalcHeadingValue OnCalcHeadingValue;
    TUnCalcHeadingValue OnUnCalcHeadingValue;
    TFormatHeading OnFormatColHeading, OnFormatRowHeading;
    TGetRawColumnValue OnGetRawColumnValue;
    // The live row position in raw row units from the live value of LoadGaugeIndex;
    // unassigned, the value is taken as a load (the link's load conversion).
    TGetRawColumnValue OnGetRawRowValue;
    TGetColumnHeading OnGetColumnHeading;
    TGridNotify OnSpaceBarPressed, OnRefreshevent, OnWriteError;
    TGridCellNotify OnAfterInsert, OnAfterRemove;
    TGridCellAccept OnBeforeInsert, OnBeforeRemove;
    TGridIndexAccept OnBeforeInsertCol, OnBeforeRemoveCol, OnBeforeInsertRow, OnBeforeRemoveRow;
    TSGKeyPressed OnSGkeyPressed;
    TGridInitialise OnInitialiseObject;
    TBeforeDrawCell OnBeforeDrawCell;  // declared for the layouts; never fired

    // ---------------------------------------------------------------- properties
    TVykComPort *ECU_ComPort() const { return FECU_ComPort; }
    void SetECU_ComPort(TVykComPort *Value) { FECU_ComPort = Value; }
    TGridProgress *ECU_ProgressBar() const { return FECU_ProgressBar; }
    void SetECU_ProgressBar(TGridProgress *Value) { FECU_ProgressBar = Value; }
    TVykGridLogic *LinkGrid() const { return FLinkGrid; }
    void SetLinkGrid(TVykGridLogic *Value) { FLinkGrid = Value; }
    TVykGridLogic *ParentGrid() const { return FParentGrid; }
    void SetParentGrid(TVykGridLogic *Value) { FParentGrid = Value; }
    // The grid whose axes this one shows: the last of its parents (itself without one).
    TVykGridLogic *AxisOwner()
    {
        TVykGridLogic *g = this;
        while (g->FParentGrid) g = g->FParentGrid;
        return g;
    }
    TVykGridLogic *AffectedGrid() const { return FAffectedGrid; }
    void SetAffectedGrid(TVykGridLogic *Value) { FAffectedGrid = Value; }
    TGridChart *DisplayChart() const { return FDisplayChart; }
    void SetDisplayChart(TGridChart *Value) { FDisplayChart = Value; }

    TECU_MemoryType ECU_TuneMemType() const { return FECU_TuneMemType; }
    void SetECU_TuneMemType(TECU_MemoryType Value) { FECU_TuneMemType = Value; }
    TECU_MemoryType ECU_HeadingMemType() const { return FECU_HeadingMemType; }
    void SetECU_HeadingMemType(TECU_MemoryType Value) { FECU_HeadingMemType = Value; }
    bool ECU_DescendingRows() const { return FECU_DescendingRows; }
    void SetECU_DescendingRows(bool Value) { FECU_DescendingRows = Value; }
    bool ECU_DescendingCols() const { return FECU_DescendingCols; }
    void SetECU_DescendingCols(bool Value) { FECU_DescendingCols = Value; }
    bool Milliseconds() const { return FMilliseconds; }
    void SetMilliseconds(bool Value) { FMilliseconds = Value; }
    bool Allowinsert() const { return FAllowinsert; }
    void SetAllowinsert(bool Value) { FAllowinsert = Value; }
    bool VariableHeadings() const { return FVariableHeadings; }
    void SetVariableHeadings(bool Value) { FVariableHeadings = Value; }
    bool FixedHeadings() const { return FFixedHeadings; }
    void SetFixedHeadings(bool Value) { FFixedHeadings = Value; }
    bool FixedColumns() const { return FFixedColumns; }
    void SetFixedColumns(bool Value) { FFixedColumns = Value; }
    // At most 48 and 32: the grid's storage.
    uint16_t ECU_MaxColumns() const { return FECU_MaxColumns; }
    void SetECU_MaxColumns(uint16_t Value) { FECU_MaxColumns = std::min<uint16_t>(Value, MaxColumns); }
    uint16_t ECU_MaxRows() const { return FECU_MaxRows; }
    void SetECU_MaxRows(uint16_t Value) { FECU_MaxRows = std::min<uint16_t>(Value, MaxRows); }
    uint16_t ECU_ColMaxValue() const { return FECU_ColMaxValue; }
    void SetECU_ColMaxValue(uint16_t Value) { FECU_ColMaxValue = Value; }
    uint16_t ECU_RowMaxValue() const { return FECU_RowMaxValue; }
    void SetECU_RowMaxValue(uint16_t Value) { FECU_RowMaxValue = Value; }
    uint16_t ECU_UpperLimit() const { return FECU_UpperLimit; }
    void SetECU_UpperLimit(uint16_t Value) { FECU_UpperLimit = Value; }
    uint16_t ECU_LowerLimit() const { return FECU_LowerLimit; }
    void SetECU_LowerLimit(uint16_t Value) { FECU_LowerLimit = Value; }
    // What every cell value is held to: ECU_LowerLimit..ECU_UpperLimit where the upper
    // limit is set, otherwise the cell accessor kind's range (a byte until the grid is
    // bound by name). Computed values are clamped to it; typed ones outside it refused.
    TValueRange CellRange() const;
    void SetCellKindRange(const TValueRange &Value) { FCellKindRange = Value; }
    // The cells' record takes the blank 0 too (set when the grid is bound by name).
    void SetCellTakesBlank(bool Value) { FCellTakesBlank = Value; }
    // A cell whose value lies outside CellRange (typed, it would be refused) shows as
    // the image holds it, marked: this says so ("Outside its range (2 to 190): the ECU
    // image holds this value"). Empty for a cell inside, a blank 0 its record takes,
    // or no data cell.
    QString CellOutsideTip(int ACol, int ARow) const override;
    // A data cell the ECU does not hold yet (OnCellUnsent), and how many of them.
    bool CellUnsent(int ACol, int ARow) const override;
    // A breakpoint heading the ECU does not hold yet (OnRPMHeadingUnsent,
    // OnLoadHeadingUnsent); fixed columns have no breakpoints of their own.
    bool HeadingUnsent(int ACol, int ARow) const override;
    int UnsentCells() const;
    // The breakpoints of this grid's own axes the ECU does not hold yet.
    int UnsentBreakpoints() const;
    // Sends the changes of rows and columns still pending on maps of Port. True when
    // none is left pending there.
    static bool SettleChangesOn(TVykComPort *Port);
    // Every place in Port's ECU memory a map of a change still pending there can hold
    // (its cells, used or not, its breakpoints, its axis block): off chip the first
    // address of each 256-byte block, on chip each place and its size. Nothing there
    // may reach the ECU before the change does.
    static void PlacesOfPendingChanges(TVykComPort *Port, std::vector<uint32_t> &OffBlocks,
                                       std::vector<std::pair<uint32_t, uint32_t>> &OnRanges);
    // The values a converted grid's cells can show, where its conversion does not run
    // one way over the raw range (an angle whose raw 0 shows the cycle's end): a change
    // by an amount is held to it. Unset: the shown values of the range's two ends.
    std::optional<TValueRange> ShownRange() const { return FShownRange; }
    void SetShownRange(const std::optional<TValueRange> &Value) { FShownRange = Value; }
    double ECU_CellInc() const { return FECU_CellInc; }
    void SetECU_CellInc(double Value) { FECU_CellInc = Value; }
    double ECU_ColHeadInc() const { return FECU_ColHeadInc; }
    void SetECU_ColHeadInc(double Value) { FECU_ColHeadInc = Value; }
    double ECU_RowHeadInc() const { return FECU_RowHeadInc; }
    void SetECU_RowHeadInc(double Value) { FECU_RowHeadInc = Value; }
    QString ECU_CellDisplay() const { return FECU_CellDisplay; }
    void SetECU_CellDisplay(const QString &Value) { FECU_CellDisplay = Value; }
    QString ECU_ColHeadingDisplay() const { return FECU_ColHeadingDisplay; }
    void SetECU_ColHeadingDisplay(const QString &Value) { FECU_ColHeadingDisplay = Value; }
    QString ECU_RowlHeadingDisplay() const { return FECU_RowlHeadingDisplay; }
    void SetECU_RowlHeadingDisplay(const QString &Value) { FECU_RowlHeadingDisplay = Value; }
    uint32_t ECU_MemStart() const { return FECU_MemStart; }
    void SetECU_MemStart(uint32_t Value) { FECU_MemStart = Value; }
    // The block of map memory that holds this map's own axes (the binding sets it from
    // the breakpoints' places): sent whole where a breakpoint's own place is not known,
    // and held back with a pending change of the axes. Not set: no such block.
    std::optional<uint32_t> ECU_RowStart() const { return FECU_RowStart; }
    void SetECU_RowStart(uint32_t Value) { FECU_RowStart = Value; }
    // Kept with the screen layouts: the block commit sends the blocks that hold the
    // cells and breakpoints changed since the last commit, whatever the count.
    uint16_t Blocks() const { return FBlocks; }
    void SetBlocks(uint16_t Value) { FBlocks = Value; }
    bool LoopIncrement() const { return FLoopIncrement; }
    void SetLoopIncrement(bool Value) { FLoopIncrement = Value; }
    bool KeyReverse() const { return FKeyReverse; }
    void SetKeyReverse(bool Value) { FKeyReverse = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool DynoTech() const { return FDynoTech; }
    void SetDynoTech(bool Value) { FDynoTech = Value; }
    // 0 (fuel-map load), 1 (ignition-map load) or 64 (a raw input).
    int32_t LoadSource() const { return FLoadSource; }
    void SetLoadSource(int32_t Value) { FLoadSource = Value; }
    int32_t LoadGaugeIndex() const { return FLoadGaugeIndex; }
    void SetLoadGaugeIndex(int32_t Value);
    int32_t RpmGaugeIndex() const { return FRpmGaugeIndex; }
    void SetRpmGaugeIndex(int32_t Value);
    bool UseTransaltionTable() const { return FUseTransaltionTable; }
    void SetUseTransaltionTable(bool Value);
    bool chHorizontal() const { return FchHorizontal; }
    void SetchHorizontal(bool Value) { FchHorizontal = Value; }
    bool chVertical() const { return FchVertical; }
    void SetchVertical(bool Value) { FchVertical = Value; }
    bool chAbsolute() const { return FchAbsolute; }
    void SetchAbsolute(bool Value) { FchAbsolute = Value; }
    // Set by the fuel screen while its tune analyser runs.
    bool AutoTuning() const { return FAutoTuning; }
    void SetAutoTuning(bool Value) { FAutoTuning = Value; }
    // Whether the live point lies in the centre half of its cell (while auto-tuning).
    bool ColumnCenter() const { return FColumnCenter; }
    bool RowCenter() const { return FRowCenter; }
    // An edit not yet entered, or a change of this grid's rows, columns or breakpoints
    // (or of a map sharing its axis) that the ECU does not hold all of yet.
    bool SaveChanges() const { return FECU_SaveChanges || ChangePending(); }
    // A change of rows, columns or breakpoints is one unit until the ECU holds all of
    // it: whatever the ECU missed stays pending, and the next commit of any map on the
    // link sends it first, the cells of every map sharing the axis before the axis
    // itself (and the restart after). True while such a change of this grid's axis
    // is pending.
    bool ChangePending() const;
    // The pending change of this grid's axis was refused at its last sending (values
    // outside their records were named, nothing was sent): it waits until they are
    // mended, and goes with the next commit of its maps after that.
    bool ChangeRefused() const;
    // Drops the pending change of this grid's axis: every map sharing the axis is read
    // from the ECU again (its cells' and breakpoints' blocks) and shows what the ECU
    // holds. False, and the change stays pending, when the ECU did not answer.
    bool DropPendingChange();
    // The grids keeping a pending change (each the grid owning its axis), in the order
    // the changes began. A whole read of the ECU's tune ends them: it replaced what
    // they would have sent.
    static std::vector<TVykGridLogic *> PendingChanges();

    // Kept with the screen layouts; no behaviour (TranslationRecordType is passed on
    // to LinkGrid).
    uint32_t ECU_ColStart() const { return FECU_ColStart; }
    void SetECU_ColStart(uint32_t Value) { FECU_ColStart = Value; }
    QString ECU_RecordType() const { return FECU_RecordType; }
    void SetECU_RecordType(const QString &Value) { FECU_RecordType = Value; }
    QString TranslationRecordType() const { return FTranslationRecordType; }
    void SetTranslationRecordType(const QString &Value);
    QString Translation_UOM() const { return FTranslation_UOM; }
    void SetTranslation_UOM(const QString &Value) { FTranslation_UOM = Value; }
    double ECU_ColPositionValue() const { return FECU_ColPositionValue; }
    void SetECU_ColPositionValue(double Value) { FECU_ColPositionValue = Value; }
    double ECU_RowPositionValue() const { return FECU_RowPositionValue; }
    void SetECU_RowPositionValue(double Value) { FECU_RowPositionValue = Value; }
    QString TestLabel() const { return FTestLabel; }
    void SetTestLabel(const QString &Value) { FTestLabel = Value; }
    uint16_t FeatureVersion() const { return FFeatureVersion; }
    void SetFeatureVersion(uint16_t Value) { FFeatureVersion = Value; }

    // ---------------------------------------------------------------- element access
    // Getters give 0 outside columns 1..48 and rows 1..32; setters ignore such cells.
    uint16_t GetBaseValue(int ACol, int ARow) const;
    uint16_t CellBaseValue(int ACol, int ARow) const { return GetBaseValue(ACol, ARow); }
    // Stores the raw value and re-formats the cell; no transfer.
    void SetBaseValue(int ACol, int ARow, uint16_t Value);
    uint16_t GetHoldValue(int ACol, int ARow) const;
    void SetHoldValue(int ACol, int ARow, uint16_t Value);
    // A cell's visit counter. Screens draw whether a cell was visited, never the count,
    // so a cell is drawn again only when it becomes visited or unvisited.
    uint16_t GetTraceValue(int ACol, int ARow) const;
    void SetTraceValue(int ACol, int ARow, uint16_t Value);
    QPoint GetCoordValue(int ACol, int ARow) const;
    void SetCoordValue(int ACol, int ARow, QPoint Value);
    double GetMilliSecondValue(int ACol, int ARow) const;
    void SetMilliSecondValue(int ACol, int ARow, double Value);
    // A cell's text read as a number (0 when it is not one).
    double CellNumberValue(int ACol, int ARow) const;
    // Breakpoints: $FFFF marks a missing one. The setters re-format the heading.
    uint16_t GetColumnRange(int ACol) const;
    void SetColumnRange(int ACol, uint16_t Value);
    uint16_t GetRowRange(int ARow) const;
    void SetRowRange(int ARow, uint16_t Value);
    void ClearTrace();
    // Fills the load-translation table behind TranslateLoad: Headings rising, one
    // value per heading; at most TranslationPoints points are kept. An empty table
    // makes TranslateLoad give the load itself.
    void SetLoadTranslation(const std::vector<int32_t> &Headings, const std::vector<double> &Values);

    // ---------------------------------------------------------------- transfers
    bool ReadGridFromECU();
    void WriteGridtoECU();
    bool ReadFromECU(int ACol, int ARow);
    uint16_t ReadECUValue(int ACol, int ARow);
    // Shows anew, from the image, each cell whose ECU bytes Taken names (off-chip map
    // memory the image took from the ECU); the number of cells shown anew.
    int ShowTakenCells(const std::function<bool(uint32_t Location)> &Taken);
    bool WriteToECU(int ACol, int ARow, bool UpdateECU);
    bool WriteColumnHeading(int ACol, bool UpdateECU);
    bool WriteRowHeading(int ARow, bool UpdateECU);
    // Sends the end marker just past the last column (row) at once, where the ECU's
    // axis has that place; false when the ECU did not take it.
    bool WriteAxisEnd(bool Columns);
    uint16_t ReadColumnHeading(int ACol);
    uint16_t ReadRowHeading(int ARow);
    uint16_t ReadColumnCount();
    uint16_t ReadRowCount();
    // Sends the ECU's memory blocks that hold the cells and breakpoints written since
    // the last commit without updating the ECU (off-chip: the 256-byte blocks, on-chip:
    // the bytes from the first to the last), then the AffectedGrid commits. False, and
    // OnWriteError fired, when a block did not reach the ECU.
    bool SetECUBlock();
    // True while this grid's maps are being written after a change of its rows or
    // columns: it takes no edits meanwhile.
    bool Writing() const { return FWriting; }
    // The cell from its own shown text, clamped to the limits, stored and written.
    // False when the cell was skipped (no data cell, no number) or its write failed.
    bool SetECUValue(int ACol, int ARow, bool UpdateECU);

    // ---------------------------------------------------------------- display
    void RefreshGrid();
    void SetCellValue(int ACol, int ARow);
    void SetColHeading(int ACol);
    void SetColHeading_A(int ACol);
    void SetRowHeading(int ARow);
    void RefreshChart();
    // Cell (0, 0): the data-row count, "/" and the data-column count.
    void RefreshCountText();
    double ColHeadingValue(int ACol) const;
    double RowHeadingValue(int ARow) const;
    double TranslateLoad(uint16_t ECULoad) const;
    void InitialiseObject() { if (OnInitialiseObject) OnInitialiseObject(this); }

    // ---------------------------------------------------------------- headings
    // Sets the current cell's breakpoints from display values and writes them; every
    // grid along LinkGrid takes the same breakpoints without writing. On a variable
    // map a breakpoint that would leave its axis out of order is refused with "A Row
    // or Column Heading is out of sequence": nothing changes and False is returned.
    bool SetHeadings(double ColValue, double RowValue);
    // The same for the breakpoints given only: one not given keeps what the grid
    // holds and is not written; with neither, nothing is written (True).
    bool SetHeadings(std::optional<double> ColValue, std::optional<double> RowValue);
    // 0 when both axes are in order, 1 (a column) or 2 (a row) otherwise; the first
    // breakpoint out of order becomes current. Only variable maps are checked.
    int CheckGridheadings();
    static QString OutOfSequenceText() { return QStringLiteral("A Row or Column Heading is out of sequence"); }
    // Tells the ECU that its maps' breakpoints changed (after SetHeadings), once it
    // holds them: at once where they went, else at the end of the pending change of
    // the axis they wait with (after its breakpoints, before its restart). Nothing is
    // told where they were refused for an image never read, nor to an ECU other than
    // the tune's.
    void TellHeadingsChanged();

    // ---------------------------------------------------------------- live point
    // Moves the cursor to the cell of a live point (raw column and row units) and
    // counts the visit; LinkGrid does the same.
    void CellPosition(double ColVal, double RowVal);
    // Recomputes the cross-hair point from the link's live channels. True when it
    // moved (the widget then repaints the marks).
    bool UpdateLivePoint();
    const TLivePoint &LivePoint() const { return FLivePoint; }
    // The ECU was lost: no live point until the link has an ECU attached again (the
    // last one would show a place the engine is no longer known to be at).
    void DropLivePoint();
    // Where a live point (raw units) lies: the cell under it and its pixel.
    TLivePoint LocateLivePoint(double ColVal, double RowVal, bool Absolute) const;

    // ---------------------------------------------------------------- editing
    void SGKeyPress(QChar Key);
    void SGCtrlPress(QChar Key);
    void SGAltPress(QChar Key);
    int AdjustGrid(double Percentage);
    int AdjustGridbyValue(double Amount);
    int SetGrid(double Value);
    int TrimGrid(double Percentage);
    int TestPercentChange(double Percentage) const;
    void ExtrapColumns();
    void ExtrapRows();
    void ExtrapColumnHeadings();
    void ExtrapRowHeadings();
    void insertColright(int ACol);
    void DeleteColleft(int ACol);
    void insertrowDown(int ARow);
    void DeleteRowUp(int ARow);
    // Evenly spaced axes from 0 to the end breakpoints. Counts below 2 or above
    // ECU_MaxColumns / ECU_MaxRows (where set, else 48 and 32) are refused (nothing
    // changes). Every cell of the new layout holds the map as it was at the cell's new
    // breakpoints: bilinear between the old breakpoints around them, the old edge
    // value beyond the old axis's ends, rounded to a whole raw count and held to the
    // cells' range (an axis not created keeps its cells); a map the program does not
    // write (read only, or bound to nothing) keeps each cell at its ECU place instead,
    // as the ECU holds it. Fixed columns are kept.
    // With WriteToECU every cell of a map whose axes changed is sent (by its blocks),
    // then the new breakpoints. The grids along LinkGrid that take their axes from a
    // parent follow them the same way, their cells read again at the new breakpoints;
    // a linked grid of its own axes is given the same call.
    bool CreateMAP(uint16_t EndColHeading, uint16_t EndRowHeading, int NumberOfCols, int NumberOfRows, bool CreateCols,
                   bool CreateRows, bool WriteToECU);

    // Told once a change of the maps' layout that the ECU refused is dropped: the maps
    // show the layout the ECU holds again, and the values the refusal named are gone.
    static std::function<void()> &OnLayoutDropped();

    // ---- key handlers ----
    bool KeyDown(int Key, TShiftState Shift) override;
    TCharResult KeyPress(QChar Key) override;
    void KeyUp(int Key, TShiftState Shift) override;
    // A cell left without Enter shows its stored value again: only an entered text
    // is written.
    void EditorClosed(int ACol, int ARow) override;
    bool Busy() const { return FBussy; }
    uint16_t HoldValue() const { return FHoldValue; }

    // The grid column (row) that shows the ECU's column (row) EcuColumn (EcuRow); -1
    // where the grid shows none (beyond the axis end).
    int GridColumnOf(int EcuColumn) const;
    int GridRowOf(int EcuRow) const;
    // The text the cell shows for a raw value, and a raw range as the cell shows it
    // ("-10.0 to 30.0", low end first); the texts the headings show for a raw breakpoint.
    QString CellTextOf(int ACol, int ARow, int Raw) const;
    // The same value as a sentence tells it: the shown value, a raw cell's without its
    // leading zeros.
    QString ValueTextOf(int ACol, int ARow, int Raw) const;
    QString CellRangeTextOf(int ACol, int ARow, int Low, int High) const;
    QString ColHeadingTextOf(int ACol, uint16_t Raw) const;
    QString RowHeadingTextOf(int ARow, uint16_t Raw) const;

    // The ECU's column and row index of a grid cell.
    int EcuColumn(int ACol) const { return FECU_DescendingCols ? ColCount() - ACol - 1 : ACol - 1; }
    int EcuRow(int ARow) const { return FECU_DescendingRows ? RowCount() - ARow - 1 : ARow - 1; }
    bool IsDataCell(int ACol, int ARow) const
    {
        return ACol >= 1 && ARow >= 1 && ACol < ColCount() && ARow < RowCount();
    }

protected:
    // ---- hooks for the widget ----
    // The value-entry dialog for "%", "$", "+" or "=": the change to apply, or
    // nothing when the user cancelled. Without a widget nothing is entered.
    virtual std::optional<double> AskChangeValue(QChar KeyChar) { (void)KeyChar; return std::nullopt; }
    // A cell's look may have changed although its text did not (visited or not).
    virtual void CellLookChanged(int ACol, int ARow) { (void)ACol; (void)ARow; }

    void HoldCurrentCell() override { FHoldValue = GetBaseValue(Col(), Row()); }
    void PasteHeld(int ACol, int ARow) override;
    void InsertColumn(int ACol) override { insertColright(ACol); }
    void DeleteColumn(int ACol) override { DeleteColleft(ACol); }
    void InsertRow(int ARow) override { insertrowDown(ARow); }
    void DeleteRow(int ARow) override { DeleteRowUp(ARow); }

private:
    static bool InStore(int ACol, int ARow) { return ACol >= 1 && ACol <= MaxColumns && ARow >= 1 && ARow <= MaxRows; }
    static int Slot(int ACol, int ARow) { return (ARow - 1) * MaxColumns + (ACol - 1); }
    // The ECU flag of the link after an event (false without a link).
    bool LinkWriteError() const;
    bool LinkReadError() const;
    // Runs Step; an error raised inside is shown in a message box. False after an error.
    // Grid count of an axis: breakpoints 0..Last (a variable map stops at the end
    // marker) and the fixed column or row, at least 2.
    int CountBreakpoints(const TGridReadHeading &Read, int Last) const;
    // Moves everything a cell holds (raw value, hold copy, visit counter, point) from
    // one storage slot to another, and empties a slot.
    void MoveCell(size_t From, size_t To);
    void ClearCell(size_t Slot);
    // A new cell half-way between the one before it (BeforeEnd at the axis end) and
    // the one after it, rounded toward the one after; no visits.
    void NewCellBetween(size_t Here, std::optional<size_t> Before, int BeforeEnd, size_t After);
    // The cell text of a raw value of 0, empty cells get it before a step.
    QString ZeroCellText() const;
    // A cell's text as a raw value (the screen's conversion with Milliseconds).
    std::optional<int> CellTextToRaw(int ACol, int ARow, const QString &Text) const;
    // An amount or value typed in the value-entry dialog as a raw value of a cell.
    int EntryToRaw(int ACol, int ARow, double Amount) const;
    // A cell changed by Amount (in the unit it shows), held to CellRange().
    uint16_t ChangedBy(int ACol, int ARow, int Old, double Amount) const;
    void Commit(bool Blocks);
    // Notes a location written to the image only, for the next block commit.
    static void NoteUncommitted(std::vector<uint32_t> &Pending, const std::optional<uint32_t> &Location);
    // Sends the blocks of one memory kind that hold Locations; false when one failed.
    bool CommitLocations(TECU_MemoryType Kind, std::vector<uint32_t> &Locations);
    void SetProgress(int Position);
    // Display values to raw breakpoints: rounded, then the screen's conversion.
    std::pair<uint16_t, uint16_t> HeadingBases(int ACol, int ARow, double ColValue, double RowValue) const;
    // Whether Value at Index keeps an axis of Count breakpoints in order next to its
    // neighbours.
    static bool HeadingFits(const uint32_t *Range, int Index, int Count, uint16_t Value, bool Descending);
    // A raw value held within CellRange().
    int ClampToLimits(int Value) const;
    // The shown value of a raw cell value (OnCalcCellValue, else the raw value).
    double ShownValue(int ACol, int ARow, int Raw) const;
    // The raw value of CellRange() whose shown value lies nearest Shown.
    int NearestRaw(int ACol, int ARow, double Shown) const;
    // Reports a typed value outside CellRange(), in the units the cells show.
    void ReportOutOfRange(int ACol, int ARow) const;
    // The value typed for "=" and the amount typed for "+" over the selection: true when
    // every selected cell takes it; otherwise the range's message goes to the dialog
    // service (for "+" the amounts every selected cell can take, in the shown unit).
    bool TypedValueFits(double Value) const;
    bool TypedAmountFits(double Amount) const;
    // The shown values the cell's range covers, low end first, widened by half a
    // step of the cell's shown text so that an end typed as shown is taken.
    std::pair<double, double> ShownEnds(int ACol, int ARow) const;
    // The places the cells' shown text has.
    int ShownDecimals() const;
    void SpaceBar();
    // CreateMAP's steps. A map as it was before the new axes (its counts, breakpoints
    // and cells by grid place): a grid of its own axes spaces them; a grid whose axes
    // are its parent's takes the parent's new counts and breakpoints; then every cell
    // is read off the old map at its new breakpoints (Resample), or, on a map the
    // program does not write, stays at its ECU place (KeepEcuPlaces).
    struct TOldMap
    {
        int Cols = 0, Rows = 0;
        std::array<uint32_t, MaxColumns> ColRange{};
        std::array<uint32_t, MaxRows> RowRange{};
        std::array<uint16_t, MaxColumns * MaxRows> Base{}, Hold{};
    };
    TOldMap OldMap() const;
    bool AcceptsNewAxes(int NumberOfCols, int NumberOfRows, bool CreateCols, bool CreateRows) const;
    // Both give the cells whose values they made (none where neither of the grid's axes
    // changed); CreateMAP writes them, and then the axes.
    std::vector<std::pair<int, int>> MakeNewAxes(uint16_t EndColHeading, uint16_t EndRowHeading, int NumberOfCols,
                                                 int NumberOfRows, bool CreateCols, bool CreateRows, const TOldMap &Old);
    std::vector<std::pair<int, int>> FollowNewAxes(bool CreateCols, bool CreateRows, const TOldMap &Old);
    std::vector<std::pair<int, int>> Resample(const TOldMap &Old, bool NewCols, bool NewRows);
    void KeepEcuPlaces(const TOldMap &Old);
    void ShiftColumns(int From, int To);
    void ShiftRows(int From, int To);
    // Inserting and deleting rows and columns. The change starts at the grid owning
    // the axis and runs along its chain: each grid there asks its guards and shifts
    // once; then every shifted map goes to the ECU in one run, the axes last.
    enum class TShift { InsertColumn, DeleteColumn, InsertRow, DeleteRow };
    void ChangeStructure(TShift Kind, int Index);
    bool AcceptsShift(TShift Kind, int Index);
    // Why the grid cannot make a change at Index (no neighbour to delete toward, its
    // only row or column, fixed columns); nothing when it can. Room is the axis
    // owner's, checked apart.
    std::optional<QString> ShiftRefusal(TShift Kind, int Index) const;
    bool HasRoomFor(TShift Kind) const;
    void ShiftHere(TShift Kind, int Index);
    // Freed: the ECU row or column a deletion no longer uses (cleared in every map).
    struct TFreed
    {
        bool Columns = false;
        int EcuIndex = -1;
    };
    static void WriteShiftedGrids(const std::vector<TVykGridLogic *> &Grids, TFreed Freed);
    // A deletion leaves the ECU's last row (column) of the map unused: it holds what an
    // unused place of a fresh map holds (0), in the image and, with the change, the ECU.
    void ClearFreedCells(TFreed Freed);
    uint16_t FreedCellValue() const; // what a cell a deletion frees holds
    // An insertion brings the ECU's next row (column) into use, over what it held
    // unused: that is kept (by ECU column and row), and a deletion that frees the
    // place again puts it back, where the cells' range takes it. A whole read or a
    // new map forgets it.
    void NoteBeforeUse(bool Columns);
    std::map<std::pair<int, int>, uint16_t> FHeldBeforeUse;
    // Whether the write rule refuses OffBlocks and OnRanges sent together (and says so).
    // What the ECU holds around their changes is read first where it is not known; a
    // read that fails sends nothing either (Unread set).
    static bool RefusedAsOne(TVykComPort &Port, const std::vector<uint32_t> &OffBlocks,
                             const std::vector<std::pair<uint32_t, uint16_t>> &OnRanges, bool *Unread = nullptr);
    // What CommitLocations would send for Locations of memory Kind: off-chip blocks (by
    // their first location) and on-chip ranges (first location, length).
    static void AddPendingWrites(std::vector<uint32_t> &OffBlocks, std::vector<std::pair<uint32_t, uint16_t>> &OnRanges,
                                 TECU_MemoryType Kind, const std::vector<uint32_t> &Locations);
    // ---- the pending change (ChangePending) ----
    // The maps sharing this grid's axis: the chain from the grid owning it, each once.
    std::vector<TVykGridLogic *> AxisChain();
    // The grid keeping the pending change this grid's maps belong to, if any.
    TVykGridLogic *PendingUnitOf() const;
    // The change of this axis group is not wholly held by the ECU (kept by the owner).
    void MarkUnitPending();
    // Sends what the pending changes of the maps on this grid's link missed. Then true
    // when this grid belongs to no pending change, false when it still does: its
    // writes then join that change and wait with it.
    bool SettlePending();
    static void SettleUnits(TVykComPort *Port);
    // A whole read of the ECU's tune replaced the image under the change (owner).
    bool UnitOverwritten() const;
    // Ends every pending change a whole read replaced.
    static void DropOverwrittenUnits();
    // On the owner: the cells of every map of the change, then the breakpoints (by
    // their blocks, or the axis block where their places are unknown), then the
    // restart. True when the ECU now holds all of it.
    bool CommitUnit();
    void DropUnit();
    // The places (PlacesOfPendingChanges) of every map of this change on Port.
    void UnitPlaces(TVykComPort *Port, std::vector<uint32_t> &OffBlocks,
                    std::vector<std::pair<uint32_t, uint32_t>> *OnRanges) const;
    // Puts every breakpoint of this grid (a grid of its own axes) into the image again
    // and keeps them pending for the unit's commit.
    void NoteAxesPending();
    // The axis block of a grid that writes axes of its own, where it is known.
    std::optional<uint32_t> AxisBlock() const
    {
        if (FParentGrid || !(OnWriteRPMHeading || OnWriteLoadHeading)) return std::nullopt;
        return FECU_RowStart;
    }
    bool HasPendingWrites() const
    {
        return !FUncommittedCells.empty() || !FUncommittedHeadings.empty() || FAxisBlockPending;
    }
    // Sends the blocks of the cells and (or) breakpoints written to the image only.
    // What the ECU did not take stays pending for the next commit; Refused tells an
    // edit refused before anything was sent (the image was never read).
    bool CommitPending(bool Cells, bool Headings, bool *Refused = nullptr);

    TVykComPort *FECU_ComPort = nullptr;
    TGridProgress *FECU_ProgressBar = nullptr;
    TVykGridLogic *FLinkGrid = nullptr;
    TVykGridLogic *FParentGrid = nullptr;
    TVykGridLogic *FAffectedGrid = nullptr;
    TGridChart *FDisplayChart = nullptr;

    TECU_MemoryType FECU_TuneMemType = mtOnboard8;
    TECU_MemoryType FECU_HeadingMemType = mtOnboard16;
    bool FECU_DescendingRows = true;
    bool FECU_DescendingCols = true;
    bool FMilliseconds = false;
    bool FAllowinsert = false;
    bool FVariableHeadings = false;
    bool FFixedHeadings = false;
    bool FFixedColumns = false;
    uint16_t FECU_MaxColumns = 0;
    uint16_t FECU_MaxRows = 0;
    uint16_t FECU_ColMaxValue = 0;
    uint16_t FECU_RowMaxValue = 0;
    uint16_t FECU_UpperLimit = 0;
    TValueRange FCellKindRange = kByteRange;
    bool FCellTakesBlank = false;
    std::optional<TValueRange> FShownRange;
    uint16_t FECU_LowerLimit = 0;
    double FECU_CellInc = 0;
    double FECU_ColHeadInc = 0;
    double FECU_RowHeadInc = 0;
    QString FECU_CellDisplay;
    QString FECU_ColHeadingDisplay;
    QString FECU_RowlHeadingDisplay;
    uint32_t FECU_MemStart = 0;
    std::optional<uint32_t> FECU_RowStart;
    uint16_t FBlocks = 0;
    bool FLoopIncrement = false;
    bool FKeyReverse = false;
    bool FReadOnly = false;
    bool FDynoTech = false;
    int32_t FLoadSource = 0;
    int32_t FLoadGaugeIndex = 0;
    int32_t FRpmGaugeIndex = 0;
    bool FUseTransaltionTable = false;
    bool FchHorizontal = false;
    bool FchVertical = false;
    bool FchAbsolute = false;
    uint32_t FECU_ColStart = 0;
    QString FECU_RecordType;
    QString FTranslationRecordType;
    QString FTranslation_UOM;
    double FECU_ColPositionValue = 0;
    double FECU_RowPositionValue = 0;
    QString FTestLabel;
    uint16_t FFeatureVersion = 1;

    std::array<uint16_t, MaxColumns * MaxRows> FECU_BaseArray{};
    std::array<uint16_t, MaxColumns * MaxRows> FECU_HoldBaseArray{};
    std::array<uint16_t, MaxColumns * MaxRows> FECU_TraceArray{};
    std::array<QPoint, MaxColumns * MaxRows> FECU_TraceCoord{};
    std::array<double, MaxColumns * MaxRows> FECU_MilliSecondArray{};
    std::array<uint32_t, MaxColumns> FECU_ColumnRange{};
    std::array<uint32_t, MaxRows> FECU_RowRange{};
    std::array<int32_t, TranslationPoints + 1> FtranslationHeading{};
    std::array<double, TranslationPoints> FtranslationValue{};
    int FLastHeading = 0;  // points in the translation table; 0: empty

    bool FBussy = false;
    bool FWait = false;
    // A shift of this grid alone: its headings are not passed along the chain.
    bool FChainQuiet = false;
    bool FWriting = false;
    // Step keys pressed while a step was being written, done after it in order.
    std::vector<QChar> FQueuedSteps;
    uint16_t FHoldValue = 0;
    bool FECU_SaveChanges = false;
    bool FAutoTuning = false;
    bool FColumnCenter = false;
    bool FRowCenter = false;
    TLivePoint FLivePoint;
    bool FLiveDropped = false;
    int FProgress = 0;
    bool FReadingWholeGrid = false;
    // Written to the image only since the last commit: cells and breakpoints.
    std::vector<uint32_t> FUncommittedCells, FUncommittedHeadings;
    // The axis block is due (breakpoints whose places are unknown); on the owner: a
    // change of its axis is pending, and the ECU restarts once it holds it.
    bool FAxisBlockPending = false;
    bool FUnitPending = false;
    bool FResetPending = false;
    // On the owner: the ECU is told its headings changed once it holds the change.
    bool FHeadingsTellPending = false;
    // On the owner: the pending change was refused at its last sending; the link's
    // whole reads when it began.
    bool FUnitRefused = false;
    uint32_t FUnitReads = 0;
    // The cell typed into since its editor opened.
    std::optional<std::pair<int, int>> FTypedCell;
};

} // namespace quillon::bound
