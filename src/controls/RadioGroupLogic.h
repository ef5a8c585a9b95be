#pragma once
// The decisions of the bound radio group TVYKRadioGroup, apart from the widget: the
// selected button to a raw value and back, colour, and when a selection is written.
// The widget reports every change of the selection to a button (by the user or the
// program, not while its buttons are rebuilt) through Click.

#include "BoundControl.h"

class QObject;

namespace quillon::bound {

class TRadioGroupLogic : public TBoundControl
{
public:
    using TBeforeWritetoECU = std::function<void(bool &Accept, uint16_t DataValue)>; // answer ignored
    using TAfterWritetoECU = std::function<void(uint16_t DataValue)>;
    // Lets the screen map the value read to a button.
    using TAfterReadFromECU = std::function<void(uint16_t ItemIndex, uint16_t &NewIndex)>;
    using TInitialiseObject = std::function<void(QObject *Sender)>;
    using TOnClick = std::function<void()>;

    TOnReadFromECU OnReadFromECU;
    TOnWriteToECU OnWritetoECU;
    TBeforeWritetoECU OnBeforeWritetoECU;
    TAfterWritetoECU OnAfterWritetoECU;
    TAfterReadFromECU OnAfterReadFromECU;
    TInitialiseObject OnInitialiseObject;
    TOnClick OnClick;

    bool ReadOnly() const { return FReadOnly; }   // no behaviour
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    // A read is under way (its selection change is not written back).
    bool Creating() const { return FCreating; }

    int ItemIndex() const { return ViewItemIndex(); }
    void SetItemIndex(int Value) { SetViewItemIndex(Value); }

    // ---- operations the screens call ----
    bool WriteToECU();
    bool ReadFromECU();
    void InitialiseObject();

    // ---- what the widget feeds in ----
    void Click();

protected:
    TRadioGroupLogic() : TBoundControl(quillon::clBtnFace) {}

    virtual int ViewItemCount() const = 0;
    virtual int ViewItemIndex() const = 0;
    // Selects the button (-1 or out of range: none); a change to a button must come
    // back through Click.
    virtual void SetViewItemIndex(int Index) = 0;
    virtual bool ViewEnabled() const = 0;
    virtual QObject *Sender() { return nullptr; }

private:
    bool FReadOnly = false;
    bool FCreating = false;
};

} // namespace quillon::bound
