/*
 * Builds a stay-on-top tool window with spin boxes for the engine figures and labels for the
 * results, and fills the labels when Calculate is clicked. Button1Click collects the spin boxes
 * through Inputs and passes them to CalcInjectorSize. It shows each result, and when a petrol flow
 * exists it passes that flow, with capacity, cylinders and AFR in tenths, to the scale formula
 * given at construction. When the dead time leaves no time to inject, the flows read "--" and a
 * red note appears, growing the window to fit. The dead time is held at zero or above on every
 * change, and the window is centred on its screen only when first shown.
 */
#include "InjectorCalc.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "NumberFormat.h"

using namespace quillon::tuning;

namespace {

QDoubleSpinBox *InjInput(QWidget *Parent, const char *Name, double Value, double Min, double Max, double Step,
                         int Decimals)
{
    // With a parent, Qt deletes the box along with the window.
    auto *e = new QDoubleSpinBox(Parent);
    e->setObjectName(QLatin1String(Name));
    e->setDecimals(Decimals);
    // The range is set before the value, so the value is not clamped to the default 0 to 99.99
    // range first.
    e->setRange(Min, Max);
    e->setSingleStep(Step);
    e->setValue(Value);
    return e;
}

QLabel *InjOutput(QWidget *Parent, const char *Name)
{
    auto *l = new QLabel(QStringLiteral("0.0"), Parent);
    l->setObjectName(QLatin1String(Name));
    // The width of thirteen digits keeps the label from resizing as results change length.
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("000000.000000")));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

TfrmInjectorCalc::TfrmInjectorCalc(TInjScaleFormula CalcInjScale, QWidget *AOwner)
    : QWidget(AOwner, Qt::Window | Qt::WindowStaysOnTopHint), FCalcInjScale(std::move(CalcInjScale))
{
    setObjectName(QStringLiteral("frmInjectorCalc"));
    setWindowTitle(QStringLiteral("Injector Size Calculator"));
    auto *layout = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    layout->addLayout(columns);

    auto *engine = new QGroupBox(QStringLiteral("Engine Parameters"), this);
    auto *in = new QFormLayout(engine);
    // A default TInjectorInputs supplies each box's starting value.
    const TInjectorInputs d;
    MaxRPM = InjInput(engine, "MaxRPM", d.MaxRPM, 1, 30000, 500, 0);
    Cylinders = InjInput(engine, "Cylinders", d.Cylinders, 1, 32, 1, 0);
    Capacity = InjInput(engine, "Capacity", d.Capacity, 1, 20000, 200, 0);
    // Loads of a tenth of a kPa: the atmosphere is 101.3.
    Load = InjInput(engine, "Load", d.Load, -100, 1000, 10, 1);
    AFR = InjInput(engine, "AFR", d.AFR, 7, 30, 0.1, 1);
    Efficiency = InjInput(engine, "Efficiency", d.Efficiency, 10, 200, 1, 0);
    // No lower limit of its own: a negative dead time typed is taken as none.
    InjDeadTime = InjInput(engine, "InjDeadTime", d.InjDeadTime, -5, 5, 0.1, 1);
    in->addRow(QStringLiteral("Maximum RPM"), MaxRPM);
    in->addRow(QStringLiteral("Number of Cylinders"), Cylinders);
    in->addRow(QStringLiteral("Eng. Capacity in cc"), Capacity);
    in->addRow(QStringLiteral("Maximum Load in KPA"), Load);
    in->addRow(QStringLiteral("Richest Desired AFR"), AFR);
    in->addRow(QStringLiteral("Eng. Efficiency"), Efficiency);
    in->addRow(QStringLiteral("Inj. Dead Time mS"), InjDeadTime);
    columns->addWidget(engine);

    auto *right = new QVBoxLayout;
    auto *physical = new QGroupBox(QStringLiteral("Physical Parameters"), this);
    auto *out = new QFormLayout(physical);
    MaxTime = InjOutput(physical, "MaxTime");
    CylCapacity = InjOutput(physical, "CylCapacity");
    CapacityLiters = InjOutput(physical, "CapacityLiters");
    AirMass = InjOutput(physical, "AirMass");
    FuelMass = InjOutput(physical, "FuelMass");
    InjCapacity = InjOutput(physical, "InjCapacity");
    InjScale = InjOutput(physical, "InjScale");
    out->addRow(QStringLiteral("Max Available mS"), MaxTime);
    out->addRow(QStringLiteral("Cylinder Capacity CCs"), CylCapacity);
    // The charge volume is in cubic metres.
    out->addRow(QStringLiteral("Cylinder Capacity m³"), CapacityLiters);
    out->addRow(QStringLiteral("Air Mass Kg Per Cyl"), AirMass);
    out->addRow(QStringLiteral("Fuel Mass Kg Per Cyl"), FuelMass);
    out->addRow(QStringLiteral("Inj. Capacity per stroke"), InjCapacity);
    InjScaleCaption = new QLabel(QStringLiteral("Inj Time Scale"), physical);
    out->addRow(InjScaleCaption, InjScale);
    // The caption and the scale stay hidden, though Button1Click still fills the scale label.
    InjScaleCaption->hide();
    InjScale->hide();
    right->addWidget(physical);

    auto *sizes = new QGroupBox(QStringLiteral("Injector Size in CCs per minute"), this);
    auto *sz = new QFormLayout(sizes);
    PetrolSize = InjOutput(sizes, "PetrolSize");
    EthanolSize = InjOutput(sizes, "EthanolSize");
    MethSize = InjOutput(sizes, "MethSize");
    sz->addRow(QStringLiteral("Size For Petrol"), PetrolSize);
    sz->addRow(QStringLiteral("Size For Ethanol"), EthanolSize);
    sz->addRow(QStringLiteral("Size For Methanol"), MethSize);
    right->addWidget(sizes);
    columns->addLayout(right);

    NoTimeNote = new QLabel(QStringLiteral("The dead time takes the whole cycle: no injector can deliver the fuel. "
                                           "Lower the dead time or the maximum RPM."),
                            this);
    NoTimeNote->setObjectName(QStringLiteral("NoTimeNote"));
    NoTimeNote->setWordWrap(true);
    NoTimeNote->setStyleSheet(QStringLiteral("color: red"));
    // Hidden until a calculation finds no time to inject.
    NoTimeNote->hide();
    layout->addWidget(NoTimeNote);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *calc = new QPushButton(QStringLiteral("Calculate"), this);
    calc->setObjectName(QStringLiteral("Button1"));
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Button2"));
    Button1 = calc;
    Button2 = close;
    buttons->addWidget(calc);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // With this as context, the connections end when the window is destroyed.
    connect(calc, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(close, &QPushButton::clicked, this, [this] { Button2Click(); });
    // Every change passes through InjDeadTimeChange, which lifts a negative value to 0.
    connect(InjDeadTime, &QDoubleSpinBox::valueChanged, this, [this] { InjDeadTimeChange(); });
    adjustSize();
}

TInjectorInputs TfrmInjectorCalc::Inputs() const
{
    TInjectorInputs in;
    in.MaxRPM = MaxRPM->value();
    in.Cylinders = Cylinders->value();
    in.Capacity = Capacity->value();
    in.Load = Load->value();
    in.AFR = AFR->value();
    in.Efficiency = Efficiency->value();
    // The dead time is held at zero or above here too, so Inputs never hands on a negative one.
    in.InjDeadTime = InjDeadTimeHeld(InjDeadTime->value());
    return in;
}

void TfrmInjectorCalc::Button1Click()
{
    const TInjectorInputs in = Inputs();
    const TInjectorOutputs o = CalcInjectorSize(in);
    const auto show = [](QLabel *L, const char *Format, double Value) {
        L->setText(quillon::FormatFloat(QLatin1String(Format), Value));
    };
    show(MaxTime, "##0.00", o.MaxTime);
    show(CylCapacity, "##0.000", o.CylCapacity);
    show(CapacityLiters, "##0.00000", o.CapacityLiters);
    show(AirMass, "##0.000000", o.AirMass);
    show(FuelMass, "##0.000000", o.FuelMass);
    show(InjCapacity, "##0.000", o.InjCapacity);
    // A missing petrol flow is the no-time case.
    NoTimeNote->setVisible(!o.PetrolSize);
    // The note wraps to the window's width; the window grows to give it its lines
    // rather than squeezing the rows above it.
    if (NoTimeNote->isVisible() && layout()) {
        // Activating the layout first makes totalHeightForWidth count the now-visible note.
        layout()->activate();
        const int needed = layout()->totalHeightForWidth(width());
        // The window only grows, never shrinks.
        if (height() < needed) resize(width(), needed);
    }
    if (!o.PetrolSize) {
        // All three flows and the scale read "--", and the return skips the scale formula.
        for (QLabel *l : {PetrolSize, EthanolSize, MethSize, InjScale}) l->setText(QStringLiteral("--"));
        return;
    }
    show(PetrolSize, "##0.000", *o.PetrolSize);
    show(EthanolSize, "##0.000", *o.EthanolSize);
    show(MethSize, "##0.000", *o.MethSize);
    // AFR is passed in tenths, for example 10.0 as 100, with fuel type 1. Without a formula the
    // scale is 0.
    const double scale = FCalcInjScale ? FCalcInjScale(*o.PetrolSize, in.Capacity, in.Cylinders,
                                                       uint16_t(quillon::Trunc(in.AFR * 10)), 1)
                                       : 0.0;
    show(InjScale, "#0.0", scale);
}

void TfrmInjectorCalc::Button2Click() { hide(); }

void TfrmInjectorCalc::InjDeadTimeChange()
{
    const double held = InjDeadTimeHeld(InjDeadTime->value());
    // setValue is called only when the value differs, so the valueChanged it raises comes back
    // here and stops.
    if (held != InjDeadTime->value()) InjDeadTime->setValue(held);
}

void TfrmInjectorCalc::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // Centred on the screen the first time; where the user left it after that.
    if (FPlaced) return;
    FPlaced = true;
    // Falls back to the primary screen when the widget has no screen yet.
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        // frameGeometry includes the window frame, so the whole frame is centred.
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

#include "moc_InjectorCalc.cpp"
