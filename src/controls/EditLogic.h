#pragma once
// The decisions of the bound edit TVYKEdit, apart from the widget: text to raw value
// and back, clamps, colour, which event fires, and the key, character and text-change
// rules. The widget supplies the text and the read-only state through the view hooks
// and paints the colour.

#include "BoundControl.h"

namespace quillon::bound {

// ---- the text rules of a numeric edit (shared with the translation text edit) ----
// The characters a NumericOnly edit takes: backspace, "-", ".", the decimal separator
// and the digits.
bool NumericEditChar(QChar Char);
// The text an emptied NumericOnly edit shows: MinValue in the format "####0".
QString EmptyNumericText(int32_t MinValue);
// A complete value (a "-" only at the start, and not alone) brought within MinValue
// and MaxValue, in the format "######0", when either bound is set and it lies outside;
// nothing otherwise.
std::optional<QString> ClampedNumericText(const QString &Text, int32_t MinValue, int32_t MaxValue);
// Enter's clamp: with either bound set, a value outside them in the format "#####0";
// nothing when the text stays. False (reported to the user) when the text is not a
// number.
bool ClampEnteredText(const QString &Text, int32_t MinValue, int32_t MaxValue, std::optional<QString> &Clamped);
// The raw value of an edit's text: the screen's conversion when given, else the whole
// number; an empty text counts as "0", and any conversion failure gives 0.
uint16_t TextBaseValue(QString Text, const TCalcValueBase &CalcValueBase);

class TEditLogic : public TNumberControl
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

    // Kept with the screen layouts; no behaviour.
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
    TEditLogic() = default;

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

    QString FTranslationRecordType;
    bool FBussy = false;
    bool FInTextChanged = false;
};

} // namespace quillon::bound
