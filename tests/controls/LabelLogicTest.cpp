// The bound label's decisions, without a widget: live captions thinned by ReadDelta,
// the chain of linked labels, and reads of its own location.
#include <gtest/gtest.h>

#include "BoundTestUtil.h"
#include "LinkFixture.h"
#include "platform/NumberFormat.h"

using namespace boundtest;

TEST(BoundLabel, ReadDeltaThinsCaptionRefreshes)
{
    // Each case pairs a ReadDelta with the calls, counted from 1, on which the caption is set:
    // delta 3 sets it on call 4 and then every third call (7, 10), delta 1 on every call after the
    // first, and delta 0 on every call.
    struct Case { uint16_t delta; std::vector<int> refreshedOn; };
    const Case cases[] = {
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {1, {2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {3, {4, 7, 10}},
    };
    TVykComPort port;
    for (const auto &c : cases) {
        // A fresh label per case, so its call count and captionSets start from zero, while the one
        // port is shared across cases.
        FakeLabel label;
        label.SetECU_ComPort(&port);
        label.SetReadDelta(c.delta);
        std::vector<int> refreshed;
        for (int call = 1; call <= 10; ++call) {
            port.SetGaugeData(5, call * 10);
            const int before = label.captionSets;
            // The value comes back on every call whatever the delta, so only a rise in captionSets
            // marks a refresh.
            EXPECT_DOUBLE_EQ(label.ReadFromGaugeData(5), port.ReadGaugeData(5));  // read every time
            if (label.captionSets > before) refreshed.push_back(call);
        }
        EXPECT_EQ(refreshed, c.refreshedOn) << "delta " << c.delta;
    }
}

TEST(BoundLabel, LiveCaptionAndTheChain)
{
    TVykComPort port;
    port.SetGaugeData(3, 1234);
    FakeLabel a, b, c;
    a.SetECU_ComPort(&port);
    c.SetECU_ComPort(&port);
    // The chain runs a to b to c. b has no port, so it shows nothing but still passes the read on
    // to c.
    a.SetLinkLabel(&b);
    b.SetLinkLabel(&c);
    c.OnAfterReadFromECU = [](double v, QString &text) { text = QStringLiteral("%1 rpm").arg(v); };
    EXPECT_DOUBLE_EQ(a.ReadFromGaugeData(3), port.ReadGaugeData(3));
    EXPECT_EQ(a.caption, quillon::FloatToStr(port.ReadGaugeData(3)));
    EXPECT_EQ(b.captionSets, 0);  // no link: nothing shown, the chain goes on
    EXPECT_EQ(c.caption, QStringLiteral("%1 rpm").arg(port.ReadGaugeData(3)));
    // A chain that loops back ends.
    c.SetLinkLabel(&a);
    // With c linked back to a, one more read from a sets a's and c's captions once each, so each
    // label in the loop is visited once per read.
    a.ReadFromGaugeData(3);
    EXPECT_EQ(a.captionSets, 2);
    EXPECT_EQ(c.captionSets, 2);
    // Without a port, b's own read returns 0.
    EXPECT_DOUBLE_EQ(b.ReadFromGaugeData(3), 0);
}

class BoundLabelOnLink : public LinkFixture {};

TEST_F(BoundLabelOnLink, ReadsItsLocationOnlyWhileAttached)
{
    // The label reads 3490 + 10 = 3500, the same address its 8-bit linked label reads. The word
    // 0x1234 therefore shows as 4660 here and as its high byte there.
    sim.WriteWordBE(quillon::ecusim::Space::OnChip, 0x13F000 + 3500, 0x1234);
    FakeLabel label, linked;
    label.SetECU_ComPort(&port);
    label.SetECU_MemLocation(3490);
    label.SetECU_MemOffset(10);
    label.SetECU_MemType(mtOnboard16);
    label.SetLinkLabel(&linked);
    linked.SetECU_ComPort(&port);
    linked.SetECU_MemLocation(3500);
    linked.SetECU_MemType(mtOnboard8);
    linked.OnAfterReadFromECU = [](double v, QString &text) { text = QStringLiteral("0x%1").arg(int(v), 0, 16); };
    EXPECT_DOUBLE_EQ(label.ReadFromECU(), double(0x1234));
    EXPECT_EQ(label.caption, QStringLiteral("4660"));
    EXPECT_TRUE(label.enabled);
    EXPECT_EQ(linked.caption, QStringLiteral("0x12"));  // the high byte, big-endian on the ECU
    port.Attach(false);
    // The log is cleared after detaching, so an empty log shows that the detached read sent no
    // request.
    sim.ClearLog();
    label.caption.clear();
    EXPECT_DOUBLE_EQ(label.ReadFromECU(), 0);
    EXPECT_TRUE(label.caption.isEmpty());
    EXPECT_TRUE(sim.RequestLog().empty());
}
