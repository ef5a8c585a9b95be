#pragma once
// Two small windows of the main window's menus: the about window (modal) and the
// short-cut window that lists the function keys (shown and hidden with F1).

#include <QDialog>

class QLabel;
class QPushButton;

class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *Parent = nullptr);
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr; // "Version <the build's version>"
    QPushButton *OKButton = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;
};

class TfrmShortcuts : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmShortcuts(QWidget *Parent = nullptr);
    // One row per function key: the key and where it goes.
    QWidget *Keys = nullptr;
};
