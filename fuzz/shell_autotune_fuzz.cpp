// The data module's target air/fuel loader under the tune loader's harness.
#define QUILLON_FUZZ_SHELL_KIND QUILLON_FUZZ_AUTOTUNE
#include "shell_tune_fuzz.cpp"
