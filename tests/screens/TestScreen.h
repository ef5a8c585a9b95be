#pragma once
// A small screen built the way every ECU screen is: the frame with chart panels, its
// controls from a description table (one of each bound class, on two pages of
// PageControl2, bound to parameter-block, block-2 and block-3 settings), and the
// frame's own refresh. It proves the kit and the frame against the link off line and
// against the simulator; it is not part of the program.

#include <QLabel>

#include "ScreenFrame.h"
#include "ScreenRows.h"

namespace screentest {

using namespace quillon::screens;

inline TScreenKind TestScreenKind()
{
    TScreenKind k = kFuelScreen;
    k.ClassName = "TfrmTestScreen";
    return k;
}

inline TControlTable TestScreenTable()
{
    return {
        {.Name = "TabSheet1", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "&Engine"},
        {.Name = "GroupBox1", .Class = "TGroupBox", .Parent = "TabSheet1", .Caption = "Fuel"},
        {.Name = "FuelTrim", .Class = "TVykCombo", .Parent = "GroupBox1", .Caption = "Fuel Trim",
         .Accessor = "FuelTrim", .Items = items::Range(-100, 100, [](int i) { return QString::number(i) + "%"; }),
         .Help = {"FUEL", "Fuel Trim", true}},
        {.Name = "Aspiration", .Class = "TVykCombo", .Parent = "GroupBox1", .Caption = "Aspiration",
         .Accessor = "Aspiration", .Items = items::Valued({{"Natural", 0}, {"Turbo", 1}, {"Supercharged", 2}})},
        {.Name = "CAMTiming1", .Class = "TVYKEdit", .Parent = "GroupBox1", .Caption = "Cam 1 Timing",
         .Accessor = "CAMTiming1", .Conversion = conversions::Linear(0.1, 10, 0, "##0.0")},
        {.Name = "Sensitivity", .Class = "TVYKSpinEdit", .Parent = "GroupBox1", .Caption = "Sensitivity",
         .Accessor = "Sensitivity"},
        {.Name = "GroupBox2", .Class = "TGroupBox", .Parent = "TabSheet1", .Caption = "Options"},
        {.Name = "UseFlexFuel", .Class = "TVYKCheckBox", .Parent = "GroupBox2", .Caption = "Use Flex Fuel Sensor",
         .Accessor = "UseFlexFuel"},
        {.Name = "TPSUsed", .Class = "TVYKRadioGroup", .Parent = "GroupBox2", .Caption = "Load Sensor",
         .Accessor = "TPSUsed", .Items = items::Fixed({"Manifold pressure", "Throttle position"})},
        {.Name = "TabSheet2", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "C.A.N BUS"},
        {.Name = "GroupBox3", .Class = "TGroupBox", .Parent = "TabSheet2", .Caption = "Bus"},
        {.Name = "CanBaud", .Class = "TVykCombo", .Parent = "GroupBox3", .Caption = "CAN Baud Rate",
         .Accessor = "CanBaud",
         .Items = items::Valued({{"1000  Kbps (1 Mpbs)", 1}, {"  500  Kbps", 3}, {"  250  Kbps", 7}, {"  125  Kbps", 15}})},
        {.Name = "Pedal1Start", .Class = "TVYKSpinEdit", .Parent = "GroupBox3", .Caption = "Pedal 1 Start",
         .Accessor = "Pedal1Start"},
        {.Name = "Label1", .Class = "TLabel", .Parent = "Panel2", .Caption = "Chart area"},
    };
}

class TfrmTestScreen : public TScreenFrame
{
public:
    explicit TfrmTestScreen(TVykComPort &Port) : TScreenFrame(Kind(), &Port)
    {
        setWindowTitle(QStringLiteral("Test Screen"));
        Problems = BuildTable(TestScreenTable());
        InitializeScreen();
    }
    static const TScreenKind &Kind()
    {
        static const TScreenKind k = TestScreenKind();
        return k;
    }
    std::vector<TTableProblem> Problems;
};

} // namespace screentest
