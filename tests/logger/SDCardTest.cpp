// The card component on image files: card search, the log chain, deleting,
// initialising, header writes, sector access and the refusals.
#include <gtest/gtest.h>

#include "CardImage.h"

using namespace quillon;

namespace {
// A closed log from `header` with data sectors header + 1 .. end.
CardImage::Log Closed(uint32_t header, uint32_t end, uint8_t device = 81)
{
    // Builds a closed log whose data starts right after its header and ends at `end`, both sectors
    // included. The device defaults to 81.
    CardImage::Log l;
    l.Header = header;
    l.DataStart = header + 1;
    l.DataEnd = end;
    l.Device = device;
    return l;
}
} // namespace

// Six images are added, plus a file that does not exist. Four entries are listed: the logger card
// and the race-dash card by name, and the blank and typeless cards as Not Recognised. The sixth
// image is not reached, and no dialog is raised.
TEST_F(CardFixture, SearchListsLoggerCardsAndTellsOthersApart)
{
    AddImage("logger.img").PutMaster("Silverstone Autumn 2024", 1);
    AddImage("blank.img");
    AddImage("unset.img").PutMaster("Unset", 0); // signature without a card type
    AddImage("dash.img").PutMaster("Dash", 2);
    Provider->AddImageFile(Dir.filePath("missing.img"));
    AddImage("sixth.img").PutMaster("Sixth", 1); // beyond the five drives searched

    EXPECT_TRUE(Card.FindSDCards());
    ASSERT_EQ(Card.DiskCount, 4);
    const std::pair<QString, uint8_t> expected[] = {
        {"VYK ECU: Silverstone", 1}, {"Not Recognised", 0}, {"Not Recognised", 0}, {"VYK ECU: Dash", 2}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Card.DiskList[size_t(i)].Name, expected[i].first);
        EXPECT_EQ(Card.DiskList[size_t(i)].CardType, expected[i].second);
        EXPECT_EQ(Card.DiskList[size_t(i)].MediaType, 11);
        EXPECT_EQ(Card.DiskList[size_t(i)].DriveNumber, i);
    }
    EXPECT_FALSE(Card.FCardOpen);
    EXPECT_TRUE(Dialogs.Messages.empty());

    // The card with a signature but no type opens without a log list.
    int opened = 0;
    Card.OnOpenSDCard = [&] { ++opened; };
    // Images[2] is the typeless card. It opens as a VYK card, but its log is not listed and
    // OnOpenSDCard is not called. Opening drive 0 calls it once.
    Images[2]->PutLog(Closed(25001, 25005));
    EXPECT_TRUE(Card.OpenSDCard("E", 2));
    EXPECT_TRUE(Card.FVYKCard);
    EXPECT_EQ(Card.LogCount, 0);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(Card.DriveLetter, "E:");
    EXPECT_TRUE(Card.OpenSDCard("E", 0));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Card.DriveNumber, 0);
    EXPECT_EQ(Card.CardGeometry().MediaType, 11);
    EXPECT_EQ(Card.CardSectorCount(), kCardSectors);
    EXPECT_TRUE(Card.CloseSDCard());
    EXPECT_FALSE(Card.FCardOpen || Card.FVYKCard);
}

TEST_F(CardFixture, ChainWalkListsEveryLogAndShowsTheLoggerOnes)
{
    CardImage &img = AddImage("card.img");
    img.PutMaster("Card", 1, 3);
    // With a config sector at 25002, the first log's data spans 25003 to 25012, which is 10
    // sectors. The others count 25014–25020 = 7, 25022–25030 = 9, 25032–25035 = 4 and 25039–25041
    // = 3.
    CardImage::Log first = Closed(25001, 25012);
    first.DataStart = 25003;
    first.ConfigStart = 25002;
    img.PutLog(first);
    img.PutLog(Closed(25013, 25020, 161));
    img.PutLog(Closed(25021, 25030, 70));
    CardImage::Log dash = Closed(25031, 25035, 200);
    dash.Time = {0, 0, 0, 0xAF, 0xC8, 0x13, 0x88};
    img.PutLog(dash);
    // This log has one data sector, 25037, and no record. It is left out of LogList, but the walk
    // still reaches the header at 25038.
    img.PutLog(Closed(25036, 25037)); // one sector without a record: not listed, the chain goes on
    img.PutLog(Closed(25038, 25041));

    ASSERT_TRUE(Open());
    ASSERT_EQ(Card.LogCount, 5);
    // Every data sector counts, the first and the last included.
    const uint32_t counts[] = {10, 7, 9, 4, 3};
    const uint8_t devices[] = {81, 161, 70, 200, 81};
    for (int i = 0; i < 5; ++i) {
        const TLogListEntry &e = Card.LogList[size_t(i)];
        // Every entry takes the name built from the card, and the drive it was read from.
        EXPECT_EQ(e.LogName, "Card_3");
        EXPECT_EQ(e.RecordCount, counts[i]) << i;
        EXPECT_EQ(e.Device, devices[i]);
        EXPECT_EQ(e.DriveNumber, 0);
    }
    EXPECT_EQ(Card.LogList[0].ConfigStart, 25002u);
    EXPECT_EQ(Card.LogList[0].DataStart, 25003u);
    EXPECT_EQ(Card.LogList[0].DataEnd, 25012u);
    EXPECT_EQ(Card.LogList[3].TimeStamp, "15/03/2023 12:00");

    // Devices 81 and 161 are shown; the row name carries the index in the log list.
    ASSERT_EQ(Grid.RowCount(), 4);
    EXPECT_EQ(Grid.Cell(1, 0), "Log Name");
    EXPECT_EQ(GridRow(1), QStringList({"Card_3_0", "15/06/2024 14:30", "10", "81"}));
    EXPECT_EQ(GridRow(2), QStringList({"Card_3_1", "15/06/2024 14:30", "7", "161"}));
    EXPECT_EQ(GridRow(3), QStringList({"Card_3_4", "15/06/2024 14:30", "3", "81"}));
}

// Reading the log list leaves the event loop to the card's host: the card raises
// OnLogHeaderRead for each header of the chain and runs no pending event itself.
TEST_F(CardFixture, TheLogListRaisesEachHeaderReadAndRunsNoEvents)
{
    CardImage &img = AddImage("card.img");
    img.PutMaster("Card", 1, 3);
    img.PutLog(Closed(25001, 25012));
    img.PutLog(Closed(25013, 25014)); // one sector without a record: read, not listed
    img.PutLog(Closed(25015, 25020, 161));
    // A queued call is posted before the card opens. It would set `ran` only if the card ran
    // pending events while reading the chain.
    QObject context;
    bool ran = false;
    QMetaObject::invokeMethod(&context, [&] { ran = true; }, Qt::QueuedConnection);
    int headers = 0;
    Card.OnLogHeaderRead = [&] { ++headers; };

    ASSERT_TRUE(Open());
    EXPECT_EQ(Card.LogCount, 2);
    // Three headers are read even though only two logs are listed, because the one-sector log is
    // read but not kept.
    EXPECT_EQ(headers, 3);
    EXPECT_FALSE(ran);
}

TEST_F(CardFixture, RaceDashCardsCountFourRecordsPerSector)
{
    CardImage &img = AddImage("dash.img");
    img.PutMaster("Dash", 2);
    // Data runs from 25002 to 25012, eleven sectors. At four records per sector a race-dash card
    // gives 44.
    img.PutLog(Closed(25001, 25012, 161)); // eleven sectors
    ASSERT_TRUE(Open());
    ASSERT_EQ(Card.LogCount, 1);
    EXPECT_EQ(Card.LogList[0].RecordCount, 44u);
}

TEST_F(CardFixture, ACardWithoutLogsKeepsTheHeaderRowAndOneEmptyRow)
{
    CardImage &full = AddImage("full.img");
    full.PutMaster("Full");
    full.PutLog(Closed(25001, 25005));
    full.PutLog(Closed(25006, 25010));
    AddImage("empty.img").PutMaster("Empty");
    AddImage("blank.img");
    // Drive 0 is the card with two logs, so the grid has the title row and two log rows.
    ASSERT_TRUE(Open(0));
    EXPECT_EQ(Grid.RowCount(), 3);
    for (int drive : {1, 2}) {
        SCOPED_TRACE(drive);
        // Opening a card without logs must drop the previous card's list. The grid shrinks to the
        // title row and one row of empty cells.
        ASSERT_TRUE(Card.OpenSDCard(QString(), drive));
        EXPECT_EQ(Card.LogCount, 0) << "the previous card's list is gone";
        EXPECT_EQ(Grid.RowCount(), 2);
        EXPECT_EQ(GridRow(1), QStringList({"", "", "", ""}));
    }
}

TEST_F(CardFixture, CorruptOrLoopingChainsEndTheWalkWithoutWriting)
{
    struct Case
    {
        const char *what;
        uint32_t dataStart;
        uint32_t dataEnd;
    };
    // In each case the second header at 25011 carries bad data bounds. The walk keeps only the
    // first log, and the image bytes must stay as they were, so nothing is mended.
    const Case cases[] = {
        {"data start beyond the card", kCardSectors + 5, kCardSectors + 9},
        {"data end beyond the card", 25012, 0xFFFFFFFF},
        {"data end before data start", 25015, 25013},
        {"next header is the header itself", 25008, 25010},
        {"next header back at the first log", 24990, 25000},
        {"unclosed log whose data lies before its header", 25003, 0},
        // Closed logs whose data does not follow their own header: extracting them
        // would hand out the firmware area or the previous log as this log's data.
        {"data in the firmware area, its end behind the header", 24990, 25020},
        {"data inside the previous log", 25005, 25020},
        {"data starting at its own header", 25011, 25020},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case makes a new image at the same path and unregisters it at the end. The newest
        // drive is therefore always DiskCount - 1.
        CardImage img(Dir.filePath("chain.img"), kCardSectors);
        img.PutMaster("Chain");
        img.PutLog(Closed(25001, 25010));
        CardImage::Log bad = Closed(25011, c.dataEnd);
        bad.DataStart = c.dataStart;
        img.PutLog(bad);
        const QByteArray before = img.All();
        TSDCard card;
        card.SetDeviceProvider(Provider);
        Provider->AddImageFile(img.Path);
        card.FindSDCards();
        const int drive = card.DiskCount - 1;
        ASSERT_TRUE(card.OpenSDCard(QString(), drive));
        EXPECT_EQ(card.LogCount, 1);
        EXPECT_EQ(img.All(), before);
        card.CloseSDCard();
        Provider->RemoveImageFile(img.Path);
    }
}

TEST_F(CardFixture, TheLogListStopsAtItsCapacity)
{
    // Each log takes three sectors: a header and two data sectors. After MaxLogListEntries logs
    // the walk stops, so the last listed log is the one at index MaxLogListEntries - 1, with data
    // one sector after its header.
    const uint32_t logs = TSDCard::MaxLogListEntries + 4;
    CardImage &img = AddImage("many.img", 25001 + 3 * logs + 10);
    img.PutMaster("Many");
    for (uint32_t i = 0; i < logs; ++i) img.PutLog(Closed(25001 + 3 * i, 25001 + 3 * i + 2));
    ASSERT_TRUE(Open());
    EXPECT_EQ(Card.LogCount, TSDCard::MaxLogListEntries);
    EXPECT_EQ(Card.LogList.back().DataStart, 25001 + 3 * uint32_t(TSDCard::MaxLogListEntries - 1) + 1);
}

TEST_F(CardFixture, AnUnclosedLogIsMendedAndDoesNotHideTheLogsAfterIt)
{
    struct Case
    {
        const char *what;
        uint32_t written;      // data sectors the logger wrote
        bool staleAfter;       // sectors of an older log follow its data
        bool nextHeader;       // a log header follows its data
        uint32_t expectedEnd;  // relative to its first data sector
        int expectedLogs;
    };
    // The unclosed log's header is at 25005 with DataEnd 0, and its data starts at 25006. Writing
    // 10 sectors fills 25006–25015, so the mended end is 25006 + 9. When 6 are written, the older
    // log's sectors that follow from 25012 are not counted, giving 25006 + 5.
    const Case cases[] = {
        {"another log follows", 10, false, true, 9, 3},
        {"last log, blank sectors follow", 10, false, false, 9, 2},
        {"sectors of an older log follow", 6, true, false, 5, 2},
        {"nothing was written", 0, false, true, 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CardImage img(Dir.filePath("unclosed.img"), kCardSectors);
        img.PutMaster("Open");
        img.PutLog(Closed(25001, 25004));
        CardImage::Log open = Closed(25005, 0);
        open.Written = c.written;
        open.LogId = 9;
        img.PutLog(open);
        // The sector after the written data, never earlier than 25007. With nothing written, a
        // following header cannot land on the unclosed log's first data sector.
        const uint32_t after = 25006 + std::max<uint32_t>(c.written, 1);
        if (c.staleAfter)
            for (uint32_t i = 0; i < 4; ++i) img.Put(after + i, CardImage::DataSector(3, i));
        if (c.nextHeader) img.PutLog(Closed(after, after + 3, 161));

        TSDCard card;
        card.SetDeviceProvider(Provider);
        Provider->AddImageFile(img.Path);
        card.FindSDCards();
        ASSERT_TRUE(card.OpenSDCard(QString(), card.DiskCount - 1));
        EXPECT_EQ(card.LogCount, c.expectedLogs);
        // Opening writes the mended header back: DataEnd is set to the last written sector, Flags
        // is cleared and the checksum is made to match.
        const TLogHeader mended = img.GetLog(25005);
        EXPECT_EQ(mended.DataEnd, 25006 + c.expectedEnd);
        EXPECT_EQ(mended.Flags, 0);
        EXPECT_TRUE(ChecksumMatches(img.Get(25005), TLogHeader::ChecksumPosition));
        // With nothing written the unclosed log is not listed. That is why "nothing was written"
        // expects two logs, the first log and the one that follows.
        if (c.written > 0) {
            EXPECT_EQ(card.LogList[1].DataEnd, 25006 + c.expectedEnd);
        }
        if (c.nextHeader) {
            EXPECT_EQ(card.LogList[size_t(card.LogCount - 1)].Device, 161);
        }
        card.CloseSDCard();
        Provider->RemoveImageFile(img.Path);
    }
}

TEST_F(CardFixture, DeletingLogsEmptiesTheWholeChainAndAdvancesTheLogNumber)
{
    // A name of only spaces is stored as "Datalog" after the delete.
    const std::pair<QString, QString> names[] = {{"Card", "Card"}, {"   ", "Datalog"}};
    for (const auto &[name, stored] : names) {
        SCOPED_TRACE(name.toStdString());
        CardImage img(Dir.filePath("delete.img"), kCardSectors);
        TMasterHeader m = img.Master(name, 1, 4);
        // A wrong log area start is put back to 25001, the sector after the firmware area.
        m.LogAreaStart = 30000; // repaired by the delete
        img.Put(0, m.ToCard());
        img.PutLog(Closed(25001, 25004));
        CardImage::Log open = Closed(25005, 0);
        open.Written = 5;
        img.PutLog(open);
        img.PutLog(Closed(25011, 25015));
        const SectorBytes data = img.Get(25007);

        TSDCard card;
        card.SetDeviceProvider(Provider);
        Provider->AddImageFile(img.Path);
        card.FindSDCards();
        ASSERT_TRUE(card.OpenSDCard(QString(), card.DiskCount - 1));
        ASSERT_EQ(card.LogCount, 3);
        // The header is written back unclosed, so the delete starts from the same state the walk
        // first saw.
        img.PutLog(open); // opening mended it; the delete must cope with an unclosed log too
        EXPECT_TRUE(card.DeleteLogs());

        const TMasterHeader after = img.GetMaster();
        // The master header's log number moves from 4 to 5.
        EXPECT_EQ(after.CurrentLog, 5u);
        EXPECT_EQ(after.CardNameText(), stored);
        EXPECT_EQ(after.LogAreaStart, 25001u);
        EXPECT_EQ(after.LastSector, kCardSectors);
        EXPECT_TRUE(ChecksumMatches(img.Get(0), 510));
        // Each header in the chain is blanked: it no longer reads as a log header, its data bounds
        // are zero and its sequence number is 999999. Data sectors are left as they are.
        for (uint32_t h : {25001u, 25005u, 25011u}) {
            SCOPED_TRACE(h);
            const SectorBytes s = img.Get(h);
            EXPECT_FALSE(TLogHeader::IsLogHeader(s));
            const TLogHeader l = TLogHeader::FromCard(s);
            EXPECT_EQ(l.DataStart, 0u);
            EXPECT_EQ(l.DataEnd, 0u);
            EXPECT_EQ(l.LogSeq, 999999u);
            EXPECT_EQ(l.Device, 81);
        }
        EXPECT_EQ(img.Get(25007), data) << "log sectors stay as they were";
        card.ReadLoggerHeader();
        EXPECT_EQ(card.LogCount, 0);
        card.CloseSDCard();
        Provider->RemoveImageFile(img.Path);
    }
}

TEST_F(CardFixture, DeletingLogsEmptiesEveryListedLogWhateverItsHeaderClaims)
{
    struct Case
    {
        const char *what;
        uint32_t firstEnd; // the first log's end by its header; its records fill 25002 .. 25011
    };
    // The first log's header claims an end inside the second log or off the card. The delete must
    // still clear both listed headers, 25001 and 25012.
    const Case cases[] = {
        {"its end inside the next log", 25020},
        {"its end off the card", 0xFFFFFF00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CardImage img(Dir.filePath("claims.img"), kCardSectors);
        img.PutMaster("Card");
        CardImage::Log first = Closed(25001, c.firstEnd);
        img.PutLog(first);
        img.PutData(25002, 10, 1);
        CardImage::Log second = Closed(25012, 25031, 161);
        second.Written = 20;
        second.LogId = 2;
        img.PutLog(second);

        TSDCard card;
        card.SetDeviceProvider(Provider);
        Provider->AddImageFile(img.Path);
        card.FindSDCards();
        ASSERT_TRUE(card.OpenSDCard(QString(), card.DiskCount - 1));
        ASSERT_EQ(card.LogCount, 2);
        EXPECT_TRUE(card.DeleteLogs());
        for (uint32_t h : {25001u, 25012u}) EXPECT_FALSE(TLogHeader::IsLogHeader(img.Get(h))) << h;
        card.CloseSDCard();
        Provider->RemoveImageFile(img.Path);
    }
}

TEST_F(CardFixture, DeletingNeedsAnOpenLoggerCard)
{
    CardImage &blank = AddImage("blank.img");
    CardImage::Log l = Closed(25001, 25004);
    blank.PutLog(l); // looks like a log, but the card has no logger header
    const QByteArray before = blank.All();
    // Deleting is refused with no card open, and again on an open card that has no logger master
    // header. The image is left unchanged.
    EXPECT_FALSE(Card.DeleteLogs());
    ASSERT_TRUE(Open());
    EXPECT_FALSE(Card.DeleteLogs());
    EXPECT_EQ(blank.All(), before);
}

TEST_F(CardFixture, InitialisingWritesAFreshHeaderOnTheChosenDriveAndEmptiesItsChain)
{
    CardImage &a = AddImage("a.img");
    a.PutMaster("Keep Me");
    a.PutLog(Closed(25001, 25004));
    CardImage &b = AddImage("b.img");
    b.PutLog(Closed(25001, 25004)); // a previous life's chain
    b.PutLog(Closed(25005, 25008));
    const QByteArray aBefore = a.All();

    // FormatCard takes an index into DiskList, so index 1 is b.img. It returns 0 on success and
    // leaves no card open.
    ASSERT_TRUE(Open(0)); // drive 0 is the one opened last
    EXPECT_EQ(Card.FormatCard(1, "Club Day", 1, 1), 0u);
    EXPECT_EQ(a.All(), aBefore) << "only the chosen drive is written";
    EXPECT_FALSE(Card.FCardOpen);

    const TMasterHeader h = b.GetMaster();
    EXPECT_TRUE(h.HasSignature());
    EXPECT_EQ(h.TypeVersion, 1);
    EXPECT_EQ(h.MajorRev, 1);
    EXPECT_EQ(h.MinorRev, 1);
    EXPECT_EQ(h.CardType, 1);
    EXPECT_EQ(h.LoadFirmware, 0);
    // A fresh header lays the card out as a reserved area (1–1000), a firmware area (1001–25000)
    // and a log area from 25001 to the last sector. The log number starts at 1 and every reload
    // flag is 0.
    EXPECT_EQ(h.ReservedAreaStart, 1u);
    EXPECT_EQ(h.ReservedAreaEnd, 1000u);
    EXPECT_EQ(h.FirmwareAreaStart, 1001u);
    EXPECT_EQ(h.FirmwareAreaEnd, 25000u);
    EXPECT_EQ(h.LogAreaStart, 25001u);
    EXPECT_EQ(h.LogAreaEnd, kCardSectors);
    EXPECT_EQ(h.LastSector, kCardSectors);
    EXPECT_EQ(h.CardNameText(), "Club Day");
    EXPECT_EQ(h.CurrentLog, 1u);
    EXPECT_EQ(h.ReLoadScreens + h.ReLoadTranslations + h.ReLoadDictionary + h.ReloadSettings, 0);
    EXPECT_EQ(h.firmwareblocks, 0u);
    EXPECT_TRUE(ChecksumMatches(b.Get(0), 510));
    // The old chain's headers in b.img no longer read as log headers, so a reopened card lists no
    // logs.
    EXPECT_FALSE(TLogHeader::IsLogHeader(b.Get(25001)));
    EXPECT_FALSE(TLogHeader::IsLogHeader(b.Get(25005)));

    Card.FindSDCards();
    EXPECT_EQ(Card.DiskList[1].Name, "VYK ECU: Club Day");
    ASSERT_TRUE(Card.OpenSDCard(QString(), 1));
    EXPECT_EQ(Card.LogCount, 0);
}

TEST_F(CardFixture, InitialisingNamesAndRefusals)
{
    CardImage &img = AddImage("card.img");
    Card.FindSDCards();
    // A blank name is stored as "Log", and a 31-character name is cut to its first 30 characters.
    EXPECT_EQ(Card.FormatCard(0, "  ", 1, 1), 0u);
    EXPECT_EQ(img.GetMaster().CardNameText(), "Log");
    Card.FindSDCards();
    EXPECT_EQ(Card.FormatCard(0, "A name of thirty-one characters", 1, 1), 0u);
    EXPECT_EQ(img.GetMaster().CardNameText(), "A name of thirty-one character");

    const QByteArray before = img.All();
    Card.FindSDCards();
    // An index of -1, or one past the list, also returns 0 but writes nothing.
    EXPECT_EQ(Card.FormatCard(-1, "X", 1, 1), 0u);
    EXPECT_EQ(Card.FormatCard(1, "X", 1, 1), 0u) << "no such list entry";
    EXPECT_EQ(img.All(), before);

    // The image went away after the search: the failure is reported, not hidden.
    QFile::remove(img.Path);
    // When the image disappears after the search, the device error is returned and DriveNumber is
    // reset to -1.
    EXPECT_EQ(Card.FormatCard(0, "X", 1, 1), DeviceError::FileNotFound);
    EXPECT_EQ(Card.DriveNumber, -1);
}

TEST_F(CardFixture, SavingAndRenamingTheHeader)
{
    CardImage &img = AddImage("card.img");
    TMasterHeader m = img.Master("Card");
    m.ReLoadScreens = 128;
    m.firmwareblocks = 7;
    img.Put(0, m.ToCard());
    ASSERT_TRUE(Open());

    // The four flags are, in order, screens, translations, dictionary and settings. A true flag
    // stores 128. A false one leaves the stored byte as it was: screens stays 128, dictionary
    // stays 0. firmwareblocks is kept and the checksum is rewritten.
    Card.SaveHeader(false, true, false, true);
    TMasterHeader h = img.GetMaster();
    EXPECT_EQ(h.ReLoadScreens, 128) << "a flag asked for nothing keeps its value";
    EXPECT_EQ(h.ReLoadTranslations, 128);
    EXPECT_EQ(h.ReLoadDictionary, 0);
    EXPECT_EQ(h.ReloadSettings, 128);
    EXPECT_EQ(h.firmwareblocks, 7u);
    EXPECT_TRUE(ChecksumMatches(img.Get(0), 510));

    // A blank name becomes "No Name", a 31-character name is cut to 30, and the reload flags stay
    // untouched.
    Card.RenameHeader(" ");
    EXPECT_EQ(img.GetMaster().CardNameText(), "No Name");
    Card.RenameHeader("Thirty-one characters long name");
    EXPECT_EQ(img.GetMaster().CardNameText(), "Thirty-one characters long nam");
    EXPECT_EQ(img.GetMaster().ReloadSettings, 128);
}

TEST_F(CardFixture, WritesGoOnlyToAnOpenLoggerCard)
{
    CardImage &blank = AddImage("blank.img");
    const QByteArray before = blank.All();
    SectorBytes s{};
    s.fill(0x11);
    // WriteSDCardSectors returns true when it fails. LastError says why: NotReady with no card,
    // AccessDenied on a card without a logger header.
    EXPECT_TRUE(Card.WriteSDCardSectors(0, 5, s)) << "no card open";
    EXPECT_EQ(Card.LastError, DeviceError::NotReady);
    ASSERT_TRUE(Open());
    EXPECT_FALSE(Card.FVYKCard);
    EXPECT_TRUE(Card.WriteSDCardSectors(0, 5, s));
    EXPECT_EQ(Card.LastError, DeviceError::AccessDenied);
    // Header saves, renames and firmware loads are all turned away on the non-logger card, and the
    // image stays byte for byte the same.
    Card.SaveHeader(true, true, true, true);
    Card.RenameHeader("X");
    EXPECT_EQ(Card.LoadFirmware(Dir.filePath("any.Fim")), int(DeviceError::AccessDenied));
    EXPECT_EQ(blank.All(), before);
}

TEST_F(CardFixture, SectorReadsAndWritesOnTheOpenCard)
{
    CardImage &img = AddImage("card.img");
    img.PutMaster("Card");
    ASSERT_TRUE(Open());
    SectorBytes s{};
    for (size_t i = 0; i < s.size(); ++i) s[i] = uint8_t(i);
    // A successful read or write returns false and moves `pos` to the sector's byte offset, 11 ×
    // 512.
    EXPECT_FALSE(Card.WriteSDCardSectors(0, 11, s));
    EXPECT_EQ(img.Get(11), s);
    SectorBytes back{};
    EXPECT_FALSE(Card.ReadSDCardSectors(0, 11, back));
    EXPECT_EQ(back, s);
    EXPECT_EQ(Card.pos, 11 * 512);

    std::array<uint8_t, 100> small{};
    // A buffer shorter than 512 bytes, a negative sector and any sector from kCardSectors on are
    // all refused.
    EXPECT_TRUE(Card.ReadSDCardSectors(0, 11, small)) << "a buffer shorter than a sector";
    EXPECT_TRUE(Card.ReadSDCardSectors(0, -1, back));
    EXPECT_TRUE(Card.ReadSDCardSectors(0, kCardSectors, back)) << "past the last sector";
    EXPECT_TRUE(Card.WriteSDCardSectors(0, kCardSectors, s));
    std::vector<uint8_t> two(1024);
    // Reading two sectors from 10 puts sector 11 in the second 512 bytes of the buffer.
    EXPECT_FALSE(Card.ReadSDCardSectorBlock(10, 2, two));
    EXPECT_TRUE(std::equal(s.begin(), s.end(), two.begin() + 512));
}

TEST_F(CardFixture, OpenFailuresAreReportedAndLeaveNoCardOpen)
{
    CardImage &img = AddImage("card.img");
    img.PutMaster("Card");
    Provider->AddImageFile(Dir.path()); // a folder given as an image
    Card.FindSDCards();
    // The folder is listed as Not Recognised, so choosing it can report why it will not open.
    ASSERT_EQ(Card.DiskCount, 2) << "refused entries are listed so that choosing one explains why";
    EXPECT_EQ(Card.DiskList[1].Name, "Not Recognised");

    // The refusal appears as one error dialog naming the path as not an image file, and
    // DriveNumber stays -1.
    EXPECT_FALSE(Card.OpenSDCard(QString(), 1));
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Dialogs.Messages[0].Text.contains("is not an image file"));
    EXPECT_EQ(Dialogs.Messages[0].Kind, TMsgKind::Error);
    EXPECT_EQ(Card.DriveNumber, -1);

    QFile::remove(img.Path);
    // A removed image gives FileNotFound, is reported in a dialog, and leaves FCardOpen and
    // FVYKCard false.
    EXPECT_FALSE(Card.OpenSDCard(QString(), 0));
    ASSERT_EQ(Dialogs.Messages.size(), 2u);
    EXPECT_EQ(Dialogs.Messages[1].Text, "Error. Card I/O error: 2 (the device or file was not found)");
    EXPECT_FALSE(Card.FCardOpen);
    EXPECT_FALSE(Card.FVYKCard);
    EXPECT_EQ(Card.LastError, DeviceError::FileNotFound);

    // Index 7 is not in the list and is reported as FileNotFound as well.
    EXPECT_FALSE(Card.OpenSDCard(QString(), 7));
    EXPECT_EQ(Card.LastError, DeviceError::FileNotFound);
}

namespace {
// A provider whose drives refuse writing, as a locked card does.
class WriteProtectedProvider : public TBlockDeviceProvider
{
public:
    using TBlockDeviceProvider::TBlockDeviceProvider;
    // Any request for write access fails with WriteProtected and no device. Read-only requests are
    // passed on to the base provider.
    std::unique_ptr<TBlockDevice> Open(const TBlockDeviceInfo &info, bool writable,
                                       TDeviceOpenResult &result) const override
    {
        if (writable) {
            result = {DeviceError::WriteProtected, QString()};
            return nullptr;
        }
        return TBlockDeviceProvider::Open(info, false, result);
    }
};
} // namespace

TEST_F(CardFixture, ALockedCardIsReadButNotWritten)
{
    TBlockDeviceProvider::Roots roots;
    roots.ListDevices = false;
    auto locked = std::make_shared<WriteProtectedProvider>(roots);
    CardImage &img = AddImage("locked.img");
    img.PutMaster("Locked");
    img.PutLog(Closed(25001, 25005));
    locked->AddImageFile(img.Path);
    Card.SetDeviceProvider(locked);
    const QByteArray before = img.All();

    // Opening needs only reading, so the locked card opens silently and its one log is listed.
    ASSERT_TRUE(Open());
    EXPECT_EQ(Card.LogCount, 1);
    EXPECT_TRUE(Dialogs.Messages.empty());
    // The delete cannot write. It returns false, sets WriteProtected and raises one dialog
    // combining the failed action with the device error.
    EXPECT_FALSE(Card.DeleteLogs()) << "a delete that wrote nothing is not reported as done";
    EXPECT_EQ(Card.LastError, DeviceError::WriteProtected);
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Text,
              "Error. The logs were not deleted. Card I/O error: 19 (the card is write-protected)");
    EXPECT_EQ(img.All(), before);
    Card.FindSDCards();
    // Formatting the locked card returns WriteProtected and leaves the image untouched.
    EXPECT_EQ(Card.FormatCard(0, "New", 1, 1), DeviceError::WriteProtected);
    EXPECT_EQ(img.All(), before);
}
