#pragma once
// TLEDBar: the LED bar gauge, a row (or column) of LEDs lit from the scale start up
// to the position, in three coloured sections. Unlit LEDs show their section's
// colour dimmed by the contrast. The LED logic is a plain function so tests check it
// without a display.

#include "TColor.h"

#include <QWidget>

#include <vector>

namespace quillon::gauges {

struct TLEDBarProps
{
    bool Vertical = false;   // runs upwards, else to the right
    int LEDCount = 10;
    int Minimum = 0;
    int Maximum = 100;
    int Section2Start = 25;  // scale units
    int Section3Start = 50;
    TColor Section1Colour = clLime;
    TColor Section2Colour = clYellow;
    TColor Section3Colour = clRed;
    int Contrast = 9;        // 0: unlit LEDs as bright as lit ones, 10: black
    bool SingleLed = false;  // light only the LED at the position
    TColor BorderColour = clBtnFace;
};

struct TLEDState
{
    bool Lit = false;
    TColor Colour = clBlack; // as drawn
};

// The position held between the bar's minimum and maximum.
int ClampLEDPosition(const TLEDBarProps &P, int Position);
// The LEDs from the scale start, for Position. No LEDs for a count below 1.
std::vector<TLEDState> LEDStates(const TLEDBarProps &P, int Position);
// A colour dimmed for an unlit LED.
TColor DimColour(TColor Colour, int Contrast);

} // namespace quillon::gauges

class TLEDBar : public QWidget
{
    Q_OBJECT
public:
    explicit TLEDBar(QWidget *AOwner = nullptr);

    const quillon::gauges::TLEDBarProps &Props() const { return F; }
    void SetProps(const quillon::gauges::TLEDBarProps &P);

    int Position() const { return FPosition; }
    // Held on the scale; repaints only when the lit LEDs change.
    void SetPosition(int Value);

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    quillon::gauges::TLEDBarProps F;
    int FPosition = 0;
    std::vector<quillon::gauges::TLEDState> FStates;
};
