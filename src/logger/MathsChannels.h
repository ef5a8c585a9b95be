#pragma once
// The logger's maths channels and the formula evaluator that computes them.
//
// TMathsChannels holds one table of 256 fixed-size entries: formulas in entries 0
// to 127 (a channel name and the text that computes it), variables in entries 128
// to 255 (a name and a value). The table lives in a file of its own (the 256
// entries in order, 2,025 bytes each, no header) or in the reserved area of a
// logger SD card, one four-sector slot per entry from sector 179. Only the slots
// of entries 0 to 204 lie inside the reserved area; the card copy never reaches
// the firmware area behind it, so variables 205 to 255 are kept in the file and
// in memory only.
//
// TMathsFormula is the evaluator (muparser): a list of variables (name and value)
// and formulas over them. A name that is not a plain identifier (a channel name
// with spaces, say) is known to formulas by its symbol: every character other
// than a letter, a digit or "_" becomes "_". A formula is parsed whole before
// anything is computed; one that does not parse, names an unknown variable or
// gives no finite number raises EFormulaError with the formula's text.

#include "RecordCodec.h"
#include "ShortString.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>

class TSDCard;
class TMathsFormula;

// One entry of the maths table, as stored in the file and on the card (packed,
// little-endian). Formula holds 997 UTF-16 code units, ended by a zero code unit
// when shorter; it is all zero in variables.
struct TMathsEntry
{
    static constexpr int FormulaUnits = 997;
#define TMathsEntry_FIELDS(X, A) \
    X(0, 1, uint8_t, Active) \
    X(1, 1, uint8_t, EntryKind) \
    X(2, 21, ::quillon::ShortString<20>, Name) \
    X(23, 8, double, Value) \
    A(31, 1994, uint16_t, 997, Formula)
    QUILLON_RECORD(TMathsEntry, 2025, ::quillon::ByteOrder::Little, TMathsEntry_FIELDS)

    static constexpr uint8_t KindFormula = 0;
    static constexpr uint8_t KindVariable = 1;

    // The formula text up to its first zero code unit.
    QString FormulaString() const;
    // Empties the entry: Active 0, the given kind, no name, an all-zero formula.
    // Value keeps its content.
    void Free(uint8_t Kind);
};
QUILLON_CHECK_RECORD(TMathsEntry);

// Why one entry of a maths table (file or card bytes) is unusable, empty when it is
// not: an entry in use holds its half's kind, a name of at most 20 characters, a formula
// that ends within its field (a variable: none) and, a variable, a finite value.
QString MathsEntryProblem(std::span<const uint8_t> Raw, bool Variable);

class TMathsChannels : public QObject
{
    Q_OBJECT
public:
    static constexpr int EntryCount = 256;
    static constexpr int FormulaSlots = 128;
    static constexpr int FirstVariable = 128;
    static constexpr int VariableSlots = 128;
    static constexpr int MaxNameLength = 20;
    static constexpr int MaxFormulaLength = TMathsEntry::FormulaUnits - 1;
    static constexpr uint32_t SlotSectors = 4;
    // Entries whose card slot lies wholly inside the reserved area (0 to 204).
    static constexpr int CardEntries = 205;
    static constexpr qint64 FileSize = qint64(EntryCount) * qint64(TMathsEntry::Size);

    explicit TMathsChannels(QObject *parent = nullptr);
    ~TMathsChannels() override;

    // Properties.
    QString MathsFileName() const { return FMathsFileName; }
    void SetMathsFileName(const QString &Name) { FMathsFileName = Name; }
    TSDCard *SDCard() const { return FSDCard; }
    void SetSDCard(TSDCard *Card) { FSDCard = Card; }

    std::function<void()> OnloadTable;
    std::function<void()> OnAddFormula;
    std::function<void()> OnDeleteFormula;
    std::function<void()> BeforeSaveTable; // never raised

    // ----- the card -----
    // Reads the formulas (until the first free slot) and the variables (likewise,
    // up to the last slot inside the reserved area) from the open card when
    // FromSDCard; in every case marks the table loaded and raises OnloadTable.
    void LoadMathsFormulas(bool FromSDCard);
    // Writes entries 0 to 204 to their slots on the open card (23 zero filler
    // bytes after each entry). False when a sector write failed or a variable in
    // use lies in an entry the card cannot hold (it is not written).
    bool SaveMathsFormulas();

    // ----- the file -----
    // Reads the table from MathsFileName, the entries in use packed to the front
    // of each half. False, with the reason in LastError() and the table unchanged,
    // when the file cannot be read or is not a whole table.
    bool LoadMathsTables();
    // Has no effect: the file is written when it is created.
    void SaveMathsTables() {}
    // Writes an empty table to MathsFileName (replacing the file) and empties the
    // table in memory. False, with the reason in LastError() and nothing changed,
    // when the file cannot be written.
    bool CreateMathsTables();
    void CloseMathsTables();
    QString LastError() const { return FLastError; }

    // ----- editing -----
    // Replaces the text of every formula named ChannelName, or adds a formula under
    // that name (cut to 20 characters). False, changing nothing, when the text is
    // longer than 996 characters or a new formula finds the formulas full.
    bool AddFormula(const QString &ChannelName, const QString &Formula, uint8_t VType = 0);
    // Sets the value of every variable named VarName, or adds one. False, changing
    // nothing, when a new variable finds the variables full.
    bool AddVariable(const QString &VarName, double VarValue, uint8_t VType = 0);
    // Removes formula entry Index (0 to RecordCount - 1) or variable entry Index
    // (128 to 127 + VarCount); the entries behind it move down. False, changing
    // nothing, for an index outside those ranges.
    bool DeleteFormula(int Index);
    bool DeleteVariable(int Index);
    // The text of entry Index as lines (line feeds split it, carriage returns are
    // dropped). An index outside 0 to 255 gives an empty list.
    QStringList FormulaText(int Index) const;

    // ----- reading the table (what the logger data module uses) -----
    QString FormulaName(int Index) const;    // name of formula entry Index
    QString Formula(int Index) const;        // text of formula entry Index, as stored
    QString VariableName(int Index) const;   // name of variable entry 128 + Index
    double VariableValue(int Index) const;   // value of variable entry 128 + Index

    // The maths-channel step before a log row is posted: each formula in table
    // order is computed over F's variables. Store receives the formula's name and
    // its value (nothing when the formula failed) and returns the value the row
    // now holds (NaN when the field is empty); that value is copied back into F's
    // variable of the formula's name, when F has one, so later formulas see it.
    void ComputeFormulas(TMathsFormula &F,
                         const std::function<double(const QString &Name, std::optional<double> Value)> &Store) const;

    // Fields.
    int32_t RecordCount = 0;
    int32_t VarCount = 0;
    std::array<TMathsEntry, EntryCount> MathsTables{};
    bool FActive = false;
    uint16_t ItemIndex = 0;

private:
    bool ReadSlot(int Entry);
    bool WriteSlot(int Entry);
    static bool NameIs(const TMathsEntry &E, const QString &Name);

    QString FMathsFileName;
    TSDCard *FSDCard = nullptr;
    QString FLastError;
};

// An error of a formula: what it says, where (1-based character position, 0 when
// unknown) and the formula's text.
class EFormulaError : public std::runtime_error
{
public:
    EFormulaError(QString Formula, QString Message, int Position);
    QString Formula;
    QString Message;
    int Position = 0;
};

class TMathsFormula
{
public:
    TMathsFormula();
    ~TMathsFormula();
    TMathsFormula(const TMathsFormula &) = delete;
    TMathsFormula &operator=(const TMathsFormula &) = delete;

    // ----- variables (the list `vars` with its values `vals`) -----
    int VarCount() const;
    // Adds a variable, or gives an existing one of the same name the value;
    // returns its index. -1 when the name is empty or its symbol is taken by
    // another variable or a built-in function or constant.
    int AddVar(const QString &Name, double Value = 0.0);
    // Index of the variable of that name, or failing that of that symbol; -1 if none.
    int FindVar(const QString &Name) const;
    QString VarName(int Index) const;
    double Var(int Index) const;   // NaN outside 0 to VarCount() - 1
    void SetVar(int Index, double Value);
    void ClearVars();
    // The name a formula uses for Name.
    static QString SymbolName(const QString &Name);

    // ----- formulas -----
    // Parses the formula against the variables without computing it. False with
    // ErrorText() and ErrorPosition() (1-based, 0 unknown) when it is not valid.
    bool Test(const QString &Formula);
    QString ErrorText() const { return FErrorText; }
    int ErrorPosition() const { return FErrorPosition; }
    // The symbols the formula names as variables, known or not, in the order they
    // first appear. Empty for a formula that does not parse.
    QStringList UsedVariables(const QString &Formula) const;
    // Computes the formula; throws EFormulaError.
    double Compute(const QString &Formula);
    // Compute without the exception: nothing, with the error's text, on failure.
    std::optional<double> TryCompute(const QString &Formula, QString *Error = nullptr);
    // The computed value as text (FloatToStr); throws EFormulaError.
    QString ComputeStr(const QString &Formula);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString FErrorText;
    int FErrorPosition = 0;
};
