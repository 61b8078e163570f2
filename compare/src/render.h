// The output formats: text for terminals, JSON, markdown and a standalone HTML page.
#pragma once

#include "comparison.h"

#include <optional>
#include <ostream>
#include <string>

namespace libc_compare {

enum class Format { Text, Json, Markdown, Html };

struct RenderOptions {
    bool all = false;    // every row, not only the differing ones
    bool color = false;  // ANSI colours in text output
};

void render_text(std::ostream& out, const Comparison& c, const RenderOptions& options);
void render_json(std::ostream& out, const Comparison& c);
void render_markdown(std::ostream& out, const Comparison& c, const RenderOptions& options);
void render_html(std::ostream& out, const Comparison& c, const RenderOptions& options);

void render(std::ostream& out, const Comparison& c, Format format, const RenderOptions& options);

// What a cell shows for library k: the result part of its line (the whole
// line where the label is the whole line), raw bytes, or nullopt if it wrote
// no line in this row.
std::optional<std::string> cell_result(const Row& row, std::size_t k);

}  // namespace libc_compare
