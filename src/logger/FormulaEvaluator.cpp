/*
 * Wraps muParser so that every call builds a fresh parser, binds each variable name to a slot of a
 * local vector and sets the formula, so no parser state is kept between calls. Test reports a
 * parse or evaluation failure through LastError and ErrorPosition. UsedVariables swallows parser
 * errors and returns what it collected. Compute rethrows parser errors as EError, and ComputeStr
 * formats Compute's result as program number text.
 */
#include "FormulaEvaluator.h"

#include "NumberFormat.h"

#include <muParser.h>

#include <cmath>

namespace {

// A parser with every variable bound to its slot in Values.
void Bind(mu::Parser &p, const QString &Formula, const QStringList &Vars, std::vector<double> &Values)
{
    // Names may use only these characters, so any other character in a name is a parse error.
    p.DefineNameChars("0123456789_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // The vector is sized before DefineVar takes element addresses; resizing it afterwards would
    // leave the parser holding dangling pointers.
    Values.resize(size_t(Vars.size()));
    for (qsizetype i = 0; i < Vars.size(); ++i) p.DefineVar(Vars[i].toStdString(), &Values[size_t(i)]);
    p.SetExpr(Formula.toStdString());
}

TFormulaEvaluator::EError Error(const mu::Parser::exception_type &e)
{
    const int pos = e.GetPos();
    // muParser positions are 0-based, so one is added. For example, 4 becomes 5, and a negative
    // position becomes 0, meaning no position.
    return TFormulaEvaluator::EError(QString::fromStdString(e.GetMsg()), pos >= 0 ? pos + 1 : 0);
}

} // namespace

bool TFormulaEvaluator::Test(const QString &Formula, const QStringList &Vars)
{
    LastError.clear();
    ErrorPosition = 0;
    try {
        mu::Parser p;
        std::vector<double> values;
        Bind(p, Formula, Vars, values);
        // Evaluating with every variable at 0 is what catches errors beyond syntax.
        p.Eval();
        return true;
    } catch (const mu::Parser::exception_type &e) {
        const TFormulaEvaluator::EError err = Error(e);
        LastError = err.Message;
        ErrorPosition = err.Position;
        return false;
    }
}

QStringList TFormulaEvaluator::UsedVariables(const QString &Formula, const QStringList &Vars)
{
    QStringList out;
    try {
        mu::Parser p;
        std::vector<double> values;
        Bind(p, Formula, Vars, values);
        // The names come back in the parser's own order; the loop below restores the order of
        // Vars.
        const mu::varmap_type used = p.GetUsedVar();
        for (const QString &v : Vars)
            if (used.count(v.toStdString())) out << v;
    } catch (const mu::Parser::exception_type &) {
    }
    return out;
}

double TFormulaEvaluator::Compute(const QString &Formula, const QStringList &Vars, const std::vector<double> &Vals)
{
    try {
        mu::Parser p;
        std::vector<double> values;
        Bind(p, Formula, Vars, values);
        // Extra Vals are ignored, and variables without a value keep 0 from the resize.
        for (size_t i = 0; i < values.size() && i < Vals.size(); ++i) values[i] = Vals[i];
        return p.Eval();
    } catch (const mu::Parser::exception_type &e) {
        throw Error(e);
    }
}

QString TFormulaEvaluator::ComputeStr(const QString &Formula, const QStringList &Vars, const std::vector<double> &Vals)
{
    return quillon::FloatToStr(Compute(Formula, Vars, Vals));
}
