/*
 * Builds a modal dialog that asks for a help entry's screen and context name. The list rows are
 * filled from ScreenDesc() in order, so a row number indexes straight back into ScreenDesc() to
 * find that screen's code. Each time the dialog is shown, showEvent calls FormShow, which empties
 * NewScreen and NewTopic. OK runs OKButtonClick, which checks both inputs and fills the pair only
 * when both are valid; Cancel only rejects.
 */
#include "FrmHelpContext.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "DialogService.h"
#include "HelpFile.h"

using namespace quillon::shell;

TfrmHelpContext::TfrmHelpContext(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("frmHelpContext"));
    setWindowTitle(QStringLiteral("New Help Context"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *screens = new QLabel(QStringLiteral("Help Screen"), this);
    ScreenList = new QListWidget(this);
    ScreenList->setObjectName(QStringLiteral("ScreenList"));
    for (const TKeyDescription &k : ScreenDesc()) ScreenList->addItem(k.Description);
    // Makes the list about eight rows tall, measured from the height of the first row.
    ScreenList->setMinimumHeight(ScreenList->sizeHintForRow(0) * 8);
    screens->setBuddy(ScreenList);
    auto *topic = new QLabel(QStringLiteral("New Help Text Description"), this);
    TopicEdit = new QLineEdit(this);
    TopicEdit->setObjectName(QStringLiteral("TopicEdit"));
    // The typed context name can be no longer than HelpKeyLength characters.
    TopicEdit->setMaxLength(HelpKeyLength);
    topic->setBuddy(TopicEdit);
    auto *buttons = new QDialogButtonBox(this);
    OKButton = buttons->addButton(QDialogButtonBox::Ok);
    CancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    // OK is not connected straight to accept, so the checks in OKButtonClick always run before the
    // dialog closes.
    connect(OKButton, &QPushButton::clicked, this, &TfrmHelpContext::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(screens);
    layout->addWidget(ScreenList, 1);
    layout->addWidget(topic);
    layout->addWidget(TopicEdit);
    layout->addWidget(buttons);
    resize(340, 380);
}

void TfrmHelpContext::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Runs after the base handler, so every showing starts with NewScreen and NewTopic empty.
    FormShow();
}

void TfrmHelpContext::FormShow()
{
    NewScreen.clear();
    NewTopic.clear();
}

void TfrmHelpContext::OKButtonClick()
{
    const int row = ScreenList->currentRow();
    // A current row can exist without being selected, so both conditions are needed before a
    // screen counts as chosen.
    if (row < 0 || !ScreenList->currentItem()->isSelected()) {
        quillon::Dialogs().ShowMessage(QStringLiteral("Select a Topic"));
        return;
    }
    const QString topic = TopicEdit->text();
    if (topic.isEmpty()) {
        quillon::Dialogs().ShowMessage(QStringLiteral("Enter a Context Description"));
        return;
    }
    // Row r matches ScreenDesc()[r] because the list was filled in that order; the check above
    // guarantees row >= 0 before the cast.
    NewScreen = ScreenDesc()[size_t(row)].Screen;
    NewTopic = topic;
    accept();
}

#include "moc_FrmHelpContext.cpp"
