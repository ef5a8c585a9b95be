// The program-level benchmarks in one program, so their Qt and library headers are
// compiled once for all of them:
//   quillon_bench <name> [that benchmark's arguments]
// Without a known name it lists the names. Each benchmark sees its name as its
// program name (argv[0]) and its own arguments after it.
#include <cstdio>
#include <cstring>

// Each benchmark once: its name, and its Main in namespace bench_<name>.
#define QUILLON_BENCHES(X)                                                                                          \
    X(analyser) X(aux_inputs) X(auxout_screens) X(fuel_analyser) X(gauge_files) X(gauges) X(grid) X(help_pages) X(knock) X(link_single)          \
    X(link_whole) X(logs) X(screens) X(sdcard) X(tables) X(write_around)

#define QUILLON_BENCH_DECLARE(name)                                                                                 \
    namespace bench_##name {                                                                                        \
    int Main(int argc, char **argv);                                                                                \
    }
QUILLON_BENCHES(QUILLON_BENCH_DECLARE)

namespace {

struct Bench
{
    const char *Name;
    int (*Main)(int argc, char **argv);
};

#define QUILLON_BENCH_ENTRY(name) {#name, bench_##name::Main},
constexpr Bench kBenches[] = {QUILLON_BENCHES(QUILLON_BENCH_ENTRY)};
#undef QUILLON_BENCH_ENTRY
#undef QUILLON_BENCH_DECLARE
#undef QUILLON_BENCHES

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2) {
        for (const Bench &b : kBenches)
            if (std::strcmp(argv[1], b.Name) == 0) return b.Main(argc - 1, argv + 1);
        std::fprintf(stderr, "quillon_bench: no benchmark named \"%s\"\n", argv[1]);
    }
    std::fprintf(stderr, "usage: quillon_bench <name> [arguments]; the names:\n");
    for (const Bench &b : kBenches) std::fprintf(stderr, "  %s\n", b.Name);
    return 2;
}
