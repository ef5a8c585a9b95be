/*
 * Builds two dialogs. The about box shows a bold, enlarged product name, a one-line description
 * and the build's version, and its OK button closes it. It centres itself on screen whenever the
 * program shows it. The short-cut window is a non-modal tool window that stays on top and lists F1
 * to F10, taking each key's place from the navigation roots.
 */
#include "FrmAbout.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "FrmWarning.h"
#include "Navigation.h"
#include "ShellInfo.h"

TfrmAbout::TfrmAbout(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);
    layout->setSpacing(8);
    ProductName = new QLabel(QStringLiteral("Quillon Tuning System"), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setAlignment(Qt::AlignCenter);
    QFont f = ProductName->font();
    f.setBold(true);
    // The title is 1.6 times the label's default point size; for example 9 pt becomes 14.4 pt.
    f.setPointSizeF(f.pointSizeF() * 1.6);
    ProductName->setFont(f);
    layout->addWidget(ProductName);
    auto *what = new QLabel(QStringLiteral("Tuning, live data and logging for VYK engine control units."), this);
    what->setAlignment(Qt::AlignCenter);
    what->setWordWrap(true);
    layout->addWidget(what);
    // ProgramVersion gives bytes, which fromLatin1 turns into text after the "Version " prefix.
    Version = new QLabel(QStringLiteral("Version ") + QString::fromLatin1(quillon::shell::ProgramVersion()), this);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setAlignment(Qt::AlignCenter);
    layout->addWidget(Version);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    layout->addSpacing(6);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    // OK only closes the window; nothing else is done on the way out.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::close);
    setMinimumWidth(360);
}

void TfrmAbout::showEvent(QShowEvent *Event)
{
    // Only shows made by the program re-centre the window, not ones the window system sends (such
    // as restoring it), so a window the user moved stays where it is.
    if (!Event->spontaneous()) CentreOnScreen(this);
    QDialog::showEvent(Event);
}

TfrmShortcuts::TfrmShortcuts(QWidget *Parent)
    : QDialog(Parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmShortcuts"));
    setWindowTitle(QStringLiteral("Short cuts"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    Keys = new QWidget(this);
    Keys->setObjectName(QStringLiteral("Keys"));
    auto *grid = new QGridLayout(Keys);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(5);
    // Ten rows, one per key: key Fn sits in grid row n - 1, with the key in column 0 and its place
    // in column 1.
    for (int n = 1; n <= 10; ++n) {
        // F1 names this window. The other keys take the root's text up to its first " (", so a
        // root "X (Y)" shows as "X", and a root with no " (" shows whole.
        QString where = n == 1 ? QStringLiteral("Short cuts (this window)")
                               : quillon::shell::nav::FunctionKeyRoot(n).section(QStringLiteral(" ("), 0, 0);
        // F9's root text gets a note naming the screen where the key does its work.
        if (n == 9) where += QStringLiteral(" (the tune analyser on the fuel screen)");
        auto *key = new QLabel(QStringLiteral("F%1").arg(n), Keys);
        QFont bold = key->font();
        bold.setBold(true);
        key->setFont(bold);
        grid->addWidget(key, n - 1, 0);
        grid->addWidget(new QLabel(where, Keys), n - 1, 1);
    }
    // Only the description column widens when the window is resized.
    grid->setColumnStretch(1, 1);
    layout->addWidget(Keys);
}

#include "moc_FrmAbout.cpp"
