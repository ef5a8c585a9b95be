// The program-level benchmarks in one program, so their Qt and library headers are
// compiled once for all of them:
//   quillon_bench <name> [that benchmark's arguments]
// Without a known name it lists the names. Each benchmark sees its name as its
// program name (argv[0]) and its own arguments after it.
#include <cstdio>
#include <cstring>

namespace bench_analyser { int Main(int argc, char **argv); }
namespace bench_aux_inputs { int Main(int argc, char **argv); }
namespace bench_auxout_screens { int Main(int argc, char **argv); }
namespace bench_fuel_analyser { int Main(int argc, char **argv); }
namespace bench_gauges { int Main(int argc, char **argv); }
namespace bench_grid { int Main(int argc, char **argv); }
namespace bench_knock { int Main(int argc, char **argv); }
namespace bench_link_single { int Main(int argc, char **argv); }
namespace bench_link_whole { int Main(int argc, char **argv); }
namespace bench_logs { int Main(int argc, char **argv); }
namespace bench_screens { int Main(int argc, char **argv); }
namespace bench_sdcard { int Main(int argc, char **argv); }
namespace bench_tables { int Main(int argc, char **argv); }

namespace {

struct Bench
{
    const char *Name;
    int (*Main)(int argc, char **argv);
};

constexpr Bench kBenches[] = {
    {"analyser", bench_analyser::Main},
    {"aux_inputs", bench_aux_inputs::Main},
    {"auxout_screens", bench_auxout_screens::Main},
    {"fuel_analyser", bench_fuel_analyser::Main},
    {"gauges", bench_gauges::Main},
    {"grid", bench_grid::Main},
    {"knock", bench_knock::Main},
    {"link_single", bench_link_single::Main},
    {"link_whole", bench_link_whole::Main},
    {"logs", bench_logs::Main},
    {"screens", bench_screens::Main},
    {"sdcard", bench_sdcard::Main},
    {"tables", bench_tables::Main},
};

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
