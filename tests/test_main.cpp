// Test entry point: GoogleTest's flags, then optionally which probe build to check.
//   probe_tests [gtest flags] [--stand-ins LIB] [--unstable-line LABEL]... [--extended-absent=R1,R2...]
//               [-- EMULATOR... PROBE]
// (the extended probe's suites take the extended probe, and the routines its build found missing)
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

#include "probe_runner.h"

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (int k = 1; k < argc; k++) {
        if (std::strcmp(argv[k], "--stand-ins") == 0 && k + 1 < argc) {
            set_stand_ins_path(argv[++k]);
        } else if (std::strcmp(argv[k], "--unstable-line") == 0 && k + 1 < argc) {
            add_unstable_label(argv[++k]);
        } else if (std::strncmp(argv[k], "--extended-absent=", 18) == 0) {
            set_extended_absent(argv[k] + 18);
        } else if (std::strcmp(argv[k], "--") == 0 && k + 1 < argc) {
            set_probe_command(std::vector<std::string>(argv + k + 1, argv + argc));
            break;
        } else {
            std::cerr << "probe_tests: unknown argument '" << argv[k]
                      << "' (usage: probe_tests [gtest flags] [--stand-ins LIB] [--unstable-line LABEL]... "
                         "[--extended-absent=LIST] [-- EMULATOR... PROBE])\n";
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
