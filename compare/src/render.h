// The output formats: text for terminals, JSON, markdown and a standalone HTML page.
#pragma once

#include "analyses.h"
#include "comparison.h"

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

// What a library build reported about itself (its <name>.json beside the transcript), for HTML.
struct LibraryFacts {
    std::vector<std::pair<std::string, std::string>> fields;  // label, value, in display order
};

struct RenderOptions {
    bool all = false;                  // every row, not only those that matter
    bool color = false;                // ANSI colours in text output
    std::size_t width = 0;             // text: the terminal's columns; 0 for no limit
    std::optional<Group> group;        // show only this group
    std::optional<std::pair<std::size_t, std::size_t>> porting;  // --from A --to B, as column indices
    std::vector<std::optional<LibraryFacts>> facts;              // per library, where known
    const BaselineReport* baseline = nullptr;                    // --baseline: which violations are known
};

void render_text(std::ostream& out, const Comparison& c, const RenderOptions& options);
void render_json(std::ostream& out, const Comparison& c);
void render_markdown(std::ostream& out, const Comparison& c, const RenderOptions& options);
void render_html(std::ostream& out, const Comparison& c, const RenderOptions& options);
void render_junit(std::ostream& out, const Comparison& c, const RenderOptions& options);

void render(std::ostream& out, const Comparison& c, Format format, const RenderOptions& options);

// What a cell shows for library k: the result part of its line (the whole
// line where the label is the whole line), raw bytes, or nullopt if it wrote
// no line in this row.
std::optional<std::string> cell_result(const Comparison& c, const Row& row, std::size_t k);

// Whether a row is one the output lists: it differs in the active mode or someone violates;
// the locale rows' allowed variations are summarised instead (unless --all). A transcript judged
// on its own lists its violations and its undefined calls.
bool row_matters(const Comparison& c, const Row& row, const RenderOptions& options);

}  // namespace libc_compare
