#pragma once
// The program's long-lived windows (and the logger data module), by class name, in
// the order they are created at start-up. Whoever builds a window registers a
// factory (or an instance) under its class name; the start-up creates every
// registered one in the fixed creation order, so a window made later may use those
// made before it. The shell finds windows here by name and reaches screens through
// their protocol, so it never needs the libraries that define them.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;
class TScreenProtocol;

class TWindowRegistry
{
public:
    using TFactory = std::function<QObject *()>;

    TWindowRegistry() = default;
    ~TWindowRegistry();
    TWindowRegistry(const TWindowRegistry &) = delete;
    TWindowRegistry &operator=(const TWindowRegistry &) = delete;

    // The creation order of the long-lived objects after the data module.
    static const QStringList &CreationOrder();

    // A factory for ClassName, run by CreateAll. A second registration replaces the
    // first as long as nothing was created under that name yet.
    void Register(const QString &ClassName, TFactory Factory);
    // An object made elsewhere; the registry owns it from now on (unless it has a
    // parent, which then does).
    void Add(const QString &ClassName, QObject *Instance);

    // Creates every registered object not yet made: first the names of
    // CreationOrder in that order, then any other name in registration order.
    // Returns how many were created. Runs each factory once.
    int CreateAll();
    // Creates one registered object now if it does not exist yet (windows made on
    // demand); the object, or nullptr when nothing is registered under the name.
    QObject *Create(const QString &ClassName);

    // The object of that class name (exact spelling), or nullptr.
    QObject *Find(const QString &ClassName) const;
    template <class T> T *As(const QString &ClassName) const { return dynamic_cast<T *>(Find(ClassName)); }
    // The first existing object of type T in creation order, or nullptr: windows are
    // found by what they are, so a renamed class fails to compile instead of being
    // missed.
    template <class T> T *First() const
    {
        for (QObject *o : Objects())
            if (auto *t = dynamic_cast<T *>(o)) return t;
        return nullptr;
    }
    QWidget *Window(const QString &ClassName) const;
    TScreenProtocol *Screen(const QString &ClassName) const;
    // The window exists and is visible.
    bool Showing(const QString &ClassName) const;
    bool Registered(const QString &ClassName) const;

    // Every existing object in creation order.
    std::vector<QObject *> Objects() const;
    // Every existing screen (an object with the screen protocol) in creation order,
    // with its window when it is one: the data module serves live data through these
    // objects, so a screen built later is served without being named anywhere.
    struct TScreenEntry
    {
        TScreenProtocol *Screen = nullptr;
        QWidget *Window = nullptr;
        // A window that is visible.
        bool Showing() const;
    };
    std::vector<TScreenEntry> Screens() const;
    // The existing screen of that slot of the configuration image (its FormNumber);
    // an empty entry when there is none.
    TScreenEntry ScreenInSlot(int32_t Slot) const;
    QStringList Names() const;

    // Deletes every object in the reverse order of creation.
    void DestroyAll();

private:
    struct Entry
    {
        QString Name;
        TFactory Factory;
        QPointer<QObject> Object;
        bool Owned = false;
        int CreatedAs = -1; // position in creation, -1 while not created
    };
    Entry *FindEntry(const QString &ClassName);
    const Entry *FindEntry(const QString &ClassName) const;
    void Make(Entry &e);
    // The created objects that still exist, in creation order.
    std::vector<const Entry *> Made() const;

    std::vector<Entry> m_entries; // in registration order
    int m_created = 0;
};
