// Reading a probe transcript into its lines, byte for byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace libc_compare {

// A line that differed between two runs of the same build, as the matrix's record says.
struct UnstableLine {
    std::size_t line = 0;             // its index in the transcript (the record counts from 1)
    std::array<std::string, 2> runs;  // the whole line as each run wrote it
};

// A transcript's lines without their terminators, as offsets into its one buffer: two bytes a line
// where every offset fits in 16 bits (a transcript under 64 KB, as nearly every one is), else four,
// rather than a 16-byte view, so that memory stays near the inputs' size. Line k runs from starts[k]
// to starts[k + 1] less the terminator; a last line without one has starts[k + 1] past the buffer's
// end by the terminator's length. Buffers are at most kMaxTranscriptBytes long.
class Lines {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string_view*;
        using reference = std::string_view;
        Iterator(const Lines* lines, std::size_t at) : lines_(lines), at_(at) {}
        const std::string_view operator*() const { return (*lines_)[at_]; }
        Iterator& operator++()
        {
            ++at_;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const Iterator& o) const { return at_ == o.at_; }
        bool operator!=(const Iterator& o) const { return at_ != o.at_; }

    private:
        const Lines* lines_;
        std::size_t at_;
    };

    Lines() = default;
    // The lines of buffer[0, size) whose starts (and the sentinel after the last) are given.
    Lines(const char* buffer, std::vector<std::uint32_t> starts, std::uint8_t terminator);
    std::size_t size() const { return count_; }
    bool empty() const { return size() == 0; }
    // Const, so that assigning to a line, which could not change it, does not compile.
    const std::string_view operator[](std::size_t k) const
    {
        const std::uint32_t from = start(k);
        return {buffer_ + from, start(k + 1) - from - terminator_};
    }
    const std::string_view front() const { return (*this)[0]; }
    const std::string_view back() const { return (*this)[size() - 1]; }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }
    // The bytes from the first line's start to the last line's end, terminators between the lines
    // included: the lines joined by the terminator.
    std::string_view joined() const
    {
        if (empty())
            return {};
        return {buffer_ + start(0), start(size()) - terminator_ - start(0)};
    }
    std::uint8_t terminator() const { return terminator_; }  // 1 for "\n", 2 for "\r\n"
    bool operator==(const Lines& o) const;
    bool operator!=(const Lines& o) const { return !(*this == o); }

private:
    std::uint32_t start(std::size_t k) const { return narrow_starts_.empty() ? starts_[k] : narrow_starts_[k]; }
    const char* buffer_ = nullptr;
    std::vector<std::uint32_t> starts_;         // when an offset needs more than 16 bits
    std::vector<std::uint16_t> narrow_starts_;  // else
    std::size_t count_ = 0;
    std::uint8_t terminator_ = 1;
};

// The eight bytes at p as a number whose lowest byte is p[0], on any machine: for scanning and hashing a
// buffer a word at a time.
inline std::uint64_t little_endian_word(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// A hash of a line (or any bytes) taken eight bytes at a time, inline: cheaper than std::hash on lines
// of a few dozen bytes, for tables keyed by lines.
struct LineHash {
    std::size_t operator()(std::string_view bytes) const
    {
        constexpr std::uint64_t kMultiplier = 0xff51afd7ed558ccdull;
        std::uint64_t h = 0x9e3779b97f4a7c15ull ^ bytes.size();
        const char* p = bytes.data();
        std::size_t left = bytes.size();
        for (; left >= 8; p += 8, left -= 8) {
            h = (h ^ little_endian_word(p)) * kMultiplier;
            h ^= h >> 32;
        }
        if (left > 0) {
            std::uint64_t word = 0;
            for (std::size_t b = 0; b < left; ++b)
                word |= std::uint64_t{static_cast<unsigned char>(p[b])} << (8 * b);
            h = (h ^ word) * kMultiplier;
            h ^= h >> 32;
        }
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// The longest transcript read: line offsets are 32 bits, with room for the sentinel's terminator.
constexpr std::size_t kMaxTranscriptBytes = 0xffffffffu - 2;

struct Transcript {
    std::string name;  // column name shown in every output format
    Lines lines;       // views into `text`, which copies share
    std::shared_ptr<const std::string> text;
    bool ends_with_newline = true;   // false when the last line had no '\n' after it
    bool crlf = false;               // every line ended in "\r\n", and the '\r' was taken off
    // What the record beside the transcript says of its build (library_facts.h reads it), or the
    // defaults where there is none.
    int int_bits = 32;                                     // the width of the target's int
    std::vector<UnstableLine> unstable;                    // by line index
    std::map<std::string, std::string, std::less<>> routine_sources;  // routine -> the file it came from
    std::map<std::string, std::string, std::less<>> routine_links;    // routine -> the file linked against
};

// A problem the user can fix: the message names the file or argument.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Splits text at '\n'. An empty text has no lines; a last line without
// '\n' is still a line. When every line ends in "\r\n" (a text-mode stream,
// as on Windows) the '\r' is a terminator and comes off; otherwise it is content.
Transcript split_transcript(std::string_view text);
Transcript split_owned_transcript(std::string text);  // the same, keeping the text itself rather than a copy
// Both throw InputError for a text longer than kMaxTranscriptBytes.

// Gives t these lines, in a buffer of its own, keeping everything else (for edited transcripts).
void set_lines(Transcript& t, const std::vector<std::string>& lines);
// The lines as strings of their own, to edit and give back with set_lines.
std::vector<std::string> line_strings(const Transcript& t);

// The path that stands for standard input.
constexpr const char* kStandardInput = "-";

// Reads a whole file ("-": standard input); throws InputError naming the path when it cannot.
Transcript read_transcript(const std::string& path);

// Throws InputError when two columns would share a name in any output format: equal names, or
// names that JSON's byte-by-byte reading of non-UTF-8 text makes equal.
void check_column_names(const std::vector<Transcript>& transcripts);

// The column name for a file: its base name with a ".txt" ending removed; "stdin" for "-".
std::string name_from_path(const std::string& path);

}  // namespace libc_compare
