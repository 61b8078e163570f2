// Dispatch to the chosen format, and what the formats share: cells, the rows that matter, summaries.
#include "render.h"

namespace libc_compare {

std::optional<std::string> cell_result(const Comparison& c, const Row& row, std::size_t k)
{
    const std::string* value = c.value(row, k);
    if (!value)
        return std::nullopt;
    // Every line of a row starts with the row's label, unless the row is a line of no known shape.
    const std::size_t label_size = row.group == Group::Other ? value->size() : row.label.size();
    if (label_size == value->size())
        return *value;
    return std::string(result_after_label(*value, label_size, c.probe));
}

bool row_matters(const Comparison& c, const Row& row, const RenderOptions& options)
{
    if (options.group && row.group != *options.group)
        return false;
    if (options.all)
        return true;
    if (row.any_violation() || row.any_finding())
        return true;
    if (c.size() == 1)
        return row.judgement(0) == Judgement::Undefined;
    if (!row.differs)
        return false;
    const Verdict* v = row.verdict(c.options.reading);
    if (v && v->standard == Standard::Locale && c.options.mode == Mode::Truth && c.probe == Probe::First) {
        // Allowed variations are summarised per library; a row stays only when someone breaks a rule.
        return false;
    }
    return true;
}

void render(std::ostream& out, const Comparison& c, Format format, const RenderOptions& options)
{
    switch (format) {
    case Format::Text: render_text(out, c, options); break;
    case Format::Json: render_json(out, c); break;
    case Format::Markdown: render_markdown(out, c, options); break;
    case Format::Html: render_html(out, c, options); break;
    case Format::Junit: render_junit(out, c, options); break;
    }
}

}  // namespace libc_compare
