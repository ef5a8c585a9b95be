#pragma once
// The check every screen's test runs on its description table: each problem the kit
// finds (an accessor name the link does not know, a container named before it is
// made, a duplicate name, ...) fails the test with its row and reason. Screen test
// folders include this folder for it.

#include <gtest/gtest.h>

#include <ostream>

#include "ScreenBuilder.h"

namespace quillon::screens {
// Problems print as "row: reason" in test failures.
inline void PrintTo(const TTableProblem &P, std::ostream *Out) { *Out << P.Row.toStdString() << ": " << P.Text.toStdString(); }
} // namespace quillon::screens

namespace screentest {

inline void ExpectTableResolves(const quillon::screens::TControlTable &Table,
                                const std::vector<quillon::screens::TExistingContainer> &Existing)
{
    for (const quillon::screens::TTableProblem &p : quillon::screens::CheckTable(Table, Existing))
        ADD_FAILURE() << p.Row.toStdString() << ": " << p.Text.toStdString();
}

// The problems a screen's build reported, as failures.
inline void ExpectBuiltWhole(const std::vector<quillon::screens::TTableProblem> &Problems)
{
    for (const quillon::screens::TTableProblem &p : Problems)
        ADD_FAILURE() << p.Row.toStdString() << ": " << p.Text.toStdString();
}

} // namespace screentest
