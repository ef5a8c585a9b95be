/*
 * Works out from the table's Visible and Enabled rules which controls show and are enabled for a
 * unit, keyed by object name, then writes that state to the widgets. A screen adds its own entries
 * with SetVisible and SetEnabled between ComputeViewState and ApplyViewState. A tab sheet's tab is
 * changed on its page control; any other widget changes together with its caption label.
 */
#include "ScreenView.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

namespace quillon::screens {

TViewState ComputeViewState(const TControlTable &Table, const TUnitInfo &Unit)
{
    TViewState state;
    for (const TControlRow &row : Table) {
        TControlView v;
        if (row.Visible) v.Visible = row.Visible(Unit);
        if (row.Enabled) v.Enabled = row.Enabled(Unit);
        // An entry is added only when at least one rule answered. A later row with the same name
        // replaces the earlier row's entry.
        if (v.Visible || v.Enabled) state[row.Name] = v;
    }
    return state;
}

// operator[] creates a missing entry, leaving its other side empty so that side stays as it is.
void SetVisible(TViewState &State, const QString &Name, bool Visible) { State[Name].Visible = Visible; }

void SetEnabled(TViewState &State, const QString &Name, bool Enabled) { State[Name].Enabled = Enabled; }

namespace {

// The page control a tab sheet lies on, and its index there; nullptr for a widget
// that is not a tab sheet.
QTabWidget *PageControlOf(QWidget *W, int &Index)
{
    // A QTabWidget keeps its pages in an inner QStackedWidget, so a page's parent is the stack and
    // the stack's parent is the tab widget; indexOf then confirms the widget is one of its pages.
    auto *stack = qobject_cast<QStackedWidget *>(W->parentWidget());
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    Index = tabs ? tabs->indexOf(W) : -1;
    return Index >= 0 ? tabs : nullptr;
}

} // namespace

void ApplyViewState(const TViewState &State, const TScreenComponents &Components)
{
    for (const auto &[name, view] : State) {
        QWidget *w = Components.Widget(name);
        if (!w) continue;
        int index = -1;
        // For a page, only its tab is changed. The page's caption label is not touched.
        if (QTabWidget *tabs = PageControlOf(w, index)) {
            if (view.Visible) tabs->setTabVisible(index, *view.Visible);
            if (view.Enabled) tabs->setTabEnabled(index, *view.Enabled);
            continue;
        }
        QLabel *label = Components.CaptionLabel(name);
        if (view.Visible) {
            w->setVisible(*view.Visible);
            if (label) label->setVisible(*view.Visible);
        }
        if (view.Enabled) {
            w->setEnabled(*view.Enabled);
            if (label) label->setEnabled(*view.Enabled);
        }
    }
}

} // namespace quillon::screens
