// Snapshots of the main window (off line, and on line with the simulator and its
// ECU Information tab), of every page of the setup dialog, of the lock dialog and
// of the about and short-cut windows; and the ECU Information tab's contents.

#include "ShellWindowsFixture.h"

#include <QApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>

#include "FrmAbout.h"
#include "FrmAppSetup.h"
#include "FrmHelpContext.h"
#include "FrmLockECU.h"
#include "GuiTestUtil.h"

using namespace shelltest;
using quillon::TMsgResult;

using ShellSnapshotsTest = ShellFixture;

TEST_F(ShellSnapshotsTest, MainWindowOffLine)
{
    StartDM({});
    main().show();
    main().resize(244, 760);
    TfrmMain::FindTreeNode(main().ActiveTree, "Fuel Map 1", true);
    main().ActiveTree->setCurrentItem(TfrmMain::FindTreeNode(main().ActiveTree, "Fuel Map 1", false));
    quillon::test::SaveSnapshot(&main(), "TfrmMain-OffLine");
    port().SetUnitType(81);
    main().FormActivate();
    TfrmMain::FindTreeNode(main().ActiveTree, "Logging Settings", true);
    quillon::test::SaveSnapshot(&main(), "TfrmMain-OlderModelTree");
    main().PageControl1->setCurrentWidget(main().ECUInformationPage);
    // Off line: the texts of the image, nothing asked of an ECU.
    EXPECT_EQ(main().Model->text(), port().GetECUModel());
    EXPECT_EQ(main().serial->text(), port().GetSerial());
    quillon::test::SaveSnapshot(&main(), "TfrmMain-ECUInformation-OffLine");
}

TEST_F(ShellSnapshotsTest, MainWindowOnLineWithTheEcuInformation)
{
    MakeSim("127.18.3.2");
    quillon::ecusim::SetFeatureBytes(*sim, 0xF5, 0x3C);
    // The serial number the ECU keeps: year, then the number.
    const uint8_t serialBytes[] = {24, 0x04, 0xA3};
    sim->WriteBytes(quillon::ecusim::Space::OnChip, quillon::ecusim::kCalBlockAddress + 20, serialBytes);
    StartDM();
    CountConnections();
    StreamIdle();
    dialogs.Answers = {TMsgResult::No};
    ASSERT_TRUE(Connect());
    main().show();
    main().resize(244, 760);
    port().ECUFeatures = TECUFeatures{};
    main().PageControl1->setCurrentWidget(main().ECUInformationPage);
    EXPECT_EQ(main().Model->text(), port().GetECUModel());
    EXPECT_EQ(main().serial->text(), port().GetSerial());
    EXPECT_EQ(main().Model->text(), "JOT161");
    EXPECT_TRUE(main().serial->text().startsWith("24.")) << main().serial->text().toStdString();
    // The feature bytes read again, as the ECU keeps them: complemented.
    EXPECT_EQ(port().ECUFeatures.FeatureByte1, 0x0A);
    EXPECT_EQ(port().ECUFeatures.FeatureByte2, 0xC3);
    quillon::test::SaveSnapshot(&main(), "TfrmMain-ECUInformation-OnLine");
    main().PageControl1->setCurrentIndex(0);
    TfrmMain::FindTreeNode(main().ActiveTree, "Ign. Map 2", true);
    quillon::test::SaveSnapshot(&main(), "TfrmMain-OnLine");
}

TEST_F(ShellSnapshotsTest, TheEcuInformationShowsTheEcuThatCameOnLine)
{
    MakeSim("127.18.3.4");
    const uint8_t first[] = {24, 0x04, 0xA3};
    sim->WriteBytes(quillon::ecusim::Space::OnChip, quillon::ecusim::kCalBlockAddress + 20, first);
    StartDM();
    CountConnections();
    StreamIdle();
    port().WatchDogTimer()->setInterval(40);
    dialogs.Answers = {TMsgResult::No, TMsgResult::No};
    ASSERT_TRUE(Connect());
    main().show();
    main().PageControl1->setCurrentWidget(main().ECUInformationPage);
    const QString before = main().serial->text();
    EXPECT_EQ(before, port().GetSerial());

    // The link lost, then an ECU with another serial number answers; the tab stays
    // in front all the while.
    stream->Stop();
    quillon::ecusim::Faults silent;
    silent.Silent = true;
    sim->SetFaults(silent);
    ASSERT_TRUE(WaitFor([&] { return !port().UnitAttached(); }));
    const uint8_t second[] = {25, 0x00, 0x2A};
    sim->WriteBytes(quillon::ecusim::Space::OnChip, quillon::ecusim::kCalBlockAddress + 20, second);
    sim->ClearFaults();
    StreamIdle();
    ASSERT_TRUE(Connect());
    EXPECT_EQ(main().serial->text(), port().GetSerial());
    EXPECT_NE(main().serial->text(), before);
    EXPECT_TRUE(main().serial->text().startsWith("25.")) << main().serial->text().toStdString();
}

TEST_F(ShellSnapshotsTest, DialogPages)
{
    StartDM({{6, "169.254.10.4", "255.255.0.0", "eth-fake"}});
    main().show();
    main().OperationalParameters1->trigger();
    auto &setup = *dm->Windows.As<TfrmAppSetup>("TfrmAppSetup");
    const char *pages[] = {"Ethernet", "Units", "TuningMethods", "HelpLanguage", "DataAcquisition", "Password",
                           "Appearance"};
    for (int i = 0; i < setup.PageControl1->count(); ++i) {
        setup.PageControl1->setCurrentIndex(i);
        quillon::test::SaveSnapshot(&setup, QStringLiteral("TfrmAppSetup-%1-%2").arg(i).arg(pages[i]));
    }
    EXPECT_EQ(setup.PageControl1->count(), 7);
    setup.close();

    dm->Password = "1234";
    main().LockUnlockECU1->trigger();
    auto &lock = *dm->Windows.As<TfrmLockECU>("TfrmLockECU");
    quillon::test::SaveSnapshot(&lock, "TfrmLockECU-Unlocked");
    // The dialog fits its content and sits in the middle of the work area.
    const QRect area = lock.screen()->availableGeometry();
    EXPECT_GE(lock.width(), lock.sizeHint().width());
    EXPECT_GE(lock.height(), lock.minimumSizeHint().height());
    EXPECT_LE(std::abs(lock.frameGeometry().center().x() - area.center().x()), 2);
    EXPECT_LE(std::abs(lock.frameGeometry().center().y() - area.center().y()), 2);
    lock.close();
    port().SetUnitLocked(true);
    main().LockUnlockECU1->trigger();
    quillon::test::SaveSnapshot(&lock, "TfrmLockECU-Locked");
    lock.close();

    main().About1->trigger();
    quillon::test::SaveSnapshot(dm->Windows.Window("TfrmAbout"), "TfrmAbout");
    dm->Windows.Window("TfrmAbout")->close();
    main().Shortcuts1->trigger();
    quillon::test::SaveSnapshot(dm->Windows.Window("TfrmShortcuts"), "TfrmShortcuts");
    dm->Windows.Window("TfrmShortcuts")->close();

    // The help editor's "New Help Context" dialog, and the help window inside the screen.
    dm->manager = true;
    main().HelpEditor1->trigger();
    QWidget *help = dm->Windows.Window("TfrmHelp");
    ASSERT_NE(help, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(help->screen()->availableGeometry().contains(help->frameGeometry()));
    auto *context = dm->Windows.As<TfrmHelpContext>("TfrmHelpContext");
    ASSERT_NE(context, nullptr);
    context->FormShow();
    quillon::test::SaveSnapshot(context, "TfrmHelpContext");
    context->close();
    quillon::test::SaveSnapshot(help, "TfrmHelp-Editor");
}
