#pragma once
// TIPV4 lives with the shared records.
#include "EcuRecords.h"
