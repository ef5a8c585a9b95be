#pragma once
// The program on the ECU simulator as the tests of work that outlives its ECU use it:
// the main window, the fuel and ECU Setup screens (and any other real screen a test
// names), the ECU found and read (or, ReadAtStart off, not yet found); the ECU then goes away and something changes behind
// the program (another ECU, other firmware, the same ECU re-flashed, or only off line
// and back). The ECU's memory and the image are compared laid out alike (Memory).
#include <gtest/gtest.h>


#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AuxOutputs.h"
#include "DemoTune.h"
#include "FrmHeadings.h"
#include "FrmMain.h"
#include "FuelTestUtil.h"
#include "GuiTestUtil.h"
#include "BoundWidgetUtil.h"
#include "ConfigWindows.h"
#include "MapSimSeed.h"
#include "ParamImage.h"
#include "ModalRunner.h"
#include "SetupScreen.h"
#include "ShellWindowsFixture.h"
#include "TuningWindows.h"
#include "UdpEndpoint.h"
#include "VykCombo.h"
#include "VykGrid.h"
#include "link/accessors/AccessorRecord.h"

namespace ecuways {

using namespace shelltest;
namespace qa = quillon::accessors;
using quillon::TMsgResult;
using quillon::ecusim::EcuSim;
using quillon::ecusim::Space;

constexpr const char *kFirst = "127.0.8.41";
constexpr const char *kSecond = "127.0.8.42";
// The ECU memory compared: the maps, and the on-chip blocks up to the calibration
// block (the identity the cases change themselves).
constexpr uint32_t kMapsEnd = 64000;
constexpr uint32_t kOnFirst = 0x13F400, kOnEnd = quillon::ecusim::kCalBlockAddress;
// Ignition map 2: the bytes the same ECU re-flashed holds anew (no command of the
// cases writes there but a whole write).
constexpr uint32_t kIgnMap2 = 13824;

// LostAndBack: the same ECU, unchanged, answers again after a loss.
enum class Change { OtherEcuSameAddress, OtherEcuOtherAddress, OtherFirmware, SameReflashed, OffAndOnLine, LostAndBack };

inline bool Another(Change C) { return C == Change::OtherEcuSameAddress || C == Change::OtherEcuOtherAddress || C == Change::OtherFirmware; }

struct Memory
{
    std::vector<uint8_t> Off, On;
    bool operator==(const Memory &) const = default;
};

// The update time the first write after a connection stamps (year to minute) is the
// link's own: left out.
inline const uint32_t kUpdateStamp = qa::RowOf(qa::row_UpdateYr).Location;
inline const uint32_t kUpdateStampEnd = qa::RowOf(qa::row_UpdateMin).Location + 1;

inline Memory MemoryOf(const EcuSim &Sim)
{
    Memory m{Sim.ReadBytes(Space::OffChip, 0, kMapsEnd), Sim.ReadBytes(Space::OnChip, kOnFirst, kOnEnd - kOnFirst)};
    std::fill(m.On.begin() + (kUpdateStamp - kOnFirst), m.On.begin() + (kUpdateStampEnd - kOnFirst), uint8_t(0));
    return m;
}

// The link's image as the ECU keeps it, laid out as MemoryOf lays out the ECU's memory.
inline Memory ImageOf(const TVykComPort &P)
{
    Memory m{std::vector<uint8_t>(P.MapImage.begin(), P.MapImage.begin() + kMapsEnd), std::vector<uint8_t>(kOnEnd - kOnFirst, 0)};
    TVykComPort::SwapOffChipArea1(std::span<uint8_t>(m.Off).first(16384));
    const auto place = [&m](uint32_t Base, std::span<const uint8_t> Image, int Blk) {
        std::vector<uint8_t> b(Image.begin(), Image.end());
        TVykComPort::SwapOnChipBlock(Blk, b);
        const size_t n = std::min<size_t>(b.size(), std::min<size_t>(1024, kOnEnd - Base));
        std::copy_n(b.begin(), n, m.On.begin() + (Base - kOnFirst));
    };
    place(TVykComPort::Block3Base, P.OnChipBlock3Image, 3);
    place(TVykComPort::Block2Base, P.OnChipBlock2Image, 2);
    place(TVykComPort::ParameterFirstLoc + 0x13F000, P.ParameterImage, 1);
    std::fill(m.On.begin() + (kUpdateStamp - kOnFirst), m.On.begin() + (kUpdateStampEnd - kOnFirst), uint8_t(0));
    return m;
}

// Where two memories differ, "off 12: 40 -> 41" a line (the first few).
inline std::string Differences(const Memory &Want, const Memory &Got)
{
    std::string out;
    int n = 0;
    const auto scan = [&](const char *Space, const std::vector<uint8_t> &W, const std::vector<uint8_t> &G, uint32_t Base) {
        for (size_t i = 0; i < W.size() && i < G.size(); ++i)
            if (W[i] != G[i] && ++n <= 8)
                out += std::string(Space) + " " + std::to_string(Base + i) + ": wanted " + std::to_string(W[i]) + ", holds " +
                       std::to_string(G[i]) + "\n";
    };
    scan("off", Want.Off, Got.Off, 0);
    scan("on", Want.On, Got.On, kOnFirst);
    if (n > 8) out += std::to_string(n) + " bytes in all\n";
    return out;
}
class OtherEcuBase : public ShellFixture
{
protected:
    // The program with the fuel screen, the first ECU found and read. ByStreaming: the
    // program is told no address, and follows the ECU that streams.
    void Start(bool ByStreaming)
    {
        // The first ECU takes a port the system gives it and holds it for the test: the
        // second answers on the same port at its own address (a port probed free and
        // let go could be taken by another test's socket before the simulator binds it).
        MakeSim(Address, Model, Version, 0, 0);
        if (HasFatalFailure()) return;
        commandPort = sim->CommandPort();
        ASSERT_NE(commandPort, 0);
        SeedEcuInsideRecords(Model, Version);
        if (SeedMore) SeedMore();
        StreamModel = Model;
        WithoutScreens += QStringList{QStringLiteral("TfrmFuelTune"), QStringLiteral("TfrmSetup"), QStringLiteral("TfrmAuxOutputs")} + MoreScreens;
        // An ECU at another address is followed only by a program not told one address.
        if (ByStreaming) {
            std::unique_ptr<EcuSim> keep = std::move(sim);
            AdjustLink = [this](quillon::LinkConfig &c) { c.EcuCommandPort = commandPort; };
            StartDM();
            sim = std::move(keep);
        } else {
            StartDM();
        }
        quillon::shell::RegisterTuningWindows(*dm);
        quillon::shell::RegisterConfigWindows(*dm);
        dm->Windows.CreateAll();
        fuel = dm->Windows.As<TfrmFuelTune>("TfrmFuelTune");
        ASSERT_NE(fuel, nullptr);
        setup = dm->Windows.As<TfrmSetup>("TfrmSetup");
        ASSERT_NE(setup, nullptr);
        aux = dm->Windows.As<TfrmAuxOutputs>("TfrmAuxOutputs");
        ASSERT_NE(aux, nullptr);
        MakeLinkQuick({.WatchDogMs = 40, .QuickRestart = true});
        stream->SetTarget(QHostAddress(QHostAddress::LocalHost), port().StreamLocalPort());
        if (ReadAtStart) {
            ASSERT_NO_FATAL_FAILURE(ConnectAndRead());
        } else {
            CountConnections();
        }
        main().show();
        fuel->show();
        map = fuel->LoadGrid;
        ASSERT_NE(map, nullptr);
        firstSerial = SerialOf(*sim);
        read = ImageOf(port_());
        dialogs.Messages.clear();
        dialogs.Answers.clear();
    }

    static QString SerialOf(const EcuSim &Sim)
    {
        const std::vector<uint8_t> cal = Sim.ReadBytes(Space::OnChip, quillon::ecusim::kCalBlockAddress, TCalMemory::Size);
        std::array<uint8_t, TCalMemory::Size> bytes{};
        std::copy(cal.begin(), cal.end(), bytes.begin());
        const TCalMemory c = TCalMemory::Read(bytes);
        return QString::number(c.SerialYear) + QLatin1Char('.') + QString::number(c.Serial);
    }
    uint32_t CellAddress(int Col, int Row) const { return uint32_t(48 * map->EcuRow(Row) + map->EcuColumn(Col)); }
    QLabel *Count() { return main().findChild<QLabel *>(QStringLiteral("UnsentWork")); }

    // Page Up over the cells Col..Col + Cols - 1 of grid rows Row..Row + Rows - 1, as the
    // tuner steps them.
    void StepCells(int Col, int Row, int Cols, int Rows = 1)
    {
        map->SetCol(Col);
        map->SetRow(Row);
        map->SetSelection({Col, Row, Col + Cols - 1, Row + Rows - 1});
        QTest::keyClick(map, Qt::Key_PageUp);
        QCoreApplication::processEvents();
    }

    // The tune saved into Folder, three cells then stepped on line (they reach the ECU),
    // the ECU silent, and the saved tune opened (File > Open, Yes): the ECU holds the
    // steps the opened tune does not.
    void OpenAnEarlierTuneWhileAway(const QTemporaryDir &Folder)
    {
        ASSERT_TRUE(Folder.isValid());
        const QString tune = Folder.filePath(QStringLiteral("earlier.JTN"));
        dialogs.Files = {tune};
        main().SaveTuneFile1->trigger();
        ASSERT_TRUE(QFileInfo::exists(tune)) << dialogs.Texts().join('|').toStdString();
        StepCells(3, 2, 3);
        ASSERT_EQ(port().UnsentBytes(), 0u) << dialogs.Texts().join('|').toStdString();
        EcuGoesSilent();
        dialogs.Files = {tune};
        dialogs.Answers = {TMsgResult::Yes};
        main().OpenTuneFile1->trigger();
        QCoreApplication::processEvents();
        ASSERT_NE(port().MapImage[CellAddress(3, 2)], sim->ReadByte(Space::OffChip, CellAddress(3, 2)));
    }

    void GoAway(Change C)
    {
        if (C == Change::OffAndOnLine) {
            main().OnLine1->setChecked(false);
            main().OnLine1Click();
            ASSERT_FALSE(dm->EcuCommandsEnabled());
        } else {
            EcuGoesSilent();
        }
    }

    // Another ECU's identity: its own serial number and MAC address.
    static void AnotherIdentity(EcuSim &Sim)
    {
        const uint8_t mac[6] = {0x02, 0x51, 0x17, 0x33, 0x44, 0x55};
        Sim.WriteBytes(Space::OnChip, quillon::ecusim::kCalBlockAddress + 14, mac);
        const uint8_t serial[3] = {25, 0x39, 0x30};
        Sim.WriteBytes(Space::OnChip, quillon::ecusim::kCalBlockAddress + 20, serial);
    }
    // An ECU's own tune differs from the image in every cell from First on (Bytes
    // long), each value inside the map's record.
    static void OwnTune(EcuSim &Sim, uint32_t First, uint32_t Bytes, qa::RowId Row)
    {
        const qa::RawRange r = qa::RangeOf(qa::RowOf(Row));
        for (uint32_t a = First; a < First + Bytes; ++a) {
            const uint32_t v = Sim.ReadByte(Space::OffChip, a);
            const uint32_t span = r.high - r.low + 1;
            Sim.WriteByte(Space::OffChip, a, uint8_t(r.low + (std::clamp(v, r.low, r.high) - r.low + 7) % span));
        }
    }

    // The change behind the program, while it is away; then the ECU answers again.
    void ChangeAndComeBack(Change C)
    {
        switch (C) {
        case Change::OtherEcuSameAddress:
            AnotherIdentity(*sim);
            OwnTune(*sim, 0, 1536, qa::row_FuelMap1);
            break;
        case Change::OtherEcuOtherAddress: {
            // The first ECU stays silent; another streams at its own address.
            stream.reset();
            first = std::move(sim);
            MakeSim(kSecond, 161, 22, 0, commandPort);
            SeedEcuInsideRecords();
            AnotherIdentity(*sim);
            OwnTune(*sim, 0, 1536, qa::row_FuelMap1);
            break;
        }
        case Change::OtherFirmware:
            quillon::ecusim::SetVersionBlock(*sim, 161, 20, 0, 1);
            OwnTune(*sim, 0, 1536, qa::row_FuelMap1);
            break;
        case Change::SameReflashed:
            OwnTune(*sim, kIgnMap2, 1536, qa::row_IgnMap2);
            // Two settings in the cylinder count's block, inside their records.
            sim->WriteByte(Space::OnChip, quillon::test::EcuAddress(qa::row_BoostLevel),
                           sim->ReadByte(Space::OnChip, quillon::test::EcuAddress(qa::row_BoostLevel)) == 90 ? 91 : 90);
            sim->WriteByte(Space::OnChip, quillon::test::EcuAddress(qa::row_InjectorOhms),
                           sim->ReadByte(Space::OnChip, quillon::test::EcuAddress(qa::row_InjectorOhms)) == 7 ? 6 : 7);
            break;
        case Change::OffAndOnLine:
        case Change::LostAndBack: break;
        }
        EcuChangedBehindTheProgram("the ECU changed while the program was away");
        own = MemoryOf(*sim);
        sim->ClearLog();
        if (C == Change::OffAndOnLine) {
            main().OnLine1->setChecked(true);
            main().OnLine1Click();
            ASSERT_TRUE(Connect());
        } else if (C == Change::OtherEcuOtherAddress) {
            StreamIdle();
            ASSERT_TRUE(Connect());
            ASSERT_EQ(port().DestIPAddress(), QString::fromLatin1(kSecond));
        } else {
            EcuAnswersAgain();
        }
        QCoreApplication::processEvents();
    }

    // The own memory with the image's bytes where the tuner changed cells.
    Memory OwnPlusChanges(const std::vector<uint32_t> &Cells) const
    {
        Memory m = own;
        for (const uint32_t a : Cells) m.Off[a] = port_().MapImage[a];
        return m;
    }
    // The own memory with every byte the image changed since the first ECU was read.
    Memory OwnPlusImageChanges() const
    {
        Memory m = own;
        const Memory now = ImageOf(port_());
        for (size_t i = 0; i < m.Off.size(); ++i)
            if (now.Off[i] != read.Off[i]) m.Off[i] = now.Off[i];
        for (size_t i = 0; i < m.On.size(); ++i)
            if (now.On[i] != read.On[i]) m.On[i] = now.On[i];
        return m;
    }
    // Another cylinder count chosen on ECU Setup as the tuner chooses it; false when
    // the screen offers none.
    bool ChooseAnotherCylinderCount()
    {
        TVykCombo *count = setup->NoCylinders;
        const QString now = count->currentText();
        const int i = count->findText(now == QStringLiteral("6 Cylinders") ? QStringLiteral("4 Cylinders") : QStringLiteral("6 Cylinders"));
        if (i < 0 || !count->isEnabled()) return false;
        setup->show();
        setup->PageControl1->setCurrentIndex(0);
        count->setFocus();
        count->setCurrentIndex(i);
        boundtest::PressEnter(count);
        QCoreApplication::processEvents();
        return true;
    }
    const TVykComPort &port_() const { return *dm->ComPort1; }
    // The question as the tuner sees it (the program's message boxes are these).
    static void Snapshot(const QString &Question, const QString &Name)
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Quillon"), Question,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        quillon::test::SaveSnapshot(&box, Name);
    }

    // What a case's first ECU holds besides values inside their records.
    std::function<void()> SeedMore;
    // The first ECU: its address, model and firmware; the real screens made besides
    // the fuel, ECU Setup and aux outputs screens.
    const char *Address = kFirst;
    uint8_t Model = 161, Version = 22;
    QStringList MoreScreens;
    // Off: the program starts with no ECU found (the ECU neither streams nor is read).
    bool ReadAtStart = true;
    quint16 commandPort = 0;
    std::unique_ptr<EcuSim> first;
    TfrmFuelTune *fuel = nullptr;
    TfrmSetup *setup = nullptr;
    TfrmAuxOutputs *aux = nullptr;
    TVykGrid *map = nullptr;
    QString firstSerial;
    Memory own, read; // the ECU as it came back; the image as the first ECU was read
};

} // namespace ecuways
