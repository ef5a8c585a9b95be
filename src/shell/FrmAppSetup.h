#pragma once
// TfrmAppSetup: the "Application Setup " dialog. It shows the settings file's keys
// on seven pages, writes them back with "Save" (they take effect at the next start),
// sets the default help file, and can give the ECU a new network address. It lives
// for the whole run and is shown without blocking the program.

#include <QDialog>
#include <QGroupBox>
#include <QStringList>

#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class TDMVyk1;

// A group of radio buttons with one chosen item (-1: none).
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    TRadioGroup(const QString &Caption, const QStringList &Items, QWidget *Parent = nullptr);
    int ItemIndex() const;
    // An index outside the items chooses none.
    void SetItemIndex(int Index);
    QRadioButton *Button(int Index) const;
    int Count() const { return int(m_buttons.size()); }

private:
    QButtonGroup *m_group;
    std::vector<QRadioButton *> m_buttons;
};

class TfrmAppSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAppSetup(TDMVyk1 &DM, QWidget *Parent = nullptr);

    // The seven pages, chosen with the flat buttons above them.
    QStackedWidget *PageControl1 = nullptr;
    QButtonGroup *PageButtons = nullptr;
    // "Ethernet Addressing"
    QLabel *Label1 = nullptr;  // the PC's address
    QLabel *Label10 = nullptr; // the PC's subnet mask
    QSpinBox *Device_IP1 = nullptr;
    QSpinBox *Device_IP2 = nullptr;
    QSpinBox *Device_IP3 = nullptr;
    QSpinBox *Device_IP4 = nullptr;
    QPushButton *Button3 = nullptr; // "Apply Address to ECU"
    TRadioGroup *RadioGroup1 = nullptr; // "Connection Method"
    // "Units of Measure"
    TRadioGroup *TempGroup = nullptr;
    TRadioGroup *PressGroup = nullptr;
    TRadioGroup *SpeedGroup = nullptr;
    TRadioGroup *AFRGroup = nullptr;
    // "Tuning Methods"
    TRadioGroup *MAPGroup = nullptr;
    TRadioGroup *MAP2Method = nullptr;
    // "Interactive Help Language"
    QLineEdit *FilenameEdit1 = nullptr;
    QPushButton *FilenameButton = nullptr; // chooses the file for FilenameEdit1
    QPushButton *Button5 = nullptr;        // "Set as Default Help File"
    // "Data Acquistion"
    QSpinBox *RxSpinEdit1 = nullptr;
    QSpinBox *RxSpinEdit2 = nullptr;
    // "Tamper Password": four digits, shown masked
    QLineEdit *MaskEdit1 = nullptr;
    // "Appearance"
    QListWidget *ListBox1 = nullptr;
    QPushButton *Button1 = nullptr; // "Save"

    // Fills the list with the available styles, sorted; the active one selected.
    static void ListAvailableStyles(QListWidget *List);
    // Fills every control from the settings file and the link (done when the dialog
    // is opened).
    void FormActivate();
    // "Save": every key the dialog edits into the settings file; false when the
    // file could not be written or the password is not four digits (the dialog then
    // stays open).
    bool Button1Click();
    // "Apply Address to ECU": nothing when a field is 0; with an ECU on line only an
    // address other than its own; only after the user confirms it.
    void Button3Click();
    // Why "Apply Address to ECU" refuses an address (host-order numbers): the
    // broadcast or network address of its network (Mask; 0: a class-C network), or
    // the PC's own address. Empty when it may be written.
    static QString RefusedEcuAddress(uint32_t Address, uint32_t Mask, uint32_t PCAddress);
    // "Set as Default Help File".
    void Button5Click();
    // Chooses the help file for FilenameEdit1.
    void ChooseHelpFile();

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void AddPage(QWidget *Page, const QString &Caption);
    QWidget *EthernetPage();
    QWidget *UnitsPage();
    QWidget *TuningPage();
    QWidget *HelpPage();
    QWidget *AcquisitionPage();
    QWidget *PasswordPage();
    QWidget *AppearancePage();
    // The interactive help: the text for what the mouse is over, locked by a right click.
    void HelpContext(QObject *Over, bool Lock);

    // The four device-address fields as dotted text.
    QString DeviceAddress() const;

    TDMVyk1 &m_dm;
    // The address the fields showed when the dialog opened.
    QString m_shownAddress;
    class QGridLayout *m_tabRow = nullptr;
    std::vector<std::pair<QObject *, QString>> m_helpContexts;
    std::vector<QObject *> m_helpLocks;
};
