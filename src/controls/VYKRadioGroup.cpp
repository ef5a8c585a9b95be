/*
 * Builds one radio button per item in a button group whose ids are the item indexes, and turns a
 * newly checked button into Click. FRebuilding marks the selections the program makes while
 * rebuilding or selecting silently, so those raise no Click.
 */
#include "VYKRadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

#include "BoundColour.h"

using namespace quillon::bound;

TVYKRadioGroup::TVYKRadioGroup(QWidget *AOwner)
    : QGroupBox(AOwner), FGroup(new QButtonGroup(this)), FLayout(new QVBoxLayout(this))
{
    connect(FGroup, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // idToggled also fires for the button that loses its check; only the one that gains it
        // counts.
        if (checked && !FRebuilding) Click();
    });
}

QRadioButton *TVYKRadioGroup::Button(int Index) const
{
    return Index >= 0 && Index < int(FButtons.size()) ? FButtons[size_t(Index)] : nullptr;
}

int TVYKRadioGroup::ViewItemIndex() const
{
    const int id = FGroup->checkedId();
    return id >= 0 && id < int(FButtons.size()) ? id : -1;
}

void TVYKRadioGroup::SelectSilently(int Index)
{
    FRebuilding = true;
    SetViewItemIndex(Index);
    FRebuilding = false;
}

void TVYKRadioGroup::SetViewItemIndex(int Index)
{
    if (Index == ViewItemIndex()) return;
    if (QRadioButton *b = Button(Index)) {
        b->setChecked(true);
        return;
    }
    // None selected: an exclusive group cannot uncheck its last button itself.
    FGroup->setExclusive(false);
    for (QRadioButton *b : FButtons) b->setChecked(false);
    FGroup->setExclusive(true);
}

void TVYKRadioGroup::SetItems(const QStringList &Value)
{
    // Read before the buttons are deleted, since the checked id goes with them.
    const int kept = ViewItemIndex();
    FRebuilding = true;
    for (QRadioButton *b : FButtons) {
        FGroup->removeButton(b);
        delete b;
    }
    FButtons.clear();
    FItems = Value;
    for (int i = 0; i < FItems.size(); ++i) {
        auto *b = new QRadioButton(FItems.at(i), this);
        FGroup->addButton(b, i);
        FLayout->addWidget(b);
        FButtons.push_back(b);
    }
    FRebuilding = false;
    // Example: index 3 kept over a new two-item list selects none (-1), and -1 stays -1;
    // SelectSilently sets FRebuilding, so neither case calls Click.
    SelectSilently(kept < int(FButtons.size()) ? kept : -1);
}

void TVYKRadioGroup::ColorChanged() { PaintBoundColour(this, Color(), TColourSurface::Face); }

#include "moc_VYKRadioGroup.cpp"
