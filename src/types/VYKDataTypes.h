#pragma once
// All shared packed records, enumerations, constants and channel tables.

#include "EcuRecords.h"
#include "ShellRecords.h"
