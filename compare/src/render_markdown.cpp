// Markdown output: one table of the differing rows (every row with --all).
#include "render.h"
#include "text_encoding.h"

#include <algorithm>

namespace libc_compare {

namespace {

// A code span keeps spaces and needs no escaping except the table's pipe;
// its fence is one backtick longer than the longest run inside.
std::string code_span(const std::string& raw)
{
    std::string text = escape_visible(raw);
    std::string escaped;
    std::size_t run = 0, longest = 0;
    for (char ch : text) {
        run = ch == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
        if (ch == '|')
            escaped += '\\';
        escaped += ch;
    }
    std::string fence(longest + 1, '`');
    bool pad = !escaped.empty() && (escaped.front() == '`' || escaped.back() == '`' ||
                                    (escaped.front() == ' ' && escaped.back() == ' '));
    return fence + (pad ? " " : "") + escaped + (pad ? " " : "") + fence;
}

std::string plain(const std::string& raw)
{
    std::string out;
    for (char ch : escape_visible(raw)) {
        if (ch == '|' || ch == '*' || ch == '_' || ch == '`' || ch == '[' || ch == ']' || ch == '<' || ch == '\\')
            out += '\\';
        out += ch;
    }
    return out;
}

}  // namespace

void render_markdown(std::ostream& out, const Comparison& c, const RenderOptions& options)
{
    out << "| group | label |";
    for (const std::string& name : c.libraries)
        out << ' ' << plain(name) << " |";
    out << "\n|---|---|";
    for (std::size_t k = 0; k < c.libraries.size(); ++k)
        out << "---|";
    out << '\n';
    for (const Row& row : c.rows) {
        if (!row.differs && !options.all)
            continue;
        out << "| " << group_name(row.group) << " | " << code_span(row.label) << " |";
        for (std::size_t k = 0; k < c.libraries.size(); ++k) {
            std::optional<std::string> result = cell_result(row, k);
            out << ' ' << (result ? code_span("[" + *result + "]") : std::string("*(none)*")) << " |";
        }
        out << '\n';
    }
    out << "\n" << c.differing_rows() << " of " << c.rows.size() << " rows differ.\n";
}

}  // namespace libc_compare
