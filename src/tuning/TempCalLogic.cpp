/*
 * Pure functions behind the sensor calibration screen, holding no state except function-local
 * static lists and the orientation state the caller passes in. The heading builders turn a curve
 * point's index into a label in the chosen unit. The knock lists are built once, on first call,
 * and returned by reference. The file-name helpers look only at the part after the last '/'.
 * ComputeOrientation turns a stationary and a directional G reading into nine fixed-point words,
 * and the caller keeps one TOrientationState across calls so that a later call without a
 * stationary reading can reuse the earlier Z axis.
 */
#include "TempCalLogic.h"

#include <QFileInfo>

#include <cmath>

#include "NumberFormat.h"

namespace quillon::tuning {

// Point i sits at 10*i - 20 degrees C. For i = 0 this gives "-4 Deg F" (-20 x 1.8 + 32) and "253
// Deg K"; for i = 17 it gives "302 Deg F" and "423 Deg K". Kelvin is taken from the index directly
// as 10*i + 253. Any unit other than 1 or 2 gives Celsius.
QStringList TempCalHeadings(int TempUnit)
{
    QStringList out;
    for (int i = 0; i < TempCalPoints; ++i) {
        const double c = 10.0 * i - 20;
        switch (TempUnit) {
        case 1: out << QString::number(quillon::Trunc(c * 1.8 + 32)) + QStringLiteral(" Deg F"); break;
        case 2: out << QString::number(10 * i + 253) + QStringLiteral(" Deg K"); break;
        default: out << QString::number(quillon::Trunc(c)) + QStringLiteral(" Deg C"); break;
        }
    }
    return out;
}

// Any unit outside 1 to 3 formats as kPa. Each unit has its own decimal count: 100 kPa gives
// "14.50 Psi", "1.0 Bar", "29.530 inHg" or "100.0 Kpa".
QString ConvertKPA(double Kpa, int PressUnit)
{
    switch (PressUnit) {
    case 1: return quillon::FormatFloat(QStringLiteral("0.00"), Kpa * 0.145038) + QStringLiteral(" Psi");
    case 2: return quillon::FormatFloat(QStringLiteral("0.0"), Kpa * 0.01) + QStringLiteral(" Bar");
    case 3: return quillon::FormatFloat(QStringLiteral("0.000"), Kpa * 0.2953) + QStringLiteral(" inHg");
    default: return quillon::FormatFloat(QStringLiteral("0.0"), Kpa) + QStringLiteral(" Kpa");
    }
}

QStringList LoadCalHeadings(uint16_t Version, uint8_t FuelLoadSource, int PressUnit)
{
    // Both conditions must hold, so version 14 with source 1 still gets pressure headings.
    // Barometric points run 100 + 50*i hPa (100 to 1100). The others run 50*i - 100 kPa, so point
    // 2 is 0 kPa.
    const bool barometric = Version >= 15 && (FuelLoadSource == 1 || FuelLoadSource == 4);
    QStringList out;
    for (int i = 0; i < LoadCalPoints; ++i)
        out << (barometric ? QString::number(50 * i + 100) + QStringLiteral(" Hpa") : ConvertKPA(50.0 * i - 100, PressUnit));
    return out;
}

const QStringList &KnockFrequencyItems()
{
    // Built once, on first call, from the fixed text table. Because an item's index is its value,
    // the table's order must not change.
    static const QStringList items = [] {
        const char *const khz[] = {"1.22",  "1.26",  "1.31",  "1.35",  "1.40",  "1.45",  "1.51",  "1.57",  "1.63",
                                   "1.71",  "1.78",  "1.87",  "1.96",  "2.07",  "2.18",  "2.31",  "2.46",  "2.54",
                                   "2.62",  "2.71",  "2.81",  "2.92",  "3.03",  "3.15",  "3.28",  "3.43",  "3.59",
                                   "3.76",  "3.95",  "4.16",  "4.39",  "4.66",  "4.96",  "5.12",  "5.29",  "5.48",
                                   "5.68",  "5.90",  "6.12",  "6.37",  "6.64",  "6.94",  "7.27",  "7.63",  "8.02",
                                   "8.46",  "8.95",  "9.50",  "10.12", "10.46", "10.83", "11.22", "11.65", "12.10",
                                   "12.60", "13.14", "13.72", "14.36", "15.07", "15.84", "16.71", "17.67", "18.76",
                                   "19.98"};
        QStringList l;
        for (const char *k : khz) l << QLatin1String(k) + QStringLiteral(" kHz");
        return l;
    }();
    return items;
}

// Kept as the texts stand; unlike the other two lists, no unit is appended.
const QStringList &KnockGainItems()
{
    static const QStringList items = {
        "2",     "1.882", "1.778", "1.684", "1.600", "1.523", "1.455", "1.391", "1.333", "1.280", "1.231",
        "1.185", "1.143", "1.063", "1.000", "0.944", "0.895", "0.850", "0.810", "0.773", "0.739", "0.708",
        "0.680", "0.654", "0.630", "0.607", "0.586", "0.567", "0.548", "0.500", "0.471", "0.444", "0.421",
        "0.400", "0.381", "0.364", "0.348", "0.333", "0.320", "0.308", "0.296", "0.286", "0.276", "0.267",
        "0.258", "0.250", "0.236", "0.222", "0.211", "0.200", "0.190", "0.182", "0.174", "0.167", "0.160",
        "0.154", "0.148", "0.143", "0.138", "0.133", "0.129", "0.125", "0.118", "0.111"};
    return items;
}

const QStringList &KnockIntegratorItems()
{
    // Each count becomes "<n> uS", so the first item is "40 uS".
    static const QStringList items = [] {
        const int us[] = {40,  45,  50,  55,  60,  65,  70,  75,  80,  90,  100, 110, 120, 130, 140, 150,
                          160, 180, 200, 220, 240, 260, 280, 300, 320, 360, 400, 440, 480, 520, 560, 600};
        QStringList l;
        for (int u : us) l << QString::number(u) + QStringLiteral(" uS");
        return l;
    }();
    return items;
}

QString CalibrationSaveName(const QString &Chosen)
{
    // The rule looks at the file's own name: a dot in a folder's name is no
    // extension of the file.
    const int slash = int(Chosen.lastIndexOf(QLatin1Char('/')));
    // With no '/', lastIndexOf gives -1, so the folder is empty and the whole text is the name.
    // Only '/' counts as a separator.
    const QString folder = Chosen.left(slash + 1);
    QString name = Chosen.mid(slash + 1);
    const QString ext = QFileInfo(name).suffix().isEmpty() ? QString() : QLatin1Char('.') + QFileInfo(name).suffix();
    // A ".JCL" extension in any case returns the chosen text unchanged, so "cal.jcl" is kept as
    // typed.
    if (ext.toUpper() == QLatin1String(".JCL")) return Chosen;
    // Only a four-character tail that starts with '.' is dropped. "/data/run.v2/cal.txt" becomes
    // "/data/run.v2/cal.JCL", while "cal.data" keeps its extension and becomes "cal.data.JCL".
    if (name.size() >= 4 && name[name.size() - 4] == QLatin1Char('.')) name.chop(4);
    return folder + name + QStringLiteral(".JCL");
}

bool IsCalibrationFileName(const QString &Name)
{
    // Only the last path component is checked, so a folder named "old.JCL" does not make a file
    // inside it count.
    return QFileInfo(Name).fileName().toUpper().endsWith(QLatin1String(".JCL"));
}

// Models below 100 and models from 100 up read different inputs of the live packet.
int LoadSensorInput(uint16_t Model) { return Model < 100 ? 55 : 59; }

// Models below 70, and models 71 to 79, return nothing, which leaves the pages' state to the
// caller.
std::optional<bool> GAndKnockPagesEnabled(uint16_t UnitType)
{
    if (UnitType == 70) return false;
    if (UnitType >= 80) return true;
    return std::nullopt;
}

std::optional<QString> AcceptRefusal(std::optional<uint16_t> Reading, bool ReadFailed, bool OnDataCell,
                                     uint16_t Lower, uint16_t Upper)
{
    // The checks run in this order, so a failed read is reported even when the cell selection is
    // also wrong. The range test includes both ends: with Lower 0 and Upper 1024, a reading of
    // 1024 passes and 1025 is refused.
    if (ReadFailed) return QStringLiteral("The last A to D reading failed: read the sensor again first.");
    if (!Reading) return QStringLiteral("Read the sensor's A to D value on this page first.");
    if (!OnDataCell) return QStringLiteral("Select the cell of the curve that takes the reading.");
    if (*Reading < Lower || *Reading > Upper)
        return QStringLiteral("The reading %1 lies outside the curve's range %2 to %3.").arg(*Reading).arg(Lower).arg(Upper);
    return std::nullopt;
}

TGSensorDefaults GSensorDefaults(uint16_t Model)
{
    // Only the bias and the sensitivity differ by model; the filter is 10 for both.
    if (Model >= 100) return {10, 1350, 180};
    return {10, 345, 45};
}

namespace {

double CalDot(const TVec3 &A, const TVec3 &B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
double CalLength(const TVec3 &A) { return std::sqrt(CalDot(A, A)); }
TVec3 CalScaled(const TVec3 &A, double F) { return {A.X * F, A.Y * F, A.Z * F}; }
TVec3 CalMinus(const TVec3 &A, const TVec3 &B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
// Scales a matrix element to hundredths and rounds it, so 0.7071 becomes 71. An element of a unit
// vector lies between -1 and 1, so every word stays within -100 to 100.
int16_t CalWord(double Element) { return int16_t(quillon::Round(100 * Element)); }

// Lengths below this are taken as none: the readings are G-forces with three decimals.
constexpr double CalEpsilon = 1e-9;

} // namespace

TOrientationResult ComputeOrientation(TOrientationState &State, const TVec3 &Stationary, const TVec3 &Directional)
{
    TOrientationResult r;
    const double s = CalLength(Stationary);
    // A zero stationary reading keeps the Z from an earlier call. A new Z is stored even when this
    // call then refuses.
    if (s > CalEpsilon) State.Z = CalScaled(Stationary, 1 / s);
    if (!State.Z) {
        r.Reason = QStringLiteral("The stationary reading is zero: read the stationary position first. "
                                  "The orientation was not written.");
        return r;
    }
    const TVec3 d = CalMinus(Directional, Stationary);
    if (CalLength(d) <= CalEpsilon) {
        r.Reason = QStringLiteral("The directional reading equals the stationary one: move the vehicle forward and "
                                  "pick a row of the log. The orientation was not written.");
        return r;
    }
    const TVec3 z = *State.Z;
    // The forward axis is the movement less its part along Z, so the matrix is a
    // rotation even when the directional reading still carries gravity.
    const TVec3 along = CalMinus(d, CalScaled(z, CalDot(d, z)));
    const double a = CalLength(along);
    // The threshold is relative to the movement's length, so it rejects a movement almost parallel
    // to Z whatever the readings' scale.
    if (a <= 1e-6 * CalLength(d)) {
        r.Reason = QStringLiteral("The directional reading moves along the stationary axis only: it gives no forward "
                                  "direction. The orientation was not written.");
        return r;
    }
    const TVec3 x = CalScaled(along, 1 / a);
    // X is stored only when the words are produced.
    State.X = x;
    // Y is the cross product Z x X, a unit vector because Z and X are unit length and orthogonal.
    // Example: stationary (0, 0, 1) and directional (0.3, 0, 1) give d = (0.3, 0, 0), X = (1, 0,
    // 0) and Y = (0, 1, 0), so the words are 100, 0, 0, 0, 100, 0, 0, 0, 100.
    const TVec3 y{z.Y * x.Z - z.Z * x.Y, z.Z * x.X - z.X * x.Z, z.X * x.Y - z.Y * x.X};
    r.Words = std::array<int16_t, 9>{CalWord(x.X), CalWord(x.Y), CalWord(x.Z), CalWord(y.X), CalWord(y.Y),
                                     CalWord(y.Z), CalWord(z.X), CalWord(z.Y), CalWord(z.Z)};
    return r;
}

} // namespace quillon::tuning
