// The aligned, judged comparison of several transcripts that every output format renders.
#pragma once

#include "judgement.h"
#include "labels.h"
#include "line_table.h"
#include "transcript.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace libc_compare {

// Truth compares the predicates' zero against nonzero; Raw compares every value as written.
enum class Mode { Truth, Raw };

struct CompareOptions {
    Mode mode = Mode::Truth;
    Reading reading = Reading::Posix;
    std::size_t reference = 0;  // the column the others are set against
};

struct Row {
    Group group = Group::Other;
    std::string label;
    const LineRow* line = nullptr;  // its row of the line table; nullptr for a line that matches none
    // (library, line index) for each library that wrote a line here, by library.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;
    std::vector<Judgement> judgements;  // per library on table rows; empty elsewhere
    std::vector<std::string> expected;  // per library, only where the expected text depends on an earlier cell
    bool differs = false;               // in the active mode
    bool raw_differs = false;           // any value missing or unequal as written

    const Verdict* verdict(Reading r) const { return line ? &line->verdict(r) : nullptr; }
    Judgement judgement(std::size_t k) const { return judgements.empty() ? Judgement::None : judgements[k]; }
    bool any_violation() const;
};

struct LibrarySummary {
    std::size_t violations = 0;
    std::size_t undefined_differing = 0;     // undefined calls answered unlike the reference
    std::size_t unspecified_variations = 0;  // unspecified or locale rows answered unlike the reference
    std::size_t undefined_calls = 0;         // rows of undefined calls: any answer, or none, is allowed
    std::size_t missing = 0;                 // table rows after the end of a transcript cut short
};

// A library that wrote a second line for one table row (the same classification code twice, say).
struct Repeat {
    std::size_t library;
    int run_order;                        // the row the first line sits on
    std::uint32_t placed_line, extra_line;  // line indices in that library's transcript
};

struct Comparison {
    CompareOptions options;
    std::vector<Transcript> transcripts;  // in column order; lines without their terminators
    std::vector<Row> rows;                // in run order, lines that match no row where they stood
    std::vector<LibrarySummary> summary;  // per library
    std::vector<std::string> notes;       // line ends and the like: facts about the inputs
    std::vector<std::string> warnings;    // inputs that look wrong
    std::vector<Repeat> repeats;
    // Per library: the last table row (run order) its transcript reaches; the table's size for a
    // whole transcript. Rows after it are missing, never judged.
    std::vector<int> ends_at;

    std::size_t size() const { return transcripts.size(); }
    const std::string& library(std::size_t k) const { return transcripts[k].name; }
    // Library k's line in this row, or nullptr where it wrote none.
    const std::string* value(const Row& row, std::size_t k) const;
    // The whole line a conforming library k writes in this row (fixed rows), else nullptr.
    const std::string* expected(const Row& row, std::size_t k) const;
    // Whether library k's transcript ended before this row (it wrote no line here, nor after).
    bool missing(const Row& row, std::size_t k) const
    {
        return row.line && row.line->run_order > ends_at[k] && !value(row, k);
    }
    std::size_t differing_rows() const;
    std::size_t violations() const;
    // A row of the line table and its index in rows, by run order; nullptr if not present.
    const Row* table_row(int run_order) const;
};

// Throws InputError when two columns have the same name.
Comparison compare_transcripts(std::vector<Transcript> transcripts, const CompareOptions& options = {});

}  // namespace libc_compare
