// The line tables built into the program: the first probe's 350 lines (compare/data/lines.tsv) and the
// extended probe's (compare/data/extended-lines.tsv).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace libc_compare {

struct TableData;  // a table as the build generated it (table_data.h)

// Which program wrote a transcript: libc-probe (no header line) or libc-probe-extended.
enum class Probe { First, Extended };

// The first probe's groups in run order, Other (lines that match no row of the table), then the extended
// probe's groups in its run order. ExtendedClassification is the extended probe's "classification".
enum class Group : std::uint8_t {
    Classification, Parse, StringConversions, IntegerConversions, Scans, Radix, Other,
    Header, Facts, PrintfFloating, PrintfIntegers, CountsAndSizes, WideCharacters, Strtol, Strtod, Sscanf,
    ExtendedClassification, Strerror, Locale, End
};

constexpr int kGroupCount = 20;

const char* group_name(Group g);

// A probe's groups in the order its output lists them, Other last.
const std::vector<Group>& groups_of(Probe probe);

// What ISO C and POSIX say about one call in the default locale. The last three are the extended
// probe's: implementation-defined (C17 3.4.1: documented by the library; shown, never a violation),
// recommended practice (a "should": a departure is counted apart) and Annex F (F.5 and the like: binding
// for a library held to Annex F, recommended practice for the others).
enum class Standard { Fixed, Unspecified, Undefined, Locale, ImplementationDefined, Recommended, AnnexF };

const char* standard_name(Standard s);

// POSIX practice (the default) or the strict ISO C reading of the few calls they read differently.
enum class Reading { Posix, StrictC };

struct Verdict {
    Standard standard = Standard::Undefined;
    // Fixed: the whole line, where {i} / {i:x} stand for the value i held before the call.
    // Unspecified and Locale: the rule, e.g. "isdigit=0 iscntrl=nonzero isprint=0" or
    // "isdigit=0 iscntrl=any isprint=any; not both iscntrl and isprint". Undefined: empty.
    // The extended probe's rows: a pattern of the result (expected_pattern.h), or empty where the
    // standard fixes nothing of it.
    std::string_view expected;  // these view the table's constant data, which lives as long as the process
    std::string_view clause;
    bool pattern = false;  // expected is a pattern (the extended probe's table)
    // The generated tables' expected and clause as JSON strings, quoted and escaped; empty where not given.
    std::string_view expected_json;
    std::string_view clause_json;
    // A generated table's pattern, parsed when it was generated: alternatives first_alternative onwards
    // of `table`'s (table_data.h); no table where the row was not generated or has no pattern.
    const TableData* table = nullptr;
    std::uint32_t first_alternative = 0, alternatives = 0;
};

// What stands between a line's label and its result: nothing ("atoi=0"), a space ("i=30 isdigit=..."),
// " = " ("print %d 128 = 128"), colons around the result ("d    =:1945:", the label holding the first),
// or " => " (the extended probe's "strtol(...) => errno=0 ret=31 end=+4").
enum class Separator { None, Space, Equals, Colons, Arrow };

// Where a line shows the cell i: nowhere, as its whole result ("atoi=0"), or as its field " i=".
enum class ShownI { None, Result, Field };

struct LineRow {
    int run_order = 0;  // 1 to 350
    Group group = Group::Other;
    // The texts view the table's constant data, which lives as long as the process.
    std::string_view label;    // the line's fixed start, equal in every library's transcript
    std::string_view call;     // the C the line shows, with the probe's literals and the cells' values
    std::string_view results;  // the result fields, "name:kind" separated by spaces
    Verdict posix;
    Verdict strict;  // the same as posix except at the places the two readings differ
    int code = -1;   // classification rows: the code the predicates are called with; -1 elsewhere
    Separator separator = Separator::None;
    ShownI i_shown = ShownI::None;
    int i_base = 10;                  // the base the line writes i in: 10 or 16
    std::optional<long long> sets_i;  // the value the call gives i before the library runs ("i = 0; ...")
    // The generated tables' label and call as JSON strings, quoted and escaped; empty where not given.
    std::string_view label_json;
    std::string_view call_json;
    // The generated tables' id of its label: rows that share a label share it, numbered 0, 1, ... in the
    // order the labels first appear in the table; classify_line() gives a line's label the same id.
    std::uint32_t label_id = 0;

    const Verdict& verdict(Reading r) const { return r == Reading::StrictC ? strict : posix; }
};

// The rows in run order; row k has run_order k + 1.
const std::vector<LineRow>& line_table();
const std::vector<LineRow>& line_table(Probe probe);

// The version the extended probe's table is for: the N of its header row "libc-probe-extended N".
int extended_table_version();

// The result part of a line that starts with a label of `label_size` bytes followed by `separator`;
// where the line lacks the separator (a damaged line), all that follows the label.
// Inline: the tables ask it of millions of cells.
inline std::string_view result_after_separator(std::string_view line, std::size_t label_size, Separator separator)
{
    std::string_view result = line.substr(std::min(label_size, line.size()));
    switch (separator) {
    case Separator::None:
        break;
    case Separator::Space:
        if (!result.empty() && result.front() == ' ')
            result.remove_prefix(1);
        break;
    case Separator::Equals:
        if (result.substr(0, 3) == " = ")
            result.remove_prefix(3);
        break;
    case Separator::Colons:
        if (!result.empty() && result.back() == ':')
            result.remove_suffix(1);
        break;
    case Separator::Arrow:
        // "LABEL => result"; "LABEL =>" where a call has no result; a text line ("printf: 12345"), a space.
        if (result.substr(0, 4) == " => ")
            result.remove_prefix(4);
        else if (result == " =>")
            result.remove_prefix(3);
        else if (!result.empty() && result.front() == ' ')
            result.remove_prefix(1);
        break;
    }
    return result;
}

}  // namespace libc_compare
