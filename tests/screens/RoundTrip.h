#pragma once
// The round trip of a converted control: every raw value shown, then entered again
// unchanged (Enter on the text as shown), must store the same raw value. Screen test
// folders include this folder for it.

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <string>

#include "ScriptedDialogs.h"
#include "SweepWalks.h"

namespace screentest {

// The sample a sweep walks in this build (every value without the sanitizers).
using quillon::test::kSanitizedEnds;
using quillon::test::kSanitizedEvery;
using quillon::test::SweepWalks;

// Walks First..Last (every Stride-th, and Last; under the sanitizers a sample of
// those, see SweepWalks): Show(raw) puts the raw value in and gives the text shown,
// Enter() enters that text again unchanged and gives the raw value stored. The faults
// as "raw shows 'text', stores raw2" lines; messages raised count as changes.
template <class TShow, class TEnter>
std::string SweepFaults(int First, int Last, int Stride, int MaxReported, TShow Show, TEnter Enter)
{
    std::string faults;
    int reported = 0, count = 0, index = 0;
    const int values = Last < First ? 0 : (Last - First + Stride - 1) / Stride + 1;
    for (int raw = First; raw <= Last; raw = raw == Last ? Last + 1 : std::min(raw + Stride, Last), ++index) {
        if (!SweepWalks(index, values)) continue;
        quillon::test::ScriptedDialogs dialogs;
        const QString shown = Show(raw);
        const int stored = Enter();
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

// Enter pressed and released on a widget, as the user enters a typed value.
inline void PressAndReleaseEnter(QWidget &Widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(&Widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(&Widget, &release);
}

// The raw values of First..Last (every Stride-th, and Last) that a control bound to its
// accessor shows and that Enter on the shown text changes, as "raw shows 'text',
// stores raw2" lines; empty when every one comes back. Control is a bound edit or
// spin edit with its link set; messages it raises are counted as changes.
template <class TControl>
std::string RoundTripFaults(TControl &Control, int First, int Last, int Stride = 1, int MaxReported = 5)
{
    return SweepFaults(
        First, Last, Stride, MaxReported,
        [&Control](int Raw) {
            Control.OnWritetoECU(uint16_t(Raw));
            Control.ReadFromECU();
            return Control.text();
        },
        [&Control] {
            PressAndReleaseEnter(Control);
            uint16_t stored = 0;
            Control.OnReadFromECU(stored);
            return int(stored);
        });
}

// The same for one cell of a map grid over every raw value its cells hold (the grid's
// cell range): the value is written to the ECU image and read into the cell, Enter
// on the grid enters the cell's text as typed text is entered, and the value the ECU
// image then holds is the one stored. Grid is a TVykGrid with its link set.
// Part and Parts take one of Parts equal slices of the range, so a wide range can be
// walked by several tests.
template <class TGrid>
std::string GridRoundTripFaults(TGrid &Grid, int ACol, int ARow, int Stride = 1, int MaxReported = 5, int Part = 0,
                                int Parts = 1)
{
    const uint8_t column = uint8_t(Grid.EcuColumn(ACol)), row = uint8_t(Grid.EcuRow(ARow));
    const int low = int(Grid.CellRange().Min), high = int(Grid.CellRange().Max);
    const int span = high - low + 1;
    const int first = low + int(int64_t(span) * Part / Parts), last = low + int(int64_t(span) * (Part + 1) / Parts) - 1;
    return SweepFaults(
        first, last, Stride, MaxReported,
        [&](int Raw) {
            Grid.OnWritetoECU(column, row, uint16_t(Raw), false);
            Grid.ReadFromECU(ACol, ARow);
            Grid.Grid().SetCurrent(ACol, ARow);
            return Grid.Cells(ACol, ARow);
        },
        [&] {
            PressAndReleaseEnter(Grid);
            return int(Grid.ReadECUValue(ACol, ARow));
        });
}

} // namespace screentest
