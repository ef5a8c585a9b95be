#include "LogEditLogic.h"

#include "EditLogic.h"
#include "VykComPort.h"
#include "platform/NumberFormat.h"

namespace quillon::bound {

uint16_t TLogEditLogic::GetBaseValue() { return TextBaseValue(ViewText(), OnCalcValueBase); }

void TLogEditLogic::SetBaseValue(uint16_t Value)
{
    QString text;
    if (OnCalcBaseValue) OnCalcBaseValue(Value, text);
    else text = QString::number(Value);
    SetViewText(text);
    if (OnAfterReadField) OnAfterReadField(Value);
}

double TLogEditLogic::GetNumericValue() const
{
    if (!FNumericOnly) return 0;
    const QString text = ViewText().trimmed().isEmpty() ? QStringLiteral("0") : ViewText();
    return TextToNumber(text).value_or(0.0);
}

void TLogEditLogic::SetNumericValue(double Value) { SetViewText(FNumericOnly ? quillon::FloatToStr(Value) : QString()); }

bool TLogEditLogic::ReadFromECU()
{
    if (!FNumericOnly) {
        QString text;
        if (OnReadTextFromECU) OnReadTextFromECU(FChannel, text);
        SetViewText(text);
    }
    // The read forms no number.
    if (OnAfterReadField) OnAfterReadField(0);
    return true;
}

bool TLogEditLogic::WriteToECU()
{
    if (FNumericOnly) {
        // The raw value is formed (the screen's conversion runs) but has nowhere to go.
        GetBaseValue();
        return true;
    }
    if (!OnWriteTextToECU) return true;
    OnWriteTextToECU(FChannel, ViewText(), true);
    // Without a link there is no outcome to look at: the event was the write.
    if (ECU_ComPort() && ECU_ComPort()->WriteError) {
        SetColor(quillon::clRed);
        return false;
    }
    SetColor(quillon::clWhite);
    return true;
}

bool TLogEditLogic::KeyDown(int Key, const std::function<void()> &BaseHandling)
{
    // A write sends its text byte by byte while the link lets keys in: they wait their
    // turn by being dropped.
    if (FBussy) return false;
    const TBusyScope busy(FBussy);
    if (OnWriteTextToECU) SetColor(quillon::clRed);
    if (Key == kKeyEnter && !ViewReadOnly()) {
        std::optional<QString> clamped;
        if (ClampEnteredText(ViewText(), FMinValue, FMaxValue, clamped)) {
            if (clamped) SetViewText(*clamped);
            if (OnBeforeWriteField) OnBeforeWriteField();
            SetColor(WriteToECU() ? quillon::clWhite : quillon::clRed);
        }
    }
    if (BaseHandling) BaseHandling();
    return true;
}

bool TLogEditLogic::KeyPress(QChar Char) const { return !FNumericOnly || NumericEditChar(Char); }

void TLogEditLogic::TextChanged()
{
    if (!FNumericOnly || FInTextChanged) return;
    const TBusyScope inside(FInTextChanged);
    if (ViewText().isEmpty()) {
        SetViewText(EmptyNumericText(FMinValue));
        SelectViewText();
    }
    if (const std::optional<QString> clamped = ClampedNumericText(ViewText(), FMinValue, FMaxValue))
        SetViewText(*clamped);
}

} // namespace quillon::bound
