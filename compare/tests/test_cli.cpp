// End-to-end tests: run the built libc-compare and check its output and exit status.
#include "test_support.h"
#include "text_encoding.h"
#include "transcript.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sys/stat.h>

using test_support::CommandResult;
using test_support::fixture;
using test_support::fixture_path;
using test_support::run_command;
using test_support::TempDir;
using namespace std::string_literals;

using test_support::compare;
using test_support::contains;

namespace {

// The one fixture is given twice under the names a and b, because two columns of one name are
// refused. The empty standard error also shows that a sound transcript draws no note or warning.
TEST(Cli, ExitZeroWhenEveryRowAgrees)
{
    CommandResult r = compare({"a=" + fixture_path("glibc.txt"), "b=" + fixture_path("glibc.txt")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "total: 0 of 350 rows differ")) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST(Cli, TwoColumnsOfOneNameAreRefusedWithAHint)
{
    // Without NAME= a column takes its name from the file name less its extension, so both columns
    // here would be "glibc". That is trouble (status 2), not a difference (status 1), and the
    // message must quote the name and give the way out.
    CommandResult r = compare({fixture_path("glibc.txt"), fixture_path("glibc.txt")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "'glibc'") && contains(r.err, "NAME=FILE")) << r.err;
}

TEST(Cli, ExitOneWhenRowsDifferAndTextNamesColumnsAfterFiles)
{
    // Status 1 means that the comparison ran and found differing rows; status 2 is kept for runs
    // that could not be done. The two columns are named after glibc.txt and variant.txt, in the
    // order of the arguments.
    CommandResult r = compare({fixture_path("glibc.txt"), fixture_path("variant.txt")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.out, "libc-compare: 2 libraries: glibc, variant")) << r.out;
    EXPECT_TRUE(contains(r.out, "  327  +10% =:  [%] ?  (none) ?")) << r.out;
    // By truth the sweep agrees; --raw shows the other values for true row by row.
    EXPECT_TRUE(contains(r.out, "classification: 0 of 256 rows differ")) << r.out;
    EXPECT_FALSE(contains(r.out, "\x1b[")) << "colour although output is not a terminal";
    // The same two files again: --raw compares the printed values themselves, so the 43
    // classification rows that agree by truth now count as different.
    CommandResult raw = compare({"--raw", fixture_path("glibc.txt"), fixture_path("variant.txt")});
    EXPECT_EQ(raw.status, 1) << raw.err;
    EXPECT_TRUE(contains(raw.out, "classification: 43 of 256 rows differ")) << raw.out;
}

TEST(Cli, NameEqualsFileNamesTheColumn)
{
    // The JSON must hold the given names, not the file names, in the order of the arguments. The
    // two strings in braces build a JSON array, so the order is compared too.
    CommandResult r = compare({"--format", "json", "host=" + fixture_path("glibc.txt"), "edited=" + fixture_path("variant.txt")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["libraries"], (nlohmann::json{"host", "edited"}));
}

TEST(Cli, ColourAlwaysAndWriteToFile)
{
    // Colour is forced here because a file is no terminal and would otherwise get none. With -o
    // the whole report goes to the file, so standard output must stay empty.
    TempDir dir;
    const std::string out = dir.path() + "/report.txt";
    CommandResult r = compare({"--color=always", "-o", out, fixture_path("glibc.txt"), fixture_path("variant.txt")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    std::string report = test_support::read_file(out);
    // Coloured by judgement: the undefined %+10% answers in yellow.
    EXPECT_TRUE(contains(report, "\x1b[33m[%] ?\x1b[m")) << report;
}

TEST(Cli, HelpAndVersion)
{
    CommandResult help = compare({"--help"});
    EXPECT_EQ(help.status, 0);
    // Only the words that a user would look for are checked, so the help text can be reworded
    // freely as long as it still names these options and the FILE argument.
    for (const char* word : {"--format", "--all", "--color", "-o", "FILE"})
        EXPECT_TRUE(contains(help.out, word)) << word;
    CommandResult version = compare({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version is a macro that must expand to a string literal, since it is joined to its
    // neighbours at compile time. The comparison is exact: one line and nothing else.
    EXPECT_EQ(version.out, "libc-compare " LIBC_COMPARE_TEST_VERSION "\n");
}

// One command line that must end in status 2, with a part of the message it must give. CliTrouble
// and CliHostileNames both take their cases in this form.
struct TroubleCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the temp dir
    std::string message;            // must appear on stderr
};

// GoogleTest finds this by argument-dependent lookup and prints a case by its name. Without it a
// failure would show the bytes of the struct.
void PrintTo(const TroubleCase& c, std::ostream* os) { *os << c.name; }

// A case's text with its "@" standing for the test's temporary folder.
std::string in_folder(std::string text, const std::string& folder)
{
    // Only the first "@" is replaced, so a case can name the folder once in each argument and once
    // in its message. With the folder /tmp/t, "@/absent.txt" becomes /tmp/t/absent.txt; text
    // without an "@" comes back as it was.
    if (auto at = text.find('@'); at != std::string::npos)
        text.replace(at, 1, folder);
    return text;
}

class CliTrouble : public ::testing::TestWithParam<TroubleCase> {};

// The folder is new for each test, so its path is put into the arguments and the expected message
// alike before the run. The message must also carry the program's name, which tells the user of a
// pipeline who is complaining.
TEST_P(CliTrouble, ExitTwoWithAMessageNamingTheCulprit)
{
    TempDir dir;
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args)
        args.push_back(in_folder(a, dir.path()));
    const std::string message = in_folder(GetParam().message, dir.path());
    CommandResult r = compare(args);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(contains(r.err, message)) << "stderr: " << r.err;
    EXPECT_TRUE(contains(r.err, "libc-compare: ")) << r.err;
}

// In the tables below the second use of this path is mostly written "again=" plus the path, which
// keeps the complaint about equal names out of the way of the error under test. The cases with a
// bad option or option value can leave that out: their message must appear even though the names
// clash as well.
const std::string glibc_path = fixture_path("glibc.txt");

// Each case provokes one error and gives the part of the message that matters. /proc/self/mem can
// be opened, but nothing is mapped at address 0, so the first read fails with an input/output
// error: it tests reading where absent.txt tests opening. The lambda at the end turns the case's
// name into the test's suffix, so names must be unique in the table and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliTrouble,
    ::testing::Values(
        TroubleCase{"missing_file", {glibc_path, "@/absent.txt"}, "@/absent.txt: cannot open: No such file"},
        TroubleCase{"directory", {glibc_path, "@"}, "@: is a directory"},
        TroubleCase{"no_input", {}, "need a transcript to judge, or two or more to compare"},
        TroubleCase{"unknown_option", {"--frobnicate", glibc_path, glibc_path}, "--frobnicate"},
        TroubleCase{"bad_format", {"--format", "pdf", glibc_path, glibc_path}, "pdf"},
        TroubleCase{"bad_colour", {"--color=sometimes", glibc_path, glibc_path}, "sometimes"},
        TroubleCase{"unwritable_output", {"-o", "@/no/such/dir/out.txt", glibc_path, "again=" + glibc_path},
                    "@/no/such/dir/out.txt: cannot write"},
        TroubleCase{"output_is_directory", {"-o", "@", glibc_path, "again=" + glibc_path}, "@: cannot write: is a directory"},
        TroubleCase{"name_without_file", {glibc_path, "x="}, "x=: no file after '='"},
        TroubleCase{"unreadable_proc_file", {"/proc/self/mem", "/dev/null"},
                    "/proc/self/mem: read error: Input/output error"},
        // An empty value is no value: it must not pass for the option left out.
        TroubleCase{"empty_output", {"-o", "", glibc_path, "again=" + glibc_path},
                    "--output: empty value (leave -o out to write to standard output)"},
        TroubleCase{"empty_group", {"--group", "", glibc_path, "again=" + glibc_path}, "--group: empty value"},
        TroubleCase{"empty_only", {"--only", "", glibc_path, "again=" + glibc_path}, "--only: empty value"},
        TroubleCase{"empty_reference", {"--reference", "", glibc_path, "again=" + glibc_path},
                    "--reference: empty value"},
        TroubleCase{"empty_from", {"--from", "", "--to", "glibc", glibc_path, "again=" + glibc_path},
                    "--from: empty value"},
        TroubleCase{"empty_format", {"--format", "", glibc_path, "again=" + glibc_path}, "--format"},
        TroubleCase{"empty_name_in_only", {"--only", "glibc,", glibc_path, "again=" + glibc_path},
                    "--only glibc,: an empty name in the list"},
        // --only says what is wrong with its own list.
        TroubleCase{"only_repeats_a_name", {"--only", "glibc,glibc", glibc_path, "again=" + glibc_path},
                    "--only glibc,glibc: 'glibc' is listed twice"},
        TroubleCase{"only_picks_from_ambiguous_names", {"--only", "glibc,x", glibc_path, glibc_path, "x=" + glibc_path},
                    "two columns are named 'glibc'"},
        // JSON reads a name that is not UTF-8 as Latin-1: byte e9 would be the key of UTF-8 c3 a9.
        TroubleCase{"names_equal_in_json", {"\xc3\xa9=" + glibc_path, "\xe9=" + glibc_path},
                    "columns '\xc3\xa9' and '\\xe9' have the same name in JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether text reaches a terminal as it is: no control byte but the line breaks, no C1 control,
// no byte that is not UTF-8 and no code point a terminal draws as nothing.
bool terminal_safe(const std::string& text)
{
    // Steps through the text one UTF-8 sequence at a time, not byte by byte, since a continuation
    // byte means nothing alone. An empty text passes.
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = libc_compare::utf8_sequence_length(text, pos);
        const unsigned char b = static_cast<unsigned char>(text[pos]);
        // A length of 0 marks a byte that starts no valid sequence. Among single bytes the line
        // feed is the only control let through, so a tab or a carriage return fails too.
        if (len == 0 || (len == 1 && ((b < 0x20 && b != '\n') || b == 0x7f)))
            return false;
        // Decodes the code point: the mask drops the length bits of the lead byte, and each
        // further byte adds its low six bits. For e2 80 ae the length is 3 and the mask 0xff >> 4
        // = 0x0f, which gives 2, then 0x80, then 0x202e.
        std::uint32_t cp = len == 1 ? b : b & (0xff >> (len + 1));
        for (std::size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[pos + k]) & 0x3f);
        // The C1 controls 0x80 to 0x9f arrive here as valid two-byte sequences, c2 80 to c2 9f, so
        // the test on single bytes above cannot catch them. Some terminals obey them as they do an
        // escape sequence.
        if ((cp >= 0x80 && cp < 0xa0) || libc_compare::is_invisible_code_point(cp))
            return false;
        pos += len;
    }
    return true;
}

const std::string kHostile = "\x1b]0;owned\a\xe2\x80\xae";  // a terminal title, then U+202E
const std::string kHostileShown = "\\x1b]0;owned\\x07\\u{202E}";

// A suite of its own, though its cases have the same form as those of CliTrouble, because its test
// also checks every byte of standard error.
class CliHostileNames : public ::testing::TestWithParam<TroubleCase> {};

// Two checks are needed. The first finds raw bytes anywhere in standard error, even outside the
// expected part; the second makes sure that the name was escaped and not simply dropped.
TEST_P(CliHostileNames, MessagesShowThemEscapedAsTheTextOutputDoes)
{
    TempDir dir;
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args)
        args.push_back(in_folder(a, dir.path()));
    const std::string message = in_folder(GetParam().message, dir.path());
    CommandResult r = compare(args);
    EXPECT_EQ(r.status, 2) << r.out;
    // The failure text is escaped as well, or a failing test would send the very bytes it
    // complains about to the terminal of whoever runs it.
    EXPECT_TRUE(terminal_safe(r.err)) << "raw bytes on standard error: " << libc_compare::escape_visible(r.err);
    EXPECT_TRUE(contains(r.err, message)) << "stderr: " << libc_compare::escape_visible(r.err);
}

// Each case brings the hostile text in by another way: a file path, a column name, an option's
// value or an option's own name. In column_list the culprit is the harmless "a,b"; the hostile
// name shows up only in the list of columns that the message offers. The last two cases cover
// messages about the options themselves, which must be escaped like the rest.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliHostileNames,
    ::testing::Values(
        TroubleCase{"missing_file", {glibc_path, "/nonexist" + kHostile + ".txt"},
                    "/nonexist" + kHostileShown + ".txt: cannot open"},
        TroubleCase{"only", {"--only", "\x1b[2J", glibc_path, "again=" + glibc_path},
                    "--only \\x1b[2J: no such column"},
        TroubleCase{"column_list", {"--only", "a,b", kHostile + "=" + glibc_path, "again=" + glibc_path},
                    "(columns: " + kHostileShown + ", again)"},
        TroubleCase{"group", {"--group", kHostile, glibc_path, "again=" + glibc_path},
                    "--group " + kHostileShown + ": no such group"},
        TroubleCase{"reference", {"--reference", kHostile, glibc_path, "again=" + glibc_path},
                    "--reference " + kHostileShown + ": no such column"},
        TroubleCase{"porting_target", {"--from", "glibc", "--to", kHostile, glibc_path, "again=" + glibc_path},
                    "--to " + kHostileShown + ": no such column"},
        TroubleCase{"output", {"-o", "/nonexist/" + kHostile, glibc_path, "again=" + glibc_path},
                    "/nonexist/" + kHostileShown + ": cannot write"},
        TroubleCase{"name_without_file", {glibc_path, kHostile + "="}, kHostileShown + "=: no file after '='"},
        TroubleCase{"repeated_name", {kHostile + "=" + glibc_path, kHostile + "=" + glibc_path},
                    "two columns are named '" + kHostileShown + "'"},
        TroubleCase{"repeated_in_only",
                    {"--only", kHostile + "," + kHostile, kHostile + "=" + glibc_path, "again=" + glibc_path},
                    "'" + kHostileShown + "' is listed twice"},
        TroubleCase{"parser_value", {"--format", kHostile, glibc_path, glibc_path}, "--format: " + kHostileShown},
        TroubleCase{"parser_option", {"--" + kHostile, glibc_path, glibc_path}, "--" + kHostileShown}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, UnreadableFileIsTroubleUnlessRoot)
{
    // Permission bits do not stop root from opening a file, so under root, as in many containers,
    // the run would not fail and the test would prove nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads any file; permission errors cannot be provoked";
    TempDir dir;
    std::string locked = dir.write("locked.txt", "atoi=0\n");
    // Mode 0 takes the read permission from the owner too, so opening the file fails and its one
    // valid line is never seen.
    chmod(locked.c_str(), 0);
    CommandResult r = compare({glibc_path, locked});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, locked + ": cannot open: Permission denied")) << r.err;
}

// Runs libc-compare with the shim whose read() fails once a file's offset reaches 4 KiB: its dynamically
// linked twin, which the shim reaches.
CommandResult compare_with_failing_reads(std::vector<std::string> args)
{
    // run_command takes the program as the first argument, so the executable goes in front of the
    // caller's arguments. A preloaded library has no effect on a statically linked program, hence
    // this build of it.
    args.insert(args.begin(), LIBC_COMPARE_DYNAMIC_EXE);
    const char* asan = std::getenv("ASAN_OPTIONS");
    // AddressSanitizer insists on coming first among the preloaded libraries.
    std::string asan_options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
    return run_command(args, {"LD_PRELOAD=" LIBC_COMPARE_READ_SHIM, "ASAN_OPTIONS=" + asan_options});
}

// The first 4 KiB of the file arrive as usual and only then does read() fail. A reader that took
// the failure for the end of the file would compare two equal short transcripts and report
// success, so the test asks for status 2 and no output at all.
TEST(Cli, ReadErrorPartWayIsTroubleNotAShortTranscript)
{
    CommandResult r = compare_with_failing_reads({glibc_path, glibc_path});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(contains(r.err, glibc_path + ": read error: Input/output error")) << r.err;
    EXPECT_EQ(r.out, "");
}

// The counterpart of the test above: 4000 bytes stay below the 4096 at which the shim starts to
// fail, so the shim alone must not cause an error. Both columns are the same cut file and
// therefore agree. Standard error is not checked, only shown on failure.
TEST(Cli, FilesShorterThanTheFailingOffsetReadWholeThroughTheShim)
{
    TempDir dir;
    const std::string small = dir.write("small.txt", fixture("glibc.txt").substr(0, 4000));
    CommandResult r = compare_with_failing_reads({small, "again=" + small});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "rows differ")) << r.out;
}

// The second input does not exist, so the run fails before it has a report. The output file must
// therefore not be opened for truncation until the inputs have been read.
TEST(Cli, FailedRunLeavesAnExistingOutputFileAlone)
{
    TempDir dir;
    std::string out = dir.write("keep.txt", "precious\n");
    CommandResult r = compare({"-o", out, glibc_path, dir.path() + "/absent.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(test_support::read_file(out), "precious\n");
}

// With a file size limit of 8 blocks, the page (far larger) cannot be written
// whole; whether the signal is ignored or not, the old FILE must stay.
class CliFileSizeLimit : public ::testing::TestWithParam<bool> {};

// The parameter chooses whether the shell ignores SIGXFSZ before it starts the program; an ignored
// signal stays ignored across exec. Otherwise the signal has its default action, which would end
// the process, so status 2 in that case shows that the program deals with the signal itself.
TEST_P(CliFileSizeLimit, OldFileStaysAndNoTemporaryFileIsLeft)
{
    TempDir dir;
    const std::string out = dir.write("keep.html", "precious\n");
    const std::string ignore = GetParam() ? "trap '' XFSZ; " : "";
    // sh -c takes the argument after the script as $0 and the rest as "$@", so paths reach the
    // program without further quoting. exec replaces the shell, which makes r.status the program's
    // own.
    CommandResult r = run_command({"/bin/sh", "-c", ignore + "ulimit -f 8 && exec \"$0\" \"$@\"", LIBC_COMPARE_EXE,
                                   "--all", "--format", "html", "-o", out, glibc_path, fixture_path("variant.txt")});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(contains(r.err, out + ": write error: File too large")) << r.err;
    EXPECT_EQ(test_support::read_file(out), "precious\n");
    // The folder must hold the old file and nothing else. The loop catches a leftover temporary
    // file, and the count also fails if the old file itself is gone.
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().string(), out) << "left behind";
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

// Runs the test for false and for true. There is no naming function, so the two are numbered 0 and
// 1.
INSTANTIATE_TEST_SUITE_P(SignalIgnoredOrNot, CliFileSizeLimit, ::testing::Bool());

// The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the file
// type that st_mode also holds. A failed stat is recorded as a failure and gives 0, since st
// starts zeroed; ASSERT_EQ could not be used in a function that returns a value.
mode_t file_mode(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(Cli, ReplacingAFileThroughASymlinkKeepsTheLinkAndThePermissions)
{
    TempDir dir;
    const std::string target = dir.write("target.txt", "old\n");
    // 0640 is not the 0644 that a new file gets under the common umask 022, so there a file made
    // afresh without copying the old mode would be noticed.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    const std::string link = dir.path() + "/link.txt";
    // The link holds a relative name, which the system resolves against the link's own folder and
    // not the working directory. Renaming a new file onto the link's path would replace the link
    // itself, so the program has to find the target first.
    ASSERT_EQ(symlink("target.txt", link.c_str()), 0);
    CommandResult r = compare({"-o", link, glibc_path, "again=" + glibc_path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(contains(test_support::read_file(target), "total: 0 of 350 rows differ"));
    EXPECT_EQ(file_mode(target), 0640u);
}

TEST(Cli, ANewOutputFileGetsTheUmaskedDefaultMode)
{
    TempDir dir;
    const std::string out = dir.path() + "/new.txt";
    // umask() can only report the mask by setting one, so it is set to 0 for a moment and put back
    // before the program starts, which inherits it.
    const mode_t mask = umask(0);
    umask(mask);
    CommandResult r = compare({"-o", out, glibc_path, "again=" + glibc_path});
    EXPECT_EQ(r.status, 0) << r.err;
    // With the mask 022 this is 0666 & ~022 = 0644. A temporary file made by mkstemp starts as
    // 0600, so its mode would have to be widened before it takes the final name.
    EXPECT_EQ(file_mode(out), 0666u & ~mask);
}

// The path names the program's own standard output, so the report must turn up in r.out although
// -o was given.
TEST(Cli, OutputToAnotherKindOfFileIsWrittenDirectly)
{
    CommandResult r = compare({"-o", "/dev/stdout", glibc_path, "again=" + glibc_path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "total: 0 of 350 rows differ")) << r.out;
}

TEST(Cli, WriteErrorOnStandardOutputIsTrouble)
{
    // /dev/full can be opened for writing, but each write to it fails for lack of space. The error
    // thus comes only when the report is written, past any check made on opening.
    CommandResult r = compare({"-o", "/dev/full", glibc_path, "again=" + glibc_path});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "/dev/full: write error")) << r.err;
}

// Hostile inputs: the tool neither crashes nor drops a line of them. Each is made by the test that
// uses it, not when the program starts: every test runs as a process of its own, and building the
// multi-megabyte input at start-up cost each of them 40 ms.
struct BadInput {
    // Names the case in the test's suffix and in failure messages.
    const char* name;
    // A plain function pointer, so the lambdas in the table must capture nothing.
    std::string (*bytes)();
};

// The fixed seed gives the same bytes in each run, and the standard fixes the sequence of mt19937,
// so a failure can be repeated on another machine. Each byte is the low eight bits of one draw.
std::string random_bytes(std::size_t n)
{
    std::mt19937 rng(3);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng() & 0xff);
    return s;
}

// Puts a carriage return before each line feed: "a\nb" becomes "a\r\nb". The text must have plain
// line feeds to begin with, as a line already ending in CRLF would get a second carriage return.
std::string crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class CliBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(CliBadInput, EveryLineComesBackInTheJson)
{
    TempDir dir;
    const std::string bytes = GetParam().bytes();
    const std::string bad = dir.write("bad.txt", bytes);
    // For these formats only a normal end is asked for: 0 or 1 are both fine, while a crash or a
    // refusal is not. The content is checked through JSON, the one format here that can be read
    // back exactly.
    for (const char* format : {"text", "markdown", "html"}) {
        CommandResult r = compare({"--format", format, "--all", glibc_path, bad});
        EXPECT_TRUE(r.status == 0 || r.status == 1) << format << ": status " << r.status << " " << r.err;
    }
    CommandResult r = compare({"--format", "json", glibc_path, bad});
    ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status << " " << r.err;
    nlohmann::json doc = nlohmann::json::parse(r.out);
    std::vector<std::string> restored;
    // Collects the second column, which is the bad file. A null means that the file has no line
    // for that row, so it is skipped and does not count as an empty line.
    for (const auto& row : doc["rows"]) {
        const auto& v = row["values"][1];
        if (!v.is_null())
            restored.push_back(libc_compare::from_json_text(v.get<std::string>(),
                                                            row.contains("latin1") && row["latin1"][1].get<bool>()));
    }
    // The expected lines come from splitting the same bytes directly. The comparison also fixes
    // their order, so rows must follow the order of the file.
    libc_compare::Transcript expected = libc_compare::split_transcript(bytes);
    EXPECT_EQ(restored.size(), expected.lines.size());
    // Compared inside EXPECT_TRUE so that a failure does not print both lists, one of which can
    // hold a line of 4 MiB.
    EXPECT_TRUE(restored == libc_compare::line_strings(expected)) << "lines lost, changed or reordered";
    EXPECT_EQ(doc["ends_with_newline"][1].get<bool>(), expected.ends_with_newline);
}

// The s suffix on the first literal keeps its length; as a plain C string it would end at the
// first NUL. The long line has 4 << 20 = 4194304 characters and stands between two lines of the
// probe, since a file with no such line would be refused outright.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CliBadInput,
    // Empty files, blank ones and random bytes are refused as not transcripts (test_cli_ci.cpp).
    ::testing::Values(BadInput{"nul_bytes", [] { return "atoi=0\n\0\0\0\n%c s=     0x123xyz   n=1 c=\0\n"s; }},
                      BadInput{"crlf", [] { return crlf(fixture("glibc.txt")); }},
                      BadInput{"no_final_newline",
                               [] { return fixture("glibc.txt").substr(0, fixture("glibc.txt").size() - 1); }},
                      BadInput{"multi_megabyte_line",
                               [] { return "atoi=0\n" + std::string(4 << 20, 'y') + "\nprint %d 128 = 128\n"; }},
                      BadInput{"truncated", [] { return fixture("glibc.txt").substr(0, 9001); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Files that are not transcripts of the probe are refused, naming the file, whether alone, first or
// second, and nothing is written to standard output (the libc-compare binary once gave 65 MB).
struct NotATranscript {
    // Names the case. The message beside it starts right after the file's path in the error text.
    const char* name;
    std::string bytes;  // empty name of a file to read instead: see path below
    std::string message;
};

void PrintTo(const NotATranscript& c, std::ostream* os) { *os << c.name; }

class CliNotATranscript : public ::testing::TestWithParam<NotATranscript> {};

TEST_P(CliNotATranscript, IsRefusedNamingTheFile)
{
    TempDir dir;
    // The text "@binary" picks the program's own executable as the input. Any other value, the
    // empty one included, is written to bad.txt as it stands.
    const std::string bad = GetParam().bytes == "@binary" ? std::string(LIBC_COMPARE_EXE)
                                                          : dir.write("bad.txt", GetParam().bytes);
    // The file is tried alone, first, second and with JSON output, so that the refusal depends
    // neither on its place nor on the format.
    const std::vector<std::vector<std::string>> runs = {
        {bad}, {bad, glibc_path}, {glibc_path, bad}, {"--format", "json", glibc_path, bad}};
    for (const auto& args : runs) {
        CommandResult r = compare(args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(contains(r.err, "libc-compare: " + bad + ": " + GetParam().message)) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// The wording differs with the reason: empty, blank, binary, or text without a single line of the
// probe. The last two cases differ in number, "none of its 3 lines" against "its one line".
INSTANTIATE_TEST_SUITE_P(
    Inputs, CliNotATranscript,
    ::testing::Values(
        NotATranscript{"empty", "", "is empty, not a transcript of libc-probe"},
        NotATranscript{"only_newlines", std::string(1000, '\n'), "has only blank lines, not a transcript of libc-probe"},
        NotATranscript{"random_bytes", random_bytes(20000), "a binary file, not a transcript of libc-probe"},
        // It holds the line table: a few of its lines start as the probe's do.
        NotATranscript{"the_tool_itself", "@binary", "a binary file, not a transcript of libc-probe"},
        NotATranscript{"another_programs_output",
                       "total 8\ndrwxr-xr-x 2 root root 4096 Dec 23 14:40 .\n-rw-r--r-- 1 root root 0 a.txt\n",
                       "not a transcript of libc-probe (none of its 3 lines is a line of the probe)"},
        NotATranscript{"one_line_of_prose", "hello\n",
                       "not a transcript of libc-probe (its one line is not a line of the probe)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The line ends alone do not make rows differ: the status stays 0 and the difference is told in a
// note, which calls the file by its column name "dos".
TEST(Cli, CrlfTranscriptComparesEqualOnContentWithANote)
{
    TempDir dir;
    const std::string dos = dir.write("dos.txt", crlf(fixture("glibc.txt")));
    CommandResult r = compare({glibc_path, dos});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.err, "libc-compare: note: dos: lines end in CRLF")) << r.err;
    EXPECT_TRUE(contains(r.out, "total: 0 of 350 rows differ")) << r.out;
}

TEST(Cli, AMissingFinalNewlineIsADifference)
{
    TempDir dir;
    std::string text = fixture("glibc.txt");
    // Takes off exactly one character, the final line feed, so the last line keeps its text.
    // Unlike CRLF line ends, this alone is enough for status 1.
    const std::string cut = dir.write("cut.txt", text.substr(0, text.size() - 1));
    CommandResult r = compare({glibc_path, cut});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains(r.err, "libc-compare: note: cut: no newline at end of file")) << r.err;
}

}  // namespace
