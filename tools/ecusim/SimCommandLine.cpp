/*
 * Declares the options every simulator program shares and turns their values into a SimConfig plus
 * an optional loopback stream target. It then serves until a signal stops the event loop. The
 * calls go in order: AddTo before the parser processes the arguments, then Read, then Serve once
 * the simulator exists.
 */
#include "SimCommandLine.h"

#include "UdpEndpoint.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace quillon::ecusim {

SimCommandLine::SimCommandLine(const char *Program, const QString &DefaultAddress)
    : m_program(Program),
      m_bind({QStringLiteral("b"), QStringLiteral("bind")}, QStringLiteral("Loopback address to bind (127.x.y.z)."),
             QStringLiteral("address"), DefaultAddress),
      m_port({QStringLiteral("p"), QStringLiteral("port")}, QStringLiteral("Command port."), QStringLiteral("port"),
             QStringLiteral("65278")),
      m_streamTo(QStringLiteral("stream-to"), QStringLiteral("Stream live data to this loopback address:port."),
                 QStringLiteral("address:port"))
{
}

void SimCommandLine::AddTo(QCommandLineParser &Parser) const
{
    Parser.addOption(m_bind);
    Parser.addOption(m_port);
    Parser.addOption(m_streamTo);
}

bool SimCommandLine::Read(const QCommandLineParser &Parser, Options &Out) const
{
    quillon::UdpEndpoint::SetLoopbackOnly(true);
    Out.Config.BindAddress = QHostAddress(Parser.value(m_bind));
    bool ok = false;
    // toUShort fails on text and on values above 65535, so both are reported as a bad port.
    Out.Config.CommandPort = quint16(Parser.value(m_port).toUShort(&ok));
    if (!ok) {
        std::fprintf(stderr, "%s: bad port\n", m_program);
        return false;
    }
    Out.Streaming = Parser.isSet(m_streamTo);
    if (!Out.Streaming) return true;
    const QString target = Parser.value(m_streamTo);
    const qsizetype colon = target.lastIndexOf(QLatin1Char(':'));
    Out.StreamTo = QHostAddress(target.left(colon));
    const uint port = target.mid(colon + 1).toUInt(&ok);
    // toUInt accepts values past 16 bits, so the port range is checked here. A missing colon, an
    // unparsable or non-loopback address, and port 0 are all rejected with the same message.
    if (colon < 0 || Out.StreamTo.isNull() || !Out.StreamTo.isLoopback() || !ok || port == 0 || port > 65535) {
        std::fprintf(stderr, "%s: --stream-to wants a loopback address:port\n", m_program);
        return false;
    }
    Out.StreamPort = quint16(port);
    return true;
}

int SimCommandLine::Serve(QCoreApplication &App, const EcuSim &Sim) const
{
    std::printf("%s: serving on %s:%u\n", m_program, qPrintable(Sim.AddressText()), unsigned(Sim.CommandPort()));
    // Flushed so a process reading the output sees the line before the event loop blocks.
    std::fflush(stdout);
    // Both signals only ask the event loop to quit; exec then returns and its exit code becomes
    // Serve's result.
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    return App.exec();
}

} // namespace quillon::ecusim
