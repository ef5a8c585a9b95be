// The dialogs the screens open, shown over their screens on a real X server with a
// window manager and read back from the server: each one painted (not one flat
// colour, each of its texts drawn where its layout puts it) and centred on the screen
// window it belongs to. The offscreen platform of the other window tests paints any
// window it is asked to, so only a real server shows a dialog left unpainted.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <string>
#include <vector>

#include "AuxOutTable.h"
#include "FrmMain.h"
#include "IgnitionTune.h"
#include "ModalRunner.h"
#include "ProgramWindows.h"
#include "ScreenProtocol.h"
#include "ShellWindowsFixture.h"
#include "VykCombo.h"
#include "VykGrid.h"
#include "WaitFor.h"
#include "WidgetDialogService.h"
#include "WindowKeeper.h"
#include "XDesktop.h"

namespace xdesktop_dialogs {

using namespace shelltest;

// What was seen of one dialog while it showed.
struct TSeen
{
    QString Title;
    QString Faults; // empty: painted, its texts drawn, centred on its screen window
};

class ScreenDialogsOnXServer : public ShellFixture
{
protected:
    static void SetUpTestSuite() { Failure() = quillon::test::StartXDesktop(); }
    static QString &Failure()
    {
        static QString f;
        return f;
    }
    void SetUp() override
    {
        if (!quillon::test::XDesktopSkipReason().isEmpty())
            GTEST_SKIP() << quillon::test::XDesktopSkipReason().toStdString();
        // A window manager that ends at once on every fresh server tried (seen now and then
        // on a loaded machine, never explained) leaves no desktop to look at: the cases
        // say so and skip rather than fail on the machine's account.
        if (!Failure().isEmpty()) GTEST_SKIP() << "no X desktop here: " << Failure().toStdString();
        MakeSim();
        for (const auto &[name, form] : ScreenNames()) WithoutScreens << QString::fromLatin1(name);
        StartReadingTheEcu();
        quillon::shell::RegisterProgramWindows(*dm);
        quillon::shell::KeepWindowsOnScreen();
        dm->Windows.CreateAll();
        // The program's own dialogs from here on, run as the program runs them.
        widgets.emplace();
        quillon::SetDialogs(&*widgets);
        runner.emplace([this](QDialog &d) { Inspect(d); });
    }
    void TearDown() override
    {
        runner.reset();
        quillon::SetDialogs(&dialogs);
        ShellFixture::TearDown();
    }

    // Runs the dialog as the program does (its own modal loop); while it shows, it is
    // read back from the server, then answered No (or closed).
    void Inspect(QDialog &Dialog)
    {
        QTimer::singleShot(0, &Dialog, [this, &Dialog] {
            seen.push_back(Look(Dialog, OpenedOver));
            if (auto *box = qobject_cast<QMessageBox *>(&Dialog)) {
                for (auto b : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok})
                    if (QAbstractButton *button = box->button(b)) {
                        button->click();
                        return;
                    }
            }
            Dialog.reject();
        });
        Dialog.exec();
    }

    // The window shown, framed and painted: its client area read from the server is not
    // one colour, and under each text of a label or button (where the layout put it)
    // the server shows more than one colour. Over: the screen window it belongs to.
    static TSeen Look(QWidget &Window, QWidget *Over)
    {
        TSeen s{Window.windowTitle(), {}};
        const bool shown = quillon::test::WaitFor(
            [&] { return Window.isVisible() && Window.windowHandle() && Window.windowHandle()->isExposed(); });
        if (!shown) {
            s.Faults = QStringLiteral("never shown; ");
            return s;
        }
        auto drawn = [&](QWidget &w) {
            const QRect r(w.mapToGlobal(QPoint(0, 0)), w.size());
            return !quillon::test::OneFlatColour(quillon::test::GrabFromXServer(r));
        };
        // Painting follows the server's expose: what it shows settles within the wait.
        std::vector<QWidget *> texts;
        for (QWidget *w : Window.findChildren<QWidget *>()) {
            if (!w->isVisible()) continue;
            const auto *l = qobject_cast<QLabel *>(w);
            const auto *b = qobject_cast<QAbstractButton *>(w);
            if ((l && !l->text().isEmpty()) || (b && !b->text().isEmpty())) texts.push_back(w);
        }
        const bool painted = quillon::test::WaitFor([&] {
            if (!drawn(Window)) return false;
            for (QWidget *w : texts)
                if (!drawn(*w)) return false;
            return true;
        });
        if (!painted) {
            const QRect r(Window.mapToGlobal(QPoint(0, 0)), Window.size());
            s.Faults += QStringLiteral("not painted: the server shows %1 over %2,%3 %4x%5; ")
                            .arg(quillon::test::OneFlatColour(quillon::test::GrabFromXServer(r)) ? "one colour"
                                                                                                 : "no text")
                            .arg(r.x())
                            .arg(r.y())
                            .arg(r.width())
                            .arg(r.height());
            for (QWidget *w : texts)
                if (!drawn(*w)) s.Faults += QStringLiteral("%1 not drawn; ").arg(w->objectName());
        }
        if (Over) {
            // Centred on its screen window, as far as the work area lets it be.
            // (It is placed again once the window manager has framed it.)
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            QRect frame, want;
            auto centred = [&] {
                frame = FrameRectOf(Window, QMargins());
                want = QRect(QPoint(0, 0), frame.size());
                want.moveCenter(QRect(Over->window()->mapToGlobal(QPoint(0, 0)), Over->window()->size()).center());
                want.moveRight(std::min(want.right(), area.right()));
                want.moveBottom(std::min(want.bottom(), area.bottom()));
                want.moveLeft(std::max(want.left(), area.left()));
                want.moveTop(std::max(want.top(), area.top()));
                return (want.center() - frame.center()).manhattanLength() <= 40;
            };
            const QRect owner = FrameRectOf(*Over->window(), QMargins());
            if (!quillon::test::WaitFor(centred, 3000))
                s.Faults += QStringLiteral("centred at %1,%2, not on its screen window %3,%4 %5x%6 (at %7,%8); ")
                                .arg(frame.center().x())
                                .arg(frame.center().y())
                                .arg(owner.x())
                                .arg(owner.y())
                                .arg(owner.width())
                                .arg(owner.height())
                                .arg(want.center().x())
                                .arg(want.center().y());
        }
        return s;
    }

    QWidget *ShowScreen(Qt::Key K, const char *Name)
    {
        Key(K);
        QWidget *w = dm->Windows.Window(QString::fromLatin1(Name));
        if (!w) return nullptr;
        quillon::test::WaitFor([&] { return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); });
        return w;
    }

    std::string Report() const
    {
        std::string out;
        for (const TSeen &s : seen)
            if (!s.Faults.isEmpty()) out += "\"" + s.Title.toStdString() + "\": " + s.Faults.toStdString() + "\n";
        return out;
    }

    // Made once the application is (it watches the application's windows).
    std::optional<quillon::TWidgetDialogService> widgets;
    std::optional<quillon::bound::TScopedModalRunner> runner;
    std::vector<TSeen> seen;
    QWidget *OpenedOver = nullptr;
};

// Over the fuel screen's map: the value-entry form of each key that asks for a value,
// and the message for a typed value outside the map's range.
TEST_F(ScreenDialogsOnXServer, TheFuelMapsValueEntryAndRangeMessage)
{
    QWidget *fuel = ShowScreen(Qt::Key_F3, "TfrmFuelTune");
    ASSERT_NE(fuel, nullptr);
    TVykGrid *grid = nullptr;
    for (TVykGrid *g : fuel->findChildren<TVykGrid *>())
        if (g->isVisible() && g->RowCount() > 4) {
            grid = g;
            break;
        }
    ASSERT_NE(grid, nullptr);
    OpenedOver = fuel;
    const QModelIndex cell = grid->model()->index(3, 3);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
    for (const char key : {'%', '+', '='}) QTest::keyClick(grid, key);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].Title, QStringLiteral("Input form"));
    // A typed number outside the map's range is refused with a message: the first digit
    // opens the cell's editor, the rest and Enter go into it.
    QTest::keyClick(grid, '9');
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("999"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(Report(), "");
}

// Over the aux outputs screen: the Operation Mode list as it drops down, and the
// question about a choice not sent when the tuner leaves the screen.
TEST_F(ScreenDialogsOnXServer, TheAuxOutputsDropDownAndUnsentChoice)
{
    QWidget *aux = ShowScreen(Qt::Key_F10, "TfrmAuxOutputs");
    ASSERT_NE(aux, nullptr);
    auto *mode = aux->findChild<TVykCombo *>(quillon::config::AuxOutputNames(1).Mode);
    ASSERT_NE(mode, nullptr);
    ASSERT_TRUE(mode->isVisible());
    mode->showPopup();
    QWidget *list = mode->view()->window();
    const TSeen drop = Look(*list, nullptr);
    EXPECT_EQ(drop.Faults.toStdString(), "") << "the drop-down";
    const QModelIndex item = mode->model()->index(1, 0);
    QTest::mouseClick(mode->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      mode->view()->visualRect(item).center());
    ASSERT_TRUE(mode->Unsent());
    // Leaving the output's page asks, over the screen.
    QTabWidget *pages = nullptr;
    for (QWidget *w = mode->parentWidget(); w && !pages; w = w->parentWidget()) pages = qobject_cast<QTabWidget *>(w);
    ASSERT_NE(pages, nullptr);
    OpenedOver = aux;
    pages->setCurrentIndex(pages->currentIndex() == 0 ? 1 : 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(Report(), "");
}

// Over the ignition screen's map: the questions (or refusals) of each row and column
// command, and the heading dialog, each answered No or cancelled.
TEST_F(ScreenDialogsOnXServer, TheIgnitionMapsRowColumnAndHeadingDialogs)
{
    QWidget *shown = ShowScreen(Qt::Key_F4, "TfrmIgnitionTune");
    ASSERT_NE(shown, nullptr);
    auto *ignition = dm->Windows.As<TfrmIgnitionTune>(QStringLiteral("TfrmIgnitionTune"));
    ASSERT_NE(ignition, nullptr);
    TVykGrid *grid = ignition->IgnitionGrid;
    ASSERT_NE(grid, nullptr);
    OpenedOver = shown;
    grid->insertrowDown(3);
    grid->DeleteRowUp(3);
    grid->insertColright(3);
    grid->DeleteColleft(3);
    ASSERT_EQ(seen.size(), 4u);
    QAction *headings = nullptr;
    for (QAction *a : ignition->findChildren<QAction *>())
        if (a->text().remove(QLatin1Char('&')) == QLatin1String("Change Headings")) headings = a;
    ASSERT_NE(headings, nullptr);
    ASSERT_TRUE(headings->isEnabled());
    headings->trigger();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(Report(), "");
}

} // namespace xdesktop_dialogs
