// quillon-loggersim: runs the data logger simulator stand-alone on a loopback address.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTimer>

#include <cmath>
#include <cstdio>

#include "DemoEngine.h"
#include "LoggerSim.h"
#include "SimCommandLine.h"

namespace {

// The logger's live values while the demo engine runs: battery, engine speed,
// ignition timing, throttle, injection time and load from the engine.
quillon::loggersim::StreamValues LoggerValues(double Seconds)
{
    const quillon::ecusim::StreamValues e = quillon::ecusim::DemoEngineValues(Seconds, {127, 0, 0, 3});
    quillon::loggersim::StreamValues v;
    v.Channel[0] = e.BatteryVolts;
    v.Channel[10] = e.IgnTiming;
    v.Channel[38] = e.RPM;
    v.Channel[40] = e.ThrottlePercent;
    v.Channel[42] = e.InjMs;
    v.IntLoad = uint16_t(std::lround(200 + 2 * e.IgnMapLoadKpa)); // as the ECU's stream: 0.5 kPa a count, 200 at 0 kPa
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
    const quillon::ecusim::SimCommandLine common("quillon-loggersim", QStringLiteral("127.0.0.3"));
    common.AddTo(parser);
    parser.process(app);

    quillon::ecusim::SimCommandLine::Options options;
    if (!common.Read(parser, options)) return 2;

    quillon::loggersim::LoggerSim sim(options.Config);
    if (!sim.Start()) {
        std::fprintf(stderr, "quillon-loggersim: %s\n", qPrintable(sim.Sim().LastError()));
        return 1;
    }
    QTimer engine;
    QElapsedTimer running;
    if (options.Streaming) {
        sim.SetStreamTarget(options.StreamTo, options.StreamPort);
        running.start();
        auto update = [&] { sim.SetStreamValues(LoggerValues(running.elapsed() / 1000.0)); };
        update();
        QObject::connect(&engine, &QTimer::timeout, update);
        engine.start(20);
        sim.StartStream(20);
    }
    return common.Serve(app, sim.Sim());
}
