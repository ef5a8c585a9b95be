// Model and version rules: the view state is a pure function of the rows and the
// unit; the applier shows, hides, enables and disables controls (with their caption
// labels) and tabs, and leaves alone what a rule does not decide.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTabWidget>

#include "ScreenBuilder.h"
#include "ScreenView.h"
#include "VykComPort.h"
#include "accessors/AccessorTable.h"

using namespace quillon::screens;

namespace {

// The staged-injection mode, the image byte the sample's rule reads.
constexpr uint32_t kStagedMode = quillon::accessors::RowOf(quillon::accessors::row_StagedMode).Location;

// Trims 5 to 8 hidden on unit 70, shown on 80, left alone above; the cam tab shown
// above 90 and hidden on 70 and 80; the ethanol tab enabled only above firmware 8
// on the older units; a control that follows a parameter byte.
TControlTable RuledTable()
{
    const TViewRule trims = [](const TUnitInfo &u) -> std::optional<bool> {
        if (u.UnitType == 70) return false;
        if (u.UnitType == 80) return true;
        return std::nullopt;
    };
    const TViewRule olderUnits = [](const TUnitInfo &u) -> std::optional<bool> {
        if (u.UnitType == 70 || u.UnitType == 80) return u.ECUVersion > 8;
        return std::nullopt;
    };
    return {
        {.Name = "Pages", .Class = "TPageControl"},
        {.Name = "TabSheet1", .Class = "TTabSheet", .Parent = "Pages", .Caption = "Trims"},
        {.Name = "Cylinder4", .Class = "TVykCombo", .Parent = "TabSheet1", .Caption = "Output 4"},
        {.Name = "Cylinder5", .Class = "TVykCombo", .Parent = "TabSheet1", .Caption = "Output 5", .Visible = trims},
        {.Name = "Cylinder6", .Class = "TVykCombo", .Parent = "TabSheet1", .Caption = "Output 6", .Visible = trims},
        {.Name = "TabSheet2", .Class = "TTabSheet", .Parent = "Pages", .Caption = "Cam Control",
         .Visible = [](const TUnitInfo &u) { return std::optional<bool>(u.UnitType > 90); }},
        {.Name = "TabSheet3", .Class = "TTabSheet", .Parent = "Pages", .Caption = "Ethanol % Compensation",
         .Enabled = olderUnits},
        {.Name = "Staged", .Class = "TVYKCheckBox", .Parent = "TabSheet1", .Caption = "Staged",
         .Enabled = [](const TUnitInfo &u) { return std::optional<bool>(u.Param(kStagedMode) == 0); }},
    };
}

TUnitInfo Unit(uint16_t type, uint16_t version, std::span<const uint8_t> params = {})
{
    TUnitInfo u;
    u.UnitType = type;
    u.ECUModel = type;
    u.ECUVersion = version;
    u.ParameterImage = params;
    return u;
}

} // namespace

TEST(ScreenView, StateFollowsModelVersionAndImage)
{
    const TControlTable table = RuledTable();
    std::array<uint8_t, 1024> params{};
    using V = TControlView;
    struct Case { uint16_t type, version; uint8_t staged; TViewState state; };
    const Case cases[] = {
        {70, 8, 0, {{"Cylinder5", V{false, {}}}, {"Cylinder6", V{false, {}}}, {"TabSheet2", V{false, {}}},
                    {"TabSheet3", V{{}, false}}, {"Staged", V{{}, true}}}},
        {80, 9, 1, {{"Cylinder5", V{true, {}}}, {"Cylinder6", V{true, {}}}, {"TabSheet2", V{false, {}}},
                    {"TabSheet3", V{{}, true}}, {"Staged", V{{}, false}}}},
        // Above 90 the trims and the ethanol tab stay as they were.
        {161, 22, 0, {{"TabSheet2", V{true, {}}}, {"Staged", V{{}, true}}}},
    };
    for (const Case &c : cases) {
        params[kStagedMode - TVykComPort::ParameterFirstLoc] = c.staged;
        EXPECT_EQ(ComputeViewState(table, Unit(c.type, c.version, params)), c.state) << c.type;
    }
    // The image is read through the unit; outside it reads 0.
    EXPECT_EQ(Unit(70, 8, params).Param(3000), 0);
    EXPECT_EQ(Unit(70, 8, params).Param(5000), 0);
}

TEST(ScreenView, TheApplierWritesControlsLabelsAndTabs)
{
    TVykComPort port;
    QWidget content;
    content.setObjectName("Content");
    TScreenComponents components;
    components.AddContainer(&content);
    const TControlTable table = RuledTable();
    TScreenBuilder builder(components, &content, &port);
    ASSERT_TRUE(builder.Build(table, TUnitInfo::Of(port, 161)).empty());
    auto *pages = components.As<QTabWidget>("Pages");
    auto shown = [&](const char *name) { return !components.Widget(name)->isHidden(); };

    ApplyViewState(ComputeViewState(table, Unit(70, 8)), components);
    EXPECT_FALSE(shown("Cylinder5"));
    EXPECT_TRUE(components.CaptionLabel("Cylinder6")->isHidden()) << "the label follows its control";
    EXPECT_TRUE(shown("Cylinder4"));
    EXPECT_FALSE(pages->isTabVisible(1));
    EXPECT_FALSE(pages->isTabEnabled(2));
    EXPECT_TRUE(pages->isTabVisible(2));

    // Unit 161 decides the cam tab only: the trims stay hidden, the ethanol tab disabled.
    ApplyViewState(ComputeViewState(table, Unit(161, 22)), components);
    EXPECT_TRUE(pages->isTabVisible(1));
    EXPECT_FALSE(shown("Cylinder5"));
    EXPECT_FALSE(pages->isTabEnabled(2));

    ApplyViewState(ComputeViewState(table, Unit(80, 9)), components);
    EXPECT_TRUE(shown("Cylinder5"));
    EXPECT_FALSE(components.CaptionLabel("Cylinder5")->isHidden());
    EXPECT_TRUE(pages->isTabEnabled(2));
    EXPECT_FALSE(pages->isTabVisible(1));

    // A screen's own entries go through the same applier; unknown names are passed over.
    TViewState own;
    SetEnabled(own, "Cylinder4", false);
    SetVisible(own, "NoSuchControl", false);
    ApplyViewState(own, components);
    EXPECT_FALSE(components.Widget("Cylinder4")->isEnabled());
    EXPECT_FALSE(components.CaptionLabel("Cylinder4")->isEnabled());
}
