#include "WriteRule.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "EcuSession.h"
#include "TuneWords.h"

namespace {

namespace qg = quillon::gate;
namespace qt = quillon::tune;

// Turns the words of a part round, image to ECU order or back.
void TurnPartWords(qg::TPart Id, std::span<uint8_t> Bytes) { qt::TurnWords(qt::PartOf(Id).Blk, Bytes); }

// Turns the marks of a part's bytes (known, changed) as TurnPartWords turns the bytes
// of Wire, the part in the ECU's order. An aux output's words that follow its mode turn
// as the mode Wire holds says; where that mode is not known, so are those words.
void TurnPartMarks(qg::TPart Id, std::span<const uint8_t> Wire, std::span<uint8_t> Known, std::span<uint8_t> Changed)
{
    for (const std::span<uint8_t> marks : {Known, Changed}) qt::TurnMarksAs(qt::PartOf(Id).Blk, Wire, marks);
    if (Id != qg::TPart::Parameter) return;
    for (size_t n = 0; n < 8; ++n) {
        const size_t m = qt::AuxOutRecordOffset(n);
        if (Known[m]) continue;
        for (const size_t w : {m + 14, m + 23}) {
            Known[w] = Known[w + 1] = 0;
            Changed[w] = Changed[w + 1] = uint8_t(Changed[w] | Changed[w + 1]);
        }
    }
}

} // namespace

std::vector<TWriteRule::TBreach> TWriteRule::Breaches(const std::vector<TWire> &Writes) const
{
    return BreachesOver(Writes, true, nullptr);
}

std::vector<TWriteRule::TBreach> TWriteRule::ConfirmedBreaches(const std::vector<TWire> &Writes)
{
    bool relied = false;
    std::vector<TBreach> out = BreachesOver(Writes, true, &relied);
    // The copy excuses a value: only while the ECU is still the one it describes.
    if (relied && !FSource.ConfirmIdentity()) out = BreachesOver(Writes, false, nullptr);
    return out;
}

std::vector<TWriteRule::TBreach> TWriteRule::BreachesOver(const std::vector<TWire> &Writes, bool UseHeld, bool *Relied) const
{
    const TEcuSession &session = FSource.Session();
    std::vector<TBreach> out;
    for (const qt::TPartEntry *listed : qt::PartsListed()) {
        const qt::TPartEntry &part = *listed;
        const std::span<const uint8_t> image = FSource.PartImage(part.Id);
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
        TurnPartWords(part.Id, wire);
        known.assign(wire.size(), 0);
        changed.assign(wire.size(), 0);
        static const std::vector<int16_t> none;
        const std::vector<int16_t> &held = !UseHeld ? none : session.Held(part.OnChip);
        if (!held.empty())
            for (size_t i = 0; i < wire.size(); ++i)
                if (const std::optional<size_t> at = qt::HeldIndex(part.OnChip, part.Address + uint32_t(i)); at && held[*at] >= 0) {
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
        TurnPartWords(part.Id, view);
        TurnPartMarks(part.Id, wire, known, changed);

        qg::TImageParts parts;
        parts.Model = FSource.Model();
        parts.Version = FSource.Firmware();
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
        for (TBreach &b : qg::CheckImage(parts)) {
            if (b.Part != part.Id) continue;
            // Where the ECU's own bytes of the value were not known, reading it may show
            // it holds the value already.
            b.EcuUnknown = b.Unknown || !UseHeld || !session.HoldsKnown(part.OnChip, part.Address + uint32_t(b.Offset), b.Bytes);
            out.push_back(std::move(b));
        }
    }
    // The copy made the difference: without it the write would be refused.
    if (Relied) *Relied = UseHeld && out.empty() && !BreachesOver(Writes, false, nullptr).empty();
    return out;
}

bool TWriteRule::JudgedWhole(const std::vector<TWire> &Writes) const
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

bool TWriteRule::Refuses(const std::vector<TWire> &Writes)
{
    if (FWholeDepth > 0 && JudgedWhole(Writes)) {
        FLastRefusal.clear();
        return false;
    }
    FLastRefusal = FOn ? ConfirmedBreaches(Writes) : std::vector<TBreach>{};
    if (!FLastRefusal.empty()) return true;
    if (FWholeDepth > 0) FJudged.insert(FJudged.end(), Writes.begin(), Writes.end());
    return false;
}

void TWriteRule::CloseWhole()
{
    if (FWholeDepth > 0 && --FWholeDepth == 0) FJudged.clear();
}

QString TWriteRule::NotSentHead(size_t SentBefore)
{
    if (SentBefore == 0) return QStringLiteral("Nothing was sent to the ECU: ");
    return QStringLiteral("%1 of the change went to the ECU before this write; the rest was not sent: ")
        .arg(SentBefore == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(SentBefore));
}

QString TWriteRule::RefusalHead(const std::vector<TBreach> &Refused, size_t SentBefore)
{
    // Each refusal says what it is: a value outside its record, or a value whose rule
    // looks at bytes of the ECU the program does not know (reading them may show the
    // write is fine).
    const size_t unknown = size_t(std::count_if(Refused.begin(), Refused.end(), [](const TBreach &b) { return b.Unknown; }));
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

bool TWriteRule::RefusalAsksRead(const std::vector<TBreach> &Refused)
{
    // Not said already by the head: a value outside its record where the ECU's own
    // bytes are not known, which it may hold already.
    return std::any_of(Refused.begin(), Refused.end(), [](const TBreach &b) { return !b.Unknown && b.EcuUnknown; });
}

QString TWriteRule::RefusalText(const std::vector<TBreach> &Refused, size_t SentBefore)
{
    QString text = RefusalHead(Refused, SentBefore) + QLatin1Char('\n') + qg::BreachList(Refused);
    if (RefusalAsksRead(Refused)) text += QLatin1Char('\n') + ReadEcuFirstText();
    return text;
}

QString TWriteRule::ReadEcuFirstText()
{
    return QStringLiteral("What the ECU holds there is not known since it came on line: read the ECU first.");
}
