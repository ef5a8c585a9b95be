#include "FrmWarning.h"

#include "DMVyk1.h"
#include "FrmMain.h"
#include "ModalRunner.h"
#include "ScreenProtocol.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

void CentreOnScreen(QWidget *Window)
{
    QScreen *screen = Window->screen() ? Window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    Window->adjustSize();
    QRect r = Window->frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    Window->move(r.topLeft());
}

namespace {

// Both windows: a small, modeless, stay-on-top box with one large centred text.
constexpr Qt::WindowFlags BoxFlags =
    Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint;

QLabel *MessageLabel(QDialog *Box, const QString &Name, const QString &Text)
{
    Box->setModal(false);
    auto *label = new QLabel(Text, Box);
    label->setObjectName(Name);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 1.15);
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

// ---------------------------------------------------------------- please wait

Tfrmwarning::Tfrmwarning(QWidget *Parent) : QDialog(Parent, BoxFlags)
{
    setObjectName(QStringLiteral("frmwarning"));
    setWindowTitle(QStringLiteral("Quillon"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(12);
    StaticText2 = MessageLabel(this, QStringLiteral("StaticText2"), Warningmessage);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 30);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMinimumWidth(320);
    layout->addWidget(StaticText2);
    layout->addWidget(ProgressBar1);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Tfrmwarning::Timer1Timer);
}

void Tfrmwarning::FormShow()
{
    StaticText2->setText(Warningmessage);
    ProgressBar1->setValue(0);
    Timer1->start();
}

void Tfrmwarning::Timer1Timer()
{
    if (ProgressBar1->value() == ProgressBar1->maximum()) ProgressBar1->setValue(1);
    ProgressBar1->setValue(ProgressBar1->value() + 1);
}

void Tfrmwarning::FormClose() { Timer1->stop(); }

void Tfrmwarning::setVisible(bool Visible)
{
    // Placed before the window system first maps it: a place given only while the
    // window shows for the first time is lost, and the box would open at the
    // screen's corner over the menu window and the screens' tabs.
    if (Visible && !isVisible()) {
        StaticText2->setText(Warningmessage);
        CentreOnScreen(this);
    }
    QDialog::setVisible(Visible);
}

void Tfrmwarning::showEvent(QShowEvent *Event)
{
    FormShow();
    CentreOnScreen(this);
    QDialog::showEvent(Event);
}

void Tfrmwarning::hideEvent(QHideEvent *Event)
{
    FormClose();
    QDialog::hideEvent(Event);
}

// ---------------------------------------------------------------- warning

TfrmComWarn::TfrmComWarn(QWidget *Parent) : QDialog(Parent, BoxFlags)
{
    setObjectName(QStringLiteral("frmComWarn"));
    setWindowTitle(QStringLiteral("Warning"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->setSpacing(12);
    Label1 = MessageLabel(this, QStringLiteral("Label1"), QStringLiteral("Communications lost"));
    // Bold at the usual size: a warning may be a whole sentence, kept on one line in a
    // box that leaves the screens' buttons around the middle of the screen free.
    QFont f = Label1->font();
    f.setPointSizeF(font().pointSizeF());
    Label1->setFont(f);
    Label1->setWordWrap(true);
    Label1->setMinimumWidth(300);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    layout->addWidget(Label1);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    connect(Button1, &QPushButton::clicked, this, &QDialog::close);
    // Its OK and keys close it also while a write waits for the ECU that went away.
    quillon::bound::TakesAnswersWhileWaiting(*this);
    m_turn = new QTimer(this);
    m_turn->setInterval(250);
    connect(m_turn, &QTimer::timeout, this, &TfrmComWarn::TakeTurn);
    // Once the window manager has framed it, the frame's own margins count.
    ReplaceWhenFramed(*this, [this] { Centre(); });
}

void TfrmComWarn::Announce(const QString &Text)
{
    if (isVisible() || Waiting()) return;
    m_waiting = Text;
    TakeTurn();
}

void TfrmComWarn::Withdraw()
{
    m_waiting = QString();
    m_turn->stop();
    hide();
}

void TfrmComWarn::TakeTurn()
{
    // A modal box above this stay-on-top window would be hidden under it and this
    // window's own OK could not be clicked while the box is open.
    const QWidget *modal = QApplication::activeModalWidget();
    const bool blocked = modal && modal != this;
    if (isVisible() && blocked) {
        m_waiting = Label1->text();
        hide();
    } else if (!isVisible() && Waiting() && !blocked) {
        Label1->setText(m_waiting);
        m_waiting = QString();
        show();
    }
    if (isVisible() || Waiting()) m_turn->start();
    else m_turn->stop();
}

void TfrmComWarn::FitAndCentre()
{
    // The text on one line where the screen has room: wrapped, a long warning grows
    // tall from the middle of the screen over the screens' buttons.
    const QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const int room = scr ? scr->availableGeometry().width() * 2 / 3 : 640;
    const QString text = Label1->text();
    const int line = Label1->fontMetrics().horizontalAdvance(text) + 2;
    // The label measures itself again only when its text changes: the text is set
    // anew after its least width, so a short text after a long one gets a small box.
    Label1->clear();
    Label1->setMinimumWidth(std::clamp(line, 300, std::max(300, room)));
    Label1->setText(text);
    Centre();
}

void TfrmComWarn::Centre()
{
    QWidget *over = Over ? Over() : nullptr;
    if (!over || !over->isVisible()) {
        CentreOnScreen(this);
        return;
    }
    adjustSize();
    QWidget &screen = *over->window();
    PlaceNear(*this, screen);
    // Clear of the screen's tabs and buttons where it can be: the place nearest the
    // middle, up or down, over the screen, that hides none of them.
    const QMargins margins = FrameMarginsOf(*this, FrameMarginsOf(screen, QMargins()));
    const QRect centred = FrameRectOf(*this, margins);
    std::vector<QRect> controls;
    for (QWidget *w : screen.findChildren<QWidget *>()) {
        if (!w->isVisible() || (!qobject_cast<QTabBar *>(w) && !qobject_cast<QAbstractButton *>(w))) continue;
        const QRegion seen = w->visibleRegion();
        if (!seen.isEmpty()) controls.push_back(seen.boundingRect().translated(w->mapToGlobal(QPoint(0, 0))));
    }
    const auto hides = [&](const QRect &Frame) {
        return std::any_of(controls.begin(), controls.end(), [&](const QRect &c) { return c.intersects(Frame); });
    };
    if (!hides(centred)) return;
    const QScreen *scr = screen.screen() ? screen.screen() : QGuiApplication::primaryScreen();
    const QRect within = FrameRectOf(screen, QMargins()) & (scr ? scr->availableGeometry() : QRect());
    for (int step = 4; step < within.height(); step += 4)
        for (const int sign : {1, -1}) {
            const QRect frame = centred.translated(0, sign * step);
            if (within.contains(frame) && !hides(frame)) {
                PlaceFrame(*this, frame, margins);
                return;
            }
        }
}

void TfrmComWarn::setVisible(bool Visible)
{
    // Placed before the window system first maps it, as the please-wait window.
    if (Visible && !isVisible()) FitAndCentre();
    QDialog::setVisible(Visible);
}

void TfrmComWarn::showEvent(QShowEvent *Event)
{
    FitAndCentre();
    QDialog::showEvent(Event);
}

void FollowDataModule(TDMVyk1 &DM, Tfrmwarning *PleaseWait)
{
    QObject::connect(&DM, &TDMVyk1::PleaseWaitChanged, PleaseWait, [PleaseWait](bool Show, const QString &Message) {
        if (!Show) {
            PleaseWait->close();
            return;
        }
        PleaseWait->Warningmessage = Message;
        if (PleaseWait->isVisible()) PleaseWait->FormShow(); // already up: the new text, the bar from the start
        else PleaseWait->show();
    });
}

void FollowDataModule(TDMVyk1 &DM, TfrmComWarn *Warning)
{
    // The screen in front of the main window's navigator, while it shows.
    Warning->Over = [&DM]() -> QWidget * {
        const TfrmMain *main = MainFormOf(DM);
        QWidget *screen = main ? main->FrontScreen.data() : nullptr;
        return screen && screen->isVisible() ? screen : nullptr;
    };
    QObject::connect(&DM, &TDMVyk1::ComWarningChanged, Warning, [Warning](bool Show, const QString &Text) {
        if (Show) Warning->Announce(Text);
        else Warning->Withdraw();
    });
}

Tfrmwarning *WarningFormOf(const TDMVyk1 &DM) { return DM.Windows.First<Tfrmwarning>(); }

TfrmComWarn *ComWarnFormOf(const TDMVyk1 &DM) { return DM.Windows.First<TfrmComWarn>(); }

#include "moc_FrmWarning.cpp"
