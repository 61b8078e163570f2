// Judging one library's line against what the C standard and POSIX allow for that call.
#pragma once

#include "line_table.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace libc_compare {

// The extended probe's lines may also depart from recommended practice (counted apart, never a violation),
// be not judged on a target (every alternative of the row's expectation is for other targets' facts), or
// name a routine the library lacks.
enum class Judgement : std::uint8_t { None, Conforms, Violates, Undefined, Departs, NotJudged, Absent };

// "conforms", "violates", "undefined", "departs", "not-judged", "absent", or nullptr for None.
const char* judgement_name(Judgement j);

// The three predicates of a classification line, as printed; nullopt where a field is missing or
// not a decimal integer (a damaged line is shown as such, not guessed at).
using PredicateValues = std::array<std::optional<long long>, 3>;
constexpr std::array<const char*, 3> kPredicates = {"isdigit", "iscntrl", "isprint"};

PredicateValues predicate_values(std::string_view line);

// Zero against nonzero for each predicate: "010" style; '?' for an unreadable field.
std::string truth_of(std::string_view classification_line);

// The same truths in a byte, so that 10,000 libraries' classification rows stay small: each predicate's
// '0', '1' or '?' a digit in base 3; truth_text() gives the text back. kNoTruth: no line to read.
constexpr std::uint8_t kNoTruth = 0xff;
std::uint8_t truth_code(std::string_view classification_line);
std::string_view truth_text(std::uint8_t code);  // "" for kNoTruth

// The width of int where a target's record states none.
constexpr int kDefaultIntBits = 32;

// The whole line a conforming library writes for a fixed verdict, with {i} and {i:x} replaced by
// `i_before` (the value i held before the call, as this library left it) and {VALUE:x} by that int as
// %x writes it where int is `int_bits` wide (fffff867 for -1945 with 32 bits, f867 with 16).
std::string expected_line(const Verdict& v, long long i_before, int int_bits = kDefaultIntBits);

// Whether the verdict's expected text depends on an earlier cell.
bool depends_on_earlier_cell(const Verdict& v);

// Whether the verdict's expected text depends on the width of the target's int.
bool depends_on_int_width(const Verdict& v);

// An unspecified or locale verdict's rule: "isdigit=0 iscntrl=nonzero isprint=any; not both iscntrl and isprint".
struct TruthRule {
    std::array<char, kPredicates.size()> want{'?', '?', '?'};  // '0', '1' (nonzero) or '?' (any)
    bool cntrl_print_exclusive = false;
};
TruthRule parse_truth_rule(std::string_view text);

// A line's truths (truth_of) under a truth rule: what judge() gives a line under that rule's verdict.
Judgement judge_truth(const TruthRule& rule, std::string_view truth);

// Judges `line` (nullopt: the library wrote no line) under the verdict. For fixed verdicts
// `expected` is the line expected_line() gave.
Judgement judge(const Verdict& v, const std::optional<std::string_view>& line, std::string_view expected);

// The value of i that a line shows, read as its result fields say (i:dec, i:hex, the latter an int of
// `int_bits`), if any.
std::optional<long long> shown_i(const LineRow& row, std::string_view line, int int_bits = kDefaultIntBits);

// The value i is given by the call itself before the library runs ("i = 0; ..."), if any.
std::optional<long long> set_by_call(const LineRow& row);

}  // namespace libc_compare
