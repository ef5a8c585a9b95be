#pragma once
// Keys for offscreen widget tests: a key press and release delivered to the widget
// as the window system would.

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QWidget>

#include "EcuStepCheck.h"

namespace boundtest {

// Each key is a step of the test: the fixture's checker (if any) looks at the ECU.
inline void PressKey(QWidget *w, int key, const QString &text = {},
                     quillon::test::TStepAt at = QUILLON_STEP_AT)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
    quillon::test::CheckEcuStep(quillon::test::StepName("key", at));
}

inline void PressEnter(QWidget *w, quillon::test::TStepAt at = QUILLON_STEP_AT)
{
    PressKey(w, Qt::Key_Return, QStringLiteral("\r"), at);
}

// Chooses a list's item with the list focused and enters it, as a tuner does with the
// keys: the list writes its value on Enter.
inline void ChooseAndEnter(QComboBox *Combo, int Index, quillon::test::TStepAt at = QUILLON_STEP_AT)
{
    Combo->setFocus();
    Combo->setCurrentIndex(Index);
    PressEnter(Combo, at);
    QCoreApplication::processEvents();
}

// Types each character as its own key.
inline void TypeText(QWidget *w, const QString &text, quillon::test::TStepAt at = QUILLON_STEP_AT)
{
    for (const QChar c : text) {
        const int key = c.isLetter() ? c.toUpper().unicode() : c.unicode();
        PressKey(w, key, QString(c), at);
    }
}

} // namespace boundtest
