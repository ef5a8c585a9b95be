// Every way the tuner's work reaches the ECU, in every situation where the ECU is not
// simply the one the program last read, on the models at the edges of the rules that
// depend on the model. The program runs whole (main window, fuel, ECU Setup, analogue
// inputs and aux outputs screens) against the simulator; each way goes through the
// command a tuner uses and each question is answered as a tuner answers it. At the end,
// read from the simulator's memory: the ECU holds its own bytes (another tool's, a
// re-flashed tune's) plus the tuner's changes, or nothing reached it and the main window
// counts what did not go; the count matches what is pending. A short random walk over
// the same actions checks the same after every step.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "AuxOutputs.h"
#include "Auxilaries.h"
#include "BoundWidgetUtil.h"
#include "ByteCodec.h"
#include "LinkWaits.h"
#include "OtherEcuFixture.h"
#include "TranslationRecord.h"

namespace ways_table_sim_test {

using namespace ecuways;
namespace tr = quillon::translation;

// OtherWriterAfterOwnWrite: the tuner's Write To ECU went whole, then another tool writes
// bytes that write put there (the program's own confirmed write touched them last);
// OtherEcuKeptOffLine: another ECU answers after a loss and the tuner keeps it off line;
// OtherEcuOnLine: the tuner chose to write the whole tune into it and the write was
// refused (the tune holds a value outside its record), so it stays on line, not the tune's.
// OwnBackAfterOtherOffLine, OwnBackAfterOtherOnLine: either of those, then the other ECU
// goes (taken off line, or lost) and the tune's own ECU answers again, as it was.
enum class Situation {
    OtherWriter,
    OtherWriterAfterOwnWrite,
    LostAndBack,
    OtherEcuKeptOffLine,
    OtherEcuOnLine,
    SameEcuReflashed,
    DeafAfterRestart,
    OwnBackAfterOtherOffLine,
    OwnBackAfterOtherOnLine
};
enum class Way {
    Cell,
    Selection,
    InsertRow,
    DeleteColumn,
    TableCreate,
    TableLoad,
    CylinderCount,
    AuxMode,
    WriteToEcu,
    OfferSend,
    QuitSend,
    DropChanges
};

constexpr Situation kSituations[] = {Situation::OtherWriter,         Situation::OtherWriterAfterOwnWrite,
                                     Situation::LostAndBack,         Situation::OtherEcuKeptOffLine,
                                     Situation::OtherEcuOnLine,      Situation::SameEcuReflashed,
                                     Situation::DeafAfterRestart,    Situation::OwnBackAfterOtherOffLine,
                                     Situation::OwnBackAfterOtherOnLine};
constexpr Way kWays[] = {Way::Cell,       Way::Selection,     Way::InsertRow, Way::DeleteColumn,
                         Way::TableCreate, Way::TableLoad,    Way::CylinderCount, Way::AuxMode,
                         Way::WriteToEcu, Way::OfferSend,     Way::QuitSend,  Way::DropChanges};
// The models the program takes on line: model 81 keeps 6 translation records and no
// block 3 of its own, 161 keeps 16 and reads block 3.
constexpr uint8_t kModels[] = {81, 161};

const char *NameOf(Situation S)
{
    static const char *const names[] = {"OtherWriter",         "OtherWriterAfterOwnWrite", "LostAndBack",
                                        "OtherEcuKeptOffLine", "OtherEcuOnLine",           "SameEcuReflashed",
                                        "DeafAfterRestart",    "OwnBackAfterOtherOffLine", "OwnBackAfterOtherOnLine"};
    return names[int(S)];
}
const char *NameOf(Way W)
{
    static const char *const names[] = {"Cell",          "Selection", "InsertRow",  "DeleteColumn",
                                        "TableCreate",   "TableLoad", "CylinderCount", "AuxMode",
                                        "WriteToEcu",    "OfferSend", "QuitSend",   "DropChanges"};
    return names[int(W)];
}

// Situations in which the ECU went away while the tuner made changes: work is pending
// as it comes back.
bool WorkMadeWhileAway(Situation S)
{
    return S == Situation::LostAndBack || S == Situation::OtherEcuKeptOffLine || S == Situation::OtherEcuOnLine ||
           S == Situation::SameEcuReflashed || S == Situation::OwnBackAfterOtherOffLine ||
           S == Situation::OwnBackAfterOtherOnLine;
}
// Another ECU than the tune's answers: nothing made for the tune may reach it.
bool AnotherEcu(Situation S) { return S == Situation::OtherEcuKeptOffLine || S == Situation::OtherEcuOnLine; }
// The same ECU answers again after a loss: the program offers to send what was made
// while it was away, and stays on line with it.
bool SameEcuBack(Situation S)
{
    return S == Situation::LostAndBack || S == Situation::SameEcuReflashed || S == Situation::OwnBackAfterOtherOffLine ||
           S == Situation::OwnBackAfterOtherOnLine;
}
// Another ECU answered while the tune's own was away, and before it came back.
bool OtherEcuBetween(Situation S)
{
    return S == Situation::OwnBackAfterOtherOffLine || S == Situation::OwnBackAfterOtherOnLine;
}
// The other ECU stays on line: the whole write into it refused.
bool OtherEcuOnLineAnswer(Situation S) { return S == Situation::OtherEcuOnLine || S == Situation::OwnBackAfterOtherOnLine; }

// Whether a way means anything in a situation: the ECU-back offer needs the same ECU
// back with work pending; the quit question offers a send only on line with work
// pending; Drop Changes needs work pending.
bool Fits(Situation S, Way W)
{
    switch (W) {
    case Way::OfferSend: return SameEcuBack(S);
    case Way::QuitSend: return SameEcuBack(S) || S == Situation::OtherEcuOnLine;
    case Way::DropChanges: return WorkMadeWhileAway(S);
    default: return true;
    }
}

struct Case
{
    Situation S;
    Way W;
    uint8_t Model;
};

void PrintTo(const Case &C, std::ostream *Out) { *Out << NameOf(C.S) << " " << NameOf(C.W) << " model " << int(C.Model); }

std::vector<Case> Cases()
{
    std::vector<Case> out;
    for (const uint8_t m : kModels)
        for (const Situation s : kSituations)
            for (const Way w : kWays)
                if (Fits(s, w)) out.push_back({s, w, m});
    return out;
}

// The ECU's translation records, and the image's.
constexpr uint32_t kTranslations = TVykComPort::TranslationFirstLoc;
constexpr size_t kTranslationBytes = 16 * tr::RecordSize;
// Analogue input 2 holds a table the fixture saves to a file; input 3 is where the
// table ways create or load one.
constexpr uint32_t kInput2Record = kTranslations + tr::RecordSize;
constexpr uint32_t kInput3Record = kTranslations + 2 * tr::RecordSize;

// The ECU and the image laid out alike, translation records included.
struct Whole
{
    Memory M;
    std::vector<uint8_t> Trn;
};

class WaysOnSimulator : public OtherEcuBase
{
protected:
    // The program on model M's ECU. Outside: the tune holds a value outside its record
    // (AntiLagMap [5, 0] = 255), so that a whole write of it into an ECU not known to hold
    // it is refused.
    void StartOn(uint8_t M, bool Outside = false)
    {
        Model = M;
        Version = M == 81 ? 7 : 22;
        Address = M == 81 ? "127.0.9.81" : "127.0.9.161";
        MoreScreens = {QStringLiteral("TfrmAuxilaries")};
        SeedMore = [this, Outside] {
            fueltest::SeedTwelveByNineMaps(*sim);
            // Injection "2 Group 720", which six cylinders can run on as well as four.
            sim->WriteByte(Space::OnChip, quillon::test::EcuAddress(qa::row_InjectMode), 2);
            SeedInput2();
            if (Outside) sim->WriteByte(Space::OffChip, 36352 + 5, 255);
        };
        Start(false);
        if (HasFatalFailure()) return;
        aux = dm->Windows.As<TfrmAuxilaries>(QStringLiteral("TfrmAuxilaries"));
        auxOut = dm->Windows.As<TfrmAuxOutputs>(QStringLiteral("TfrmAuxOutputs"));
        ASSERT_NE(aux, nullptr);
        ASSERT_NE(auxOut, nullptr);
        port().TranslationPause = [](int) {};
        // Input 2's table saved as a file the tuner may load into another input.
        ASSERT_TRUE(folder.isValid());
        trnFile = folder.filePath(QStringLiteral("Boost.TRN"));
        dialogs.Files = {trnFile};
        aux->Input(2).Save->click();
        ASSERT_TRUE(QFileInfo::exists(trnFile)) << dialogs.Texts().join('|').toStdString();
        readTrn.assign(port().TranslationData.begin(), port().TranslationData.begin() + kTranslationBytes);
        dialogs.Messages.clear();
        dialogs.Answers.clear();
        sim->ClearLog();
    }
    // Input 2: "Boost" in "kPa", active, 11 points.
    void SeedInput2()
    {
        std::vector<uint8_t> rec(tr::RecordSize, 0);
        rec[tr::OffActive] = 1;
        rec[1] = 1;
        rec[3] = 5;
        std::copy_n("Boost", 5, rec.begin() + 4);
        rec[29] = 3;
        std::copy_n("kPa", 3, rec.begin() + 30);
        rec[tr::OffColumnCount] = 11;
        // Counts every model takes (model 81's run to 1023).
        for (size_t q = 0; q < tr::MaxPoints; ++q) quillon::SetU16LE(rec, tr::OffDigitalValue + 2 * q, uint16_t(40 + 40 * q));
        for (size_t q = 0; q < 11; ++q) quillon::SetF32LE(rec, tr::OffTranslationValue + 4 * q, float(20 * q));
        rec[178] = 4;
        sim->WriteBytes(Space::OffChip, kInput2Record, rec);
    }

    Whole EcuNow() const { return {MemoryOf(*sim), sim->ReadBytes(Space::OffChip, kTranslations, kTranslationBytes)}; }
    Whole ImageNow() const
    {
        return {ImageOf(port_()),
                std::vector<uint8_t>(port_().TranslationData.begin(), port_().TranslationData.begin() + kTranslationBytes)};
    }

    // The situation, up to the moment the way is taken; `own` and `ownTrn` then hold
    // what the ECU holds of its own.
    void Situate(Situation S, Way W)
    {
        switch (S) {
        case Situation::OtherWriter: OtherToolWrites(); break;
        case Situation::OtherWriterAfterOwnWrite: {
            // The program's own confirmed write of every byte the other tool then writes.
            dialogs.DefaultAnswer = TMsgResult::Yes;
            const int writes = Writes();
            ASSERT_TRUE(main().SaveToECU1->isEnabled());
            main().SaveToECU1->trigger();
            Settle();
            ASSERT_GT(Writes(), writes) << dialogs.Texts().join('|').toStdString();
            ASSERT_EQ(port().UnsentBytes(), 0u) << dialogs.Texts().join('|').toStdString();
            OtherToolWrites();
            break;
        }
        case Situation::DeafAfterRestart: {
            // A change that restarts the ECU, which then takes nothing for half a second;
            // the way follows at once.
            MakeLinkQuick({.WatchDogMs = 40, .QuickRestart = true});
            sim->DeafAfterRestartMs = 500;
            const int restarts = sim->ResetCount();
            ASSERT_TRUE(ChooseOn(setup->TriggTeeth, setup->TriggTeeth->currentText() == QStringLiteral("36 Teeth")
                                                         ? QStringLiteral("60 Teeth")
                                                         : QStringLiteral("36 Teeth")));
            ASSERT_EQ(sim->ResetCount(), restarts + 1) << "the teeth restart the ECU";
            break;
        }
        case Situation::LostAndBack:
        case Situation::OtherEcuKeptOffLine:
        case Situation::OtherEcuOnLine:
        case Situation::SameEcuReflashed: {
            EcuGoesSilent();
            // Work made while the ECU is away: three cells of fuel map 1, apart from
            // those the ways change.
            StepCells(3, 7, 3);
            ASSERT_GT(port().UnsentBytes(), 0u);
            // The offer sends; else the tuner leaves the ECU as it is (another ECU off
            // line), or has the whole tune written into another ECU (refused).
            dialogs.Answers = {W == Way::OfferSend              ? TMsgResult::Yes
                               : S == Situation::OtherEcuOnLine ? TMsgResult::No
                                                                : TMsgResult::Cancel};
            ownTrn = sim->ReadBytes(Space::OffChip, kTranslations, kTranslationBytes);
            ChangeAndComeBack(S == Situation::LostAndBack ? Change::LostAndBack
                              : AnotherEcu(S)             ? Change::OtherEcuSameAddress
                                                          : Change::SameReflashed);
            if (S == Situation::OtherEcuOnLine) {
                const std::string told = dialogs.Texts().join('|').toStdString();
                ASSERT_TRUE(dialogs.Texts().join('|').contains("The tune was not written to the ECU")) << told;
                ASSERT_TRUE(dm->EcuCommandsEnabled()) << told;
            }
            break;
        }
        case Situation::OwnBackAfterOtherOffLine:
        case Situation::OwnBackAfterOtherOnLine: ASSERT_NO_FATAL_FAILURE(OwnBackAfterAnother(S, W)); break;
        }
        if (HasFatalFailure()) return;
        Settle();
        // After a loss the ECU's own bytes were taken as it came back (before the offer
        // sent anything).
        if (!WorkMadeWhileAway(S)) {
            own = MemoryOf(*sim);
            ownTrn = sim->ReadBytes(Space::OffChip, kTranslations, kTranslationBytes);
        }
    }

    // The tune's own ECU goes away with work made meanwhile; another ECU answers in its
    // place and is kept off line (Cancel), or stays on line after its whole write was
    // refused and is then lost; the own ECU answers again as it went (put on line with
    // the menu item where the program was off line). Its return makes the offer it makes
    // after any loss: the way's answer is Yes for the offer, else Cancel.
    void OwnBackAfterAnother(Situation S, Way W)
    {
        const bool otherOnLine = OtherEcuOnLineAnswer(S);
        EcuGoesSilent();
        StepCells(3, 7, 3);
        ASSERT_GT(port().UnsentBytes(), 0u);
        ownTrn = sim->ReadBytes(Space::OffChip, kTranslations, kTranslationBytes);
        const std::vector<uint8_t> ownOff = sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize);
        const std::vector<uint8_t> ownOn = sim->ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize);
        dialogs.Answers = {otherOnLine ? TMsgResult::No : TMsgResult::Cancel};
        ChangeAndComeBack(Change::OtherEcuSameAddress);
        if (HasFatalFailure()) return;
        std::string told = dialogs.Texts().join('|').toStdString();
        ASSERT_EQ(dialogs.Texts().filter(QStringLiteral("Another ECU answers")).size(), 1) << told;
        ASSERT_EQ(MemoryOf(*sim), own) << "the other ECU took nothing\n" << Differences(own, MemoryOf(*sim));
        if (otherOnLine) {
            ASSERT_TRUE(port().OtherEcuAttached()) << told;
            ASSERT_NO_FATAL_FAILURE(EcuGoesSilent());
        } else {
            ASSERT_FALSE(port().ComPortOpen()) << told;
        }

        sim->WriteBytes(Space::OffChip, 0, ownOff);
        sim->WriteBytes(Space::OnChip, 0, ownOn);
        EcuChangedBehindTheProgram("the tune's own ECU in the other's place again");
        own = MemoryOf(*sim);
        sim->ClearLog();
        dialogs.Messages.clear();
        dialogs.Answers = {W == Way::OfferSend ? TMsgResult::Yes : TMsgResult::Cancel};
        if (otherOnLine) {
            ASSERT_NO_FATAL_FAILURE(EcuAnswersAgain());
        } else {
            sim->ClearFaults();
            StreamIdle();
            main().OnLine1->trigger();
            ASSERT_TRUE(Connect());
        }
        QCoreApplication::processEvents();
        told = dialogs.Texts().join('|').toStdString();
        EXPECT_EQ(dialogs.Texts().value(0), TDMVyk1::ChangedWhileAwayQuestion()) << told;
        ASSERT_TRUE(port().PendingWorkEcuAttached()) << told;
    }

    // Another tool changes the ECU while the program is on line: 12 cells of fuel map 1
    // in the rows the map ways change, two settings beside the cylinder count, and
    // points 12 to 20 of input 3's record (beyond the 11 a created table fills).
    void OtherToolWrites()
    {
        const qa::RawRange r = qa::RangeOf(qa::RowOf(qa::row_FuelMap1));
        const uint32_t span = r.high - r.low + 1;
        for (uint32_t c = 0; c < 12; ++c) {
            const uint32_t a = 48 * uint32_t(map->EcuRow(1)) + c;
            const uint32_t now = std::clamp<uint32_t>(sim->ReadByte(Space::OffChip, a), r.low, r.high);
            sim->WriteByte(Space::OffChip, a, uint8_t(r.low + (now - r.low + 5) % span));
        }
        sim->WriteByte(Space::OnChip, quillon::test::EcuAddress(qa::row_BoostLevel),
                       sim->ReadByte(Space::OnChip, quillon::test::EcuAddress(qa::row_BoostLevel)) == 90 ? 91 : 90);
        sim->WriteByte(Space::OnChip, quillon::test::EcuAddress(qa::row_InjectorOhms),
                       sim->ReadByte(Space::OnChip, quillon::test::EcuAddress(qa::row_InjectorOhms)) == 7 ? 6 : 7);
        for (size_t q = 11; q < tr::MaxPoints; ++q) {
            std::array<uint8_t, 2> count{};
            quillon::SetU16LE(count, 0, uint16_t(3000 + q));
            sim->WriteBytes(Space::OffChip, kInput3Record + uint32_t(tr::OffDigitalValue + 2 * q), count);
            std::array<uint8_t, 4> value{};
            quillon::SetF32LE(value, 0, 40.0f + float(q));
            sim->WriteBytes(Space::OffChip, kInput3Record + uint32_t(tr::OffTranslationValue + 4 * q), value);
        }
        EcuChangedBehindTheProgram("another tool wrote the ECU while the program was on line");
    }

    static bool ChooseOn(TVykCombo *C, const QString &Text)
    {
        const int i = C->findText(Text);
        if (i < 0 || !C->isEnabled()) return false;
        C->setFocus();
        C->setCurrentIndex(i);
        boundtest::PressEnter(C);
        QCoreApplication::processEvents();
        return true;
    }
    // Output 1's mode set to another on its combo, as the tuner sets it.
    bool ChooseAnotherAuxMode()
    {
        auxOut->show();
        auxOut->PageControl1->setCurrentIndex(0);
        TVykCombo *combo = auxOut->ModeCombos[0];
        const int to = combo->Values().value(combo->currentIndex()).toInt() == 12 ? 9 : 12;
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->Values().value(i).toInt() != to) continue;
            boundtest::ChooseAndEnter(combo, i);
            return true;
        }
        return false;
    }
    void ShowInput3()
    {
        aux->show();
        aux->PageControl1->setCurrentIndex(0);
        aux->PageControl3->setCurrentIndex(2);
        QCoreApplication::processEvents();
    }

    // The way, through the command a tuner uses. False where the command is not
    // offered (disabled or hidden): the tuner can see it does not go.
    bool Take(Way W)
    {
        dialogs.DefaultAnswer = TMsgResult::Yes;
        bool offered = true;
        switch (W) {
        case Way::Cell: StepCells(3, 2, 1); break;
        case Way::Selection: StepCells(3, 2, 3, 2); break;
        case Way::InsertRow:
        case Way::DeleteColumn: {
            map->SetCol(W == Way::InsertRow ? 3 : 5);
            map->SetRow(4);
            QAction *item = fueltest::ScreenMenuItem(fuel, W == Way::InsertRow ? "Insert Row" : "Delete Column");
            EXPECT_NE(item, nullptr);
            if (!item || !item->isEnabled()) return false;
            item->trigger();
            break;
        }
        case Way::TableCreate:
            ShowInput3();
            QTest::mouseClick(aux->Input(3).Toggle, Qt::LeftButton);
            if (!aux->Input(3).Create->isEnabled()) return false;
            QTest::mouseClick(aux->Input(3).Create, Qt::LeftButton);
            break;
        case Way::TableLoad:
            ShowInput3();
            if (!aux->Input(3).Load->isEnabled()) return false;
            dialogs.Files = {trnFile};
            QTest::mouseClick(aux->Input(3).Load, Qt::LeftButton);
            break;
        case Way::CylinderCount: offered = ChooseAnotherCylinderCount(); break;
        case Way::AuxMode: offered = ChooseAnotherAuxMode(); break;
        case Way::WriteToEcu:
            if (!main().SaveToECU1->isEnabled()) return false;
            main().SaveToECU1->trigger();
            break;
        case Way::OfferSend: break; // answered as the ECU came back
        case Way::QuitSend:
            dialogs.Answers = {TMsgResult::Yes};
            dialogs.DefaultAnswer = TMsgResult::No; // the questions after it (save the tune?)
            main().close();
            break;
        case Way::DropChanges:
            if (!main().DropUnsent->isVisible() || !main().DropUnsent->isEnabled()) return false;
            dialogs.Answers = {TMsgResult::Yes};
            QTest::mouseClick(main().DropUnsent, Qt::LeftButton);
            break;
        }
        Settle();
        return offered;
    }

    // The command's end: the link's waits over, the main window's count announced.
    void Settle()
    {
        QCoreApplication::processEvents();
        // The command ended: the next one reads what it writes around (another tool may
        // write in between).
        EXPECT_TRUE(WaitFor([this] { return !quillon::TLinkWaits::Waiting() && !port().CommandEndDue(); }));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // The image and what is pending as a step starts (ExpectEndState's baseline).
    void MarkStepStart()
    {
        stepImage = ImageNow();
        stepPending.clear();
        for (const auto &p : port().UnsentAddresses(SIZE_MAX)) stepPending.insert(p);
    }

    // The end state after the way (or after a step of a walk). Ecu0/Own: what the ECU
    // held of its own before; Read: the image as the tune was read. NothingReaches: the
    // ECU is another than the tune's, kept off line. Whole: a whole write went.
    void ExpectEndState(const std::string &Step, bool NothingReaches, bool WholeWent)
    {
        SCOPED_TRACE(Step);
        const Whole ecu = EcuNow();
        const Whole image = ImageNow();
        std::set<std::pair<bool, uint32_t>> pending;
        for (const auto &p : port().UnsentAddresses(SIZE_MAX)) pending.insert(p);
        const bool anyPending = port().UnsentBytes() > 0;

        std::string undone, unsent, stray;
        int nUndone = 0, nUnsent = 0, nStray = 0;
        // What is wrong with a byte is worded only for the first few: the areas hold
        // hundreds of kilobytes, compared after every step.
        const auto note = [](std::string &Out, int &N, const auto &What) {
            if (++N <= 6) Out += "\n  " + What();
        };
        // The tune's parts the model keeps: model 81 has no block 3 of its own and 6
        // translation records. A record's resolution byte is left out: the image keeps
        // every record at resolution 4 (a record read at another is scaled to it), so a
        // record written carries 4 there whatever the ECU held.
        const bool block3 = Model != 81;
        const size_t records = Model == 81 ? 6 : 16;
        const auto kept = [&](bool OnChip, uint32_t At) {
            if (OnChip) return block3 || At >= TVykComPort::Block2Base;
            if (At < kTranslations) return true;
            const uint32_t r = (At - kTranslations) / tr::RecordSize;
            return r < records && (At - kTranslations) % tr::RecordSize != 178;
        };
        // One area: Ecu now, Own before, Img the image now, Was the image as read.
        const auto area = [&](const char *Name, bool OnChip, uint32_t Base, const std::vector<uint8_t> &Ecu,
                              const std::vector<uint8_t> &OwnB, const std::vector<uint8_t> &Img,
                              const std::vector<uint8_t> &Was, const std::vector<uint8_t> &StepImg) {
            for (size_t i = 0; i < Ecu.size() && i < Img.size() && i < OwnB.size() && i < Was.size(); ++i) {
                const uint32_t at = Base + uint32_t(i);
                if (!kept(OnChip, at)) continue;
                const auto where = [&] {
                    return std::string(Name) + " " + std::to_string(at) + ": ECU " + std::to_string(Ecu[i]) +
                           ", its own " + std::to_string(OwnB[i]) + ", image " + std::to_string(Img[i]) + ", read " +
                           std::to_string(Was[i]);
                };
                if (NothingReaches) {
                    if (Ecu[i] != OwnB[i]) note(stray, nStray, where);
                    continue;
                }
                if (WholeWent) {
                    if (Ecu[i] != Img[i]) note(unsent, nUnsent, where);
                    continue;
                }
                const bool isPending = pending.contains({OnChip, at});
                // A byte the ECU changed holds the tuner's change: one made in this step
                // (which may put back the value read, a row shifted over cells of the
                // same value), one pending before it, or one made since the tune was read.
                const bool tuners = Img[i] != Was[i] || Img[i] != StepImg[i] || stepPending.contains({OnChip, at});
                if (Ecu[i] != OwnB[i] && (Ecu[i] != Img[i] || !tuners)) note(undone, nUndone, where);
                // A change of the tuner's not pending is in the ECU.
                if (Img[i] != Was[i] && !isPending && Ecu[i] != Img[i]) note(unsent, nUnsent, where);
            }
        };
        area("off", false, 0, ecu.M.Off, own.Off, image.M.Off, read.Off, stepImage.M.Off);
        area("on", true, kOnFirst, ecu.M.On, own.On, image.M.On, read.On, stepImage.M.On);
        area("translation", false, kTranslations, ecu.Trn, ownTrn, image.Trn, readTrn, stepImage.Trn);
        const std::string told = dialogs.Texts().join('|').toStdString();
        EXPECT_EQ(nUndone, 0) << "bytes the ECU holds that are neither its own nor the tuner's change:" << undone
                              << "\nTold: " << told;
        EXPECT_EQ(nUnsent, 0) << "changes neither in the ECU nor pending:" << unsent << "\nTold: " << told;
        EXPECT_EQ(nStray, 0) << "bytes that reached another ECU:" << stray << "\nTold: " << told;

        // The main window counts what is pending, and only that.
        ASSERT_TRUE(WaitFor([&] {
            int values = 0;
            dm->UnsentWork(&values);
            return Count()->text() == TDMVyk1::UnsentWorkText(values) && Count()->isVisibleTo(&main()) == (values > 0);
        })) << "shown: " << Count()->text().toStdString();
        int values = 0;
        dm->UnsentWork(&values);
        EXPECT_EQ(values > 0, anyPending) << port().UnsentBytes() << " bytes pending, " << values
                                          << " values counted; told: " << told;
    }

    // The requests that change the ECU's memory.
    static bool IsWrite(uint8_t Command) { return (Command >= 5 && Command <= 8) || Command == 20 || Command == 22; }
    int Writes() const
    {
        int n = 0;
        for (const quillon::ecusim::LogEntry &e : sim->RequestLog()) n += IsWrite(e.Req.Command);
        return n;
    }

    TfrmAuxilaries *aux = nullptr;
    TfrmAuxOutputs *auxOut = nullptr;
    QTemporaryDir folder;
    QString trnFile;
    std::vector<uint8_t> readTrn, ownTrn;
    Whole stepImage;
    std::set<std::pair<bool, uint32_t>> stepPending;
};

class WaysTable : public WaysOnSimulator, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        StartOn(GetParam().Model, OtherEcuOnLineAnswer(GetParam().S));
    }
};

TEST_P(WaysTable, TheEcuHoldsItsOwnBytesPlusTheTunersChangesOrTheTunerIsToldWhatDidNotGo)
{
    const Case c = GetParam();
    MarkStepStart();
    ASSERT_NO_FATAL_FAILURE(Situate(c.S, c.W));
    dialogs.Messages.clear();
    const Whole before = ImageNow();
    // Another ECU takes nothing made for the tune.
    const bool nothingReaches = AnotherEcu(c.S);
    sim->ClearLog();
    const bool offered = Take(c.W);
    if (HasFatalFailure()) return;
    // The way did something: the tune changed, or the ECU was written.
    const int writes = Writes();
    if (c.W == Way::DropChanges && nothingReaches) {
        // Nothing is dropped (another ECU's values are not what the changes replace),
        // and the tuner is told why.
        const QString says = c.S == Situation::OtherEcuOnLine
                                 ? TDMVyk1::DropUnsentOtherEcuText(port().AttachedEcuText(), port().OwnerEcuText())
                                 : TDMVyk1::DropUnsentOffLineText();
        EXPECT_EQ(dialogs.Texts().join('|').toStdString(), says.toStdString());
    } else if (c.S == Situation::OtherEcuOnLine && offered) {
        // On line with another ECU: the tuner is told why nothing went (the whole tune
        // is refused again, as it was when the ECU answered).
        const QString why = c.W == Way::WriteToEcu
                                ? QStringLiteral("The tune was not written to the ECU")
                                : TVykComPort::OtherEcuKeepsChangesText(port().AttachedEcuText(), port().OwnerEcuText());
        EXPECT_TRUE(dialogs.Texts().join('|').contains(why)) << dialogs.Texts().join('|').toStdString();
        if (c.W == Way::QuitSend) {
            EXPECT_TRUE(main().isVisible()) << "the program stays open";
        }
    } else if (c.S == Situation::OwnBackAfterOtherOnLine && c.W == Way::WriteToEcu) {
        // The tune's value outside its record is not known to be the ECU's since it came
        // back: the whole write is refused before anything goes, and says so.
        EXPECT_EQ(writes, 0);
        EXPECT_TRUE(dialogs.Texts().join('|').contains("The tune was not written to the ECU: it holds values no entry could give."))
            << dialogs.Texts().join('|').toStdString();
        EXPECT_TRUE(dialogs.Texts().join('|').contains(TVykComPort::ReadEcuFirstText())) << dialogs.Texts().join('|').toStdString();
    } else if (offered && c.W != Way::OfferSend) {
        const Whole after = ImageNow();
        EXPECT_TRUE(writes > 0 || !(after.M == before.M) || after.Trn != before.Trn)
            << "the way changed nothing; told: " << dialogs.Texts().join('|').toStdString();
    }
    // Nothing is sent to an ECU that takes nothing, and one change restarts it once at most.
    int deaf = 0, restarts = 0;
    for (const quillon::ecusim::LogEntry &e : sim->RequestLog()) {
        deaf += e.WhileDeaf && IsWrite(e.Req.Command);
        restarts += !e.WhileDeaf && e.Req.Command == 5 && e.Req.Address == quillon::ecusim::kResetAddress &&
                    uint8_t(e.Req.Value) == 255;
    }
    EXPECT_EQ(deaf, 0) << "writes sent while the ECU restarted";
    EXPECT_LE(restarts, 1) << "restarts within one change";
    const bool offLine = !port().ComPortOpen() || !dm->EcuCommandsEnabled();
    const bool wholeWent = c.W == Way::WriteToEcu && offered && !nothingReaches && port().UnsentBytes() == 0;
    ExpectEndState(NameOf(c.W), nothingReaches, wholeWent);
    if (c.S == Situation::OtherEcuKeptOffLine) {
        EXPECT_TRUE(offLine) << "another ECU is kept off line";
    }
    if (nothingReaches) {
        EXPECT_GT(port().UnsentBytes(), 0u) << "the work stays for its own ECU";
    }
    if (c.W == Way::DropChanges && !nothingReaches) {
        EXPECT_EQ(port().UnsentBytes(), 0u);
    }
    if ((c.W == Way::OfferSend || c.W == Way::QuitSend) && SameEcuBack(c.S)) {
        EXPECT_EQ(port().UnsentBytes(), 0u) << dialogs.Texts().join('|').toStdString();
    }
    // The ECU ends holding bytes the image does not know in these situations: another
    // tool's not read, another ECU's, a re-flashed tune's, or pending work.
    if (c.S == Situation::OtherWriter || c.S == Situation::OtherWriterAfterOwnWrite || AnotherEcu(c.S) ||
        c.S == Situation::SameEcuReflashed ||
        port().UnsentBytes() > 0)
        ExpectEcuDiffers("the ECU keeps bytes of its own the program did not read, or work is pending");
}

INSTANTIATE_TEST_SUITE_P(Ways, WaysTable, ::testing::ValuesIn(Cases()), [](const ::testing::TestParamInfo<Case> &I) {
    return std::string(NameOf(I.param.S)) + "_" + NameOf(I.param.W) + "_Model" + std::to_string(I.param.Model);
});

// The random walk: from a seed, 12 steps drawn from the same ways and the same
// situations (another tool writing, a restart the ECU is deaf after, the ECU lost and
// back as it was or re-flashed, the offer answered either way), the end state checked
// after every step. Even seeds run on model 161, odd ones on model 81.
enum class Event { Way, OtherTool, Restart, GoAway, BackOffer, BackCancel, BackReflashed };

struct Walk
{
    unsigned Seed;
};

class WaysWalk : public WaysOnSimulator, public ::testing::WithParamInterface<Walk>
{
protected:
    void SetUp() override
    {
        StartOn(GetParam().Seed % 2 ? 81 : 161);
    }
};

TEST_P(WaysWalk, EveryStepLeavesTheEcuItsOwnBytesPlusTheTunersChanges)
{
    std::mt19937 random(GetParam().Seed);
    const auto pick = [&](int N) { return int(std::uniform_int_distribution<int>(0, N - 1)(random)); };
    MakeLinkQuick({.WatchDogMs = 40, .QuickRestart = true});
    sim->DeafAfterRestartMs = 500;
    // The ways a walk takes (the offer is a way back; quitting ends the program).
    constexpr Way kWalkWays[] = {Way::Cell,          Way::Selection, Way::InsertRow,  Way::DeleteColumn,
                                 Way::TableCreate,   Way::TableLoad, Way::CylinderCount, Way::AuxMode,
                                 Way::WriteToEcu,    Way::DropChanges};
    bool away = false, others = false;
    std::string steps;
    for (int n = 0; n < 12 && !HasFailure(); ++n) {
        // On line: a way, another tool, a restart or a loss; away: a way or a way back.
        Event e = Event::Way;
        const int r = pick(10);
        if (!away) e = r < 6 ? Event::Way : r == 6 ? Event::OtherTool : r == 7 ? Event::Restart : Event::GoAway;
        else e = r < 5 ? Event::Way : r < 7 ? Event::BackOffer : r < 9 ? Event::BackCancel : Event::BackReflashed;
        const Way w = kWalkWays[pick(int(std::size(kWalkWays)))];
        static const char *const events[] = {"", "OtherTool", "Restart", "GoAway", "BackOffer", "BackCancel", "BackReflashed"};
        steps += std::string(n ? ", " : "") + (e == Event::Way ? NameOf(w) : events[int(e)]);
        own = MemoryOf(*sim);
        ownTrn = sim->ReadBytes(Space::OffChip, kTranslations, kTranslationBytes);
        dialogs.Messages.clear();
        dialogs.Answers.clear();
        MarkStepStart();
        bool whole = false;
        switch (e) {
        case Event::Way: whole = Take(w) && w == Way::WriteToEcu && port().UnsentBytes() == 0; break;
        case Event::OtherTool:
            OtherToolWrites();
            others = true;
            own = MemoryOf(*sim);
            ownTrn = sim->ReadBytes(Space::OffChip, kTranslations, kTranslationBytes);
            break;
        case Event::Restart:
            ASSERT_TRUE(ChooseOn(setup->TriggTeeth, setup->TriggTeeth->currentText() == QStringLiteral("36 Teeth")
                                                         ? QStringLiteral("60 Teeth")
                                                         : QStringLiteral("36 Teeth")));
            break;
        case Event::GoAway:
            ASSERT_NO_FATAL_FAILURE(EcuGoesSilent());
            away = true;
            break;
        case Event::BackOffer:
        case Event::BackCancel:
        case Event::BackReflashed:
            dialogs.Answers = {e == Event::BackOffer ? TMsgResult::Yes : TMsgResult::Cancel};
            ASSERT_NO_FATAL_FAILURE(ChangeAndComeBack(e == Event::BackReflashed ? Change::SameReflashed : Change::LostAndBack));
            others = others || e == Event::BackReflashed;
            away = false;
            break;
        }
        Settle();
        ExpectEndState("steps: " + steps, false, whole);
    }
    if (others || port().UnsentBytes() > 0 || away)
        ExpectEcuDiffers("the ECU keeps bytes of its own the program did not read, or work is pending");
}

// Seed 2 has another tool write input 3's record right after the program's own confirmed
// write of it (Create Table), then Create Table again.
INSTANTIATE_TEST_SUITE_P(Seeds, WaysWalk,
                         ::testing::Values(Walk{1}, Walk{2}, Walk{3}, Walk{4}, Walk{5}, Walk{6}, Walk{7}, Walk{8}, Walk{9}),
                         [](const ::testing::TestParamInfo<Walk> &I) { return "Seed" + std::to_string(I.param.Seed); });

} // namespace ways_table_sim_test
