// Renders the HTML report in headless chromium and checks what the page shows:
// grid cells laid out 16x16 and painted in the legend colour of their value.
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using test_support::CommandResult;
using test_support::fixture_path;
using test_support::run_command;
using test_support::TempDir;

namespace {

std::string find_on_path(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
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
    if (const char* chosen = std::getenv("LIBC_COMPARE_CHROMIUM"))
        return chosen;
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
  for (const td of document.querySelectorAll('table.rows tr[id] td[data-judgement]'))
    (out.judgements[td.parentElement.id] = out.judgements[td.parentElement.id] || []).push(td.dataset.judgement);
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

std::string unescape_html_text(std::string s)
{
    const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& [entity, ch] : entities)
        for (std::size_t pos; (pos = s.find(entity)) != std::string::npos;)
            s.replace(pos, std::string(entity).size(), ch);
    return s;
}

// glibc's transcript with 'A' (0x41, row 66) no longer printable: a truth that differs and violates.
std::string edited_glibc()
{
    std::string text = test_support::fixture("glibc.txt");
    const std::string from = "i=41 isdigit=0 iscntrl=0 isprint=16384\n";
    text.replace(text.find(from), from.size(), "i=41 isdigit=0 iscntrl=0 isprint=0\n");
    return text;
}

TEST(HtmlInBrowser, GridsByTruthMarkAndLinkWhatDiffersOnANarrowPage)
{
    if (const char* off = std::getenv("LIBC_COMPARE_NO_BROWSER"); off && std::string(off) == "1")
        GTEST_SKIP() << "LIBC_COMPARE_NO_BROWSER=1: headless browser check skipped";
    const std::string chromium = find_chromium();
    ASSERT_FALSE(chromium.empty()) << "chromium not found on PATH (install Debian's chromium, or set "
                                      "LIBC_COMPARE_CHROMIUM=/path/to/chromium; LIBC_COMPARE_NO_BROWSER=1 skips)";
    const std::string timeout = find_on_path("timeout");
    ASSERT_FALSE(timeout.empty()) << "coreutils timeout not found on PATH";

    TempDir dir;
    const std::string edited = dir.write("edited.txt", edited_glibc());
    // The facts a matrix run leaves beside a transcript.
    dir.write("edited.json", R"({"schema_version": 1, "library": "edited", "status": "ok", "version": "9.99",
                                 "target": {"architecture": "x86_64"}, "linkage": "dynamic",
                                 "emulator": {"command": ["qemu-x86_64"], "machine": "any"},
                                 "routines": {"printf": {"defined_in": "libc.so.6"}}})");
    const std::string page = dir.path() + "/report.html";
    CommandResult made = run_command({LIBC_COMPARE_EXE, "--format", "html", "-o", page, fixture_path("glibc.txt"),
                                      edited});
    ASSERT_EQ(made.status, 1) << made.err;
    std::string html = test_support::read_file(page);
    std::size_t body_end = html.rfind("</body>");
    ASSERT_NE(body_end, std::string::npos);
    html.insert(body_end, kProbeScript);
    const std::string probed = dir.write("probed.html", html);

    std::vector<std::string> args = {timeout, "90", chromium, "--headless", "--disable-gpu", "--disable-quic",
                                     "--no-first-run", "--disable-background-networking",
                                     "--disable-component-update", "--disable-sync", "--window-size=400,900",
                                     "--user-data-dir=" + dir.path() + "/profile"};
    if (geteuid() == 0)
        args.push_back("--no-sandbox");  // chromium refuses to start its sandbox as root
    args.push_back("--dump-dom");
    args.push_back("file://" + probed);
    CommandResult shown = run_command(args);
    ASSERT_EQ(shown.status, 0) << "chromium failed: " << shown.err;

    const std::string open_tag = "<pre id=\"probe-result\">";
    std::size_t start = shown.out.find(open_tag);
    ASSERT_NE(start, std::string::npos) << "probe script did not run; page was:\n" << shown.out.substr(0, 2000);
    start += open_tag.size();
    std::size_t end = shown.out.find("</pre>", start);
    ASSERT_NE(end, std::string::npos);
    nlohmann::json seen = nlohmann::json::parse(unescape_html_text(shown.out.substr(start, end - start)));

    // Library 0 is glibc, library 1 the edited transcript.
    const auto& sw = seen["swatches"];
    for (const char* value : {"true", "false", "none", "damaged"})
        ASSERT_TRUE(sw.contains(value)) << "legend lacks " << value << ": " << sw.dump();
    for (auto a = sw.begin(); a != sw.end(); ++a)
        for (auto b = std::next(a); b != sw.end(); ++b)
            EXPECT_NE(*a, *b) << "values " << a.key() << " and " << b.key() << " share a colour";

    const auto& cells = seen["cells"];
    const std::pair<const char*, const char*> expected[] = {
        {"0/isdigit/30", "true"}, {"1/isdigit/30", "true"}, {"0/isdigit/41", "false"},
        {"0/iscntrl/00", "true"}, {"0/isprint/41", "true"}, {"1/isprint/41", "false"}, {"1/isprint/ff", "false"},
    };
    for (const auto& [cell, value] : expected)
        EXPECT_EQ(cells.value(cell, std::string("missing")), sw[value]) << cell << " should show " << value;
    EXPECT_EQ(seen["marked"], (nlohmann::json{{"1/isprint/41", true}})) << "only the differing cell is marked";
    EXPECT_EQ(seen["links"], (nlohmann::json{{"1/isprint/41", "#row-66"}}));
    EXPECT_EQ(seen["judgements"]["row-66"], (nlohmann::json{"conforms", "violates"}));
    EXPECT_EQ(seen["violations"], (nlohmann::json{"1"}));
    EXPECT_EQ(seen["facts"], (nlohmann::json{"9.99", "x86_64", "dynamic", "qemu-x86_64", "any", "libc.so.6"}));

    ASSERT_EQ(seen["grids"].size(), 6u);
    for (const auto& grid : seen["grids"]) {
        EXPECT_EQ(grid["rows"], 16);
        EXPECT_EQ(grid["columns"], 16);
        EXPECT_EQ(grid["visible"], 256);
    }
    EXPECT_EQ(seen["header_position"], "sticky");
    EXPECT_EQ(seen["header_top"], 0) << "the header stays in view when scrolled";
    EXPECT_LE(seen["page_width"].get<int>(), seen["window_width"].get<int>()) << "the page scrolls sideways";
}

}  // namespace
