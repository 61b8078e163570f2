// Dispatch to the chosen format, and what the formats share: cells, the rows that matter, summaries.
#include "render.h"

#include <algorithm>

namespace libc_compare {

// Gives nullopt where the input has no line in the row, which callers must keep apart from a line
// whose text is present.
std::optional<std::string_view> cell_view(const Comparison& c, const Row& row, std::size_t k)
{
    const std::optional<std::string_view> value = c.value(row, k);
    if (!value)
        return std::nullopt;
    // Every line of a row starts with the row's label, unless the row is a line of no known shape.
    const std::size_t label_size = row.group == Group::Other ? value->size() : row.label().size();
    // With nothing after the label there is no result to cut out, so the whole line is shown; a
    // Group::Other row always ends here, as its label size was set to the line's own.
    if (label_size == value->size())
        return *value;
    return result_after_label(*value, label_size, c.probe);
}

std::optional<std::string> cell_result(const Comparison& c, const Row& row, std::size_t k)
{
    const std::optional<std::string_view> view = cell_view(c, row, k);
    return view ? std::optional<std::string>(std::string(*view)) : std::nullopt;
}

// Holds only for a first-probe comparison in truth mode whose verdict, under the chosen reading,
// comes from the locale. A violation or finding rules it out first, so such a row is never folded
// into a summary.
bool summarised_by_locale(const Comparison& c, const Row& row)
{
    if (row.any_violation() || row.any_finding())
        return false;
    const Verdict* v = row.verdict(c.options.reading);
    return v && v->standard == Standard::Locale && c.options.mode == Mode::Truth && c.probe == Probe::First;
}

// The order of the tests matters. Porting comes first, and there options.all only brings back the
// rows summarised by locale: a row without a porting change stays hidden. Outside porting,
// options.all shows every row.
bool row_matters(const Comparison& c, const Row& row, const RenderOptions& options)
{
    if (options.porting)
        return porting_change(c, row, options.porting->first, options.porting->second) &&
               (options.all || !summarised_by_locale(c, row));
    if (options.all)
        return true;
    if (row.any_violation() || row.any_finding())
        return true;
    // Only a library with a line in the row can have an unstable one there: its lines, not every library.
    for (const auto& cell : row.cells)
        if (c.unstable(row, cell.first))
            return true;  // a finding of its own, whatever the line's judgement
    // A lone library has nothing to differ from, so its rows are chosen by its own judgement.
    if (c.size() == 1)
        return row.judgement(0) == Judgement::Undefined;
    // Allowed variations are summarised per library; a row stays only when someone breaks a rule.
    return row.differs && !summarised_by_locale(c, row);
}

std::vector<std::size_t> column_heads(const Comparison& c, const RenderOptions& options)
{
    std::vector<std::size_t> heads;
    // Grouping counts only when it covers every library; otherwise each library heads its own
    // column.
    const bool grouped = options.grouped && options.columns.group_of.size() == c.size();
    for (std::size_t k = 0; k < c.size(); ++k)
        if (!grouped || options.columns.heads(k))
            heads.push_back(k);
    return heads;
}

// The libraries sharing the column that k heads, without k itself. Empty when grouping is off,
// when k lies outside the groups, or when k is not a head, so a group is listed once, under its
// head.
std::vector<std::size_t> column_others(const RenderOptions& options, std::size_t k)
{
    if (!options.grouped || k >= options.columns.group_of.size() || !options.columns.heads(k))
        return {};
    const std::vector<std::size_t>& members = options.columns.of(k).members;
    return std::vector<std::size_t>(members.begin() + 1, members.end());
}

// Maps a library to the head of its group, the first member; without grouping, each library is its
// own column.
std::size_t column_of(const RenderOptions& options, std::size_t k)
{
    if (!options.grouped || k >= options.columns.group_of.size())
        return k;
    return options.columns.of(k).members.front();
}

// For a head A whose group also holds B and C, with C listed in line_ends_only, the title is "A
// (also B, C but for line ends)". A library with no others keeps its plain name.
std::string column_title(const Comparison& c, const RenderOptions& options, std::size_t k)
{
    const std::vector<std::size_t> others = column_others(options, k);
    if (others.empty())
        return c.library(k);
    const std::vector<std::size_t>& line_ends = options.columns.of(k).line_ends_only;
    std::string title = c.library(k) + " (also ";
    for (std::size_t m = 0; m < others.size(); ++m) {
        title += (m ? ", " : "") + c.library(others[m]);
        if (std::find(line_ends.begin(), line_ends.end(), others[m]) != line_ends.end())
            title += " but for line ends";
    }
    return title + ")";
}

// One row of cells per library, in the comparison's order, under four fixed columns and one per
// routine. Given routines are used as they stand; with none given, the columns are the routines
// found in the facts, each once, in the order first met.
SizeTable size_table(const Comparison& c, const RenderOptions& options, const std::vector<std::string>& routines)
{
    SizeTable table;
    std::vector<std::string> names = routines;
    bool any = false;
    for (const auto& facts : options.facts)
        if (facts && facts->size) {
            any = true;
            if (routines.empty())
                for (const auto& [routine, bytes] : facts->size->routines)
                    if (std::find(names.begin(), names.end(), routine) == names.end())
                        names.push_back(routine);
        }
    // Without a size for any library the table stays empty, columns included, rather than a grid
    // of dashes.
    if (!any)
        return table;
    table.columns = {"text", "data", "bss", "C library text"};
    table.columns.insert(table.columns.end(), names.begin(), names.end());
    auto shown = [](const std::optional<long long>& bytes) { return bytes ? std::to_string(*bytes) : std::string("-"); };
    for (std::size_t k = 0; k < c.size(); ++k) {
        // The facts may be fewer than the libraries, or lack a size; such a library still gets a
        // row, all "-", so that row k stays library k's.
        const ProbeSize* size = k < options.facts.size() && options.facts[k] && options.facts[k]->size
                                    ? &*options.facts[k]->size
                                    : nullptr;
        std::vector<std::string> row(table.columns.size(), "-");
        if (size) {
            row[0] = shown(size->text);
            row[1] = shown(size->data);
            row[2] = shown(size->bss);
            row[3] = shown(size->c_library_text);
            // Routine columns follow the four fixed ones, so the second name lands in row[5]. A
            // routine this library has no size for keeps its "-".
            for (std::size_t r = 0; r < names.size(); ++r)
                for (const auto& [routine, bytes] : size->routines)
                    if (routine == names[r])
                        row[4 + r] = shown(bytes);
        }
        table.cells.push_back(std::move(row));
    }
    return table;
}

void render(std::ostream& out, const Comparison& c, Format format, const RenderOptions& options)
{
    switch (format) {
    case Format::Text: render_text(out, c, options); break;
    case Format::Json: render_json(out, c, options); break;
    case Format::Markdown: render_markdown(out, c, options); break;
    case Format::Html: render_html(out, c, options); break;
    case Format::Junit: render_junit(out, c, options); break;
    }
}

}  // namespace libc_compare
