// Writes one row's call as a minimal C program: includes, the cells it uses, the call, its printf.
#include "reproducer.h"

#include "coverage.h"
#include "judgement.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace libc_compare {

namespace {

// Appends the statements of the call, each on a line of its own in main's body: split at the "; "
// between them (never inside a string literal).
void append_statements(std::string& out, std::string_view call)
{
    std::size_t start = 0;  // of the statement being read
    bool in_string = false;
    for (std::size_t k = 0; k < call.size(); ++k) {
        const char ch = call[k];
        if (in_string) {
            if (ch == '\\' && k + 1 < call.size())
                ++k;
            else if (ch == '"')
                in_string = false;
        } else if (ch == '"') {
            in_string = true;
        } else if (ch == ';') {
            out.append("    ").append(call, start, k + 1 - start).append("\n");
            while (k + 1 < call.size() && call[k + 1] == ' ')
                ++k;
            start = k + 1;
        }
    }
    if (start < call.size())
        out.append("    ").append(call, start, call.size() - start).append(";\n");
}

// Appends text for inside a C comment.
void append_commented(std::string& out, std::string_view text)
{
    for (std::size_t at; (at = text.find("*/")) != std::string_view::npos;) {
        out.append(text, 0, at).append("* /");
        text.remove_prefix(at + 2);
    }
    out.append(text);
}

// Per row of the table, the value i holds after it in a run that conforms on it and every row before:
// what the call set, then what the fixed line shows. Worked out once for each reading.
std::vector<long long> conforming_i_after_rows(Reading reading)
{
    std::vector<long long> after;
    const std::vector<LineRow>& table = line_table();
    after.reserve(table.size());
    std::optional<long long> i;
    for (const LineRow& row : table) {
        if (std::optional<long long> set = set_by_call(row))
            i = set;
        const Verdict& v = row.verdict(reading);
        if (v.standard == Standard::Fixed)
            if (std::optional<long long> shown = shown_i(row, expected_line(v, i.value_or(0))))
                i = shown;
        after.push_back(i.value_or(0));
    }
    return after;
}

const std::vector<long long>& conforming_i_after(Reading reading)
{
    if (reading == Reading::Posix) {
        static const std::vector<long long> posix = conforming_i_after_rows(Reading::Posix);
        return posix;
    }
    static const std::vector<long long> strict_c = conforming_i_after_rows(Reading::StrictC);
    return strict_c;
}

}  // namespace

long long conforming_i_before(int run_order, Reading reading)
{
    const std::vector<long long>& rows = conforming_i_after(reading);
    // The rows before this one: the table is in run order.
    const std::vector<LineRow>& table = line_table();
    const auto before = std::partition_point(table.begin(), table.end(),
                                             [&](const LineRow& row) { return row.run_order < run_order; });
    return before == table.begin() ? 0 : rows[static_cast<std::size_t>(before - table.begin()) - 1];
}

long long library_i_before(const Comparison& c, const Row& target, std::size_t k)
{
    // As the comparison has it: what the library's line on the last earlier row of the table showed
    // of i; where that line is missing or shows no i, what a conforming run holds (which counts what a
    // call set). What a call sets lasts only its own row, as in the judging: its line shows what i then
    // became. So that last row alone decides, found walking back from the target.
    const Row* const first = c.rows.data();
    const Row* at = std::less<const Row*>()(&target, first) || !std::less<const Row*>()(&target, first + c.rows.size())
                        ? first + c.rows.size()
                        : &target;
    while (at != first) {
        const Row& row = *--at;
        if (!row.line)
            continue;
        if (const std::optional<std::string_view> line = c.value(row, k))
            if (const std::optional<long long> shown = shown_i(*row.line, *line, c.transcripts[k].int_bits))
                return *shown;
        break;
    }
    return target.line ? conforming_i_before(target.line->run_order, c.options.reading) : 0;
}

std::string reproducer(const LineRow& row, Reading reading, long long i_before, int int_bits)
{
    const std::string_view call = row.call;
    const Verdict& v = row.verdict(reading);
    std::string out;
    out.reserve(512 + 2 * call.size() + v.clause.size() + v.expected.size());
    out.append("/* libc-probe row ").append(std::to_string(row.run_order)).append(" (").append(group_name(row.group));
    out.append("), as the probe makes it.\n");
    if (v.standard == Standard::Fixed) {
        out.append(" * C17/POSIX fix its line: ");
        append_commented(out, expected_line(v, i_before, int_bits));
    } else {
        out.append(" * C17/POSIX: ").append(standard_name(v.standard));
        if (!v.expected.empty()) {
            out.append(" (");
            append_commented(out, v.expected);
            out.append(")");
        }
    }
    out.append("\n * ");
    append_commented(out, v.clause);
    out.append("\n * Build without the compiler's own versions of the calls: cc -fno-builtin -o repro repro.c */\n");
    // The call's identifiers, read once: the routines it calls pick the headers, the others the cells.
    const std::vector<Identifier> identifiers = identifiers_of(call);
    auto calls_any = [&](std::initializer_list<std::string_view> routines) {
        return std::any_of(identifiers.begin(), identifiers.end(), [&](const Identifier& identifier) {
            return identifier.called &&
                   std::find(routines.begin(), routines.end(), std::string_view(identifier.name)) != routines.end();
        });
    };
    auto names = [&](std::string_view cell) {
        return std::any_of(identifiers.begin(), identifiers.end(),
                           [&](const Identifier& identifier) { return identifier.name == cell; });
    };
    // The header that declares each routine the call names.
    if (calls_any({"isdigit", "iscntrl", "isprint"}))
        out += "#include <ctype.h>\n";
    if (calls_any({"printf", "sscanf"}))
        out += "#include <stdio.h>\n";
    if (calls_any({"atoi"}))
        out += "#include <stdlib.h>\n";
    if (calls_any({"strcpy"}))
        out += "#include <string.h>\n";
    out += "\nint main(void)\n{\n";
    // The probe's cells, as it declares and starts them, where the call names one as a variable of its
    // own (not inside a string literal); i as this row finds it.
    if (names("s"))
        out += "    char s[64] = \"hello, world\";\n";
    if (names("t"))
        out += "    char t[64] = \"\";\n";
    if (names("i"))
        out.append("    int i = ").append(std::to_string(i_before)).append(";\n");
    if (names("n"))
        out += "    int n = 0;\n";
    if (names("c"))
        out += "    char c = 0;\n";
    append_statements(out, call);
    out += "    return 0;\n}\n";
    return out;
}

std::string reproducer_from(const Comparison& c, int run_order)
{
    const LineRow& line = line_table()[static_cast<std::size_t>(run_order - 1)];
    const Row* row = c.table_row(run_order);
    const long long i = row ? library_i_before(c, *row, c.options.reference)
                            : conforming_i_before(run_order, c.options.reading);
    return reproducer(line, c.options.reading, i);
}

}  // namespace libc_compare
