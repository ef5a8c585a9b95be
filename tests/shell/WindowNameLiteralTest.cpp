// Windows are registered under their class names, and those names have one source:
// the shell's name table (Navigation.h). A name written as a string anywhere else
// goes stale silently when a class or its registration is renamed (the window is
// then simply not found), so the program's sources are scanned for such strings.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace window_name_literal_test_cases {

namespace {

namespace fs = std::filesystem;

// The window class names a line writes as strings (comments left out).
std::vector<std::string> WindowNameLiterals(std::string Line)
{
    if (const size_t c = Line.find("//"); c != std::string::npos) Line.erase(c);
    static const std::regex kName(R"re("(T(?:frm\w+|MainForm|QLG_Data))")re");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(Line.begin(), Line.end(), kName); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1].str());
    return found;
}

// Where a name may be written: the name table; the registry's creation order (which
// also orders windows this program does not have); each ECU screen frame's own kind,
// whose class name is the frame's object name.
const std::set<std::string> &Allowed()
{
    static const std::set<std::string> files = {"shell/Navigation.h", "shell/WindowRegistry.cpp",
                                                "screens/FrameRules.cpp"};
    return files;
}

TEST(WindowNameLiteral, RecognisesWindowNamesWrittenAsStrings)
{
    struct Case {
        const char *Line;
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        {R"(    SetGridDisplayOf("TfrmFuelTune");)", {"TfrmFuelTune"}},
        {R"(    DM.Windows.As<TfrmMain>(QStringLiteral("TfrmMain"));)", {"TfrmMain"}},
        {R"(const char *const Order[] = {"TfrmSetup", "TfrmAuxilaries"};)", {"TfrmSetup", "TfrmAuxilaries"}},
        {R"(    auto *a = Windows.Find(QLatin1String("TMainForm"));)", {"TMainForm"}},
        {R"(    Windows.Register(QStringLiteral("TQLG_Data"), f);)", {"TQLG_Data"}},
        {R"(inline constexpr const char *WarningWindow = "Tfrmwarning";)", {"Tfrmwarning"}},
        // A type, a name from the table, a comment and other texts are no literals.
        {"    auto *fuel = DM.Windows.First<TfrmFuelTune>();", {}},
        {"    DM.Windows.Register(QLatin1String(nav::FuelScreen), f);", {}},
        {R"(    // the "TfrmFuelTune" screen)", {}},
        {R"(    const QString t = QStringLiteral("Tfrm");)", {}},
        {R"(    QStringLiteral("TPS with MAP sensor");)", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(WindowNameLiterals(c.Line), c.Expected) << c.Line;
}

TEST(WindowNameLiteral, NoWindowIsNamedOutsideTheNameTable)
{
    const fs::path src = QUILLON_SOURCE_DIR;
    int files = 0;
    std::set<std::string> allowedSeen;
    std::vector<std::string> hits;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(src)) {
        const fs::path &p = e.path();
        const std::string ext = p.extension().string();
        if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".inc")) continue;
        ++files;
        const std::string rel = fs::relative(p, src).generic_string();
        std::ifstream in(p);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            for (const std::string &name : WindowNameLiterals(line)) {
                if (Allowed().count(rel)) allowedSeen.insert(rel);
                else hits.push_back(rel + ":" + std::to_string(n) + ": " + name);
            }
        }
    }
    EXPECT_GT(files, 100) << "the source tree was not found at " << src;
    EXPECT_EQ(allowedSeen, Allowed()) << "the name table moved: update this test";
    std::string list;
    for (const std::string &h : hits) list += h + "\n";
    EXPECT_TRUE(hits.empty()) << "register and reach these windows through the names of Navigation.h, their type "
                                 "(TWindowRegistry::First) or their slot (ScreenInSlot):\n"
                              << list;
}

// The shell and its composition root stand above every other library: a header of
// theirs included from below would run a dependency back up.
TEST(ShellLayer, NoLibraryBelowTheShellIncludesAShellHeader)
{
    const fs::path src = QUILLON_SOURCE_DIR;
    std::set<std::string> shellHeaders;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(src / "shell"))
        if (e.is_regular_file() && e.path().extension() == ".h") shellHeaders.insert(e.path().filename().string());
    ASSERT_TRUE(shellHeaders.count("DMVyk1.h"));
    ASSERT_TRUE(shellHeaders.count("TuningWindows.h"));
    static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> hits;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(src)) {
        const std::string rel = fs::relative(e.path(), src).generic_string();
        if (!e.is_regular_file() || rel.rfind("shell/", 0) == 0) continue;
        std::ifstream in(e.path());
        std::string line;
        std::smatch m;
        for (int n = 1; std::getline(in, line); ++n)
            if (std::regex_search(line, m, kInclude) && shellHeaders.count(fs::path(m[1].str()).filename().string()))
                hits.push_back(rel + ":" + std::to_string(n) + ": " + m[1].str());
    }
    std::string list;
    for (const std::string &h : hits) list += h + "\n";
    EXPECT_TRUE(hits.empty()) << list;
}

} // namespace

} // namespace window_name_literal_test_cases
