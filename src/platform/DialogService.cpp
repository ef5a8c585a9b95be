/*
 * Dialogs() hands out the installed service, or a log-only fallback while none is set; that
 * fallback writes each message to the log and declines every question, and FilterToNameFilters
 * turns "description|pattern" filter strings into Qt name filters.
 */
#include "DialogService.h"

#include <QDebug>

namespace quillon {
namespace {

// With no display: the text goes to the log and every question is declined.
class TLogOnlyDialogs final : public TDialogService
{
public:
    TMsgResult Message(const QString &Text, TMsgKind, TMsgButtons Buttons) override
    {
        qWarning().noquote() << Text;
        // Each answer declines: Ok where Ok is the only button, otherwise Cancel or No.
        switch (Buttons) {
        case TMsgButtons::Ok: return TMsgResult::Ok;
        case TMsgButtons::OkCancel:
        case TMsgButtons::YesNoCancel: return TMsgResult::Cancel;
        case TMsgButtons::YesNo: return TMsgResult::No;
        }
        return TMsgResult::Cancel;
    }
    std::optional<QString> OpenFile(const TFileDialogOptions &) override { return std::nullopt; }
    std::optional<QString> SaveFile(const TFileDialogOptions &) override { return std::nullopt; }
    std::optional<QString> InputText(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
};

TLogOnlyDialogs gLogOnly;
// Not owned; the caller keeps it alive while installed.
TDialogService *gCurrent = nullptr;

} // namespace

TDialogService &Dialogs()
{
    return gCurrent ? *gCurrent : static_cast<TDialogService &>(gLogOnly);
}

void SetDialogs(TDialogService *Service)
{
    gCurrent = Service;
}

QStringList FilterToNameFilters(const QString &Filter)
{
    QStringList out;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    // Only whole pairs count: "Text|*.TXT;*.CSV|Odd" splits into 3 parts, giving "Text (*.TXT
    // *.CSV)" and dropping the lone "Odd".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts.at(i).trimmed(), patterns.trimmed());
    }
    return out;
}

} // namespace quillon
