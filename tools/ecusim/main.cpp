// quillon-ecusim: runs the ECU simulator stand-alone on a loopback address.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <csignal>
#include <cstdio>

#include "EcuSim.h"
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
    parser.addOption(bind);
    parser.addOption(port);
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
    std::printf("quillon-ecusim: serving on %s:%u\n", qPrintable(sim.AddressText()), unsigned(sim.CommandPort()));
    std::fflush(stdout);
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    return app.exec();
}
