#pragma once
// TVykComPort: the one path between the program and an ECU. It runs the UDP command
// protocol and the live-data stream, keeps the memory images, decodes the channels,
// converts units and offers the named parameter accessors.
//
// The class is large, so its member declarations are grouped by topic in the
// VykComPort*.inc fragments included inside the class body below. Each fragment has
// its own .cpp file(s) with the definitions.

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "EcuRecords.h"
#include "EcuSession.h"
#include "ImageGate.h"
#include "LinkConfig.h"
#include "LinkSupervision.h"
#include "EcuAccess.h"
#include "LinkTypes.h"
#include "TuneParts.h"
#include "WriteRule.h"

class QTimer;
class TPendingChanges;


namespace quillon {
class UdpEndpoint;
class AdapterProvider;
class RequestRecord;
}

class TVykComPort : public QObject
{
    Q_OBJECT
public:
    explicit TVykComPort(QObject *AOwner = nullptr);
    ~TVykComPort() override;

    // ---- single-value transactions, watchdog hold, events, core fields ----
#include "VykComPortCore.inc"
    // ---- command words the ECU reports its progress in ----
#include "VykComPortCommandWord.inc"
    // ---- discovery, supervision, re-addressing, PC network set-up ----
#include "VykComPortDiscovery.inc"
    // ---- memory images, block transfers, identity blocks, password lock ----
#include "VykComPortImages.inc"
    // ---- live-data stream and channels ----
#include "VykComPortStream.inc"
    // ---- unit conversions and sensor translation tables ----
#include "VykComPortConversions.inc"
    // ---- named parameter accessors, rules, maps, aux outputs, blocks 2 and 3 ----
#include "VykComPortAccessors.inc"
};
