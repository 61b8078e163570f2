// The tables' cells: results by a row's separator, the escape check, a row's lines gathered per column.
#include "table_cells.h"

#include <cstdint>
#include <cstring>

namespace libc_compare {

bool shows_escaped_or_holds(std::string_view text, Backslash backslash, char also, char other)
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

bool absent_cells_plain(const Row& row)
{
    return !row.line && row.judgements().empty() && row.borrowed().empty();
}

std::vector<std::size_t> column_of_library(std::size_t libraries, const std::vector<std::size_t>& heads)
{
    std::vector<std::size_t> of(libraries, kNoColumn);
    for (std::size_t h = 0; h < heads.size(); ++h)
        of[heads[h]] = h;
    return of;
}

void gather_lines(const Comparison& c, const Row& row, const std::vector<std::size_t>& heads,
                  std::vector<std::string_view>& lines)
{
    lines.assign(heads.size(), std::string_view());
    std::size_t at = 0;
    for (std::size_t h = 0; h < heads.size(); ++h) {
        const std::size_t k = heads[h];
        while (at < row.cells.size() && row.cells[at].first < k)
            ++at;
        if (at < row.cells.size() && row.cells[at].first == k)
            lines[h] = c.transcripts[k].lines[row.cells[at].second];
    }
}

}  // namespace libc_compare
