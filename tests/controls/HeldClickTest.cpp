// A click the tuner makes while the program waits for the ECU goes, once the wait is
// over, to the widget he clicked, wherever it is then; when that widget has gone, the
// click is dropped and the wait's notice says so, rather than landing on whatever
// took its place or on a widget a question now stands in front of.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

#include "ModalRunner.h"
#include "WaitNotice.h"
#include "WaitFor.h"
#include "platform/LinkWaits.h"

namespace held_click_test {

// What happens to the window during the wait, after the click.
enum class TChange { None, ClickedGone, OtherMovedUnder, QuestionInFront };

struct TClickCase
{
    const char *Name;
    TChange Change;
    int ClickedTaken; // clicks the clicked button takes after the wait
    int OtherTaken;   // clicks the other button takes
    bool Notice;      // the notice says a click was dropped
};

class HeldClick : public ::testing::TestWithParam<TClickCase>
{
};

// Left button pressed and released at At (window coordinates), as the window system
// hands them to the window.
void ClickWindow(QWidget &Window, QPoint At)
{
    QWindow *w = Window.windowHandle();
    const QPointF global = Window.mapToGlobal(QPointF(At));
    QMouseEvent press(QEvent::MouseButtonPress, At, At, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, At, At, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// The case's click during a wait, the held clicks routed as Install routes them.
void RunClickCase(const TClickCase &k, const std::function<void()> &Install)
{
    Install();
    QStringList notices;
    quillon::TLinkWaits::SetOnNotice([&](const QString &Text) { notices << Text; });
    QWidget window;
    window.resize(300, 120);
    QPointer<QPushButton> clicked = new QPushButton(QStringLiteral("Send"), &window);
    clicked->setGeometry(10, 10, 100, 40);
    auto *other = new QPushButton(QStringLiteral("Drop"), &window);
    other->setGeometry(150, 10, 100, 40);
    int clickedTaken = 0, otherTaken = 0, takenDuring = 0;
    bool waiting = false;
    // A question the wait raised (a modal window of the program's, still open when the
    // held click is handed on).
    std::unique_ptr<QDialog> question;
    QObject::connect(clicked, &QPushButton::clicked, [&] { ++clickedTaken, takenDuring += waiting; });
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherTaken, takenDuring += waiting; });
    window.show();
    ASSERT_TRUE(quillon::test::WaitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    {
        const quillon::TLinkWaitScope wait([] { return QStringLiteral("the test's wait"); });
        waiting = true;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            ClickWindow(window, QPoint(60, 30));
            switch (k.Change) {
            case TChange::None: break;
            case TChange::ClickedGone: delete clicked.data(); break;
            case TChange::OtherMovedUnder:
                clicked->move(10, 60);
                other->move(10, 10);
                break;
            case TChange::QuestionInFront:
                question = std::make_unique<QDialog>(&window);
                question->setWindowModality(Qt::ApplicationModal);
                question->resize(120, 60);
                question->show();
                break;
            }
            loop.quit();
        });
        loop.exec();
        waiting = false;
    }
    ASSERT_TRUE(quillon::test::WaitFor([] { return !quillon::TLinkWaits::Waiting(); }));
    question.reset();
    EXPECT_EQ(takenDuring, 0);
    EXPECT_EQ(clickedTaken, k.ClickedTaken);
    EXPECT_EQ(otherTaken, k.OtherTaken);
    EXPECT_EQ(notices.contains(quillon::TLinkWaits::DroppedClickText()), k.Notice) << notices.join(" | ").toStdString();
    quillon::TLinkWaits::SetOnNotice({});
}

TEST_P(HeldClick, GoesToTheWidgetItWasMadeOnOrIsDroppedWithANotice)
{
    RunClickCase(GetParam(), [] { quillon::bound::RouteHeldPointerInput(); });
}

// The program's start installs the wait's notice, and with it the clicks' route: a
// click held in the program's first wait, before any message has been shown, goes to
// the widget it was made on as well.
TEST(HeldClickFromTheStart, TheWaitNoticeRoutesHeldClicks)
{
    quillon::TLinkWaits::SetPointerRoute({});
    RunClickCase({"Moved", TChange::OtherMovedUnder, 1, 0, false}, [] { quillon::bound::InstallWaitNotice(); });
}

const TClickCase kClickCases[] = {
    {"Kept", TChange::None, 1, 0, false},
    {"Gone", TChange::ClickedGone, 0, 0, true},
    {"Moved", TChange::OtherMovedUnder, 1, 0, false},
    {"BehindAQuestion", TChange::QuestionInFront, 0, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Changes, HeldClick, ::testing::ValuesIn(kClickCases),
                         [](const ::testing::TestParamInfo<TClickCase> &Info) { return std::string(Info.param.Name); });

} // namespace held_click_test
