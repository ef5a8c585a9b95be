#pragma once
// Where the program sets each parameter, read from the screens' control tables: the
// screen's caption and the pages (tab sheets) around the control ("Setup >
// Triggering"). The list of values outside their records shows it beside each value.

#include <QString>

#include <vector>

#include "ScreenRows.h"

class TDMVyk1;
class TVykComPort;

namespace quillon::shell {

// Every ECU screen's control table, with the screen's caption as its window shows it.
struct TNamedScreenTable
{
    const char *Caption;
    quillon::screens::TControlTable Table;
};
std::vector<TNamedScreenTable> EveryScreenTable(const TVykComPort &Port);

// Where the parameter named Name (as the image gate names it: "CAMTiming1",
// "AntiLagMap [3, 0]", "FuelRPM [5]") is set; several places apart by "; "; empty
// where no screen sets it.
QString SettingPlaceOf(const QString &Name, const TVykComPort &Port);
// Gives the data module the places (TDMVyk1::SettingPlace).
void GiveSettingPlaces(TDMVyk1 &DM);

} // namespace quillon::shell
