// A screen's component list: creation order, look-up by the name a component has
// now (renamed or not), components that have gone left out.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include <memory>
#include <vector>

#include "ScreenBuilder.h"

namespace screen_components_test_cases {

using quillon::screens::TScreenComponents;

namespace {

QLabel *Named(QWidget &Parent, const char *Name)
{
    auto *l = new QLabel(&Parent);
    l->setObjectName(QLatin1String(Name));
    return l;
}

} // namespace

TEST(ScreenComponents, FoundByTheNameTheyHaveNowFirstInCreationOrder)
{
    QWidget screen;
    TScreenComponents c;
    QLabel *a = Named(screen, "Speed");
    QLabel *b = Named(screen, "Load");
    QLabel *twin = Named(screen, "Speed"); // a hand-made control may repeat a name
    for (QObject *o : std::vector<QObject *>{a, b, twin, a}) c.Add(o);
    EXPECT_EQ(c.Items(), (std::vector<QObject *>{a, b, twin})) << "listed once, in creation order";
    EXPECT_EQ(c.Find(QStringLiteral("Speed")), a);
    EXPECT_EQ(c.Widget(QStringLiteral("Load")), b);
    EXPECT_EQ(c.Find(QStringLiteral("Boost")), nullptr);

    // Renamed after it was listed: found by its new name only.
    b->setObjectName(QStringLiteral("Boost"));
    EXPECT_EQ(c.Find(QStringLiteral("Load")), nullptr);
    EXPECT_EQ(c.Find(QStringLiteral("Boost")), b);
    // A later component renamed to an earlier one's name comes after it.
    b->setObjectName(QStringLiteral("Speed"));
    EXPECT_EQ(c.Find(QStringLiteral("Speed")), a);

    // Gone: the next of that name, then nothing.
    delete a;
    EXPECT_EQ(c.Find(QStringLiteral("Speed")), b);
    delete b;
    EXPECT_EQ(c.Find(QStringLiteral("Speed")), twin);
    delete twin;
    EXPECT_EQ(c.Find(QStringLiteral("Speed")), nullptr);
    EXPECT_TRUE(c.Items().empty());

    // Listed after the others went, as a new component.
    QLabel *again = Named(screen, "Speed");
    c.Add(again);
    EXPECT_EQ(c.Items(), std::vector<QObject *>{again});
    EXPECT_EQ(c.As<QLabel>(QStringLiteral("Speed")), again);
}

TEST(ScreenComponents, AComponentOutlivingItsListMayStillBeRenamed)
{
    QWidget screen;
    QLabel *l = Named(screen, "Speed");
    {
        TScreenComponents c;
        c.Add(l);
        EXPECT_EQ(c.Find(QStringLiteral("Speed")), l);
    }
    l->setObjectName(QStringLiteral("Load")); // no list left to tell
    EXPECT_EQ(l->objectName(), QStringLiteral("Load"));
}

} // namespace screen_components_test_cases
