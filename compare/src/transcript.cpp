// Reads transcript files and splits them into lines without losing a byte.
#include "transcript.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace libc_compare {

Transcript split_transcript(std::string_view text)
{
    Transcript t;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            t.lines.emplace_back(text.substr(start));
            t.ends_with_newline = false;
            break;
        }
        t.lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    const std::size_t terminated = t.ends_with_newline ? t.lines.size() : t.lines.size() - 1;
    bool crlf = terminated > 0;
    for (std::size_t k = 0; crlf && k < terminated; ++k)
        crlf = !t.lines[k].empty() && t.lines[k].back() == '\r';
    if (crlf) {
        for (std::size_t k = 0; k < terminated; ++k)
            t.lines[k].pop_back();
        t.crlf = true;
    }
    return t;
}

Transcript read_transcript(const std::string& path)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw InputError(path + ": is a directory");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw InputError(path + ": cannot open: " + std::strerror(errno));
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad())
        throw InputError(path + ": read error");
    // rdbuf() on an empty file sets failbit on the output stream; that is fine.
    return split_transcript(buffer.str());
}

std::string name_from_path(const std::string& path)
{
    std::string base = std::filesystem::path(path).filename().string();
    const std::string suffix = ".txt";
    if (base.size() > suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0)
        base.erase(base.size() - suffix.size());
    return base.empty() ? path : base;
}

}  // namespace libc_compare
