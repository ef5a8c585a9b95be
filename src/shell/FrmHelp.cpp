/*
 * Builds and runs the interactive help window. It shows the help entry for the screen and context
 * the program points at, and, while the data module's manager flag is on, lets that entry be
 * edited and saved. Entries live in the THelpBook dataset: ShowCurrentRecord copies the current
 * record into the text view and title edit, and the BeforePost hook set by BindBook copies changes
 * back when the record is posted. The help file is read when the window shows with the book not
 * yet active, and the topic tree is rebuilt from the book's groups. Closing is refused while
 * FileUpdated marks unsaved changes.
 */
#include "FrmHelp.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "DMVyk1.h"
#include "FrmHelpContext.h"
#include "FunctionKeyFilter.h"
#include "HelpDialogs.h"
#include "Navigation.h"
#include "ScreenProtocol.h"

using namespace quillon::shell;

namespace {

// Item data roles where each child node of the topic tree keeps its screen code and context;
// NodeOf and TreeView1Click read them back.
constexpr int ScreenRole = Qt::UserRole;
constexpr int ContextRole = Qt::UserRole + 1;
// The plain caption, which FormClose restores when no context has been pointed at.
const char *const WindowCaption = "Quillon Interactive Help";

} // namespace

TfrmHelp::TfrmHelp(TDMVyk1 &DM, QWidget *Parent) : QMainWindow(Parent), m_dm(DM)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QString::fromLatin1(WindowCaption));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Drops are accepted only to bring the window forward, as dropEvent shows.
    setAcceptDrops(true);
    resize(800, 460);

    // The working help folder sits beside the settings file. The shipped folder beside the
    // executable is set only when an application object exists to give that path.
    Location.Folder = QDir(QFileInfo(DM.SettingsFileName).absolutePath()).filePath(QString::fromLatin1(HelpFolderName));
    if (QCoreApplication::instance())
        Location.ShippedFolder = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(HelpFolderName));

    // RunModal returns the dialog's exec result code, and the print hook reports only whether the
    // dialog was accepted.
    RunModal = [](QDialog &d) { return d.exec(); };
    ExecPrintDialog = [this](QPrinter &p) {
        QPrintDialog d(&p, this);
        return d.exec() == QDialog::Accepted;
    };
    ChooseFont = nullptr; // the standard font dialog (FontClick)
    OpenUrl = [](const QUrl &u) { return QDesktopServices::openUrl(u); };

    // The text and its ruler.
    RichEdit1 = new THelpTextView(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    Ruler = new THelpRuler(RichEdit1, this);
    Ruler->setObjectName(QStringLiteral("Ruler"));

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderLabel(QStringLiteral("Help Topics"));
    TreeView1->header()->setSectionResizeMode(QHeaderView::Stretch);
    // Every click goes to TreeView1Click, which ignores group nodes.
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *i) { TreeView1Click(i); });

    LockBox = new QCheckBox(QStringLiteral("Lock Interactive Help"), this);
    LockBox->setObjectName(QStringLiteral("LockBox"));
    HideMenuBox = new QCheckBox(QStringLiteral("Hide Menu"), this);
    HideMenuBox->setObjectName(QStringLiteral("HideMenuBox"));
    // Hide Menu hides only the topic tree, leaving the text side of the splitter.
    connect(HideMenuBox, &QCheckBox::toggled, this, [this](bool on) { TreeView1->setVisible(!on); });

    // Actions are built before the menus and toolbars that hold them; ApplyMode and UpdateActions
    // below need FormatBar and the menus these make.
    BuildActions();
    BuildMenus();
    BuildToolBars();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);
    EditorPanel = BuildEditorPanel();
    layout->addWidget(EditorPanel);
    auto *checks = new QHBoxLayout;
    checks->addWidget(LockBox);
    checks->addSpacing(16);
    checks->addWidget(HideMenuBox);
    checks->addStretch(1);
    layout->addLayout(checks);
    auto *split = new QSplitter(Qt::Horizontal, central);
    split->setChildrenCollapsible(false);
    split->addWidget(TreeView1);
    auto *textSide = new QWidget(split);
    auto *textLayout = new QVBoxLayout(textSide);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(0);
    textLayout->addWidget(Ruler);
    textLayout->addWidget(RichEdit1, 1);
    split->addWidget(textSide);
    split->setStretchFactor(1, 1);
    // Starting widths in pixels for tree and text, roughly filling the 800-wide window.
    split->setSizes({230, 560});
    layout->addWidget(split, 1);
    setCentralWidget(central);

    StatusPosition = new QLabel(this);
    StatusPosition->setObjectName(QStringLiteral("StatusPosition"));
    StatusPosition->setMinimumWidth(160);
    StatusModified = new QLabel(this);
    StatusModified->setObjectName(QStringLiteral("StatusModified"));
    // Ordinary status widgets: a hint shown in the bar takes their place.
    statusBar()->addWidget(StatusPosition);
    statusBar()->addWidget(StatusModified, 1);

    FindDialog = new THelpFindDialog(this);
    // The find dialog's buttons call back into this window's search and replace.
    FindDialog->OnFindNext = [this] { FindNext(); };
    FindDialog->OnReplace = [this] { ReplaceOne(); };
    FindDialog->OnReplaceAll = [this] { ReplaceAll(); };

    // Signals are connected before the first state updates so status and actions match the empty
    // view. Registration as help target comes last, once the window is fully built; the destructor
    // undoes it first.
    ConnectView();
    SetFormatEnabled(false);
    ApplyMode();
    UpdateActions();
    UpdateStatus();
    quillon::help::SetHelpTarget(this);
}

TfrmHelp::~TfrmHelp()
{
    quillon::help::ClearHelpTarget(this);
    // Only the fallback context dialog from ContextDialog belongs to this window; it is made
    // without a parent, so it is deleted here.
    delete m_ownContextDialog;
}

QWidget *TfrmHelp::BuildEditorPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("EditorPanel"));
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto *buttons = new QHBoxLayout;
    // Makes a button, stores it in the member passed by reference, connects its click to a member
    // handler and adds it to the row.
    auto button = [&](QPushButton *&b, const char *name, const char *caption, void (TfrmHelp::*handler)()) {
        b = new QPushButton(QString::fromLatin1(caption), panel);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b);
    };
    button(SaveButton, "SaveButton", "Save", &TfrmHelp::SaveButtonClick);
    button(EditButton, "EditButton", "Edit Help Text", &TfrmHelp::EditButtonClick);
    button(CancelButton, "CancelButton", "Cancel", &TfrmHelp::CancelButtonClick);
    button(SaveAsButton, "SaveAsButton", "Save As", &TfrmHelp::SaveAsButtonClick);
    button(DeleteButton, "DeleteButton", "Delete Help Text", &TfrmHelp::DeleteButtonClick);
    button(AddButton, "AddButton", "Add New Text", &TfrmHelp::AddButtonClick);
    buttons->addStretch(1);
    SaveButton->setEnabled(false);
    v->addLayout(buttons);
    auto *title = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Help Topic Description"), panel);
    TopicEdit = new QLineEdit(panel);
    TopicEdit->setObjectName(QStringLiteral("TopicEdit"));
    // The title is limited to HelpKeyLength characters.
    TopicEdit->setMaxLength(HelpKeyLength);
    TopicEdit->setReadOnly(true);
    label->setBuddy(TopicEdit);
    // textEdited fires only for the user's typing, not for setText, so loading an entry does not
    // start an edit.
    connect(TopicEdit, &QLineEdit::textEdited, this, [this] { TextEdited(); });
    title->addWidget(label);
    title->addWidget(TopicEdit, 1);
    v->addLayout(title);
    return panel;
}

void TfrmHelp::ConnectView()
{
    RichEdit1->OnLinkClicked = [this](const QString &link) { LinkClicked(link); };
    // Moving the cursor refreshes the line and column status and the ruler's indents for the
    // paragraph now under it.
    connect(RichEdit1, &QTextEdit::cursorPositionChanged, this, [this] {
        UpdateStatus();
        Ruler->Refresh();
    });
    connect(RichEdit1, &QTextEdit::currentCharFormatChanged, this, [this] { UpdateFormatControls(); });
    connect(RichEdit1, &QTextEdit::selectionChanged, this, [this] { UpdateActions(); });
    // Fires for loads as well as typing; TextEdited ignores changes made while m_loading is set.
    connect(RichEdit1, &QTextEdit::textChanged, this, [this] {
        TextEdited();
        UpdateStatus();
        UpdateActions();
    });
    connect(RichEdit1->document(), &QTextDocument::modificationChanged, this, [this] { UpdateStatus(); });
    connect(RichEdit1->document(), &QTextDocument::undoAvailable, this, [this] { UpdateActions(); });
    connect(RichEdit1->document(), &QTextDocument::redoAvailable, this, [this] { UpdateActions(); });
    // Paste follows what the clipboard holds, whenever it changes.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateActions(); });
    // Dragging the ruler's indents changes the paragraph format through ChangeBlockFormat, which
    // refuses protected text.
    Ruler->OnIndentsChanged = [this](const TParaIndents &i) {
        ChangeBlockFormat([&](QTextBlockFormat &f) { ApplyIndents(f, i); });
    };
}

// ---------------------------------------------------------------- pointing

void TfrmHelp::SetText(const QString &Screen, const QString &Context)
{
    // Ignored when hidden, frozen by LockHelp or locked by the check box; the pair is then not
    // even remembered.
    if (!isVisible() || LockText || LockBox->isChecked()) return;
    if (Book.CurrentIs(Screen, Context)) return;
    // A pair the book lacks leaves the text as it was, yet still becomes the current pair and the
    // title.
    if (Book.Locate(Screen, Context)) {
        ShowNode(Screen, Context);
        ShowCurrentRecord();
    }
    CurrentScreen = Screen;
    CurrentContext = Context;
    setWindowTitle(Context);
}

void TfrmHelp::LockHelp()
{
    // Only a visible window is locked; FormShow and FormClose clear LockText again.
    if (!isVisible()) return;
    LockText = true;
    setWindowTitle(CurrentContext + QStringLiteral(" - LOCKED"));
    RichEdit1->setFocus();
}

void TfrmHelp::TreeView1Click(QTreeWidgetItem *Node)
{
    // Group nodes have no parent and carry no pair.
    if (!Node || !Node->parent()) return;
    CurrentScreen.clear();
    CurrentContext.clear();
    SetTextA(Node->data(0, ScreenRole).toString(), Node->data(0, ContextRole).toString());
}

void TfrmHelp::SetTextA(const QString &Screen, const QString &Context)
{
    if (!Book.CurrentIs(Screen, Context)) {
        // Edit mode is read before moving, so the entry moved to can be put into edit mode after
        // it is shown.
        const bool editing = Editing();
        // Moving to another entry posts a pending edit of this one.
        bool found = Book.Locate(Screen, Context);
        // Only in the help-editing mode is a missing entry made, titled with its context. The tree
        // is rebuilt so ShowNode finds its node.
        if (!found && m_dm.manager) {
            Book.Add(Screen, Context, Context);
            RefreshList();
            found = Book.Locate(Screen, Context);
        }
        if (found) {
            ShowNode(Screen, Context);
            ShowCurrentRecord();
            // While editing, the entry moved to is edited in turn.
            if (editing && Book.HasCurrent()) Book.Data().Edit();
        }
    }
    CurrentScreen = Screen;
    CurrentContext = Context;
    setWindowTitle(Context);
}

// ---------------------------------------------------------------- topic tree

void TfrmHelp::RefreshList()
{
    // Rebuilt from scratch: each group is a top-level node with its description, and each topic a
    // child carrying its pair in ScreenRole and ContextRole.
    TreeView1->clear();
    for (const THelpGroup &g : Book.Groups()) {
        auto *parent = new QTreeWidgetItem(TreeView1, QStringList{g.Description});
        for (const THelpTopic &t : g.Topics) {
            auto *child = new QTreeWidgetItem(parent, QStringList{t.DisplayText});
            child->setData(0, ScreenRole, t.Screen);
            child->setData(0, ContextRole, t.Context);
        }
    }
}

QTreeWidgetItem *TfrmHelp::FindNodeIndex(const QString &SearchText) const
{
    // Walks every node, groups included, and returns the first match.
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if ((*it)->text(0).compare(SearchText, Qt::CaseInsensitive) == 0) return *it;
    return nullptr;
}

QTreeWidgetItem *TfrmHelp::NodeOf(const QString &Screen, const QString &Context) const
{
    // Only child nodes can match, since groups carry no pair.
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if ((*it)->parent() && (*it)->data(0, ScreenRole).toString() == Screen &&
            (*it)->data(0, ContextRole).toString() == Context)
            return *it;
    return nullptr;
}

void TfrmHelp::ShowNode(const QString &Screen, const QString &Context)
{
    QTreeWidgetItem *node = NodeOf(Screen, Context);
    if (!node) return;
    // The parent group is expanded so the selected node can be seen.
    if (node->parent()) node->parent()->setExpanded(true);
    TreeView1->setCurrentItem(node);
    TreeView1->scrollToItem(node, QAbstractItemView::PositionAtCenter);
}

// ---------------------------------------------------------------- the entry shown

void TfrmHelp::BindBook()
{
    // LoadHelpFile calls this after every load or empty creation. The hook acts only on records
    // being edited or inserted.
    Book.Data().BeforePost = [this](TDataSet &d) {
        if (d.State() != dsEdit && d.State() != dsInsert) return;
        // Only the parts the user changed are written; the text is stored as HTML.
        if (RichEdit1->document()->isModified())
            d.FieldByName(QStringLiteral("HelpText"))->SetAsString(RichEdit1->toHtml());
        if (TopicEdit->isModified()) d.FieldByName(QStringLiteral("DisplayText"))->SetAsString(TopicEdit->text());
        // The modified flags are cleared so one change is not written twice and the status drops
        // "Modified".
        RichEdit1->document()->setModified(false);
        TopicEdit->setModified(false);
        // A posted entry is a change of the book that a later Cancel keeps.
        m_bookChanged = true;
    };
}

void TfrmHelp::ShowCurrentRecord()
{
    // m_loading keeps TextEdited from taking the setHtml and setText below for the user's typing.
    m_loading = true;
    const QString html = Book.HelpText();
    // An entry with no text clears the view; otherwise its HTML passes through BoundedHelpHtml
    // first.
    if (html.isEmpty()) RichEdit1->clear();
    else RichEdit1->setHtml(BoundedHelpHtml(html));
    // Hidden text is shown only to the one editing it.
    if (!Editing()) RemoveHiddenText(*RichEdit1->document());
    // Undo cannot step back into the previous entry, and a fresh load does not count as a change.
    RichEdit1->document()->clearUndoRedoStacks();
    RichEdit1->document()->setModified(false);
    TopicEdit->setText(Book.DisplayText());
    TopicEdit->setModified(false);
    m_loading = false;
    Ruler->Refresh();
    UpdateStatus();
    UpdateActions();
}

void TfrmHelp::TextEdited()
{
    // Does nothing during a load, outside edit mode or with no current record.
    if (m_loading || !Editing() || !Book.HasCurrent()) return;
    // Typing into the entry shown starts editing it.
    if (Book.Data().State() == dsBrowse) Book.Data().Edit();
}

void TfrmHelp::LoadHelpFile()
{
    // Location picks the file to read and the file Save writes separately, so the two paths can
    // differ.
    const QString path = Location.FileToRead(HelpFileName);
    m_savePath = Location.FileToWrite(HelpFileName);
    m_unreadablePath.clear();
    QString error;
    // With no file to read the book simply starts empty. A file that fails to load also leaves an
    // empty book, but its path is kept and a warning shown.
    if (path.isEmpty()) {
        Book.CreateEmpty();
    } else if (!Book.Load(path, error)) {
        Book.CreateEmpty();
        m_unreadablePath = path;
        m_dm.Dialogs().Warning(QStringLiteral("The help file %1 cannot be read.\n%2")
                                   .arg(QDir::toNativeSeparators(path), error));
    }
    BindBook();
}

// ---------------------------------------------------------------- show and close

void TfrmHelp::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    // Show events from the window system itself, such as restoring from minimised, do not
    // reinitialise the window.
    if (Event->spontaneous()) return;
    FormShow();
    // The editor's bars may make the window larger than a small screen; its frame
    // stays inside the screen, again once the window system has framed it.
    const bool framed = windowHandle() && !windowHandle()->frameMargins().isNull();
    KeepFrameOnScreen(*this);
    if (!framed) QTimer::singleShot(0, this, [this] { KeepFrameOnScreen(*this); });
}

void TfrmHelp::FormShow()
{
    if (!Book.Active()) {
        // An empty help file name in the settings falls back to the default name.
        HelpFileName = m_dm.SettingsHelpFile.isEmpty() ? QString::fromLatin1(DefaultHelpFileName) : m_dm.SettingsHelpFile;
        LoadHelpFile();
        RefreshList();
    }
    // Hidden (not closed) with changes pending: they stay as they were, to be saved
    // or cancelled.
    if (FileUpdated) return;
    // Any edit in progress ends, the editor turns read-only with formats off, the lock clears and
    // the current entry reloads without its hidden text.
    Book.Data().CheckBrowseMode();
    SetTextReadOnly(true);
    EditButton->setEnabled(true);
    SaveButton->setEnabled(false);
    SetFormatEnabled(false);
    LockText = false;
    ApplyMode();
    FileUpdated = false;
    ShowCurrentRecord();
}

void TfrmHelp::ShowHelp()
{
    if (isVisible()) {
        // Re-applying the mode is skipped while unsaved changes are pending.
        if (!FileUpdated) ApplyMode();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void TfrmHelp::ApplyMode()
{
    // The manager flag alone decides whether the editing panel, format bar and editing menus show.
    const bool on = m_dm.manager;
    EditorPanel->setVisible(on);
    FormatBar->setVisible(on);
    EditMenu->menuAction()->setVisible(on);
    InsertMenu->menuAction()->setVisible(on);
    FormatMenu->menuAction()->setVisible(on);
    // The editor's F3 is "Find Next": the program-wide function key gives it way
    // while this window has the focus.
    setProperty(TFunctionKeyFilter::OwnKeysProperty, on ? QVariantList{3} : QVariantList{});
}

bool TfrmHelp::FormCloseQuery()
{
    // Without pending changes closing proceeds; otherwise the user is warned and the window stays
    // open.
    if (!FileUpdated) return true;
    m_dm.Dialogs().Warning(QStringLiteral("Updates pending. Either Save or Cancel before closing screen"));
    return false;
}

void TfrmHelp::FormClose()
{
    // Clears the lock, drops " - LOCKED" from the title and hides the find dialog with the window.
    LockText = false;
    setWindowTitle(CurrentContext.isEmpty() ? QString::fromLatin1(WindowCaption) : CurrentContext);
    FindDialog->hide();
}

void TfrmHelp::closeEvent(QCloseEvent *Event)
{
    // An ignored event keeps the window open.
    if (!FormCloseQuery()) {
        Event->ignore();
        return;
    }
    FormClose();
    Event->accept();
}

void TfrmHelp::dragEnterEvent(QDragEnterEvent *Event)
{
    // Only drags that carry URLs are accepted.
    if (Event->mimeData()->hasUrls()) Event->acceptProposedAction();
}

void TfrmHelp::dropEvent(QDropEvent *Event)
{
    // A dropped file brings the program forward; it is not opened.
    Event->acceptProposedAction();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------- status

void TfrmHelp::UpdateStatus()
{
    const QTextCursor c = RichEdit1->textCursor();
    // Line and column are 1-based and padded to width 3: the cursor at block 0, position 4 shows
    // "Line:   1  Col:   5".
    StatusPosition->setText(QString::asprintf("Line: %3d  Col: %3d", c.blockNumber() + 1, c.positionInBlock() + 1));
    StatusModified->setText(RichEdit1->document()->isModified() ? QStringLiteral("Modified") : QString());
}

void TfrmHelp::SetTextReadOnly(bool ReadOnly)
{
    // The title edit and the ruler follow the text's read-only state, and the actions are
    // re-evaluated.
    RichEdit1->setReadOnly(ReadOnly);
    TopicEdit->setReadOnly(ReadOnly);
    Ruler->setEnabled(!ReadOnly);
    UpdateActions();
}

TfrmHelpContext *TfrmHelp::ContextDialog()
{
    // Prefers the context window made through the data module's window list. When that yields
    // none, one without a parent is made once and reused, and the destructor deletes it.
    if (auto *d = qobject_cast<TfrmHelpContext *>(m_dm.Windows.Create(QLatin1String(nav::HelpContextWindow)))) return d;
    if (!m_ownContextDialog) m_ownContextDialog = new TfrmHelpContext;
    return m_ownContextDialog;
}

#include "moc_FrmHelp.cpp"
