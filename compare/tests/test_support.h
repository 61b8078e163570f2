// Helpers shared by the libc-compare tests: temporary files, fixtures, running a command.
#pragma once

#include "comparison.h"
#include "transcript.h"

#include <optional>

#include <string>
#include <vector>

namespace test_support {

// A fresh directory under the system temp dir, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes `bytes` to a file of that name in the directory; returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
};

// A transcript of the given lines, as if read from NAME.txt.
libc_compare::Transcript named(const std::string& name, std::vector<std::string> lines);

// Library k's line in a row of the comparison, or nullopt.
std::optional<std::string> value_of(const libc_compare::Comparison& c, const libc_compare::Row& row, std::size_t k);

std::string read_file(const std::string& path);
std::string fixture(const std::string& name);  // contents of tests/fixtures/<name>
std::string fixture_path(const std::string& name);
// Real libraries' transcripts, which the benchmarks time too: contents and path of compare/samples/<name>.
std::string sample(const std::string& name);
std::string sample_path(const std::string& name);
// The path of a library's first-probe transcript among the samples (compare/samples/libraries/NAME.txt).
std::string library(const std::string& name);

struct CommandResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs the program directly (no shell), capturing both output streams.
// `env` entries (NAME=VALUE) replace or add to the inherited environment.
CommandResult run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// Runs the libc-compare this build made with these arguments.
CommandResult compare(std::vector<std::string> args);

// Whether `needle` occurs in `haystack`.
bool contains(const std::string& haystack, const std::string& needle);

}  // namespace test_support
