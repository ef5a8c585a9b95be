#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include "BlockDevice.h"
#include "UdpEndpoint.h"

// The main of test folders that build windows: a QApplication on the offscreen
// platform (set by CTest), with the same guards as the plain test main.
int main(int argc, char **argv)
{
    quillon::UdpEndpoint::SetLoopbackOnly(true);
    quillon::SetRealDevicesAllowed(false);
    QLocale::setDefault(QLocale::c());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
