#pragma once
// Filter expressions of datasets: comparisons of a field with a constant
// (=, <>, <, >, <=, >=) joined by "and", "or", "not" and parentheses. A field is a
// plain name or a name in brackets ("[Lap_Number]"); constants are numbers or
// quoted text. Field names match without regard to case, keywords too. A
// comparison with an empty (null) field is false.

#include "DataStore.h"

#include <QString>

#include <memory>
#include <vector>

namespace quillon {

class FilterExpr
{
public:
    // Raises EDatabaseError for a malformed expression or an unknown field.
    static std::unique_ptr<FilterExpr> Parse(const QString &text, const TFieldDefs &defs);
    bool Eval(const DataStore &store, uint32_t row) const;

    struct Node
    {
        enum Kind { And, Or, Not, Compare } kind = Compare;
        int a = -1, b = -1; // child nodes
        int field = -1;     // comparison: field on the left (operands swapped when needed)
        enum Op { Eq, Ne, Lt, Gt, Le, Ge } op = Eq;
        bool numeric = false;
        double num = 0;
        QString text;
    };

private:
    bool EvalNode(const DataStore &store, uint32_t row, int n) const;
    std::vector<Node> m_nodes;
    int m_root = -1;
    friend class FilterParser;
};

} // namespace quillon
