#pragma once
// A live value of the analogue input pages: one short line of text that changes with
// nearly every datagram. It keeps one size and paints only itself, opaque, so a new
// value never lays the page out nor repaints what lies beneath it; the same text
// again does nothing. It looks like a plain label of the same text.

#include <QString>
#include <QWidget>

namespace quillon::config {

class TAuxLiveLabel : public QWidget
{
public:
    // Sized for Widest (e.g. "-000000") in the parent's font.
    TAuxLiveLabel(const QString &Text, const QString &Widest, QWidget *Parent);
    const QString &text() const { return m_text; }
    void setText(const QString &Text);

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QString m_text;
};

} // namespace quillon::config
