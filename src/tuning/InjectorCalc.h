#pragma once
// TfrmInjectorCalc: the injector size calculator, a small stay-on-top window the
// main window's menu shows (modeless); "Close" hides it. It reads nothing from the
// ECU and writes nothing to it: it sizes injectors from the engine's figures
// (InjectorCalcLogic.h) and asks the data module for the injector time scale.

#include <QWidget>

#include <functional>

#include "InjectorCalcLogic.h"

class QAbstractButton;
class QDoubleSpinBox;
class QLabel;

namespace quillon::tuning {

// The data module's injector-scale formula.
using TInjScaleFormula =
    std::function<double(double InjSize, double Capacity, double Cylinders, uint16_t DesiredAFR, uint16_t FuelType)>;

} // namespace quillon::tuning

class TfrmInjectorCalc : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmInjectorCalc(quillon::tuning::TInjScaleFormula CalcInjScale = {}, QWidget *AOwner = nullptr);

    // "Calculate": every output from the inputs.
    void Button1Click();
    // "Close": hides the window.
    void Button2Click();
    // A dead time below 0 becomes 0.
    void InjDeadTimeChange();
    quillon::tuning::TInjectorInputs Inputs() const;

    // ---- inputs ----
    QDoubleSpinBox *MaxRPM = nullptr;
    QDoubleSpinBox *Cylinders = nullptr;
    QDoubleSpinBox *Capacity = nullptr;
    QDoubleSpinBox *Load = nullptr;
    QDoubleSpinBox *AFR = nullptr;
    QDoubleSpinBox *Efficiency = nullptr;
    QDoubleSpinBox *InjDeadTime = nullptr;
    // ---- outputs ----
    QLabel *MaxTime = nullptr;
    QLabel *CylCapacity = nullptr;
    QLabel *CapacityLiters = nullptr;
    QLabel *AirMass = nullptr;
    QLabel *FuelMass = nullptr;
    QLabel *InjCapacity = nullptr;
    QLabel *PetrolSize = nullptr;
    QLabel *EthanolSize = nullptr;
    QLabel *MethSize = nullptr;
    QLabel *InjScale = nullptr;
    QLabel *InjScaleCaption = nullptr;
    QLabel *NoTimeNote = nullptr;
    QAbstractButton *Button1 = nullptr;
    QAbstractButton *Button2 = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    quillon::tuning::TInjScaleFormula FCalcInjScale;
    bool FPlaced = false;
};
