// The translation text edit's table operations: its text or raw value stored in a
// field of a dataset row and shown again, the field operations with their events, and
// the translation table it loads from rows and interpolates through.
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "ScriptedDialogs.h"
#include "TranslationTestUtil.h"

using namespace transtest;

namespace {

const QString kType = QStringLiteral("SENSOR");
const QString kTrn = QStringLiteral("OILTRN");
const QString kNotString = QStringLiteral("Table Field is not a string type.");
constexpr int kPointFields = 8;

// A row of the translation layout: the key fields, "UOM", then P0 ... P7. An empty
// optional leaves its field empty.
void AddTrnRow(TDataSet &t, const QString &type, int row, const std::vector<std::optional<double>> &points,
               const QString &uom = {})
{
    t.Append();
    t.FieldByName(QStringLiteral("RecordType"))->SetAsString(type);
    t.FieldByName(QStringLiteral("RowNumber"))->SetAsInteger(row);
    if (!uom.isEmpty()) t.FieldByName(QStringLiteral("UOM"))->SetAsString(uom);
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i]) t.FieldByName(QStringLiteral("P%1").arg(i))->SetAsFloat(*points[i]);
    t.Post();
}

void CreateTrnLayout(TClientDataSet &t)
{
    t.FieldDefs().Add(QStringLiteral("RecId"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("RecordType"), ftString, 20);
    t.FieldDefs().Add(QStringLiteral("RowNumber"), ftInteger);
    // A text field among the points carries none.
    t.FieldDefs().Add(QStringLiteral("UOM"), ftString, 20);
    for (int i = 0; i < kPointFields; ++i) t.FieldDefs().Add(QStringLiteral("P%1").arg(i), ftFloat);
    t.CreateDataSet();
}

// Counts 100 to 1100 with a step at 500, and a point after the end mark that is not
// read; the values rise.
void AddRisingTable(TDataSet &t)
{
    AddTrnRow(t, kTrn, 0, {100, 500, 500, 900, 1100, 0xFFFF, 950});
    AddTrnRow(t, kTrn, 1, {0, 40, 60, 100, 120, 77, 77}, QStringLiteral("BAR"));
}

struct EditTable : ::testing::Test
{
    TClientDataSet table;
    FakeLogEdit edit;
    quillon::test::ScriptedDialogs dialogs;

    void SetUp() override
    {
        table.FieldDefs().Add(QStringLiteral("RecId"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("RecordType"), ftString, 20);
        table.FieldDefs().Add(QStringLiteral("RowNumber"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("Name"), ftString, 30);
        table.FieldDefs().Add(QStringLiteral("Raw"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("Level"), ftFloat);
        table.FieldDefs().Add(QStringLiteral("Data"), ftBlob);
        table.CreateDataSet();
        Configure(edit);
    }

    void Configure(FakeLogEdit &e)
    {
        e.SetECU_MemTable(&table);
        e.SetECU_RecordType(kType);
        e.SetECU_RowIndex(4);
    }

    // The rows of the edit's record type, each as "RowNumber:field text".
    QStringList Rows(const QString &field)
    {
        QStringList out;
        const TRecordTypeScope scope(table, kType);
        for (table.First(); !table.Eof(); table.Next())
            out << QStringLiteral("%1:%2").arg(table.FieldByName(QStringLiteral("RowNumber"))->AsInteger())
                       .arg(table.FieldByName(field)->AsString());
        return out;
    }
};

} // namespace

// ------------------------------------------------------------------ table and read back

TEST_F(EditTable, TextAndRawValuesGoIntoTheRowAndShowAgain)
{
    enum class Calc { None, Tenths, RecordText };
    struct Case
    {
        const char *Name;
        bool NumericOnly;
        const char *Field;  // blank: the field at position ECU_FieldIndex + 3
        int FieldIndex;
        const char *Text;
        Calc Conversion;
        const char *StoredField;  // the field the value lands in
        const char *Stored;
        const char *Shown;
    };
    const Case cases[] = {
        {"text into a text field", false, "Name", 0, "Oil Pressure", Calc::None, "Name", "Oil Pressure", "Oil Pressure"},
        {"field by position", false, "", 0, "Fuel", Calc::None, "Name", "Fuel", "Fuel"},
        {"raw value by Trunc into an integer field", true, "Raw", 0, "123.9", Calc::None, "Raw", "123", "123"},
        {"raw value by Trunc into a real field, by position", true, "", 2, "77.5", Calc::None, "Level", "77", "77"},
        {"raw value through the screen's conversions", true, "Raw", 0, "12.5", Calc::Tenths, "Raw", "125", "12.5"},
        {"raw value into a text field", true, "Name", 0, "42", Calc::None, "Name", "42", "42"},
        {"an empty text counts as 0.0", true, "Raw", 0, "", Calc::RecordText, "Raw", "0", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        table.EmptyDataSet();
        QStringList converted;
        FakeLogEdit reader;
        Configure(reader);
        for (FakeLogEdit *e : {&edit, &reader}) {
            e->SetNumericOnly(c.NumericOnly);
            e->SetECU_FieldName(QString::fromLatin1(c.Field));
            e->SetECU_FieldIndex(c.FieldIndex);
            e->OnCalcValueBase = nullptr;
            e->OnCalcBaseValue = nullptr;
            if (c.Conversion == Calc::Tenths) {
                e->OnCalcValueBase = [](uint16_t &Raw, const QString &Text) {
                    Raw = uint16_t(quillon::Round(quillon::StrToFloat(Text).value() * 10));
                };
                e->OnCalcBaseValue = [](uint16_t Raw, QString &Text) {
                    Text = quillon::FormatFloat(QStringLiteral("0.0"), Raw / 10.0);
                };
            } else if (c.Conversion == Calc::RecordText) {
                e->OnCalcValueBase = [&converted](uint16_t &Raw, const QString &Text) {
                    converted << Text;
                    Raw = uint16_t(quillon::Trunc(quillon::StrToFloat(Text).value()));
                };
            }
        }
        edit.text = QString::fromLatin1(c.Text);
        // Written twice: the second write edits the row the first one inserted.
        ASSERT_TRUE(edit.WriteToTable());
        ASSERT_TRUE(edit.WriteToTable());
        EXPECT_EQ(Rows(QString::fromLatin1(c.StoredField)), QStringList{QStringLiteral("4:") + c.Stored});
        if (c.Conversion == Calc::RecordText) {
            EXPECT_EQ(converted, (QStringList{"0.0", "0.0"}));
        }

        QStringList fromCard;
        reader.OnAfterReadFromSDCard = [&](const QString &t) { fromCard << t; };
        ASSERT_TRUE(reader.ReadFromTable());
        EXPECT_EQ(reader.Text(), QString::fromLatin1(c.Shown));
        EXPECT_EQ(fromCard, QStringList{QString::fromLatin1(c.Stored)});
    }
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(EditTable, AnOperationThatCannotBeMadeChangesNothing)
{
    // The edit's row exists with a name and a raw value.
    table.Append();
    table.FieldByName(QStringLiteral("RecordType"))->SetAsString(kType);
    table.FieldByName(QStringLiteral("RowNumber"))->SetAsInteger(4);
    table.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Keep"));
    table.FieldByName(QStringLiteral("Raw"))->SetAsInteger(7);
    table.Post();

    struct Case
    {
        const char *Name;
        bool NumericOnly;
        const char *Field;
        int FieldIndex;
        const char *Text;
        QString Message;  // empty: the table's own message
    };
    const Case cases[] = {
        {"text into a number field", false, "Raw", 0, "Oil", kNotString},
        {"raw value into a binary field", true, "Data", 0, "12", kNotString},
        {"a text that is no number", true, "Raw", 0, "1.2.3", ConversionErrorText(QStringLiteral("1.2.3"))},
        {"a field that is not there", false, "Nope", 0, "Oil", QString()},
        {"a position after the last field", false, "", 40, "Oil", QString()},
        {"a position before the first", false, "", -5, "Oil", QString()},
        {"a position that overflows", false, "", INT_MAX, "Oil", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        edit.SetNumericOnly(c.NumericOnly);
        edit.SetECU_FieldName(QString::fromLatin1(c.Field));
        edit.SetECU_FieldIndex(c.FieldIndex);
        for (const int row : {4, 5}) {  // the row there and one that is not
            edit.SetECU_RowIndex(row);
            dialogs.Messages.clear();
            edit.text = QString::fromLatin1(c.Text);
            EXPECT_FALSE(edit.WriteToTable());
            ASSERT_EQ(dialogs.Messages.size(), 1u);
            if (!c.Message.isEmpty()) {
                EXPECT_EQ(dialogs.Messages[0].Text, c.Message);
            }
            EXPECT_EQ(Rows(QStringLiteral("Name")), QStringList{"4:Keep"});
            EXPECT_EQ(Rows(QStringLiteral("Raw")), QStringList{"4:7"});
        }
    }

    // Without a table or a record type nothing happens, quietly.
    dialogs.Messages.clear();
    edit.SetNumericOnly(false);
    edit.SetECU_FieldName(QStringLiteral("Name"));
    edit.SetECU_RowIndex(4);
    edit.text = QStringLiteral("Oil");
    edit.SetECU_RecordType(QStringLiteral(" "));
    EXPECT_FALSE(edit.WriteToTable());
    EXPECT_FALSE(edit.ReadFromTable());
    edit.SetECU_RecordType(kType);
    edit.SetECU_MemTable(nullptr);
    EXPECT_FALSE(edit.WriteToTable());
    EXPECT_FALSE(edit.ReadFromTable());
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_EQ(Rows(QStringLiteral("Name")), QStringList{"4:Keep"});
    edit.SetECU_MemTable(&table);

    // Reads that find nothing to show leave the text and fire nothing.
    int events = 0;
    edit.OnAfterReadFromSDCard = [&](const QString &) { ++events; };
    edit.SetECU_RowIndex(5);
    EXPECT_FALSE(edit.ReadFromTable());  // no such row
    edit.SetECU_RowIndex(4);
    edit.SetECU_FieldName(QStringLiteral("Data"));
    EXPECT_FALSE(edit.ReadFromTable());
    EXPECT_EQ(dialogs.Texts(), QStringList{kNotString});
    edit.SetNumericOnly(true);
    edit.SetECU_FieldName(QStringLiteral("Name"));  // "Keep" is no raw value
    EXPECT_FALSE(edit.ReadFromTable());
    EXPECT_EQ(dialogs.Messages.size(), 2u);
    EXPECT_EQ(edit.Text(), QStringLiteral("Oil"));
    EXPECT_EQ(events, 0);
}

TEST_F(EditTable, FieldOperationsUseRowZeroByNameAndFireTheirEvents)
{
    std::vector<int> written, read;
    QStringList fromCard;
    FakeLogEdit reader;
    Configure(reader);
    for (FakeLogEdit *e : {&edit, &reader}) {
        e->SetNumericOnly(true);
        e->SetECU_FieldName(QStringLiteral("Raw"));
        e->OnAfterWriteField = [&](int32_t v) { written.push_back(v); };
        e->OnAfterReadField = [&](int32_t v) { read.push_back(v); };
        e->OnAfterReadFromSDCard = [&](const QString &t) { fromCard << t; };
    }
    edit.text = QStringLiteral("250");
    ASSERT_TRUE(edit.WriteToField());
    EXPECT_EQ(Rows(QStringLiteral("Raw")), QStringList{"0:250"});  // row 0, whatever ECU_RowIndex says
    EXPECT_EQ(written, std::vector<int>{250});
    ASSERT_TRUE(reader.ReadFromField());
    EXPECT_EQ(reader.Text(), QStringLiteral("250"));
    EXPECT_EQ(read, std::vector<int>{250});
    // The table operations fire the card event, not the field events.
    ASSERT_TRUE(edit.WriteToTable());
    ASSERT_TRUE(reader.ReadFromTable());
    EXPECT_EQ(written, std::vector<int>{250});
    EXPECT_EQ(read, std::vector<int>{250});
    EXPECT_EQ(fromCard, QStringList{"250"});

    // A text edit's field events carry 0: its text forms no number.
    edit.SetNumericOnly(false);
    reader.SetNumericOnly(false);
    edit.SetECU_FieldName(QStringLiteral("Name"));
    reader.SetECU_FieldName(QStringLiteral("Name"));
    edit.text = QStringLiteral("Boost");
    ASSERT_TRUE(edit.WriteToField());
    ASSERT_TRUE(reader.ReadFromField());
    EXPECT_EQ(reader.Text(), QStringLiteral("Boost"));
    EXPECT_EQ(written, (std::vector<int>{250, 0}));
    EXPECT_EQ(read, (std::vector<int>{250, 0}));

    // Without a field name there is no field operation, even with a position; a failed
    // write fires nothing.
    edit.SetECU_FieldName(QString());
    edit.SetECU_FieldIndex(0);
    EXPECT_FALSE(edit.WriteToField());
    EXPECT_FALSE(edit.ReadFromField());
    edit.SetECU_FieldName(QStringLiteral("Raw"));
    EXPECT_FALSE(edit.WriteToField());  // "Boost" into a number field
    EXPECT_EQ(dialogs.Texts(), QStringList{kNotString});
    EXPECT_EQ(written, (std::vector<int>{250, 0}));
    EXPECT_EQ(read, (std::vector<int>{250, 0}));
}

// ------------------------------------------------------------------ translation table

TEST(EditTranslation, CountsAndValuesInterpolateThroughTheTable)
{
    TClientDataSet trn;
    CreateTrnLayout(trn);
    AddRisingTable(trn);
    // Another table whose values fall as the count rises, as a thermistor's do.
    AddTrnRow(trn, QStringLiteral("TEMP"), 0, {100, 900});
    AddTrnRow(trn, QStringLiteral("TEMP"), 1, {120, -20});
    // And one whose first values stay level.
    AddTrnRow(trn, QStringLiteral("IDLE"), 0, {100, 500, 900});
    AddTrnRow(trn, QStringLiteral("IDLE"), 1, {50, 50, 100});
    FakeLogEdit none, rising, falling, level;
    for (FakeLogEdit *e : {&rising, &falling, &level}) e->SetECU_MemTable(&trn);
    rising.SetTranslationRecordType(kTrn);
    falling.SetTranslationRecordType(QStringLiteral("TEMP"));
    level.SetTranslationRecordType(QStringLiteral("IDLE"));
    for (FakeLogEdit *e : {&rising, &falling, &level}) ASSERT_TRUE(e->ReadTranslationTable(true));

    struct ToValue
    {
        const FakeLogEdit *Edit;
        uint16_t Count;
        double Value;
    };
    const ToValue toValue[] = {
        {&none, 700, 700},   {&none, 1024, 1024}, {&none, 5000, 1024},  // the count itself, capped
        {&rising, 0, 0},     {&rising, 100, 0},   {&rising, 300, 20},   // below and between
        {&rising, 500, 40},  {&rising, 501, 60.1}, {&rising, 700, 80},  // the step: no division by a zero span
        {&rising, 900, 100}, {&rising, 1024, 112.4}, {&rising, 5000, 112.4},  // capped below the last heading
        {&falling, 50, 120}, {&falling, 500, 50}, {&falling, 1000, -20},
        {&level, 300, 50},   {&level, 700, 75},
    };
    for (const ToValue &c : toValue) {
        SCOPED_TRACE(c.Count);
        EXPECT_NEAR(c.Edit->TranslateAtoD_Value(c.Count), c.Value, 1e-9);
    }

    struct ToCount
    {
        FakeLogEdit *Edit;
        int MaxValue;
        double Value;
        uint16_t Count;
    };
    const ToCount toCount[] = {
        {&none, 0, 123.9, 123},   {&none, 100, 123.9, 100},  // Trunc, capped at a positive MaxValue
        {&none, -5, 123.9, 123},
        {&rising, 0, 20, 300},    {&rising, 0, 20.06, 301},  // between headings: rounded
        {&rising, 0, 40, 500},    {&rising, 0, 50, 500},     // the step
        {&rising, 0, 80, 700},    {&rising, 0, 112.4, 1024}, {&rising, 0, 120, 1100},
        {&rising, 0, -5, 100},    {&rising, 0, 500, 1100},   // outside: the nearer end
        {&rising, 800, 80, 700},  {&rising, 800, 112.4, 800},
        {&falling, 0, 50, 500},   {&falling, 0, 200, 100},   {&falling, 0, -40, 900},
        {&level, 0, 50, 100},     {&level, 0, 75, 700},      // a level stretch: its first heading
    };
    for (const ToCount &c : toCount) {
        SCOPED_TRACE(c.Value);
        c.Edit->SetMaxValue(c.MaxValue);
        EXPECT_EQ(c.Edit->TranslateValue_AtoD(c.Value), c.Count);
    }

    // Within the headings every count comes back from its value.
    rising.SetMaxValue(0);
    falling.SetMaxValue(0);
    for (int count = 100; count <= 1024; ++count) {
        ASSERT_EQ(rising.TranslateValue_AtoD(rising.TranslateAtoD_Value(uint16_t(count))), count);
        if (count <= 900) {
            ASSERT_EQ(falling.TranslateValue_AtoD(falling.TranslateAtoD_Value(uint16_t(count))), count);
        }
    }
}

TEST(EditTranslation, TheTableLoadsFromItsRows)
{
    struct Case
    {
        const char *Name;
        std::vector<std::optional<double>> Headings, Values;
        bool ValueRow;
        bool Loaded;
        std::vector<std::pair<uint16_t, double>> Points;  // count -> value once loaded
        const char *Caption;
    };
    const std::optional<double> empty;
    const Case cases[] = {
        {"headings end at $FFFF", {100, 500, 0xFFFF, 900}, {0, 50, 99, 99}, true, true, {{500, 50}, {900, 50}}, "BAR"},
        {"headings end at an empty field", {100, 500, empty, 900}, {0, 50, 99, 99}, true, true, {{900, 50}}, "BAR"},
        {"a count above the word ends them", {100, 500, 70000}, {0, 50, 99}, true, true, {{900, 50}}, "BAR"},
        {"empty values are 0", {100, 500, 900}, {10, empty, 30}, true, true, {{100, 10}, {500, 0}, {900, 30}}, "BAR"},
        {"every field a heading", {10, 20, 30, 40, 50, 60, 70, 80}, {1, 2, 3, 4, 5, 6, 7, 8}, true, true,
         {{80, 8}, {1000, 8}}, "BAR"},
        {"no heading", {0xFFFF, 100}, {0, 1}, true, false, {{700, 700}}, "No Translation"},
        {"no value row", {100, 500}, {}, false, false, {{700, 700}}, "No Translation"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TClientDataSet trn;
        CreateTrnLayout(trn);
        // Another record type's rows are not read.
        AddTrnRow(trn, QStringLiteral("OTHER"), 0, {1, 2, 3});
        AddTrnRow(trn, QStringLiteral("OTHER"), 1, {9, 9, 9}, QStringLiteral("KPA"));
        AddTrnRow(trn, kTrn, 0, c.Headings);
        if (c.ValueRow) AddTrnRow(trn, kTrn, 1, c.Values, QStringLiteral("BAR"));
        // A table loaded before goes when the new rows hold none.
        TClientDataSet before;
        CreateTrnLayout(before);
        AddRisingTable(before);
        FakeLogEdit e;
        e.SetTranslationRecordType(kTrn);
        e.SetECU_MemTable(&before);
        ASSERT_TRUE(e.ReadTranslationTable(true));
        e.SetECU_MemTable(&trn);
        EXPECT_EQ(e.ReadTranslationTable(true), c.Loaded);
        EXPECT_EQ(e.caption, QString::fromLatin1(c.Caption));
        for (const auto &[count, value] : c.Points) EXPECT_NEAR(e.TranslateAtoD_Value(count), value, 1e-9) << count;
    }
}

TEST(EditTranslation, ALoadedTableIsKeptUnlessRefreshed)
{
    TClientDataSet trn;
    CreateTrnLayout(trn);
    AddRisingTable(trn);
    FakeLogEdit e;
    e.SetECU_MemTable(&trn);
    e.SetTranslationRecordType(kTrn);
    EXPECT_TRUE(e.ReadTranslationTable(false));  // nothing loaded yet: it loads
    EXPECT_DOUBLE_EQ(e.TranslateAtoD_Value(300), 20);

    trn.EmptyDataSet();
    e.caption.clear();
    EXPECT_TRUE(e.ReadTranslationTable(false));
    EXPECT_DOUBLE_EQ(e.TranslateAtoD_Value(300), 20);
    EXPECT_TRUE(e.caption.isEmpty());
    EXPECT_FALSE(e.ReadTranslationTable(true));
    EXPECT_EQ(e.caption, QStringLiteral("No Translation"));
    EXPECT_DOUBLE_EQ(e.TranslateAtoD_Value(300), 300);

    // Without a dataset or a record type there is nothing to load, and the label stays.
    e.caption.clear();
    e.SetTranslationRecordType(QString());
    EXPECT_FALSE(e.ReadTranslationTable(true));
    e.SetTranslationRecordType(kTrn);
    e.SetECU_MemTable(nullptr);
    EXPECT_FALSE(e.ReadTranslationTable(true));
    EXPECT_TRUE(e.caption.isEmpty());
}

TEST(EditTranslation, ARawCountIsStoredAndShownAsItsTranslatedValue)
{
    // The edit's own row and the translation rows in one dataset, as a screen would
    // keep them; the screen's conversions go through the edit's table.
    quillon::test::ScriptedDialogs dialogs;
    TClientDataSet trn;
    CreateTrnLayout(trn);
    AddRisingTable(trn);
    FakeLogEdit e;
    e.SetECU_MemTable(&trn);
    e.SetECU_RecordType(kType);
    e.SetECU_RowIndex(2);
    e.SetECU_FieldName(QStringLiteral("P0"));
    e.SetTranslationRecordType(kTrn);
    e.SetNumericOnly(true);
    e.OnCalcBaseValue = [&e](uint16_t Raw, QString &Text) {
        Text = quillon::FormatFloat(QStringLiteral("0.0"), e.TranslateAtoD_Value(Raw));
    };
    e.OnCalcValueBase = [&e](uint16_t &Raw, const QString &Text) {
        Raw = e.TranslateValue_AtoD(quillon::StrToFloat(Text).value());
    };
    QStringList fromCard;
    e.OnAfterReadFromSDCard = [&](const QString &t) { fromCard << t; };

    // Without the table loaded a value is its own count.
    e.text = QStringLiteral("80.0");
    ASSERT_TRUE(e.WriteToTable());
    ASSERT_TRUE(e.ReadFromTable());
    EXPECT_EQ(fromCard, QStringList{"80"});
    EXPECT_TRUE(e.caption.isEmpty());

    // With it, the read loads the table first.
    e.SetUseTransaltionTable(true);
    ASSERT_TRUE(e.ReadFromTable());
    EXPECT_EQ(e.caption, QStringLiteral("BAR"));
    EXPECT_EQ(e.Text(), QStringLiteral("0.0"));  // count 80 lies below the first heading
    e.text = QStringLiteral("80.0");
    ASSERT_TRUE(e.WriteToTable());
    ASSERT_TRUE(e.ReadFromTable());
    EXPECT_EQ(e.Text(), QStringLiteral("80.0"));
    EXPECT_EQ(fromCard, (QStringList{"80", "80", "700"}));
    EXPECT_TRUE(dialogs.Messages.empty());
}
