// The extended probe's expected patterns: alternatives under conditions on the target's facts, matched on a result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace libc_compare {

// A transcript's target facts from its `fact NAME => VALUE` lines: NAME and VALUE, as written, in the order
// written. A dozen or so, looked up by fact_value: a walk that compares lengths first beats a tree's string
// comparisons at this size.
using Facts = std::vector<std::pair<std::string, std::string>>;

// The value of the fact `name` (the first that gives it), or nullptr where the facts have none.
const std::string* fact_value(const Facts& facts, std::string_view name);

// One piece of an alternative's text: literal bytes, {*} (any text, possibly empty) or {a|b} (one of texts).
// Every piece views the pattern's own text, so parsing copies nothing.
struct PatternPiece {
    enum class Kind : std::uint8_t { Literal, Any, Choice };
    Kind kind = Kind::Literal;
    std::string_view text;  // Literal: its bytes; Choice: the choices with '|' between them; Any: empty
};

struct PatternCondition {
    std::string_view name, value;  // the fact and the value it must have
};

// An alternative's conditions and pieces are stretches of its pattern's `conditions` and `pieces`.
struct PatternAlternative {
    std::string_view text;  // as written, after the conditions
    std::uint32_t first_condition = 0, conditions = 0;
    std::uint32_t first_piece = 0, pieces = 0;
};

// "ALT || ALT ...", each ALT "[NAME=VALUE,...] TEXT" or "TEXT"; in TEXT, {*}, {a|b|...}, {{ and }} (literal
// braces) and literal bytes. The table's generator refuses a malformed pattern at build time with these rules.
// A brace written twice is a literal piece of its own, the one brace. The pattern views the text it was
// parsed from, which must outlive it (the table's texts live as long as the program).
struct ExpectedPattern {
    std::vector<PatternAlternative> alternatives;
    std::vector<PatternCondition> conditions;
    std::vector<PatternPiece> pieces;
};

// Parses `text` into `pattern`, whose storage is reused (parsing the table's patterns one after another
// into one pattern allocates nothing once it has grown); false with the reason in `why` where the text is
// not one.
bool parse_pattern_into(std::string_view text, ExpectedPattern& pattern, std::string* why = nullptr);

struct Verdict;

// The verdict's pattern into `pattern` (whose storage is reused): as its generated table parsed it where
// it has one, else parsed from its expected text; false where it has none.
bool verdict_pattern(const Verdict& verdict, ExpectedPattern& pattern);

// The pattern, or nullopt with the reason in `why` where the text is not one.
std::optional<ExpectedPattern> parse_pattern(std::string_view text, std::string* why = nullptr);

bool conditions_hold(const ExpectedPattern& pattern, const PatternAlternative& alternative, const Facts& facts);

// Whether the alternative's text matches the whole of `subject`.
bool text_matches(const ExpectedPattern& pattern, const PatternAlternative& alternative, std::string_view subject);

}  // namespace libc_compare
