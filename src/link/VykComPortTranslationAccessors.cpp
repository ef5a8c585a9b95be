// Accessors of the sensor translation records: each field is kept in the
// translation image and read from or written to the ECU one value at a time.
#include "VykComPort.h"

#include "TranslationRecord.h"
#include "platform/ByteCodec.h"
#include "platform/ShortString.h"

#include <QThread>

#include <algorithm>
#include <bit>
#include <cmath>

namespace tr = quillon::translation;

namespace {

// Access kind passed to ReadMem and WriteMem for single-byte fields and texts; every call here
// passes width 2 with it.
const QString KindByte = QStringLiteral("OFF8");
// Access kind for the 16-bit point words; each float point moves as two of them.
const QString KindWord = QStringLiteral("OFF16");

// Records sit back to back from FirstLocation, so index 2, offset 5 maps to FirstLocation + 2 x
// RecordSize + 5.
uint32_t Location(uint8_t index, size_t offset)
{
    return tr::FirstLocation + uint32_t(tr::RecordSize) * index + uint32_t(offset);
}

// Points travel least significant byte first; the plain read hands the two bytes
// back in wire order, so they are turned round to give the stored value.
uint16_t PointWordFromRead(uint32_t value) { return uint16_t(((value & 0xFFu) << 8) | ((value >> 8) & 0xFFu)); }

} // namespace

// Translation records exist for 16 inputs only; an index beyond them is refused
// before any image byte or ECU location is touched.
static bool ValidIndex(uint8_t index) { return index < tr::RecordCount; }
// Column bound for the point accessors, all of which ignore the row argument R.
static bool ValidPoint(uint8_t c) { return c < tr::MaxPoints; }

// A writable view into TranslationData, so writes through it change the image. Callers check
// ValidIndex before taking it.
static quillon::Bytes Rec(TVykComPort &p, uint8_t index)
{
    return quillon::Bytes(p.TranslationData).subspan(size_t(index) * tr::RecordSize, tr::RecordSize);
}

// Bytes of a record stored in the image: behind the ECU until a write of them is
// confirmed (the link's ledger of unsent work).
static void NoteRecordStored(TVykComPort &p, uint8_t index, size_t offset, size_t bytes)
{
    p.NoteTranslationStored(Location(index, offset), Rec(p, index).subspan(offset, bytes));
}

// When a TranslationPause hook is set, it replaces the blocking sleep, so the delay between ECU
// transfers can be supplied from outside.
static void Pause(const TVykComPort &p, int ms)
{
    if (p.TranslationPause)
        p.TranslationPause(ms);
    else
        QThread::msleep(ulong(ms));
}

// ----- single-byte fields: the common getter and setter -----

static uint16_t GetByteField(TVykComPort &p, uint8_t index, size_t offset)
{
    // A bad index sets ReadError and returns 0 without touching the image or calling the callback.
    if (!ValidIndex(index)) {
        p.ReadError = true;
        return 0;
    }
    const uint32_t loc = Location(index, offset);
    quillon::Bytes rec = Rec(p, index);
    uint16_t data;
    // The image is served when the record was already read or no unit is attached, and ReadError
    // is then cleared.
    if (p.AlreadyReadFromECU || !p.UnitAttached()) {
        p.ReadError = false;
        data = rec[offset];
    } else {
        uint32_t value = 0;
        // Only a successful read updates the image byte. On failure, the byte held before is
        // returned.
        p.ReadError = !p.ReadMem(loc, 2, KindByte, value);
        if (!p.ReadError)
            rec[offset] = uint8_t(value & 0xFF);
        data = p.ReadError ? rec[offset] : uint16_t(value & 0xFFFF);
    }
    // The callback gets the location, the value returned and whether the read succeeded.
    if (p.OnAfterReadFromMem)
        p.OnAfterReadFromMem(loc, data, !p.ReadError);
    return data;
}

// The image is updated and noted before any ECU write, so it holds the new byte even when
// updateECU is false, no unit is attached or the write fails. WriteError is true only for a bad
// index or a failed write.
static void SetByteField(TVykComPort &p, uint8_t index, size_t offset, uint16_t value, bool updateECU)
{
    p.WriteError = false;
    if (!ValidIndex(index)) {
        p.WriteError = true;
        return;
    }
    const uint32_t loc = Location(index, offset);
    // Only the low byte is kept: a column count of 300 is stored as 44.
    Rec(p, index)[offset] = uint8_t(value & 0xFF);
    NoteRecordStored(p, index, offset, 1);
    uint32_t sent = value;
    if (updateECU && p.UnitAttached())
        p.WriteError = !p.WriteMem(loc, 2, KindByte, sent);
    if (p.OnAfterWriteToMem)
        p.OnAfterWriteToMem(loc, value, !p.WriteError);
}

void TVykComPort::GetTranslationActive(uint8_t Index, bool &DataValue)
{
    // Any nonzero byte counts as active.
    DataValue = GetByteField(*this, Index, tr::OffActive) != 0;
}

void TVykComPort::GetTranslationMode(uint8_t Index, uint8_t &DataValue)
{
    DataValue = uint8_t(GetByteField(*this, Index, tr::OffTranslationMode));
}

void TVykComPort::GetTranslationColCount(uint8_t Index, uint16_t &DataValue)
{
    DataValue = GetByteField(*this, Index, tr::OffColumnCount);
}

void TVykComPort::SetTranslationActive(uint8_t Index, bool Value, bool UpdateECU)
{
    SetByteField(*this, Index, tr::OffActive, Value ? 1 : 0, UpdateECU);
}

void TVykComPort::SetTranslationMode(uint8_t Index, uint8_t Value, bool UpdateECU)
{
    SetByteField(*this, Index, tr::OffTranslationMode, Value, UpdateECU);
}

void TVykComPort::SetTranslationColCount(uint8_t Index, uint16_t Value, bool UpdateECU)
{
    SetByteField(*this, Index, tr::OffColumnCount, Value, UpdateECU);
}

// ----- texts: read and written byte by byte -----

static QString ShortText(quillon::Bytes rec, size_t offset, size_t capacity)
{
    // Whitespace around the stored text is trimmed.
    return quillon::ReadShortString(rec, offset, capacity).trimmed();
}

static void StoreShortText(quillon::Bytes rec, size_t offset, size_t capacity, const QString &text)
{
    quillon::WriteShortString(rec, offset, capacity, text);
}

// Reads byteCount bytes from firstByte one at a time, 10 ms apart, then decodes the text at offset
// from the image. A byte whose read failed keeps its image value, so a partly failed read can mix
// old and new characters.
static QString GetTextField(TVykComPort &p, uint8_t index, size_t offset, size_t capacity, size_t firstByte, size_t byteCount)
{
    if (!ValidIndex(index)) {
        p.ReadError = true;
        return {};
    }
    quillon::Bytes rec = Rec(p, index);
    uint32_t lastLoc = 0, lastValue = 0;
    if (p.AlreadyReadFromECU || !p.UnitAttached()) {
        p.ReadError = false;
    } else {
        // A text is only as good as its worst byte.
        bool failed = false;
        // Every byte is tried, even after a failure.
        for (size_t k = 0; k < byteCount; ++k) {
            const uint32_t loc = Location(index, firstByte + k);
            uint32_t value = 0;
            const bool ok = p.ReadMem(loc, 2, KindByte, value);
            if (ok)
                rec[firstByte + k] = uint8_t(value & 0xFF);
            failed = failed || !ok;
            lastLoc = loc;
            lastValue = value & 0xFFFF;
            Pause(p, 10);
        }
        p.ReadError = failed;
    }
    const QString text = ShortText(rec, offset, capacity);
    // The callback reports the last byte read. When the image was served, location and value are
    // both 0.
    if (p.OnAfterReadFromMem)
        p.OnAfterReadFromMem(lastLoc, lastValue, !p.ReadError);
    return text;
}

// Writes the bytes in order, 10 ms apart, and carries on after a failed byte. WriteError ends true
// if any byte failed, and the callback reports the last byte's location and value. An empty array
// leaves the location at firstByte and the value 0.
static void SendTextBytes(TVykComPort &p, uint8_t index, size_t firstByte, const QByteArray &bytes)
{
    bool failed = false;
    uint32_t lastLoc = Location(index, firstByte), lastValue = 0;
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        lastLoc = Location(index, firstByte + size_t(k));
        lastValue = uint8_t(bytes[k]);
        uint32_t value = lastValue;
        failed = !p.WriteMem(lastLoc, 2, KindByte, value) || failed;
        Pause(p, 10);
    }
    p.WriteError = failed;
    if (p.OnAfterWriteToMem)
        p.OnAfterWriteToMem(lastLoc, lastValue, !p.WriteError);
}

void TVykComPort::GetTranslationName(uint8_t Index, QString &DataValue)
{
    // Fetches 33 bytes from the ECU, starting at the name's length byte.
    DataValue = GetTextField(*this, Index, tr::OffName, tr::NameCapacity, tr::OffName, 33);
}

void TVykComPort::GetTranslationUOM(uint8_t Index, QString &DataValue)
{
    // Fetches 9 bytes, starting at the unit's length byte.
    DataValue = GetTextField(*this, Index, tr::OffUOM, tr::UOMCapacity, tr::OffUOM, 9);
}

void TVykComPort::SetTranslationName(uint8_t Index, const QString &Value, bool UpdateECU)
{
    WriteError = false;
    if (!ValidIndex(Index)) {
        WriteError = true;
        return;
    }
    quillon::Bytes rec = Rec(*this, Index);
    StoreShortText(rec, tr::OffName, tr::NameCapacity, Value);
    // The length byte plus the full capacity is noted, whatever the text's length.
    NoteRecordStored(*this, Index, tr::OffName, 1 + tr::NameCapacity);
    if (UpdateECU && UnitAttached()) {
        // The length byte and all 25 character bytes.
        const QByteArray field(reinterpret_cast<const char *>(rec.data() + tr::OffName), qsizetype(1 + tr::NameCapacity));
        SendTextBytes(*this, Index, tr::OffName, field);
    } else if (OnAfterWriteToMem) {
        OnAfterWriteToMem(Location(Index, tr::OffName), rec[tr::OffName], true);
    }
}

void TVykComPort::SetTranslationUOM(uint8_t Index, const QString &Value, bool UpdateECU)
{
    WriteError = false;
    if (!ValidIndex(Index)) {
        WriteError = true;
        return;
    }
    quillon::Bytes rec = Rec(*this, Index);
    StoreShortText(rec, tr::OffUOM, tr::UOMCapacity, Value);
    NoteRecordStored(*this, Index, tr::OffUOM, 1 + tr::UOMCapacity);
    if (UpdateECU && UnitAttached()) {
        // The ECU keeps at most 7 characters of the unit.
        QByteArray field(reinterpret_cast<const char *>(rec.data() + tr::OffUOM), 8);
        // Only the sent copy is clamped; the image keeps the full length. A 9-character unit stays
        // 9 in the image but is sent as 7 with its first 7 characters.
        field[0] = char(std::min<uint8_t>(rec[tr::OffUOM], 7));
        SendTextBytes(*this, Index, tr::OffUOM, field);
    } else if (OnAfterWriteToMem) {
        OnAfterWriteToMem(Location(Index, tr::OffUOM), rec[tr::OffUOM], true);
    }
}

// ----- points -----

void TVykComPort::GetTranslationDigital(uint8_t C, uint8_t R, uint8_t Index, uint16_t &DataValue)
{
    (void)R;
    if (!ValidIndex(Index) || !ValidPoint(C)) {
        ReadError = true;
        DataValue = 0;
        return;
    }
    // Each column holds a 16-bit word, so column 3 is 6 bytes past OffDigitalValue.
    const size_t off = tr::OffDigitalValue + 2 * size_t(C);
    const uint32_t loc = Location(Index, off);
    quillon::Bytes rec = Rec(*this, Index);
    if (AlreadyReadFromECU || !UnitAttached()) {
        ReadError = false;
    } else {
        uint32_t value = 0;
        ReadError = !ReadMem(loc, 2, KindWord, value);
        // The turned-round word is stored least significant byte first, the way points are kept in
        // the image.
        if (!ReadError)
            quillon::SetU16LE(rec, off, PointWordFromRead(value));
    }
    // Always taken from the image, so a failed read returns the word held before.
    DataValue = quillon::GetU16LE(rec, off);
    if (OnAfterReadFromMem)
        OnAfterReadFromMem(loc, DataValue, !ReadError);
}

void TVykComPort::GetTranslationAnalogue(uint8_t C, uint8_t R, uint8_t Index, float &DataValue)
{
    (void)R;
    if (!ValidIndex(Index) || !ValidPoint(C)) {
        ReadError = true;
        DataValue = 0.0f;
        return;
    }
    // Each column is a 4-byte float, so column 3 is 12 bytes past OffTranslationValue.
    const size_t off = tr::OffTranslationValue + 4 * size_t(C);
    const uint32_t loc = Location(Index, off);
    quillon::Bytes rec = Rec(*this, Index);
    if (AlreadyReadFromECU || !UnitAttached()) {
        ReadError = false;
    } else {
        uint32_t low = 0, high = 0;
        // The low word is read first, then the word two bytes on; both must succeed before the
        // image changes.
        const bool okLow = ReadMem(loc, 2, KindWord, low);
        Pause(*this, 10);
        const bool okHigh = ReadMem(loc + 2, 2, KindWord, high);
        ReadError = !(okLow && okHigh);
        if (!ReadError) {
            // The high word's value forms the upper 16 bits, and the 32 bits are reinterpreted as
            // a float.
            const uint32_t bits = (uint32_t(PointWordFromRead(high)) << 16) | PointWordFromRead(low);
            float v = std::bit_cast<float>(bits);
            // A point the ECU never held a sensible value in reads as 0; negative
            // engineering values are real and kept.
            if (!std::isfinite(v) || std::fabs(v) > 1000000.0f)
                v = 0.0f;
            quillon::SetF32LE(rec, off, v);
        }
    }
    // Taken from the image in every case, after any update.
    DataValue = quillon::GetF32LE(rec, off);
}

// UpdateECU is ignored: the word goes to the ECU whenever a unit is attached. The image always
// takes the new word, but the resolution byte is set to 4 only when a unit is attached.
void TVykComPort::SetTranslationDigital(uint8_t C, uint8_t R, uint8_t Index, uint16_t Value, bool UpdateECU)
{
    (void)R;
    (void)UpdateECU;
    WriteError = false;
    if (!ValidIndex(Index) || !ValidPoint(C)) {
        WriteError = true;
        return;
    }
    const size_t off = tr::OffDigitalValue + 2 * size_t(C);
    const uint32_t loc = Location(Index, off);
    quillon::Bytes rec = Rec(*this, Index);
    quillon::SetU16LE(rec, off, Value);
    NoteRecordStored(*this, Index, off, 2);
    uint32_t sent = Value;
    if (UnitAttached()) {
        rec[tr::OffResolution] = 4;
        NoteRecordStored(*this, Index, tr::OffResolution, 1);
        // Sent without an endian swap, unlike the byte fields, which go through WriteMem.
        WriteError = !WriteMem_NoEndianSwap(loc, 2, KindWord, sent);
    }
    if (OnAfterWriteToMem)
        OnAfterWriteToMem(loc, Value, !WriteError);
}

// Sets one record's resolution byte to 4. With no unit attached, neither image nor ECU changes,
// WriteError stays false and the callback still reports 4 as written.
void TVykComPort::SetTranslationResolution(uint8_t Channel)
{
    WriteError = false;
    if (!ValidIndex(Channel)) {
        WriteError = true;
        return;
    }
    const uint32_t loc = Location(Channel, tr::OffResolution);
    uint32_t value = 4;
    if (UnitAttached()) {
        Rec(*this, Channel)[tr::OffResolution] = 4;
        NoteRecordStored(*this, Channel, tr::OffResolution, 1);
        WriteError = !WriteMem(loc, 2, KindByte, value);
    }
    if (OnAfterWriteToMem)
        OnAfterWriteToMem(loc, 4, !WriteError);
}

// UpdateECU is ignored. The float is stored in the image, then sent as two words without endian
// swap, low half first.
void TVykComPort::SetTranslationAnalogue(uint8_t C, uint8_t R, uint8_t Index, float Value, bool UpdateECU)
{
    (void)R;
    (void)UpdateECU;
    WriteError = false;
    if (!ValidIndex(Index) || !ValidPoint(C)) {
        WriteError = true;
        return;
    }
    const size_t off = tr::OffTranslationValue + 4 * size_t(C);
    uint32_t loc = Location(Index, off);
    quillon::Bytes rec = Rec(*this, Index);
    quillon::SetF32LE(rec, off, Value);
    NoteRecordStored(*this, Index, off, 4);
    const uint32_t bits = std::bit_cast<uint32_t>(Value);
    // For 1.0f the bits are 0x3F800000: the low word 0x0000 goes first, then 0x3F80 two bytes on.
    uint32_t reported = bits & 0xFFFF;
    if (UnitAttached()) {
        uint32_t low = bits & 0xFFFF;
        WriteError = !WriteMem_NoEndianSwap(loc, 2, KindWord, low);
        Pause(*this, 5);
        // The high word is sent only if the low one succeeded. loc and reported then move to it,
        // so the callback describes the last word attempted.
        if (!WriteError) {
            loc += 2;
            reported = bits >> 16;
            uint32_t high = reported;
            WriteError = !WriteMem_NoEndianSwap(loc, 2, KindWord, high);
            Pause(*this, 5);
        }
    }
    if (OnAfterWriteToMem)
        OnAfterWriteToMem(loc, reported, !WriteError);
}
