// The data module's connection handlers and the whole-tune transfers: what the
// program does when an ECU comes, changes or goes, and "Read From ECU" / "Write To
// ECU" under the please-wait window.

#include "DMVyk1.h"

#include <QRegularExpression>

#include "FrmMain.h"
#include "FrmWarning.h"
#include "ScreenProtocol.h"
#include "UdpEndpoint.h"

namespace {

// Where the newer firmware's software is found.
const QString MakerWebAddress = QStringLiteral("the VYK web site");

const QString LoadingMessage = QStringLiteral("Please Wait While Loading From ECU");
const QString WritingMessage = QStringLiteral("Please Wait While Writing to ECU");

// The ECU screens, in the orders the handlers walk them.
const char *const ChangeECUOrder[] = {"TfrmAuxilaries", "TfrmAuxOutputs", "TfrmTempCal",
                                      "TfrmSetup",      "TfrmFuelTune",   "TfrmIgnitionTune"};
const char *const ReadBufferOrder[] = {"TfrmSetup",      "TfrmFuelTune",   "TfrmIgnitionTune",
                                       "TfrmAuxilaries", "TfrmAuxOutputs", "TfrmTempCal"};
const char *const FeatureOrder[] = {"TfrmSetup", "TfrmAuxilaries", "TfrmAuxOutputs"};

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

// ---------------------------------------------------------------- window helpers

void TDMVyk1::ShowPleaseWait(const QString &Message)
{
    if (Tfrmwarning *w = WarningForm()) {
        w->Warningmessage = Message;
        if (w->isVisible()) w->FormShow(); // already up: the new text, the bar from the start
        else w->show();
    }
}

void TDMVyk1::ClosePleaseWait()
{
    if (Tfrmwarning *w = WarningForm()) w->close();
}

void TDMVyk1::ShowComWarning(const QString &Text)
{
    TfrmComWarn *w = ComWarnForm();
    if (!w || w->isVisible()) return;
    w->Label1->setText(Text);
    w->show();
}

void TDMVyk1::HideComWarning()
{
    if (TfrmComWarn *w = ComWarnForm(); w && w->isVisible()) w->hide();
}

void TDMVyk1::ReadAllScreenBuffers()
{
    for (const char *name : ReadBufferOrder)
        if (TScreenProtocol *s = Windows.Screen(QString::fromLatin1(name))) s->ReadECUBuffer();
}

// ---------------------------------------------------------------- on line / off line

void TDMVyk1::SetComStatus(bool ST_Online)
{
    TVykComPort &p = *ComPort1;
    TfrmMain *main = MainForm();
    if (ST_Online) {
        p.SetComPortOpen(true);
        p.ResetConnection();
        if (main) main->OnLine1->setChecked(p.UnitAttached());
        return;
    }
    p.SetComPortOpen(false);
    p.SetUnitAttached(false);
    p.SetAutoConnect(false);
    if (!main) return;
    main->OnLine1->setChecked(false);
    main->ReadFromECU1->setEnabled(false);
    main->SaveToECU1->setEnabled(false);
    main->ECUConnected->SetActive(false);
    main->Label4->setText(QStringLiteral("Off Line"));
}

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
            if (TScreenProtocol *fuel = Windows.Screen(QStringLiteral("TfrmFuelTune"))) fuel->ReadInjectorScales();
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
    TfrmMain *main = MainForm();
    if (main) main->FormActivate();
    HideComWarning();

    const uint32_t ecuAddress = p.CurrentECUIP.Value();
    const bool newECU = ecuAddress != CurrentIPAddr;
    if (newECU) CheckNewECUVersion();

    // The lock: the stored password first, then the one the user enters.
    if (p.ECULocked(2, 2, Password)) {
        QString entered;
        if (AskPassword(entered)) p.ECULocked(2, 2, entered);
    }

    if (p.UnitLocked()) {
        Dialogs().Warning(QStringLiteral("This ECU is locked with a password"));
    } else {
        if (newECU && Dialogs().YesNo(QStringLiteral("Do you want to read from the ECU ?"))) {
            FTransferRunning = true;
            ShowPleaseWait(LoadingMessage);
            p.GetECUMem(false);
            if (main) main->Label10->setText(QStringLiteral("No File"));
            LoadedInjectScale1 = p.ParameterImage[LocInjectorScale - TVykComPort::ParameterFirstLoc];
            LoadedInjectScale2 = p.ParameterImage[LocInjectorScale2 - TVykComPort::ParameterFirstLoc];
            ReadAllScreenBuffers();
            FTransferRunning = false;
        }
        if (main) {
            main->OnLine1->setChecked(true);
            main->ReadFromECU1->setEnabled(true);
            main->SaveToECU1->setEnabled(true);
        }
        if (TScreenProtocol *setup = Windows.Screen(QStringLiteral("TfrmSetup"))) setup->LoadSource1AfterReadFromECU();
        if (main) {
            main->ECUConnected->SetActive(true);
            main->Label4->setText(QStringLiteral("On Line"));
        }
        CurrentIPAddr = ecuAddress;
    }
    InitialConnectionMade = true;
    ClosePleaseWait();
}

void TDMVyk1::ComPort1ChangeECU(uint16_t UnitType, uint8_t ECUVersion)
{
    for (const char *name : ChangeECUOrder)
        if (TScreenProtocol *s = Windows.Screen(QString::fromLatin1(name))) s->InitializeForm(UnitType, ECUVersion);
}

void TDMVyk1::ComPort1ChangeFeatures(uint16_t UnitType, uint16_t Features)
{
    (void)UnitType;
    (void)Features;
    ChangeFeatures();
}

void TDMVyk1::ChangeFeatures()
{
    for (const char *name : FeatureOrder)
        if (TScreenProtocol *s = Windows.Screen(QString::fromLatin1(name))) s->ChangeFeatures();
}

void TDMVyk1::ComPort1LostConnection()
{
    TVykComPort &p = *ComPort1;
    if (TfrmMain *main = MainForm()) {
        main->ReadFromECU1->setEnabled(false);
        main->SaveToECU1->setEnabled(false);
        main->lbVersion->setText(QStringLiteral("OFF LINE"));
        main->ECUConnected->SetActive(false);
        main->OnLine1->setChecked(false);
    }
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

bool TDMVyk1::BeginTransfer()
{
    if (FTransferRunning) return false;
    FTransferRunning = true;
    // One transfer at a time: the commands stay disabled until this one is done.
    if (TfrmMain *main = MainForm()) {
        FCommandsWereEnabled = {main->ReadFromECU1->isEnabled(), main->SaveToECU1->isEnabled()};
        main->ReadFromECU1->setEnabled(false);
        main->SaveToECU1->setEnabled(false);
    }
    return true;
}

void TDMVyk1::EndTransfer()
{
    if (TfrmMain *main = MainForm()) {
        main->Label10->setText(QStringLiteral("No File"));
        main->ReadFromECU1->setEnabled(FCommandsWereEnabled.first);
        main->SaveToECU1->setEnabled(FCommandsWereEnabled.second);
    }
    ClosePleaseWait();
    FTransferRunning = false;
}

void TDMVyk1::ReadTuneFromECU()
{
    TVykComPort &p = *ComPort1;
    if (!p.ApdComPort()->IsBound() || !BeginTransfer()) return;
    ShowPleaseWait(LoadingMessage);
    p.GetECUMem(false);
    ReadAllScreenBuffers();
    p.SetECUUpdated(false);
    EndTransfer();
}

void TDMVyk1::WriteTuneToECU()
{
    TVykComPort &p = *ComPort1;
    if (FTransferRunning) return;
    if (!p.AlreadyReadFromECU && !p.AlreadyReadFromFile) {
        Dialogs().Warning(QStringLiteral("Cannot write a blank map to the ECU"));
        return;
    }
    if (p.ECUModel() == 100)
        Dialogs().Warning(QStringLiteral("This is an OEM Plug and Play ECU. Only Fuel and Ignition MAPS will be written"));
    if (!BeginTransfer()) return;
    ShowPleaseWait(WritingMessage);
    p.SetECUMem(false);
    EndTransfer();
}
