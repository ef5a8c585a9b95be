// A link's wait asks what it waits for only while it runs. A run of waits ends once an
// event loop turns after its last wait; a link destroyed before that (the program or a
// window closing right after a write that showed the wait cursor) is never asked again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <memory>

#include "LinkWaits.h"
#include "WaitFor.h"

namespace link_waits_test {

TEST(LinkWaits, AWaitThatEndedNeverAsksItsGoneLinkWhatItWaitsFor)
{
    auto alive = std::make_shared<bool>(true);
    auto askedWhenGone = std::make_shared<int>(0);
    QWidget message;
    {
        const quillon::TLinkWaitScope wait([alive, askedWhenGone] {
            if (!*alive) ++*askedWhenGone;
            return QStringLiteral("the test's link");
        });
        // Over a second, the wait shows itself (the wait cursor and the notice).
        ASSERT_TRUE(quillon::test::WaitFor([] { return !quillon::TLinkWaits::NoticeText().isEmpty(); }, 10000));
        EXPECT_TRUE(quillon::TLinkWaits::NoticeText().startsWith(QStringLiteral("Waiting for the test's link")))
            << quillon::TLinkWaits::NoticeText().toStdString();
        // A window shows as the wait ends (a message of the write): the cursor is
        // looked at again once the loop turns.
        message.show();
    }
    // The link goes before the event loop turns; then the loop turns.
    *alive = false;
    ASSERT_TRUE(quillon::test::WaitFor([] { return !quillon::TLinkWaits::Waiting(); }, 10000));
    EXPECT_EQ(*askedWhenGone, 0) << "the gone link was asked what it waits for";
    EXPECT_TRUE(quillon::TLinkWaits::NoticeText().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is given back";
}

} // namespace link_waits_test
