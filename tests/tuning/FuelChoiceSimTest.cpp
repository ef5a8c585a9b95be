// Every bound list of the fuel screen, chosen with the mouse and then sent or dropped,
// against the ECU simulator: the ECU and the image never part. The injector list is the
// one whose choice carries more than its own byte (the dead-time table of its preset):
// the table follows a choice sent, with it, and a choice dropped leaves it as it was.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>

#include "EcuImagesFixture.h"
#include "FuelTestUtil.h"
#include "ScriptedDialogs.h"
#include "VykCombo.h"

namespace fuel_choice_sim_test_cases {

using namespace fueltest;
using quillon::ecusim::Space;
using quillon::screens::TScreenFrame;

namespace {

constexpr uint32_t kDeadTimes = 0x13F000 + 3456; // the dead-time table's 11 points in the ECU
constexpr uint32_t kOhms = 0x13F000 + 3485;      // the injector list's byte
// What the table holds before any choice: no preset has these.
constexpr std::array<uint8_t, 11> kTableBefore{40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30};
// The dead times of each injector of the list (items 1 to 10), 7 V to 17 V.
constexpr uint8_t kPresets[10][11] = {
    {11, 8, 5, 3, 2, 2, 1, 1, 1, 1, 1},      {18, 13, 9, 6, 4, 3, 2, 2, 1, 1, 1},
    {20, 15, 11, 8, 5, 5, 3, 3, 2, 1, 1},    {22, 17, 13, 9, 7, 6, 4, 4, 3, 2, 1},
    {26, 19, 14, 11, 8, 7, 6, 5, 4, 3, 2},   {28, 21, 15, 12, 9, 8, 7, 6, 5, 4, 3},
    {30, 23, 16, 13, 10, 9, 8, 7, 6, 5, 4},  {32, 25, 17, 14, 11, 10, 9, 8, 7, 6, 5},
    {34, 27, 18, 15, 12, 11, 10, 9, 8, 7, 6}, {60, 30, 20, 17, 13, 12, 11, 10, 9, 8, 7}};

enum class Settle { Enter, YesOnLeaving, NoOnLeaving, NoOnClosing };

class FuelChoicesOnSimulator : public FilledEcu
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        for (uint32_t c = 0; c < 11; ++c) sim.WriteByte(Space::OnChip, kDeadTimes + c, kTableBefore[c]);
        sim.WriteByte(Space::OnChip, kOhms, 0);
        ASSERT_TRUE(port.GetECUMem(false));
        screen = std::make_unique<TfrmFuelTune>(&port, host.Host());
        screen->ReadECUBuffer();
        screen->resize(1280, 800);
        screen->show();
    }
    void TearDown() override
    {
        screen.reset();
        FilledEcu::TearDown();
    }

    // Shows the pages the list sits on, outermost first; the innermost page control and
    // page are kept for leaving it.
    void ShowPageOf(TVykCombo *Combo)
    {
        std::vector<std::pair<QTabWidget *, QWidget *>> chain;
        for (QWidget *w = Combo; w; w = w->parentWidget())
            if (QWidget *stack = w->parentWidget())
                if (auto *t = qobject_cast<QTabWidget *>(stack->parentWidget()); t && t->indexOf(w) >= 0)
                    chain.emplace_back(t, w);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) it->first->setCurrentWidget(it->second);
        pages = chain.empty() ? nullptr : chain.front().first;
        page = chain.empty() ? nullptr : chain.front().second;
    }
    void LeavePage()
    {
        ASSERT_NE(pages, nullptr);
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i) != page && pages->isTabEnabled(i)) {
                pages->setCurrentIndex(i);
                return;
            }
        FAIL() << "no other page";
    }
    // Opens the list and clicks the item, within the part of its row the list shows (a
    // row can be wider than a narrow list).
    static void ChooseWithTheMouse(TVykCombo *Combo, int Index)
    {
        Combo->showPopup();
        QAbstractItemView *view = Combo->view();
        const QModelIndex item = Combo->model()->index(Index, 0);
        view->scrollTo(item);
        const QPoint at = view->visualRect(item).intersected(view->viewport()->rect()).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_EQ(Combo->ItemIndex(), Index);
    }
    void SettleChoice(TVykCombo *Combo, Settle How)
    {
        switch (How) {
        case Settle::Enter: QTest::keyClick(Combo, Qt::Key_Return); break;
        case Settle::YesOnLeaving:
            dialogs.Answers = {quillon::TMsgResult::Yes};
            LeavePage();
            break;
        case Settle::NoOnLeaving:
            dialogs.Answers = {quillon::TMsgResult::No};
            LeavePage();
            break;
        case Settle::NoOnClosing:
            dialogs.Answers = {quillon::TMsgResult::No};
            screen->hide();
            screen->show();
            break;
        }
    }
    std::vector<uint8_t> EcuTable() { return sim.ReadBytes(Space::OnChip, kDeadTimes, 11); }
    std::vector<uint8_t> ImageTable() const
    {
        return {port.ParameterImage.begin() + (3456 - 3072), port.ParameterImage.begin() + (3456 - 3072 + 11)};
    }

    HostState host;
    quillon::test::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmFuelTune> screen;
    QTabWidget *pages = nullptr;
    QWidget *page = nullptr;
};

} // namespace

TEST_F(FuelChoicesOnSimulator, EveryListChosenAndSentOrDroppedLeavesTheEcuAsTheImage)
{
    std::vector<TVykCombo *> lists;
    for (TVykCombo *c : screen->findChildren<TVykCombo *>())
        if (c->OnWritetoECU) lists.push_back(c);
    ASSERT_GE(lists.size(), 20u);
    int injectorChoices = 0;
    for (const Settle how : {Settle::Enter, Settle::YesOnLeaving, Settle::NoOnLeaving, Settle::NoOnClosing}) {
        const bool sent = how == Settle::Enter || how == Settle::YesOnLeaving;
        for (TVykCombo *combo : lists) {
            SCOPED_TRACE(combo->objectName().toStdString() + (sent ? " sent" : " dropped") + " (way " +
                         std::to_string(int(how)) + ")");
            ShowPageOf(combo);
            if (!combo->isVisible() || !combo->isEnabled()) continue;
            const std::vector<uint8_t> tableBefore = ImageTable();
            const int from = combo->ItemIndex();
            const int count = combo->count();
            ASSERT_GE(count, 2);
            const int to = from < 0 ? count / 2 : (from + std::max(1, count / 2)) % count;
            ChooseWithTheMouse(combo, to);
            EXPECT_TRUE(combo->Unsent());
            EXPECT_EQ(ImageTable(), tableBefore) << "a choice only shown changes no table";
            SettleChoice(combo, how);
            EXPECT_FALSE(combo->Unsent());
            EXPECT_EQ(combo->ItemIndex(), sent ? to : from);
            // The dead-time table: the ECU's is the image's, after every list.
            EXPECT_EQ(EcuTable(), ImageTable());
            if (combo->objectName() == QLatin1String("Ohms")) {
                ++injectorChoices;
                EXPECT_EQ(sim.ReadByte(Space::OnChip, kOhms), sent ? to : from);
                const std::vector<uint8_t> preset(std::begin(kPresets[to - 1]), std::end(kPresets[to - 1]));
                EXPECT_EQ(EcuTable(), sent ? preset : tableBefore);
            } else {
                EXPECT_EQ(EcuTable(), tableBefore);
            }
            ecuCheck.Verify(sim, port);
        }
    }
    EXPECT_EQ(injectorChoices, 4);
}

} // namespace fuel_choice_sim_test_cases
