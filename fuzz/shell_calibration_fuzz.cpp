// The data module's calibration loader under the tune loader's harness.
#define QUILLON_FUZZ_SHELL_KIND QUILLON_FUZZ_CALIBRATION
#include "shell_tune_fuzz.cpp"
