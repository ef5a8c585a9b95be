// The window registry: windows registered in any order are created in the fixed
// creation order, each once; later screens find earlier ones; destruction runs
// backwards; screens are reached through their protocol.

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include "ScreenProtocol.h"
#include "WindowRegistry.h"

namespace {

struct Screen : QWidget, TScreenProtocol
{
    int32_t FormNumber() const override { return 3; }
};

} // namespace

TEST(WindowRegistry, CreatesInTheFixedOrderWhateverTheRegistrationOrder)
{
    QStringList made;
    QStringList destroyed;
    TWindowRegistry r;
    auto factory = [&](const QString &name) {
        return [&, name]() -> QObject * {
            made << name;
            auto *o = name == "TfrmFuelTune" ? static_cast<QObject *>(new Screen) : new QObject;
            QObject::connect(o, &QObject::destroyed, [&destroyed, name] { destroyed << name; });
            return o;
        };
    };
    QObject *seenByFuel = nullptr;
    r.Register("TfrmAuxilaries", factory("TfrmAuxilaries"));
    r.Register("TfrmFuelTune", [&]() -> QObject * {
        // A later window may use those made before it.
        seenByFuel = r.Find("TfrmMain");
        return factory("TfrmFuelTune")();
    });
    r.Register("TfrmMain", factory("TfrmMain"));
    r.Register("TLateTool", factory("TLateTool")); // not in the list: after all of it
    r.Register("TfrmSetup", factory("TfrmSetup"));

    EXPECT_EQ(r.CreateAll(), 5);
    EXPECT_EQ(made, (QStringList{"TfrmMain", "TfrmSetup", "TfrmFuelTune", "TfrmAuxilaries", "TLateTool"}));
    EXPECT_EQ(r.Names(), made);
    EXPECT_EQ(seenByFuel, r.Find("TfrmMain"));
    EXPECT_NE(seenByFuel, nullptr);
    // Each once.
    EXPECT_EQ(r.CreateAll(), 0);
    EXPECT_EQ(made.size(), 5);

    // Screens through their protocol; anything else is not one.
    ASSERT_NE(r.Screen("TfrmFuelTune"), nullptr);
    EXPECT_EQ(r.Screen("TfrmFuelTune")->FormNumber(), 3);
    EXPECT_EQ(r.Screen("TfrmSetup"), nullptr);
    EXPECT_EQ(r.Find("TfrmIgnitionTune"), nullptr);
    EXPECT_FALSE(r.Showing("TfrmFuelTune"));
    r.Window("TfrmFuelTune")->show();
    EXPECT_TRUE(r.Showing("TfrmFuelTune"));

    // An instance made elsewhere is added at the end and owned too.
    auto *help = new QObject;
    QObject::connect(help, &QObject::destroyed, [&destroyed] { destroyed << "TfrmHelp"; });
    r.Add("TfrmHelp", help);
    EXPECT_EQ(r.Names().last(), "TfrmHelp");

    r.DestroyAll();
    EXPECT_EQ(destroyed, (QStringList{"TfrmHelp", "TLateTool", "TfrmAuxilaries", "TfrmFuelTune", "TfrmSetup", "TfrmMain"}));
    EXPECT_TRUE(r.Names().isEmpty());
}

TEST(WindowRegistry, OnDemandCreationAndWindowsDeletedElsewhere)
{
    TWindowRegistry r;
    int made = 0;
    r.Register("TfrmHelp", [&]() -> QObject * {
        ++made;
        return new QWidget;
    });
    EXPECT_EQ(r.Find("TfrmHelp"), nullptr);
    QObject *help = r.Create("TfrmHelp");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(r.Create("TfrmHelp"), help);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(r.Create("TfrmNothing"), nullptr);
    // A window someone else deleted is simply gone.
    delete help;
    EXPECT_EQ(r.Find("TfrmHelp"), nullptr);
    EXPECT_TRUE(r.Names().isEmpty());
    // A window with a parent belongs to the parent.
    QWidget parent;
    QPointer<QWidget> child = new QWidget(&parent);
    r.Add("TfrmChild", child);
    r.DestroyAll();
    EXPECT_FALSE(child.isNull());
}
