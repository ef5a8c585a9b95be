#pragma once
// What the card code needs of a progress bar and of a string grid, without
// widgets: the window that shows them adapts its own controls to these, and tests
// use the plain implementations below.

#include <QString>

#include <algorithm>
#include <vector>

class TCardProgress
{
public:
    virtual ~TCardProgress() = default;
    virtual void SetMin(int value) = 0;
    virtual void SetMax(int value) = 0;
    virtual void SetPosition(int value) = 0;
    virtual int Position() const = 0;
    void StepBy(int n) { SetPosition(Position() + n); }
};

// A progress bar held as numbers; remembers the furthest position reached.
class TCardProgressData final : public TCardProgress
{
public:
    int Min = 0;
    int Max = 100;
    int Pos = 0;
    int MaxReached = 0;
    void SetMin(int value) override { Min = value; }
    void SetMax(int value) override { Max = value; }
    void SetPosition(int value) override
    {
        Pos = value;
        MaxReached = std::max(MaxReached, value);
    }
    int Position() const override { return Pos; }
};

class TCardListGrid
{
public:
    virtual ~TCardListGrid() = default;
    virtual int RowCount() const = 0;
    virtual void SetRowCount(int rows) = 0;
    virtual QString Cell(int col, int row) const = 0;
    virtual void SetCell(int col, int row, const QString &text) = 0;
};

// A string grid held as text: five columns (one fixed), rows as set.
class TCardListGridData final : public TCardListGrid
{
public:
    static constexpr int ColCount = 5;
    explicit TCardListGridData(int rows = 2) { SetRowCount(rows); }
    int RowCount() const override { return int(m_rows.size()); }
    void SetRowCount(int rows) override { m_rows.resize(size_t(std::max(rows, 0)), std::vector<QString>(ColCount)); }
    QString Cell(int col, int row) const override
    {
        if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount) return {};
        return m_rows[size_t(row)][size_t(col)];
    }
    void SetCell(int col, int row, const QString &text) override
    {
        if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount) return;
        m_rows[size_t(row)][size_t(col)] = text;
    }

private:
    std::vector<std::vector<QString>> m_rows;
};
