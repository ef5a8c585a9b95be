#pragma once
// The decisions of the translation grid TLogTranslationGrid, apart from the widget:
// one sensor translation table of an analogue input, its exchange with the ECU through
// events bound to the link's translation accessors, the table built from volt and unit
// limits, the table saved to and loaded from rows of a dataset, and the editing keys.
//
// Layout: column 0 is fixed. A channel's grid has no fixed row: row 0 holds each
// point's raw A/D count (shown through the screen's heading conversion, normally in
// millivolts) and row 1 its translated value; data columns 1 to ColCount - 1 are the
// points, point C (from 0) in column C + 1. The lambda page's grid (Channel -1) has
// one fixed row of headings and only the value row.
//
// The ECU's translation record holds 20 points; the grid and the table file keep up
// to 100. Points beyond the 20th are shown and saved but never sent, and the record's
// point count never exceeds 20.

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <span>
#include <vector>

#include "BoundControl.h"
#include "StringGridLogic.h"
#include "TranslationEvents.h"
#include "ValueRange.h"

class TVykComPort;
class TDataSet;
class TField;
// The logger's translation component; the grid only keeps the reference.
class TTranslations;

namespace quillon::bound {

class TLogTranslationGridLogic : public TStringGridLogic
{
public:
    // Breakpoints the grid keeps (columns 1 to 100) and points a translation record holds.
    static constexpr int MaxPoints = 100;
    static constexpr int RecordPoints = 20;
    static constexpr uint16_t EndMarker = 0xFFFF;

    TLogTranslationGridLogic();
    ~TLogTranslationGridLogic() override;

    // ---------------------------------------------------------------- events
    TReadDigitalFromECU OnReadDigitalFromECU;
    TWriteDigitaltoECU OnWriteDigitaltoECU;
    TReadAnalogueFromECU OnReadAnalogueFromECU;
    TWriteAnaloguetoECU OnWriteAnaloguetoECU;
    TReadColCountFromECU OnReadColCountFromECU;
    TWriteColCountToECU OnWriteColCountToECU;
    TReadTextFromECU OnReadNameFromECU, OnReadUOMFromECU;
    TWriteTextToECU OnWriteNameToECU, OnWriteUOMToECU;
    TTransCalcCellValue OnCalcCellValue;
    TTransUnCalcCellValue OnUnCalcCellValue;
    TCalcHeadingValue OnCalcHeadingValue;
    TUnCalcHeadingValue OnUnCalcHeadingValue;
    TFormatHeading OnFormatColHeading, OnFormatRowHeading;
    // Declared for the layouts; the structure operations do nothing, so they never fire.
    TTransCellAccept OnBeforeInsert, OnBeforeRemove;
    TTransCellNotify OnAfterInsert, OnAfterRemove;
    TTransSGKeyPressed OnSGkeyPressed;
    // Whether any of Bytes bytes from Offset of the channel's record is one the ECU
    // does not hold yet (set when the grid is bound to the link).
    std::function<bool(size_t Offset, size_t Bytes)> OnRecordUnsent;

    // ---------------------------------------------------------------- properties
    TVykComPort *ECU_ComPort() const { return FECU_ComPort; }
    void SetECU_ComPort(TVykComPort *Value) { FECU_ComPort = Value; }
    // 0 to 12: the analogue input (the link's translation record); -1: no record (the
    // lambda page's table).
    int32_t Channel() const { return FChannel; }
    void SetChannel(int32_t Value) { FChannel = Value; }
    // The dataset WriteToTable and ReadFromTable use, and the record type of its rows.
    TDataSet *LOG_MemTable() const { return FLOG_MemTable; }
    void SetLOG_MemTable(TDataSet *Value) { FLOG_MemTable = Value; }
    QString LOG_RecordType() const { return FLOG_RecordType; }
    void SetLOG_RecordType(const QString &Value) { FLOG_RecordType = Value; }
    TGridProgress *LOG_ProgressBar() const { return FLOG_ProgressBar; }
    void SetLOG_ProgressBar(TGridProgress *Value) { FLOG_ProgressBar = Value; }
    TGridChart *DisplayChart() const { return FDisplayChart; }
    void SetDisplayChart(TGridChart *Value) { FDisplayChart = Value; }
    // Row 0 shows raw counts instead of the screen's conversion (cell (0, 0) "Digital").
    bool AtoDValues() const { return FAtoDValues; }
    void SetAtoDValues(bool Value);
    int32_t AtoDInc() const { return FAtoDInc; }
    void SetAtoDInc(int32_t Value) { FAtoDInc = Value; }
    double LOG_CellInc() const { return FLOG_CellInc; }
    void SetLOG_CellInc(double Value) { FLOG_CellInc = Value; }
    // An entered or stepped value is held within these when the upper is above the lower.
    double LOG_UpperLimit() const { return FLOG_UpperLimit; }
    void SetLOG_UpperLimit(double Value) { FLOG_UpperLimit = Value; }
    double LOG_LowerLimit() const { return FLOG_LowerLimit; }
    void SetLOG_LowerLimit(double Value) { FLOG_LowerLimit = Value; }
    uint16_t LOG_MaxColumns() const { return FLOG_MaxColumns; }
    void SetLOG_MaxColumns(uint16_t Value) { FLOG_MaxColumns = Value; }
    uint16_t LOG_MaxRows() const { return FLOG_MaxRows; }
    void SetLOG_MaxRows(uint16_t Value) { FLOG_MaxRows = Value; }
    // How many breakpoints a ParentGrid hands on (at most the storage).
    uint16_t MaxColumns() const { return FMaxColumns; }
    void SetMaxColumns(uint16_t Value) { FMaxColumns = uint16_t(std::min<int>(Value, MaxPoints)); }
    uint16_t MaxRows() const { return FMaxRows; }
    void SetMaxRows(uint16_t Value) { FMaxRows = uint16_t(std::min<int>(Value, MaxPoints)); }
    QString LOG_ColHeadingDisplay() const { return FLOG_ColHeadingDisplay; }
    void SetLOG_ColHeadingDisplay(const QString &Value) { FLOG_ColHeadingDisplay = Value; }
    QString LOG_RowlHeadingDisplay() const { return FLOG_RowlHeadingDisplay; }
    void SetLOG_RowlHeadingDisplay(const QString &Value) { FLOG_RowlHeadingDisplay = Value; }
    // The text an empty cell shows before it is stepped.
    QString LOG_CellDisplay() const { return FLOG_CellDisplay; }
    void SetLOG_CellDisplay(const QString &Value) { FLOG_CellDisplay = Value; }
    // Ctrl with an arrow key runs the (empty) structure operations.
    bool Allowinsert() const { return FAllowinsert; }
    void SetAllowinsert(bool Value) { FAllowinsert = Value; }
    // Row 0 keeps its texts: SetColHeading leaves them alone.
    bool FixedHeadings() const { return FFixedHeadings; }
    void SetFixedHeadings(bool Value) { FFixedHeadings = Value; }
    // The next grid of a chain (follows heading changes) and the grid whose
    // breakpoints a table load takes.
    TLogTranslationGridLogic *LinkGrid() const { return FLinkGrid; }
    void SetLinkGrid(TLogTranslationGridLogic *Value) { FLinkGrid = Value; }
    TLogTranslationGridLogic *ParentGrid() const { return FParentGrid; }
    void SetParentGrid(TLogTranslationGridLogic *Value) { FParentGrid = Value; }
    // The logger's translation component; kept, not used (no layout sets it).
    TTranslations *TranslationTable() const { return FTranslationTable; }
    void SetTranslationTable(TTranslations *Value) { FTranslationTable = Value; }

    // Kept with the screen layouts; no behaviour here.
    uint16_t LOG_ColMaxValue() const { return FLOG_ColMaxValue; }
    void SetLOG_ColMaxValue(uint16_t Value) { FLOG_ColMaxValue = Value; }
    uint16_t LOG_RowMaxValue() const { return FLOG_RowMaxValue; }
    void SetLOG_RowMaxValue(uint16_t Value) { FLOG_RowMaxValue = Value; }
    double LOG_ColHeadInc() const { return FLOG_ColHeadInc; }
    void SetLOG_ColHeadInc(double Value) { FLOG_ColHeadInc = Value; }
    double LOG_RowHeadInc() const { return FLOG_RowHeadInc; }
    void SetLOG_RowHeadInc(double Value) { FLOG_RowHeadInc = Value; }
    bool LOG_DescendingRows() const { return FLOG_DescendingRows; }
    void SetLOG_DescendingRows(bool Value) { FLOG_DescendingRows = Value; }
    bool LOG_DescendingCols() const { return FLOG_DescendingCols; }
    void SetLOG_DescendingCols(bool Value) { FLOG_DescendingCols = Value; }
    bool VariableHeadings() const { return FVariableHeadings; }
    void SetVariableHeadings(bool Value) { FVariableHeadings = Value; }
    bool LoopIncrement() const { return FLoopIncrement; }
    void SetLoopIncrement(bool Value) { FLoopIncrement = Value; }
    bool chHorizontal() const { return FchHorizontal; }
    void SetchHorizontal(bool Value) { FchHorizontal = Value; }
    bool chVertical() const { return FchVertical; }
    void SetchVertical(bool Value) { FchVertical = Value; }
    bool chAbsolute() const { return FchAbsolute; }
    void SetchAbsolute(bool Value) { FchAbsolute = Value; }
    int32_t LoadGaugeIndex() const { return FLoadGaugeIndex; }
    void SetLoadGaugeIndex(int32_t Value) { FLoadGaugeIndex = Value; }
    double LOG_ColPositionValue() const { return FLOG_ColPositionValue; }
    void SetLOG_ColPositionValue(double Value) { FLOG_ColPositionValue = Value; }
    double LOG_RowPositionValue() const { return FLOG_RowPositionValue; }
    void SetLOG_RowPositionValue(double Value) { FLOG_RowPositionValue = Value; }
    uint16_t FeatureVersion() const { return FFeatureVersion; }
    void SetFeatureVersion(uint16_t Value) { FFeatureVersion = Value; }

    // ---------------------------------------------------------------- state
    // The next character typed replaces the cell's text (after creation and after each
    // cell selection).
    bool CellSelect() const { return FCellSelect; }
    // A cell was typed into since the last step.
    bool SaveChanges() const { return FLOG_SaveChanges; }
    QString HoldValue() const { return FHoldValue; }

    // ---------------------------------------------------------------- transfers
    // Shows the channel's table from the ECU (through the link's image): False, with
    // only the row captions written, when the record holds more than 20 points.
    bool ReadFromECU();
    // Sends one point of a cell (ACol from 1): row 0 its raw count, row 1 its value,
    // each through the screen's conversion of the cell's text when it has one. Points
    // beyond the 20th are not sent.
    void SetCellValue(int ACol, int ARow, float NewValue);
    // Builds an evenly spaced table of Count points (2 to 100) from MinVolts..MaxVolts
    // (millivolts; Resolution counts make 5000 mV) and MinUnits..MaxUnits, and sends
    // the channel's record. Any other Count changes nothing.
    void CreateTable(float MaxVolts, float MinVolts, float MaxUnits, float MinUnits, uint8_t Count, const QString &Name,
                     const QString &UOM, uint16_t Resolution);
    // Saves the table into rows 0 and 1 of LOG_RecordType in LOG_MemTable, and loads it
    // back (sending the channel's record). Errors reach the user as a message; the
    // result says whether the operation ran to its end.
    bool WriteToTable();
    bool ReadFromTable();

    // ---------------------------------------------------------------- display
    // Row 0's text of a column from its breakpoint (widening the grid when needed).
    void SetColHeading(int ACol);
    QString ColHeadingText(int ACol) const;
    void SetColHeading_A(int ACol);
    void SetRowHeading(int ARow);
    void RefreshChart();
    // The cell's text as a number: 0 when empty, not a number, or ACol below 1.
    double CellNumberValue(int ACol, int ARow) const;
    // Breakpoints (raw counts); the setters show the heading again.
    uint16_t GetColumnRange(int ACol) const;
    void SetColumnRange(int ACol, uint16_t Value);
    uint16_t GetRowRange(int ARow) const;
    void SetRowRange(int ARow, uint16_t Value);
    double ColHeadingValue(int ACol) const;
    double RowHeadingValue(int ARow) const;
    // The current cell's breakpoints from display values; the column's point is sent.
    void SetHeadings(double ColValue, double RowValue);
    // The lambda page's values (Channel -1), point 0 first.
    float TranslationValue(int Point) const;
    // Makes current the column of a raw count: the last column whose breakpoint is
    // not above it (column 1 when none).
    void CellPosition(double ColVal, double RowVal);
    // The translation grid draws no cross-hairs.
    void Drawxhairs(double ColVal, double RowVal) { (void)ColVal, (void)RowVal; }

    // ---------------------------------------------------------------- work the ECU does not hold
    // A point's cell the ECU does not hold yet: row 0 its raw count, row 1 its value
    // (only the record's 20 points are the ECU's).
    bool CellUnsent(int ACol, int ARow) const override;
    // The record's points with either cell not in the ECU; whether its point count is
    // not; whether any other byte of the table is not (its mode, resolution, the rest
    // a table load or build sends with the record; the name, unit and activate flag
    // are their controls').
    int UnsentPoints() const;
    bool ColCountUnsent() const;
    bool TableSettingsUnsent() const;

    // ---------------------------------------------------------------- editing
    void SGKeyPress(QChar Key);
    void SGCtrlPress(QChar Key);
    void SGAltPress(QChar Key);
    // Linear fills between the selection's ends: along each selected row, or down each
    // selected column; each filled cell is sent.
    void ExtrapColumns() { FillLines(true); }
    void ExtrapRows() { FillLines(false); }
    void ExtrapColumnHeadings();
    void ExtrapRowHeadings();
    // The structure of a translation table does not change: these do nothing.
    void ChangeResolution(uint16_t Resolution) { (void)Resolution; }
    void insertColright(int ACol) { (void)ACol; }
    void insertrowDown(int ARow) { (void)ARow; }
    void DeleteColleft(int ACol) { (void)ACol; }
    void DeleteRowUp(int ARow) { (void)ARow; }
    int CheckGridHeadings() const { return 0; }

    // The raw counts a typed row-0 value may stand for (the input's A/D range); a typed
    // heading outside it, or out of order with its neighbours, is refused.
    TValueRange CountRange() const { return FCountRange; }
    void SetCountRange(const TValueRange &Value) { FCountRange = Value; }

    // ---- key handlers ----
    bool KeyDown(int Key, TShiftState Shift) override;
    TCharResult KeyPress(QChar Key) override;
    void KeyUp(int Key, TShiftState Shift) override;
    // A typed text that was not entered goes: the cell shows what it showed before.
    void EditorClosed(int ACol, int ARow) override;

protected:
    void HoldCurrentCell() override { FHoldValue = Cells(Col(), Row()); }
    void PasteHeld(int ACol, int ARow) override;
    void CellSelected(int ACol, int ARow, bool ByUser) override;

private:
    // The channel names one of the link's records and the link is there.
    bool HasRecord() const;
    uint8_t Index() const { return uint8_t(FChannel); }
    // The channel's record in the link's image.
    std::span<uint8_t> Record() const;
    // The point's value through the screen's conversion of the cell text, for a write.
    double UnCalcCell(int ACol, int ARow, double Value) const;
    // Shows a translated value read from the ECU or the table.
    void ShowValue(int ACol, float Value);
    void WriteRowCaptions();
    void SetProgress(int Position);
    void StopWatchDog();
    void StartWatchDog();
    void ReadRawPoints(TDataSet &Table, const std::vector<TField *> &Points);
    void ReadValues(TDataSet &Table, const std::vector<TField *> &Points);
    void WriteRow(TDataSet &Table, const std::vector<TField *> &Points, int RowNumber);
    void FillLines(bool AlongRows);
    // The cell shows its point as stored again: the text it had when typing began, or
    // the point read from the ECU's image (a heading from its breakpoint).
    void ShowStoredPoint(int ACol, int ARow);
    // The heading row holds breakpoints: a point written there shows as every heading
    // does (whole millivolts or the count), so a heading keeps one text before and after
    // an edit. Other rows keep the text the edit gave them.
    bool IsHeadingCell(int ARow) const { return ARow == 0 && FixedRows() == 0; }
    void ShowWrittenPoint(int ACol, int ARow);
    // The translated value of a point as the ECU's image holds it (before the screen's
    // conversion); nothing for a point the image does not hold.
    std::optional<float> ImageValue(int ACol) const;
    // A typed heading's count (from the shown Value) when it lies in CountRange and
    // between its neighbours' counts; otherwise the refusal is reported and nothing.
    // One cell of a step or an entry: its value to write (Old the number it showed),
    // or false when nothing is written (a refused or empty entry shows its point again;
    // a refusal is reported once per key, Reported telling whether it was).
    bool EnterCell(QChar Key, int c, int r, bool &Reported, double &Old, double &Value);
    // Reported: a refusal was shown already during this key (no second message).
    std::optional<double> TypedHeadingCount(int ACol, double Value, const QString &Text, bool Reported) const;

    TVykComPort *FECU_ComPort = nullptr;
    int32_t FChannel = 0;
    TDataSet *FLOG_MemTable = nullptr;
    QString FLOG_RecordType;
    TGridProgress *FLOG_ProgressBar = nullptr;
    TGridChart *FDisplayChart = nullptr;
    bool FAtoDValues = false;
    int32_t FAtoDInc = 1;
    double FLOG_CellInc = 1;
    double FLOG_UpperLimit = 0;
    double FLOG_LowerLimit = 0;
    uint16_t FLOG_MaxColumns = 0;
    uint16_t FLOG_MaxRows = 0;
    uint16_t FMaxColumns = MaxPoints;
    uint16_t FMaxRows = MaxPoints;
    QString FLOG_ColHeadingDisplay;
    QString FLOG_RowlHeadingDisplay;
    QString FLOG_CellDisplay;
    bool FAllowinsert = false;
    bool FFixedHeadings = false;
    TLogTranslationGridLogic *FLinkGrid = nullptr;
    TLogTranslationGridLogic *FParentGrid = nullptr;
    TTranslations *FTranslationTable = nullptr;
    uint16_t FLOG_ColMaxValue = 0;
    uint16_t FLOG_RowMaxValue = 0;
    double FLOG_ColHeadInc = 0;
    double FLOG_RowHeadInc = 0;
    bool FLOG_DescendingRows = true;
    bool FLOG_DescendingCols = true;
    bool FVariableHeadings = false;
    bool FLoopIncrement = false;
    bool FchHorizontal = false;
    bool FchVertical = false;
    bool FchAbsolute = false;
    int32_t FLoadGaugeIndex = 0;
    double FLOG_ColPositionValue = 0;
    double FLOG_RowPositionValue = 0;
    uint16_t FFeatureVersion = 1;

    // Breakpoints of columns (rows) 1 to 100, index 0 unused.
    std::array<uint16_t, MaxPoints + 1> FColumnRange{};
    std::array<uint16_t, MaxPoints + 1> FRowRange{};
    // The lambda page's translated values.
    std::array<float, MaxPoints> FTranslationValues{};

    TValueRange FCountRange = kWordRange;
    // The cell typed into and not entered yet, and the text it showed before.
    std::optional<std::pair<int, int>> FTypedCell;
    QString FTypedText;
    bool FCellSelect = true;
    bool FLOG_SaveChanges = false;
    bool FWait = false;
    QString FHoldValue;
    int FProgress = 0;
};

} // namespace quillon::bound
