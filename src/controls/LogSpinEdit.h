#pragma once
// TLogSpinEdit: the spin edit of an analogue input's number of translation points.
// Its decisions live in quillon::bound::TLogSpinEditLogic.

#include <QAbstractSpinBox>

#include "LogSpinEditLogic.h"

class TLogSpinEdit : public QAbstractSpinBox, public quillon::bound::TLogSpinEditLogic
{
    Q_OBJECT
public:
    explicit TLogSpinEdit(QWidget *AOwner = nullptr);

    void stepBy(int Steps) override;
    QValidator::State validate(QString &Input, int &Pos) const override;

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    // The wheel scrolls the screen; it never steps (and so never writes) a value.
    void wheelEvent(QWheelEvent *Event) override;

    QString ViewText() const override;
    void SetViewText(const QString &Text) override;
    bool ViewReadOnly() const override { return isReadOnly(); }
    void SelectViewText() override { selectAll(); }
    void ColorChanged() override;
};
