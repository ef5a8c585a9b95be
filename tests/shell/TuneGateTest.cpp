// The image gate on the ways into the ECU image: a tune file with one value outside
// its parameter's record opens as it is and tells it, as a read of the ECU does; a
// broken translation record, a record of the wrong size or an ECU model that is no
// byte is refused and changes nothing; a refused calibration file leaves the work
// table and the file the next save writes as they were.

#include "ShellTestUtil.h"

#include <array>
#include <bit>
#include <limits>
#include <random>
#include <vector>

#include "ByteCodec.h"
#include "GaugeRecord.h"
#include "ImageGate.h"
#include "RecordImage.h"
#include "SweepWalks.h"
#include "TranslationRecord.h"

namespace tune_gate_test_cases {

namespace qa = quillon::accessors;

namespace {

std::vector<uint8_t> Bytes(std::span<const uint8_t> s) { return {s.begin(), s.end()}; }

} // namespace

class TuneGateTest : public DataModuleTest
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    // A tune inside every record: noise brought into the records.
    void FillValid(uint32_t seed)
    {
        std::mt19937 rng(seed);
        for (auto *img : {&port().ParameterImage})
            for (auto &b : *img) b = uint8_t(rng());
        for (auto &b : port().OnChipBlock2Image) b = uint8_t(rng());
        for (auto &b : port().OnChipBlock3Image) b = uint8_t(rng());
        for (auto &b : port().MapImage) b = uint8_t(rng());
        for (auto &b : dm->TranslationData()) b = uint8_t(rng());
        quillon::test::KeepToRecords(port());
        // Settings an older tune's repairs would change.
        param(TDMVyk1::LocStaticTooth) = 36;
        param(TDMVyk1::LocNumberOfIgniters) = 4;
        param(TDMVyk1::LocNumberOfCylinders) = 4;
        setParamWord(TDMVyk1::LocStaticTiming, 100);
        setParamWord(TDMVyk1::LocEngCapacity, 1998);
        setParamWord(TDMVyk1::LocInjCCPerMin, 550);
    }

    struct Snapshot
    {
        std::vector<uint8_t> param, blk2, blk3, map, trans, version;
        bool operator==(const Snapshot &) const = default;
    };
    Snapshot Take()
    {
        return {Bytes(port().ParameterImage), Bytes(port().OnChipBlock2Image), Bytes(port().OnChipBlock3Image),
                Bytes(port().MapImage), Bytes(dm->TranslationData()), Bytes(port().VersionBlockImage)};
    }

    // Opens the file over a valid tune held in the program: expects it refused with
    // its name and Expected in the message, and nothing changed.
    void ExpectRefused(const QString &file, const QString &expected)
    {
        FillValid(77);
        ASSERT_TRUE(dm->SaveTuneToFile(false, path("held.JTN"))) << dm->LastFileError.toStdString();
        ASSERT_TRUE(dm->LoadTuneFile(path("held.JTN")));
        ASSERT_TRUE(dm->ReadTuneFromFile(false, false)) << dm->LastFileError.toStdString();
        const Snapshot before = Take();
        const TClientDataSet *held = dm->DataTable.get();
        ASSERT_TRUE(dm->LoadTuneFile(path(file))) << dm->LastFileError.toStdString();
        EXPECT_FALSE(dm->ReadTuneFromFile(false, false));
        EXPECT_TRUE(dm->LastFileError.contains(file)) << dm->LastFileError.toStdString();
        // Named in the message, or (values of records) listed whole for the list window.
        const QString listed = quillon::gate::BreachList(dm->LastFileBreaches);
        EXPECT_TRUE(dm->LastFileError.contains(expected) || listed.contains(expected))
            << dm->LastFileError.toStdString() << "\n" << listed.toStdString();
        EXPECT_TRUE(Take() == before);
        // The tune the next save writes is still the held one.
        EXPECT_EQ(dm->DataTable.get(), held);
        EXPECT_TRUE(dm->LastFileNotice.isEmpty()) << dm->LastFileNotice.toStdString();
    }

    // Opens the file over another tune: expects it taken as it is (the image holds
    // what the file gives), with its name and Expected in the list told, and the image
    // one Write To ECU refuses.
    void ExpectOpenedWithTheList(const QString &file, const QString &expected)
    {
        FillValid(77);
        ASSERT_TRUE(dm->LoadTuneFile(path(file))) << dm->LastFileError.toStdString();
        EXPECT_TRUE(dm->ReadTuneFromFile(false, false));
        EXPECT_TRUE(dm->LastFileError.isEmpty()) << dm->LastFileError.toStdString();
        EXPECT_TRUE(dm->LastFileNotice.contains(file)) << dm->LastFileNotice.toStdString();
        EXPECT_TRUE(quillon::gate::BreachList(dm->LastFileBreaches).contains(expected)) << quillon::gate::BreachList(dm->LastFileBreaches).toStdString();
        EXPECT_FALSE(quillon::gate::CheckImage(quillon::gate::PartsOf(port()), 1).empty());
        // A tune inside every record opens with nothing to tell.
        FillValid(78);
        ASSERT_TRUE(dm->SaveTuneToFile(false, path("inside.JTN")));
        ASSERT_TRUE(dm->LoadTuneFile(path("inside.JTN")));
        EXPECT_TRUE(dm->ReadTuneFromFile(false, false)) << dm->LastFileError.toStdString();
        EXPECT_TRUE(dm->LastFileNotice.isEmpty()) << dm->LastFileNotice.toStdString();
    }
};

// Generated from the records: for every setting, cell table and axis whose record is
// narrower than its kind, a tune holding one value one past an end opens holding it
// and tells it. Each value saves and opens a whole tune, so under the sanitizers the
// rows are a sample (SweepWalks).
TEST_F(TuneGateTest, ATuneWithOneValueOutsideItsRecordOpensHoldingItAndTellsIt)
{
    int files = 0;
    std::vector<const qa::Row *> rows;
    for (const qa::Row &r : qa::kRows)
        if (qa::HasImage(r) && r.kind != qa::Kind::PC && qa::RangeOf(r) != qa::KindRange(r)) rows.push_back(&r);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!quillon::test::SweepWalks(int(i), int(rows.size()))) continue;
        const qa::Row &r = *rows[i];
        const qa::RawRange range = qa::RangeOf(r);
        const QString name = QString::fromLatin1(qa::RowName(r).data(), qsizetype(qa::RowName(r).size()));
        SCOPED_TRACE(name.toStdString());
        // A model on which the row takes values.
        PortAccess::SetModel(port(), qa::TakesValuesOn(r, 100) ? 100 : 80);
        for (const bool above : {true, false}) {
            if (above ? range.high >= qa::KindRange(r).high : range.low == 0) continue;
            // The blank 0 a record may take below its first value is no breach.
            if (!above && range.low == 1 && r.rules.limit.blank) continue;
            FillValid(5);
            // An idle-control field is held to its record in idle mode only.
            if (r.rules.idleRecordLoc) port().ParameterImage[r.rules.idleRecordLoc - qa::kParamFirst] = 12;
            const std::span<uint8_t> b = quillon::test::RecordBytes(port(), r, r.Location);
            ASSERT_FALSE(b.empty());
            const uint32_t v = above ? range.high + 1 : range.low - 1;
            quillon::test::WriteRecordValue(b, v);
            const QString file = QStringLiteral("%1-%2.JTN").arg(name, above ? QStringLiteral("high") : QStringLiteral("low"));
            ASSERT_TRUE(dm->SaveTuneToFile(false, path(file))) << dm->LastFileError.toStdString();
            // A value the save itself writes (traction control's limit) never reaches a file.
            if (quillon::test::ReadRecordValue(b) != v) continue;
            FillValid(77);
            ASSERT_TRUE(dm->LoadTuneFile(path(file))) << dm->LastFileError.toStdString();
            EXPECT_TRUE(dm->ReadTuneFromFile(false, false));
            EXPECT_TRUE(dm->LastFileError.isEmpty()) << dm->LastFileError.toStdString();
            EXPECT_TRUE(dm->LastFileNotice.contains(file)) << dm->LastFileNotice.toStdString();
            EXPECT_TRUE(quillon::gate::BreachList(dm->LastFileBreaches).contains(name)) << quillon::gate::BreachList(dm->LastFileBreaches).toStdString();
            EXPECT_TRUE(quillon::gate::BreachList(dm->LastFileBreaches).contains(QStringLiteral("holds %1").arg(v))) << quillon::gate::BreachList(dm->LastFileBreaches).toStdString();
            // The image holds what the file gave.
            EXPECT_EQ(quillon::test::ReadRecordValue(b), v);
            ++files;
        }
    }
    EXPECT_GT(files, 10);
}

// A tune holding a value no control gives opens holding it and tells it by name: a
// channel frequency divisor off the combo's list (68, between 67 and 69) on every
// model that has one, and a traction control rev limit other than 0 (which a save
// never writes, so the file is made here); every divisor the combo offers opens
// with nothing to tell.
TEST_F(TuneGateTest, ValuesNoControlGivesAreToldAtOpening)
{
    const uint32_t freq = qa::RowOf(qa::row_AuxOut3PWMFreq).Location - qa::kParamFirst;
    const uint32_t tc = qa::RowOf(qa::row_TCRevLimit).Location - qa::kParamFirst;
    for (const uint16_t model : {100, 140, 160, 161, 180}) {
        SCOPED_TRACE(model);
        PortAccess::SetModel(port(), model);
        FillValid(9);
        port().ParameterImage[freq] = 68;
        ASSERT_TRUE(dm->SaveTuneToFile(false, path("freq.JTN")));
        ExpectOpenedWithTheList(QStringLiteral("freq.JTN"), QStringLiteral("AuxOut3PWMFreq holds 68"));
        for (const uint16_t n : qa::kChannelFrequencyDivisors) {
            FillValid(9);
            port().ParameterImage[freq] = uint8_t(n);
            ASSERT_TRUE(dm->SaveTuneToFile(false, path("listed.JTN")));
            ASSERT_TRUE(dm->LoadTuneFile(path("listed.JTN")));
            EXPECT_TRUE(dm->ReadTuneFromFile(false, false));
            EXPECT_TRUE(dm->LastFileNotice.isEmpty()) << n << ": " << dm->LastFileNotice.toStdString();
        }
    }
    // Traction control's limit: the saved file's on-chip record rewritten to hold 3000.
    FillValid(9);
    ASSERT_TRUE(dm->SaveTuneToFile(false, path("tc.JTN")));
    {
        TClientDataSet file;
        file.LoadFromFile(path("tc.JTN"));
        ASSERT_TRUE(file.Locate("RecordType;RecID", QVariantList{"ECUONCHIP", 1}));
        QByteArray data = file.FieldByName("Data")->AsBytes();
        data[qsizetype(tc)] = char(3000 & 0xFF);
        data[qsizetype(tc) + 1] = char(3000 >> 8);
        file.Edit();
        file.FieldByName("Data")->SetAsBytes(data);
        file.Post();
        file.SaveToFile(path("tc.JTN"));
    }
    ExpectOpenedWithTheList(QStringLiteral("tc.JTN"), QStringLiteral("TCRevLimit holds 3000"));
}

// The rules beyond ranges: a falling axis opens as it is and is told, as a read of
// the ECU tells it; a translation record holding NaN is refused.
TEST_F(TuneGateTest, FallingAxesOpenWithTheListAndBrokenTranslationsAreRefused)
{
    FillValid(6);
    const qa::Row &rpm = qa::RowOf(qa::row_FuelRPM);
    for (uint32_t i = 0; i < 48; ++i) quillon::SetU16LE(port().MapImage, rpm.Location + 2 * i, uint16_t(500 + 250 * i));
    quillon::SetU16LE(port().MapImage, rpm.Location + 2 * 7, 400);
    ASSERT_TRUE(dm->SaveTuneToFile(false, path("falling.JTN")));
    ExpectOpenedWithTheList(QStringLiteral("falling.JTN"), QStringLiteral("FuelRPM [7] holds 400"));
    ASSERT_TRUE(dm->LoadTuneFile(path("falling.JTN")));
    ASSERT_TRUE(dm->ReadTuneFromFile(false, false));
    EXPECT_EQ(quillon::GetU16LE(port().MapImage, rpm.Location + 2 * 7), 400);

    namespace tr = quillon::translation;
    FillValid(7);
    const std::span<uint8_t> rec = dm->TranslationData().subspan(2 * tr::RecordSize, tr::RecordSize);
    rec[tr::OffActive] = 1;
    rec[tr::OffColumnCount] = 4;
    for (size_t q = 0; q < 4; ++q) {
        quillon::SetU16LE(rec, tr::OffDigitalValue + 2 * q, uint16_t(100 * (q + 1)));
        quillon::SetU32LE(rec, tr::OffTranslationValue + 4 * q, std::bit_cast<uint32_t>(float(q)));
    }
    ASSERT_TRUE(dm->SaveTuneToFile(false, path("sane-translation.JTN")));
    FillValid(8);
    ASSERT_TRUE(dm->LoadTuneFile(path("sane-translation.JTN")));
    EXPECT_TRUE(dm->ReadTuneFromFile(false, false)) << dm->LastFileError.toStdString();
    quillon::SetU32LE(rec, tr::OffTranslationValue + 4, std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN()));
    ASSERT_TRUE(dm->SaveTuneToFile(false, path("nan.JTN")));
    ExpectRefused(QStringLiteral("nan.JTN"), QStringLiteral("Translation 3 point 2 value holds nan"));
}

// A record whose size is not its block's and a model or version that is no byte
// (data shorter than its size: TuneFilesTest.StoredSizesOtherThanTheBlocksAreRefused).
TEST_F(TuneGateTest, RecordsOfTheWrongSizeAndModelsThatAreNoByteAreRefused)
{
    FillValid(9);
    ASSERT_TRUE(dm->SaveTuneToFile(false, path("good.JTN")));
    struct Case
    {
        const char *file;
        const char *type;
        const char *field;
        QVariant value;
        const char *expected;
    };
    const Case cases[] = {
        {"negative.JTN", "ECUONCHIP", "DataSize", -5, "DataSize -5 bytes where the block takes 1024"},
        {"short-size.JTN", "ECUONCHIP", "DataSize", 1023, "DataSize 1023 bytes"},
        {"long-size.JTN", "ECUOFFCHIP2", "DataSize", 19969, "DataSize 19969 bytes"},
        {"block3.JTN", "ECUONCHIP", "Datasize2", 0, "Datasize2 0 bytes"},
        {"model.JTN", "ECUONCHIP", "ECUModel", 1000000000, "ECUModel 1000000000"},
        {"model-negative.JTN", "ECUOFFCHIP3", "ECUModel", -1, "ECUModel -1"},
        {"trans.JTN", "ECUTRANS", "DataSize", 3072, "DataSize 3072 bytes where the block takes 4096"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        TClientDataSet ds;
        ds.LoadFromFile(path("good.JTN"));
        ASSERT_TRUE(ds.Locate("RecordType;RecID", QVariantList{QString::fromLatin1(c.type), 1}));
        ds.Edit();
        ds.FieldByName(QString::fromLatin1(c.field))->SetValue(c.value);
        ds.Post();
        ds.SaveToFile(path(c.file));
        ExpectRefused(QString::fromLatin1(c.file), QString::fromLatin1(c.expected));
    }
}

// A calibration file the check refuses leaves the work table and the dataset the
// next calibration save writes as they were.
TEST_F(TuneGateTest, ARefusedCalibrationFileChangesNothing)
{
    std::array<uint8_t, 42> held{}, hostile{};
    for (size_t i = 0; i < 21; ++i) {
        quillon::SetU16LE(held, 2 * i, uint16_t(100 + i));
        quillon::SetU16LE(hostile, 2 * i, 0xFFFF);
    }
    dm->SetCalibrationWorkTable(hostile);
    ASSERT_TRUE(dm->SaveCalibrationToFile(path("hostile.JCL")));
    dm->SetCalibrationWorkTable(held);
    ASSERT_TRUE(dm->SaveCalibrationToFile(path("held.JCL")));
    ASSERT_TRUE(dm->ReadCalibrationFromFile(path("held.JCL")));

    std::vector<uint8_t> seen;
    const auto refuse = [&](std::span<const uint8_t> b) {
        seen.assign(b.begin(), b.end());
        return QStringLiteral("a word outside the curve");
    };
    EXPECT_FALSE(dm->ReadCalibrationFromFile(path("hostile.JCL"), refuse));
    EXPECT_EQ(dm->LastFileError, QStringLiteral("a word outside the curve"));
    EXPECT_EQ(seen, Bytes(hostile)); // the check saw what the file would give
    EXPECT_EQ(dm->CalibrationWorkTable(), held);
    // The next save writes the held table, not the refused file's words.
    ASSERT_TRUE(dm->SaveCalibrationToFile(path("again.JCL")));
    dm->SetCalibrationWorkTable(hostile);
    ASSERT_TRUE(dm->ReadCalibrationFromFile(path("again.JCL")));
    EXPECT_EQ(dm->CalibrationWorkTable(), held);
    // A file the check takes loads.
    EXPECT_TRUE(dm->ReadCalibrationFromFile(path("hostile.JCL"), [](std::span<const uint8_t>) { return QString(); }));
    EXPECT_EQ(dm->CalibrationWorkTable(), hostile);
}

// A tune's translation records go through the record's whole schema: fields beyond
// the points, the points of a record that is off, values beyond what a grid takes.
TEST_F(TuneGateTest, TranslationRecordsOfATuneAreCheckedFieldByField)
{
    namespace tr = quillon::translation;
    const struct
    {
        const char *file;
        size_t record;
        size_t offset;
        std::vector<uint8_t> bytes;
        const char *expected;
    } cases[] = {
        {"mode.JTN", 0, 2, {99}, "Translation 1 mode holds 99"},
        {"active.JTN", 7, 1, {2}, "Translation 8 active holds 2"},
        {"name.JTN", 12, 3, {255}, "Translation 13 name length holds 255"},
        {"points.JTN", 15, 45, {200}, "Translation 16 points holds 200"},
        // 3e38 as a little-endian Single in point 1 of a record that is off with 3 points.
        {"value.JTN", 4, 45, {3}, "Translation 5 point 1 value holds 3e+38"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        FillValid(11);
        const std::span<uint8_t> rec = dm->TranslationData().subspan(c.record * tr::RecordSize, tr::RecordSize);
        std::copy(c.bytes.begin(), c.bytes.end(), rec.begin() + std::ptrdiff_t(c.offset));
        if (QLatin1String(c.file) == QLatin1String("value.JTN"))
            quillon::SetU32LE(rec, tr::OffTranslationValue, std::bit_cast<uint32_t>(3e38f));
        ASSERT_TRUE(dm->SaveTuneToFile(false, path(QLatin1String(c.file))));
        ExpectRefused(QLatin1String(c.file), QLatin1String(c.expected));
        // The message counts them and points to the list, which names every one.
        EXPECT_TRUE(dm->LastFileError.contains("listed in the window \"Values outside their records\""))
            << dm->LastFileError.toStdString();
        EXPECT_FALSE(dm->LastFileError.contains(QLatin1String(c.expected))) << dm->LastFileError.toStdString();
    }
}

// An on-chip record that gives none of the parameter block's bytes would leave the
// cleared block (no cylinders) in the image: refused, naming the file.
TEST_F(TuneGateTest, AnOnChipRecordWithoutItsDataIsRefused)
{
    FillValid(12);
    ASSERT_TRUE(dm->SaveTuneToFile(false, path("whole.JTN")));
    for (const auto &[size, data] : {std::pair{"DataSize", "Data"}}) {
        SCOPED_TRACE(data);
        TClientDataSet ds;
        ds.LoadFromFile(path("whole.JTN"));
        ASSERT_TRUE(ds.Locate("RecordType;RecID", QVariantList{QStringLiteral("ECUONCHIP"), 1}));
        ds.Edit();
        ds.FieldByName(QLatin1String(size))->Clear();
        ds.FieldByName(QLatin1String(data))->Clear();
        ds.Post();
        ds.SaveToFile(path("empty-onchip.JTN"));
        ExpectRefused(QStringLiteral("empty-onchip.JTN"), QStringLiteral("ECUONCHIP record holds nothing in %1").arg(QLatin1String(data)));
    }
}

// A tune's screen layouts go through the gauge record's schema, every slot of every
// screen, as a template's do: a gauge with 1e9 ticks in the ninth slot is refused.
TEST_F(TuneGateTest, ScreenLayoutsOfATuneGoThroughTheGaugeSchema)
{
    FillValid(13);
    const auto held = port().ConfigImage;
    for (const int screen : {0, 3, 7}) {
        for (const int slot : {0, 8}) {
            SCOPED_TRACE(testing::Message() << "screen " << screen << " slot " << slot);
            port().ConfigImage = held;
            const std::span<uint8_t> g = quillon::gauges::GaugeSlot(port().ConfigImage, screen, slot);
            ASSERT_FALSE(g.empty());
            TGaugeProperties r{};
            quillon::gauges::FillNewGaugeDefaults(r, GaugeTypeDial, 10, 10);
            quillon::gauges::StoreGauge(g, r);
            ASSERT_TRUE(dm->SaveTuneToFile(true, path("layout-good.JTN")));
            r.NumberofTicks = 1000000000;
            quillon::gauges::StoreGauge(g, r);
            ASSERT_TRUE(dm->SaveTuneToFile(true, path("layout.JTN")));
            // The last good value opens; one past it does not.
            r.NumberofTicks = 1000;
            quillon::gauges::StoreGauge(g, r);
            ASSERT_TRUE(dm->SaveTuneToFile(true, path("layout-top.JTN")));
            r.NumberofTicks = 1001;
            quillon::gauges::StoreGauge(g, r);
            ASSERT_TRUE(dm->SaveTuneToFile(true, path("layout-past.JTN")));

            ASSERT_TRUE(dm->LoadTuneFile(path("layout-good.JTN")));
            ASSERT_TRUE(dm->ReadTuneFromFile(true, false)) << dm->LastFileError.toStdString();
            const auto good = port().ConfigImage;
            ASSERT_TRUE(dm->LoadTuneFile(path("layout-top.JTN")));
            EXPECT_TRUE(dm->ReadTuneFromFile(true, false)) << dm->LastFileError.toStdString();
            for (const char *file : {"layout.JTN", "layout-past.JTN"}) {
                ASSERT_TRUE(dm->LoadTuneFile(path("layout-good.JTN")));
                ASSERT_TRUE(dm->ReadTuneFromFile(true, false));
                ASSERT_TRUE(dm->LoadTuneFile(path(QLatin1String(file))));
                EXPECT_FALSE(dm->ReadTuneFromFile(true, false));
                EXPECT_TRUE(dm->LastFileError.contains(QLatin1String(file))) << dm->LastFileError.toStdString();
                EXPECT_TRUE(dm->LastFileError.contains(QStringLiteral("screen %1, gauge %2: NumberofTicks").arg(screen).arg(slot + 1)))
                    << dm->LastFileError.toStdString();
                EXPECT_TRUE(port().ConfigImage == good);
            }
        }
    }
}

// A refused tune on a fresh start changes nothing: not the link's identity, not the
// screens' model, not the load sources they were told of.
TEST_F(TuneGateTest, ARefusedTuneOnAFreshStartChangesNothing)
{
    namespace tr = quillon::translation;
    // The hostile tune, written by another data module.
    {
        TDMVyk1 other(nullptr, dir.path());
        LoopbackLink(other);
        other.ComPort1->VersionBlockImage[0] = 80;
        other.ComPort1->VersionBlockImage[1] = 7;
        other.ComPort1->InitUnitVersion();
        other.ComPort1->ParameterImage[TDMVyk1::LocLoadSource1 - TVykComPort::ParameterFirstLoc] = 3;
        other.TranslationData()[tr::OffTranslationMode] = 99;
        ASSERT_TRUE(other.SaveTuneToFile(false, path("odd.JTN"))) << other.LastFileError.toStdString();
    }
    const uint16_t model = port().ECUModel(), version = port().ECUVersion();
    const float milliVolts = port().MilliVoltCalc;
    const auto image = port().ParameterImage;
    int changes = 0;
    const auto chained = port().OnChangeECU;
    port().OnChangeECU = [&](uint16_t m, uint8_t v) {
        ++changes;
        if (chained) chained(m, v);
    };
    ASSERT_TRUE(dm->LoadTuneFile(path("odd.JTN")));
    EXPECT_FALSE(dm->ReadTuneFromFile(false, false));
    EXPECT_TRUE(dm->LastFileError.contains("odd.JTN")) << dm->LastFileError.toStdString();
    EXPECT_EQ(port().ECUModel(), model);
    EXPECT_EQ(port().ECUVersion(), version);
    EXPECT_EQ(port().MilliVoltCalc, milliVolts);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(port().ParameterImage == image);
}

} // namespace tune_gate_test_cases
