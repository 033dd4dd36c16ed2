/*
 * Takes the --ini option, in both its spellings, out of a command's arguments, so that the command
 * parses only what is left.
 */
#include <cstdio>
#include <cstring>

#include "tools/cli/commands.h"

namespace zelta::cli {

bool TakeIniOption(int& argc, char** argv, const char*& ini) {
    for (int i = 0; i < argc; ++i) {
        int taken = 0;
        if (std::strcmp(argv[i], "--ini") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zelta-cli: --ini needs a file name\n");
                return false;
            }
            ini = argv[i + 1];
            taken = 2;
        } else if (std::strncmp(argv[i], "--ini=", 6) == 0) {
            ini = argv[i] + 6;
            taken = 1;
        } else {
            continue;
        }
        for (int j = i; j + taken < argc; ++j) argv[j] = argv[j + taken];
        argc -= taken;
        // The next argument has moved to i, so the loop's ++i is undone; of several --ini the last
        // wins.
        --i;
    }
    return true;
}

}  // namespace zelta::cli
