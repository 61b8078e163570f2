// Grouping identical transcripts into one column: the one owner of which libraries share a column.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace libc_compare {

struct Comparison;

// Libraries whose transcripts are the same, byte for byte or but for line ends (and, for the extended
// probe, held to Annex F alike; and with records that say the same of their builds), so that they are
// judged and marked alike: one column named by its first member.
struct ColumnGroup {
    std::vector<std::size_t> members;         // library indices in column order; the first names the column
    std::vector<std::size_t> line_ends_only;  // the members whose transcripts differ from the first's in line ends alone
};

struct ColumnGroups {
    std::vector<ColumnGroup> groups;      // in the order of their first members
    std::vector<std::size_t> group_of;    // per library: its group's index

    // Whether library k is the first of its group, so heads a column.
    bool heads(std::size_t k) const { return groups[group_of[k]].members.front() == k; }
    const ColumnGroup& of(std::size_t k) const { return groups[group_of[k]]; }
};

// The groups of the comparison's transcripts; a library alone in its group where none is like it.
ColumnGroups group_identical(const Comparison& c);

}  // namespace libc_compare
