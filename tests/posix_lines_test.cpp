// Lines whose content the C and POSIX definitions fix, checked on a library that follows them.
#include <gtest/gtest.h>

#include <sstream>

#include "line_shapes.h"
#include "probe_runner.h"

namespace {

// The value a line shows in its field "name=", read up to the next space; false if it has none.
bool field_text(const std::string &line, const std::string &name, std::string &value)
{
    size_t at = line.rfind(" " + name + "=");
    if (at == std::string::npos)
        return false;
    at += name.size() + 2;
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

// The expected text of a fixed row, with {i} and {i:x} replaced by the value the previous
// line showed for i; sets problem when it cannot.
std::string expected_line(const LineRow &row, const std::vector<std::string> &lines, std::string &problem)
{
    std::string expected = row.posix.expected;
    for (const char *placeholder : {"{i}", "{i:x}"}) {
        size_t at = expected.find(placeholder);
        if (at == std::string::npos)
            continue;
        if (row.run_order < 2) {
            problem = "the first line has no previous line";
            return expected;
        }
        const LineRow &previous = line_table()[static_cast<size_t>(row.run_order - 2)];
        std::string kind = result_kind(previous, "i"), shown;
        if ((kind != "dec" && kind != "hex") ||
            !field_text(lines[static_cast<size_t>(previous.run_order - 1)], "i", shown) || shown.empty()) {
            problem = "the previous line shows no value of i";
            return expected;
        }
        long long value = 0;
        try {
            value = std::stoll(shown, nullptr, kind == "hex" ? 16 : 10);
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

// Whether a classification line keeps its row's rule, e.g. "isdigit=0 iscntrl=nonzero isprint=0"
// or "isdigit=0 iscntrl=any isprint=any; not both iscntrl and isprint"; the broken part if not.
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
    std::string clauses = rule;
    size_t end = 0;
    for (size_t start = 0; start < clauses.size(); start = end + 2) {
        end = clauses.find("; ", start);
        if (end == std::string::npos)
            end = clauses.size();
        std::string clause = clauses.substr(start, end - start);
        std::istringstream words(clause);
        std::string first;
        words >> first;
        if (first == "not") {
            std::string both, a, and_word, b;
            words >> both >> a >> and_word >> b;
            long va = 0, vb = 0;
            if (both != "both" || and_word != "and" || !value_of(a, va) || !value_of(b, vb))
                return clause + " (not understood, or a field is missing)";
            if (va != 0 && vb != 0)
                return clause;
            continue;
        }
        for (std::string term = first; !term.empty(); term.clear(), words >> term) {
            size_t eq = term.find('=');
            std::string name = term.substr(0, eq), want = eq == std::string::npos ? "" : term.substr(eq + 1);
            long value = 0;
            if (!value_of(name, value) || (want != "0" && want != "nonzero" && want != "any"))
                return term + " (not understood, or the field is missing)";
            if ((want == "0" && value != 0) || (want == "nonzero" && value == 0))
                return term;
        }
    }
    return "";
}

}  // namespace

TEST(PosixLines, CompleteTranscriptWithEachLabelInPlace)
{
    std::vector<std::string> lines = split_lines(run_probe().out);
    ASSERT_EQ(lines.size(), line_table().size());
    for (const LineRow &row : line_table()) {
        std::string start = fixed_start(row);
        EXPECT_TRUE(starts_with(lines[static_cast<size_t>(row.run_order - 1)], start))
            << "run order " << row.run_order << ": '" << lines[static_cast<size_t>(row.run_order - 1)]
            << "' does not start with '" << start << "'";
    }
}

TEST(PosixLines, FixedLinesShowWhatThePosixDefinitionsRequire)
{
    std::vector<std::string> lines = split_lines(run_probe().out);
    ASSERT_EQ(lines.size(), line_table().size());
    size_t checked = 0;
    for (const LineRow &row : line_table()) {
        if (row.posix.standard != Standard::Fixed)
            continue;
        std::string problem;
        std::string expected = expected_line(row, lines, problem);
        EXPECT_EQ(problem, "") << "run order " << row.run_order;
        EXPECT_EQ(lines[static_cast<size_t>(row.run_order - 1)], expected)
            << "run order " << row.run_order << ": " << row.posix.clause;
        checked++;
    }
    EXPECT_GT(checked, 0u) << "the table fixes no line";
}

// True is any nonzero value: the classes are compared by truth, the code column by text.
TEST(PosixLines, ClassificationKeepsThePosixLocalesClasses)
{
    std::vector<std::string> lines = split_lines(run_probe().out);
    ASSERT_EQ(lines.size(), line_table().size());
    std::vector<const LineRow *> rows = rows_of(Group::Classification);
    ASSERT_FALSE(rows.empty());
    for (const LineRow *row : rows) {
        ASSERT_TRUE(row->posix.standard == Standard::Unspecified || row->posix.standard == Standard::Locale)
            << "run order " << row->run_order;
        const std::string &line = lines[static_cast<size_t>(row->run_order - 1)];
        EXPECT_EQ(broken_rule(row->posix.expected, line), "")
            << "run order " << row->run_order << ": '" << line << "' against '" << row->posix.expected << "' ("
            << row->posix.clause << ")";
    }
}
