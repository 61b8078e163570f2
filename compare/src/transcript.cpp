// Reads transcript files and splits them into lines without losing a byte.
#include "transcript.h"

#include "text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace libc_compare {

Transcript split_owned_transcript(std::string owned)
{
    Transcript t;
    t.text = std::make_shared<const std::string>(std::move(owned));
    const std::string_view text = *t.text;
    t.lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            t.lines.push_back(text.substr(start));
            t.ends_with_newline = false;
            break;
        }
        t.lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const std::size_t terminated = t.ends_with_newline ? t.lines.size() : t.lines.size() - 1;
    bool crlf = terminated > 0;
    for (std::size_t k = 0; crlf && k < terminated; ++k)
        crlf = !t.lines[k].empty() && t.lines[k].back() == '\r';
    if (crlf) {
        for (std::size_t k = 0; k < terminated; ++k)
            t.lines[k].remove_suffix(1);
        t.crlf = true;
    }
    return t;
}

Transcript split_transcript(std::string_view text)
{
    return split_owned_transcript(std::string(text));
}

void set_lines(Transcript& t, const std::vector<std::string>& lines)
{
    std::string text;
    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size();
    text.reserve(size);
    for (const std::string& line : lines)
        text += line;
    auto buffer = std::make_shared<const std::string>(std::move(text));
    t.lines.clear();
    t.lines.reserve(lines.size());
    std::size_t at = 0;
    for (const std::string& line : lines) {
        t.lines.push_back(std::string_view(*buffer).substr(at, line.size()));
        at += line.size();
    }
    t.text = std::move(buffer);
}

std::vector<std::string> line_strings(const Transcript& t)
{
    return {t.lines.begin(), t.lines.end()};
}

Transcript read_transcript(const std::string& path)
{
    // read(2) directly: a stream buffer reports a failing read as the end of
    // the file, and a transcript cut short must not pass for a whole one.
    // "-" is standard input, as for most tools; it is read like a file and left open.
    const bool standard_input = path == kStandardInput;
    const std::string shown = standard_input ? std::string("standard input") : escape_visible(path);
    int fd = STDIN_FILENO;
    if (!standard_input)
        do
            fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw InputError(shown + ": cannot open: " + std::strerror(errno));
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        if (!standard_input)
            close(fd);
        throw InputError(shown + ": is a directory");
    }
    std::string text;
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        text.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            if (!standard_input)
                close(fd);
            throw InputError(shown + ": read error: " + std::strerror(error));
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    if (!standard_input)
        close(fd);
    return split_owned_transcript(std::move(text));
}

void check_column_names(const std::vector<Transcript>& transcripts)
{
    // Keyed by the name as JSON carries it, where a name that is not UTF-8 is read byte by byte
    // as Latin-1: "\xe9" there is the same key as a UTF-8 "\xc3\xa9", and one would be lost.
    std::map<std::string, const std::string*> names;
    for (const Transcript& t : transcripts) {
        bool latin1 = false;
        auto [seen, fresh] = names.emplace(to_json_text(t.name, latin1), &t.name);
        if (fresh)
            continue;
        const std::string shown = escape_visible(t.name);
        if (*seen->second == t.name)
            throw InputError("two columns are named '" + shown + "'; name them apart with NAME=FILE (for example a=" +
                             shown + ".txt)");
        throw InputError("columns '" + escape_visible(*seen->second) + "' and '" + shown +
                         "' have the same name in JSON, where a name that is not UTF-8 is read as Latin-1; "
                         "name them apart with NAME=FILE");
    }
}

std::string name_from_path(const std::string& path)
{
    if (path == kStandardInput)
        return "stdin";
    std::string base = std::filesystem::path(path).filename().string();
    const std::string suffix = ".txt";
    if (base.size() > suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0)
        base.erase(base.size() - suffix.size());
    return base.empty() ? path : base;
}

}  // namespace libc_compare
