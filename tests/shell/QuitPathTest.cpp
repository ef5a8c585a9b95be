// The way out of the program, through the program's own event loop: closing the last
// visible screen while the main window is hidden does not end the program, the main
// window comes back by itself, and closing it asks about an unsaved image.

#include "ShellWindowsFixture.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>

#include "FrmAbout.h"
#include "ShellInfo.h"

using namespace shelltest;

class QuitPathTest : public ShellFixture
{
protected:
    void TearDown() override
    {
        QGuiApplication::setQuitOnLastWindowClosed(true);
        ShellFixture::TearDown();
    }
};

TEST_F(QuitPathTest, OnlyTheMainWindowsCloseEndsTheProgramAndItAsksFirst)
{
    StartDM({});
    quillon::shell::ConfigureQuitPath(main());
    main().Timer1->setInterval(20);
    main().show();
    QWidget &fuel = screen("TfrmFuelTune");
    fuel.show();

    const QString question = QStringLiteral("The ECU was updated. Do you want to save to file ?");
    QStringList steps;
    int step = 0;
    QTimer script;
    script.setInterval(10);
    QObject::connect(&script, &QTimer::timeout, [&] {
        switch (step) {
        case 0: // Goto -> Menu Screen hides the main window; the screen is the last window.
            main().MenuScreen1->trigger();
            if (!main().isVisible()) steps << "main hidden";
            fuel.close();
            step = 1;
            break;
        case 1: // The main window comes back by itself.
            if (!main().isVisible()) return;
            steps << "main back";
            port().SetECUUpdated(true);
            // "Cancel" keeps the program running.
            dialogs.Answers = {quillon::TMsgResult::Cancel};
            main().Exit1->trigger();
            steps << (main().isVisible() ? "kept open" : "closed");
            step = 2;
            break;
        case 2: // The window manager's close box asks the same; "No" ends the program.
            dialogs.Answers = {quillon::TMsgResult::No};
            main().close();
            step = 3;
            break;
        default: break;
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    deadline.start(10000);
    script.start();
    const int rc = QApplication::exec();
    script.stop();

    EXPECT_EQ(rc, 0);
    EXPECT_EQ(step, 3);
    EXPECT_EQ(steps, (QStringList{"main hidden", "main back", "kept open"}));
    EXPECT_EQ(dialogs.Texts(), (QStringList{question, question}));
}

TEST_F(QuitPathTest, NoWayOutWhileATransferRuns)
{
    MakeSim("127.0.6.9");
    StartDM();
    CountConnections();
    StreamIdle();
    dialogs.Answers.push_back(quillon::TMsgResult::No);
    ASSERT_TRUE(Connect());
    main().show();
    port().SetECUUpdated(false);
    bool closedDuring = false;
    QTimer impatient;
    impatient.setInterval(2);
    QObject::connect(&impatient, &QTimer::timeout, [&] {
        if (!dm->TransferRunning()) return;
        impatient.stop();
        closedDuring = main().close();
    });
    impatient.start();
    main().ReadFromECU1Click();
    impatient.stop();
    EXPECT_FALSE(closedDuring);
    EXPECT_TRUE(main().isVisible());
    EXPECT_TRUE(dialogs.Shown(TDMVyk1::TransferRunningMessage()));
}

TEST(ProgramInfoTest, HelpNeedsNoDisplayAndAboutShowsTheVersion)
{
    // "--help" without any display: the options and a clean exit.
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(env);
    // Every way the list names to ask for help prints it and ends (none starts the
    // program on the PC's network).
    for (const char *ask : {"--help", "-h", "--help-all"}) {
        program.start(QStringLiteral(QUILLON_PROGRAM), {QLatin1String(ask)});
        ASSERT_TRUE(program.waitForFinished(20000)) << ask;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << ask;
        EXPECT_EQ(program.exitCode(), 0) << ask << program.readAllStandardError().toStdString();
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        for (const char *option : {"--data-folder", "--ecu-address", "--loopback-only", "--help", "--help-all"})
            EXPECT_TRUE(out.contains(QLatin1String(option))) << ask << " " << option;
    }

    TfrmAbout about;
    ASSERT_NE(about.Version, nullptr);
    EXPECT_EQ(about.Version->text(), QStringLiteral("Version ") + QLatin1String(quillon::shell::ProgramVersion()));
    EXPECT_FALSE(QString::fromLatin1(quillon::shell::ProgramVersion()).isEmpty());
}
