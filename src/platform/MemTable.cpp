/*
 * Loading and saving for an in-memory table: copying rows to and from another data set, reading
 * and writing a container file or stream, and reading one field as a number. File and stream loads
 * both go through Adopt, so AfterLoad runs after either. LoadFromDataSet can filter rows through
 * OnLoadRecord.
 */
#include "MemTable.h"

#include "DataContainer.h"
#include "DataStore.h"
#include "NumberFormat.h"

using namespace quillon;

void TkbmMemTable::CreateTable()
{
    Close();
    Open();
}

void TkbmMemTable::LoadFromDataSet(TDataSet &source, bool copyStructure)
{
    source.CheckBrowseMode();
    if (copyStructure) {
        // Only data fields are copied into the new structure; calculated and lookup definitions of
        // the source are left out.
        TFieldDefs defs;
        for (const TFieldDef &d : source.FieldDefs().Items())
            if (d.FieldKind == fkData) defs.Items().push_back(d);
        Close();
        FieldDefs() = defs;
        Open();
    }
    CheckActive();
    std::function<bool()> accept;
    // The accept callback reports the handler's verdict for each row; unset, no callback is
    // passed.
    if (OnLoadRecord)
        accept = [this] {
            bool ok = true;
            OnLoadRecord(*this, ok);
            return ok;
        };
    CopyRowsFrom(source, accept);
    First();
}

void TkbmMemTable::SaveToDataSet(TDataSet &dest)
{
    CheckBrowseMode();
    dest.CheckBrowseMode();
    const int n = FieldCount();
    std::vector<std::pair<TField *, TField *>> map;
    // A field is copied only when it is a data field on both sides and dest has a field of the
    // same name; dest's other fields get no value here.
    for (int i = 0; i < n; ++i)
        if (Fields(i)->FieldKind() == fkData)
            if (TField *to = dest.FindField(Fields(i)->FieldName()); to && to->FieldKind() == fkData)
                map.emplace_back(Fields(i), to);
    // Rows go in this table's current order, each appended and posted on its own, and the cursor
    // is left at the end.
    for (First(); !Eof(); Next()) {
        dest.Append();
        for (auto &[from, to] : map) to->SetValue(GetFieldValue(from->Index()));
        dest.Post();
    }
}

void TkbmMemTable::Adopt(ContainerContent &&c)
{
    AdoptContent(std::move(c));
    if (AfterLoad) AfterLoad(*this);
}

void TkbmMemTable::LoadFromFile(const QString &fileName) { Adopt(ReadContainerFile(fileName, kMemTableMagic)); }

void TkbmMemTable::LoadFromStream(QIODevice &dev) { Adopt(ReadContainer(dev, kMemTableMagic, QStringLiteral("stream"))); }

void TkbmMemTable::SaveToFile(const QString &fileName, const TIndexDefs *IndexDefs)
{
    CheckBrowseMode();
    ContainerWriteJob job;
    job.defs = &FieldDefs();
    // An IndexDefs argument overrides the table's own index definitions.
    job.indexDefs = StreamFormat.SaveIndexDefs ? (IndexDefs ? IndexDefs : &this->IndexDefs()) : nullptr;
    job.store = StreamFormat.SaveData ? &Store() : nullptr;
    job.fieldKinds = StreamFormat.SaveFieldKinds;
    for (int i = 0; i < FieldDefs().Count(); ++i) {
        const TFieldDef &d = FieldDefs()[i];
        if (d.FieldKind == fkCalculated || d.FieldKind == fkLookup) continue;
        if (!d.Visible && !StreamFormat.SaveNonVisible) continue;
        job.fields.push_back(i);
    }
    // With SaveUsingIndex, rows are written in index order; otherwise in store order, with deleted
    // rows skipped.
    if (StreamFormat.SaveUsingIndex) {
        job.rows = Order();
    } else {
        const uint32_t n = Store().RowCount();
        for (uint32_t r = 0; r < n; ++r)
            if (!Store().IsDeleted(r)) job.rows.push_back(r);
    }
    job.foreign = &ForeignChunks();
    WriteContainer(fileName, kMemTableMagic, job);
}

std::optional<double> TkbmMemTable::FieldValue(const QString &name) const
{
    if (!Active()) return std::nullopt;
    const TField *f = FindField(name);
    if (!f) return std::nullopt;
    const TFieldType t = f->DataType();
    if (IsBinaryType(t)) return std::nullopt;
    if (State() == dsBrowse && CurrentRow() < 0) return std::nullopt;
    const QVariant v = GetFieldValue(f->Index());
    // An empty value reads as 0.0, and text is trimmed before it is converted.
    if (!v.isValid()) return 0.0;
    if (IsTextType(t)) return StrToFloat(v.toString().trimmed());
    return v.toDouble();
}
