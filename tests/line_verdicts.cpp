// Checks a transcript line against what its row of the line table says ISO C and POSIX allow.
#include "line_verdicts.h"

#include <sstream>
#include <stdexcept>

namespace {

// The value a line shows in its field "name=", read up to the next space; false if it has none.
bool field_text(const std::string &line, const std::string &name, std::string &value)
{
    // Taking the last match lets a printed field win over the same name earlier in the line, and
    // the leading space keeps "s=" from matching inside "xs=".
    size_t at = line.rfind(" " + name + "=");
    if (at != std::string::npos)
        at += name.size() + 2;
    else if (line.compare(0, name.size() + 1, name + "=") == 0)
        at = name.size() + 1;
    else
        return false;
    // When no space follows, the count is huge and substr cuts it at the end of the line. A field
    // with nothing after '=' still counts as found, with an empty value.
    value = line.substr(at, line.find(' ', at) - at);
    return true;
}

// How the row's results column says a field reads ("dec", "hex"); empty if it is no result.
std::string result_kind(const LineRow &row, const std::string &name)
{
    std::istringstream fields(row.results);
    for (std::string field; fields >> field;)
        if (field.compare(0, name.size() + 1, name + ":") == 0)
            return field.substr(name.size() + 1);
    return "";
}

}  // namespace

// problem is written only on failure and never cleared, so the caller must pass it in empty. On
// failure the text comes back with the unread placeholder still in it.
std::string expected_line(const LineRow &row, const LineRow *previous, const std::string &previous_line,
                          std::string &problem)
{
    std::string expected = row.posix.expected;
    for (const char *placeholder : {"{i}", "{i:x}"}) {
        size_t at = expected.find(placeholder);
        if (at == std::string::npos)
            continue;
        // Checked only once a placeholder is found, so a row without one may have no previous row.
        if (!previous) {
            problem = "the first line has no previous line";
            return expected;
        }
        std::string kind = result_kind(*previous, "i"), shown;
        if ((kind != "dec" && kind != "hex") || !field_text(previous_line, "i", shown) || shown.empty()) {
            problem = "the previous line shows no value of i";
            return expected;
        }
        // A hex i such as fffffedd is 4294967005, too large for a 32-bit signed type; the wide
        // type holds it until the cast to int turns it into -291.
        long long value = 0;
        try {
            size_t used = 0;
            value = std::stoll(shown, &used, kind == "hex" ? 16 : 10);
            // stoll stops quietly at the first character it cannot use, so "12z" would pass as 12.
            // Throwing here sends it to the same handler as stoll's own errors.
            if (used != shown.size())
                throw std::invalid_argument(shown);
        } catch (const std::exception &) {
            problem = "the previous line's i, '" + shown + "', is no " + kind + " number";
            return expected;
        }
        std::ostringstream text;
        if (std::string(placeholder) == "{i:x}")
            text << std::hex << static_cast<unsigned>(value);
        else
            text << static_cast<int>(value);
        expected.replace(at, std::string(placeholder).size(), text.str());
    }
    return expected;
}

// Takes the clauses in order and returns the first one broken, so later breaks go unreported. An
// empty rule is kept by every line.
std::string broken_rule(const std::string &rule, const std::string &line)
{
    auto value_of = [&](const std::string &name, long &value) {
        std::string shown;
        if (!field_text(line, name, shown))
            return false;
        try {
            size_t used = 0;
            value = std::stol(shown, &used, 10);
            return used == shown.size();
        } catch (const std::exception &) {
            return false;
        }
    };
    size_t end = 0;
    // The step of two skips "; ". After the last clause, end is the rule's size, which carries
    // start past it and ends the loop.
    for (size_t start = 0; start < rule.size(); start = end + 2) {
        end = rule.find("; ", start);
        if (end == std::string::npos)
            end = rule.size();
        std::string clause = rule.substr(start, end - start);
        std::istringstream words(clause);
        std::string first;
        words >> first;
        if (first == "not") {
            std::string both, a, and_word, b;
            words >> both >> a >> and_word >> b;
            long va = 0, vb = 0;
            // The wording is tested before the fields are read, and a missing number breaks the
            // clause just as odd wording does.
            if (both != "both" || and_word != "and" || !value_of(a, va) || !value_of(b, vb))
                return clause + " (not understood, or the line lacks a field's number)";
            if (va != 0 && vb != 0)
                return clause;
            continue;
        }
        // The clear is what ends this loop: extraction from an exhausted stream leaves the string
        // untouched, so the last term would otherwise repeat forever.
        for (std::string term = first; !term.empty(); term.clear(), words >> term) {
            size_t eq = term.find('=');
            std::string name = term.substr(0, eq), want = eq == std::string::npos ? "" : term.substr(eq + 1);
            long value = 0;
            if (eq == std::string::npos || (want != "0" && want != "nonzero" && want != "any"))
                return clause + " (not understood)";
            // Even "any" needs a number on the line; it frees the value, not the field's presence.
            if (!value_of(name, value))
                return term + " (the line shows no number for " + name + ")";
            if ((want == "0" && value != 0) || (want == "nonzero" && value == 0))
                return term;
        }
    }
    return "";
}

