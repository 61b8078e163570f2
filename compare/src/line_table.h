// The table of the probe's 350 transcript lines (compare/data/lines.tsv), built into the program.
#pragma once

#include <cstddef>
#include <optional>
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

// What stands between a line's label and its result: nothing ("atoi=0"), a space ("i=30 isdigit=..."),
// " = " ("print %d 128 = 128"), or colons around the result ("d    =:1945:", the label holding the first).
enum class Separator { None, Space, Equals, Colons };

// Where a line shows the cell i: nowhere, as its whole result ("atoi=0"), or as its field " i=".
enum class ShownI { None, Result, Field };

struct LineRow {
    int run_order = 0;  // 1 to 350
    Group group = Group::Other;
    std::string label;    // the line's fixed start, equal in every library's transcript
    std::string call;     // the C the line shows, with the probe's literals and the cells' values
    std::string results;  // the result fields, "name:kind" separated by spaces
    Verdict posix;
    Verdict strict;  // the same as posix except at the places the two readings differ
    int code = -1;   // classification rows: the code the predicates are called with; -1 elsewhere
    Separator separator = Separator::None;
    ShownI i_shown = ShownI::None;
    int i_base = 10;                  // the base the line writes i in: 10 or 16
    std::optional<long long> sets_i;  // the value the call gives i before the library runs ("i = 0; ...")

    const Verdict& verdict(Reading r) const { return r == Reading::StrictC ? strict : posix; }
};

// The rows in run order; row k has run_order k + 1.
const std::vector<LineRow>& line_table();

// The result part of a line that starts with a label of `label_size` bytes followed by `separator`;
// where the line lacks the separator (a damaged line), all that follows the label.
std::string_view result_after_separator(std::string_view line, std::size_t label_size, Separator separator);

}  // namespace libc_compare
