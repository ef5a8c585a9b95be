#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include "BlockDevice.h"
#include "CrashNames.h"
#include "LinkWaits.h"
#include "UdpEndpoint.h"

namespace {

// A link's wait ends its run (the wait cursor and notice go, held input is replayed)
// once the event loop turns after it; a test that ends without turning it would hand
// the cursor to the next test of the same process.
class TSettleLinkWaits : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (int i = 0; i < 10 && quillon::TLinkWaits::Waiting(); ++i) QCoreApplication::processEvents();
    }
};

} // namespace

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
    quillon::test::NameTheTestOnCrash();
    ::testing::UnitTest::GetInstance()->listeners().Append(new TSettleLinkWaits);
    return RUN_ALL_TESTS();
}
