#include "Program.h"
#include "ProgramWindows.h"

int main(int argc, char **argv)
{
    // The windows of the program's other libraries register into DM.Windows through
    // the composition root; the shell's own are registered by RunProgram.
    return quillon::shell::RunProgram(argc, argv, quillon::shell::RegisterProgramWindows);
}
