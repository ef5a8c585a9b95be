/*
 * Runs read, write or initialise over a screen's components, chosen by class name. ClassIn
 * compares the meta-object's class name with a group's names, ignoring case, so a group's spelling
 * need not match the class's case. Run then sends the operation to the concrete control by
 * dynamic_cast. Walk does one pass in component order and counts the controls that ran the
 * operation. The refresh walks make three passes (radio groups, then single-value controls, then
 * grids), and the save walk makes one pass over all writable classes.
 */
#include "ScreenWalks.h"

#include <QObject>

#include "LOGCheckBox.h"
#include "LOGEdit.h"
#include "LogTranslationGrid.h"
#include "VYKCheckBox.h"
#include "VYKEdit.h"
#include "VYKRadioGroup.h"
#include "VYKSpinEdit.h"
#include "VykCombo.h"
#include "VykGrid.h"

namespace quillon::screens {

const QStringList &RadioGroupClasses()
{
    // Each group is a function-local static: it is built once on first use and returned by
    // reference.
    static const QStringList c = {QStringLiteral("TVYKRadioGroup")};
    return c;
}

const QStringList &SingleValueClasses()
{
    static const QStringList c = {QStringLiteral("TVykCombo"), QStringLiteral("TVYKCheckBox"),
                                  QStringLiteral("TVYKEdit"),  QStringLiteral("TVYKSpinEdit"),
                                  QStringLiteral("TLogEdit"),  QStringLiteral("TLogCheckBox")};
    return c;
}

const QStringList &GridClasses()
{
    static const QStringList c = {QStringLiteral("TVYKGrid"), QStringLiteral("TLogTranslationGrid")};
    return c;
}

const QStringList &WritableClasses()
{
    // The order inside this list does not matter, because Walk follows component order and not the
    // list's order.
    static const QStringList c = RadioGroupClasses() + SingleValueClasses() + GridClasses();
    return c;
}

bool ClassIn(const QObject *Object, const QStringList &Classes)
{
    if (!Object) return false;
    const QLatin1String name(Object->metaObject()->className());
    for (const QString &c : Classes)
        if (c.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

namespace {

// The operation on one component; false when its class has none. The
// translation-table controls only read: their writes are the user's own (Enter, a
// click, a table operation), never a whole-screen save.
bool Run(QObject *Object, TWalkOp Op)
{
    // Read covers nine control types. Write covers only six, so the two LOG controls and the
    // translation grid fall to false. Initialise covers only the combo, the spin edit and the
    // radio group.
    switch (Op) {
    case TWalkOp::Read:
        if (auto *c = dynamic_cast<TVykCombo *>(Object)) c->ReadFromECU();
        else if (auto *c = dynamic_cast<TVYKCheckBox *>(Object)) c->ReadFromECU();
        else if (auto *c = dynamic_cast<TVYKEdit *>(Object)) c->ReadFromECU();
        else if (auto *c = dynamic_cast<TVYKSpinEdit *>(Object)) c->ReadFromECU();
        else if (auto *c = dynamic_cast<TVYKRadioGroup *>(Object)) c->ReadFromECU();
        else if (auto *c = dynamic_cast<TVykGrid *>(Object)) c->ReadGridFromECU();
        else if (auto *c = dynamic_cast<TLOGEdit *>(Object)) c->ReadFromECU();
        else if (auto *c = dynamic_cast<TLOGCheckBox *>(Object)) c->ReadFromECU();
        else if (auto *c = dynamic_cast<TLogTranslationGrid *>(Object)) c->ReadFromECU();
        else return false;
        return true;
    case TWalkOp::Write:
        if (auto *c = dynamic_cast<TVykCombo *>(Object)) c->WriteToECU();
        else if (auto *c = dynamic_cast<TVYKCheckBox *>(Object)) c->WriteToECU();
        else if (auto *c = dynamic_cast<TVYKEdit *>(Object)) c->WriteToECU();
        else if (auto *c = dynamic_cast<TVYKSpinEdit *>(Object)) c->WriteToECU();
        else if (auto *c = dynamic_cast<TVYKRadioGroup *>(Object)) c->WriteToECU();
        else if (auto *c = dynamic_cast<TVykGrid *>(Object)) c->WriteGridtoECU();
        else return false;
        return true;
    case TWalkOp::Initialise:
        if (auto *c = dynamic_cast<TVykCombo *>(Object)) c->InitialiseObject();
        else if (auto *c = dynamic_cast<TVYKSpinEdit *>(Object)) c->InitialiseObject();
        else if (auto *c = dynamic_cast<TVYKRadioGroup *>(Object)) c->InitialiseObject();
        else return false;
        return true;
    }
    // Reached only when Op holds a value outside the enum.
    return false;
}

} // namespace

int Walk(const TScreenComponents &Components, const QStringList &Classes, TWalkOp Op)
{
    int n = 0;
    // A handler run by the walk may delete a component; the guarded pointers pass
    // over those gone.
    for (const QPointer<QObject> &o : Components.Guarded()) {
        if (!o || !ClassIn(o.data(), Classes)) continue;
        // n counts only matches that ran. For example, a Write walk over GridClasses counts each
        // TVykGrid but no TLogTranslationGrid.
        if (Run(o.data(), Op)) ++n;
    }
    return n;
}

void ReadECUBufferWalk(const TScreenComponents &Components)
{
    // Separate passes make every radio group read before any single-value control, and every
    // single-value control read before any grid.
    Walk(Components, RadioGroupClasses(), TWalkOp::Read);
    Walk(Components, SingleValueClasses(), TWalkOp::Read);
    Walk(Components, GridClasses(), TWalkOp::Read);
}

void ReadWithinWalk(const TScreenComponents &Components, const QObject *Within, const QObject *Except)
{
    if (!Within) return;
    // Climbs the QObject parent chain, so Within itself counts as inside.
    const auto inside = [Within](const QObject *o) {
        for (; o; o = o->parent())
            if (o == Within) return true;
        return false;
    };
    // Uses the same three passes in the same order as ReadECUBufferWalk. Except is skipped, and
    // Run's answer is ignored.
    for (const QStringList *classes : {&RadioGroupClasses(), &SingleValueClasses(), &GridClasses()})
        for (const QPointer<QObject> &o : Components.Guarded())
            if (o && o.data() != Except && inside(o.data()) && ClassIn(o.data(), *classes)) Run(o.data(), TWalkOp::Read);
}

// A single pass, so controls and grids are written in creation order, mixed across groups.
void SaveToECUWalk(const TScreenComponents &Components) { Walk(Components, WritableClasses(), TWalkOp::Write); }

} // namespace quillon::screens
