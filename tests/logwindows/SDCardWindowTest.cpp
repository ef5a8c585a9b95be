// The SD Card Manager on card images: the card list and its commands, the log
// grid, extracting a log with its records (and what a read error or a cancelled
// dialog leaves), deleting logs, initialising a card, device arrivals and
// removals, help on hover, and the restricted mode the analyser uses.
#include "SDCardTestUtil.h"

#include <QFile>
#include <QLabel>

#include "GuiTestUtil.h"
#include "HelpHook.h"
#include "LogTables.h"
#include "MemTable.h"

using namespace sdcardtest;

TEST_F(SDCardWindow, WithoutCardsEveryCardCommandIsDisabled)
{
    Show();
    EXPECT_EQ(Form->windowTitle(), "SD Card Manager");
    EXPECT_EQ(Form->Panel1->text(), "SD Card Manager");
    EXPECT_EQ(Form->ListBox1->count(), 0);
    EXPECT_EQ(Commands(), (std::vector<bool>{false, false, false, false, false}));
    // Every function but extraction is offered; the upload command needs an ECU.
    EXPECT_TRUE(Form->Button3->isVisible());
    EXPECT_TRUE(Form->Button4->isVisible());
    EXPECT_TRUE(Form->Button2->isVisible());
    EXPECT_FALSE(Form->Button5->isVisible());
    // Extraction is hidden until the window is put in the analyser's mode.
    EXPECT_FALSE(Form->Button9->isVisible());
    EXPECT_TRUE(Form->Edit1->isEnabled());
    EXPECT_EQ(Form->StringGrid1->horizontalHeaderItem(1)->text(), "Log Name");
    EXPECT_EQ(Form->StringGrid1->horizontalHeaderItem(4)->text(), "ECU Model");
    EXPECT_TRUE(Form->Button2->toolTip().contains("For JOT100,140,160 and 180 use JOT100 firmware."));
    // Close hides the window.
    Click(Form->Button1);
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(SDCardWindow, EachDriveIsOfferedWhatItsCardAllows)
{
    AddImage("blank.img");
    AddImage("dash.img").PutMaster("Dash", 2);
    AddLoggerCard();
    Show();
    // Drives appear in the order their images were added; the blank image has no master header and
    // reads as not recognised.
    EXPECT_EQ(DriveLines(), (QStringList{"11: 0 Not Recognised", "11: 1 VYK ECU: Dash", "11: 2 VYK ECU: Track Day"}));

    // A drive without a logger card: only initialising.
    ChooseDrive(0);
    // Commands lists Delete Logs, Initialise, Load Firmware, Enable Firmware Upload, Extract Log
    // File, so only Initialise is on here.
    EXPECT_EQ(Commands(), (std::vector<bool>{false, true, false, false, false}));
    EXPECT_TRUE(Form->Edit1->isEnabled());
    EXPECT_TRUE(Dialogs.Messages.empty());

    // A race-dash card says so and offers neither deleting nor firmware.
    ChooseDrive(1);
    EXPECT_EQ(Dialogs.Texts(), QStringList{"This Card is formatted for the QLG8 Race Dash"});
    EXPECT_EQ(Commands(), (std::vector<bool>{false, true, false, false, false}));
    EXPECT_EQ(Form->Edit1->text(), "Dash");

    // A logger card lists its logs and offers everything.
    ChooseDrive(2);
    // Enable Firmware Upload stays off even on a logger card, because this fixture's host has no
    // link.
    EXPECT_EQ(Commands(), (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(Form->Edit1->text(), "Track Day");
    ASSERT_EQ(Form->StringGrid1->rowCount(), 2);
    EXPECT_EQ(GridCell(0, 1), "Track Day_3_0");
    EXPECT_EQ(GridCell(0, 2), "15/06/2024 14:30");
    // The count is the rows the log extracts to: one per data sector.
    EXPECT_EQ(GridCell(0, 3), "12");
    EXPECT_EQ(GridCell(0, 4), "81");
    EXPECT_EQ(GridCell(1, 1), "Track Day_3_1");
    EXPECT_EQ(GridCell(1, 4), "161");
    // Outside the analyser's mode extraction is not offered.
    ChooseLog(1);
    EXPECT_FALSE(Form->Button9->isVisible());
}

// The window stays live while a card reads its log list: an event posted while a
// header is read runs before the next one is.
TEST_F(SDCardWindow, EventsRunWhileACardReadsItsLogList)
{
    AddLoggerCard();
    Make();
    // The window's own handler is kept and called from the wrapper, so the grid still fills; the
    // test only adds a posted event per header.
    const std::function<void()> windowsOwn = Form->SDCard1.OnLogHeaderRead;
    ASSERT_TRUE(windowsOwn);
    int posted = 0, ran = 0;
    bool ranInTime = true;
    Form->SDCard1.OnLogHeaderRead = [&] {
        // ranInTime stays true only if, each time a header is read, every event posted for the
        // headers before it has already run.
        ranInTime = ranInTime && ran == posted;
        ++posted;
        QMetaObject::invokeMethod(Form.get(), [&] { ++ran; }, Qt::QueuedConnection);
        windowsOwn();
    };
    Show();
    ChooseDrive(0);
    // The card's two logs mean two headers read, so two events are posted and both run.
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(ranInTime);
    EXPECT_EQ(Form->StringGrid1->rowCount(), 2);
}

TEST_F(SDCardWindow, DeletingLogsAsksFirstAndEmptiesTheCardsChain)
{
    CardImage &card = AddLoggerCard();
    Show();
    ChooseDrive(0);
    Dialogs.Answers = {quillon::TMsgResult::No};
    Click(Form->Button3);
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Text, "Delete the 2 logs on the card \"Track Day\"? They cannot be recovered.");
    // No leaves the first log header in place.
    EXPECT_TRUE(TLogHeader::IsLogHeader(card.Get(CardLayout::LogAreaStart)));

    Dialogs.Answers = {quillon::TMsgResult::Yes};
    Click(Form->Button3);
    // After Yes the first header sector no longer reads as a log header and its sequence is the
    // deleted value.
    EXPECT_FALSE(TLogHeader::IsLogHeader(card.Get(CardLayout::LogAreaStart)));
    EXPECT_EQ(card.GetLog(CardLayout::LogAreaStart).LogSeq, CardLayout::DeletedLogSeq);
    // The master header's current log moves on to 4.
    EXPECT_EQ(card.GetMaster().CurrentLog, 4u);
    // The lists start again: the card is listed, no log shows, nothing is chosen.
    EXPECT_EQ(DriveLines(), QStringList{"11: 0 VYK ECU: Track Day"});
    EXPECT_EQ(GridCell(0, 1), "");
    EXPECT_EQ(Commands(), (std::vector<bool>{false, false, false, false, false}));
    // Choosing the card again reads an empty log chain.
    ChooseDrive(0);
    EXPECT_EQ(Form->SDCard1.LogCount, 0);
}

TEST_F(SDCardWindow, InitialisingNeedsANameAsksAndWritesTheNewHeader)
{
    CardImage &blank = AddImage("blank.img");
    Show();
    ChooseDrive(0);
    // A name of only spaces counts as empty: the message asks for a name, no question is put, and
    // the image keeps no signature.
    Form->Edit1->setText("   ");
    Click(Form->Button4);
    EXPECT_EQ(Dialogs.Texts(), QStringList{"Please enter a card name"});
    EXPECT_FALSE(blank.GetMaster().HasSignature());

    Dialogs.Messages.clear();
    Form->Edit1->setText("A card name that is much longer than thirty characters");
    Dialogs.Answers = {quillon::TMsgResult::Yes};
    Click(Form->Button4);
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Dialogs.Messages[0].Text.startsWith("Initialise the card in " + blank.Path));
    const TMasterHeader m = blank.GetMaster();
    EXPECT_TRUE(m.HasSignature());
    EXPECT_EQ(m.CardType, CardLayout::CardTypeECULogger);
    // The name is cut to its first 30 characters: "A card name that is much longe".
    EXPECT_EQ(m.CardNameText(), "A card name that is much longe");
    EXPECT_EQ(DriveLines(), QStringList{"11: 0 VYK ECU: A card name"});
}

TEST_F(SDCardWindow, InitialisingALoggerCardNamesItAndItsLogsAndNoKeepsIt)
{
    CardImage &card = AddLoggerCard();
    Show();
    ChooseDrive(0);
    Form->Edit1->setText("Renamed");
    // No keeps the old name and leaves the first log header in place.
    Dialogs.Answers = {quillon::TMsgResult::No};
    Click(Form->Button4);
    EXPECT_EQ(Dialogs.Texts(),
              QStringList{"Initialise the card \"Track Day\" as \"Renamed\"? Its 2 logs will be erased."});
    EXPECT_EQ(card.GetMaster().CardNameText(), "Track Day");
    EXPECT_TRUE(TLogHeader::IsLogHeader(card.Get(CardLayout::LogAreaStart)));
}

TEST_F(SDCardWindow, ArrivalsRebuildTheListAndRemovingTheOpenCardEmptiesIt)
{
    Show();
    // The watch exists once the window is shown, made through the MakeDeviceWatch hook the fixture
    // sets.
    ASSERT_NE(Watch, nullptr);
    EXPECT_EQ(Form->DeviceWatch(), Watch);
    CardImage &card = AddLoggerCard();
    // The image is added to the provider before the arrival is emitted, so rebuilding the list
    // finds it.
    emit Watch->DeviceArrived(card.Path);
    EXPECT_EQ(DriveLines(), QStringList{"11: 0 VYK ECU: Track Day"});
    ChooseDrive(0);
    ASSERT_EQ(GridCell(0, 1), "Track Day_3_0");

    // Another device going leaves the open card alone.
    emit Watch->DeviceRemoved("/dev/sdz");
    EXPECT_TRUE(Form->SDCard1.FCardOpen);
    EXPECT_EQ(GridCell(0, 1), "Track Day_3_0");

    // Removing the open card's own path closes it and clears the list, the grid and every command.
    emit Watch->DeviceRemoved(card.Path);
    EXPECT_FALSE(Form->SDCard1.FCardOpen);
    EXPECT_EQ(Form->ListBox1->count(), 0);
    EXPECT_EQ(GridCell(0, 1), "");
    EXPECT_EQ(Commands(), (std::vector<bool>{false, false, false, false, false}));

    // Hidden, the window holds no card and ignores changes until it shows again.
    Form->hide();
    emit Watch->DeviceArrived(card.Path);
    EXPECT_EQ(Form->ListBox1->count(), 0);
    Form->show();
    // Showing the window again rebuilds the list and finds the one image.
    EXPECT_EQ(Form->ListBox1->count(), 1);
}

TEST_F(SDCardWindow, HelpFollowsTheMouseAndTheRightButtonLocksItOverTheLogs)
{
    struct Recorder : quillon::help::THelpTarget
    {
        QStringList Texts;
        int Locks = 0;
        // Screen and context are joined with a slash so each request compares as one string.
        void SetText(const QString &Screen, const QString &Context) override { Texts << Screen + "/" + Context; }
        void LockHelp() override { ++Locks; }
    } help;
    quillon::help::SetHelpTarget(&help);
    Show();
    HoverOver(Form->Panel3, QPoint(5, 5));
    HoverOver(Form->StringGrid1->viewport(), QPoint(40, 40));
    // An event the grid passes on to its panel asks again for the same entry.
    help.Texts.removeDuplicates();
    EXPECT_EQ(help.Texts, (QStringList{"SDCARD/SD Card Management", "SDCARD/Saving Log Files"}));
    QTest::mouseClick(Form->Panel3, Qt::RightButton, {}, QPoint(5, 5));
    // A right click over Panel3 locks nothing; over Panel5 it locks at least once.
    EXPECT_EQ(help.Locks, 0);
    QTest::mouseClick(Form->Panel5, Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_GE(help.Locks, 1);
    // The target is reset so no later code reaches this local recorder after it is gone.
    quillon::help::SetHelpTarget(nullptr);
}

// ---------------------------------------------------------------- extraction

class SDCardExtraction : public SDCardWindow
{
protected:
    // The window in the analyser's mode; Work runs while it shows.
    std::optional<QString> Extract(const std::function<void()> &Work)
    {
        quillon::bound::TScopedModalRunner runner([&](QDialog &D) {
            D.show();
            Work();
        });
        return Form->ExtractOneLog();
    }
    void Pick(int Drive, int Log)
    {
        ChooseDrive(Drive);
        ChooseLog(Log);
    }
    // The file as the log file reader loads it.
    std::unique_ptr<TkbmMemTable> Load(const QString &File)
    {
        auto t = std::make_unique<TkbmMemTable>();
        t->LoadFromFile(File);
        return t;
    }
};

TEST_F(SDCardExtraction, TheExtractedFileHoldsEveryRecordOfTheLog)
{
    AddLoggerCard();
    Make();
    struct Case
    {
        int Row;
        int Records;
        int Device;
        QString Chosen, Saved;
    };
    // The save dialog is expected to open in a subfolder of the logs folder named after the card.
    const QString folder = QDir(Host.LogsFolder).filePath("Track Day");
    // A ".txt" choice is saved with ".QLG" in its place, a choice without a suffix gets ".QLG",
    // and a ".qlg" choice is kept as typed.
    const Case cases[] = {
        {0, 12, 81, folder + "/run1.txt", folder + "/run1.QLG"},
        {1, 20, 161, folder + "/run2", folder + "/run2.QLG"},
        {1, 20, 161, folder + "/run3.qlg", folder + "/run3.qlg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Chosen.toStdString());
        Dialogs.Files = {c.Chosen};
        Dialogs.FileRequests.clear();
        const std::optional<QString> file = Extract([&] {
            // Only extraction is offered, and the name cannot be edited.
            EXPECT_TRUE(Form->Button9->isVisible());
            for (QPushButton *b : {Form->Button3, Form->Button4, Form->Button2, Form->Button5})
                EXPECT_FALSE(b->isVisible());
            EXPECT_FALSE(Form->Edit1->isEnabled());
            ChooseDrive(0);
            // With a drive chosen but no log, extraction stays disabled.
            EXPECT_FALSE(Form->Button9->isEnabled());
            ChooseLog(c.Row);
            EXPECT_TRUE(Form->Button9->isEnabled());
            Click(Form->Button9);
        });
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(*file, c.Saved);
        EXPECT_FALSE(Form->isVisible());
        // ExtractLogOnly is off again once the window hides after saving.
        EXPECT_FALSE(Form->ExtractLogOnly);
        // The dialog started in the card's folder with the log's name.
        ASSERT_EQ(Dialogs.FileRequests.size(), 1u);
        EXPECT_EQ(Dialogs.FileRequests[0].Folder, folder);
        EXPECT_EQ(Dialogs.FileRequests[0].FileName, GridCell(c.Row, 1));
        EXPECT_EQ(Dialogs.FileRequests[0].Filter, "VYK Data Log|*.qlg");

        std::unique_ptr<TkbmMemTable> loaded = Load(*file);
        TkbmMemTable &t = *loaded;
        // One session-header row precedes one row per record: 12 records give 13 rows, 20 give 21.
        ASSERT_EQ(t.RecordCount(), c.Records + 1);
        EXPECT_EQ(t.Fields(0)->FieldName(), "RecordType");
        EXPECT_EQ(t.Fields(quillon::logger::PreambleFields - 1)->FieldName(), "ReadingID");
        t.First();
        EXPECT_EQ(t.FieldByName("RecordType")->AsInteger(), quillon::logger::SessionHeaderRow);
        EXPECT_EQ(t.FieldByName("ReadingID")->AsInteger(), 0);
        for (int i = 0; i < c.Records; ++i) {
            t.Next();
            SCOPED_TRACE(i);
            const uint32_t r = uint32_t(i);
            EXPECT_EQ(t.FieldByName("RecordType")->AsInteger(), quillon::logger::SampleRow);
            EXPECT_EQ(t.FieldByName("ReadingID")->AsInteger(), i + 1);
            // Battery is stored in tenths of a volt: record 3 stores 123, which must read as 12.3.
            EXPECT_DOUBLE_EQ(t.FieldByName("BattVolts")->AsFloat(), TRecordPlan::Battery(r) / 10.0);
            EXPECT_DOUBLE_EQ(t.FieldByName("RPM")->AsFloat(), TRecordPlan::Rpm(r));
            EXPECT_DOUBLE_EQ(t.FieldByName("TPS")->AsFloat(), TRecordPlan::Tps(r) / 10.0);
            // Bit 0 of the digitals byte is Digital_1 and bit 4 is Digital_5; record 17 (0x11)
            // sets both.
            EXPECT_EQ(t.FieldByName("Digital_1")->AsInteger(), TRecordPlan::Digitals(r) & 1);
            EXPECT_EQ(t.FieldByName("Digital_5")->AsInteger(), (TRecordPlan::Digitals(r) >> 4) & 1);
            // Record 0 stores −250 thousandths, which must read within 0.0051 of −0.25.
            EXPECT_NEAR(t.FieldByName("X G-Force")->AsFloat(), TRecordPlan::GForceX(r) / 1000.0, 0.0051);
            // Only the device-161 log carries Digital_6, knock and speed fields, and its Digital_7
            // field is present but null.
            if (c.Device == 161) {
                EXPECT_EQ(t.FieldByName("Digital_6")->AsInteger(), (TRecordPlan::Digitals(r) >> 5) & 1);
                EXPECT_TRUE(t.FieldByName("Digital_7")->IsNull());
                // Knock_Level_6 is knock index 5: for record 0 that is 5 × 100 + 0 = 500.
                EXPECT_EQ(t.FieldByName("Knock_Level_6")->AsInteger(), TRecordPlan::KnockLevel(r, 5));
                EXPECT_EQ(t.FieldByName("Knock_Count_1")->AsInteger(), TRecordPlan::KnockCount(r, 0));
                EXPECT_DOUBLE_EQ(t.FieldByName("Speed_1")->AsFloat(), TRecordPlan::Speed1(r));
            } else {
                // The device-81 log has no knock or AFR2 field, and its Analogue_6 is null.
                EXPECT_EQ(t.FindField("Knock_Level_1"), nullptr);
                EXPECT_EQ(t.FindField("AFR2"), nullptr);
                EXPECT_TRUE(t.FieldByName("Analogue_6")->IsNull());
            }
        }
    }
    // The streamed texts show any unexpected message when this fails.
    EXPECT_TRUE(Dialogs.Messages.empty()) << Dialogs.Texts().join('\n').toStdString();
}

TEST_F(SDCardExtraction, CancellingTheSaveDialogKeepsTheWindowOpen)
{
    AddLoggerCard();
    Make();
    const std::optional<QString> file = Extract([&] {
        Pick(0, 0);
        Click(Form->Button9); // no file chosen: cancelled
        EXPECT_TRUE(Form->isVisible());
        EXPECT_TRUE(Form->FileName.isEmpty());
        // Close leaves without a file.
        Click(Form->Button1);
    });
    EXPECT_FALSE(file.has_value());
    EXPECT_EQ(Dialogs.FileRequests.size(), 1u);
    // A cancelled dialog writes nothing into the card's folder.
    EXPECT_TRUE(QDir(QDir(Host.LogsFolder).filePath("Track Day")).isEmpty());
}

TEST_F(SDCardExtraction, AReadErrorWritesNothingAndSaysWhy)
{
    CardImage &card = AddLoggerCard();
    Make();
    const QString target = Dir.filePath("out.QLG");
    Dialogs.Files = {target};
    const std::optional<QString> file = Extract([&] {
        Pick(0, 1);
        // The card loses the end of the second log before it is read.
        QFile f(card.Path);
        // The first log spans LogAreaStart to +12 and the second's header is at +13, its records
        // at +14 to +33; cutting the file at +20 keeps records 0 to 5 and loses 6 to 19.
        ASSERT_TRUE(f.resize(qint64(CardLayout::LogAreaStart + 20) * 512));
        Click(Form->Button9);
        EXPECT_TRUE(Form->isVisible());
        Click(Form->Button1);
    });
    EXPECT_FALSE(file.has_value());
    // The chosen file is not created, so a failed read leaves no partial file behind.
    EXPECT_FALSE(QFile::exists(target));
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Dialogs.Messages[0].Text.startsWith("The log could not be read from the card: "));
    EXPECT_TRUE(Dialogs.Messages[0].Text.endsWith("Nothing was saved."));
    // The log table is left inactive after the failure.
    EXPECT_FALSE(Form->LogTable().Active());
}

TEST_F(SDCardExtraction, SectorsThatFailTheirCheckAreLeftOutAndCounted)
{
    CardImage &card = AddLoggerCard();
    // LogAreaStart + 3 holds record 2 of the first log, the header being at +0; flipping byte 20
    // makes its checksum fail.
    SectorBytes broken = card.Get(CardLayout::LogAreaStart + 3);
    broken[20] ^= 0xFF;
    card.Put(CardLayout::LogAreaStart + 3, broken);
    Make();
    Dialogs.Files = {Dir.filePath("out.QLG")};
    const std::optional<QString> file = Extract([&] {
        Pick(0, 0);
        Click(Form->Button9);
    });
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(Dialogs.Texts(), QStringList{"1 of the log's 12 sectors failed their check and were left out."});
    // The session row plus the 11 good records: 1 + 12 − 1 = 12 rows.
    EXPECT_EQ(Load(*file)->RecordCount(), 1 + 12 - 1);
}

TEST_F(SDCardExtraction, TheSnapshotsShowTheCardItsLogsTheRestrictedModeAndProgress)
{
    // The card gets 31000 sectors so that a third log of 5000 records fits.
    CardImage &card = AddLoggerCard("Club Sprint", "card.img", 31000);
    // LogAreaStart + 34 is the sector after the second log's last record, the value PutRecordLog
    // returned for that log.
    PutRecordLog(card, CardLayout::LogAreaStart + 12 + 1 + 20 + 1, 161, 5000, 3);
    Show();
    ChooseDrive(0);
    ChooseLog(2);
    EXPECT_TRUE(quillon::test::HasContent(quillon::test::Grab(Form.get())));
    quillon::test::SaveSnapshot(Form.get(), "SDCardManager");
    Form->hide();

    Dialogs.Files = {Dir.filePath("long.QLG")};
    int snaps = 0;
    Form->OnExtractProgress = [&](int Done, int Total) {
        // Done may reach Total but never pass it.
        EXPECT_LT(Done, Total + 1);
        // Only the first progress call saves a snapshot, while snaps still counts every call.
        if (snaps++ == 0) quillon::test::SaveSnapshot(Form.get(), "SDCardManagerExtracting");
    };
    const std::optional<QString> file = Extract([&] {
        Pick(0, 2);
        quillon::test::SaveSnapshot(Form.get(), "SDCardManagerRestricted");
        Click(Form->Button9);
    });
    EXPECT_GT(snaps, 0);
    ASSERT_TRUE(file.has_value());
    // 5000 records plus the session header row.
    EXPECT_EQ(Load(*file)->RecordCount(), 5001);
}
