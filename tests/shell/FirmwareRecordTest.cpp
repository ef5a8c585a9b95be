// Records that follow the ECU's firmware as others follow its model: aux outputs 9 to
// 16 take mode 7 from firmware 20 on (their combos offer 0 to 6 below it). On an ECU
// of firmware 19 a tune holding 7 is told and Write To ECU refuses it, sending
// nothing; on firmware 20 the same tune is written. Off line a tune is held to the
// firmware its file names.

#include "ShellWindowsFixture.h"

#include <QDir>

#include "ImageGate.h"
#include "ParamImage.h"
#include "ShellTestUtil.h"

namespace firmware_record_test {

using namespace shelltest;
namespace qa = quillon::accessors;
using quillon::ecusim::Space;

// Aux output 9's mode byte, as the image keeps it.
const size_t kAux9ModeAt = qa::RowOf(qa::row_Aux9Mode).Location - TVykComPort::Block3Base;

class FirmwareRecordTest : public ShellFixture
{
protected:
    void StartOn(const char *Address, uint8_t Version)
    {
        MakeSim(Address, 161, Version);
        StartDM();
        CountConnections();
        StreamIdle();
        dialogs.Answers.push_back(quillon::TMsgResult::Yes);
        ASSERT_TRUE(Connect());
        ASSERT_TRUE(port().AlreadyReadFromECU);
        ASSERT_EQ(port().ECUVersion(), Version);
        sim->ClearLog();
        dialogs.Messages.clear();
    }
    // On-chip block 3 as the ECU holds it, in the image's byte order.
    std::vector<uint8_t> EcuBlock3() const
    {
        std::vector<uint8_t> b3 = sim->ReadBytes(Space::OnChip, TVykComPort::Block3Base, 1024);
        TVykComPort::SwapOnChipBlock(3, b3);
        return b3;
    }
};

TEST_F(FirmwareRecordTest, ModeSevenOfAuxNineIsRefusedBelowFirmwareTwenty)
{
    StartOn("127.0.6.91", 19);
    const std::vector<uint8_t> onChip = sim->ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize);
    // The mode is put in the image for Write To ECU to meet: until the write that
    // takes one, the ECU holds its own there.
    const auto untilWritten = ecuCheck.AllowEcuDifferenceWhile(Space::OnChip, TVykComPort::Block3Base + kAux9ModeAt, 1,
                                                               "a mode put in the image for the whole write");
    port().OnChipBlock3Image[kAux9ModeAt] = 7;
    EXPECT_FALSE(dm->WriteTuneToECU());
    ASSERT_EQ(dialogs.Messages.size(), 1u) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(dialogs.Messages[0].Text.startsWith("The tune was not written to the ECU")) << dialogs.Messages[0].Text.toStdString();
    EXPECT_TRUE(quillon::gate::BreachList(dm->Breaches).contains("Aux9Mode holds 7, outside 0 to 6")) << dialogs.Messages[0].Text.toStdString();
    EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22), 0);
    EXPECT_EQ(sim->ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize), onChip);

    // Mode 6, the last the combo offers on this firmware, is written.
    port().OnChipBlock3Image[kAux9ModeAt] = 6;
    dialogs.Messages.clear();
    EXPECT_TRUE(dm->WriteTuneToECU()) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(EcuBlock3()[kAux9ModeAt], 6);
}

TEST_F(FirmwareRecordTest, ModeSevenOfAuxNineIsWrittenFromFirmwareTwenty)
{
    StartOn("127.0.6.92", 20);
    port().OnChipBlock3Image[kAux9ModeAt] = 7;
    EXPECT_TRUE(dm->WriteTuneToECU()) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(EcuBlock3()[kAux9ModeAt], 7);
    // Mode 8 is beyond every firmware's list.
    const auto refused = ecuCheck.AllowEcuDifferenceWhile(Space::OnChip, TVykComPort::Block3Base + kAux9ModeAt, 1,
                                                          "a mode put in the image for the whole write");
    port().OnChipBlock3Image[kAux9ModeAt] = 8;
    sim->ClearLog();
    dialogs.Messages.clear();
    EXPECT_FALSE(dm->WriteTuneToECU());
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(quillon::gate::BreachList(dm->Breaches).contains("Aux9Mode holds 8, outside 0 to 7")) << dialogs.Messages[0].Text.toStdString();
    EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22), 0);
    EXPECT_EQ(EcuBlock3()[kAux9ModeAt], 7);
    ExpectEcuDiffers("the refused mode 8 stays in the image only");
}

// Off line the file's own firmware decides: a tune of firmware 19 holding mode 7 opens
// with it listed; the same tune saved for firmware 20 opens with nothing to tell.
TEST_F(FirmwareRecordTest, OffLineATuneIsHeldToTheFirmwareItsFileNames)
{
    StartDM();
    struct Case { uint8_t version; bool listed; };
    for (const Case c : {Case{19, true}, Case{20, false}}) {
        SCOPED_TRACE(int(c.version));
        PortAccess::SetModel(port(), 161);
        PortAccess::SetVersion(port(), c.version);
        port().AlreadyReadFromFile = true;
        port().OnChipBlock3Image[kAux9ModeAt] = 7;
        const QString file = QDir(dir.path()).filePath(QStringLiteral("fw%1.JTN").arg(c.version));
        ASSERT_TRUE(dm->SaveTuneToFile(false, file)) << dm->LastFileError.toStdString();
        // Another firmware in the program before the file is opened.
        PortAccess::SetVersion(port(), c.listed ? 20 : 19);
        port().VersionBlockImage[1] = uint8_t(c.listed ? 20 : 19);
        port().OnChipBlock3Image[kAux9ModeAt] = 0;
        ASSERT_TRUE(dm->LoadTuneFile(file)) << dm->LastFileError.toStdString();
        EXPECT_TRUE(dm->ReadTuneFromFile(false, false)) << dm->LastFileError.toStdString();
        EXPECT_EQ(port().OnChipBlock3Image[kAux9ModeAt], 7);
        EXPECT_EQ(port().ECUVersion(), c.version);
        EXPECT_EQ(quillon::gate::BreachList(dm->LastFileBreaches).contains("Aux9Mode holds 7, outside 0 to 6"), c.listed) << quillon::gate::BreachList(dm->LastFileBreaches).toStdString();
    }
}

// Off line the file's own model decides too: aux output 2 takes modes above 16 on
// the models above 100. A tune of model 99 holding 17 opens with it listed although
// the last ECU was a model 161; the same tune saved for model 101 opens with nothing
// to tell although the last ECU was a model 99.
TEST_F(FirmwareRecordTest, OffLineATuneIsHeldToTheModelItsFileNames)
{
    StartDM();
    const size_t modeAt = qa::RowOf(qa::row_AuxOut2Mode).Location - TVykComPort::ParameterFirstLoc;
    struct Case { uint16_t fileModel, lastModel; bool listed; };
    for (const Case c : {Case{99, 161, true}, Case{101, 99, false}}) {
        SCOPED_TRACE(int(c.fileModel));
        PortAccess::SetModel(port(), c.fileModel);
        PortAccess::SetVersion(port(), 20);
        port().AlreadyReadFromFile = true;
        port().ParameterImage[modeAt] = 17;
        const QString file = QDir(dir.path()).filePath(QStringLiteral("model%1.JTN").arg(c.fileModel));
        ASSERT_TRUE(dm->SaveTuneToFile(false, file)) << dm->LastFileError.toStdString();
        PortAccess::SetModel(port(), c.lastModel);
        port().VersionBlockImage[0] = uint8_t(c.lastModel);
        port().ParameterImage[modeAt] = 0;
        ASSERT_TRUE(dm->LoadTuneFile(file)) << dm->LastFileError.toStdString();
        EXPECT_TRUE(dm->ReadTuneFromFile(false, false)) << dm->LastFileError.toStdString();
        EXPECT_EQ(port().ParameterImage[modeAt], 17);
        EXPECT_EQ(port().ECUModel(), c.fileModel);
        EXPECT_EQ(quillon::gate::BreachList(dm->LastFileBreaches).contains("AuxOut2Mode holds 17"), c.listed) << quillon::gate::BreachList(dm->LastFileBreaches).toStdString();
    }
}

} // namespace firmware_record_test
