// End-to-end tests of libc-compare at its limits: many inputs under a memory limit, build facts it must not trust.
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <sstream>

using test_support::CommandResult;
using test_support::sample_path;
using test_support::read_file;
using test_support::run_command;
using test_support::TempDir;

using test_support::contains;

namespace {

// The files libc-compare's -o leaves in a folder besides the ones named here.
std::vector<std::string> leftovers(const std::string& dir)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().rfind(".libc-compare-", 0) == 0)
            found.push_back(entry.path().filename().string());
    return found;
}

// libc-compare with arguments under an address-space limit (KiB), through the shell's ulimit.
CommandResult compare_limited(const std::string& kib, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -v " + kib + "; exec \"$0\" \"$@\"", LIBC_COMPARE_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(argv);
}

// A thousand files, each a line of the probe (else it is refused as no transcript) and a line of
// its own, make a million cells; the JSON document of them is 14 MB and, held whole,
// took more memory than the limit here. Written row by row it fits in a small fraction of it.
TEST(CliLimits, JsonOfAThousandInputsIsWrittenWithinAMemoryLimitThatTheWholeDocumentExceeds)
{
#ifdef LIBC_COMPARE_SANITIZED
    GTEST_SKIP() << "a sanitized build reserves more address space than the limit this test sets";
#endif
    TempDir dir;
    const int n = 1000;
    std::vector<std::string> args = {"--format", "json", "-o", dir.path() + "/k.json"};
    for (int k = 0; k < n; ++k)
        args.push_back(dir.write("f" + std::to_string(k) + ".txt", "atoi=0\nline " + std::to_string(k) + "\n"));
    CommandResult r = compare_limited("40000", args);
    ASSERT_EQ(r.status, 1) << r.err;
    // Each two-line file is warned about as a transcript cut short; nothing else is said.
    std::istringstream said(r.err);
    for (std::string line; std::getline(said, line);)
        EXPECT_TRUE(contains(line, "libc-compare: warning: ") && contains(line, "cut short?")) << line;
    EXPECT_TRUE(leftovers(dir.path()).empty());
    nlohmann::json doc = nlohmann::json::parse(read_file(dir.path() + "/k.json"));
    ASSERT_EQ(doc["rows"].size(), static_cast<std::size_t>(n + 1));
    EXPECT_EQ(doc["libraries"].size(), static_cast<std::size_t>(n));
    // The probe's line is one row of all; each other line is its own row, written by one library alone.
    std::set<std::string> lines;
    for (const auto& row : doc["rows"]) {
        ASSERT_EQ(row["values"].size(), static_cast<std::size_t>(n));
        for (const auto& value : row["values"])
            if (!value.is_null())
                lines.insert(value.get<std::string>());
    }
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(n + 1));
    EXPECT_EQ(lines.count("line 999"), 1u);
    EXPECT_EQ(lines.count("atoi=0"), 1u);
}

// Memory that runs out while the output is being written is still trouble with a message, and -o
// leaves the earlier file as it was and no temporary file beside it. Two lines of 20 MB that are not
// UTF-8 (after a line of the probe, so the files are transcripts) fit in the limit, the copies the
// JSON row makes of them do not.
TEST(CliLimits, RunningOutOfMemoryWhileWritingKeepsTheEarlierFileAndLeavesNoTemporary)
{
#ifdef LIBC_COMPARE_SANITIZED
    GTEST_SKIP() << "a sanitized build reserves more address space than the limit this test sets";
#endif
    TempDir dir;
    const std::string a = dir.write("a.txt", "atoi=0\n" + std::string(20000000, '\xe9') + "\n");
    const std::string b = dir.write("b.txt", "atoi=0\n" + std::string(20000000, '\xea') + "\n");
    const std::string out = dir.write("k.json", "the earlier output\n");
    for (const char* format : {"json", "html"}) {
        SCOPED_TRACE(format);
        CommandResult r = compare_limited("200000", {"--format", format, "-o", out, a, b});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(contains(r.err, "libc-compare: out of memory")) << r.err;
        EXPECT_EQ(read_file(out), "the earlier output\n");
        EXPECT_TRUE(leftovers(dir.path()).empty());
    }
}

std::string nested(const std::string& open, const std::string& close, int depth)
{
    std::string text;
    for (int d = 0; d < depth; ++d)
        text += open;
    for (int d = 0; d < depth; ++d)
        text += close;
    return text;
}

// A facts file beside a transcript that is not what the matrix writes: a warning naming it and what is
// wrong, the page without it, the other library's facts still shown.
TEST(CliLimits, BuildFactsTheMatrixDidNotWriteAreAWarningAndLeftOutOfThePage)
{
    const std::string deep_arrays = nested("[", "]", 100000);
    const std::string deep_objects = nested("{\"a\":", "}", 100000);
    struct Case {
        const char* what;
        std::string facts;
        const char* problem;
    } cases[] = {
        {"nested arrays as a value", R"({"schema_version": 1, "version": )" + deep_arrays + "}",
         "nested deeper than 32 levels"},
        {"nested objects as a value", R"({"schema_version": 1, "version": )" + deep_objects.substr(0, 500000) + "1" +
                                          deep_objects.substr(500000) + "}",
         "nested deeper than 32 levels"},
        {"nested arrays alone", deep_arrays, "nested deeper than 32 levels"},
        {"larger than the cap", R"({"schema_version": 1, "version": ")" + std::string(5 << 20, 'x') + "\"}",
         "larger than 4 MB"},
        {"cut short", R"({"schema_version": 1, "version": "1.)", "not JSON (it ends early)"},
        {"a stray word", R"({"schema_version": 1, version: "1.0"})", "not JSON (at byte 23)"},
        {"not an object", R"(["schema_version", 1])", "not a JSON object but array"},
        {"another schema", R"({"schema_version": 2, "version": "2.0"})", "schema_version 2, where 1 is read"},
        {"no schema", R"({"version": "2.0"})", "no schema_version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string good = dir.write("good.txt", test_support::sample("libraries/glibc-x86_64.txt"));
        dir.write("good.json", R"({"schema_version": 1, "version": "9.99", "linkage": "dynamic"})");
        const std::string bad = dir.write("bad.txt", test_support::sample("libraries/musl-x86_64.txt"));
        dir.write("bad.json", c.facts);
        CommandResult r = run_command({LIBC_COMPARE_EXE, "--format", "html", good, bad});
        ASSERT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "libc-compare: warning: " + dir.path() + "/bad.json: " + c.problem +
                             "; its build facts are left out of the report\n");
        EXPECT_TRUE(contains(r.out, "<dl class=\"build\" data-library=\"0\">")) << "the good file's facts";
        EXPECT_TRUE(contains(r.out, "<dd>9.99</dd>"));
        EXPECT_FALSE(contains(r.out, "data-library=\"1\"><dt class=\"name\">")) << "no facts for the bad file";
        EXPECT_TRUE(r.out.size() > 7 && r.out.compare(r.out.size() - 8, 8, "</html>\n") == 0) << "the whole page";
    }

    // A folder where the file would be is not one either.
    TempDir dir;
    const std::string a = dir.write("a.txt", test_support::sample("libraries/glibc-x86_64.txt"));
    std::filesystem::create_directory(dir.path() + "/a.json");
    CommandResult r = run_command({LIBC_COMPARE_EXE, "--format", "html", a, sample_path("libraries/musl-x86_64.txt")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "/a.json: not a regular file;")) << r.err;
}

}  // namespace
