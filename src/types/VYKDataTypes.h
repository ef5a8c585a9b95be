#pragma once
// All shared packed records, enumerations, constants and channel tables.

#include "ChannelTables.h"
#include "EcuRecords.h"
#include "LoggerRecords.h"
#include "ShellRecords.h"
