// The extended probe's expected patterns: alternatives under conditions on the target's facts, matched on a result.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace libc_compare {

// A transcript's target facts from its `fact NAME => VALUE` lines: NAME -> VALUE, as written.
using Facts = std::map<std::string, std::string, std::less<>>;

// One piece of an alternative's text: literal bytes, {*} (any text, possibly empty) or {a|b} (one of texts).
struct PatternPiece {
    enum class Kind { Literal, Any, Choice };
    Kind kind = Kind::Literal;
    std::vector<std::string> texts;  // Literal: one text; Choice: each choice; Any: none
};

struct PatternAlternative {
    std::vector<std::pair<std::string, std::string>> conditions;  // fact name and value, all must hold
    std::string text;                                             // as written, after the conditions
    std::vector<PatternPiece> pieces;
};

// "ALT || ALT ...", each ALT "[NAME=VALUE,...] TEXT" or "TEXT"; in TEXT, {*}, {a|b|...}, {{ and }} (literal
// braces) and literal bytes. The table's generator refuses a malformed pattern at build time with these rules.
struct ExpectedPattern {
    std::vector<PatternAlternative> alternatives;
};

// The pattern, or nullopt with the reason in `why` where the text is not one.
std::optional<ExpectedPattern> parse_pattern(std::string_view text, std::string* why = nullptr);

bool conditions_hold(const PatternAlternative& alternative, const Facts& facts);

// Whether the alternative's text matches the whole of `subject`.
bool text_matches(const PatternAlternative& alternative, std::string_view subject);

}  // namespace libc_compare
