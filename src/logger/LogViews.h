#pragma once
// What the log data component fills for the log analyser, without widgets: the
// value grid, the timing tree, the lap pages with their check lists, and the
// chart's refresh. They are Qt item models, so the analyser shows them in its
// views and tests read them directly. Progress goes to a TCardProgress
// (CardViews.h).

#include <QAbstractItemModel>
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// The analyser's value grid, a string grid of text only: cell (0, 0) counts the
// log columns, row 0 names the logs, column 0 names the channels, cell (c, r)
// shows log c's value of channel r. The model's rows and columns are the grid's,
// fixed row and column included.
class TLogValueGrid : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TLogValueGrid(QObject *parent = nullptr); // 2 columns by 2 rows, empty

    int ColCount() const { return int(m_cells.size()); }
    int RowCount() const { return m_rows; }
    void SetColCount(int Cols);
    void SetRowCount(int Rows);
    // Removes column Col; the columns to its right move left.
    void DeleteColumn(int Col);

    QString Cells(int Col, int Row) const;
    void SetCells(int Col, int Row, const QString &Text);
    // Several cells of one column at once, with one change notice.
    void SetColumnCells(int Col, const std::vector<std::pair<int, QString>> &Cells);

    // The row whose column-0 cell names Name (without regard to case), -1 when none.
    int ChannelRow(const QString &Name) const;
    // Changes whenever a column-0 cell changes, so readers can keep a row map.
    quint64 NamesGeneration() const { return m_namesGeneration; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Cell
    {
        QString Text;
    };
    bool Valid(int Col, int Row) const { return Col >= 0 && Col < ColCount() && Row >= 0 && Row < m_rows; }
    void RebuildNames() const;

    std::vector<std::vector<Cell>> m_cells; // [column][row]
    int m_rows = 0;
    quint64 m_namesGeneration = 0;
    mutable QHash<QString, int> m_names; // lower-case name -> first row naming it
    mutable quint64 m_namesBuilt = ~quint64(0);
};

// The analyser's timing tree: top-level nodes, each with children, one column of text.
class TLogTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TLogTreeModel(QObject *parent = nullptr);
    ~TLogTreeModel() override;

    // A new last child of Parent (a top-level node for an invalid Parent).
    QModelIndex AddNode(const QModelIndex &Parent, const QString &Text);
    void SetText(const QModelIndex &Node, const QString &Text);
    QString Text(const QModelIndex &Node) const;
    // The first top-level node with exactly this text, or an invalid index.
    QModelIndex FindTopLevel(const QString &Text) const;
    void Clear();

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Node;
    Node *NodeOf(const QModelIndex &Index) const;
    std::unique_ptr<Node> m_root;
};

// The check list of a lap page: one item per lap ("Lap_Number : 3").
class TLapListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit TLapListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    void SetItems(const QStringList &Items);
    QStringList Items() const { return m_items; }
    int Count() const { return int(m_items.size()); }
    bool Checked(int Row) const { return Row >= 0 && Row < Count() && m_checked[size_t(Row)]; }
    // Sets the tick without raising the click event.
    void SetChecked(int Row, bool On);
    // A click on an item's check box: the tick toggles, then OnClickCheck(Row).
    void ClickCheck(int Row);
    std::function<void(int Row)> OnClickCheck;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_items;
    std::vector<bool> m_checked;
};

// The analyser's lap-selection page control: one page per log with lap data,
// captioned with the log's file name, holding the log's lap list. A page goes
// when its list is destroyed (with the log component that owns it).
class TLapPages : public QObject
{
    Q_OBJECT
public:
    struct Page
    {
        QString Caption;
        QPointer<TLapListModel> List;
    };
    explicit TLapPages(QObject *parent = nullptr) : QObject(parent) {}

    void AddPage(const QString &Caption, TLapListModel *List);
    void RemovePage(const QString &Caption);
    int Count() const { return int(m_pages.size()); }
    const Page &At(int i) const { return m_pages.at(size_t(i)); }

signals:
    void PageAdded(int Index);
    void PageRemoved(int Index);

private:
    void Remove(size_t i);
    std::vector<Page> m_pages;
};

// The analyser's chart as the log component uses it: re-read the series' data.
class TLogChartView
{
public:
    virtual ~TLogChartView() = default;
    virtual void RefreshData() = 0;
};
