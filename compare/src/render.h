// The output formats: text for terminals, JSON, markdown and a standalone HTML page.
#pragma once

#include "column_groups.h"
#include "analyses.h"
#include "comparison.h"
#include "text_encoding.h"

#include <array>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace libc_compare {

enum class Format { Text, Json, Markdown, Html, Junit };

struct BaselineReport;

// The probe binary's size in bytes, as the library's record has it: the sections, the part of the text
// from the C library, and per probed routine what linking it alone brings in; nullopt where the
// build cannot tell (a routine of a shared library or a DLL is not in the program).
struct ProbeSize {
    std::optional<long long> text, data, bss, c_library_text;
    std::vector<std::pair<std::string, std::optional<long long>>> routines;  // by name
};

// What a library build reported about itself (its <name>.json beside the transcript), for HTML, and
// the probe's size for every report.
struct LibraryFacts {
    std::vector<std::pair<std::string, std::string>> fields;  // label, value, in display order
    std::optional<ProbeSize> size;                            // of the probe whose transcript it is
};

// Where the comparison's reference came from, which the text says when the user did not choose it.
enum class ReferenceFrom { Option, Manifest, FirstColumn };

struct RenderOptions {
    bool all = false;                  // every row, not only those that matter
    bool color = false;                // ANSI colours in text output
    std::size_t width = 0;             // text: the terminal's columns; 0 for no limit
    // --from A --to B, as column indices: the rows that matter are the calls whose result changes.
    std::optional<std::pair<std::size_t, std::size_t>> porting;
    std::vector<std::optional<LibraryFacts>> facts;              // per library, where known
    const BaselineReport* baseline = nullptr;                    // --baseline: which violations are known
    // Libraries whose transcripts are the same: text, markdown and HTML show one column for each group
    // (where `grouped`), JSON lists the groups. Empty: every library alone.
    ColumnGroups columns;
    bool grouped = true;
    ReferenceFrom reference_from = ReferenceFrom::Option;
};

// The probe's sizes as every report's table has them: the columns (text, data, bss, the C library's
// text, then the routines, all of them or only `routines` where given) and per library the cells,
// "-" where its build cannot tell or it has no record. Empty when no library's record has a size.
struct SizeTable {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> cells;  // per library
};
SizeTable size_table(const Comparison& c, const RenderOptions& options, const std::vector<std::string>& routines = {});

// A transcript's text (a line, a label, an expected text) escaped for a terminal: the extended probe's
// lines escape their own bytes, so their backslashes are shown as written; the first probe's are raw.
inline Backslash line_backslashes(const Comparison& c)
{
    return c.probe == Probe::Extended ? Backslash::AsWritten : Backslash::Double;
}

inline std::string escape_line(const Comparison& c, std::string_view text)
{
    return escape_visible(text, InvisibleChars::Escape, line_backslashes(c));
}

void render_text(std::ostream& out, const Comparison& c, const RenderOptions& options);
void render_json(std::ostream& out, const Comparison& c, const RenderOptions& options);
void render_markdown(std::ostream& out, const Comparison& c, const RenderOptions& options);
void render_html(std::ostream& out, const Comparison& c, const RenderOptions& options);
// One page of several comparisons, each on its own, one after the other (a matrix folder's two probes).
void render_html_pages(std::ostream& out, const std::vector<std::pair<const Comparison*, const RenderOptions*>>& pages);
void render_junit(std::ostream& out, const Comparison& c, const RenderOptions& options);

void render(std::ostream& out, const Comparison& c, Format format, const RenderOptions& options);

// The libraries that head the tables' columns: the first of each group of identical transcripts, or every
// library where the output is not grouped.
std::vector<std::size_t> column_heads(const Comparison& c, const RenderOptions& options);

// The other libraries of the column library k heads; none where it stands alone or the output is not grouped.
std::vector<std::size_t> column_others(const RenderOptions& options, std::size_t k);

// The library that heads library k's column (k itself where the output is not grouped).
std::size_t column_of(const RenderOptions& options, std::size_t k);

// A column's name with the others it stands for: "a" or "a (also b, c, d but for line ends)", unescaped.
std::string column_title(const Comparison& c, const RenderOptions& options, std::size_t k);

// What a cell shows for library k: the result part of its line (the whole
// line where the label is the whole line), raw bytes, or nullopt if it wrote
// no line in this row.
std::optional<std::string> cell_result(const Comparison& c, const Row& row, std::size_t k);
// The same, as a view into the transcript.
std::optional<std::string_view> cell_view(const Comparison& c, const Row& row, std::size_t k);

// Whether a row is one the output lists: it differs in the active mode or someone violates;
// the locale rows' allowed variations are summarised instead (unless --all). A transcript judged
// on its own lists its violations and its undefined calls. In the porting view, the calls whose
// result changes, the locale's allowed variations summarised likewise.
bool row_matters(const Comparison& c, const Row& row, const RenderOptions& options);

// A classification row the locale leaves open (codes 0x80 to 0xff, by truth) where nobody breaks a
// rule: the outputs summarise such rows per library instead of listing them.
bool summarised_by_locale(const Comparison& c, const Row& row);

}  // namespace libc_compare
