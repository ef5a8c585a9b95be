// The data module's connection handlers and the whole-tune transfers: what the
// program does when an ECU comes, changes or goes, and "Read From ECU" / "Write To
// ECU" under the please-wait window.

#include "DMVyk1.h"

#include "ImageGate.h"

#include <QApplication>
#include <QRegularExpression>

#include <utility>

#include "AccessorBinding.h"
#include "ScreenProtocol.h"
#include "UdpEndpoint.h"
#include "VykGrid.h"

namespace {

// Where the newer firmware's software is found.
const QString MakerWebAddress = QStringLiteral("the VYK web site");

const QString LoadingMessage = QStringLiteral("Please Wait While Loading From ECU");
const QString WritingMessage = QStringLiteral("Please Wait While Writing to ECU");

// The ECU screens by their slots, in the orders the handlers walk them.
const TScreenSlot ChangeECUOrder[] = {SlotAuxInputs, SlotAuxOutputs, SlotCalibration, SlotSetup, SlotFuel, SlotIgnition};
const TScreenSlot ReadBufferOrder[] = {SlotSetup, SlotFuel, SlotIgnition, SlotAuxInputs, SlotAuxOutputs, SlotCalibration};
const TScreenSlot FeatureOrder[] = {SlotSetup, SlotAuxInputs, SlotAuxOutputs};

bool IsNewerModel(uint8_t Model)
{
    return Model == 100 || Model == 140 || Model == 160 || Model == 180 || Model == 161;
}

} // namespace

QString TDMVyk1::NewerFirmwareMessage()
{
    return QStringLiteral("The attached ECU version is newer than this software version\n"
                          "and therefore not all ECU features will be accessible via this software. \n"
                          "\n"
                          "You can continue to use this software but you \n"
                          "will need to download the latest version \n"
                          "from ")
        + MakerWebAddress + QStringLiteral(" to access all ECU features.");
}

QString TDMVyk1::UpgradeFirmwareMessage()
{
    return QStringLiteral("The attached ECU Firmware must be upgraded \n"
                          "Please upgrade the to the latest version\n"
                          "\n"
                          "You can continue to use this software to \n"
                          "perform the firmware upgrade. ");
}

// ---------------------------------------------------------------- message windows

void TDMVyk1::ShowPleaseWait(const QString &Message) { emit PleaseWaitChanged(true, Message); }

void TDMVyk1::ClosePleaseWait() { emit PleaseWaitChanged(false, QString()); }

void TDMVyk1::ShowComWarning(const QString &Text) { emit ComWarningChanged(true, Text); }

void TDMVyk1::HideComWarning() { emit ComWarningChanged(false, QString()); }

void TDMVyk1::ReadAllScreenBuffers()
{
    for (const TScreenSlot slot : ReadBufferOrder)
        if (TScreenProtocol *s = Windows.ScreenInSlot(slot).Screen) s->ReadECUBuffer();
}

// ---------------------------------------------------------------- load sources

void TDMVyk1::AnnounceLoadSource(uint32_t Location)
{
    const uint8_t now = ComPort1->ParameterImage[Location - TVykComPort::ParameterFirstLoc];
    (Location == LocLoadSource1 ? FAnnouncedLoadSource1 : FAnnouncedLoadSource2) = now;
    for (const TWindowRegistry::TScreenEntry &e : Windows.Screens()) e.Screen->LoadSourceChanged(Location);
}

void TDMVyk1::CheckLoadSources()
{
    const auto &image = ComPort1->ParameterImage;
    if (image[LocLoadSource1 - TVykComPort::ParameterFirstLoc] != FAnnouncedLoadSource1) AnnounceLoadSource(LocLoadSource1);
    if (image[LocLoadSource2 - TVykComPort::ParameterFirstLoc] != FAnnouncedLoadSource2) AnnounceLoadSource(LocLoadSource2);
}

// ---------------------------------------------------------------- on line / off line

void TDMVyk1::SetComStatus(bool ST_Online)
{
    TVykComPort &p = *ComPort1;
    if (ST_Online) {
        p.SetComPortOpen(true);
        p.ResetConnection();
        emit OnLineChecked(p.UnitAttached());
        return;
    }
    NoteEcuLeaving();
    p.SetComPortOpen(false);
    p.SetUnitAttached(false);
    p.SetAutoConnect(false);
    emit OnLineChecked(false);
    SetEcuReady(false);
    emit ConnectionShown(false, QStringLiteral("Off Line"));
}

bool TDMVyk1::EcuCommandsEnabled() const { return FEcuReady && !FTransferRunning; }

void TDMVyk1::SetEcuReady(bool Ready)
{
    FEcuReady = Ready;
    AnnounceEcuCommands();
}

void TDMVyk1::AnnounceEcuCommands() { emit EcuCommandsChanged(EcuCommandsEnabled()); }

// ---------------------------------------------------------------- connection events

void TDMVyk1::CheckNewECUVersion()
{
    TVykComPort &p = *ComPort1;
    auto compare = [this, &p](TSupportedFirmware s) {
        const int v = p.ECUVersion();
        const int r = p.ECURelease();
        if (v > s.Version) Dialogs().Warning(NewerFirmwareMessage());
        else if (v < s.Version || (v == s.Version && r < s.Release)) Dialogs().Warning(UpgradeFirmwareMessage());
    };
    const uint16_t model = p.ECUModel();
    if (model == 70 || model == 80 || model == 81) {
        // Injector scales count in tenths from firmware 7 on. The image's version byte
        // says which count its scales hold; once converted they hold the ECU's, so a
        // second ECU of that version finds nothing left to convert.
        const int ecuVersion = p.ECUVersion();
        const uint8_t imageVersion = p.VersionBlockTail[1];
        bool converted = false;
        if (ecuVersion > 6 && imageVersion < 7) {
            FixInjectorScaleTo70();
            converted = true;
        } else if (ecuVersion < 7 && imageVersion > 6) {
            FixInjectorScaleFrom70();
            converted = true;
        }
        if (converted) {
            p.VersionBlockTail[1] = uint8_t(ecuVersion);
            if (TScreenProtocol *fuel = Windows.ScreenInSlot(SlotFuel).Screen) fuel->ReadInjectorScales();
        }
        compare(SupportedOlderModels);
    }
    if (IsNewerModel(p.VersionBlockImage[0])) compare(SupportedNewerModels);
}

bool TDMVyk1::AskPassword(QString &Entered)
{
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    for (;;) {
        const std::optional<QString> text = Dialogs().InputText(QStringLiteral("ECU Password"),
                                                                QStringLiteral("Enter a valid password"), QString(), true);
        if (!text) return false;
        if (fourDigits.match(*text).hasMatch()) {
            Entered = *text;
            return true;
        }
    }
}

void TDMVyk1::ComPort1GotConnection()
{
    TVykComPort &p = *ComPort1;
    if (!p.UnitAttached()) return;
    p.InitUnitVersion();
    emit EcuAttached();
    HideComWarning();

    const uint32_t ecuAddress = p.CurrentECUIP.Value();
    // Another ECU is judged by its identity, wherever it answers: the first one the
    // program meets, or one that is not the ECU the tune belongs to.
    const bool firstECU = !p.EcuOwnerKnown();
    const bool otherECU = !firstECU && !p.PendingWorkEcuAttached();
    const bool newECU = firstECU || otherECU;
    if (newECU) CheckNewECUVersion();

    // The lock: the stored password first, then the one the user enters.
    if (p.ECULocked(2, 2, Password)) {
        QString entered;
        if (AskPassword(entered)) p.ECULocked(2, 2, entered);
    }

    bool writeWhole = false;
    if (p.UnitLocked()) {
        Dialogs().Warning(QStringLiteral("This ECU is locked with a password"));
    } else {
        // Work made for another ECU is never sent to this one unasked: the tuner
        // decides, told both identities and what would be dropped.
        int values = 0;
        if (otherECU) UnsentWork(&values);
        const bool work = otherECU && (values > 0 || p.UnsentBytes() > 0 || TuneChangedWhileAway());
        bool read = false;
        if (work) {
            switch (Dialogs().YesNoCancel(OtherEcuQuestion(p.AttachedEcuText(), p.OwnerEcuText(), values))) {
            case quillon::TMsgResult::Yes: read = true; break;
            case quillon::TMsgResult::No: writeWhole = true; break;
            default:
                // Off line: nothing reaches this ECU, and the work stays for its own.
                InitialConnectionMade = true;
                ClosePleaseWait();
                SetComStatus(false);
                return;
            }
        } else {
            read = newECU && Dialogs().YesNo(QStringLiteral("Do you want to read from the ECU ?"));
            // Nothing was made for another ECU: the tune is edited against this one now.
            if (newECU) p.AdoptAttachedEcu();
        }
        if (read && BeginTransfer()) {
            if (RunRead()) {
                LoadedInjectScale1 = p.ParameterImage[LocInjectorScale - TVykComPort::ParameterFirstLoc];
                LoadedInjectScale2 = p.ParameterImage[LocInjectorScale2 - TVykComPort::ParameterFirstLoc];
            }
            FTransferRunning = false;
        }
        emit OnLineChecked(true);
        SetEcuReady(true);
        // What the fuel load source's settings mean follows the ECU now on line.
        AnnounceLoadSource(LocLoadSource1);
        emit ConnectionShown(true, QStringLiteral("On Line"));
        CurrentIPAddr = ecuAddress;
    }
    InitialConnectionMade = true;
    ClosePleaseWait();
    if (p.UnitLocked()) return;
    // The same ECU back: it may lack what was changed while it was away. (A new one
    // was asked to be read, or to take the whole tune.)
    const bool changedWhileAway = !newECU && TuneChangedWhileAway();
    std::optional<TVykComPort::TTuneImage> tuneWhenLeft;
    tuneWhenLeft.swap(FTuneWhenEcuLeft);
    const int writesLostMark = std::exchange(FTuneWritesLostMark, p.TuneWritesLost());
    if (writeWhole) WriteTuneToECU();
    if (newECU) {
        // Another ECU that did not become the tune's (its whole write refused) leaves
        // the tune's own ECU as far behind as when it went: what it held then is kept
        // for its return, which offers the changes as any return does.
        if (!p.PendingWorkEcuAttached()) {
            FTuneWhenEcuLeft = std::move(tuneWhenLeft);
            FTuneWritesLostMark = writesLostMark;
        } else {
            FTuneOpenedWhileAway = false;
        }
        return;
    }
    // A tune opened while the ECU was away is not in it: until the tune is written or
    // the ECU read, the ECU holds what it held when it went, and the windows say so.
    if (FTuneOpenedWhileAway && tuneWhenLeft && !FTuneEcuHolds) {
        FTuneEcuHolds = *tuneWhenLeft;
        AnnounceEcuTuneDiffers();
    }
    // A write that broke off says more than the changes made meanwhile: it is offered
    // first, and either answer settles both.
    bool settled = true;
    if (WriteUnfinished) OfferToFinishWrite();
    // Kept off line, the ECU is still behind the tune it left: it is offered again when
    // it is back.
    else if (changedWhileAway && !OfferToSendChanges()) {
        FTuneWhenEcuLeft = std::move(tuneWhenLeft);
        settled = false;
    }
    if (settled) FTuneOpenedWhileAway = false;
}

void TDMVyk1::NoteEcuLeaving()
{
    // Only an ECU that was in use leaves a tune behind; a second notice (the link
    // lost, then taken off line) keeps the first.
    if (FEcuReady && !FTuneWhenEcuLeft) FTuneWhenEcuLeft = ComPort1->TuneImage();
}

int TDMVyk1::UnsentChoices() const
{
    int n = 0;
    for (const TWindowRegistry::TScreenEntry &e : Windows.Screens()) n += e.Screen->UnsentChoices();
    return n;
}

void TDMVyk1::SettleUnsentChoices(bool Send)
{
    for (const TWindowRegistry::TScreenEntry &e : Windows.Screens()) e.Screen->SettleUnsentChoices(Send);
}

QString TDMVyk1::UnsentChoicesQuestion()
{
    return QStringLiteral("Choices shown in red on the screens have not been sent to the ECU: the ECU still holds "
                          "its own values.\n\nDo you want to send them to the ECU before quitting ?");
}

QStringList TDMVyk1::UnsentWork(int *Values) const
{
    QStringList out;
    int values = 0;
    for (const TWindowRegistry::TScreenEntry &e : Windows.Screens()) {
        int n = 0;
        out << e.Screen->UnsentWork(&n);
        values += n;
    }
    if (Values) *Values = values;
    return out;
}

QString TDMVyk1::UnsentWorkText(int Values)
{
    if (Values <= 0) return {};
    return Values == 1 ? QStringLiteral("1 change not in the ECU") : QStringLiteral("%1 changes not in the ECU").arg(Values);
}

void TDMVyk1::AnnounceUnsentWork()
{
    FUnsentAnnounceDue = false;
    int values = 0;
    UnsentWork(&values);
    if (values == FUnsentWorkShown) return;
    FUnsentWorkShown = values;
    emit UnsentWorkChanged(values);
}

bool TDMVyk1::SendUnsentWork()
{
    TVykComPort &p = *ComPort1;
    if (p.UnsentBytes() == 0) return true;
    if (!p.UnitAttached() || FTransferRunning) return false;
    const bool done = quillon::bound::SendUnsentWork(p);
    AnnounceUnsentWork();
    // Work made for another ECU is kept from this one: the tuner is told why nothing went.
    if (!done && p.OtherEcuAttached()) p.TellOtherEcuKeepsChanges();
    return done;
}

bool TDMVyk1::DropUnsentWork()
{
    TVykComPort &p = *ComPort1;
    int values = 0;
    const QStringList items = UnsentWork(&values);
    if (values == 0 && p.UnsentBytes() == 0) return true;
    if (FTransferRunning) return false;
    // What the ECU holds is only known of an ECU on line (taken off line, the link
    // still names the ECU it last had).
    if (!p.UnitAttached() || !p.ComPortOpen()) {
        Dialogs().Warning(DropUnsentOffLineText());
        return false;
    }
    // Another ECU's values are not what the changes replace: nothing is dropped. An ECU
    // that does not say who it is did not answer.
    if (!p.PendingWorkEcuConfirmed()) {
        if (p.AttachedEcuText().isEmpty()) Dialogs().Warning(DropUnsentUnansweredText(values));
        else Dialogs().Warning(DropUnsentOtherEcuText(p.AttachedEcuText(), p.OwnerEcuText()));
        return false;
    }
    if (!Dialogs().YesNo(DropUnsentWorkQuestion(items, values))) return false;
    const bool done = quillon::bound::DropUnsentWork(p);
    ReadAllScreenBuffers();
    AnnounceUnsentWork();
    if (!done) {
        UnsentWork(&values);
        Dialogs().Warning(DropUnsentUnansweredText(values));
    }
    return done;
}

namespace {
// The first few lines of a list, and how many more there are.
QString ItemLines(const QStringList &Items)
{
    constexpr int kShown = 12;
    QStringList lines = Items.mid(0, kShown);
    if (Items.size() > kShown) lines << QStringLiteral("and %1 more").arg(Items.size() - kShown);
    return lines.join(QLatin1Char('\n'));
}
} // namespace

QString TDMVyk1::ReplaceUnsentWorkQuestion(const QStringList &Items, int Values, const QString &What)
{
    return QStringLiteral("%1 will replace %2 the ECU does not hold yet (shown in red):\n%3\n\nDo you want to "
                          "continue ?")
        .arg(What, UnsentWorkText(Values).section(QLatin1Char(' '), 0, 1), ItemLines(Items));
}

QString TDMVyk1::UnsentWorkQuitQuestion(const QStringList &Items, int Values, bool CanSend)
{
    // One change is "it", more are "them".
    const QString them = Values == 1 ? QStringLiteral("it") : QStringLiteral("them");
    const QString says = QStringLiteral("%1 shown in red on the screens: the ECU does not hold %2 yet.\n%3\n\n")
                             .arg(UnsentWorkText(Values), them, ItemLines(Items));
    return says + (CanSend ? QStringLiteral("Do you want to send %1 to the ECU before quitting ?").arg(them)
                           : QStringLiteral("Do you want to quit all the same ?"));
}

bool TDMVyk1::SendUnsentWorkBeforeQuit()
{
    TVykComPort &p = *ComPort1;
    int before = 0;
    UnsentWork(&before);
    FRefusalsGathered.emplace();
    const bool done = SendUnsentWork();
    std::vector<quillon::gate::TBreach> refused = std::move(*FRefusalsGathered);
    FRefusalsGathered.reset();
    if (done) return true;
    // Another ECU on the line was told why it takes none of it (SendUnsentWork).
    if (p.OtherEcuAttached()) return false;
    int left = 0;
    const QStringList items = UnsentWork(&left);
    QStringList why;
    if (!refused.empty()) {
        // The refusal's own words, without its head (some of the changes may have gone).
        QString reason = TVykComPort::RefusalHead(refused, 0).mid(TVykComPort::NotSentHead(0).size());
        if (!reason.isEmpty()) reason[0] = reason[0].toUpper();
        why << reason << ListedText(refused.size()) << RefusedBeforeQuitText();
        if (TVykComPort::RefusalAsksRead(refused)) why << TVykComPort::ReadEcuFirstText();
    }
    const bool unanswered = refused.empty() || !p.UnitAttached();
    if (unanswered) why << NotAnsweredBeforeQuitText();
    Dialogs().Warning(NotSentBeforeQuitText(items, std::max(left, 1), std::max(before - left, 0), unanswered,
                                            why.join(QLatin1Char('\n'))));
    return false;
}

QString TDMVyk1::NotSentBeforeQuitText(const QStringList &Items, int Values, int Went, bool Unanswered, const QString &Why)
{
    // Unanswered, a write may have landed all the same: only what the ECU confirmed is
    // said to have gone.
    const QString went = QStringLiteral("%1 went to the ECU; ")
                             .arg(Went == 1 ? QStringLiteral("1 change") : QStringLiteral("%1 changes").arg(Went));
    const QString rest = Unanswered ? QStringLiteral("the ECU did not confirm the rest") : QStringLiteral("the rest was not sent");
    QString head = Went > 0 ? went + rest
                            : (Unanswered ? QStringLiteral("The ECU did not confirm them") : QStringLiteral("Nothing was sent to the ECU"));
    return QStringLiteral("%1: %2 stay shown in red on the screens, and the program stays open.\n%3\n\n%4")
        .arg(head, UnsentWorkText(Values), ItemLines(Items), Why);
}

QString TDMVyk1::RefusedBeforeQuitText()
{
    return QStringLiteral("Mend them and send again, drop the changes (Drop Changes), or quit without sending them.");
}

QString TDMVyk1::NotAnsweredBeforeQuitText()
{
    return QStringLiteral("The ECU did not answer: it may hold them or not. Send them again once it answers, or quit "
                          "without sending them.");
}

QString TDMVyk1::DropUnsentWorkQuestion(const QStringList &Items, int Values)
{
    return QStringLiteral("Drop %1 the ECU does not hold (shown in red)?\n%2\n\nThe screens will show what the ECU "
                          "holds instead.")
        .arg(UnsentWorkText(Values).section(QLatin1Char(' '), 0, 1), ItemLines(Items));
}

QString TDMVyk1::DropUnsentOffLineText()
{
    return QStringLiteral("The ECU is not on line: what it holds is not known. The changes stay shown in red, to send "
                          "or to drop once it is back.");
}

QString TDMVyk1::DropUnsentOtherEcuText(const QString &Attached, const QString &Owner)
{
    return QStringLiteral("Another ECU answers: %1. The changes were made for %2: this ECU does not hold what they "
                          "replace, and nothing was dropped. They stay shown in red, to send or to drop once their "
                          "ECU is back.")
        .arg(Attached.isEmpty() ? QStringLiteral("its identity not known") : Attached,
             Owner.isEmpty() ? QStringLiteral("another ECU") : Owner);
}

QString TDMVyk1::DropUnsentUnansweredText(int Values)
{
    return QStringLiteral("The ECU did not answer: %1 still shown in red, to send or to drop once it answers.")
        .arg(UnsentWorkText(std::max(Values, 1)));
}

bool TDMVyk1::AcceptReplacingUnsentWork(const QString &What)
{
    int values = 0;
    const QStringList items = UnsentWork(&values);
    if (values == 0) return true;
    return Dialogs().YesNo(ReplaceUnsentWorkQuestion(items, values, What));
}

bool TDMVyk1::EcuHoldsOtherTune() const { return FTuneEcuHolds && !ComPort1->TuneMatches(*FTuneEcuHolds, true); }

QString TDMVyk1::EcuHoldsOtherTuneText()
{
    return QStringLiteral("The ECU holds other values until Write To ECU");
}

QString TDMVyk1::EcuHoldsOtherTuneQuestion(bool CanWrite)
{
    const QString says = QStringLiteral("The ECU holds other values than the tune shown: the tune opened reaches the "
                                        "ECU only with Write To ECU.\n\n");
    return says + (CanWrite ? QStringLiteral("Do you want to write the tune to the ECU now ?")
                            : QStringLiteral("Do you want to quit all the same ?"));
}

void TDMVyk1::EcuHoldsTuneShown()
{
    FTuneEcuHolds.reset();
    AnnounceEcuTuneDiffers();
}

void TDMVyk1::AnnounceEcuTuneDiffers()
{
    const bool differs = EcuHoldsOtherTune();
    if (differs == FEcuTuneDiffersShown) return;
    FEcuTuneDiffersShown = differs;
    emit EcuTuneDiffersChanged(differs);
}

bool TDMVyk1::TuneChangedWhileAway() const
{
    // A change the ECU did not take as it went away (before the link noticed) is in
    // the tune kept then, but not in the ECU.
    return FTuneWhenEcuLeft && (!ComPort1->TuneMatches(*FTuneWhenEcuLeft, true) ||
                                ComPort1->TuneWritesLost() != FTuneWritesLostMark);
}

namespace {
// The values a refusal's message names itself; the list window holds them all.
constexpr size_t kNamedInMessage = 5;
} // namespace

QString TDMVyk1::ChangedWhileAwayQuestion()
{
    return QStringLiteral("The ECU is on line again, but the tune was changed while the ECU was off line: the ECU "
                          "does not hold those changes, and the screens may show values the ECU does not hold.\n\n"
                          "Yes: send the changes to the ECU.\n"
                          "No: read the tune the ECU holds now.\n"
                          "Cancel: leave the ECU as it is.");
}

QString TDMVyk1::OtherTuneInEcuQuestion(const QStringList &Parts)
{
    return QStringLiteral("The ECU is on line again, the same ECU, but it holds another tune where the changes made "
                          "while it was off line go: %1 %2 other values than before it went off line.\n\n"
                          "Yes: read the tune the ECU holds now (the changes not in the ECU are dropped).\n"
                          "No: send the changes over the ECU's tune.\n"
                          "Cancel: stay off line.")
        .arg(ItemLines(Parts).replace(QLatin1Char('\n'), QStringLiteral(", ")),
             Parts.size() == 1 ? QStringLiteral("holds") : QStringLiteral("hold"));
}

bool TDMVyk1::OfferToSendChanges()
{
    if (!EcuCommandsEnabled()) return true;
    // The changes go over what the ECU holds around them: where that is not what it held
    // before it went (re-flashed with another tune), the tuner decides.
    if (ComPort1->UnsentBytes() > 0) {
        const std::optional<QStringList> other = ComPort1->PendingPartsChangedSinceLoss();
        if (other && !other->isEmpty()) {
            switch (Dialogs().YesNoCancel(OtherTuneInEcuQuestion(*other))) {
            case quillon::TMsgResult::Yes: ReadTuneFromECU(false); break;
            case quillon::TMsgResult::No: SendChangesMadeWhileAway(); break;
            default:
                ComPort1->ForgetEcuHeldSinceLoss();
                SetComStatus(false);
                return false;
            }
            return true;
        }
    }
    switch (Dialogs().YesNoCancel(ChangedWhileAwayQuestion())) {
    case quillon::TMsgResult::Yes: SendChangesMadeWhileAway(); break;
    case quillon::TMsgResult::No: ReadTuneFromECU(false); break;
    default: break;
    }
    return true;
}

void TDMVyk1::SendChangesMadeWhileAway()
{
    // The changes themselves, not a whole tune: the rest of the tune is the ECU's
    // already. A change the link does not hold as such (a tune opened while the ECU was
    // away, with or without changes made after it) needs the whole tune.
    if (ComPort1->UnsentBytes() > 0 && !FTuneOpenedWhileAway) SendUnsentWork();
    else WriteTuneToECU();
}

QString TDMVyk1::OtherEcuQuestion(const QString &Attached, const QString &Owner, int Values)
{
    const QString changes = Values <= 0   ? QStringLiteral("the tune was changed")
                            : Values == 1 ? QStringLiteral("1 change was made")
                                          : QStringLiteral("%1 changes were made").arg(Values);
    return QStringLiteral("Another ECU answers: %1; %2 for %3.\n\n"
                          "Yes: read this ECU (the changes not in the ECU are dropped).\n"
                          "No: write the whole tune into this ECU.\n"
                          "Cancel: stay off line.")
        .arg(Attached.isEmpty() ? QStringLiteral("its identity not known") : Attached, changes,
             Owner.isEmpty() ? QStringLiteral("another ECU") : Owner);
}

QString TDMVyk1::OtherEcuNotWrittenText(const QStringList &Named, size_t Count, const QString &Attached,
                                        const QString &Owner)
{
    QString text = QStringLiteral("The tune was not written to the ECU: it holds values no entry could give.\n") +
                   Named.join(QLatin1Char('\n'));
    if (Count > size_t(Named.size()))
        text += QStringLiteral("\n... and %1 more.").arg(Count - size_t(Named.size()));
    return text + QLatin1Char('\n') + ListedText(Count) +
           QStringLiteral("\nNothing was sent to this ECU (%1): it keeps its own tune. The tune and its changes stay "
                          "for %2, shown in red; correct the values, then Write To ECU again.")
               .arg(Attached.isEmpty() ? QStringLiteral("its identity not known") : Attached,
                    Owner.isEmpty() ? QStringLiteral("another ECU") : Owner);
}

QString TDMVyk1::BreachNamed(const quillon::gate::TBreach &Breach) const
{
    const std::optional<TShownSetting> shown = ShownSetting(Breach);
    if (!shown) return Breach.Text();
    QString where = shown->Screen;
    if (!shown->Page.isEmpty() && shown->Page != shown->Label) where += QStringLiteral(" > ") + shown->Page;
    QString what = shown->Label;
    if (!shown->Cell.isEmpty()) what += QLatin1Char(' ') + shown->Cell;
    return QStringLiteral("%1, %2 holds %3, outside %4").arg(where, what, shown->Value, shown->Range);
}

QString TDMVyk1::UnfinishedWriteQuestion()
{
    return QStringLiteral("The ECU is on line again, but the last write to it did not finish: the ECU may hold "
                          "part of the old tune and part of the new one.\n\n"
                          "Yes: write the tune to the ECU again.\n"
                          "No: read the tune the ECU holds now.\n"
                          "Cancel: leave the ECU as it is.");
}

void TDMVyk1::OfferToFinishWrite()
{
    if (!WriteUnfinished || !EcuCommandsEnabled()) return;
    switch (Dialogs().YesNoCancel(UnfinishedWriteQuestion())) {
    case quillon::TMsgResult::Yes: WriteTuneToECU(); break;
    case quillon::TMsgResult::No: ReadTuneFromECU(false); break;
    default: break;
    }
}

void TDMVyk1::ComPort1ChangeECU(uint16_t UnitType, uint8_t ECUVersion)
{
    for (const TScreenSlot slot : ChangeECUOrder)
        if (TScreenProtocol *s = Windows.ScreenInSlot(slot).Screen) s->InitializeForm(UnitType, ECUVersion);
    // The fuel load source's lists and headings follow the new model and version.
    AnnounceLoadSource(LocLoadSource1);
}

void TDMVyk1::ComPort1ChangeFeatures(uint16_t UnitType, uint16_t Features)
{
    (void)UnitType;
    (void)Features;
    ChangeFeatures();
}

void TDMVyk1::ChangeFeatures()
{
    for (const TScreenSlot slot : FeatureOrder)
        if (TScreenProtocol *s = Windows.ScreenInSlot(slot).Screen) s->ChangeFeatures();
}

void TDMVyk1::ComPort1LostConnection()
{
    TVykComPort &p = *ComPort1;
    NoteEcuLeaving();
    SetEcuReady(false);
    // No map shows a live point the engine is no longer known to be at.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *grid = qobject_cast<TVykGrid *>(w)) grid->DropLiveMarks();
    emit VersionTextChanged(QStringLiteral("OFF LINE"));
    emit ConnectionShown(false, QStringLiteral("Off Line"));
    emit OnLineChecked(false);
    SetComStatus(false);
    p.SetUnitType(161);
    p.SetAutoConnect(true);
    ShowComWarning(QStringLiteral("Communication Lost"));
}

void TDMVyk1::ComPort1NoConnection(bool &AutoConnect)
{
    AutoConnect = InitialConnectionMade;
    SetComStatus(InitialConnectionMade);
}

// ---------------------------------------------------------------- whole-tune transfers

QString TDMVyk1::TransferRunningMessage()
{
    return QStringLiteral("A transfer with the ECU is running. Wait until it has finished.");
}

bool TDMVyk1::RefuseWhileTransferring()
{
    if (!FTransferRunning) return false;
    Dialogs().Warning(TransferRunningMessage());
    return true;
}

bool TDMVyk1::BeginTransfer()
{
    if (FTransferRunning) return false;
    FTransferRunning = true;
    // One transfer at a time: the commands stay disabled until this one is done.
    AnnounceEcuCommands();
    return true;
}

void TDMVyk1::EndTransfer()
{
    FTransferRunning = false;
    // The link may have gone while the transfer ran: the commands follow it, not
    // what they were before.
    const TVykComPort &p = *ComPort1;
    if (!p.ComPortOpen() || !p.UnitAttached() || p.UnitLocked()) FEcuReady = false;
    AnnounceEcuCommands();
    ClosePleaseWait();
}

bool TDMVyk1::RunRead()
{
    TVykComPort &p = *ComPort1;
    ShowPleaseWait(LoadingMessage);
    const bool updated = p.ECUUpdated();
    const bool ok = p.GetECUMem(false);
    emit TuneFileCaptionChanged(QStringLiteral("No File"));
    emit TuneReadFromEcu();
    CheckLoadSources();
    ReadAllScreenBuffers();
    if (ok) {
        EcuHoldsTuneShown();
        p.SetECUUpdated(false);
        // The image is the ECU's whole tune again, whatever a failed write left there.
        WriteUnfinished = false;
        return true;
    }
    // Part of the image is the ECU's and part what was there before: it is neither
    // the ECU's tune nor the file's, so it may not be written back as either.
    p.AlreadyReadFromECU = false;
    p.AlreadyReadFromFile = false;
    p.SetECUUpdated(updated);
    ClosePleaseWait();
    Dialogs().Error(QStringLiteral("Reading from the ECU failed: not every block of the tune was read.\n"
                                   "The maps shown are incomplete. Read from the ECU again, or open a tune file, "
                                   "before writing to the ECU."));
    return false;
}

void TDMVyk1::TellBreaches(const QString &Title, std::vector<quillon::gate::TBreach> List)
{
    BreachTitle = Title;
    Breaches = std::move(List);
    emit BreachesTold();
}

bool TDMVyk1::ReadTuneFromECU() { return ReadTuneFromECU(true); }

bool TDMVyk1::ReadTuneFromECU(bool AskAboutUnsent)
{
    TVykComPort &p = *ComPort1;
    if (!p.ApdComPort()->IsBound()) return false;
    // What the ECU does not hold yet goes with the read: the tuner says so first
    // (unless the read is the answer to a question that said so).
    if (AskAboutUnsent && !FTransferRunning && !AcceptReplacingUnsentWork(QStringLiteral("Read From ECU"))) return false;
    if (!BeginTransfer()) return false;
    const bool ok = RunRead();
    EndTransfer();
    // The ECU holds what it holds: the image shows it, and says what no entry could give.
    if (ok) {
        auto breaches = quillon::gate::CheckImage(quillon::gate::PartsOf(p));
        if (!breaches.empty()) {
            const QString title =
                QStringLiteral("The ECU holds values no entry could give. Correct them before writing to the ECU.");
            const size_t count = breaches.size();
            TellBreaches(title, std::move(breaches));
            Dialogs().Warning(title + QLatin1Char('\n') + ListedText(count));
        }
    }
    return ok;
}

QString TDMVyk1::TuneWriteStoppedText(const std::vector<TVykComPort::TTunePart> &Parts, size_t Refused)
{
    // Each part as it went: whole, some of its blocks (the ECU holds those), or none.
    QStringList went, partly, stopped;
    for (const TVykComPort::TTunePart &part : Parts) {
        if (part.Sent) went << part.Name;
        else if (part.BlocksTaken > 0)
            partly << QStringLiteral("%1: %2 of %3 blocks").arg(part.Name).arg(part.BlocksTaken).arg(part.Blocks);
        else stopped << part.Name;
    }
    const QString at = !partly.isEmpty()  ? partly.front().section(QLatin1Char(':'), 0, 0)
                       : !stopped.isEmpty() ? stopped.front()
                                            : QStringLiteral("the write's last commands");
    QString text = QStringLiteral("Writing to the ECU failed: it stopped at %1 (%2).\nWritten: %3.\n")
                       .arg(at, Refused ? QStringLiteral("refused") : QStringLiteral("not taken"),
                            !went.isEmpty()     ? went.join(QStringLiteral(", "))
                            : !partly.isEmpty() ? QStringLiteral("nothing whole")
                                                : QStringLiteral("nothing"));
    if (!partly.isEmpty()) text += QStringLiteral("Partly written: %1.\n").arg(partly.join(QStringLiteral(", ")));
    if (!stopped.isEmpty()) text += QStringLiteral("Not written: %1.\n").arg(stopped.join(QStringLiteral(", ")));
    else if (partly.isEmpty()) text += QStringLiteral("Not written: the write's last commands.\n");
    return text + QStringLiteral("The ECU may hold part of the old tune and part of the new one. What was not written is "
                                 "kept as changes not in the ECU. Write to the ECU again.");
}

bool TDMVyk1::WriteTuneToECU()
{
    TVykComPort &p = *ComPort1;
    if (FTransferRunning) return false;
    if (!p.AlreadyReadFromECU && !p.AlreadyReadFromFile) {
        Dialogs().Warning(QStringLiteral("Cannot write a blank map to the ECU"));
        return false;
    }
    // Never send a value no typed entry could give, unless the ECU already holds it:
    // the link's own rule over the whole write, asked before anything goes.
    if (auto breaches = p.TuneWriteRefusals(); !breaches.empty()) {
        const QString title = QStringLiteral("The tune was not written to the ECU: it holds values no entry could give.");
        const size_t count = breaches.size();
        if (p.OtherEcuAttached()) {
            // Reading this ECU would drop the changes the tuner asked to write into it:
            // the message names what stopped the write and says nothing went.
            QStringList named;
            for (size_t i = 0; i < breaches.size() && i < kNamedInMessage; ++i) named << BreachNamed(breaches[i]);
            const QString text = OtherEcuNotWrittenText(named, count, p.AttachedEcuText(), p.OwnerEcuText());
            TellBreaches(title, std::move(breaches));
            Dialogs().Error(text);
            return false;
        }
        // Where the ECU's values are not known, it may hold them: a read tells.
        const bool unknown =
            std::any_of(breaches.begin(), breaches.end(), [](const quillon::gate::TBreach &b) { return b.EcuUnknown; });
        TellBreaches(title, std::move(breaches));
        Dialogs().Error(title + QLatin1Char('\n') + ListedText(count) +
                        (unknown ? QLatin1Char('\n') + TVykComPort::ReadEcuFirstText() : QString()));
        return false;
    }
    if (p.ECUModel() == 100)
        Dialogs().Warning(QStringLiteral("This is an OEM Plug and Play ECU. Only Fuel and Ignition MAPS will be written"));
    if (!BeginTransfer()) return false;
    ShowPleaseWait(WritingMessage);
    const bool updated = p.ECUUpdated();
    // The first block written stamps the update time; a write that then fails did
    // not update the ECU, so the time shown stays what it was.
    const QString shownUpdate = p.UpdateLable ? p.UpdateLable->Caption() : QString();
    FWritingTune = true;
    FTuneWriteRefused = 0;
    FTuneWriteRefusedUnknown = false;
    const bool ok = p.SetECUMem(false);
    FWritingTune = false;
    EndTransfer();
    WriteUnfinished = !ok;
    // The write puts the restriction level's rev limits into the image: the screens
    // show what was sent.
    ReadAllScreenBuffers();
    if (ok) {
        // The ECU holds the tune now: quitting loses nothing.
        p.SetECUUpdated(false);
        EcuHoldsTuneShown();
        if (!p.RevLimitsCapped().isEmpty())
            Dialogs().Warning(QStringLiteral("The ECU's level caps its rev limits: these settings were written, and are "
                                             "now held, as follows.\n") +
                              p.RevLimitsCapped().join(QLatin1Char('\n')));
    } else {
        p.SetECUUpdated(updated);
        if (p.UpdateLable) p.UpdateLable->SetCaption(shownUpdate);
        Dialogs().Error(TuneWriteStoppedText(p.LastTuneWriteParts(), FTuneWriteRefused) +
                        (FTuneWriteRefused ? QLatin1Char('\n') + ListedText(FTuneWriteRefused) : QString()) +
                        (FTuneWriteRefusedUnknown ? QLatin1Char('\n') + TVykComPort::ReadEcuFirstText() : QString()));
    }
    return ok;
}
