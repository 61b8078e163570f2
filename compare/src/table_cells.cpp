// The tables' cells: results by a row's separator, the escape check, a row's lines gathered per column.
#include "table_cells.h"

namespace libc_compare {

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
