// What a comparison answers of its rows (a library's line, its truths, its expected line) and the one
// rule of which lines differ, which the parts that build it and every renderer use.
#include "comparison.h"

#include "record_marks.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace libc_compare {

// A long input has a row for nearly every line: a row that grows grows its memory by as much a line.
static_assert(sizeof(void*) != 8 || sizeof(Row) <= 32, "a Row is at most 32 bytes on a 64-bit machine");
static_assert(sizeof(Cells) == 12, "Cells are 12 bytes");

Row::Row(const Row& other)
    : line(other.line), cells(other.cells), group(other.group), differs(other.differs), raw_differs(other.raw_differs)
{
    if (line)
        detail_ = other.detail_ ? new RowDetail(*other.detail_) : nullptr;
    else
        label_view_ = other.label_view_;
}

Row& Row::operator=(const Row& other)
{
    if (this != &other)
        *this = Row(other);
    return *this;
}

Row::Row(Row&& other) noexcept
    : line(other.line), cells(std::move(other.cells)), group(other.group), differs(other.differs),
      raw_differs(other.raw_differs)
{
    std::memcpy(static_cast<void*>(&detail_), &other.detail_, sizeof detail_);  // the detail's or the label's address
    if (other.line)
        other.detail_ = nullptr;  // owned here now
}

Row& Row::operator=(Row&& other) noexcept
{
    if (this != &other) {
        release();
        line = other.line;
        cells = std::move(other.cells);
        group = other.group;
        differs = other.differs;
        raw_differs = other.raw_differs;
        std::memcpy(static_cast<void*>(&detail_), &other.detail_, sizeof detail_);
        if (other.line)
            other.detail_ = nullptr;
    }
    return *this;
}

const RowDetail& Row::no_detail()
{
    static const RowDetail none{};
    return none;
}

RowDetail& Row::make_details()
{
    if (!line)
        throw std::logic_error("a row of stray lines holds no judgements");
    detail_ = new RowDetail();
    return *detail_;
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

Cells::Cells(const Cells& other) : stored_(other.stored_)
{
    allocate();
    std::copy(other.data(), other.data() + units(), data());
}

Cells::Cells(Cells&& other) noexcept : stored_(other.stored_)
{
    std::memcpy(&in_place_, &other.in_place_, sizeof in_place_);  // the entries, or the heap's address
    other.stored_ = 0;
}

Cells& Cells::operator=(const Cells& other)
{
    if (this != &other)
        *this = Cells(other);
    return *this;
}

Cells& Cells::operator=(Cells&& other) noexcept
{
    if (this != &other) {
        release();
        stored_ = other.stored_;
        std::memcpy(&in_place_, &other.in_place_, sizeof in_place_);
        other.stored_ = 0;
    }
    return *this;
}

void Cells::allocate()
{
    if (on_heap()) {
        std::uint16_t* at = new std::uint16_t[units()]();  // zeroed: a byte row of an odd count leaves one byte unset
        std::memcpy(in_place_, &at, sizeof at);
    }
}

void Cells::release()
{
    if (on_heap())
        delete[] heap();
    stored_ = 0;
}

Cells Cells::sparse_of_size(std::size_t pairs)
{
    Cells cells;
    cells.stored_ = static_cast<std::uint32_t>(2 * pairs);
    cells.allocate();
    return cells;
}

Cells Cells::dense_of_size(std::size_t libraries)
{
    Cells cells;
    cells.stored_ = static_cast<std::uint32_t>(libraries) | kDense;
    cells.allocate();
    for (std::size_t k = 0; k < libraries; ++k)
        cells.set_wide(k, kNoCellLine);
    return cells;
}

Cells Cells::dense(const std::vector<int>& line_of_library)
{
    Cells cells;
    int first = -1, last = -1;  // the least and the greatest line index written
    for (int line : line_of_library)
        if (line >= 0) {
            first = first < 0 ? line : std::min(first, line);
            last = std::max(last, line);
        }
    const std::size_t n = line_of_library.size();
    // A byte a library takes less room from four libraries on.
    const bool bytes = n >= 4 && first >= 0 && last - first < kNoByteLine;
    const bool narrow = !bytes && last < static_cast<int>(kNoNarrowLine);
    cells.stored_ = static_cast<std::uint32_t>(n) | kDense | (bytes ? kBytes : 0) | (narrow ? kNarrow : 0);
    cells.allocate();
    if (bytes) {
        std::uint16_t* units = cells.data();
        units[0] = static_cast<std::uint16_t>(first);
        units[1] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(first) >> 16);
        auto* entries = reinterpret_cast<std::uint8_t*>(units + 2);
        for (std::size_t k = 0; k < n; ++k)
            entries[k] = line_of_library[k] >= 0 ? static_cast<std::uint8_t>(line_of_library[k] - first) : kNoByteLine;
        return cells;
    }
    for (std::size_t k = 0; k < n; ++k) {
        const bool wrote = line_of_library[k] >= 0;
        if (narrow)
            cells.data()[k] = wrote ? static_cast<std::uint16_t>(line_of_library[k]) : kNoNarrowLine;
        else
            cells.set_wide(k, wrote ? static_cast<std::uint32_t>(line_of_library[k]) : kNoCellLine);
    }
    return cells;
}

// Library k's line: at once in a table row; in a row of stray lines, whose pairs are in library order
// with one per library at most, k's pair is at index k less the libraries before it that wrote no
// line there, so it is searched for from there down, nearest first (a few libraries missing a line
// cost a few steps, near where the pair is, not a search of the whole row).
std::size_t Cells::size() const
{
    if (!dense())
        return pairs();
    std::size_t wrote = 0;
    const std::uint32_t n = entries();
    if (bytes()) {
        const auto* entries = reinterpret_cast<const std::uint8_t*>(data() + 2);
        for (std::uint32_t k = 0; k < n; ++k)
            wrote += entries[k] != kNoByteLine;
    } else if (narrow()) {
        const std::uint16_t* units = data();
        for (std::uint32_t k = 0; k < n; ++k)
            wrote += units[k] != kNoNarrowLine;
    } else {
        for (std::uint32_t k = 0; k < n; ++k)
            wrote += entry(k) != kNoCellLine;
    }
    return wrote;
}

std::uint32_t Cells::sparse_line_of(std::size_t k) const
{
    const std::uint32_t count = pairs();
    if (count == 0)
        return kNoCellLine;
    const auto library = [&](std::size_t i) { return static_cast<std::size_t>(entry(static_cast<std::uint32_t>(2 * i))); };
    const auto line = [&](std::size_t i) { return entry(static_cast<std::uint32_t>(2 * i + 1)); };
    std::size_t high = std::min<std::size_t>(k, count - 1);
    if (library(high) == k)
        return line(high);
    if (library(high) < k)
        return kNoCellLine;  // every pair is of a library before k
    std::size_t low = high, step = 1;
    while (low > 0 && library(low) > k) {
        high = low;
        low = low >= step ? low - step : 0;
        step *= 2;
    }
    while (low < high) {  // the first pair in [low, high] of a library no smaller than k
        const std::size_t mid = low + (high - low) / 2;
        if (library(mid) < k)
            low = mid + 1;
        else
            high = mid;
    }
    return library(low) == k ? line(low) : kNoCellLine;
}

std::string_view Comparison::truth(const Row& row, std::size_t k) const
{
    if (!row.line || static_cast<std::size_t>(row.line->run_order - 1) >= truths.size())
        return {};
    const auto& codes = truths[static_cast<std::size_t>(row.line->run_order - 1)];
    return k < codes.size() ? truth_text(codes[k]) : std::string_view();
}

const UnstableLine* Comparison::unstable(const Row& row, std::size_t k) const
{
    if (transcripts[k].unstable.empty())
        return nullptr;  // most transcripts: no record, or one of a stable build
    const std::uint32_t line = row.cells.line_of(k);
    if (line == Cells::kNoCellLine)
        return nullptr;
    return unstable_line(transcripts[k], line);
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
