#pragma once
// Log replay from a memory table: the current row of a loaded log, read field by
// field for TranslateDataLog. A field the table lacks is absent; an empty field
// reads 0, as the table's float access gives it.

#include "LogRow.h"
#include "MemTable.h"

namespace quillon {

class MemTableLogRow : public ILogRow
{
public:
    explicit MemTableLogRow(const TkbmMemTable &table) : m_table(table) {}
    std::optional<double> Field(const QString &Name) const override { return m_table.FieldValue(Name); }

private:
    const TkbmMemTable &m_table;
};

} // namespace quillon
