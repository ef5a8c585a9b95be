#pragma once
// TVYKVersionEdit: the main window's status edits (ECU version, file-updated and
// ECU-updated). The link writes their text as caption targets; they have no
// behaviour of their own.

#include <QLineEdit>

#include <functional>

#include "LinkTypes.h"

class TVYKVersionEdit : public QLineEdit, public TCaptionTarget
{
    Q_OBJECT
public:
    using TAfterReadFromTable = std::function<void(const QString &Datavalue)>; // never fired

    explicit TVYKVersionEdit(QWidget *AOwner = nullptr) : QLineEdit(AOwner) {}

    TAfterReadFromTable OnAfterReadFromTable;

    uint16_t FeatureVersion() const { return FFeatureVersion; }
    void SetFeatureVersion(uint16_t Value) { FFeatureVersion = Value; }
    QString ECU_RecordType() const { return FECU_RecordType; }
    void SetECU_RecordType(const QString &Value) { FECU_RecordType = Value; }
    int32_t ECU_FieldIndex() const { return FECU_FieldIndex; }
    void SetECU_FieldIndex(int32_t Value) { FECU_FieldIndex = Value; }
    bool NumericOnly() const { return FNumericOnly; }
    void SetNumericOnly(bool Value) { FNumericOnly = Value; }

    // TCaptionTarget: the link's text.
    void SetCaption(const QString &Text) override { setText(Text); }
    QString Caption() const override { return text(); }

private:
    uint16_t FFeatureVersion = 1;
    QString FECU_RecordType;
    int32_t FECU_FieldIndex = 0;
    bool FNumericOnly = false;
};
