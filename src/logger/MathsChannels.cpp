/*
 * Keeps the maths channel table MathsTables in two halves: formula entries from index 0 and
 * variable entries from FirstVariable. RecordCount and VarCount count the entries in use, which
 * are packed at the front of each half. The table is filled from the card's reserved sectors
 * (ReadSlot, WriteSlot), or from a file that MathsEntryProblem checks entry by entry before
 * anything is replaced. CreateMathsTables writes a file of free entries. The editing methods keep
 * each half packed and fire the OnAddFormula or OnDeleteFormula callback. ComputeFormulas runs the
 * formulas in order through a TMathsFormula.
 */
#include "MathsChannels.h"

#include "ByteCodec.h"
#include "FileAccess.h"
#include "SDCard.h"
#include "SDCardLayout.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>

using namespace quillon;

namespace {

// Bytes per card slot: each entry takes SlotSectors whole sectors, and the assert below requires
// one entry to fit in them.
constexpr size_t kSlotBytes = TMathsChannels::SlotSectors * CardLayout::SectorSize;
static_assert(kSlotBytes >= TMathsEntry::Size);
// The last sector of the last slot must lie at or below ReservedAreaEnd.
static_assert(QLGMathsSector + TMathsChannels::SlotSectors * TMathsChannels::CardEntries - 1 <= CardLayout::ReservedAreaEnd,
              "every maths slot on the card lies in the reserved area");
// One more slot would run past ReservedAreaEnd, so CardEntries exactly fills the area.
static_assert(QLGMathsSector + TMathsChannels::SlotSectors * (TMathsChannels::CardEntries + 1) - 1
                  > CardLayout::ReservedAreaEnd,
              "CardEntries is the whole of what the reserved area holds");

// The formula text as stored: its code units, then zeros.
std::array<uint16_t, TMathsEntry::FormulaUnits> PreparedFormula(const QString &Formula)
{
    // Zero-initialised, so every unit after the text stays zero; text longer than FormulaUnits is
    // cut at FormulaUnits. For example, "a+b" gives 'a', '+', 'b', then zeros.
    std::array<uint16_t, TMathsEntry::FormulaUnits> units{};
    for (qsizetype i = 0; i < Formula.size() && i < qsizetype(units.size()); ++i) units[size_t(i)] = Formula[i].unicode();
    return units;
}

} // namespace

// ---------------------------------------------------------------- the entry

QString TMathsEntry::FormulaString() const
{
    // Reads up to the first zero unit, or the whole array if none is zero.
    QString s;
    for (uint16_t u : Formula) {
        if (u == 0) break;
        s.append(QChar(u));
    }
    return s;
}

// Value is left as it was; CreateMathsTables zeroes it separately.
void TMathsEntry::Free(uint8_t Kind)
{
    Active = 0;
    EntryKind = Kind;
    Name = QString();
    Formula.fill(0);
}

// ---------------------------------------------------------------- the component

TMathsChannels::TMathsChannels(QObject *parent) : QObject(parent) {}

TMathsChannels::~TMathsChannels() = default;

// An exact, case-sensitive match on the stored name text.
bool TMathsChannels::NameIs(const TMathsEntry &E, const QString &Name) { return E.Name.Text() == Name; }

// Slot Entry starts at QLGMathsSector + SlotSectors * Entry. With SlotSectors 2, entry 3 starts 6
// sectors in. A nonzero return from ReadSDCardSectors counts as failure.
bool TMathsChannels::ReadSlot(int Entry)
{
    std::array<uint8_t, kSlotBytes> slot{};
    const int64_t first = int64_t(QLGMathsSector) + int64_t(SlotSectors) * Entry;
    for (uint32_t s = 0; s < SlotSectors; ++s)
        if (FSDCard->ReadSDCardSectors(0, first + s, Bytes(slot).subspan(s * CardLayout::SectorSize, CardLayout::SectorSize)))
            return false; // the entry stays as it was
    // Only the first TMathsEntry::Size bytes are decoded; the rest of the slot is ignored.
    MathsTables[size_t(Entry)] = TMathsEntry::Read(CBytes(slot).first(TMathsEntry::Size));
    return true;
}

bool TMathsChannels::WriteSlot(int Entry)
{
    std::array<uint8_t, kSlotBytes> slot{}; // the filler after the entry stays zero
    MathsTables[size_t(Entry)].Write(Bytes(slot).first(TMathsEntry::Size));
    const int64_t first = int64_t(QLGMathsSector) + int64_t(SlotSectors) * Entry;
    // Stops at the first failed sector, and sectors already written stay written.
    for (uint32_t s = 0; s < SlotSectors; ++s)
        if (FSDCard->WriteSDCardSectors(0, first + s, CBytes(slot).subspan(s * CardLayout::SectorSize, CardLayout::SectorSize)))
            return false;
    return true;
}

void TMathsChannels::LoadMathsFormulas(bool FromSDCard)
{
    // Without a card and drive, the table in memory is kept as it is; it is only marked active and
    // reported.
    if (FromSDCard && FSDCard && FSDCard->Drive) {
        // Each half is read up to its first free entry; an entry marked neither
        // free nor in use is read but not counted.
        auto run = [this](int from, int to) {
            int count = 0;
            for (int i = from; i < to; ++i) {
                // A failed read is ignored, so the entry is judged by its previous contents.
                ReadSlot(i);
                const uint8_t active = MathsTables[size_t(i)].Active;
                // Active values 1, 1, 2, 1, 0 give a count of 3 after reading five entries.
                if (active == 1) ++count;
                else if (active == 0) break;
            }
            return count;
        };
        // The formula half is slots 0 to FormulaSlots - 1; the variable half is FirstVariable to
        // CardEntries - 1.
        RecordCount = run(0, FormulaSlots);
        VarCount = run(FirstVariable, CardEntries);
    }
    FActive = true;
    if (OnloadTable) OnloadTable();
}

bool TMathsChannels::SaveMathsFormulas()
{
    // Marked active even when no card is set.
    FActive = true;
    if (!FSDCard) return false;
    bool ok = true;
    // Every slot is attempted after a failure. The result is false if any slot fails or the
    // variables need more room than the card has.
    for (int i = 0; i < CardEntries; ++i)
        if (!WriteSlot(i)) ok = false;
    // Variables the reserved area has no room for stay off the card.
    return ok && FirstVariable + VarCount <= CardEntries;
}

// Returns empty for an acceptable entry; otherwise the phrase that ends LoadMathsTables' error
// sentence. Byte 0 is Active, byte 1 the kind, byte 2 the name length, offset 23 the value and
// offset 31 the UTF-16 formula.
QString MathsEntryProblem(std::span<const uint8_t> Raw, bool Variable)
{
    if (Raw.size() < size_t(TMathsEntry::Size)) return QStringLiteral("is cut short");
    // A free entry is never used.
    if (Raw[0] != 1) return {};
    const uint8_t kind = Variable ? TMathsEntry::KindVariable : TMathsEntry::KindFormula;
    // The kind byte must match the half the entry lies in.
    if (Raw[1] != kind) return QStringLiteral("holds kind %1 where its half holds %2").arg(Raw[1]).arg(kind);
    if (Raw[2] > TMathsChannels::MaxNameLength)
        return QStringLiteral("has a name of %1 characters; a name has at most %2").arg(Raw[2]).arg(TMathsChannels::MaxNameLength);
    if (Variable) {
        const double value = quillon::GetF64LE(Raw, 23);
        if (!std::isfinite(value)) return QStringLiteral("holds the value %1, not a finite number").arg(value);
    }
    // The formula: its text ends in a zero code unit within the field (a variable's
    // is all zero).
    int length = -1;
    // The first zero unit ends the text; a formula may hold anything after it, but a variable must
    // be zero throughout.
    for (int u = 0; u < TMathsEntry::FormulaUnits; ++u) {
        const uint16_t unit = quillon::GetU16LE(Raw, 31 + 2 * size_t(u));
        if (length < 0 && unit == 0) length = u;
        else if (length >= 0 && Variable && unit != 0) return QStringLiteral("holds a formula, which a variable has none of");
    }
    // A field with no zero unit has no end and is rejected.
    if (length < 0) return QStringLiteral("has a formula of no end; a formula has at most %1 characters").arg(TMathsChannels::MaxFormulaLength);
    if (Variable && length > 0) return QStringLiteral("holds a formula, which a variable has none of");
    return {};
}

bool TMathsChannels::LoadMathsTables()
{
    QFile f;
    if (!OpenRegularFile(f, FMathsFileName, &FLastError)) return false;
    // At most FileSize bytes are read, so any longer tail of the file is ignored.
    const QByteArray bytes = f.read(FileSize);
    if (bytes.size() < FileSize) {
        FLastError = QStringLiteral("%1 is not a maths table: it holds %2 bytes of %3.")
                         .arg(FMathsFileName)
                         .arg(bytes.size())
                         .arg(FileSize);
        return false;
    }
    const CBytes file(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    // Every entry in use through the entry's schema before anything changes.
    for (int i = 0; i < EntryCount; ++i) {
        // Entries from FirstVariable on are checked against the variable schema.
        const QString problem = MathsEntryProblem(file.subspan(size_t(i) * TMathsEntry::Size, TMathsEntry::Size), i >= FirstVariable);
        if (problem.isEmpty()) continue;
        // The number shown counts from 1 within the half, so index FirstVariable + 2 reads
        // "variable 3".
        FLastError = QStringLiteral("%1 is not a maths table: entry %2 (%3 %4) %5.")
                         .arg(FMathsFileName)
                         .arg(i)
                         .arg(i >= FirstVariable ? QStringLiteral("variable") : QStringLiteral("formula"))
                         .arg(i >= FirstVariable ? i - FirstVariable + 1 : i + 1)
                         .arg(problem);
        return false;
    }
    auto entry = [&](int i) { return TMathsEntry::Read(file.subspan(size_t(i) * TMathsEntry::Size, TMathsEntry::Size)); };
    // The entries in use are packed to the front of each half, in file order.
    RecordCount = 0;
    for (int i = 0; i < FormulaSlots; ++i) {
        // Each file entry is copied into the next packed position, where a later in-use entry
        // overwrites a free one. In-use entries at file positions 0 and 2 end up in slots 0 and 1.
        // Slots past the packed ones are not cleared here.
        MathsTables[size_t(RecordCount)] = entry(i);
        if (MathsTables[size_t(RecordCount)].Active != 1) continue;
        ++RecordCount;
        // Fired once for each entry in use.
        if (OnAddFormula) OnAddFormula();
    }
    VarCount = 0;
    for (int i = 0; i < VariableSlots; ++i) {
        MathsTables[size_t(FirstVariable + VarCount)] = entry(FirstVariable + i);
        if (MathsTables[size_t(FirstVariable + VarCount)].Active != 1) continue;
        ++VarCount;
        if (OnAddFormula) OnAddFormula();
    }
    FActive = true;
    if (OnloadTable) OnloadTable();
    return true;
}

bool TMathsChannels::CreateMathsTables()
{
    // Every index becomes a free entry of its half's kind with value 0.
    std::array<TMathsEntry, EntryCount> empty{};
    for (int i = 0; i < EntryCount; ++i) {
        empty[size_t(i)].Free(i < FirstVariable ? TMathsEntry::KindFormula : TMathsEntry::KindVariable);
        empty[size_t(i)].Value = 0.0;
    }
    // The image is FileSize zero bytes, with entry i written at i * TMathsEntry::Size.
    QByteArray bytes(FileSize, '\0');
    const Bytes out(reinterpret_cast<uint8_t *>(bytes.data()), size_t(bytes.size()));
    for (int i = 0; i < EntryCount; ++i) empty[size_t(i)].Write(out.subspan(size_t(i) * TMathsEntry::Size, TMathsEntry::Size));
    // QSaveFile replaces the file only on commit, so a failed write leaves the old file in place.
    QSaveFile f(FMathsFileName);
    if (!OpenSaveFile(f)) {
        FLastError = QStringLiteral("Cannot write %1: %2").arg(FMathsFileName, f.errorString());
        return false;
    }
    f.write(bytes);
    if (!CommitSaveFile(f, &FLastError)) return false;
    // The table in memory changes only after the file is committed.
    MathsTables = empty;
    RecordCount = 0;
    VarCount = 0;
    FActive = true;
    return true;
}

// Only clears the flag; the entries and counts stay.
void TMathsChannels::CloseMathsTables() { FActive = false; }

// ---------------------------------------------------------------- editing

bool TMathsChannels::AddFormula(const QString &ChannelName, const QString &Formula, uint8_t VType)
{
    (void)VType;
    // A formula is stored whole or not at all: a cut one would compute something else.
    if (Formula.size() > MaxFormulaLength) return false;
    // Every in-use entry with this name is updated; the formula is appended only when no entry
    // matches. VType is ignored.
    const auto units = PreparedFormula(Formula);
    bool matched = false;
    for (int i = 0; i < RecordCount; ++i) {
        TMathsEntry &e = MathsTables[size_t(i)];
        if (!NameIs(e, ChannelName)) continue;
        e.EntryKind = TMathsEntry::KindFormula;
        e.Formula = units;
        matched = true;
    }
    if (!matched) {
        // Fails when the formula half is full.
        if (RecordCount >= FormulaSlots) return false;
        TMathsEntry &e = MathsTables[size_t(RecordCount)];
        e.Active = 1;
        e.EntryKind = TMathsEntry::KindFormula;
        e.Name = ChannelName;
        e.Formula = units;
        ++RecordCount;
    }
    // Fires for an update as well as an addition.
    if (OnAddFormula) OnAddFormula();
    return true;
}

bool TMathsChannels::AddVariable(const QString &VarName, double VarValue, uint8_t VType)
{
    (void)VType;
    // The formula field is zeroed so the entry still passes the variable schema on a later load.
    bool matched = false;
    for (int i = FirstVariable; i < FirstVariable + VarCount; ++i) {
        TMathsEntry &e = MathsTables[size_t(i)];
        if (!NameIs(e, VarName)) continue;
        e.Value = VarValue;
        e.EntryKind = TMathsEntry::KindVariable;
        e.Formula.fill(0);
        matched = true;
    }
    if (!matched) {
        // Fails when the variable half is full.
        if (VarCount >= VariableSlots) return false;
        TMathsEntry &e = MathsTables[size_t(FirstVariable + VarCount)];
        e.Active = 1;
        e.EntryKind = TMathsEntry::KindVariable;
        e.Value = VarValue;
        e.Name = VarName;
        e.Formula.fill(0);
        ++VarCount;
    }
    if (OnAddFormula) OnAddFormula();
    return true;
}

bool TMathsChannels::DeleteFormula(int Index)
{
    // With RecordCount 3, deleting index 0 moves entries 1 and 2 down to 0 and 1. RecordCount
    // becomes 2, and slots 2 onward are freed.
    if (Index < 0 || Index >= RecordCount) return false;
    const int last = RecordCount - 1;
    for (int i = Index; i < last; ++i) MathsTables[size_t(i)] = MathsTables[size_t(i + 1)];
    --RecordCount;
    for (int i = RecordCount; i < FormulaSlots; ++i) MathsTables[size_t(i)].Free(TMathsEntry::KindFormula);
    if (OnDeleteFormula) OnDeleteFormula();
    return true;
}

bool TMathsChannels::DeleteVariable(int Index)
{
    // Index is a position in the whole table, from FirstVariable on, unlike VariableName's index,
    // which counts from 0 within the half.
    if (Index < FirstVariable || Index >= FirstVariable + VarCount) return false;
    const int last = FirstVariable + VarCount - 1;
    for (int i = Index; i < last; ++i) MathsTables[size_t(i)] = MathsTables[size_t(i + 1)];
    --VarCount;
    for (int i = FirstVariable + VarCount; i < EntryCount; ++i) MathsTables[size_t(i)].Free(TMathsEntry::KindVariable);
    if (OnDeleteFormula) OnDeleteFormula();
    return true;
}

// Splits at LF and drops CR, stopping at the first zero unit. "a\r\nb" gives "a" and "b". A result
// always has at least one line, which may be empty.
QStringList TMathsChannels::FormulaText(int Index) const
{
    QStringList lines;
    if (Index < 0 || Index >= EntryCount) return lines;
    QString line;
    for (uint16_t u : MathsTables[size_t(Index)].Formula) {
        if (u == 0) break;
        if (u == 10) {
            lines << line;
            line.clear();
        } else if (u != 13) {
            line.append(QChar(u));
        }
    }
    lines << line;
    return lines;
}

// ---------------------------------------------------------------- reading

QString TMathsChannels::FormulaName(int Index) const
{
    // Any index in the formula half is answered, in use or not.
    return (Index >= 0 && Index < FormulaSlots) ? MathsTables[size_t(Index)].Name.Text() : QString();
}

QString TMathsChannels::Formula(int Index) const
{
    return (Index >= 0 && Index < FormulaSlots) ? MathsTables[size_t(Index)].FormulaString() : QString();
}

QString TMathsChannels::VariableName(int Index) const
{
    // Index counts from 0 within the variable half.
    return (Index >= 0 && Index < VariableSlots) ? MathsTables[size_t(FirstVariable + Index)].Name.Text() : QString();
}

double TMathsChannels::VariableValue(int Index) const
{
    return (Index >= 0 && Index < VariableSlots) ? MathsTables[size_t(FirstVariable + Index)].Value : 0.0;
}

void TMathsChannels::ComputeFormulas(TMathsFormula &F,
                                     const std::function<double(const QString &, std::optional<double>)> &Store) const
{
    // Results are stored in table order, each going to Store; without a Store, a failed compute
    // gives NaN. When F knows the channel name as a variable, it takes the stored value, so a
    // later formula can use an earlier one's result.
    for (int i = 0; i < RecordCount && i < FormulaSlots; ++i) {
        const QString name = FormulaName(i);
        const std::optional<double> value = F.TryCompute(Formula(i));
        const double stored = Store ? Store(name, value) : value.value_or(std::nan(""));
        const int var = F.FindVar(name);
        if (var >= 0) F.SetVar(var, stored);
    }
}

#include "moc_MathsChannels.cpp"
