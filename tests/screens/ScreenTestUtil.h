#pragma once
// Shared pieces of the screen tests: a frame of any kind that counts the steps a
// screen adds, the slot's records read and written through the image, and the help
// hooks recorded for a test's scope.

#include <gtest/gtest.h>

#include <QString>

#include <utility>
#include <vector>

#include "GaugeRecord.h"
#include "HelpHook.h"
#include "ParamImage.h"
#include "ScreenFrame.h"
#include "VykComPort.h"

namespace screentest {

using namespace quillon::screens;
using enum quillon::accessors::RowId;
using quillon::test::Loc;
using quillon::test::Param;
using quillon::test::ParamWord;
using quillon::test::SetParamWord;

// A screen made of the frame alone, counting the screen's own steps.
class TestFrame : public TScreenFrame
{
public:
    TestFrame(const TScreenKind &Kind, TVykComPort &Port) : TScreenFrame(Kind, &Port)
    {
        if (Content) Content->setMinimumSize(300, 120);
        if (Panel2) Panel2->setMinimumWidth(60);
    }
    int GridDisplays = 0, EditFields = 0, ValueLists = 0, Resets = 0, Shows = 0, Hides = 0, Lives = 0,
        AfterInits = 0;
    std::vector<QString> Steps;

protected:
    void SetGridDisplay() override { ++GridDisplays; }
    void SetupEditFields() override { ++EditFields; }
    void BuildValueLists() override { ++ValueLists; }
    void ResetScreen() override { ++Resets; }
    void AfterShow() override { ++Shows; }
    void BeforeHide() override
    {
        ++Hides;
        Steps.push_back(QStringLiteral("BeforeHide"));
    }
    void LiveRefresh() override { ++Lives; }
    void AfterInitializeScreen() override { ++AfterInits; }
};

inline TFormParameters WindowRecord(const TVykComPort &Port, int Slot)
{
    return TFormParameters::Read(std::span<const uint8_t>(Port.ConfigImage).subspan(WindowRecordOffset(Slot), 128));
}
inline void SetWindowRecord(TVykComPort &Port, int Slot, const TFormParameters &R)
{
    R.Write(std::span<uint8_t>(Port.ConfigImage).subspan(WindowRecordOffset(Slot), 128));
}
inline TGaugeProperties Gauge(TVykComPort &Port, int Slot, int g)
{
    return quillon::gauges::LoadGauge(quillon::gauges::GaugeSlot(Port.ConfigImage, Slot, g));
}
inline void SetGauge(TVykComPort &Port, int Slot, int g, const TGaugeProperties &R)
{
    quillon::gauges::StoreGauge(quillon::gauges::GaugeSlot(Port.ConfigImage, Slot, g), R);
}
// A gauge of the type at (Left, Top) with a new gauge's defaults where the type has them.
inline TGaugeProperties NewGauge(int32_t Type, int Left, int Top)
{
    TGaugeProperties r;
    quillon::gauges::FillNewGaugeDefaults(r, Type, Left, Top);
    r.GaugeType = Type;
    r.Left = Left;
    r.Top = Top;
    return r;
}

// Stands in for the help window for the test's scope and records what reaches it.
class RecordedHelp : public quillon::help::THelpTarget
{
public:
    RecordedHelp() { quillon::help::SetHelpTarget(this); }
    ~RecordedHelp() override { quillon::help::ClearHelpTarget(this); }
    RecordedHelp(const RecordedHelp &) = delete;
    RecordedHelp &operator=(const RecordedHelp &) = delete;
    void SetText(const QString &Screen, const QString &Context) override { Texts.emplace_back(Screen, Context); }
    void LockHelp() override { ++Locks; }
    std::vector<std::pair<QString, QString>> Texts;
    int Locks = 0;
};

} // namespace screentest
