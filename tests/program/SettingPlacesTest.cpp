// Where the program sets each parameter, as the list of values outside their records
// shows it: read from the screens' tables, the screen's caption and the pages around
// the control; a table's cells and axes by the table's name.

#include <gtest/gtest.h>

#include "SettingPlaces.h"
#include "VykComPort.h"

namespace setting_places_test {

TEST(SettingPlaces, EachParameterNamesItsScreenAndPage)
{
    TVykComPort port;
    struct Case { const char *name, *place; };
    const Case cases[] = {
        {"CAMTiming1", "Fuel Delivery > Cam Control"},
        {"AntiLagMap [3, 0]", "Ignition Timing > Turbo Anti Lag"},
        {"IgnitionDelay", "Setup > Igntion System"},
        {"IdleSetPoint", "Aux Outputs"},
        {"AntiLagMode", "Auxiliaries"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString place = quillon::shell::SettingPlaceOf(QLatin1String(c.name), port);
        EXPECT_TRUE(place.startsWith(QLatin1String(c.place))) << place.toStdString();
    }
    EXPECT_TRUE(quillon::shell::SettingPlaceOf(QStringLiteral("NoSuchSetting"), port).isEmpty());
    EXPECT_TRUE(quillon::shell::SettingPlaceOf(QStringLiteral("Translation 3 mode"), port).isEmpty());
}

} // namespace setting_places_test
