#pragma once
// A dialog service for tests: records every message and question, and answers from
// queues the test fills (else with the defaults). Install it for the test's scope:
//   quillon::test::ScriptedDialogs dialogs;   // installed until it goes out of scope
//   dialogs.Answers.push_back(quillon::TMsgResult::Yes);

#include "DialogService.h"
#include "EcuStepCheck.h"

#include <deque>
#include <vector>

namespace quillon::test {

struct RecordedMessage
{
    QString Text;
    TMsgKind Kind;
    TMsgButtons Buttons;
};

class ScriptedDialogs final : public TDialogService
{
public:
    ScriptedDialogs() { SetDialogs(this); }
    ~ScriptedDialogs() override { SetDialogs(nullptr); }
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    std::vector<RecordedMessage> Messages;   // every Message call, in order
    std::deque<TMsgResult> Answers;          // answers to questions, in order
    TMsgResult DefaultAnswer = TMsgResult::No; // when Answers is empty (Ok-only boxes answer Ok)
    std::deque<QString> Files;   // answers to OpenFile/SaveFile; an empty text cancels
    std::vector<TFileDialogOptions> FileRequests;
    std::deque<QString> Inputs;  // answers to InputText; a null text (QString()) cancels
    std::vector<QString> InputPrompts;

    TMsgResult Message(const QString &Text, TMsgKind Kind, TMsgButtons Buttons) override
    {
        Messages.push_back({Text, Kind, Buttons});
        // A step of the test: the fixture's checker looks at the ECU where the link is
        // idle (a question asked in the middle of a transfer is not a step).
        const std::string text = Text.toStdString();
        CheckEcuStep("the message \"" + Text.left(60).toStdString() + "\"", &text);
        if (Buttons == TMsgButtons::Ok) return TMsgResult::Ok;
        if (Answers.empty()) return DefaultAnswer;
        const TMsgResult r = Answers.front();
        Answers.pop_front();
        return r;
    }
    std::optional<QString> OpenFile(const TFileDialogOptions &Options) override { return NextFile(Options); }
    std::optional<QString> SaveFile(const TFileDialogOptions &Options) override { return NextFile(Options); }
    std::optional<QString> InputText(const QString &, const QString &Prompt, const QString &, bool) override
    {
        InputPrompts.push_back(Prompt);
        if (Inputs.empty()) return std::nullopt;
        const QString r = Inputs.front();
        Inputs.pop_front();
        if (r.isNull()) return std::nullopt;
        return r;
    }

    // The texts shown so far, in order.
    QStringList Texts() const
    {
        QStringList out;
        for (const auto &m : Messages) out << m.Text;
        return out;
    }
    bool Shown(const QString &Text) const { return Texts().contains(Text); }

private:
    std::optional<QString> NextFile(const TFileDialogOptions &Options)
    {
        FileRequests.push_back(Options);
        if (Files.empty()) return std::nullopt;
        const QString r = Files.front();
        Files.pop_front();
        if (r.isEmpty()) return std::nullopt;
        return r;
    }
};

} // namespace quillon::test
