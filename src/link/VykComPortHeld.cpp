// What the ECU is known to hold, and the one rule every write passes before it is
// sent: no location is left at a value outside its record unless the ECU already
// holds exactly that value there.

#include "VykComPort.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "DialogService.h"
#include "LinkWaits.h"

#include "ByteCodec.h"
#include "RevLimits.h"
#include "accessors/AccessorRules.h"
#include "accessors/AccessorTable.h"

namespace {

namespace qg = quillon::gate;
namespace qa = quillon::accessors;

namespace qt = quillon::tune;

// The number SwapImage knows a part's image by.
int BlkOf(qg::TPart Id) { return qt::PartOf(Id).Blk; }

// Turns the words of a part round, image to ECU order or back.
void TurnWords(qg::TPart Id, std::span<uint8_t> Bytes) { TVykComPort::SwapImage(BlkOf(Id), Bytes); }

// Turns the marks of a part's bytes (known, changed) as TurnWords turns the bytes of
// Wire, the part in the ECU's order. An aux output's words that follow its mode turn
// as the mode Wire holds says; where that mode is not known, so are those words.
void TurnMarks(qg::TPart Id, std::span<const uint8_t> Wire, std::span<uint8_t> Known, std::span<uint8_t> Changed)
{
    for (const std::span<uint8_t> marks : {Known, Changed}) TVykComPort::SwapMarksAs(BlkOf(Id), Wire, marks);
    if (Id != qg::TPart::Parameter) return;
    std::vector<size_t> modes;
    for (size_t n = 0; n < 8; ++n) modes.push_back(TVykComPort::AuxOutRecordOffset(n));
    for (const size_t m : modes) {
        if (Known[m]) continue;
        for (const size_t w : {m + 14, m + 23}) {
            Known[w] = Known[w + 1] = 0;
            Changed[w] = Changed[w + 1] = uint8_t(Changed[w] | Changed[w + 1]);
        }
    }
}

std::optional<size_t> HeldIndex(bool OnChip, uint32_t Address) { return qt::HeldIndex(OnChip, Address); }

} // namespace

std::span<const uint8_t> TVykComPort::PartImage(qt::TPartId Id) const
{
    static_assert(sizeof(ParameterImage) == qt::PartOf(qt::TPartId::Parameter).ImageBytes &&
                  sizeof(OnChipBlock2Image) == qt::PartOf(qt::TPartId::Block2).ImageBytes &&
                  sizeof(OnChipBlock3Image) == qt::PartOf(qt::TPartId::Block3).ImageBytes &&
                  sizeof(MapImage) == qt::PartOf(qt::TPartId::Map).ImageBytes &&
                  sizeof(TranslationData) == qt::PartOf(qt::TPartId::Translations).ImageBytes);
    switch (Id) {
    case qg::TPart::Parameter: return ParameterImage;
    case qg::TPart::Block2: return OnChipBlock2Image;
    case qg::TPart::Block3: return OnChipBlock3Image;
    case qg::TPart::Map: return MapImage;
    case qg::TPart::Translations: return TranslationData;
    default: return {};
    }
}

std::span<uint8_t> TVykComPort::PartImage(qt::TPartId Id)
{
    const std::span<const uint8_t> image = std::as_const(*this).PartImage(Id);
    return {const_cast<uint8_t *>(image.data()), image.size()};
}

qt::TWriteModels TVykComPort::WriteModels() const { return {ECUModel(), FFileECUModel, VersionBlockImage[0]}; }

QString TVykComPort::NotSentHead(size_t SentBefore)
{
    if (SentBefore == 0) return QStringLiteral("Nothing was sent to the ECU: ");
    return QStringLiteral("%1 of the change went to the ECU before this write; the rest was not sent: ")
        .arg(SentBefore == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(SentBefore));
}

QString TVykComPort::RefusalHead(const std::vector<qg::TBreach> &Refused, size_t SentBefore)
{
    // Each refusal says what it is: a value outside its record, or a value whose rule
    // looks at bytes of the ECU the program does not know (reading them may show the
    // write is fine).
    const size_t unknown = size_t(std::count_if(Refused.begin(), Refused.end(), [](const qg::TBreach &b) { return b.Unknown; }));
    const size_t outside = Refused.size() - unknown;
    QString text = NotSentHead(SentBefore);
    if (outside)
        text += QStringLiteral("the write would leave %1 outside %2 that the ECU does not hold now.")
                    .arg(qg::ValueCount(outside), outside == 1 ? QStringLiteral("its record") : QStringLiteral("their records"));
    if (unknown)
        text += (outside ? QStringLiteral(" It would also change %1") : QStringLiteral("the write would change %1"))
                    .arg(qg::ValueCount(unknown)) +
                QStringLiteral(" checked with others not known: read the ECU first.");
    return text;
}

bool TVykComPort::RefusalAsksRead(const std::vector<qg::TBreach> &Refused)
{
    // Not said already by the head: a value outside its record where the ECU's own
    // bytes are not known, which it may hold already.
    return std::any_of(Refused.begin(), Refused.end(), [](const qg::TBreach &b) { return !b.Unknown && b.EcuUnknown; });
}

QString TVykComPort::RefusalText(const std::vector<qg::TBreach> &Refused, size_t SentBefore)
{
    QString text = RefusalHead(Refused, SentBefore) + QLatin1Char('\n') + qg::BreachList(Refused);
    if (RefusalAsksRead(Refused)) text += QLatin1Char('\n') + ReadEcuFirstText();
    return text;
}

QString TVykComPort::ReadEcuFirstText()
{
    return QStringLiteral("What the ECU holds there is not known since it came on line: read the ECU first.");
}

bool TVykComPort::EcuKnownToHold(bool OnChip, uint32_t Address, std::span<const uint8_t> Bytes) const
{
    return FSession.KnownToHold(OnChip, Address, Bytes);
}

void TVykComPort::NoteEcuHolds(bool OnChip, uint32_t Address, std::span<const uint8_t> Bytes)
{
    FEcuSeen = true;
    FSession.NoteHolds(OnChip, Address, Bytes);
}

void TVykComPort::NoteEcuWrote(bool OnChip, uint32_t Address, std::span<const uint8_t> Bytes)
{
    FEcuSeen = true;
    FSession.NoteWritten(OnChip, Address, Bytes);
}

bool TVykComPort::EcuHeldCurrent(bool OnChip, uint32_t Address) const
{
    return FLinkConfig.ReadAroundBeforeWrite ? FSession.Current(OnChip, Address) : EcuHeldByte(OnChip, Address).has_value();
}

void TVykComPort::ForgetEcuHolds(bool OnChip, uint32_t Address, std::span<const uint8_t> Sent)
{
    FSession.ForgetHolds(OnChip, Address, Sent);
}

std::optional<uint8_t> TVykComPort::EcuHeldByte(bool OnChip, uint32_t Address) const
{
    const std::vector<int16_t> &h = FSession.Held(OnChip);
    const std::optional<size_t> at = HeldIndex(OnChip, Address);
    if (h.empty() || !at || h[*at] < 0) return std::nullopt;
    return uint8_t(h[*at]);
}

bool TVykComPort::EcuHoldsKnown(bool OnChip, uint32_t Address, size_t Size) const
{
    return FSession.HoldsKnown(OnChip, Address, Size);
}

void TVykComPort::ForgetEcuHeld() { FSession.Lose(); }

bool TVykComPort::PendingWorkEcuConfirmed()
{
    if (FSession.OwnerAttached()) return true;
    // Lost since the identity was read: whatever answers now says who it is first.
    if (!FSession.AttachedKnown()) ConfirmEcuSession();
    return FSession.OwnerAttached();
}

QString TVykComPort::AttachedEcuText() const
{
    const std::optional<TEcuSession::TIdentity> a = FSession.Attached();
    const std::optional<TEcuSession::TIdentity> &o = FSession.Owner();
    return a ? a->Text(o ? &*o : nullptr) : QString();
}

QString TVykComPort::OwnerEcuText() const
{
    const std::optional<TEcuSession::TIdentity> a = FSession.Attached();
    const std::optional<TEcuSession::TIdentity> &o = FSession.Owner();
    return o ? o->Text(a ? &*a : nullptr) : QString();
}

bool TVykComPort::ConfirmEcuSession()
{
    if (!FComPortOpen || !FUnitAttached) return false;
    if (FSession.ConfirmedWithin(LinkClockMs(), FLinkConfig.SessionConfirmHoldMs)) return true;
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
    if (!FSession.AttachedKnown()) {
        // The copy was filled on this connection (every loss and every opening empties
        // it) before the identity was read: the program reads it as the ECU attaches, a
        // link driven on its own may not. The identity read now is the attached ECU's.
        NoteEcuVersionBlock(version);
        NoteEcuCalBlock(TCalMemory::Read(cal));
        if (!FSession.AttachedKnown()) return false;
        FSession.Confirm(LinkClockMs());
        return true;
    }
    if (FSession.IsAttached(version, TCalMemory::Read(cal))) {
        FSession.Confirm(LinkClockMs());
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
    for (const qt::TPartEntry *listed : qt::PartsListed()) {
        const qt::TPartEntry &part = *listed;
        const std::span<const uint8_t> image = PartImage(part.Id);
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
        const std::vector<int16_t> &held = !UseHeld ? none : FSession.Held(part.OnChip);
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
            parts.Only = {true, part.OnChip, part.Location + uint32_t(first), part.Location + uint32_t(end)};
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

bool TVykComPort::JudgedWhole(const std::vector<TWire> &Writes) const
{
    return !Writes.empty() && std::all_of(Writes.begin(), Writes.end(), [this](const TWire &w) {
        return std::any_of(FJudged.begin(), FJudged.end(), [&w](const TWire &j) {
            if (j.OnChip != w.OnChip || w.Address < j.Address ||
                uint64_t(w.Address) + w.Bytes.size() > uint64_t(j.Address) + j.Bytes.size())
                return false;
            return std::equal(w.Bytes.begin(), w.Bytes.end(), j.Bytes.begin() + std::ptrdiff_t(w.Address - j.Address));
        });
    });
}

bool TVykComPort::RefuseWrites(const std::vector<TWire> &Writes)
{
    if (FWholeDepth > 0 && JudgedWhole(Writes)) {
        FLastRefusal.clear();
        return false;
    }
    FLastRefusal = FWriteRule ? SessionRefusals(Writes) : std::vector<qg::TBreach>{};
    if (FLastRefusal.empty()) {
        if (FWholeDepth > 0) FJudged.insert(FJudged.end(), Writes.begin(), Writes.end());
        return false;
    }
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
        quillon::TLinkWaits::AtActionEnd(QCoreApplication::instance(), [] { told = false; });
        quillon::Dialogs().Error(RefusalText(FLastRefusal, BytesSentThisAction()));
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
    // As SetECUMem sends them, part by part, the parameter block with its caps.
    std::vector<TWire> wires;
    for (const qt::TPartEntry &part : qt::kParts) {
        const size_t sent = part.WholeWrite(WriteModels());
        if (sent == 0) continue;
        const std::span<const uint8_t> image = PartImage(part.Id);
        std::vector<uint8_t> bytes =
            part.Id == qg::TPart::Parameter ? CappedParameterImage() : std::vector<uint8_t>(image.begin(), image.end());
        TurnWords(part.Id, bytes);
        bytes.resize(std::min(sent, bytes.size()));
        wires.push_back({part.OnChip, part.Address, std::move(bytes)});
    }
    return wires;
}

std::vector<qg::TBreach> TVykComPort::TuneWriteRefusals() { return SessionRefusals(TuneWires()); }

std::vector<TVykComPort::TWire> TVykComPort::MapWires() const
{
    std::vector<uint8_t> wire(MapImage.begin(), MapImage.end());
    TurnWords(qg::TPart::Map, wire);
    wire.resize(qt::PartOf(qg::TPart::Map).WholeWrite(WriteModels()));
    return {TWire{false, 0, std::move(wire)}};
}

std::vector<qg::TBreach> TVykComPort::MapWriteRefusals() { return SessionRefusals(MapWires()); }
