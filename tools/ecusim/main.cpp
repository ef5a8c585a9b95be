// quillon-ecusim: runs the ECU simulator stand-alone on a loopback address.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include "DemoEngine.h"
#include "EcuSim.h"
#include "LiveStream.h"
#include "UdpEndpoint.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillon-ecusim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("ECU simulator bound to a loopback address"));
    parser.addHelpOption();
    QCommandLineOption bind({QStringLiteral("b"), QStringLiteral("bind")},
                            QStringLiteral("Loopback address to bind (127.x.y.z)."), QStringLiteral("address"),
                            QStringLiteral("127.0.0.2"));
    QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")}, QStringLiteral("Command port."),
                            QStringLiteral("port"), QStringLiteral("65278"));
    QCommandLineOption streamTo(QStringLiteral("stream-to"),
                                QStringLiteral("Stream live data to this loopback address:port."),
                                QStringLiteral("address:port"));
    QCommandLineOption model(QStringLiteral("model"), QStringLiteral("ECU model code of the streamed data."),
                             QStringLiteral("model"), QStringLiteral("161"));
    QCommandLineOption demo(QStringLiteral("demo"),
                            QStringLiteral("A supported, unlocked ECU whose engine idles and pulls to 4000 rpm."));
    parser.addOption(bind);
    parser.addOption(port);
    parser.addOption(streamTo);
    parser.addOption(model);
    parser.addOption(demo);
    parser.process(app);

    // Nothing this program sends may leave the machine.
    quillon::UdpEndpoint::SetLoopbackOnly(true);

    quillon::ecusim::SimConfig cfg;
    cfg.BindAddress = QHostAddress(parser.value(bind));
    bool ok = false;
    cfg.CommandPort = quint16(parser.value(port).toUShort(&ok));
    if (!ok) {
        std::fprintf(stderr, "quillon-ecusim: bad port\n");
        return 2;
    }
    quillon::ecusim::EcuSim sim(cfg);
    if (!sim.Start()) {
        std::fprintf(stderr, "quillon-ecusim: %s\n", qPrintable(sim.LastError()));
        return 1;
    }
    const uint16_t modelCode = uint16_t(parser.value(model).toUShort());
    if (parser.isSet(demo)) PrepareDemoEcu(sim, uint8_t(modelCode));

    // The live stream: 50 datagrams a second to the PC's live-data port.
    quillon::ecusim::LiveStream stream(sim);
    QTimer engine;
    QElapsedTimer running;
    if (parser.isSet(streamTo)) {
        const QString target = parser.value(streamTo);
        const int colon = target.lastIndexOf(QLatin1Char(':'));
        const QHostAddress to(target.left(colon));
        const uint toPort = target.mid(colon + 1).toUInt(&ok);
        if (colon < 0 || to.isNull() || !to.isLoopback() || !ok || toPort == 0 || toPort > 65535) {
            std::fprintf(stderr, "quillon-ecusim: --stream-to wants a loopback address:port\n");
            return 2;
        }
        stream.SetTarget(to, quint16(toPort));
        const quint32 a = sim.Address().toIPv4Address();
        const std::array<uint8_t, 4> claimed{uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)};
        running.start();
        auto update = [&] {
            stream.SetValues(quillon::ecusim::DemoEngineValues(running.elapsed() / 1000.0, claimed), modelCode);
        };
        update();
        QObject::connect(&engine, &QTimer::timeout, update);
        engine.start(20);
        stream.Start(20);
    }

    std::printf("quillon-ecusim: serving on %s:%u\n", qPrintable(sim.AddressText()), unsigned(sim.CommandPort()));
    std::fflush(stdout);
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    return app.exec();
}
