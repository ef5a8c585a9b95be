// The tune lock: four decimal digits at parameter locations 4055..4058.

#include "VykComPort.h"

#include <optional>

namespace {

// Status-label colours: red when the ECU is locked, blue when it holds a code that opens it.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;
// Each of the four digits sits in its own byte, at 4055 to 4058.
constexpr uint32_t kFirstDigit = 4055;

// The four digits of a password text; none unless it is exactly four decimal digits.
std::optional<std::array<uint16_t, 4>> Digits(const QString &text)
{
    // Any other length, or any character outside 0-9, gives none: "0420" gives {0,4,2,0}, while
    // "42a0" gives none.
    if (text.size() != 4) return std::nullopt;
    std::array<uint16_t, 4> d{};
    for (int i = 0; i < 4; ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        d[size_t(i)] = uint16_t(c.unicode() - '0');
    }
    return d;
}

QString Concatenated(const std::array<uint16_t, 4> &v)
{
    QString s;
    for (uint16_t x : v) s += QString::number(x);
    return s;
}

} // namespace

bool TVykComPort::ECULocked(uint16_t Tries, uint16_t StartMem, const QString &Passwordstr)
{
    (void)StartMem;
    LinkPause(FLinkConfig.LockPauseMs);
    if (!FComPortOpen) return true;
    const QString entered = Passwordstr.isEmpty() ? NoLockPassword : Passwordstr;
    // Reset before the reads, so a failed read leaves the no-lock code as the ECU's password.
    FECUPassword = NoLockPassword;
    const auto want = Digits(entered);
    const auto noLock = Digits(NoLockPassword);

    FUnitLocked = false;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        bool allRead = true;
        for (uint32_t k = 0; k < 4; ++k) {
            LinkPause(FLinkConfig.LockReadPauseMs);
            uint32_t v = 0;
            if (ReadMem(kFirstDigit + k, 2, QStringLiteral("ON8"), v)) FPassword[k] = uint16_t(v);
            else allRead = false;
        }
        // A digit that cannot be read ends all attempts, with the ECU counted as unlocked.
        if (!allRead) break;
        int sum = 0;
        for (uint16_t x : FPassword) sum += x;
        // Four decimal digits sum to at most 36 (4 × 9), so a sum of 37 or more means some byte is
        // not 0-9.
        if (sum >= 37) { // not all decimal digits: an erased ECU
            FUnitLocked = false;
            FECUPassword = NoLockPassword;
        } else {
            const bool isNoLock = noLock && FPassword == *noLock;
            // A password that is not four digits matches no stored code.
            const bool matches = want && FPassword == *want;
            // The ECU is locked unless its code is the no-lock code or the one entered.
            FUnitLocked = !isNoLock && !matches;
            FECUPassword = Concatenated(FPassword);
        }
        // Retries happen only while the ECU still reads as locked.
        if (!FUnitLocked) break;
    }

    if (StatusLabel) {
        if (FUnitLocked) {
            StatusLabel->SetCaption(QStringLiteral("ECU locked"));
            StatusLabel->SetFontColour(kRed);
        } else if (FECUPassword != NoLockPassword) {
            StatusLabel->SetCaption(QStringLiteral("Password"));
            StatusLabel->SetFontColour(kBlue);
        }
    }
    return FUnitLocked;
}

bool TVykComPort::WritePassword(uint16_t Tries, uint16_t StartMem, const QString &Passwordstr)
{
    const auto digits = Digits(Passwordstr);
    bool result = true; // nothing attempted counts as failure
    if (!digits || FUnitLocked || !CommandPortActive()) return result;
    FUnitLocked = false;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        for (uint32_t k = 0; k < 4; ++k) {
            LinkPause(FLinkConfig.LockPauseMs);
            uint32_t v = (*digits)[k];
            // Success is judged by reading the code back through ECULocked, which returns false
            // once the stored code matches Passwordstr.
            WriteMem(kFirstDigit + k, 2, QStringLiteral("ON8"), v);
        }
        result = ECULocked(4, StartMem, Passwordstr);
        if (!result) break;
    }
    return result;
}

QString TVykComPort::GetLockCode()
{
    // Two attempts; the first digit that fails ends an attempt, and an empty string means neither
    // attempt read all four.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::array<uint16_t, 4> v{};
        bool all = true;
        for (uint32_t k = 0; k < 4 && all; ++k) {
            LinkPause(FLinkConfig.LockReadPauseMs);
            uint32_t x = 0;
            all = ReadMem(kFirstDigit + k, 2, QStringLiteral("ON8"), x);
            v[k] = uint16_t(x);
        }
        if (all) return Concatenated(v);
    }
    return QString();
}
