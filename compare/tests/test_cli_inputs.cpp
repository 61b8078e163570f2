// End-to-end tests of libc-compare's inputs: identical transcripts sharing a column, and a matrix folder.
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

using test_support::CommandResult;
using test_support::sample;
using test_support::run_command;
using test_support::TempDir;

using test_support::contains;

namespace {

// Runs the built tool with `args` and returns its status, stdout and stderr. The list is taken by
// value, so putting the executable in front leaves the caller's vector alone. COLUMNS is set very
// wide because the tests below match whole lines, such as a header with five library names.
CommandResult compare(std::vector<std::string> args)
{
    args.insert(args.begin(), LIBC_COMPARE_EXE);
    return run_command(args, {"COLUMNS=1000"});
}

// Turns each "\n" into "\r\n" and copies everything else unchanged, so "a\nb\n" becomes
// "a\r\nb\r\n". It expects text with bare line feeds: a "\r\n" already there would come out as
// "\r\r\n".
std::string crlf(const std::string& text)
{
    std::string out;
    for (char ch : text)
        out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return out;
}

// The line of `text` that starts with `start`, or empty.
std::string line_starting(const std::string& text, const std::string& start)
{
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        // A last line without a newline runs to the end of the text. `at` then becomes text.size()
        // + 1, which ends the loop.
        end = end == std::string::npos ? text.size() : end;
        // compare() clamps the length to what is left of the text, so a remainder shorter than
        // `start` is simply unequal and needs no bounds check.
        if (text.compare(at, start.size(), start) == 0)
            return text.substr(at, end - at);
        at = end + 1;
    }
    return {};
}

// glibc and two copies of it (one in CRLF), dietlibc and a copy: two columns, five libraries.
struct FiveLibraries {
    // `args` holds what dir.write returned for each file, so keep the fixture alive for as long as
    // those arguments are in use.
    TempDir dir;
    std::vector<std::string> args;
    FiveLibraries()
    {
        // The order of the list matters to the expectations: glibc-x86_64 and dietlibc-x86_64 come
        // first among their copies, so they give the two shared columns their names, and the
        // copies follow in the order listed after "also".
        const std::string glibc = sample("libraries/glibc-x86_64.txt");
        const std::string diet = sample("libraries/dietlibc-x86_64.txt");
        args = {dir.write("glibc-x86_64.txt", glibc), dir.write("glibc-arm.txt", glibc),
                dir.write("mingw.txt", crlf(glibc)), dir.write("dietlibc-x86_64.txt", diet),
                dir.write("dietlibc-i386.txt", diet)};
    }
    // Puts the options ahead of the five files. `options` is a copy, so one fixture can serve
    // several runs with different flags.
    std::vector<std::string> with(std::vector<std::string> options) const
    {
        options.insert(options.end(), args.begin(), args.end());
        return options;
    }
};

TEST(GroupedColumns, IdenticalTranscriptsShareAColumnWhileTotalsAndSummariesStayPerLibrary)
{
    FiveLibraries five;
    CommandResult text = compare(five.with({}));
    // Status 1 goes with a comparison that ran and found differing rows; input that is refused
    // gives 2, as BadMatrixFolder checks.
    EXPECT_EQ(text.status, 1) << text.err;
    // One column per group, named by its first member; the others listed under the header.
    EXPECT_EQ(line_starting(text.out, "  row  label     "), "  row  label     glibc-x86_64  dietlibc-x86_64") << text.out;
    EXPECT_TRUE(contains(text.out, "identical transcripts share a column (--no-group shows one for each):\n"
                                   "  glibc-x86_64 (also glibc-arm, mingw but for line ends)\n"
                                   "  dietlibc-x86_64 (also dietlibc-i386)\n"))
        << text.out;
    // The detail below the table names the whole group as well, so a reader sees that the value
    // written holds for both dietlibc libraries.
    EXPECT_TRUE(contains(text.out, "    dietlibc-x86_64 (also dietlibc-i386) wrote [#x    =:0xf867:]")) << text.out;
    // Each library keeps its line in the summary, and the total counts every library's violations.
    for (const char* name : {"glibc-x86_64", "glibc-arm", "mingw", "dietlibc-x86_64", "dietlibc-i386"})
        EXPECT_FALSE(line_starting(text.out, std::string("  ") + name + " ").empty()) << name << "\n" << text.out;
    // The spaces around 5 keep a number such as 15 or 50 from matching. This library has no column
    // of its own, yet its count must still appear on its own summary line.
    EXPECT_TRUE(contains(line_starting(text.out, "  dietlibc-i386 "), " 5 ")) << text.out;
    // The 10 violations are 5 for each of the two dietlibc libraries, with none from the three
    // glibc ones. Counting per column instead would give 5.
    EXPECT_EQ(line_starting(text.out, "total: "), "total: 101 of 350 rows differ, 10 violations") << text.out;

    // The same files without grouping: five columns, no note about sharing, and an unchanged
    // total, since grouping affects only how the result is shown.
    CommandResult every = compare(five.with({"--no-group"}));
    EXPECT_EQ(every.status, 1) << every.err;
    // Names are padded to line up the columns: glibc-arm (9 characters) gets 5 spaces and mingw
    // (5) gets 9, so each takes the same 14 as glibc-x86_64 with its 2.
    EXPECT_EQ(line_starting(every.out, "  row  label     "),
              "  row  label     glibc-x86_64  glibc-arm     mingw         dietlibc-x86_64  dietlibc-i386")
        << every.out;
    EXPECT_FALSE(contains(every.out, "identical transcripts share a column")) << every.out;
    EXPECT_EQ(line_starting(every.out, "total: "), line_starting(text.out, "total: "));

    CommandResult markdown = compare(five.with({"--format", "markdown"}));
    EXPECT_EQ(markdown.status, 1) << markdown.err;
    // The doubled backslash in the C++ literal is a single one in the output: underscores in names
    // are escaped for markdown, so x86_64 is written x86\_64.
    EXPECT_EQ(line_starting(markdown.out, "| group "), "| group | row | label | glibc-x86\\_64 | dietlibc-x86\\_64 | standard |");
    EXPECT_TRUE(contains(markdown.out, "- glibc-x86\\_64 (also glibc-arm, mingw but for line ends)\n- dietlibc-x86\\_64 "
                                       "(also dietlibc-i386)\n"))
        << markdown.out;

    CommandResult html = compare(five.with({"--format", "html"}));
    EXPECT_EQ(html.status, 1) << html.err;
    EXPECT_TRUE(contains(html.out, "<l-n>glibc-x86_64</l-n> <span class=\"same\">(also "
                                   "<l-n>glibc-arm</l-n>, <l-n>mingw</l-n> but for line "
                                   "ends)</span>"))
        << html.out;
    // A value shared by the glibc column and the dietlibc one stands for all five libraries.
    EXPECT_TRUE(contains(html.out, "data-libraries=\"5\"")) << html.out;
    EXPECT_TRUE(contains(html.out, "libc-probe: 5 libraries against glibc-x86_64")) << html.out;

    // JSON keeps every library and says which share a column.
    CommandResult json = compare(five.with({"--format", "json"}));
    EXPECT_EQ(json.status, 1) << json.err;
    nlohmann::json doc = nlohmann::json::parse(json.out);
    EXPECT_EQ(doc["libraries"].size(), 5u);
    // Groups are listed in column order, with the member that names the column first. The braces
    // build an array of arrays here because the first inner list has three elements;
    // nlohmann::json makes an object only when every inner list is a pair starting with a string.
    EXPECT_EQ(doc["groups"], (nlohmann::json{{"glibc-x86_64", "glibc-arm", "mingw"}, {"dietlibc-x86_64", "dietlibc-i386"}}));
    // Only mingw is listed: glibc-arm and dietlibc-i386 equal their group's first member byte for
    // byte, while mingw matches only once line ends are ignored.
    EXPECT_EQ(doc["grouped_but_for_line_ends"], (nlohmann::json{"mingw"}));
    // A row holds one value for each library, five here, even though the text table has two
    // columns.
    EXPECT_EQ(doc["rows"][0]["values"].size(), 5u);
    EXPECT_EQ(doc["summary"]["dietlibc-i386"]["violations"], 5);
}

TEST(GroupedColumns, OnlyTheSameTranscriptsJudgedAlikeShareAColumn)
{
    TempDir dir;
    const std::string glibc = sample("libraries/glibc-x86_64.txt");
    // A missing newline at the end is a difference (as diff has it), not a line end.
    CommandResult cut = compare({"--format", "json", dir.write("a.txt", glibc),
                                 dir.write("b.txt", glibc.substr(0, glibc.size() - 1))});
    // Dropping the last character is enough to split the pair into two groups, unlike the CRLF
    // copy in FiveLibraries, which still shares a column.
    EXPECT_EQ(nlohmann::json::parse(cut.out)["groups"], (nlohmann::json{{"a"}, {"b"}})) << cut.err;
    // Two equal extended transcripts, one of them held to Annex F, are judged apart.
    const std::string extended = sample("extended/glibc-x86_64.extended.txt");
    // The NAME=FILE form sets the library's name, so the groups below come back as x and y instead
    // of names taken from the files.
    const std::vector<std::string> pair = {"x=" + dir.write("x.extended.txt", extended),
                                           "y=" + dir.write("y.extended.txt", extended)};
    CommandResult alike = compare({"--format", "json", pair[0], pair[1]});
    // The arrays are spelled out because json{{"x", "y"}} would be read as the object {"x": "y"}:
    // a single pair starting with a string counts as a key and its value.
    EXPECT_EQ(nlohmann::json::parse(alike.out)["groups"], nlohmann::json::array({nlohmann::json::array({"x", "y"})}))
        << alike.err;
    CommandResult annex = compare({"--format", "json", "--annex-f", "y", pair[0], pair[1]});
    EXPECT_EQ(nlohmann::json::parse(annex.out)["groups"], (nlohmann::json{{"x"}, {"y"}})) << annex.err;
}

// A matrix run's folder: both probes' transcripts, matrix.json, a record beside one transcript.
struct MatrixFolder {
    TempDir dir;
    MatrixFolder()
    {
        for (const char* name : {"dietlibc-x86_64", "glibc-x86_64", "musl-x86_64"}) {
            dir.write(std::string(name) + ".txt", sample(std::string("libraries/") + name + ".txt"));
            dir.write(std::string(name) + ".extended.txt", sample(std::string("extended/") + name + ".extended.txt"));
        }
        // The same transcript as glibc-x86_64, with no extended counterpart. This is why the first
        // probe compares 4 libraries and the extended one 3.
        dir.write("glibc-arm.txt", sample("libraries/glibc-x86_64.txt"));
        // A transcript the run did not list as intact is not compared.
        dir.write("stale.txt", sample("libraries/newlib-arm.txt"));
        // The "2.36-test" version serves as a marker: the HTML test looks for it to show that the
        // record beside the transcript was read.
        dir.write("glibc-x86_64.json", R"({"schema_version": 1, "library": "glibc-x86_64", "version": "2.36-test"})");
        // dietlibc-x86_64 is listed first while the reference is glibc-x86_64, so a tool that just
        // took the first column as reference would fail the tests.
        manifest(R"({"manifest_version": 1, "compared": ["dietlibc-x86_64", "glibc-x86_64", "glibc-arm", "musl-x86_64"],
                     "compared_extended": ["dietlibc-x86_64", "glibc-x86_64", "musl-x86_64"],
                     "reference": "glibc-x86_64", "libraries": {}})");
    }
    // Writes matrix.json under the same name each time, so a test can call it again to replace the
    // manifest the constructor wrote.
    void manifest(const std::string& text) const { dir.write("matrix.json", text); }
};

TEST(MatrixFolderInput, TextAndHtmlShowBothProbesInTurnTheOtherFormatsOne)
{
    MatrixFolder m;
    const std::string& dir = m.dir.path();
    CommandResult text = compare({dir});
    EXPECT_EQ(text.status, 1) << text.err;
    EXPECT_TRUE(contains(text.out, "libc-compare: 4 libraries: dietlibc-x86_64, glibc-x86_64, glibc-arm, musl-x86_64\n"
                                   "reference glibc-x86_64 (the matrix run's reference; --reference NAME picks "
                                   "another);"))
        << text.out;
    EXPECT_TRUE(contains(text.out, "libc-compare: 3 libraries: dietlibc-x86_64, glibc-x86_64, musl-x86_64\n"))
        << text.out;
    // The first probe's total must come before the extended probe's heading, which shows that the
    // two reports follow one another. A missing total fails too, since find() then returns npos,
    // the largest value.
    EXPECT_LT(text.out.find("total: 102 of 350 rows differ"), text.out.find("libc-probe-extended 1;")) << text.out;
    EXPECT_FALSE(contains(text.out, "stale")) << text.out;

    CommandResult first = compare({"--probe", "first", dir});
    EXPECT_EQ(first.status, 1) << first.err;
    EXPECT_FALSE(contains(first.out, "libc-probe-extended")) << first.out;
    CommandResult chosen = compare({"--reference", "musl-x86_64", "--probe", "extended", dir});
    // When the reference is chosen by option, the name is followed directly by "; ", without the
    // bracketed reason that the default cases print.
    EXPECT_TRUE(contains(chosen.out, "\nreference musl-x86_64; ")) << chosen.out;
    EXPECT_FALSE(contains(chosen.out, "libc-compare: 4 libraries")) << chosen.out;

    CommandResult html = compare({"--format", "html", dir});
    EXPECT_EQ(html.status, 1) << html.err;
    // Equal first and last positions mean there is no second <html tag, so both probes' sections
    // sit in one document.
    EXPECT_EQ(html.out.find("<html"), html.out.rfind("<html")) << "one page";
    EXPECT_TRUE(contains(html.out, "<section class=\"probe\" id=\"first-probe\">")) << html.out;
    EXPECT_TRUE(contains(html.out, "<section class=\"probe\" id=\"extended-probe\">")) << html.out;
    // Each section's heading, and the page's title, name the probe whose transcripts it compares.
    EXPECT_TRUE(contains(html.out, "<title>libc-probe: 4 libraries against glibc-x86_64; libc-probe-extended: 3 "
                                   "libraries against glibc-x86_64</title>"))
        << html.out;
    EXPECT_TRUE(contains(html.out, "<h2 class=\"probe\">libc-probe-extended: 3 libraries against glibc-x86_64</h2>"))
        << html.out;
    EXPECT_TRUE(contains(html.out, "id=\"extended-row-")) << "the extended probe's rows have ids of their own";
    EXPECT_TRUE(contains(html.out, "2.36-test")) << "the build facts beside the transcripts";

    // JSON, markdown and JUnit: the first probe unless --probe extended.
    nlohmann::json json = nlohmann::json::parse(compare({"--format", "json", dir}).out);
    EXPECT_EQ(json["reference"], "glibc-x86_64");
    EXPECT_EQ(json["libraries"].size(), 4u);
    // The "probe" key is present only for the extended probe, as the next run shows; output for
    // the first probe goes without it.
    EXPECT_FALSE(json.contains("probe"));
    nlohmann::json extended = nlohmann::json::parse(compare({"--format", "json", "--probe", "extended", dir}).out);
    EXPECT_EQ(extended["probe"], "libc-probe-extended");
    EXPECT_EQ(extended["reference"], "glibc-x86_64");
    CommandResult markdown = compare({"--format", "markdown", dir});
    EXPECT_TRUE(contains(markdown.out, "102 of 350 rows differ")) << markdown.out;
    // 331 is the extended probe's row count, so its absence shows that no extended results got
    // into the default markdown.
    EXPECT_FALSE(contains(markdown.out, "331")) << markdown.out;
    CommandResult extended_markdown = compare({"--format", "markdown", "--probe", "extended", dir});
    EXPECT_TRUE(contains(extended_markdown.out, "of 331 rows differ")) << extended_markdown.out;
    // JUnit keeps a suite for every library, those that share a column too.
    CommandResult junit = compare({"--format", "junit", dir});
    EXPECT_TRUE(contains(junit.out, "<testsuite name=\"glibc-arm\"")) << junit.out;
}

TEST(MatrixFolderInput, WithoutAManifestTheTextSaysWhichColumnIsTheReference)
{
    TempDir dir;
    // musl is written and passed first, which makes it the default reference; the second run names
    // glibc to override that.
    const std::vector<std::string> files = {dir.write("musl.txt", sample("libraries/musl-x86_64.txt")),
                                            dir.write("glibc.txt", sample("libraries/glibc-x86_64.txt"))};
    CommandResult text = compare(files);
    EXPECT_TRUE(contains(text.out, "\nreference musl (the first column; --reference NAME picks another); ")) << text.out;
    CommandResult chosen = compare({"--reference", "glibc", files[0], files[1]});
    EXPECT_TRUE(contains(chosen.out, "\nreference glibc; ")) << chosen.out;
    // A manifest whose reference is not among the columns compared: the first column, and the text says so.
    MatrixFolder m;
    // newlib-arm is not in "compared", so the reference falls back to musl-x86_64, the first name
    // in that list.
    m.manifest(R"({"manifest_version": 1, "compared": ["musl-x86_64", "glibc-x86_64"], "reference": "newlib-arm"})");
    CommandResult folder = compare({m.dir.path()});
    EXPECT_TRUE(contains(folder.out, "\nreference musl-x86_64 (the first column; ")) << folder.out;
}

struct FolderTrouble {
    // Also becomes the test's name through the generator at the end, so it must be unique and hold
    // only letters, digits and underscores, as GoogleTest requires.
    const char* name;
    std::string manifest;  // empty: none
    std::vector<std::string> args;  // "@" is the folder
    std::string message;   // "@" is the folder
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FolderTrouble. Without it, failures would print the parameter as raw bytes.
void PrintTo(const FolderTrouble& t, std::ostream* os)
{
    *os << t.name;
}

class BadMatrixFolder : public ::testing::TestWithParam<FolderTrouble> {};

// Each case starts from a complete MatrixFolder and spoils one thing by replacing or removing the
// manifest or by the arguments, so the message expected points at that one cause.
TEST_P(BadMatrixFolder, IsRefusedWithExitTwoNamingTheFile)
{
    const FolderTrouble& t = GetParam();
    MatrixFolder m;
    const std::string dir = m.dir.path();
    if (t.manifest.empty())
        std::filesystem::remove(dir + "/matrix.json");
    else
        m.manifest(t.manifest);
    // Puts the folder's path in place of each "@", in arguments and messages alike: "@/gone.txt:
    // cannot open" becomes the path followed by "/gone.txt: cannot open". The search restarts from
    // the beginning after each replacement, so the path itself must not contain "@".
    auto at = [&](std::string text) {
        for (std::size_t p; (p = text.find('@')) != std::string::npos;)
            text.replace(p, 1, dir);
        return text;
    };
    std::vector<std::string> args;
    for (const std::string& a : t.args)
        args.push_back(at(a));
    CommandResult r = compare(args);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(contains(r.err, at(t.message))) << r.err;
    // A refusal leaves stdout empty, so a caller that redirects the report never gets part of one.
    EXPECT_EQ(r.out, "");
}

// Some cases depend on which check comes first: other_version also has an empty list but must be
// reported for its version. listed_but_gone names the absent transcript instead of the manifest.
// no_extended has a manifest that is fine for the first probe and fails only through --probe
// extended. In probe_unlike_files the manifest "x" is just a filler that keeps the file from being
// removed, as only a transcript is passed.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadMatrixFolder,
    ::testing::Values(
        FolderTrouble{"no_manifest", "", {"@"}, "@/matrix.json: No such file or directory"},
        FolderTrouble{"not_json", "{\"manifest_version\": 1,", {"@"}, "@/matrix.json: not JSON"},
        FolderTrouble{"other_version", R"({"manifest_version": 2, "compared": []})", {"@"},
                      "@/matrix.json: not a manifest of version 1"},
        FolderTrouble{"no_list", R"({"manifest_version": 1})", {"@"}, "@/matrix.json: not a manifest the matrix writes"},
        FolderTrouble{"a_path_for_a_name", R"({"manifest_version": 1, "compared": ["../glibc-x86_64"]})", {"@"},
                      "@/matrix.json: \"compared\" holds \"../glibc-x86_64\", which is not a library's name"},
        FolderTrouble{"bad_reference", R"({"manifest_version": 1, "compared": ["glibc-x86_64"], "reference": 5})",
                      {"@"}, "@/matrix.json: \"reference\" is 5"},
        FolderTrouble{"nothing_compared", R"({"manifest_version": 1, "compared": []})", {"@"},
                      "@/matrix.json: the run compared no transcripts"},
        FolderTrouble{"listed_but_gone", R"({"manifest_version": 1, "compared": ["glibc-x86_64", "gone"]})", {"@"},
                      "@/gone.txt: cannot open"},
        FolderTrouble{"no_extended", R"({"manifest_version": 1, "compared": ["glibc-x86_64"]})",
                      {"--probe", "extended", "@"}, "@/matrix.json: the run compared no extended transcripts"},
        FolderTrouble{"beside_a_file", R"({"manifest_version": 1, "compared": ["glibc-x86_64"]})",
                      {"@/glibc-x86_64.txt", "@"}, "@: is a directory; a folder (a matrix run's output"},
        FolderTrouble{"probe_unlike_files", "x", {"--probe", "extended", "@/glibc-x86_64.txt"},
                      "--probe extended: the transcripts are the first probe's"}),
    [](const ::testing::TestParamInfo<FolderTrouble>& info) { return std::string(info.param.name); });

}  // namespace
