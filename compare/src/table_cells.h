// What the text and markdown tables share in making their cells: a row's lines per column, each line's result.
#pragma once

#include "comparison.h"
#include "labels.h"
#include "text_encoding.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace libc_compare {

// The result part of each of a row's lines, as cell_view() finds it. A row's lines share its label,
// so the separator after it is the same for all of them: a table row's line says which, and only a
// stray row with a label of the table walks the label trie, once a line.
// What the row tells of every line is read once, when the row's results are first asked for.
struct RowResults {
    RowResults(const Comparison& c, const Row& row)
        : c(c),
          row(row),
          whole(row.group == Group::Other),
          label_size(row.label().size()),
          separator(row.line ? row.line->separator : Separator::None)
    {
    }
    const Comparison& c;
    const Row& row;
    bool whole;  // a line of no label is its own result
    std::size_t label_size;
    Separator separator;
    std::string_view of(std::string_view line) const
    {
        const std::size_t size = whole ? line.size() : label_size;
        if (size == line.size())
            return line;
        return row.line ? result_after_separator(line, size, separator) : result_after_label(line, size, c.probe);
    }
};

// Whether a text shows other than as its bytes once escaped for a terminal (escape_visible with
// `backslash`, as escape_line does): it holds a control byte, DEL, a byte beyond ASCII, or a backslash
// where backslashes are doubled. Or whether it holds the byte `also` or `other` (what a markdown code
// span escapes, say).
// Inline: a table checks a cell at a time, millions of them.
inline bool shows_escaped_or_holds(std::string_view text, Backslash backslash, char also, char other)
{
    // DEL stands in for the backslash where the text keeps its backslashes: it is checked anyway.
    const char doubled = backslash == Backslash::Double ? '\\' : '\x7f';
    // Eight bytes at a time, as a table of 10,000 columns checks millions of cells.
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    auto has_byte = [&](std::uint64_t word, unsigned char byte) {
        const std::uint64_t x = word ^ (kOnes * byte);
        return (x - kOnes) & ~x & kHighs;
    };
    auto special = [&](const char* at) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
        return (below_space | (word & kHighs) | has_byte(word, 0x7f) | has_byte(word, static_cast<unsigned char>(doubled)) |
                has_byte(word, static_cast<unsigned char>(also)) | has_byte(word, static_cast<unsigned char>(other))) != 0;
    };
    const std::size_t size = text.size();
    if (size < 8) {
        for (char ch : text)
            if (ch < 0x20 || ch >= 0x7f || ch == doubled || ch == also || ch == other)
                return true;
        return false;
    }
    // Whole words, the last of them overlapping the one before where the size is no multiple of 8.
    for (std::size_t at = 0; at + 8 < size; at += 8)
        if (special(text.data() + at))
            return true;
    return special(text.data() + size - 8);
}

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
