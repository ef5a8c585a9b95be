/*
 * Lists the drives that hold cards, opens the chosen card, shows its logs in a grid and extracts
 * one log into a memory table that is saved to a file; it also deletes logs, initialises a card,
 * writes firmware to a card and puts an attached ECU into upload mode. Card work runs inside
 * RunCardOperation, which counts nesting in FBusy so that device arrivals and removals during an
 * operation are held and applied once the outermost operation ends. Extraction goes Button9Click,
 * ExtractTo, SaveLogToTable, ReadCardLogRecords; the decoded records come back through
 * OnReadLogData to SDCard1ReadLogData, which appends them through FWriter. FFilling keeps the list
 * and grid handlers quiet while code fills those widgets.
 */
#include "SDCardWindow.h"

#include "BlockDevice.h"
#include "DialogService.h"
#include "HelpHook.h"
#include "LogTables.h"
#include "ModalRunner.h"
#include "ValueRange.h"
#include "VykComPort.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

namespace quillon::logwindows {

namespace {

const QString SDCardHelp = QStringLiteral("SDCARD");
// One width per grid column, column 0 (the fixed column) included, so five against four headings.
constexpr int SDCardColumnWidths[] = {64, 136, 144, 100, 102};
// Headings of columns 1 to 4; column 0 keeps the empty header item BuildLayout gives it.
const char *const SDCardHeadings[] = {"Log Name", "Time Stamp", "Record Count", "ECU Model"};
// Sectors decoded between two repaints of the progress bar.
constexpr int SDCardRepaintSectors = 2048;

// A card result the window counts as success: none, or a request the device did not take.
bool SDCardResultOk(uint32_t Result) { return Result == DeviceError::Success || Result == DeviceError::InvalidParameter; }

// The window's progress bar as the card code sees it.
class TSDCardProgressBar final : public TCardProgress
{
public:
    explicit TSDCardProgressBar(QProgressBar *Bar) : FBar(Bar) {}
    void SetMin(int Value) override { FBar->setMinimum(Value); }
    void SetMax(int Value) override { FBar->setMaximum(Value); }
    void SetPosition(int Value) override { FBar->setValue(Value); }
    // Reads back the bar's value, so the card code can carry on from where progress was left.
    int Position() const override { return FBar->value(); }

private:
    QProgressBar *FBar;
};

// The log grid as the card code sees it: row 0 is the heading row (the table's
// header), rows from 1 are the table's rows.
class TSDCardLogGrid final : public TCardListGrid
{
public:
    explicit TSDCardLogGrid(QTableWidget *Table) : FTable(Table) {}
    // The header counts as row 0, so a table with 3 rows reports 4.
    int RowCount() const override { return FTable->rowCount() + 1; }
    void SetRowCount(int Rows) override
    {
        // Rows includes the heading row: 5 gives 4 table rows, and 0 or 1 gives none.
        FTable->setRowCount(std::max(Rows - 1, 0));
        // The fixed column looks like the heading row and is never selected.
        for (int r = 0; r < FTable->rowCount(); ++r) {
            // Rows that already have a cell in column 0 keep it; only rows the resize added get
            // the fixed cell.
            if (FTable->item(r, 0)) continue;
            auto *fixed = new QTableWidgetItem;
            fixed->setFlags(Qt::ItemIsEnabled);
            fixed->setBackground(FTable->palette().button());
            FTable->setItem(r, 0, fixed);
        }
    }
    QString Cell(int Col, int Row) const override
    {
        // Row 0 is read from the header item; a column without one reads as empty.
        if (Row == 0) {
            const QTableWidgetItem *h = FTable->horizontalHeaderItem(Col);
            return h ? h->text() : QString();
        }
        const QTableWidgetItem *item = FTable->item(Row - 1, Col);
        return item ? item->text() : QString();
    }
    void SetCell(int Col, int Row, const QString &Text) override
    {
        // Row may equal rowCount because grid rows are shifted by one: with 4 table rows, Row 4 is
        // table row 3, and Row 5 is ignored.
        if (Col < 0 || Col >= FTable->columnCount() || Row < 0 || Row > FTable->rowCount()) return;
        if (Row == 0) {
            // The header item is replaced on each call, and the table takes ownership of the new
            // item.
            FTable->setHorizontalHeaderItem(Col, new QTableWidgetItem(Text));
            return;
        }
        QTableWidgetItem *item = FTable->item(Row - 1, Col);
        // A missing cell is created enabled and selectable but not editable, which matches the
        // grid's NoEditTriggers.
        if (!item) {
            item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            FTable->setItem(Row - 1, Col, item);
        }
        item->setText(Text);
    }

private:
    QTableWidget *FTable;
};

// A plain boxed frame that carries the object name it is given.
QFrame *SDCardPanel(QWidget *Parent, const char *Name)
{
    auto *f = new QFrame(Parent);
    f->setObjectName(QString::fromLatin1(Name));
    f->setFrameShape(QFrame::Box);
    f->setFrameShadow(QFrame::Plain);
    return f;
}

// autoDefault is off, so pressing Enter in the dialog does not click whichever button last had
// focus.
QPushButton *SDCardButton(QWidget *Parent, const char *Caption, const char *Name)
{
    auto *b = new QPushButton(QString::fromLatin1(Caption), Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Uses the host's log table when the host gives one and the window's own table otherwise; FWriter
// writes into that same table for the window's whole life.
TfrmSDCard::TfrmSDCard(TSDCardHost Host, QWidget *Parent)
    : QDialog(Parent), FHost(std::move(Host)), FLogTable(FHost.LogDataTable ? FHost.LogDataTable : &FOwnLogTable),
      FWriter(*FLogTable)
{
    setObjectName(QStringLiteral("frmSDCard"));
    setWindowTitle(QStringLiteral("SD Card Manager"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    if (!FHost.LogDataTable) {
        // Only the window's own table gets the ReadingID primary index; a table the host supplies
        // is used as it comes.
        FOwnLogTable.IndexDefs().Add(QStringLiteral("ReadingID"), QStringLiteral("ReadingID"), ixPrimary);
        FOwnLogTable.SetIndexName(QStringLiteral("ReadingID"));
    }
    BuildLayout();

    // The adapters wrap widgets that BuildLayout creates, so BuildLayout has to run first.
    FProgress = std::make_unique<TSDCardProgressBar>(ProgressBar1);
    FGrid = std::make_unique<TSDCardLogGrid>(StringGrid1);
    if (FHost.Devices) SDCard1.SetDeviceProvider(FHost.Devices);
    SDCard1.SetProgressBar(FProgress.get());
    SDCard1.SetListGrid(FGrid.get());
    SDCard1.SetDeviceType(80);
    SDCard1.OnOpenSDCard = [this] { SDCard1OpenSDCard(); };
    // The log list of a full card takes a while: the window keeps painting while the
    // card reads it. A card change that comes in meanwhile waits for the operation's
    // end (RunCardOperation).
    SDCard1.OnLogHeaderRead = [] { QCoreApplication::processEvents(); };
    // Wiring: the log file reads through the card and the translation, and each decoded record
    // reaches SDCard1ReadLogData through OnReadLogData.
    LogFile1.SetSDCard(&SDCard1);
    LogFile1.SetTranslation(&Translations1);
    Translations1.SetSDCard(&SDCard1);
    Translations1.OnReadLogData = [this](std::span<const double> Data) { SDCard1ReadLogData(Data); };

    // FormCreate: the grid's headings.
    for (int c = 0; c < 4; ++c) FGrid->SetCell(c + 1, 0, QString::fromLatin1(SDCardHeadings[c]));
    // The window opens as the full manager; ExtractOneLog switches it to extract-only mode for a
    // single run.
    ExtractLogOnly = false;

    // A watch comes from the host's factory if there is one; otherwise a default watch is built
    // over the host's devices, or over a new block device provider when the host has none.
    FWatch = FHost.MakeDeviceWatch ? FHost.MakeDeviceWatch()
                                   : MakeCardDeviceWatch(FHost.Devices ? FHost.Devices
                                                                       : std::make_shared<TBlockDeviceProvider>());
    // Without a watch the window does not follow device changes, and the drive list is rebuilt
    // only when the window shows.
    if (FWatch) {
        connect(FWatch.get(), &TCardDeviceWatch::DeviceArrived, this, &TfrmSDCard::DeviceArrived);
        connect(FWatch.get(), &TCardDeviceWatch::DeviceRemoved, this, &TfrmSDCard::DeviceRemoved);
    }
}

TfrmSDCard::~TfrmSDCard()
{
    // Detaches the adapters from the card and log objects so that neither keeps a pointer to them
    // while the members are destroyed.
    SDCard1.SetProgressBar(nullptr);
    SDCard1.SetListGrid(nullptr);
    LogFile1.SetProgressBar(nullptr);
}

void TfrmSDCard::BuildLayout()
{
    setFixedSize(790, 525);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The title strip at the top of the window.
    Panel1 = new QLabel(QStringLiteral("SD Card Manager"), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(50);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    QFont big = Panel1->font();
    big.setBold(true);
    big.setPixelSize(24);
    Panel1->setFont(big);
    outer->addWidget(Panel1);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    outer->addLayout(body, 1);

    // Left: the card list and the card commands.
    Panel3 = SDCardPanel(this, "Panel3");
    Panel3->setFixedWidth(201);
    body->addWidget(Panel3);
    auto *left = new QVBoxLayout(Panel3);
    left->setContentsMargins(8, 6, 8, 8);
    left->setSpacing(6);
    Label1 = new QLabel(QStringLiteral("SD Cards"), Panel3);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignHCenter);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    left->addWidget(Label1);
    ListBox1 = new QListWidget(Panel3);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    left->addWidget(ListBox1, 1);
    Label2 = new QLabel(QStringLiteral("Card Name"), Panel3);
    Label2->setObjectName(QStringLiteral("Label2"));
    left->addWidget(Label2);
    Edit1 = new QLineEdit(Panel3);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    left->addWidget(Edit1);
    Button3 = SDCardButton(Panel3, "Delete Logs", "Button3");
    Button4 = SDCardButton(Panel3, "Initialise SD Card", "Button4");
    Button2 = SDCardButton(Panel3, "Load Firmware to SD", "Button2");
    Button2->setToolTip(QStringLiteral("For JOT70 and JOT80 use JOT80 Firmware.\n\n"
                                       "For JOT100,140,160 and 180 use JOT100 firmware."));
    Button5 = SDCardButton(Panel3, "Enable Firmware Upload", "Button5");
    for (QPushButton *b : {Button3, Button4, Button2, Button5}) left->addWidget(b);
    left->addSpacing(10);
    Button1 = SDCardButton(Panel3, "Close", "Button1");
    left->addWidget(Button1);

    // Right: the log list, extraction and progress.
    Panel4 = SDCardPanel(this, "Panel4");
    body->addWidget(Panel4, 1);
    auto *right = new QVBoxLayout(Panel4);
    right->setContentsMargins(4, 4, 4, 4);
    right->setSpacing(4);
    // Starts with one row and five columns; column 0 is the fixed column that SetRowCount fills.
    StringGrid1 = new QTableWidget(1, 5, Panel4);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    StringGrid1->horizontalHeader()->setHighlightSections(false);
    for (int c = 0; c < 5; ++c) StringGrid1->setColumnWidth(c, SDCardColumnWidths[c]);
    // Column 0 gets an empty header, so only columns 1 to 4 carry headings.
    StringGrid1->setHorizontalHeaderItem(0, new QTableWidgetItem(QString()));
    right->addWidget(StringGrid1, 1);
    Panel5 = SDCardPanel(Panel4, "Panel5");
    auto *bottom = new QHBoxLayout(Panel5);
    bottom->setContentsMargins(6, 6, 6, 6);
    Button9 = SDCardButton(Panel5, "Extract Log File", "Button9");
    ProgressBar1 = new QProgressBar(Panel5);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    CancelButton = SDCardButton(Panel5, "Cancel", "CancelButton");
    CancelButton->setEnabled(false);
    bottom->addWidget(Button9);
    bottom->addWidget(ProgressBar1, 1);
    bottom->addWidget(CancelButton);
    right->addWidget(Panel5);

    // The card commands and Extract stay disabled until a card is opened or a log row is selected.
    for (QPushButton *b : {Button3, Button4, Button5, Button9}) b->setEnabled(false);

    help::AttachHelp(Panel3, SDCardHelp, QStringLiteral("SD Card Management"), false);
    // Inner controls first: a panel's watcher leaves a child with help of its own alone.
    for (QWidget *w : {static_cast<QWidget *>(StringGrid1), static_cast<QWidget *>(Panel5),
                       static_cast<QWidget *>(Panel4)})
        help::AttachHelp(w, SDCardHelp, QStringLiteral("Saving Log Files"), true);

    // Clearing the list reports row -1, and FFilling covers the code's own filling, so only a
    // user's choice opens a card.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int Row) {
        if (!FFilling && Row >= 0) ListBox1Click();
    });
    // Selection changes made while the grid is being filled must not judge the Extract button
    // against half-built rows.
    connect(StringGrid1, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!FFilling) StringGrid1Click();
    });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Button9, &QPushButton::clicked, this, [this] { Button9Click(); });
    // Cancel only raises the flag; the reading loop looks at it at its next progress call, every
    // SDCardRepaintSectors sectors.
    connect(CancelButton, &QPushButton::clicked, this, [this] { FCancelled = true; });
}

void TfrmSDCard::reject()
{
    // Closing the window while a log is read stops the reading first.
    if (FExtracting) {
        // The dialog stays open; the extraction stops at its next progress call and then finishes
        // normally.
        FCancelled = true;
        return;
    }
    QDialog::reject();
}

// ---------------------------------------------------------------- showing

void TfrmSDCard::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Only a show or hide the program makes reloads or closes the card; a spontaneous one, such as
    // the window system restoring a minimised window, keeps the open card.
    if (!Event->spontaneous()) FormShow();
}

void TfrmSDCard::hideEvent(QHideEvent *Event)
{
    QDialog::hideEvent(Event);
    if (!Event->spontaneous()) FormHide();
}

void TfrmSDCard::FormShow()
{
    // finddrives runs first and resets the command buttons, and the visibility settings below then
    // apply to that reset state.
    finddrives();
    FileName.clear();
    // In extract-only mode only Extract and Cancel show, and the card commands and the name field
    // are hidden or locked.
    Button9->setVisible(ExtractLogOnly);
    CancelButton->setVisible(ExtractLogOnly);
    CancelButton->setEnabled(false);
    for (QPushButton *b : {Button4, Button2, Button3}) b->setVisible(!ExtractLogOnly);
    // Enable Firmware Upload is shown only when an ECU is attached.
    Button5->setVisible(!ExtractLogOnly && EcuAttached());
    Edit1->setEnabled(!ExtractLogOnly);
}

void TfrmSDCard::FormHide()
{
    // A hidden window holds no card, which is why the device handlers ignore changes while it is
    // hidden.
    SDCard1.CloseSDCard();
    FOpenDevice.clear();
    ExtractLogOnly = false;
}

void TfrmSDCard::Button1Click()
{
    // Close reports Rejected, like closing the window.
    setResult(QDialog::Rejected);
    reject();
}

std::optional<QString> TfrmSDCard::ExtractOneLog()
{
    // The window is hidden before the mode is set, because hiding runs FormHide, and FormHide
    // clears ExtractLogOnly.
    if (isVisible()) hide();
    ExtractLogOnly = true;
    // The modal run shows the window, so FormShow lays it out in extract-only mode and clears
    // FileName.
    quillon::bound::RunModal(*this);
    if (isVisible()) hide();
    ExtractLogOnly = false;
    // FileName is set only by a successful ExtractTo, so a cancelled or failed run returns
    // nullopt.
    if (FileName.isEmpty()) return std::nullopt;
    return FileName;
}

bool TfrmSDCard::EcuAttached() const { return FHost.Link && FHost.Link->UnitAttached(); }

// ---------------------------------------------------------------- card list

void TfrmSDCard::SetCardCommands()
{
    // Every card command is locked; Enable Firmware Upload depends only on whether an ECU is
    // attached.
    for (QPushButton *b : {Button4, Button2, Button3, Button9}) b->setEnabled(false);
    Button5->setEnabled(EcuAttached());
}

void TfrmSDCard::finddrives()
{
    SetCardCommands();
    SDCard1.ClearLogList();
    FOpenDevice.clear();
    // The search is a card operation, so device changes that arrive during it are held and applied
    // when it ends.
    RunCardOperation([this] { SDCard1.FindSDCards(); });
    // The list is refilled from DiskList with FFilling raised, so adding rows does not open a
    // card.
    FFilling = true;
    ListBox1->clear();
    for (int i = 0; i < SDCard1.DiskCount; ++i) {
        const TDiskListEntry &e = SDCard1.DiskList[size_t(i)];
        // Each row reads "MediaType: DriveNumber Name", in the same order as DiskList, which
        // ChosenDrive relies on.
        ListBox1->addItem(QStringLiteral("%1: %2 %3").arg(e.MediaType).arg(e.DriveNumber).arg(e.Name));
    }
    FFilling = false;
}

void TfrmSDCard::Closedrives()
{
    SetCardCommands();
    // Clears the logs, closes the card and forgets its device, so a later removal is not matched
    // against it.
    SDCard1.ClearLogList();
    SDCard1.CloseSDCard();
    FOpenDevice.clear();
    FFilling = true;
    ListBox1->clear();
    FFilling = false;
}

int TfrmSDCard::ChosenDrive() const
{
    const int i = ListBox1->currentRow();
    // Gives -1 for no selection, or for a row beyond DiskCount when the list and DiskList
    // disagree.
    return (i >= 0 && i < SDCard1.DiskCount) ? i : -1;
}

void TfrmSDCard::ListBox1Click()
{
    const int i = ChosenDrive();
    if (i < 0) return;
    // Every command is locked while the card opens; opening a full card processes events, and a
    // click during that time must not act on it.
    for (QPushButton *b : {Button4, Button2, Button3, Button5, Button9}) b->setEnabled(false);
    Edit1->setEnabled(false);
    // The entry is a copy, so it stays valid even if the drive list is rebuilt while the card
    // opens.
    const TDiskListEntry entry = SDCard1.DiskList[size_t(i)];
    // Opening fills the log grid, and FFilling keeps those selection changes from calling
    // StringGrid1Click.
    FFilling = true;
    RunCardOperation([this, &entry] { SDCard1.OpenSDCard(entry.DriveLetter, entry.DriveNumber); });
    FFilling = false;
    // FOpenDevice is set only when the card really opened; DeviceRemoved compares a removed path
    // against it.
    FOpenDevice = SDCard1.FCardOpen ? entry.Device : QString();
    // In extract-only mode the card commands stay locked; only picking a log and Extract are used.
    if (ExtractLogOnly) return;
    // Only removable media can be initialised; firmware loading and deleting logs need a card
    // formatted as an ECU logger.
    Button4->setEnabled(entry.MediaType == CardLayout::RemovableMedia);
    Edit1->setEnabled(true);
    Button2->setEnabled(entry.CardType == CardLayout::CardTypeECULogger);
    Button3->setEnabled(entry.CardType == CardLayout::CardTypeECULogger);
    Button5->setEnabled(EcuAttached());
    Edit1->setText(SDCard1.SDCardheader.CardNameText());
}

void TfrmSDCard::SDCard1OpenSDCard()
{
    // Raised when the card opens: a card formatted for the race dash gets a notice but stays open.
    if (SDCard1.SDCardheader.CardType == CardLayout::CardTypeRaceDash)
        Dialogs().ShowMessage(QStringLiteral("This Card is formatted for the QLG8 Race Dash"));
}

int TfrmSDCard::LogIndexOfRow(int Row) const
{
    // Maps a grid row to an index in the card's log list, or -1 when there is none.
    if (Row < 0 || SDCard1.LogCount == 0) return -1;
    const QTableWidgetItem *item = StringGrid1->item(Row, 1);
    if (!item) return -1;
    // The grid shows each log as its name, "_" and its place in the card's log list.
    const QString name = item->text();
    // Only the last "_" counts, so a name with several "_" still works: "RUN_A_12" gives 12, valid
    // only when LogCount is above 12. A name without "_" or with text after the last "_" gives -1.
    const qsizetype cut = name.lastIndexOf(QLatin1Char('_'));
    bool ok = false;
    const int index = cut >= 0 ? name.mid(cut + 1).toInt(&ok) : -1;
    return (ok && index >= 0 && index < SDCard1.LogCount) ? index : -1;
}

int TfrmSDCard::SelectedLogRow() const
{
    // The grid allows a single selection, so the first selected row is the only one.
    const QModelIndexList rows = StringGrid1->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TfrmSDCard::StringGrid1Click() { Button9->setEnabled(LogIndexOfRow(SelectedLogRow()) >= 0); }

// ---------------------------------------------------------------- device changes

void TfrmSDCard::RunCardOperation(const std::function<void()> &Operation)
{
    // FBusy counts nested operations; only the outermost one, when FBusy is back at 0, applies the
    // changes that were held.
    ++FBusy;
    Operation();
    --FBusy;
    if (FBusy > 0) return;
    // A change that came in while the card was busy is applied now, removal first.
    const bool removal = std::exchange(FPendingRemoval, false);
    const bool arrival = std::exchange(FPendingArrival, false);
    if (removal) Closedrives();
    if (arrival || removal) finddrives();
}

void TfrmSDCard::DeviceArrived(const QString &)
{
    // Hidden, the window holds no card and rebuilds its list when it shows.
    if (!isVisible()) return;
    // While the card is busy the arrival is only noted, and RunCardOperation rebuilds the list
    // afterwards.
    if (FBusy > 0) {
        FPendingArrival = true;
        return;
    }
    finddrives();
}

void TfrmSDCard::DeviceRemoved(const QString &Path)
{
    if (!isVisible()) return;
    // An empty path cannot be matched to a device, so it is treated as the open card going.
    const bool openCard = SDCard1.FCardOpen && (Path.isEmpty() || Path == FOpenDevice);
    if (FBusy > 0) {
        // While busy, the open card's removal is held as a removal and any other removal as an
        // arrival, which only rebuilds the list; flags already set stay set.
        FPendingRemoval = FPendingRemoval || openCard;
        FPendingArrival = FPendingArrival || !openCard;
        return;
    }
    if (openCard) {
        Closedrives();
        return;
    }
    // Another drive went: the list loses it, unless a card is open and in use.
    if (!SDCard1.FCardOpen) finddrives();
}

// ---------------------------------------------------------------- extraction

void TfrmSDCard::Button9Click()
{
    // Cleared first, so a cancelled or failed extraction leaves ExtractOneLog with nothing to
    // return.
    FileName.clear();
    LogFile1.SetProgressBar(FProgress.get());
    const int row = SelectedLogRow();
    const int index = LogIndexOfRow(row);
    // A row that does not name one of the card's logs does nothing.
    if (index < 0) return;
    // Logs are saved by default in a folder under LogsFolder named after the card; mkpath also
    // succeeds when the folder already exists.
    const QString folder = QDir(FHost.LogsFolder).filePath(logger::CardFolderName(SDCard1.SDCardheader.CardNameText()));
    QDir().mkpath(folder);
    TFileDialogOptions o;
    o.Title = QStringLiteral("Save Log File");
    o.Folder = folder;
    // The suggested file name is the log's name as the grid shows it, suffix included.
    o.FileName = StringGrid1->item(row, 1)->text();
    o.Filter = QStringLiteral("VYK Data Log|*.qlg");
    o.DefaultExt = QStringLiteral(".QLG");
    o.OverwritePrompt = true;
    const std::optional<QString> chosen = Dialogs().SaveFile(o);
    // Cancelled: the window stays open.
    if (!chosen || chosen->isEmpty()) return;
    // The chosen name is passed through WithLogExtension before the log is saved.
    if (!ExtractTo(index, logger::WithLogExtension(*chosen))) return;
    // In extract-only mode a saved log ends the modal run, with Accepted.
    if (ExtractLogOnly) accept();
}

bool TfrmSDCard::ExtractTo(int LogIndex, const QString &File)
{
    bool ok = false;
    // While the log is read only Cancel takes the mouse.
    FExtracting = true;
    FCancelled = false;
    for (QWidget *w : std::initializer_list<QWidget *>{Panel3, StringGrid1, Button9}) w->setEnabled(false);
    CancelButton->setEnabled(true);
    // On every way out, the guard unlocks the card panel and the grid; Extract comes back only
    // through StringGrid1Click, when a log row is still selected.
    const auto done = qScopeGuard([this] {
        FExtracting = false;
        CancelButton->setEnabled(false);
        for (QWidget *w : std::initializer_list<QWidget *>{Panel3, StringGrid1}) w->setEnabled(true);
        StringGrid1Click();
    });
    // The whole extraction is one card operation, so a device change noticed during its progress
    // calls is applied only after the table is closed.
    RunCardOperation([&] {
        // A previous run's rows are dropped before this log is read.
        LogTable().Close();
        FExtractProblem.clear();
        FExtractWarning.clear();
        LogFile1.LogNumber = LogIndex;
        // The log's device is set before the log opens, because CreateDataTable defines the
        // table's fields for SDCard1.CurrentDevice.
        SDCard1.CurrentDevice = SDCard1.LogList[size_t(LogIndex)].Device;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            // Without its configuration a log's values cannot be told from raw counts.
            if (!LogFile1.Openlog()) {
                const TLogListEntry &e = SDCard1.LogList[size_t(LogIndex)];
                FExtractProblem = QStringLiteral("The log's configuration (from sector %1) could not be read from the "
                                                 "card. Nothing was saved.")
                                      .arg(e.ConfigStart);
            } else {
                ok = SaveLogToTable();
            }
            // The file is written only when the whole read succeeded; a cancel or a failed read
            // writes nothing.
            if (ok) LogTable().SaveToFile(File);
        } catch (const std::exception &e) {
            ok = false;
            FExtractProblem = QStringLiteral("The log was not saved: %1").arg(QString::fromUtf8(e.what()));
        }
        // The rows are in the file now; the table lets their memory go.
        LogTable().Close();
        FProgress->SetPosition(0);
        QApplication::restoreOverrideCursor();
    });
    // A problem is shown instead of any warnings, and only after held device changes have been
    // applied.
    if (!FExtractProblem.isEmpty()) Dialogs().Error(FExtractProblem);
    else if (!FExtractWarning.isEmpty()) Dialogs().Warning(FExtractWarning);
    if (ok) FileName = File;
    return ok;
}

void TfrmSDCard::CreateDataTable() { FWriter.Create(SDCard1.CurrentDevice); }

bool TfrmSDCard::SaveLogToTable()
{
    // The table and its session header row exist before any record is read, so even a log with no
    // readable record has its header row.
    CreateDataTable();
    const int index = LogFile1.LogNumber;
    if (index < 0 || index >= SDCard1.LogCount) return false;
    const TLogListEntry &entry = SDCard1.LogList[size_t(index)];
    // The sectors there are to read: the card may end before the log's header says.
    const uint64_t last = std::min<uint64_t>(entry.DataEnd, std::max<uint32_t>(SDCard1.CardSectorCount(), 1) - 1);
    // Gives 0 sectors when the last sector comes before DataStart, and is capped so it fits an
    // int.
    const int sectors = int(std::min<uint64_t>(last >= entry.DataStart ? last - entry.DataStart + 1 : 0, INT32_MAX));
    // A log holds at most one record per sector and never more sectors than its card.
    if (entry.DataEnd >= entry.DataStart)
        FWriter.Reserve(std::min<uint32_t>(uint32_t(sectors), SDCard1.SDCardheader.LastSector));
    FProgress->SetMin(0);
    FProgress->SetMax(sectors);
    FProgress->SetPosition(0);
    const TCardLogRead r = ReadCardLogRecords(
        LogFile1, Translations1, SDCardRepaintSectors,
        [&](int Done) {
            FProgress->SetPosition(Done);
            if (OnExtractProgress) OnExtractProgress(Done, sectors);
            // Cancel is the one control that takes the mouse while a log is read.
            QCoreApplication::processEvents();
            // Returning false stops the reading, which then reports Cancelled.
            return !FCancelled;
        },
        [this] { FWriter.Skip(); });
    FProgress->SetPosition(r.Sectors);
    // Finish flushes the last partial batch; it has to run before the table is closed or saved.
    FWriter.Finish();
    // A cancel closes the table and returns false without a message, so ExtractTo saves nothing
    // and shows nothing.
    if (r.Cancelled) {
        LogTable().Close();
        return false;
    }
    if (!r.Read) {
        // When the card reports no error code of its own, the message falls back to DataError.
        const uint32_t code = SDCard1.LastError ? SDCard1.LastError : DeviceError::DataError;
        LogTable().Close();
        FExtractProblem = QStringLiteral("The log could not be read from the card: %1. Nothing was saved.")
                              .arg(DeviceErrorText(code));
        return false;
    }
    QStringList warnings;
    // Only one range warning is given: another log inside the range is preferred to a header that
    // runs past the card.
    if (r.OtherLogAt)
        warnings << QStringLiteral("The log's header gives its end at sector %1, but another log begins at sector %2. "
                                   "Only this log's %3 sectors were saved.")
                        .arg(entry.DataEnd)
                        .arg(r.OtherLogAt)
                        .arg(r.Sectors);
    else if (entry.DataEnd >= SDCard1.CardSectorCount())
        warnings << QStringLiteral("The log's header gives its end at sector %1, beyond the end of the card (%2 "
                                   "sectors). The %3 sectors on the card were saved.")
                        .arg(entry.DataEnd)
                        .arg(SDCard1.CardSectorCount())
                        .arg(r.Sectors);
    if (r.Skipped > 0)
        warnings << QStringLiteral("%1 of the log's %2 sectors failed their check and were left out.")
                        .arg(r.Skipped)
                        .arg(r.Sectors);
    // Warnings do not stop the save; ExtractTo shows them once the file is written.
    FExtractWarning = warnings.join(QLatin1Char('\n'));
    return true;
}

void TfrmSDCard::SDCard1ReadLogData(std::span<const double> LogData)
{
    // The table is created here only when records arrive without an active table; during
    // SaveLogToTable it is already open.
    if (!LogTable().Active()) CreateDataTable();
    FWriter.Append(LogData);
}

// ---------------------------------------------------------------- deleting and initialising

bool TfrmSDCard::SameCardAfterQuestion(int DiskIndex, const TCardIdentity &Asked)
{
    // The card may have been swapped while the question was open: act only on the
    // card the user answered for.
    if (!Asked.Device.isEmpty() && SDCard1.CardOnDrive(DiskIndex) == Asked) return true;
    // The question's answer is not carried out on a different card, or on one that has been
    // closed.
    Dialogs().Warning(QStringLiteral("The card changed while the question was open. Nothing was done."));
    return false;
}

void TfrmSDCard::Button3Click()
{
    const int i = ChosenDrive();
    if (i < 0 || !SDCard1.FCardOpen) return;
    // The card's identity is taken before the question, so a card swapped during the question can
    // be detected.
    const TCardIdentity asked = SDCard1.CardOnDrive(i);
    const QString question = QStringLiteral("Delete the %1 logs on the card \"%2\"? They cannot be recovered.")
                                 .arg(SDCard1.LogCount)
                                 .arg(SDCard1.SDCardheader.CardNameText());
    if (Dialogs().Message(question, TMsgKind::Warning, TMsgButtons::YesNo) != TMsgResult::Yes) return;
    // A card the device watch closed meanwhile is no longer the one asked about.
    if (!SameCardAfterQuestion(SDCard1.FCardOpen ? i : -1, asked)) return;
    // After deleting, the log list is cleared and the drives are searched again, so the grid shows
    // the card's new state.
    RunCardOperation([this] { SDCard1.DeleteLogs(); });
    SDCard1.ClearLogList();
    finddrives();
}

void TfrmSDCard::Button4Click()
{
    if (Edit1->text().trimmed().isEmpty()) {
        Dialogs().ShowMessage(QStringLiteral("Please enter a card name"));
        return;
    }
    const int i = ChosenDrive();
    if (i < 0) return;
    // The card name is cut to MaxCardNameLength characters before it is used in the question or
    // written to the card.
    const QString name = Edit1->text().left(MaxCardNameLength);
    const TCardIdentity asked = SDCard1.CardOnDrive(i);
    const TDiskListEntry entry = SDCard1.DiskList[size_t(i)];
    // A card that is open and formatted is named with its log count; any other card is named by
    // its device and a total loss is announced.
    const QString question =
        entry.CardType != CardLayout::CardTypeNone && SDCard1.FCardOpen
            ? QStringLiteral("Initialise the card \"%1\" as \"%2\"? Its %3 logs will be erased.")
                  .arg(SDCard1.SDCardheader.CardNameText(), name)
                  .arg(SDCard1.LogCount)
            : QStringLiteral("Initialise the card in %1 as \"%2\"? Everything on it will be lost.").arg(entry.Device, name);
    if (Dialogs().Message(question, TMsgKind::Warning, TMsgButtons::YesNo) != TMsgResult::Yes) return;
    if (!SameCardAfterQuestion(i, asked)) return;
    uint32_t result = 0;
    RunCardOperation([&] { result = SDCard1.FormatCard(i, name, CardLayout::CardTypeECULogger, CardLayout::TypeVersion); });
    // InvalidParameter counts as success here, as SDCardResultOk defines.
    if (!SDCardResultOk(result)) Dialogs().Error(QStringLiteral("Format Unsuccessful: %1").arg(DeviceErrorText(result)));
    SDCard1.ClearLogList();
    // The card is closed and searched again, so the new header and name are read from the card.
    Closedrives();
    finddrives();
}

// ---------------------------------------------------------------- firmware

QString TfrmSDCard::FirmwareFolder() const
{
    const QString beside = QDir(FHost.ProgramFolder).filePath(QStringLiteral("ECU Firmware"));
    // The "ECU Firmware" folder beside the program is used when it exists, and the data folder
    // otherwise.
    if (!FHost.ProgramFolder.isEmpty() && QFileInfo(beside).isDir()) return beside;
    return FHost.DataFolder;
}

void TfrmSDCard::Button2Click()
{
    // Reset first, so an abandoned or refused file leaves Button5Click with its generic question
    // and no scale conversion.
    Firmwarefileversion = 0;
    if (ChosenDrive() < 0 || !SDCard1.FCardOpen) return;
    TFileDialogOptions o;
    o.Title = QStringLiteral("Load Firmware to SD");
    o.Folder = FirmwareFolder();
    o.Filter = QStringLiteral("ECU Firmware File|*.Fim");
    o.DefaultExt = QStringLiteral(".Fim");
    const std::optional<QString> chosen = Dialogs().OpenFile(o);
    if (!chosen || chosen->isEmpty()) return;
    const QString name = QFileInfo(*chosen).fileName();
    // "<model>_<version>...": at least four characters before the first "_", then two digits.
    const qsizetype cut = name.indexOf(QLatin1Char('_'));
    const QString digits = cut >= 0 ? name.mid(cut + 1, 2) : QString();
    if (cut < 4 || digits.size() != 2 || !digits[0].isDigit() || !digits[1].isDigit()) {
        Dialogs().ShowMessage(QStringLiteral("File Not Recognized"));
        return;
    }
    Firmwarefileversion = digits.toInt();
    ECUModelName = name.left(cut);
    // This combination is refused before anything is written to the card, and upload stays
    // disabled.
    if (FHost.Link && FHost.Link->ECUModel() < 80 && FHost.Link->UnitVersion() <= 14 && Firmwarefileversion >= 15) {
        Button5->setEnabled(false);
        Dialogs().ShowMessage(QStringLiteral("Current ECU version is %1 this ECU must be sent to VYK for new factory "
                                             "firmware before upgading to any version later than 14")
                                  .arg(FHost.Link->UnitVersion()));
        return;
    }
    // Upload is enabled before the write and disabled again when loading or verifying fails.
    Button5->setEnabled(true);
    int loaded = 0;
    RunCardOperation([&] { loaded = SDCard1.LoadFirmware(*chosen); });
    if (!SDCardResultOk(uint32_t(loaded))) {
        Button5->setEnabled(false);
        // A refused file has had its own message.
        if (!SDCard1.FirmwareFileRefused)
            Dialogs().Error(QStringLiteral("Firmware did not load: %1").arg(DeviceErrorText(uint32_t(loaded))));
        return;
    }
    uint32_t verified = 0;
    RunCardOperation([&] { verified = SDCard1.VerifyFirmware(*chosen); });
    if (!SDCardResultOk(verified)) {
        Button5->setEnabled(false);
        if (SDCard1.FirmwareFileRefused) return;
        // A result inside the firmware area is the card byte where card and file first differ.
        const QString why = verified >= CardLayout::FirmwareAreaStart * CardLayout::SectorSize
                                ? QStringLiteral("the card differs from the file at card byte %1").arg(verified)
                                : DeviceErrorText(verified);
        Dialogs().Error(QStringLiteral("Firmware did not verify: %1").arg(why));
        return;
    }
    // After a verified load, upload is possible only while an ECU is attached.
    Button5->setEnabled(EcuAttached());
    Dialogs().ShowMessage(QStringLiteral("New firmware is loaded to the SD Card"));
}

bool TfrmSDCard::ConvertInjectorScales(uint16_t &Scale1, uint16_t &Scale2)
{
    // Requires a host link; Button5Click checks for one before calling here.
    TVykComPort &p = *FHost.Link;
    // Firmware from version 7 on counts the scales in tenths.
    const auto tenfold = [](uint16_t v) { return bound::kWordRange.ClampRaw(double(v) * 10.0); };
    const QString stopped = QStringLiteral(" The ECU was not put into upload mode.");
    // A failed read stops the conversion before anything is written, so the ECU keeps its scales.
    p.GetInjectorScale(Scale1);
    if (p.ReadError) {
        Dialogs().Error(QStringLiteral("The injector scale could not be read from the ECU.") + stopped);
        return false;
    }
    p.SetInjectorScale(tenfold(Scale1));
    if (p.WriteError) {
        Dialogs().Error(QStringLiteral("The injector scale could not be written to the ECU.") + stopped);
        return false;
    }
    // The second scale is written only if it was read; if either step fails, the first scale is
    // set back so the ECU is not left half converted.
    p.GetInjScale2(Scale2);
    if (!p.ReadError) p.SetInjScale2(tenfold(Scale2));
    if (p.ReadError || p.WriteError) {
        // The flag is taken before the rollback write, so the message names the step that failed.
        const bool readFailed = p.ReadError;
        p.SetInjectorScale(Scale1);
        Dialogs().Error(QStringLiteral("The second injector scale could not be %1 the ECU.")
                            .arg(readFailed ? QStringLiteral("read from") : QStringLiteral("written to"))
                        + stopped);
        return false;
    }
    return true;
}

void TfrmSDCard::RestoreInjectorScales(uint16_t Scale1, uint16_t Scale2)
{
    TVykComPort &p = *FHost.Link;
    p.SetInjectorScale(Scale1);
    // Both writes are tried even when the first one fails, and a single message covers the pair.
    bool failed = p.WriteError;
    p.SetInjScale2(Scale2);
    failed = failed || p.WriteError;
    if (failed)
        Dialogs().Error(QStringLiteral("The injector scales could not be set back to %1 and %2. Check them before "
                                       "running the engine.")
                            .arg(Scale1)
                            .arg(Scale2));
}

void TfrmSDCard::Button5Click()
{
    // Without a link to the ECU the button does nothing.
    if (!FHost.Link) return;
    TVykComPort &p = *FHost.Link;
    const int version = p.UnitVersion();
    const QString question =
        Firmwarefileversion > 0
            ? QStringLiteral("Upgrading from version %1 to version %2 ARE YOU SURE?").arg(version).arg(Firmwarefileversion)
            : QStringLiteral("About to Change ECU Firmware. ARE YOU SURE?");
    if (Dialogs().Message(question, TMsgKind::Warning, TMsgButtons::YesNo) != TMsgResult::Yes) return;
    // Scales are converted only when the ECU is below version 7 and the chosen file is above 6;
    // with no file chosen, Firmwarefileversion is 0 and nothing is converted.
    const bool convert = version < 7 && Firmwarefileversion > 6;
    uint16_t scale1 = 0, scale2 = 0;
    // A failed conversion stops the process before upload mode is requested.
    if (convert && !ConvertInjectorScales(scale1, scale2)) return;
    p.SetBootLoaderMode();
    p.SetBootLoaderMode();
    const QString goOn = QStringLiteral("If you continue then you must complete the process. Do you want to continue?");
    // On No the upload mode commands already sent stay sent; only converted scales are set back.
    if (Dialogs().Message(goOn, TMsgKind::Warning, TMsgButtons::YesNo) == TMsgResult::Yes) {
        p.SetBootLoaderMode();
        p.SetBootLoaderMode();
        Dialogs().ShowMessage(
            QStringLiteral("The ECU is now in upload mode. You must insert the card into the ECU SD card slot"));
    } else if (convert) {
        RestoreInjectorScales(scale1, scale2);
    }
}

} // namespace quillon::logwindows

#include "moc_SDCardWindow.cpp"
