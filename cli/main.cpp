// tesmoro-split: the command-line front of the split engine. Everything but settling
// how the process meets its limits and asking the system where the program lives
// happens in run(), which the tests call directly.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/run.h"
#include "engine/scratch_files.h"
#include "engine/text_file.h"

int main(int argc, char** argv) {
    tesmoro::failWritesPastTheSizeLimit();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    const auto scratchFolder = [] {
        return tesmoro::chooseScratchDirectory(tesmoro::executableDirectory());
    };
    return static_cast<int>(
        tesmoro::cli::run(args, scratchFolder, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1));
}
