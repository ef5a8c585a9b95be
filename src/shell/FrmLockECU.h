#pragma once
// TfrmLockECU: the "Lock ECU" dialog. It writes the user's tune password (from the
// settings) into the ECU, removes the protection when no password is set, or
// unlocks a locked ECU by erasing its maps. Each button closes the dialog when its
// action ends. Shown modally from the ECU menu.

#include <QDialog>
#include <QString>

#include "link/accessors/AccessorRow.h"

class QLabel;
class QPushButton;
class TDMVyk1;

class TfrmLockECU : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmLockECU(TDMVyk1 &DM, QWidget *Parent = nullptr);

    QLabel *Label1 = nullptr; // "Tamper Protection"
    QPushButton *BitBtn1 = nullptr; // "save password to ECU"
    QPushButton *BitBtn2 = nullptr; // "&Unlock ECU" with the password (hidden)
    QPushButton *BitBtn3 = nullptr; // "Unlock ECU" by erasing the maps

    // The ECU's lock area and the block start the lock operations are given.
    static constexpr uint16_t LockBlockStart = uint16_t(quillon::accessors::kLocLockBlock);

    // On opening: the default-password warning; the buttons by the lock state.
    void FormActivate();
    // Writes the password, or removes the protection when none is set.
    void BitBtn1Click();
    // Unlocks with the password.
    void BitBtn2Click();
    // Erases the six maps and resets the lock to no password.
    void BitBtn3Click();

protected:
    void showEvent(QShowEvent *Event) override;

private:
    // The lock code the ECU's lock check treats as no password set.
    QString NoPassword() const;
    // The ECU's lock digits read back equal Password.
    bool Holds(const QString &Password);
    // A warning question with Yes and No; true on Yes.
    bool Ask(const QString &Text);

    TDMVyk1 &m_dm;
};
