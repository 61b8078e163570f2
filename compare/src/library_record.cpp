// Finds the matrix's record of a library beside its transcript.
#include "library_record.h"

#include <filesystem>

namespace libc_compare {

std::optional<std::string> record_path_for(const std::string& transcript_path)
{
    std::filesystem::path path(transcript_path);
    const std::string base = path.filename().string();
    for (const std::string suffix : {".extended.txt", ".txt"})
        if (base.size() > suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0)
            return path.replace_filename(base.substr(0, base.size() - suffix.size()) + ".json").string();
    return std::nullopt;
}

}  // namespace libc_compare
