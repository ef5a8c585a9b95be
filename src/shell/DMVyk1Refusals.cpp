// Values outside their records, as the screens show them: a write the link refused is
// listed whole in the list window, and the message says how many there are.

#include "DMVyk1.h"

#include "LinkWaits.h"

#include <algorithm>

std::optional<TShownSetting> TDMVyk1::ShownSetting(const quillon::gate::TBreach &Breach) const
{
    for (const TWindowRegistry::TScreenEntry &e : Windows.Screens())
        if (std::optional<TShownSetting> shown = e.Screen->ShownSetting(Breach)) return shown;
    return std::nullopt;
}

QWidget *TDMVyk1::GoToSetting(const quillon::gate::TBreach &Breach)
{
    for (const TWindowRegistry::TScreenEntry &e : Windows.Screens())
        if (e.Screen->ShownSetting(Breach) && e.Screen->GoToSetting(Breach)) return e.Window;
    return nullptr;
}

namespace {
// The reason a refused write gives, after what it says went before it.
const QString &WriteRefusedReason()
{
    static const QString reason = QStringLiteral(
        "the write would leave values outside their records that the ECU does not hold now, or change values checked "
        "with others not known.");
    return reason;
}
} // namespace

void TDMVyk1::ForgetWriteRefusals()
{
    if (Breaches.empty() || !BreachTitle.endsWith(WriteRefusedReason())) return;
    Breaches.clear();
    emit BreachesForgotten();
}

QString TDMVyk1::ListedText(size_t Count)
{
    return Count == 1 ? QStringLiteral("It is listed in the window \"Values outside their records\".")
                      : QStringLiteral("All %1 are listed in the window \"Values outside their records\".").arg(Count);
}

void TDMVyk1::WriteRefused(const std::vector<quillon::gate::TBreach> &Refused)
{
    if (FWritingTune) {
        // Part of the tune may be in the ECU already: the write says what went.
        FTuneWriteRefused += Refused.size();
        FTuneWriteRefusedUnknown = FTuneWriteRefusedUnknown ||
            std::any_of(Refused.begin(), Refused.end(), [](const quillon::gate::TBreach &b) { return b.EcuUnknown; });
        TellBreaches(QStringLiteral("Writing to the ECU stopped: the rest of the tune would leave values outside their "
                                    "records that the ECU does not hold now."),
                     Refused);
        return;
    }
    if (FRefusalsGathered) {
        for (const quillon::gate::TBreach &b : Refused) {
            const bool listed = std::any_of(FRefusalsGathered->begin(), FRefusalsGathered->end(), [&](const auto &l) {
                return l.Part == b.Part && l.Offset == b.Offset && l.Name == b.Name;
            });
            if (!listed) FRefusalsGathered->push_back(b);
        }
        TellBreaches(TVykComPort::NotSentHead(0) + WriteRefusedReason(), *FRefusalsGathered);
        return;
    }
    // Earlier writes of the same action may have gone: the list and the message say so.
    const size_t sentBefore = ComPort1->BytesSentThisAction();
    const QString title = TVykComPort::NotSentHead(sentBefore) + WriteRefusedReason();
    // The refusals of one user action (a command may make or retry several writes) are
    // one list and one message.
    std::vector<quillon::gate::TBreach> list;
    if (FRefusalsOfAction && BreachTitle.endsWith(WriteRefusedReason())) list = Breaches;
    for (const quillon::gate::TBreach &b : Refused) {
        const bool listed = std::any_of(list.begin(), list.end(), [&](const quillon::gate::TBreach &l) {
            return l.Part == b.Part && l.Offset == b.Offset && l.Name == b.Name;
        });
        if (!listed) list.push_back(b);
    }
    const bool told = FRefusalsOfAction;
    const size_t count = list.size();
    // Where the ECU's values are not known, it may hold them: a read tells.
    const QString head = TVykComPort::RefusalHead(list, sentBefore);
    const bool readFirst = TVykComPort::RefusalAsksRead(list);
    TellBreaches(title, std::move(list));
    if (told) return;
    // Joined until the tuner's command ends: its own waits, and this message's, run
    // event loops inside it.
    FRefusalsOfAction = true;
    quillon::TLinkWaits::AtActionEnd(this, [this] { FRefusalsOfAction = false; });
    Dialogs().Error(head + QLatin1Char('\n') + ListedText(count) +
                    (readFirst ? QLatin1Char('\n') + TVykComPort::ReadEcuFirstText() : QString()));
}
