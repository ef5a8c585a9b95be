#pragma once
// Which controls and pages of a screen show and are enabled for an ECU model and
// firmware version. The decision is a pure function of the table (its rows' Visible
// and Enabled rules) and the unit; a thin applier writes the resulting view state
// to the widgets. A screen's own rules (those that are not one row's) add entries to
// the same state before it is applied.

#include <QString>

#include <map>
#include <optional>

#include "ScreenBuilder.h"

namespace quillon::screens {

// What to do with one control or page; nothing leaves that side as it is.
struct TControlView
{
    std::optional<bool> Visible;
    std::optional<bool> Enabled;
    bool operator==(const TControlView &) const = default;
};

// By object name.
using TViewState = std::map<QString, TControlView>;

// The rows' rules for the unit. Rows without rules, and rules that answer nothing,
// give no entry.
TViewState ComputeViewState(const TControlTable &Table, const TUnitInfo &Unit);

// Sets one side of an entry (a screen's own rule).
void SetVisible(TViewState &State, const QString &Name, bool Visible);
void SetEnabled(TViewState &State, const QString &Name, bool Enabled);

// Writes the state to the components: a tab sheet's tab is shown, hidden, enabled or
// disabled on its page control; any other widget is shown or hidden together with
// its caption label, and enabled or disabled. Names without a component are passed
// over.
void ApplyViewState(const TViewState &State, const TScreenComponents &Components);

} // namespace quillon::screens
