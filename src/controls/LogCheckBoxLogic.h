#pragma once
// The decisions of the translation check box TLOGCheckBox ("Translation Activate"),
// apart from the widget: the channel's flag read from and written to the ECU through
// events bound to the link's translation accessors. A state change the user makes is
// written at once; the state change a read makes is not written back.

#include "BoundControl.h"

// The logger's settings component; the check box takes the reference and keeps nothing.
class TQLGSettings;

namespace quillon::bound {

class TLogCheckBoxLogic : public TBoundControl
{
public:
    using TReadFlag = std::function<void(uint8_t Index, bool &DataValue)>;
    using TWriteFlag = std::function<void(uint8_t Index, bool DataValue, bool UpdateECU)>;
    using TNotify = std::function<void()>;
    using TAfterWritetoECU = std::function<void(bool Successful)>;  // never fired
    using TAfterReadFromECU = std::function<void(int32_t ItemIndex)>; // never fired

    TReadFlag OnReadFromECU;
    TWriteFlag OnWritetoECU;
    TNotify OnBeforeWritetoECU;
    TAfterWritetoECU OnAfterWritetoECU;
    TAfterReadFromECU OnAfterReadFromECU;

    // The analogue input whose flag the box shows.
    uint16_t ChannelNumber() const { return FChannelNumber; }
    void SetChannelNumber(uint16_t Value) { FChannelNumber = Value; }
    uint8_t ChannelDataSize() const { return FChannelDataSize; }
    void SetChannelDataSize(uint8_t Value) { FChannelDataSize = Value; }
    // The state as a byte: 1 ticked, 0 not; any non-zero value ticks the box.
    uint8_t CheckValue() const { return Checked() ? 1 : 0; }
    void SetCheckValue(uint8_t Value) { SetChecked(Value != 0); }
    // Another box that takes the same state after each click.
    TLogCheckBoxLogic *GroupCheckBox() const { return FGroupCheckBox; }
    void SetGroupCheckBox(TLogCheckBoxLogic *Value) { FGroupCheckBox = Value; }
    bool ReadOnly() const { return FReadOnly; }   // no behaviour
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    TQLGSettings *QLGSettings() const { return nullptr; }
    void SetQLGSettings(TQLGSettings *Value) { (void)Value; }

    bool Checked() const { return ViewChecked(); }
    // Setting a different state raises Click, as the user's click does.
    void SetChecked(bool Value) { SetViewChecked(Value); }

    // ---- operations the screens call ----
    // Shows the ECU's flag without writing it back. True unless the link reported a
    // failed read (the box then shows the flag of the link's image).
    bool ReadFromECU();
    // Writes the state: the face colour when the link took it, red when it failed.
    bool WriteToECU();
    // ChannelDataSize while ticked, else 0.
    uint8_t GetDataSize() const { return Checked() ? FChannelDataSize : 0; }
    void Refresh() {}

    // ---- what the widget feeds in ----
    // A key went down. The space bar writes the present state; the widget's own
    // handling follows (its toggle then writes the new state).
    void KeyDown(int Key);
    // The state changed.
    void Click();
    // A read is applying the state: its click writes nothing.
    bool NotRealClick() const { return FNotRealClick; }

protected:
    TLogCheckBoxLogic() : TBoundControl(quillon::clBtnFace) {}

    virtual bool ViewChecked() const = 0;
    // Shows the state; a change must come back through Click.
    virtual void SetViewChecked(bool Value) = 0;

private:
    void Write();

    uint16_t FChannelNumber = 0;
    uint8_t FChannelDataSize = 0;
    TLogCheckBoxLogic *FGroupCheckBox = nullptr;
    bool FReadOnly = false;
    bool FNotRealClick = false;
};

} // namespace quillon::bound
