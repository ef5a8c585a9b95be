#pragma once
// The decisions of the bound label TVYKLabel, apart from the widget: reading its own
// ECU location or a live channel, thinning caption refreshes with ReadDelta, and
// following the LinkLabel chain.

#include "BoundControl.h"

namespace quillon::bound {

class TLabelLogic : public TBoundControl
{
public:
    // May rewrite the caption text for the value read.
    using TAfterReadFromECU = std::function<void(double DataValue, QString &CaptionText)>;
    TAfterReadFromECU OnAfterReadFromECU;

    // Caption refresh divider for live values: 0 refreshes on every call, n on every
    // n-th call after the first n.
    uint16_t ReadDelta() const { return FReadDelta; }
    void SetReadDelta(uint16_t Value) { FReadDelta = Value; }
    // The next label of the chain, read right after this one.
    TLabelLogic *LinkLabel() const { return FLinkLabel; }
    void SetLinkLabel(TLabelLogic *Value) { FLinkLabel = Value; }

    // Reads ECU_MemLocation + ECU_MemOffset while an ECU is attached and shows it, then
    // lets the chain read. Returns the value read here, 0 when nothing was read.
    double ReadFromECU();
    // Shows live channel Index (thinned by ReadDelta), then asks the chain for the same
    // channel. Returns the channel's value, 0 without a link.
    double ReadFromGaugeData(int Index);

protected:
    TLabelLogic() : TBoundControl(quillon::clBtnFace) {}

    virtual void SetViewCaption(const QString &Text) = 0;
    virtual void EnableView() = 0;

private:
    double ReadOwnLocation();
    double ReadOwnChannel(int Index);
    // Runs Read on this label and then on each label of the chain, each once, so a
    // chain that loops back ends instead of running for ever.
    template <class F> double Chain(F Read);

    uint16_t FReadDelta = 0;
    TLabelLogic *FLinkLabel = nullptr;
    int FReadNumber = 1;
};

} // namespace quillon::bound
