// The main window's navigation: the two trees, the clicks on their nodes, the
// function keys, making a screen current, the log analyser docked into the fuel
// screen as its tune analyser, which commands are available, and the count of
// open screens.

#include "FrmMain.h"

#include <QApplication>
#include <QHeaderView>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "DMVyk1.h"
#include "ScreenProtocol.h"

using namespace quillon::shell;

namespace {

QTreeWidgetItem *AddNodes(const nav::TNavNode &n)
{
    auto *item = new QTreeWidgetItem(QStringList{n.Text});
    for (const nav::TNavNode &c : n.Children) item->addChild(AddNodes(c));
    return item;
}

// A part of a screen shown or hidden: a page of a tab control by its tab, any other
// widget by itself.
void SetPartVisible(QWidget *Part, bool Visible)
{
    if (!Part) return;
    if (auto *stack = qobject_cast<QStackedWidget *>(Part->parentWidget())) {
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget())) {
            tabs->setTabVisible(tabs->indexOf(Part), Visible);
            return;
        }
    }
    Part->setVisible(Visible);
}

void Focus(QWidget *w)
{
    w->raise();
    w->activateWindow();
}

// A showing window the user cannot see all of: minimised, or under the window the
// user works in (one kept on top covers even a window kept on top; the window that
// owns a tool window never covers it).
bool HiddenBehind(const QWidget *w)
{
    if (w->isMinimized()) return true;
    const QWidget *active = QApplication::activeWindow();
    if (!active || active == w || !active->isVisible()) return false;
    if (w->windowHandle() && active->windowHandle() && w->windowHandle()->transientParent() == active->windowHandle())
        return false;
    const bool onTop = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (onTop && !active->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return false;
    return FrameRectOf(*active, QMargins()).intersects(FrameRectOf(*w, QMargins()));
}

} // namespace

void TfrmMain::BuildTrees(QWidget *Page)
{
    auto *layout = new QVBoxLayout(Page);
    layout->setContentsMargins(2, 2, 2, 2);
    for (QTreeWidget **tree : {&TreeView1, &TreeView2}) {
        *tree = new QTreeWidget(Page);
        (*tree)->setHeaderHidden(true);
        (*tree)->setEditTriggers(QAbstractItemView::NoEditTriggers);
        (*tree)->setSelectionMode(QAbstractItemView::SingleSelection);
        // Long node texts scroll sideways rather than being cut.
        (*tree)->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        (*tree)->header()->setStretchLastSection(false);
        layout->addWidget(*tree);
        QTreeWidget *t = *tree;
        for (const nav::TNavNode &n : nav::NavigationTree(t == TreeView1)) t->addTopLevelItem(AddNodes(n));
        connect(t, &QTreeWidget::itemClicked, this, [this, t] { TreeView1Click(t); });
        // The column takes the width of the nodes now shown, so none is cut short.
        connect(t, &QTreeWidget::itemExpanded, this, [this, t] {
            ExpandingMenu = true;
            t->resizeColumnToContents(0);
        });
        connect(t, &QTreeWidget::itemCollapsed, this, [this, t] {
            ExpandingMenu = true;
            t->resizeColumnToContents(0);
        });
    }
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView2->setObjectName(QStringLiteral("TreeView2"));
    TreeView2->hide();
    ActiveTree = TreeView1;
}

// ---------------------------------------------------------------- finding nodes

QTreeWidgetItem *TfrmMain::FindTreeNode(QTreeWidget *Tree, const QString &Text, bool MakeVisible)
{
    if (!Tree) return nullptr;
    std::vector<QTreeWidgetItem *> roots;
    for (int i = 0; i < Tree->topLevelItemCount(); ++i) roots.push_back(Tree->topLevelItem(i));
    const auto children = [](QTreeWidgetItem *n) {
        std::vector<QTreeWidgetItem *> out;
        for (int i = 0; i < n->childCount(); ++i) out.push_back(n->child(i));
        return out;
    };
    QTreeWidgetItem *found = nav::FindTreeNode<QTreeWidgetItem *>(
        roots, children, [](QTreeWidgetItem *n) { return n->text(0); }, Text, nullptr);
    if (found && MakeVisible) {
        for (QTreeWidgetItem *p = found->parent(); p; p = p->parent()) p->setExpanded(true);
        Tree->scrollToItem(found);
    }
    return found;
}

nav::TNavPath TfrmMain::NodePath(const QTreeWidgetItem *Node)
{
    nav::TNavPath path;
    for (const QTreeWidgetItem *n = Node; n; n = n->parent()) {
        const QTreeWidgetItem *p = n->parent();
        const int index = p ? p->indexOfChild(const_cast<QTreeWidgetItem *>(n))
                            : (n->treeWidget() ? n->treeWidget()->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(n))
                                               : -1);
        path.insert(path.begin(), index);
    }
    return path;
}

// ---------------------------------------------------------------- clicks and keys

void TfrmMain::TreeView1Click(QTreeWidget *Sender)
{
    QTreeWidget *tree = Sender ? Sender : ActiveTree;
    ClickNode(tree ? tree->currentItem() : nullptr, Sender == nullptr);
}

void TfrmMain::ClickNode(QTreeWidgetItem *Node, bool FromKey)
{
    ExpandingMenu = false;
    if (!Node) return;
    RunNavCommand(nav::TreeClick(NodePath(Node), FromKey), Node->text(0));
}

void TfrmMain::FunctionKey(int FKey)
{
    if (FKey == 1) {
        ToggleShortcuts();
        return;
    }
    const QString root = nav::FunctionKeyRoot(FKey);
    if (root.isEmpty()) return;
    QTreeWidgetItem *node = FindTreeNode(ActiveTree, root, false);
    if (!node) return;
    ActiveTree->setCurrentItem(node);
    if (FKey != 9) {
        ClickNode(node, true);
        return;
    }
    // F9: the tune analyser while the fuel screen is in front, else the log analyser.
    QWidget *fuel = m_dm.Windows.Window(QString::fromLatin1(nav::FuelScreen));
    if (fuel && FrontScreen == fuel) {
        if (QWidget *analyser = m_dm.Windows.Window(QString::fromLatin1(nav::LogAnalyser)))
            analyser->setWindowTitle(node->text(0));
        ToggleTuneAnalyser(node->text(0));
        return;
    }
    ClickNode(node, true);
}

bool TfrmMain::MakeCurrent(QWidget *Screen)
{
    if (Screen == FrontScreen) {
        // A front screen the user closed no longer counts as current: asking for it
        // again brings it back.
        return !Screen->isVisible();
    }
    if (FrontScreen) FrontScreen->hide();
    FrontScreen = Screen;
    return true;
}

void TfrmMain::ApplyPages(QWidget *Screen, const std::vector<nav::TPageStep> &Pages)
{
    // Page controls are found by their names; whatever kind of page control a
    // screen uses, its current page is its "currentIndex".
    const auto control = [Screen](const QString &name) -> QObject * {
        if (Screen->objectName() == name) return Screen;
        return Screen->findChild<QObject *>(name);
    };
    for (const nav::TPageStep &step : Pages) {
        if (!step.OnlyWhenControl.isEmpty()) {
            QObject *when = control(step.OnlyWhenControl);
            if (!when || when->property("currentIndex").toInt() != step.OnlyWhenIndex) continue;
        }
        if (QObject *c = control(step.Control)) c->setProperty("currentIndex", step.Index);
    }
}

void TfrmMain::RunNavCommand(const nav::TNavCommand &Command, const QString &Text)
{
    using nav::TNavAction;
    QWidget *w = Command.Screen.isEmpty() ? nullptr : m_dm.Windows.Window(Command.Screen);
    switch (Command.Action) {
    case TNavAction::None: return;
    case TNavAction::Screen:
    case TNavAction::AppSetupPage: {
        if (!w) return;
        w->setWindowTitle(Text);
        const bool became = MakeCurrent(w);
        if (Command.ShowWhen == nav::TShowWhen::Always || became) w->show();
        if (Command.PagesWhen == nav::TShowWhen::Always || became) ApplyPages(w, Command.Pages);
        switch (Command.Focus) {
        case nav::TFocus::ScreenAlways: Focus(w); break;
        case nav::TFocus::ScreenWhenBecameCurrent:
            if (became) Focus(w);
            break;
        case nav::TFocus::Main:
            if (isVisible()) Focus(this);
            break;
        }
        return;
    }
    case TNavAction::ToggleGaugeScreen:
        if (!w) return;
        w->setWindowTitle(Text);
        // Hidden behind something, it comes to the front; only in sight does it go.
        if (w->isVisible() && HiddenBehind(w)) {
            if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            Focus(w);
            return;
        }
        w->setVisible(!w->isVisible());
        return;
    case TNavAction::AnalyserKey:
        if (!w) return;
        if (w->isVisible()) {
            w->hide();
            return;
        }
        w->setWindowTitle(Text);
        // It needs its own window to be in front.
        if (AnalyserDocked()) UndockAnalyser();
        MakeCurrent(w);
        w->show();
        Focus(w);
        return;
    case TNavAction::TuneAnalyser: ToggleTuneAnalyser(Text); return;
    case TNavAction::LogAnalyserToggle: ToggleLogAnalyser(Text); return;
    }
}

// ---------------------------------------------------------------- the analysers

bool TfrmMain::AnalyserDocked() const
{
    const QWidget *a = m_dm.Windows.Window(QString::fromLatin1(nav::LogAnalyser));
    return a && a->parentWidget();
}

void TfrmMain::UndockAnalyser()
{
    QWidget *a = m_dm.Windows.Window(QString::fromLatin1(nav::LogAnalyser));
    if (!a) return;
    a->hide();
    for (const char *name : {nav::FuelScreen, nav::IgnitionScreen}) {
        QWidget *screen = m_dm.Windows.Window(QString::fromLatin1(name));
        if (!screen) continue;
        SetPartVisible(screen->findChild<QWidget *>(QStringLiteral("GraphPage")), true);
        SetPartVisible(screen->findChild<QWidget *>(QStringLiteral("AnalyserPanel")), false);
    }
    if (a->parentWidget()) a->setParent(nullptr, Qt::Window);
    if (auto *p = dynamic_cast<TLogAnalyserProtocol *>(a)) p->SetTuneAnalyserMode(false);
}

void TfrmMain::ToggleTuneAnalyser(const QString &Text)
{
    QWidget *a = m_dm.Windows.Window(QString::fromLatin1(nav::LogAnalyser));
    if (!a) return;
    if (a->isVisible() && FrontScreen) {
        UndockAnalyser();
        return;
    }
    QWidget *fuel = m_dm.Windows.Window(QString::fromLatin1(nav::FuelScreen));
    if (!fuel || FrontScreen != fuel) return;
    QWidget *panel = fuel->findChild<QWidget *>(QStringLiteral("AnalyserPanel"));
    if (!panel) return;
    a->setWindowTitle(Text);
    if (QWidget *graph = fuel->findChild<QWidget *>(QStringLiteral("GraphPage")))
        panel->resize(graph->width(), panel->height());
    SetPartVisible(fuel->findChild<QWidget *>(QStringLiteral("GraphPage")), false);
    SetPartVisible(panel, true);
    // Without a border, filling the panel.
    a->setParent(panel, Qt::Widget);
    if (!panel->layout()) {
        auto *fill = new QVBoxLayout(panel);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    panel->layout()->addWidget(a);
    if (auto *p = dynamic_cast<TLogAnalyserProtocol *>(a)) p->SetTuneAnalyserMode(true);
    a->show();
}

void TfrmMain::ToggleLogAnalyser(const QString &Text)
{
    QWidget *a = m_dm.Windows.Window(QString::fromLatin1(nav::LogAnalyser));
    if (!a) return;
    if (a->isVisible()) {
        a->hide();
        return;
    }
    a->setWindowTitle(Text);
    if (FrontScreen) {
        QWidget *current = FrontScreen;
        UndockAnalyser();
        current->hide();
    } else if (AnalyserDocked()) {
        UndockAnalyser();
    }
    FrontScreen = a;
    if (auto *p = dynamic_cast<TLogAnalyserProtocol *>(a)) p->SetTuneAnalyserMode(false);
    a->show();
    Focus(a);
}

// ---------------------------------------------------------------- availability

void TfrmMain::UpdateAvailability()
{
    const TWindowRegistry &w = m_dm.Windows;
    // A window counts as there when it exists or can be made on demand.
    const auto there = [&w](const QString &name) { return w.Find(name) != nullptr || w.Registered(name); };
    for (QTreeWidget *tree : {TreeView1, TreeView2}) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            bool enabled = true;
            for (const QString &name : nav::NodeNeeds(NodePath(*it))) enabled = enabled && there(name);
            (*it)->setDisabled(!enabled);
        }
    }
    const std::pair<QAction *, const char *> needs[] = {
        {LockUnlockECU1, nav::LockWindow},           {SDCardManager1, nav::SDCardWindow},
        {InjectorSizeCalculator1, nav::InjectorCalcWindow}, {OperationalParameters1, nav::AppSetupWindow},
        {InteractiveHelp1, nav::HelpWindow},         {HelpEditor1, nav::HelpWindow},
        {About1, nav::AboutWindow},                  {Shortcuts1, nav::ShortcutsWindow},
    };
    for (const auto &[action, name] : needs) action->setEnabled(there(QString::fromLatin1(name)));
    QuillonManual1->setEnabled(true);
}

// ---------------------------------------------------------------- open screens

void TfrmMain::WatchScreens()
{
    for (QObject *o : m_dm.Windows.Objects()) {
        auto *screen = dynamic_cast<TScreenProtocol *>(o);
        auto *w = qobject_cast<QWidget *>(o);
        // Screens with a layout slot, and the log analyser.
        const bool counted = (screen && screen->FormNumber() >= 0) || dynamic_cast<TLogAnalyserProtocol *>(o);
        if (!w || !counted) continue;
        bool known = false;
        for (const QPointer<QWidget> &p : m_watched) known = known || p == w;
        if (known) continue;
        m_watched << w;
        w->installEventFilter(this);
        connect(w, &QObject::destroyed, this, [this, w] { ScreenVisibilityChanged(w, false); });
        ScreenVisibilityChanged(w, w->isVisible());
    }
}

void TfrmMain::ScreenVisibilityChanged(QWidget *Screen, bool Visible)
{
    // The log analyser docked in the fuel screen is part of that screen, not one of its own.
    if (Visible && Screen->isWindow()) m_showing.insert(Screen);
    else m_showing.remove(Screen);
    OpenScreens = int32_t(m_showing.size());
}

bool TfrmMain::eventFilter(QObject *Watched, QEvent *Event)
{
    const QEvent::Type t = Event->type();
    if ((t == QEvent::Show || t == QEvent::Hide) && !Event->spontaneous() && Watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(Watched);
        if (m_watched.contains(w)) ScreenVisibilityChanged(w, t == QEvent::Show);
    }
    // The list, while it is this window's own, stays off the status panel wherever the
    // window system places it (it centres a window shown again over the one it belongs to).
    if ((t == QEvent::Move || t == QEvent::Show) && m_breachList && Watched == m_breachList.data()) {
        const QWindow *list = m_breachList->windowHandle();
        if (list && windowHandle() && list->transientParent() == windowHandle()) PlaceListClearOfStatus();
    }
    return QMainWindow::eventFilter(Watched, Event);
}
