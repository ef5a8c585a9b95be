// The link's own accessor members against the simulator on loopback: every single
// value and every table corner, with the expected values from the checked-in list;
// the chained setters, case by case; the outcome a setter reports.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "AccessorList.h"
#include "LinkFixture.h"
#include "accessors/AccessorEngine.h"
#include "accessors/AccessorRegistry.h"

// The cases and helpers of this file in a namespace of their own: files of a folder are
// compiled together, and the files beside this one have helpers of the same names.
namespace accessor_link_test_cases {

using namespace quillon::accessors;
using accessorlist::Bytes;
using accessorlist::Changed;
using accessorlist::Entry;
using quillon::ecusim::EcuSim;
using quillon::ecusim::Request;
using quillon::ecusim::Space;

namespace {

// The address a location goes out with: parameter-block and RAM locations get their
// offsets, everything else is sent as it is.
uint32_t Wire(uint32_t loc, const std::string &kind)
{
    if (kind == "OFF8" || kind == "OFF16") return loc;
    if (loc >= 3072 && loc <= 4095) return loc + 0x13F000;
    if (loc >= 8192 && loc <= 16383) return loc + 0xFC000;
    return loc;
}
uint32_t ParamWire(uint32_t loc) { return loc + 0x13F000; }
constexpr uint32_t kResetWire = 0xFE238;

uint8_t WriteCommand(const std::string &k) { return k == "ON8" ? 5 : k == "ON16" ? 7 : k == "OFF8" ? 6 : 8; }
uint8_t ReadCommand(const std::string &k) { return k == "ON8" ? 1 : k == "ON16" ? 3 : k == "OFF8" ? 2 : 4; }

struct Event {
    uint32_t loc, value;
    bool ok;
    bool operator==(const Event &) const = default;
};
std::string LocText(uint32_t loc)
{
    std::ostringstream s;
    if (loc >= 0x100000) s << "0x" << std::hex << std::uppercase << loc;
    else s << loc;
    return s.str();
}
void PrintTo(const Event &e, std::ostream *os) { *os << "(" << LocText(e.loc) << ", " << e.value << (e.ok ? ", ok)" : ", fail)"); }

struct Wr {
    uint8_t command;
    uint32_t address, value;
    bool operator==(const Wr &) const = default;
};
void PrintTo(const Wr &w, std::ostream *os) { *os << "cmd " << int(w.command) << " at " << LocText(w.address) << " = " << w.value; }

class AccessorLink : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        port.VersionBlockImage[0] = 180;  // the model byte some setters gate on
        port.OnAfterWriteToMem = [this](uint32_t l, uint32_t v, bool ok) { events.push_back({l, v, ok}); };
    }

    // The single-value writes the simulator saw, in order; a request repeated at once
    // (a retry after a late or missing reply) counts once.
    std::vector<Wr> Writes() const
    {
        std::vector<Wr> out;
        for (const auto &e : sim.RequestLog())
            if (e.Req.Command >= 5 && e.Req.Command <= 8) {
                const Wr w{e.Req.Command, e.Req.Address, e.Req.Value};
                if (out.empty() || !(out.back() == w)) out.push_back(w);
            }
        return out;
    }
    // True when a read of Command at Wire was sent within the reply horizon: the link
    // then asks for the value with other requests.
    bool AskedBefore(uint8_t Command, uint32_t Wire) const
    {
        std::array<uint8_t, 5> head{Command};
        quillon::SetU32BE(head, 1, Wire);
        return port.InHorizon(head);
    }
    // The reads of a getter: the single read of Command at Wire, repeated only when its
    // reply came late; or, when that request was asked before (Again), requests that
    // cover the value's bytes, none of them that one.
    void ExpectReadOf(uint8_t Command, uint32_t Wire, bool Again) const
    {
        const uint32_t size = Command == 3 || Command == 4 ? 2 : 1;
        bool covered = false;
        for (const auto &e : sim.RequestLog()) {
            const Request &r = e.Req;
            if (!Again) {
                if (r.Command < 1 || r.Command > 4) continue;
                EXPECT_EQ(r.Command, Command);
                EXPECT_EQ(r.Address, Wire);
                covered = true;
                continue;
            }
            EXPECT_FALSE(r.Command == Command && r.Address == Wire) << "the request asked before";
            const uint32_t length = r.Command == 19 ? 64 : r.Command == 21 ? 256 : r.Command == 3 || r.Command == 4 ? 2 : 1;
            const bool onChip = r.Command == 1 || r.Command == 3 || r.Command == 19;
            if (onChip == (Command == 1 || Command == 3) && r.Address <= Wire && Wire + size <= r.Address + length)
                covered = true;
        }
        EXPECT_TRUE(covered) << "no read covered the value";
    }
    void Clear()
    {
        sim.ClearLog();
        events.clear();
    }
    // Writes to these addresses go unanswered; the others are served as usual.
    void Silence(std::set<uint32_t> addresses)
    {
        for (uint8_t command : {uint8_t(5), uint8_t(7)})
            sim.SetHandler(command, [addresses, command](EcuSim &s, const Request &r) -> std::optional<QByteArray> {
                if (r.Raw.size() < 9 || addresses.count(r.Address)) return std::nullopt;
                if (command == 7) s.WriteWordBE(Space::OnChip, r.Address, uint16_t(r.Value));
                else s.WriteByte(Space::OnChip, r.Address, uint8_t(r.Value));
                return r.Raw.left(9);
            });
    }
    void Fill(uint8_t fill)
    {
        port.ParameterImage.fill(fill);
        port.OnChipBlock2Image.fill(fill);
        port.OnChipBlock3Image.fill(fill);
        port.MapImage.fill(fill);
    }

    std::vector<Event> events;
};

const Entry &GetterOf(const Entry &set)
{
    const TAccessorPair *pair = FindAccessor(set.name);
    EXPECT_NE(pair, nullptr) << set.name;
    const Entry *g = pair ? accessorlist::Find(pair->GetName) : nullptr;
    EXPECT_NE(g, nullptr) << set.name << " has no listed getter";
    return g ? *g : set;
}

// The walks in shards, so CTest runs them side by side: every transaction waits at
// least the drain before its request.
constexpr size_t kShards = 8;
class AccessorLinkShard : public AccessorLink, public ::testing::WithParamInterface<size_t>
{
protected:
    void SetUp() override
    {
        AccessorLink::SetUp();
        ExpectEcuDiffers("each value is written, then the ECU's copy is changed behind the link for the getter, and the "
                         "images are refilled between values");
    }
};

template <class Pred>
std::vector<const Entry *> Shard(size_t shard, Pred walked)
{
    std::vector<const Entry *> out;
    size_t index = 0;
    for (const Entry &e : accessorlist::Entries())
        if (walked(e) && index++ % kShards == shard) out.push_back(&e);
    return out;
}

} // namespace

// ---------------------------------------------------------------- single values

// Every single value of the list but the chained setters: the member writes once at
// the value's address (and restarts the ECU where the list says so), keeps exactly
// its own image bytes, and its getter reads the ECU's value back.
TEST_P(AccessorLinkShard, EverySingleValueWritesOnceAndReadsBack)
{
    constexpr uint8_t kFill = 0xA5;
    for (const Entry *ep : Shard(GetParam(), [](const Entry &e) {
             return e.Setter() && e.form == "value" && e.Ecu() && !e.Has("then");
         })) {
        const Entry &e = *ep;
        SCOPED_TRACE(e.name);
        const Entry &g = GetterOf(e);
        const TAccessorPair *pair = FindAccessor(e.name);
        ASSERT_TRUE(pair && pair->Set && pair->Get);
        const uint32_t loc = e.Loc(), wire = Wire(loc, e.kind);
        const uint16_t value = e.Word() ? 1234 : 300;
        const uint32_t stored = e.Stored(value);

        Fill(kFill);
        if (e.Has("edge")) port.ParameterImage[std::stoul(e.Rule("edge")) - 3072] = 0;  // no sensor type: 1 goes out
        const uint32_t sent = e.Has("edge") ? 1 : stored;
        port.AlreadyReadFromECU = false;
        const auto before = accessorlist::Snapshot(port, kFill);
        Clear();
        (port.*pair->Set)(value);
        EXPECT_FALSE(port.WriteError);
        std::vector<Wr> expect{{WriteCommand(e.kind), wire, sent}};
        if (e.Has("reset")) expect.push_back({5, kResetWire, 255});
        EXPECT_EQ(Writes(), expect);
        EXPECT_EQ(events, (std::vector<Event>{{loc, sent, true}}));
        auto changed = Changed(before, accessorlist::Snapshot(port, kFill));
        if (e.Has("edge")) changed.erase({"param", std::stoul(e.Rule("edge")) - 3072});
        EXPECT_EQ(changed, e.Imaged() ? Bytes(loc, e.kind) : std::set<accessorlist::Place>{});
        if (e.Has("loadsource")) {
            EXPECT_EQ(port.ECULoadSource(), int(stored));
        }

        // The ECU changes its copy; the getter reads it, keeps it and yields it.
        if (g.Rule("getgate") == "below100") continue;  // nothing at all at model 180
        const uint16_t ecu = e.Word() ? 4321 : 77;
        if (e.Word()) sim.WriteWordBE(Space::OnChip, wire, ecu);
        else sim.WriteByte(Space::OnChip, wire, uint8_t(ecu));
        Clear();
        const bool again = AskedBefore(ReadCommand(e.kind), wire);
        uint16_t got = 0;
        (port.*pair->Get)(got);
        const uint32_t want = g.Stored(ecu);
        EXPECT_FALSE(port.ReadError);
        EXPECT_EQ(got, want);
        ExpectReadOf(ReadCommand(e.kind), wire, again);
        if (e.Imaged()) {
            EXPECT_EQ(accessorlist::ImageAt(port, loc, e.kind), want);
        }
    }
}

// ---------------------------------------------------------------- table corners

// Every table of the list at its four corners (a one-row table's row index is not
// looked at), attached and off line, with UpdateECU False and True; then one past
// its end in each direction.
TEST_P(AccessorLinkShard, EveryTableAtItsCornersAndOnePast)
{
    for (const Entry *ep : Shard(GetParam(), [](const Entry &e) { return e.Setter() && e.Ecu() && e.Table(); })) {
        const Entry &e = *ep;
        SCOPED_TRACE(e.name);
        const Entry &g = GetterOf(e);
        const TAccessorPair *pair = FindAccessor(e.name);
        ASSERT_NE(pair, nullptr);
        const bool asked = e.Rule("update") == "asked";
        const Space space = e.OnChip() ? Space::OnChip : Space::OffChip;
        auto set = [&](uint32_t a, uint32_t b, uint16_t v, bool update) {
            if (pair->SetCell) (port.*pair->SetCell)(uint8_t(a), uint8_t(b), v, update);
            else if (pair->SetPoint) (port.*pair->SetPoint)(uint8_t(a), v, update);
            else (port.*pair->SetTrans)(uint8_t(a), uint8_t(b), 0, float(v) + 0.7f, update);
        };
        auto get = [&](uint32_t a, uint32_t b, uint16_t start) {
            uint16_t v = start;
            float f = start;
            if (pair->GetCell) (port.*pair->GetCell)(uint8_t(a), uint8_t(b), v);
            else if (pair->GetPoint) (port.*pair->GetPoint)(uint8_t(a), v);
            else {
                (port.*pair->GetTrans)(uint8_t(a), uint8_t(b), 0, f);
                v = uint16_t(f);
            }
            return v;
        };
        const uint32_t lastA = e.columns - 1, lastB = e.rows > 1 ? e.rows - 1 : 7;
        uint16_t value = e.Word() ? 0x0A01 : 0x31;
        for (auto [a, b] : {std::pair{0u, 0u}, {lastA, 0u}, {0u, lastB}, {lastA, lastB}}) {
            SCOPED_TRACE(testing::Message() << "cell " << a << ", " << b);
            const uint32_t loc = e.CellLoc(a, e.rows > 1 ? b : 0), wire = Wire(loc, e.kind);
            for (bool attached : {true, false})
                for (bool update : {false, true}) {
                    SCOPED_TRACE(testing::Message() << (attached ? "attached" : "off line") << (update ? ", update" : ""));
                    port.Attach(attached);
                    value = uint16_t(value + (e.Word() ? 0x0111 : 1));  // a new value each time
                    const auto before = accessorlist::Snapshot(port);
                    Clear();
                    set(a, b, value, update);
                    EXPECT_FALSE(port.WriteError);
                    std::vector<Wr> expect;
                    if (attached && (update || !asked)) expect.push_back({WriteCommand(e.kind), wire, value});
                    EXPECT_EQ(Writes(), expect);
                    EXPECT_EQ(events, (std::vector<Event>{{loc, value, true}}));
                    EXPECT_EQ(Changed(before, accessorlist::Snapshot(port)), Bytes(loc, e.kind));
                    // Off line the getter answers from the image.
                    if (!attached) {
                        EXPECT_EQ(get(a, b, 0xBEEF), value);
                        EXPECT_FALSE(port.ReadError);
                    }
                }
            // Attached, the getter reads the ECU's value, keeps it and yields it.
            port.Attach(true);
            const uint16_t ecu = e.Word() ? 0xF5A5 : 0xF5;  // bytes none of the values above has
            if (e.Word()) sim.WriteWordBE(space, wire, ecu);
            else sim.WriteByte(space, wire, uint8_t(ecu));
            Clear();
            const bool again = AskedBefore(ReadCommand(g.kind), wire);
            EXPECT_EQ(get(a, b, 0xBEEF), ecu);
            EXPECT_FALSE(port.ReadError);
            EXPECT_EQ(accessorlist::ImageAt(port, loc, e.kind), ecu);
            ExpectReadOf(ReadCommand(g.kind), wire, again);
        }
        // One past the table: nothing changes, nothing is sent, failure is reported.
        std::vector<std::pair<uint32_t, uint32_t>> past{{e.columns, 0}, {255, 0}};
        if (e.rows > 1) past.push_back({0, e.rows});
        for (auto [a, b] : past) {
            SCOPED_TRACE(testing::Message() << "outside " << a << ", " << b);
            const auto before = accessorlist::Snapshot(port);
            Clear();
            set(a, b, 1, true);
            EXPECT_TRUE(port.WriteError);
            EXPECT_TRUE(events.empty());
            EXPECT_EQ(get(a, b, 0xBEEF), 0xBEEF);
            EXPECT_TRUE(port.ReadError);
            EXPECT_TRUE(sim.RequestLog().empty());
            EXPECT_TRUE(Changed(before, accessorlist::Snapshot(port)).empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Link, AccessorLinkShard, ::testing::Range<size_t>(0, kShards));

// ---------------------------------------------------------------- chains

namespace {

struct ChainCase {
    const char *what;
    const char *member;  // the setter run
    uint16_t value;
    uint16_t model = 180;
    bool attached = true;
    std::vector<std::pair<uint32_t, uint8_t>> params{};  // parameter bytes in the image first
    std::set<uint32_t> silent{};                         // addresses whose writes go unanswered
    std::vector<Event> events{};                         // OnAfterWriteToMem, in order
    std::vector<std::pair<uint32_t, uint32_t>> writes{}; // (address, value) of every write, in order
    bool writeError = false;
    std::vector<std::pair<const char *, uint16_t>> after{};  // getters answering from the image
};
void PrintTo(const ChainCase &c, std::ostream *os) { *os << c.member << ": " << c.what; }

constexpr uint32_t kTPSClosed = 3436, kMotorMode = 0x13F424;

// Ignition outputs 1 to 8 sequenced 1 to 8, or outputs from..8 freed (0).
std::vector<Event> Sequenced()
{
    std::vector<Event> v;
    for (uint32_t k = 1; k <= 8; ++k) v.push_back({3943 + k, k, true});
    return v;
}
std::vector<Event> Freed(uint32_t from)
{
    std::vector<Event> v;
    for (uint32_t k = from; k <= 8; ++k) v.push_back({3943 + k, 0, true});
    return v;
}
template <class T>
std::vector<T> Cat(std::initializer_list<std::vector<T>> parts)
{
    std::vector<T> out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const ChainCase kChainCases[] = {
    // Throttle position sensor readings also become the closed-throttle value.
    {.what = "the closed-throttle value follows, its event first", .member = "SetTPS_A_End1", .value = 812,
     .events = {{kTPSClosed, 812, true}, {0x13F418, 812, true}},
     .writes = {{0x13F418, 812}, {ParamWire(kTPSClosed), 812}},
     .after = {{"GetTPS_A_End1", 812}, {"GetTPSClosed", 812}}},
    {.what = "the B sensor's start does the same", .member = "SetTPS_B_Start1", .value = 300,
     .events = {{kTPSClosed, 300, true}, {0x13F412, 300, true}},
     .writes = {{0x13F412, 300}, {ParamWire(kTPSClosed), 300}},
     .after = {{"GetTPS_B_Start1", 300}, {"GetTPSClosed", 300}}},
    {.what = "off line both go into the image", .member = "SetTPS_A_End1", .value = 812, .attached = false,
     .events = {{kTPSClosed, 812, true}, {0x13F418, 812, true}},
     .after = {{"GetTPS_A_End1", 812}, {"GetTPSClosed", 812}}},
    {.what = "a failed sensor write is reported though the closed-throttle write succeeds",
     .member = "SetTPS_A_End1", .value = 5, .silent = {0x13F418},
     .events = {{kTPSClosed, 5, true}, {0x13F418, 5, false}},
     .writes = {{0x13F418, 5}, {ParamWire(kTPSClosed), 5}}, .writeError = true},
    {.what = "the other sensor readings leave the closed-throttle value alone", .member = "SetTPS_A_Start1",
     .value = 999, .events = {{0x13F40C, 999, true}}, .writes = {{0x13F40C, 999}}, .after = {{"GetTPSClosed", 0}}},
    {.what = "the other sensor readings leave the closed-throttle value alone", .member = "SetTPS_B_End1",
     .value = 999, .events = {{0x13F41E, 999, true}}, .writes = {{0x13F41E, 999}}, .after = {{"GetTPSClosed", 0}}},

    // A stepper control motor puts the throttle motor drivers in stepper mode.
    {.what = "a stepper motor sets the motor mode, its event first", .member = "SetAuxOut2ContMotor", .value = 1,
     .events = {{kMotorMode, 4, true}, {3622, 1, true}},
     .writes = {{ParamWire(3622), 1}, {kMotorMode, 4}},
     .after = {{"GetAuxOut2ContMotor", 1}, {"GetMotorMode", 4}}},
    {.what = "a PWM motor leaves the motor mode", .member = "SetAuxOut2ContMotor", .value = 0,
     .events = {{3622, 0, true}}, .writes = {{ParamWire(3622), 0}}, .after = {{"GetMotorMode", 0}}},
    {.what = "off line the motor mode follows in the image", .member = "SetAuxOut3ContMotor", .value = 1,
     .attached = false, .events = {{kMotorMode, 4, true}, {3670, 1, true}}, .after = {{"GetMotorMode", 4}}},
    {.what = "a failed own write is not hidden by the motor mode's", .member = "SetAuxOut3ContMotor", .value = 1,
     .silent = {ParamWire(3670)}, .events = {{kMotorMode, 4, true}, {3670, 1, false}},
     .writes = {{ParamWire(3670), 1}, {kMotorMode, 4}}, .writeError = true},
    {.what = "nor a failed motor-mode write by the own", .member = "SetAuxOut3ContMotor", .value = 1,
     .silent = {kMotorMode}, .events = {{kMotorMode, 4, false}, {3670, 1, false}},
     .writes = {{ParamWire(3670), 1}, {kMotorMode, 4}}, .writeError = true},

    // A sensor type of 0 sets the edges to 1; the cam sensors only while attached.
    {.what = "attached: both edges, the sensor's event, then one restart", .member = "SetSyncSensor",
     .value = 0, .events = {{3472, 1, true}, {3441, 1, true}, {3470, 0, true}},
     .writes = {{ParamWire(3470), 0}, {ParamWire(3472), 1}, {ParamWire(3441), 1}, {kResetWire, 255}}},
    {.what = "off line the edges stay", .member = "SetSyncSensor", .value = 0, .attached = false,
     .params = {{3472, 5}}, .events = {{3470, 0, true}}, .after = {{"GetSyncEdge", 5}, {"GetSyncSensor", 0}}},
    {.what = "a sensor type other than 0 changes no edge", .member = "SetSyncSensor", .value = 2,
     .events = {{3470, 2, true}}, .writes = {{ParamWire(3470), 2}}},
    {.what = "the crank sensor's edge follows off line too", .member = "SetTriggerSensor", .value = 0,
     .attached = false, .events = {{3471, 1, true}, {3469, 0, true}}, .after = {{"GetTriggerEdge", 1}}},
    {.what = "a refused crank sensor type changes no edge", .member = "SetTriggerSensor", .value = 0,
     .silent = {ParamWire(3469)}, .events = {{3469, 0, false}}, .writes = {{ParamWire(3469), 0}}, .writeError = true},
    {.what = "a refused cam sensor type changes no edge", .member = "SetSyncSensor", .value = 0,
     .silent = {ParamWire(3470)}, .events = {{3470, 0, false}}, .writes = {{ParamWire(3470), 0}}, .writeError = true},
    {.what = "any failed edge write fails the sensor, though the last succeeded", .member = "SetSyncSensor3",
     .value = 0, .silent = {ParamWire(3442)}, .events = {{3442, 1, false}, {3443, 1, true}, {3440, 0, false}},
     .writes = {{ParamWire(3440), 0}, {ParamWire(3442), 1}, {ParamWire(3443), 1}, {kResetWire, 255}},
     .writeError = true},

    // The cylinder count.
    {.what = "0 becomes 1; off line the set-up still runs", .member = "SetNumberOfCylinders", .value = 0,
     .attached = false, .events = Cat<Event>({Sequenced(), Freed(2), {{3480, 1, true}}}),
     .after = {{"GetNumberOfCylinders", 1}, {"GetIgnOuput1cyl", 1}, {"GetIgnOuput2cyl", 0}}},
    {.what = "model 100: only WriteError is cleared", .member = "SetNumberOfCylinders", .value = 4, .model = 100,
     .after = {{"GetNumberOfCylinders", 0}}},
    {.what = "model 81, 8 cylinders: aux outputs 5 to 8 freed in order before the count",
     .member = "SetNumberOfCylinders", .value = 8, .model = 81, .params = {{3468, 3}, {3483, 4}},
     .events = Cat<Event>({{{3744, 0, true}, {3792, 0, true}, {3840, 0, true}, {3888, 0, true}}, Sequenced(),
                           {{3480, 8, true}}}),
     .writes = {{ParamWire(3744), 0}, {ParamWire(3792), 0}, {ParamWire(3840), 0}, {ParamWire(3888), 0},
                {ParamWire(3480), 8}, {ParamWire(3944), 1}, {ParamWire(3945), 2}, {ParamWire(3946), 3},
                {ParamWire(3947), 4}, {ParamWire(3948), 5}, {ParamWire(3949), 6}, {ParamWire(3950), 7},
                {ParamWire(3951), 8}, {ParamWire(3500), 8}, {ParamWire(3499), 0}, {ParamWire(3501), 0},
                {ParamWire(3502), 75}, {ParamWire(3503), 72}, {kResetWire, 255}},
     .after = {{"GetAuxOut5Mode", 0}, {"GetNumberOfCylinders", 8}}},
    {.what = "6 cylinders with injection mode 0: the mode becomes 1 before the count is written, one restart last",
     .member = "SetNumberOfCylinders", .value = 6,
     .events = Cat<Event>({Freed(7), {{3468, 1, true}}, Freed(7), {{3480, 6, true}}}),
     .writes = {{ParamWire(3468), 1}, {ParamWire(3950), 0}, {ParamWire(3951), 0}, {ParamWire(3500), 1},
                {ParamWire(3499), 0}, {ParamWire(3501), 0}, {ParamWire(3502), 100}, {ParamWire(3503), 54},
                {ParamWire(3480), 6}, {ParamWire(3950), 0}, {ParamWire(3951), 0},
                {ParamWire(3500), 1}, {ParamWire(3499), 0}, {ParamWire(3501), 0}, {ParamWire(3502), 100},
                {ParamWire(3503), 54}, {kResetWire, 255}},
     .after = {{"GetInjectionMode", 1}, {"GetNumberOfCylinders", 6}}},
    {.what = "3 cylinders: injection mode 4 whatever the mode", .member = "SetNumberOfCylinders", .value = 3,
     .attached = false, .params = {{3468, 3}},
     .events = Cat<Event>({Freed(4), {{3468, 4, true}}, Freed(4), {{3480, 3, true}}}),
     .after = {{"GetInjectionMode", 4}, {"GetNumberOfCylinders", 3}}},
    {.what = "a refused arrangement leaves the injection mode", .member = "SetInjectMode", .value = 4,
     .silent = {ParamWire(3196)}, .events = {{3196, 4, false}}, .writes = {{ParamWire(3196), 4}}, .writeError = true},
    {.what = "a refused count derives no set-up from it", .member = "SetNumberOfCylinders", .value = 4,
     .params = {{3468, 2}}, .silent = {ParamWire(3480)}, .events = {{3480, 4, false}},
     .writes = {{ParamWire(3480), 4}}, .writeError = true},
    {.what = "5 cylinders in the image: trigger teeth of 36 refused, nothing sent (3499-3503 kept)",
     .member = "SetTriggerTeeth", .value = 36, .params = {{3480, 5}}, .events = {{3998, 36, false}},
     .writeError = true, .after = {{"GetTriggerTeeth", 0}, {"GetNumberOfCylinders", 5}}},
    {.what = "a gear-cut time of 301 ms in the image: the igniters refused", .member = "SetNumberOfIgniters",
     .value = 2, .params = {{3480, 4}, {3536, 6}, {3278, 45}, {3279, 1}}, .events = {{3483, 2, false}}, .writeError = true,
     .after = {{"GetNumberOfIgniters", 0}}},
    {.what = "a failed derived write fails the count; the events still fire", .member = "SetNumberOfCylinders",
     .value = 4, .params = {{3468, 3}}, .silent = {ParamWire(3502)},
     .events = Cat<Event>({Freed(5), {{3480, 4, false}}}),
     .writes = {{ParamWire(3480), 4}, {ParamWire(3948), 0}, {ParamWire(3949), 0}, {ParamWire(3950), 0},
                {ParamWire(3951), 0}, {ParamWire(3500), 4}, {ParamWire(3499), 0}, {ParamWire(3501), 0},
                {ParamWire(3502), 150}, {ParamWire(3503), 36}, {kResetWire, 255}},
     .writeError = true},
};

class AccessorChain : public AccessorLink, public ::testing::WithParamInterface<ChainCase>
{
protected:
    void SetUp() override
    {
        AccessorLink::SetUp();
        ExpectEcuDiffers("chains run off line (the image alone) and with writes the ECU refuses");
    }
};

} // namespace

// The chained setters through the link's own members: every write the simulator
// sees, every event, the outcome, and what the getters then find in the image.
TEST_P(AccessorChain, RunsItsChainThroughTheMember)
{
    const ChainCase &c = GetParam();
    const TAccessorPair *pair = FindAccessor(c.member);
    ASSERT_TRUE(pair && pair->Set) << c.member;
    port.SetUnitType(c.model);
    port.Attach(c.attached);
    for (auto [loc, v] : c.params) port.ParameterImage[loc - 3072] = v;
    if (!c.silent.empty()) Silence(c.silent);
    port.WriteError = !c.writeError;
    Clear();
    (port.*pair->Set)(c.value);
    EXPECT_EQ(port.WriteError, c.writeError);
    EXPECT_EQ(events, c.events);
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    for (const Wr &w : Writes()) writes.emplace_back(w.address, w.value);
    EXPECT_EQ(writes, c.writes);
    port.AlreadyReadFromECU = true;
    for (auto [getter, want] : c.after) {
        const TAccessorPair *g = FindAccessor(getter);
        ASSERT_TRUE(g && g->Get) << getter;
        uint16_t v = 0xBEEF;
        (port.*g->Get)(v);
        EXPECT_EQ(v, want) << getter;
    }
}

INSTANTIATE_TEST_SUITE_P(Link, AccessorChain, ::testing::ValuesIn(kChainCases));

// ---------------------------------------------------------------- outcomes

TEST_F(AccessorLink, FailedWriteReportsThroughTheEvent)
{
    quillon::ecusim::Faults f;
    f.Silent = true;
    sim.SetFaults(f);
    port.SetDecellCut(3);
    EXPECT_TRUE(port.WriteError);
    EXPECT_EQ(port.ParameterImage[3479 - 3072], 3);
    EXPECT_EQ(events, (std::vector<Event>{{3479, 3, false}}));
}

// The first successful write after connecting stamps the update date through its own
// setters. When that write is the restart after a failed setting, the setting's
// failure still stands.
TEST_F(AccessorLink, AFailedWriteIsNotHiddenByTheDateStampOfTheRestart)
{
    Silence({ParamWire(3422)});
    port.WriteDate = true;
    port.SetAirPullup(1);
    EXPECT_FALSE(port.WriteDate);  // the restart's write stamped the date
    EXPECT_TRUE(port.WriteError);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), (Event{3422, 1, false}));
}

TEST_F(AccessorLink, RestrictionLevelOfTheLinkCapsRevLimits)
{
    struct RestrictedPort : TestLink {
        void SetLevel(uint8_t Level) { FECUPELLAM = Level; }
    };
    struct Case { uint8_t level; const char *member; uint16_t in, stored; };
    // A level without a cap of its own holds the soft limits at 5600 rpm, as a saved
    // tune and a write to the ECU hold them; a blank one takes the cap, and levels 210
    // and 211 hold them at 1000 rpm and above.
    for (const Case &c : {Case{220, "SetSoftRevlimitA", 7000, 5800}, Case{0, "SetSoftRevlimitA", 7000, 5600},
                          Case{210, "SetSoftRevlimitA", 7000, 5600}, Case{231, "SetSoftRevlimitA", 7000, 6250},
                          Case{230, "SetSoftRevlimitA", 5000, 5000}, Case{221, "SetSoftRevlimit", 7000, 6250},
                          Case{0, "SetSoftRevlimit", 9000, 5600},     Case{0, "SetSoftRevlimit", 5600, 5600},
                          Case{220, "SetSoftRevlimit", 0, 5800},       Case{210, "SetSoftRevlimit", 999, 1000},
                          Case{211, "SetSoftRevlimitA", 1000, 1000},   Case{220, "SetSoftRevlimit", 999, 999}}) {
        SCOPED_TRACE(testing::Message() << c.member << " level " << int(c.level));
        RestrictedPort off;
        off.SetLevel(c.level);
        const TAccessorPair *pair = FindAccessor(c.member);
        ASSERT_TRUE(pair && pair->Set);
        (off.*pair->Set)(c.in);
        EXPECT_EQ(quillon::GetU16LE(off.ParameterImage, pair->Location - 3072), c.stored);
        EXPECT_FALSE(off.WriteError);
    }
}

// A whole-tune write holds both soft rev limits at the ECU's restriction cap, and at
// 5600 rpm where its level has none; the traction-control limit at 0.
TEST(AccessorRevLimits, AWholeTuneWriteHoldsTheRestrictionCaps)
{
    struct RestrictedPort : TVykComPort {
        void SetLevel(uint8_t Level) { FECUPELLAM = Level; }
    };
    struct Case { uint8_t level; uint16_t cap; };
    for (const Case &c : {Case{210, 5600}, Case{211, 5600}, Case{220, 5800}, Case{221, 6250}, Case{230, 6000},
                          Case{231, 6250}, Case{0, 5600}, Case{232, 5600}}) {
        SCOPED_TRACE(int(c.level));
        RestrictedPort port;  // no ECU: only the image matters here
        quillon::LinkConfig cfg;
        cfg.ResetDelayMs = 0;
        port.SetLinkConfig(cfg);
        port.SetLevel(c.level);
        quillon::SetU16LE(port.ParameterImage, 3426 - 3072, 9000);
        quillon::SetU16LE(port.ParameterImage, 4008 - 3072, 9000);
        quillon::SetU16LE(port.ParameterImage, 3420 - 3072, 9000);
        port.SetECUMem(false);
        EXPECT_EQ(quillon::GetU16LE(port.ParameterImage, 3426 - 3072), c.cap);
        EXPECT_EQ(quillon::GetU16LE(port.ParameterImage, 4008 - 3072), c.cap);
        EXPECT_EQ(quillon::GetU16LE(port.ParameterImage, 3420 - 3072), 0);
    }
}

} // namespace accessor_link_test_cases
