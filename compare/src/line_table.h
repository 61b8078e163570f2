// The table of the probe's 350 transcript lines (compare/data/lines.tsv), built into the program.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace libc_compare {

// In run order; Other holds lines that match no row of the table.
enum class Group { Classification, Parse, StringConversions, IntegerConversions, Scans, Radix, Other };

constexpr int kGroupCount = 7;

const char* group_name(Group g);

// What ISO C and POSIX say about one call in the default locale.
enum class Standard { Fixed, Unspecified, Undefined, Locale };

const char* standard_name(Standard s);

// POSIX practice (the default) or the strict ISO C reading of the few calls they read differently.
enum class Reading { Posix, StrictC };

struct Verdict {
    Standard standard = Standard::Undefined;
    // Fixed: the whole line, where {i} / {i:x} stand for the value i held before the call.
    // Unspecified and Locale: the rule, e.g. "isdigit=0 iscntrl=nonzero isprint=0" or
    // "isdigit=0 iscntrl=any isprint=any; not both iscntrl and isprint". Undefined: empty.
    std::string expected;
    std::string clause;
};

struct LineRow {
    int run_order = 0;  // 1 to 350
    Group group = Group::Other;
    std::string label;    // the line's fixed start, equal in every library's transcript
    std::string call;     // the C the line shows, with the probe's literals and the cells' values
    std::string results;  // the result fields, "name:kind" separated by spaces
    Verdict posix;
    Verdict strict;  // the same as posix except at the places the two readings differ

    const Verdict& verdict(Reading r) const { return r == Reading::StrictC ? strict : posix; }
};

// The rows in run order; row k has run_order k + 1.
const std::vector<LineRow>& line_table();

// Parses the table's text; throws std::runtime_error naming the line of a malformed row.
std::vector<LineRow> parse_line_table(std::string_view tsv);

}  // namespace libc_compare
