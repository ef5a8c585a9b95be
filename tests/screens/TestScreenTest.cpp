// A screen built from its table, end to end: every accessor name resolves; off line
// and against the simulator a refresh shows the image's (after a whole read, the
// ECU's) values in every bound control and writes nothing; each kind of edit changes
// exactly one location, in the ECU and in the image. Snapshots of the screen with
// its gauges.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <set>

#include "BoundColour.h"
#include "BoundWidgetUtil.h"
#include "ByteCodec.h"
#include "EcuImagesFixture.h"
#include "GuiTestUtil.h"
#include "ScreenTableCheck.h"
#include "ScreenTestUtil.h"
#include "ScriptedDialogs.h"
#include "TestScreen.h"
#include "VYKCheckBox.h"
#include "VYKEdit.h"
#include "VYKRadioGroup.h"
#include "VYKSpinEdit.h"
#include "VykCombo.h"
#include "accessors/AccessorRegistry.h"

using namespace screentest;
using quillon::ecusim::Space;

namespace {

// The raw value each bound control of the test screen is given.
const std::pair<const char *, uint16_t> kValues[] = {
    {"FuelTrim", 117},  {"Aspiration", 2}, {"CAMTiming1", 1234}, {"Sensitivity", 1},
    {"UseFlexFuel", 1}, {"TPSUsed", 1},    {"CanBaud", 7},       {"Pedal1Start", 2222},
};

// Finds the table row whose Name matches and resolves the accessor named by that row's getter
// name; a control with no row throws. The result is dereferenced, so the name is expected to
// resolve.
const TAccessorPair &Accessor(const QString &Control)
{
    for (const TControlRow &r : TestScreenTable())
        if (r.Name == Control) return *quillon::accessors::FindAccessor(r.GetterName().toStdString());
    throw std::logic_error("no such row");
}

// Where an on-chip accessor's value lies in the ECU, and how wide it is.
uint32_t EcuAddress(const TAccessorPair &a) { return a.Location < 4096 ? 0x13F000 + a.Location : a.Location; }
// ON16 accessors take two bytes and every other kind takes one; later checks use this to allow a
// second changed byte at the next index.
int Width(const TAccessorPair &a) { return a.AccessKind == quillon::accessors::Kind::ON16 ? 2 : 1; }

// The image (and its index) that holds an on-chip accessor's value.
std::span<uint8_t> ImageOf(TVykComPort &p, const TAccessorPair &a, size_t &Index)
{
    // Locations below 4096 are offsets from 0x13F000, so 0xC10 becomes 0x13FC10; larger locations
    // are already ECU addresses.
    const uint32_t at = EcuAddress(a);
    // The bases are tested from the highest down, so each later test only sees addresses below the
    // earlier ones. For example, 0x13FC10 lands in the parameter image at index 0x10.
    if (at >= 0x13FC00) {
        Index = at - 0x13FC00;
        return p.ParameterImage;
    }
    if (at >= TVykComPort::Block2Base) {
        Index = at - TVykComPort::Block2Base;
        return p.OnChipBlock2Image;
    }
    // Anything below Block2Base is taken as block 3.
    Index = at - TVykComPort::Block3Base;
    return p.OnChipBlock3Image;
}

// Two-byte values go in little-endian through SetU16LE; one-byte values keep only the low byte of
// v.
void SetImage(TVykComPort &p, const TAccessorPair &a, uint16_t v)
{
    size_t i = 0;
    const std::span<uint8_t> image = ImageOf(p, a, i);
    if (Width(a) == 2) quillon::SetU16LE(image, i, v);
    else image[i] = uint8_t(v);
}

// Whether the control shows the raw value as its class and conversion show it.
void ExpectShows(TfrmTestScreen &s, const QString &Name, uint16_t Raw)
{
    // Each branch checks the control by its concrete class, and the trace names the control when a
    // check fails.
    SCOPED_TRACE(Name.toStdString());
    QObject *o = s.Components.Find(Name);
    ASSERT_NE(o, nullptr);
    if (auto *c = dynamic_cast<TVykCombo *>(o)) {
        // A combo with values looks up the raw number's text among its Values, so CanBaud's 7
        // selects item 2. Without values the raw number is the index, so FuelTrim's 117 selects
        // item 117.
        const int item = c->UseValues() ? int(c->Values().indexOf(QString::number(Raw))) : int(Raw);
        ASSERT_GE(item, 0);
        EXPECT_EQ(c->currentIndex(), item);
        EXPECT_EQ(c->Color(), quillon::clWhite);
    } else if (auto *e = dynamic_cast<TVYKEdit *>(o)) {
        QString shown;
        // The edit's own conversion produces the expected text, so this check does not repeat the
        // Linear scale of the table.
        e->OnCalcBaseValue(Raw, shown);
        EXPECT_EQ(e->text(), shown);
        EXPECT_EQ(e->Color(), quillon::clWhite);
    } else if (auto *sp = dynamic_cast<TVYKSpinEdit *>(o)) {
        EXPECT_EQ(sp->Value(), Raw);
        // For the spin edit only the colour is checked: it must not be red.
        EXPECT_NE(sp->Color(), quillon::clRed);
    } else if (auto *b = dynamic_cast<TVYKCheckBox *>(o)) {
        EXPECT_EQ(b->isChecked(), Raw != 0);
    } else if (auto *r = dynamic_cast<TVYKRadioGroup *>(o)) {
        EXPECT_EQ(r->ItemIndex(), int(Raw));
    } else {
        // A control of any other class fails the test.
        ADD_FAILURE() << "not a bound control";
    }
}

// The user's edits, one per bound class, and the value each leaves.
struct Edit
{
    // The control's name; it is both the table row's Name and the key into Accessor().
    const char *Control;
    std::function<void(TfrmTestScreen &)> Act;
    // The raw value the accessor must hold after Act. It differs from the control's kValues
    // starting value, so a lost write shows.
    uint16_t Raw;
};
// The expected values follow from kValues and the table. CAMTiming1 "250.5" is 2505 in tenths,
// Sensitivity goes 1+1=2, CanBaud index 3 maps to 15, the check box flips 1 to 0, radio button 0
// gives 0, and Pedal1Start goes 2222-1=2221.
std::vector<Edit> Edits()
{
    return {
        {"CAMTiming1", [](TfrmTestScreen &s) {
             auto *e = s.Components.As<TVYKEdit>("CAMTiming1");
             e->setText("250.5");
             // The edit and the combos end with Enter, the way the user enters a value from the
             // keyboard.
             boundtest::PressEnter(e);
         }, 2505},
        {"Sensitivity", [](TfrmTestScreen &s) { s.Components.As<TVYKSpinEdit>("Sensitivity")->stepBy(1); }, 2},
        {"CanBaud", [](TfrmTestScreen &s) {
             auto *c = s.Components.As<TVykCombo>("CanBaud");
             c->setCurrentIndex(3);
             boundtest::PressEnter(c);
         }, 15},
        {"FuelTrim", [](TfrmTestScreen &s) {
             auto *c = s.Components.As<TVykCombo>("FuelTrim");
             c->setCurrentIndex(95);
             boundtest::PressEnter(c);
         }, 95},
        {"UseFlexFuel", [](TfrmTestScreen &s) { s.Components.As<TVYKCheckBox>("UseFlexFuel")->click(); }, 0},
        {"TPSUsed", [](TfrmTestScreen &s) { s.Components.As<TVYKRadioGroup>("TPSUsed")->Button(0)->click(); }, 0},
        {"Pedal1Start", [](TfrmTestScreen &s) { s.Components.As<TVYKSpinEdit>("Pedal1Start")->stepBy(-1); }, 2221},
    };
}

// The parameter, block-2, block-3 and map images are joined in that order. ImagesIndex depends on
// this order.
std::vector<uint8_t> AllImages(const TVykComPort &p)
{
    std::vector<uint8_t> v(p.ParameterImage.begin(), p.ParameterImage.end());
    v.insert(v.end(), p.OnChipBlock2Image.begin(), p.OnChipBlock2Image.end());
    v.insert(v.end(), p.OnChipBlock3Image.begin(), p.OnChipBlock3Image.end());
    v.insert(v.end(), p.MapImage.begin(), p.MapImage.end());
    return v;
}

// Only positions within the shorter vector are compared.
std::set<size_t> Differences(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    std::set<size_t> d;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) d.insert(i);
    return d;
}

// The index in AllImages() of an on-chip accessor's first byte.
size_t ImagesIndex(TVykComPort &p, const TAccessorPair &a)
{
    // ImageOf reports which image holds the value by the span it returns, so its data pointer is
    // matched against each image. The index is then offset by the sizes of the images that come
    // before it in AllImages.
    size_t i = 0;
    const std::span<uint8_t> image = ImageOf(p, a, i);
    if (image.data() == p.ParameterImage.data()) return i;
    if (image.data() == p.OnChipBlock2Image.data()) return p.ParameterImage.size() + i;
    return p.ParameterImage.size() + p.OnChipBlock2Image.size() + i;
}

} // namespace

TEST(TestScreen, ItsTableResolvesAndBuildsWhole)
{
    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    TfrmTestScreen screen(port);
    // The test screen's own table must resolve against the frame's containers and build with no
    // problems.
    ExpectTableResolves(TestScreenTable(), screen.FrameContainers());
    ExpectBuiltWhole(screen.Problems);
    // A name the link does not know fails that check.
    TControlTable broken = TestScreenTable();
    // Row 3 is Aspiration. A misspelt accessor yields one problem for the getter name and one for
    // the setter name.
    broken[3].Accessor = "Aspirations";
    EXPECT_EQ(CheckTable(broken, screen.FrameContainers()),
              (std::vector<TTableProblem>{{"Aspiration", "unknown accessor GetAspirations"},
                                          {"Aspiration", "unknown accessor SetAspirations"}}));
    // A screen with chart panels has no content area: every row names its container.
    const TControlTable stray = {{.Name = "Stray", .Class = "TLabel", .Caption = "?"}};
    const std::vector<TTableProblem> noArea = {{"Stray", "the screen has no content area: name a container"}};
    EXPECT_EQ(CheckTable(stray, screen.FrameContainers()), noArea);
    EXPECT_EQ(screen.BuildTable(stray), noArea);
    EXPECT_EQ(screen.Components.Find("Stray"), nullptr);
    // Only the two TTabSheet rows add pages to PageControl2.
    EXPECT_EQ(screen.PageControl2->count(), 2);
    EXPECT_EQ(screen.FormNumber(), 3);
    // Every bound control is bound both ways.
    for (const auto &[name, raw] : kValues) {
        (void)raw;
        // Each kValues name is also a control name, so it resolves through the table.
        const TAccessorPair &a = Accessor(QLatin1String(name));
        EXPECT_TRUE(a.Get && a.Set) << name;
    }
}

TEST(TestScreen, OffLineItShowsAndEditsTheImage)
{
    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    TfrmTestScreen screen(port);
    // The images are seeded and then one refresh must show each value, with no link involved.
    for (const auto &[name, raw] : kValues) SetImage(port, Accessor(QLatin1String(name)), raw);
    EXPECT_TRUE(screen.ReadECUBuffer());
    for (const auto &[name, raw] : kValues) ExpectShows(screen, QLatin1String(name), raw);

    // The edits run in order on the same port, so each one starts from what the earlier ones left.
    for (const Edit &e : Edits()) {
        SCOPED_TRACE(e.Control);
        const TAccessorPair &a = Accessor(QLatin1String(e.Control));
        const std::vector<uint8_t> before = AllImages(port);
        e.Act(screen);
        const std::set<size_t> changed = Differences(before, AllImages(port));
        const size_t at = ImagesIndex(port, a);
        // The only bytes allowed to change are the accessor's first byte and, for a two-byte
        // value, the byte after it.
        for (size_t i : changed) EXPECT_TRUE(i == at || (Width(a) == 2 && i == at + 1)) << "byte " << i;
        EXPECT_FALSE(changed.empty());
        size_t i = 0;
        const std::span<uint8_t> image = ImageOf(port, a, i);
        EXPECT_EQ(Width(a) == 2 ? quillon::GetU16LE(image, i) : image[i], e.Raw);
    }
}

// The fixture supplies a simulator with filled memory (sim) and a port talking to it.
class TestScreenOnSimulator : public FilledEcu
{
protected:
    // The ECU's memory where the screen's settings live (on-chip blocks 3, 2 and the
    // parameter block).
    std::vector<uint8_t> EcuMemory() { return sim.ReadBytes(Space::OnChip, 0x13F400, 0xC00); }
    // This sums the simulator's logged requests for the six listed request codes, which the checks
    // below count as writes.
    int Writes() { return sim.CountRequests(5) + sim.CountRequests(6) + sim.CountRequests(7) + sim.CountRequests(8) +
                          sim.CountRequests(20) + sim.CountRequests(22); }
    quillon::test::ScriptedDialogs dialogs;
};

TEST_F(TestScreenOnSimulator, AWholeReadShowsTheEcuAndAnEditChangesOneLocation)
{
    // The ECU holds the settings; the rest of its memory is random.
    for (const auto &[name, raw] : kValues) {
        const TAccessorPair &a = Accessor(QLatin1String(name));
        if (Width(a) == 2) {
            // The ECU keeps its words high byte first.
            sim.WriteWordBE(Space::OnChip, EcuAddress(a), raw);
        } else {
            sim.WriteByte(Space::OnChip, EcuAddress(a), uint8_t(raw));
        }
    }
    TfrmTestScreen screen(port);
    ASSERT_TRUE(screen.Problems.empty());
    // A whole read first fills the port's images from the simulator. The log is then cleared so
    // that only the refresh's requests are counted.
    ASSERT_TRUE(port.GetECUMem(false));
    sim.ClearLog();
    EXPECT_TRUE(screen.ReadECUBuffer());
    for (const auto &[name, raw] : kValues) ExpectShows(screen, QLatin1String(name), raw);
    EXPECT_EQ(Writes(), 0) << "a refresh writes nothing";

    for (const Edit &e : Edits()) {
        SCOPED_TRACE(e.Control);
        const TAccessorPair &a = Accessor(QLatin1String(e.Control));
        const std::vector<uint8_t> ecuBefore = EcuMemory();
        const std::vector<uint8_t> imagesBefore = AllImages(port);
        sim.ClearLog();
        e.Act(screen);
        // Each edit must send exactly one of the counted requests.
        EXPECT_EQ(Writes(), 1) << "one single-value write";
        // This is the offset into EcuMemory(), which starts at 0x13F400; for example, 0x13FC10
        // becomes 0x810.
        const uint32_t at = EcuAddress(a) - 0x13F400;
        const std::set<size_t> changed = Differences(ecuBefore, EcuMemory());
        EXPECT_FALSE(changed.empty());
        for (size_t i : changed) EXPECT_TRUE(i == at || (Width(a) == 2 && i == at + 1)) << "ECU byte " << i;
        const uint16_t now = Width(a) == 2 ? sim.ReadWordBE(Space::OnChip, EcuAddress(a))
                                           : sim.ReadByte(Space::OnChip, EcuAddress(a));
        EXPECT_EQ(now, e.Raw);
        const size_t img = ImagesIndex(port, a);
        // The port's images may change only at the same accessor's place, and a write that leaves
        // them unchanged also passes.
        for (size_t i : Differences(imagesBefore, AllImages(port)))
            EXPECT_TRUE(i == img || (Width(a) == 2 && i == img + 1)) << "image byte " << i;
    }
}

TEST(TestScreen, SnapshotsWithGauges)
{
    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    TFormParameters layout;
    layout.Left = 300;
    layout.Top = 30;
    layout.Width = 980;
    layout.Height = 640;
    layout.Panel2Width = 300;
    layout.Panel3Height = 300;
    // Window record 3 matches the test screen's FormNumber, so the frame takes this layout and
    // these gauges.
    SetWindowRecord(port, 3, layout);
    TGaugeProperties dial = NewGauge(2, 8, 8);
    dial.ChannelNumber = 39;
    TGaugeProperties number = NewGauge(4, 170, 8);
    number.ChannelNumber = 4;
    number.Width = 230;
    TGaugeProperties led = NewGauge(1, 410, 8);
    led.ChannelNumber = 40;
    SetGauge(port, 3, 0, dial);
    SetGauge(port, 3, 1, number);
    SetGauge(port, 3, 2, led);
    for (const auto &[name, raw] : kValues) SetImage(port, Accessor(QLatin1String(name)), raw);

    TfrmTestScreen screen(port);
    screen.ReadECUBuffer();
    // Channels 4, 39 and 40 feed the three gauges configured above.
    port.SetGaugeData(38, 3500);
    port.SetGaugeData(4, 88);
    port.SetGaugeData(39, 60);
    port.SetGaugeData(40, 42);
    screen.show();
    screen.ReadChannelData();
    // After show and one channel read, each of the three configured gauges is visible.
    for (int g = 0; g < 3; ++g) EXPECT_TRUE(screen.GaugeForms[size_t(g)]->isVisible()) << g;
    quillon::test::SaveSnapshot(&screen, QStringLiteral("ScreenFrame_TestScreen_Engine"));
    // The second snapshot shows the C.A.N BUS page.
    screen.PageControl2->setCurrentIndex(1);
    quillon::test::SaveSnapshot(&screen, QStringLiteral("ScreenFrame_TestScreen_CanBus"));
    screen.hide();

    // A screen without chart panels: its own area above, the gauge panel below.
    TFormParameters aux;
    aux.Left = 300;
    aux.Width = 760;
    aux.Height = 480;
    aux.Panel1Height = 40; // raised to 100
    // Window record 6 is the one the aux-outputs frame reads its layout and gauge from.
    SetWindowRecord(port, 6, aux);
    TGaugeProperties rpm = NewGauge(4, 8, 4);
    rpm.ChannelNumber = 39;
    rpm.Width = 260;
    SetGauge(port, 6, 0, rpm);
    TestFrame outputs(kAuxOutputsScreen, port);
    const TControlTable table = {
        {.Name = "PageControl1", .Class = "TPageControl"},
        {.Name = "TabSheet1", .Class = "TTabSheet", .Parent = "PageControl1", .Caption = "&Output Control Circuits"},
        {.Name = "GroupBox1", .Class = "TGroupBox", .Parent = "TabSheet1", .Caption = "Operation Mode"},
        {.Name = "Aspiration", .Class = "TVykCombo", .Parent = "GroupBox1", .Caption = "Mode", .Accessor = "Aspiration",
         .Items = items::Valued({{"0 - Off", 0}, {"1 - RPM activated relay", 1}, {"2 - Load activated relay", 2}})},
        {.Name = "UseFlexFuel", .Class = "TVYKCheckBox", .Parent = "GroupBox1", .Caption = "Reverse Acting",
         .Accessor = "UseFlexFuel"},
        {.Name = "TabSheet2", .Class = "TTabSheet", .Parent = "PageControl1", .Caption = "&Electric Throttle"},
    };
    // This table names its own PageControl1 row, whereas the test screen places its pages in the
    // frame's PageControl2.
    EXPECT_TRUE(outputs.BuildTable(table).empty());
    // BuildTable comes before InitializeScreen, the same order the test screen's constructor uses.
    outputs.InitializeScreen();
    outputs.ReadECUBuffer();
    outputs.show();
    outputs.ReadChannelData();
    EXPECT_EQ(outputs.GaugePanel->height(), 100);
    EXPECT_TRUE(outputs.GaugeForms[0]->isVisible());
    quillon::test::SaveSnapshot(&outputs, QStringLiteral("ScreenFrame_AuxOutputsKind"));
    outputs.hide();
}
