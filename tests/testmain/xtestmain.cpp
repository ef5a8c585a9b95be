#include <gtest/gtest.h>

#include <QLocale>

#include "BlockDevice.h"
#include "CrashNames.h"
#include "UdpEndpoint.h"
#include "XDesktop.h"

// The main of test folders that need a real X server: the same guards as the other
// mains; the application is made on the X server by the first test that starts it
// (XDesktop.h), so a run whose cases all skip starts no server.
int main(int argc, char **argv)
{
    quillon::UdpEndpoint::SetLoopbackOnly(true);
    quillon::SetRealDevicesAllowed(false);
    QLocale::setDefault(QLocale::c());
    ::testing::InitGoogleTest(&argc, argv);
    quillon::test::NameTheTestOnCrash();
    const int result = RUN_ALL_TESTS();
    quillon::test::EndXDesktop();
    return result;
}
