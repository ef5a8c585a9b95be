#pragma once
// The decisions of the translation text edit TLOGEdit, apart from the widget: a
// channel's name or unit read from and written to the ECU through events bound to the
// link's translation accessors. Typing turns the edit red; Enter writes the text and
// turns it white, or leaves it red when the write failed. A NumericOnly edit takes
// numbers only and writes nothing to the ECU.
//
// The edit also stores its text (or, NumericOnly, its raw value) in one field of a
// dataset row and shows it again, and it can load a translation table from the same
// dataset: raw A/D counts (headings) with the engineering value of each, between
// which a count and a value are interpolated.

#include <array>

#include "BoundControl.h"
#include "TranslationEvents.h"

class TDataSet;
// The logger's SD card component; the edit only keeps the reference.
class TSDCard;

namespace quillon::bound {

class TLogEditLogic : public TBoundControl
{
public:
    using TNotify = std::function<void()>;
    using TFieldValue = std::function<void(int32_t Datavalue)>;
    using TFieldText = std::function<void(const QString &Datavalue)>;

    TReadTextFromECU OnReadTextFromECU;
    TWriteTextToECU OnWriteTextToECU;
    TNotify OnBeforeWriteField;
    TFieldValue OnAfterWriteField, OnAfterReadField;
    TFieldText OnAfterReadFromSDCard;
    TCalcBaseValue OnCalcBaseValue;
    TCalcValueBase OnCalcValueBase;

    // The analogue input whose name or unit the edit shows.
    uint8_t Channel() const { return FChannel; }
    void SetChannel(uint8_t Value) { FChannel = Value; }
    bool NumericOnly() const { return FNumericOnly; }
    void SetNumericOnly(bool Value) { FNumericOnly = Value; }
    int32_t MinValue() const { return FMinValue; }
    void SetMinValue(int32_t Value) { FMinValue = Value; }
    int32_t MaxValue() const { return FMaxValue; }
    void SetMaxValue(int32_t Value) { FMaxValue = Value; }
    // The dataset of the table operations. WriteToTable and ReadFromTable use the row
    // of record type ECU_RecordType whose "RowNumber" is ECU_RowIndex, and its field
    // ECU_FieldName or, when that is blank, the field at position ECU_FieldIndex + 3
    // (the positions before it hold the row's id, record type and row number).
    TDataSet *ECU_MemTable() const { return FECU_MemTable; }
    void SetECU_MemTable(TDataSet *Value) { FECU_MemTable = Value; }
    // The record type of the translation table's rows in ECU_MemTable.
    QString TranslationRecordType() const { return FTranslationRecordType; }
    void SetTranslationRecordType(const QString &Value) { FTranslationRecordType = Value; }
    // ReadFromTable loads the translation table first.
    bool UseTransaltionTable() const { return FUseTransaltionTable; }
    void SetUseTransaltionTable(bool Value) { FUseTransaltionTable = Value; }
    // Kept with the screen layouts; no behaviour here.
    TSDCard *SDCard() const { return FSDCard; }
    void SetSDCard(TSDCard *Value) { FSDCard = Value; }

    // The text as a raw value (the screen's conversion, else the whole number; an empty
    // text counts as 0, a text that is no number gives 0), and a raw value shown (the
    // screen's conversion, else decimal), which fires OnAfterReadField.
    uint16_t GetBaseValue();
    void SetBaseValue(uint16_t Value);
    // The text as a number (an empty text counts as 0; always 0 without NumericOnly),
    // and a number shown (an empty text without NumericOnly).
    double GetNumericValue() const;
    void SetNumericValue(double Value);

    // ---- operations the screens call ----
    // Shows the channel's text (not with NumericOnly). Always True.
    bool ReadFromECU();
    // Writes the text: white when the link took it, red and False when it failed. A
    // NumericOnly edit, or one without the write event, writes nothing and gives True.
    bool WriteToECU();

    // ---- table operations ----
    // Stores the text (into a text field only: any other kind is refused with "Table
    // Field is not a string type."), or, NumericOnly, the raw value of the text (an
    // empty text counts as "0.0"; the screen's conversion, else the whole number) into
    // a text or number field; the row is inserted when missing. False, with the table
    // unchanged, when the table, record type or field is missing, the text is no
    // number, or the field refuses it; errors reach the user as a message.
    bool WriteToTable();
    // Shows the field: as text, or, NumericOnly, its raw value through the screen's
    // conversion or in decimal (an empty field counts as 0); then
    // OnAfterReadFromSDCard(the field's text). Loads the translation table first when
    // UseTransaltionTable. False, with the text unchanged, when the row or field is
    // missing or holds no value the edit can show.
    bool ReadFromTable();
    // The same on row 0 and field ECU_FieldName (nothing without a name); they fire
    // OnAfterWriteField and OnAfterReadField with the raw value (0 for a text edit)
    // instead of OnAfterReadFromSDCard.
    bool WriteToField();
    bool ReadFromField();

    // ---- the translation table ----
    // Most points of a translation table, and the count TranslateAtoD_Value caps at.
    static constexpr int MaxTranslationPoints = 101;
    static constexpr uint16_t MaxAtoDCount = 1024;
    // Loads the rows of record type TranslationRecordType from ECU_MemTable: row 0's
    // number fields from the fourth field on are the headings (raw counts, rising),
    // ending at an empty field or at $FFFF (any value that is no count below $FFFF
    // ends them too); row 1's same fields are the values (empty ones 0), and row 1's
    // "UOM" field labels the caption. Without both rows or any heading there is no
    // table and the caption reads "No Translation". Without RefreshFromData a table
    // already loaded is kept. True when a table is loaded.
    bool ReadTranslationTable(bool RefreshFromData);
    // The value of a raw count (capped at MaxAtoDCount): interpolated between the
    // headings, the end values outside them; the count itself without a table.
    double TranslateAtoD_Value(uint16_t AtoDvalue) const;
    // The raw count of a value: the inverse, rounded (the nearer end's heading for a
    // value outside the table's values); the whole number without a table. Capped at
    // MaxValue when that is positive.
    uint16_t TranslateValue_AtoD(double value) const;

    // ---- what the widget feeds in ----
    // A key went down. False: the key is swallowed (a write is under way).
    // BaseHandling is the widget's own key handling.
    bool KeyDown(int Key, const std::function<void()> &BaseHandling = {});
    // A character was typed. False: the character is dropped.
    bool KeyPress(QChar Char) const;
    void TextChanged();
    bool Busy() const { return FBussy; }

protected:
    TLogEditLogic() : TBoundControl(quillon::clWindow) {}

    virtual QString ViewText() const = 0;
    virtual void SetViewText(const QString &Text) = 0;
    virtual bool ViewReadOnly() const = 0;
    virtual void SelectViewText() = 0;
    // The caption label's text (the translation's unit); the widget shows it.
    virtual void SetCaptionLabelText(const QString &Text) { (void)Text; }

private:
    // The raw value of the text in the table: an error for a text that is no number.
    uint16_t TableRawValue(QString Text) const;
    QString BaseValueText(uint16_t Value) const;
    // The shared steps of the table and field operations. Raw: the raw value written
    // or shown (0 for a text edit).
    bool StoreInRow(int RowNumber, bool ByNameOnly, uint16_t &Raw);
    bool ShowFromRow(int RowNumber, bool ByNameOnly, QString &FieldText, uint16_t &Raw);
    bool TableReady(bool ByNameOnly) const;

    uint8_t FChannel = 0;
    bool FNumericOnly = false;
    int32_t FMinValue = 0;
    int32_t FMaxValue = 0;
    TDataSet *FECU_MemTable = nullptr;
    QString FTranslationRecordType;
    bool FUseTransaltionTable = false;
    TSDCard *FSDCard = nullptr;
    bool FBussy = false;
    bool FInTextChanged = false;
    // The translation table: FLastHeading is the index of the last point (-1: no
    // table); the heading after it holds the end mark $FFFF.
    std::array<uint16_t, MaxTranslationPoints + 1> FHeadings{};
    std::array<double, MaxTranslationPoints> FValues{};
    int FLastHeading = -1;
};

} // namespace quillon::bound
