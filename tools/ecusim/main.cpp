// quillon-ecusim: runs the ECU simulator stand-alone on a loopback address.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTimer>

#include <cstdio>

#include "DemoEngine.h"
#include "EcuSim.h"
#include "LiveStream.h"
#include "SimCommandLine.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillon-ecusim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("ECU simulator bound to a loopback address"));
    parser.addHelpOption();
    const quillon::ecusim::SimCommandLine common("quillon-ecusim", QStringLiteral("127.0.0.2"));
    common.AddTo(parser);
    QCommandLineOption model(QStringLiteral("model"), QStringLiteral("ECU model code of the streamed data."),
                             QStringLiteral("model"), QStringLiteral("161"));
    QCommandLineOption demo(QStringLiteral("demo"),
                            QStringLiteral("A supported, unlocked ECU whose engine idles and pulls to 4000 rpm."));
    parser.addOption(model);
    parser.addOption(demo);
    parser.process(app);

    quillon::ecusim::SimCommandLine::Options options;
    if (!common.Read(parser, options)) return 2;

    quillon::ecusim::EcuSim sim(options.Config);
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
    if (options.Streaming) {
        stream.SetTarget(options.StreamTo, options.StreamPort);
        const quint32 a = sim.Address().toIPv4Address();
        const std::array<uint8_t, 4> claimed{uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)};
        running.start();
        // The timer calls this long after this block has ended: the address goes in
        // by value; the stream, the clock and the model outlive the timer.
        auto update = [&stream, &running, modelCode, claimed] {
            stream.SetValues(quillon::ecusim::DemoEngineValues(running.elapsed() / 1000.0, claimed), modelCode);
        };
        update();
        QObject::connect(&engine, &QTimer::timeout, update);
        engine.start(20);
        stream.Start(20);
    }
    return common.Serve(app, sim);
}
