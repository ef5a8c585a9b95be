#pragma once
// The dialog service with real windows: message boxes, file dialogs and a line-input
// dialog, each modal to the window the tuner works in and centred on it, whole on the
// screen. The program installs it at start-up, after the application is made.

#include "DialogService.h"

#include <memory>

class QWidget;

namespace quillon {

class TWidgetDialogService final : public TDialogService
{
public:
    TWidgetDialogService();
    ~TWidgetDialogService() override;
    TWidgetDialogService(const TWidgetDialogService &) = delete;
    TWidgetDialogService &operator=(const TWidgetDialogService &) = delete;

    // What a dialog opens over: the active window while it shows, else the window
    // active last that still shows (a question raised by the link, say when the ECU
    // answers again, comes while the window active last, a notice, has just gone);
    // nothing when no window shows.
    QWidget *Owner() const;

    TMsgResult Message(const QString &Text, TMsgKind Kind, TMsgButtons Buttons) override;
    std::optional<QString> OpenFile(const TFileDialogOptions &Options) override;
    std::optional<QString> SaveFile(const TFileDialogOptions &Options) override;
    std::optional<QString> InputText(const QString &Caption, const QString &Prompt,
                                     const QString &Initial, bool Masked) override;

private:
    class TRecentWindows;
    std::unique_ptr<TRecentWindows> FRecent;
};

} // namespace quillon
