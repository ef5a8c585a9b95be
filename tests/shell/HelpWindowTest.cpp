// The help window: pointing and locking, the topic tree, the editor's buttons and
// where they write, hovering over a bound control, links, find and replace,
// printing, the editing tools, and snapshots of the viewer and the editor.

#include "HelpTestUtil.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPrinter>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

#include <sys/stat.h>

#include "DMVyk1.h"
#include "FrmHelp.h"
#include "FrmHelpContext.h"
#include "FunctionKeyFilter.h"
#include "GuiTestUtil.h"
#include "HelpDialogs.h"
#include "HelpHook.h"
#include "ChildProcess.h"
#include "ScriptedDialogs.h"
#include "VYKEdit.h"

using namespace quillon::shell;
using namespace helptest;
using quillon::TMsgResult;

namespace {

// Five entries over four screen codes, shared by most tests. The static keeps one vector alive for
// the whole run, so the reference returned stays valid. Two titles differ from their contexts
// ("Fuel Map 1" beside "Fuel MAP 1", "Gauges" beside "User Defined Gauges"), which lets tests tell
// the tree's title apart from the context key.
const std::vector<TEntry> &SampleEntries()
{
    static const std::vector<TEntry> entries = {
        {"FUEL", "Fuel MAP 1", "Fuel Map 1", "<p>The main fuel map sets the fuel of every cell.</p>"},
        {"FUEL", "Fuel Trim", "Fuel Trim", "<p>A percentage over the whole map.</p>"},
        {"IGNITION", "Ignition MAP 1", "Ignition Map 1", "<p>Spark advance over speed and load.</p>"},
        {"GLOBAL", "User Defined Gauges", "Gauges", "<p>Place your own gauges.</p>"},
        {"OLDCODE", "Legacy", "Legacy", "<p>Old entry.</p>"},
    };
    return entries;
}

// Each test gets a fresh temporary folder as the data folder of its own data module. The help
// window is built only in Open. Modal and Opened stand in for dialog runs and URL opening, so
// nothing blocks and nothing leaves the process.
class HelpWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every path the tests use (Help, program/Help) lies under this folder, so a failed
        // temporary folder would make every later step meaningless.
        ASSERT_TRUE(dir.isValid());
        // The data module takes the temporary folder as its root. This is why WorkFile and
        // ShippedFolder below are where the window looks.
        dm = std::make_unique<TDMVyk1>(nullptr, dir.path());
    }
    void TearDown() override
    {
        // The window refuses to close while changes are pending (EditAndSaveWriteTheHelpFile shows
        // close returning false with a message), so the flag is cleared before destruction.
        if (help) help->FileUpdated = false; // nothing pending when the window goes
        // The window is destroyed before the data module because it was built from a reference to
        // *dm.
        help.reset();
        dm.reset();
    }
    QString HelpFolder() const { return QDir(dir.path()).filePath("Help"); }
    // The working help file. Tests compare help->HelpFilePath() to this path, and saves write here
    // unless Save As chose another file.
    QString WorkFile() const { return QDir(HelpFolder()).filePath("AUS_HELP.JHF"); }
    // Handed to the window through Location.ShippedFolder.
    // TheShippedFileIsReadAndTheWorkingCopyWritten shows it is read when the working folder has no
    // file.
    QString ShippedFolder() const { return QDir(dir.path()).filePath("program/Help"); }

    // The window over the sample file (or none), shown.
    void Open(bool Manager = false, bool WithFile = true)
    {
        // With WithFile false the folder is left as the test made it: no file, a shipped copy
        // only, an unreadable file, or an entry of its own.
        if (WithFile) WriteHelp(WorkFile(), SampleEntries());
        // manager selects the help-editing mode. It is set before the window is made, so the
        // window starts in that mode; ShowHelp switches an open window later.
        dm->manager = Manager;
        help = std::make_unique<TfrmHelp>(*dm);
        help->Location.ShippedFolder = ShippedFolder();
        // Dialogs run through this hook instead of exec, so no test blocks. With no Modal set,
        // every dialog counts as rejected.
        help->RunModal = [this](QDialog &d) { return Modal ? Modal(d) : int(QDialog::Rejected); };
        // URLs are recorded instead of launched, and reported as opened, so
        // LinksOpenOnlyForWebAndMail can check exactly which ones the window passed on.
        help->OpenUrl = [this](const QUrl &u) {
            Opened << u.toString();
            return true;
        };
        // Shown because SetText does nothing to a hidden window (the first step of the pointing
        // test).
        help->show();
    }
    // Plain text drops formatting, so text marked hidden is missing here whenever the window is in
    // reader mode (see the protected and hidden test).
    QString ViewText() const { return help->RichEdit1->toPlainText(); }
    // Typed at the end of the entry shown.
    void Type(const QString &Text)
    {
        // Moved to the end so typed text always appends, which is what the tests' endsWith checks
        // rely on.
        help->RichEdit1->moveCursor(QTextCursor::End);
        QTest::keyClicks(help->RichEdit1, Text);
    }
    // The entry chosen, its editing begun, and Text typed at its end.
    void EditAndType(const char *Section, const char *Title, const QString &Text)
    {
        // The order matters: the entry is chosen first, then editing makes the editor writable.
        // Typing before EditButtonClick would go into a read-only editor.
        help->SetText(Section, Title);
        help->EditButtonClick();
        Type(Text);
    }
    // The help file holding one entry of Html, shown in a limited child (its deadline
    // guards against a hang) that ends with Check's answer on the text shown: 0 passes.
    void ExpectShown(const QString &Html, std::chrono::seconds Deadline, const std::function<int(const QString &)> &Check)
    {
        // Written in this process before the child starts. Open(false, false) in the child keeps
        // this one-entry file instead of rewriting the sample.
        WriteHelp(WorkFile(), {{"HELP", "Overview", "Overview", Html}});
        // The lambda runs in a child process bounded by Deadline, and its return value is the
        // child's exit code. ExitedWith(0) holds only when Check returned 0, so a hang, a crash or
        // any nonzero check code fails the test with result.Describe().
        const auto result = quillon::test::RunLimited(
            [&] {
                Open(false, false);
                help->SetTextA("HELP", "Overview");
                return Check(ViewText());
            },
            {Deadline});
        EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
    }
    // Loads a fresh book from disk, so checks see only what was saved and not the window's
    // in-memory book. A failed load is recorded as a failure, but the book is still returned.
    THelpBook Reread(const QString &File)
    {
        THelpBook b;
        QString error;
        EXPECT_TRUE(b.Load(File, error)) << error.toStdString();
        return b;
    }
    // The text the file File holds for the entry, empty (a failure) where it has none.
    QString SavedText(const QString &File, const char *Section, const char *Title)
    {
        THelpBook b = Reread(File);
        // Locate positions the book on the entry, and HelpText then reads that entry's text.
        if (b.Locate(Section, Title)) return b.HelpText();
        ADD_FAILURE() << "no entry " << Section << " / " << Title << " in " << File.toStdString();
        // Returning empty makes callers' contains() checks fail too, instead of reading some other
        // entry.
        return {};
    }
    // Walks every tree item in order and skips top-level group nodes (they have no parent), so a
    // group name never matches. It matches on the shown title, not the context. For example,
    // Child("Gauges") finds the GLOBAL / User Defined Gauges entry.
    QTreeWidgetItem *Child(const QString &Title) const
    {
        for (QTreeWidgetItemIterator it(help->TreeView1); *it; ++it)
            if ((*it)->parent() && (*it)->text(0) == Title) return *it;
        return nullptr;
    }
    // The viewport point in the middle of the first occurrence of Text.
    QPoint PointAt(const QString &Text) const
    {
        // Without find flags QTextDocument::find ignores case and returns the first match, with
        // the match selected.
        QTextCursor c = help->RichEdit1->document()->find(Text);
        EXPECT_FALSE(c.isNull()) << Text.toStdString();
        QTextCursor mid(help->RichEdit1->document());
        // The middle of the selection lies inside the word. For "web" at positions 0 to 3 it is
        // position 1, so a click lands on the link and not on its edge.
        mid.setPosition((c.selectionStart() + c.selectionEnd()) / 2);
        // cursorRect is in viewport coordinates, which matches the clicks the tests send to
        // RichEdit1->viewport().
        return help->RichEdit1->cursorRect(mid).center();
    }

    // Removed with its contents when the fixture ends. As the first member it is destroyed last,
    // after everything that wrote into it.
    QTemporaryDir dir;
    // Records the messages shown, answers the questions from its Answers queue, and hands out the
    // names in Files to file dialogs, in order.
    quillon::test::ScriptedDialogs dialogs;
    std::unique_ptr<TDMVyk1> dm;
    std::unique_ptr<TfrmHelp> help;
    // Set by each test that expects a dialog. It receives the dialog and returns its result code.
    std::function<int(QDialog &)> Modal;
    // Every URL the window asked to open, in order.
    QStringList Opened;
};

} // namespace

// The steps run in sequence on one window, so each step's expected caption and text depend on all
// the steps before it.
TEST_F(HelpWindowTest, PointingFollowsTheMouseUntilTheEntryIsLocked)
{
    Open();
    // With nothing pointed at yet, the caption is the window's own title.
    EXPECT_EQ(help->windowTitle(), "Quillon Interactive Help");
    // 800 x 460, less what keeps its frame inside a smaller screen.
    EXPECT_EQ(help->height(), 460);
    EXPECT_LE(help->width(), 800);
    // Its frame, not just its client area, stays inside the screen's available area.
    EXPECT_TRUE(help->screen()->availableGeometry().contains(help->frameGeometry()));
    // It stays on top, so it can sit beside the program's screens while they are used.
    EXPECT_TRUE(help->windowFlags() & Qt::WindowStaysOnTopHint);
    // Hidden, so the first step can check that a hidden window ignores pointing.
    help->hide();
    // Each step: the call, then the caption and the text the window shows.
    struct Step
    {
        const char *what;
        std::function<void()> act;
        // The caption expected after act.
        const char *caption;
        // Text the view must contain after act; nullptr skips the text check.
        const char *shows;
    };
    const std::vector<Step> steps = {
        {"hidden: nothing", [&] { help->SetText("FUEL", "Fuel Trim"); }, "Quillon Interactive Help", nullptr},
        {"shown", [&] { help->show(); }, "Quillon Interactive Help", nullptr},
        // The first entry shows from the start: pointing at it changes nothing.
        {"the first entry", [&] { help->SetText("FUEL", "Fuel MAP 1"); }, "Quillon Interactive Help", "main fuel map"},
        {"an entry", [&] { help->SetText("FUEL", "Fuel Trim"); }, "Fuel Trim", "percentage over"},
        {"a missing pair: caption only", [&] { help->SetText("FUEL", "Nothing Here"); }, "Nothing Here", "percentage over"},
        // The entry shown already has this pair: nothing at all happens.
        {"the pair shown", [&] { help->SetText("FUEL", "Fuel Trim"); }, "Nothing Here", "percentage over"},
        {"another entry", [&] { help->SetText("IGNITION", "Ignition MAP 1"); }, "Ignition MAP 1", "Spark advance"},
        {"lock box ticked", [&] { help->LockBox->setChecked(true); help->SetText("FUEL", "Fuel Trim"); },
         "Ignition MAP 1", "Spark advance"},
        {"lock box cleared", [&] { help->LockBox->setChecked(false); }, "Ignition MAP 1", "Spark advance"},
        {"locked", [&] { help->LockHelp(); }, "Ignition MAP 1 - LOCKED", "Spark advance"},
        {"locked: nothing", [&] { help->SetText("FUEL", "Fuel Trim"); }, "Ignition MAP 1 - LOCKED", "Spark advance"},
        {"closing unlocks", [&] { EXPECT_TRUE(help->close()); }, "Ignition MAP 1", "Spark advance"},
        {"shown again", [&] { help->show(); help->SetText("FUEL", "Fuel MAP 1"); }, "Fuel MAP 1", "main fuel map"},
    };
    // For example, at "a missing pair" the caption becomes the asked-for context while the text of
    // Fuel Trim stays. At "lock box ticked" pointing is ignored. After "locked", the " - LOCKED"
    // suffix appears, and closing drops it again.
    for (const Step &s : steps) {
        s.act();
        EXPECT_EQ(help->windowTitle(), QString::fromLatin1(s.caption)) << s.what;
        if (s.shows) {
            EXPECT_TRUE(ViewText().contains(QString::fromLatin1(s.shows))) << s.what;
        }
    }
    // Closing cleared the lock, so the last SetText was followed.
    EXPECT_FALSE(help->LockText);
    EXPECT_EQ(help->CurrentScreen, "FUEL");
    EXPECT_EQ(help->CurrentContext, "Fuel MAP 1");
    // The tree shows where the entry is.
    ASSERT_NE(help->TreeView1->currentItem(), nullptr);
    // The tree's current item shows the entry's title, not its context, and its group is expanded.
    EXPECT_EQ(help->TreeView1->currentItem()->text(0), "Fuel Map 1");
    EXPECT_TRUE(help->TreeView1->currentItem()->parent()->isExpanded());
    // Locking while hidden does nothing.
    help->hide();
    // LockHelp on a hidden window leaves LockText false.
    help->LockHelp();
    EXPECT_FALSE(help->LockText);
}

TEST_F(HelpWindowTest, TheTreeGroupsTopicsAndChoosingOneShowsIt)
{
    Open();
    QStringList groups;
    for (int i = 0; i < help->TreeView1->topLevelItemCount(); ++i) groups << help->TreeView1->topLevelItem(i)->text(0);
    // The four screen codes of the sample make four groups, in the alphabetical order of their
    // names.
    EXPECT_EQ(groups, (QStringList{"Fuel Delivery", "Ignition Timing", "Not Found", "Other Help Information"}));
    // The lookup ignores case and finds both groups and entries by their shown text. An unknown
    // name gives nullptr.
    EXPECT_EQ(help->FindNodeIndex("fuel delivery"), help->TreeView1->topLevelItem(0));
    EXPECT_EQ(help->FindNodeIndex("GAUGES")->text(0), "Gauges");
    EXPECT_EQ(help->FindNodeIndex("Nothing"), nullptr);
    // Static, so it needs no window, and it answers for a code that the sample file does not hold.
    EXPECT_EQ(TfrmHelp::GetScreenDesc("SDCARD"), "SD Card Management");
    EXPECT_EQ(help->TopicCount, 15);

    // Ticking the lock box stops pointing, but a click in the tree still shows the chosen entry.
    help->LockBox->setChecked(true); // the tree works locked or not
    help->TreeView1Click(Child("Gauges"));
    EXPECT_TRUE(ViewText().contains("Place your own gauges"));
    EXPECT_EQ(help->windowTitle(), "User Defined Gauges");
    EXPECT_EQ(help->CurrentScreen, "GLOBAL");
    // A group node is not an entry.
    help->TreeView1Click(help->TreeView1->topLevelItem(0));
    EXPECT_EQ(help->CurrentScreen, "GLOBAL");

    // Outside the help-editing mode a missing pair is not made.
    help->SetTextA("FUEL", "Fresh Topic");
    EXPECT_EQ(help->windowTitle(), "Fresh Topic");
    EXPECT_FALSE(help->Book.Exists("FUEL", "Fresh Topic"));
    dm->manager = true;
    // In the editing mode the same call makes the entry. Its title starts out equal to its
    // context, it becomes current, and the tree shows it.
    help->SetTextA("FUEL", "Fresh Topic");
    ASSERT_TRUE(help->Book.Exists("FUEL", "Fresh Topic"));
    EXPECT_TRUE(help->Book.CurrentIs("FUEL", "Fresh Topic"));
    EXPECT_EQ(help->Book.DisplayText(), "Fresh Topic");
    EXPECT_NE(Child("Fresh Topic"), nullptr);
}

TEST_F(HelpWindowTest, TheEditorShowsOnlyInTheHelpEditingMode)
{
    Open(false);
    // In reader mode the editor panel, the format bar and the Format menu are hidden, and the text
    // is read-only. The edit bar stays visible.
    EXPECT_FALSE(help->EditorPanel->isVisible());
    EXPECT_FALSE(help->FormatBar->isVisible());
    EXPECT_FALSE(help->FormatMenu->menuAction()->isVisible());
    EXPECT_TRUE(help->EditBar->isVisible());
    EXPECT_TRUE(help->RichEdit1->isReadOnly());
    // The menu's way in switches the mode of a window that shows already.
    dm->manager = true;
    // ShowHelp reads manager again, so a window that is already shown switches into the editing
    // mode.
    help->ShowHelp();
    EXPECT_TRUE(help->EditorPanel->isVisible());
    EXPECT_TRUE(help->FormatBar->isVisible());
    EXPECT_TRUE(help->EditMenu->menuAction()->isVisible());
    // The editor is visible, but formatting and Save stay off until EditButtonClick begins
    // editing.
    EXPECT_FALSE(help->FormatBar->isEnabled());
    EXPECT_FALSE(help->SaveButton->isEnabled());
    // HideMenuBox hides the topic tree, which leaves room for the text.
    help->HideMenuBox->setChecked(true);
    EXPECT_FALSE(help->TreeView1->isVisible());
}

TEST_F(HelpWindowTest, EditAndSaveWriteTheHelpFile)
{
    Open(true);
    // Pointing at the first entry right away would leave the default caption (see the pointing
    // test), so another entry is shown first. The caption then names Fuel MAP 1.
    help->SetText("FUEL", "Fuel Trim");
    help->SetText("FUEL", "Fuel MAP 1");
    help->EditButtonClick();
    EXPECT_FALSE(help->RichEdit1->isReadOnly());
    EXPECT_FALSE(help->EditButton->isEnabled());
    EXPECT_TRUE(help->SaveButton->isEnabled());
    EXPECT_TRUE(help->FormatBar->isEnabled());
    // Beginning an edit ticks the lock box, marks the file as updated and adds " - LOCKED" to the
    // caption, so pointing elsewhere cannot replace the entry being edited.
    EXPECT_TRUE(help->LockBox->isChecked());
    EXPECT_TRUE(help->FileUpdated);
    EXPECT_EQ(help->windowTitle(), "Fuel MAP 1 - LOCKED");

    Type(" Edited here.");
    // Typing shows in the status bar and names the undo step.
    EXPECT_EQ(help->StatusModified->text(), "Modified");
    EXPECT_EQ(help->UndoAction->text(), "&Undo typing");
    // The topic field renames the entry's title. The context key FUEL / Fuel MAP 1 stays, as the
    // reread below checks.
    help->TopicEdit->selectAll();
    QTest::keyClicks(help->TopicEdit, "Main Fuel Map");

    // Not closed with changes pending.
    const QByteArray before = FileBytes(WorkFile());
    EXPECT_FALSE(help->close());
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(dialogs.Shown("Updates pending. Either Save or Cancel before closing screen"));
    EXPECT_EQ(FileBytes(WorkFile()), before);

    // Save writes the file and ends editing: the flag and the lock clear, the editor turns
    // read-only, and the buttons flip back.
    help->SaveButtonClick();
    EXPECT_FALSE(help->FileUpdated);
    EXPECT_FALSE(help->LockText);
    EXPECT_TRUE(help->RichEdit1->isReadOnly());
    EXPECT_TRUE(help->EditButton->isEnabled());
    EXPECT_FALSE(help->SaveButton->isEnabled());
    EXPECT_FALSE(help->FormatBar->isEnabled());
    // The tree shows the new title right after the save.
    EXPECT_NE(Child("Main Fuel Map"), nullptr);
    THelpBook saved = Reread(WorkFile());
    ASSERT_TRUE(saved.Locate("FUEL", "Fuel MAP 1"));
    EXPECT_EQ(saved.DisplayText(), "Main Fuel Map");
    EXPECT_TRUE(saved.HelpText().contains("Edited here."));
    // The other entries were written too, not just the edited one.
    EXPECT_TRUE(saved.Exists("IGNITION", "Ignition MAP 1"));
    // With nothing pending, the window may close.
    EXPECT_TRUE(help->close());
}

TEST_F(HelpWindowTest, ChangesSurviveChoosingAnotherTopicOrHidingTheWindow)
{
    Open(true);
    EditAndType("FUEL", "Fuel Trim", " first");
    // Another topic chosen while editing: the change is kept and the new topic edited in turn.
    help->TreeView1Click(Child("Gauges"));
    EXPECT_TRUE(ViewText().contains("Place your own gauges"));
    EXPECT_EQ(help->Book.Data().State(), dsEdit);
    Type(" second");
    // Hidden by the program and shown again: still editing, nothing dropped.
    help->hide();
    help->show();
    EXPECT_TRUE(help->FileUpdated);
    EXPECT_FALSE(help->RichEdit1->isReadOnly());
    EXPECT_TRUE(ViewText().endsWith("second"));
    help->SaveButtonClick();
    // One save writes both entries' changes.
    EXPECT_TRUE(SavedText(WorkFile(), "FUEL", "Fuel Trim").contains("first"));
    EXPECT_TRUE(SavedText(WorkFile(), "GLOBAL", "User Defined Gauges").contains("second"));
}

TEST_F(HelpWindowTest, CancelAsksBeforeUndoingTheEdit)
{
    Open(true);
    EditAndType("FUEL", "Fuel Trim", " typed");

    // Answers are used in order: No goes to this cancel, and Yes to the next one.
    dialogs.Answers = {TMsgResult::No, TMsgResult::Yes};
    help->CancelButtonClick();
    // The first cancel asks exactly one Yes/No warning. The No answer keeps the typed text and the
    // pending flag.
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, "This will undo any changes you made. Do you want to cancel?");
    EXPECT_EQ(dialogs.Messages[0].Kind, quillon::TMsgKind::Warning);
    EXPECT_EQ(dialogs.Messages[0].Buttons, quillon::TMsgButtons::YesNo);
    EXPECT_TRUE(ViewText().endsWith("typed"));
    EXPECT_TRUE(help->FileUpdated);

    // This time Yes is taken: the typed text goes, the editor is read-only again and the data set
    // is back in browse state.
    help->CancelButtonClick();
    EXPECT_FALSE(ViewText().contains("typed"));
    EXPECT_TRUE(help->RichEdit1->isReadOnly());
    EXPECT_FALSE(help->FileUpdated);
    EXPECT_FALSE(help->SaveButton->isEnabled());
    EXPECT_EQ(help->Book.Data().State(), dsBrowse);
    // Nothing to cancel: no question.
    help->CancelButtonClick();
    EXPECT_EQ(dialogs.Messages.size(), 2u);
    EXPECT_TRUE(help->close());
}

TEST_F(HelpWindowTest, CancelUndoesOnlyTheCurrentEdit)
{
    // Pending before the edit that is cancelled: a deletion, another entry's
    // posted edit, an added entry. Cancel keeps every one of them to be saved.
    struct Case { const char *what; std::function<void()> change; std::function<void(THelpBook &)> check; };
    // Each case leaves one change pending before Fuel Trim is edited and that edit is cancelled.
    // The check runs on the file written by the save that follows.
    const Case cases[] = {
        {"deletion", [&] {
             help->SetText("OLDCODE", "Legacy");
             help->DeleteButtonClick();
         }, [](THelpBook &b) { EXPECT_FALSE(b.Exists("OLDCODE", "Legacy")); }},
        {"another entry's edit", [&] {
             EditAndType("FUEL", "Fuel MAP 1", " kept");
             help->TreeView1Click(Child("Gauges")); // posts it
         }, [](THelpBook &b) {
             ASSERT_TRUE(b.Locate("FUEL", "Fuel MAP 1"));
             EXPECT_TRUE(b.HelpText().contains("kept"));
         }},
        {"added entry", [&] {
             // Fills in the New Help Context dialog as a user would and presses OK; the dialog's
             // own result is returned to the window.
             Modal = [](QDialog &d) {
                 auto &ctx = dynamic_cast<TfrmHelpContext &>(d);
                 // value(0) gives nullptr when no item has that text, which leaves the list
                 // without a current item.
                 ctx.ScreenList->setCurrentItem(ctx.ScreenList->findItems("Ignition Timing", Qt::MatchExactly).value(0));
                 ctx.TopicEdit->setText("Added");
                 ctx.OKButtonClick();
                 return ctx.result();
             };
             help->AddButtonClick();
         }, [](THelpBook &b) { EXPECT_TRUE(b.Exists("IGNITION", "Added")); }},
    };
    // Open(true) rewrites the sample file and makes a new window each time, so a case's saved
    // result never carries into the next one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Open(true);
        c.change();
        help->TreeView1Click(Child("Fuel Trim"));
        help->EditButtonClick();
        Type(" dropped");
        // Yes confirms the cancel question.
        dialogs.Answers = {TMsgResult::Yes};
        help->CancelButtonClick();
        EXPECT_FALSE(ViewText().contains("dropped"));
        // The earlier change is still pending, so the window stays marked as updated and Save
        // stays enabled after the cancel.
        EXPECT_TRUE(help->FileUpdated);
        EXPECT_TRUE(help->SaveButton->isEnabled());
        // Closing still asks for Save or Cancel first; Save writes what was kept.
        EXPECT_FALSE(help->close());
        help->SaveButtonClick();
        THelpBook saved = Reread(WorkFile());
        c.check(saved);
        EXPECT_FALSE(help->FileUpdated);
        // The window is reset after its save (FileUpdated is false), and messages are cleared, so
        // each case counts only its own dialogs.
        help.reset();
        dialogs.Messages.clear();
    }
}

TEST_F(HelpWindowTest, F3FindsNextInTheEditorAndDialogsShowAboveIt)
{
    // The program's function keys are installed; F3 in the editor finds the next
    // occurrence instead of going to the fuel screen.
    TFunctionKeyFilter keys;
    // Counts the F3 presses that reach the program's function-key handler; any other key is
    // ignored.
    int fuelScreenKeys = 0;
    keys.OnFunctionKey = [&](int n) { fuelScreenKeys += n == 3 ? 1 : 0; };
    Open(true);
    help->SetText("FUEL", "Fuel MAP 1");
    // The window is made active and the editor focused, as when a user presses F3 in the editor.
    help->activateWindow();
    QApplication::setActiveWindow(help.get());
    help->RichEdit1->setFocus();
    // F3 searches for the find dialog's text from the cursor, so the cursor is put at the start.
    help->FindDialog->FindEdit->setText("fuel");
    help->RichEdit1->moveCursor(QTextCursor::Start);
    QTest::keyClick(help->RichEdit1, Qt::Key_F3);
    // The key found the word in the editor, and the program's handler never saw it.
    EXPECT_EQ(help->RichEdit1->textCursor().selectedText(), "fuel");
    EXPECT_EQ(fuelScreenKeys, 0);
    // Without the editor (the plain help viewer) F3 is the program's key again.
    dm->manager = false;
    help->ShowHelp();
    QTest::keyClick(help->RichEdit1, Qt::Key_F3);
    EXPECT_EQ(fuelScreenKeys, 1);
    // The editing mode is switched back on for the add dialog check below.
    dm->manager = true;
    help->ShowHelp();

    // "New Help Context" opens above this always-on-top window.
    bool above = false;
    // The dialog must carry the stay-on-top flag and have the help window as its transient parent;
    // otherwise it could open behind this window.
    Modal = [&](QDialog &d) {
        above = d.windowFlags().testFlag(Qt::WindowStaysOnTopHint) && d.windowHandle()
                && d.windowHandle()->transientParent() == help->windowHandle();
        return int(QDialog::Rejected);
    };
    help->AddButtonClick();
    EXPECT_TRUE(above);
}

TEST_F(HelpWindowTest, DeletingIsKeptUntilSaved)
{
    Open(true);
    help->SetText("FUEL", "Fuel Trim");
    // The file's bytes before deleting, to show that neither delete nor the refused close writes
    // anything.
    const QByteArray before = FileBytes(WorkFile());
    help->DeleteButtonClick();
    EXPECT_TRUE(dialogs.Shown("This deletion is not permanent until you press the Save button"));
    EXPECT_TRUE(help->FileUpdated);
    EXPECT_TRUE(help->SaveButton->isEnabled());
    // The lock box is ticked after a delete, as it is while editing.
    EXPECT_TRUE(help->LockBox->isChecked());
    // The entry leaves the tree at once, but stays on disk until Save.
    EXPECT_EQ(Child("Fuel Trim"), nullptr);
    EXPECT_FALSE(help->close());
    EXPECT_EQ(FileBytes(WorkFile()), before);
    help->SaveButtonClick();
    THelpBook saved = Reread(WorkFile());
    EXPECT_FALSE(saved.Exists("FUEL", "Fuel Trim"));
    EXPECT_TRUE(saved.Exists("FUEL", "Fuel MAP 1"));
    // Five sample entries less the deleted one leave 4 records.
    EXPECT_EQ(saved.Data().RecordCount(), int(SampleEntries().size()) - 1);
}

TEST_F(HelpWindowTest, AddingAsksForTheScreenAndANewName)
{
    Open(true);
    const int count = help->Book.Data().RecordCount();
    // The dialog as the user meets it: OK with nothing chosen, OK without a
    // name, then a screen and a name.
    QString screen = "Ignition Timing", name = "Anti Lag MAP";
    // Three OK presses. The first, with no screen chosen, shows "Select a Topic"; the second, with
    // a screen but no name, shows "Enter a Context Description". Both leave the dialog open, and
    // only the third, with both filled in, accepts.
    Modal = [&](QDialog &d) {
        auto &ctx = dynamic_cast<TfrmHelpContext &>(d);
        EXPECT_EQ(ctx.windowTitle(), "New Help Context");
        // The dialog starts with no screen chosen.
        EXPECT_TRUE(ctx.NewScreen.isEmpty());
        ctx.ScreenList->clearSelection();
        ctx.ScreenList->setCurrentRow(-1);
        ctx.TopicEdit->clear();
        ctx.OKButtonClick();
        ctx.ScreenList->setCurrentItem(ctx.ScreenList->findItems(screen, Qt::MatchExactly).value(0));
        ctx.OKButtonClick();
        ctx.TopicEdit->setText(name);
        ctx.OKButtonClick();
        return ctx.result();
    };
    help->AddButtonClick();
    EXPECT_EQ(dialogs.Texts(), (QStringList{"Select a Topic", "Enter a Context Description"}));
    ASSERT_TRUE(help->Book.Exists("IGNITION", "Anti Lag MAP"));
    EXPECT_TRUE(help->Book.CurrentIs("IGNITION", "Anti Lag MAP"));
    // The record keeps the group's name as well as the screen code.
    EXPECT_EQ(help->Book.Data().FieldByName("ScreenDescription")->AsString(), "Ignition Timing");
    EXPECT_EQ(help->Book.Data().RecordCount(), count + 1);
    EXPECT_NE(Child("Anti Lag MAP"), nullptr);
    EXPECT_TRUE(help->FileUpdated);
    EXPECT_TRUE(help->LockBox->isChecked());

    // The same pair again.
    dialogs.Messages.clear();
    // The same script chooses the same screen and name again, so its third OK reports "Context
    // already exists" and no record is added.
    help->AddButtonClick();
    EXPECT_EQ(dialogs.Texts(), (QStringList{"Select a Topic", "Enter a Context Description", "Context already exists"}));
    EXPECT_EQ(help->Book.Data().RecordCount(), count + 1);

    // Cancelled: nothing changes.
    help->SaveButtonClick();
    Modal = [](QDialog &) { return int(QDialog::Rejected); };
    help->AddButtonClick();
    EXPECT_EQ(help->Book.Data().RecordCount(), count + 1);
    EXPECT_FALSE(help->FileUpdated);
    // The entry added earlier was written by that save.
    EXPECT_TRUE(Reread(WorkFile()).Exists("IGNITION", "Anti Lag MAP"));
}

TEST_F(HelpWindowTest, SaveAsRefusesAnExistingFileAndKeepsTheChosenPath)
{
    Open(true);
    const QString other = QDir(dir.path()).filePath("elsewhere/OTHER");
    const QString taken = QDir(dir.path()).filePath("TAKEN.JHF");
    // An empty title makes WriteHelp use the context as the title.
    WriteHelp(taken, {{"HELP", "Overview", "", "<p>x</p>"}});
    const QByteArray takenBytes = FileBytes(taken);

    // The file dialog returns the names in Files, in order. This one names a file that already
    // exists.
    dialogs.Files = {taken};
    help->SaveAsButtonClick();
    // Save As refuses an existing file and leaves its bytes untouched.
    EXPECT_TRUE(dialogs.Shown("Please enter a new file name. This file already exists and CAN NOT BE SAVED."));
    EXPECT_EQ(FileBytes(taken), takenBytes);
    ASSERT_EQ(dialogs.FileRequests.size(), 1u);
    // The filter is passed as "description|pattern", and the dialog opens in the help folder.
    EXPECT_EQ(dialogs.FileRequests[0].Filter, "VYK Quillon Help Files|*.JHF");
    EXPECT_EQ(dialogs.FileRequests[0].Folder, HelpFolder());

    // A new name (the extension added), written without any change made.
    QDir().mkpath(QFileInfo(other).absolutePath());
    dialogs.Files = {other};
    help->SaveAsButtonClick();
    // The name was given as "OTHER", so ".JHF" was appended: OTHER.JHF in the chosen folder.
    const QString written = other + ".JHF";
    ASSERT_TRUE(QFileInfo::exists(written));
    // HelpFileName is the bare name; HelpFilePath is the full chosen path.
    EXPECT_EQ(help->HelpFileName, "OTHER.JHF");
    EXPECT_EQ(help->HelpFilePath(), written);

    // Later saves go to the file chosen, not to the help folder.
    EditAndType("FUEL", "Fuel Trim", " later");
    help->SaveButtonClick();
    EXPECT_TRUE(SavedText(written, "FUEL", "Fuel Trim").contains("later"));
    // Later saves went to the chosen folder, not to a file of the same name in the help folder.
    // The working file keeps its old text.
    EXPECT_FALSE(QFileInfo::exists(QDir(HelpFolder()).filePath("OTHER.JHF")));
    const QString work = SavedText(WorkFile(), "FUEL", "Fuel Trim");
    EXPECT_FALSE(work.isEmpty());
    EXPECT_FALSE(work.contains("later"));
}

TEST_F(HelpWindowTest, TheShippedFileIsReadAndTheWorkingCopyWritten)
{
    // Nothing in the working folder; the program's own copy is read.
    WriteHelp(QDir(ShippedFolder()).filePath("AUS_HELP.JHF"), SampleEntries());
    const QByteArray shipped = FileBytes(QDir(ShippedFolder()).filePath("AUS_HELP.JHF"));
    Open(true, false);
    // The name comes from the shipped copy, but the path written to is in the working folder.
    EXPECT_EQ(help->HelpFileName, "AUS_HELP.JHF");
    EXPECT_NE(Child("Fuel Trim"), nullptr);
    EXPECT_EQ(help->HelpFilePath(), WorkFile());
    help->SetText("FUEL", "Fuel Trim");
    help->EditButtonClick();
    QTest::keyClicks(help->RichEdit1, "Mine: ");
    help->SaveButtonClick();
    // The shipped copy is never written.
    EXPECT_EQ(FileBytes(QDir(ShippedFolder()).filePath("AUS_HELP.JHF")), shipped);
    EXPECT_TRUE(SavedText(WorkFile(), "FUEL", "Fuel Trim").contains("Mine:"));
}

TEST_F(HelpWindowTest, AMissingFileGivesAnEmptyTreeAndAnUnreadableOneIsKept)
{
    // A missing working file (and no shipped copy) gives an empty tree with no message.
    Open(false, false);
    EXPECT_EQ(help->TreeView1->topLevelItemCount(), 0);
    EXPECT_TRUE(dialogs.Messages.empty());
    // The window is dropped before an unreadable file is made in the same place.
    help.reset();

    QDir().mkpath(HelpFolder());
    QFile f(WorkFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 500 bytes that do not form a help file.
    f.write(QByteArray(500, '\x13'));
    f.close();
    const QByteArray bad = FileBytes(WorkFile());
    Open(true, false);
    // Exactly one message, which says the file cannot be read.
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(dialogs.Messages[0].Text.contains("cannot be read")) << dialogs.Messages[0].Text.toStdString();
    EXPECT_EQ(help->TreeView1->topLevelItemCount(), 0);
    // New entries can be made, but never saved over the file that could not be read.
    help->SetTextA("HELP", "Overview");
    help->EditButtonClick();
    QTest::keyClicks(help->RichEdit1, "new text");
    // Save does not overwrite the unreadable file. It points to Save As, and the change stays
    // pending.
    help->SaveButtonClick();
    EXPECT_EQ(FileBytes(WorkFile()), bad);
    EXPECT_TRUE(dialogs.Texts().last().contains("Save As"));
    EXPECT_TRUE(help->FileUpdated);
    // Save As to a new file writes the entry and clears the pending flag.
    dialogs.Files = {QDir(dir.path()).filePath("RESCUED.JHF")};
    help->SaveAsButtonClick();
    EXPECT_FALSE(help->FileUpdated);
    EXPECT_TRUE(SavedText(QDir(dir.path()).filePath("RESCUED.JHF"), "HELP", "Overview").contains("new text"));
}

TEST_F(HelpWindowTest, HoveringOverABoundControlShowsItsHelp)
{
    Open();
    QWidget screen;
    auto *layout = new QVBoxLayout(&screen);
    auto *edit = new TVYKEdit(&screen);
    edit->setContextMenuPolicy(Qt::NoContextMenu); // no modal menu in a test
    auto *grid = new QTableWidget(4, 4, &screen);
    layout->addWidget(edit);
    layout->addWidget(grid);
    quillon::help::AttachHelp(edit, "FUEL", "Fuel Trim");
    // With false, a right-button release over the grid does not lock the help, while over the edit
    // it does (as checked below).
    quillon::help::AttachHelp(grid, "FUEL", "Fuel MAP 1", false);
    // Side by side: the help window stays on top and must not cover the screen.
    screen.setGeometry(0, 0, 300, 300);
    help->move(400, 0);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));

    // Hover arrives through events, so each change of caption is polled for up to 5 seconds.
    QTest::mouseMove(edit, edit->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return help->windowTitle() == "Fuel Trim"; }, 5000));
    EXPECT_TRUE(ViewText().contains("percentage over"));
    // Mouse events of a table land on its viewport, not on the table widget itself.
    QTest::mouseMove(grid->viewport(), grid->viewport()->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return help->windowTitle() == "Fuel MAP 1"; }, 5000));
    // A right-button release over a control that does not lock, then over one that does.
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, grid->viewport()->rect().center());
    EXPECT_EQ(help->windowTitle(), "Fuel MAP 1");
    // The small offsets keep each move at a point different from the last one sent to that widget.
    QTest::mouseMove(edit, edit->rect().center() + QPoint(1, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return help->windowTitle() == "Fuel Trim"; }, 5000));
    // The edit was bound with locking, so the release locks the help on Fuel Trim.
    QTest::mouseClick(edit, Qt::RightButton, {}, edit->rect().center());
    EXPECT_EQ(help->windowTitle(), "Fuel Trim - LOCKED");
    // While locked, hovering over the grid changes nothing.
    QTest::mouseMove(grid->viewport(), grid->viewport()->rect().center() + QPoint(2, 2));
    QApplication::processEvents();
    EXPECT_EQ(help->windowTitle(), "Fuel Trim - LOCKED");

    // Without a help window the calls go nowhere.
    help.reset();
    // Destroying the window leaves no target for the bound controls.
    EXPECT_EQ(quillon::help::HelpTarget(), nullptr);
    QTest::mouseMove(edit, edit->rect().center() + QPoint(3, 0));
    QTest::mouseClick(edit, Qt::RightButton, {}, edit->rect().center());
}

TEST_F(HelpWindowTest, LinksOpenOnlyForWebAndMail)
{
    // Two links with allowed schemes, two with others, and two URLs written out as plain text, one
    // with an allowed scheme and one without.
    WriteHelp(WorkFile(), {{"HELP", "Links", "Links",
                            "<p><a href=\"https://example.com/help\">web</a> and "
                            "<a href=\"mailto:support@example.com\">mail</a></p>"
                            "<p><a href=\"file:///etc/passwd\">file</a> and <a href=\"javascript:alert(1)\">script</a></p>"
                            "<p>Written out: ftp://example.com/tool.exe and https://example.com/plain ok</p>"}});
    Open(false, false);
    help->SetTextA("HELP", "Links");
    // Exposed, so the text is laid out and PointAt's cursor rectangles are real positions.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help.get()));
    struct Case
    {
        const char *text;
        const char *opened; // nullptr: refused
    };
    // Each case gives the text to click and the URL expected to open. Written-out text counts as a
    // link only when its scheme is web or mail.
    const std::vector<Case> cases = {
        {"web", "https://example.com/help"},
        {"mail", "mailto:support@example.com"},
        {"file", nullptr},
        {"script", nullptr},
        {"ftp://example", nullptr},
        {"https://example.com/plain", "https://example.com/plain"},
    };
    for (const Case &c : cases) {
        Opened.clear();
        dialogs.Messages.clear();
        // The click lands in the middle of the text (see PointAt).
        QTest::mouseClick(help->RichEdit1->viewport(), Qt::LeftButton, {}, PointAt(QString::fromLatin1(c.text)));
        if (c.opened) {
            EXPECT_EQ(Opened, QStringList{QString::fromLatin1(c.opened)}) << c.text;
            EXPECT_TRUE(dialogs.Messages.empty()) << c.text;
        } else {
            EXPECT_TRUE(Opened.isEmpty()) << c.text;
            // A refused link opens nothing and shows exactly one warning naming the allowed kinds.
            ASSERT_EQ(dialogs.Messages.size(), 1u) << c.text;
            EXPECT_EQ(dialogs.Messages[0].Kind, quillon::TMsgKind::Warning);
            EXPECT_TRUE(dialogs.Messages[0].Text.contains("only web (http, https) and e-mail")) << c.text;
        }
    }
    // A click beside the words opens nothing.
    Opened.clear();
    // Near the right edge of the line holding "plain", past the end of its text.
    QTest::mouseClick(help->RichEdit1->viewport(), Qt::LeftButton, {},
                      QPoint(help->RichEdit1->viewport()->width() - 5, PointAt("plain").y()));
    EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(HelpWindowTest, FindAndReplace)
{
    Open(true);
    help->SetText("FUEL", "Fuel MAP 1");
    help->FindDialog->FindEdit->setText("FUEL");
    // Without Match Case, "FUEL" finds the lower-case "fuel" of the text.
    EXPECT_TRUE(help->FindNext());
    EXPECT_EQ(help->RichEdit1->textCursor().selectedText(), "fuel");
    help->FindDialog->MatchCase->setChecked(true);
    help->RichEdit1->moveCursor(QTextCursor::Start);
    // The entry has no upper-case "FUEL", so a case-sensitive search fails with one warning.
    EXPECT_FALSE(help->FindNext());
    EXPECT_EQ(dialogs.Texts(), QStringList{"Text \"FUEL\" not found."});
    EXPECT_EQ(dialogs.Messages[0].Kind, quillon::TMsgKind::Warning);

    // Replacing needs the text to be editable.
    help->FindDialog->MatchCase->setChecked(false);
    help->FindDialog->FindEdit->setText("the");
    help->FindDialog->ReplaceEdit->setText("THE");
    // While read-only, nothing is replaced.
    EXPECT_EQ(help->ReplaceAll(), 0);
    help->EditButtonClick();
    // Case ignored, "the" matches "The" and "the": 2 replacements, each upper-cased.
    EXPECT_EQ(help->ReplaceAll(), 2); // "The main fuel map sets the fuel ..."
    EXPECT_EQ(ViewText(), "THE main fuel map sets THE fuel of every cell.");
    help->RichEdit1->moveCursor(QTextCursor::Start);
    help->FindDialog->FindEdit->setText("fuel");
    help->FindDialog->ReplaceEdit->setText("air");
    // Whole Word keeps "fuel" from matching inside a longer word.
    help->FindDialog->WholeWord->setChecked(true);
    ASSERT_TRUE(help->FindNext());
    // Replaces the selected match and then finds the next one: the first "fuel" becomes "air", and
    // the second is selected.
    help->ReplaceOne();
    EXPECT_EQ(ViewText(), "THE main air map sets THE fuel of every cell.");
    EXPECT_EQ(help->RichEdit1->textCursor().selectedText(), "fuel"); // the next one found
    help->CancelButtonClick();
}

TEST_F(HelpWindowTest, PrintingGoesThroughThePrintDialog)
{
    Open();
    help->SetText("FUEL", "Fuel MAP 1");
    const QString pdf = QDir(dir.path()).filePath("printed.pdf");
    QString jobName;
    // Stands in for the print dialog: it records the job name and sends the output to a PDF file
    // instead of a printer.
    help->ExecPrintDialog = [&](QPrinter &p) {
        jobName = p.docName();
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
    };
    EXPECT_TRUE(help->PrintClick());
    EXPECT_EQ(jobName, "JOTPRINT.RTF");
    // The written file begins with the PDF signature.
    EXPECT_TRUE(FileBytes(pdf).startsWith("%PDF"));
    QFile::remove(pdf);
    // A declined dialog makes PrintClick return false and produces no output.
    help->ExecPrintDialog = [](QPrinter &) { return false; };
    EXPECT_FALSE(help->PrintClick());
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST_F(HelpWindowTest, ProtectedAndHiddenTextKeepTheirMarksInTheFile)
{
    Open(true);
    help->SetText("FUEL", "Fuel Trim");
    help->EditButtonClick();
    QTextEdit &text = *help->RichEdit1;
    // "A percentage over the whole map." : protect "percentage", hide "whole ".
    auto select = [&](const QString &word) {
        QTextCursor c = text.document()->find(word);
        ASSERT_FALSE(c.isNull());
        text.setTextCursor(c);
    };
    // The trailing space is hidden with "whole", so the reader's text reads "the map" and not "the
    // map".
    select("percentage");
    help->ProtectedAction->trigger();
    select("whole ");
    help->HiddenAction->trigger();
    // Typing, deleting or formatting inside protected text is refused.
    QTextCursor inside = text.document()->find("percentage");
    // Three characters into "percentage", between "per" and "centage".
    inside.setPosition(inside.selectionStart() + 3);
    text.setTextCursor(inside);
    // Typing, Backspace, Delete and Bold inside the protected word are all refused: the text stays
    // unchanged and the word is not bold.
    QTest::keyClicks(&text, "xyz");
    QTest::keyClick(&text, Qt::Key_Backspace);
    QTest::keyClick(&text, Qt::Key_Delete);
    select("percentage");
    help->BoldAction->trigger();
    EXPECT_EQ(text.toPlainText(), "A percentage over the whole map.");
    EXPECT_FALSE(text.textCursor().charFormat().fontWeight() >= QFont::Bold);
    // Elsewhere editing goes on.
    text.moveCursor(QTextCursor::End);
    QTest::keyClicks(&text, " More.");
    EXPECT_EQ(text.toPlainText(), "A percentage over the whole map. More.");
    help->SaveButtonClick();

    // The reader sees no hidden text; the editor does, and the marks came back.
    EXPECT_EQ(ViewText(), "A percentage over the map. More.");
    // Editing again shows the hidden text, and both marks were read back from the file.
    help->EditButtonClick();
    EXPECT_EQ(ViewText(), "A percentage over the whole map. More.");
    select("percentage");
    EXPECT_TRUE(help->RichEdit1->SelectionProtected());
    select("whole");
    EXPECT_TRUE(RangeHasAttribute(*text.document(), text.textCursor().selectionStart(),
                                  text.textCursor().selectionEnd(), TTextAttribute::Hidden));
    // The Protected toggle is the way to change it again.
    select("percentage");
    // The Protected action's tick follows the selection, and triggering it removes the mark.
    EXPECT_TRUE(help->ProtectedAction->isChecked());
    help->ProtectedAction->trigger();
    EXPECT_FALSE(help->RichEdit1->SelectionProtected());
    // With the mark gone, typing replaces the selected word.
    QTest::keyClicks(&text, "share");
    EXPECT_TRUE(ViewText().startsWith("A share over"));
    help->CancelButtonClick();
}

TEST_F(HelpWindowTest, ColourMenusTickTheColourOfTheSelection)
{
    Open(true);
    help->SetText("FUEL", "Fuel Trim");
    help->EditButtonClick();
    QStringList names;
    for (QAction *a : help->TextColourMenu->actions()) names << a->text();
    // Sixteen named colours, then Automatic, which makes 17 actions.
    EXPECT_EQ(names, (QStringList{"Black", "Maroon", "Green", "Olive", "Navy", "Purple", "Teal", "Gray", "Silver", "Red",
                                  "Lime", "Yellow", "Blue", "Fuchsia", "Aqua", "White", "Automatic"}));
    // The background menu has the same 17 entries.
    EXPECT_EQ(help->BackColourMenu->actions().size(), 17);
    auto ticked = [](QMenu *m) {
        QStringList out;
        // The menu updates its ticks when it is about to show, so the signal is emitted by hand
        // before the ticks are read.
        emit m->aboutToShow();
        for (QAction *a : m->actions())
            if (a->isChecked()) out << a->text();
        return out;
    };
    QTextCursor word = help->RichEdit1->document()->find("percentage");
    help->RichEdit1->setTextCursor(word);
    // A word with no colour set ticks Automatic.
    EXPECT_EQ(ticked(help->TextColourMenu), QStringList{"Automatic"});
    help->TextColourMenu->actions()[9]->trigger(); // Red
    help->BackColourMenu->actions()[11]->trigger(); // Yellow
    // Selected again, so the cursor's format reflects the colours just applied.
    help->RichEdit1->setTextCursor(help->RichEdit1->document()->find("percentage"));
    EXPECT_EQ(ticked(help->TextColourMenu), QStringList{"Red"});
    EXPECT_EQ(ticked(help->BackColourMenu), QStringList{"Yellow"});
    // Red is the full red (255, 0, 0).
    EXPECT_EQ(help->RichEdit1->textCursor().charFormat().foreground().color(), QColor(255, 0, 0));
    help->TextColourMenu->actions()[16]->trigger(); // Automatic
    EXPECT_EQ(ticked(help->TextColourMenu), QStringList{"Automatic"});
    // Automatic removes the foreground brush instead of setting black.
    EXPECT_EQ(help->RichEdit1->textCursor().charFormat().foreground().style(), Qt::NoBrush);
    help->CancelButtonClick();
}

TEST_F(HelpWindowTest, DroppedFilesAreNotTakenIntoTheText)
{
    Open(true);
    help->SetText("FUEL", "Fuel Trim");
    help->EditButtonClick();
    const QString before = ViewText();
    QMimeData mime;
    const QUrl file = QUrl::fromLocalFile(QDir(dir.path()).filePath("some.JTN"));
    mime.setUrls({file});
    mime.setText(file.toString()); // as file managers send it
    QWidget *target = help->RichEdit1->viewport();
    const QPoint at = target->rect().center();
    // The drag enter and the drop are sent straight to the viewport, which is where a text edit
    // takes drops.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The file's URL and its text were both refused, and the window stayed open.
    EXPECT_EQ(ViewText(), before);
    EXPECT_TRUE(help->isVisible());
    help->CancelButtonClick();
}

TEST_F(HelpWindowTest, ParagraphRulerAndUndoNames)
{
    Open(true);
    help->SetText("FUEL", "Fuel MAP 1");
    help->EditButtonClick();
    QTextEdit &text = *help->RichEdit1;

    // The paragraph dialog, in points.
    Modal = [](QDialog &d) {
        auto &p = dynamic_cast<TParaFormatDlg &>(d);
        EXPECT_EQ(p.windowTitle(), "Paragraph");
        p.FirstIndent->setValue(18);
        p.LeftIndent->setValue(-6);
        p.RightIndent->setValue(9);
        p.Alignment->setCurrentText("Center");
        p.SpaceBefore->setValue(3);
        p.LineSpacing->setValue(15);
        return int(QDialog::Accepted);
    };
    help->ParagraphClick();
    QTextBlockFormat f = text.textCursor().blockFormat();
    // Qt's format is built from this: a left margin of 12 points and a first-line indent of 6,
    // since 12 + 6 = 18. Each value is scaled by PixelsPerPoint.
    EXPECT_DOUBLE_EQ(f.leftMargin(), 12 * PixelsPerPoint);
    EXPECT_DOUBLE_EQ(f.textIndent(), 6 * PixelsPerPoint);
    EXPECT_DOUBLE_EQ(f.rightMargin(), 9 * PixelsPerPoint);
    EXPECT_EQ(f.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(f.topMargin(), 3 * PixelsPerPoint);
    // Line spacing becomes a minimum line height of 15 points, and the Center action is ticked to
    // match.
    EXPECT_EQ(f.lineHeightType(), int(QTextBlockFormat::MinimumHeight));
    EXPECT_DOUBLE_EQ(f.lineHeight(), 15 * PixelsPerPoint);
    EXPECT_TRUE(help->AlignCenterAction->isChecked());
    // A line spacing of 0 is single spacing again.
    Modal = [](QDialog &d) {
        dynamic_cast<TParaFormatDlg &>(d).LineSpacing->setValue(0);
        return int(QDialog::Accepted);
    };
    help->ParagraphClick();
    // Zero switches the block back to single line height.
    EXPECT_EQ(text.textCursor().blockFormat().lineHeightType(), int(QTextBlockFormat::SingleHeight));

    // Dragging the first-line marker of the ruler.
    help->Ruler->Refresh();
    const TParaIndents now = help->Ruler->Indents();
    // The text's left edge in ruler coordinates: both widgets are mapped into the window, and
    // their x positions are subtracted.
    const int origin = help->RichEdit1->viewport()->mapTo(help.get(), QPoint(help->RichEdit1->TextLeft(), 0)).x() -
                       help->Ruler->mapTo(help.get(), QPoint(0, 0)).x();
    // The first-line marker sits First pixels right of that edge, rounded to a whole pixel.
    const int firstAt = origin + int(std::lround(now.First));
    help->Ruler->BeginDrag(firstAt);
    help->Ruler->DragTo(firstAt + 40);
    // While dragging, the editor shows a guide line (Guide() is 0 or more); after the drop it is
    // -1 again.
    EXPECT_GE(help->RichEdit1->Guide(), 0);
    help->Ruler->EndDrag(firstAt + 40);
    EXPECT_EQ(help->RichEdit1->Guide(), -1);
    // The first-line indent moved by the 40 pixels dragged, within rounding, and the left indent
    // stayed.
    EXPECT_NEAR(IndentsOf(text.textCursor().blockFormat()).First, now.First + 40, 1.0);
    EXPECT_NEAR(IndentsOf(text.textCursor().blockFormat()).Left, now.Left, 0.01);

    // Undo names the step it takes back.
    text.moveCursor(QTextCursor::End);
    QTest::keyClicks(&text, "abc");
    EXPECT_EQ(help->UndoAction->text(), "&Undo typing");
    QTest::keyClick(&text, Qt::Key_Backspace);
    EXPECT_EQ(help->UndoAction->text(), "&Undo delete");
    // The last character is selected so the cut takes it to the clipboard, which then enables
    // Paste.
    text.moveCursor(QTextCursor::Left, QTextCursor::KeepAnchor);
    help->CutAction->trigger();
    EXPECT_EQ(help->UndoAction->text(), "&Undo cut");
    EXPECT_TRUE(help->PasteAction->isEnabled());
    help->PasteAction->trigger();
    EXPECT_EQ(help->UndoAction->text(), "&Undo paste");
    // Undoing the paste names it for redo, and the cut becomes the next undo step.
    help->UndoAction->trigger();
    EXPECT_EQ(help->RedoAction->text(), "&Redo paste");
    EXPECT_EQ(help->UndoAction->text(), "&Undo cut");
    help->CancelButtonClick();
}

TEST_F(HelpWindowTest, PicturesAreKeptInsideTheText)
{
    Open(true);
    help->SetText("FUEL", "Fuel Trim");
    help->EditButtonClick();
    // A 6 by 5 blue picture saved as BMP.
    QImage blue(6, 5, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const QString file = QDir(dir.path()).filePath("blue.bmp");
    ASSERT_TRUE(blue.save(file));
    // The first file dialog gets a missing file, which shows "cannot be read"; the second gets the
    // real one.
    dialogs.Files = {QDir(dir.path()).filePath("missing.gif"), file};
    help->InsertPictureClick();
    EXPECT_TRUE(dialogs.Texts().value(0).contains("cannot be read"));
    help->InsertPictureClick();
    // Selected, its size can be set.
    QTextCursor c = help->RichEdit1->textCursor();
    c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor);
    help->RichEdit1->setTextCursor(c);
    EXPECT_TRUE(help->ObjectPropertiesAction->isEnabled());
    Modal = [](QDialog &d) {
        auto &p = dynamic_cast<TPicturePropertiesDlg &>(d);
        // The properties dialog starts at the picture's own width of 6, and it is set to 12 by 10.
        EXPECT_EQ(p.PictureWidth->value(), 6);
        p.PictureWidth->setValue(12);
        p.PictureHeight->setValue(10);
        return int(QDialog::Accepted);
    };
    help->ObjectPropertiesClick();
    help->SaveButtonClick();
    const QString saved = SavedText(WorkFile(), "FUEL", "Fuel Trim");
    // The picture is saved inside the entry as PNG data in the image source, not as a separate
    // file.
    EXPECT_TRUE(saved.contains("src=\"data:image/png;base64,")) << saved.toStdString();
    // Read back into a fresh document, the picture is there with its size.
    THelpDocument doc;
    doc.setHtml(saved);
    bool found = false;
    // Walks every text fragment of every block to find the image.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                // The shown size is 12 by 10, while the stored image stays 6 by 5.
                EXPECT_EQ(f.width(), 12);
                EXPECT_EQ(f.height(), 10);
                EXPECT_EQ(doc.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>().size(), QSize(6, 5));
                found = true;
            }
    EXPECT_TRUE(found);
}

namespace {

// A window drawn at its own size with more than its background.
void ExpectDrawn(QWidget *Window)
{
    // The grab is in device pixels, so its size is the window's size times the device pixel ratio.
    const QImage shot = quillon::test::Grab(Window);
    EXPECT_EQ(shot.size(), Window->size() * shot.devicePixelRatio()) << Window->metaObject()->className();
    // HasContent is checked so that a window that drew only its background fails.
    EXPECT_TRUE(quillon::test::HasContent(shot)) << Window->metaObject()->className();
}

} // namespace

TEST_F(HelpWindowTest, Snapshots)
{
    // A shipped copy is there, but the working file is a copy of the default help file, and the
    // working file is what is shown.
    WriteHelp(QDir(ShippedFolder()).filePath("AUS_HELP.JHF"), SampleEntries());
    ASSERT_TRUE(QDir().mkpath(HelpFolder()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_DEFAULT_HELP_FILE), WorkFile()));
    Open(false, false);
    help->SetText("FUEL", "Fuel MAP 1");
    ExpectDrawn(help.get());
    quillon::test::SaveSnapshot(help.get(), "HelpViewer");
    // Closed and shown again in the editing mode, to take the editor's snapshot.
    help->close();

    dm->manager = true;
    help->show();
    help->SetText("FUEL", "Staged Injection");
    help->EditButtonClick();
    ExpectDrawn(help.get());
    quillon::test::SaveSnapshot(help.get(), "HelpEditor");
    help->CancelButtonClick();

    // The two dialogs are made on their own, without a window around them.
    TfrmHelpContext context;
    ExpectDrawn(&context);
    quillon::test::SaveSnapshot(&context, "HelpNewContext");
    TParaFormatDlg para;
    ExpectDrawn(&para);
    quillon::test::SaveSnapshot(&para, "HelpParagraph");
    // Replace mode shows the replace field in the find dialog.
    help->FindDialog->SetReplaceMode(true);
    ExpectDrawn(help->FindDialog);
    quillon::test::SaveSnapshot(help->FindDialog, "HelpReplace");
}

TEST_F(HelpWindowTest, AHelpFileThatIsNoFileIsReportedByNameNotShownEmpty)
{
    // A folder, a pipe or a file past the size bound where the help file belongs: the
    // window says which and why, in a limited child so that a wait fails its row.
    struct Case
    {
        const char *what;
        std::function<void(const QString &)> make;
        QString reason;
    };
    // Each case puts something that is not a usable file in the working file's place. Its reason
    // must appear in the message.
    const Case cases[] = {
        {"folder", [](const QString &f) { QDir().mkpath(f); }, QStringLiteral("not a regular file (a folder)")},
        {"pipe", [](const QString &f) { mkfifo(QFile::encodeName(f).constData(), 0600); },
         QStringLiteral("not a regular file (a named pipe)")},
        {"too large",
         [](const QString &f) {
             QFile big(f);
             // One byte past HelpFileMaxBytes.
             if (big.open(QIODevice::WriteOnly)) big.resize(HelpFileMaxBytes + 1);
         },
         QStringLiteral("the file is larger than %1 bytes (%2 bytes)").arg(HelpFileMaxBytes).arg(HelpFileMaxBytes + 1)},
    };
    QDir().mkpath(HelpFolder());
    // The shipped file is not read in place of the working one that cannot be.
    WriteHelp(QDir(ShippedFolder()).filePath("AUS_HELP.JHF"), SampleEntries());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both calls together clear what the previous case made, a file, a pipe or a folder.
        QFile::remove(WorkFile());
        QDir(WorkFile()).removeRecursively();
        c.make(WorkFile());
        const auto result = quillon::test::RunLimited(
            [&] {
                Open(false, false);
                // The return codes tell the failures apart: 1 for a wrong message count, 2 for
                // wrong text, 3 for a tree that is not empty.
                help->hide();
                if (dialogs.Messages.size() != 1) return 1;
                const QString text = dialogs.Messages[0].Text;
                // The message names the path with native separators and gives the case's reason.
                if (!text.contains("cannot be read") || !text.contains(QDir::toNativeSeparators(WorkFile()))
                    || !text.contains(c.reason))
                    return 2;
                return help->TreeView1->topLevelItemCount() == 0 ? 0 : 3;
            },
            {std::chrono::seconds(20)});
        EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
    }
}

TEST_F(HelpWindowTest, DeepAndWideMarkupInAnEntryShowsItsTextWithinTheBounds)
{
    // Ten thousand nested divisions, twenty thousand cells and a column span of a
    // million: the entry shows (the child's deadline guards against a hang) with its
    // text, its tables held to their bounds and the span clamped.
    QString html;
    // Ten thousand nested divisions around the single word "deep".
    for (int i = 0; i < 10000; ++i) html += QStringLiteral("<div>");
    html += QStringLiteral("deep");
    for (int i = 0; i < 10000; ++i) html += QStringLiteral("</div>");
    // A one-cell table whose span asks for a million columns, then a grid of 200 rows by 100
    // columns, 20000 cells.
    html += QStringLiteral("<table><tr><td colspan=1000000>spanned</td></tr></table><table>");
    for (int r = 0; r < 200; ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < 100; ++c) html += QStringLiteral("<td>c</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    ExpectShown(html, std::chrono::seconds(60), [&](const QString &text) {
        if (!text.contains("deep") || !text.contains("spanned")) return 1;
        // kept takes the size of the table with more than one row, which is the grid; the spanned
        // table has one row.
        int cells = 0, widest = 0, kept = 0;
        for (QTextFrame *f : help->RichEdit1->document()->rootFrame()->childFrames())
            if (auto *t = qobject_cast<QTextTable *>(f)) {
                cells += t->rows() * t->columns();
                widest = std::max(widest, t->columns());
                if (t->rows() > 1) kept = t->rows() * t->columns();
            }
        // The cells kept show their text.
        if (kept == 0 || text.count(QLatin1Char('c')) < kept) return 2;
        if (cells > HelpPageMaxCells) return 3;
        // The span was clamped to exactly HelpTableMaxColumns, which makes it the widest table.
        return widest == HelpTableMaxColumns ? 0 : 4;
    });
}

TEST_F(HelpWindowTest, DeeplyNestedTablesInAnEntryShowAtTheBoundedDepth)
{
    // Thirty levels would keep the text engine busy for good: the entry shows (the
    // child's deadline guards against a hang) with its text and the bounded nesting.
    QString html;
    // Thirty tables, each one inside the cell of the one before, and each cell starts with "level"
    // and its number.
    for (int i = 1; i <= 30; ++i) html += QStringLiteral("<table border=1><tr><td>level%1 ").arg(i);
    html += QStringLiteral("core");
    for (int i = 0; i < 30; ++i) html += QStringLiteral("</td></tr></table>");
    ExpectShown(html, std::chrono::seconds(30), [&](const QString &text) {
        // The text of all thirty levels shows, even where the tables themselves stop.
        if (!text.contains("level1 ") || !text.contains("level30 ") || !text.contains("core")) return 1;
        int depth = 0;
        // Follows the chain of tables from the root frame, taking the last table among each
        // frame's children, and counts the levels.
        for (QTextFrame *f = help->RichEdit1->document()->rootFrame(); f;) {
            QTextFrame *inner = nullptr;
            for (QTextFrame *c : f->childFrames())
                if (qobject_cast<QTextTable *>(c)) inner = c;
            if (inner) ++depth;
            f = inner;
        }
        return depth == HelpTableMaxDepth ? 0 : 2;
    });
}
