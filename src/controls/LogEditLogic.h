#pragma once
// The decisions of the translation text edit TLOGEdit, apart from the widget: a
// channel's name or unit read from and written to the ECU through events bound to the
// link's translation accessors. Typing turns the edit red; Enter writes the text and
// turns it white, or leaves it red when the write failed. A NumericOnly edit takes
// numbers only and writes nothing to the ECU.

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
    // Kept with the screen layouts; no behaviour here.
    TDataSet *ECU_MemTable() const { return FECU_MemTable; }
    void SetECU_MemTable(TDataSet *Value) { FECU_MemTable = Value; }
    QString TranslationRecordType() const { return FTranslationRecordType; }
    void SetTranslationRecordType(const QString &Value) { FTranslationRecordType = Value; }
    bool UseTransaltionTable() const { return FUseTransaltionTable; }
    void SetUseTransaltionTable(bool Value) { FUseTransaltionTable = Value; }
    TSDCard *SDCard() const { return FSDCard; }
    void SetSDCard(TSDCard *Value) { FSDCard = Value; }

    // The text as a raw value (the screen's conversion, else the whole number; an empty
    // text counts as 0, a text that is no number gives 0), and a raw value shown.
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

private:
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
};

} // namespace quillon::bound
