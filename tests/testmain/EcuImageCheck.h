#pragma once
// The test kit's end-of-test rule for every fixture that runs the ECU simulator: the
// ECU holds what the PC's image holds. A command that changes the image and not the
// ECU (or the ECU and not the image, or sends a block carrying other bytes than the
// image's) fails the test that ran it, whether or not the test looked there.
//
// What is compared (one memory compare, no transaction):
//  - every byte a command of the link wrote to the ECU's tune areas (the parameter
//    block, on-chip blocks 2 and 3, the map memory, the translation records), always;
//  - the whole tune, once the image holds the ECU's tune (the link's
//    AlreadyReadFromECU: after a read or a whole write).
// Memory the test itself put into the simulator is compared only under the second
// rule. A test that ends with the ECU knowingly different (a test of failures, of
// faults, of the raw protocol, an ECU changed behind the program's back) declares it
// with ExpectEcuDiffers(reason) or, for a part, AllowEcuDifference.
//
// The same comparison runs at every step of a test (Step, called through the kit's
// step points: EcuStepCheck.h), with the tuner's changes left out: a byte the link's
// ledger holds as a change may differ until it is sent; every other byte may not.
//
// Header only: included by test executables that link the link and the simulator.

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EcuSession.h"
#include "EcuSim.h"
#include "PendingChanges.h"
#include "TuneParts.h"
#include "VykComPort.h"

namespace quillon::test {

class TEcuImageCheck
{
public:
    using Space = quillon::ecusim::Space;

    // Where the tune's areas lie in the ECU's memory.
    static constexpr uint32_t kBlock3 = 0x13F400, kBlock2 = 0x13F800, kParameter = 0x13FC00;
    static constexpr size_t kParameterBytes = 960;  // the calibration block follows
    static constexpr uint32_t kReadMapBytes = 64000; // the map memory a whole read fills
    static constexpr uint32_t kTranslations = TVykComPort::TranslationFirstLoc;
    static constexpr size_t kTranslationBytes = 4096;

    // Records from now on which bytes the simulator's commands write (writes made on the
    // simulator's own thread; the test's own writes come from its thread).
    void Watch(quillon::ecusim::EcuSim &Sim)
    {
        auto state = m_state;
        QThread *testThread = QThread::currentThread();
        Sim.AddWriteObserver([state, testThread](quillon::ecusim::EcuSim &, Space S, uint32_t Address, size_t Length) {
            if (QThread::currentThread() == testThread) return;
            std::lock_guard lock(state->Mutex);
            ++state->Writes;
            auto &mask = S == Space::OnChip ? state->OnChip : state->OffChip;
            const uint32_t base = S == Space::OnChip ? kBlock3 : 0;
            for (size_t i = 0; i < Length; ++i) {
                const uint64_t a = uint64_t(Address) + i;
                if (a >= base && a - base < mask.size()) mask[size_t(a - base)] = 1;
            }
        });
    }

    // The test ends with the ECU holding something else than the image, for Reason.
    void ExpectEcuDiffers(std::string Reason) { m_differs = std::move(Reason); }
    // Only Length bytes from Address of a space may differ, for Reason.
    void AllowEcuDifference(Space S, uint32_t Address, size_t Length, std::string Reason)
    {
        m_allowed.push_back({S, Address, Length, std::move(Reason)});
    }
    bool DifferenceDeclared() const { return !m_differs.empty(); }

    // Length bytes from Address of a space may differ while the returned guard lives
    // (the steps of a test that holds the ECU different there on purpose, for Reason);
    // the steps after it and the test's end compare them again.
    class TAllowance
    {
    public:
        TAllowance(TEcuImageCheck &Check, int Id) : FCheck(&Check), FId(Id) {}
        TAllowance(TAllowance &&Other) noexcept : FCheck(Other.FCheck), FId(Other.FId) { Other.FCheck = nullptr; }
        TAllowance(const TAllowance &) = delete;
        TAllowance &operator=(const TAllowance &) = delete;
        TAllowance &operator=(TAllowance &&) = delete;
        ~TAllowance()
        {
            if (!FCheck) return;
            auto &a = FCheck->m_allowed;
            a.erase(std::remove_if(a.begin(), a.end(), [this](const Range &R) { return R.Id == FId; }), a.end());
        }

    private:
        TEcuImageCheck *FCheck;
        int FId;
    };
    [[nodiscard]] TAllowance AllowEcuDifferenceWhile(Space S, uint32_t Address, size_t Length, std::string Reason)
    {
        const int id = ++m_lastAllowance;
        m_allowed.push_back({S, Address, Length, std::move(Reason), id});
        return TAllowance(*this, id);
    }

    // The test changed the ECU behind the program's back (another ECU in its place, a
    // re-flash, a loss that took what it held): each byte where the ECU now differs
    // from the image, the ledger's changes left out, may differ until the program has
    // brought the two together there (a read, a write), for Reason. Any other byte is
    // compared as before, and so is each of these once it matched.
    void EcuChangedBehindTheProgram(const quillon::ecusim::EcuSim &Sim, const TVykComPort &Port, std::string Reason)
    {
        // Every byte that differs but one the ledger holds as a change: the neighbour of
        // a change (a word's other byte) is the ECU's own once the change is sent.
        const TDifference d = Compare(Sim, Port, false);
        for (const auto &[S, Address] : d.At)
            if (!Port.PendingChanges().IsChange(S == Space::OnChip, Address)) m_behind.insert({S == Space::OnChip, Address});
        m_behindReason = std::move(Reason);
    }

    // The ECU on line holds a tune of its own that the image never held and the program
    // never wrote into it (a tune opened before any ECU answered, then an ECU found and
    // not read): each byte where it differs from the image now, the tuner's changes left
    // out, is the ECU's own, not a byte lost on its way. Such a byte may differ while the
    // ECU keeps its own value there and the link does not take it for another (its copy
    // of the ECU is unknown there, or says the ECU's own); a byte the tuner changes goes
    // with his change. One that moves otherwise fails the step: a byte of the tune the
    // tuner did not change went into an ECU that never held the tune. Once every one of
    // them agrees with the image (the whole tune read or written), the state ends.
    void EcuHoldsItsOwnTune(const quillon::ecusim::EcuSim &Sim, const TVykComPort &Port, std::string Reason)
    {
        const TDifference d = Compare(Sim, Port, false);
        for (size_t k = 0; k < d.At.size(); ++k) {
            const auto &[S, Address] = d.At[k];
            if (Port.PendingChanges().IsChange(S == Space::OnChip, Address)) continue;
            m_own[{S == Space::OnChip, Address}] = d.Values[k];
        }
        m_ownReason = std::move(Reason);
    }

    // Adds a failure for each area where the ECU and the image differ.
    void Verify(const quillon::ecusim::EcuSim &Sim, const TVykComPort &Port) const
    {
        if (!m_differs.empty()) return;
        const TDifference d = Compare(Sim, Port, false);
        if (d.Bytes)
            ADD_FAILURE() << "At the test's end the ECU holds other values than the image in " << d.Bytes
                          << " byte(s)" << (Port.AlreadyReadFromECU ? " (the image holds the ECU's tune)" : " written by commands")
                          << ":" << d.Text
                          << "\nA test that leaves them so on purpose declares it: ExpectEcuDiffers(reason).";
    }

    // The check at one step of a test (Step names it): where nothing is the tuner's
    // change the ECU holds the image's bytes (under Verify's rules); a change (pending,
    // or made before any ECU was seen) may differ. The link's count of pending bytes is
    // the number of bytes its ledger marks pending. Nothing is compared while the test
    // declared the ECU different.
    // ShownPending: the count of bytes not in the ECU the program shows, where the
    // caller knows it; it equals the ledger's.
    // Message: the text of the message that is the step, if it is one: a message that
    // says nothing was sent fails when a command wrote to the ECU since the step before.
    void Step(const std::string &StepName, const quillon::ecusim::EcuSim &Sim, const TVykComPort &Port,
              std::optional<size_t> ShownPending = std::nullopt, const std::string *Message = nullptr) const
    {
        const size_t writes = WritesSinceLastStep();
        if (Message && SaysNothingWent(*Message) && writes > 0)
            ADD_FAILURE() << "The message at the step \"" << StepName << "\" says nothing was sent, but " << writes
                          << " write(s) reached the ECU since the step before:\n" << *Message;
        if (!m_differs.empty()) return;
        const TDifference d = Compare(Sim, Port, true);
        if (d.Bytes)
            ADD_FAILURE() << "After the step \"" << StepName << "\" the ECU holds other values than the image in "
                          << d.Bytes << " byte(s) that are no change of the tuner's"
                          << (Port.AlreadyReadFromECU ? " (the image holds the ECU's tune)" : " written by commands")
                          << ":" << d.Text
                          << (m_behind.empty() ? std::string()
                                               : "\n(Left out: " + std::to_string(m_behind.size()) +
                                                     " byte(s) changed behind the program, " + m_behindReason + ".)")
                          << "\nA test that leaves them so on purpose declares it: ExpectEcuDiffers(reason) or "
                             "AllowEcuDifference.";
        const size_t marked = PendingMarked(Port);
        if (marked != Port.UnsentBytes())
            ADD_FAILURE() << "After the step \"" << StepName << "\" the link counts " << Port.UnsentBytes()
                          << " byte(s) not in the ECU, but its ledger marks " << marked << " pending.";
        if (ShownPending && *ShownPending != marked)
            ADD_FAILURE() << "After the step \"" << StepName << "\" the program shows " << *ShownPending
                          << " byte(s) not in the ECU, but the ledger marks " << marked << " pending.";
    }

    // A step the fixture does not compare (the link busy, another ECU): the writes up
    // to it belong to no later step's message.
    void SkipStep() const { (void)WritesSinceLastStep(); }

private:
    size_t WritesSinceLastStep() const
    {
        std::lock_guard lock(m_state->Mutex);
        const size_t n = m_state->Writes - m_writesAtLastStep;
        m_writesAtLastStep = m_state->Writes;
        return n;
    }
    // A message that says this action sent nothing to the ECU.
    static bool SaysNothingWent(const std::string &Text)
    {
        return Text.starts_with("Nothing was sent to the ECU") || Text.starts_with("The tune was not written to the ECU");
    }

    struct TDifference
    {
        size_t Bytes = 0;
        std::string Text;
        std::vector<std::pair<Space, uint32_t>> At; // each byte that differs
        std::vector<std::pair<uint8_t, uint8_t>> Values; // the ECU's and the image's there
    };

    // Whether the ledger holds a change at the image's byte Index of an area that starts
    // at the ECU's Address: the image keeps words in the PC's byte order, so either
    // neighbour of a byte may be its place in the ECU.
    static bool ChangeNear(const TVykComPort &Port, bool OnChip, uint32_t Address, size_t Index)
    {
        const TPendingChanges &ledger = Port.PendingChanges();
        for (int d = -1; d <= 1; ++d) {
            if (Index == 0 && d < 0) continue;
            if (ledger.IsChange(OnChip, Address + uint32_t(int64_t(Index) + d))) return true;
        }
        return false;
    }

    // The bytes the ledger marks pending, over the memory it keeps.
    static size_t PendingMarked(const TVykComPort &Port)
    {
        const TPendingChanges &ledger = Port.PendingChanges();
        size_t n = 0;
        for (const bool onChip : {true, false})
            for (uint32_t a = quillon::tune::HeldFirst(onChip); a < quillon::tune::HeldEnd(onChip); ++a)
                n += ledger.IsPending(onChip, a);
        return n;
    }

    TDifference Compare(const quillon::ecusim::EcuSim &Sim, const TVykComPort &Port, bool SkipChanges) const
    {
        std::vector<uint8_t> onMask, offMask;
        {
            std::lock_guard lock(m_state->Mutex);
            onMask = m_state->OnChip;
            offMask = m_state->OffChip;
        }
        const bool whole = Port.AlreadyReadFromECU;
        std::ostringstream out;
        int shown = 0;
        size_t differing = 0;
        std::vector<std::pair<Space, uint32_t>> at;
        std::vector<std::pair<uint8_t, uint8_t>> values;
        // The ECU's own bytes that took the image's value the tuner never gave them.
        struct TMoved
        {
            const char *Area;
            size_t Index;
            uint32_t Address;
            uint8_t Own, Now;
        };
        std::vector<TMoved> ownMoved;
        const auto compare = [&](const char *Area, Space S, uint32_t Address, std::span<const uint8_t> Ecu,
                                 std::span<const uint8_t> Image, std::span<const uint8_t> Mask, bool All) {
            // The noted bytes are walked beside the area's (both in address order): a
            // look-up per byte of the 70 KB compared after every step of a test was most
            // of the check's time.
            const bool onChip = S == Space::OnChip;
            auto ownAt = m_own.lower_bound({onChip, Address});
            auto behindAt = m_behind.lower_bound({onChip, Address});
            for (size_t i = 0; i < Ecu.size() && i < Image.size(); ++i) {
                if (!(All || Mask[i])) continue;
                const uint32_t address = Address + uint32_t(i);
                const std::pair<bool, uint32_t> key{onChip, address};
                while (ownAt != m_own.end() && ownAt->first < key) ++ownAt;
                while (behindAt != m_behind.end() && *behindAt < key) ++behindAt;
                const auto own = ownAt != m_own.end() && ownAt->first == key ? ownAt : m_own.end();
                if (Ecu[i] == Image[i]) {
                    // A byte changed behind the program that it has brought back.
                    if (behindAt != m_behind.end() && *behindAt == key) behindAt = m_behind.erase(behindAt);
                    if (own != m_own.end()) {
                        // The ECU's own byte now agrees with the image: the tuner changed
                        // it there (or a read brought the ECU's), or the program wrote a
                        // byte of the tune he never changed.
                        if (Image[i] != own->second.second) ownAt = m_own.erase(own);
                        else ownMoved.push_back({Area, i, address, own->second.first, Image[i]});
                    }
                    continue;
                }
                if (own != m_own.end()) {
                    if (Ecu[i] == own->second.first) {
                        // Still the ECU's own: the link must not take it for another value.
                        const std::optional<size_t> h = TEcuSession::HeldIndex(onChip, address);
                        const std::vector<int16_t> &held = Port.Session().Held(onChip);
                        const uint8_t raw = Sim.ReadByte(S, address);
                        if (h && *h < held.size() && held[*h] >= 0 && uint8_t(held[*h]) != raw) {
                            at.emplace_back(S, address);
                            values.emplace_back(Ecu[i], Image[i]);
                            ++differing;
                            if (shown++ < 24)
                                out << "\n  " << Area << " byte " << i << " (address " << address
                                    << "): the ECU's own " << int(raw) << ", but the link holds "
                                    << int(uint8_t(held[*h])) << " there";
                        }
                        continue;
                    }
                    if (!(SkipChanges && ChangeNear(Port, onChip, Address, i))) {
                        at.emplace_back(S, address);
                        values.emplace_back(Ecu[i], Image[i]);
                        ++differing;
                        if (shown++ < 24)
                            out << "\n  " << Area << " byte " << i << " (address " << address << "): the ECU's own "
                                << int(own->second.first) << " moved to " << int(Ecu[i]) << ", image " << int(Image[i]);
                    }
                    continue;
                }
                if (Allowed(S, address)) continue;
                if (SkipChanges && ChangeNear(Port, onChip, Address, i)) continue;
                at.emplace_back(S, address);
                values.emplace_back(Ecu[i], Image[i]);
                ++differing;
                if (shown++ < 24)
                    out << "\n  " << Area << " byte " << i << " (address " << address << "): ECU "
                        << int(Ecu[i]) << ", image " << int(Image[i]);
            }
        };
        const auto mask = [](const std::vector<uint8_t> &M, size_t From, size_t N) {
            return std::span<const uint8_t>(M).subspan(From, N);
        };

        // The parameter block, the bytes the cylinder set-up works out included: the
        // image holds them as it holds the settings they follow.
        {
            // An aux output's words are turned as the image's mode of the output lays
            // them out: a mode chosen and not yet sent has laid the record's bytes anew
            // in the image, and the ECU's bytes are compared in that layout (the mode
            // byte itself is compared as it stands).
            auto ecu = Sim.ReadBytes(Space::OnChip, kParameter, 1024);
            std::vector<uint8_t> image(Port.ParameterImage.begin(), Port.ParameterImage.end());
            TVykComPort::SwapMarksAs(1, std::span<const uint8_t>(image).first(ecu.size()), ecu);
            compare("parameter block", Space::OnChip, kParameter, std::span(ecu).first(kParameterBytes),
                    std::span(image).first(kParameterBytes), mask(onMask, kParameter - kBlock3, kParameterBytes), whole);
        }
        {
            auto ecu = Sim.ReadBytes(Space::OnChip, kBlock2, Port.OnChipBlock2Image.size());
            TVykComPort::SwapOnChipBlock(2, ecu);
            compare("on-chip block 2", Space::OnChip, kBlock2, std::span(ecu).first(1024),
                    std::span(Port.OnChipBlock2Image).first(1024), mask(onMask, kBlock2 - kBlock3, 1024), whole);
        }
        {
            auto ecu = Sim.ReadBytes(Space::OnChip, kBlock3, 1024);
            TVykComPort::SwapOnChipBlock(3, ecu);
            const uint8_t model = Port.VersionBlockImage[0];
            const bool read = model == 100 || model == 140 || model == 160 || model == 161 || model == 180;
            compare("on-chip block 3", Space::OnChip, kBlock3, ecu, Port.OnChipBlock3Image, mask(onMask, 0, 1024),
                    whole && read);
        }
        {
            auto ecu = Sim.ReadBytes(Space::OffChip, 0, Port.MapImage.size());
            TVykComPort::SwapOffChipArea1(std::span<uint8_t>(ecu).first(16384));
            std::vector<uint8_t> all(Port.MapImage.size(), 0);
            std::fill_n(all.begin(), kReadMapBytes, 1);
            if (!whole) all.assign(all.size(), 0);
            for (size_t i = 0; i < all.size(); ++i) all[i] = all[i] || offMask[i];
            compare("map memory", Space::OffChip, 0, ecu, Port.MapImage, all, false);
        }
        if (Port.CalBlock.UpdateFlag != 255) {
            // A record read at another resolution is kept at resolution 4 in the image:
            // a record the image holds so matches.
            auto ecu = Sim.ReadBytes(Space::OffChip, kTranslations, kTranslationBytes);
            const std::span<const uint8_t> image(Port.TranslationData);
            for (size_t r = 0; r < 16; ++r) {
                const size_t base = r * 256;
                if (ecu[base + 178] == 4 || image[base + 178] != 4) continue;
                std::vector<uint8_t> read(ecu.begin() + std::ptrdiff_t(base), ecu.begin() + std::ptrdiff_t(base + 256));
                for (size_t m = 0; m < 20; ++m) {
                    const size_t off = 58 + 2 * m;
                    const unsigned v = unsigned(read[off] | read[off + 1] << 8) * 4;
                    read[off] = uint8_t(v);
                    read[off + 1] = uint8_t(v >> 8);
                }
                read[178] = 4;
                // The record matches where it is compared at all: bytes allowed to differ
                // (and, at a step, the tuner's changes) are judged on their own.
                bool same = true;
                for (size_t j = 0; j < read.size() && same; ++j) {
                    const size_t i = base + j;
                    same = read[j] == image[i] || Allowed(Space::OffChip, kTranslations + uint32_t(i)) ||
                           (SkipChanges && ChangeNear(Port, false, kTranslations, i));
                }
                if (same) std::copy(read.begin(), read.end(), ecu.begin() + std::ptrdiff_t(base));
            }
            compare("translation records", Space::OffChip, kTranslations, ecu, image,
                    mask(offMask, kTranslations, kTranslationBytes), whole);
        }
        if (!ownMoved.empty()) {
            // Every one of them agrees with the image now: the whole tune went, or came.
            if (ownMoved.size() == m_own.size()) m_own.clear();
            else
                for (const TMoved &m : ownMoved) {
                    at.emplace_back(m.Address >= kBlock3 ? Space::OnChip : Space::OffChip, m.Address);
                    values.emplace_back(m.Now, m.Now);
                    ++differing;
                    if (shown++ < 24)
                        out << "\n  " << m.Area << " byte " << m.Index << " (address " << m.Address
                            << "): the ECU's own " << int(m.Own) << " became the tune's " << int(m.Now)
                            << ", which the tuner did not change (" << m_ownReason << ")";
                }
        }
        return {differing, out.str(), std::move(at), std::move(values)};
    }


    struct Range
    {
        Space S;
        uint32_t Address;
        size_t Length;
        std::string Reason;
        int Id = 0; // 0: for the whole test
    };
    struct State
    {
        std::mutex Mutex;
        std::vector<uint8_t> OnChip = std::vector<uint8_t>(quillon::ecusim::kOnChipSize - kBlock3, 0);
        std::vector<uint8_t> OffChip = std::vector<uint8_t>(kTranslations + kTranslationBytes, 0);
        size_t Writes = 0; // the commands that wrote
    };
    bool Allowed(Space S, uint32_t Address) const
    {
        if (!m_behind.empty() && m_behind.contains({S == Space::OnChip, Address})) return true;
        return std::any_of(m_allowed.begin(), m_allowed.end(), [&](const Range &R) {
            return R.S == S && Address >= R.Address && Address - R.Address < R.Length;
        });
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::string m_differs;
    std::vector<Range> m_allowed;
    int m_lastAllowance = 0;
    // The bytes changed behind the program not yet brought back (on chip, address):
    // a comparison that finds one matching forgets it.
    mutable std::set<std::pair<bool, uint32_t>> m_behind;
    // The ECU's own bytes where it never held the tune (on chip, address): the ECU's
    // value and the image's when they were declared.
    mutable std::map<std::pair<bool, uint32_t>, std::pair<uint8_t, uint8_t>> m_own;
    std::string m_ownReason;
    mutable size_t m_writesAtLastStep = 0;
    std::string m_behindReason;
};

} // namespace quillon::test
