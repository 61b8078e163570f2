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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace libc_compare {

namespace {

std::string too_long(const std::string& shown)
{
    return shown + ": longer than " + std::to_string(kMaxTranscriptBytes) +
           " bytes, the most libc-compare reads of a transcript";
}

// Calls found(k) for the index k of every '\n' in text, in order. Eight bytes at a time: most lines
// are a few dozen bytes, where a memchr a line costs more in calls than in bytes.
template <typename Found>
void for_each_newline(std::string_view text, Found found)
{
    const std::size_t size = text.size();
    std::size_t k = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time where the machine has the instructions (every x86-64 does).
    const __m128i newlines = _mm_set1_epi8('\n');
    for (; k + 16 <= size; k += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + k));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newlines)));
        while (mask) {
            found(k + static_cast<std::size_t>(__builtin_ctz(mask)));
            mask &= mask - 1;
        }
    }
#else
    constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
    for (; k + 8 <= size; k += 8) {
        const std::uint64_t x = little_endian_word(text.data() + k) ^ 0x0a0a0a0a0a0a0a0aull;
        std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);  // 0x80 in each byte that was '\n'
        while (zero) {
            found(k + static_cast<std::size_t>(__builtin_ctzll(zero)) / 8);
            zero &= zero - 1;
        }
    }
#endif
    for (; k < size; ++k)
        if (text[k] == '\n')
            found(k);
}

}  // namespace

Lines::Lines(const char* buffer, std::vector<std::uint32_t> starts, std::uint8_t terminator)
    : buffer_(buffer), count_(starts.empty() ? 0 : starts.size() - 1), terminator_(terminator)
{
    // The sentinel is the largest offset.
    if (!starts.empty() && starts.back() <= 0xffffu)
        narrow_starts_.assign(starts.begin(), starts.end());
    else {
        starts_ = std::move(starts);
        starts_.shrink_to_fit();
    }
}

bool Lines::operator==(const Lines& o) const
{
    if (size() != o.size())
        return false;
    // With the same terminator and the first line at the same offset, equal lines have equal offsets, so
    // the offsets and the bytes they mark off compare in two block comparisons.
    if (!empty() && terminator_ == o.terminator_ && start(0) == o.start(0))
        return starts_ == o.starts_ && narrow_starts_ == o.narrow_starts_ && joined() == o.joined();
    for (std::size_t k = 0; k < size(); ++k)
        if ((*this)[k] != o[k])
            return false;
    return true;
}

Transcript split_owned_transcript(std::string owned)
{
    if (owned.size() > kMaxTranscriptBytes)
        throw InputError(too_long("a transcript"));
    Transcript t;
    t.text = std::make_shared<const std::string>(std::move(owned));
    const std::string_view text = *t.text;
    // Every line's start, then the sentinel: where a line after the last would start. One pass, in a
    // vector that grows and is then cut to its size (Lines keeps the offsets in 16 bits where they
    // fit): the room it had is freed here, long before the comparison's peak, and the lines are not
    // counted first.
    std::vector<std::uint32_t> starts;
    starts.reserve(text.size() / 32 + 2);
    std::size_t start = 0, terminated = 0;
    bool all_cr = true;
    for_each_newline(text, [&](std::size_t end) {
        starts.push_back(static_cast<std::uint32_t>(start));
        all_cr = all_cr && end > start && text[end - 1] == '\r';
        start = end + 1;
        ++terminated;
    });
    if (start < text.size()) {
        starts.push_back(static_cast<std::uint32_t>(start));
        t.ends_with_newline = false;
    }
    // "\r\n" is the terminator only where every terminated line ends so; otherwise '\r' is content.
    const bool crlf = terminated > 0 && all_cr;
    const std::uint8_t terminator = crlf ? 2 : 1;
    starts.push_back(static_cast<std::uint32_t>(t.ends_with_newline ? text.size() : text.size() + terminator));
    if (starts.size() == 1)
        starts.clear();  // no lines
    t.crlf = crlf;
    t.lines = Lines(t.text->data(), std::move(starts), terminator);
    return t;
}

Transcript split_transcript(std::string_view text)
{
    if (text.size() > kMaxTranscriptBytes)
        throw InputError(too_long("a transcript"));
    return split_owned_transcript(std::string(text));
}

void set_lines(Transcript& t, const std::vector<std::string>& lines)
{
    // Each line with a '\n' after it, so that the offsets mark them off as a read transcript's.
    std::string text;
    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 1;
    if (size > kMaxTranscriptBytes)
        throw InputError(too_long(t.name));
    text.reserve(size);
    std::vector<std::uint32_t> starts;
    starts.reserve(lines.size() + 1);
    for (const std::string& line : lines) {
        starts.push_back(static_cast<std::uint32_t>(text.size()));
        text += line;
        text += '\n';
    }
    starts.push_back(static_cast<std::uint32_t>(text.size()));
    if (lines.empty())
        starts.clear();
    auto buffer = std::make_shared<const std::string>(std::move(text));
    t.lines = Lines(buffer->data(), std::move(starts), 1);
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
    if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > kMaxTranscriptBytes) {
        if (!standard_input)
            close(fd);
        throw InputError(too_long(shown));
    }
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
        if (text.size() > kMaxTranscriptBytes) {  // a pipe, or a file that grew
            if (!standard_input)
                close(fd);
            throw InputError(too_long(shown));
        }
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
