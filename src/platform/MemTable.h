#pragma once
// The memory table: log tables and the older file format. The field model and
// cursor are those of every dataset; on top it sorts, copies definitions and rows
// to and from other datasets, reports each copied row, and saves and loads its own
// binary stream ("QMTB" container, DataContainer.h) with the stream options the
// log files use. It also answers the log-row reads of log replay (FieldValue).

#include "DataSet.h"

#include <QIODevice>

// What the binary stream carries. The defaults are the log files' settings:
// field definitions (always), index definitions, data, non-visible fields and
// field kinds, rows in the order of the current index. Calculated and lookup
// fields are neither saved nor loaded (internally calculated ones are stored with
// their values): a loaded table has the file's fields only, and a table that
// needs calculated fields copies the loaded rows into one that defines them
// (LoadFromDataSet), which computes them row by row.
struct TkbmBinaryStreamFormat
{
    QString Version = QStringLiteral("3.00");
    bool SaveIndexDefs = true;
    bool SaveData = true;
    bool SaveNonVisible = true;
    bool SaveFieldKinds = true;
    bool SaveUsingIndex = true;
};

class TkbmMemTable : public TDataSet
{
public:
    // Opens the table, empty, with the field definitions given.
    void CreateTable();
    // Deletes every row; definitions stay.
    void EmptyTable() { EmptyDataSet(); }
    // Orders the rows by the fields ("A;B"), as IndexFieldNames does.
    void SortOn(const QString &fieldNames) { SetIndexFieldNames(fieldNames); }

    // Appends the visible rows of source, fields matched by name. With
    // copyStructure the table first takes the source's data field definitions
    // and is recreated empty. OnLoadRecord may refuse a row. Each row gets its
    // calculated fields; BeforePost and AfterPost are not raised.
    void LoadFromDataSet(TDataSet &source, bool copyStructure = false);
    // Appends this table's visible rows to dest (which must be open).
    void SaveToDataSet(TDataSet &dest);
    // Takes over source's field definitions and rows without copying them (a log
    // of a million rows moves in no time and needs no second copy): the leading
    // fields first, empty, then source's fields; then every row's calculated
    // fields are computed. This table keeps its own index definitions, order and
    // filter; source is left closed with its definitions. Raises, changing
    // neither table, when a leading field clashes with one of source's.
    void TakeRowsFrom(TkbmMemTable &source, const std::vector<TFieldDef> &leading = {}) { TakeRowsOf(source, leading); }

    // Raise EDatabaseError for a missing, foreign, truncated or corrupt stream
    // and then leave the table exactly as it was. A successful load replaces
    // definitions and rows with the file's, opens the table, runs OnCalcFields
    // on every row when the file has internally calculated fields, keeps the
    // current order when its fields still exist and raises AfterLoad.
    void LoadFromFile(const QString &fileName);
    void LoadFromStream(QIODevice &dev);
    // IndexDefs, when given, are saved in place of the table's own.
    void SaveToFile(const QString &fileName, const TIndexDefs *IndexDefs = nullptr);

    TkbmBinaryStreamFormat StreamFormat;
    std::function<void(TDataSet &)> AfterLoad;
    std::function<void(TDataSet &, bool &Accept)> OnLoadRecord;

    // The value of a field of the current row for log replay: the float value,
    // 0 for an empty field; nullopt when the table is closed, has no such field,
    // has no current row, or the field holds no number.
    std::optional<double> FieldValue(const QString &name) const;

private:
    void Adopt(quillon::ContainerContent &&c);
};
