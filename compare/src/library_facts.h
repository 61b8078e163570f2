// Reading the build facts a matrix run writes beside each transcript (NAME.txt and NAME.extended.txt -> NAME.json), for the reports.
#pragma once

#include "line_table.h"
#include "render.h"
#include "transcript.h"

#include <cstddef>
#include <optional>
#include <string>

namespace libc_compare {

// What a facts file may be: the matrix writes a few kilobytes, nested four levels or so.
constexpr std::size_t kMaxFactsBytes = 4 << 20;
constexpr int kMaxFactsDepth = 32;

// The facts beside a transcript, or nullopt when there are none to show. A file that is not what
// the matrix writes (unreadable, too large, not JSON, nested too deep, not a schema 1 object) is
// left out, with `warning` set to a message naming it and what is wrong; otherwise `warning` is empty.
// Fields that are absent or of another shape are left out without a word: the file is the
// matrix's, and it adds fields without raising the schema version.
// The size is the record's `size` for the first probe's transcript, `extended.size` for the extended probe's.
std::optional<LibraryFacts> load_facts(const std::string& transcript_path, Probe probe, std::string& warning);

// Takes into `t` what the record beside it (at `transcript_path`) says of its build and of the lines of
// `probe`'s transcript: `int_bits`, the lines `unstable` between two runs (the record's top level for the
// first probe, its `extended` block for the extended probe), each routine's file (`routine_sources`,
// likewise) and the file the link took it from (`routines`' `defined_in`, as a file name). A missing record, one that is not what the matrix writes, or a field of another shape leaves
// the defaults, as for load_facts; an unstable line past the transcript's end is left out. The unstable
// lines are taken only where the record's `transcript.sha256` (likewise) is the transcript file's digest;
// else none are, and `warning` names the record (it is empty otherwise).
void apply_record(Transcript& t, const std::string& transcript_path, Probe probe, std::string& warning);

// Whether the record beside the transcript says the library is held to Annex F ("annex_f": true). A
// missing record, or one that is not what the matrix writes, says nothing: the transcript stands without it.
bool record_holds_annex_f(const std::string& transcript_path);

}  // namespace libc_compare
