// Applies a line's verdict to what a library wrote: exact text, truth rules, or no constraint.
#include "judgement.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace libc_compare {

namespace {

// The decimal value whose text starts at `pos`: an optional '-' and 1 to 18 digits (so that it
// fits in a long long), ending the line or followed by a space. `end` is left after the bytes read.
std::optional<long long> decimal_at(std::string_view line, std::size_t pos, std::size_t& end)
{
    end = pos;
    if (end < line.size() && line[end] == '-')
        ++end;
    std::size_t digits = end;
    while (end < line.size() && end - digits < 18 && line[end] >= '0' && line[end] <= '9')
        ++end;
    if (end == digits || (end < line.size() && line[end] != ' '))
        return std::nullopt;
    long long value = 0;
    for (std::size_t k = digits; k < end; ++k)
        value = value * 10 + (line[k] - '0');
    return digits > pos ? -value : value;
}

}  // namespace

TruthRule parse_truth_rule(std::string_view text)
{
    TruthRule rule;
    std::size_t semi = text.find(';');
    std::string_view terms = text.substr(0, semi);
    if (semi != std::string_view::npos)
        rule.cntrl_print_exclusive = text.find("not both iscntrl and isprint", semi) != std::string_view::npos;
    for (std::size_t p = 0; p < kPredicates.size(); ++p) {
        std::string key = std::string(kPredicates[p]) + "=";
        std::size_t at = terms.find(key);
        if (at == std::string_view::npos)
            continue;
        std::string_view value = terms.substr(at + key.size());
        value = value.substr(0, value.find(' '));
        rule.want[p] = value == "0" ? '0' : value == "nonzero" ? '1' : '?';
    }
    return rule;
}

Judgement judge_truth(const TruthRule& rule, std::string_view truth)
{
    for (std::size_t p = 0; p < truth.size(); ++p)
        if (truth[p] == '?' || (rule.want[p] != '?' && rule.want[p] != truth[p]))
            return Judgement::Violates;
    if (rule.cntrl_print_exclusive && truth[1] == '1' && truth[2] == '1')
        return Judgement::Violates;
    return Judgement::Conforms;
}

const char* judgement_name(Judgement j)
{
    switch (j) {
    case Judgement::Conforms: return "conforms";
    case Judgement::Violates: return "violates";
    case Judgement::Undefined: return "undefined";
    case Judgement::Departs: return "departs";
    case Judgement::NotJudged: return "not-judged";
    case Judgement::Absent: return "absent";
    case Judgement::None: return nullptr;
    }
    return nullptr;
}

PredicateValues predicate_values(std::string_view line)
{
    PredicateValues values;
    // The names as views, their lengths known: compared a few thousand times on a pair of transcripts.
    static constexpr std::array<std::string_view, kPredicates.size()> kNames = {kPredicates[0], kPredicates[1],
                                                                               kPredicates[2]};
    // One pass over the words: each predicate's value is in the first word that is its name, '='
    // and the value. A name holds neither ' ' nor '=', so a word is that name exactly where its bytes
    // start with the name and '=' follows.
    std::array<bool, kPredicates.size()> seen{};
    const std::size_t size = line.size();
    for (std::size_t start = 0; start < size;) {
        for (std::size_t p = 0; p < kNames.size(); ++p) {
            const std::string_view name = kNames[p];
            if (!seen[p] && size - start > name.size() && line[start + name.size()] == '=' &&
                line.compare(start, name.size(), name) == 0) {
                seen[p] = true;
                std::size_t end = 0;
                values[p] = decimal_at(line, start + name.size() + 1, end);
                start = end;  // the rest of the word, if any, is skipped below
                break;
            }
        }
        while (start < size && line[start] != ' ')
            ++start;
        ++start;
    }
    return values;
}

std::string truth_of(std::string_view classification_line)
{
    std::string truth;
    for (const std::optional<long long>& v : predicate_values(classification_line))
        truth += !v ? '?' : *v ? '1' : '0';
    return truth;
}

namespace {

constexpr char kTruthDigits[] = {'0', '1', '?'};

// Every truth_code()'s text, three characters each.
constexpr std::array<char, 27 * 3> kTruthTexts = [] {
    std::array<char, 27 * 3> texts{};
    for (std::size_t code = 0; code < 27; ++code)
        for (std::size_t p = 0, rest = code; p < 3; ++p, rest /= 3)
            texts[code * 3 + 2 - p] = kTruthDigits[rest % 3];
    return texts;
}();

}  // namespace

std::uint8_t truth_code(std::string_view classification_line)
{
    static_assert(kPredicates.size() == 3, "a truth code holds three predicates");
    unsigned code = 0;
    for (const std::optional<long long>& v : predicate_values(classification_line))
        code = code * 3 + (!v ? 2u : *v ? 1u : 0u);
    return static_cast<std::uint8_t>(code);
}

std::string_view truth_text(std::uint8_t code)
{
    if (code >= 27)
        return {};
    return std::string_view(kTruthTexts.data() + code * 3, 3);
}

bool depends_on_earlier_cell(const Verdict& v)
{
    return !v.pattern && v.standard == Standard::Fixed && v.expected.find("{i") != std::string::npos;
}

namespace {

// The value of a "{VALUE:x}" at `at` and the placeholder's length; the table's generator lets no other
// brace into a first-probe expectation but {i} and {i:x}.
std::optional<std::pair<long long, std::size_t>> value_placeholder(std::string_view t, std::size_t at)
{
    std::size_t k = at + 1;
    if (k < t.size() && t[k] == '-')
        ++k;
    const std::size_t digits = k;
    while (k < t.size() && k - digits < 6 && t[k] >= '0' && t[k] <= '9')
        ++k;
    if (k == digits || t.compare(k, 3, ":x}") != 0)
        return std::nullopt;
    return std::make_pair(std::strtoll(t.data() + at + 1, nullptr, 10), k + 3 - at);
}

// An int of `int_bits` as %x writes it: its two's complement bits.
std::string hex_of_int(long long value, int int_bits)
{
    const unsigned long long mask = int_bits >= 64 ? ~0ull : (1ull << int_bits) - 1;
    char hex[24];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(value) & mask);
    return hex;
}

}  // namespace

bool depends_on_int_width(const Verdict& v)
{
    if (v.pattern || v.standard != Standard::Fixed)
        return false;
    for (std::size_t at = v.expected.find('{'); at != std::string::npos; at = v.expected.find('{', at + 1))
        if (v.expected.compare(at, 5, "{i:x}") == 0 || value_placeholder(v.expected, at))
            return true;
    return false;
}

std::string expected_line(const Verdict& v, long long i_before, int int_bits)
{
    if (!depends_on_earlier_cell(v) && !depends_on_int_width(v))
        return std::string(v.expected);
    std::string out;
    const std::string_view t = v.expected;
    out.reserve(t.size() + 16);
    for (std::size_t k = 0; k < t.size();) {
        // The literal text up to the next brace at once: only a brace can open a placeholder.
        const std::size_t brace = std::min(t.find('{', k), t.size());
        out.append(t.substr(k, brace - k));
        k = brace;
        if (k == t.size())
            break;
        if (t.compare(k, 3, "{i}") == 0) {
            out += std::to_string(i_before);
            k += 3;
        } else if (t.compare(k, 5, "{i:x}") == 0) {
            out += hex_of_int(i_before, int_bits);
            k += 5;
        } else if (const auto value = t[k] == '{' ? value_placeholder(t, k) : std::nullopt) {
            out += hex_of_int(value->first, int_bits);
            k += value->second;
        } else {
            out += t[k++];
        }
    }
    return out;
}

Judgement judge(const Verdict& v, const std::optional<std::string_view>& line, std::string_view expected)
{
    switch (v.standard) {
    case Standard::Undefined:
        return Judgement::Undefined;
    case Standard::ImplementationDefined:
    case Standard::Recommended:
    case Standard::AnnexF:
        return Judgement::None;  // the extended probe's classes, judged by judge_extended()
    case Standard::Fixed:
        return line && *line == expected ? Judgement::Conforms : Judgement::Violates;
    case Standard::Unspecified:
    case Standard::Locale: {
        if (!line)
            return Judgement::Violates;
        return judge_truth(parse_truth_rule(v.expected), truth_of(*line));
    }
    }
    return Judgement::None;
}

std::optional<long long> shown_i(const LineRow& row, std::string_view line, int int_bits)
{
    std::string_view digits;
    switch (row.i_shown) {
    case ShownI::None:
        return std::nullopt;
    case ShownI::Field: {
        std::size_t at = line.rfind(" i=");  // the cell is the line's last field
        if (at == std::string_view::npos)
            return std::nullopt;
        digits = line.substr(at + 3);
        break;
    }
    case ShownI::Result:
        if (line.size() <= row.label.size() || line.compare(0, row.label.size(), row.label) != 0)
            return std::nullopt;
        digits = result_after_separator(line, row.label.size(), row.separator);
        break;
    }
    if (digits.empty() || digits.size() > 16)
        return std::nullopt;
    char text[17];  // the digits with their terminator, on the stack: this runs for every library's line
    digits.copy(text, digits.size());
    text[digits.size()] = '\0';
    char* end = nullptr;
    long long value = row.i_base == 16 ? static_cast<long long>(std::strtoull(text, &end, 16))
                                       : std::strtoll(text, &end, 10);
    if (end == text || *end != '\0')
        return std::nullopt;
    // %x shows an int's bits: the sign is the top bit of the target's int.
    if (row.i_base == 16 && int_bits > 0 && int_bits < 64) {
        const unsigned long long bits = static_cast<unsigned long long>(value) & ((1ull << int_bits) - 1);
        const unsigned long long sign = 1ull << (int_bits - 1);
        value = (bits & sign) ? static_cast<long long>(bits) - static_cast<long long>(sign << 1)
                              : static_cast<long long>(bits);
    }
    return value;
}

std::optional<long long> set_by_call(const LineRow& row)
{
    return row.sets_i;
}

}  // namespace libc_compare
