#pragma once
// TfrmHelpContext: the "New Help Context" dialog of the help editor. The user
// picks the screen an entry belongs to and types the entry's context name; OK
// checks both and hands them back in NewScreen and NewTopic. Showing the dialog
// clears them, so a cancelled dialog leaves both empty.

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

class TfrmHelpContext : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmHelpContext(QWidget *Parent = nullptr);

    QString NewScreen;
    QString NewTopic;

    QListWidget *ScreenList = nullptr; // the screen titles, in the screen codes' order
    QLineEdit *TopicEdit = nullptr;    // "New Help Text Description"
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

    void FormShow();
    // "Select a Topic" without a screen, "Enter a Context Description" without a
    // name; otherwise the pair is taken and the dialog closes with OK.
    void OKButtonClick();

protected:
    void showEvent(QShowEvent *Event) override;
};
