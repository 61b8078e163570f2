// Reading the build facts a matrix run writes beside each transcript (NAME.txt and NAME.extended.txt -> NAME.json), for the reports.
#pragma once

#include "render.h"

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

// Whether the record beside the transcript says the library is held to Annex F ("annex_f": true). A
// missing record, or one that is not what the matrix writes, says nothing: the transcript stands without it.
bool record_holds_annex_f(const std::string& transcript_path);

}  // namespace libc_compare
