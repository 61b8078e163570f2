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

namespace {

// A line's hash, eight bytes at a time, the bytes after the last whole word taken as the line's last
// eight (a line of the probe is a few dozen bytes, where a byte at a time for the rest costs as much as
// the words).
std::uint64_t pool_hash(std::string_view line)
{
    constexpr std::uint64_t kMultiplier = 0xff51afd7ed558ccdull;
    const char* p = line.data();
    const std::size_t size = line.size();
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ size;
    auto mix = [&](std::uint64_t word) {
        h = (h ^ word) * kMultiplier;
        h ^= h >> 32;
    };
    if (size < 8) {
        std::uint64_t word = 0;
        for (std::size_t b = 0; b < size; ++b)
            word |= std::uint64_t{static_cast<unsigned char>(p[b])} << (8 * b);
        mix(word);
    } else {
        std::size_t at = 0;
        for (; at + 8 <= size; at += 8)
            mix(little_endian_word(p + at));
        if (at < size)
            mix(little_endian_word(p + size - 8));
    }
    return h ^ (h >> 29);
}

// Whether two lines of the same size hold the same bytes, compared as words, the last word taken as
// the last eight bytes.
inline bool same_bytes(const char* a, const char* b, std::size_t size)
{
    if (size < 8)
        return size == 0 || std::memcmp(a, b, size) == 0;  // an empty line's bytes may be no pointer
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8)
        if (little_endian_word(a + at) != little_endian_word(b + at))
            return false;
    return at == size || little_endian_word(a + size - 8) == little_endian_word(b + size - 8);
}

}  // namespace

std::string_view LinePool::keep(std::string_view line)
{
    // Blocks of 64 KB, so that a line costs its bytes alone; a line of more than a quarter of one
    // has a block of its own, leaving the room in the last block for the next lines.
    constexpr std::size_t kBlock = 65536;
    if (line.size() > left_) {
        const std::size_t size = line.size() > kBlock / 4 ? line.size() : kBlock;
        blocks_.push_back(std::unique_ptr<char[]>(new char[size]));  // not zeroed: every byte is written before it is read
        char* block = blocks_.back().get();
        if (line.size() > kBlock / 4) {
            std::memcpy(block, line.data(), line.size());
            return {block, line.size()};
        }
        free_ = block;
        left_ = size;
    }
    char* at = free_;
    if (!line.empty())
        std::memcpy(at, line.data(), line.size());
    free_ += line.size();
    left_ -= line.size();
    return {at, line.size()};
}

void LinePool::grow_slots()
{
    // The slot is found from the hash's high half, which the slot keeps, so growing hashes no line again;
    // a table let go of is made again from the lines.
    std::vector<std::uint64_t> old = std::move(slots_);
    std::size_t size = old.empty() ? 1024 : old.size() * 2;
    while (size < (lines_.size() + 1) * 2)
        size *= 2;
    slots_.assign(size, 0);
    const std::size_t mask = slots_.size() - 1;
    const auto place = [&](std::uint64_t slot) {
        std::size_t at = static_cast<std::size_t>(slot >> 32) & mask;
        while (slots_[at] != 0)
            at = (at + 1) & mask;
        slots_[at] = slot;
    };
    if (old.empty()) {
        for (std::size_t id = 0; id < lines_.size(); ++id)
            place((pool_hash(lines_[id]) >> 32) << 32 | (std::uint64_t{id} + 1));
        return;
    }
    for (std::uint64_t slot : old)
        if (slot != 0)
            place(slot);
}

void LinePool::finish_reading()
{
    std::vector<std::uint64_t>().swap(slots_);
    std::vector<std::uint32_t>().swap(last_split_);
}

std::uint32_t LinePool::intern(std::string_view line)
{
    if ((lines_.size() + 1) * 2 > slots_.size())  // at most half full
        grow_slots();
    const std::uint64_t high = pool_hash(line) >> 32;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(high) & mask;; at = (at + 1) & mask) {
        const std::uint64_t slot = slots_[at];
        if (slot == 0) {
            const auto id = static_cast<std::uint32_t>(lines_.size());
            lines_.push_back(keep(line));
            slots_[at] = high << 32 | (std::uint64_t{id} + 1);
            return id;
        }
        if (slot >> 32 == high) {
            const auto id = static_cast<std::uint32_t>(slot) - 1;
            const std::string_view kept = lines_[id];
            if (kept.size() == line.size() && same_bytes(kept.data(), line.data(), line.size()))
                return id;
        }
    }
}

Lines::Lines(std::shared_ptr<const LinePool> pool, const std::vector<std::uint32_t>& ids, std::uint8_t terminator,
             bool holds_nul)
    : pool_(std::move(pool)), count_(ids.size()), terminator_(terminator), holds_nul_(holds_nul)
{
    // By the largest number, so that equal lines of one pool are held alike and compare as blocks.
    if (std::all_of(ids.begin(), ids.end(), [](std::uint32_t id) { return id <= 0xffffu; }))
        narrow_ids_.assign(ids.begin(), ids.end());
    else
        ids_ = ids;
}

bool Lines::operator==(const Lines& o) const
{
    if (size() != o.size())
        return false;
    // In one pool, equal lines are one number: the numbers compare in one block comparison.
    if (pool_ == o.pool_)
        return ids_ == o.ids_ && narrow_ids_ == o.narrow_ids_;
    for (std::size_t k = 0; k < size(); ++k)
        if ((*this)[k] != o[k])
            return false;
    return true;
}

namespace {

// The lines of text into the pool (a new one where none is given).
Transcript split_into(std::string_view text, std::shared_ptr<LinePool> pool)
{
    if (text.size() > kMaxTranscriptBytes)
        throw InputError(too_long("a transcript"));
    if (!pool)
        pool = std::make_shared<LinePool>();
    Transcript t;
    // "\r\n" is the terminator only where every terminated line ends so; otherwise '\r' is content. That
    // is known only at the end, so the lines are kept as the first line's end suggests, and kept again
    // in the other way should a later line prove it wrong (which only a '\r' at the end of the first
    // line and not of some other does).
    const std::size_t first_end = text.find('\n');
    const bool first_cr = first_end != std::string_view::npos && first_end > 0 && text[first_end - 1] == '\r';
    std::vector<std::uint32_t> ids;
    bool crlf = false;
    // Each line is first held against the line of the last transcript split where this one has got to
    // (`at`), the place kept over a line changed, added or left out; only a line that differs is looked up.
    const std::vector<std::uint32_t>& last = pool->last_split();
    std::size_t at = 0;
    const auto keep = [&](std::string_view line) {
        if (at < last.size()) {
            const std::string_view there = (*pool)[last[at]];
            if (there.size() == line.size() && same_bytes(there.data(), line.data(), line.size())) {
                ids.push_back(last[at++]);
                return;
            }
        }
        const std::uint32_t id = pool->intern(line);
        ids.push_back(id);
        if (at + 1 < last.size() && last[at + 1] == id)
            at += 2;  // the last transcript's line at `at` is not in this one
        else if (!(at > 0 && at - 1 < last.size() && last[at - 1] == id))
            ++at;  // a line changed; a line added (equal to the one before `at`) leaves `at` where it is
    };
    for (const bool guess : {first_cr, !first_cr}) {
        ids.clear();
        ids.reserve(text.size() / 32 + 1);
        at = 0;
        const std::size_t cut = guess ? 2 : 1;
        std::size_t start = 0, terminated = 0;
        bool all_cr = true;
        for_each_newline(text, [&](std::size_t end) {
            all_cr = all_cr && end > start && text[end - 1] == '\r';
            if (all_cr || !guess)  // past a line that proves "\r\n" wrong, nothing more is kept
                keep(text.substr(start, end + 1 - cut - start));
            start = end + 1;
            ++terminated;
        });
        t.ends_with_newline = start == text.size();
        if (!t.ends_with_newline)
            keep(text.substr(start));
        crlf = terminated > 0 && all_cr;
        if (crlf == guess)
            break;
    }
    const std::uint8_t terminator = crlf ? 2 : 1;
    t.crlf = crlf;
    // Terminators hold no NUL, so the whole text answers for the lines in one memchr.
    const bool holds_nul = std::memchr(text.data(), '\0', text.size()) != nullptr;
    t.lines = Lines(pool, ids, terminator, holds_nul);
    pool->last_split().swap(ids);
    return t;
}

}  // namespace

Transcript split_transcript(std::string_view text, const std::shared_ptr<LinePool>& pool)
{
    return split_into(text, pool);
}

void set_lines(Transcript& t, const std::vector<std::string>& lines)
{
    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 1;
    if (size > kMaxTranscriptBytes)
        throw InputError(too_long(t.name));
    auto pool = std::make_shared<LinePool>();
    std::vector<std::uint32_t> ids;
    ids.reserve(lines.size());
    bool holds_nul = false;
    for (const std::string& line : lines) {
        ids.push_back(pool->intern(line));
        holds_nul = holds_nul || line.find('\0') != std::string::npos;
    }
    t.lines = Lines(std::move(pool), ids, 1, holds_nul);
}

std::vector<std::string> line_strings(const Transcript& t)
{
    return {t.lines.begin(), t.lines.end()};
}

Transcript read_transcript(const std::string& path, const std::shared_ptr<LinePool>& pool)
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
    // Read straight into the text, which is dropped once its lines are in the pool: a regular file's
    // size is known, and one byte more finds the end (or that the file grew).
    std::size_t size = 0;
    text.resize(S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 65536);
    for (;;) {
        if (size == text.size())
            text.resize(text.size() * 2);
        ssize_t got = read(fd, &text[size], text.size() - size);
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
        size += static_cast<std::size_t>(got);
        if (size > kMaxTranscriptBytes) {  // a pipe, or a file that grew
            if (!standard_input)
                close(fd);
            throw InputError(too_long(shown));
        }
    }
    if (!standard_input)
        close(fd);
    return split_into(std::string_view(text.data(), size), pool);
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
