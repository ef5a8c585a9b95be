// The whole program with every screen on the demo's ECU: the quit question's "send"
// answer sends what can go and tells what did not. Whatever the write rule refuses (a
// change of a map's columns kept at the keep-or-drop question, a setting outside its
// record), and whatever the ECU did not answer, stays shown in red with the program
// open, and one message names what did not go and why; what can go reaches the ECU.
// The program quits at once only when everything went.

#include <QAction>
#include <QApplication>
#include <QTableWidget>
#include <QTest>

#include "FrmBreachList.h"
#include "FrmMain.h"
#include "ParamImage.h"
#include "PendingChanges.h"
#include "ProgramOnSimulator.h"
#include "VykGrid.h"

using namespace shelltest;

namespace quit_send_test {

using quillon::TMsgResult;
using quillon::ecusim::Space;
namespace qa = quillon::accessors;

// The cam 1/2 map (0 to 250, on the fuel maps' axis) and the anti-lag map (2 to 190, on
// the ignition maps' axis) in the ECU's map memory, one byte a cell, 48 to an ECU row.
constexpr uint32_t kCamMap = 6144, kAntiLag = 36352;

struct TQuitCase
{
    const char *Name;
    // Set up before quitting:
    bool FuelColumn;      // Ctrl+Right on fuel map 1, refused and kept
    bool IgnitionColumn;  // Ctrl+Right on ignition map 1, refused and kept
    bool SendableSetting; // the engine's capacity changed while the ECU was away
    bool RefusedSetting;  // the boost level outside its record, not sent
    bool EcuLostAtQuit;   // the ECU stops answering as the tuner quits
    // Then:
    bool CapacityReaches;   // the ECU ends holding the new capacity
    QStringList Told;       // what the message after the send holds (none: no message)
    bool Closed;            // the program quit
};

void PrintTo(const TQuitCase &Case, std::ostream *Out) { *Out << Case.Name; }

class QuitSend : public programtest::ProgramOnSimulator, public ::testing::WithParamInterface<TQuitCase>
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartProgram("127.0.6.97", TMsgResult::Yes)); }
    TVykGrid *Grid(const char *Screen, const char *Name)
    {
        QWidget *w = dm->Windows.Window(QString::fromLatin1(Screen));
        return w ? w->findChild<TVykGrid *>(QString::fromLatin1(Name)) : nullptr;
    }
    // A value outside Map's record that the ECU holds, at the cell Ctrl+Right at column 3
    // moves to another ECU column (the write rule refuses the move); read in.
    void PlantOutside(TVykGrid *Map, uint32_t At, uint8_t Value)
    {
        const int c = Map->ECU_DescendingCols() ? 2 : 5, r = 3;
        sim->WriteByte(Space::OffChip, At + 48 * uint32_t(Map->EcuRow(r)) + uint32_t(Map->EcuColumn(c)), Value);
    }
    // Ctrl+Right on a screen's map 1 at column 3: Yes to the new column, the refusal, and
    // Yes to keeping it on the screens.
    void RefusedColumnKept(Qt::Key Screen, const char *Form, const char *Name)
    {
        Key(Screen);
        TVykGrid *g = Grid(Form, Name);
        ASSERT_NE(g, nullptr);
        g->setFocus();
        g->SetCol(3);
        g->SetRow(3);
        dialogs.Messages.clear();
        dialogs.Answers = {TMsgResult::Yes, TMsgResult::Yes};
        QTest::keyClick(g, Qt::Key_Right, Qt::ControlModifier);
        QApplication::processEvents();
        ASSERT_TRUE(g->ChangeRefused()) << dialogs.Texts().join('|').toStdString();
        ASSERT_TRUE(dialogs.Answers.empty()) << "the keep-or-drop question was asked";
    }
    uint16_t EcuCapacity() { return sim->ReadWordBE(Space::OnChip, quillon::test::EcuAddress(qa::row_EngCapacity)); }
    uint8_t EcuBoost() { return sim->ReadByte(Space::OnChip, quillon::test::EcuAddress(qa::row_BoostLevel)); }
};

TEST_P(QuitSend, SendsWhatCanGoAndTellsWhatDidNot)
{
    const TQuitCase &k = GetParam();
    TVykGrid *cams = Grid("TfrmFuelTune", "ICamGrid");
    TVykGrid *antiLag = Grid("TfrmIgnitionTune", "AntiLagGrid");
    ASSERT_TRUE(cams && antiLag);
    if (k.FuelColumn) PlantOutside(cams, kCamMap, 255);
    if (k.IgnitionColumn) PlantOutside(antiLag, kAntiLag, 0);
    if (k.FuelColumn || k.IgnitionColumn) {
        dialogs.Answers = {TMsgResult::Yes};
        main().ReadFromECU1->trigger();
        QApplication::processEvents();
    }
    if (k.FuelColumn) RefusedColumnKept(Qt::Key_F3, "TfrmFuelTune", "LoadGrid");
    if (k.IgnitionColumn) RefusedColumnKept(Qt::Key_F4, "TfrmIgnitionTune", "IgnitionGrid");
    if (HasFatalFailure()) return;
    const uint16_t capacity = EcuCapacity();
    const uint8_t boost = EcuBoost();
    if (k.SendableSetting) {
        EcuGoesSilent();
        port().SetEngCapacity(uint16_t(capacity == 1600 ? 1700 : 1600));
        dialogs.Answers = {TMsgResult::Cancel}; // back: the change kept, not sent
        EcuAnswersAgain();
        QApplication::processEvents();
    }
    if (k.RefusedSetting) {
        // A value no typed entry lets through, noted as the tuner's change.
        quillon::test::Param(port(), qa::row_BoostLevel) = 200;
        port().PendingChanges().NoteChange(true, quillon::test::EcuAddress(qa::row_BoostLevel), 1, true);
        QApplication::processEvents();
    }
    int values = 0;
    dm->UnsentWork(&values);
    ASSERT_GT(values, 0);
    const std::vector<uint8_t> maps = sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize);

    // File > Exit, Yes to sending the changes first (No to saving a file, if asked).
    if (k.EcuLostAtQuit) {
        stream->Stop();
        sim->SetFaults({.Silent = true});
    }
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Yes, TMsgResult::No};
    main().Exit1->trigger();
    QApplication::processEvents();
    sim->ClearFaults();
    const QStringList texts = dialogs.Texts();
    const QString told = texts.join('|');
    ASSERT_GE(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(TDMVyk1::UnsentWorkText(values))) << told.toStdString();

    // What the ECU holds.
    EXPECT_EQ(sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize), maps) << "no map of a refused change";
    uint16_t shown = 0;
    port().GetEngCapacity(shown);
    EXPECT_EQ(EcuCapacity(), k.CapacityReaches ? shown : capacity);
    EXPECT_EQ(EcuBoost(), boost) << "the refused setting";
    // What the tuner is told, after the question: one message, or none.
    const QStringList after = texts.mid(1).filter(QStringLiteral("stay shown in red"));
    if (k.Told.isEmpty()) {
        EXPECT_TRUE(after.isEmpty()) << told.toStdString();
    } else {
        ASSERT_EQ(after.size(), 1) << told.toStdString();
        for (const QString &piece : k.Told) EXPECT_TRUE(after[0].contains(piece)) << piece.toStdString() << "\n" << told.toStdString();
        // Every refused value is listed where the message says.
        if (after[0].contains(QStringLiteral("outside"))) {
            ASSERT_NE(main().BreachListWindow(), nullptr);
            EXPECT_EQ(main().BreachListWindow()->List->rowCount(), int((k.FuelColumn ? 1 : 0) + (k.IgnitionColumn ? 1 : 0) + (k.RefusedSetting ? 1 : 0)));
        }
    }
    // Open or closed, and what stays pending.
    EXPECT_EQ(!main().isVisible(), k.Closed) << told.toStdString();
    EXPECT_EQ(Grid("TfrmFuelTune", "LoadGrid")->ChangePending(), k.FuelColumn);
    EXPECT_EQ(Grid("TfrmIgnitionTune", "IgnitionGrid")->ChangePending(), k.IgnitionColumn);
    if (!k.Closed) {
        int left = 0;
        dm->UnsentWork(&left);
        EXPECT_GT(left, 0);
        if (k.FuelColumn || k.IgnitionColumn || k.RefusedSetting) ExpectEcuDiffers("what was refused stays shown, not in the ECU");
    }
}

const TQuitCase kQuitCases[] = {
    {"TwoRefusedColumnChanges", true, true, false, false, false, false,
     {"Nothing was sent to the ECU", "2 values outside their records", "All 2 are listed", "the program stays open"}, false},
    {"RefusedChangesAndASendableOne", true, true, true, false, false, true,
     {"1 change went to the ECU; the rest was not sent", "2 values outside their records"}, false},
    {"OneRefusedSetting", false, false, false, true, false, false,
     {"Nothing was sent to the ECU", "1 value outside its record", "It is listed"}, false},
    // The write lands, its answer is lost: kept as not known to be in the ECU.
    {"EcuLostDuringTheSend", false, false, true, false, true, true,
     {"The ECU did not confirm them", "The ECU did not answer: it may hold them or not"}, false},
    {"EverythingGoes", false, false, true, false, false, true, {}, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuitSend, ::testing::ValuesIn(kQuitCases),
                         [](const ::testing::TestParamInfo<TQuitCase> &Info) { return std::string(Info.param.Name); });

} // namespace quit_send_test
