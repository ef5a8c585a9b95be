// The fuel map adjustments: the re-scale factor and its refusal, the trim folds over
// the whole map, the copies within the receiving map's limits, the breakpoint
// guards, the heading editor's limits and a new grid's ends; the commands through
// the screen's real buttons and menu items.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "FrmCreateGrid.h"
#include "FrmHeadings.h"
#include "FuelAdjust.h"
#include "NumberFormat.h"
#include "FuelTestUtil.h"
#include "ModalRunner.h"
#include "ScriptedDialogs.h"
#include "VYKSpinEdit.h"
#include "VykCombo.h"

using namespace fueltest;
using namespace quillon::tuning;

TEST(FuelAdjustLogic, FactorsLimitsAndNewGridEnds)
{
    EXPECT_EQ(RescaleFactor(100, 80), 1.25);
    EXPECT_EQ(RescaleFactor(100, 0), 0);
    EXPECT_EQ(TrimFactor(200), 2.0);
    EXPECT_EQ(TrimFactor(0), 0);
    EXPECT_EQ(SaturationText(3), "Can not change. This will cause 3 load points to saturate");

    // Columns ascend, rows descend: cell (3, 2) lies between its neighbours; the first
    // column between 0 and the second, proposing its own (it was offered as 0 from 0 to
    // 0, which OK wrote); the last row runs from raw 0 to the row above, proposing its own.
    THeadingAxes a;
    a.ColCount = 5;
    a.RowCount = 4;
    a.ColShown = [](int C) { return 1000.0 * C; };
    a.RowShown = [](int R) { return 100.0 - 20 * R; };
    a.ColMaxShown = 9000;
    a.RowMaxShown = 400;
    a.RowZeroShown = -100;
    TFuelHeadingLimits l = HeadingLimits(a, 3, 2);
    EXPECT_EQ(std::tuple(l.ColMin, l.ColMax, l.ColValue), std::tuple(2000.0, 4000.0, 3000.0));
    EXPECT_EQ(std::tuple(l.RowMin, l.RowMax, l.RowValue), std::tuple(40.0, 80.0, 60.0));
    l = HeadingLimits(a, 4, 1);
    EXPECT_EQ(l.ColMax, 9000);
    EXPECT_EQ(l.RowMax, 400);
    l = HeadingLimits(a, 1, 3);
    EXPECT_EQ(std::tuple(l.ColMin, l.ColMax, l.ColValue), std::tuple(0.0, 2000.0, 1000.0));
    EXPECT_EQ(std::tuple(l.RowMin, l.RowMax, l.RowValue), std::tuple(-100.0, 60.0, 40.0));

    // New grid: the load ranges by firmware and load type, and the ends.
    EXPECT_EQ(NewGridLoadRange(15, 2, 0, puBar, 0.5).Max, 9);
    EXPECT_EQ(NewGridLoadRange(15, 0, 0, puPsi, 0.5).Min, -14.5038);
    EXPECT_EQ(NewGridLoadRange(15, 4, 0, puKPa, 0.25).Max, 250);
    EXPECT_EQ(NewGridLoadRange(14, 0, 3, puKPa, 0.5).Max, 1024);
    struct Case
    {
        uint8_t type;
        double load;
        uint16_t end;
    };
    // kPa at 0.5 a step: pressure types from raw 200 (0 kPa); 900 kPa ends at 2000, not 1900.
    const Case cases[] = {{0, 100, 400}, {1, 100, 400}, {2, 900, 2000}, {3, 50, 100}};
    for (const Case &k : cases) {
        TLoadAxis axis;
        axis.Version = 16;
        axis.LoadType = k.type;
        axis.RowMax = 2047;
        const auto e = NewGridEnds(8000, 32000, k.load, axis, 20, 16, true, true);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Speed, 8000) << "speed breakpoints count rpm";
        EXPECT_EQ(e->Load, k.end) << int(k.type);
    }
    TLoadAxis axis;
    axis.Version = 16;
    axis.LoadType = 3;
    EXPECT_FALSE(NewGridEnds(8000, 32000, 5, axis, 20, 16, true, true)) << "a load step of 0";
    EXPECT_FALSE(NewGridEnds(18, 32000, 100, axis, 20, 16, true, false)) << "a speed step of 0";
    EXPECT_TRUE(NewGridEnds(19, 32000, 100, axis, 20, 16, true, false)) << "a speed step of 1";
    EXPECT_TRUE(NewGridEnds(10, 32000, 100, axis, 20, 16, false, true)) << "speeds not created";
    // The end is the speed asked for, truncated, held at the column maximum.
    const std::pair<double, uint16_t> speeds[] = {{7200, 7200}, {7299.9, 7299}, {32000, 32000}, {40000, 32000}};
    for (const auto &[asked, end] : speeds) EXPECT_EQ(NewGridEnds(asked, 32000, 100, axis, 13, 16, true, true)->Speed, end) << asked;
}

namespace {

class FuelAdjust : public ::testing::Test
{
protected:
    void Make()
    {
        Param(port, LocFuelLoadType) = 1;
        FillMap1(port, 20, 16);
        screen = std::make_unique<TfrmFuelTune>(&port, host.Host());
        S().ReadECUBuffer();
    }
    TfrmFuelTune &S() { return *screen; }
    QAbstractButton *B(const char *Name) { return S().Components.As<QAbstractButton>(QLatin1String(Name)); }
    QAction *Item(const char *Menu, const char *Text)
    {
        for (QAction *a : S().findChild<QMenu *>(QLatin1String(Menu))->actions())
            if (a->text() == QLatin1String(Text)) return a;
        return nullptr;
    }
    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    HostState host;
    std::unique_ptr<TfrmFuelTune> screen;
};

} // namespace

TEST_F(FuelAdjust, ReAdjustByInjectorScaleRefusesSaturation)
{
    Make();
    TVykGrid *map2 = S().LoadGrid2;
    // SpeedButton1 (map 1) stays out of sight.
    EXPECT_TRUE(B("SpeedButton1")->isHidden());
    for (int c = 1; c < map2->ColCount(); ++c)
        for (int r = 1; r < map2->RowCount(); ++r) map2->SetBaseValue(c, r, 100);
    S().PreviousInjectScale2 = 100;
    // New scale 80: f = 1.25; a cell of 210 would saturate: refused with the count.
    Param(port, LocInjectorScale2) = 80;
    map2->SetBaseValue(3, 3, 210);
    B("SpeedButton10")->setEnabled(true);
    B("SpeedButton10")->click();
    EXPECT_EQ(dialogs.Texts().last(), "Can not change. This will cause 1 load points to saturate");
    EXPECT_EQ(map2->GetBaseValue(1, 1), 100);
    EXPECT_TRUE(B("SpeedButton10")->isEnabled());
    map2->SetBaseValue(3, 3, 100);
    B("SpeedButton10")->click();
    EXPECT_EQ(map2->GetBaseValue(1, 1), 125);
    EXPECT_EQ(S().PreviousInjectScale2, 80);
    EXPECT_FALSE(B("SpeedButton10")->isEnabled());
    EXPECT_EQ(S().CurrentGrid(), map2);
    // Scale byte 0: factor 0, every non-zero cell saturates.
    Param(port, LocInjectorScale2) = 0;
    B("SpeedButton10")->setEnabled(true);
    B("SpeedButton10")->click();
    EXPECT_TRUE(dialogs.Texts().last().contains("This will cause 320 load points"));
}

TEST_F(FuelAdjust, AReAdjustWaitingForItsClickSurvivesARebuiltDisplay)
{
    Param(port, LocInjectorScale2) = 100;
    Make();
    TVykGrid *map2 = S().LoadGrid2;
    for (int c = 1; c < map2->ColCount(); ++c)
        for (int r = 1; r < map2->RowCount(); ++r) map2->SetBaseValue(c, r, 100);
    EXPECT_FALSE(B("SpeedButton10")->isEnabled());
    // The tuner lowers map 2's scale to 80 %: written, the button waits.
    S().injectscale2->stepBy(-20);
    ASSERT_EQ(Param(port, LocInjectorScale2), 80);
    EXPECT_TRUE(B("SpeedButton10")->isEnabled());
    // The ECU Setup screen rebuilds the display (a new load source) before the click.
    static_cast<TScreenProtocol &>(S()).SetGridDisplay();
    EXPECT_TRUE(B("SpeedButton10")->isEnabled());
    B("SpeedButton10")->click();
    EXPECT_EQ(map2->GetBaseValue(1, 1), 125) << "the scale typed is folded in";
    EXPECT_FALSE(B("SpeedButton10")->isEnabled());
    // Nothing pending: a rebuilt display leaves the button off.
    static_cast<TScreenProtocol &>(S()).SetGridDisplay();
    EXPECT_FALSE(B("SpeedButton10")->isEnabled());
    // A new read replaces the map and the scale together: nothing waits any more.
    S().injectscale2->stepBy(-10);
    EXPECT_TRUE(B("SpeedButton10")->isEnabled());
    S().ReadECUBuffer();
    EXPECT_FALSE(B("SpeedButton10")->isEnabled());
}

TEST_F(FuelAdjust, TrimFoldsCoverTheWholeMapAndRefuseSaturation)
{
    Make();
    TVykGrid *map1 = S().LoadGrid, *map2 = S().LoadGrid2;
    auto *trim1 = S().Components.As<TVykCombo>("FuelTrim");
    auto *trim2 = S().Components.As<TVykCombo>("fueltrim2");
    // +10 %: every cell of map 1 times 1.10; the trim back to 0 %, the button off.
    trim1->SetItemIndex(110);
    EXPECT_TRUE(B("SpeedButton7")->isEnabled());
    const int before = map1->GetBaseValue(20, 1);
    B("SpeedButton7")->click();
    EXPECT_EQ(map1->GetBaseValue(20, 1), quillon::Round(before * 1.1));
    EXPECT_EQ(trim1->ItemIndex(), 100);
    EXPECT_FALSE(B("SpeedButton7")->isEnabled());
    // -100 %: every cell would become 0: refused.
    trim1->SetItemIndex(0);
    B("SpeedButton7")->click();
    EXPECT_TRUE(dialogs.Texts().last().startsWith("Can not change."));
    EXPECT_EQ(trim1->ItemIndex(), 0);
    // Map 2's fold covers the whole map too, not only the selection.
    for (int c = 1; c < map2->ColCount(); ++c)
        for (int r = 1; r < map2->RowCount(); ++r) map2->SetBaseValue(c, r, 100);
    map2->Grid().SetCurrent(2, 2);
    trim2->SetItemIndex(120);
    B("SpeedButton11")->click();
    EXPECT_EQ(map2->GetBaseValue(2, 2), 120);
    EXPECT_EQ(map2->GetBaseValue(19, 15), 120);
    EXPECT_EQ(trim2->ItemIndex(), 100);
    EXPECT_EQ(port.MapImage[1536 + 48 * 0 + 18], 120);
}

TEST_F(FuelAdjust, CopiesAskFirstAndKeepTheReceiversLimits)
{
    Make();
    TVykGrid *map1 = S().LoadGrid, *map2 = S().LoadGrid2;
    Item("PopupMenu1", "Copy to Map 2")->trigger();
    EXPECT_EQ(dialogs.Texts().last(), "This will overwrite map 2. Do you want to continue?");
    EXPECT_NE(map2->GetBaseValue(1, 1), map1->GetBaseValue(1, 1));
    dialogs.Answers.push_back(quillon::TMsgResult::Yes);
    Item("PopupMenu1", "Copy to Map 2")->trigger();
    EXPECT_EQ(map2->GetBaseValue(20, 16), map1->GetBaseValue(20, 16));
    // Every heading: speeds into speeds, loads into loads.
    for (int c = 1; c < map1->ColCount(); ++c) EXPECT_EQ(map2->GetColumnRange(c), map1->GetColumnRange(c)) << c;
    for (int r = 1; r < map1->RowCount(); ++r) EXPECT_EQ(map2->GetRowRange(r), map1->GetRowRange(r)) << r;
    EXPECT_EQ(map2->Cells(0, 3), map1->Cells(0, 3));
    EXPECT_EQ(port.MapImage[1536 + 19], port.MapImage[19]);
    // Into map 1 with a lower limit: held there.
    map2->SetBaseValue(1, 1, 3);
    map1->SetECU_LowerLimit(10);
    dialogs.Answers.push_back(quillon::TMsgResult::Yes);
    Item("LoadGrid2PopUp", "Copy to Map 1")->trigger();
    EXPECT_EQ(dialogs.Texts().last(), "This will overwrite map 1. Do you want to continue?");
    EXPECT_EQ(map1->GetBaseValue(1, 1), 10);
}

TEST_F(FuelAdjust, InsertAndDeleteGuardsOnMap1)
{
    Make();
    TVykGrid *map1 = S().LoadGrid;
    const int cols = map1->ColCount(), rows = map1->RowCount();
    // The first data column has none left of it to go (said before any question); the
    // question names the heading.
    map1->Grid().SetCurrent(1, 5);
    map1->DeleteColleft(1);
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("There is no column left of this one to remove")});
    EXPECT_EQ(map1->ColCount(), cols);
    map1->Grid().SetCurrent(3, 5);
    Item("PopupMenu1", "Delete Column")->trigger();
    EXPECT_EQ(dialogs.Texts().last(), "Do you want to remove the " + map1->Cells(3, 0) + " Column ");
    EXPECT_EQ(map1->ColCount(), cols);
    Item("PopupMenu1", "Insert Column")->trigger();
    EXPECT_EQ(dialogs.Texts().last(),
              "Do you want to insert a new column between " + map1->Cells(2, 0) + " and " + map1->Cells(3, 0));
    map1->insertColright(1);
    EXPECT_EQ(dialogs.Texts().last(), "Can not insert before the first column");
    // Above the top row: half of the row maximum above raw 200.
    map1->SetECU_RowMaxValue(1023);
    map1->insertrowDown(1);
    EXPECT_EQ(dialogs.Texts().last(), "Do you want to insert a new row between 411 and " + map1->Cells(0, 1));
    // A column whose speed heading is 0 cannot be removed.
    map1->SetColumnRange(2, 0);
    map1->DeleteColleft(3);
    EXPECT_EQ(dialogs.Texts().last(), "This column can not be removed");
    // Yes: the column goes from map 1 and from the cam maps on its axes.
    map1->SetColumnRange(2, 1000);
    dialogs.Answers.push_back(quillon::TMsgResult::Yes);
    map1->DeleteColleft(3);
    EXPECT_EQ(map1->ColCount(), cols - 1);
    EXPECT_EQ(S().ICamGrid->ColCount(), S().LoadGrid->ColCount());
    EXPECT_EQ(map1->RowCount(), rows);
}

TEST_F(FuelAdjust, HeadingsAndANewGridThroughTheirDialogs)
{
    Make();
    TVykGrid *map1 = S().LoadGrid;
    map1->Grid().SetCurrent(4, 16);
    double colMin = 0, colMax = 0, rowMin = 0, rowMax = 0;
    QString colText, rowText;
    const quillon::bound::TScopedModalRunner runner([&](QDialog &D) {
        if (auto *h = qobject_cast<TfrmHeadings *>(&D)) {
            colText = h->RxSpinEdit1->text();
            rowText = h->RxSpinEdit2->text();
            colMin = h->RxSpinEdit1->minimum();
            colMax = h->RxSpinEdit1->maximum();
            rowMin = h->RxSpinEdit2->minimum();
            rowMax = h->RxSpinEdit2->maximum();
            h->RxSpinEdit1->setValue(2100);
            D.accept();
        } else if (auto *g = qobject_cast<TfrmCreateGrid *>(&D)) {
            g->CheckBox2->setChecked(true);
            g->RxSpinEdit3->setValue(11);
            g->RxSpinEdit4->setValue(100);
            D.accept();
        }
    });
    // Double click on map 1: between its neighbours; the last row up to the row above;
    // the values as the grid's headings show them.
    const QString rowShown = map1->Cells(0, 16).section(QLatin1Char(' '), 0, 0);
    const QString colShown = map1->Cells(4, 0).section(QLatin1Char(' '), 0, 0);
    map1->OnDblClick();
    EXPECT_EQ(rowText, rowShown);
    EXPECT_EQ(colText, colShown);
    EXPECT_EQ(colMin, 1500);
    EXPECT_EQ(colMax, 2500);
    EXPECT_EQ(rowMin, LoadHeadingShown({16, 1, 0, 0.5, map1->ECU_RowMaxValue()}, 0));
    EXPECT_EQ(rowMax, LoadHeadingShown({16, 1, 0, 0.5, map1->ECU_RowMaxValue()}, map1->GetRowRange(15)));
    EXPECT_EQ(map1->GetColumnRange(4), 2100);
    EXPECT_EQ(port.MapImage[15424 + 6] | port.MapImage[15424 + 7] << 8, 2100);
    // A new grid of 11 rows up to 100 kPa: raw 400 on top.
    Item("PopupMenu1", "Create New Tuning Grid")->trigger();
    EXPECT_EQ(map1->RowCount(), 12);
    EXPECT_EQ(map1->GetRowRange(1), 400);
}

// A heading typed outside its neighbours is refused with the range and the dialog stays
// open; nothing changes until a value within the range is typed.
TEST_F(FuelAdjust, AHeadingTypedOutsideItsNeighboursIsRefusedWithTheRange)
{
    Make();
    TVykGrid *map1 = S().LoadGrid;
    map1->Grid().SetCurrent(4, 16);
    const uint16_t before = map1->GetColumnRange(4);
    const auto image = [&] { return port.MapImage[15424 + 6] | port.MapImage[15424 + 7] << 8; };
    const int imageBefore = image();
    quillon::test::ScriptedDialogs dialogs;
    struct Case
    {
        const char *typed;
        const char *message;  // empty: taken
    };
    // 1500 and 2500 are the neighbours; the ends themselves are taken.
    const Case cases[] = {{"900", "Enter a value from 1500 to 2500"},
                          {"2501", "Enter a value from 1500 to 2500"},
                          {"-1", "Enter a value from 1500 to 2500"}};
    for (const Case &c : cases) {
        dialogs.Messages.clear();
        bool stayedOpen = false;
        {
            const quillon::bound::TScopedModalRunner runner([&](QDialog &D) {
                auto *h = qobject_cast<TfrmHeadings *>(&D);
                ASSERT_NE(h, nullptr);
                h->RxSpinEdit1->setFocus();
                h->RxSpinEdit1->selectAll();
                QTest::keyClicks(h->RxSpinEdit1, QString::fromLatin1(c.typed));
                h->BitBtn1->click();
                stayedOpen = D.result() != QDialog::Accepted;
                h->BitBtn2->click();
            });
            map1->OnDblClick();
        }
        EXPECT_TRUE(stayedOpen) << c.typed;
        EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromLatin1(c.message)}) << c.typed;
        EXPECT_EQ(map1->GetColumnRange(4), before) << c.typed;
        EXPECT_EQ(image(), imageBefore) << c.typed;
    }
    // Refused first, then a good value typed over it: that one is taken.
    dialogs.Messages.clear();
    {
        const quillon::bound::TScopedModalRunner runner([&](QDialog &D) {
            auto *h = qobject_cast<TfrmHeadings *>(&D);
            ASSERT_NE(h, nullptr);
            h->RxSpinEdit1->setFocus();
            h->RxSpinEdit1->selectAll();
            QTest::keyClicks(h->RxSpinEdit1, QStringLiteral("900"));
            h->BitBtn1->click();
            h->RxSpinEdit1->selectAll();
            QTest::keyClicks(h->RxSpinEdit1, QStringLiteral("2500"));
            h->BitBtn1->click();
        });
        map1->OnDblClick();
    }
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Enter a value from 1500 to 2500")});
    EXPECT_EQ(map1->GetColumnRange(4), 2500);
    EXPECT_EQ(image(), 2500);
}
