/*
 * Implements the dataset on top of a column store: field definitions, TField accessors, a sorted
 * order with an optional filtered view, a cursor, single-row editing and bulk row operations.
 * m_order lists every live row sorted by the current key. m_view holds the filtered subset only
 * while a filter expression exists, and m_pos indexes whichever of the two View() yields. Edits
 * are held in m_buffer (states dsEdit/dsInsert) until Post writes them to the store and re-places
 * the row. Bulk loading runs BeginAppendRows, then AppendRows and SetRows*, then EndAppendRows;
 * navigation or editing ends an open run implicitly through CheckBrowseMode.
 */
#include "DataSet.h"

#include "DataContainer.h"
#include "DataFilter.h"
#include "DataStore.h"
#include "NumberFormat.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace quillon;

namespace quillon {

// Day zero of the stored date-time values: the whole part counts days from it, the fraction is the
// time of day.
static const QDate kEpoch(1899, 12, 30);

// An invalid date-time gives 0. Before the epoch the fraction is subtracted, so the value's
// magnitude carries the time: 1899-12-29 06:00 gives -1 - 0.25 = -1.25, and 2000-01-01 12:00 gives
// 36526.5.
double DateTimeToDays(const QDateTime &dt)
{
    if (!dt.isValid()) return 0;
    const double days = double(kEpoch.daysTo(dt.date()));
    const double frac = double(dt.time().msecsSinceStartOfDay()) / 86400000.0;
    return days >= 0 ? days + frac : days - frac;
}

// Non-finite values and magnitudes above 3e6 days give an invalid QDateTime. The fraction is taken
// by absolute value to mirror DateTimeToDays: -1.25 gives whole -1, so one day before the epoch
// plus 21600000 ms (06:00).
QDateTime DaysToDateTime(double days)
{
    if (!std::isfinite(days) || std::fabs(days) > 3e6) return {};
    const double whole = std::trunc(days);
    const int ms = int(std::llround(std::fabs(days - whole) * 86400000.0));
    QDateTime dt(kEpoch.addDays(qint64(whole)), QTime(0, 0));
    return dt.addMSecs(ms);
}

} // namespace quillon

// Splits on ';', trims each name and drops empty ones: "A; ;B " gives A and B.
static QStringList SplitNames(const QString &names)
{
    QStringList out;
    for (const QString &p : names.split(u';')) {
        const QString t = p.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

static QString NotFound(const QString &name) { return QStringLiteral("Field '%1' not found").arg(name); }

// ---- definitions ----

TFieldDef &TFieldDefs::Add(const QString &name, TFieldType type, int size, bool required)
{
    TFieldDef d;
    d.Name = name;
    d.DataType = type;
    // A string field given no positive size gets 20.
    d.Size = (type == ftString && size <= 0) ? 20 : size;
    d.Required = required;
    m_defs.push_back(d);
    return m_defs.back();
}

// Linear, case-insensitive search that returns the first match, or -1.
int TFieldDefs::IndexOf(const QString &name) const
{
    for (size_t i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

TIndexDef &TIndexDefs::Add(const QString &name, const QString &fields, TIndexOptions options)
{
    m_defs.push_back(TIndexDef{name, fields, options});
    return m_defs.back();
}

int TIndexDefs::IndexOf(const QString &name) const
{
    for (size_t i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

// ---- TField ----

QString TField::FieldName() const { return m_ds->m_fieldDefs[m_index].Name; }
TFieldType TField::DataType() const { return m_ds->m_fieldDefs[m_index].DataType; }
int TField::Size() const { return m_ds->m_fieldDefs[m_index].Size; }
TFieldKind TField::FieldKind() const { return m_ds->m_fieldDefs[m_index].FieldKind; }
bool TField::Visible() const { return m_ds->m_fieldDefs[m_index].Visible; }
void TField::SetVisible(bool v) { m_ds->m_fieldDefs[m_index].Visible = v; }
QString TField::DisplayLabel() const { return m_ds->m_fieldDefs[m_index].DisplayLabel; }
void TField::SetDisplayLabel(const QString &v) { m_ds->m_fieldDefs[m_index].DisplayLabel = v; }
QString TField::DisplayName() const
{
    const QString l = DisplayLabel();
    return l.isEmpty() ? FieldName() : l;
}

// Goes through GetFieldValue, so during editing it reports the buffer rather than the stored row.
bool TField::IsNull() const { return !m_ds->GetFieldValue(m_index).isValid(); }
void TField::Clear() { m_ds->SetFieldValue(m_index, QVariant()); }

// Date and date-time cells hold day counts; only here are they turned into QDateTime.
QVariant TField::Value() const
{
    const QVariant v = m_ds->GetFieldValue(m_index);
    if (v.isValid() && (DataType() == ftDateTime || DataType() == ftDate)) return DaysToDateTime(v.toDouble());
    return v;
}
void TField::SetValue(const QVariant &v) { m_ds->SetFieldValue(m_index, v); }

QString TField::AsString() const
{
    const QVariant v = m_ds->GetFieldValue(m_index);
    if (!v.isValid()) return {};
    switch (DataType()) {
    case ftBoolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ftFloat: return FloatToStr(v.toDouble());
    case ftDate: return DaysToDateTime(v.toDouble()).date().toString(Qt::ISODate);
    case ftDateTime: return DaysToDateTime(v.toDouble()).toString(Qt::ISODate);
    case ftBytes:
    case ftBlob: return QString::fromLatin1(v.toByteArray());
    default: return v.toString();
    }
}
void TField::SetAsString(const QString &v) { m_ds->SetFieldValue(m_index, v); }

// Binary fields raise and null gives 0. Floats go through nearbyint, which under the default
// rounding mode sends a half to the even neighbour (2.5 gives 2). Text is trimmed and must parse
// as an integer.
int TField::AsInteger() const
{
    const TFieldType t = DataType();
    if (IsBinaryType(t)) throw EDatabaseError(QStringLiteral("Cannot access field '%1' as type Integer").arg(FieldName()));
    const QVariant v = m_ds->GetFieldValue(m_index);
    if (!v.isValid()) return 0;
    if (IsFloatType(t)) return int(std::nearbyint(v.toDouble()));
    if (IsTextType(t)) {
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        if (!ok) throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
        return n;
    }
    return int(v.toLongLong());
}
void TField::SetAsInteger(int v) { m_ds->SetFieldValue(m_index, QVariant::fromValue<qint64>(v)); }

// In browse mode a float-type field is read straight from the column, with no QVariant; a missing
// row or a null cell gives 0. In any other state the value comes through GetFieldValue, so edit
// buffers are seen.
double TField::AsFloat() const
{
    const TFieldType t = DataType();
    if (IsFloatType(t) && m_ds->m_state == dsBrowse) {
        // Scrolling a log reads millions of these: straight from the column.
        const int r = m_ds->CurrentRow();
        const Column &c = m_ds->m_store->Col(m_index);
        return (r < 0 || c.IsNull(uint32_t(r))) ? 0.0 : c.GetDouble(uint32_t(r));
    }
    if (IsBinaryType(t)) throw EDatabaseError(QStringLiteral("Cannot access field '%1' as type Float").arg(FieldName()));
    const QVariant v = m_ds->GetFieldValue(m_index);
    if (!v.isValid()) return 0;
    if (IsTextType(t)) {
        const std::optional<double> d = StrToFloat(v.toString().trimmed());
        if (!d) throw EDatabaseError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
        return *d;
    }
    return v.toDouble();
}
void TField::SetAsFloat(double v) { m_ds->SetFieldFloat(m_index, v); }

// Only boolean and text fields are accepted; text must be "True" or "False" in any case once
// trimmed, and null gives false.
bool TField::AsBoolean() const
{
    const TFieldType t = DataType();
    if (t != ftBoolean && !IsTextType(t))
        throw EDatabaseError(QStringLiteral("Cannot access field '%1' as type Boolean").arg(FieldName()));
    const QVariant v = m_ds->GetFieldValue(m_index);
    if (!v.isValid()) return false;
    if (IsTextType(t)) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
        if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
        throw EDatabaseError(QStringLiteral("'%1' is not a valid boolean value").arg(s));
    }
    return v.toBool();
}
void TField::SetAsBoolean(bool v) { m_ds->SetFieldValue(m_index, v); }

// A floating field is read as a day count and text must parse as an ISO date-time; every other
// type raises.
QDateTime TField::AsDateTime() const
{
    const QVariant v = m_ds->GetFieldValue(m_index);
    if (!v.isValid()) return {};
    const TFieldType t = DataType();
    if (IsFloatType(t)) return DaysToDateTime(v.toDouble());
    if (IsTextType(t)) {
        const QDateTime dt = QDateTime::fromString(v.toString().trimmed(), Qt::ISODate);
        if (!dt.isValid()) throw EDatabaseError(QStringLiteral("'%1' is not a valid date and time").arg(v.toString()));
        return dt;
    }
    throw EDatabaseError(QStringLiteral("Cannot access field '%1' as type DateTime").arg(FieldName()));
}
// A text field receives the ISO string; any other field gets the QDateTime, converted through
// SetFieldValue.
void TField::SetAsDateTime(const QDateTime &v)
{
    if (IsTextType(DataType())) m_ds->SetFieldValue(m_index, v.toString(Qt::ISODate));
    else m_ds->SetFieldValue(m_index, v);
}

QByteArray TField::AsBytes() const
{
    const QVariant v = m_ds->GetFieldValue(m_index);
    if (!v.isValid()) return {};
    if (IsBinaryType(DataType())) return v.toByteArray();
    if (IsTextType(DataType())) return v.toString().toLatin1();
    throw EDatabaseError(QStringLiteral("Cannot access field '%1' as type Bytes").arg(FieldName()));
}
void TField::SetAsBytes(const QByteArray &v) { m_ds->SetFieldValue(m_index, v); }

// ---- TDataSet ----

TDataSet::TDataSet() = default;
TDataSet::~TDataSet() = default;

void TDataSet::CheckActive() const
{
    if (m_state == dsInactive) throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Enforces: one to kMaxFields fields, non-blank names, names unique after case folding, known
// types, and string/bytes sizes from 1 to 16777216. A duplicate shows up as the name set not
// growing on insert.
static void ValidateDefs(const TFieldDefs &defs)
{
    if (defs.Count() == 0) throw EDatabaseError(QStringLiteral("No fields defined. Cannot create dataset"));
    if (defs.Count() > kMaxFields)
        throw EDatabaseError(QStringLiteral("%1 fields defined; a table may have at most %2").arg(defs.Count()).arg(kMaxFields));
    QSet<QString> names; // case-folded, as field names are matched
    for (int i = 0; i < defs.Count(); ++i) {
        const TFieldDef &d = defs[i];
        if (d.Name.trimmed().isEmpty()) throw EDatabaseError(QStringLiteral("Field %1 has no name").arg(i));
        const qsizetype known = names.size();
        names.insert(d.Name.toCaseFolded());
        if (names.size() == known) throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(d.Name));
        if (!IsKnownType(d.DataType))
            throw EDatabaseError(QStringLiteral("Field '%1' is of an unknown type").arg(d.Name));
        if ((d.DataType == ftString || d.DataType == ftBytes) && (d.Size <= 0 || d.Size > (1 << 24)))
            throw EDatabaseError(QStringLiteral("Invalid size %1 for field '%2'").arg(d.Size).arg(d.Name));
    }
}

// The store and fields are built and the state set to dsBrowse before the key and filter are
// resolved, so a bad index or filter can be undone through Close, which returns early on an
// inactive dataset. The new store is empty, and First fires AfterScroll.
void TDataSet::Open()
{
    if (Active()) return;
    ValidateDefs(m_fieldDefs);
    auto store = std::make_unique<DataStore>(m_fieldDefs);
    m_store = std::move(store);
    BuildFields();
    m_order.clear();
    m_view.clear();
    m_nextAutoInc = 1;
    m_state = dsBrowse;
    try {
        ResolveOrder();
        m_filterExpr = (m_filtered && !m_filterText.trimmed().isEmpty()) ? FilterExpr::Parse(m_filterText, m_fieldDefs)
                                                                         : nullptr;
    } catch (...) {
        Close();
        throw;
    }
    First();
}

// Destroys the TField objects, so pointers from Fields or FieldByName dangle afterwards; the order
// and view vectors also give their memory back.
void TDataSet::Close()
{
    if (!Active()) return;
    m_state = dsInactive;
    m_appendFrom = -1;
    m_buffer.clear();
    m_editRow = -1;
    m_fields.clear();
    m_fieldIndex.clear();
    m_store.reset();
    m_order.clear();
    m_order.shrink_to_fit();
    m_view.clear();
    m_view.shrink_to_fit();
    m_key.clear();
    m_filterExpr.reset();
    m_foreign.clear();
    m_pos = -1;
    m_bof = m_eof = true;
}

// One TField per definition, plus a lowercase name map for FindField.
void TDataSet::BuildFields()
{
    m_fields.clear();
    m_fieldIndex.clear();
    for (int i = 0; i < m_fieldDefs.Count(); ++i) {
        m_fields.push_back(std::make_unique<TField>(this, i));
        m_fieldIndex.insert(m_fieldDefs[i].Name.toLower(), i);
    }
}

TField *TDataSet::Fields(int i) const
{
    if (i < 0 || i >= FieldCount()) throw EDatabaseError(QStringLiteral("Field index %1 out of range").arg(i));
    return m_fields[size_t(i)].get();
}

// Like FieldByName, but returns nullptr for an unknown name instead of raising.
TField *TDataSet::FindField(const QString &name) const
{
    const auto it = m_fieldIndex.constFind(name.toLower());
    return it == m_fieldIndex.cend() ? nullptr : m_fields[size_t(*it)].get();
}

TField *TDataSet::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f) throw EDatabaseError(NotFound(name));
    return f;
}

// ---- order and view ----

// Numbers in a total order: a NaN sorts after every number (and equal to another
// NaN), so sorting a column that holds one stays a valid ordering.
static int CompareNumbers(double x, double y)
{
    if (x < y) return -1;
    if (y < x) return 1;
    const bool nx = std::isnan(x), ny = std::isnan(y);
    return nx == ny ? 0 : (nx ? 1 : -1);
}

// Nulls sort before every value. Text honours the case flag, binary compares bytewise, floats use
// the NaN-aware order, and every other type compares as int64.
static int CompareCells(const Column &c, uint32_t a, uint32_t b, bool ci)
{
    const bool na = c.IsNull(a), nb = c.IsNull(b);
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    const TFieldType t = c.Type();
    if (IsTextType(t)) return c.GetText(a).compare(c.GetText(b), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
    if (IsBinaryType(t)) {
        const QByteArray &x = c.GetBinary(a), &y = c.GetBinary(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (IsFloatType(t)) return CompareNumbers(c.GetDouble(a), c.GetDouble(b));
    const int64_t x = c.GetInt(a), y = c.GetInt(b);
    return x < y ? -1 : (y < x ? 1 : 0);
}

// The value counterpart of CompareCells: an invalid QVariant counts as null and sorts first, and
// every non-text, non-binary column compares as double.
static int CompareCellToValue(const Column &c, uint32_t r, const QVariant &v, bool ci)
{
    const bool nr = c.IsNull(r), nv = !v.isValid();
    if (nr || nv) return nr == nv ? 0 : (nr ? -1 : 1);
    const TFieldType t = c.Type();
    if (IsTextType(t)) return c.GetText(r).compare(v.toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
    if (IsBinaryType(t)) {
        const QByteArray &x = c.GetBinary(r);
        const QByteArray y = v.toByteArray();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    return CompareNumbers(c.GetDouble(r), v.toDouble());
}

// Ties on every key part are broken by row number, so no two rows compare equal. RemoveFromOrder
// relies on this to find the exact entry of a row with lower_bound.
int TDataSet::CompareRows(uint32_t a, uint32_t b) const
{
    for (const KeyPart &k : m_key) {
        const int c = CompareCells(m_store->Col(k.field), a, b, k.caseInsensitive);
        if (c != 0) return k.descending ? -c : c;
    }
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Compares only the first `parts` key parts and breaks no ties, so a shorter key matches a whole
// range of rows.
int TDataSet::CompareRowToKey(uint32_t row, const QVariantList &values, size_t parts) const
{
    for (size_t i = 0; i < parts; ++i) {
        const KeyPart &k = m_key[i];
        const int c = CompareCellToValue(m_store->Col(k.field), row, values[qsizetype(i)], k.caseInsensitive);
        if (c != 0) return k.descending ? -c : c;
    }
    return 0;
}

// v must be sorted by CompareRows. Returns where row belongs: the end when it sorts after the last
// entry, otherwise the first entry not less than it.
size_t TDataSet::OrderPos(const std::vector<uint32_t> &v, uint32_t row) const
{
    // Rows mostly arrive in key order (a log grows by time): one comparison with the
    // last row places those without the search.
    if (!v.empty() && CompareRows(v.back(), row) < 0) return v.size();
    return size_t(std::lower_bound(v.begin(), v.end(), row, [this](uint32_t x, uint32_t r) { return CompareRows(x, r) < 0; })
                  - v.begin());
}

bool TDataSet::RowVisible(uint32_t row) const { return !m_filterExpr || m_filterExpr->Eval(*m_store, row); }

// The row must already hold its new values, since its position depends on them. The view is kept
// in step only while a filter exists.
void TDataSet::InsertIntoOrder(uint32_t row)
{
    m_order.insert(m_order.begin() + ptrdiff_t(OrderPos(m_order, row)), row);
    if (m_filterExpr && RowVisible(row)) m_view.insert(m_view.begin() + ptrdiff_t(OrderPos(m_view, row)), row);
}

// Must run while the row still holds the values it was sorted by, which is why Post calls it
// before writing the buffer. A row that is not present is left alone.
void TDataSet::RemoveFromOrder(uint32_t row)
{
    size_t p = OrderPos(m_order, row);
    if (p < m_order.size() && m_order[p] == row) m_order.erase(m_order.begin() + ptrdiff_t(p));
    if (m_filterExpr) {
        p = OrderPos(m_view, row);
        if (p < m_view.size() && m_view[p] == row) m_view.erase(m_view.begin() + ptrdiff_t(p));
    }
}

// A named index brings its descending and case-insensitive options to every part; plain field
// names give ascending, case-sensitive parts. No names means no key, and rows stay in row order.
// The key is built locally, so a failure leaves m_key as it was.
void TDataSet::ResolveOrder()
{
    std::vector<KeyPart> key;
    QString fields;
    TIndexOptions opts = 0;
    if (!m_indexName.isEmpty()) {
        const int i = m_indexDefs.IndexOf(m_indexName);
        if (i < 0) throw EDatabaseError(QStringLiteral("Index '%1' not found").arg(m_indexName));
        fields = m_indexDefs[i].Fields;
        opts = m_indexDefs[i].Options;
    } else {
        fields = m_indexFieldNames;
    }
    for (const QString &n : SplitNames(fields)) {
        const int f = m_fieldDefs.IndexOf(n);
        if (f < 0) throw EDatabaseError(NotFound(n));
        key.push_back(KeyPart{f, (opts & ixDescending) != 0, (opts & ixCaseInsensitive) != 0});
    }
    m_key = std::move(key);
}

// Keeps m_order's sequence, so the view stays sorted by the same key.
void TDataSet::RebuildView()
{
    m_view.clear();
    if (!m_filterExpr) return;
    for (uint32_t r : m_order)
        if (m_filterExpr->Eval(*m_store, r)) m_view.push_back(r);
}

// Rebuilds the order from every non-deleted row in row order, sorts it, then refilters. With
// keepCurrent the cursor follows the same store row if it is still visible (a linear find);
// otherwise it goes to the first entry. AfterScroll is not fired here.
void TDataSet::ApplyOrder(bool keepCurrent)
{
    const int cur = keepCurrent ? CurrentRow() : -1;
    m_order.clear();
    const uint32_t n = m_store->RowCount();
    m_order.reserve(n);
    for (uint32_t r = 0; r < n; ++r)
        if (!m_store->IsDeleted(r)) m_order.push_back(r);
    SortOrder();
    RebuildView();
    const auto &v = View();
    int pos = v.empty() ? -1 : 0;
    if (cur >= 0) {
        const auto it = std::find(v.begin(), v.end(), uint32_t(cur));
        if (it != v.end()) pos = int(it - v.begin());
    }
    m_pos = pos;
    m_bof = pos <= 0;
    m_eof = v.empty();
}

// Rows usually arrive in the order asked for (a log in reading order): that costs
// one pass. A single numeric key, the common case of a log sorted on one channel,
// is sorted on its extracted values rather than through the general comparison.
void TDataSet::SortOrder()
{
    // With no key, row order is already the order wanted.
    if (m_key.empty()) return;
    const Column &c = m_store->Col(m_key[0].field);
    // Several key parts, or a text or binary first part, take the general comparison; the full
    // sort is skipped when the order is already sorted.
    if (m_key.size() != 1 || IsTextType(c.Type()) || IsBinaryType(c.Type())) {
        const auto less = [this](uint32_t a, uint32_t b) { return CompareRows(a, b) < 0; };
        if (!std::is_sorted(m_order.begin(), m_order.end(), less)) std::sort(m_order.begin(), m_order.end(), less);
        return;
    }
    // (null first, value, row): the order CompareRows gives.
    struct Key
    {
        bool present;
        double value;
        uint32_t row;
    };
    std::vector<Key> keys;
    keys.reserve(m_order.size());
    const bool isFloat = IsFloatType(c.Type());
    for (uint32_t r : m_order) {
        const bool present = !c.IsNull(r);
        // Integer cells are widened to double so one comparison serves both numeric kinds.
        keys.push_back(Key{present, present ? (isFloat ? c.GetDouble(r) : double(c.GetInt(r))) : 0.0, r});
    }
    // Merge sorts: m_order comes in row order, so keeping equal keys in place keeps
    // the comparison's last criterion. Rows made of a few ordered runs (a log with
    // its header row last) are merged run by run in linear time.
    const bool descending = m_key[0].descending;
    // Null (not present) sorts first, and descending flips it along with the values, just as
    // CompareRows negates the whole result.
    const auto keyLess = [descending](const Key &a, const Key &b) {
        const int d = a.present != b.present ? (a.present ? 1 : -1) : CompareNumbers(a.value, b.value);
        return descending ? d > 0 : d < 0;
    };
    // Records where each ascending run starts: keys 5,6,7,1,2 give runs {0,3}. Counting stops once
    // there are more than 32 runs.
    std::vector<size_t> runs{0};
    for (size_t i = 1; i < keys.size() && runs.size() <= 32; ++i)
        if (keyLess(keys[i], keys[i - 1])) runs.push_back(i);
    if (runs.size() == 1) return; // in order already
    // Too many runs for run merging: stable_sort keeps row order among equal keys, which is the
    // final tie-break.
    if (runs.size() > 32) {
        std::stable_sort(keys.begin(), keys.end(), keyLess);
    } else {
        // Each pass merges neighbouring runs pairwise and carries an odd one over: boundaries
        // {0,3,5,8,10} become {0,5,10} and then {0,10}.
        runs.push_back(keys.size());
        while (runs.size() > 2) {
            std::vector<size_t> merged;
            size_t j = 0;
            for (; j + 2 < runs.size(); j += 2) {
                std::inplace_merge(keys.begin() + ptrdiff_t(runs[j]), keys.begin() + ptrdiff_t(runs[j + 1]),
                                   keys.begin() + ptrdiff_t(runs[j + 2]), keyLess);
                merged.push_back(runs[j]);
            }
            if (j + 1 < runs.size()) merged.push_back(runs[j]);
            merged.push_back(keys.size());
            runs = std::move(merged);
        }
    }
    for (size_t i = 0; i < keys.size(); ++i) m_order[i] = keys[i].row;
}

// The store row number under the cursor, or -1 when the view is empty or the dataset is closed.
int TDataSet::CurrentRow() const
{
    if (!m_store) return -1;
    const auto &v = View();
    return (m_pos >= 0 && size_t(m_pos) < v.size()) ? int(v[size_t(m_pos)]) : -1;
}

// ---- navigation ----

void TDataSet::Scrolled()
{
    if (AfterScroll) AfterScroll(*this);
}

// Like every navigation call, this first posts a pending edit and ends an append run. Bof is set
// even when rows exist.
void TDataSet::First()
{
    CheckBrowseMode();
    const auto &v = View();
    m_pos = v.empty() ? -1 : 0;
    m_bof = true;
    m_eof = v.empty();
    Scrolled();
}

void TDataSet::Last()
{
    CheckBrowseMode();
    const auto &v = View();
    m_pos = int(v.size()) - 1;
    m_eof = true;
    m_bof = v.empty();
    Scrolled();
}

// Returns the distance actually moved. Example with 5 rows, position 3, distance 4: target 7,
// clamped to 4, 1 is returned and eof is set. AfterScroll fires only when the cursor moved.
int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    const int n = int(View().size());
    if (distance == 0 || n == 0) {
        if (n == 0) m_bof = m_eof = true;
        return 0;
    }
    const int target = m_pos + distance;
    const int clamped = std::clamp(target, 0, n - 1);
    const int moved = clamped - m_pos;
    m_pos = clamped;
    m_bof = distance < 0 && target < 0;
    m_eof = distance > 0 && target > n - 1;
    if (moved != 0) Scrolled();
    return moved;
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

// One-based position in the view, and 0 when the view is empty or the dataset is closed.
int TDataSet::RecNo() const
{
    if (!Active() || View().empty()) return 0;
    return m_pos + 1;
}

// Clamps into 1..count, so 0 selects the first row.
void TDataSet::SetRecNo(int recNo)
{
    CheckBrowseMode();
    const int n = int(View().size());
    if (n == 0) return;
    m_pos = std::clamp(recNo, 1, n) - 1;
    m_bof = m_eof = false;
    Scrolled();
}

int TDataSet::RecordCount() const { return Active() ? int(View().size()) : 0; }

// A linear scan of the view that stops at the first match. Values beyond the named fields are
// ignored. A null key matches only a null cell. Text compares as given (as a prefix with
// loPartialKey), and other fields are canonicalised and compared numerically or bytewise.
bool TDataSet::Locate(const QString &keyFields, const QVariantList &values, TLocateOptions options)
{
    CheckBrowseMode();
    const QStringList names = SplitNames(keyFields);
    if (names.isEmpty() || values.size() < names.size())
        throw EDatabaseError(QStringLiteral("Locate needs one value per key field"));
    std::vector<int> cols;
    QVariantList keys;
    for (int i = 0; i < names.size(); ++i) {
        const int f = m_fieldDefs.IndexOf(names[i]);
        if (f < 0) throw EDatabaseError(NotFound(names[i]));
        cols.push_back(f);
        const TFieldDef &d = m_fieldDefs[f];
        // Text keys stay as given (a partial key may be shorter than the field).
        keys << (IsTextType(d.DataType) ? (values[i].isValid() ? QVariant(values[i].toString()) : QVariant())
                                        : Canonical(d, values[i]));
    }
    const bool ci = options & loCaseInsensitive, partial = options & loPartialKey;
    const auto &v = View();
    for (size_t i = 0; i < v.size(); ++i) {
        const uint32_t r = v[i];
        bool match = true;
        for (size_t k = 0; k < cols.size() && match; ++k) {
            const Column &c = m_store->Col(cols[k]);
            const QVariant &key = keys[qsizetype(k)];
            if (!key.isValid() || c.IsNull(r)) {
                match = !key.isValid() && c.IsNull(r);
            } else if (IsTextType(c.Type())) {
                const QString s = key.toString();
                const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
                match = partial ? c.GetText(r).startsWith(s, cs) : c.GetText(r).compare(s, cs) == 0;
            } else {
                match = CompareCellToValue(c, r, key, false) == 0;
            }
        }
        if (match) {
            m_pos = int(i);
            m_bof = m_eof = false;
            Scrolled();
            return true;
        }
    }
    return false;
}

// Binary search of the view on the first `parts` key parts; the dummy 0u argument is unused by the
// comparison. It lands on the first row equal on those parts, and the view is sorted compatibly
// because CompareRows uses the same parts first. An empty value list matches the first row.
bool TDataSet::FindKey(const QVariantList &values)
{
    CheckBrowseMode();
    if (m_key.empty()) throw EDatabaseError(QStringLiteral("No index currently active"));
    const size_t parts = std::min(size_t(values.size()), m_key.size());
    QVariantList keys;
    for (size_t i = 0; i < parts; ++i) keys << Canonical(m_fieldDefs[m_key[i].field], values[qsizetype(i)]);
    const auto &v = View();
    const auto it = std::lower_bound(v.begin(), v.end(), 0u, [&](uint32_t r, uint32_t) { return CompareRowToKey(r, keys, parts) < 0; });
    if (it == v.end() || CompareRowToKey(*it, keys, parts) != 0) return false;
    m_pos = int(it - v.begin());
    m_bof = m_eof = false;
    Scrolled();
    return true;
}

// Moves to the first row not below the key, or to the last row when every row is below it.
void TDataSet::FindNearest(const QVariantList &values)
{
    CheckBrowseMode();
    if (m_key.empty()) throw EDatabaseError(QStringLiteral("No index currently active"));
    const auto &v = View();
    if (v.empty()) return;
    const size_t parts = std::min(size_t(values.size()), m_key.size());
    QVariantList keys;
    for (size_t i = 0; i < parts; ++i) keys << Canonical(m_fieldDefs[m_key[i].field], values[qsizetype(i)]);
    const auto it = std::lower_bound(v.begin(), v.end(), 0u, [&](uint32_t r, uint32_t) { return CompareRowToKey(r, keys, parts) < 0; });
    m_pos = it == v.end() ? int(v.size()) - 1 : int(it - v.begin());
    m_bof = m_eof = false;
    Scrolled();
}

// ---- editing ----

QVariant TDataSet::GetFieldValue(int field) const
{
    CheckActive();
    if (field < 0 || field >= FieldCount()) throw EDatabaseError(QStringLiteral("Field index %1 out of range").arg(field));
    if (m_state == dsEdit || m_state == dsInsert || m_state == dsCalcFields) {
        if (m_state == dsCalcFields && m_editRow >= 0 && m_editState == dsBrowse
            && m_fieldDefs[field].FieldKind == fkData)
            return m_store->Col(field).Get(uint32_t(m_editRow));
        return m_buffer[size_t(field)];
    }
    const int r = CurrentRow();
    return r < 0 ? QVariant() : m_store->Col(field).Get(uint32_t(r));
}

void TDataSet::CheckEditing(int field) const
{
    CheckActive();
    if (field < 0 || field >= FieldCount()) throw EDatabaseError(QStringLiteral("Field index %1 out of range").arg(field));
    if (m_state != dsEdit && m_state != dsInsert && m_state != dsCalcFields)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
}

// The value is canonicalised into the buffer; the store is touched only by Post.
void TDataSet::SetFieldValue(int field, const QVariant &v)
{
    CheckEditing(field);
    m_buffer[size_t(field)] = Canonical(m_fieldDefs[field], v);
}

void TDataSet::SetFieldFloat(int field, double v)
{
    CheckEditing(field);
    // A double is already the canonical value of a float or date-time field:
    // logs fill millions of these, so skip the general conversion.
    const TFieldType t = m_fieldDefs[field].DataType;
    if (t == ftFloat || t == ftDateTime) m_buffer[size_t(field)] = QVariant(v);
    else m_buffer[size_t(field)] = Canonical(m_fieldDefs[field], QVariant(v));
}

// Ends an append run first and is a no-op while already editing. With no current row it starts an
// insert instead. The buffer starts as a copy of the current row.
void TDataSet::Edit()
{
    CheckActive();
    if (m_appendFrom >= 0) EndAppendRows();
    if (m_state == dsEdit || m_state == dsInsert) return;
    const int r = CurrentRow();
    if (r < 0) {
        Insert();
        return;
    }
    m_buffer.assign(size_t(FieldCount()), QVariant());
    for (int i = 0; i < FieldCount(); ++i) m_buffer[size_t(i)] = m_store->Col(i).Get(uint32_t(r));
    m_editRow = r;
    m_state = dsEdit;
}

// Posts any pending edit before starting a blank buffer; where the new row ends up depends only on
// its key values after Post.
void TDataSet::Insert()
{
    CheckActive();
    CheckBrowseMode();
    m_buffer.assign(size_t(FieldCount()), QVariant());
    m_editRow = -1;
    m_state = dsInsert;
}

void TDataSet::Append() { Insert(); }

// If Post raises, for example on a missing required value, the edit stays open and the calling
// navigation fails.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    if (m_appendFrom >= 0) EndAppendRows();
    if (m_state == dsEdit || m_state == dsInsert) Post();
}

void TDataSet::Cancel()
{
    if (m_state != dsEdit && m_state != dsInsert) return;
    m_state = dsBrowse;
    m_buffer.clear();
    m_editRow = -1;
}

// Runs the handler only when one is set and some field is not a data field. The dsCalcFields state
// lets the handler write through SetFieldValue, and the previous state is restored on success or
// exception.
void TDataSet::RunCalcFields()
{
    if (!OnCalcFields) return;
    bool any = false;
    for (const TFieldDef &d : m_fieldDefs.Items()) any = any || d.FieldKind != fkData;
    if (!any) return;
    const TDataSetState prev = m_state;
    m_editState = prev;
    m_state = dsCalcFields;
    try {
        OnCalcFields(*this);
    } catch (...) {
        m_state = prev;
        m_editState = dsBrowse;
        throw;
    }
    m_state = prev;
    m_editState = dsBrowse;
}

void TDataSet::WriteBufferToRow(uint32_t row)
{
    for (int i = 0; i < FieldCount(); ++i) m_store->Col(i).Set(row, m_buffer[size_t(i)]);
}

// The steps run in order: BeforePost, calculated fields, auto-increment and required checks, then
// the write. A failed check leaves the edit open and adds no row; an auto-increment number already
// given stays in the buffer for a retry. An explicit value such as 10 moves the counter to 11.
// Afterwards the cursor follows the row if it is visible, or else is clamped.
void TDataSet::Post()
{
    CheckActive();
    if (m_state != dsEdit && m_state != dsInsert) return;
    if (BeforePost) BeforePost(*this);
    RunCalcFields();
    for (int i = 0; i < FieldCount(); ++i) {
        const TFieldDef &d = m_fieldDefs[i];
        QVariant &v = m_buffer[size_t(i)];
        if (d.DataType == ftAutoInc) {
            if (!v.isValid() && m_state == dsInsert) v = QVariant::fromValue<qint64>(m_nextAutoInc++);
            else if (v.isValid()) m_nextAutoInc = std::max<int64_t>(m_nextAutoInc, v.toLongLong() + 1);
        }
        if (d.Required && d.FieldKind == fkData && !v.isValid())
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(d.Name));
    }
    uint32_t row;
    if (m_state == dsInsert) {
        row = m_store->AddRow();
    } else {
        row = uint32_t(m_editRow);
        RemoveFromOrder(row);
    }
    WriteBufferToRow(row);
    InsertIntoOrder(row);
    m_state = dsBrowse;
    m_buffer.clear();
    m_editRow = -1;
    const auto &v = View();
    const size_t p = OrderPos(v, row);
    if (p < v.size() && v[p] == row) m_pos = int(p);
    else m_pos = v.empty() ? -1 : std::clamp(m_pos, 0, int(v.size()) - 1);
    m_bof = m_eof = v.empty();
    if (AfterPost) AfterPost(*this);
}

// During an insert this only discards the new row. During an edit the changes are discarded and
// the edited row is deleted. The row is marked deleted in the store, and the cursor keeps its
// position, so the next row moves under it (the last row at the end).
void TDataSet::Delete()
{
    CheckActive();
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    const int r = CurrentRow();
    if (r < 0) throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    RemoveFromOrder(uint32_t(r));
    m_store->MarkDeleted(uint32_t(r));
    const int n = int(View().size());
    m_pos = n == 0 ? -1 : std::min(m_pos, n - 1);
    m_bof = m_eof = n == 0;
    Scrolled();
}

// Replaces the store with an empty one of the same fields; the dataset stays open and the
// auto-increment counter restarts at 1.
void TDataSet::EmptyDataSet()
{
    CheckActive();
    Cancel();
    m_appendFrom = -1;
    m_store = std::make_unique<DataStore>(m_fieldDefs);
    m_order.clear();
    m_order.shrink_to_fit();
    m_view.clear();
    m_view.shrink_to_fit();
    m_nextAutoInc = 1;
    m_pos = -1;
    m_bof = m_eof = true;
}

// ---- filter and index ----

void TDataSet::SetFilter(const QString &expr)
{
    // Parses before anything is assigned, so a bad expression raises and leaves the old text and
    // filter in force. When inactive or not filtered, the text is only stored and is parsed by
    // Open or SetFiltered.
    if (Active() && m_filtered) {
        CheckBrowseMode();
        auto e = expr.trimmed().isEmpty() ? nullptr : FilterExpr::Parse(expr, m_fieldDefs);
        m_filterText = expr;
        m_filterExpr = std::move(e);
        RebuildView();
        First();
        return;
    }
    m_filterText = expr;
}

void TDataSet::SetFiltered(bool on)
{
    if (Active()) {
        CheckBrowseMode();
        // Turning the filter on parses the stored text and may raise, leaving the dataset
        // unfiltered as before.
        auto e = (on && !m_filterText.trimmed().isEmpty()) ? FilterExpr::Parse(m_filterText, m_fieldDefs) : nullptr;
        m_filtered = on;
        m_filterExpr = std::move(e);
        RebuildView();
        First();
        return;
    }
    m_filtered = on;
}

// Index field names and a named index exclude each other; an order that cannot be
// resolved leaves the previous one in force.
void TDataSet::ChangeOrder(const QString &fieldNames, const QString &indexName)
{
    const QString oldNames = m_indexFieldNames, oldName = m_indexName;
    if (Active()) CheckBrowseMode();
    m_indexFieldNames = fieldNames;
    m_indexName = indexName;
    if (!Active()) return;
    try {
        ResolveOrder();
    } catch (...) {
        m_indexFieldNames = oldNames;
        m_indexName = oldName;
        throw;
    }
    ApplyOrder(true);
}

void TDataSet::SetIndexFieldNames(const QString &names) { ChangeOrder(names, QString()); }

void TDataSet::SetIndexName(const QString &name) { ChangeOrder(QString(), name); }

// ---- bulk operations for the concrete datasets ----

int TDataSet::DeleteVisibleRows(int First, int Count)
{
    CheckBrowseMode();
    const std::vector<uint32_t> &v = View();
    const int from = std::clamp(First, 0, int(v.size()));
    const int to = std::clamp(from + std::max(Count, 0), from, int(v.size()));
    if (to == from) return 0;
    for (int i = from; i < to; ++i) m_store->MarkDeleted(v[size_t(i)]);
    ApplyOrder(false);
    Scrolled();
    return to - from;
}

// Writes From, From+1, ... in view order into an integer field. Calculated fields are then
// recomputed and the order rebuilt, since the numbers may be key values; the cursor stays on its
// row.
void TDataSet::NumberVisibleRows(int Field, int From)
{
    CheckBrowseMode();
    if (Field < 0 || Field >= FieldCount() || !IsIntegerType(m_fieldDefs[Field].DataType))
        throw EDatabaseError(QStringLiteral("Field index %1 is not an integer field").arg(Field));
    const TFieldDef &d = m_fieldDefs[Field];
    int n = From;
    for (uint32_t r : std::vector<uint32_t>(View())) m_store->Col(Field).Set(r, Canonical(d, QVariant(n++)));
    RecalcAllRows();
    ApplyOrder(true);
    Scrolled();
}

void TDataSet::BeginAppendRows()
{
    CheckBrowseMode();
    m_appendFrom = m_store->RowCount();
}

// The capacity asked for is capped at UINT32_MAX rows.
void TDataSet::ReserveRows(uint32_t Count)
{
    CheckActive();
    m_store->Reserve(uint32_t(std::min<uint64_t>(uint64_t(m_store->RowCount()) + Count, UINT32_MAX)));
}

uint32_t TDataSet::AppendRows(uint32_t Count)
{
    if (m_appendFrom < 0) throw EDatabaseError(QStringLiteral("No run of rows is being appended"));
    return m_store->AddRows(Count);
}

// The target range must lie within the rows added since BeginAppendRows: with the run starting at
// 100 and 150 rows stored, first 120 with count 40 ends at 160 and raises.
void TDataSet::CheckAppended(uint32_t first, size_t count, int field) const
{
    if (m_appendFrom < 0 || int64_t(first) < m_appendFrom || uint64_t(first) + count > m_store->RowCount())
        throw EDatabaseError(QStringLiteral("Rows %1 to %2 are not rows being appended").arg(first).arg(uint64_t(first) + count));
    if (field < 0 || field >= FieldCount()) throw EDatabaseError(QStringLiteral("Field index %1 out of range").arg(field));
}

// Float and date-time columns take the doubles in bulk. For other types every value is
// canonicalised before any is stored, so a conversion that raises leaves the run's cells as they
// were.
void TDataSet::SetRowsFloat(int field, uint32_t first, std::span<const double> values)
{
    CheckAppended(first, values.size(), field);
    const TFieldDef &d = m_fieldDefs[field];
    Column &c = m_store->Col(field);
    if (d.DataType == ftFloat || d.DataType == ftDateTime) {
        c.SetDoubles(first, values);
        return;
    }
    std::vector<QVariant> cells;
    cells.reserve(values.size());
    for (const double v : values) cells.push_back(Canonical(d, QVariant(v)));
    for (size_t i = 0; i < cells.size(); ++i) c.Set(first + uint32_t(i), cells[i]);
}

void TDataSet::SetRowsInteger(int field, uint32_t first, std::span<const int64_t> values)
{
    CheckAppended(first, values.size(), field);
    const TFieldDef &d = m_fieldDefs[field];
    Column &c = m_store->Col(field);
    if (IsIntegerType(d.DataType)) {
        // The range is checked on the run's extremes; only a run that breaks it
        // is looked at value by value, so the first bad value is the one named.
        if (!values.empty()) {
            int64_t lo = values[0], hi = values[0];
            for (const int64_t v : values) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            try {
                CheckIntegerRange(d, lo);
                CheckIntegerRange(d, hi);
            } catch (const EDatabaseError &) {
                for (const int64_t v : values) CheckIntegerRange(d, v);
            }
        }
        c.SetInts(first, values);
        return;
    }
    std::vector<QVariant> cells;
    cells.reserve(values.size());
    for (const int64_t v : values) cells.push_back(Canonical(d, QVariant::fromValue<qint64>(v)));
    for (size_t i = 0; i < cells.size(); ++i) c.Set(first + uint32_t(i), cells[i]);
}

// The run is ended before any work, so even a raised error closes it. Null auto-increment cells
// are numbered in row order. A row lacking a required value is deleted rather than kept, and only
// the first missing field is named in the error, raised after the order is rebuilt. `last` is the
// last row kept.
void TDataSet::EndAppendRows()
{
    if (m_appendFrom < 0) return;
    const uint32_t from = uint32_t(m_appendFrom), to = m_store->RowCount();
    m_appendFrom = -1;
    std::vector<int> autoInc, required;
    for (int i = 0; i < m_fieldDefs.Count(); ++i) {
        const TFieldDef &d = m_fieldDefs[i];
        if (d.DataType == ftAutoInc) autoInc.push_back(i);
        if (d.Required && d.FieldKind == fkData) required.push_back(i);
    }
    QString missing;
    int64_t last = -1;
    for (uint32_t r = from; r < to; ++r) {
        for (int f : autoInc) {
            Column &c = m_store->Col(f);
            if (c.IsNull(r)) c.SetInt(r, m_nextAutoInc++);
            else m_nextAutoInc = std::max<int64_t>(m_nextAutoInc, c.GetInt(r) + 1);
        }
        const auto empty = std::find_if(required.begin(), required.end(), [&](int f) { return m_store->Col(f).IsNull(r); });
        if (empty == required.end()) {
            last = r;
        } else {
            if (missing.isEmpty()) missing = m_fieldDefs[*empty].Name;
            m_store->MarkDeleted(r);
        }
    }
    RecalcAllRows();
    ApplyOrder(true);
    // The cursor on the last row appended, where posting it would have left it.
    const auto &v = View();
    if (last >= 0) {
        const size_t p = OrderPos(v, uint32_t(last));
        if (p < v.size() && v[p] == uint32_t(last)) m_pos = int(p);
        m_bof = m_eof = v.empty();
    }
    if (!missing.isEmpty()) throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(missing));
}

// For every live row the calculated fields' stored values are loaded into the buffer, the handler
// runs with that row as m_editRow, and the results are written back. This overwrites m_buffer, so
// it is called only outside an edit.
void TDataSet::RecalcAllRows()
{
    if (!OnCalcFields) return;
    std::vector<int> calc;
    for (int i = 0; i < m_fieldDefs.Count(); ++i)
        if (m_fieldDefs[i].FieldKind != fkData) calc.push_back(i);
    if (calc.empty()) return;
    m_buffer.assign(size_t(FieldCount()), QVariant());
    const uint32_t n = m_store->RowCount();
    for (uint32_t r = 0; r < n; ++r) {
        if (m_store->IsDeleted(r)) continue;
        for (int f : calc) m_buffer[size_t(f)] = m_store->Col(f).Get(r);
        m_editRow = int(r);
        m_editState = dsBrowse;
        m_state = dsCalcFields;
        try {
            OnCalcFields(*this);
        } catch (...) {
            m_state = dsBrowse;
            m_editRow = -1;
            throw;
        }
        m_state = dsBrowse;
        for (int f : calc) m_store->Col(f).Set(r, m_buffer[size_t(f)]);
    }
    m_editRow = -1;
    m_buffer.clear();
}

// Target fields are matched to source fields by name; calculated and lookup targets and names the
// source lacks are skipped and stay null. Cells with equal type and size are copied raw, others
// canonicalised. accept is asked once per source row in view order, and false skips that row. Only
// the last auto-increment field, if there are several, is numbered. One ApplyOrder at the end
// places all the new rows.
void TDataSet::CopyRowsFrom(TDataSet &src, const std::function<bool()> &accept)
{
    CheckBrowseMode();
    src.CheckBrowseMode();
    struct Map { int to, from; bool same; };
    std::vector<Map> map;
    for (int i = 0; i < m_fieldDefs.Count(); ++i) {
        if (m_fieldDefs[i].FieldKind == fkCalculated || m_fieldDefs[i].FieldKind == fkLookup) continue;
        const int j = src.m_fieldDefs.IndexOf(m_fieldDefs[i].Name);
        if (j < 0) continue;
        const TFieldDef &a = m_fieldDefs[i], &b = src.m_fieldDefs[j];
        map.push_back(Map{i, j, a.DataType == b.DataType && a.Size == b.Size});
    }
    int autoInc = -1;
    for (int i = 0; i < m_fieldDefs.Count(); ++i)
        if (m_fieldDefs[i].DataType == ftAutoInc) autoInc = i;
    const std::vector<uint32_t> rows = src.View();
    for (uint32_t sr : rows) {
        if (accept && !accept()) continue;
        const uint32_t r = m_store->AddRow();
        for (int i = 0; i < FieldCount(); ++i) m_store->Col(i).SetNull(r);
        for (const Map &m : map) {
            const Column &from = src.m_store->Col(m.from);
            Column &to = m_store->Col(m.to);
            if (m.same) to.CopyCell(r, from, sr);
            else to.Set(r, Canonical(m_fieldDefs[m.to], from.Get(sr)));
        }
        if (autoInc >= 0) {
            Column &c = m_store->Col(autoInc);
            if (c.IsNull(r)) c.Set(r, QVariant::fromValue<qint64>(m_nextAutoInc++));
            else m_nextAutoInc = std::max<int64_t>(m_nextAutoInc, c.GetInt(r) + 1);
        }
    }
    RecalcAllRows();
    ApplyOrder(false);
}

// The reference is invalidated by any later change to the order or filter.
const std::vector<uint32_t> &TDataSet::VisibleRows() const
{
    CheckActive();
    return View();
}

const Column &TDataSet::ColumnOf(int field) const
{
    CheckActive();
    if (field < 0 || field >= FieldCount()) throw EDatabaseError(QStringLiteral("Field index %1 out of range").arg(field));
    return m_store->Col(field);
}

// Validates the combined definitions before touching src, so a bad list leaves it intact. The
// store is moved out of src, src is closed, and the leading columns are inserted in front. This
// dataset keeps its own index definitions.
void TDataSet::TakeRowsOf(TDataSet &src, const std::vector<TFieldDef> &leading)
{
    if (&src == this) throw EDatabaseError(QStringLiteral("A dataset cannot take its own rows"));
    src.CheckBrowseMode();
    ContainerContent c;
    for (const TFieldDef &d : leading) c.defs.Items().push_back(d);
    for (const TFieldDef &d : src.m_fieldDefs.Items()) c.defs.Items().push_back(d);
    ValidateDefs(c.defs);
    c.indexDefs = m_indexDefs;
    c.store = std::move(src.m_store);
    src.Close();
    c.store->InsertColumns(0, leading);
    AdoptContent(std::move(c));
}

// The auto-increment counter becomes one above the largest value in any stored row: rows holding 3
// and 7 give 8. An index or filter that no longer resolves against the new fields is dropped
// instead of failing the adoption.
void TDataSet::AdoptContent(ContainerContent &&c)
{
    if (Active()) Cancel();
    m_fieldDefs = std::move(c.defs);
    m_indexDefs = std::move(c.indexDefs);
    m_store = std::move(c.store);
    m_foreign = std::move(c.foreign);
    m_appendFrom = -1;
    BuildFields();
    m_state = dsBrowse;
    m_buffer.clear();
    m_editRow = -1;
    m_nextAutoInc = 1;
    for (int i = 0; i < m_fieldDefs.Count(); ++i) {
        if (m_fieldDefs[i].DataType != ftAutoInc) continue;
        const Column &col = m_store->Col(i);
        for (uint32_t r = 0; r < m_store->RowCount(); ++r)
            if (!col.IsNull(r)) m_nextAutoInc = std::max<int64_t>(m_nextAutoInc, col.GetInt(r) + 1);
    }
    // The order asked of the component stays when the loaded fields allow it.
    try {
        ResolveOrder();
    } catch (const EDatabaseError &) {
        m_indexName.clear();
        m_indexFieldNames.clear();
        m_key.clear();
    }
    try {
        m_filterExpr = (m_filtered && !m_filterText.trimmed().isEmpty()) ? FilterExpr::Parse(m_filterText, m_fieldDefs)
                                                                         : nullptr;
    } catch (const EDatabaseError &) {
        m_filterExpr.reset();
        m_filtered = false;
    }
    RecalcAllRows();
    ApplyOrder(false);
    First();
}
