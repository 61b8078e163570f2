// Renders the HTML report in headless chromium and checks what the page shows: grid cells laid out
// 16x16 and painted in the legend colour of their value; at 25 libraries, findings first, nothing
// wider than the screen at 400 and 1280 px and no library's name split across lines.
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using test_support::CommandResult;
using test_support::fixture_path;
using test_support::run_command;
using test_support::TempDir;

namespace {

// Walks the PATH entries in order and returns the first "directory/program" that this process has
// execute permission for, or an empty string when there is none. Callers test for the empty
// string, so a missing program is reported by them and not here.
std::string find_on_path(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // `start` goes one past each separator, and passing the end of the string stops the loop. With
    // "/usr/bin:/bin" (13 characters) the colon is at 8, so the passes cover 0 to 8 and 9 to 13,
    // then `start` is 14 and the loop ends.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        // The last entry has no colon after it, so it runs to the end of the string.
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

std::string find_chromium()
{
    // The variable is taken as it stands, without a look at the disk: a wrong path shows up only
    // when show() tries to run it. Set but empty, it gives an empty string, which SetUp reports as
    // no browser found.
    if (const char* chosen = std::getenv("LIBC_COMPARE_CHROMIUM"))
        return chosen;
    // "chromium" is preferred when both names are installed.
    for (const char* name : {"chromium", "chromium-browser"})
        if (std::string found = find_on_path(name); !found.empty())
            return found;
    return {};
}

// Added to the page under test only: reports computed colours and layout.
const char* const kProbeScript = R"(<script>
(function () {
  const out = {swatches: {}, cells: {}, marked: {}, links: {}, grids: [], judgements: {}};
  for (const s of document.querySelectorAll('.legend .swatch[data-value]'))
    out.swatches[s.dataset.value] = getComputedStyle(s).backgroundColor;
  for (const g of document.querySelectorAll('table.grid')) {
    const tops = new Set(), lefts = new Set();
    let visible = 0;
    for (const td of g.querySelectorAll('td')) {
      const r = td.getBoundingClientRect();
      tops.add(Math.round(r.top));
      lefts.add(Math.round(r.left));
      if (r.width >= 8 && r.height >= 8) visible++;
      const key = g.dataset.library + '/' + g.dataset.predicate + '/' + td.dataset.code;
      out.cells[key] = getComputedStyle(td).backgroundColor;
      if (getComputedStyle(td).outlineStyle !== 'none') out.marked[key] = true;
      const a = td.querySelector('a');
      if (a) out.links[key] = a.getAttribute('href');
    }
    out.grids.push({rows: tops.size, columns: lefts.size, visible: visible});
  }
  for (const v of document.querySelectorAll('#differences .row[id] .value[data-judgement]'))
    (out.judgements[v.parentElement.parentElement.id] = out.judgements[v.parentElement.parentElement.id] || []).push(v.dataset.judgement);
  const header = document.querySelector('header');
  out.header_position = header ? getComputedStyle(header).position : 'none';
  window.scrollTo(0, document.body.scrollHeight);
  out.header_top = header ? Math.round(header.getBoundingClientRect().top) : -1;
  out.page_width = document.documentElement.scrollWidth;
  out.window_width = window.innerWidth;
  out.violations = [...document.querySelectorAll('#summary td.count.violates')].map(td => td.textContent);
  out.facts = [...document.querySelectorAll('#builds dd')].map(dd => dd.textContent);
  const pre = document.createElement('pre');
  pre.id = 'probe-result';
  pre.textContent = JSON.stringify(out);
  document.body.appendChild(pre);
})();
</script>
)";

// Added to the 25-library page: where the first finding sits, what is wider than its box, and
// whether every marked grid cell links to an element of the page.
const char* const kLayoutScript = R"(<script>
(function () {
  const out = {};
  const finding = document.querySelector('#findings .finding');
  out.first_finding_top = finding ? Math.round(finding.getBoundingClientRect().top + window.scrollY) : -1;
  out.findings = document.querySelectorAll('#findings .finding').length;
  out.reproducers = [...document.querySelectorAll('#findings .finding details.reproducer pre')]
      .filter(pre => pre.textContent.includes('int main(void)')).length;
  out.page_scroll = document.documentElement.scrollWidth;
  out.page_client = document.documentElement.clientWidth;
  out.too_wide = [];
  for (const el of document.querySelectorAll('body *')) {
    if (el.closest('.valuebox') || el.id === 'probe-result' || el.clientWidth === 0) continue;
    if (el.scrollWidth > el.clientWidth + 1 && out.too_wide.length < 10)
      out.too_wide.push(el.tagName + '.' + el.className + ' ' + el.scrollWidth + '>' + el.clientWidth + ': ' +
                        el.textContent.slice(0, 60));
  }
  out.boxes_not_pre = [...document.querySelectorAll('.valuebox')]
      .filter(b => getComputedStyle(b).whiteSpace !== 'pre').length;
  out.boxes = document.querySelectorAll('.valuebox').length;
  // Each library's name on one line: its element styled so, and no name laid out in two pieces.
  const names = [...document.querySelectorAll('l-n')];
  out.names = names.length;
  out.names_wrapping = names.filter(n => getComputedStyle(n).whiteSpace !== 'nowrap').length;
  out.names_broken = names.filter(n => n.getClientRects().length > 1).map(n => n.textContent).slice(0, 10);
  out.marked = 0;
  out.broken_links = [];
  for (const td of document.querySelectorAll('table.grid td.differs')) {
    out.marked++;
    const a = td.querySelector('a[href^="#"]');
    const target = a && document.getElementById(a.getAttribute('href').slice(1));
    if (!target && out.broken_links.length < 10)
      out.broken_links.push(td.closest('table').dataset.library + '/' + td.closest('table').dataset.predicate + '/' +
                            td.dataset.code);
  }
  out.title = document.title;
  out.width = window.innerWidth;
  out.grids = document.querySelectorAll('table.grid').length;
  const pre = document.createElement('pre');
  pre.id = 'probe-result';
  pre.textContent = JSON.stringify(out);
  document.body.appendChild(pre);
})();
</script>
)";

std::string unescape_html_text(std::string s)
{
    // "&amp;" has to come last: "&amp;lt;" stands for the text "&lt;", and undoing the ampersand
    // first would turn it into "<".
    const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    // Every replacement is shorter than the entity it replaces, so the repeated search comes to an
    // end.
    for (const auto& [entity, ch] : entities)
        for (std::size_t pos; (pos = s.find(entity)) != std::string::npos;)
            s.replace(pos, std::string(entity).size(), ch);
    return s;
}

// Loads the page in headless chromium in a frame of the given size (a headless window is at least
// 500 px wide; a frame is as wide as it is told, and the page inside sees that as its screen);
// `seen` is what the page's probe script reported, copied out of the frame once it has loaded.
void show(const std::string& chromium, const std::string& timeout, const TempDir& dir, const std::string& probed,
          int width, int height, nlohmann::json& seen)
{
    // The DOM dump covers the outer page and not the document inside the iframe, so the onload
    // handler copies the probe's text into an element of the outer page with the same id. If the
    // probe left no result, "{}" is copied instead, and the callers' checks then fail on missing
    // values.
    const std::string frame = dir.write(
        "frame-" + std::to_string(width) + ".html",
        "<!DOCTYPE html><html><head><script>function copy(f){var r=f.contentDocument.getElementById('probe-result');"
        "var p=document.createElement('pre');p.id='probe-result';p.textContent=r?r.textContent:'{}';"
        "document.body.appendChild(p);}</script></head><body style=\"margin:0\"><iframe src=\"file://" +
            probed + "\" onload=\"copy(this)\" style=\"border:0;display:block;width:" + std::to_string(width) +
            "px;height:" + std::to_string(height) + "px\"></iframe></body></html>");
    // `timeout` ends a browser that hangs after 90 seconds, which then fails the status check
    // below instead of blocking the test run. The window is kept larger than the frame: a 400x900
    // frame gets a 540x1000 window, a 1280x1000 one gets 1320x1100. The profile lives in the
    // test's own directory, so the browser does not use the profile of whoever runs the tests.
    std::vector<std::string> args = {timeout, "90", chromium, "--headless", "--disable-gpu", "--disable-quic",
                                     "--no-first-run", "--disable-background-networking",
                                     "--disable-component-update", "--disable-sync",
                                     // The frame's page and this one are both files: let this one read it.
                                     "--allow-file-access-from-files",
                                     "--window-size=" + std::to_string(std::max(width, 500) + 40) + "," +
                                         std::to_string(height + 100),
                                     "--user-data-dir=" + dir.path() + "/profile"};
    if (geteuid() == 0)
        args.push_back("--no-sandbox");  // chromium refuses to start its sandbox as root
    // This prints the page as it stands after its scripts have run, to standard output, where the
    // result is picked up below.
    args.push_back("--dump-dom");
    args.push_back("file://" + frame);
    CommandResult shown = run_command(args);
    // A fatal assertion only returns from the function it is in and needs that function to be
    // void. That is why the result goes out through `seen`, and why callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(shown.status, 0) << "chromium failed: " << shown.err;

    // The copying script also contains the words probe-result, but only in single quotes, so this
    // exact tag matches the finished element and not the script's source.
    const std::string open_tag = "<pre id=\"probe-result\">";
    std::size_t start = shown.out.find(open_tag);
    ASSERT_NE(start, std::string::npos) << "probe script did not run; page was:\n" << shown.out.substr(0, 2000);
    start += open_tag.size();
    // A "<" inside the reported JSON is written as "&lt;" in the dump, so the first closing tag
    // after the start is the element's own.
    std::size_t end = shown.out.find("</pre>", start);
    ASSERT_NE(end, std::string::npos);
    // The entities must be undone before parsing, since the quotes and markup characters in the
    // text may be escaped. `seen` is assigned only here and keeps the caller's value if an
    // assertion above returned early.
    seen = nlohmann::json::parse(unescape_html_text(shown.out.substr(start, end - start)));
}

// glibc's transcript with 'A' (0x41, row 66) no longer printable: a truth that differs and violates.
std::string edited_glibc()
{
    std::string text = test_support::fixture("glibc.txt");
    const std::string from = "i=41 isdigit=0 iscntrl=0 isprint=16384\n";
    // Only the isprint value changes and the line break is kept, so every row keeps its number. If
    // the fixture no longer holds this exact line, find() gives npos and replace() throws, so the
    // test cannot go on with an unedited transcript.
    text.replace(text.find(from), from.size(), "i=41 isdigit=0 iscntrl=0 isprint=0\n");
    return text;
}

// Finds the browser and coreutils' timeout for each test, or skips it where LIBC_COMPARE_NO_BROWSER=1.
class HtmlInBrowser : public testing::Test {
protected:
    void SetUp() override
    {
        // This comes before the search for programs, so a machine without chromium can still skip.
        // Only the exact value "1" skips; "0" or an empty value runs the tests.
        if (const char* off = std::getenv("LIBC_COMPARE_NO_BROWSER"); off && std::string(off) == "1")
            GTEST_SKIP() << "LIBC_COMPARE_NO_BROWSER=1: headless browser check skipped";
        chromium = find_chromium();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use both
        // paths without checking them.
        ASSERT_FALSE(chromium.empty()) << "chromium not found on PATH (install Debian's chromium, or set "
                                          "LIBC_COMPARE_CHROMIUM=/path/to/chromium; LIBC_COMPARE_NO_BROWSER=1 skips)";
        timeout = find_on_path("timeout");
        ASSERT_FALSE(timeout.empty()) << "coreutils timeout not found on PATH";
    }

    std::string chromium, timeout;
};

// Compares two transcripts into a real report, adds the probe script to a copy of it, shows that
// copy in a 400x900 frame and checks the JSON the script reports.
TEST_F(HtmlInBrowser, GridsByTruthMarkAndLinkWhatDiffersOnANarrowPage)
{
    TempDir dir;
    const std::string edited = dir.write("edited.txt", edited_glibc());
    // The facts a matrix run leaves beside a transcript.
    dir.write("edited.json", R"({"schema_version": 1, "library": "edited", "status": "ok", "version": "9.99",
                                 "target": {"architecture": "x86_64"}, "linkage": "dynamic",
                                 "emulator": {"command": ["qemu-x86_64"], "machine": "any"},
                                 "routines": {"printf": {"defined_in": "libc.so.6"}}})");
    const std::string page = dir.path() + "/report.html";
    // The order matters: the first transcript becomes library 0, and the cell keys and judgement
    // lists below depend on that.
    CommandResult made = run_command({LIBC_COMPARE_EXE, "--format", "html", "-o", page, fixture_path("glibc.txt"),
                                      edited});
    ASSERT_EQ(made.status, 1) << made.err;
    std::string html = test_support::read_file(page);
    // The last closing tag is used so that the script runs after the whole report has been parsed
    // and can find every element.
    std::size_t body_end = html.rfind("</body>");
    ASSERT_NE(body_end, std::string::npos);
    html.insert(body_end, kProbeScript);
    const std::string probed = dir.write("probed.html", html);

    nlohmann::json seen;
    ASSERT_NO_FATAL_FAILURE(show(chromium, timeout, dir, probed, 400, 900, seen));

    // Library 0 is glibc, library 1 the edited transcript.
    const auto& sw = seen["swatches"];
    // Fatal on purpose: `sw` is const, and indexing a const JSON object with a key it lacks is not
    // allowed, as the cell checks below would do.
    for (const char* value : {"true", "false", "none", "damaged"})
        ASSERT_TRUE(sw.contains(value)) << "legend lacks " << value << ": " << sw.dump();
    // Starting `b` after `a` compares each pair once. Were two values to share a colour, the cell
    // checks below could not tell them apart.
    for (auto a = sw.begin(); a != sw.end(); ++a)
        for (auto b = std::next(a); b != sw.end(); ++b)
            EXPECT_NE(*a, *b) << "values " << a.key() << " and " << b.key() << " share a colour";

    // Keys are library, predicate and two-digit hex code, so "1/isprint/41" is 'A' in the edited
    // transcript.
    const auto& cells = seen["cells"];
    // Both libraries share the isdigit and iscntrl grids (the same truth on every code), not isprint's.
    const std::pair<const char*, const char*> expected[] = {
        {"0/isdigit/30", "true"}, {"0/isdigit/41", "false"},
        {"0/iscntrl/00", "true"}, {"0/isprint/41", "true"}, {"1/isprint/41", "false"}, {"1/isprint/ff", "false"},
    };
    // The default "missing" matches no colour, so an absent cell fails with its name in the
    // message instead of throwing.
    for (const auto& [cell, value] : expected)
        EXPECT_EQ(cells.value(cell, std::string("missing")), sw[value]) << cell << " should show " << value;
    // The whole object is compared, so one extra marked cell anywhere fails too.
    EXPECT_EQ(seen["marked"], (nlohmann::json{{"1/isprint/41", true}})) << "only the differing cell is marked";
    // Rows count from 1 and the codes from 0, so code 0x41, which is 65, links to row 66.
    EXPECT_EQ(seen["links"], (nlohmann::json{{"1/isprint/41", "#row-66"}}));
    // One entry per library in column order: glibc conforms and the edited transcript violates.
    EXPECT_EQ(seen["judgements"]["row-66"], (nlohmann::json{"conforms", "violates"}));
    EXPECT_EQ(seen["violations"], (nlohmann::json{"1"}));
    EXPECT_EQ(seen["facts"], (nlohmann::json{"9.99", "x86_64", "dynamic", "qemu-x86_64", "any", "libc.so.6"}));

    EXPECT_FALSE(cells.contains("1/isdigit/30")) << "a grid of its own for a pattern the first library shares";
    // One grid for isdigit, one for iscntrl and two for isprint, where the libraries differ.
    ASSERT_EQ(seen["grids"].size(), 4u);
    for (const auto& grid : seen["grids"]) {
        // Rows and columns are counted as distinct rounded top and left positions, so this
        // measures the real layout and not the markup.
        EXPECT_EQ(grid["rows"], 16);
        EXPECT_EQ(grid["columns"], 16);
        // All 16 x 16 cells must be at least 8 px each way, which catches cells that are in place
        // but squashed.
        EXPECT_EQ(grid["visible"], 256);
    }
    // The sideways scrolling check below means something only if the frame really has this width.
    EXPECT_EQ(seen["window_width"], 400) << "the page is not shown at the width under test";
    EXPECT_EQ(seen["header_position"], "sticky");
    // The script scrolls to the bottom before it measures, so 0 shows that the header really
    // stuck, which the computed style alone does not prove.
    EXPECT_EQ(seen["header_top"], 0) << "the header stays in view when scrolled";
    EXPECT_LE(seen["page_width"].get<int>(), seen["window_width"].get<int>()) << "the page scrolls sideways";
}

// 25 transcripts as the matrix has them: the seven libraries' sample transcripts, copies under the names of
// the builds that write the same, and glibc with 'A' not printable (a difference the rows list).
class HtmlAt25Libraries : public HtmlInBrowser, public testing::WithParamInterface<int> {};

TEST_P(HtmlAt25Libraries, FindingsFirstNothingWiderThanTheScreenEveryMarkedCellALink)
{
    TempDir dir;
    // Each entry is a sample to read and the further names its text is written under. With the
    // samples themselves that makes 9 + 3 + 1 + 2 + 5 + 4 = 24 transcripts, and the edited glibc
    // is the 25th.
    const std::pair<const char*, std::vector<const char*>> copies[] = {
        {"glibc-x86_64", {"glibc-i386", "glibc-aarch64", "glibc-arm", "glibc-riscv64", "glibc-ppc64le", "glibc-s390x",
                          "glibc-powerpc", "glibc-bullseye"}},
        {"musl-x86_64", {"musl-trixie", "wasi-wasm32"}},
        {"dietlibc-x86_64", {}},
        {"llvmlibc-x86_64", {"llvmlibc-trixie"}},
        {"newlib-arm", {"newlib-m3", "newlib-nano-m3", "newlib-nano-arm", "newlib-nano-float-arm"}},
        {"picolibc-arm", {"picolibc-aarch64", "picolibc-riscv64", "picolibc-trixie"}},
    };
    std::vector<std::string> args = {LIBC_COMPARE_EXE, "--format", "html", "-o", dir.path() + "/report.html"};
    for (const auto& [library, names] : copies) {
        const std::string text = test_support::sample("libraries/" + std::string(library) + ".txt");
        // The sample goes in ahead of its copies, which puts glibc-x86_64 first of all; the title
        // checked below names it as the library compared against.
        args.push_back(dir.write(std::string(library) + ".txt", text));
        for (const char* name : names)
            args.push_back(dir.write(std::string(name) + ".txt", text));
    }
    args.push_back(dir.write("glibc-edited.txt", edited_glibc()));
    // Five arguments precede the transcripts: the program, the format option and its value, and
    // the output option and its path.
    ASSERT_EQ(args.size(), 5u + 25u);
    CommandResult made = run_command(args);
    ASSERT_EQ(made.status, 1) << made.err;
    std::string html = test_support::read_file(dir.path() + "/report.html");
    html.insert(html.rfind("</body>"), kLayoutScript);
    const std::string probed = dir.write("probed.html", html);

    const int width = GetParam();
    nlohmann::json seen;
    // The frame is 1000 px high, and the first-screen check below uses the same number; change
    // them together.
    ASSERT_NO_FATAL_FAILURE(show(chromium, timeout, dir, probed, width, 1000, seen));
    ASSERT_EQ(seen["width"], width) << "the page is not shown at the width under test";
    EXPECT_EQ(seen["title"], "libc-probe: 25 libraries against glibc-x86_64");
    // dietlibc's five violations and glibc-edited's one, each with its program.
    EXPECT_EQ(seen["findings"], 6);
    // Counts only program listings that contain a main function, so an empty listing does not
    // pass.
    EXPECT_EQ(seen["reproducers"], 6);
    // On the narrow page the first finding may sit lower, so only its presence is checked there.
    if (width >= 1280) {
        EXPECT_LT(seen["first_finding_top"].get<int>(), 1000) << "the first finding is below the first screen";
    }
    // The script reports -1 when there is no finding.
    EXPECT_GT(seen["first_finding_top"].get<int>(), 0);
    // The client width leaves out a vertical scroll bar, so content hidden behind one counts as
    // too wide.
    EXPECT_LE(seen["page_scroll"].get<int>(), seen["page_client"].get<int>()) << "the page scrolls sideways";
    // Lists at most ten offenders with a sample of their text. Value boxes and what is in them are
    // left out, and 1 px of excess is tolerated for rounding.
    EXPECT_EQ(seen["too_wide"], nlohmann::json::array()) << "wider than their boxes";
    // Without any boxes the next check would pass with nothing examined; the count of names below
    // serves the same purpose.
    EXPECT_GT(seen["boxes"].get<int>(), 0);
    EXPECT_EQ(seen["boxes_not_pre"], 0) << "a value box that wraps its value";
    EXPECT_GT(seen["names"].get<int>(), 25);
    EXPECT_EQ(seen["names_wrapping"], 0) << "library names the style sheet does not keep on one line";
    // An inline element split over two lines has more than one client rectangle, which is how the
    // script finds broken names.
    EXPECT_EQ(seen["names_broken"], nlohmann::json::array()) << "library names split across lines";
    // dietlibc's printable 0xa0-0xfe (allowed, summarised) and glibc-edited's 'A' are marked.
    EXPECT_GE(seen["marked"].get<int>(), 96);
    // The marked count above keeps this from passing on a page without marks: 0xa0 to 0xfe is 95
    // codes, and 'A' makes 96. A marked cell with no link in it is listed as well as one whose
    // target does not exist.
    EXPECT_EQ(seen["broken_links"], nlohmann::json::array()) << "marked cells that lead nowhere";
    // One grid per distinct pattern: isdigit 1, iscntrl 1, isprint 4 (glibc's, glibc-edited's,
    // dietlibc's Latin-1, and llvmlibc's and the others').
    EXPECT_LT(seen["grids"].get<int>(), 12) << "a grid per library, not per pattern";
}

// Of the two widths only 1280 reaches the first-screen check, so dropping it would leave that
// check unused.
INSTANTIATE_TEST_SUITE_P(Widths, HtmlAt25Libraries, testing::Values(400, 1280));

}  // namespace
