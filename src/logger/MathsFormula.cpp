// The maths-channel formula evaluator on muparser.

#include "MathsChannels.h"

#include "NumberFormat.h"

#include <muParser.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

// Line breaks separate nothing in a formula: they read as blanks, one for one, so
// positions in the text stay as they were.
std::string Expression(const QString &Formula)
{
    QString flat = Formula;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return flat.toStdString();
}

// muparser's byte position in the expression as a 1-based character position. An
// error at the end of the expression (muparser reads a blank past the text there)
// stands just after the last character.
int CharacterPosition(const std::string &expr, int bytePos)
{
    if (bytePos < 0) return 0;
    const size_t bytes = std::min(size_t(bytePos), expr.size());
    return int(QString::fromStdString(expr.substr(0, bytes)).size()) + 1;
}

bool IsSymbolChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

constexpr int kCachedFormulas = 512;

} // namespace

EFormulaError::EFormulaError(QString Formula_, QString Message_, int Position_)
    : std::runtime_error(QStringLiteral("Formula \"%1\": %2").arg(Formula_, Message_).toStdString()),
      Formula(std::move(Formula_)),
      Message(std::move(Message_)),
      Position(Position_)
{
}

struct TMathsFormula::Impl
{
    QStringList names;
    QStringList symbols;
    std::deque<double> values; // stable addresses: the parsers point at them
    QHash<QString, std::shared_ptr<mu::Parser>> cache;

    std::shared_ptr<mu::Parser> Make(std::deque<double> &storage) const
    {
        auto p = std::make_shared<mu::Parser>();
        for (qsizetype i = 0; i < symbols.size(); ++i) p->DefineVar(symbols[i].toStdString(), &storage[size_t(i)]);
        return p;
    }
    std::shared_ptr<mu::Parser> For(const QString &formula)
    {
        if (auto it = cache.find(formula); it != cache.end()) return *it;
        if (cache.size() >= kCachedFormulas) cache.clear();
        auto p = Make(values);
        p->SetExpr(Expression(formula));
        cache.insert(formula, p);
        return p;
    }
};

TMathsFormula::TMathsFormula() : d(std::make_unique<Impl>()) {}

TMathsFormula::~TMathsFormula() = default;

QString TMathsFormula::SymbolName(const QString &Name)
{
    QString s = Name;
    for (QChar &c : s)
        if (!IsSymbolChar(c)) c = QLatin1Char('_');
    // A leading digit would read as a number.
    if (!s.isEmpty() && s[0].isDigit()) s.prepend(QLatin1Char('_'));
    return s;
}

int TMathsFormula::VarCount() const { return int(d->names.size()); }

int TMathsFormula::FindVar(const QString &Name) const
{
    if (const qsizetype i = d->names.indexOf(Name); i >= 0) return int(i);
    return int(d->symbols.indexOf(SymbolName(Name)));
}

int TMathsFormula::AddVar(const QString &Name, double Value)
{
    if (const qsizetype i = d->names.indexOf(Name); i >= 0) {
        d->values[size_t(i)] = Value;
        return int(i);
    }
    const QString symbol = SymbolName(Name);
    if (symbol.isEmpty() || d->symbols.contains(symbol)) return -1;
    try {
        // A name the evaluator keeps for itself (a constant) is refused here.
        double probe = 0.0;
        mu::Parser check;
        check.DefineVar(symbol.toStdString(), &probe);
    } catch (const mu::Parser::exception_type &) {
        return -1;
    }
    d->names << Name;
    d->symbols << symbol;
    d->values.push_back(Value);
    d->cache.clear(); // every parser must know the new variable
    return int(d->names.size() - 1);
}

QString TMathsFormula::VarName(int Index) const
{
    return (Index >= 0 && Index < VarCount()) ? d->names[Index] : QString();
}

double TMathsFormula::Var(int Index) const
{
    return (Index >= 0 && Index < VarCount()) ? d->values[size_t(Index)] : std::nan("");
}

void TMathsFormula::SetVar(int Index, double Value)
{
    if (Index >= 0 && Index < VarCount()) d->values[size_t(Index)] = Value;
}

void TMathsFormula::ClearVars()
{
    d->cache.clear();
    d->names.clear();
    d->symbols.clear();
    d->values.clear();
}

bool TMathsFormula::Test(const QString &Formula)
{
    FErrorText.clear();
    FErrorPosition = 0;
    // Parsed against copies of the values, so a formula that assigns changes nothing.
    std::deque<double> scratch = d->values;
    const std::string expr = Expression(Formula);
    try {
        auto p = d->Make(scratch);
        p->SetExpr(expr);
        p->Eval();
        return true;
    } catch (const mu::Parser::exception_type &e) {
        FErrorText = QString::fromStdString(e.GetMsg());
        FErrorPosition = CharacterPosition(expr, e.GetPos());
        return false;
    }
}

QStringList TMathsFormula::UsedVariables(const QString &Formula) const
{
    QSet<QString> used;
    try {
        mu::Parser p;
        p.SetExpr(Expression(Formula));
        for (const auto &[name, ptr] : p.GetUsedVar()) used.insert(QString::fromStdString(name));
    } catch (const mu::Parser::exception_type &) {
        return {};
    }
    // In the order of their first appearance.
    QStringList ordered;
    for (qsizetype i = 0; i < Formula.size();) {
        if (!IsSymbolChar(Formula[i])) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < Formula.size() && IsSymbolChar(Formula[j])) ++j;
        const QString word = Formula.mid(i, j - i);
        if (used.contains(word) && !ordered.contains(word)) ordered << word;
        i = j;
    }
    return ordered;
}

double TMathsFormula::Compute(const QString &Formula)
{
    double result = 0.0;
    try {
        // The whole formula is parsed before any part of it is computed.
        result = d->For(Formula)->Eval();
    } catch (const mu::Parser::exception_type &e) {
        throw EFormulaError(Formula, QString::fromStdString(e.GetMsg()),
                            CharacterPosition(Expression(Formula), e.GetPos()));
    }
    if (!std::isfinite(result))
        throw EFormulaError(Formula, QStringLiteral("The result is not a finite number (a division by zero?)"), 0);
    return result;
}

std::optional<double> TMathsFormula::TryCompute(const QString &Formula, QString *Error)
{
    try {
        return Compute(Formula);
    } catch (const EFormulaError &e) {
        if (Error) *Error = QString::fromStdString(e.what());
        return std::nullopt;
    }
}

QString TMathsFormula::ComputeStr(const QString &Formula) { return quillon::FloatToStr(Compute(Formula)); }
