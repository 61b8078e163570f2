// Tests of the four output formats on a small comparison built for each fault.
#include "compare_transcripts.h"
#include "render.h"
#include "test_support.h"
#include "text_encoding.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

using namespace libc_compare;
using namespace std::string_literals;

using test_support::contains;

namespace {

// Two libraries: one agreeing row per group shape, and rows that differ by
// value, by a NUL and CR, by a missing line and by a non-UTF-8 byte.
Comparison small()
{
    return compare_transcripts(
        {test_support::named("glibc", {"i=30 isdigit=2048 iscntrl=0 isprint=16384", "atoi=0", "d    =:1945:", "+10% =:%:",
                         "%c s=     0x123xyz   n=1 c= ", "%c s=z    0x123xyz   n=1 c=z", "print %d 128 = 128"}),
         test_support::named("musl", {"i=30 isdigit=4 iscntrl=0 isprint=4", "atoi=0", "d    =:1945:\r",
                        "%c s=     0x123xyz   n=1 c=\0"s, "%c s=z    0x123xyz   n=1 c=\xe9",
                        "print %d 128 = 128"})});
}

std::string render_to_string(const Comparison& c, Format f, RenderOptions o = {})
{
    std::ostringstream out;
    render(out, c, f, o);
    return out.str();
}

TEST(RenderText, CountsPerGroupAndShowsOnlyDifferingRowsBracketed)
{
    // By truth the classification row agrees (both call 0x30 a printable digit); as written it differs.
    std::string text = render_to_string(small(), Format::Text);
    EXPECT_TRUE(contains(text, "classification: 0 of 1 row differs")) << text;
    EXPECT_FALSE(contains(text, "[isdigit=4 iscntrl=0 isprint=4]")) << text;
    EXPECT_TRUE(contains(text, "parse: 0 of 1 row differs")) << text;
    EXPECT_TRUE(contains(text, "integer conversions: 2 of 2 rows differ")) << text;
    EXPECT_TRUE(contains(text, "(none)")) << text;
    EXPECT_FALSE(contains(text, "[128]")) << "agreeing row shown without --all";
    EXPECT_TRUE(contains(text, "total: 4 of 7 rows differ")) << text;

    Comparison raw_c = compare_transcripts(small().transcripts, {Mode::Raw});
    std::string raw = render_to_string(raw_c, Format::Text);
    EXPECT_TRUE(contains(raw, "classification: 1 of 1 row differs")) << raw;
    EXPECT_TRUE(contains(raw, "[isdigit=2048 iscntrl=0 isprint=16384]")) << raw;
    EXPECT_TRUE(contains(raw, "[isdigit=4 iscntrl=0 isprint=4]")) << raw;
    EXPECT_TRUE(contains(raw, "total: 5 of 7 rows differ")) << raw;
}

TEST(RenderText, EscapesBytesATerminalWouldHide)
{
    std::string text = render_to_string(small(), Format::Text);
    EXPECT_TRUE(contains(text, "[1945:\\r]")) << text;
    EXPECT_TRUE(contains(text, "c=\\0]")) << text;
    EXPECT_TRUE(contains(text, "c=\\xe9]")) << text;
    for (unsigned char ch : text)
        EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << "raw byte " << int(ch);
}

TEST(RenderText, AllShowsAgreeingRowsAndColourOnlyWhenAsked)
{
    RenderOptions all;
    all.all = true;
    std::string plain = render_to_string(small(), Format::Text, all);
    EXPECT_TRUE(contains(plain, "[128]"));
    EXPECT_FALSE(contains(plain, "\x1b["));
    all.color = true;
    std::string coloured = render_to_string(small(), Format::Text, all);
    // Colour follows the judgement: musl's missing %c line and the NUL it stores violate.
    EXPECT_TRUE(contains(coloured, "\x1b[1;31m[s=     0x123xyz   n=1 c=\\0] !\x1b[m")) << coloured;
    EXPECT_TRUE(contains(coloured, "\x1b[33m(none) ?\x1b[m")) << coloured;  // %+10% is undefined
    EXPECT_FALSE(contains(coloured, "\x1b[32m")) << "no colour for merely differing";
}

// Each kind of cell in one table, padded to its column: plain, escaped, marked, "(none)", "(missing)",
// coloured (the padding after the colour's end), and a column's width taken from its widest cell.
TEST(RenderText, TableCellsOfEveryKindLineUpInTheirColumns)
{
    const Comparison c = compare_transcripts(
        {test_support::named("glibc", {"atoi=0", "d    =:1945:", "+10% =:%:", "print %d 128 = 128"}),
         test_support::named("musl", {"atoi=12345", "d    =:1945:\r", "print %d 128 = 128", "stray"}),
         test_support::named("short", {"atoi=0"})});
    RenderOptions options;
    options.width = 0;
    const std::string plain = render_to_string(c, Format::Text, options);
    for (const char* line : {"  row  label  glibc  musl       short\n"
                             "  257  atoi=  [0]    [12345] !  [0]\n",
                             "  row  label    glibc   musl         short\n"
                             "  272  d    =:  [1945]  [1945:\\r] !  (missing)\n"
                             "  327  +10% =:  [%] ?   (none) ?     (missing)\n",
                             "  -    stray  (none)  [stray]  (none)\n"})
        EXPECT_TRUE(contains(plain, line)) << line << "\nin\n" << plain;
    options.color = true;
    const std::string coloured = render_to_string(c, Format::Text, options);
    for (const char* line : {"  257  atoi=  [0]    \x1b[1;31m[12345] !\x1b[m  [0]\n",
                             "  272  d    =:  [1945]  \x1b[1;31m[1945:\\r] !\x1b[m  (missing)\n",
                             "  327  +10% =:  \x1b[33m[%] ?\x1b[m   \x1b[33m(none) ?\x1b[m     (missing)\n"})
        EXPECT_TRUE(contains(coloured, line)) << line << "\nin\n" << coloured;
}

// Stray rows, whose columns without a line are written as runs of "(none)" cells: a line in the
// first, a middle and the last column, one in a column two identical transcripts share, one that
// needs escaping, one wider than its column's name, and a second line for a table row (a stray row
// with the table's label, whose result follows it).
Comparison strays()
{
    return compare_transcripts({test_support::named("a", {"atoi=0", "stray one"}),
                                test_support::named("bb", {"atoi=0", "stray shared"}),
                                test_support::named("cc", {"atoi=0", "stray shared"}),
                                test_support::named("longname", {"atoi=0", "stray \\ back"}),
                                test_support::named("d", {"atoi=0", "atoi=7"}),
                                test_support::named("e", {"atoi=1", "a stray wider than its name"})});
}

// The table's lines of a text output: from a group's header line ("  row  label") to the blank line after it.
std::vector<std::string> table_lines(const std::string& text, const std::string& group)
{
    std::vector<std::string> lines;
    std::size_t at = text.find("\n" + group + ": ");
    at = text.find("  row  label", at);
    while (at != std::string::npos && at < text.size() && text[at] != '\n') {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

TEST(RenderText, StrayRowsPadTheirColumnsWithoutALineAsEveryOtherRow)
{
    const Comparison c = strays();
    RenderOptions options;
    options.columns = group_identical(c);  // as the command groups them
    const std::string text = render_to_string(c, Format::Text, options);
    EXPECT_EQ(table_lines(text, "parse"),
              (std::vector<std::string>{"  row  label  a       bb      longname  d    e",
                                        "  257  atoi=  [0]     [0]     [0]       [0]  [1] !",
                                        "  -    atoi=  (none)  (none)  (none)    [7]  (none)"}))
        << text;
    EXPECT_EQ(table_lines(text, "other"),
              (std::vector<std::string>{
                  "  row  label                        a            bb              longname         d       e",
                  "  -    stray one                    [stray one]  (none)          (none)           (none)  (none)",
                  "  -    stray shared                 (none)       [stray shared]  (none)           (none)  (none)",
                  "  -    stray \\\\ back                (none)       (none)          [stray \\\\ back]  (none)  (none)",
                  "  -    a stray wider than its name  (none)       (none)          (none)           (none)  "
                  "[a stray wider than its name]"}))
        << text;
    // Without grouping the shared line shows in both columns; every cell starts where its column's name does.
    options.grouped = false;
    const std::vector<std::string> ungrouped = table_lines(render_to_string(c, Format::Text, options), "other");
    ASSERT_EQ(ungrouped.size(), 5u);
    EXPECT_EQ(ungrouped[2], "  -    stray shared                 (none)       [stray shared]  [stray shared]  (none)           "
                            "(none)  (none)");
    for (const char* name : {"a ", "bb ", "cc ", "longname ", "d ", "e"}) {
        const std::size_t column = ungrouped[0].find(std::string("  ") + name) + 2;
        for (const std::string& line : ungrouped)
            EXPECT_TRUE(line.compare(column - 2, 2, "  ") == 0 && line[column] != ' ') << name << " in\n" << line;
    }
    // Colour changes nothing in rows judged nowhere.
    options.grouped = true;
    options.color = true;
    const std::string coloured = render_to_string(c, Format::Text, options);
    // A second line for a row whose label a separator follows (" = "): its result is what follows that.
    const Comparison twice = compare_transcripts({test_support::named("p1", {"print %d 128 = 128"}),
                                                  test_support::named("p2", {"print %d 128 = 128", "print %d 128 = 5"})});
    EXPECT_EQ(table_lines(render_to_string(twice, Format::Text), "radix round trip"),
              (std::vector<std::string>{"  row  label         p1      p2", "  -    print %d 128  (none)  [5]"}));
    EXPECT_TRUE(contains(render_to_string(twice, Format::Markdown),
                         "\n| radix round trip |  | `print %d 128` | *(none)* | `[5]` |  |\n"));
    const std::vector<std::string> other = table_lines(text, "other");
    for (std::size_t l = 1; l < other.size(); ++l)
        EXPECT_TRUE(contains(coloured, "\n" + other[l] + "\n")) << other[l] << "\nin\n" << coloured;
}

TEST(RenderMarkdown, StrayRowsHaveACellForEveryColumn)
{
    const Comparison c = strays();
    RenderOptions options;
    options.columns = group_identical(c);
    const std::string md = render_to_string(c, Format::Markdown, options);
    for (const char* row :
         {"| group | row | label | a | bb | longname | d | e | standard |\n|---|---|---|---|---|---|---|---|---|\n"
          "| parse | 257 | `atoi=` | `[0]` | `[0]` | `[0]` | `[0]` | `[1]` **violates** | fixed: ",
          "| other |  | `stray one` | `[stray one]` | *(none)* | *(none)* | *(none)* | *(none)* |  |\n"
          "| other |  | `stray shared` | *(none)* | `[stray shared]` | *(none)* | *(none)* | *(none)* |  |\n"
          "| other |  | `stray \\\\ back` | *(none)* | *(none)* | `[stray \\\\ back]` | *(none)* | *(none)* |  |\n"
          "| parse |  | `atoi=` | *(none)* | *(none)* | *(none)* | `[7]` | *(none)* |  |\n"
          "| other |  | `a stray wider than its name` | *(none)* | *(none)* | *(none)* | *(none)* | "
          "`[a stray wider than its name]` |  |\n"})
        EXPECT_TRUE(contains(md, row)) << row << "\nin\n" << md;
    // A result with a backtick or a pipe takes a longer fence and an escaped pipe.
    const std::string odd = render_to_string(
        compare_transcripts({test_support::named("a", {"atoi=0"}), test_support::named("f", {"atoi=0", "x `t` | p"})}),
        Format::Markdown);
    EXPECT_TRUE(contains(odd, "| other |  | ``x `t` \\| p`` | *(none)* | ``[x `t` \\| p]`` |  |\n")) << odd;
}

TEST(RenderText, NotesAMissingFinalNewline)
{
    Transcript a = split_transcript("atoi=0\n"), b = split_transcript("atoi=0");
    a.name = "a";
    b.name = "b";
    Comparison c = compare_transcripts({a, b});
    EXPECT_EQ(c.notes, std::vector<std::string>{"b: no newline at end of file"});
    // The command writes notes to standard error; the text itself no longer carries them.
    EXPECT_FALSE(contains(render_to_string(c, Format::Text), "no newline at end of file"));
}

TEST(RenderJson, RestoresEveryLineByteForByte)
{
    Comparison c = small();
    nlohmann::json doc = nlohmann::json::parse(render_to_string(c, Format::Json));
    EXPECT_EQ(doc["libraries"], (nlohmann::json{"glibc", "musl"}));
    ASSERT_EQ(doc["rows"].size(), c.rows.size());
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
        const nlohmann::json& row = doc["rows"][r];
        EXPECT_EQ(row["group"], group_name(c.rows[r].group));
        EXPECT_EQ(row["differs"], c.rows[r].differs);
        for (std::size_t k = 0; k < 2; ++k) {
            const nlohmann::json& v = row["values"][k];
            if (!test_support::value_of(c, c.rows[r], k)) {
                EXPECT_TRUE(v.is_null());
                continue;
            }
            bool latin1 = row.contains("latin1") && row["latin1"][k].get<bool>();
            EXPECT_EQ(from_json_text(v.get<std::string>(), latin1), *test_support::value_of(c, c.rows[r], k));
        }
    }
}

TEST(RenderJson, MapsANonUtf8ByteToTheSameCodePoint)
{
    nlohmann::json doc = nlohmann::json::parse(render_to_string(small(), Format::Json));
    bool found = false;
    for (const auto& row : doc["rows"])
        if (row.contains("latin1") && row["latin1"][1].get<bool>()) {
            EXPECT_EQ(row["values"][1], "%c s=z    0x123xyz   n=1 c=\xc3\xa9");
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST(RenderJson, LibraryNamesThatAreNotUtf8AreMappedAndMarked)
{
    struct Case {
        std::vector<std::string> names;
        bool marked;  // whether libraries_latin1 is expected at all
    };
    const Case cases[] = {
        {{"glibc", "musl"}, false},
        {{"caf\xc3\xa9", "musl"}, false},  // UTF-8 names stay as they are
        {{"lib\xe9", "musl"}, true},
        {{"glibc", "\xff\xfe"}, true},
    };
    for (const Case& c : cases) {
        Comparison comparison = compare_transcripts(
            {test_support::named(c.names[0], {"atoi=0"}), test_support::named(c.names[1], {"atoi=0"})});
        nlohmann::json doc = nlohmann::json::parse(render_to_string(comparison, Format::Json));
        ASSERT_EQ(doc.contains("libraries_latin1"), c.marked) << escape_visible(c.names[0] + " " + c.names[1]);
        for (std::size_t k = 0; k < 2; ++k) {
            bool latin1 = c.marked && doc["libraries_latin1"][k].get<bool>();
            EXPECT_EQ(latin1, !is_valid_utf8(c.names[k])) << escape_visible(c.names[k]);
            EXPECT_EQ(from_json_text(doc["libraries"][k].get<std::string>(), latin1), c.names[k])
                << escape_visible(c.names[k]);
        }
    }
}

// The document is written as it is made, in the layout it has always had: nlohmann's dump(2) of the
// same document, byte for byte (sorted keys, two spaces a level, its escaping), in every shape a row takes.
TEST(RenderJson, WrittenInTheLayoutNlohmannGivesTheSameDocument)
{
    std::vector<Transcript> libraries;
    for (const char* name : {"glibc-x86_64", "musl-x86_64", "dietlibc-x86_64", "newlib-arm"}) {
        libraries.push_back(split_transcript(test_support::sample("libraries/"s + name + ".txt")));
        libraries.back().name = name;
    }
    libraries.push_back(libraries[0]);
    libraries.back().name = "odd \"name\"\\\x01\xe9";
    std::vector<std::string> lines = line_strings(libraries.back());
    lines[3] = "stray \x7f\x1b[2J \xe2\x80\xae \xff tab\there";
    // Every ASCII byte a JSON string escapes, in a line that is ASCII alone (escaped without nlohmann).
    static const std::string controls = [] {
        std::string text = "controls \"\\ ";
        for (char ch = 1; ch < 0x20; ++ch)
            text += ch == '\n' ? ' ' : ch;
        return text + "\x7f end";
    }();
    lines[4] = controls;
    lines.erase(lines.begin() + 10);
    set_lines(libraries.back(), lines);
    libraries.back().ends_with_newline = false;
    libraries.back().crlf = true;
    CompareOptions strict;
    strict.mode = Mode::Raw;
    strict.reading = Reading::StrictC;
    strict.reference = 1;
    const Comparison comparisons[] = {small(), compare_transcripts(libraries), compare_transcripts(libraries, strict)};
    for (const Comparison& c : comparisons) {
        const std::string written = render_to_string(c, Format::Json);
        EXPECT_EQ(written, nlohmann::json::parse(written).dump(2) + "\n");
    }
}

TEST(RenderJson, EachLibrarysLineWhereNeighboursWriteTheSameOrNearlyTheSame)
{
    // Forty libraries, mostly writing the line the one before wrote (which the document copies), across
    // many flushes of the writer's buffer; some with a line of the same length that differs in one byte,
    // at every place in a sixteen-byte block and the last, and others with lines that need escapes or are
    // not ASCII, valid UTF-8 or not.
    const Transcript base = split_transcript(test_support::sample("libraries/glibc-x86_64.txt"));
    const std::vector<std::string> base_lines = line_strings(base);
    std::vector<Transcript> libraries;
    for (std::size_t k = 0; k < 40; ++k) {
        std::vector<std::string> lines = base_lines;
        for (std::size_t r = 0; r < 256; ++r) {
            // "i= 0 isdigit=0 iscntrl=2 isprint=0": one of its three values' first digits, in the first
            // and the second block and the last byte, changed in every third run of three libraries.
            std::string& line = lines[r];
            std::size_t at = line.find('=', 3);
            for (std::size_t skip = (r + k / 3) % 3; skip > 0; --skip)
                at = line.find('=', at + 1);
            if ((k / 3 + r) % 3 == 0)
                line[at + 1] = line[at + 1] == '0' ? '1' : '0';
        }
        const std::string odd[] = {"\"quoted\" \\", "caf\xc3\xa9", "caf\xe9", "tab\there"};
        lines[300] += " " + odd[(k / 2) % 4];
        lines[301] += std::string(" ") + (k % 5 == 0 ? "\xff" : "\"");
        libraries.push_back(base);
        set_lines(libraries.back(), lines);
        libraries.back().name = "lib" + std::to_string(k);
    }
    const Comparison c = compare_transcripts(libraries);
    const std::string written = render_to_string(c, Format::Json, {});
    ASSERT_GT(written.size(), 4u << 16) << "the document fills the writer's buffer a few times";
    const nlohmann::json doc = nlohmann::json::parse(written);
    EXPECT_EQ(written, doc.dump(2) + "\n");
    ASSERT_EQ(doc["rows"].size(), c.rows.size());
    std::size_t checked = 0;
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
        const nlohmann::json& row = doc["rows"][r];
        for (std::size_t k = 0; k < c.size(); ++k) {
            const std::optional<std::string> line = test_support::value_of(c, c.rows[r], k);
            if (!line) {
                EXPECT_TRUE(row["values"][k].is_null());
                continue;
            }
            const bool latin1 = !is_valid_utf8(*line);
            EXPECT_EQ(row.contains("latin1") && row["latin1"][k].get<bool>(), latin1) << r << " " << k;
            EXPECT_EQ(from_json_text(row["values"][k].get<std::string>(), latin1), *line) << r << " " << k;
            ++checked;
        }
    }
    EXPECT_GT(checked, 300u * 40u);
}

TEST(RenderMarkdown, TableOfDifferingRowsWithPipesEscaped)
{
    Comparison c = compare_transcripts({test_support::named("a", {"atoi=0", "10s    :a|b:"}), test_support::named("b", {"atoi=0", "10s    :a|c:"})});
    std::string md = render_to_string(c, Format::Markdown);
    EXPECT_TRUE(contains(md, "| group | row | label | a | b | standard |")) << md;
    EXPECT_TRUE(contains(md, "`[a\\|b]`")) << md;
    EXPECT_FALSE(contains(md, "| parse |")) << "agreeing row listed";
    EXPECT_TRUE(contains(md, "The transcripts cover 350 calls")) << md;
    EXPECT_TRUE(contains(md, "1 of 2 rows differ; 2 violations")) << md;
}

TEST(RenderHtml, SelfContainedWithOneGridPerPredicateAndTruthPattern)
{
    std::string html = render_to_string(small(), Format::Html);
    for (const char* external : {"http:", "https:", "<link", "src=", "@import"})
        EXPECT_FALSE(contains(html, external)) << external;
    std::size_t grids = 0, cells = 0;
    for (std::size_t pos = 0; (pos = html.find("<table class=\"grid\"", pos)) != std::string::npos; ++pos)
        ++grids;
    for (std::size_t pos = 0; (pos = html.find(" data-code=", pos)) != std::string::npos; ++pos)
        ++cells;
    // The two agree by truth on every code: one grid per predicate, both named above it, with
    // what each returns for true.
    EXPECT_EQ(grids, 3u);
    EXPECT_EQ(cells, 3u * 256u);
    EXPECT_TRUE(contains(html, "<span class=\"members\"><l-n>glibc</l-n>, <l-n>musl</l-n>"))
        << html;
    EXPECT_TRUE(contains(html, "<small>true is 2048: <l-n>glibc</l-n></small><br><small>true is 4: "))
        << html;
    // Drawn by truth: 0x30 is a digit for both, whatever value each returns for true.
    EXPECT_TRUE(contains(html, "data-code=30 data-value=true"));
    EXPECT_TRUE(contains(html, "<td class=t1 data-code=30 "));
    EXPECT_FALSE(contains(html, "<td class=\"t1 differs\" data-code=30"));
    EXPECT_TRUE(contains(html, "data-code=31 data-value=none"));  // no line for code 0x31
    EXPECT_TRUE(contains(html, "c=\\0]")) << "NUL shown escaped in the table";
}

TEST(Render, InvisibleCodePointsAreShownInTextMarkdownAndHtmlAndKeptInJson)
{
    const std::string zwsp = "\xe2\x80\x8b", rlo = "\xe2\x80\xae";
    Comparison c = compare_transcripts({test_support::named("a", {"atoi=" + zwsp, "d    =:" + rlo + "1945:"}),
                                        test_support::named("b", {"atoi=", "d    =:1945:"})});
    for (Format f : {Format::Text, Format::Markdown}) {
        std::string out = render_to_string(c, f);
        EXPECT_TRUE(contains(out, "\\u{200B}")) << out;
        EXPECT_TRUE(contains(out, "[\\u{202E}1945]")) << out;
        EXPECT_FALSE(contains(out, zwsp) || contains(out, rlo)) << "raw invisible character in the output";
    }
    std::string html = render_to_string(c, Format::Html);
    EXPECT_TRUE(contains(html, "[<span class=\"hidden-char\" title=\"U+200B\">U+200B</span>]")) << html;
    EXPECT_TRUE(contains(html, "<span class=\"hidden-char\" title=\"U+202E\">U+202E</span>1945]")) << html;
    EXPECT_FALSE(contains(html, "\\u{")) << "HTML marks them, it does not escape them";
    nlohmann::json doc = nlohmann::json::parse(render_to_string(c, Format::Json));
    EXPECT_EQ(doc["rows"][0]["values"][0], "atoi=" + zwsp);
    EXPECT_EQ(doc["rows"][1]["values"][0], "d    =:" + rlo + "1945:");
}

TEST(RenderHtml, InvisibleCharactersInANameAreEscapedInTheTitleAndMarkedInThePage)
{
    Comparison c = compare_transcripts(
        {test_support::named("a\xe2\x80\x8b", {"atoi=0"}), test_support::named("b", {"atoi=1"})});
    std::string html = render_to_string(c, Format::Html);
    // <title> shows no markup: a span there would be read as its literal text.
    EXPECT_TRUE(contains(html, "<title>libc-probe: 2 libraries against a\\u{200B}</title>")) << html;
    EXPECT_TRUE(contains(html, "against a<span class=\"hidden-char\" title=\"U+200B\">U+200B</span></h1>")) << html;
}

// The page's per-library count of rows differing from the reference follows the comparison's rule:
// lines alike by truth agree, but a damaged value (no truth to compare) differs unless written alike.
TEST(RenderHtml, RowsDifferingCountsWhatTheComparisonCounts)
{
    struct Case {
        const char* reference_line;
        const char* other_line;  // nullptr: the other library wrote no line there
        Mode mode;
        std::size_t differing;
    };
    const Case cases[] = {
        {"i=30 isdigit=2048 iscntrl=0 isprint=16384", "i=30 isdigit=4 iscntrl=0 isprint=4", Mode::Truth, 0},
        {"i=30 isdigit=2048 iscntrl=0 isprint=16384", "i=30 isdigit=4 iscntrl=0 isprint=4", Mode::Raw, 1},
        {"i=30 isdigit=x iscntrl=0 isprint=16384", "i=30 isdigit=y iscntrl=0 isprint=4", Mode::Truth, 1},
        {"i=30 isdigit=x iscntrl=0 isprint=4", "i=30 isdigit=x iscntrl=0 isprint=4", Mode::Truth, 0},
        {"i=30 isdigit=2048 iscntrl=0 isprint=16384", "i=30 isdigit=0 iscntrl=0 isprint=16384", Mode::Truth, 1},
        {"i=30 isdigit=2048 iscntrl=0 isprint=16384", nullptr, Mode::Truth, 1},
    };
    for (const Case& k : cases) {
        std::vector<std::string> other = {"atoi=0"};
        if (k.other_line)
            other.insert(other.begin(), k.other_line);
        Comparison c = compare_transcripts(
            {test_support::named("ref", {k.reference_line, "atoi=0"}), test_support::named("other", other)},
            {k.mode});
        ASSERT_EQ(c.differing_rows(), k.differing) << k.reference_line;
        const std::string html = render_to_string(c, Format::Html);
        const std::string figure = "<l-n>other</l-n></td><td class=\"count\" data-label=\"rows "
                                   "differing\">" + std::to_string(k.differing) + "</td>";
        EXPECT_TRUE(contains(html, figure)) << k.reference_line << " / " << (k.other_line ? k.other_line : "none")
                                            << "\n" << html.substr(html.find("<section id=\"summary\">"), 1200);
    }
}

// A stray row's entries: the reference's first, then each in the order of its first column, the columns
// without the line all in one entry (neighbouring columns or not), a group of identical transcripts named
// once with the others it stands for.
TEST(RenderHtml, StrayRowsListTheColumnsWithoutTheLineInOneEntryInColumnOrder)
{
    const std::string bb = "<l-n>bb</l-n> <span class=\"same\">(also <l-n>cc</l-n>)</span>";
    auto lib = [](const char* name) { return "<l-n>" + std::string(name) + "</l-n>"; };
    auto entry = [](int libraries, const std::string& names, const std::string& value) {
        return "<div class=\"value unjudged\" data-judgement=\"unjudged\" data-libraries=\"" + std::to_string(libraries) +
               "\"><div class=\"names\">" + names + "</div><div class=\"valuebox\"><code>" + value + "</code></div></div>\n";
    };
    struct Case {
        std::size_t reference;
        const char* label;
        std::string entries;
    };
    const Case cases[] = {
        {0, "stray shared",
         entry(4, lib("a") + ", " + lib("longname") + ", " + lib("d") + ", " + lib("e"), "(none)") +
             entry(2, bb, "[stray shared]")},
        {4, "stray shared",
         entry(4, lib("d") + ", " + lib("a") + ", " + lib("longname") + ", " + lib("e"), "(none)") +
             entry(2, bb, "[stray shared]")},
        {1, "stray one",
         entry(5, bb + ", " + lib("longname") + ", " + lib("d") + ", " + lib("e"), "(none)") +
             entry(1, lib("a"), "[stray one]")},
        {5, "a stray wider than its name",
         entry(1, lib("e"), "[a stray wider than its name]") +
             entry(5, lib("a") + ", " + bb + ", " + lib("longname") + ", " + lib("d"), "(none)")},
    };
    for (const Case& k : cases) {
        const Comparison plain = strays();
        std::vector<Transcript> transcripts = plain.transcripts;
        CompareOptions compare_options;
        compare_options.reference = k.reference;
        const Comparison c = compare_transcripts(transcripts, compare_options);
        RenderOptions options;
        options.columns = group_identical(c);
        const std::string html = render_to_string(c, Format::Html, options);
        const std::string head = "<b>a line of no row</b> other <code>" + std::string(k.label) + "</code></p>\n";
        EXPECT_TRUE(contains(html, head + "<div class=\"values\">\n" + k.entries + "</div>\n"))
            << k.reference << " " << k.label << "\n" << html.substr(html.find(head), 1200);
    }
}

TEST(RenderHtml, NoGridsWithoutClassificationLines)
{
    Comparison c = compare_transcripts({test_support::named("a", {"atoi=0"}), test_support::named("b", {"atoi=1"})});
    std::string html = render_to_string(c, Format::Html);
    EXPECT_FALSE(contains(html, "class=\"grid\""));
    EXPECT_TRUE(contains(html, "<code>[1]</code>"));
}

}  // namespace
