#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>

#include "UdpEndpoint.h"

int main(int argc, char **argv)
{
    // Tests never send anywhere but loopback, whatever a test configures.
    quillon::UdpEndpoint::SetLoopbackOnly(true);
    QLocale::setDefault(QLocale::c());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
