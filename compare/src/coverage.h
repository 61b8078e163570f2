// What the transcripts cover (the routines each group probes and how many calls), and what each
// summary column counts: the sentences every output shows beside its numbers.
#pragma once

#include "line_table.h"

#include <string>
#include <vector>

namespace libc_compare {

struct GroupCoverage {
    Group group = Group::Other;
    std::size_t calls = 0;
    std::vector<std::string> routines;  // in the order the group's calls first name them
};

struct Coverage {
    std::size_t calls = 0;
    std::vector<GroupCoverage> groups;  // in run order
};

// The identifiers of a call, in order, outside its string literals, each with whether '(' follows it.
struct Identifier {
    std::string name;
    bool called = false;
};
std::vector<Identifier> identifiers_of(std::string_view call);

// The functions a call names, in order, each once: identifiers directly followed by '(' outside
// string literals.
std::vector<std::string> called_names(std::string_view call);

// What the calls of a probe's table cover, read from them when the table was generated
// (compare/data/gen_line_table.py): a call's routines are the functions it names that its probe calls
// from the C library (not the probe's helpers or compiler builtins), less strcpy (which only fills the
// input) and less printf where it only writes another routine's result.
Coverage coverage_of(Probe probe);

// "350 calls, each one line: classification 256 (isdigit, iscntrl, isprint), parse 1 (atoi), ..."
std::string coverage_sentence(const Coverage& coverage);

// The summary's columns, each with the one sentence that says what it counts.
struct SummaryColumn {
    const char* name;
    const char* meaning;
};
const std::vector<SummaryColumn>& summary_columns();

}  // namespace libc_compare
