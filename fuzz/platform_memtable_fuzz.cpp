// The memory table reader under the same harness as the client dataset's.
#define QUILLON_FUZZ_DATASET TkbmMemTable
#include "platform_dataset_fuzz.cpp"
