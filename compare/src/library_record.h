// What libc-compare reads of the record the matrix writes beside each transcript (<name>.json).
#pragma once

#include <optional>
#include <string>

namespace libc_compare {

// The record beside a transcript: NAME.json for NAME.txt and NAME.extended.txt; nullopt for other names.
std::optional<std::string> record_path_for(const std::string& transcript_path);

// Whether the record beside the transcript says the library is held to Annex F ("annex_f": true). A missing
// or unreadable record says nothing: the record is the matrix's, and the transcript stands without it.
bool record_holds_annex_f(const std::string& transcript_path);

}  // namespace libc_compare
