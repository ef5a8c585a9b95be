#pragma once
// Walks over a screen's components in creation order, choosing the components by
// class name (metaObject()->className(), compared without case), as the screens'
// refresh and save operations are written: "every TVykCombo, TVYKCheckBox, TVYKEdit
// and TVYKSpinEdit reads", "then every grid reads its whole grid".

#include <QStringList>

#include "ScreenBuilder.h"

class QObject;

namespace quillon::screens {

enum class TWalkOp : uint8_t { Read, Write, Initialise };

// The class groups the screens' walks name.
const QStringList &RadioGroupClasses();       // TVYKRadioGroup
const QStringList &SingleValueClasses();      // TVykCombo, TVYKCheckBox, TVYKEdit, TVYKSpinEdit, TLogEdit, TLogCheckBox
const QStringList &GridClasses();             // TVYKGrid, TLogTranslationGrid
// Every class a save walk writes, in no particular order (the walk keeps component order).
const QStringList &WritableClasses();

// The object's class is one of Classes (without case).
bool ClassIn(const QObject *Object, const QStringList &Classes);

// Runs Op on every component whose class is one of Classes, in creation order; a
// class without that operation is passed over. Answers how many ran it.
int Walk(const TScreenComponents &Components, const QStringList &Classes, TWalkOp Op);

// The whole-screen refresh from the memory image: every radio group reads, then in
// one pass every single-value control, then in one more pass every grid (each once).
void ReadECUBufferWalk(const TScreenComponents &Components);

// The same for the controls and grids inside Within only (Except, where given, not):
// a setting that rewrote others shows what the image holds for them.
void ReadWithinWalk(const TScreenComponents &Components, const QObject *Within, const QObject *Except = nullptr);

// Writes every bound control and grid in one pass in creation order.
void SaveToECUWalk(const TScreenComponents &Components);

} // namespace quillon::screens
