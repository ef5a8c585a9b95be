#pragma once
// The translation-table controls without widgets for tests: a grid with a recording
// chart and progress bar, the screen's conversions, stand-ins for the edit, check box
// and spin edit widgets, and translation-table datasets of the current and older
// layouts.

#include <QString>
#include <QStringList>

#include <cmath>
#include <span>
#include <vector>

#include "LogCheckBoxLogic.h"
#include "LogEditLogic.h"
#include "LogSpinEditLogic.h"
#include "LogTranslationGridLogic.h"
#include "TranslationRecord.h"
#include "TranslationTableRows.h"
#include "VykComPort.h"
#include "platform/ByteCodec.h"
#include "platform/ClientDataSet.h"
#include "platform/NumberFormat.h"

namespace transtest {

using namespace quillon::bound;
namespace tr = quillon::translation;

struct RecordingChart : TGridChart
{
    std::vector<double> Values;
    QStringList Labels;
    int Clears = 0;
    void ClearSeries() override
    {
        ++Clears;
        Values.clear();
        Labels.clear();
    }
    void AddPoint(double Value, const QString &Label) override
    {
        Values.push_back(Value);
        Labels << Label;
    }
};

struct RecordingProgress : TGridProgress
{
    int Maximum = -1;
    std::vector<int> Positions;
    void SetMaximum(int Value) override { Maximum = Value; }
    void SetPosition(int Value) override { Positions.push_back(Value); }
};

// The auxiliary inputs screen's conversions of a channel grid: row 0 shows a raw count
// in millivolts, and a typed millivolt value is stored as its count.
inline void ScreenConversions(TLogTranslationGridLogic &g, TVykComPort &port)
{
    g.OnCalcHeadingValue = [&port](uint16_t, uint16_t ARow, uint16_t ColBase, uint16_t, double &ColValue, double &) {
        if (ARow == 0) ColValue = port.DigitalToVolts(ColBase);
        else ColValue = ColBase;
    };
    g.OnUnCalcCellValue = [&port](int, int ARow, const QString &Text, double &CalcValue) {
        const double x = quillon::StrToFloat(Text).value_or(0.0);
        CalcValue = ARow == 0 ? double(port.VoltsToDigital(x)) : x;
    };
}

// One channel's record in the link's image.
inline std::span<uint8_t> Record(TVykComPort &port, int channel)
{
    return std::span<uint8_t>(port.TranslationData).subspan(size_t(channel) * tr::RecordSize, tr::RecordSize);
}
inline uint16_t RecordCount(TVykComPort &port, int channel, int point)
{
    return quillon::GetU16LE(Record(port, channel), tr::OffDigitalValue + 2 * size_t(point));
}
inline float RecordValue(TVykComPort &port, int channel, int point)
{
    return quillon::GetF32LE(Record(port, channel), tr::OffTranslationValue + 4 * size_t(point));
}

// Row texts of a grid, columns 1 to ColCount - 1.
inline QStringList RowTexts(const TLogTranslationGridLogic &g, int row)
{
    QStringList out;
    for (int c = 1; c < g.ColCount(); ++c) out << g.Cells(c, row);
    return out;
}

// The user makes a cell current (a click or an arrow key in the widget).
inline void UserSelects(TLogTranslationGridLogic &g, int ACol, int ARow)
{
    g.Grid().SelectionModel()->setCurrentIndex(g.Grid().CellIndex(ACol, ARow), QItemSelectionModel::ClearAndSelect);
}

// The translation-table file's dataset, open and empty.
inline void CreateTrnTable(TClientDataSet &t)
{
    DefineTranslationTable(t.FieldDefs());
    t.CreateDataSet();
}

// A table of the older layout: no point count, PointFields float fields from Col_0.
inline void CreateOlderTable(TClientDataSet &t, int PointFields)
{
    t.FieldDefs().Clear();
    t.FieldDefs().Add(QStringLiteral("RecordType"), ftString, 20);
    t.FieldDefs().Add(QStringLiteral("RowNumber"), ftInteger);
    for (int k = 0; k < PointFields; ++k) t.FieldDefs().Add(QStringLiteral("Col_%1").arg(k), ftFloat);
    t.CreateDataSet();
}

// Appends a row whose first point fields hold Values (the others stay empty).
inline void AddRow(TDataSet &t, const QString &type, int row, const std::vector<double> &values, int columnCount = -1)
{
    t.Append();
    t.FieldByName(QStringLiteral("RecordType"))->SetAsString(type);
    t.FieldByName(QStringLiteral("RowNumber"))->SetAsInteger(row);
    const std::vector<TField *> points = PointFields(t);
    for (size_t i = 0; i < values.size(); ++i) points.at(i)->SetAsFloat(values[i]);
    if (columnCount >= 0) t.FieldByName(QStringLiteral("ColumnCount"))->SetAsInteger(columnCount);
    t.Post();
}

// The point fields of a row as numbers; empty fields as NaN.
inline std::vector<double> RowFields(TDataSet &t, const QString &type, int row, int count)
{
    std::vector<double> out;
    const TRecordTypeScope scope(t, type);
    if (!FindRow(t, row)) return out;
    const std::vector<TField *> points = PointFields(t);
    for (int i = 0; i < count && size_t(i) < points.size(); ++i)
        out.push_back(points[size_t(i)]->IsNull() ? std::nan("") : points[size_t(i)]->AsFloat());
    return out;
}

class FakeLogEdit : public TLogEditLogic
{
public:
    QString text;
    QString caption;
    bool readOnly = false;
    bool selectedAll = false;
    void Type(const QString &t) { SetViewText(t); }
    QString Text() const { return text; }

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
    void SetCaptionLabelText(const QString &t) override { caption = t; }
};

class FakeLogCheckBox : public TLogCheckBoxLogic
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

class FakeLogSpin : public TLogSpinEditLogic
{
public:
    QString text = QStringLiteral("0");
    bool readOnly = false;
    bool selectedAll = false;
    void Type(const QString &t) { text = t; }
    QString Text() const { return text; }

protected:
    QString ViewText() const override { return text; }
    void SetViewText(const QString &t) override { text = t; }
    bool ViewReadOnly() const override { return readOnly; }
    void SelectViewText() override { selectedAll = true; }
};

} // namespace transtest
