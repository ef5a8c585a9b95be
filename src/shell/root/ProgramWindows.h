#pragma once
// Every window of the program's screen libraries, registered into the data
// module's window registry (the shell's own windows are registered by RunProgram).

class TDMVyk1;

namespace quillon::shell {

// The gauge display screen.
void RegisterGaugeWindows(TDMVyk1 &DM);
// The tuning, configuration, data logger and gauge windows.
void RegisterProgramWindows(TDMVyk1 &DM);

} // namespace quillon::shell
