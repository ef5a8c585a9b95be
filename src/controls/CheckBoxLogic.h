#pragma once
// The decisions of the bound check box TVYKCheckBox, apart from the widget: the flag
// to a raw value and back, colour, and when a state change is written. The widget
// reports every change of its state (by the user or the program) through Click.

#include "BoundControl.h"

namespace quillon::bound {

class TCheckBoxLogic : public TBoundControl
{
public:
    using TBeforeWritetoECU = std::function<void(bool &Accept)>;    // the answer is ignored
    using TAfterWritetoECU = std::function<void(bool Successful)>;  // never fired
    using TAfterReadFromECU = std::function<void(int32_t ItemIndex)>; // never fired
    using TOnClick = std::function<void()>;

    TOnReadFromECU OnReadFromECU;
    TOnWriteToECU OnWritetoECU;
    TBeforeWritetoECU OnBeforeWritetoECU;
    TAfterWritetoECU OnAfterWritetoECU;
    TAfterReadFromECU OnAfterReadFromECU;
    // Every change of the state, before the write it causes.
    TOnClick OnClick;

    bool ReadOnly() const { return FReadOnly; }   // no behaviour
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    // Another check box that mirrors this one's state.
    TCheckBoxLogic *GroupCheckBox() const { return FGroupCheckBox; }
    void SetGroupCheckBox(TCheckBoxLogic *Value) { FGroupCheckBox = Value; }

    bool Checked() const { return ViewChecked(); }
    // Setting a different state raises Click, as the user's click does.
    void SetChecked(bool Value) { SetViewChecked(Value); }

    // ---- operations the screens call ----
    bool WriteToECU();
    bool ReadFromECU();
    // Reads from the ECU itself rather than the memory image; always False.
    bool ReadFromECUMemory();

    // ---- what the widget feeds in ----
    // BaseHandling is the widget's own key handling (its toggle on the space bar).
    void KeyDown(int Key, const std::function<void()> &BaseHandling = {});
    // The state changed.
    void Click();
    // A read is under way: the state change it makes is not written back.
    bool ReadingECU() const { return FReadingECU; }
    // The last read found a value that is neither 0 nor 1: the box shows neither state
    // (marked red) rather than passing the value off as checked.
    bool Unlisted() const { return FUnlisted; }

protected:
    TCheckBoxLogic() : TBoundControl(quillon::clBtnFace) {}

    virtual bool ViewChecked() const = 0;
    // Shows the state; a change must come back through Click.
    virtual void SetViewChecked(bool Value) = 0;
    // Shows neither state (a value read that is no state), or leaves that again.
    virtual void SetViewUnlisted(bool Unlisted) { (void)Unlisted; }

private:
    bool FUnlisted = false;
    void BeforeWrite()
    {
        bool accept = true;
        if (OnBeforeWritetoECU) OnBeforeWritetoECU(accept);
    }

    bool FReadOnly = false;
    TCheckBoxLogic *FGroupCheckBox = nullptr;
    bool FReadingECU = false;
};

} // namespace quillon::bound
