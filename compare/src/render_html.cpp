// HTML output: a self-contained page with the differing rows and, for the
// classification sweep, one 16x16 grid per predicate and library.
#include "render.h"
#include "text_encoding.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace libc_compare {

namespace {

constexpr std::array<const char*, 3> kPredicates = {"isdigit", "iscntrl", "isprint"};

std::string html_escape(const std::string& raw)
{
    std::string out;
    for (char ch : escape_visible(raw, InvisibleChars::Keep)) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
    return html_visible_marks(out);
}

// A predicate's answer as printed, or nullopt if the field is missing or not
// a decimal integer (a damaged line is shown as such, not guessed at).
std::optional<long long> predicate_value(const std::string& line, const char* predicate)
{
    std::string key = std::string(predicate) + "=";
    std::size_t pos = line.find(key);
    if (pos == std::string::npos || (pos > 0 && line[pos - 1] != ' '))
        return std::nullopt;
    pos += key.size();
    std::size_t end = pos;
    if (end < line.size() && line[end] == '-')
        ++end;
    std::size_t digits = end;
    while (end < line.size() && end - digits < 18 && line[end] >= '0' && line[end] <= '9')
        ++end;
    if (end == digits || (end < line.size() && line[end] != ' '))
        return std::nullopt;
    return std::stoll(line.substr(pos, end - pos));
}

// The code of a classification label "i=XX", or -1.
int code_of(const std::string& label)
{
    unsigned code = 0;
    if (std::sscanf(label.c_str(), "i=%2x", &code) != 1 || code > 255)
        return -1;
    return static_cast<int>(code);
}

// Distinguishable fills that keep dark text readable; beyond them, hues
// spaced by the golden angle.
std::string fill_colour(std::size_t index)
{
    static const char* const palette[] = {"#8fb9e3", "#f5a55c", "#8fd18a", "#ef8a8c", "#c7a3d9",
                                          "#f2d862", "#86d0c8", "#ffc0cb", "#c9a27e", "#b8b8f0"};
    constexpr std::size_t kPalette = sizeof palette / sizeof palette[0];
    if (index < kPalette)
        return palette[index];
    double hue = std::fmod(static_cast<double>(index) * 137.508, 360.0);
    double s = 0.6, l = 0.72;
    double chroma = (1 - std::fabs(2 * l - 1)) * s;
    double x = chroma * (1 - std::fabs(std::fmod(hue / 60.0, 2) - 1));
    double m = l - chroma / 2;
    double r = 0, g = 0, b = 0;
    if (hue < 60) { r = chroma; g = x; }
    else if (hue < 120) { r = x; g = chroma; }
    else if (hue < 180) { g = chroma; b = x; }
    else if (hue < 240) { g = x; b = chroma; }
    else if (hue < 300) { r = x; b = chroma; }
    else { r = chroma; b = x; }
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<int>(std::lround((r + m) * 255)),
                  static_cast<int>(std::lround((g + m) * 255)), static_cast<int>(std::lround((b + m) * 255)));
    return buf;
}

constexpr const char* kZeroColour = "#ffffff";
constexpr const char* kMissingColour = "#555555";
constexpr const char* kDamagedColour = "#000000";

// Per library and code: the three answers; absent where no line was written.
using Sweep = std::vector<std::array<std::optional<std::optional<long long>>, 3>>;

void write_table(std::ostream& out, const Comparison& c, const RenderOptions& options)
{
    out << "<table class=\"rows\">\n<thead><tr><th>group</th><th>label</th>";
    for (const std::string& name : c.libraries)
        out << "<th>" << html_escape(name) << "</th>";
    out << "</tr></thead>\n<tbody>\n";
    for (const Row& row : c.rows) {
        if (!row.differs && !options.all)
            continue;
        out << "<tr" << (row.differs ? " class=\"differs\"" : "") << "><td>" << group_name(row.group)
            << "</td><td><code>" << html_escape(row.label) << "</code></td>";
        for (std::size_t k = 0; k < c.libraries.size(); ++k) {
            std::optional<std::string> result = cell_result(row, k);
            if (result)
                out << "<td><code>[" << html_escape(*result) << "]</code></td>";
            else
                out << "<td class=\"missing\">(none)</td>";
        }
        out << "</tr>\n";
    }
    out << "</tbody>\n</table>\n";
}

// Writes the grid colours to `css` and the grids to `out`.
void write_grids(std::ostream& css, std::ostream& out, const Comparison& c)
{
    const std::size_t n = c.libraries.size();
    std::vector<Sweep> sweeps(n, Sweep(256));
    bool any = false;
    std::set<long long> values;
    for (const Row& row : c.rows) {
        if (row.group != Group::Classification)
            continue;
        int code = code_of(row.label);
        if (code < 0)
            continue;
        for (std::size_t k = 0; k < n; ++k) {
            if (!row.values[k])
                continue;
            any = true;
            for (std::size_t p = 0; p < kPredicates.size(); ++p) {
                std::optional<long long> v = predicate_value(*row.values[k], kPredicates[p]);
                sweeps[k][static_cast<std::size_t>(code)][p] = v;
                if (v && *v != 0)
                    values.insert(*v);
            }
        }
    }
    if (!any)
        return;

    std::map<long long, std::string> css_class;
    css << ".v0{background:" << kZeroColour << "}\n.none{background:" << kMissingColour
        << ";color:#fff}\n.damaged{background:" << kDamagedColour << ";color:#fff}\n";
    std::size_t index = 0;
    for (long long v : values) {
        css_class[v] = "v" + std::to_string(++index);
        css << '.' << css_class[v] << "{background:" << fill_colour(index - 1) << "}\n";
    }
    css_class[0] = "v0";

    out << "<section id=\"classification\">\n<h2>Classification sweep</h2>\n"
           "<p class=\"legend\">Value returned: <span class=\"swatch v0\" data-value=\"0\">0</span>";
    for (long long v : values)
        out << " <span class=\"swatch " << css_class[v] << "\" data-value=\"" << v << "\">" << v << "</span>";
    out << " <span class=\"swatch none\" data-value=\"none\">no line</span>"
           " <span class=\"swatch damaged\" data-value=\"damaged\">unreadable</span></p>\n";

    for (std::size_t p = 0; p < kPredicates.size(); ++p) {
        out << "<h3>" << kPredicates[p] << "</h3>\n<div class=\"grids\">\n";
        for (std::size_t k = 0; k < n; ++k) {
            out << "<figure><figcaption>" << html_escape(c.libraries[k]) << "</figcaption>\n<table class=\"grid\" "
                << "data-library=\"" << k << "\" data-predicate=\"" << kPredicates[p] << "\">\n";
            for (int hi = 0; hi < 16; ++hi) {
                out << "<tr>";
                for (int lo = 0; lo < 16; ++lo) {
                    const int code = hi * 16 + lo;
                    const auto& answer = sweeps[k][static_cast<std::size_t>(code)][p];
                    std::string cls = !answer ? "none" : !*answer ? "damaged" : css_class[**answer];
                    std::string value = !answer ? "none" : !*answer ? "damaged" : std::to_string(**answer);
                    char hex[3];
                    std::snprintf(hex, sizeof hex, "%02x", code);
                    out << "<td class=\"" << cls << "\" data-code=\"" << hex << "\" data-value=\"" << value
                        << "\" title=\"0x" << hex << ": " << value << "\">" << hex << "</td>";
                }
                out << "</tr>\n";
            }
            out << "</table></figure>\n";
        }
        out << "</div>\n";
    }
    out << "</section>\n";
}

}  // namespace

void render_html(std::ostream& out, const Comparison& c, const RenderOptions& options)
{
    std::string names;
    for (std::size_t k = 0; k < c.libraries.size(); ++k)
        names += (k ? ", " : "") + html_escape(c.libraries[k]);
    std::ostringstream grid_css, grids;
    write_grids(grid_css, grids, c);
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>libc-compare: " << names
        << "</title>\n<style>\n"
           "body{font-family:sans-serif;margin:1em}\n"
           "code{white-space:pre;font-family:monospace}\n"
           "table.rows{border-collapse:collapse}\n"
           "table.rows td,table.rows th{border:1px solid #ccc;padding:2px 6px;text-align:left}\n"
           "td.missing{color:#a00;font-style:italic}\n"
           ".grids{display:flex;flex-wrap:wrap;gap:1em}\n"
           "table.grid{border-collapse:collapse;font:10px monospace}\n"
           "table.grid td{width:18px;height:18px;padding:0;text-align:center;border:1px solid #ddd}\n"
           ".hidden-char{border:1px dotted #a00;color:#a00;font-size:smaller}\n"
           ".swatch{display:inline-block;padding:2px 6px;border:1px solid #999;font-family:monospace}\n"
        << grid_css.str() << "</style>\n</head>\n<body>\n<h1>libc-compare: "
        << names << "</h1>\n";
    // The grids come first: they show the whole sweep at a glance, where the table
    // below would spend 256 rows on it.
    out << grids.str();
    out << "<section id=\"differences\">\n<h2>" << (options.all ? "All rows" : "Differing rows") << ": "
        << c.differing_rows() << " of " << c.rows.size() << " differ</h2>\n";
    write_table(out, c, options);
    out << "</section>\n";
    out << "</body>\n</html>\n";
}

}  // namespace libc_compare
