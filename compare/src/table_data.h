// The form the build generates a line table in (compare/data/gen_line_table.py): constant data, nothing to parse.
#pragma once

#include "expected_pattern.h"
#include "line_table.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace libc_compare {

// A text of the table: `size` bytes at `at` in its TableData's `text`.
struct TextRef {
    std::uint32_t at;
    std::uint32_t size;
};

struct VerdictData {
    Standard standard;
    TextRef expected;
    TextRef clause;
    bool pattern;
    TextRef expected_json;  // the two texts as JSON strings, quotes and escapes written when the table was generated
    TextRef clause_json;
    // A pattern's alternatives, parsed when the table was generated: first_alternative to first_alternative +
    // alternatives - 1 of the table's pattern_alternatives (none for the first probe's rows).
    std::uint32_t first_alternative;
    std::uint32_t alternatives;
};

// A pattern's parts as compare/src/expected_pattern.h has them (PatternAlternative, PatternCondition,
// PatternPiece), their texts in the table's text and their conditions and pieces in the table's arrays.
struct PatternAlternativeData {
    TextRef text;
    std::uint32_t first_condition, conditions;
    std::uint32_t first_piece, pieces;
};

struct PatternConditionData {
    TextRef name;
    TextRef value;
};

struct PatternPieceData {
    PatternPiece::Kind kind;
    TextRef text;
};

// One line of the run order, ranges already expanded; the fields are LineRow's.
struct RowData {
    int run_order;
    Group group;
    int code;
    TextRef label;
    TextRef call;
    TextRef results;
    Separator separator;
    ShownI i_shown;
    int i_base;
    bool sets_i;
    long long i_set;
    VerdictData posix;
    VerdictData strict;
    TextRef label_json;  // label and call as JSON strings
    TextRef call_json;
    std::uint32_t label_id;  // LineRow's
};

// A node of the trie of a table's labels; node 0 is the root, every label's bytes a path from it.
struct LabelNode {
    std::uint32_t first_edge;  // its children are edges first_edge to first_edge + edges - 1
    std::uint16_t edges;
    std::uint16_t depth;  // the bytes from the root: the label's length where one ends here
    bool label_ends;      // a label ends here: it has this group, separator and label id (LineRow::label_id)
    Group group;
    Separator separator;
    std::uint32_t label_id;
};

// An edge of the trie, to the child `node` by the byte `byte` and then the bytes `rest` (at in the table's
// label_rests, not its text), a chain along which no label ends and nothing branches; a node's edges are in byte order.
struct LabelEdge {
    unsigned char byte;
    std::uint32_t node;
    TextRef rest;
};

// A group of the table's calls, in run order: how many, and the C library routines they call, names
// first to first + routines - 1 of the table's covered_names.
struct CoveredGroup {
    Group group;
    std::uint32_t calls;
    std::uint32_t first;
    std::uint32_t routines;
};

struct TableData {
    const RowData* rows;
    std::size_t size;
    Probe probe;
    int version;  // the extended probe's: the N of its header "libc-probe-extended N"; 0 for the first
    const char* text;  // every distinct text of the rows, one after another
    const LabelNode* label_nodes;
    std::size_t label_node_count;
    const LabelEdge* label_edges;
    const char* label_rests;
    const CoveredGroup* coverage;  // what the calls cover, read from them when the table was generated
    std::size_t covered_groups;
    const char* const* covered_names;
    const PatternAlternativeData* pattern_alternatives;  // the rows' patterns, parsed when the table was generated
    const PatternConditionData* pattern_conditions;
    const PatternPieceData* pattern_pieces;
};

// A probe's generated table.
const TableData& table_data(Probe probe);

// The groups by their names in the tables, in Group's order: the first probe's, then the extended probe's.
constexpr std::array<std::string_view, kGroupCount> kGroupNames = {
    "classification", "parse", "string conversions", "integer conversions", "scans", "radix round trip", "other",
    "header", "facts", "printf floating", "printf integers", "counts and sizes", "wide characters", "strtol",
    "strtod", "sscanf", "classification", "strerror", "locale", "end"};

// A group of the probe's table by its name; an unknown name in a generated table stops its compilation here.
constexpr Group group_named(std::string_view name, Probe probe = Probe::First)
{
    const std::size_t first = probe == Probe::First ? 0 : static_cast<std::size_t>(Group::Header);
    const std::size_t last = probe == Probe::First ? static_cast<std::size_t>(Group::Other) + 1 : kGroupNames.size();
    for (std::size_t g = first; g < last; ++g)
        if (kGroupNames[g] == name)
            return static_cast<Group>(g);
    throw std::invalid_argument("a line table names a group that Group does not have");
}

// The rows of a generated table, in run order.
std::vector<LineRow> rows_of(const TableData& table);

}  // namespace libc_compare
