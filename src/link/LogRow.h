#pragma once
// One row of a replayed log, read field by field. The log analyser's tables
// implement it; the link only asks for a field's value by name.

#include <QString>

#include <optional>
#include <stdexcept>

class ILogRow
{
public:
    virtual ~ILogRow() = default;
    // The field's value in display units, or nothing when the row has no such field.
    virtual std::optional<double> Field(const QString &Name) const = 0;
};

// Raised when a replayed row lacks a field the replay cannot do without.
class ELogFieldMissing : public std::runtime_error
{
public:
    explicit ELogFieldMissing(const QString &FieldName)
        : std::runtime_error(QStringLiteral("Field '%1' not found").arg(FieldName).toStdString()),
          Name(FieldName)
    {
    }
    QString Name;
};
