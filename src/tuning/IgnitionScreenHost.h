#pragma once
// What the ignition screen asks of the program's data module: the Auto Trace flag
// and the refill of the feature-dependent lists. The program fills it when it
// creates the screen; a part left empty answers as a data module with default
// settings would (Auto Trace off).

#include <functional>

namespace quillon::tuning {

struct TIgnitionScreenHost
{
    std::function<bool()> AutoTraceActive;
    std::function<void(bool)> SetAutoTraceActive;
    // The data module's refill of the feature-dependent lists.
    std::function<void()> ChangeFeatures;
};

} // namespace quillon::tuning
