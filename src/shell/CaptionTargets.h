#pragma once
// The link writes its status texts into the main window's labels through
// TCaptionTarget; this adapts a label or a read-only edit to it.

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "LinkTypes.h"

class TWidgetCaption final : public TCaptionTarget
{
public:
    explicit TWidgetCaption(QLabel *Label) : m_label(Label) {}
    explicit TWidgetCaption(QLineEdit *Edit) : m_edit(Edit) {}

    void SetCaption(const QString &text) override;
    QString Caption() const override;
    void SetColours(uint32_t Font, uint32_t Background) override;
    void SetFontColour(uint32_t Font) override;

private:
    QWidget *Widget() const;
    void Apply();

    QPointer<QLabel> m_label;
    QPointer<QLineEdit> m_edit;
    // Colours as 0xRRGGBB; unset ones follow the style.
    int64_t m_font = -1;
    int64_t m_background = -1;
};
