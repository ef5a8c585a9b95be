// The Lock ECU dialog against the simulator: the buttons by lock state, locking
// with the user's password, unlocking with it and with a wrong one, removing the
// protection, the questions that stop everything, and the erase that unlocks.

#include "ShellWindowsFixture.h"

#include <QPushButton>
#include <QTimer>

#include <functional>

#include "FrmLockECU.h"
#include "RecordImage.h"
#include "link/accessors/AccessorRecord.h"

using namespace shelltest;
using quillon::TMsgResult;
using quillon::ecusim::Space;

namespace {

const QString LockQ1 = QStringLiteral("WARNING: This will lock the ECU. Do you want to continue?");
const QString LockQ2 =
    QStringLiteral("IF YOU FORGET THIS PASSWORD then you must erase the ECU to reset the password. Do you want to continue?");
const QString LockQ3 = QStringLiteral("Have you saved this tune ?");
const QString EraseQ1 = QStringLiteral("WARNING: This will unlock the ECU and erase all data. Do you want to continue?");
const QString EraseQ2 = QStringLiteral("WARNING: This will erase all data from the ECU. Do you want to continue?");
const QString EraseQ3 = QStringLiteral("ARE YOU SURE?");
const QString DefaultWarning = QStringLiteral(
    "Warning: Default password has not been set. You can set your password in the application settings screen");

// The six maps the erase clears: fuel 1 and 2, injection, throttle, ignition 1 and 2.
constexpr uint32_t MapBases[] = {0, 1536, 3072, 4608, 12288, 13824};
constexpr size_t MapBytes = 48 * 32;

} // namespace

class LockECUTest : public ShellFixture
{
protected:
    // An attached, unlocked ECU; the read question declined.
    void Attach(const char *Address)
    {
        MakeSim(Address);
        StartDM();
        CountConnections();
        StreamIdle();
        dialogs.Answers = {TMsgResult::No};
        ASSERT_TRUE(Connect());
        ASSERT_TRUE(port().UnitAttached());
        dialogs.Messages.clear();
        sim->ClearLog();
    }
    TfrmLockECU &Lock() { return *dm->Windows.As<TfrmLockECU>("TfrmLockECU"); }
    // Opened from the ECU menu (its opening may warn).
    TfrmLockECU &Open()
    {
        main().LockUnlockECU1->trigger();
        return Lock();
    }
    std::vector<uint8_t> Digits() const
    {
        return sim->ReadBytes(Space::OnChip, quillon::ecusim::kCalBlockAddress + 23, 4);
    }
    int Writes() const { return sim->CountRequests(5) + sim->CountRequests(20) + sim->CountRequests(22); }
};

TEST_F(LockECUTest, ButtonsFollowTheLockAndTheDefaultPasswordWarns)
{
    StartDM({});
    main().show();
    EXPECT_FALSE(Lock().BitBtn1->isEnabled());
    EXPECT_FALSE(Lock().BitBtn3->isEnabled());
    dm->Password = "9173";
    TfrmLockECU &d = Open();
    EXPECT_TRUE(d.isModal());
    EXPECT_EQ(d.windowTitle(), "Lock ECU");
    EXPECT_EQ(dialogs.Texts(), QStringList{DefaultWarning});
    EXPECT_TRUE(d.BitBtn1->isEnabled());
    EXPECT_FALSE(d.BitBtn3->isEnabled());
    EXPECT_TRUE(d.BitBtn2->isHidden());
    d.close();

    // A locked ECU offers only the erase.
    dialogs.Messages.clear();
    dm->Password = "1234";
    port().SetUnitLocked(true);
    Open();
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_FALSE(d.BitBtn1->isEnabled());
    EXPECT_TRUE(d.BitBtn3->isEnabled());
    d.close();

    // A password of fewer than four digits: nothing is tried.
    port().SetUnitLocked(false);
    dm->Password = "123";
    Open();
    d.BitBtn1->click();
    EXPECT_EQ(dialogs.Texts().back(), "Password must be 4 numbers");
    EXPECT_FALSE(d.isVisible());
    dm->Password = "12345";
    d.BitBtn2Click();
    EXPECT_EQ(dialogs.Texts().back(), "Password must be 4 numbers");
}

TEST_F(LockECUTest, LockUnlockAndAWrongPassword)
{
    Attach("127.18.2.2");
    // Locking: three questions, then the digits in the ECU.
    dm->Password = "1234";
    TfrmLockECU &d = Open();
    dialogs.Answers = {TMsgResult::Yes, TMsgResult::Yes, TMsgResult::Yes};
    d.BitBtn1->click();
    EXPECT_EQ(dialogs.Texts(), (QStringList{LockQ1, LockQ2, LockQ3, "Password applied successfully"}));
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(dialogs.Messages[i].Kind, quillon::TMsgKind::Warning);
    EXPECT_EQ(Digits(), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(dm->Password, "1234");
    EXPECT_FALSE(d.isVisible());

    // The right password unlocks, enables the transfers and offers a read.
    main().ReadFromECU1->setEnabled(false);
    main().SaveToECU1->setEnabled(false);
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::No};
    Open();
    d.BitBtn2Click();
    EXPECT_EQ(dialogs.Texts(), (QStringList{"ECU is unlocked", "Do you want to read from the ECU ?"}));
    EXPECT_FALSE(port().UnitLocked());
    EXPECT_TRUE(main().ReadFromECU1->isEnabled());
    EXPECT_TRUE(main().SaveToECU1->isEnabled());
    EXPECT_TRUE(d.BitBtn1->isEnabled());
    EXPECT_EQ(dm->Password, "1234");

    // A wrong one leaves the ECU locked and the program without a password.
    dialogs.Messages.clear();
    dm->Password = "5555";
    Open();
    d.BitBtn2Click();
    EXPECT_EQ(dialogs.Texts(), QStringList{"Incorrect Password"});
    EXPECT_TRUE(port().UnitLocked());
    EXPECT_EQ(dm->Password, "9173");
    EXPECT_EQ(Digits(), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(LockECUTest, AnyNoStopsBeforeAnythingIsSent)
{
    Attach("127.18.2.3");
    quillon::ecusim::SetLockDigits(*sim, 1, 2, 3, 4);
    sim->FillRandom(Space::OffChip, 0, 16384, 7);
    const std::vector<uint8_t> maps = sim->ReadBytes(Space::OffChip, 0, 16384);
    dm->Password = "4321";
    const std::vector<std::vector<TMsgResult>> answers = {
        {TMsgResult::No}, {TMsgResult::Yes, TMsgResult::No}, {TMsgResult::Yes, TMsgResult::Yes, TMsgResult::No}};
    for (const auto &a : answers) {
        SCOPED_TRACE(a.size());
        sim->ClearLog();
        dialogs.Messages.clear();
        dialogs.Answers.assign(a.begin(), a.end());
        TfrmLockECU &d = Open();
        d.BitBtn1Click();
        EXPECT_EQ(dialogs.Texts(), (QStringList{LockQ1, LockQ2, LockQ3}.mid(0, int(a.size()))));
        EXPECT_FALSE(d.isVisible());
        dialogs.Messages.clear();
        dialogs.Answers.assign(a.begin(), a.end());
        d.BitBtn3Click();
        EXPECT_EQ(dialogs.Texts(), (QStringList{EraseQ1, EraseQ2, EraseQ3}.mid(0, int(a.size()))));
        EXPECT_EQ(Writes(), 0);
    }
    EXPECT_EQ(Digits(), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(sim->ReadBytes(Space::OffChip, 0, 16384), maps);
    EXPECT_EQ(dm->Password, "4321");
}

TEST_F(LockECUTest, TheDefaultPasswordRemovesTheProtection)
{
    Attach("127.18.2.4");
    // The digits are written and read again and again: the reads use up their ways of
    // asking and wait for one to come free.
    SetReplyHorizon();
    quillon::ecusim::SetLockDigits(*sim, 1, 2, 3, 4);
    dm->Password = "9173";
    TfrmLockECU &d = Open();
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Yes};
    d.BitBtn1Click();
    EXPECT_EQ(dialogs.Texts(), (QStringList{"WARNING: Password Protection will be disabled. Do you want to continue?",
                                            "Password Protection has been removed"}));
    EXPECT_EQ(Digits(), (std::vector<uint8_t>{9, 1, 7, 3}));

    const auto removalFails = [&] {
        port().SetUnitLocked(false);
        Open();
        dialogs.Messages.clear();
        dialogs.Answers = {TMsgResult::Yes};
        d.BitBtn1Click();
        EXPECT_EQ(dialogs.Texts().back(), "Apply attempt failed");
        EXPECT_FALSE(dialogs.Shown("Password Protection has been removed"));
    };
    // An ECU that acknowledges the writes but keeps its password: the program says so.
    quillon::ecusim::SetLockDigits(*sim, 1, 2, 3, 4);
    sim->SetHandler(5, [](quillon::ecusim::EcuSim &, const quillon::ecusim::Request &r) {
        return std::optional<QByteArray>(r.Raw);
    });
    removalFails();
    EXPECT_EQ(Digits(), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(dm->Password, "9173");

    // An ECU whose lock cannot be read back (in whatever way the link asks: digits
    // read moments ago are asked by other requests) is not taken for one without a
    // password.
    quillon::ecusim::RegisterSingleValueCommands(*sim);
    quillon::ecusim::SetLockDigits(*sim, 1, 2, 3, 4);
    for (uint8_t read : {uint8_t(1), uint8_t(3), uint8_t(19)})
        sim->SetHandler(read, [](quillon::ecusim::EcuSim &, const quillon::ecusim::Request &) {
            return std::optional<QByteArray>();
        });
    // The reads go unanswered; the writes are answered.
    const int receiveMs = SetReceiveTimeout(1);
    removalFails();
    SetReceiveTimeout(receiveMs);
    quillon::ecusim::RegisterSingleValueCommands(*sim);
    quillon::ecusim::RegisterBlockCommands(*sim);

    // Nor does a password lock an ECU that refuses it.
    quillon::ecusim::SetLockDigits(*sim, 1, 2, 3, 4);
    sim->SetHandler(5, [](quillon::ecusim::EcuSim &, const quillon::ecusim::Request &r) {
        return std::optional<QByteArray>(r.Raw);
    });
    dm->Password = "2468";
    port().SetUnitLocked(false);
    Open();
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Yes, TMsgResult::Yes, TMsgResult::Yes};
    d.BitBtn1Click();
    EXPECT_EQ(dialogs.Texts().back(), "Apply attempt failed");
    EXPECT_EQ(dm->Password, "9173");
}

TEST_F(LockECUTest, TheEraseClearsTheSixMapsAndTheLock)
{
    Attach("127.18.2.5");
    quillon::ecusim::SetLockDigits(*sim, 4, 3, 2, 1);
    sim->FillRandom(Space::OffChip, 0, 16384, 11);
    port().MapImage.fill(0x33);
    // A locked ECU cannot be read: the erase's image lies inside its records.
    quillon::test::KeepToRecords(port());
    port().SetUnitLocked(true);
    TfrmLockECU &d = Open();
    ASSERT_TRUE(d.BitBtn3->isEnabled());
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Yes, TMsgResult::Yes, TMsgResult::Yes};
    d.BitBtn3->click();
    EXPECT_EQ(dialogs.Texts(), (QStringList{EraseQ1, EraseQ2, EraseQ3}));
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(port().UnitLocked());
    EXPECT_EQ(Digits(), (std::vector<uint8_t>{9, 1, 7, 3}));
    const std::vector<uint8_t> zeros(MapBytes, 0);
    for (uint32_t base : MapBases) {
        // Every cell, the first row and column included, in the image and in the ECU.
        EXPECT_EQ(sim->ReadBytes(Space::OffChip, base, MapBytes), zeros) << base;
        EXPECT_TRUE(std::all_of(port().MapImage.begin() + base, port().MapImage.begin() + base + MapBytes,
                                [](uint8_t b) { return b == 0; }))
            << base;
    }
    // Other maps are written as the image holds them.
    EXPECT_EQ(sim->ReadBytes(Space::OffChip, 6144, 4), (std::vector<uint8_t>{0x33, 0x33, 0x33, 0x33}));
}

// A key the tuner presses while the erase runs (its writes, and the pause after them
// while the ECU starts again) acts once the erase is over, not in the middle of it.
TEST_F(LockECUTest, AKeyPressedDuringTheEraseActsAfterIt)
{
    Attach("127.18.2.7");
    quillon::ecusim::SetLockDigits(*sim, 4, 3, 2, 1);
    quillon::test::KeepToRecords(port());
    port().SetUnitLocked(true);
    TfrmLockECU &d = Open();
    ASSERT_TRUE(d.BitBtn3->isEnabled());
    dialogs.Answers = {TMsgResult::Yes, TMsgResult::Yes, TMsgResult::Yes};
    struct TWitness : QObject
    {
        std::function<bool()> Erasing;
        std::vector<bool> ErasingWhenTaken;
        bool event(QEvent *Event) override
        {
            if (Event->type() != QEvent::KeyPress) return QObject::event(Event);
            ErasingWhenTaken.push_back(Erasing());
            return true;
        }
    } witness;
    bool clicked = false, postedDuring = false;
    witness.Erasing = [&] { return clicked && d.isVisible(); };
    // Pressed at the first turn of the event loop, inside the erase's first wait.
    QTimer::singleShot(0, &witness, [&] {
        postedDuring = clicked && d.isVisible();
        QCoreApplication::postEvent(&witness, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    clicked = true;
    d.BitBtn3->click();
    ASSERT_TRUE(postedDuring) << "the erase did not wait";
    EXPECT_FALSE(port().UnitLocked());
    ASSERT_TRUE(WaitFor([&] { return !witness.ErasingWhenTaken.empty(); }));
    EXPECT_EQ(witness.ErasingWhenTaken, std::vector<bool>{false});
}

// The erase writes the whole off-chip image: one value outside its record the ECU
// does not hold (anti-lag [5, 0] at 191, its record 2 to 190) stops it before anything
// is sent or unlocked, with the value named; the image keeps its maps.
TEST_F(LockECUTest, TheErasePassesTheRuleEveryWritePasses)
{
    Attach("127.18.2.7");
    quillon::ecusim::SetLockDigits(*sim, 4, 3, 2, 1);
    namespace qa = quillon::accessors;
    EXPECT_EQ(qa::RangeOf(qa::row_AntiLagMap), (qa::RawRange{2, 190}));
    port().MapImage.fill(0x33);
    quillon::test::KeepToRecords(port()); // nothing else outside its record
    port().MapImage[qa::RowOf(qa::row_AntiLagMap).Location + 5] = 191;
    const auto image = port().MapImage;
    const auto offChip = sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize);
    port().SetUnitLocked(true);
    TfrmLockECU &d = Open();
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Yes, TMsgResult::Yes, TMsgResult::Yes};
    sim->ClearLog();
    d.BitBtn3->click();
    ASSERT_EQ(dialogs.Messages.size(), 4u);
    EXPECT_EQ(dialogs.Messages[3].Kind, quillon::TMsgKind::Error);
    EXPECT_TRUE(dialogs.Texts()[3].startsWith("The ECU was not erased")) << dialogs.Texts()[3].toStdString();
    EXPECT_TRUE(quillon::gate::BreachList(dm->Breaches).contains("AntiLagMap [5, 0] holds 191")) << dialogs.Texts()[3].toStdString();
    EXPECT_EQ(Writes(), 0);
    EXPECT_EQ(sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize), offChip);
    EXPECT_EQ(Digits(), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(port().MapImage, image);
    EXPECT_TRUE(port().UnitLocked());
    // Back inside its record, the erase goes.
    port().MapImage[qa::RowOf(qa::row_AntiLagMap).Location + 5] = 190;
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Yes, TMsgResult::Yes, TMsgResult::Yes};
    Open().BitBtn3->click();
    EXPECT_EQ(Digits(), (std::vector<uint8_t>{9, 1, 7, 3}));
    EXPECT_EQ(sim->ReadByte(Space::OffChip, qa::RowOf(qa::row_AntiLagMap).Location + 5), 190);
}

TEST_F(LockECUTest, AnEraseTheEcuDoesNotTakeIsReported)
{
    Attach("127.18.2.6");
    quillon::ecusim::SetLockDigits(*sim, 4, 3, 2, 1);
    quillon::test::KeepToRecords(port()); // a locked ECU cannot be read: no blank may go
    port().SetUnitLocked(true);
    TfrmLockECU &d = Open();
    ASSERT_TRUE(d.BitBtn3->isEnabled());
    dialogs.Messages.clear();
    dialogs.Answers = {TMsgResult::Yes, TMsgResult::Yes, TMsgResult::Yes};
    quillon::ecusim::Faults silent;
    silent.Silent = true;
    sim->SetFaults(silent);
    // Nothing answers from here on: every write fails after its retries whatever the
    // receive wait, the pause before it and the drain before each request, so short ones.
    quillon::LinkConfig quick = port().LinkConfig();
    quick.DrainTimeoutMs = 0;
    quick.ReceiveTimeoutMs = 5;
    quick.WritePauseMs = 1;
    port().SetLinkConfig(quick);
    d.BitBtn3->click();
    ASSERT_EQ(dialogs.Messages.size(), 4u);
    EXPECT_EQ(dialogs.Messages[3].Kind, quillon::TMsgKind::Error);
    EXPECT_TRUE(dialogs.Texts()[3].startsWith("The erase failed")) << dialogs.Texts()[3].toStdString();
    EXPECT_FALSE(d.isVisible());
}
