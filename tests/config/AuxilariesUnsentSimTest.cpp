// The translation controls of the auxiliaries screen show what the ECU does not hold:
// edits of an input's table, name, unit and activate flag made while the ECU is away
// are marked red (the grid's points cell by cell), counted and named by input; once
// the ECU answers, the program's sending of pending work makes the simulator's
// translation memory equal the image, and the marks go.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QFile>

#include <memory>
#include <vector>

#include "AccessorBinding.h"
#include "Auxilaries.h"
#include "BoundWidgetUtil.h"
#include "ByteCodec.h"
#include "EcuImagesFixture.h"
#include "GuiTestUtil.h"
#include "LOGCheckBox.h"
#include "LOGEdit.h"
#include "LogSpinEdit.h"
#include "LogTranslationGrid.h"
#include "RoundTrip.h"
#include "ScriptedDialogs.h"

namespace aux_unsent_sim_test {

using quillon::ecusim::Space;

constexpr uint32_t kFirst = 71680, kRecord = 256;

class AuxUnsentOnSimulator : public FilledEcu
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        // Input 3: "Oil Press" in "kPa", active, the 20 points the ECU keeps, 150 counts apart.
        for (uint8_t r = 0; r < 16; ++r) {
            std::vector<uint8_t> rec(kRecord, 0);
            rec[0] = r;
            // Input 4 at another resolution, with no points to turn.
            for (size_t q = 0; q < 20 && r != 3; ++q) quillon::SetU16LE(rec, 58 + 2 * q, uint16_t(150 + 150 * q));
            if (r == 2) {
                rec[1] = 1;
                rec[3] = 9;
                std::copy_n("Oil Press", 9, rec.begin() + 4);
                rec[29] = 3;
                std::copy_n("kPa", 3, rec.begin() + 30);
                rec[45] = 20;
                for (size_t q = 0; q < 20; ++q) quillon::SetF32LE(rec, 98 + 4 * q, float(10 * q));
            }
            rec[178] = r == 3 ? 0 : 4;
            sim.WriteBytes(Space::OffChip, kFirst + kRecord * r, rec);
        }
        KeepEcuToRecords();
        port.TranslationPause = [](int) {};
        screen = std::make_unique<TfrmAuxilaries>(&port);
        screen->ReadECUBuffer();
        screen->resize(1200, 900);
        screen->show();
        screen->PageControl1->setCurrentIndex(0);
        screen->PageControl3->setCurrentIndex(2);
        QApplication::processEvents();
        in = &screen->Input(3);
        ASSERT_EQ(in->Grid->Cells(0, 1), "Translation");
        ASSERT_EQ(in->NameEdit->text(), "Oil Press");
        ASSERT_TRUE(in->Activate->isChecked());
        ASSERT_EQ(port.UnsentBytes(), 0u);
        sim.ClearLog();
    }
    void TearDown() override
    {
        screen.reset();
        FilledEcu::TearDown();
    }
    // The ECU away: it neither sees nor answers a request.
    void Away()
    {
        SetReceiveTimeout(5);
        sim.SetFaults({.Silent = true, .LoseRequestFraction = 1.0});
    }
    void Back()
    {
        sim.ClearFaults();
        SetReceiveTimeout(40);
    }
    void Type(TLOGEdit *Edit, const QString &Text)
    {
        Edit->setFocus();
        Edit->selectAll();
        boundtest::TypeText(Edit, Text);
        boundtest::PressEnter(Edit);
    }
    void Enter(int ACol, int ARow, const QString &Text)
    {
        TLogTranslationGrid &g = *in->Grid;
        g.Grid().SetCurrent(ACol, ARow);
        g.SetCells(ACol, ARow, Text);
        screentest::PressAndReleaseEnter(g);
    }
    // The colour the grid paints a cell's background with (away from its text).
    QColor Painted(int ACol, int ARow)
    {
        TLogTranslationGrid &g = *in->Grid;
        g.scrollTo(g.Grid().CellIndex(ACol, ARow));
        QApplication::processEvents();
        const QRect r = g.visualRect(g.Grid().CellIndex(ACol, ARow));
        const QImage shot = g.viewport()->grab().toImage();
        return shot.pixelColor(r.left() + 3, r.top() + 3);
    }
    // (Input 4's resolution as read is kept as 4 in the image: it has no points to turn.)
    bool EcuHoldsImage()
    {
        std::vector<uint8_t> ecu = sim.ReadBytes(Space::OffChip, kFirst, 16 * kRecord);
        if (ecu[3 * kRecord + 178] == 0) ecu[3 * kRecord + 178] = 4;
        return std::equal(ecu.begin(), ecu.end(), port.TranslationData.begin());
    }
    QStringList Named(int *Values) { return screen->UnsentWork(Values); }

    quillon::test::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmAuxilaries> screen;
    const TfrmAuxilaries::TInputPage *in = nullptr;
};

TEST_F(AuxUnsentOnSimulator, EditsMadeWhileTheEcuIsAwayAreShownCountedAndSentOnItsReturn)
{
    ASSERT_NE(Painted(4, 1), QColor(Qt::red));
    const quillon::TColor boxColour = in->Activate->Color();

    Away();
    // The first point's value, point 4's value, point 6's count (1100 mV, between its
    // neighbours), the last point the ECU keeps (20th), the name, the unit and the flag.
    Enter(1, 1, QStringLiteral("-5.3")); // no zero byte in the Single
    Enter(4, 1, QStringLiteral("35.5"));
    Enter(6, 0, QStringLiteral("1100"));
    Enter(20, 1, QStringLiteral("12.5"));
    Type(in->NameEdit, QStringLiteral("Fuel Press"));
    Type(in->UnitEdit, QStringLiteral("bar"));
    in->Activate->click();
    ASSERT_FALSE(in->Activate->isChecked());
    Back();
    QApplication::processEvents();
    ASSERT_FALSE(EcuHoldsImage());

    // Marked where they are, and nowhere else.
    TLogTranslationGrid &g = *in->Grid;
    EXPECT_TRUE(g.CellUnsent(4, 1));
    EXPECT_TRUE(g.CellUnsent(6, 0));
    EXPECT_TRUE(g.CellUnsent(1, 1));
    EXPECT_TRUE(g.CellUnsent(20, 1));
    // The 21st point is the grid's alone: never marked (its place would be the first
    // point's value in the record).
    for (const auto &[c, r] : std::vector<std::pair<int, int>>{{4, 0}, {6, 1}, {3, 1}, {5, 1}, {5, 0}, {7, 0}, {21, 0}, {21, 1}})
        EXPECT_FALSE(g.CellUnsent(c, r)) << c << "," << r;
    EXPECT_EQ(Painted(4, 1), QColor(Qt::red));
    EXPECT_EQ(Painted(6, 0), QColor(Qt::red));
    EXPECT_NE(Painted(5, 1), QColor(Qt::red));
    EXPECT_EQ(in->NameEdit->Color(), quillon::clRed);
    EXPECT_EQ(in->UnitEdit->Color(), quillon::clRed);
    EXPECT_EQ(in->Activate->Color(), quillon::clRed);
    EXPECT_NE(screen->Input(2).NameEdit->Color(), quillon::clRed) << "another input's name";

    quillon::test::SaveSnapshot(screen.get(), QStringLiteral("AuxiliaryInputsWithUnsentTranslation"));
    // Counted and named by input.
    int values = 0;
    const QStringList named = Named(&values);
    EXPECT_EQ(values, 7) << named.join('|').toStdString();
    EXPECT_EQ(named.filter(QStringLiteral("ANL In 3: 4 points")).size(), 1) << named.join('|').toStdString();
    EXPECT_EQ(named.filter(QStringLiteral("ANL In 3, Translation Name")).size(), 1) << named.join('|').toStdString();
    EXPECT_EQ(named.filter(QStringLiteral("ANL In 3, Unit of measure")).size(), 1) << named.join('|').toStdString();
    EXPECT_EQ(named.filter(QStringLiteral("ANL In 3, Translation Activate")).size(), 1) << named.join('|').toStdString();

    // (A write the ECU did not answer may have been refused for want of its identity:
    // told, and kept like any other.)
    // The ECU back, the program sends what it missed: the marks go.
    dialogs.Messages.clear();
    EXPECT_TRUE(quillon::bound::SendUnsentWork(port));
    QApplication::processEvents();
    EXPECT_EQ(port.UnsentBytes(), 0u);
    EXPECT_TRUE(EcuHoldsImage()) << "the ECU's translation memory is the image";
    EXPECT_EQ(sim.ReadByte(Space::OffChip, kFirst + 2 * kRecord + 1), 0);
    EXPECT_FALSE(g.CellUnsent(4, 1));
    EXPECT_FALSE(g.CellUnsent(6, 0));
    EXPECT_NE(Painted(4, 1), QColor(Qt::red));
    EXPECT_NE(Painted(6, 0), QColor(Qt::red));
    // The colour of a text the ECU took.
    EXPECT_EQ(in->NameEdit->Color(), quillon::clWhite);
    EXPECT_EQ(in->UnitEdit->Color(), quillon::clWhite);
    EXPECT_EQ(in->Activate->Color(), boxColour);
    EXPECT_TRUE(Named(&values).isEmpty());
    EXPECT_EQ(values, 0);
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
}

// A table built while the ECU is away goes as one record: its points, its count and
// the rest of the record (mode, operands) are named until it is sent.
TEST_F(AuxUnsentOnSimulator, ATableBuiltWhileTheEcuIsAwayIsNamedWhole)
{
    Away();
    in->Points->SetValue(5);
    in->Create->click();
    Back();
    QApplication::processEvents();
    ASSERT_FALSE(EcuHoldsImage());
    int values = 0;
    const QStringList named = Named(&values);
    const QStringList grid = named.filter(QStringLiteral("ANL In 3:"));
    ASSERT_EQ(grid.size(), 1) << named.join('|').toStdString();
    EXPECT_TRUE(grid[0].contains(QStringLiteral("point count"))) << grid[0].toStdString();
    EXPECT_TRUE(grid[0].contains(QStringLiteral("table settings"))) << grid[0].toStdString();
    EXPECT_TRUE(grid[0].contains(QStringLiteral("%1 points").arg(in->Grid->UnsentPoints()))) << grid[0].toStdString();
    EXPECT_GE(in->Grid->UnsentPoints(), 2);
    EXPECT_EQ(values, in->Grid->UnsentPoints() + 2) << "the points, the count and the rest of the record";

    EXPECT_TRUE(quillon::bound::SendUnsentWork(port));
    QApplication::processEvents();
    EXPECT_EQ(port.UnsentBytes(), 0u);
    EXPECT_TRUE(EcuHoldsImage());
    EXPECT_TRUE(Named(&values).isEmpty());
}

// A table created while the ECU takes what it is sent but its replies are lost (the
// link has not seen a loss yet): part of the table reaches the ECU, so no message of
// the action says nothing was sent; the one that tells of the rest says how much went.
TEST_F(AuxUnsentOnSimulator, ATableCreatedWhileRepliesAreLostNeverSaysNothingWasSent)
{
    const std::vector<uint8_t> before = sim.ReadBytes(Space::OffChip, kFirst, 16 * kRecord);
    SetReceiveTimeout(5);
    sim.SetFaults({.Silent = true});
    in->Points->SetValue(5);
    in->Create->click();
    Back();
    QApplication::processEvents();
    const QString told = dialogs.Texts().join('|');
    ASSERT_NE(sim.ReadBytes(Space::OffChip, kFirst, 16 * kRecord), before) << "part of the table reached the ECU";
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    for (const QString &t : dialogs.Texts()) EXPECT_FALSE(t.contains("Nothing was sent")) << t.toStdString();
    static const QRegularExpression went(QStringLiteral("^[1-9][0-9]* bytes? of the change went to the ECU before this "
                                                        "write; the rest was not sent: "));
    EXPECT_EQ(dialogs.Texts().filter(went).size(), 1) << told.toStdString();
    EXPECT_GT(port.UnsentBytes(), 0u) << "what did not go is kept";
}

// A table built after the ECU was lost (the link no longer knows its record), the ECU
// having rewritten a point beyond the new table's five behind the link: sending the
// pending work lays the table over the ECU's record and leaves that point as the ECU
// holds it.
TEST_F(AuxUnsentOnSimulator, ATableBuiltAfterTheEcuWasLostGoesOverTheEcusRecord)
{
    const uint32_t record = kFirst + 2 * kRecord, point11 = record + 58 + 2 * 10;
    port.ResetConnection();
    port.ReconnectTimer()->stop();
    sim.WriteBytes(Space::OffChip, point11, std::vector<uint8_t>{0x34, 0x12});
    in->Points->SetValue(5);
    in->Create->click();
    QApplication::processEvents();
    EXPECT_TRUE(sim.RequestLog().empty()) << "off line: nothing goes";
    port.Attach(true);
    EXPECT_TRUE(quillon::bound::SendUnsentWork(port));
    QApplication::processEvents();
    EXPECT_EQ(port.UnsentBytes(), 0u);
    EXPECT_EQ(quillon::GetU16LE(sim.ReadBytes(Space::OffChip, point11, 2), 0), 0x1234) << "the ECU's own point";
    EXPECT_EQ(sim.ReadByte(Space::OffChip, record + 45), 5) << "the table's count";
    const std::vector<uint8_t> ecu = sim.ReadBytes(Space::OffChip, record, kRecord);
    for (size_t q = 0; q < 5; ++q) {
        SCOPED_TRACE(q);
        EXPECT_EQ(quillon::GetU16LE(ecu, 58 + 2 * q), quillon::GetU16LE(port.TranslationData, 2 * kRecord + 58 + 2 * q));
        EXPECT_EQ(quillon::GetF32LE(ecu, 98 + 4 * q), quillon::GetF32LE(port.TranslationData, 2 * kRecord + 98 + 4 * q));
    }
    // The image takes the ECU's record again (the fixture's check at the end).
    ASSERT_TRUE(port.GetTransMem());
}

// A table loaded from its file after the ECU was lost, the ECU having rewritten the
// table's last point and the input's name behind the link: sending the pending work
// puts every point of the table into the ECU, the last one too, and leaves the name as
// the ECU holds it.
TEST_F(AuxUnsentOnSimulator, ATableLoadedAfterTheEcuWasLostGoesWholeOverTheEcusRecord)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("oil.Trn"));
    dialogs.Files.push_back(file);
    in->Save->click();
    ASSERT_TRUE(QFile::exists(file));
    const uint32_t record = kFirst + 2 * kRecord, lastCount = record + 58 + 2 * 19, lastValue = record + 98 + 4 * 19;
    const uint32_t nameEnd = record + 3 + 9;
    const std::vector<uint8_t> table(port.TranslationData.begin() + 2 * kRecord, port.TranslationData.begin() + 3 * kRecord);
    port.ResetConnection();
    port.ReconnectTimer()->stop();
    sim.WriteBytes(Space::OffChip, lastCount, std::vector<uint8_t>{0x40, 0x0B});
    sim.WriteBytes(Space::OffChip, lastValue, std::vector<uint8_t>{0, 0, 0x48, 0x42});
    sim.WriteByte(Space::OffChip, nameEnd, 'x');
    dialogs.Files.push_back(file);
    in->Load->click();
    QApplication::processEvents();
    EXPECT_TRUE(sim.RequestLog().empty()) << "off line: nothing goes";
    port.Attach(true);
    EXPECT_TRUE(quillon::bound::SendUnsentWork(port)) << dialogs.Texts().join('|').toStdString();
    QApplication::processEvents();
    EXPECT_EQ(port.UnsentBytes(), 0u);
    const std::vector<uint8_t> ecu = sim.ReadBytes(Space::OffChip, record, kRecord);
    EXPECT_TRUE(std::equal(ecu.begin() + 58, ecu.begin() + 98, table.begin() + 58)) << "every point's count";
    EXPECT_TRUE(std::equal(ecu.begin() + 98, ecu.begin() + 178, table.begin() + 98)) << "every point's value";
    EXPECT_EQ(sim.ReadByte(Space::OffChip, nameEnd), 'x') << "the ECU's own name";
    // The image takes the ECU's record again (the fixture's check at the end).
    ASSERT_TRUE(port.GetTransMem());
}

// The resolution alone behind the ECU (input 4's was read at another): named with the
// rest of its table.
TEST_F(AuxUnsentOnSimulator, AResolutionTheEcuLacksIsNamed)
{
    Away();
    port.SetTranslationResolution(3);
    Back();
    QApplication::processEvents();
    int values = 0;
    const QStringList named = Named(&values);
    EXPECT_EQ(values, 1);
    EXPECT_EQ(named.filter(QStringLiteral("ANL In 4: table settings")).size(), 1) << named.join('|').toStdString();
    EXPECT_TRUE(quillon::bound::SendUnsentWork(port));
    EXPECT_EQ(sim.ReadByte(Space::OffChip, kFirst + 3 * kRecord + 178), 4);
    EXPECT_TRUE(Named(&values).isEmpty());
}

} // namespace aux_unsent_sim_test
