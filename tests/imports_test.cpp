// The dynamically linked probe imports exactly the library routines it probes, from the C library alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

#include "probe_runner.h"
#include "probed_routines.h"

namespace {

// Startup and runtime-support symbols every C program may import besides what it calls
// (glibc's ARM and aarch64 start files call abort should __libc_start_main ever return; SPARC's
// declare the thread register %g7, which the dynamic symbols list as an undefined REGISTER symbol
// named __thread_self, no routine).
const std::set<std::string> startup_symbols = {"__libc_start_main", "__stack_chk_fail", "abort", "__thread_self"};

std::set<std::string> undefined_functions(const std::string &binary)
{
    child_result nm = run_command({LIBC_PROBE_NM, "-D", "--undefined-only", binary});
    EXPECT_EQ(nm.exit_status, 0) << nm.err;
    std::set<std::string> names;
    std::istringstream lines(nm.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string type, name;
        fields >> type >> name;
        if (type != "U")  // weak references are optional hooks, not calls
            continue;
        name = name.substr(0, name.find('@'));
        if (!startup_symbols.count(name))
            names.insert(name);
    }
    return names;
}

}  // namespace

TEST(DynamicImports, ExactlyTheProbedRoutines)
{
    std::set<std::string> imported = undefined_functions(probe_binary());
    // Each routine under the one of its names the probe imports (glibc's <stdio.h> maps sscanf to
    // its C99-conforming variant, C23's from 2.38), or its own name when it imports none.
    std::set<std::string> expected;
    for (const auto &names : probed_routines) {
        std::string called = names.front();
        for (const auto &name : names)
            if (imported.count(name))
                called = name;
        expected.insert(called);
    }
    std::string listed;
    for (const auto &name : imported)
        listed += " " + name;
    EXPECT_EQ(imported, expected) << "imports:" << listed;
}

TEST(DynamicImports, OnlyDependencyIsTheCLibrary)
{
    child_result readelf = run_command({LIBC_PROBE_READELF, "-d", probe_binary()});
    ASSERT_EQ(readelf.exit_status, 0) << readelf.err;
    std::vector<std::string> needed;
    std::regex entry(R"(\(NEEDED\).*\[(.*)\])");
    std::istringstream lines(readelf.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, entry))
            needed.push_back(match[1]);
    }
    ASSERT_EQ(needed.size(), 1u) << "dependencies: " << readelf.out;
    EXPECT_TRUE(std::regex_match(needed[0], std::regex(R"(libc\.so(\.[0-9]+)*)"))) << needed[0];
}
