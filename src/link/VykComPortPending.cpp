// The link's face of the tuner's changes: its members hand over to TPendingChanges.

#include "VykComPort.h"

#include "PendingChanges.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <map>
#include <set>

#include "DialogService.h"
#include "ImageGate.h"
#include "LinkWaits.h"
#include "TranslationRecord.h"
#include "TuneParts.h"

// ---------------------------------------------------------------- the link as the pending changes reach it

// The pending changes reach the ECU, the held copy and the images through this, and
// through nothing else of the link.
class TVykComPort::TEcuAccessOfLink final : public TEcuAccess
{
public:
    explicit TEcuAccessOfLink(TVykComPort &Link) : P(Link) {}

    bool Attached() const override { return P.FComPortOpen && P.FUnitAttached; }
    bool EcuSeen() const override { return P.FEcuSeen; }
    bool IdentityKnown() const override { return P.FSession.AttachedKnown(); }
    bool TunesOwn() const override { return P.FSession.OwnerAttached(); }
    bool ConfirmIdentity() override { return P.ConfirmEcuSession(); }
    int64_t NowMs() const override { return TVykComPort::LinkClockMs(); }

    bool ReadBlock(bool OnChip, uint32_t Address, std::span<uint8_t> Into) override
    {
        // A block as block requests name it: on chip by its address, the parameter
        // block's too.
        std::vector<bool> received;
        return P.ReadAreaBlocks(Into, Address, 1, int(Into.size()), OnChip ? QStringLiteral("GLOBAL") : QStringLiteral("OFF"),
                                2, received);
    }
    bool ReadableNow(bool OnChip, const std::vector<std::pair<uint32_t, size_t>> &Ranges) const override
    {
        return P.RangesReadableNow(OnChip, Ranges);
    }
    bool WriteReadBack(bool OnChip, uint32_t Address) const override { return P.BlockWriteReadBack(OnChip, Address); }
    bool WriteBlock(const TWire &Block) override
    {
        P.FSendingCommand = true;
        const BlockExchange x{1, 0, 10, Block.OnChip ? P.FLinkConfig.ReplyDelayMs : P.FLinkConfig.WritePauseMs, 0};
        return P.BlockWrite(Block.OnChip ? 20 : 22, Block.Address, uint16_t(Block.Bytes.size()), Block.Bytes, x, true,
                            P.FDestIPAddress, false);
    }
    void Restart() override { P.ForceECUReset(); }

    std::optional<uint8_t> HeldByte(bool OnChip, uint32_t Address) const override { return P.EcuHeldByte(OnChip, Address); }
    bool HeldCurrent(bool OnChip, uint32_t Address) const override { return P.EcuHeldCurrent(OnChip, Address); }
    void NoteReadNow(bool OnChip, uint32_t Address, std::span<const uint8_t> Bytes) override
    {
        P.NoteEcuHolds(OnChip, Address, Bytes);
        P.FSession.NoteReadNow(OnChip, Address, Bytes.size());
        P.EndCommandSoon();
    }
    void NoteTakenFromEcu(bool OnChip, uint32_t Address) override { P.NoteTakenFromEcu(OnChip, Address); }

    std::span<uint8_t> PartImage(quillon::tune::TPartId Part) override { return P.PartImage(Part); }
    quillon::tune::TWriteModels WriteModels() const override { return P.WriteModels(); }

    bool Refused(const std::vector<TWire> &Writes) override { return P.RefuseWrites(Writes); }
    void OpenWriteTogether() override { P.FWriteRule.OpenWhole(); }
    void CloseWriteTogether() override { P.FWriteRule.CloseWhole(); }
    void SetErrors(bool Failed) override { P.ReadError = P.WriteError = Failed; }
    void TellReadAroundFailed() override { P.TellReadAroundFailed(); }

private:
    TVykComPort &P;
};

std::unique_ptr<TEcuAccess> TVykComPort::MakeEcuAccess() { return std::make_unique<TEcuAccessOfLink>(*this); }

void TVykComPort::NoteStored(uint32_t Location, bool OnChip, bool Word, uint16_t Value)
{
    FPendingChanges->NoteStored(Location, OnChip, Word, Value);
}

void TVykComPort::NoteTranslationStored(uint32_t Address, std::span<const uint8_t> Bytes)
{
    FPendingChanges->NoteTranslationStored(Address, Bytes);
}

bool TVykComPort::LocationUnsent(uint32_t Location, bool OnChip, bool Word) const
{
    return FPendingChanges->LocationPending(Location, OnChip, Word);
}

size_t TVykComPort::UnsentBytes() const { return FPendingChanges->Count(); }

std::vector<std::pair<bool, uint32_t>> TVykComPort::UnsentAddresses(size_t Most) const
{
    return FPendingChanges->Addresses(Most);
}

void TVykComPort::ForgetUnsent() { FPendingChanges->Forget(); }

bool TVykComPort::SendUnsent() { return FPendingChanges->Send(); }

bool TVykComPort::SendUnsentExcept(const std::vector<uint32_t> &OffChip, const std::vector<std::pair<uint32_t, uint32_t>> &OnChip)
{
    return FPendingChanges->Send(TPendingChanges::THoldBack{OffChip, OnChip});
}

bool TVykComPort::DropUnsent() { return FPendingChanges->Drop(); }

int TVykComPort::AddUnsentListener(std::function<void()> Listener) { return FPendingChanges->AddListener(std::move(Listener)); }

void TVykComPort::RemoveUnsentListener(int Id) { FPendingChanges->RemoveListener(Id); }

bool TVykComPort::ReadAroundChanges(const std::vector<TWire> &Writes, bool OffChipMayGoAlone)
{
    // An ECU known to be another than the one the tune and its changes were made for
    // takes none of them until the tuner reads it or writes the whole tune into it.
    const auto carriesChange = [this](const TWire &w) {
        for (size_t i = 0; i < w.Bytes.size(); ++i)
            if (FPendingChanges->IsChange(w.OnChip, w.Address + uint32_t(i))) return true;
        return false;
    };
    bool ok = !OtherEcuAttached() || std::none_of(Writes.begin(), Writes.end(), carriesChange);
    if (!ok) TellOtherEcuKeepsChanges();
    for (const TWire &w : Writes) {
        if (!ok) break;
        if (OffChipMayGoAlone && !w.OnChip && !FPendingChanges->WholeGoesNow(false, w.Address, w.Bytes.size()))
            continue; // its changes go alone, unread
        ok = FPendingChanges->ReadAround(w.OnChip, w.Address, w.Bytes.size());
    }
    // Nothing of any of them goes: every change they carry is shown as not in the ECU.
    if (!ok)
        for (const TWire &w : Writes) FPendingChanges->Show(w.OnChip, w.Address, w.Bytes.size());
    return ok;
}

std::vector<TVykComPort::TWire> TVykComPort::OffChipWritesAsTheyGo(const TWire &Block) const
{
    return FPendingChanges->AsTheyGo(Block);
}

bool TVykComPort::ReadRecordOfMode(uint32_t ModeLoc)
{
    // An aux output's record: 48 bytes from its mode byte.
    return ReadAroundChanges({TWire{true, OnChipAddress(ModeLoc), std::vector<uint8_t>(48)}});
}

std::vector<uint8_t> TVykComPort::CarriedBytes(bool OnChip, uint32_t Address, std::span<const uint8_t> Image) const
{
    return FPendingChanges
        ->Carry(OnChip, Address, Image, [this](bool On, uint32_t At) { return EcuHeldByte(On, At); })
        .Bytes;
}

void TVykComPort::MarkPartUnsent(bool OnChip, uint32_t Address, std::span<const uint8_t> Wire)
{
    // A part of a whole write that did not go: each byte the ECU is not known to hold
    // is behind it.
    for (size_t i = 0; i < Wire.size(); ++i)
        if (!EcuKnownToHold(OnChip, Address + uint32_t(i), Wire.subspan(i, 1)))
            FPendingChanges->NoteChange(OnChip, Address + uint32_t(i), 1, true);
}

QString TVykComPort::OtherEcuKeepsChangesText(const QString &Attached, const QString &Owner)
{
    return QStringLiteral("Another ECU answers: %1. The tune and its changes were made for %2: nothing was sent to "
                          "this ECU, and the changes stay shown in red. Read From ECU to work on this ECU, or Write "
                          "To ECU to write the whole tune into it.")
        .arg(Attached.isEmpty() ? QStringLiteral("its identity not known") : Attached,
             Owner.isEmpty() ? QStringLiteral("another ECU") : Owner);
}


bool TVykComPort::KeepFromOtherEcu(bool OnChip, uint32_t Address, size_t Bytes)
{
    if (FWholeTuneWrite || !OtherEcuAttached()) return false;
    bool tune = false;
    for (size_t i = 0; i < Bytes && !tune; ++i) tune = quillon::tune::PartAt(OnChip, Address + uint32_t(i)) != nullptr;
    if (!tune) return false;
    // The value is the tuner's, made for the tune's own ECU: kept, and shown as not in it.
    FPendingChanges->NoteChange(OnChip, Address, Bytes, true);
    ReadError = true;
    WriteError = true;
    TellOtherEcuKeepsChanges();
    return true;
}

QString TVykComPort::ReadAroundFailedText(size_t SentBefore)
{
    return NotSentHead(SentBefore) +
           QStringLiteral("what the ECU holds around the changes could not be read (the ECU did not answer). The "
                          "changes stay shown in red, to send once the ECU answers.");
}

namespace {
// Clears Flag once the tuner's action now running has ended.
void ClearAtActionEnd(bool *Flag)
{
    quillon::TLinkWaits::AtActionEnd(QCoreApplication::instance(), [Flag] { *Flag = false; });
}
} // namespace

void TVykComPort::TellOtherEcuKeepsChanges()
{
    // Once per user action, however many writes a command makes and however long they wait.
    static bool told = false;
    if (told) return;
    told = true;
    ClearAtActionEnd(&told);
    quillon::Dialogs().Warning(OtherEcuKeepsChangesText(AttachedEcuText(), OwnerEcuText()));
}

void TVykComPort::TellReadAroundFailed()
{
    if (!FComPortOpen || !FUnitAttached) return;
    // Once per user action, however many writes a command makes and however long they wait.
    static bool told = false;
    if (told) return;
    told = true;
    ClearAtActionEnd(&told);
    quillon::Dialogs().Warning(ReadAroundFailedText(BytesSentThisAction()));
}

std::optional<QStringList> TVykComPort::PendingPartsChangedSinceLoss()
{
    if (!FComPortOpen || !FUnitAttached) return std::nullopt;
    // The blocks holding a pending change, and those where the tune differs from what
    // the ECU held before the loss (a change of rows a map keeps to write at its next
    // commit is in the image only), each once.
    std::vector<std::pair<bool, uint32_t>> blocks;
    const auto add = [&blocks](bool OnChip, uint32_t At) {
        const uint32_t size = OnChip ? 64 : 256, base = quillon::tune::HeldFirst(OnChip);
        const std::pair<bool, uint32_t> block{OnChip, base + (At - base) / size * size};
        if (std::find(blocks.begin(), blocks.end(), block) == blocks.end()) blocks.push_back(block);
    };
    for (const auto &[onChip, at] : FPendingChanges->Addresses(SIZE_MAX)) add(onChip, at);
    for (const TWire &w : TuneWires())
        for (size_t i = 0; i < w.Bytes.size(); ++i) {
            const uint32_t at = w.Address + uint32_t(i);
            const std::optional<uint8_t> was = FSession.HeldBeforeLoss(w.OnChip, at);
            if (was && *was != w.Bytes[i]) add(w.OnChip, at);
        }
    QStringList names;
    for (const auto &[onChip, start] : blocks) {
        const uint32_t size = onChip ? 64 : 256;
        bool before = false;
        for (uint32_t i = 0; i < size && !before; ++i) before = FSession.HeldBeforeLoss(onChip, start + i).has_value();
        if (!before) continue;
        std::vector<uint8_t> scratch(size, 0);
        std::vector<bool> received;
        if (!ReadAreaBlocks(scratch, start, 1, int(size), onChip ? QStringLiteral("GLOBAL") : QStringLiteral("OFF"), 2,
                            received))
            return std::nullopt;
        NoteEcuHolds(onChip, start, scratch);
        for (uint32_t i = 0; i < size; ++i) {
            const uint32_t at = start + i;
            const std::optional<uint8_t> was = FSession.HeldBeforeLoss(onChip, at);
            if (!was || *was == scratch[i]) continue;
            // The table or setting, without its cell; else the part of the tune.
            const uint32_t location = onChip && at >= 0x13FC00 ? at - 0x13F000 : at;
            QString name = quillon::gate::ParameterAt(onChip, location).section(QStringLiteral(" ["), 0, 0);
            if (name.isEmpty())
                name = !onChip                   ? (at >= TranslationFirstLoc ? QStringLiteral("the translation records")
                                                                              : QStringLiteral("the maps"))
                       : at >= 0x13FC00          ? QStringLiteral("the parameter block")
                       : at >= Block2Base        ? QStringLiteral("on-chip block 2")
                                                 : QStringLiteral("on-chip block 3");
            if (!names.contains(name)) names << name;
        }
    }
    return names;
}

// ---------------------------------------------------------------- bytes another writer changed

int TVykComPort::AddTakenListener(std::function<void()> Listener)
{
    FTakenListeners.emplace_back(FNextTakenListener, std::move(Listener));
    return FNextTakenListener++;
}

void TVykComPort::RemoveTakenListener(int Id)
{
    std::erase_if(FTakenListeners, [Id](const auto &L) { return L.first == Id; });
}

void TVykComPort::NoteTakenFromEcu(bool OnChip, uint32_t Address)
{
    FTakenFromEcu.emplace_back(OnChip, Address);
    EndCommandSoon();
}

void TVykComPort::EndCommandSoon()
{
    if (FCommandEndDue) return;
    FCommandEndDue = true;
    // The command ends when the program's own event loop turns again: a link's wait
    // runs a loop of its own, and the work of one command may go on after it.
    QTimer::singleShot(0, this, [this] {
        FCommandEndDue = false;
        if (quillon::TLinkWaits::Waiting()) {
            FCommandEndDue = true;
            QTimer::singleShot(10, this, [this] {
                FCommandEndDue = false;
                EndCommandSoon();
            });
            return;
        }
        EndCommand();
    });
}

void TVykComPort::EndCommand()
{
    // What was read for the command is as current as it will be; the next command
    // reads it again where it writes around it.
    FSession.EndCommand();
    if (FTakenFromEcu.empty()) return;
    const auto listeners = FTakenListeners;
    for (const auto &[id, listener] : listeners)
        if (listener) listener();
    const QString text = ChangedBehindText(FTakenFromEcu);
    FTakenFromEcu.clear();
    if (!text.isEmpty()) quillon::Dialogs().Warning(text);
}

namespace {

// A row's name as the tuner reads it: "FuelMap1" is "Fuel Map 1", "IgnMap1" "Ignition
// Map 1".
QString SpokenName(const QString &Row)
{
    QStringList words;
    QString word;
    for (qsizetype i = 0; i < Row.size(); ++i) {
        const QChar c = Row[i];
        const QChar before = i > 0 ? Row[i - 1] : QChar();
        const bool starts = i > 0 && ((c.isUpper() && (before.isLower() || before.isDigit())) ||
                                      (c.isDigit() && !before.isDigit()) ||
                                      (c.isUpper() && i + 1 < Row.size() && Row[i + 1].isLower() && before.isUpper()));
        if (starts && !word.isEmpty()) words.push_back(std::exchange(word, QString()));
        if (c != QLatin1Char('_')) word += c;
        else if (!word.isEmpty()) words.push_back(std::exchange(word, QString()));
    }
    if (!word.isEmpty()) words.push_back(word);
    for (QString &w : words)
        if (w == QLatin1String("Ign")) w = QStringLiteral("Ignition");
    return words.join(QLatin1Char(' '));
}

} // namespace

QString TVykComPort::ChangedBehindText(const std::vector<std::pair<bool, uint32_t>> &Taken)
{
    namespace tr = quillon::translation;
    // Each table, setting or record in the order first met, and its values changed.
    struct TNamed
    {
        QString Name;
        QString Noun; // "cell", "value"
        std::set<QString> Values;
    };
    std::vector<TNamed> named;
    const auto add = [&named](const QString &Name, const QString &Noun, const QString &Value) {
        auto it = std::find_if(named.begin(), named.end(), [&Name](const TNamed &N) { return N.Name == Name; });
        if (it == named.end()) it = named.insert(named.end(), TNamed{Name, Noun, {}});
        it->Values.insert(Value);
    };
    for (const auto &[onChip, address] : Taken) {
        if (!onChip && address >= TranslationFirstLoc && address < TranslationFirstLoc + tr::RecordCount * tr::RecordSize) {
            // A record's fields: each point's count and value, its other bytes one by one.
            const uint32_t record = (address - TranslationFirstLoc) / uint32_t(tr::RecordSize);
            uint32_t at = (address - TranslationFirstLoc) % uint32_t(tr::RecordSize);
            if (at >= tr::OffDigitalValue && at < tr::OffTranslationValue) at -= (at - uint32_t(tr::OffDigitalValue)) % 2;
            else if (at >= tr::OffTranslationValue && at < tr::OffResolution) at -= (at - uint32_t(tr::OffTranslationValue)) % 4;
            add(QStringLiteral("Analogue Input %1").arg(record + 1), QStringLiteral("value"), QString::number(at));
            continue;
        }
        const uint32_t location = onChip && address >= 0x13FC00 && address < 0x140000 ? address - 0x13F000 : address;
        const QString at = quillon::gate::ParameterAt(onChip, location);
        if (at.isEmpty()) continue;
        const qsizetype cell = at.indexOf(QLatin1String(" ["));
        add(SpokenName(cell < 0 ? at : at.left(cell)), cell < 0 ? QStringLiteral("value") : QStringLiteral("cell"), at);
    }
    QStringList lines;
    for (const TNamed &n : named)
        lines.push_back(QStringLiteral("%1: %2 %3%4 changed in the ECU since it was read; the screen now shows them")
                            .arg(n.Name)
                            .arg(n.Values.size())
                            .arg(n.Noun, n.Values.size() == 1 ? QString() : QStringLiteral("s")));
    return lines.join(QLatin1Char('\n'));
}
