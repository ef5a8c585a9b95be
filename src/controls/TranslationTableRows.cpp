/*
 * Helpers over a translation-table dataset: they define its fields, limit it to one record type
 * for a scope, find or create a row by its number, list the point fields, add the point-count
 * field to older tables and sort fields by kind. TRecordTypeScope saves the table's filter state
 * on construction and puts it back on destruction, so FindRow and EditRow called inside a scope
 * see only that record type's rows.
 */
#include "TranslationTableRows.h"

#include <QVariant>

#include "platform/DataSet.h"

namespace quillon::bound {

namespace {
const QString kRecordType = QStringLiteral("RecordType");
const QString kRowNumber = QStringLiteral("RowNumber");
const QString kFirstPoint = QStringLiteral("Col_0");
} // namespace

void DefineTranslationTable(TFieldDefs &Defs)
{
    // Clearing first makes the definition replace any earlier fields rather than add to them.
    Defs.Clear();
    Defs.Add(QStringLiteral("RecId"), ftInteger);
    Defs.Add(kRecordType, ftString, 20);
    Defs.Add(kRowNumber, ftInteger);
    Defs.Add(QStringLiteral("Description"), ftString, 20);
    Defs.Add(QStringLiteral("gaugeindex"), ftInteger);
    Defs.Add(QStringLiteral("GaugeType"), ftInteger);
    Defs.Add(QStringLiteral("UOM"), ftString, 20);
    Defs.Add(QStringLiteral("DisplayDesc"), ftString, 20);
    for (const char *name : {"Digits", "Leds", "Percent1", "Percent2", "Decimals", "Left", "Top", "Height", "Width",
                             "Labels", "ShowDigits", "ShowZones", "ShowAtoD"})
        Defs.Add(QString::fromLatin1(name), ftInteger);
    Defs.Add(kColumnCountField, ftInteger);
    // k runs from 0 to 99 and skips 3, giving 99 point fields after ColumnCount.
    for (int k = 0; k <= 99; ++k)
        if (k != 3) Defs.Add(QStringLiteral("Col_%1").arg(k), ftFloat);
}

QString RecordTypeFilter(const QString &RecordType)
{
    QString quoted = RecordType;
    // A record type a'b becomes the filter RecordType = 'a''b'.
    quoted.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("RecordType = '%1'").arg(quoted);
}

TRecordTypeScope::TRecordTypeScope(TDataSet &Table, const QString &RecordType)
    : FTable(Table), FFilter(Table.Filter()), FFiltered(Table.Filtered())
{
    // Filtering is off while the text changes, and switching it on makes the new text apply.
    Table.SetFiltered(false);
    Table.SetFilter(RecordTypeFilter(RecordType));
    Table.SetFiltered(true);
}

TRecordTypeScope::~TRecordTypeScope()
{
    // The destructor must not throw, so EDatabaseError from the restore is caught.
    try {
        FTable.SetFiltered(false);
        FTable.SetFilter(FFilter);
        FTable.SetFiltered(FFiltered);
    } catch (const EDatabaseError &) {
        // The table's own filter was valid when the scope began; a table closed
        // meanwhile keeps the text and applies it when it opens.
    }
}

// Locate searches only the visible rows, so inside a TRecordTypeScope it finds the row of that
// record type.
bool FindRow(TDataSet &Table, int RowNumber) { return Table.Locate(kRowNumber, QVariant(RowNumber)); }

void EditRow(TDataSet &Table, const QString &RecordType, int RowNumber)
{
    if (FindRow(Table, RowNumber)) {
        Table.Edit();
        return;
    }
    // A new row gets only its record type and number; the caller fills in the rest and posts it.
    Table.Insert();
    Table.FieldByName(kRecordType)->SetAsString(RecordType);
    Table.FieldByName(kRowNumber)->SetAsInteger(RowNumber);
}

std::vector<TField *> PointFields(const TDataSet &Table)
{
    // The loop relies on the point fields coming after Col_0, from there to the end of the table.
    const TField *first = Table.FieldByName(kFirstPoint);
    std::vector<TField *> fields;
    for (int i = first->Index(); i < Table.FieldCount(); ++i) {
        TField *f = Table.Fields(i);
        // ColumnCount is left out whatever its letter case.
        if (f->FieldName().compare(kColumnCountField, Qt::CaseInsensitive) != 0) fields.push_back(f);
    }
    return fields;
}

void EnsureColumnCountField(TDataSet &Table)
{
    // A table that already has the field is left as it is; a closed table only gets the
    // definition, which applies when it opens.
    if (Table.FieldDefs().IndexOf(kColumnCountField) >= 0) return;
    if (!Table.Active()) {
        Table.FieldDefs().Add(kColumnCountField, ftInteger);
        return;
    }
    // Any pending edit is ended before the rows are read.
    Table.CheckBrowseMode();
    // Every row, whatever the filter shows, with the values of every field.
    const QString filter = Table.Filter();
    const bool filtered = Table.Filtered();
    Table.SetFiltered(false);
    std::vector<std::vector<QVariant>> rows;
    for (Table.First(); !Table.Eof(); Table.Next()) {
        std::vector<QVariant> row;
        for (int i = 0; i < Table.FieldCount(); ++i) row.push_back(Table.Fields(i)->Value());
        rows.push_back(std::move(row));
    }
    // Only the old fields are copied back by index, so this relies on the new field being added
    // after them; appended rows leave ColumnCount empty.
    const int fields = Table.FieldCount();
    Table.Close();
    Table.FieldDefs().Add(kColumnCountField, ftInteger);
    Table.Open();
    for (const auto &row : rows) {
        Table.Append();
        for (int i = 0; i < fields; ++i) Table.Fields(i)->SetValue(row[size_t(i)]);
        Table.Post();
    }
    // The filter is restored only after every row has been appended with filtering off.
    Table.SetFilter(filter);
    Table.SetFiltered(filtered);
}

QString NotStringFieldText() { return QStringLiteral("Table Field is not a string type."); }

bool HoldsText(const TField &Field)
{
    const TFieldType type = Field.DataType();
    // ftWideMemo counts as text alongside ftString.
    return type == ftString || type == ftWideMemo;
}

bool HoldsNumber(const TField &Field)
{
    switch (Field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftAutoInc:
    case ftLongWord: return true;
    default: return false;
    }
}

} // namespace quillon::bound
