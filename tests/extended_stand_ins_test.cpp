// The extended probe's calls, as the stand-ins record them, against each line's call as C.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "extended_call_check.h"
#include "probe_runner.h"
#include "probed_routines.h"

namespace {

struct call_row {
    long run_order;
    std::string label;
    std::string call;
};

// The extended line table's rows from its JSON copy, when the build has one.
std::vector<call_row> table_rows(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(path + ": cannot be read");
    // Malformed JSON, a missing key or a value of the wrong type throws here or in the loop below,
    // and the test turns that into a failure.
    nlohmann::json table = nlohmann::json::parse(in);
    std::vector<call_row> rows;
    for (const auto &row : table.at("rows"))
        rows.push_back({row.at("run_order").get<long>(), row.at("label").get<std::string>(),
                        row.at("call").get<std::string>()});
    return rows;
}

// The first element of each row is the routine's name. call_differences ignores a written name
// that is not in this set, so a routine missing from the table would go unchecked.
std::set<std::string> routine_names()
{
    std::set<std::string> names;
    for (const auto &row : extended_probed_routines)
        names.insert(row.front());
    return names;
}

std::set<std::string> absent_routines()
{
    const auto &absent = extended_absent();
    return {absent.begin(), absent.end()};
}

}  // namespace

// Any edit to the probe's formats, texts, bases or literal arguments that its line's call (the
// table's call column; until the table is built, the label the probe writes, which is its source's
// text of the call) does not follow fails here, as does a call made for the wrong line.
TEST(ExtendedStandIns, RecordedCallsAreEachLinesCall)
{
    // The exit status is asserted before the log is read, since a run that failed may have left a
    // partial record.
    preloaded_run run = run_with_stand_ins();
    ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
    std::vector<recorded_line> lines;
    try {
        lines = group_by_line(run.call_log);
    } catch (const std::exception &e) {
        // FAIL returns from the test, so nothing below works on a half-filled list.
        FAIL() << e.what();
    }
    ASSERT_GT(lines.size(), 1u) << "the stand-ins recorded no line";
    std::vector<call_row> rows;
    const std::string table_json = LIBC_PROBE_EXTENDED_TABLE_JSON;
    if (!table_json.empty()) {
        try {
            rows = table_rows(table_json);
        } catch (const std::exception &e) {
            FAIL() << e.what();
        }
        // Not fatal, so the lines both sides have are still compared and show where they part.
        EXPECT_EQ(lines.size(), rows.size()) << "lines recorded, against the table's rows";
    } else {
        // A line printf wrote comes before the report of its call, whose label is the call.
        for (size_t k = 0; k < lines.size(); k++) {
            const std::string &call = lines[k].printed && k + 1 < lines.size() ? lines[k + 1].label : lines[k].label;
            rows.push_back({static_cast<long>(k + 1), lines[k].printed ? "" : lines[k].label, call});
        }
    }
    std::set<std::string> routines = routine_names(), absent = absent_routines();
    // Lives across the whole loop, which is what makes a buffer address or size that changes
    // between lines visible.
    call_memory memory;
    size_t calls = 0;
    for (size_t k = 0; k < lines.size() && k < rows.size(); k++) {
        calls += lines[k].calls.size();
        if (!lines[k].printed) {  // printf's own line begins with the library's text
            EXPECT_EQ(lines[k].label, rows[k].label) << "run order " << rows[k].run_order;
        }
        // A call that writes two lines (printf's text, then its report) is made for the first.
        if (k > 0 && lines[k - 1].printed && rows[k].call == rows[k - 1].call && lines[k].calls.empty())
            continue;
        // The calls of a printf that wrote two lines are grouped under the printed one, and the
        // report's empty list was skipped above. Checking that list would report the printf as not
        // called.
        for (const std::string &problem : call_differences(rows[k].call, lines[k].calls, routines, absent, memory))
            ADD_FAILURE() << "run order " << rows[k].run_order << ": " << rows[k].call << "\n  " << problem;
    }
    for (size_t k = rows.size(); k < lines.size(); k++)
        ADD_FAILURE() << "a line beyond the table's last row: " << lines[k].label;
    // Guards against a nearly empty record. The total must exceed one call per line on average,
    // and a single full sweep alone adds 257.
    EXPECT_GT(calls, lines.size()) << "too few calls recorded to hold the lines to";
}

namespace {

struct check_case {
    const char *what;
    const char *call;
    // Has no `line` entry, so group_by_line returns the calls as its final, unclosed entry.
    const char *log;    // the record of the line's calls
    size_t problems;    // how many differences call_differences finds
};

// The rows assume buf at 0x10 and a size of 512, which the test sets beforehand. Bit patterns are
// doubles: 0.5 is 0x3fe0000000000000, so the row recording 0x3ff8000000000000, which is 1.5, must
// give one difference. Rows with 0 guard against false reports, such as for INT_MAX or numbered
// arguments.
const check_case check_cases[] = {
    {"a snprintf line as made", R"(snprintf(buf, sizeof buf, "%s|%5.1f|%d", "x", 2.5, -7))",
     "snprintf 0x10 512 \"%s|%5.1f|%d\" 4343 s 0x20 \"x\" f 0x4004000000000000 d -7\n", 0},
    {"a format the probe does not pass", R"(snprintf(buf, sizeof buf, "%d", 1))",
     "snprintf 0x10 512 \"%i\" 4343 d 1\n", 1},
    {"a literal value the probe does not pass", R"(snprintf(buf, sizeof buf, "%.0f", 0.5))",
     "snprintf 0x10 512 \"%.0f\" 4343 f 0x3ff8000000000000\n", 1},
    {"a long double literal read as a double", R"(snprintf(buf, sizeof buf, "%Lf", 0.5L))",
     "snprintf 0x10 512 \"%Lf\" 4343 f 0x3fe0000000000000\n", 1},
    {"an argument more than the format reads", R"(snprintf(buf, sizeof buf, "%d", 1, 2))",
     "snprintf 0x10 512 \"%d\" 4343 d 1\n", 1},
    {"a size other than the one written", R"(snprintf(buf, 5, "%s", "hello"))",
     "snprintf 0x10 6 \"%s\" 4343 s 0x20 \"hello\"\n", 1},
    {"sizeof buf is the same on every line", R"(snprintf(buf, sizeof buf, "a"))",
     "snprintf 0x10 64 \"a\" 4343\n", 1},
    {"a null destination", R"(snprintf(nullptr, 0, "%d", 123456))", "snprintf 0x0 0 \"%d\" 4343 d 123456\n", 0},
    {"named constants and expressions are taken as written", R"(snprintf(buf, sizeof buf, "%d %g", INT_MAX, 1.0 / 3.0))",
     "snprintf 0x10 512 \"%d %g\" 4343 d 2147483647 f 0x3fd5555555555555\n", 0},
    {"numbered arguments are not read in order", R"(snprintf(buf, sizeof buf, "%2$s %1$d", 7, "x"))",
     "snprintf 0x10 512 \"%2$s %1$d\" 4343 positional\n", 0},
    {"an escaped text", R"(sscanf("a\tb\351", "%s%n", s, &a))",
     "sscanf 0x30 \"a\\x09b\\xe9\" \"%s%n\" 4242 0x40 0x50\n", 0},
    {"a scan target fewer", R"(sscanf("1 2", "%d %d", &a, &b))", "sscanf 0x30 \"1 2\" \"%d %d\" 4242 0x40\n", 1},
    {"a base other than the one written", R"(strtol("z", &end, 36))", "strtol \"z\" 35 4141\n", 1},
    {"another routine than the one written", R"(strtoll("1", &end, 10))", "strtol \"1\" 10 4141\n", 1},
    {"a call written but not made", R"(strtod("1e", &end))", "", 1},
    {"a call made for no written call", "fact(\"CHAR_BIT\", CHAR_BIT)", "strerror 0\n", 1},
    {"the probe's own routines are no library calls",
     R"(line_text("libc-probe-extended "); line_dec(LIBC_PROBE_EXTENDED_VERSION); line_end())", "", 0},
    {"a setlocale query", R"(setlocale(LC_ALL, nullptr))", "setlocale 6 null\n", 0},
    {"a setlocale query given a name", R"(setlocale(LC_ALL, nullptr))", "setlocale 6 \"C\"\n", 1},
};

// The upper bound is inclusive, and the EOF call is added last as -1. Starting at 1 instead of 0
// therefore yields a sweep with exactly one code missing.
std::string sweep_log(const char *routine, int first, int last_and_eof)
{
    std::string log;
    for (int code = first; code <= last_and_eof; code++)
        log += std::string(routine) + " " + std::to_string(code) + " 1\n";
    return log + routine + " -1 1\n";
}

}  // namespace

TEST(ExtendedCallCheck, FindsEachDifference)
{
    std::set<std::string> routines = routine_names();
    for (const check_case &c : check_cases) {
        // Made anew for each case, so a value remembered from one cannot affect the next.
        call_memory memory;
        memory.named = {{"buf", "0x10"}, {"sizeof buf", "512"}};
        // An empty log gives no lines at all, and front() on an empty vector is undefined, so that
        // case passes an empty list of calls instead.
        std::vector<std::string> problems =
            call_differences(c.call, group_by_line(c.log).empty() ? std::vector<record_tokens>()
                                                                  : group_by_line(c.log).front().calls,
                             routines, {}, memory);
        std::string listed;
        for (const std::string &problem : problems)
            listed += "\n  " + problem;
        // Compares the number of differences only, and the messages are listed on failure to show
        // which were found.
        EXPECT_EQ(problems.size(), c.problems) << c.what << ": " << c.call << listed;
    }
}

TEST(ExtendedCallCheck, ASweepCallsEveryCodeAndEofOnce)
{
    std::set<std::string> routines = routine_names();
    call_memory memory;
    const char *call = "isalpha(c) for c = EOF, 0..255";
    EXPECT_TRUE(call_differences(call, group_by_line(sweep_log("isalpha", 0, 255)).front().calls, routines, {}, memory)
                    .empty());
    // Without code 0 there are 256 calls where 257 are expected. The whole sweep is compared at
    // once, so that is one difference.
    EXPECT_EQ(call_differences(call, group_by_line(sweep_log("isalpha", 1, 255)).front().calls, routines, {}, memory)
                  .size(),
              1u);
    EXPECT_EQ(call_differences(call, group_by_line(sweep_log("isalnum", 0, 255)).front().calls, routines, {}, memory)
                  .size(),
              258u);  // isalpha not called, and each call recorded is one the text does not write
}

// The same call and empty record are tried twice. With strtold listed as absent nothing is
// expected, and without that the missing call is one difference.
TEST(ExtendedCallCheck, AnAbsentRoutineIsNotCalled)
{
    call_memory memory;
    EXPECT_TRUE(call_differences(R"(strtold("1", &end))", {}, routine_names(), {"strtold"}, memory).empty());
    EXPECT_EQ(call_differences(R"(strtold("1", &end))", {}, routine_names(), {}, memory).size(), 1u);
}
