#include "Program.h"

#include "ConfigWindows.h"
#include "DMVyk1.h"
#include "DisplayGauges.h"
#include "FrmMain.h"
#include "LogWindows.h"
#include "TuningWindows.h"

int main(int argc, char **argv)
{
    // Windows of the program's other libraries register into DM.Windows here as
    // they are built; the shell's own are registered by RunProgram.
    return quillon::shell::RunProgram(argc, argv, [](TDMVyk1 &DM) {
        quillon::tuning::RegisterTuningWindows(DM);
        quillon::config::RegisterConfigWindows(DM);
        quillon::logwindows::RegisterLogWindows(DM);
        DM.Windows.Register(QStringLiteral("TfrmDisplayGauges"), [&DM] {
            auto *gauges = new TfrmDisplayGauges(DM.ComPort1);
            gauges->TemplateFolder = DM.BaseFolder();
            return gauges;
        });
    });
}
