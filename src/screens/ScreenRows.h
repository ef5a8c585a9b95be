#pragma once
// The rows of a screen's description table. Every control of an ECU screen that the
// screen builds from data is one row: its object name, its class, the container it
// sits in, its caption, the accessor pair it is bound to (by name, resolved through
// the link's accessor registry when the screen is built), its items, its conversion
// pair, its limits, its help context, the model and version rules that show or
// enable it, and a hook for the events the screen wires by hand. One builder
// (ScreenBuilder.h) turns a table into widgets; the behaviour lives in the bound
// controls and the screen's handlers, the hundreds of settings are rows.
//
// A table is a std::vector<TControlRow> built in code with designated initialisers:
//
//     {.Name = "FuelTrim", .Class = "TVykCombo", .Parent = "TabSheet13",
//      .Caption = "Fuel Trim", .Accessor = "FuelTrim",
//      .Items = items::Range(-100, 100, [](int i) { return QString::number(i) + "%"; }),
//      .Help = {"FUEL", "Fuel Trim", true}}

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "BoundControl.h"

class QObject;
class TVykComPort;

namespace quillon::screens {

// The byte, and the little-endian word, at a parameter location of a parameter image
// (ParameterImage[k] holds location 3072 + k); 0 outside the image. Every screen
// peeks at settings through these, so a location below or past the image never
// reads beyond it.
uint8_t ParameterByte(std::span<const uint8_t> ParameterImage, uint32_t Location);
uint16_t ParameterWord(std::span<const uint8_t> ParameterImage, uint32_t Location);

// What the model and version rules and the list builders look at: the model the
// screen is initialised for, the link's model and firmware version, and the
// parameter image (locations 3072 to 4095).
struct TUnitInfo
{
    uint16_t UnitType = 0;
    uint16_t ECUModel = 0;
    uint16_t ECUVersion = 0;
    std::span<const uint8_t> ParameterImage;

    // The byte at a parameter location; 0 outside the image.
    uint8_t Param(uint32_t Location) const;
    // UnitType as given, the rest from the link.
    static TUnitInfo Of(const TVykComPort &Port, uint16_t UnitType);
};

// A model or version rule: True shows (or enables), False hides (or disables),
// nothing leaves the control as it is.
using TViewRule = std::function<std::optional<bool>(const TUnitInfo &Unit)>;

// The items of a combo (texts, and the decimal raw value of each when the combo
// sends values rather than item numbers) or the buttons of a radio group.
struct TItems
{
    QStringList Texts{};
    QStringList Values{}; // empty: the item number is the raw value
};
using TItemsBuilder = std::function<TItems(const TUnitInfo &Unit, const TVykComPort &Port)>;

namespace items {
TItemsBuilder Fixed(QStringList Texts);
TItemsBuilder Valued(std::vector<std::pair<QString, int>> Items);
// One item for each i from First to Last: Text(i), and Value(i) as its raw value
// when Value is given.
TItemsBuilder Range(int First, int Last, std::function<QString(int)> Text, std::function<int(int)> Value = {});
} // namespace items

// The conversion pair of an edit or spin edit: raw value to shown text, and typed
// text to raw value.
struct TConversion
{
    TCalcBaseValue ToShown{};
    TCalcValueBase ToRaw{};
    explicit operator bool() const { return ToShown || ToRaw; }
};

namespace conversions {
// Shown = (raw - Offset) x Scale in Format; typed v gives Trunc(v x InverseScale) +
// Offset (refused with the range's message, ERangeError, outside a word), the product
// truncated as the text reads (TruncEntered: "2.55" x 100 is 255, not the 254 of
// floating point), so a value shown and entered again keeps its raw value. Text that
// is not a number leaves the raw value as it was.
TConversion Linear(double Scale, double InverseScale, int Offset, const QString &Format);
} // namespace conversions

// Help hover: the help window's screen code and context; Lock: releasing the right
// mouse button over the control locks the help text.
struct THelpContext
{
    QString Screen{};
    QString Context{};
    bool Lock = false;
    explicit operator bool() const { return !Screen.isEmpty(); }
};

// The design properties of a map grid row (class "TVykGrid"): its size and
// direction, limits, display formats and steps, and the grids it takes its
// headings from (ParentGrid) and passes heading and live-channel changes on to
// (LinkGrid), both by object name within the screen.
struct TGridDesign
{
    uint16_t MaxColumns = 48;    // data columns and rows the grid may hold
    uint16_t MaxRows = 32;
    int Columns = 0;             // a fixed size in data cells (0: from the axes or the parent grid)
    int Rows = 0;
    bool DescendingRows = true;  // grid row 1 holds the ECU's last row (the highest load)
    bool DescendingCols = false;
    bool Allowinsert = false;    // variable axes ending at the end marker; rows and columns may be inserted
    bool FixedHeadings = false;  // the screen writes the headings; a read fills the cells only
    bool FixedColumns = false;   // the column breakpoints come from OnGetColumnHeading
    bool Milliseconds = false;   // cells shown through the screen's cell conversion
    bool ReadOnly = false;
    bool Crosshairs = false;     // both live cross-hair directions shown
    uint16_t LowerLimit = 0;
    uint16_t UpperLimit = 255;
    double CellInc = 1;
    double ColHeadInc = 1;
    double RowHeadInc = 1;
    uint16_t ColMaxValue = 0;
    uint16_t RowMaxValue = 0;
    QString CellDisplay{};
    QString ColDisplay = QStringLiteral("###0");
    QString RowDisplay = QStringLiteral("##0");
    QString RecordType{};
    QString ParentGrid{};
    QString LinkGrid{};
};

// How a container places its children: side by side, one under the other, or as
// caption/control rows. Auto: tab sheets and panels side by side, group boxes as
// caption/control rows.
enum class TLayoutKind : uint8_t { Auto, Columns, Rows, Form };

struct TControlRow
{
    QString Name{};     // object name
    QString Class{};    // "TVYKEdit", "TVykCombo", "TTabSheet", ... (ScreenBuilder.h lists them)
    QString Parent{};   // the container's object name; empty: the screen's content area
    QString Caption{};  // label text beside the control, a tab's or group's caption, a button's text
    QString LabelName{}; // object name of the caption label (optional)

    // The accessor pair: Accessor "FuelTrim" binds GetFuelTrim and SetFuelTrim. Getter
    // or Setter names one side explicitly (a pair that breaks the pattern, or a
    // control with one side only).
    QString Accessor{};
    QString Getter{};
    QString Setter{};
    // Map grids: the axis accessor pairs of the column (engine speed) and row (load)
    // breakpoints, bound in their point form ("FuelRPM" binds GetFuelRPM/SetFuelRPM).
    QString ColumnAccessor{};
    QString RowAccessor{};

    TItemsBuilder Items{};
    TConversion Conversion{};
    int32_t TranslationMode = 0; // built-in conversion of edits and spin edits
    int32_t MinValue = 0;        // the control's clamps (0: none, as the controls take them)
    int32_t MaxValue = 0;
    double Increment = 0;        // spin edits: step (0: the control's own)
    int Decimals = -1;           // spin edits: shown decimals, and a real value type (-1: whole numbers)
    // Spin edits: every change of the shown value is brought into [first, second].
    std::optional<std::pair<double, double>> ChangeLimits{};
    // Spin edits: the values the control takes, in the units it shows; a step stops at
    // its ends, a typed value outside it is refused with the range's message.
    std::optional<quillon::bound::TValueRange> ShownRange{};
    bool ReadOnly = false;

    THelpContext Help{};
    TViewRule Visible{};
    TViewRule Enabled{};
    TLayoutKind Layout = TLayoutKind::Auto; // containers only
    // Takes the room its container has, beside others that do (page controls and map
    // grids always do).
    bool Fill = false;
    std::optional<TGridDesign> Grid{};      // map grids only (the defaults when none is given)

    // Runs once the control is made, configured and bound (in creation order); the
    // screen attaches its handlers here.
    std::function<void(QObject &Control)> Wire{};

    // The accessor names the row binds (empty when it binds none).
    QString GetterName() const;
    QString SetterName() const;
};

using TControlTable = std::vector<TControlRow>;

} // namespace quillon::screens
