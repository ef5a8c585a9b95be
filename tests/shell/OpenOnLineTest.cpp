// A tune opened while the ECU is on line only loads: the ECU keeps its values, and
// until Write To ECU (or Read From ECU) the data module, the main window's status and
// the quit question say so; after Read From ECU the caption names no tune file. What
// the ECU holds is read from the simulator.

#include "ShellWindowsFixture.h"

#include <QDir>

#include "GuiTestUtil.h"

using namespace shelltest;

namespace open_on_line_test {

using quillon::TMsgResult;
using quillon::ecusim::Space;

class OpenOnLineTest : public ShellFixture
{
protected:
    void SetUp() override { MakeSim("127.0.6.71"); }

    void Open(const QString &File)
    {
        dialogs.Files = {File};
        main().OpenTuneFile1->trigger();
        ASSERT_TRUE(dm->LastFileError.isEmpty()) << dm->LastFileError.toStdString();
    }
    uint8_t EcuFuelCell(int Col, int Row) const { return sim->ReadByte(Space::OffChip, uint32_t(48 * Row + Col)); }
    uint8_t ImageFuelCell(int Col, int Row) { return port().MapImage[size_t(48 * Row + Col)]; }
    QString FilePath(const char *Name) const { return QDir(dir.path()).filePath(QLatin1String(Name)); }
    int Asked(bool CanWrite) const { return int(dialogs.Texts().count(TDMVyk1::EcuHoldsOtherTuneQuestion(CanWrite))); }
};

TEST_F(OpenOnLineTest, TheEcuHoldingOtherValuesIsSaidUntilTheTuneIsWrittenOrRead)
{
    StartReadingTheEcu();
    EXPECT_EQ(main().windowTitle(), QStringLiteral("VYK Quillon Tuning System"));
    const uint8_t ecu = ImageFuelCell(2, 3);
    const uint8_t other = uint8_t(ecu ^ 0x40);
    // A tune like the ECU's but for one fuel cell.
    port().SetFuelMap1(2, 3, other, false);
    ASSERT_TRUE(dm->SaveTuneToFile(false, FilePath("other.JTN")));
    ASSERT_TRUE(dm->ReadTuneFromECU());
    ASSERT_EQ(ImageFuelCell(2, 3), ecu);
    EXPECT_FALSE(dm->EcuHoldsOtherTune());
    EXPECT_FALSE(main().EcuDiffers->isVisible());

    // Another tune opened: it only loads, and that is said.
    Open(FilePath("other.JTN"));
    EXPECT_EQ(ImageFuelCell(2, 3), other);
    EXPECT_EQ(EcuFuelCell(2, 3), ecu) << "opening wrote to the ECU";
    EXPECT_TRUE(dm->EcuHoldsOtherTune());
    EXPECT_TRUE(main().EcuDiffers->isVisible());
    EXPECT_EQ(main().EcuDiffers->text(), TDMVyk1::EcuHoldsOtherTuneText());
    EXPECT_TRUE(main().windowTitle().endsWith(QLatin1String("other.JTN")));
    quillon::test::SaveSnapshot(&main(), QStringLiteral("MainEcuHoldsOtherValues"));

    // Saved to a file, the tune is safe, but the ECU still lacks it: quitting says so.
    ASSERT_TRUE(dm->SaveTuneToFile(false, FilePath("kept.JTN")));
    ASSERT_FALSE(port().ECUUpdated());
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Cancel};
    EXPECT_FALSE(main().close());
    EXPECT_EQ(Asked(true), 1) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(EcuFuelCell(2, 3), ecu);

    // Read From ECU: the image is the ECU's again and names no file.
    ASSERT_TRUE(dm->ReadTuneFromECU());
    EXPECT_FALSE(dm->EcuHoldsOtherTune());
    EXPECT_FALSE(main().EcuDiffers->isVisible());
    EXPECT_EQ(main().windowTitle(), QStringLiteral("VYK Quillon Tuning System"));

    // Opened again, then quitting writes it when asked to: the ECU holds it.
    Open(FilePath("other.JTN"));
    ASSERT_TRUE(dm->EcuHoldsOtherTune());
    dialogs.Messages.clear();
    // The tune opened is the file's: nothing to save to a file, only the ECU to write.
    dialogs.Answers = {TMsgResult::Yes};
    EXPECT_TRUE(main().close()) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(Asked(true), 1);
    EXPECT_FALSE(dialogs.Texts().contains(QStringLiteral("The ECU was updated. Do you want to save to file ?")));
    EXPECT_EQ(EcuFuelCell(2, 3), other);
    EXPECT_FALSE(dm->EcuHoldsOtherTune());
}

} // namespace open_on_line_test
