/*
 * Implements the view models: a column-major string grid with a name index rebuilt only on lookup,
 * a tree of owned nodes addressed by raw pointers held in model indexes, a checkable list that
 * passes user ticks to a callback, and a page list that drops a page when its list object is
 * destroyed. Every change goes through Qt's begin/end or dataChanged calls so that attached views
 * stay in step.
 */
#include "LogViews.h"

// ---- value grid ----

TLogValueGrid::TLogValueGrid(QObject *parent) : QAbstractTableModel(parent)
{
    // Columns are set while m_rows is still 0, so both start with no cells; SetRowCount then grows
    // each column to two rows.
    SetColCount(2);
    SetRowCount(2);
}

void TLogValueGrid::SetColCount(int Cols)
{
    Cols = std::max(Cols, 0);
    if (Cols == ColCount()) return;
    beginResetModel();
    // Added columns get m_rows empty cells, existing columns keep theirs, and shrinking drops the
    // rightmost columns.
    m_cells.resize(size_t(Cols), std::vector<Cell>(size_t(m_rows)));
    // Column 0 may have appeared or vanished, so the name index must be rebuilt.
    ++m_namesGeneration;
    endResetModel();
}

void TLogValueGrid::SetRowCount(int Rows)
{
    Rows = std::max(Rows, 0);
    if (Rows == m_rows) return;
    beginResetModel();
    // Rows are added or removed at the bottom of every column.
    for (auto &col : m_cells) col.resize(size_t(Rows));
    m_rows = Rows;
    ++m_namesGeneration;
    endResetModel();
}

void TLogValueGrid::DeleteColumn(int Col)
{
    if (Col < 0 || Col >= ColCount()) return;
    beginRemoveColumns(QModelIndex(), Col, Col);
    // Storage is per column, so removing one is a single erase.
    m_cells.erase(m_cells.begin() + Col);
    // Deleting column 0 makes the former column 1 the name column.
    ++m_namesGeneration;
    endRemoveColumns();
}

QString TLogValueGrid::Cells(int Col, int Row) const
{
    return Valid(Col, Row) ? m_cells[size_t(Col)][size_t(Row)].Text : QString();
}

void TLogValueGrid::SetCells(int Col, int Row, const QString &Text)
{
    if (!Valid(Col, Row)) return;
    Cell &c = m_cells[size_t(Col)][size_t(Row)];
    if (c.Text == Text) return;
    c.Text = Text;
    // Only column 0 feeds the name index, so only it invalidates the index.
    if (Col == 0) ++m_namesGeneration;
    const QModelIndex i = index(Row, Col);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

void TLogValueGrid::SetColumnCells(int Col, const std::vector<std::pair<int, QString>> &Cells)
{
    // lo starts above and hi below any valid row, so each changed row narrows the range; with rows
    // 5 and 2 changed the notice covers rows 2 to 5, unchanged 3 and 4 included.
    int lo = m_rows, hi = -1;
    for (const auto &[row, text] : Cells) {
        if (!Valid(Col, row)) continue;
        Cell &c = m_cells[size_t(Col)][size_t(row)];
        if (c.Text == text) continue;
        c.Text = text;
        lo = std::min(lo, row);
        hi = std::max(hi, row);
    }
    // When no cell changed or every row was out of range, no signal is sent and the generation is
    // kept.
    if (hi < 0) return;
    if (Col == 0) ++m_namesGeneration;
    emit dataChanged(index(lo, Col), index(hi, Col), {Qt::DisplayRole});
}

void TLogValueGrid::RebuildNames() const
{
    // m_namesBuilt starts at ~0 while the generation starts at 0, so the first lookup always
    // builds the index.
    if (m_namesBuilt == m_namesGeneration) return;
    m_names.clear();
    if (!m_cells.empty())
        for (int r = m_rows - 1; r >= 0; --r) {
            const QString &t = m_cells[0][size_t(r)].Text;
            if (!t.isEmpty()) m_names.insert(t.toLower(), r);
        }
    m_namesBuilt = m_namesGeneration;
}

int TLogValueGrid::ChannelRow(const QString &Name) const
{
    // Empty names are never indexed, so looking one up would always miss.
    if (Name.isEmpty()) return -1;
    RebuildNames();
    return m_names.value(Name.toLower(), -1);
}

int TLogValueGrid::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }
int TLogValueGrid::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColCount(); }

QVariant TLogValueGrid::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return Cells(index.column(), index.row());
}

// ---- timing tree ----

struct TLogTreeModel::Node
{
    QString Text;
    Node *Parent = nullptr;
    std::vector<std::unique_ptr<Node>> Children;
    // Linear search of the parent's children; the root, having no parent, reports row 0.
    int Row() const
    {
        if (!Parent) return 0;
        for (size_t i = 0; i < Parent->Children.size(); ++i)
            if (Parent->Children[i].get() == this) return int(i);
        return 0;
    }
};

TLogTreeModel::TLogTreeModel(QObject *parent) : QAbstractItemModel(parent), m_root(std::make_unique<Node>()) {}
TLogTreeModel::~TLogTreeModel() = default;

TLogTreeModel::Node *TLogTreeModel::NodeOf(const QModelIndex &Index) const
{
    // Each valid index carries its Node pointer; an invalid index stands for the root.
    return Index.isValid() ? static_cast<Node *>(Index.internalPointer()) : m_root.get();
}

QModelIndex TLogTreeModel::AddNode(const QModelIndex &Parent, const QString &Text)
{
    Node *p = NodeOf(Parent);
    // The new node always becomes the last child of p.
    const int row = int(p->Children.size());
    beginInsertRows(Parent, row, row);
    auto n = std::make_unique<Node>();
    n->Text = Text;
    n->Parent = p;
    p->Children.push_back(std::move(n));
    endInsertRows();
    // The index is made after endInsertRows so that it refers to the inserted row.
    return index(row, 0, Parent);
}

void TLogTreeModel::SetText(const QModelIndex &Node, const QString &Text)
{
    if (!Node.isValid()) return;
    NodeOf(Node)->Text = Text;
    emit dataChanged(Node, Node, {Qt::DisplayRole});
}

QString TLogTreeModel::Text(const QModelIndex &Node) const { return Node.isValid() ? NodeOf(Node)->Text : QString(); }

QModelIndex TLogTreeModel::FindTopLevel(const QString &Text) const
{
    for (size_t i = 0; i < m_root->Children.size(); ++i)
        if (m_root->Children[i]->Text == Text) return index(int(i), 0);
    return {};
}

void TLogTreeModel::Clear()
{
    beginResetModel();
    m_root->Children.clear();
    endResetModel();
}

QModelIndex TLogTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *p = NodeOf(parent);
    // Only column 0 exists; any other column or a row out of range gives an invalid index.
    if (column != 0 || row < 0 || row >= int(p->Children.size())) return {};
    return createIndex(row, 0, p->Children[size_t(row)].get());
}

QModelIndex TLogTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid()) return {};
    Node *p = NodeOf(child)->Parent;
    // A top-level node's parent is the root, which Qt expects to be reported as an invalid index.
    if (!p || p == m_root.get()) return {};
    return createIndex(p->Row(), 0, p);
}

int TLogTreeModel::rowCount(const QModelIndex &parent) const
{
    // Cells outside column 0 have no children.
    if (parent.isValid() && parent.column() != 0) return 0;
    return int(NodeOf(parent)->Children.size());
}

int TLogTreeModel::columnCount(const QModelIndex &) const { return 1; }

QVariant TLogTreeModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return NodeOf(index)->Text;
}

// ---- lap lists ----

void TLapListModel::SetItems(const QStringList &Items)
{
    beginResetModel();
    m_items = Items;
    // Replacing the items drops every tick; each new item starts unchecked.
    m_checked.assign(size_t(Items.size()), false);
    endResetModel();
}

void TLapListModel::SetChecked(int Row, bool On)
{
    // A row out of range or an unchanged tick sends no signal.
    if (Row < 0 || Row >= Count() || m_checked[size_t(Row)] == On) return;
    m_checked[size_t(Row)] = On;
    const QModelIndex i = index(Row);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

void TLapListModel::ClickCheck(int Row)
{
    if (Row < 0 || Row >= Count()) return;
    // The tick is toggled before the callback, so OnClickCheck sees the new state.
    SetChecked(Row, !Checked(Row));
    if (OnClickCheck) OnClickCheck(Row);
}

int TLapListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : Count(); }

QVariant TLapListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= Count()) return {};
    if (role == Qt::DisplayRole) return m_items[index.row()];
    if (role == Qt::CheckStateRole) return Checked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool TLapListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid()) return false;
    // A check-state edit from a view becomes a click only when it differs from the current tick,
    // so OnClickCheck fires once per real change; true is returned even when nothing changed.
    if ((value.toInt() == Qt::Checked) != Checked(index.row())) ClickCheck(index.row());
    return true;
}

Qt::ItemFlags TLapListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

// ---- lap pages ----

void TLapPages::AddPage(const QString &Caption, TLapListModel *List)
{
    // The list is held through a QPointer, which turns null once the list is destroyed.
    m_pages.push_back(Page{Caption, List});
    if (List)
        connect(List, &QObject::destroyed, this, [this, List] {
            for (size_t i = 0; i < m_pages.size(); ++i)
                if (m_pages[i].List.isNull() || m_pages[i].List.data() == List) {
                    Remove(i);
                    return;
                }
        });
    // The new page is always the last, at index Count() - 1.
    emit PageAdded(int(m_pages.size()) - 1);
}

void TLapPages::RemovePage(const QString &Caption)
{
    // Only the first page with this caption is removed.
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].Caption == Caption) {
            Remove(i);
            return;
        }
}

void TLapPages::Remove(size_t i)
{
    m_pages.erase(m_pages.begin() + ptrdiff_t(i));
    // The signal carries the index the page held before the erase.
    emit PageRemoved(int(i));
}

#include "moc_LogViews.cpp"
