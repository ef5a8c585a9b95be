// Maths channels: the table's editing rules, its file and card copies, and the
// formula evaluator with variables, channel names and errors.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "ByteCodec.h"
#include "CardImage.h"
#include "MathsChannels.h"
#include "ShortString.h"

using namespace quillon;

namespace {

QStringList Names(const TMathsChannels &m, int from, int count)
{
    QStringList out;
    for (int i = from; i < from + count; ++i) out << m.MathsTables[size_t(i)].Name.Text();
    return out;
}

} // namespace

TEST(MathsChannels, AddingReplacingAndDeleting)
{
    TMathsChannels m;
    int added = 0, deleted = 0;
    m.OnAddFormula = [&] { ++added; };
    m.OnDeleteFormula = [&] { ++deleted; };

    ASSERT_TRUE(m.AddFormula("Boost", "MAP - 100", 0));
    EXPECT_EQ(m.RecordCount, 1);
    EXPECT_EQ(m.MathsTables[0].Active, 1);
    EXPECT_EQ(m.Formula(0), "MAP - 100");
    ASSERT_TRUE(m.AddFormula("Boost", "MAP - Baro", 0)); // same name: the text is replaced
    EXPECT_EQ(m.RecordCount, 1);
    EXPECT_EQ(m.Formula(0), "MAP - Baro");
    ASSERT_TRUE(m.AddFormula("Lambda", "AFR / 14.7", 0));
    ASSERT_TRUE(m.AddFormula("Power", "Torque * RPM / 7022", 0));
    EXPECT_EQ(added, 4);

    ASSERT_TRUE(m.AddVariable("Baro", 101.3, 0));
    ASSERT_TRUE(m.AddVariable("Baro", 99.0, 0));
    EXPECT_EQ(m.VarCount, 1);
    EXPECT_EQ(m.MathsTables[128].Value, 99.0);
    EXPECT_EQ(m.MathsTables[128].EntryKind, 1);
    ASSERT_TRUE(m.AddVariable("Gear ratio", 3.42, 0));

    // Deleting formula 0 of three moves the others down and frees entry 2.
    ASSERT_TRUE(m.DeleteFormula(0));
    EXPECT_EQ(m.RecordCount, 2);
    EXPECT_EQ(Names(m, 0, 3), (QStringList{"Lambda", "Power", ""}));
    EXPECT_EQ(m.MathsTables[2].Active, 0);
    EXPECT_EQ(m.MathsTables[2].Formula[0], 0);
    // Deleting variable 128 of two moves 129 with its value.
    ASSERT_TRUE(m.DeleteVariable(128));
    EXPECT_EQ(m.VarCount, 1);
    EXPECT_EQ(m.VariableName(0), "Gear ratio");
    EXPECT_EQ(m.VariableValue(0), 3.42);
    EXPECT_EQ(m.MathsTables[129].Active, 0);
    EXPECT_EQ(m.MathsTables[129].EntryKind, 1);
    EXPECT_EQ(deleted, 2);

    // Indexes outside the entries in use change nothing.
    for (int bad : {-1, 2, 127, 128}) EXPECT_FALSE(m.DeleteFormula(bad)) << bad;
    for (int bad : {127, 129, 255, 300}) EXPECT_FALSE(m.DeleteVariable(bad)) << bad;
    EXPECT_EQ(deleted, 2);
}

TEST(MathsChannels, NamesAndLimits)
{
    TMathsChannels m;
    const QString longName = "ABCDEFGHIJKLMNOPQRSTUVWXY"; // 25 characters
    ASSERT_TRUE(m.AddFormula(longName, "1", 0));
    EXPECT_EQ(m.FormulaName(0), "ABCDEFGHIJKLMNOPQRST");
    ASSERT_TRUE(m.AddFormula(longName, "2", 0)); // the full name finds no match
    EXPECT_EQ(m.RecordCount, 2);
    ASSERT_TRUE(m.AddFormula("boost", "3", 0)); // names compare exactly
    ASSERT_TRUE(m.AddFormula("Boost", "4", 0));
    EXPECT_EQ(m.RecordCount, 4);

    // A formula is stored whole or not at all.
    EXPECT_TRUE(m.AddFormula("Long", QString(996, QLatin1Char('1')), 0));
    EXPECT_EQ(m.Formula(4).size(), 996);
    EXPECT_FALSE(m.AddFormula("Longer", QString(997, QLatin1Char('1')), 0));
    EXPECT_FALSE(m.AddFormula("Long", QString(997, QLatin1Char('2')), 0));
    EXPECT_EQ(m.Formula(4), QString(996, QLatin1Char('1')));

    // Full halves refuse new entries and keep accepting replacements.
    TMathsChannels full;
    for (int i = 0; i < 128; ++i) {
        ASSERT_TRUE(full.AddFormula(QString("F%1").arg(i), "1", 0));
        ASSERT_TRUE(full.AddVariable(QString("V%1").arg(i), i, 0));
    }
    EXPECT_FALSE(full.AddFormula("F128", "1", 0));
    EXPECT_FALSE(full.AddVariable("V128", 1, 0));
    EXPECT_TRUE(full.AddFormula("F5", "2", 0));
    EXPECT_TRUE(full.AddVariable("V5", 55, 0));
    EXPECT_EQ(full.RecordCount, 128);
    EXPECT_EQ(full.VarCount, 128);
    EXPECT_EQ(full.VariableValue(5), 55.0);
}

TEST(MathsChannels, FormulaAsLines)
{
    const struct
    {
        QString text;
        QStringList lines;
    } cases[] = {
        {"a + b\r\nc", {"a + b", "c"}},
        {"one\n", {"one", ""}},
        {"", {""}},
        {"x\n\ny", {"x", "", "y"}},
        {"\r\r\n", {"", ""}},
    };
    TMathsChannels m;
    for (const auto &c : cases) {
        ASSERT_TRUE(m.AddFormula("F", c.text, 0));
        EXPECT_EQ(m.FormulaText(0), c.lines) << c.text.toStdString();
    }
    // 997 code units without an end mark: the whole area is one line.
    m.MathsTables[1].Formula.fill(uint16_t('z'));
    EXPECT_EQ(m.FormulaText(1), QStringList{QString(997, QLatin1Char('z'))});
    EXPECT_TRUE(m.FormulaText(256).isEmpty());
    EXPECT_TRUE(m.FormulaText(-1).isEmpty());
}

TEST(MathsChannels, TableFile)
{
    QTemporaryDir dir;
    TMathsChannels m;
    m.SetMathsFileName(dir.filePath("maths.tbl"));
    ASSERT_TRUE(m.AddFormula("Old", "1", 0));
    ASSERT_TRUE(m.CreateMathsTables());
    EXPECT_EQ(QFile(m.MathsFileName()).size(), 518400);
    EXPECT_EQ(m.RecordCount, 0);
    EXPECT_EQ(m.MathsTables[0].Active, 0);
    EXPECT_EQ(m.MathsTables[200].EntryKind, 1);
    // Saving to the file has no effect.
    ASSERT_TRUE(m.AddFormula("New", "2", 0));
    const QByteArray created = [&] {
        QFile f(m.MathsFileName());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    m.SaveMathsTables();
    {
        QFile f(m.MathsFileName());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), created);
    }

    // A file with entries in use scattered: loading packs them, in file order.
    QByteArray bytes = created;
    auto put = [&](int slot, const TMathsEntry &e) {
        const auto b = e.ToBytes();
        std::copy(b.begin(), b.end(), bytes.begin() + qsizetype(slot) * TMathsEntry::Size);
    };
    TMathsEntry f1, f2, v1;
    f1.Active = 1;
    f1.Name = QString("Speed");
    f1.Formula[0] = 'R';
    f2.Active = 1;
    f2.Name = QString("Slip");
    f2.Formula[0] = 'S';
    v1.Active = 1;
    v1.EntryKind = 1;
    v1.Name = QString("Tyre");
    v1.Value = 1.95;
    put(5, f1);
    put(90, f2);
    put(200, v1);
    {
        QFile f(m.MathsFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    int adds = 0, loads = 0;
    TMathsChannels loaded;
    loaded.SetMathsFileName(m.MathsFileName());
    loaded.OnAddFormula = [&] { ++adds; };
    loaded.OnloadTable = [&] { ++loads; };
    ASSERT_TRUE(loaded.LoadMathsTables());
    EXPECT_EQ(loaded.RecordCount, 2);
    EXPECT_EQ(loaded.VarCount, 1);
    EXPECT_EQ(loaded.FormulaName(0), "Speed");
    EXPECT_EQ(loaded.FormulaName(1), "Slip");
    EXPECT_EQ(loaded.Formula(1), "S");
    EXPECT_EQ(loaded.VariableName(0), "Tyre");
    EXPECT_EQ(loaded.VariableValue(0), 1.95);
    EXPECT_EQ(adds, 3);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(loaded.FActive);

    // A short file is no table: refused with a reason, nothing changed.
    {
        QFile f(m.MathsFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.left(518399));
    }
    EXPECT_FALSE(loaded.LoadMathsTables());
    EXPECT_TRUE(loaded.LastError().contains("518399"));
    EXPECT_EQ(loaded.RecordCount, 2);
    EXPECT_EQ(loaded.FormulaName(1), "Slip");
    loaded.SetMathsFileName(dir.filePath("none.tbl"));
    EXPECT_FALSE(loaded.LoadMathsTables());

    // A file that cannot be created changes nothing.
    TMathsChannels blocked;
    ASSERT_TRUE(blocked.AddFormula("Keep", "1", 0));
    blocked.SetMathsFileName(dir.filePath("no/such/folder/maths.tbl"));
    EXPECT_FALSE(blocked.CreateMathsTables());
    EXPECT_FALSE(blocked.LastError().isEmpty());
    EXPECT_EQ(blocked.RecordCount, 1);
}

// Every field of an entry in use through the entry's schema: one past each limit is
// refused naming the file and the entry, and the table stays as it was.
TEST(MathsChannels, ATableFileHoldsEntriesOfItsSchemaOnly)
{
    QTemporaryDir dir;
    TMathsChannels m;
    m.SetMathsFileName(dir.filePath("maths.tbl"));
    ASSERT_TRUE(m.CreateMathsTables());
    QByteArray created;
    {
        QFile f(m.MathsFileName());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        created = f.readAll();
    }
    // An entry in use at Slot, changed by Change on its raw bytes.
    const auto fileWith = [&](int slot, const std::function<void(uint8_t *)> &change) {
        QByteArray bytes = created;
        uint8_t *e = reinterpret_cast<uint8_t *>(bytes.data()) + qsizetype(slot) * 2025;
        e[0] = 1;
        e[1] = slot >= 128 ? 1 : 0;
        e[2] = 4;
        std::memcpy(e + 3, "Name", 4);
        if (slot < 128) e[31] = 'R'; // formula "R"
        else quillon::SetF64LE(std::span<uint8_t>(e, 2025), 23, 1.5);
        change(e);
        QFile f(m.MathsFileName());
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const auto formula = [](int units) {
        return [units](uint8_t *e) {
            for (int u = 0; u < units; ++u) quillon::SetU16LE(std::span<uint8_t>(e, 2025), 31 + 2 * size_t(u), u'x');
            if (units < 997) quillon::SetU16LE(std::span<uint8_t>(e, 2025), 31 + 2 * size_t(units), 0);
        };
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char *what;
        int slot;
        std::function<void(uint8_t *)> change;
        const char *says; // empty: loads
    } cases[] = {
        {"sound formula", 0, [](uint8_t *) {}, ""},
        {"sound variable in the last slot", 255, [](uint8_t *) {}, ""},
        {"name of 20", 127, [](uint8_t *e) { e[2] = 20; }, ""},
        {"name of 21", 127, [](uint8_t *e) { e[2] = 21; }, "entry 127 (formula 128) has a name of 21"},
        {"name of 255", 128, [](uint8_t *e) { e[2] = 255; }, "entry 128 (variable 1) has a name of 255"},
        {"formula of 996", 3, formula(996), ""},
        {"formula of 997, no end", 3, formula(997), "has a formula of no end"},
        {"formula kind in the variables", 130, [](uint8_t *e) { e[1] = 0; }, "holds kind 0 where its half holds 1"},
        {"variable kind in the formulas", 2, [](uint8_t *e) { e[1] = 1; }, "holds kind 1 where its half holds 0"},
        {"variable not a number", 200, [nan](uint8_t *e) { quillon::SetF64LE(std::span<uint8_t>(e, 2025), 23, nan); },
         "not a finite number"},
        {"variable infinite", 255,
         [](uint8_t *e) { quillon::SetF64LE(std::span<uint8_t>(e, 2025), 23, -std::numeric_limits<double>::infinity()); },
         "not a finite number"},
        {"variable with a formula", 129, [](uint8_t *e) { e[31] = 'x'; }, "a variable has none of"},
        {"variable with text past its end", 129, [](uint8_t *e) { e[31 + 2 * 996] = 'x'; }, "a variable has none of"},
        {"free entry holding anything", 10, [](uint8_t *e) { e[0] = 0; e[1] = 9; e[2] = 255; }, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMathsChannels held;
        held.SetMathsFileName(m.MathsFileName());
        ASSERT_TRUE(held.AddFormula("Keep", "1", 0));
        fileWith(c.slot, c.change);
        const bool loaded = held.LoadMathsTables();
        if (*c.says == 0) {
            EXPECT_TRUE(loaded) << held.LastError().toStdString();
            continue;
        }
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(held.LastError().contains("maths.tbl") && held.LastError().contains(QLatin1String(c.says)))
            << held.LastError().toStdString();
        EXPECT_EQ(held.RecordCount, 1);
        EXPECT_EQ(held.FormulaName(0), "Keep");
    }
}

// ---------------------------------------------------------------- on a card image

class MathsCard : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        Image = &AddImage("maths.img");
        Image->PutMaster("Maths", 2);
        ASSERT_TRUE(Open());
        Maths.SetSDCard(&Card);
    }
    CardImage *Image = nullptr;
    TMathsChannels Maths;
};

TEST_F(MathsCard, SlotsRoundTripAndStayOutOfTheFirmwareArea)
{
    ASSERT_TRUE(Maths.AddFormula("Boost", "MAP - Baro\r\n", 0));
    ASSERT_TRUE(Maths.AddFormula("Lambda", "AFR / 14.7", 0));
    ASSERT_TRUE(Maths.AddVariable("Baro", 100.5, 0));
    ASSERT_TRUE(Maths.SaveMathsFormulas());
    // Entry 0 fills four sectors from 179; formula text in UTF-16 after 31 bytes.
    const SectorBytes first = Image->Get(179);
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(ReadShortString(first, 2, 20), "Boost");
    EXPECT_EQ(GetU16LE(first, 31), uint16_t('M'));
    EXPECT_EQ(Image->Get(179 + 4)[0], 1);               // entry 1
    EXPECT_EQ(GetF64LE(Image->Get(179 + 4 * 128), 23), 100.5); // entry 128

    TMathsChannels loaded;
    loaded.SetSDCard(&Card);
    loaded.LoadMathsFormulas(true);
    EXPECT_EQ(loaded.RecordCount, 2);
    EXPECT_EQ(loaded.VarCount, 1);
    EXPECT_EQ(loaded.Formula(0), "MAP - Baro\r\n");
    EXPECT_EQ(loaded.VariableValue(0), 100.5);
    for (int i = 0; i < TMathsChannels::CardEntries; ++i)
        EXPECT_EQ(loaded.MathsTables[size_t(i)].ToBytes(), Maths.MathsTables[size_t(i)].ToBytes()) << i;

    // Variables beyond what the reserved area holds stay off the card.
    for (int i = 1; i < 100; ++i) ASSERT_TRUE(Maths.AddVariable(QString("V%1").arg(i), i, 0));
    EXPECT_FALSE(Maths.SaveMathsFormulas());
    EXPECT_EQ(Image->Range(1001, 300), QByteArray(300 * 512, '\0'));
    loaded.LoadMathsFormulas(true);
    EXPECT_EQ(loaded.VarCount, TMathsChannels::CardEntries - 128);
}

TEST_F(MathsCard, LoadingStopsAtTheFirstFreeSlot)
{
    // No formula, two variables: the variables are still read.
    ASSERT_TRUE(Maths.AddVariable("A", 1, 0));
    ASSERT_TRUE(Maths.AddVariable("B", 2, 0));
    ASSERT_TRUE(Maths.SaveMathsFormulas());
    TMathsChannels loaded;
    loaded.SetSDCard(&Card);
    loaded.LoadMathsFormulas(true);
    EXPECT_EQ(loaded.RecordCount, 0);
    EXPECT_EQ(loaded.VarCount, 2);

    // An entry marked neither free nor in use is read, not counted, and the run goes on.
    SectorBytes s = Image->Get(179 + 4 * 129);
    s[0] = 7;
    Image->Put(179 + 4 * 129, s);
    SectorBytes third = Image->Get(179 + 4 * 130);
    third[0] = 1;
    Image->Put(179 + 4 * 130, third);
    loaded.LoadMathsFormulas(true);
    EXPECT_EQ(loaded.VarCount, 2);
    EXPECT_EQ(loaded.MathsTables[129].Active, 7);

    // Without a card nothing is read, and the table counts as loaded.
    Card.CloseSDCard();
    TMathsChannels none;
    none.SetSDCard(&Card);
    int loads = 0;
    none.OnloadTable = [&] { ++loads; };
    none.LoadMathsFormulas(true);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(none.FActive);
    EXPECT_EQ(none.VarCount, 0);
}

// ---------------------------------------------------------------- the evaluator

TEST(MathsFormula, ComputesOverVariablesAndChannelNames)
{
    TMathsFormula F;
    EXPECT_EQ(F.AddVar("RPM", 6000), 0);
    EXPECT_EQ(F.AddVar("Torque", 350), 1);
    EXPECT_EQ(F.AddVar("ECU Engine RPM", 4000), 2);
    EXPECT_EQ(F.AddVar("X G-Force", -0.5), 3);
    EXPECT_EQ(F.AddVar("RPM", 6500), 0); // an existing name takes the value
    const struct
    {
        const char *formula;
        double value;
    } cases[] = {
        {"RPM * 2", 13000},
        {"Torque * RPM / 7022", 350 * 6500 / 7022.0},
        {"ECU_Engine_RPM / 1000", 4},
        {"abs(X_G_Force) * 9.81", 0.5 * 9.81},
        {"RPM > 6000 ? 1 : 0", 1},
        {"min(RPM, ECU_Engine_RPM)\r\n+ 1", 4001},
        {"sqrt(16) + 2^3", 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_DOUBLE_EQ(F.Compute(c.formula), c.value);
        EXPECT_TRUE(F.Test(c.formula)) << F.ErrorText().toStdString();
    }
    EXPECT_EQ(F.FindVar("ECU Engine RPM"), 2);
    EXPECT_EQ(F.FindVar("ECU_Engine_RPM"), 2);
    EXPECT_EQ(F.FindVar("Boost"), -1);
    EXPECT_EQ(F.ComputeStr("Torque / 4"), "87.5");
    EXPECT_EQ(TMathsFormula::SymbolName("2nd Gear %"), "_2nd_Gear__");
    // Symbols that clash are refused: with another variable, with a constant.
    EXPECT_EQ(F.AddVar("ECU.Engine.RPM"), -1);
    EXPECT_EQ(F.AddVar("_pi"), -1);
    EXPECT_EQ(F.AddVar(""), -1);
    EXPECT_EQ(F.VarCount(), 4);

    // New variables reach formulas computed before.
    EXPECT_DOUBLE_EQ(F.Compute("RPM"), 6500);
    F.AddVar("Boost", 1.5);
    EXPECT_DOUBLE_EQ(F.Compute("RPM + Boost"), 6501.5);
    F.SetVar(F.FindVar("Boost"), 2.5);
    EXPECT_DOUBLE_EQ(F.Compute("RPM + Boost"), 6502.5);
}

TEST(MathsFormula, ErrorsNameTheFormulaAndNeverHalfCompute)
{
    TMathsFormula F;
    F.AddVar("RPM", 3000);
    F.AddVar("Out", 7);
    const struct
    {
        const char *formula;
        int position; // 1-based; just after the text for an error at its end; 0 when there is none
    } cases[] = {
        {"RPM * ", 7},
        {"RPM + Boost", 7},
        {"Out = 1, RPM +* 2", 15},
        {"(RPM", 5},
        {"", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_FALSE(F.Test(c.formula));
        EXPECT_FALSE(F.ErrorText().isEmpty());
        EXPECT_EQ(F.ErrorPosition(), c.position);
        try {
            F.Compute(c.formula);
            ADD_FAILURE() << "computed";
        } catch (const EFormulaError &e) {
            EXPECT_EQ(e.Formula, c.formula);
            EXPECT_EQ(e.Position, c.position);
            EXPECT_TRUE(QString::fromStdString(e.what()).contains(QString("\"%1\"").arg(c.formula)));
        }
        QString error;
        EXPECT_FALSE(F.TryCompute(c.formula, &error).has_value());
        EXPECT_TRUE(error.contains(c.formula));
    }
    // The formula that assigns before its own syntax error assigned nothing.
    EXPECT_EQ(F.Var(F.FindVar("Out")), 7);
    // A valid formula that assigns: Test leaves the variables alone, Compute assigns.
    EXPECT_TRUE(F.Test("Out = RPM / 2"));
    EXPECT_EQ(F.Var(1), 7);
    EXPECT_DOUBLE_EQ(F.Compute("Out = RPM / 2"), 1500);
    EXPECT_EQ(F.Var(1), 1500);
    // No finite number is an error too; Test accepts the formula itself.
    F.SetVar(0, 0);
    EXPECT_TRUE(F.Test("1 / RPM"));
    EXPECT_THROW(F.Compute("1 / RPM"), EFormulaError);
    EXPECT_THROW(F.Compute("sqrt(-1)"), EFormulaError);
}

TEST(MathsFormula, UsedVariablesInOrder)
{
    TMathsFormula F;
    F.AddVar("B", 1);
    EXPECT_EQ(F.UsedVariables("C * B + A * C + sin(B)"), (QStringList{"C", "B", "A"}));
    EXPECT_TRUE(F.UsedVariables("3 + 4").isEmpty());
    EXPECT_TRUE(F.UsedVariables("3 +").isEmpty());
}

// The step before a log row is posted: each formula in turn, its result stored and
// handed on to the formulas after it; a failing formula leaves its field empty.
TEST(MathsFormula, ComputesTheTableInOrder)
{
    TMathsChannels m;
    ASSERT_TRUE(m.AddFormula("Boost", "MAP - Baro", 0));
    ASSERT_TRUE(m.AddFormula("Boost psi", "Boost * 0.145", 0));
    ASSERT_TRUE(m.AddFormula("Broken", "MAP +", 0));
    ASSERT_TRUE(m.AddFormula("After broken", "Broken + 1", 0));
    TMathsFormula F;
    F.AddVar("MAP", 200);
    F.AddVar("Baro", 100);
    F.AddVar("Boost", 0);
    F.AddVar("Boost psi", 0);
    F.AddVar("Broken", 0);
    std::map<QString, std::optional<double>> row;
    m.ComputeFormulas(F, [&](const QString &name, std::optional<double> value) {
        row[name] = value;
        return value.value_or(std::nan(""));
    });
    EXPECT_EQ(row["Boost"], 100.0);
    EXPECT_DOUBLE_EQ(*row["Boost psi"], 14.5);
    EXPECT_FALSE(row["Broken"].has_value());
    EXPECT_FALSE(row["After broken"].has_value()); // its input is empty
    EXPECT_EQ(F.Var(F.FindVar("Boost")), 100.0);
}
