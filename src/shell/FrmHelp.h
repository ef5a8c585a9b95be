#pragma once
// TfrmHelp: the interactive help window and, in the help-editing mode (the data
// module's `manager`), the editor of the help file.
//
// The screens point at their controls (SetText with a screen code and a context
// name) and freeze the entry shown with a right click (LockHelp); they reach the
// window through quillon::help (HelpHook.h), where it registers itself. The topic
// tree groups the entries by the title of their screen code; clicking one shows it.
//
// The help file is read the first time the window shows: the settings' help file
// name, in the "Help" folder of the program's working folder, else the copy in the
// "Help" folder beside the program (see THelpLocation). Saves go to the working
// folder's copy, or, after "Save As", to the file chosen there.
//
// The modal dialogs, the print dialog, the font dialog and the opening of links go
// through replaceable functions, so tests drive the window without a modal loop
// and without leaving the process.

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>
#include <vector>

#include "HelpFile.h"
#include "HelpHook.h"
#include "HelpTextView.h"

class QPrinter;
class TDMVyk1;
class TfrmHelpContext;
class THelpFindDialog;

class TfrmHelp : public QMainWindow, public quillon::help::THelpTarget
{
    Q_OBJECT
public:
    explicit TfrmHelp(TDMVyk1 &DM, QWidget *Parent = nullptr);
    ~TfrmHelp() override;

    // ---- state ----
    QString HelpFileName;   // the help file's name
    QString CurrentScreen;  // the pair last pointed at or chosen
    QString CurrentContext;
    bool LockText = false;  // the entry shown is frozen
    bool FileUpdated = false; // changes not yet saved
    int TopicCount = quillon::shell::HelpTopicCount;
    quillon::shell::THelpBook Book;
    quillon::shell::THelpLocation Location;
    // The file "Save" writes.
    QString HelpFilePath() const { return m_savePath; }

    // ---- parts ----
    QTreeWidget *TreeView1 = nullptr; // "Help Topics"
    quillon::shell::THelpTextView *RichEdit1 = nullptr;
    quillon::shell::THelpRuler *Ruler = nullptr;
    QLabel *StatusPosition = nullptr; // "Line: %3d  Col: %3d"
    QLabel *StatusModified = nullptr; // "Modified"
    QCheckBox *LockBox = nullptr;     // "Lock Interactive Help"
    QCheckBox *HideMenuBox = nullptr; // "Hide Menu"
    QWidget *EditorPanel = nullptr;   // the editing buttons and the title edit
    QPushButton *SaveButton = nullptr;
    QPushButton *EditButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *SaveAsButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QPushButton *AddButton = nullptr;
    QLineEdit *TopicEdit = nullptr; // "Help Topic Description": the entry's DisplayText
    QToolBar *EditBar = nullptr;
    QToolBar *FormatBar = nullptr;
    QFontComboBox *FontName = nullptr;
    QComboBox *FontSize = nullptr;
    QMenu *FileMenu = nullptr;
    QMenu *EditMenu = nullptr;
    QMenu *InsertMenu = nullptr;
    QMenu *FormatMenu = nullptr;
    QMenu *TextColourMenu = nullptr;
    QMenu *BackColourMenu = nullptr;
    THelpFindDialog *FindDialog = nullptr;

    QAction *ExitAction = nullptr;
    QAction *UndoAction = nullptr;
    QAction *RedoAction = nullptr;
    QAction *CutAction = nullptr;
    QAction *CopyAction = nullptr;
    QAction *PasteAction = nullptr;
    QAction *PasteSpecialAction = nullptr;
    QAction *SelectAllAction = nullptr;
    QAction *FindAction = nullptr;
    QAction *FindNextAction = nullptr;
    QAction *ReplaceAction = nullptr;
    QAction *PrintAction = nullptr;
    QAction *ObjectPropertiesAction = nullptr;
    QAction *InsertPictureAction = nullptr;
    QAction *FontAction = nullptr;
    QAction *BoldAction = nullptr;
    QAction *ItalicAction = nullptr;
    QAction *UnderlineAction = nullptr;
    QAction *SuperscriptAction = nullptr;
    QAction *SubscriptAction = nullptr;
    QAction *AlignLeftAction = nullptr;
    QAction *AlignCenterAction = nullptr;
    QAction *AlignRightAction = nullptr;
    QAction *BulletsAction = nullptr;
    QAction *ProtectedAction = nullptr;
    QAction *DisabledAction = nullptr;
    QAction *HiddenAction = nullptr;
    QAction *ParagraphAction = nullptr;
    QAction *TextColourAction = nullptr;
    QAction *BackColourAction = nullptr;

    // ---- what the screens call ----
    void SetText(const QString &Screen, const QString &Context) override;
    void LockHelp() override;

    // ---- the topic tree ----
    void RefreshList();
    // The first node, in tree order, whose text equals SearchText ignoring case.
    QTreeWidgetItem *FindNodeIndex(const QString &SearchText) const;
    static QString GetScreenDesc(const QString &SearchText) { return quillon::shell::GetScreenDesc(SearchText); }
    // Shows the entry chosen in the tree; in the help-editing mode a missing entry is made.
    void SetTextA(const QString &Screen, const QString &Context);
    // A click on a node of the tree.
    void TreeView1Click(QTreeWidgetItem *Node);

    // ---- showing and closing ----
    // The menu's way in: shows the window, or, when it shows already and holds no
    // unsaved change, re-applies the help-editing mode.
    void ShowHelp();
    void FormShow();
    // False keeps the window open ("Updates pending ...").
    bool FormCloseQuery();
    void FormClose();

    // ---- the editor's buttons ----
    void EditButtonClick();
    void SaveButtonClick();
    void CancelButtonClick();
    void DeleteButtonClick();
    void SaveAsButtonClick();
    void AddButtonClick();
    // The text can be changed now.
    bool Editing() const { return !RichEdit1->isReadOnly(); }

    // ---- text editing ----
    void ShowFind(bool Replace);
    // Searches forward from the cursor with the find dialog's text and options; a
    // failed search says "Text "..." not found.".
    bool FindNext();
    void ReplaceOne();
    // Replaces every occurrence; the number replaced.
    int ReplaceAll();
    // Prints the text after the print dialog; false when cancelled.
    bool PrintClick();
    void ParagraphClick();
    void FontClick();
    void InsertPictureClick();
    void PasteSpecialClick();
    void ObjectPropertiesClick();
    // Text colour (Foreground) or background colour: one of the 16 colours, or
    // an invalid colour for "Automatic".
    void ApplyColour(bool Foreground, const QColor &Colour);
    // The colour menu's entries: the 16 colours by name, then "Automatic".
    static const std::vector<std::pair<QString, QColor>> &StandardColours();
    // A click on a link in the text.
    void LinkClicked(const QString &Link);

    // ---- replaceable for tests ----
    std::function<int(QDialog &)> RunModal;            // runs a dialog modally
    std::function<bool(QPrinter &)> ExecPrintDialog;   // the print dialog
    std::function<bool(QFont &)> ChooseFont;           // the font dialog
    std::function<bool(const QUrl &)> OpenUrl;         // opens an allowed link

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;

private:
    void BuildActions();
    void BuildMenus();
    void BuildToolBars();
    QWidget *BuildEditorPanel();
    void ConnectView();
    // The help file named by HelpFileName, read as the window first shows.
    void LoadHelpFile();
    // The dataset's pre-post step: the changed text and title go into the record.
    void BindBook();
    // The view and the title edit show the current entry (hidden text only while editing).
    void ShowCurrentRecord();
    // The tree node of a pair, selected and made visible.
    void ShowNode(const QString &Screen, const QString &Context);
    QTreeWidgetItem *NodeOf(const QString &Screen, const QString &Context) const;
    void SetTextReadOnly(bool ReadOnly);
    void SetFormatEnabled(bool On);
    void ApplyMode();
    // Writes the book to FileName; says why when it cannot.
    bool WriteBook(const QString &FileName);
    // Save and Save As once the file is known; false when it could not be written.
    bool FinishSave(const QString &FileName, bool Always);
    // The text may be changed where the selection (or the cursor) is: editing, and
    // no protected text in the way (refused with a beep).
    bool MayChangeSelection();
    // Changes the character format of the selection, fragment by fragment (or the
    // format typed next); refused on protected text.
    void ChangeCharFormat(const std::function<void(QTextCharFormat &)> &Change);
    void ChangeBlockFormat(const std::function<void(QTextBlockFormat &)> &Change);
    void UpdateActions();
    void UpdateFormatControls();
    void UpdateStatus();
    void TickColourMenu(QMenu *Menu, bool Foreground);
    void TextEdited();
    TfrmHelpContext *ContextDialog();

    TDMVyk1 &m_dm;
    QString m_savePath;
    // Changes made to the book itself (entries posted, deleted or added) not yet saved;
    // the current entry's edit is not among them until it is posted.
    bool m_bookChanged = false;
    // A help file that could not be read: Save does not write over it.
    QString m_unreadablePath;
    bool m_loading = false;
    TfrmHelpContext *m_ownContextDialog = nullptr;
    // The actions that change formats, enabled with the format toolbar.
    std::vector<QAction *> m_formatActions;
};
