#pragma once
// The decisions of the translation spin edit TLogSpinEdit (an input's number of
// points), apart from the widget: a whole number written to and read from one ECU
// location, and saved to and loaded from a field of a translation-table row.
//
// A transfer needs the link free. While another transaction of the link is under way
// (its wait lets this control's keys in), the transfer is put off: the event loop
// checks the link again every millisecond, and after 5001 checks the transfer is
// given up and the control shows red.

#include <QObject>

#include <memory>

#include "BoundControl.h"

class TDataSet;

namespace quillon::bound {

class TLogSpinEditLogic : public TBoundControl
{
public:
    using TNotify = std::function<void()>;
    using TValueNotify = std::function<void(int32_t Datavalue)>;
    using TTextNotify = std::function<void(const QString &Datavalue)>;
    using TCalcBase = std::function<void(uint32_t Basevalue, QString &CalcValue)>;
    using TCalcValue = std::function<void(uint32_t &Basevalue, const QString &CalcValue)>;

    // Checks of a busy link before a transfer is given up.
    static constexpr int BusyChecks = 5001;

    TNotify OnBeforeWritetoECU;
    TValueNotify OnAfterWritetoECU, OnAfterReadFromECU;
    TTextNotify OnAfterReadFromTable;
    TCalcBase OnCalcBaseValue;
    TCalcValue OnCalcValueBase;
    TInitialiseObject OnInitialiseObject;

    TLogSpinEditLogic();
    ~TLogSpinEditLogic() override;

    // ---- properties ----
    TVykComPort *Log_ComPort() const { return ECU_ComPort(); }
    void SetLog_ComPort(TVykComPort *Value) { SetECU_ComPort(Value); }
    // The ECU location is Log_MemLocation + Log_MemOffset; a location of 0 turns the
    // transfers off.
    uint32_t Log_MemLocation() const { return FLog_MemLocation; }
    void SetLog_MemLocation(uint32_t Value) { FLog_MemLocation = Value; }
    uint32_t Log_MemOffset() const { return FLog_MemOffset; }
    void SetLog_MemOffset(uint32_t Value) { FLog_MemOffset = Value; }
    TECU_MemoryType Log_MemType() const { return FLog_MemType; }
    void SetLog_MemType(TECU_MemoryType Value) { FLog_MemType = Value; }
    // The table of WriteToTable and ReadFromTable: field Log_FieldName of row 0 of
    // Log_RecordType.
    TDataSet *Log_MemTable() const { return FLog_MemTable; }
    void SetLog_MemTable(TDataSet *Value) { FLog_MemTable = Value; }
    QString Log_RecordType() const { return FLog_RecordType; }
    void SetLog_RecordType(const QString &Value) { FLog_RecordType = Value; }
    QString Log_FieldName() const { return FLog_FieldName; }
    void SetLog_FieldName(const QString &Value) { FLog_FieldName = Value; }
    int32_t Log_FieldIndex() const { return FLog_FieldIndex; }  // kept with the layouts
    void SetLog_FieldIndex(int32_t Value) { FLog_FieldIndex = Value; }
    int32_t MinValue() const { return FMinValue; }
    void SetMinValue(int32_t Value) { FMinValue = Value; }
    int32_t MaxValue() const { return FMaxValue; }
    void SetMaxValue(int32_t Value) { FMaxValue = Value; }
    bool NumericOnly() const { return FNumericOnly; }
    void SetNumericOnly(bool Value) { FNumericOnly = Value; }

    // The whole number of the text (0 when it is none), and a number shown.
    int32_t Value() const;
    void SetValue(int32_t Value);

    // ---- operations ----
    // Writes the value. True when it was written, or when there is nothing to write to
    // (no link, read-only, no location, no ECU attached); False when the write failed or
    // waits for the link.
    bool WriteToECU();
    // Reads the value; False when the read failed, waits for the link or cannot be made.
    bool ReadFromECU();
    bool WriteToTable();
    bool ReadFromTable();
    void InitialiseObject()
    {
        if (OnInitialiseObject) OnInitialiseObject();
    }
    // A transfer waits for the link.
    bool Waiting() const { return FPending != TPending::None; }

    // ---- what the widget feeds in ----
    // A key went down. False: the key is swallowed (a write is under way).
    bool KeyDown(int Key, const std::function<void()> &BaseHandling = {});
    bool KeyPress(QChar Char) const;
    // The up (Direction 1) or down (-1) button.
    void Step(int Direction);
    // The control got or lost the input focus.
    void Entered();
    void Exited();
    bool Busy() const { return FBussy; }

protected:
    virtual QString ViewText() const = 0;
    virtual void SetViewText(const QString &Text) = 0;
    virtual bool ViewReadOnly() const = 0;
    virtual void SelectViewText() = 0;

private:
    enum class TPending { None, Write, Read };
    // The link the transfers go to: set, with a location and an attached ECU.
    TVykComPort *TransferPort() const;
    // False, with the transfer put off, while the link is busy.
    bool LinkFree(TPending Transfer);
    void CheckPending();
    uint32_t RawValue() const;
    void ShowRaw(uint32_t Raw);
    void KeepWithinBothBounds();

    uint32_t FLog_MemLocation = 0;
    uint32_t FLog_MemOffset = 0;
    TECU_MemoryType FLog_MemType = mtOnboard8;
    TDataSet *FLog_MemTable = nullptr;
    QString FLog_RecordType;
    QString FLog_FieldName;
    int32_t FLog_FieldIndex = 0;
    int32_t FMinValue = 0;
    int32_t FMaxValue = 0;
    bool FNumericOnly = false;
    bool FBussy = false;
    TPending FPending = TPending::None;
    int FChecks = 0;
    // The value last set, read or entered: a refused entry shows it again.
    QString FHeldText;
    // Owns the timers of a put-off transfer, so none outlives the control.
    std::unique_ptr<QObject> FWaitContext;
};

} // namespace quillon::bound
