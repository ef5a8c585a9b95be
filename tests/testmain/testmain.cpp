#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>

#include "BlockDevice.h"
#include "CrashNames.h"
#include "UdpEndpoint.h"

int main(int argc, char **argv)
{
    // Tests never send anywhere but loopback, whatever a test configures.
    quillon::UdpEndpoint::SetLoopbackOnly(true);
    // Tests use image files and stand-in files only; no block or character device is opened.
    quillon::SetRealDevicesAllowed(false);
    QLocale::setDefault(QLocale::c());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    quillon::test::NameTheTestOnCrash();
    return RUN_ALL_TESTS();
}
