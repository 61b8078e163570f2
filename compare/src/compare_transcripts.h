// Comparing transcripts: the one entry to building a comparison, above the parts that build it.
#pragma once

#include "comparison.h"
#include "transcript.h"

#include <vector>

namespace libc_compare {

// Throws InputError when two columns have the same name, when the transcripts mix the two probes, when an
// extended transcript is of another table version, or when options.annex_f names no column.
Comparison compare_transcripts(std::vector<Transcript> transcripts, const CompareOptions& options = {});

}  // namespace libc_compare
