#pragma once
// The dataset model shared by the client dataset (TClientDataSet) and the memory
// table (TkbmMemTable): field and index definitions, typed field access, a cursor
// over the visible rows, edit/insert/post, filters, indexes, locate and
// nearest-key search.
//
// Rows live in typed columns (see DataStore.h), never one variant per cell, so a
// log of a million rows costs about its raw size. The current index keeps the
// row order; a filter keeps a sorted subset of it. Errors are raised as
// EDatabaseError, which callers catch around whole operations.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

class TDataSet;

class EDatabaseError : public std::runtime_error
{
public:
    explicit EDatabaseError(const QString &message)
        : std::runtime_error(message.toStdString()), Message(message) {}
    QString Message;
};

// Field types. The numbers are stored in files: never renumber.
enum TFieldType : uint8_t {
    ftUnknown = 0,
    ftString = 1,    // text of at most Size characters (longer values are cut)
    ftSmallint = 2,  // 16-bit signed
    ftInteger = 3,   // 32-bit signed
    ftWord = 4,      // 16-bit unsigned
    ftBoolean = 5,
    ftFloat = 6,     // double
    ftDate = 7,      // date as days since 1899-12-30 (whole days)
    ftDateTime = 8,  // days since 1899-12-30 with the time as fraction
    ftBytes = 9,     // exactly Size bytes; shorter values are padded with zeros
    ftBlob = 10,     // binary of any length
    ftAutoInc = 11,  // 32-bit signed, numbered on insert when left empty
    ftWideMemo = 12, // text of any length
    ftLongWord = 13, // 32-bit unsigned
};

enum TFieldKind : uint8_t { fkData = 0, fkCalculated = 1, fkLookup = 2, fkInternalCalc = 3 };

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

enum TIndexOption { ixPrimary = 1, ixUnique = 2, ixDescending = 4, ixCaseInsensitive = 8 };
using TIndexOptions = int;

struct TFieldDef
{
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
    TFieldKind FieldKind = fkData;
    bool Visible = true;
    QString DisplayLabel;
};

class TFieldDefs
{
public:
    // Adds a definition; a string field of size 0 gets the platform default of 20.
    TFieldDef &Add(const QString &name, TFieldType type, int size = 0, bool required = false);
    void Clear() { m_defs.clear(); }
    int Count() const { return int(m_defs.size()); }
    TFieldDef &operator[](int i) { return m_defs.at(size_t(i)); }
    const TFieldDef &operator[](int i) const { return m_defs.at(size_t(i)); }
    int IndexOf(const QString &name) const; // without regard to case; -1 when absent
    const std::vector<TFieldDef> &Items() const { return m_defs; }
    std::vector<TFieldDef> &Items() { return m_defs; }

private:
    std::vector<TFieldDef> m_defs;
};

struct TIndexDef
{
    QString Name;
    QString Fields; // "A;B"
    TIndexOptions Options = 0;
};

class TIndexDefs
{
public:
    TIndexDef &Add(const QString &name, const QString &fields, TIndexOptions options = 0);
    void Clear() { m_defs.clear(); }
    int Count() const { return int(m_defs.size()); }
    TIndexDef &operator[](int i) { return m_defs.at(size_t(i)); }
    const TIndexDef &operator[](int i) const { return m_defs.at(size_t(i)); }
    int IndexOf(const QString &name) const;
    const std::vector<TIndexDef> &Items() const { return m_defs; }
    std::vector<TIndexDef> &Items() { return m_defs; }

private:
    std::vector<TIndexDef> m_defs;
};

// A field of an open dataset: a typed window on the current row (or on the row
// being edited). Owned by its dataset; valid while the dataset stays open.
class TField
{
public:
    TField(TDataSet *ds, int index) : m_ds(ds), m_index(index) {}

    TDataSet *DataSet() const { return m_ds; }
    int Index() const { return m_index; }
    QString FieldName() const;
    TFieldType DataType() const;
    int Size() const;
    TFieldKind FieldKind() const;
    bool Visible() const;
    void SetVisible(bool v);
    QString DisplayLabel() const;
    void SetDisplayLabel(const QString &v);
    QString DisplayName() const; // the label, else the name

    bool IsNull() const;
    void Clear();
    QVariant Value() const; // null: an invalid QVariant
    void SetValue(const QVariant &v);

    QString AsString() const;
    void SetAsString(const QString &v);
    int AsInteger() const;
    void SetAsInteger(int v);
    double AsFloat() const;
    void SetAsFloat(double v);
    bool AsBoolean() const;
    void SetAsBoolean(bool v);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &v);
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &v);

private:
    TDataSet *m_ds;
    int m_index;
};

namespace quillon {
// The most fields a table may have, in a file or made in code.
inline constexpr int kMaxFields = 4096;
class Column;
class DataStore;
class FilterExpr;
struct ContainerContent;
// TDateTime (days since 1899-12-30, local time) <-> QDateTime.
double DateTimeToDays(const QDateTime &dt);
QDateTime DaysToDateTime(double days);
} // namespace quillon

class TDataSet
{
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    TFieldDefs &FieldDefs() { return m_fieldDefs; }
    const TFieldDefs &FieldDefs() const { return m_fieldDefs; }
    TIndexDefs &IndexDefs() { return m_indexDefs; }
    const TIndexDefs &IndexDefs() const { return m_indexDefs; }

    // Opening uses the field definitions; a dataset opened without rows is empty.
    // Closing drops the rows and keeps the definitions.
    void Open();
    void Close();
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool v) { v ? Open() : Close(); }
    TDataSetState State() const { return m_state; }

    int FieldCount() const { return int(m_fields.size()); }
    TField *Fields(int i) const;
    TField *FieldByName(const QString &name) const; // raises when absent
    TField *FindField(const QString &name) const;   // nullptr when absent

    void First();
    void Next();
    void Prior();
    void Last();
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecNo() const; // 1-based among the visible rows; 0 when empty
    void SetRecNo(int recNo);
    int RecordCount() const; // visible rows
    bool IsEmpty() const { return RecordCount() == 0; }

    // Searches the visible rows from the first for the first whose key fields
    // ("A;B") equal the values; moves there and returns true, else stays put.
    bool Locate(const QString &keyFields, const QVariantList &values, TLocateOptions options = 0);
    bool Locate(const QString &keyFields, const QVariant &value, TLocateOptions options = 0)
    {
        return Locate(keyFields, QVariantList{value}, options);
    }

    void Edit();   // on an empty dataset: Insert
    void Insert(); // the posted row takes its place in the current index
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode(); // posts a pending edit

    QString Filter() const { return m_filterText; }
    void SetFilter(const QString &expr);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool on);

    // Current order: field names "A;B" (ascending) or a named index definition.
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString &names);
    QString IndexName() const { return m_indexName; }
    void SetIndexName(const QString &name);

    // Exact and nearest search on the leading fields of the current order.
    // FindNearest moves to the first visible row whose key is not below the
    // values (the last row when every key is below).
    bool FindKey(const QVariantList &values);
    void FindNearest(const QVariantList &values);

    void EmptyDataSet(); // deletes every row, keeps the definitions

    // Bulk edits of a large table that re-sort it once rather than once per row
    // (a row posted or deleted through the cursor moves the rest of the order).
    // Deletes the visible rows at positions [First, First + Count) of the current
    // order; returns how many went.
    int DeleteVisibleRows(int First, int Count);
    // Numbers the visible rows in the current order From, From + 1, ... in the
    // integer field Field, then recalculates the calculated fields and re-sorts.
    void NumberVisibleRows(int Field, int From);

    // Appending a large run of rows (a log of a million samples) straight into the
    // columns, a batch of rows at a time and a column at a time (writing one
    // column's cells in a row costs far less than one cell in each column): no
    // edit buffer, no place looked up in the order for each row, and no per-row
    // events (as when rows are copied in). EndAppendRows brings the order and
    // filter up to date once, numbers empty AutoInc fields, computes the
    // calculated fields of every row, and leaves the cursor on the last row
    // appended, as posting it would have. A new row whose required field stayed
    // empty is dropped and reported (EDatabaseError) once the rest are in.
    // CheckBrowseMode (so saving, moving or editing) ends a run left open, and
    // closing the dataset drops it with the rows.
    void BeginAppendRows();
    // Room for Count rows more than the table holds, taken at once when it is a
    // large number (the records of a log, known before they are read), so that
    // appending them copies nothing. Only a hint: memory that cannot be had now
    // is left to the appending.
    void ReserveRows(uint32_t Count);
    // Count rows, every cell empty; the first one's id for the writes below.
    uint32_t AppendRows(uint32_t Count);
    // The cells of a field in rows First, First + 1, ... of the run, each value as
    // SetAsFloat / SetAsInteger would store it. A value out of the field's range
    // raises before any cell is written.
    void SetRowsFloat(int field, uint32_t first, std::span<const double> values);
    void SetRowsInteger(int field, uint32_t first, std::span<const int64_t> values);
    void EndAppendRows();
    bool AppendingRows() const { return m_appendFrom >= 0; }

    // Whole-column reads without copies, for code that scans a table (charts,
    // bulk scans): the physical ids of the visible rows in the current order, and
    // the typed column of a field of the open dataset. Valid until the rows, the
    // order or the filter change.
    const std::vector<uint32_t> &VisibleRows() const;
    const quillon::Column &ColumnOf(int field) const;

    void DisableControls() { ++m_controlsDisabled; }
    void EnableControls() { if (m_controlsDisabled > 0) --m_controlsDisabled; }
    bool ControlsDisabled() const { return m_controlsDisabled > 0; }

    std::function<void(TDataSet &)> BeforePost;
    std::function<void(TDataSet &)> AfterPost;
    std::function<void(TDataSet &)> AfterScroll;
    std::function<void(TDataSet &)> OnCalcFields;

    // Field access used by TField.
    QVariant GetFieldValue(int field) const;
    void SetFieldValue(int field, const QVariant &v);

protected:
    // Loads a parsed container into the dataset (replacing definitions and rows)
    // and opens it; the content was fully validated before.
    void AdoptContent(quillon::ContainerContent &&content);
    // Snapshot for the writers: defs, index defs, rows in the order asked.
    const quillon::DataStore &Store() const { return *m_store; }
    const std::vector<uint32_t> &Order() const { return m_order; }
    std::vector<std::pair<uint32_t, QByteArray>> &ForeignChunks() { return m_foreign; }
    const std::vector<std::pair<uint32_t, QByteArray>> &ForeignChunks() const { return m_foreign; }
    void CheckActive() const;
    int CurrentRow() const; // physical row id, -1 when none
    // Appends the visible rows of src, fields matched by name; accept may veto a row.
    void CopyRowsFrom(TDataSet &src, const std::function<bool()> &accept);
    // Takes src's field definitions and rows (every live row, filtered or not)
    // without copying them: the leading fields come first, empty, then src's
    // fields. Index definitions, order and filter stay this dataset's own; the
    // calculated fields are computed for every row. src is left closed with its
    // definitions. Raises, changing neither dataset, when the fields clash.
    void TakeRowsOf(TDataSet &src, const std::vector<TFieldDef> &leading);
    void RecalcAllRows();
    void ApplyOrder(bool keepCurrent);

private:
    friend class TField;
    struct KeyPart
    {
        int field;
        bool descending;
        bool caseInsensitive;
    };
    void BuildFields();
    void ResolveOrder();
    void SortOrder();
    void ChangeOrder(const QString &fieldNames, const QString &indexName);
    void RebuildView();
    const std::vector<uint32_t> &View() const { return m_filterExpr ? m_view : m_order; }
    int CompareRows(uint32_t a, uint32_t b) const;
    int CompareRowToKey(uint32_t row, const QVariantList &values, size_t parts) const;
    size_t OrderPos(const std::vector<uint32_t> &v, uint32_t row) const;
    bool RowVisible(uint32_t row) const;
    void InsertIntoOrder(uint32_t row);
    void RemoveFromOrder(uint32_t row);
    void WriteBufferToRow(uint32_t row);
    void RunCalcFields();
    void Scrolled();
    void SetPos(int pos);
    void CheckEditing(int field) const;
    void SetFieldFloat(int field, double v); // SetFieldValue without a variant on the way in
    void CheckAppended(uint32_t first, size_t count, int field) const;

    TFieldDefs m_fieldDefs;
    TIndexDefs m_indexDefs;
    TDataSetState m_state = dsInactive;
    std::unique_ptr<quillon::DataStore> m_store;
    std::vector<std::unique_ptr<TField>> m_fields;
    QHash<QString, int> m_fieldIndex; // lower-case name -> position
    std::vector<uint32_t> m_order;    // live rows in the current order
    std::vector<uint32_t> m_view;     // visible rows while a filter applies
    std::vector<KeyPart> m_key;
    int m_pos = -1;
    bool m_bof = true;
    bool m_eof = true;
    std::vector<QVariant> m_buffer; // the row being edited or inserted
    int m_editRow = -1;
    TDataSetState m_editState = dsBrowse; // while calculating fields inside Post
    QString m_filterText;
    bool m_filtered = false;
    std::unique_ptr<quillon::FilterExpr> m_filterExpr;
    QString m_indexFieldNames;
    QString m_indexName;
    int m_controlsDisabled = 0;
    int64_t m_nextAutoInc = 1;
    std::vector<std::pair<uint32_t, QByteArray>> m_foreign; // container chunks kept verbatim
    int64_t m_appendFrom = -1; // first row of an open run of appended rows; -1 when none
};
