// The sensor curve pages of the calibration screen: the A-to-D reading and its
// acceptance into the curve, the whole curve to and from the ECU, and the curve to
// and from a calibration file through the link's calibration work table.
#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>
#include <QTabWidget>

#include "DialogService.h"
#include "AccessorBinding.h"
#include "ScreenCommands.h"
#include "TempCal.h"
#include "VykComPort.h"
#include "VykGrid.h"

using namespace quillon::tuning;

namespace {

const QString CalFileFilter = QStringLiteral("VYK Halcyon Calibration files|*.JCL");
const QString CalFileExt = QStringLiteral(".JCL");

// While it lives, a curve reads from or writes to the calibration work table instead
// of its own accessors; its own events come back however the file operation ends.
class TCurveRebinding
{
public:
    TCurveRebinding(TVykGrid &Grid, TVykComPort &Port) : FGrid(Grid), FRead(Grid.OnReadFromECU), FWrite(Grid.OnWritetoECU)
    {
        if (auto e = quillon::bound::CellAccessorEvents(Port, "GetCalibration")) {
            FGrid.OnReadFromECU = std::move(e->Read);
            FGrid.OnWritetoECU = std::move(e->Write);
        }
        // The work table leaves the link's outcome flags as they are: a failure of an
        // earlier transfer must not mark these cells as failed.
        Port.ReadError = false;
        Port.WriteError = false;
    }
    ~TCurveRebinding()
    {
        FGrid.OnReadFromECU = std::move(FRead);
        FGrid.OnWritetoECU = std::move(FWrite);
    }
    TCurveRebinding(const TCurveRebinding &) = delete;
    TCurveRebinding &operator=(const TCurveRebinding &) = delete;

private:
    TVykGrid &FGrid;
    TGridReadFromECU FRead;
    TGridWriteToECU FWrite;
};

} // namespace

TVykGrid *TfrmTempCal::CurveOf(int Page) const
{
    switch (Page) {
    case cpWater: return WaterCalGrid;
    case cpAir: return AirCalGrid;
    case cpLoad: return LoadCalGrid;
    default: return nullptr;
    }
}

QLabel *TfrmTempCal::AtoDLabel(int Page) const
{
    switch (Page) {
    case cpWater: return WaterAtoD;
    case cpAir: return AirAtoD;
    default: return AtoD9;
    }
}

void TfrmTempCal::WireButtons()
{
    const char *const suffixes[] = {"Water", "Air", "Load"};
    for (int page = cpWater; page <= cpLoad; ++page) {
        const QString s = QLatin1String(suffixes[page]);
        const auto on = [this, &s](const char *Name, auto Handler) {
            auto *b = Components.As<QAbstractButton>(QLatin1String(Name) + s);
            connect(b, &QAbstractButton::clicked, this, Handler);
        };
        on("ReadAtoD", [this, page] { ReadAtoDClick(page); });
        on("Accept", [this, page] { AcceptReadingClick(page); });
        on("Write", [this, page] { WriteCurveClick(page); });
        on("Read", [this, page] { ReadCurveClick(page); });
        on("Save", [this] { SaveFileClick(); });
        on("Open", [this] { OpenFileClick(); });
    }
}

// ---------------------------------------------------------------- readings

void TfrmTempCal::ReadAtoDClick(int Page)
{
    TVykComPort &port = *ComPort1();
    QLabel *label = AtoDLabel(Page);
    const size_t p = size_t(Page);
    if (Page == cpLoad) {
        // The external sensor's input of the last live packet; no ECU transaction.
        // Without a datagram there is no input to read: no reading, no accept.
        if (!FLiveSeen) {
            FReadings[p].reset();
            FReadFailed[p] = true;
            label->setText(QStringLiteral("Error"));
            return;
        }
        const int16_t raw = port.RawAtoD[size_t(LoadSensorInput(port.ECUModel()))];
        FReadings[p] = uint16_t(raw);
        FReadFailed[p] = false;
        label->setText(QString::number(uint16_t(raw)));
        return;
    }
    uint32_t value = 0;
    if (port.ReadMem(Page == cpWater ? LocWaterAtoD : LocAirAtoD, 1, QStringLiteral("ON16"), value)) {
        FReadings[p] = uint16_t(value);
        FReadFailed[p] = false;
        label->setText(QString::number(uint16_t(value)));
    } else {
        FReadFailed[p] = true;
        label->setText(QStringLiteral("Error"));
    }
}

void TfrmTempCal::AcceptReadingClick(int Page)
{
    TVykGrid *g = CurveOf(Page);
    const int col = g->Col(), row = g->Row();
    const bool onCell = g->IsDataCell(col, row);
    if (const std::optional<QString> refusal = AcceptRefusal(FReadings[size_t(Page)], FReadFailed[size_t(Page)], onCell,
                                                             g->ECU_LowerLimit(), g->ECU_UpperLimit())) {
        quillon::Dialogs().Warning(*refusal);
        return;
    }
    g->SetBaseValue(col, row, *FReadings[size_t(Page)]);
    g->WriteToECU(col, row, true);
    g->RefreshChart();
}

// ---------------------------------------------------------------- the whole curve

void TfrmTempCal::WriteCurveClick(int Page)
{
    TVykGrid *g = CurveOf(Page);
    for (int c = 1; c < g->ColCount(); ++c) {
        if (!g->Cells(c, 1).trimmed().isEmpty()) continue;
        quillon::Dialogs().Warning(QStringLiteral("Invalid entry in column"));
        g->Grid().SetCurrent(c, 1);
        return;
    }
    for (int c = 1; c < g->ColCount(); ++c) {
        if (g->WriteToECU(c, 1, true)) continue;
        g->Grid().SetCurrent(c, 1);
        quillon::Dialogs().Warning(
            QStringLiteral("Column %1 of the curve could not be written to the ECU; the columns after it were not written.")
                .arg(c));
        return;
    }
}

void TfrmTempCal::ReadCurveClick(int Page) { CurveOf(Page)->ReadGridFromECU(); }

// ---------------------------------------------------------------- files

void TfrmTempCal::SaveFileClick()
{
    const int page = PageControl12->currentIndex();
    TVykGrid *g = CurveOf(page);
    if (!g) return;
    quillon::TFileDialogOptions o;
    o.DefaultExt = CalFileExt;
    o.Filter = CalFileFilter;
    o.Folder = FHost.CalibrationFolder ? FHost.CalibrationFolder() : QString();
    o.OverwritePrompt = true;
    const std::optional<QString> chosen = quillon::Dialogs().SaveFile(o);
    if (!chosen) return;
    const QString name = CalibrationSaveName(*chosen);
    // The dialog asked about the name chosen; a name the rule changed is asked about here.
    if (name != *chosen && QFileInfo::exists(name) &&
        !quillon::Dialogs().YesNo(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(name)))
        return;
    {
        const TCurveRebinding rebound(*g, *ComPort1());
        for (int c = 1; c < g->ColCount(); ++c) g->WriteToECU(c, 1, false);
    }
    const QString error = FHost.SaveCalibrationToFile ? FHost.SaveCalibrationToFile(name)
                                                      : QStringLiteral("there is no calibration store");
    if (!error.isEmpty())
        quillon::Dialogs().Error(QStringLiteral("The calibration file %1 could not be saved: %2").arg(name, error));
}

void TfrmTempCal::OpenFileClick()
{
    const int page = PageControl12->currentIndex();
    TVykGrid *g = CurveOf(page);
    if (!g) return;
    quillon::TFileDialogOptions o;
    o.DefaultExt = CalFileExt;
    o.Filter = CalFileFilter;
    o.Folder = FHost.CalibrationFolder ? FHost.CalibrationFolder() : QString();
    const std::optional<QString> chosen = quillon::Dialogs().OpenFile(o);
    if (!chosen || !IsCalibrationFileName(*chosen)) return;
    // The words are checked before the work table changes: a refused file leaves the
    // table, and the file the next save writes, as they were.
    const int points = g->ColCount() - 1;
    const quillon::bound::TValueRange range = g->CellRange();
    QString refusal;
    const TCalibrationCheck check = [&](int Words, std::span<const uint8_t> Bytes) {
        if (Words < points) {
            refusal = QStringLiteral("The calibration file %1 holds %2 values; this curve needs %3. "
                                     "The curve was left as it was.")
                          .arg(*chosen)
                          .arg(Words)
                          .arg(points);
            return refusal;
        }
        // A word the curve's cells cannot hold refuses the whole file: typed, it would
        // be refused too.
        for (int c = 1; c < g->ColCount(); ++c) {
            const size_t at = 2 * size_t(g->EcuColumn(c));
            const uint16_t word = at + 1 < Bytes.size() ? uint16_t(Bytes[at] | (Bytes[at + 1] << 8)) : 0;
            if (range.Contains(word)) continue;
            refusal = QStringLiteral("The calibration file %1 holds %2 for column %3, outside the curve's "
                                     "%4 to %5. The curve was left as it was.")
                          .arg(*chosen)
                          .arg(word)
                          .arg(c)
                          .arg(range.Min)
                          .arg(range.Max);
            return refusal;
        }
        return QString();
    };
    const TCalibrationLoad load = FHost.ReadCalibrationFromFile
                                      ? FHost.ReadCalibrationFromFile(*chosen, check)
                                      : TCalibrationLoad{QStringLiteral("there is no calibration store"), 0};
    if (!load.Error.isEmpty()) {
        quillon::Dialogs().Error(!refusal.isEmpty() ? refusal
                                                    : QStringLiteral("The calibration file %1 could not be read: %2")
                                                          .arg(*chosen, load.Error));
        return;
    }
    // The curve shows the file; the image and the ECU change with "Write to ECU".
    const TCurveRebinding rebound(*g, *ComPort1());
    g->ReadGridFromECU();
}
