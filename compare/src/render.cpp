// Dispatch to the chosen format, and the cell content the formats share.
#include "render.h"

namespace libc_compare {

std::optional<std::string> cell_result(const Row& row, std::size_t k)
{
    const std::optional<std::string>& value = row.values[k];
    if (!value)
        return std::nullopt;
    LineShape shape = classify_line(*value);
    if (shape.label.size() == value->size())
        return *value;
    return std::string(shape.result);
}

void render(std::ostream& out, const Comparison& c, Format format, const RenderOptions& options)
{
    switch (format) {
    case Format::Text: render_text(out, c, options); break;
    case Format::Json: render_json(out, c); break;
    case Format::Markdown: render_markdown(out, c, options); break;
    case Format::Html: render_html(out, c, options); break;
    }
}

}  // namespace libc_compare
