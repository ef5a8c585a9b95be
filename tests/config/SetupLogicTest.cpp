// The ECU Setup screen's decisions without widgets: the model and version lists,
// the igniter table, output enabling, the guards, the rev-limit cap, the generated
// lists, the conversions and the CAN packet texts.
#include <gtest/gtest.h>

#include <optional>

#include "SetupLogic.h"
#include "ValueRange.h"

namespace quillon::config::setup {

namespace {

using TSetupOnOff = std::array<std::optional<bool>, 4>;
// An empty entry stands for an output whose enabled state is left as it is; the model-60 case
// below expects it in all four slots.
constexpr std::optional<bool> kSetupKeep = std::nullopt;

// The expected sequencing texts: "Off" and then "Cylinder 1" up to "Cylinder n", so n = 4 gives
// five texts and n = 0 gives "Off" alone.
QStringList SetupCylinderTexts(int n)
{
    QStringList l{QStringLiteral("Off")};
    for (int i = 1; i <= n; ++i) l << QStringLiteral("Cylinder %1").arg(i);
    return l;
}

} // namespace

TEST(SetupLogic, SequencingListsAndUpperOutputsFollowModelAndVersion)
{
    struct Case
    {
        uint16_t Model, Version;
        std::optional<QStringList> Sequencing;
        TSetupOnOff Upper;
    };
    // The version at which outputs 5 to 8 open differs by model: 70 and 180 at 15, 140 only at 16,
    // while 81 and 161 already at 14, and 180 at 14 opens only the last two.
    const Case cases[] = {
        {70, 14, SetupCylinderTexts(8), {false, false, false, false}},
        {70, 15, SetupCylinderTexts(8), {true, true, true, true}},
        {81, 14, SetupCylinderTexts(8), {true, true, true, true}},
        {180, 14, SetupCylinderTexts(8), {false, false, true, true}},
        {180, 15, SetupCylinderTexts(8), {true, true, true, true}},
        {140, 14, SetupCylinderTexts(4), {false, false, false, false}},
        {140, 16, SetupCylinderTexts(4), {true, true, true, true}},
        {161, 14, SetupCylinderTexts(6), {true, true, true, true}},
        // A model of 100 and above the tables do not name: "Off" alone.
        {120, 14, SetupCylinderTexts(0), {false, false, false, false}},
        {120, 15, SetupCylinderTexts(0), {true, true, true, true}},
        // Any other model below 100 keeps what it has.
        {60, 16, std::nullopt, {kSetupKeep, kSetupKeep, kSetupKeep, kSetupKeep}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.Model << " version " << c.Version);
        // No value means the model gets no sequencing list at all, which is different from a list
        // holding only "Off".
        const std::optional<TItems> seq = SequencingItems(c.Model);
        ASSERT_EQ(seq.has_value(), c.Sequencing.has_value());
        if (seq) {
            EXPECT_EQ(seq->Texts, *c.Sequencing);
            EXPECT_EQ(seq->Values.size(), seq->Texts.size());
            // Each value is the item's index as text, so eight cylinders give nine texts and a
            // last value of "8".
            EXPECT_EQ(seq->Values.back(), QString::number(seq->Texts.size() - 1));
        }
        EXPECT_EQ(UpperOutputsEnabled(c.Model, c.Version), c.Upper);
    }
}

TEST(SetupLogic, LoadSourceListsFollowModelAndVersion)
{
    const auto l70 = LoadSourceLists(70, 14);
    ASSERT_TRUE(l70);
    ASSERT_EQ(l70->Fuel.Texts.size(), 7);
    EXPECT_EQ(l70->Fuel.Texts[5], "External MAP Sensor");
    EXPECT_EQ(l70->Fuel.Texts[6], "Throttle Position Sensor");
    EXPECT_EQ(l70->Fuel.Values[6], "10");
    EXPECT_EQ(l70->Ignition.Texts.back(), "Barometer Input");
    // False here is what greys the ignition load-source combo for model 70 on version 14.
    EXPECT_EQ(l70->IgnitionEnabled, false);

    const auto l80 = LoadSourceLists(80, 14);
    EXPECT_EQ(l80->Fuel.Texts[5], "External MAP sensor");

    const auto l81 = LoadSourceLists(81, 15);
    EXPECT_EQ(l81->Fuel.Texts.size(), 6);
    EXPECT_EQ(l81->Fuel.Texts[2], "External Map Sensor on Analogue 5");
    EXPECT_EQ(l81->Ignition.Values, (QStringList{"0", "2", "3", "5"}));
    EXPECT_EQ(l81->IgnitionEnabled, true);

    const auto old = LoadSourceLists(161, 14);
    EXPECT_EQ(old->Fuel.Texts.size(), 11);
    EXPECT_EQ(old->Fuel.Values.back(), "10");
    EXPECT_EQ(old->Ignition.Texts.front(), "Not Used");
    EXPECT_EQ(old->Ignition.Values.back(), "9");
    // Without a value, the ignition list's enabled state is left untouched for this model and
    // version.
    EXPECT_FALSE(old->IgnitionEnabled.has_value());

    const auto fresh = LoadSourceLists(180, 16);
    EXPECT_EQ(fresh->Fuel.Texts[3], "TPS with MAP sensor on Analogue 9");
    EXPECT_EQ(fresh->Ignition.Texts.size(), 4);
    EXPECT_FALSE(fresh->IgnitionEnabled.has_value());

    // Model 60 gets no load-source lists at all.
    EXPECT_FALSE(LoadSourceLists(60, 16).has_value());

    // The throttle-axis sources that VE tuning refuses.
    EXPECT_TRUE(ThrottleLoadSource(16, 3));
    EXPECT_TRUE(ThrottleLoadSource(16, 5));
    EXPECT_FALSE(ThrottleLoadSource(16, 2));
    EXPECT_FALSE(ThrottleLoadSource(16, 10));
    EXPECT_TRUE(ThrottleLoadSource(14, 10));
    EXPECT_FALSE(ThrottleLoadSource(14, 3));
}

TEST(SetupLogic, IgniterListsByModelVersionAndCylinders)
{
    struct Case
    {
        uint16_t Model, Version;
        std::optional<int> Cylinders;
        QStringList Texts;
        bool SelectFirst;
    };
    // Model 80 switches its first item from "Fuel Only" to "1 Igniter" between versions 11 and 12.
    const Case cases[] = {
        {80, 12, 8, {"1 Igniter", "4 Igniters"}, true},
        {80, 11, 8, {"Fuel Only", "4 Igniters"}, true},
        {70, 16, 4, {"1 Igniter", "2 Igniters", "4 Igniters"}, true},
        {81, 16, 6, {"1 Igniter", "3 Igniters"}, true},
        {180, 16, 8, {"1 Igniter", "2 Igniters", "4 Igniters", "8 Igniters"}, true},
        {100, 16, 6, {"1 Igniter", "3 Igniters", "6 Igniters"}, true},
        {140, 16, 8, {"1 Igniter", "2 Igniters", "4 Igniters"}, true},
        {161, 16, 6, {"1 Igniter", "3 Igniters", "6 Igniters"}, true},
        {160, 16, 8, {"1 Igniter", "2 Igniters", "4 Igniters"}, true},
        // No cylinder selection: the first item only, none selected.
        {80, 16, std::nullopt, {"1 Igniter"}, false},
        // A model the table does not name: nothing.
        {120, 16, 4, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.Model << " version " << c.Version << " cylinders "
                                        << c.Cylinders.value_or(-1));
        const TIgniterList l = IgniterItems(c.Model, c.Version, c.Cylinders);
        EXPECT_EQ(l.Items.Texts, c.Texts);
        EXPECT_EQ(l.SelectFirst, c.SelectFirst);
        // Every item sends its number of igniters.
        for (int i = 0; i < l.Items.Texts.size(); ++i)
            EXPECT_EQ(l.Items.Values[i].toInt(), l.Items.Texts[i].startsWith("Fuel") ? 1 : l.Items.Texts[i].section(' ', 0, 0).toInt());
    }
    // The initialiser's list sends 1 to 8, not the item number.
    const TItems init = IgniterInitialItems();
    EXPECT_EQ(init.Texts[3], "4 Igniters");
    EXPECT_EQ(init.Values[3], "4");
}

TEST(SetupLogic, OutputEnablingByCylinderCount)
{
    using E = std::array<std::optional<bool>, 8>;
    const bool T = true, F = false;
    struct Case
    {
        uint16_t Model;
        int C;
        E Expected;
    };
    // An empty initialiser leaves all eight entries without a value, meaning models 100 and 120
    // leave every output as it is; models 70 at six cylinders and 161 at eight turn all of them
    // off.
    const Case cases[] = {
        {80, 3, {T, T, T, F, F, F, F, F}},
        {140, 4, {T, T, T, T, F, F, F, F}},
        {70, 6, {F, F, F, F, F, F, F, F}},
        {160, 6, {T, T, T, T, T, T, F, F}},
        {161, 8, {F, F, F, F, F, F, F, F}},
        {180, 8, {T, T, T, T, T, T, T, T}},
        {180, 0, {F, F, F, F, F, F, F, F}},
        {100, 4, {}},
        {120, 4, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.Model << " C " << c.C);
        EXPECT_EQ(OutputEnabling(c.Model, c.C), c.Expected);
    }
}

TEST(SetupLogic, InitialisersAndGuards)
{
    EXPECT_TRUE(TriggerTypeItems(180).Texts.isEmpty());
    EXPECT_EQ(TriggerTypeItems(81).Values, (QStringList{"0", "8"}));
    EXPECT_EQ(TriggerTypeItems(161).Texts.back(), "Ford XR6 Bara");
    EXPECT_EQ(TriggerTypeItems(161).Values.back(), "20");
    EXPECT_EQ(InjectionArrangementItems().Values, (QStringList{"0", "1", "2", "4"}));
    EXPECT_EQ(CylinderItems().Values, (QStringList{"3", "4", "6", "8"}));
    EXPECT_FALSE(CylindersEnabled(100));
    EXPECT_TRUE(CylindersEnabled(180));

    // For these four models, the pair of a zero second argument and six cylinders is refused and
    // replaced; changing either one, or passing no cylinder count, lifts the refusal.
    for (uint16_t m : {70, 80, 81, 140}) {
        EXPECT_TRUE(RefuseCylinders(m, 0, 6)) << m;
        EXPECT_TRUE(ReplaceArrangement(m, 0, 6)) << m;
        EXPECT_FALSE(RefuseCylinders(m, 2, 6)) << m;
        EXPECT_FALSE(RefuseCylinders(m, 0, 4)) << m;
        EXPECT_FALSE(RefuseCylinders(m, 0, std::nullopt)) << m;
    }
    // The other models accept the same combination.
    for (uint16_t m : {100, 160, 161, 180}) EXPECT_FALSE(RefuseCylinders(m, 0, 6)) << m;
}

TEST(SetupLogic, GeneratedLists)
{
    const QStringList dwell = DwellItems();
    // Dwell steps are 0.0625 ms each, so index 8 is 0.5 ms and the last index, 80, is 5 ms.
    ASSERT_EQ(dwell.size(), 81);
    EXPECT_EQ(dwell[0], "0 ms");
    EXPECT_EQ(dwell[1], "0.0625 ms");
    EXPECT_EQ(dwell[8], "0.5 ms");
    EXPECT_EQ(dwell[80], "5 ms");

    const QStringList teeth = TriggerTeethItems();
    // Index 0 is a special entry, and each later index k reads as "k Teeth", up to 360.
    ASSERT_EQ(teeth.size(), 361);
    EXPECT_EQ(teeth[0], "One tooth per cylinder");
    EXPECT_EQ(teeth[360], "360 Teeth");
    const QStringList index = IndexToothItems();
    ASSERT_EQ(index.size(), 101);
    EXPECT_EQ(index[0], "None");
    EXPECT_EQ(index[1], "1 Teeth");

    struct Case
    {
        int Unit, Raw;
        const char *Boost;
    };
    // Unit 0 is kPa at 0.5 per raw step from -100: raw 1 gives -99.5, raw 200 gives 0.0, and raw
    // 1024 gives 412.0.
    const Case boost[] = {{0, 1, "-99.5 KPA"},  {0, 200, "0.0 KPA"},     {0, 1024, "412.0 KPA"},
                          {1, 1, "-14.43 PSI"}, {1, 1024, "59.76 PSI"},  {2, 1, "-0.9950 BAR"},
                          {3, 300, "14.77 inHg"}};
    for (int unit = 0; unit < 4; ++unit) {
        const TItems items = BoostCutItems(unit);
        // Raw 0 is "Off", and every value is its own index as text, from "0" to "1024".
        ASSERT_EQ(items.Texts.size(), 1025);
        EXPECT_EQ(items.Texts[0], "Off");
        EXPECT_EQ(items.Values[0], "0");
        EXPECT_EQ(items.Values[1024], "1024");
        for (const Case &c : boost) {
            if (c.Unit == unit) {
                EXPECT_EQ(items.Texts[c.Raw], c.Boost);
            }
        }
    }

    const QStringList kpa = DecelCutItems(0);
    // Index k reads as k - 100 kPa, so 1 gives -99 and 100 gives 0; index 0 is "Not used".
    ASSERT_EQ(kpa.size(), 101);
    EXPECT_EQ(kpa[0], "Not used");
    EXPECT_EQ(kpa[1], "-99KPA");
    EXPECT_EQ(kpa[100], "0KPA");
    const QStringList psi = DecelCutItems(1);
    EXPECT_EQ(psi[1], "-14.36 PSI");
    EXPECT_EQ(psi[100], "0.00 PSI");
}

TEST(SetupLogic, SpinEditConversions)
{
    // Helpers that run one conversion in each direction through its out parameter.
    const auto shown = [](const quillon::screens::TConversion &c, uint16_t Raw) {
        QString t;
        c.ToShown(Raw, t);
        return t;
    };
    const auto raw = [](const quillon::screens::TConversion &c, const char *Text) {
        uint16_t r = 0;
        c.ToRaw(r, QLatin1String(Text));
        return r;
    };
    // The fire count is shown one above its raw value, and the rev temperature is offset by 20
    // degrees.
    EXPECT_EQ(shown(FireCountConversion(), 0), "1");
    EXPECT_EQ(raw(FireCountConversion(), "16"), 15);
    EXPECT_EQ(shown(RevTempConversion(), 0), "-20");
    EXPECT_EQ(raw(RevTempConversion(), "-20"), 0);
    EXPECT_EQ(raw(RevTempConversion(), "150"), 170);
    // The ignition delay does not round-trip: typing 10 stores 2, and 2 is shown as 8.
    EXPECT_EQ(raw(IgnDelayConversion(), "10"), 2);
    EXPECT_EQ(shown(IgnDelayConversion(), 2), "8");

    // Every hundredth can be entered: the text's own digits, never a double's.
    const quillon::screens::TConversion delay = LogStartDelayConversion();
    // Shown with two digits on each side of the point, so raw 100 reads "01.00".
    EXPECT_EQ(shown(delay, 100), "01.00");
    EXPECT_EQ(shown(delay, 29), "00.29");
    struct Case
    {
        const char *Text;
        uint16_t Raw;
    };
    // Digits past the second decimal place are dropped, not rounded: "0.999" gives 99; a leading
    // point is accepted, so ".5" gives 50.
    const Case typed[] = {{"1", 100}, {"2.55", 255}, {"0.29", 29}, {"0.999", 99}, {"1.15", 115}, {".5", 50}, {"0", 0}};
    for (const Case &c : typed) EXPECT_EQ(raw(delay, c.Text), c.Raw) << c.Text;
    // Empty text, letters, a second point, an exponent or a lone point all give no value.
    for (const char *bad : {"", "abc", "1.2.3", "1e2", "."}) EXPECT_FALSE(Hundredths(QLatin1String(bad))) << bad;
    // A negative delay is refused as out of range, while text that is not a number throws some
    // other standard exception.
    EXPECT_THROW(raw(delay, "-0.5"), quillon::bound::ERangeError);
    EXPECT_THROW(raw(delay, "abc"), std::exception);
}

TEST(SetupLogic, CanPacketTexts)
{
    const QStringList items = CanPacketItemTexts();
    ASSERT_EQ(items.size(), CanPacketItems);
    EXPECT_EQ(items[0], "Off");
    // Item k from 1 names packet 0x500 + (k - 1), so 11 gives 0x50A and 21 gives 0x514, written
    // with two spaces before the number.
    EXPECT_EQ(items[1], "Packet  0x500");
    EXPECT_EQ(items[11], "Packet  0x50A");
    EXPECT_EQ(items[21], "Packet  0x514");
    EXPECT_EQ(CanPacketDescription(0), "Off");
    EXPECT_TRUE(CanPacketDescription(11).startsWith("Packet ID: 0x50A   Knock Level Cyl 9"));
    EXPECT_EQ(CanPacketDescription(21), "Packet ID: 0x514   X Axis G-Force,  Y Axis G-Force,  Z Axis G-Force,  Spare");
    // Descriptions for indexes outside 0 to 21 are empty.
    EXPECT_TRUE(CanPacketDescription(-1).isEmpty());
    EXPECT_TRUE(CanPacketDescription(22).isEmpty());
    EXPECT_EQ(CanBaudItems().Values, (QStringList{"1", "3", "7", "15"}));
}

} // namespace quillon::config::setup
