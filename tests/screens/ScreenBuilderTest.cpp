// The description-table kit: a small table built into widgets (creation order,
// containers, captions, items, conversions, limits, accessors resolved by name),
// the table checks that fail a screen's test instead of a user's session, the walks
// by class name, the conversion and list helpers, and the help hover of a row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <memory>

#include "ValueRange.h"
#include "BoundWidgetUtil.h"
#include "ByteCodec.h"
#include "GuiTestUtil.h"
#include "ScreenBuilder.h"
#include "ScreenTableCheck.h"
#include "ScreenTestUtil.h"
#include "ScreenWalks.h"
#include "ScriptedDialogs.h"
#include "VYKCheckBox.h"
#include "VYKEdit.h"
#include "VYKRadioGroup.h"
#include "VYKSpinEdit.h"
#include "VykCombo.h"
#include "VykGrid.h"

using namespace screentest;
using namespace quillon::screens;

namespace {


// A page control with two sheets, a group with one control of each bound class, and
// plain widgets; the rows' order is the creation order the walks must keep.
TControlTable SampleTable()
{
    // Containers come before the rows they hold, because a row whose Parent is not made earlier is
    // refused (see Bad6 and Bad7 below). Label1 names Aspiration's caption label. CAMTiming1 shows
    // raw values a tenth as large, so raw 1234 reads "123.4". Sensitivity's change limits hold its
    // value to 0..200. LogDelay names its getter and setter outright because they do not follow
    // the Get/Set pattern of its name. Button1 has no Parent, so it lands in the content widget.
    return {
        {.Name = "PageControl1", .Class = "TPageControl"},
        {.Name = "TabSheet1", .Class = "TTabSheet", .Parent = "PageControl1", .Caption = "&Engine"},
        {.Name = "GroupBox1", .Class = "TGroupBox", .Parent = "TabSheet1", .Caption = "Engine"},
        {.Name = "Aspiration", .Class = "TVykCombo", .Parent = "GroupBox1", .Caption = "Aspiration",
         .LabelName = "Label1", .Accessor = "Aspiration",
         .Items = items::Valued({{"Natural", 0}, {"Turbo", 2}, {"Supercharger", 5}})},
        {.Name = "CAMTiming1", .Class = "TVYKEdit", .Parent = "GroupBox1", .Caption = "Cam 1 timing",
         .Accessor = "CAMTiming1", .Conversion = conversions::Linear(0.1, 10, 0, "##0.0"), .MinValue = 0,
         .MaxValue = 3000},
        {.Name = "Sensitivity", .Class = "TVYKSpinEdit", .Parent = "GroupBox1", .Caption = "Sensitivity",
         .Accessor = "Sensitivity", .Increment = 5, .ChangeLimits = std::pair{0.0, 200.0}},
        {.Name = "UseFlexFuel", .Class = "TVYKCheckBox", .Parent = "GroupBox1", .Caption = "Use Flex Fuel Sensor",
         .Accessor = "UseFlexFuel"},
        {.Name = "TPSUsed", .Class = "TVYKRadioGroup", .Parent = "TabSheet1", .Caption = "Load sensor",
         .Accessor = "TPSUsed", .Items = items::Fixed({"MAP", "TPS"})},
        {.Name = "TabSheet2", .Class = "TTabSheet", .Parent = "PageControl1", .Caption = "Clock"},
        // A pair that breaks the naming pattern, and a write-only control.
        {.Name = "LogDelay", .Class = "TVYKSpinEdit", .Parent = "TabSheet2", .Caption = "Delay",
         .Getter = "GetLogStartDelay", .Setter = "SetLogStartDelay",
         .Conversion = conversions::Linear(0.01, 100, 0, "0#.00"), .Decimals = 2},
        {.Name = "RTCYear", .Class = "TVYKSpinEdit", .Parent = "TabSheet2", .Caption = "Set Year",
         .Setter = "SetRTCYear"},
        {.Name = "Label2", .Class = "TLabel", .Parent = "TabSheet2", .Caption = "Seconds"},
        {.Name = "Button1", .Class = "TButton", .Caption = "Update ECU Time Clock"},
    };
}

// Each test gets a fresh content widget, an off-line port whose images the bound accessors read
// and write, and a component registry the builder fills. The tests look widgets up in that
// registry by object name. Messages raised while a test runs collect in dialogs, where the tests
// count and read them.
class Builder : public ::testing::Test
{
protected:
    // The content widget is registered before any build, so rows without a Parent have a
    // container. This also puts it at the head of the creation order that
    // MakesTheRowsInOrderInTheirContainers checks.
    void SetUp() override
    {
        // This name must match the one container, "Content", that the CheckTable calls below are
        // given.
        content.setObjectName("Content");
        components.AddContainer(&content);
    }
    // Returns the table problems the build found; an empty vector means every row was made and
    // bound. The unit info comes from the port's own ECU model.
    std::vector<TTableProblem> Build(const TControlTable &t)
    {
        TScreenBuilder b(components, &content, &port);
        return b.Build(t, TUnitInfo::Of(port, port.ECUModel()));
    }
    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port; // off line: the accessors work on the image
    QWidget content;
    // Lookups go through As<T> (null when the widget is of another class), Widget, Find and
    // CaptionLabel; Items() gives the components in creation order.
    TScreenComponents components;
};

} // namespace

TEST_F(Builder, MakesTheRowsInOrderInTheirContainers)
{
    const TControlTable table = SampleTable();
    // The table check alone, without building anything, finds no problem in the sample, and the
    // build then agrees.
    EXPECT_TRUE(CheckTable(table, {{"Content", false, true}}).empty());
    EXPECT_TRUE(Build(table).empty());

    // Creation order: the content area first (the screen's own), then every row.
    QStringList order;
    // Items() lists the content widget and then one entry per row. Rows that became containers
    // (tab sheets, group box) appear here like any other row.
    for (QObject *o : components.Items()) order << o->objectName();
    QStringList rows;
    for (const TControlRow &r : table) rows << r.Name;
    EXPECT_EQ(order, QStringList{"Content"} + rows);

    // A TPageControl becomes a QTabWidget and each TTabSheet one of its pages, in row order. The
    // tab text keeps the caption's ampersand unchanged.
    auto *pages = components.As<QTabWidget>("PageControl1");
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(0), "&Engine");
    EXPECT_EQ(pages->widget(1), components.Widget("TabSheet2"));
    auto *group = components.As<QGroupBox>("GroupBox1");
    EXPECT_EQ(group->title(), "Engine");
    EXPECT_EQ(group->parentWidget(), components.Widget("TabSheet1"));
    auto *combo = components.As<TVykCombo>("Aspiration");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->parentWidget(), group);
    // Caption labels beside the input controls; check boxes and groups carry their own.
    QLabel *label = components.CaptionLabel("Aspiration");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->objectName(), "Label1");
    EXPECT_EQ(label->text(), "Aspiration");
    // The caption label is set as the form layout's label for the combo, so the group box lays out
    // its children with a QFormLayout.
    EXPECT_EQ(static_cast<QFormLayout *>(group->layout())->labelForField(combo), label);
    EXPECT_EQ(components.CaptionLabel("UseFlexFuel"), nullptr);
    EXPECT_EQ(components.As<TVYKCheckBox>("UseFlexFuel")->text(), "Use Flex Fuel Sensor");
    EXPECT_EQ(components.As<TVYKRadioGroup>("TPSUsed")->Items(), (QStringList{"MAP", "TPS"}));
    EXPECT_EQ(components.Widget("Button1")->parentWidget(), &content);

    // Items with values; limits; conversions.
    EXPECT_EQ(combo->count(), 3);
    // items::Valued gives the combo its values as strings. With UseValues set, the combo stores an
    // item's value, not its position; the write test below shows item 1 storing 2.
    EXPECT_TRUE(combo->UseValues());
    EXPECT_EQ(combo->Values(), (QStringList{"0", "2", "5"}));
    auto *edit = components.As<TVYKEdit>("CAMTiming1");
    EXPECT_EQ(edit->MaxValue(), 3000);
    // A linear conversion installs both directions: raw to shown for reading and shown to raw for
    // writing.
    EXPECT_TRUE(edit->OnCalcBaseValue && edit->OnCalcValueBase);
    EXPECT_EQ(components.As<TVYKSpinEdit>("Sensitivity")->Increment(), 5);
    // Decimals = 2 makes LogDelay a float-valued spin edit, so it can show 1.5 below.
    EXPECT_EQ(components.As<TVYKSpinEdit>("LogDelay")->ValueType(), quillon::bound::vtFloat);
}

TEST_F(Builder, BindsEveryControlToTheAccessorsItNames)
{
    ASSERT_TRUE(Build(SampleTable()).empty());
    // The image is filled first, and then one read walk loads every bound control from it.
    Param(port, row_Aspiration) = 5;
    SetParamWord(port, row_CAMTiming1, 1234);
    Param(port, row_Sensitivity) = 40;
    Param(port, row_UseFlexFuel) = 1;
    Param(port, row_TPSUsed) = 1;
    Param(port, row_LogStartDelay) = 150;
    ReadECUBufferWalk(components);

    // Raw 5 selects the item whose value is 5, "Supercharger", even though the combo has only
    // three items.
    EXPECT_EQ(components.As<TVykCombo>("Aspiration")->currentText(), "Supercharger");
    EXPECT_EQ(components.As<TVYKEdit>("CAMTiming1")->text(), "123.4");
    EXPECT_EQ(components.As<TVYKSpinEdit>("Sensitivity")->Value(), 40);
    EXPECT_TRUE(components.As<TVYKCheckBox>("UseFlexFuel")->isChecked());
    EXPECT_EQ(components.As<TVYKRadioGroup>("TPSUsed")->ItemIndex(), 1);
    // Raw 150 scaled by 0.01 gives 1.5.
    EXPECT_EQ(components.As<TVYKSpinEdit>("LogDelay")->Value(), 1.5);
    EXPECT_EQ(Param(port, row_Aspiration), 5) << "a read writes nothing";

    // Writes go through the named setters to their locations.
    auto *edit = components.As<TVYKEdit>("CAMTiming1");
    // Typed 250.5 is multiplied by the inverse scale of 10, giving 2505 in the word location once
    // Enter is pressed.
    edit->setText("250.5");
    boundtest::PressEnter(edit);
    EXPECT_EQ(ParamWord(port, row_CAMTiming1), 2505);
    auto *combo = components.As<TVykCombo>("Aspiration");
    combo->SetItemIndex(1);
    EXPECT_TRUE(combo->WriteToECU());
    EXPECT_EQ(Param(port, row_Aspiration), 2) << "the item's value, not its number";
    auto *delay = components.As<TVYKSpinEdit>("LogDelay");
    delay->SetValue(2.55);
    EXPECT_TRUE(delay->WriteToECU());
    EXPECT_EQ(Param(port, row_LogStartDelay), 255) << "2.55 x 100 truncated as it reads";
    // The write-only clock field binds its setter alone.
    auto *year = components.As<TVYKSpinEdit>("RTCYear");
    // RTCYear names only a setter, so no read handler is installed and a read walk leaves it
    // alone.
    EXPECT_FALSE(bool(year->OnReadFromECU));
    year->SetValue(2024);
    EXPECT_TRUE(year->WriteToECU());
    EXPECT_EQ(port.VersionBlockImage[17], 0x24);
}

TEST_F(Builder, TableFaultsAreReportedNotFatal)
{
    struct Case { TControlRow row; QStringList problems; };
    // Each case pairs a faulty row with the exact problems expected for it. An Accessor name X is
    // looked up as GetX and SetX, and each failure is reported on its own. Bad7 names Bad8 as its
    // container, which is only made on the next row. The second Bad8 is refused as a duplicate
    // name, and the nameless row is reported as "(unnamed)".
    const Case cases[] = {
        {{.Name = "Bad1", .Class = "TVYKEdit", .Accessor = "NoSuchSetting"},
         {"unknown accessor GetNoSuchSetting", "unknown accessor SetNoSuchSetting"}},
        {{.Name = "Bad2", .Class = "TVYKEdit", .Getter = "SetFuelTrim"}, {"SetFuelTrim is not a getter"}},
        {{.Name = "Bad3", .Class = "TVYKSpinEdit", .Accessor = "FuelMap1"},
         {"GetFuelMap1 is a table accessor; TVYKSpinEdit binds one value",
          "SetFuelMap1 is a table accessor; TVYKSpinEdit binds one value"}},
        {{.Name = "Bad4", .Class = "TLabel", .Accessor = "FuelTrim"}, {"TLabel binds no accessor"}},
        {{.Name = "Bad5", .Class = "TMemo"}, {"unknown class TMemo"}},
        {{.Name = "Bad6", .Class = "TVYKEdit", .Parent = "Nowhere"}, {"container Nowhere is not made before it"}},
        {{.Name = "Bad7", .Class = "TVYKEdit", .Parent = "Bad8"}, {"container Bad8 is not made before it"}},
        {{.Name = "Bad8", .Class = "TGroupBox"}, {}},
        {{.Name = "Bad9", .Class = "TTabSheet", .Parent = "Bad8"}, {"a tab sheet belongs on a page control"}},
        {{.Name = "Bad10", .Class = "TVYKCheckBox", .Items = items::Fixed({"a"})}, {"TVYKCheckBox takes no items"}},
        {{.Name = "Bad8", .Class = "TLabel"}, {"object name used twice"}},
        {{.Name = "", .Class = "TLabel"}, {"a row without an object name"}},
    };
    TControlTable table;
    std::vector<TTableProblem> expected;
    for (const Case &c : cases) {
        table.push_back(c.row);
        // The expected list follows table order with one entry per problem, so CheckTable must
        // report in row order.
        for (const QString &p : c.problems) expected.push_back({c.row.Name.isEmpty() ? "(unnamed)" : c.row.Name, p});
    }
    // The two containers passed in each hold a name and two flags; only "Content" is known up
    // front.
    EXPECT_EQ(CheckTable(table, {{"Content", false, true}}), expected);
    // The build reports the same and goes on: the good rows exist, a bad accessor
    // leaves its control unbound.
    EXPECT_EQ(Build(table), expected);
    // Bad1 is made and attached to the port even though its accessors failed; it simply gets no
    // read handler.
    auto *unbound = components.As<TVYKEdit>("Bad1");
    ASSERT_NE(unbound, nullptr);
    EXPECT_FALSE(bool(unbound->OnReadFromECU));
    EXPECT_EQ(unbound->ECU_ComPort(), &port);
    EXPECT_NE(components.Widget("Bad8"), nullptr);
    // Rows with an unknown class or a tab sheet outside a page control are not made at all.
    EXPECT_EQ(components.Widget("Bad5"), nullptr);
    EXPECT_EQ(components.Widget("Bad9"), nullptr);
}

TEST_F(Builder, WalksGoByClassNameInCreationOrder)
{
    std::vector<QString> reads;
    TControlTable table;
    // Interleaved classes: the radio groups read first, the rest in creation order.
    const std::pair<const char *, const char *> rows[] = {
        {"Edit1", "TVYKEdit"},  {"Radio1", "TVYKRadioGroup"}, {"Combo1", "TVykCombo"},
        {"Check1", "TVYKCheckBox"}, {"Spin1", "TVYKSpinEdit"}, {"Radio2", "TVYKRadioGroup"},
        {"Label1", "TLabel"},   {"Edit2", "TVYKEdit"}};
    for (const auto &[name, cls] : rows) {
        const QString n = QLatin1String(name);
        // Wire is called with each built control. Here it replaces the read handler with one that
        // records the control's name and yields 0. Every row names FuelTrim so that the build
        // binds it.
        table.push_back({.Name = n, .Class = cls, .Accessor = "FuelTrim", .Wire = [&reads, n](QObject &o) {
                             auto note = [&reads, n](uint16_t &v) { reads.push_back(n); v = 0; };
                             if (auto *c = dynamic_cast<TVYKEdit *>(&o)) c->OnReadFromECU = note;
                             if (auto *c = dynamic_cast<TVykCombo *>(&o)) c->OnReadFromECU = note;
                             if (auto *c = dynamic_cast<TVYKCheckBox *>(&o)) c->OnReadFromECU = note;
                             if (auto *c = dynamic_cast<TVYKSpinEdit *>(&o)) c->OnReadFromECU = note;
                             if (auto *c = dynamic_cast<TVYKRadioGroup *>(&o)) c->OnReadFromECU = note;
                         }});
        // A TLabel binding an accessor is a table problem (see Bad4), so the label's accessor is
        // cleared and the build stays problem-free.
        if (QString(cls) == "TLabel") table.back().Accessor.clear();
    }
    ASSERT_TRUE(Build(table).empty());
    ReadECUBufferWalk(components);
    // Both radio groups are read before the rest, and the rest follow creation order; the label
    // has no read handler and is absent.
    EXPECT_EQ(reads, (std::vector<QString>{"Radio1", "Radio2", "Edit1", "Combo1", "Check1", "Spin1", "Edit2"}));

    // Classes compare without case; a walk of one class visits that class only.
    EXPECT_TRUE(ClassIn(components.Find("Combo1"), {"tvykcombo"}));
    EXPECT_FALSE(ClassIn(components.Find("Combo1"), {"TVykCombo2"}));
    reads.clear();
    // Walk returns how many components it visited, and here it visits only the two edits.
    EXPECT_EQ(Walk(components, {"tvykedit"}, TWalkOp::Read), 2);
    EXPECT_EQ(reads, (std::vector<QString>{"Edit1", "Edit2"}));

    // A handler that deletes a later component does not trip the walk.
    reads.clear();
    // Edit1's recording handler is replaced by one that deletes Combo1 partway through the walk.
    // So Edit1 no longer appears in the list, and Combo1 is skipped rather than visited after
    // deletion.
    components.As<TVYKEdit>("Edit1")->OnReadFromECU = [&](uint16_t &v) {
        v = 0;
        delete components.Find("Combo1");
    };
    ReadECUBufferWalk(components);
    EXPECT_EQ(reads, (std::vector<QString>{"Radio1", "Radio2", "Check1", "Spin1", "Edit2"}));
}

TEST_F(Builder, TheSaveWalkWritesEveryBoundControlOnce)
{
    ASSERT_TRUE(Build(SampleTable()).empty());
    // The controls are read from the image, the image is cleared, and the save walk must restore
    // it from what the controls hold.
    Param(port, row_Aspiration) = 2;
    SetParamWord(port, row_CAMTiming1, 777);
    ReadECUBufferWalk(components);
    port.ParameterImage.fill(0);
    SaveToECUWalk(components);
    EXPECT_EQ(Param(port, row_Aspiration), 2);
    EXPECT_EQ(ParamWord(port, row_CAMTiming1), 777);
}

TEST(ScreenKit, LinearConversions)
{
    // scale turns raw into shown, inverse turns typed into raw, and offset is subtracted before
    // scaling and added after. For example, with offset 20 raw 0 shows (0 - 20) x 1 = -20, and
    // typed 150 stores 150 x 1 + 20 = 170.
    struct Case { double scale, inverse; int offset; const char *format; uint16_t raw; const char *shown;
                  const char *typed; uint16_t stored; };
    // In the third case 0.999 x 100 = 99.9 truncates to 99. In the last, raw 19 shows (19 - 23) x
    // 0.25 = -1 in the "0#.00" format as "-01.00".
    const Case cases[] = {
        {0.01, 100, 0, "0#.00", 100, "01.00", "2.55", 255},   // a stored delay: 2.55 x 100 truncated as it reads
        {0.01, 100, 0, "0#.00", 29, "00.29", "0.29", 29},     // 28.999999999999996 in floating point
        {0.01, 100, 0, "0#.00", 28, "00.28", "0.999", 99},
        {1, 1, -1, "", 0, "1", "16", 15},                    // a count shown one up
        {1, 1, 20, "", 0, "-20", "150", 170},                // a temperature byte
        {4, 0.25, 0, "", 2, "8", "10", 2},                   // microseconds in steps of four
        {0.25, 4, 23, "0#.00", 19, "-01.00", "-1.1", 19},    // Trunc(v x 4) + 23
    };
    for (const Case &c : cases) {
        const TConversion conv = conversions::Linear(c.scale, c.inverse, c.offset, c.format);
        QString text;
        conv.ToShown(c.raw, text);
        EXPECT_EQ(text, QLatin1String(c.shown)) << c.shown;
        uint16_t raw = 0;
        conv.ToRaw(raw, QLatin1String(c.typed));
        EXPECT_EQ(raw, c.stored) << c.typed;
    }
}

TEST(ScreenKit, LinearConversionsGiveBackEveryRawValueTheyShow)
{
    struct Case { double scale, inverse; int offset; const char *format; };
    const Case cases[] = {
        {0.01, 100, 0, "0#.00"}, {0.1, 10, 0, "##0.0"}, {0.25, 4, 23, "0#.00"}, {1, 1, 20, ""}, {4, 0.25, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " x " + std::to_string(c.scale));
        const TConversion conv = conversions::Linear(c.scale, c.inverse, c.offset, c.format);
        int changed = 0, first = -1;
        // Every one of the 65536 raw values is shown and read back; only the count of changes and
        // the first changed raw are kept, so a failure stays short.
        for (int raw = 0; raw <= 0xFFFF; ++raw) {
            QString text;
            conv.ToShown(uint16_t(raw), text);
            uint16_t back = 0;
            conv.ToRaw(back, text);
            if (back != raw && changed++ == 0) first = raw;
        }
        EXPECT_EQ(changed, 0) << "first raw " << first;
    }
}

TEST(ScreenKit, LinearConversionsRefuseWhatWouldWrap)
{
    struct Case { double scale, inverse; int offset; const char *typed; const char *message; };
    // Each message states the shown range that raw 0..65535 maps to. With offset 20 that is 0 - 20
    // = -20 up to 65535 - 20 = 65515, and at scale 0.1 the top is 6553.5.
    const Case cases[] = {
        {1, 1, 20, "-30", "Enter a value from -20 to 65515"},    // raw -10
        {1, 1, 20, "65516", "Enter a value from -20 to 65515"},  // raw 65536
        {0.1, 10, 0, "6553.6", "Enter a value from 0 to 6553.5"},
        {0.01, 100, 0, "-0.01", "Enter a value from 0 to 655.35"},
    };
    for (const Case &c : cases) {
        const TConversion conv = conversions::Linear(c.scale, c.inverse, c.offset, "");
        // ToRaw must throw ERangeError before it touches its output, so the 77 set here must
        // survive every case.
        uint16_t raw = 77;
        try {
            conv.ToRaw(raw, QLatin1String(c.typed));
            ADD_FAILURE() << c.typed << " was taken as " << raw;
        } catch (const quillon::bound::ERangeError &e) {
            EXPECT_EQ(QString::fromStdString(e.what()), QLatin1String(c.message));
        }
        EXPECT_EQ(raw, 77);
    }
}

TEST_F(Builder, TextThatIsNotANumberIsRefusedAndWritesNothing)
{
    ASSERT_TRUE(Build(SampleTable()).empty());
    SetParamWord(port, row_CAMTiming1, 500);
    auto *edit = components.As<TVYKEdit>("CAMTiming1");
    // "1-2" is not a number, so Enter raises one message naming the text and leaves the stored
    // word at 500.
    edit->setText("1-2");
    boundtest::PressEnter(edit);
    EXPECT_EQ(ParamWord(port, row_CAMTiming1), 500);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(dialogs.Messages[0].Text.contains("1-2"));
    auto *delay = components.As<TVYKSpinEdit>("LogDelay");
    Param(port, row_LogStartDelay) = 77;
    // The text goes into the spin edit's own line edit; WriteToECU reports failure, leaves 77 in
    // place and raises a second message.
    delay->findChild<QLineEdit *>()->setText("x");
    EXPECT_FALSE(delay->WriteToECU());
    EXPECT_EQ(Param(port, row_LogStartDelay), 77);
    EXPECT_EQ(dialogs.Messages.size(), 2u);
}

TEST_F(Builder, ChangeLimitsHoldTheShownValue)
{
    ASSERT_TRUE(Build(SampleTable()).empty());
    auto *spin = components.As<TVYKSpinEdit>("Sensitivity");
    // Values past the change limits of 0..200 are held at the nearer end, while 120 inside them is
    // kept as set.
    spin->SetValue(250);
    EXPECT_EQ(spin->Value(), 200);
    spin->SetValue(-3);
    EXPECT_EQ(spin->Value(), 0);
    spin->SetValue(120);
    EXPECT_EQ(spin->Value(), 120);
}

TEST(ScreenKit, ListBuilders)
{
    TVykComPort port;
    const TUnitInfo unit = TUnitInfo::Of(port, 161);
    // items::Range gives a builder that is called with the unit and port. Its text function sees
    // each i from -100 to 100, so there are 201 texts and index 100 is "0%".
    const TItems trims = items::Range(-100, 100, [](int i) { return QString::number(i) + "%"; })(unit, port);
    EXPECT_EQ(trims.Texts.size(), 201);
    EXPECT_EQ(trims.Texts.first(), "-100%");
    EXPECT_EQ(trims.Texts[100], "0%");
    EXPECT_TRUE(trims.Values.isEmpty()) << "the item number is the raw value";
    // With a value function as well, item i shows i - 30 and stores i + 70: item 0 shows "-30" and
    // stores "70", item 60 stores "130".
    const TItems cyl = items::Range(0, 60, [](int i) { return QString::number(i - 30); },
                                    [](int i) { return i + 70; })(unit, port);
    EXPECT_EQ(cyl.Texts[0], "-30");
    EXPECT_EQ(cyl.Values[0], "70");
    EXPECT_EQ(cyl.Values[60], "130");
}

TEST_F(Builder, RowsCarryTheirHelpHover)
{
    // RecordedHelp collects the topic and title each hover asks for, and counts the hovers that
    // lock.
    RecordedHelp help;
    TControlTable table = {
        {.Name = "FuelTrim", .Class = "TVykCombo", .Accessor = "FuelTrim", .Help = {"FUEL", "Fuel Trim", true}},
        {.Name = "Sensitivity", .Class = "TVYKSpinEdit", .Accessor = "Sensitivity",
         .Help = {"FUEL", "Throttle Transient", false}},
    };
    ASSERT_TRUE(Build(table).empty());
    // A hover here is a mouse move followed by a right-button release at (2, 2) in the widget's
    // own coordinates.
    auto hover = [](QWidget *w) {
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::RightButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(w, &up);
    };
    hover(components.Widget("FuelTrim"));
    // The spin edit's own line edit takes the mouse over most of it.
    hover(components.As<TVYKSpinEdit>("Sensitivity")->findChild<QLineEdit *>());
    using Texts = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(help.Texts, (Texts{{"FUEL", "Fuel Trim"}, {"FUEL", "Throttle Transient"}}));
    EXPECT_EQ(help.Locks, 1) << "only the control marked for it locks";
}

TEST_F(Builder, MapGridRowsAreBoundDesignedLinkedAndWalked)
{
    // Map 1 with its axes, map 2 taking map 1's headings (named before it is made),
    // and a one-row table of fixed headings.
    TGridDesign map1;
    // Map 1 names Map2 as its link before Map2 exists; the build must resolve the name once both
    // are made.
    map1.Allowinsert = true;
    map1.LinkGrid = "Map2";
    map1.RecordType = "LOADPOINTS";
    TGridDesign map2;
    map2.ParentGrid = "Map1";
    TGridDesign table;
    // The baro table has a fixed size of one row of 8 columns, its own headings, rows in ascending
    // order and an upper limit of 150.
    table.Columns = 8;
    table.Rows = 1;
    table.MaxColumns = 8;
    table.MaxRows = 1;
    table.FixedHeadings = true;
    table.DescendingRows = false;
    table.UpperLimit = 150;
    const TControlTable rows = {
        {.Name = "Map1", .Class = "TVykGrid", .Accessor = "FuelMap1", .ColumnAccessor = "FuelRPM",
         .RowAccessor = "FuelLoad", .Grid = map1},
        {.Name = "Map2", .Class = "TVykGrid", .Accessor = "FuelMap2", .Grid = map2},
        {.Name = "Baro", .Class = "TVykGrid", .Accessor = "BaroCompensation", .Grid = table},
    };
    EXPECT_TRUE(CheckTable(rows, {{"Content", false, true}}).empty());
    ASSERT_TRUE(Build(rows).empty());
    auto *map1Grid = components.As<TVykGrid>("Map1");
    auto *map2Grid = components.As<TVykGrid>("Map2");
    auto *baro = components.As<TVykGrid>("Baro");
    ASSERT_TRUE(map1Grid && map2Grid && baro);
    // The link and parent names now resolve to the built grids.
    EXPECT_EQ(map1Grid->LinkGrid(), map2Grid);
    EXPECT_EQ(map2Grid->ParentGrid(), map1Grid);
    EXPECT_TRUE(map1Grid->Allowinsert());
    EXPECT_FALSE(map1Grid->ECU_DescendingCols());
    EXPECT_EQ(map1Grid->ECU_RecordType(), "LOADPOINTS");
    // The grid has one column more than its 8 data columns; data starts at column 1, as
    // GetBaseValue(8, 1) reading location offset 7 shows below.
    EXPECT_EQ(baro->ColCount(), 9);
    EXPECT_EQ(baro->ECU_UpperLimit(), 150);

    // Two speeds, three loads (ECU row 0 the lowest), the end markers after them.
    quillon::SetU16LE(port.MapImage, 15424, 1000);
    quillon::SetU16LE(port.MapImage, 15426, 2000);
    quillon::SetU16LE(port.MapImage, 15428, 0xFFFF);
    for (int r = 0; r < 3; ++r) quillon::SetU16LE(port.MapImage, 15360 + 2 * r, uint16_t(100 * (r + 1)));
    quillon::SetU16LE(port.MapImage, 15366, 0xFFFF);
    port.MapImage[48 * 2 + 1] = 77;           // map 1, ECU row 2 (the top grid row), column 1
    port.MapImage[1536 + 48 * 0 + 0] = 33;    // map 2, ECU row 0 (the bottom grid row), column 0
    Param(port, Loc(row_BaroCompensation) + 7) = 120;
    ReadECUBufferWalk(components);
    // The counts are the breakpoints plus one heading column or row: 2 + 1 = 3 columns and 3 + 1 =
    // 4 rows.
    EXPECT_EQ(map1Grid->ColCount(), 3);
    EXPECT_EQ(map1Grid->RowCount(), 4);
    EXPECT_EQ(map1Grid->GetColumnRange(2), 2000);
    // The grid's row 1 holds load 300, the highest, because ECU row 0 is the lowest load and the
    // grid lists rows top down.
    EXPECT_EQ(map1Grid->GetRowRange(1), 300);
    // ECU row 2, column 1 lands on grid column 2, row 1: one column right for the headings, and
    // rows counted from the top.
    EXPECT_EQ(map1Grid->GetBaseValue(2, 1), 77);
    EXPECT_EQ(map2Grid->RowCount(), 4) << "map 2's size is map 1's";
    // Map 2's ECU row 0, column 0 is its bottom-left data cell, grid column 1, row 3.
    EXPECT_EQ(map2Grid->GetBaseValue(1, 3), 33);
    EXPECT_EQ(baro->GetBaseValue(8, 1), 120);

    // The save walk writes the grids back through their setters.
    port.MapImage[48 * 2 + 1] = 0;
    Param(port, Loc(row_BaroCompensation) + 7) = 0;
    SaveToECUWalk(components);
    EXPECT_EQ(port.MapImage[48 * 2 + 1], 77);
    EXPECT_EQ(Param(port, Loc(row_BaroCompensation) + 7), 120);
}

TEST(ScreenKit, GridRowsNameAccessorsOfTheirForm)
{
    struct Case { TControlRow row; QStringList problems; };
    TGridDesign orphan;
    orphan.ParentGrid = "Nowhere";
    const Case cases[] = {
        {{.Name = "G1", .Class = "TVykGrid", .Accessor = "FuelTrim"},
         {"GetFuelTrim is not a map or table accessor; TVykGrid binds cells",
          "SetFuelTrim is not a map or table accessor; TVykGrid binds cells"}},
        {{.Name = "G2", .Class = "TVykGrid", .Accessor = "FuelMap1", .ColumnAccessor = "FuelMap2"},
         {"GetFuelMap2 is not an axis accessor; TVykGrid binds breakpoints",
          "SetFuelMap2 is not an axis accessor; TVykGrid binds breakpoints"}},
        {{.Name = "G3", .Class = "TVykGrid", .Accessor = "FuelMap1", .RowAccessor = "FuelLoads"},
         {"unknown accessor GetFuelLoads", "unknown accessor SetFuelLoads"}},
        {{.Name = "E1", .Class = "TVYKEdit", .Accessor = "FuelTrim", .ColumnAccessor = "FuelRPM"},
         {"TVYKEdit has no axes to bind"}},
        {{.Name = "E2", .Class = "TVYKEdit", .Grid = TGridDesign{}}, {"TVYKEdit takes no grid design"}},
        {{.Name = "G4", .Class = "TVykGrid", .Accessor = "FuelMap1", .Grid = orphan},
         {"grid Nowhere is not in the table"}},
    };
    TControlTable table;
    std::vector<TTableProblem> expected;
    for (const Case &c : cases) {
        table.push_back(c.row);
        for (const QString &p : c.problems) expected.push_back({c.row.Name, p});
    }
    // The link check comes after the rows' own.
    std::stable_partition(expected.begin(), expected.end(),
                          [](const TTableProblem &p) { return !p.Text.startsWith("grid "); });
    EXPECT_EQ(CheckTable(table, {{"Content", false, true}}), expected);
}

TEST(ScreenKit, RowsWhoseValuesWouldHaveNoRangeAreRefused)
{
    // A PC-side table has no width of its own: a grid writing one must set limits.
    TGridDesign unlimited;
    unlimited.LowerLimit = 0;
    unlimited.UpperLimit = 0;
    TGridDesign limited;
    limited.UpperLimit = 250;
    // With both limits 0 the row sets no limits. A setter that writes no ECU memory then leaves
    // the grid's values without any range.
    const QString noRange = "SetTargetMap writes no ECU memory and the row sets no limits: its values have no range";
    struct Case { TControlRow row; QStringList problems; };
    const Case cases[] = {
        {{.Name = "Target1", .Class = "TVykGrid", .Accessor = "TargetMap", .Grid = unlimited}, {noRange}},
        {{.Name = "Target2", .Class = "TVykGrid", .Accessor = "TargetMap", .Grid = limited}, {}},
        {{.Name = "Target3", .Class = "TVykGrid", .Getter = "GetTargetMap", .Grid = unlimited}, {}},
        // ECU memory gives its kind's range, with or without limits of the row's own.
        {{.Name = "Map1", .Class = "TVykGrid", .Accessor = "FuelMap1", .Grid = unlimited}, {}},
        {{.Name = "Trim", .Class = "TVYKEdit", .Accessor = "FuelTrim"}, {}},
        {{.Name = "Year", .Class = "TVYKSpinEdit", .Setter = "SetRTCYear"}, {}},
    };
    TControlTable table;
    std::vector<TTableProblem> expected;
    for (const Case &c : cases) {
        table.push_back(c.row);
        for (const QString &p : c.problems) expected.push_back({c.row.Name, p});
    }
    EXPECT_EQ(CheckTable(table, {{"Content", false, true}}), expected);
}

// A screen may narrow a parameter's record, never widen it: raw limits of a grid or an
// unconverted edit or spin edit outside the record are a problem of the table.
TEST(ScreenKit, RowLimitsWiderThanTheParameterRecordAreRefused)
{
    // Builds a grid design with only its raw limits set, for rows that test them against the
    // parameter's record.
    auto grid = [](uint16_t Low, uint16_t High) {
        TGridDesign d;
        d.LowerLimit = Low;
        d.UpperLimit = High;
        return d;
    };
    struct Case { TControlRow row; QStringList problems; };
    // The limits may narrow the record of 2 to 190 but not pass either end: 191 above, 1 below, or
    // the design's default 0 to 255.
    const Case cases[] = {
        {{.Name = "Anti1", .Class = "TVykGrid", .Accessor = "AntiLagMap", .Grid = grid(2, 190)}, {}},
        {{.Name = "Anti2", .Class = "TVykGrid", .Accessor = "AntiLagMap", .Grid = grid(2, 191)},
         {"its limits 2 to 191 are wider than the record of SetAntiLagMap (2 to 190)"}},
        {{.Name = "Anti3", .Class = "TVykGrid", .Accessor = "AntiLagMap"}, // the design's 0 to 255
         {"its limits 0 to 255 are wider than the record of SetAntiLagMap (2 to 190)"}},
        {{.Name = "Anti4", .Class = "TVykGrid", .Accessor = "AntiLagMap", .Grid = grid(1, 190)},
         {"its limits 1 to 190 are wider than the record of SetAntiLagMap (2 to 190)"}},
        {{.Name = "Cut1", .Class = "TVYKSpinEdit", .Accessor = "DigInGearCutMs", .MaxValue = 300}, {}},
        {{.Name = "Cut2", .Class = "TVYKSpinEdit", .Accessor = "DigInGearCutMs", .MaxValue = 301},
         {"its limits 0 to 301 are wider than the record of SetDigInGearCutMs (0 to 300)"}},
        {{.Name = "Filter", .Class = "TVYKEdit", .Accessor = "FilterLevel", .MinValue = 0, .MaxValue = 129},
         {"its limits 0 to 129 are wider than the record of SetFilterLevel (0 to 128)"}},
        // Limits in shown units (a conversion of the row's own) are the screen's.
        {{.Name = "Delay", .Class = "TVYKSpinEdit", .Accessor = "IgnitionDelay",
          .Conversion = quillon::screens::conversions::Linear(4, 0.25, 0, "0"), .MinValue = 0, .MaxValue = 100}, {}},
        // A record of the kind's whole range.
        {{.Name = "Map1", .Class = "TVykGrid", .Accessor = "FuelMap1", .Grid = grid(0, 255)}, {}},
    };
    TControlTable table;
    std::vector<TTableProblem> expected;
    for (const Case &c : cases) {
        table.push_back(c.row);
        for (const QString &p : c.problems) expected.push_back({c.row.Name, p});
    }
    EXPECT_EQ(CheckTable(table, {{"Content", false, true}}), expected);
}

TEST_F(Builder, TableBoundControlsHoldTypedValuesToTheirAccessorKind)
{
    // Rows without limits of their own, of parameters whose records take the whole kind:
    // byte settings, a word setting, a word table.
    TGridDesign open;
    open.LowerLimit = 0;
    open.UpperLimit = 0;
    open.Columns = 2;
    open.Rows = 1;
    open.MaxColumns = 2;
    open.MaxRows = 1;
    open.FixedHeadings = true;
    const TControlTable rows = {
        {.Name = "Trim", .Class = "TVYKEdit", .Accessor = "InjectorScale"},
        {.Name = "Sens", .Class = "TVYKSpinEdit", .Accessor = "Primer1"},
        {.Name = "Cam1", .Class = "TVYKEdit", .Accessor = "TPSClosed"},
        {.Name = "Override", .Class = "TVykGrid", .Accessor = "LoadCalibration", .Grid = open},
    };
    ASSERT_TRUE(Build(rows).empty());
    struct Case { const char *name; quillon::bound::TValueRange range; };
    for (const Case &c : {Case{"Trim", quillon::bound::kByteRange}, Case{"Sens", quillon::bound::kByteRange},
                          Case{"Cam1", quillon::bound::kWordRange}}) {
        SCOPED_TRACE(c.name);
        auto *edit = components.As<TVYKEdit>(c.name);
        auto *spin = components.As<TVYKSpinEdit>(c.name);
        // A row is made either as an edit or as a spin edit; As<T> is null for the other class, so
        // the test reads whichever one exists.
        EXPECT_EQ(edit ? edit->RawRange() : spin->RawRange(), c.range);
    }
    // Typed 256 into the byte edit: refused with the byte's range, nothing written.
    Param(port, row_InjectorScale) = 7;
    auto *trim = components.As<TVYKEdit>("Trim");
    // 256 is one past the byte kind's top. The write is refused, the parameter keeps 7, and the
    // one message states the byte range.
    trim->setText("256");
    EXPECT_FALSE(trim->WriteToECU());
    EXPECT_EQ(Param(port, row_InjectorScale), 7);
    EXPECT_EQ(dialogs.Texts(), QStringList{"Enter a value from 0 to 255"});
    EXPECT_EQ(components.As<TVykGrid>("Override")->CellRange(), quillon::bound::kWordRange);
}

// A group box sized to its least width still shows its whole title under a style
// that sets the title in from the frame, as the program's does.
TEST_F(Builder, AGroupBoxAtItsLeastWidthShowsItsWholeTitle)
{
    const TControlTable table = {
        {.Name = "CamReverseBox", .Class = "TGroupBox", .Caption = "Cam Movement from Rest Position"},
        {.Name = "Label1", .Class = "TLabel", .Parent = "CamReverseBox", .Caption = "1/2"},
    };
    ASSERT_TRUE(Build(table).empty());
    // The style sheet moves the title in from the frame's left edge and pads it, so the box's
    // least width must make room for that inset as well as the text.
    content.setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid gray; margin-top: 1.1em; }"
                                         "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 3px; }"));
    content.show();
    // The content is sized to its minimum size hint, which brings the group box to its least
    // width.
    content.resize(content.minimumSizeHint());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&content));
    auto *box = components.As<QGroupBox>("CamReverseBox");
    ASSERT_NE(box, nullptr);
    // The width bound of title plus 60 pixels confirms that the box really is at its least width
    // and not padded out by other content.
    EXPECT_LE(box->width(), box->fontMetrics().horizontalAdvance(box->title()) + 60) << "the box is at its least width";
    EXPECT_EQ(quillon::test::LayoutFaults(&content), QStringList{});
}
