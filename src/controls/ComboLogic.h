#pragma once
// The decisions of the bound combo TVykCombo, apart from the widget: a raw value to an
// item and back (item number, values list or one bit of a byte), colour, which event
// fires, and the Enter and drop-down rules. The widget holds the items and the
// selection and reports the user's choices.

#include <QStringList>

#include "BoundControl.h"

class QObject;

namespace quillon::bound {

class TComboLogic : public TBoundControl
{
public:
    using TBeforeWritetoECU = std::function<void(bool &Accept)>;  // False cancels the write
    using TBeforeAccept = std::function<void(bool &Accept)>;      // False skips the Enter write
    using TAfterWritetoECU = std::function<void()>;
    using TAfterReadFromECU = std::function<void(int32_t ItemIndex)>;
    // Declared for the screens; it is assigned after construction, so it never fires.
    using TCreatedObject = std::function<void(QObject *Owner)>;
    using TOnChange = std::function<void()>;

    TOnReadFromECU OnReadFromECU;
    TOnWriteToECU OnWritetoECU;
    TBeforeWritetoECU OnBeforeWritetoECU;
    TBeforeAccept OnBeforeAccept;
    TAfterWritetoECU OnAfterWritetoECU;
    TAfterReadFromECU OnAfterReadFromECU;
    TInitialiseObject OnInitialiseObject;
    TCreatedObject OnCreatedObject;
    // Every change of the selection: by the user, by a read or by the program. Not
    // fired while the item list itself is being rebuilt.
    TOnChange OnChange;

    bool UseValues() const { return FUseValues; }
    void SetUseValues(bool Value) { FUseValues = Value; }
    // The decimal raw value of each item, in item order.
    const QStringList &Values() const { return FValues; }
    void SetValues(const QStringList &Value) { FValues = Value; }
    int32_t ECU_ValueOffset() const { return FECU_ValueOffset; }   // no behaviour
    void SetECU_ValueOffset(int32_t Value) { FECU_ValueOffset = Value; }
    bool Bitwise() const { return FBitwise; }
    void SetBitwise(bool Value) { FBitwise = Value; }
    int32_t Bitposition() const { return FBitposition; }
    void SetBitposition(int32_t Value) { FBitposition = Value; }

    // -1 for none.
    int ItemIndex() const { return ViewItemIndex(); }
    // The value the last read found that no item has, as the combo shows it (no item
    // chosen, marked red); empty when the read found an item.
    const QString &Unlisted() const { return FUnlisted; }
    void SetItemIndex(int Value) { SetViewItemIndex(Value); }

    // ---- operations the screens call ----
    bool WriteToECU();
    void ReadFromECU();
    void InitialiseObject()
    {
        if (OnInitialiseObject) OnInitialiseObject();
    }

    // ---- what the widget feeds in ----
    // False: the key is swallowed. BaseHandling runs after the Enter write.
    bool KeyDown(int Key, const std::function<void()> &BaseHandling = {});
    // The list was opened.
    void DroppedDown();
    // The selection shown changed (not while the items are rebuilt).
    void SelectionChanged();
    // The item list was rebuilt: take the selection as it now stands, silently.
    void SelectionResynced() { FLastIndex = ViewItemIndex(); }
    // The user chose an item (from the list or with the keys), which writes nothing by
    // itself: unless it is the item last read or written, it is unsent until Enter or
    // the screen writes it, or a read shows the ECU's value again.
    void UserChose();
    // A choice shown that the ECU does not hold (UserChose).
    bool Unsent() const { return FUnsent; }
    bool Busy() const { return FKeyBussy; }

    // Mask of a bit of the byte (0 to 7), and the byte with that bit set or cleared.
    static uint16_t BitMask(int Bit) { return uint16_t(1u << (Bit & 7)); }
    static uint16_t WithBit(uint16_t Byte, int Bit, bool Set)
    {
        return Set ? uint16_t(Byte | BitMask(Bit)) : uint16_t(Byte & (0xFFu ^ BitMask(Bit)));
    }

protected:
    TComboLogic() : TBoundControl(quillon::clWindow) {}

    virtual int ViewItemCount() const = 0;
    virtual int ViewItemIndex() const = 0;
    // Shows the item (-1 or out of range: none); reports the change through
    // SelectionChanged as the widget does for any change.
    virtual void SetViewItemIndex(int Index) = 0;
    virtual bool ViewEnabled() const = 0;
    // Shows a value no item has as its text while no item is chosen (empty: none).
    virtual void SetViewUnlisted(const QString &Text) { (void)Text; }

private:
    // The raw value of the chosen item; nothing (after the conversion error) when its
    // values entry is not a decimal number.
    std::optional<uint16_t> ChosenRaw(int Index) const;
    int FirstItem() const { return ViewItemCount() > 0 ? 0 : -1; }

    bool FUseValues = false;
    QStringList FValues;
    int32_t FECU_ValueOffset = 0;
    bool FBitwise = false;
    int32_t FBitposition = 0;
    bool FKeyBussy = false;
    int FLastIndex = -1;
    // The item last read or written (-1: none yet), and whether the one shown is unsent.
    int FSentIndex = -1;
    bool FUnsent = false;
    QString FUnlisted;
};

} // namespace quillon::bound
