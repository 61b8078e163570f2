// The aligned, judged comparison of several transcripts that every output format renders. The parts that
// place, judge, diagnose and summarise fill it in; compare_transcripts.h, above them, builds one.
#pragma once

#include "align.h"
#include "extended_judgement.h"
#include "judgement.h"
#include "labels.h"
#include "line_table.h"
#include "transcript.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace libc_compare {

// Truth compares the predicates' zero against nonzero; Raw compares every value as written.
enum class Mode { Truth, Raw };

struct CompareOptions {
    Mode mode = Mode::Truth;
    Reading reading = Reading::Posix;
    std::size_t reference = 0;  // the column the others are set against
    std::vector<std::string> annex_f{};  // the columns held to Annex F (the extended probe's annex-f rows)
    // --group: the comparison holds this group's rows alone, so that every output, count and exit
    // status is of them; the warnings and notes about the inputs stay whole.
    std::optional<Group> group{};
};

// What only a table row holds, per library; stray lines' rows, most rows of a long input, have none.
struct RowDetail {
    std::vector<Judgement> judgements;  // per library
    std::vector<CallFinding> findings;  // per library on the extended probe's rows; empty elsewhere
    std::vector<std::string> expected;  // per library, only where the expected text depends on an earlier cell
                                        // or on the target's width of int
    // Per library, the files of another library this row's routines came from (record_marks.h), "" for
    // the library's own; empty on rows of no routine, and where no record names a borrowed one.
    std::vector<std::string> borrowed;
};

// The lines a row holds: (library, line index) for each library that wrote a line there, by library.
// A table row, which nearly every library writes, holds a line index per library (kNoCellLine where it
// wrote none) and finds a library's line at once: a byte a library past the row's first line where
// its lines are within 254 of each other (near copies, whose lines shift by a line missing or added),
// else 2 bytes where every index fits (a transcript's 350 lines), else 4. A row of stray lines, which
// few libraries write, holds its pairs, or a line index per library where that is no larger (a row of
// a pair of inputs, or of the first few).
// 12 bytes, as a long input has a row for nearly every line; up to 8 bytes of entries are held in
// place (the two line indices of nearly every row of a long pair), so that such a row allocates nothing.
// How many libraries wrote a line is not held: a row of pairs has one a pair, and a table row's are
// counted from its entries, where nearly every use walks them all anyway.
class alignas(4) Cells {
public:
    static constexpr std::uint32_t kNoCellLine = 0xffffffffu;  // no transcript has that many lines

    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::pair<std::uint32_t, std::uint32_t>;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = value_type;
        Iterator(const Cells* cells, std::uint32_t at) : cells_(cells), at_(at) { skip(); }
        std::pair<std::uint32_t, std::uint32_t> operator*() const
        {
            return cells_->dense() ? std::make_pair(at_, cells_->entry(at_))
                                   : std::make_pair(cells_->entry(2 * at_), cells_->entry(2 * at_ + 1));
        }
        Iterator& operator++()
        {
            ++at_;
            skip();
            return *this;
        }
        bool operator!=(const Iterator& o) const { return at_ != o.at_; }
        bool operator==(const Iterator& o) const { return at_ == o.at_; }

    private:
        void skip()
        {
            if (cells_->dense())
                while (at_ < cells_->entries() && cells_->entry(at_) == kNoCellLine)
                    ++at_;
        }
        const Cells* cells_;
        std::uint32_t at_;
    };

    Cells() = default;
    Cells(Cells&& other) noexcept;
    Cells& operator=(Cells&& other) noexcept;
    Cells(const Cells& other);
    Cells& operator=(const Cells& other);
    ~Cells() { release(); }

    // The pairs of a row of stray lines, in library order: (library, line index) pairs.
    template <class Pairs>
    static Cells sparse(const Pairs& pairs)
    {
        if (pairs.size() > 0) {
            const std::size_t libraries = std::size_t{(*std::prev(pairs.end())).first} + 1;
            if (libraries <= 2 * pairs.size()) {  // a line index per library takes no more room
                Cells cells = dense_of_size(libraries);
                for (const auto& [library, line] : pairs)
                    cells.set_wide(library, line);
                return cells;
            }
        }
        Cells cells = sparse_of_size(pairs.size());
        std::size_t i = 0;
        for (const auto& [library, line] : pairs) {
            cells.set_wide(2 * i, library);
            cells.set_wide(2 * i + 1, line);
            ++i;
        }
        return cells;
    }
    // A line index per library, negative where it wrote none.
    static Cells dense(const std::vector<int>& line_of_library);

    std::size_t size() const;  // the libraries that wrote a line here
    bool empty() const { return size() == 0; }
    // Library k's line index here, or kNoCellLine.
    std::uint32_t line_of(std::size_t k) const
    {
        if (dense())
            return k < entries() ? entry(static_cast<std::uint32_t>(k)) : kNoCellLine;
        return sparse_line_of(k);
    }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, dense() ? entries() : pairs()}; }

private:
    // In stored_: one entry per library; and each entry 16 bits (0xffff: none) rather than 32, or a
    // byte past a 32-bit first line held in the first two units (0xff: none).
    static constexpr std::uint32_t kDense = 0x80000000u, kNarrow = 0x40000000u, kBytes = 0x20000000u;
    static constexpr std::uint16_t kNoNarrowLine = 0xffff;
    static constexpr std::uint8_t kNoByteLine = 0xff;
    bool dense() const { return (stored_ & kDense) != 0; }
    bool narrow() const { return (stored_ & kNarrow) != 0; }
    bool bytes() const { return (stored_ & kBytes) != 0; }
    std::uint32_t entries() const { return stored_ & ~(kDense | kNarrow | kBytes); }
    std::uint32_t pairs() const { return entries() / 2; }  // a row of pairs: two entries a pair
    std::size_t units() const
    {
        if (bytes())
            return 2 + (std::size_t{entries()} + 1) / 2;
        return narrow() ? entries() : 2 * std::size_t{entries()};
    }
    static constexpr std::size_t kInPlace = 4;  // units held in place
    bool on_heap() const { return units() > kInPlace; }
    // On the heap, the units hold the address of the entries (copied, as the units are aligned to 4).
    std::uint16_t* heap() const
    {
        std::uint16_t* at;
        std::memcpy(&at, in_place_, sizeof at);
        return at;
    }
    std::uint16_t* data() { return on_heap() ? heap() : in_place_; }
    const std::uint16_t* data() const { return on_heap() ? heap() : in_place_; }
    // Entry i: a 16-bit unit, or a 32-bit value in two (low half first).
    std::uint32_t entry(std::uint32_t i) const
    {
        const std::uint16_t* units = data();
        if (bytes()) {
            const std::uint8_t byte = reinterpret_cast<const std::uint8_t*>(units + 2)[i];
            return byte == kNoByteLine ? kNoCellLine : (units[0] | std::uint32_t{units[1]} << 16) + byte;
        }
        if (narrow())
            return units[i] == kNoNarrowLine ? kNoCellLine : units[i];
        return units[2 * std::size_t{i}] | std::uint32_t{units[2 * std::size_t{i} + 1]} << 16;
    }
    void set_wide(std::size_t i, std::uint32_t value)
    {
        std::uint16_t* units = data();
        units[2 * i] = static_cast<std::uint16_t>(value);
        units[2 * i + 1] = static_cast<std::uint16_t>(value >> 16);
    }
    static Cells sparse_of_size(std::size_t pairs);  // its entries yet to be set
    static Cells dense_of_size(std::size_t libraries);  // 32-bit entries, each kNoCellLine
    void allocate();                                  // once stored_ says its size
    void release();
    std::uint32_t sparse_line_of(std::size_t k) const;
    static_assert(sizeof(std::uint16_t*) <= kInPlace * sizeof(std::uint16_t), "the units hold the heap's address");
    std::uint16_t in_place_[kInPlace] = {};
    std::uint32_t stored_ = 0;
};

// One row of the comparison. Kept small, as a long input has a row for nearly every line: 32 bytes. A
// table row's label is its line's, and it owns what only table rows hold (judging makes it); a row of
// stray lines holds in that place its label instead, a view held once per label (Comparison::labels).
struct Row {
    // Its row of the line table; nullptr for a line that matches none. Given by the constructor and read
    // after: whether the row owns a detail or holds a label follows from it.
    const LineRow* line = nullptr;
    Cells cells;  // (library, line index) for each library that wrote a line here
    Group group = Group::Other;
    bool differs = false;               // in the active mode
    bool raw_differs = false;           // any value missing or unequal as written

    Row() = default;
    // A row of the line table; its cells and what judging finds come later.
    explicit Row(const LineRow& table_line) : line(&table_line), group(table_line.group) {}
    // A row of stray lines with that label, which outlives the row.
    Row(const std::string_view& label, Group g) : group(g) { label_view_ = &label; }
    Row(Row&& other) noexcept;
    Row& operator=(Row&& other) noexcept;
    Row(const Row& other);
    Row& operator=(const Row& other);
    ~Row() { release(); }

    std::string_view label() const
    {
        if (line)
            return line->label;
        return label_view_ ? *label_view_ : std::string_view();
    }
    const Verdict* verdict(Reading r) const { return line ? &line->verdict(r) : nullptr; }
    // Per library on table rows once judged; empty elsewhere. Inline, as renderers ask them of every cell.
    const std::vector<Judgement>& judgements() const { return held_detail().judgements; }
    const std::vector<CallFinding>& findings() const { return held_detail().findings; }
    const std::vector<std::string>& expected() const { return held_detail().expected; }
    const std::vector<std::string>& borrowed() const { return held_detail().borrowed; }
    RowDetail& details()  // made on first use; table rows only
    {
        return line && detail_ ? *detail_ : make_details();
    }
    Judgement judgement(std::size_t k) const
    {
        const RowDetail* d = detail();
        return d && !d->judgements.empty() ? d->judgements[k] : Judgement::None;
    }
    const std::string* borrowed_from(std::size_t k) const
    {
        const RowDetail* d = detail();
        return !d || d->borrowed.empty() || d->borrowed[k].empty() ? nullptr : &d->borrowed[k];
    }
    CallFinding finding(std::size_t k) const
    {
        const RowDetail* d = detail();
        return d && !d->findings.empty() ? d->findings[k] : CallFinding::None;
    }
    bool any_violation() const;
    // The extended probe's findings besides violations: a departure from recommended practice, an absent
    // routine, a crashed or hung call.
    bool any_finding() const;

private:
    const RowDetail* detail() const { return line ? detail_ : nullptr; }
    static const RowDetail& no_detail();  // an empty one, for rows without
    const RowDetail& held_detail() const
    {
        const RowDetail* d = detail();
        return d ? *d : no_detail();
    }
    RowDetail& make_details();
    void release()
    {
        if (line)
            delete detail_;
        detail_ = nullptr;
    }
    union {
        RowDetail* detail_ = nullptr;             // a table row's, owned; nullptr until judging makes it
        const std::string_view* label_view_;  // a row of stray lines' label
    };
};

struct LibrarySummary {
    std::size_t violations = 0;
    std::size_t undefined_differing = 0;     // undefined calls answered unlike the reference
    std::size_t unspecified_variations = 0;  // unspecified or locale rows answered unlike the reference
    std::size_t undefined_calls = 0;         // rows of undefined calls: any answer, or none, is allowed
    std::size_t missing = 0;                 // table rows after the end of a transcript cut short
    // The extended probe's findings: departures from recommended practice, rows not judged on this target,
    // crashed, hung and absent calls, `rest-lost` lines, and a transcript without its `end` line.
    std::size_t departures = 0;
    std::size_t not_judged = 0;
    std::size_t crashed = 0;
    std::size_t hung = 0;
    std::size_t absent = 0;
    std::size_t rest_lost = 0;
    bool end_missing = false;
    // Lines that differed between two runs of the same build (its record's `unstable`), judged as written
    // in the transcript but counted apart: the library read memory it should not have, or depends on
    // something outside the call.
    std::size_t unstable = 0;
    std::size_t borrowed = 0;  // table rows whose routines came from another library
};

// A library that wrote a second line for one table row (the same classification code twice, say): one
// per library and row, with the last line it wrote there beyond the placed one.
struct Repeat {
    std::uint32_t library;
    int run_order;                        // the row the first line sits on
    std::uint32_t placed_line, extra_line;  // line indices in that library's transcript
};

struct Comparison {
    CompareOptions options;
    Probe probe = Probe::First;  // whose transcripts, and so whose line table
    std::vector<bool> annex_f;   // per library: held to Annex F
    std::vector<Transcript> transcripts;  // in column order; lines without their terminators
    std::vector<Row> rows;                // in run order, lines that match no row where they stood
    // Every label a row of stray lines has, by label id, each held once: the views point into the line
    // table or an input's buffer, and copies of the comparison share them.
    std::shared_ptr<const std::vector<std::string_view>> labels;
    std::vector<LibrarySummary> summary;  // per library
    std::vector<std::string> notes;       // line ends and the like: facts about the inputs
    std::vector<std::string> warnings;    // inputs that look wrong
    std::vector<Repeat> repeats;
    // Per table row (by run order, from 1), on classification rows: per library, its line's truths
    // (truth_code()), read once from the line; empty elsewhere. Kept apart from Row, which every stray
    // line has one of.
    std::vector<std::vector<std::uint8_t>> truths;
    // Per library: the last table row (run order) its transcript reaches; the table's size for a
    // whole transcript. Rows after it are missing, never judged.
    std::vector<int> ends_at;

    std::size_t size() const { return transcripts.size(); }
    const std::string& library(std::size_t k) const { return transcripts[k].name; }
    // Library k's line in this row, or nullptr where it wrote none.
    std::optional<std::string_view> value(const Row& row, std::size_t k) const
    {
        const std::uint32_t line = row.cells.line_of(k);
        if (line == Cells::kNoCellLine)
            return std::nullopt;
        return transcripts[k].lines[line];
    }
    // What the record says of library k's line in this row where it differed between two runs, else nullptr.
    const UnstableLine* unstable(const Row& row, std::size_t k) const;
    // Library k's truths in a table's classification row (see truths); empty where it wrote no line.
    std::string_view truth(const Row& row, std::size_t k) const;
    // The whole line a conforming library k writes in this row (fixed rows), else nullptr.
    std::optional<std::string_view> expected(const Row& row, std::size_t k) const;
    // Whether library k's transcript ended before this row (it wrote no line here, nor after).
    bool missing(const Row& row, std::size_t k) const
    {
        return row.line && row.line->run_order > ends_at[k] && !value(row, k);
    }
    // Whether library a's and library b's lines in a row differ: one wrote a line and the other none,
    // or the lines differ as written; in truth mode a table's classification lines that give every
    // predicate the same truth are alike, unless a value is damaged. Every output counts by this rule.
    bool lines_differ(const Row& row, std::size_t a, std::size_t b, Mode mode) const;
    bool lines_differ(const Row& row, std::size_t a, std::size_t b) const { return lines_differ(row, a, b, options.mode); }
    // Whether a row differs in that mode: some library wrote no line in it, or one differs from the first column's.
    bool row_differs(const Row& row, Mode mode) const;
    std::size_t differing_rows() const;
    std::size_t violations() const;
    // A row of the line table and its index in rows, by run order; nullptr if not present.
    const Row* table_row(int run_order) const;
};

}  // namespace libc_compare
