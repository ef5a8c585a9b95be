// The program given an ECU's address on its command line, with a second ECU on the
// same loopback network streaming before and beside it: the program attaches only
// to the given one, a value typed on the ECU Setup screen lands in that ECU's memory
// only, and while the given ECU is silent the status says so and the other is never
// taken in its place.
#include "BoundWidgetUtil.h"
#include "ConfigProgramFixture.h"
#include "ParamImage.h"
#include "VYKSpinEdit.h"

namespace {

using quillon::ecusim::EcuSim;
using quillon::ecusim::LiveStream;
using quillon::ecusim::Space;

const char *const kGivenEcu = "127.0.6.80";
const char *const kOtherEcu = "127.0.6.81";

class GivenEcuInTheProgram : public configtest::ConfigProgramFixture<TfrmSetup>
{
protected:
    GivenEcuInTheProgram() : ConfigProgramFixture("TfrmSetup") {}

    void TearDown() override
    {
        if (otherStream) otherStream->Stop();
        ConfigProgramFixture::TearDown();
        otherStream.reset();
        otherSim.reset();
    }
    // Every request the other ECU was sent.
    size_t OtherRequests() const { return otherSim->RequestLog().size(); }

    std::unique_ptr<EcuSim> otherSim;
    std::unique_ptr<LiveStream> otherStream;
};

} // namespace

TEST_F(GivenEcuInTheProgram, OnlyTheGivenEcuIsAttachedWrittenAndReportedSilent)
{
    using quillon::test::EcuAddress;
    using enum quillon::accessors::RowId;
    const uint32_t hardLimit = EcuAddress(row_HardRevlimit);
    // The other ECU: supported and unlocked too, on the same command port.
    MakeSim(kOtherEcu);
    otherSim = std::move(sim);
    otherStream = std::move(stream);
    otherSim->WriteWordBE(Space::OnChip, hardLimit, 6500);
    MakeSim(kGivenEcu, 161, 22, 0, otherSim->CommandPort());
    sim->WriteWordBE(Space::OnChip, hardLimit, 7000);

    const auto options = quillon::shell::ParseProgramOptions(
        {QStringLiteral("quillon"), QStringLiteral("--ecu-address"), QString::fromLatin1(kGivenEcu)});
    ASSERT_TRUE(options.Error.isEmpty()) << options.Error.toStdString();
    EcuAddressOption = options.EcuAddress;
    WithoutScreens = {QStringLiteral("TfrmSetup")};
    StartDM();
    quillon::shell::RegisterConfigWindows(*dm);
    dm->Windows.CreateAll();
    main().show();
    port().WatchDogTimer()->setInterval(40);
    CountConnections();

    // The other ECU is heard first; then the given one streams too.
    otherStream->SetTarget(QHostAddress(QHostAddress::LocalHost), port().StreamLocalPort());
    StreamIdleFrom(*otherSim, *otherStream);
    ASSERT_TRUE(shelltest::WaitFor([&] { return otherStream->Sent() >= 10; }));
    EXPECT_EQ(port().DestIPAddress(), QLatin1String(kGivenEcu));
    StreamIdle();
    dialogs.Answers = {quillon::TMsgResult::Yes};
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(port().AlreadyReadFromECU);
    EXPECT_EQ(port().DestIPAddress(), QLatin1String(kGivenEcu));
    // The identity is the given ECU's: its calibration block holds its own address.
    EXPECT_EQ(port().CurrentECUIP.HostOrder(), QHostAddress(QString::fromLatin1(kGivenEcu)).toIPv4Address());
    EXPECT_EQ(Screen().HardRevLim->Value(), 7000) << "the tune read is the given ECU's";
    EXPECT_EQ(OtherRequests(), 0u);

    // A value typed on the screen reaches the given ECU and only it (a word whose bytes
    // differ, so a swap would show).
    TVYKSpinEdit *spin = Screen().HardRevLim;
    spin->clear();
    boundtest::TypeText(spin, QStringLiteral("4660"));
    boundtest::PressEnter(spin);
    EXPECT_EQ(sim->ReadWordBE(Space::OnChip, hardLimit), 0x1234);
    EXPECT_EQ(otherSim->ReadWordBE(Space::OnChip, hardLimit), 6500);
    EXPECT_EQ(OtherRequests(), 0u);

    // The given ECU falls silent while the other streams on: the link is lost, the
    // status names the silent ECU through several searches, and the other ECU is never
    // asked anything nor taken in its place.
    stream->Stop();
    quillon::ecusim::Faults silent;
    silent.Silent = true;
    sim->SetFaults(silent);
    const QString silentText = TVykComPort::ConfiguredSilentText(QString::fromLatin1(kGivenEcu));
    ASSERT_TRUE(shelltest::WaitFor([&] { return main().Label4->text() == silentText; }, 15000))
        << main().Label4->text().toStdString();
    const int probes = sim->CountRequests(19);
    ASSERT_TRUE(shelltest::WaitFor([&] { return sim->CountRequests(19) >= probes + 3; }, 15000));
    EXPECT_EQ(main().Label4->text(), silentText);
    EXPECT_FALSE(port().UnitAttached());
    EXPECT_EQ(port().DestIPAddress(), QLatin1String(kGivenEcu));
    EXPECT_EQ(OtherRequests(), 0u);
    EXPECT_EQ(otherSim->ReadWordBE(Space::OnChip, hardLimit), 6500);
    EXPECT_TRUE(otherStream->Streaming());
}
