// The screen frame as a window: restoring and storing the layout in its slot, the
// gauges it shows, adds, drops and refreshes, the gauge menu per screen, showing and
// hiding, the load-source check, the help hover and the lay-out beside the main
// window. The link is off line; the configuration image is the link's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>

#include <limits>
#include <memory>

#include "GuiTestUtil.h"
#include "ScreenTestUtil.h"
#include "ScriptedDialogs.h"

using namespace screentest;

namespace {

class Frame : public ::testing::Test
{
protected:
    std::unique_ptr<TestFrame> Make(const TScreenKind &Kind)
    {
        auto f = std::make_unique<TestFrame>(Kind, port);
        f->OnOpenScreensChanged = [this](int d) { openScreens += d; };
        return f;
    }
    // A window record with every group stored.
    static TFormParameters Layout()
    {
        TFormParameters r;
        // Inside the test screen's work area (800 x 600): a restored layout is kept
        // on the screen.
        r.Left = 60;
        r.Top = 40;
        r.Height = 520;
        r.Width = 700;
        r.Panel1Left = 0;
        r.Panel1Top = 0;
        r.Panel1Height = 150;
        r.Panel1Width = 500;
        r.Panel2Width = 280;
        r.Panel2Height = 300;
        r.Panel3Width = 700;
        r.Panel3Height = 230;
        return r;
    }
    std::vector<uint8_t> Image() const { return {port.ConfigImage.begin(), port.ConfigImage.end()}; }

    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    int openScreens = 0;
};

} // namespace

// Each kind in turn is restored from a record that fills every group, then stored back over a
// cleared record, so each value checked after saving was written by the frame itself.
TEST_F(Frame, RestoresAndStoresTheLayoutOfItsSlot)
{
    for (const TScreenKind *kind : ScreenKinds()) {
        SCOPED_TRACE(kind->ClassName);
        // The image is cleared on every round so the previous kind's saved record cannot show up
        // in the check below that no other slot was touched.
        port.ConfigImage.fill(0);
        TFormParameters stored = Layout();
        // NumberOfGauges and Panel4Height are set to nonzero values so that zeros after saving
        // prove the frame neither keeps nor copies these groups.
        stored.NumberOfGauges = 77;
        stored.Panel4Height = 55; // groups the frame neither reads nor writes
        SetWindowRecord(port, kind->FormNumber, stored);
        auto f = Make(*kind);
        f->InitializeScreen();
        // The window takes Left, Top, Width and Height straight from the record, because Layout()
        // keeps the window inside the test screen's work area.
        EXPECT_EQ(QRect(f->x(), f->y(), f->width(), f->height()), QRect(60, 40, 700, 520));
        if (kind->ChartPanels) {
            // On chart screens PageControl2 takes its height from Panel3Height and Panel2 takes
            // its width from Panel2Width.
            EXPECT_EQ(f->PageControl2->height(), 230);
            EXPECT_EQ(f->Panel2->width(), 280);
            // The gauge panel takes what the chart and the tables leave.
            EXPECT_EQ(f->GaugePanel->width() + f->Panel13->handleWidth() + 280, 700);
        } else {
            // Without chart panels the gauge panel takes Panel1Height but spans the whole window:
            // 700 wide, not the stored Panel1Width of 500.
            EXPECT_EQ(f->GaugePanel->height(), 150);
            EXPECT_EQ(f->GaugePanel->width(), 700);
        }

        // Stored again over a cleared record, with the window moved meanwhile.
        f->move(400, 60);
        SetWindowRecord(port, kind->FormNumber, TFormParameters{});
        f->SavetoTemplate();
        const TFormParameters saved = WindowRecord(port, kind->FormNumber);
        EXPECT_EQ(QRect(saved.Left, saved.Top, saved.Width, saved.Height), QRect(400, 60, 700, 520));
        // The Panel1 group is saved as the gauge panel's live geometry.
        EXPECT_EQ(QRect(saved.Panel1Left, saved.Panel1Top, saved.Panel1Width, saved.Panel1Height),
                  f->GaugePanel->geometry());
        if (kind->ChartPanels) {
            EXPECT_EQ(saved.Panel2Width, 280);
            EXPECT_EQ(saved.Panel3Height, 230);
            EXPECT_EQ(QRect(saved.Panel3Left, saved.Panel3Top, saved.Panel3Width, saved.Panel3Height),
                      f->PageControl2->geometry());
        } else {
            // Screens without chart panels leave the Panel2 and Panel3 groups at zero.
            EXPECT_EQ(saved.Panel2Width, 0);
            EXPECT_EQ(saved.Panel3Height, 0);
        }
        // Only the fuel screen saves ShowForm as set, even though this window was never shown.
        EXPECT_EQ(bool(saved.ShowForm), kind == &kFuelScreen);
        EXPECT_EQ(saved.NumberOfGauges, 0);
        EXPECT_EQ(saved.Panel4Height, 0);
        // No other slot was touched.
        for (int slot = 0; slot < 8; ++slot) {
            if (slot == kind->FormNumber) continue;
            EXPECT_EQ(WindowRecord(port, slot).Width, 0) << slot;
        }
    }
}

TEST_F(Frame, AStoredLayoutFarOffTheScreenComesBackOntoItAtAUsableSize)
{
    // The int32 extremes check that placing and clamping a far-off layout neither overflows nor
    // leaves the window off screen.
    const int32_t big = std::numeric_limits<int32_t>::max(), small = std::numeric_limits<int32_t>::min();
    struct Case
    {
        int32_t Left, Top, Width, Height;
    };
    // The cases are: far right and below, far left and above, far right and above at 1 x 1, and
    // the origin with a huge size.
    const Case cases[] = {{big, big, 900, 620}, {small, small, 900, 620}, {big, small, 1, 1}, {0, 0, big, big}};
    for (const TScreenKind *kind : ScreenKinds()) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << kind->ClassName << " " << c.Left << "," << c.Top << " " << c.Width
                                            << "x" << c.Height);
            TFormParameters stored = Layout();
            stored.Left = c.Left;
            stored.Top = c.Top;
            stored.Width = c.Width;
            stored.Height = c.Height;
            SetWindowRecord(port, kind->FormNumber, stored);
            auto f = Make(*kind);
            f->InitializeScreen();
            const QRect area = f->screen()->availableGeometry();
            // The check uses frameGeometry, which includes the title bar, so the title bar must
            // also land inside the work area.
            EXPECT_TRUE(area.contains(f->frameGeometry())) << f->frameGeometry().x() << "," << f->frameGeometry().y()
                                                           << " " << f->width() << "x" << f->height();
            // The lower bound is capped at the work area, so a work area smaller than
            // LeastRestoredSize cannot make the check impossible.
            EXPECT_GE(f->width(), std::min(LeastRestoredSize.width(), area.width()));
            EXPECT_GE(f->height(), std::min(LeastRestoredSize.height(), area.height()));
        }
    }
}

TEST_F(Frame, AStoredGaugePanelHeightOfFortyIsRaisedToAHundred)
{
    struct Case { const TScreenKind *kind; int stored, shown; };
    // Stored heights of 40 and 99 both come back as 100 while 180 stands, so the cases show a
    // floor of 100 on these screens.
    const Case cases[] = {{&kSetupScreen, 40, 100}, {&kCalibrationScreen, 40, 100}, {&kAuxOutputsScreen, 99, 100},
                          {&kAuxInputsScreen, 40, 100}, {&kSetupScreen, 180, 180}};
    for (const Case &c : cases) {
        TFormParameters r = Layout();
        r.Panel1Height = c.stored;
        SetWindowRecord(port, c.kind->FormNumber, r);
        auto f = Make(*c.kind);
        f->InitializeScreen();
        EXPECT_EQ(f->GaugePanel->height(), c.shown) << c.kind->ClassName << " " << c.stored;
    }
}

TEST_F(Frame, AnEmptyRecordLeavesTheWindowAsMade)
{
    // The fuel screen's record is all zero on a fresh port, so InitializeScreen has nothing to
    // restore.
    auto f = Make(kFuelScreen);
    f->resize(700, 500);
    f->InitializeScreen();
    // The size set before initialising is kept, and both the chart panel and the gauge panel still
    // get a nonzero size.
    EXPECT_EQ(f->size(), QSize(700, 500));
    EXPECT_GT(f->PageControl2->height(), 0);
    EXPECT_GT(f->GaugePanel->width(), 0);
}

TEST_F(Frame, ShowsBindsSkipsOrDropsTheGaugesOfItsSlot)
{
    // These are the four kinds that host gauges; the setup and calibration screens have no gauge
    // menu or gauge windows.
    for (const TScreenKind *kind : {&kFuelScreen, &kIgnitionScreen, &kAuxOutputsScreen, &kAuxInputsScreen}) {
        SCOPED_TRACE(kind->ClassName);
        // Clearing the image stops the previous kind's gauges, and any gauge added at its end,
        // from filling this kind's slots.
        port.ConfigImage.fill(0);
        SetWindowRecord(port, kind->FormNumber, Layout());
        auto f = Make(*kind);
        f->InitializeScreen();
        // The panel size is read after the restore so gauges 1 and 4 can be placed exactly on its
        // right and bottom edges.
        const QSize panel = f->GaugePanel->size();
        const int s = kind->FormNumber;
        // Slot: 0 dial inside, 1 number at the panel's right edge, 2 type 8, 3 scope,
        // 4 LED at the panel's bottom edge, 5 text, 6 scatter chart, 7 free, 8 segments.
        SetGauge(port, s, 0, NewGauge(2, 5, 5));
        // A Left equal to the panel width puts the gauge's corner on the edge, outside the panel;
        // gauge 4's Top does the same at the bottom.
        SetGauge(port, s, 1, NewGauge(4, panel.width(), 5));
        SetGauge(port, s, 2, NewGauge(8, 5, 5));
        SetGauge(port, s, 3, NewGauge(3, 10, 10));
        SetGauge(port, s, 4, NewGauge(1, 5, panel.height()));
        SetGauge(port, s, 5, NewGauge(5, 20, 20));
        SetGauge(port, s, 6, NewGauge(6, 30, 30));
        SetGauge(port, s, 8, NewGauge(7, 40, 40));
        f->DisplayGauges();

        // Only on kinds with this flag are gauges outside the panel freed in the image; the other
        // kinds just hide them.
        const bool drop = kind->DropGaugesOutsidePanel;
        // Slots 0, 3, 5, 6 and 8 hold known types placed inside the panel, so each one gets a
        // visible window bound to its own slot.
        for (int g : {0, 3, 5, 6, 8}) {
            TGaugeForm *w = f->GaugeForms[size_t(g)];
            EXPECT_TRUE(w->isVisibleTo(f.get())) << g;
            EXPECT_EQ(w->parentWidget(), f->GaugePanel) << g;
            EXPECT_EQ(w->GaugeIndex, g);
            EXPECT_EQ(w->GaugeType, Gauge(port, s, g).GaugeType) << "the type goes to the window unchanged";
            EXPECT_EQ(w->ECU_ComPort, &port);
            // Equal data() pointers show that the window's parameters share storage with the
            // gauge's slot in the config image rather than copying it.
            EXPECT_EQ(w->GaugeParameters.data(), quillon::gauges::GaugeSlot(port.ConfigImage, s, g).data());
        }
        for (int g : {1, 2, 4, 7}) EXPECT_FALSE(f->GaugeForms[size_t(g)]->isVisibleTo(f.get())) << g;
        EXPECT_EQ(Gauge(port, s, 2).GaugeType, 8) << "an unknown type is hidden, not freed";
        // On dropping kinds, the type byte of an edge gauge is zeroed in the image, which frees
        // that slot for the next add.
        EXPECT_EQ(Gauge(port, s, 1).GaugeType, drop ? 0 : 4);
        EXPECT_EQ(Gauge(port, s, 4).GaugeType, drop ? 0 : 1);
        // There are ten gauge windows but only nine slots, 0 to 8.
        EXPECT_FALSE(f->GaugeForms[9]->isVisibleTo(f.get())) << "the tenth window serves no slot";

        // The next new gauge goes to the first free slot: a dropped gauge's on the aux
        // screens, the free slot 7 on the others.
        f->GaugeMenuPopup(QPoint(12, 14));
        f->AddDialGauge1->trigger();
        // When edge gauges are dropped, slot 1 is the first free slot; otherwise slots 0 to 6 stay
        // in use and slot 7 is the first free one.
        const int added = drop ? 1 : 7;
        EXPECT_EQ(Gauge(port, s, added).GaugeType, 2);
        EXPECT_EQ(QPoint(Gauge(port, s, added).Left, Gauge(port, s, added).Top), QPoint(12, 14));
        EXPECT_TRUE(f->GaugeForms[size_t(added)]->isVisibleTo(f.get()));
    }
}

TEST_F(Frame, NineGaugesLeaveNoRoomForAnother)
{
    auto f = Make(kAuxOutputsScreen);
    SetWindowRecord(port, 6, Layout());
    f->InitializeScreen();
    // Three gauge types added three times each fill all nine slots; each popup point differs so
    // the gauges do not overlap.
    for (QAction *a : {f->AddDialGauge1, f->AddIndicatorGauge1, f->AddNumberGauge1}) {
        for (int i = 0; i < 3; ++i) {
            f->GaugeMenuPopup(QPoint(20 * i, 10));
            a->trigger();
        }
    }
    for (int g = 0; g < 9; ++g) EXPECT_GT(f->GaugeType(g), 0) << g;
    // The snapshot lets the comparison below prove that an add with every slot taken leaves the
    // whole image unchanged, for every add item.
    const std::vector<uint8_t> before = Image();
    for (QAction *a : {f->AddDialGauge1, f->AddIndicatorGauge1, f->Add1, f->AddNumberGauge1, f->AddTextGauge1,
                       f->Add2DGauge1})
        a->trigger();
    EXPECT_EQ(Image(), before);
    EXPECT_FALSE(f->GaugeForms[9]->isVisibleTo(f.get()));

    // A gauge the user removes frees its slot for the next.
    f->GaugeForms[4]->RemoveGauge();
    EXPECT_EQ(f->GaugeType(4), 0);
    // The freed slot 4 is now the only free one, so the number gauge (type 4) goes there.
    f->AddNumberGauge1->trigger();
    EXPECT_EQ(f->GaugeType(4), 4);
}

TEST_F(Frame, TheGaugeMenuOfEachScreen)
{
    // These four add items come first, in this order, on every screen that hosts gauges.
    const QStringList adds = {"Add Dial Gauge", "Add Indicator Gauge", "Add Scope Gauge", "Add Number Gauge"};
    for (const TScreenKind *kind : ScreenKinds()) {
        SCOPED_TRACE(kind->ClassName);
        auto f = Make(*kind);
        // Screens that host no gauges have neither a gauge menu nor gauge windows.
        if (!kind->HostsGauges) {
            EXPECT_EQ(f->GaugeMenu, nullptr);
            EXPECT_EQ(f->GaugeForms[0], nullptr);
            continue;
        }
        QStringList items, shown;
        for (QAction *a : f->GaugeMenu->actions()) {
            // Separators are recorded as "-" so that their position is part of the comparison.
            const QString t = a->isSeparator() ? QStringLiteral("-") : a->text();
            items << t;
            if (a->isVisible()) shown << t;
        }
        // Only the ignition screen labels its text item in the plural.
        const QString text = kind == &kIgnitionScreen ? "Add Text Gauges" : "Add Text Gauge";
        EXPECT_EQ(items, (adds + QStringList{text, "Add 2D Scatter Chart", "-", "Copy Gauges", "Paste Gauges"}));
        // The fuel screen's menu contains Copy and Paste, but both are hidden.
        EXPECT_EQ(shown.contains("Copy Gauges"), kind != &kFuelScreen);
        EXPECT_EQ(shown.contains("Paste Gauges"), kind != &kFuelScreen);
        EXPECT_FALSE(f->PasteGauges1->isEnabled());
        // All ten windows, including the one that serves no slot, are children of the gauge panel.
        for (TGaugeForm *w : f->GaugeForms) EXPECT_EQ(w->parentWidget(), f->GaugePanel);
    }
}

TEST_F(Frame, CopyGaugesTakesTheWholeImageOnTheAuxScreensOnly)
{
    // Gauges in two slots plus one arbitrary byte make the image distinct from zeros, so an exact
    // copy can be told apart from a clear.
    SetGauge(port, 2, 0, NewGauge(2, 1, 1));
    SetGauge(port, 6, 3, NewGauge(4, 7, 7));
    port.ConfigImage[5] = 99;
    for (const TScreenKind *kind : {&kFuelScreen, &kIgnitionScreen}) {
        // The clipboard is shared by every frame and survives between frames, so it is reset
        // before each kind and again at the end of the test.
        GaugeClipboard() = {};
        Make(*kind)->CopyGauges1->trigger();
        // On the fuel and ignition screens, Copy leaves the clipboard unmarked.
        EXPECT_FALSE(GaugeClipboard().Copied) << kind->ClassName;
    }
    for (const TScreenKind *kind : {&kAuxOutputsScreen, &kAuxInputsScreen}) {
        GaugeClipboard() = {};
        // Filling with 0xEE makes any part of the clipboard beyond the image that the copy fails
        // to clear show up.
        GaugeClipboard().Data.fill(0xEE);
        auto f = Make(*kind);
        f->CopyGauges1->trigger();
        const TGaugeClipboard &c = GaugeClipboard();
        EXPECT_TRUE(c.Copied);
        EXPECT_TRUE(std::equal(port.ConfigImage.begin(), port.ConfigImage.end(), c.Data.begin()));
        EXPECT_TRUE(std::all_of(c.Data.begin() + ConfigImageSize, c.Data.end(), [](uint8_t b) { return b == 0; }))
            << "the rest of the clipboard is cleared";

        // Paste (which nothing enables) puts the copied image back over the whole image.
        const std::vector<uint8_t> copied = Image();
        port.ConfigImage.fill(3);
        // The handler is called directly because the Paste action is never enabled.
        f->PasteGauges1Click();
        EXPECT_EQ(Image(), copied);
    }
    GaugeClipboard() = {};
}

TEST_F(Frame, LiveDataRefreshesEveryGaugeInUseThenTheScreen)
{
    TGaugeProperties number = NewGauge(4, 10, 10);
    // The number gauge reads channel 38, which is the channel SetGaugeData feeds below.
    number.ChannelNumber = 38;
    SetWindowRecord(port, 3, Layout());
    SetGauge(port, 3, 2, number);
    auto f = Make(kFuelScreen);
    f->InitializeScreen();
    // This must hold because the next lines dereference NumberGauge.
    ASSERT_NE(f->GaugeForms[2]->NumberGauge, nullptr);
    port.SetGaugeData(38, 4250);
    f->ReadChannelData();
    EXPECT_TRUE(f->GaugeForms[2]->NumberGauge->text().contains(QStringLiteral("4250")))
        << f->GaugeForms[2]->NumberGauge->text().toStdString();
    // Lives counts calls to the screen's own live display, which runs after the gauges are
    // refreshed.
    EXPECT_EQ(f->Lives, 1);
    // A freed slot is not refreshed.
    f->GaugeForms[2]->RemoveGauge();
    port.SetGaugeData(38, 1000);
    f->ReadChannelData();
    // After RemoveGauge the slot is free; ReadChannelData still reaches the screen's live display
    // once more.
    EXPECT_EQ(f->Lives, 2);

    // Screens without gauges go straight to their own live display.
    auto setup = Make(kSetupScreen);
    setup->ReadChannelData();
    EXPECT_EQ(setup->Lives, 1);
}

TEST_F(Frame, ShowingAndHidingCountOpenScreensAndStoreTheLayout)
{
    // restoresOnShow says whether show() runs the after-init restore again; showForm is the
    // ShowForm value the kind saves when hidden.
    struct Case { const TScreenKind *kind; bool restoresOnShow; bool showForm; };
    const Case cases[] = {{&kFuelScreen, true, true},         {&kIgnitionScreen, true, false},
                          {&kSetupScreen, true, false},       {&kCalibrationScreen, true, false},
                          {&kAuxOutputsScreen, false, false}, {&kAuxInputsScreen, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind->ClassName);
        SetWindowRecord(port, c.kind->FormNumber, Layout());
        auto f = Make(*c.kind);
        f->InitializeScreen();
        // Baseline counts are taken after InitializeScreen so that only what show() adds is
        // measured.
        const int inits = f->AfterInits, resets = f->Resets;
        f->show();
        EXPECT_EQ(openScreens, 1);
        EXPECT_EQ(f->Shows, 1);
        EXPECT_EQ(f->AfterInits - inits, c.restoresOnShow ? 1 : 0);
        EXPECT_EQ(f->Resets, resets);

        f->move(360, 70);
        // The record is cleared so that the values read back below were written when the window
        // was hidden.
        SetWindowRecord(port, c.kind->FormNumber, TFormParameters{});
        f->close(); // closing hides
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(openScreens, 0);
        EXPECT_EQ(f->Hides, 1);
        const TFormParameters saved = WindowRecord(port, c.kind->FormNumber);
        // The hide stores the window's position at that moment, not the one it was restored to.
        EXPECT_EQ(QPoint(saved.Left, saved.Top), f->pos());
        EXPECT_EQ(bool(saved.ShowForm), c.showForm);
    }
}

TEST_F(Frame, TheAuxScreensRestoreOnceAndThenOnlyReset)
{
    for (const TScreenKind *kind : {&kAuxOutputsScreen, &kAuxInputsScreen}) {
        SetWindowRecord(port, kind->FormNumber, Layout());
        auto f = Make(*kind);
        f->InitializeScreen();
        // The first call restores the layout and builds the value lists once, without a reset.
        EXPECT_EQ(f->ValueLists, 1);
        EXPECT_EQ(f->Resets, 0);
        EXPECT_EQ(f->pos(), QPoint(60, 40));
        // A gauge is stored after the first call so the second call can show that it does not
        // display gauges again.
        SetGauge(port, kind->FormNumber, 0, NewGauge(2, 5, 5));
        f->move(500, 90);
        f->InitializeScreen();
        EXPECT_EQ(f->ValueLists, 1);
        EXPECT_EQ(f->Resets, 1);
        EXPECT_EQ(f->pos(), QPoint(500, 90)) << "layout left as it is";
        EXPECT_FALSE(f->GaugeForms[0]->isVisibleTo(f.get())) << "gauges left as they are";
    }
    // The others restore on every call.
    auto fuel = Make(kFuelScreen);
    fuel->InitializeScreen();
    fuel->InitializeScreen();
    EXPECT_EQ(fuel->AfterInits, 2);
    // Screens other than the aux screens never build value lists or reset here.
    EXPECT_EQ(fuel->ValueLists + fuel->Resets, 0);
}

TEST_F(Frame, AxesAreRebuiltOnceForEachChangeOfTheFuelLoadSource)
{
    auto fuel = Make(kFuelScreen);
    auto ign = Make(kIgnitionScreen);
    auto setup = Make(kSetupScreen);
    // CurrentLoadSource holds 255 before any call to InitializeScreen.
    EXPECT_EQ(fuel->CurrentLoadSource, 255);
    for (int round = 0; round < 2; ++round) {
        // Running two rounds with the load source unchanged shows that the second round rebuilds
        // nothing; the setup screen never rebuilds grids.
        for (TestFrame *f : {fuel.get(), ign.get(), setup.get()}) f->InitializeScreen();
        EXPECT_EQ(fuel->GridDisplays, 1);
        EXPECT_EQ(fuel->EditFields, 1);
        EXPECT_EQ(ign->GridDisplays, 1);
        EXPECT_EQ(setup->GridDisplays, 0);
    }
    Param(port, row_LoadSource1) = 4; // the ECU Setup screen changed the load source
    for (int round = 0; round < 2; ++round) {
        fuel->InitializeScreen();
        ign->InitializeScreen();
    }
    // The new fuel load source rebuilds both the fuel and the ignition grids exactly once over the
    // two rounds.
    EXPECT_EQ(fuel->GridDisplays, 2);
    EXPECT_EQ(fuel->CurrentLoadSource, 4);
    EXPECT_EQ(ign->GridDisplays, 2);
    EXPECT_EQ(ign->EditFields, 2);
}

TEST_F(Frame, PeeksReadTheLinksParameterImage)
{
    auto f = Make(kSetupScreen);
    // The first two and the last two bytes of the image are marked so reads at both ends can be
    // checked.
    port.ParameterImage.front() = 0x11;
    port.ParameterImage[1] = 0x22;
    port.ParameterImage[port.ParameterImage.size() - 2] = 0x33;
    port.ParameterImage.back() = 0x44;
    struct Case { uint32_t Location; uint8_t Byte; uint16_t Word; };
    // The image covers locations 3072 to 4095; for example, the word at 3072 is 0x11 plus 0x22
    // shifted left by 8, which gives 0x2211.
    const Case cases[] = {
        {3072, 0x11, 0x2211},  // the image's first location, the word low byte first
        {4094, 0x33, 0x4433},
        {4095, 0x44, 0},       // a word that would run past the image
        {3071, 0, 0},          // below the image
        {4096, 0, 0},          // past it
    };
    for (const Case &c : cases) {
        EXPECT_EQ(f->Param(c.Location), c.Byte) << c.Location;
        EXPECT_EQ(f->ParamWord(c.Location), c.Word) << c.Location;
        // The model and version rules read the same image the same way.
        EXPECT_EQ(TUnitInfo::Of(port, 70).Param(c.Location), c.Byte) << c.Location;
    }
}

TEST_F(Frame, AnAnnouncedLoadSourceRebuildsTheGridsThatFollowIt)
{
    // The fuel load source rebuilds the fuel and calibration screens' grids, the
    // ignition one the ignition screen's; the others have none to rebuild.
    constexpr uint32_t fuelSource = quillon::accessors::RowOf(quillon::accessors::row_LoadSource1).Location;
    constexpr uint32_t ignSource = quillon::accessors::RowOf(quillon::accessors::row_LoadSource2).Location;
    struct Case { const TScreenKind *kind; int fuel, ign; };
    const Case cases[] = {{&kFuelScreen, 1, 0},      {&kCalibrationScreen, 1, 0}, {&kIgnitionScreen, 0, 1},
                          {&kSetupScreen, 0, 0},     {&kAuxInputsScreen, 0, 0},   {&kAuxOutputsScreen, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind->ClassName);
        auto f = Make(*c.kind);
        // The calls go through a TScreenProtocol reference, so the override is reached through
        // that interface.
        TScreenProtocol &screen = *f;
        screen.LoadSourceChanged(fuelSource);
        EXPECT_EQ(f->GridDisplays, c.fuel);
        screen.LoadSourceChanged(ignSource);
        EXPECT_EQ(f->GridDisplays, c.fuel + c.ign);
        // Another location, even a neighbour, is no load source.
        screen.LoadSourceChanged(fuelSource - 1);
        screen.LoadSourceChanged(ignSource + 1);
        screen.LoadSourceChanged(0);
        EXPECT_EQ(f->GridDisplays, c.fuel + c.ign);
    }
}

TEST_F(Frame, GaugePanelHelpAndLock)
{
    struct Case { const TScreenKind *kind; bool help, lock; };
    const Case cases[] = {{&kFuelScreen, true, true},        {&kIgnitionScreen, true, true},
                          {&kAuxOutputsScreen, true, false}, {&kAuxInputsScreen, true, false},
                          {&kSetupScreen, false, false},     {&kCalibrationScreen, false, false}};
    for (const Case &c : cases) {
        // RecordedHelp collects the help texts and locks issued while it exists; a new one for
        // each case keeps the counts separate.
        RecordedHelp help;
        auto f = Make(*c.kind);
        // A mouse move over the gauge panel sets the help text, and a right-button release over it
        // locks the help.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(f->GaugePanel, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(f->GaugePanel, &release);
        using Texts = std::vector<std::pair<QString, QString>>;
        EXPECT_EQ(help.Texts, (c.help ? Texts{{"GLOBAL", "User Defined Gauges"}} : Texts{})) << c.kind->ClassName;
        EXPECT_EQ(help.Locks, c.lock ? 1 : 0) << c.kind->ClassName;
    }
}

TEST_F(Frame, LaysItselfOutBesideTheMainWindow)
{
    auto f = Make(kSetupScreen);
    f->setGeometry(100, 50, 900, 600);
    // Main window hidden: the screen fills its monitor's work area.
    f->WMSizeForm({false, 260, QRect(0, 0, 1600, 860), 1600});
    EXPECT_EQ(QRect(f->pos(), f->size()), QRect(0, 0, 1600, 860));

    // Shown: never left of the main window's width, wherever the main window stands,
    // and never wider than the display beside it.
    struct Case { QRect before; int mainWidth; QRect after; };
    // The x position is raised to the main window's width, and the width is capped at 1600 minus
    // that width; for example, 1500 at x 700 becomes 1340 at x 260.
    const Case cases[] = {
        {QRect(100, 50, 900, 600), 260, QRect(260, 50, 900, 600)},
        {QRect(260, 50, 900, 600), 260, QRect(260, 50, 900, 600)},
        {QRect(700, 50, 1500, 600), 260, QRect(260, 50, 1340, 600)}, // too wide: the room beside, kept on the screen
        {QRect(-40, 20, 1600, 500), 400, QRect(400, 20, 1200, 500)},
    };
    for (const Case &c : cases) {
        f->move(c.before.topLeft());
        f->resize(c.before.size());
        f->WMSizeForm({true, c.mainWidth, QRect(0, 0, 1600, 860), 1600});
        EXPECT_EQ(QRect(f->pos(), f->size()), c.after) << c.before.x() << "," << c.before.width();
    }
    // A restored layout keeps to the rule.
    TFormParameters r;
    r.Left = 10;
    r.Top = 10;
    r.Width = 1500;
    r.Height = 500;
    SetWindowRecord(port, 4, r);
    f->InitializeScreen();
    EXPECT_EQ(QRect(f->pos(), f->size()), QRect(400, 10, 1200, 500));

    // Every later resize keeps to the rule, with the main window as it is then.
    TMainWindowGeometry now{true, 300, QRect(0, 0, 1600, 860), 1600};
    // The frame queries this callback on every resize, so later changes to now take effect.
    f->MainWindowGeometry = [&] { return std::optional<TMainWindowGeometry>(now); };
    f->show();
    f->resize(1500, 600);
    // The frame width becomes 1600 - 300 = 1300.
    EXPECT_EQ(f->frameGeometry().width(), 1300);
    // Filling the work area, the frame fills it: title bar and close box on the screen.
    now.Visible = false;
    f->resize(800, 500);
    EXPECT_EQ(f->frameGeometry(), now.WorkArea);
    // Without a main window the last lay-out message stands (here: main shown, 400 wide).
    f->MainWindowGeometry = [] { return std::optional<TMainWindowGeometry>(); };
    f->move(100, 20);
    f->resize(700, 400);
    // With an empty optional the last lay-out message (main window 400 wide) still applies, so x
    // 100 is raised to 400.
    EXPECT_EQ(f->frameGeometry().topLeft(), QPoint(400, 20));
}

TEST_F(Frame, TheScreensOwnViewRulesGoOverTheRows)
{
    auto f = Make(kSetupScreen);
    // Trim5's own row rule hides it for unit type 70; Trim6 has no rule.
    const TControlTable table = {
        {.Name = "Trim5", .Class = "TVykCombo", .Caption = "Output 5",
         .Visible = [](const TUnitInfo &u) { return std::optional<bool>(u.UnitType != 70); }},
        {.Name = "Trim6", .Class = "TVykCombo", .Caption = "Output 6"},
    };
    // BuildTable returns its list of problems, and an empty list means every row was built.
    ASSERT_TRUE(f->BuildTable(table).empty());
    TViewState own;
    SetEnabled(own, "Trim5", false);
    SetVisible(own, "Trim6", false);
    // For unit 70 the row rule hides Trim5, while the screen's own state disables Trim5 and hides
    // Trim6.
    f->ApplyUnitView(table, 70, own);
    EXPECT_TRUE(f->Components.Widget("Trim5")->isHidden());
    EXPECT_FALSE(f->Components.Widget("Trim5")->isEnabled());
    // Hiding Trim6 also hides its caption label.
    EXPECT_TRUE(f->Components.CaptionLabel("Trim6")->isHidden());
    // The rows decide with the unit given, not the link's model.
    f->ApplyUnitView(table, 100);
    EXPECT_FALSE(f->Components.Widget("Trim5")->isHidden());
}
