// Baselines: the violations a library's CI has accepted, written as JSON and held against a new run.
#pragma once

#include "comparison.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace libc_compare {

constexpr int kBaselineVersion = 1;

// One accepted violation, keyed by library and call (a row's number moves when the table changes).
struct BaselineEntry {
    std::string library, label, call;  // as JSON carries them
    std::optional<std::string> written;  // the line the library wrote then; nullopt for none
};

struct Baseline {
    std::string shown;  // the file, as named in messages
    std::vector<BaselineEntry> violations;
};

// {"baseline_version": 1, "probe": PROGRAM, "reading": ..., "violations": [...]}: every violation of
// the comparison, by library in column order, then in run order; PROGRAM is the probe that wrote
// the transcripts ("libc-probe" or "libc-probe-extended"), since calls are keys only within one probe.
nlohmann::json baseline_document(const Comparison& c);

// Reads a baseline file; throws InputError naming it when it is not JSON, not a baseline of
// this version and of `probe`, or was written under another reading than `reading`.
Baseline read_baseline(const std::string& path, Reading reading, Probe probe);

enum class BaselineStatus { New, Known };

struct BaselineFinding {
    std::size_t library;
    const Row* row;
    BaselineStatus status;
};

// An accepted violation this run does not repeat, or cannot judge.
struct BaselineLeftover {
    BaselineEntry entry;
    const Row* row;            // the call's row in this run, where there is one
    std::string why_unjudged;  // empty: fixed (the library now conforms there)
};

struct BaselineReport {
    std::string shown;
    std::vector<BaselineFinding> findings;   // every violation of this run, in row order
    std::vector<BaselineLeftover> leftover;  // fixed, or not judged in this run (and why)

    std::size_t count(BaselineStatus status) const;
    std::size_t fixed() const;
    // Whether library k's violation in this row is in the baseline.
    bool known(std::size_t k, const Row& row) const;
};

BaselineReport check_against_baseline(const Comparison& c, const Baseline& baseline);

// "against baseline FILE: 1 new, 4 known, 1 fixed" and a line for each, wrapped at its spaces to
// `width` columns as the text output's paragraphs are (0: no limit), never inside a name or a value.
void render_baseline_report(std::ostream& out, const Comparison& c, const BaselineReport& report,
                            std::size_t width = 0);

}  // namespace libc_compare
