#pragma once
// The main window's navigation as plain decisions, apart from any widget: the two
// navigation trees' texts, the search by text, what a click on a node or a function
// key does (which screen, which pages), the file-name rule of the save dialogs, the
// tune's update date as shown, and the version comparison after a tune is opened.
// The main window applies these results to its widgets.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillon::shell::nav {

// ---------------------------------------------------------------- screens

// The class names the program's windows are registered under in DM.Windows: the
// only place they are written (a test holds the rest of the program to that).
// Whatever registers, creates or shows a window by name takes it from here; what
// only needs to reach a window finds it by its type (TWindowRegistry::First) or, a
// screen, by its slot (ScreenInSlot).
inline constexpr const char *SetupScreen = "TfrmSetup";
inline constexpr const char *FuelScreen = "TfrmFuelTune";
inline constexpr const char *IgnitionScreen = "TfrmIgnitionTune";
inline constexpr const char *AuxInputsScreen = "TfrmAuxilaries";
inline constexpr const char *CalibrationScreen = "TfrmTempCal";
inline constexpr const char *GaugeScreen = "TfrmDisplayGauges";
inline constexpr const char *AuxOutputsScreen = "TfrmAuxOutputs";
inline constexpr const char *LogAnalyser = "TMainForm";
inline constexpr const char *AppSetupWindow = "TfrmAppSetup";
inline constexpr const char *MainWindow = "TfrmMain";
inline constexpr const char *AboutWindow = "TfrmAbout";
inline constexpr const char *WarningWindow = "Tfrmwarning";
inline constexpr const char *ComWarnWindow = "TfrmComWarn";
inline constexpr const char *LockWindow = "TfrmLockECU";
inline constexpr const char *HelpWindow = "TfrmHelp";
inline constexpr const char *HelpContextWindow = "TfrmHelpContext";
inline constexpr const char *ShortcutsWindow = "TfrmShortcuts";
inline constexpr const char *LoggerData = "TQLG_Data";
inline constexpr const char *SDCardWindow = "TfrmSDCard";
inline constexpr const char *InjectorCalcWindow = "TfrmInjectorCalc";
inline constexpr const char *AutoTuneWindow = "TfrmAutoTune";
inline constexpr const char *FactoryCalWindow = "TfrmCalibration";

// ---------------------------------------------------------------- trees

struct TNavNode
{
    QString Text;
    std::vector<TNavNode> Children;
};

// The navigation tree: Newer is the tree shown for models above 89 (TreeView1),
// whose first child of "Analyser (F9)" reads "Logging Setings"; the other tree
// (TreeView2) reads "Logging Settings".
const std::vector<TNavNode> &NavigationTree(bool Newer);

// Indices from the root down: {root}, {root, child} or {root, child, grandchild}.
using TNavPath = std::vector<int>;

// Walks the nodes in tree order (each node followed by its descendants) and returns
// the first whose text equals Text ignoring letter case; None when nothing matches
// or the tree is empty. Children(n) gives a node's children in order, TextOf(n)
// its text; works on plain nodes and on tree widgets alike.
template <class TNode, class FChildren, class FText>
TNode FindTreeNode(const std::vector<TNode> &Roots, FChildren Children, FText TextOf, const QString &Text,
                   TNode None)
{
    std::vector<TNode> pending(Roots.rbegin(), Roots.rend());
    while (!pending.empty()) {
        TNode n = pending.back();
        pending.pop_back();
        if (QString::compare(TextOf(n), Text, Qt::CaseInsensitive) == 0) return n;
        const std::vector<TNode> kids = Children(n);
        pending.insert(pending.end(), kids.rbegin(), kids.rend());
    }
    return None;
}

// The path of the first node with that text in a plain tree (tree order, ignoring case).
std::optional<TNavPath> FindTreeNodePath(const std::vector<TNavNode> &Roots, const QString &Text);

// ---------------------------------------------------------------- tree clicks

// One page change on a screen: the child named Control gets page Index. With a
// condition, only when the child named OnlyWhenControl shows page OnlyWhenIndex.
struct TPageStep
{
    QString Control;
    int Index = 0;
    QString OnlyWhenControl;
    int OnlyWhenIndex = 0;
    bool operator==(const TPageStep &) const = default;
};

enum class TNavAction {
    None,
    Screen,             // make Screen current (below)
    ToggleGaugeScreen,  // caption; the gauge screen hidden when showing, else shown
    AnalyserKey,        // log analyser hidden when showing, else caption, current, shown, raised
    AppSetupPage,       // the Application Setup window current and shown on its page 4
    TuneAnalyser,       // the tune-analyser toggle (dock into the fuel screen / undock)
    LogAnalyserToggle,  // the log-analyser toggle
};

enum class TShowWhen { BecameCurrent, Always };
enum class TFocus {
    ScreenWhenBecameCurrent, // the screen takes the focus when it became current
    ScreenAlways,            // the screen takes the focus in every case
    Main,                    // the main window takes the focus back
};

// What a click on a node does. For TNavAction::Screen: the screen's caption becomes
// the node's text; when it is not the front screen, the front screen is hidden and
// this one becomes current; it is shown as ShowWhen says, its pages set as
// PagesWhen says, and the focus goes as Focus says.
struct TNavCommand
{
    TNavAction Action = TNavAction::None;
    QString Screen;          // class name of the window the command needs
    TShowWhen ShowWhen = TShowWhen::BecameCurrent;
    TShowWhen PagesWhen = TShowWhen::Always;
    std::vector<TPageStep> Pages;
    TFocus Focus = TFocus::ScreenWhenBecameCurrent;
};

// The click on the node at Path; FromKey when a function key runs it (no sender).
TNavCommand TreeClick(const TNavPath &Path, bool FromKey);

// The class names a node needs to do anything: the node is disabled while one of
// them does not exist. Empty for a node that needs no window.
QStringList NodeNeeds(const TNavPath &Path);

// ---------------------------------------------------------------- function keys

// The root caption F2 to F10 look up (n = 2..10); empty for F1 and other numbers.
QString FunctionKeyRoot(int FKey);

// ---------------------------------------------------------------- files

// A chosen file name with the extension Ext (no dot, e.g. "JTN"): kept when its
// extension already is Ext in any letter case; otherwise a three-letter extension
// is replaced and anything else gets ".Ext" appended (car.txt -> car.JTN,
// car.ab -> car.ab.JTN). Only the file-name part counts, so a dot in a folder name
// or a name too short to carry an extension is never cut.
QString WithExtension(const QString &Chosen, const QString &Ext);

// The tune's update date from on-chip block 2 (bytes 224-229: year as a 16-bit
// little-endian word, month, day, hour, minute) as "DD/MM/YYYY  HH:MM", or
// "Not Recorded" when the bytes do not form a valid date and time.
QString TuneDateText(std::span<const uint8_t> Block2);

// After a tune was opened with an ECU attached: the warning when the tune's
// firmware version and the ECU's are on different sides of version 7 (empty when
// none is due). EcuVersion: byte 1 of the version block; TuneVersion: the image's
// version byte taken from the tune.
QString TuneVersionWarning(uint8_t EcuVersion, uint8_t TuneVersion);

} // namespace quillon::shell::nav
