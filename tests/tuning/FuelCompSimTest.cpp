// The compensation and cam controls against the ECU simulator: a preset writes the
// eleven dead times and nothing of the maps, a converted grid cell and a converted spin edit each change one
// ECU location, and a cam gain typed beyond its span reaches the ECU held at the end
// of the span rather than wrapped in the byte.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTabWidget>
#include <QTest>

#include <set>

#include "BoundWidgetUtil.h"
#include "EcuImagesFixture.h"
#include "FuelTestUtil.h"
#include "ScriptedDialogs.h"
#include "VYKSpinEdit.h"
#include "VykCombo.h"
#include "accessors/AccessorRegistry.h"

using namespace fueltest;
using quillon::ecusim::Space;

namespace {

// The ECU address of a single-value setting: parameter locations are mapped into
// the on-chip space, block-3 locations (1024 ..) lie in on-chip block 3.
uint32_t SettingAddress(const char *Getter)
{
    const TAccessorPair *a = quillon::accessors::FindAccessor(Getter);
    EXPECT_NE(a, nullptr) << Getter;
    if (!a) return 0;
    if (a->Location >= 3072 && a->Location <= 4095) return a->Location + 0x13F000;
    if (a->Location >= 1024 && a->Location < 2048) return 0x13F400 + (a->Location - 1024);
    return a->Location;
}

class FuelCompOnSimulator : public FilledEcu
{
protected:
    int Writes()
    {
        int n = 0;
        for (uint8_t c : {5, 6, 7, 8, 20, 22}) n += sim.CountRequests(c);
        return n;
    }
    std::vector<uint8_t> OnChip() { return sim.ReadBytes(Space::OnChip, 0x13F400, 0xC00); }
    std::vector<uint8_t> OffChip() { return sim.ReadBytes(Space::OffChip, 0, 71680); }
    static std::set<size_t> Differences(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
    {
        std::set<size_t> d;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) d.insert(i);
        return d;
    }
    quillon::test::ScriptedDialogs dialogs;
    HostState host;
};

} // namespace

TEST_F(FuelCompOnSimulator, APresetWritesTheElevenDeadTimes)
{
    TfrmFuelTune screen(&port, host.Host());
    ASSERT_TRUE(port.GetECUMem(false));
    screen.ReadECUBuffer();
    auto *ohms = screen.Components.As<TVykCombo>("Ohms");
    const std::vector<uint8_t> before = OnChip();
    const std::vector<uint8_t> maps = OffChip();
    sim.ClearLog();
    // The user opens the list, clicks "10 - 16 ohms" and sends the choice with Enter.
    screen.show();
    ohms->showPopup();
    const QRect item = ohms->view()->visualRect(ohms->view()->model()->index(10, 0));
    QTest::mouseClick(ohms->view()->viewport(), Qt::LeftButton, {}, item.center());
    ASSERT_EQ(ohms->ItemIndex(), 10);
    EXPECT_EQ(Writes(), 0) << "a choice not sent writes nothing";
    QTest::keyClick(ohms, Qt::Key_Return);
    screen.hide();
    const uint8_t expected[] = {60, 30, 20, 17, 13, 12, 11, 10, 9, 8, 7};
    const uint32_t table = 0x13F000 + 3456, injector = 0x13F000 + 3485;
    for (uint32_t c = 0; c < 11; ++c) EXPECT_EQ(sim.ReadByte(Space::OnChip, table + c), expected[c]) << c;
    EXPECT_EQ(sim.ReadByte(Space::OnChip, injector), 10);
    // Nothing but the table and the list's byte changed.
    for (size_t i : Differences(before, OnChip()))
        EXPECT_TRUE((i + 0x13F400 >= table && i + 0x13F400 < table + 11) || i + 0x13F400 == injector) << "ECU byte " << i;
    EXPECT_GE(Writes(), 2);
    // The table has no axes: no block of map memory goes with it (not fuel map 1's first).
    EXPECT_EQ(sim.CountRequests(22), 0);
    EXPECT_TRUE(OffChip() == maps);
}

// The preset goes with a choice the ECU took, once: a choice whose write was lost
// leaves the dead-time table as it was, and the same injector sent again leaves the
// tuner's own dead times alone.
TEST_F(FuelCompOnSimulator, APresetFollowsOnlyAChoiceTheEcuTookAndOnlyOnce)
{
    TfrmFuelTune screen(&port, host.Host());
    ASSERT_TRUE(port.GetECUMem(false));
    screen.ReadECUBuffer();
    auto *ohms = screen.Components.As<TVykCombo>("Ohms");
    TVykGrid *deadTimes = screen.BatVoltComp;
    const uint32_t table = 0x13F000 + 3456, injector = 0x13F000 + 3485;
    const auto choose = [&](int Item) {
        ohms->showPopup();
        const QRect item = ohms->view()->visualRect(ohms->view()->model()->index(Item, 0));
        QTest::mouseClick(ohms->view()->viewport(), Qt::LeftButton, {}, item.center());
        ASSERT_EQ(ohms->ItemIndex(), Item);
    };
    const auto ecuTable = [&] { return sim.ReadBytes(Space::OnChip, table, 11); };
    screen.show();

    // The choice's write is lost: the table stays, in the grid, the image and the ECU.
    const std::vector<uint8_t> ecuBefore = ecuTable();
    std::vector<uint16_t> shownBefore;
    for (int c = 1; c <= 11; ++c) shownBefore.push_back(deadTimes->GetBaseValue(c, 1));
    choose(10);
    SetReceiveTimeout(5);
    sim.SetFaults({.Silent = true});
    QTest::keyClick(ohms, Qt::Key_Return);
    sim.ClearFaults();
    SetReceiveTimeout(40);
    EXPECT_EQ(ecuTable(), ecuBefore);
    for (int c = 1; c <= 11; ++c) EXPECT_EQ(deadTimes->GetBaseValue(c, 1), shownBefore[size_t(c - 1)]) << c;
    for (uint32_t c = 0; c < 11; ++c) EXPECT_EQ(port.ParameterImage[3456 - 3072 + c], ecuBefore[c]) << c;

    // Chosen again and taken: the preset goes with it.
    choose(9);
    QTest::keyClick(ohms, Qt::Key_Return);
    ASSERT_EQ(sim.ReadByte(Space::OnChip, injector), 9);
    const std::vector<uint8_t> preset = ecuTable();
    ASSERT_NE(preset, ecuBefore);
    EXPECT_EQ(deadTimes->GetBaseValue(1, 1), preset[size_t(deadTimes->EcuColumn(1))]);

    // The tuner's own first dead time, then the same injector sent again with Enter:
    // the table keeps the tuner's value.
    const uint8_t own = uint8_t(preset[size_t(deadTimes->EcuColumn(1))] == 40 ? 41 : 40);
    deadTimes->SetBaseValue(1, 1, own);
    ASSERT_TRUE(deadTimes->WriteToECU(1, 1, true));
    ASSERT_EQ(sim.ReadByte(Space::OnChip, table + uint32_t(deadTimes->EcuColumn(1))), own);
    QTest::keyClick(ohms, Qt::Key_Return);
    EXPECT_EQ(deadTimes->GetBaseValue(1, 1), own);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, table + uint32_t(deadTimes->EcuColumn(1))), own);
    screen.hide();
}

TEST_F(FuelCompOnSimulator, EachConvertedControlChangesOneLocation)
{
    TfrmFuelTune screen(&port, host.Host());
    ASSERT_TRUE(port.GetECUMem(false));
    screen.ReadECUBuffer();
    screen.show();

    // A throttle-transient cell typed -1.5 % reaches the map memory as 99.
    {
        TVykGrid *g = screen.ThrottleGrid;
        const std::vector<uint8_t> before = OffChip();
        sim.ClearLog();
        g->Grid().SetCurrent(3, 2);
        g->SetCells(3, 2, QStringLiteral("-1.5"));
        boundtest::PressEnter(g);
        EXPECT_EQ(Writes(), 1);
        const std::set<size_t> changed = Differences(before, OffChip());
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_EQ(*changed.begin(), size_t(4608 + 48 * g->EcuRow(2) + g->EcuColumn(3)));
        EXPECT_EQ(sim.ReadByte(Space::OffChip, uint32_t(*changed.begin())), 99);
    }
    // Spin edits in their units: one byte each; a value outside a spin edit's span is
    // refused and sends nothing (not wrapped, not held at the end).
    struct Case { const char *control; const char *getter; double typed; uint8_t ecu; const char *message; };
    const Case cases[] = {
        {"CamP", "GetCamP", 1.5, 105, nullptr},
        {"CamI", "GetCamI", 1.2, 120, nullptr},
        {"CamI", "GetCamI", 3, 120, "Enter a value from 0.00 to 2.55"},
        {"ICamStop", "GetICamstop", 51, 255, nullptr},
        {"ICamStop", "GetICamstop", 60, 255, "Enter a value from 0.0 to 51.0"},
        {"CamControlTime", "GetCamControlTime", 5, 250, nullptr},
        {"Primer1", "GetPrimer1", 10, 3, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + std::to_string(c.typed));
        const uint32_t at = SettingAddress(c.getter);
        const std::vector<uint8_t> before = OnChip();
        sim.ClearLog();
        dialogs.Messages.clear();
        auto *spin = screen.Components.As<TVYKSpinEdit>(QLatin1String(c.control));
        spin->SetValue(c.typed);
        boundtest::PressEnter(spin);
        EXPECT_EQ(Writes(), c.message ? 0 : 1);
        EXPECT_EQ(sim.ReadByte(Space::OnChip, at), c.ecu);
        EXPECT_EQ(dialogs.Texts(), c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{});
        for (size_t i : Differences(before, OnChip())) EXPECT_EQ(i + 0x13F400, at) << "ECU byte " << i;
    }
    screen.hide();
}

// Cam Control Settings as the tuner meets it: 999 typed into Proportional and Enter
// is refused with the span; the spin then shows what the ECU holds (2.55), not red,
// after Enter, after Tab and after leaving the page and coming back, and nothing was
// sent.
TEST_F(FuelCompOnSimulator, AGainRefusedShowsWhatTheEcuHoldsAgain)
{
    TfrmFuelTune screen(&port, host.Host());
    ASSERT_TRUE(port.GetECUMem(false));
    screen.ReadECUBuffer();
    screen.show();
    auto *pages = screen.findChild<QTabWidget *>(QStringLiteral("PageControl7"));
    ASSERT_NE(pages, nullptr);
    QWidget *settings = screen.Components.Widget(QStringLiteral("CamSettingsPage"));
    pages->setCurrentWidget(settings);
    auto *gain = screen.Components.As<TVYKSpinEdit>(QStringLiteral("CamP"));
    gain->SetValue(2.55);
    boundtest::PressEnter(gain);
    const uint32_t at = SettingAddress("GetCamP");
    const uint8_t held = sim.ReadByte(Space::OnChip, at);
    ASSERT_EQ(gain->text(), QStringLiteral("2.55"));
    const quillon::TColor colour = gain->Color();
    ASSERT_NE(colour, quillon::clRed);
    sim.ClearLog();
    dialogs.Messages.clear();
    gain->setFocus();
    gain->selectAll();
    boundtest::TypeText(gain, QStringLiteral("999"));
    boundtest::PressEnter(gain);
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Enter a value from 0.00 to 2.55")});
    const auto shows = [&](const char *When) {
        EXPECT_EQ(gain->text(), QStringLiteral("2.55")) << When;
        EXPECT_EQ(gain->Color(), colour) << When;
    };
    shows("after Enter");
    QTest::keyClick(gain, Qt::Key_Tab);
    shows("after Tab");
    pages->setCurrentIndex(pages->indexOf(settings) == 0 ? 1 : 0);
    pages->setCurrentWidget(settings);
    shows("back on the page");
    EXPECT_EQ(Writes(), 0);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, at), held);
    screen.hide();
}
