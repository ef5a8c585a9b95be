// Images, byte-order lists, block transfers, whole-ECU read and write, identity
// blocks and the tune lock, against the simulator on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ByteCodec.h"
#include "EcuImagesFixture.h"
#include "ParamImage.h"
#include "PendingChanges.h"

using namespace quillon::ecusim;

namespace {

// Word offsets (first byte) that a swap changed, from an image of distinct bytes.
std::set<size_t> SwappedWords(std::vector<uint8_t> before, const std::vector<uint8_t> &after)
{
    std::set<size_t> out;
    for (size_t i = 0; i + 1 < before.size(); ++i)
        if (before[i] != after[i] && before[i] == after[i + 1] && before[i + 1] == after[i]) out.insert(i++);
    return out;
}

std::vector<uint8_t> Pattern(size_t n, uint8_t salt)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + salt + (i >> 8));
    for (size_t i = 0; i + 1 < n; i += 2)
        if (v[i] == v[i + 1]) v[i + 1] ^= 0x80;
    return v;
}

void AddRun(std::set<size_t> &s, size_t first, int words)
{
    for (int i = 0; i < words; ++i) s.insert(first + 2 * size_t(i));
}

class Label : public TCaptionTarget
{
public:
    void SetCaption(const QString &t) override { text = t; }
    QString Caption() const override { return text; }
    void SetFontColour(uint32_t c) override { font = c; }
    QString text;
    uint32_t font = 0;
};

} // namespace

TEST(ByteOrder, OffChipArea1List)
{
    auto img = Pattern(16384, 1);
    auto swapped = img;
    TVykComPort::SwapOffChipArea1(swapped);
    std::set<size_t> expected;
    AddRun(expected, 0x3C40, 48);
    AddRun(expected, 0x3D40, 48);
    AddRun(expected, 0x3C00, 32);
    AddRun(expected, 0x3D00, 32);
    AddRun(expected, 0x3F9C, 24);
    AddRun(expected, 0x3FCC, 24);
    EXPECT_EQ(SwappedWords(img, swapped), expected);
    TVykComPort::SwapOffChipArea1(swapped);
    EXPECT_EQ(swapped, img); // the same call converts back
}

TEST(ByteOrder, OnChipBlocks2And3)
{
    auto b2 = Pattern(1078, 3), s2 = b2;
    TVykComPort::SwapOnChipBlock(2, s2);
    std::set<size_t> e2;
    AddRun(e2, 0x02, 15);
    e2.insert(0x26);
    AddRun(e2, 0x30, 8);
    AddRun(e2, 0x50, 48);
    e2.insert(0xE0);
    EXPECT_EQ(SwappedWords(b2, s2), e2);
    EXPECT_EQ(e2.size(), 73u);

    auto b3 = Pattern(1024, 5), s3 = b3;
    TVykComPort::SwapOnChipBlock(3, s3);
    std::set<size_t> e3;
    AddRun(e3, 0x00, 18);
    e3.insert(0x28);
    AddRun(e3, 0x21A, 4);
    EXPECT_EQ(SwappedWords(b3, s3), e3);
}

TEST(ByteOrder, ParameterBlockWithAuxRecordModes)
{
    // Modes of the eight aux records: plain, duty-table modes, and mode 12.
    const uint8_t modes[8] = {0, 9, 12, 10, 11, 16, 24, 3};
    auto img = Pattern(1024, 9);
    for (int n = 0; n < 8; ++n) img[size_t(3552 + 48 * n - 3072)] = modes[n];
    auto swapped = img;
    TVykComPort::SwapOnChipBlock(1, swapped);

    std::set<size_t> e;
    auto at = [](uint32_t loc) { return size_t(loc - 3072); };
    AddRun(e, at(3072), 18);
    AddRun(e, at(3108), 18);
    AddRun(e, at(3312), 21);
    AddRun(e, at(3246), 11);
    for (uint32_t loc : {3278u, 3280u, 3284u, 3294u, 3300u, 3372u, 3420u, 3426u, 3428u, 3432u, 3434u, 3436u, 3438u,
                         3444u, 3446u, 3448u, 3450u, 3454u, 3520u, 3940u, 3942u, 3998u, 4008u})
        e.insert(at(loc));
    for (int n = 0; n < 8; ++n) {
        const uint32_t b = 3552 + 48 * uint32_t(n);
        e.insert(at(b + 3));
        e.insert(at(b + 7));
        const bool duty = modes[n] == 9 || modes[n] == 10 || modes[n] == 11 || modes[n] == 16 || modes[n] == 24;
        if (!duty) e.insert(at(b + 23));
        if (modes[n] == 12) e.insert(at(b + 14));
    }
    EXPECT_EQ(SwappedWords(img, swapped), e);
    TVykComPort::SwapOnChipBlock(1, swapped);
    EXPECT_EQ(swapped, img);
}

TEST_F(EcuImages, WholeReadAndWriteRoundTrip)
{
    SetVersionBlock(sim, 161, 20, 3, 7);
    FillEcu();
    Prepare(161, 221, 2);
    std::vector<int> progress;
    port.OnProgress = [&](int p, const QString &) { progress.push_back(p); };
    ASSERT_TRUE(port.GetECUMem(false));
    EXPECT_FALSE(port.ReadError);
    EXPECT_TRUE(port.AlreadyReadFromECU);
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4}));
    ExpectImagesEqualSim();
    EXPECT_EQ(sim.CountRequests(20) + sim.CountRequests(22), 0); // flag 2: nothing written back

    // Change the images, write them, and the ECU holds them; the level caps apply.
    for (size_t i = 0; i < 960; i += 7) port.ParameterImage[i] ^= 0x33;
    for (size_t i = 0; i < 64000; i += 5) port.MapImage[i] ^= 0x55;
    port.OnChipBlock2Image[0x40] ^= 1;
    port.OnChipBlock3Image[0x300] ^= 1;
    port.TranslationData[300] ^= 1;
    sim.ClearLog();
    ASSERT_TRUE(port.SetECUMem(false));
    EXPECT_EQ(quillon::test::ParamWord(port, quillon::accessors::row_SoftRevlimit), 6250);
    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, quillon::test::EcuAddress(quillon::accessors::row_SoftRevlimit)), 6250);
    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, quillon::test::EcuAddress(quillon::accessors::row_SoftRevlimitA)), 6250);
    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, quillon::test::EcuAddress(quillon::accessors::row_TCRevLimit)), 0);
    ExpectImagesEqualSim();
    EXPECT_GE(sim.ResetCount(), 1); // the whole write ends with a restart
}

// An ECU that takes nothing for half a second after a restart, as a real one: the whole
// write sends every part, then restarts it once (the cylinder set-up worked out after the
// parameter block restarts nothing in the middle), and writes nothing while it is deaf.
TEST_F(EcuImages, AWholeWriteRestartsOnceAtItsEnd)
{
    SetVersionBlock(sim, 161, 20, 3, 7);
    FillEcu();
    Prepare(161, 221, 2);
    // Settings inside their records, so that the set-up is worked out: four cylinders,
    // 60 teeth, no input in gear-cut mode.
    ASSERT_NO_FATAL_FAILURE(KeepEcuToRecords());
    using namespace quillon::accessors;
    for (const auto &[row, v] : std::initializer_list<std::pair<RowId, uint8_t>>{
             {row_NumberOfCylinders, 4}, {row_InjectionMode, 3}, {row_InjectMode, 3}, {row_NumberOfIgniters, 2}})
        quillon::test::Param(port, row) = v;
    quillon::test::SetParamWord(port, row_TriggerTeeth, 60);
    for (size_t i = 0; i < 64000; i += 5) port.MapImage[i] ^= 0x55;
    port.OnChipBlock2Image[0x40] ^= 1;
    port.OnChipBlock3Image[0x300] ^= 1;
    port.TranslationData[300] ^= 1;
    sim.DeafAfterRestartMs = 500;
    sim.ClearLog();
    const int restarts = sim.ResetCount();
    EXPECT_TRUE(port.SetECUMem(false));
    ExpectImagesEqualSim();
    EXPECT_EQ(sim.ResetCount() - restarts, 1);
    const std::vector<LogEntry> log = sim.RequestLog();
    const auto isWrite = [](uint8_t c) { return (c >= 5 && c <= 8) || c == 20 || c == 22; };
    int deafWrites = 0;
    for (const LogEntry &e : log)
        if (e.WhileDeaf && isWrite(e.Req.Command)) ++deafWrites;
    EXPECT_EQ(deafWrites, 0);
    const auto restart = std::find_if(log.begin(), log.end(), [](const LogEntry &e) {
        return e.Req.Command == 5 && e.Req.Address == kResetAddress && !e.WhileDeaf;
    });
    ASSERT_NE(restart, log.end());
    EXPECT_TRUE(std::none_of(restart + 1, log.end(), [&](const LogEntry &e) { return isWrite(e.Req.Command); }))
        << "nothing of the tune after the restart";
}

TEST_F(EcuImages, ModelBelow100SkipsBlock3)
{
    Prepare(81, 0, 2);
    port.GetECUMem(false);
    for (const auto &e : sim.RequestLog()) {
        if (e.Req.Command == 19) {
            EXPECT_FALSE(e.Req.Address >= 0x13F400 && e.Req.Address < 0x13F800);
        }
    }
    // Six translation records for a model below 100.
    sim.ClearLog();
    port.SetTransMem();
    EXPECT_EQ(sim.CountRequests(22), 6);
}

TEST_F(EcuImages, OldLayoutIsMigratedOnRead)
{
    Prepare(81, 0, 255);
    // Old record 2: name "OLDNAME", point 0 digital 123, point 1 value 1.5.
    const uint32_t rec = 71680 + 512 * 2;
    const uint8_t name[8] = {7, 'O', 'L', 'D', 'N', 'A', 'M', 'E'};
    sim.WriteBytes(Space::OffChip, rec + 3, name);
    sim.WriteByte(Space::OffChip, rec + 0, 2);
    const uint8_t dv[2] = {123, 0};
    sim.WriteBytes(Space::OffChip, rec + 46, dv);
    sim.ClearLog();
    ASSERT_TRUE(port.GetECUMem(false));
    const size_t r2 = 2 * 256;
    EXPECT_EQ(port.TranslationData[r2 + 0], 2);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&port.TranslationData[r2 + 3]), 8), QByteArray("\x07OLDNAME"));
    EXPECT_EQ(quillon::GetU16LE(port.TranslationData, r2 + 58), 123);
    // Written back in the new layout (six records for model 81), then the parameter
    // block and the calibration block with the flag set to 2.
    int trans = 0, param = 0;
    for (const auto &e : sim.RequestLog()) {
        if (e.Req.Command == 22 && e.Req.Address >= 71680 && e.Req.Address < 71680 + 4096) ++trans;
        if (e.Req.Command == 20 && e.Req.Address >= 0x13FC00 && e.Req.Address < 0x13FFC0) ++param;
    }
    EXPECT_EQ(trans, 6);
    EXPECT_EQ(param, 15);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, kCalBlockAddress + 27), 2);
    EXPECT_EQ(port.CalBlock.UpdateFlag, 2);
    auto stored = sim.ReadBytes(Space::OffChip, 71680 + r2, 256);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), port.TranslationData.begin() + long(r2)));
}

TEST_F(EcuImages, MigrationNeedsACompleteRead)
{
    Prepare(81, 0, 255);
    // The first translation record never arrives (every off-chip block silent costs
    // ten receive time-outs per block, minutes in all, for the same outcome).
    sim.SetHandler(21, [](EcuSim &s, const Request &r) -> std::optional<QByteArray> {
        if (r.Raw.size() < 9 || (r.Address <= 71680 && r.Address + 256 > 71680)) return std::nullopt;
        QByteArray out = r.Raw.left(7); // command, address, length
        const auto bytes = s.ReadBytes(Space::OffChip, r.Address, 256);
        out.append(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
        return out;
    });
    EXPECT_FALSE(port.GetECUMem(false));
    EXPECT_TRUE(port.ReadError);
    EXPECT_EQ(sim.CountRequests(22), 0);
    EXPECT_EQ(sim.CountRequests(20), 0);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, kCalBlockAddress + 27), 255);
}

TEST_F(EcuImages, ResolutionOneRecordsAreScaled)
{
    Prepare(161, 0, 2);
    const uint8_t d[4] = {100, 0, 0x10, 0x01}; // points 0 and 1: 100 and 0x0110
    sim.WriteBytes(Space::OffChip, 71680 + 256 * 3 + 58, d);
    sim.WriteByte(Space::OffChip, 71680 + 256 * 3 + 178, 1);
    sim.WriteBytes(Space::OffChip, 71680 + 256 * 4 + 58, d);
    sim.WriteByte(Space::OffChip, 71680 + 256 * 4 + 178, 4);
    ASSERT_TRUE(port.GetTransMem());
    EXPECT_EQ(quillon::GetU16LE(port.TranslationData, 768 + 58), 400);
    EXPECT_EQ(quillon::GetU16LE(port.TranslationData, 768 + 60), 0x0440);
    EXPECT_EQ(port.TranslationData[768 + 178], 4);
    EXPECT_EQ(quillon::GetU16LE(port.TranslationData, 1024 + 58), 100);
}

TEST_F(EcuImages, PartialWrites)
{
    ExpectEcuDiffers("partial writes of patterned images send the image's bytes as they are, words of the parameter block included");
    Prepare(161, 0, 2);
    // Every byte of the images the tuner's change: a partial write carries only changes
    // (and what the ECU is known to hold).
    port.PendingChanges().NoteChange(true, quillon::tune::HeldFirst(true), quillon::tune::HeldSize(true), true);
    port.PendingChanges().NoteChange(false, quillon::tune::HeldFirst(false), quillon::tune::HeldSize(false), true);
    for (size_t i = 0; i < 1024; ++i) port.ParameterImage[i] = uint8_t(i);
    port.SetOnChipMemBlock(100, 3072);
    auto req = Requests(20);
    ASSERT_EQ(req.size(), 2u);
    EXPECT_EQ(req[0].Address, 0x13FC00u);
    EXPECT_EQ(req[0].Length, 64);
    EXPECT_EQ(req[1].Address, 0x13FC40u);
    EXPECT_EQ(req[1].Length, 36);
    EXPECT_EQ(req[0].Raw.size(), 71);
    EXPECT_EQ(req[1].Raw.size(), 71);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, 0x13FC00 + 99), 99); // image bytes as they are
    EXPECT_EQ(sim.ReadByte(Space::OnChip, 0x13FC00 + 100), 0);

    // A range past the image's end is cut at the end.
    sim.ClearLog();
    port.SetOnChipMemBlock(200, 4000);
    req = Requests(20);
    ASSERT_EQ(req.size(), 2u);
    EXPECT_EQ(req[0].Length + req[1].Length, 96);

    sim.ClearLog();
    for (size_t i = 0; i < port.MapImage.size(); ++i) port.MapImage[i] = uint8_t(i * 3);
    const auto before = port.MapImage;
    port.SetOffChipMemBlock(2, 0x3F00);
    req = Requests(22);
    ASSERT_EQ(req.size(), 2u);
    EXPECT_EQ(req[0].Address, 0x3F00u);
    EXPECT_EQ(req[1].Address, 0x4000u);
    EXPECT_EQ(port.MapImage, before); // the image keeps the PC's order
    EXPECT_EQ(sim.ReadByte(Space::OffChip, 0x3F9C), before[0x3F9D]);   // area 1 words swapped
    EXPECT_EQ(sim.ReadByte(Space::OffChip, 0x3F00), before[0x3F00]);   // non-word bytes as they are
    EXPECT_EQ(sim.ReadByte(Space::OffChip, 0x4000), before[0x4000]);   // area 2 unconverted
    EXPECT_EQ(sim.ReadByte(Space::OffChip, 0x4001), before[0x4001]);

    sim.ClearLog();
    port.SetOnChipMemBlock(10, 5000); // outside every image
    port.SetOffChipMemBlock(1, 71680);
    EXPECT_TRUE(sim.RequestLog().empty());
}

// A lost reply never comes, so the protocol's own receive time-out serves and
// halves what each lost reply costs; a reply late under load may meet a later
// exchange, which is exactly what must not put bytes in the wrong place.
TEST_F(EcuImages, DroppedRepliesNeverGiveSuccessWithWrongBytes)
{
    SetVersionBlock(sim, 161, 20, 3, 7);
    FillEcu();
    Prepare(161, 0, 2);
    SetReceiveTimeout(15);
    const ImageSet before = FillImagesWithStrangers();
    // Every 25th reply is lost: on-chip and off-chip blocks alike are asked again
    // and arrive.
    Faults f;
    f.DropEvery = 25;
    sim.SetFaults(f);
    EXPECT_TRUE(port.GetECUMem(false));
    EXPECT_FALSE(port.ReadError);
    EXPECT_GT(sim.Tally().Dropped, 10);
    const BlockCount c = CompareWholeRead(before);
    EXPECT_TRUE(c.wrong.empty()) << c.wrong.front() << " of " << c.wrong.size();
    EXPECT_EQ(c.unchanged, 0) << c.pattern;
}

TEST_F(EcuImages, DroppedWriteRepliesNeverGiveSuccessWithWrongBytes)
{
    SetVersionBlock(sim, 161, 20, 3, 7);
    FillEcu();
    Prepare(161, 0, 2);
    ASSERT_TRUE(port.GetECUMem(false)); // a clean copy to change and write back
    SetReceiveTimeout(15);
    const ImageSet ecuBefore = EcuImagesPC();
    // Every block differs from what the ECU holds.
    for (size_t i = 0; i < 960; ++i) port.ParameterImage[i] ^= 0x21;
    for (size_t i = 0; i < 1024; ++i) port.OnChipBlock2Image[i] ^= 0x21;
    for (auto &b : port.OnChipBlock3Image) b ^= 0x21;
    for (size_t i = 0; i < 64000; ++i) port.MapImage[i] ^= 0x21;
    for (auto &b : port.TranslationData) b ^= 0x21;
    // Every 10th on-chip write reply is lost: the block whose answer was lost (which
    // the ECU took) is sent again, and every block lands.
    Faults f;
    f.OnlyCommand = 20;
    f.DropEvery = 10;
    sim.SetFaults(f);
    EXPECT_TRUE(port.SetECUMem(false));
    EXPECT_FALSE(port.ReadError);
    EXPECT_GE(sim.Tally().Dropped, 4);

    ImageSet image = Images();
    ImageSet ecu = EcuImagesPC();
    ImageSet was = ecuBefore;
    // The cylinder set-up writes its five bytes singly, after the block.
    for (size_t i = 3499 - 3072; i <= 3503 - 3072; ++i) image.param[i] = was.param[i] = ecu.param[i];
    // Here "received" is a block the ECU now holds as the image has it.
    BlockCount c;
    const BlockCount param = CompareBlocks("parameter", ecu.param, image.param, was.param, 64);
    const BlockCount b2 = CompareBlocks("block 2", ecu.b2, image.b2, was.b2, 64);
    const BlockCount b3 = CompareBlocks("block 3", ecu.b3, image.b3, was.b3, 64);
    const BlockCount map = CompareBlocks("maps", ecu.map, image.map, was.map, 256);
    const BlockCount trans = CompareBlocks("translations", ecu.trans, image.trans, was.trans, 256);
    for (const BlockCount *a : {&param, &b2, &b3, &map, &trans}) c.Add(*a);
    EXPECT_TRUE(c.wrong.empty()) << c.wrong.front() << " of " << c.wrong.size();
    EXPECT_EQ(c.unchanged, 0) << param.pattern << b2.pattern << b3.pattern;
}

TEST_F(EcuImages, IdentityOnConnection)
{
    SetVersionBlock(sim, 161, 20, 3, 7);
    SetFeatureBytes(sim, 0xFE, 0xFF);
    Label ipLabel;
    port.ECUIPLabel = &ipLabel;
    Prepare(161, 230, 2);
    EXPECT_EQ(ipLabel.text, QStringLiteral("Lvl 3. BA"));
    int changes = 0;
    port.OnChangeECU = [&](uint16_t, uint8_t) { ++changes; };
    EXPECT_EQ(port.InitUnitVersion(), QStringLiteral("161.20.3.7."));
    EXPECT_EQ(port.ECUVersion(), 20);
    EXPECT_EQ(port.ECURelease(), 3);
    EXPECT_EQ(port.ECUFeatures.FeatureByte1, 1);
    EXPECT_EQ(port.ECUFeatures.FeatureByte2, 0);
    // The probe already knew this model and version: no screen needs re-initialising.
    EXPECT_EQ(changes, 0);
    // The restriction level stays on show after the identity read's own probe.
    EXPECT_EQ(ipLabel.text, QStringLiteral("Lvl 3. BA"));

    SetCalibration(sim, 0, 2);
    port.GetJOTVersion();
    port.GetCalMem();
    EXPECT_EQ(ipLabel.text, QStringLiteral("No ECU"));

    // An invalid model detaches the ECU.
    bool invalid = false;
    port.OnGotInvalidECU = [&] { invalid = true; };
    SetVersionBlock(sim, 80, 1, 0, 0);
    port.GetJOTVersion();
    EXPECT_TRUE(invalid);
    EXPECT_FALSE(port.UnitAttached());
    EXPECT_FALSE(port.ReadError);

    EXPECT_FALSE(port.SetECUSerial(22, 1234));
    EXPECT_EQ(port.GetSerial(), QStringLiteral("22.1234"));
    EXPECT_FALSE(port.SetCalMem());
    EXPECT_TRUE(port.ReadError);
}

TEST_F(EcuImages, PasswordTable)
{
    Prepare(161, 0, 2);
    Label status;
    port.StatusLabel = &status;
    struct Case { uint8_t d[4]; const char *entered; bool locked; const char *ecuPassword; const char *label; };
    const Case cases[] = {
        {{255, 255, 255, 255}, "1234", false, "9173", ""},          // erased
        {{1, 2, 3, 4}, "1234", false, "1234", "Password"},          // matching digits
        {{1, 2, 3, 4}, "1235", true, "1234", "ECU locked"},         // wrong digits
        {{9, 1, 7, 3}, "0000", false, "9173", ""},                  // the no-lock code
        {{12, 0, 0, 0}, "1200", true, "12000", "ECU locked"},       // not a digit: nothing matches
        {{1, 2, 3, 4}, "12a4", true, "1234", "ECU locked"},         // bad text: no match, no exception
        {{1, 2, 3, 4}, "", true, "1234", "ECU locked"},             // empty: the no-lock code
    };
    for (const auto &c : cases) {
        SetLockDigits(sim, c.d[0], c.d[1], c.d[2], c.d[3]);
        status.text.clear();
        EXPECT_EQ(port.ECULocked(2, 2, QString::fromLatin1(c.entered)), c.locked) << c.entered;
        EXPECT_EQ(port.UnitLocked(), c.locked);
        EXPECT_EQ(port.ECUPassword(), QString::fromLatin1(c.ecuPassword)) << c.entered;
        EXPECT_EQ(status.text, QString::fromLatin1(c.label)) << c.entered;
    }
    EXPECT_EQ(status.font, 0xFF0000u);

    // Locked: nothing is written, which counts as failure.
    sim.ClearLog();
    EXPECT_TRUE(port.WritePassword(4, 2, QStringLiteral("4321")));
    EXPECT_EQ(sim.CountRequests(5), 0);

    SetLockDigits(sim, 9, 1, 7, 3);
    ASSERT_FALSE(port.ECULocked(3, 2, QStringLiteral("9173")));
    EXPECT_FALSE(port.WritePassword(4, 2, QStringLiteral("4321")));
    EXPECT_EQ(sim.ReadBytes(Space::OnChip, 0x13FFD7, 4), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(port.GetLockCode(), QStringLiteral("4321"));
    EXPECT_TRUE(port.WritePassword(4, 2, QStringLiteral("43x1")));

    port.SetComPortOpen(false);
    EXPECT_TRUE(port.ECULocked(2, 2, QStringLiteral("4321")));
    EXPECT_EQ(port.GetLockCode(), QString());
}

TEST_F(EcuImages, BlockKindsAndShortReplies)
{
    Prepare(161, 0, 2);
    EXPECT_THROW(port.ReadOffBlock(0, 1, QStringLiteral("LOCAL")), ELinkError);
    EXPECT_THROW(port.WriteOffBlock(0, 1, QStringLiteral("X")), ELinkError);
    EXPECT_THROW(port.WriteCalBlock(4032, 1, QStringLiteral("")), ELinkError);
    EXPECT_THROW(port.WriteJOTVersion(10242, 1, QStringLiteral("OFF8")), ELinkError);
    EXPECT_FALSE(port.Bussy());

    sim.WriteByte(Space::OffChip, 0x100, 0xAB);
    Faults f;
    f.ShortReply = 200; // a cut off-chip block never counts
    sim.SetFaults(f);
    port.TransferBuffer.fill(0);
    EXPECT_FALSE(port.ReadOffBlock(0x100, 1, QStringLiteral("OFF")));
    EXPECT_EQ(port.TransferBuffer[0], 0);
    sim.ClearFaults();
    EXPECT_TRUE(port.ReadOffBlock(0x100, 1, QStringLiteral("OFF")));
    EXPECT_EQ(port.TransferBuffer[0], 0xAB);
}

TEST_F(EcuImages, IdentityOffLineAsksNothingAndKeepsTheFeatures)
{
    Prepare(161, 230, 2);
    port.ECUFeatures.FeatureByte1 = 0x12;
    port.ECUFeatures.FeatureByte2 = 0x34;
    std::vector<std::pair<uint16_t, uint8_t>> changes;
    port.OnChangeECU = [&](uint16_t m, uint8_t v) { changes.emplace_back(m, v); };
    // A tune opened with the link closed: the image carries the tune's identity.
    port.SetComPortOpen(false);
    port.VersionBlockImage[0] = 80;
    port.VersionBlockImage[1] = 7;
    port.VersionBlockImage[2] = 2;
    port.VersionBlockImage[3] = 1;
    sim.ClearLog();
    EXPECT_EQ(port.InitUnitVersion(), QStringLiteral("80.7.2.1."));
    EXPECT_TRUE(sim.RequestLog().empty());
    EXPECT_EQ(port.ECUFeatures.FeatureByte1, 0x12);
    EXPECT_EQ(port.ECUFeatures.FeatureByte2, 0x34);
    EXPECT_EQ(port.ECUModel(), 80);
    EXPECT_EQ(port.ECURelease(), 2);
    EXPECT_EQ(changes, (std::vector<std::pair<uint16_t, uint8_t>>{{80, 7}}));
    // Nothing new the second time: no event.
    port.InitUnitVersion();
    EXPECT_EQ(changes.size(), 1u);
    // The same with no ECU attached on an open link.
    port.SetComPortOpen(true);
    port.Attach(false);
    sim.ClearLog();
    port.InitUnitVersion();
    EXPECT_TRUE(sim.RequestLog().empty());
    // The model setter itself speaks only of a real change.
    port.SetUnitType(80);
    EXPECT_EQ(changes.size(), 1u);
    port.SetUnitType(161);
    EXPECT_EQ(changes.size(), 2u);
}
