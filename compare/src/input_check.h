// Refusing inputs that are not transcripts of the probe: empty files, binaries, other programs' output.
#pragma once

#include "transcript.h"

#include <string>

namespace libc_compare {

// Throws InputError naming `shown` (the file as the user gave it) when the transcript is empty or
// when not one of its lines is a line of the probe (a binary, another program's output). A
// transcript that has some of the probe's lines passes: it is judged on the rows it has.
void refuse_non_transcript(const Transcript& t, const std::string& shown);

}  // namespace libc_compare
