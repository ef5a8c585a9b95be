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
#include "accessors/AccessorRules.h"
#include "accessors/AccessorTable.h"

namespace {

namespace qg = quillon::gate;
namespace qa = quillon::accessors;

// The ECU memory the held copy covers: on-chip blocks 3 and 2 and the parameter
// block; off-chip the maps and the translation records.
constexpr uint32_t kHeldOnFirst = 0x13F400, kHeldOnEnd = 0x140000;
constexpr uint32_t kHeldOffEnd = TVykComPort::TranslationFirstLoc + 4096;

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
    return QStringLiteral("Nothing was sent to the ECU: the write would leave values outside their records that the "
                          "ECU does not hold now.\n") +
           qg::BreachList(Refused);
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

void TVykComPort::ForgetEcuHeld()
{
    FHeldOn.clear();
    FHeldOff.clear();
    // Another ECU: what the last one lacked says nothing of this one.
    ForgetUnsent();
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
    // No ECU known on this link: nothing to be behind.
    if (FHeldOn.empty() && FHeldOff.empty()) return;
    // As the ECU keeps it: a word high byte first.
    const std::array<uint8_t, 2> wire{uint8_t(Word ? Value >> 8 : Value), uint8_t(Value)};
    const std::span<const uint8_t> kept = std::span<const uint8_t>(wire).first(Word ? 2 : 1);
    const uint32_t address = OnChip ? OnChipAddress(Location) : Location;
    // Put back as the ECU holds it, a value is no longer behind.
    MarkUnsent(OnChip, address, kept.size(), !EcuKnownToHold(OnChip, address, kept));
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
    // Off chip, the maps in 256-byte blocks (the translation records have writers of
    // their own).
    for (uint32_t b = 0; !FUnsentOff.empty() && b < TranslationFirstLoc / 256; ++b) {
        if (!marked(FUnsentOff, b * 256, 256)) continue;
        if (std::optional<TWire> w = OffChipBlocksWire(1, b * 256); w && !carriesOther(*w))
            blocks.push_back({std::move(*w), 22});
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

std::vector<qg::TBreach> TVykComPort::WriteRefusals(const std::vector<TWire> &Writes) const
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
        // The part as the ECU would hold it after the writes (the image elsewhere), in
        // the ECU's order and in the image's. The buffers stay between calls: a commit
        // of a map asks this once per block, and the map memory is 70 KB.
        static thread_local std::vector<uint8_t> wire, view;
        wire.assign(image.begin(), image.end());
        TurnWords(part.Id, wire);
        for (size_t i = 0; i < ranges.size(); ++i)
            std::copy_n(from[i], ranges[i].second - ranges[i].first, wire.begin() + std::ptrdiff_t(ranges[i].first));
        view.assign(wire.begin(), wire.end());
        TurnWords(part.Id, view);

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
        size_t first = ranges.front().first, end = ranges.front().second;
        for (const auto &[lo, hi] : ranges) first = std::min(first, lo), end = std::max(end, hi);
        if (part.Id != qg::TPart::Translations)
            parts.Only = {true, part.OnChip, part.RowLocation + uint32_t(first), part.RowLocation + uint32_t(end)};

        for (qg::TBreach &b : qg::CheckImage(parts)) {
            if (b.Part != part.Id) continue;
            const bool written = std::any_of(ranges.begin(), ranges.end(), [&](const auto &r) {
                return b.Offset < r.second && b.Offset + std::max<size_t>(b.Bytes, 1) > r.first;
            });
            if (!written) continue;
            const std::span<const uint8_t> sent = std::span<const uint8_t>(wire).subspan(b.Offset, b.Bytes);
            if (EcuKnownToHold(part.OnChip, part.Address + uint32_t(b.Offset), sent)) continue;
            out.push_back(std::move(b));
        }
    }
    return out;
}

bool TVykComPort::RefuseWrites(const std::vector<TWire> &Writes)
{
    FLastRefusal = FWriteRule ? WriteRefusals(Writes) : std::vector<qg::TBreach>{};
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
    // A whole-tune write holds the soft rev limits at the ECU's restriction cap, and
    // at 5600 rpm where its level has none.
    std::vector<uint8_t> image(ParameterImage.begin(), ParameterImage.end());
    const uint16_t cap = qa::RevLimitCap(FECUPELLAM).value_or(5600);
    quillon::SetU16LE(image, qa::RowOf(qa::row_SoftRevlimit).Location - ParameterFirstLoc, cap);
    quillon::SetU16LE(image, qa::RowOf(qa::row_SoftRevlimitA).Location - ParameterFirstLoc, cap);
    quillon::SetU16LE(image, qa::RowOf(qa::row_TCRevLimit).Location - ParameterFirstLoc, 0);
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

std::vector<qg::TBreach> TVykComPort::TuneWriteRefusals() const { return WriteRefusals(TuneWires()); }

std::vector<TVykComPort::TWire> TVykComPort::MapWires() const
{
    std::vector<uint8_t> wire(MapImage.begin(), MapImage.end());
    TurnWords(qg::TPart::Map, wire);
    wire.resize(64000);
    return {TWire{false, 0, std::move(wire)}};
}

std::vector<qg::TBreach> TVykComPort::MapWriteRefusals() const { return WriteRefusals(MapWires()); }
