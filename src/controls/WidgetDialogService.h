#pragma once
// The dialog service with real windows: message boxes, file dialogs and a line-input
// dialog, all modal to the active window. The program installs it at start-up.

#include "DialogService.h"

namespace quillon {

class TWidgetDialogService final : public TDialogService
{
public:
    TMsgResult Message(const QString &Text, TMsgKind Kind, TMsgButtons Buttons) override;
    std::optional<QString> OpenFile(const TFileDialogOptions &Options) override;
    std::optional<QString> SaveFile(const TFileDialogOptions &Options) override;
    std::optional<QString> InputText(const QString &Caption, const QString &Prompt,
                                     const QString &Initial, bool Masked) override;
};

} // namespace quillon
