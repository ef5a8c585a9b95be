#pragma once
// The builder of a screen's description table, and the screen's component list.
//
// TScreenComponents is the screen's list of its components in creation order: the
// refresh and save walks (ScreenWalks.h) and the after-read handlers that rely on
// an earlier control having been read go by it. The builder appends every control
// it makes; a screen appends what it makes by hand (the map grids) with Add, at
// the point in the order where it makes them.
//
// TScreenBuilder makes the controls of a table in row order: the widget of the
// row's class with the row's object name, placed in its container (with a caption
// label where the class takes one), its items, conversion and limits set, bound to
// its accessors through the link's registry, its help hover installed, and then
// the row's Wire hook. A row it cannot honour (unknown class or container, an
// accessor name the registry does not know, a duplicate name) is reported in the
// problems and built as far as it can be (unbound, or not at all): a user's session
// goes on; the screen's test (CheckTable, or the problems of a build) fails.
//
// Classes a row may name:
//   bound controls: TVYKEdit, TVYKSpinEdit, TVykCombo, TVYKCheckBox, TVYKRadioGroup,
//                   TVYKLabel (single-value accessors; TVYKLabel binds none)
//   containers:     TPageControl, TTabSheet (only on a TPageControl), TGroupBox, TPanel
//   plain widgets:  TLabel, TButton, TSpeedButton, TEdit, TCheckBox
//   map grid:       TVykGrid (a cell accessor pair, and axis pairs for its breakpoints;
//                   its design properties from the row's Grid; its parent and link
//                   grids by name, resolved once the whole table is built)

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <vector>

#include "ScreenRows.h"

class QLabel;
class QObject;
class QWidget;
class TVykComPort;
struct TAccessorPair;

namespace quillon::screens {

class TScreenComponents
{
public:
    TScreenComponents();
    ~TScreenComponents();
    // The name-change connections point at this list: it stays where it was made.
    TScreenComponents(const TScreenComponents &) = delete;
    TScreenComponents &operator=(const TScreenComponents &) = delete;

    // Appends a component (nothing when it is already listed).
    void Add(QObject *Component);
    // The components that still exist, in creation order.
    std::vector<QObject *> Items() const;
    // The same as guarded pointers, for walks whose handlers may delete components.
    std::vector<QPointer<QObject>> Guarded() const { return FItems; }
    // By object name; nullptr when none.
    QObject *Find(const QString &Name) const;
    template <class T> T *As(const QString &Name) const { return dynamic_cast<T *>(Find(Name)); }
    QWidget *Widget(const QString &Name) const;
    // A container the screen made itself (its content area, PageControl2, Panel2):
    // rows may name it as their parent.
    void AddContainer(QWidget *Container);
    static bool IsContainer(const QObject *Object);
    // The label the builder made for a control's caption; nullptr when none.
    QLabel *CaptionLabel(const QString &Name) const;
    void SetCaptionLabel(const QString &Name, QLabel *Label);

private:
    std::vector<QPointer<QObject>> FItems;
    // Where each component and each name stands in FItems: a screen has some hundreds
    // of components, and the builder checks every new name while the walks and the
    // screens look components up by name all the time. A component renamed after it
    // was listed has the name index made again before the next look-up.
    QHash<const QObject *, size_t> FPosition;
    mutable QHash<QString, std::vector<size_t>> FByName;
    mutable bool FRenamed = false;
    std::unique_ptr<QObject> FRenameWatch; // the context of the name-change connections
    std::map<QString, QPointer<QLabel>> FLabels;
};

// One thing wrong with a row.
struct TTableProblem
{
    QString Row;  // the row's object name
    QString Text;
    bool operator==(const TTableProblem &) const = default;
};

// The accessor pairs a row names, from the link's registry. A side the row does not
// name stays null. A map grid's Read and Write are its cell pair; its axes are the
// column and row breakpoint pairs.
struct TRowAccessors
{
    const TAccessorPair *Read = nullptr;
    const TAccessorPair *Write = nullptr;
    const TAccessorPair *Columns = nullptr;
    const TAccessorPair *Rows = nullptr;
};
// Resolves the row's getter and setter names (and a grid's axis names); an unknown
// name, a name of the other side, or a pair of another form than the class binds
// (one value, map cells, axis points) is a problem.
TRowAccessors ResolveRowAccessors(const TControlRow &Row, std::vector<TTableProblem> &Problems);

// Whether the builder knows the class, and whether it holds other controls.
bool KnownClass(const QString &ClassName);
bool ContainerClass(const QString &ClassName);

// A container the screen makes itself, by name.
struct TExistingContainer
{
    QString Name;
    bool PageControl = false;
    bool Content = false; // the area that takes the rows without a parent
};

// Checks a table without building it: every class known, every name unique and not
// empty, every container named before its children (and a container), every tab
// sheet on a page control, every accessor name resolved as the row's class binds it,
// items only on classes that take them, a row without a parent only where the screen
// has a content area. Existing are the containers the screen makes itself
// (TScreenFrame::FrameContainers); none: a content area is assumed.
std::vector<TTableProblem> CheckTable(const TControlTable &Table, const std::vector<TExistingContainer> &Existing = {});

class TScreenBuilder
{
public:
    // Content receives the rows without a parent. The link binds the controls.
    TScreenBuilder(TScreenComponents &Components, QWidget *Content, TVykComPort *Port);

    // Builds the rows in order and answers what could not be honoured (also logged).
    std::vector<TTableProblem> Build(const TControlTable &Table, const TUnitInfo &Unit);

    // Rebuilds the items of one built row from its builder (an ECU model change);
    // the selection is left to the next read.
    static void RefillItems(QObject &Control, const TControlRow &Row, const TUnitInfo &Unit, const TVykComPort &Port);

private:
    QWidget *Container(const TControlRow &Row, std::vector<TTableProblem> &Problems);
    // Sets the grids' parent and link grids once every row is made.
    void LinkGrids(const TControlTable &Table, std::vector<TTableProblem> &Problems);
    void Place(QWidget *Parent, QWidget *Widget, QLabel *Caption, const TControlRow &Row);

    TScreenComponents &FComponents;
    QWidget *FContent;
    TVykComPort *FPort;
};

} // namespace quillon::screens
