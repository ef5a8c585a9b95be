// "Enable Firmware Upload" against the ECU simulator: the questions, the boot
// command's count, the injector scales converted for newer firmware and restored
// on No, and a refused scale write stopping before the boot command.
#include "SDCardTestUtil.h"

#include "LinkFixture.h"

using namespace sdcardtest;

namespace {

// Boots counts the logged requests carrying the boot code, and ScaleWrites reads the values of
// those carrying the byte-write code.
constexpr uint8_t kSDCardBootCommand = 9;
constexpr uint8_t kSDCardByteWrite = 5;

class SDCardUpload : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        // If the link fixture's set-up failed fatally, port and sim are unusable, so the rest of
        // the set-up is skipped.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Dir.isValid());
        TSDCardHost host;
        quillon::TBlockDeviceProvider::Roots roots;
        roots.ListDevices = false;
        host.Devices = std::make_shared<quillon::TBlockDeviceProvider>(roots);
        // Giving the host a link is what the first test relies on for the upload button to be
        // visible and enabled; the SDCardWindow fixture sets no link and its button stays hidden.
        host.Link = &port;
        host.LogsFolder = Dir.path();
        host.MakeDeviceWatch = [] { return std::make_unique<TCardDeviceWatch>(); };
        Form = std::make_unique<TfrmSDCard>(host);
        // The scales as an ECU of the older firmware holds them.
        port.SetInjectorScale(30);
        port.SetInjScale2(200);
        ASSERT_FALSE(port.WriteError);
        // The log is cleared after the two scale writes above, so ScaleWrites and Boots count only
        // what the upload itself sends.
        sim.ClearLog();
        // With the ECU at 6 and a file version of 7, the scales are converted; the other version
        // pairs tried below convert nothing.
        port.SetUnitVersion(6);
        Form->show();
    }
    void TearDown() override
    {
        Form.reset();
        LinkFixture::TearDown();
    }

    // The values of the single byte writes the ECU received, in order.
    std::vector<uint32_t> ScaleWrites() const
    {
        std::vector<uint32_t> out;
        for (const auto &r : Requests(kSDCardByteWrite)) out.push_back(r.Value);
        return out;
    }
    int Boots() const { return int(Requests(kSDCardBootCommand).size()); }
    void Upload() { QTest::mouseClick(Form->Button5, Qt::LeftButton); }

    QTemporaryDir Dir;
    quillon::test::ScriptedDialogs Dialogs;
    std::unique_ptr<TfrmSDCard> Form;
};

} // namespace

TEST_F(SDCardUpload, YesTwiceConvertsTheScalesAndSendsTheBootCommandFourTimes)
{
    EXPECT_TRUE(Form->Button5->isVisible());
    ASSERT_TRUE(Form->Button5->isEnabled());
    Form->Firmwarefileversion = 7;
    Dialogs.Answers = {quillon::TMsgResult::Yes, quillon::TMsgResult::Yes};
    Upload();
    EXPECT_EQ(Dialogs.Texts(),
              (QStringList{"Upgrading from version 6 to version 7 ARE YOU SURE?",
                           "If you continue then you must complete the process. Do you want to continue?",
                           "The ECU is now in upload mode. You must insert the card into the ECU SD card slot"}));
    // Each scale is written ten times larger for the newer firmware: 30 becomes 300 and 200
    // becomes 2000.
    EXPECT_EQ(ScaleWrites(), (std::vector<uint32_t>{300, 2000}));
    // Two Yes answers give four boot commands, where a No at the second question gives two.
    EXPECT_EQ(Boots(), 4);
}

TEST_F(SDCardUpload, NoAtTheSecondQuestionPutsTheScalesBack)
{
    Form->Firmwarefileversion = 7;
    Dialogs.Answers = {quillon::TMsgResult::Yes, quillon::TMsgResult::No};
    Upload();
    EXPECT_EQ(Dialogs.Messages.size(), 2u);
    // The two converted values go out first, then the original 30 and 200 are written back in the
    // same order.
    EXPECT_EQ(ScaleWrites(), (std::vector<uint32_t>{300, 2000, 30, 200}));
    EXPECT_EQ(Boots(), 2);
}

TEST_F(SDCardUpload, WithoutAConversionOnlyTheBootCommandIsSent)
{
    struct Case
    {
        int EcuVersion, FileVersion;
        QString Question;
    };
    // None of these pairs is 6 to 7, so no scale is written in any of them; a file version of 0
    // gives the question without version numbers.
    const Case cases[] = {
        {6, 0, "About to Change ECU Firmware. ARE YOU SURE?"},
        {7, 9, "Upgrading from version 7 to version 9 ARE YOU SURE?"},
        {5, 6, "Upgrading from version 5 to version 6 ARE YOU SURE?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Question.toStdString());
        // Clearing the log and the messages for each case keeps its counts, and the index of its
        // first question, from including the case before.
        sim.ClearLog();
        Dialogs.Messages.clear();
        port.SetUnitVersion(uint16_t(c.EcuVersion));
        Form->Firmwarefileversion = c.FileVersion;
        Dialogs.Answers = {quillon::TMsgResult::Yes, quillon::TMsgResult::No};
        Upload();
        ASSERT_FALSE(Dialogs.Messages.empty());
        EXPECT_EQ(Dialogs.Messages[0].Text, c.Question);
        EXPECT_TRUE(ScaleWrites().empty());
        EXPECT_EQ(Boots(), 2);
    }
    // No at the first question sends nothing.
    sim.ClearLog();
    Dialogs.Answers = {quillon::TMsgResult::No};
    Upload();
    EXPECT_EQ(Boots(), 0);
}

TEST_F(SDCardUpload, ARefusedScaleWriteStopsBeforeTheBootCommand)
{
    ExpectEcuDiffers("the ECU refuses the scale write: the image keeps the converted scale");
    // The handler gives no reply for any byte write, which the window treats as a refused scale
    // write.
    sim.SetHandler(kSDCardByteWrite, [](quillon::ecusim::EcuSim &, const quillon::ecusim::Request &)
                                         -> std::optional<QByteArray> { return std::nullopt; });
    Form->Firmwarefileversion = 7;
    Dialogs.Answers = {quillon::TMsgResult::Yes, quillon::TMsgResult::Yes};
    Upload();
    EXPECT_EQ(Dialogs.Texts(), (QStringList{"Upgrading from version 6 to version 7 ARE YOU SURE?",
                                            "The injector scale could not be written to the ECU. The ECU was not "
                                            "put into upload mode."}));
    // The refusal message takes the place of the upload-mode message, and no boot command is sent,
    // against four in the Yes-twice test.
    EXPECT_EQ(Boots(), 0);
}
