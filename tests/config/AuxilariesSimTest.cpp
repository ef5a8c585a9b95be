// The auxiliaries screen against the ECU simulator: a refresh after a whole read
// shows the ECU's settings and writes nothing; "Create Table" on one input changes
// only that input's record in the ECU; the alarm code is read from the ECU itself and
// cleared there; a threshold keeps its count through Enter and refresh.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QTest>

#include <memory>
#include <mutex>
#include <vector>

#include "Auxilaries.h"
#include "BoundWidgetUtil.h"
#include "ByteCodec.h"
#include "EcuImagesFixture.h"
#include "LOGCheckBox.h"
#include "LogTranslationGrid.h"
#include "ParamImage.h"
#include "ScriptedDialogs.h"
#include "VykCombo.h"

using quillon::ecusim::Space;

namespace {

using enum quillon::accessors::RowId;
using quillon::test::EcuAddress;

class AuxOnSimulator : public FilledEcu
{
protected:
    int Writes()
    {
        int n = 0;
        for (uint8_t c : {5, 6, 7, 8, 20, 22}) n += sim.CountRequests(c);
        return n;
    }
    std::vector<uint8_t> Translations() { return sim.ReadBytes(Space::OffChip, 71680, 4096); }
    std::vector<uint8_t> Parameters() { return sim.ReadBytes(Space::OnChip, 0x13F400, 0xC00); }
    template <class T> T *As(TfrmAuxilaries &S, const char *Name) { return S.Components.As<T>(QLatin1String(Name)); }
    void Click(TfrmAuxilaries &S, const char *Name)
    {
        auto *b = As<QAbstractButton>(S, Name);
        ASSERT_NE(b, nullptr) << Name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    quillon::test::ScriptedDialogs dialogs;
};

} // namespace

TEST_F(AuxOnSimulator, RefreshShowsTheEcuAndCreateTableSendsOneRecord)
{
    sim.WriteByte(Space::OnChip, EcuAddress(row_DigIn1Mode), 4);   // circuit 1: idle-up
    sim.WriteByte(Space::OnChip, EcuAddress(row_DigInIdleUp), 12); // 12 steps
    sim.WriteByte(Space::OnChip, EcuAddress(row_AntiLagMode), 1);  // anti-lag: rally
    sim.WriteByte(Space::OnChip, EcuAddress(row_AuxPullup1), 1);   // input 1's pull-up
    TfrmAuxilaries screen(&port);
    ASSERT_TRUE(screen.Problems.empty());
    ASSERT_TRUE(port.GetECUMem(false));
    sim.ClearLog();
    EXPECT_TRUE(screen.ReadECUBuffer());
    EXPECT_EQ(Writes(), 0) << "a refresh writes nothing";
    EXPECT_EQ(As<TVykCombo>(screen, "AuxInputMode1")->currentText(), "Idle-up detection");
    EXPECT_EQ(As<QTabWidget>(screen, "PageControl13")->currentIndex(), 1);
    EXPECT_EQ(As<TVykCombo>(screen, "Antilag")->currentText(), "Rally Mode");
    EXPECT_EQ(screen.Input(1).Pullup->currentText(), "Yes");

    screen.show();
    screen.PageControl3->setCurrentIndex(2);
    QApplication::processEvents();
    const std::vector<uint8_t> translations = Translations();
    const std::vector<uint8_t> parameters = Parameters();
    Click(screen, "Button60");
    Click(screen, "Button10");
    const std::vector<uint8_t> after = Translations();
    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] == translations[i]) continue;
        ++changed;
        EXPECT_EQ(i / 256, 2u) << "byte " << i << " of another input's record";
    }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(Parameters(), parameters);
    EXPECT_EQ(after[512 + 1], 1) << "input 3 active";
    EXPECT_EQ(after[512 + 45], 11) << "11 points";
    EXPECT_TRUE(screen.Input(3).Activate->isChecked());
    screen.hide();
}

// Create Table over a record the ECU runs (input 3, five points): the new point count
// reaches the ECU only with the points it counts. Sent alone first, the count would
// have the ECU run eleven points over the five it held and six stale ones, until the
// record followed (and for good, had the record's write been lost).
TEST_F(AuxOnSimulator, CreateTableNeverLeavesTheNewCountOverTheOldPoints)
{
    constexpr uint32_t record = 71680 + 2 * 256;
    constexpr uint8_t oldCount = 5;
    std::vector<uint8_t> rec(256, 0);
    rec[1] = 1; // active
    rec[45] = oldCount;
    // Twenty points rising, left from an earlier table: the count alone reads as a table.
    for (size_t i = 0; i < 20; ++i) {
        quillon::SetU16LE(rec, 58 + 2 * i, uint16_t(200 + 150 * i));
        quillon::SetF32LE(rec, 98 + 4 * i, float(100 * i));
    }
    rec[178] = 4;
    sim.WriteBytes(Space::OffChip, record, rec);
    ASSERT_TRUE(port.GetECUMem(false));
    TfrmAuxilaries screen(&port);
    screen.ReadECUBuffer();
    screen.show();
    screen.PageControl3->setCurrentIndex(2);
    QApplication::processEvents();

    // The record's count and points as the ECU held them after each write into it.
    struct Seen
    {
        std::mutex Mutex;
        std::vector<std::pair<uint8_t, std::vector<uint8_t>>> States;
    };
    auto seen = std::make_shared<Seen>();
    sim.AddWriteObserver([seen](quillon::ecusim::EcuSim &S, Space Sp, uint32_t Address, size_t Length) {
        if (Sp != Space::OffChip || Address >= record + 256 || Address + Length <= record) return;
        std::lock_guard lock(seen->Mutex);
        seen->States.emplace_back(S.ReadByte(Sp, record + 45), S.ReadBytes(Sp, record + 58, 40));
    });
    Click(screen, "Button60");
    Click(screen, "Button10");
    screen.hide();

    const uint8_t newCount = sim.ReadByte(Space::OffChip, record + 45);
    const std::vector<uint8_t> newPoints = sim.ReadBytes(Space::OffChip, record + 58, 40);
    ASSERT_EQ(newCount, 11) << "the table was built";
    std::lock_guard lock(seen->Mutex);
    ASSERT_FALSE(seen->States.empty());
    for (size_t i = 0; i < seen->States.size(); ++i) {
        const auto &[count, points] = seen->States[i];
        if (count == oldCount) continue;
        EXPECT_EQ(points, newPoints) << "write " << i << ": the ECU held count " << int(count) << " over other points";
    }
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
}

TEST_F(AuxOnSimulator, AlarmIsReadFromTheEcuAndCleared)
{
    sim.WriteByte(Space::OnChip, EcuAddress(row_EngineProtectActivation), 3);
    TfrmAuxilaries screen(&port);
    ASSERT_TRUE(port.GetECUMem(false));
    screen.ReadECUBuffer();
    auto *alarm = As<TVykCombo>(screen, "VykCombo38");
    EXPECT_EQ(alarm->currentText(), "Acivated on Analog 3");
    // The ECU raises another alarm: the image does not know it, the button asks the ECU.
    sim.WriteByte(Space::OnChip, EcuAddress(row_EngineProtectActivation), 15);
    Click(screen, "BitBtn31");
    EXPECT_EQ(alarm->currentText(), "Acivated on Lambda 2");
    Click(screen, "Button1");
    EXPECT_EQ(sim.ReadBytes(Space::OnChip, EcuAddress(row_EngineProtectActivation), 1).at(0), 0);
    EXPECT_EQ(alarm->currentText(), "Not Activated");
}

// Input 1 built as 0 to 5000 units; its threshold typed, entered again, refreshed and
// read from the ECU anew: one count throughout, and the row carries the input's name.
TEST_F(AuxOnSimulator, AThresholdKeepsOneCountThroughEnterAndRefresh)
{
    std::vector<uint8_t> rec(256, 0);
    rec[1] = 1; // active
    const QByteArray name("Oil Press");
    rec[3] = uint8_t(name.size());
    std::copy(name.begin(), name.end(), rec.begin() + 4);
    rec[45] = 11;
    for (size_t i = 0; i < 11; ++i) {
        quillon::SetU16LE(rec, 58 + 2 * i, uint16_t(406 + 328 * i));
        quillon::SetF32LE(rec, 98 + 4 * i, float(500 * i));
    }
    rec[178] = 4;
    sim.WriteBytes(Space::OffChip, 71680, rec);
    sim.WriteByte(Space::OnChip, EcuAddress(row_EngineProtectActive), 1);
    sim.WriteWordBE(Space::OnChip, EcuAddress(row_EngineProtectCh1Thresh), 1000);
    ASSERT_TRUE(port.GetECUMem(false));

    auto screen = std::make_unique<TfrmAuxilaries>(&port);
    screen->ReadECUBuffer();
    screen->show();
    screen->PageControl1->setCurrentIndex(3);
    QApplication::processEvents();
    auto *edit = As<QLineEdit>(*screen, "VYKEdit15");
    EXPECT_EQ(screen->Components.CaptionLabel(QStringLiteral("VykCombo10"))->text(), "Oil Press is");
    sim.ClearLog();

    edit->setFocus();
    edit->selectAll();
    boundtest::TypeText(edit, QStringLiteral("2500"));
    boundtest::PressEnter(edit);
    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, EcuAddress(row_EngineProtectCh1Thresh)), 2046);
    EXPECT_EQ(edit->text(), "2500");
    boundtest::PressEnter(edit);
    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, EcuAddress(row_EngineProtectCh1Thresh)), 2046);
    screen->ReadECUBuffer();
    EXPECT_EQ(edit->text(), "2500");
    boundtest::PressEnter(edit);
    // Every value the ECU received for the threshold was the same count.
    int writes = 0;
    for (const auto &e : sim.RequestLog())
        if (e.Req.Address == EcuAddress(row_EngineProtectCh1Thresh) && e.Req.Command >= 5 && e.Req.Command <= 8) {
            ++writes;
            EXPECT_EQ(e.Req.Value, 2046u);
        }
    EXPECT_GE(writes, 3);
    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, EcuAddress(row_EngineProtectCh1Thresh)), 2046);

    // A new screen over a new read shows the same value.
    screen.reset();
    ASSERT_TRUE(port.GetECUMem(false));
    screen = std::make_unique<TfrmAuxilaries>(&port);
    screen->ReadECUBuffer();
    EXPECT_EQ(As<QLineEdit>(*screen, "VYKEdit15")->text(), "2500");
    EXPECT_TRUE(dialogs.Texts().isEmpty());
}
