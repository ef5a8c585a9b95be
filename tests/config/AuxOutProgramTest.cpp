// The aux outputs screen in the program: registered with the data module as the
// program registers it, reached from the main window's tree with its two pages, set
// up by the data module for a new model, and its notes kept in the tune file.
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "AuxOutLogic.h"
#include "ConfigProgramFixture.h"
#include "VykCombo.h"

namespace {

class AuxOutInTheProgram : public configtest::ConfigProgramFixture<TfrmAuxOutputs>
{
protected:
    AuxOutInTheProgram() : ConfigProgramFixture("TfrmAuxOutputs") {}
    TfrmAuxOutputs &Aux() { return Screen(); }
};

} // namespace

TEST_F(AuxOutInTheProgram, TheTreeReachesBothPages)
{
    Start();
    ASSERT_NE(Find(), nullptr);
    EXPECT_EQ(Aux().FormNumber(), 6);
    QTreeWidgetItem *root = Node("Auxiliary Outputs (F10)");
    ASSERT_NE(root, nullptr);
    main().ClickNode(root->child(1), false);
    EXPECT_TRUE(Aux().isVisible());
    EXPECT_EQ(Aux().PageControl1->currentIndex(), 1);
    main().ClickNode(root->child(0), false);
    EXPECT_EQ(Aux().PageControl1->currentIndex(), 0);
    Aux().hide();
}

TEST_F(AuxOutInTheProgram, ANewModelSetsTheScreenUp)
{
    Start();
    // The mode lists on each side of model 100, where the newer lists begin: outputs 5
    // to 8 follow the model at once, outputs 1 to 4 at the next refresh of the ECU's
    // features.
    const struct
    {
        uint16_t Model;
        int Output1, Output5;
    } models[] = {{70, 17, 11}, {99, 17, 11}, {100, 25, 23}, {161, 25, 23}, {99, 17, 11}};
    for (const auto &m : models) {
        SCOPED_TRACE(m.Model);
        port().SetUnitType(m.Model);
        EXPECT_EQ(Aux().ModeCombos[4]->count(), m.Output5);
        dm->ChangeFeatures();
        EXPECT_EQ(Aux().ModeCombos[0]->count(), m.Output1);
        EXPECT_EQ(Aux().ModeCombos[4]->count(), m.Output5);
    }
}

TEST_F(AuxOutInTheProgram, ANoteSurvivesSavingAndOpeningTheTune)
{
    Start();
    Aux().show();
    QLineEdit *note = Aux().NotesEdits[2];
    const QString text = QStringLiteral("Water injection pump: on above 180 kPa, check the fuse in box 2!!");
    ASSERT_GE(text.size(), 63);
    note->setFocus();
    QTest::keyClicks(note, text);
    EXPECT_EQ(note->text(), text.left(63));

    // Saved with the cursor still in the note.
    const QString file = QDir(dir.path()).filePath(QStringLiteral("notes.JTN"));
    dialogs.Files.push_back(file);
    ASSERT_TRUE(main().SaveTuneFile());

    note->clear();
    QTest::keyClicks(note, QStringLiteral("something else"));
    dialogs.Files.push_back(file);
    main().OpenTuneFile(false, false);
    EXPECT_EQ(note->text(), text.left(63));
    EXPECT_EQ(quillon::config::ReadAuxNote(dm->AuxNotesImage(), 3), text.left(63));
    Aux().hide();
}

// The pointer over a threshold combo in an output's options group, or over a field of
// its idle panel, shows that group's or panel's help.
TEST_F(AuxOutInTheProgram, ThePointerOverAControlInAGroupShowsTheGroupsHelp)
{
    Start();
    main().ClickNode(Node("Auxiliary Outputs (F10)")->child(0), false);
    TfrmAuxOutputs &aux = Aux();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&aux));
    TfrmHelp &help = OpenHelp({{"AUXILIARIES", "Digital Ouput Control"},
                               {"AUXILIARIES", "Auxiliary Mode"},
                               {"FUNCTIONS", "Idle Control"}});
    const auto w = [&aux](const char *Name) { return aux.Components.Widget(QLatin1String(Name)); };
    const std::pair<QWidget *, const char *> cases[] = {
        {w("Aux1OnAb1"), "Digital Ouput Control"}, {w("VykCombo8"), "Digital Ouput Control"},
        {w("Aux1Mode"), "Auxiliary Mode"},         {w("TRPM1"), "Idle Control"},
        {w("VYKCheckBox11"), "Idle Control"},
    };
    for (const auto &[over, topic] : cases) ExpectHelpAt(help, over, topic);
    help.hide();
}
