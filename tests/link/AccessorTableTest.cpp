// Invariants of the accessor table and the expected names, compared both ways.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "accessors/AccessorEngine.h"

using namespace quillon::accessors;

namespace {

// Words of the parameter block that the whole-block transfer swaps into the ECU's
// byte order (the mode-dependent words of the aux output records left out: no
// single setting of this table lives there).
std::set<uint32_t> SwappedParameterWords()
{
    // The set is built from four runs of consecutive words, a list of single words, and two
    // offsets in each aux output record; for example, the run at 3072 with 18 words covers the
    // even addresses 3072 through 3106.
    std::set<uint32_t> s;
    for (uint32_t k = 0; k < 18; ++k) s.insert(3072 + 2 * k);
    for (uint32_t k = 0; k < 18; ++k) s.insert(3108 + 2 * k);
    for (uint32_t k = 0; k < 21; ++k) s.insert(3312 + 2 * k);
    for (uint32_t k = 0; k < 11; ++k) s.insert(3246 + 2 * k);
    for (uint32_t w : {3278, 3280, 3284, 3294, 3300, 3372, 3420, 3426, 3428, 3432, 3434, 3436, 3438, 3444, 3446,
                       3448, 3450, 3454, 3520, 3940, 3942, 3998, 4008})
        s.insert(w);
    // There are eight records of 48 bytes each starting at 3552, and offsets 3 and 7 are taken
    // from each one, so record 1 gives 3603 and 3607.
    for (uint32_t n = 0; n < 8; ++n) {
        s.insert(3552 + 48 * n + 3);
        s.insert(3552 + 48 * n + 7);
    }
    return s;
}

// The single settings of the parameter block and RAM outside the aux output records,
// and the records' modes.
bool SettingRow(const Row &r)
{
    // Inside the aux records, only offset 0 of each record passes the next check; 3600 passes and
    // 3601 does not.
    if (r.form != Form::Value || !IsEcuKind(r.kind) || r.Location >= kBlock3First) return false;
    return !(r.Location >= 3552 && r.Location < 3552 + 8 * 48 && (r.Location - 3552) % 48 != 0);
}

std::set<std::string> ExpectedNames()
{
    // If the file is missing, the EXPECT fails and an empty set comes back, so the both-ways test
    // then reports every table name as unexpected.
    const auto file = std::filesystem::path(__FILE__).parent_path() / "data" / "accessor_names.txt";
    std::ifstream in(file);
    EXPECT_TRUE(in.good()) << file;
    std::set<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.insert(line);
    return names;
}

} // namespace

TEST(AccessorTable, NoTwoSettingsShareAByte)
{
    std::map<uint32_t, std::string> owner;
    for (const Row &r : kRows) {
        if (!SettingRow(r) || r.Location < kParamFirst || r.Location > kParamLast) continue;
        const uint32_t width = IsWord(r.kind) ? 2 : 1;
        for (uint32_t b = r.Location; b < r.Location + width; ++b) {
            // The first row to claim a byte owns it. A word claims its location and the byte after
            // it, so a word at 3278 clashes with a byte at 3279.
            const auto [it, fresh] = owner.emplace(b, r.GetName);
            EXPECT_TRUE(fresh) << r.GetName << " and " << it->second << " share location " << b;
        }
    }
    // The lower bound catches a filter that skips almost every row.
    EXPECT_GT(owner.size(), 200u);
}

TEST(AccessorTable, EveryParameterWordIsSwappedByTheBlockTransfer)
{
    const auto swapped = SwappedParameterWords();
    int words = 0;
    for (const Row &r : kRows) {
        if (!SettingRow(r) || r.kind != Kind::ON16 || r.Location < kParamFirst || r.Location > kParamLast) continue;
        EXPECT_TRUE(swapped.count(r.Location)) << r.GetName << " at " << r.Location;
        ++words;
    }
    // The exact count makes any word row that is added or dropped show up here.
    EXPECT_EQ(words, 34);
}

TEST(AccessorTable, OnlyOnChipKindsAndKnownAreas)
{
    for (const Row &r : kRows) {
        if (!SettingRow(r)) continue;
        EXPECT_TRUE(IsOnChip(r.kind)) << r.GetName;
        const bool ram = r.Location >= kRamFirst && r.Location <= kRamLast;
        // Being inside the RAM range and carrying fLiveRam must agree in both directions.
        EXPECT_EQ(ram, r.rules.Has(fLiveRam)) << r.GetName;
    }
}

TEST(AccessorTable, ExpectedNamesBothWays)
{
    const auto expected = ExpectedNames();
    std::set<std::string> table;
    for (const Row &r : kRows) {
        // NONE and VERSION rows are kept even though SettingRow rejects them; empty names are
        // skipped by checking their first character.
        if (!SettingRow(r) && r.kind != Kind::NONE && r.kind != Kind::VERSION) continue;
        if (*r.SetName) table.insert(r.SetName);
        if (*r.GetName) table.insert(r.GetName);
    }
    for (const auto &n : expected) EXPECT_TRUE(table.count(n)) << "missing accessor " << n;
    for (const auto &n : table) EXPECT_TRUE(expected.count(n)) << "unexpected accessor " << n;
}
