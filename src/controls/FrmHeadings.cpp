#include "FrmHeadings.h"

#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "BoundControl.h"
#include "ModalRunner.h"
#include "ScreenProtocol.h"
#include "ValueRange.h"
#include "platform/DialogService.h"

namespace {
// Without a range from the caller a spin edit takes any value.
constexpr double kOpenRange = 1e9;

QDoubleSpinBox *SpinEdit(QWidget *Parent, const char *Name, int Decimals)
{
    auto *spin = new QDoubleSpinBox(Parent);
    spin->setObjectName(QString::fromLatin1(Name));
    spin->setDecimals(Decimals);
    spin->setRange(-kOpenRange, kOpenRange);
    spin->setAlignment(Qt::AlignRight);
    spin->setMinimumWidth(120);
    return spin;
}
} // namespace

TfrmHeadings::TfrmHeadings(QWidget *AOwner) : QDialog(AOwner, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmHeadings"));
    setWindowTitle(QStringLiteral("Column and Row headings"));
    auto *layout = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("Column and Row headings"), this);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);
    RxSpinEdit1 = SpinEdit(this, "RxSpinEdit1", 0);
    RxSpinEdit2 = SpinEdit(this, "RxSpinEdit2", 4);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    layout->addWidget(Label1, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Column Value"), this), 1, 0);
    layout->addWidget(RxSpinEdit1, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("Row Value"), this), 2, 0);
    layout->addWidget(RxSpinEdit2, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons, 3, 0, 1, 2);
    RxSpinEdit1->installEventFilter(this);
    RxSpinEdit2->installEventFilter(this);
    // A value taken by the edit replaces any text it dropped before.
    connect(RxSpinEdit1, &QDoubleSpinBox::valueChanged, this, [this] { FTyped1.clear(); });
    connect(RxSpinEdit2, &QDoubleSpinBox::valueChanged, this, [this] { FTyped2.clear(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmHeadings::Confirm);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Wide enough for the whole title in the title bar, not only for the controls.
    setMinimumWidth(TitleBarWidth(windowTitle()));
    // Over the screen it is asked from: placed again once the window manager has
    // framed it, as the frame guessed before showing may be wrong.
    ReplaceWhenFramed(*this, [this] {
        if (const QWidget *owner = parentWidget(); owner && owner->window()->isVisible())
            PlaceNear(*this, *owner->window());
    });
}

bool TfrmHeadings::eventFilter(QObject *Watched, QEvent *Event)
{
    // A spin edit drops a text outside its range when it loses focus or takes Enter;
    // keep what was typed so that OK can refuse it rather than pass the old value on.
    auto *spin = qobject_cast<QDoubleSpinBox *>(Watched);
    const bool enter = Event->type() == QEvent::KeyPress &&
                       (static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Return ||
                        static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Enter);
    if (spin && (enter || Event->type() == QEvent::FocusOut)) {
        if (spin == RxSpinEdit1) FTyped1 = spin->text();
        if (spin == RxSpinEdit2) FTyped2 = spin->text();
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfrmHeadings::Confirm()
{
    for (auto [spin, typed] : {std::pair{RxSpinEdit1, &FTyped1}, std::pair{RxSpinEdit2, &FTyped2}}) {
        // An edit that kept its focus still shows what was typed.
        const QString text = (typed->isEmpty() ? spin->text() : *typed).trimmed();
        if (text.isEmpty()) continue;
        bool ok = false;
        double value = spin->locale().toDouble(text, &ok);
        if (!ok) value = text.toDouble(&ok);
        QString refusal;
        if (!ok) refusal = quillon::bound::ConversionErrorText(text);
        else if (value < spin->minimum() || value > spin->maximum())
            refusal = quillon::bound::RangeErrorText(spin->minimum(), spin->maximum(), spin->decimals(),
                                                     spin->decimals() == 0);
        if (refusal.isEmpty()) continue;
        typed->clear();
        quillon::Dialogs().Error(refusal);
        spin->setFocus();
        spin->selectAll();
        return;
    }
    accept();
}

int TfrmHeadings::FormatPlaces(const QString &Format)
{
    const qsizetype point = Format.indexOf(QLatin1Char('.'));
    if (point < 0) return 0;
    int places = 0;
    for (qsizetype i = point + 1; i < Format.size() && (Format[i] == QLatin1Char('0') || Format[i] == QLatin1Char('#')); ++i)
        ++places;
    return places;
}

void TfrmHeadings::SetHeadingFormats(const QString &ColFormat, const QString &RowFormat)
{
    RxSpinEdit1->setDecimals(FormatPlaces(ColFormat));
    RxSpinEdit2->setDecimals(FormatPlaces(RowFormat));
}

bool TfrmHeadings::FormExecute(double &Col, double &Row)
{
    RxSpinEdit1->setValue(Col);
    RxSpinEdit2->setValue(Row);
    // What the edits show of the proposal (held to the range, to their places).
    const double shown1 = RxSpinEdit1->value(), shown2 = RxSpinEdit2->value();
    FColChanged = FRowChanged = false;
    FTyped1.clear();
    FTyped2.clear();
    BitBtn1->setFocus();
    if (const QWidget *owner = parentWidget()) PlaceNear(*this, *owner->window());
    if (quillon::bound::RunModal(*this) != QDialog::Accepted) return false;
    const auto within = [](const QDoubleSpinBox *Spin) {
        return std::clamp(Spin->value(), Spin->minimum(), Spin->maximum());
    };
    Col = within(RxSpinEdit1);
    Row = within(RxSpinEdit2);
    FColChanged = Col != shown1;
    FRowChanged = Row != shown2;
    return true;
}

#include "moc_FrmHeadings.cpp"
