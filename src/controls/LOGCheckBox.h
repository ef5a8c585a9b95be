#pragma once
// TLOGCheckBox: the "Translation Activate" box of an analogue input. Its decisions
// live in quillon::bound::TLogCheckBoxLogic.

#include <QCheckBox>

#include "LogCheckBoxLogic.h"

class TLOGCheckBox : public QCheckBox, public quillon::bound::TLogCheckBoxLogic
{
    Q_OBJECT
public:
    explicit TLOGCheckBox(QWidget *AOwner = nullptr);

protected:
    void keyPressEvent(QKeyEvent *Event) override;

    bool ViewChecked() const override { return isChecked(); }
    void SetViewChecked(bool Value) override { setChecked(Value); }
    void ColorChanged() override;
};
