/*
 * Builds the help editor's four smaller dialogs in code. Each is a plain QDialog whose public
 * widgets the caller sets and reads. The Paragraph dialog converts between a QTextBlockFormat in
 * pixels and point values, using PixelsPerPoint and the IndentsOf and ApplyIndents pair. Find and
 * replace passes its button presses to the caller's callbacks and only switches which controls
 * show. Paste special lists clipboard form names under captions and returns the chosen name. The
 * picture dialog holds only two size boxes. The modal dialogs close through the shared OK/Cancel
 * box.
 */
#include "HelpDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace quillon::shell;

namespace {

// A point box with one decimal and an upper bound of 1000 points. Min is the lower bound, so the
// caller decides whether the box accepts negative values.
QDoubleSpinBox *PointBox(QWidget *Parent, const char *Name, double Min)
{
    auto *b = new QDoubleSpinBox(Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setRange(Min, 1000);
    b->setDecimals(1);
    b->setSuffix(QStringLiteral(" pt"));
    return b;
}

// OK accepts and Cancel rejects the dialog, so the dialog's result tells which button closed it.
// The box is a child of Dialog.
QDialogButtonBox *OkCancel(QDialog *Dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, Dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, Dialog, &QDialog::reject);
    return buttons;
}

// The order matters: Load and Store both map combo index 0, 1 and 2 to left, right and centre.
const QStringList AlignmentNames = {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center")};

} // namespace

// ---------------------------------------------------------------- paragraph

TParaFormatDlg::TParaFormatDlg(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("ParaFormatDlg"));
    setWindowTitle(QStringLiteral("Paragraph"));
    setModal(true);
    auto *form = new QFormLayout;
    // Only the left indent may go below zero, down to -1000 points. Store still keeps it no lower
    // than minus the first-line indent.
    LeftIndent = PointBox(this, "LeftIndent", -1000);
    RightIndent = PointBox(this, "RightIndent", 0);
    FirstIndent = PointBox(this, "FirstIndent", 0);
    Alignment = new QComboBox(this);
    Alignment->setObjectName(QStringLiteral("Alignment"));
    Alignment->addItems(AlignmentNames);
    SpaceBefore = PointBox(this, "SpaceBefore", 0);
    SpaceAfter = PointBox(this, "SpaceAfter", 0);
    LineSpacing = PointBox(this, "LineSpacing", 0);
    form->addRow(QStringLiteral("&Left indent:"), LeftIndent);
    form->addRow(QStringLiteral("&Right indent:"), RightIndent);
    form->addRow(QStringLiteral("&First line:"), FirstIndent);
    form->addRow(QStringLiteral("&Alignment:"), Alignment);
    form->addRow(QStringLiteral("Space &before:"), SpaceBefore);
    form->addRow(QStringLiteral("Space a&fter:"), SpaceAfter);
    form->addRow(QStringLiteral("Line &spacing:"), LineSpacing);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
}

// Indents come in pixels through IndentsOf, and each is shown in points by dividing by
// PixelsPerPoint. Line spacing shows 0 unless the height type is at-least, and Store turns 0 back
// into single spacing.
void TParaFormatDlg::Load(const QTextBlockFormat &Format)
{
    const TParaIndents i = IndentsOf(Format);
    LeftIndent->setValue(i.Left / PixelsPerPoint);
    RightIndent->setValue(i.Right / PixelsPerPoint);
    FirstIndent->setValue(i.First / PixelsPerPoint);
    const Qt::Alignment a = Format.alignment() & Qt::AlignHorizontal_Mask;
    // Right wins over centre, and any other horizontal flag, such as justify, shows as Left. For
    // example, AlignRight|AlignHCenter gives index 1.
    Alignment->setCurrentIndex(a & Qt::AlignRight ? 1 : (a & Qt::AlignHCenter ? 2 : 0));
    SpaceBefore->setValue(Format.topMargin() / PixelsPerPoint);
    SpaceAfter->setValue(Format.bottomMargin() / PixelsPerPoint);
    const bool atLeast = Format.lineHeightType() == QTextBlockFormat::MinimumHeight;
    LineSpacing->setValue(atLeast ? Format.lineHeight() / PixelsPerPoint : 0);
}

// Each point value is multiplied back to pixels before ApplyIndents writes the three indents into
// Format.
void TParaFormatDlg::Store(QTextBlockFormat &Format) const
{
    TParaIndents i;
    i.First = FirstIndent->value() * PixelsPerPoint;
    // The left indent is raised to at least minus the first-line indent. With a first line of 12
    // points and a left indent of -20, the left indent becomes -12 points, so the first line never
    // starts left of zero.
    i.Left = std::max(-i.First, LeftIndent->value() * PixelsPerPoint);
    i.Right = RightIndent->value() * PixelsPerPoint;
    ApplyIndents(Format, i);
    static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    // The index is clamped, so an empty combo (index -1) writes left alignment.
    Format.setAlignment(aligns[std::clamp(Alignment->currentIndex(), 0, 2)]);
    Format.setTopMargin(SpaceBefore->value() * PixelsPerPoint);
    Format.setBottomMargin(SpaceAfter->value() * PixelsPerPoint);
    // Only a positive value sets a minimum line height. Zero or less resets to single height,
    // which matches what Load shows for every other height type.
    if (LineSpacing->value() > 0)
        Format.setLineHeight(LineSpacing->value() * PixelsPerPoint, QTextBlockFormat::MinimumHeight);
    else
        Format.setLineHeight(0, QTextBlockFormat::SingleHeight);
}

// ---------------------------------------------------------------- find

THelpFindDialog::THelpFindDialog(QWidget *Parent) : QDialog(Parent)
{
    // Modeless, so the dialog stays open beside the text while Find Next is pressed again and
    // again.
    setObjectName(QStringLiteral("FindDialog"));
    setModal(false);
    auto *grid = new QGridLayout;
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    ReplaceEdit = new QLineEdit(this);
    ReplaceEdit->setObjectName(QStringLiteral("ReplaceEdit"));
    auto *findLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
    findLabel->setBuddy(FindEdit);
    auto *replaceLabel = new QLabel(QStringLiteral("Re&place with:"), this);
    replaceLabel->setBuddy(ReplaceEdit);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(FindEdit, 0, 1);
    m_replaceLabel = replaceLabel;
    grid->addWidget(replaceLabel, 1, 0);
    grid->addWidget(ReplaceEdit, 1, 1);
    MatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    WholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    grid->addWidget(WholeWord, 2, 0, 1, 2);
    grid->addWidget(MatchCase, 3, 0, 1, 2);

    auto *buttons = new QVBoxLayout;
    FindNextButton = new QPushButton(QStringLiteral("&Find Next"), this);
    // As the default button, Find Next is what Enter presses inside the dialog.
    FindNextButton->setDefault(true);
    ReplaceButton = new QPushButton(QStringLiteral("&Replace"), this);
    ReplaceAllButton = new QPushButton(QStringLiteral("Replace &All"), this);
    auto *close = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(FindNextButton);
    buttons->addWidget(ReplaceButton);
    buttons->addWidget(ReplaceAllButton);
    buttons->addWidget(close);
    buttons->addStretch(1);
    // Each button calls its callback only when one is set; with no callback set, the button does
    // nothing.
    connect(FindNextButton, &QPushButton::clicked, this, [this] { if (OnFindNext) OnFindNext(); });
    connect(ReplaceButton, &QPushButton::clicked, this, [this] { if (OnReplace) OnReplace(); });
    connect(ReplaceAllButton, &QPushButton::clicked, this, [this] { if (OnReplaceAll) OnReplaceAll(); });
    // Cancel only hides the dialog, so the typed text and the checkboxes keep their state for the
    // next time it shows.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    // Starts in find mode, which also sets the window title.
    SetReplaceMode(false);
}

// Only the title and which controls are visible change; the replace edit keeps its text while
// hidden. adjustSize then fits the window to the rows now shown.
void THelpFindDialog::SetReplaceMode(bool Replace)
{
    m_replace = Replace;
    setWindowTitle(Replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    m_replaceLabel->setVisible(Replace);
    ReplaceEdit->setVisible(Replace);
    ReplaceButton->setVisible(Replace);
    ReplaceAllButton->setVisible(Replace);
    adjustSize();
}

// ---------------------------------------------------------------- paste special

TPasteSpecialDlg::TPasteSpecialDlg(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("PasteSpecialDlg"));
    setWindowTitle(QStringLiteral("Paste Special"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("&As:"), this));
    Forms = new QListWidget(this);
    layout->addWidget(Forms);
    layout->addWidget(OkCancel(this));
}

// Each name becomes one row, and its UserRole data keeps the name itself, so Chosen returns the
// name, not the caption. Any name other than html or image is captioned as unformatted text.
void TPasteSpecialDlg::Offer(const QStringList &FormNames)
{
    Forms->clear();
    for (const QString &f : FormNames) {
        const QString caption = f == QLatin1String("html")    ? QStringLiteral("Formatted text")
                                : f == QLatin1String("image") ? QStringLiteral("Picture")
                                                              : QStringLiteral("Unformatted text");
        auto *item = new QListWidgetItem(caption, Forms);
        item->setData(Qt::UserRole, f);
    }
    // The first form is preselected, so OK without a click picks it. With no forms, no row is
    // current.
    if (Forms->count() > 0) Forms->setCurrentRow(0);
}

QString TPasteSpecialDlg::Chosen() const
{
    const QListWidgetItem *i = Forms->currentItem();
    // An empty string when no row is current, as after Offer with an empty list.
    return i ? i->data(Qt::UserRole).toString() : QString();
}

// ---------------------------------------------------------------- picture

TPicturePropertiesDlg::TPicturePropertiesDlg(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("PicturePropertiesDlg"));
    setWindowTitle(QStringLiteral("Object Properties"));
    setModal(true);
    auto *form = new QFormLayout;
    PictureWidth = new QSpinBox(this);
    // Both sizes stay between 1 and 10000 pixels, so a zero or negative size cannot be entered.
    PictureWidth->setRange(1, 10000);
    PictureWidth->setSuffix(QStringLiteral(" px"));
    PictureHeight = new QSpinBox(this);
    PictureHeight->setRange(1, 10000);
    PictureHeight->setSuffix(QStringLiteral(" px"));
    form->addRow(QStringLiteral("&Width:"), PictureWidth);
    form->addRow(QStringLiteral("&Height:"), PictureHeight);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
}

#include "moc_HelpDialogs.cpp"
