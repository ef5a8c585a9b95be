#include "AuxLiveLabel.h"

#include <QPainter>
#include <QStyle>

namespace quillon::config {

TAuxLiveLabel::TAuxLiveLabel(const QString &Text, const QString &Widest, QWidget *Parent)
    : QWidget(Parent), m_text(Text)
{
    // It fills its whole rectangle itself: nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(fontMetrics().horizontalAdvance(Widest), fontMetrics().height());
}

void TAuxLiveLabel::setText(const QString &Text)
{
    if (Text == m_text) return;
    m_text = Text;
    update();
}

void TAuxLiveLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().brush(backgroundRole()));
    // Drawn as a label draws its text: left, centred in the height, in the text colour.
    style()->drawItemText(&painter, rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextForceLeftToRight, palette(),
                          isEnabled(), m_text, foregroundRole());
}

} // namespace quillon::config
