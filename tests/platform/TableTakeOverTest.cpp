// Memory tables at log scale: taking another table's rows without a copy, whole
// columns read in place, sorting on one numeric key (nulls, NaN, descending, rows
// nearly in order), saving with other index definitions, and large files read
// straight into their columns still refused when damaged.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <random>

#include "DataStore.h"
#include "MemTable.h"

namespace {

void Define(TkbmMemTable &t, int rows)
{
    t.FieldDefs().Add("RecordType", ftInteger);
    t.FieldDefs().Add("ReadingID", ftInteger);
    t.FieldDefs().Add("RPM", ftFloat);
    t.FieldDefs().Add("Note", ftString, 10);
    t.IndexDefs().Add("ReadingID", "RecordType;ReadingID", ixPrimary);
    t.SetIndexName("ReadingID");
    t.CreateTable();
    for (int i = 0; i <= rows; ++i) {
        t.Append();
        t.FieldByName("RecordType")->SetAsInteger(i == 0 ? 2 : 1);
        t.FieldByName("ReadingID")->SetAsInteger(i);
        if (i > 0) t.FieldByName("RPM")->SetAsFloat(1000 + i);
        else t.FieldByName("Note")->SetAsString("session");
        t.Post();
    }
}

TFieldDef Calculated(const QString &name)
{
    TFieldDef d;
    d.Name = name;
    d.DataType = ftFloat;
    d.FieldKind = fkCalculated;
    return d;
}

std::vector<uint32_t> Rows(const TDataSet &t) { return t.VisibleRows(); }

} // namespace

TEST(TableTakeOverTest, RowsMoveWithALeadingCalculatedFieldAndReadInPlace)
{
    TkbmMemTable source, work;
    Define(source, 5);
    work.SetIndexFieldNames("Run Time");
    work.SetFilter("RecordType = 1");
    work.SetFiltered(true);
    work.OnCalcFields = [](TDataSet &d) { d.Fields(0)->SetAsFloat(d.FieldByName("ReadingID")->AsFloat() / 10); };
    work.TakeRowsFrom(source, {Calculated("Run Time")});

    EXPECT_FALSE(source.Active());
    EXPECT_EQ(source.FieldDefs().Count(), 4); // the definitions stay
    ASSERT_EQ(work.FieldCount(), 5);
    EXPECT_EQ(work.Fields(0)->FieldName(), "Run Time");
    EXPECT_EQ(work.Fields(0)->FieldKind(), fkCalculated);
    EXPECT_EQ(work.IndexDefs().Count(), 0); // its own index definitions
    EXPECT_EQ(work.RecordCount(), 5);
    const quillon::Column &runTime = work.ColumnOf(0), &rpm = work.ColumnOf(3);
    double t = 0;
    for (uint32_t r : Rows(work)) {
        EXPECT_GT(runTime.GetDouble(r), t);
        t = runTime.GetDouble(r);
        EXPECT_DOUBLE_EQ(rpm.GetDouble(r), 1000 + t * 10);
    }
    work.SetFiltered(false);
    work.First();
    EXPECT_EQ(work.FieldByName("Note")->AsString(), "session");
    EXPECT_THROW(work.ColumnOf(5), EDatabaseError);

    // A leading field that clashes changes neither table.
    TkbmMemTable other;
    Define(other, 3);
    EXPECT_THROW(work.TakeRowsFrom(other, {Calculated("rpm")}), EDatabaseError);
    EXPECT_TRUE(other.Active());
    EXPECT_EQ(other.RecordCount(), 4);
    EXPECT_EQ(work.RecordCount(), 6);
    // Nothing to take from a closed table.
    EXPECT_THROW(work.TakeRowsFrom(source), EDatabaseError);
    EXPECT_EQ(work.RecordCount(), 6);
}

TEST(TableTakeOverTest, OneNumericKeySortsLikeTheGeneralComparison)
{
    // Every order the fast path must match: nulls first, NaN after every number,
    // equal keys in row order, descending reversing the keys only.
    struct Case
    {
        const char *Name;
        std::vector<double> Values; // NaN-boxed: -1e300 means null
        bool Descending;
    };
    const double N = -1e300, Q = std::nan("");
    const Case cases[] = {
        {"in order", {1, 2, 3, 4}, false},
        {"header row last", {1, 2, 3, 4, 0}, false},
        {"nulls and ties", {3, N, 1, 3, N, 1, 2}, false},
        {"NaN", {2, Q, 1, Q, N, 0}, false},
        {"descending", {1, 3, N, 2, 3, Q}, true},
        {"a few runs", {5, 6, 7, 1, 2, 3, 8, 9, 0, 4}, false},
    };
    std::mt19937 rng(11);
    std::vector<double> random(5000);
    for (double &v : random) v = double(rng() % 700);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TkbmMemTable fast, general;
        for (TkbmMemTable *t : {&fast, &general}) {
            t->FieldDefs().Add("V", ftFloat);
            t->FieldDefs().Add("W", ftInteger);
            t->IndexDefs().Add("byV", "V", c.Descending ? ixDescending : 0);
            t->CreateTable();
            for (size_t i = 0; i < c.Values.size(); ++i) {
                t->Append();
                if (c.Values[i] != N) t->FieldByName("V")->SetAsFloat(c.Values[i]);
                t->FieldByName("W")->SetAsInteger(0);
                t->Post();
            }
        }
        fast.SetIndexName("byV");
        // Two key fields take the general comparison; the second one is equal everywhere.
        general.IndexDefs()[0].Fields = "V;W";
        general.SetIndexName("byV");
        EXPECT_EQ(Rows(fast), Rows(general));
    }
    // Many runs: a shuffled column.
    TkbmMemTable fast, general;
    for (TkbmMemTable *t : {&fast, &general}) {
        t->FieldDefs().Add("V", ftInteger);
        t->FieldDefs().Add("W", ftInteger);
        t->CreateTable();
        for (double v : random) {
            t->Append();
            t->FieldByName("V")->SetAsInteger(int(v));
            t->FieldByName("W")->SetAsInteger(0);
            t->Post();
        }
    }
    fast.SortOn("V");
    general.SortOn("V;W");
    EXPECT_EQ(Rows(fast), Rows(general));
}

TEST(TableTakeOverTest, SavingWithOtherIndexDefinitions)
{
    QTemporaryDir dir;
    TkbmMemTable t;
    Define(t, 3);
    TIndexDefs other;
    other.Add("Plain", "ReadingID");
    t.SaveToFile(dir.filePath("a.QLG"), &other);
    TkbmMemTable back;
    back.LoadFromFile(dir.filePath("a.QLG"));
    ASSERT_EQ(back.IndexDefs().Count(), 1);
    EXPECT_EQ(back.IndexDefs()[0].Name, "Plain");
    EXPECT_EQ(back.RecordCount(), 4);
}

TEST(TableTakeOverTest, ALargeFileReadStraightIntoItsColumnsIsStillChecked)
{
    // More than the reader's 1 MiB buffer, so the columns are read in place.
    QTemporaryDir dir;
    const QString path = dir.filePath("big.QLG");
    {
        TkbmMemTable t;
        for (int f = 0; f < 4; ++f) t.FieldDefs().Add(QStringLiteral("C%1").arg(f), ftFloat);
        t.CreateTable();
        for (int r = 0; r < 100000; ++r) {
            t.Append();
            for (int f = 0; f < 4; ++f) t.Fields(f)->SetAsFloat(r * 0.5 + f);
            t.Post();
        }
        t.SaveToFile(path);
    }
    TkbmMemTable ok;
    ok.LoadFromFile(path);
    ok.Last();
    EXPECT_DOUBLE_EQ(ok.Fields(3)->AsFloat(), 99999 * 0.5 + 3);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    const auto write = [&](const QByteArray &bytes) {
        QFile w(path);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(bytes);
    };
    for (qsizetype at : {good.size() / 3, good.size() * 2 / 3, good.size() - 100}) {
        QByteArray bad = good;
        bad[at] = char(bad[at] ^ 0x01);
        write(bad);
        TkbmMemTable t;
        EXPECT_THROW(t.LoadFromFile(path), EDatabaseError) << at;
        EXPECT_FALSE(t.Active());
    }
    write(good.left(good.size() / 2) + good.right(28)); // a trailer that no longer fits
    TkbmMemTable t;
    EXPECT_THROW(t.LoadFromFile(path), EDatabaseError);
}
