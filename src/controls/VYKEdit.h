#pragma once
// TVYKEdit: the bound edit. A single-line edit that writes its value on Enter and
// refreshes it from the ECU; its decisions live in quillon::bound::TEditLogic.

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "EditLogic.h"

class TVYKEdit : public QLineEdit, public quillon::bound::TEditLogic
{
    Q_OBJECT
public:
    explicit TVYKEdit(QWidget *AOwner = nullptr);

    // The label that names the edit's sensor translation (optional).
    QLabel *CaptionLabel() const { return FCaptionLabel; }
    void SetCaptionLabel(QLabel *Value) { FCaptionLabel = Value; }

protected:
    void keyPressEvent(QKeyEvent *Event) override;

    QString ViewText() const override { return text(); }
    void SetViewText(const QString &Text) override { setText(Text); }
    bool ViewReadOnly() const override { return isReadOnly(); }
    void SelectViewText() override { selectAll(); }
    bool HasCaptionLabel() const override { return !FCaptionLabel.isNull(); }
    void SetCaptionLabelText(const QString &Text) override;
    void ColorChanged() override;

private:
    QPointer<QLabel> FCaptionLabel;
};
