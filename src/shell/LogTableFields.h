#pragma once
// The fields of the PC-side log table: the header fields every log starts with,
// and the live channels recorded for an ECU model.

#include <QString>

#include <cstdint>
#include <vector>

#include "DataSet.h"

namespace quillon::shell {

struct TLogHeaderField
{
    QString Name;
    TFieldType Type;
    int Size;
};

struct TLogChannelField
{
    QString Name;
    int Channel;       // index in the link's live channel array
    TFieldType Type;   // ftFloat, or ftInteger (the value truncated toward zero)
    bool Rounded;      // an integer field that takes the rounded value instead
};

// "RecordType" ... "ReadingID", in table order.
const std::vector<TLogHeaderField> &LogHeaderFields();
// The channel fields for the model, in table order: model 70; 80 and 81; above 99.
// Any other model records no channel.
std::vector<TLogChannelField> LogChannelFields(uint16_t Model);

} // namespace quillon::shell
