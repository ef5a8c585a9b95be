// What the tuner is shown of fuel cells stepped with Page Up whose write did not go: the
// count of changes not in the ECU and the ECU's memory agree.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "FrmMain.h"
#include "FuelTune.h"
#include "OtherEcuFixture.h"
#include "VykGrid.h"

namespace unsent_marks_test {

using quillon::TMsgResult;
using quillon::ecusim::Space;

class UnsentMarks : public ecuways::OtherEcuBase
{
protected:
    void SetUp() override
    {
        Address = "127.0.8.47";
        ReadAtStart = false;
        Start(false);
    }
};

// Changes made before any ECU was seen (the program started off line) are the tuner's,
// but not shown as behind an ECU: there is none. An ECU then found and not read takes
// them with the next write of their block. Where that write does not go, they are as
// much behind the ECU as the cells it carried: red, and counted.
TEST_F(UnsentMarks, ChangesBeforeAnyEcuAreShownOnceTheWriteThatCarriesThemDoesNotGo)
{
    // No ECU on the line from the start (none answers), a tune opened: a cell stepped is
    // the tuner's, behind no ECU.
    sim->SetFaults({.Silent = true});
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString tune = folder.filePath(QStringLiteral("offline.JTN"));
    dialogs.Files = {tune};
    main().SaveTuneFile1->trigger();
    ASSERT_TRUE(QFileInfo::exists(tune)) << dialogs.Texts().join('|').toStdString();
    dialogs.Files = {tune};
    dialogs.Answers = {TMsgResult::Yes};
    main().OpenTuneFile1->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(port().AlreadyReadFromECU) << dialogs.Texts().join('|').toStdString();
    dialogs.Messages.clear();
    const uint32_t early = CellAddress(3, 2);
    const uint8_t ecuHeld = sim->ReadByte(Space::OffChip, early);
    StepCells(3, 2, 1, 1);
    const uint8_t stepped = port().MapImage[early];
    ASSERT_NE(stepped, ecuHeld);
    ASSERT_EQ(port().UnsentBytes(), 0u) << "no ECU to be behind";

    // The ECU found, and not read: it keeps its own tune where the tuner changed nothing,
    // in the block of his cells too.
    const uint32_t own = CellAddress(8, 3);
    ASSERT_EQ(own / 256, early / 256);
    sim->WriteByte(Space::OffChip, own, uint8_t(port().MapImage[own] ^ 0x21));
    EcuHoldsItsOwnTune("the ECU found after a tune was opened off line, and not read");
    sim->ClearFaults();
    dialogs.Answers = {TMsgResult::No};
    StreamIdle();
    ASSERT_TRUE(Connect());
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.Texts().filter(QStringLiteral("Do you want to read from the ECU ?")).size(), 1)
        << dialogs.Texts().join('|').toStdString();
    dialogs.Messages.clear();

    // Six cells beside it stepped (a block write), their block's write lost on the way
    // every time.
    ASSERT_EQ(CellAddress(6, 3) / 256, early / 256);
    sim->SetFaults({.OnlyCommand = 22, .LoseRequestFraction = 1.0});
    StepCells(4, 2, 3, 2);
    sim->ClearFaults();
    EXPECT_EQ(sim->ReadByte(Space::OffChip, early), ecuHeld);
    EXPECT_EQ(Count()->text(), QStringLiteral("7 changes not in the ECU")) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(port().LocationUnsent(early, false, false));

    // The ECU takes the next write of the block, and with it every change.
    StepCells(4, 2, 3, 2);
    EXPECT_EQ(sim->ReadByte(Space::OffChip, early), stepped);
    EXPECT_EQ(sim->ReadByte(Space::OffChip, CellAddress(6, 3)), port().MapImage[CellAddress(6, 3)]);
    EXPECT_EQ(port().UnsentBytes(), 0u) << dialogs.Texts().join('|').toStdString();
}

} // namespace unsent_marks_test
