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

// Each distinct line's bytes kept once, numbered in the order first seen: the transcripts read into one
// pool hold a number a line rather than its bytes, so that transcripts that differ in a few lines (as the
// libraries' nearly all do) take little more memory than one of them. A line's bytes never move once
// kept, so its view stays good while the pool takes more lines.
class LinePool {
public:
    // The number of this line, kept here if it is new.
    std::uint32_t intern(std::string_view line);
    std::string_view operator[](std::uint32_t id) const { return lines_[id]; }
    std::size_t size() const { return lines_.size(); }
    // The lines of the transcript split last: most lines of the next are among them, in their order,
    // and are found by comparing them with those rather than by their hash.
    std::vector<std::uint32_t>& last_split() { return last_split_; }
    // Lets go of what finds lines (the table of their hashes, the last transcript's lines) once the
    // inputs are read, keeping the lines; a line kept later makes the table again.
    void finish_reading();

private:
    void grow_slots();
    std::string_view keep(std::string_view line);
    std::vector<std::string_view> lines_;              // by number
    std::vector<std::uint64_t> slots_;                 // a line's hash (high half) and its number + 1; 0: free
    std::vector<std::unique_ptr<char[]>> blocks_;      // the lines' bytes
    char* free_ = nullptr;                             // the room left in the last block
    std::size_t left_ = 0;
    std::vector<std::uint32_t> last_split_;
};

// A transcript's lines without their terminators, as numbers in a pool that the lines of other
// transcripts may share: two bytes a line where every number fits in 16 bits, else four.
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
    // These lines of the pool, in order; `holds_nul`: whether any of them holds a NUL byte.
    Lines(std::shared_ptr<const LinePool> pool, const std::vector<std::uint32_t>& ids, std::uint8_t terminator,
          bool holds_nul);
    std::size_t size() const { return count_; }
    bool empty() const { return size() == 0; }
    // Const, so that assigning to a line, which could not change it, does not compile.
    const std::string_view operator[](std::size_t k) const { return (*pool_)[id(k)]; }
    const std::string_view front() const { return (*this)[0]; }
    const std::string_view back() const { return (*this)[size() - 1]; }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }
    // Line k's number in the pool: lines of one pool are equal exactly when their numbers are.
    std::uint32_t id(std::size_t k) const { return narrow_ids_.empty() ? ids_[k] : narrow_ids_[k]; }
    const LinePool* pool() const { return pool_.get(); }
    bool holds_nul() const { return holds_nul_; }         // a NUL byte in some line
    std::uint8_t terminator() const { return terminator_; }  // 1 for "\n", 2 for "\r\n"
    bool operator==(const Lines& o) const;
    bool operator!=(const Lines& o) const { return !(*this == o); }

private:
    std::shared_ptr<const LinePool> pool_;
    std::vector<std::uint32_t> ids_;         // when a number needs more than 16 bits
    std::vector<std::uint16_t> narrow_ids_;  // else
    std::size_t count_ = 0;
    std::uint8_t terminator_ = 1;
    bool holds_nul_ = false;
};

// The longest transcript read: its lines, each at least a byte, are numbered in 32 bits with room to spare.
constexpr std::size_t kMaxTranscriptBytes = 0xffffffffu - 2;

struct Transcript {
    std::string name;  // column name shown in every output format
    Lines lines;       // numbers in a pool of lines, which copies share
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
// The lines go into `pool`, or a pool of their own. Throws InputError for a text longer than
// kMaxTranscriptBytes.
Transcript split_transcript(std::string_view text, const std::shared_ptr<LinePool>& pool = nullptr);

// Gives t these lines, in a pool of their own, keeping everything else (for edited transcripts).
void set_lines(Transcript& t, const std::vector<std::string>& lines);
// The lines as strings of their own, to edit and give back with set_lines.
std::vector<std::string> line_strings(const Transcript& t);

// The path that stands for standard input.
constexpr const char* kStandardInput = "-";

// Reads a whole file ("-": standard input) into `pool` (or a pool of its own); throws InputError naming
// the path when it cannot. Transcripts read together share a pool, so that their common lines are kept once.
Transcript read_transcript(const std::string& path, const std::shared_ptr<LinePool>& pool = nullptr);

// Throws InputError when two columns would share a name in any output format: equal names, or
// names that JSON's byte-by-byte reading of non-UTF-8 text makes equal.
void check_column_names(const std::vector<Transcript>& transcripts);

// The column name for a file: its base name with a ".txt" ending removed; "stdin" for "-".
std::string name_from_path(const std::string& path);

}  // namespace libc_compare
