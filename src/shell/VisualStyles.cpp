/*
 * Defines three fixed colour sets and applies one of them to the whole application as a palette
 * plus a proxy style over Fusion. ApplyStyle looks a name up, sets the palette built by PaletteOf,
 * installs a new TQuillonStyle carrying that set's border and highlight colours, and records the
 * name for CurrentStyleName. TQuillonStyle draws group boxes, progress bars and the selected
 * menu-bar item itself, and supplies their sizes and sub-rectangles so layout matches what it
 * draws. Every other element goes to Fusion. The style table and the name list are built once, on
 * first use, and last for the run.
 */
#include "VisualStyles.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <array>

namespace quillon::shell {

namespace {

// Charcoal panels with amber accents; calm purple on lilac; neutral grey on white.
const std::array<TVisualStyle, 3> &Styles()
{
    // A function-local static built once, so the pointers FindStyle returns stay valid. Colours
    // follow the struct's order: Window, Base, Text, Button, Highlight, HighlightedText, Border.
    static const std::array<TVisualStyle, 3> styles = {{
        {QStringLiteral("Amakrits"), QColor(0x2b, 0x2d, 0x31), QColor(0x1e, 0x1f, 0x22), QColor(0xe8, 0xe6, 0xe3),
         QColor(0x3a, 0x3d, 0x42), QColor(0xe0, 0x8a, 0x1e), QColor(0x1e, 0x1f, 0x22), QColor(0x55, 0x59, 0x60)},
        {QStringLiteral("Amethyst Kamri"), QColor(0xec, 0xe6, 0xf3), QColor(0xfb, 0xf9, 0xfd), QColor(0x2a, 0x1f, 0x38),
         QColor(0xdc, 0xd0, 0xea), QColor(0x7b, 0x4f, 0xa8), QColor(0xff, 0xff, 0xff), QColor(0xa8, 0x92, 0xc4)},
        {QStringLiteral("Windows"), QColor(0xf0, 0xf0, 0xf0), QColor(0xff, 0xff, 0xff), QColor(0x00, 0x00, 0x00),
         QColor(0xe1, 0xe1, 0xe1), QColor(0x00, 0x78, 0xd7), QColor(0xff, 0xff, 0xff), QColor(0xad, 0xad, 0xad)},
    }};
    return styles;
}

// Empty until the first successful ApplyStyle.
QString g_current;

// Spreads the seven colours over Qt's roles. Text serves window, edit, button and tooltip roles.
// The bevel shades are derived from Button (lighter) and Border (darker).
QPalette PaletteOf(const TVisualStyle &s)
{
    QPalette p;
    p.setColor(QPalette::Window, s.Window);
    p.setColor(QPalette::WindowText, s.Text);
    p.setColor(QPalette::Base, s.Base);
    p.setColor(QPalette::AlternateBase, s.Window);
    p.setColor(QPalette::Text, s.Text);
    p.setColor(QPalette::Button, s.Button);
    p.setColor(QPalette::ButtonText, s.Text);
    p.setColor(QPalette::Highlight, s.Highlight);
    p.setColor(QPalette::HighlightedText, s.HighlightedText);
    p.setColor(QPalette::ToolTipBase, s.Base);
    p.setColor(QPalette::ToolTipText, s.Text);
    // Placeholder text uses the border colour, so hints read fainter than entered text.
    p.setColor(QPalette::PlaceholderText, s.Border);
    p.setColor(QPalette::Light, s.Button.lighter(130));
    p.setColor(QPalette::Midlight, s.Button.lighter(115));
    p.setColor(QPalette::Mid, s.Border);
    p.setColor(QPalette::Dark, s.Border.darker(130));
    p.setColor(QPalette::Shadow, s.Border.darker(200));
    // Disabled text in the three text roles takes the border colour for every style.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, s.Border);
    return p;
}

// The program's widget style: Fusion, with group boxes, progress bars and the menu
// bar's selected item drawn in the visual style's own colours. Done here rather than
// with an application style sheet, which would put every widget of every window behind
// the slower style-sheet machinery.
class TQuillonStyle : public QProxyStyle
{
public:
    // QProxyStyle takes ownership of Base. Only the three colours the drawing code uses are
    // copied.
    TQuillonStyle(QStyle *Base, const TVisualStyle &Colours)
        : QProxyStyle(Base), m_border(Colours.Border), m_highlight(Colours.Highlight),
          m_highlightedText(Colours.HighlightedText)
    {
    }

    QRect subControlRect(ComplexControl Control, const QStyleOptionComplex *Option, SubControl Sub,
                         const QWidget *Widget) const override
    {
        // Group box geometry comes from GroupBoxRect, the same function DrawGroupBox uses, so
        // layout and painting agree.
        if (Control == CC_GroupBox)
            if (auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(Option)) return GroupBoxRect(*box, Sub, Widget);
        return QProxyStyle::subControlRect(Control, Option, Sub, Widget);
    }

    QSize sizeFromContents(ContentsType Type, const QStyleOption *Option, const QSize &Size,
                           const QWidget *Widget) const override
    {
        // Adds a frame on each side and the title band above. Example: a font height of 13 gives a
        // band of qRound(14.3) = 14, so 100x50 contents become 102x66.
        if (Type == CT_GroupBox) return Size + QSize(2 * kFrame, TitleBand(*Option) + 2 * kFrame);
        // A spin box is its edit's height and its frame: the edit inside adds no room of
        // its own, which keeps spin boxes as high as the line edits and buttons beside
        // them.
        if (Type == CT_LineEdit && Widget && qobject_cast<const QAbstractSpinBox *>(Widget->parentWidget())) return Size;
        // When only the frame sub-control is asked for, Fusion answers. Otherwise the width comes
        // from Fusion and the height is the edit's height plus the frame top and bottom.
        if (Type == CT_SpinBox)
            if (auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(Option); spin && spin->subControls != SC_SpinBoxFrame) {
                QSize size = QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
                const int frame = spin->frame ? proxy()->pixelMetric(PM_SpinBoxFrameWidth, spin, Widget) : 0;
                size.setHeight(Size.height() + 2 * frame);
                return size;
            }
        if (Type == CT_ProgressBar) // and its frame
            return QProxyStyle::sizeFromContents(Type, Option, Size, Widget) + QSize(2 * kFrame, 2 * kFrame);
        return QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
    }

    QRect subElementRect(SubElement Element, const QStyleOption *Option, const QWidget *Widget) const override
    {
        // Applies to any option that casts to a progress-bar option. The groove takes the whole
        // rectangle, the contents sit one frame width inside it, and the label is its text's size
        // centred in the bar.
        if (auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(Option)) {
            switch (Element) {
            case SE_ProgressBarGroove: return bar->rect;
            case SE_ProgressBarContents: return bar->rect.adjusted(kFrame, kFrame, -kFrame, -kFrame);
            case SE_ProgressBarLabel:
                return alignedRect(Qt::LeftToRight, Qt::AlignCenter, bar->fontMetrics.size(0, bar->text), bar->rect);
            default: break;
            }
        }
        return QProxyStyle::subElementRect(Element, Option, Widget);
    }

    void drawComplexControl(ComplexControl Control, const QStyleOptionComplex *Option, QPainter *Painter,
                            const QWidget *Widget) const override
    {
        // Returning the void call ends the override, so Fusion never draws a group box.
        if (Control == CC_GroupBox)
            if (auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(Option)) return DrawGroupBox(*box, Painter, Widget);
        QProxyStyle::drawComplexControl(Control, Option, Painter, Widget);
    }

    void drawControl(ControlElement Element, const QStyleOption *Option, QPainter *Painter,
                     const QWidget *Widget) const override
    {
        switch (Element) {
        case CE_ProgressBar:
            // Each part in the rectangle this style gives it (the base style would use
            // its own).
            if (auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(Option)) {
                // A copy, so changing its rect for each part leaves the caller's option alone.
                // Each part is drawn through proxy() so these overrides handle it.
                QStyleOptionProgressBar part = *bar;
                part.rect = subElementRect(SE_ProgressBarGroove, bar, Widget);
                proxy()->drawControl(CE_ProgressBarGroove, &part, Painter, Widget);
                part.rect = subElementRect(SE_ProgressBarContents, bar, Widget);
                proxy()->drawControl(CE_ProgressBarContents, &part, Painter, Widget);
                if (bar->textVisible) {
                    part.rect = subElementRect(SE_ProgressBarLabel, bar, Widget);
                    proxy()->drawControl(CE_ProgressBarLabel, &part, Painter, Widget);
                }
                return;
            }
            break;
        case CE_ProgressBarGroove:
            // Fills inside the one-pixel frame first, then draws the frame over the edge.
            Painter->fillRect(Option->rect.adjusted(kFrame, kFrame, -kFrame, -kFrame), Option->palette.base());
            DrawFrame(Painter, Option->rect);
            return;
        case CE_ProgressBarContents:
            if (auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(Option)) {
                if (bar->minimum == bar->maximum) break; // busy: the base style's moving bar
                // Bars with a range are drawn here; a minimum equal to the maximum falls through
                // to Fusion's busy animation.
                DrawChunk(*bar, Painter);
                return;
            }
            break;
        case CE_ProgressBarLabel:
            if (auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(Option)) {
                // The label uses the Text role of the bar's palette and keeps the bar's own
                // alignment.
                proxy()->drawItemText(Painter, bar->rect, int(bar->textAlignment) | Qt::TextSingleLine, bar->palette,
                                      bar->state & State_Enabled, bar->text, QPalette::Text);
                return;
            }
            break;
        case CE_MenuBarItem:
            // Only the selected item is drawn here; unselected items go to Fusion.
            if (auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(Option); item && (item->state & State_Selected)) {
                DrawSelectedMenuBarItem(*item, Painter);
                return;
            }
            break;
        default: break;
        }
        QProxyStyle::drawControl(Element, Option, Painter, Widget);
    }

private:
    static constexpr int kFrame = 1;           // the frames' line width
    static constexpr qreal kCorner = 1.5;      // the frames' rounded corners
    static constexpr int kTitleIndent = 9;     // the title's start from the frame's left end

    // The band above a group box's frame that holds its title: 1.1 times the font's
    // height, whether or not the box has a title, so boxes side by side line up.
    static int TitleBand(const QStyleOption &Option) { return qRound(Option.fontMetrics.height() * 1.1); }

    // The frame starts below the title band, and the contents sit one frame width inside it. The
    // remaining sub-controls lay out the title row.
    QRect GroupBoxRect(const QStyleOptionGroupBox &Box, SubControl Sub, const QWidget *Widget) const
    {
        const int band = TitleBand(Box);
        switch (Sub) {
        case SC_GroupBoxFrame: return Box.rect.adjusted(0, band, 0, 0);
        case SC_GroupBoxContents: return Box.rect.adjusted(kFrame, band + kFrame, -kFrame, -kFrame);
        default: break;
        }
        // The title (and its check box) in the band, set in from the left, or from the
        // right or centred when the box asks.
        const bool check = Box.subControls & SC_GroupBoxCheckBox;
        // Indicator size and spacing count only when the box is checkable, so a plain title starts
        // exactly at the indent.
        const int indicatorW = check ? proxy()->pixelMetric(PM_IndicatorWidth, &Box, Widget) : 0;
        const int indicatorH = check ? proxy()->pixelMetric(PM_IndicatorHeight, &Box, Widget) : 0;
        const int spacing = check ? proxy()->pixelMetric(PM_CheckBoxLabelSpacing, &Box, Widget) : 0;
        // The title's room is its text and a blank, the text centred in it.
        const int textW = Box.fontMetrics.size(Qt::TextShowMnemonic, Box.text + QLatin1Char(' ')).width();
        const int textH = Box.fontMetrics.height();
        const int w = textW + (check ? indicatorW + spacing : 0);
        const int h = check ? std::max(textH, indicatorH) : textH;
        // The title row starts at the box's top, inside the band.
        QRect inner(0, Box.rect.top(), w, h);
        const Qt::Alignment align = Box.textAlignment & Qt::AlignHorizontal_Mask;
        // Example: a left-aligned title in a box starting at x=0 begins at x=9.
        if (align & Qt::AlignRight) inner.moveRight(Box.rect.right() - kTitleIndent);
        else if (align & Qt::AlignHCenter) inner.moveLeft(Box.rect.left() + (Box.rect.width() - w) / 2);
        else inner.moveLeft(Box.rect.left() + kTitleIndent);
        // Mirrors the row for right-to-left layouts, so a left-aligned title sits at the right
        // end.
        inner = visualRect(Box.direction, Box.rect, inner);
        if (!check) return inner;
        // The check box comes first in the row, centred vertically on it.
        if (Sub == SC_GroupBoxCheckBox) return QRect(inner.left(), inner.center().y() - indicatorH / 2, indicatorW, indicatorH);
        // The label follows the indicator and the spacing, centred vertically on the row.
        return QRect(inner.left() + indicatorW + spacing, inner.center().y() - textH / 2, textW, textH);
    }

    void DrawFrame(QPainter *Painter, const QRect &R) const
    {
        // An empty rectangle draws nothing; save and restore keep pen, brush and antialiasing from
        // leaking to later drawing.
        if (R.width() < 1 || R.height() < 1) return;
        Painter->save();
        Painter->setRenderHint(QPainter::Antialiasing, true);
        Painter->setPen(QPen(m_border, kFrame));
        Painter->setBrush(Qt::NoBrush);
        // The half-pixel inset puts the one-pixel antialiased line on whole pixels instead of
        // blurring it across two.
        Painter->drawRoundedRect(QRectF(R).adjusted(0.5, 0.5, -0.5, -0.5), kCorner, kCorner);
        Painter->restore();
    }

    void DrawGroupBox(const QStyleOptionGroupBox &Box, QPainter *Painter, const QWidget *Widget) const
    {
        // Order matters: frame, then check box, then title, then focus rectangle, each one over
        // the last.
        DrawFrame(Painter, GroupBoxRect(Box, SC_GroupBoxFrame, Widget));
        if (Box.subControls & SC_GroupBoxCheckBox) {
            QStyleOptionButton check;
            // Copies only the common option fields, such as state, palette, direction and font
            // metrics, into the button option.
            check.QStyleOption::operator=(Box);
            check.rect = GroupBoxRect(Box, SC_GroupBoxCheckBox, Widget);
            proxy()->drawPrimitive(PE_IndicatorCheckBox, &check, Painter, Widget);
        }
        if (Box.text.isEmpty()) return;
        QRect label = GroupBoxRect(Box, SC_GroupBoxLabel, Widget);
        int alignment = int(Qt::AlignCenter | Qt::TextShowMnemonic);
        // Mnemonic underlines are hidden unless the style asks to show them.
        if (!proxy()->styleHint(SH_UnderlineShortcut, &Box, Widget)) alignment |= Qt::TextHideMnemonic;
        QPalette palette = Box.palette;
        // A title colour set on the box overrides the palette's WindowText.
        if (Box.textColor.isValid()) palette.setColor(QPalette::WindowText, Box.textColor);
        proxy()->drawItemText(Painter, label, alignment, palette, Box.state & State_Enabled, Box.text, QPalette::WindowText);
        if (Box.state & State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(Box);
            focus.rect = label;
            proxy()->drawPrimitive(PE_FrameFocusRect, &focus, Painter, Widget);
        }
    }

    // The done part from the start, in the highlight colour; nothing when nothing is done.
    void DrawChunk(const QStyleOptionProgressBar &Bar, QPainter *Painter) const
    {
        // Vertical bars fill from the bottom (reverse starts true); right-to-left fills from the
        // right, and inverted appearance flips either.
        const bool vertical = !(Bar.state & State_Horizontal);
        bool reverse = vertical || Bar.direction == Qt::RightToLeft;
        if (Bar.invertedAppearance) reverse = !reverse;
        const QRect r = Bar.rect;
        // Computed in 64 bits so maximum minus minimum cannot overflow int.
        const qint64 span = qint64(Bar.maximum) - Bar.minimum;
        const double ratio = double(qint64(Bar.progress) - Bar.minimum) / double(span);
        const int length = vertical ? r.height() : r.width();
        // Example: range 0..200, progress 50, width 100 gives a ratio of 0.25 and a 25-pixel
        // chunk. The clamp limits progress outside the range to the bar.
        const int done = std::clamp(int(length * ratio), 0, length);
        if (done <= 0) return;
        QRect chunk = r;
        if (vertical) {
            if (reverse) chunk.setTop(r.bottom() - done + 1);
            else chunk.setHeight(done);
        } else {
            // Reversed, the chunk ends at the right edge: with right=99 and done=25, it starts at
            // 75.
            if (reverse) chunk.setLeft(r.right() - done + 1);
            else chunk.setWidth(done);
        }
        Painter->fillRect(chunk, m_highlight);
    }

    void DrawSelectedMenuBarItem(const QStyleOptionMenuItem &Item, QPainter *Painter) const
    {
        // Fills the whole item in the highlight colour and draws its text in the style's
        // highlighted-text colour over it.
        Painter->fillRect(Item.rect, m_highlight);
        int alignment = Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextDontClip | Qt::TextSingleLine;
        // No widget is passed here, so only the item option is consulted for the underline hint.
        if (!proxy()->styleHint(SH_UnderlineShortcut, &Item, nullptr)) alignment |= Qt::TextHideMnemonic;
        QPalette palette = Item.palette;
        palette.setColor(QPalette::HighlightedText, m_highlightedText);
        proxy()->drawItemText(Painter, Item.rect, alignment, palette, Item.state & State_Enabled, Item.text,
                              QPalette::HighlightedText);
    }

    QColor m_border;
    QColor m_highlight;
    QColor m_highlightedText;
};

} // namespace

const QStringList &StyleNames()
{
    // Built once from the table, in its order, the order a chooser lists.
    static const QStringList names = [] {
        QStringList n;
        for (const TVisualStyle &s : Styles()) n << s.Name;
        return n;
    }();
    return names;
}

const TVisualStyle *FindStyle(const QString &Name)
{
    // The comparison is exact and case-sensitive.
    for (const TVisualStyle &s : Styles())
        if (s.Name == Name) return &s;
    return nullptr;
}

bool ApplyStyle(const QString &Name)
{
    const TVisualStyle *s = FindStyle(Name);
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Fails without change for an unknown name, or when the application is not a QApplication.
    if (!s || !app) return false;
    // One widget style under all three: the palette and the style's own colours make
    // the difference.
    // The palette first: widgets that follow the application's colours take them as
    // the new style reaches them.
    QApplication::setPalette(PaletteOf(*s));
    // QApplication takes ownership of the new style and deletes the previous one. A fresh Fusion
    // base is created on each call.
    QApplication::setStyle(new TQuillonStyle(QStyleFactory::create(QStringLiteral("Fusion")), *s));
    // Recorded only after both the palette and the style are set.
    g_current = s->Name;
    return true;
}

QString CurrentStyleName() { return g_current; }

} // namespace quillon::shell
