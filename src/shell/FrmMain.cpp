#include "FrmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "CaptionTargets.h"
#include "DMVyk1.h"
#include "FunctionKeyFilter.h"
#include "ShellRecords.h"
#include "VisualStyles.h"

namespace {

constexpr int ClientWidth = 244;
constexpr int MaxWidth = 260;

const QString AcquireOff = QStringLiteral("Activate Data Acqu (CTRL+D)");
const QString AcquireOn = QStringLiteral("Deactivate Data Acqu (CTRL+D)");

// The banner of the picture panel.
QPixmap Banner(const QPalette &pal)
{
    QPixmap pm(ClientWidth - 12, 58);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, pm.width(), 0);
    g.setColorAt(0, pal.color(QPalette::Highlight).darker(140));
    g.setColorAt(1, pal.color(QPalette::Highlight));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(pm.rect(), 6, 6);
    p.setPen(pal.color(QPalette::HighlightedText));
    QFont f = p.font();
    f.setBold(true);
    f.setPointSize(17);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(0, 4, 0, -18), Qt::AlignCenter, QStringLiteral("QUILLON"));
    f.setPointSize(8);
    f.setBold(false);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(0, 30, 0, -4), Qt::AlignCenter, QStringLiteral("TUNING SYSTEM"));
    return pm;
}

QLineEdit *ReadOnlyEdit(const QString &text, QWidget *parent)
{
    auto *e = new QLineEdit(text, parent);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignCenter);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

QLabel *CentredLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

// ---------------------------------------------------------------- LED

TLedIndicator::TLedIndicator(QWidget *Parent) : QWidget(Parent) { setFixedSize(16, 16); }

void TLedIndicator::SetActive(bool On)
{
    if (m_active == On) return;
    m_active = On;
    update();
}

void TLedIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor on(0x2e, 0xcc, 0x40), off(0x3d, 0x4a, 0x3f);
    QRadialGradient g(QPointF(5.5, 5.5), 9);
    g.setColorAt(0, (m_active ? on : off).lighter(170));
    g.setColorAt(1, m_active ? on : off);
    p.setBrush(g);
    p.setPen(QPen(palette().color(QPalette::Shadow), 1));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
}

// ---------------------------------------------------------------- creation

TfrmMain::TfrmMain(TDMVyk1 &DM, QWidget *Parent) : QMainWindow(Parent), m_dm(DM)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("VYK Quillon Tuning System"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);

    // 1. The style named by the settings; a name that is not available leaves the current one.
    quillon::shell::ApplyStyle(m_dm.StyleName);

    BuildMenus();
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(6);

    // 2. The picture panel: Image1 hidden, Image2 shown.
    Image1 = new QLabel(central);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->hide();
    Image2 = new QLabel(central);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setPixmap(Banner(palette()));
    column->addWidget(Image1);
    column->addWidget(Image2);

    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *menuPage = new QWidget;
    auto *menuLayout = new QVBoxLayout(menuPage);
    menuLayout->setContentsMargins(2, 2, 2, 2);
    for (QTreeWidget **tree : {&TreeView1, &TreeView2}) {
        *tree = new QTreeWidget(menuPage);
        (*tree)->setHeaderHidden(true);
        (*tree)->setEditTriggers(QAbstractItemView::NoEditTriggers);
        menuLayout->addWidget(*tree);
    }
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView2->setObjectName(QStringLiteral("TreeView2"));
    TreeView2->hide();
    ActiveTree = TreeView1;
    PageControl1->addTab(menuPage, QStringLiteral("Menu"));
    auto *infoPage = new QWidget;
    auto *info = new QGridLayout(infoPage);
    Model = new QLabel(infoPage);
    Model->setObjectName(QStringLiteral("Model"));
    serial = new QLabel(infoPage);
    serial->setObjectName(QStringLiteral("serial"));
    info->addWidget(new QLabel(QStringLiteral("ECU Model:"), infoPage), 0, 0);
    info->addWidget(Model, 0, 1);
    info->addWidget(new QLabel(QStringLiteral("Serial Number:"), infoPage), 1, 0);
    info->addWidget(serial, 1, 1);
    info->setRowStretch(2, 1);
    PageControl1->addTab(infoPage, QStringLiteral("ECU Information"));
    column->addWidget(PageControl1, 1);
    column->addWidget(BuildStatusPanel());
    column->addWidget(BuildBottomPanel());
    setCentralWidget(central);

    // 3. The function keys, anywhere in the program.
    m_keys = new TFunctionKeyFilter(this);
    m_keys->OnFunctionKey = [this](int n) {
        if (OnFunctionKey) OnFunctionKey(n);
    };

    // 4. At the left edge, as high as the screen.
    OpenScreens = 0;
    const QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const int height = scr ? scr->availableGeometry().height() : 760;
    setMaximumWidth(MaxWidth);
    resize(ClientWidth, height);
    move(0, 0);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1500);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);

    // 6. No screen chosen yet.
    FormInitialized = false;

    // The link writes its status into this window.
    m_statusCaption = std::make_unique<TWidgetCaption>(Label4);
    m_addressCaption = std::make_unique<TWidgetCaption>(Label3);
    m_updateCaption = std::make_unique<TWidgetCaption>(Label11);
    m_versionCaption = std::make_unique<TWidgetCaption>(lbVersion);
    TVykComPort &link = *m_dm.ComPort1;
    link.StatusLabel = m_statusCaption.get();
    link.ECUIPLabel = m_addressCaption.get();
    link.UpdateLable = m_updateCaption.get();
    link.VersionEdit = m_versionCaption.get();
}

TfrmMain::~TfrmMain()
{
    // The link outlives the windows: it must not write into them any more.
    TVykComPort &link = *m_dm.ComPort1;
    if (link.StatusLabel == m_statusCaption.get()) link.StatusLabel = nullptr;
    if (link.ECUIPLabel == m_addressCaption.get()) link.ECUIPLabel = nullptr;
    if (link.UpdateLable == m_updateCaption.get()) link.UpdateLable = nullptr;
    if (link.VersionEdit == m_versionCaption.get()) link.VersionEdit = nullptr;
}

void TfrmMain::BuildMenus()
{
    File1 = menuBar()->addMenu(QStringLiteral("File"));
    SaveTuneFile1 = File1->addAction(QStringLiteral("Save Tune File"));
    SaveTuneFile1->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    File1->addSeparator();
    Exit1 = File1->addAction(QStringLiteral("Exit"));
    Exit1->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    connect(SaveTuneFile1, &QAction::triggered, this, [this] { SaveTuneFile(); });
    connect(Exit1, &QAction::triggered, this, &QWidget::close);

    ECU1 = menuBar()->addMenu(QStringLiteral("ECU"));
    ReadFromECU1 = ECU1->addAction(QStringLiteral("Read From ECU"));
    ReadFromECU1->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    SaveToECU1 = ECU1->addAction(QStringLiteral("Write To ECU"));
    SaveToECU1->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    OnLine1 = ECU1->addAction(QStringLiteral("&On Line"));
    OnLine1->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    OnLine1->setCheckable(true);
    ActivateDataAcquisition1 = ECU1->addAction(QStringLiteral("Activate Data Acquisition"));
    ActivateDataAcquisition1->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    ReadFromECU1->setEnabled(false);
    SaveToECU1->setEnabled(false);
    connect(ReadFromECU1, &QAction::triggered, this, &TfrmMain::ReadFromECU1Click);
    connect(SaveToECU1, &QAction::triggered, this, &TfrmMain::SaveToECU1Click);
    connect(OnLine1, &QAction::triggered, this, &TfrmMain::OnLine1Click);
    connect(ActivateDataAcquisition1, &QAction::triggered, this, [this] {
        Button1->setChecked(!Button1->isChecked());
        Button1Click();
    });
}

QWidget *TfrmMain::BuildStatusPanel()
{
    auto *panel = new QGroupBox(this);
    panel->setObjectName(QStringLiteral("StatusPanel"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(6, 8, 6, 6);
    grid->setVerticalSpacing(3);

    ECUConnected = new TLedIndicator(panel);
    ECUConnected->setObjectName(QStringLiteral("ECUConnected"));
    Label4 = new QLabel(QStringLiteral("Off Line"), panel);
    Label4->setObjectName(QStringLiteral("Label4"));
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(ECUConnected);
    statusRow->addWidget(Label4, 1);
    grid->addLayout(statusRow, 0, 0);

    grid->addWidget(CentredLabel(QStringLiteral("Label5"), QStringLiteral("ECU Version"), panel), 1, 0);
    lbVersion = ReadOnlyEdit(QStringLiteral("No ECU"), panel);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    grid->addWidget(lbVersion, 2, 0);

    grid->addWidget(ReadOnlyEdit(QStringLiteral("File Updated"), panel), 3, 0);
    Label10 = CentredLabel(QStringLiteral("Label10"), QStringLiteral("No File"), panel);
    grid->addWidget(Label10, 4, 0);

    Label2 = CentredLabel(QStringLiteral("Label2"), QStringLiteral("PELLAM Level"), panel);
    grid->addWidget(Label2, 5, 0);
    Label3 = CentredLabel(QStringLiteral("Label3"), QStringLiteral("No ECU"), panel);
    grid->addWidget(Label3, 6, 0);

    grid->addWidget(ReadOnlyEdit(QStringLiteral("ECU Updated"), panel), 7, 0);
    Label11 = CentredLabel(QStringLiteral("Label11"), QStringLiteral("No Map"), panel);
    grid->addWidget(Label11, 8, 0);
    return panel;
}

QWidget *TfrmMain::BuildBottomPanel()
{
    auto *panel = new QWidget(this);
    auto *l = new QVBoxLayout(panel);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(3);
    Button1 = new QPushButton(AcquireOff, panel);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setCheckable(true);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    Label8 = CentredLabel(QStringLiteral("Label8"), QStringLiteral("Data Acquistion Active"), panel);
    Label9 = CentredLabel(QStringLiteral("Label9"), QStringLiteral("Recording Data"), panel);
    QFont bold = Label9->font();
    bold.setBold(true);
    Label8->setFont(bold);
    Label9->setFont(bold);
    Label8->hide();
    Label9->hide();
    l->addWidget(Button1);
    l->addWidget(Label8);
    l->addWidget(Label9);
    return panel;
}

// ---------------------------------------------------------------- showing

void TfrmMain::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    if (!Event->spontaneous()) FormShow();
}

void TfrmMain::FormShow()
{
    ShowScreenTemplate();
    SendLayoutMessage();
    if (!Timer1->isActive()) Timer1->start();
}

void TfrmMain::ShowScreenTemplate()
{
    if (FormInitialized) return;
    static const std::pair<int, const char *> order[] = {
        {0, "TfrmAuxilaries"}, {2, "TfrmIgnitionTune"}, {3, "TfrmFuelTune"}, {4, "TfrmSetup"}, {6, "TfrmAuxOutputs"}};
    for (const auto &[slot, name] : order) {
        const auto rec = TFormParameters::Read(
            std::span<const uint8_t>(m_dm.ComPort1->ConfigImage).subspan(size_t(slot) * TFormParameters::Size));
        QWidget *screen = m_dm.Windows.Window(QString::fromLatin1(name));
        if (rec.ShowForm) {
            if (FrontScreen && FrontScreen != screen) FrontScreen->hide();
            FrontScreen = screen;
            if (screen) screen->show();
            break;
        }
        if (screen) screen->hide();
    }
    FormInitialized = true;
}

TMainWindowGeometry TfrmMain::Geometry() const
{
    TMainWindowGeometry g;
    g.Visible = isVisible();
    g.Width = frameGeometry().width();
    const QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    if (scr) {
        g.WorkArea = scr->availableGeometry();
        g.DisplayWidth = scr->geometry().width();
    }
    return g;
}

void TfrmMain::SendLayoutMessage()
{
    const TMainWindowGeometry g = Geometry();
    for (QObject *o : m_dm.Windows.Objects())
        if (auto *screen = dynamic_cast<TScreenProtocol *>(o)) screen->WMSizeForm(g);
}

void TfrmMain::Timer1Timer()
{
    if (OpenScreens <= 0 && !isVisible()) show();
}

void TfrmMain::changeEvent(QEvent *Event)
{
    QMainWindow::changeEvent(Event);
    if (Event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    // The banner takes the colours of the style in use.
    if (Event->type() == QEvent::PaletteChange && Image2) Image2->setPixmap(Banner(palette()));
}

void TfrmMain::FormActivate()
{
    const bool newer = m_dm.ComPort1->ECUModel() > 89;
    TreeView2->setVisible(!newer);
    TreeView1->setVisible(newer);
    ActiveTree = newer ? TreeView1 : TreeView2;
}

// ---------------------------------------------------------------- closing

void TfrmMain::closeEvent(QCloseEvent *Event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        Event->ignore();
        return;
    }
    FormClose();
    Event->accept();
}

void TfrmMain::FormCloseQuery(bool &CanClose)
{
    CanClose = true;
    if (!m_dm.ComPort1->ECUUpdated()) return;
    switch (m_dm.Dialogs().YesNoCancel(QStringLiteral("The ECU was updated. Do you want to save to file ?"))) {
    case quillon::TMsgResult::Yes:
        // A cancelled or failed save keeps the program open: the changes are not lost.
        CanClose = SaveTuneFile();
        break;
    case quillon::TMsgResult::No: break;
    default: CanClose = false; break;
    }
}

void TfrmMain::FormClose()
{
    m_dm.ComPort1->SetComPortOpen(false);
    Timer1->stop();
    if (OnEndLoop) OnEndLoop();
}

QString TfrmMain::TuneFileName(const QString &Chosen)
{
    QString name = Chosen;
    if (QFileInfo(name).suffix().toUpper() == QLatin1String("JTN")) return name;
    if (name.size() >= 4 && name.at(name.size() - 4) == QLatin1Char('.')) name.chop(4);
    return name + QStringLiteral(".JTN");
}

bool TfrmMain::SaveTuneFile()
{
    quillon::TFileDialogOptions o;
    o.Folder = m_dm.TunesFolder;
    o.Filter = QStringLiteral("VYK Quillon ECU Files|*.JTN");
    o.DefaultExt = QStringLiteral(".JTN");
    o.OverwritePrompt = true;
    const std::optional<QString> chosen = m_dm.Dialogs().SaveFile(o);
    if (!chosen) return false;
    if (!m_dm.SaveTuneToFile(false, TuneFileName(*chosen))) {
        m_dm.Dialogs().Error(m_dm.LastFileError);
        return false;
    }
    Label10->setText(Label11->text());
    return true;
}

// ---------------------------------------------------------------- commands

void TfrmMain::SetComStatus(bool ST_Online) { m_dm.SetComStatus(ST_Online); }

void TfrmMain::OnLine1Click() { SetComStatus(OnLine1->isChecked()); }

void TfrmMain::ReadFromECU1Click() { m_dm.ReadTuneFromECU(); }

void TfrmMain::SaveToECU1Click() { m_dm.WriteTuneToECU(); }

void TfrmMain::Button1Click() { m_dm.StartLogging(Button1->isChecked()); }

void TfrmMain::ShowAcquisition(bool Active)
{
    Label8->setVisible(Active);
    Button1->setText(Active ? AcquireOn : AcquireOff);
    Button1->setChecked(Active);
}
