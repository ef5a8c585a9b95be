// The main window's navigation with its widgets: every tree node and menu item
// reaches its window (or is disabled while that window does not exist), the
// function keys from any window, the tune analyser docked into the fuel screen, and
// the count of open screens that brings the main window back.

#include "ShellWindowsFixture.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include "DisplayGauges.h"
#include "FrmAppSetup.h"
#include "FrmLockECU.h"
#include "Navigation.h"
#include "WrapMenuBar.h"

using namespace shelltest;
using namespace quillon::shell;

namespace {

void PressKey(QWidget *w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool release = true)
{
    QKeyEvent down(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &down);
    if (!release) return;
    QKeyEvent up(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &up);
}

void ReleaseKey(QWidget *w, Qt::Key key)
{
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

// Page controls as the real screens name them, each with plenty of pages.
void AddPageControls(QWidget *screen)
{
    for (const char *name : {"PageControl1", "PageControl2", "PageControl3", "PageControl4", "PageControl5",
                             "PageControl6", "PageControl12"}) {
        auto *tabs = new QTabWidget(screen);
        tabs->setObjectName(QString::fromLatin1(name));
        for (int i = 0; i < 16; ++i) tabs->addTab(new QWidget, QString::number(i));
    }
}

// The page a screen's page control shows, whatever kind of page control it is.
int PageOf(QWidget *screen, const QString &control)
{
    const QObject *pages = screen->findChild<QObject *>(control);
    return pages ? pages->property("currentIndex").toInt() : -1;
}

// The fuel and ignition screens' graph page and the panel the tune analyser docks into.
struct AnalyserParts
{
    QTabWidget *Tabs = nullptr;
    QWidget *GraphPage = nullptr;
    QWidget *AnalyserPanel = nullptr;
};

AnalyserParts AddAnalyserParts(QWidget *screen)
{
    AnalyserParts p;
    p.Tabs = new QTabWidget(screen);
    p.Tabs->setObjectName(QStringLiteral("PageControl7"));
    p.Tabs->addTab(new QWidget, QStringLiteral("Map"));
    p.GraphPage = new QWidget;
    p.GraphPage->setObjectName(QStringLiteral("GraphPage"));
    p.Tabs->addTab(p.GraphPage, QStringLiteral("Graph"));
    p.AnalyserPanel = new QWidget(screen);
    p.AnalyserPanel->setObjectName(QStringLiteral("AnalyserPanel"));
    p.AnalyserPanel->hide();
    return p;
}

} // namespace

// Takes the files the program hands to the desktop.
class TUrlCatcher : public QObject
{
    Q_OBJECT
public:
    QString Opened;
    Q_INVOKABLE void Open(const QUrl &u) { Opened = u.toLocalFile(); }
};

class MainNavigationTest : public ShellFixture
{
protected:
    // The data module with every screen, the log analyser and the windows other
    // libraries build; the main window shown.
    void StartAll(bool WithOthers = true)
    {
        StartDM({});
        for (const auto &[name, form] : ScreenNames()) AddPageControls(&screen(name));
        analyser = new TFakeAnalyser(*dm, calls);
        dm->Windows.Add("TMainForm", analyser);
        if (WithOthers) {
            for (const char *name : {"TfrmSDCard", "TfrmInjectorCalc"}) {
                auto *w = new QWidget;
                w->setObjectName(QString::fromLatin1(name));
                dm->Windows.Add(QString::fromLatin1(name), w);
            }
        }
        main().show();
    }
    QWidget *Window(const char *name) { return dm->Windows.Window(QString::fromLatin1(name)); }
    QTreeWidgetItem *Node(const char *text) { return TfrmMain::FindTreeNode(main().ActiveTree, text, false); }

    TFakeAnalyser *analyser = nullptr;
};

TEST_F(MainNavigationTest, EveryTreeNodeReachesItsScreenAndPage)
{
    StartAll();
    for (QTreeWidget *tree : {main().TreeView1, main().TreeView2}) {
        SCOPED_TRACE(tree->objectName().toStdString());
        int nodes = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            QTreeWidgetItem *node = *it;
            const nav::TNavPath path = TfrmMain::NodePath(node);
            const nav::TNavCommand cmd = nav::TreeClick(path, false);
            SCOPED_TRACE(node->text(0).toStdString());
            ++nodes;
            EXPECT_FALSE(node->isDisabled());
            // The analysers have their own test.
            if (cmd.Action == nav::TNavAction::TuneAnalyser || cmd.Action == nav::TNavAction::LogAnalyserToggle)
                continue;
            QWidget *before = main().FrontScreen;
            QWidget *target = cmd.Screen.isEmpty() ? nullptr : dm->Windows.Window(cmd.Screen);
            const bool wasVisible = target && target->isVisible();
            tree->setCurrentItem(node);
            main().TreeView1Click(tree);
            switch (cmd.Action) {
            case nav::TNavAction::None: EXPECT_EQ(main().FrontScreen, before); break;
            case nav::TNavAction::ToggleGaugeScreen:
                EXPECT_EQ(target->isVisible(), !wasVisible);
                EXPECT_EQ(main().FrontScreen, before);
                break;
            default:
                ASSERT_NE(target, nullptr);
                EXPECT_TRUE(target->isVisible());
                EXPECT_EQ(main().FrontScreen, target);
                EXPECT_EQ(target->windowTitle(), node->text(0));
                // Only the front screen shows besides the gauge screen.
                for (const auto &[name, form] : ScreenNames()) {
                    if (std::string(name) != "TfrmDisplayGauges" && &screen(name) != target) {
                        EXPECT_FALSE(screen(name).isVisible()) << name;
                    }
                }
                // The command's pages, each step seeing the ones before it.
                std::map<QString, int> pages;
                for (const nav::TPageStep &step : cmd.Pages) {
                    if (!step.OnlyWhenControl.isEmpty()) {
                        const auto it = pages.find(step.OnlyWhenControl);
                        const int now = it != pages.end() ? it->second : PageOf(target, step.OnlyWhenControl);
                        if (now != step.OnlyWhenIndex) continue;
                    }
                    pages[step.Control] = step.Index;
                }
                for (const auto &[control, page] : pages) EXPECT_EQ(PageOf(target, control), page) << control.toStdString();
            }
        }
        EXPECT_EQ(nodes, 75);
    }
}

TEST_F(MainNavigationTest, PagesTheUserSees)
{
    StartAll();
    QWidget *aux = Window("TfrmAuxilaries");
    QWidget *fuel = Window("TfrmFuelTune");
    QWidget *ign = Window("TfrmIgnitionTune");
    struct Case { const char *node; QWidget *screen; std::vector<std::pair<const char *, int>> pages; };
    const Case cases[] = {
        // Nitrous is a digital input.
        {"Nos Control", aux, {{"PageControl1", 1}}},
        {"CLosed Loop Lambda", aux, {{"PageControl1", 4}}},
        {"Digital Input Control", aux, {{"PageControl1", 1}}},
        {"Fuel Map 2", fuel, {{"PageControl2", 0}, {"PageControl4", 1}}},
        // Trims: the second page of fuel maps, its own sub-pages.
        {"Fuel Trims", fuel, {{"PageControl2", 1}}},
        {"Staged Injection", fuel, {{"PageControl2", 12}}},
        {"Ign. Map 2", ign, {{"PageControl2", 0}, {"PageControl5", 1}}},
        {"Turbo Antilag Timing", ign, {{"PageControl2", 4}}},
        {"Knock Sensors", Window("TfrmTempCal"), {{"PageControl12", 5}}},
        {"Electric Throttle", Window("TfrmAuxOutputs"), {{"PageControl1", 1}}},
        {"Real Time Clock", Window("TfrmSetup"), {{"PageControl1", 4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.node);
        main().ClickNode(Node(c.node), false);
        EXPECT_TRUE(c.screen->isVisible());
        for (const auto &[control, page] : c.pages) EXPECT_EQ(PageOf(c.screen, control), page) << control;
    }
    // "Map 2" of the fuel trims: the trims' own page control, the maps' left alone.
    fuel->findChild<QTabWidget *>("PageControl4")->setCurrentIndex(3);
    main().ClickNode(TfrmMain::FindTreeNode(main().ActiveTree, "Fuel Trims", false)->child(1), false);
    EXPECT_EQ(PageOf(fuel, "PageControl2"), 1);
    EXPECT_EQ(PageOf(fuel, "PageControl3"), 1);
    EXPECT_EQ(PageOf(fuel, "PageControl4"), 3);

    // The mouse on "Special Functions (F6)" selects turbo anti-lag, even when the
    // screen is already in front; F6 then changes nothing.
    auto *auxPages = aux->findChild<QTabWidget *>("PageControl1");
    auxPages->setCurrentIndex(0);
    main().ClickNode(Node("Special Functions (F6)"), false);
    EXPECT_EQ(auxPages->currentIndex(), 2);
    auxPages->setCurrentIndex(0);
    main().ClickNode(Node("Special Functions (F6)"), false);
    EXPECT_EQ(auxPages->currentIndex(), 2);
    auxPages->setCurrentIndex(0);
    PressKey(&main(), Qt::Key_F6);
    EXPECT_EQ(auxPages->currentIndex(), 0);
    EXPECT_EQ(main().FrontScreen, aux);
    // From another screen, F6 opens engine protection.
    PressKey(&main(), Qt::Key_F3);
    EXPECT_FALSE(aux->isVisible());
    PressKey(&main(), Qt::Key_F6);
    EXPECT_TRUE(aux->isVisible());
    EXPECT_EQ(auxPages->currentIndex(), 3);

    // A front screen closed with its own close box comes back with its root.
    aux->close();
    main().ClickNode(Node("Auxiliary Inputs (F5)"), false);
    EXPECT_TRUE(aux->isVisible());
    EXPECT_EQ(main().FrontScreen, aux);

    // "Logging Settings": the setup dialog on its data-acquisition page.
    port().SetUnitType(81);
    main().FormActivate();
    ASSERT_EQ(main().ActiveTree, main().TreeView2);
    main().ClickNode(Node("Logging Settings"), false);
    auto *setup = dm->Windows.As<TfrmAppSetup>("TfrmAppSetup");
    EXPECT_TRUE(setup->isVisible());
    EXPECT_EQ(setup->PageControl1->currentIndex(), 4);
    EXPECT_EQ(main().FrontScreen, setup);
    EXPECT_FALSE(aux->isVisible());
    setup->close();
}

TEST_F(MainNavigationTest, NodesAndMenuItemsOfMissingWindowsAreDisabledNotHidden)
{
    WithoutScreens = {"TfrmSetup", "TfrmFuelTune", "TfrmIgnitionTune", "TfrmAuxilaries", "TfrmTempCal",
                      "TfrmAuxOutputs"};
    StartDM({});
    main().show();
    // The gauge screen exists; everything else of the trees but the analyser root
    // and the setup dialog's node waits for its window.
    QStringList enabled;
    for (QTreeWidgetItemIterator it(main().TreeView1); *it; ++it) {
        EXPECT_FALSE((*it)->isHidden());
        if (!(*it)->isDisabled()) enabled << (*it)->text(0);
    }
    EXPECT_EQ(enabled, (QStringList{"Display Gauges (F8)", "Analyser (F9)", "Logging Setings"}));
    for (QAction *a : {main().SDCardManager1, main().InjectorSizeCalculator1}) {
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        EXPECT_TRUE(a->isVisible()) << a->text().toStdString();
    }
    for (QAction *a : {main().OperationalParameters1, main().About1, main().Shortcuts1, main().LockUnlockECU1,
                       main().OpenTuneFile1, main().QuillonManual1, main().InteractiveHelp1, main().HelpEditor1})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // Keys and clicks for missing screens do nothing.
    for (Qt::Key k : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F9,
                      Qt::Key_F10})
        PressKey(&main(), k);
    main().ClickNode(Node("Fuel Map 1"), false);
    main().ToggleTuneAnalyser("Tune Analyser");
    main().ToggleLogAnalyser("Log Data Analyser");
    EXPECT_EQ(main().FrontScreen, nullptr);
    // The gauge screen is there.
    PressKey(&main(), Qt::Key_F8);
    EXPECT_TRUE(screen("TfrmDisplayGauges").isVisible());
}

TEST_F(MainNavigationTest, FunctionKeysFromAnyWindow)
{
    StartAll();
    QWidget other;
    auto *edit = new QLineEdit(&other);
    other.show();
    edit->setFocus();
    QWidget *keys = Window("TfrmShortcuts");
    const std::pair<Qt::Key, const char *> screens[] = {
        {Qt::Key_F2, "TfrmSetup"},      {Qt::Key_F3, "TfrmFuelTune"}, {Qt::Key_F4, "TfrmIgnitionTune"},
        {Qt::Key_F5, "TfrmAuxilaries"}, {Qt::Key_F7, "TfrmTempCal"},  {Qt::Key_F10, "TfrmAuxOutputs"},
    };
    for (const auto &[key, name] : screens) {
        SCOPED_TRACE(name);
        PressKey(edit, key);
        EXPECT_EQ(main().FrontScreen, Window(name));
        EXPECT_TRUE(Window(name)->isVisible());
        EXPECT_EQ(Window(name)->windowTitle(), nav::FunctionKeyRoot(int(key) - int(Qt::Key_F1) + 1));
    }
    // Shift+F2 does what F2 does; releasing F2 alone does nothing.
    PressKey(edit, Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(main().FrontScreen, Window("TfrmSetup"));
    ReleaseKey(edit, Qt::Key_F3);
    EXPECT_EQ(main().FrontScreen, Window("TfrmSetup"));
    // F1 toggles the short-cut window, F8 the gauge screen (the front screen stays).
    PressKey(edit, Qt::Key_F1);
    EXPECT_TRUE(keys->isVisible());
    PressKey(edit, Qt::Key_F1);
    EXPECT_FALSE(keys->isVisible());
    PressKey(edit, Qt::Key_F8);
    EXPECT_TRUE(Window("TfrmDisplayGauges")->isVisible());
    PressKey(edit, Qt::Key_F8);
    EXPECT_FALSE(Window("TfrmDisplayGauges")->isVisible());
    EXPECT_EQ(main().FrontScreen, Window("TfrmSetup"));
    // F9 away from the fuel screen: the log analyser in front, then hidden again.
    PressKey(edit, Qt::Key_F9);
    EXPECT_TRUE(analyser->isVisible());
    EXPECT_EQ(main().FrontScreen, analyser);
    EXPECT_FALSE(Window("TfrmSetup")->isVisible());
    EXPECT_EQ(analyser->windowTitle(), "Analyser (F9)");
    PressKey(edit, Qt::Key_F9);
    EXPECT_FALSE(analyser->isVisible());
    // The key went no further.
    EXPECT_EQ(edit->text(), "");
}

TEST_F(MainNavigationTest, TheTuneAnalyserDocksIntoTheFuelScreen)
{
    StartAll();
    QWidget *fuel = Window("TfrmFuelTune");
    const AnalyserParts fp = AddAnalyserParts(fuel);
    const AnalyserParts ip = AddAnalyserParts(Window("TfrmIgnitionTune"));
    ip.AnalyserPanel->show();
    ip.Tabs->setTabVisible(1, false);

    PressKey(&main(), Qt::Key_F3);
    ASSERT_EQ(main().FrontScreen, fuel);
    PressKey(&main(), Qt::Key_F9);
    EXPECT_EQ(analyser->parentWidget(), fp.AnalyserPanel);
    EXPECT_TRUE(analyser->TuneAnalyserMode);
    EXPECT_TRUE(analyser->isVisible());
    EXPECT_TRUE(fp.AnalyserPanel->isVisible());
    EXPECT_FALSE(fp.Tabs->isTabVisible(1));
    EXPECT_EQ(analyser->windowTitle(), "Analyser (F9)");
    EXPECT_EQ(main().FrontScreen, fuel);

    PressKey(&main(), Qt::Key_F9);
    EXPECT_FALSE(analyser->isVisible());
    EXPECT_EQ(analyser->parentWidget(), nullptr);
    EXPECT_TRUE(analyser->isWindow());
    EXPECT_FALSE(analyser->TuneAnalyserMode);
    EXPECT_TRUE(fp.Tabs->isTabVisible(1));
    EXPECT_FALSE(fp.AnalyserPanel->isVisible());
    // Undocking restores both screens' graphs.
    EXPECT_TRUE(ip.Tabs->isTabVisible(1));
    EXPECT_TRUE(ip.AnalyserPanel->isHidden());

    // The node "Tune Analyser" docks the same way; "Log Data Analyser" then takes it
    // out, hides the fuel screen and brings the analyser to the front on its own.
    main().ClickNode(TfrmMain::FindTreeNode(main().ActiveTree, "Analyser (F9)", false)->child(1), false);
    EXPECT_EQ(analyser->parentWidget(), fp.AnalyserPanel);
    EXPECT_EQ(analyser->windowTitle(), "Tune Analyser");
    // Showing (docked), so the log-analyser node hides it; the next click brings it
    // out on its own.
    main().ClickNode(Node("Log Data Analyser"), false);
    EXPECT_FALSE(analyser->isVisible());
    main().ClickNode(Node("Log Data Analyser"), false);
    EXPECT_TRUE(analyser->isVisible());
    EXPECT_TRUE(analyser->isWindow());
    EXPECT_EQ(analyser->windowTitle(), "Log Data Analyser");
    EXPECT_FALSE(fuel->isVisible());
    EXPECT_EQ(main().FrontScreen, analyser);
    EXPECT_FALSE(analyser->TuneAnalyserMode);
    main().ClickNode(Node("Log Data Analyser"), false);
    EXPECT_FALSE(analyser->isVisible());
    // The tune analyser does not dock into any other screen.
    PressKey(&main(), Qt::Key_F4);
    main().ToggleTuneAnalyser("Tune Analyser");
    EXPECT_FALSE(analyser->isVisible());
    EXPECT_EQ(analyser->parentWidget(), nullptr);
}

TEST_F(MainNavigationTest, OpenScreensFollowsRealShowingAndBringsTheMainWindowBack)
{
    StartAll();
    EXPECT_EQ(main().OpenScreens, 0);
    QWidget *fuel = Window("TfrmFuelTune");
    QWidget *gauges = Window("TfrmDisplayGauges");
    fuel->show();
    fuel->show();
    EXPECT_EQ(main().OpenScreens, 1);
    gauges->show();
    EXPECT_EQ(main().OpenScreens, 2);
    // The log analyser on a window of its own counts; other windows that are not
    // numbered screens do not.
    analyser->show();
    Window("TfrmShortcuts")->show();
    EXPECT_EQ(main().OpenScreens, 3);
    analyser->hide();
    EXPECT_EQ(main().OpenScreens, 2);
    // A tune opened runs the screens' layout work without changing the count.
    const QString tune = QDir(dir.path()).filePath("PELLAM Tunes/count.JTN");
    ASSERT_TRUE(dm->SaveTuneToFile(false, tune));
    dialogs.Files = {tune};
    main().OpenTuneFile(false, false);
    EXPECT_EQ(Calls("InitializeScreen").size(), 4);
    EXPECT_EQ(main().OpenScreens, 2);

    // "Menu Screen" hides the main window; it comes back once every screen is closed.
    main().MenuScreen1->trigger();
    EXPECT_FALSE(main().isVisible());
    main().Timer1Timer();
    EXPECT_FALSE(main().isVisible());
    fuel->close();
    fuel->hide();
    EXPECT_EQ(main().OpenScreens, 1);
    main().Timer1Timer();
    EXPECT_FALSE(main().isVisible());
    gauges->hide();
    EXPECT_EQ(main().OpenScreens, 0);
    main().Timer1Timer();
    EXPECT_TRUE(main().isVisible());
    main().MenuScreen1->trigger();
    main().MenuScreen1->trigger();
    EXPECT_TRUE(main().isVisible());
    // A screen that goes away while showing leaves the count.
    Window("TfrmTempCal")->show();
    EXPECT_EQ(main().OpenScreens, 1);
    delete Window("TfrmTempCal");
    EXPECT_EQ(main().OpenScreens, 0);
}

TEST_F(MainNavigationTest, FindTreeNodeOnTheTrees)
{
    StartAll();
    QTreeWidget *tree = main().TreeView1;
    QTreeWidgetItem *node = TfrmMain::FindTreeNode(tree, "ign. map 2", true);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), "Ign. Map 2");
    EXPECT_EQ(TfrmMain::NodePath(node), (nav::TNavPath{2, 0, 1}));
    EXPECT_TRUE(node->parent()->isExpanded());
    EXPECT_TRUE(node->parent()->parent()->isExpanded());
    QTreeWidgetItem *quiet = TfrmMain::FindTreeNode(tree, "Map 1", false);
    EXPECT_EQ(TfrmMain::NodePath(quiet), (nav::TNavPath{1, 1, 0}));
    EXPECT_FALSE(quiet->parent()->isExpanded());
    EXPECT_EQ(TfrmMain::FindTreeNode(tree, "Nothing", true), nullptr);
    EXPECT_EQ(TfrmMain::FindTreeNode(nullptr, "Map 1", true), nullptr);
    QTreeWidget empty;
    EXPECT_EQ(TfrmMain::FindTreeNode(&empty, "Map 1", true), nullptr);
    // Expanding sets the flag the next click clears.
    node->parent()->setExpanded(false);
    EXPECT_TRUE(main().ExpandingMenu);
    main().ClickNode(node, false);
    EXPECT_FALSE(main().ExpandingMenu);
}

TEST_F(MainNavigationTest, EveryMenuItemDoesItsWork)
{
    StartAll();
    TUrlCatcher catcher;
    QString &opened = catcher.Opened;
    QDesktopServices::setUrlHandler("file", &catcher, "Open");

    auto fileRequest = [this](QAction *a) {
        dialogs.FileRequests.clear();
        a->trigger();
        return dialogs.FileRequests.empty() ? quillon::TFileDialogOptions{} : dialogs.FileRequests.back();
    };
    TfrmMain &m = main();
    QStringList covered;
    auto done = [&covered](QAction *a) { covered << a->text(); };

    // File
    EXPECT_EQ(fileRequest(m.OpenTuneFile1).Folder, dm->TunesFolder);
    EXPECT_EQ(fileRequest(m.OpenTuneWithoutECUSetup1).Filter, "Quillon Files|*.JTN");
    EXPECT_EQ(fileRequest(m.OpenBaseMapsFiles1).Folder, QDir(dm->BaseFolder()).filePath("PELLAM Base Maps"));
    EXPECT_EQ(fileRequest(m.SaveTuneFile1).Filter, "VYK Quillon ECU Files|*.JTN");
    EXPECT_EQ(fileRequest(m.OpenScreenTemplate1).Title, "Screen Templates");
    EXPECT_EQ(fileRequest(m.SaveasNewScreenTemplate1).Filter, "VYK Screen Tempates|*.SRN");
    m.SaveasDefaultScreenTemplate1->trigger();
    EXPECT_TRUE(QFileInfo::exists(dm->DefaultTemplateFileName));
    for (QAction *a : {m.OpenTuneFile1, m.OpenTuneWithoutECUSetup1, m.OpenBaseMapsFiles1, m.SaveTuneFile1,
                       m.OpenScreenTemplate1, m.SaveasNewScreenTemplate1, m.SaveasDefaultScreenTemplate1})
        done(a);
    // ECU: the transfers wait for an ECU; on line and acquisition toggle.
    EXPECT_FALSE(m.ReadFromECU1->isEnabled());
    EXPECT_FALSE(m.SaveToECU1->isEnabled());
    m.OnLine1->trigger();
    EXPECT_TRUE(port().ComPortOpen());
    // Checked only once an ECU answers.
    EXPECT_FALSE(m.OnLine1->isChecked());
    m.OnLine1->setChecked(true);
    m.OnLine1->trigger();
    EXPECT_FALSE(port().ComPortOpen());
    EXPECT_EQ(m.Label4->text(), "Off Line");
    m.ActivateDataAcquisition1->trigger();
    EXPECT_TRUE(dm->LoggingActive);
    m.ActivateDataAcquisition1->trigger();
    EXPECT_FALSE(dm->LoggingActive);
    m.LockUnlockECU1->trigger();
    QWidget *lock = Window("TfrmLockECU");
    EXPECT_TRUE(lock->isVisible());
    EXPECT_TRUE(lock->isModal());
    lock->close();
    for (QAction *a : {m.ReadFromECU1, m.SaveToECU1, m.OnLine1, m.ActivateDataAcquisition1, m.LockUnlockECU1})
        done(a);
    // Goto
    m.MenuScreen1->trigger();
    EXPECT_FALSE(m.isVisible());
    m.MenuScreen1->trigger();
    EXPECT_TRUE(m.isVisible());
    m.SDCardManager1->trigger();
    EXPECT_TRUE(Window("TfrmSDCard")->isVisible());
    m.InjectorSizeCalculator1->trigger();
    EXPECT_TRUE(Window("TfrmInjectorCalc")->isVisible());
    EXPECT_FALSE(m.Calibrator1->isVisible());
    for (QAction *a : {m.MenuScreen1, m.SDCardManager1, m.InjectorSizeCalculator1, m.Calibrator1}) done(a);
    // Application Settings
    m.OperationalParameters1->trigger();
    EXPECT_TRUE(Window("TfrmAppSetup")->isVisible());
    EXPECT_FALSE(Window("TfrmAppSetup")->isModal());
    Window("TfrmAppSetup")->close();
    done(m.OperationalParameters1);
    // Help
    dm->manager = true;
    m.InteractiveHelp1->trigger();
    EXPECT_TRUE(Window("TfrmHelp")->isVisible());
    EXPECT_FALSE(dm->manager);
    m.HelpEditor1->trigger();
    EXPECT_TRUE(dm->manager);
    m.QuillonManual1->trigger();
    EXPECT_EQ(opened, "");
    QDir(dm->BaseFolder()).mkpath("Help");
    QFile manual(QDir(dm->BaseFolder()).filePath("Help/JOT80_MANUAL.PDF"));
    ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
    manual.close();
    m.QuillonManual1->trigger();
    EXPECT_EQ(opened, manual.fileName());
    m.About1->trigger();
    EXPECT_TRUE(Window("TfrmAbout")->isVisible());
    EXPECT_TRUE(Window("TfrmAbout")->isModal());
    Window("TfrmAbout")->close();
    m.Shortcuts1->trigger();
    EXPECT_TRUE(Window("TfrmShortcuts")->isVisible());
    m.Shortcuts1->trigger();
    EXPECT_FALSE(Window("TfrmShortcuts")->isVisible());
    for (QAction *a : {m.InteractiveHelp1, m.HelpEditor1, m.QuillonManual1, m.About1, m.Shortcuts1}) done(a);
    // Exit closes the window (nothing unsaved).
    m.Exit1->trigger();
    EXPECT_FALSE(m.isVisible());
    done(m.Exit1);
    QDesktopServices::unsetUrlHandler("file");

    QStringList all;
    for (QAction *a : m.MenuActions()) all << a->text();
    covered.sort();
    all.sort();
    EXPECT_EQ(covered, all);
    EXPECT_EQ(all.size(), 23);
}

TEST_F(MainNavigationTest, MenusWrapIntoRowsAndKeepTheirShortcuts)
{
    StartAll();
    auto *bar = main().findChild<TWrapMenuBar *>();
    ASSERT_NE(bar, nullptr);
    QStringList shown;
    for (QMenuBar *row : bar->Rows()) {
        EXPECT_LE(row->sizeHint().width(), bar->width() + 1);
        for (QAction *a : row->actions()) shown << a->text();
    }
    EXPECT_EQ(shown, (QStringList{"File", "ECU", "Goto", "Application Settings", "Help", "F1 - Short cuts"}));
    EXPECT_GT(bar->Rows().size(), 1u);
    const std::pair<QAction *, const char *> keys[] = {
        {main().OpenTuneFile1, "Ctrl+O"},  {main().SaveTuneFile1, "Ctrl+S"},
        {main().SaveasDefaultScreenTemplate1, "Shift+Ctrl+T"}, {main().Exit1, "Ctrl+X"},
        {main().ReadFromECU1, "Ctrl+R"},   {main().SaveToECU1, "Ctrl+W"},
        {main().OnLine1, "Ctrl+L"},        {main().ActivateDataAcquisition1, "Ctrl+D"},
        {main().MenuScreen1, "Ctrl+M"},
    };
    for (const auto &[action, key] : keys) EXPECT_EQ(action->shortcut(), QKeySequence(key)) << key;
}


TEST_F(MainNavigationTest, F8ReachesTheTelemetryScreen)
{
    // The gauge screen as the program registers it.
    WithoutScreens = {"TfrmDisplayGauges"};
    StartDM({});
    dm->Windows.Register("TfrmDisplayGauges", [this] { return new TfrmDisplayGauges(dm->ComPort1); });
    auto *gauges = qobject_cast<TfrmDisplayGauges *>(dm->Windows.Create("TfrmDisplayGauges"));
    ASSERT_NE(gauges, nullptr);
    main().show();
    EXPECT_FALSE(TfrmMain::FindTreeNode(main().ActiveTree, "Display Gauges (F8)", false)->isDisabled());
    PressKey(&main(), Qt::Key_F8);
    EXPECT_TRUE(gauges->isVisible());
    EXPECT_EQ(gauges->windowTitle(), "Display Gauges (F8)");
    EXPECT_EQ(main().OpenScreens, 1);
    // Counted from its real showing and hiding, once each.
    PressKey(&main(), Qt::Key_F8);
    EXPECT_FALSE(gauges->isVisible());
    EXPECT_EQ(main().OpenScreens, 0);
}

#include "MainNavigationTest.moc"
