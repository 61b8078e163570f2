// The libc-compare command line: arguments in, output and exit status out.
#pragma once

namespace libc_compare {

// Exit statuses as diff has them.
constexpr int kExitSame = 0;
constexpr int kExitDiffer = 1;
constexpr int kExitTrouble = 2;

int run_cli(int argc, char** argv);

}  // namespace libc_compare
