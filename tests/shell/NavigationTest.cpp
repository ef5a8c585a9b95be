// The navigation's decisions without widgets: the trees' texts, the search by text,
// what each node and function key does, the file-name rule, the tune's date and the
// version warning.

#include <gtest/gtest.h>

#include <array>

#include "ByteCodec.h"
#include "Navigation.h"

using namespace quillon::shell::nav;

namespace {

// Collects each node's Text in order, so one level of a tree compares with a string list in a
// single expectation.
QStringList Texts(const std::vector<TNavNode> &nodes)
{
    QStringList out;
    for (const TNavNode &n : nodes) out << n.Text;
    return out;
}

// The path's first index picks a root and each later index a child; at() throws on an index out of
// range or on an empty path, so a bad path fails the test instead of reading past a vector.
const TNavNode &At(const std::vector<TNavNode> &roots, const TNavPath &path)
{
    const TNavNode *n = &roots.at(size_t(path.at(0)));
    for (size_t k = 1; k < path.size(); ++k) n = &n->Children.at(size_t(path[k]));
    return *n;
}

// Gives a label such as "1/0/2/", trailing slash included, for the trace of a case.
std::string PathText(const TNavPath &p)
{
    std::string s;
    for (int i : p) s += std::to_string(i) + "/";
    return s;
}

} // namespace

// Both trees get the same expectations; the only difference is the first child of the Analyser
// root, spelled "Logging Setings" in the newer tree.
TEST(NavigationTree, BothTreesCarryTheMenuWithTheirOneDifference)
{
    const QStringList roots = {"ECU Setup (F2)",         "Fuel Delivery (F3)",      "Ignition Timing (F4)",
                               "Auxiliary Inputs (F5)",  "Special Functions (F6)", "Sensor Calibration (F7)",
                               "Display Gauges (F8)",    "Analyser (F9)",          "Auxiliary Outputs (F10)"};
    for (bool newer : {true, false}) {
        SCOPED_TRACE(newer);
        const auto &t = NavigationTree(newer);
        EXPECT_EQ(Texts(t), roots);
        EXPECT_EQ(Texts(t[0].Children), (QStringList{"Engine Setup", "Ignition Setup", "Fuel Setup", "Trigger Setup",
                                                     "Logger Settings", "C.A.N Setup"}));
        EXPECT_EQ(Texts(t[0].Children[1].Children),
                  (QStringList{"Trigger and Sync Sensors", "Triggering Systems", "Coil Setup"}));
        EXPECT_EQ(Texts(t[0].Children[4].Children), (QStringList{"Logging Start/Stop", "Real Time Clock"}));
        // The fuel root has 13 children; only the first, eleventh and thirteenth are checked by
        // text.
        EXPECT_EQ(t[1].Children.size(), 13u);
        EXPECT_EQ(Texts(t[1].Children[0].Children), (QStringList{"Fuel Map 1", "Fuel Map 2", "MAP Override",
                                                                 "Target AFR Map", "Ethanol % Compensation"}));
        EXPECT_EQ(t[1].Children[10].Text, "Tune Analyser");
        EXPECT_EQ(t[1].Children[12].Text, "Staged Injection");
        EXPECT_EQ(Texts(t[2].Children[0].Children),
                  (QStringList{"Ign. Map 1", "Ign. Map 2", "MAP Override", "Ethanol % Compensation"}));
        EXPECT_EQ(t[2].Children[4].Text, "Turbo Antilag Timing");
        EXPECT_EQ(Texts(t[3].Children), (QStringList{"Voltage Inputs", "Digital Input Control"}));
        EXPECT_EQ(Texts(t[4].Children), (QStringList{"Turbo Antilag Setup", "Engine Protection", "CLosed Loop Lambda",
                                                     "Trans Brake Inch Button", "Nos Control",
                                                     "Gear Change Ignition Cut"}));
        EXPECT_EQ(Texts(t[5].Children), (QStringList{"Engine Temperature Sensor", "Air Temperature Sensor",
                                                     "External Load Sensor", "TPS Calibration", "G-Force Sensor",
                                                     "Knock Sensors"}));
        // The Display Gauges root has no children.
        EXPECT_TRUE(t[6].Children.empty());
        EXPECT_EQ(Texts(t[7].Children),
                  (QStringList{newer ? "Logging Setings" : "Logging Settings", "Tune Analyser", "Log Data Analyser"}));
        EXPECT_EQ(Texts(t[8].Children), (QStringList{"Auxiliary Outputs", "Electric Throttle"}));
    }
}

TEST(NavigationTree, FindTreeNodeWalksInTreeOrderIgnoringCase)
{
    struct Case { bool newer; const char *text; std::optional<TNavPath> path; };
    // "Fuel Map" and the empty text find nothing, so a match needs the whole text and not a
    // prefix; "Logging Settings" is missing from the newer tree because of its spelling there.
    const Case cases[] = {
        {true, "ECU SETUP (F2)", TNavPath{0}},
        {true, "fuel map 2", TNavPath{1, 0, 1}},
        // The first of several equal texts wins: the fuel screen's comes before the ignition screen's.
        {true, "MAP Override", TNavPath{1, 0, 2}},
        {true, "map 1", TNavPath{1, 1, 0}},
        {true, "Engine Temperature Compensation", TNavPath{1, 5}},
        // A node's descendants come before its next sibling.
        {true, "Coil Setup", TNavPath{0, 1, 2}},
        {true, "Tune Analyser", TNavPath{1, 10}},
        {true, "Display Gauges (F8)", TNavPath{6}},
        {true, "Logging Setings", TNavPath{7, 0}},
        {true, "Logging Settings", std::nullopt},
        {false, "logging settings", TNavPath{7, 0}},
        {true, "Electric Throttle", TNavPath{8, 1}},
        {true, "Fuel Map", std::nullopt},
        {true, "", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto found = FindTreeNodePath(NavigationTree(c.newer), c.text);
        EXPECT_EQ(found, c.path);
        if (found) {
            // The found path must lead to a node whose text equals the searched text, ignoring
            // case.
            EXPECT_EQ(At(NavigationTree(c.newer), *found).Text.toLower(), QString(c.text).toLower());
        }
    }
    // An empty set of roots finds nothing.
    EXPECT_EQ(FindTreeNodePath({}, "ECU Setup (F2)"), std::nullopt);
}

TEST(NavigationClicks, RootsMouseAndKeys)
{
    struct Case { int root; bool key; TNavAction action; const char *screen; TShowWhen pagesWhen;
                  std::vector<TPageStep> pages; TFocus focus; };
    // Root 7 does nothing by mouse but gives AnalyserKey by key; root 6 toggles the gauge screen
    // either way; only special functions differ between mouse and key in their page and focus.
    const Case cases[] = {
        {0, false, TNavAction::Screen, "TfrmSetup", TShowWhen::Always, {}, TFocus::ScreenWhenBecameCurrent},
        {1, true, TNavAction::Screen, "TfrmFuelTune", TShowWhen::Always, {}, TFocus::ScreenWhenBecameCurrent},
        {2, false, TNavAction::Screen, "TfrmIgnitionTune", TShowWhen::Always, {}, TFocus::ScreenWhenBecameCurrent},
        {3, false, TNavAction::Screen, "TfrmAuxilaries", TShowWhen::Always, {}, TFocus::ScreenWhenBecameCurrent},
        // Special functions: the mouse always selects turbo anti-lag and focuses; the
        // key only acts when the screen was not current, on engine protection.
        {4, false, TNavAction::Screen, "TfrmAuxilaries", TShowWhen::Always, {{"PageControl1", 2, {}, 0}},
         TFocus::ScreenAlways},
        {4, true, TNavAction::Screen, "TfrmAuxilaries", TShowWhen::BecameCurrent, {{"PageControl1", 3, {}, 0}},
         TFocus::ScreenWhenBecameCurrent},
        {5, false, TNavAction::Screen, "TfrmTempCal", TShowWhen::Always, {}, TFocus::ScreenWhenBecameCurrent},
        {6, false, TNavAction::ToggleGaugeScreen, "TfrmDisplayGauges", TShowWhen::Always, {},
         TFocus::ScreenWhenBecameCurrent},
        {6, true, TNavAction::ToggleGaugeScreen, "TfrmDisplayGauges", TShowWhen::Always, {},
         TFocus::ScreenWhenBecameCurrent},
        {7, false, TNavAction::None, "", TShowWhen::Always, {}, TFocus::ScreenWhenBecameCurrent},
        {7, true, TNavAction::AnalyserKey, "TMainForm", TShowWhen::Always, {}, TFocus::ScreenWhenBecameCurrent},
        {8, true, TNavAction::Screen, "TfrmAuxOutputs", TShowWhen::Always, {}, TFocus::ScreenWhenBecameCurrent},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.root) + (c.key ? " key" : " mouse"));
        const TNavCommand cmd = TreeClick({c.root}, c.key);
        EXPECT_EQ(cmd.Action, c.action);
        EXPECT_EQ(cmd.Screen, c.screen);
        // Only Screen actions carry show, page and focus fields worth checking.
        if (c.action != TNavAction::Screen) continue;
        // Root clicks show the screen only when it becomes current.
        EXPECT_EQ(cmd.ShowWhen, TShowWhen::BecameCurrent);
        EXPECT_EQ(cmd.PagesWhen, c.pagesWhen);
        EXPECT_EQ(cmd.Pages, c.pages);
        EXPECT_EQ(cmd.Focus, c.focus);
    }
}

TEST(NavigationClicks, ChildAndGrandchildPages)
{
    struct Case { TNavPath path; const char *screen; std::vector<TPageStep> pages; };
    // A fuel or ignition grandchild takes three steps: PageControl2 to page 0, then two inner page
    // controls, one on page 0 of PageControl2 and one on page 1, both set to the grandchild's
    // index. An ECU Setup grandchild such as {0, 1, 2} only selects its child's page.
    const Case cases[] = {
        {{0, 3}, "TfrmSetup", {{"PageControl1", 3, {}, 0}}},
        {{0, 1, 2}, "TfrmSetup", {{"PageControl1", 1, {}, 0}}},
        {{1, 7}, "TfrmFuelTune", {{"PageControl2", 7, {}, 0}}},
        {{1, 10}, "TfrmFuelTune", {{"PageControl2", 10, {}, 0}}},
        {{1, 0, 3}, "TfrmFuelTune",
         {{"PageControl2", 0, {}, 0}, {"PageControl4", 3, "PageControl2", 0}, {"PageControl3", 3, "PageControl2", 1}}},
        {{1, 1, 1}, "TfrmFuelTune",
         {{"PageControl2", 1, {}, 0}, {"PageControl4", 1, "PageControl2", 0}, {"PageControl3", 1, "PageControl2", 1}}},
        {{2, 4}, "TfrmIgnitionTune", {{"PageControl2", 4, {}, 0}}},
        {{2, 0, 1}, "TfrmIgnitionTune",
         {{"PageControl2", 0, {}, 0}, {"PageControl5", 1, "PageControl2", 0}, {"PageControl6", 1, "PageControl2", 1}}},
        {{3, 1}, "TfrmAuxilaries", {{"PageControl1", 1, {}, 0}}},
        // Special functions: anti-lag 2, protection 3, lambda 4; inch button, nitrous
        // and gear-change cut are digital inputs (1).
        {{4, 0}, "TfrmAuxilaries", {{"PageControl1", 0, {}, 0}, {"PageControl1", 2, {}, 0}}},
        {{4, 1}, "TfrmAuxilaries", {{"PageControl1", 0, {}, 0}, {"PageControl1", 3, {}, 0}}},
        {{4, 2}, "TfrmAuxilaries", {{"PageControl1", 0, {}, 0}, {"PageControl1", 4, {}, 0}}},
        {{4, 3}, "TfrmAuxilaries", {{"PageControl1", 0, {}, 0}, {"PageControl1", 1, {}, 0}}},
        {{4, 4}, "TfrmAuxilaries", {{"PageControl1", 0, {}, 0}, {"PageControl1", 1, {}, 0}}},
        {{4, 5}, "TfrmAuxilaries", {{"PageControl1", 0, {}, 0}, {"PageControl1", 1, {}, 0}}},
        {{5, 5}, "TfrmTempCal", {{"PageControl12", 5, {}, 0}}},
        {{8, 1}, "TfrmAuxOutputs", {{"PageControl1", 1, {}, 0}}},
        {{7, 0}, "TfrmAppSetup", {{"PageControl1", 4, {}, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(PathText(c.path));
        const TNavCommand cmd = TreeClick(c.path, false);
        // Only {7, 0}, which opens a page of the application setup, is not a Screen action.
        EXPECT_EQ(cmd.Action, (c.path == TNavPath{7, 0} ? TNavAction::AppSetupPage : TNavAction::Screen));
        EXPECT_EQ(cmd.Screen, c.screen);
        EXPECT_EQ(cmd.Pages, c.pages);
        // Children always show their screen and give the focus back to the main window.
        EXPECT_EQ(cmd.ShowWhen, TShowWhen::Always);
        EXPECT_EQ(cmd.Focus, TFocus::Main);
        // A key reaches nodes below the roots only through the same click.
        EXPECT_EQ(TreeClick(c.path, true).Pages, c.pages);
    }
    // Analyser children 1 and 2 have their own actions; an empty path and a path deeper than any
    // tree give None.
    EXPECT_EQ(TreeClick({7, 1}, false).Action, TNavAction::TuneAnalyser);
    EXPECT_EQ(TreeClick({7, 2}, false).Action, TNavAction::LogAnalyserToggle);
    EXPECT_EQ(TreeClick({}, false).Action, TNavAction::None);
    EXPECT_EQ(TreeClick({1, 0, 0, 0}, false).Action, TNavAction::None);
}

TEST(NavigationClicks, WhatEachNodeNeedsCoversEveryNode)
{
    // Every node of both trees names the windows it needs, and the analyser root none.
    for (bool newer : {true, false}) {
        // Each root but 7 names at least one window, each child exactly one, and each grandchild
        // the same windows as its root.
        const auto &tree = NavigationTree(newer);
        for (int r = 0; r < int(tree.size()); ++r) {
            const QStringList rootNeeds = NodeNeeds({r});
            EXPECT_EQ(rootNeeds.isEmpty(), r == 7) << r;
            for (int c = 0; c < int(tree[size_t(r)].Children.size()); ++c) {
                EXPECT_EQ(NodeNeeds({r, c}).size(), 1) << r << "/" << c;
                for (int g = 0; g < int(tree[size_t(r)].Children[size_t(c)].Children.size()); ++g)
                    EXPECT_EQ(NodeNeeds({r, c, g}), rootNeeds) << r << "/" << c << "/" << g;
            }
        }
    }
    EXPECT_EQ(NodeNeeds({7, 0}), QStringList{"TfrmAppSetup"});
    EXPECT_EQ(NodeNeeds({7, 1}), QStringList{"TMainForm"});
    EXPECT_EQ(NodeNeeds({4}), QStringList{"TfrmAuxilaries"});
    EXPECT_EQ(NodeNeeds({6}), QStringList{"TfrmDisplayGauges"});
}

TEST(NavigationKeys, FunctionKeysFindTheirRoots)
{
    // Only F2 to F10 name a root; F1 and F11 give an empty text.
    EXPECT_EQ(FunctionKeyRoot(1), "");
    EXPECT_EQ(FunctionKeyRoot(11), "");
    for (int n = 2; n <= 10; ++n) {
        const QString root = FunctionKeyRoot(n);
        EXPECT_TRUE(root.endsWith(QStringLiteral("(F%1)").arg(n))) << n;
        // Key n reaches root n - 2: F2 the first root, F10 the ninth.
        EXPECT_EQ(FindTreeNodePath(NavigationTree(true), root), TNavPath{n - 2});
    }
}

TEST(FileNames, TheExtensionRule)
{
    // The cases show a three-letter extension after the last dot of the name replaced, kept
    // whatever its case when it is already the wanted one, and anything else kept with the
    // extension added, including a two-letter extension, a one-letter one and a name that is only
    // ".txt".
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"car.txt", "JTN", "car.JTN"},
        {"car.jtn", "JTN", "car.jtn"},
        {"car.ab", "JTN", "car.ab.JTN"},
        {"car", "JTN", "car.JTN"},
        {"/t/x.y/car.JTN", "JTN", "/t/x.y/car.JTN"},
        {"layout.txt", "SRN", "layout.SRN"},
        {"layout.srn", "SRN", "layout.srn"},
        // Short names: nothing to cut, nothing cut past the name.
        {"", "JTN", ".JTN"},
        {"a", "JTN", "a.JTN"},
        {".txt", "JTN", ".txt.JTN"},
        {"/t/.txt", "JTN", "/t/.txt.JTN"},
        {"ab.c", "JTN", "ab.c.JTN"},
        // A dot in a folder name is not the file's extension.
        {"/t/x.d/e", "JTN", "/t/x.d/e.JTN"},
        {"C:\\Tunes\\ab.cd\\e", "JTN", "C:\\Tunes\\ab.cd\\e.JTN"},
        {"/t/x.y/car.txt", "JTN", "/t/x.y/car.JTN"},
    };
    // in, ext and out come from each tuple in order.
    for (const auto &[in, ext, out] : cases) EXPECT_EQ(WithExtension(in, ext), out) << in;
}

TEST(TuneDate, DecodedOrNotRecorded)
{
    struct Case { int year, month, day, hour, minute; const char *text; };
    // Besides good dates and a leap day, the cases break one field each: month 13, 29 February in
    // a non-leap year, month 0, hour 24, minute 60, then year 0 and every field at its largest
    // value.
    const Case cases[] = {
        {2024, 3, 14, 10, 7, "14/03/2024  10:07"},
        {1999, 12, 31, 23, 59, "31/12/1999  23:59"},
        {2024, 2, 29, 0, 0, "29/02/2024  00:00"},
        {2021, 13, 40, 10, 10, "Not Recorded"},
        {2023, 2, 29, 10, 10, "Not Recorded"},
        {2021, 0, 1, 10, 10, "Not Recorded"},
        {2021, 5, 1, 24, 0, "Not Recorded"},
        {2021, 5, 1, 12, 60, "Not Recorded"},
        {0, 1, 1, 0, 0, "Not Recorded"},
        {65535, 255, 255, 255, 255, "Not Recorded"},
    };
    for (const Case &c : cases) {
        // A zeroed block with the year as a little-endian word at bytes 224 and 225, then month,
        // day, hour and minute in bytes 226 to 229.
        std::array<uint8_t, 1078> block{};
        quillon::SetU16LE(block, 224, uint16_t(c.year));
        block[226] = uint8_t(c.month);
        block[227] = uint8_t(c.day);
        block[228] = uint8_t(c.hour);
        block[229] = uint8_t(c.minute);
        EXPECT_EQ(TuneDateText(block), c.text) << c.year << "-" << c.month << "-" << c.day;
    }
    // A 100-byte block ends before byte 224, so no date can be read from it.
    const std::array<uint8_t, 100> shortBlock{};
    EXPECT_EQ(TuneDateText(shortBlock), "Not Recorded");
}

TEST(TuneVersion, WarningsAcrossVersionSeven)
{
    // The cases warn only where one version is below seven and the other seven or above; 22
    // against 15 differs but gives no warning, and equal versions give none.
    const std::tuple<int, int, const char *> cases[] = {
        {7, 6, "Tune File version is older than ECU version."},
        {9, 0, "Tune File version is older than ECU version."},
        {6, 7, "Tune File version is newer than ECU version."},
        {6, 6, ""},
        {7, 7, ""},
        {22, 15, ""},
    };
    for (const auto &[ecu, tune, text] : cases)
        EXPECT_EQ(TuneVersionWarning(uint8_t(ecu), uint8_t(tune)), text) << ecu << " " << tune;
}
