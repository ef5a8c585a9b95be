// Parameter locations have one source, the accessor table. A location written as a
// number elsewhere in the program goes stale silently when the table changes, so the
// program's sources are scanned for such numbers where a location is meant.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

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

// The numbers of a line that stand where a location is meant: given to a location
// constant or to a parameter peek, or turned into an image index.
std::vector<unsigned long> LocationLiterals(std::string Line)
{
    if (const size_t c = Line.find("//"); c != std::string::npos) Line.erase(c);
    static const std::regex kPatterns[] = {
        std::regex(R"(\b\w*Loc(?:ation)?\w*\s*=\s*(\d+)u?\b)"),
        std::regex(R"(\bParam(?:Word)?\s*\(\s*(\d+)u?\s*\))"),
        std::regex(R"(\b(\d+)u?\s*-\s*(?:TVykComPort::)?ParameterFirstLoc\b)"),
        std::regex(R"(\bParameterImage\s*\[\s*(\d+)u?\b)"),
    };
    std::vector<unsigned long> found;
    for (const std::regex &re : kPatterns)
        for (auto it = std::sregex_iterator(Line.begin(), Line.end(), re); it != std::sregex_iterator(); ++it)
            found.push_back(std::stoul((*it)[1].str()));
    return found;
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
}

TEST(LocationLiteral, NoParameterLocationIsWrittenOutsideTheAccessorTable)
{
    const fs::path src = QUILLON_SOURCE_DIR;
    const fs::path tables = src / "link" / "accessors";
    const std::set<unsigned long> table = TableLocations();
    int files = 0;
    std::vector<std::string> hits;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(src)) {
        const fs::path &p = e.path();
        const std::string ext = p.extension().string();
        if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".inc")) continue;
        if (p.parent_path() == tables) continue;
        ++files;
        std::ifstream in(p);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            for (unsigned long v : LocationLiterals(line))
                if (table.count(v))
                    hits.push_back(fs::relative(p, src).string() + ":" + std::to_string(n) + ": " + std::to_string(v));
    }
    EXPECT_GT(files, 100) << "the source tree was not found at " << src;
    std::string list;
    for (const std::string &h : hits) list += h + "\n";
    EXPECT_TRUE(hits.empty()) << "take these locations from the accessor rows:\n" << list;
}

} // namespace

} // namespace location_literal_test_cases
