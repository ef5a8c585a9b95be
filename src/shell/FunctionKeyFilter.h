#pragma once
// The application-wide keys: F1 to F10 pressed in any window of the program (with
// or without Shift, Ctrl or Alt) are taken before the focused widget sees them and
// handed to OnFunctionKey; the key then goes no further. The command keys (one of
// ControlKeys, e.g. Ctrl+R or Shift+Ctrl+T) are taken the same way from any window,
// unless a modal dialog is up, and handed to OnControlKey; one of EditorKeys stays
// with a text editor that has the focus (Ctrl+X cuts there). Releases and every
// other key pass untouched.

#include <QKeyCombination>
#include <QList>
#include <QObject>

#include <functional>

class QKeyEvent;

class TFunctionKeyFilter : public QObject
{
    Q_OBJECT
public:
    explicit TFunctionKeyFilter(QObject *Parent = nullptr);
    ~TFunctionKeyFilter() override;

    // Installs the filter on the running application (done by the constructor);
    // Remove takes it off again (done by the destructor).
    void Install();
    void Remove();
    bool Installed() const { return m_installed; }

    // Number 1 to 10 of the key pressed. The main window hooks its navigation here.
    std::function<void(int FKey)> OnFunctionKey;

    // These keys, with exactly these modifiers, go to OnControlKey.
    QList<QKeyCombination> ControlKeys;
    std::function<void(QKeyCombination Key)> OnControlKey;
    // Those of ControlKeys a focused, editable text field keeps for its own editing.
    QList<QKeyCombination> EditorKeys;

    // A window may keep some function keys for itself while it has the focus: a list
    // of key numbers (1 to 10) in this dynamic property of the window.
    static constexpr const char *OwnKeysProperty = "quillonOwnFunctionKeys";

    // 1 to 10 for Qt's F1 to F10 key codes, else 0.
    static int FunctionKeyNumber(int QtKey);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // The event is one of ControlKeys, with no modal dialog or focused editor in the way.
    bool IsControlKey(const QKeyEvent &Key) const;
    bool m_installed = false;
};
