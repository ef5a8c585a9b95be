/*
 * Builds a non-modal setup dialog of seven stacked pages, each chosen by a flat, checkable button
 * laid out in a grid of four columns. Each time the program shows the dialog, FormActivate refills
 * every control from the settings file and the communication port. It also records the device
 * address it showed, which Button3Click compares against before it re-addresses an ECU through
 * RefusedEcuAddress. Save checks the password, gathers every control into one values record and
 * writes it. An event filter turns mouse moves over chosen panels into help texts and a right
 * click into a help lock.
 */
#include "FrmAppSetup.h"

#include "HelpHook.h"

#include <QButtonGroup>
#include <QShowEvent>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "AppSettings.h"
#include "DMVyk1.h"
#include "FrmWarning.h"
#include "SettingsSchema.h"
#include "VisualStyles.h"

using namespace quillon::shell;

namespace {

// Screen code sent with each help text of this dialog.
const QString HelpScreenCode = QStringLiteral("APPSETUP");

// The range is set before the value so the value is not clamped to the default range; 1500 set
// first would become 99.
QSpinBox *SpinBox(const QString &name, int min, int max, int value, QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

// A word-wrapping label for the longer explanations.
QLabel *Text(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// A page with a panel that holds its controls (the help texts tell them apart).
std::pair<QWidget *, QVBoxLayout *> PageWithPanel(const QString &panelName)
{
    // The page has no parent until AddPage hands it to the stacked widget. Callers get the panel
    // widget back through the inner layout's parentWidget().
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(6, 6, 6, 6);
    auto *panel = new QWidget(page);
    panel->setObjectName(panelName);
    outer->addWidget(panel);
    auto *inner = new QVBoxLayout(panel);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->setSpacing(8);
    return {page, inner};
}

} // namespace

// ---------------------------------------------------------------- radio group

TRadioGroup::TRadioGroup(const QString &Caption, const QStringList &Items, QWidget *Parent)
    : QGroupBox(Caption, Parent), m_group(new QButtonGroup(this))
{
    // Each button's id is its position in Items, so checkedId gives the item index directly.
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    for (int i = 0; i < Items.size(); ++i) {
        auto *b = new QRadioButton(Items[i], this);
        m_group->addButton(b, i);
        layout->addWidget(b);
        m_buttons.push_back(b);
    }
}

// checkedId gives -1 when no button is checked.
int TRadioGroup::ItemIndex() const { return m_group->checkedId(); }

void TRadioGroup::SetItemIndex(int Index)
{
    // In an exclusive group, checking one button unchecks the one that was checked before.
    if (Index >= 0 && Index < Count()) {
        m_buttons[size_t(Index)]->setChecked(true);
        return;
    }
    // None chosen: the group must let go of its checked button first.
    m_group->setExclusive(false);
    // While exclusivity is on, Qt will not uncheck the checked button, so the unchecking happens
    // with it off.
    for (QRadioButton *b : m_buttons) b->setChecked(false);
    // Exclusivity is restored so that later clicks again choose exactly one button.
    m_group->setExclusive(true);
}

QRadioButton *TRadioGroup::Button(int Index) const
{
    // Null for any index outside the items.
    return Index >= 0 && Index < Count() ? m_buttons[size_t(Index)] : nullptr;
}

// ---------------------------------------------------------------- the dialog

TfrmAppSetup::TfrmAppSetup(TDMVyk1 &DM, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      m_dm(DM)
{
    // The dialog shares the TDMVyk1 given to it for the settings file name, the port, the dialogs
    // and the password.
    setObjectName(QStringLiteral("frmAppSetup"));
    setWindowTitle(QStringLiteral("Application Setup "));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    // Flat-button tabs in two rows, so every page's name shows.
    m_tabRow = new QGridLayout;
    m_tabRow->setSpacing(2);
    layout->addLayout(m_tabRow);
    // Button ids equal page indices (see AddPage), so idClicked can drive setCurrentIndex
    // directly.
    PageButtons = new QButtonGroup(this);
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFrameShape(QFrame::StyledPanel);
    // The order of these calls fixes the page indices (0 Ethernet up to 6 Appearance).
    // Button1Click's jump to page 5 and the widget(0), widget(1) and widget(3) lookups below
    // depend on it.
    AddPage(EthernetPage(), QStringLiteral("Ethernet Addressing"));
    AddPage(UnitsPage(), QStringLiteral("Units of Measure"));
    AddPage(TuningPage(), QStringLiteral("Tuning Methods"));
    AddPage(HelpPage(), QStringLiteral("Interactive Help Language"));
    AddPage(AcquisitionPage(), QStringLiteral("Data Acquistion"));
    AddPage(PasswordPage(), QStringLiteral("Tamper Password"));
    AddPage(AppearancePage(), QStringLiteral("Appearance"));
    connect(PageButtons, &QButtonGroup::idClicked, PageControl1, &QStackedWidget::setCurrentIndex);
    // Keeps the tab buttons in step when the page is changed from code, as Button1Click does on a
    // bad password.
    connect(PageControl1, &QStackedWidget::currentChanged, this, [this](int i) {
        if (QAbstractButton *b = PageButtons->button(i)) b->setChecked(true);
    });
    // The first page became current before this connection existed, so its button is checked by
    // hand.
    PageButtons->button(0)->setChecked(true);
    layout->addWidget(PageControl1, 1);
    Button1 = new QPushButton(QStringLiteral("Save"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // With auto-default off, Enter in a field does not press Save.
    Button1->setAutoDefault(false);
    layout->addWidget(Button1, 0, Qt::AlignRight);
    // Button1Click's result is dropped here; on failure it has already warned and left the dialog
    // open.
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    // The pages' help texts, and the parts a right click locks the help on.
    QWidget *ethernet = PageControl1->widget(0);
    // The Units of Measure page.
    QWidget *units = PageControl1->widget(1);
    // The Interactive Help Language page.
    QWidget *help = PageControl1->widget(3);
    // The findChild names must match the object names given in EthernetPage and UnitsPage. The
    // units page itself and its Panel2 carry different texts; the page gets moves only where
    // Panel2 does not cover it.
    m_helpContexts = {{ethernet->findChild<QWidget *>(QStringLiteral("Panel1")), QStringLiteral("Ethernet Settings")},
                      {ethernet->findChild<QWidget *>(QStringLiteral("LaptopBox")), QStringLiteral("Ethernet Settings")},
                      {ethernet->findChild<QWidget *>(QStringLiteral("DeviceBox")), QStringLiteral("Ethernet Settings")},
                      {units, QStringLiteral("Units of Meassure")},
                      {units->findChild<QWidget *>(QStringLiteral("Panel2")), QStringLiteral("Units Of Measure")},
                      {help, QStringLiteral("Set Help Language")}};
    // Seven watched parts. The ethernet page itself has no text in m_helpContexts, so a move over
    // it changes nothing, but a right click there still locks the help.
    m_helpLocks = {ethernet, m_helpContexts[0].first, m_helpContexts[1].first, m_helpContexts[2].first,
                   units,    m_helpContexts[4].first, help};
    for (QObject *o : m_helpLocks) {
        // Mouse tracking lets moves without a pressed button reach these widgets.
        static_cast<QWidget *>(o)->setMouseTracking(true);
        o->installEventFilter(this);
    }

    // The list exists only once AppearancePage has run. It is filled once here, and FormActivate
    // later re-selects the stored style.
    ListAvailableStyles(ListBox1);
    setMinimumSize(600, 440);
}

void TfrmAppSetup::AddPage(QWidget *Page, const QString &Caption)
{
    // addWidget returns the new page's index, which becomes the button id and its grid cell.
    const int i = PageControl1->addWidget(Page);
    auto *b = new QPushButton(Caption, this);
    b->setObjectName(QStringLiteral("PageButton%1").arg(i + 1));
    b->setCheckable(true);
    b->setFlat(true);
    b->setAutoDefault(false);
    PageButtons->addButton(b, i);
    // Four buttons per row: index 5 goes to row 1, column 1, and seven pages give rows of four and
    // three.
    m_tabRow->addWidget(b, i / 4, i % 4);
}

QWidget *TfrmAppSetup::EthernetPage()
{
    // host is the panel widget, so the group boxes become its children and the findChild calls in
    // the constructor reach them.
    auto [page, panel] = PageWithPanel(QStringLiteral("Panel1"));
    QWidget *host = panel->parentWidget();

    auto *laptop = new QGroupBox(QStringLiteral("Laptop Settings"), host);
    laptop->setObjectName(QStringLiteral("LaptopBox"));
    auto *lf = new QFormLayout(laptop);
    Label1 = new QLabel(laptop);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label10 = new QLabel(laptop);
    Label10->setObjectName(QStringLiteral("Label10"));
    lf->addRow(QStringLiteral("Laptop IP Address: "), Label1);
    lf->addRow(QStringLiteral("Laptop Subnet Mask:"), Label10);
    panel->addWidget(laptop);

    auto *device = new QGroupBox(QStringLiteral("Device Settings"), host);
    device->setObjectName(QStringLiteral("DeviceBox"));
    auto *dl = new QVBoxLayout(device);
    dl->addWidget(new QLabel(QStringLiteral("Device Address"), device));
    auto *fields = new QHBoxLayout;
    // These values show until FormActivate sets the fields, and fields 3 and 4 keep them when no
    // ECU is on line.
    const int design[] = {169, 254, 80, 2};
    // Pointers to the member pointers, so the loop can assign each field.
    QSpinBox **edits[] = {&Device_IP1, &Device_IP2, &Device_IP3, &Device_IP4};
    for (int i = 0; i < 4; ++i) {
        *edits[i] = SpinBox(QStringLiteral("Device_IP%1").arg(i + 1), 0, 255, design[i], device);
        fields->addWidget(*edits[i]);
        // Dots go between the fields only, not after the fourth.
        if (i < 3) fields->addWidget(new QLabel(QStringLiteral("."), device));
    }
    fields->addStretch(1);
    dl->addLayout(fields);
    Button3 = new QPushButton(QStringLiteral("Apply Address to ECU"), device);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setAutoDefault(false);
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    dl->addWidget(Button3, 0, Qt::AlignLeft);
    panel->addWidget(device);

    // Index 0 is the jack and 1 is WiFi; the chosen index is what Save stores as Connection.
    RadioGroup1 = new TRadioGroup(QStringLiteral("Connection Method"),
                                  {QStringLiteral("Ethernet Jack"), QStringLiteral("WiFi")}, host);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    panel->addWidget(RadioGroup1);
    panel->addStretch(1);
    return page;
}

QWidget *TfrmAppSetup::UnitsPage()
{
    auto [page, panel] = PageWithPanel(QStringLiteral("Panel2"));
    QWidget *host = panel->parentWidget();
    auto *grid = new QGridLayout;
    // Each group stores the chosen button's index; for example Fahrenheit is 1 and Kelvin is 2.
    TempGroup = new TRadioGroup(QStringLiteral("Temperature"),
                                {QStringLiteral("Celcius"), QStringLiteral("Fahrenheit"), QStringLiteral("Kelvin")}, host);
    PressGroup = new TRadioGroup(
        QStringLiteral("Pressure"),
        {QStringLiteral("KPA"), QStringLiteral("PSI"), QStringLiteral("BAR"), QStringLiteral("in Hg")}, host);
    SpeedGroup = new TRadioGroup(QStringLiteral("Speed"),
                                 {QStringLiteral("Meters per Second"), QStringLiteral("Kilometers per hour"),
                                  QStringLiteral("Miles per hour")},
                                 host);
    AFRGroup = new TRadioGroup(QStringLiteral("Air/Fuel Ratio"),
                               {QStringLiteral("Lambda"), QStringLiteral("Gasoline (Petrol)"),
                                QStringLiteral("LPG (Propane)"), QStringLiteral("Methanol"), QStringLiteral("Ethanol"),
                                QStringLiteral("Comp. Natural Gas"), QStringLiteral("Diesel")},
                               host);
    TempGroup->setObjectName(QStringLiteral("TempGroup"));
    PressGroup->setObjectName(QStringLiteral("PressGroup"));
    SpeedGroup->setObjectName(QStringLiteral("SpeedGroup"));
    AFRGroup->setObjectName(QStringLiteral("AFRGroup"));
    grid->addWidget(TempGroup, 0, 0);
    grid->addWidget(PressGroup, 1, 0);
    grid->addWidget(SpeedGroup, 0, 1);
    grid->addWidget(AFRGroup, 1, 1);
    panel->addLayout(grid);
    panel->addStretch(1);
    return page;
}

QWidget *TfrmAppSetup::TuningPage()
{
    auto [page, panel] = PageWithPanel(QStringLiteral("Panel3"));
    QWidget *host = panel->parentWidget();
    // MAPGroup has three methods and MAP2Method two, so a stored 2 chooses nothing in MAP2Method.
    MAPGroup = new TRadioGroup(QStringLiteral("MAP 1 Tune Method"),
                               {QStringLiteral("Normalized VE "), QStringLiteral("Injection Pulse mS"),
                                QStringLiteral("Volumetric Efficiency")},
                               host);
    MAP2Method = new TRadioGroup(QStringLiteral("MAP 2 Tune Method"),
                                 {QStringLiteral("Normalized VE "), QStringLiteral("Injection Pulse mS")}, host);
    MAPGroup->setObjectName(QStringLiteral("MAPGroup"));
    MAP2Method->setObjectName(QStringLiteral("MAP2Method"));
    panel->addWidget(MAPGroup);
    panel->addWidget(MAP2Method);
    panel->addStretch(1);
    return page;
}

QWidget *TfrmAppSetup::HelpPage()
{
    auto [page, panel] = PageWithPanel(QStringLiteral("Panel4"));
    QWidget *host = panel->parentWidget();
    panel->addWidget(new QLabel(QStringLiteral("Select Default Help Language"), host));
    auto *row = new QHBoxLayout;
    FilenameEdit1 = new QLineEdit(host);
    FilenameEdit1->setObjectName(QStringLiteral("FilenameEdit1"));
    FilenameButton = new QPushButton(QStringLiteral("..."), host);
    FilenameButton->setObjectName(QStringLiteral("FilenameButton"));
    FilenameButton->setAutoDefault(false);
    FilenameButton->setMaximumWidth(32);
    connect(FilenameButton, &QPushButton::clicked, this, [this] { ChooseHelpFile(); });
    row->addWidget(FilenameEdit1, 1);
    row->addWidget(FilenameButton);
    panel->addLayout(row);
    Button5 = new QPushButton(QStringLiteral("Set as Default Help File"), host);
    Button5->setObjectName(QStringLiteral("Button5"));
    Button5->setAutoDefault(false);
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    panel->addWidget(Button5, 0, Qt::AlignLeft);
    panel->addStretch(1);
    return page;
}

QWidget *TfrmAppSetup::AcquisitionPage()
{
    auto [page, panel] = PageWithPanel(QStringLiteral("Panel5"));
    QWidget *host = panel->parentWidget();
    // The start and stop thresholds range from 0 to 20000 RPM in steps of 100, with 1500 and 1300
    // shown until FormActivate.
    RxSpinEdit1 = SpinBox(QStringLiteral("RxSpinEdit1"), 0, 20000, 1500, host);
    RxSpinEdit2 = SpinBox(QStringLiteral("RxSpinEdit2"), 0, 20000, 1300, host);
    RxSpinEdit1->setSingleStep(100);
    RxSpinEdit2->setSingleStep(100);
    auto *start = new QGroupBox(QStringLiteral("RPM to Start Data Acquistion"), host);
    auto *sl = new QVBoxLayout(start);
    sl->addWidget(RxSpinEdit1, 0, Qt::AlignLeft);
    sl->addWidget(Text(QStringLiteral("Data acquistion will start when RPM is above this level.\n\n"
                                      "Don't forget to press CTRL+D to activate data acqusistion first."),
                       start));
    auto *stop = new QGroupBox(QStringLiteral("RPM to Stop Data Acquistion"), host);
    auto *tl = new QVBoxLayout(stop);
    tl->addWidget(RxSpinEdit2, 0, Qt::AlignLeft);
    tl->addWidget(Text(QStringLiteral("Data acquistion will stop when RPM is below this level."), stop));
    panel->addWidget(start);
    panel->addWidget(stop);
    panel->addStretch(1);
    return page;
}

QWidget *TfrmAppSetup::PasswordPage()
{
    auto [page, panel] = PageWithPanel(QStringLiteral("Panel6"));
    QWidget *host = panel->parentWidget();
    auto *box = new QGroupBox(QStringLiteral("Tamper Password"), host);
    auto *bl = new QVBoxLayout(box);
    MaskEdit1 = new QLineEdit(box);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    // Four digits, never shown in the clear.
    MaskEdit1->setInputMask(QStringLiteral("9999"));
    // The mask admits digits only, but fewer than four can still be left in the field, and Save
    // refuses that case.
    MaskEdit1->setEchoMode(QLineEdit::Password);
    MaskEdit1->setMaximumWidth(90);
    bl->addWidget(MaskEdit1, 0, Qt::AlignLeft);
    panel->addWidget(box);
    panel->addStretch(1);
    return page;
}

QWidget *TfrmAppSetup::AppearancePage()
{
    auto [page, panel] = PageWithPanel(QStringLiteral("StylePanel"));
    QWidget *host = panel->parentWidget();
    panel->addWidget(new QLabel(QStringLiteral("Available Styles"), host));
    ListBox1 = new QListWidget(host);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // The list takes all the height the page has to spare.
    panel->addWidget(ListBox1, 1);
    return page;
}

// ---------------------------------------------------------------- behaviour

void TfrmAppSetup::ListAvailableStyles(QListWidget *List)
{
    List->clear();
    // The list is sorted before items are added, so the order does not depend on StyleNames.
    QStringList names = StyleNames();
    names.sort();
    List->addItems(names);
    // An exact match on the running style's name. With no match there is no current item and
    // nothing selected, so Save would store no style.
    const QList<QListWidgetItem *> active = List->findItems(CurrentStyleName(), Qt::MatchExactly);
    List->setCurrentItem(active.isEmpty() ? nullptr : active.front());
    if (active.isEmpty()) List->clearSelection();
}

void TfrmAppSetup::showEvent(QShowEvent *Event)
{
    // The controls are filled each time the dialog opens; switching between windows
    // while it is open keeps what was typed.
    if (!Event->spontaneous()) {
        // FormActivate runs before the dialog is centred and drawn, so the first paint already
        // shows the file's values.
        FormActivate();
        CentreOnScreen(this);
    }
    QDialog::showEvent(Event);
}

void TfrmAppSetup::FormActivate()
{
    // One read of the file feeds every control below.
    const TAppSetupValues v = TAppSettingsFile(m_dm.SettingsFileName).ReadSetupValues();
    RxSpinEdit1->setValue(v.LogStart);
    RxSpinEdit2->setValue(v.LogStop);
    // An index read from the file that falls outside a group's items leaves nothing chosen, and
    // Save then writes -1 for that key.
    MAPGroup->SetItemIndex(v.MAPUnits);
    MAP2Method->SetItemIndex(v.MAPUnits2);
    FilenameEdit1->setText(v.HELP);
    TempGroup->SetItemIndex(v.Temp);
    PressGroup->SetItemIndex(v.Press);
    SpeedGroup->SetItemIndex(v.Speed);
    AFRGroup->SetItemIndex(v.AFR);
    MaskEdit1->setText(v.TunePassword);
    RadioGroup1->SetItemIndex(v.Connection);
    // The style chosen in the file; without one, the style the program runs with
    // (not a default it never showed).
    const bool styleStored = TCheckedSettings(m_dm.SettingsFileName).Value(SettingsSection, "Style").has_value();
    const QList<QListWidgetItem *> style =
        ListBox1->findItems(styleStored ? v.Style : CurrentStyleName(), Qt::MatchExactly);
    ListBox1->setCurrentItem(style.isEmpty() ? nullptr : style.front());
    if (style.isEmpty()) ListBox1->clearSelection();

    // The port supplies the PC's address and mask, and the ECU's address when one is attached.
    TVykComPort &p = *m_dm.ComPort1;
    Label1->setText(p.IPAddress());
    // The mask is parsed and printed again so it shows in the same dotted form as the addresses.
    Label10->setText(TVykComPort::IPToString(TVykComPort::StrToIPv4(p.SubNet())));
    // With an ECU on line the fields show its address, so "Apply Address to ECU"
    // re-addresses it only to an address the user typed.
    const QStringList ecu = p.UnitAttached() && p.CurrentECUIP.Value() != 0
                                ? TVykComPort::IPToString(p.CurrentECUIP).split(QLatin1Char('.'))
                                : QStringList();
    // Four parts come back only when an ECU is attached with a nonzero address. Otherwise fields 1
    // and 2 take the PC address's first two bytes, and fields 3 and 4 keep what they held before.
    if (ecu.size() == 4) {
        QSpinBox *fields[] = {Device_IP1, Device_IP2, Device_IP3, Device_IP4};
        for (int i = 0; i < 4; ++i) fields[i]->setValue(ecu[i].toInt());
    } else {
        Device_IP1->setValue(p.PC_IPAddress.IPAddr[0]);
        Device_IP2->setValue(p.PC_IPAddress.IPAddr[1]);
    }
    // Recorded after the fields are filled, so Button3Click can tell an address the user has not
    // changed.
    m_shownAddress = DeviceAddress();
}

QString TfrmAppSetup::DeviceAddress() const
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(Device_IP1->value())
        .arg(Device_IP2->value())
        .arg(Device_IP3->value())
        .arg(Device_IP4->value());
}

bool TfrmAppSetup::Button1Click()
{
    // The mask holds four digits only; anything shorter would lock nothing.
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    if (!fourDigits.match(MaskEdit1->text()).hasMatch()) {
        m_dm.Dialogs().Warning(QStringLiteral("Password must be 4 numbers"));
        // Page 5 is the password page; the currentChanged connection checks its tab button too.
        PageControl1->setCurrentIndex(5);
        MaskEdit1->setFocus();
        return false;
    }
    TAppSetupValues v;
    v.LogStart = RxSpinEdit1->value();
    v.LogStop = RxSpinEdit2->value();
    v.MAPUnits = MAPGroup->ItemIndex();
    v.MAPUnits2 = MAP2Method->ItemIndex();
    v.Temp = TempGroup->ItemIndex();
    v.Press = PressGroup->ItemIndex();
    v.Speed = SpeedGroup->ItemIndex();
    v.AFR = AFRGroup->ItemIndex();
    // Only the third and fourth fields are stored, for example "80.2".
    v.ECU_IP = Device_IP3->text() + QLatin1Char('.') + Device_IP4->text();
    // The PC address comes from the port, not from the text of Label1.
    v.PC_IP = m_dm.ComPort1->IPAddress();
    v.TunePassword = MaskEdit1->text();
    v.Connection = RadioGroup1->ItemIndex();
    QListWidgetItem *style = ListBox1->currentItem();
    // A style counts only when the current item is also selected. Otherwise an empty name is
    // saved.
    v.Style = style && style->isSelected() ? style->text() : QString();
    TAppSettingsFile file(m_dm.SettingsFileName);
    // On failure nothing is applied, Password is left as it was, and the dialog stays open.
    if (!file.SaveSetupValues(v)) {
        m_dm.Dialogs().Error(QStringLiteral("The settings could not be saved: ") + file.Error());
        return false;
    }
    // The lock password counts at once: Lock ECU writes the one saved here.
    m_dm.Password = v.TunePassword;
    // The message comes before close(), so the dialog is still shown while it is up.
    m_dm.Dialogs().ShowMessage(QStringLiteral("Changes will take effect when you re-start the Corvane Application."));
    close();
    return true;
}

QString TfrmAppSetup::RefusedEcuAddress(uint32_t Address, uint32_t Mask, uint32_t PCAddress)
{
    // Without a usable mask the address's own class-C network stands for it.
    const uint32_t mask = Mask == 0 ? 0xFFFFFF00u : Mask;
    // Used only in the messages below.
    const QString shown = TVykComPort::IPToString(TIPV4::FromHostOrder(Address));
    // The host bits are those outside the mask. With the class-C default, ~mask is 0xFF: an
    // address ending in .255 is a broadcast address and one ending in .0 is a network address.
    if ((Address & ~mask) == ~mask)
        return QStringLiteral("%1 is the broadcast address of its network: an ECU cannot take it.").arg(shown);
    if ((Address & ~mask) == 0)
        return QStringLiteral("%1 is the address of the network itself: an ECU cannot take it.").arg(shown);
    if (Address == PCAddress)
        return QStringLiteral("%1 is this PC's own address: give the ECU another one.").arg(shown);
    // An empty string means the address may be written.
    return QString();
}

void TfrmAppSetup::Button3Click()
{
    const int a = Device_IP1->value(), b = Device_IP2->value(), c = Device_IP3->value(), d = Device_IP4->value();
    // A zero in any field returns without a message.
    if (a == 0 || b == 0 || c == 0 || d == 0) return;
    TVykComPort &p = *m_dm.ComPort1;
    const QString address = DeviceAddress();
    // When no ECU is attached, the address shown at opening may still be applied.
    if (address == m_shownAddress && p.UnitAttached()) {
        m_dm.Dialogs().ShowMessage(
            QStringLiteral("The ECU already has the address %1. Type the new address first.").arg(address));
        return;
    }
    // All three addresses are compared as host-order numbers.
    const QString refused = RefusedEcuAddress(TVykComPort::StrToIPv4(address).HostOrder(),
                                              TVykComPort::StrToIPv4(p.SubNet()).HostOrder(),
                                              TVykComPort::StrToIPv4(p.IPAddress()).HostOrder());
    if (!refused.isEmpty()) {
        m_dm.Dialogs().Warning(refused);
        return;
    }
    if (!m_dm.Dialogs().YesNo(QStringLiteral("Give the ECU the address %1 ?\nThe program then looks for the ECU "
                                             "at that address.")
                                  .arg(address)))
        return;
    // The unit is marked detached before its address is rewritten.
    p.SetUnitAttached(false);
    p.SetECUIP(address, TVykComPort::IPToString(TVykComPort::StrToIPv4(p.SubNet())));
    // ReadError is taken straight after SetECUIP, so it reports that write and not the calls that
    // follow.
    const bool failed = p.ReadError;
    p.SetDestIPAddress(address);
    // A named ECU keeps being the only one, at its new address.
    if (!p.ConfiguredECUAddress().isEmpty()) p.SetConfiguredECUAddress(address);
    // The error is shown only after the destination and connection are reset, so the program looks
    // at the new address either way.
    p.ResetConnection();
    if (failed)
        m_dm.Dialogs().Error(QStringLiteral("The address %1 could not be written to the ECU: it did not answer.")
                                 .arg(address));
}

void TfrmAppSetup::Button5Click()
{
    // Writes only the help file key; the field's text is saved as it stands, even empty.
    TAppSettingsFile file(m_dm.SettingsFileName);
    if (!file.SaveHelpFile(FilenameEdit1->text())) {
        m_dm.Dialogs().Error(QStringLiteral("The settings could not be saved: ") + file.Error());
        return;
    }
    m_dm.Dialogs().ShowMessage(QStringLiteral("You must restart the Quillon Tuning Software."));
}

void TfrmAppSetup::ChooseHelpFile()
{
    quillon::TFileDialogOptions o;
    o.Folder = m_dm.BaseFolder();
    o.Filter = QStringLiteral("VYK Help Files|*.JHF");
    o.DefaultExt = QStringLiteral("JHF");
    // When OpenFile gives no name, the field keeps its text.
    if (const std::optional<QString> chosen = m_dm.Dialogs().OpenFile(o)) FilenameEdit1->setText(*chosen);
}

void TfrmAppSetup::HelpContext(QObject *Over, bool Lock)
{
    if (Lock) {
        // A lock does not depend on which part was clicked.
        quillon::help::HelpLockHelp();
        return;
    }
    // The first entry for the part wins. A part with no entry leaves the current text unchanged.
    for (const auto &[part, context] : m_helpContexts) {
        if (part != Over) continue;
        quillon::help::HelpSetText(HelpScreenCode, context);
        return;
    }
}

bool TfrmAppSetup::eventFilter(QObject *Watched, QEvent *Event)
{
    // Only the part under the mouse speaks: the event goes no further up.
    if (Event->type() == QEvent::MouseMove) {
        // Each move over a watched part sets its text again.
        HelpContext(Watched, false);
        return true;
    }
    // Only a right-button release locks the help; every other event goes on to the base filter.
    if (Event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(Event)->button() == Qt::RightButton) {
        HelpContext(Watched, true);
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

#include "moc_FrmAppSetup.cpp"
