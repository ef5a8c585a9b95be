#pragma once
// TVYKLabel: a label that shows an ECU location or a live channel. Its decisions live
// in quillon::bound::TLabelLogic.

#include <QLabel>

#include "LabelLogic.h"

class TVYKLabel : public QLabel, public quillon::bound::TLabelLogic
{
    Q_OBJECT
public:
    explicit TVYKLabel(QWidget *AOwner = nullptr) : QLabel(AOwner) {}

protected:
    void SetViewCaption(const QString &Text) override { setText(Text); }
    void EnableView() override { setEnabled(true); }
};
