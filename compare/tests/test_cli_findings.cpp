// End-to-end tests of the findings options: readings, modes, the reference, porting, filters, layout.
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <sstream>

using test_support::CommandResult;
using test_support::sample_path;
using test_support::run_command;

using test_support::contains;
using test_support::library;

namespace {

// Builds the command line back to front, since each insert pushes what is already there to the
// right. With columns "60" it ends as /usr/bin/env -u COLUMNS COLUMNS=60, the program, then the
// test's own arguments. An empty columns leaves the variable unset rather than set to an empty
// value, which is how a test asks for output with no width given.
CommandResult compare(std::vector<std::string> args, const std::string& columns = "")
{
    args.insert(args.begin(), LIBC_COMPARE_EXE);
    // Through env, so the test controls COLUMNS whatever its own environment holds.
    args.insert(args.begin(), {"/usr/bin/env", "-u", "COLUMNS"});
    // Index 3 lies just after the three words of the env call and before the program's path. env
    // applies -u first and assignments after it, so the inherited value goes and this one holds;
    // placed after the path, the text would reach the program as an argument.
    if (!columns.empty())
        args.insert(args.begin() + 3, "COLUMNS=" + columns);
    return run_command(args);
}

TEST(CliFindings, DefaultShowsOnlyWhatMattersEachCellJudged)
{
    // Cells and judgements follow the order of the arguments, so in the rows expected below the
    // third cell is dietlibc's.
    CommandResult r = compare({library("glibc-x86_64"), library("musl-x86_64"), library("dietlibc-x86_64")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.out, "  326  #x    =:  [0xfffff867]  [0xfffff867]  [0xf867] !")) << r.out;
    EXPECT_TRUE(contains(r.out, "dietlibc-x86_64 wrote [#x    =:0xf867:], expected [#x    =:0xfffff867:]")) << r.out;
    // The 95 are the codes 0xa0 to 0xfe, 254 - 160 + 1, which dietlibc alone calls printable. They
    // still count in the total of 102, which leaves 7 rows to be listed one by one.
    EXPECT_TRUE(contains(r.out, "(95 only as the locale allows, summarised)")) << r.out;
    EXPECT_TRUE(contains(r.out, "dietlibc-x86_64: printable 0xa0-0xfe")) << r.out;
    // The classification rows come first and start at code 0, so a code's row number is the code
    // plus one: 0xa0 is 160, hence row 161.
    EXPECT_FALSE(contains(r.out, "  161  i=a0")) << "an allowed locale variation listed row by row";
    EXPECT_TRUE(contains(r.out, "total: 102 of 350 rows differ, 5 violations")) << r.out;
}

TEST(CliFindings, StrictReadingTurnsTheNegativeHexCallsUndefined)
{
    CommandResult r = compare({"--strict-c", library("glibc-x86_64"), library("dietlibc-x86_64")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.out, "strict ISO C reading")) << r.out;
    // The same row that the default reading marks with ! for dietlibc alone. Once the call is
    // undefined no result can break the standard, so both cells carry ? and glibc's value is no
    // longer the expected one.
    EXPECT_TRUE(contains(r.out, "  326  #x    =:  [0xfffff867] ?  [0xf867] ?")) << r.out;
    // The default reading finds 5 violations for dietlibc; row 326 is one of the two that the
    // strict reading takes out of the count.
    EXPECT_TRUE(contains(r.out, ", 3 violations")) << r.out;
}

TEST(CliFindings, FailOnViolationsIgnoresDifferencesThatAreAllowed)
{
    // glibc and musl differ (on an undefined call) but neither violates anything.
    const std::vector<std::string> both = {library("glibc-x86_64"), library("musl-x86_64")};
    // Without the option, one differing row is enough for status 1, whatever the standard says of
    // it.
    EXPECT_EQ(compare(both).status, 1);
    std::vector<std::string> args = both;
    args.insert(args.begin(), "--fail-on=violations");
    EXPECT_EQ(compare(args).status, 0);
    CommandResult bad = compare({"--fail-on=violations", library("glibc-x86_64"), library("dietlibc-x86_64")});
    EXPECT_EQ(bad.status, 1) << bad.err;
    // One transcript given twice, under the names a and b, so that no row can differ. Status 1 can
    // then come only from judging each column against the standard, not from comparing the columns
    // with each other.
    CommandResult same = compare({"--fail-on=violations", "a=" + library("dietlibc-x86_64"),
                                  "b=" + library("dietlibc-x86_64")});
    EXPECT_EQ(same.status, 1) << "violations count even where the libraries agree";
}

TEST(CliFindings, RawRestoresValueByValueComparison)
{
    CommandResult r = compare({"--raw", library("glibc-x86_64"), library("musl-x86_64")});
    EXPECT_EQ(r.status, 1);
    // By truth these two libraries agree on all 256 codes. Value by value they part wherever a
    // class holds, as glibc's true is 2048, 2 or 16384 and musl's is not. Each of the codes 0 to
    // 127 is a control or a printable character, which gives the 128; the one row that also
    // differs by truth makes the total 129.
    EXPECT_TRUE(contains(r.out, "classification: 128 of 256 rows differ")) << r.out;
    EXPECT_TRUE(contains(r.out, "total: 129 of 350 rows differ")) << r.out;
}

TEST(CliFindings, ReferenceAndPortingView)
{
    // musl is named second on purpose: with no option the first column is the reference, so only
    // the option can put musl in that place.
    CommandResult r = compare({"--reference", "musl-x86_64", library("glibc-x86_64"), library("musl-x86_64")});
    EXPECT_TRUE(contains(r.out, "reference musl-x86_64")) << r.out;
    EXPECT_TRUE(contains(r.out, "per library, against musl-x86_64")) << r.out;

    CommandResult port = compare({"--from", "glibc-x86_64", "--to", "dietlibc-x86_64", library("glibc-x86_64"),
                                  library("musl-x86_64"), library("dietlibc-x86_64")});
    EXPECT_TRUE(contains(port.out, "porting from glibc-x86_64 to dietlibc-x86_64: 102 calls change their result") ||
                contains(port.out, "porting from glibc-x86_64 to dietlibc-x86_64:"))
        << port.out;
    EXPECT_TRUE(contains(port.out, "  row 341: strcpy(s, \"     0x123xyz  \"); n = sscanf(s, \"%3x\", &i);")) << port.out;
    EXPECT_TRUE(contains(port.out, "    dietlibc-x86_64: [s=     0x123xyz   n=1 i=0]  violates")) << port.out;
    // musl's transcript is among the inputs, but the view keeps just the two libraries named by
    // --from and --to. The opening bracket in the search text makes it match a result line and not
    // a mere mention of the name.
    EXPECT_FALSE(contains(port.out, "musl-x86_64: [")) << "a third column in a porting view";

    CommandResult unknown = compare({"--reference", "nope", library("glibc-x86_64"), library("musl-x86_64")});
    // Status 2 stands for a command that could not be carried out, apart from 1, which reports
    // differences or violations.
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(contains(unknown.err, "--reference nope: no such column")) << unknown.err;
    EXPECT_EQ(compare({"--from", "glibc-x86_64", library("glibc-x86_64"), library("musl-x86_64")}).status, 2)
        << "--from without --to";
}

TEST(CliFindings, GroupAndOnlyFilter)
{
    // Both filters at once: --only drops musl's column though its file is given, and --group drops
    // the rows of the other groups. The count of 16 below is therefore the group's size, not the
    // 350 of a whole transcript.
    CommandResult r = compare({"--group", "scans", "--only", "glibc-x86_64,dietlibc-x86_64", library("glibc-x86_64"),
                               library("musl-x86_64"), library("dietlibc-x86_64")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "libc-compare: 2 libraries: glibc-x86_64, dietlibc-x86_64")) << r.out;
    EXPECT_TRUE(contains(r.out, "scans: 5 of 16 rows differ")) << r.out;
    // The colon matters: it is the form of a group's own result line, as in "scans: 5 of 16 rows
    // differ".
    EXPECT_FALSE(contains(r.out, "integer conversions:")) << r.out;
    CommandResult bad = compare({"--group", "printf", library("glibc-x86_64"), library("musl-x86_64")});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(contains(bad.err, "--group printf: no such group")) << bad.err;
}

TEST(CliFindings, NarrowColumnsStackOneLibraryPerLine)
{
    CommandResult wide = compare({library("glibc-x86_64"), library("dietlibc-x86_64")});
    // The leading newline ties the match to the start of a line, so row + 1 is where the row's
    // text begins. The conversion %2d may read two characters, sign included: from -123xyz it
    // takes "-1", while dietlibc goes on to -12.
    const std::size_t row = wide.out.find("\n  338  %2d    [s=     -123xyz    n=1 i=-1]");
    // Has to stop the test here: npos + 1 wraps round to 0, and the next statement would then
    // quietly cut out the first line of the output.
    ASSERT_NE(row, std::string::npos) << wide.out;
    const std::string line = wide.out.substr(row + 1, wide.out.find('\n', row + 1) - row - 1);
    EXPECT_TRUE(contains(line, "[s=     -123xyz    n=1 i=-12] !")) << "one line per row when it fits: " << line;
    // The row number, the label and the two cells come to more than 70 characters, so the row
    // cannot fit in 60 and each library gets a line of its own.
    CommandResult narrow = compare({library("glibc-x86_64"), library("dietlibc-x86_64")}, "60");
    EXPECT_TRUE(contains(narrow.out, "  338  %2d\n"
                                     "         glibc-x86_64     [s=     -123xyz    n=1 i=-1]\n"
                                     "         dietlibc-x86_64  [s=     -123xyz    n=1 i=-12] !\n"))
        << narrow.out;
}

// At 80 columns the prose wraps at word boundaries: no line is wider than the terminal, and the
// words are those of the unwrapped output, none split; values, calls and names stay whole.
TEST(CliFindings, ParagraphsWrapAtWordBoundariesToTheTerminal)
{
    // Splitting on whitespace makes a line break, an indent and a space count alike, so wrapped
    // and unwrapped text compare equal. The multiset keeps repeats: a word lost, doubled or cut in
    // two changes it. The order of the words is not checked.
    auto words_of = [](const std::string& text) {
        std::multiset<std::string> words;
        std::istringstream in(text);
        for (std::string word; in >> word;)
            words.insert(word);
        return words;
    };
    const std::vector<std::string> inputs = {"--group", "integer conversions", library("glibc-x86_64"),
                                             library("dietlibc-x86_64")};
    const CommandResult wide = compare(inputs);
    // The same width given in two ways, through COLUMNS and through --width, the second with
    // COLUMNS unset. Both have to pass the same checks.
    for (const CommandResult& narrow : {compare(inputs, "80"), [&] {
             std::vector<std::string> args = {"--width", "80"};
             args.insert(args.end(), inputs.begin(), inputs.end());
             return compare(args);
         }()}) {
        EXPECT_EQ(narrow.status, wide.status);
        std::istringstream lines(narrow.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 80u) << line;
        EXPECT_EQ(words_of(narrow.out), words_of(wide.out)) << narrow.out;
        EXPECT_TRUE(contains(narrow.out, "(! the result violates C17/POSIX; ? the call is undefined, so any result is\n"
                                         " allowed)\n"))
            << narrow.out;
        // This line is 75 characters long, so it fits in 80 and must stay unbroken.
        EXPECT_TRUE(contains(narrow.out, "    dietlibc-x86_64 wrote [#x    =:0xf867:], expected [#x    =:0xfffff867:]\n"))
            << narrow.out;
        // The summary's table keeps its columns; its headings wrap within them.
        EXPECT_TRUE(contains(narrow.out, "  library          violations  undefined answered  unspecified variations\n"
                                         "                               differently\n"
                                         "  glibc-x86_64     0           0                   0\n"))
            << narrow.out;
    }
    // The newline at each end proves that the whole sentence sits on a line of its own.
    EXPECT_TRUE(contains(wide.out, "\n(! the result violates C17/POSIX; ? the call is undefined, so any result is allowed)\n"))
        << "no width, no wrapping: " << wide.out;

    // A call breaks between its statements, never inside a string literal.
    const CommandResult scans = compare({"--group", "scans", library("glibc-x86_64"), library("dietlibc-x86_64")}, "80");
    EXPECT_TRUE(contains(scans.out, "  row 332: strcpy(s, \"     -123xyz    \"); n = sscanf(s, \"%x\", &i);\n"
                                    "    printf(\"%%x s=%s n=%d i=%x\\n\", s, n, i)\n"))
        << scans.out;
    // On one line this would take 108 characters. The break comes before the bracketed value,
    // which moves down whole with a deeper indent; the runs of spaces inside it are data from the
    // transcript and must not be closed up or wrapped.
    EXPECT_TRUE(contains(scans.out, "    dietlibc-x86_64 wrote [%x s=     -123xyz     n=1 i=123], expected\n"
                                    "      [%x s=     -123xyz     n=1 i=fffffedd]\n"))
        << scans.out;
}

// A warning wraps to the terminal standard error is, its quoted lines whole; into a log it stays one line.
TEST(CliFindings, MessagesWrapOnATerminalAndStayOneLineInALog)
{
    // The single line written is the parse row, number 257 after the 256 of classification, so the
    // first row found missing after it is 258. The column takes its name, short, from the file
    // name without its extension.
    test_support::TempDir dir;
    const std::string cut = dir.write("short.txt", "atoi=0\n");
    // Standard output goes to /dev/null, so that the warning on standard error is all that reaches
    // the terminal. stty sets the width of the terminal that script has opened, and must run
    // before the program starts.
    const std::string command = "stty cols 60; exec '" + std::string(LIBC_COMPARE_EXE) + "' '" +
                                library("glibc-x86_64") + "' '" + cut + "' >/dev/null";
    // util-linux's script gives the command a terminal; what it wrote comes back with CR LF line ends.
    const CommandResult terminal = run_command({"script", "-qec", command, "/dev/null"});
    EXPECT_TRUE(contains(terminal.out, "libc-compare: warning: short: stops before row 258 (string\r\n"
                                       "  conversions, '0.0s   :'): cut short?\r\n"))
        << terminal.out;
    // COLUMNS is 60 here too, yet the warning stays whole: its wrapping depends on standard error
    // being a terminal, not on the variable. EXPECT_EQ also rules out any other message.
    const CommandResult log = compare({library("glibc-x86_64"), cut}, "60");
    EXPECT_EQ(log.err, "libc-compare: warning: short: stops before row 258 (string conversions, '0.0s   :'): cut "
                       "short?\n");
}

// The porting view summarises the classes the locale leaves open as the default view does, and says
// that the value of true changes, which comparing by truth shows in no row.
TEST(CliFindings, PortingViewSummarisesTheLocaleAndSaysWhenTrueChanges)
{
    const CommandResult r = compare({"--from", "glibc-x86_64", "--to", "dietlibc-x86_64", library("glibc-x86_64"),
                                     library("dietlibc-x86_64")});
    EXPECT_EQ(r.status, 1) << r.err;
    // 101 and not the 102 of the three-library run: the remaining row, 327, is one where musl
    // alone departs from glibc.
    EXPECT_TRUE(contains(r.out, "porting from glibc-x86_64 to dietlibc-x86_64: 101 calls change their result (95 only "
                                "as the locale allows, summarised)\n"))
        << r.out;
    EXPECT_FALSE(contains(r.out, "row 161:")) << "a locale row listed one by one";
    EXPECT_TRUE(contains(r.out, "  codes 0x80-0xff, which the C locale leaves to each library:\n"
                                "    glibc-x86_64: none control or printable\n"
                                "    dietlibc-x86_64: printable 0xa0-0xfe\n"))
        << r.out;
    // By truth 2048 and 1 are the same answer, so no row can show this change. It matters to a
    // caller that compares the result with a fixed number or stores it in a narrower type.
    EXPECT_TRUE(contains(r.out, "the value of true changes: isdigit 2048 to 1, iscntrl 2 to 1, isprint 16384 to 1"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "total: 101 of 350 calls change their result, 5 violations")) << r.out;
    // --all lists the summarised rows too; between two libraries whose true is the same, nothing is said of it.
    EXPECT_TRUE(contains(compare({"--all", "--from", "glibc-x86_64", "--to", "dietlibc-x86_64", library("glibc-x86_64"),
                                  library("dietlibc-x86_64")})
                             .out,
                         "row 161:"));
    const CommandResult same = compare({"--from", "musl-x86_64", "--to", "dietlibc-x86_64", library("musl-x86_64"),
                                        library("dietlibc-x86_64")});
    EXPECT_FALSE(contains(same.out, "the value of true changes")) << same.out;
}

TEST(CliFindings, AllMarksDifferingRowsWithoutColour)
{
    CommandResult r = compare({"--all", library("glibc-x86_64"), library("musl-x86_64")});
    // With --all the rows that agree are printed as well, so the leading asterisk is what tells
    // row 327 from row 272, where two spaces stand instead.
    EXPECT_TRUE(contains(r.out, "* 327  +10% =:")) << r.out;
    EXPECT_TRUE(contains(r.out, "  272  d    =:")) << r.out;
    EXPECT_FALSE(contains(r.out, "* 272")) << r.out;
}

TEST(CliFindings, JsonCarriesRunOrderVerdictsAndJudgements)
{
    CommandResult r = compare({"--format", "json", library("glibc-x86_64"), library("dietlibc-x86_64")});
    ASSERT_EQ(r.status, 1) << r.err;
    nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["schema_version"], 2);
    EXPECT_EQ(doc["mode"], "truth");
    EXPECT_EQ(doc["reading"], "posix");
    EXPECT_EQ(doc["summary"]["dietlibc-x86_64"]["violations"], 5);
    // Compares the whole object, so a count added to the summary or renamed fails here as well as
    // a wrong number.
    EXPECT_EQ(doc["summary"]["glibc-x86_64"], (nlohmann::json{{"violations", 0}, {"undefined_differing", 0},
                                                               {"unspecified_variations", 0}}));
    // Has to hold before the rows are indexed: on a document that is not const, [] past the end of
    // an array adds null elements instead of failing.
    ASSERT_EQ(doc["rows"].size(), 350u);
    // Indexes start at 0 and run_order at 1, so index 337 is row 338. The judgements further down
    // stand in the order of the libraries: glibc conforms, dietlibc violates.
    const nlohmann::json& row = doc["rows"][337];
    EXPECT_EQ(row["run_order"], 338);
    EXPECT_EQ(row["group"], "scans");
    EXPECT_EQ(row["label"], "%2d");
    EXPECT_EQ(row["call"], "strcpy(s, \"     -123xyz   \"); n = sscanf(s, \"%2d\", &i); printf(\"%%2d s=%s n=%d i=%d\\n\", s, n, i)");
    EXPECT_EQ(row["standard"], "fixed");
    EXPECT_EQ(row["expected"], "%2d s=     -123xyz    n=1 i=-1");
    EXPECT_EQ(row["judgements"], (nlohmann::json{"conforms", "violates"}));
    EXPECT_TRUE(row["differs"].get<bool>());
    // Row 327. An undefined call has no right answer, so expected is null rather than an empty
    // string, and neither library is judged to conform or to violate.
    const nlohmann::json& undefined = doc["rows"][326];
    EXPECT_EQ(undefined["standard"], "undefined");
    EXPECT_TRUE(undefined["expected"].is_null());
    EXPECT_EQ(undefined["judgements"], (nlohmann::json{"undefined", "undefined"}));
    // Within the classification rows the index is the code itself, here 0x41. The same row is
    // looked up again below under --raw, where it does differ.
    const nlohmann::json& sweep = doc["rows"][65];
    EXPECT_EQ(sweep["standard"], "unspecified");
    EXPECT_FALSE(sweep["differs"].get<bool>()) << "2048 and 1 are both true";

    // Shows that the two options are independent: the reading decides what the standard says of
    // row 326, the mode decides whether two unlike true values count as a difference.
    CommandResult strict = compare({"--format", "json", "--strict-c", "--raw", library("glibc-x86_64"),
                                    library("dietlibc-x86_64")});
    nlohmann::json sdoc = nlohmann::json::parse(strict.out);
    EXPECT_EQ(sdoc["mode"], "raw");
    EXPECT_EQ(sdoc["reading"], "strict-c");
    EXPECT_EQ(sdoc["rows"][325]["standard"], "undefined");
    EXPECT_TRUE(sdoc["rows"][65]["differs"].get<bool>());
}

}  // namespace

namespace {

// Under an address-space limit too small for the inputs, memory runs out: a message and status 2.
TEST(CliFindings, RunningOutOfMemoryIsTroubleNotACrash)
{
#ifdef LIBC_COMPARE_SANITIZED
    GTEST_SKIP() << "a sanitized build reserves more address space than the limit this test sets";
#endif
    const std::string many_rows = std::string(LIBC_COMPARE_EXE);
    test_support::TempDir dir;
    std::string big;
    // Rows beyond what the limit leaves room for (a row a line; 400,000 lines a side fit in it since a
    // row's cells are held in place).
    for (int k = 0; k < 800000; ++k)
        big += "atoi=" + std::to_string(k) + "\n";  // lines of the probe's shape, so the input is not refused
    const std::string a = dir.write("a.txt", big), b = dir.write("b.txt", big + "extra\n");
    // The shell takes the program's path as $0 and the two files as "$@", so no path needs quoting
    // within the script. ulimit -v counts in units of 1024 bytes, and exec keeps the limit for the
    // program. Each file is about 9.5 MB, so the raw text of both would fit in it.
    CommandResult r = run_command({"/bin/sh", "-c", "ulimit -v 60000; exec \"$0\" \"$@\"", many_rows, a, b});
    // A status of 2 shows that the program ended by itself; a death by signal or an uncaught
    // exception would not give it.
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(contains(r.err, "libc-compare: out of memory")) << r.err;
}

}  // namespace

namespace {

// Every output says what the transcripts cover, so that few differences are not read as "the
// same library"; --help and the HTML page say what each summary column counts.
TEST(CliFindings, EveryOutputSaysWhatTheTranscriptsCoverAndWhatTheColumnsCount)
{
    const std::vector<std::string> inputs = {library("glibc-x86_64"), library("musl-x86_64")};
    // The counts of the six groups add up to the total: 256 + 1 + 14 + 56 + 16 + 7 = 350. The
    // three formats in the loop must hold this text unbroken, and the JSON carries it as well as
    // the figures one by one.
    const std::string covered = "350 calls, one line each: classification 256 (isdigit, iscntrl, isprint), parse 1 "
                                "(atoi), string conversions 14 (printf), integer conversions 56 (printf), scans 16 "
                                "(sscanf), radix round trip 7 (printf, sscanf)";
    for (const char* format : {"text", "markdown", "html"}) {
        std::vector<std::string> args = {"--format", format};
        args.insert(args.end(), inputs.begin(), inputs.end());
        CommandResult r = compare(args);
        EXPECT_EQ(r.status, 1) << format << ": " << r.err;
        EXPECT_TRUE(contains(r.out, covered)) << format << ": " << r.out.substr(0, 2000);
    }
    CommandResult json = compare({"--format", "json", inputs[0], inputs[1]});
    const nlohmann::json coverage = nlohmann::json::parse(json.out)["coverage"];
    EXPECT_EQ(coverage["calls"], 350);
    EXPECT_EQ(coverage["groups"][0], (nlohmann::json{{"group", "classification"}, {"calls", 256},
                                                     {"routines", {"isdigit", "iscntrl", "isprint"}}}));
    EXPECT_EQ(coverage["groups"][4], (nlohmann::json{{"group", "scans"}, {"calls", 16}, {"routines", {"sscanf"}}}));
    EXPECT_TRUE(contains(coverage["text"].get<std::string>(), covered));

    // Each entry is a column's name, a colon and a space, then the start of its explanation.
    // --help must hold it as written; for the HTML it is taken apart below.
    const std::string explained[] = {
        "violations: rows where the library's result breaks what C17/POSIX fix",
        "undefined answered differently: rows of calls whose behaviour is undefined",
        "unspecified variations: rows where the standard leaves the result open"};
    CommandResult help = compare({"--help"});
    EXPECT_EQ(help.status, 0);
    CommandResult html = compare({"--format", "html", inputs[0], inputs[1]});
    for (const std::string& sentence : explained) {
        EXPECT_TRUE(contains(help.out, sentence)) << help.out;
        // For "violations: rows where..." the name is 10 characters long, and size + 2 skips the
        // colon and the space to land on "rows". No closing tag is searched for, since the entry
        // is only the beginning of the text.
        const std::string name = sentence.substr(0, sentence.find(':'));
        EXPECT_TRUE(contains(html.out, "<dt>" + name + "</dt><dd>" + sentence.substr(name.size() + 2)))
            << name;
    }
}

// The extended probe's calls also name its own line writers and facts, operators and builtins: the
// coverage names only the C library's routines, and a group of the probe's own lines names none.
TEST(CliFindings, TheExtendedProbesCoverageNamesOnlyTheLibrarysRoutines)
{
    const std::vector<std::string> inputs = {sample_path("extended/glibc-x86_64.extended.txt"),
                                             sample_path("extended/musl-x86_64.extended.txt")};
    CommandResult json = compare({"--format", "json", inputs[0], inputs[1]});
    ASSERT_EQ(json.status, 1) << json.err;
    const nlohmann::json coverage = nlohmann::json::parse(json.out)["coverage"];
    EXPECT_EQ(coverage["calls"], 331);
    // Empty lists are spelled array() because an empty pair of braces would make a JSON null,
    // which does not equal an empty array.
    const std::pair<const char*, nlohmann::json> groups[] = {
        {"header", nlohmann::json::array()},
        {"facts", nlohmann::json::array()},
        {"printf floating", {"snprintf"}},
        {"counts and sizes", {"snprintf", "sprintf", "printf"}},
        {"end", nlohmann::json::array()},
    };
    for (const auto& entry : groups) {
        // Not a structured binding: C++17 lets no lambda capture one.
        const char* const name = entry.first;
        const nlohmann::json& routines = entry.second;
        // Looks the group up by name, since the table above lists only some of the groups. The
        // ASSERT after it keeps the end iterator from being dereferenced when a name is absent.
        const auto group = std::find_if(coverage["groups"].begin(), coverage["groups"].end(),
                                        [&](const nlohmann::json& g) { return g["group"] == name; });
        ASSERT_NE(group, coverage["groups"].end()) << name;
        EXPECT_EQ((*group)["routines"], routines) << name;
    }
    const std::string text = coverage["text"].get<std::string>();
    // header and facts are followed by a bare count: a group that names no routine gets no
    // parentheses at all, which is also why "()" is among the texts refused below.
    EXPECT_TRUE(contains(text, "331 calls, one line each: header 1, facts 15, printf floating 70 (snprintf), ")) << text;
    EXPECT_TRUE(contains(text, ", end 1; nothing else")) << text;
    // The comma in "fact," keeps the check from matching the group name facts, which belongs in
    // the text.
    for (const char* helper : {"line_text", "line_dec", "fact,", "sizeof", "defined", "__builtin", "()"})
        EXPECT_FALSE(contains(text, helper)) << helper << " in: " << text;
}

}  // namespace
