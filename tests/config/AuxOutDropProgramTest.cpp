// The aux outputs screen in the program, its ECU read, then gone: the mode of every
// output chosen anew on the screen while the ECU is away. An output's words follow its
// mode in the ECU's memory (idle control keeps a word at bytes 14 and 15, a duty table
// bytes at 23 and 24): once the ECU is back, Drop Changes puts back exactly the bytes
// it holds, the words of every record in their order, on both models the program
// takes on line: 81 (the older mode lists) and 161.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "AuxOutputs.h"
#include "BoundWidgetUtil.h"
#include "ConfigProgramFixture.h"
#include "ParamImage.h"
#include "VykCombo.h"

using namespace shelltest;

namespace aux_out_drop_program_test {

using quillon::TMsgResult;
using quillon::ecusim::Space;

// The first location of output n's 48-byte record.
constexpr uint32_t RecordLoc(int Output)
{
    return quillon::test::Loc(quillon::accessors::row_AuxOut1Mode) + 48u * uint32_t(Output - 1);
}
constexpr uint32_t RecordAddress(int Output) { return quillon::test::EcuAddress(RecordLoc(Output)); }

struct TDropCase
{
    const char *Address;
    uint8_t Model;
    uint8_t Version;
};

class AuxOutDropProgram : public configtest::ConfigProgramFixture<TfrmAuxOutputs>,
                          public ::testing::WithParamInterface<TDropCase>
{
protected:
    AuxOutDropProgram() : ConfigProgramFixture("TfrmAuxOutputs") {}
    void SetUp() override
    {
        const TDropCase &c = GetParam();
        MakeSim(c.Address, c.Model, c.Version);
        // Four cylinders: on models 80 and 81 outputs 5 to 8 keep their modes.
        sim->WriteByte(Space::OnChip, quillon::test::EcuAddress(quillon::accessors::row_NumberOfCylinders), 4);
        // Every output in mode 0, bytes 14, 15, 23 and 24 of its own: in mode 0 the
        // ECU keeps a word at 23, in idle control one at 14, in a duty table none at 23.
        for (int n = 1; n <= 8; ++n) {
            const uint32_t r = RecordAddress(n);
            sim->WriteByte(Space::OnChip, r, 0);
            sim->WriteByte(Space::OnChip, r + 6, 0);
            sim->WriteByte(Space::OnChip, r + 22, 0);
            sim->WriteByte(Space::OnChip, r + 14, uint8_t(2));
            sim->WriteByte(Space::OnChip, r + 15, uint8_t(200 + n));
            sim->WriteByte(Space::OnChip, r + 23, uint8_t(30 + n));
            sim->WriteByte(Space::OnChip, r + 24, uint8_t(150 + n));
        }
        ASSERT_NO_FATAL_FAILURE(StartOnLine({.WatchDogMs = 40}, GetParam().Model));
    }
    void AnswersAgain()
    {
        sim->ClearFaults();
        StreamAs(GetParam().Model);
        ASSERT_TRUE(Connect());
    }
    static void Settle() { QCoreApplication::processEvents(); }
    QPushButton *Drop() { return main().findChild<QPushButton *>(QStringLiteral("DropUnsent")); }
    std::vector<uint8_t> EcuParameterBlock() const { return sim->ReadBytes(Space::OnChip, 0x13FC00, 960); }
    // The item of Combo whose value is Mode, as the tuner picks it, and Enter.
    static bool Choose(TVykCombo *Combo, int Mode)
    {
        for (int i = 0; i < Combo->count(); ++i) {
            const int value = Combo->UseValues() ? Combo->Values().value(i).toInt() : i;
            if (value != Mode) continue;
            Combo->setFocus();
            Combo->setCurrentIndex(i);
            boundtest::PressEnter(Combo);
            return true;
        }
        return false;
    }
};

TEST_P(AuxOutDropProgram, DroppingModeChangesPutsBackEveryByteTheEcuHolds)
{
    const std::vector<uint8_t> ecu = EcuParameterBlock();
    const std::vector<uint8_t> image(port().ParameterImage.begin(), port().ParameterImage.end());
    EcuGoesSilent();
    // Idle control (12: a word at 14) where the output's list offers it, else a duty
    // table (9: no word at 23), else any other mode.
    int chosen = 0;
    for (int n = 1; n <= 8; ++n) {
        TVykCombo *mode = Screen().ModeCombos[size_t(n - 1)];
        ASSERT_NE(mode, nullptr) << n;
        for (const int m : {n % 2 ? 12 : 9, n % 2 ? 9 : 12, 13, 1})
            if (mode->isEnabled() && Choose(mode, m)) {
                ++chosen;
                break;
            }
    }
    Settle();
    ASSERT_EQ(chosen, 8);
    ASSERT_GE(port().UnsentBytes(), 8u);

    dialogs.Answers = {TMsgResult::Cancel};
    AnswersAgain();
    Settle();
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Yes};
    sim->ClearLog();
    ASSERT_NE(Drop(), nullptr);
    QTest::mouseClick(Drop(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(5) + sim->CountRequests(7), 0) << "nothing written";
    EXPECT_EQ(port().UnsentBytes(), 0u);
    EXPECT_EQ(EcuParameterBlock(), ecu) << "the ECU kept its tune";
    // The image is the ECU's tune again, byte for byte, as it was read.
    for (int n = 1; n <= 8; ++n) {
        const size_t r = RecordLoc(n) - TVykComPort::ParameterFirstLoc;
        for (const size_t f : {size_t(0), size_t(14), size_t(15), size_t(23), size_t(24)})
            EXPECT_EQ(port().ParameterImage[r + f], image[r + f]) << "output " << n << ", byte " << f;
    }
    EXPECT_EQ(std::vector<uint8_t>(port().ParameterImage.begin(), port().ParameterImage.begin() + 960),
              std::vector<uint8_t>(image.begin(), image.begin() + 960));
    // (The fixture's end compares the whole image with the ECU's memory too.)
}

INSTANTIATE_TEST_SUITE_P(Models, AuxOutDropProgram,
                         ::testing::Values(TDropCase{"127.0.7.81", 81, 7}, TDropCase{"127.0.7.84", 161, 22}),
                         [](const auto &Info) { return "Model" + std::to_string(Info.param.Model); });

} // namespace aux_out_drop_program_test
