#pragma once
// TLOGEdit: the name or unit edit of an analogue input's translation. Its decisions
// live in quillon::bound::TLogEditLogic.

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "LogEditLogic.h"

class TLOGEdit : public QLineEdit, public quillon::bound::TLogEditLogic
{
    Q_OBJECT
public:
    explicit TLOGEdit(QWidget *AOwner = nullptr);

    // The label that shows the unit of the translation table the edit loaded.
    QLabel *CaptionLabel() const { return FCaptionLabel; }
    void SetCaptionLabel(QLabel *Value) { FCaptionLabel = Value; }

protected:
    void keyPressEvent(QKeyEvent *Event) override;

    QString ViewText() const override { return text(); }
    void SetViewText(const QString &Text) override { setText(Text); }
    bool ViewReadOnly() const override { return isReadOnly(); }
    void SelectViewText() override { selectAll(); }
    void ColorChanged() override;
    void SetCaptionLabelText(const QString &Text) override;

private:
    QPointer<QLabel> FCaptionLabel;
};
