#include "FrmMain.h"
#include "FrmHelp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QPainter>
#include <QScreen>
#include <QScopedValueRollback>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "CaptionTargets.h"
#include "FrmBreachList.h"
#include "WaitNotice.h"
#include "WidgetDialogService.h"
#include "DMVyk1.h"
#include "FunctionKeyFilter.h"
#include "ShellRecords.h"
#include "VisualStyles.h"
#include "WrapMenuBar.h"

namespace {

constexpr int ClientWidth = 244;
constexpr int MaxWidth = 260;
// A screen this wide leaves room for the menu window's whole caption.
constexpr int WideScreenWidth = 1600;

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
    setWindowTitle(MainCaption());
    // Maximise and close only (the hint that the buttons are customised). Window
    // managers that honour it draw just those; others draw their own set, which the
    // window's width allows for (TitleBarLeastWidth).
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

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
    BuildTrees(menuPage);
    PageControl1->addTab(menuPage, QStringLiteral("Menu"));
    auto *infoPage = new QWidget;
    ECUInformationPage = infoPage;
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
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        if (PageControl1->currentWidget() == ECUInformationPage) ShowECUInformation();
    });
    column->addWidget(PageControl1, 1);
    column->addWidget(BuildStatusPanel());
    column->addWidget(BuildBottomPanel());
    setCentralWidget(central);

    // 3. The function keys, anywhere in the program.
    m_keys = new TFunctionKeyFilter(this);
    // A long wait for the ECU says what it waits for.
    quillon::bound::InstallWaitNotice();
    OnFunctionKey = [this](int n) { FunctionKey(n); };
    m_keys->OnFunctionKey = [this](int n) {
        if (OnFunctionKey) OnFunctionKey(n);
    };
    // The main menu's short-cuts work from every window of the program, as the
    // function keys do, also while this window is hidden; a disabled command does
    // nothing. A text field with the focus keeps Ctrl+X for cutting.
    for (QAction *a : MenuActions())
        if (!a->shortcut().isEmpty()) m_keys->ControlKeys << a->shortcut()[0];
    m_keys->EditorKeys = {QKeyCombination(Qt::ControlModifier, Qt::Key_X)};
    m_keys->OnControlKey = [this](QKeyCombination Key) {
        for (QAction *a : MenuActions())
            if (!a->shortcut().isEmpty() && a->shortcut()[0] == Key) {
                if (a->isEnabled()) a->trigger();
                return;
            }
    };

    // 4. At the left edge, as high as the screen, and wide enough for its whole caption
    // in the title bar: on a laptop's screen no wider than that, for the screens beside
    // it; on a screen with room to spare with the margin of a large title font.
    OpenScreens = 0;
    const QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const int height = scr ? scr->availableGeometry().height() : 760;
    int width = std::max(ClientWidth, TitleBarLeastWidth(windowTitle()));
    if (scr && scr->availableGeometry().width() >= WideScreenWidth) width = std::max(width, TitleBarWidth(windowTitle()));
    setMaximumWidth(std::max(MaxWidth, width));
    resize(width, height);
    move(0, 0);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1500);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);

    // 5. The tune dialogs start in the tunes folder.
    SaveDialogFolder = m_dm.TunesFolder;
    // 6. No screen chosen yet.
    FormInitialized = false;
    TreeView1->setCurrentItem(nullptr);
    TreeView2->setCurrentItem(nullptr);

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
    FollowDataModule();
}

TfrmMain *MainFormOf(const TDMVyk1 &DM) { return DM.Windows.First<TfrmMain>(); }

void TfrmMain::ShowBreachList()
{
    if (!m_breachList) {
        m_breachList = new TfrmBreachList(this);
        m_breachList->OnGoTo = [this](const quillon::gate::TBreach &Breach) { return GoToSetting(Breach); };
        m_breachList->installEventFilter(this);
    }
    // The list belongs to the window the tuner works in, which the message that points
    // here opens over (the screen whose command was refused, say): shown as that
    // window's own, it comes to the front with it while the message is answered and
    // stays there after.
    QWidget *over = nullptr;
    if (auto *service = dynamic_cast<quillon::TWidgetDialogService *>(&quillon::Dialogs())) over = service->Owner();
    else over = QApplication::activeWindow();
    if (over) over = over->window();
    if (over != m_breachList) m_breachList->BelongTo(over && over->isVisible() && over->windowType() != Qt::Popup ? over : this);
    m_breachList->ShowList(
        m_dm.BreachTitle, m_dm.Breaches, [this](const quillon::gate::TBreach &B) { return m_dm.ShownSetting(B); },
        m_dm.SettingPlace);
}

bool TfrmMain::GoToSetting(const quillon::gate::TBreach &Breach)
{
    QWidget *screen = m_dm.GoToSetting(Breach);
    if (!screen) return false;
    // The screen comes in front of the list, which goes back to being the main
    // window's: the tuner sees the cell it was sent to, and the status and Drop Changes
    // beside the list.
    if (m_breachList) {
        m_breachList->BelongTo(this);
        PlaceListClearOfStatus();
    }
    // The screen comes to the front as the navigation brings it, then the control
    // that shows the value takes the focus.
    MakeCurrent(screen);
    screen->show();
    screen->raise();
    screen->activateWindow();
    m_dm.GoToSetting(Breach);
    return true;
}

void TfrmMain::PlaceListClearOfStatus()
{
    if (!m_breachList || !m_breachList->isVisible() || !m_statusPanel || m_placingList) return;
    const QScopedValueRollback<bool> placing(m_placingList, true);
    TfrmBreachList &list = *m_breachList;
    const QScreen *scr = list.screen() ? list.screen() : screen();
    if (!scr) return;
    const QRect area = scr->availableGeometry();
    const QMargins margins = FrameMarginsOf(list, FrameMarginsOf(*this, QMargins()));
    const QRect status(m_statusPanel->mapToGlobal(QPoint(0, 0)), m_statusPanel->size());
    const QRect mine = FrameRectOf(*this, QMargins());
    QRect frame = FrameRectOf(list, margins);
    const auto inArea = [&area](QRect F) {
        F.moveTop(std::clamp(F.top(), area.top(), std::max(area.top(), area.bottom() - F.height() + 1)));
        return F;
    };
    if (!frame.intersects(status) && area.contains(frame)) return;
    const int leastWidth = list.minimumWidth() + margins.left() + margins.right();
    const int leastHeight = list.minimumHeight() + margins.top() + margins.bottom();
    // Beside this window (right of it, else left of it), as wide as there is room for;
    // else above the status panel, as high as there is room for.
    const int right = area.right() - mine.right(), left = mine.left() - area.left();
    if (right >= leastWidth) {
        frame.setWidth(std::min(frame.width(), right));
        frame.moveLeft(mine.right() + 1);
        frame = inArea(frame);
    } else if (left >= leastWidth) {
        frame.setWidth(std::min(frame.width(), left));
        frame.moveRight(mine.left() - 1);
        frame = inArea(frame);
    } else if (status.top() - area.top() >= leastHeight) {
        frame.setHeight(std::min(frame.height(), status.top() - area.top()));
        frame.moveBottom(status.top() - 1);
    } else {
        return;
    }
    PlaceFrame(list, frame, margins, area);
}

void TfrmMain::FollowDataModule()
{
    connect(&m_dm, &TDMVyk1::BreachesTold, this, [this] { ShowBreachList(); });
    connect(&m_dm, &TDMVyk1::BreachesForgotten, this, [this] {
        if (m_breachList) m_breachList->ClearList();
    });
    connect(&m_dm, &TDMVyk1::OnLineChecked, OnLine1, &QAction::setChecked);
    connect(&m_dm, &TDMVyk1::ConnectionShown, this, [this](bool Active, const QString &Text) {
        ECUConnected->SetActive(Active);
        Label4->setText(Text);
    });
    const auto commands = [this](bool Enabled) {
        ReadFromECU1->setEnabled(Enabled);
        SaveToECU1->setEnabled(Enabled);
    };
    connect(&m_dm, &TDMVyk1::EcuCommandsChanged, this, commands);
    commands(m_dm.EcuCommandsEnabled());
    connect(&m_dm, &TDMVyk1::VersionTextChanged, lbVersion, &QLineEdit::setText);
    connect(&m_dm, &TDMVyk1::TuneFileCaptionChanged, Label10, &QLabel::setText);
    // The tune read from the ECU is no file's: the caption names none.
    connect(&m_dm, &TDMVyk1::TuneReadFromEcu, this, [this] { setWindowTitle(MainCaption()); });
    connect(&m_dm, &TDMVyk1::EcuTuneDiffersChanged, EcuDiffers, &QWidget::setVisible);
    EcuDiffers->setVisible(m_dm.EcuHoldsOtherTune());
    connect(&m_dm, &TDMVyk1::UnsentWorkChanged, this, [this](int Values) {
        UnsentWork->setText(TDMVyk1::UnsentWorkText(Values));
        UnsentWork->setVisible(Values > 0);
        DropUnsent->setVisible(Values > 0);
    });
    connect(DropUnsent, &QPushButton::clicked, this, [this] { m_dm.DropUnsentWork(); });
    connect(&m_dm, &TDMVyk1::RecordingChanged, Label9, &QWidget::setVisible);
    connect(&m_dm, &TDMVyk1::AcquisitionChanged, this, &TfrmMain::ShowAcquisition);
    connect(&m_dm, &TDMVyk1::EcuAttached, this, &TfrmMain::FormActivate);
    // The tab in front when an ECU comes on line shows that ECU, not the one before it.
    connect(&m_dm, &TDMVyk1::EcuAttached, this, [this] {
        if (PageControl1->currentWidget() == ECUInformationPage) ShowECUInformation();
    });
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
    m_menuBar = new TWrapMenuBar(this);
    setMenuWidget(m_menuBar);
    auto item = [this](QMenu *menu, const char *text, const char *shortcut, auto handler) {
        QAction *a = menu->addAction(QString::fromLatin1(text));
        if (shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };

    File1 = m_menuBar->AddMenu(QStringLiteral("File"));
    OpenTuneFile1 = item(File1, "Open Tune File", "Ctrl+O", [this] { OpenTuneFile(false, false); });
    OpenTuneWithoutECUSetup1 = item(File1, "Open Tune Without ECU Setup", nullptr, [this] { OpenTuneFile(false, true); });
    OpenBaseMapsFiles1 = item(File1, "Open Base Maps Files", nullptr, [this] { OpenBaseMapFile(); });
    SaveTuneFile1 = item(File1, "Save Tune File", "Ctrl+S", [this] { SaveTuneFile(); });
    File1->addSeparator();
    OpenScreenTemplate1 = item(File1, "Open Screen Template", nullptr, [this] { OpenScreenTemplate1Click(); });
    SaveasNewScreenTemplate1 =
        item(File1, "Save as New Screen Template", nullptr, [this] { SaveasNewScreenTemplate1Click(); });
    SaveasDefaultScreenTemplate1 =
        item(File1, "Save as Default Screen Template", "Shift+Ctrl+T", [this] { SaveasDefaultScreenTemplate1Click(); });
    File1->addSeparator();
    Exit1 = item(File1, "Exit", "Ctrl+X", [this] { close(); });

    ECU1 = m_menuBar->AddMenu(QStringLiteral("ECU"));
    ReadFromECU1 = item(ECU1, "Read From ECU", "Ctrl+R", [this] { ReadFromECU1Click(); });
    SaveToECU1 = item(ECU1, "Write To ECU", "Ctrl+W", [this] { SaveToECU1Click(); });
    OnLine1 = item(ECU1, "&On Line", "Ctrl+L", [this] { OnLine1Click(); });
    OnLine1->setCheckable(true);
    ActivateDataAcquisition1 = item(ECU1, "Activate Data Acquisition", "Ctrl+D", [this] {
        Button1->setChecked(!Button1->isChecked());
        Button1Click();
    });
    ECU1->addSeparator();
    LockUnlockECU1 = item(ECU1, "&Lock/Unlock ECU", nullptr, [this] { LockUnlockECU1Click(); });
    ReadFromECU1->setEnabled(false);
    SaveToECU1->setEnabled(false);

    Goto1 = m_menuBar->AddMenu(QStringLiteral("Goto"));
    MenuScreen1 = item(Goto1, "Menu Screen", "Ctrl+M", [this] { MenuScreen1Click(); });
    SDCardManager1 = item(Goto1, "SD Card Manager", nullptr, [this] { ShowWindow(QLatin1String(quillon::shell::nav::SDCardWindow)); });
    InjectorSizeCalculator1 =
        item(Goto1, "Injector Size Calculator", nullptr, [this] { ShowWindow(QLatin1String(quillon::shell::nav::InjectorCalcWindow)); });
    Calibrator1 = item(Goto1, "Calibrator", nullptr, [] {});
    Calibrator1->setVisible(false);

    ApplicationSettings1 = m_menuBar->AddMenu(QStringLiteral("Application Settings"));
    OperationalParameters1 = item(ApplicationSettings1, "Operational Parameters", nullptr,
                                  [this] { ShowWindow(QString::fromLatin1(quillon::shell::nav::AppSetupWindow)); });

    Help1 = m_menuBar->AddMenu(QStringLiteral("Help"));
    InteractiveHelp1 = item(Help1, "Interactive Help", nullptr, [this] { ShowHelp(false); });
    HelpEditor1 = item(Help1, "Help Editor", nullptr, [this] { ShowHelp(true); });
    QuillonManual1 = item(Help1, "Quillon Manual", nullptr, [this] { OpenManual(); });
    Help1->addSeparator();
    About1 = item(Help1, "About", nullptr, [this] { ShowAbout(); });

    Shortcuts1 = new QAction(QStringLiteral("F1 - Short cuts"), this);
    connect(Shortcuts1, &QAction::triggered, this, [this] { ToggleShortcuts(); });
    m_menuBar->AddEntry(Shortcuts1);
}

QList<QAction *> TfrmMain::MenuActions() const
{
    QList<QAction *> out;
    for (QMenu *m : {File1, ECU1, Goto1, ApplicationSettings1, Help1})
        for (QAction *a : m->actions())
            if (!a->isSeparator()) out << a;
    out << Shortcuts1;
    return out;
}

QWidget *TfrmMain::BuildStatusPanel()
{
    auto *panel = new QGroupBox(this);
    panel->setObjectName(QStringLiteral("StatusPanel"));
    m_statusPanel = panel;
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
    auto *statusColumn = new QVBoxLayout;
    statusColumn->addLayout(statusRow);
    EcuDiffers = new QLabel(TDMVyk1::EcuHoldsOtherTuneText(), panel);
    EcuDiffers->setObjectName(QStringLiteral("EcuDiffers"));
    EcuDiffers->setWordWrap(true);
    EcuDiffers->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    EcuDiffers->hide();
    statusColumn->addWidget(EcuDiffers);
    UnsentWork = new QLabel(panel);
    UnsentWork->setObjectName(QStringLiteral("UnsentWork"));
    UnsentWork->setWordWrap(true);
    UnsentWork->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    UnsentWork->hide();
    statusColumn->addWidget(UnsentWork);
    // The changes the ECU did not take can go back to what it holds.
    DropUnsent = new QPushButton(QStringLiteral("Drop Changes"), panel);
    DropUnsent->setObjectName(QStringLiteral("DropUnsent"));
    DropUnsent->setToolTip(QStringLiteral("Show what the ECU holds instead of the changes it does not hold yet"));
    DropUnsent->hide();
    statusColumn->addWidget(DropUnsent, 0, Qt::AlignLeft);
    grid->addLayout(statusColumn, 0, 0);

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

void TfrmMain::FitToWorkArea()
{
    // As high as the work area with the frame: the status panel at the bottom stays
    // on the screen. The frame is known once the window system has decorated the
    // window, so this runs again right after the first showing.
    const QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!scr) return;
    const QRect area = scr->availableGeometry();
    QRect frame = FrameRectOf(*this, QMargins());
    frame.setHeight(area.height());
    frame.moveTop(area.top());
    if (frame.left() < area.left()) frame.moveLeft(area.left());
    PlaceFrame(*this, frame, QMargins());
}

void TfrmMain::FormShow()
{
    if (!m_fitted) {
        m_fitted = true;
        FitToWorkArea();
        QTimer::singleShot(0, this, [this] {
            FitToWorkArea();
            SendLayoutMessage();
        });
        // Under a window manager the frame comes later: the window is fitted again
        // then, and the screens beside it follow.
        ReplaceWhenFramed(*this, [this] {
            FitToWorkArea();
            SendLayoutMessage();
        });
    }
    WatchScreens();
    UpdateAvailability();
    ShowScreenTemplate();
    SendLayoutMessage();
    if (!Timer1->isActive()) Timer1->start();
}

void TfrmMain::ShowScreenTemplate()
{
    if (FormInitialized) return;
    static const TScreenSlot order[] = {SlotAuxInputs, SlotIgnition, SlotFuel, SlotSetup, SlotAuxOutputs};
    for (const TScreenSlot slot : order) {
        const auto rec = TFormParameters::Read(
            std::span<const uint8_t>(m_dm.ComPort1->ConfigImage).subspan(size_t(slot) * TFormParameters::Size));
        QWidget *screen = m_dm.Windows.ScreenInSlot(slot).Window;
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
    const QMargins margins = FrameMarginsOf(*this, QMargins());
    if (!margins.isNull()) m_knownFrameMargins = margins;
    g.FrameMargins = m_knownFrameMargins;
    g.Width = geometry().marginsAdded(m_knownFrameMargins).width();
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
    // A transfer half done would leave neither tune in the image nor on the ECU.
    if (m_dm.RefuseWhileTransferring()) {
        CanClose = false;
        return;
    }
    // Unsaved help edits would go with the program: the help window asks for them to
    // be saved or cancelled first, as it does when closed on its own.
    if (auto *help = m_dm.Windows.First<TfrmHelp>()) {
        if (!help->FormCloseQuery()) {
            CanClose = false;
            return;
        }
    }
    // A choice in red is no value of the ECU's: sent, or the ECU's shown again, before
    // the tune is judged saved or not.
    if (m_dm.UnsentChoices() > 0) {
        switch (m_dm.Dialogs().YesNoCancel(TDMVyk1::UnsentChoicesQuestion())) {
        case quillon::TMsgResult::Yes: m_dm.SettleUnsentChoices(true); break;
        case quillon::TMsgResult::No: m_dm.SettleUnsentChoices(false); break;
        default: CanClose = false; return;
        }
    }
    // Values the ECU does not hold yet are named, and sent where the ECU is on line.
    {
        int values = 0;
        const QStringList unsent = m_dm.UnsentWork(&values);
        if (values > 0) {
            if (m_dm.EcuCommandsEnabled()) {
                switch (m_dm.Dialogs().YesNoCancel(TDMVyk1::UnsentWorkQuitQuestion(unsent, values, true))) {
                case quillon::TMsgResult::Yes:
                    // What did not go stays shown and listed, and the tuner is told
                    // what and why: the program stays open.
                    if (!m_dm.SendUnsentWorkBeforeQuit()) {
                        CanClose = false;
                        return;
                    }
                    break;
                case quillon::TMsgResult::No: break;
                default: CanClose = false; return;
                }
            } else if (!m_dm.Dialogs().YesNo(TDMVyk1::UnsentWorkQuitQuestion(unsent, values, false))) {
                CanClose = false;
                return;
            }
        }
    }
    if (m_dm.ComPort1->ECUUpdated()) {
        switch (m_dm.Dialogs().YesNoCancel(QStringLiteral("The ECU was updated. Do you want to save to file ?"))) {
        case quillon::TMsgResult::Yes:
            // A cancelled or failed save keeps the program open: the changes are not lost.
            CanClose = SaveTuneFile();
            if (!CanClose) return;
            break;
        case quillon::TMsgResult::No: break;
        default: CanClose = false; return;
        }
    }
    // An opened tune only loaded: the ECU keeps other values until the tune is written.
    if (m_dm.EcuHoldsOtherTune()) {
        if (m_dm.EcuCommandsEnabled()) {
            switch (m_dm.Dialogs().YesNoCancel(TDMVyk1::EcuHoldsOtherTuneQuestion(true))) {
            case quillon::TMsgResult::Yes:
                CanClose = m_dm.WriteTuneToECU();
                if (!CanClose) return;
                break;
            case quillon::TMsgResult::No: break;
            default: CanClose = false; return;
            }
        } else if (!m_dm.Dialogs().YesNo(TDMVyk1::EcuHoldsOtherTuneQuestion(false))) {
            CanClose = false;
            return;
        }
    }
    // A PC-side recording is only in memory until it is saved from the analyser.
    if (!m_dm.RecordingUnsaved()) return;
    switch (m_dm.Dialogs().YesNoCancel(RecordingQuestion())) {
    case quillon::TMsgResult::Yes: CanClose = m_dm.SaveRecordings(); break;
    case quillon::TMsgResult::No: break;
    default: CanClose = false; break;
    }
}

QString TfrmMain::RecordingQuestion()
{
    return QStringLiteral("The recorded data has not been saved to a log file. Do you want to save it ?");
}

void TfrmMain::FormClose()
{
    m_dm.ComPort1->SetComPortOpen(false);
    Timer1->stop();
    if (OnEndLoop) OnEndLoop();
}

// ---------------------------------------------------------------- commands

void TfrmMain::SetComStatus(bool ST_Online) { m_dm.SetComStatus(ST_Online); }

void TfrmMain::OnLine1Click() { SetComStatus(OnLine1->isChecked()); }

void TfrmMain::ReadFromECU1Click() { m_dm.ReadTuneFromECU(); }

void TfrmMain::MenuScreen1Click()
{
    setVisible(!isVisible());
    SendLayoutMessage();
}

void TfrmMain::ShowWindow(const QString &ClassName)
{
    QWidget *w = m_dm.Windows.Window(ClassName);
    if (!w) return;
    w->show();
    w->raise();
    w->activateWindow();
}

void TfrmMain::ShowHelp(bool Manager)
{
    // The help window may be made on demand; ShowHelp also switches the mode of a
    // window that already shows.
    auto *help = qobject_cast<TfrmHelp *>(m_dm.Windows.Create(QLatin1String(quillon::shell::nav::HelpWindow)));
    if (!help) return;
    m_dm.manager = Manager;
    help->ShowHelp();
    help->raise();
}

QString TfrmMain::ManualFileName() const
{
    const QString rel = QStringLiteral("Help/JOT80_MANUAL.PDF");
    const QString inBase = QDir(m_dm.BaseFolder()).filePath(rel);
    if (QFileInfo::exists(inBase)) return inBase;
    // The manual ships beside the program even when the settings live elsewhere.
    return QDir(QCoreApplication::applicationDirPath()).filePath(rel);
}

bool TfrmMain::OpenManual()
{
    const QString file = ManualFileName();
    if (!QFileInfo(file).isFile()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void TfrmMain::ShowModalWindow(const QString &ClassName)
{
    // Modal without a nested event loop: the rest of the program waits for it.
    QWidget *w = m_dm.Windows.Window(ClassName);
    if (!w) return;
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    w->raise();
    w->activateWindow();
}

void TfrmMain::ShowAbout() { ShowModalWindow(QLatin1String(quillon::shell::nav::AboutWindow)); }

void TfrmMain::ToggleShortcuts()
{
    QWidget *keys = m_dm.Windows.Window(QLatin1String(quillon::shell::nav::ShortcutsWindow));
    if (!keys) return;
    keys->setVisible(!keys->isVisible());
}

void TfrmMain::LockUnlockECU1Click() { ShowModalWindow(QLatin1String(quillon::shell::nav::LockWindow)); }

void TfrmMain::ShowECUInformation()
{
    TVykComPort &p = *m_dm.ComPort1;
    serial->setText(p.GetSerial());
    Model->setText(p.GetECUModel());
    // The ECU keeps its feature bytes complemented; only an attached ECU is asked,
    // and a byte that cannot be read keeps the value it had.
    if (!p.UnitAttached()) return;
    uint32_t f1 = 0, f2 = 0;
    if (p.ReadMem(8862, 2, QStringLiteral("ON8"), f1)) p.ECUFeatures.FeatureByte1 = uint8_t(~f1);
    if (p.ReadMem(8863, 2, QStringLiteral("ON8"), f2)) p.ECUFeatures.FeatureByte2 = uint8_t(~f2);
}

void TfrmMain::SaveToECU1Click() { m_dm.WriteTuneToECU(); }

void TfrmMain::Button1Click() { m_dm.StartLogging(Button1->isChecked()); }

void TfrmMain::ShowAcquisition(bool Active)
{
    Label8->setVisible(Active);
    Button1->setText(Active ? AcquireOn : AcquireOff);
    Button1->setChecked(Active);
}

#include "moc_FrmMain.cpp"
