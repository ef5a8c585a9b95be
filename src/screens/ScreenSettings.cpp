// Where a screen shows a value outside its record, in the screen's own terms, and
// taking the tuner there: the rows that bind a parameter are noted as the table is
// built; a breach names its parameter and cell as the ECU numbers them, the control
// of the row converts them.

#include "ScreenFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>

#include <map>
#include <tuple>

#include "ImageGate.h"
#include "VykCombo.h"
#include "VykGrid.h"

namespace quillon::screens {

namespace {

using quillon::bound::TNumberControl;
using quillon::bound::TVykGridLogic;

// The parameter a setter or getter name stands for ("SetFuelTrim": "FuelTrim").
QString ParameterOf(const QString &Accessor)
{
    if (Accessor.startsWith(QLatin1String("Set")) || Accessor.startsWith(QLatin1String("Get"))) return Accessor.mid(3);
    return Accessor;
}

QString Plain(const QString &Caption) { return QString(Caption).remove(QLatin1Char('&')).simplified(); }

// "low to high" as the texts read, low first where both read as numbers.
QString RangeOfTexts(QString Low, QString High)
{
    bool a = false, b = false;
    const double l = QString(Low).remove(QLatin1Char(',')).trimmed().toDouble(&a);
    const double h = QString(High).remove(QLatin1Char(',')).trimmed().toDouble(&b);
    if (a && b && l > h) std::swap(Low, High);
    return QStringLiteral("%1 to %2").arg(Low.trimmed(), High.trimmed());
}

} // namespace

QString TScreenFrame::ScreenTitle() const
{
    switch (FKind.FormNumber) {
    case SlotAuxInputs: return QStringLiteral("Auxiliary Inputs (F5)");
    case SlotIgnition: return QStringLiteral("Ignition Timing (F4)");
    case SlotFuel: return QStringLiteral("Fuel Delivery (F3)");
    case SlotSetup: return QStringLiteral("ECU Setup (F2)");
    case SlotCalibration: return QStringLiteral("Sensor Calibration (F7)");
    case SlotAuxOutputs: return QStringLiteral("Auxiliary Outputs (F10)");
    default: return windowTitle();
    }
}

void TScreenFrame::NoteSettingRows(const TControlTable &Table)
{
    std::map<QString, const TControlRow *> byName;
    for (const TControlRow &row : Table) byName[row.Name] = &row;
    for (const TControlRow &row : Table) {
        TSettingRow s;
        s.Name = row.Name;
        for (const QString &accessor : {row.Accessor, row.SetterName(), row.GetterName()})
            if (!accessor.isEmpty() && !s.Parameters.contains(ParameterOf(accessor))) s.Parameters << ParameterOf(accessor);
        s.Columns = row.ColumnAccessor;
        s.Rows = row.RowAccessor;
        if (s.Parameters.isEmpty() && s.Columns.isEmpty() && s.Rows.isEmpty()) continue;
        // The pages around it, outermost first; the label is its caption, else that of
        // the box or page it sits in.
        QStringList pages;
        QString box;
        int depth = 0;
        for (auto it = byName.find(row.Parent); it != byName.end() && depth < 64;
             it = byName.find(it->second->Parent), ++depth) {
            const TControlRow &parent = *it->second;
            if (parent.Class == QLatin1String("TTabSheet")) pages.prepend(Plain(parent.Caption));
            else if (box.isEmpty() && parent.Class == QLatin1String("TGroupBox")) box = Plain(parent.Caption);
        }
        s.Page = pages.join(QStringLiteral(" > "));
        s.Label = Plain(row.Caption);
        if (s.Label.isEmpty()) s.Label = box.isEmpty() && !pages.isEmpty() ? pages.back() : box;
        FSettingRows.push_back(std::move(s));
    }
}

std::optional<TScreenFrame::TSettingHit> TScreenFrame::FindSetting(const quillon::gate::TBreach &Breach) const
{
    if (Breach.Parameter.isEmpty()) return std::nullopt;
    for (const TSettingRow &row : FSettingRows) {
        const int part = row.Parameters.contains(Breach.Parameter) ? 0
                         : row.Columns == Breach.Parameter        ? 1
                         : row.Rows == Breach.Parameter           ? 2
                                                                  : -1;
        if (part < 0) continue;
        QWidget *widget = Components.Widget(row.Name);
        if (!widget) continue;
        // An axis belongs to a grid; cells of a table only to a grid too.
        const bool grid = dynamic_cast<TVykGridLogic *>(widget) != nullptr;
        if ((part != 0 || Breach.Index1 >= 0) && !grid) continue;
        return TSettingHit{&row, widget, part};
    }
    return std::nullopt;
}

namespace {

// The grid cell that shows a breach's cell: its ECU column and row (a table of one
// index counts along the grid's columns, or its rows where it has one column).
std::pair<int, int> GridCellOf(const TVykGridLogic &Grid, const quillon::gate::TBreach &Breach)
{
    const int ecuRow = std::max(Breach.Index2, 0);
    int c = Grid.GridColumnOf(Breach.Index1), r = Grid.GridRowOf(ecuRow);
    if (Breach.Index2 < 0 && (c < 0 || r < 0) && Grid.ColCount() == 2) {
        c = Grid.GridColumnOf(0);
        r = Grid.GridRowOf(Breach.Index1);
    }
    return {c, r};
}

} // namespace

std::optional<TShownSetting> TScreenFrame::ShownSetting(const quillon::gate::TBreach &Breach) const
{
    const std::optional<TSettingHit> hit = FindSetting(Breach);
    if (!hit) return std::nullopt;
    TShownSetting shown;
    shown.Screen = ScreenTitle();
    shown.Page = hit->Row->Page;
    shown.Label = hit->Row->Label;
    shown.Value = Breach.Value;
    shown.Range = Breach.Range;
    const std::optional<uint32_t> raw = Breach.Raw;
    const auto allowed = Breach.Allowed;
    if (const auto *grid = dynamic_cast<const TVykGridLogic *>(hit->Widget)) {
        if (hit->Part == 0) {
            const auto [c, r] = GridCellOf(*grid, Breach);
            const bool drawn = c > 0 && r > 0;
            // A cell the axes leave unused converts as the first one does.
            const int cc = drawn ? c : 1, rr = drawn ? r : 1;
            // Rows and columns count from 1, the top row and the left column first.
            shown.Cell = drawn ? QStringLiteral("[%1, %2]").arg(r).arg(c)
                               : QStringLiteral("beyond the last row or column shown");
            if (raw) shown.Value = grid->ValueTextOf(cc, rr, int(*raw));
            if (allowed) {
                shown.Range = grid->CellRangeTextOf(cc, rr, int(allowed->first), int(allowed->second));
                if (Breach.BlankAllowed) shown.Range += QStringLiteral(" (or %1)").arg(grid->ValueTextOf(cc, rr, 0));
            }
        } else if (hit->Part == 1) {
            const int c = grid->GridColumnOf(Breach.Index1);
            const int cc = c > 0 ? c : 1;
            shown.Cell = c > 0 ? QStringLiteral("column %1 heading").arg(c)
                               : QStringLiteral("beyond the last column shown");
            if (raw) shown.Value = grid->ColHeadingTextOf(cc, uint16_t(*raw)).trimmed();
            if (allowed)
                shown.Range = RangeOfTexts(grid->ColHeadingTextOf(cc, uint16_t(allowed->first)),
                                           grid->ColHeadingTextOf(cc, uint16_t(allowed->second)));
        } else {
            const int r = grid->GridRowOf(Breach.Index1);
            const int rr = r > 0 ? r : 1;
            shown.Cell = r > 0 ? QStringLiteral("row %1 heading").arg(r) : QStringLiteral("beyond the last row shown");
            if (raw) shown.Value = grid->RowHeadingTextOf(rr, uint16_t(*raw)).trimmed();
            if (allowed)
                shown.Range = RangeOfTexts(grid->RowHeadingTextOf(rr, uint16_t(allowed->first)),
                                           grid->RowHeadingTextOf(rr, uint16_t(allowed->second)));
        }
        return shown;
    }
    if (const auto *number = dynamic_cast<const TNumberControl *>(hit->Widget)) {
        if (raw) shown.Value = number->ShownTextOf(uint16_t(*raw));
        if (allowed) {
            shown.Range = RangeOfTexts(number->ShownTextOf(uint16_t(allowed->first)),
                                       number->ShownTextOf(uint16_t(allowed->second)));
            if (Breach.BlankAllowed) shown.Range += QStringLiteral(" (or %1)").arg(number->ShownTextOf(0));
        }
    } else if (const auto *combo = dynamic_cast<const TVykCombo *>(hit->Widget)) {
        const auto item = [combo](uint32_t Raw) {
            const int i = combo->UseValues() ? int(combo->Values().indexOf(QString::number(Raw))) : int(Raw);
            return i >= 0 && i < combo->count() ? combo->itemText(i) : QString();
        };
        if (raw) {
            const QString text = item(*raw);
            shown.Value = text.isEmpty() ? QStringLiteral("%1 (no item of the list)").arg(*raw) : text;
        }
        if (allowed) {
            const QString low = item(allowed->first), high = item(allowed->second);
            if (!low.isEmpty() && !high.isEmpty()) shown.Range = QStringLiteral("\"%1\" to \"%2\"").arg(low, high);
        }
    }
    return shown;
}

bool TScreenFrame::GoToSetting(const quillon::gate::TBreach &Breach)
{
    const std::optional<TSettingHit> hit = FindSetting(Breach);
    if (!hit) return false;
    // The pages around the control, innermost first.
    for (QWidget *w = hit->Widget; w && w != this; w = w->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i) && (tabs->widget(i) == hit->Widget || tabs->widget(i)->isAncestorOf(hit->Widget))) {
                    tabs->setCurrentIndex(i);
                    break;
                }
    if (auto *grid = dynamic_cast<TVykGridLogic *>(hit->Widget)) {
        int c = -1, r = -1;
        if (hit->Part == 0) std::tie(c, r) = GridCellOf(*grid, Breach);
        else if (hit->Part == 1) c = grid->GridColumnOf(Breach.Index1), r = std::max(grid->Row(), 1);
        else r = grid->GridRowOf(Breach.Index1), c = std::max(grid->Col(), 1);
        if (c > 0 && r > 0 && c < grid->ColCount() && r < grid->RowCount()) {
            grid->SetCol(c);
            grid->SetRow(r);
            grid->SetSelection({c, r, c, r});
        }
    }
    hit->Widget->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace quillon::screens
