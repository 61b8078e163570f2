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

// Whether the call names `cell` as a variable of its own (not inside a string literal).
bool uses_cell(std::string_view call, std::string_view cell)
{
    const std::vector<Identifier> identifiers = identifiers_of(call);
    return std::any_of(identifiers.begin(), identifiers.end(),
                       [&](const Identifier& identifier) { return identifier.name == cell; });
}

// Statements of the call, split at the "; " between them (never inside a string literal).
std::vector<std::string> statements(std::string_view call)
{
    std::vector<std::string> out;
    std::string current;
    bool in_string = false;
    for (std::size_t k = 0; k < call.size(); ++k) {
        const char ch = call[k];
        current += ch;
        if (in_string) {
            if (ch == '\\' && k + 1 < call.size())
                current += call[++k];
            else if (ch == '"')
                in_string = false;
        } else if (ch == '"') {
            in_string = true;
        } else if (ch == ';') {
            out.push_back(current);
            current.clear();
            while (k + 1 < call.size() && call[k + 1] == ' ')
                ++k;
        }
    }
    if (!current.empty())
        out.push_back(current + ";");
    return out;
}

// Text for inside a C comment.
std::string commented(std::string_view viewed)
{
    std::string text(viewed);
    for (std::size_t at; (at = text.find("*/")) != std::string::npos;)
        text.replace(at, 2, "* /");
    return text;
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
    std::string out = "/* libc-probe row " + std::to_string(row.run_order) + " (" + group_name(row.group) +
                      "), as the probe makes it.\n";
    if (v.standard == Standard::Fixed)
        out += " * C17/POSIX fix its line: " + commented(expected_line(v, i_before, int_bits)) + "\n";
    else
        out += " * C17/POSIX: " + std::string(standard_name(v.standard)) +
               (v.expected.empty() ? "" : " (" + commented(v.expected) + ")") + "\n";
    out += " * " + commented(v.clause) + "\n";
    out += " * Build without the compiler's own versions of the calls: cc -fno-builtin -o repro repro.c */\n";
    // The header that declares each routine the call names.
    const std::vector<std::string> names = called_names(call);
    auto names_any = [&](std::initializer_list<const char*> routines) {
        for (const char* routine : routines)
            if (std::find(names.begin(), names.end(), routine) != names.end())
                return true;
        return false;
    };
    if (names_any({"isdigit", "iscntrl", "isprint"}))
        out += "#include <ctype.h>\n";
    if (names_any({"printf", "sscanf"}))
        out += "#include <stdio.h>\n";
    if (names_any({"atoi"}))
        out += "#include <stdlib.h>\n";
    if (names_any({"strcpy"}))
        out += "#include <string.h>\n";
    out += "\nint main(void)\n{\n";
    // The probe's cells, as it declares and starts them; i as this row finds it.
    if (uses_cell(call, "s"))
        out += "    char s[64] = \"hello, world\";\n";
    if (uses_cell(call, "t"))
        out += "    char t[64] = \"\";\n";
    if (uses_cell(call, "i"))
        out += "    int i = " + std::to_string(i_before) + ";\n";
    if (uses_cell(call, "n"))
        out += "    int n = 0;\n";
    if (uses_cell(call, "c"))
        out += "    char c = 0;\n";
    for (const std::string& statement : statements(call))
        out += "    " + statement + "\n";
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
