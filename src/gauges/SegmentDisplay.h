#pragma once
// TSegmentDisplay: the seven-segment gauge, a group of digits with a fixed number of
// decimals. What each digit shows is a plain function so tests check it without a
// display.

#include "TColor.h"

#include <QWidget>

#include <cstdint>
#include <vector>

namespace quillon::gauges {

struct TSegmentProps
{
    int Digits = 5;         // digits before the decimal point
    int Decimals = 2;       // digits after it
    TColor OnColour = clWhite;
    TColor OffColour = clBlack;
    TColor OutlineColour = clBlack;
    TColor BackColour = clBlack;
    bool LeadingZeros = false;
};

struct TSegmentCell
{
    char Symbol = ' ';  // '0'..'9', '-' or ' '
    bool Point = false; // the decimal point after this digit is lit
};

// The digits that show Value. A value too wide for the digits shows dashes in every
// digit rather than a wrong number.
std::vector<TSegmentCell> SegmentCells(const TSegmentProps &P, double Value);
// Segments a to g (bits 0 to 6) lit for a symbol.
uint8_t SegmentMask(char Symbol);

} // namespace quillon::gauges

class TSegmentDisplay : public QWidget
{
    Q_OBJECT
public:
    explicit TSegmentDisplay(QWidget *AOwner = nullptr);

    const quillon::gauges::TSegmentProps &Props() const { return F; }
    void SetProps(const quillon::gauges::TSegmentProps &P);
    // Lit, unlit and outline colours together (they change with the value's band).
    void SetColours(quillon::TColor On, quillon::TColor Off, quillon::TColor Outline);

    double Value() const { return FValue; }
    // Repaints only when what the digits show changes.
    void SetValue(double Value);
    const std::vector<quillon::gauges::TSegmentCell> &Cells() const { return FCells; }

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    quillon::gauges::TSegmentProps F;
    double FValue = 0;
    std::vector<quillon::gauges::TSegmentCell> FCells;
};
