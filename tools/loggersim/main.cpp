// quillon-loggersim: runs the data logger simulator stand-alone on a loopback address.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <cstdio>

#include "DemoEngine.h"
#include "LoggerSim.h"
#include "UdpEndpoint.h"

namespace {

// The logger's live values while the demo engine runs: engine speed, throttle,
// battery and injection time from the engine, the digital inputs idle.
quillon::loggersim::StreamValues LoggerValues(double Seconds)
{
    const quillon::ecusim::StreamValues e = quillon::ecusim::DemoEngineValues(Seconds, {127, 0, 0, 3});
    quillon::loggersim::StreamValues v;
    v.Channel[0] = e.BatteryVolts;
    v.Channel[38] = e.RPM;
    v.Channel[40] = e.ThrottlePercent;
    v.Channel[42] = e.InjMs;
    v.Channel[10] = e.IgnTiming;
    v.IntLoad = uint16_t(std::lround(e.IgnMapLoadKpa));
    return v;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillon-loggersim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Data logger simulator bound to a loopback address"));
    parser.addHelpOption();
    QCommandLineOption bind({QStringLiteral("b"), QStringLiteral("bind")},
                            QStringLiteral("Loopback address to bind (127.x.y.z)."), QStringLiteral("address"),
                            QStringLiteral("127.0.0.3"));
    QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")}, QStringLiteral("Command port."),
                            QStringLiteral("port"), QStringLiteral("65278"));
    QCommandLineOption streamTo(QStringLiteral("stream-to"),
                                QStringLiteral("Stream live data to this loopback address:port."),
                                QStringLiteral("address:port"));
    parser.addOption(bind);
    parser.addOption(port);
    parser.addOption(streamTo);
    parser.process(app);

    // Nothing this program sends may leave the machine.
    quillon::UdpEndpoint::SetLoopbackOnly(true);

    quillon::ecusim::SimConfig cfg;
    cfg.BindAddress = QHostAddress(parser.value(bind));
    bool ok = false;
    cfg.CommandPort = quint16(parser.value(port).toUShort(&ok));
    if (!ok) {
        std::fprintf(stderr, "quillon-loggersim: bad port\n");
        return 2;
    }
    quillon::loggersim::LoggerSim sim(cfg);
    if (!sim.Start()) {
        std::fprintf(stderr, "quillon-loggersim: %s\n", qPrintable(sim.Sim().LastError()));
        return 1;
    }

    QTimer engine;
    QElapsedTimer running;
    if (parser.isSet(streamTo)) {
        const QString target = parser.value(streamTo);
        const int colon = target.lastIndexOf(QLatin1Char(':'));
        const QHostAddress to(target.left(colon));
        const uint toPort = target.mid(colon + 1).toUInt(&ok);
        if (colon < 0 || to.isNull() || !to.isLoopback() || !ok || toPort == 0 || toPort > 65535) {
            std::fprintf(stderr, "quillon-loggersim: --stream-to wants a loopback address:port\n");
            return 2;
        }
        sim.SetStreamTarget(to, quint16(toPort));
        running.start();
        auto update = [&] { sim.SetStreamValues(LoggerValues(running.elapsed() / 1000.0)); };
        update();
        QObject::connect(&engine, &QTimer::timeout, update);
        engine.start(20);
        sim.StartStream(20);
    }

    std::printf("quillon-loggersim: serving on %s:%u\n", qPrintable(sim.Sim().AddressText()),
                unsigned(sim.Sim().CommandPort()));
    std::fflush(stdout);
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    return app.exec();
}
