/*
 * Builds the screen menu tree and turns a click or function key on one of its nodes into a
 * TNavCommand, which names the screen, the page-control indexes to set and where the focus goes.
 * FindTreeNodePath turns a node's text into its index path. TreeClick dispatches that path by
 * depth to handlers that switch on indexes, so those handlers must follow BuildTree's node order.
 * Helpers for file extensions, the tune's stored date and a version warning sit alongside.
 */
#include "Navigation.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "ByteCodec.h"

namespace quillon::shell::nav {

namespace {

TNavNode Leaf(const char *text) { return TNavNode{QString::fromLatin1(text), {}}; }

TNavNode Node(const char *text, std::vector<TNavNode> children)
{
    return TNavNode{QString::fromLatin1(text), std::move(children)};
}

// The two trees differ only in the text of the analyser root's first child; roots 0 to 8 stand for
// the keys F2 to F10.
std::vector<TNavNode> BuildTree(bool newer)
{
    return {
        Node("ECU Setup (F2)",
             {Node("Engine Setup", {Leaf("Load Source"), Leaf("Cylinder Sequencing"), Leaf("Engine Limits")}),
              Node("Ignition Setup",
                   {Leaf("Trigger and Sync Sensors"), Leaf("Triggering Systems"), Leaf("Coil Setup")}),
              Node("Fuel Setup", {Leaf("Injection Mode"), Leaf("Flex Fuel Sensor")}), Leaf("Trigger Setup"),
              Node("Logger Settings", {Leaf("Logging Start/Stop"), Leaf("Real Time Clock")}),
              Leaf("C.A.N Setup")}),
        Node("Fuel Delivery (F3)",
             {Node("Fuel Maps", {Leaf("Fuel Map 1"), Leaf("Fuel Map 2"), Leaf("MAP Override"),
                                 Leaf("Target AFR Map"), Leaf("Ethanol % Compensation")}),
              Node("Fuel Trims", {Leaf("Map 1"), Leaf("Map 2")}), Leaf("Injection Timing"), Leaf("Cam Control"),
              Leaf("Post / Pre Start Compensation"), Leaf("Engine Temperature Compensation"),
              Leaf("Air Temperature Compensation"), Leaf("Barometric Compensation"),
              Leaf("Fuel Temperature Compensation"), Leaf("Throttle Transient Compensation"),
              Leaf("Tune Analyser"), Leaf("Battery Volts Comp"), Leaf("Staged Injection")}),
        Node("Ignition Timing (F4)",
             {Node("Ignition Timing Maps",
                   {Leaf("Ign. Map 1"), Leaf("Ign. Map 2"), Leaf("MAP Override"), Leaf("Ethanol % Compensation")}),
              Node("Ignition Setup", {Leaf("Map 1"), Leaf("Map 2")}), Leaf("Engine Temperature Compensation"),
              Leaf("Air Temperature Compensation"), Leaf("Turbo Antilag Timing")}),
        Node("Auxiliary Inputs (F5)", {Leaf("Voltage Inputs"), Leaf("Digital Input Control")}),
        Node("Special Functions (F6)",
             {Leaf("Turbo Antilag Setup"), Leaf("Engine Protection"), Leaf("CLosed Loop Lambda"),
              Leaf("Trans Brake Inch Button"), Leaf("Nos Control"), Leaf("Gear Change Ignition Cut")}),
        Node("Sensor Calibration (F7)",
             {Leaf("Engine Temperature Sensor"), Leaf("Air Temperature Sensor"), Leaf("External Load Sensor"),
              Leaf("TPS Calibration"), Leaf("G-Force Sensor"), Leaf("Knock Sensors")}),
        Leaf("Display Gauges (F8)"),
        Node("Analyser (F9)", {Leaf(newer ? "Logging Setings" : "Logging Settings"), Leaf("Tune Analyser"),
                               Leaf("Log Data Analyser")}),
        Node("Auxiliary Outputs (F10)", {Leaf("Auxiliary Outputs"), Leaf("Electric Throttle")}),
    };
}

// The screen of each root (index 0 to 8); none for the analyser root.
const char *RootScreen(int root)
{
    // Roots 3 and 4 share the auxiliary inputs screen, root 7 has none, and any index outside 0 to
    // 8 also gives null.
    static const char *const screens[] = {SetupScreen,       FuelScreen, IgnitionScreen,
                                          AuxInputsScreen,   AuxInputsScreen, CalibrationScreen,
                                          GaugeScreen,       nullptr,    AuxOutputsScreen};
    return root >= 0 && root < 9 ? screens[root] : nullptr;
}

TPageStep Page(const char *control, int index) { return TPageStep{QString::fromLatin1(control), index, {}, 0}; }

TPageStep PageWhen(const char *control, int index, const char *whenControl, int whenIndex)
{
    return TPageStep{QString::fromLatin1(control), index, QString::fromLatin1(whenControl), whenIndex};
}

TNavCommand ScreenCommand(const char *screen)
{
    TNavCommand c;
    c.Action = TNavAction::Screen;
    c.Screen = QString::fromLatin1(screen);
    return c;
}

// A child or grandchild: the screen made current and always shown, its pages set,
// the focus back to the main window.
TNavCommand PageCommand(const char *screen, std::vector<TPageStep> pages)
{
    TNavCommand c = ScreenCommand(screen);
    c.ShowWhen = TShowWhen::Always;
    c.Pages = std::move(pages);
    c.Focus = TFocus::Main;
    return c;
}

// Root 4 (Special Functions) and root 6 (Display Gauges) get their own commands. Root 7 acts only
// when reached by a function key, so a mouse click on it returns the default command.
TNavCommand RootClick(int root, bool fromKey)
{
    switch (root) {
    case 4: {
        // Special functions live on the auxiliary inputs screen.
        TNavCommand c = ScreenCommand(AuxInputsScreen);
        // From a function key, page 3 and the screen focus apply only when the screen became
        // current; from a click, page 2 and the focus always apply.
        if (fromKey) {
            c.Pages = {Page("PageControl1", 3)};
            c.PagesWhen = TShowWhen::BecameCurrent;
            c.Focus = TFocus::ScreenWhenBecameCurrent;
        } else {
            c.Pages = {Page("PageControl1", 2)};
            c.PagesWhen = TShowWhen::Always;
            c.Focus = TFocus::ScreenAlways;
        }
        return c;
    }
    case 6: {
        TNavCommand c;
        c.Action = TNavAction::ToggleGaugeScreen;
        c.Screen = QString::fromLatin1(GaugeScreen);
        return c;
    }
    case 7: {
        TNavCommand c;
        if (fromKey) {
            c.Action = TNavAction::AnalyserKey;
            c.Screen = QString::fromLatin1(LogAnalyser);
        }
        return c;
    }
    default:
        if (const char *s = RootScreen(root)) return ScreenCommand(s);
        return {};
    }
}

// p is the root index and i the child's index; for roots 0, 1, 2, 3, 5 and 8 the child index is
// used directly as the page of that screen's page control.
TNavCommand ChildClick(int p, int i)
{
    switch (p) {
    case 0: return PageCommand(SetupScreen, {Page("PageControl1", i)});
    case 1: return PageCommand(FuelScreen, {Page("PageControl2", i)});
    case 2: return PageCommand(IgnitionScreen, {Page("PageControl2", i)});
    case 3: return PageCommand(AuxInputsScreen, {Page("PageControl1", i)});
    case 4: {
        // Turbo anti-lag and protection are pages 2 and 3, lambda page 4 (below 3:
        // i + 2); the inch button, nitrous and gear-change cut are digital inputs (1).
        const int page = i < 3 ? i + 2 : (i <= 5 ? 1 : i);
        return PageCommand(AuxInputsScreen, {Page("PageControl1", 0), Page("PageControl1", page)});
    }
    case 5: return PageCommand(CalibrationScreen, {Page("PageControl12", i)});
    case 7: {
        TNavCommand c;
        // Analyser children: 0 targets page 4 of the application setup window, keeping
        // PageCommand's show and focus rules but with Action replaced; 1 and 2 act on the log
        // analyser; any other index gives the default command.
        if (i == 0) {
            c = PageCommand(AppSetupWindow, {Page("PageControl1", 4)});
            c.Action = TNavAction::AppSetupPage;
        } else if (i == 1) {
            c.Action = TNavAction::TuneAnalyser;
            c.Screen = QString::fromLatin1(LogAnalyser);
        } else if (i == 2) {
            c.Action = TNavAction::LogAnalyserToggle;
            c.Screen = QString::fromLatin1(LogAnalyser);
        }
        return c;
    }
    case 8: return PageCommand(AuxOutputsScreen, {Page("PageControl1", i)});
    default: return {};
    }
}

// g is the root, p the child and i the grandchild index; only the fuel and ignition cases use the
// grandchild index.
TNavCommand GrandchildClick(int g, int p, int i)
{
    switch (g) {
    case 0: return PageCommand(SetupScreen, {Page("PageControl1", p)});
    case 1:
        // Path {1, 0, 2} (Fuel Maps, MAP Override) yields PageControl2 at 0, then PageControl4 at
        // 2 conditioned on PageControl2 at 0, and PageControl3 at 2 conditioned on PageControl2 at
        // 1.
        return PageCommand(FuelScreen, {Page("PageControl2", p), PageWhen("PageControl4", i, "PageControl2", 0),
                                        PageWhen("PageControl3", i, "PageControl2", 1)});
    case 2:
        return PageCommand(IgnitionScreen, {Page("PageControl2", p), PageWhen("PageControl5", i, "PageControl2", 0),
                                            PageWhen("PageControl6", i, "PageControl2", 1)});
    case 3: return PageCommand(AuxInputsScreen, {Page("PageControl1", p)});
    case 4: return PageCommand(AuxInputsScreen, {Page("PageControl1", p + 2)});
    case 5: return PageCommand(CalibrationScreen, {Page("PageControl12", p)});
    default: return {};
    }
}

} // namespace

// Both trees are built on the first call and live until the program ends, so the returned
// references stay valid.
const std::vector<TNavNode> &NavigationTree(bool Newer)
{
    static const std::vector<TNavNode> newer = BuildTree(true);
    static const std::vector<TNavNode> older = BuildTree(false);
    return Newer ? newer : older;
}

std::optional<TNavPath> FindTreeNodePath(const std::vector<TNavNode> &Roots, const QString &Text)
{
    // Nodes carried with their paths, so the search itself is the shared one.
    struct Ref
    {
        const TNavNode *Node;
        TNavPath Path;
    };
    std::vector<Ref> roots;
    for (size_t i = 0; i < Roots.size(); ++i) roots.push_back(Ref{&Roots[i], {int(i)}});
    // Each root's path is its own index, and a child copies its parent's path and appends its own
    // index: Fuel Maps under Fuel Delivery is {1, 0}.
    const auto children = [](const Ref &r) {
        std::vector<Ref> out;
        for (size_t i = 0; i < r.Node->Children.size(); ++i) {
            TNavPath p = r.Path;
            p.push_back(int(i));
            out.push_back(Ref{&r.Node->Children[i], p});
        }
        return out;
    };
    // A Ref with a null node is the not-found value. Texts such as "Map 1" or "Tune Analyser"
    // occur more than once, so the path they give depends on FindTreeNode's search order.
    const Ref found = FindTreeNode(roots, children, [](const Ref &r) { return r.Node->Text; }, Text, Ref{nullptr, {}});
    if (!found.Node) return std::nullopt;
    return found.Path;
}

TNavCommand TreeClick(const TNavPath &Path, bool FromKey)
{
    // An empty path, or one deeper than three, gives a default-constructed command.
    switch (Path.size()) {
    case 1: return RootClick(Path[0], FromKey);
    case 2: return ChildClick(Path[0], Path[1]);
    case 3: return GrandchildClick(Path[0], Path[1], Path[2]);
    default: return {};
    }
}

QStringList NodeNeeds(const TNavPath &Path)
{
    if (Path.empty()) return {};
    // The analyser root only opens; its children say what they need.
    if (Path.size() == 1 && Path[0] == 7) return {};
    // Uses the mouse-click command: {5, 2} gives the calibration screen's name and {7, 0} the
    // application setup window, while a command without a screen gives an empty list.
    const TNavCommand c = TreeClick(Path, false);
    if (c.Screen.isEmpty()) return {};
    return {c.Screen};
}

QString FunctionKeyRoot(int FKey)
{
    static const char *const roots[] = {"ECU Setup (F2)",         "Fuel Delivery (F3)",      "Ignition Timing (F4)",
                                        "Auxiliary Inputs (F5)",  "Special Functions (F6)", "Sensor Calibration (F7)",
                                        "Display Gauges (F8)",    "Analyser (F9)",          "Auxiliary Outputs (F10)"};
    // F2 maps to index 0 and F10 to index 8, the root order of BuildTree; any key outside 2 to 10
    // gives an empty string.
    if (FKey < 2 || FKey > 10) return {};
    return QString::fromLatin1(roots[FKey - 2]);
}

QString WithExtension(const QString &Chosen, const QString &Ext)
{
    // The file-name part starts after the last separator of either kind.
    const qsizetype cut = std::max(Chosen.lastIndexOf(QLatin1Char('/')), Chosen.lastIndexOf(QLatin1Char('\\')));
    const QString folder = Chosen.left(cut + 1);
    QString name = Chosen.mid(cut + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The extension match ignores case, and dot > 0 keeps a name that starts with a dot from
    // counting as already carrying an extension.
    if (dot > 0 && name.mid(dot + 1).compare(Ext, Qt::CaseInsensitive) == 0) return Chosen;
    // A three-letter extension goes; a name that would be left empty keeps it.
    if (name.size() > 4 && name.at(name.size() - 4) == QLatin1Char('.')) name.chop(4);
    // For example, "C:\tunes\car.bin" with Ext "tun" becomes "C:\tunes\car.tun", while "car.jpeg"
    // becomes "car.jpeg.tun", because only a dot fourth from the end is cut.
    return folder + name + QLatin1Char('.') + Ext;
}

QString TuneDateText(std::span<const uint8_t> Block2)
{
    // Six bytes from offset 224 are read: a 16-bit year via GetU16LE, then one byte each for
    // month, day, hour and minute, so the block needs at least 230 bytes.
    constexpr size_t first = 224;
    const QString none = QStringLiteral("Not Recorded");
    if (Block2.size() < first + 6) return none;
    const int year = quillon::GetU16LE(Block2, first);
    // Years the date is written with: four digits, no year 0.
    if (year < 1 || year > 9999) return none;
    const QDate d(year, Block2[first + 2], Block2[first + 3]);
    const QTime t(Block2[first + 4], Block2[first + 5]);
    // QDate and QTime reject out-of-range parts such as month 13 or minute 60, and those bytes
    // then show as "Not Recorded".
    if (!d.isValid() || !t.isValid()) return none;
    return QDateTime(d, t).toString(QStringLiteral("dd/MM/yyyy  HH:mm"));
}

QString TuneVersionWarning(uint8_t EcuVersion, uint8_t TuneVersion)
{
    // The versions are split between 6 and 7: an ECU at 7 or above with a tune at 6 or below warns
    // "older", and the reverse warns "newer". Versions on the same side, such as ECU 8 with tune
    // 7, give an empty string.
    if (EcuVersion > 6 && TuneVersion < 7) return QStringLiteral("Tune File version is older than ECU version.");
    if (EcuVersion < 7 && TuneVersion > 6) return QStringLiteral("Tune File version is newer than ECU version.");
    return {};
}

} // namespace quillon::shell::nav
