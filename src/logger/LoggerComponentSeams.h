#pragma once
// What the logger data module reads of two logger components that are built
// beside it: the maths channels (the formulas, in order) and the logger settings
// (the data dictionary of the settings block and the dash screen delay). The
// components themselves implement these views; the data module holds them through
// the views only, so it needs nothing else of them.

#include "LoggerRecords.h"

#include <QString>

// The maths channels: formula entries 0 to RecordCount() - 1.
class TMathsFormulaSource
{
public:
    virtual ~TMathsFormulaSource() = default;
    virtual int RecordCount() const = 0;
    virtual QString FormulaName(int Index) const = 0; // the channel the formula computes
    virtual QString Formula(int Index) const = 0; // the formula's text
};

// The logger settings block.
class TLoggerSettingsSource
{
public:
    virtual ~TLoggerSettingsSource() = default;
    virtual TDataDictionaryV3 DataDictionary() const = 0;
    virtual uint8_t ScreenDelay() const = 0;
};
