#pragma once
// The two small windows of the connection handlers: the please-wait window that
// covers a whole-tune transfer (its bar keeps moving while the transfer lets the
// event loop run) and the warning window of a lost connection or a throttle fault.
// Both stay on top and do not block the program; the please-wait window is centred on
// the screen, the warning over the ECU screen that was open (the tuner's eyes are
// there; moved up or down as little as clears the screen's tabs and buttons), or on
// the screen when none is.

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <functional>

class Tfrmwarning : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrmwarning(QWidget *Parent = nullptr);

    QString Warningmessage = QStringLiteral("Please Wait While Loading From ECU");
    QLabel *StaticText2 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QTimer *Timer1 = nullptr;

    // Show handler: the message, the bar back to 0, the timer on.
    void FormShow();
    // One tick: past the end the bar starts again at 2.
    void Timer1Timer();
    // Close handler: the timer off.
    void FormClose();

    void setVisible(bool Visible) override;

protected:
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
};

class TfrmComWarn : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmComWarn(QWidget *Parent = nullptr);

    QLabel *Label1 = nullptr;
    QPushButton *Button1 = nullptr;

    // One message at a time: the warning shows Text as soon as no modal box (an
    // error, a question) is open, and steps aside, to come back, while one opens.
    // A warning that shows or waits keeps its text.
    void Announce(const QString &Text);
    // Hidden, and no longer waiting.
    void Withdraw();
    // Waiting for a modal box to close.
    bool Waiting() const { return !m_waiting.isNull(); }
    // The window the warning is centred over each time it shows (the screen that was
    // open), as near its middle as hides none of its tabs and buttons; none, or one not
    // showing: the warning is centred on the screen.
    std::function<QWidget *()> Over;

    void setVisible(bool Visible) override;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    // The box as large as its text needs, centred over Over (else on the screen).
    void FitAndCentre();
    // Centred over Over (as near its middle as hides none of its tabs and buttons),
    // else on the screen.
    void Centre();
    // Shows, hides or keeps waiting, as the open modal boxes allow.
    void TakeTurn();
    QTimer *m_turn = nullptr;
    QString m_waiting;
};

class TDMVyk1;

// The two windows follow the data module's please-wait and warning announcements.
void FollowDataModule(TDMVyk1 &DM, Tfrmwarning *PleaseWait);
void FollowDataModule(TDMVyk1 &DM, TfrmComWarn *Warning);
// The windows of a data module's registry (nullptr while not created).
Tfrmwarning *WarningFormOf(const TDMVyk1 &DM);
TfrmComWarn *ComWarnFormOf(const TDMVyk1 &DM);

// Centres a window on the screen it is on (or the primary one).
void CentreOnScreen(QWidget *Window);
