#pragma once
// Plain stand-ins for the bound controls' widgets, so the controls' decisions run
// without a display, and a recording accessor that plays the link's part in event
// mode. Each stand-in behaves as the platform widget does where it matters: a text
// change runs the change rule, a state or selection change raises the click or
// change handler.

#include <QString>

#include <string>
#include <vector>

#include "CheckBoxLogic.h"
#include "ComboLogic.h"
#include "EditLogic.h"
#include "LabelLogic.h"
#include "RadioGroupLogic.h"
#include "SpinEditLogic.h"
#include "VykComPort.h"

namespace boundtest {

using namespace quillon::bound;

class FakeEdit : public TEditLogic
{
public:
    QString text;
    bool readOnly = false;
    bool selectedAll = false;
    bool hasLabel = false;
    QString label;
    QString Text() const { return text; }
    void Type(const QString &t) { SetViewText(t); }

protected:
    QString ViewText() const override { return text; }
    void SetViewText(const QString &t) override
    {
        if (t == text) return;
        text = t;
        selectedAll = false;
        TextChanged();
    }
    bool ViewReadOnly() const override { return readOnly; }
    void SelectViewText() override { selectedAll = true; }
    bool HasCaptionLabel() const override { return hasLabel; }
    void SetCaptionLabelText(const QString &t) override { label = t; }
};

class FakeSpin : public TSpinEditLogic
{
public:
    QString text = QStringLiteral("0");
    bool readOnly = false;
    int changes = 0;
    FakeSpin() { OnChange = [this] { ++changes; }; }
    void Type(const QString &t) { SetViewText(t); }

protected:
    QString ViewText() const override { return text; }
    void SetViewText(const QString &t) override
    {
        if (t == text) return;
        text = t;
        TextChanged();
    }
    bool ViewReadOnly() const override { return readOnly; }
};

class FakeLabel : public TLabelLogic
{
public:
    QString caption;
    int captionSets = 0;
    bool enabled = false;

protected:
    void SetViewCaption(const QString &t) override
    {
        caption = t;
        ++captionSets;
    }
    void EnableView() override { enabled = true; }
};

class FakeCombo : public TComboLogic
{
public:
    int count = 0;
    int index = -1;
    bool enabled = true;
    int changes = 0;
    FakeCombo() { OnChange = [this] { ++changes; }; }

protected:
    int ViewItemCount() const override { return count; }
    int ViewItemIndex() const override { return index; }
    void SetViewItemIndex(int i) override
    {
        index = i >= 0 && i < count ? i : -1;
        SelectionChanged();
    }
    bool ViewEnabled() const override { return enabled; }
};

class FakeCheckBox : public TCheckBoxLogic
{
public:
    bool checked = false;
    // The user's click: the platform toggles the state.
    void UserClick() { SetViewChecked(!checked); }

protected:
    bool ViewChecked() const override { return checked; }
    void SetViewChecked(bool v) override
    {
        if (v == checked) return;
        checked = v;
        Click();
    }
};

class FakeRadioGroup : public TRadioGroupLogic
{
public:
    int count = 0;
    int index = -1;
    bool enabled = true;

protected:
    int ViewItemCount() const override { return count; }
    int ViewItemIndex() const override { return index; }
    void SetViewItemIndex(int i) override
    {
        const int n = i >= 0 && i < count ? i : -1;
        if (n == index) return;
        index = n;
        if (n >= 0) Click();
    }
    bool ViewEnabled() const override { return enabled; }
};

// Plays an accessor pair of the link: records what is written, answers reads with
// `value`, and sets the link's flags as the accessors do.
struct Accessor
{
    explicit Accessor(TVykComPort &p) : port(p) {}
    TVykComPort &port;
    uint16_t value = 0;
    bool failRead = false;
    bool failWrite = false;
    std::vector<uint16_t> writes;
    int reads = 0;

    template <class C>
    void Bind(C &control)
    {
        control.SetECU_ComPort(&port);
        control.OnReadFromECU = [this](uint16_t &v) {
            ++reads;
            v = value;
            port.ReadError = failRead;
        };
        control.OnWritetoECU = [this](uint16_t v) {
            writes.push_back(v);
            port.WriteError = failWrite;
            if (!failWrite) value = v;
        };
    }
};

} // namespace boundtest
