// Bound controls bound by name to the link's accessors, against the link off line
// (the memory image only) and against the ECU simulator on loopback: what the user
// types, the clamp, the raw value, the requests on the wire and the colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QRadioButton>

#include "AccessorBinding.h"
#include "BoundColour.h"
#include "BoundWidgetUtil.h"
#include "LinkFixture.h"
#include "ParamImage.h"
#include "VYKCheckBox.h"
#include "VYKEdit.h"
#include "VYKRadioGroup.h"
#include "VYKSpinEdit.h"
#include "VykCombo.h"
#include "accessors/AccessorRegistry.h"
#include "WaitFor.h"
#include "platform/ByteCodec.h"
#include "platform/LinkWaits.h"

using namespace boundtest;
using namespace quillon::bound;
using quillon::ecusim::Faults;
using quillon::ecusim::Space;

namespace {

using enum quillon::accessors::RowId;
using quillon::test::EcuAddress;
using quillon::test::ParamWord;

constexpr uint32_t kParamBase = 0x13F000;  // parameter-block locations on the wire
constexpr uint8_t kWriteOn8 = 5, kWriteOn16 = 7, kReadOn8 = 1;

} // namespace

TEST(BoundOffLine, EditWritesTheImageOnlyAndShowsWhite)
{
    TVykComPort port;  // never opened, no ECU attached
    TVYKEdit edit;
    ASSERT_TRUE(BindAccessor(edit, port, "SetEngineProtectRPM"));
    edit.SetMaxValue(8000);
    TypeText(&edit, QStringLiteral("9500"));
    EXPECT_EQ(edit.Color(), quillon::clRed);  // typed, not yet written
    PressEnter(&edit);
    EXPECT_EQ(edit.text(), QStringLiteral("8000"));
    EXPECT_EQ(ParamWord(port, row_EngineProtectRPM), 8000);
    EXPECT_FALSE(port.WriteError);  // an off-line edit counts as written to the image
    EXPECT_EQ(edit.Color(), quillon::clWhite);
    EXPECT_EQ(ShownColour(&edit, TColourSurface::Field), QColor(Qt::white));

    // Reading back through the getter by name.
    TVYKSpinEdit spin;
    ASSERT_TRUE(BindAccessor(spin, port, "GetEngineProtectRPM"));
    EXPECT_TRUE(spin.ReadFromECU());
    EXPECT_EQ(spin.Value(), 8000);
    EXPECT_EQ(spin.Color(), quillon::clWindow);
}

TEST(BoundOffLine, BindingByNameRefusesUnknownNamesAndTableForms)
{
    TVykComPort port;
    TVYKEdit edit;
    bool kept = false;
    edit.OnWritetoECU = [&](uint16_t) { kept = true; };
    EXPECT_FALSE(BindAccessor(edit, port, "SetNoSuchSetting"));
    EXPECT_FALSE(BindAccessor(edit, port, ""));
    EXPECT_FALSE(BindAccessor(edit, port, "EngineProtectRPM"));  // the name is the accessor's own
    EXPECT_EQ(edit.ECU_ComPort(), nullptr);
    ASSERT_TRUE(edit.OnWritetoECU);  // a refused binding leaves the control as it was
    edit.OnWritetoECU(1);
    EXPECT_TRUE(kept);
    // Names that find a pair without a single-value setter or getter are refused; a
    // getter-only accessor binds its read and leaves the write empty.
    int refused = 0, bound = 0;
    for (const TAccessorPair &p : quillon::accessors::AccessorPairs()) {
        const char *name = *p.SetName ? p.SetName : p.GetName;
        const TAccessorPair *found = quillon::accessors::FindAccessor(name);
        ASSERT_NE(found, nullptr) << name;
        const bool single = found->Set || found->Get;
        TVYKCheckBox box;
        EXPECT_EQ(BindAccessor(box, port, name), single) << name;
        if (!single) {
            ++refused;
            continue;
        }
        ++bound;
        EXPECT_EQ(bool(box.OnReadFromECU), found->Get != nullptr) << name;
        EXPECT_EQ(bool(box.OnWritetoECU), found->Set != nullptr) << name;
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(bound, 500);
}

// ------------------------------------------------------------------ simulator

class BoundOnLink : public LinkFixture
{
protected:
    // The single-value writes the simulator saw: (address, value).
    std::vector<std::pair<uint32_t, uint32_t>> Writes(uint8_t command) const
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const auto &r : Requests(command)) out.emplace_back(r.Address, r.Value);
        return out;
    }
};

TEST_F(BoundOnLink, EnterWritesTheClampedValueOnceAndTurnsWhite)
{
    TVYKEdit edit;
    ASSERT_TRUE(BindAccessor(edit, port, "SetEngineProtectRPM"));  // ON16, location 3246
    edit.SetMinValue(1000);
    edit.SetMaxValue(8000);
    TypeText(&edit, QStringLiteral("9500"));
    EXPECT_EQ(edit.Color(), quillon::clRed);
    PressEnter(&edit);
    EXPECT_EQ(edit.text(), QStringLiteral("8000"));
    EXPECT_EQ(Writes(kWriteOn16), (std::vector<std::pair<uint32_t, uint32_t>>{{EcuAddress(row_EngineProtectRPM), 8000}}));
    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, EcuAddress(row_EngineProtectRPM)), 8000);
    EXPECT_EQ(ParamWord(port, row_EngineProtectRPM), 8000);
    EXPECT_EQ(edit.Color(), quillon::clWhite);
    EXPECT_EQ(ShownColour(&edit, TColourSurface::Field), QColor(Qt::white));
}

class BoundOnSlowLink : public BoundOnLink
{
protected:
    // Replies are held back a little; receives wait long enough that a delayed reply
    // is never taken for a lost one (which would send the write again).
    void SetUp() override
    {
        quillon::LinkConfig cfg = FastConfig();
        cfg.ReceiveTimeoutMs = 300;
        Connect(cfg);
    }
};

// A second Enter pressed while the first write waits for the ECU is not lost, nor
// taken half-way through the first: the link holds it during its wait and hands it on
// after, so the edit writes again once the first write has ended.
TEST_F(BoundOnSlowLink, ASecondEnterDuringTheWriteIsDoneAfterIt)
{
    TVYKEdit edit;
    ASSERT_TRUE(BindAccessor(edit, port, "SetEngineProtectRPM"));
    Faults f;
    f.DelayMs = 20;
    sim.SetFaults(f);
    // The second Enter waits in the event queue; the link's wait for the echo runs the
    // event loop, which holds it while the first write is under way.
    std::vector<bool> busyWhenDelivered;
    struct Spy : QObject
    {
        TVYKEdit *e;
        std::vector<bool> *seen;
        bool eventFilter(QObject *, QEvent *ev) override
        {
            if (ev->type() == QEvent::KeyPress) seen->push_back(e->Busy());
            return false;
        }
    } spy;
    spy.e = &edit;
    spy.seen = &busyWhenDelivered;
    edit.installEventFilter(&spy);
    edit.setText(QStringLiteral("4500"));
    QApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
    PressEnter(&edit);
    EXPECT_EQ(busyWhenDelivered, (std::vector<bool>{false}));
    ASSERT_TRUE(quillon::test::WaitFor([&] { return busyWhenDelivered.size() == 2 && !quillon::TLinkWaits::Waiting(); }));
    EXPECT_EQ(busyWhenDelivered, (std::vector<bool>{false, false}));
    EXPECT_EQ(Writes(kWriteOn16), (std::vector<std::pair<uint32_t, uint32_t>>{{EcuAddress(row_EngineProtectRPM), 4500},
                                                                               {EcuAddress(row_EngineProtectRPM), 4500}}));
    EXPECT_EQ(edit.Color(), quillon::clWhite);
    EXPECT_FALSE(edit.Busy());
}

TEST_F(BoundOnLink, AWriteTheEcuDoesNotConfirmIsRed)
{
    TVYKEdit edit;
    ASSERT_TRUE(BindAccessor(edit, port, "SetEngineProtectRPM"));
    // The echo of the write is lost (a write is sent once and waits for its echo).
    Faults f;
    f.OnlyCommand = kWriteOn16;
    f.DropFirst = 1;
    sim.SetFaults(f);
    edit.setText(QStringLiteral("3000"));
    PressEnter(&edit);
    EXPECT_TRUE(port.WriteError);
    EXPECT_EQ(edit.Color(), quillon::clRed);
    EXPECT_EQ(ShownColour(&edit, TColourSurface::Field), QColor(Qt::red));
    EXPECT_EQ(sim.RepliesDropped(), 1);
    // The ECU answers again: the next Enter turns it white.
    sim.ClearLog();
    PressEnter(&edit);
    EXPECT_EQ(edit.Color(), quillon::clWhite);
    EXPECT_EQ(Writes(kWriteOn16).size(), 1u);
}

TEST_F(BoundOnLink, RefreshFromTheEcuGivesTheInStepColours)
{
    sim.WriteWordBE(Space::OnChip, EcuAddress(row_TPSClosed), 123);
    sim.WriteByte(Space::OnChip, EcuAddress(row_UseFlexFuel), 1);
    sim.WriteByte(Space::OnChip, EcuAddress(row_Aspiration), 2);
    port.AlreadyReadFromECU = false;                           // the getters ask the ECU
    TVYKSpinEdit spin;
    TVYKCheckBox box;
    TVykCombo combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ASSERT_TRUE(BindAccessor(spin, port, "GetTPSClosed"));
    ASSERT_TRUE(BindAccessor(box, port, "GetUseFlexFuel"));
    ASSERT_TRUE(BindAccessor(combo, port, "GetAspiration"));
    spin.SetColor(quillon::clRed);
    box.SetColor(quillon::clRed);
    EXPECT_TRUE(spin.ReadFromECU());
    EXPECT_TRUE(box.ReadFromECU());
    combo.ReadFromECU();
    EXPECT_EQ(spin.Value(), 123);
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(spin.Color(), quillon::clWindow);
    EXPECT_EQ(box.Color(), quillon::clBtnFace);
    EXPECT_EQ(combo.Color(), quillon::clWhite);
    EXPECT_EQ(ShownColour(&spin, TColourSurface::Field), QApplication::palette(&spin).color(QPalette::Base));
    EXPECT_EQ(ShownColour(&box, TColourSurface::Face), QApplication::palette(&box).color(QPalette::Button));
    // The check box's state change from the read wrote nothing back.
    EXPECT_EQ(sim.CountRequests(kWriteOn8), 0);
    EXPECT_GE(sim.CountRequests(kReadOn8), 2);
}

TEST_F(BoundOnLink, ChoicesWriteTheirRawValues)
{
    TVYKCheckBox box;
    ASSERT_TRUE(BindAccessor(box, port, "SetUseFlexFuel"));
    box.click();
    EXPECT_EQ(Writes(kWriteOn8), (std::vector<std::pair<uint32_t, uint32_t>>{{EcuAddress(row_UseFlexFuel), 1}}));
    sim.ClearLog();
    box.setFocus();
    PressKey(&box, Qt::Key_Space, QStringLiteral(" "));  // the state, then the toggled state
    EXPECT_EQ(Writes(kWriteOn8), (std::vector<std::pair<uint32_t, uint32_t>>{{EcuAddress(row_UseFlexFuel), 1}, {EcuAddress(row_UseFlexFuel), 0}}));
    EXPECT_EQ(box.Color(), quillon::clBtnFace);

    sim.ClearLog();
    TVykCombo combo;
    combo.addItems({QStringLiteral("Off"), QStringLiteral("Low"), QStringLiteral("High")});
    combo.SetUseValues(true);
    // The item's value, not its index (the record takes 0 and 1 only).
    combo.SetValues({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")});
    ASSERT_TRUE(BindAccessor(combo, port, "SetAspiration"));
    combo.setCurrentIndex(1);
    EXPECT_EQ(sim.CountRequests(kWriteOn8), 0);  // choosing writes nothing by itself
    PressEnter(&combo);
    EXPECT_EQ(Writes(kWriteOn8), (std::vector<std::pair<uint32_t, uint32_t>>{{EcuAddress(row_Aspiration), 0}}));

    sim.ClearLog();
    sim.WriteByte(Space::OnChip, EcuAddress(row_BoostLevel), 0x70); // inside the record (50 to 127) either way
    port.AlreadyReadFromECU = false;
    TVykCombo bit;
    bit.addItems({QStringLiteral("On"), QStringLiteral("Off")});
    bit.SetBitwise(true);
    bit.SetBitposition(4);
    ASSERT_TRUE(BindAccessor(bit, port, "SetBoostLevel"));
    bit.setCurrentIndex(1);
    EXPECT_TRUE(bit.WriteToECU());
    EXPECT_EQ(Writes(kWriteOn8), (std::vector<std::pair<uint32_t, uint32_t>>{{EcuAddress(row_BoostLevel), 0x60}}));

    sim.ClearLog();
    TVYKRadioGroup group;
    group.SetItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    ASSERT_TRUE(BindAccessor(group, port, "SetTPSUsed"));
    EXPECT_EQ(sim.CountRequests(kWriteOn8), 0);
    group.Button(1)->click();
    EXPECT_EQ(Writes(kWriteOn8), (std::vector<std::pair<uint32_t, uint32_t>>{{EcuAddress(row_TPSUsed), 1}}));
    EXPECT_EQ(group.Color(), quillon::clBtnFace);
}

TEST_F(BoundOnLink, DirectModeUsesTheControlsOwnLocation)
{
    ExpectEcuDiffers("a control in direct mode writes its own location to the ECU and keeps no image copy");
    // An edit on a byte of its own.
    TVYKEdit edit;
    edit.SetECU_ComPort(&port);
    edit.SetECU_MemLocation(3300);
    edit.SetECU_MemType(mtOnboard8);
    edit.setText(QStringLiteral("77.9"));
    PressEnter(&edit);
    EXPECT_EQ(Writes(kWriteOn8), (std::vector<std::pair<uint32_t, uint32_t>>{{kParamBase + 3300, 77}}));
    EXPECT_EQ(edit.Color(), quillon::clWhite);
    sim.WriteByte(Space::OnChip, kParamBase + 3300, 201);
    EXPECT_TRUE(edit.ReadFromECU());
    EXPECT_EQ(edit.text(), QStringLiteral("201"));

    // A spin edit reads its word as a signed number.
    TVYKSpinEdit spin;
    spin.SetECU_ComPort(&port);
    spin.SetECU_MemLocation(3302);
    spin.SetECU_MemType(mtOnboard16);
    sim.WriteWordBE(Space::OnChip, kParamBase + 3302, 0xFFFE);
    EXPECT_TRUE(spin.ReadFromECU());
    EXPECT_EQ(spin.Value(), -2);

    // A combo writes its item number as an on-chip byte.
    sim.ClearLog();
    TVykCombo combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    combo.SetECU_ComPort(&port);
    combo.SetECU_MemLocation(3304);
    combo.SetECU_MemType(mtOffboard16);  // direct combos always use on-chip bytes
    combo.setCurrentIndex(2);
    EXPECT_TRUE(combo.WriteToECU());
    EXPECT_EQ(Writes(kWriteOn8), (std::vector<std::pair<uint32_t, uint32_t>>{{kParamBase + 3304, 2}}));
    EXPECT_EQ(combo.Color(), quillon::clWhite);
    sim.WriteByte(Space::OnChip, kParamBase + 3304, 3);  // no fourth item
    combo.ReadFromECU();
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(combo.Color(), quillon::bound::clOutsideRecord);

    // When the ECU stays silent, every control says so and keeps what it shows.
    Faults f;
    f.Silent = true;
    sim.SetFaults(f);
    // Every request is lost from here on: ten receives each, as short as may be.
    SetReceiveTimeout(1);
    combo.SetColor(quillon::clWhite);
    EXPECT_FALSE(combo.WriteToECU());
    EXPECT_EQ(combo.Color(), quillon::clRed);
    combo.ReadFromECU();
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_FALSE(edit.ReadFromECU());
    EXPECT_EQ(edit.text(), QStringLiteral("201"));
    EXPECT_FALSE(spin.ReadFromECU());
    EXPECT_EQ(spin.Value(), -2);
    edit.setText(QStringLiteral("5"));
    EXPECT_FALSE(edit.WriteToECU());
}

TEST_F(BoundOnLink, ControlsWithNoLocationAndNoEventStayOffTheWire)
{
    TVykCombo combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b")});
    combo.SetECU_ComPort(&port);
    combo.setCurrentIndex(1);
    EXPECT_FALSE(combo.WriteToECU());
    combo.ReadFromECU();
    TVYKSpinEdit spin;
    spin.SetECU_ComPort(&port);
    EXPECT_FALSE(spin.ReadFromECU());
    EXPECT_FALSE(spin.WriteToECU());
    EXPECT_TRUE(sim.RequestLog().empty());
}
