// A matrix folder's manifest: which transcripts are intact, which library is the reference.
#include "matrix_folder.h"

#include "text_encoding.h"
#include "transcript.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace libc_compare {

namespace {

using nlohmann::json;

// The matrix's manifest_version this reader knows.
constexpr int kManifestVersion = 1;
// A manifest lists a few dozen libraries in some kilobytes; anything far larger is not one.
constexpr std::size_t kMaxManifestBytes = 16 << 20;

// A library's name as the matrix writes its files under it: never a path.
bool whole_library_name(const std::string& name)
{
    if (name.empty() || !std::isalnum(static_cast<unsigned char>(name.front())))
        return false;
    for (char ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '_' && ch != '-')
            return false;
    return true;
}

std::vector<std::string> names_in(const json& doc, const char* key, const std::string& shown)
{
    const auto at = doc.find(key);
    if (at == doc.end() || !at->is_array())
        throw InputError(shown + ": not a manifest the matrix writes (no \"" + key + "\" list)");
    std::vector<std::string> names;
    for (const json& name : *at) {
        if (!name.is_string() || !whole_library_name(name.get<std::string>()))
            throw InputError(shown + ": \"" + key + "\" holds " + escape_visible(name.dump()) +
                             ", which is not a library's name");
        names.push_back(name.get<std::string>());
    }
    return names;
}

}  // namespace

bool is_folder(const std::string& argument)
{
    struct stat st {};
    return argument != kStandardInput && stat(argument.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

MatrixFolder read_matrix_folder(const std::string& dir)
{
    const std::string folder = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    const std::string path = folder + kManifestName;
    const std::string shown = escape_visible(path);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        throw InputError(shown + ": " + std::strerror(errno) + " (a folder is read as a matrix run's output, " +
                         "which holds its " + kManifestName + ")");
    if (!S_ISREG(st.st_mode))
        throw InputError(shown + ": not a regular file");
    if (static_cast<std::size_t>(st.st_size) > kMaxManifestBytes)
        throw InputError(shown + ": larger than " + std::to_string(kMaxManifestBytes >> 20) +
                         " MB, not a manifest the matrix writes");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof())
        throw InputError(shown + ": cannot read: " + std::strerror(errno));
    const json doc = json::parse(text.str(), nullptr, false);
    if (doc.is_discarded())
        throw InputError(shown + ": not JSON");
    if (!doc.is_object() || doc.value("manifest_version", json()) != kManifestVersion)
        throw InputError(shown + ": not a manifest of version " + std::to_string(kManifestVersion) +
                         " (its \"manifest_version\": " +
                         (doc.is_object() ? doc.value("manifest_version", json()).dump() : std::string("none")) + ")");
    MatrixFolder m;
    for (const std::string& name : names_in(doc, "compared", shown))
        m.first.emplace_back(name, folder + name + ".txt");
    // A manifest from before the extended probe lists none of its transcripts.
    if (doc.contains("compared_extended"))
        for (const std::string& name : names_in(doc, "compared_extended", shown))
            m.extended.emplace_back(name, folder + name + ".extended.txt");
    if (m.first.empty() && m.extended.empty())
        throw InputError(shown + ": the run compared no transcripts (its \"compared\" list is empty)");
    // A manifest from before "reference" was written names none: the first column is the reference then.
    const json reference = doc.value("reference", json());
    if (!reference.is_null()) {
        if (!reference.is_string() || !whole_library_name(reference.get<std::string>()))
            throw InputError(shown + ": \"reference\" is " + escape_visible(reference.dump()) +
                             ", not a library's name");
        m.reference = reference.get<std::string>();
    }
    return m;
}

}  // namespace libc_compare
