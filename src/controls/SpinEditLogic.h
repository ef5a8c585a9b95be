#pragma once
// The decisions of the bound spin edit TVYKSpinEdit, apart from the widget: its value
// and value types, the steps, the clamps, the colour held across an edit, which event
// fires, and the key and character rules. Its translation modes are 0 to 6; 7 and
// above convert as 0.

#include <algorithm>
#include <span>

#include "BoundControl.h"

namespace quillon::bound {

enum TValueType { vtInteger, vtFloat, vtHex };

class TSpinEditLogic : public TNumberControl
{
public:
    using TBeforeWritetoECU = std::function<void(bool &Accept)>;  // the answer is ignored
    using TAfterWritetoECU = std::function<void()>;
    using TAfterReadFromECU = std::function<void(int32_t Datavalue)>;  // never fired
    using TAfterReadFromTable = std::function<void(const QString &Datavalue)>; // never fired
    using TOnChange = std::function<void()>;

    TBeforeWritetoECU OnBeforeWritetoECU;
    TAfterWritetoECU OnAfterWritetoECU;
    TAfterReadFromECU OnAfterReadFromECU;
    TAfterReadFromTable OnAfterReadFromTable;
    TInitialiseObject OnInitialiseObject;
    // Every change of the text, typed or set by the program.
    TOnChange OnChange;

    // The colour a successful write or read returns to.
    quillon::TColor HoldColour = quillon::clWindow;

    // ---- the spin edit's own value ----
    TValueType ValueType() const { return FValueType; }
    void SetValueType(TValueType Value);
    double Increment() const { return FIncrement; }
    void SetIncrement(double Value) { FIncrement = Value; }
    int Decimal() const { return FDecimal; }
    void SetDecimal(int Value);
    // Keeps Value at 0 or above.
    bool CheckMinValue() const { return FCheckMinValue; }
    void SetCheckMinValue(bool Value) { FCheckMinValue = Value; }
    // The value of the text; text that is not a number of the value type reads as 0.
    double Value() const;
    // Sets the value and shows it in the form of the value type.
    void SetValue(double NewValue);
    // The value as the value type shows it.
    QString FormatValue(double Value) const;
    // A real value's own number format (empty: as many decimals as Decimal).
    QString DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString &Value) { FDisplayFormat = Value; }

    // The values the spin edit takes, in the units it shows (nothing: no such span):
    // a step stops at its ends, and a typed value outside it is refused with the range's
    // message (to the shown decimals) and nothing is written.
    std::optional<TValueRange> ShownRange() const { return ShownRangeOf ? ShownRangeOf() : FShownRange; }
    void SetShownRange(std::optional<TValueRange> Value) { FShownRange = Value; }
    // Where the span follows what may change while the screen is open (the ECU's
    // restriction level): asked each time in place of the span set.
    std::function<std::optional<TValueRange>()> ShownRangeOf;
    // What the refusal of a value outside the span names besides the range: the
    // setting ("Engine Warm Rev Limit: " before the range) and why it ends there
    // (after it, in brackets). Empty: nothing.
    QString RangeLabel, RangeReason;
    // Where the parameter takes a list of raw values rather than its whole range (set
    // when it is bound by name): a typed value not on it is refused with the nearest
    // ones on it, and a step goes to the next one on it.
    void SetRecordList(std::function<std::span<const uint16_t>()> Of) { FRecordList = std::move(Of); }

    // ---- operations the screens call ----
    bool WriteToECU();
    bool ReadFromECU();
    // Reads from the ECU itself rather than the memory image; always False.
    bool ReadFromECUMemory();
    void InitialiseObject()
    {
        if (OnInitialiseObject) OnInitialiseObject();
    }

    // ---- what the widget feeds in ----
    // A key went down. False: the key is swallowed. BaseHandling is the widget's own
    // key handling (which turns the arrow keys into steps); it runs while the busy
    // flag is still set, so those steps do nothing.
    bool KeyDown(int Key, const std::function<void()> &BaseHandling = {});
    // A step of the up (Direction 1) or down (-1) button.
    void Step(int Direction);
    bool KeyPress(QChar Char) const;
    void TextChanged()
    {
        if (OnChange) OnChange();
    }
    bool Busy() const { return FBussy; }
    // The value last read lies outside the control's range (typed, it would be
    // refused): it shows as the image holds it, marked red, and this says so (the
    // widget's tooltip). Empty while the value shown is inside.
    const QString &OutsideTip() const { return FOutsideTip; }
    // The value being shown is the one read from the image (ReadFromECU), not one
    // the user chose.
    bool ShowingRead() const { return FShowingRead; }

protected:
    TSpinEditLogic() = default;

    virtual QString ViewText() const = 0;
    virtual void SetViewText(const QString &Text) = 0;
    virtual bool ViewReadOnly() const = 0;
    // Shows (or, empty, takes away) the note that the value is outside its range.
    virtual void SetViewOutside(const QString &Tip) { (void)Tip; }

private:
    int EffectiveMode() const { return TranslationMode() >= 0 && TranslationMode() <= 6 ? TranslationMode() : 0; }
    std::optional<double> ParseValue(const QString &Text) const;
    double Checked(double Value) const { return FCheckMinValue && Value < 0 ? 0 : Value; }
    // Only a bound that is not zero applies; the other end is Raw's.
    TValueRange OwnRange(const TValueRange &Raw) const override
    {
        const double low = MinValue() != 0 ? MinValue() : Raw.Min, high = MaxValue() != 0 ? MaxValue() : Raw.Max;
        return {std::min(low, high), std::max(low, high)};
    }
    std::optional<int> OwnDecimals() const override
    {
        return FValueType == vtFloat ? std::optional<int>(FDecimal) : std::nullopt;
    }
    // Keeps the colour from before the edit: a control already red from a pending edit
    // or a failed transfer does not hold red as its colour to return to.
    void HoldPresentColour();
    void SetValueFromCalcText(uint16_t Raw);
    // After a refused entry: the value the image holds (read again), or for a spin edit
    // on the ECU's memory the text last read or written.
    void ShowHeldValue();
    // The raw word typed Text stands for, or nothing after the message that refuses
    // it (outside the range, or no number). Shows nothing else and writes nothing.
    std::optional<uint16_t> TypedRawOf(const QString &Text);
    std::optional<uint16_t> TypedRawInRange(const QString &Text);
    // The list the record takes, or an empty one.
    std::span<const uint16_t> RecordList() const { return FRecordList ? FRecordList() : std::span<const uint16_t>(); }
    void SetOutside(const QString &Tip);

    TValueType FValueType = vtInteger;
    double FIncrement = 1;
    int FDecimal = 2;
    QString FDisplayFormat;
    bool FCheckMinValue = false;
    bool FBussy = false;
    bool FShowingRead = false;
    std::optional<TValueRange> FShownRange;
    std::function<std::span<const uint16_t>()> FRecordList;
    std::optional<QString> FHeldText;
    QString FOutsideTip;
};

} // namespace quillon::bound
