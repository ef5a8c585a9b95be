#pragma once
// The help editor's smaller dialogs: the "Paragraph" dialog, find and replace,
// paste special and the picture properties.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlockFormat>

#include <functional>

#include "HelpTextView.h"

// "Paragraph": indents (in points), alignment, spacing before and after, line
// spacing. Load reads a paragraph's format, Store writes the dialog's values into
// one: a line spacing above 0 is applied as at-least spacing (points), 0 or less as
// single spacing.
class TParaFormatDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TParaFormatDlg(QWidget *Parent = nullptr);

    QDoubleSpinBox *LeftIndent = nullptr;
    QDoubleSpinBox *RightIndent = nullptr;
    QDoubleSpinBox *FirstIndent = nullptr;
    QComboBox *Alignment = nullptr; // "Left", "Right", "Center"
    QDoubleSpinBox *SpaceBefore = nullptr;
    QDoubleSpinBox *SpaceAfter = nullptr;
    QDoubleSpinBox *LineSpacing = nullptr;

    void Load(const QTextBlockFormat &Format);
    void Store(QTextBlockFormat &Format) const;
};

// Find and replace over the help text; modeless. Find Next searches forward from
// the cursor; Replace replaces the found text and finds the next; Replace All
// replaces every occurrence. The window does the searching.
class THelpFindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit THelpFindDialog(QWidget *Parent = nullptr);

    QLineEdit *FindEdit = nullptr;
    QLineEdit *ReplaceEdit = nullptr;
    QCheckBox *MatchCase = nullptr;
    QCheckBox *WholeWord = nullptr;
    QPushButton *FindNextButton = nullptr;
    QPushButton *ReplaceButton = nullptr;
    QPushButton *ReplaceAllButton = nullptr;

    // Shows the replace part or not.
    void SetReplaceMode(bool Replace);
    bool ReplaceMode() const { return m_replace; }

    std::function<void()> OnFindNext;
    std::function<void()> OnReplace;
    std::function<void()> OnReplaceAll;

private:
    QWidget *m_replaceLabel = nullptr;
    bool m_replace = false;
};

// Paste Special: the forms in which the clipboard's content can be pasted.
class TPasteSpecialDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TPasteSpecialDlg(QWidget *Parent = nullptr);
    QListWidget *Forms = nullptr;
    // Offers the forms the clipboard holds ("html", "text", "image").
    void Offer(const QStringList &FormNames);
    QString Chosen() const;
};

// The size of the picture selected in the text.
class TPicturePropertiesDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TPicturePropertiesDlg(QWidget *Parent = nullptr);
    QSpinBox *PictureWidth = nullptr;
    QSpinBox *PictureHeight = nullptr;
};
