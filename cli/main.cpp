// tesmoro-split: the command-line front of the split engine. Everything but asking the
// system where the program lives happens in run(), which the tests call directly.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/run.h"
#include "engine/scratch_files.h"

int main(int argc, char** argv) {
    const char* argv0 = argc > 0 ? argv[0] : "";
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    const auto scratchFolder = [argv0] {
        return tesmoro::chooseScratchDirectory(tesmoro::executableDirectory(argv0));
    };
    return static_cast<int>(
        tesmoro::cli::run(args, scratchFolder, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1));
}
