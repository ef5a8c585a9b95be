#pragma once
// Small types shared by the link and its users: events, the exception the link
// may raise, and the caption targets (labels on the main window) the link writes.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

// The only exception that leaves the link: an access kind outside the known set.
class ELinkError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A datagram as received (the platform's TIdBytes).
using TIdBytes = QByteArray;

// Something that shows a caption (a label on the main window). The link only writes
// text; the shell adapts its widgets to this.
class TCaptionTarget
{
public:
    virtual ~TCaptionTarget() = default;
    virtual void SetCaption(const QString &text) = 0;
    virtual QString Caption() const = 0;
    // Colours as 0xRRGGBB; targets without colours ignore them.
    virtual void SetColours(uint32_t Font, uint32_t Background) { (void)Font; (void)Background; }
    virtual void SetFontColour(uint32_t Font) { (void)Font; }
};

enum TOperationMode { omCorvane };

using TAfterReadOnChipBlock = std::function<void()>;
using TAfterReadFromECU = std::function<void(int32_t ReadValue, bool SuccessfullRead)>;
using TAfterReadFromMem = std::function<void(uint32_t Memory, uint32_t ReadValue, bool SuccessfullRead)>;
using TAfterWriteToMem = std::function<void(uint32_t Memory, uint32_t WriteValue, bool SuccessfullWrite)>;
using TAfterWriteToECU = std::function<void(int32_t WriteValue, bool SuccessfullWrite)>;
using TChangeECUModel = std::function<void(uint16_t ECUModel, uint8_t ECUVersion)>;
using TReconnect = std::function<void(bool &Retry)>;
using TLostConnection = std::function<void()>;
using TGotConnection = std::function<void()>;
using TNoConnection = std::function<void(bool &AutoConnect)>;
using TOnReadStream = std::function<void(const TIdBytes &DataStream)>;
using TOnProgress = std::function<void(int Progress, const QString &msg)>;

// One change the tuner makes (a setting with the settings and derived bytes that follow
// it) may hold several settings after each of which the ECU restarts. While a change
// runs (Depth > 0: its scopes nest) a restart asked for is owed, and the change's end
// makes it once, after every byte of the change: a restart in the middle would have
// the ECU ignore the rest while it starts again.
struct TChangeState
{
    int Depth = 0;
    bool RestartOwed = false;
};
