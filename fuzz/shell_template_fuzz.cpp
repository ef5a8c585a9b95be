// The data module's screen template loader under the tune loader's harness.
#define QUILLON_FUZZ_SHELL_KIND QUILLON_FUZZ_TEMPLATE
#include "shell_tune_fuzz.cpp"
