// Unsaved work and a returning ECU: quitting asks about the tune after every kind of
// change (a single write, an edit off line, a block edit, an opened tune or target
// air/fuel file, a raw change of the image) and not right after a save, a read or a
// write; an ECU that comes back after the tune was changed while it was away is
// offered the changes (write, read or leave), and what the ECU then holds is read
// from the simulator.

#include "ShellWindowsFixture.h"

#include <QDir>

#include <optional>

#include "ParamImage.h"

using namespace shelltest;

namespace unsaved_tune_test {

using quillon::TMsgResult;
using quillon::accessors::RowId;
using quillon::ecusim::Space;
using quillon::test::EcuAddress;
using quillon::test::ParamWord;

const QString QuitQuestion = QStringLiteral("The ECU was updated. Do you want to save to file ?");

class UnsavedTuneTest : public ShellFixture
{
protected:
    // The user takes the link off line, or the ECU falls silent until the link gives it up.
    void LeaveEcu(bool Lost)
    {
        if (!Lost) {
            main().OnLine1->setChecked(false);
            main().OnLine1Click();
            ASSERT_FALSE(dm->EcuCommandsEnabled());
            return;
        }
        port().WatchDogTimer()->setInterval(40);
        stream->Stop();
        quillon::ecusim::Faults silent;
        silent.Silent = true;
        sim->SetFaults(silent);
        // Every request meanwhile is lost.
        const int receiveMs = SetReceiveTimeout(1);
        ASSERT_TRUE(WaitFor([&] { return ComWarnFormOf(*dm)->isVisible(); }));
        SetReceiveTimeout(receiveMs);
        sim->SetFaults({});
    }
    // The ECU answers again (back on line when it was taken off line).
    void FindEcuAgain(bool Lost)
    {
        sim->ClearLog();
        dialogs.Messages.clear();
        if (Lost) {
            StreamIdle();
        } else {
            main().OnLine1->setChecked(true);
            main().OnLine1Click();
        }
        ASSERT_TRUE(Connect());
    }

    // The simulator's memory against the images, in the PC's byte order: the areas a
    // whole write sends.
    void ExpectEcuHoldsTheImage()
    {
        auto param = sim->ReadBytes(Space::OnChip, EcuAddress(TVykComPort::ParameterFirstLoc), 1024);
        TVykComPort::SwapOnChipBlock(1, param);
        for (size_t i = 0; i < 960; ++i) {
            ASSERT_EQ(param[i], port().ParameterImage[i]) << "parameter location " << 3072 + i;
        }
        auto b2 = sim->ReadBytes(Space::OnChip, TVykComPort::Block2Base, 1024);
        TVykComPort::SwapOnChipBlock(2, b2);
        EXPECT_TRUE(std::equal(b2.begin(), b2.end(), port().OnChipBlock2Image.begin()));
        auto b3 = sim->ReadBytes(Space::OnChip, TVykComPort::Block3Base, 1024);
        TVykComPort::SwapOnChipBlock(3, b3);
        EXPECT_TRUE(std::equal(b3.begin(), b3.end(), port().OnChipBlock3Image.begin()));
        auto map = sim->ReadBytes(Space::OffChip, 0, 64000);
        TVykComPort::SwapOffChipArea1(std::span<uint8_t>(map).first(16384));
        for (size_t i = 0; i < map.size(); ++i) ASSERT_EQ(map[i], port().MapImage[i]) << "map location " << i;
    }

    // A fuel cell and a setting as the ECU holds them.
    uint8_t EcuFuelCell(int Col, int Row) const { return sim->ReadByte(Space::OffChip, uint32_t(48 * Row + Col)); }
    uint16_t EcuSetting(RowId Row) const { return sim->ReadWordBE(Space::OnChip, EcuAddress(Row)); }
    uint8_t ImageFuelCell(int Col, int Row) { return port().MapImage[size_t(48 * Row + Col)]; }

    QString FilePath(const char *Name) const { return QDir(dir.path()).filePath(QLatin1String(Name)); }

    void SetUp() override { MakeSim("127.0.6.57"); }
};

// Every way the tune changes makes quitting ask, and a save, a read or a whole write
// after the change settles i
TEST_F(UnsavedTuneTest, QuittingAsksAfterEveryKindOfChangeUntilTheTuneIsSavedReadOrWritten)
{
    // Files to open later, each holding a tune other than the ECU's.
    const QString tune = FilePath("other.JTN");
    const QString targets = FilePath("targets.JAF");
    StartReadingTheEcu();
    port().SetFuelMap1(2, 3, 77, false);
    port().TargetMapTable[100] = 14;
    ASSERT_TRUE(dm->SaveTuneToFile(false, tune));
    ASSERT_TRUE(dm->SaveAutoTuneToFile(targets));
    ASSERT_TRUE(dm->SaveTuneToFile(false, FilePath("same.JTN")));

    using Step = std::function<void()>;
    // The byte a case changes in the image only, while that case runs.
    std::optional<quillon::test::TEcuImageCheck::TAllowance> poked;
    // held: another question (the ECU holds another tune) keeps the program open.
    struct Case { const char *what; Step change; Step settle; bool asks; bool held = false; };
    const Step none;
    const Step edit = [this] { port().SetFuelMap1(5, 6, 123, false); };
    const Case cases[] = {
        {"nothing changed", none, none, false},
        {"a single write", [this] { port().SetHardRevlimit(6543); }, none, true},
        {"an edit off line", [this] { LeaveEcu(false); port().SetHardRevlimit(6432); }, none, true},
        {"a block edit",
         [this] {
             for (uint8_t c = 0; c < 3; ++c) port().SetFuelMap1(c, 1, uint8_t(90 + c), false);
             port().SetOffChipMemBlock(1, 0);
         },
         none, true},
        {"a change of the image by any other way",
         [this, &poked] {
             poked.emplace(ecuCheck.AllowEcuDifferenceWhile(Space::OnChip, TVykComPort::Block3Base + 500, 1,
                                                            "a byte changed in the image only"));
             port().OnChipBlock3Image[500] ^= 0x10;
         },
         none, true},
        {"an aux-output note", [this] { dm->AuxNotesImage()[1] = 'A'; }, none, true},
        {"an opened tune is the file's: nothing to save, but the ECU holds another",
         [this, &tune] {
             dialogs.Files = {tune};
             main().OpenTuneFile1->trigger();
         },
         none, false, true},
        {"an opened tune changed",
         [this, &tune] {
             dialogs.Files = {tune};
             main().OpenTuneFile1->trigger();
             port().SetFuelMap1(5, 6, 124, false);
         },
         none, true},
        {"an opened target air/fuel file",
         [this, &targets] { ASSERT_TRUE(dm->ReadAutoTuneFromFile(targets, {})); }, none, true},
        {"a screen template opened (layouts are no part of the tune)",
         [this] {
             dialogs.Files = {FilePath("layouts.SRN")};
             main().OpenScreenTemplate1->trigger();
             port().ConfigImage[7] ^= 1;
         },
         none, false},
        {"a change saved", edit, [this] { ASSERT_TRUE(dm->SaveTuneToFile(false, FilePath("saved.JTN"))); },
         false},
        {"a change read over", edit, [this] { ASSERT_TRUE(dm->ReadTuneFromECU()); }, false},
        {"a change written", edit, [this] { ASSERT_TRUE(dm->WriteTuneToECU()); }, false},
        {"a change undone", [this] {
             const uint8_t was = ImageFuelCell(5, 6);
             port().SetFuelMap1(5, 6, uint8_t(was + 1), false);
             port().SetFuelMap1(5, 6, was, false);
         }, none, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StartReadingTheEcu();
        ASSERT_FALSE(port().ECUUpdated());
        if (c.change) c.change();
        if (c.settle) c.settle();
        dialogs.Messages.clear();
        dialogs.Answers = {TMsgResult::Cancel};
        const bool closed = main().close();
        EXPECT_EQ(dialogs.Texts().count(QuitQuestion), c.asks ? 1 : 0) << dialogs.Texts().join('|').toStdString();
        // Asked and cancelled: the program stays; not asked: it closes.
        EXPECT_EQ(closed, !c.asks && !c.held);
        poked.reset();
    }
}

// Off line, a tune only opened is the file's: closing asks nothing; once a value of it
// changes, closing asks.
TEST_F(UnsavedTuneTest, ClosingAfterOnlyOpeningATuneAsksNothing)
{
    StartDM();
    ExpectEcuDiffers("off line throughout: nothing of the tune reaches the simulator");
    const QString tune = FilePath("opened.JTN");
    port().SetFuelMap1(1, 1, 55, false);
    port().AlreadyReadFromFile = true;
    ASSERT_TRUE(dm->SaveTuneToFile(false, tune)) << dm->LastFileError.toStdString();
    for (const bool change : {true, false}) {
        SCOPED_TRACE(change ? "a cell changed after the open" : "only opened");
        port().SetFuelMap1(1, 1, 66, false);
        ASSERT_TRUE(port().ECUUpdated());
        dialogs.Files = {tune};
        main().OpenTuneFile1->trigger();
        ASSERT_EQ(ImageFuelCell(1, 1), 55) << dialogs.Texts().join('|').toStdString();
        if (change) port().SetFuelMap1(1, 1, 56, false);
        dialogs.Messages.clear();
        dialogs.Answers = {TMsgResult::Cancel};
        const bool closed = main().close();
        EXPECT_EQ(dialogs.Texts().count(QuitQuestion), change ? 1 : 0) << dialogs.Texts().join('|').toStdString();
        EXPECT_EQ(closed, !change);
    }
}

// The tune changed while the ECU was away: when it answers again the user chooses to
// send the changes, read the ECU's tune, or leave it; an ECU that comes back to an
// unchanged tune is asked nothing.
TEST_F(UnsavedTuneTest, AnEcuComingBackToChangesMadeWhileItWasAwayIsOfferedThem)
{
    struct Case { const char *what; bool lost; bool edits; TMsgResult answer; };
    const Case cases[] = {
        {"lost, edited, written", true, true, TMsgResult::Yes},
        {"lost, edited, read", true, true, TMsgResult::No},
        {"lost, edited, left", true, true, TMsgResult::Cancel},
        {"off line, edited, written", false, true, TMsgResult::Yes},
        {"off line, edited, read", false, true, TMsgResult::No},
        {"lost, nothing edited", true, false, TMsgResult::Yes},
        {"off line, nothing edited", false, false, TMsgResult::Yes},
    };
    // An ECU away is not known to hold anything when it comes back: the tune the offer
    // writes holds its settings inside their records.
    SeedEcuInsideRecords();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An ECU set up for four cylinders: a written tune's cylinder set-up is worked out.
        sim->WriteByte(Space::OnChip, EcuAddress(quillon::accessors::row_NumberOfCylinders), 4);
        StartReadingTheEcu();
        const uint16_t ecuLimit = EcuSetting(quillon::accessors::row_HardRevlimit);
        const uint8_t ecuCell = EcuFuelCell(4, 2);
        LeaveEcu(c.lost);
        if (c.edits) {
            // A setting and a block of cells, neither of which can reach the ECU now.
            port().SetHardRevlimit(uint16_t(ecuLimit + 321));
            for (uint8_t col = 3; col < 6; ++col) port().SetFuelMap1(col, 2, uint8_t(ecuCell + 40 + col), false);
            port().SetOffChipMemBlock(1, 0);
            ASSERT_EQ(EcuSetting(quillon::accessors::row_HardRevlimit), ecuLimit);
        }
        dialogs.Answers = {c.answer};
        FindEcuAgain(c.lost);

        if (!c.edits) {
            EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join('|').toStdString();
            EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22), 0);
            continue;
        }
        // A tune written is followed by the word on the rev limits the ECU's level
        // capped, when the write changed them (the first write only).
        if (c.answer == TMsgResult::Yes && dialogs.Messages.size() == 2u) {
            EXPECT_TRUE(dialogs.Texts()[1].startsWith("The ECU's level caps its rev limits")) << dialogs.Texts()[1].toStdString();
        } else {
            ASSERT_EQ(dialogs.Messages.size(), 1u) << dialogs.Texts().join('|').toStdString();
        }
        EXPECT_EQ(dialogs.Messages[0].Text, TDMVyk1::ChangedWhileAwayQuestion());
        EXPECT_EQ(dialogs.Messages[0].Buttons, quillon::TMsgButtons::YesNoCancel);
        switch (c.answer) {
        case TMsgResult::Yes:
            // The ECU holds the image, the changes with it; sent as changes (not as a
            // whole tune), the tune is still one not saved.
            ExpectEcuHoldsTheImage();
            EXPECT_EQ(EcuSetting(quillon::accessors::row_HardRevlimit), uint16_t(ecuLimit + 321));
            EXPECT_EQ(EcuFuelCell(4, 2), uint8_t(ecuCell + 44));
            EXPECT_EQ(port().UnsentBytes(), 0u);
            EXPECT_TRUE(port().ECUUpdated());
            break;
        case TMsgResult::No:
            // The image is the ECU's again; the changes are gone.
            EXPECT_EQ(ParamWord(port(), quillon::accessors::row_HardRevlimit), ecuLimit);
            EXPECT_EQ(ImageFuelCell(4, 2), ecuCell);
            ExpectEcuHoldsTheImage();
            EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22), 0);
            break;
        default:
            // Nothing sent; the image keeps the changes, still to be saved.
            EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22), 0);
            EXPECT_EQ(EcuSetting(quillon::accessors::row_HardRevlimit), ecuLimit);
            EXPECT_EQ(ImageFuelCell(4, 2), uint8_t(ecuCell + 44));
            EXPECT_TRUE(port().ECUUpdated());
            break;
        }
        EXPECT_TRUE(main().SaveToECU1->isEnabled());

        // Once settled, losing the ECU again with nothing changed asks nothing.
        LeaveEcu(true);
        FindEcuAgain(true);
        EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join('|').toStdString();
    }
}

// The offer sends the changes, past the rule every write passes: a setting changed
// while the ECU was away to a value outside its record (IgnitionDelay at 26, its record
// 0 to 25). As it comes back, the blocks around the changes are read (to compare them
// with what the ECU held before it went): the ECU that holds another value there stops
// them with the value named and nothing sent; the one that holds 26 takes them. Read
// again, the ECU that holds 26 takes the tune holding it; the one that holds another
// value refuses it still.
TEST_F(UnsavedTuneTest, TheOfferSendsNoValueOutsideItsRecordThatTheEcuDoesNotHold)
{
    namespace qa = quillon::accessors;
    EXPECT_EQ(qa::RangeOf(qa::row_IgnitionDelay), (qa::RawRange{0, 25}));
    const uint32_t delay = EcuAddress(qa::row_IgnitionDelay);
    SeedEcuInsideRecords();
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "the ECU holds it" : "the ECU holds another value");
        sim->WriteByte(Space::OnChip, delay, held ? 26 : 3);
        StartReadingTheEcu();
        const uint16_t ecuLimit = EcuSetting(qa::row_HardRevlimit);
        LeaveEcu(false);
        port().SetHardRevlimit(uint16_t(ecuLimit + 321));
        // Stored as no entry could: a change the link holds as not sent.
        quillon::test::Param(port(), qa::row_IgnitionDelay) = 26;
        port().NoteStored(qa::RowOf(qa::row_IgnitionDelay).Location, true, false, 26);
        dialogs.Answers = {TMsgResult::Yes};
        FindEcuAgain(false);
        ASSERT_FALSE(dialogs.Messages.empty());
        EXPECT_EQ(dialogs.Messages[0].Text, TDMVyk1::ChangedWhileAwayQuestion());
        QString told = dialogs.Texts().join('|');
        if (held) {
            EXPECT_EQ(dialogs.Texts().size(), 1) << told.toStdString();
            EXPECT_EQ(EcuSetting(qa::row_HardRevlimit), uint16_t(ecuLimit + 321));
        } else {
            EXPECT_TRUE(told.contains("Nothing was sent to the ECU: the write would leave 1 value outside its record "
                                      "that the ECU does not hold now."))
                << told.toStdString();
            EXPECT_TRUE(quillon::gate::BreachList(dm->Breaches).contains("IgnitionDelay holds 26")) << told.toStdString();
            EXPECT_FALSE(told.contains("read the ECU first")) << "the ECU was read around the change: " << told.toStdString();
            EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22), 0);
            EXPECT_EQ(EcuSetting(qa::row_HardRevlimit), ecuLimit);
        }
        EXPECT_EQ(sim->ReadByte(Space::OnChip, delay), held ? 26 : 3);

        // Read again, the change made again and written.
        dialogs.Messages.clear();
        ASSERT_TRUE(dm->ReadTuneFromECU());
        port().SetHardRevlimit(uint16_t(ecuLimit + 321));
        // The setter wrote at once: a step of its own, before the write below.
        ecuCheck.SkipStep();
        // Put in the image as no entry could (not noted): the ECU keeps its own there
        // until a whole write takes the image.
        std::optional<quillon::test::TEcuImageCheck::TAllowance> poked;
        if (!held)
            poked.emplace(ecuCheck.AllowEcuDifferenceWhile(Space::OnChip, delay, 1, "a delay put in the image only"));
        quillon::test::Param(port(), qa::row_IgnitionDelay) = 26;
        sim->ClearLog();
        dialogs.Messages.clear();
        EXPECT_EQ(dm->WriteTuneToECU(), held);
        told = dialogs.Texts().join('|');
        if (held) {
            EXPECT_FALSE(told.contains("The tune was not written to the ECU")) << told.toStdString();
            EXPECT_EQ(EcuSetting(qa::row_HardRevlimit), uint16_t(ecuLimit + 321));
            ExpectEcuHoldsTheImage();
        } else {
            EXPECT_TRUE(quillon::gate::BreachList(dm->Breaches).contains("IgnitionDelay holds 26")) << told.toStdString();
            EXPECT_FALSE(told.contains("read the ECU first")) << "the ECU is known to hold 3: " << told.toStdString();
            EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22), 0);
            quillon::test::Param(port(), qa::row_IgnitionDelay) = 3;
            poked.reset();
            EXPECT_TRUE(dm->WriteTuneToECU()) << dialogs.Texts().join('|').toStdString();
        }
        EXPECT_EQ(sim->ReadByte(Space::OnChip, delay), held ? 26 : 3);
    }
}

// A save holds the soft rev limits to what the ECU's level allows (level 230: 6000
// rpm) while the ECU is away; the ECU keeps its own until the tuner sends the changes
// as it comes back, and then holds each limit whole: both bytes of the word.
TEST_F(UnsavedTuneTest, ARevLimitASaveCappedGoesWholeWhenTheChangesAreSent)
{
    using quillon::accessors::row_SoftRevlimit;
    using quillon::accessors::row_SoftRevlimitA;
    struct Case { const char *what; bool lost; };
    const Case cases[] = {{"lost", true}, {"off line", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Over the cap, every byte unlike the capped word's (6000: 0x1770).
        sim->WriteWordBE(Space::OnChip, EcuAddress(row_SoftRevlimit), 6400);
        sim->WriteWordBE(Space::OnChip, EcuAddress(row_SoftRevlimitA), 6656);
        StartReadingTheEcu();
        ASSERT_EQ(ParamWord(port(), row_SoftRevlimit), 6400);
        LeaveEcu(c.lost);
        dialogs.Files = {FilePath(c.lost ? "lost.JTN" : "offline.JTN")};
        main().SaveTuneFile1->trigger();
        ASSERT_EQ(ParamWord(port(), row_SoftRevlimit), 6000) << dialogs.Texts().join('|').toStdString();
        ASSERT_EQ(ParamWord(port(), row_SoftRevlimitA), 6000);
        ASSERT_GT(port().UnsentBytes(), 0u);

        dialogs.Answers = {TMsgResult::Yes};
        FindEcuAgain(c.lost);
        EXPECT_EQ(dialogs.Texts().count(TDMVyk1::ChangedWhileAwayQuestion()), 1) << dialogs.Texts().join('|').toStdString();
        EXPECT_EQ(EcuSetting(row_SoftRevlimit), 6000);
        EXPECT_EQ(EcuSetting(row_SoftRevlimitA), 6000);
        EXPECT_EQ(port().UnsentBytes(), 0u);
        ExpectEcuHoldsTheImage();
    }
}

} // namespace unsaved_tune_test
