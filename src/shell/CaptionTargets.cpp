/*
 * Adapts a label or a read-only line edit to the link's caption target, keeping the font and
 * background colours and applying them as a style sheet.
 */
#include "CaptionTargets.h"

namespace {

// Masks to 24 bits and pads to six hex digits, so 0xFF00 gives #00ff00.
QString Css(uint32_t rgb) { return QStringLiteral("#%1").arg(rgb & 0xFFFFFFu, 6, 16, QLatin1Char('0')); }

} // namespace

QWidget *TWidgetCaption::Widget() const
{
    // A QPointer reads null once its widget is gone, so Apply then does nothing.
    if (m_label) return m_label.data();
    return m_edit.data();
}

void TWidgetCaption::SetCaption(const QString &text)
{
    if (m_label) m_label->setText(text);
    if (m_edit) m_edit->setText(text);
}

QString TWidgetCaption::Caption() const
{
    if (m_label) return m_label->text();
    if (m_edit) return m_edit->text();
    return {};
}

void TWidgetCaption::SetColours(uint32_t Font, uint32_t Background)
{
    m_font = Font;
    m_background = Background;
    Apply();
}

void TWidgetCaption::SetFontColour(uint32_t Font)
{
    m_font = Font;
    Apply();
}

void TWidgetCaption::Apply()
{
    QWidget *w = Widget();
    if (!w) return;
    QString sheet;
    // -1 marks a colour as unset, and an unset colour is left out of the sheet.
    if (m_font >= 0) sheet += QStringLiteral("color: %1;").arg(Css(uint32_t(m_font)));
    if (m_background >= 0) sheet += QStringLiteral("background-color: %1;").arg(Css(uint32_t(m_background)));
    w->setStyleSheet(sheet);
    // A label paints its background only when asked to.
    if (m_label) m_label->setAutoFillBackground(m_background >= 0);
}
