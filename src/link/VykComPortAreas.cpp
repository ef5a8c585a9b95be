// Area reads and writes, the whole-ECU read and write, the partial writes of the
// map grid, and the byte-order conversion of the images' 16-bit words.
//
// The images always hold the PC's byte order. Conversion to the ECU's order is done
// into a copy that is then sent, and received blocks are converted in a scratch copy
// before they reach the image, so screens and timers running during the waits never
// see half-converted words, and a block that fails leaves its image bytes untouched.

#include "VykComPort.h"

#include <QScopeGuard>

#include "PendingChanges.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <utility>

#include "ByteCodec.h"
#include "accessors/AccessorEngine.h"
#include "accessors/AccessorRecord.h"
#include "RevLimits.h"
#include "TuneWords.h"
#include "accessors/AccessorRules.h"
#include "accessors/AccessorTable.h"

namespace {

const QString kOff = QStringLiteral("OFF");
const QString kLocal = QStringLiteral("LOCAL");
const QString kGlobal = QStringLiteral("GLOBAL");
const QString kOn = QStringLiteral("ON");
const QString kReading = QStringLiteral("Read From ECU    ");

// Tries of one block in an area write. Every block of a whole write gets them: a block
// sent once fails the whole write at the first lost datagram.
constexpr int kTriesPerBlock = 5;

struct OnChipArea
{
    std::span<uint8_t> image;
    uint32_t firstLoc;    // location of image byte 0 as the block requests name it
    uint32_t imageBase;   // location of image byte 0 for the swap lists
    const QString *kind;
};

} // namespace

// ---------------------------------------------------------------- byte order

void TVykComPort::SwapOffChipArea1(std::span<uint8_t> Area1) { quillon::tune::TurnArea1Words(Area1); }

void TVykComPort::SwapOnChipBlock(int Blk, std::span<uint8_t> Image) { quillon::tune::TurnOnChipWords(Blk, Image); }

size_t TVykComPort::AuxOutRecordOffset(size_t N) { return quillon::tune::AuxOutRecordOffset(N); }

void TVykComPort::SwapImage(int Blk, std::span<uint8_t> Bytes) { quillon::tune::TurnWords(Blk, Bytes); }

void TVykComPort::SwapMarksAs(int Blk, std::span<const uint8_t> Wire, std::span<uint8_t> Marks)
{
    quillon::tune::TurnMarksAs(Blk, Wire, Marks);
}

void TVykComPort::EndianSwap() { SwapOffChipArea1(std::span<uint8_t>(MapImage).first(16384)); }

void TVykComPort::EndianSwapOnChip(int Blk)
{
    if (Blk == 1) SwapOnChipBlock(1, ParameterImage);
    else if (Blk == 2) SwapOnChipBlock(2, OnChipBlock2Image);
    else if (Blk == 3) SwapOnChipBlock(3, OnChipBlock3Image);
}

// ---------------------------------------------------------------- generic area loops

bool TVykComPort::ReadAreaBlocks(std::span<uint8_t> Image, uint32_t FirstLoc, int Blocks, int BlockSize,
                                 const QString &Kind, int GiveUp, std::vector<bool> &Received)
{
    Received.assign(size_t(Blocks), false);
    int i = 0, failures = 0;
    while (i < Blocks) {
        const uint32_t loc = FirstLoc + uint32_t(i * BlockSize);
        const bool ok = BlockSize == 256 ? ReadOffBlock(loc, 2, Kind) : ReadOnBlock(loc, 2, Kind);
        if (ok) {
            const size_t from = BlockSize == 256 ? 0 : 256;
            quillon::CopyBytes(Image, size_t(i * BlockSize), TransferBuffer, from, size_t(BlockSize));
            Received[size_t(i)] = true;
            ++i;
        } else {
            if (GiveUp <= 0) ++i;                  // no retry: the block keeps its bytes
            else if (++failures >= GiveUp) break;  // retry the same block until the give-up count
        }
    }
    // The read succeeded when every block arrived, at the first try or a later one.
    return std::all_of(Received.begin(), Received.end(), [](bool r) { return r; });
}

bool TVykComPort::WriteAreaBlocks(std::span<const uint8_t> Source, uint32_t FirstLoc, int Blocks, int BlockSize,
                                  const QString &Kind, int TriesPerBlock)
{
    // The whole area passes the rule before its first block goes.
    const TWholeWrite whole(*this);
    const size_t bytes = std::min(Source.size(), size_t(Blocks) * size_t(BlockSize));
    const uint32_t address = BlockSize != 256 && Kind == kLocal ? FirstLoc + 0x13F000 : FirstLoc;
    if (FUnitAttached && RefuseWrites({TWire{BlockSize != 256, address, {Source.begin(), Source.begin() + std::ptrdiff_t(bytes)}}}))
        return false;
    for (int i = 0; i < Blocks; ++i) {
        const uint32_t loc = FirstLoc + uint32_t(i * BlockSize);
        bool ok = false;
        for (int t = 0; t < TriesPerBlock && !ok; ++t) {
            if (BlockSize == 256) {
                quillon::CopyBytes(TransferBuffer, 0, Source, size_t(i * 256), 256);
                ok = WriteOffBlock(loc, 2, Kind);
            } else {
                quillon::CopyBytes(TransferBuffer, 256, Source, size_t(i * 64), 64);
                ok = WriteOnBlock(loc, 2, Kind);
            }
        }
        if (!ok) return false;
        ++FAreaBlocksTaken;
    }
    return true;
}

// Copies the received blocks of Scratch into Image.
static void TakeReceived(std::span<uint8_t> Image, std::span<const uint8_t> Scratch, const std::vector<bool> &Received,
                         int BlockSize)
{
    for (size_t i = 0; i < Received.size(); ++i)
        if (Received[i]) quillon::CopyBytes(Image, i * size_t(BlockSize), Scratch, i * size_t(BlockSize), size_t(BlockSize));
}

// ---------------------------------------------------------------- on-chip blocks

bool TVykComPort::GetOnChipArea(int Blk)
{
    if (!FUnitAttached) {
        ReadError = false;
        return true;
    }
    const quillon::tune::TPartEntry &part = *quillon::tune::PartOfBlk(Blk);
    std::span<uint8_t> image = PartImage(part.Id);
    const uint32_t first = part.Location;
    const int blocks = int(part.Bytes / part.BlockSize);
    std::vector<uint8_t> scratch(image.begin(), image.end());
    SwapOnChipBlock(Blk, scratch);
    std::vector<bool> received;
    // A failed block is asked again, as off-chip blocks are, until as many failures as
    // the area has blocks.
    const bool ok = ReadAreaBlocks(scratch, first, blocks, 64, Blk == 1 ? kLocal : kGlobal, blocks, received);
    SwapOnChipBlock(Blk, scratch);
    TakeReceived(image, scratch, received, 64);
    ReadError = !ok;
    return ok;
}

bool TVykComPort::SetOnChipArea(int Blk)
{
    if (!FUnitAttached) {
        ReadError = false;
        return true;
    }
    const quillon::tune::TPartEntry &part = *quillon::tune::PartOfBlk(Blk);
    std::span<const uint8_t> image = std::as_const(*this).PartImage(part.Id);
    const uint32_t first = part.Location;
    const int blocks = int(part.Bytes / part.BlockSize);
    // Each block goes as the image is when it is sent: the first block written since
    // the ECU came on line stamps the update time into the image (and the ECU), and a
    // later block of this area that holds the time carries the stamp, not the time before it.
    const TWholeWrite whole(*this);
    {
        std::vector<uint8_t> wire(image.begin(), image.end());
        SwapOnChipBlock(Blk, wire);
        wire.resize(part.Bytes);
        if (RefuseWrites({TWire{true, part.Address, std::move(wire)}})) return false;
    }
    bool ok = true;
    for (int i = 0; ok && i < blocks; ++i) {
        std::vector<uint8_t> wire(image.begin(), image.end());
        SwapOnChipBlock(Blk, wire);
        ok = WriteAreaBlocks(std::span<const uint8_t>(wire).subspan(size_t(i) * 64, 64), first + uint32_t(i) * 64, 1,
                             64, Blk == 1 ? kLocal : kOn, kTriesPerBlock);
    }
    ReadError = !ok;
    return ok;
}

bool TVykComPort::GetOnChipMem() { return GetOnChipArea(1); }

bool TVykComPort::GetOnChipBlk2()
{
    const bool ok = GetOnChipArea(2);
    if (FUnitAttached && UpdateLable) {
        const int year = quillon::GetU16LE(OnChipBlock2Image, 0xE0);
        const QDate d(year, OnChipBlock2Image[0xE2], OnChipBlock2Image[0xE3]);
        const QTime t(OnChipBlock2Image[0xE4], OnChipBlock2Image[0xE5], 0);
        if (d.isValid() && t.isValid())
            UpdateLable->SetCaption(QDateTime(d, t).toString(QStringLiteral("dd/MM/yyyy  HH:mm")));
        else
            UpdateLable->SetCaption(QStringLiteral("Not Recorded"));
    }
    return ok;
}

bool TVykComPort::GetOnChipBlk3() { return GetOnChipArea(3); }

bool TVykComPort::SetOnChipMem()
{
    // Off line the image is what the next whole write sends: nothing to derive or send now.
    if (!FUnitAttached) {
        ReadError = false;
        return true;
    }
    bool ok = SetOnChipArea(1);
    // A block refused by the rule sent nothing: nothing derived from it goes either.
    if (!ok && !LastRefusal().empty()) return false;
    // The layout flag is confirmed only once the parameter block is in the ECU.
    if (ok && CalBlock.UpdateFlag != 2) {
        CalBlock.UpdateFlag = 2;
        ok = SetCalMem();
    }
    SetCylindersInitialisation();
    ReadError = !ok;
    return ok;
}

bool TVykComPort::SetOnChipBlk2() { return SetOnChipArea(2); }
bool TVykComPort::SetOnChipBlk3() { return SetOnChipArea(3); }

// ---------------------------------------------------------------- off-chip areas

bool TVykComPort::GetOffArea(uint32_t First, int Blocks, int GiveUp, bool Area1)
{
    if (!FUnitAttached) {
        ReadError = false;
        return true;
    }
    std::span<uint8_t> image = std::span<uint8_t>(MapImage).subspan(First, size_t(Blocks) * 256);
    std::vector<uint8_t> scratch(image.begin(), image.end());
    if (Area1) SwapOffChipArea1(scratch);
    std::vector<bool> received;
    const bool ok = ReadAreaBlocks(scratch, First, Blocks, 256, kOff, GiveUp, received);
    if (Area1) SwapOffChipArea1(scratch);
    TakeReceived(image, scratch, received, 256);
    ReadError = !ok;
    return ok;
}

bool TVykComPort::SetOffArea(uint32_t First, int Blocks, bool Area1)
{
    if (!FUnitAttached) {
        ReadError = false;
        return true;
    }
    std::span<const uint8_t> image = std::span<const uint8_t>(MapImage).subspan(First, size_t(Blocks) * 256);
    std::vector<uint8_t> wire(image.begin(), image.end());
    if (Area1) SwapOffChipArea1(wire);
    const bool ok = WriteAreaBlocks(wire, First, Blocks, 256, kOff, kTriesPerBlock);
    ReadError = !ok;
    return ok;
}

bool TVykComPort::GetOffMemBlk2() { return GetOffArea(0x4000, 78, 78, false); }
bool TVykComPort::GetOffMemBlk3() { return GetOffArea(0x8E00, 54, 54, false); }
bool TVykComPort::GetOffMemBlk4() { return GetOffArea(0xC400, 54, 54, false); }
bool TVykComPort::SetOffMemBlk2() { return SetOffArea(0x4000, 78, false); }
bool TVykComPort::SetOffMemBlk3() { return SetOffArea(0x8E00, 54, false); }
bool TVykComPort::SetOffMemBlk4() { return SetOffArea(0xC400, 54, false); }

bool TVykComPort::GetOffChipMem()
{
    bool ok = GetOffArea(0, 64, 63, true);
    ok = GetOffMemBlk2() && ok;
    ok = GetOffMemBlk3() && ok;
    ok = GetOffMemBlk4() && ok;
    ReadError = !ok;
    return ok;
}

bool TVykComPort::ReadMapBlocks(const std::vector<uint32_t> &Blocks)
{
    if (!FUnitAttached) {
        ReadError = true;
        return false;
    }
    const auto readBlock = [this](uint32_t First) {
        const uint32_t b = First / 256 * 256;
        std::vector<bool> received;
        if (b < 16384) {
            // The first area's words travel in the ECU's byte order.
            std::vector<uint8_t> area(MapImage.begin(), MapImage.begin() + 16384);
            SwapOffChipArea1(area);
            ReadAreaBlocks(std::span<uint8_t>(area).subspan(b, 256), b, 1, 256, kOff, 0, received);
            SwapOffChipArea1(area);
            if (received.front()) std::copy_n(area.begin() + std::ptrdiff_t(b), 256, MapImage.begin() + std::ptrdiff_t(b));
        } else {
            ReadAreaBlocks(std::span<uint8_t>(MapImage).subspan(b, 256), b, 1, 256, kOff, 0, received);
        }
        // The image holds the ECU's block now: nothing of it is behind the ECU.
        if (received.front()) FPendingChanges->Clear(false, b, 256);
        return bool(received.front());
    };
    std::vector<uint32_t> missed;
    bool any = false;
    for (const uint32_t first : Blocks) {
        if (first / 256 * 256 + 256 > MapImage.size()) continue;
        if (readBlock(first)) any = true;
        else missed.push_back(first);
    }
    // A block asked just before the ECU fell silent may have no way of asking left that
    // is free of the reply horizon; once the other blocks show the ECU answers, it is
    // read again, and waits for a way to come free.
    if (any) std::erase_if(missed, readBlock);
    ReadError = !missed.empty();
    return missed.empty();
}

bool TVykComPort::PutBackMapBlocks(const std::vector<uint32_t> &Blocks)
{
    if (!FUnitAttached) {
        ReadError = true;
        return false;
    }
    std::vector<uint32_t> unknown;
    for (const uint32_t first : Blocks) {
        const uint32_t b = first / 256 * 256;
        if (b + 256 > MapImage.size()) continue;
        std::array<uint8_t, 256> held{};
        bool known = true;
        for (uint32_t i = 0; i < 256 && known; ++i) {
            const std::optional<uint8_t> h = EcuHeldByte(false, b + i);
            known = h.has_value();
            if (known) held[i] = *h;
        }
        if (!known) {
            unknown.push_back(b);
            continue;
        }
        // As a read would bring it: the first area's words in the image's byte order.
        if (b < 16384) {
            std::vector<uint8_t> area(MapImage.begin(), MapImage.begin() + 16384);
            SwapOffChipArea1(area);
            std::copy(held.begin(), held.end(), area.begin() + std::ptrdiff_t(b));
            SwapOffChipArea1(area);
            std::copy_n(area.begin() + std::ptrdiff_t(b), 256, MapImage.begin() + std::ptrdiff_t(b));
        } else {
            std::copy(held.begin(), held.end(), MapImage.begin() + std::ptrdiff_t(b));
        }
        FPendingChanges->Clear(false, b, 256);
    }
    if (unknown.empty()) {
        ReadError = false;
        return true;
    }
    return ReadMapBlocks(unknown);
}

bool TVykComPort::SetOffChipMem()
{
    // The four areas pass the rule together before the first block goes.
    const TWholeWrite whole(*this);
    if (FUnitAttached && RefuseWrites(MapWires())) return false;
    bool ok = SetOffArea(0, 64, true);
    ok = SetOffMemBlk2() && ok;
    ok = SetOffMemBlk3() && ok;
    ok = SetOffMemBlk4() && ok;
    ReadError = !ok;
    return ok;
}

// ---------------------------------------------------------------- translation tables, configuration

bool TVykComPort::GetTransMem()
{
    if (!FUnitAttached) {
        ReadError = false;
        return true;
    }
    std::vector<bool> received;
    bool ok;
    if (CalBlock.UpdateFlag != 255) {
        std::vector<uint8_t> scratch(TranslationData.begin(), TranslationData.end());
        ok = ReadAreaBlocks(scratch, TranslationFirstLoc, 16, 256, kOff, 15, received);
        TakeReceived(TranslationData, scratch, received, 256);
        constexpr size_t kResolution = 178, kDigital = 58;
        for (size_t r = 0; r < 16; ++r) {
            const size_t base = r * 256;
            if (TranslationData[base + kResolution] == 4) continue;
            for (size_t m = 0; m < 20; ++m) {
                const size_t off = base + kDigital + 2 * m;
                quillon::SetU16LE(TranslationData, off, uint16_t(quillon::GetU16LE(TranslationData, off) * 4));
            }
            TranslationData[base + kResolution] = 4;
        }
    } else {
        std::vector<uint8_t> scratch(TranslationDataOld.begin(), TranslationDataOld.end());
        ok = ReadAreaBlocks(scratch, TranslationFirstLoc, 12, 256, kOff, 11, received);
        TakeReceived(TranslationDataOld, scratch, received, 256);
        const TTranslationMemoryOld old = TTranslationMemoryOld::Read(TranslationDataOld);
        TTranslationMemory current = TTranslationMemory::Read(TranslationData);
        ConvertOldTranslations(old, current);
        TranslationData = current.ToBytes();
    }
    ReadError = !ok;
    return ok;
}

bool TVykComPort::SetTransMem()
{
    if (!FUnitAttached) {
        ReadError = false;
        return true;
    }
    const quillon::tune::TPartEntry &part = quillon::tune::PartOf(quillon::tune::TPartId::Translations);
    const int records = int(part.WholeWrite(WriteModels()) / part.BlockSize);
    const bool ok = WriteAreaBlocks(TranslationData, part.Location, records, int(part.BlockSize), kOff, kTriesPerBlock);
    ReadError = !ok;
    return ok;
}

void TVykComPort::SetTranslationCh(int Channel, const std::vector<TRecordBytes> &Written)
{
    if (Channel < 0 || Channel > 15) return;
    const size_t base = size_t(Channel) * 256;
    const uint32_t at = TranslationFirstLoc + uint32_t(base);
    const std::span<const uint8_t> record = std::span<const uint8_t>(TranslationData).subspan(base, 256);
    // The record goes at the resolution the image's points are held at.
    if (FUnitAttached && TranslationData[base + 178] != 4) {
        TranslationData[base + 178] = 4;
        NoteTranslationStored(at + 178, record.subspan(178, 1));
    }
    // The tuner's change is what the action wrote, as it wrote it (a value written as
    // the image held it is still the tuner's). The record's other bytes are no change:
    // where the ECU's are not known (off line, or their read fails) they are not sent
    // from the image, now or later.
    for (const TRecordBytes &w : Written) {
        if (w.Offset >= 256) continue;
        const size_t count = std::min<size_t>(w.Count, 256 - w.Offset);
        NoteTranslationStored(at + uint32_t(w.Offset), record.subspan(w.Offset, count));
    }
    if (!FUnitAttached) { // off line: the change goes with the pending work
        ReadError = false;
        return;
    }
    // Where the ECU's record is not known it is read first, and the change laid over it.
    if (!ReadAroundChanges({TWire{false, at, {record.begin(), record.end()}}})) {
        FPendingChanges->Show(false, at, 256);
        ReadError = WriteError = true;
        return;
    }
    const std::vector<uint8_t> carried = CarriedBytes(false, at, record);
    quillon::CopyBytes(TransferBuffer, 0, carried, 0, 256);
    ReadError = !WriteOffBlock(TranslationFirstLoc + uint32_t(base), 2, kOff);
}

bool TVykComPort::GetConfigMem()
{
    if (!FUnitAttached) {
        ReadError = false;
        return true;
    }
    std::vector<bool> received;
    std::vector<uint8_t> scratch(ConfigImage.begin(), ConfigImage.end());
    const bool ok = ReadAreaBlocks(scratch, ConfigFirstLoc, 220, 256, kOff, 219, received);
    TakeReceived(ConfigImage, scratch, received, 256);
    ReadError = !ok;
    return ok;
}

bool TVykComPort::SetConfigMem()
{
    if (!FUnitAttached) {
        ReadError = false;
        return true;
    }
    const bool ok = WriteAreaBlocks(ConfigImage, ConfigFirstLoc, 220, 256, kOff, 1);
    ReadError = !ok;
    return ok;
}

// ---------------------------------------------------------------- whole ECU

bool TVykComPort::GetECUMem(bool GetConfig)
{
    ++FWholeReads;
    AlreadyReadFromECU = false;
    const bool attached = FUnitAttached;
    bool ok = true;

    GetJOTVersion();
    const bool versionOK = FVersionReadOK;
    GetCalMem();
    const bool calOK = !ReadError;
    const bool paramOK = GetOnChipMem();
    ok = versionOK && calOK && paramOK;
    ok = GetOnChipBlk2() && ok;
    const uint8_t model = VersionBlockImage[0];
    if (model == 100 || model == 140 || model == 160 || model == 161 || model == 180) ok = GetOnChipBlk3() && ok;

    if (OnProgress) OnProgress(1, kReading);
    ok = GetOffChipMem() && ok;
    if (OnProgress) OnProgress(2, kReading);
    const bool transOK = GetTransMem();
    ok = transOK && ok;
    if (OnProgress) OnProgress(3, kReading);
    if (GetConfig) ok = GetConfigMem() && ok;
    if (OnProgress) OnProgress(4, QStringLiteral("Read Completed"));

    AlreadyReadFromECU = true;
    // The image is the ECU's now: what it held unsent was read over.
    if (attached) ForgetUnsent();

    // Firmware 6 kept the injection mode in two places; bring them into step.
    if (ECUVersion() == 6) {
        const uint8_t injectMode = ParameterImage[quillon::accessors::RowOf(quillon::accessors::row_InjectMode).Location - ParameterFirstLoc];
        const uint8_t injectionMode = ParameterImage[quillon::accessors::RowOf(quillon::accessors::row_InjectionMode).Location - ParameterFirstLoc];
        if (injectMode > 5 || (injectMode < 5 && injectMode != injectionMode)) {
            SetSyncPulse(0);
            SetInjectMode(injectionMode);
            SetInjectionMode(injectionMode);
        }
    }

    // Old-layout ECUs are moved to the new layout, but only from a read that
    // brought every identity and table block of this ECU.
    if (CalBlock.UpdateFlag != 2 && attached && versionOK && calOK && paramOK && transOK && FUnitAttached) {
        ok = SetTransMem() && ok;
        ok = SetOnChipMem() && ok;
    }

    VersionBlockTail[0] = uint8_t(ECUModel());
    VersionBlockTail[1] = uint8_t(ECUVersion());
    if (OnChangeECU) OnChangeECU(ECUModel(), uint8_t(ECUVersion()));
    if (!attached) ok = true; // the image-only case
    // The tune is this ECU's now, and so is whatever the tuner changes next.
    else if (ok) FSession.Adopt();
    ReadError = !ok;
    return ok;
}

bool TVykComPort::SetECUMem(bool SetConfig)
{
    (void)SetConfig;
    FRevLimitsCapped.clear();
    FTuneParts.clear();
    // The whole tune is judged as the ECU will hold it at its end, before its first
    // block goes, and its blocks are not judged again against the ECU as it stands
    // between them; a refused write leaves the image as it was.
    const TWholeWrite whole(*this);
    if (FUnitAttached && RefuseWrites(TuneWires())) return false;
    // The whole tune goes into the ECU on line, whichever it is: the tuner chose it.
    const bool wasWhole = FWholeTuneWrite;
    FWholeTuneWrite = true;
    const auto endWhole = qScopeGuard([this, wasWhole] { FWholeTuneWrite = wasWhole; });
    // The rev limits go as the ECU's level allows (CappedParameterImage), and the
    // image holds what went: each setting changed is told.
    FRevLimitsCapped = quillon::revlimits::CapImage(ParameterImage, FECUPELLAM);

    // The parts in the order they go, each with the wire TuneWires judged for it.
    struct TStep
    {
        const char *Name;
        bool (TVykComPort::*Send)();
    };
    const auto sender = [](quillon::tune::TPartId Id) {
        switch (Id) {
        case quillon::tune::TPartId::Parameter: return &TVykComPort::SetOnChipMem;
        case quillon::tune::TPartId::Block2: return &TVykComPort::SetOnChipBlk2;
        case quillon::tune::TPartId::Block3: return &TVykComPort::SetOnChipBlk3;
        case quillon::tune::TPartId::Map: return &TVykComPort::SetOffChipMem;
        default: return &TVykComPort::SetTransMem;
        }
    };
    std::vector<TStep> steps;
    for (const quillon::tune::TPartEntry &part : quillon::tune::kParts)
        if (part.WholeWrite(WriteModels()) != 0) steps.push_back({part.Name, sender(part.Id)});
    const std::vector<TWire> wires = TuneWires();
    // A part that does not go whole (a loss, a refusal) ends the write there: the
    // parts after it are not sent over an ECU that holds part of it, and what did not
    // go waits in the ledger, shown.
    // (A part never goes to an ECU lost since the write began: off line a part
    // "goes" into the image only.)
    const bool attached = FUnitAttached;
    bool ok = true;
    {
        // One change: the cylinder set-up worked out after the parameter block asks for
        // a restart too, and a restarting ECU would take none of the parts after it. The
        // ECU restarts once, when the last part is written (attached only).
        const quillon::accessors::ChangeScope<TVykComPort> change(*this);
        for (size_t i = 0; i < steps.size(); ++i) {
            TTunePart part{QLatin1String(steps[i].Name), false};
            if (i < wires.size()) part.Blocks = wires[i].Bytes.size() / (wires[i].OnChip ? 64 : 256);
            FTuneParts.push_back(part);
            if (ok && attached && !FUnitAttached) ok = false;
            if (!ok) continue;
            FAreaBlocksTaken = 0;
            ok = FTuneParts.back().Sent = (this->*steps[i].Send)();
            FTuneParts.back().BlocksTaken = ok ? part.Blocks : std::min(FAreaBlocksTaken, part.Blocks);
        }
        for (size_t i = 0; !ok && i < FTuneParts.size() && i < wires.size(); ++i)
            if (!FTuneParts[i].Sent) MarkPartUnsent(wires[i].OnChip, wires[i].Address, wires[i].Bytes);
        ForceECUReset();
    }
    // The ECU holds the tune now: it is the tune's ECU.
    if (ok && FUnitAttached) FSession.Adopt();
    ReadError = !ok;
    return ok;
}

void TVykComPort::ClearECUBuffer(bool ClearConfig)
{
    ParameterImage.fill(0);
    std::fill(MapImage.begin(), MapImage.begin() + 50176, uint8_t(0));
    if (ClearConfig) ConfigImage.fill(0);
}

// ---------------------------------------------------------------- partial writes (map grid)

std::optional<TVykComPort::TWire> TVykComPort::OnChipRangeWire(uint16_t DataLength, uint32_t StartMem) const
{
    const quillon::tune::TPartEntry *part = quillon::tune::PartAtLocation(true, StartMem);
    if (!part) return std::nullopt;
    const std::span<const uint8_t> image = PartImage(part->Id);
    const size_t offset = StartMem - part->Location;
    const uint32_t address = part->Address + uint32_t(offset);
    const size_t length = std::min<size_t>(DataLength, image.size() - offset); // stay inside the image
    // The changes, and around them what the ECU holds.
    return TWire{true, address, CarriedBytes(true, address, image.subspan(offset, length))};
}

std::optional<TVykComPort::TWire> TVykComPort::OffChipBlocksWire(uint16_t Blocks, uint32_t StartMem) const
{
    if (Blocks == 0 || StartMem >= MapImage.size()) return std::nullopt;
    const size_t end = std::min<size_t>(MapImage.size(), size_t(StartMem) + 256 * size_t(Blocks));
    TWire wire{false, StartMem, {MapImage.begin() + StartMem, MapImage.begin() + std::ptrdiff_t(end)}};
    // Only the bytes the wire covers are built: a byte of an area-1 word goes as the
    // other byte of its word in the image.
    for (const quillon::tune::TWordRun &run : quillon::tune::Area1WordRuns())
        for (uint32_t loc = std::max(run.First, StartMem); loc < run.First + 2 * uint32_t(run.Words) && loc < end; ++loc)
            wire.Bytes[loc - StartMem] = MapImage[(loc - run.First) % 2 ? loc - 1 : loc + 1];
    // The changes, and around them what the ECU holds.
    wire.Bytes = CarriedBytes(false, StartMem, wire.Bytes);
    return wire;
}

void TVykComPort::SetOnChipMemBlock(uint16_t DataLength, uint32_t StartMem)
{
    if (DataLength == 0) return;
    std::optional<TWire> wire = OnChipRangeWire(DataLength, StartMem);
    if (!wire) return;
    if (!FUnitAttached) {
        ReadError = false;
        return;
    }
    // What the ECU holds around the changes is read first where it is not known.
    if (!ReadAroundChanges({*wire})) return;
    wire = OnChipRangeWire(DataLength, StartMem);
    // A range over several blocks is judged whole before its first block.
    const TWholeWrite whole(*this);
    if (RefuseWrites({*wire})) return;
    const QString &kind = StartMem >= 3072 && StartMem <= 4095 ? kLocal : kOn;
    bool all = true;
    for (size_t done = 0; done < wire->Bytes.size(); done += 64) {
        const size_t chunk = std::min<size_t>(64, wire->Bytes.size() - done);
        quillon::CopyBytes(TransferBuffer, 256, wire->Bytes, done, chunk);
        all = WriteOnMemBlock(StartMem + uint32_t(done), uint32_t(chunk), kind) && all;
    }
    ReadError = !all;
}

void TVykComPort::SetOffChipMemBlock(uint16_t Blocks, uint32_t StartMem)
{
    std::optional<TWire> wire = OffChipBlocksWire(Blocks, StartMem);
    if (!wire) return;
    if (!FUnitAttached) {
        ReadError = false;
        return;
    }
    // What the ECU holds around the changes is read first where it is not known (where
    // that read would wait out the reply horizon, the changes go alone instead).
    if (!ReadAroundChanges({*wire}, true)) return;
    wire = OffChipBlocksWire(Blocks, StartMem);
    const std::vector<TWire> writes = OffChipWritesAsTheyGo(*wire);
    const TWholeWrite whole(*this);
    if (RefuseWrites(writes)) return;
    bool ok = true;
    if (writes.size() == 1 && writes.front().Address == wire->Address && writes.front().Bytes.size() == wire->Bytes.size()) {
        for (size_t done = 0; done < wire->Bytes.size() && ok; done += 256) {
            TransferBuffer.fill(0);
            quillon::CopyBytes(TransferBuffer, 0, wire->Bytes, done, std::min<size_t>(256, wire->Bytes.size() - done));
            ok = WriteOffBlock(StartMem + uint32_t(done), 2, kOff);
        }
    } else {
        // Each run of changes in a write of its own, as long as the run (and no longer
        // than a block).
        for (const TWire &w : writes)
            for (size_t done = 0; done < w.Bytes.size() && ok; done += 256) {
                const std::span<const uint8_t> run = std::span<const uint8_t>(w.Bytes).subspan(done, std::min<size_t>(256, w.Bytes.size() - done));
                FSendingCommand = true;
                ok = BlockWrite(22, w.Address + uint32_t(done), uint16_t(run.size()), run,
                                {1, 0, 10, FLinkConfig.WritePauseMs, 0}, true, FDestIPAddress, false);
            }
    }
    ReadError = !ok;
}
