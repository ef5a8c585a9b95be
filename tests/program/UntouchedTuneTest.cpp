// The whole program with every screen on a simulated ECU: a tune nobody changed is
// never taken for a changed one. Quitting right after start, after a read and after
// a whole write asks nothing; an ECU that is lost and found again with nothing
// changed meanwhile is offered nothing; a change made while it was away is offered.
// A save of the demo's tune changes nothing; a save that holds a rev limit to the
// ECU's level names every value it changed, and marks nothing else unsent.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include "DemoTune.h"
#include "FrmMain.h"
#include "ProgramOnSimulator.h"

using namespace shelltest;

namespace untouched_tune_test {

using quillon::TMsgResult;

class UntouchedTune : public programtest::ProgramOnSimulator
{
protected:
    // The blank ECU not found yet (the test reads and writes the whole tune several
    // times), the map and set-up screens shown.
    void Start()
    {
        ASSERT_NO_FATAL_FAILURE(StartProgram("127.0.6.59", std::nullopt, false));
        for (const char *screen : {"TfrmFuelTune", "TfrmIgnitionTune", "TfrmSetup"})
            if (QWidget *w = dm->Windows.Window(QString::fromLatin1(screen))) w->show();
        QApplication::processEvents();
    }
    void LoseAndFind()
    {
        port().WatchDogTimer()->setInterval(40);
        stream->Stop();
        quillon::ecusim::Faults silent;
        silent.Silent = true;
        sim->SetFaults(silent);
        ASSERT_TRUE(WaitFor([&] { return ComWarnFormOf(*dm)->isVisible(); }));
        sim->SetFaults({});
        StreamIdle();
        ASSERT_TRUE(Connect());
    }
    // The demo's ECU (its restriction level and tune), found with every screen made;
    // the question to read it answered Read.
    void StartOnDemo(bool Read) { StartProgram("127.0.6.60", Read ? TMsgResult::Yes : TMsgResult::No); }
    // Save Tune File from the main window's menu; the messages it gave.
    QStringList SaveTune()
    {
        dialogs.Messages.clear();
        dialogs.Files = {QDir(folder.path()).filePath(QStringLiteral("demo.JTN"))};
        main().SaveTuneFile1->trigger();
        EXPECT_TRUE(QFileInfo::exists(QDir(folder.path()).filePath(QStringLiteral("demo.JTN"))));
        return dialogs.Texts();
    }
    QTemporaryDir folder;
    // Closing the program would ask nothing (the question, if any, is cancelled).
    bool QuitsWithoutAQuestion()
    {
        const size_t before = dialogs.Messages.size();
        dialogs.Answers = {TMsgResult::Cancel};
        bool canClose = true;
        main().FormCloseQuery(canClose);
        dialogs.Answers.clear();
        return canClose && dialogs.Messages.size() == before;
    }
};

TEST_F(UntouchedTune, NothingChangedMeansNothingAsked)
{
    Start();
    EXPECT_TRUE(QuitsWithoutAQuestion()) << "after start";

    // The ECU's tune read as the ECU is found.
    quillon::ecusim::LoadDemoBaseTune(*sim);
    // Nothing of an ECU lost and found is known: the whole write after it may hold
    // only values inside their records.
    SeedEcuInsideRecords();
    StreamIdle();
    dialogs.Answers = {TMsgResult::Yes};
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(port().AlreadyReadFromECU);
    dialogs.Messages.clear();
    EXPECT_TRUE(QuitsWithoutAQuestion()) << "after the read";

    LoseAndFind();
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join('|').toStdString();

    ASSERT_TRUE(dm->WriteTuneToECU()) << dialogs.Texts().join('|').toStdString();
    // The write tells only the rev limits the ECU's level capped.
    for (const QString &t : dialogs.Texts())
        EXPECT_TRUE(t.startsWith("The ECU's level caps its rev limits")) << t.toStdString();
    dialogs.Messages.clear();
    EXPECT_TRUE(QuitsWithoutAQuestion()) << "after the write";
    LoseAndFind();
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join('|').toStdString();

    // A change made while the ECU is away is offered when it comes back.
    port().WatchDogTimer()->setInterval(40);
    stream->Stop();
    quillon::ecusim::Faults silent;
    silent.Silent = true;
    sim->SetFaults(silent);
    ASSERT_TRUE(WaitFor([&] { return ComWarnFormOf(*dm)->isVisible(); }));
    sim->SetFaults({});
    // Every kind of change the tune holds counts, each made through its setter as the
    // screens make it: a setting of the parameter block, of on-chip blocks 2 and 3, a
    // map cell, an axis point, a translation record's point and name.
    ASSERT_FALSE(port().UnitAttached());
    const struct
    {
        const char *Name;
        std::function<void()> Change;
    } kinds[] = {
        {"parameter block", [&] {
             uint16_t v = 0;
             port().GetEngCapacity(v);
             port().SetEngCapacity(uint16_t(v == 1600 ? 1700 : 1600));
         }},
        {"on-chip block 2", [&] {
             uint16_t v = 0;
             port().GetFilterLevel(v);
             port().SetFilterLevel(uint16_t(v == 20 ? 21 : 20));
         }},
        {"on-chip block 3", [&] {
             uint16_t v = 0;
             port().GetPedal1Start(v);
             port().SetPedal1Start(uint16_t(v == 300 ? 301 : 300));
         }},
        {"map cell", [&] { port().SetFuelMap1(2, 1, uint16_t(port().MapImage[50] ^ 1), false); }},
        {"axis point", [&] {
             uint16_t rpm = 0;
             port().GetFuelRPM(3, rpm);
             port().SetFuelRPM(3, uint16_t(rpm + 10), false);
         }},
        {"translation point", [&] { port().SetTranslationDigital(2, 0, 4, uint16_t(port().TranslationData[1024 + 62] ^ 1), true); }},
        {"translation name", [&] { port().SetTranslationName(4, QStringLiteral("Quillon test"), true); }},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.Name);
        const auto param = port().ParameterImage;
        const auto block2 = port().OnChipBlock2Image;
        const auto block3 = port().OnChipBlock3Image;
        const auto maps = port().MapImage;
        const auto translations = port().TranslationData;
        EXPECT_FALSE(dm->TuneChangedWhileAway());
        k.Change();
        EXPECT_TRUE(dm->TuneChangedWhileAway());
        port().ParameterImage = param;
        port().OnChipBlock2Image = block2;
        port().OnChipBlock3Image = block3;
        port().MapImage = maps;
        port().TranslationData = translations;
    }
    port().SetFuelMap1(1, 1, uint8_t(port().MapImage[49] + 1), false);
    dialogs.Answers = {TMsgResult::Cancel};
    StreamIdle();
    ASSERT_TRUE(Connect());
    EXPECT_EQ(dialogs.Texts(), QStringList{TDMVyk1::ChangedWhileAwayQuestion()});
    // The offer was cancelled: the ECU keeps the cell it held.
    ecuCheck.AllowEcuDifference(quillon::ecusim::Space::OffChip, 49, 1, "the change made while away was not sent");

    // A change the ECU does not confirm as it goes silent, before the link notices: the
    // tune kept when it left already holds it, but the ECU may not. It is offered too.
    stream->Stop();
    sim->SetFaults(silent);
    uint16_t capacity = 0;
    port().GetEngCapacity(capacity);
    port().SetEngCapacity(uint16_t(capacity == 1600 ? 1700 : 1600));
    EXPECT_TRUE(port().WriteError);
    ASSERT_TRUE(WaitFor([&] { return ComWarnFormOf(*dm)->isVisible(); }));
    sim->SetFaults({});
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Cancel};
    StreamIdle();
    ASSERT_TRUE(Connect());
    EXPECT_EQ(dialogs.Texts(), QStringList{TDMVyk1::ChangedWhileAwayQuestion()});
}

// The demo's tune read and saved as it is: the save tells nothing, and nothing is
// unsent after it (the ECU holds every value the tune holds).
TEST_F(UntouchedTune, TheDemoTuneSavedAsReadLeavesNothingUnsent)
{
    ASSERT_NO_FATAL_FAILURE(StartOnDemo(true));
    EXPECT_EQ(SaveTune(), QStringList{});
    int values = 0;
    const QStringList items = dm->UnsentWork(&values);
    EXPECT_EQ(values, 0) << items.join('|').toStdString();
    EXPECT_EQ(port().UnsentBytes(), 0u);
}

// The demo's ECU not read: the tune the program starts with is saved, and the save
// holds its rev limits to the ECU's level. The message names each value the save
// changed; those, and nothing else, are shown unsent.
TEST_F(UntouchedTune, ASaveThatCapsARevLimitNamesEveryValueItMarksUnsent)
{
    ASSERT_NO_FATAL_FAILURE(StartOnDemo(false));
    const QStringList texts = SaveTune();
    ASSERT_EQ(texts.size(), 1) << texts.join('|').toStdString();
    ASSERT_TRUE(texts.front().startsWith("The ECU's level caps its rev limits")) << texts.front().toStdString();
    const QStringList named = texts.front().split('\n').mid(1);
    int values = 0;
    const QStringList items = dm->UnsentWork(&values);
    EXPECT_EQ(values, named.size()) << "named: " << named.join('|').toStdString()
                                    << "; unsent: " << items.join('|').toStdString();
    // Each unsent item is a setting the message named, by the label its screen gives it.
    for (const QString &item : items) {
        const QString label = item.section(QStringLiteral(", "), -1);
        EXPECT_TRUE(std::any_of(named.begin(), named.end(), [&](const QString &n) { return n.startsWith(label); }))
            << item.toStdString();
    }
}

} // namespace untouched_tune_test
