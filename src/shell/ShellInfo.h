#pragma once
// The program's name and version.

namespace quillon::shell {

const char *ApplicationTitle();
// The version of this build ("major.minor"), never empty.
const char *ProgramVersion();

} // namespace quillon::shell
