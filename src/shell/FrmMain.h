#pragma once
// TfrmMain: the narrow menu window at the left of the screen from which the user
// reaches every screen: the menus, the two navigation trees (one shown, by ECU
// model), the function keys F1 to F10 from anywhere in the program, the ECU
// Information tab, the status panel the link writes into, the data-acquisition
// button, the tune and template files, the first showing, the timer that brings the
// window back and the closing question.
//
// Screens are reached through the window registry by class name. A menu item or tree
// node whose window does not exist is disabled. The open-screen count follows the
// numbered screens' real showing and hiding: the window watches them, so a screen
// need not report it.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "FrmBreachList.h"
#include "Navigation.h"
#include "ScreenProtocol.h"

class TDMVyk1;
class TWrapMenuBar;
class TFunctionKeyFilter;
class TWidgetCaption;

// The connection LED: green while an ECU is on line.
class TLedIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit TLedIndicator(QWidget *Parent = nullptr);
    bool Active() const { return m_active; }
    void SetActive(bool On);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    bool m_active = false;
};

class TfrmMain;
// The main window of a data module's registry (nullptr while not created).
TfrmMain *MainFormOf(const TDMVyk1 &DM);

class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    TfrmMain(TDMVyk1 &DM, QWidget *Parent = nullptr);
    ~TfrmMain() override;

    TDMVyk1 &DM() const { return m_dm; }

    // ---- fields ----
    // Number of numbered screens (layout slots 0 to 6) showing.
    int32_t OpenScreens = 0;
    bool FormInitialized = false;
    // Set when a tree node expands or collapses, cleared at the next click.
    bool ExpandingMenu = false;
    QPointer<QWidget> FrontScreen;
    QTreeWidget *ActiveTree = nullptr;

    // ---- parts (the names the rest of the program uses) ----
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    QTreeWidget *TreeView2 = nullptr;
    QLabel *Model = nullptr;
    QLabel *serial = nullptr;
    TLedIndicator *ECUConnected = nullptr;
    QLabel *Label4 = nullptr;   // link status
    // Shown while the ECU on line holds other values than the tune shown.
    QLabel *EcuDiffers = nullptr;
    // "12 changes not in the ECU" while the screens show values the ECU does not hold.
    QLabel *UnsentWork = nullptr;
    QPushButton *DropUnsent = nullptr;
    QLineEdit *lbVersion = nullptr;
    QLabel *Label10 = nullptr;  // file date
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;   // ECU address / restriction level
    QLabel *Label11 = nullptr;  // ECU update date
    QPushButton *Button1 = nullptr;
    QLabel *Label8 = nullptr;   // "Data Acquistion Active"
    QLabel *Label9 = nullptr;   // "Recording Data"
    QTimer *Timer1 = nullptr;

    QMenu *File1 = nullptr;
    QAction *OpenTuneFile1 = nullptr;
    QAction *OpenTuneWithoutECUSetup1 = nullptr;
    QAction *OpenBaseMapsFiles1 = nullptr;
    QAction *SaveTuneFile1 = nullptr;
    QAction *OpenScreenTemplate1 = nullptr;
    QAction *SaveasNewScreenTemplate1 = nullptr;
    QAction *SaveasDefaultScreenTemplate1 = nullptr;
    QAction *Exit1 = nullptr;
    QMenu *ECU1 = nullptr;
    QAction *ReadFromECU1 = nullptr;
    QAction *SaveToECU1 = nullptr;
    QAction *OnLine1 = nullptr;
    QAction *ActivateDataAcquisition1 = nullptr;
    QAction *LockUnlockECU1 = nullptr;
    QMenu *Goto1 = nullptr;
    QAction *MenuScreen1 = nullptr;
    QAction *SDCardManager1 = nullptr;
    QAction *InjectorSizeCalculator1 = nullptr;
    QAction *Calibrator1 = nullptr; // hidden, does nothing
    QMenu *ApplicationSettings1 = nullptr;
    QAction *OperationalParameters1 = nullptr;
    QMenu *Help1 = nullptr;
    QAction *InteractiveHelp1 = nullptr;
    QAction *HelpEditor1 = nullptr;
    QAction *QuillonManual1 = nullptr;
    QAction *About1 = nullptr;
    QAction *Shortcuts1 = nullptr; // "F1 - Short cuts"
    // Every action of the menus, in menu order (tests walk them).
    QList<QAction *> MenuActions() const;

    // ---- handlers ----
    void FormShow();
    void FormActivate();
    // Asks about an unsaved image, then about an unsaved PC-side recording;
    // CanClose false keeps the program running.
    void FormCloseQuery(bool &CanClose);
    static QString RecordingQuestion();
    // The window's caption while no tune file is open.
    static QString MainCaption() { return QStringLiteral("VYK Quillon Tuning System"); }
    void FormClose();
    void Timer1Timer();
    void ShowScreenTemplate();
    // The lay-out message to every window of the program, in creation order.
    void SendLayoutMessage();
    TMainWindowGeometry Geometry() const;
    // The window as high as the screen's work area, its frame included.
    void FitToWorkArea();
    // Off line: link closed, commands disabled. On line: link open, searching.
    void SetComStatus(bool ST_Online);
    void ReadFromECU1Click();
    void SaveToECU1Click();
    void OnLine1Click();
    // The data-acquisition button and menu item.
    void Button1Click();
    // Shows the acquisition state: the label, the button's caption and its state.
    void ShowAcquisition(bool Active);
    // "Save Tune File": true when a tune file was written.
    bool SaveTuneFile();
    // True when FileName does not exist, or the user agrees to replace it.
    bool ConfirmOverwrite(const QString &FileName) const;
    // A tune file name with the extension ".JTN" (car.txt -> car.JTN, car.ab -> car.ab.JTN).
    static QString TuneFileName(const QString &Chosen);

    // ---- files ----
    // "Open Tune File" (false, false) and "Open Tune Without ECU Setup" (false, true).
    void OpenTuneFile(bool ReadConfig, bool TuneOnly);
    // "Open Base Maps Files".
    void OpenBaseMapFile();
    void OpenScreenTemplate1Click();
    void SaveasNewScreenTemplate1Click();
    void SaveasDefaultScreenTemplate1Click();
    // Where the save dialog of tunes starts and the name it proposes (the tune opened last).
    QString SaveDialogFolder;
    QString SaveDialogFileName;

    // ---- navigation ----
    // A click on a node of either tree; Sender is null when a function key runs it.
    void TreeView1Click(QTreeWidget *Sender);
    // The click on Node (of either tree), from the mouse or from a key.
    void ClickNode(QTreeWidgetItem *Node, bool FromKey);
    // The first node of Tree whose text equals Text ignoring case (tree order); null
    // when there is none. MakeVisible expands its ancestors and scrolls to it.
    static QTreeWidgetItem *FindTreeNode(QTreeWidget *Tree, const QString &Text, bool MakeVisible);
    // The node's indices from the root.
    static quillon::shell::nav::TNavPath NodePath(const QTreeWidgetItem *Node);
    // F1 to F10 (1 to 10), from anywhere in the program.
    void FunctionKey(int FKey);
    // Runs a navigation command; Text is the node's text (the screen's new caption).
    void RunNavCommand(const quillon::shell::nav::TNavCommand &Command, const QString &Text);
    // The tune-analyser toggle: undocks the log analyser when it shows and a screen
    // is current, else docks it into the fuel screen when that is current.
    void ToggleTuneAnalyser(const QString &Text);
    // The log-analyser toggle: hides it when showing, else makes it current.
    void ToggleLogAnalyser(const QString &Text);
    // The log analyser back in a window of its own, hidden; the fuel and ignition
    // screens show their graphs again.
    void UndockAnalyser();
    bool AnalyserDocked() const;
    // Enables every menu item and tree node whose window exists, disables the others.
    void UpdateAvailability();
    // Starts watching the numbered screens' showing and hiding (done at each showing).
    void WatchScreens();

    // ---- other commands ----
    // "Menu Screen": hides the window when visible, else shows it; then the lay-out message.
    void MenuScreen1Click();
    // Shows a window of the registry by class name (nothing when it does not exist).
    void ShowWindow(const QString &ClassName);
    // "Interactive Help" (false) and "Help Editor" (true).
    void ShowHelp(bool Manager);
    // The manual's file: "Help/JOT80_MANUAL.PDF" in the program's folder.
    QString ManualFileName() const;
    // Opens the manual with the desktop's viewer when the file exists; false otherwise.
    bool OpenManual();
    void ShowAbout();
    // "F1 - Short cuts" and F1: the short-cut window shown when hidden, else hidden.
    void ToggleShortcuts();
    // "&Lock/Unlock ECU": the Lock ECU dialog, modal.
    void LockUnlockECU1Click();
    // The ECU Information tab, each time it is shown.
    void ShowECUInformation();
    QWidget *ECUInformationPage = nullptr;

    // The function keys F1 to F10 (1 to 10), from anywhere in the program. The
    // navigation hooks in here; until then the keys are taken and do nothing.
    std::function<void(int FKey)> OnFunctionKey;
    // Ends the program's event loop when the window has closed (set by the program).
    std::function<void()> OnEndLoop;
    TFunctionKeyFilter *KeyFilter() const { return m_keys; }
    // The window of the values outside their records last told (nullptr until the
    // first list; it stays until closed, and shows each new list).
    TfrmBreachList *BreachListWindow() const { return m_breachList; }

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildMenus();
    // The window shows what the data module announces.
    void FollowDataModule();
    void BuildTrees(QWidget *Page);
    void ShowModalWindow(const QString &ClassName);
    // Makes Screen the front screen (hiding the one before); true when it became
    // current, or was current but closed since.
    bool MakeCurrent(QWidget *Screen);
    void ApplyPages(QWidget *Screen, const std::vector<quillon::shell::nav::TPageStep> &Pages);
    // "Open Tune File" and "Open Base Maps Files".
    void OpenTune(bool ReadConfig, bool TuneOnly, bool BaseMap);
    // The show handlers' layout work on the screens that carry a layout, after a tune
    // or template was opened (hidden screens stay hidden).
    void RefreshScreenLayouts();
    void SaveScreensToTemplate(bool WithAuxOutputs);
    void ScreenVisibilityChanged(QWidget *Screen, bool Visible);
    QWidget *BuildStatusPanel();
    QWidget *BuildBottomPanel();

    // Shows the data module's list in the list window (made on the first list).
    void ShowBreachList();
    // The list's "Go To": the screen that shows the value in front, on its control.
    bool GoToSetting(const quillon::gate::TBreach &Breach);
    // Moves the list (shown as this window's own) off this window's status panel (the
    // link status, the changes not in the ECU and Drop Changes), whole on the screen.
    void PlaceListClearOfStatus();
    // Tells the list of the tune just opened, with the first line of its notice.
    void TellFileBreaches();

    TDMVyk1 &m_dm;
    TFunctionKeyFilter *m_keys = nullptr;
    QPointer<TfrmBreachList> m_breachList;
    QWidget *m_statusPanel = nullptr;
    bool m_placingList = false;
    // The frame margins the window system last reported for this window: hidden, it
    // reports none, and the screens' frames are the same.
    mutable QMargins m_knownFrameMargins;
    bool m_fitted = false;
    TWrapMenuBar *m_menuBar = nullptr;
    QList<QPointer<QWidget>> m_watched;
    QSet<QWidget *> m_showing;
    std::unique_ptr<TWidgetCaption> m_statusCaption, m_addressCaption, m_updateCaption, m_versionCaption;
};
