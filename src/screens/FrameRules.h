#pragma once
// The screen frame's rules as data and pure functions: which screen owns which slot
// of the configuration image and how the six ECU screens differ, where a slot's
// window record and gauge records lie, which panel groups a screen keeps, what
// showing a slot's gauges does with each gauge, where a new gauge goes, the gauge
// panel's least height, and the lay-out beside the main window (LayOutBesideMain,
// ScreenProtocol.h). TScreenFrame (ScreenFrame.h) applies them to its widgets.

#include <QSize>

#include <cstddef>
#include <cstdint>
#include <span>

#include "ShellRecords.h"

#include "link/accessors/AccessorTable.h"

namespace quillon::screens {

// What the gauge menu's copy and paste items are on a screen.
enum class TGaugeCopyPaste : uint8_t {
    Hidden,       // both items hidden; they do nothing
    Inert,        // "Copy Gauges" shown and does nothing; "Paste Gauges" disabled
    Clipboard,    // "Copy Gauges" copies the whole configuration image; "Paste Gauges" disabled
};

// How one ECU screen uses the frame.
struct TScreenKind
{
    const char *ClassName;
    int FormNumber;                // its slot of the configuration image
    bool HostsGauges;              // the gauge panel with its menu and ten gauge windows
    bool ChartPanels;              // Panel2 and PageControl2 in the Panel2 and Panel3 groups
    bool RaiseGaugePanel;          // a restored gauge panel is at least 100 pixels high
    bool DropGaugesOutsidePanel;   // a gauge lying outside the panel is dropped (else skipped)
    bool ShowFormOnSave;           // the ShowForm flag a stored layout carries
    bool TracksLoadSource;         // the axes follow the fuel load source (location 3507)
    bool InitializeOnce;           // only the first InitializeScreen restores; later ones reset lists
    bool ShowRunsInitializeScreen; // showing the screen restores its layout
    bool GaugePanelHelp;           // "GLOBAL" / "User Defined Gauges" on the gauge panel
    bool GaugePanelHelpLock;       // and a right-button release there locks the help
    TGaugeCopyPaste CopyPaste;
    const char *TextGaugeCaption;  // the menu item that adds a text gauge
    // The load source (its location) whose change the data module announces and whose
    // grids' headings and axes then are rebuilt (SetGridDisplay); 0: none.
    uint32_t GridLoadSource = 0;
};

// The six ECU screens.
extern const TScreenKind kAuxInputsScreen;   // TfrmAuxilaries, slot 0
extern const TScreenKind kIgnitionScreen;    // TfrmIgnitionTune, slot 2
extern const TScreenKind kFuelScreen;        // TfrmFuelTune, slot 3
extern const TScreenKind kSetupScreen;       // TfrmSetup, slot 4
extern const TScreenKind kCalibrationScreen; // TfrmTempCal, slot 5
extern const TScreenKind kAuxOutputsScreen;  // TfrmAuxOutputs, slot 6
std::span<const TScreenKind *const> ScreenKinds();
// By class name; nullptr for a class that is not one of the six.
const TScreenKind *FindScreenKind(const char *ClassName);

// The fuel load-source location the fuel and ignition screens watch.
inline constexpr uint32_t FuelLoadSourceLocation = accessors::RowOf(accessors::row_LoadSource1).Location;
// The ignition load source, which the ignition screen's grids follow.
inline constexpr uint32_t IgnitionLoadSourceLocation = accessors::RowOf(accessors::row_LoadSource2).Location;
// A screen holds at most nine gauges; its tenth gauge window serves no slot.
inline constexpr int GaugeSlots = 9;
inline constexpr int GaugeWindows = 10;
// The gauge clipboard of the aux screens, and the part of it a paste copies back.
inline constexpr size_t GaugeClipboardSize = 71680;
// The least height of a restored gauge panel on the screens that raise it.
inline constexpr int GaugePanelMinimumHeight = 100;

// Byte offsets inside the configuration image.
constexpr size_t WindowRecordOffset(int Slot) { return FormParametersOffset(size_t(Slot)); }
constexpr size_t GaugeRecordOffset(int Slot, int Gauge) { return GaugePropertiesOffset(size_t(Slot), size_t(Gauge)); }

// The window record's panel groups a screen restores and stores.
struct TPanelGroups
{
    bool Panel1 = true;  // GaugePanel
    bool Panel2 = false; // Panel2, the chart area
    bool Panel3 = false; // PageControl2, the table pages
    bool operator==(const TPanelGroups &) const = default;
};
TPanelGroups PanelGroups(const TScreenKind &Kind);

// The gauge panel's height after a restore from a stored height.
int RestoredGaugePanelHeight(const TScreenKind &Kind, int Stored);

// A gauge record's GaugeType, Left and Top, read from the image.
int32_t SlotGaugeType(std::span<const uint8_t> Config, int Slot, int Gauge);
int32_t SlotGaugeLeft(std::span<const uint8_t> Config, int Slot, int Gauge);
int32_t SlotGaugeTop(std::span<const uint8_t> Config, int Slot, int Gauge);

// What showing the slot's gauges does with one gauge.
enum class TGaugeShow : uint8_t {
    Hide, // not a gauge type that is shown (0 free, or outside 1..7): its window is hidden
    Skip, // it lies outside the gauge panel: left as it is
    Drop, // it lies outside the gauge panel: its slot is freed
    Show, // bound to its window and built
};
TGaugeShow GaugeShowDecision(const TScreenKind &Kind, int32_t GaugeType, int32_t Left, int32_t Top, QSize Panel);

// The slot a new gauge goes in: the first whose GaugeType is not above 0; -1 when all
// nine are in use.
int FirstFreeGaugeSlot(std::span<const uint8_t> Config, int Slot);

} // namespace quillon::screens
