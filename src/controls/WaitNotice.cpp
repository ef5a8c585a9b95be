/*
 * Shows the text of a long link wait in one frameless label that never takes focus. The label is
 * built on the first non-empty text and reused after that, and empty text hides it.
 * InstallWaitNotice passes Show to TLinkWaits as its notice callback. WaitNoticeLabel returns the
 * same label.
 */
#include "WaitNotice.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include "ModalRunner.h"
#include "platform/LinkWaits.h"

namespace quillon::bound {

namespace {

QPointer<QLabel> &Notice()
{
    // A QPointer reads null once the label is deleted at quit, so a later Show builds a fresh one
    // rather than touching a freed widget.
    static QPointer<QLabel> label;
    return label;
}

void Show(const QString &Text)
{
    QPointer<QLabel> &label = Notice();
    if (Text.isEmpty()) {
        if (label) label->hide();
        return;
    }
    if (!label) {
        label = new QLabel;
        label->setObjectName(QStringLiteral("WaitNotice"));
        label->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                              Qt::WindowDoesNotAcceptFocus);
        label->setAttribute(Qt::WA_ShowWithoutActivating);
        label->setMargin(6);
        label->setFrameShape(QFrame::Box);
        label->setAutoFillBackground(true);
        // The label has no parent to delete it, so it is deleted when the application quits.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, label, [] { delete Notice().data(); });
    }
    label->setText(Text);
    label->adjustSize();
    // At the foot of the window the user works in, else of the screen.
    const QWidget *over = QApplication::activeWindow();
    QRect area = over ? over->frameGeometry() : QRect();
    if (area.isEmpty())
        if (const QScreen *screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
    // Eight pixels in from the left and bottom edges: with an area bottom of 799 and a label 30
    // high, the label's top lands at 761.
    label->move(area.left() + 8, area.bottom() - label->height() - 8);
    label->show();
    label->raise();
}

} // namespace

void InstallWaitNotice()
{
    quillon::TLinkWaits::SetOnNotice(Show);
    RouteHeldPointerInput();
}

QLabel *WaitNoticeLabel() { return Notice(); }

} // namespace quillon::bound
