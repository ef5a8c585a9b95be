#pragma once
// TVykCombo: the bound combo. A drop-down list (typing picks items by their first
// letters) that writes the chosen item on Enter or when the screen asks; choosing
// with the mouse writes nothing. Its decisions live in quillon::bound::TComboLogic.
//
// The selection changes only when the user or the program selects: rebuilding the
// items leaves none selected (-1), and the list's own index changes while items are
// added, removed or reset raise no change event.

#include <QComboBox>

#include "ComboLogic.h"

class TVykCombo : public QComboBox, public quillon::bound::TComboLogic
{
    Q_OBJECT
public:
    explicit TVykCombo(QWidget *AOwner = nullptr);

    void showPopup() override;
    void hidePopup() override { QComboBox::hidePopup(); }

    // Room for Characters characters (and an icon) whatever the list holds, as the
    // combo's own fixed-width policy gives it. That policy builds the popup list at
    // once, which costs more than the rest of the combo: a screen with dozens of such
    // combos opens far sooner with the width worked out here. 0: the usual width.
    void SetWidthInCharacters(int Characters);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *Event) override;

    int ViewItemCount() const override { return count(); }
    int ViewItemIndex() const override { return currentIndex(); }
    void SetViewItemIndex(int Index) override;
    bool ViewEnabled() const override { return isEnabled(); }
    void SetViewUnlisted(const QString &Text) override;
    void ColorChanged() override;

private:
    void ListChanging();
    void ListChanged();

    QSize WidthInCharactersHint() const;

    int FWidthCharacters = 0;
    int FListChanging = 0;
    int FIndexBeforeChange = -1;
};
