// The program's name and version, as the build gives it.
#include "ShellInfo.h"

namespace quillon::shell {

const char *ApplicationTitle() { return "Quillon Tuning System"; }

const char *ProgramVersion() { return QUILLON_VERSION; }

} // namespace quillon::shell
