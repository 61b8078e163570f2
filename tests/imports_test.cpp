// The dynamically linked probes import exactly the library routines they probe, from the C library alone.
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
        // SPARC's register symbols for the application registers a program uses as scratch (%g2,
        // %g3) are undefined and have no name: no routine either.
        if (name.empty())
            continue;
        if (!startup_symbols.count(name))
            names.insert(name);
    }
    return names;
}

// Each routine under the one of its names the binary imports (glibc's <stdio.h> maps sscanf to
// its C99-conforming variant, C23's from 2.38), or its own name when it imports none.
std::set<std::string> expected_imports(const std::vector<std::vector<std::string>> &routines,
                                       const std::set<std::string> &imported)
{
    std::set<std::string> expected;
    for (const auto &names : routines) {
        std::string called = names.front();
        for (const auto &name : names)
            if (imported.count(name))
                called = name;
        expected.insert(called);
    }
    return expected;
}

std::string listed(const std::set<std::string> &names)
{
    std::string text;
    for (const auto &name : names)
        text += " " + name;
    return text;
}

void expect_only_the_c_library(const std::string &binary)
{
    child_result readelf = run_command({LIBC_PROBE_READELF, "-d", binary});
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

// What the extended probe's own writer takes from the library: its one fwrite and fflush a line
// (with the printf lines' fflush), standard output, and errno, which the calls report.
const std::set<std::string> extended_writer_symbols = {"fwrite", "fflush", "stdout", "__errno_location"};

}  // namespace

TEST(DynamicImports, ExactlyTheProbedRoutines)
{
    std::set<std::string> imported = undefined_functions(probe_binary());
    EXPECT_EQ(imported, expected_imports(probed_routines, imported)) << "imports:" << listed(imported);
}

TEST(DynamicImports, OnlyDependencyIsTheCLibrary)
{
    expect_only_the_c_library(probe_binary());
}

// The extended probe imports every routine it calls and nothing else the library provides, but for
// what its writer uses; a routine its build found missing is neither called nor imported.
TEST(ExtendedImports, ExactlyTheProbedRoutines)
{
    std::set<std::string> imported = undefined_functions(probe_binary());
    std::vector<std::vector<std::string>> present;
    for (const auto &names : extended_probed_routines) {
        const auto &absent = extended_absent();
        if (std::find(absent.begin(), absent.end(), names.front()) == absent.end())
            present.push_back(names);
    }
    std::set<std::string> expected = expected_imports(present, imported);
    for (const auto &name : extended_writer_symbols)
        if (imported.count(name))
            expected.insert(name);
    EXPECT_EQ(imported, expected) << "imports:" << listed(imported);
    EXPECT_TRUE(imported.count("fwrite")) << "the writer's fwrite is not imported:" << listed(imported);
}

TEST(ExtendedImports, OnlyDependencyIsTheCLibrary)
{
    expect_only_the_c_library(probe_binary());
}
