// Parameter locations have one source, the accessor table. A location written as a
// number elsewhere in the program goes stale silently when the table changes, so the
// program's sources are scanned for such numbers where a location is meant; and so
// are the tests, which set and read settings by their accessor rows (ParamImage.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "VykComPort.h"
#include "accessors/AccessorTable.h"

namespace location_literal_test_cases {

namespace {

namespace fs = std::filesystem;
using namespace quillon::accessors;

// The locations of the table's single values (the small numbers of the version block
// and the PC-side tables are not addresses).
std::set<unsigned long> TableLocations()
{
    std::set<unsigned long> s;
    for (const Row &r : kRows)
        if (r.form == Form::Value && r.Location >= 1024) s.insert(r.Location);
    return s;
}

// The numbers the patterns find in a line, comments left out.
std::vector<unsigned long> Matches(std::string Line, std::span<const std::regex> Patterns)
{
    if (const size_t c = Line.find("//"); c != std::string::npos) Line.erase(c);
    std::vector<unsigned long> found;
    for (const std::regex &re : Patterns)
        for (auto it = std::sregex_iterator(Line.begin(), Line.end(), re); it != std::sregex_iterator(); ++it)
            found.push_back(std::stoul((*it)[1].str()));
    return found;
}

// The numbers of a line that stand where a location is meant: given to a location
// constant or to a parameter peek, or turned into an image index.
std::vector<unsigned long> LocationLiterals(std::string Line)
{
    static const std::regex kPatterns[] = {
        std::regex(R"(\b\w*Loc(?:ation)?\w*\s*=\s*(\d+)u?\b)"),
        std::regex(R"(\bParam(?:Word)?\s*\(\s*(\d+)u?\s*\))"),
        std::regex(R"(\b(\d+)u?\s*-\s*(?:TVykComPort::)?ParameterFirstLoc\b)"),
        std::regex(R"(\bParameterImage\s*\[\s*(\d+)u?\b)"),
    };
    return Matches(std::move(Line), kPatterns);
}

// In a test, also: a location given to a helper beside the port (Param(port, 3507),
// SetParamWord(Port, 3426, 7000), SetParam(p, 3468, 0)), turned into an ECU address
// (EcuAddress(3507)), or into an image index by the image's first location written
// as a number (3507 - 3072); and an on-chip address written out (0x13FDB3 for 3507,
// 0x13F622 for a block-3 setting), the first addresses of the blocks excepted.
std::vector<unsigned long> TestLocationLiterals(const std::string &Line)
{
    static const std::regex kPatterns[] = {
        std::regex(R"(\b\w*Param\w*\s*\(\s*[\w.>-]+(?:\(\))?\s*,\s*(\d+)u?\b)"),
        std::regex(R"(\b\w*(?:Address|OnChip)\s*\(\s*(\d+)u?\b)"),
        std::regex(R"(\b(\d+)u?\s*-\s*3072\b)"),
    };
    static const std::regex kOnChip(R"(\b0x(13F[0-9A-Fa-f]{3})u?\b)");
    constexpr unsigned long kOnChipBase = 0x13F000, kBlockFirsts[] = {0x13F400, 0x13F800, 0x13FC00};
    std::vector<unsigned long> found = LocationLiterals(Line);
    for (unsigned long v : Matches(Line, kPatterns)) found.push_back(v);
    std::string code = Line.substr(0, Line.find("//"));
    for (auto it = std::sregex_iterator(code.begin(), code.end(), kOnChip); it != std::sregex_iterator(); ++it) {
        const unsigned long a = std::stoul((*it)[1].str(), nullptr, 16);
        if (std::find(std::begin(kBlockFirsts), std::end(kBlockFirsts), a) != std::end(kBlockFirsts)) continue;
        found.push_back(a >= kOnChipBase + TVykComPort::ParameterFirstLoc ? a - kOnChipBase : a);
    }
    return found;
}

// Every table location is 1024 or more, so only a line with four digits in a row or
// an on-chip address written out can name one: the patterns, slow to run on every
// line of the tree, run on those alone.
bool MayHoldLocation(const std::string &Line)
{
    int run = 0;
    for (const char c : Line)
        if ((run = (c >= '0' && c <= '9') ? run + 1 : 0) >= 4) return true;
    return Line.find("0x13F") != std::string::npos;
}

// The table locations written as numbers in the .h, .cpp and .inc files under Root
// ("file:line: location"), the files Skip names left out; Files counts those read.
std::vector<std::string> ScanTree(const fs::path &Root, const std::function<bool(const fs::path &)> &Skip,
                                  std::vector<unsigned long> (*Literals)(const std::string &), int &Files)
{
    const std::set<unsigned long> table = TableLocations();
    std::vector<std::string> hits;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(Root)) {
        const fs::path &p = e.path();
        const std::string ext = p.extension().string();
        if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".inc") || Skip(p)) continue;
        ++Files;
        std::ifstream in(p);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            if (!MayHoldLocation(line)) continue;
            for (unsigned long v : Literals(line))
                if (table.count(v))
                    hits.push_back(fs::relative(p, Root).string() + ":" + std::to_string(n) + ": " + std::to_string(v));
        }
    }
    return hits;
}

std::string Lines(const std::vector<std::string> &Hits)
{
    std::string list;
    for (const std::string &h : Hits) list += h + "\n";
    return list;
}

TEST(LocationLiteral, RecognisesLocationsWrittenAsNumbers)
{
    const std::set<unsigned long> table = TableLocations();
    ASSERT_TRUE(table.count(3507));
    ASSERT_TRUE(table.count(3940));
    struct Case {
        const char *Line;
        std::vector<unsigned long> Expected;
    };
    const Case cases[] = {
        {"inline constexpr uint32_t LocFuelLoadType = 3507;", {3507}},
        {"static constexpr uint32_t LocEngCapacity = 3940u;", {3940}},
        {"inline constexpr uint32_t FuelLoadSourceLocation = 3507;", {3507}},
        {"    if (Param(3507) == 2) return;", {3507}},
        {"    const uint16_t w = ParamWord(3940);", {3940}},
        {"constexpr size_t kLoadSource2 = 3508 - TVykComPort::ParameterFirstLoc;", {3508}},
        {"    const uint8_t m = ParameterImage[3196 - ParameterFirstLoc];", {3196, 3196}},
        {"    Port.ParameterImage[3480] = 4;", {3480}},
        // A location from the table, a count, a comment and a channel are not literals.
        {"inline constexpr uint32_t LocCylinders = accessors::RowOf(accessors::row_NumberOfCylinders).Location;", {}},
        {"inline constexpr int TempCalPoints = 18;", {}},
        {"// the fuel load source (location 3507)", {}},
        {"    Param(LocCylinders);", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(LocationLiterals(c.Line), c.Expected) << c.Line;

    // The tests' helpers.
    const Case tests[] = {
        {"    Param(port, 3483) = 4;", {3483}},
        {"    EXPECT_EQ(ParamWord(port, 3426), 800);", {3426}},
        {"    SetParamWord(Port, 4008, 5500);", {4008}},
        {"    AuxParam(port, 3244) = 1;", {3244}},
        {"    linktest::SetParam(p, 3468, 0);", {3468}},
        {"    quillon::test::Param(port(), 3523) = 110;", {3523}},
        {"    for (uint32_t i = 0; i < 16; ++i) Param(Port, 3968 + i) = 100;", {3968}},
        {"    sim.WriteByte(Space::OnChip, EcuAddress(3507), 1);", {3507}},
        {"    EXPECT_EQ(sim.ReadByte(Space::OnChip, SimOnChip(3524)), 2);", {3524}},
        {"    port.ParameterImage[3507 - 3072] = 4;", {3507, 3507}},
        {"    EXPECT_EQ(quillon::GetU16LE(port.ParameterImage, 3250 - 3072), 456);", {3250}},
        {"    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, 0x13FD62), 6250);", {3426}},
        {"    sim.WriteWordBE(Space::OnChip, 0x13F40C, 812);", {0x13F40C}},
        {"    EXPECT_EQ(writes[0], std::pair(0x13F431u, 1u));", {0x13F431}},
        // Rows, values and map memory are not.
        {"    Param(port, row_LoadSource1) = 3;", {}},
        {"    Param(Port, Loc(row_Inj1TrimOutput1) + i) = 100;", {}},
        {"    sim.WriteWordBE(Space::OnChip, EcuAddress(row_EngCapacity), 2000);", {}},
        {"    SetParamWord(port, row_SoftRevlimit, 3600);", {}},
        {"    quillon::SetU16LE(Port.MapImage, 16284 + 2 * i, 100);", {}},
        {"    const std::vector<uint8_t> param = OnChipPC(1, 0x13FC00, 1024);", {}},
        {"    auto b2 = OnChipPC(2, 0x13F800, 1078);", {}},
    };
    for (const Case &c : tests) EXPECT_EQ(TestLocationLiterals(c.Line), c.Expected) << c.Line;

    // The scan looks only at lines that may hold a location: never one that does.
    for (const auto &group : {std::span<const Case>(cases), std::span<const Case>(tests)})
        for (const Case &c : group) {
            if (!c.Expected.empty()) {
                EXPECT_TRUE(MayHoldLocation(c.Line)) << c.Line;
            }
        }
    EXPECT_FALSE(MayHoldLocation("    for (int i = 0; i < 256; ++i) Param(Port, row_X) = 0x13;"));
}

TEST(LocationLiteral, NoParameterLocationIsWrittenOutsideTheAccessorTable)
{
    const fs::path src = QUILLON_SOURCE_DIR;
    const fs::path tables = src / "link" / "accessors";
    int files = 0;
    const std::vector<std::string> hits = ScanTree(
        src, [&](const fs::path &p) { return p.parent_path() == tables; },
        [](const std::string &Line) { return LocationLiterals(Line); }, files);
    EXPECT_GT(files, 100) << "the source tree was not found at " << src;
    EXPECT_TRUE(hits.empty()) << "take these locations from the accessor rows:\n" << Lines(hits);
}

// The accessor's own tests pin each row's location by number, apart from the table
// they check, and this file's cases are numbers on purpose; every other test names
// the settings it sets or reads.
TEST(LocationLiteral, TestsReachSettingsThroughTheirRows)
{
    const fs::path tests = QUILLON_TESTS_DIR;
    int files = 0;
    const std::vector<std::string> hits = ScanTree(
        tests,
        [](const fs::path &p) {
            const std::string name = p.filename().string();
            return (p.parent_path().filename() == "link" && name.starts_with("Accessor")) ||
                   name == "LocationLiteralTest.cpp";
        },
        TestLocationLiterals, files);
    EXPECT_GT(files, 100) << "the test tree was not found at " << tests;
    EXPECT_TRUE(hits.empty()) << "name these settings by their accessor rows (ParamImage.h):\n" << Lines(hits);
}

} // namespace

} // namespace location_literal_test_cases
