// The line table's call column against the calls the probe really makes, as the stand-ins record them.
#include <gtest/gtest.h>

#include <stdexcept>

#include "call_record.h"
#include "probe_runner.h"

namespace {

// Turns a recorded run back into C call texts and compares them, row by row, with the line table.
// The log goes through parse_call_record and then rebuild_calls, which pairs groups[k] with the
// k-th printf line, so table_groups has to keep the table's own row order. The later tests run no
// probe: they pass hand-written records through the same two functions, to check the rebuilt text
// and the error raised for a record that cannot be read.
std::vector<Group> table_groups()
{
    std::vector<Group> groups;
    for (const LineRow &row : line_table())
        groups.push_back(row.group);
    return groups;
}

}  // namespace

// Any edit to the probe's literals, arguments or calls that the table does not follow fails here.
TEST(StandIns, RecordedCallsAreTheLineTablesCalls)
{
    preloaded_run run = run_with_stand_ins();
    ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
    ASSERT_FALSE(run.call_log.empty()) << "the stand-ins recorded no call";
    std::vector<recorded_call> calls;
    // A record that cannot be parsed throws; FAIL turns that into a test failure with the parser's
    // message and returns, so no half-filled list of calls reaches the comparison.
    try {
        calls = parse_call_record(run.call_log);
    } catch (const std::exception &e) {
        FAIL() << e.what();
    }
    std::vector<std::string> recorded = rebuild_calls(calls, table_groups());
    const auto &table = line_table();
    // A wrong count does not stop the test, because the row comparison below then shows where the
    // two lists first part.
    EXPECT_EQ(recorded.size(), table.size()) << "lines (printf calls) recorded, against the table's rows";
    for (size_t k = 0; k < recorded.size() && k < table.size(); k++)
        EXPECT_EQ(recorded[k], table[k].call) << "run order " << table[k].run_order << " (" << table[k].label
                                              << ")\n  the table: " << table[k].call
                                              << "\n  the probe: " << recorded[k];
    // Runs only when more lines were recorded than the table has rows; a shorter recording is
    // reported by the size check alone.
    for (size_t k = table.size(); k < recorded.size(); k++)
        ADD_FAILURE() << "a call beyond the table's last row: " << recorded[k];
}

namespace {

// In log, \n ends a record, while \\n stays a backslash and an n inside a quoted text, for the
// parser to unescape. expected holds one entry per printf, plus one if calls follow the last
// printf.
struct rebuild_case {
    const char *what;
    std::vector<Group> groups;
    const char *log;
    std::vector<std::string> expected;
};

// In the first case, code 65 becomes 0x41 and the printed 3000065 becomes isprint(0x41), because
// that is the result recorded for isprint. The results differ per predicate, so each printed
// number points to one call even though the record lists the calls in another order. In the scan
// case, i prints as 5 and then as 0 with no scan storing it, hence the "i = 0;" before the second
// strcpy.
const rebuild_case rebuild_cases[] = {
    {"the predicates' answers are written as their calls, the code in hex",
     {Group::Classification},
     "isprint 65 3000065\niscntrl 65 2000065\nisdigit 65 1000065\n"
     "printf \"i=%2x isdigit=%d iscntrl=%d isprint=%d\\n\" d 65 d 1000065 d 2000065 d 3000065\n",
     {"printf(\"i=%2x isdigit=%d iscntrl=%d isprint=%d\\n\", 0x41, isdigit(0x41), iscntrl(0x41), isprint(0x41))"}},
    {"a predicate whose answer is not printed stays a call of its own",
     {Group::Classification},
     "isdigit 66 1000066\nprintf \"i=%2x\\n\" d 65\n",
     {"isdigit(0x42); printf(\"i=%2x\\n\", 0x41)"}},
    {"atoi's printed result is the cell i",
     {Group::Parse},
     "atoi \"0x1\" -271828\nprintf \"atoi=%d\\n\" d -271828\n",
     {"i = atoi(\"0x1\"); printf(\"atoi=%d\\n\", i)"}},
    {"texts and values without a field name are literals, escaped as C writes them",
     {Group::StringConversions, Group::IntegerConversions},
     "printf \"q:%s\\n\" s 0x10 \"a\\\"b\\\\c\\nd\"\nprintf \"%+d %%\\n\" d -7\n",
     {"printf(\"q:%s\\n\", \"a\\\"b\\\\c\\nd\")", "printf(\"%+d %%\\n\", -7)"}},
    {"other bytes outside printable ASCII come back from the record as C's octal escapes",
     {Group::StringConversions},
     "printf \"q:%s\\x7f\\n\" s 0x10 \"\\x01\\xe9\"\n",
     {"printf(\"q:%s\\177\\n\", \"\\001\\351\")"}},
    {"scan lines name their cells; a changed i is the probe's assignment; n holds the scan's count",
     {Group::Scans, Group::Scans, Group::Scans},
     "strcpy 0x10 \"1\"\nsscanf 0x10 \"<1>\" \"%d\" 4242 0x90\nprintf \"s=%s n=%d i=%d\\n\" s 0x10 \"<1>\" d 4242 d 5\n"
     "strcpy 0x10 \"2\"\nsscanf 0x10 \"<2>\" \"%d\" 4242 0x90\nprintf \"s=%s n=%d i=%d\\n\" s 0x10 \"<2>\" d 4242 d 0\n"
     "strcpy 0x10 \"3\"\nsscanf 0x10 \"<3>\" \"%2s\" 4242 0x50\nprintf \"s=%s n=%d t=%s\\n\" s 0x10 \"<3>\" d 4242 s 0x50 \"\"\n",
     {"strcpy(s, \"1\"); n = sscanf(s, \"%d\", &i); printf(\"s=%s n=%d i=%d\\n\", s, n, i)",
      "i = 0; strcpy(s, \"2\"); n = sscanf(s, \"%d\", &i); printf(\"s=%s n=%d i=%d\\n\", s, n, i)",
      "strcpy(s, \"3\"); n = sscanf(s, \"%2s\", t); printf(\"s=%s n=%d t=%s\\n\", s, n, t)"}},
    {"a count that is not printed is not stored; a target elsewhere than i's shows its address",
     {Group::Radix, Group::Radix},
     "sscanf 0x20 \"80\" \"%x\" 4242 0x90\nprintf \"= %x\\n\" d 0\n"
     "sscanf 0x20 \"80\" \"%x\" 4242 0x94\nprintf \"= %x\\n\" d 0\n",
     {"sscanf(\"80\", \"%x\", &i); printf(\"= %x\\n\", i)", "sscanf(\"80\", \"%x\", (void *)0x94); printf(\"= %x\\n\", 0)"}},
    {"calls after the last printf are reported",
     {Group::Radix},
     "printf \"x\\n\"\natoi \"1\" -271828\n",
     {"printf(\"x\\n\")", "(calls after the last printf: atoi)"}},
};

}  // namespace

TEST(CallRecord, RebuildsEachLineInTheTablesForm)
{
    for (const rebuild_case &c : rebuild_cases)
        EXPECT_EQ(rebuild_calls(parse_call_record(c.log), c.groups), c.expected) << c.what;
}

TEST(CallRecord, AnUnreadableRecordNamesItsLine)
{
    // Each log opens with a valid record, so an error that named the first line or no line would
    // fail the test. The second records are, in turn, an unterminated text, a routine that is not
    // probed, a result that is no number and an argument of unknown kind.
    const char *const broken[] = {
        "printf \"ok\\n\"\nprintf \"unterminated\n",
        "printf \"ok\\n\"\nsystem \"rm\"\n",
        "printf \"ok\\n\"\natoi \"1\" twelve\n",
        "printf \"ok\\n\"\nprintf \"%s\" unread-conversion\n",
    };
    for (const char *log : broken) {
        try {
            // Reached only if the parser did not throw; the failure is not fatal, so the remaining
            // logs are still tried.
            parse_call_record(log);
            ADD_FAILURE() << "accepted: " << log;
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
        }
    }
}
