/*
 * Exercises the dataset API the way the program's writers use it: field definition and lookup,
 * typed setters and getters with their conversions and range checks, file round trips, cursor
 * movement, Locate, text filters, indexes, events, and bulk row operations on the memory table.
 * DefineTuneSchema and DefineAllTypes build the schemas; WriteRecord repeats the locate, then edit
 * or insert, then post pattern. CommaLocale switches the process-wide format settings to a decimal
 * comma for its test and restores them in TearDown, so later tests see the point again.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ClientDataSet.h"
#include "IniFile.h"
#include "MemTable.h"
#include "NumberFormat.h"

namespace {

// The record schema of the tune, template and air/fuel files plus one field of
// every other type the system stores.
void DefineTuneSchema(TDataSet &ds)
{
    TFieldDefs &d = ds.FieldDefs();
    d.Clear();
    d.Add("RecordType", ftString, 20);
    d.Add("RecID", ftInteger);
    d.Add("ECUModel", ftInteger);
    d.Add("Features1", ftWord);
    d.Add("ShowForm", ftBoolean);
    d.Add("DataSize", ftInteger);
    d.Add("Datasize1", ftInteger);
    // Two fixed 32768-byte fields; ShortByteFieldIsPaddedWithZeros shows that shorter values are
    // padded with zeros.
    d.Add("Data", ftBytes, 32768);
    d.Add("Data1", ftBytes, 32768);
}

void DefineAllTypes(TDataSet &ds)
{
    TFieldDefs &d = ds.FieldDefs();
    d.Clear();
    // The AutoInc field numbers rows 1, 2, ... by itself; EveryFieldTypeRoundTripsThroughAFile
    // checks that the count continues after a load.
    d.Add("RecordID", ftAutoInc);
    d.Add("Text", ftString, 10);
    d.Add("Small", ftSmallint);
    d.Add("Int", ftInteger);
    d.Add("W", ftWord);
    d.Add("LW", ftLongWord);
    d.Add("Flag", ftBoolean);
    d.Add("Real", ftFloat);
    d.Add("Day", ftDate);
    d.Add("Stamp", ftDateTime);
    d.Add("Raw", ftBytes, 6);
    d.Add("Blob", ftBlob);
    d.Add("HelpText", ftWideMemo);
}

void WriteRecord(TDataSet &ds, const QString &type, const QByteArray &data)
{
    // As every writer of the tune files: locate, edit or insert, set, post.
    if (ds.Locate("RecordType;RecID", QVariantList{type, 1})) {
        ds.Edit();
    } else {
        ds.Insert();
        ds.FieldByName("RecID")->SetAsInteger(1);
        ds.FieldByName("RecordType")->SetAsString(type);
    }
    // DataSize records the caller's length, while Data itself is padded to the field's 32768
    // bytes.
    ds.FieldByName("DataSize")->SetAsInteger(int(data.size()));
    ds.FieldByName("Data")->SetAsBytes(data);
    ds.Post();
}

} // namespace

TEST(DataSetTest, FieldLookupIgnoresCaseAndWorksByPosition)
{
    TClientDataSet ds;
    DefineTuneSchema(ds);
    ds.CreateDataSet();
    // A name lookup ignores case: both spellings return the same field object.
    EXPECT_EQ(ds.FieldByName("DATASIZE1"), ds.FieldByName("DataSize1"));
    // Index is the 0-based position in definition order, so Datasize1, the seventh field, is 6.
    EXPECT_EQ(ds.FieldByName("datasize1")->Index(), 6);
    // FieldName keeps the spelling used in the definition, not the one in the lookup.
    EXPECT_EQ(ds.Fields(6)->FieldName(), "Datasize1");
    // FindField returns null for a missing name, whereas FieldByName throws.
    EXPECT_EQ(ds.FindField("Nope"), nullptr);
    try {
        ds.FieldByName("Nope");
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message, "Field 'Nope' not found");
    }
    // An index outside the field list throws rather than returning null.
    EXPECT_THROW(ds.Fields(99), EDatabaseError);
}

TEST(DataSetTest, EveryFieldTypeRoundTripsThroughAFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("all.cds");
    // A leap day and milliseconds test the precision of the date and time storage.
    const QDateTime stamp(QDate(2024, 2, 29), QTime(13, 45, 30, 250));
    {
        TClientDataSet ds;
        DefineAllTypes(ds);
        ds.CreateDataSet();
        ds.Append();
        // 13 characters into a 10-character field keep the first 10.
        ds.FieldByName("Text")->SetAsString("abcdefghijKLM"); // cut to 10
        ds.FieldByName("Small")->SetAsInteger(-32768);
        ds.FieldByName("Int")->SetAsInteger(-2147483647 - 1);
        ds.FieldByName("W")->SetAsInteger(65535);
        // 4294967295 is beyond int range, so it is passed as a qint64 QVariant and read back
        // through AsFloat.
        ds.FieldByName("LW")->SetValue(QVariant::fromValue<qint64>(4294967295LL));
        ds.FieldByName("Flag")->SetAsBoolean(true);
        ds.FieldByName("Real")->SetAsFloat(-1.0 / 3.0);
        ds.FieldByName("Day")->SetAsDateTime(stamp);
        ds.FieldByName("Stamp")->SetAsDateTime(stamp);
        ds.FieldByName("Raw")->SetAsBytes(QByteArray("\x01\x02", 2)); // padded to 6
        ds.FieldByName("Blob")->SetAsBytes(QByteArray(70000, '\xA5'));
        // A lone high surrogate is not valid UTF-16 by itself, yet it must come back unchanged
        // after the file round trip.
        ds.FieldByName("HelpText")->SetAsString(QString("{\\rtf1 \u00e9\u4e2d} ") + QChar(0xD800)); // lone surrogate kept
        ds.Post();
        // The second row leaves every field empty except RecordID, which numbers itself.
        ds.Append(); // a row of empty fields but the numbered one
        ds.Post();
        ds.SaveToFile(file);
    }
    TClientDataSet ds;
    ds.LoadFromFile(file);
    ASSERT_TRUE(ds.Active());
    ASSERT_EQ(ds.RecordCount(), 2);
    ASSERT_EQ(ds.FieldCount(), 13);
    EXPECT_EQ(ds.FieldByName("RecordID")->AsInteger(), 1);
    EXPECT_EQ(ds.FieldByName("Text")->AsString(), "abcdefghij");
    EXPECT_EQ(ds.FieldByName("Text")->Size(), 10);
    EXPECT_EQ(ds.FieldByName("Small")->AsInteger(), -32768);
    EXPECT_EQ(ds.FieldByName("Int")->AsInteger(), -2147483647 - 1);
    EXPECT_EQ(ds.FieldByName("W")->AsInteger(), 65535);
    EXPECT_EQ(ds.FieldByName("LW")->AsFloat(), 4294967295.0);
    EXPECT_TRUE(ds.FieldByName("Flag")->AsBoolean());
    EXPECT_EQ(ds.FieldByName("Real")->AsFloat(), -1.0 / 3.0);
    // ftDate drops the time of day: 13:45:30.250 reads back as midnight.
    EXPECT_EQ(ds.FieldByName("Day")->AsDateTime(), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    EXPECT_EQ(ds.FieldByName("Stamp")->AsDateTime(), stamp);
    EXPECT_EQ(ds.FieldByName("Raw")->AsBytes(), QByteArray("\x01\x02\0\0\0\0", 6));
    EXPECT_EQ(ds.FieldByName("Blob")->AsBytes(), QByteArray(70000, '\xA5'));
    EXPECT_EQ(ds.FieldByName("HelpText")->AsString(), QString("{\\rtf1 \u00e9\u4e2d} ") + QChar(0xD800));
    ds.Next();
    EXPECT_EQ(ds.FieldByName("RecordID")->AsInteger(), 2);
    // Starting at 1 skips RecordID, the only field filled in this row.
    for (int i = 1; i < ds.FieldCount(); ++i) EXPECT_TRUE(ds.Fields(i)->IsNull()) << i;
    // Empty fields read as 0, 0.0 and "" rather than throwing.
    EXPECT_EQ(ds.FieldByName("Int")->AsInteger(), 0);
    EXPECT_EQ(ds.FieldByName("Real")->AsFloat(), 0.0);
    EXPECT_EQ(ds.FieldByName("Text")->AsString(), "");
    // Numbering continues after a load.
    ds.Append();
    ds.Post();
    // Row 3 follows the two loaded rows, so the counter continues from what the file held.
    EXPECT_EQ(ds.FieldByName("RecordID")->AsInteger(), 3);
}

TEST(DataSetTest, TypedSettersConvertAndCheckRanges)
{
    TClientDataSet ds;
    DefineAllTypes(ds);
    ds.CreateDataSet();
    // Setters throw outside Append, Insert or Edit.
    EXPECT_THROW(ds.FieldByName("Int")->SetAsInteger(1), EDatabaseError); // not editing
    ds.Append();
    // 2.5 rounds half to even and gives 2; the same rule turns 3.5 into 4 further down.
    ds.FieldByName("Int")->SetAsFloat(2.5); // halves to even
    EXPECT_EQ(ds.FieldByName("Int")->AsInteger(), 2);
    // Surrounding spaces are accepted, but letters inside the number are not.
    ds.FieldByName("Int")->SetAsString(" 42 ");
    EXPECT_EQ(ds.FieldByName("Int")->AsInteger(), 42);
    EXPECT_THROW(ds.FieldByName("Int")->SetAsString("4x2"), EDatabaseError);
    // Word takes 0..65535 and Smallint -32768..32767, so -1 and 32768 are refused.
    EXPECT_THROW(ds.FieldByName("W")->SetAsInteger(-1), EDatabaseError);
    EXPECT_THROW(ds.FieldByName("Small")->SetAsInteger(32768), EDatabaseError);
    ds.FieldByName("Real")->SetAsInteger(7);
    EXPECT_EQ(ds.FieldByName("Real")->AsString(), "7");
    ds.FieldByName("Real")->SetAsFloat(3.5);
    EXPECT_EQ(ds.FieldByName("Real")->AsInteger(), 4);
    ds.FieldByName("Flag")->SetAsString("False");
    EXPECT_FALSE(ds.FieldByName("Flag")->AsBoolean());
    EXPECT_EQ(ds.FieldByName("Flag")->AsString(), "False");
    // A conversion that has no meaning for the type throws instead of returning a default.
    EXPECT_THROW(ds.FieldByName("Int")->AsBoolean(), EDatabaseError);
    EXPECT_THROW(ds.FieldByName("Raw")->AsInteger(), EDatabaseError);
    // A value longer than the 6-byte field is cut to 6 bytes.
    ds.FieldByName("Raw")->SetAsBytes(QByteArray(10, 'x')); // cut to the size
    EXPECT_EQ(ds.FieldByName("Raw")->AsBytes(), QByteArray(6, 'x'));
    ds.FieldByName("Raw")->Clear();
    EXPECT_TRUE(ds.FieldByName("Raw")->IsNull());
    // Numbers shown as text: general format, 15 significant digits.
    const std::pair<double, const char *> texts[] = {
        {0.1 + 0.2, "0.3"}, {-1.0 / 3.0, "-0.333333333333333"}, {1e15, "1E15"}, {1.5e-7, "1.5E-7"}, {123456.5, "123456.5"}};
    for (const auto &[value, text] : texts) {
        ds.FieldByName("Real")->SetAsFloat(value);
        EXPECT_EQ(ds.FieldByName("Real")->AsString(), text);
        // A number written into a memo field gives the same text a float field shows.
        ds.FieldByName("HelpText")->SetAsFloat(value);
        EXPECT_EQ(ds.FieldByName("HelpText")->AsString(), text) << "a number written to a text field";
    }
    ds.FieldByName("Day")->SetAsFloat(45000.75);
    // A date stores whole days, so 45000.75 keeps 45000; a date-time keeps the fraction.
    EXPECT_EQ(ds.FieldByName("Day")->AsFloat(), 45000.0) << "a date keeps whole days";
    ds.FieldByName("Stamp")->SetAsFloat(45000.75);
    EXPECT_EQ(ds.FieldByName("Stamp")->AsFloat(), 45000.75);
    // Cancel drops the appended row, so no row was ever stored.
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 0);
}

TEST(DataSetTest, ShortByteFieldIsPaddedWithZeros)
{
    // A template whose "Data" holds fewer bytes than "DataSize" reads zeros in the rest.
    TClientDataSet ds;
    DefineTuneSchema(ds);
    ds.CreateDataSet();
    WriteRecord(ds, "ECUCONFIG", QByteArray(100, '\x7F'));
    const QByteArray data = ds.FieldByName("Data")->AsBytes();
    // 100 bytes were given, so the remaining 32668 must be zeros.
    ASSERT_EQ(data.size(), 32768);
    EXPECT_EQ(data.left(100), QByteArray(100, '\x7F'));
    EXPECT_EQ(data.mid(100), QByteArray(32768 - 100, '\0'));
}

TEST(DataSetTest, WritersLocateOrInsertAndUnknownRecordsSurvive)
{
    QTemporaryDir dir;
    const QString jaf = dir.filePath("target.JAF");
    TClientDataSet ds;
    DefineTuneSchema(ds);
    ds.CreateDataSet();
    WriteRecord(ds, "ECUCALIBRATE", QByteArray(42, 'c'));
    WriteRecord(ds, "ECUAUTOTUNE", QByteArray(3072, 'a'));
    // Locate now finds ECUAUTOTUNE, so this write edits that record.
    WriteRecord(ds, "ECUAUTOTUNE", QByteArray(3072, 'b')); // edits, no second record
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.SaveToFile(jaf);

    // A later version of the program adds a field and a record type.
    {
        TClientDataSet again;
        again.LoadFromFile(jaf);
        TClientDataSet v2;
        // v2 takes the loaded definitions and adds a field that the current schema lacks.
        v2.FieldDefs() = again.FieldDefs();
        v2.FieldDefs().Add("Checksum", ftLongWord);
        v2.CreateDataSet();
        for (again.First(); !again.Eof(); again.Next()) {
            v2.Append();
            // Values are copied by position, which works because v2's first fields are the loaded
            // ones in the same order.
            for (int i = 0; i < again.FieldCount(); ++i) v2.Fields(i)->SetValue(again.Fields(i)->Value());
            // 0xDEADBEEF is beyond int range, so it is passed as a qint64 value.
            v2.FieldByName("Checksum")->SetValue(QVariant::fromValue<qint64>(0xDEADBEEF));
            v2.Post();
        }
        v2.Append();
        v2.FieldByName("RecordType")->SetAsString("FUTURE");
        v2.FieldByName("RecID")->SetAsInteger(1);
        v2.Post();
        v2.SaveToFile(jaf);
    }
    // This version reads it, writes its own record, saves: nothing is lost.
    TClientDataSet now;
    // now takes its fields from the file, so the Checksum column and the FUTURE row go through its
    // edit and save.
    now.LoadFromFile(jaf);
    WriteRecord(now, "ECUAUTOTUNE", QByteArray(3072, 'z'));
    now.SaveToFile(jaf);
    TClientDataSet check;
    check.LoadFromFile(jaf);
    EXPECT_EQ(check.RecordCount(), 3);
    ASSERT_TRUE(check.Locate("RecordType", "FUTURE"));
    ASSERT_TRUE(check.Locate("RecordType", "ECUCALIBRATE"));
    EXPECT_EQ(check.FieldByName("Checksum")->AsFloat(), double(0xDEADBEEF));
    EXPECT_EQ(check.FieldByName("Data")->AsBytes().left(42), QByteArray(42, 'c'));
    // The field names given to Locate are matched without regard to case too.
    ASSERT_TRUE(check.Locate("recordtype;recid", QVariantList{"ECUAUTOTUNE", 1}));
    EXPECT_EQ(check.FieldByName("Data")->AsBytes().left(3072), QByteArray(3072, 'z'));
}

TEST(DataSetTest, CursorMovesOverVisibleRows)
{
    TClientDataSet ds;
    ds.FieldDefs().Add("N", ftInteger);
    ds.CreateDataSet();
    // An empty dataset is at Bof and Eof at once, with RecNo 0.
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 0);
    // Delete with no current row throws.
    EXPECT_THROW(ds.Delete(), EDatabaseError);
    for (int i = 1; i <= 3; ++i) {
        ds.Append();
        ds.FieldByName("N")->SetAsInteger(i * 10);
        ds.Post();
    }
    ds.First();
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    std::vector<int> seen;
    for (ds.First(); !ds.Eof(); ds.Next()) seen.push_back(ds.FieldByName("N")->AsInteger());
    EXPECT_EQ(seen, (std::vector<int>{10, 20, 30}));
    // Next past the last row sets Eof but leaves row 3 current.
    EXPECT_EQ(ds.RecNo(), 3);
    ds.Prior();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(ds.Eof());
    ds.Last();
    // Last makes the last row current and already reports Eof.
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 30);
    // From row 3, MoveBy(-5) can move only 2 rows; it returns -2 and stops at Bof.
    EXPECT_EQ(ds.MoveBy(-5), -2);
    EXPECT_TRUE(ds.Bof());
    ds.SetRecNo(2);
    // Deleting row 2 (20) makes 30 current; deleting 30, the last row, moves back to 10.
    ds.Delete(); // the next row becomes current
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 30);
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 10);
    EXPECT_EQ(ds.RecordCount(), 1);
    // Edit on an empty dataset inserts, as the export table's save relies on.
    ds.Delete();
    // Edit on an empty dataset switches to insert instead of throwing.
    ds.Edit();
    EXPECT_EQ(ds.State(), dsInsert);
    ds.FieldByName("N")->SetAsInteger(5);
    // Moving the cursor posts the pending insert.
    ds.First(); // navigation posts
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(DataSetTest, ClosedDatasetRefusesWorkAndCloseDropsRows)
{
    TClientDataSet ds;
    // CreateDataSet with no field definitions throws.
    EXPECT_THROW(ds.CreateDataSet(), EDatabaseError); // no fields
    ds.FieldDefs().Add("A", ftString, 5);
    EXPECT_THROW(ds.First(), EDatabaseError);
    EXPECT_THROW(ds.Append(), EDatabaseError);
    // A dataset that is not open cannot be saved.
    EXPECT_THROW(ds.SaveToFile("/nonexistent/x"), EDatabaseError);
    EXPECT_EQ(ds.RecordCount(), 0);
    ds.Open();
    ds.Append();
    ds.FieldByName("A")->SetAsString("x");
    ds.Post();
    ds.Close();
    // Close keeps the definitions; only the rows are gone when it reopens.
    EXPECT_EQ(ds.FieldDefs().Count(), 1);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 0);
    ds.Close();
    ds.FieldDefs().Add("a", ftInteger);
    // "a" and "A" count as the same name.
    EXPECT_THROW(ds.Open(), EDatabaseError); // duplicate name without regard to case
}

TEST(DataSetTest, LocateTable)
{
    TClientDataSet ds;
    ds.FieldDefs().Add("Screen", ftString, 30);
    ds.FieldDefs().Add("Context", ftString, 30);
    ds.FieldDefs().Add("RecordType", ftInteger);
    ds.CreateDataSet();
    const std::vector<std::tuple<QString, QString, int>> rows = {
        {"FUEL", "Fuel MAP 1", 1}, {"FUEL", "Target AFR", 1}, {"IGNITION", "Fuel MAP 1", 1}, {"SETUP", "Engine", 2}};
    for (const auto &[s, c, t] : rows) {
        ds.Append();
        ds.FieldByName("Screen")->SetAsString(s);
        ds.FieldByName("Context")->SetAsString(c);
        ds.FieldByName("RecordType")->SetAsInteger(t);
        ds.Post();
    }
    struct Case
    {
        QString fields;
        QVariantList values;
        TLocateOptions options;
        int recNo; // 0: not found
    };
    // The cases cover exact and case-insensitive matches, partial keys as prefixes, an integer
    // matched by number or numeric text, and a field list with spaces and lower case.
    const Case cases[] = {
        {"Screen;Context", {"IGNITION", "Fuel MAP 1"}, 0, 3},
        {"Screen;Context", {"FUEL", "Fuel MAP 1"}, 0, 1},
        {"Screen;Context", {"fuel", "fuel map 1"}, 0, 0}, // exact and case-sensitive
        {"Screen;Context", {"fuel", "fuel map 1"}, loCaseInsensitive, 1},
        {"Context", {"Target"}, loPartialKey, 2},
        {"Context", {"Target"}, 0, 0},
        {"RecordType", {2}, 0, 4},
        {"RecordType", {"2"}, 0, 4},
        {"RecordType", {3}, 0, 0},
        {"screen ; context", {"SETUP", "Engine"}, 0, 4},
    };
    for (const Case &c : cases) {
        // Each case starts on row 2, so a failed Locate can be seen to leave the cursor there.
        ds.SetRecNo(2);
        const bool found = ds.Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.recNo != 0) << c.fields.toStdString() << " " << c.values.first().toString().toStdString();
        EXPECT_EQ(ds.RecNo(), c.recNo ? c.recNo : 2) << "a failed locate stays put";
    }
    EXPECT_THROW(ds.Locate("Nope", 1), EDatabaseError);
    // One value given for two fields throws.
    EXPECT_THROW(ds.Locate("Screen;Context", "FUEL"), EDatabaseError);
}

TEST(DataSetTest, FilterTable)
{
    TClientDataSet ds;
    ds.FieldDefs().Add("RecordType", ftInteger);
    ds.FieldDefs().Add("Lap_Number", ftInteger);
    ds.FieldDefs().Add("Name", ftString, 10);
    ds.FieldDefs().Add("Speed", ftFloat);
    ds.CreateDataSet();
    const std::vector<std::tuple<int, QVariant, QString, double>> rows = {
        {2, QVariant(), "header", 0}, {1, 1, "a", 10.5}, {1, 1, "b", 20}, {1, 2, "c", 30}, {3, QVariant(), "vis", 0}, {1, 2, "d's", 40}};
    for (const auto &[t, lap, n, s] : rows) {
        ds.Append();
        ds.FieldByName("RecordType")->SetAsInteger(t);
        ds.FieldByName("Lap_Number")->SetValue(lap);
        ds.FieldByName("Name")->SetAsString(n);
        ds.FieldByName("Speed")->SetAsFloat(s);
        ds.Post();
    }
    // Each filter is paired with the number of the six rows it should leave visible.
    const std::pair<QString, int> cases[] = {
        {"RecordType = 1", 4},
        {"RecordType = 2", 1},
        {"RecordType = 1 and [Lap_Number] = 2", 2},
        {"recordtype = 1 AND [lap_number] = 1", 2},
        {"RecordType = 3", 1},
        {"RecordType <> 1", 2},
        {"Lap_Number <> 1", 2}, // empty fields never match
        {"Speed >= 20 and Speed < 40", 2},
        {"Speed > 10.25", 4},
        {"2 = RecordType", 1},
        {"Name = 'd''s'", 1},
        {"(RecordType = 2 or RecordType = 3) and not Name = 'vis'", 1},
        {"", 6},
    };
    // Filtering is switched on once; each SetFilter then reapplies at once.
    ds.SetFiltered(true);
    for (const auto &[expr, count] : cases) {
        ds.SetFilter(expr);
        EXPECT_EQ(ds.RecordCount(), count) << expr.toStdString();
        // After a new filter the cursor sits on the first visible row, or at 0 when none match.
        EXPECT_EQ(ds.RecNo(), count ? 1 : 0);
    }
    ds.SetFilter("RecordType = 1 and [Lap_Number] = 2");
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "c");
    // Each malformed expression throws: a missing operand, an unknown field, a dangling "and", an
    // unclosed bracket or quote, a bare word as a value.
    for (const QString bad : {"RecordType =", "Nope = 1", "RecordType = 1 and", "[Lap_Number = 1", "Name = 'x", "RecordType = abc"})
        EXPECT_THROW(ds.SetFilter(bad), EDatabaseError) << bad.toStdString();
    // The last good filter stays in force after every failed SetFilter.
    EXPECT_EQ(ds.Filter(), "RecordType = 1 and [Lap_Number] = 2") << "a bad filter changes nothing";
    EXPECT_EQ(ds.RecordCount(), 2);
    // A row edited out of the filter leaves the visible set.
    ds.Edit();
    // The current row, "c" on lap 2, moves to lap 9 and drops out, leaving 1 visible row.
    ds.FieldByName("Lap_Number")->SetAsInteger(9);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
    // A new row that matches joins it.
    ds.Append();
    ds.FieldByName("RecordType")->SetAsInteger(1);
    ds.FieldByName("Lap_Number")->SetAsInteger(2);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.SetFiltered(false);
    // Unfiltered, all 7 rows show again: the six first appended and the new one.
    EXPECT_EQ(ds.RecordCount(), 7);
    EXPECT_EQ(ds.RecNo(), 1);
}

TEST(DataSetTest, IndexTableAndNamedIndexSurviveFile)
{
    QTemporaryDir dir;
    TClientDataSet ds;
    ds.FieldDefs().Add("RecordID", ftAutoInc);
    ds.FieldDefs().Add("Screen", ftString, 30);
    ds.FieldDefs().Add("Context", ftString, 30);
    ds.IndexDefs().Add("Context", "Context");
    ds.IndexDefs().Add("Desc", "Screen;Context", ixDescending);
    ds.CreateDataSet();
    const std::pair<const char *, const char *> rows[] = {{"FUEL", "b"}, {"IGNITION", "a"}, {"FUEL", "c"}, {"APPSETUP", "b"}};
    for (const auto &[s, c] : rows) {
        ds.Append();
        ds.FieldByName("Screen")->SetAsString(s);
        ds.FieldByName("Context")->SetAsString(c);
        ds.Post();
    }
    const auto ids = [&ds] {
        std::vector<int> v;
        for (ds.First(); !ds.Eof(); ds.Next()) v.push_back(ds.FieldByName("RecordID")->AsInteger());
        return v;
    };
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 4}));
    ds.SetIndexName("Context");
    // Under Context: a(2), then b(1) and b(4) in insertion order, then c(3).
    EXPECT_EQ(ids(), (std::vector<int>{2, 1, 4, 3})) << "equal keys keep their insertion order";
    ds.SetIndexFieldNames("Screen; Context");
    // Ascending Screen then Context gives APPSETUP b(4), FUEL b(1), FUEL c(3), IGNITION a(2); the
    // space after the semicolon is accepted.
    EXPECT_EQ(ids(), (std::vector<int>{4, 1, 3, 2}));
    ds.SetIndexName("desc");
    // "desc" finds the index "Desc" regardless of case; descending order gives IGNITION(2), FUEL
    // c(3), FUEL b(1), APPSETUP(4).
    EXPECT_EQ(ids(), (std::vector<int>{2, 3, 1, 4}));
    EXPECT_THROW(ds.SetIndexName("Nope"), EDatabaseError);
    EXPECT_THROW(ds.SetIndexFieldNames("Nope"), EDatabaseError);
    // Failed sets leave the index unchanged, and IndexName reports the name as it was passed in.
    EXPECT_EQ(ds.IndexName(), "desc");

    // Posting keeps the order; the current row follows its record.
    ds.SetIndexName("Context");
    ds.Locate("RecordID", 2);
    ds.Edit();
    ds.FieldByName("Context")->SetAsString("z");
    ds.Post();
    // Row 2's Context becomes "z", so it sorts last and the cursor follows it to position 4.
    EXPECT_EQ(ds.RecNo(), 4);
    ds.Insert();
    ds.FieldByName("Context")->SetAsString("a0");
    ds.Post();
    // "a0" sorts before every "b", so the inserted row becomes first and current.
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ids(), (std::vector<int>{5, 1, 4, 3, 2}));

    // Index definitions travel with the file; the saved order is the current one.
    ds.SaveToFile(dir.filePath("help.JHF"));
    TClientDataSet loaded;
    loaded.LoadFromFile(dir.filePath("help.JHF"));
    ASSERT_EQ(loaded.IndexDefs().Count(), 2);
    EXPECT_EQ(loaded.IndexDefs()[1].Options, ixDescending);
    loaded.First();
    // The loaded rows keep the saved order, so RecordID 5 comes first without any index set.
    EXPECT_EQ(loaded.FieldByName("RecordID")->AsInteger(), 5);
    loaded.SetIndexName("Context");
    // FindKey searches the fields of the current index, here Context alone.
    EXPECT_TRUE(loaded.FindKey({"c"}));
    EXPECT_EQ(loaded.FieldByName("RecordID")->AsInteger(), 3);
    EXPECT_FALSE(loaded.FindKey({"bb"}));
    // "bb" falls between "b" and "c", so FindNearest lands on the first key above it, "c".
    loaded.FindNearest({"bb"});
    EXPECT_EQ(loaded.FieldByName("Context")->AsString(), "c");
}

TEST(DataSetTest, EventsFireInOrder)
{
    TClientDataSet ds;
    ds.FieldDefs().Add("A", ftInteger);
    // The calculated field is not set by the code that posts; OnCalcFields fills it.
    ds.FieldDefs().Add("Twice", ftInteger).FieldKind = fkCalculated;
    std::vector<std::string> log;
    ds.BeforePost = [&](TDataSet &d) {
        log.push_back("BeforePost");
        EXPECT_EQ(d.State(), dsInsert);
    };
    ds.OnCalcFields = [&](TDataSet &d) {
        log.push_back("CalcFields");
        EXPECT_EQ(d.State(), dsCalcFields);
        d.FieldByName("Twice")->SetAsInteger(d.FieldByName("A")->AsInteger() * 2);
    };
    ds.AfterPost = [&](TDataSet &) { log.push_back("AfterPost"); };
    ds.AfterScroll = [&](TDataSet &) { log.push_back("AfterScroll"); };
    ds.CreateDataSet();
    // Clears whatever CreateDataSet logged, so only the events of one append, post and move are
    // compared.
    log.clear();
    ds.Append();
    ds.FieldByName("A")->SetAsInteger(21);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("Twice")->AsInteger(), 42);
    ds.First();
    // BeforePost runs in insert state, CalcFields then computes Twice, AfterPost follows, and
    // First's scroll comes last.
    EXPECT_EQ(log, (std::vector<std::string>{"BeforePost", "CalcFields", "AfterPost", "AfterScroll"}));
    // A before-post handler that raises keeps the edit open.
    ds.BeforePost = [](TDataSet &) { throw EDatabaseError("no"); };
    ds.Edit();
    EXPECT_THROW(ds.Post(), EDatabaseError);
    EXPECT_EQ(ds.State(), dsEdit);
    ds.Cancel();
    EXPECT_EQ(ds.State(), dsBrowse);
}

namespace {

// The user's locale writes numbers with a decimal comma.
class CommaLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Keeps a copy of the global settings, which TearDown assigns back even when the test
        // fails.
        saved = quillon::DefaultFormatSettings();
        quillon::DefaultFormatSettings().DecimalSeparator = QLatin1Char(',');
    }
    void TearDown() override { quillon::DefaultFormatSettings() = saved; }
    quillon::FormatSettings saved;
};

// Numbers through text in both directions, in the table's own fields.
template <typename DS>
void NumbersThroughText(DS &ds)
{
    ds.FieldDefs().Clear();
    ds.FieldDefs().Add("Note", ftString, 20);
    ds.FieldDefs().Add("Memo", ftWideMemo);
    ds.FieldDefs().Add("Real", ftFloat);
    ds.Close();
    ds.Open();
    ds.Append();
    // 2.5 written into a text field reads as "2,5" and still converts back to 2.5.
    ds.FieldByName("Note")->SetAsFloat(2.5);
    ds.FieldByName("Memo")->SetValue(-0.125);
    ds.FieldByName("Real")->SetAsString("1,75");
    EXPECT_EQ(ds.FieldByName("Note")->AsString(), "2,5");
    EXPECT_EQ(ds.FieldByName("Note")->AsFloat(), 2.5);
    EXPECT_EQ(ds.FieldByName("Memo")->AsFloat(), -0.125);
    EXPECT_EQ(ds.FieldByName("Real")->AsString(), "1,75");
    ds.FieldByName("Real")->SetAsString(ds.FieldByName("Real")->AsString());
    EXPECT_EQ(ds.FieldByName("Real")->AsFloat(), 1.75);
    // A point cannot be parsed as the decimal separator under this locale.
    EXPECT_THROW(ds.FieldByName("Real")->SetAsString("1.75"), EDatabaseError) << "the point is not this locale's";
    ds.Post();
}

} // namespace

TEST_F(CommaLocale, NumbersAsTextRoundTripThroughFiles)
{
    QTemporaryDir dir;
    {
        TClientDataSet ds;
        NumbersThroughText(ds);
        ds.SaveToFile(dir.filePath("t.cds"));
        TClientDataSet back;
        back.LoadFromFile(dir.filePath("t.cds"));
        EXPECT_EQ(back.FieldByName("Note")->AsFloat(), 2.5);
        EXPECT_EQ(back.FieldByName("Real")->AsString(), "1,75");
    }
    {
        TkbmMemTable t;
        NumbersThroughText(t);
        t.SaveToFile(dir.filePath("t.QLG"));
        TkbmMemTable back;
        back.LoadFromFile(dir.filePath("t.QLG"));
        back.First();
        // The memory table's values are compared as doubles after its own file round trip.
        EXPECT_EQ(back.FieldValue("Note"), 2.5);
        EXPECT_EQ(back.FieldValue("Memo"), -0.125);
        EXPECT_EQ(back.FieldValue("Real"), 1.75);
    }
    {
        quillon::TIniFile ini(dir.filePath("s.ini"));
        ini.WriteFloat("S", "Gain", 0.75);
        ASSERT_TRUE(ini.UpdateFile());
    }
    const quillon::TIniFile ini(dir.filePath("s.ini"));
    // The ini file stores "0,75" as text and reads it back as 0.75.
    EXPECT_EQ(ini.ReadString("S", "Gain", ""), "0,75");
    EXPECT_EQ(ini.ReadFloat("S", "Gain", 0), 0.75);
}

TEST(DataSetTest, BulkDeleteAndNumberingKeepOrderFilterAndCalculatedFields)
{
    TkbmMemTable t;
    t.FieldDefs().Add("Kind", ftInteger);
    t.FieldDefs().Add("Id", ftInteger);
    TFieldDef twice;
    twice.Name = "Twice";
    twice.DataType = ftInteger;
    twice.FieldKind = fkCalculated;
    // The calculated field is added by pushing a TFieldDef directly into the definition list.
    t.FieldDefs().Items().push_back(twice);
    t.OnCalcFields = [](TDataSet &d) { d.FieldByName("Twice")->SetAsInteger(2 * d.FieldByName("Id")->AsInteger()); };
    t.CreateTable();
    // Ids 10, 20, ... 100 of kind 1, with a kind-2 row between that the filter hides.
    for (int i = 10; i >= 1; --i) {
        t.Append();
        t.FieldByName("Kind")->SetAsInteger(i == 5 ? 2 : 1);
        t.FieldByName("Id")->SetAsInteger(10 * i);
        t.Post();
    }
    t.SortOn("Id");
    t.SetFilter("Kind = 1");
    t.SetFiltered(true);
    int scrolls = 0;
    t.AfterScroll = [&](TDataSet &) { ++scrolls; };
    const auto ids = [&t] {
        std::vector<int> out;
        for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("Id")->AsInteger());
        return out;
    };

    // Counting from visible position 0, 3 rows go: 10, 20 and 30; the hidden 50 is not counted.
    EXPECT_EQ(t.DeleteVisibleRows(0, 3), 3); // 10, 20, 30
    EXPECT_GT(scrolls, 0);
    EXPECT_EQ(ids(), (std::vector<int>{40, 60, 70, 80, 90, 100}));
    // Six rows are visible (40..100), so starting at position 5 only 100 is there to delete.
    EXPECT_EQ(t.DeleteVisibleRows(5, 9), 1); // past the end: only what is there
    EXPECT_EQ(t.DeleteVisibleRows(2, 0), 0);

    // The five visible rows get 0..4 in the Id field; the hidden row is not renumbered.
    t.NumberVisibleRows(t.FieldByName("Id")->Index(), 0);
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2, 3, 4}));
    t.Last();
    // The last row now has Id 4, so Twice recalculates to 8.
    EXPECT_EQ(t.FieldByName("Twice")->AsInteger(), 8);
    // The hidden row kept its number and its place.
    t.SetFiltered(false);
    // Unfiltered, the hidden row shows its 50 and, by the sort on Id, comes after 0..4.
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2, 3, 4, 50}));
    // Field index 99 does not exist, so it throws.
    EXPECT_THROW(t.NumberVisibleRows(99, 0), EDatabaseError);
}
