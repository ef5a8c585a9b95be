#pragma once
// The logger data module's expression evaluator for maths channels: formulas over
// named variables (the log's channel values), with the usual operators, brackets
// and functions (sin, cos, sqrt, abs, min, max ...). Names are letters, digits and
// "_". A formula is checked against the variable names before it is computed;
// errors carry a message and the position in the formula where they were found.

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

class TFormulaEvaluator
{
public:
    class EError : public std::runtime_error
    {
    public:
        EError(const QString &message, int position)
            : std::runtime_error(message.toStdString()), Message(message), Position(position) {}
        QString Message;
        int Position; // 1-based character position; 0 when none applies
    };

    // True when Formula is well formed over the variables Vars. Otherwise the
    // reason is in LastError and its position (1-based) in ErrorPosition.
    bool Test(const QString &Formula, const QStringList &Vars);
    // The names of Vars that Formula uses, in the order of Vars.
    QStringList UsedVariables(const QString &Formula, const QStringList &Vars);
    // The formula's value with Vals[i] for Vars[i]. Raises EError.
    double Compute(const QString &Formula, const QStringList &Vars, const std::vector<double> &Vals);
    // The same as text (the program's number text).
    QString ComputeStr(const QString &Formula, const QStringList &Vars, const std::vector<double> &Vals);

    QString LastError;
    int ErrorPosition = 0;
};
