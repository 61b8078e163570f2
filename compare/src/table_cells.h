// What the text and markdown tables share in making their cells: a row's lines per column, each line's result.
#pragma once

#include "comparison.h"
#include "labels.h"
#include "text_encoding.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace libc_compare {

// The result part of each of a row's lines, as cell_view() finds it. A row's lines share its label,
// so the separator after it is the same for all of them: a table row's line says which, and only a
// stray row with a label of the table walks the label trie, once a line.
struct RowResults {
    const Comparison& c;
    const Row& row;
    std::string_view of(std::string_view line) const
    {
        const std::size_t label_size = row.group == Group::Other ? line.size() : row.label.size();
        if (label_size == line.size())
            return line;
        return row.line ? result_after_separator(line, label_size, row.line->separator)
                        : result_after_label(line, label_size, c.probe);
    }
};

// Whether a text shows other than as its bytes once escaped for a terminal (escape_visible with
// `backslash`, as escape_line does): it holds a control byte, DEL, a byte beyond ASCII, or a backslash
// where backslashes are doubled. Or whether it holds the byte `also` or `other` (what a markdown code
// span escapes, say).
bool shows_escaped_or_holds(std::string_view text, Backslash backslash, char also, char other);

inline bool shows_escaped(std::string_view text, Backslash backslash)
{
    return shows_escaped_or_holds(text, backslash, '\x7f', '\x7f');
}

// Whether every cell of a row that holds no line is a plain "(none)": a stray row, judged nowhere and
// of no routines, whose absent columns then read the same in every such row.
bool absent_cells_plain(const Row& row);

constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

// Which column each library heads, kNoColumn where it heads none.
std::vector<std::size_t> column_of_library(std::size_t libraries, const std::vector<std::size_t>& heads);

// Each column's line in `row` (a null view where its library wrote none). Gathered in one loop of
// independent loads before any cell is made: with thousands of columns each line sits in another
// transcript's memory, and loads that do not wait on one another overlap their cache misses.
void gather_lines(const Comparison& c, const Row& row, const std::vector<std::size_t>& heads,
                  std::vector<std::string_view>& lines);

// How many columns ahead a loop over a row's lines asks for the bytes of the line it will read.
constexpr std::size_t kPrefetchAhead = 8;

inline void prefetch_line(const std::vector<std::string_view>& lines, std::size_t h)
{
    if (h < lines.size() && lines[h].data())
        __builtin_prefetch(lines[h].data());
}

}  // namespace libc_compare
