// Gauge screen files against the gauge record's schema, through "Open Template":
// every field's hostile values are made from its declared range (just outside
// each end, what its type holds at the extremes, not-a-number), each opened in a
// limited child so a hang or a runaway allocation fails its own row. The values at
// the ends of each range open and build their gauge. The schema covers every field
// of the record.

#include "GaugeTestUtil.h"

#include "ChildProcess.h"
#include "DisplayGauges.h"
#include "GaugeForm.h"
#include "GaugeScreenFile.h"
#include "SchemaValues.h"
#include "ScriptedDialogs.h"
#include "SweepWalks.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cctype>
#include <limits>
#include <set>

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

// Both ends of each of the rule's ranges.
std::vector<double> RangeEnds(const TGaugeFieldRule &Rule)
{
    std::vector<double> out{Rule.Min, Rule.Max};
    if (Rule.Min2 <= Rule.Max2) out.insert(out.end(), {Rule.Min2, Rule.Max2});
    return out;
}

bool IsGaugeType(const TGaugeFieldRule &Rule) { return QLatin1String(Rule.Field) == QLatin1String("GaugeType"); }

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
                // A type of 0 or less is a free slot: nothing to build.
                if (IsGaugeType(Rule) && Rule.Get(LoadGauge(GaugeSlot(port.ConfigImage, 1, 4))) <= 0)
                    return form.isVisible() ? 7 : 0;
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

// Each value opens in a child process of its own, so under the sanitizers the fields'
// values are a sample (SweepWalks).
TEST_F(HostileGaugeFiles, EveryFieldOutOfItsRangeIsRefusedWithItsNameAndValue)
{
    struct Case
    {
        const TGaugeFieldRule *Rule;
        int32_t Type;
        double Value;
    };
    std::vector<Case> cases;
    for (const TGaugeFieldRule &rule : GaugeRecordSchema()) {
        const std::vector<double> values = HostileValues(rule);
        EXPECT_FALSE(values.empty()) << rule.Field;
        for (const int32_t type : TypesFor(rule))
            for (const double v : values) cases.push_back({&rule, type, v});
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        if (!quillon::test::SweepWalks(int(i), int(cases.size()))) continue;
        const auto &[rule, type, v] = cases[i];
        SCOPED_TRACE(std::string(rule->Field) + " = " + std::to_string(v) + ", type " + std::to_string(type));
        const auto result = Open(WriteFile(type, *rule, v), *rule, true);
        EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
    }
}

// One field of the schema a case: each opening is a child process of its own, so the
// fields spread over the test's processes.
class HostileGaugeFileEnds : public HostileGaugeFiles, public ::testing::WithParamInterface<size_t>
{
};

TEST_P(HostileGaugeFileEnds, OpenAndDraw)
{
    const TGaugeFieldRule &rule = GaugeRecordSchema()[GetParam()];
    for (const int32_t type : TypesFor(rule))
        for (const double v : RangeEnds(rule)) {
            SCOPED_TRACE(std::string(rule.Field) + " = " + std::to_string(v) + ", type " + std::to_string(type));
            const auto result = Open(WriteFile(type, rule, v), rule, false);
            EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
        }
}

INSTANTIATE_TEST_SUITE_P(TheEndsOfEveryRange, HostileGaugeFileEnds, ::testing::Range(size_t(0), GaugeRecordSchema().size()),
                         [](const ::testing::TestParamInfo<size_t> &Info) {
                             std::string name = std::to_string(Info.param) + "_";
                             for (const char *c = GaugeRecordSchema()[Info.param].Field; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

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
                return form.size() == QSize(GaugeMaxSize, GaugeMaxSize) ? 0 : 1;
            },
            {std::chrono::seconds(120), size_t(1024) << 20});
        EXPECT_TRUE(result.ExitedWith(0)) << type << ": " << result.Describe();
    }
}

TEST(GaugeSchema, EveryFieldOfTheRecordIsRuledOrCarried)
{
    // A field added to the record without a rule (or a carried mark) fails here.
    std::set<std::string> ruled, carried;
    for (const TGaugeFieldRule &rule : GaugeRecordSchema()) {
        const std::string name(rule.Field);
        EXPECT_TRUE(ruled.insert(name.substr(0, name.find('['))).second || name.find('[') != std::string::npos)
            << name << " ruled twice";
    }
    for (const char *f : GaugeCarriedFields()) EXPECT_TRUE(carried.insert(f).second) << f;
    for (const FieldRow &row : TGaugeProperties::Layout) {
        const std::string name(row.Name);
        EXPECT_NE(ruled.count(name) + carried.count(name), 0u) << name << " is neither ruled nor carried";
        EXPECT_FALSE(ruled.count(name) && carried.count(name)) << name << " is both";
    }
    EXPECT_EQ(ruled.size() + carried.size(), std::size(TGaugeProperties::Layout));
    // Each of the ten chart names and colours has its own rule.
    int names = 0, colours = 0;
    for (const TGaugeFieldRule &rule : GaugeRecordSchema()) {
        names += QByteArray(rule.Field).startsWith("ChannelNames[");
        colours += QByteArray(rule.Field).startsWith("ChannelColours[");
    }
    EXPECT_EQ(names, 10);
    EXPECT_EQ(colours, 10);
}

TEST(GaugeSchema, EachKindOfFieldSaysWhatIsWrong)
{
    TGaugeProperties r{};
    FillNewGaugeDefaults(r, GaugeTypeDial, 0, 0);
    r.GaugeType = 99;
    r.ChannelNumber = 1'000'000'000;
    r.Angle = 2'000'000'000;
    r.ShowTitle.Raw = 2;
    r.BackColor = 0x01000000;
    r.BorderColor = clSystemColor | 31;
    r.Description.Raw[0] = 21;
    r.NumberFormat.Raw[0] = 13;
    r.ChannelNames[9].Raw[0] = 200;
    QStringList texts;
    for (const TGaugeFieldProblem &p : CheckGaugeRecord(r)) texts << p.Text();
    EXPECT_EQ(texts, QStringList({
                         "GaugeType = 99 (allowed -2147483648 to 7)",
                         "ChannelNumber = 1000000000 (allowed 0 to 130)",
                         "ShowTitle = 2 (allowed 0 to 1)",
                         "Angle = 2000000000 (allowed 0 to 360)",
                         "BackColor = 16777216 (allowed 0 to 16777215, or -16777216 to -16777186)",
                         "NumberFormat = 13 characters (allowed 0 to 12)",
                         "Description = 21 characters (allowed 0 to 20)",
                         "ChannelNames[9] = 200 characters (allowed 0 to 20)",
                         "BorderColor = -16777185 (allowed 0 to 16777215, or -16777216 to -16777186)",
                     }))
        << texts.join('\n').toStdString();
    // The ends themselves pass: the last system colour, a text at its capacity.
    r = {};
    FillNewGaugeDefaults(r, GaugeTypeDial, 0, 0);
    r.BackColor = clMenuBar;
    r.TextColor = clWhite;
    r.Description.Raw[0] = 20;
    r.ChannelNumber = 130;
    r.GaugeType = 7;
    EXPECT_TRUE(CheckGaugeRecord(r).empty());
}

TEST(GaugeSchema, ARecordOfAnUnknownTypeTakesNoDefaultsButFreesItsSlot)
{
    // The default template's repair: a type no gauge has frees the slot rather than
    // turning it into the nearest type with this record's fields.
    TGaugeProperties r{};
    FillNewGaugeDefaults(r, GaugeTypeDial, 3, 4);
    r.GaugeType = 99;
    r.NumberofTicks = 5000;
    const TGaugeProperties fixed = WithGaugeDefaults(r);
    EXPECT_EQ(fixed.GaugeType, 0);
    EXPECT_EQ(fixed.NumberofTicks, 5000) << "a free slot's other bytes are never used";
    EXPECT_TRUE(CheckGaugeRecord(fixed).empty());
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
