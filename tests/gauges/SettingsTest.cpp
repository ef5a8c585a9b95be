// The four settings dialogs: loading and storing as plain functions over their
// tables, then the dialogs themselves: every way of closing stores, no channel
// refuses to close, "Apply to All Gauges", colour drag and drop.

#include "GaugeTestUtil.h"

#include "GaugeSettingsDialogs.h"
#include "GuiTestUtil.h"
#include "ScriptedDialogs.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

using namespace quillon;
using namespace quillon::gauges;

namespace {

// Returns the index of the row whose label matches exactly. On a miss it records a non-fatal
// failure and returns 0, so the test goes on but reads and writes row 0 instead.
size_t Row(const TSettingsTable &t, const QString &label)
{
    for (size_t i = 0; i < t.Rows.size(); ++i)
        if (t.Rows[i].Label == label) return i;
    ADD_FAILURE() << "no row " << label.toStdString();
    return 0;
}

// Builds a record of the given type from its defaults at position 10,20, titled "RPM". The default
// channel 38 is entry 3 of the sample list, so a loaded dialog starts with "Engine Speed" chosen.
TGaugeProperties NewGauge(int32_t type, int32_t channel = 38)
{
    TGaugeProperties r;
    FillNewGaugeDefaults(r, type, 10, 20);
    r.ChannelNumber = channel;
    SetRecordText(r.Description, QStringLiteral("RPM"));
    return r;
}

// Parses the sample list anew on each call. The tests rely on its layout: entry 0 has value 0,
// entry 1 is "AFR 1" with value 1, entry 2 has value 4, entry 3 is "Engine Speed" with value 38,
// and entry 4 has a name longer than 20 characters. Neither 39 nor 99 appears.
std::vector<TChannelEntry> Channels() { return ParseChannelList(gaugetest::SampleChannels()); }

} // namespace

TEST(GaugeSettings, ChannelPickerEntries)
{
    // Each entry is split at its first '=' only, so "A=B=3" gives name "A" and value "B=3". An
    // entry with no '=' keeps an empty value.
    const auto e = ParseChannelList({"Engine Speed=38", "Odd", "A=B=3"});
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].Name, QStringLiteral("Engine Speed"));
    EXPECT_EQ(e[0].Value, QStringLiteral("38"));
    EXPECT_EQ(e[1].Value, QString());
    EXPECT_EQ(e[2].Name, QStringLiteral("A"));
    EXPECT_EQ(e[2].Value, QStringLiteral("B=3"));
    // FindChannel matches the entry's value against the channel number and returns that entry's
    // index. It returns -1 when no entry matches, as for 39.
    EXPECT_EQ(FindChannel(Channels(), 38), 3);
    EXPECT_EQ(FindChannel(Channels(), 0), 0);
    EXPECT_EQ(FindChannel(Channels(), 39), -1);
}

TEST(GaugeSettings, DialLoadsAndStoresItsFields)
{
    // LoadSettings returns one value per row of the table in the same order, so v[Row(t, label)]
    // addresses the value shown by that row.
    const TSettingsTable t = DialSettingsTable();
    TGaugeProperties r = NewGauge(GaugeTypeDial);
    auto v = LoadSettings(t, r, Channels());
    EXPECT_EQ(v[Row(t, "Maximum Value")].Number, 100);
    EXPECT_EQ(v[Row(t, "Number of Lables")].Number, 5);
    EXPECT_EQ(v[Row(t, "Channel")].ChannelIndex, 3);
    EXPECT_EQ(v[Row(t, "Gauge Title")].Text, QStringLiteral("RPM"));
    EXPECT_EQ(v[Row(t, "Number Formating")].Text, QStringLiteral("####0"));
    EXPECT_EQ(v[Row(t, "Needle Colour")].Colour, clGaugeOrange);
    EXPECT_EQ(v[Row(t, "Face Colour")].Colour, clBlack); // TickColor

    // These values check how each field is stored. Min and Max keep their fractions, while both
    // danger-zone ends are cut to whole numbers: 6500.7 becomes 6500 and 8000.9 becomes 8000.
    v[Row(t, "Minimum Value")].Number = 500;
    v[Row(t, "Maximum Value")].Number = 8000.5;
    v[Row(t, "Start of Danger Zone")].Number = 6500.7;
    v[Row(t, "End of Danger Zone")].Number = 8000.9;
    v[Row(t, "Divider")].Number = 0.5; // raised to 1
    v[Row(t, "Number of Lables")].Number = 8;
    v[Row(t, "Number of Ticks")].Number = 4;
    // The stored channel is the chosen entry's value, not its index: entry 2 stores channel 4.
    v[Row(t, "Channel")].ChannelIndex = 2;
    v[Row(t, "Number Formating")].Text = QStringLiteral("#####0.000000"); // 13 characters: cut to 12
    v[Row(t, "Gauge Title")].Text = QStringLiteral("  Water  ");
    v[Row(t, "Show Value as Text")].Checked = false;
    v[Row(t, "Show Danger Zones")].Checked = false;
    v[Row(t, "Danger Colour")].Colour = clYellow;
    v[Row(t, "Face Colour")].Colour = clNavy;
    v[Row(t, "Background Colour")].Colour = clWhite;
    v[Row(t, "Text Colour")].Colour = clMaroon;
    v[Row(t, "Face Border Colour")].Colour = clTeal;
    v[Row(t, "Needle Colour")].Colour = clFuchsia;
    v[Row(t, "Gauge Layer")].Number = 3;
    // StoreSettings returns true once the chosen entry resolves to a numeric channel. Only then is
    // the record written.
    ASSERT_TRUE(StoreSettings(t, v, Channels(), r));
    EXPECT_EQ(r.Min, 500.0f);
    EXPECT_EQ(r.Max, 8000.5f);
    EXPECT_EQ(r.Percent1, 6500.0f);
    EXPECT_EQ(r.Percent2, 8000.0f);
    EXPECT_EQ(r.Divider, 1.0f);
    EXPECT_EQ(r.NumberofLables, 8);
    EXPECT_EQ(r.NumberofTicks, 4);
    EXPECT_EQ(r.ChannelNumber, 4);
    EXPECT_EQ(RecordText(r.NumberFormat), QStringLiteral("#####0.00000"));
    EXPECT_EQ(RecordText(r.Description), QStringLiteral("Water"));
    EXPECT_FALSE(r.ShowTextValue);
    EXPECT_FALSE(r.DangerZone);
    // This maps the colour rows to record fields: Danger to ColorZone1, Face to TickColor,
    // Background to BackColor, Text to TextColor, Face Border to BorderColor and Needle to
    // ColorZone4.
    EXPECT_EQ((std::array{r.ColorZone1, r.TickColor, r.BackColor, r.TextColor, r.BorderColor, r.ColorZone4}),
              (std::array<TColor, 6>{clYellow, clNavy, clWhite, clMaroon, clTeal, clFuchsia}));
    EXPECT_EQ(r.Layer, 3);
}

TEST(GaugeSettings, IndicatorNumberAndSegmentFields)
{
    {
        const TSettingsTable t = IndicatorSettingsTable();
        TGaugeProperties r = NewGauge(GaugeTypeLEDBar);
        // A Divider of 7 is set before loading. It is still stored as 1, so the indicator dialog
        // writes 1 no matter what the record held.
        r.Divider = 7;
        auto v = LoadSettings(t, r, Channels());
        EXPECT_EQ(v[Row(t, "Number of Leds")].Number, 10);
        EXPECT_EQ(v[Row(t, "Led Contrast")].Number, 9);
        // Minimum 12.3456 is stored as 12.35 and zone end 33.333 as 33.33. The indicator's number
        // fields keep two decimals, rounded.
        v[Row(t, "Minimum Value")].Number = 12.3456; // two decimals
        v[Row(t, "End of Color Zone 1")].Number = 33.333;
        v[Row(t, "Single LED mode")].Checked = true;
        v[Row(t, "Vertical Gauge")].Checked = true;
        v[Row(t, "Show Frame")].Checked = true;
        v[Row(t, "Zone 3 On Color")].Colour = clBlue;
        v[Row(t, "Number Formating")].Text = QStringLiteral("0.0");
        ASSERT_TRUE(StoreSettings(t, v, Channels(), r));
        EXPECT_FLOAT_EQ(r.Min, 12.35f);
        EXPECT_FLOAT_EQ(r.Percent1, 33.33f);
        EXPECT_EQ(r.Divider, 1.0f);
        EXPECT_TRUE(r.SingleLedMode);
        EXPECT_TRUE(r.Vertical);
        EXPECT_TRUE(r.DrawBorder);
        EXPECT_EQ(r.ColorZone3, clBlue);
        EXPECT_EQ(RecordText(r.NumberFormat), QStringLiteral("0.0"));
    }
    {
        const TSettingsTable t = NumberSettingsTable();
        TGaugeProperties r = NewGauge(GaugeTypeNumber);
        // Percent2 starts at 9 but is stored as 0. The number dialog also writes the format
        // "####0.00" although no row edited it.
        r.Percent2 = 9;
        r.ColorZone3 = clAqua; // no control shows these: stored unchanged
        r.ColorZone2_Off = clTeal;
        auto v = LoadSettings(t, r, Channels());
        v[Row(t, "Max Danger")].Number = 90;
        v[Row(t, "Min Danger")].Number = 10;
        v[Row(t, "Gauge Color")].Colour = clLime;
        ASSERT_TRUE(StoreSettings(t, v, Channels(), r));
        EXPECT_EQ(r.Max, 90.0f);
        EXPECT_EQ(r.Min, 10.0f);
        EXPECT_EQ(r.ColorZone2, clLime);
        EXPECT_EQ(r.Percent2, 0.0f);
        EXPECT_EQ(r.ColorZone3, clAqua);
        EXPECT_EQ(r.ColorZone2_Off, clTeal);
        EXPECT_EQ(RecordText(r.NumberFormat), QStringLiteral("####0.00"));
    }
    {
        const TSettingsTable t = SegmentSettingsTable();
        TGaugeProperties r = NewGauge(GaugeTypeSevenSegment);
        // The format "0" set here does not survive: the segment dialog stores "##0.00". "Show
        // Leading Zeros" lands in SingleLedMode, the danger outline in ColorZone3_Off and the
        // normal off colour in ColorZone1_Off.
        SetRecordText(r.NumberFormat, QStringLiteral("0"));
        auto v = LoadSettings(t, r, Channels());
        EXPECT_EQ(v[Row(t, "Number of Digits")].Number, 5);
        v[Row(t, "Number of Digits")].Number = 3;
        v[Row(t, "Number of Decimals")].Number = 1;
        v[Row(t, "Show Leading Zeros")].Checked = true;
        v[Row(t, "Danger Outline Color")].Colour = clYellow;
        v[Row(t, "Normal Off Color")].Colour = clDkGray;
        ASSERT_TRUE(StoreSettings(t, v, Channels(), r));
        EXPECT_EQ(r.NumberOfDigits, 3);
        EXPECT_EQ(r.NumberOfDecimals, 1);
        EXPECT_TRUE(r.SingleLedMode);
        EXPECT_EQ(r.ColorZone3_Off, clYellow);
        EXPECT_EQ(r.ColorZone1_Off, clDkGray);
        EXPECT_EQ(RecordText(r.NumberFormat), QStringLiteral("##0.00"));
        EXPECT_EQ(r.LEDContrast, 1);
        EXPECT_EQ(r.Percent2, 0.0f);
    }
}

TEST(GaugeSettings, TitleRule)
{
    // Typed titles are trimmed and cut to 20 characters. "Twenty-one characters" has 21 and loses
    // its final "s". A blank title takes the chosen channel's name, also cut to 20.
    struct Case { QString typed; int channel; QString stored; };
    const Case table[] = {
        {"  Oil  ", 1, "Oil"},
        {"", 1, "AFR 1"},
        {"   ", 3, "Engine Speed"},
        {"", 4, "A very long channel "}, // the channel's name, first 20 characters
        {"Twenty-one characters", 1, "Twenty-one character"},
    };
    for (const TSettingsTable &t : {DialSettingsTable(), IndicatorSettingsTable(), NumberSettingsTable(),
                                    SegmentSettingsTable()}) {
        // The title row is found by its kind, not its label, so the same check runs over all four
        // tables. If no row has that kind, row 0 is used.
        const size_t title = [&] {
            for (size_t i = 0; i < t.Rows.size(); ++i)
                if (t.Rows[i].Kind == TSettingKind::Title) return i;
            return size_t(0);
        }();
        for (const Case &c : table) {
            // A dial record serves every table, because the title rule is checked on the stored
            // Description alone.
            TGaugeProperties r = NewGauge(GaugeTypeDial);
            auto v = LoadSettings(t, r, Channels());
            v[title].Text = c.typed;
            v[Row(t, "Channel")].ChannelIndex = c.channel;
            ASSERT_TRUE(StoreSettings(t, v, Channels(), r));
            EXPECT_EQ(RecordText(r.Description), c.stored) << t.Heading.toStdString() << " '" << c.typed.toStdString() << "'";
        }
    }
}

TEST(GaugeSettings, NoChannelStoresNothing)
{
    for (const TSettingsTable &t : {DialSettingsTable(), IndicatorSettingsTable(), NumberSettingsTable(),
                                    SegmentSettingsTable()}) {
        // Channel 99 matches no entry, so the picker loads with index -1.
        TGaugeProperties r = NewGauge(GaugeTypeDial, 99); // not in the list
        auto v = LoadSettings(t, r, Channels());
        EXPECT_EQ(v[Row(t, "Channel")].ChannelIndex, -1) << t.Heading.toStdString();
        // Every value is scrambled so that any partial write would change the record. The byte
        // comparison after a refused store proves that nothing was written.
        for (TSettingValue &x : v) x.Number = 3, x.Checked = !x.Checked, x.Colour = clYellow;
        const auto before = r.ToBytes();
        EXPECT_FALSE(StoreSettings(t, v, Channels(), r));
        EXPECT_EQ(r.ToBytes(), before) << t.Heading.toStdString();
        // An entry whose value is no number is no channel either.
        v[Row(t, "Channel")].ChannelIndex = 0;
        // An entry whose value is "x" gives no numeric channel. The store is refused even with
        // index 0 chosen, and the record stays byte-identical.
        EXPECT_FALSE(StoreSettings(t, v, ParseChannelList({"Broken=x"}), r));
        EXPECT_EQ(r.ToBytes(), before);
    }
}

TEST(GaugeSettings, WhatADialogStoresKeepsToTheGaugeSchema)
{
    // Every control at either end of what it takes (numbers as far as their edit
    // goes, texts past their fields), with each channel: the record stored is one a
    // file may hold, so a screen saved from it opens again.
    const std::pair<int32_t, TSettingsTable> dialogs[] = {{GaugeTypeDial, DialSettingsTable()},
                                                          {GaugeTypeLEDBar, IndicatorSettingsTable()},
                                                          {GaugeTypeNumber, NumberSettingsTable()},
                                                          {GaugeTypeSevenSegment, SegmentSettingsTable()}};
    // The test covers four dialogs, both extremes and every channel index. Number rows get plus or
    // minus 1e9, Integer rows their table bounds, and texts 40 '#' or nothing. Colours get white
    // or clBtnFace, and every check box is flipped. Each problem CheckGaugeRecord reports becomes
    // a separate failure.
    for (const auto &[type, t] : dialogs)
        for (const bool top : {false, true})
            for (int channel = 0; channel < int(Channels().size()); ++channel) {
                SCOPED_TRACE(t.Heading.toStdString() + (top ? ", top" : ", bottom") + ", channel " + std::to_string(channel));
                TGaugeProperties r = NewGauge(type);
                auto v = LoadSettings(t, r, Channels());
                for (size_t i = 0; i < t.Rows.size(); ++i) {
                    const TSettingRow &row = t.Rows[i];
                    if (row.Kind == TSettingKind::Number) v[i].Number = top ? 1e9 : -1e9;
                    if (row.Kind == TSettingKind::Integer) v[i].Number = top ? row.Maximum : row.Minimum;
                    if (row.Kind == TSettingKind::Text || row.Kind == TSettingKind::Title)
                        v[i].Text = top ? QString(40, QLatin1Char('#')) : QString();
                    if (row.Kind == TSettingKind::Channel) v[i].ChannelIndex = channel;
                    if (row.Kind == TSettingKind::Colour) v[i].Colour = top ? clWhite : clBtnFace;
                    v[i].Checked = top;
                }
                ASSERT_TRUE(StoreSettings(t, v, Channels(), r));
                for (const TGaugeFieldProblem &p : CheckGaugeRecord(r)) ADD_FAILURE() << p.Text().toStdString();
            }
}

// ---------------------------------------------------------------- the dialogs

class SettingsDialog : public ::testing::Test
{
protected:
    // Members are built in declaration order, so the sample channel list below is installed after
    // the port sets its own.
    TVykComPort port; // made first: it sets the channel list of its model
    gaugetest::ScopedChannelList channels{gaugetest::SampleChannels()};
    // Collects the messages the dialogs would show, so tests can count them in Messages without
    // any window appearing.
    test::ScriptedDialogs dialogs;
    gaugetest::Image img;

    // This is a view of screen 1, slot 0 of the image. A dialog given it writes straight into img,
    // so img.Read sees what was stored.
    TGaugeRecordView Slot() { return img.Slot(1, 0); }
};

TEST_F(SettingsDialog, EachDialogShowsItsRecord)
{
    struct Case { int32_t type; const char *heading; const char *snapshot; const char *colourLabel; };
    const Case table[] = {
        {GaugeTypeDial, "Dial Gauge Properties", "GaugeSettings_Dial", "Needle Colour"},
        {GaugeTypeLEDBar, "Indicator Gauge Properties", "GaugeSettings_Indicator", "Zone 1 On Color"},
        {GaugeTypeNumber, "Number Gauge Properties", "GaugeSettings_Number", "Danger Color"},
        {GaugeTypeSevenSegment, "Segment Gauge Properties", "GaugeSettings_Segment", "Danger Outline Color"},
    };
    for (const Case &c : table) {
        img.Write(1, 0, NewGauge(c.type));
        // Each gauge type gets its own dialog. Type 3 is not one of the four, and the factory
        // returns null for it (checked at the end).
        std::unique_ptr<TGaugeSettingsDialog> d(CreateGaugeSettingsDialog(c.type, nullptr));
        ASSERT_TRUE(d);
        d->GaugeParameters = Slot();
        d->show();
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Gauge Properties"));
        EXPECT_EQ(d->Table().Heading, QString::fromLatin1(c.heading));
        bool headingShown = false;
        for (QLabel *l : d->findChildren<QLabel *>()) headingShown |= l->text() == QString::fromLatin1(c.heading);
        EXPECT_TRUE(headingShown) << c.heading;
        // Control looks up a row's widget by its label. The combo holds all five sample entries
        // and shows the loaded channel 38 as "Engine Speed".
        auto *combo = qobject_cast<QComboBox *>(d->Control(QStringLiteral("Channel")));
        ASSERT_TRUE(combo);
        EXPECT_EQ(combo->count(), 5);
        EXPECT_EQ(combo->currentText(), QStringLiteral("Engine Speed"));
        test::SaveSnapshot(d.get(), QString::fromLatin1(c.snapshot));
        // The colours: a page of their own, or (the dial) the sub-page the dialog opens
        // on. Only a page that changes the view gets a picture of its own.
        const bool openedOnColours = d->ColourPicker(QString::fromLatin1(c.colourLabel))->isVisible();
        const QImage opened = test::Grab(d.get());
        d->ShowPageOf(QString::fromLatin1(c.colourLabel));
        ASSERT_TRUE(d->ColourPicker(QString::fromLatin1(c.colourLabel))->isVisible());
        const QImage colours = test::Grab(d.get());
        EXPECT_TRUE(test::HasContent(colours));
        if (!openedOnColours) {
            EXPECT_NE(colours, opened) << c.heading;
            test::SaveSnapshot(d.get(), QString::fromLatin1(c.snapshot) + QStringLiteral("_Colours"));
        }
        // Done both hides the dialog and accepts it. No message box may appear for a record with a
        // valid channel.
        d->DoneClick();
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_EQ(CreateGaugeSettingsDialog(3, nullptr), nullptr);
}

TEST_F(SettingsDialog, EveryWayOfClosingStoresTheSame)
{
    // One edit, then Done, the close box, Escape or "Apply to All Gauges".
    enum Way { Done, CloseBox, Escape, ApplyAll };
    // Each record serializes to 768 bytes. All four must match, so the way of closing leaves no
    // trace of its own in the stored record.
    std::vector<std::array<uint8_t, 768>> stored;
    for (Way way : {Done, CloseBox, Escape, ApplyAll}) {
        img.Write(1, 0, NewGauge(GaugeTypeDial));
        TfrmGaugeSettings d(nullptr);
        d.GaugeParameters = Slot();
        d.show();
        EXPECT_FALSE(d.ApplyToAll);
        // The casts rely on Control returning the widget kind of that row: a spin box for Integer
        // rows and a line edit for the title.
        static_cast<QSpinBox *>(d.Control(QStringLiteral("Number of Ticks")))->setValue(25);
        static_cast<QLineEdit *>(d.Control(QStringLiteral("Gauge Title")))->setText(QStringLiteral("Boost"));
        switch (way) {
        case Done: d.DoneClick(); break;
        case CloseBox: d.close(); break;
        case Escape: d.reject(); break;
        case ApplyAll: d.ApplyToAllClick(); break;
        }
        // Every way, including Escape, hides the dialog and stores the edits. Only "Apply to All
        // Gauges" sets ApplyToAll.
        EXPECT_FALSE(d.isVisible()) << way;
        EXPECT_EQ(d.ApplyToAll, way == ApplyAll) << way;
        const TGaugeProperties r = img.Read(1, 0);
        EXPECT_EQ(r.NumberofTicks, 25) << way;
        EXPECT_EQ(RecordText(r.Description), QStringLiteral("Boost")) << way;
        stored.push_back(r.ToBytes());
    }
    for (const auto &s : stored) EXPECT_EQ(s, stored.front());
}

TEST_F(SettingsDialog, NoChannelRefusesToClose)
{
    // Channel 99 is not in the list, so the combo loads with no selection.
    TGaugeProperties r = NewGauge(GaugeTypeNumber, 99); // a channel the list does not have
    img.Write(1, 0, r);
    const std::vector<uint8_t> before(Slot().begin(), Slot().end());
    TfrmNumberSettings d(nullptr);
    d.GaugeParameters = Slot();
    d.show();
    auto *combo = static_cast<QComboBox *>(d.Control(QStringLiteral("Channel")));
    EXPECT_EQ(combo->currentIndex(), -1);
    static_cast<QDoubleSpinBox *>(d.Control(QStringLiteral("Max Danger")))->setValue(55);
    d.ColourPicker(QStringLiteral("Danger Color"))->SetColour(clYellow);

    // Both Apply-to-All and the close box are refused while no channel is chosen. The dialog stays
    // visible, ApplyToAll stays false, and one message is shown per attempt, giving two in all.
    d.ApplyToAllClick();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.CloseRefused());
    EXPECT_FALSE(d.ApplyToAll);
    d.close();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(std::vector<uint8_t>(Slot().begin(), Slot().end()), before) << "nothing stored, not even Max";
    ASSERT_EQ(dialogs.Messages.size(), 2u);
    EXPECT_EQ(dialogs.Messages[0].Text, NoChannelMessage());

    // Choosing entry 1 stores channel 1. The earlier edits were held in the controls and are now
    // stored with it: Max 55, and Danger Color as ColorZone1.
    combo->setCurrentIndex(1); // a channel chosen: it closes and stores everything
    d.DoneClick();
    EXPECT_FALSE(d.isVisible());
    r = img.Read(1, 0);
    EXPECT_EQ(r.ChannelNumber, 1);
    EXPECT_EQ(r.Max, 55.0f);
    EXPECT_EQ(r.ColorZone1, clYellow);
}

TEST_F(SettingsDialog, ColourDragAndDrop)
{
    img.Write(1, 0, NewGauge(GaugeTypeDial));
    TfrmGaugeSettings d(nullptr);
    d.GaugeParameters = Slot();
    d.show();
    // A new dial's danger picker starts red and its needle picker starts at clGaugeOrange.
    TColourPicker *danger = d.ColourPicker(QStringLiteral("Danger Colour"));
    TColourPicker *needle = d.ColourPicker(QStringLiteral("Needle Colour"));
    ASSERT_TRUE(danger && needle);
    EXPECT_EQ(danger->Colour(), clRed);
    EXPECT_EQ(needle->Colour(), clGaugeOrange);

    // Only a colour picker of this dialog is accepted as a source.
    TfrmGaugeSettings other(nullptr);
    // A drop source counts only if it is a picker of this same dialog. A picker from another
    // dialog, a plain label and null are all rejected.
    QLabel label;
    EXPECT_TRUE(d.AcceptsColourDrop(danger));
    EXPECT_FALSE(d.AcceptsColourDrop(other.ColourPicker(QStringLiteral("Danger Colour"))));
    EXPECT_FALSE(d.AcceptsColourDrop(&label));
    EXPECT_FALSE(d.AcceptsColourDrop(nullptr));

    // The drag copies the source picker's colour into DragColour, and the drop assigns it to the
    // target. Done then stores the needle colour as ColorZone4.
    d.BeginColourDrag(danger);
    EXPECT_EQ(d.DragColour, clRed);
    d.DropColour(needle);
    EXPECT_EQ(needle->Colour(), clRed);
    d.DoneClick();
    EXPECT_EQ(img.Read(1, 0).ColorZone4, clRed) << "the needle takes the danger colour";
}
