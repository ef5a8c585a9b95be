#pragma once
// TfrmSDCard: the SD Card Manager. It lists the removable drives and tells logger
// cards from others, shows the logs of the chosen card, extracts a log with its
// data into a log file the analyser opens, deletes a card's logs, initialises a
// card under a new name, copies ECU firmware onto a card and puts the attached ECU
// into its upload mode. The log analyser uses it restricted to extracting one log
// (ExtractOneLog). Device arrivals and removals come from a TCardDeviceWatch.

#include "LogFile.h"
#include "MemTable.h"
#include "SDCard.h"
#include "SDCardDeviceWatch.h"
#include "SDCardLogTable.h"
#include "Translations.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <span>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;
class TVykComPort;

namespace quillon::logwindows {

// What the SD Card Manager needs of the program around it.
struct TSDCardHost
{
    // The ECU link: attachment, version and model, the injector scales, the boot command.
    TVykComPort *Link = nullptr;
    // The logger data module's card-log table; the window keeps one of its own when unset.
    TkbmMemTable *LogDataTable = nullptr;
    // Extracted logs go to <LogsFolder>/<card name>.
    QString LogsFolder;
    // The firmware dialog starts in <ProgramFolder>/ECU Firmware, else in DataFolder.
    QString ProgramFolder;
    QString DataFolder;
    // Where the drives come from; the system's removable devices when unset.
    std::shared_ptr<quillon::TBlockDeviceProvider> Devices;
    // The source of device changes; MakeCardDeviceWatch when unset.
    std::function<std::unique_ptr<TCardDeviceWatch>()> MakeDeviceWatch;
};

class TfrmSDCard : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MaxCardNameLength = 30;

    explicit TfrmSDCard(TSDCardHost Host, QWidget *Parent = nullptr);
    ~TfrmSDCard() override;

    // The analyser's way in: the window shown modally with only "Extract Log File";
    // the log file written, or nothing.
    std::optional<QString> ExtractOneLog();

    // ---- handlers and operations ----
    void FormShow();
    void FormHide();
    void finddrives();
    void Closedrives();
    void ListBox1Click();
    void StringGrid1Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button9Click();
    // Builds the card-log table for the log last opened and reads the log's
    // records into it; false (with the reason told) when a read failed.
    bool SaveLogToTable();
    void CreateDataTable();
    void SDCard1OpenSDCard();
    void SDCard1ReadLogData(std::span<const double> LogData);
    void DeviceArrived(const QString &Path);
    void DeviceRemoved(const QString &Path);

    // ---- fields ----
    QString FileName;
    uint32_t RecordKey() const { return FWriter.RecordKey; }
    int Firmwarefileversion = 0;
    QString ECUModelName;
    bool ExtractLogOnly = false;

    // ---- components ----
    TSDCard SDCard1;
    TLogFile LogFile1;
    TTranslations Translations1;
    TkbmMemTable &LogTable() { return *FLogTable; }
    TCardDeviceWatch *DeviceWatch() const { return FWatch.get(); }
    // Raised now and then while a log is extracted (sectors done, sectors in all).
    std::function<void(int Done, int Total)> OnExtractProgress;

    // ---- controls ----
    QLabel *Panel1 = nullptr;
    QFrame *Panel3 = nullptr, *Panel4 = nullptr, *Panel5 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QListWidget *ListBox1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr,
                *Button9 = nullptr;
    QPushButton *CancelButton = nullptr; // stops a log being extracted
    QTableWidget *StringGrid1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;

private:
    void BuildLayout();
    bool EcuAttached() const;
    void SetCardCommands();
    // The LogList index of the log in a grid row, or -1.
    int LogIndexOfRow(int Row) const;
    // The grid row selected, or -1.
    int SelectedLogRow() const;
    int ChosenDrive() const;
    bool ExtractTo(int LogIndex, const QString &File);
    bool ConvertInjectorScales(uint16_t &Scale1, uint16_t &Scale2);
    void RestoreInjectorScales(uint16_t Scale1, uint16_t Scale2);
    QString FirmwareFolder() const;
    // True when the drive of list entry DiskIndex still holds the card Asked was
    // read from; otherwise says that the card changed.
    bool SameCardAfterQuestion(int DiskIndex, const TCardIdentity &Asked);
    // Device changes that arrive while a card operation runs wait for its end.
    void RunCardOperation(const std::function<void()> &Operation);

    TSDCardHost FHost;
    TkbmMemTable FOwnLogTable;
    TkbmMemTable *FLogTable = nullptr;
    TCardLogWriter FWriter;
    std::unique_ptr<TCardProgress> FProgress;
    std::unique_ptr<TCardListGrid> FGrid;
    std::unique_ptr<TCardDeviceWatch> FWatch;
    bool FFilling = false;
    int FBusy = 0;
    bool FPendingArrival = false;
    bool FPendingRemoval = false;
    QString FOpenDevice; // device path of the open card
    QString FExtractProblem, FExtractWarning;
    bool FExtracting = false;
    bool FCancelled = false;
};

} // namespace quillon::logwindows
