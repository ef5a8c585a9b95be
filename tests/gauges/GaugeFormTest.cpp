// The gauge window: building each visual from its record, refreshing it from the
// channels, the value strip's countdown, removing, moving and sizing, and the
// settings dialog's round trip.

#include "GaugeTestUtil.h"

#include "GaugeForm.h"
#include "GaugeSettingsDialogs.h"
#include "GuiTestUtil.h"
#include "LedBar.h"
#include "MotoMetr.h"
#include "ScriptedDialogs.h"
#include "SegmentDisplay.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSpinBox>

using namespace quillon;
using namespace quillon::gauges;

namespace {

// Fixture giving each test a shown 700 by 500 host with one TGaugeForm as its child, so Qt frees
// the form with the host. The form reads gauge 0 of screen 1 in the port's configuration image,
// and the sample channel list is installed only for the test's scope.
class GaugeWindow : public ::testing::Test
{
protected:
    GaugeWindow()
    {
        // The host is shown before the form exists. A child widget counts as visible only while
        // its parent is visible, so the isVisible checks below depend on this.
        host.resize(700, 500);
        host.show();
        form = new TGaugeForm(&host);
        // The form's view and the helpers Record and SetRecord all address the same bytes of
        // port.ConfigImage. A record stored through SetRecord is therefore what the next
        // CreateGauge builds from.
        form->GaugeParameters = Slot();
        form->ECU_ComPort = &port;
    }

    // Screen 1, gauge 0: per GaugeSlots.ViewsOfTheImage this view starts 1024 + 6912 bytes into
    // the image.
    TGaugeRecordView Slot() { return GaugeSlot(port.ConfigImage, 1, 0); }
    TGaugeProperties Record() { return LoadGauge(Slot()); }
    void SetRecord(const TGaugeProperties &r) { StoreGauge(Slot(), r); }
    // A new gauge of the type, changed by Edit, then built.
    void Build(int32_t type, const std::function<void(TGaugeProperties &)> &Edit = {})
    {
        // Defaults are placed at 10,10. The optional Edit runs before the record is stored, so
        // CreateGauge sees the edited fields.
        TGaugeProperties r;
        FillNewGaugeDefaults(r, type, 10, 10);
        if (Edit) Edit(r);
        SetRecord(r);
        form->CreateGauge(0, type);
    }
    void Feed(double value, int channel = 0)
    {
        // The value goes straight into the port's channel array. ReadChannel then refreshes the
        // visual from it, just as a reading from the link would.
        port.FGaugesArray[size_t(channel)] = value;
        form->ReadChannel();
    }

    TVykComPort port;
    gaugetest::ScopedChannelList channels{gaugetest::SampleChannels()};
    test::ScriptedDialogs dialogs;
    QWidget host;
    TGaugeForm *form = nullptr;
};

// Builds a mouse event at a local point and its mapped global point. Move events carry NoButton as
// the triggering button, while press and release carry LeftButton; buttons is the held state.
// sendEvent delivers the event synchronously, so checks right after the call see its effect.
void SendMouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    const QPointF global = w->mapToGlobal(QPointF(local));
    QMouseEvent e(type, QPointF(local), global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST_F(GaugeWindow, NewDialAtTheMenuPosition)
{
    // Before any gauge is built the window holds no index.
    EXPECT_EQ(form->GaugeIndex, -1);
    EXPECT_FALSE(form->CreateNewGauge(4, GaugeTypeDial, 40, 60));
    const TGaugeProperties r = Record();
    EXPECT_EQ(r.Left, 40);
    EXPECT_EQ(r.Top, 60);
    EXPECT_EQ(form->geometry(), QRect(40, 60, 150, 150));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->GaugeIndex, 4);
    EXPECT_EQ(form->GaugeType, GaugeTypeDial);
    ASSERT_TRUE(form->DialGauge);
    EXPECT_EQ(form->DialGauge->objectName(), QStringLiteral("Gauge_4"));
    const TMotoMetr &d = *form->DialGauge;
    EXPECT_EQ(d.MinValue(), 0);
    EXPECT_EQ(d.MaxValue(), 100);
    EXPECT_EQ(d.Marks(), 5);
    // Ticks is the total over the scale: 5 label intervals times the record's 10 per interval
    // gives 50.
    EXPECT_EQ(d.Ticks(), 50); // 10 per label interval
    EXPECT_EQ(d.DangerZoneMin(), 25.0f);
    EXPECT_EQ(d.DangerZoneMax(), 50.0f);
    EXPECT_EQ(d.ColorNeedle(), clGaugeOrange);
    EXPECT_EQ(r.NumberOfDigits, 4) << "a dial's digit count of 0 becomes 4";
    // Record colours as the dial takes them.
    EXPECT_EQ((std::array{d.FaceColor(), d.ColorBack(), d.CenterColor()}), (std::array{clSilver, clSilver, clSilver}));
    EXPECT_EQ((std::array{d.ColorFont(), d.TitleColor(), d.ValueColor(), d.TickColor(), d.LongTickColor()}),
              (std::array{clBlack, clBlack, clBlack, clBlack, clBlack}));
    EXPECT_EQ(d.ColorDangerZ(), clRed);
    EXPECT_EQ(d.ColorBorder(), clBlack);
    EXPECT_EQ(d.ValueFormat(), QStringLiteral("####0"));
    EXPECT_TRUE(d.ShowTitle());
    // What every dial of the system draws.
    EXPECT_EQ(d.TitlePosition(), -0.3);
    EXPECT_EQ(d.ValuePosition(), 0.85);
    EXPECT_EQ(d.MarkFontPoints(), 12);
    EXPECT_FALSE(d.SecondRim());
    EXPECT_FALSE(d.SlideNeedle());
    EXPECT_TRUE(d.PointerNeedle());
    EXPECT_EQ(d.GaugeSpanAngle(), 270);
    EXPECT_EQ(d.AngleOffset(), 135);
    EXPECT_TRUE(d.Units().isEmpty());
    // The dial's value strip stays hidden.
    EXPECT_FALSE(form->Panel3->isVisible());
}

TEST_F(GaugeWindow, DialScaleTicksAndDivider)
{
    Build(GaugeTypeDial);
    // A per-interval count equal to the previous total still multiplies.
    TGaugeProperties r = Record();
    // With 5 marks, a per-interval count of 50 gives 5 × 50 = 250. The count is never taken as a
    // total, even when it equals the dial's current total of 50.
    r.NumberofTicks = 50;
    SetRecord(r);
    form->CreateGauge(0, GaugeTypeDial);
    EXPECT_EQ(form->DialGauge->Ticks(), 250);

    // lo and hi are the scale the dial ends up with after each record, in table order.
    struct Case { float min, max; int lo, hi; };
    const Case table[] = {
        {-20.7f, 120.9f, -20, 120},
        {500, 400, -20, 120}, // Min not below Max: the scale stays
        {5.2f, 5.9f, -20, 120},
    };
    // The rows run in order, so a row that is refused keeps the scale left by the row before it.
    // In the first row, -20.7..120.9 truncates to -20..120. In the second, 500 is not below 400.
    // In the third, 5.2..5.9 truncates to 5..5, which is empty, so -20..120 stays.
    for (const Case &c : table) {
        r.Min = c.min;
        r.Max = c.max;
        SetRecord(r);
        form->CreateGauge(0, GaugeTypeDial);
        EXPECT_EQ(form->DialGauge->MinValue(), c.lo) << c.min << ".." << c.max;
        EXPECT_EQ(form->DialGauge->MaxValue(), c.hi) << c.min << ".." << c.max;
    }
    // A scale left empty is widened by 10.
    form->DialGauge->SetMaxValue(-20);
    form->CreateGauge(0, GaugeTypeDial);
    EXPECT_EQ(form->DialGauge->MaxValue(), -10);

    // A new window's dial keeps its own scale when the record's is empty.
    TGaugeForm fresh(&host);
    fresh.GaugeParameters = Slot();
    fresh.CreateGauge(1, GaugeTypeDial);
    EXPECT_EQ(fresh.DialGauge->MinValue(), 0);
    EXPECT_EQ(fresh.DialGauge->MaxValue(), 70);

    // The stored divider is truncated, and any result below 1 becomes 1. For example, 0.5, 0 and
    // -4 all give 1, 3.7 gives 3, and 1000 is kept.
    for (auto [stored, used] : {std::pair{0.5f, 1.0}, {0.0f, 1.0}, {-4.0f, 1.0}, {3.7f, 3.0}, {1000.0f, 1000.0}}) {
        r.Divider = stored;
        SetRecord(r);
        form->CreateGauge(0, GaugeTypeDial);
        EXPECT_EQ(form->DialGauge->Divider(), used) << stored;
    }
}

TEST_F(GaugeWindow, LEDBarTakesTheWholePartAndRewritesItsTextEverySixthReading)
{
    Build(GaugeTypeLEDBar);
    ASSERT_TRUE(form->Indicator);
    EXPECT_EQ(Record().NumberOfDigits, 1) << "an LED bar's digit count of 0 becomes 1";
    EXPECT_TRUE(form->ValueText->isVisible());
    EXPECT_EQ(form->ValueText->text(), QStringLiteral("0"));

    Feed(42.7);
    // 42.7 truncates to 42.
    EXPECT_EQ(form->Indicator->Position(), 42);
    Feed(130);
    // 130 is clamped to the default maximum of 100, and at that position the last LED is lit.
    EXPECT_EQ(form->Indicator->Position(), 100);
    EXPECT_EQ(LEDStates(form->Indicator->Props(), form->Indicator->Position()).back().Lit, true);

    // The fixture's form has already counted the readings above, so the countdown is traced on a
    // window that has seen none.
    TGaugeForm fresh(&host); // a new window: the countdown starts at 0
    fresh.GaugeParameters = Slot();
    fresh.ECU_ComPort = &port;
    fresh.CreateGauge(1, GaugeTypeLEDBar);
    std::vector<int> changedAt;
    QString last = fresh.ValueText->text();
    // Each pass feeds the reading number itself as the value, so the text shows which reading last
    // rewrote it.
    for (int reading = 1; reading <= 14; ++reading) {
        port.FGaugesArray[0] = reading;
        fresh.ReadChannel();
        if (fresh.ValueText->text() != last) changedAt.push_back(reading);
        last = fresh.ValueText->text();
    }
    // The first reading rewrites the text, and after that every sixth reading does: 1, 7 and 13.
    // Reading 14 leaves "13".
    EXPECT_EQ(changedAt, (std::vector<int>{1, 7, 13}));
    EXPECT_EQ(last, QStringLiteral("13"));
}

TEST_F(GaugeWindow, NumberColoursByItsBand)
{
    Build(GaugeTypeNumber, [](TGaugeProperties &r) {
        r.Min = 10;
        r.Max = 90;
        r.ColorZone1 = clRed;
        r.ColorZone2 = clGreen;
        r.ChannelNumber = 4;
    });
    ASSERT_TRUE(form->NumberGauge);
    EXPECT_EQ(form->NumberGauge->objectName(), QStringLiteral("Number_0"));
    EXPECT_EQ(form->NumberGauge->text(), QStringLiteral("0"));
    EXPECT_FALSE(form->ValueText->isVisible());
    struct Case { double v; TColor colour; const char *text; };
    // The band is inclusive. 10, 50 and 90 take ColorZone2, while values outside, even 90.01, take
    // ColorZone1. The text has two decimals because a new number gauge's format is "####0.00".
    const Case table[] = {{95, clRed, "95.00"},  {5, clRed, "5.00"},     {10, clGreen, "10.00"},
                          {50, clGreen, "50.00"}, {90, clGreen, "90.00"}, {90.01, clRed, "90.01"}};
    for (const Case &c : table) {
        // Channel 4 matches the record's ChannelNumber set in Build. Feeding channel 0 would leave
        // this gauge unchanged.
        Feed(c.v, 4);
        EXPECT_EQ(form->NumberGauge->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(form->NumberGauge->palette().color(QPalette::WindowText), ColorToQColor(c.colour)) << c.v;
    }
}

TEST_F(GaugeWindow, ANumberShowsItsWholeValue)
{
    // A new number gauge's default size with values of growing width: the text fits
    // the panel, so "14.00" never shows as ".4.00".
    Build(GaugeTypeNumber, [](TGaugeProperties &r) { r.ChannelNumber = 4; });
    ASSERT_TRUE(form->NumberGauge);
    // The values grow from one digit to 12345.67 and then shrink back to 5.0. After each refresh,
    // the text's pixel width must fit inside the label's contents rectangle.
    for (double v : {0.0, 14.0, 888.88, 12345.67, 5.0}) {
        Feed(v, 4);
        const QFontMetrics fm(form->NumberGauge->font());
        EXPECT_LE(fm.horizontalAdvance(form->NumberGauge->text()), form->NumberGauge->contentsRect().width())
            << form->NumberGauge->text().toStdString();
    }
    Feed(14, 4);
    test::SaveSnapshot(form, QStringLiteral("GaugeVisual_NumberFourteen"));
}

TEST_F(GaugeWindow, SevenSegmentColoursByItsBand)
{
    Build(GaugeTypeSevenSegment, [](TGaugeProperties &r) {
        r.Min = 10;
        r.Max = 90;
        r.ColorZone1 = clLime, r.ColorZone1_Off = clGreen, r.ColorZone3 = clGray;       // normal
        r.ColorZone2 = clRed, r.ColorZone2_Off = clMaroon, r.ColorZone3_Off = clYellow; // danger
    });
    ASSERT_TRUE(form->SegmentGauge);
    struct Case { double v; bool normal; };
    // Unlike the number gauge, this band is exclusive at both ends. 10 and 90 take the danger
    // colours, while 10.5 and 50 take the normal ones. Value() keeps the fed number unrounded.
    for (const Case &c : {Case{10, false}, Case{90, false}, Case{50, true}, Case{5, false}, Case{10.5, true}}) {
        Feed(c.v);
        const TSegmentProps &p = form->SegmentGauge->Props();
        const std::array<TColor, 3> want = c.normal ? std::array{clLime, clGreen, clGray}
                                                    : std::array{clRed, clMaroon, clYellow};
        EXPECT_EQ((std::array{p.OnColour, p.OffColour, p.OutlineColour}), want) << c.v;
        EXPECT_EQ(form->SegmentGauge->Value(), c.v);
    }
}

TEST_F(GaugeWindow, BoundsTypesWithoutAVisualAndTypeChanges)
{
    Build(GaugeTypeNumber, [](TGaugeProperties &r) {
        r.Width = 20;
        r.Height = 30;
    });
    // A 20 by 30 record still gives a 64 by 32 window.
    EXPECT_EQ(form->size(), QSize(64, 32));
    EXPECT_EQ(Record().Width, 20) << "the record keeps what the user made";

    // Another kind of visual under the same name is freed first.
    Build(GaugeTypeDial);
    QWidget *dial = form->DialGauge;
    ASSERT_TRUE(dial);
    Build(GaugeTypeLEDBar);
    EXPECT_EQ(form->DialGauge, nullptr);
    EXPECT_EQ(form->findChildren<QWidget *>(QStringLiteral("Gauge_0")).size(), 1);
    EXPECT_EQ(form->Indicator->objectName(), QStringLiteral("Gauge_0"));

    // Types 3, 5 and 6 (and anything else) show an empty window and refresh nothing.
    for (int type : {3, 5, 6, 8}) {
        SetRecord(TGaugeProperties{});
        form->CreateGauge(2, type);
        EXPECT_TRUE(form->isVisible()) << type;
        EXPECT_EQ(form->geometry(), QRect(0, 0, 64, 32)) << type;
        for (QWidget *w : {static_cast<QWidget *>(form->Indicator), static_cast<QWidget *>(form->NumberGauge)})
            if (w) {
                EXPECT_FALSE(w->isVisible()) << type;
            }
        const QString before = form->ValueText->text();
        // Zeroing the counter first means a nonzero value after Feed could only come from this
        // feed.
        form->ReadNumber = 0;
        Feed(77);
        EXPECT_EQ(form->ReadNumber, 0) << type;
        EXPECT_EQ(form->ValueText->text(), before) << type;
    }
}

TEST_F(GaugeWindow, RemoveGauge)
{
    Build(GaugeTypeDial);
    std::vector<int> removed;
    // The callback receives the removed gauge's index. The visual is deleted and the window
    // hidden, but the form itself stays for later reuse.
    form->OnRemoveGauge = [&](int i) { removed.push_back(i); };
    form->RemoveGauge1->trigger();
    EXPECT_EQ(removed, (std::vector<int>{0}));
    EXPECT_EQ(form->DialGauge, nullptr);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->findChildren<TMotoMetr *>().isEmpty());
    // The window is reused for the next gauge of its slot.
    Build(GaugeTypeDial);
    EXPECT_TRUE(form->DialGauge);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(GaugeWindow, MenuEntries)
{
    QStringList captions;
    for (QAction *a : form->PopupMenu1->actions()) captions << a->text();
    // The order of the captions is checked as well, because it is the menu's order.
    EXPECT_EQ(captions, (QStringList{"Gauge Properties", "Remove Gauge", "Show Legend", "Move/Resize/Lock"}));
    EXPECT_FALSE(form->ShowLegend1->isEnabled());
    EXPECT_TRUE(form->MoveResizeLock1->isCheckable());
}

TEST_F(GaugeWindow, MovingAndSizingWriteTheRecordAtTheEnd)
{
    Build(GaugeTypeLEDBar, [](TGaugeProperties &r) {
        r.Left = 100;
        r.Top = 100;
    });
    // Without the border the window does not move.
    SendMouse(form, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton);
    SendMouse(form, QEvent::MouseMove, QPoint(40, 40), Qt::LeftButton);
    SendMouse(form, QEvent::MouseButtonRelease, QPoint(40, 40), Qt::NoButton);
    EXPECT_EQ(form->pos(), QPoint(100, 100));

    // The action is checkable, and triggering it toggles the move and size border. The second
    // trigger at the end turns it off again.
    form->MoveResizeLock1->trigger();
    EXPECT_TRUE(form->SizeMoveBorder());
    test::SaveSnapshot(&host, QStringLiteral("GaugeWindow_MoveResize"));
    // Drag by the caption: the record changes only when the drag ends.
    SendMouse(form, QEvent::MouseButtonPress, QPoint(30, 8), Qt::LeftButton);
    SendMouse(form, QEvent::MouseMove, QPoint(80, 58), Qt::LeftButton);
    EXPECT_EQ(form->pos(), QPoint(150, 150));
    EXPECT_EQ(Record().Left, 100);
    SendMouse(form, QEvent::MouseButtonRelease, QPoint(80, 58), Qt::NoButton);
    TGaugeProperties r = Record();
    EXPECT_EQ(QRect(r.Left, r.Top, r.Width, r.Height), QRect(150, 150, 150, 90));

    // Size by the bottom right corner; the caption shows the size meanwhile.
    const QPoint corner(form->width() - 1, form->height() - 1);
    SendMouse(form, QEvent::MouseButtonPress, corner, Qt::LeftButton);
    SendMouse(form, QEvent::MouseMove, corner + QPoint(30, 20), Qt::LeftButton);
    EXPECT_EQ(form->windowTitle(), QStringLiteral(" Height: 110 Width: 180"));
    SendMouse(form, QEvent::MouseButtonRelease, corner + QPoint(30, 20), Qt::NoButton);
    r = Record();
    EXPECT_EQ(QRect(r.Left, r.Top, r.Width, r.Height), QRect(150, 150, 180, 110));

    // Near the host's edge a moved window snaps to it.
    SendMouse(form, QEvent::MouseButtonPress, QPoint(30, 8), Qt::LeftButton);
    SendMouse(form, QEvent::MouseMove, QPoint(30 - 145, 8), Qt::LeftButton);
    SendMouse(form, QEvent::MouseButtonRelease, QPoint(30 - 145, 8), Qt::NoButton);
    EXPECT_EQ(Record().Left, 0);

    form->MoveResizeLock1->trigger();
    EXPECT_FALSE(form->SizeMoveBorder());
}

TEST_F(GaugeWindow, SettingsDialogRoundTrip)
{
    Build(GaugeTypeDial, [](TGaugeProperties &r) { r.ChannelNumber = 38; });
    std::vector<std::tuple<bool, int, int>> changes;
    form->OnChangeGauge = [&](bool all, uint8_t type, uint8_t index) { changes.emplace_back(all, type, index); };
    {
        // The runner receives the dialog after it has been shown. Setting 3 ticks per interval and
        // applying to all stores the record, so the rebuilt dial has 5 marks × 3 = 15 ticks.
        gaugetest::ScopedModalRunner runner([](QDialog &d) {
            auto &s = dynamic_cast<TGaugeSettingsDialog &>(d);
            EXPECT_NE(dynamic_cast<TfrmGaugeSettings *>(&d), nullptr);
            static_cast<QSpinBox *>(s.Control(QStringLiteral("Number of Ticks")))->setValue(3);
            s.ApplyToAllClick();
        });
        form->GaugeProperties1->trigger();
    }
    EXPECT_EQ(form->DialGauge->Ticks(), 15) << "rebuilt from the stored record";
    EXPECT_TRUE(form->ApplyAll);
    ASSERT_EQ(changes.size(), 1u);
    // The tuple is (apply to all, gauge type, index): a dial has type 2 and this gauge has index
    // 0.
    EXPECT_EQ(changes[0], std::make_tuple(true, 2, 0));
    EXPECT_TRUE(form->findChildren<QDialog *>().isEmpty()) << "the dialog is freed";

    {
        // Closing with Done clears ApplyAll, and the change is reported with all set to false.
        gaugetest::ScopedModalRunner runner([](QDialog &d) { dynamic_cast<TGaugeSettingsDialog &>(d).DoneClick(); });
        form->GaugeProperties1->trigger();
    }
    EXPECT_FALSE(form->ApplyAll);
    EXPECT_EQ(std::get<0>(changes.back()), false);

    // A type without a dialog is only rebuilt.
    TGaugeProperties r = Record();
    // The form itself was built as a dial. The type in the stored record decides both that no
    // dialog opens and what the form becomes.
    r.GaugeType = 5;
    SetRecord(r);
    int runs = 0;
    {
        gaugetest::ScopedModalRunner runner([&](QDialog &) { ++runs; });
        // The click handler is called directly. Because runs stays 0, the modal runner was never
        // used.
        form->GaugeProperties1Click();
    }
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(form->GaugeType, 5);
    EXPECT_EQ(changes.back(), std::make_tuple(false, 5, 0));
}

TEST_F(GaugeWindow, Snapshots)
{
    struct Shot { int32_t type; std::function<void(TGaugeProperties &)> edit; std::vector<double> values; QString name; };
    // Each shot edits a new record of its type. The rows reach a dial with a danger zone and
    // divider, horizontal and vertical LED bars, and the two banded text gauges.
    const std::vector<Shot> shots = {
        {GaugeTypeDial, [](TGaugeProperties &r) { SetRecordText(r.Description, QStringLiteral("RPM x 1000")), r.Max = 8000, r.Percent1 = 6500, r.Percent2 = 8000, r.Divider = 1000, r.NumberofLables = 8, r.NumberofTicks = 5, r.DangerZone = true, r.Width = 220, r.Height = 220; },
         {0, 3450, 7200}, "Dial"},
        {GaugeTypeLEDBar, [](TGaugeProperties &r) { SetRecordText(r.Description, QStringLiteral("Throttle")), r.NumberofTicks = 20, r.Width = 260, r.Height = 70; },
         {0, 42, 85}, "LEDBar"},
        {GaugeTypeLEDBar, [](TGaugeProperties &r) { SetRecordText(r.Description, QStringLiteral("Boost")), r.Vertical = true, r.DrawBorder = true, r.SingleLedMode = false, r.Width = 90, r.Height = 220, r.ShowTextValue = false; },
         {60}, "LEDBarVertical"},
        {GaugeTypeNumber, [](TGaugeProperties &r) { SetRecordText(r.Description, QStringLiteral("Water Temp")), r.ShowTitle = true, r.Min = 10, r.Max = 90, r.ColorZone1 = clRed, r.ColorZone2 = clNavy; },
         {5, 50.25}, "Number"},
        {GaugeTypeSevenSegment, [](TGaugeProperties &r) { SetRecordText(r.Description, QStringLiteral("AFR")), r.ShowTitle = true, r.Min = 10, r.Max = 90, r.ColorZone1 = clLime, r.ColorZone1_Off = 0x002000, r.ColorZone2 = clRed, r.ColorZone2_Off = 0x000020, r.NumberOfDigits = 3; },
         {50, 95.5}, "SevenSegment"},
    };
    // Build rebuilds the same form for every shot. The previous shot's visual is freed each time,
    // as in BoundsTypesWithoutAVisualAndTypeChanges.
    for (const Shot &s : shots) {
        Build(s.type, s.edit);
        for (double v : s.values) {
            Feed(v);
            const QString name = QStringLiteral("GaugeVisual_%1_%2").arg(s.name).arg(v);
            // The gauge draws itself over its whole window, beyond a plain background.
            const QImage shot = test::Grab(form);
            // The grab is in device pixels, so its size is the window's size times the pixel
            // ratio.
            EXPECT_EQ(shot.size(), form->size() * shot.devicePixelRatio()) << name.toStdString();
            EXPECT_TRUE(test::HasContent(shot)) << name.toStdString();
            test::SaveSnapshot(form, name);
        }
    }
}
