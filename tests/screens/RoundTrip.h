#pragma once
// The round trip of a converted control: every raw value shown, then entered again
// unchanged (Enter on the text as shown), must store the same raw value. Screen test
// folders include this folder for it.

#include <QApplication>
#include <QKeyEvent>
#include <QString>

#include <cstdint>
#include <string>

#include "ScriptedDialogs.h"

namespace screentest {

// The raw values of First..Last (every Stride-th, and Last) that a control bound to its
// accessor shows and that Enter on the shown text changes, as "raw shows 'text',
// stores raw2" lines; empty when every one comes back. Control is a bound edit or
// spin edit with its link set; messages it raises are counted as changes.
template <class TControl>
std::string RoundTripFaults(TControl &Control, int First, int Last, int Stride = 1, int MaxReported = 5)
{
    std::string faults;
    int reported = 0, count = 0;
    const auto enter = [&Control] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(&Control, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(&Control, &release);
    };
    for (int raw = First; raw <= Last; raw = raw == Last ? Last + 1 : std::min(raw + Stride, Last)) {
        quillon::test::ScriptedDialogs dialogs;
        Control.OnWritetoECU(uint16_t(raw));
        Control.ReadFromECU();
        const QString shown = Control.text();
        enter();
        uint16_t stored = 0;
        Control.OnReadFromECU(stored);
        if (stored == raw && dialogs.Messages.empty()) continue;
        ++count;
        if (reported++ < MaxReported) {
            faults += std::to_string(raw) + " shows '" + shown.toStdString() + "', stores " + std::to_string(stored);
            if (!dialogs.Messages.empty()) faults += " (" + dialogs.Messages.front().Text.toStdString() + ")";
            faults += "; ";
        }
    }
    if (count > MaxReported) faults += std::to_string(count) + " in all";
    return faults;
}

} // namespace screentest
