// The data module's connection handlers against the simulator on loopback: a new
// ECU (version messages, lock, the read question), a locked ECU, an invalid model,
// a lost and found ECU, and the injector-scale fix of older firmware.

#include "ShellWindowsFixture.h"

#include <QDialog>

using namespace shelltest;
using quillon::TMsgResult;

namespace {

const QString ReadQuestion = QStringLiteral("Do you want to read from the ECU ?");
const QString Locked = QStringLiteral("This ECU is locked with a password");

} // namespace

class ConnectionTest : public ShellFixture
{
protected:
    void SetUpEcu(const char *Address, uint8_t Model = 161, uint8_t Version = 22, uint8_t Release = 0)
    {
        MakeSim(Address, Model, Version, Release);
        StartDM();
        CountConnections();
        StreamIdle();
    }
    bool OnLine()
    {
        return main().OnLine1->isChecked() && main().ReadFromECU1->isEnabled() && main().SaveToECU1->isEnabled()
               && main().ECUConnected->Active() && main().Label4->text() == "On Line";
    }
};

TEST_F(ConnectionTest, ANewEcuIsCheckedReadAndPutOnLine)
{
    SetUpEcu("127.0.4.2");
    dialogs.Answers.push_back(TMsgResult::Yes);
    // The please-wait window covers the read.
    bool waitShownDuringRead = false;
    port().OnProgress = [&](int, const QString &) { waitShownDuringRead |= WarningFormOf(*dm)->isVisible(); };
    ASSERT_TRUE(Connect());

    EXPECT_EQ(dialogs.Texts(), QStringList{ReadQuestion}); // supported firmware: no version message
    EXPECT_TRUE(waitShownDuringRead);
    EXPECT_FALSE(WarningFormOf(*dm)->isVisible());
    EXPECT_TRUE(port().AlreadyReadFromECU);
    EXPECT_GT(sim->CountRequests(21), 0); // block reads of the maps
    EXPECT_EQ(main().Label10->text(), "No File");
    EXPECT_TRUE(OnLine());
    EXPECT_EQ(dm->CurrentIPAddr, port().CurrentECUIP.Value());
    EXPECT_TRUE(dm->InitialConnectionMade);
    // The status labels the link writes: the version and the restriction level.
    EXPECT_EQ(main().lbVersion->text(), "161.22.0.1.");
    EXPECT_EQ(main().Label3->text(), "Lvl 3. BA");

    // The screens: initialised for the model once on connection and once by the
    // read, refreshed in the handler's order, then the load source re-applied.
    const QStringList init = Calls("InitializeForm");
    EXPECT_EQ(init.size(), 12) << init.join(' ').toStdString();
    EXPECT_EQ(init.mid(0, 6), (QStringList{"TfrmAuxilaries.InitializeForm(161,22)", "TfrmAuxOutputs.InitializeForm(161,22)",
                                           "TfrmTempCal.InitializeForm(161,22)", "TfrmSetup.InitializeForm(161,22)",
                                           "TfrmFuelTune.InitializeForm(161,22)", "TfrmIgnitionTune.InitializeForm(161,22)"}));
    EXPECT_EQ(Calls("ReadECUBuffer"),
              (QStringList{"TfrmSetup.ReadECUBuffer", "TfrmFuelTune.ReadECUBuffer", "TfrmIgnitionTune.ReadECUBuffer",
                           "TfrmAuxilaries.ReadECUBuffer", "TfrmAuxOutputs.ReadECUBuffer", "TfrmTempCal.ReadECUBuffer"}));
    // Once on line, after the refresh, the fuel load source is announced again: what
    // its settings mean follows the ECU.
    const QString announced = QStringLiteral("TfrmFuelTune.LoadSourceChanged(%1)").arg(TDMVyk1::LocLoadSource1);
    EXPECT_GT(calls.lastIndexOf(announced), calls.lastIndexOf(QStringLiteral("TfrmTempCal.ReadECUBuffer")));
}

TEST_F(ConnectionTest, ALoadSourceIsAnnouncedHoweverItChanges)
{
    StartDM();
    const QString fuel = QStringLiteral("TfrmFuelTune.LoadSourceChanged(%1)").arg(TDMVyk1::LocLoadSource1);
    const QString ign = QStringLiteral("TfrmFuelTune.LoadSourceChanged(%1)").arg(TDMVyk1::LocLoadSource2);
    // A write through the link's accessors (a screen's control), each screen told once.
    port().SetLoadSource1(4);
    QStringList everyScreen;
    for (const char *name : {"TfrmSetup", "TfrmIgnitionTune", "TfrmFuelTune", "TfrmDisplayGauges", "TfrmTempCal",
                             "TfrmAuxOutputs", "TfrmAuxilaries"})
        everyScreen << QStringLiteral("%1.LoadSourceChanged(%2)").arg(QLatin1String(name)).arg(TDMVyk1::LocLoadSource1);
    EXPECT_EQ(Calls("LoadSourceChanged"), everyScreen) << "in creation order";
    calls.clear();
    port().SetLoadSource1(4);
    port().SetLoadSource2(0);
    EXPECT_TRUE(Calls("LoadSourceChanged").isEmpty()) << "the same values again are no change";
    port().SetLoadSource2(2);
    EXPECT_EQ(Calls(ign).size(), 1);
    EXPECT_TRUE(Calls(fuel).isEmpty());
    calls.clear();
    // A tune replaced in the image (here: an empty one, which clears it).
    dm->ReadTuneFromFile(false, false);
    EXPECT_EQ(Calls(fuel).size(), 1);
    EXPECT_EQ(Calls(ign).size(), 1);
    calls.clear();
    // A model change announces the fuel load source, changed or not.
    dm->ComPort1ChangeECU(161, 22);
    EXPECT_EQ(Calls(fuel).size(), 1);
    EXPECT_GT(calls.indexOf(fuel), calls.indexOf(QStringLiteral("TfrmIgnitionTune.InitializeForm(161,22)")))
        << "after every screen took the model";
}

TEST_F(ConnectionTest, ReadDeclinedLeavesTheImageAndStillGoesOnLine)
{
    SetUpEcu("127.0.4.3");
    port().ParameterImage[100] = 0x5A;
    dialogs.Answers.push_back(TMsgResult::No);
    ASSERT_TRUE(Connect());
    EXPECT_EQ(dialogs.Texts(), QStringList{ReadQuestion});
    EXPECT_EQ(port().ParameterImage[100], 0x5A);
    EXPECT_FALSE(port().AlreadyReadFromECU);
    EXPECT_TRUE(Calls("ReadECUBuffer").isEmpty());
    EXPECT_TRUE(OnLine());
    // One model announcement per connection.
    EXPECT_EQ(Calls("TfrmSetup.InitializeForm").size(), 1);
}

TEST_F(ConnectionTest, FirmwareVersionMessages)
{
    struct Case { uint8_t model, version, release; const char *expected; };
    const Case cases[] = {
        {161, 22, 0, nullptr}, {161, 21, 9, "upgrade"}, {161, 23, 0, "newer"},
        {81, 15, 8, nullptr},  {81, 14, 3, "upgrade"},  {81, 15, 7, "upgrade"}, {81, 16, 0, "newer"},
    };
    int address = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("model %1 version %2.%3").arg(c.model).arg(c.version).arg(c.release).toStdString());
        TearDown();
        dialogs.Messages.clear();
        const QByteArray a = QStringLiteral("127.0.5.%1").arg(address++).toLatin1();
        SetUpEcu(a.constData(), c.model, c.version, c.release);
        ASSERT_TRUE(Connect());
        QStringList expected;
        if (c.expected)
            expected << (QString::fromLatin1(c.expected) == "newer" ? TDMVyk1::NewerFirmwareMessage()
                                                                   : TDMVyk1::UpgradeFirmwareMessage());
        expected << ReadQuestion;
        EXPECT_EQ(dialogs.Texts(), expected);
        if (c.expected) {
            EXPECT_EQ(dialogs.Messages[0].Kind, quillon::TMsgKind::Warning);
        }
    }
}

TEST_F(ConnectionTest, ALockedEcuStaysOffLineUntilTheRightPassword)
{
    SetUpEcu("127.0.4.4");
    quillon::ecusim::SetLockDigits(*sim, 4, 7, 1, 1);
    // Not four digits: asked again; then a wrong password.
    dialogs.Inputs = {"47", "47a1", "1234"};
    ASSERT_TRUE(Connect());
    EXPECT_EQ(dialogs.InputPrompts, (std::vector<QString>{"Enter a valid password", "Enter a valid password",
                                                          "Enter a valid password"}));
    EXPECT_EQ(dialogs.Texts(), QStringList{Locked});
    EXPECT_FALSE(OnLine());
    EXPECT_EQ(dm->CurrentIPAddr, 0u);
    EXPECT_FALSE(port().AlreadyReadFromECU);
    EXPECT_TRUE(dm->InitialConnectionMade);

    // Cancelling the prompt is the same as a wrong password.
    dialogs.Messages.clear();
    dialogs.InputPrompts.clear();
    port().OnGotConnection();
    EXPECT_EQ(dialogs.InputPrompts.size(), 1u);
    EXPECT_EQ(dialogs.Texts(), QStringList{Locked});

    // The right one unlocks it for this connection: the read question follows.
    dialogs.Messages.clear();
    dialogs.Inputs = {"4711"};
    dialogs.Answers.push_back(TMsgResult::No);
    port().OnGotConnection();
    EXPECT_EQ(dialogs.Texts(), QStringList{ReadQuestion});
    EXPECT_TRUE(OnLine());
    EXPECT_NE(dm->CurrentIPAddr, 0u);
}

TEST_F(ConnectionTest, AnInvalidModelNeverConnects)
{
    SetUpEcu("127.0.4.5", 80, 15, 8);
    port().ReconnectTimer()->start();
    // Two probes answered by model 80, each closing the link again.
    ASSERT_TRUE(WaitFor([&] { return sim->CountRequests(19) >= 2; }));
    port().ReconnectTimer()->stop();
    EXPECT_EQ(connections, 0);
    EXPECT_FALSE(port().UnitAttached());
    EXPECT_EQ(main().Label3->text(), "No ECU");
    EXPECT_FALSE(OnLine());
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(ConnectionTest, LostAndFoundAgainWithoutTheReadQuestion)
{
    SetUpEcu("127.0.4.6");
    port().WatchDogTimer()->setInterval(40);
    dialogs.Answers.push_back(TMsgResult::No);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(OnLine());
    calls.clear();

    // The ECU falls silent.
    stream->Stop();
    quillon::ecusim::Faults silent;
    silent.Silent = true;
    sim->SetFaults(silent);
    ASSERT_TRUE(WaitFor([&] { return ComWarnFormOf(*dm)->isVisible(); }));
    EXPECT_EQ(ComWarnFormOf(*dm)->Label1->text(), "Communication Lost");
    EXPECT_EQ(main().lbVersion->text(), "OFF LINE");
    EXPECT_FALSE(main().ECUConnected->Active());
    EXPECT_FALSE(main().OnLine1->isChecked());
    EXPECT_FALSE(main().ReadFromECU1->isEnabled());
    EXPECT_EQ(port().ECUModel(), 161);
    EXPECT_TRUE(port().AutoConnect());
    // The model did not change (161 before and after): the screens are left alone.
    EXPECT_TRUE(Calls("InitializeForm").isEmpty());

    // It comes back at the same address: on line without a question, the warning gone.
    sim->ClearFaults();
    StreamIdle();
    ASSERT_TRUE(Connect());
    EXPECT_EQ(dialogs.Texts(), QStringList{ReadQuestion});
    EXPECT_FALSE(ComWarnFormOf(*dm)->isVisible());
    EXPECT_TRUE(OnLine());
}

TEST_F(ConnectionTest, NoConnectionBeforeTheFirstOneGoesOffLine)
{
    MakeSim("127.0.4.7");
    StartDM();
    bool autoConnect = true;
    port().OnNoConnection(autoConnect);
    EXPECT_FALSE(autoConnect);
    EXPECT_FALSE(port().ComPortOpen());
    EXPECT_EQ(main().Label4->text(), "Off Line");
    // After a connection the link keeps searching.
    dm->InitialConnectionMade = true;
    port().OnNoConnection(autoConnect);
    EXPECT_TRUE(autoConnect);
    EXPECT_TRUE(port().ComPortOpen());
}

TEST_F(ConnectionTest, InjectorScalesFollowTheFirmwareOnceOnly)
{
    // A version-6 tune in the image; a model-81 ECU of version 7 connects.
    SetUpEcu("127.0.4.8", 81, 7, 0);
    port().VersionBlockTail[1] = 6;
    port().ParameterImage[TDMVyk1::LocInjectorScale - TVykComPort::ParameterFirstLoc] = 12;
    port().ParameterImage[TDMVyk1::LocInjectorScale2 - TVykComPort::ParameterFirstLoc] = 30;
    dialogs.Answers.push_back(TMsgResult::No);
    ASSERT_TRUE(Connect());
    auto scale = [&](uint32_t loc) { return port().ParameterImage[loc - TVykComPort::ParameterFirstLoc]; };
    EXPECT_EQ(scale(TDMVyk1::LocInjectorScale), 120);
    EXPECT_EQ(scale(TDMVyk1::LocInjectorScale2), 255); // saturates rather than wrapping
    EXPECT_EQ(Calls("ReadInjectorScales"), QStringList{"TfrmFuelTune.ReadInjectorScales"});

    // The read was declined; another version-7 ECU at another address connects:
    // the scales already count in tenths and stay.
    stream->Stop();
    quillon::ecusim::Faults silent;
    silent.Silent = true;
    sim->SetFaults(silent);
    ASSERT_TRUE(WaitFor([&] { return !port().UnitAttached(); }));
    stream.reset();
    MakeSim("127.0.4.9", 81, 7, 0);
    port().SetLinkConfig(FastLink(sim->CommandPort()));
    port().SetDestIPAddress(QStringLiteral("127.0.4.9"));
    StreamIdle();
    calls.clear();
    dialogs.Answers.push_back(TMsgResult::No);
    ASSERT_TRUE(Connect());
    EXPECT_EQ(dialogs.Texts().count(ReadQuestion), 2); // a new ECU: asked again
    EXPECT_EQ(scale(TDMVyk1::LocInjectorScale), 120);
    EXPECT_TRUE(Calls("ReadInjectorScales").isEmpty());

    // The reverse: a version-6 ECU divides them.
    port().VersionBlockTail[1] = 7;
    dm->CurrentIPAddr = 0;
    quillon::ecusim::SetVersionBlock(*sim, 81, 6, 0, 1);
    dialogs.Answers.push_back(TMsgResult::No);
    port().OnGotConnection();
    EXPECT_EQ(scale(TDMVyk1::LocInjectorScale), 12);
    EXPECT_EQ(scale(TDMVyk1::LocInjectorScale2), 25);
}

// One message at a time: the stay-on-top warning never covers a modal box (an error
// the user must read first, whose OK blocks the warning's own), and comes when the
// box has closed.
TEST_F(ConnectionTest, TheLostWarningWaitsForAnOpenMessageBox)
{
    StartDM();
    main().show();
    TfrmComWarn &warn = *ComWarnFormOf(*dm);
    QDialog error(&main());
    error.setModal(true);
    error.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &error);

    dm->ComPort1LostConnection();
    EXPECT_FALSE(warn.isVisible());
    EXPECT_TRUE(warn.Waiting());
    error.accept();
    ASSERT_TRUE(WaitFor([&] { return warn.isVisible(); }));
    EXPECT_EQ(warn.Label1->text(), "Communication Lost");
    EXPECT_FALSE(warn.Waiting());

    // A box that opens while the warning shows comes first; the warning comes back.
    QDialog question(&main());
    question.setModal(true);
    question.show();
    ASSERT_TRUE(WaitFor([&] { return !warn.isVisible(); }));
    EXPECT_TRUE(warn.Waiting());
    question.reject();
    ASSERT_TRUE(WaitFor([&] { return warn.isVisible(); }));
    EXPECT_EQ(warn.Label1->text(), "Communication Lost");

    // The ECU back: the warning goes, and one waiting goes too.
    dm->ComPort1LostConnection();
    warn.Withdraw();
    error.show();
    dm->ComPort1LostConnection();
    EXPECT_TRUE(warn.Waiting());
    warn.Withdraw();
    error.accept();
    QApplication::processEvents();
    EXPECT_FALSE(warn.isVisible());
    EXPECT_FALSE(warn.Waiting());
}
