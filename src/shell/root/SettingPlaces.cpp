/*
 * Builds, once per run, a map from parameter name to the places that set it. Each screen's control
 * table is scanned: a row's setter and grid axes give the names, and walking the row's Parent
 * chain collects tab-sheet captions into "Screen > Page > Page". SettingPlaceOf cuts a name at its
 * first space, so a table cell finds its table. The map is a function-local static, so it is built
 * from the Port passed on the first call.
 */
#include "SettingPlaces.h"

#include <QStringList>

#include <map>

#include "AuxInTable.h"
#include "AuxOutTable.h"
#include "DMVyk1.h"
#include "FuelScreenTable.h"
#include "IgnitionScreenTable.h"
#include "SetupTable.h"
#include "TempCalTable.h"

namespace quillon::shell {

namespace {

using quillon::screens::TControlRow;
using quillon::screens::TControlTable;

// The parameter names a row sets: its setter's name without "Set", and a grid's axes.
QStringList PlaceNamesOf(const TControlRow &Row)
{
    QStringList names;
    QString setter = Row.SetterName();
    // For example, "SetFuelRPM" gives "FuelRPM"; a setter without the prefix adds no name, though
    // its axes still can.
    if (setter.startsWith(QLatin1String("Set"))) names << setter.mid(3);
    for (const QString &axis : {Row.ColumnAccessor, Row.RowAccessor})
        if (!axis.isEmpty()) names << axis;
    return names;
}

// Parameter name -> "screen > page > page" of every control that sets it.
std::map<QString, QStringList> BuildSettingPlaces(const TVykComPort &Port)
{
    std::map<QString, QStringList> places;
    for (const TNamedScreenTable &screen : EveryScreenTable(Port)) {
        std::map<QString, const TControlRow *> byName;
        // Where two rows share a name, the later row wins.
        for (const TControlRow &row : screen.Table) byName[row.Name] = &row;
        for (const TControlRow &row : screen.Table) {
            const QStringList names = PlaceNamesOf(row);
            if (names.isEmpty()) continue;
            QStringList pages;
            int depth = 0;
            // The cap of 64 steps ends the walk if the Parent links form a loop. Only tab-sheet
            // ancestors add a page, with their mnemonic '&' removed.
            for (auto it = byName.find(row.Parent); it != byName.end() && depth < 64; it = byName.find(it->second->Parent), ++depth)
                if (it->second->Class == QLatin1String("TTabSheet"))
                    pages.prepend(QString(it->second->Caption).remove(QLatin1Char('&')));
            pages.prepend(QLatin1String(screen.Caption));
            const QString place = pages.join(QStringLiteral(" > "));
            for (const QString &name : names)
                if (!places[name].contains(place)) places[name] << place;
        }
    }
    return places;
}

} // namespace

std::vector<TNamedScreenTable> EveryScreenTable(const TVykComPort &Port)
{
    std::vector<TNamedScreenTable> t;
    t.push_back({"Setup", quillon::config::setup::SetupScreenTable()});
    t.push_back({"Fuel Delivery", quillon::tuning::FuelScreenTable()});
    t.push_back({"Ignition Timing", quillon::tuning::IgnitionScreenTable()});
    t.push_back({"Calibration", quillon::tuning::TempCalTable()});
    t.push_back({"Auxiliaries", quillon::config::AuxilariesTable(&Port)});
    t.push_back({"Aux Outputs", quillon::config::AuxOutScreenTable()});
    return t;
}

QString SettingPlaceOf(const QString &Name, const TVykComPort &Port)
{
    // Built on the first call only; a Port passed later is ignored.
    static const std::map<QString, QStringList> places = BuildSettingPlaces(Port);
    // A table's cell: the table's name before its indices.
    const QString base = Name.section(QLatin1Char(' '), 0, 0);
    const auto it = places.find(base);
    return it == places.end() ? QString() : it->second.join(QStringLiteral("; "));
}

void GiveSettingPlaces(TDMVyk1 &DM)
{
    TVykComPort *port = DM.ComPort1;
    // The lambda keeps the pointer that ComPort1 holds now; a port set later is not seen.
    DM.SettingPlace = [port](const QString &Name) { return SettingPlaceOf(Name, *port); };
}

} // namespace quillon::shell
