#include "VykComPort.h"

void TVykComPort::TranslateStream(const TIdBytes &Data)
{
    (void)Data; // the decoder tables arrive with the stream work
}
