#pragma once
// TVYKSpinEdit: the bound spin edit. Up and down buttons step the value and write it
// at once; Enter writes the typed value. Its decisions live in
// quillon::bound::TSpinEditLogic.

#include <QAbstractSpinBox>

#include "SpinEditLogic.h"

class TVYKSpinEdit : public QAbstractSpinBox, public quillon::bound::TSpinEditLogic
{
    Q_OBJECT
public:
    explicit TVYKSpinEdit(QWidget *AOwner = nullptr);

    void stepBy(int Steps) override;
    QValidator::State validate(QString &Input, int &Pos) const override;

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *Event) override;
    // The wheel scrolls the screen; it never steps (and so never writes) a value.
    void wheelEvent(QWheelEvent *Event) override;

    QString ViewText() const override;
    void SetViewText(const QString &Text) override;
    bool ViewReadOnly() const override { return isReadOnly(); }
    void ColorChanged() override;
    void SetViewOutside(const QString &Tip) override { setToolTip(Tip); }
};
