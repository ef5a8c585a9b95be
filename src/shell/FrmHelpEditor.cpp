// TfrmHelp: the help editor's buttons and the rich-text editing (menus, toolbars,
// find and replace, printing, pictures, paragraph format).

#include "FrmHelp.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextList>
#include <QToolButton>

#include "DMVyk1.h"
#include "FrmHelpContext.h"
#include "HelpDialogs.h"
#include "ModalRunner.h"

using namespace quillon::shell;

namespace {

// Draws a 12×12 menu icon filled with the colour and edged in gray. The invalid "Automatic" colour
// gives a transparent square crossed by a diagonal line.
QIcon Swatch(const QColor &c)
{
    QPixmap p(12, 12);
    p.fill(c.isValid() ? c : QColor(Qt::transparent));
    QPainter painter(&p);
    painter.setPen(Qt::gray);
    painter.drawRect(0, 0, 11, 11);
    if (!c.isValid()) painter.drawLine(0, 11, 11, 0);
    return QIcon(p);
}

bool SameFile(const QString &a, const QString &b)
{
    // An empty path never matches. Both paths are made absolute first, so a relative path and an
    // absolute path to the same file compare equal.
    return !a.isEmpty() && !b.isEmpty() && QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

// ---------------------------------------------------------------- building

void TfrmHelp::BuildActions()
{
    // Shared builder for each action: it sets the object name, tips and an optional shortcut, and
    // connects the handler only when one is given.
    auto make = [this](QAction *&a, const char *name, const QString &text, const QString &tip,
                       const QKeySequence &key, std::function<void()> run) {
        a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setStatusTip(tip);
        a->setToolTip(tip);
        if (!key.isEmpty()) a->setShortcut(key);
        if (run) connect(a, &QAction::triggered, this, [run] { run(); });
        addAction(a); // shortcuts work whether or not its menu shows
    };
    // Builds a checkable action whose handler receives the new checked state. The action is also
    // added to m_formatActions, so SetFormatEnabled switches it on and off.
    auto toggle = [this, &make](QAction *&a, const char *name, const QString &text, const QString &tip,
                                const QKeySequence &key, std::function<void(bool)> run) {
        // An empty handler is passed so that make wires nothing; the bool-taking handler is
        // connected just below instead.
        make(a, name, text, tip, key, {});
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [run](bool on) { run(on); });
        m_formatActions.push_back(a);
    };

    make(ExitAction, "ExitAction", QStringLiteral("E&xit"), QStringLiteral("Close the help window"), {},
         [this] { close(); });
    make(UndoAction, "UndoAction", QStringLiteral("&Undo "), QStringLiteral("Undo the last change"),
         QKeySequence::Undo, [this] { RichEdit1->undo(); });
    // The menu text ends in a space because UpdateActions appends the undo step's name to it. The
    // icon text keeps the toolbar button short.
    UndoAction->setIconText(QStringLiteral("Undo"));
    make(RedoAction, "RedoAction", QStringLiteral("&Redo "), QStringLiteral("Redo the change undone"),
         QKeySequence::Redo, [this] { RichEdit1->redo(); });
    RedoAction->setIconText(QStringLiteral("Redo"));
    make(CutAction, "CutAction", QStringLiteral("Cu&t"), QStringLiteral("Cut the selection to the clipboard"),
         QKeySequence::Cut, [this] { RichEdit1->CutChecked(); });
    make(CopyAction, "CopyAction", QStringLiteral("&Copy"), QStringLiteral("Copy the selection to the clipboard"),
         QKeySequence::Copy, [this] { RichEdit1->copy(); });
    make(PasteAction, "PasteAction", QStringLiteral("&Paste"), QStringLiteral("Paste the clipboard"),
         QKeySequence::Paste, [this] { RichEdit1->PasteChecked(); });
    make(PasteSpecialAction, "PasteSpecialAction", QStringLiteral("Paste &Special..."),
         QStringLiteral("Paste the clipboard in a form of your choice"), {}, [this] { PasteSpecialClick(); });
    make(SelectAllAction, "SelectAllAction", QStringLiteral("Select &All"), QStringLiteral("Select the whole text"),
         QKeySequence::SelectAll, [this] { RichEdit1->selectAll(); });
    make(FindAction, "FindAction", QStringLiteral("&Find..."), QStringLiteral("Find text"), QKeySequence::Find,
         [this] { ShowFind(false); });
    make(FindNextAction, "FindNextAction", QStringLiteral("Find &Next"), QStringLiteral("Find the text again"),
         QKeySequence(Qt::Key_F3), [this] {
             // Find Next with no search text opens the Find dialog rather than searching for
             // nothing.
             if (FindDialog->FindEdit->text().isEmpty()) ShowFind(false);
             else FindNext();
         });
    make(ReplaceAction, "ReplaceAction", QStringLiteral("R&eplace..."), QStringLiteral("Replace text"),
         QKeySequence(Qt::CTRL | Qt::Key_H), [this] { ShowFind(true); });
    make(PrintAction, "PrintAction", QStringLiteral("&Print..."), QStringLiteral("Print the help text"),
         QKeySequence::Print, [this] { PrintClick(); });
    make(ObjectPropertiesAction, "ObjectPropertiesAction", QStringLiteral("&Object Properties..."),
         QStringLiteral("The size of the selected picture"), {}, [this] { ObjectPropertiesClick(); });
    make(InsertPictureAction, "InsertPictureAction", QStringLiteral("&Picture..."),
         QStringLiteral("Insert a picture from a file"), {}, [this] { InsertPictureClick(); });
    make(FontAction, "FontAction", QStringLiteral("&Font..."), QStringLiteral("Choose the font"), {},
         [this] { FontClick(); });
    // These two actions are built with make, not toggle, so they are added to the format list by
    // hand.
    m_formatActions.push_back(InsertPictureAction);
    m_formatActions.push_back(FontAction);

    toggle(BoldAction, "BoldAction", QStringLiteral("&Bold"), QStringLiteral("Bold"), QKeySequence::Bold,
           [this](bool on) { ChangeCharFormat([on](QTextCharFormat &f) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); }); });
    toggle(ItalicAction, "ItalicAction", QStringLiteral("&Italic"), QStringLiteral("Italic"), QKeySequence::Italic,
           [this](bool on) { ChangeCharFormat([on](QTextCharFormat &f) { f.setFontItalic(on); }); });
    toggle(UnderlineAction, "UnderlineAction", QStringLiteral("&Underline"), QStringLiteral("Underline"),
           QKeySequence::Underline,
           [this](bool on) { ChangeCharFormat([on](QTextCharFormat &f) { f.setFontUnderline(on); }); });
    // Turning superscript off sets AlignNormal, which also cancels any subscript; the two share
    // one vertical-alignment property.
    toggle(SuperscriptAction, "SuperscriptAction", QStringLiteral("Su&perscript"), QStringLiteral("Superscript"), {},
           [this](bool on) {
               ChangeCharFormat([on](QTextCharFormat &f) {
                   f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
               });
           });
    toggle(SubscriptAction, "SubscriptAction", QStringLiteral("Su&bscript"), QStringLiteral("Subscript"), {},
           [this](bool on) {
               ChangeCharFormat([on](QTextCharFormat &f) {
                   f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
               });
           });
    // Returns a handler that ignores the checked flag and always applies the alignment.
    // Exclusivity comes from the action group below.
    auto align = [this](Qt::Alignment a) {
        return [this, a](bool) { ChangeBlockFormat([a](QTextBlockFormat &f) { f.setAlignment(a); }); };
    };
    toggle(AlignLeftAction, "AlignLeftAction", QStringLiteral("Align &Left"), QStringLiteral("Align left"), {},
           align(Qt::AlignLeft));
    toggle(AlignCenterAction, "AlignCenterAction", QStringLiteral("&Center"), QStringLiteral("Centre"), {},
           align(Qt::AlignHCenter));
    toggle(AlignRightAction, "AlignRightAction", QStringLiteral("Align &Right"), QStringLiteral("Align right"), {},
           align(Qt::AlignRight));
    // A QActionGroup is exclusive by default, so checking one alignment unchecks the other two.
    auto *aligns = new QActionGroup(this);
    for (QAction *a : {AlignLeftAction, AlignCenterAction, AlignRightAction}) aligns->addAction(a);
    toggle(BulletsAction, "BulletsAction", QStringLiteral("B&ullets"), QStringLiteral("Bulleted paragraphs"), {},
           [this](bool on) {
               if (!MayChangeSelection()) return;
               QTextCursor c = RichEdit1->textCursor();
               // The whole list change is wrapped in one edit block, so one undo reverses it.
               c.beginEditBlock();
               if (on) {
                   c.createList(QTextListFormat::ListDisc);
               } else {
                   // Walks every block from the one holding the selection start to the one holding
                   // the selection end. Each block is taken out of its list and its own indent is
                   // set to 0.
                   const QTextBlock last = RichEdit1->document()->findBlock(c.selectionEnd());
                   for (QTextBlock b = RichEdit1->document()->findBlock(c.selectionStart()); b.isValid(); b = b.next()) {
                       if (QTextList *l = b.textList()) {
                           l->remove(b);
                           QTextBlockFormat f = b.blockFormat();
                           f.setIndent(0);
                           QTextCursor(b).setBlockFormat(f);
                       }
                       // Stops at the block holding the selection end; b.isValid() also ends the
                       // loop at the end of the document.
                       if (b == last) break;
                   }
               }
               c.endEditBlock();
           });
    toggle(ProtectedAction, "ProtectedAction", QStringLiteral("&Protected"),
           QStringLiteral("Protect the text from changes"), {}, [this](bool on) {
               // Uses Editing() rather than MayChangeSelection(), which refuses protected
               // selections, so protected text can still be unprotected.
               if (Editing()) SetTextAttribute(*RichEdit1, TTextAttribute::Protected, on);
           });
    toggle(DisabledAction, "DisabledAction", QStringLiteral("&Disabled"), QStringLiteral("Show the text as disabled"),
           {}, [this](bool on) {
               if (MayChangeSelection()) SetTextAttribute(*RichEdit1, TTextAttribute::Disabled, on);
           });
    toggle(HiddenAction, "HiddenAction", QStringLiteral("&Hidden"),
           QStringLiteral("Hide the text from the help window's readers"), {}, [this](bool on) {
               if (MayChangeSelection()) SetTextAttribute(*RichEdit1, TTextAttribute::Hidden, on);
           });
    make(ParagraphAction, "ParagraphAction", QStringLiteral("P&aragraph..."),
         QStringLiteral("Indents, alignment and spacing of the paragraph"), {}, [this] { ParagraphClick(); });
    m_formatActions.push_back(ParagraphAction);

    // The colour menus: the 16 colours and "Automatic", each with its swatch.
    auto colourMenu = [this](QMenu *&menu, const char *name, bool foreground) {
        menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(name));
        for (const auto &[caption, colour] : StandardColours()) {
            QAction *a = menu->addAction(Swatch(colour), caption);
            a->setCheckable(true);
            a->setData(colour);
            // The init-capture copies the colour, because a structured binding cannot be captured
            // directly before C++20.
            connect(a, &QAction::triggered, this, [this, foreground, colour = colour] { ApplyColour(foreground, colour); });
        }
        connect(menu, &QMenu::aboutToShow, this, [this, menu, foreground] { TickColourMenu(menu, foreground); });
    };
    colourMenu(TextColourMenu, "TextColourMenu", true);
    colourMenu(BackColourMenu, "BackColourMenu", false);
    // These actions have no trigger handler of their own; they only carry the colour menus.
    TextColourAction = new QAction(QStringLiteral("Text &Colour"), this);
    TextColourAction->setObjectName(QStringLiteral("TextColourAction"));
    TextColourAction->setStatusTip(QStringLiteral("The colour of the text"));
    TextColourAction->setMenu(TextColourMenu);
    BackColourAction = new QAction(QStringLiteral("&Background Colour"), this);
    BackColourAction->setObjectName(QStringLiteral("BackColourAction"));
    BackColourAction->setStatusTip(QStringLiteral("The colour behind the text"));
    BackColourAction->setMenu(BackColourMenu);
    m_formatActions.push_back(TextColourAction);
    m_formatActions.push_back(BackColourAction);
}

void TfrmHelp::BuildMenus()
{
    FileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    FileMenu->addAction(ExitAction);

    EditMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    EditMenu->addActions({UndoAction, RedoAction});
    EditMenu->addSeparator();
    EditMenu->addActions({CutAction, CopyAction, PasteAction, PasteSpecialAction, SelectAllAction});
    EditMenu->addSeparator();
    EditMenu->addActions({FindAction, FindNextAction, ReplaceAction});
    EditMenu->addSeparator();
    EditMenu->addAction(ObjectPropertiesAction);

    InsertMenu = menuBar()->addMenu(QStringLiteral("&Insert"));
    InsertMenu->addAction(InsertPictureAction);

    FormatMenu = menuBar()->addMenu(QStringLiteral("F&ormat"));
    FormatMenu->addAction(FontAction);
    FormatMenu->addSeparator();
    FormatMenu->addActions({BoldAction, ItalicAction, UnderlineAction, SuperscriptAction, SubscriptAction});
    FormatMenu->addActions({TextColourAction, BackColourAction});
    FormatMenu->addSeparator();
    FormatMenu->addActions({AlignLeftAction, AlignCenterAction, AlignRightAction, BulletsAction});
    FormatMenu->addSeparator();
    FormatMenu->addActions({ProtectedAction, DisabledAction, HiddenAction});
    FormatMenu->addSeparator();
    FormatMenu->addAction(ParagraphAction);
}

void TfrmHelp::BuildToolBars()
{
    EditBar = addToolBar(QStringLiteral("Edit"));
    EditBar->setObjectName(QStringLiteral("EditBar"));
    EditBar->setMovable(false);
    EditBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    EditBar->addActions({CutAction, CopyAction, PasteAction, UndoAction, RedoAction, FindAction, PrintAction});

    // Puts the Format bar on its own row below the Edit bar.
    addToolBarBreak();
    FormatBar = addToolBar(QStringLiteral("Format"));
    FormatBar->setObjectName(QStringLiteral("FormatBar"));
    FormatBar->setMovable(false);
    FormatBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FontName = new QFontComboBox(FormatBar);
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setMaximumWidth(130);
    // textActivated fires only on the user's choice, not when UpdateFormatControls sets the font.
    connect(FontName, &QFontComboBox::textActivated, this, [this](const QString &family) {
        ChangeCharFormat([&](QTextCharFormat &f) { SetFontFamilyKeepingMarks(f, family); });
    });
    FontSize = new QComboBox(FormatBar);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    // The combo is editable so sizes outside the standard list can be typed.
    FontSize->setEditable(true);
    for (int s : QFontDatabase::standardSizes()) FontSize->addItem(QString::number(s));
    FontSize->setMaximumWidth(52);
    connect(FontSize, &QComboBox::textActivated, this, [this](const QString &text) {
        bool ok = false;
        const double size = text.toDouble(&ok);
        // Text that is not a number, or a size of 0 or less, is ignored. For example, "12.5"
        // applies 12.5 pt and "abc" changes nothing.
        if (ok && size > 0) ChangeCharFormat([size](QTextCharFormat &f) { f.setFontPointSize(size); });
    });
    FormatBar->addWidget(FontName);
    FormatBar->addWidget(FontSize);
    FormatBar->addSeparator();
    // Short captions drawn the way the button acts.
    BoldAction->setIconText(QStringLiteral("B"));
    ItalicAction->setIconText(QStringLiteral("I"));
    UnderlineAction->setIconText(QStringLiteral("U"));
    SuperscriptAction->setIconText(QStringLiteral("x²"));
    SubscriptAction->setIconText(QStringLiteral("x₂"));
    AlignLeftAction->setIconText(QStringLiteral("Left"));
    AlignCenterAction->setIconText(QStringLiteral("Center"));
    AlignRightAction->setIconText(QStringLiteral("Right"));
    BulletsAction->setIconText(QStringLiteral("Bullets"));
    TextColourAction->setIconText(QStringLiteral("Colour"));
    BackColourAction->setIconText(QStringLiteral("Highlight"));
    ParagraphAction->setIconText(QStringLiteral("Paragraph"));
    FormatBar->addActions({BoldAction, ItalicAction, UnderlineAction, SuperscriptAction, SubscriptAction});
    FormatBar->addSeparator();
    FormatBar->addActions({TextColourAction, BackColourAction});
    FormatBar->addSeparator();
    FormatBar->addActions({AlignLeftAction, AlignCenterAction, AlignRightAction, BulletsAction, ParagraphAction});
    // Finds the tool button the toolbar made for the action and changes that button's font, so for
    // example B is drawn in bold.
    auto styled = [this](QAction *a, auto set) {
        if (auto *b = qobject_cast<QToolButton *>(FormatBar->widgetForAction(a))) {
            QFont f = b->font();
            set(f);
            b->setFont(f);
        }
    };
    styled(BoldAction, [](QFont &f) { f.setBold(true); });
    styled(ItalicAction, [](QFont &f) { f.setItalic(true); });
    styled(UnderlineAction, [](QFont &f) { f.setUnderline(true); });
    // Instant popup opens the colour menu on the first click, since the action itself does nothing
    // when triggered.
    for (QAction *a : {TextColourAction, BackColourAction})
        if (auto *b = qobject_cast<QToolButton *>(FormatBar->widgetForAction(a)))
            b->setPopupMode(QToolButton::InstantPopup);
}

const std::vector<std::pair<QString, QColor>> &TfrmHelp::StandardColours()
{
    // Built once on first call. The last entry, "Automatic", holds an invalid QColor, which
    // ApplyColour takes as "clear the colour".
    static const std::vector<std::pair<QString, QColor>> colours = {
        {QStringLiteral("Black"), QColor(0x00, 0x00, 0x00)},   {QStringLiteral("Maroon"), QColor(0x80, 0x00, 0x00)},
        {QStringLiteral("Green"), QColor(0x00, 0x80, 0x00)},   {QStringLiteral("Olive"), QColor(0x80, 0x80, 0x00)},
        {QStringLiteral("Navy"), QColor(0x00, 0x00, 0x80)},    {QStringLiteral("Purple"), QColor(0x80, 0x00, 0x80)},
        {QStringLiteral("Teal"), QColor(0x00, 0x80, 0x80)},    {QStringLiteral("Gray"), QColor(0x80, 0x80, 0x80)},
        {QStringLiteral("Silver"), QColor(0xC0, 0xC0, 0xC0)},  {QStringLiteral("Red"), QColor(0xFF, 0x00, 0x00)},
        {QStringLiteral("Lime"), QColor(0x00, 0xFF, 0x00)},    {QStringLiteral("Yellow"), QColor(0xFF, 0xFF, 0x00)},
        {QStringLiteral("Blue"), QColor(0x00, 0x00, 0xFF)},    {QStringLiteral("Fuchsia"), QColor(0xFF, 0x00, 0xFF)},
        {QStringLiteral("Aqua"), QColor(0x00, 0xFF, 0xFF)},    {QStringLiteral("White"), QColor(0xFF, 0xFF, 0xFF)},
        {QStringLiteral("Automatic"), QColor()},
    };
    return colours;
}

// ---------------------------------------------------------------- state of the controls

void TfrmHelp::SetFormatEnabled(bool On)
{
    FormatBar->setEnabled(On);
    FormatMenu->setEnabled(On);
    InsertMenu->setEnabled(On);
    for (QAction *a : m_formatActions) a->setEnabled(On);
}

void TfrmHelp::UpdateActions()
{
    // Returns early until BuildActions has created the actions.
    if (!UndoAction) return;
    const bool editable = Editing();
    // Copy needs only a selection, so it works on read-only text; Cut and Paste also need editing.
    const bool selection = RichEdit1->textCursor().hasSelection();
    CopyAction->setEnabled(selection);
    CutAction->setEnabled(editable && selection);
    const bool pasteable = editable && RichEdit1->canPaste();
    PasteAction->setEnabled(pasteable);
    PasteSpecialAction->setEnabled(pasteable);
    const QTextDocument *doc = RichEdit1->document();
    UndoAction->setEnabled(editable && doc->isUndoAvailable());
    RedoAction->setEnabled(editable && doc->isRedoAvailable());
    UndoAction->setText(QStringLiteral("&Undo ") + RichEdit1->UndoName());
    RedoAction->setText(QStringLiteral("&Redo ") + RichEdit1->RedoName());
    QTextImageFormat picture;
    // SelectedPicture is used here only for its result; the picture format it fills is not used.
    ObjectPropertiesAction->setEnabled(editable && RichEdit1->SelectedPicture(picture));
    ReplaceAction->setEnabled(editable);
}

void TfrmHelp::UpdateFormatControls()
{
    const QTextCharFormat f = RichEdit1->currentCharFormat();
    {
        // Blocks the combos' signals while they are set to match the text.
        const QSignalBlocker a(FontName), b(FontSize);
        const QStringList families = f.fontFamilies().toStringList();
        // Only the first family is shown. With no family set, the combo keeps its previous font.
        if (!families.isEmpty()) FontName->setCurrentFont(QFont(families.first()));
        // A point size of 0 means none is set on the text, so the document's default size is shown
        // instead.
        const double size = f.fontPointSize() > 0 ? f.fontPointSize() : RichEdit1->document()->defaultFont().pointSizeF();
        FontSize->setEditText(QString::number(size));
    }
    // Weights above Bold, such as Black, also count as bold.
    BoldAction->setChecked(f.fontWeight() >= QFont::Bold);
    ItalicAction->setChecked(f.fontItalic());
    UnderlineAction->setChecked(f.fontUnderline());
    SuperscriptAction->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    SubscriptAction->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSubScript);
    ProtectedAction->setChecked(HasTextAttribute(f, TTextAttribute::Protected));
    DisabledAction->setChecked(HasTextAttribute(f, TTextAttribute::Disabled));
    HiddenAction->setChecked(HasTextAttribute(f, TTextAttribute::Hidden));
    const QTextCursor c = RichEdit1->textCursor();
    const Qt::Alignment a = c.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    AlignRightAction->setChecked(a & Qt::AlignRight);
    AlignCenterAction->setChecked(a & Qt::AlignHCenter);
    // Left is checked whenever neither right nor centre is set, which includes unset and justified
    // alignment.
    AlignLeftAction->setChecked(!(a & (Qt::AlignRight | Qt::AlignHCenter)));
    BulletsAction->setChecked(c.currentList() != nullptr);
    // Finishes by refreshing the edit actions, so both callers of this method also update Undo,
    // Paste and the rest.
    UpdateActions();
}

void TfrmHelp::TickColourMenu(QMenu *Menu, bool Foreground)
{
    const QTextCharFormat f = RichEdit1->currentCharFormat();
    const QBrush brush = Foreground ? f.foreground() : f.background();
    // A foreground or background with no brush means no colour is set, so only the "Automatic"
    // entry (the one with an invalid colour) is ticked.
    const bool automatic = brush.style() == Qt::NoBrush;
    for (QAction *a : Menu->actions()) {
        const QColor c = a->data().value<QColor>();
        a->setChecked(c.isValid() ? (!automatic && brush.color() == c) : automatic);
    }
}

// ---------------------------------------------------------------- format changes

bool TfrmHelp::MayChangeSelection()
{
    // Returns false silently when not editing. When the selection is protected, it beeps and
    // re-syncs the toggles before refusing.
    if (!Editing()) return false;
    if (!RichEdit1->SelectionProtected()) return true;
    QApplication::beep();
    // A toggle that was refused shows the text's state again.
    UpdateFormatControls();
    return false;
}

void TfrmHelp::ChangeCharFormat(const std::function<void(QTextCharFormat &)> &Change)
{
    if (!MayChangeSelection()) return;
    ChangeCharFormats(*RichEdit1, Change);
    // Gives focus back to the editor after a toolbar or menu click.
    RichEdit1->setFocus();
    UpdateFormatControls();
}

void TfrmHelp::ChangeBlockFormat(const std::function<void(QTextBlockFormat &)> &Change)
{
    if (!MayChangeSelection()) return;
    QTextCursor c = RichEdit1->textCursor();
    QTextDocument *doc = RichEdit1->document();
    // Covers every block from the selection start to the block holding the selection end, as one
    // undo step.
    const QTextBlock last = doc->findBlock(c.selectionEnd());
    c.beginEditBlock();
    for (QTextBlock b = doc->findBlock(c.selectionStart()); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        Change(f);
        QTextCursor(b).setBlockFormat(f);
        if (b == last) break;
    }
    c.endEditBlock();
    // Refreshes the ruler so it shows any changed indents.
    Ruler->Refresh();
    UpdateFormatControls();
}

void TfrmHelp::ApplyColour(bool Foreground, const QColor &Colour)
{
    // The lambda can capture by reference because ChangeCharFormat calls it before returning.
    ChangeCharFormat([&](QTextCharFormat &f) {
        if (Foreground) {
            if (Colour.isValid()) f.setForeground(Colour);
            else f.clearForeground();
        } else {
            if (Colour.isValid()) f.setBackground(Colour);
            else f.clearBackground();
        }
    });
}

void TfrmHelp::FontClick()
{
    if (!Editing()) return;
    QFont font = RichEdit1->currentCharFormat().font();
    bool ok = false;
    // If the ChooseFont hook is set, it replaces the standard font dialog.
    if (ChooseFont) ok = ChooseFont(font);
    else font = QFontDialog::getFont(&ok, font, this);
    if (!ok) return;
    ChangeCharFormat([&](QTextCharFormat &f) {
        // Applies only the properties the chosen font explicitly sets.
        f.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
        SetFontFamilyKeepingMarks(f, font.family());
    });
}

void TfrmHelp::ParagraphClick()
{
    if (!Editing()) return;
    TParaFormatDlg dlg(this);
    // The dialog starts from the format of the block at the cursor, but ChangeBlockFormat applies
    // the result to every selected block.
    dlg.Load(RichEdit1->textCursor().blockFormat());
    if (RunModal(dlg) != QDialog::Accepted) return;
    ChangeBlockFormat([&dlg](QTextBlockFormat &f) { dlg.Store(f); });
}

void TfrmHelp::InsertPictureClick()
{
    if (!MayChangeSelection()) return;
    quillon::TFileDialogOptions o;
    o.Title = QStringLiteral("Insert Picture");
    o.Folder = Location.Folder;
    o.Filter = QStringLiteral("Pictures|*.bmp;*.jpg;*.jpeg;*.gif;*.png|All files|*.*");
    const std::optional<QString> file = m_dm.Dialogs().OpenFile(o);
    if (!file) return;
    // A null image means the file could not be read as a picture.
    const QImage picture(*file);
    if (picture.isNull()) {
        m_dm.Dialogs().Warning(QStringLiteral("The picture %1 cannot be read.").arg(QDir::toNativeSeparators(*file)));
        return;
    }
    RichEdit1->InsertPicture(picture);
    FileUpdated = true;
}

void TfrmHelp::PasteSpecialClick()
{
    if (!Editing()) return;
    const QMimeData *m = QApplication::clipboard()->mimeData();
    if (!m) return;
    QStringList forms;
    // Offers only the forms the clipboard really holds, in the order html, text, image. An empty
    // list ends without a dialog.
    if (m->hasHtml()) forms << QStringLiteral("html");
    if (m->hasText()) forms << QStringLiteral("text");
    if (m->hasImage()) forms << QStringLiteral("image");
    if (forms.isEmpty()) return;
    TPasteSpecialDlg dlg(this);
    dlg.Offer(forms);
    if (RunModal(dlg) != QDialog::Accepted || dlg.Chosen().isEmpty()) return;
    RichEdit1->PasteAs(dlg.Chosen());
}

void TfrmHelp::ObjectPropertiesClick()
{
    QTextImageFormat picture;
    // The picture test comes first, so a selection that is not a picture returns without the
    // protection beep.
    if (!RichEdit1->SelectedPicture(picture) || !MayChangeSelection()) return;
    TPicturePropertiesDlg dlg(this);
    // Loads the stored image so its natural size can be shown when the format has no explicit
    // width or height (0).
    const QImage image = RichEdit1->document()->resource(QTextDocument::ImageResource, QUrl(picture.name())).value<QImage>();
    dlg.PictureWidth->setValue(picture.width() > 0 ? int(picture.width()) : image.width());
    dlg.PictureHeight->setValue(picture.height() > 0 ? int(picture.height()) : image.height());
    if (RunModal(dlg) != QDialog::Accepted) return;
    picture.setWidth(dlg.PictureWidth->value());
    picture.setHeight(dlg.PictureHeight->value());
    // Relies on the cursor's selection covering the picture, as SelectedPicture confirmed above.
    RichEdit1->textCursor().setCharFormat(picture);
}

// ---------------------------------------------------------------- find and replace

void TfrmHelp::ShowFind(bool Replace)
{
    // When the text is read-only, Replace opens the dialog in find mode only.
    FindDialog->SetReplaceMode(Replace && Editing());
    const QString selected = RichEdit1->textCursor().selectedText();
    // A selection spanning paragraphs contains U+2029 and is not copied into the search box.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) FindDialog->FindEdit->setText(selected);
    FindDialog->show();
    FindDialog->raise();
    FindDialog->activateWindow();
    FindDialog->FindEdit->setFocus();
    FindDialog->FindEdit->selectAll();
}

namespace {

QTextDocument::FindFlags Flags(const THelpFindDialog &d)
{
    QTextDocument::FindFlags f;
    if (d.MatchCase->isChecked()) f |= QTextDocument::FindCaseSensitively;
    if (d.WholeWord->isChecked()) f |= QTextDocument::FindWholeWords;
    return f;
}

} // namespace

bool TfrmHelp::FindNext()
{
    const QString text = FindDialog->FindEdit->text();
    if (text.isEmpty()) return false;
    // Searches forward from the cursor. When the cursor has a selection, the search starts after
    // it, so repeated calls move on through the text. There is no wrap at the end.
    const QTextCursor found = RichEdit1->document()->find(text, RichEdit1->textCursor(), Flags(*FindDialog));
    if (found.isNull()) {
        m_dm.Dialogs().Warning(QStringLiteral("Text \"%1\" not found.").arg(text));
        return false;
    }
    RichEdit1->setTextCursor(found);
    return true;
}

void TfrmHelp::ReplaceOne()
{
    if (!Editing()) return;
    const QString text = FindDialog->FindEdit->text();
    QTextCursor c = RichEdit1->textCursor();
    const Qt::CaseSensitivity cs = FindDialog->MatchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Replaces only when the selection equals the search text, using the match-case setting. The
    // first click with nothing matching just finds the next occurrence.
    if (c.hasSelection() && c.selectedText().compare(text, cs) == 0) {
        if (MayChangeSelection()) {
            c.insertText(FindDialog->ReplaceEdit->text());
            RichEdit1->setTextCursor(c);
        }
    }
    FindNext();
}

int TfrmHelp::ReplaceAll()
{
    if (!Editing()) return 0;
    const QString text = FindDialog->FindEdit->text();
    if (text.isEmpty()) return 0;
    QTextDocument *doc = RichEdit1->document();
    const QTextDocument::FindFlags flags = Flags(*FindDialog);
    int replaced = 0;
    // This cursor only groups all the replacements into one undo step.
    QTextCursor edit(doc);
    edit.beginEditBlock();
    // Each next search starts from at. After insertText, at sits just past the new text, so text
    // inside a replacement is never found again. A skipped protected match keeps its selection,
    // and the search continues after it.
    for (QTextCursor at = doc->find(text, 0, flags); !at.isNull(); at = doc->find(text, at, flags)) {
        // Protected text keeps its words.
        if (RangeHasAttribute(*doc, at.selectionStart(), at.selectionEnd(), TTextAttribute::Protected)) continue;
        at.insertText(FindDialog->ReplaceEdit->text());
        ++replaced;
    }
    edit.endEditBlock();
    if (replaced == 0) m_dm.Dialogs().Warning(QStringLiteral("Text \"%1\" not found.").arg(text));
    return replaced;
}

// ---------------------------------------------------------------- printing and links

bool TfrmHelp::PrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    // The print job's title.
    printer.setDocName(QStringLiteral("JOTPRINT.RTF"));
    // Without the ExecPrintDialog hook, or if the dialog is declined, nothing is printed and the
    // method returns false.
    if (!ExecPrintDialog || !ExecPrintDialog(printer)) return false;
    RichEdit1->document()->print(&printer);
    return true;
}

void TfrmHelp::LinkClicked(const QString &Link)
{
    const QUrl url(Link, QUrl::StrictMode);
    if (!LinkSchemeAllowed(url)) {
        m_dm.Dialogs().Warning(QStringLiteral("The link \"%1\" is not opened: only web (http, https) and e-mail "
                                              "(mailto) links open from a help text.")
                                   .arg(Link));
        return;
    }
    // Allowed links open only when the OpenUrl hook is set.
    if (OpenUrl) OpenUrl(url);
}

// ---------------------------------------------------------------- the editor's buttons

void TfrmHelp::EditButtonClick()
{
    if (!Book.HasCurrent()) return;
    // The text is made writable before the record is shown again and the Protected attribute is
    // cleared through SetTextAttribute.
    SetTextReadOnly(false);
    // The text as stored, hidden parts included.
    ShowCurrentRecord();
    SetTextAttribute(*RichEdit1, TTextAttribute::Protected, false);
    Book.Data().CheckBrowseMode();
    // Puts the record into edit state; CancelButtonClick and AddButtonClick test for this state.
    Book.Data().Edit();
    EditButton->setEnabled(false);
    SaveButton->setEnabled(true);
    SetFormatEnabled(true);
    LockHelp();
    FileUpdated = true;
    LockBox->setChecked(true);
    UpdateFormatControls();
}

bool TfrmHelp::WriteBook(const QString &FileName)
{
    QString error;
    if (Book.Save(FileName, error)) return true;
    m_dm.Dialogs().Error(QStringLiteral("The help file %1 cannot be saved.\n%2").arg(QDir::toNativeSeparators(FileName), error));
    return false;
}

bool TfrmHelp::FinishSave(const QString &FileName, bool Always)
{
    // The wait cursor is restored before every return below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LockText = false;
    SetTextReadOnly(true);
    SaveButton->setEnabled(false);
    bool ok = true;
    // Writes only when something changed, or when Always is true; otherwise ok stays true and
    // nothing is written.
    if (FileUpdated || Always) {
        Book.Data().CheckBrowseMode();
        ok = WriteBook(FileName);
    }
    QApplication::restoreOverrideCursor();
    EditButton->setEnabled(true);
    if (!ok) {
        // Nothing is lost: the changes stay in the window for another try.
        SaveButton->setEnabled(true);
        return false;
    }
    // After a good write, the change flags are cleared, and the list is rebuilt and returned to
    // the current screen and context.
    FileUpdated = false;
    m_bookChanged = false;
    SetFormatEnabled(false);
    RefreshList();
    Book.Locate(CurrentScreen, CurrentContext);
    ShowNode(CurrentScreen, CurrentContext);
    ShowCurrentRecord();
    return true;
}

void TfrmHelp::SaveButtonClick()
{
    // With no changes, FinishSave writes nothing, so even an unreadable file can be left through
    // Save.
    if (FileUpdated && SameFile(m_savePath, m_unreadablePath)) {
        m_dm.Dialogs().Warning(QStringLiteral("The help file %1 could not be read when it was opened, so it is not "
                                              "written over. Use \"Save As\" to save the help texts under a new name.")
                                   .arg(QDir::toNativeSeparators(m_savePath)));
        return;
    }
    FinishSave(m_savePath, false);
}

void TfrmHelp::SaveAsButtonClick()
{
    quillon::TFileDialogOptions o;
    o.Title = QStringLiteral("Save As");
    o.Folder = QFileInfo(m_savePath).absolutePath();
    o.Filter = QStringLiteral("VYK Quillon Help Files|*.JHF");
    o.DefaultExt = QStringLiteral(".JHF");
    std::optional<QString> chosen = m_dm.Dialogs().SaveFile(o);
    if (!chosen) return;
    QString file = *chosen;
    // A name with no extension gets ".JHF": "notes" becomes "notes.JHF", while "notes.txt" is kept
    // as typed.
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".JHF");
    // An existing file is never written over here; the user must pick a new name.
    if (QFileInfo::exists(file)) {
        m_dm.Dialogs().Warning(QStringLiteral("Please enter a new file name. This file already exists and CAN NOT BE SAVED."));
        return;
    }
    // A copy is written even without changes: the user asked for the file.
    if (!FinishSave(file, true)) return;
    // The window switches to the new file only after a good write. Clearing m_unreadablePath lets
    // a later Save write to it.
    HelpFileName = QFileInfo(file).fileName();
    m_savePath = QFileInfo(file).absoluteFilePath();
    m_unreadablePath.clear();
}

void TfrmHelp::CancelButtonClick()
{
    // LockText is cleared even when there is no edit to cancel.
    LockText = false;
    const TDataSetState st = Book.Data().State();
    if (st != dsEdit && st != dsInsert) return;
    if (m_dm.Dialogs().Message(QStringLiteral("This will undo any changes you made. Do you want to cancel?"),
                               quillon::TMsgKind::Warning, quillon::TMsgButtons::YesNo) != quillon::TMsgResult::Yes)
        return;
    Book.Data().Cancel();
    SetTextReadOnly(true);
    EditButton->setEnabled(true);
    SetFormatEnabled(false);
    // Only this entry's edit is undone: other entries' edits, deletions and added
    // entries still wait to be saved.
    FileUpdated = m_bookChanged;
    SaveButton->setEnabled(m_bookChanged);
    ShowCurrentRecord();
}

void TfrmHelp::DeleteButtonClick()
{
    // Any pending edit is dropped before the current entry is deleted.
    Book.Data().Cancel();
    if (!Book.HasCurrent()) return;
    Book.Data().Delete();
    m_dm.Dialogs().ShowMessage(QStringLiteral("This deletion is not permanent until you press the Save button"));
    m_bookChanged = true;
    FileUpdated = true;
    RefreshList();
    SetFormatEnabled(false);
    SaveButton->setEnabled(true);
    LockBox->setChecked(true);
    ShowCurrentRecord();
}

void TfrmHelp::AddButtonClick()
{
    // A pending edit is dropped without asking, unlike in CancelButtonClick.
    const TDataSetState st = Book.Data().State();
    if (st == dsEdit || st == dsInsert) {
        Book.Data().Cancel();
        ShowCurrentRecord();
    }
    TfrmHelpContext *dialog = ContextDialog();
    dialog->FormShow();
    // This window stays on top: the dialog must show above it, or every click is blocked.
    quillon::bound::KeepAboveOwner(*dialog, this);
    RunModal(*dialog);
    // A cancelled dialog leaves both values empty, so nothing is added.
    if (dialog->NewScreen.isEmpty() || dialog->NewTopic.isEmpty()) return;
    LockBox->setChecked(true);
    // An existing screen and context pair is refused. The list is still refreshed and FileUpdated
    // still set below, whether or not an entry was added.
    if (Book.Exists(dialog->NewScreen, dialog->NewTopic)) {
        m_dm.Dialogs().ShowMessage(QStringLiteral("Context already exists"));
    } else if (Book.Add(dialog->NewScreen, dialog->NewTopic, dialog->NewTopic)) {
        m_bookChanged = true;
        ShowCurrentRecord();
    }
    RefreshList();
    ShowNode(Book.Screen(), Book.Context());
    SetFormatEnabled(false);
    FileUpdated = true;
}
