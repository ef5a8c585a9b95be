// Keys a tuner types while the program waits for the ECU (a change of the map's columns
// being written, or a cell written to a slow ECU), pressed through the X server: they
// act as they would have typed after the wait, in order. A form one of them opens
// takes the keys after it (its value, then Return to enter it or Escape to cancel), and
// the ECU (the simulator's memory) holds what that leaves it.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "FrmInput.h"
#include "FuelTune.h"
#include "MapSimSeed.h"
#include "ProgramOnXDesktop.h"
#include "WaitFor.h"
#include "WidgetDialogService.h"
#include "XDesktop.h"
#include "platform/LinkWaits.h"

namespace xdesktop_typed_ahead {

using namespace shelltest;
using quillon::ecusim::Space;

constexpr uint32_t kReturn = 0xff0d, kEscape = 0xff1b, kRight = 0xff53, kPageUp = 0xff55, kControl = 0xffe3,
                   kShift = 0xffe1;

// A key as the tuner presses it: its symbol, with Shift where the keyboard needs it.
struct TKey
{
    uint32_t Sym;
    bool Shift = false;
};
const TKey Plus{'+', true}, Percent{'%', true}, Dollar{'$', true}, Equals{'='}, Minus{'-'}, Return{kReturn},
    Escape{kEscape};
constexpr TKey Digit(char C) { return TKey{uint32_t(C)}; }

// The wait the keys are typed in.
enum class TWait {
    ColumnWrite, // Ctrl+Right on fuel map 1, answered Yes: the maps written
    SlowCell,    // Page Up on a cell of fuel map 1, the ECU slow to answer
    None,        // no wait: the keys typed faster than the form they open can show
};

// What the ECU's cell holds afterwards, from what it held when the first window the
// keys opened showed (the form, or a message).
enum class TOutcome { Unchanged, Add, Set, Percent };

struct TTypedCase
{
    const char *Name;
    TWait Wait;
    std::vector<TKey> Ahead; // typed during the wait
    std::vector<TKey> Then;  // typed once the window they opened has the keyboard
    TOutcome Outcome;
    int Amount = 0;
    const char *Shows = "TfrmInput"; // the window the keys open (a class, or a message's text)
};

void PrintTo(const TTypedCase &Case, std::ostream *Out) { *Out << Case.Name; }

// Fuel map 1 on the fuel screen (F3), a different value in each cell, the program's
// own dialogs.
class FuelMapOnXDesktop : public xdesktoptest::ProgramOnXDesktop
{
protected:
    void SetUp() override
    {
        StartOnDesktop("127.0.81.3", true, [this] {
            SeedEcuInsideRecords();
            fueltest::SeedTwelveByNineMaps(*sim);
            // Fuel map 1 holds a different value in each cell (none 0), so a change of a
            // cell tells from setting it.
            for (uint32_t r = 0; r < 9; ++r)
                for (uint32_t c = 0; c < 12; ++c) sim->WriteByte(Space::OffChip, 48 * r + c, uint8_t(120 + 3 * c + r));
        });
        if (!Started()) return;
        fuel = dm->Windows.As<TfrmFuelTune>(QStringLiteral("TfrmFuelTune"));
        ASSERT_NE(fuel, nullptr);
        map1 = fuel->LoadGrid;
        ASSERT_TRUE(dm->ReadTuneFromECU(false));
        Key(Qt::Key_F3);
        ASSERT_TRUE(quillon::test::WaitFor(
            [&] { return fuel->isVisible() && fuel->windowHandle() && fuel->windowHandle()->isExposed(); }));
        dialogs.Messages.clear();
        UseProgramDialogs();
    }
    // Cell (3, 3) of map 1 clicked: the grid has the keyboard.
    void ClickMapOneCell() { ClickCell(*fuel, *map1, 3, 3); }
    uint8_t EcuCell(int Col, int Row)
    {
        return sim->ReadByte(Space::OffChip, uint32_t(48 * map1->EcuRow(Row) + map1->EcuColumn(Col)));
    }

    TfrmFuelTune *fuel = nullptr;
    TVykGrid *map1 = nullptr;
};

class TypedAheadOnXServer : public FuelMapOnXDesktop, public ::testing::WithParamInterface<TTypedCase>
{
};

class QuestionOnXServer : public FuelMapOnXDesktop
{
};

QWidget *ShownDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QDialog *>(w)) return w;
    return nullptr;
}

QString TextOf(QWidget &W)
{
    if (auto *box = qobject_cast<QMessageBox *>(&W)) return box->text();
    return QString::fromLatin1(W.metaObject()->className());
}

bool PressAll(const std::vector<TKey> &Keys)
{
    for (const TKey &k : Keys)
        if (!quillon::test::PressKey(k.Sym, k.Shift ? std::vector<uint32_t>{kShift} : std::vector<uint32_t>{}))
            return false;
    return true;
}

// Notes the first dialog that shows once armed: what it is, and the cell the grid is on
// with what it holds then (the wait is over by then).
class TFirstShown : public QObject
{
public:
    TFirstShown(TVykGrid &Grid) : FGrid(Grid) { qApp->installEventFilter(this); }
    ~TFirstShown() override { qApp->removeEventFilter(this); }
    bool Armed = false;
    QString What;
    int Col = -1, Row = -1, Held = -1;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Armed && What.isEmpty() && Event->type() == QEvent::Show && Watched->isWidgetType() &&
            qobject_cast<QDialog *>(Watched)) {
            auto *w = static_cast<QWidget *>(Watched);
            if (w->isWindow()) {
                What = TextOf(*w);
                Col = FGrid.Col();
                Row = FGrid.Row();
                Held = FGrid.GetBaseValue(Col, Row);
            }
        }
        return false;
    }

private:
    TVykGrid &FGrid;
};

// The keys of the case typed while the write waits; what they open answered by the
// keys typed after; the cell in the ECU as the keys say.
TEST_P(TypedAheadOnXServer, KeysTypedDuringTheWaitActAsTypedAfterIt)
{
    const TTypedCase &k = GetParam();
    ClickMapOneCell();
    if (HasFatalFailure()) return;
    TFirstShown first(*map1);
    // Slow replies: the wait lasts while the keys are typed (none where no wait is meant).
    if (k.Wait != TWait::None) sim->SetFaults({.DelayMs = k.Wait == TWait::SlowCell ? 400 : 50});
    enum { Asked, Typing, Answering, Done } state = k.Wait == TWait::ColumnWrite ? Asked : Typing;
    QString trouble;
    QStringList seen;
    QPointer<QWidget> showing;
    QElapsedTimer shownFor;
    shownFor.start();
    QPointer<QWidget> answered;
    int mostHeld = 0;
    QTimer tick;
    bool busy = false;
    // Runs in whichever loop turns: the question's, the waits', the form's.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (busy) return;
        busy = true;
        if (state != Asked) mostHeld = std::max(mostHeld, quillon::TLinkWaits::HeldEvents());
        QWidget *shown = ShownDialog();
        // How long the window shown now has been up (however long the wait before it).
        if (shown != showing) {
            showing = shown;
            shownFor.restart();
        }
        // A window has the keyboard once the server gives it the keys (the window manager
        // focuses it a little after it shows): keys the server took before then went to
        // the window that had them.
        const auto hasKeys = [](QWidget *W) {
            return W->isActiveWindow() && quillon::test::InputFocusOnServer() == quintptr(W->winId());
        };
        const bool ready = shown && shown->windowHandle() && shown->windowHandle()->isExposed() && hasKeys(shown);
        switch (state) {
        case Asked:
            // The insertion's question, answered Yes by Return once it has the keyboard
            // (or has shown a while: a loaded desktop may be slow to give it).
            if (shown && TextOf(*shown).contains(QLatin1String("insert a new column")) &&
                (ready || shownFor.elapsed() > 5000)) {
                seen << TextOf(*shown);
                quillon::test::PressKey(kReturn);
                state = Typing;
            }
            break;
        case Typing:
            // Typed while the program waits for the ECU, the screen having the keyboard.
            if (!shown && (k.Wait == TWait::None || quillon::TLinkWaits::Waiting()) && hasKeys(fuel)) {
                first.Armed = true;
                if (!PressAll(k.Ahead)) trouble = QStringLiteral("keys not taken by the server");
                state = k.Then.empty() ? Done : Answering;
            }
            break;
        case Answering:
            if (ready && shown != answered) {
                answered = shown;
                seen << TextOf(*shown);
                // A picture of the screen as the tuner sees the window, where asked for.
                if (const QByteArray folder = qgetenv("QUILLON_SNAPSHOT_DIR"); !folder.isEmpty())
                    quillon::test::CaptureScreen().save(QString::fromLocal8Bit(folder) +
                                                        QStringLiteral("/typed-ahead-%1-%2x%3.png")
                                                            .arg(QLatin1String(k.Name))
                                                            .arg(shown->screen()->size().width())
                                                            .arg(shown->screen()->size().height()));
                PressAll(k.Then);
                state = Done;
            }
            break;
        case Done: break;
        }
        // A window the keys left open is closed once it has been up a while, and told, so
        // the case ends. (Timed from its showing: a write slowed down by a loaded machine
        // may last longer than that, and the window its keys open is theirs to answer.)
        if (state != Asked && shown && shown != answered && shownFor.elapsed() > 8000) {
            trouble += QStringLiteral(" left open: ") + TextOf(*shown);
            if (auto *d = qobject_cast<QDialog *>(shown)) d->reject();
        }
        busy = false;
    });
    tick.start(20);
    if (k.Wait == TWait::ColumnWrite) {
        ASSERT_TRUE(quillon::test::PressKey(kRight, {kControl}));
    } else if (k.Wait == TWait::SlowCell) {
        ASSERT_TRUE(quillon::test::PressKey(kPageUp));
    }
    EXPECT_TRUE(quillon::test::WaitFor(
        [&] { return state == Done && !first.What.isEmpty() && !ShownDialog() && !quillon::TLinkWaits::Waiting(); },
        90000))
        << "state " << int(state) << " " << trouble.toStdString() << " seen " << seen.join(" | ").toStdString()
        << " screen active " << fuel->isActiveWindow();
    tick.stop();
    sim->ClearFaults();
    EXPECT_TRUE(trouble.isEmpty()) << trouble.toStdString();
    if (k.Wait != TWait::None) {
        EXPECT_GE(mostHeld, 1) << "the keys came after the wait";
    }
    ASSERT_FALSE(first.What.isEmpty()) << "nothing opened; seen " << seen.join(" | ").toStdString();
    EXPECT_TRUE(first.What.contains(QLatin1String(k.Shows))) << first.What.toStdString();
    int expected = first.Held;
    switch (k.Outcome) {
    case TOutcome::Unchanged: break;
    case TOutcome::Add: expected = first.Held + k.Amount; break;
    case TOutcome::Set: expected = k.Amount; break;
    case TOutcome::Percent: expected = first.Held + int(std::lround(first.Held * k.Amount / 100.0)); break;
    }
    EXPECT_EQ(int(EcuCell(first.Col, first.Row)), expected)
        << "cell " << first.Col << "," << first.Row << " held " << first.Held;
    EXPECT_EQ(int(map1->GetBaseValue(first.Col, first.Row)), expected) << "the screen";
}

// Each key that opens the value form, typed ahead with its value and Return (entered)
// or Escape (cancelled), or alone with the value typed into the form once it shows;
// a minus and digits (a cell's own entry, refused below its range); in both waits,
// and with no wait at all (keys typed faster than the form they open shows).
const TTypedCase kTypedCases[] = {
    {"ColumnPlusReturn", TWait::ColumnWrite, {Plus, Digit('5'), Return}, {}, TOutcome::Add, 5},
    {"ColumnPlusEscape", TWait::ColumnWrite, {Plus, Digit('5'), Escape}, {}, TOutcome::Unchanged},
    {"ColumnEqualsReturn", TWait::ColumnWrite, {Equals, Digit('9'), Digit('9'), Return}, {}, TOutcome::Set, 99},
    {"ColumnEqualsThenEscape", TWait::ColumnWrite, {Equals, Digit('9'), Digit('9')}, {Escape}, TOutcome::Unchanged},
    {"ColumnPlusThenValue", TWait::ColumnWrite, {Plus}, {Digit('7'), Return}, TOutcome::Add, 7},
    {"ColumnPercentReturn", TWait::ColumnWrite, {Percent, Digit('2'), Digit('0'), Return}, {}, TOutcome::Percent, 20},
    {"ColumnDollarReturn", TWait::ColumnWrite, {Dollar, Digit('2'), Digit('0'), Return}, {}, TOutcome::Percent, -20},
    {"ColumnMinus",
     TWait::ColumnWrite,
     {Minus, Digit('5'), Return},
     {Return},
     TOutcome::Unchanged,
     0,
     "Enter a value from"},
    {"SlowPlusReturn", TWait::SlowCell, {Plus, Digit('5'), Return}, {}, TOutcome::Add, 5},
    {"SlowEqualsThenEscape", TWait::SlowCell, {Equals, Digit('9'), Digit('9')}, {Escape}, TOutcome::Unchanged},
    {"SlowEqualsEscape", TWait::SlowCell, {Equals, Digit('9'), Digit('9'), Escape}, {}, TOutcome::Unchanged},
    {"SlowPercentReturn", TWait::SlowCell, {Percent, Digit('2'), Digit('0'), Return}, {}, TOutcome::Percent, 20},
    {"SlowDollarThenValue", TWait::SlowCell, {Dollar}, {Digit('2'), Digit('0'), Return}, TOutcome::Percent, -20},
    {"FastPlusReturn", TWait::None, {Plus, Digit('5'), Return}, {}, TOutcome::Add, 5},
    {"FastEqualsEscape", TWait::None, {Equals, Digit('9'), Digit('9'), Escape}, {}, TOutcome::Unchanged},
    {"SlowMinus", TWait::SlowCell, {Minus, Digit('5'), Return}, {Escape}, TOutcome::Unchanged, 0, "Enter a value from"},
};

INSTANTIATE_TEST_SUITE_P(Keys, TypedAheadOnXServer, ::testing::ValuesIn(kTypedCases),
                         [](const ::testing::TestParamInfo<TTypedCase> &Info) { return std::string(Info.param.Name); });

// The question a change of the map's columns asks (Ctrl+Right) opens where it stays:
// from the moment the server shows it until it is answered it is in one place, so
// the tuner's pointer does not find it moved between aiming and clicking.
TEST_F(QuestionOnXServer, OpensWhereItStays)
{
    ClickMapOneCell();
    if (HasFatalFailure()) return;
    std::vector<QPoint> places;
    QString text;
    int steady = 0;
    bool answered = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        QWidget *shown = ShownDialog();
        if (!shown || answered) return;
        const std::optional<QPoint> at = quillon::test::ShownOriginOnServer(shown->winId());
        if (!at) return;
        text = TextOf(*shown);
        if (places.empty() || places.back() != *at) {
            places.push_back(*at);
            steady = 0;
        }
        // Answered once it has the keyboard on the server and has been seen a while.
        if (++steady >= 20 && shown->isActiveWindow() &&
            quillon::test::InputFocusOnServer() == quintptr(shown->winId())) {
            answered = true;
            // A picture of the screen as the tuner sees the question, where asked for.
            if (const QByteArray folder = qgetenv("QUILLON_SNAPSHOT_DIR"); !folder.isEmpty())
                quillon::test::CaptureScreen().save(QString::fromLocal8Bit(folder) +
                                                    QStringLiteral("/question-%1x%2.png")
                                                        .arg(shown->screen()->size().width())
                                                        .arg(shown->screen()->size().height()));
            quillon::test::PressKey(kEscape);
        }
    });
    tick.start(5);
    ASSERT_TRUE(quillon::test::PressKey(kRight, {kControl}));
    EXPECT_TRUE(quillon::test::WaitFor([&] { return answered && !ShownDialog(); }, 30000));
    tick.stop();
    EXPECT_TRUE(text.contains(QLatin1String("insert a new column"))) << text.toStdString();
    QStringList seen;
    for (const QPoint &p : places) seen << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    EXPECT_EQ(places.size(), 1u) << "shown at " << seen.join(QLatin1String(" then ")).toStdString();
}

} // namespace xdesktop_typed_ahead
