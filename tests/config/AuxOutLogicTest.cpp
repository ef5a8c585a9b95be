// The aux outputs screen's decisions without widgets: the mode lists per model and
// version, the value and frequency lists, what a mode shows, the PWM tables'
// headings, the conversions, the notes' bytes and the model views.
#include <gtest/gtest.h>

#include <QSet>

#include <vector>

#include "AuxOutLogic.h"
#include "DialogService.h"
#include "NumberFormat.h"
#include "ValueRange.h"

using namespace quillon::config;
using quillon::screens::TControlView;
using quillon::screens::TViewState;

// Each case gives an output, model and version with the expected row count and last text. A row
// count of 0 means the output gets no mode list at all.
TEST(AuxOutModes, EachOutputOffersTheListOfItsModelAndVersion)
{
    struct Case
    {
        int Output;
        uint16_t Model, Version;
        int Rows;
        const char *Last;
    };
    // Below model 100, outputs 1 to 4 get 17 modes and outputs 5 to 8 get 11. From model 100 they
    // get 25 and 23. Outputs 9 and 16 get nothing below model 100, 7 modes at version 19, and 8 at
    // version 20, where the fuel pump relay is added.
    const Case cases[] = {
        {1, 70, 16, 17, "16 - Ethanol % activated PWM"},
        // Each list's model edge: the newer lists from model 100 exactly.
        {1, 99, 16, 17, "16 - Ethanol % activated PWM"},
        {1, 100, 16, 25, "24 - Speed Activated PWM"},
        {5, 99, 16, 11, "17 - Lambda 1 Heater"},
        {5, 100, 16, 23, "24 - Speed Activated PWM"},
        {9, 99, 20, 0, ""},
        {9, 100, 19, 7, "6 - RPM & TPS activated relay"},
        {9, 100, 20, 8, "7 - Fuel pump relay"},
        {4, 180, 16, 25, "24 - Speed Activated PWM"},
        {5, 80, 16, 11, "17 - Lambda 1 Heater"},
        {8, 100, 16, 23, "24 - Speed Activated PWM"},
        {9, 81, 20, 0, ""},
        {9, 180, 19, 7, "6 - RPM & TPS activated relay"},
        {16, 180, 20, 8, "7 - Fuel pump relay"},
    };
    // SCOPED_TRACE labels every failure with its case. A wrong size stops the test before
    // Texts.last() is read, and a zero-row case skips that read entirely.
    for (const Case &c : cases) {
        const auto items = AuxModeItems(c.Output, c.Model, c.Version);
        SCOPED_TRACE(testing::Message() << "output " << c.Output << " model " << c.Model << " version " << c.Version);
        ASSERT_EQ(items.Texts.size(), c.Rows);
        ASSERT_EQ(items.Values.size(), c.Rows);
        if (c.Rows > 0) {
            EXPECT_EQ(items.Texts.last(), QLatin1String(c.Last));
        }
    }
    // The stored byte is the mode's value, not its row: outputs 5 to 8 from model 100
    // offer neither tacho nor transbrake.
    const auto extended = AuxModeItems(5, 140, 16);
    EXPECT_FALSE(extended.Values.contains(QStringLiteral("8")));
    EXPECT_FALSE(extended.Values.contains(QStringLiteral("15")));
    // Because the values skip 8 and 15, row 8 stores value 9 and row 17 holds mode 19. Code must
    // map a row through Values and never use the row index as the mode.
    EXPECT_EQ(extended.Values.at(8), QStringLiteral("9"));
    EXPECT_EQ(extended.Texts.at(17), QStringLiteral("19 - Closed Loop Boost Control"));
}

// Each list holds one text per raw byte, so a combo's index is the stored value. RPM steps by 50,
// since item 255 reads 12750.
TEST(AuxOutLists, ThresholdListsHoldOneTextPerRawByte)
{
    EXPECT_EQ(RpmValueList().size(), 256);
    EXPECT_EQ(RpmValueList().at(0), QStringLiteral("Off"));
    EXPECT_EQ(RpmValueList().at(255), QStringLiteral("12750 RPM"));
    EXPECT_EQ(TpsValueList().size(), 101);
    EXPECT_EQ(TpsValueList().at(100), QStringLiteral("100%"));

    // Load units 0 to 3 are kPa, psi, bar and inHg. The kPa list starts at -100 and steps by 2, so
    // item 50 is 0 and item 255 is 410.
    const QStringList kpa = LoadValueList(0);
    ASSERT_EQ(kpa.size(), 256);
    EXPECT_EQ(kpa.at(1), QStringLiteral("-98 Kpa"));
    EXPECT_EQ(kpa.at(50), QStringLiteral("0 Kpa"));
    EXPECT_EQ(kpa.at(255), QStringLiteral("410 Kpa"));
    EXPECT_EQ(LoadValueList(1).at(1), QStringLiteral("-14.21 Psi"));
    EXPECT_EQ(LoadValueList(2).at(1), QStringLiteral("-0.9800 Bar"));
    EXPECT_EQ(LoadValueList(3).at(255), QStringLiteral("121.07 InHg"));

    // Item 1 is one temperature in three units: -19 °C, about -2 °F and about 254 K. The unit
    // changes only the text, not the raw byte.
    EXPECT_EQ(TempValueList(0).at(1), QStringLiteral("-19 Deg C"));
    EXPECT_EQ(TempValueList(1).at(1), QStringLiteral("-2 Deg F"));
    EXPECT_EQ(TempValueList(2).at(1), QStringLiteral("254 Deg K"));
    EXPECT_EQ(TempValueList(0).size(), 256);
}

TEST(AuxOutLists, FrequencyListsKeepTheLargestDivisorOfEachFrequency)
{
    // Values are divisors that fall as frequency rises: 15 Hz stores 255 and 260 Hz stores 15.
    // Where several divisors give the same whole frequency, the largest is kept, so 16 Hz stores
    // 252 and 254 never appears.
    const auto f = ChannelFrequencyItems();
    ASSERT_EQ(f.Texts.size(), 96);
    EXPECT_EQ(f.Texts.first(), QStringLiteral("15 Hertz"));
    EXPECT_EQ(f.Values.first(), QStringLiteral("255"));
    EXPECT_EQ(f.Texts.last(), QStringLiteral("260 Hertz"));
    EXPECT_EQ(f.Values.last(), QStringLiteral("15"));
    const auto at16 = f.Texts.indexOf(QStringLiteral("16 Hertz"));
    ASSERT_GE(at16, 0);
    EXPECT_EQ(f.Values.at(at16), QStringLiteral("252"));
    EXPECT_FALSE(f.Values.contains(QStringLiteral("254")));

    // The base list divides 3923 Hz by the raw byte: item 2 is 1961.50 and item 255 is 15.38.
    // Items 0 and 1 both read 3923.00, so a zero byte is shown as a divisor of 1.
    const QStringList base = BasePwmFrequencyList();
    ASSERT_EQ(base.size(), 256);
    EXPECT_EQ(base.at(0), QStringLiteral("3923.00 Hz"));
    EXPECT_EQ(base.at(1), QStringLiteral("3923.00 Hz"));
    EXPECT_EQ(base.at(2), QStringLiteral("1961.50 Hz"));
    EXPECT_EQ(base.at(255), QStringLiteral("15.38 Hz"));
}

TEST(AuxOutModeView, EachModeDecidesPageCaptionsListsAndGroups)
{
    // The second argument is the pressure unit, so mode 5 with unit 1 captions its load row in
    // PSI. Mode 0 uses page 3, both lists reduced to "Off" and no captions.
    const TAuxModeView off = AuxModeView(0, 0);
    EXPECT_EQ(off.Page, 3);
    EXPECT_EQ(off.ListA, TThresholdList::OffOnly);
    EXPECT_EQ(off.ListB, TThresholdList::OffOnly);
    EXPECT_EQ(off.EnabledA, false);
    EXPECT_FALSE(off.CaptionsA.has_value());

    const TAuxModeView psi = AuxModeView(5, 1);
    EXPECT_EQ(psi.Page, 0);
    EXPECT_EQ(psi.ListA, TThresholdList::Rpm);
    EXPECT_EQ(psi.ListB, TThresholdList::Load);
    EXPECT_EQ(*psi.CaptionsA, (QStringList{"On above RPM", "On below RPM", "Off above RPM", "Off below RPM"}));
    EXPECT_EQ(*psi.CaptionsB, (QStringList{"On above PSI", "On below PSI", "Off above PSI", "Off below PSI"}));
    EXPECT_EQ(psi.EnabledB, true);

    const TAuxModeView temp = AuxModeView(14, 0);
    EXPECT_EQ(temp.ListA, TThresholdList::Temp);
    EXPECT_EQ(temp.ListB, TThresholdList::OffOnly);
    EXPECT_EQ(temp.EnabledB, false);
    EXPECT_FALSE(temp.CaptionsB.has_value());

    // PWM mode 10 keeps list A as it is on page 1, and idle control, mode 12, uses page 2. Modes
    // 19, 25 and 200 set Changes false.
    EXPECT_TRUE(AuxModeView(10, 0).Pwm);
    EXPECT_EQ(AuxModeView(10, 0).Page, 1);
    EXPECT_EQ(AuxModeView(10, 0).ListA, TThresholdList::Keep);
    EXPECT_TRUE(AuxModeView(12, 0).Idle);
    EXPECT_EQ(AuxModeView(12, 0).Page, 2);
    for (int mode : {19, 25, 200}) EXPECT_FALSE(AuxModeView(mode, 0).Changes) << mode;
}

TEST(AuxOutModeView, PwmTablesHeadTheirColumnsInTheUnits)
{
    // Columns is one more than the number of headings. Mode 10 heads 26 columns in 20 kPa steps
    // from -100 to 400. The second argument switches the unit, and bar shows -1.0000 with four
    // decimals.
    const TPwmLayout kpa = PwmLayout(10, 0, 0);
    EXPECT_EQ(kpa.Columns, 27);
    EXPECT_EQ(kpa.Title, QStringLiteral("KPA"));
    ASSERT_EQ(kpa.Headings.size(), 26);
    EXPECT_EQ(kpa.Headings.first(), QStringLiteral("-100"));
    EXPECT_EQ(kpa.Headings.at(1), QStringLiteral("-80"));
    EXPECT_EQ(kpa.Headings.last(), QStringLiteral("400"));
    EXPECT_EQ(PwmLayout(10, 2, 0).Headings.first(), QStringLiteral("-1.0000"));
    EXPECT_EQ(PwmLayout(10, 2, 0).Title, QStringLiteral("BAR"));

    // For mode 24 the third argument picks the speed unit. Unit 1 gives KPH headings in steps of
    // about 32.5 (0, 32, 65, 97, 130), and unit 2 gives MPH, where the second heading reads 20.
    const TPwmLayout speed = PwmLayout(24, 0, 1);
    EXPECT_EQ(speed.Columns, 20);
    EXPECT_EQ(speed.Title, QStringLiteral("KPH"));
    ASSERT_EQ(speed.Headings.size(), 19);
    EXPECT_EQ(speed.Headings.mid(0, 5), (QStringList{"0", "32", "65", "97", "130"}));
    EXPECT_EQ(PwmLayout(24, 0, 2).Headings.at(1), QStringLiteral("20"));
    EXPECT_EQ(PwmLayout(24, 0, 2).Title, QStringLiteral("MPH"));

    // Modes 9, 11 and 16 head their tables up to 12500, up to 125 % and in ethanol percent.
    EXPECT_EQ(PwmLayout(9, 0, 0).Headings.last(), QStringLiteral("12500"));
    EXPECT_EQ(PwmLayout(11, 0, 0).Headings.last(), QStringLiteral("125 %"));
    EXPECT_EQ(PwmLayout(16, 0, 0).Title, QStringLiteral("Eth %"));
}

TEST(AuxOutConversions, PwmCellsReadSignedInIdleControlOnly)
{
    // In idle control the cell byte is read as signed around 128, so raw 200 shows 72. Other
    // modes, 9 here, show the byte itself.
    EXPECT_EQ(PwmShown(200, IdleControlMode), 72);
    EXPECT_EQ(PwmRaw(72, IdleControlMode), 200);
    EXPECT_EQ(PwmShown(200, 9), 200);
    EXPECT_EQ(PwmRaw(72, 9), 72);
    // Mode 13 sits in row 12 of outputs 5 to 8 from model 100: it is not idle control.
    EXPECT_EQ(PwmShown(200, 13), 200);
    // Entry truncates toward zero.
    const struct { double Shown; int Mode; int64_t Raw; } entries[] = {
        {72.9, IdleControlMode, 200}, {-0.5, IdleControlMode, 127}, {-127.9, IdleControlMode, 0},
        {72.9, 9, 72}, {254.99, 9, 254},
    };
    // The cases fit "shown plus 128, truncated": -0.5 gives 127.5, stored as 127, and -127.9 gives
    // 0.1, stored as 0. In mode 9, 254.99 is stored as 254.
    for (const auto &e : entries) EXPECT_EQ(PwmRaw(e.Shown, e.Mode), e.Raw) << e.Shown << " mode " << e.Mode;
    // Every cell value shown and entered again keeps its raw value.
    for (int mode : {IdleControlMode, 9})
        for (int raw = 0; raw <= 255; ++raw) EXPECT_EQ(PwmRaw(PwmShown(uint16_t(raw), mode), mode), raw) << raw;
}

TEST(AuxOutConversions, IdleVacuumIsHeldToItsRawRangeInEveryUnit)
{
    struct Case
    {
        double Shown;
        int Press;
        uint16_t Raw;
    };
    // IdleVacRaw clamps. Raw is twice the kPa plus 200, so 0 kPa gives 200 and 100 kPa (also 1
    // bar) gives 400. Values beyond the ends, such as -101 kPa, -50 psi or 500 kPa, are held to 0
    // or 1023.
    const Case cases[] = {{0, 0, 200}, {-101, 0, 0}, {-118, 0, 0}, {-50, 1, 0}, {500, 0, 1023}, {100, 0, 400}, {1, 2, 400}};
    for (const Case &c : cases) EXPECT_EQ(IdleVacRaw(c.Shown, c.Press), c.Raw) << c.Shown << " in unit " << c.Press;
    // One raw step is 0.5 kPa, so raw 1022 shows 411.0 kPa and raw 200 shows 0.0.
    EXPECT_EQ(IdleVacShown(1022, 0), QStringLiteral("411.0"));
    EXPECT_EQ(IdleVacShown(200, 0), QStringLiteral("0.0"));
    // 14.5038 psi: "14.50" would read back as 99.97 kPa, one step lower.
    EXPECT_EQ(IdleVacShown(400, 1), QStringLiteral("14.51"));
}

TEST(AuxOutConversions, IdleVacuumEntryTruncatesHalfKpaStepsInEachUnit)
{
    // Truncated toward zero (not rounded, not floored), through the exact psi factor.
    struct Case { double Shown; int Press; uint16_t Raw; };
    // Worked cases: 0.8 kPa doubles to 1.6, truncates to 1 and stores 201, while -0.8 stores 199.
    // 1 psi is about 6.895 kPa, or 13.79 steps, and stores 213. -92.7 kPa gives -185.4 steps and
    // stores 15.
    const Case cases[] = {
        {0.8, 0, 201},    {-0.8, 0, 199},   {0.4, 0, 200},  {-92.7, 0, 15},
        {1, 1, 213},      {-1, 1, 187},     {59.47, 1, 1020}, {59.46, 1, 1019},
        {0.29, 2, 258},   {-0.07, 2, 186},  {1.4, 3, 209},
    };
    // IdleVacTypedRaw must agree with IdleVacRaw for every value inside the range.
    for (const Case &c : cases) {
        EXPECT_EQ(IdleVacRaw(c.Shown, c.Press), c.Raw) << c.Shown << " in unit " << c.Press;
        EXPECT_EQ(IdleVacTypedRaw(c.Shown, c.Press), c.Raw) << c.Shown << " in unit " << c.Press;
    }
    // 410 kPa in psi with the exact factor 0.145038 (0.145 shows 59.45).
    EXPECT_EQ(IdleVacShown(1020, 1), QStringLiteral("59.47"));
    EXPECT_EQ(IdleVacShown(0, 1), QStringLiteral("-14.51"));
    EXPECT_EQ(IdleVacShown(14, 1), QStringLiteral("-13.49"));
    // Raw 150 is -25 kPa, shown as -0.250 bar with three decimals.
    EXPECT_EQ(IdleVacShown(150, 2), QStringLiteral("-0.250"));
    EXPECT_EQ(IdleVacShown(1023, 3), QStringLiteral("121.6"));
}

TEST(AuxOutConversions, IdleVacuumTypedOutsideItsRangeIsRefusedInTheUnit)
{
    struct Case { double Shown; int Press; const char *Message; };
    // Unlike IdleVacRaw, which clamps, IdleVacTypedRaw throws ERangeError. The error text names
    // the range in the chosen unit with that unit's decimals, and the kPa top of 411.5 is raw
    // 1023.
    const Case cases[] = {
        {412, 0, "Enter a value from -100.0 to 411.5"},
        {-100.5, 0, "Enter a value from -100.0 to 411.5"},
        {100, 1, "Enter a value from -14.50 to 59.68"},
        {-15, 1, "Enter a value from -14.50 to 59.68"},
        {4.2, 2, "Enter a value from -1.000 to 4.115"},
        {-29.7, 3, "Enter a value from -29.5 to 121.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.Shown) + " in unit " + std::to_string(c.Press));
        try {
            IdleVacTypedRaw(c.Shown, c.Press);
            ADD_FAILURE() << "taken";
        } catch (const quillon::bound::ERangeError &e) {
            // The message is compared word for word, so changing its wording or decimals breaks
            // these cases.
            EXPECT_EQ(QString::fromStdString(e.what()), QLatin1String(c.Message));
        }
    }
}

TEST(AuxOutConversions, EveryIdleVacuumValueShownAndEnteredAgainKeepsItsRaw)
{
    // Every raw value the control's span (-100 to 410 in the unit shown) holds.
    for (int press = 0; press < 4; ++press) {
        int changed = 0, first = -1;
        QSet<QString> texts;
        for (int raw = 0; raw <= IdleVacRawMax; ++raw) {
            const QString shown = IdleVacShown(uint16_t(raw), press);
            // Text that does not parse becomes 1e9 and, like any value above 410, is skipped. Only
            // shown values inside the span are typed back.
            const double value = quillon::StrToFloat(shown).value_or(1e9);
            if (value > 410) continue;
            texts.insert(shown);
            if (IdleVacTypedRaw(value, press) != raw) {
                ++changed;
                if (first < 0) first = raw;
            }
        }
        EXPECT_EQ(changed, 0) << "unit " << press << ", first raw " << first << " shows "
                              << IdleVacShown(uint16_t(std::max(first, 0)), press).toStdString();
        // At least 1021 different texts must appear, one for each raw from 0 to 1020 (-100 to 410
        // kPa), so neighbouring raws cannot collapse onto one text in any unit.
        EXPECT_GE(texts.size(), 1021) << "unit " << press << ": every raw value shows apart";
    }
}

TEST(AuxOutConversions, ThrottleGainAndBiasStayInTheirRanges)
{
    // The gain is stored inverted in hundredths, raw = 255 - 100 × gain. So 1.00 is 155, 0.5 is
    // 205, 0.29 is 226 and 2.55 is 0, and gains outside 0 to 2.55 throw.
    EXPECT_EQ(IdleGainShown(155), QStringLiteral("1.00"));
    EXPECT_EQ(IdleGainRaw(0.5), 205);
    EXPECT_EQ(IdleGainRaw(0.29), 226);
    EXPECT_EQ(IdleGainRaw(2.55), 0);
    EXPECT_EQ(IdleGainRaw(0), 255);
    // A gain of 3 used to be stored as 211 (a gain of 0.44).
    EXPECT_THROW(IdleGainRaw(3), quillon::bound::ERangeError);
    EXPECT_THROW(IdleGainRaw(-0.01), quillon::bound::ERangeError);
    // Bias shows the byte itself with two decimals. Entry rounds, so 7.5 stores 8, and 256 is
    // refused.
    EXPECT_EQ(BiasShown(7), QStringLiteral("7.00"));
    EXPECT_EQ(BiasShown(0), QStringLiteral("0.00"));
    EXPECT_EQ(BiasShown(255), QStringLiteral("255.00"));
    EXPECT_EQ(BiasRaw(7.5), 8);
    EXPECT_THROW(BiasRaw(256), quillon::bound::ERangeError);
}

TEST(AuxOutNotes, NotesKeepSixtyFourCharactersAndReadAnOverlongLengthAsSixtyFour)
{
    // Notes are AuxNoteCount slots of AuxNoteSize bytes. Note n starts at (n - 1) × AuxNoteSize
    // with a length byte, so note 16's length sits at 15 × AuxNoteSize.
    std::vector<uint8_t> notes(AuxNoteCount * AuxNoteSize, 0);
    const QString longText(70, QChar(u'x'));
    WriteAuxNote(notes, 16, longText);
    EXPECT_EQ(notes[15 * AuxNoteSize], 64);
    EXPECT_EQ(ReadAuxNote(notes, 16), QString(64, QChar(u'x')));

    WriteAuxNote(notes, 2, QStringLiteral("fan relay"));
    EXPECT_EQ(ReadAuxNote(notes, 2), QStringLiteral("fan relay"));
    // Writing an empty note sets the length byte to 0 and reads back as an empty string, replacing
    // the earlier text.
    WriteAuxNote(notes, 2, QString());
    EXPECT_EQ(notes[AuxNoteSize], 0);
    EXPECT_EQ(ReadAuxNote(notes, 2), QString());

    // A tune whose length byte says 200 reads 64 characters, never the next note.
    notes[0] = 200;
    for (int i = 1; i < AuxNoteSize; ++i) notes[size_t(i)] = 'a';
    EXPECT_EQ(ReadAuxNote(notes, 1).size(), 64);
}

namespace {

// Builds a TAuxUnit from unit type, model, version, staged flag and cylinder bytes, in that order.
// Staged and Cylinders default to zero.
TAuxUnit AuxOutTestUnit(uint16_t UnitType, uint16_t Model, uint16_t Version, uint8_t Staged = 0,
              std::array<uint8_t, 4> Cylinders = {})
{
    return {UnitType, Model, Version, Staged, Cylinders};
}

// Returns an empty optional when the view has no entry for Name. This lets a test tell a control
// the view leaves alone from one it sets false.
std::optional<bool> AuxOutVisible(const TViewState &S, const QString &Name)
{
    const auto it = S.find(Name);
    return it == S.end() ? std::nullopt : it->second.Visible;
}

std::optional<bool> AuxOutEnabled(const TViewState &S, const QString &Name)
{
    const auto it = S.find(Name);
    return it == S.end() ? std::nullopt : it->second.Enabled;
}

} // namespace

TEST(AuxOutModelView, EachModelShowsItsOutputsAndPanels)
{
    // At model 70, output 8's tab is disabled. Tab 5, tab 9, the throttle tab, the frequency row
    // and the first stepper panel are hidden, and the base PWM panel shows.
    const TViewState m70 = AuxModelView(AuxOutTestUnit(70, 70, 16));
    EXPECT_EQ(AuxOutVisible(m70, AuxTabName(5)), false);
    EXPECT_EQ(AuxOutEnabled(m70, AuxTabName(8)), false);
    EXPECT_EQ(AuxOutVisible(m70, AuxTabName(9)), false);
    EXPECT_EQ(AuxOutVisible(m70, QLatin1String(ThrottleTabName)), false);
    EXPECT_EQ(AuxOutVisible(m70, QStringLiteral("AuxFrequ")), false);
    EXPECT_EQ(AuxOutVisible(m70, StepperPanelName(1)), false);
    EXPECT_EQ(AuxOutVisible(m70, QLatin1String(BasePwmPanelName)), true);

    // Cylinder 6 fires on its own ignition output: that aux output is not free.
    for (uint16_t model : {80, 81}) {
        const TViewState m = AuxModelView(AuxOutTestUnit(model, model, 16, 0, {0, 1, 0, 0}));
        SCOPED_TRACE(model);
        EXPECT_EQ(AuxOutVisible(m, AuxTabName(6)), true);
        EXPECT_EQ(AuxOutEnabled(m, AuxTabName(6)), false);
        EXPECT_EQ(AuxOutEnabled(m, AuxTabName(5)), true);
        EXPECT_EQ(AuxOutEnabled(m, AuxTabName(8)), true);
        EXPECT_EQ(AuxOutVisible(m, AuxTabName(16)), false);
        EXPECT_EQ(AuxOutVisible(m, QLatin1String(ThrottleTabName)), false);
    }

    // An 81 after a 180 gets the 81's whole view, not what the 180 left.
    const TViewState after180 = AuxModelView(AuxOutTestUnit(81, 180, 20));
    EXPECT_EQ(AuxOutVisible(after180, QLatin1String(ThrottleTabName)), false);

    // On model 180, tab 9 and the throttle tab appear from version 19, while the base PWM panel is
    // hidden there. On a staged unit (fourth argument 1) at model 140, tab 12 is hidden.
    EXPECT_EQ(AuxOutVisible(AuxModelView(AuxOutTestUnit(180, 180, 18)), AuxTabName(9)), false);
    const TViewState v19 = AuxModelView(AuxOutTestUnit(180, 180, 19));
    EXPECT_EQ(AuxOutVisible(v19, AuxTabName(9)), true);
    EXPECT_EQ(AuxOutVisible(v19, QLatin1String(ThrottleTabName)), true);
    EXPECT_EQ(AuxOutVisible(v19, QLatin1String(BasePwmPanelName)), false);
    EXPECT_EQ(AuxOutVisible(v19, QStringLiteral("AuxFrequ8")), true);
    EXPECT_EQ(AuxOutVisible(AuxModelView(AuxOutTestUnit(140, 140, 20, 1)), AuxTabName(12)), false);

    // AuxActivateView shows tab 16 on model 180 but not on 81, and on a staged 140 it hides tab 9.
    EXPECT_EQ(AuxOutVisible(AuxActivateView(AuxOutTestUnit(180, 180, 20)), AuxTabName(16)), true);
    EXPECT_EQ(AuxOutVisible(AuxActivateView(AuxOutTestUnit(81, 81, 20)), AuxTabName(16)), false);
    EXPECT_EQ(AuxOutVisible(AuxActivateView(AuxOutTestUnit(140, 140, 20, 1)), AuxTabName(9)), false);

    // Models 70 and 80 get only the PWM motor, while 100 and 140 add the stepper. Every other
    // model tested, 81 included, gets an empty optional.
    EXPECT_EQ(ControlMotorItems(70), QStringList{"PWM Motor"});
    EXPECT_EQ(ControlMotorItems(80), QStringList{"PWM Motor"});
    EXPECT_EQ(ControlMotorItems(100), (QStringList{"PWM Motor", "Stepper Motor"}));
    EXPECT_EQ(ControlMotorItems(140)->size(), 2);
    for (uint16_t other : {0, 69, 71, 79, 81, 99}) EXPECT_FALSE(ControlMotorItems(other).has_value()) << other;
}
