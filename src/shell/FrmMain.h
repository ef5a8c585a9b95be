#pragma once
// TfrmMain: the narrow menu window at the left of the screen. This is its frame:
// the status panel the link writes into, the data-acquisition button, the ECU
// commands the connection handlers switch, the first showing, the timer that brings
// the window back, the function keys and the closing question. Navigation trees,
// the remaining menus and the screens' commands hook in here as they are built.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "ScreenProtocol.h"

class TDMVyk1;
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

class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    TfrmMain(TDMVyk1 &DM, QWidget *Parent = nullptr);
    ~TfrmMain() override;

    TDMVyk1 &DM() const { return m_dm; }

    // ---- fields ----
    int32_t OpenScreens = 0;
    bool FormInitialized = false;
    QWidget *FrontScreen = nullptr;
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
    QMenu *ECU1 = nullptr;
    QAction *SaveTuneFile1 = nullptr;
    QAction *Exit1 = nullptr;
    QAction *ReadFromECU1 = nullptr;
    QAction *SaveToECU1 = nullptr;
    QAction *OnLine1 = nullptr;
    QAction *ActivateDataAcquisition1 = nullptr;

    // ---- handlers ----
    void FormShow();
    void FormActivate();
    // Asks about an unsaved image; CanClose false keeps the program running.
    void FormCloseQuery(bool &CanClose);
    void FormClose();
    void Timer1Timer();
    void ShowScreenTemplate();
    // The lay-out message to every window of the program, in creation order.
    void SendLayoutMessage();
    TMainWindowGeometry Geometry() const;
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
    // A tune file name with the extension ".JTN" (car.txt -> car.JTN, car.ab -> car.ab.JTN).
    static QString TuneFileName(const QString &Chosen);

    // The function keys F1 to F10 (1 to 10), from anywhere in the program. The
    // navigation hooks in here; until then the keys are taken and do nothing.
    std::function<void(int FKey)> OnFunctionKey;
    // Ends the program's event loop when the window has closed (set by the program).
    std::function<void()> OnEndLoop;
    TFunctionKeyFilter *KeyFilter() const { return m_keys; }

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    void BuildMenus();
    QWidget *BuildStatusPanel();
    QWidget *BuildBottomPanel();

    TDMVyk1 &m_dm;
    TFunctionKeyFilter *m_keys = nullptr;
    std::unique_ptr<TWidgetCaption> m_statusCaption, m_addressCaption, m_updateCaption, m_versionCaption;
};
