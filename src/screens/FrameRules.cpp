/*
 * Holds the six screen kinds as constant records, plus pure functions over them and over the
 * configuration image. ScreenKinds lists the records in slot order, and FindScreenKind searches
 * that list. The gauge readers find a field at the gauge record's offset plus the field's offset,
 * and read it as a little-endian 32-bit value. GaugeShowDecision and FirstFreeGaugeSlot decide
 * from those reads.
 */
#include "FrameRules.h"

#include <cstring>

#include "ByteCodec.h"

namespace quillon::screens {

//                                    class               slot gauges chart raise  drop   show   load   once   showInit help  lock   copy/paste                   text gauge item    grids follow
const TScreenKind kAuxInputsScreen   {"TfrmAuxilaries",   0,   true,  false, true,  true,  false, false, true,  false,   true,  false, TGaugeCopyPaste::Clipboard, "Add Text Gauge"};
// Unlike the fuel and calibration screens, the ignition grids follow the second load source.
const TScreenKind kIgnitionScreen    {"TfrmIgnitionTune", 2,   true,  true,  false, false, false, true,  false, true,    true,  true,  TGaugeCopyPaste::Inert,     "Add Text Gauges", IgnitionLoadSourceLocation};
const TScreenKind kFuelScreen        {"TfrmFuelTune",     3,   true,  true,  false, false, true,  true,  false, true,    true,  true,  TGaugeCopyPaste::Hidden,    "Add Text Gauge", FuelLoadSourceLocation};
const TScreenKind kSetupScreen       {"TfrmSetup",        4,   false, false, true,  false, false, false, false, true,    false, false, TGaugeCopyPaste::Hidden,    "Add Text Gauge"};
const TScreenKind kCalibrationScreen {"TfrmTempCal",      5,   false, false, true,  false, false, false, false, true,    false, false, TGaugeCopyPaste::Hidden,    "Add Text Gauge", FuelLoadSourceLocation};
const TScreenKind kAuxOutputsScreen  {"TfrmAuxOutputs",   6,   true,  false, true,  true,  false, false, true,  false,   true,  false, TGaugeCopyPaste::Clipboard, "Add Text Gauge"};

std::span<const TScreenKind *const> ScreenKinds()
{
    // The order is slot order (0, 2, 3, 4, 5, 6); FindScreenKind returns the first record whose
    // class name matches.
    static const TScreenKind *const kinds[] = {&kAuxInputsScreen, &kIgnitionScreen,    &kFuelScreen,
                                               &kSetupScreen,     &kCalibrationScreen, &kAuxOutputsScreen};
    return kinds;
}

const TScreenKind *FindScreenKind(const char *ClassName)
{
    for (const TScreenKind *k : ScreenKinds())
        if (std::strcmp(k->ClassName, ClassName) == 0) return k;
    return nullptr;
}

// Panel1 is always kept; Panel2 and Panel3 both follow ChartPanels, so only the ignition and fuel
// screens keep all three groups.
TPanelGroups PanelGroups(const TScreenKind &Kind) { return {true, Kind.ChartPanels, Kind.ChartPanels}; }

int RestoredGaugePanelHeight(const TScreenKind &Kind, int Stored)
{
    // On a raising screen a stored 40 gives 100 and a stored 150 stays 150; other screens keep any
    // stored value.
    return Kind.RaiseGaugePanel && Stored < GaugePanelMinimumHeight ? GaugePanelMinimumHeight : Stored;
}

namespace {
int32_t GaugeField(std::span<const uint8_t> Config, int Slot, int Gauge, const char *Field)
{
    const size_t at = GaugeRecordOffset(Slot, Gauge) + TGaugeProperties::OffsetOf(Field);
    // All four bytes must lie inside the image, or the field reads as 0, which callers treat as a
    // free slot.
    return at + 4 <= Config.size() ? GetI32LE(Config, at) : 0;
}
} // namespace

int32_t SlotGaugeType(std::span<const uint8_t> Config, int Slot, int Gauge)
{
    return GaugeField(Config, Slot, Gauge, "GaugeType");
}
int32_t SlotGaugeLeft(std::span<const uint8_t> Config, int Slot, int Gauge)
{
    return GaugeField(Config, Slot, Gauge, "Left");
}
int32_t SlotGaugeTop(std::span<const uint8_t> Config, int Slot, int Gauge)
{
    return GaugeField(Config, Slot, Gauge, "Top");
}

TGaugeShow GaugeShowDecision(const TScreenKind &Kind, int32_t GaugeType, int32_t Left, int32_t Top, QSize Panel)
{
    // The type is tested before the position, so a free or unknown gauge is hidden wherever it
    // lies.
    if (GaugeType < 1 || GaugeType > 7) return TGaugeShow::Hide;
    // Only the right and bottom edges count: Left equal to the panel's width is already outside.
    if (Left >= Panel.width() || Top >= Panel.height())
        return Kind.DropGaugesOutsidePanel ? TGaugeShow::Drop : TGaugeShow::Skip;
    return TGaugeShow::Show;
}

int FirstFreeGaugeSlot(std::span<const uint8_t> Config, int Slot)
{
    // A negative GaugeType also counts as free; the tenth gauge window is never offered.
    for (int g = 0; g < GaugeSlots; ++g)
        if (SlotGaugeType(Config, Slot, g) <= 0) return g;
    return -1;
}

} // namespace quillon::screens
