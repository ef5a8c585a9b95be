// The program with the auxiliaries screen, its ECU read, then gone: an input's name
// typed and a point of its table entered while the ECU is away are counted in the main
// window ("2 changes not in the ECU") and named by input in the quit question; they
// stay so when the ECU comes back and the tuner leaves it as it is, and go to the ECU
// when the tuner answers the quit question with sending them (read from the
// simulator's memory).
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <functional>

#include "Auxilaries.h"
#include "BoundWidgetUtil.h"
#include "ByteCodec.h"
#include "ConfigProgramFixture.h"
#include "FrmBreachList.h"
#include "FrmMain.h"
#include "LOGCheckBox.h"
#include "LOGEdit.h"
#include "LogTranslationGrid.h"
#include "RoundTrip.h"

using namespace shelltest;

namespace aux_unsent_program_test {

using quillon::TMsgResult;
using quillon::ecusim::Space;

constexpr uint32_t kInput2 = 71680 + 256; // input 2's record

class AuxUnsentProgram : public configtest::ConfigProgramFixture<TfrmAuxilaries>
{
protected:
    AuxUnsentProgram() : ConfigProgramFixture("TfrmAuxilaries") {}
    void SetUp() override
    {
        MakeSim("127.0.5.37");
        // Input 2: "Boost" in "kPa", active, 11 points.
        std::vector<uint8_t> rec(256, 0);
        rec[0] = 1;
        rec[1] = 1;
        rec[3] = 5;
        std::copy_n("Boost", 5, rec.begin() + 4);
        rec[29] = 3;
        std::copy_n("kPa", 3, rec.begin() + 30);
        rec[45] = 11;
        for (size_t q = 0; q < 20; ++q) quillon::SetU16LE(rec, 58 + 2 * q, uint16_t(328 + 328 * q));
        for (size_t q = 0; q < 11; ++q) quillon::SetF32LE(rec, 98 + 4 * q, float(20 * q));
        rec[178] = 4;
        sim->WriteBytes(Space::OffChip, kInput2, rec);
        WithoutScreens = {QStringLiteral("TfrmAuxilaries")};
        StartDM();
        quillon::shell::RegisterConfigWindows(*dm);
        dm->Windows.CreateAll();
        main().show();
        MakeLinkQuick({.WatchDogMs = 40});
        port().TranslationPause = [](int) {};
        ASSERT_NO_FATAL_FAILURE(ConnectAndRead());
        Screen().show();
        Screen().PageControl1->setCurrentIndex(0);
        Screen().PageControl3->setCurrentIndex(1);
        dialogs.Messages.clear();
        dialogs.Answers.clear();
        in = &Screen().Input(2);
        ASSERT_EQ(in->NameEdit->text(), "Boost");
    }
    static void Settle() { QCoreApplication::processEvents(); }
    QLabel *Count() { return main().findChild<QLabel *>(QStringLiteral("UnsentWork")); }

    const TfrmAuxilaries::TInputPage *in = nullptr;
};

TEST_F(AuxUnsentProgram, TranslationEditsMadeWhileTheEcuIsAwayAreCountedNamedAndSentAtQuit)
{
    EcuGoesSilent();
    in->NameEdit->setFocus();
    in->NameEdit->selectAll();
    boundtest::TypeText(in->NameEdit, QStringLiteral("Fuel"));
    boundtest::PressEnter(in->NameEdit);
    TLogTranslationGrid &g = *in->Grid;
    g.Grid().SetCurrent(3, 1);
    g.SetCells(3, 1, QStringLiteral("45.25"));
    screentest::PressAndReleaseEnter(*in->Grid);
    EXPECT_EQ(in->NameEdit->Color(), quillon::clRed) << "typed while the ECU is away: not sent";
    EXPECT_TRUE(g.CellUnsent(3, 1));
    Settle();
    ASSERT_NE(Count(), nullptr);
    EXPECT_TRUE(Count()->isVisibleTo(&main()));
    EXPECT_EQ(Count()->text(), QStringLiteral("2 changes not in the ECU"));
    int values = 0;
    const QStringList named = dm->UnsentWork(&values);
    EXPECT_EQ(values, 2);
    EXPECT_EQ(named.filter(QStringLiteral("ANL In 2: 1 point")).size(), 1) << named.join('|').toStdString();
    EXPECT_EQ(named.filter(QStringLiteral("ANL In 2, Translation Name")).size(), 1) << named.join('|').toStdString();

    // Back, the tuner leaves the ECU as it is: still shown and counted.
    dialogs.Answers = {TMsgResult::Cancel};
    EcuAnswersAgain();
    Settle();
    EXPECT_EQ(Count()->text(), QStringLiteral("2 changes not in the ECU"));
    EXPECT_EQ(in->NameEdit->Color(), quillon::clRed);

    // Quitting, the tuner sends them: the ECU holds both, nothing is counted.
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Yes, TMsgResult::No};
    main().close();
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_TRUE(dialogs.Texts().front().contains(QStringLiteral("ANL In 2, Translation Name")))
        << dialogs.Texts().join('|').toStdString();
    Settle();
    EXPECT_EQ(port().UnsentBytes(), 0u);
    EXPECT_EQ(sim->ReadByte(Space::OffChip, kInput2 + 3), 4);
    EXPECT_EQ(sim->ReadBytes(Space::OffChip, kInput2 + 4, 4), (std::vector<uint8_t>{'F', 'u', 'e', 'l'}));
    EXPECT_FLOAT_EQ(quillon::GetF32LE(sim->ReadBytes(Space::OffChip, kInput2 + 98 + 8, 4), 0), 45.25f);
    EXPECT_TRUE(dm->UnsentWork().isEmpty());
}

// The ECU read holds, in four inputs' translation records, a field of the record's head
// that no entry could give: Read From ECU (the tuner's menu item) lists each on its
// input's page under the label of the control that sets it, and Go To puts the keyboard
// on that control.
TEST_F(AuxUnsentProgram, AFieldNoEntryCouldGiveIsListedUnderTheControlThatSetsIt)
{
    using TPage = TfrmAuxilaries::TInputPage;
    struct TField
    {
        int Input;
        uint32_t Offset;
        uint8_t Value; // the first past its record
        const char *Label;
        std::function<QWidget *(const TPage &)> Control;
    };
    const TField fields[] = {
        {2, 1, 2, "Translation Activate", [](const TPage &P) -> QWidget * { return P.Activate; }},
        {3, 3, 26, "Translation Name", [](const TPage &P) -> QWidget * { return P.NameEdit; }},
        {4, 29, 14, "Unit of measure", [](const TPage &P) -> QWidget * { return P.UnitEdit; }},
        {5, 45, 21, "Translation table", [](const TPage &P) -> QWidget * { return P.Grid; }},
    };
    // Each input holds input 2's sound record but for its one field.
    const std::vector<uint8_t> sound = sim->ReadBytes(Space::OffChip, kInput2, 256);
    for (const TField &f : fields) {
        std::vector<uint8_t> rec = sound;
        rec[f.Offset] = f.Value;
        sim->WriteBytes(Space::OffChip, kInput2 + 256 * uint32_t(f.Input - 2), rec);
    }
    dialogs.Messages.clear();
    main().ReadFromECU1->trigger();
    ASSERT_EQ(dialogs.Texts().filter(QStringLiteral("The ECU holds values no entry could give")).size(), 1)
        << dialogs.Texts().join('|').toStdString();
    TfrmBreachList *list = main().BreachListWindow();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->List->rowCount(), 4) << list->ListText().toStdString();
    for (const TField &f : fields) {
        SCOPED_TRACE(f.Label);
        const QString input = QStringLiteral("ANL In %1").arg(f.Input);
        int row = -1;
        for (int r = 0; r < list->List->rowCount(); ++r)
            if (list->List->item(r, 0)->text().endsWith(input)) row = r;
        ASSERT_GE(row, 0) << list->ListText().toStdString();
        EXPECT_EQ(list->List->item(row, 1)->text(), QLatin1String(f.Label)) << list->ListText().toStdString();
        Screen().PageControl3->setCurrentIndex(0);
        list->List->setCurrentCell(row, 0);
        QTest::mouseClick(list->GoToButton, Qt::LeftButton);
        EXPECT_EQ(Screen().PageControl3->currentIndex(), f.Input - 1);
        EXPECT_EQ(Screen().focusWidget(), f.Control(Screen().Input(f.Input)));
    }
}

// Switching on an input whose record holds no table is refused: the message says so and
// points to the one list, which names the input's values; nothing is sent.
TEST_F(AuxUnsentProgram, SwitchingOnAnInputWithoutATableListsWhatStopsIt)
{
    const TfrmAuxilaries::TInputPage &three = Screen().Input(3);
    ASSERT_FALSE(three.Activate->isChecked());
    dialogs.Messages.clear();
    three.Activate->click();
    ASSERT_EQ(dialogs.Messages.size(), 1u) << dialogs.Texts().join('|').toStdString();
    const QString told = dialogs.Messages[0].Text;
    EXPECT_TRUE(told.startsWith("The translation of input 3 cannot be switched on.")) << told.toStdString();
    EXPECT_TRUE(told.contains("listed in the window \"Values outside their records\"")) << told.toStdString();
    TfrmBreachList *list = main().BreachListWindow();
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->List->rowCount(), 1);
    EXPECT_FALSE(list->ListText().contains("Translation 1 ")) << list->ListText().toStdString();
    // Where it is set: the input's page, its table; Go To opens that page.
    EXPECT_TRUE(list->List->item(0, 0)->text().endsWith(QStringLiteral("ANL In 3"))) << list->ListText().toStdString();
    EXPECT_EQ(list->List->item(0, 1)->text(), QStringLiteral("Translation table"));
    Screen().PageControl3->setCurrentIndex(0);
    EXPECT_TRUE(list->GoToRow(0));
    EXPECT_EQ(Screen().PageControl3->currentIndex(), 2);
    EXPECT_FALSE(three.Activate->isChecked());
    EXPECT_EQ(sim->ReadByte(Space::OffChip, 71680 + 2 * 256 + 1), 0) << "nothing sent";
}

} // namespace aux_unsent_program_test
