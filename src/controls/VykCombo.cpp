#include "VykCombo.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <cmath>

#include "BoundColour.h"

using namespace quillon::bound;

TVykCombo::TVykCombo(QWidget *AOwner) : QComboBox(AOwner)
{
    setEditable(false);
    QAbstractItemModel *m = model();
    // Connected after the combo's own handlers, so ListChanged runs once the list has
    // settled its index.
    connect(m, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { ListChanging(); });
    connect(m, &QAbstractItemModel::rowsInserted, this, [this] { ListChanged(); });
    connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { ListChanging(); });
    connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { ListChanged(); });
    connect(m, &QAbstractItemModel::modelAboutToBeReset, this, [this] { ListChanging(); });
    connect(m, &QAbstractItemModel::modelReset, this, [this] { ListChanged(); });
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (FListChanging == 0) SelectionChanged();
    });
    // Only the user's choices (the list or the keys) raise activated.
    connect(this, &QComboBox::activated, this, [this] { UserChose(); });
}

void TVykCombo::SetWidthInCharacters(int Characters)
{
    FWidthCharacters = std::max(Characters, 0);
    updateGeometry();
}

// The width of FWidthCharacters capital Xs, an icon's room and the shown text when it
// is wider, the height of a line of the font (at least 14 px) or of an icon, then the
// style's frame and arrow around them.
QSize TVykCombo::WidthInCharactersHint() const
{
    const QFontMetrics fm = fontMetrics();
    const QSize icon = iconSize();
    QSize contents(FWidthCharacters * fm.horizontalAdvance(QLatin1Char('X')) + icon.width() + 4, 0);
    if (!placeholderText().isEmpty())
        contents.setWidth(std::max(contents.width(), fm.boundingRect(placeholderText()).width()));
    contents.setHeight(std::max({int(std::ceil(QFontMetricsF(fm).height())), 14}) + 2);
    contents.setHeight(std::max(contents.height(), icon.height() + 2));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this);
}

QSize TVykCombo::sizeHint() const { return FWidthCharacters > 0 ? WidthInCharactersHint() : QComboBox::sizeHint(); }

QSize TVykCombo::minimumSizeHint() const
{
    return FWidthCharacters > 0 ? WidthInCharactersHint() : QComboBox::minimumSizeHint();
}

void TVykCombo::ListChanging()
{
    if (FListChanging++ == 0) FIndexBeforeChange = currentIndex();
}

void TVykCombo::ListChanged()
{
    if (FListChanging == 0 || --FListChanging > 0) return;
    // Adding items to a list with no selection selects none.
    if (FIndexBeforeChange < 0 && currentIndex() >= 0) {
        ++FListChanging;
        setCurrentIndex(-1);
        --FListChanging;
    }
    SelectionResynced();
}

void TVykCombo::SetViewItemIndex(int Index)
{
    setCurrentIndex(Index >= 0 && Index < count() ? Index : -1);
}

void TVykCombo::SetViewUnlisted(const QString &Text)
{
    // The number shown is the value the image holds, not a hint: drawn in the text's
    // own colour, so it reads on the red that marks it.
    QPalette p = palette();
    p.setColor(QPalette::PlaceholderText, p.color(QPalette::Active, QPalette::ButtonText));
    setPalette(p);
    setPlaceholderText(Text);
}

void TVykCombo::ColorChanged()
{
    PaintBoundColour(this, Color(), TColourSurface::Button);
    // The colour alone does not say which of its states it marks.
    ShowStateTip(this, Color(), Unlisted());
}

void TVykCombo::showPopup()
{
    QComboBox::showPopup();
    DroppedDown();
}

void TVykCombo::keyPressEvent(QKeyEvent *Event)
{
    if (!KeyDown(KeyCode(*Event), [&] { QComboBox::keyPressEvent(Event); })) Event->accept();
}

#include "moc_VykCombo.cpp"
