#pragma once
// What the shell asks of every screen window (the gauge display screen, the six ECU
// screens and the log analyser). The shell keeps screens by this interface, so a
// screen built later plugs in without the shell knowing its class.

#include <QRect>

#include <cstdint>

struct TMainWindowGeometry
{
    bool Visible = true;   // the main window shows
    int Width = 0;         // its outer width in pixels
    QRect WorkArea;        // the work area of the monitor the screen is on
    int DisplayWidth = 0;  // the desktop's width in pixels
};

// Where a screen window goes for the lay-out message: filling the work area while
// the main window is hidden, else kept right of the main window and no wider than
// the display beside it. FillWorkArea tells the caller to align to the work area.
struct TScreenPlacement
{
    QRect Geometry;
    bool FillWorkArea = false;
};
TScreenPlacement LayOutBesideMain(const QRect &Window, const TMainWindowGeometry &Main);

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
    // ECU Setup screen: re-apply the load-source dependent settings (an ECU went on line).
    virtual void LoadSource1AfterReadFromECU() {}
    // Ignition screen: a Space key press to the current grid while Auto Trace is on.
    virtual void AutoTraceKeyPress() {}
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
};
