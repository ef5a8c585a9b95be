#pragma once
// The program's start-up and shut-down: the application object, the first style,
// the title, the data module, the long-lived windows in their creation order, the
// event loop, and the windows destroyed before the data module at the end.

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TDMVyk1;
class TfrmMain;

namespace quillon::shell {

// Where the program runs and talks, from its command line. Without options the
// program uses its own folder (or the user's data folder) and the PC's adapters,
// as at the track; the options point it elsewhere (a simulator on loopback).
struct TProgramOptions
{
    QString DataFolder;                 // settings, template and working folders
    QString EcuAddress;                 // the only ECU the link talks to (empty: the first heard)
    std::optional<quint16> EcuPort;     // the ECU's command port
    QString BindAddress;                // the PC's sockets
    std::optional<quint16> CommandPort; // the PC's command socket (0: any free port)
    std::optional<quint16> StreamPort;  // the live-data port
    QString BroadcastTarget;            // where address writes go
    QString Adapter;                    // "address/mask": the PC's Ethernet adapter, described by hand
    bool LoopbackOnly = false;          // never send anywhere but 127.0.0.0/8
    QStringList Arguments;              // the remaining words ("Ziva" ...)
    QString Error;                      // a bad option, for the user
    QString Help;                       // the options' description when asked for (--help)
};

TProgramOptions ParseProgramOptions(const QStringList &CommandLine);

// Runs the program. RegisterWindows is called once the data module exists and
// before any window is created: it registers the windows of the program's other
// libraries into DM.Windows.
int RunProgram(int argc, char **argv, const std::function<void(TDMVyk1 &DM)> &RegisterWindows);

// The only way out is the main window's closing (with its question): closing the
// last visible screen while the main window is hidden does not end the program, a
// session that ends asks too, and the main window's close ends the event loop.
void ConfigureQuitPath(TfrmMain &Main);

// Registers the shell's own windows: the main window, the setup, about, lock and
// short-cut windows, the please-wait and warning windows, the help window and its
// new-entry dialog.
void RegisterShellWindows(TDMVyk1 &DM);

// Registers the logger data module TQLG_Data: when the start-up creates it, its
// export table becomes the data module's PC-side log table (until it is
// destroyed) and its screen template record works on the link's configuration image.
void RegisterLoggerData(TDMVyk1 &DM);

} // namespace quillon::shell
