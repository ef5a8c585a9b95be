#pragma once
// The decisions of the bound edit TVYKEdit, apart from the widget: text to raw value
// and back, clamps, colour, which event fires, and the key, character and text-change
// rules. The widget supplies the text and the read-only state through the view hooks
// and paints the colour.

#include "BoundControl.h"

namespace quillon::bound {

class TEditLogic : public TBoundControl
{
public:
    // Event shapes of the edit.
    using TBeforeWritetoECU = std::function<void(bool accept)>;   // a notification
    using TAfterWritetoECU = std::function<void(int32_t Datavalue)>;
    using TAfterReadFromECU = std::function<void(int32_t Datavalue)>;
    using TAfterReadFromTable = std::function<void(const QString &Datavalue)>; // never fired

    TBeforeWritetoECU OnBeforeWritetoECU;
    TAfterWritetoECU OnAfterWritetoECU;
    TAfterReadFromECU OnAfterReadFromECU;
    TAfterReadFromTable OnAfterReadFromTable;
    TCalcBaseValue OnCalcBaseValue;
    TCalcValueBase OnCalcValueBase;
    TOnWriteToECU OnWritetoECU;
    TOnReadFromECU OnReadFromECU;

    int32_t MinValue() const { return FMinValue; }
    void SetMinValue(int32_t Value) { FMinValue = Value; }
    int32_t MaxValue() const { return FMaxValue; }
    void SetMaxValue(int32_t Value) { FMaxValue = Value; }
    bool NumericOnly() const { return FNumericOnly; }
    void SetNumericOnly(bool Value) { FNumericOnly = Value; }
    // 1-based sensor translation record of mode 1 and of the caption label.
    int32_t Translation() const { return FTranslation; }
    void SetTranslation(int32_t Value) { FTranslation = Value; }
    int32_t TranslationMode() const { return FTranslationMode; }
    void SetTranslationMode(int32_t Value) { FTranslationMode = Value; }
    QString TranslationRecordType() const { return FTranslationRecordType; }
    void SetTranslationRecordType(const QString &Value) { FTranslationRecordType = Value; }

    // ---- operations the screens call ----
    bool WriteToECU();
    bool ReadFromECU();
    // The raw value of the current text (0 when it cannot be converted).
    uint16_t GetBaseValue();
    // Shows a raw value without a transfer.
    void SetBaseValue(uint16_t DataValue);
    bool ReadFromTable() { return false; }

    // ---- what the widget feeds in ----
    // A key went down. False: the key is swallowed. BaseHandling is the widget's own
    // key handling; it runs last, while the busy flag is still set.
    bool KeyDown(int Key, const std::function<void()> &BaseHandling = {});
    // A character was typed. False: the character is dropped.
    bool KeyPress(QChar Char);
    // The text changed (by typing or by the program).
    void TextChanged();
    bool Busy() const { return FBussy; }

    // The caption label's text for a translation record, or nothing when Translation
    // names no record (the label is then left as it is).
    static std::optional<QString> CaptionLabelText(const TVykComPort &Port, int32_t Translation);

protected:
    TEditLogic() : TBoundControl(quillon::clWindow) {}

    // ---- view hooks ----
    virtual QString ViewText() const = 0;
    virtual void SetViewText(const QString &Text) = 0;
    virtual bool ViewReadOnly() const = 0;
    virtual void SelectViewText() = 0;
    // The caption label, when one is set.
    virtual bool HasCaptionLabel() const { return false; }
    virtual void SetCaptionLabelText(const QString &Text) { (void)Text; }

private:
    void RefreshCaptionLabel();
    // Typed text to raw through the screen's conversion or the translation mode.
    std::optional<uint16_t> TextToRaw(const QString &Text);

    int32_t FMinValue = 0;
    int32_t FMaxValue = 0;
    bool FNumericOnly = false;
    int32_t FTranslation = -1;
    int32_t FTranslationMode = 0;
    QString FTranslationRecordType;
    bool FBussy = false;
    bool FInTextChanged = false;
};

} // namespace quillon::bound
