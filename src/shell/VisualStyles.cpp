#include "VisualStyles.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <array>

namespace quillon::shell {

namespace {

// Charcoal panels with amber accents; calm purple on lilac; neutral grey on white.
const std::array<TVisualStyle, 3> &Styles()
{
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

QString g_current;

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
    p.setColor(QPalette::PlaceholderText, s.Border);
    p.setColor(QPalette::Light, s.Button.lighter(130));
    p.setColor(QPalette::Midlight, s.Button.lighter(115));
    p.setColor(QPalette::Mid, s.Border);
    p.setColor(QPalette::Dark, s.Border.darker(130));
    p.setColor(QPalette::Shadow, s.Border.darker(200));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, s.Border);
    return p;
}

QString SheetOf(const TVisualStyle &s)
{
    return QStringLiteral("QGroupBox { border: 1px solid %1; border-radius: 3px; margin-top: 1.1em; }"
                          "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 3px; }"
                          "QMenuBar::item:selected, QMenu::item:selected { background: %2; color: %3; }"
                          "QProgressBar { border: 1px solid %1; border-radius: 2px; text-align: center; }"
                          "QProgressBar::chunk { background: %2; }")
        .arg(s.Border.name(), s.Highlight.name(), s.HighlightedText.name());
}

} // namespace

const QStringList &StyleNames()
{
    static const QStringList names = [] {
        QStringList n;
        for (const TVisualStyle &s : Styles()) n << s.Name;
        return n;
    }();
    return names;
}

const TVisualStyle *FindStyle(const QString &Name)
{
    for (const TVisualStyle &s : Styles())
        if (s.Name == Name) return &s;
    return nullptr;
}

bool ApplyStyle(const QString &Name)
{
    const TVisualStyle *s = FindStyle(Name);
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!s || !app) return false;
    // One widget style under all three: the palette and the sheet make the difference.
    if (QStyle *base = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(base);
    QApplication::setPalette(PaletteOf(*s));
    app->setStyleSheet(SheetOf(*s));
    g_current = s->Name;
    return true;
}

QString CurrentStyleName() { return g_current; }

} // namespace quillon::shell
