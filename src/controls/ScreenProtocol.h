#pragma once
// What the shell asks of every screen window (the gauge display screen, the six ECU
// screens and the log analyser). The shell keeps screens by this interface, so a
// screen built later plugs in without the shell knowing its class.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace quillon::gate {
struct TBreach;
}

// Where a screen shows a value and how it shows it: the screen's caption, the pages
// around the control, the control's label, the cell ("[row, column]" as the grid draws
// it, row 0 at the top; empty for a single value), and the value and the range its
// record allows in the units the screen shows.
struct TShownSetting
{
    QString Screen;
    QString Page;
    QString Label;
    QString Cell;
    QString Value;
    QString Range;
};

struct TMainWindowGeometry
{
    bool Visible = true;   // the main window shows
    int Width = 0;         // its outer width in pixels (with its frame)
    QRect WorkArea;        // the work area of the monitor the screen is on
    int DisplayWidth = 0;  // the desktop's width in pixels
    // The main window's frame (title bar and borders): the screens' windows carry the
    // same decorations, so it stands for theirs until the window system reports them.
    QMargins FrameMargins{};
};

// Where a screen window goes for the lay-out message, as its frame rectangle (title
// bar and borders included): filling the work area while the main window is
// hidden, else kept right of the main window and no wider than the display beside
// it, and (with a work area) no taller than the work area and inside it from top to
// bottom, so the title bar and close box stay on the screen. FillWorkArea tells the
// caller the window fills the work area. Window is the window's frame rectangle.
struct TScreenPlacement
{
    QRect Geometry;
    bool FillWorkArea = false;
};
TScreenPlacement LayOutBesideMain(const QRect &Window, const TMainWindowGeometry &Main);

// The frame margins of a top-level window: the ones the program was told
// (SetToldFrameMargins), else the window system's once it reports them (after the
// window manager framed the shown window), else Fallback.
QMargins FrameMarginsOf(const QWidget &Window, const QMargins &Fallback);
// Frame margins every framed top-level window is taken to have, whatever the window
// system reports (a test's stand-in for a window manager); nothing: the system's.
void SetToldFrameMargins(const std::optional<QMargins> &Margins);
// The window's frame rectangle: its frame geometry once the window system reports a
// frame, else its client geometry grown by Fallback.
QRect FrameRectOf(const QWidget &Window, const QMargins &Fallback);
// Puts a top-level window's frame on Frame: its client area is Frame less the frame
// margins (FrameMarginsOf). A window that cannot be as small as that keeps its least
// size; a frame that would then pass the work area's edge is moved back inside it
// (over whatever lies beside it), so the title bar and close box stay on the screen.
// Area is the work area to keep to (empty: the window's screen's).
void PlaceFrame(QWidget &Window, const QRect &Frame, const QMargins &Fallback, const QRect &Area = QRect());
// Least client size a window's stored bounds give it: a layout saved 1 pixel wide
// (or read from a damaged template) still restores to a window one can use.
inline constexpr QSize LeastRestoredSize{240, 160};
// The frame rectangle a window takes from stored bounds (its frame position and
// client size, as the screens' templates keep them): the client size at least
// Least (and LeastRestoredSize), the frame no larger than Area, and moved inside
// Area, so the title bar and close box are on the screen. Any stored values,
// however far off, give a rectangle inside Area.
QRect RestoredFrame(qint64 Left, qint64 Top, qint64 Width, qint64 Height, const QMargins &Margins,
                    const QSize &Least, const QRect &Area);
// Every window restored from stored bounds goes through here: places Window on
// RestoredFrame with its frame margins (FrameMarginsOf, Fallback) in Area (empty:
// its screen's work area).
void RestoreBounds(QWidget &Window, qint64 Left, qint64 Top, qint64 Width, qint64 Height, const QMargins &Fallback,
                   const QRect &Area = QRect());
// Places a window about to open (a dialog) near what opened it: its frame centred on
// Opener and moved (or, larger than the work area, shrunk) inside the work area of
// Opener's screen, so the title bar and close box are on the screen. Until the
// window is framed, the frame margins of Opener's window stand for its own.
void PlaceNear(QWidget &Window, const QWidget &Opener);
// Moves (and if need be shrinks) a top-level window so its frame lies inside the
// work area of its screen: title bar and close box reachable.
void KeepFrameOnScreen(QWidget &Window);
// The window manager frames a shown window a little after it is shown; a placement
// made before then guessed the frame. Place runs again, each time the window shows,
// as soon as the frame margins are known or change.
void ReplaceWhenFramed(QWidget &Window, std::function<void()> Place);

// The width a window needs for its whole title in a window manager's title bar: the
// title in a bold face of the program's font, and room for the bar's icon and buttons.
int TitleBarWidth(const QString &Title);
// The least width that still shows the whole title in a window manager's usual title
// bar, for a window that spares every pixel for the windows beside it.
int TitleBarLeastWidth(const QString &Title);

// The ECU screens' slots of the configuration image, as their FormNumber gives them:
// the data module walks the screens by slot, whatever their classes are called.
enum TScreenSlot : int32_t {
    SlotAuxInputs = 0,
    SlotGauges = 1,
    SlotIgnition = 2,
    SlotFuel = 3,
    SlotSetup = 4,
    SlotCalibration = 5,
    SlotAuxOutputs = 6,
};

class TScreenProtocol
{
public:
    virtual ~TScreenProtocol() = default;

    // The screen's slot in ConfigImage (0..6); -1 for a window without one.
    virtual int32_t FormNumber() const { return -1; }
    // Adapt pages, lists and visible controls to the ECU model and firmware version.
    virtual void InitializeForm(uint16_t UnitType, uint8_t ECUVersion) { (void)UnitType; (void)ECUVersion; }
    // Refresh every bound control from the link's memory image.
    virtual bool ReadECUBuffer() { return true; }
    // Store the window and panel layout in the screen's slot of ConfigImage.
    virtual void SavetoTemplate() {}
    // Restore that layout and show the slot's gauges.
    virtual void InitializeScreen() {}
    // Live refresh, once per decoded datagram or replayed log row, only while showing.
    virtual void ReadChannelData() {}
    // The lay-out message (1357): place the window beside the main window.
    virtual void WMSizeForm(const TMainWindowGeometry &Main) { (void)Main; }

    // ---- services a few screens give the data module; the others ignore them ----
    // Re-initialise the lists that depend on the ECU's model and feature bytes
    // (InitialiseObject of those combo boxes).
    virtual void ChangeFeatures() {}
    // Fuel screen: the injection-start display, once per live datagram, shown or not.
    virtual void CalcInjectStart() {}
    // Fuel and ignition screens: mark which of their two maps is active (the maps'
    // InitialiseObject), once per live datagram, shown or not.
    virtual void InitialiseMaps() {}
    // Fuel screen: re-read the two injector-scale spin edits from the image.
    virtual void ReadInjectorScales() {}
    // Screens whose headings follow the fuel or ignition load source: rebuild them.
    virtual void SetGridDisplay() {}
    // The load source at Location (the fuel or the ignition one, LoadSource1/2)
    // changed, however it changed, or means something else now (another ECU, an ECU
    // on line): a screen whose grids follow it rebuilds them (SetGridDisplay).
    virtual void LoadSourceChanged(uint32_t Location) { (void)Location; }
    // Ignition screen: a Space key press to the current grid while Auto Trace is on.
    virtual void AutoTraceKeyPress() {}
    // Choices made in the screen's bound lists that the ECU does not hold yet (shown in
    // red until Enter or the screen writes them).
    virtual int UnsentChoices() const { return 0; }
    // Sends them (Send) or shows the ECU's values in their place.
    virtual void SettleUnsentChoices(bool Send) { (void)Send; }

    // ---- values outside their records ----
    // How this screen shows the parameter's value a breach names; nothing when no
    // control of the screen shows it.
    virtual std::optional<TShownSetting> ShownSetting(const quillon::gate::TBreach &Breach) const
    {
        (void)Breach;
        return std::nullopt;
    }
    // Opens the page that shows it and selects the control (a grid's cell); false when
    // the screen does not show it. The caller shows the window.
    virtual bool GoToSetting(const quillon::gate::TBreach &Breach)
    {
        (void)Breach;
        return false;
    }

    // What the screen shows that the ECU does not hold yet (the link's ledger of
    // unsent work), one line per control or map ("Ignition Map 1: 48 cells"), and
    // how many values that is.
    virtual QStringList UnsentWork(int *Values = nullptr) const
    {
        if (Values) *Values = 0;
        return {};
    }
};

// What the data module asks of the log analyser window when a PC-side recording ends.
class TLogAnalyserProtocol
{
public:
    virtual ~TLogAnalyserProtocol() = default;
    // Remove every log and its chart series.
    virtual void ClearLogs() = 0;
    // Load the PC-side log table as the log "Laptop"; the table is closed afterwards.
    virtual void LoadLogFile() = 0;
    // Docked inside the fuel screen as its tune analyser (true), or a window of its own.
    virtual void SetTuneAnalyserMode(bool On) { (void)On; }
    // A PC-side recording it holds has not been saved to a file.
    virtual bool HoldsUnsavedRecording() const { return false; }
    // Saves every unsaved recording (the user names the files); false when one was
    // not saved.
    virtual bool SaveRecordings() { return true; }
};
