/*
 * Builds the log analyser's dialogs in code: a colour combo box, the chart settings dialog and the
 * channel selection dialog. TColourBox lists twenty named colours, a Default entry and a trailing
 * Custom... item that opens a colour picker; each colour picked there that is not already listed
 * becomes a new entry just before Custom.... TfrmSetChart::ShowForm loads a TChartSpan into the
 * edits, fits their decimals and range to the span, runs the dialog modally and copies the edits
 * back. TfrmFieldSelect needs PCurrentLog set before FormShow, which reads the log's visibility
 * flags into a ticked list; Button6Click writes the ticks back through WriteVisibility.
 */
#include "AnalyserDialogs.h"

#include "AnalyserLogic.h"
#include "DialogService.h"
#include "ModalRunner.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QIcon>
#include <QPixmap>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace quillon::logwindows {

// ---------------------------------------------------------------- colour box

TColourBox::TColourBox(QWidget *Parent) : QComboBox(Parent)
{
    // The twenty named colours take combo indexes 0 to 19 in this order, Default follows at 20 and
    // Custom... is last at 21.
    const std::pair<const char *, TColor> colours[] = {
        {"Black", clBlack},   {"Maroon", clMaroon},   {"Green", clGreen},     {"Olive", clOlive},
        {"Navy", clNavy},     {"Purple", clPurple},   {"Teal", clTeal},       {"Gray", clGray},
        {"Silver", clSilver}, {"Red", clRed},         {"Lime", clLime},       {"Yellow", clYellow},
        {"Blue", clBlue},     {"Fuchsia", clFuchsia}, {"Aqua", clAqua},       {"White", clWhite},
        {"Money Green", clMoneyGreen}, {"Sky Blue", clSkyBlue}, {"Cream", clCream}, {"Medium Gray", clMedGray},
    };
    for (const auto &[name, c] : colours) AddEntry(QString::fromLatin1(name), ColorToQColor(c));
    // Default holds Qt::white, but SetColour skips this entry by its text, so it is only ever
    // selected by the user.
    AddEntry(QStringLiteral("Default"), Qt::white);
    // Custom... stays the last item and carries no colour data; every lookup in this class treats
    // count() - 1 as that item.
    addItem(QStringLiteral("Custom..."));
    // activated is raised only by the user, so m_last keeps the last real colour chosen; choosing
    // Custom... opens the picker seeded with that colour, and cancelling the picker reselects it.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (i != count() - 1) {
            m_last = i;
            return;
        }
        const QColor c = QColorDialog::getColor(itemData(m_last).value<QColor>(), this);
        if (c.isValid()) SetColour(c);
        else setCurrentIndex(m_last);
    });
}

void TColourBox::AddEntry(const QString &Name, const QColor &C)
{
    QPixmap swatch(14, 14);
    swatch.fill(C);
    // Once Custom... exists, new entries are inserted just before it so that it stays last; while
    // the constructor adds the named colours it does not exist yet, so they append.
    const int at = count() > 0 && itemText(count() - 1) == QStringLiteral("Custom...") ? count() - 1 : count();
    insertItem(at, QIcon(swatch), Name, C);
}

// Reads the colour stored as item data; the Custom... item has none.
QColor TColourBox::Colour() const { return itemData(currentIndex()).value<QColor>(); }

void TColourBox::SetColour(const QColor &C)
{
    // Matching compares rgb(), so alpha is ignored; the loop stops before Custom... and passes
    // over Default, so a colour equal to a named or earlier custom entry reuses that entry instead
    // of adding a duplicate.
    for (int i = 0; i < count() - 1; ++i)
        if (itemData(i).value<QColor>().rgb() == C.rgb() && itemText(i) != QStringLiteral("Default")) {
            setCurrentIndex(i);
            m_last = i;
            return;
        }
    // An unlisted colour becomes an entry named by its upper-case hex text, such as #1A2B3C;
    // AddEntry places it just before Custom..., which is why count() - 2 selects it.
    AddEntry(C.name().toUpper(), C);
    setCurrentIndex(count() - 2);
    m_last = currentIndex();
}

// ---------------------------------------------------------------- chart settings

TfrmSetChart::TfrmSetChart(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("frmSetChart"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(456, 232);
    auto *outer = new QVBoxLayout(this);
    NameLabel = new QLabel(this);
    NameLabel->setAlignment(Qt::AlignCenter);
    QFont bold = NameLabel->font();
    bold.setBold(true);
    NameLabel->setFont(bold);
    outer->addWidget(NameLabel);

    auto *groups = new QHBoxLayout;
    auto *axis = new QGroupBox(QStringLiteral("Axis (Channel) settings"), this);
    auto *af = new QFormLayout(axis);
    // Minimum and maximum edits start alike; FitToSpan widens their decimals, range and step for
    // each channel shown.
    const auto number = [this] {
        auto *e = new QDoubleSpinBox(this);
        e->setRange(-DefaultBound, DefaultBound);
        e->setDecimals(DefaultDecimals);
        return e;
    };
    MinimumValue = number();
    MaximumValue = number();
    PlotColour = new TColourBox(this);
    AxisLableColour = new TColourBox(this);
    GridIncrement = new QDoubleSpinBox(this);
    GridIncrement->setRange(0, 1000);
    GridIncrement->setDecimals(1);
    HorizontalGrid = new QCheckBox(QStringLiteral("Horizontal Grid"), this);
    af->addRow(QStringLiteral("Minimum Value"), MinimumValue);
    af->addRow(QStringLiteral("Maximum Value"), MaximumValue);
    af->addRow(QStringLiteral("Plot Color"), PlotColour);
    af->addRow(QStringLiteral("Axis Lable Color"), AxisLableColour);
    af->addRow(QStringLiteral("Grid Increment"), GridIncrement);
    af->addRow(HorizontalGrid);
    groups->addWidget(axis);

    auto *chart = new QGroupBox(QStringLiteral("Chart settings"), this);
    auto *cf = new QFormLayout(chart);
    BackgroundColour = new TColourBox(this);
    GridColour = new TColourBox(this);
    VerticalGrid = new QCheckBox(QStringLiteral("Vertical Grid"), this);
    cf->addRow(QStringLiteral("Background Color"), BackgroundColour);
    cf->addRow(QStringLiteral("Grid Color"), GridColour);
    cf->addRow(VerticalGrid);
    groups->addWidget(chart);
    outer->addLayout(groups);

    auto *buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Save Permanently "), this);
    buttons->addStretch();
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3}) buttons->addWidget(b);
    outer->addLayout(buttons);
    // OK and Save Permanently both set AcceptResult; only Save Permanently also sets SavePerm.
    // ShowForm clears both before each run, so a dialog closed any other way reports false for
    // both.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        AcceptResult = true;
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        AcceptResult = false;
        reject();
    });
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        AcceptResult = true;
        SavePerm = true;
        accept();
    });
}

void TfrmSetChart::FitToSpan(double Min, double Max)
{
    // The edits show the channel's values as they are: enough decimals for a span
    // of ten thousandths, room for values in the billions.
    const double span = std::abs(Max - Min);
    int decimals = DefaultDecimals;
    double step = 1;
    // A zero, infinite or NaN span keeps DefaultDecimals and a step of 1. Worked: Min 0, Max 0.005
    // gives span 0.005, magnitude -3, decimals 3 + 3 = 6 and step 1e-4; Min 0, Max 250 gives
    // magnitude 2, decimals stay 3 because spans above 1 never lower them, and step min(1, 10) =
    // 1.
    if (std::isfinite(span) && span > 0) {
        const int magnitude = int(std::floor(std::log10(span)));
        decimals = std::clamp(DefaultDecimals - std::min(magnitude, 0), DefaultDecimals, MaxDecimals);
        step = std::min(1.0, std::pow(10.0, magnitude - 1));
    }
    const double largest = std::max({std::abs(Min), std::abs(Max), 0.0});
    // The range is ten times the largest magnitude but not below DefaultBound: a Max of 5e9 gives
    // ±5e10, while a Max of 100 keeps ±1e9.
    const double bound = std::isfinite(largest) ? std::max(DefaultBound, largest * 10.0) : DefaultBound;
    for (QDoubleSpinBox *e : {MinimumValue, MaximumValue}) {
        e->setDecimals(decimals);
        e->setRange(-bound, bound);
        e->setSingleStep(step);
    }
}

void TfrmSetChart::ShowForm(TChartSpan &Values, bool &Accept, bool &SaveIt, const QString &Name)
{
    NameLabel->setText(Name);
    // This runs before setValue because a QDoubleSpinBox clamps and rounds a value to its current
    // range and decimals; in the other order a very small or very large Min or Max would be cut.
    FitToSpan(Values.Min, Values.Max);
    MinimumValue->setValue(Values.Min);
    MaximumValue->setValue(Values.Max);
    PlotColour->SetColour(Values.Colour);
    AxisLableColour->SetColour(Values.AxisColour);
    BackgroundColour->SetColour(Values.BackColour);
    GridColour->SetColour(Values.GridColour);
    HorizontalGrid->setChecked(Values.HGrid);
    VerticalGrid->setChecked(Values.Vgrid);
    GridIncrement->setValue(Values.GridInc);
    AcceptResult = false;
    SavePerm = false;
    bound::RunModal(*this);
    // This check runs whichever way the dialog closed: with Min not below Max, Accept is false,
    // Values keeps what it held and SaveIt is not written.
    if (MinimumValue->value() >= MaximumValue->value()) {
        Accept = false;
        Dialogs().ShowMessage(QStringLiteral("Minimum must be less than Maximum"));
        return;
    }
    // Otherwise Values takes the edits' contents even after Cancel; the caller tells from Accept
    // whether to use them.
    Accept = AcceptResult;
    SaveIt = SavePerm;
    Values.Min = MinimumValue->value();
    Values.Max = MaximumValue->value();
    Values.Colour = PlotColour->Colour();
    Values.AxisColour = AxisLableColour->Colour();
    Values.BackColour = BackgroundColour->Colour();
    Values.GridColour = GridColour->Colour();
    Values.GridInc = GridIncrement->value();
    Values.HGrid = HorizontalGrid->isChecked();
    Values.Vgrid = VerticalGrid->isChecked();
}

// ---------------------------------------------------------------- channel selection

TfrmFieldSelect::TfrmFieldSelect(QWidget *Parent) : QDialog(Parent), VisibleFields(VisibilityFlags, '\1')
{
    // Until FormShow reads a log, VisibleFields holds VisibilityFlags bytes of 1, every field
    // visible.
    setObjectName(QStringLiteral("frmFieldSelect"));
    setWindowTitle(QStringLiteral("Field Selection"));
    resize(357, 410);
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *caption = new QLabel(QStringLiteral("Available Fields"), this);
    caption->setAlignment(Qt::AlignCenter);
    left->addWidget(caption);
    AvailableChannels = new QListWidget(this);
    AvailableChannels->setObjectName(QStringLiteral("AvailableChannels"));
    left->addWidget(AvailableChannels, 1);
    // NotOffered is shown only when the log has more fields than there are flags.
    NotOffered = new QLabel(this);
    NotOffered->setWordWrap(true);
    NotOffered->hide();
    left->addWidget(NotOffered);
    outer->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    Button6 = new QPushButton(QStringLiteral("Done ->"), this);
    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2 = new QPushButton(QStringLiteral("Select All"), this);
    Button3 = new QPushButton(QStringLiteral("Deselect All"), this);
    for (QPushButton *b : {Button6, Button1, Button2, Button3}) right->addWidget(b);
    right->addStretch();
    outer->addLayout(right);
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    // Cancel rejects without touching VisibleFields or the log.
    connect(Button1, &QPushButton::clicked, this, [this] { reject(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

void TfrmFieldSelect::FormShow()
{
    AvailableChannels->clear();
    NotOffered->hide();
    // m_lastOffered drops to -1 first so that, with no active log, Button6Click writes nothing.
    m_lastOffered = -1;
    if (!PCurrentLog || !PCurrentLog->Active()) return;
    TkbmMemTable &t = *PCurrentLog;
    // ReadOrAddVisibility leaves the table filtered to the visibility row, which WriteVisibility
    // later edits as the current record.
    VisibleFields = ReadOrAddVisibility(t);
    // One flag per position up to 254: the fields after it have none.
    const int last = std::min(t.FieldCount(), int(VisibilityFlags)) - 1;
    // Positions below FirstSelectablePosition are not listed, and list item i stands for position
    // FirstSelectablePosition + i, the mapping Button6Click uses. Only a flag of exactly 1 shows
    // ticked; padding bytes of 0 show unticked.
    for (int p = FirstSelectablePosition; p <= last; ++p) {
        auto *item = new QListWidgetItem(t.Fields(p)->DisplayName(), AvailableChannels);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(VisibleFields[p] == 1 ? Qt::Checked : Qt::Unchecked);
    }
    m_lastOffered = last;
    // The note names the last field that still has a flag and counts the fields after it.
    if (t.FieldCount() > VisibilityFlags) {
        NotOffered->setText(QStringLiteral("This log has %1 fields: the %2 after \"%3\" cannot be hidden.")
                                .arg(t.FieldCount())
                                .arg(t.FieldCount() - VisibilityFlags)
                                .arg(t.Fields(VisibilityFlags - 1)->DisplayName()));
        NotOffered->show();
    }
}

void TfrmFieldSelect::Button2Click()
{
    for (int i = 0; i < AvailableChannels->count(); ++i) AvailableChannels->item(i)->setCheckState(Qt::Checked);
}

void TfrmFieldSelect::Button3Click()
{
    for (int i = 0; i < AvailableChannels->count(); ++i) AvailableChannels->item(i)->setCheckState(Qt::Unchecked);
}

void TfrmFieldSelect::Button6Click()
{
    if (PCurrentLog && PCurrentLog->Active() && m_lastOffered >= 0) {
        for (int i = 0; i < AvailableChannels->count(); ++i)
            VisibleFields[FirstSelectablePosition + i] = AvailableChannels->item(i)->checkState() == Qt::Checked ? 1 : 0;
        // WriteVisibility edits the current record, which is the visibility row only because
        // FormShow's ReadOrAddVisibility filtered the table to it.
        WriteVisibility(*PCurrentLog, VisibleFields);
    }
    // The dialog is accepted even when nothing was written.
    accept();
}

} // namespace quillon::logwindows

#include "moc_AnalyserDialogs.cpp"
