#pragma once
// Stand-in for the platform's UDP client and server. Filled in with the ECU link.

namespace quillon {

class UdpEndpoint
{
public:
    // When on, every send to an address outside 127.0.0.0/8 is refused.
    static void SetLoopbackOnly(bool on);
    static bool LoopbackOnly();
};

} // namespace quillon
