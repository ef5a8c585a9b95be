// Quitting with a bound list's choice not sent (red until Enter or the screen writes
// it): the data module counts it, and the quit question offers to send it or to show
// the ECU's value again; cancelled, the program stays and the choice with it.
#include <QAbstractItemView>
#include <QTest>

#include "FrmMain.h"
#include "ParamImage.h"
#include "ShellWindowsFixture.h"
#include "TuningWindows.h"
#include "VykCombo.h"

using namespace shelltest;

namespace unsent_choice_quit_test_cases {

class UnsentChoiceQuit : public ShellFixture
{
protected:
    void Start()
    {
        WithoutScreens = {"TfrmFuelTune"};
        StartDM({});
        quillon::shell::RegisterTuningWindows(*dm);
        dm->Windows.CreateAll();
        quillon::test::Param(port(), quillon::accessors::RowId::row_FuelTrim) = 100;
        fuel = dm->Windows.As<TfrmFuelTune>("TfrmFuelTune");
        fuel->ReadECUBuffer();
        main().show();
        fuel->show();
    }
    TfrmFuelTune *fuel = nullptr;
};

TEST_F(UnsentChoiceQuit, TheQuitQuestionCountsAChoiceNotSent)
{
    Start();
    auto *trim = fuel->Components.As<TVykCombo>("FuelTrim");
    ASSERT_EQ(trim->ItemIndex(), 100);
    ASSERT_EQ(dm->UnsentChoices(), 0);
    trim->showPopup();
    const QModelIndex item = trim->model()->index(105, 0);
    trim->view()->scrollTo(item);
    QTest::mouseClick(trim->view()->viewport(), Qt::LeftButton, Qt::NoModifier, trim->view()->visualRect(item).center());
    ASSERT_EQ(trim->ItemIndex(), 105);
    EXPECT_EQ(dm->UnsentChoices(), 1);

    dialogs.Answers = {quillon::TMsgResult::Cancel};
    EXPECT_FALSE(main().close());
    EXPECT_EQ(dialogs.Texts().count(TDMVyk1::UnsentChoicesQuestion()), 1) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(trim->ItemIndex(), 105);
    EXPECT_TRUE(trim->Unsent());

    // No: the list shows the ECU's value again, and nothing else is asked about it.
    dialogs.Messages.clear();
    dialogs.Answers = {quillon::TMsgResult::No, quillon::TMsgResult::Cancel};
    main().close();
    EXPECT_EQ(dialogs.Texts().count(TDMVyk1::UnsentChoicesQuestion()), 1);
    EXPECT_EQ(trim->ItemIndex(), 100);
    EXPECT_FALSE(trim->Unsent());
    EXPECT_EQ(dm->UnsentChoices(), 0);
}

} // namespace unsent_choice_quit_test_cases
