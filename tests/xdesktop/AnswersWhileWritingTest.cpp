// The questions and messages a change of the maps raises while the ECU is written,
// answered as a tuner answers them: keys pressed and buttons clicked through the X
// server (its test extension), the program's own dialogs running their own loops.
// Each closes with the answer its key or button says, and the ECU (the simulator's
// memory) holds what that answer leaves it; the window of values outside their
// records, which the refusal names, shows in front of the screen while the tuner
// reads the message.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

#include "FrmBreachList.h"
#include "FrmMain.h"
#include "FrmWarning.h"
#include "IgnitionTune.h"
#include "MapSimSeed.h"
#include "ProgramWindows.h"
#include "ScreenColormap.h"
#include "ProgramOnXDesktop.h"
#include "VykGrid.h"
#include "WaitFor.h"
#include "WidgetDialogService.h"
#include "WindowKeeper.h"
#include "XDesktop.h"
#include "platform/LinkWaits.h"

namespace xdesktop_answers {

using namespace shelltest;
using quillon::ecusim::Space;

constexpr uint32_t kReturn = 0xff0d, kSpace = 0x20, kEscape = 0xff1b, kRight = 0xff53, kDown = 0xff54,
                   kControl = 0xffe3, kAlt = 0xffe9;
// The anti-lag map's cells in the ECU's map memory (one byte each, 48 to an ECU row),
// and the ECU's speed axis of the ignition maps (words, closed by 0xFFFF).
constexpr uint32_t kAntiLag = 36352, kSpeedAxis = 15680;

enum class TWay { Return, Space, Escape, Click };

const char *WayName(TWay Way)
{
    switch (Way) {
    case TWay::Return: return "Return";
    case TWay::Space: return "Space";
    case TWay::Escape: return "Escape";
    case TWay::Click: return "a click";
    }
    return "";
}

// One message or question expected: a piece of its text, how the tuner answers it, and
// the button clicked where the answer is a click.
struct TAsk
{
    const char *Holds;
    TWay Way;
    QMessageBox::StandardButton Click = QMessageBox::NoButton;
    // A form's entry before its answer: the child (by name) clicked, the keys typed.
    const char *ClickFirst = nullptr;
    std::vector<uint32_t> TypeFirst = {};
    // A message that may not come: passed over when the next one opens in its place.
    bool Optional = false;
};

QString ButtonName(QMessageBox::StandardButton B)
{
    switch (B) {
    case QMessageBox::Yes: return QStringLiteral("Yes");
    case QMessageBox::No: return QStringLiteral("No");
    case QMessageBox::Ok: return QStringLiteral("OK");
    case QMessageBox::Cancel: return QStringLiteral("Cancel");
    default: return QStringLiteral("none");
    }
}

// Answers the program's messages as they open, one after the other, by Script: waits
// until the message has the keyboard (or a while), looks at the screen first where
// asked (WhileShown), then presses its key or clicks its button. A message the input
// does not close within a while is closed by the answerer, and told so, so the case
// ends instead of hanging.
class TAnswerer : public QObject
{
public:
    explicit TAnswerer(std::vector<TAsk> Asks) : Script(std::move(Asks))
    {
        connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
        FTimer.start(20);
    }
    bool Done() const { return FNext >= Script.size() && !FCurrent; }
    // What each message said and the answer it closed with ("Yes", "OK", "closed" for a
    // warning), or "not closed by <way>".
    QStringList Answers;
    QStringList Texts;
    std::vector<TAsk> Script;
    std::function<void(QWidget &Message)> WhileShown;
    // Keys typed while the command writes the ECU, once the first question is answered
    // and before anything else shows; the most input held meanwhile.
    std::vector<uint32_t> Ahead;
    int MostHeld = 0;

private:
    // A message's text; a form (the entry of a value, of a new map) by its class.
    static QString TextOf(QWidget &W)
    {
        if (auto *box = qobject_cast<QMessageBox *>(&W)) return box->text();
        if (auto *warn = qobject_cast<TfrmComWarn *>(&W)) return warn->Label1->text();
        return QString::fromLatin1(W.metaObject()->className());
    }
    static QWidget *OpenMessage(const std::vector<QPointer<QWidget>> &Seen)
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || !qobject_cast<QDialog *>(w)) continue;
            if (std::find(Seen.begin(), Seen.end(), w) == Seen.end()) return w;
        }
        return nullptr;
    }
    void Tick()
    {
        if (FBusy) return;
        FBusy = true;
        Step();
        FBusy = false;
    }
    void Step()
    {
        if (FCurrent && !FCurrent->isVisible()) FCurrent = nullptr;
        if (FAheadTyped) MostHeld = std::max(MostHeld, quillon::TLinkWaits::HeldEvents());
        if (!FCurrent) {
            std::erase_if(FSeen, [](const QPointer<QWidget> &w) { return !w || !w->isVisible(); });
            QWidget *open = OpenMessage(FSeen);
            if (!open && !Ahead.empty() && !FAheadTyped && FNext == 1 && quillon::TLinkWaits::Waiting()) {
                FAheadTyped = true;
                for (const uint32_t key : Ahead) quillon::test::PressKey(key);
                MostHeld = std::max(MostHeld, quillon::TLinkWaits::HeldEvents());
                return;
            }
            if (!open) return;
            FSeen.push_back(open);
            FCurrent = open;
            FSent = false;
            FSteady = 0;
            FClock.start();
            Texts << TextOf(*open);
            auto *dialog = qobject_cast<QDialog *>(open);
            connect(dialog, &QDialog::finished, this, [this, dialog] {
                if (FForced) return;
                auto *box = qobject_cast<QMessageBox *>(dialog);
                if (box) Answers << ButtonName(box->standardButton(box->clickedButton()));
                else if (qobject_cast<TfrmComWarn *>(dialog)) Answers << QStringLiteral("closed");
                else Answers << (dialog->result() == QDialog::Accepted ? QStringLiteral("OK") : QStringLiteral("Cancel"));
            });
            return;
        }
        QWidget &w = *FCurrent;
        while (!FSent && FNext + 1 < Script.size() && Script[FNext].Optional &&
               !TextOf(w).contains(QLatin1String(Script[FNext].Holds)))
            ++FNext;
        const TAsk ask = FNext < Script.size() ? Script[FNext] : TAsk{"", TWay::Escape};
        if (!FSent) {
            // Shown, painted and holding the keyboard, as a tuner sees it before answering.
            const bool ready = w.windowHandle() && w.windowHandle()->isExposed() && w.isActiveWindow();
            if (!ready && FClock.elapsed() < 5000) return;
            // A click goes where the server shows the button, as a tuner's does.
            const bool clicks = ask.Way == TWay::Click || (ask.ClickFirst && !FEntered);
            if (clicks && !PlaceSettled(w) && FClock.elapsed() < 5000) return;
            if (!TextOf(w).contains(QLatin1String(ask.Holds)))
                Answers << QStringLiteral("unexpected message");
            if (WhileShown && !FEntered) WhileShown(w);
            if (!FCurrent) return;
            // A form's entry first; its answer once the form has taken it.
            if (!FEntered && (ask.ClickFirst || !ask.TypeFirst.empty())) {
                FEntered = true;
                if (ask.ClickFirst)
                    if (auto *child = w.findChild<QAbstractButton *>(QLatin1String(ask.ClickFirst))) {
                        FEntry = child;
                        quillon::test::ClickAt(child->mapToGlobal(child->rect().center()));
                    }
                for (const uint32_t key : ask.TypeFirst) quillon::test::PressKey(key);
                return;
            }
            if (FEntry && !FEntry->isChecked() && FClock.elapsed() < 5000) return;
            FEntered = false;
            FEntry = nullptr;
            ++FNext;
            FSent = true;
            FClock.restart();
            switch (ask.Way) {
            case TWay::Return: quillon::test::PressKey(kReturn); break;
            case TWay::Space: quillon::test::PressKey(kSpace); break;
            case TWay::Escape: quillon::test::PressKey(kEscape); break;
            case TWay::Click: {
                QAbstractButton *b = nullptr;
                if (auto *box = qobject_cast<QMessageBox *>(&w)) b = box->button(ask.Click);
                else if (auto *warn = qobject_cast<TfrmComWarn *>(&w)) b = warn->Button1;
                else if (ask.Click == QMessageBox::Ok) b = w.findChild<QPushButton *>(QStringLiteral("BitBtn1"));
                if (b) quillon::test::ClickAt(b->mapToGlobal(b->rect().center()));
                break;
            }
            }
            FWay = ask.Way;
            return;
        }
        // The input given: it closes the message, or the answerer does after a while.
        if (FClock.elapsed() < 8000) return;
        Answers << QStringLiteral("not closed by %1").arg(QLatin1String(WayName(FWay)));
        FForced = true;
        if (auto *dialog = qobject_cast<QDialog *>(&w)) dialog->done(QDialog::Rejected);
        FForced = false;
        FCurrent = nullptr;
    }

    // The window is where the program places it, on the server too, and has stayed
    // there a while (a tuner's look before the click): a window manager still placing
    // it (or taking a move the program asked for while it framed the window) would move
    // it under the pointer between aiming and clicking.
    bool PlaceSettled(QWidget &W)
    {
        const std::optional<QPoint> onServer = quillon::test::WindowOriginOnServer(W.winId());
        const QPoint known = W.mapToGlobal(QPoint(0, 0));
        if (!onServer || *onServer != known || known != FSteadyAt) {
            FSteady = 0;
            FSteadyAt = known;
            return false;
        }
        return ++FSteady >= 10;
    }

    QTimer FTimer;
    int FSteady = 0;
    QPoint FSteadyAt;
    size_t FNext = 0;
    QPointer<QWidget> FCurrent;
    std::vector<QPointer<QWidget>> FSeen;
    QElapsedTimer FClock;
    bool FSent = false;
    bool FBusy = false;
    bool FForced = false;
    bool FEntered = false;
    bool FAheadTyped = false;
    QPointer<QAbstractButton> FEntry;
    TWay FWay = TWay::Return;
};

// The share (0-100) of the window's pixels, outside Except (global), that the root
// window shows as the window paints them. Only the pixels where the window and Under
// (the screen it should be in front of) paint differently tell which is in front: a
// blank area both paint alike counts for neither.
// OnlyOverUnder: only the pixels over Under count.
int ShownShare(QWidget &Window, const QRect &Except, QWidget &Under, bool OnlyOverUnder = false)
{
    const QRect at(Window.mapToGlobal(QPoint(0, 0)), Window.size());
    const QImage server = quillon::test::GrabFromXServer(at).convertToFormat(QImage::Format_RGB32);
    const QImage own = Window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage under = Under.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint underAt = Under.mapToGlobal(QPoint(0, 0));
    if (server.size() != own.size()) return 0;
    int same = 0, counted = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            const QPoint global = at.topLeft() + QPoint(x, y);
            if (Except.contains(global)) continue;
            const QPoint inUnder = global - underAt;
            if (under.rect().contains(inUnder) ? under.pixel(inUnder) == own.pixel(x, y) : OnlyOverUnder) continue;
            ++counted;
            if (server.pixel(x, y) == own.pixel(x, y)) ++same;
        }
    return counted ? 100 * same / counted : 0;
}

// The commands a tuner gives on map 1 of the ignition screen (F4) that write the maps.
enum class TCommand {
    InsertColumn, // Ctrl+Right
    InsertRow,    // Ctrl+Down
    NewGrid,      // Ctrl+Alt+T, the form's "Create Columns" ticked
    TypedCell,    // "=" and a value typed, with a refused change of the columns kept
};

class AnswersOnXServer : public xdesktoptest::ProgramOnXDesktop
{
protected:
    // The command whose messages are answered (its blank planted where it moves it).
    virtual TCommand Command() const { return TCommand::InsertColumn; }
    void SetUp() override
    {
        StartOnDesktop("127.0.80.3", true, [this] {
            SeedEcuInsideRecords();
            fueltest::SeedTwelveByNineMaps(*sim);
        });
        if (!Started()) return;
        ignition = dm->Windows.As<TfrmIgnitionTune>(QStringLiteral("TfrmIgnitionTune"));
        ASSERT_NE(ignition, nullptr);
        map1 = ignition->IgnitionGrid;
        antiLag = ignition->AntiLagGrid;
        // Read From ECU with the screens there, the ignition screen (F4) in front.
        ASSERT_TRUE(dm->ReadTuneFromECU(false));
        Key(Qt::Key_F4);
        ASSERT_TRUE(quillon::test::WaitFor(
            [&] { return ignition->isVisible() && ignition->windowHandle() && ignition->windowHandle()->isExposed(); }));
        ASSERT_EQ(map1->ColCount(), 13) << dialogs.Texts().join(" | ").toStdString();
        // One blank 0 in the anti-lag map, which the ECU holds (outside its record), where
        // the command's change of map 1's columns (at column 3) or rows (at row 3) moves
        // it to a place the ECU does not hold it: the write rule refuses the whole change.
        // Read From ECU takes it in.
        if (PlantBlank) {
            const bool rows = Command() == TCommand::InsertRow;
            blankCol = rows ? 3 : antiLag->ECU_DescendingCols() ? 2 : 5;
            blankRow = !rows ? 3 : antiLag->ECU_DescendingRows() ? 2 : 5;
            blankAt = kAntiLag + 48 * uint32_t(antiLag->EcuRow(blankRow)) + uint32_t(antiLag->EcuColumn(blankCol));
            sim->WriteByte(Space::OffChip, blankAt, 0);
            ASSERT_TRUE(dm->ReadTuneFromECU(false));
            ASSERT_TRUE(quillon::test::WaitFor([&] { return antiLag->GetBaseValue(blankCol, blankRow) == 0; }));
        }
        // A value typed goes with the change of the columns the tuner kept, not sent.
        if (Command() == TCommand::TypedCell) {
            dialogs.Answers = {quillon::TMsgResult::Yes, quillon::TMsgResult::Yes};
            map1->SetCol(3);
            map1->SetRow(3);
            map1->insertColright(3);
            ASSERT_TRUE(map1->ChangePending()) << dialogs.Texts().join(" | ").toStdString();
        }
        if (QWidget *list = main().BreachListWindow()) list->close();
        dialogs.Messages.clear();
        sim->ClearLog();
        ecuOn = sim->ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize);
        ecuOff = sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize);
        UseProgramDialogs();
    }
    // Cell (3, 3) of map 1 clicked: the grid has the keyboard.
    void ClickMapOneCell() { ClickCell(*ignition, *map1, 3, 3); }
    // The command's keys, pressed on map 1.
    void GiveCommand()
    {
        switch (Command()) {
        case TCommand::InsertColumn: ASSERT_TRUE(quillon::test::PressKey(kRight, {kControl})); break;
        case TCommand::InsertRow: ASSERT_TRUE(quillon::test::PressKey(kDown, {kControl})); break;
        case TCommand::NewGrid: ASSERT_TRUE(quillon::test::PressKey('t', {kControl, kAlt})); break;
        case TCommand::TypedCell: ASSERT_TRUE(quillon::test::PressKey('=', {})); break;
        }
    }
    // Every message answered, each in its turn.
    void RunUntilAnswered(TAnswerer &Answerer)
    {
        EXPECT_TRUE(quillon::test::WaitFor([&] { return Answerer.Done(); }, 90000))
            << "asked: " << Answerer.Texts.join(" | ").toStdString();
    }
    // Once the refusal shows, and while every message after it shows: the list it names
    // in front of the screen, as the server shows it outside the message.
    void LookAtTheList(QWidget &Message)
    {
        const auto *box = qobject_cast<QMessageBox *>(&Message);
        if (box && box->text().contains(QLatin1String("Nothing was sent"))) refusalShown = true;
        if (!refusalShown) return;
        ExpectListShown(FrameRectOf(Message, QMargins()), box ? box->text() : QStringLiteral("a form"));
        // A picture of the screen as the tuner sees it, where asked for.
        if (const QByteArray folder = qgetenv("QUILLON_SNAPSHOT_DIR"); !folder.isEmpty() && box)
            quillon::test::CaptureScreen().save(QString::fromLocal8Bit(folder) + QStringLiteral("/refusal-%1-%2x%3.png")
                                                    .arg(++pictures)
                                                    .arg(Message.screen()->size().width())
                                                    .arg(Message.screen()->size().height()));
    }
    // The list of values outside their records: the root window's pixels over it, but for
    // Except (global), show it as it paints itself (nine in ten of those that tell it from
    // the ignition screen; the screen over it shows few of them).
    void ExpectListShown(const QRect &Except, const QString &When)
    {
        TfrmBreachList *list = main().BreachListWindow();
        if (!list) {
            ADD_FAILURE() << "no list window while " << When.toStdString();
            return;
        }
        int share = 0;
        const bool shown = quillon::test::WaitFor(
            [&] {
                share = list->isVisible() && list->windowHandle() && list->windowHandle()->isExposed()
                            ? ShownShare(*list, Except, *ignition)
                            : 0;
                return share >= 90;
            },
            5000);
        EXPECT_TRUE(shown) << "the screen shows " << share << " % of the list while " << When.toStdString();
    }
    // Nothing of the refused change reached the ECU.
    void ExpectEcuUntouched()
    {
        EXPECT_EQ(sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize), ecuOff) << "the ECU's maps";
        EXPECT_EQ(sim->ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize), ecuOn) << "the ECU's settings";
        EXPECT_EQ(EcuSpeedAxisEnd(), 0xFFFF) << "the ECU's axis: 12 speeds";
        if (PlantBlank) {
            EXPECT_EQ(sim->ReadByte(Space::OffChip, blankAt), 0);
        }
    }
    uint16_t EcuSpeedAxisEnd() { return sim->ReadWordBE(Space::OffChip, kSpeedAxis + 2 * 12); }

    bool PlantBlank = true;
    TfrmIgnitionTune *ignition = nullptr;
    TVykGrid *map1 = nullptr;
    TVykGrid *antiLag = nullptr;
    int blankCol = 0, blankRow = 0;
    uint32_t blankAt = 0;
    std::vector<uint8_t> ecuOn, ecuOff;
    bool refusalShown = false;
    int pictures = 0;
};

// A command the write rule refuses, each message it raises answered one way.
struct TRefusedCase
{
    const char *Name;
    TCommand Command;
    std::vector<TAsk> Asks;
    QStringList Answers; // what each closed with
    bool Kept;           // the refused change stays on the screens, not sent
    bool GoTo = false;   // then the list's Go To clicked
    bool Taken = false;  // not refused: the ECU takes the change (a new map of 11 speeds)
    // Typed while the maps are written (the ECU slow to answer), after the command's
    // question: they wait for the whole change, and answer none of its messages.
    std::vector<uint32_t> Ahead = {};
};

void PrintTo(const TRefusedCase &Case, std::ostream *Out) { *Out << Case.Name; }

class RefusedOnXServer : public AnswersOnXServer, public ::testing::WithParamInterface<TRefusedCase>
{
protected:
    TCommand Command() const override { return GetParam().Command; }
};

// The command's keys on map 1: its question or form, the refusal (which names the list
// of values outside their records, seen in front of the screen while it and every
// message after it shows, and once all are answered) and the keep-or-drop question,
// each answered with its key or button. Nothing of a refused change reaches the ECU; a
// new map as the form gives it is taken whole, with nothing more asked.
TEST_P(RefusedOnXServer, EveryMessageTakesItsKeysAndClicks)
{
    const TRefusedCase &k = GetParam();
    const int cols = map1->ColCount(), rows = map1->RowCount();
    ClickMapOneCell();
    if (HasFatalFailure()) return;
    TAnswerer answerer(k.Asks);
    answerer.WhileShown = [this](QWidget &M) { LookAtTheList(M); };
    answerer.Ahead = k.Ahead;
    // Slow answers: the write lasts while the keys are typed.
    if (!k.Ahead.empty()) {
        SetReceiveTimeout(1000);
        sim->SetFaults({.DelayMs = 300});
    }
    GiveCommand();
    if (HasFatalFailure()) return;
    RunUntilAnswered(answerer);
    sim->ClearFaults();
    if (!k.Ahead.empty()) {
        EXPECT_GE(answerer.MostHeld, 1) << "the keys came after the write";
        ASSERT_TRUE(quillon::test::WaitFor([] { return !quillon::TLinkWaits::Waiting(); }));
    }
    EXPECT_EQ(answerer.Answers.join(", ").toStdString(), k.Answers.join(", ").toStdString())
        << answerer.Texts.join(" | ").toStdString();
    const bool refused = k.Answers.size() > 1;
    EXPECT_EQ(refusalShown, refused) << answerer.Texts.join(" | ").toStdString();
    // Answered, the list stays in front of the screen while the refused change stays on
    // the screens; a change dropped takes the values the list named with it.
    if (refused && k.Kept) ExpectListShown({}, QStringLiteral("the screen takes the keyboard again"));
    if (refused && !k.Kept) {
        TfrmBreachList *list = main().BreachListWindow();
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(quillon::test::WaitFor([&] { return !list->isVisible(); })) << "the dropped change's list shows";
        EXPECT_EQ(list->List->rowCount(), 0);
        EXPECT_FALSE(list->GoToButton->isEnabled());
    }
    if (k.Taken) {
        // The form's 11 speeds, the end marker after them.
        EXPECT_EQ(map1->ColCount(), 12);
        EXPECT_EQ(sim->ReadWordBE(Space::OffChip, kSpeedAxis + 2 * 11), 0xFFFF);
        EXPECT_EQ(sim->ReadWordBE(Space::OffChip, kSpeedAxis + 2 * 10), map1->GetColumnRange(11));
    } else {
        ExpectEcuUntouched();
    }
    EXPECT_EQ(map1->ChangePending(), k.Kept);
    if (k.Command == TCommand::InsertColumn) {
        EXPECT_EQ(map1->ColCount(), k.Kept ? cols + 1 : cols);
    }
    if (k.Command == TCommand::InsertRow) {
        EXPECT_EQ(map1->RowCount(), k.Kept ? rows + 1 : rows);
    }
    if (k.Kept) ExpectEcuDiffers("the refused change kept on the screens, not sent");
    // Go To brings the screen to the front on the value's map, the list behind it.
    if (k.GoTo) {
        TfrmBreachList *list = main().BreachListWindow();
        ASSERT_NE(list, nullptr);
        QPushButton *go = list->GoToButton;
        ASSERT_TRUE(go->isEnabled());
        ASSERT_TRUE(quillon::test::ClickAt(go->mapToGlobal(go->rect().center())));
        EXPECT_TRUE(quillon::test::WaitFor([&] { return ignition->isActiveWindow() && antiLag->hasFocus(); }))
            << "active " << ignition->isActiveWindow() << " focus " << antiLag->hasFocus();
        int share = 100;
        EXPECT_TRUE(quillon::test::WaitFor([&] { return (share = ShownShare(*list, {}, *ignition, true)) < 50; }))
            << "the screen still shows " << share << " % of the list";
        // The list lies clear of the main window's link status and its Drop Changes (the
        // tuner reads and presses them next), whole on the screen, where the server
        // shows it.
        TfrmMain &m = main();
        ASSERT_TRUE(m.DropUnsent->isVisible()) << "the change kept, not sent, offers Drop Changes";
        const auto onScreen = [](const QWidget *W) { return QRect(W->mapToGlobal(QPoint(0, 0)), W->size()); };
        const QRect area = list->screen()->availableGeometry();
        QRect frame;
        const bool clear = quillon::test::WaitFor([&] {
            frame = FrameRectOf(*list, QMargins());
            const std::optional<QPoint> at = quillon::test::WindowOriginOnServer(list->winId());
            return at && *at == list->mapToGlobal(QPoint(0, 0)) && !frame.intersects(onScreen(m.Label4)) &&
                   !frame.intersects(onScreen(m.DropUnsent)) && area.contains(frame);
        });
        EXPECT_TRUE(clear) << "the list at " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                           << frame.height() << "; the status at " << onScreen(m.Label4).x() << ","
                           << onScreen(m.Label4).y() << ", Drop Changes at " << onScreen(m.DropUnsent).x() << ","
                           << onScreen(m.DropUnsent).y() << "; the screen " << area.width() << "x" << area.height();
        if (const QByteArray folder = qgetenv("QUILLON_SNAPSHOT_DIR"); !folder.isEmpty())
            quillon::test::CaptureScreen().save(QString::fromLocal8Bit(folder) + QStringLiteral("/goto-%1x%2.png")
                                                    .arg(area.width())
                                                    .arg(area.height()));
    }
}

constexpr const char *kColumnAsked = "insert a new column", *kRowAsked = "insert a new row",
                     *kRefusal = "Nothing was sent", *kKeepOrDrop = "did not take the new rows or columns";

// Every question with each of its keys and its buttons: the insertion's question and the
// keep-or-drop question (Yes and No), the refusal (OK); the form of a new map and the
// entry of a value (OK by Return and by a click).
const TRefusedCase kRefusedCases[] = {
    {"ColumnReturn",
     TCommand::InsertColumn,
     {{kColumnAsked, TWay::Return}, {kRefusal, TWay::Return}, {kKeepOrDrop, TWay::Return}},
     {"Yes", "OK", "Yes"},
     true,
     true},
    {"ColumnSpace",
     TCommand::InsertColumn,
     {{kColumnAsked, TWay::Space}, {kRefusal, TWay::Space}, {kKeepOrDrop, TWay::Space}},
     {"Yes", "OK", "Yes"},
     true},
    {"ColumnEscape", TCommand::InsertColumn, {{kColumnAsked, TWay::Escape}}, {"No"}, false},
    {"ColumnReturnThenEscape",
     TCommand::InsertColumn,
     {{kColumnAsked, TWay::Return}, {kRefusal, TWay::Escape}, {kKeepOrDrop, TWay::Escape}},
     {"Yes", "OK", "No"},
     false},
    {"ColumnClick",
     TCommand::InsertColumn,
     {{kColumnAsked, TWay::Click, QMessageBox::Yes},
      {kRefusal, TWay::Click, QMessageBox::Ok},
      {kKeepOrDrop, TWay::Click, QMessageBox::No}},
     {"Yes", "OK", "No"},
     false},
    {"RowKeys",
     TCommand::InsertRow,
     {{kRowAsked, TWay::Return}, {kRefusal, TWay::Space}, {kKeepOrDrop, TWay::Return}},
     {"Yes", "OK", "Yes"},
     true},
    {"RowSpace",
     TCommand::InsertRow,
     {{kRowAsked, TWay::Space}, {kRefusal, TWay::Escape}, {kKeepOrDrop, TWay::Space}},
     {"Yes", "OK", "Yes"},
     true},
    {"RowClick",
     TCommand::InsertRow,
     {{kRowAsked, TWay::Click, QMessageBox::Yes},
      {kRefusal, TWay::Click, QMessageBox::Ok},
      {kKeepOrDrop, TWay::Click, QMessageBox::Yes}},
     {"Yes", "OK", "Yes"},
     true},
    {"RowEscape", TCommand::InsertRow, {{kRowAsked, TWay::Escape}}, {"No"}, false},
    // Escape pressed twice while the new column goes to the ECU: the refusal and the
    // keep-or-drop question wait for the tuner's own answers.
    {"ColumnEscapesTypedAhead",
     TCommand::InsertColumn,
     {{kColumnAsked, TWay::Return}, {kRefusal, TWay::Return}, {kKeepOrDrop, TWay::Click, QMessageBox::Yes}},
     {"Yes", "OK", "Yes"},
     true,
     false,
     false,
     {kEscape, kEscape}},
    // A new map as the form gives it (11 speeds) is one the ECU takes: its OK by Return
    // and by a click, and nothing more is asked.
    {"NewGridReturn",
     TCommand::NewGrid,
     {{"TfrmCreateGrid", TWay::Return, QMessageBox::NoButton, "CheckBox1"}},
     {"OK"},
     false,
     false,
     true},
    {"NewGridClick",
     TCommand::NewGrid,
     {{"TfrmCreateGrid", TWay::Click, QMessageBox::Ok, "CheckBox1"}},
     {"OK"},
     false,
     false,
     true},
    {"NewGridEscape",
     TCommand::NewGrid,
     {{"TfrmCreateGrid", TWay::Escape, QMessageBox::NoButton, "CheckBox1"}},
     {"Cancel"},
     false},
    {"CellSpace",
     TCommand::TypedCell,
     {{"TfrmInput", TWay::Return, QMessageBox::NoButton, nullptr, {'5'}}, {kRefusal, TWay::Space}},
     {"OK", "OK"},
     true},
    {"CellClick",
     TCommand::TypedCell,
     {{"TfrmInput", TWay::Return, QMessageBox::NoButton, nullptr, {'5'}}, {kRefusal, TWay::Click, QMessageBox::Ok}},
     {"OK", "OK"},
     true},
};

INSTANTIATE_TEST_SUITE_P(Ways, RefusedOnXServer, ::testing::ValuesIn(kRefusedCases),
                         [](const ::testing::TestParamInfo<TRefusedCase> &Info) { return std::string(Info.param.Name); });

// A change of the columns refused and kept on each map screen (ignition map 1, then fuel
// map 1 with a cam 1/2 cell outside its record where the new column moves it), then
// Ctrl+X and a click on Yes to sending the changes first: nothing of the refused changes
// reaches the ECU, one message says what did not go and why (the values listed in
// their window), and the program stays open with both changes shown, not sent.
class QuitSendOnXServer : public AnswersOnXServer
{
protected:
    void SetUp() override
    {
        AnswersOnXServer::SetUp();
        if (!Started() || HasFatalFailure()) return;
        fuel = dm->Windows.Window(QStringLiteral("TfrmFuelTune"));
        ASSERT_NE(fuel, nullptr);
        fuelMap = fuel->findChild<TVykGrid *>(QStringLiteral("LoadGrid"));
        TVykGrid *cams = fuel->findChild<TVykGrid *>(QStringLiteral("ICamGrid"));
        ASSERT_TRUE(fuelMap && cams);
        const int c = cams->ECU_DescendingCols() ? 2 : 5, r = 3;
        sim->WriteByte(Space::OffChip, kCamMap + 48 * uint32_t(cams->EcuRow(r)) + uint32_t(cams->EcuColumn(c)), 255);
        // Read in with the program's scripted answers, as the base set-up reads.
        quillon::SetDialogs(&dialogs);
        ASSERT_TRUE(dm->ReadTuneFromECU(false));
        quillon::SetDialogs(&*widgets);
        ASSERT_TRUE(quillon::test::WaitFor([&] { return cams->GetBaseValue(c, r) == 255; }));
        if (QWidget *list = main().BreachListWindow()) list->close();
    }
    // Ctrl+Right on the map with the keyboard: Yes to the new column, OK to the refusal,
    // a click on Yes to keeping it.
    void RefusedColumnKept(TVykGrid &Map)
    {
        TAnswerer answerer({{kColumnAsked, TWay::Return}, {kRefusal, TWay::Return}, {kKeepOrDrop, TWay::Click, QMessageBox::Yes}});
        ASSERT_TRUE(quillon::test::PressKey(kRight, {kControl}));
        RunUntilAnswered(answerer);
        EXPECT_EQ(answerer.Answers.join(", ").toStdString(), "Yes, OK, Yes") << answerer.Texts.join(" | ").toStdString();
        ASSERT_TRUE(Map.ChangeRefused());
    }
    // A column inserted on ignition map 1 and one on fuel map 1 (F3), each refused and
    // kept.
    void BothRefusedColumnsKept()
    {
        ClickCell(*ignition, *map1, 3, 3);
        if (HasFatalFailure()) return;
        RefusedColumnKept(*map1);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(quillon::test::PressKey(0xffc0)); // F3
        ASSERT_TRUE(quillon::test::WaitFor(
            [&] { return fuel->isVisible() && fuel->windowHandle() && fuel->windowHandle()->isExposed(); }));
        ClickCell(*fuel, *fuelMap, 3, 3);
        if (HasFatalFailure()) return;
        RefusedColumnKept(*fuelMap);
    }
    static constexpr uint32_t kCamMap = 6144;
    QWidget *fuel = nullptr;
    TVykGrid *fuelMap = nullptr;
};

TEST_F(QuitSendOnXServer, RefusedChangesStayAndTheTunerIsToldWhy)
{
    if (!Started()) return;
    BothRefusedColumnsKept();
    if (HasFatalFailure()) return;
    const std::vector<uint8_t> on = sim->ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize);
    const std::vector<uint8_t> off = sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize);

    // Ctrl+X on the fuel map (File > Exit), a click on Yes to sending them first, then
    // Return on the message that follows.
    TAnswerer answerer({{"before quitting", TWay::Click, QMessageBox::Yes}, {"stay shown in red", TWay::Return}});
    ASSERT_TRUE(quillon::test::PressKey('x', {kControl}));
    RunUntilAnswered(answerer);
    EXPECT_EQ(answerer.Answers.join(", ").toStdString(), "Yes, OK") << answerer.Texts.join(" | ").toStdString();
    ASSERT_EQ(answerer.Texts.size(), 2) << answerer.Texts.join(" | ").toStdString();
    for (const char *piece : {"Nothing was sent to the ECU", "2 values outside their records", "All 2 are listed",
                              "the program stays open"})
        EXPECT_TRUE(answerer.Texts[1].contains(QLatin1String(piece))) << piece << "\n" << answerer.Texts[1].toStdString();
    EXPECT_EQ(sim->ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize), on);
    EXPECT_EQ(sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize), off);
    EXPECT_TRUE(main().isVisible());
    EXPECT_TRUE(map1->ChangePending());
    EXPECT_TRUE(fuelMap->ChangePending());
    ASSERT_NE(main().BreachListWindow(), nullptr);
    EXPECT_EQ(main().BreachListWindow()->List->rowCount(), 2);
    ExpectEcuDiffers("the refused changes stay shown, not sent");
}

// With both refused changes kept, a value typed on the fuel map: its commit first sends
// the changes waiting before it, each refused in its turn (the second once the tuner
// has answered the first's message, after the read of the ECU around it). One
// command, one message on the server: the second refusal joins the list the first
// named, whatever ran while that message was up and while the read waited.
TEST_F(QuitSendOnXServer, AValueTypedAfterTwoKeptChangesRaisesOneRefusal)
{
    if (!Started()) return;
    BothRefusedColumnsKept();
    if (HasFatalFailure()) return;
    if (QWidget *list = main().BreachListWindow()) list->close();
    ClickCell(*fuel, *fuelMap, 3, 3);
    if (HasFatalFailure()) return;
    const std::vector<uint8_t> on = sim->ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize);
    const std::vector<uint8_t> off = sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize);

    // "=" and 5 typed, Return on the entry, then Return on each message that shows.
    TAnswerer answerer({{"TfrmInput", TWay::Return, QMessageBox::NoButton, nullptr, {'5'}}, {kRefusal, TWay::Return}});
    ASSERT_TRUE(quillon::test::PressKey('=', {}));
    RunUntilAnswered(answerer);
    ASSERT_TRUE(quillon::test::WaitFor([] { return !quillon::TLinkWaits::Waiting(); }));
    EXPECT_EQ(answerer.Answers.join(", ").toStdString(), "OK, OK") << answerer.Texts.join(" | ").toStdString();
    ASSERT_EQ(answerer.Texts.size(), 2) << answerer.Texts.join(" | ").toStdString();
    EXPECT_TRUE(answerer.Texts[1].contains(QLatin1String(kRefusal))) << answerer.Texts[1].toStdString();
    // None left open.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && qobject_cast<QDialog *>(w)) << w->metaObject()->className();
    // The list holds both changes' values; nothing of them reached the ECU.
    ASSERT_NE(main().BreachListWindow(), nullptr);
    EXPECT_EQ(main().BreachListWindow()->List->rowCount(), 2);
    EXPECT_EQ(sim->ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize), on);
    EXPECT_EQ(sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize), off);
    EXPECT_TRUE(map1->ChangePending());
    EXPECT_TRUE(fuelMap->ChangePending());
    ExpectEcuDiffers("the refused changes stay shown, not sent");
}

// The ECU goes away while a change of the columns is written to it: the warning that
// says so takes its keys and its click while the write still waits, and the question
// of the insertion before it its Return.
class EcuGoneOnXServer : public AnswersOnXServer, public ::testing::WithParamInterface<TWay>
{
protected:
    void SetUp() override
    {
        PlantBlank = false;
        AnswersOnXServer::SetUp();
    }
};

TEST_P(EcuGoneOnXServer, TheWarningTakesItsKeysAndClickDuringTheWrite)
{
    ClickMapOneCell();
    if (HasFatalFailure()) return;
    port().WatchDogTimer()->setInterval(40);
    stream->Stop();
    sim->SetFaults({.Silent = true});
    // The blocks around the change are read first: that read goes unanswered and says
    // so, then the loss's warning comes. Where the loss is seen before the read gives
    // up (a slow machine), the link is off line when the read fails and only the
    // warning comes.
    TAnswerer answerer({{"insert a new column", TWay::Return},
                        {"could not be read", GetParam(), QMessageBox::Ok, nullptr, {}, true},
                        {"Communication Lost", GetParam()}});
    ASSERT_TRUE(quillon::test::PressKey(kRight, {kControl}));
    EXPECT_TRUE(quillon::test::WaitFor([&] { return answerer.Done(); }, 90000))
        << "asked: " << answerer.Texts.join(" | ").toStdString();
    const std::string answers = answerer.Answers.join(", ").toStdString();
    EXPECT_TRUE(answers == "Yes, OK, closed" || answers == "Yes, closed, closed" || answers == "Yes, closed")
        << answerer.Answers.join(", ").toStdString() << ": " << answerer.Texts.join(" | ").toStdString();
    // Nothing of the change reached the ECU.
    EXPECT_EQ(EcuSpeedAxisEnd(), 0xFFFF) << "the ECU's axis: 12 speeds";
    ExpectEcuDiffers("the ECU went away with the change not sent");
}

INSTANTIATE_TEST_SUITE_P(Ways, EcuGoneOnXServer, ::testing::Values(TWay::Return, TWay::Space, TWay::Escape, TWay::Click),
                         [](const ::testing::TestParamInfo<TWay> &Info) {
                             std::string n = WayName(Info.param);
                             return n == "a click" ? std::string("Click") : n;
                         });

// The ECU gone silent: the warning that says so shows while the program keeps looking for
// the ECU, and each look waits for an answer that does not come. The tuner answers the
// warning in the middle of such a wait, with each of its keys and with a click on its
// OK, through its own window as the X server hands it on: it closes then, not once the
// wait is over.
class LookingForTheEcuOnXServer : public AnswersOnXServer, public ::testing::WithParamInterface<TWay>
{
protected:
    void SetUp() override
    {
        PlantBlank = false;
        AnswersOnXServer::SetUp();
    }
};

TEST_P(LookingForTheEcuOnXServer, TheWarningTakesItsAnswerWhileALookWaits)
{
    TfrmComWarn *warn = ComWarnFormOf(*dm);
    ASSERT_NE(warn, nullptr);
    port().WatchDogTimer()->setInterval(40);
    stream->Stop();
    sim->SetFaults({.Silent = true});
    ASSERT_TRUE(quillon::test::WaitFor([&] { return warn->isVisible(); }, 15000));
    ASSERT_EQ(warn->Label1->text(), QStringLiteral("Communication Lost"));
    // Each look for the ECU waits a while for its answers.
    SetReceiveTimeout(400);
    // Whether a look was waiting when the warning closed.
    struct TCloseWatch : QObject
    {
        TVykComPort *Port = nullptr;
        int Closed = 0, ClosedWhileLooking = 0;
        bool eventFilter(QObject *, QEvent *Event) override
        {
            if (Event->type() == QEvent::Hide) {
                ++Closed;
                if (Port->Bussy()) ++ClosedWhileLooking;
            }
            return false;
        }
    } watch;
    watch.Port = &port();
    warn->installEventFilter(&watch);
    // Answered once a look runs and the warning has the keyboard: runs in the look's wait.
    bool answered = false, taken = true;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (answered || !port().Bussy() || !warn->isVisible() || !warn->windowHandle() ||
            !warn->windowHandle()->isExposed() || !warn->isActiveWindow())
            return;
        answered = true;
        switch (GetParam()) {
        case TWay::Return: taken = quillon::test::PressKey(kReturn); break;
        case TWay::Space: taken = quillon::test::PressKey(kSpace); break;
        case TWay::Escape: taken = quillon::test::PressKey(kEscape); break;
        case TWay::Click: taken = quillon::test::ClickAt(warn->Button1->mapToGlobal(warn->Button1->rect().center())); break;
        }
    });
    tick.start(20);
    EXPECT_TRUE(quillon::test::WaitFor([&] { return answered && watch.Closed > 0; }, 60000))
        << "answered " << answered << ", still shown " << warn->isVisible();
    tick.stop();
    warn->removeEventFilter(&watch);
    EXPECT_TRUE(taken) << "the server took the input";
    EXPECT_EQ(watch.ClosedWhileLooking, 1) << "closed only once the look's wait was over";
    EXPECT_FALSE(warn->isVisible());
    sim->ClearFaults();
}

INSTANTIATE_TEST_SUITE_P(Ways, LookingForTheEcuOnXServer,
                         ::testing::Values(TWay::Return, TWay::Space, TWay::Escape, TWay::Click),
                         [](const ::testing::TestParamInfo<TWay> &Info) {
                             std::string n = WayName(Info.param);
                             return n == "a click" ? std::string("Click") : n;
                         });

} // namespace xdesktop_answers
