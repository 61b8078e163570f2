// What a comparison answers of its rows (a library's line, its truths, its expected line) and the one
// rule of which lines differ, which the parts that build it and every renderer use.
#include "comparison.h"

#include "record_marks.h"

#include <algorithm>

namespace libc_compare {

Row::Row(const Row& other)
    : label(other.label), line(other.line),
      detail(other.detail ? std::make_unique<RowDetail>(*other.detail) : nullptr), cells(other.cells), group(other.group),
      differs(other.differs), raw_differs(other.raw_differs)
{
}

Row& Row::operator=(const Row& other)
{
    if (this != &other)
        *this = Row(other);
    return *this;
}

namespace {

const RowDetail kNoDetail{};

}  // namespace

const std::vector<Judgement>& Row::judgements() const { return (detail ? *detail : kNoDetail).judgements; }
const std::vector<CallFinding>& Row::findings() const { return (detail ? *detail : kNoDetail).findings; }
const std::vector<std::string>& Row::expected() const { return (detail ? *detail : kNoDetail).expected; }
const std::vector<std::string>& Row::borrowed() const { return (detail ? *detail : kNoDetail).borrowed; }

RowDetail& Row::details()
{
    if (!detail)
        detail = std::make_unique<RowDetail>();
    return *detail;
}

bool Row::any_violation() const
{
    const std::vector<Judgement>& all = judgements();
    return std::find(all.begin(), all.end(), Judgement::Violates) != all.end();
}

bool Row::any_finding() const
{
    const std::vector<Judgement>& all = judgements();
    for (std::size_t k = 0; k < all.size(); ++k)
        if (all[k] == Judgement::Departs || all[k] == Judgement::Absent || finding(k) != CallFinding::None)
            return true;
    return false;
}

namespace {

constexpr std::size_t kNoCell = static_cast<std::size_t>(-1);

// The index of library k's cell in a row, or kNoCell. Cells are in library order, one per library
// at most, so k's cell is at index k less the libraries before it that wrote no line there: it is
// searched for from there down, nearest first (a few libraries missing a line cost a few steps, near
// where the cell is, not a search of the whole row).
std::size_t cell_of(const Row& row, std::size_t k)
{
    const auto& cells = row.cells;
    if (cells.empty())
        return kNoCell;
    std::size_t high = std::min(k, cells.size() - 1);
    if (cells[high].first == k)
        return high;
    if (cells[high].first < k)
        return kNoCell;  // every cell is of a library before k
    std::size_t low = high, step = 1;
    while (low > 0 && cells[low].first > k) {
        high = low;
        low = low >= step ? low - step : 0;
        step *= 2;
    }
    auto it = std::lower_bound(cells.begin() + static_cast<std::ptrdiff_t>(low),
                               cells.begin() + static_cast<std::ptrdiff_t>(high) + 1,
                               std::make_pair(static_cast<std::uint32_t>(k), 0u));
    if (it == cells.end() || it->first != k)
        return kNoCell;
    return static_cast<std::size_t>(it - cells.begin());
}

}  // namespace

std::optional<std::string_view> Comparison::value(const Row& row, std::size_t k) const
{
    const std::size_t cell = cell_of(row, k);
    if (cell == kNoCell)
        return std::nullopt;
    return transcripts[k].lines[row.cells[cell].second];
}

std::string_view Comparison::truth(const Row& row, std::size_t k) const
{
    if (!row.line || static_cast<std::size_t>(row.line->run_order - 1) >= truths.size())
        return {};
    const auto& cells = truths[static_cast<std::size_t>(row.line->run_order - 1)];
    const std::size_t cell = cells.empty() ? kNoCell : cell_of(row, k);
    if (cell == kNoCell)
        return {};
    return std::string_view(cells[cell].data(), cells[cell].size());
}

const UnstableLine* Comparison::unstable(const Row& row, std::size_t k) const
{
    if (transcripts[k].unstable.empty())
        return nullptr;  // most transcripts: no record, or one of a stable build
    auto it = std::lower_bound(row.cells.begin(), row.cells.end(), std::make_pair(static_cast<std::uint32_t>(k), 0u));
    if (it == row.cells.end() || it->first != k)
        return nullptr;
    return unstable_line(transcripts[k], it->second);
}

std::optional<std::string_view> Comparison::expected(const Row& row, std::size_t k) const
{
    const Verdict* v = row.verdict(options.reading);
    if (v && v->pattern) {
        if (v->expected.empty())
            return std::nullopt;
        return row.expected().empty() ? v->expected : std::string_view(row.expected()[k]);
    }
    if (!v || v->standard != Standard::Fixed)
        return std::nullopt;
    return row.expected().empty() ? v->expected : std::string_view(row.expected()[k]);
}

bool Comparison::lines_differ(const Row& row, std::size_t a, std::size_t b, Mode mode) const
{
    const std::optional<std::string_view> x = value(row, a);
    const std::optional<std::string_view> y = value(row, b);
    if (!x || !y)
        return x.has_value() != y.has_value();
    // Truths that differ come from lines that differ; equal ones decide alone unless one is unreadable.
    // The truths were read once, so most comparisons of classification lines read no line at all.
    if (mode == Mode::Truth && row.line && row.group == Group::Classification) {
        const std::string_view truth = this->truth(row, a);
        if (truth != this->truth(row, b))
            return true;
        if (truth.find('?') == std::string_view::npos)
            return false;
    }
    return *x != *y;
}

bool Comparison::row_differs(const Row& row, Mode mode) const
{
    if (row.cells.size() < size())
        return true;
    for (std::size_t k = 1; k < size(); ++k)
        if (lines_differ(row, 0, k, mode))
            return true;
    return false;
}

std::size_t Comparison::differing_rows() const
{
    return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.differs; }));
}

std::size_t Comparison::violations() const
{
    std::size_t n = 0;
    for (const LibrarySummary& s : summary)
        n += s.violations;
    return n;
}

const Row* Comparison::table_row(int run_order) const
{
    for (const Row& row : rows)
        if (row.line && row.line->run_order == run_order)
            return &row;
    return nullptr;
}

}  // namespace libc_compare
