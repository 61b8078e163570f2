// End-to-end tests of what a library's CI uses: one transcript judged alone, transcripts cut short,
// notes on standard error, baselines, standard input and the messages around them.
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

using test_support::CommandResult;
using test_support::sample;
using test_support::sample_path;
using test_support::run_command;
using test_support::TempDir;

using test_support::compare;
using test_support::contains;

namespace {

// Without NAME= the columns are called glibc-x86_64 and dietlibc-x86_64, after these files. The
// expected outputs below rely on those names.
const std::string glibc = sample_path("libraries/glibc-x86_64.txt");
const std::string dietlibc = sample_path("libraries/dietlibc-x86_64.txt");

// The text with line `from` (whole) replaced by `to`; the line must be there.
std::string replace_line(std::string text, const std::string& from, const std::string& to)
{
    // The line feeds on both sides make sure that a whole line matches: "atoi=0" does not match
    // inside "atoi=01". For the same reason the very first line of a text cannot be replaced. Only
    // the first match is changed.
    const std::size_t at = text.find("\n" + from + "\n");
    EXPECT_NE(at, std::string::npos) << from;
    // at + 1 steps over the line feed in front, and the one behind is not part of the length
    // replaced, so both stay. If the line is missing, the failure is already recorded and the text
    // is returned unchanged.
    return at == std::string::npos ? text : text.replace(at + 1, from.size(), to);
}

// The first `lines` lines of a text.
std::vector<std::string> lines_of(const std::string& text)
{
    // getline drops the line feeds, and one at the very end adds no empty line: "a\nb\n" gives two
    // lines.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string first_lines(const std::string& text, int lines)
{
    // end is always the start of the next line. For "a\nb\nc\n" and 2 lines it goes from 0 to 2 to
    // 4, which gives "a\nb\n". The text must have at least that many line feeds, since a failed
    // search would wrap end round to 0.
    std::size_t end = 0;
    for (int k = 0; k < lines; ++k)
        end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

TEST(CliAlone, OneTranscriptIsJudgedOnItsOwn)
{
    // The transcript has violations, yet the status is 0: when judged alone they are only
    // reported, unless --fail-on=violations asks for more.
    CommandResult r = compare({dietlibc});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(contains(r.out, "libc-compare: 1 library: dietlibc-x86_64\njudged on its own against C17/POSIX"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "scans: 16 rows, 4 violations, 1 undefined call")) << r.out;
    // Its violations, and its undefined calls with what it answered.
    for (const char* row : {"  326  #x    =:  [0xf867] !", "  338  %2d    [s=     -123xyz    n=1 i=-12] !",
                            "  336  %0d    [s=     123xyz     n=0 i=0] ?"})
        EXPECT_TRUE(contains(r.out, row)) << row << "\n" << r.out;
    EXPECT_TRUE(contains(r.out, "summary of dietlibc-x86_64\n  violations       5\n  undefined calls  8")) << r.out;
    EXPECT_TRUE(contains(r.out, "total: 350 rows, 5 violations, 8 undefined calls")) << r.out;

    // Each case is a command line and the status that --fail-on=violations must give it.
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // The last two cases compare the same two files and differ only in --only, so the status must
    // depend on the chosen column alone and not on violations in the one left out.
    for (const Case& c : {Case{{"--fail-on=violations", dietlibc}, 1}, Case{{"--fail-on=violations", glibc}, 0},
                          Case{{"--strict-c", "--fail-on=violations", dietlibc}, 1},
                          Case{{"--only", "dietlibc-x86_64", "--fail-on=violations", glibc, dietlibc}, 1},
                          Case{{"--only", "glibc-x86_64", "--fail-on=violations", glibc, dietlibc}, 0}}) {
        CommandResult run = compare(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.front() << " " << c.args.back() << "\n" << run.err;
    }
    CommandResult json = compare({"--format", "json", dietlibc});
    ASSERT_EQ(json.status, 0) << json.err;
    nlohmann::json doc = nlohmann::json::parse(json.out);
    // Braces round a single string build a JSON array of one element, so "libraries" must be an
    // array even for one transcript.
    EXPECT_EQ(doc["libraries"], nlohmann::json{"dietlibc-x86_64"});
    EXPECT_EQ(doc["summary"]["dietlibc-x86_64"]["violations"], 5);
    // The strict reading finds 3 violations where the default finds 5, so the choice of reading
    // changes the verdict on the same lines. As some remain, the strict case in the loop above
    // still fails.
    CommandResult strict = compare({"--strict-c", dietlibc});
    EXPECT_TRUE(contains(strict.out, "total: 350 rows, 3 violations")) << strict.out;
}

// A fixed line left out is a violation in a transcript judged alone, as it is beside another.
TEST(CliAlone, AFixedLineLeftOutIsAViolation)
{
    TempDir dir;
    std::string text = sample("libraries/glibc-x86_64.txt");
    // The search includes the line feed in front so that it finds a whole line, and + 1 leaves
    // that line feed in place. Seven characters go: the six of atoi=0 and its own line feed.
    text.erase(text.find("\natoi=0\n") + 1, std::string("atoi=0\n").size());
    const std::string gap = dir.write("gap.txt", text);
    CommandResult r = compare({gap});
    // The lines after the gap are all there, so row 257 was left out and not cut off. It is shown
    // as "(none)" with the mark of a violation, and the total still counts 350 rows.
    EXPECT_TRUE(contains(r.out, "  257  atoi=  (none) !")) << r.out;
    EXPECT_TRUE(contains(r.out, "total: 350 rows, 1 violation,")) << r.out;
}

// Rows after the end of a transcript cut short are missing, counted apart, never violations: a
// glibc transcript cut at line 300 was once counted as 46 violations.
TEST(CliCutShort, RowsAfterTheEndAreMissingNotViolated)
{
    TempDir dir;
    const std::string cut = dir.write("cut.txt", first_lines(sample("libraries/glibc-x86_64.txt"), 300));
    // The same must hold with another transcript beside it and without one. Rows 301 to 350 are
    // lost, which makes the 50 missing rows.
    for (const std::vector<std::string>& args : {std::vector<std::string>{glibc, cut}, std::vector<std::string>{cut}}) {
        CommandResult r = compare(args);
        EXPECT_TRUE(contains(r.out, ", 0 violations")) << r.out;
        EXPECT_TRUE(contains(r.out, "  cut: 50 rows missing (the transcript ends at row 300), not judged")) << r.out;
        EXPECT_TRUE(contains(r.err, "libc-compare: warning: cut: stops before row 301")) << r.err;
        // args is const, so a copy gets the option put in front. The status must be 0 even beside
        // the full transcript, where rows do differ: with --fail-on=violations missing rows do not
        // count against a library.
        CommandResult failing = compare([&] {
            auto a = args;
            a.insert(a.begin(), "--fail-on=violations");
            return a;
        }());
        EXPECT_EQ(failing.status, 0) << failing.out;
    }
    CommandResult beside = compare({glibc, cut});
    // A row after the end reads "(missing)", unlike the "(none)" of a line left out in the middle.
    EXPECT_TRUE(contains(beside.out, "  301  10d  =:   [      1945]    (missing)")) << beside.out;
    CommandResult json = compare({"--format", "json", glibc, cut});
    nlohmann::json doc = nlohmann::json::parse(json.out);
    EXPECT_EQ(doc["summary"]["cut"]["violations"], 0);
    EXPECT_EQ(doc["summary"]["cut"]["missing"], 50);
    // A violation before the end still counts.
    const std::string wrong = dir.write("wrong.txt", replace_line(first_lines(sample("libraries/glibc-x86_64.txt"), 300),
                                                                  "atoi=0", "atoi=7"));
    CommandResult violated = compare({"--fail-on=violations", wrong});
    EXPECT_EQ(violated.status, 1);
    EXPECT_TRUE(contains(violated.out, "total: 300 rows, 1 violation,")) << violated.out;
}

// Notes and warnings go to standard error in every format, with -o or without, and never to the output.
TEST(CliNotes, GoToStandardErrorInEveryFormat)
{
    TempDir dir;
    const std::string text = sample("libraries/glibc-x86_64.txt");
    const std::string cut = dir.write("cut.txt", first_lines(text, 300));
    std::string crlf;
    for (char ch : text)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    const std::string dos = dir.write("dos.txt", crlf);
    for (const char* format : {"text", "json", "markdown", "html", "junit"})
        for (bool to_file : {false, true}) {
            std::vector<std::string> args = {"--format", format, glibc, cut, dos};
            const std::string out = dir.path() + "/out";
            if (to_file)
                args.insert(args.begin(), {"-o", out});
            CommandResult r = compare(args);
            const std::string shown = std::string(format) + (to_file ? " -o" : "");
            // The status is 1 because the cut file lacks rows that the others have. The messages
            // themselves do not decide it.
            EXPECT_EQ(r.status, 1) << shown << ": " << r.err;
            EXPECT_TRUE(contains(r.err, "libc-compare: warning: cut: stops before row 301")) << shown << ": " << r.err;
            EXPECT_TRUE(contains(r.err, "libc-compare: note: dos: lines end in CRLF")) << shown << ": " << r.err;
            if (std::string(format) == "text") {
                // The report is looked for where this run put it: in the file with -o, otherwise
                // on standard output.
                EXPECT_FALSE(contains(to_file ? test_support::read_file(out) : r.out, "warning:")) << shown;
            }
        }
}

// Write a baseline, then compare a transcript with one violation fixed and one new.
TEST(CliBaseline, RoundTripGivesNewKnownAndFixed)
{
    TempDir dir;
    const std::string baseline = dir.path() + "/baseline.json";
    // Writing a baseline succeeds although there are violations. The five recorded here are the
    // base for the counts further down.
    CommandResult written = compare({"--write-baseline", baseline, dietlibc});
    ASSERT_EQ(written.status, 0) << written.err;
    nlohmann::json doc = nlohmann::json::parse(test_support::read_file(baseline));
    EXPECT_EQ(doc["baseline_version"], 1);
    EXPECT_EQ(doc["probe"], "libc-probe");
    EXPECT_EQ(doc["reading"], "posix");
    ASSERT_EQ(doc["violations"].size(), 5u);
    // Keyed by library and call; no row number, which moves when the table changes.
    EXPECT_EQ(doc["violations"][0],
              (nlohmann::json{{"library", "dietlibc-x86_64"},
                              {"label", "#x    =:"},
                              {"call", "printf(\"#x    =:%#x:\\n\", -1945)"},
                              {"written", "#x    =:0xf867:"}}));

    std::string text = sample("libraries/dietlibc-x86_64.txt");
    // The input -123 is read as hex, so the right value is -0x123, which in 32 bits is 0x100000000
    // - 0x123 = 0xfffffedd. The sample holds 123, without the sign.
    text = replace_line(text, "%x s=     -123xyz     n=1 i=123", "%x s=     -123xyz     n=1 i=fffffedd");  // fixed
    // This file has 4 of the 5 recorded violations. The next one changes atoi=0 as well, which
    // makes 4 known and 1 new.
    const std::string fixed_only = dir.write("fixed.txt", text);
    const std::string with_new = dir.write("new.txt", replace_line(text, "atoi=0", "atoi=7"));  // new

    // The file is called new.txt, so the column must be given the library's name: the baseline
    // finds its entries by that name, and the column would otherwise be "new".
    CommandResult r = compare({"--baseline", baseline, "--fail-on=violations", "dietlibc-x86_64=" + with_new});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.out, "against baseline " + baseline + ": 1 new, 4 known, 1 fixed\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "  new:   dietlibc-x86_64, row 257 'atoi=': wrote [atoi=7]")) << r.out;
    EXPECT_TRUE(contains(r.out, "  known: dietlibc-x86_64, row 338 '%2d'")) << r.out;
    EXPECT_TRUE(contains(r.out, "  fixed: dietlibc-x86_64, row 332 '%x'")) << r.out;

    // Only new violations fail; a fixed one is reported and passes.
    CommandResult passing = compare({"--baseline", baseline, "--fail-on=violations", "dietlibc-x86_64=" + fixed_only});
    EXPECT_EQ(passing.status, 0) << passing.out;
    EXPECT_TRUE(contains(passing.out, ": 0 new, 4 known, 1 fixed")) << passing.out;
    // Without the baseline the known ones fail as before; another name is another library.
    EXPECT_EQ(compare({"--fail-on=violations", "dietlibc-x86_64=" + fixed_only}).status, 1);
    // Under a name the baseline does not know, all 4 remaining violations are new. The 5 recorded
    // ones are neither known nor fixed but not judged, because their library is not in the run;
    // calling them fixed would be a false success.
    CommandResult renamed = compare({"--baseline", baseline, "--fail-on=violations", "other=" + fixed_only});
    EXPECT_EQ(renamed.status, 1);
    EXPECT_TRUE(contains(renamed.out, ": 4 new, 0 known, 0 fixed, 5 not judged")) << renamed.out;
    EXPECT_TRUE(contains(renamed.out, "not judged: dietlibc-x86_64, row 326 '#x    =:': the library is not compared"))
        << renamed.out;
    // In other formats the report goes to standard error.
    CommandResult json = compare({"--format", "json", "--baseline", baseline, "dietlibc-x86_64=" + with_new});
    // Standard output must remain one valid JSON document, so the report cannot be mixed into it.
    // accept() only tests the syntax and does not throw.
    EXPECT_TRUE(contains(json.err, ": 1 new, 4 known, 1 fixed")) << json.err;
    EXPECT_TRUE(nlohmann::json::accept(json.out)) << json.out.substr(0, 200);
}

// The baseline's report wraps at the text's width as the rest of the text does: no line wider than it
// but a name or value that is wider alone, and nothing lost.
TEST(CliBaseline, ReportWrapsAtTheTextsWidth)
{
    TempDir dir;
    const std::string baseline = dir.path() + "/baseline.json";
    ASSERT_EQ(compare({"--write-baseline", baseline, dietlibc}).status, 0);
    std::string text = sample("libraries/dietlibc-x86_64.txt");
    text = replace_line(text, "%x s=     -123xyz     n=1 i=123", "%x s=     -123xyz     n=1 i=fffffedd");
    const std::string with_new = dir.write("new.txt", replace_line(text, "atoi=0", "atoi=7"));
    // Runs the same comparison at a given width and returns the lines of the baseline's report
    // alone, from its heading to the next blank line. If no blank line follows, the count is
    // larger than the text and substr takes all that is left.
    auto report_of = [&](const std::string& width) {
        const CommandResult r = compare({"--width", width, "--baseline", baseline, "dietlibc-x86_64=" + with_new});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::size_t start = r.out.find("against baseline");
        EXPECT_NE(start, std::string::npos) << r.out;
        return lines_of(r.out.substr(start, r.out.find("\n\n", start) - start));
    };
    // Width 0 means no wrapping, so each finding has one line and the report has 1 + 5 + 1 = 7.
    // This is the reference for what the narrow report must still contain.
    const std::vector<std::string> wide = report_of("0");
    ASSERT_EQ(wide.size(), 1u + 5u + 1u) << "the heading, 1 new and 4 known, 1 fixed";
    const std::size_t width = 40;
    const std::vector<std::string> narrow = report_of(std::to_string(width));
    // Makes sure that 40 columns really force a wrap; otherwise the checks below would pass
    // without testing anything.
    EXPECT_GT(narrow.size(), wide.size());
    std::string joined_wide, joined_narrow;
    for (const std::string& line : narrow) {
        const std::string words = line.substr(line.find_first_not_of(' '));
        // The indentation counts towards the width. A longer line is allowed only if it is a
        // single word, which has no blank to break at.
        EXPECT_TRUE(line.size() <= width || words.find(' ') == std::string::npos) << "[" << line << "]";
        joined_narrow += " " + words;
    }
    for (const std::string& line : wide)
        joined_wide += " " + line.substr(line.find_first_not_of(' '));
    // std::unique with this test keeps one blank of each run, so "a   b" becomes "a b". Padding
    // inside a value may be split or shortened at a line break, so the two reports are compared by
    // their words and order, not by the number of blanks.
    auto squeezed = [](std::string s) {
        s.erase(std::unique(s.begin(), s.end(), [](char a, char b) { return a == ' ' && b == ' '; }), s.end());
        return s;
    };
    EXPECT_EQ(squeezed(joined_narrow), squeezed(joined_wide));
    // rfind with position 0 looks only at the start of the line, so this finds the first line of
    // the new finding.
    const auto found = std::find_if(narrow.begin(), narrow.end(),
                                    [](const std::string& line) { return line.rfind("  new:", 0) == 0; });
    // An ASSERT, because the next check reads the line after the one found and there has to be
    // one.
    ASSERT_TRUE(found != narrow.end() && found + 1 != narrow.end());
    EXPECT_EQ(found[1].rfind("    ", 0), 0u) << "a finding's continuation hangs under it: " << found[1];
}

// A baseline file that must be refused. The options are put in front of the common arguments, and
// the message is the part that follows the file's path.
struct BadBaseline {
    const char* name;
    std::string bytes;
    std::vector<std::string> options;
    std::string message;
};

// Lets GoogleTest show a case by its name instead of its bytes.
void PrintTo(const BadBaseline& c, std::ostream* os) { *os << c.name; }

// A baseline of extended transcripts names that probe, holds against them, and is refused beside the
// first probe's transcripts (whose calls it cannot name).
TEST(CliBaseline, ExtendedTranscriptsGiveAnExtendedBaseline)
{
    TempDir dir;
    const std::string baseline = dir.path() + "/extended.json";
    const std::string extended = sample_path("extended/dietlibc-x86_64.extended.txt");
    CommandResult written = compare({"--write-baseline", baseline, extended});
    ASSERT_EQ(written.status, 0) << written.err;
    nlohmann::json doc = nlohmann::json::parse(test_support::read_file(baseline));
    EXPECT_EQ(doc["probe"], "libc-probe-extended");
    // With no violations recorded, the run below would report 0 new and 0 known and prove nothing.
    ASSERT_FALSE(doc["violations"].empty());

    CommandResult again = compare({"--baseline", baseline, "--fail-on=violations", extended});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    // The expected count is taken from the baseline just written, so this test need not change
    // when the extended sample does; what matters is that each recorded violation is found again.
    EXPECT_TRUE(contains(again.out, ": 0 new, " + std::to_string(doc["violations"].size()) + " known, 0 fixed"))
        << again.out;

    // The entries could not be matched with the calls of the other probe. The run has to stop with
    // status 2, or each of them might pass for fixed.
    CommandResult first = compare({"--baseline", baseline, dietlibc});
    EXPECT_EQ(first.status, 2) << first.out;
    EXPECT_TRUE(contains(first.err, "a baseline of probe \"libc-probe-extended\", not libc-probe")) << first.err;
}


class CliBadBaseline : public ::testing::TestWithParam<BadBaseline> {};

// dietlibc has violations, so a program that ignored the bad baseline would end with status 1.
// Status 2 with no output shows that the file was refused before any report was made.
TEST_P(CliBadBaseline, IsTroubleNamingTheFile)
{
    TempDir dir;
    const std::string path = dir.write("b.json", GetParam().bytes);
    std::vector<std::string> args = GetParam().options;
    args.insert(args.end(), {"--baseline", path, "--fail-on=violations", dietlibc});
    CommandResult r = compare(args);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(contains(r.err, "libc-compare: --baseline " + path + ": " + GetParam().message)) << r.err;
    EXPECT_EQ(r.out, "");
}

// Apart from the first three, each file is a well-formed baseline with a single thing wrong, so
// the message can only be about that. The two readings are tested both ways round, and each
// message names the option to add or drop. Violations are numbered from 1 in messages, hence
// "violation 1" for the first entry.
INSTANTIATE_TEST_SUITE_P(
    Files, CliBadBaseline,
    ::testing::Values(
        BadBaseline{"not_json", "baseline_version: 1\n", {}, "not JSON"},
        BadBaseline{"empty", "", {}, "not JSON"},
        BadBaseline{"not_a_baseline", "{\"schema_version\": 2}", {}, "not a baseline (no baseline_version)"},
        BadBaseline{"newer_version",
                    R"({"baseline_version": 2, "probe": "libc-probe", "reading": "posix", "violations": []})", {},
                    "baseline_version 2, this libc-compare reads 1"},
        BadBaseline{"other_probe",
                    R"({"baseline_version": 1, "probe": "other", "reading": "posix", "violations": []})", {},
                    "a baseline of probe \"other\", not libc-probe"},
        BadBaseline{"strict_baseline_posix_run",
                    R"({"baseline_version": 1, "probe": "libc-probe", "reading": "strict-c", "violations": []})", {},
                    "written under reading \"strict-c\", this run reads posix (add --strict-c)"},
        BadBaseline{"posix_baseline_strict_run",
                    R"({"baseline_version": 1, "probe": "libc-probe", "reading": "posix", "violations": []})",
                    {"--strict-c"}, "written under reading \"posix\", this run reads strict-c (drop --strict-c)"},
        BadBaseline{"violation_without_call",
                    R"({"baseline_version": 1, "probe": "libc-probe", "reading": "posix",
                        "violations": [{"library": "x", "label": "atoi="}]})",
                    {}, "violation 1 has no text \"call\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Both directions are covered: a baseline that cannot be read and one that cannot be written.
TEST(CliBaseline, MissingOrUnwritableFilesAreTrouble)
{
    TempDir dir;
    CommandResult missing = compare({"--baseline", dir.path() + "/absent.json", dietlibc});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(contains(missing.err, "--baseline " + dir.path() + "/absent.json: cannot open: No such file"))
        << missing.err;
    // Refused before anything is written: an existing -o file stays as it was.
    const std::string out = dir.write("out.txt", "old\n");
    CommandResult unwritable = compare({"-o", out, "--write-baseline", dir.path() + "/no/such/b.json", dietlibc});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_TRUE(contains(unwritable.err, "--write-baseline " + dir.path() + "/no/such/b.json: cannot write"))
        << unwritable.err;
    EXPECT_EQ(test_support::read_file(out), "old\n");
}

// Checks the wording for one and for many: "1 call changes its result" but "101 calls change their
// result". Of the 101, 95 differ only as the locale allows, which leaves 6 others.
TEST(CliMessages, SayWhatIsMeant)
{
    CommandResult many = compare({"--from", "glibc-x86_64", "--to", "dietlibc-x86_64", glibc, dietlibc});
    EXPECT_TRUE(contains(many.out, ": 101 calls change their result (95 only as the locale allows, summarised)\n"))
        << many.out;
    CommandResult one = compare({"--from", "glibc-x86_64", "--to", "musl-x86_64", glibc,
                                 sample_path("libraries/musl-x86_64.txt")});
    EXPECT_TRUE(contains(one.out, ": 1 call changes its result\n")) << one.out;

    // A group must be given by its full name: "scan" is not taken for "scans". The message lists
    // the valid names so that the user can correct it.
    CommandResult group = compare({"--group", "scan", glibc});
    EXPECT_EQ(group.status, 2);
    EXPECT_TRUE(contains(group.err, "--group scan: no such group (groups: classification, parse, string conversions, "
                                    "integer conversions, scans, radix round trip, other)"))
        << group.err;

    // The real reason a file cannot be written, not the temporary file's (it once said "No such
    // file or directory": /proc has no room for one).
    CommandResult proc = compare({"-o", "/proc/version", glibc});
    EXPECT_EQ(proc.status, 2);
    // Only the start of the message is fixed, since the system's reason can depend on the user's
    // rights. What it must not be is checked on the next line.
    EXPECT_TRUE(contains(proc.err, "libc-compare: /proc/version: ")) << proc.err;
    EXPECT_FALSE(contains(proc.err, "No such file or directory")) << proc.err;
}

TEST(CliStandardInput, DashIsStandardInputAndStandardOutput)
{
    // sh -c puts the program in $0 and the transcript in $1, so the same file is given as an
    // argument and fed to standard input. Two equal columns are expected, the second named "stdin"
    // for want of a file name.
    CommandResult r = run_command({"/bin/sh", "-c", "exec \"$0\" \"$@\" < \"$1\"", LIBC_COMPARE_EXE, glibc, "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "libc-compare: 2 libraries: glibc-x86_64, stdin")) << r.out;
    EXPECT_TRUE(contains(r.out, "total: 0 of 350 rows differ")) << r.out;
    // "-o -" stands in the script and not among the arguments, so $1 is still the transcript.
    // NAME= works for "-" as it does for a file.
    CommandResult named = run_command({"/bin/sh", "-c", "exec \"$0\" -o - \"$@\" < \"$1\"", LIBC_COMPARE_EXE,
                                       dietlibc, "mine=-"});
    EXPECT_TRUE(contains(named.out, "libc-compare: 2 libraries: dietlibc-x86_64, mine")) << named.out;
    // Standard input can be read only once, so a second "-" would find it at its end. It is
    // refused as a mistake in the arguments and not reported as an empty transcript.
    CommandResult twice = run_command({"/bin/sh", "-c", "exec \"$0\" - - < \"$1\"", LIBC_COMPARE_EXE, glibc});
    EXPECT_EQ(twice.status, 2);
    EXPECT_TRUE(contains(twice.err, "standard input ('-') is given twice")) << twice.err;
    CommandResult empty = run_command({"/bin/sh", "-c", "exec \"$0\" - < /dev/null", LIBC_COMPARE_EXE});
    EXPECT_EQ(empty.status, 2);
    // The message says "standard input" where it would otherwise give a path, since "-" alone
    // would tell the user little.
    EXPECT_TRUE(contains(empty.err, "libc-compare: standard input: is empty")) << empty.err;
}

}  // namespace
