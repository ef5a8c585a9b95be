#pragma once
// TVYKRadioGroup: the bound radio group. Selecting a button (by the user or the
// program) writes its number, except the selection a read makes. Its decisions live
// in quillon::bound::TRadioGroupLogic.

#include <QGroupBox>
#include <QStringList>

#include <vector>

#include "RadioGroupLogic.h"

class QButtonGroup;
class QRadioButton;
class QVBoxLayout;

class TVYKRadioGroup : public QGroupBox, public quillon::bound::TRadioGroupLogic
{
    Q_OBJECT
public:
    explicit TVYKRadioGroup(QWidget *AOwner = nullptr);

    // The button captions. Setting them keeps the selection when it is still a
    // button, else selects none; no click results.
    QStringList Items() const { return FItems; }
    void SetItems(const QStringList &Value);
    QRadioButton *Button(int Index) const;

protected:
    int ViewItemCount() const override { return int(FButtons.size()); }
    int ViewItemIndex() const override;
    void SetViewItemIndex(int Index) override;
    bool ViewEnabled() const override { return isEnabled(); }
    QObject *Sender() override { return this; }
    void ColorChanged() override;

private:
    void SelectSilently(int Index);

    QStringList FItems;
    std::vector<QRadioButton *> FButtons;
    QButtonGroup *FGroup;
    QVBoxLayout *FLayout;
    bool FRebuilding = false;
};
