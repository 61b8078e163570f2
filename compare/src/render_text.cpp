// Text output: per group the count of differing rows, then those rows side by side.
#include "render.h"
#include "text_encoding.h"

#include <algorithm>

namespace libc_compare {

namespace {

// Very long cells do not widen a column past this; they just overflow.
constexpr std::size_t kMaxColumn = 48;

struct Style {
    bool on;
    std::string paint(const std::string& text, const char* code) const
    {
        return on ? std::string("\x1b[") + code + "m" + text + "\x1b[m" : text;
    }
};

constexpr const char* kBold = "1";
constexpr const char* kCyan = "36";
constexpr const char* kRed = "31";
constexpr const char* kGreen = "32";

std::string pad(const std::string& shown, std::size_t width)
{
    std::size_t w = display_width(shown);
    return w >= width ? std::string() : std::string(width - w, ' ');
}

std::string shown_cell(const Row& row, std::size_t k)
{
    std::optional<std::string> result = cell_result(row, k);
    return result ? "[" + escape_visible(*result) + "]" : "(none)";
}

const char* plural(std::size_t n, const char* one, const char* many)
{
    return n == 1 ? one : many;
}

}  // namespace

void render_text(std::ostream& out, const Comparison& c, const RenderOptions& options)
{
    const Style style{options.color};
    const std::size_t n = c.libraries.size();

    std::string names;
    for (std::size_t k = 0; k < n; ++k)
        names += (k ? ", " : "") + escape_visible(c.libraries[k]);
    out << style.paint("libc-compare: " + std::to_string(n) + " libraries: " + names, kBold) << '\n';
    for (std::size_t k = 0; k < n; ++k)
        if (!c.ends_with_newline[k])
            out << escape_visible(c.libraries[k]) << ": no newline at end of file\n";

    for (int g = 0; g < kGroupCount; ++g) {
        const Group group = static_cast<Group>(g);
        std::vector<const Row*> rows, shown;
        for (const Row& row : c.rows)
            if (row.group == group) {
                rows.push_back(&row);
                if (row.differs || options.all)
                    shown.push_back(&row);
            }
        if (rows.empty())
            continue;
        std::size_t differing = static_cast<std::size_t>(
            std::count_if(rows.begin(), rows.end(), [](const Row* r) { return r->differs; }));
        out << '\n'
            << style.paint(std::string(group_name(group)) + ": " + std::to_string(differing) + " of " +
                               std::to_string(rows.size()) + plural(rows.size(), " row differs", " rows differ"),
                           kCyan)
            << '\n';
        if (shown.empty())
            continue;

        // Cells are computed once; widths are measured on the escaped text.
        std::vector<std::string> labels;
        std::vector<std::vector<std::string>> cells;
        std::size_t label_width = 5;
        std::vector<std::size_t> widths(n);
        for (std::size_t k = 0; k < n; ++k)
            widths[k] = std::min(kMaxColumn, display_width(escape_visible(c.libraries[k])));
        for (const Row* row : shown) {
            labels.push_back(escape_visible(row->label));
            label_width = std::max(label_width, std::min(kMaxColumn, display_width(labels.back())));
            cells.emplace_back();
            for (std::size_t k = 0; k < n; ++k) {
                cells.back().push_back(shown_cell(*row, k));
                widths[k] = std::max(widths[k], std::min(kMaxColumn, display_width(cells.back().back())));
            }
        }

        std::string header = "  label" + pad("label", label_width);
        for (std::size_t k = 0; k < n; ++k) {
            std::string name = escape_visible(c.libraries[k]);
            header += "  " + name + (k + 1 < n ? pad(name, widths[k]) : "");
        }
        out << style.paint(header, kBold) << '\n';

        for (std::size_t r = 0; r < shown.size(); ++r) {
            const Row& row = *shown[r];
            std::string line = "  " + labels[r] + pad(labels[r], label_width);
            for (std::size_t k = 0; k < n; ++k) {
                const std::string& cell = cells[r][k];
                // Like diff: the first library is the baseline in red, the
                // libraries that disagree with it in green, gaps in red.
                const char* colour = nullptr;
                if (row.differs) {
                    if (!row.values[k] || k == 0)
                        colour = kRed;
                    else if (row.values[k] != row.values[0])
                        colour = kGreen;
                }
                line += "  " + (colour ? style.paint(cell, colour) : cell) + (k + 1 < n ? pad(cell, widths[k]) : "");
            }
            out << line << '\n';
        }
    }

    std::size_t differing = c.differing_rows();
    out << '\n'
        << style.paint("total: " + std::to_string(differing) + " of " + std::to_string(c.rows.size()) +
                           plural(c.rows.size(), " row differs", " rows differ"),
                       kBold)
        << '\n';
}

}  // namespace libc_compare
