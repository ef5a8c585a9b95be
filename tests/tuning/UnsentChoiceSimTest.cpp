// A bound list's choice made with the mouse writes nothing by itself and shows in red
// until Enter or the screen writes it. Such a choice is never lost or taken for the
// ECU's value: the screen counts it, and leaving its page or the screen asks whether to
// send it (the ECU then holds it) or to show the ECU's value again. Fuel and ignition
// screens against the ECU simulator.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTabWidget>
#include <QTest>

#include <memory>

#include "EcuImagesFixture.h"
#include "FuelTestUtil.h"
#include "IgnitionTune.h"
#include "ScriptedDialogs.h"
#include "VykCombo.h"

namespace unsent_choice_sim_test_cases {

using namespace fueltest;
using quillon::ecusim::Space;
using quillon::screens::TScreenFrame;

namespace {

struct BoundList
{
    bool Fuel;
    const char *Name;
    quillon::accessors::RowId Row;
};

class UnsentChoiceOnSimulator : public FilledEcu, public ::testing::WithParamInterface<BoundList>
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        sim.WriteByte(Space::OnChip, EcuAddress(GetParam().Row), 100);  // 0 %
        ASSERT_TRUE(port.GetECUMem(false));
        if (GetParam().Fuel) {
            auto *fuel = new TfrmFuelTune(&port, host.Host());
            screen.reset(fuel);
            fuel->ReadECUBuffer();
        } else {
            auto *ignition = new TfrmIgnitionTune(&port);
            screen.reset(ignition);
            ignition->ReadECUBuffer();
        }
        screen->resize(1280, 800);
        screen->show();
        combo = screen->findChild<TVykCombo *>(QLatin1String(GetParam().Name));
        ASSERT_NE(combo, nullptr);
        // The page control and page the list sits on.
        for (QWidget *w = combo; w && !pages; w = w->parentWidget())
            if (QWidget *stack = w->parentWidget())
                if (auto *t = qobject_cast<QTabWidget *>(stack->parentWidget()); t && t->indexOf(w) >= 0) {
                    pages = t;
                    page = w;
                }
        ASSERT_NE(pages, nullptr);
        pages->setCurrentWidget(page);
        ASSERT_EQ(combo->ItemIndex(), 100);
    }
    // Opens the list and clicks the item.
    void ChooseWithTheMouse(int Index)
    {
        combo->showPopup();
        QAbstractItemView *view = combo->view();
        const QModelIndex item = combo->model()->index(Index, 0);
        view->scrollTo(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(item).center());
        ASSERT_EQ(combo->ItemIndex(), Index);
    }
    void LeavePage()
    {
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i) != page && pages->isTabEnabled(i)) {
                pages->setCurrentIndex(i);
                return;
            }
        FAIL() << "no other page";
    }
    uint8_t EcuValue() { return sim.ReadByte(Space::OnChip, EcuAddress(GetParam().Row)); }
    int Asked() const { return int(dialogs.Texts().count(TScreenFrame::UnsentChoicesQuestion())); }
    TScreenFrame &Frame() { return dynamic_cast<TScreenFrame &>(*screen); }

    HostState host;
    quillon::test::ScriptedDialogs dialogs;
    std::unique_ptr<QWidget> screen;
    TVykCombo *combo = nullptr;
    QTabWidget *pages = nullptr;
    QWidget *page = nullptr;
};

} // namespace

TEST_P(UnsentChoiceOnSimulator, AChoiceNotSentIsCountedAndLeavingAsksToSendOrShowTheEcusValue)
{
    // Chosen with the mouse: nothing written, the screen counts it.
    ChooseWithTheMouse(105);
    EXPECT_EQ(EcuValue(), 100);
    EXPECT_TRUE(combo->Unsent());
    EXPECT_EQ(Frame().UnsentChoices(), 1);
    EXPECT_EQ(combo->Color(), quillon::clRed);

    // Leaving the page, answered No: the ECU's value shows again.
    dialogs.Answers = {quillon::TMsgResult::No};
    LeavePage();
    EXPECT_EQ(Asked(), 1);
    EXPECT_EQ(combo->ItemIndex(), 100);
    EXPECT_FALSE(combo->Unsent());
    EXPECT_EQ(EcuValue(), 100);
    pages->setCurrentWidget(page);
    EXPECT_EQ(Asked(), 1) << "nothing left to ask about";

    // Leaving the page, answered Yes: the ECU holds the choice.
    ChooseWithTheMouse(95);
    dialogs.Answers = {quillon::TMsgResult::Yes};
    LeavePage();
    EXPECT_EQ(Asked(), 2);
    EXPECT_EQ(EcuValue(), 95);
    EXPECT_FALSE(combo->Unsent());
    EXPECT_EQ(Frame().UnsentChoices(), 0);
    pages->setCurrentWidget(page);

    // Re-chosen as the ECU holds it: nothing unsent. Then closing the screen with a
    // choice not sent asks too.
    ChooseWithTheMouse(95);
    EXPECT_FALSE(combo->Unsent());
    ChooseWithTheMouse(110);
    dialogs.Answers = {quillon::TMsgResult::Yes};
    screen->hide();
    EXPECT_EQ(Asked(), 3);
    EXPECT_EQ(EcuValue(), 110);

    // Enter sends a choice as before, and nothing is asked.
    screen->show();
    pages->setCurrentWidget(page);
    ChooseWithTheMouse(100);
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(EcuValue(), 100);
    EXPECT_FALSE(combo->Unsent());
    LeavePage();
    EXPECT_EQ(Asked(), 3);
}

INSTANTIATE_TEST_SUITE_P(FuelAndIgnition, UnsentChoiceOnSimulator,
                         ::testing::Values(BoundList{true, "FuelTrim", quillon::accessors::RowId::row_FuelTrim},
                                           BoundList{false, "IgnTrim", quillon::accessors::RowId::row_IgnTrim}),
                         [](const ::testing::TestParamInfo<BoundList> &Info) { return std::string(Info.param.Name); });

} // namespace unsent_choice_sim_test_cases
