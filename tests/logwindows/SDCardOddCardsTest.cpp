// The SD Card Manager on cards that are not what they seem: a card swapped while
// a question is open, logs whose headers point off the card, into the next log or
// at a configuration that is not there, logs of one sector, sectors that fail
// their check, and a long extraction stopped with Cancel.
#include "SDCardTestUtil.h"

#include <QFile>

#include "LogTables.h"
#include "MemTable.h"

namespace sdcard_odd_cards {

using namespace sdcardtest;
using quillon::TMsgButtons;
using quillon::TMsgKind;
using quillon::TMsgResult;

// Records i0 .. i0 + Count - 1 of log LogId in the sectors from First on.
void PutRecords(const CardImage &Image, uint32_t First, uint32_t Count, uint32_t LogId, uint32_t I0 = 0)
{
    // Record I0 + i goes to sector First + i; for example, First = a + 1 and Count = 10 fill
    // sectors a + 1 to a + 10.
    for (uint32_t i = 0; i < Count; ++i) Image.Put(First + i, RecordSector(LogId, I0 + i));
}

// A log header at Header whose data starts in the next sector and ends at DataEnd
// as the header says, whatever the sectors hold.
void PutHeader(const CardImage &Image, uint32_t Header, uint32_t DataEnd, uint8_t Device = 81,
               uint32_t ConfigStart = 0)
{
    // Writes only the header; the sectors it points to keep whatever PutRecords or other calls put
    // there.
    CardImage::Log l;
    l.Header = Header;
    l.DataEnd = DataEnd;
    l.Device = Device;
    l.ConfigStart = ConfigStart;
    Image.PutLog(l);
}

// The answers of the fixture's dialogs, with Work run while a question is open.
class QuestionHook final : public quillon::TDialogService
{
public:
    // The hook replaces the dialog service for as long as it lives and puts the scripted dialogs
    // back when it is destroyed, so its scope must cover the click whose question it watches.
    explicit QuestionHook(quillon::test::ScriptedDialogs &Answers) : FAnswers(Answers) { quillon::SetDialogs(this); }
    ~QuestionHook() override { quillon::SetDialogs(&FAnswers); }
    TMsgResult Message(const QString &Text, TMsgKind Kind, TMsgButtons Buttons) override
    {
        // Work runs only for a question (buttons other than Ok), and only once: std::exchange
        // clears it before the call, so later questions do not run it again. The answer still
        // comes from the scripted dialogs.
        if (Buttons != TMsgButtons::Ok && Work) std::exchange(Work, nullptr)();
        return FAnswers.Message(Text, Kind, Buttons);
    }
    std::optional<QString> OpenFile(const quillon::TFileDialogOptions &O) override { return FAnswers.OpenFile(O); }
    std::optional<QString> SaveFile(const quillon::TFileDialogOptions &O) override { return FAnswers.SaveFile(O); }
    std::optional<QString> InputText(const QString &C, const QString &P, const QString &D, bool S) override
    {
        return FAnswers.InputText(C, P, D, S);
    }
    std::function<void()> Work;

private:
    quillon::test::ScriptedDialogs &FAnswers;
};

class SDCardOddCards : public SDCardWindow
{
protected:
    // When the modal dialog opens, the runner's callback shows it and drives it with Work;
    // ExtractOneLog then returns the saved file, or nothing.
    std::optional<QString> Extract(const std::function<void()> &Work)
    {
        quillon::bound::TScopedModalRunner runner([&](QDialog &D) {
            D.show();
            Work();
        });
        return Form->ExtractOneLog();
    }
    // Extracts log row Row of drive 0 to out.QLG; the file, or none.
    std::optional<QString> ExtractRow(int Row)
    {
        // The scripted save-file answer points the extraction at out.QLG in the temporary
        // directory.
        Dialogs.Files = {Dir.filePath("out.QLG")};
        return Extract([&] {
            ChooseDrive(0);
            ChooseLog(Row);
            Click(Form->Button9);
            // Button1 is clicked only when the form is still showing after Button9.
            if (Form->isVisible()) Click(Form->Button1);
        });
    }
    // The sample rows of an extracted file: (ReadingID, RPM).
    std::vector<std::pair<int, double>> Samples(const QString &File)
    {
        TkbmMemTable t;
        t.LoadFromFile(File);
        std::vector<std::pair<int, double>> out;
        // Only sample rows are collected, so the header row never appears in the result.
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName("RecordType")->AsInteger() == quillon::logger::SampleRow)
                out.emplace_back(t.FieldByName("ReadingID")->AsInteger(), t.FieldByName("RPM")->AsFloat());
        return out;
    }
    // Rows (ReadingID, RPM) of records I0 .. I0 + Count - 1, numbered from Id0.
    static std::vector<std::pair<int, double>> Expected(uint32_t I0, uint32_t Count, int Id0 = 1)
    {
        std::vector<std::pair<int, double>> out;
        // ReadingIDs count up from Id0, and RPM comes from the record index, so with the default
        // Id0 record i has ReadingID i + 1.
        for (uint32_t i = 0; i < Count; ++i) out.emplace_back(Id0 + int(i), TRecordPlan::Rpm(I0 + i));
        return out;
    }
};

TEST_F(SDCardOddCards, ACardSwappedWhileTheQuestionIsOpenIsLeftAlone)
{
    // Card B is what the drive holds once the user has swapped the cards.
    CardImage cardB(Dir.filePath("cardB.img"), kCardSectors);
    cardB.PutMaster("CardB", 1, 7);
    PutRecordLog(cardB, CardLayout::LogAreaStart, 81, 5, 4);
    // Card B's bytes are captured once, so each swap can write them over the drive and later
    // confirm that the command left them unchanged.
    const QByteArray bytesB = cardB.All();
    struct Case
    {
        const char *What;
        QPushButton *TfrmSDCard::*Command;
        bool Swap;
        bool WatchSeesIt; // the device watch reports the removal and the arrival
    };
    const Case cases[] = {
        {"initialise, swap seen by the watch", &TfrmSDCard::Button4, true, true},
        {"initialise, swap unseen", &TfrmSDCard::Button4, true, false},
        {"delete logs, swap seen by the watch", &TfrmSDCard::Button3, true, true},
        {"delete logs, swap unseen", &TfrmSDCard::Button3, true, false},
        {"initialise, same card", &TfrmSDCard::Button4, false, false},
        {"delete logs, same card", &TfrmSDCard::Button3, false, false},
    };
    CardImage &drive = AddLoggerCard("CardA");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // Card A is rebuilt on each pass with two logs, the second starting where PutRecordLog
        // reports that the first ended, so every case starts from the same card.
        drive.PutMaster("CardA", 1, 3);
        const uint32_t next = PutRecordLog(drive, CardLayout::LogAreaStart, 81, 12, 1);
        PutRecordLog(drive, next, 161, 20, 2);
        Dialogs.Messages.clear();
        Show();
        ChooseDrive(0);
        Form->Edit1->setText("Fresh");
        // The hook lives for one pass, so the scripted dialogs are back in place before the form
        // of the next case is shown.
        QuestionHook hook(Dialogs);
        hook.Work = [&] {
            if (!c.Swap) return;
            QFile f(drive.Path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.write(bytesB); // in place: the drive keeps its path
            f.close();
            if (c.WatchSeesIt) {
                emit Watch->DeviceRemoved(drive.Path);
                emit Watch->DeviceArrived(drive.Path);
            }
        };
        // The one question is answered Yes, so any command that does nothing here is held back by
        // the swap, not by the answer.
        Dialogs.Answers = {TMsgResult::Yes};
        Click(Form.get()->*c.Command);
        // A swap gives two messages, the question and the notice; the same card gives only the
        // question.
        ASSERT_EQ(Dialogs.Messages.size(), c.Swap ? 2u : 1u) << Dialogs.Texts().join('\n').toStdString();
        if (c.Swap) {
            EXPECT_EQ(Dialogs.Messages[1].Text, "The card changed while the question was open. Nothing was done.");
            EXPECT_TRUE(drive.All() == bytesB) << "card B was written";
        } else if (c.Command == &TfrmSDCard::Button4) {
            EXPECT_EQ(drive.GetMaster().CardNameText(), "Fresh");
        } else {
            EXPECT_FALSE(TLogHeader::IsLogHeader(drive.Get(CardLayout::LogAreaStart)));
            EXPECT_EQ(drive.GetMaster().CardNameText(), "CardA");
        }
        // Resetting the form makes the next case show a new window over the rebuilt card.
        Form.reset();
    }
}

TEST_F(SDCardOddCards, TheListShowsEachLogsOwnRecordsWhateverItsHeaderSays)
{
    struct Case
    {
        const char *What;
        uint32_t Sectors;                     // of the image
        std::function<void(CardImage &)> Put; // the logs
        QStringList Counts;                   // "Record Count" of each row
    };
    const uint32_t a = CardLayout::LogAreaStart;
    const Case cases[] = {
        {"closed logs: every data sector counts", kCardSectors,
         [](CardImage &c) { PutRecordLog(c, PutRecordLog(c, a, 81, 50, 1), 161, 20, 2); }, {"50", "20"}},
        {"a log of one sector", kCardSectors,
         [](CardImage &c) {
             // The header ends at a + 1, so the log is its single record at a + 1, and the next
             // log can start at a + 2.
             PutHeader(c, a, a + 1);
             PutRecords(c, a + 1, 1, 1);
             PutRecordLog(c, a + 2, 161, 3, 2);
         },
         {"1", "3"}},
        {"a header ending inside the next log", kCardSectors,
         [](CardImage &c) {
             // The header claims 20 sectors, but the next log's header sits at a + 11, so only the
             // 10 sectors before it belong to this log.
             PutHeader(c, a, a + 20);
             PutRecords(c, a + 1, 10, 1);
             PutRecordLog(c, a + 11, 161, 20, 2);
         },
         {"10", "20"}},
        {"an end off the card, logs after it", kCardSectors,
         [](CardImage &c) {
             PutHeader(c, a, 0xFFFFFF00);
             PutRecords(c, a + 1, 10, 1);
             PutRecordLog(c, a + 11, 161, 20, 2);
         },
         {"10", "20"}},
        {"an image cut inside a log", a + 1 + 500,
         [](CardImage &c) {
             // The image has a + 501 sectors but the header claims an end at a + 900, so only the
             // 500 records that exist can be counted.
             PutHeader(c, a, a + 900);
             PutRecords(c, a + 1, 500, 1);
         },
         {"500"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // Each case drops the previous images and builds a new provider over the same roots, so
        // drive 0 is always this case's image.
        Images.clear();
        Provider = std::make_shared<quillon::TBlockDeviceProvider>(Provider->GetRoots());
        Host.Devices = Provider;
        // The case's index in cases gives each image its own file name.
        CardImage &card = AddImage(QString("odd%1.img").arg(&c - cases), c.Sectors);
        card.PutMaster("Odd");
        c.Put(card);
        const QByteArray before = card.All();
        Form.reset();
        Show();
        ChooseDrive(0);
        QStringList counts;
        // Column 3 of each row holds the "Record Count".
        for (int r = 0; r < Form->StringGrid1->rowCount(); ++r) counts << GridCell(r, 3);
        EXPECT_EQ(counts, c.Counts);
        // Listing must only read: the card's bytes must be the same before and after.
        EXPECT_TRUE(card.All() == before) << "listing wrote to the card";
    }
}

TEST_F(SDCardOddCards, ExtractionTakesOnlyTheLogsOwnReadableRecordsAndSaysWhy)
{
    const uint32_t a = CardLayout::LogAreaStart;
    struct Case
    {
        const char *What;
        uint32_t Sectors;
        std::function<void(CardImage &)> Put;
        int Row;
        std::vector<std::pair<int, double>> Rows;
        QString Warning; // the start of the one message, or none
    };
    const Case cases[] = {
        {"a header ending inside the next log", kCardSectors,
         [](CardImage &c) {
             PutHeader(c, a, a + 20);
             PutRecords(c, a + 1, 10, 1);
             PutRecordLog(c, a + 11, 161, 20, 2);
         },
         0, Expected(0, 10),
         QString("The log's header gives its end at sector %1, but another log begins at sector %2. Only this "
                 "log's 10 sectors were saved.")
             .arg(a + 20)
             .arg(a + 11)},
        {"the next log behind it is whole", kCardSectors,
         [](CardImage &c) {
             PutHeader(c, a, a + 20);
             PutRecords(c, a + 1, 10, 1);
             PutRecordLog(c, a + 11, 161, 20, 2);
         },
         1, Expected(0, 20), QString()},
        {"records of another log without a header between", kCardSectors,
         [](CardImage &c) {
             PutHeader(c, a, a + 30);
             PutRecords(c, a + 1, 10, 1);
             // Log 9's records follow directly with no header between them, so only the 10 records
             // of log 1 are taken, and only the start of the warning is checked.
             PutRecords(c, a + 11, 20, 9, 100);
         },
         0, Expected(0, 10), QString("The log's header gives its end at sector %1, but another log").arg(a + 30)},
        {"an image cut inside a log", a + 1 + 500,
         [](CardImage &c) {
             PutHeader(c, a, a + 900);
             PutRecords(c, a + 1, 500, 1);
         },
         0, Expected(0, 500),
         QString("The log's header gives its end at sector %1, beyond the end of the card (%2 sectors). The 500 "
                 "sectors on the card were saved.")
             .arg(a + 900)
             .arg(a + 501)},
        {"a log of one sector", kCardSectors,
         [](CardImage &c) {
             PutHeader(c, a, a + 1);
             PutRecords(c, a + 1, 1, 1);
         },
         0, Expected(0, 1), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        Images.clear();
        Provider = std::make_shared<quillon::TBlockDeviceProvider>(Provider->GetRoots());
        Host.Devices = Provider;
        CardImage &card = AddImage(QString("ext%1.img").arg(&c - cases), c.Sectors);
        card.PutMaster("Odd");
        c.Put(card);
        Form.reset();
        Make();
        // Messages and any earlier out.QLG are cleared, so the checks see only this case's message
        // and file.
        Dialogs.Messages.clear();
        QFile::remove(Dir.filePath("out.QLG"));
        const std::optional<QString> file = ExtractRow(c.Row);
        ASSERT_TRUE(file.has_value()) << Dialogs.Texts().join('\n').toStdString();
        EXPECT_EQ(Samples(*file), c.Rows);
        // An empty Warning means no message of any kind.
        if (c.Warning.isEmpty()) {
            EXPECT_TRUE(Dialogs.Messages.empty()) << Dialogs.Texts().join('\n').toStdString();
        } else {
            ASSERT_EQ(Dialogs.Messages.size(), 1u);
            EXPECT_EQ(Dialogs.Messages[0].Kind, TMsgKind::Warning);
            EXPECT_TRUE(Dialogs.Messages[0].Text.startsWith(c.Warning)) << Dialogs.Messages[0].Text.toStdString();
        }
    }
}

TEST_F(SDCardOddCards, ALogWhoseConfigurationIsOffTheCardIsRefused)
{
    CardImage &card = AddImage("card.img");
    card.PutMaster("Odd");
    // The configuration start is 100 sectors past the card's end, so the log cannot be read and no
    // file may be left behind.
    PutHeader(card, CardLayout::LogAreaStart, CardLayout::LogAreaStart + 12, 81, kCardSectors + 100);
    PutRecords(card, CardLayout::LogAreaStart + 1, 12, 1);
    Make();
    const std::optional<QString> file = ExtractRow(0);
    EXPECT_FALSE(file.has_value());
    EXPECT_FALSE(QFile::exists(Dir.filePath("out.QLG")));
    EXPECT_EQ(Dialogs.Texts(), QStringList{QString("The log's configuration (from sector %1) could not be read from "
                                                   "the card. Nothing was saved.")
                                               .arg(kCardSectors + 100)});
}

TEST_F(SDCardOddCards, SectorsThatFailTheirCheckLeaveTheirGapInTheTime)
{
    CardImage &card = AddLoggerCard();
    for (const uint32_t broken : {3u, 4u, 9u}) {
        SectorBytes s = card.Get(CardLayout::LogAreaStart + 1 + broken);
        // Flipping bits of one byte makes the sectors of records 3, 4 and 9 fail their check.
        s[40] ^= 0x5A;
        card.Put(CardLayout::LogAreaStart + 1 + broken, s);
    }
    Make();
    const std::optional<QString> file = ExtractRow(0);
    ASSERT_TRUE(file.has_value());
    std::vector<std::pair<int, double>> expected;
    // The remaining rows keep ReadingID i + 1, so IDs 4, 5 and 10 are missing and the gap stays
    // visible in time, instead of the later rows moving up.
    for (uint32_t i : {0u, 1u, 2u, 5u, 6u, 7u, 8u, 10u, 11u}) expected.emplace_back(int(i) + 1, TRecordPlan::Rpm(i));
    EXPECT_EQ(Samples(*file), expected);
    EXPECT_EQ(Dialogs.Texts(), QStringList{"3 of the log's 12 sectors failed their check and were left out."});
}

TEST_F(SDCardOddCards, CancelStopsALongExtractionAndLeavesNoFile)
{
    CardImage &card = AddImage("long.img", 40000);
    card.PutMaster("Long");
    // 10000 records make the extraction long enough to report progress before it ends.
    PutRecordLog(card, CardLayout::LogAreaStart, 161, 10000, 5);
    Make();
    const QString target = Dir.filePath("out.QLG");
    Dialogs.Files = {target};
    int progress = 0;
    bool enabledWhileReading = false, othersDisabled = false;
    Form->OnExtractProgress = [&](int, int) {
        // Only the first progress call checks the window and clicks Cancel; later calls just add
        // to the count, so a count above 1 means reading went on after Cancel.
        if (progress++ > 0) return;
        enabledWhileReading = Form->CancelButton->isVisible() && Form->CancelButton->isEnabled();
        othersDisabled = !Form->Button9->isEnabled() && !Form->StringGrid1->isEnabled();
        Click(Form->CancelButton);
    };
    bool idleDisabled = false;
    const std::optional<QString> file = Extract([&] {
        ChooseDrive(0);
        ChooseLog(0);
        // Before the extraction starts, Cancel must be shown but disabled.
        idleDisabled = Form->CancelButton->isVisible() && !Form->CancelButton->isEnabled();
        Click(Form->Button9);
        // The window stays, ready for another try.
        EXPECT_TRUE(Form->isVisible());
        EXPECT_TRUE(Form->Button9->isEnabled());
        EXPECT_FALSE(Form->CancelButton->isEnabled());
        Click(Form->Button1);
    });
    EXPECT_TRUE(idleDisabled);
    EXPECT_TRUE(enabledWhileReading);
    EXPECT_TRUE(othersDisabled);
    EXPECT_EQ(progress, 1) << "reading went on after Cancel";
    EXPECT_FALSE(file.has_value());
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(Dialogs.Messages.empty()) << Dialogs.Texts().join('\n').toStdString();
    // After Cancel, the log table is left closed.
    EXPECT_FALSE(Form->LogTable().Active());
}

} // namespace sdcard_odd_cards
