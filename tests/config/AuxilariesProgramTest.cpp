// The auxiliaries screen in the program: registered with the data module as the
// program registers it, reached from F5 and the navigator's two roots with their
// pages, counted once among the open screens, and driven by the data module: a new
// ECU model and live datagrams while it shows; the help shown under the pointer.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "ConfigProgramFixture.h"

namespace {

class AuxInTheProgram : public configtest::ConfigProgramFixture<TfrmAuxilaries>
{
protected:
    AuxInTheProgram() : ConfigProgramFixture("TfrmAuxilaries") {}
    TfrmAuxilaries &Aux() { return Screen(); }
};

} // namespace

TEST_F(AuxInTheProgram, F5AndTheTreeReachTheScreenAndItsPages)
{
    Start();
    ASSERT_NE(Find(), nullptr);
    Key(Qt::Key_F5);
    EXPECT_TRUE(Aux().isVisible());
    EXPECT_EQ(main().FrontScreen, &Aux());
    EXPECT_EQ(main().OpenScreens, 1) << "counted once";

    struct Case
    {
        const char *Node;
        int Page;
    };
    const Case cases[] = {{"Digital Input Control", 1}, {"Voltage Inputs", 0}, {"Turbo Antilag Setup", 2},
                          {"Engine Protection", 3},     {"CLosed Loop Lambda", 4}, {"Nos Control", 1}};
    for (const Case &c : cases) {
        QTreeWidgetItem *node = Node(c.Node);
        ASSERT_NE(node, nullptr) << c.Node;
        EXPECT_FALSE(node->isDisabled()) << c.Node;
        main().ClickNode(node, false);
        EXPECT_EQ(Aux().PageControl1->currentIndex(), c.Page) << c.Node;
    }
    EXPECT_EQ(main().OpenScreens, 1);
    Aux().hide();
    EXPECT_EQ(main().OpenScreens, 0);
}

TEST_F(AuxInTheProgram, TheDataModuleDrivesTheScreen)
{
    Start();
    TfrmAuxilaries &aux = Aux();
    // A new ECU model sets the screen up: model 80 shows five inputs and the first
    // lambda page.
    port().SetUnitType(80);
    aux.ReadECUBuffer();
    EXPECT_FALSE(aux.PageControl3->isTabVisible(5));
    EXPECT_TRUE(aux.PageControl12->isTabVisible(0));
    port().SetUnitType(161);
    aux.ReadECUBuffer();
    EXPECT_TRUE(aux.PageControl3->isTabVisible(5));
    EXPECT_FALSE(aux.PageControl12->isTabVisible(0));

    // Live counts while it shows, not while it is hidden.
    port().RawAtoD[51] = 2000;
    port().OnReadStream(TIdBytes());
    EXPECT_EQ(aux.Input(1).RawAD->text(), "0");
    aux.show();
    port().OnReadStream(TIdBytes());
    EXPECT_EQ(aux.Input(1).RawAD->text(), "2000");
    aux.hide();
}

// The pointer over the fields inside a group with help shows the group's help; a
// control with help of its own inside it shows its own.
TEST_F(AuxInTheProgram, ThePointerOverAControlInAGroupShowsTheGroupsHelp)
{
    Start();
    Key(Qt::Key_F5);
    TfrmAuxilaries &aux = Aux();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&aux));
    TfrmHelp &help = OpenHelp({{"AUXILIARIES", "Analogue Input Translation"},
                               {"AUXILIARIES", "Digital Input Overview"},
                               {"AUXILIARIES", "Digital In Revers Acting"},
                               {"FUNCTIONS", "Turbo Anti Lag"},
                               {"FUNCTIONS", "Engine Protection System"}});
    const auto w = [&aux](const char *Name) { return aux.Components.Widget(QLatin1String(Name)); };
    auto *translation = aux.findChild<QGroupBox *>(QStringLiteral("TranslationGroup1"));
    ASSERT_NE(translation, nullptr);
    const std::pair<QWidget *, const char *> cases[] = {
        {translation->findChild<QLineEdit *>(), "Analogue Input Translation"},
        {translation->findChild<QCheckBox *>(), "Analogue Input Translation"},
        {translation->findChild<QPushButton *>(), "Analogue Input Translation"},
        {w("AuxInputMode1"), "Digital Input Overview"},
        {w("RevActing"), "Digital In Revers Acting"},
        {w("OnRpm"), "Turbo Anti Lag"},
        {w("MissCount"), "Turbo Anti Lag"},
        {w("VYKEdit11"), "Engine Protection System"},
    };
    for (const auto &[over, topic] : cases) ExpectHelpAt(help, over, topic);
    help.hide();
}
