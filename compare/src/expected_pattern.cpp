// Parses and matches the extended probe's expected patterns (the language gen_line_table.py checks at build time).
#include "expected_pattern.h"

#include <algorithm>

namespace libc_compare {

namespace {

// The top-level " || " alternatives: outside {...}, where {{ and }} are literal braces.
std::vector<std::string_view> split_alternatives(std::string_view text)
{
    std::vector<std::string_view> parts;
    if (text.find(" || ") == std::string_view::npos) {  // most patterns: one alternative
        parts.push_back(text);
        return parts;
    }
    std::size_t depth = 0, start = 0;
    for (std::size_t k = 0; k < text.size();) {
        const char ch = text[k];
        if (ch != '{' && ch != '}' && ch != ' ') {
            ++k;
            continue;
        }
        if (text.compare(k, 2, "{{") == 0 || text.compare(k, 2, "}}") == 0) {
            k += 2;
            continue;
        }
        if (ch == '{') {
            ++depth;
        } else if (ch == '}' && depth > 0) {
            --depth;
        } else if (depth == 0 && text.compare(k, 4, " || ") == 0) {
            parts.push_back(text.substr(start, k - start));
            k += 4;
            start = k;
            continue;
        }
        ++k;
    }
    parts.push_back(text.substr(start));
    return parts;
}

bool fail(std::string* why, const std::string& reason)
{
    if (why)
        *why = reason;
    return false;
}

bool parse_text(std::string_view text, std::vector<PatternPiece>& pieces, std::string* why)
{
    pieces.reserve(4);  // most texts are a few literals around a {*} or two
    std::string literal;
    auto flush = [&] {
        if (!literal.empty()) {
            PatternPiece& piece = pieces.emplace_back();
            piece.texts.push_back(std::move(literal));
        }
        literal.clear();
    };
    for (std::size_t k = 0; k < text.size();) {
        if (text[k] != '{' && text[k] != '}') {
            // A run of literal bytes at once, to the next brace.
            const std::size_t end = std::min(std::min(text.find('{', k), text.find('}', k)), text.size());
            literal.append(text.substr(k, end - k));
            k = end;
        } else if (text.compare(k, 2, "{{") == 0 || text.compare(k, 2, "}}") == 0) {
            literal += text[k];
            k += 2;
        } else if (text[k] == '{') {
            const std::size_t close = text.find('}', k);
            const std::string_view inner =
                text.substr(k + 1, close == std::string_view::npos ? std::string_view::npos : close - k - 1);
            if (close == std::string_view::npos || inner.find('{') != std::string_view::npos)
                return fail(why, "a '{' without its '}' (write {{ for a brace)");
            flush();
            if (inner == "*") {
                pieces.push_back({PatternPiece::Kind::Any, {}});
            } else if (inner.find('|') != std::string_view::npos) {
                PatternPiece choice{PatternPiece::Kind::Choice, {}};
                for (std::size_t from = 0;;) {
                    const std::size_t bar = inner.find('|', from);
                    choice.texts.emplace_back(inner.substr(from, bar - from));
                    if (bar == std::string_view::npos)
                        break;
                    from = bar + 1;
                }
                pieces.push_back(std::move(choice));
            } else {
                return fail(why, "'{" + std::string(inner) +
                                     "}' is neither {*} nor {a|b} (write {{ and }} for braces)");
            }
            k = close + 1;
        } else {
            return fail(why, "a lone '}' (write }} for a brace)");
        }
    }
    flush();
    return true;
}

}  // namespace

std::optional<ExpectedPattern> parse_pattern(std::string_view text, std::string* why)
{
    ExpectedPattern pattern;
    for (std::string_view part : split_alternatives(text)) {
        if (part.empty()) {
            fail(why, "an empty alternative around ' || '");
            return std::nullopt;
        }
        PatternAlternative alternative;
        if (part.front() == '[') {
            const std::size_t close = part.find("] ");
            if (close == std::string_view::npos) {
                fail(why, "conditions '[...]' end with '] ' before the text");
                return std::nullopt;
            }
            const std::string_view conditions = part.substr(1, close - 1);
            for (std::size_t from = 0;;) {
                const std::size_t comma = conditions.find(',', from);
                const std::string_view condition = conditions.substr(from, comma - from);
                const std::size_t equals = condition.find('=');
                if (equals == std::string_view::npos || equals == 0 || equals + 1 == condition.size()) {
                    fail(why, "condition '" + std::string(condition) + "' is not NAME=VALUE");
                    return std::nullopt;
                }
                alternative.conditions.emplace_back(condition.substr(0, equals), condition.substr(equals + 1));
                if (comma == std::string_view::npos)
                    break;
                from = comma + 1;
            }
            part.remove_prefix(close + 2);
        }
        alternative.text = std::string(part);
        if (!parse_text(part, alternative.pieces, why))
            return std::nullopt;
        pattern.alternatives.push_back(std::move(alternative));
    }
    return pattern;
}

bool conditions_hold(const PatternAlternative& alternative, const Facts& facts)
{
    for (const auto& [name, value] : alternative.conditions) {
        auto found = facts.find(name);
        if (found == facts.end() || found->second != value)
            return false;
    }
    return true;
}

namespace {

// Literal texts and {*} alone, no two texts side by side: a glob, matched by its first text as a prefix,
// its last as a suffix and each text between them at its first place after the one before; 0 where
// the pattern is no such glob, else 1 for a match and -1 for none.
int glob_matches(const std::vector<PatternPiece>& pieces, std::string_view subject)
{
    for (std::size_t p = 0; p < pieces.size(); ++p)
        if (pieces[p].kind == PatternPiece::Kind::Choice ||
            (p > 0 && pieces[p].kind == PatternPiece::Kind::Literal && pieces[p - 1].kind == PatternPiece::Kind::Literal))
            return 0;
    std::size_t first = 0, last = pieces.size();  // the pieces between the prefix and the suffix
    std::string_view rest = subject;
    if (pieces[first].kind == PatternPiece::Kind::Literal) {
        const std::string& prefix = pieces[first++].texts.front();
        if (rest.substr(0, prefix.size()) != prefix)
            return -1;
        rest.remove_prefix(prefix.size());
        if (first == last)
            return rest.empty() ? 1 : -1;
    }
    if (pieces[last - 1].kind == PatternPiece::Kind::Literal) {
        const std::string& suffix = pieces[--last].texts.front();
        if (rest.size() < suffix.size() || rest.substr(rest.size() - suffix.size()) != suffix)
            return -1;
        rest.remove_suffix(suffix.size());
    }
    for (std::size_t p = first; p < last; ++p) {
        if (pieces[p].kind != PatternPiece::Kind::Literal)
            continue;
        const std::string& text = pieces[p].texts.front();
        const std::size_t at = rest.find(text);
        if (at == std::string_view::npos)
            return -1;
        rest.remove_prefix(at + text.size());
    }
    return 1;
}

}  // namespace

bool text_matches(const PatternAlternative& alternative, std::string_view subject)
{
    // Most alternatives are literal texts and {*} alone.
    if (alternative.pieces.empty())
        return subject.empty();
    if (const int glob = glob_matches(alternative.pieces, subject))
        return glob > 0;
    // The positions of the subject each piece can have reached, piece by piece: one pass per piece, so a
    // long line costs its length times the pieces, whatever the wildcards.
    const std::size_t n = subject.size();
    std::vector<char> at(n + 1, 0), next(n + 1, 0);
    at[0] = 1;
    for (const PatternPiece& piece : alternative.pieces) {
        std::fill(next.begin(), next.end(), 0);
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
                for (const std::string& text : piece.texts)
                    if (subject.compare(p, text.size(), text) == 0 && p + text.size() <= n) {
                        next[p + text.size()] = 1;
                        any = true;
                    }
            }
        }
        if (!any)
            return false;
        at.swap(next);
    }
    return at[n] != 0;
}

}  // namespace libc_compare
