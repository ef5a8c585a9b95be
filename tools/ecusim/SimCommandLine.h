#pragma once
// What the simulator programs share on their command line: the loopback address
// to bind, the command port and the target of the live stream, and the serving
// until interrupted.

#include "EcuSim.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QHostAddress>

class QCoreApplication;

namespace quillon::ecusim {

class SimCommandLine
{
public:
    // Program is the program's name in messages; DefaultAddress the address it binds
    // unless told otherwise.
    SimCommandLine(const char *Program, const QString &DefaultAddress);
    void AddTo(QCommandLineParser &Parser) const;

    struct Options
    {
        SimConfig Config;            // the simulator's address and command port
        bool Streaming = false;      // a stream target was given:
        QHostAddress StreamTo;       // a loopback address
        quint16 StreamPort = 0;
    };
    // The parsed options; false, with a message, for a bad port or stream target.
    // From here on nothing the program sends may leave the machine.
    bool Read(const QCommandLineParser &Parser, Options &Out) const;
    // Prints where the simulator serves and runs the event loop until interrupted.
    int Serve(QCoreApplication &App, const EcuSim &Sim) const;

private:
    const char *m_program;
    QCommandLineOption m_bind, m_port, m_streamTo;
};

} // namespace quillon::ecusim
