/*
 * Keeps a vector of named entries, each with a factory, a guarded pointer to the object made, an
 * ownership flag and a creation index drawn from one shared counter. Register and Add create an
 * entry the first time a name is seen. Make runs a factory at most once and records its result.
 * CreateAll walks the fixed name list first and then every other entry. Lookups read through the
 * guarded pointer, so an object deleted elsewhere reads as null. Made sorts the live objects by
 * creation index, and DestroyAll walks that order backwards.
 */
#include "WindowRegistry.h"

#include <QWidget>

#include <algorithm>

#include "ScreenProtocol.h"

// Owned objects still alive are deleted newest first when the registry goes away.
TWindowRegistry::~TWindowRegistry() { DestroyAll(); }

const QStringList &TWindowRegistry::CreationOrder()
{
    // Built once, on the first call. Names missing from this list are still created, after these,
    // in the order they were registered.
    static const QStringList order = {
        QStringLiteral("TfrmMain"),         QStringLiteral("TfrmSetup"),        QStringLiteral("TfrmHeadings"),
        QStringLiteral("TfrmCreateGrid"),   QStringLiteral("TfrmAutoTune"),     QStringLiteral("TfrmAppSetup"),
        QStringLiteral("TfrmAbout"),        QStringLiteral("Tfrmwarning"),      QStringLiteral("TfrmIgnitionTune"),
        QStringLiteral("TfrmFuelTune"),     QStringLiteral("TfrmDisplayGauges"), QStringLiteral("TfrmTempCal"),
        QStringLiteral("TfrmTranslations"), QStringLiteral("TfrmHelp"),         QStringLiteral("TQLG_Data"),
        QStringLiteral("TfrmInjectorCalc"), QStringLiteral("TfrmHelpContext"),  QStringLiteral("TfrmCalibration"),
        QStringLiteral("TfrmLockECU"),      QStringLiteral("TfrmComWarn"),      QStringLiteral("TMainForm"),
        QStringLiteral("TfrmSetChart"),     QStringLiteral("TfrmFieldSelect"),  QStringLiteral("TfrmSDCard"),
        QStringLiteral("TfrmAuxOutputs"),   QStringLiteral("TfrmAuxilaries"),   QStringLiteral("TfrmShortcuts"),
    };
    return order;
}

TWindowRegistry::Entry *TWindowRegistry::FindEntry(const QString &ClassName)
{
    // Exact, case-sensitive match. The pointer returned points into m_entries, so any later
    // push_back may leave it dangling.
    for (Entry &e : m_entries)
        if (e.Name == ClassName) return &e;
    return nullptr;
}

const TWindowRegistry::Entry *TWindowRegistry::FindEntry(const QString &ClassName) const
{
    for (const Entry &e : m_entries)
        if (e.Name == ClassName) return &e;
    return nullptr;
}

void TWindowRegistry::Register(const QString &ClassName, TFactory Factory)
{
    Entry *e = FindEntry(ClassName);
    if (!e) {
        // A new entry has no factory, no object, is not owned and is not created (-1).
        m_entries.push_back(Entry{ClassName, {}, {}, false, -1});
        e = &m_entries.back();
    }
    // Once a name has been created, whether by a factory or by Add, a later factory for it is
    // ignored.
    if (e->CreatedAs < 0) e->Factory = std::move(Factory);
}

void TWindowRegistry::Add(const QString &ClassName, QObject *Instance)
{
    Entry *e = FindEntry(ClassName);
    if (!e) {
        m_entries.push_back(Entry{ClassName, {}, {}, false, -1});
        e = &m_entries.back();
    }
    // Any earlier object under the name is replaced without being deleted. Each call takes a new
    // creation index, so adding a name twice moves it to the end of the creation order.
    e->Object = Instance;
    // Ownership is judged when the object is added. An object with a parent is left for that
    // parent to delete, and a null instance counts as created but is never listed by Made.
    e->Owned = Instance && !Instance->parent();
    e->CreatedAs = m_created++;
}

void TWindowRegistry::Make(Entry &e)
{
    // If a factory returns null, the entry stays marked as created, so that factory is never run
    // again.
    if (e.CreatedAs >= 0 || !e.Factory) return;
    // Marked first: a factory that looks itself up finds nothing instead of recursing.
    e.CreatedAs = m_created++;
    const QString name = e.Name;
    // After this call, e may dangle, which is why the entry is looked up again by a copied name.
    QObject *o = e.Factory();
    // The factory may have registered more names and moved the vector.
    Entry *again = FindEntry(name);
    again->Object = o;
    again->Owned = o && !o->parent();
}

int TWindowRegistry::CreateAll()
{
    const int before = m_created;
    // Listed names that were never registered are skipped.
    for (const QString &name : CreationOrder())
        if (Entry *e = FindEntry(name)) Make(*e);
    // An index loop rather than a range loop, because factories may register names and grow the
    // vector; entries appended while walking are made as well.
    for (size_t i = 0; i < m_entries.size(); ++i) Make(m_entries[i]);
    // Counts every index taken during the run, including Add calls made from inside factories. For
    // example, four registered names of which one is already made gives 3.
    return m_created - before;
}

QObject *TWindowRegistry::Create(const QString &ClassName)
{
    Entry *e = FindEntry(ClassName);
    if (!e) return nullptr;
    // Nothing runs if the object is already made; the existing object is returned.
    Make(*e);
    e = FindEntry(ClassName);
    // Null when the factory returned null or the object has since been deleted.
    return e->Object.data();
}

QObject *TWindowRegistry::Find(const QString &ClassName) const
{
    const Entry *e = FindEntry(ClassName);
    return e ? e->Object.data() : nullptr;
}

QWidget *TWindowRegistry::Window(const QString &ClassName) const { return qobject_cast<QWidget *>(Find(ClassName)); }

TScreenProtocol *TWindowRegistry::Screen(const QString &ClassName) const
{
    return dynamic_cast<TScreenProtocol *>(Find(ClassName));
}

bool TWindowRegistry::Showing(const QString &ClassName) const
{
    const QWidget *w = Window(ClassName);
    return w && w->isVisible();
}

bool TWindowRegistry::Registered(const QString &ClassName) const { return FindEntry(ClassName) != nullptr; }

std::vector<const TWindowRegistry::Entry *> TWindowRegistry::Made() const
{
    std::vector<const Entry *> made;
    for (const Entry &e : m_entries)
        if (e.CreatedAs >= 0 && e.Object) made.push_back(&e);
    // Creation indices come from one counter, so no two live entries share one and the order is
    // strict.
    std::sort(made.begin(), made.end(), [](const Entry *a, const Entry *b) { return a->CreatedAs < b->CreatedAs; });
    return made;
}

std::vector<QObject *> TWindowRegistry::Objects() const
{
    std::vector<QObject *> out;
    for (const Entry *e : Made()) out.push_back(e->Object.data());
    return out;
}

bool TWindowRegistry::TScreenEntry::Showing() const { return Window && Window->isVisible(); }

std::vector<TWindowRegistry::TScreenEntry> TWindowRegistry::Screens() const
{
    std::vector<TScreenEntry> out;
    for (const Entry *e : Made())
        if (auto *s = dynamic_cast<TScreenProtocol *>(e->Object.data()))
            out.push_back({s, qobject_cast<QWidget *>(e->Object.data())});
    return out;
}

TWindowRegistry::TScreenEntry TWindowRegistry::ScreenInSlot(int32_t Slot) const
{
    // Every existing screen is asked for its FormNumber; the first match in creation order wins.
    for (const TScreenEntry &e : Screens())
        if (e.Screen->FormNumber() == Slot) return e;
    return {};
}

QStringList TWindowRegistry::Names() const
{
    QStringList out;
    for (const Entry *e : Made()) out << e->Name;
    return out;
}

void TWindowRegistry::DestroyAll()
{
    // The list is taken before any deletion, so deleting one object cannot disturb the walk.
    const std::vector<const Entry *> made = Made();
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        // Deleting a window may delete others it parents: the guarded pointer then is null.
        if ((*it)->Owned && (*it)->Object) delete (*it)->Object.data();
    }
    for (Entry &e : m_entries) {
        e.Object = nullptr;
        e.CreatedAs = -1;
        // The factories are dropped too, so a later CreateAll makes nothing until the names are
        // registered again.
        e.Factory = nullptr;
    }
    // The counter restarts, so creation indices begin from 0 again.
    m_created = 0;
}
