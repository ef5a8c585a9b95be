// The bound combo's, check box's and radio group's decisions, without widgets: a raw
// value to a choice and back, bit-wise bytes, colours, and when a change is written.
#include <gtest/gtest.h>

#include "BoundColour.h"
#include "BoundTestUtil.h"
#include "ScriptedDialogs.h"

// The cases and helpers of this file in a namespace of their own: files of a folder are
// compiled together, and the files beside this one have helpers of the same names.
namespace choice_logic_test_cases {

using namespace boundtest;
using quillon::clBtnFace;
using quillon::bound::clOutsideRecord;
using quillon::clRed;
using quillon::clWhite;
using quillon::clWindow;

namespace {

class AttachablePort : public TVykComPort
{
public:
    void Attach(bool on) { FUnitAttached = on; }
};

struct ComboFixture : ::testing::Test
{
    AttachablePort port;
    FakeCombo combo;
    Accessor acc{port};
    ComboFixture()
    {
        acc.Bind(combo);
        combo.count = 3;
    }
};

} // namespace

// Table-driven: each case sets the item count, an optional values list and the raw word, then
// reads once and checks the selection, colour, reported value and unlisted text.
TEST(BoundCombo, ReadSelectsTheItemOfTheValue)
{
    struct Case {
        const char *what;
        int count;
        QStringList values;  // empty: no values list
        uint16_t raw;
        bool fail, enabled;
        int index;
        quillon::TColor colour;
        // The value passed to OnAfterReadFromECU is the raw value when an item is found (4 for the
        // values-list case, whose item is 1), otherwise 0.
        int reported;
        const char *unlisted = ""; // the value shown as it is, with no item chosen
    };
    const QStringList v048{QStringLiteral("0"), QStringLiteral("4"), QStringLiteral("8")};
    // Worked case: with values "0", "4", "8" a raw 4 matches the second entry, so item 1 is
    // chosen. With only two items, the entry "8" at position 2 has no item, so a raw 8 stays
    // unlisted.
    const Case cases[] = {
        {"item number", 3, {}, 2, false, true, 2, clWhite, 2},
        // A value no item has is shown as it is, never as a neighbouring item, and
        // marked, enabled or not: nothing is chosen, so nothing is written back.
        {"beyond the list", 3, {}, 3, false, true, -1, clOutsideRecord, 0, "3"},
        {"beyond, disabled", 3, {}, 3, false, false, -1, clOutsideRecord, 0, "3"},
        {"values list", 3, v048, 4, false, true, 1, clWhite, 4},
        {"missing from values", 3, v048, 5, false, true, -1, clOutsideRecord, 0, "5"},
        {"values beyond the items", 2, v048, 8, false, true, -1, clOutsideRecord, 0, "8"},
        {"failed read", 3, {}, 2, true, true, 0, clRed, 0},
        {"no items", 0, {}, 0, false, true, -1, clOutsideRecord, 0, "0"},
    };
    for (const auto &c : cases) {
        // Each case builds its own port, combo and accessor, so no write or colour carries over
        // from the case before.
        TVykComPort port;
        FakeCombo combo;
        Accessor acc{port};
        acc.Bind(combo);
        combo.count = c.count;
        combo.enabled = c.enabled;
        combo.SetUseValues(!c.values.isEmpty());
        combo.SetValues(c.values);
        // Starting from item 1 shows whether a read moves the selection: an unlisted value clears
        // it to -1, and a failed read is expected to leave item 0.
        combo.SetItemIndex(1);
        std::vector<int32_t> reported;
        combo.OnAfterReadFromECU = [&](int32_t v) { reported.push_back(v); };
        acc.value = c.raw;
        acc.failRead = c.fail;
        combo.ReadFromECU();
        EXPECT_EQ(combo.ItemIndex(), c.index) << c.what;
        EXPECT_EQ(combo.Color(), c.colour) << c.what;
        EXPECT_EQ(reported, std::vector<int32_t>{c.reported}) << c.what;
        EXPECT_EQ(combo.Unlisted(), QLatin1String(c.unlisted)) << c.what;
        EXPECT_TRUE(acc.writes.empty()) << c.what;
        // With no item chosen a write has nothing to send, so it must return false and leave the
        // accessor's writes empty.
        if (c.index < 0) {
            EXPECT_FALSE(combo.WriteToECU()) << c.what;
            EXPECT_TRUE(acc.writes.empty()) << c.what;
        }
    }
}

// A later read that finds an item shows it again.
TEST_F(ComboFixture, AnUnlistedValueGivesWayToTheNextListedOne)
{
    // Seven is past the three items, so it is shown as text. The read of 1 must then clear that
    // text and the out-of-record colour.
    acc.value = 7;
    combo.ReadFromECU();
    EXPECT_EQ(combo.Unlisted(), QStringLiteral("7"));
    acc.value = 1;
    combo.ReadFromECU();
    EXPECT_EQ(combo.ItemIndex(), 1);
    EXPECT_TRUE(combo.Unlisted().isEmpty());
    EXPECT_EQ(combo.Color(), clWhite);
}

// With values on, the written word is the values entry at the selected index, so item 2 sends 8
// and item 0 sends 0. Without values it is the index itself.
TEST_F(ComboFixture, WriteSendsTheItemNumberOrItsValue)
{
    struct Case { bool useValues; int index; uint16_t written; };
    int after = 0; // outlives the loop: the handler also runs for the failed write below
    combo.OnAfterWritetoECU = [&] { ++after; };
    for (const Case c : {Case{false, 2, 2}, Case{true, 2, 8}, Case{true, 0, 0}}) {
        acc.writes.clear();
        combo.SetUseValues(c.useValues);
        combo.SetValues({QStringLiteral("0"), QStringLiteral("4"), QStringLiteral("8")});
        combo.SetItemIndex(c.index);
        after = 0;
        EXPECT_TRUE(combo.WriteToECU());
        EXPECT_EQ(acc.writes, std::vector<uint16_t>{c.written});
        EXPECT_EQ(combo.Color(), clWhite);
        EXPECT_EQ(after, 1);
    }
    // A refused write returns false and leaves the combo red instead of white.
    acc.failWrite = true;
    EXPECT_FALSE(combo.WriteToECU());
    EXPECT_EQ(combo.Color(), clRed);
}

// Each entry is parsed as a number at write time. A bad entry or a missing one produces a dialog
// quoting the text, and nothing is written.
TEST_F(ComboFixture, AValuesEntryThatIsNoNumberIsReportedAndNotWritten)
{
    quillon::test::ScriptedDialogs dialogs;
    combo.SetUseValues(true);
    combo.SetValues({QStringLiteral("0"), QStringLiteral("4x")});
    combo.SetItemIndex(1);
    EXPECT_FALSE(combo.WriteToECU());
    // The fixture's three items let index 2 be chosen although the values list has only two
    // entries, so the lookup yields an empty text.
    combo.SetItemIndex(2);  // no entry at all for the third item
    EXPECT_FALSE(combo.WriteToECU());
    EXPECT_TRUE(acc.writes.empty());
    EXPECT_EQ(dialogs.Texts(), (QStringList{QStringLiteral("'4x' is not a valid number"), QStringLiteral("'' is not a valid number")}));
}

// A bitwise write first reads the current byte and changes only the chosen bit: item 0 sets it and
// item 1 clears it. For example, clearing bit 3 of 255 gives 247, and clearing bit 5 of 0x21
// leaves 0x01.
TEST(BoundCombo, BitwiseWriteSetsOrClearsOneBitOfTheCurrentByte)
{
    struct Case { int bit; int index; uint16_t current; uint16_t written; };
    const Case cases[] = {
        {3, 1, 255, 247}, {3, 0, 0, 8}, {0, 0, 0, 1}, {0, 1, 255, 254},
        {7, 0, 0, 128}, {7, 1, 255, 127}, {3, 0, 8, 8}, {5, 1, 0x21, 0x01},
    };
    for (const auto &c : cases) {
        TVykComPort port;
        FakeCombo combo;
        Accessor acc{port};
        acc.Bind(combo);
        combo.count = 2;
        combo.SetBitwise(true);
        combo.SetBitposition(c.bit);
        combo.SetItemIndex(c.index);
        acc.value = c.current;
        EXPECT_TRUE(combo.WriteToECU());
        EXPECT_EQ(acc.writes, std::vector<uint16_t>{c.written}) << "bit " << c.bit << " byte " << c.current;
        EXPECT_EQ(combo.Color(), clWhite);
    }
}

// A set bit selects item 0 and a clear bit selects item 1. So 0xF7, whose bit 3 is clear, gives
// item 1, and 0xFF with bit 0 set gives item 0.
TEST(BoundCombo, BitwiseReadShowsWhetherTheBitIsSet)
{
    struct Case { int bit; uint16_t raw; int index; };
    for (const Case c : {Case{3, 8, 0}, Case{3, 0, 1}, Case{3, 0xF7, 1}, Case{7, 0x80, 0}, Case{0, 0xFF, 0}}) {
        TVykComPort port;
        FakeCombo combo;
        Accessor acc{port};
        acc.Bind(combo);
        combo.count = 2;
        combo.SetBitwise(true);
        combo.SetBitposition(c.bit);
        combo.SetColor(clWindow);
        std::vector<int32_t> reported;
        combo.OnAfterReadFromECU = [&](int32_t v) { reported.push_back(v); };
        // This read uses the accessor's prior value; only the second read, checked through back(),
        // is the case under test.
        combo.ReadFromECU();
        acc.value = c.raw;
        combo.ReadFromECU();
        EXPECT_EQ(combo.ItemIndex(), c.index) << c.raw;
        EXPECT_EQ(reported.back(), c.index);
        EXPECT_EQ(combo.Color(), clWindow);  // a good bit read keeps the colour
    }
}

// Item 0 of a bitwise combo means setting bit 2, so every write here first needs the current byte
// from a read.
TEST_F(ComboFixture, BitwiseFailuresWriteNothingAndSaySo)
{
    combo.count = 2;
    combo.SetBitwise(true);
    combo.SetBitposition(2);
    combo.SetItemIndex(0);
    // The current byte could not be read: writing a guess would overwrite the other bits.
    acc.failRead = true;
    EXPECT_FALSE(combo.WriteToECU());
    EXPECT_TRUE(acc.writes.empty());
    EXPECT_EQ(combo.Color(), clRed);
    // No write event: nothing reached the ECU.
    acc.failRead = false;
    // Reset to white so that the red which follows can only come from this second attempt.
    combo.SetColor(clWhite);
    combo.OnWritetoECU = nullptr;
    EXPECT_FALSE(combo.WriteToECU());
    EXPECT_EQ(combo.Color(), clRed);
    // A failed bit read keeps the choice.
    acc.failRead = true;
    combo.ReadFromECU();
    // The failed read leaves the earlier choice of item 0 in place rather than moving it.
    EXPECT_EQ(combo.ItemIndex(), 0);
}

// A before-write handler that declines turns the write into a plain read. The byte is fetched
// once, yet the selection, colour and both after-events stay as they were.
TEST_F(ComboFixture, ADeclinedWriteOnlyReadsAndKeepsEverything)
{
    combo.SetItemIndex(2);
    combo.SetColor(clWhite);
    int after = 0, reported = 0;
    combo.OnAfterWritetoECU = [&] { ++after; };
    combo.OnAfterReadFromECU = [&](int32_t) { ++reported; };
    combo.OnBeforeWritetoECU = [](bool &accept) { accept = false; };
    // The accessor holds 0 while item 2 is selected, so a read that did update the selection would
    // show here.
    acc.value = 0;
    EXPECT_FALSE(combo.WriteToECU());
    EXPECT_TRUE(acc.writes.empty());
    EXPECT_EQ(acc.reads, 1);
    EXPECT_EQ(combo.ItemIndex(), 2);
    EXPECT_EQ(combo.Color(), clWhite);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(reported, 0);
}

// Enter asks OnBeforeAccept only when an item is selected, and writes only if the handler accepts.
TEST_F(ComboFixture, EnterWritesTheSelectionWhenTheScreenAccepts)
{
    int asked = 0;
    bool answer = false;
    combo.OnBeforeAccept = [&](bool &accept) {
        ++asked;
        accept = answer;
    };
    combo.SetItemIndex(-1);
    bool baseRan = false;
    // The second argument stands for the platform's own key handling; with no selection it still
    // runs and KeyDown returns true.
    EXPECT_TRUE(combo.KeyDown(13, [&] { baseRan = true; }));
    EXPECT_TRUE(baseRan);
    EXPECT_EQ(asked, 0);  // no selection: nothing asked, nothing written
    combo.SetItemIndex(1);
    combo.KeyDown(13);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(acc.writes.empty());
    answer = true;
    combo.KeyDown(13);
    EXPECT_EQ(acc.writes, std::vector<uint16_t>{1});
    combo.KeyDown('A');  // other keys write nothing
    EXPECT_EQ(acc.writes.size(), 1u);
}

TEST_F(ComboFixture, EnterDuringTheEnterWriteIsSwallowed)
{
    combo.SetItemIndex(1);
    // Keeps the accessor's write so that the wrapper can still pass the value on to it.
    auto write = combo.OnWritetoECU;
    std::vector<bool> nested;
    combo.OnWritetoECU = [&](uint16_t v) {
        bool baseRan = false;
        nested.push_back(combo.KeyDown(13, [&] { baseRan = true; }));
        EXPECT_FALSE(baseRan);
        write(v);
    };
    EXPECT_TRUE(combo.KeyDown(13));
    // The nested Enter returns false and skips the base handling, the outer Enter writes exactly
    // once, and Busy is cleared when it ends.
    EXPECT_EQ(nested, std::vector<bool>{false});
    EXPECT_EQ(acc.writes, std::vector<uint16_t>{1});
    EXPECT_FALSE(combo.Busy());
}

// Opening the list marks the combo red only while the link reports an attached unit.
TEST_F(ComboFixture, OpeningTheListWhileAttachedTurnsRed)
{
    combo.SetColor(clWhite);
    combo.DroppedDown();
    EXPECT_EQ(combo.Color(), clWhite);
    port.Attach(true);
    combo.DroppedDown();
    EXPECT_EQ(combo.Color(), clRed);
}

// The changes counter moves only when the selected item actually changes, whether a read or the
// program made the change.
TEST_F(ComboFixture, ChangeEventFollowsTheSelectionNotTheRead)
{
    combo.SetItemIndex(2);
    const int start = combo.changes;
    acc.value = 2;
    combo.ReadFromECU();  // the same item again: no change
    EXPECT_EQ(combo.changes, start);
    acc.value = 1;
    combo.ReadFromECU();
    EXPECT_EQ(combo.changes, start + 1);
    combo.SetItemIndex(0);
    EXPECT_EQ(combo.changes, start + 2);
    EXPECT_TRUE(acc.writes.empty());  // a selection never writes by itself
}

// Without a link, neither transfer fires any of the three events, but initialisation still runs
// its own event.
TEST(BoundCombo, WithoutALinkNothingHappens)
{
    FakeCombo combo;
    combo.count = 2;
    combo.SetItemIndex(1);
    int events = 0;
    combo.OnReadFromECU = [&](uint16_t &) { ++events; };
    combo.OnWritetoECU = [&](uint16_t) { ++events; };
    combo.OnAfterReadFromECU = [&](int32_t) { ++events; };
    EXPECT_FALSE(combo.WriteToECU());
    combo.ReadFromECU();
    EXPECT_EQ(events, 0);
    int initialised = 0;
    combo.OnInitialiseObject = [&] { ++initialised; };
    combo.InitialiseObject();
    EXPECT_EQ(initialised, 1);
}

// Checks every bit of a byte. For bit 3: the mask is 8, WithBit(0, 3, true) gives 8, and
// WithBit(0xFF, 3, false) gives 0xF7.
TEST(BoundCombo, BitMasks)
{
    for (int bit = 0; bit < 8; ++bit) {
        EXPECT_EQ(TComboLogic::BitMask(bit), 1 << bit);
        EXPECT_EQ(TComboLogic::WithBit(0, bit, true), 1 << bit);
        EXPECT_EQ(TComboLogic::WithBit(0xFF, bit, false), 0xFF - (1 << bit));
    }
}

// ------------------------------------------------------------------ check box

namespace {
// Same construction order as the combo fixture: the port is declared before the accessor that is
// built from it.
struct CheckFixture : ::testing::Test
{
    TVykComPort port;
    FakeCheckBox box;
    Accessor acc{port};
    CheckFixture() { acc.Bind(box); }
};
} // namespace

TEST_F(CheckFixture, ReadSetsTheTickWithoutWritingItBack)
{
    // A value that is neither 0 nor 1 is no state of the box: it shows neither (and
    // is marked) instead of passing for a tick.
    struct Case { uint16_t raw; bool checked; bool unlisted; };
    // Clicks are counted across all cases: 1, 0, then 1 and 0 again make four changes of the tick,
    // and the three out-of-range values add none.
    int clicks = 0;
    box.OnClick = [&] { ++clicks; };
    for (const Case c : {Case{1, true, false}, Case{0, false, false}, Case{255, false, true}, Case{256, false, true},
                         Case{2, false, true}, Case{1, true, false}, Case{0, false, false}}) {
        acc.value = c.raw;
        // Even an unlisted value counts as a successful read, so the call returns true.
        EXPECT_TRUE(box.ReadFromECU());
        EXPECT_EQ(box.Unlisted(), c.unlisted) << c.raw;
        if (!c.unlisted) {
            EXPECT_EQ(box.Checked(), c.checked) << c.raw;
        }
        EXPECT_EQ(box.Color(), c.unlisted ? clOutsideRecord : clBtnFace) << c.raw;
    }
    EXPECT_EQ(clicks, 4);             // every state change clicks...
    EXPECT_TRUE(acc.writes.empty());  // ...but a read's click writes nothing
    EXPECT_FALSE(box.ReadingECU());
    // A failed read returns false, leaves the box unticked despite the value 1, and colours it
    // red.
    acc.failRead = true;
    acc.value = 1;
    EXPECT_FALSE(box.ReadFromECU());
    EXPECT_FALSE(box.Checked());
    EXPECT_EQ(box.Color(), clRed);
}

// A user click and a programmatic SetChecked both write: two user toggles give 1 then 0, and
// SetChecked(true) gives 1.
TEST_F(CheckFixture, EveryClickWritesTheNewState)
{
    std::vector<std::string> events;
    box.OnClick = [&] { events.push_back("click"); };
    box.OnBeforeWritetoECU = [&](bool &) { events.push_back("before"); };
    box.UserClick();
    box.UserClick();
    box.SetChecked(true);  // the program's change clicks too
    EXPECT_EQ(acc.writes, (std::vector<uint16_t>{1, 0, 1}));
    // The click event first; then the notice, which the write gives once more.
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3),
              (std::vector<std::string>{"click", "before", "before"}));
    // A failed write leaves the box red; the next good write restores the button-face colour.
    acc.failWrite = true;
    box.UserClick();
    EXPECT_EQ(box.Color(), clRed);
    acc.failWrite = false;
    box.UserClick();
    EXPECT_EQ(box.Color(), clBtnFace);
}

TEST_F(CheckFixture, SpaceBarWritesTheStateThenTheToggleWritesTheNewOne)
{
    box.checked = true;
    box.KeyDown(32, [&] { box.UserClick(); });  // the platform's toggle on the space bar
    EXPECT_EQ(acc.writes, (std::vector<uint16_t>{1, 0}));
    acc.writes.clear();
    box.KeyDown(13);  // only the space bar writes
    box.KeyDown('A');
    EXPECT_TRUE(acc.writes.empty());
    // During a read the space bar writes nothing.
    box.OnReadFromECU = [&](uint16_t &v) {
        box.KeyDown(32);
        v = 1;
        port.ReadError = false;
    };
    box.ReadFromECU();
    EXPECT_TRUE(acc.writes.empty());
}

// The two boxes mirror each other; the single write on each side shows that the mirroring stops
// after one round instead of looping.
TEST_F(CheckFixture, GroupCheckBoxMirrorsAndWritesItsOwnState)
{
    FakeCheckBox other;
    Accessor otherAcc{port};
    otherAcc.Bind(other);
    box.SetGroupCheckBox(&other);
    other.SetGroupCheckBox(&box);  // a pair mirroring each other settles
    box.UserClick();
    EXPECT_TRUE(other.Checked());
    EXPECT_EQ(acc.writes, std::vector<uint16_t>{1});
    EXPECT_EQ(otherAcc.writes, std::vector<uint16_t>{1});
}

// Both calls fail, first for lack of a link and then for lack of a write handler or binding, and
// the colour is never changed.
TEST(BoundCheckBox, WithoutAWriteEventOrALinkNothingIsWritten)
{
    TVykComPort port;
    FakeCheckBox box;
    EXPECT_FALSE(box.WriteToECU());
    EXPECT_FALSE(box.ReadFromECU());
    box.SetECU_ComPort(&port);
    EXPECT_FALSE(box.WriteToECU());
    EXPECT_FALSE(box.ReadFromECU());
    EXPECT_EQ(box.Color(), clBtnFace);
}

// ReadFromECUMemory clears AlreadyReadFromECU while it reads (the handler sees false), then
// restores it. The box still takes the value 1, though the call returns false.
TEST_F(CheckFixture, ReadFromTheEcuItselfBypassesTheImage)
{
    std::vector<bool> flag;
    box.OnReadFromECU = [&](uint16_t &v) {
        flag.push_back(port.AlreadyReadFromECU);
        v = 1;
    };
    port.AlreadyReadFromECU = true;
    EXPECT_FALSE(box.ReadFromECUMemory());
    EXPECT_TRUE(box.Checked());
    EXPECT_TRUE(port.AlreadyReadFromECU);
    EXPECT_EQ(flag, std::vector<bool>{false});
    EXPECT_TRUE(acc.writes.empty());
}

// ------------------------------------------------------------------ radio group

namespace {
// Four buttons: indexes 0 to 3 are valid, and a raw 4 has no button.
struct RadioFixture : ::testing::Test
{
    TVykComPort port;
    FakeRadioGroup group;
    Accessor acc{port};
    RadioFixture()
    {
        acc.Bind(group);
        group.count = 4;
    }
};
} // namespace

TEST_F(RadioFixture, ReadSelectsTheButtonWithoutWritingIt)
{
    // remap, when not -1, is the index that the after-read handler substitutes for the raw value.
    struct Case { uint16_t raw; int remap; int index; quillon::TColor colour; };
    const Case cases[] = {
        {2, -1, 2, clBtnFace},
        {0, -1, 0, clBtnFace},
        {7, 3, 3, clBtnFace},      // the screen maps the value to a button
        {4, -1, -1, clRed},        // no such button
        {1, -1, 1, clBtnFace},
    };
    std::vector<bool> creatingDuringRead;
    // Wraps the accessor's read to record Creating() inside each read, then forwards to it.
    auto read = group.OnReadFromECU;
    group.OnReadFromECU = [&](uint16_t &v) {
        creatingDuringRead.push_back(group.Creating());
        read(v);
    };
    for (const auto &c : cases) {
        // Reassigned for each case. The handler may overwrite newIndex, as the case for 7 does to
        // pick button 3.
        group.OnAfterReadFromECU = [&](uint16_t, uint16_t &newIndex) {
            if (c.remap >= 0) newIndex = uint16_t(c.remap);
        };
        acc.value = c.raw;
        EXPECT_TRUE(group.ReadFromECU());
        EXPECT_EQ(group.ItemIndex(), c.index) << c.raw;
        EXPECT_EQ(group.Color(), c.colour) << c.raw;
    }
    EXPECT_TRUE(acc.writes.empty());
    EXPECT_FALSE(group.Creating());
    // Five reads, each inside the creating state, which must be off again once the reads finish.
    EXPECT_EQ(creatingDuringRead, std::vector<bool>(5, true));
    // The failed read keeps the last button, 1, and turns the group red.
    acc.failRead = true;
    EXPECT_FALSE(group.ReadFromECU());
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_EQ(group.Color(), clRed);
}

// Selecting a new button writes its number with the before and after events around the write, then
// fires the click. Selecting the same button again does nothing.
TEST_F(RadioFixture, SelectingAButtonWritesItsNumber)
{
    std::vector<std::string> events;
    group.OnBeforeWritetoECU = [&](bool &, uint16_t v) { events.push_back("before " + std::to_string(v)); };
    group.OnAfterWritetoECU = [&](uint16_t v) { events.push_back("after " + std::to_string(v)); };
    group.OnClick = [&] { events.push_back("click"); };
    group.SetItemIndex(2);
    group.SetItemIndex(2);  // no change: no click
    EXPECT_EQ(acc.writes, std::vector<uint16_t>{2});
    EXPECT_EQ(events, (std::vector<std::string>{"before 2", "after 2", "click"}));
    EXPECT_EQ(group.Color(), clBtnFace);
    acc.failWrite = true;
    events.clear();
    // On a failed write the after-event is skipped, but the click still fires.
    group.SetItemIndex(3);
    EXPECT_EQ(group.Color(), clRed);
    EXPECT_EQ(events, (std::vector<std::string>{"before 3", "click"}));
    // A disabled group does not write its clicks.
    acc.writes.clear();
    // While disabled, the selection still changes but nothing is written.
    group.enabled = false;
    group.SetItemIndex(0);
    EXPECT_TRUE(acc.writes.empty());
}

TEST_F(RadioFixture, NoSelectionOrNoWriteEventWritesNothing)
{
    EXPECT_FALSE(group.WriteToECU());  // none selected
    group.SetItemIndex(1);
    acc.writes.clear();
    group.OnWritetoECU = nullptr;
    EXPECT_FALSE(group.WriteToECU());
    EXPECT_TRUE(acc.writes.empty());
    // A non-null sentinel that is never dereferenced, so the check below proves the handler ran
    // and was given null.
    QObject *sender = reinterpret_cast<QObject *>(1);
    group.OnInitialiseObject = [&](QObject *s) { sender = s; };
    group.InitialiseObject();
    EXPECT_EQ(sender, nullptr);  // the widget passes itself; a bare group has none
}

} // namespace choice_logic_test_cases
