// The per-model channel name lists and the model setter.
#include "LinkTestUtil.h"

#include <gtest/gtest.h>

#include <QSet>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// GaugeChannelList is static, so every link shares it (see ProcessWideAcrossLinks). Clearing it
// before and after each test keeps one test's list from reaching the next.
class ChannelList : public ::testing::Test
{
protected:
    void SetUp() override { TVykComPort::GaugeChannelList.clear(); }
    void TearDown() override { TVykComPort::GaugeChannelList.clear(); }
};

// Finds the first line whose text before the first '=' equals the name exactly and returns the
// number after that '=', such as 39 for "Manifold Pres=39". Returns -1 when no line has that name.
int IndexOf(const QString &name)
{
    for (const QString &line : TVykComPort::GaugeChannelList)
        if (line.section(QLatin1Char('='), 0, 0) == name)
            return line.section(QLatin1Char('='), 1).toInt();
    return -1;
}

// The checked-in lists (data/gauge_channel_lists.txt), written down from the
// channel table independently of the code: model -> its lines in list order.
std::map<uint16_t, QStringList> ExpectedLists()
{
    // Blank and '#' lines are skipped. A "models ..." line starts a group, and each later line is
    // appended to every model of that group. A model named in two groups, or an entry before any
    // group, fails the test.
    const auto path = std::filesystem::path(QUILLON_LINK_TEST_DATA) / "gauge_channel_lists.txt";
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::map<uint16_t, QStringList> out;
    std::vector<uint16_t> current;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // rfind at position 0 is a prefix test, and substr(7) drops the seven characters of
        // "models ".
        if (line.rfind("models ", 0) == 0) {
            current.clear();
            std::istringstream s(line.substr(7));
            for (int m; s >> m;) {
                current.push_back(uint16_t(m));
                EXPECT_TRUE(out.emplace(uint16_t(m), QStringList()).second) << "listed twice: " << m;
            }
            continue;
        }
        EXPECT_FALSE(current.empty()) << "entry before any models line: " << line;
        for (uint16_t m : current)
            out[m].append(QString::fromStdString(line));
    }
    return out;
}

} // namespace

TEST_F(ChannelList, EveryModelMatchesTheCheckedInLists)
{
    const std::map<uint16_t, QStringList> expected = ExpectedLists();
    // The file names eight models. Any other model must leave the list empty.
    ASSERT_EQ(expected.size(), 8u);
    TVykComPort p;
    // The counter is uint32_t because a uint16_t counter would wrap from 0xFFFF to 0 and the loop
    // would never end.
    for (uint32_t model = 0; model <= 0xFFFF; ++model) {
        p.SetUnitType(uint16_t(model));
        const QStringList &got = TVykComPort::GaugeChannelList;
        const auto it = expected.find(uint16_t(model));
        if (it == expected.end()) {
            ASSERT_TRUE(got.isEmpty()) << "model " << model << " lists " << got.join(QLatin1Char('|')).toStdString();
            continue;
        }
        const QStringList &want = it->second;
        // Comparing up to the longer list, with "(none)" for the shorter side, reports the first
        // missing or extra line by its position.
        for (qsizetype i = 0; i < std::max(got.size(), want.size()); ++i) {
            const std::string g = i < got.size() ? got[i].toStdString() : "(none)";
            const std::string w = i < want.size() ? want[i].toStdString() : "(none)";
            ASSERT_EQ(g, w) << "model " << model << " line " << i;
        }
    }
}

TEST_F(ChannelList, CountsPerModel)
{
    // Paired models (80/81, 100/180, 160/161) have equal counts, and models without a list give
    // zero. ECUModel still reports the model that was set, even when its list is empty.
    const std::pair<uint16_t, int> cases[] = {
        {70, 37}, {80, 75}, {81, 75}, {100, 104}, {180, 104}, {140, 84}, {160, 100}, {161, 100},
        {55, 0},  {0, 0},   {101, 0}, {65535, 0},
    };
    TVykComPort p;
    for (const auto &[model, count] : cases) {
        p.SetUnitType(model);
        EXPECT_EQ(TVykComPort::GaugeChannelList.size(), count) << model;
        EXPECT_EQ(p.ECUModel(), model);
        // Every line is "name=index" with a named index, listed once.
        QSet<int> seen;
        for (const QString &line : TVykComPort::GaugeChannelList) {
            const QStringList parts = line.split(QLatin1Char('='));
            ASSERT_EQ(parts.size(), 2) << line.toStdString();
            EXPECT_FALSE(parts[0].isEmpty()) << line.toStdString();
            bool ok = false;
            const int index = parts[1].toInt(&ok);
            // On every model, each index is a whole number from 0 to 130 and appears only once.
            EXPECT_TRUE(ok && index >= 0 && index <= 130) << line.toStdString();
            EXPECT_FALSE(seen.contains(index)) << line.toStdString();
            seen.insert(index);
        }
    }
}

TEST_F(ChannelList, OrderAndNames)
{
    TVykComPort p;
    p.SetUnitType(80);
    const QStringList &l = TVykComPort::GaugeChannelList;
    // The list is not in index order. On model 80, Analogue 5 (55) is followed by the G-force and
    // acceleration lines, 120 through Z Acceleration at 125 six places later, and only then by
    // Digital input 1 (65).
    const int a5 = int(l.indexOf(QStringLiteral("Analogue 5=55")));
    ASSERT_GE(a5, 0);
    EXPECT_EQ(l[a5 + 1], "X G-Force=120");
    EXPECT_EQ(l[a5 + 6], "Z Acceleration=125");
    EXPECT_EQ(l[a5 + 7], "Digital input 1=65");
    EXPECT_EQ(l.first(), "Battery Volts=0");
    EXPECT_EQ(l.last(), "Ambient Noise Level=111");
    EXPECT_EQ(IndexOf("Manifold Pres"), 39);
    EXPECT_EQ(IndexOf("Cyl 8 Raw Knock Level"), 106);

    // On 100 and 180, index 39 is named "Ign. Map Load" and "Manifold Pres" is absent. On 140, 160
    // and 70, index 39 keeps the name "Manifold Pres".
    for (uint16_t model : {100, 180}) {
        p.SetUnitType(model);
        EXPECT_EQ(IndexOf("Ign. Map Load"), 39) << model;
        EXPECT_EQ(IndexOf("Manifold Pres"), -1) << model;
        EXPECT_EQ(IndexOf("Analogue 13"), 63);
        EXPECT_EQ(IndexOf("Cyl 8 Knock Level"), 80);
        EXPECT_EQ(IndexOf("Slip %"), 130);
        EXPECT_EQ(IndexOf("E-Pedal Position"), 64);
        EXPECT_EQ(IndexOf("Lambda 2"), 2);
    }
    for (uint16_t model : {140, 160, 70}) {
        p.SetUnitType(model);
        EXPECT_EQ(IndexOf("Manifold Pres"), 39) << model;
    }
    p.SetUnitType(160);
    EXPECT_EQ(IndexOf("Cyl 10 Knock Level"), 82);
    EXPECT_EQ(IndexOf("Cyl 6 Knock Count"), 90);
    EXPECT_EQ(IndexOf("Cyl 6 Ign Timing"), 17);
    EXPECT_EQ(IndexOf("Cyl 2 Inj mS"), 44);
    EXPECT_EQ(IndexOf("CAM 4"), 116);
    p.SetUnitType(70);
    EXPECT_EQ(TVykComPort::GaugeChannelList.last(), "Digital input 4=68");
    // Indices without a name never appear.
    for (uint16_t model : {70, 80, 100, 140, 160})
    {
        p.SetUnitType(model);
        // endsWith("=11") cannot match "=111", because the '=' must come right before the number,
        // so each check matches only that exact index.
        for (int unnamed : {11, 30, 37, 71, 72, 93, 97, 107, 110, 117, 119})
            for (const QString &line : TVykComPort::GaugeChannelList)
                EXPECT_FALSE(line.endsWith(QStringLiteral("=%1").arg(unnamed))) << model << " " << line.toStdString();
    }
}

TEST_F(ChannelList, SetUnitTypeReplacesTheListAndFiresOnChangeECU)
{
    TVykComPort p;
    int calls = 0;
    uint16_t model = 0;
    uint8_t version = 0;
    // The callback receives the model and the low byte of ECUVersion. Its size check (84 lines for
    // model 140) shows that SetUnitType fills the list before it notifies.
    p.OnChangeECU = [&](uint16_t m, uint8_t v) {
        ++calls;
        model = m;
        version = v;
        // The list is complete when the event fires.
        EXPECT_EQ(TVykComPort::GaugeChannelList.size(), 84);
    };
    p.SetUnitType(140);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(model, 140);
    EXPECT_EQ(version, uint8_t(p.ECUVersion() & 0xFF));
    // With no callback set, a model without a list still empties the list, and UnitModel reports
    // 55.
    p.OnChangeECU = nullptr;
    p.SetUnitType(55);
    EXPECT_TRUE(TVykComPort::GaugeChannelList.isEmpty());
    EXPECT_EQ(p.UnitModel(), 55);
}

TEST_F(ChannelList, ANewLinkListsTheChannelsOfModel180)
{
    // Constructing a link replaces any earlier list with model 180's 104 lines, starting at index
    // 0, so the "stale" entry is gone.
    TVykComPort::GaugeChannelList = {QStringLiteral("stale=1")};
    TVykComPort p;
    EXPECT_EQ(p.ECUModel(), 180);
    ASSERT_EQ(TVykComPort::GaugeChannelList.size(), 104);
    EXPECT_EQ(TVykComPort::GaugeChannelList.first().section(QLatin1Char('='), 1), "0");
    EXPECT_EQ(IndexOf(QStringLiteral("stale")), -1);
}

TEST_F(ChannelList, ProcessWideAcrossLinks)
{
    // Both links write to the one static list, so the most recent SetUnitType decides its
    // contents.
    TVykComPort a, b;
    a.SetUnitType(70);
    EXPECT_EQ(TVykComPort::GaugeChannelList.size(), 37);
    b.SetUnitType(160);
    EXPECT_EQ(TVykComPort::GaugeChannelList.size(), 100);
}
