// Parses and matches the extended probe's expected patterns (the language gen_line_table.py checks at build time).
#include "expected_pattern.h"

#include "line_table.h"
#include "table_data.h"

#include <algorithm>
#include <cstring>

namespace libc_compare {

namespace {

// Where the top-level " || " alternative that starts at `start` ends: at its " || " (outside {...}, where
// {{ and }} are literal braces) or at the end of the text. The candidates are found by their '|', a rare
// byte, and the braces before each by memchr, so that the bytes between are not read one by one.
std::size_t alternative_end(std::string_view text, std::size_t start)
{
    std::size_t depth = 0;
    std::size_t counted = start;  // the braces before this place are in depth
    std::size_t open = text.find('{', start), close = text.find('}', start);
    for (std::size_t bar = text.find('|', start + 1); bar != std::string_view::npos; bar = text.find('|', bar + 1)) {
        if (text.compare(bar - 1, 4, " || ") != 0)
            continue;
        const std::size_t at = bar - 1;
        for (;;) {
            if (open < counted)
                open = text.find('{', counted);
            if (close < counted)
                close = text.find('}', counted);
            const std::size_t brace = std::min(open, close);
            if (brace >= at)
                break;
            if (brace + 1 < text.size() && text[brace + 1] == text[brace]) {
                counted = brace + 2;  // {{ or }}: a literal brace
                continue;
            }
            if (text[brace] == '{')
                ++depth;
            else if (depth > 0)
                --depth;
            counted = brace + 1;
        }
        if (depth == 0)
            return at;
    }
    return text.size();
}

bool fail(std::string* why, const std::string& reason)
{
    if (why)
        *why = reason;
    return false;
}

// The pieces of an alternative's text, appended to `pieces`.
bool parse_text(std::string_view text, std::vector<PatternPiece>& pieces, std::string* why)
{
    // The next '{' and the next '}' at or after the place read, each found again only once it is passed:
    // a search for either byte at once would call memchr a byte.
    std::size_t open = text.find('{'), close = text.find('}');
    for (std::size_t k = 0; k < text.size();) {
        if (open < k)
            open = text.find('{', k);
        if (close < k)
            close = text.find('}', k);
        if (text[k] != '{' && text[k] != '}') {
            // A run of literal bytes at once, to the next brace.
            const std::size_t end = std::min(std::min(open, close), text.size());
            pieces.push_back({PatternPiece::Kind::Literal, text.substr(k, end - k)});
            k = end;
        } else if (text.compare(k, 2, "{{") == 0 || text.compare(k, 2, "}}") == 0) {
            pieces.push_back({PatternPiece::Kind::Literal, text.substr(k, 1)});
            k += 2;
        } else if (text[k] == '{') {
            const std::string_view inner =
                text.substr(k + 1, close == std::string_view::npos ? std::string_view::npos : close - k - 1);
            if (close == std::string_view::npos || inner.find('{') != std::string_view::npos)
                return fail(why, "a '{' without its '}' (write {{ for a brace)");
            if (inner == "*")
                pieces.push_back({PatternPiece::Kind::Any, {}});
            else if (inner.find('|') != std::string_view::npos)
                pieces.push_back({PatternPiece::Kind::Choice, inner});
            else
                return fail(why, "'{" + std::string(inner) + "}' is neither {*} nor {a|b} (write {{ and }} for braces)");
            k = close + 1;
        } else {
            return fail(why, "a lone '}' (write }} for a brace)");
        }
    }
    return true;
}

}  // namespace

bool parse_pattern_into(std::string_view text, ExpectedPattern& pattern, std::string* why)
{
    pattern.alternatives.clear();
    pattern.conditions.clear();
    pattern.pieces.clear();
    // Most patterns are one alternative: no scan for a " || " in them. A '|' is rare (choices and the
    // separator alone), so it is what is looked for.
    bool one = true;
    for (std::size_t bar = text.find('|'); one && bar != std::string_view::npos; bar = text.find('|', bar + 1))
        one = !(bar > 0 && text.compare(bar - 1, 4, " || ") == 0);
    for (std::size_t start = 0;;) {
        const std::size_t end = one ? text.size() : alternative_end(text, start);
        std::string_view part = text.substr(start, end - start);
        if (part.empty())
            return fail(why, "an empty alternative around ' || '");
        PatternAlternative alternative;
        alternative.first_condition = static_cast<std::uint32_t>(pattern.conditions.size());
        if (part.front() == '[') {
            const std::size_t close = part.find("] ");
            if (close == std::string_view::npos)
                return fail(why, "conditions '[...]' end with '] ' before the text");
            const std::string_view conditions = part.substr(1, close - 1);
            for (std::size_t from = 0;;) {
                const std::size_t comma = conditions.find(',', from);
                const std::string_view condition = conditions.substr(from, comma - from);
                const std::size_t equals = condition.find('=');
                if (equals == std::string_view::npos || equals == 0 || equals + 1 == condition.size())
                    return fail(why, "condition '" + std::string(condition) + "' is not NAME=VALUE");
                pattern.conditions.push_back({condition.substr(0, equals), condition.substr(equals + 1)});
                if (comma == std::string_view::npos)
                    break;
                from = comma + 1;
            }
            part.remove_prefix(close + 2);
        }
        alternative.conditions = static_cast<std::uint32_t>(pattern.conditions.size()) - alternative.first_condition;
        alternative.text = part;
        alternative.first_piece = static_cast<std::uint32_t>(pattern.pieces.size());
        if (!parse_text(part, pattern.pieces, why))
            return false;
        alternative.pieces = static_cast<std::uint32_t>(pattern.pieces.size()) - alternative.first_piece;
        pattern.alternatives.push_back(alternative);
        if (end == text.size())
            return true;
        start = end + 4;
    }
}

bool verdict_pattern(const Verdict& verdict, ExpectedPattern& pattern)
{
    if (!verdict.table)
        return !verdict.expected.empty() && parse_pattern_into(verdict.expected, pattern);
    // The generated parts, their texts turned into views: nothing to parse.
    const TableData& table = *verdict.table;
    const auto text = [&](TextRef ref) { return std::string_view(table.text + ref.at, ref.size); };
    pattern.alternatives.clear();
    pattern.conditions.clear();
    pattern.pieces.clear();
    for (std::uint32_t a = 0; a < verdict.alternatives; ++a) {
        const PatternAlternativeData& data = table.pattern_alternatives[verdict.first_alternative + a];
        pattern.alternatives.push_back({text(data.text), static_cast<std::uint32_t>(pattern.conditions.size()),
                                        data.conditions, static_cast<std::uint32_t>(pattern.pieces.size()), data.pieces});
        for (std::uint32_t c = 0; c < data.conditions; ++c) {
            const PatternConditionData& condition = table.pattern_conditions[data.first_condition + c];
            pattern.conditions.push_back({text(condition.name), text(condition.value)});
        }
        for (std::uint32_t p = 0; p < data.pieces; ++p) {
            const PatternPieceData& piece = table.pattern_pieces[data.first_piece + p];
            pattern.pieces.push_back({piece.kind, text(piece.text)});
        }
    }
    return true;
}

std::optional<ExpectedPattern> parse_pattern(std::string_view text, std::string* why)
{
    std::optional<ExpectedPattern> pattern(std::in_place);
    if (!parse_pattern_into(text, *pattern, why))
        pattern.reset();
    return pattern;
}

const std::string* fact_value(const Facts& facts, std::string_view name)
{
    for (const auto& [fact, value] : facts)
        if (fact.size() == name.size() && fact == name)
            return &value;
    return nullptr;
}

bool conditions_hold(const ExpectedPattern& pattern, const PatternAlternative& alternative, const Facts& facts)
{
    for (std::uint32_t c = 0; c < alternative.conditions; ++c) {
        const PatternCondition& condition = pattern.conditions[alternative.first_condition + c];
        const std::string* value = fact_value(facts, condition.name);
        if (!value || *value != condition.value)
            return false;
    }
    return true;
}

namespace {

// Literal texts and {*} alone, no two texts side by side: a glob, matched by its first text as a prefix,
// its last as a suffix and each text between them at its first place after the one before; 0 where
// the pattern is no such glob, else 1 for a match and -1 for none.
int glob_matches(const PatternPiece* pieces, std::size_t count, std::string_view subject)
{
    for (std::size_t p = 0; p < count; ++p)
        if (pieces[p].kind == PatternPiece::Kind::Choice ||
            (p > 0 && pieces[p].kind == PatternPiece::Kind::Literal && pieces[p - 1].kind == PatternPiece::Kind::Literal))
            return 0;
    std::size_t first = 0, last = count;  // the pieces between the prefix and the suffix
    std::string_view rest = subject;
    if (pieces[first].kind == PatternPiece::Kind::Literal) {
        const std::string_view prefix = pieces[first++].text;
        if (rest.substr(0, prefix.size()) != prefix)
            return -1;
        rest.remove_prefix(prefix.size());
        if (first == last)
            return rest.empty() ? 1 : -1;
    }
    if (pieces[last - 1].kind == PatternPiece::Kind::Literal) {
        const std::string_view suffix = pieces[--last].text;
        if (rest.size() < suffix.size() || rest.substr(rest.size() - suffix.size()) != suffix)
            return -1;
        rest.remove_suffix(suffix.size());
    }
    for (std::size_t p = first; p < last; ++p) {
        if (pieces[p].kind != PatternPiece::Kind::Literal)
            continue;
        const std::string_view text = pieces[p].text;
        const std::size_t at = rest.find(text);
        if (at == std::string_view::npos)
            return -1;
        rest.remove_prefix(at + text.size());
    }
    return 1;
}

// The positions of the subject each piece can have reached, piece by piece: one pass per piece, so a
// long line costs its length times the pieces, whatever the wildcards. `at` and `next` hold a flag per
// position, the subject's size and one more.
bool pieces_match(const PatternPiece* pieces, std::size_t count, std::string_view subject, char* at, char* next)
{
    const std::size_t n = subject.size();
    std::fill(at, at + n + 1, 0);
    at[0] = 1;
    auto reach = [&](std::size_t p, std::string_view text) {
        if (subject.compare(p, text.size(), text) == 0 && p + text.size() <= n) {
            next[p + text.size()] = 1;
            return true;
        }
        return false;
    };
    for (std::size_t q = 0; q < count; ++q) {
        const PatternPiece& piece = pieces[q];
        std::fill(next, next + n + 1, 0);
        bool any = false;
        if (piece.kind == PatternPiece::Kind::Any) {
            std::size_t p = 0;
            while (p <= n && !at[p])
                ++p;
            for (; p <= n; ++p)
                next[p] = any = true;
        } else {
            for (std::size_t p = 0; p <= n; ++p) {
                if (!at[p])
                    continue;
                if (piece.kind == PatternPiece::Kind::Literal) {
                    any = reach(p, piece.text) || any;
                    continue;
                }
                // A choice's texts lie between its bars; none holds a bar.
                for (std::size_t from = 0;;) {
                    const std::size_t bar = piece.text.find('|', from);
                    any = reach(p, piece.text.substr(from, bar - from)) || any;
                    if (bar == std::string_view::npos)
                        break;
                    from = bar + 1;
                }
            }
        }
        if (!any)
            return false;
        std::swap(at, next);
    }
    return at[n] != 0;
}

}  // namespace

bool text_matches(const ExpectedPattern& pattern, const PatternAlternative& alternative, std::string_view subject)
{
    // Most alternatives are literal texts and {*} alone.
    if (alternative.pieces == 0)
        return subject.empty();
    const PatternPiece* pieces = pattern.pieces.data() + alternative.first_piece;
    if (const int glob = glob_matches(pieces, alternative.pieces, subject))
        return glob > 0;
    // A line's result fits the stack; a longer subject takes the heap.
    constexpr std::size_t kOnStack = 512;
    if (subject.size() < kOnStack) {
        char at[kOnStack], next[kOnStack];
        return pieces_match(pieces, alternative.pieces, subject, at, next);
    }
    std::vector<char> at(subject.size() + 1), next(subject.size() + 1);
    return pieces_match(pieces, alternative.pieces, subject, at.data(), next.data());
}

}  // namespace libc_compare
