// The extended probe's judgement of one line: crash and absence findings, fact conditions, the verdict classes.
#include "extended_judgement.h"

namespace libc_compare {

namespace {

bool starts_with(std::string_view text, std::string_view prefix)
{
    // substr clamps the length, so a text shorter than the prefix simply compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

CallFinding call_finding(std::string_view result)
{
    // Nearly every result is a call's own (errno=..., ret=..., out=[...]): one byte tells.
    if (result.empty() || (result.front() != 'c' && result.front() != 'a'))
        return CallFinding::None;
    // Tested before the plain "crashed " below, which is a prefix of this one and would otherwise
    // report every hang as a crash.
    if (starts_with(result, "crashed hung past "))
        return CallFinding::Hung;
    if (starts_with(result, "crashed "))
        return CallFinding::Crashed;
    if (starts_with(result, "absent "))
        return CallFinding::Absent;
    return CallFinding::None;
}

Facts facts_of(const Transcript& t)
{
    Facts facts;
    constexpr std::string_view kFact = "fact ", kArrow = " => ";
    for (std::string_view line : t.lines) {
        if (!starts_with(line, kFact))
            continue;
        // The first arrow ends the name, so a value may hold further ones: "fact a => b => c"
        // gives a the value "b => c".
        const std::size_t arrow = line.find(kArrow);
        if (arrow == std::string::npos)
            continue;
        const std::string_view name = line.substr(kFact.size(), arrow - kFact.size());
        if (!fact_value(facts, name))  // the first line that gives a fact gives it
            facts.emplace_back(name, line.substr(arrow + kArrow.size()));
    }
    return facts;
}

Judgement judge_extended(const LineRow& row, const Verdict& v, const std::optional<ExpectedPattern>& pattern,
                         std::string_view line, const Facts& facts, bool annex_f)
{
    const std::string_view result = result_after_separator(line, row.label.size(), row.separator);
    // Findings are settled before the pattern is consulted, so an expectation of {*} cannot make a
    // crash conform, and an absent routine is Absent even where the call is undefined.
    switch (call_finding(result)) {
    case CallFinding::Crashed:
    case CallFinding::Hung:
        return v.standard == Standard::Undefined ? Judgement::Undefined : Judgement::Violates;
    case CallFinding::Absent:
        return Judgement::Absent;
    case CallFinding::None:
        break;
    }
    if (v.standard == Standard::Undefined)
        return Judgement::Undefined;
    if (!pattern)
        return Judgement::Conforms;
    // Tells "no alternative is meant for this target" (NotJudged) from "one is, but its text did
    // not match" (a departure or violation).
    bool applies = false;
    // A mismatch does not end the search: a later alternative whose conditions also hold can still
    // make the line conform.
    for (const PatternAlternative& alternative : pattern->alternatives) {
        if (!conditions_hold(*pattern, alternative, facts))
            continue;
        applies = true;
        const bool whole_line = starts_with(alternative.text, row.label);
        if (text_matches(*pattern, alternative, whole_line ? line : result))
            return Judgement::Conforms;
    }
    if (!applies)
        return Judgement::NotJudged;
    switch (v.standard) {
    case Standard::Recommended:
        return Judgement::Departs;
    case Standard::AnnexF:
        return annex_f ? Judgement::Violates : Judgement::Departs;
    // Undefined never gets here, having returned above.
    default:
        return Judgement::Violates;
    }
}

std::string applicable_expectation(const ExpectedPattern& pattern, const Facts& facts)
{
    std::string text;
    // A flag rather than text.empty(), since an alternative's text may itself be empty: "[A=1] "
    // followed by "x", both applying, gives " || x".
    bool first = true;
    for (const PatternAlternative& alternative : pattern.alternatives)
        if (conditions_hold(pattern, alternative, facts)) {
            if (!first)
                text += " || ";
            text += alternative.text;
            first = false;
        }
    return text;
}

bool has_conditions(const ExpectedPattern& pattern)
{
    // All alternatives share this one list, so a single entry means at least one of them is
    // conditional.
    return !pattern.conditions.empty();
}

}  // namespace libc_compare
