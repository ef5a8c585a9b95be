// The image gate on the ways into the ECU image: a tune file with one value outside
// its parameter's record is refused with its name and changes nothing; a record of
// the wrong size or an ECU model that is no byte is refused; a refused calibration
// file leaves the work table and the file the next save writes as they were.

#include "ShellTestUtil.h"

#include <array>
#include <bit>
#include <limits>
#include <random>
#include <vector>

#include "ByteCodec.h"
#include "RecordImage.h"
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
        EXPECT_TRUE(dm->LastFileError.contains(expected)) << dm->LastFileError.toStdString();
        EXPECT_TRUE(Take() == before);
        // The tune the next save writes is still the held one.
        EXPECT_EQ(dm->DataTable.get(), held);
    }
};

// Generated from the records: for every setting, cell table and axis whose record is
// narrower than its kind, a tune holding one value one past an end is refused.
TEST_F(TuneGateTest, ATuneWithOneValueOutsideItsRecordIsRefusedAndChangesNothing)
{
    int files = 0;
    for (const qa::Row &r : qa::kRows) {
        if (!qa::HasImage(r) || r.kind == qa::Kind::PC) continue;
        const qa::RawRange range = qa::RangeOf(r);
        if (range == qa::KindRange(r)) continue;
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
            ExpectRefused(file, QStringLiteral("%1").arg(name));
            EXPECT_TRUE(dm->LastFileError.contains(QStringLiteral("holds %1").arg(v))) << dm->LastFileError.toStdString();
            ++files;
        }
    }
    EXPECT_GT(files, 10);
}

// The rules beyond ranges: a falling axis and a translation record holding NaN.
TEST_F(TuneGateTest, FallingAxesAndBrokenTranslationsAreRefused)
{
    FillValid(6);
    const qa::Row &rpm = qa::RowOf(qa::row_FuelRPM);
    for (uint32_t i = 0; i < 48; ++i) quillon::SetU16LE(port().MapImage, rpm.Location + 2 * i, uint16_t(500 + 250 * i));
    quillon::SetU16LE(port().MapImage, rpm.Location + 2 * 7, 400);
    ASSERT_TRUE(dm->SaveTuneToFile(false, path("falling.JTN")));
    ExpectRefused(QStringLiteral("falling.JTN"), QStringLiteral("FuelRPM [7] holds 400"));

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

} // namespace tune_gate_test_cases
