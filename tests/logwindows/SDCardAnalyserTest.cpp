// The SD Card Manager and the rest of the program: the analyser's "Open SD Card"
// opens the log the manager extracted, and the program registers the manager so
// that the main window's command and the analyser reach it.
#include "AnalyserTestUtil.h"
#include "SDCardTestUtil.h"

#include "FrmMain.h"
#include "LogWindows.h"
#include "LoggerDataModule.h"
#include "Program.h"
#include "ShellWindowsFixture.h"

using namespace analysertest;

TEST_F(AnalyserWindow, OpenSDCardOpensTheLogTheCardManagerExtracted)
{
    quillon::TBlockDeviceProvider::Roots roots;
    roots.ListDevices = false;
    auto provider = std::make_shared<quillon::TBlockDeviceProvider>(roots);
    CardImage card(Path("card.img"), kCardSectors);
    card.PutMaster("Hill Climb", 1, 1);
    sdcardtest::PutRecordLog(card, CardLayout::LogAreaStart, 161, 25, 1);
    provider->AddImageFile(card.Path);
    TSDCardHost cardHost;
    cardHost.Devices = provider;
    cardHost.LogsFolder = Host.LogsFolder;
    cardHost.MakeDeviceWatch = [] { return std::make_unique<TCardDeviceWatch>(); };
    TfrmSDCard cards(cardHost);
    Host.ExtractCardLog = [&cards] { return cards.ExtractOneLog(); };
    Make();
    ASSERT_TRUE(Form->OpenSDCardButton->isEnabled());
    ASSERT_TRUE(Form->OpenLogFromSD1->isEnabled());

    // Closing the manager without a log opens nothing.
    {
        quillon::bound::TScopedModalRunner runner([&](QDialog &D) {
            D.show();
            QTest::mouseClick(cards.Button1, Qt::LeftButton);
        });
        QTest::mouseClick(Form->OpenSDCardButton, Qt::LeftButton);
    }
    EXPECT_EQ(Form->LogCount(), 0);

    const QString saved = QDir(Host.LogsFolder).filePath("Hill Climb/climb.QLG");
    Dialogs.Files = {saved};
    quillon::bound::TScopedModalRunner runner([&](QDialog &D) {
        D.show();
        const QRect drive = cards.ListBox1->visualItemRect(cards.ListBox1->item(0));
        QTest::mouseClick(cards.ListBox1->viewport(), Qt::LeftButton, {}, drive.center());
        const QRect log = cards.StringGrid1->visualItemRect(cards.StringGrid1->item(0, 1));
        QTest::mouseClick(cards.StringGrid1->viewport(), Qt::LeftButton, {}, log.center());
        QTest::mouseClick(cards.Button9, Qt::LeftButton);
    });
    QTest::mouseClick(Form->OpenSDCardButton, Qt::LeftButton);
    ASSERT_EQ(Form->LogCount(), 1);
    EXPECT_EQ(Form->Grid.Cells(1, 0), "climb.QLG");
    // The grid shows the first record's values.
    EXPECT_EQ(Form->Grid.Cells(1, Row("RPM")), QString::number(sdcardtest::TRecordPlan::Rpm(0)));
    EXPECT_TRUE(QFile::exists(saved));
}

namespace {

class SDCardInTheProgram : public shelltest::ShellFixture
{
};

} // namespace

TEST_F(SDCardInTheProgram, TheMainWindowsCommandAndTheAnalyserReachTheCardManager)
{
    StartDM({});
    quillon::shell::RegisterLoggerData(*dm);
    quillon::shell::RegisterLogWindows(*dm);
    dm->Windows.CreateAll();
    auto *cards = dm->Windows.As<TfrmSDCard>("TfrmSDCard");
    ASSERT_NE(cards, nullptr);
    // The extracted log is built in the logger data module's card-log table.
    EXPECT_EQ(&cards->LogTable(), &dm->Windows.As<TQLG_Data>("TQLG_Data")->LogDataTable);
    EXPECT_NE(cards->DeviceWatch(), nullptr);
    auto *analyser = dm->Windows.As<TMainForm>("TMainForm");
    ASSERT_NE(analyser, nullptr);
    EXPECT_TRUE(analyser->OpenSDCardButton->isEnabled());
    main().show();
    ASSERT_TRUE(main().SDCardManager1->isEnabled());
    main().SDCardManager1->trigger();
    EXPECT_TRUE(cards->isVisible());
    EXPECT_FALSE(cards->isModal());
    EXPECT_FALSE(cards->Button9->isVisible());
    cards->hide();
}
