#include "GaugeRecord.h"

namespace quillon::gauges {

TGaugeProperties LoadGauge(TGaugeRecordView View)
{
    if (View.size() != TGaugeProperties::Size) return {};
    return TGaugeProperties::Read(View);
}

void StoreGauge(TGaugeRecordView View, const TGaugeProperties &Record)
{
    if (View.size() != TGaugeProperties::Size) return;
    Record.Write(View);
}

TGaugeRecordView GaugeSlot(std::span<uint8_t> ConfigImage, int FormNumber, int Slot)
{
    if (FormNumber < 0 || size_t(FormNumber) >= ConfigFormCount || Slot < 0 ||
        size_t(Slot) >= GaugeSlotsPerScreen)
        return {};
    const size_t off = GaugePropertiesOffset(size_t(FormNumber), size_t(Slot));
    if (off + TGaugeProperties::Size > ConfigImage.size()) return {};
    return ConfigImage.subspan(off, TGaugeProperties::Size);
}

namespace {

struct TNewGaugeRow
{
    int32_t Height, Width;
    float Min, Max, Percent1, Percent2;
    int32_t Labels, Ticks;
    bool Flags; // ShowTitle, ShowScale, ShowTextValue, Zones
    uint8_t Digits, Decimals;
    TColor Zone[4];
    TColor ZoneOff[3];
    TColor Tick, Text, Back;
    uint8_t Contrast;
    const char *Format;
};

// One row per gauge type that has a visual.
const TNewGaugeRow *NewGaugeRow(int32_t GaugeType)
{
    static const TNewGaugeRow LEDBar{90, 150, 0, 100, 25, 50, 7, 10, true, 0, 0,
                                     {clLime, clGreen, clRed, clBlack}, {clGreen, clOlive, clMaroon},
                                     clWhite, clBlack, clBtnFace, 9, "####0"};
    static const TNewGaugeRow Dial{150, 150, 0, 100, 25, 50, 5, 10, true, 0, 0,
                                   {clRed, clBlack, clBlack, clGaugeOrange}, {clBlack, clBlack, clBlack},
                                   clBlack, clBlack, clSilver, 0, "####0"};
    static const TNewGaugeRow Number{90, 150, 0, 0, 0, 0, 0, 0, false, 7, 2,
                                     {clBlack, clBlack, clBlack, clBlack}, {clGray, clBlack, clBlack},
                                     clBlack, clBlack, clBtnFace, 0, "####0.00"};
    static const TNewGaugeRow Segment{150, 300, 0, 0, 0, 0, 0, 0, false, 5, 2,
                                      {clWhite, clBlack, clBlack, clBlack}, {clBlack, clBlack, clBlack},
                                      clBlack, clLime, clBlack, 0, "####0.00"};
    switch (GaugeType) {
    case GaugeTypeLEDBar: return &LEDBar;
    case GaugeTypeDial: return &Dial;
    case GaugeTypeNumber: return &Number;
    case GaugeTypeSevenSegment: return &Segment;
    default: return nullptr;
    }
}

} // namespace

bool FillNewGaugeDefaults(TGaugeProperties &r, int32_t GaugeType, int MouseX, int MouseY)
{
    const TNewGaugeRow *d = NewGaugeRow(GaugeType);
    if (!d) return false;
    r.GaugeActive = true;
    r.Left = MouseX;
    r.Top = MouseY;
    r.GaugeType = GaugeType;
    r.ChannelNumber = 0;
    r.Height = d->Height;
    r.Width = d->Width;
    r.Min = d->Min;
    r.Max = d->Max;
    r.Percent1 = d->Percent1;
    r.Percent2 = d->Percent2;
    r.Divider = 1;
    r.NumberofLables = d->Labels;
    r.NumberofTicks = d->Ticks;
    // A number is nothing without its title: a new number gauge says which channel it shows.
    r.ShowTitle = d->Flags || GaugeType == GaugeTypeNumber;
    r.ShowScale = d->Flags;
    r.ShowTextValue = d->Flags;
    r.Zones = d->Flags;
    r.NumberOfDigits = d->Digits;
    r.NumberOfDecimals = d->Decimals;
    r.ColorZone1 = d->Zone[0];
    r.ColorZone2 = d->Zone[1];
    r.ColorZone3 = d->Zone[2];
    r.ColorZone4 = d->Zone[3];
    r.ColorZone1_Off = d->ZoneOff[0];
    r.ColorZone2_Off = d->ZoneOff[1];
    r.ColorZone3_Off = d->ZoneOff[2];
    r.TickColor = d->Tick;
    r.TextColor = d->Text;
    r.BackColor = d->Back;
    SetRecordText(r.NumberFormat, QString::fromLatin1(d->Format));
    if (GaugeType == GaugeTypeLEDBar || GaugeType == GaugeTypeDial) {
        r.LEDContrast = d->Contrast;
        r.BorderColor = clBlack;
    }
    if (GaugeType == GaugeTypeDial) {
        r.Angle = 270;
        r.OffsetAngle = 135;
        r.LabelsOffset = 15;
        r.LabelsInside = true;
    }
    return true;
}

} // namespace quillon::gauges
