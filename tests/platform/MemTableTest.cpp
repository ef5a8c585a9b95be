#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

#include "ClientDataSet.h"
#include "MemTable.h"

namespace {

// The export table as the PC-side logger defines it (preamble and a few channels).
void DefineLog(TkbmMemTable &t)
{
    t.Close();
    TFieldDefs &d = t.FieldDefs();
    d.Clear();
    d.Add("RecordType", ftInteger);
    for (const char *n : {"Driver", "Track", "Event"}) d.Add(n, ftString, 50);
    for (const char *n : {"Weather", "Track Condition", "Vehicle", "Engine", "Memo", "Formulas"}) d.Add(n, ftString, 255);
    d.Add("Date", ftDateTime);
    d.Add("ReadingID", ftInteger);
    d.Add("Lap_Number", ftInteger);
    d.Add("RPM", ftFloat);
    d.Add("Knock_Count_1", ftInteger);
    t.IndexDefs().Clear();
    t.IndexDefs().Add("ReadingID", "RecordType;ReadingID", ixPrimary);
    t.SetIndexName("ReadingID");
    t.CreateTable();
}

void AddRow(TkbmMemTable &t, int type, int id, int lap, double rpm)
{
    t.Append();
    t.FieldByName("RecordType")->SetAsInteger(type);
    t.FieldByName("ReadingID")->SetAsInteger(id);
    if (type == 1) {
        t.FieldByName("Lap_Number")->SetAsInteger(lap);
        t.FieldByName("RPM")->SetAsFloat(rpm);
        t.FieldByName("Knock_Count_1")->SetAsInteger(id % 3);
    }
    t.Post();
}

std::vector<int> IntColumn(TDataSet &t, const char *field)
{
    std::vector<int> v;
    for (t.First(); !t.Eof(); t.Next()) v.push_back(t.FieldByName(field)->AsInteger());
    return v;
}

} // namespace

TEST(MemTableTest, LogFileRoundTripKeepsDefinitionsIndexAndIndexOrder)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("run.QLG");
    TkbmMemTable log;
    DefineLog(log);
    // Samples arrive before a late header row: the primary index puts the header (type 2) last.
    for (int i = 1; i <= 4; ++i) AddRow(log, 1, i, 1 + i / 3, 1000.0 * i);
    AddRow(log, 2, 0, 0, 0);
    ASSERT_TRUE(log.Locate("RecordType", 2));
    log.Edit();
    log.FieldByName("Driver")->SetAsString("A. Driver");
    log.FieldByName("Date")->SetAsDateTime(QDateTime(QDate(2023, 5, 1), QTime(9, 30)));
    log.Post();
    log.FieldByName("Lap_Number")->SetVisible(false);
    log.SortOn("RPM"); // current order: RPM, empty first
    log.SaveToFile(file);

    TkbmMemTable loaded;
    std::vector<std::string> events;
    loaded.AfterScroll = [&](TDataSet &) { events.push_back("AfterScroll"); };
    loaded.AfterLoad = [&](TDataSet &) { events.push_back("AfterLoad"); };
    loaded.LoadFromFile(file);
    EXPECT_EQ(events, (std::vector<std::string>{"AfterScroll", "AfterLoad"}));
    ASSERT_TRUE(loaded.Active());
    EXPECT_EQ(loaded.FieldCount(), 15);
    EXPECT_EQ(loaded.Fields(5)->FieldName(), "Track Condition");
    EXPECT_EQ(loaded.Fields(5)->Size(), 255);
    EXPECT_FALSE(loaded.FieldByName("Lap_Number")->Visible());
    ASSERT_EQ(loaded.IndexDefs().Count(), 1);
    EXPECT_EQ(loaded.IndexDefs()[0].Fields, "RecordType;ReadingID");
    EXPECT_EQ(IntColumn(loaded, "ReadingID"), (std::vector<int>{0, 1, 2, 3, 4})) << "rows in the saved order";
    loaded.First();
    EXPECT_EQ(loaded.FieldByName("Driver")->AsString(), "A. Driver");
    EXPECT_EQ(loaded.FieldByName("Date")->AsDateTime(), QDateTime(QDate(2023, 5, 1), QTime(9, 30)));
    loaded.SetIndexName("ReadingID");
    EXPECT_EQ(IntColumn(loaded, "ReadingID"), (std::vector<int>{1, 2, 3, 4, 0}));
}

TEST(MemTableTest, StreamOptionsDecideWhatIsSaved)
{
    QTemporaryDir dir;
    TkbmMemTable log;
    DefineLog(log);
    for (int i = 3; i >= 1; --i) AddRow(log, 1, i, 1, i);
    log.FieldByName("Memo")->SetVisible(false);
    log.FieldDefs()[1].FieldKind = fkInternalCalc;

    struct Case
    {
        const char *name;
        void (*set)(TkbmBinaryStreamFormat &);
        int fields, indexDefs, rows;
        std::vector<int> order;
        TFieldKind driverKind;
    };
    const Case cases[] = {
        {"defaults", [](TkbmBinaryStreamFormat &) {}, 15, 1, 3, {1, 2, 3}, fkInternalCalc},
        {"no invisible", [](TkbmBinaryStreamFormat &f) { f.SaveNonVisible = false; }, 14, 1, 3, {1, 2, 3}, fkInternalCalc},
        {"no index defs", [](TkbmBinaryStreamFormat &f) { f.SaveIndexDefs = false; }, 15, 0, 3, {1, 2, 3}, fkInternalCalc},
        {"insertion order", [](TkbmBinaryStreamFormat &f) { f.SaveUsingIndex = false; }, 15, 1, 3, {3, 2, 1}, fkInternalCalc},
        {"no data", [](TkbmBinaryStreamFormat &f) { f.SaveData = false; }, 15, 1, 0, {}, fkInternalCalc},
        {"no kinds", [](TkbmBinaryStreamFormat &f) { f.SaveFieldKinds = false; }, 15, 1, 3, {1, 2, 3}, fkData},
    };
    for (const Case &c : cases) {
        log.StreamFormat = TkbmBinaryStreamFormat();
        c.set(log.StreamFormat);
        const QString f = dir.filePath(c.name);
        log.SaveToFile(f);
        TkbmMemTable t;
        t.LoadFromFile(f);
        EXPECT_EQ(t.FieldCount(), c.fields) << c.name;
        EXPECT_EQ(t.IndexDefs().Count(), c.indexDefs) << c.name;
        EXPECT_EQ(t.RecordCount(), c.rows) << c.name;
        EXPECT_EQ(IntColumn(t, "ReadingID"), c.order) << c.name;
        EXPECT_EQ(t.FieldByName("Driver")->FieldKind(), c.driverKind) << c.name;
    }
}

TEST(MemTableTest, LapFilterSortAndNearestKey)
{
    TkbmMemTable log;
    DefineLog(log);
    AddRow(log, 2, 0, 0, 0);
    const double rpm[] = {900, 1500, 1500, 3000, 2500, 6000};
    for (int i = 0; i < 6; ++i) AddRow(log, 1, i + 1, i < 3 ? 1 : 2, rpm[i]);
    AddRow(log, 3, 99, 0, 0);

    log.SetFilter("RecordType = 1");
    log.SetFiltered(true);
    EXPECT_EQ(log.RecordCount(), 6);
    log.SetFilter("RecordType = 1 and [Lap_Number] = 2");
    EXPECT_EQ(IntColumn(log, "ReadingID"), (std::vector<int>{4, 5, 6}));
    log.SetFilter("RecordType = 1");

    log.SortOn("RPM");
    EXPECT_EQ(IntColumn(log, "ReadingID"), (std::vector<int>{1, 2, 3, 5, 4, 6}));
    const std::pair<double, int> nearest[] = {
        {0, 1}, {900, 1}, {901, 2}, {1500, 2}, {2600, 4}, {3000, 4}, {5999.9, 6}, {6000, 6}, {7000, 6}};
    for (const auto &[x, id] : nearest) {
        log.FindNearest({x});
        EXPECT_EQ(log.FieldByName("ReadingID")->AsInteger(), id) << x;
    }
    EXPECT_TRUE(log.FindKey({3000}));
    EXPECT_EQ(log.FieldByName("ReadingID")->AsInteger(), 4);
    EXPECT_FALSE(log.FindKey({3001}));
    // Two-field key: the first field alone is a valid partial key.
    log.SortOn("Lap_Number;RPM");
    log.FindNearest({2, 2600});
    EXPECT_EQ(log.FieldByName("ReadingID")->AsInteger(), 4);
    log.FindNearest({2});
    EXPECT_EQ(log.FieldByName("ReadingID")->AsInteger(), 5);
    log.SetIndexFieldNames("");
    EXPECT_THROW(log.FindNearest({1}), EDatabaseError);
}

TEST(MemTableTest, WorkingTableCopyWithCalculatedRunTime)
{
    // The analyser's working table: "Run Time" (calculated) first, then the log's
    // fields; filtered to samples, indexed on the calculated field.
    TkbmMemTable ex;
    DefineLog(ex);
    AddRow(ex, 2, 0, 0, 0);
    for (int i = 1; i <= 5; ++i) AddRow(ex, 1, i, 1, 100.0 * i);

    TkbmMemTable work;
    work.FieldDefs().Add("Run Time", ftFloat).FieldKind = fkCalculated;
    for (const TFieldDef &d : ex.FieldDefs().Items()) work.FieldDefs().Add(d.Name, d.DataType, d.Size);
    double zeroTime = 0.5;
    int calcs = 0;
    work.OnCalcFields = [&](TDataSet &d) {
        ++calcs;
        d.FieldByName("Run Time")->SetAsFloat(d.FieldByName("ReadingID")->AsFloat() - zeroTime);
    };
    int loaded = 0;
    work.OnLoadRecord = [&](TDataSet &, bool &accept) { accept = ++loaded != 3; }; // refuse the third row (ID 3)
    work.IndexDefs().Add("Run Time", "Run Time");
    work.SetIndexFieldNames("Run Time");
    work.SetFilter("RecordType = 1");
    work.SetFiltered(true);
    work.CreateTable();
    work.LoadFromDataSet(ex);
    EXPECT_EQ(loaded, 6);
    EXPECT_EQ(calcs, 5);
    EXPECT_EQ(work.RecordCount(), 4); // the header row is filtered out, one refused
    work.First();
    EXPECT_DOUBLE_EQ(work.FieldByName("Run Time")->AsFloat(), 0.5);
    EXPECT_EQ(IntColumn(work, "ReadingID"), (std::vector<int>{1, 2, 4, 5}));
    // Editing recalculates and re-sorts on the calculated field.
    work.Locate("ReadingID", 1);
    work.Edit();
    work.FieldByName("ReadingID")->SetAsInteger(10);
    work.Post();
    EXPECT_EQ(work.RecNo(), 4);
    EXPECT_DOUBLE_EQ(work.FieldByName("Run Time")->AsFloat(), 9.5);

    // Saving back: calculated fields are neither saved nor loaded. A table that needs
    // them copies the loaded rows into one that defines them (LoadFromDataSet above).
    QTemporaryDir dir;
    TkbmMemTable out;
    out.LoadFromDataSet(work, true);
    EXPECT_EQ(out.FindField("Run Time"), nullptr);
    EXPECT_EQ(out.RecordCount(), 4);
    work.SaveToFile(dir.filePath("w.QLG"));
    zeroTime = 0;
    calcs = 0;
    work.LoadFromFile(dir.filePath("w.QLG"));
    EXPECT_EQ(work.FindField("Run Time"), nullptr) << "calculated fields are neither saved nor loaded";
    EXPECT_EQ(calcs, 0) << "nothing to calculate after a load";
    EXPECT_EQ(work.RecordCount(), 4) << "the filter stays";
    work.SetFiltered(false);
    EXPECT_EQ(work.RecordCount(), 5);
}

TEST(MemTableTest, ConvertsToAndFromAClientDataSet)
{
    // An older target air/fuel file: a memory table copied into a client dataset.
    TkbmMemTable old;
    old.FieldDefs().Add("RecordType", ftString, 20);
    old.FieldDefs().Add("RecID", ftInteger);
    old.FieldDefs().Add("DataSize", ftInteger);
    old.FieldDefs().Add("Data", ftBytes, 32768);
    old.CreateTable();
    old.Append();
    old.FieldByName("RecordType")->SetAsString("ECUAUTOTUNE");
    old.FieldByName("RecID")->SetAsInteger(1);
    old.FieldByName("DataSize")->SetAsInteger(3072);
    old.FieldByName("Data")->SetAsBytes(QByteArray(3072, '\x11'));
    old.Post();

    TClientDataSet cds;
    cds.FieldDefs() = old.FieldDefs();
    cds.CreateDataSet();
    old.SaveToDataSet(cds);
    ASSERT_EQ(cds.RecordCount(), 1);
    ASSERT_TRUE(cds.Locate("RecordType;RecID", QVariantList{"ECUAUTOTUNE", 1}));
    EXPECT_EQ(cds.FieldByName("Data")->AsBytes().left(3072), QByteArray(3072, '\x11'));

    TkbmMemTable back;
    back.LoadFromDataSet(cds, true);
    EXPECT_EQ(back.FieldCount(), 4);
    EXPECT_EQ(back.FieldByName("Data")->AsBytes().size(), 32768);
}

TEST(MemTableTest, FieldValueForLogReplay)
{
    TkbmMemTable log;
    EXPECT_EQ(log.FieldValue("RPM"), std::nullopt);
    DefineLog(log);
    EXPECT_EQ(log.FieldValue("RPM"), std::nullopt) << "no current row";
    AddRow(log, 2, 0, 0, 0);
    AddRow(log, 1, 1, 1, 4321.5);
    log.First(); // samples (type 1) come before the header (type 2)
    EXPECT_EQ(log.FieldValue("rpm"), 4321.5);
    EXPECT_EQ(log.FieldValue("Knock_Count_1"), 1.0);
    EXPECT_EQ(log.FieldValue("Manifold_Press"), std::nullopt);
    log.Last();
    EXPECT_EQ(log.FieldValue("RPM"), 0.0) << "an empty field reads 0";
    log.Edit();
    log.FieldByName("Driver")->SetAsString("A. Driver");
    log.FieldByName("Track")->SetAsString(" 12.5");
    log.Post();
    EXPECT_EQ(log.FieldValue("Driver"), std::nullopt) << "text that is no number";
    EXPECT_EQ(log.FieldValue("Track"), 12.5);
}

TEST(MemTableTest, ManyRowsStayOrderedThroughEditsAndDeletes)
{
    TkbmMemTable t;
    t.FieldDefs().Add("K", ftInteger);
    t.FieldDefs().Add("V", ftFloat);
    t.SetIndexFieldNames("K");
    t.CreateTable();
    const int n = 70000; // more than one storage block
    for (int i = 0; i < n; ++i) {
        t.Append();
        t.FieldByName("K")->SetAsInteger((i * 7919) % n);
        t.FieldByName("V")->SetAsFloat(i);
        t.Post();
    }
    EXPECT_EQ(t.RecordCount(), n);
    t.First();
    for (int k = 0; k < 100; ++k) t.Delete(); // trimming the start of a log
    EXPECT_EQ(t.FieldByName("K")->AsInteger(), 100);
    int prev = -1;
    bool ordered = true;
    for (t.First(); !t.Eof(); t.Next()) {
        const int k = t.FieldByName("K")->AsInteger();
        ordered = ordered && k > prev;
        prev = k;
    }
    EXPECT_TRUE(ordered);
    EXPECT_EQ(t.RecordCount(), n - 100);
    QTemporaryDir dir;
    t.SaveToFile(dir.filePath("big"));
    TkbmMemTable u;
    u.LoadFromFile(dir.filePath("big"));
    EXPECT_EQ(u.RecordCount(), n - 100);
    u.Last();
    EXPECT_EQ(u.FieldByName("K")->AsInteger(), n - 1);
}

TEST(MemTableTest, InsertionOrderSaveKeepsEmptyCellsAcrossBlocks)
{
    // Rows saved in storage order go out column block by column block; empty cells
    // in every block and deleted rows at the end must come back exactly.
    TkbmMemTable t;
    t.FieldDefs().Add("K", ftInteger);
    t.FieldDefs().Add("V", ftFloat);
    t.FieldDefs().Add("B", ftBoolean);
    t.CreateTable();
    const int n = 2 * 65536 + 13;
    const auto empty = [](int i) { return i % 997 == 0 || (i > 65530 && i < 65545); };
    for (int i = 0; i < n; ++i) {
        t.Append();
        t.FieldByName("K")->SetAsInteger(i);
        if (!empty(i)) t.FieldByName("V")->SetAsFloat(i * 0.5);
        if (i % 3) t.FieldByName("B")->SetAsBoolean(i % 2);
        t.Post();
    }
    t.Last();
    for (int k = 0; k < 6; ++k) t.Delete(); // the saved row count is no longer a multiple of 8
    const int kept = n - 6;
    QTemporaryDir dir;
    for (bool usingIndex : {true, false}) {
        t.StreamFormat.SaveUsingIndex = usingIndex;
        t.SaveToFile(dir.filePath("blocks"));
        TkbmMemTable u;
        u.LoadFromFile(dir.filePath("blocks"));
        ASSERT_EQ(u.RecordCount(), kept);
        int wrong = 0, i = 0;
        for (u.First(); !u.Eof(); u.Next(), ++i) {
            const bool ok = u.FieldByName("K")->AsInteger() == i && u.FieldByName("V")->IsNull() == empty(i)
                            && (empty(i) || u.FieldByName("V")->AsFloat() == i * 0.5)
                            && u.FieldByName("B")->IsNull() == (i % 3 == 0)
                            && (i % 3 == 0 || u.FieldByName("B")->AsBoolean() == bool(i % 2));
            wrong += ok ? 0 : 1;
        }
        EXPECT_EQ(i, kept);
        EXPECT_EQ(wrong, 0) << (usingIndex ? "index order" : "insertion order");
    }
}

namespace {

QByteArray SavedBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A log table of every kind of cell a bulk run writes: integers of each width,
// floats, an AutoInc numbered on the way in, a text field left empty, and a
// calculated field; ordered on the reading and filtered on the record type.
void DefineBulkLog(TkbmMemTable &t)
{
    t.Close();
    TFieldDefs &d = t.FieldDefs();
    d.Clear();
    d.Add("Seq", ftAutoInc);
    d.Add("RecordType", ftInteger);
    d.Add("Driver", ftString, 50);
    d.Add("ReadingID", ftInteger);
    d.Add("Small", ftSmallint);
    d.Add("W", ftWord);
    d.Add("LW", ftLongWord);
    d.Add("RPM", ftFloat);
    d.Add("Stamp", ftDateTime);
    d.Add("Lap", ftFloat); // an integer written to a float field
    TFieldDef twice;
    twice.Name = "Twice";
    twice.DataType = ftFloat;
    twice.FieldKind = fkInternalCalc;
    d.Items().push_back(twice);
    t.OnCalcFields = [](TDataSet &ds) {
        TField *rpm = ds.FieldByName("RPM");
        if (!rpm->IsNull()) ds.FieldByName("Twice")->SetAsFloat(2 * rpm->AsFloat());
    };
    t.IndexDefs().Clear();
    t.IndexDefs().Add("ReadingID", "ReadingID", ixPrimary);
    t.SetIndexName("ReadingID");
    t.SetFilter("RecordType = 1");
    t.SetFiltered(true);
    t.CreateTable();
}

// What reading i of the bulk log holds; a few readings come late, a few are empty.
struct BulkReading
{
    int Id, Type;
    int64_t Small, W, LW;
    double RPM;
    bool EmptyRPM;
};

BulkReading Reading(int i, int n)
{
    const int id = i % 5000 == 4999 ? n + i : i; // late readings sort after the rest
    const double rpm = i % 7 == 0 ? -0.0 : (i % 11 == 0 ? std::nan("") : i * 0.37 - 900.0);
    return {id, i % 9 == 0 ? 2 : 1, int64_t(i % 65536) - 32768, i % 65536, int64_t(i) * 60001, rpm, i % 13 == 0};
}


// Appends readings from..to of an n-reading bulk log in an open run, in batches of
// uneven sizes that cross the column blocks at odd places.
void AppendBulkRun(TkbmMemTable &bulk, int from0, int to, int n)
{
    const auto field = [&bulk](const char *name) { return bulk.FieldByName(name)->Index(); };
    for (int from = from0, size = 1; from <= to; from += size, size = size * 3 % 4093 + 1) {
        const int count = std::min(size, to + 1 - from);
        std::vector<int64_t> type, id, small, w, lw, lap;
        std::vector<double> stamp;
        for (int i = from; i < from + count; ++i) {
            const BulkReading r = Reading(i, n);
            type.push_back(r.Type);
            id.push_back(r.Id);
            small.push_back(r.Small);
            w.push_back(r.W);
            lw.push_back(r.LW);
            lap.push_back(i / 1000);
            stamp.push_back(45000.5 + i / 86400.0);
        }
        const uint32_t first = bulk.AppendRows(uint32_t(count));
        bulk.SetRowsInteger(field("RecordType"), first, type);
        bulk.SetRowsInteger(field("ReadingID"), first, id);
        bulk.SetRowsInteger(field("Small"), first, small);
        bulk.SetRowsInteger(field("W"), first, w);
        bulk.SetRowsInteger(field("LW"), first, lw);
        bulk.SetRowsFloat(field("Stamp"), first, stamp);
        bulk.SetRowsInteger(field("Lap"), first, lap);
        // Empty RPM cells: the runs between them.
        for (int i = from; i < from + count;) {
            if (Reading(i, n).EmptyRPM) {
                ++i;
                continue;
            }
            std::vector<double> rpm;
            const int start = i;
            for (; i < from + count && !Reading(i, n).EmptyRPM; ++i) rpm.push_back(Reading(i, n).RPM);
            bulk.SetRowsFloat(field("RPM"), first + uint32_t(start - from), rpm);
        }
    }
}

void PostBulkHeader(TkbmMemTable &t)
{
    t.Append();
    t.FieldByName("RecordType")->SetAsInteger(2);
    t.FieldByName("ReadingID")->SetAsInteger(0);
    t.FieldByName("Driver")->SetAsString("Ann");
    t.Post();
}

} // namespace

TEST(MemTableTest, AppendedRunSavesTheSameFileAsPostedRows)
{
    // Across more than one column block, in and out of index order, with empty
    // cells, NaN and -0: the table filled in a run must be the one posting builds.
    QTemporaryDir dir;
    const int n = 70000;
    TkbmMemTable posted, bulk;
    DefineBulkLog(posted);
    DefineBulkLog(bulk);
    for (TkbmMemTable *t : {&posted, &bulk}) PostBulkHeader(*t); // a header row posted before the run
    for (int i = 1; i <= n; ++i) {
        const BulkReading r = Reading(i, n);
        posted.Append();
        posted.FieldByName("RecordType")->SetAsInteger(r.Type);
        posted.FieldByName("ReadingID")->SetAsInteger(r.Id);
        posted.FieldByName("Small")->SetAsInteger(int(r.Small));
        posted.FieldByName("W")->SetAsInteger(int(r.W));
        posted.FieldByName("LW")->SetValue(QVariant::fromValue<qint64>(r.LW));
        if (!r.EmptyRPM) posted.FieldByName("RPM")->SetAsFloat(r.RPM);
        posted.FieldByName("Stamp")->SetAsFloat(45000.5 + i / 86400.0);
        posted.FieldByName("Lap")->SetAsInteger(i / 1000);
        posted.Post();
    }
    bulk.BeginAppendRows();
    AppendBulkRun(bulk, 1, n, n);
    EXPECT_EQ(bulk.RecordCount(), 0); // the header row is hidden; the run is not in the order yet
    bulk.EndAppendRows();
    EXPECT_FALSE(bulk.AppendingRows());

    EXPECT_EQ(bulk.RecordCount(), posted.RecordCount());
    EXPECT_EQ(bulk.RecNo(), posted.RecNo()); // on the last row appended
    EXPECT_EQ(bulk.FieldByName("Seq")->AsInteger(), n + 1);
    for (const bool usingIndex : {true, false}) {
        posted.StreamFormat.SaveUsingIndex = bulk.StreamFormat.SaveUsingIndex = usingIndex;
        posted.SaveToFile(dir.filePath("posted.QLG"));
        bulk.SaveToFile(dir.filePath("bulk.QLG"));
        const QByteArray a = SavedBytes(dir.filePath("posted.QLG")), b = SavedBytes(dir.filePath("bulk.QLG"));
        EXPECT_GT(a.size(), n * 40);
        EXPECT_TRUE(a == b) << (usingIndex ? "index order" : "insertion order");
    }
    // The calculated field was computed for the appended rows.
    bulk.Locate("ReadingID", 3);
    EXPECT_DOUBLE_EQ(bulk.FieldByName("Twice")->AsFloat(), 2 * (3 * 0.37 - 900.0));
}

TEST(MemTableTest, ReservedRowsSaveTheSameFileAsRowsGrownOnTheWay)
{
    // A reservation takes the rows up front; the table must not differ from one
    // grown as the rows came: the header row posted before it moves into the
    // reserved rows, rows past the reservation move its partial last block, a
    // second reservation moves reserved rows again, one within the rows held
    // does nothing, and a table loaded from the file saves the same bytes.
    QTemporaryDir dir;
    const int n = 71000; // the LongWord cells of the fixture stay in range
    TkbmMemTable grown;
    DefineBulkLog(grown);
    PostBulkHeader(grown);
    grown.BeginAppendRows();
    AppendBulkRun(grown, 1, n, n);
    grown.EndAppendRows();
    grown.SaveToFile(dir.filePath("grown.QLG"));
    const QByteArray expected = SavedBytes(dir.filePath("grown.QLG"));
    EXPECT_GT(expected.size(), n * 40);

    struct Plan
    {
        const char *Name;
        uint32_t Second; // rows reserved after reading 1000, 0: none
    };
    for (const Plan &plan : {Plan{"past the reservation", 0}, Plan{"reserved again", 150000}}) {
        TkbmMemTable reserved;
        DefineBulkLog(reserved);
        PostBulkHeader(reserved);
        reserved.ReserveRows(66000);
        reserved.BeginAppendRows();
        AppendBulkRun(reserved, 1, 1000, n);
        reserved.ReserveRows(10);
        if (plan.Second) reserved.ReserveRows(plan.Second);
        AppendBulkRun(reserved, 1001, n, n);
        reserved.EndAppendRows();
        EXPECT_EQ(reserved.RecordCount(), grown.RecordCount()) << plan.Name;
        reserved.SaveToFile(dir.filePath("reserved.QLG"));
        EXPECT_TRUE(expected == SavedBytes(dir.filePath("reserved.QLG"))) << plan.Name;
        reserved.Locate("ReadingID", 65537);
        EXPECT_EQ(reserved.FieldByName("Small")->AsInteger(), 65537 % 65536 - 32768) << plan.Name;
        EXPECT_EQ(reserved.FieldByName("LW")->Value().toLongLong(), 65537LL * 60001) << plan.Name;
    }
    TkbmMemTable loaded;
    loaded.LoadFromFile(dir.filePath("grown.QLG"));
    loaded.SaveToFile(dir.filePath("loaded.QLG"));
    EXPECT_TRUE(expected == SavedBytes(dir.filePath("loaded.QLG")));

    // Leading fields taken over onto reserved rows, then rows appended past them.
    TkbmMemTable source, work;
    source.FieldDefs().Add("ReadingID", ftInteger);
    source.CreateTable();
    source.ReserveRows(66000);
    source.BeginAppendRows();
    std::vector<int64_t> ids(66000);
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = int64_t(i);
    source.SetRowsInteger(0, source.AppendRows(uint32_t(ids.size())), ids);
    source.EndAppendRows();
    work.FieldDefs().Add("Seq", ftAutoInc);
    work.CreateTable();
    TFieldDef lead;
    lead.Name = "Lead";
    lead.DataType = ftSmallint;
    work.TakeRowsFrom(source, {lead});
    work.BeginAppendRows();
    const uint32_t first = work.AppendRows(70000);
    for (int64_t &id : ids) id += 66000;
    work.SetRowsInteger(1, first, ids);
    const int64_t leadValue[] = {-7};
    work.SetRowsInteger(0, first + 69999, leadValue);
    work.EndAppendRows();
    EXPECT_EQ(work.RecordCount(), 136000);
    work.Last();
    EXPECT_EQ(work.FieldByName("Lead")->AsInteger(), -7);
    EXPECT_TRUE(work.FieldByName("ReadingID")->IsNull());
    for (const int row : {65537, 66001, 132000}) { // both sides of the blocks and the taken-over rows
        work.SetRecNo(row);
        EXPECT_TRUE(work.FieldByName("Lead")->IsNull()) << row;
        EXPECT_EQ(work.FieldByName("ReadingID")->AsInteger(), row - 1) << row;
    }
    work.SetRecNo(132001);
    EXPECT_TRUE(work.FieldByName("ReadingID")->IsNull());
}

TEST(MemTableTest, AppendedRunRefusesWhatPostingRefuses)
{
    TkbmMemTable t;
    t.FieldDefs().Add("Id", ftInteger);
    t.FieldDefs().Add("Small", ftSmallint);
    t.FieldDefs().Add("Name", ftString, 4).Required = true;
    t.CreateTable();
    const int64_t one[] = {1}, two[] = {2, 3}, three[] = {3};
    EXPECT_THROW(t.AppendRows(1), EDatabaseError); // no run begun

    t.BeginAppendRows();
    const uint32_t first = t.AppendRows(1);
    EXPECT_THROW(t.SetRowsInteger(0, first, two), EDatabaseError);      // the second row is not there
    EXPECT_THROW(t.SetRowsInteger(3, first, one), EDatabaseError);      // no such field
    // Out of a field's range: the message setting the field gives, and no cell written.
    QString bulkMessage, postedMessage;
    try {
        const int64_t smalls[] = {5, 40000};
        t.AppendRows(1);
        t.SetRowsInteger(1, first, smalls);
    } catch (const EDatabaseError &e) {
        bulkMessage = e.Message;
    }
    // Text written by number is converted as the field's setter converts it.
    const int64_t longName[] = {123456};
    t.SetRowsInteger(0, first, two);
    t.SetRowsInteger(2, first, longName); // the second row's required name stays empty
    const uint32_t third = t.AppendRows(1);
    t.SetRowsInteger(0, third, three);
    t.SetRowsFloat(2, third, std::vector<double>{2.5});
    try {
        t.EndAppendRows();
        ADD_FAILURE() << "a row without its required field went in";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message, QStringLiteral("Field 'Name' must have a value"));
    }
    // The row without a name was left out; the others are in, the cursor on the last.
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.FieldByName("Id")->AsInteger(), 3);
    EXPECT_EQ(t.FieldByName("Name")->AsString(), QStringLiteral("2.5"));
    t.First();
    EXPECT_EQ(t.FieldByName("Name")->AsString(), QStringLiteral("1234"));
    EXPECT_TRUE(t.FieldByName("Small")->IsNull());

    t.Append();
    try {
        t.FieldByName("Small")->SetAsInteger(40000);
    } catch (const EDatabaseError &e) {
        postedMessage = e.Message;
    }
    t.Cancel();
    EXPECT_FALSE(bulkMessage.isEmpty());
    EXPECT_EQ(bulkMessage, postedMessage);

    // Anything that posts ends a run; closing drops it with the rows.
    t.BeginAppendRows();
    const uint32_t fourth = t.AppendRows(1);
    t.SetRowsInteger(0, fourth, std::vector<int64_t>{4});
    t.SetRowsFloat(2, fourth, std::vector<double>{1.0});
    t.First();
    EXPECT_FALSE(t.AppendingRows());
    EXPECT_EQ(t.RecordCount(), 3);
    t.BeginAppendRows();
    t.AppendRows(3);
    t.Close();
    EXPECT_FALSE(t.AppendingRows());
    t.Open();
    EXPECT_EQ(t.RecordCount(), 0);
}
