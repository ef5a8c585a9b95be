#pragma once
// The map grid without a widget for tests: a grid whose value-entry dialog answers
// from a queue, and a recording stand-in for the link's map and axis accessors.

#include <QString>

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "ParamImage.h"
#include "VykComPort.h"
#include "VykGridLogic.h"

namespace gridtest {

using enum quillon::accessors::RowId;
using quillon::test::Param;

using namespace quillon::bound;

// A link never opened, as the grids' own tests use it. A change of a map's structure
// ends with a reset request, paused first for the ECU's sake; with no ECU on the other
// end the request fails at once, so the pause is cut to one turn of the event loop.
class UnopenedPort : public TVykComPort
{
public:
    UnopenedPort()
    {
        quillon::LinkConfig c = LinkConfig();
        c.ResetDelayMs = 1;
        SetLinkConfig(c);
    }
};

class TestGrid : public TVykGridLogic
{
public:
    // Answers of the value-entry dialog, in order; nothing (or an empty queue) cancels.
    std::deque<std::optional<double>> Entries;
    std::vector<QChar> Asked;
    int LookChanges = 0;

protected:
    std::optional<double> AskChangeValue(QChar Key) override
    {
        Asked.push_back(Key);
        if (Entries.empty()) return std::nullopt;
        const std::optional<double> v = Entries.front();
        Entries.pop_front();
        return v;
    }
    void CellLookChanged(int, int) override { ++LookChanges; }
};

// Plays the link's accessors of one map: cells by (ECU column, ECU row), the column
// and row axes, and logs of what was read and written; sets the link's flags as the
// accessors do.
struct MapAccessor
{
    explicit MapAccessor(TVykComPort &p) : port(p) {}

    struct CellWrite
    {
        int Col, Row;
        uint16_t Value;
        bool Update;
        bool operator==(const CellWrite &) const = default;
    };
    struct PointWrite
    {
        int Index;
        uint16_t Value;
        bool Update;
        bool operator==(const PointWrite &) const = default;
    };

    TVykComPort &port;
    std::map<std::pair<int, int>, uint16_t> cells;
    std::vector<uint16_t> rpm = std::vector<uint16_t>(48, 0xFFFF);
    std::vector<uint16_t> load = std::vector<uint16_t>(32, 0xFFFF);
    std::set<std::pair<int, int>> failReads;
    bool failWrites = false;
    std::vector<std::pair<int, int>> cellReads;
    std::vector<CellWrite> cellWrites;
    std::vector<PointWrite> rpmWrites, loadWrites;

    void Bind(TVykGridLogic &g)
    {
        g.SetECU_ComPort(&port);
        g.OnReadFromECU = [this](uint8_t c, uint8_t r, uint16_t &v) {
            cellReads.emplace_back(c, r);
            port.ReadError = failReads.count({c, r}) > 0;
            v = port.ReadError ? 0x5A5A : cells[{c, r}];
        };
        g.OnWritetoECU = [this](uint8_t c, uint8_t r, uint16_t v, bool u) {
            cellWrites.push_back({c, r, v, u});
            port.WriteError = failWrites;
            cells[{c, r}] = v;
        };
        g.OnReadRPMHeading = [this](uint8_t i, uint16_t &v) { v = rpm.at(i); };
        g.OnReadLoadHeading = [this](uint8_t i, uint16_t &v) { v = load.at(i); };
        g.OnWriteRPMHeading = [this](uint8_t i, uint16_t v, bool u) {
            rpmWrites.push_back({i, v, u});
            port.WriteError = failWrites;
            rpm.at(i) = v;
        };
        g.OnWriteLoadHeading = [this](uint8_t i, uint16_t v, bool u) {
            loadWrites.push_back({i, v, u});
            port.WriteError = failWrites;
            load.at(i) = v;
        };
    }

    // Writes that went to the ECU at once, and those that only touched the image.
    int Immediate() const
    {
        int n = 0;
        for (const auto &w : cellWrites) n += w.Update ? 1 : 0;
        return n;
    }
    int ImageOnly() const { return int(cellWrites.size()) - Immediate(); }
};

// The user makes a cell current (a click or an arrow key in the widget).
inline void UserSelects(TVykGridLogic &g, int ACol, int ARow)
{
    g.Grid().SelectionModel()->setCurrentIndex(g.Grid().CellIndex(ACol, ARow), QItemSelectionModel::ClearAndSelect);
}

// A grid of Cols x Rows data cells, ascending columns, descending rows (row 1 the
// highest load), limits 0..255, raw cells, and the given raw values in grid order.
inline void Shape(TVykGridLogic &g, int Cols, int Rows)
{
    g.SetECU_DescendingCols(false);
    g.SetECU_MaxColumns(48);
    g.SetECU_MaxRows(32);
    g.SetECU_UpperLimit(255);
    g.SetECU_LowerLimit(0);
    g.SetECU_RowlHeadingDisplay(QStringLiteral("##0"));
    g.SetColCount(Cols + 1);
    g.SetRowCount(Rows + 1);
}

// The raw cells of one grid row, left to right.
inline std::vector<int> RowValues(const TVykGridLogic &g, int Row)
{
    std::vector<int> v;
    for (int c = 1; c < g.ColCount(); ++c) v.push_back(g.GetBaseValue(c, Row));
    return v;
}

inline std::vector<int> ColumnBreakpoints(const TVykGridLogic &g)
{
    std::vector<int> v;
    for (int c = 1; c < g.ColCount(); ++c) v.push_back(g.GetColumnRange(c));
    return v;
}

inline std::vector<int> RowBreakpoints(const TVykGridLogic &g)
{
    std::vector<int> v;
    for (int r = 1; r < g.RowCount(); ++r) v.push_back(g.GetRowRange(r));
    return v;
}

} // namespace gridtest
