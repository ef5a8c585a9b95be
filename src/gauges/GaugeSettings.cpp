/*
 * Builds a table-driven gauge settings dialog and moves values between its controls, TSettingValue
 * vectors and a gauge record. LoadSettings turns a record into one value per table row, SetValues
 * puts those values into the controls, Values reads them back, and StoreSettings writes them into
 * the record. StoreSettings refuses when the table has a channel row but no valid channel is
 * chosen. The dialog loads the record through its GaugeParameters view when it is shown, and its
 * done() override stores it, so a refusal keeps the dialog open. Colour pickers in the same dialog
 * can be dragged onto one another to copy a colour.
 */
#include "GaugeSettings.h"

#include "DialogService.h"
#include "NumberFormat.h"
#include "VykComPort.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quillon::gauges {

std::vector<TChannelEntry> ParseChannelList(const QStringList &Lines)
{
    // Each line becomes one entry: the text before the first '=' is the name and the rest is the
    // value. A line without '=' becomes the name with an empty value. For example, "a=b=c" gives
    // "a" and "b=c".
    std::vector<TChannelEntry> out;
    out.reserve(size_t(Lines.size()));
    for (const QString &line : Lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) out.push_back({line, QString()});
        else out.push_back({line.left(eq), line.mid(eq + 1)});
    }
    return out;
}

int FindChannel(const std::vector<TChannelEntry> &Entries, int32_t ChannelNumber)
{
    // Compares the number's decimal text with the value strings, so a value "012" never matches
    // 12. The first matching entry wins, and -1 means no match.
    const QString wanted = QString::number(ChannelNumber);
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].Value == wanted) return int(i);
    return -1;
}

namespace {

const TSettingValue *ChannelValue(const TSettingsTable &Table, const std::vector<TSettingValue> &Values)
{
    // Only the first Channel row counts, and rows beyond the end of Values are ignored.
    for (size_t i = 0; i < Table.Rows.size() && i < Values.size(); ++i)
        if (Table.Rows[i].Kind == TSettingKind::Channel) return &Values[i];
    return nullptr;
}

const TChannelEntry *ChosenEntry(const TSettingsTable &Table, const std::vector<TSettingValue> &Values,
                                 const std::vector<TChannelEntry> &Channels)
{
    const TSettingValue *v = ChannelValue(Table, Values);
    // Also null for an unset combo (index -1) or an index past the end of the channel list.
    if (!v || v->ChannelIndex < 0 || size_t(v->ChannelIndex) >= Channels.size()) return nullptr;
    return &Channels[size_t(v->ChannelIndex)];
}

} // namespace

std::vector<TSettingValue> LoadSettings(const TSettingsTable &Table, const TGaugeProperties &Record,
                                        const std::vector<TChannelEntry> &Channels)
{
    // Every value starts from its row's defaults. The channel and title rows then read the record
    // directly, and the other rows go through the row's Load hook when it has one.
    std::vector<TSettingValue> out(Table.Rows.size());
    for (size_t i = 0; i < Table.Rows.size(); ++i) {
        const TSettingRow &row = Table.Rows[i];
        TSettingValue &v = out[i];
        v.Number = row.Default;
        v.Text = row.DefaultText;
        switch (row.Kind) {
        // This is the combo index of the record's channel, or -1 when no entry has that value.
        case TSettingKind::Channel: v.ChannelIndex = FindChannel(Channels, Record.ChannelNumber); break;
        case TSettingKind::Title: v.Text = RecordText(Record.Description); break;
        default:
            if (row.Load) row.Load(Record, v);
            break;
        }
    }
    return out;
}

bool ChannelChosen(const TSettingsTable &Table, const std::vector<TSettingValue> &Values,
                   const std::vector<TChannelEntry> &Channels)
{
    const TChannelEntry *e = ChosenEntry(Table, Values, Channels);
    // A chosen entry whose value is not a whole number counts as no channel.
    return e && StrToInt(e->Value).has_value();
}

bool StoreSettings(const TSettingsTable &Table, const std::vector<TSettingValue> &Values,
                   const std::vector<TChannelEntry> &Channels, TGaugeProperties &Record)
{
    // A value vector of the wrong length is refused before anything is written.
    if (Values.size() != Table.Rows.size()) return false;
    const bool hasChannelRow = ChannelValue(Table, Values) != nullptr;
    // This check lets the Channel case below dereference both channel and StrToInt without testing
    // them again.
    if (hasChannelRow && !ChannelChosen(Table, Values, Channels)) return false;
    const TChannelEntry *channel = ChosenEntry(Table, Values, Channels);
    // The table's Fixed hook runs first, so the rows' Store hooks can overwrite what it sets.
    if (Table.Fixed) Table.Fixed(Record);
    for (size_t i = 0; i < Table.Rows.size(); ++i) {
        const TSettingRow &row = Table.Rows[i];
        const TSettingValue &v = Values[i];
        switch (row.Kind) {
        case TSettingKind::Channel: Record.ChannelNumber = *StrToInt(channel->Value); break;
        case TSettingKind::Title: {
            // The title as typed; with none, the channel's name.
            QString title = v.Text.trimmed().left(20);
            if (title.isEmpty() && channel) title = channel->Name.left(20);
            SetRecordText(Record.Description, title);
            break;
        }
        // A slider's value is never written to the record here.
        case TSettingKind::Slider: break;
        default:
            // A row without a Store hook leaves its field as it was.
            if (row.Store) row.Store(Record, v);
            break;
        }
    }
    return true;
}

QString NoChannelMessage()
{
    return QStringLiteral("No channel is selected. Choose the channel this gauge shows.");
}

} // namespace quillon::gauges

using namespace quillon;
using namespace quillon::gauges;

namespace {
const char *const ColourMime = "application/x-quillon-colour";
}

// ---------------------------------------------------------------- colour picker

TColourPicker::TColourPicker(TGaugeSettingsDialog *Dialog, QWidget *Parent) : QFrame(Parent), FDialog(Dialog)
{
    // A fixed 64×20 box that accepts drops, so that colours can be dragged between pickers.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setFixedSize(64, 20);
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
}

void TColourPicker::SetColour(TColor Value)
{
    // Repaints only when the colour actually changes.
    if (FColour == Value) return;
    FColour = Value;
    update();
}

void TColourPicker::paintEvent(QPaintEvent *Event)
{
    {
        // The painter is scoped so that it is finished before QFrame paints its box border over
        // the fill.
        QPainter p(this);
        p.fillRect(contentsRect(), ColorToQColor(FColour));
    }
    QFrame::paintEvent(Event);
}

void TColourPicker::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton) return;
    // A press only arms the picker. Either the move starts a drag or the release opens the colour
    // dialog, whichever comes first.
    FPressed = true;
    FPressPos = Event->position().toPoint();
}

void TColourPicker::mouseMoveEvent(QMouseEvent *Event)
{
    // A drag starts only after a left press followed by a move of at least the platform's drag
    // distance. Clearing FPressed stops the later release from also opening the colour dialog.
    if (!FPressed || (Event->position().toPoint() - FPressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    FPressed = false;
    // The source colour is stored in the dialog before exec, and DropColour takes it from there.
    FDialog->BeginColourDrag(this);
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    // The colour is also put into the mime data as decimal text under a program-specific type; the
    // drop handling shown here does not read it.
    mime->setData(QString::fromLatin1(ColourMime), QByteArray::number(FColour));
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

void TColourPicker::mouseReleaseEvent(QMouseEvent *Event)
{
    // A release without an armed press, such as one after a drag or from another button, does
    // nothing.
    if (!FPressed || Event->button() != Qt::LeftButton) return;
    FPressed = false;
    const QColor c = QColorDialog::getColor(ColorToQColor(FColour), this);
    // Cancelling the colour dialog returns an invalid colour, so the old colour stays.
    if (c.isValid()) SetColour(QColorToColor(c));
}

void TColourPicker::dragEnterEvent(QDragEnterEvent *Event)
{
    // Only drags whose source is a picker of this same dialog are accepted.
    if (FDialog->AcceptsColourDrop(Event->source())) Event->acceptProposedAction();
    else Event->ignore();
}

void TColourPicker::dropEvent(QDropEvent *Event)
{
    if (!FDialog->AcceptsColourDrop(Event->source())) return;
    FDialog->DropColour(this);
    Event->acceptProposedAction();
}

// ---------------------------------------------------------------- dialog

TGaugeSettingsDialog::TGaugeSettingsDialog(TSettingsTable Table, QWidget *AOwner)
    : QDialog(AOwner), FTable(std::move(Table))
{
    setWindowTitle(QStringLiteral("Gauge Properties"));
    auto *outer = new QVBoxLayout(this);
    auto *heading = new QLabel(FTable.Heading, this);
    QFont hf = heading->font();
    hf.setBold(true);
    // The heading is bold and 1.3 times the default point size.
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    heading->setFont(hf);
    outer->addWidget(heading);
    FPages = new QTabWidget(this);
    outer->addWidget(FPages, 1);

    // The channel list is parsed once per dialog, so the combo's indices and those StoreSettings
    // resolves refer to the same entries.
    FChannels = ParseChannelList(TVykComPort::GaugeChannelList);
    // Pages named in the table are created first, in that order, so the tab order follows Pages
    // rather than the order in which rows first mention a page.
    for (const QString &page : FTable.Pages) PageFor(page);
    for (const TSettingRow &row : FTable.Rows) {
        QWidget *page = PageFor(row.Page);
        // Every page PageFor returns has a QFormLayout, which this cast relies on.
        auto *form = static_cast<QFormLayout *>(page->layout());
        QWidget *control = MakeControl(row);
        control->setParent(page);
        // A check box carries its own label, so it takes the whole row.
        if (row.Kind == TSettingKind::Check) form->addRow(control);
        else if (row.Kind == TSettingKind::Slider) {
            // A slider sits between "Fast" and "Slow" labels inside its own box.
            auto *box = new QWidget(page);
            auto *h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(new QLabel(QStringLiteral("Fast"), box));
            control->setParent(box);
            h->addWidget(control, 1);
            h->addWidget(new QLabel(QStringLiteral("Slow"), box));
            form->addRow(row.Label, box);
        } else
            form->addRow(row.Label, control);
        // FControls runs parallel to FTable.Rows: entry i is the control of row i, which Control,
        // Values and SetValues rely on.
        FControls.push_back(control);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *applyAll = new QPushButton(QStringLiteral("Apply to All Gauges"), this);
    auto *doneButton = new QPushButton(QStringLiteral("Done"), this);
    doneButton->setDefault(true);
    buttons->addWidget(applyAll);
    buttons->addWidget(doneButton);
    outer->addLayout(buttons);
    // Both buttons end in done(), so the controls are stored either way.
    connect(doneButton, &QPushButton::clicked, this, [this] { DoneClick(); });
    connect(applyAll, &QPushButton::clicked, this, [this] { ApplyToAllClick(); });
}

QWidget *TGaugeSettingsDialog::PageFor(const QString &Path)
{
    // Paths are cached, so each page is built only once however many rows name it.
    if (auto it = FPageWidgets.find(Path); it != FPageWidgets.end()) return it->second;
    // A path "Top/Sub" makes a tab "Sub" inside top page "Top", and only the first '/' splits. A
    // path without '/' is a top page, and an empty path shows as "Settings".
    const qsizetype slash = Path.indexOf(QLatin1Char('/'));
    auto makeForm = [](QWidget *parent) {
        auto *w = new QWidget(parent);
        auto *form = new QFormLayout(w);
        form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        return w;
    };
    QWidget *page = nullptr;
    if (slash < 0) {
        // A top page: its own rows above the tabs of its sub-pages.
        auto *holder = new QWidget(FPages);
        auto *v = new QVBoxLayout(holder);
        page = makeForm(holder);
        v->addWidget(page);
        v->addStretch(1);
        FPages->addTab(holder, Path.isEmpty() ? QStringLiteral("Settings") : Path);
        // The holder is cached under a "#holder#" prefix so that sub-pages can find it without
        // colliding with the page's own key.
        FPageWidgets[QStringLiteral("#holder#") + Path] = holder;
    } else {
        const QString top = Path.left(slash);
        // The top page is created first when a sub-page is the first to name it.
        PageFor(top);
        QWidget *holder = FPageWidgets[QStringLiteral("#holder#") + top];
        // One inner tab widget per top page, created when its first sub-page appears.
        QTabWidget *tabs = holder->findChild<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly);
        if (!tabs) {
            tabs = new QTabWidget(holder);
            auto *v = static_cast<QVBoxLayout *>(holder->layout());
            // The tabs are inserted before the trailing stretch, so they sit below the top page's
            // own rows.
            v->insertWidget(v->count() - 1, tabs, 1);
        }
        page = makeForm(tabs);
        tabs->addTab(page, Path.mid(slash + 1));
    }
    FPageWidgets[Path] = page;
    return page;
}

QWidget *TGaugeSettingsDialog::MakeControl(const TSettingRow &Row)
{
    QWidget *w = nullptr;
    switch (Row.Kind) {
    case TSettingKind::Number: {
        auto *s = new QDoubleSpinBox;
        // A fixed range of ±1e9 with two decimals, the same bound the record schema puts on scale
        // values.
        s->setRange(-1e9, 1e9);
        s->setDecimals(2);
        s->setValue(Row.Default);
        w = s;
        break;
    }
    case TSettingKind::Integer: {
        auto *s = new QSpinBox;
        // The row's bounds and default are truncated to int.
        s->setRange(int(Row.Minimum), int(Row.Maximum));
        s->setValue(int(Row.Default));
        w = s;
        break;
    }
    case TSettingKind::Text:
    case TSettingKind::Title: {
        auto *e = new QLineEdit;
        // A MaxLength of 0 or less sets no limit here.
        if (Row.MaxLength > 0) e->setMaxLength(Row.MaxLength);
        e->setText(Row.DefaultText);
        e->setMinimumWidth(160);
        w = e;
        break;
    }
    case TSettingKind::Check: w = new QCheckBox(Row.Label); break;
    case TSettingKind::Colour: w = new TColourPicker(this); break;
    case TSettingKind::Channel: {
        auto *c = new QComboBox;
        for (const TChannelEntry &e : FChannels) c->addItem(e.Name, e.Value);
        // The combo starts with no selection; SetValues later picks the record's channel, or
        // leaves -1 when it is not in the list.
        c->setCurrentIndex(-1);
        c->setMinimumWidth(180);
        w = c;
        break;
    }
    case TSettingKind::Slider: {
        auto *s = new QSlider(Qt::Horizontal);
        s->setRange(int(Row.Minimum), int(Row.Maximum));
        s->setValue(int(Row.Default));
        w = s;
        break;
    }
    }
    w->setObjectName(Row.Label);
    return w;
}

QWidget *TGaugeSettingsDialog::Control(const QString &Label) const
{
    // Returns the first row with that label, or null when there is none.
    for (size_t i = 0; i < FTable.Rows.size(); ++i)
        if (FTable.Rows[i].Label == Label) return FControls[i];
    return nullptr;
}

TColourPicker *TGaugeSettingsDialog::ColourPicker(const QString &Label) const
{
    // Null when the label is missing or its control is not a colour picker.
    return qobject_cast<TColourPicker *>(Control(Label));
}

void TGaugeSettingsDialog::ShowPageOf(const QString &Label)
{
    // Walk up from the control, making each page current in the tabs that hold it.
    for (QWidget *w = Control(Label); w && w != this; w = w->parentWidget()) {
        // A QTabWidget keeps its pages in an internal stack widget, so a page's parent is that
        // stack and the stack's parent is the tab widget.
        QWidget *stack = w->parentWidget();
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        // The walk continues upward, so a control on a sub-page brings forward both its sub-tab
        // and its top tab.
        if (tabs) tabs->setCurrentWidget(w);
    }
}

std::vector<TSettingValue> TGaugeSettingsDialog::Values() const
{
    std::vector<TSettingValue> out(FTable.Rows.size());
    for (size_t i = 0; i < FTable.Rows.size(); ++i) {
        QWidget *w = FControls[i];
        TSettingValue &v = out[i];
        switch (FTable.Rows[i].Kind) {
        // The static casts rely on MakeControl creating one fixed widget class for each row kind.
        case TSettingKind::Number: v.Number = static_cast<QDoubleSpinBox *>(w)->value(); break;
        case TSettingKind::Integer: v.Number = static_cast<QSpinBox *>(w)->value(); break;
        case TSettingKind::Text:
        case TSettingKind::Title: v.Text = static_cast<QLineEdit *>(w)->text(); break;
        case TSettingKind::Check: v.Checked = static_cast<QCheckBox *>(w)->isChecked(); break;
        case TSettingKind::Colour: v.Colour = static_cast<TColourPicker *>(w)->Colour(); break;
        case TSettingKind::Channel: v.ChannelIndex = static_cast<QComboBox *>(w)->currentIndex(); break;
        case TSettingKind::Slider: v.Number = static_cast<QSlider *>(w)->value(); break;
        }
    }
    return out;
}

void TGaugeSettingsDialog::SetValues(const std::vector<TSettingValue> &Values)
{
    for (size_t i = 0; i < FTable.Rows.size() && i < Values.size(); ++i) {
        QWidget *w = FControls[i];
        const TSettingValue &v = Values[i];
        switch (FTable.Rows[i].Kind) {
        case TSettingKind::Number: static_cast<QDoubleSpinBox *>(w)->setValue(v.Number); break;
        case TSettingKind::Integer: static_cast<QSpinBox *>(w)->setValue(int(Trunc(v.Number))); break;
        case TSettingKind::Text:
        case TSettingKind::Title: static_cast<QLineEdit *>(w)->setText(v.Text); break;
        case TSettingKind::Check: static_cast<QCheckBox *>(w)->setChecked(v.Checked); break;
        case TSettingKind::Colour: static_cast<TColourPicker *>(w)->SetColour(v.Colour); break;
        case TSettingKind::Channel: static_cast<QComboBox *>(w)->setCurrentIndex(v.ChannelIndex); break;
        // A slider is never set from the values, so it keeps the row default set at construction.
        case TSettingKind::Slider: break;
        }
    }
}

void TGaugeSettingsDialog::FormShow()
{
    // Reset on each showing so that an earlier "Apply to All" does not carry over.
    ApplyToAll = false;
    // GaugeParameters must be set before the dialog is shown; an empty view loads as a zeroed
    // record.
    SetValues(LoadSettings(FTable, LoadGauge(GaugeParameters), FChannels));
}

bool TGaugeSettingsDialog::SaveSettings()
{
    // Starts from the stored record so that fields the table does not cover keep their values.
    TGaugeProperties r = LoadGauge(GaugeParameters);
    if (!StoreSettings(FTable, Values(), FChannels, r)) {
        Dialogs().Error(NoChannelMessage());
        return false;
    }
    // The record is written only after StoreSettings succeeds, so a refused save changes no byte.
    StoreGauge(GaugeParameters, r);
    return true;
}

void TGaugeSettingsDialog::DoneClick() { done(QDialog::Accepted); }

void TGaugeSettingsDialog::ApplyToAllClick()
{
    // Set before done(), so the flag is already true if the save succeeds and the dialog closes.
    ApplyToAll = true;
    done(QDialog::Accepted);
    if (FRefused) ApplyToAll = false; // nothing was stored
}

void TGaugeSettingsDialog::done(int Result)
{
    // Every way of closing stores the controls; with no channel chosen the dialog
    // stays open and the record keeps every old value.
    FRefused = !SaveSettings();
    // On refusal the dialog neither closes nor reports a result.
    if (FRefused) return;
    QDialog::done(Result);
}

void TGaugeSettingsDialog::showEvent(QShowEvent *Event)
{
    // Only shows the program asks for reload the values; shows coming from the window system keep
    // the current edits.
    if (!Event->spontaneous()) FormShow();
    QDialog::showEvent(Event);
}


void TGaugeSettingsDialog::BeginColourDrag(TColourPicker *Source)
{
    // DropColour applies this remembered colour to the picker that receives the drop.
    if (Source) DragColour = Source->Colour();
}

bool TGaugeSettingsDialog::AcceptsColourDrop(const QObject *Source) const
{
    const auto *picker = qobject_cast<const TColourPicker *>(Source);
    // Membership in FControls limits drops to this dialog's own pickers.
    return picker && FControls.end() != std::find(FControls.begin(), FControls.end(), picker);
}

void TGaugeSettingsDialog::DropColour(TColourPicker *Target)
{
    if (Target) Target->SetColour(DragColour);
}

#include "moc_GaugeSettings.cpp"
