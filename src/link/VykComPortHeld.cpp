// What the ECU is known to hold, and the one rule every write passes before it is
// sent: no location is left at a value outside its record unless the ECU already
// holds exactly that value there.

#include "VykComPort.h"

#include <QTimer>

#include <algorithm>
#include <array>
#include <optional>

#include "DialogService.h"

#include "ByteCodec.h"
#include "RevLimits.h"
#include "accessors/AccessorRules.h"
#include "accessors/AccessorTable.h"

namespace {

namespace qg = quillon::gate;
namespace qa = quillon::accessors;

// The ECU memory the held copy covers: on-chip blocks 3 and 2 and the parameter
// block; off-chip the maps and the translation records.
constexpr uint32_t kHeldOnFirst = 0x13F400, kHeldOnEnd = 0x140000;
constexpr uint32_t kHeldOffEnd = TVykComPort::TranslationFirstLoc + 4096;
// The first of the eight aux output records of the parameter block.
constexpr uint32_t kAuxRecordFirst = 3552;

// An image as the ECU's memory holds it: where it starts, and the rows' number for
// its first byte.
struct TWirePart
{
    qg::TPart Id;
    bool OnChip;
    uint32_t Address;
    uint32_t RowLocation;
};

constexpr TWirePart kWireParts[] = {
    {qg::TPart::Parameter, true, 0x13FC00, TVykComPort::ParameterFirstLoc},
    {qg::TPart::Block3, true, TVykComPort::Block3Base, TVykComPort::Block3Base},
    {qg::TPart::Block2, true, TVykComPort::Block2Base, TVykComPort::Block2Base},
    {qg::TPart::Map, false, 0, 0},
    {qg::TPart::Translations, false, TVykComPort::TranslationFirstLoc, 0},
};

std::span<const uint8_t> ImageOf(const TVykComPort &Port, qg::TPart Id)
{
    switch (Id) {
    case qg::TPart::Parameter: return Port.ParameterImage;
    case qg::TPart::Block2: return Port.OnChipBlock2Image;
    case qg::TPart::Block3: return Port.OnChipBlock3Image;
    case qg::TPart::Map: return Port.MapImage;
    case qg::TPart::Translations: return Port.TranslationData;
    default: return {};
    }
}

// Turns the words of a part round, image to ECU order or back.
void TurnWords(qg::TPart Id, std::span<uint8_t> Bytes)
{
    switch (Id) {
    case qg::TPart::Parameter: TVykComPort::SwapOnChipBlock(1, Bytes); break;
    case qg::TPart::Block2: TVykComPort::SwapOnChipBlock(2, Bytes); break;
    case qg::TPart::Block3: TVykComPort::SwapOnChipBlock(3, Bytes); break;
    case qg::TPart::Map: TVykComPort::SwapOffChipArea1(Bytes.first(16384)); break;
    default: break;
    }
}

// Turns the marks of a part's bytes (known, changed) as TurnWords turns the bytes of
// Wire, the part in the ECU's order. An aux output's words that follow its mode turn
// as the mode Wire holds says; where that mode is not known, so are those words.
void TurnMarks(qg::TPart Id, std::span<const uint8_t> Wire, std::span<uint8_t> Known, std::span<uint8_t> Changed)
{
    if (Id != qg::TPart::Parameter) {
        TurnWords(Id, Known);
        TurnWords(Id, Changed);
        return;
    }
    std::vector<size_t> modes;
    for (size_t n = 0; n < 8; ++n) modes.push_back(kAuxRecordFirst - TVykComPort::ParameterFirstLoc + 48 * n);
    for (const std::span<uint8_t> marks : {Known, Changed}) {
        std::vector<uint8_t> probe(marks.begin(), marks.end());
        for (const size_t m : modes) probe[m] = Wire[m];
        TurnWords(Id, probe);
        for (const size_t m : modes) probe[m] = marks[m];
        std::copy(probe.begin(), probe.end(), marks.begin());
    }
    for (const size_t m : modes) {
        if (Known[m]) continue;
        for (const size_t w : {m + 14, m + 23}) {
            Known[w] = Known[w + 1] = 0;
            Changed[w] = Changed[w + 1] = uint8_t(Changed[w] | Changed[w + 1]);
        }
    }
}

std::vector<int16_t> &HeldFor(std::vector<int16_t> &On, std::vector<int16_t> &Off, bool OnChip)
{
    std::vector<int16_t> &h = OnChip ? On : Off;
    if (h.empty()) h.assign(OnChip ? kHeldOnEnd - kHeldOnFirst : kHeldOffEnd, int16_t(-1));
    return h;
}

// The index of an address in the held copy, when it covers it.
std::optional<size_t> HeldIndex(bool OnChip, uint32_t Address)
{
    if (OnChip) {
        if (Address < kHeldOnFirst || Address >= kHeldOnEnd) return std::nullopt;
        return size_t(Address - kHeldOnFirst);
    }
    if (Address >= kHeldOffEnd) return std::nullopt;
    return size_t(Address);
}

} // namespace

QString TVykComPort::RefusalText(const std::vector<qg::TBreach> &Refused)
{
    const bool outside = std::any_of(Refused.begin(), Refused.end(), [](const qg::TBreach &b) { return !b.Unknown; });
    QString text = outside ? QStringLiteral("Nothing was sent to the ECU: the write would leave values outside their records "
                                            "that the ECU does not hold now.\n")
                           : QStringLiteral("Nothing was sent to the ECU: the write changes values that are checked with "
                                            "others the program does not know the ECU holds.\n");
    text += qg::BreachList(Refused);
    if (std::any_of(Refused.begin(), Refused.end(), [](const qg::TBreach &b) { return b.EcuUnknown; }))
        text += QLatin1Char('\n') + ReadEcuFirstText();
    return text;
}

QString TVykComPort::ReadEcuFirstText()
{
    return QStringLiteral("What the ECU holds there is not known since it came on line: read the ECU first.");
}

bool TVykComPort::EcuKnownToHold(bool OnChip, uint32_t Address, std::span<const uint8_t> Bytes) const
{
    const std::vector<int16_t> &h = OnChip ? FHeldOn : FHeldOff;
    if (h.empty()) return false;
    for (size_t i = 0; i < Bytes.size(); ++i) {
        const std::optional<size_t> at = HeldIndex(OnChip, Address + uint32_t(i));
        if (!at || h[*at] != int16_t(Bytes[i])) return false;
    }
    return true;
}

void TVykComPort::NoteEcuHolds(bool OnChip, uint32_t Address, std::span<const uint8_t> Bytes)
{
    FEcuSeen = true;
    std::vector<int16_t> &h = HeldFor(FHeldOn, FHeldOff, OnChip);
    for (size_t i = 0; i < Bytes.size(); ++i)
        if (const std::optional<size_t> at = HeldIndex(OnChip, Address + uint32_t(i))) h[*at] = int16_t(Bytes[i]);
}

void TVykComPort::ForgetEcuHolds(bool OnChip, uint32_t Address, std::span<const uint8_t> Sent)
{
    // A write that failed may have left each byte old or new: a byte sent as the ECU
    // was known to hold it is known still.
    std::vector<int16_t> &h = HeldFor(FHeldOn, FHeldOff, OnChip);
    for (size_t i = 0; i < Sent.size(); ++i)
        if (const std::optional<size_t> at = HeldIndex(OnChip, Address + uint32_t(i)); at && h[*at] != int16_t(Sent[i]))
            h[*at] = -1;
}

bool TVykComPort::EcuHoldsKnown(bool OnChip, uint32_t Address, size_t Size) const
{
    const std::vector<int16_t> &h = OnChip ? FHeldOn : FHeldOff;
    if (h.empty()) return false;
    for (size_t i = 0; i < Size; ++i) {
        const std::optional<size_t> at = HeldIndex(OnChip, Address + uint32_t(i));
        if (!at || h[*at] < 0) return false;
    }
    return true;
}

void TVykComPort::ForgetEcuHeld()
{
    FHeldOn.clear();
    FHeldOff.clear();
    FSessionVersion.reset();
    FSessionCal.reset();
    FSessionConfirmedMs = 0;
}

namespace {

std::array<uint8_t, 48> CalIdentity(const TCalMemory &Cal)
{
    // The tune lock and the layout flag are the link's own writes, not the ECU's identity.
    TCalMemory c = Cal;
    c.TuneLock = {};
    c.UpdateFlag = 0;
    std::array<uint8_t, 48> out{};
    const auto bytes = c.ToBytes();
    std::copy_n(bytes.begin(), out.size(), out.begin());
    return out;
}

} // namespace

void TVykComPort::NoteEcuVersionBlock(std::span<const uint8_t> Version)
{
    std::array<uint8_t, 4> id{};
    std::copy_n(Version.begin(), std::min(Version.size(), id.size()), id.begin());
    if (FSessionVersion && *FSessionVersion != id) {
        // Another model or firmware, or another ECU: what was known is of another.
        const std::optional<std::array<uint8_t, 48>> cal = FSessionCal;
        ForgetEcuHeld();
        FSessionCal = cal;
    }
    FSessionVersion = id;
}

void TVykComPort::NoteEcuCalBlock(const TCalMemory &Cal)
{
    const std::array<uint8_t, 48> id = CalIdentity(Cal);
    if (FSessionCal && *FSessionCal != id) {
        const std::optional<std::array<uint8_t, 4>> version = FSessionVersion;
        ForgetEcuHeld();
        FSessionVersion = version;
    }
    FSessionCal = id;
}

bool TVykComPort::ConfirmEcuSession()
{
    if (!FComPortOpen || !FUnitAttached) return false;
    if (EcuSessionKnown() && FSessionConfirmedMs != 0 &&
        LinkClockMs() - FSessionConfirmedMs < FLinkConfig.SessionConfirmHoldMs)
        return true;
    // Read into buffers of their own: the images (the clock bytes of the version block
    // the tuner may have set, the calibration block) stay as they are.
    std::array<uint8_t, 18> version{};
    std::array<uint8_t, TCalMemory::Size> cal{};
    const bool busy = FSendingCommand;
    FSendingCommand = true;
    bool ok = BlockRead(19, 10242 + 0xFC000, 64, version, {10, FLinkConfig.VersionDelayMs, 1, 0, 0});
    FSendingCommand = true;
    ok = ok && BlockRead(19, 4032 + 0x13F000, 64, cal, {10, FLinkConfig.ReplyDelayMs, 1, 0, 0});
    FSendingCommand = busy;
    if (!ok) return false;
    if (!EcuSessionKnown()) {
        // The copy was filled on this connection (every loss and every opening empties
        // it) before the identity was read: the program reads it as the ECU attaches, a
        // link driven on its own may not. The identity read now begins the session.
        NoteEcuVersionBlock(version);
        NoteEcuCalBlock(TCalMemory::Read(cal));
        if (!EcuSessionKnown()) return false;
        FSessionConfirmedMs = LinkClockMs();
        return true;
    }
    const bool same = std::equal(FSessionVersion->begin(), FSessionVersion->end(), version.begin()) &&
                      *FSessionCal == CalIdentity(TCalMemory::Read(cal));
    if (same) {
        FSessionConfirmedMs = LinkClockMs();
        return true;
    }
    ForgetEcuHeld();
    NoteEcuVersionBlock(version);
    NoteEcuCalBlock(TCalMemory::Read(cal));
    // The rule judges by the ECU there now: its model and firmware (the screens follow
    // when the program next announces the ECU).
    StoreUnitType(version[0]);
    FUnitVersion = version[1];
    FRelease = version[2];
    return false;
}

// ---------------------------------------------------------------- the ledger of unsent work

void TVykComPort::MarkUnsent(bool OnChip, uint32_t Address, size_t Bytes, bool On)
{
    std::vector<uint8_t> &mask = OnChip ? FUnsentOn : FUnsentOff;
    if (mask.empty()) {
        if (!On) return;
        mask.assign(OnChip ? kHeldOnEnd - kHeldOnFirst : kHeldOffEnd, uint8_t(0));
    }
    const size_t before = FUnsentCount;
    for (size_t i = 0; i < Bytes; ++i) {
        const std::optional<size_t> at = HeldIndex(OnChip, Address + uint32_t(i));
        if (!at || mask[*at] == uint8_t(On)) continue;
        mask[*at] = uint8_t(On);
        if (On) ++FUnsentCount;
        else --FUnsentCount;
    }
    if (FUnsentCount != before) TellUnsentChanged();
}

void TVykComPort::NoteStored(uint32_t Location, bool OnChip, bool Word, uint16_t Value)
{
    // No ECU seen on this link yet: nothing to be behind. (An ECU that went away or
    // was replaced leaves the copy empty, but what the tuner stores meanwhile is
    // still behind the ECU.)
    if (!FEcuSeen) return;
    // As the ECU keeps it: a word high byte first.
    const std::array<uint8_t, 2> wire{uint8_t(Word ? Value >> 8 : Value), uint8_t(Value)};
    const std::span<const uint8_t> kept = std::span<const uint8_t>(wire).first(Word ? 2 : 1);
    const uint32_t address = OnChip ? OnChipAddress(Location) : Location;
    // Put back as the ECU holds it, a value is no longer behind.
    MarkUnsent(OnChip, address, kept.size(), !EcuKnownToHold(OnChip, address, kept));
}

void TVykComPort::NoteTranslationStored(uint32_t Address, std::span<const uint8_t> Bytes)
{
    if (!FEcuSeen) return;
    // Byte by byte: a field rewritten with some of its bytes as the ECU holds them
    // leaves only the others behind.
    for (size_t i = 0; i < Bytes.size(); ++i)
        MarkUnsent(false, Address + uint32_t(i), 1, !EcuKnownToHold(false, Address + uint32_t(i), Bytes.subspan(i, 1)));
}

int TVykComPort::AddUnsentListener(std::function<void()> Listener)
{
    FUnsentListeners.emplace_back(FNextUnsentListener, std::move(Listener));
    return FNextUnsentListener++;
}

void TVykComPort::RemoveUnsentListener(int Id)
{
    std::erase_if(FUnsentListeners, [Id](const auto &L) { return L.first == Id; });
}

void TVykComPort::TellUnsentChanged()
{
    // A listener may remove itself (or another) while told.
    const auto listeners = FUnsentListeners;
    for (const auto &[id, listener] : listeners)
        if (listener) listener();
}

bool TVykComPort::LocationUnsent(uint32_t Location, bool OnChip, bool Word) const
{
    const std::vector<uint8_t> &mask = OnChip ? FUnsentOn : FUnsentOff;
    if (mask.empty()) return false;
    const uint32_t address = OnChip ? OnChipAddress(Location) : Location;
    for (uint32_t i = 0; i < (Word ? 2u : 1u); ++i)
        if (const std::optional<size_t> at = HeldIndex(OnChip, address + i); at && mask[*at]) return true;
    return false;
}

std::vector<std::pair<bool, uint32_t>> TVykComPort::UnsentAddresses(size_t Most) const
{
    std::vector<std::pair<bool, uint32_t>> out;
    for (size_t i = 0; i < FUnsentOn.size() && out.size() < Most; ++i)
        if (FUnsentOn[i]) out.emplace_back(true, kHeldOnFirst + uint32_t(i));
    for (size_t i = 0; i < FUnsentOff.size() && out.size() < Most; ++i)
        if (FUnsentOff[i]) out.emplace_back(false, uint32_t(i));
    return out;
}

void TVykComPort::ForgetUnsent()
{
    const bool had = FUnsentCount != 0;
    FUnsentOn.clear();
    FUnsentOff.clear();
    FUnsentCount = 0;
    if (had) TellUnsentChanged();
}

bool TVykComPort::SendUnsent()
{
    if (FUnsentCount == 0) return true;
    if (!FUnitAttached || !FComPortOpen || FSendingUnsent) return false;
    FSendingUnsent = true;
    struct TBlock
    {
        TWire Wire;
        uint8_t Command;
    };
    std::vector<TBlock> blocks;
    // Whether a block would carry a byte nobody changed that the ECU is known to hold
    // otherwise: the image there is not the ECU's tune plus edits.
    const auto carriesOther = [this](const TWire &W) {
        const std::vector<uint8_t> &mask = W.OnChip ? FUnsentOn : FUnsentOff;
        const std::vector<int16_t> &held = W.OnChip ? FHeldOn : FHeldOff;
        for (size_t i = 0; i < W.Bytes.size(); ++i) {
            const std::optional<size_t> at = HeldIndex(W.OnChip, W.Address + uint32_t(i));
            if (!at || (!mask.empty() && mask[*at])) continue;
            if (!held.empty() && held[*at] >= 0 && held[*at] != int16_t(W.Bytes[i])) return true;
        }
        return false;
    };
    const auto marked = [](const std::vector<uint8_t> &Mask, size_t From, size_t Count) {
        return !Mask.empty() && std::any_of(Mask.begin() + std::ptrdiff_t(From), Mask.begin() + std::ptrdiff_t(From + Count),
                                            [](uint8_t m) { return m != 0; });
    };
    // On chip, each run of unsent bytes on its own (at most 64 bytes a request), as the
    // ECU keeps them (words turned): a whole block would also carry the bytes the ECU
    // works out itself (the cylinder sequencing), which the image does not follow.
    if (!FUnsentOn.empty()) {
        struct TOnPart
        {
            int Blk;
            uint32_t Address;
            size_t Bytes;
        };
        std::vector<TOnPart> parts;
        if (!(ECUModel() == 100 && FFileECUModel != 100)) parts.push_back({1, 0x13FC00, 15 * 64});
        parts.push_back({2, Block2Base, 16 * 64});
        if (ECUModel() >= 100) parts.push_back({3, Block3Base, 16 * 64});
        for (const TOnPart &part : parts) {
            if (!marked(FUnsentOn, part.Address - kHeldOnFirst, part.Bytes)) continue;
            const std::span<const uint8_t> image = part.Blk == 1   ? std::span<const uint8_t>(ParameterImage)
                                                   : part.Blk == 2 ? std::span<const uint8_t>(OnChipBlock2Image)
                                                                   : std::span<const uint8_t>(OnChipBlock3Image);
            std::vector<uint8_t> wire(image.begin(), image.end());
            SwapOnChipBlock(part.Blk, wire);
            for (size_t i = 0; i < part.Bytes;) {
                if (!FUnsentOn[part.Address - kHeldOnFirst + i]) {
                    ++i;
                    continue;
                }
                size_t end = i;
                while (end < part.Bytes && end - i < 64 && FUnsentOn[part.Address - kHeldOnFirst + end]) ++end;
                blocks.push_back({TWire{true, part.Address + uint32_t(i),
                                        {wire.begin() + std::ptrdiff_t(i), wire.begin() + std::ptrdiff_t(end)}},
                                  20});
                i = end;
            }
        }
    }
    // Off chip, the maps in 256-byte blocks; then each translation record whole, as
    // its own writer sends it (records the ECU's model does not have wait).
    for (uint32_t b = 0; !FUnsentOff.empty() && b < TranslationFirstLoc / 256; ++b) {
        if (!marked(FUnsentOff, b * 256, 256)) continue;
        if (std::optional<TWire> w = OffChipBlocksWire(1, b * 256); w && !carriesOther(*w))
            blocks.push_back({std::move(*w), 22});
    }
    const uint32_t records = VersionBlockImage[0] < 100 ? 6 : 16;
    for (uint32_t r = 0; !FUnsentOff.empty() && r < records; ++r) {
        const uint32_t at = TranslationFirstLoc + 256 * r;
        if (!marked(FUnsentOff, at, 256)) continue;
        TWire w{false, at, {TranslationData.begin() + std::ptrdiff_t(256 * r), TranslationData.begin() + std::ptrdiff_t(256 * r + 256)}};
        if (!carriesOther(w)) blocks.push_back({std::move(w), 22});
    }
    bool ok = !blocks.empty();
    if (ok) {
        std::vector<TWire> wires;
        for (const TBlock &b : blocks) wires.push_back(b.Wire);
        ok = !RefuseWrites(wires);
    }
    // A block the ECU does not take is sent once more; one it still does not take ends
    // the sending: the ECU is most likely gone again, and the rest waits for it.
    for (size_t i = 0; ok && i < blocks.size(); ++i) {
        const TBlock &b = blocks[i];
        bool sent = false;
        for (int t = 0; t < 2 && !sent; ++t) {
            FSendingCommand = true;
            const BlockExchange x{1, 0, 10, b.Command == 20 ? FLinkConfig.ReplyDelayMs : FLinkConfig.WritePauseMs, 0};
            sent = BlockWrite(b.Command, b.Wire.Address, uint16_t(b.Wire.Bytes.size()), b.Wire.Bytes, x, true,
                              FDestIPAddress, false);
        }
        ok = sent;
    }
    FSendingUnsent = false;
    WriteError = ReadError = !ok;
    return FUnsentCount == 0;
}

bool TVykComPort::DropUnsent()
{
    if (FUnsentCount == 0) return true;
    if (!FUnitAttached || !FComPortOpen || FSendingUnsent) return false;
    // The ECU's tune memory as the image keeps it: where each part starts, its bytes
    // the reads cover, and the blocks they are read in.
    struct TDropPart
    {
        qg::TPart Id;
        bool OnChip;
        uint32_t Address;
        size_t Bytes;
        uint32_t FirstLoc;
        size_t BlockSize;
        QString Kind;
        std::span<uint8_t> Image;
    };
    const QString local = QStringLiteral("LOCAL"), global = QStringLiteral("GLOBAL"), off = QStringLiteral("OFF");
    const TDropPart parts[] = {
        {qg::TPart::Parameter, true, 0x13FC00, 15 * 64, ParameterFirstLoc, 64, local, ParameterImage},
        {qg::TPart::Block3, true, Block3Base, 16 * 64, Block3Base, 64, global, OnChipBlock3Image},
        {qg::TPart::Block2, true, Block2Base, 16 * 64, Block2Base, 64, global, OnChipBlock2Image},
        {qg::TPart::Map, false, 0, MapImage.size(), 0, 256, off, MapImage},
        {qg::TPart::Translations, false, TranslationFirstLoc, TranslationData.size(), TranslationFirstLoc, 256, off,
         TranslationData},
    };
    const size_t before = FUnsentCount;
    for (const TDropPart &part : parts) {
        std::vector<uint8_t> &mask = part.OnChip ? FUnsentOn : FUnsentOff;
        if (mask.empty()) continue;
        const size_t first = *HeldIndex(part.OnChip, part.Address);
        std::vector<size_t> pending;
        for (size_t i = 0; i < part.Bytes; ++i)
            if (mask[first + i]) pending.push_back(i);
        if (pending.empty()) continue;
        // A block holding a byte whose value in the ECU is not known is read (the read
        // notes what the ECU holds); each block once.
        const std::vector<int16_t> &held = HeldFor(FHeldOn, FHeldOff, part.OnChip);
        size_t lastRead = SIZE_MAX;
        for (const size_t i : pending) {
            const size_t block = i / part.BlockSize;
            if (held[first + i] >= 0 || block == lastRead) continue;
            lastRead = block;
            std::vector<uint8_t> scratch(part.BlockSize);
            std::vector<bool> received;
            (void)ReadAreaBlocks(scratch, part.FirstLoc + uint32_t(block * part.BlockSize), 1, int(part.BlockSize),
                                 part.Kind, 2, received);
        }
        // The held bytes go into the image in the ECU's order, and turn with the rest.
        std::vector<uint8_t> wire(part.Image.begin(), part.Image.end());
        TurnWords(part.Id, wire);
        for (const size_t i : pending) {
            if (held[first + i] < 0) continue;
            wire[i] = uint8_t(held[first + i]);
            mask[first + i] = 0;
            --FUnsentCount;
        }
        TurnWords(part.Id, wire);
        std::copy(wire.begin(), wire.end(), part.Image.begin());
    }
    if (FUnsentCount != before) TellUnsentChanged();
    return FUnsentCount == 0;
}

std::vector<qg::TBreach> TVykComPort::WriteRefusals(const std::vector<TWire> &Writes) const
{
    return RefusalsOver(Writes, true, nullptr);
}

std::vector<qg::TBreach> TVykComPort::SessionRefusals(const std::vector<TWire> &Writes)
{
    bool relied = false;
    std::vector<qg::TBreach> out = RefusalsOver(Writes, true, &relied);
    // The copy excuses a value: only while the ECU is still the one it describes.
    if (relied && !ConfirmEcuSession()) out = RefusalsOver(Writes, false, nullptr);
    return out;
}

std::vector<qg::TBreach> TVykComPort::RefusalsOver(const std::vector<TWire> &Writes, bool UseHeld, bool *Relied) const
{
    std::vector<qg::TBreach> out;
    for (const TWirePart &part : kWireParts) {
        const std::span<const uint8_t> image = ImageOf(*this, part.Id);
        // The ranges of the part the writes cover, as offsets into it, and the bytes
        // each write puts there.
        std::vector<std::pair<size_t, size_t>> ranges;
        std::vector<const uint8_t *> from;
        for (const TWire &w : Writes) {
            if (w.OnChip != part.OnChip) continue;
            const uint64_t lo = std::max<uint64_t>(w.Address, part.Address);
            const uint64_t hi = std::min<uint64_t>(uint64_t(w.Address) + w.Bytes.size(), uint64_t(part.Address) + image.size());
            if (lo >= hi) continue;
            ranges.emplace_back(size_t(lo - part.Address), size_t(hi - part.Address));
            from.push_back(w.Bytes.data() + (lo - w.Address));
        }
        if (ranges.empty()) continue;
        // The part as the ECU will hold it after the writes: what it is known to hold,
        // the written bytes over it; a byte neither known nor written is marked so (and
        // holds the image's, which no rule takes for the ECU's). In the ECU's order,
        // then in the image's. The buffers stay between calls: a commit of a map asks
        // this once per block, and the map memory is 70 KB.
        static thread_local std::vector<uint8_t> wire, view, known, changed;
        wire.assign(image.begin(), image.end());
        TurnWords(part.Id, wire);
        known.assign(wire.size(), 0);
        changed.assign(wire.size(), 0);
        static const std::vector<int16_t> none;
        const std::vector<int16_t> &held = !UseHeld ? none : part.OnChip ? FHeldOn : FHeldOff;
        if (!held.empty())
            for (size_t i = 0; i < wire.size(); ++i)
                if (const std::optional<size_t> at = HeldIndex(part.OnChip, part.Address + uint32_t(i)); at && held[*at] >= 0) {
                    wire[i] = uint8_t(held[*at]);
                    known[i] = 1;
                }
        for (size_t r = 0; r < ranges.size(); ++r)
            for (size_t i = ranges[r].first; i < ranges[r].second; ++i) {
                const uint8_t b = from[r][i - ranges[r].first];
                changed[i] = !known[i] || wire[i] != b;
                wire[i] = b;
                known[i] = 1;
            }
        view.assign(wire.begin(), wire.end());
        TurnWords(part.Id, view);
        TurnMarks(part.Id, wire, known, changed);

        qg::TImageParts parts;
        parts.Model = ECUModel();
        parts.Version = ECUVersion();
        parts.BlankIsValue = true;
        switch (part.Id) {
        case qg::TPart::Parameter: parts.Parameter = view; break;
        case qg::TPart::Block2: parts.Block2 = view; break;
        case qg::TPart::Block3: parts.Block3 = view; break;
        case qg::TPart::Map: parts.Map = view; break;
        default: parts.Translations = view; break;
        }
        const qg::TImageParts::TAfterWrite after{part.Id, known, changed};
        parts.After = &after;
        // The rows the writes reach; on chip every row of the part, as an aux output's
        // mode decides whether the fields of its record are held to theirs.
        size_t first = ranges.front().first, end = ranges.front().second;
        for (const auto &[lo, hi] : ranges) first = std::min(first, lo), end = std::max(end, hi);
        if (part.OnChip) first = 0, end = image.size();
        if (part.Id != qg::TPart::Translations)
            parts.Only = {true, part.OnChip, part.RowLocation + uint32_t(first), part.RowLocation + uint32_t(end)};
        for (qg::TBreach &b : qg::CheckImage(parts)) {
            if (b.Part != part.Id) continue;
            // Where the ECU's own bytes of the value were not known, reading it may show
            // it holds the value already.
            b.EcuUnknown = b.Unknown || !UseHeld || !EcuHoldsKnown(part.OnChip, part.Address + uint32_t(b.Offset), b.Bytes);
            out.push_back(std::move(b));
        }
    }
    // The copy made the difference: without it the write would be refused.
    if (Relied) *Relied = UseHeld && out.empty() && !RefusalsOver(Writes, false, nullptr).empty();
    return out;
}

bool TVykComPort::RefuseWrites(const std::vector<TWire> &Writes)
{
    FLastRefusal = FWriteRule ? SessionRefusals(Writes) : std::vector<qg::TBreach>{};
    if (FLastRefusal.empty()) return false;
    ReadError = true;
    WriteError = true;
    if (OnWriteRefused) {
        OnWriteRefused(FLastRefusal);
        return true;
    }
    // One message per user action, however many writes a command makes or retries.
    static bool told = false;
    if (!told) {
        told = true;
        QTimer::singleShot(0, [] { told = false; });
        quillon::Dialogs().Error(RefusalText(FLastRefusal));
    }
    return true;
}

std::vector<uint8_t> TVykComPort::CappedParameterImage() const
{
    // A whole-tune write holds the soft rev limits under the ECU's restriction cap (5600
    // rpm where its level has none), a blank one at the cap.
    std::vector<uint8_t> image(ParameterImage.begin(), ParameterImage.end());
    quillon::revlimits::CapImage(image, FECUPELLAM);
    return image;
}

std::vector<TVykComPort::TWire> TVykComPort::TuneWires() const
{
    std::vector<TWire> wires;
    const auto add = [&](bool OnChip, uint32_t Address, std::vector<uint8_t> Bytes, qg::TPart Id, size_t Sent) {
        TurnWords(Id, Bytes);
        Bytes.resize(std::min(Sent, Bytes.size()));
        wires.push_back({OnChip, Address, std::move(Bytes)});
    };
    // As SetECUMem sends them: the parameter block up to the calibration block, blocks
    // 2 and 3 in 16 blocks of 64, the maps up to 64000, the translation records.
    if (!(ECUModel() == 100 && FFileECUModel != 100))
        add(true, 0x13FC00, CappedParameterImage(), qg::TPart::Parameter, 15 * 64);
    add(true, Block2Base, {OnChipBlock2Image.begin(), OnChipBlock2Image.end()}, qg::TPart::Block2, 16 * 64);
    if (ECUModel() >= 100) add(true, Block3Base, {OnChipBlock3Image.begin(), OnChipBlock3Image.end()}, qg::TPart::Block3, 16 * 64);
    for (TWire &w : MapWires()) wires.push_back(std::move(w));
    add(false, TranslationFirstLoc, {TranslationData.begin(), TranslationData.end()}, qg::TPart::Translations,
        VersionBlockImage[0] < 100 ? 6 * 256 : 16 * 256);
    return wires;
}

std::vector<qg::TBreach> TVykComPort::TuneWriteRefusals() { return SessionRefusals(TuneWires()); }

std::vector<TVykComPort::TWire> TVykComPort::MapWires() const
{
    std::vector<uint8_t> wire(MapImage.begin(), MapImage.end());
    TurnWords(qg::TPart::Map, wire);
    wire.resize(64000);
    return {TWire{false, 0, std::move(wire)}};
}

std::vector<qg::TBreach> TVykComPort::MapWriteRefusals() { return SessionRefusals(MapWires()); }
