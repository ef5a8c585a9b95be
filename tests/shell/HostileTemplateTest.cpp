// Screen templates holding gauge records outside the gauge record's schema: the
// default template at start-up (the program starts, the bad fields take their
// defaults, one warning names the file, the field and the value) and a template
// the user opens (refused, nothing changed); and the PC-side recording under a flood
// of datagrams (it stops at its bound and says so). The hostile values are made from
// the schema's ranges; the opened template is read in a limited child.

#include "ShellWindowsFixture.h"

#include <QDir>
#include <QFile>

#include "ChildProcess.h"
#include "GaugeRecord.h"
#include "SchemaValues.h"
#include "SweepWalks.h"

using namespace shelltest;
using quillon::gauges::TGaugeFieldRule;

namespace hostile_template {

// Slot 2 of screen 3 (the fuel screen) holds a dial whose field has the value.
constexpr int kScreen = 3;
constexpr int kSlot = 2;

class HostileTemplateTest : public ShellFixture
{
protected:
    quillon::gauges::TGaugeRecordView Slot() { return quillon::gauges::GaugeSlot(port().ConfigImage, kScreen, kSlot); }
    void PutDial(const TGaugeFieldRule *Rule, double Value)
    {
        TGaugeProperties r{};
        quillon::gauges::FillNewGaugeDefaults(r, GaugeTypeDial, 40, 50);
        if (Rule) Rule->Set(r, Value);
        quillon::gauges::StoreGauge(Slot(), r);
    }
    static QString ValueText(double v) { return QString::number(v, 'g', 10); }
};

TEST_F(HostileTemplateTest, ADefaultTemplateWithABadGaugeStartsWithTheDefaultAndOneWarning)
{
    StartDM();
    // Each value starts the whole program, so under the sanitizers the fields are a
    // sample (SweepWalks).
    const auto &schema = quillon::gauges::GaugeRecordSchema();
    for (size_t i = 0; i < schema.size(); ++i) {
        const TGaugeFieldRule &rule = schema[i];
        const std::vector<double> values = quillon::test::OutOfRangeValues<TGaugeProperties>(rule);
        ASSERT_FALSE(values.empty()) << rule.Field;
        if (!quillon::test::SweepWalks(int(i), int(schema.size()))) continue;
        // The value just past the top and the farthest one the field holds.
        for (const double v : {values.front(), values.back()}) {
            SCOPED_TRACE(std::string(rule.Field) + " = " + std::to_string(v));
            PutDial(&rule, v);
            ASSERT_TRUE(dm->SaveTemplateToFile(dm->DefaultTemplateFileName)) << dm->LastFileError.toStdString();
            // The record as saved with the field at a new dial's value; a type no
            // gauge has frees the slot instead.
            TGaugeProperties expected{}, fresh{};
            quillon::gauges::FillNewGaugeDefaults(expected, GaugeTypeDial, 40, 50);
            quillon::gauges::FillNewGaugeDefaults(fresh, GaugeTypeDial, 0, 0);
            rule.Set(expected, rule.Get(fresh));
            if (QLatin1String(rule.Field) == QLatin1String("GaugeType")) expected.GaugeType = 0;
            // Started in this process: a data module started in a child would wait
            // there for the parent's link threads, which a fork does not copy.
            StartDM();
            ASSERT_TRUE(dm && MainFormOf(*dm)) << "the program runs";
            ASSERT_EQ(dm->StartupWarnings.size(), 1);
            const QString w = dm->StartupWarnings[0];
            EXPECT_TRUE(w.contains("\"DEFAULTS.SRN\"")) << w.toStdString();
            EXPECT_TRUE(w.contains("screen 3, gauge 3: ")) << w.toStdString();
            EXPECT_TRUE(w.contains(QStringLiteral("%1 = %2 ").arg(QLatin1String(rule.Field), ValueText(v))))
                << w.toStdString();
            // The field took its default; the rest of the record is as saved.
            std::array<uint8_t, TGaugeProperties::Size> want{};
            expected.Write(want);
            EXPECT_TRUE(std::equal(want.begin(), want.end(), Slot().begin()));
        }
    }
}

TEST_F(HostileTemplateTest, AnOpenedTemplateWithABadGaugeIsRefusedAndChangesNothing)
{
    StartDM();
    const QString good = QDir(dir.path()).filePath("good.SRN");
    PutDial(nullptr, 0);
    ASSERT_TRUE(dm->SaveTemplateToFile(good));
    const QString bad = QDir(dir.path()).filePath("bad.SRN");
    const TGaugeFieldRule *ticks = nullptr;
    for (const TGaugeFieldRule &rule : quillon::gauges::GaugeRecordSchema())
        if (QLatin1String(rule.Field) == QLatin1String("NumberofTicks")) ticks = &rule;
    ASSERT_NE(ticks, nullptr);
    PutDial(ticks, ticks->Max + 1);
    ASSERT_TRUE(dm->SaveTemplateToFile(bad));

    // The good one is open; then the bad one is refused and the image stays.
    dialogs.Files = {good};
    main().OpenScreenTemplate1Click();
    ASSERT_TRUE(dialogs.Messages.empty());
    const std::vector<uint8_t> before(port().ConfigImage.begin(), port().ConfigImage.end());
    const auto result = quillon::test::RunLimited([&] {
        dialogs.Files = {bad};
        main().OpenScreenTemplate1Click();
        if (dialogs.Messages.size() != 1) return 1;
        if (dialogs.Messages[0].Text
            != QStringLiteral("\"bad.SRN\" is not a screen template file: screen 3, gauge 3: NumberofTicks = 1001 "
                              "(allowed 0 to 1000)"))
            return 2;
        if (!std::equal(before.begin(), before.end(), port().ConfigImage.begin())) return 3;
        // The template held before is still the one read.
        dm->ReadConfigFromFile();
        return std::equal(before.begin(), before.end(), port().ConfigImage.begin()) ? 0 : 4;
    });
    EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
}

TEST_F(HostileTemplateTest, AFloodOfDatagramsStopsTheRecordingAtItsBoundWithAWarning)
{
    StartDM({});
    dm->StartRPM = 1500;
    dm->StopRPM = 1300;
    dm->MaxRecordingRows = 40;
    dm->StartLogging(true);
    const auto packet = [&](double rpm) {
        port().FGaugesArray[38] = rpm;
        port().OnReadStream(TIdBytes());
    };
    packet(1600); // starts
    for (int i = 0; i < 39; ++i) packet(1600);
    EXPECT_TRUE(dm->LogStarted) << "one row short of the bound: still recording";
    for (int i = 0; i < 200; ++i) packet(1600);
    EXPECT_FALSE(dm->LogStarted);
    EXPECT_FALSE(dm->LoggingActive);
    TkbmMemTable &t = dm->ExLogData();
    ASSERT_TRUE(t.Active()) << "the rows recorded are kept";
    int rows = 0;
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName("RecordType")->AsInteger() == 1) ++rows;
    EXPECT_EQ(rows, 40);
    ASSERT_TRUE(WaitFor([&] { return !dialogs.Messages.empty(); }));
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Kind, quillon::TMsgKind::Warning);
    EXPECT_TRUE(dialogs.Messages[0].Text.startsWith("The recording stopped at 40 rows"));
    // The next run with acquisition switched on records again, from the start.
    dm->StartLogging(true);
    packet(1600);
    packet(1600);
    EXPECT_TRUE(dm->LogStarted);
    EXPECT_EQ(dm->RecordKey, 1u);
}

} // namespace hostile_template
