#include "XDesktop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "UdpEndpoint.h"
#include "WaitFor.h"

namespace quillon::test {
namespace {

struct TDesktop
{
    bool Tried = false;
    QString Failure;
    pid_t Server = 0;
    pid_t Manager = 0;
    int Display = -1;
    // The home and XDG folders of the server and the window manager (mode 0700), and
    // their output: the test process's own may be missing, shared or not writable.
    std::unique_ptr<QTemporaryDir> Home;
    std::unique_ptr<QApplication> App;
    std::vector<std::string> Args{"quillon-xtest"};
    int Argc = 1;
    std::vector<char *> Argv;
};

TDesktop &Desktop()
{
    static TDesktop d;
    return d;
}

// The environment of the programs started: the test process's, without anything
// naming a session, a display or a home of its own, with the desktop's folders.
std::vector<std::string> ChildEnvironment(const QString &Home, const char *Display)
{
    std::vector<std::string> env;
    for (char **e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (name == "DISPLAY" || name == "HOME" || name == "XAUTHORITY" || name == "SESSION_MANAGER"
            || name == "DBUS_SESSION_BUS_ADDRESS" || name.rfind("XDG_", 0) == 0)
            continue;
        env.push_back(entry);
    }
    const std::string home = Home.toStdString();
    env.push_back("HOME=" + home + "/home");
    env.push_back("XDG_CONFIG_HOME=" + home + "/config");
    env.push_back("XDG_CACHE_HOME=" + home + "/cache");
    env.push_back("XDG_DATA_HOME=" + home + "/data");
    env.push_back("XDG_RUNTIME_DIR=" + home + "/runtime");
    if (Display) env.push_back(std::string("DISPLAY=") + Display);
    return env;
}

// Starts Program with Args; the child ends with the test process (PR_SET_PDEATHSIG),
// so a crashed test leaves no server behind. Its output goes to Log (emptied first), KeepFd
// stays open in the child. Everything the child needs is made before the fork.
pid_t Spawn(const QString &Program, const std::vector<std::string> &Args, const char *Display, const QString &Log,
            int KeepFd)
{
    std::vector<std::string> all{Program.toStdString()};
    all.insert(all.end(), Args.begin(), Args.end());
    std::vector<char *> argv;
    for (std::string &a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = ChildEnvironment(Desktop().Home->path(), Display);
    const std::string workdir = Desktop().Home->path().toStdString() + "/home";
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int out = open(Log.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) {
        if (out >= 0) close(out);
        if (null >= 0) close(null);
        return pid;
    }
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    if (null >= 0) dup2(null, 0);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != KeepFd) close(fd);
    // The home folder as the working folder: the test's own may not be writable.
    if (chdir(workdir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

// How a child ended, from its wait status.
QString Ending(int Status)
{
    if (WIFEXITED(Status)) return QStringLiteral("exit code %1").arg(WEXITSTATUS(Status));
    if (WIFSIGNALED(Status)) return QStringLiteral("signal %1").arg(WTERMSIG(Status));
    return QStringLiteral("status %1").arg(Status);
}

// The last lines a child wrote (its log), for a failure's message.
QString Output(const QString &Log)
{
    QFile f(Log);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("(no output file)");
    const QByteArray all = f.readAll();
    if (all.trimmed().isEmpty()) return QStringLiteral("(it wrote nothing)");
    return QString::fromLocal8Bit(all.right(4000)).trimmed();
}

void Stop(pid_t &Pid)
{
    if (Pid <= 0) return;
    kill(Pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 400 && waitpid(Pid, &status, WNOHANG) == 0; ++i) usleep(5000);
    if (waitpid(Pid, &status, WNOHANG) == 0) {
        kill(Pid, SIGKILL);
        waitpid(Pid, &status, 0);
    }
    Pid = 0;
}

// The first display number from QUILLON_TEST_DISPLAYS ("first-last"), else 90-189.
std::pair<int, int> DisplayRange()
{
    const QString range = qEnvironmentVariable("QUILLON_TEST_DISPLAYS");
    const QStringList parts = range.split(QLatin1Char('-'));
    bool ok1 = false, ok2 = false;
    if (parts.size() == 2) {
        const int a = parts[0].toInt(&ok1), b = parts[1].toInt(&ok2);
        if (ok1 && ok2 && a >= 0 && b >= a) return {a, b};
    }
    return {90, 189};
}

QString LogPath(const char *Name) { return Desktop().Home->filePath(QString::fromLatin1(Name)); }

// ":<n>", the name of display n. Appended, not a literal put in front of a temporary
// string: GCC 12 at -O3 sees a false overlap in that (-Wrestrict inside <string>).
// The screen's size: a laptop's 1280x800, or QUILLON_XTEST_SCREEN's (1920x1080, say).
const char *ScreenGeometry()
{
    static const std::string geometry = [] {
        const char *size = std::getenv("QUILLON_XTEST_SCREEN");
        return std::string(size && *size ? size : "1280x800") + "x24";
    }();
    return geometry.c_str();
}

std::string DisplayName(int Number)
{
    std::string name(1, ':');
    name += std::to_string(Number);
    return name;
}

// An Xvfb on the first free display number of the range: it writes the number to a
// pipe once it takes connections; a number in use ends it at once.
// -noreset: by default the server starts over whenever its last client leaves, and
// drops every connection still being set up then. The check for the window manager
// below connects before the window manager has, and one start-over that met the
// window manager's own connection half made ended it at once ("Failed to open the
// display"): on a loaded machine that happened on server after server.
QString StartServer(const QString &Xvfb, int &Display, pid_t &Server)
{
    auto [first, last] = DisplayRange();
    first = std::max(first, Display + 1);
    // A server of another file system view (a container's) shows only by its socket in
    // the abstract namespace, which clients try first.
    QFile sockets(QStringLiteral("/proc/net/unix"));
    const QByteArray open = sockets.open(QIODevice::ReadOnly) ? sockets.readAll() : QByteArray();
    for (int n = first; n <= last; ++n) {
        if (open.contains(QStringLiteral("@/tmp/.X11-unix/X%1\n").arg(n).toLatin1())
            || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
            || QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            continue;
        int ready[2];
        if (pipe(ready) != 0) return QStringLiteral("no pipe for Xvfb");
        const pid_t pid = Spawn(Xvfb,
                                {DisplayName(n), "-screen", "0", ScreenGeometry(), "-nolisten", "tcp",
                                 "-noreset", "-displayfd", std::to_string(ready[1])},
                                nullptr, LogPath("xvfb.log"), ready[1]);
        close(ready[1]);
        // Its answer, or its end (a number taken): the pipe closes then. The answer is
        // the number and a new line, written one after the other: the pipe stays open
        // until the line is whole, as a server whose second write fails ends at once
        // ("Cannot write display number"), and a window manager started on it with it.
        std::string answer;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (answer.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{ready[0], POLLIN, 0};
            if (left.count() <= 0) break;
            const int events = poll(&p, 1, int(left.count()));
            if (events < 0 && errno == EINTR) continue;
            if (events <= 0) break;
            char text[16];
            const ssize_t got = read(ready[0], text, sizeof text);
            if (got <= 0) break;
            answer.append(text, size_t(got));
        }
        close(ready[0]);
        if (answer.find('\n') != std::string::npos) {
            Server = pid;
            Display = n;
            return {};
        }
        pid_t server = pid;
        Stop(server);
    }
    return QStringLiteral("no free display number from %1 to %2 for Xvfb; its output on the last: %3")
        .arg(first)
        .arg(last)
        .arg(Output(LogPath("xvfb.log")));
}

// Empty once the window manager Manager runs on the server on Display (it names its
// check window on the root window); else why not: it ended first (Manager is then 0:
// it is reaped) or the generous wait ran out. One connection for the whole wait, so
// the server never sees its last client leave while the window manager connects.
QString ManagerRuns(const std::string &Display, pid_t &Manager)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    xcb_connection_t *c = nullptr;
    QString why = QStringLiteral("it named no check window within 30 s");
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(Manager, &status, WNOHANG) == Manager) {
            Manager = 0;
            why = QStringLiteral("it ended (%1)").arg(Ending(status));
            break;
        }
        if (!c || xcb_connection_has_error(c)) {
            if (c) xcb_disconnect(c);
            c = xcb_connect(Display.c_str(), nullptr);
        }
        bool runs = false;
        if (!xcb_connection_has_error(c)) {
            const char name[] = "_NET_SUPPORTING_WM_CHECK";
            xcb_intern_atom_reply_t *atom =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
            const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
            if (atom && atom->atom != XCB_ATOM_NONE && screen) {
                xcb_get_property_reply_t *p = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
                runs = p && xcb_get_property_value_length(p) > 0;
                free(p);
            }
            free(atom);
        }
        if (runs) {
            why.clear();
            break;
        }
        usleep(20000);
    }
    if (c) xcb_disconnect(c);
    return why;
}

} // namespace

QString XDesktopSkipReason()
{
    QStringList missing;
    for (const char *program : {"Xvfb", "openbox", "xwd"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            missing << QString::fromLatin1(program);
    if (missing.isEmpty()) return {};
    return QStringLiteral("%1 not installed (scripts/setup installs it): no real X server with a window manager here")
        .arg(missing.join(QStringLiteral(" and ")));
}

QString StartXDesktop()
{
    TDesktop &d = Desktop();
    if (d.Tried) return d.Failure;
    d.Tried = true;
    if (const QString skip = XDesktopSkipReason(); !skip.isEmpty()) return d.Failure = skip;
    d.Home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quillon-xdesktop-XXXXXX"));
    if (!d.Home->isValid()) return d.Failure = QStringLiteral("no temporary folder: %1").arg(d.Home->errorString());
    for (const char *sub : {"home", "config", "cache", "data", "runtime"})
        if (mkdir(d.Home->filePath(QString::fromLatin1(sub)).toLocal8Bit().constData(), 0700) != 0)
            return d.Failure = QStringLiteral("no folder %1 in %2").arg(QString::fromLatin1(sub), d.Home->path());
    int display = -1;
    std::string name;
    // The application connects once the window manager runs: a window shown before it
    // would go unframed. Each server and window manager that failed is told, with what
    // they wrote; the next try is on a fresh server.
    QStringList failures;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (const QString failed =
                StartServer(QStandardPaths::findExecutable(QStringLiteral("Xvfb")), display, d.Server);
            !failed.isEmpty())
            return d.Failure = (failures << failed).join(QStringLiteral("\n"));
        name = DisplayName(display);
        d.Manager = Spawn(QStandardPaths::findExecutable(QStringLiteral("openbox")), {"--sm-disable"}, name.c_str(),
                          LogPath("openbox.log"), -1);
        const QString why = ManagerRuns(name, d.Manager);
        if (why.isEmpty()) break;
        Stop(d.Manager);
        Stop(d.Server);
        failures << QStringLiteral("openbox did not start on %1: %2; it wrote:\n%3\nXvfb wrote:\n%4")
                        .arg(QString::fromStdString(name), why, Output(LogPath("openbox.log")),
                             Output(LogPath("xvfb.log")));
    }
    if (d.Manager == 0) return d.Failure = failures.join(QStringLiteral("\n"));
    d.Display = display;
    qputenv("DISPLAY", QByteArray::fromStdString(name));
    qputenv("QT_QPA_PLATFORM", "xcb");
    for (std::string &a : d.Args) d.Argv.push_back(a.data());
    d.Argv.push_back(nullptr);
    d.App = std::make_unique<QApplication>(d.Argc, d.Argv.data());
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return d.Failure = QStringLiteral("the xcb platform did not start on %1").arg(QString::fromStdString(name));
    // The window manager frames the windows. A window mapped while it was still
    // starting can stay unframed: it is shown again until it is framed.
    QWidget probe;
    probe.setWindowTitle(QStringLiteral("probe"));
    probe.resize(120, 80);
    bool framed = false;
    for (int attempt = 0; attempt < 10 && !framed; ++attempt) {
        probe.show();
        framed = WaitFor([&] { return probe.windowHandle() && !probe.windowHandle()->frameMargins().isNull(); }, 3000);
        probe.hide();
    }
    if (!framed) return d.Failure = QStringLiteral("openbox framed no window on %1").arg(QString::fromStdString(name));
    return {};
}

QString StartSpareServer(int &Display, pid_t &Server, const QString &Program)
{
    if (Desktop().Failure.size() || !Desktop().Home) return QStringLiteral("the desktop did not start");
    Display = std::max(Display, Desktop().Display);
    return StartServer(Program.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("Xvfb")) : Program, Display,
                       Server);
}

void StopSpareServer(pid_t &Server) { Stop(Server); }

void EndXDesktop()
{
    TDesktop &d = Desktop();
    d.App.reset();
    Stop(d.Manager);
    Stop(d.Server);
    d.Home.reset();
}

QImage GrabFromXServer(const QRect &Rect)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    // Window 0 is the root window: what the server shows there, every window on it.
    return screen->grabWindow(0, Rect.x(), Rect.y(), Rect.width(), Rect.height()).toImage();
}

namespace {

// A field of an XWD file's header: 32-bit words, most significant byte first.
quint32 XwdWord(const QByteArray &Data, int Index)
{
    const auto *p = reinterpret_cast<const uchar *>(Data.constData()) + 4 * Index;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

int ShiftOf(quint32 Mask)
{
    int shift = 0;
    while (Mask && !(Mask & 1)) {
        Mask >>= 1;
        ++shift;
    }
    return shift;
}

// The picture of an XWD file of a TrueColor screen of 24 or 32 bits a pixel.
QImage DecodeXwd(const QByteArray &Data, QString &Error)
{
    if (Data.size() < 100) {
        Error = QStringLiteral("%1 bytes, no XWD header").arg(Data.size());
        return {};
    }
    const quint32 headerSize = XwdWord(Data, 0), width = XwdWord(Data, 4), height = XwdWord(Data, 5),
                  byteOrder = XwdWord(Data, 7), bitsPerPixel = XwdWord(Data, 11), bytesPerLine = XwdWord(Data, 12),
                  red = XwdWord(Data, 14), green = XwdWord(Data, 15), blue = XwdWord(Data, 16),
                  colours = XwdWord(Data, 19);
    const qint64 start = qint64(headerSize) + qint64(colours) * 12;
    if ((bitsPerPixel != 32 && bitsPerPixel != 24) || width == 0 || height == 0 || width > 16384 || height > 16384
        || start + qint64(bytesPerLine) * height > Data.size()) {
        Error = QStringLiteral("an XWD file of %1x%2, %3 bits a pixel, %4 bytes").arg(width).arg(height).arg(bitsPerPixel).arg(Data.size());
        return {};
    }
    const int bytes = int(bitsPerPixel / 8);
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const uchar *>(Data.constData()) + start + qint64(y) * bytesPerLine;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        for (quint32 x = 0; x < width; ++x) {
            quint32 pixel = 0;
            for (int b = 0; b < bytes; ++b)
                pixel |= quint32(line[x * bytes + b]) << (8 * (byteOrder == 0 ? b : bytes - 1 - b));
            out[x] = qRgb(int((pixel & red) >> ShiftOf(red)), int((pixel & green) >> ShiftOf(green)),
                          int((pixel & blue) >> ShiftOf(blue)));
        }
    }
    return image;
}

} // namespace

QImage CaptureScreen(QString *Error)
{
    QString why;
    QImage image;
    QProcess xwd;
    xwd.start(QStandardPaths::findExecutable(QStringLiteral("xwd")), {QStringLiteral("-root"), QStringLiteral("-silent")});
    if (!xwd.waitForFinished(30000) || xwd.exitStatus() != QProcess::NormalExit || xwd.exitCode() != 0)
        why = QStringLiteral("xwd -root failed: %1 %2").arg(xwd.errorString(), QString::fromLocal8Bit(xwd.readAllStandardError()));
    else
        image = DecodeXwd(xwd.readAllStandardOutput(), why);
    if (Error) *Error = why;
    return image;
}

bool OneFlatColour(const QImage &Image)
{
    if (Image.isNull()) return true;
    const QRgb first = Image.pixel(0, 0);
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (Image.pixel(x, y) != first) return false;
    return true;
}

int SharePercent(const QImage &A, const QImage &B)
{
    if (A.isNull() || A.size() != B.size()) return 0;
    const QImage a = A.convertToFormat(QImage::Format_RGB32), b = B.convertToFormat(QImage::Format_RGB32);
    qint64 same = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) == b.pixel(x, y)) ++same;
    return int(same * 100 / (qint64(a.width()) * a.height()));
}

} // namespace quillon::test

namespace quillon::test {
namespace {

// The test's own connection for the input it makes (the X server takes it as a
// user's: the window manager and the focus decide where it goes).
xcb_connection_t *InputConnection()
{
    static xcb_connection_t *c = nullptr;
    if (!c) {
        const std::string name = DisplayName(Desktop().Display);
        c = xcb_connect(name.c_str(), nullptr);
    }
    return c;
}

// Waits until the server has done what was sent.
void RoundTrip(xcb_connection_t *c) { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

xcb_keycode_t KeyCodeOf(xcb_connection_t *c, uint32_t KeySym)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *map =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, xcb_keycode_t(first), uint8_t(count)), nullptr);
    if (!map) return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
    const int per = map->keysyms_per_keycode;
    xcb_keycode_t found = 0;
    for (int k = 0; k < count && !found; ++k)
        for (int i = 0; i < per; ++i)
            if (syms[k * per + i] == KeySym) {
                found = xcb_keycode_t(first + k);
                break;
            }
    free(map);
    return found;
}

void Fake(xcb_connection_t *c, uint8_t Type, uint8_t Detail, int16_t X = 0, int16_t Y = 0)
{
    const xcb_window_t root = Type == XCB_MOTION_NOTIFY ? xcb_setup_roots_iterator(xcb_get_setup(c)).data->root : XCB_NONE;
    xcb_test_fake_input(c, Type, Detail, XCB_CURRENT_TIME, root, X, Y, 0);
}

} // namespace

bool PressKey(uint32_t KeySym, const std::vector<uint32_t> &Held)
{
    xcb_connection_t *c = InputConnection();
    if (!c || xcb_connection_has_error(c)) return false;
    const xcb_keycode_t key = KeyCodeOf(c, KeySym);
    std::vector<xcb_keycode_t> held;
    for (const uint32_t h : Held) held.push_back(KeyCodeOf(c, h));
    if (!key || std::find(held.begin(), held.end(), xcb_keycode_t(0)) != held.end()) return false;
    for (const xcb_keycode_t h : held) Fake(c, XCB_KEY_PRESS, h);
    Fake(c, XCB_KEY_PRESS, key);
    Fake(c, XCB_KEY_RELEASE, key);
    for (auto h = held.rbegin(); h != held.rend(); ++h) Fake(c, XCB_KEY_RELEASE, *h);
    xcb_flush(c);
    RoundTrip(c);
    return true;
}

std::optional<QPoint> WindowOriginOnServer(quintptr Window)
{
    xcb_connection_t *c = InputConnection();
    if (!c || xcb_connection_has_error(c) || !Window) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t *reply =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, xcb_window_t(Window), root, 0, 0), nullptr);
    if (!reply) return std::nullopt;
    const QPoint at(reply->dst_x, reply->dst_y);
    free(reply);
    return at;
}

std::optional<QPoint> ShownOriginOnServer(quintptr Window)
{
    xcb_connection_t *c = InputConnection();
    if (!c || xcb_connection_has_error(c) || !Window) return std::nullopt;
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(Window)), nullptr);
    if (!attributes) return std::nullopt;
    const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    if (!viewable) return std::nullopt;
    return WindowOriginOnServer(Window);
}

quintptr InputFocusOnServer()
{
    xcb_connection_t *c = InputConnection();
    if (!c || xcb_connection_has_error(c)) return 0;
    xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!reply) return 0;
    const quintptr focus = reply->focus;
    free(reply);
    return focus;
}

bool ClickAt(const QPoint &Global)
{
    xcb_connection_t *c = InputConnection();
    if (!c || xcb_connection_has_error(c)) return false;
    Fake(c, XCB_MOTION_NOTIFY, 0, int16_t(Global.x()), int16_t(Global.y()));
    xcb_flush(c);
    RoundTrip(c);
    Fake(c, XCB_BUTTON_PRESS, 1);
    Fake(c, XCB_BUTTON_RELEASE, 1);
    xcb_flush(c);
    RoundTrip(c);
    return true;
}

} // namespace quillon::test
