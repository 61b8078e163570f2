// Reading a matrix run's folder as libc-compare's input: the transcripts its matrix.json lists as intact.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace libc_compare {

constexpr const char* kManifestName = "matrix.json";

// A column: its name and its file.
using NamedInput = std::pair<std::string, std::string>;

struct MatrixFolder {
    std::vector<NamedInput> first;     // NAME.txt of each library the manifest compared, in its order
    std::vector<NamedInput> extended;  // NAME.extended.txt of each whose extended transcript it compared
    std::optional<std::string> reference;  // the library the run set the others against, where it names one
};

// Whether a command-line argument names a folder (a matrix run's output).
bool is_folder(const std::string& argument);

// Reads DIR/matrix.json. Throws InputError naming that file when it is missing, unreadable, not JSON, not a
// manifest of the version this reads, or names its libraries otherwise than as whole library names.
MatrixFolder read_matrix_folder(const std::string& dir);

}  // namespace libc_compare
