#pragma once
// TVYKCheckBox: the bound check box. Every change of its state (a click, the space
// bar, the program) writes 1 or 0, except the change a read makes. Its decisions live
// in quillon::bound::TCheckBoxLogic.

#include <QCheckBox>

#include "CheckBoxLogic.h"

class TVYKCheckBox : public QCheckBox, public quillon::bound::TCheckBoxLogic
{
    Q_OBJECT
public:
    explicit TVYKCheckBox(QWidget *AOwner = nullptr);

protected:
    void keyPressEvent(QKeyEvent *Event) override;

    bool ViewChecked() const override { return checkState() == Qt::Checked; }
    void SetViewChecked(bool Value) override;
    void SetViewUnlisted(bool Unlisted) override;
    // A click on a box showing neither state checks it, and the box has two states again.
    void nextCheckState() override;
    void ColorChanged() override;
};
