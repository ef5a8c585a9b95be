#pragma once
// What the four gauge settings dialogs share. Each dialog is a table of rows (label,
// kind of control, range, where it goes, the record field it loads and stores); one
// dialog class builds the controls from the table, fills them from the record when
// shown and stores them when closed by any means. Loading and storing are plain
// functions over the table, so tests drive them without a display.

#include "GaugeRecord.h"
#include "ModalRunner.h"

#include <QDialog>
#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

class QTabWidget;

namespace quillon::gauges {

enum class TSettingKind
{
    Number,  // a real number
    Integer, // a whole number within Minimum..Maximum
    Text,    // a line of text of at most MaxLength characters
    Check,
    Colour,
    Channel, // the channel picker; stores ChannelNumber
    Title,   // the title edit; stores Description by the title rule
    Slider,  // shown, stores nothing
};

struct TSettingValue
{
    double Number = 0;
    QString Text;
    bool Checked = false;
    TColor Colour = clBlack;
    int ChannelIndex = -1; // the picker's entry; -1: none chosen
};

struct TSettingRow
{
    QString Label;
    TSettingKind Kind = TSettingKind::Number;
    double Minimum = 0, Maximum = 0; // Integer and Slider ranges
    double Default = 0;              // of the control before a record is loaded
    int MaxLength = 0;               // Text and Title
    QString DefaultText;
    QString Page;                    // "Page" or "Page/Tab"
    std::function<void(const TGaugeProperties &, TSettingValue &)> Load;
    std::function<void(TGaugeProperties &, const TSettingValue &)> Store;
};

struct TSettingsTable
{
    QString Heading;
    std::vector<TSettingRow> Rows;
    // Pages ("Page" or "Page/Tab") in the order they are shown; pages the rows name
    // and this list does not come after these.
    QStringList Pages;
    // Fields every store sets to fixed values, before the rows are stored.
    std::function<void(TGaugeProperties &)> Fixed;
};

// An entry of the channel picker: a line "name=number" of the channel list.
struct TChannelEntry
{
    QString Name;
    QString Value;
};
std::vector<TChannelEntry> ParseChannelList(const QStringList &Lines);
// The entry whose value is ChannelNumber written in decimal; -1 when none is.
int FindChannel(const std::vector<TChannelEntry> &Entries, int32_t ChannelNumber);

// The controls' values for a record (one per row, in the table's order).
std::vector<TSettingValue> LoadSettings(const TSettingsTable &Table, const TGaugeProperties &Record,
                                        const std::vector<TChannelEntry> &Channels);
// True when the channel row holds an entry whose value is a number.
bool ChannelChosen(const TSettingsTable &Table, const std::vector<TSettingValue> &Values,
                   const std::vector<TChannelEntry> &Channels);
// Stores the values into the record. Refused (false, record untouched) while no
// channel is chosen, so a record is never half written.
bool StoreSettings(const TSettingsTable &Table, const std::vector<TSettingValue> &Values,
                   const std::vector<TChannelEntry> &Channels, TGaugeProperties &Record);

// The message shown when a dialog is closed with no channel chosen.
QString NoChannelMessage();

// Runs a settings dialog modally through the controls' runner: the program's default
// is QDialog::exec(); tests install a runner that works the dialog's controls and
// closes it without a modal loop.
using TModalRunner = quillon::bound::TModalRunner;
inline void SetModalRunner(TModalRunner Runner) { quillon::bound::SetModalRunner(std::move(Runner)); }
inline void RunModal(QDialog &Dialog) { quillon::bound::RunModal(Dialog); }

} // namespace quillon::gauges

class TGaugeSettingsDialog;

// A colour swatch: click to choose a colour; drag it onto another swatch of the
// same dialog to give that one its colour.
class TColourPicker : public QFrame
{
    Q_OBJECT
public:
    explicit TColourPicker(TGaugeSettingsDialog *Dialog, QWidget *Parent = nullptr);
    quillon::TColor Colour() const { return FColour; }
    void SetColour(quillon::TColor Value);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;

private:
    TGaugeSettingsDialog *FDialog;
    quillon::TColor FColour = quillon::clBlack;
    QPoint FPressPos;
    bool FPressed = false;
};

class TGaugeSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    TGaugeSettingsDialog(quillon::gauges::TSettingsTable Table, QWidget *AOwner);

    // The record edited (in the configuration image; not owned).
    quillon::gauges::TGaugeRecordView GaugeParameters;
    bool ApplyToAll = false;
    quillon::TColor DragColour = quillon::clBlack;

    const quillon::gauges::TSettingsTable &Table() const { return FTable; }
    // The control of a row, by its label.
    QWidget *Control(const QString &Label) const;
    TColourPicker *ColourPicker(const QString &Label) const;
    // The page of a row's control made current (its tab, and the tab holding that).
    void ShowPageOf(const QString &Label);

    // Fills the controls from the record (run when the dialog is shown).
    void FormShow();
    // Stores the controls into the record; false (nothing stored, a message shown)
    // while no channel is chosen.
    bool SaveSettings();
    // "Done" and "Apply to All Gauges".
    void DoneClick();
    void ApplyToAllClick();

    // The controls' values, and setting them (one per row).
    std::vector<quillon::gauges::TSettingValue> Values() const;
    void SetValues(const std::vector<quillon::gauges::TSettingValue> &Values);

    // Colour drag and drop: starting remembers the source's colour; only a colour
    // picker of this dialog is accepted; the drop gives the target that colour.
    void BeginColourDrag(TColourPicker *Source);
    bool AcceptsColourDrop(const QObject *Source) const;
    void DropColour(TColourPicker *Target);

    void done(int Result) override;
    // The last close was refused (no channel chosen).
    bool CloseRefused() const { return FRefused; }

protected:
    void showEvent(QShowEvent *Event) override;

private:
    QWidget *MakeControl(const quillon::gauges::TSettingRow &Row);
    QWidget *PageFor(const QString &Path);

    quillon::gauges::TSettingsTable FTable;
    std::vector<quillon::gauges::TChannelEntry> FChannels;
    std::vector<QWidget *> FControls; // one per row
    QTabWidget *FPages = nullptr;
    std::map<QString, QWidget *> FPageWidgets;
    bool FRefused = false;
};
