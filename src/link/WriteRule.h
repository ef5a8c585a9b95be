#pragma once
// TWriteRule: the one rule every write into the ECU passes before it is sent. No
// location may be left at a value outside its record unless the ECU already holds
// exactly that value there; a value whose record looks at bytes nobody knows is
// refused as not known. The rule judges the ECU as it will be after the writes: what
// the ECU is known to hold (the session's held copy) with the written bytes laid over
// it, and only the values whose record looks at a byte the writes change.
//
// It does no I/O and knows no link: what it judges by comes through TSource (the
// tune's images, the held copy, the attached ECU's model and firmware, and a call that
// reads the ECU's identity again). The link owns one and asks it before every write;
// a test gives it a source of its own.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "EcuAccess.h"
#include "ImageGate.h"
#include "TuneParts.h"

class TEcuSession;

class TWriteRule
{
public:
    using TWire = quillon::tune::TWire;
    using TBreach = quillon::gate::TBreach;

    // What the rule judges a write by.
    class TSource
    {
    public:
        TSource() = default;
        TSource(const TSource &) = delete;
        TSource &operator=(const TSource &) = delete;
        virtual ~TSource() = default;
        // A part's image as the program keeps it (words in the PC's order): what a byte
        // the ECU is not known to hold stands for, marked not known.
        virtual std::span<const uint8_t> PartImage(quillon::tune::TPartId Part) const = 0;
        // What the attached ECU is known to hold, per space.
        virtual const TEcuSession &Session() const = 0;
        // The attached ECU's model and firmware (its version byte): the records a value
        // is held to.
        virtual uint16_t Model() const = 0;
        virtual uint16_t Firmware() const = 0;
        // Reads the attached ECU's identity again: true when it is still the one the
        // held copy describes (another identity empties the copy and may change the
        // model and firmware).
        virtual bool ConfirmIdentity() = 0;
    };

    explicit TWriteRule(TSource &Source) : FSource(Source) {}
    TWriteRule(const TWriteRule &) = delete;
    TWriteRule &operator=(const TWriteRule &) = delete;

    // ----- judging -----
    // The values Writes would leave outside their records, judged together as the ECU
    // will be after all of them, on the held copy as it stands.
    std::vector<TBreach> Breaches(const std::vector<TWire> &Writes) const;
    // The same, where a value passes only because the copy says the ECU holds it
    // already: the ECU's identity is read again first, and where it is no longer the
    // one the copy describes the writes are judged as if nothing were known of it.
    std::vector<TBreach> ConfirmedBreaches(const std::vector<TWire> &Writes);
    // The judgement of writes about to be sent: true where they are refused (nothing of
    // them may go; LastRefusal holds the values). Inside an open write judged whole, a
    // write that is part of one already judged there passes unjudged.
    bool Refuses(const std::vector<TWire> &Writes);
    const std::vector<TBreach> &LastRefusal() const { return FLastRefusal; }
    // Off only for tests of the transport itself, whose images are random bytes no
    // tuner could make: every write then passes.
    void SetOn(bool On) { FOn = On; }

    // ----- a write of several blocks, judged whole -----
    // A write made of several blocks is judged as the ECU will be at its end, before its
    // first block goes: while one is open, a block carrying the same bytes at the same
    // places as a write judged in it passes, rather than being judged against the ECU
    // as it stands between blocks. Opened writes nest; the judged writes are forgotten
    // when the outermost closes.
    void OpenWhole() { ++FWholeDepth; }
    void CloseWhole();
    class TWhole
    {
    public:
        explicit TWhole(TWriteRule &Rule) : FRule(Rule) { FRule.OpenWhole(); }
        ~TWhole() { FRule.CloseWhole(); }
        TWhole(const TWhole &) = delete;
        TWhole &operator=(const TWhole &) = delete;

    private:
        TWriteRule &FRule;
    };

    // ----- what the tuner is told -----
    // The refusal as the tuner is told it: its head, the values one a line, and where
    // asked for, the advice to read the ECU.
    static QString RefusalText(const std::vector<TBreach> &Refused, size_t SentBefore = 0);
    // Its first line: what went of the action (nothing, or SentBefore bytes its earlier
    // writes sent), and what the refused values are, outside their records or checked
    // with others not known ("not known: read the ECU first"), and how many.
    static QString RefusalHead(const std::vector<TBreach> &Refused, size_t SentBefore = 0);
    // How a message of a write that did not go begins: "Nothing was sent to the ECU: ",
    // or, where earlier writes of the same action sent SentBefore bytes, that those went
    // and the rest did not.
    static QString NotSentHead(size_t SentBefore);
    // Whether the tuner is also to be told to read the ECU (ReadEcuFirstText): a value
    // outside its record where the ECU's own bytes are not known, so that it may hold
    // that value already.
    static bool RefusalAsksRead(const std::vector<TBreach> &Refused);
    static QString ReadEcuFirstText();

private:
    // The breaches; with UseHeld false as if nothing were known of the ECU. Relied: a
    // value outside its record passed because the copy says the ECU holds it.
    std::vector<TBreach> BreachesOver(const std::vector<TWire> &Writes, bool UseHeld, bool *Relied) const;
    // Whether every write is part of one judged in the open whole write.
    bool JudgedWhole(const std::vector<TWire> &Writes) const;

    TSource &FSource;
    bool FOn = true;
    std::vector<TBreach> FLastRefusal;
    int FWholeDepth = 0;
    std::vector<TWire> FJudged; // the writes judged in the open whole write
};
