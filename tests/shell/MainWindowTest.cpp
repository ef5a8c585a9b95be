// The main window's frame: its first showing, the timer that brings it back, the
// tree by model, the closing question, the function keys from any window, the
// styles, and snapshots of the windows of this folder.

#include "RevLimits.h"
#include "ShellWindowsFixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTabWidget>
#include <QTest>

#include "FrmAppSetup.h"
#include "FrmHelp.h"
#include "FunctionKeyFilter.h"
#include "GuiTestUtil.h"
#include "ShellRecords.h"
#include "VisualStyles.h"

using namespace shelltest;
using quillon::TMsgResult;

using MainWindowTest = ShellFixture;

namespace {

// A key pressed and released on a widget, through the application like a real one.
void KeyClick(QWidget *w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool press = true)
{
    const QString text = key == Qt::Key_A ? QStringLiteral("a") : QString();
    if (press) {
        QKeyEvent down(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(w, &down);
    }
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &up);
}

void SetShowForm(TVykComPort &p, int slot, bool show)
{
    const size_t off = size_t(slot) * TFormParameters::Size + TFormParameters::OffsetOf("ShowForm");
    p.ConfigImage[off] = show ? 1 : 0;
}

} // namespace

TEST_F(MainWindowTest, FirstShowingOpensTheTemplatesScreenAndLaysOutEveryScreen)
{
    StartDM({});
    // Records 0 and 2 not shown, 3 shown: auxiliary inputs and ignition hidden,
    // fuel shown, ECU Setup and auxiliary outputs left as they are.
    SetShowForm(port(), 3, true);
    SetShowForm(port(), 4, true);
    screen("TfrmAuxilaries").show();
    screen("TfrmIgnitionTune").show();
    screen("TfrmAuxOutputs").show();
    main().show();
    EXPECT_FALSE(screen("TfrmAuxilaries").isVisible());
    EXPECT_FALSE(screen("TfrmIgnitionTune").isVisible());
    EXPECT_TRUE(screen("TfrmFuelTune").isVisible());
    EXPECT_FALSE(screen("TfrmSetup").isVisible());
    EXPECT_TRUE(screen("TfrmAuxOutputs").isVisible());
    EXPECT_EQ(main().FrontScreen, &screen("TfrmFuelTune"));
    EXPECT_TRUE(main().FormInitialized);
    EXPECT_TRUE(main().Timer1->isActive());
    for (const auto &[name, form] : ScreenNames()) EXPECT_EQ(screen(name).LayoutMessages, 1) << name;

    // Later showings choose nothing again.
    screen("TfrmFuelTune").hide();
    main().hide();
    main().show();
    EXPECT_FALSE(screen("TfrmFuelTune").isVisible());
    EXPECT_EQ(screen("TfrmSetup").LayoutMessages, 2);
}

TEST_F(MainWindowTest, TimerBringsTheWindowBackOnceNoScreenIsOpen)
{
    StartDM({});
    main().show();
    main().hide();
    main().OpenScreens = 2;
    main().Timer1Timer();
    EXPECT_FALSE(main().isVisible());
    main().OpenScreens = 0;
    main().Timer1Timer();
    EXPECT_TRUE(main().isVisible());
}

TEST_F(MainWindowTest, TheTreeFollowsTheModel)
{
    StartDM({});
    main().show();
    for (const auto &[model, newer] : {std::pair{161, true}, std::pair{90, true}, std::pair{89, false},
                                       std::pair{81, false}}) {
        port().SetUnitType(uint16_t(model));
        main().FormActivate();
        EXPECT_EQ(main().TreeView1->isVisible(), newer) << model;
        EXPECT_EQ(main().TreeView2->isVisible(), !newer) << model;
        EXPECT_EQ(main().ActiveTree, newer ? main().TreeView1 : main().TreeView2);
    }
}

TEST_F(MainWindowTest, ClosingAsksAboutAChangedImage)
{
    struct Case { const char *what; bool changed; TMsgResult answer; QString file; bool closes; bool saved; };
    const QString tune = QDir(dir.path()).filePath("PELLAM Tunes/car.txt");
    const QString unwritable = QDir(dir.path()).filePath("no such folder/car.JTN");
    const Case cases[] = {
        {"unchanged", false, TMsgResult::Yes, QString(), true, false},
        {"cancel", true, TMsgResult::Cancel, QString(), false, false},
        {"no", true, TMsgResult::No, QString(), true, false},
        {"yes, save cancelled", true, TMsgResult::Yes, QString(), false, false},
        {"yes, save failed", true, TMsgResult::Yes, unwritable, false, false},
        {"yes, saved", true, TMsgResult::Yes, tune, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dm.reset();
        dialogs.Messages.clear();
        StartDM();
        main().show();
        // Rev limits as the level allows already: a save has nothing to tell.
        quillon::revlimits::CapImage(port().ParameterImage, port().ECUPELLAM());
        port().SetECUUpdated(c.changed);
        dialogs.Answers = {c.answer};
        dialogs.Files = {c.file};
        const bool linkOpen = port().ComPortOpen();
        const bool closed = main().close();
        EXPECT_EQ(closed, c.closes);
        // A failed save is reported as well.
        const bool failed = !c.file.isEmpty() && !c.saved;
        EXPECT_EQ(dialogs.Texts().size(), (c.changed ? 1 : 0) + (failed ? 1 : 0));
        if (c.changed) {
            EXPECT_EQ(dialogs.Texts()[0], "The ECU was updated. Do you want to save to file ?");
        }
        if (failed) {
            EXPECT_EQ(dialogs.Messages.back().Kind, quillon::TMsgKind::Error);
        }
        // Kept open: the link as it was. Closed: the link marked closed.
        EXPECT_EQ(port().ComPortOpen(), c.closes ? false : linkOpen);
        EXPECT_EQ(QFileInfo::exists(QDir(dir.path()).filePath("PELLAM Tunes/car.JTN")), c.saved);
        if (c.saved) {
            EXPECT_EQ(dialogs.FileRequests.back().Folder, dm->TunesFolder);
        }
    }
}

TEST_F(MainWindowTest, UnsavedHelpEditsKeepTheProgramOpen)
{
    StartDM();
    main().show();
    auto *help = qobject_cast<TfrmHelp *>(dm->Windows.Create("TfrmHelp"));
    ASSERT_NE(help, nullptr);
    help->FileUpdated = true;
    EXPECT_FALSE(main().close());
    EXPECT_EQ(dialogs.Texts(), QStringList{"Updates pending. Either Save or Cancel before closing screen"});
    help->FileUpdated = false;
    EXPECT_TRUE(main().close());
}

TEST(TuneFileNames, ExtensionCorrected)
{
    const std::pair<const char *, const char *> cases[] = {
        {"car.txt", "car.JTN"}, {"car.jtn", "car.jtn"}, {"car.ab", "car.ab.JTN"}, {"car", "car.JTN"},
        {"/t/x.y/car.JTN", "/t/x.y/car.JTN"}};
    for (const auto &[in, out] : cases) EXPECT_EQ(TfrmMain::TuneFileName(in), out) << in;
}

TEST_F(MainWindowTest, FunctionKeysReachTheHookFromAnyWindow)
{
    StartDM({});
    main().show();
    std::vector<int> keys;
    main().OnFunctionKey = [&](int n) { keys.push_back(n); };
    // An edit in another window has the focus: F2 (also with Shift) goes to the hook,
    // never to the edit; releases and other keys pass.
    QWidget other;
    auto *edit = new QLineEdit(&other);
    other.show();
    edit->setFocus();
    KeyClick(edit, Qt::Key_F2);
    KeyClick(edit, Qt::Key_F2, Qt::ShiftModifier);
    KeyClick(edit, Qt::Key_F10);
    KeyClick(&main(), Qt::Key_F1);
    KeyClick(edit, Qt::Key_F11);
    KeyClick(edit, Qt::Key_A);
    KeyClick(edit, Qt::Key_F3, Qt::NoModifier, false);
    EXPECT_EQ(keys, (std::vector<int>{2, 2, 10, 1}));
    EXPECT_EQ(edit->text(), "a");
    // The keys are the program's only while the main window exists.
    dm->Windows.DestroyAll();
    KeyClick(edit, Qt::Key_F2);
    EXPECT_EQ(keys.size(), 4u);
}

TEST_F(MainWindowTest, StylesAndSnapshots)
{
    using namespace quillon::shell;
    EXPECT_EQ(StyleNames(), (QStringList{"Amakrits", "Amethyst Kamri", "Windows"}));
    StartDM({});
    // The main window took the settings' style (default "Amethyst Kamri").
    EXPECT_EQ(CurrentStyleName(), "Amethyst Kamri");
    EXPECT_FALSE(ApplyStyle("Nope"));
    EXPECT_EQ(CurrentStyleName(), "Amethyst Kamri");

    port().SetUnitType(161);
    main().FormActivate();
    main().resize(244, 720);
    for (const QString &style : StyleNames()) {
        ASSERT_TRUE(ApplyStyle(style));
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), FindStyle(style)->Window);
        const QString tag = QString(style).remove(' ');
        quillon::test::SaveSnapshot(&main(), "TfrmMain-" + tag);
        Tfrmwarning &wait = *WarningFormOf(*dm);
        wait.Warningmessage = "Please Wait While Loading From ECU";
        wait.show();
        wait.ProgressBar1->setValue(12);
        quillon::test::SaveSnapshot(&wait, "Tfrmwarning-" + tag);
        wait.close();
        TfrmComWarn &warn = *ComWarnFormOf(*dm);
        warn.Label1->setText("Communication Lost");
        quillon::test::SaveSnapshot(&warn, "TfrmComWarn-" + tag);
        warn.close();
    }
    // On line, recording, with the status the link writes.
    ApplyStyle("Amethyst Kamri");
    main().ECUConnected->SetActive(true);
    main().Label4->setText("On Line");
    main().lbVersion->setText("161.22.0.1.");
    main().Label3->setText("Lvl 3. BA");
    main().Label11->setText("14/03/2024  10:12");
    main().ShowAcquisition(true);
    main().Label9->show();
    quillon::test::SaveSnapshot(&main(), "TfrmMain-OnLineRecording");
    TfrmComWarn &warn = *ComWarnFormOf(*dm);
    warn.Label1->setText("Injectors not activating because throttle position is at 100%");
    quillon::test::SaveSnapshot(&warn, "TfrmComWarn-Throttle");
}

namespace {

// Where a group box draws its title and its frame, as its style lays them out.
QRect GroupBoxPart(const QGroupBox &Box, QStyle::SubControl Part)
{
    QStyleOptionGroupBox opt;
    opt.initFrom(&Box);
    opt.text = Box.title();
    opt.lineWidth = 1;
    opt.textAlignment = Box.alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return Box.style()->subControlRect(QStyle::CC_GroupBox, &opt, Part, &Box);
}

bool HasColour(const QImage &Image, const QRect &Area, const QColor &Colour)
{
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x)
            if (Image.pixel(x, y) == Colour.rgb()) return true;
    return false;
}

} // namespace

// Each style's colours reach what it draws itself: a group box's frame and title, a
// progress bar's frame, done part and track, and the menu bar's open menu; with no
// style sheet over the whole program.
TEST_F(MainWindowTest, EachStyleDrawsGroupBoxesProgressBarsAndTheOpenMenuInItsColours)
{
    using namespace quillon::shell;
    StartDM({});
    main().show();
    EXPECT_TRUE(qApp->styleSheet().isEmpty()) << qApp->styleSheet().toStdString();
    main().OperationalParameters1->trigger();
    auto &setup = *dm->Windows.As<TfrmAppSetup>("TfrmAppSetup");
    setup.PageControl1->setCurrentIndex(0);
    auto *laptop = setup.findChild<QGroupBox *>("LaptopBox");
    ASSERT_NE(laptop, nullptr);
    Tfrmwarning &wait = *WarningFormOf(*dm);
    wait.show();
    wait.ProgressBar1->setRange(0, 30);
    wait.ProgressBar1->setValue(15);
    QMenuBar *bar = main().findChildren<QMenuBar *>().value(0);
    ASSERT_NE(bar, nullptr);
    for (const QString &name : StyleNames()) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(ApplyStyle(name));
        const TVisualStyle &s = *FindStyle(name);

        const QImage box = quillon::test::GrabRgb(laptop);
        const int frameTop = GroupBoxPart(*laptop, QStyle::SC_GroupBoxFrame).top();
        const int middle = (frameTop + box.height()) / 2;
        EXPECT_EQ(QColor(box.pixel(0, middle)), s.Border);
        EXPECT_EQ(QColor(box.pixel(box.width() - 1, middle)), s.Border);
        EXPECT_EQ(QColor(box.pixel(box.width() / 2, frameTop)), s.Border);
        EXPECT_EQ(QColor(box.pixel(box.width() / 2, box.height() - 1)), s.Border);
        EXPECT_EQ(QColor(box.pixel(box.width() / 2, frameTop - 1)), s.Window) << "nothing drawn above the frame";
        EXPECT_TRUE(HasColour(box, GroupBoxPart(*laptop, QStyle::SC_GroupBoxLabel), s.Text)) << "the title";

        const QImage progress = quillon::test::GrabRgb(wait.ProgressBar1);
        const int w = progress.width(), h = progress.height();
        EXPECT_EQ(QColor(progress.pixel(0, h / 2)), s.Border);
        EXPECT_EQ(QColor(progress.pixel(w / 2, 0)), s.Border);
        EXPECT_EQ(QColor(progress.pixel(2, h / 2)), s.Highlight) << "half done";
        EXPECT_EQ(QColor(progress.pixel(w / 2 - 3, h / 2)), s.Highlight);
        EXPECT_EQ(QColor(progress.pixel(w / 2 + 3, h / 2)), s.Base) << "half to go";
        EXPECT_EQ(QColor(progress.pixel(w - 3, h / 2)), s.Base);

        // The File menu opened as a tuner opens it: its entry is the highlight with the
        // highlighted text's colour on it.
        QAction *file = main().File1->menuAction();
        const QRect entry = bar->actionGeometry(file);
        QTest::mouseClick(bar, Qt::LeftButton, {}, entry.center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return main().File1->isVisible(); }));
        const QImage menuBar = quillon::test::GrabRgb(bar);
        EXPECT_EQ(QColor(menuBar.pixel(entry.topLeft())), s.Highlight);
        EXPECT_EQ(QColor(menuBar.pixel(entry.bottomRight())), s.Highlight);
        EXPECT_TRUE(HasColour(menuBar, entry, s.HighlightedText));
        main().File1->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !main().File1->isVisible(); }));
    }
    wait.close();
    setup.close();
}

// A group box keeps its title above its frame and its contents below both, whatever
// its font: a tuner's large system font, or a font of the box's own.
// A spin box stands as high as the line edits and buttons on its row, in every style and
// font: its inner edit adds no room to the spin box's own frame.
TEST_F(MainWindowTest, SpinBoxesStandAsHighAsTheLineEditsBesideThem)
{
    using namespace quillon::shell;
    StartDM({});
    struct TBack
    {
        QFont Font = QApplication::font();
        QString Style = CurrentStyleName();
        ~TBack()
        {
            QApplication::setFont(Font);
            ApplyStyle(Style);
        }
    } back;
    for (const QString &name : StyleNames())
        for (const int points : {9, 14}) {
            SCOPED_TRACE(testing::Message() << name.toStdString() << ", " << points << " pt");
            ASSERT_TRUE(ApplyStyle(name));
            QFont font = back.Font;
            font.setPointSize(points);
            QApplication::setFont(font);
            QWidget row;
            QLineEdit edit(&row);
            QSpinBox spin(&row);
            QDoubleSpinBox fraction(&row);
            EXPECT_EQ(spin.sizeHint().height(), edit.sizeHint().height());
            EXPECT_EQ(fraction.sizeHint().height(), edit.sizeHint().height());
            EXPECT_EQ(spin.minimumSizeHint().height(), edit.minimumSizeHint().height());
        }
}

TEST_F(MainWindowTest, AGroupBoxKeepsItsTitleAboveItsFrameInAnyFont)
{
    StartDM({});
    main().show();
    // The program's font again whatever happens here.
    struct TFontBack
    {
        QFont Font = QApplication::font();
        ~TFontBack() { QApplication::setFont(Font); }
    } back;
    struct Case
    {
        int Points;
        bool Bold;
        bool BoxesOnly; // the boxes' own font, the program's left as it is
    };
    for (const Case c : {Case{9, false, false}, Case{14, true, false}, Case{24, false, false}, Case{20, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.Points << (c.Bold ? " bold" : "") << (c.BoxesOnly ? " boxes only" : ""));
        QFont font = back.Font;
        font.setPointSize(c.Points);
        font.setBold(c.Bold);
        QApplication::setFont(c.BoxesOnly ? back.Font : font);
        main().OperationalParameters1->trigger();
        auto &setup = *dm->Windows.As<TfrmAppSetup>("TfrmAppSetup");
        setup.PageControl1->setCurrentIndex(0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
        const QList<QGroupBox *> boxes = setup.PageControl1->currentWidget()->findChildren<QGroupBox *>();
        ASSERT_GE(boxes.size(), 3);
        for (QGroupBox *box : boxes) {
            SCOPED_TRACE(box->title().toStdString());
            if (c.BoxesOnly) box->setFont(font);
            ASSERT_TRUE(QTest::qWaitFor([&] { return box->fontMetrics().height() == QFontMetrics(font).height(); }));
            const QRect title = GroupBoxPart(*box, QStyle::SC_GroupBoxLabel);
            const int frameTop = GroupBoxPart(*box, QStyle::SC_GroupBoxFrame).top();
            EXPECT_LT(title.bottom(), frameTop) << "the title above the frame";
            EXPECT_GT(box->contentsRect().top(), frameTop) << "the contents below it";
            for (QWidget *child : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (!child->isVisible()) continue;
                EXPECT_GT(child->y(), frameTop) << child->metaObject()->className();
            }
            const QImage drawn = quillon::test::GrabRgb(box);
            const quillon::shell::TVisualStyle &style = *quillon::shell::FindStyle(quillon::shell::CurrentStyleName());
            EXPECT_EQ(QColor(drawn.pixel(drawn.width() - 4, frameTop)), style.Border);
            if (c.BoxesOnly) box->setFont(QFont());
        }
        setup.close();
    }
}
