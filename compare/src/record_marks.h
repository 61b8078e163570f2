// What the matrix's record says of a row besides its judgement: lines unstable between runs, routines from another library.
#pragma once

#include "transcript.h"

#include <string>
#include <string_view>
#include <vector>

namespace libc_compare {

// The routines a line table's call column calls: each name written before a '(' that the record names.
std::vector<std::string> routines_called(std::string_view call, const Transcript& t);

// The file the link took most of the transcript's routines from (the archive or shared object; a DLL's
// import library), taken for the library's own: empty when the record names none, or when two files
// supplied as many.
std::string own_source(const Transcript& t);

// The files the routines came from (as routine_sources names them) where the link took them from another
// file than `own`, each once, joined by ", "; empty when none. A routine "not linked" (a header's inline)
// is the library's own.
std::string borrowed_sources(const Transcript& t, const std::string& own, const std::vector<std::string>& routines);

// The record's entry for the transcript's line `line` (an index), or nullptr when it was stable.
const UnstableLine* unstable_line(const Transcript& t, std::size_t line);

}  // namespace libc_compare
