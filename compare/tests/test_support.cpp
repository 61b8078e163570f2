// Temporary directories, fixture access and child processes for the tests.
#include "test_support.h"

#include "child_process.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace test_support {

TempDir::TempDir()
{
    // mkdtemp overwrites the trailing XXXXXX in place, so it needs a writable buffer rather than a
    // temporary or a const string.
    std::string pattern = (std::filesystem::temp_directory_path() / "libc-compare-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    // By now the pattern holds the name of the directory that was really created.
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload reports a failed removal through ec instead of throwing, since an
    // exception leaving a destructor would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    std::string p = path_ + "/" + name;
    // Binary mode and an explicit size keep the bytes as given, embedded NULs included.
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f)
        throw std::runtime_error("cannot write " + p);
    return p;
}

std::string read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string fixture_path(const std::string& name)
{
    return std::string(LIBC_COMPARE_FIXTURES) + "/" + name;
}

std::string fixture(const std::string& name)
{
    return read_file(fixture_path(name));
}

std::string sample_path(const std::string& name)
{
    return std::string(LIBC_COMPARE_SAMPLES) + "/" + name;
}

std::string sample(const std::string& name)
{
    return read_file(sample_path(name));
}

CommandResult run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    child_options options;
    // The child's environment is put together here instead: inherited entries that env does not
    // override, then env itself.
    options.inherit_env = false;
    // Compares up to and including the '=', so PATH=/x replaces PATH=/usr/bin but leaves PATHEXT=1
    // alone. Entries in env need their '=', because the compared length comes from its position.
    auto replaced = [&](const std::string& entry) {
        for (const std::string& e : env)
            if (entry.compare(0, e.find('=') + 1, e, 0, e.find('=') + 1) == 0)
                return true;
        return false;
    };
    for (char** entry = environ; *entry; ++entry)
        if (!replaced(*entry))
            options.env.emplace_back(*entry);
    options.env.insert(options.env.end(), env.begin(), env.end());
    // The leading :: picks the global function of child_process.h, not the one being defined here.
    child_result run = ::run_command(argv, options);
    CommandResult r;
    // A negative exit_status selects the signal form: signal 11 becomes 139, as a shell reports
    // it.
    r.status = run.exit_status >= 0 ? run.exit_status : 128 + run.signal;
    r.out = std::move(run.out);
    r.err = std::move(run.err);
    return r;
}

libc_compare::Transcript named(const std::string& name, std::vector<std::string> lines)
{
    libc_compare::Transcript t;
    t.name = name;
    libc_compare::set_lines(t, lines);
    return t;
}

std::optional<std::string> value_of(const libc_compare::Comparison& c, const libc_compare::Row& row, std::size_t k)
{
    // The view is copied into a string, so the result does not depend on the storage behind it.
    const std::optional<std::string_view> value = c.value(row, k);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

CommandResult compare(std::vector<std::string> args)
{
    args.insert(args.begin(), LIBC_COMPARE_EXE);
    return run_command(args);
}

bool contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

std::string library(const std::string& name)
{
    return sample_path("libraries/" + name + ".txt");
}

}  // namespace test_support
