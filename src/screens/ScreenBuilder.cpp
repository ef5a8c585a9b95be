/*
 * Turns a table of control rows into live widgets on a screen and checks such tables beforehand.
 * TScreenComponents keeps every object made, in creation order, and finds it by its current object
 * name; it also keeps caption labels by row name. Build takes rows in table order: it looks up the
 * row's class, finds its container, creates and configures the widget, places it in the
 * container's layout, records it, then binds it to ECU accessors through the port. A parent must
 * therefore appear before its children, while parent and link grids are joined only after every
 * row exists. CheckTable replays the same rules without making widgets, and both report faults as
 * row and text pairs.
 */
#include "ScreenBuilder.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

#include <set>

#include "AccessorBinding.h"
#include "HelpHook.h"
#include "VYKCheckBox.h"
#include "VYKEdit.h"
#include "VYKLabel.h"
#include "VYKRadioGroup.h"
#include "VYKSpinEdit.h"
#include "VykCombo.h"
#include "VykComPort.h"
#include "VykGrid.h"
#include "accessors/AccessorRegistry.h"

namespace quillon::screens {

// ---------------------------------------------------------------- components

TScreenComponents::TScreenComponents() : FRenameWatch(std::make_unique<QObject>()) {}

TScreenComponents::~TScreenComponents() = default;

void TScreenComponents::Add(QObject *Component)
{
    if (!Component) return;
    // A listed address whose component has gone may come back as a new one.
    const auto at = FPosition.constFind(Component);
    // The same live object is already listed, so a second Add does nothing: no duplicate slot and
    // no second rename connection.
    if (at != FPosition.cend() && FItems[*at] == Component) return;
    // The new object's slot is its index in FItems. insert replaces any stale mapping for a reused
    // address.
    const size_t position = FItems.size();
    FPosition.insert(Component, position);
    FByName[Component->objectName()].push_back(position);
    FItems.emplace_back(Component);
    // A rename only sets a flag, and Find rebuilds the name index when it next runs. The
    // connection's context is FRenameWatch, so it ends when this list and its watch object are
    // destroyed.
    QObject::connect(Component, &QObject::objectNameChanged, FRenameWatch.get(), [this] { FRenamed = true; });
}

// Destroyed objects keep their slots in FItems but are left out here, so the result holds only
// live objects in creation order.
std::vector<QObject *> TScreenComponents::Items() const
{
    std::vector<QObject *> out;
    out.reserve(FItems.size());
    for (const QPointer<QObject> &p : FItems)
        if (p) out.push_back(p.data());
    return out;
}

QObject *TScreenComponents::Find(const QString &Name) const
{
    // After any rename, the name index is rebuilt from the live items only, so destroyed objects'
    // slots and old names drop out.
    if (FRenamed) {
        FByName.clear();
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i]) FByName[FItems[i]->objectName()].push_back(i);
        FRenamed = false;
    }
    // The first in creation order that still exists.
    const auto it = FByName.constFind(Name);
    if (it == FByName.cend()) return nullptr;
    // With two objects under one name, the earlier-created live one wins.
    for (size_t i : *it)
        if (FItems[i] && FItems[i]->objectName() == Name) return FItems[i].data();
    return nullptr;
}

// Null both for an unknown name and for a found object that is not a widget.
QWidget *TScreenComponents::Widget(const QString &Name) const { return qobject_cast<QWidget *>(Find(Name)); }

// Sets the same marker property Build gives container rows, so IsContainer accepts containers made
// outside the table as parents.
void TScreenComponents::AddContainer(QWidget *Container)
{
    if (!Container) return;
    Container->setProperty("quillonContainer", true);
    Add(Container);
}

bool TScreenComponents::IsContainer(const QObject *Object)
{
    // A null object is never a container.
    return Object && Object->property("quillonContainer").toBool();
}

QLabel *TScreenComponents::CaptionLabel(const QString &Name) const
{
    const auto it = FLabels.find(Name);
    // Null when no label was recorded under this row name.
    return it == FLabels.end() ? nullptr : it->second.data();
}

// A later call for the same name replaces the earlier label.
void TScreenComponents::SetCaptionLabel(const QString &Name, QLabel *Label) { FLabels[Name] = Label; }

// ---------------------------------------------------------------- classes

namespace {

// Bound controls bind one value, Grid binds cells and axes, Container holds other rows, Plain
// binds no accessor. Build still hands the port to TVYKLabel.
enum class TClassKind : uint8_t { Bound, Grid, Container, Plain };

struct TClassEntry
{
    const char *Name;
    TClassKind Kind;
    bool TakesItems;   // combo items or radio buttons
    bool TakesLabel;   // the caption is a label beside the control (else the control's own text)
};

// The classes a row may name.
constexpr TClassEntry kClasses[] = {
    {"TVykGrid", TClassKind::Grid, false, false},
    {"TVYKEdit", TClassKind::Bound, false, true},
    {"TVYKSpinEdit", TClassKind::Bound, false, true},
    {"TVykCombo", TClassKind::Bound, true, true},
    {"TVYKCheckBox", TClassKind::Bound, false, false},
    {"TVYKRadioGroup", TClassKind::Bound, true, false},
    {"TVYKLabel", TClassKind::Plain, false, false},
    {"TPageControl", TClassKind::Container, false, false},
    {"TTabSheet", TClassKind::Container, false, false},
    {"TGroupBox", TClassKind::Container, false, false},
    {"TPanel", TClassKind::Container, false, false},
    {"TLabel", TClassKind::Plain, false, false},
    {"TButton", TClassKind::Plain, false, false},
    {"TSpeedButton", TClassKind::Plain, false, false},
    {"TEdit", TClassKind::Plain, false, true},
    {"TCheckBox", TClassKind::Plain, false, false},
};

// Linear, case-sensitive match on the class name; an unknown class gives null.
const TClassEntry *ClassEntry(const QString &Name)
{
    for (const TClassEntry &e : kClasses)
        if (Name == QLatin1String(e.Name)) return &e;
    return nullptr;
}

bool IsClass(const TControlRow &Row, const char *Name) { return Row.Class == QLatin1String(Name); }

// Stands in for an empty name in problem reports only.
QString RowName(const TControlRow &Row) { return Row.Name.isEmpty() ? QStringLiteral("(unnamed)") : Row.Name; }

// The shape of accessor a side binds: one value, the cells of a map or table, or
// the points of an axis.
enum class TAccessorForm : uint8_t { Value, Cell, Point };

// Getter picks the read function of the form, otherwise the write function. The trailing return
// covers a value outside the enum.
bool HasForm(const TAccessorPair &Pair, TAccessorForm Form, bool Getter)
{
    switch (Form) {
    case TAccessorForm::Value: return Getter ? Pair.Get != nullptr : Pair.Set != nullptr;
    case TAccessorForm::Cell: return Getter ? Pair.GetCell != nullptr : Pair.SetCell != nullptr;
    case TAccessorForm::Point: return Getter ? Pair.GetPoint != nullptr : Pair.SetPoint != nullptr;
    }
    return false;
}

QString FormProblem(const TControlRow &Row, const QString &Name, TAccessorForm Form)
{
    switch (Form) {
    // A name that lacks the plain single-value function is reported as a table accessor.
    case TAccessorForm::Value: return QStringLiteral("%1 is a table accessor; %2 binds one value").arg(Name, Row.Class);
    case TAccessorForm::Cell: return QStringLiteral("%1 is not a map or table accessor; %2 binds cells").arg(Name, Row.Class);
    case TAccessorForm::Point: return QStringLiteral("%1 is not an axis accessor; %2 binds breakpoints").arg(Name, Row.Class);
    }
    return {};
}

// Resolves one side; Getter chooses which side the name must name.
const TAccessorPair *ResolveSide(const TControlRow &Row, const QString &Name, bool Getter, TAccessorForm Form,
                                 std::vector<TTableProblem> &Problems)
{
    // An unnamed side is not a fault: it just stays unbound.
    if (Name.isEmpty()) return nullptr;
    const TAccessorPair *pair = quillon::accessors::FindAccessor(Name.toStdString());
    if (!pair) {
        Problems.push_back({RowName(Row), QStringLiteral("unknown accessor %1").arg(Name)});
        return nullptr;
    }
    // The registry may find a pair under either of its names. The name must be the pair's own
    // getter name when Getter is set and its setter name otherwise, so a setter's name in the
    // getter place is refused.
    const char *own = Getter ? pair->GetName : pair->SetName;
    if (Name != QLatin1String(own)) {
        Problems.push_back({RowName(Row), QStringLiteral("%1 is not a %2").arg(Name, Getter ? "getter" : "setter")});
        return nullptr;
    }
    if (!HasForm(*pair, Form, Getter)) {
        Problems.push_back({RowName(Row), FormProblem(Row, Name, Form)});
        return nullptr;
    }
    return pair;
}

// An axis pair named by its stem: both sides resolved, the pair answered once.
const TAccessorPair *ResolveAxis(const TControlRow &Row, const QString &Stem, std::vector<TTableProblem> &Problems)
{
    // A stem S resolves Get followed by S as the getter and Set followed by S as the setter, both
    // of the axis form. Each failing side adds its own problem, and the pair comes back only when
    // both resolve.
    if (Stem.isEmpty()) return nullptr;
    const TAccessorPair *get = ResolveSide(Row, QStringLiteral("Get") + Stem, true, TAccessorForm::Point, Problems);
    const TAccessorPair *set = ResolveSide(Row, QStringLiteral("Set") + Stem, false, TAccessorForm::Point, Problems);
    return get && set ? get : nullptr;
}

QString NoContentArea() { return QStringLiteral("the screen has no content area: name a container"); }

// Whether what a number control or grid of the row writes through Setter is held to a
// range: its own limits, or the raw range of an ECU memory kind. A PC-side table has
// no width of its own, so a row writing one must set its limits.
bool RowHasRange(const TControlRow &Row, const TAccessorPair &Setter)
{
    using quillon::accessors::Kind;
    // Writes to ECU memory are held by the kind's own raw range. PC-side and untyped writes depend
    // on the row's limits below.
    switch (Setter.AccessKind) {
    case Kind::ON8: case Kind::OFF8: case Kind::ON16: case Kind::OFF16: case Kind::VERSION: return true;
    case Kind::PC: case Kind::NONE: break;
    }
    if (IsClass(Row, "TVykGrid")) {
        // A row without a design counts as the default design. A range exists only when upper
        // exceeds lower, so limits of 0 to 0 give none.
        const TGridDesign d = Row.Grid.value_or(TGridDesign{});
        return d.UpperLimit > d.LowerLimit;
    }
    // An edit with either limit nonzero has a range. For a spin edit only the maximum counts,
    // matching the rule that its 0 bound is no bound.
    if (IsClass(Row, "TVYKEdit")) return Row.MinValue != 0 || Row.MaxValue != 0;
    if (IsClass(Row, "TVYKSpinEdit")) return Row.MaxValue != 0;
    return true; // combos, check boxes and radio groups write their items' values
}

// What is wrong with a row's own raw limits against its parameter's record: a screen
// may narrow the record's range, never widen it. Limits in raw units only: a grid's,
// and an edit's or spin edit's without a conversion of its own.
QString WiderThanRecord(const TControlRow &Row, const TAccessorPair &Setter)
{
    // Only rows whose limits are raw values are compared; every other row passes.
    double low = 0, high = 0;
    if (IsClass(Row, "TVykGrid")) {
        const TGridDesign d = Row.Grid.value_or(TGridDesign{});
        low = d.LowerLimit;
        high = d.UpperLimit;
    } else if ((IsClass(Row, "TVYKEdit") || IsClass(Row, "TVYKSpinEdit")) && !Row.Conversion &&
               Row.TranslationMode == 0 && Row.MaxValue != 0) {
        // A spin edit's bound of 0 is no bound: the record's end holds there.
        low = IsClass(Row, "TVYKSpinEdit") && Row.MinValue == 0 ? double(Setter.RecordLow) : Row.MinValue;
        high = Row.MaxValue;
    } else {
        return {};
    }
    // PC-side and untyped setters have no record to compare against.
    if (Setter.AccessKind == quillon::accessors::Kind::PC || Setter.AccessKind == quillon::accessors::Kind::NONE) return {};
    // A record of the kind's whole range narrows nothing (a signed control's negative
    // values go as two's complement words).
    const quillon::bound::TValueRange kind = quillon::bound::KindRange(Setter.AccessKind);
    if (Setter.RecordLow == kind.Min && Setter.RecordHigh == kind.Max) return {};
    // The record's ends are inclusive. With a record of 0 to 255, limits of 10 to 200 pass and 0
    // to 300 fail.
    if (low >= Setter.RecordLow && high <= Setter.RecordHigh) return {};
    return QStringLiteral("its limits %1 to %2 are wider than the record of %3 (%4 to %5)")
        .arg(low)
        .arg(high)
        .arg(Row.SetterName())
        .arg(Setter.RecordLow)
        .arg(Setter.RecordHigh);
}

} // namespace

bool KnownClass(const QString &ClassName) { return ClassEntry(ClassName) != nullptr; }

bool ContainerClass(const QString &ClassName)
{
    const TClassEntry *e = ClassEntry(ClassName);
    return e && e->Kind == TClassKind::Container;
}

// A row naming no getter, setter or axis gives empty accessors and no problem. For an unknown
// class (null entry) no class-specific fault is reported here and its sides resolve as single
// values; CheckTable and Build report the class itself.
TRowAccessors ResolveRowAccessors(const TControlRow &Row, std::vector<TTableProblem> &Problems)
{
    TRowAccessors a;
    const TClassEntry *e = ClassEntry(Row.Class);
    const QString getter = Row.GetterName(), setter = Row.SetterName();
    const bool grid = e && e->Kind == TClassKind::Grid;
    const bool axes = !Row.ColumnAccessor.isEmpty() || !Row.RowAccessor.isEmpty();
    if (getter.isEmpty() && setter.isEmpty() && !axes) return a;
    // Containers and plain classes may not name accessors at all.
    if (e && e->Kind != TClassKind::Bound && !grid) {
        Problems.push_back({RowName(Row), QStringLiteral("%1 binds no accessor").arg(Row.Class)});
        return a;
    }
    if (axes && !grid) {
        Problems.push_back({RowName(Row), QStringLiteral("%1 has no axes to bind").arg(Row.Class)});
        return a;
    }
    // A grid's getter and setter must be cell accessors; every other class binds one value.
    const TAccessorForm form = grid ? TAccessorForm::Cell : TAccessorForm::Value;
    a.Read = ResolveSide(Row, getter, true, form, Problems);
    a.Write = ResolveSide(Row, setter, false, form, Problems);
    // Axes are resolved only for grids, since any other class with axes has already returned.
    a.Columns = ResolveAxis(Row, Row.ColumnAccessor, Problems);
    a.Rows = ResolveAxis(Row, Row.RowAccessor, Problems);
    return a;
}

// Existing lists containers already on the screen before the table's rows. Containers and page
// controls named by rows count only from their own row on, as in Build, so a row naming a later
// parent is reported.
std::vector<TTableProblem> CheckTable(const TControlTable &Table, const std::vector<TExistingContainer> &Existing)
{
    std::vector<TTableProblem> problems;
    std::set<QString> names;
    std::set<QString> grids;
    std::set<QString> containers;
    std::set<QString> pageControls;
    // With no existing containers listed, a content area is assumed, and rows without a parent
    // pass.
    bool content = Existing.empty();
    for (const TExistingContainer &c : Existing) {
        containers.insert(c.Name);
        if (c.PageControl) pageControls.insert(c.Name);
        content = content || c.Content;
    }
    for (const TControlRow &row : Table) {
        const QString name = RowName(row);
        const TClassEntry *e = ClassEntry(row.Class);
        if (!e) problems.push_back({name, QStringLiteral("unknown class %1").arg(row.Class)});
        // A name also collides with an existing container's name.
        if (row.Name.isEmpty()) problems.push_back({name, QStringLiteral("a row without an object name")});
        else if (!names.insert(row.Name).second || containers.count(row.Name))
            problems.push_back({name, QStringLiteral("object name used twice")});
        if (!row.Parent.isEmpty() && !containers.count(row.Parent))
            problems.push_back({name, QStringLiteral("container %1 is not made before it").arg(row.Parent)});
        if (row.Parent.isEmpty() && !content) problems.push_back({name, NoContentArea()});
        const bool onPageControl = pageControls.count(row.Parent) > 0;
        // Both ways: a tab sheet must sit on a page control, and a page control takes nothing
        // else. A tab sheet on a group box and a label on a page control are each reported.
        if (IsClass(row, "TTabSheet") != onPageControl)
            problems.push_back({name, IsClass(row, "TTabSheet")
                                          ? QStringLiteral("a tab sheet belongs on a page control")
                                          : QStringLiteral("only tab sheets go on a page control")});
        if (row.Items && e && !e->TakesItems)
            problems.push_back({name, QStringLiteral("%1 takes no items").arg(row.Class)});
        if (row.Grid && !IsClass(row, "TVykGrid"))
            problems.push_back({name, QStringLiteral("%1 takes no grid design").arg(row.Class)});
        // Grid names are gathered across the whole table for the second pass, which allows forward
        // references.
        if (IsClass(row, "TVykGrid") && !row.Name.isEmpty()) grids.insert(row.Name);
        const TRowAccessors accessors = ResolveRowAccessors(row, problems);
        // A setter found here but without a range is reported by itself; the wider-limits check
        // still runs.
        if (accessors.Write && !RowHasRange(row, *accessors.Write))
            problems.push_back({name, QStringLiteral("%1 writes no ECU memory and the row sets no limits: its values "
                                                     "have no range").arg(row.SetterName())});
        if (accessors.Write)
            if (const QString wider = WiderThanRecord(row, *accessors.Write); !wider.isEmpty())
                problems.push_back({name, wider});
        // Only a named container can be a parent for later rows.
        if (e && e->Kind == TClassKind::Container && !row.Name.isEmpty()) {
            containers.insert(row.Name);
            if (IsClass(row, "TPageControl")) pageControls.insert(row.Name);
        }
    }
    // Parent and link grids may be made later than the grid naming them.
    for (const TControlRow &row : Table) {
        if (!row.Grid) continue;
        for (const QString &other : {row.Grid->ParentGrid, row.Grid->LinkGrid})
            if (!other.isEmpty() && !grids.count(other))
                problems.push_back({RowName(row), QStringLiteral("grid %1 is not in the table").arg(other)});
    }
    return problems;
}

// ---------------------------------------------------------------- builder

TScreenBuilder::TScreenBuilder(TScreenComponents &Components, QWidget *Content, TVykComPort *Port)
    : FComponents(Components), FContent(Content), FPort(Port)
{
}

namespace {

// A group box is never narrower than its title: the program's style sets the title
// in from the frame, which QGroupBox's own least width leaves out, so a box sized by
// its contents would cut its title at the right edge.
class TTitledGroupBox : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;
    // Width is the title's advance plus four average character widths, or the base hint's width if
    // larger. The height comes from the base hint alone.
    QSize minimumSizeHint() const override
    {
        const QFontMetrics fm(font());
        return QGroupBox::minimumSizeHint().expandedTo(
            QSize(fm.horizontalAdvance(title()) + 4 * fm.averageCharWidth(), 0));
    }
};


// The layout installs itself on W through its constructor. Auto means a form inside a group box
// and columns elsewhere. Row and column layouts start with a stretch, and Place inserts before it
// so that controls pack at the start.
QLayout *MakeLayout(QWidget *W, TLayoutKind Kind, bool GroupBox)
{
    if (Kind == TLayoutKind::Auto) Kind = GroupBox ? TLayoutKind::Form : TLayoutKind::Columns;
    switch (Kind) {
    case TLayoutKind::Form: {
        auto *f = new QFormLayout(W);
        f->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        return f;
    }
    case TLayoutKind::Rows: {
        auto *v = new QVBoxLayout(W);
        v->addStretch(1);
        return v;
    }
    default: {
        auto *h = new QHBoxLayout(W);
        h->addStretch(1);
        return h;
    }
    }
}

void ApplyItems(QObject &Control, const TItems &List)
{
    // The combo's old items are replaced. Its values are used only when the list carries any;
    // otherwise the item index stands.
    if (auto *combo = dynamic_cast<TVykCombo *>(&Control)) {
        combo->clear();
        combo->addItems(List.Texts);
        combo->SetValues(List.Values);
        combo->SetUseValues(!List.Values.isEmpty());
    } else if (auto *radio = dynamic_cast<TVYKRadioGroup *>(&Control)) {
        // A radio group takes only the texts. Other controls are left unchanged.
        radio->SetItems(List.Texts);
    }
}

template <class TNumber>
void ConfigureNumber(TNumber &C, const TControlRow &Row)
{
    C.SetTranslationMode(Row.TranslationMode);
    C.SetMinValue(Row.MinValue);
    C.SetMaxValue(Row.MaxValue);
    // A conversion side the row lacks leaves the control's own handler in place.
    if (Row.Conversion.ToShown) C.OnCalcBaseValue = Row.Conversion.ToShown;
    if (Row.Conversion.ToRaw) C.OnCalcValueBase = Row.Conversion.ToRaw;
}

// Every class in kClasses has a branch here. Build calls this only for a known class, so it always
// gets a widget back.
QWidget *Create(const TControlRow &Row, QWidget *Parent)
{
    const QString &c = Row.Class;
    if (c == QLatin1String("TVYKEdit")) {
        auto *w = new TVYKEdit(Parent);
        ConfigureNumber(*w, Row);
        w->setReadOnly(Row.ReadOnly);
        return w;
    }
    if (c == QLatin1String("TVYKSpinEdit")) {
        auto *w = new TVYKSpinEdit(Parent);
        // The spin edit has no value range of its own to size itself by: room for a
        // signed five-digit number with two decimals and the buttons.
        w->setMinimumWidth(w->fontMetrics().horizontalAdvance(QStringLiteral("-00000.00")) + 28);
        ConfigureNumber(*w, Row);
        w->setReadOnly(Row.ReadOnly);
        // A negative Decimals keeps the spin edit's default value type.
        if (Row.Decimals >= 0) {
            w->SetValueType(quillon::bound::vtFloat);
            w->SetDecimal(Row.Decimals);
        }
        if (Row.Increment > 0) w->SetIncrement(Row.Increment);
        w->SetShownRange(Row.ShownRange);
        // After each change the value is clamped into the row's limits. With limits 1 to 10,
        // entering 12 sets 10 and entering 0 sets 1. The limits are copied into the handler.
        if (const auto limits = Row.ChangeLimits) {
            w->OnChange = [w, limits] {
                const double v = w->Value();
                if (v > limits->second) w->SetValue(limits->second);
                else if (v < limits->first) w->SetValue(limits->first);
            };
        }
        return w;
    }
    if (c == QLatin1String("TVykCombo")) return new TVykCombo(Parent);
    if (c == QLatin1String("TVYKCheckBox")) {
        auto *w = new TVYKCheckBox(Parent);
        w->setText(Row.Caption);
        return w;
    }
    if (c == QLatin1String("TVYKRadioGroup")) {
        auto *w = new TVYKRadioGroup(Parent);
        w->setTitle(Row.Caption);
        return w;
    }
    if (c == QLatin1String("TVYKLabel")) {
        auto *w = new TVYKLabel(Parent);
        w->setText(Row.Caption);
        return w;
    }
    if (c == QLatin1String("TPageControl")) return new QTabWidget(Parent);
    // A tab sheet is a plain page; Place gives it its tab title from the row's caption.
    if (c == QLatin1String("TTabSheet")) return new QWidget(Parent);
    if (c == QLatin1String("TGroupBox")) return new TTitledGroupBox(Row.Caption, Parent);
    if (c == QLatin1String("TPanel")) {
        auto *w = new QFrame(Parent);
        w->setFrameShape(QFrame::StyledPanel);
        return w;
    }
    if (c == QLatin1String("TLabel")) return new QLabel(Row.Caption, Parent);
    if (c == QLatin1String("TButton")) return new QPushButton(Row.Caption, Parent);
    if (c == QLatin1String("TSpeedButton")) {
        auto *w = new QToolButton(Parent);
        w->setText(Row.Caption);
        return w;
    }
    if (c == QLatin1String("TEdit")) {
        auto *w = new QLineEdit(Parent);
        w->setReadOnly(Row.ReadOnly);
        return w;
    }
    if (c == QLatin1String("TCheckBox")) return new QCheckBox(Row.Caption, Parent);
    if (c == QLatin1String("TVykGrid")) return new TVykGrid(Parent);
    return nullptr;
}

// A grid's design properties (without its parent and link grids).
void ApplyGridDesign(TVykGrid &G, const TGridDesign &D)
{
    G.SetECU_MaxColumns(D.MaxColumns);
    G.SetECU_MaxRows(D.MaxRows);
    G.SetECU_DescendingRows(D.DescendingRows);
    G.SetECU_DescendingCols(D.DescendingCols);
    G.SetAllowinsert(D.Allowinsert);
    // Variable headings follow Allowinsert; there is no separate design field for them.
    G.SetVariableHeadings(D.Allowinsert);
    G.SetFixedHeadings(D.FixedHeadings);
    G.SetFixedColumns(D.FixedColumns);
    G.SetMilliseconds(D.Milliseconds);
    G.SetReadOnly(D.ReadOnly);
    // One Crosshairs setting turns on both crosshair directions.
    G.SetchHorizontal(D.Crosshairs);
    G.SetchVertical(D.Crosshairs);
    G.SetECU_LowerLimit(D.LowerLimit);
    G.SetECU_UpperLimit(D.UpperLimit);
    G.SetECU_CellInc(D.CellInc);
    G.SetECU_ColHeadInc(D.ColHeadInc);
    G.SetECU_RowHeadInc(D.RowHeadInc);
    G.SetECU_ColMaxValue(D.ColMaxValue);
    G.SetECU_RowMaxValue(D.RowMaxValue);
    G.SetECU_CellDisplay(D.CellDisplay);
    G.SetECU_ColHeadingDisplay(D.ColDisplay);
    G.SetECU_RowlHeadingDisplay(D.RowDisplay);
    G.SetECU_RecordType(D.RecordType);
    // One extra column and row for the headings: Columns 16 gives 17 grid columns.
    if (D.Columns > 0) G.SetColCount(D.Columns + 1);
    if (D.Rows > 0) {
        G.SetRowCount(D.Rows + 1);
        // A table of fixed rows is as high as its rows (and a scroll bar), no higher.
        const int frame = 2 * G.frameWidth();
        const int bar = G.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &G);
        // For example, with a frame width of 1, 9 grid rows of 20 pixels and a 16-pixel scroll
        // bar, the cap is 2 + 180 + 16 = 198.
        G.setMaximumHeight(frame + (D.Rows + 1) * G.DefaultRowHeight() + bar);
    }
}

// Binds through the same functions as a screen's hand-made controls, so a table's
// control records its accessor kind's raw range as theirs do. A row may read through
// one pair and write through another (GetICamstop / SetICamStop): the setter's pair
// binds first (and gives the range), then the getter's read replaces its read; a side
// the row does not name stays unbound.
template <class TControl>
void BindSingle(TControl &C, TVykComPort *Port, const TControlRow &Row, const TRowAccessors &A)
{
    C.SetECU_ComPort(Port);
    // Without a port the control keeps only the null port, and nothing is bound.
    if (!Port) return;
    if (A.Write) (void)quillon::bound::BindAccessor(C, *Port, Row.SetterName().toStdString());
    if (A.Read) {
        // If the getter's events are not found, the read bound from the setter's pair stays.
        if (auto events = quillon::bound::AccessorEvents(*Port, Row.GetterName().toStdString()))
            C.OnReadFromECU = std::move(events->Read);
    } else {
        // With no getter named, the control never reads from the ECU, even if the setter's pair
        // could.
        C.OnReadFromECU = nullptr;
    }
}

void BindGrid(TVykGrid &G, TVykComPort *Port, const TControlRow &Row, const TRowAccessors &A)
{
    G.SetECU_ComPort(Port);
    if (!Port) return;
    using namespace quillon::bound;
    // Axis headings are read through the getter names Get plus each stem, and only for axes that
    // resolved.
    const std::string columns = A.Columns ? ("Get" + Row.ColumnAccessor).toStdString() : std::string();
    const std::string rows = A.Rows ? ("Get" + Row.RowAccessor).toStdString() : std::string();
    if (A.Read || A.Write) {
        // The setter's pair binds the cells when there is one, as in BindSingle, so its range is
        // the one recorded.
        const QString cells = A.Write ? Row.SetterName() : Row.GetterName();
        // A failed binding returns at once, leaving no event handlers cleared or replaced.
        if (!BindGridAccessors(G, *Port, cells.toStdString(), columns, rows)) return;
        // Only when reading and writing go through different pairs does the getter's read replace
        // the read bound above.
        if (A.Read && A.Write && A.Read != A.Write) {
            if (auto e = CellAccessorEvents(*Port, Row.GetterName().toStdString())) G.OnReadFromECU = std::move(e->Read);
        }
        if (!A.Read) G.OnReadFromECU = nullptr;
        if (!A.Write) G.OnWritetoECU = nullptr;
        return;
    }
    // Without cell accessors only the headings bind: column headings as the speed (RPM) axis and
    // row headings as the load axis.
    BindGridLocations(G, {}, columns, rows);
    if (A.Columns)
        if (auto e = PointAccessorEvents(*Port, columns)) {
            G.OnReadRPMHeading = std::move(e->Read);
            G.OnWriteRPMHeading = std::move(e->Write);
        }
    if (A.Rows)
        if (auto e = PointAccessorEvents(*Port, rows)) {
            G.OnReadLoadHeading = std::move(e->Read);
            G.OnWriteLoadHeading = std::move(e->Write);
        }
}

void Bind(QWidget &W, TVykComPort *Port, const TControlRow &Row, const TRowAccessors &A)
{
    // Grids take the cell and axis path; each single-value class goes through BindSingle.
    // TVYKLabel only gets the port, and other widgets get nothing.
    if (auto *g = dynamic_cast<TVykGrid *>(&W)) {
        BindGrid(*g, Port, Row, A);
        return;
    }
    if (auto *w = dynamic_cast<TVYKEdit *>(&W)) BindSingle(*w, Port, Row, A);
    else if (auto *w = dynamic_cast<TVYKSpinEdit *>(&W)) BindSingle(*w, Port, Row, A);
    else if (auto *w = dynamic_cast<TVykCombo *>(&W)) BindSingle(*w, Port, Row, A);
    else if (auto *w = dynamic_cast<TVYKCheckBox *>(&W)) BindSingle(*w, Port, Row, A);
    else if (auto *w = dynamic_cast<TVYKRadioGroup *>(&W)) BindSingle(*w, Port, Row, A);
    else if (auto *w = dynamic_cast<TVYKLabel *>(&W)) w->SetECU_ComPort(Port);
}

} // namespace

QWidget *TScreenBuilder::Container(const TControlRow &Row, std::vector<TTableProblem> &Problems)
{
    // A row without a parent goes into the content area. When there is none, the problem is
    // recorded and null comes back, so the row is skipped.
    if (Row.Parent.isEmpty()) {
        if (!FContent) Problems.push_back({RowName(Row), NoContentArea()});
        return FContent;
    }
    QWidget *parent = FComponents.Widget(Row.Parent);
    // The parent must be an object found by name and marked as a container, which also rejects a
    // non-widget or a later row's name.
    if (!TScreenComponents::IsContainer(parent)) {
        Problems.push_back({RowName(Row), QStringLiteral("container %1 is not made before it").arg(Row.Parent)});
        return nullptr;
    }
    // The same tab-sheet and page-control rule as CheckTable, checked here against the real parent
    // widget.
    const bool pageControl = qobject_cast<QTabWidget *>(parent) != nullptr;
    if (IsClass(Row, "TTabSheet") != pageControl) {
        Problems.push_back({RowName(Row), IsClass(Row, "TTabSheet")
                                              ? QStringLiteral("a tab sheet belongs on a page control")
                                              : QStringLiteral("only tab sheets go on a page control")});
        return nullptr;
    }
    return parent;
}

void TScreenBuilder::Place(QWidget *Parent, QWidget *Widget, QLabel *Caption, const TControlRow &Row)
{
    // On a page control the row's caption becomes the tab title and any caption label is not
    // placed.
    if (auto *tabs = qobject_cast<QTabWidget *>(Parent)) {
        tabs->addTab(Widget, Row.Caption);
        return;
    }
    QLayout *layout = Parent->layout();
    // A container without a layout gets a row layout at first use.
    if (!layout) layout = MakeLayout(Parent, TLayoutKind::Rows, false);
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        if (Caption) form->addRow(Caption, Widget);
        else form->addRow(Widget);
        return;
    }
    if (auto *box = qobject_cast<QBoxLayout *>(layout)) {
        // A page control takes the room its container has (the spacer that packs the
        // others goes); the rest keep their size.
        const bool fills =
            Row.Fill || qobject_cast<QTabWidget *>(Widget) != nullptr || dynamic_cast<TVykGrid *>(Widget) != nullptr;
        // New widgets go before the trailing stretch. A filling widget removes that stretch, and
        // later widgets are then appended at the end.
        int at = box->count();
        if (at > 0 && box->itemAt(at - 1)->spacerItem()) {
            --at;
            if (fills) delete box->takeAt(at);
        }
        const bool columns = box->direction() == QBoxLayout::LeftToRight;
        // A widget of capped height (a table of fixed rows) sits at the top too.
        const bool capped = Widget->maximumHeight() < QWIDGETSIZE_MAX;
        // In a column layout, controls that keep their size and capped tables sit at the top; a
        // filling uncapped widget takes the full height. Row layouts set no alignment.
        const Qt::Alignment align = columns && (!fills || capped) ? Qt::AlignTop : Qt::Alignment();
        if (Caption) box->insertWidget(at++, Caption, 0, align);
        box->insertWidget(at, Widget, fills ? 1 : 0, align);
        return;
    }
    // Any other kind of layout simply appends the caption and then the widget.
    if (Caption) layout->addWidget(Caption);
    layout->addWidget(Widget);
}

std::vector<TTableProblem> TScreenBuilder::Build(const TControlTable &Table, const TUnitInfo &Unit)
{
    std::vector<TTableProblem> problems;
    std::vector<std::pair<QWidget *, const THelpContext *>> helped;
    for (const TControlRow &row : Table) {
        const TClassEntry *entry = ClassEntry(row.Class);
        if (!entry) {
            problems.push_back({RowName(row), QStringLiteral("unknown class %1").arg(row.Class)});
            continue;
        }
        // Find also catches names already on the screen from before the build, and not only
        // duplicates within the table.
        if (row.Name.isEmpty() || FComponents.Find(row.Name)) {
            problems.push_back({RowName(row), row.Name.isEmpty() ? QStringLiteral("a row without an object name")
                                                                  : QStringLiteral("object name used twice")});
            continue;
        }
        if (row.Items && !entry->TakesItems)
            problems.push_back({RowName(row), QStringLiteral("%1 takes no items").arg(row.Class)});
        // A row whose container cannot be found is skipped whole, including its accessors.
        QWidget *parent = Container(row, problems);
        if (!parent) continue;
        // Accessors are resolved before the widget is made, so their problems are reported even
        // for a row that binds nothing usable.
        const TRowAccessors accessors = ResolveRowAccessors(row, problems);

        QWidget *w = Create(row, parent);
        w->setObjectName(row.Name);
        // A grid without a design still gets the default design's properties.
        if (auto *grid = dynamic_cast<TVykGrid *>(w)) ApplyGridDesign(*grid, row.Grid.value_or(TGridDesign{}));
        else if (row.Grid) problems.push_back({RowName(row), QStringLiteral("%1 takes no grid design").arg(row.Class)});
        // A page control gets no layout because its pages are added as tabs.
        if (entry->Kind == TClassKind::Container) {
            w->setProperty("quillonContainer", true);
            if (!IsClass(row, "TPageControl")) MakeLayout(w, row.Layout, IsClass(row, "TGroupBox"));
        }
        QLabel *caption = nullptr;
        // A caption label is made only for classes whose caption sits beside the control. It is
        // recorded under the row's name and its buddy is the control.
        if (entry->TakesLabel && !row.Caption.isEmpty()) {
            caption = new QLabel(row.Caption, parent);
            if (!row.LabelName.isEmpty()) caption->setObjectName(row.LabelName);
            caption->setBuddy(w);
            FComponents.SetCaptionLabel(row.Name, caption);
        }
        // Placed before it is recorded. A container must be recorded before a later row can find
        // it as a parent.
        Place(parent, w, caption, row);
        FComponents.Add(w);

        // Items are filled only with a port, since the item function reads the unit through it.
        if (row.Items && FPort) RefillItems(*w, row, Unit, *FPort);
        if (entry->Kind == TClassKind::Bound || entry->Kind == TClassKind::Grid || IsClass(row, "TVYKLabel"))
            Bind(*w, FPort, row, accessors);
        // Help is deferred. The pointer refers into Table, which outlives this call.
        if (row.Help) helped.emplace_back(w, &row.Help);
        if (row.Wire) row.Wire(*w);
    }
    // Help once every control is in its group: the controls inside a group show the
    // group's help.
    for (const auto &[w, help] : helped) quillon::help::AttachHelp(w, help->Screen, help->Context, help->Lock);
    // Grids are linked after every row is built, so parent and link grids may come later in the
    // table.
    LinkGrids(Table, problems);
    for (const TTableProblem &p : problems)
        qWarning("screen table: %s: %s", qPrintable(p.Row), qPrintable(p.Text));
    return problems;
}

void TScreenBuilder::LinkGrids(const TControlTable &Table, std::vector<TTableProblem> &Problems)
{
    for (const TControlRow &row : Table) {
        // Only rows carrying a design whose widget was built as a grid take part; rows skipped
        // during the build are passed over.
        auto *grid = row.Grid ? FComponents.As<TVykGrid>(row.Name) : nullptr;
        if (!grid) continue;
        const auto other = [&](const QString &Name) -> TVykGrid * {
            if (Name.isEmpty()) return nullptr;
            auto *g = FComponents.As<TVykGrid>(Name);
            // A named grid that was not built is reported. An empty name just links nothing.
            if (!g) Problems.push_back({RowName(row), QStringLiteral("grid %1 is not in the table").arg(Name)});
            return g;
        };
        if (TVykGrid *parent = other(row.Grid->ParentGrid)) grid->SetParentGrid(parent);
        if (TVykGrid *link = other(row.Grid->LinkGrid)) grid->SetLinkGrid(link);
    }
}

void TScreenBuilder::RefillItems(QObject &Control, const TControlRow &Row, const TUnitInfo &Unit,
                                 const TVykComPort &Port)
{
    // Does nothing for a row without an item function; otherwise the control's items are replaced
    // with a fresh list for this unit and port.
    if (Row.Items) ApplyItems(Control, Row.Items(Unit, Port));
}

} // namespace quillon::screens
