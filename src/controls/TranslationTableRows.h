#pragma once
// Rows of a translation-table dataset as the translation-table controls use them: the
// rows of one record type (field "RecordType"), each found by its "RowNumber". A
// channel's table is row 0 (the raw points, with the point count in "ColumnCount")
// and row 1 (the translated values); the point fields start at "Col_0".
//
// Errors (a missing field, a closed table) are raised as EDatabaseError for the
// caller to report.

#include <QString>

#include <vector>

class TDataSet;
class TField;
class TFieldDefs;

namespace quillon::bound {

// The field of row 0 that holds the table's point count.
inline const QString kColumnCountField = QStringLiteral("ColumnCount");

// The fields of a translation-table file, in their order: RecId, RecordType,
// RowNumber, the display fields, ColumnCount, then the 99 point fields Col_0, Col_1,
// Col_2, Col_4 ... Col_99 (there is no Col_3).
void DefineTranslationTable(TFieldDefs &Defs);

// While it lives, the table shows only the rows of RecordType; the table's own filter
// comes back when it ends.
class TRecordTypeScope
{
public:
    TRecordTypeScope(TDataSet &Table, const QString &RecordType);
    ~TRecordTypeScope();
    TRecordTypeScope(const TRecordTypeScope &) = delete;
    TRecordTypeScope &operator=(const TRecordTypeScope &) = delete;

private:
    TDataSet &FTable;
    QString FFilter;
    bool FFiltered;
};

// The filter text that selects the rows of RecordType (quotes in it doubled).
QString RecordTypeFilter(const QString &RecordType);

// Moves to the row with RowNumber among the visible rows; false when there is none.
bool FindRow(TDataSet &Table, int RowNumber);
// Puts the row with RowNumber into edit state, inserting it with RecordType and
// RowNumber when it does not exist.
void EditRow(TDataSet &Table, const QString &RecordType, int RowNumber);

// The point fields: from the field "Col_0" to the last field, whatever they are
// called, leaving out "ColumnCount" wherever it stands. Raises when the table has no
// field "Col_0".
std::vector<TField *> PointFields(const TDataSet &Table);

// Adds the integer field "ColumnCount" to a table that lacks it. An open table is
// opened again with the new field and keeps its rows.
void EnsureColumnCountField(TDataSet &Table);

// The message of a text written to, or read from, a field that holds no text.
QString NotStringFieldText();

// Field kinds the table controls store in: text (ftString, ftWideMemo), and whole or
// real numbers.
bool HoldsText(const TField &Field);
bool HoldsNumber(const TField &Field);

} // namespace quillon::bound
