// Entry point of the extended probe's tests: GoogleTest's flags, then how to run the probe.
//   extended_tests [gtest flags] -- RUN-EXTENDED [OPTIONS] -- [EMULATOR...] PROBE
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

#include "extended_run.h"

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (int k = 1; k < argc; k++) {
        if (std::strcmp(argv[k], "--") == 0 && k + 1 < argc) {
            set_extended_command(std::vector<std::string>(argv + k + 1, argv + argc));
            break;
        }
        std::cerr << "extended_tests: unknown argument '" << argv[k]
                  << "' (usage: extended_tests [gtest flags] -- RUN-EXTENDED [OPTIONS] -- [EMULATOR...] PROBE)\n";
        return 2;
    }
    return RUN_ALL_TESTS();
}
