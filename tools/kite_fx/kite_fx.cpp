// kite_fx COMMAND [arguments]: effect and action cases on a headless
// director, and the effect tools of later subsystems, in one program.
//
//   kite_fx --list                  every command name, one a line
//   kite_fx CASE [--frames N] [--trace] [--out PNG]
//
// An unknown command or bad arguments exit with 2. A command is one line of
// the table below; its function reads the rest of the command line.
#include <cstdio>
#include <cstring>

#include "tools/kite_fx/fx_command.h"

namespace {

using kite::fx::FxCommand;

const FxCommand kCommands[] = {
    {"actions", &kite::fx::RunActionsCase},
};

void Usage() {
    std::fprintf(stderr, "usage: kite_fx --list | kite_fx COMMAND [arguments]\n"
                         "       a case: kite_fx CASE [--frames N] [--trace] [--out PNG]\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        Usage();
        return 2;
    }
    if (!std::strcmp(argv[1], "--list")) {
        if (argc != 2) {
            Usage();
            return 2;
        }
        for (const FxCommand& command : kCommands) std::printf("%s\n", command.name);
        return 0;
    }
    for (const FxCommand& command : kCommands)
        if (!std::strcmp(argv[1], command.name)) return command.run(argc - 2, argv + 2);
    std::fprintf(stderr, "kite_fx: unknown command '%s'\n", argv[1]);
    Usage();
    return 2;
}
