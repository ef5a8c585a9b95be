// The version block, the calibration block and what the link derives from them.

#include "VykComPort.h"

#include "ByteCodec.h"
#include "accessors/AccessorRow.h"

namespace {
const QString kON8 = QStringLiteral("ON8");
} // namespace

QString TVykComPort::RestrictionLevelText(uint8_t Level)
{
    switch (Level) {
    case 210: return QStringLiteral("Lvl 1. EA");
    case 211: return QStringLiteral("Lvl 1. VN");
    case 220: return QStringLiteral("Lvl 2. AU");
    case 221: return QStringLiteral("Lvl 2. VT");
    case 230: return QStringLiteral("Lvl 3. BA");
    case 231: return QStringLiteral("Lvl 3. VY");
    default: return QString();
    }
}

void TVykComPort::GetJOTVersion()
{
    FVersionReadOK = ReadJOTVersion(10242, 2, QStringLiteral("ON"));
    ReadError = !FVersionReadOK;
    if (FVersionReadOK) {
        // Another model or firmware than the session's ends it.
        NoteEcuVersionBlock(VersionBlockImage);
        const uint8_t model = VersionBlockImage[0];
        if (model == 81 || model == 161) {
            FUnitAttached = true;
            // The connection check announces the model, with its version.
            StoreUnitType(model);
            FUnitVersion = VersionBlockImage[1];
        } else {
            FUnitAttached = false;
            if (OnGotInvalidECU) OnGotInvalidECU();
        }
    }
    ReadError = false;
    ShowNoECU();
}

void TVykComPort::SetJOTVersion()
{
    ReadError = FUnitAttached ? !WriteJOTVersion(10242, 2, QStringLiteral("ON")) : false;
}

void TVykComPort::GetCalMem()
{
    if (!FUnitAttached) return;
    ReadError = !ReadCalBlock(4032, 2, QStringLiteral("ON"));
    if (!ReadError) {
        FECUPELLAM = CalBlock.PELLAMRestriction;
        // Another ECU than the one last identified: nothing of it is known (its
        // identity is compared with the owner's, which stays).
        if (CurrentECUIP.Value() != 0 && !(CalBlock.IPAddr == CurrentECUIP)) FSession.EmptyCopy();
        NoteEcuCalBlock(CalBlock);
        CurrentECUIP = CalBlock.IPAddr;
        const QString text = RestrictionLevelText(FECUPELLAM);
        if (ECUIPLabel && !text.isEmpty()) ECUIPLabel->SetCaption(text);
    } else {
        ShowNoECU();
    }
}

bool TVykComPort::SetCalMem()
{
    ReadError = FUnitAttached ? !WriteCalBlock(4032, 2, QStringLiteral("ON")) : true;
    // The session's ECU now holds the block written: its identity says so from here on.
    if (!ReadError) FSession.CalRewritten(CalBlock);
    return !ReadError;
}

bool TVykComPort::SetECUSerial(uint8_t YY, uint16_t Serial)
{
    CalBlock.SerialYear = YY;
    CalBlock.Serial = Serial;
    return FUnitAttached ? SetCalMem() : false;
}

bool TVykComPort::SetECUMAC(uint8_t M1, uint8_t M2, uint8_t M3, uint8_t M4, uint8_t M5, uint8_t M6)
{
    CalBlock.MACAddr = {M1, M2, M3, M4, M5, M6};
    return FUnitAttached ? SetCalMem() : false;
}

QString TVykComPort::GetSerial() const
{
    return QString::number(CalBlock.SerialYear) + QLatin1Char('.') + QString::number(CalBlock.Serial);
}

// The calibration-byte getters: from CalBlock when the image is current or no ECU
// is attached, else from the ECU (the answer is kept in CalBlock).
void TVykComPort::CalByteGetter(uint32_t Location, const QString &Kind, uint16_t &DataValue)
{
    auto bytes = CalBlock.ToBytes();
    const size_t off = Location - 4032;
    const bool word = Kind == QLatin1String("ON16");
    if (AlreadyReadFromECU || !FUnitAttached) {
        ReadError = false;
        DataValue = word ? quillon::GetU16LE(bytes, off) : quillon::GetU8(bytes, off);
    } else {
        uint32_t v = 0;
        ReadError = !ReadMem(Location, 2, Kind, v);
        DataValue = uint16_t(v);
        if (!ReadError) {
            if (word) quillon::SetU16LE(bytes, off, uint16_t(v));
            else quillon::SetU8(bytes, off, uint8_t(v));
            CalBlock = TCalMemory::Read(bytes);
        }
    }
    if (OnAfterReadFromMem) OnAfterReadFromMem(Location, DataValue, !ReadError);
}

void TVykComPort::GetECUMac1(uint16_t &DataValue) { CalByteGetter(4046, kON8, DataValue); }
void TVykComPort::GetECUMac2(uint16_t &DataValue) { CalByteGetter(4047, kON8, DataValue); }
void TVykComPort::GetECUMac3(uint16_t &DataValue) { CalByteGetter(4048, kON8, DataValue); }
void TVykComPort::GetECUMac4(uint16_t &DataValue) { CalByteGetter(4049, kON8, DataValue); }
void TVykComPort::GetECUMac5(uint16_t &DataValue) { CalByteGetter(4050, kON8, DataValue); }
void TVykComPort::GetECUMac6(uint16_t &DataValue) { CalByteGetter(4051, kON8, DataValue); }
void TVykComPort::GetECUSerialYY(uint16_t &DataValue) { CalByteGetter(4052, kON8, DataValue); }
void TVykComPort::GetECUSerial(uint16_t &DataValue) { CalByteGetter(4053, QStringLiteral("ON16"), DataValue); }

QString TVykComPort::InitUnitVersion()
{
    const uint16_t modelBefore = FECUModel;
    const uint16_t versionBefore = FUnitVersion;
    // Only an open link with an ECU attached is asked; otherwise (a tune opened off
    // line) the identity is the image's own and nothing waits on a silent network.
    const bool ask = FComPortOpen && FUnitAttached;
    if (ask) {
        GetJOTVersion();
        // The probe reports "No ECU" on the restriction label; an ECU that answered
        // keeps showing its level.
        const QString level = RestrictionLevelText(FECUPELLAM);
        if (FVersionReadOK && FUnitAttached && ECUIPLabel && !level.isEmpty()) ECUIPLabel->SetCaption(level);
    }
    const uint8_t model = VersionBlockImage[0];
    StoreUnitType(model);
    FUnitVersion = VersionBlockImage[1];
    FRelease = VersionBlockImage[2];
    QString text;
    for (int i = 0; i < 4; ++i) text += QString::number(VersionBlockImage[size_t(i)]) + QLatin1Char('.');

    FUnitLocked = false;
    if (ask) {
        for (uint32_t k = 0; k < 4; ++k) {
            uint32_t v = 0;
            if (ReadMem_A(quillon::accessors::kLocLockBlock + k, 2, kON8, v)) {
                CalBlock.TuneLock[k] = uint8_t(v);
                if (uint8_t(v) != 0) FUnitLocked = true;
            }
        }
        // The ECU keeps its feature bytes complemented; a byte that cannot be read counts as 0.
        uint32_t f1 = 0xFF, f2 = 0xFF;
        if (!ReadMem_A(8862, 2, kON8, f1)) f1 = 0xFF;
        if (!ReadMem_A(8863, 2, kON8, f2)) f2 = 0xFF;
        ECUFeatures.FeatureByte1 = uint8_t(~f1);
        ECUFeatures.FeatureByte2 = uint8_t(~f2);
    }

    uint16_t loadSource = 0;
    GetLoadSource1(loadSource);
    const uint16_t m = ECUModel();
    if (m == 70 || m == 80 || m == 81 || m >= 100) {
        MilliVoltCalc = m >= 100 ? 0.8192f : 0.2048f;
        switch (loadSource) {
        case 0: FECULoadSource = 0; break;
        case 1: case 2: case 3: FECULoadSource = loadSource; break;
        case 4: case 5: FECULoadSource = 5; break;
        case 10: case 11: FECULoadSource = 10; break;
        default: break;
        }
    }
    // The screens re-initialise on this event: only a different model or version is news.
    if (OnChangeECU && (FECUModel != modelBefore || FUnitVersion != versionBefore))
        OnChangeECU(ECUModel(), uint8_t(ECUVersion()));
    return text;
}
