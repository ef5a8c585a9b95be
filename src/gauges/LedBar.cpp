/*
 * Turns a bar's settings and position into per-LED lit flags and colours with plain functions;
 * TLEDBar keeps those states and paints them. Every setter clamps the position and recomputes the
 * states before asking for a repaint, as paintEvent only reads the kept states.
 */
#include "LedBar.h"

#include <QPainter>

#include <algorithm>

namespace quillon::gauges {

int ClampLEDPosition(const TLEDBarProps &P, int Position)
{
    // std::clamp needs its lower bound not above its upper, so a reversed range gives the minimum.
    if (P.Maximum <= P.Minimum) return P.Minimum;
    return std::clamp(Position, P.Minimum, P.Maximum);
}

TColor DimColour(TColor Colour, int Contrast)
{
    const uint32_t rgb = ColorToRGB(Colour);
    // Contrast 9 keeps a tenth of each channel: 200 becomes 20.
    const int keep = 10 - std::clamp(Contrast, 0, 10);
    auto ch = [&](int shift) { return ((int(rgb >> shift) & 0xFF) * keep / 10) << shift; };
    return TColor(ch(0) | ch(8) | ch(16));
}

std::vector<TLEDState> LEDStates(const TLEDBarProps &P, int Position)
{
    std::vector<TLEDState> out;
    if (P.LEDCount < 1) return out;
    out.resize(size_t(P.LEDCount));
    const int64_t range = int64_t(P.Maximum) - P.Minimum;
    int lit = 0;
    // Truncated, in 64 bits: on 0..100 with 10 LEDs, position 55 lights 5.
    if (range > 0) lit = int((int64_t(ClampLEDPosition(P, Position)) - P.Minimum) * P.LEDCount / range);
    // Sections start where the settings say, kept on the scale and in order.
    const int s2 = range > 0 ? std::clamp(P.Section2Start, P.Minimum, P.Maximum) : P.Minimum;
    const int s3 = range > 0 ? std::clamp(P.Section3Start, s2, P.Maximum) : P.Minimum;
    for (int i = 0; i < P.LEDCount; ++i) {
        const double from = P.Minimum + double(range) * i / P.LEDCount;
        // An LED takes the section its lower edge falls in: with the defaults LED 2 starts at 20,
        // section 1.
        const TColor c = from < s2 ? P.Section1Colour : from < s3 ? P.Section2Colour : P.Section3Colour;
        // At the minimum lit is 0, so single mode shows no LED.
        const bool on = P.SingleLed ? (i == lit - 1) : (i < lit);
        out[size_t(i)] = {on, on ? c : DimColour(c, P.Contrast)};
    }
    return out;
}

} // namespace quillon::gauges

using namespace quillon;
using namespace quillon::gauges;

TLEDBar::TLEDBar(QWidget *AOwner) : QWidget(AOwner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    FStates = LEDStates(F, FPosition);
}

void TLEDBar::SetProps(const TLEDBarProps &P)
{
    F = P;
    // The new range may not hold the old position.
    FPosition = ClampLEDPosition(F, FPosition);
    FStates = LEDStates(F, FPosition);
    update();
}

void TLEDBar::SetPosition(int Value)
{
    Value = ClampLEDPosition(F, Value);
    if (Value == FPosition) return;
    FPosition = Value;
    std::vector<TLEDState> states = LEDStates(F, FPosition);
    // Positions within one LED step give equal states and skip the repaint.
    if (states.size() == FStates.size() &&
        std::equal(states.begin(), states.end(), FStates.begin(),
                   [](const TLEDState &a, const TLEDState &b) { return a.Lit == b.Lit && a.Colour == b.Colour; }))
        return;
    FStates = std::move(states);
    update();
}

void TLEDBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(F.BorderColour));
    const int n = int(FStates.size());
    if (n == 0) return;
    const int gap = 2, margin = 3;
    const QRect area = rect().adjusted(margin, margin, -margin, -margin);
    const int along = F.Vertical ? area.height() : area.width();
    for (int i = 0; i < n; ++i) {
        // LED i covers [a0, a1) along the bar, from the scale start.
        const int a0 = along * i / n, a1 = along * (i + 1) / n - gap;
        if (a1 <= a0) continue;
        const QRect led = F.Vertical ? QRect(area.left(), area.bottom() - a1 + 1, area.width(), a1 - a0)
                                     : QRect(area.left() + a0, area.top(), a1 - a0, area.height());
        p.fillRect(led, ColorToQColor(FStates[size_t(i)].Colour));
    }
}

#include "moc_LedBar.cpp"
