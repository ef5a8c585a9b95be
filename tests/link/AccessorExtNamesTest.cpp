// Every accessor name of the tables against the checked-in expected lists (both
// lists together), compared both ways.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "accessors/AccessorTable.h"

using namespace quillon::accessors;

namespace {

std::set<std::string> ReadList(const char *file)
{
    const auto path = std::filesystem::path(__FILE__).parent_path() / "data" / file;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::set<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.insert(line);
    return names;
}

std::set<std::string> ExpectedNames()
{
    auto all = ReadList("accessor_names.txt");
    const auto ext = ReadList("accessor_names_maps.txt");
    // The two lists must be disjoint: insert returning false means the name was already in the
    // main list.
    for (const auto &n : ext) EXPECT_TRUE(all.insert(n).second) << n << " is in both lists";
    return all;
}

void Add(std::set<std::string> &s, const char *name)
{
    // A row with an empty setter or getter name adds nothing, so rows with only one accessor are
    // counted once.
    if (*name) {
        EXPECT_TRUE(s.insert(name).second) << "two rows named " << name;
    }
}

std::set<std::string> TableNames()
{
    std::set<std::string> s;
    for (const Row &r : kRows) {
        Add(s, r.SetName);
        Add(s, r.GetName);
    }
    return s;
}

} // namespace

TEST(AccessorExtNames, TablesHoldExactlyTheExpectedNames)
{
    const auto expected = ExpectedNames();
    const auto table = TableNames();
    for (const auto &n : expected) EXPECT_TRUE(table.count(n)) << "missing accessor " << n;
    for (const auto &n : table) EXPECT_TRUE(expected.count(n)) << "unexpected accessor " << n;
    // Pins the list sizes, so losing lines from both the list and the table together still fails.
    EXPECT_EQ(ReadList("accessor_names_maps.txt").size(), 902u);
    EXPECT_EQ(table.size(), 1307u);
}
