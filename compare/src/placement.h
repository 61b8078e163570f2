// Placing lines: each input's lines on their rows of the line table, the rest aligned between them.
#pragma once

#include "align.h"
#include "comparison.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace libc_compare {

constexpr int kNoRow = -1;

// A line left off the table, kept with the gap it stands in (the number of table rows before it).
struct Stray {
    std::uint32_t gap;
    LabelId id;
    std::uint32_t line;
};

// An input's lines left off the table, in line order: the lines between two of its lines on the table
// are a run, consecutive lines in the gap after the first one's row. Held as each stray's label id and a
// few words a run, as on a long input nearly every line is a stray; iterating gives each Stray.
struct InputStrays {
    struct Run {
        std::uint32_t gap;
        std::uint32_t first_line;
        std::uint32_t first;  // index of its first stray in ids
    };
    std::vector<LabelId> ids;  // per stray
    std::vector<Run> runs;     // in gap order, none empty

    std::size_t size() const { return ids.size(); }
    // Run r's strays' label ids.
    std::size_t run_size(std::size_t r) const
    {
        return (r + 1 < runs.size() ? runs[r + 1].first : static_cast<std::uint32_t>(ids.size())) - runs[r].first;
    }
    LabelSpan run_ids(std::size_t r) const { return {ids.data() + runs[r].first, run_size(r)}; }

    class Iterator {
    public:
        Iterator(const InputStrays* strays, std::size_t at) : strays_(strays), at_(at) {}
        Stray operator*() const
        {
            const Run& run = strays_->runs[run_];
            return {run.gap, strays_->ids[at_], static_cast<std::uint32_t>(run.first_line + (at_ - run.first))};
        }
        Iterator& operator++()
        {
            ++at_;
            if (run_ + 1 < strays_->runs.size() && at_ == strays_->runs[run_ + 1].first)
                ++run_;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return at_ != o.at_; }

    private:
        const InputStrays* strays_;
        std::size_t at_;
        std::size_t run_ = 0;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, ids.size()}; }
};

// Where every input's lines went, for judging, diagnosing and summarising.
struct Layout {
    std::vector<LabelId> table_ids;                     // per table row: its label's id
    // The table rows of each table label id, in row order: label_rows[label_rows_start[id]] up to
    // label_rows[label_rows_start[id + 1]]; two allocations for the whole table rather than one a label.
    std::vector<std::uint32_t> label_rows;
    std::vector<std::uint32_t> label_rows_start;  // per table label id, and one past the last
    std::vector<InputStrays> strays;                    // per input; freed by lay_out_rows
    // [table row][input]: line index, or -1; after diagnosing, the table rows' cells (give_table_rows_cells)
    std::vector<std::vector<int>> line_at;
    std::vector<std::size_t> placed;                    // per input: lines on the table
    std::vector<int> last_row;                          // per input: the last table row it reached, or -1
    std::vector<bool> whole;                            // per input: holds most of the table's rows
    std::vector<int> row_of_table_row;                  // per table row: its index in Comparison::rows, or -1
    std::vector<std::pair<std::size_t, std::size_t>> twins;  // per table row: its run of twin rows, [first, last)
    std::vector<Group> group_of_id;                     // per label id: the group of the lines with that label
    std::vector<std::string_view> label_of_id;          // per label id: the label (then Comparison::labels)
    std::vector<LabelId> id_of_row;                     // per row of Comparison::rows: its lines' label id

    // How many of the label ids are the table's (they come first); the others are lines' own.
    std::size_t table_labels() const { return label_rows_start.empty() ? 0 : label_rows_start.size() - 1; }
    // The table rows with table label `id`, in row order.
    std::pair<const std::uint32_t*, const std::uint32_t*> rows_of_label(LabelId id) const
    {
        return {label_rows.data() + label_rows_start[id], label_rows.data() + label_rows_start[id + 1]};
    }
};

// Whether most of a transcript's lines are off the table (not the probe's, or out of order).
bool mostly_off_table(const Transcript& t, std::size_t placed);

// Whether a line is the fixed text of a row, with any earlier-cell placeholder taken as a wildcard.
bool matches_fixed_text(const LineRow& row, std::string_view line);

// The table row a stray line of input k repeats, given the first row with its label; kNoRow if none.
int repeated_row(const std::vector<LineRow>& table, const Layout& layout, std::size_t first_with_label, std::size_t k,
                 std::string_view line);

// Places every input's lines on the table and sets c.ends_at.
Layout place_lines(Comparison& c, const std::vector<LineRow>& table);

// Fills c.rows in run order: the stray lines of each gap aligned, then the table row after it where
// any input reached it. Rows of stray lines carry their cells; judging fills the rest. Frees
// layout.strays once the gaps are aligned, before the rows are made.
void lay_out_rows(Comparison& c, const std::vector<LineRow>& table, Layout& layout);

// Gives the table rows their cells, taken from layout.line_at, which is freed row by row as they go.
void give_table_rows_cells(Comparison& c, Layout& layout);

}  // namespace libc_compare
