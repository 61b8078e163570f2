// Finds and reads the matrix's record of a library beside its transcript.
#include "library_record.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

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

bool record_holds_annex_f(const std::string& transcript_path)
{
    const std::optional<std::string> record = record_path_for(transcript_path);
    if (!record)
        return false;
    std::ifstream in(*record, std::ios::binary);
    if (!in)
        return false;
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object())
        return false;
    const auto found = doc.find("annex_f");
    return found != doc.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace libc_compare
