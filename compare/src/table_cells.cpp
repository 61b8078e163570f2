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
    for (std::size_t h = 0; h < heads.size(); ++h) {
        const std::size_t k = heads[h];
        const std::uint32_t line = row.cells.line_of(k);  // at once on a table row
        if (line != Cells::kNoCellLine)
            lines[h] = c.transcripts[k].lines[line];
    }
}

}  // namespace libc_compare
