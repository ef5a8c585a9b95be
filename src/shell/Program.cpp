/*
 * Turns the command line into TProgramOptions and then builds the running program. A throwaway
 * QCoreApplication parses the options. Then come the QApplication, the dialog service, the host
 * setup that carries the options into the link, the data module with its registered windows, and
 * the event loop. The options reach the link only through THostSetup::PrepareLink and the adapter
 * provider, both set before the data module is made. At the end the windows are destroyed inside
 * the data module's block, and the dialog service is unhooked before it leaves scope.
 */
#include "Program.h"
#include "ScreenColormap.h"
#include "WindowKeeper.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>

#include "AdapterProvider.h"
#include "DMVyk1.h"
#include "FrmHelp.h"
#include "FrmHelpContext.h"
#include "FrmAbout.h"
#include "FrmAppSetup.h"
#include "FrmLockECU.h"
#include "FrmMain.h"
#include "FrmWarning.h"
#include "LoggerDataModule.h"
#include "Navigation.h"
#include "ShellInfo.h"
#include "UdpEndpoint.h"
#include "VisualStyles.h"
#include "WidgetDialogService.h"

namespace quillon::shell {

namespace {

// Parses one port option. On failure it writes a message naming the option into error and returns
// nothing, so the field stays unset. Non-numbers, negatives and anything above 65535 fail: "70000"
// gives "--ecu-port: not a port number: 70000", while "0" passes.
std::optional<quint16> Port(const QString &text, const char *what, QString &error)
{
    bool ok = false;
    const uint v = text.toUInt(&ok);
    if (!ok || v > 65535) {
        error = QStringLiteral("%1: not a port number: %2").arg(QLatin1String(what), text);
        return std::nullopt;
    }
    return quint16(v);
}

// Text that QHostAddress cannot parse yields a null address, so empty or malformed text is not an
// address.
bool IsAddress(const QString &text) { return !QHostAddress(text).isNull(); }

} // namespace

TProgramOptions ParseProgramOptions(const QStringList &CommandLine)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Quillon Tuning System"));
    const QCommandLineOption data(QStringLiteral("data-folder"),
                                  QStringLiteral("Folder of the settings, templates and working folders."),
                                  QStringLiteral("folder"));
    const QCommandLineOption ecu(QStringLiteral("ecu-address"), QStringLiteral("The ECU's address: the only ECU the program talks to."),
                                 QStringLiteral("address"));
    const QCommandLineOption ecuPort(QStringLiteral("ecu-port"), QStringLiteral("The ECU's command port."),
                                     QStringLiteral("port"));
    const QCommandLineOption bind(QStringLiteral("bind"), QStringLiteral("Address of the PC's sockets."),
                                  QStringLiteral("address"));
    const QCommandLineOption commandPort(QStringLiteral("command-port"),
                                         QStringLiteral("The PC's command port (0: any free port)."),
                                         QStringLiteral("port"));
    const QCommandLineOption streamPort(QStringLiteral("stream-port"), QStringLiteral("The live-data port."),
                                        QStringLiteral("port"));
    const QCommandLineOption broadcast(QStringLiteral("broadcast"),
                                       QStringLiteral("Where the ECU's address writes are sent."),
                                       QStringLiteral("address"));
    const QCommandLineOption adapter(QStringLiteral("adapter"),
                                     QStringLiteral("The PC's Ethernet adapter as address/mask."),
                                     QStringLiteral("address/mask"));
    const QCommandLineOption loopback(QStringLiteral("loopback-only"),
                                      QStringLiteral("Send nothing outside 127.0.0.0/8."));
    for (const auto &o : {data, ecu, ecuPort, bind, commandPort, streamPort, broadcast, adapter, loopback})
        parser.addOption(o);
    const QCommandLineOption help = parser.addHelpOption();

    // On a parse error (an unknown option, a missing value) only Error is filled and no option is
    // read.
    TProgramOptions r;
    if (!parser.parse(CommandLine)) {
        r.Error = parser.errorText();
        return r;
    }
    // Help is filled but parsing goes on; RunProgram prints it and exits before it looks at Error.
    if (parser.isSet(help)) r.Help = parser.helpText();
    r.DataFolder = parser.value(data);
    r.EcuAddress = parser.value(ecu);
    r.BindAddress = parser.value(bind);
    r.BroadcastTarget = parser.value(broadcast);
    r.Adapter = parser.value(adapter);
    r.LoopbackOnly = parser.isSet(loopback);
    r.Arguments = parser.positionalArguments();
    // Each check writes r.Error on failure, so when several options are bad, the message of the
    // last one checked is the one that remains.
    if (parser.isSet(ecuPort)) r.EcuPort = Port(parser.value(ecuPort), "--ecu-port", r.Error);
    if (parser.isSet(commandPort)) r.CommandPort = Port(parser.value(commandPort), "--command-port", r.Error);
    if (parser.isSet(streamPort)) r.StreamPort = Port(parser.value(streamPort), "--stream-port", r.Error);
    for (const auto &[text, what] : {std::pair{r.EcuAddress, "--ecu-address"}, std::pair{r.BindAddress, "--bind"},
                                     std::pair{r.BroadcastTarget, "--broadcast"}})
        if (!text.isEmpty() && !IsAddress(text))
            r.Error = QStringLiteral("%1: not an address: %2").arg(QLatin1String(what), text);
    if (!r.Adapter.isEmpty()) {
        const QStringList parts = r.Adapter.split(QLatin1Char('/'));
        if (parts.size() != 2 || !IsAddress(parts[0]) || !IsAddress(parts[1]))
            r.Error = QStringLiteral("--adapter: not address/mask: %1").arg(r.Adapter);
    }
    return r;
}

void RegisterShellWindows(TDMVyk1 &DM)
{
    // The factories capture DM by reference and run later, when DM.Windows.CreateAll makes the
    // windows, so DM must outlive every window made from them.
    DM.Windows.Register(QLatin1String(nav::MainWindow), [&DM] { return new TfrmMain(DM); });
    DM.Windows.Register(QLatin1String(nav::AppSetupWindow), [&DM] { return new TfrmAppSetup(DM); });
    DM.Windows.Register(QLatin1String(nav::AboutWindow), [] { return new TfrmAbout; });
    // These two windows are built without the data module and are tied to it afterwards through
    // FollowDataModule.
    DM.Windows.Register(QLatin1String(nav::WarningWindow), [&DM] {
        auto *w = new Tfrmwarning;
        FollowDataModule(DM, w);
        return w;
    });
    DM.Windows.Register(QLatin1String(nav::LockWindow), [&DM] { return new TfrmLockECU(DM); });
    DM.Windows.Register(QLatin1String(nav::ComWarnWindow), [&DM] {
        auto *w = new TfrmComWarn;
        FollowDataModule(DM, w);
        return w;
    });
    DM.Windows.Register(QLatin1String(nav::HelpWindow), [&DM] { return new TfrmHelp(DM); });
    DM.Windows.Register(QLatin1String(nav::HelpContextWindow), [] { return new TfrmHelpContext; });
    DM.Windows.Register(QLatin1String(nav::ShortcutsWindow), [] { return new TfrmShortcuts; });
}

void RegisterLoggerData(TDMVyk1 &DM)
{
    // The export table is handed to the data module when the window is made and taken back when
    // the window is destroyed, so the data module's log table never points into a destroyed
    // TQLG_Data. With DM as the connection's context, the hook is dropped if DM goes first.
    DM.Windows.Register(QLatin1String(nav::LoggerData), [&DM]() -> QObject * {
        auto *qlg = new TQLG_Data;
        qlg->ConfigImage = DM.ComPort1->ConfigImage;
        DM.SetLogTable(&qlg->ExLogData);
        QObject::connect(qlg, &QObject::destroyed, &DM, [&DM] { DM.SetLogTable(nullptr); });
        return qlg;
    });
}

void ConfigureQuitPath(TfrmMain &Main)
{
    // Closing the last visible window must not end the program: the main window may
    // be hidden behind the screens, and it comes back by itself. The program ends
    // only when the main window closes, after its closing question.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The main window's end-of-loop hook is the one place that quits the event loop.
    Main.OnEndLoop = [] { QCoreApplication::quit(); };
    // A desktop session that ends asks the same question; "Cancel" keeps it running.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &Main, [&Main](QSessionManager &Manager) {
        // Without interaction the question cannot be asked, so the session ends without it.
        if (!Manager.allowsInteraction()) return;
        bool canClose = true;
        Main.FormCloseQuery(canClose);
        // The interaction is released once the answer is known, and cancel asks the session
        // manager to stop the shutdown.
        Manager.release();
        if (!canClose) Manager.cancel();
    });
}

int RunProgram(int argc, char **argv, const std::function<void(TDMVyk1 &DM)> &RegisterWindows)
{
    TProgramOptions o;
    {
        // The options first, without a display: "--help" and a bad option need none.
        QCoreApplication options(argc, argv);
        // Only one application object may exist at a time, so this one is destroyed at the end of
        // the block, before QApplication is made.
        o = ParseProgramOptions(QCoreApplication::arguments());
    }
    if (!o.Help.isEmpty()) {
        std::printf("%s", qPrintable(o.Help));
        return 0;
    }
    if (!o.Error.isEmpty()) {
        std::fprintf(stderr, "quillon: %s\n", qPrintable(o.Error));
        // Exit code 2 for a bad option, against 0 after printing the help.
        return 2;
    }

    QApplication app(argc, argv);
    // Before the first window: each takes the screen's colormap as it is made.
    UseScreenColormaps();
    // The first style; the main window switches to the settings' style when it is made.
    ApplyStyle(QStringLiteral("Amakrits"));
    QApplication::setApplicationName(QStringLiteral("Quillon Tuning System"));
    QApplication::setApplicationVersion(QString::fromLatin1(ProgramVersion()));
    if (o.LoopbackOnly) quillon::UdpEndpoint::SetLoopbackOnly(true);

    TWidgetDialogService dialogs;
    // This points the program at a stack object; it is reset to null at the end, before the object
    // goes out of scope.
    SetDialogs(&dialogs);

    THostSetup host;
    host.Arguments = o.Arguments;
    host.EcuAddress = o.EcuAddress;
    // The lambda captures o by reference, and o lives until RunProgram returns, past the data
    // module's block. Only the options that were given replace fields of the link's own
    // configuration. The stream endpoint is set when a bind address or a stream port is given,
    // with port 65279 when only --bind is.
    host.PrepareLink = [&o](TVykComPort &link) {
        quillon::LinkConfig c = link.LinkConfig();
        if (!o.BindAddress.isEmpty()) c.BindAddress = QHostAddress(o.BindAddress);
        if (o.CommandPort) c.LocalCommandPort = *o.CommandPort;
        if (o.EcuPort) c.EcuCommandPort = *o.EcuPort;
        if (!o.BroadcastTarget.isEmpty()) c.BroadcastTarget = QHostAddress(o.BroadcastTarget);
        link.SetLinkConfig(c);
        if (!o.BindAddress.isEmpty() || o.StreamPort)
            link.SetStreamEndpoint(o.BindAddress, o.StreamPort.value_or(65279));
    };
    // A given adapter replaces the PC's real adapters with a single Ethernet entry labelled
    // "given".
    if (!o.Adapter.isEmpty()) {
        const QStringList parts = o.Adapter.split(QLatin1Char('/'));
        host.Adapters = std::make_shared<quillon::FakeAdapterProvider>(
            std::vector<quillon::AdapterInfo>{{quillon::AdapterEthernet, parts[0], parts[1], QStringLiteral("given")}});
    }

    int result = 0;
    {
        TDMVyk1 dm(nullptr, o.DataFolder, &host);
        RegisterShellWindows(dm);
        RegisterLoggerData(dm);
        // The other libraries' windows are registered before CreateAll, so they are made in the
        // same pass.
        if (RegisterWindows) RegisterWindows(dm);
        KeepWindowsOnScreen();
        dm.Windows.CreateAll();
        // Without a registered main window no quit path is configured, so quit-on-last-window
        // keeps Qt's default and the loop ends when the last window closes.
        if (TfrmMain *main = MainFormOf(dm)) {
            ConfigureQuitPath(*main);
            main->show();
        }
        // The zero-delay timer fires only once the event loop runs, so the start-up warnings
        // appear after the main window is shown.
        QTimer::singleShot(0, &dm, [&dm] {
            for (const QString &w : dm.StartupWarnings) dm.Dialogs().Warning(w);
        });
        result = QApplication::exec();
        // The windows go first, then the data module (its destructor closes the link).
        dm.Windows.DestroyAll();
    }
    SetDialogs(nullptr);
    return result;
}

} // namespace quillon::shell
