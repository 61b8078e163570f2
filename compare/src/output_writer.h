// The buffered writer the output formats share: pieces appended to one buffer, escaped a run at a time.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

namespace libc_compare {

// Gathers what a renderer writes in a buffer of its own and hands it to the stream in large blocks:
// an ostream call per piece (a sentry, a virtual call, a check of the stream's state each time) was
// most of the cost of writing a large page. The stream sees the same bytes in the same order, so
// write errors stay where they were (the stream's state, and ferror below it). Flushed when full,
// by flush(), and when the writer goes.
// The integer types an ostream writes as decimal numbers (not bool, not the character types).
template <typename T>
constexpr bool is_number = std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                           !std::is_same_v<T, signed char> && !std::is_same_v<T, unsigned char> &&
                           !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>;

class Writer {
public:
    // What a pipe holds by default, so that each block is one write the reader takes at once; no larger,
    // since each page of it is a page fault the first time a large output fills it. A full block passes
    // the stdio buffer below (StdioBuffer) by without a copy.
    static constexpr std::size_t kCapacity = 1 << 16;

    explicit Writer(std::ostream& out) : out_(out) {}
    ~Writer() { flush(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void put(const char* data, std::size_t size)
    {
        // (what does not fit is handed on out of line, so that the common case is inlined where it is used)
        if (size > sizeof buffer_ - used_) {
            put_after_flush(data, size);
            return;
        }
        std::memcpy(buffer_ + used_, data, size);
        used_ += size;
    }
    void put(std::string_view text) { put(text.data(), text.size()); }
    // Text of any size through the buffer, so that the stream is still handed full blocks: put() hands a
    // piece larger than the buffer on at once, which, piece after piece, makes writes of every size (a
    // pipe's reader then wakes for each).
    void put_through(const char* data, std::size_t size)
    {
        while (size > 0) {
            if (used_ == sizeof buffer_)
                flush();
            const std::size_t part = std::min(size, sizeof buffer_ - used_);
            std::memcpy(buffer_ + used_, data, part);
            used_ += part;
            data += part;
            size -= part;
        }
    }
    void put_through(std::string_view text) { put_through(text.data(), text.size()); }
    // A short piece whose storage holds at least `Readable` bytes from `data` on: copied as one block of
    // that fixed size, which the compiler makes a few moves instead of a call, where the buffer has room.
    // (Inlined wherever it is used: a JSON document makes a call of it for nearly every key and break, and
    // the call cost as much as the copy.)
    template <std::size_t Readable>
    [[gnu::always_inline]] void put_short(const char* data, std::size_t size)
    {
        if (Readable <= sizeof buffer_ - used_) {
            std::memcpy(buffer_ + used_, data, Readable);
            used_ += size;
        } else {
            put(data, size);
        }
    }
    void put(char ch)
    {
        if (used_ == sizeof buffer_)
            flush();
        buffer_[used_++] = ch;
    }
    // Decimal, as an ostream writes an integer.
    template <typename Integer>
    void put_number(Integer value)
    {
        static_assert(is_number<Integer>);
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        put(digits, static_cast<std::size_t>(end - digits));
    }
    // Spaces, for indenting.
    void put_spaces(std::size_t count)
    {
        // As wide as a text table's widest column and its gap, so that padding is one copy.
        static constexpr char kSpaces[] = "                                                                ";
        for (; count > sizeof kSpaces - 1; count -= sizeof kSpaces - 1)
            put(kSpaces, sizeof kSpaces - 1);
        put(kSpaces, count);
    }

    // Text that a JSON string holds as it is (json_plain_prefix() says so of all of it), in quotes.
    void put_json_plain(std::string_view text)
    {
        if (text.size() + 2 > sizeof buffer_) {
            put('"');
            put(text);
            put('"');
            return;
        }
        char* out = room(text.size() + 2);
        *out++ = '"';
        std::memcpy(out, text.data(), text.size());
        out += text.size();
        *out++ = '"';
        keep(out);
    }
    // Text with what HTML itself reads (& < > ") escaped.
    void put_html_escaped(std::string_view text);
    // ASCII text as a JSON string, quoted and escaped as nlohmann's dump() escapes it, in one pass; false,
    // with nothing written, where the text has a byte beyond ASCII (the caller's to write otherwise).
    bool put_json_string_if_ascii(std::string_view text);
    // The same, where the first `plain` bytes of the text are known to be held as they are.
    bool put_json_string_if_ascii(std::string_view text, std::size_t plain);

    // Where the next byte goes: bytes written from a mark on stay in the buffer, to be copied again by
    // put_again(), until the next flush.
    struct Mark {
        std::size_t flushes, at;
    };
    Mark mark() const { return {flushes_, used_}; }
    // The `size` bytes written from `from` on, written again where they are still in the buffer and the
    // copy fits beside them; false, with nothing written, otherwise (the caller's to write them anew).
    bool put_again(Mark from, std::size_t size)
    {
        if (from.flushes != flushes_ || size > sizeof buffer_ - used_)
            return false;
        std::memcpy(buffer_ + used_, buffer_ + from.at, size);
        used_ += size;
        return true;
    }

    // Hands the buffered bytes to the stream.
    void flush()
    {
        if (used_)
            out_.write(buffer_, static_cast<std::streamsize>(used_));
        used_ = 0;
        ++flushes_;
    }

private:
    // put() where the buffer lacks room: flushed, then the piece buffered, or handed on where it is as
    // large as the buffer.
    void put_after_flush(const char* data, std::size_t size);
    // Room for `size` bytes at the end of the buffer (flushed first where they would not fit), which the
    // caller fills and then keeps with keep(); `size` is at most the buffer's size.
    char* room(std::size_t size)
    {
        if (size > sizeof buffer_ - used_)
            flush();
        return buffer_ + used_;
    }
    void keep(const char* end) { used_ = static_cast<std::size_t>(end - buffer_); }

    std::ostream& out_;
    std::size_t used_ = 0;
    std::size_t flushes_ = 0;
    char buffer_[kCapacity];
};

// Whether every byte of the text is ASCII; sixteen bytes at a time where the machine has SSE2, else eight.
bool is_ascii(std::string_view text);

// How many bytes at the start of the text a JSON string holds as they are (ASCII, nothing to escape): the
// whole text, most often. Eight bytes at a time.
std::size_t json_plain_prefix(std::string_view text);

inline Writer& operator<<(Writer& out, std::string_view text)
{
    out.put(text);
    return out;
}
inline Writer& operator<<(Writer& out, const char* text)
{
    out.put(std::string_view(text));
    return out;
}
inline Writer& operator<<(Writer& out, const std::string& text)
{
    out.put(text.data(), text.size());
    return out;
}
inline Writer& operator<<(Writer& out, char ch)
{
    out.put(ch);
    return out;
}
template <typename Integer, typename = std::enable_if_t<is_number<Integer>>>
Writer& operator<<(Writer& out, Integer value)
{
    out.put_number(value);
    return out;
}

}  // namespace libc_compare
