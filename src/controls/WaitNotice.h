#pragma once
// The notice of a long wait for the ECU: a small label at the foot of the window the
// user works in, saying what the link waits for (quillon::TLinkWaits), beside the wait
// cursor. The program installs it once.

class QLabel;

namespace quillon::bound {

void InstallWaitNotice();
// The notice's label (nullptr until a wait first showed it).
QLabel *WaitNoticeLabel();

} // namespace quillon::bound
