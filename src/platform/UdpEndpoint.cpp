#include "UdpEndpoint.h"

#include <atomic>

namespace quillon {

namespace {
std::atomic<bool> g_loopbackOnly{false};
}

void UdpEndpoint::SetLoopbackOnly(bool on) { g_loopbackOnly = on; }
bool UdpEndpoint::LoopbackOnly() { return g_loopbackOnly; }

} // namespace quillon
