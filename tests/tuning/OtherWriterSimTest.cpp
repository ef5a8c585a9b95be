// Another tool writes the ECU while the program is on line and has seen no loss. A
// command that writes whole blocks around the tuner's change (Page Up over a 3 x 2
// selection of fuel map 1, Insert Row on ignition map 1, Create Table on analogue
// input 3) reads those blocks first: the ECU keeps the other tool's bytes, takes the
// tuner's change, the screen shows the ECU's values and the tuner is told once. A
// single cell's step writes its own byte alone and reads nothing. A block the
// program's own confirmed write touched last is read again all the same: the other
// tool may have written it since.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Auxilaries.h"
#include "BoundWidgetUtil.h"
#include "ByteCodec.h"
#include "LinkWaits.h"
#include "MapScreensOnSimulator.h"
#include "TranslationRecord.h"
#include "WaitFor.h"
#include "link/accessors/AccessorRecord.h"

namespace other_writer_sim_test {

using quillon::ecusim::Space;
namespace qa = quillon::accessors;
namespace tr = quillon::translation;

namespace {

constexpr uint32_t kFuelMap1 = 0, kIgnMap1 = 12288;
// Analogue input 3's translation record (the records follow the inputs from 1).
constexpr uint32_t kInput3Record = tr::FirstLocation + 2 * tr::RecordSize;
// The off-chip reads a block may be asked in: a block, a word, a byte.
constexpr uint8_t kOffReads[] = {21, 4, 2};

enum class Command { StepSelection, InsertRow, CreateTable, StepOneCell };

struct Case
{
    const char *Name;
    Command Do;
    // What the tuner is told; empty: nothing (a single cell reads nothing).
    const char *Told;
};

void PrintTo(const Case &C, std::ostream *Out) { *Out << C.Name; }

const Case kCases[] = {
    {"PageUpOverThreeByTwo", Command::StepSelection,
     "Fuel Map 1: 12 cells changed in the ECU since it was read; the screen now shows them"},
    {"InsertRowOnIgnitionMap1", Command::InsertRow,
     "Ignition Map 1: 12 cells changed in the ECU since it was read; the screen now shows them"},
    // Points 12 to 20 of the record, beyond the 11 the table makes: 9 counts, 9 values.
    {"CreateTableOnInput3", Command::CreateTable,
     "Analogue Input 3: 18 values changed in the ECU since it was read; the screen now shows them"},
    {"PageUpOnOneCell", Command::StepOneCell, ""},
};

class OtherWriter : public mapsim::MapScreensOnSimulator
{
protected:
    void SetUp() override
    {
        MapScreensOnSimulator::SetUp();
        OpenScreens();
        map = fuel->LoadGrid;
        ign = ignition->IgnitionGrid;
        ASSERT_NE(map, nullptr);
        ASSERT_NE(ign, nullptr);
    }

    uint32_t CellOf(TVykGrid *G, uint32_t Map, int Col, int Row) const
    {
        return Map + uint32_t(48 * G->EcuRow(Row) + G->EcuColumn(Col));
    }
    // The map cells of grid G that lie in the 256-byte blocks of Near but are not among
    // them (nor in Avoid's ECU rows), the first Count.
    std::vector<uint32_t> CellsBeside(TVykGrid *G, uint32_t Map, const std::vector<uint32_t> &Near, size_t Count,
                                      int FromEcuRow = 0, int ToEcuRow = 32) const
    {
        std::set<uint32_t> blocks;
        for (const uint32_t a : Near) blocks.insert(a / 256);
        std::vector<uint32_t> out;
        for (int r = 1; r < G->RowCount() && out.size() < Count; ++r)
            for (int c = 1; c < G->ColCount() && out.size() < Count; ++c) {
                const uint32_t a = CellOf(G, Map, c, r);
                if (G->EcuRow(r) < FromEcuRow || G->EcuRow(r) > ToEcuRow) continue;
                if (blocks.contains(a / 256) && std::find(Near.begin(), Near.end(), a) == Near.end()) out.push_back(a);
            }
        return out;
    }
    // The other tool writes each cell at Addresses anew, inside the map's record.
    void OtherToolWritesCells(const std::vector<uint32_t> &Addresses, qa::RowId Row)
    {
        const qa::RawRange r = qa::RangeOf(Row);
        const uint32_t span = r.high - r.low + 1;
        for (const uint32_t a : Addresses) {
            const uint32_t now = std::clamp<uint32_t>(sim.ReadByte(Space::OffChip, a), r.low, r.high);
            const uint8_t v = uint8_t(r.low + (now - r.low + 5) % span);
            sim.WriteByte(Space::OffChip, a, v);
            Theirs(a, v);
        }
    }
    // The other tool writes the counts and values of points 12 to 20 of input 3's record.
    void OtherToolWritesPoints()
    {
        for (size_t q = 11; q < tr::MaxPoints; ++q) {
            std::array<uint8_t, 2> count{};
            quillon::SetU16LE(count, 0, uint16_t(3000 + q));
            std::array<uint8_t, 4> value{};
            quillon::SetF32LE(value, 0, 40.0f + float(q));
            for (size_t i = 0; i < count.size(); ++i) {
                const uint32_t a = kInput3Record + uint32_t(tr::OffDigitalValue + 2 * q + i);
                sim.WriteByte(Space::OffChip, a, count[i]);
                Theirs(a, count[i]);
            }
            for (size_t i = 0; i < value.size(); ++i) {
                const uint32_t a = kInput3Record + uint32_t(tr::OffTranslationValue + 4 * q + i);
                sim.WriteByte(Space::OffChip, a, value[i]);
                Theirs(a, value[i]);
            }
        }
    }
    void StepUp(TVykGrid *G, const quillon::bound::TGridRect &S)
    {
        Select(G, S);
        boundtest::PressKey(G, Qt::Key_PageUp);
    }
    int OffReads() const
    {
        int n = 0;
        for (const uint8_t c : kOffReads) n += sim.CountRequests(c);
        return n;
    }
    // The command's end: the program's event loop turns once the link's waits are
    // over, and the link tells what it took from the ECU.
    void Settle()
    {
        QApplication::processEvents();
        EXPECT_TRUE(quillon::test::WaitFor([this] {
            return !quillon::TLinkWaits::Waiting() && port.TakenFromEcu().empty() && !port.CommandEndDue();
        }));
    }
    QStringList Told() const
    {
        QStringList out;
        for (const auto &m : dialogs.Messages)
            if (m.Text.contains(QLatin1String("changed in the ECU since it was read"))) out.push_back(m.Text);
        return out;
    }

    // A byte the other tool wrote: the ECU holds it and the image does not, until a
    // command of the tuner's reads around it.
    void Theirs(uint32_t Address, uint8_t Value)
    {
        theirs.emplace_back(Address, Value);
        unread.push_back(ecuCheck.AllowEcuDifferenceWhile(Space::OffChip, Address, 1, "the other tool's byte, not read yet"));
    }

    TVykGrid *map = nullptr, *ign = nullptr;
    std::vector<std::pair<uint32_t, uint8_t>> theirs; // the other tool's bytes
    std::vector<quillon::test::TEcuImageCheck::TAllowance> unread;
};

class OtherWriterCommands : public OtherWriter, public ::testing::WithParamInterface<Case>
{
};

} // namespace

TEST_P(OtherWriterCommands, KeepTheOtherToolsBytesAndShowThem)
{
    const Case k = GetParam();
    std::unique_ptr<TfrmAuxilaries> aux;
    // The cells the tuner's command changes, and the screen's cells the other tool wrote.
    std::vector<uint32_t> ours;
    TVykGrid *shown = nullptr;
    uint32_t shownMap = 0;
    switch (k.Do) {
    case Command::StepSelection:
        for (int r = 2; r <= 3; ++r)
            for (int c = 2; c <= 4; ++c) ours.push_back(CellOf(map, kFuelMap1, c, r));
        OtherToolWritesCells(CellsBeside(map, kFuelMap1, ours, 12), qa::row_FuelMap1);
        shown = map;
        break;
    case Command::StepOneCell:
        ours.push_back(CellOf(map, kFuelMap1, 3, 2));
        OtherToolWritesCells(CellsBeside(map, kFuelMap1, ours, 12), qa::row_FuelMap1);
        break;
    case Command::InsertRow:
        // A row inserted at ECU row 4 moves rows 4 on: ECU row 1, in the same block, stays.
        OtherToolWritesCells(CellsBeside(ign, kIgnMap1, {kIgnMap1 + 4 * 48}, 12, 1, 1), qa::row_IgnMap1);
        shown = ign;
        shownMap = kIgnMap1;
        break;
    case Command::CreateTable:
        aux = std::make_unique<TfrmAuxilaries>(&port);
        ASSERT_TRUE(aux->Problems.empty());
        ASSERT_TRUE(aux->ReadECUBuffer());
        aux->show();
        aux->PageControl3->setCurrentIndex(2);
        QApplication::processEvents();
        OtherToolWritesPoints();
        break;
    }
    ASSERT_FALSE(theirs.empty());
    ASSERT_TRUE(k.Do == Command::CreateTable || theirs.size() == 12);
    sim.ClearLog();
    dialogs.Messages.clear();

    switch (k.Do) {
    case Command::StepSelection: StepUp(map, {2, 2, 4, 3}); break;
    case Command::StepOneCell: StepUp(map, {3, 2, 3, 2}); break;
    case Command::InsertRow: {
        ign->SetCol(3);
        ign->SetRow(ign->GridRowOf(4));
        QAction *insert = fueltest::ScreenMenuItem(ignition.get(), "Insert Row");
        ASSERT_NE(insert, nullptr);
        insert->trigger();
        ASSERT_EQ(ign->RowCount(), 11);
        break;
    }
    case Command::CreateTable: {
        auto *open = aux->Components.As<QAbstractButton>(QStringLiteral("Button60"));
        auto *create = aux->Components.As<QAbstractButton>(QStringLiteral("Button10"));
        ASSERT_NE(open, nullptr);
        ASSERT_NE(create, nullptr);
        QTest::mouseClick(open, Qt::LeftButton);
        QTest::mouseClick(create, Qt::LeftButton);
        break;
    }
    }
    Settle();

    // The other tool's bytes are the ECU's still, and the image's.
    int undone = 0, unseen = 0;
    for (const auto &[a, v] : theirs) {
        undone += sim.ReadByte(Space::OffChip, a) != v;
        const uint8_t image = a >= tr::FirstLocation ? port.TranslationData[a - tr::FirstLocation] : port.MapImage[a];
        unseen += image != v;
    }
    EXPECT_EQ(undone, 0) << "of " << theirs.size() << " bytes the other tool wrote";
    // The tuner's change landed.
    switch (k.Do) {
    case Command::StepSelection:
    case Command::StepOneCell:
        for (const uint32_t a : ours) {
            EXPECT_EQ(sim.ReadByte(Space::OffChip, a), port.MapImage[a]) << "cell at " << a;
            EXPECT_FALSE(port.LocationUnsent(a, false, false)) << "cell at " << a;
        }
        break;
    case Command::InsertRow:
        EXPECT_FALSE(ign->ChangePending());
        for (int c = 0; c < 12; ++c)
            for (const int r : {4, 5, 9})
                EXPECT_EQ(sim.ReadByte(Space::OffChip, kIgnMap1 + 48 * r + c), port.MapImage[kIgnMap1 + 48 * r + c])
                    << "ECU row " << r << " column " << c;
        break;
    case Command::CreateTable: {
        const std::vector<uint8_t> record = sim.ReadBytes(Space::OffChip, kInput3Record, tr::RecordSize);
        EXPECT_EQ(record[tr::OffActive], 1);
        EXPECT_EQ(record[tr::OffColumnCount], 11);
        EXPECT_TRUE(std::equal(record.begin(), record.end(), port.TranslationData.begin() + 2 * tr::RecordSize));
        break;
    }
    }

    if (!*k.Told) {
        // The cell went alone: nothing was read around it, and the image does not know
        // what the other tool wrote.
        EXPECT_EQ(OffReads(), 0);
        EXPECT_EQ(Told(), QStringList());
        ExpectEcuDiffers("the other tool's cells, which the single write neither read nor touched");
        return;
    }
    EXPECT_EQ(unseen, 0) << "image bytes that do not show the other tool's";
    // Read around the tuner's command: from here on the image holds them.
    unread.clear();
    EXPECT_EQ(Told(), QStringList{QString::fromLatin1(k.Told)});
    // The screen shows the ECU's cells.
    if (shown)
        for (const auto &[a, v] : theirs) {
            const int er = int((a - shownMap) / 48), ec = int((a - shownMap) % 48);
            const int r = shown->GridRowOf(er), c = shown->GridColumnOf(ec);
            ASSERT_GE(r, 1);
            ASSERT_GE(c, 1);
            EXPECT_EQ(shown->GetBaseValue(c, r), v) << "ECU row " << er << " column " << ec;
        }
}

INSTANTIATE_TEST_SUITE_P(Commands, OtherWriterCommands, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &I) { return std::string(I.param.Name); });

// Page Up over a 3 x 2 selection, twice, the other tool writing 12 cells of the same
// blocks in between, right after the program's own confirmed write of them. Each Page
// Up reads each byte of the blocks it writes once before it writes them, in the same
// command (the judgement before the write and the write share the read): the second
// keeps the other tool's cells and shows them. (A read after a write is the write's
// own read-back, where the same block was written within the reply horizon.)
TEST_F(OtherWriter, ABlockTheProgramWroteLastIsReadAgainBeforeTheNextWrite)
{
    std::set<uint32_t> blocks;
    std::vector<uint32_t> ours;
    for (int r = 2; r <= 3; ++r)
        for (int c = 2; c <= 4; ++c) {
            ours.push_back(CellOf(map, kFuelMap1, c, r));
            blocks.insert(ours.back() / 256 * 256);
        }
    // How many times each byte of the written blocks was read before the first block write.
    const auto readsBeforeWrite = [&] {
        std::map<uint32_t, int> times;
        for (const uint32_t b : blocks)
            for (uint32_t a = b; a < b + 256; ++a) times[a] = 0;
        for (const auto &e : sim.RequestLog()) {
            if (e.Req.Command == 22) break;
            const uint32_t length = e.Req.Command == 21 ? e.Req.Length : e.Req.Command == 4 ? 2 : e.Req.Command == 2 ? 1 : 0;
            for (uint32_t a = e.Req.Address; a < e.Req.Address + length; ++a)
                if (times.contains(a)) ++times[a];
        }
        return times;
    };
    StepUp(map, {2, 2, 4, 3});
    Settle();
    ASSERT_GT(sim.CountRequests(22), 0);
    for (const auto &[a, n] : readsBeforeWrite()) ASSERT_EQ(n, 1) << "byte " << a << " read before the first write";
    ASSERT_EQ(Told(), QStringList());

    OtherToolWritesCells(CellsBeside(map, kFuelMap1, ours, 12), qa::row_FuelMap1);
    ASSERT_EQ(theirs.size(), 12u);
    sim.ClearLog();
    StepUp(map, {2, 2, 4, 3});
    Settle();
    ASSERT_GT(sim.CountRequests(22), 0);
    for (const auto &[a, n] : readsBeforeWrite()) EXPECT_EQ(n, 1) << "byte " << a << " read before the second write";
    int undone = 0, unseen = 0;
    for (const auto &[a, v] : theirs) {
        undone += sim.ReadByte(Space::OffChip, a) != v;
        unseen += port.MapImage[a] != v;
    }
    EXPECT_EQ(undone, 0) << "of the 12 cells the other tool wrote";
    EXPECT_EQ(unseen, 0) << "image cells that do not show the other tool's";
    unread.clear();
    for (const uint32_t a : ours) EXPECT_EQ(sim.ReadByte(Space::OffChip, a), port.MapImage[a]) << "cell at " << a;
    EXPECT_EQ(Told(), QStringList{QStringLiteral("Fuel Map 1: 12 cells changed in the ECU since it was read; the screen now shows them")});
}

// The link's reply horizon as a running program has it (15 s): Page Up over a 3 x 2
// selection in fuel map 1's first block (ECU rows 1 and 2: the first block of map
// memory), four times running, the other tool writing two cells of that block before
// each. Every step lands at once and the other tool's cells stay: map memory's first
// byte has only three ways of being asked (the block read from 0, the word and the
// byte read at 0), so where reading the block again would wait until one left the
// horizon, the step's cells go alone, carrying nothing of the ECU's. The ECU never sees
// one of those ways asked twice. (Before, the third step waited the horizon out,
// about 15 s, and asked the block read again.)
class OtherWriterFullHorizon : public OtherWriter
{
protected:
    void SetUp() override
    {
        MapScreensOnSimulator::SetUp();
        Start s;
        s.ReplyHorizon = false;
        OpenScreens(s);
        map = fuel->LoadGrid;
        ign = ignition->IgnitionGrid;
        ASSERT_NE(map, nullptr);
    }
};

TEST_F(OtherWriterFullHorizon, StepsInMapMemorysFirstBlockGoWithoutWaitingAndKeepTheOtherToolsBytes)
{
    int r1 = 0, r2 = 0;
    for (int r = 1; r < map->RowCount(); ++r) {
        if (map->EcuRow(r) == 1) r1 = r;
        if (map->EcuRow(r) == 2) r2 = r;
    }
    ASSERT_GT(r1, 0);
    ASSERT_GT(r2, 0);
    const quillon::bound::TGridRect selection{2, std::min(r1, r2), 4, std::max(r1, r2)};
    std::vector<uint32_t> ours;
    for (int r = selection.Top; r <= selection.Bottom; ++r)
        for (int c = selection.Left; c <= selection.Right; ++c) ours.push_back(CellOf(map, kFuelMap1, c, r));
    for (const uint32_t a : ours) ASSERT_LT(a, 256u);
    std::vector<uint32_t> beside = CellsBeside(map, kFuelMap1, ours, 8, 0, 3);
    ASSERT_EQ(beside.size(), 8u);
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        OtherToolWritesCells({beside[size_t(2 * step)], beside[size_t(2 * step + 1)]}, qa::row_FuelMap1);
        StepUp(map, selection);
        Settle();
        for (const uint32_t a : ours) {
            EXPECT_EQ(sim.ReadByte(Space::OffChip, a), port.MapImage[a]) << "cell at " << a;
            EXPECT_FALSE(port.LocationUnsent(a, false, false)) << "cell at " << a;
        }
        for (const auto &[a, v] : theirs) EXPECT_EQ(sim.ReadByte(Space::OffChip, a), v) << "the other tool's cell at " << a;
    }
    std::vector<uint8_t> ways;
    for (const quillon::ecusim::LogEntry &e : sim.RequestLog())
        if (e.Req.Address == 0 && std::find(std::begin(kOffReads), std::end(kOffReads), e.Req.Command) != std::end(kOffReads))
            ways.push_back(e.Req.Command);
    std::string asked;
    for (const uint8_t w : ways) asked += std::to_string(w) + " ";
    // The tune's read at the start asked the block read (before the log began).
    ways.push_back(21);
    EXPECT_EQ(std::set<uint8_t>(ways.begin(), ways.end()).size(), ways.size())
        << "the ways map memory's first byte was asked in the steps, in order: " << asked;
}

} // namespace other_writer_sim_test
