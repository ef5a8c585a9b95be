// The ECU session on its own: the identity of the ECU the tune and the pending work
// belong to outlives every loss, the copy of what the ECU holds does not, and an ECU
// that answers with another identity is never taken for the owner.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EcuImagesFixture.h"
#include "EcuSession.h"
#include "TuneParts.h"
#include "ParamImage.h"

namespace ecu_session_unit_test {

std::array<uint8_t, 18> Version(uint8_t Model, uint8_t Firmware, uint8_t Release = 0, uint8_t Build = 1)
{
    std::array<uint8_t, 18> v{};
    v[0] = Model, v[1] = Firmware, v[2] = Release, v[3] = Build;
    return v;
}

TCalMemory Cal(uint16_t Serial, uint8_t MacLast = 0x55)
{
    TCalMemory c{};
    c.PELLAMRestriction = 230;
    c.IPAddr = {127, 0, 8, 21};
    c.MACAddr = {0x02, 0x51, 0x17, 0x33, 0x44, MacLast};
    c.SerialYear = 24;
    c.Serial = Serial;
    return c;
}

// An ECU attached with its identity read, holding one byte known at 100 on chip and off.
void Attach(TEcuSession &S, const std::array<uint8_t, 18> &V, const TCalMemory &C)
{
    S.NoteVersionBlock(V);
    S.NoteCalBlock(C);
    S.NoteHolds(true, 0x13FC10, std::array<uint8_t, 1>{100});
    S.NoteHolds(false, 4000, std::array<uint8_t, 1>{100});
}

bool CopyEmpty(const TEcuSession &S)
{
    return !S.HoldsKnown(true, 0x13FC10, 1) && !S.HoldsKnown(false, 4000, 1);
}

// The ways another ECU, or the same one, can stand behind the link after the first
// was read and taken as the tune's; whether each is the owner again.
struct Way
{
    const char *Name;
    bool Loss;              // the link lost it (or off line, another destination) first
    std::array<uint8_t, 18> V;
    TCalMemory C;
    bool Owner;
};

TEST(EcuSessionUnit, TheOwnersIdentityOutlivesALossAndOnlyItsOwnIdentityIsTheOwner)
{
    const std::array<uint8_t, 18> v22 = Version(161, 22);
    const TCalMemory first = Cal(12345);
    TCalMemory otherAddress = first;
    otherAddress.IPAddr = {127, 0, 8, 22};
    TCalMemory lockedAgain = first; // the link's own writes are not the identity
    lockedAgain.TuneLock = {1, 2, 3, 4};
    lockedAgain.UpdateFlag = 2;
    const Way ways[] = {
        {"SameEcuBackAfterALoss", true, v22, first, true},
        {"SameEcuLockWritten", false, v22, lockedAgain, true},
        {"AnotherSerialSameAddress", true, v22, Cal(12346), false},
        {"AnotherMac", true, v22, Cal(12345, 0x56), false},
        {"AnotherSerialNoLoss", false, v22, Cal(12346), false},
        {"AnotherAddress", true, v22, otherAddress, false},
        {"AnotherFirmware", true, Version(161, 16), first, false},
        {"AnotherRelease", false, Version(161, 22, 3), first, false},
        {"AnotherModel", true, Version(81, 22), first, false},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.Name);
        TEcuSession s;
        EXPECT_TRUE(s.OwnerAttached()) << "no owner yet: no work belongs to another";
        EXPECT_FALSE(s.Adopt()) << "no identity read: nothing to adopt";
        Attach(s, v22, first);
        ASSERT_TRUE(s.Adopt());
        ASSERT_TRUE(s.OwnerAttached());
        ASSERT_TRUE(s.HoldsKnown(true, 0x13FC10, 1));

        if (w.Loss) {
            s.Lose();
            EXPECT_TRUE(CopyEmpty(s));
            EXPECT_FALSE(s.AttachedKnown());
            ASSERT_TRUE(s.Owner().has_value()) << "the identity stays to compare";
            EXPECT_FALSE(s.OwnerAttached()) << "not known to be the owner until its identity is read";
            // Bytes read after the loss are the ECU's there now.
            s.NoteHolds(false, 4000, std::array<uint8_t, 1>{100});
        }
        s.NoteVersionBlock(w.V);
        s.NoteCalBlock(w.C);
        ASSERT_TRUE(s.AttachedKnown());
        EXPECT_EQ(s.OwnerAttached(), w.Owner);
        // Another identity without a loss between: what was known is of another ECU.
        if (!w.Loss) {
            EXPECT_EQ(CopyEmpty(s), !w.Owner);
        }
        // The owner is still the first ECU until the tuner takes this one.
        EXPECT_EQ(s.Owner()->Serial(), QStringLiteral("24.12345"));
        if (!w.Owner) {
            ASSERT_TRUE(s.Adopt());
            EXPECT_TRUE(s.OwnerAttached());
        }
    }
}

TEST(EcuSessionUnit, TheIdentityNamesSerialAndFirmwareAndTheModelWhereItDiffers)
{
    TEcuSession s;
    Attach(s, Version(161, 22), Cal(12345));
    ASSERT_TRUE(s.Adopt());
    s.Lose();
    TCalMemory other = Cal(9);
    other.SerialYear = 25;
    s.NoteVersionBlock(Version(81, 7, 2));
    s.NoteCalBlock(other);
    const TEcuSession::TIdentity owner = *s.Owner();
    const TEcuSession::TIdentity attached = *s.Attached();
    EXPECT_EQ(owner.Text(), QStringLiteral("serial 24.12345, firmware 22.0"));
    EXPECT_EQ(attached.Text(&owner), QStringLiteral("serial 25.9, firmware 7.2, model 81"));
    EXPECT_EQ(owner.Text(&owner), QStringLiteral("serial 24.12345, firmware 22.0"));
}

TEST(EcuSessionUnit, TheOwnersCalibrationBlockFollowsWhatTheLinkWritesIntoIt)
{
    TEcuSession s;
    Attach(s, Version(161, 22), Cal(12345));
    ASSERT_TRUE(s.Adopt());
    // The tuner gives the ECU a new serial: it is still the tune's ECU, after a loss too.
    s.CalRewritten(Cal(777));
    EXPECT_TRUE(s.OwnerAttached());
    EXPECT_TRUE(s.HoldsKnown(false, 4000, 1)) << "rewriting the identity is no other ECU";
    s.Lose();
    s.NoteVersionBlock(Version(161, 22));
    s.NoteCalBlock(Cal(777));
    EXPECT_TRUE(s.OwnerAttached());

    // Written into another ECU than the owner, the owner stays as it was.
    s.Lose();
    s.NoteVersionBlock(Version(161, 22));
    s.NoteCalBlock(Cal(5));
    ASSERT_FALSE(s.OwnerAttached());
    s.CalRewritten(Cal(777));
    EXPECT_TRUE(s.OwnerAttached()) << "it says the owner's identity now";
    EXPECT_EQ(s.Owner()->Serial(), QStringLiteral("24.777"));
}

TEST(EcuSessionUnit, TheCopyKnowsWhatWasReadAndForgetsOnlyBytesAnUnsureWriteMayHaveChanged)
{
    TEcuSession s;
    const std::vector<uint8_t> read{1, 2, 3, 4};
    s.NoteHolds(false, 100, read);
    EXPECT_TRUE(s.KnownToHold(false, 100, read));
    EXPECT_FALSE(s.KnownToHold(false, 100, std::vector<uint8_t>{1, 2, 3, 5}));
    EXPECT_FALSE(s.HoldsKnown(false, 99, 2)) << "a byte never read is not known";
    // A write of {1, 9, 3, 9} that may not have landed: bytes sent as held stay known.
    s.ForgetHolds(false, 100, std::vector<uint8_t>{1, 9, 3, 9});
    EXPECT_TRUE(s.HoldsKnown(false, 100, 1));
    EXPECT_FALSE(s.HoldsKnown(false, 101, 1));
    EXPECT_TRUE(s.HoldsKnown(false, 102, 1));
    EXPECT_FALSE(s.HoldsKnown(false, 103, 1));
    // The copy's edges: the on-chip space starts at block 3, the off-chip ends after
    // the translation records.
    s.NoteHolds(true, quillon::tune::HeldFirst(true) - 1, std::vector<uint8_t>{7, 8});
    EXPECT_FALSE(s.KnownToHold(true, quillon::tune::HeldFirst(true) - 1, std::vector<uint8_t>{7}));
    EXPECT_TRUE(s.KnownToHold(true, quillon::tune::HeldFirst(true), std::vector<uint8_t>{8}));
    s.NoteHolds(false, quillon::tune::HeldEnd(false) - 1, std::vector<uint8_t>{7, 8});
    EXPECT_TRUE(s.KnownToHold(false, quillon::tune::HeldEnd(false) - 1, std::vector<uint8_t>{7}));
    EXPECT_FALSE(s.HoldsKnown(false, quillon::tune::HeldEnd(false), 1));
    s.Reset();
    EXPECT_FALSE(s.HoldsKnown(false, 100, 1));
    EXPECT_FALSE(s.Owner().has_value());
}

// What was known of the tune's own ECU when it was lost is what its return is compared
// with (a re-flashed ECU says the same identity but holds other bytes): another ECU that
// answers and goes meanwhile leaves it, unless the tuner made that ECU the tune's.
TEST(EcuSessionUnit, WhatWasKnownOfTheOwnerBeforeALossOutlivesAnotherEcusVisit)
{
    const std::array<uint8_t, 18> v22 = Version(161, 22);
    const TCalMemory first = Cal(12345), other = Cal(12346);
    for (const bool otherAdopted : {false, true}) {
        SCOPED_TRACE(otherAdopted ? "the other ECU made the tune's" : "the other ECU not the tune's");
        TEcuSession s;
        Attach(s, v22, first);
        ASSERT_TRUE(s.Adopt());
        s.Lose();
        s.NoteVersionBlock(v22);
        s.NoteCalBlock(other);
        s.NoteHolds(false, 4000, std::array<uint8_t, 1>{7});
        if (otherAdopted) {
            ASSERT_TRUE(s.Adopt());
        }
        EXPECT_FALSE(s.HeldBeforeLoss(false, 4000).has_value()) << "another ECU is not compared with the first";
        s.Lose();

        const TCalMemory &back = otherAdopted ? other : first;
        s.NoteVersionBlock(v22);
        s.NoteCalBlock(back);
        ASSERT_TRUE(s.OwnerAttached());
        EXPECT_EQ(s.HeldBeforeLoss(false, 4000), std::optional<uint8_t>(otherAdopted ? 7 : 100));
        EXPECT_EQ(s.HeldBeforeLoss(true, 0x13FC10), otherAdopted ? std::nullopt : std::optional<uint8_t>(100));

        // Back briefly, it is read somewhere else, then lost again: both are kept.
        s.NoteHolds(false, 5000, std::array<uint8_t, 1>{50});
        s.Lose();
        s.NoteVersionBlock(v22);
        s.NoteCalBlock(back);
        EXPECT_EQ(s.HeldBeforeLoss(false, 5000), std::optional<uint8_t>(50));
        EXPECT_EQ(s.HeldBeforeLoss(false, 4000), std::optional<uint8_t>(otherAdopted ? 7 : 100));
    }
}

// How current a held byte is: another writer may write the ECU between any two
// commands, so a byte is current only for the command that read it or wrote it, the
// program's own confirmed write included.
TEST(EcuSessionUnit, AHeldByteIsCurrentOnlyForTheCommandThatReadOrWroteIt)
{
    constexpr uint32_t kAt = 4000;
    const std::array<uint8_t, 1> held{100}, other{101};
    struct Case
    {
        const char *Name;
        std::function<void(TEcuSession &)> Steps;
        bool Current;
    };
    const Case cases[] = {
        {"read some time ago", [&](TEcuSession &s) { s.NoteHolds(false, kAt, held); }, false},
        {"read for the command under way",
         [&](TEcuSession &s) {
             s.NoteHolds(false, kAt, held);
             s.NoteReadNow(false, kAt, 1);
         },
         true},
        {"read for a command that ended",
         [&](TEcuSession &s) {
             s.NoteHolds(false, kAt, held);
             s.NoteReadNow(false, kAt, 1);
             s.EndCommand();
         },
         false},
        {"the command's own confirmed write", [&](TEcuSession &s) { s.NoteWritten(false, kAt, other); }, true},
        {"the own confirmed write of a command that ended",
         [&](TEcuSession &s) {
             s.NoteHolds(false, kAt, held);
             s.NoteWritten(false, kAt, other);
             s.EndCommand();
         },
         false},
        {"the own write, then a read that finds it otherwise",
         [&](TEcuSession &s) {
             s.NoteWritten(false, kAt, other);
             s.NoteHolds(false, kAt, held);
         },
         false},
        {"read now, then a write that may not have landed",
         [&](TEcuSession &s) {
             s.NoteHolds(false, kAt, held);
             s.NoteReadNow(false, kAt, 1);
             s.ForgetHolds(false, kAt, other);
         },
         false},
        {"read now, then the link lost it",
         [&](TEcuSession &s) {
             s.NoteHolds(false, kAt, held);
             s.NoteReadNow(false, kAt, 1);
             s.Lose();
         },
         false},
        {"never read", [&](TEcuSession &s) { s.NoteReadNow(false, kAt, 1); }, false},
    };
    for (const Case &c : cases) {
        TEcuSession s;
        c.Steps(s);
        EXPECT_EQ(s.Current(false, kAt), c.Current) << c.Name;
        EXPECT_FALSE(s.Current(false, kAt + 1)) << c.Name << ": the byte beside it";
    }
    // Each command's bytes are current again once the next command reads or writes them.
    TEcuSession s;
    s.NoteWritten(true, 0x13FC10, held);
    s.EndCommand();
    s.NoteReadNow(true, 0x13FC10, 1);
    EXPECT_TRUE(s.Current(true, 0x13FC10));
    s.EndCommand();
    s.NoteWritten(true, 0x13FC10, other);
    EXPECT_TRUE(s.Current(true, 0x13FC10));
}

// Through the link: a change the ECU did not take is held for the ECU it was made for.
// Sending pending work asks the identity of whatever answers after a loss; another
// serial, MAC address or firmware gets nothing, the same ECU gets the change, and so
// does another ECU once it is taken as the tune's.
class EcuSessionLink : public FilledEcu
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        sim.WriteWordBE(Space::OnChip, quillon::test::EcuAddress(quillon::accessors::row_EngCapacity), 1600);
        ASSERT_TRUE(port.GetECUMem(false));
        ASSERT_TRUE(port.EcuOwnerKnown()) << "a whole read makes the ECU the tune's";
        cal = sim.ReadBytes(Space::OnChip, quillon::ecusim::kCalBlockAddress, 48);
        version = sim.ReadBytes(Space::OnChip, 10242 + 0xFC000, 4);
        // Every confirmation reads the identity (none is taken on the strength of the last).
        quillon::LinkConfig c = port.LinkConfig();
        c.SessionConfirmHoldMs = 0;
        port.SetLinkConfig(c);
    }
    uint16_t EcuCapacity() { return sim.ReadWordBE(Space::OnChip, quillon::test::EcuAddress(quillon::accessors::row_EngCapacity)); }
    std::vector<uint8_t> cal, version;
};

TEST_F(EcuSessionLink, PendingWorkIsSentOnlyToTheEcuItWasMadeFor)
{
    // The change lost on its way: it waits in the ledger.
    SetReceiveTimeout(5);
    sim.SetFaults({.LoseRequests = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
    port.SetEngCapacity(1998);
    sim.ClearFaults();
    SetReceiveTimeout(40);
    ASSERT_EQ(port.UnsentBytes(), 2u);
    ASSERT_EQ(EcuCapacity(), 1600);

    struct Other
    {
        const char *Name;
        bool Loss;
        std::function<void()> Make;
    };
    const Other others[] = {
        {"another serial after a loss", true, [&] { sim.WriteByte(Space::OnChip, quillon::ecusim::kCalBlockAddress + 21, 0x77); }},
        {"another MAC address after a loss", true, [&] { sim.WriteByte(Space::OnChip, quillon::ecusim::kCalBlockAddress + 19, 0x77); }},
        {"another firmware after a loss", true, [&] { SetVersionBlock(sim, 161, 16, 3, 7); }},
        {"another build without a loss", false, [&] { SetVersionBlock(sim, 161, 20, 3, 8); }},
    };
    for (const Other &o : others) {
        SCOPED_TRACE(o.Name);
        // The identity read first: the first ECU's.
        ASSERT_TRUE(port.ConfirmEcuSession());
        ASSERT_TRUE(port.PendingWorkEcuAttached());
        o.Make();
        if (o.Loss) port.ForgetEcuHeld();
        // Without a loss, the identity read again (as a write leaning on the copy does).
        else EXPECT_FALSE(port.ConfirmEcuSession());
        sim.ClearLog();
        EXPECT_FALSE(port.SendUnsent());
        EXPECT_FALSE(port.PendingWorkEcuAttached());
        EXPECT_EQ(sim.CountRequests(20), 0);
        EXPECT_EQ(EcuCapacity(), 1600);
        EXPECT_EQ(port.UnsentBytes(), 2u);
        // The first ECU back as it was.
        sim.WriteBytes(Space::OnChip, quillon::ecusim::kCalBlockAddress, cal);
        sim.WriteBytes(Space::OnChip, 10242 + 0xFC000, version);
        port.ForgetEcuHeld();
    }
    // Its own ECU, after a loss: the change goes.
    EXPECT_TRUE(port.SendUnsent());
    EXPECT_EQ(EcuCapacity(), 1998);

    // Another ECU taken as the tune's gets what is made for it.
    sim.SetFaults({.LoseRequests = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
    SetReceiveTimeout(5);
    port.SetEngCapacity(2100);
    sim.ClearFaults();
    SetReceiveTimeout(40);
    sim.WriteByte(Space::OnChip, quillon::ecusim::kCalBlockAddress + 21, 0x77);
    port.ForgetEcuHeld();
    EXPECT_FALSE(port.SendUnsent());
    EXPECT_TRUE(port.AdoptAttachedEcu());
    EXPECT_TRUE(port.SendUnsent());
    EXPECT_EQ(EcuCapacity(), 2100);
    // The image holds the ECU's identity of the read; the sim's is another now.
    sim.WriteBytes(Space::OnChip, quillon::ecusim::kCalBlockAddress, cal);
}

// Once the hold of the last confirmation has passed (here at once: no hold), a write
// the copy excuses asks the ECU who it is again: another serial that came unseen is
// caught and the write refused, nothing of it sent.
TEST_F(EcuSessionLink, AWriteTheCopyExcusesAsksTheIdentityAgainOnceTheHoldHasPassed)
{
    // An anti-lag cell outside its record (2 to 190) that the ECU holds: the copy
    // excuses it while the ECU is the one it describes.
    const uint32_t antiLag = quillon::accessors::RowOf(quillon::accessors::row_AntiLagMap).Location + 5;
    sim.WriteByte(Space::OffChip, antiLag, 191);
    ASSERT_TRUE(port.GetECUMem(false));
    port.SetWriteRuleForTransportTests(true);
    std::vector<std::vector<quillon::gate::TBreach>> told;
    port.OnWriteRefused = [&](const std::vector<quillon::gate::TBreach> &Refused) { told.push_back(Refused); };
    const auto writes = [&] { return sim.CountRequests(22); };

    for (const bool other : {false, true}) {
        SCOPED_TRACE(other ? "another serial, unseen" : "the same ECU");
        ASSERT_TRUE(port.ConfirmEcuSession());
        // The link's clock moves past the millisecond of the confirmation: its hold
        // (none) is over.
        const auto ms = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
        const auto confirmed = ms();
        while (ms() <= confirmed) std::this_thread::yield();
        if (other) sim.WriteByte(Space::OnChip, quillon::ecusim::kCalBlockAddress + 21, 0x77);
        sim.ClearLog();
        told.clear();
        port.SetOffChipMemBlock(1, antiLag / 256 * 256);
        EXPECT_GT(sim.CountRequests(19), 0) << "the identity is read again";
        EXPECT_EQ(writes(), other ? 0 : 1);
        EXPECT_EQ(told.size(), other ? 1u : 0u);
        EXPECT_EQ(sim.ReadByte(Space::OffChip, antiLag), 191);
    }
    // The first ECU back, read again for the fixture's check.
    sim.WriteBytes(Space::OnChip, quillon::ecusim::kCalBlockAddress, cal);
    port.SetWriteRuleForTransportTests(false);
    ASSERT_TRUE(port.GetECUMem(false));
}

} // namespace ecu_session_unit_test
