// Fuzz target: the live-data decoder on random bytes and lengths, for every
// model family, with random translation tables behind the analogue inputs.
#include "VykComPort.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TVykComPort *port = new TVykComPort;
    static const uint16_t models[] = {0, 55, 70, 80, 81, 90, 100, 140, 160, 161, 180, 65535};
    if (size < 2)
        return 0;
    port->SetUnitType(models[data[0] % std::size(models)]);
    port->SetAFRConversion(data[1] % 9);
    port->SetTempConversion(data[1] / 9 % 4);
    data += 2;
    size -= 2;
    // Occasionally the first bytes become translation records and mode bytes.
    if (size > 600 && (data[0] & 1)) {
        std::memcpy(port->TranslationData.data(), data + 1, 512);
        port->ParameterImage[3468 - 3072] = data[513];
        port->ParameterImage[3480 - 3072] = data[514];
        port->ParameterImage[3536 - 3072] = data[515];
        port->OnChipBlock3Image[0x216] = data[516];
        data += 517;
        size -= 517;
    }
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    port->TranslateStream(datagram);
    for (int i = -1; i <= 131; ++i)
        (void)port->TranslateToAnalogue(0, i % 17, uint16_t(i * 37));
    return 0;
}
