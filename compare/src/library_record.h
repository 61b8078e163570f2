// Where the record the matrix writes beside each transcript (<name>.json) lies.
#pragma once

#include <optional>
#include <string>

namespace libc_compare {

// The record beside a transcript: NAME.json for NAME.txt and NAME.extended.txt; nullopt for other names.
std::optional<std::string> record_path_for(const std::string& transcript_path);

}  // namespace libc_compare
