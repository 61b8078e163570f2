// Holds each extended probe line's recorded calls to its call as C: routines, texts, formats and literals.
#include "extended_call_check.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <stdexcept>

#include "probe_runner.h"

// Checks recorded library calls against the C text that should have made them. The log is first
// cut into transcript lines, each holding the calls recorded before it. For one line,
// call_differences parses the C text into calls and walks the records beside them, and check_call
// reads each record's fields in a fixed order and compares them with the arguments that are
// literals. Differences are gathered as strings, so one pass can report several, while a malformed
// log throws. The caller's call_memory carries names such as "buf" from line to line, so the same
// object has to be passed for a whole run.
std::vector<recorded_line> group_by_line(const std::string &log)
{
    std::vector<recorded_line> lines;
    // Calls are logged before the entry that ends their line, so they wait here until a `line` or
    // `printed` entry claims them.
    std::vector<record_tokens> pending;
    size_t number = 0;
    for (const std::string &text : split_lines(log)) {
        number++;
        record_tokens call;
        try {
            call = split_record(text);
        } catch (const std::exception &e) {
            throw std::runtime_error("call record, line " + std::to_string(number) + " '" + text + "': " + e.what());
        }
        // Later code reads words[0] as the routine without checking, so an empty record or a
        // quoted first word has to be stopped here.
        if (call.words.empty() || call.quoted[0])
            throw std::runtime_error("call record, line " + std::to_string(number) + ": no routine named");
        // The label must be quoted. An entry with an unquoted label does not match and is kept as
        // an ordinary call.
        if (call.words[0] == "line" && call.words.size() == 2 && call.quoted[1]) {
            lines.push_back({call.words[1], pending, false});
            pending.clear();
        } else if (call.words[0] == "printed" && call.words.size() == 1) {
            lines.push_back({"", pending, true});
            pending.clear();
        } else {
            pending.push_back(call);
        }
    }
    if (!pending.empty())
        lines.push_back({"(after the last line)", pending, false});
    return lines;
}

namespace {

// ---- The call as C: each top-level call of a name, its arguments as written, and what follows it.

struct c_call {
    std::string routine;
    std::vector<std::string> arguments;
    std::string rest;  // up to the next statement: " for c = EOF, 0..255" for a sweep
};

// The index just past a string or character literal that starts at `k` (its opening quote).
size_t skip_literal(const std::string &text, size_t k)
{
    // The opening quote decides which character closes the literal, so "it's" is not ended by its
    // apostrophe. A backslash also skips the character after it, which keeps \" inside. For a
    // literal with no closing quote the result lies past the end of the text, so callers must test
    // it against the size before indexing.
    char quote = text[k];
    for (k++; k < text.size() && text[k] != quote; k++)
        if (text[k] == '\\')
            k++;
    return k + 1;
}

// Strips spaces only, at both ends. Text that is empty or all spaces gives an empty string, which
// parse_calls uses to recognise an empty argument list.
std::string trimmed(const std::string &text)
{
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// The cast matters because std::isalnum is undefined for negative values other than EOF, and a
// plain char may be negative.
bool identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Scans left to right for a name directly followed by '('. A call nested in an argument stays part
// of that argument's text and gets no entry of its own.
std::vector<c_call> parse_calls(const std::string &text)
{
    std::vector<c_call> calls;
    size_t k = 0;
    while (k < text.size()) {
        char c = text[k];
        // Literals outside a call are stepped over whole, so a name and parenthesis inside a
        // string are not taken for a call.
        if (c == '"' || c == '\'') {
            k = skip_literal(text, k);
            continue;
        }
        if (!identifier_char(c) || (k > 0 && identifier_char(text[k - 1]))) {
            k++;
            continue;
        }
        size_t end = k;
        while (end < text.size() && identifier_char(text[end]))
            end++;
        // A name must touch its parenthesis to count as a call, so the words in " for c = EOF" are
        // passed over.
        if (end >= text.size() || text[end] != '(') {
            k = end;
            continue;
        }
        c_call call;
        call.routine = text.substr(k, end - k);
        // Counts parentheses opened inside the arguments. Commas split only at depth 0, so f(g(1,
        // 2), 3) has two arguments, "g(1, 2)" and "3".
        int depth = 0;
        std::string argument;
        for (k = end + 1; k < text.size(); k++) {
            char d = text[k];
            // The literal is copied whole, quotes included, so a comma or parenthesis in a format
            // does not split the argument. The index stops one short because the loop's own k++
            // follows.
            if (d == '"' || d == '\'') {
                size_t after = skip_literal(text, k);
                argument += text.substr(k, after - k);
                k = after - 1;
            } else if (d == '(') {
                depth++;
                argument += d;
            } else if (d == ')' && depth > 0) {
                depth--;
                argument += d;
            } else if (d == ')' || (d == ',' && depth == 0)) {
                // f() yields no arguments, but an empty place before a comma is kept so that later
                // arguments hold their positions.
                if (!trimmed(argument).empty() || d == ',')
                    call.arguments.push_back(trimmed(argument));
                argument.clear();
                if (d == ')')
                    break;
            } else {
                argument += d;
            }
        }
        // With no semicolon, find returns npos and the minimum turns that into the end of the
        // text. Scanning resumes there, so one statement gives at most one call.
        size_t statement_end = std::min(text.find(';', k), text.size());
        call.rest = k + 1 < statement_end ? text.substr(k + 1, statement_end - k - 1) : "";
        k = statement_end;
        calls.push_back(call);
    }
    return calls;
}

// Handles the escapes that stand for a single fixed character. An empty result sends
// string_literal on to its octal and hexadecimal branches.
std::optional<char> simple_escape(char e)
{
    switch (e) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case 'v': return '\v';
    case 'f': return '\f';
    case 'a': return '\a';
    case 'b': return '\b';
    case '\\': case '"': case '\'': case '?': return e;
    default: return std::nullopt;
    }
}

// A C string literal's bytes (adjacent literals joined); nothing when it is not one this reads:
// a wide literal, or an escape it does not know.
std::optional<std::string> string_literal(const std::string &text)
{
    if (text.empty() || text[0] != '"')
        return std::nullopt;
    std::string bytes;
    size_t k = 0;
    while (k < text.size()) {
        if (text[k] == ' ') {
            k++;
            continue;
        }
        // Anything but a space or another opening quote between the pieces means this is no plain
        // literal. For example, "%" PRId64 yields nothing, and callers then leave the argument
        // uncompared.
        if (text[k] != '"')
            return std::nullopt;
        for (k++; k < text.size() && text[k] != '"'; k++) {
            if (text[k] != '\\') {
                bytes += text[k];
                continue;
            }
            char e = k + 1 < text.size() ? text[++k] : '\0';
            if (std::optional<char> simple = simple_escape(e)) {
                bytes += *simple;
            } else if (e >= '0' && e <= '7') {
                // Reads at most three octal digits, as C does. For \351 the value goes 3, 29, 233,
                // which is the byte 0xe9.
                int value = 0;
                for (int digits = 0; digits < 3 && k < text.size() && text[k] >= '0' && text[k] <= '7'; digits++)
                    value = value * 8 + (text[k++] - '0');
                // The digit loop ends one past the last digit, and the enclosing loop is about to
                // advance again.
                k--;
                bytes += static_cast<char>(value);
            } else if (e == 'x') {
                size_t used = 0;
                // A hexadecimal escape has no length limit in C, so every hex digit that follows
                // is taken. Adding `used` leaves the index on the last of them.
                unsigned long value = std::stoul(text.substr(k + 1), &used, 16);
                k += used;
                bytes += static_cast<char>(value);
            } else {
                return std::nullopt;
            }
        }
        // The inner loop ran out of text before a closing quote, so this is not a complete
        // literal.
        if (k >= text.size())
            return std::nullopt;
        k++;
    }
    return bytes;
}

// ---- A recorded call's fields, by routine.

struct recorded_argument {
    std::string kind;   // d, u, f, L, s, p, w
    std::string value;  // d and u: the number; f and L: the bits; s: the text ("null" for a null pointer)
};

// A cursor over one record's fields, starting at 1 because word 0 is the routine. It refers to the
// record and the problem list without owning them, so both must outlive it.
struct reader {
    const record_tokens &t;
    size_t next = 1;
    std::vector<std::string> &problems;

    bool more() const { return next < t.words.size(); }
    std::string take(bool quoted, const char *what)
    {
        // The quoting has to match as well as the position, so a text such as "10" is not accepted
        // where a number belongs. A mismatch is reported and read as an empty string.
        if (!more() || t.quoted[next] != quoted) {
            problems.push_back(std::string("the record has no ") + what);
            return "";
        }
        return t.words[next++];
    }
    std::string word(const char *what) { return take(false, what); }
    std::string text(const char *what) { return take(true, what); }

    // The arguments after a format; stops at a numbered argument (whose order the format gives).
    std::vector<recorded_argument> arguments(bool &positional)
    {
        std::vector<recorded_argument> list;
        positional = false;
        while (more()) {
            std::string kind = word("argument kind");
            // The marker itself is consumed and the list ends here. Any field after it is left for
            // check_call to report as surplus.
            if (kind == "positional" || kind == "unread-conversion") {
                positional = true;
                break;
            }
            recorded_argument argument{kind, ""};
            // A text argument takes three fields: the kind, an address that is not compared, and
            // the text. An unquoted word in the text's place, such as null, is accepted as the
            // value.
            if (kind == "s") {
                word("text address");
                argument.value = more() && !t.quoted[next] ? word("text") : text("text");
            } else {
                argument.value = word("argument value");
            }
            list.push_back(argument);
        }
        return list;
    }
};

// An integer literal's value in decimal, as the record writes it; nothing for any other argument.
std::optional<std::string> integer_literal(const std::string &text)
{
    // The sign and the digits are captured apart from the u and l suffixes, which do not affect
    // the recorded value.
    static const std::regex integer(R"((-?)(0[xX][0-9a-fA-F]+|[0-9]+)[uUlL]*)");
    std::smatch match;
    if (!std::regex_match(text, match, integer))
        return std::nullopt;
    // Base 0 lets the prefix choose the base as in C, so 0x10 gives 16 and 010 gives 8.
    unsigned long long magnitude = std::strtoull(match[2].str().c_str(), nullptr, 0);
    return match[1].length() ? "-" + std::to_string(magnitude) : std::to_string(magnitude);
}

// A floating literal's kind in the record (f for a double, L for a long double) and its bits as a double.
std::optional<recorded_argument> floating_literal(const std::string &text)
{
    // A decimal literal needs a point or an exponent to match, so 7 is left to integer_literal
    // while 7. and 7e0 are floating.
    static const std::regex decimal(R"(-?([0-9]+\.[0-9]*|\.[0-9]+|[0-9]+(?=[eE]))([eE][-+]?[0-9]+)?([fFlL]?))");
    static const std::regex hexadecimal(R"(-?0[xX][0-9a-fA-F.]+[pP][-+]?[0-9]+([fFlL]?))");
    std::smatch match;
    if (!std::regex_match(text, match, decimal) && !std::regex_match(text, match, hexadecimal))
        return std::nullopt;
    // Both patterns capture the suffix in their last group, so this works whichever of them
    // matched.
    std::string suffix = match[match.size() - 1];
    std::string digits = text.substr(0, text.size() - suffix.size());
    // Each suffix is parsed in its own type so that rounding matches the compiler's. 0.1f is
    // rounded to float first and then widened, which gives other bits than 0.1. Long doubles are
    // narrowed to double because that is the form they are compared in.
    double value = suffix == "L" || suffix == "l"   ? static_cast<double>(std::strtold(digits.c_str(), nullptr))
                   : suffix == "f" || suffix == "F" ? static_cast<double>(std::strtof(digits.c_str(), nullptr))
                                                    : std::strtod(digits.c_str(), nullptr);
    unsigned long long bits = 0;
    // Comparing bits rather than printed numbers makes the match exact and tells 0.0 from -0.0.
    // For 2.5 the text is 0x4004000000000000.
    std::memcpy(&bits, &value, sizeof bits);
    char text_bits[24];
    std::snprintf(text_bits, sizeof text_bits, "0x%016llx", bits);
    return recorded_argument{suffix == "L" || suffix == "l" ? "L" : "f", text_bits};
}

// Pairs written and recorded arguments by position and compares those that are literals. A name or
// expression such as INT_MAX or 1.0 / 3.0 matches no branch and is accepted whatever was recorded.
void check_values(const std::vector<std::string> &written, const std::vector<recorded_argument> &recorded,
                  bool positional, std::vector<std::string> &problems)
{
    // With unequal counts the pairs may be shifted, so one message replaces a run of misleading
    // ones. After a positional marker the recorded list is cut short, so its count proves nothing.
    if (!positional && written.size() != recorded.size()) {
        problems.push_back(std::to_string(written.size()) + " arguments after the format, " +
                           std::to_string(recorded.size()) + " read by it");
        return;
    }
    for (size_t k = 0; k < written.size() && k < recorded.size(); k++) {
        const std::string &argument = written[k];
        const recorded_argument &got = recorded[k];
        std::string place = "argument " + std::to_string(k + 1) + " (" + argument + "): ";
        if (auto text = string_literal(argument)) {
            if (got.kind != "s" || got.value != *text)
                problems.push_back(place + "the probe passed " + got.kind + " " + got.value);
        } else if (argument.rfind("L\"", 0) == 0) {
            // The characters of a wide string are not compared, only that the record marks the
            // argument as w.
            if (got.kind != "w")
                problems.push_back(place + "the probe passed " + got.kind + ", not a wide string");
        } else if (auto number = integer_literal(argument)) {
            // Either kind is accepted, because whether an integer is recorded as d or u does not
            // show in a plain literal.
            if ((got.kind != "d" && got.kind != "u") || got.value != *number)
                problems.push_back(place + "the probe passed " + got.kind + " " + got.value);
        } else if (auto floating = floating_literal(argument)) {
            if (got.kind != floating->kind || got.value != floating->value)
                problems.push_back(place + "the probe passed " + got.kind + " " + got.value + ", not " +
                                   floating->kind + " " + floating->value);
        }
    }
}

void expect_text(const std::string &written, const std::string &recorded, const char *what,
                 std::vector<std::string> &problems)
{
    auto text = string_literal(written);
    if (text && *text != recorded)
        problems.push_back(std::string(what) + " " + written + ": the probe passed \"" + recorded + "\"");
}

// A destination or size the text names ("buf", "sizeof buf") is the same on every line; a literal is itself.
void expect_same(const std::string &written, const std::string &recorded, call_memory &memory,
                 std::vector<std::string> &problems)
{
    std::optional<std::string> literal = integer_literal(written);
    // The record writes a null pointer as the address 0x0.
    if (written == "nullptr" || written == "NULL")
        literal = "0x0";
    if (literal) {
        if (*literal != recorded)
            problems.push_back(written + ": the probe passed " + recorded);
        return;
    }
    // emplace leaves an existing entry alone, so the first recorded value stays the reference. If
    // "sizeof buf" was first 512, a later 64 is reported.
    auto known = memory.named.emplace(written, recorded).first;
    if (known->second != recorded)
        problems.push_back(written + ": the probe passed " + recorded + ", elsewhere " + known->second);
}

bool one_of(const std::string &name, std::initializer_list<const char *> names)
{
    for (const char *candidate : names)
        if (name == candidate)
            return true;
    return false;
}

// The bounds test makes a call with nothing after its format give an empty list instead of an
// invalid iterator range.
std::vector<std::string> written_from(const std::vector<std::string> &arguments, size_t first)
{
    return first < arguments.size() ? std::vector<std::string>(arguments.begin() + first, arguments.end())
                                    : std::vector<std::string>();
}

// The sequence of reader calls in each branch is the record's layout for that routine, so
// reordering them misreads the fields. Fields read without using the value, such as results and
// addresses, still have to be consumed to reach the next one.
void check_call(const c_call &call, const record_tokens &record, call_memory &memory,
                std::vector<std::string> &problems)
{
    reader r{record, 1, problems};
    const std::vector<std::string> &a = call.arguments;
    // A missing argument reads as an empty string, which is no literal, so the text and number
    // comparisons pass over it.
    auto arg = [&](size_t k) { return k < a.size() ? a[k] : std::string(); };
    const std::string &routine = call.routine;
    bool positional = false;
    if (routine == "snprintf" || routine == "sprintf" || routine == "printf") {
        size_t format_at = routine == "snprintf" ? 2 : routine == "sprintf" ? 1 : 0;
        if (routine != "printf")
            expect_same(arg(0), r.word("destination"), memory, problems);
        if (routine == "snprintf")
            expect_same(arg(1), r.word("size"), memory, problems);
        expect_text(arg(format_at), r.text("format"), "format", problems);
        if (routine != "printf")
            r.word("result");
        std::vector<recorded_argument> values = r.arguments(positional);
        check_values(written_from(a, format_at + 1), values, positional, problems);
    } else if (routine == "sscanf") {
        r.word("text address");
        expect_text(arg(0), r.text("text"), "text", problems);
        expect_text(arg(1), r.text("format"), "format", problems);
        r.word("result");
        size_t targets = 0;
        for (; r.more(); targets++)
            r.word("target");
        // For sscanf("1 2", "%d %d", &a, &b) there are four arguments, so two targets must be
        // recorded. The std::min keeps the unsigned subtraction in the message from wrapping when
        // fewer than two arguments are written.
        if (targets + 2 != a.size())
            problems.push_back(std::to_string(a.size() - std::min<size_t>(a.size(), 2)) + " targets written, " +
                               std::to_string(targets) + " taken by the format");
    } else if (one_of(routine, {"strtol", "strtoul", "strtoll", "strtoull", "strtoimax", "strtoumax"})) {
        expect_text(arg(0), r.text("text"), "text", problems);
        std::string base = r.word("base");
        if (integer_literal(arg(2)) && *integer_literal(arg(2)) != base)
            problems.push_back("base " + arg(2) + ": the probe passed " + base);
        if (a.size() != 3)
            problems.push_back("a text, an end pointer and a base are expected");
        r.word("result");
    } else if (one_of(routine, {"strtod", "strtof", "strtold", "atoi", "atol", "atoll"})) {
        expect_text(arg(0), r.text("text"), "text", problems);
        // Among these routines the ones starting with 'a' have a result field in the record, and
        // the strto ones do not.
        if (routine[0] == 'a')
            r.word("result");
    } else if (routine == "strerror") {
        std::string number = r.word("number");
        if (integer_literal(arg(0)) && *integer_literal(arg(0)) != number)
            problems.push_back("strerror(" + arg(0) + "): the probe passed " + number);
    } else if (routine == "setlocale") {
        r.word("category");
        std::string name = r.more() && !record.quoted[r.next] ? r.word("name") : r.text("name");
        if (arg(1) == "nullptr" || arg(1) == "NULL") {
            // A null name is the unquoted word null. The quoting of the field just read is checked
            // too, so a locale really named "null" does not pass for a query.
            if (name != "null" || record.quoted[r.next - 1])
                problems.push_back("setlocale(..., " + arg(1) + "): the probe passed \"" + name + "\"");
        } else {
            expect_text(arg(1), name, "locale name", problems);
        }
    }
    // Catches whatever the branch above did not consume. A routine with no branch consumes
    // nothing, so any field after its name ends up here.
    if (r.more())
        problems.push_back("the record has more fields than " + routine + " takes");
}

// A sweep ("isalpha(c) for c = EOF, 0..255") calls its routine once for each code, EOF as -1.
std::vector<std::string> sweep_codes(const std::string &rest)
{
    // An empty list tells the caller this is not a sweep. Otherwise it holds 257 codes, 0 to 255
    // and -1.
    std::vector<std::string> codes;
    static const std::regex sweep(R"(\s*for c = EOF, 0\.\.255\s*)");
    if (!std::regex_match(rest, sweep))
        return codes;
    for (int code = 0; code < 256; code++)
        codes.push_back(std::to_string(code));
    codes.push_back("-1");
    return codes;
}

}  // namespace

// Keeps one position in the recorded calls and moves it forward as the written calls are matched
// in order. Skipped names do not move it.
std::vector<std::string> call_differences(const std::string &call, const std::vector<record_tokens> &recorded,
                                          const std::set<std::string> &routines, const std::set<std::string> &absent,
                                          call_memory &memory)
{
    std::vector<std::string> problems;
    size_t next = 0;
    auto describe = [](const record_tokens &t) {
        std::string text;
        for (size_t k = 0; k < t.words.size(); k++)
            text += (k ? " " : "") + (t.quoted[k] ? "\"" + t.words[k] + "\"" : t.words[k]);
        return text;
    };
    for (const c_call &written : parse_calls(call)) {
        // A call to an absent routine is not looked for. If one was recorded anyway, it stays in
        // the list and shows up as a mismatch or as a call not written.
        if (!routines.count(written.routine) || absent.count(written.routine))
            continue;
        std::vector<std::string> codes = sweep_codes(written.rest);
        if (!codes.empty()) {
            // Multisets ignore the order of the sweep but count repeats, so a code called twice is
            // a difference as much as one left out.
            std::multiset<std::string> expected(codes.begin(), codes.end()), got;
            for (; next < recorded.size() && recorded[next].words[0] == written.routine; next++)
                got.insert(recorded[next].words.size() > 1 ? recorded[next].words[1] : "");
            if (got != expected)
                problems.push_back(written.routine + ": " + std::to_string(got.size()) +
                                   " calls recorded, not one for each of EOF and 0..255");
            continue;
        }
        if (next >= recorded.size()) {
            problems.push_back(written.routine + " is written but not called");
            continue;
        }
        // The position advances even when the routine is wrong, so one swapped routine costs one
        // message and does not shift every later pair.
        const record_tokens &record = recorded[next++];
        if (record.words[0] != written.routine) {
            problems.push_back(written.routine + " is written, " + describe(record) + " was called");
            continue;
        }
        // Collected apart so that each message can be given the routine's name and the full record
        // before joining the rest.
        std::vector<std::string> found;
        check_call(written, record, memory, found);
        for (const std::string &problem : found)
            problems.push_back(written.routine + ": " + problem + "\n    recorded: " + describe(record));
    }
    for (; next < recorded.size(); next++)
        problems.push_back("a call the text does not write: " + describe(recorded[next]));
    return problems;
}
