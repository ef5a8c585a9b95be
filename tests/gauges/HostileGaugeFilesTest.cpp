// Gauge screen files against the gauge record's schema, through "Open Template":
// every field's hostile values are made from its declared range (just outside
// each end, what its type holds at the extremes, not-a-number), each opened in a
// limited child so a hang or a runaway allocation fails its own row. The values at
// the ends of each range open and build their gauge.

#include "GaugeTestUtil.h"

#include "ChildProcess.h"
#include "DisplayGauges.h"
#include "GaugeForm.h"
#include "GaugeScreenFile.h"
#include "SchemaValues.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <limits>

namespace hostile_gauge_files {

using namespace quillon;
using namespace quillon::gauges;

std::vector<double> HostileValues(const TGaugeFieldRule &Rule)
{
    return quillon::test::OutOfRangeValues<TGaugeProperties>(Rule);
}

// The types each field is tried with: the LED bar takes its LED count from
// NumberofTicks, the dial its labels and ticks; the rest go with a dial.
std::vector<int32_t> TypesFor(const TGaugeFieldRule &Rule)
{
    const QString f = QString::fromLatin1(Rule.Field);
    if (f == QLatin1String("NumberofTicks")) return {GaugeTypeLEDBar, GaugeTypeDial};
    if (f == QLatin1String("NumberOfDigits") || f == QLatin1String("NumberOfDecimals")) return {GaugeTypeSevenSegment};
    return {GaugeTypeDial};
}

class HostileGaugeFiles : public ::testing::Test
{
protected:
    HostileGaugeFiles()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        screen = std::make_unique<TfrmDisplayGauges>(&port);
        screen->TemplateFolder = dir.path();
        // A gauge already on the screen, which a refused file must leave alone.
        screen->GaugeMenuPopup(QPoint(10, 10));
        screen->AddNumberGauge1->trigger();
    }

    // A screen file with a gauge of the type in slot 4 whose field holds the value;
    // the other slots are free.
    QString WriteFile(int32_t Type, const TGaugeFieldRule &Rule, double Value)
    {
        TGaugeProperties r{};
        FillNewGaugeDefaults(r, Type, 20, 30);
        Rule.Set(r, Value);
        QByteArray bytes(GaugeScreenFileSize, '\0');
        r.Write(std::span(reinterpret_cast<uint8_t *>(bytes.data()) + GaugeScreenGaugesOffset + 4 * TGaugeProperties::Size,
                          TGaugeProperties::Size));
        const QString name = dir.filePath(QStringLiteral("%1-%2.SRT").arg(QString::fromLatin1(Rule.Field)).arg(files++));
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) ADD_FAILURE() << "cannot write " << name.toStdString();
        return name;
    }

    // Opens the file through the menu in a limited child: 0 when the file was refused
    // with a message naming it, the field and the value and nothing changed (Refused),
    // or when it opened and its gauge was built and drawn (!Refused).
    quillon::test::ChildResult Open(const QString &File, const TGaugeFieldRule &Rule, bool Refused)
    {
        return quillon::test::RunLimited(
            [&] {
                const std::vector<uint8_t> before(port.ConfigImage.begin(), port.ConfigImage.end());
                dialogs.Files = {File};
                screen->OpenTemplate1->trigger();
                if (Refused) {
                    if (dialogs.Messages.size() != 1) return 1;
                    const QString text = dialogs.Messages[0].Text;
                    if (!text.contains(File) || !text.contains(QLatin1String(Rule.Field)) || !text.contains("gauge 5"))
                        return 2;
                    if (!std::equal(before.begin(), before.end(), port.ConfigImage.begin())) return 3;
                    return screen->GaugeForms[0]->NumberGauge ? 0 : 4;
                }
                if (!dialogs.Messages.empty()) return 5;
                TGaugeForm &form = *screen->GaugeForms[4];
                if (form.GaugeIndex != 4) return 6;
                // Drawn once whole, as the window would be.
                QImage canvas(form.size(), QImage::Format_RGB32);
                form.render(&canvas);
                return 0;
            },
            {std::chrono::seconds(20), size_t(768) << 20});
    }

    TVykComPort port;
    gaugetest::ScopedChannelList channels{gaugetest::SampleChannels()};
    test::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    std::unique_ptr<TfrmDisplayGauges> screen;
    int files = 0;
};

TEST_F(HostileGaugeFiles, EveryFieldOutOfItsRangeIsRefusedWithItsNameAndValue)
{
    for (const TGaugeFieldRule &rule : GaugeRecordSchema()) {
        const std::vector<double> values = HostileValues(rule);
        EXPECT_FALSE(values.empty()) << rule.Field;
        for (const int32_t type : TypesFor(rule))
            for (const double v : values) {
                SCOPED_TRACE(std::string(rule.Field) + " = " + std::to_string(v) + ", type " + std::to_string(type));
                const auto result = Open(WriteFile(type, rule, v), rule, true);
                EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
            }
    }
}

TEST_F(HostileGaugeFiles, TheEndsOfEveryRangeOpenAndDraw)
{
    for (const TGaugeFieldRule &rule : GaugeRecordSchema())
        for (const int32_t type : TypesFor(rule))
            for (const double v : {rule.Min, rule.Max}) {
                SCOPED_TRACE(std::string(rule.Field) + " = " + std::to_string(v) + ", type " + std::to_string(type));
                const auto result = Open(WriteFile(type, rule, v), rule, false);
                EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
            }
}

TEST(GaugeSchema, CountsAndSizesAtTheirLargestTogether)
{
    // Every field at the end of its range that costs the most, in one dial and one
    // LED bar: what a window builds from the largest record the schema lets through.
    for (const int32_t type : {GaugeTypeDial, GaugeTypeLEDBar}) {
        TGaugeProperties r{};
        FillNewGaugeDefaults(r, type, 0, 0);
        for (const TGaugeFieldRule &rule : GaugeRecordSchema()) {
            const QLatin1String f(rule.Field);
            if (f == QLatin1String("Min")) rule.Set(r, rule.Min); // the widest scale
            for (const char *field : {"Width", "Height", "NumberofLables", "NumberofTicks", "Max"})
                if (f == QLatin1String(field)) rule.Set(r, rule.Max);
        }
        EXPECT_TRUE(CheckGaugeRecord(r).empty());
        const auto result = quillon::test::RunLimited(
            [&] {
                gaugetest::Image image;
                image.Write(1, 0, r);
                TVykComPort port;
                TGaugeForm form;
                form.GaugeParameters = image.Slot(1, 0);
                form.ECU_ComPort = &port;
                form.CreateGauge(0, type);
                QImage canvas(form.size(), QImage::Format_RGB32);
                form.render(&canvas);
                return form.size() == QSize(4096, 4096) ? 0 : 1;
            },
            {std::chrono::seconds(120), size_t(1024) << 20});
        EXPECT_TRUE(result.ExitedWith(0)) << type << ": " << result.Describe();
    }
}

TEST(GaugeSchema, ARecordFromTheLinkIsBuiltWithinTheRanges)
{
    // The image also comes from the ECU, unchecked: the window builds what the schema
    // allows, the field at its default, and the record itself stays as it came.
    gaugetest::Image image;
    TGaugeProperties r{};
    FillNewGaugeDefaults(r, GaugeTypeLEDBar, 5, 5);
    r.NumberofTicks = 1'000'000'000;
    r.Width = std::numeric_limits<int32_t>::max();
    image.Write(1, 0, r);
    const auto result = quillon::test::RunLimited(
        [&] {
            TVykComPort port;
            TGaugeForm form;
            form.GaugeParameters = image.Slot(1, 0);
            form.ECU_ComPort = &port;
            form.CreateGauge(0, GaugeTypeLEDBar);
            if (form.width() != 150) return 1;
            return image.Read(1, 0).NumberofTicks == 1'000'000'000 ? 0 : 2;
        },
        {std::chrono::seconds(20)});
    EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
}

TEST(GaugeSchema, DefaultsReplaceOnlyTheBadFields)
{
    TGaugeProperties r{};
    FillNewGaugeDefaults(r, GaugeTypeDial, 7, 8);
    r.NumberofLables = 101;
    r.Max = std::numeric_limits<float>::quiet_NaN();
    r.Percent1 = 33;
    const std::vector<TGaugeFieldProblem> problems = CheckGaugeRecord(r);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].Text(), QStringLiteral("Max = nan (allowed -1000000000 to 1000000000)"));
    EXPECT_EQ(problems[1].Text(), QStringLiteral("NumberofLables = 101 (allowed 0 to 100)"));
    const TGaugeProperties fixed = WithGaugeDefaults(r);
    EXPECT_EQ(fixed.NumberofLables, 5);
    EXPECT_EQ(fixed.Max, 100.0f);
    EXPECT_EQ(fixed.Percent1, 33.0f);
    EXPECT_EQ(fixed.Left, 7);
    EXPECT_TRUE(CheckGaugeRecord(fixed).empty());
    // A free slot is never used and never checked.
    TGaugeProperties free{};
    free.NumberofTicks = -5;
    EXPECT_TRUE(CheckGaugeRecord(free).empty());
    // A type without defaults of its own takes the nearest end of the range.
    TGaugeProperties scope{};
    scope.GaugeType = 3;
    scope.Width = 5000;
    scope.Height = -2;
    const TGaugeProperties held = WithGaugeDefaults(scope);
    EXPECT_EQ(held.Width, 0) << "no default of its own: the new-record value 0";
    EXPECT_EQ(held.Height, 0);
}

} // namespace hostile_gauge_files
