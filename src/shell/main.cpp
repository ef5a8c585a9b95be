#include "Program.h"

int main(int argc, char **argv)
{
    // Windows of the program's other libraries register into DM.Windows here as
    // they are built; the shell's own are registered by RunProgram.
    return quillon::shell::RunProgram(argc, argv, [](TDMVyk1 &DM) { (void)DM; });
}
