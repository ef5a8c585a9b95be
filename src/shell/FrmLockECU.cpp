/*
 * Runs the tamper-protection dialog over the data module's ECU link. The constructor builds two
 * notes and three buttons, all disabled until a program-requested show calls FormActivate, which
 * enables saving or erasing by the link's lock state. Each click handler confirms through the
 * module's dialogs and runs the link calls under a wait cursor. It checks a write by reading the
 * lock code back through Holds, may reset the module's shared Password, and closes the dialog. The
 * erase zeroes six maps in the image and puts it back if the write rule refuses it; only then does
 * it clear the lock and write the off-chip memory.
 */
#include "FrmLockECU.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "DMVyk1.h"
#include "FrmWarning.h"
#include "LinkWaits.h"
#include "UdpEndpoint.h"

namespace {

// The hourglass for the duration of an ECU operation.
struct WaitCursor
{
    // Setting and restoring in one object's lifetime ends the hourglass on every exit from the
    // scope. Qt stacks override cursors, so each instance undoes only its own.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The explicit line breaks in the first note still split it even with word wrap on.
QLabel *Note(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

TfrmLockECU::TfrmLockECU(TDMVyk1 &DM, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      m_dm(DM)
{
    setObjectName(QStringLiteral("frmLockECU"));
    setWindowTitle(QStringLiteral("Lock ECU"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 12, 16, 14);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(10);
    Label1 = new QLabel(QStringLiteral("Tamper Protection"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont f = Label1->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    Label1->setFont(f);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(Note(QStringLiteral("This will write the tamper password\nsaved in the application settings "
                                        "screen\ninto the ECU"),
                         this),
                    1, 0);
    grid->addWidget(Note(QStringLiteral("This will unlock the ECU by blanking the entire MAP"), this), 1, 1);

    BitBtn1 = new QPushButton(QStringLiteral("save password to ECU"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn3 = new QPushButton(QStringLiteral("Unlock ECU"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn2 = new QPushButton(QStringLiteral("&Unlock ECU"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->hide();
    // Auto-default is off, so Enter in the dialog presses no lock or erase button.
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3}) {
        b->setAutoDefault(false);
        b->setEnabled(false); // until the dialog opens
        b->setMinimumHeight(32);
    }
    grid->addWidget(BitBtn1, 2, 0);
    grid->addWidget(BitBtn3, 2, 1);
    // Equal minimum widths keep the two notes side by side over their buttons.
    grid->setColumnMinimumWidth(0, 230);
    grid->setColumnMinimumWidth(1, 230);
    // As large as what it holds, no larger.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
}

void TfrmLockECU::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Spontaneous shows come from the window system, for example after minimising; only the
    // program's own show centres the dialog and rereads the lock state.
    if (Event->spontaneous()) return;
    CentreOnScreen(this);
    FormActivate();
}

bool TfrmLockECU::Ask(const QString &Text)
{
    // Any result other than Yes counts as declining.
    return m_dm.Dialogs().Message(Text, quillon::TMsgKind::Warning, quillon::TMsgButtons::YesNo)
        == quillon::TMsgResult::Yes;
}

bool TfrmLockECU::Holds(const QString &Password)
{
    // Read back: the link's own check counts an ECU that does not answer as
    // holding no password, which must not pass for a password written.
    return m_dm.ComPort1->GetLockCode() == Password;
}

QString TfrmLockECU::NoPassword() const { return m_dm.ComPort1->NoLockPassword; }

void TfrmLockECU::FormActivate()
{
    // Unlocked enables only the password save, locked only the erase; the hidden BitBtn2 is left
    // disabled.
    if (m_dm.Password == NoPassword())
        m_dm.Dialogs().Warning(QStringLiteral("Warning: Default password has not been set. You can set your password "
                                              "in the application settings screen"));
    const bool locked = m_dm.ComPort1->UnitLocked();
    BitBtn1->setEnabled(!locked);
    BitBtn3->setEnabled(locked);
}

void TfrmLockECU::BitBtn1Click()
{
    TVykComPort &p = *m_dm.ComPort1;
    QString &password = m_dm.Password;
    // Fewer than four characters is refused, but longer passwords pass this check.
    if (password.size() < 4) {
        m_dm.Dialogs().ShowMessage(QStringLiteral("Password must be 4 numbers"));
    } else if (password == NoPassword()) {
        if (Ask(QStringLiteral("WARNING: Password Protection will be disabled. Do you want to continue?"))) {
            bool failed;
            {
                WaitCursor wait;
                // `||` skips the read-back when WritePassword already reports failure. Otherwise
                // the ECU must return exactly the no-password code, so a silent ECU cannot pass.
                failed = p.WritePassword(2, LockBlockStart, password) || !Holds(password);
            }
            // Only a write the ECU took counts as removed.
            m_dm.Dialogs().ShowMessage(failed ? QStringLiteral("Apply attempt failed")
                                              : QStringLiteral("Password Protection has been removed"));
            // Reset whatever the outcome, so the settings name no password after a removal
            // attempt.
            password = NoPassword();
        }
    } else if (Ask(QStringLiteral("WARNING: This will lock the ECU. Do you want to continue?"))
               && Ask(QStringLiteral("IF YOU FORGET THIS PASSWORD then you must erase the ECU to reset the password. "
                                     "Do you want to continue?"))
               && Ask(QStringLiteral("Have you saved this tune ?"))) {
        // Reached only after Yes to all three questions; the `&&` chain stops at the first No.
        bool failed;
        {
            WaitCursor wait;
            // Locking passes 4 where removal passed 2, and the read-back must equal the new
            // password.
            failed = p.WritePassword(4, LockBlockStart, password) || !Holds(password);
        }
        if (failed) {
            m_dm.Dialogs().ShowMessage(QStringLiteral("Apply attempt failed"));
            // On failure the password is dropped, so the settings do not name one the ECU may not
            // hold; on success it is kept.
            password = NoPassword();
        } else {
            m_dm.Dialogs().ShowMessage(QStringLiteral("Password applied successfully"));
        }
    }
    // Every branch, including a refusal or a declined question, ends by closing.
    close();
}

void TfrmLockECU::BitBtn2Click()
{
    TVykComPort &p = *m_dm.ComPort1;
    QString &password = m_dm.Password;
    // Here exactly four characters are required, not just at least four.
    if (password.size() != 4) {
        m_dm.Dialogs().ShowMessage(QStringLiteral("Password must be 4 numbers"));
        close();
        return;
    }
    bool locked;
    {
        WaitCursor wait;
        // True means the ECU still counts as locked after this password was tried.
        locked = p.ECULocked(3, LockBlockStart, password);
    }
    if (locked) {
        m_dm.Dialogs().ShowMessage(QStringLiteral("Incorrect Password"));
        // A wrong password is cleared from the settings before closing.
        password = NoPassword();
        close();
        return;
    }
    // Once unlocked, saving a password becomes possible, the module marks the ECU ready, and the
    // user may read the tune at once.
    BitBtn1->setEnabled(true);
    m_dm.Dialogs().ShowMessage(QStringLiteral("ECU is unlocked"));
    m_dm.SetEcuReady(true);
    if (m_dm.Dialogs().YesNo(QStringLiteral("Do you want to read from the ECU ?"))) m_dm.ReadTuneFromECU();
    close();
}

void TfrmLockECU::BitBtn3Click()
{
    // All three questions need Yes; the first No closes without touching the ECU.
    if (!Ask(QStringLiteral("WARNING: This will unlock the ECU and erase all data. Do you want to continue?"))
        || !Ask(QStringLiteral("WARNING: This will erase all data from the ECU. Do you want to continue?"))
        || !Ask(QStringLiteral("ARE YOU SURE?"))) {
        close();
        return;
    }
    if (m_dm.RefuseWhileTransferring()) {
        close();
        return;
    }
    TVykComPort &p = *m_dm.ComPort1;
    // Kept so a refused erase can put the image back exactly as it was.
    const auto mapsBefore = p.MapImage;
    bool failed;
    {
        WaitCursor wait;
        // Every cell of the six maps to 0, in the image only; one write of the whole
        // off-chip image follows.
        for (uint8_t row = 0; row < 32; ++row) {
            // Each map spans 32 rows by 48 columns, 1536 cells, so the loops make 9216 setter
            // calls; both bounds fit in uint8_t.
            for (uint8_t col = 0; col < 48; ++col) {
                p.SetFuelMap1(col, row, 0, false);
                p.SetFuelMap2(col, row, 0, false);
                p.SetInjection1(col, row, 0, false);
                p.SetThrottleMap(col, row, 0, false);
                p.SetIgnMap1(col, row, 0, false);
                p.SetIgnMap2(col, row, 0, false);
            }
        }
        // The erase writes the whole off-chip image: it passes the rule every write
        // passes, before the lock is touched. Refused, the image and the ECU stay as they were.
        if (const auto refused = p.MapWriteRefusals(); !refused.empty()) {
            p.MapImage = mapsBefore;
            const QString title = QStringLiteral("The ECU was not erased: the erase would leave values outside their "
                                                 "records that the ECU does not hold now.");
            // The same title goes to the breach list and to the error box, which adds the count
            // line from ListedText.
            m_dm.TellBreaches(title, refused);
            m_dm.Dialogs().Error(title + QLatin1Char('\n') + TDMVyk1::ListedText(refused.size()));
            close();
            return;
        }
        // The writes and the pause after them are one wait: input meanwhile acts after it.
        const quillon::TLinkWaitScope hold([] { return QStringLiteral("the ECU to be erased"); });
        // The order matters: the lock flag is cleared, then the maps are written. The lock is
        // reset to the no-password code and read back only after that.
        p.SetUnitLocked(false);
        const bool mapsWritten = p.SetOffChipMem();
        const bool lockFailed = p.WritePassword(4, LockBlockStart, NoPassword()) || !Holds(NoPassword());
        // A map write that reports false, or any lock failure, marks the whole erase failed.
        failed = !mapsWritten || lockFailed;
        // The pause falls inside the wait scope and under the hourglass, so input waits until it
        // ends.
        quillon::UdpEndpoint::WaitMs(200);
    }
    // An erase the ECU did not take in full leaves it locked, or its maps half
    // cleared: the user must know to try again.
    if (failed)
        m_dm.Dialogs().Error(QStringLiteral("The erase failed: the ECU did not take every write. "
                                            "It may still be locked; erase it again."));
    // Closed on success too.
    close();
}

#include "moc_FrmLockECU.cpp"
