#pragma once
#include <functional>
// Live-data stream of the simulated ECU: engineering values encoded into the
// datagram layout the link decodes, and a sender that streams them at a rate.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <array>
#include <cstdint>
#include <optional>

class QTimer;
class QUdpSocket;

namespace quillon::ecusim {

// Values in engineering units (temperatures in degrees C, pressures in kPa,
// mixture as the gasoline air/fuel ratio). The encoder rounds each to the
// resolution of its field.
struct StreamValues
{
    std::array<uint8_t, 4> Address{127, 0, 0, 2};   // claimed sender, bytes 3 to 6
    double BatteryVolts = 13.8;
    double AFR1 = 14.7;
    double AFR2 = 14.7;
    double AirTempC = 25.0;
    double EngineTempC = 85.0;
    double FuelTempC = 30.0;
    int EthanolPercent = 0;
    int Barometer = 100;
    uint8_t DigitalInputs = 0;                       // bit n = input n + 1
    double SOIAngle = 0.0;                           // degrees
    double IgnTiming = 10.0;                         // degrees
    std::optional<double> IgnTimingOverride;         // byte 142 (0.5 degree steps)
    double Timing2 = 0.0;                            // the unnamed timing of byte 18
    std::array<double, 8> CylIgnTiming{};
    std::array<uint8_t, 8> PWMDuty{};
    uint16_t RPM = 0;
    double IgnMapLoadKpa = 0.0;
    double ThrottlePercent = 0.0;
    double LoadPosKpa = 0.0;
    double InjMs = 0.0;
    std::array<double, 8> CylInjMs{};
    std::array<uint16_t, 13> AnalogueCounts{};      // raw A/D counts of inputs 1 to 13
    double PedalPercent = 0.0;
    std::array<uint16_t, 12> KnockLevel{};
    std::array<uint8_t, 8> KnockCount{};
    std::array<uint8_t, 4> SpareCounts{};             // bytes 138 to 141
    uint16_t EThrottleError = 0;
    std::array<uint16_t, 8> RawKnockLevel{};
    std::array<uint16_t, 4> SpareWords{};             // words at 161 to 168
    uint16_t AmbientNoise = 0;
    double FuelMapLoadKpa = 0.0;
    std::array<double, 4> CamDegrees{};
    std::array<double, 3> AccelG{};                   // X, Y, Z
    std::array<int16_t, 2> PulseInput{};
    std::array<uint16_t, 2> Distance{};
    int16_t Slip = 0;
};

// Full datagram length, with every group present.
constexpr int StreamDatagramLength = 197;

// Encodes the values for an ECU of the given model into a datagram of Length
// bytes (cut or zero-filled). Models 80 and 81 carry the acceleration in the
// low bytes of the words at 88 to 93; models 100 and above carry analogue inputs
// 6 to 13 there and the acceleration at 181 to 186.
QByteArray EncodeStream(const StreamValues &Values, uint16_t Model, int Length = StreamDatagramLength);

// Streams encoded datagrams from a loopback socket to a target at a fixed rate.
class StreamSender : public QObject
{
public:
    // Binds BindAddress (a 127.x address) on an ephemeral port; the rate is in
    // datagrams per second.
    StreamSender(const QHostAddress &BindAddress, QObject *Parent = nullptr);
    ~StreamSender() override;

    bool IsBound() const;
    StreamValues Values;
    uint16_t Model = 180;
    int Length = StreamDatagramLength;

    void Start(const QHostAddress &Target, uint16_t Port, double RateHz);
    void Stop();
    int Sent() const { return FSent; }
    // Sends one datagram now.
    bool SendOne();
    // While this says so, nothing is sent (e.g. EcuSim::Restarting after a reset).
    std::function<bool()> Paused;

private:
    QUdpSocket *FSocket = nullptr;
    QTimer *FTimer = nullptr;
    QHostAddress FTarget;
    uint16_t FPort = 0;
    int FSent = 0;
};

} // namespace quillon::ecusim
