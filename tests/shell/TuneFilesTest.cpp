/*
 * Exercises how the data module saves and reads tune, template, target air/fuel and calibration
 * files, and which files it refuses. The TuneFilesTest fixture fills the port's images with seeded
 * noise through FillImages, copies them with Take and compares copies with ExpectSame. A tune goes
 * through two steps in a fixed order: LoadTuneFile puts the file into the module's dataset, then
 * ReadTuneFromFile copies that dataset into the images. SaveAndReload chains these steps after a
 * save. MakeTable, AddRecord and RawWriter build files by hand so that sizes, field kinds and
 * flags can be set to values a save never writes. Most refusal cases check three things:
 * LastFileError names the file, the images are unchanged, and the held datasets are unchanged.
 */
#include "ShellTestUtil.h"

#include <QDir>
#include <QFile>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>
#include <random>
#include <vector>

#include "ChildProcess.h"
#include "GaugeRecord.h"
#include "DataContainer.h"
#include "RecordImage.h"

// The cases and helpers of this file in a namespace of their own: files of a folder are
// compiled together, and the files beside this one have helpers of the same names.
namespace tune_files_test_cases {

namespace {

// The same seed always yields the same bytes, because only the low byte of each Mersenne Twister
// draw is kept. The forwarding reference accepts arrays, vectors and temporary spans alike, since
// the helper only iterates.
template <class C> void FillRandom(C &&bytes, uint32_t seed)
{
    std::mt19937 rng(seed);
    for (auto &b : bytes) b = uint8_t(rng());
}

// Random layouts whose gauges keep to the gauge record's schema (a template with one
// out of range is refused).
void FillRandomLayouts(std::span<uint8_t> config, uint32_t seed)
{
    // The noise comes first and is then overwritten slot by slot. Each form's gauge area of
    // ConfigScreenStride bytes, starting at GaugePropertiesOffset(form, 0), is passed to
    // RepairGaugeSlots.
    FillRandom(config, seed);
    for (size_t form = 0; form < ConfigFormCount; ++form)
        quillon::gauges::RepairGaugeSlots(config.subspan(GaugePropertiesOffset(form, 0), ConfigScreenStride));
}

// Copies a span into a vector so that EXPECT_EQ compares contents and can print both sides when
// they differ.
std::vector<uint8_t> Copy(std::span<const uint8_t> s) { return {s.begin(), s.end()}; }

// An unopenable file yields an empty array, so a missing file and an empty file read the same
// here. The before/after comparisons rely only on equality.
QByteArray FileBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate makes a shorter payload replace the old file completely. When the open fails,
// ASSERT_TRUE returns only from this helper, and the failure is still recorded for the test.
void WriteBytes(const QString &name, const QByteArray &data)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A client dataset with the record schema; with blobs the data fields keep the exact
// length they are given, as a file written elsewhere may.
std::unique_ptr<TClientDataSet> MakeTable(bool tune, bool blobs = false)
{
    // Each call returns a fresh dataset that the caller owns.
    auto ds = std::make_unique<TClientDataSet>();
    TDMVyk1::DefineTuneFields(ds->FieldDefs(), tune);
    // Only ftBytes fields are changed to unsized blobs, which keeps every other field of the
    // record schema as DefineTuneFields made it.
    if (blobs)
        for (auto &d : ds->FieldDefs().Items())
            if (d.DataType == ftBytes) { d.DataType = ftBlob; d.Size = 0; }
    ds->CreateDataSet();
    return ds;
}

// Fills only these seven fields and leaves the rest null. RecID is always 1, and the model and
// version default to 80 and 7.
void AddRecord(TDataSet &ds, const QString &type, int softwareVersion, int size, const QByteArray &data,
               int model = 80, int version = 7)
{
    ds.Append();
    ds.FieldByName("RecordType")->SetAsString(type);
    ds.FieldByName("RecID")->SetAsInteger(1);
    ds.FieldByName("ECUModel")->SetAsInteger(model);
    ds.FieldByName("ECUVersion")->SetAsInteger(version);
    ds.FieldByName("SoftwareVersion")->SetAsInteger(softwareVersion);
    ds.FieldByName("DataSize")->SetAsInteger(size);
    ds.FieldByName("Data")->SetAsBytes(data);
    ds.Post();
}

// Saves every field with the kind and flags its definition has; the dataset's own
// writer leaves calculated fields out.
struct RawWriter : TClientDataSet
{
    // Every field index and the current row order go to WriteContainer with the client dataset
    // magic. Calculated and lookup fields therefore reach the file, which
    // DataFieldsMustBePlainStoredFields needs.
    void SaveAllFields(const QString &fileName)
    {
        quillon::ContainerWriteJob job;
        job.defs = &FieldDefs();
        job.indexDefs = &IndexDefs();
        job.store = &Store();
        for (int i = 0; i < FieldDefs().Count(); ++i) job.fields.push_back(i);
        job.rows = Order();
        quillon::WriteContainer(fileName, quillon::kClientDataSetMagic, job);
    }
};

} // namespace

class TuneFilesTest : public DataModuleTest
{
protected:
    // The auto-tune image is 3072 bytes, the same size the target air/fuel record carries as its
    // DataSize.
    void SetAutoTune(uint32_t seed)
    {
        std::array<uint8_t, 3072> b{};
        FillRandom(b, seed);
        dm->SetAutoTuneImage(b);
    }
    // The 42 calibration bytes are the 21 words that LoadedCalibrationWords reports after a full
    // calibration file is read.
    void SetCalibration(uint32_t seed)
    {
        std::array<uint8_t, 42> b{};
        FillRandom(b, seed);
        dm->SetCalibrationWorkTable(b);
    }
    // Every file the tests write lives in the fixture's folder, so no test touches files outside
    // it.
    QString path(const char *name) const { return dir.filePath(name); }

    // Images filled with noise, inside the parameter records, with settings the loader
    // would repair kept in range.
    void FillImages(uint32_t seed)
    {
        // Each image gets its own seed (seed to seed + 7), so no two images share the same noise,
        // and a block read into the wrong image would show.
        FillRandom(port().ParameterImage, seed);
        FillRandom(port().OnChipBlock2Image, seed + 1);
        FillRandom(port().OnChipBlock3Image, seed + 2);
        FillRandom(port().MapImage, seed + 3);
        FillRandom(port().ConfigImage, seed + 4);
        FillRandom(dm->TranslationData(), seed + 5);
        FillRandom(dm->AuxNotesImage(), seed + 6);
        SetAutoTune(seed + 7);
        quillon::test::KeepToRecords(port());
        // The layouts' gauges inside the gauge record's schema, which a tune's layouts
        // are held to as a template's are.
        for (size_t form = 0; form < ConfigFormCount; ++form)
            quillon::gauges::RepairGaugeSlots(std::span<uint8_t>(port().ConfigImage).subspan(GaugePropertiesOffset(form, 0), ConfigScreenStride));
        // These fixed values sit inside the ranges tested in RepairsAtTheirBoundaries (tooth at
        // most 60, timing 100 with four igniters, capacity and injector flow at most 20000). The
        // loader's repairs therefore leave a reloaded tune exactly as saved.
        param(TDMVyk1::LocStaticTooth) = 36;
        param(TDMVyk1::LocNumberOfIgniters) = 4;
        param(TDMVyk1::LocNumberOfCylinders) = 4;
        setParamWord(TDMVyk1::LocStaticTiming, 100);
        setParamWord(TDMVyk1::LocEngCapacity, 1998);
        setParamWord(TDMVyk1::LocInjCCPerMin, 550);
    }

    struct Snapshot
    {
        // One byte vector per image, compared field by field in ExpectSame.
        std::vector<uint8_t> param, blk2, blk3, map, config, trans, notes, autotune;
    };
    Snapshot Take()
    {
        // Only the first 64000 bytes of the map image are copied, in both Take and the round-trip
        // comparison.
        return {Copy(port().ParameterImage), Copy(port().OnChipBlock2Image), Copy(port().OnChipBlock3Image),
                Copy(std::span<const uint8_t>(port().MapImage).first(64000)), Copy(port().ConfigImage),
                Copy(dm->TranslationData()), Copy(dm->AuxNotesImage()), Copy(dm->AutoTuneImage())};
    }
    // With withConfig false the layout image is left out of the comparison.
    void ExpectSame(const Snapshot &a, const Snapshot &b, bool withConfig = true)
    {
        EXPECT_EQ(a.param, b.param);
        EXPECT_EQ(a.blk2, b.blk2);
        EXPECT_EQ(a.blk3, b.blk3);
        EXPECT_EQ(a.map, b.map);
        if (withConfig) {
            EXPECT_EQ(a.config, b.config);
        }
        EXPECT_EQ(a.trans, b.trans);
        EXPECT_EQ(a.notes, b.notes);
        EXPECT_EQ(a.autotune, b.autotune);
    }

    // Saves the tune, then loads it back over noise.
    bool SaveAndReload(const char *name, bool saveConfig, bool readConfig, bool tuneOnly = false)
    {
        EXPECT_TRUE(dm->SaveTuneToFile(saveConfig, path(name))) << dm->LastFileError.toStdString();
        // Noise between the save and the load ensures every byte checked afterwards came from the
        // file, not from what the images held before. It also resets the fixed parameters of
        // FillImages.
        FillImages(999);
        EXPECT_TRUE(dm->LoadTuneFile(path(name))) << dm->LastFileError.toStdString();
        return dm->ReadTuneFromFile(readConfig, tuneOnly);
    }
};

TEST_F(TuneFilesTest, TuneRoundTripRestoresEveryImageByte)
{
    FillImages(1);
    // The flag is set first so that the check below shows the save clears it.
    port().SetECUUpdated(true);
    ASSERT_TRUE(dm->SaveTuneToFile(true, path("a.JTN")));
    EXPECT_FALSE(port().ECUUpdated());
    const Snapshot saved = Take(); // after the save's rev-limit caps

    FillImages(999);
    // A second module on the same folder starts with none of dm's state, so the file alone must
    // carry every image.
    TDMVyk1 other(nullptr, dir.path()); // a fresh program opens the file
    LoopbackLink(other);
    ASSERT_TRUE(other.LoadTuneFile(path("a.JTN"))) << other.LastFileError.toStdString();
    EXPECT_TRUE(other.ReadTuneFromFile(true, false));
    // Reading a whole tune marks the images as read, as a read from an ECU would.
    EXPECT_TRUE(other.ComPort1->AlreadyReadFromECU);
    // Parameter locations start at 3072, so location L sits at index L - 3072 of ParameterImage.
    // The same offset appears in the injector-scale checks below.
    EXPECT_EQ(Copy(other.ComPort1->ParameterImage), saved.param);
    EXPECT_EQ(Copy(other.ComPort1->OnChipBlock2Image), saved.blk2);
    EXPECT_EQ(Copy(other.ComPort1->OnChipBlock3Image), saved.blk3);
    EXPECT_EQ(Copy(std::span<const uint8_t>(other.ComPort1->MapImage).first(64000)), saved.map);
    EXPECT_EQ(Copy(other.ComPort1->ConfigImage), saved.config);
    EXPECT_EQ(Copy(other.TranslationData()), saved.trans);
    EXPECT_EQ(Copy(other.AuxNotesImage()), saved.notes);
    EXPECT_EQ(Copy(other.AutoTuneImage()), saved.autotune);
    EXPECT_EQ(other.LoadedInjectScale1, saved.param[TDMVyk1::LocInjectorScale - 3072]);
    EXPECT_EQ(other.LoadedInjectScale2, saved.param[TDMVyk1::LocInjectorScale2 - 3072]);
    // No ECU attached: the version block takes the tune's model and version.
    EXPECT_EQ(other.ComPort1->VersionBlockImage[0], uint8_t(port().ECUModel()));
    EXPECT_EQ(other.ComPort1->VersionBlockImage[1], uint8_t(port().ECUVersion()));
    EXPECT_EQ(other.ComPort1->VersionBlockTail[0], uint8_t(port().ECUModel()));
    EXPECT_EQ(other.ComPort1->VersionBlockTail[1], uint8_t(port().ECUVersion()));
    EXPECT_EQ(other.ComPort1->FileECUModel(), port().ECUModel());

    // Saved again, the file has one record of each type.
    ASSERT_TRUE(dm->SaveTuneToFile(true, path("a.JTN")));
    TClientDataSet file;
    file.LoadFromFile(path("a.JTN"));
    // Nine records are expected when the layout is saved; TuneWithoutLayout finds eight when it is
    // not.
    EXPECT_EQ(file.RecordCount(), 9);
    ASSERT_TRUE(file.Locate("RecordType;RecID", QVariantList{"ECUCONFIG", 1}));
    // The layout is split over two data fields: 32768 + 23552 = 56320 bytes, the size of the
    // zeroed layout checked in TuneWithoutLayout.
    EXPECT_EQ(file.FieldByName("DataSize")->AsInteger(), 32768);
    EXPECT_EQ(file.FieldByName("Datasize1")->AsInteger(), 23552);
    EXPECT_EQ(file.FieldByName("SoftwareVersion")->AsInteger(), 2);
    EXPECT_EQ(file.FieldByName("DataVersion")->AsInteger(), 1);
    ASSERT_TRUE(file.Locate("RecordType;RecID", QVariantList{"ECUONCHIP", 1}));
    EXPECT_EQ(file.FieldByName("Datasize1")->AsInteger(), 1078);
    EXPECT_EQ(file.FieldByName("ECUModel")->AsInteger(), port().ECUModel());
}

// Layout handling depends on both flags. A file without a layout record clears the layout when it
// is read with readConfig, and leaves the layout untouched when read without.
TEST_F(TuneFilesTest, TuneWithoutLayout)
{
    FillImages(2);
    const auto config = Copy(port().ConfigImage);
    // Saved without the layout and read with it: the layout is cleared.
    const bool found = SaveAndReload("n.JTN", false, true);
    EXPECT_TRUE(found);
    // 56320 zero bytes is the whole layout image: the two layout fields of 32768 and 23552 bytes.
    EXPECT_EQ(Copy(port().ConfigImage), std::vector<uint8_t>(56320, 0));
    // Read without the layout: the layout stays as it is.
    FillRandom(port().ConfigImage, 77);
    const auto before = Copy(port().ConfigImage);
    dm->ReadTuneFromFile(false, false);
    EXPECT_EQ(Copy(port().ConfigImage), before);
    // This confirms that the noise written just above differs from the original layout, so the
    // equality with before really shows the read left the layout alone.
    EXPECT_NE(before, config);
    TClientDataSet file;
    file.LoadFromFile(path("n.JTN"));
    EXPECT_EQ(file.RecordCount(), 8);
}

TEST_F(TuneFilesTest, TuneOnlyLeavesTheParameterBlockCleared)
{
    FillImages(3);
    const Snapshot saved = Take();
    // With tuneOnly set, ReadTuneFromFile returns false. The map and translations are still read
    // from the file, while the parameter block ends up as zeros.
    EXPECT_FALSE(SaveAndReload("t.JTN", true, false, true));
    std::vector<uint8_t> cleared(1024, 0);
    // A stored tooth of 0 is repaired to 1, as the "tooth 0" case in RepairsAtTheirBoundaries
    // shows, so this one byte is not zero.
    cleared[TDMVyk1::LocStaticTooth - 3072] = 1; // the tooth repair still runs
    EXPECT_EQ(Copy(port().ParameterImage), cleared);
    EXPECT_EQ(Copy(std::span<const uint8_t>(port().MapImage).first(64000)), saved.map);
    EXPECT_EQ(Copy(dm->TranslationData()), saved.trans);
}

TEST_F(TuneFilesTest, RestrictionTableForEveryLevel)
{
    struct Case { uint8_t level; uint16_t soft, softA; };
    // Each level maps to a cap: 210 and 211 give 5600, 220 gives 5800, 230 gives 6000, and 221 and
    // 231 give 6250. Level 0 and the unlisted level 232 both fall back to 5600.
    for (const Case c : {Case{210, 5600, 5600}, Case{211, 5600, 5600}, Case{220, 5800, 5800},
                         Case{221, 6250, 6250}, Case{230, 6000, 6000}, Case{231, 6250, 6250},
                         Case{0, 5600, 5600}, Case{232, 5600, 5600}}) {
        SCOPED_TRACE(int(c.level));
        PortAccess::SetRestrictionLevel(port(), c.level);
        // Both soft limits start at 9000, above every cap, so each is lowered to its level's cap.
        // The TC limit of 7000 is expected to be saved as 0.
        setParamWord(TDMVyk1::LocSoftRevlimit, 9000);
        setParamWord(TDMVyk1::LocSoftRevlimitA, 9000);
        setParamWord(TDMVyk1::LocTCRevLimit, 7000);
        ASSERT_TRUE(dm->SaveTuneToFile(false, path("r.JTN")));
        EXPECT_EQ(paramWord(TDMVyk1::LocSoftRevlimit), c.soft);
        EXPECT_EQ(paramWord(TDMVyk1::LocSoftRevlimitA), c.softA);
        EXPECT_EQ(paramWord(TDMVyk1::LocTCRevLimit), 0);
        TClientDataSet file;
        file.LoadFromFile(path("r.JTN"));
        ASSERT_TRUE(file.Locate("RecordType;RecID", QVariantList{"ECUONCHIP", 1}));
        // The on-chip record carries the restriction level in Features1 with Features2 at 0, while
        // the translation record's Features1 stays 0.
        EXPECT_EQ(file.FieldByName("Features1")->AsInteger(), c.level);
        EXPECT_EQ(file.FieldByName("Features2")->AsInteger(), 0);
        ASSERT_TRUE(file.Locate("RecordType;RecID", QVariantList{"ECUTRANS", 1}));
        EXPECT_EQ(file.FieldByName("Features1")->AsInteger(), 0);
        // The saved parameter block carries the caps.
        const QByteArray data = file.Locate("RecordType;RecID", QVariantList{"ECUONCHIP", 1})
                                    ? file.FieldByName("Data")->AsBytes() : QByteArray();
        // The offset is taken from ParameterFirstLoc, and the word is read low byte first:
        // data[soft] is the low byte and data[soft + 1] the high byte.
        const qsizetype soft = TDMVyk1::LocSoftRevlimit - TVykComPort::ParameterFirstLoc;
        EXPECT_EQ(uint8_t(data[soft + 1]) << 8 | uint8_t(data[soft]), c.soft);
    }
}

// A saved tune holds the tuner's rev limits under the level's caps: a limit above its
// cap is lowered to it, a blank one takes it, one at or under it stays.
TEST_F(TuneFilesTest, SavingCapsRevLimitsAndNeverRaisesThem)
{
    struct Level { uint8_t level; uint16_t warm, cold; };
    const Level levels[] = {{210, 5600, 5600}, {211, 5600, 5600}, {220, 5800, 5800}, {221, 6250, 6250},
                            {230, 6000, 6000}, {231, 6250, 6250}, {0, 5600, 5600}};
    for (const Level &l : levels) {
        PortAccess::SetRestrictionLevel(port(), l.level);
        // For k = 0..3 the warm limit takes v[k] and the cold limit v[(k + 1) % 4]. Over the four
        // rounds each limit meets the cap, one under, one over and blank, and the two limits never
        // hold the same kind of value in a round.
        for (int k = 0; k < 4; ++k) {
            // At the cap, one under, one over, blank: each limit meets every one.
            const auto value = [k](uint16_t Cap, int Shift) {
                const uint16_t v[] = {Cap, uint16_t(Cap - 1), uint16_t(Cap + 1), 0};
                return v[(k + Shift) % 4];
            };
            const uint16_t warm = value(l.warm, 0), cold = value(l.cold, 1);
            SCOPED_TRACE(testing::Message() << "level " << int(l.level) << ", warm " << warm << ", cold " << cold);
            setParamWord(TDMVyk1::LocSoftRevlimit, warm);
            setParamWord(TDMVyk1::LocSoftRevlimitA, cold);
            ASSERT_TRUE(dm->SaveTuneToFile(false, path("c.JTN")));
            // For example, at level 220 with cap 5800: 5801 becomes 5800, 0 becomes 5800, 5799
            // stays 5799, and 5800 stays 5800.
            const auto held = [](uint16_t v, uint16_t Cap) { return v == 0 || v > Cap ? Cap : v; };
            EXPECT_EQ(paramWord(TDMVyk1::LocSoftRevlimit), held(warm, l.warm));
            EXPECT_EQ(paramWord(TDMVyk1::LocSoftRevlimitA), held(cold, l.cold));
            // The file holds what the image holds.
            TClientDataSet file;
            file.LoadFromFile(path("c.JTN"));
            ASSERT_TRUE(file.Locate("RecordType;RecID", QVariantList{"ECUONCHIP", 1}));
            const QByteArray data = file.FieldByName("Data")->AsBytes();
            const qsizetype at = TDMVyk1::LocSoftRevlimit - TVykComPort::ParameterFirstLoc;
            // Reads the saved word low byte first, as in RestrictionTableForEveryLevel, and
            // expects it to equal the image.
            EXPECT_EQ(uint8_t(data[at + 1]) << 8 | uint8_t(data[at]), held(warm, l.warm));
        }
    }
}

TEST_F(TuneFilesTest, RepairsAtTheirBoundaries)
{
    struct Case { const char *what; uint32_t loc; bool word; int stored, loaded; int igniters, cylinders; };
    // The boundaries traced here: a tooth of 0 or above 60 loads as 1. A capacity above 20000
    // loads as 2000, and an injector flow above 20000 loads as 400. Timing is capped at 3600 with
    // two igniters and 300 with one, but is kept at 3601 with four igniters on four cylinders.
    const Case cases[] = {
        {"tooth 0", TDMVyk1::LocStaticTooth, false, 0, 1, 4, 4},
        {"tooth 60", TDMVyk1::LocStaticTooth, false, 60, 60, 4, 4},
        {"tooth 61", TDMVyk1::LocStaticTooth, false, 61, 1, 4, 4},
        {"capacity 20000", TDMVyk1::LocEngCapacity, true, 20000, 20000, 4, 4},
        {"capacity 20001", TDMVyk1::LocEngCapacity, true, 20001, 2000, 4, 4},
        {"injector 20000", TDMVyk1::LocInjCCPerMin, true, 20000, 20000, 4, 4},
        {"injector 20001", TDMVyk1::LocInjCCPerMin, true, 20001, 400, 4, 4},
        {"timing 3601 wasted spark", TDMVyk1::LocStaticTiming, true, 3601, 3600, 2, 4},
        {"timing 3600 wasted spark", TDMVyk1::LocStaticTiming, true, 3600, 3600, 2, 4},
        {"timing 3601 per cylinder", TDMVyk1::LocStaticTiming, true, 3601, 3601, 4, 4},
        {"timing 301 one igniter", TDMVyk1::LocStaticTiming, true, 301, 300, 1, 4},
        {"timing 300 one igniter", TDMVyk1::LocStaticTiming, true, 300, 300, 1, 4},
        // (A two-cylinder engine is no count the set-up offers: its record refuses it.)
        {"timing 3700 two igniters of four", TDMVyk1::LocStaticTiming, true, 3700, 3600, 2, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same images, so no repair carries over from the case before.
        FillImages(4);
        param(TDMVyk1::LocNumberOfIgniters) = uint8_t(c.igniters);
        param(TDMVyk1::LocNumberOfCylinders) = uint8_t(c.cylinders);
        // Word parameters are written with setParamWord, byte parameters directly. The check below
        // reads them back the same way.
        if (c.word) setParamWord(c.loc, uint16_t(c.stored));
        else param(c.loc) = uint8_t(c.stored);
        ASSERT_TRUE(SaveAndReload("rep.JTN", false, false));
        EXPECT_EQ(c.word ? paramWord(c.loc) : param(c.loc), c.loaded);
    }
}

TEST_F(TuneFilesTest, InjectorScalesFollowTheEcuVersion)
{
    // An attached ECU keeps its identity while tunes of other versions are loaded.
    auto attach = [this](uint8_t model, uint8_t version) {
        // Being attached, the port keeps its own model and version. A loaded tune's version
        // therefore does not replace it, as the check of ECUVersion() below shows.
        PortAccess::SetAttached(port(), true);
        port().VersionBlockImage[0] = model;
        port().VersionBlockImage[1] = version;
        PortAccess::SetModel(port(), model);
        PortAccess::SetVersion(port(), version);
    };
    FillImages(5);
    // Stored under version 6 as 12 and 25, and under version 7 (below) as 120 and 250. These are
    // the two sides of the tenfold scaling checked in InjectorScaleFixes.
    param(TDMVyk1::LocInjectorScale) = 12;
    param(TDMVyk1::LocInjectorScale2) = 25;
    attach(80, 6);
    ASSERT_TRUE(dm->SaveTuneToFile(false, path("v6.JTN")));
    param(TDMVyk1::LocInjectorScale) = 120;
    param(TDMVyk1::LocInjectorScale2) = 250;
    attach(80, 7);
    ASSERT_TRUE(dm->SaveTuneToFile(false, path("v7.JTN")));

    // A version-6 tune read into an attached version-7 port has its scales multiplied by ten: 12
    // becomes 120 and 25 becomes 250.
    ASSERT_TRUE(dm->LoadTuneFile(path("v6.JTN")));
    dm->ReadTuneFromFile(false, false);
    EXPECT_EQ(port().ECUVersion(), 7);
    EXPECT_EQ(param(TDMVyk1::LocInjectorScale), 120);
    EXPECT_EQ(param(TDMVyk1::LocInjectorScale2), 250);
    EXPECT_EQ(dm->LoadedInjectScale1, 120);

    attach(80, 6);
    // The reverse: a version-7 tune read into an attached version-6 port has 120 divided down to
    // 12 and 250 to 25.
    ASSERT_TRUE(dm->LoadTuneFile(path("v7.JTN")));
    dm->ReadTuneFromFile(false, false);
    EXPECT_EQ(param(TDMVyk1::LocInjectorScale), 12);
    EXPECT_EQ(param(TDMVyk1::LocInjectorScale2), 25);

    // Same generation, or models from 100: the tune's scales stay.
    ASSERT_TRUE(dm->LoadTuneFile(path("v6.JTN")));
    dm->ReadTuneFromFile(false, false);
    EXPECT_EQ(param(TDMVyk1::LocInjectorScale), 12);
    // No LoadTuneFile call here, so ReadTuneFromFile reads v6.JTN again from the dataset already
    // loaded, now against model 161.
    attach(161, 20);
    dm->ReadTuneFromFile(false, false);
    EXPECT_EQ(param(TDMVyk1::LocInjectorScale), 12);
    PortAccess::SetAttached(port(), false);
}

TEST_F(TuneFilesTest, OfflineTunesKeepTheirOwnInjectorScales)
{
    // With no ECU attached, an opened tune becomes the image's identity, so its scales
    // must stay in its own generation whatever tune was open before; saved again and
    // reopened, nothing has changed.
    auto save = [this](const char *name, uint16_t version, uint8_t a, uint8_t b) {
        // Refilling first means each saved file differs only in version and scales from what the
        // lambda sets. No port is attached, so the model and version set here become the file's
        // identity.
        FillImages(11);
        PortAccess::SetModel(port(), 80);
        PortAccess::SetVersion(port(), version);
        param(TDMVyk1::LocInjectorScale) = a;
        param(TDMVyk1::LocInjectorScale2) = b;
        ASSERT_TRUE(dm->SaveTuneToFile(false, path(name)));
    };
    save("off7.JTN", 7, 120, 250);
    save("off6.JTN", 6, 12, 25);

    struct Case { const char *first, *second; uint8_t a, b; uint16_t version; };
    // Each case opens one tune and then the other, and expects the second file's own version and
    // scales. A scale left over from the first file, or rescaled from it, would show.
    for (const Case c : {Case{"off7.JTN", "off6.JTN", 12, 25, 6}, Case{"off6.JTN", "off7.JTN", 120, 250, 7}}) {
        SCOPED_TRACE(c.second);
        // A fresh module per case, so the order of opening in one case cannot affect the next.
        TDMVyk1 fresh(nullptr, dir.path());
        LoopbackLink(fresh);
        ASSERT_FALSE(fresh.ComPort1->UnitAttached());
        ASSERT_TRUE(fresh.LoadTuneFile(path(c.first)));
        ASSERT_TRUE(fresh.ReadTuneFromFile(false, false));
        ASSERT_TRUE(fresh.LoadTuneFile(path(c.second)));
        ASSERT_TRUE(fresh.ReadTuneFromFile(false, false));
        EXPECT_EQ(fresh.ComPort1->ECUVersion(), c.version);
        const auto scale = [&fresh](uint32_t loc) { return fresh.ComPort1->ParameterImage[loc - 3072]; };
        EXPECT_EQ(scale(TDMVyk1::LocInjectorScale), c.a);
        EXPECT_EQ(scale(TDMVyk1::LocInjectorScale2), c.b);
        EXPECT_EQ(fresh.LoadedInjectScale1, c.a);

        // Saving the reopened tune and reading it in yet another module shows the scale is written
        // back unchanged.
        ASSERT_TRUE(fresh.SaveTuneToFile(false, path("again.JTN")));
        TDMVyk1 other(nullptr, dir.path());
        LoopbackLink(other);
        ASSERT_TRUE(other.LoadTuneFile(path("again.JTN")));
        ASSERT_TRUE(other.ReadTuneFromFile(false, false));
        EXPECT_EQ(other.ComPort1->ParameterImage[TDMVyk1::LocInjectorScale - 3072], c.a);
    }
}

TEST_F(TuneFilesTest, OldLayoutTranslationsAreConverted)
{
    // The old layout holds six 512-byte translation records in 3072 bytes. The converted layout
    // holds 256 bytes per record, so six records fill the first 1536 bytes.
    QByteArray old(3072, 0);
    FillRandom(std::span<uint8_t>(reinterpret_cast<uint8_t *>(old.data()), size_t(old.size())), 6);
    for (int r = 0; r < 6; ++r) {
        old[r * 512 + 1] = 0;  // switched off: its noise is no table the gate would take
        old[r * 512 + 2] = char(r % 3); // a mode a record takes
        old[r * 512 + 3] = 30; // a 30-character name, cut to 25
        old[r * 512 + 35] = 5;
        // Record r is given r points in use. The loop below fills exactly that many 4-byte values
        // from offset 186.
        old[r * 512 + 45] = char(r); // points in use of a record that is off
        // Finite operands and values of the points in use.
        for (const int at : {468, 472}) std::memcpy(old.data() + r * 512 + at, "\0\0\xC0\x3F", 4);
        for (int q = 0; q < r; ++q) std::memcpy(old.data() + r * 512 + 186 + 4 * q, "\0\0\x20\x41", 4);
    }
    FillRandom(dm->TranslationData(), 60);
    // Noise in the current translations shows which bytes the conversion writes and which it
    // leaves as they were.
    const auto before = Copy(dm->TranslationData());

    auto ds = MakeTable(true);
    // Stored with software version 1 and 3072 bytes. The conversion checked below reads these
    // bytes with the 512-byte record layout.
    AddRecord(*ds, "ECUTRANS", 1, 3072, old);
    ds->SaveToFile(path("old.JTN"));
    ASSERT_TRUE(dm->LoadTuneFile(path("old.JTN")));
    // The read reports failure because the file has no on-chip record, yet the translation record
    // is still converted into TranslationData, as the checks below show.
    EXPECT_FALSE(dm->ReadTuneFromFile(false, false)); // no on-chip record

    const auto now = Copy(dm->TranslationData());
    auto o = [&](int r, int off) { return uint8_t(old[r * 512 + off]); };
    for (int r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        // Traced mapping from old offset to new offset. Bytes 0 and 2 keep their places. The name
        // length 30 becomes 25 and its 25 bytes follow from 4. Old byte 35 goes to 29, and 36 goes
        // to 30. Old 466–475 go to 46–55, and 484–485 go to 56–57. Old 46–85 go to 58–97, and
        // 186–265 go to 98–177.
        const size_t b = size_t(r) * 256;
        EXPECT_EQ(now[b + 0], o(r, 0));
        EXPECT_EQ(now[b + 2], o(r, 2));
        EXPECT_EQ(now[b + 3], 25);
        for (int i = 1; i <= 25; ++i) EXPECT_EQ(now[b + 3 + size_t(i)], o(r, 3 + i));
        EXPECT_EQ(now[b + 29], 5);
        EXPECT_EQ(now[b + 30], o(r, 36));
        EXPECT_EQ(now[b + 45], o(r, 45));
        EXPECT_EQ(now[b + 46], o(r, 466));
        EXPECT_EQ(now[b + 47], o(r, 467));
        for (int i = 0; i < 8; ++i) EXPECT_EQ(now[b + 48 + size_t(i)], o(r, 468 + i));
        EXPECT_EQ(now[b + 56], o(r, 484));
        EXPECT_EQ(now[b + 57], o(r, 485));
        for (int i = 0; i < 40; ++i) EXPECT_EQ(now[b + 58 + size_t(i)], o(r, 46 + i));
        for (int i = 0; i < 80; ++i) EXPECT_EQ(now[b + 98 + size_t(i)], o(r, 186 + i));
        for (size_t i = 178; i < 256; ++i) EXPECT_EQ(now[b + i], before[b + i]); // resolution and filler kept
    }
    // Bytes past the six converted records, from 6 * 256 onward, keep their earlier noise.
    EXPECT_TRUE(std::equal(now.begin() + 6 * 256, now.end(), before.begin() + 6 * 256));
}

TEST_F(TuneFilesTest, StoredSizesOtherThanTheBlocksAreRefused)
{
    // Data fields of exactly the stored length, sizes that disagree with them: each
    // would load part of a block, or fill it with zeros. Every one refuses the file.
    auto ds = MakeTable(true, true);
    ds->Append();
    ds->FieldByName("RecordType")->SetAsString("ECUONCHIP");
    ds->FieldByName("RecID")->SetAsInteger(1);
    ds->FieldByName("ECUModel")->SetAsInteger(180);
    ds->FieldByName("ECUVersion")->SetAsInteger(16);
    ds->FieldByName("DataSize")->SetAsInteger(1024);            // more than the 100 bytes stored
    ds->FieldByName("Data")->SetAsBytes(QByteArray(100, char(0xAB)));
    ds->FieldByName("Datasize1")->SetAsInteger(100000);         // more than the block
    ds->FieldByName("Data1")->SetAsBytes(QByteArray(5000, char(0xCD)));
    ds->FieldByName("Datasize2")->SetAsInteger(-5);             // nothing
    ds->FieldByName("Data2")->SetAsBytes(QByteArray(1024, char(0xEF)));
    ds->Post();
    // A second record whose 40000 bytes run past its area, so the file carries a fault in two
    // records at once.
    AddRecord(*ds, "ECUOFFCHIP2", 2, 40000, QByteArray(40000, char(0x11))); // past its area
    ds->SaveToFile(path("short.JTN"));

    FillImages(7);
    const Snapshot before = Take();
    ASSERT_TRUE(dm->LoadTuneFile(path("short.JTN"))) << dm->LastFileError.toStdString();
    EXPECT_FALSE(dm->ReadTuneFromFile(false, false));
    // Only the first fault, the on-chip DataSize, is required in the message. The other faults are
    // checked one at a time below.
    EXPECT_TRUE(dm->LastFileError.contains("short.JTN")) << dm->LastFileError.toStdString();
    EXPECT_TRUE(dm->LastFileError.contains("holds 100 bytes in Data where DataSize says 1024"))
        << dm->LastFileError.toStdString();
    // A refused read writes none of the images, not even the blocks whose own sizes were correct.
    ExpectSame(Take(), before);

    // Each fault alone refuses the file too.
    struct Case { const char *field; int size; int bytes; const char *says; };
    const Case cases[] = {
        {"DataSize", 1024, 100, "holds 100 bytes in Data where DataSize says 1024"},
        {"Datasize1", 100000, 5000, "gives Datasize1 100000 bytes where the block takes 1078"},
        {"Datasize2", -5, 1024, "gives Datasize2 -5 bytes where the block takes 1024"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        TClientDataSet good;
        good.LoadFromFile(path("short.JTN"));
        // Each case starts from a valid on-chip record: sizes 1024, 1078 and 1024 with data of
        // matching length. Then exactly one size field and its data field are broken, and the
        // second faulty record is deleted, so the refusal can only come from that one fault.
        ASSERT_TRUE(good.Locate("RecordType;RecID", QVariantList{QStringLiteral("ECUONCHIP"), 1}));
        good.Edit();
        // Datasize1 is the one block of 1078 bytes; DataSize and Datasize2 both take 1024.
        for (const char *f : {"DataSize", "Datasize1", "Datasize2"}) good.FieldByName(f)->SetAsInteger(f == QLatin1String("Datasize1") ? 1078 : 1024);
        good.FieldByName("Data")->SetAsBytes(QByteArray(1024, char(0xAB)));
        good.FieldByName("Data1")->SetAsBytes(QByteArray(1078, char(0xCD)));
        good.FieldByName(c.field)->SetAsInteger(c.size);
        // Each size field is paired with its data field: DataSize with Data, Datasize1 with Data1,
        // and Datasize2 with Data2.
        const char *data = c.field == QLatin1String("DataSize") ? "Data" : c.field == QLatin1String("Datasize1") ? "Data1" : "Data2";
        good.FieldByName(data)->SetAsBytes(QByteArray(c.bytes, char(0x22)));
        good.Post();
        ASSERT_TRUE(good.Locate("RecordType;RecID", QVariantList{QStringLiteral("ECUOFFCHIP2"), 1}));
        good.Delete();
        good.SaveToFile(path("one.JTN"));
        ASSERT_TRUE(dm->LoadTuneFile(path("one.JTN"))) << dm->LastFileError.toStdString();
        EXPECT_FALSE(dm->ReadTuneFromFile(false, false));
        EXPECT_TRUE(dm->LastFileError.contains(c.says)) << dm->LastFileError.toStdString();
        ExpectSame(Take(), before);
    }
}

// A saved tune with the data of one record cut short (its size field left as it was)
// is refused with a message about that record's short data, whichever record it is;
// the images stay as they were.
TEST_F(TuneFilesTest, ARecordWhoseDataIsCutShortIsRefusedNamingTheShortData)
{
    FillImages(31);
    // One full save, layout included, serves as the source for every cut file below.
    ASSERT_TRUE(dm->SaveTuneToFile(true, path("whole.JTN")));
    struct Part { const char *type, *size, *data; };
    const Part parts[] = {
        {"ECUONCHIP", "DataSize", "Data"},   {"ECUONCHIP", "Datasize1", "Data1"}, {"ECUONCHIP", "Datasize2", "Data2"},
        {"ECUTRANS", "DataSize", "Data"},    {"ECUOFFCHIP", "DataSize", "Data"},  {"ECUOFFCHIP2", "DataSize", "Data"},
        {"ECUOFFCHIP3", "DataSize", "Data"}, {"ECUOFFCHIP4", "DataSize", "Data"}, {"AUXNOTES", "DataSize", "Data"},
        {"ECUAUTOTUNE", "DataSize", "Data"},
        {"ECUCONFIG", "DataSize", "Data"},   {"ECUCONFIG", "Datasize1", "Data1"},
    };
    // New noise after the save, so that an image written from a cut file would differ from the
    // snapshot.
    FillImages(32);
    const Snapshot before = Take();
    for (const Part &part : parts) {
        // Cuts of 1 and 100 bytes. For example, the layout's Data of 32768 bytes cut by 100 must
        // be reported as holding 32668 bytes in Data where DataSize says 32768.
        for (const int cut : {1, 100}) {
            SCOPED_TRACE(std::string(part.type) + " " + part.data + " cut by " + std::to_string(cut));
            // Blob fields store the cut data at exactly its new length. A fixed-size bytes field
            // could pad it back.
            auto ds = MakeTable(true, true);
            TClientDataSet whole;
            whole.LoadFromFile(path("whole.JTN"));
            bool found = false;
            int size = 0;
            for (whole.First(); !whole.Eof(); whole.Next()) {
                ds->Append();
                for (const char *f : {"RecordType", "RecID", "ECUModel", "ECUVersion", "SoftwareVersion", "DataVersion",
                                      "DataSize", "Datasize1", "Datasize2", "Data", "Data1", "Data2"}) {
                    const TField *from = whole.FindField(QLatin1String(f));
                    TField *to = ds->FindField(QLatin1String(f));
                    // Null fields in the source are skipped, so fields a record never had stay
                    // null in the copy.
                    if (!from || !to || from->IsNull()) continue;
                    to->SetValue(from->Value());
                }
                if (whole.FieldByName("RecordType")->AsString() == QLatin1String(part.type)) {
                    size = whole.FieldByName(QLatin1String(part.size))->AsInteger();
                    // The stored field may be wider than its record's data.
                    QByteArray bytes = whole.FieldByName(QLatin1String(part.data))->AsBytes().left(size);
                    ASSERT_EQ(bytes.size(), size);
                    bytes.chop(cut);
                    ds->FieldByName(QLatin1String(part.data))->SetAsBytes(bytes);
                    found = true;
                }
                ds->Post();
            }
            ASSERT_TRUE(found);
            ds->SaveToFile(path("cut.JTN"));
            ASSERT_TRUE(dm->LoadTuneFile(path("cut.JTN"))) << dm->LastFileError.toStdString();
            EXPECT_FALSE(dm->ReadTuneFromFile(true, false));
            const QString says = QStringLiteral("its %1 record holds %2 bytes in %3 where %4 says %5")
                                     .arg(QLatin1String(part.type))
                                     .arg(size - cut)
                                     .arg(QLatin1String(part.data), QLatin1String(part.size))
                                     .arg(size);
            EXPECT_TRUE(dm->LastFileError.contains(says)) << dm->LastFileError.toStdString();
            // The error must come from the cut record itself, not from a later step that reads the
            // translations.
            EXPECT_FALSE(dm->LastFileError.contains("translation")) << dm->LastFileError.toStdString();
            ExpectSame(Take(), before);
        }
    }
}

TEST_F(TuneFilesTest, UnreadableTunesAreRefusedAndChangeNothing)
{
    FillImages(8);
    ASSERT_TRUE(dm->SaveTuneToFile(true, path("good.JTN")));
    const QByteArray good = FileBytes(path("good.JTN"));
    QByteArray flipped = good;
    // Flips one bit in the middle byte of a valid file, so the file keeps its length and most of
    // its bytes.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x10);
    auto other = MakeTable(false);
    // The dataset's record schema is replaced by a single text field, giving a well-formed file
    // with a foreign schema.
    other->FieldDefs().Clear();
    other->FieldDefs().Add("Name", ftString, 20);
    other->CreateDataSet();
    other->SaveToFile(path("foreign-schema.JTN"));

    // Bytes that do not form any dataset file.
    WriteBytes(path("foreign.JTN"), QByteArray("PK\x03\x04 not a tune at all"));
    WriteBytes(path("truncated.JTN"), good.left(good.size() / 3));
    WriteBytes(path("flipped.JTN"), flipped);
    WriteBytes(path("empty.JTN"), QByteArray());

    FillImages(9);
    const Snapshot before = Take();
    // Covers six kinds of unreadable input: foreign bytes, a file cut to a third, a flipped bit,
    // an empty file, a foreign schema, and a path that does not exist.
    for (const char *name : {"foreign.JTN", "truncated.JTN", "flipped.JTN", "empty.JTN", "foreign-schema.JTN",
                             "missing.JTN"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(dm->LoadTuneFile(path(name)));
        EXPECT_TRUE(dm->LastFileError.contains(name)) << dm->LastFileError.toStdString();
        // The tune dataset still holds the saved tune.
        ASSERT_TRUE(dm->DataTable->Active());
        // The nine records are those of good.JTN from the save above. A refused load does not
        // replace or empty the dataset.
        EXPECT_EQ(dm->DataTable->RecordCount(), 9);
    }
    ExpectSame(Take(), before);
    // Saving afterwards still writes the whole tune.
    ASSERT_TRUE(dm->SaveTuneToFile(false, path("after.JTN")));
    TClientDataSet file;
    file.LoadFromFile(path("after.JTN"));
    EXPECT_EQ(file.RecordCount(), 9);
}

TEST_F(TuneFilesTest, TemplateRoundTripAndDefaultTemplateAtStart)
{
    // Random layouts with gauges repaired into the gauge record's schema, since a template with a
    // gauge out of range is refused.
    FillRandomLayouts(port().ConfigImage, 10);
    const auto config = Copy(port().ConfigImage);
    ASSERT_TRUE(dm->SaveTemplateToFile(dm->DefaultTemplateFileName));
    FillRandom(port().ConfigImage, 11);
    // As with tunes, loading puts the template into a dataset and ReadConfigFromFile copies it
    // into the layout image.
    ASSERT_TRUE(dm->LoadTemplateFile(dm->DefaultTemplateFileName));
    dm->ReadConfigFromFile();
    EXPECT_EQ(Copy(port().ConfigImage), config);

    // A module created on the same folder picks up the default template at start, so its layout
    // equals the one saved.
    TDMVyk1 started(nullptr, dir.path());
    LoopbackLink(started);
    EXPECT_EQ(Copy(started.ComPort1->ConfigImage), config);

    // Refused templates change nothing.
    WriteBytes(path("bad.SRN"), FileBytes(dm->DefaultTemplateFileName).left(1000));
    FillRandom(port().ConfigImage, 12);
    EXPECT_FALSE(dm->LoadTemplateFile(path("bad.SRN")));
    EXPECT_FALSE(dm->LastFileError.isEmpty());
    dm->ReadConfigFromFile(); // the template loaded before is still there
    EXPECT_EQ(Copy(port().ConfigImage), config);
}

TEST_F(TuneFilesTest, TemplateShortDataIsRefused)
{
    // Ten bytes where the size says 32768: loading them would fill the rest with zeros.
    auto ds = MakeTable(false, true);
    ds->Append();
    ds->FieldByName("RecordType")->SetAsString("ECUCONFIG");
    ds->FieldByName("RecID")->SetAsInteger(1);
    ds->FieldByName("DataSize")->SetAsInteger(32768);
    ds->FieldByName("Data")->SetAsBytes(QByteArray(10, char(7)));
    ds->FieldByName("Datasize1")->SetAsInteger(23552);
    // A filler that reads as a negative gauge type: every gauge slot it covers is free.
    ds->FieldByName("Data1")->SetAsBytes(QByteArray(23552, char(0xF9)));
    ds->Post();
    ds->SaveToFile(path("short.SRN"));
    FillRandom(port().ConfigImage, 13);
    const auto config = Copy(port().ConfigImage);
    // The held template dataset's address, compared below to show a refused file does not replace
    // it.
    const TClientDataSet *held = dm->TemplateData.get();
    EXPECT_FALSE(dm->LoadTemplateFile(path("short.SRN")));
    EXPECT_TRUE(dm->LastFileError.contains("short.SRN")) << dm->LastFileError.toStdString();
    EXPECT_TRUE(dm->LastFileError.contains("holds 10 bytes in Data where DataSize says 32768"))
        << dm->LastFileError.toStdString();
    EXPECT_EQ(dm->TemplateData.get(), held);
    // Reads from the template held before, so the layout must come out as it was before the
    // refused load.
    dm->ReadConfigFromFile();
    EXPECT_EQ(Copy(port().ConfigImage), config);
}

TEST_F(TuneFilesTest, ACalibrationFileTellsHowManyWordsItsRecordHolds)
{
    SetCalibration(14);
    ASSERT_TRUE(dm->SaveCalibrationToFile(path("c.JCL")));
    ASSERT_TRUE(dm->ReadCalibrationFromFile(path("c.JCL")));
    // 42 bytes of calibration give 21 words.
    EXPECT_EQ(dm->LoadedCalibrationWords(), 21);
    // What both the size field and the data cover counts, in whole words, at most
    // the work table's 21.
    struct Case { int size, bytes; std::optional<int> words; };
    // The count is the smaller of the size field and the data length, halved and rounded down,
    // with 21 as the top. Traced: min(10, 42) = 10 gives 5, min(9, 42) = 9 gives 4, 7 gives 3, 0
    // and -4 give 0, and min(60, 60) = 60 gives 30, held to 21.
    const Case cases[] = {{10, 42, 5}, {9, 42, 4}, {7, 7, 3}, {0, 42, 0}, {-4, 42, 0}, {60, 60, 21}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << ", " << c.bytes << " bytes");
        TClientDataSet file;
        file.LoadFromFile(path("c.JCL"));
        ASSERT_TRUE(file.Locate("RecordType;RecID", QVariantList{"ECUCALIBRATE", 1}));
        file.Edit();
        file.FieldByName("DataSize")->SetValue(c.size);
        file.FieldByName("Data")->SetAsBytes(QByteArray(c.bytes, char(3)));
        file.Post();
        file.SaveToFile(path("short.JCL"));
        // None of these sizes makes the file fail; they only change the word count.
        ASSERT_TRUE(dm->ReadCalibrationFromFile(path("short.JCL"))) << dm->LastFileError.toStdString();
        EXPECT_EQ(dm->LoadedCalibrationWords(), c.words);
    }
    // A target air/fuel file holds no calibration record.
    ASSERT_TRUE(dm->SaveAutoTuneToFile(path("t.JAF")));
    TClientDataSet file;
    file.LoadFromFile(path("t.JAF"));
    ASSERT_TRUE(file.Locate("RecordType;RecID", QVariantList{"ECUCALIBRATE", 1}));
    // Deleting the calibration record leaves only the target air/fuel record.
    file.Delete();
    file.SaveToFile(path("t.JAF"));
    ASSERT_TRUE(dm->ReadCalibrationFromFile(path("t.JAF")));
    // The read still succeeds, and nullopt marks that no calibration record was found, as distinct
    // from a record of zero words.
    EXPECT_EQ(dm->LoadedCalibrationWords(), std::nullopt);
}

TEST_F(TuneFilesTest, TargetAirFuelAndCalibrationShareOneDataset)
{
    SetCalibration(14);
    const auto cal = Copy(dm->CalibrationWorkTable());
    ASSERT_TRUE(dm->SaveCalibrationToFile(path("c.JCL")));
    SetCalibration(15);
    ASSERT_TRUE(dm->ReadCalibrationFromFile(path("c.JCL")));
    EXPECT_EQ(Copy(dm->CalibrationWorkTable()), cal);

    SetAutoTune(16);
    const auto target = Copy(dm->AutoTuneImage());
    ASSERT_TRUE(dm->SaveAutoTuneToFile(path("t.JAF")));
    TClientDataSet file;
    file.LoadFromFile(path("t.JAF"));
    // A target air/fuel save writes two records: the calibration record, and the target air/fuel
    // record itself.
    EXPECT_EQ(file.RecordCount(), 2);
    ASSERT_TRUE(file.Locate("RecordType;RecID", QVariantList{"ECUCALIBRATE", 1}));
    // The calibration record is written with model 1 and version 1, while the target air/fuel
    // record leaves ECUModel null.
    EXPECT_EQ(file.FieldByName("ECUModel")->AsInteger(), 1);
    EXPECT_EQ(file.FieldByName("ECUVersion")->AsInteger(), 1);
    EXPECT_EQ(file.FieldByName("DataSize")->AsInteger(), 42);
    ASSERT_TRUE(file.Locate("RecordType;RecID", QVariantList{"ECUAUTOTUNE", 1}));
    EXPECT_TRUE(file.FieldByName("ECUModel")->IsNull());
    EXPECT_EQ(file.FieldByName("DataSize")->AsInteger(), 3072);

    SetAutoTune(17);
    ASSERT_TRUE(dm->ReadAutoTuneFromFile(path("t.JAF")));
    EXPECT_EQ(Copy(dm->AutoTuneImage()), target);
    // Blank names do nothing.
    EXPECT_TRUE(dm->ReadAutoTuneFromFile("   "));
    EXPECT_TRUE(dm->ReadCalibrationFromFile(""));
    EXPECT_EQ(Copy(dm->AutoTuneImage()), target);
}

TEST_F(TuneFilesTest, ATargetAirFuelFileWithoutBothMapsOrWithAFaultIsRefusedAndChangesNothing)
{
    SetAutoTune(30);
    SetCalibration(31);
    ASSERT_TRUE(dm->SaveAutoTuneToFile(path("before.JAF")));
    const auto image = Copy(dm->AutoTuneImage());
    const int records = dm->AutoTuneTable->RecordCount();
    const QByteArray whole(3072, char(90)), half(1536, char(90));
    // Byte 1536 is the first byte of the second half of the 3072-byte image. The check refuses
    // when that byte is 90, which the all-90 file makes true.
    const std::function<QString(std::span<const uint8_t>)> refuses = [](std::span<const uint8_t> Maps) {
        return Maps[1536] == 90 ? QStringLiteral("the target map holds 90") : QString();
    };
    const struct
    {
        const char *Name;
        const char *Type;
        int DataSize;
        QByteArray Data;
        bool Checked;
        const char *Says;
    } cases[] = {
        {"half.JAF", "ECUAUTOTUNE", 1536, half, false, "no target air/fuel map"},
        {"short.JAF", "ECUAUTOTUNE", 3072, half, false, "no target air/fuel map"},
        {"nosize.JAF", "ECUAUTOTUNE", 0, whole, false, "no target air/fuel map"},
        {"calibration.JAF", "ECUCALIBRATE", 42, QByteArray(42, char(1)), false, "no target air/fuel map"},
        {"checked.JAF", "ECUAUTOTUNE", 3072, whole, true, "the target map holds 90"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        auto ds = MakeTable(false, true);
        AddRecord(*ds, QLatin1String(c.Type), 2, c.DataSize, c.Data, 1, 1);
        ds->SaveToFile(path(c.Name));
        // A default-constructed std::function passes no check, so only the checked case runs the
        // refusing lambda.
        EXPECT_FALSE(dm->ReadAutoTuneFromFile(path(c.Name), c.Checked ? refuses : std::function<QString(std::span<const uint8_t>)>()));
        EXPECT_TRUE(dm->LastFileError.contains(c.Name) && dm->LastFileError.contains(QLatin1String(c.Says)))
            << dm->LastFileError.toStdString();
        EXPECT_EQ(Copy(dm->AutoTuneImage()), image);
        // An unchanged record count shows the held target air/fuel dataset was not replaced by the
        // refused file.
        EXPECT_EQ(dm->AutoTuneTable->RecordCount(), records);
    }
    // The same whole file with nothing to find loads both maps.
    dm->LastFileError.clear();
    // The same whole file passes once the check returns an empty string, so the earlier refusal
    // came from the check alone.
    EXPECT_TRUE(dm->ReadAutoTuneFromFile(path("checked.JAF"), [](std::span<const uint8_t>) { return QString(); }));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(dm->AutoTuneImage().data()), 3072), whole);
}

TEST_F(TuneFilesTest, OlderTargetAirFuelFileIsConvertedInPlace)
{
    // A table written by TkbmMemTable, which TClientDataSet cannot read directly, as the
    // EXPECT_THROW below shows.
    TkbmMemTable old;
    TDMVyk1::DefineTuneFields(old.FieldDefs(), false);
    old.CreateTable();
    QByteArray data(3072, 0);
    FillRandom(std::span<uint8_t>(reinterpret_cast<uint8_t *>(data.data()), 3072), 18);
    AddRecord(old, "ECUAUTOTUNE", 1, 3072, data);
    old.SaveToFile(path("old.JAF"));
    const QByteArray oldBytes = FileBytes(path("old.JAF"));

    TClientDataSet probe;
    EXPECT_THROW(probe.LoadFromFile(path("old.JAF")), EDatabaseError);
    // Reading converts the file on disk: its bytes change, a client dataset can then load it, and
    // no .converting file is left behind.
    ASSERT_TRUE(dm->ReadAutoTuneFromFile(path("old.JAF"))) << dm->LastFileError.toStdString();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(dm->AutoTuneImage().data()), 3072), data);
    EXPECT_NE(FileBytes(path("old.JAF")), oldBytes);
    EXPECT_NO_THROW(probe.LoadFromFile(path("old.JAF")));
    EXPECT_FALSE(QFile::exists(path("old.JAF.converting")));
    TClientDataSet scratch;
    // Converting a file already in the current format succeeds.
    EXPECT_TRUE(dm->ConvertFile(path("old.JAF"), scratch)); // now already current
}

TEST_F(TuneFilesTest, UnreadableTargetAndCalibrationFilesChangeNothing)
{
    SetAutoTune(19);
    SetCalibration(20);
    ASSERT_TRUE(dm->SaveAutoTuneToFile(path("good.JAF")));
    const QByteArray good = FileBytes(path("good.JAF"));
    // A valid file with its last 5 bytes removed.
    WriteBytes(path("cut.JAF"), good.left(good.size() - 5));
    QByteArray flipped = good;
    // A valid file with one bit flipped at byte 100, saved under a calibration name.
    flipped[100] = char(flipped[100] ^ 1);
    WriteBytes(path("flip.JCL"), flipped);
    WriteBytes(path("junk.JAF"), QByteArray(5000, 'x'));
    auto other = std::make_unique<TClientDataSet>();
    other->FieldDefs().Add("Name", ftString, 20);
    other->CreateDataSet();
    other->SaveToFile(path("schema.JCL"));

    SetAutoTune(21);
    const auto target = Copy(dm->AutoTuneImage());
    const auto cal = Copy(dm->CalibrationWorkTable());
    // Every name goes to both the target air/fuel reader and the calibration reader. Both refuse,
    // and neither rewrites the file or leaves a temporary copy.
    for (const char *name : {"cut.JAF", "junk.JAF", "flip.JCL", "schema.JCL", "missing.JAF"}) {
        SCOPED_TRACE(name);
        const QByteArray onDisk = FileBytes(path(name));
        EXPECT_FALSE(dm->ReadAutoTuneFromFile(path(name)));
        EXPECT_TRUE(dm->LastFileError.contains(name)) << dm->LastFileError.toStdString();
        EXPECT_FALSE(dm->ReadCalibrationFromFile(path(name)));
        EXPECT_FALSE(dm->LastFileError.isEmpty());
        EXPECT_EQ(FileBytes(path(name)), onDisk); // never rewritten
        EXPECT_FALSE(QFile::exists(path(name) + ".converting"));
    }
    // The images hold what was set before the loop, so none of the ten refused reads wrote to
    // them.
    EXPECT_EQ(Copy(dm->AutoTuneImage()), target);
    EXPECT_EQ(Copy(dm->CalibrationWorkTable()), cal);
    // The dataset still holds the file saved before.
    ASSERT_TRUE(dm->AutoTuneTable->Active());
    EXPECT_EQ(dm->AutoTuneTable->RecordCount(), 1);
}

TEST_F(TuneFilesTest, InjectorScaleFixes)
{
    struct Case { uint8_t a, b, to70a, to70b, from70a, from70b; };
    // To70 multiplies by ten and stops at 255: 12 becomes 120, 25 becomes 250, and 30 and 26 both
    // become 255. From70 divides by ten and drops the remainder: 12 becomes 1, 25 and 26 become 2,
    // 30 becomes 3, 255 becomes 25, and 9 becomes 0. A zero stays zero both ways.
    for (const Case c : {Case{12, 25, 120, 250, 1, 2}, Case{0, 9, 0, 90, 0, 0}, Case{30, 255, 255, 255, 3, 25}, Case{25, 26, 250, 255, 2, 2}}) {
        param(TDMVyk1::LocInjectorScale) = c.a;
        param(TDMVyk1::LocInjectorScale2) = c.b;
        dm->FixInjectorScaleTo70();
        EXPECT_EQ(param(TDMVyk1::LocInjectorScale), c.to70a);
        EXPECT_EQ(param(TDMVyk1::LocInjectorScale2), c.to70b);
        // The scales are reset before the second fix, so From70 starts from the case values and
        // not from To70's result.
        param(TDMVyk1::LocInjectorScale) = c.a;
        param(TDMVyk1::LocInjectorScale2) = c.b;
        dm->FixInjectorScaleFrom70();
        EXPECT_EQ(param(TDMVyk1::LocInjectorScale), c.from70a);
        EXPECT_EQ(param(TDMVyk1::LocInjectorScale2), c.from70b);
    }
}

TEST_F(TuneFilesTest, ASaveThatCannotBeWrittenWholeKeepsThePreviousTune)
{
    FillImages(21);
    ASSERT_TRUE(dm->SaveTuneToFile(true, path("keep.JTN")));
    const QByteArray before = FileBytes(path("keep.JTN"));
    FillImages(22);
    // The file-size limit falls 10 bytes short of the new tune.
    const auto result = quillon::test::RunInChild([&] {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(before.size() - 10);
        // The exit codes tell the failures apart: 10 if the limit could not be set, 1 if the save
        // wrongly succeeded, 2 if the error does not name the file, and 0 on success.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
        if (dm->SaveTuneToFile(true, path("keep.JTN"))) return 1;
        return dm->LastFileError.contains("keep.JTN") ? 0 : 2;
    });
    EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
    // The file on disk keeps the earlier tune byte for byte and still loads.
    EXPECT_EQ(FileBytes(path("keep.JTN")), before);
    ASSERT_TRUE(dm->LoadTuneFile(path("keep.JTN"))) << dm->LastFileError.toStdString();
}

TEST_F(TuneFilesTest, OlderFilesThatAreNotTargetAirFuelAreLeftAsTheyWere)
{
    // Older-format tables converted in a temporary file; a converted copy without the
    // record schema is refused and the original keeps every byte.
    struct Case
    {
        const char *what;
        std::function<void(TFieldDefs &)> define;
    };
    // Each case alters the record schema of an older-format table differently: a table that is no
    // tune at all, a table without DataSize, and a table whose Data field is text.
    const Case cases[] = {
        {"a log", [](TFieldDefs &d) { d.Clear(); d.Add("RecordType", ftInteger); d.Add("RPM", ftFloat); }},
        {"no DataSize", [](TFieldDefs &d) { d.Items().erase(d.Items().begin() + d.IndexOf("DataSize")); }},
        {"Data as text", [](TFieldDefs &d) { d[d.IndexOf("Data")].DataType = ftString; d[d.IndexOf("Data")].Size = 20; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TkbmMemTable old;
        TDMVyk1::DefineTuneFields(old.FieldDefs(), false);
        c.define(old.FieldDefs());
        old.CreateTable();
        old.Append();
        // Only the first field is set, which is enough to give the table one record.
        old.Fields(0)->SetAsInteger(1);
        old.Post();
        old.SaveToFile(path("old.JAF"));
        const QByteArray oldBytes = FileBytes(path("old.JAF"));
        EXPECT_FALSE(dm->ReadAutoTuneFromFile(path("old.JAF")));
        EXPECT_TRUE(dm->LastFileError.contains("old.JAF")) << dm->LastFileError.toStdString();
        EXPECT_EQ(FileBytes(path("old.JAF")), oldBytes);
        // Hidden files are listed too, so a temporary copy left by the conversion would show as a
        // second entry.
        EXPECT_EQ(QDir(dir.path()).entryList({"old.JAF*"}, QDir::Files | QDir::Hidden), QStringList{"old.JAF"});
    }
}

TEST_F(TuneFilesTest, DataFieldsMustBePlainStoredFields)
{
    // A record-schema field the file marks calculated or looked up would be dropped by
    // the next save, and every block with it.
    for (const TFieldKind kind : {fkCalculated, fkLookup, fkInternalCalc}) {
        // Each kind is tried alone on the Data field, and RawWriter writes it to the file as
        // declared.
        SCOPED_TRACE(int(kind));
        RawWriter ds;
        TDMVyk1::DefineTuneFields(ds.FieldDefs(), true);
        ds.FieldDefs()[ds.FieldDefs().IndexOf("Data")].FieldKind = kind;
        ds.CreateDataSet();
        AddRecord(ds, "ECUONCHIP", 2, 1024, QByteArray(1024, 'p'));
        ds.SaveAllFields(path("kind.JTN"));
        EXPECT_FALSE(dm->LoadTuneFile(path("kind.JTN")));
        // The quoted field name in the error points to the exact field whose kind was refused.
        EXPECT_TRUE(dm->LastFileError.contains("\"Data\"")) << dm->LastFileError.toStdString();
    }
}

TEST_F(TuneFilesTest, RequiredFlagsFromTheFileAreIgnored)
{
    // The writers leave "ECURelease" and "ShowForm" empty: a file that asks for them
    // must not make every later save fail.
    auto ds = MakeTable(true);
    ds->Close();
    for (const char *name : {"ECURelease", "ShowForm", "Datasize5"})
        ds->FieldDefs()[ds->FieldDefs().IndexOf(name)].Required = true;
    ds->CreateDataSet();
    ds->Append();
    ds->FieldByName("RecordType")->SetAsString("AUXNOTES");
    ds->FieldByName("RecID")->SetAsInteger(1);
    ds->FieldByName("ECURelease")->SetAsInteger(3);
    ds->FieldByName("ShowForm")->SetAsBoolean(true);
    ds->FieldByName("Datasize5")->SetAsInteger(0);
    ds->Post();
    ds->SaveToFile(path("required.JTN"));

    ASSERT_TRUE(dm->LoadTuneFile(path("required.JTN"))) << dm->LastFileError.toStdString();
    // The save goes to the same file that was loaded, and must still write all nine records.
    EXPECT_TRUE(dm->SaveTuneToFile(true, path("required.JTN"))) << dm->LastFileError.toStdString();
    TClientDataSet file;
    file.LoadFromFile(path("required.JTN"));
    EXPECT_EQ(file.RecordCount(), 9);

    // An older target air/fuel file that asks for an empty field converts all the same.
    TkbmMemTable old;
    TDMVyk1::DefineTuneFields(old.FieldDefs(), false);
    old.CreateTable();
    AddRecord(old, "ECUAUTOTUNE", 2, 3072, QByteArray(3072, 't'));
    // The flag is set after the record was appended, so the stored file asks for a field that its
    // only record leaves empty.
    old.FieldDefs()[old.FieldDefs().IndexOf("ECURelease")].Required = true; // stored with the field empty
    old.SaveToFile(path("required.JAF"));
    ASSERT_TRUE(dm->ReadAutoTuneFromFile(path("required.JAF"))) << dm->LastFileError.toStdString();
    // The first byte of the loaded image equals the record's filler, so the converted file was
    // read.
    EXPECT_EQ(dm->AutoTuneImage()[0], 't');
}

TEST_F(TuneFilesTest, OnlyRegularFilesAreOpened)
{
    // A named pipe chosen as a file is refused at once (opening it would wait for a
    // writer for ever), and so is a folder; nothing changes.
    const QString pipe = path("pipe.JTN");
    // Permissions 0600 for the pipe. A non-zero return stops the test before any loader is tried.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.JAF"));
    // Running in a child process with a 20-second bound turns a loader that blocks on the pipe
    // into a reported failure, instead of a test run that never ends.
    const auto result = quillon::test::RunInChild(
        [&] {
            int failures = 0;
            for (const QString &name : {pipe, path("folder.JAF")}) {
                const std::function<bool()> loaders[] = {
                    [&] { return dm->LoadTuneFile(name); },
                    [&] { return dm->LoadTemplateFile(name); },
                    [&] { return dm->ReadAutoTuneFromFile(name); },
                    [&] { return dm->ReadCalibrationFromFile(name); },
                };
                for (const auto &load : loaders)
                    if (load() || !dm->LastFileError.contains("not a regular file")) ++failures;
            }
            return failures;
        },
        std::chrono::seconds(20));
    EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
}

// A parameter block of ones, but 0 (the blank value) in each parameter whose record
// takes no 1: inside every record, so nothing is repaired or refused.
QByteArray InRecordOnes()
{
    namespace qa = quillon::accessors;
    // Starts from 1024 bytes of 0x01, the size of the parameter block, so a word parameter reads
    // 0x0101.
    QByteArray data(1024, char(0x01));
    for (const qa::Row &r : qa::kRows) {
        // Only on-chip rows with an image whose location falls within the parameter range are
        // looked at.
        if (!qa::HasImage(r) || !qa::IsOnChip(r.kind) || r.Location < qa::kParamFirst || r.Location > qa::kParamLast) continue;
        // A single value has one column; a table row has shape.columns columns spaced step1 bytes
        // apart.
        const uint32_t columns = r.form == qa::Form::Value ? 1 : r.shape.columns;
        for (uint32_t a = 0; a < columns; ++a) {
            const uint32_t at = r.Location - qa::kParamFirst + r.shape.step1 * a;
            // Where the record takes the ones as they are, they stay. Otherwise the byte, or both
            // bytes of a word, become 0.
            if (qa::Allows(r, 80, 0, qa::IsWord(r.kind) ? 0x0101 : 0x01)) continue;
            data[qsizetype(at)] = 0;
            if (qa::IsWord(r.kind)) data[qsizetype(at + 1)] = 0;
        }
    }
    return data;
}

TEST_F(TuneFilesTest, StoredSizesAreUnsigned)
{
    // A size field of an unsigned type above 2^31 is a large size (refused: it is not
    // the block's), never a negative one; the block's own size loads.
    for (const qint64 size : {qint64(3000000000LL), qint64(4294967295LL), qint64(1024)}) {
        SCOPED_TRACE(size);
        auto ds = std::make_unique<TClientDataSet>();
        TDMVyk1::DefineTuneFields(ds->FieldDefs(), true);
        // An unsigned 32-bit field type for DataSize, so the file can hold values that do not fit
        // a signed int.
        ds->FieldDefs()[ds->FieldDefs().IndexOf("DataSize")].DataType = ftLongWord;
        ds->CreateDataSet();
        ds->Append();
        ds->FieldByName("RecordType")->SetAsString("ECUONCHIP");
        ds->FieldByName("RecID")->SetAsInteger(1);
        ds->FieldByName("DataSize")->SetValue(size);
        ds->FieldByName("Data")->SetAsBytes(InRecordOnes()); // in range: nothing repaired
        ds->Post();
        ds->SaveToFile(path("unsigned.JTN"));

        FillImages(23);
        const auto param = Copy(port().ParameterImage);
        ASSERT_TRUE(dm->LoadTuneFile(path("unsigned.JTN"))) << dm->LastFileError.toStdString();
        // Only the block's own size of 1024 loads. Both large sizes must fail, with the message
        // naming the size and the parameter image left untouched.
        const bool whole = size == 1024;
        EXPECT_EQ(dm->ReadTuneFromFile(false, false), whole) << dm->LastFileError.toStdString();
        if (whole) {
            const QByteArray ones = InRecordOnes();
            EXPECT_EQ(Copy(port().ParameterImage), std::vector<uint8_t>(ones.begin(), ones.end()));
        } else {
            // The size appears in the message as the unsigned value it was stored as.
            EXPECT_TRUE(dm->LastFileError.contains(QStringLiteral("DataSize %1 bytes").arg(size)))
                << dm->LastFileError.toStdString();
            EXPECT_EQ(Copy(port().ParameterImage), param);
        }
    }
}

} // namespace tune_files_test_cases
