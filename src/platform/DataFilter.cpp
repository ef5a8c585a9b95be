/*
 * Parses a filter text into a flat tree of nodes and evaluates that tree against one row of a
 * column store. FilterParser is a recursive-descent parser: "or" binds loosest, then "and", then
 * "not", then a parenthesised group or a single comparison. Each node goes into the expression's
 * node vector with its children added before it, and nodes refer to each other by index. Eval
 * walks from the root, and each comparison reads one cell through the column's typed getters.
 */
#include "DataFilter.h"

namespace quillon {

// Holds references to the text, the field definitions and the output expression, so all three must
// outlive Run; m_i is the read position in the text.
class FilterParser
{
public:
    FilterParser(const QString &text, const TFieldDefs &defs, FilterExpr &out) : m_s(text), m_defs(defs), m_out(out) {}

    void Run()
    {
        m_out.m_root = ParseOr();
        SkipSpace();
        // Input left after a complete expression is an error, as in "[A] = 1 )".
        if (m_i < m_s.size()) Fail(QStringLiteral("unexpected text at position %1").arg(m_i + 1));
    }

private:
    // The whole expression text is quoted in the message, ahead of the reason.
    [[noreturn]] void Fail(const QString &why) const
    {
        throw EDatabaseError(QStringLiteral("Invalid filter expression \"%1\": %2").arg(m_s, why));
    }
    void SkipSpace()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace()) ++m_i;
    }
    // Matches without regard to case and only on a word boundary, so "or" does not match the start
    // of "order". The position moves past the keyword only on a match; leading spaces are skipped
    // either way.
    bool Keyword(const char *kw)
    {
        SkipSpace();
        const int n = int(qstrlen(kw));
        if (m_s.mid(m_i, n).compare(QLatin1String(kw), Qt::CaseInsensitive) != 0) return false;
        const int e = m_i + n;
        if (e < m_s.size() && (m_s[e].isLetterOrNumber() || m_s[e] == u'_')) return false;
        m_i = e;
        return true;
    }
    // Returns the new node's index, which parents store in a and b.
    int Add(FilterExpr::Node n)
    {
        m_out.m_nodes.push_back(std::move(n));
        return int(m_out.m_nodes.size()) - 1;
    }
    // Left-associative: "a or b or c" becomes Or(Or(a, b), c), and the last node added is the one
    // returned.
    int ParseOr()
    {
        int l = ParseAnd();
        while (Keyword("or")) {
            FilterExpr::Node n;
            n.kind = FilterExpr::Node::Or;
            n.a = l;
            n.b = ParseAnd();
            l = Add(n);
        }
        return l;
    }
    // "and" binds tighter than "or": "a or b and c" becomes Or(a, And(b, c)).
    int ParseAnd()
    {
        int l = ParseNot();
        while (Keyword("and")) {
            FilterExpr::Node n;
            n.kind = FilterExpr::Node::And;
            n.a = l;
            n.b = ParseNot();
            l = Add(n);
        }
        return l;
    }
    int ParseNot()
    {
        // Every nested "not" and every parenthesised group passes through here, so the counter
        // caps recursion at 200 levels and deeper input raises an error.
        if (++m_depth > 200) Fail(QStringLiteral("nested too deeply"));
        int r;
        if (Keyword("not")) {
            FilterExpr::Node n;
            n.kind = FilterExpr::Node::Not;
            n.a = ParseNot();
            r = Add(n);
        } else {
            r = ParsePrimary();
        }
        --m_depth;
        return r;
    }

    // A field reference has field >= 0; otherwise it is a constant, either a number (isNumber) or
    // text.
    struct Operand
    {
        int field = -1;
        bool isNumber = false;
        double num = 0;
        QString text;
    };

    Operand ParseOperand()
    {
        SkipSpace();
        Operand o;
        if (m_i >= m_s.size()) Fail(QStringLiteral("operand expected"));
        const QChar c = m_s[m_i];
        // A bracketed name may contain any characters up to the first ']'; Field trims it before
        // the lookup.
        if (c == u'[') {
            const int e = m_s.indexOf(u']', m_i + 1);
            if (e < 0) Fail(QStringLiteral("missing ]"));
            o.field = Field(m_s.mid(m_i + 1, e - m_i - 1));
            m_i = e + 1;
        } else if (c == u'\'' || c == u'"') {
            QString t;
            ++m_i;
            for (;;) {
                if (m_i >= m_s.size()) Fail(QStringLiteral("unterminated text"));
                if (m_s[m_i] == c) {
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == c) { // doubled quote
                        t += c;
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                t += m_s[m_i++];
            }
            o.text = t;
        } else if (c.isDigit() || c == u'-' || c == u'+' || c == u'.') {
            int e = m_i + 1;
            while (e < m_s.size() && (m_s[e].isDigit() || m_s[e] == u'.' || m_s[e] == u'e' || m_s[e] == u'E'
                                      || ((m_s[e] == u'-' || m_s[e] == u'+') && (m_s[e - 1] == u'e' || m_s[e - 1] == u'E'))))
                ++e;
            bool ok = false;
            o.num = m_s.mid(m_i, e - m_i).toDouble(&ok);
            if (!ok) Fail(QStringLiteral("bad number at position %1").arg(m_i + 1));
            o.isNumber = true;
            m_i = e;
        } else if (c.isLetter() || c == u'_') {
            int e = m_i + 1;
            while (e < m_s.size() && (m_s[e].isLetterOrNumber() || m_s[e] == u'_')) ++e;
            o.field = Field(m_s.mid(m_i, e - m_i));
            m_i = e;
        } else {
            Fail(QStringLiteral("unexpected '%1' at position %2").arg(c).arg(m_i + 1));
        }
        return o;
    }

    int Field(const QString &name)
    {
        const int f = m_defs.IndexOf(name.trimmed());
        if (f < 0) throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name.trimmed()));
        return f;
    }

    // The two-character operators are tested first so that "<=" is not read as "<" followed by
    // "=".
    FilterExpr::Node::Op ParseOp()
    {
        SkipSpace();
        const QString two = m_s.mid(m_i, 2);
        if (two == QLatin1String("<>")) { m_i += 2; return FilterExpr::Node::Ne; }
        if (two == QLatin1String("<=")) { m_i += 2; return FilterExpr::Node::Le; }
        if (two == QLatin1String(">=")) { m_i += 2; return FilterExpr::Node::Ge; }
        if (m_i < m_s.size()) {
            const QChar c = m_s[m_i];
            if (c == u'=') { ++m_i; return FilterExpr::Node::Eq; }
            if (c == u'<') { ++m_i; return FilterExpr::Node::Lt; }
            if (c == u'>') { ++m_i; return FilterExpr::Node::Gt; }
        }
        Fail(QStringLiteral("comparison expected at position %1").arg(m_i + 1));
    }

    int ParsePrimary()
    {
        SkipSpace();
        if (m_i < m_s.size() && m_s[m_i] == u'(') {
            ++m_i;
            const int r = ParseOr();
            SkipSpace();
            if (m_i >= m_s.size() || m_s[m_i] != u')') Fail(QStringLiteral("missing )"));
            ++m_i;
            return r;
        }
        Operand l = ParseOperand();
        auto op = ParseOp();
        Operand r = ParseOperand();
        // "5 < Speed" becomes "Speed > 5"; Eq and Ne read the same either way round.
        if (l.field < 0) { // constant on the left: mirror the comparison
            std::swap(l, r);
            switch (op) {
            case FilterExpr::Node::Lt: op = FilterExpr::Node::Gt; break;
            case FilterExpr::Node::Gt: op = FilterExpr::Node::Lt; break;
            case FilterExpr::Node::Le: op = FilterExpr::Node::Ge; break;
            case FilterExpr::Node::Ge: op = FilterExpr::Node::Le; break;
            default: break;
            }
        }
        // Two fields, or two constants (still no field after the swap), are rejected.
        if (l.field < 0 || r.field >= 0) Fail(QStringLiteral("a comparison needs one field and one constant"));
        FilterExpr::Node n;
        n.field = l.field;
        n.op = op;
        const TFieldType t = m_defs[l.field].DataType;
        // Against a text or binary field the constant is compared as text; a number is rendered
        // with up to 17 significant digits, so 42 becomes "42".
        if (IsTextType(t) || IsBinaryType(t)) {
            n.numeric = false;
            n.text = r.isNumber ? QString::number(r.num, 'g', 17) : r.text;
        } else {
            // Against any other field the constant is a number: 'True'/'False' give 1/0 (meant for
            // boolean fields), and other text must parse as a number, so '3.5' is accepted and
            // 'abc' fails.
            n.numeric = true;
            if (r.isNumber) n.num = r.num;
            else if (t == ftBoolean && r.text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) n.num = 1;
            else if (t == ftBoolean && r.text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) n.num = 0;
            else {
                bool ok = false;
                n.num = r.text.toDouble(&ok);
                if (!ok) Fail(QStringLiteral("'%1' is not a number").arg(r.text));
            }
        }
        return Add(n);
    }

    const QString &m_s;
    const TFieldDefs &m_defs;
    FilterExpr &m_out;
    int m_i = 0;
    int m_depth = 0;
};

// If parsing throws, the half-built expression is destroyed with its unique_ptr, so the caller
// gets either a complete expression or the exception.
std::unique_ptr<FilterExpr> FilterExpr::Parse(const QString &text, const TFieldDefs &defs)
{
    auto e = std::make_unique<FilterExpr>();
    FilterParser(text, defs, *e).Run();
    return e;
}

// Uses only == and <, so the same template serves both doubles and QStrings.
template <typename T>
static bool Cmp(FilterExpr::Node::Op op, const T &a, const T &b)
{
    switch (op) {
    case FilterExpr::Node::Eq: return a == b;
    case FilterExpr::Node::Ne: return !(a == b);
    case FilterExpr::Node::Lt: return a < b;
    case FilterExpr::Node::Gt: return b < a;
    case FilterExpr::Node::Le: return !(b < a);
    case FilterExpr::Node::Ge: return !(a < b);
    }
    return false;
}

// And and Or short-circuit on the left child. A comparison on a null cell is false, so "not [X] =
// 1" is true for a row where X is null.
bool FilterExpr::EvalNode(const DataStore &store, uint32_t row, int i) const
{
    const Node &n = m_nodes[size_t(i)];
    switch (n.kind) {
    case Node::And: return EvalNode(store, row, n.a) && EvalNode(store, row, n.b);
    case Node::Or: return EvalNode(store, row, n.a) || EvalNode(store, row, n.b);
    case Node::Not: return !EvalNode(store, row, n.a);
    case Node::Compare: break;
    }
    const Column &c = store.Col(n.field);
    if (c.IsNull(row)) return false;
    if (n.numeric) return Cmp(n.op, c.GetDouble(row), n.num);
    if (IsTextType(c.Type())) return Cmp(n.op, c.GetText(row), n.text);
    // A binary cell is compared as Latin-1 text, one character per byte.
    return Cmp(n.op, QString::fromLatin1(c.GetBinary(row)), n.text);
}

bool FilterExpr::Eval(const DataStore &store, uint32_t row) const
{
    // A default-constructed expression has no root and matches no row.
    return m_root >= 0 && EvalNode(store, row, m_root);
}

} // namespace quillon
