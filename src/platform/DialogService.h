#pragma once
// The one path by which the program tells the user something or asks a question:
// messages, Yes/No and Yes/No/Cancel questions, file choices and short text input.
// Code that needs no display (the link, the data module's file code, the logger's
// data code) calls Dialogs(); the program installs the widget implementation at
// start-up, and tests install an answering stand-in, so no test opens a modal loop.
// With nothing installed, messages go to the log and every question is declined.

#include <QString>
#include <QStringList>

#include <optional>

namespace quillon {

enum class TMsgKind { Information, Warning, Error, Confirmation };
enum class TMsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class TMsgResult { Ok, Cancel, Yes, No };

struct TFileDialogOptions
{
    QString Title;
    QString Folder;       // where the dialog starts
    QString FileName;     // proposed name (save) or preselected file (open)
    QString Filter;       // "Quillon Files|*.JTN|All files|*.*" (description|pattern pairs)
    QString DefaultExt;   // ".JTN": added to a typed name without an extension
    bool OverwritePrompt = false;
};

class TDialogService
{
public:
    virtual ~TDialogService() = default;

    virtual TMsgResult Message(const QString &Text, TMsgKind Kind, TMsgButtons Buttons) = 0;
    // The chosen file's full path, or nothing when the user cancelled.
    virtual std::optional<QString> OpenFile(const TFileDialogOptions &Options) = 0;
    virtual std::optional<QString> SaveFile(const TFileDialogOptions &Options) = 0;
    // A line of text (masked for passwords), or nothing when cancelled.
    virtual std::optional<QString> InputText(const QString &Caption, const QString &Prompt,
                                             const QString &Initial, bool Masked) = 0;

    void ShowMessage(const QString &Text) { Message(Text, TMsgKind::Information, TMsgButtons::Ok); }
    void Warning(const QString &Text) { Message(Text, TMsgKind::Warning, TMsgButtons::Ok); }
    void Error(const QString &Text) { Message(Text, TMsgKind::Error, TMsgButtons::Ok); }
    bool YesNo(const QString &Text)
    {
        return Message(Text, TMsgKind::Confirmation, TMsgButtons::YesNo) == TMsgResult::Yes;
    }
    TMsgResult YesNoCancel(const QString &Text)
    {
        return Message(Text, TMsgKind::Confirmation, TMsgButtons::YesNoCancel);
    }
};

// The service in use. Never null.
TDialogService &Dialogs();
// Installs a service (not owned); nullptr goes back to the log-only default.
void SetDialogs(TDialogService *Service);

// "Desc|*.A;*.B|Other|*.C" as Qt name filters: "Desc (*.A *.B)", "Other (*.C)".
QStringList FilterToNameFilters(const QString &Filter);

} // namespace quillon
