#pragma once
// The application-wide function keys: F1 to F10 pressed in any window of the
// program (with or without Shift, Ctrl or Alt) are taken before the focused widget
// sees them and handed to OnFunctionKey; the key then goes no further. Releases and
// every other key pass untouched.

#include <QObject>

#include <functional>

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

    // 1 to 10 for Qt's F1 to F10 key codes, else 0.
    static int FunctionKeyNumber(int QtKey);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool m_installed = false;
};
