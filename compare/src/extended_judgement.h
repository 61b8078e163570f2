// Judging the extended probe's lines: patterns under the target's facts, Annex F, crashed and absent calls.
#pragma once

#include "expected_pattern.h"
#include "judgement.h"
#include "line_table.h"
#include "transcript.h"

#include <optional>
#include <string>
#include <string_view>

namespace libc_compare {

// What a line says of its call besides a result: it crashed the probe (`LABEL => crashed HOW`), hung
// (`crashed hung past N s`), or the library lacks its routine (`LABEL => absent ROUTINE`).
enum class CallFinding : std::uint8_t { None, Crashed, Hung, Absent };

// The finding a line's result (the text after " => ") states.
CallFinding call_finding(std::string_view result);

// The transcript's facts: its `fact NAME => VALUE` lines.
Facts facts_of(const Transcript& t);

// The label of `rest-lost => ...`, the line run-extended writes where a crash cost the rest of the run.
constexpr std::string_view kRestLostLabel = "rest-lost";

// Judges library line `line` (the whole line) on `row` under verdict `v`, whose parsed expectation is
// `pattern` (nullopt where the verdict has none). `annex_f`: the library is held to Annex F.
//  - crashed or hung: violates, or undefined where the call is undefined; absent: Absent;
//  - undefined: any result; no expectation: conforms (shown);
//  - otherwise the first alternative whose conditions hold on `facts` and whose text matches decides;
//    no alternative whose conditions hold: NotJudged; none matches: violates (fixed, and the fields an
//    unspecified, implementation-defined or locale row still fixes), departs (recommended; annex-f for a
//    library not held to Annex F).
// An alternative's text is matched on the line's result, or on the whole line where it starts with the
// row's label (the header and `end`, whose label is all of the line).
Judgement judge_extended(const LineRow& row, const Verdict& v, const std::optional<ExpectedPattern>& pattern,
                         std::string_view line, const Facts& facts, bool annex_f);

// What the row requires on this target: the texts of the alternatives whose conditions hold, " || " between.
std::string applicable_expectation(const ExpectedPattern& pattern, const Facts& facts);

// Whether any alternative of the pattern has conditions (its expectation differs between targets).
bool has_conditions(const ExpectedPattern& pattern);

}  // namespace libc_compare
